#pragma once
// TStructureEdits: the steps of the grid's row and column edits below the
// members a user calls. It inserts rows and columns into the slots, row
// records, columns and merged areas, fills an empty grid's first axis,
// copies styles into new positions, deletes rows without the data-aware
// rules, splits or breaks off the merged areas a deleted or moved block
// crosses, and queues edits asked inside an operation by the identities of
// their rows and columns. Once the counts changed, it re-derives the frames
// of new rows and those that meet at a closed seam, frees the cells of rows
// that go, moves the current cell after a delete and repaints from the
// first affected edge.
// The grid owns it and befriends it; the bodies of the insertions and
// deletions live in GridStructure.cpp, the merge steps in GridMerge.cpp,
// the queued move in input/MoveRowsCols.cpp.

namespace velt {

class TCustomVeltGrid;

class TStructureEdits {
 public:
  explicit TStructureEdits(TCustomVeltGrid& Grid) : FGrid(Grid) {}
  TStructureEdits(const TStructureEdits&) = delete;
  TStructureEdits& operator=(const TStructureEdits&) = delete;

  // Re-applies the frames of every cell of the row.
  void ResetFramesOfRow(int ARow);
  // Re-derives the frames on both sides of the seam that a delete closed
  // between row (column) At - 1 and At, so that the two sides agree.
  void ResetFramesOfSeam(bool Rows, int At);
  // The current row (column) after Count of them from Index on were
  // deleted from OldCount: what as many single deletes at Index leave;
  // OnAfterEnterCell follows a move (its handler may free the grid).
  void MoveCurrentAfterDelete(bool Rows, int Index, int OldCount, int Count = 1);
  // Frees the cell objects of rows First..Last of the slots.
  void FreeCellsOfRows(int First, int Last);
  // Takes Count rows from ARow out of the cell, merge and row stores.
  void RemoveRows(int ARow, int Count);
  // The view, page lines, headings, anchored objects and the repaint from
  // sheet edge Edge on (Resync: both scroll positions set again); with
  // vgoAlwaysShowEditor the editor opens again after the message.
  void RepaintAfterStructure(bool Rows, int Edge, bool Resync);

  // Inserts Count rows (columns) at At, or after the last with Append,
  // optionally taking the neighbouring styles (CopyStylesIntoNew).
  void InsertRowsAt(int At, int Count, bool CopyStyle, bool Append);
  void InsertColsAt(int At, int Count, bool CopyStyle, bool Append);
  void CopyStylesIntoNew(bool Rows, int At, int Count, bool Append, int SourceIndex);
  // An empty grid gets Count fresh rows (columns) of the default size.
  void EmptyAxis(bool Rows, int Count);
  // DeleteRows without the data-aware rules.
  void DeleteRowsOfGrid(int ARow, int Count);
  // Removes Count rows from ARow on without events (rows the grouping no
  // longer needs).
  void DropRows(int ARow, int Count);
  // Shows the message and answers true on a grouped grid.
  bool RefuseOnGroupedGrid(const char16_t* Text);
  // Splits (breaks off) the merged areas that a deleted (moved) block of
  // columns or rows First.. crosses (GridMerge.cpp).
  void SplitMergesForBlock(bool Columns, int First, int Count);
  void BreakOffMerges(bool Columns, int First, int Count);
  // Queues a deletion of the rows ARow.. by identity; false when edits are
  // not queued now. The same for a move of rows (columns), a merge and a
  // slot's cell: the rows and columns named by identity, nothing done once
  // one went.
  bool DeferNamedRowDeletion(int ARow, int Count);
  bool DeferNamedMove(bool Rows, int FromIndex, int Count, int ToIndex);
  bool DeferNamedMerge(int Row1, int Col1, int Row2, int Col2);
  bool DeferNamedItem(int Index);

  // Builds the grid's first sheet of 4 x 4 cells at construction.
  void BuildInitialSheet();
  // Frees every cell object (the slots stay, empty).
  void ClearItem();
  // Empties the rows, the columns or both (Clear, ClearRow, ClearCol).
  void ClearAxes(bool Rows, bool Cols);
  // Creates Count columns of the default width.
  void AppendColumns(int Count);
  // The move of Count rows (columns) from FromIndex to ToIndex behind
  // MoveRow and MoveCol, with the frames at its edges and the formula
  // references that name the moved positions (input/MoveRowsCols.cpp).
  void MoveRowsOrCols(bool Rows, int FromIndex, int Count, int ToIndex);
  void RewriteMovedFormulas(bool Rows, int FromIndex, int Count, int ToIndex);
  void ResetFramesAfterMove(bool Rows, int First, int Last, int Edge);

 private:
  TCustomVeltGrid& FGrid;
};

}  // namespace velt
