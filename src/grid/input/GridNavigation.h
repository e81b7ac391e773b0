#pragma once
// TGridNavigation: the steps every focus move takes, whichever starts it
// (the Row and Col setters, SetFocusCell, Tab and the arrows of the key
// table, a press on a cell): OnLeaveCell for the cell left,
// OnBeforeEnterCell for the new one (a refusal ends the move), the data
// set's record for a body row, HideEditor when the cell changes, the focus
// frame, and what follows the arrival. It also keeps the flag that marks a
// move in progress. The grid owns it; the steps live in
// input/Navigation.cpp beside the grid's moves that take them.
//
// Each step raises handlers that may free the grid, and this service with
// it: the steps answer false (or return) once the grid is gone.

namespace plat {
class TObject;
}  // namespace plat

namespace velt {

class TCustomVeltGrid;

class TGridNavigation {
 public:
  explicit TGridNavigation(TCustomVeltGrid& Grid) : G(Grid) {}
  TGridNavigation(const TGridNavigation&) = delete;
  TGridNavigation& operator=(const TGridNavigation&) = delete;

  // Set while a key, a click or the row and column setters move the focus.
  bool& ChangingCell() { return FChangingCell; }
  bool ChangingCell() const { return FChangingCell; }
  // Raises OnBeforeEnterCell; false when it refused, the grid went or the
  // position has left the grid meanwhile.
  bool AskEnterCell(int ARow, int ACol);
  // Raises OnLeaveCell; false when the grid went meanwhile.
  bool LeaveCell(int ARow, int ACol);
  // Closes the editor before a move to (ARow, ACol); false when the
  // commit's handlers freed the grid or changed its rows or columns.
  bool HideEditorStaying(int ARow, int ACol);
  // Moves the data set to the record of a body row (not for a cell of the
  // master data link).
  void FollowRecord(int ARow, int ACol);
  // What follows the arrival: the bold headings, OnAfterEnterCell, the
  // editor under vgoAlwaysShowEditor and the blob view.
  void EnteredCell();
  // The focus frame after a move: not drawn when an editor will mark the
  // cell (vgoAlwaysShowEditor), except for check boxes and radio items.
  void DrawFocusAfterMove();
  // What follows a move to the right or SetFocusCell: scrolling into view,
  // the focus frame, updates and the arrival.
  void AfterFocusMove(int OldIndex);
  // The next cell that may take the focus from (ARow, ACol): vertical
  // moves scan the rows of ACol and wrap over the columns, horizontal ones
  // scan the columns of ARow and wrap over the rows; Step is 1 (right,
  // down) or -1 (left, up).
  bool FindEnterCell(int& ARow, int& ACol, bool Vertical, int Step);
  // The find dialog's find command: the next row of the current column
  // whose text matches, in the dialog's direction (input/Find.cpp).
  void DoFind(plat::TObject* Sender);

 private:
  TCustomVeltGrid& G;
  bool FChangingCell = false;
};

}  // namespace velt
