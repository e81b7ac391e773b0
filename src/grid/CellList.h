#pragma once
// TCellList: the grid's cell slots, addressed row-major; TVeltStrings: the
// grid unit's string list.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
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
// The rows are kept in runs of about RunRows rows, each run knowing its
// first row. A row without cells costs one int in its run. A row gets a key
// on the first store of a cell into it; the key's place (run and position in
// the run) is kept in one table, so that inserting, deleting or moving rows
// rewrites the keys of one run and the first rows of the runs after it,
// never anything per cell. A keyed row holds its cells sparsely, as
// (column, cell) entries sorted by column, until it holds more than a
// quarter of the columns; from then on it holds a dense block of
// column-count pointers. A cell alone in a wide row thus costs a few words,
// not a pointer per column.
//
// A list made with THolding::CellsFollow tells each cell it holds the key
// of its row (TCellInfo::GetRow derives the row from it), and gives a cell
// it lets go (Extract, a slot overwritten, a row or column dropped, a new
// size) its last row as a plain number again: such a list requires the
// cells it holds to be alive. A list made with SlotsOnly never touches the
// cells it holds.
//
// The structure operations move slots, never cells; a caller that removes
// rows or columns holding cells frees those cells first.
class TCellList {
 public:
  enum class THolding { SlotsOnly, CellsFollow };
  TCellList() = default;
  explicit TCellList(THolding Holding) : FCellsFollow(Holding == THolding::CellsFollow) {}
  ~TCellList() { DropAll(); }
  TCellList(const TCellList&) = delete;
  TCellList& operator=(const TCellList&) = delete;

  // The most slots a list holds: a slot's index is an int.
  static constexpr long long MaxSlots = 2147483647;
  // Whether Rows x Cols slots fit (counts as 64-bit values, so that sums of
  // counts may be passed unchecked).
  static bool Fits(long long Rows, long long Cols) { return Rows >= 0 && Cols >= 0 && Rows * Cols <= MaxSlots; }

  // Rows x columns: the number of slots.
  int GetCount() const { return FCols == 0 ? 0 : FRows * FCols; }
  int GetRowCount() const { return FRows; }
  int GetColCount() const { return FCols; }

  // The cell in slot Index, or nil for an empty slot or an Index outside
  // 0..Count-1 (never an error).
  TCellInfo* Get(int Index) const {
    if (Index < 0 || Index >= GetCount()) return nullptr;
    return Get(Index / FCols, Index % FCols);
  }
  // The cell at (Row, Col), or nil (also outside the list).
  TCellInfo* Get(int Row, int Col) const {
    if (Row < 0 || Row >= FRows || Col < 0 || Col >= FCols) return nullptr;
    const int Key = KeyOf(Row);
    return Key < 0 ? nullptr : At(FPlaces[static_cast<size_t>(Key)], Col);
  }
  // Stores Cell into slot Index; an Index outside the list is ignored. A
  // row's block is made on the first store of a cell into it.
  void Put(int Index, TCellInfo* Cell);

  // Empties the slot at (Row, Col) and returns what it held.
  TCellInfo* Extract(int Row, int Col);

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
  // Rearranges rows Begin..Begin+Order.size()-1 so that row Begin+I holds
  // what row Order[I] held, in place by the permutation's cycles. Order
  // must be a permutation of that range; anything else raises
  // EArgumentException and changes nothing.
  void PermuteRows(int Begin, const std::vector<int>& Order);

  // Calls Visit(Col, Cell) for every cell of row Row, in column order;
  // nothing for a row without cells or outside the list. Visit must not
  // store into the list.
  template <class F>
  void ForEachInRow(int Row, F&& Visit) const {
    if (Row < 0 || Row >= FRows) return;
    const int Key = KeyOf(Row);
    if (Key >= 0) VisitPlace(FPlaces[static_cast<size_t>(Key)], Visit);
  }
  // Whether row Row has a key (it may still hold no cell).
  bool RowHasBlock(int Row) const { return Row >= 0 && Row < FRows && KeyOf(Row) >= 0; }
  // Calls Visit(Cell) for every cell in rows First..Last (clamped), in
  // slot order. Rows without a block cost one test each.
  template <class F>
  void ForEachInRows(int First, int Last, F&& Visit) const {
    if (First < 0) First = 0;
    if (Last >= FRows) Last = FRows - 1;
    if (First > Last || FCols == 0) return;
    for (size_t R = RunOf(First); R < FRuns.size(); ++R) {
      const TRun& Run = *FRuns[R];
      if (Run.First > Last) break;
      const int From = std::max(First - Run.First, 0);
      const int To = std::min(Last - Run.First + 1, static_cast<int>(Run.Keys.size()));
      for (int L = From; L < To; ++L) {
        const int Key = Run.Keys[static_cast<size_t>(L)];
        if (Key < 0) continue;
        VisitPlace(FPlaces[static_cast<size_t>(Key)], [&](int, TCellInfo* Cell) { Visit(Cell); });
      }
    }
  }
  // Asks the processor to fetch what reading the cells of columns
  // FirstCol..LastCol of row Row will touch, one step of the chain each:
  // Level 0 the row's place, 1 its block, 2 the cells. A walk over rows of
  // scattered blocks issues the levels for rows some distance ahead, the
  // lower levels further ahead. Nothing for a row or column outside.
  void Prefetch(int Row, int FirstCol, int LastCol, int Level) const;
  // The number of cells held (a walk over the blocks).
  int CellCount() const;

