#pragma once
// TKeyTable: what the grid's keys do once no editor and no dropped list has
// taken them. Arrows move the current cell to the next one that can take
// the focus (a radio cell steps its item instead; Down on the last row may
// append a row or a record), Shift+arrows extend the selection from its far
// corner, Tab follows a cell's Tab target, Enter moves in the Enter
// direction or opens the editor, Escape cancels the editor and the bound
// data set's edit, Insert and Ctrl+Delete insert and delete rows (records
// over an open body data set), and the clipboard, find and select-all
// shortcuts. The grid owns it and forwards its key handling here; it
// reaches the grid through the grid's public members and TGridInternals.
//
// A move raises OnLeaveCell, OnBeforeEnterCell and OnAfterEnterCell, a
// commit or a data set's handlers: each may free the grid, and this table
// with it. Each step after one checks the grid's alive token first.

#include "grid/GridTypes.h"
#include "platform/windows/Controls.h"

namespace plat {
class TDataSet;
}  // namespace plat

namespace velt {

class TCustomVeltGrid;

class TKeyTable {
 public:
  explicit TKeyTable(TCustomVeltGrid& Grid) : FGrid(Grid) {}
  TKeyTable(const TKeyTable&) = delete;
  TKeyTable& operator=(const TKeyTable&) = delete;

  // The key table: moving, extending the selection, scrolling, cancelling,
  // clipboard and find shortcuts, inserting and deleting rows. FromEnter is
  // set when Enter runs it with the arrow of the Enter direction.
  void DoKeyDown(plat::WORD& Key, plat::TShiftState Shift, bool FromEnter);
  // Enter: the Tab target, else the editor opened or closed (a check box
  // toggled) without an Enter direction, else a move in that direction
  // after the commit. Key becomes 0 when Enter was used up here.
  void EnterKey(plat::WideChar& Key);
  // A character the grid took: Enter runs EnterKey (the key flag set).
  void CharKey(plat::WideChar& Key);
  // Where Enter moves the current cell (MoveDirEnter; mdNone: nowhere).
  TMoveDirectory MoveDirEnter = mdBottom;

 private:
  // Moves to the current cell's Tab target when it has a valid one that
  // may take the focus; false when there is none.
  bool UseTabTarget();
  // Shift+arrows: the far corner steps, across merged blocks and hidden
  // runs, and the selection follows it.
  void ExtendSelection(plat::WORD Key);
  // One step of Corner in the direction of Key, over a merged block; false
  // at the grid's edge.
  bool StepCorner(TRowCol& Corner, plat::WORD Key);
  void MoveByKey(plat::WORD Key, bool FromEnter);
  // The cell an arrow goes to from (ARow, ACol); false when none.
  bool FindKeyTarget(plat::WORD Key, int& ARow, int& ACol);
  // Step 6 of the arrow keys: the events, the move, scrolling and arrival.
  void FocusByKey(plat::WORD Key, int ARow, int ACol, bool Found);
  // Down on the last row: a record appended over the data, else a row
  // where vgoCanAppend allows; true when the key ends there.
  bool AppendAtEnd();
  void EscapeKey();
  void InsertKey();
  void DeleteRowKey();
  void PasteKey();
  // The body data set, and whether it is open.
  bool BodyDataSetActive(plat::TDataSet*& DataSet);

  TCustomVeltGrid& FGrid;
};

}  // namespace velt
