#pragma once
// TStructureEdits: the cell-level side of the grid's row and column edits.
// Once the grid has changed its counts, slots, row records and columns, it
// re-derives the frames of new rows and those that meet at a closed seam,
// frees the cells of rows that go, moves the current cell after a delete
// and repaints from the first affected edge.
// The grid owns it; it reaches the grid through the grid's public members
// and TGridInternals.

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
  // The view, page lines, headings, anchored objects and the repaint from
  // sheet edge Edge on (Resync: both scroll positions set again); with
  // vgoAlwaysShowEditor the editor opens again after the message.
  void RepaintAfterStructure(bool Rows, int Edge, bool Resync);

 private:
  TCustomVeltGrid& FGrid;
};

}  // namespace velt
