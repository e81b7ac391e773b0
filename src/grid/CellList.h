#pragma once
// TCellList: the grid's cell slots, addressed row-major; TVeltStrings: the
// grid unit's string list.

#include <vector>

#include "platform/classes/Strings.h"

namespace velt {

class TCellInfo;

// One slot per grid position: the slot of (row, col) has the index
// row x column count + col. A slot holds a TCellInfo or nil; a nil slot is
// a position drawn entirely from its column's defaults. The list does not
// own its cells: the grid frees them, and keeps the list's dimensions equal
// to its own.
//
// The slots are kept as one block of column-count pointers per row, made on
// the first store of a cell into the row: a row without cells costs one
// null pointer, and inserting, deleting or moving rows moves those pointers
// only. The structure operations move slots, never cells; a caller that
// removes rows or columns holding cells frees those cells first.
class TCellList {
 public:
  TCellList() = default;
  ~TCellList() { FreeBlocks(0, GetRowCount()); }
  TCellList(const TCellList&) = delete;
  TCellList& operator=(const TCellList&) = delete;

  // The most slots a list holds: a slot's index is an int.
  static constexpr long long MaxSlots = 2147483647;
  // Whether Rows x Cols slots fit (counts as 64-bit values, so that sums of
  // counts may be passed unchecked).
  static bool Fits(long long Rows, long long Cols) { return Rows >= 0 && Cols >= 0 && Rows * Cols <= MaxSlots; }

  // Rows x columns: the number of slots.
  int GetCount() const { return FCols == 0 ? 0 : static_cast<int>(FBlocks.size()) * FCols; }
  int GetRowCount() const { return static_cast<int>(FBlocks.size()); }
  int GetColCount() const { return FCols; }

  // The cell in slot Index, or nil for an empty slot or an Index outside
  // 0..Count-1 (never an error).
  TCellInfo* Get(int Index) const {
    if (Index < 0 || Index >= GetCount()) return nullptr;
    const auto& Block = FBlocks[static_cast<size_t>(Index / FCols)];
    return Block ? Block[static_cast<size_t>(Index % FCols)] : nullptr;
  }
  // The cell at (Row, Col), or nil (also outside the list).
  TCellInfo* Get(int Row, int Col) const {
    if (Row < 0 || Row >= GetRowCount() || Col < 0 || Col >= FCols) return nullptr;
    const auto& Block = FBlocks[static_cast<size_t>(Row)];
    return Block ? Block[static_cast<size_t>(Col)] : nullptr;
  }
  // Stores Cell into slot Index; an Index outside the list is ignored. A
  // row's block is made on the first store of a cell into it.
  void Put(int Index, TCellInfo* Cell);

  // Empties the slot at (Row, Col) and returns what it held.
  TCellInfo* Extract(int Row, int Col) {
    TCellInfo* Cell = Get(Row, Col);
    if (Cell) FBlocks[static_cast<size_t>(Row)][static_cast<size_t>(Col)] = nullptr;
    return Cell;
  }

  // Rows x Cols empty slots; every earlier slot is dropped.
  void SetSize(int Rows, int Cols);
  // No slots at all.
  void Clear() { SetSize(0, 0); }

  // Count empty rows (columns) before row (column) At; At may be the count
  // (an append). The slots from At on move with their rows (columns).
  void InsertRows(int At, int Count);
  void InsertCols(int At, int Count);
  // Drops rows (columns) At..At+Count-1, clamped to the list; the caller
  // has freed their cells.
  void DeleteRows(int At, int Count);
  void DeleteCols(int At, int Count);
  // Moves the block of Count rows (columns) starting at From so that it
  // starts at To (a rotation of the range between them).
  void MoveRows(int From, int Count, int To);
  void MoveCols(int From, int Count, int To);
  // Exchanges two rows' slots.
  void ExchangeRows(int Row1, int Row2);

  // Whether row Row has a block (it may still hold only nil slots).
  bool RowHasBlock(int Row) const {
    return Row >= 0 && Row < GetRowCount() && FBlocks[static_cast<size_t>(Row)] != nullptr;
  }
  // Calls Visit(Cell) for every cell in rows First..Last (clamped), in
  // slot order. Rows without a block cost one test each.
  template <class F>
  void ForEachInRows(int First, int Last, F&& Visit) const {
    if (First < 0) First = 0;
    if (Last >= GetRowCount()) Last = GetRowCount() - 1;
    for (int R = First; R <= Last; ++R) {
      const auto& Block = FBlocks[static_cast<size_t>(R)];
      if (!Block) continue;
      for (int C = 0; C < FCols; ++C)
        if (TCellInfo* Cell = Block[static_cast<size_t>(C)]) Visit(Cell);
    }
  }
  // The number of cells held (a walk over the blocks).
  int CellCount() const;

 private:
  // A row's block: the column-count slots, or nil for a row without cells.
  // Plain pointers, so that moving rows is one memmove of the vector.
  using TBlock = TCellInfo**;
  static TBlock NewBlock(int Cols) { return new TCellInfo*[static_cast<size_t>(Cols)](); }
  // Frees the blocks of rows First..Last-1 (one past).
  void FreeBlocks(int First, int Last);
  std::vector<TBlock> FBlocks;
  int FCols = 0;
};

// The string list of cell items, column items and column titles.
class TVeltStrings : public plat::TStringList {};

}  // namespace velt