  // Rows whose cells may ask for automatic height of their own: a list
  // made with CellsFollow marks a row when it takes in a cell whose record
  // asks, and when a held cell's record comes to ask (the cell tells it,
  // NoteOwnAutoHeight). A mark goes with its row when rows move and when
  // the row goes; a cell that stops asking leaves it, so a marked row may
  // no longer ask. The passes that refit automatic heights visit only the
  // marked rows of a column that does not ask for them itself.
  void NoteOwnAutoHeight(const TCellInfo* Cell) const;
  // Calls Visit(Row) for every marked row, in ascending order (the rows are
  // gathered first: Visit may store into the list).
  template <class F>
  void ForEachMarkedRow(F&& Visit) const {
    for (int Row : MarkedRows()) Visit(Row);
  }
  // Whether any row may be marked (a mark once made may have gone since).
  bool AnyMarked() const { return !FMarkedKeys.empty(); }
  // Whether Row is marked (false outside the list).
  bool RowMarked(int Row) const {
    if (Row < 0 || Row >= FRows) return false;
    const int Key = KeyOf(Row);
    return Key >= 0 && static_cast<size_t>(Key) < FMarked.size() && FMarked[static_cast<size_t>(Key)] != 0;
  }

  // The row of the row key Key, as handed to a held cell.
  int RowOfKey(int Key) const {
    const TPlace& P = FPlaces[static_cast<size_t>(Key)];
    return P.Run->First + P.Local;
  }

 private:
  // The rows a run holds after a fresh size; a run is split above twice
  // that and joined to a neighbour below a quarter of it.
  static constexpr int RunRows = 2048;
  // A run of consecutive rows: its first row and, per row, the row's key
  // (-1: a row without cells).
  struct TRun {
    int First = 0;
    std::vector<int> Keys;
  };
  // One cell of a sparse row.
  struct TEntry {
    int Col;
    TCellInfo* Cell;
  };
  // Where a keyed row is and its cells (nil Run: a free key): a dense
  // block of column-count slots (Slots), else Count entries in Entries
  // (room for Cap), sorted by column.
  struct TPlace {
    TRun* Run = nullptr;
    int Local = 0;
    int Count = 0;
    int Cap = 0;
    TCellInfo** Slots = nullptr;
    TEntry* Entries = nullptr;
  };

  // The cell at column Col of a keyed row, or nil.
  static TCellInfo* At(const TPlace& P, int Col) {
    if (P.Slots) return P.Slots[Col];
    const TEntry* E = std::lower_bound(P.Entries, P.Entries + P.Count, Col,
                                       [](const TEntry& A, int C) { return A.Col < C; });
    return E != P.Entries + P.Count && E->Col == Col ? E->Cell : nullptr;
  }
  template <class F>
  void VisitPlace(const TPlace& P, F&& Visit) const {
    if (P.Slots) {
      for (int C = 0; C < FCols; ++C)
        if (TCellInfo* Cell = P.Slots[C]) Visit(C, Cell);
    } else {
      for (int I = 0; I < P.Count; ++I) Visit(P.Entries[I].Col, P.Entries[I].Cell);
    }
  }
  // The most entries a sparse row holds; one more makes it dense.
  int SparseMost() const { return FCols / 4; }
  // Gives a sparse row its dense block.
  void MakeDense(TPlace& P) const;
  // The slot of column Col in P, made (sparse: an entry with nil) when
  // Make; nil when absent and not made.
  TCellInfo** SlotOf(TPlace& P, int Col, bool Make);
  // Drops the entry of column Col of a sparse row, if any.
  static void DropEntry(TPlace& P, int Col);

  // The run holding Row (0 <= Row < FRows).
  size_t RunOf(int Row) const;
  int KeyOf(int Row) const {
    const TRun& Run = *FRuns[RunOf(Row)];
    return Run.Keys[static_cast<size_t>(Row - Run.First)];
  }
  int& KeyAt(int Row) {
    TRun& Run = *FRuns[RunOf(Row)];
    return Run.Keys[static_cast<size_t>(Row - Run.First)];
  }
  // A new key for the row at Local of Run, with a block of empty slots.
  int NewKey(TRun* Run, int Local);
  // Gives key Key back, freeing its block; with CellsFollow, the cells
  // still in it (at row Row) go free first.
  void FreeKey(int Key, int Row);
  void DropAll();
  // Files the keys of Run from local Local on at their places.
  void Refile(TRun* Run, int Local);
  // Recounts the first rows of the runs from R on.
  void Recount(size_t R);
  // Splits an overfull run R, joins an underfull one to a neighbour.
  void Balance(size_t R);
  // Tells Cell its row key, or lets it go at row Row.
  void Hold(TCellInfo* Cell, int Key) const;
  void Release(TCellInfo* Cell, int Row) const;

  std::vector<std::unique_ptr<TRun>> FRuns;
  // The first row of each run, for the search.
  std::vector<int> FFirsts;
  std::vector<TPlace> FPlaces;
  std::vector<int> FFreeKeys;
  // The run found last: walks row by row ask the same run again.
  mutable size_t FHint = 0;
  int FRows = 0;
  int FCols = 0;
  bool FCellsFollow = false;
  // Per key: whether its row is marked; the marked keys, perhaps with
  // keys since freed or repeated (MarkedRows sorts them out).
  mutable std::vector<std::uint8_t> FMarked;
  mutable std::vector<int> FMarkedKeys;
  void MarkKey(int Key) const;
  std::vector<int> MarkedRows() const;
};

// The string list of cell items, column items and column titles.
class TVeltStrings : public plat::TStringList {};

}  // namespace velt
