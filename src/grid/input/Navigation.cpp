// Focus moves: the Row and Col setters, moving the current cell off a
// hidden row or column, and what follows every arrival in a cell.
//
// Every move keeps one order: OnLeaveCell for the cell left,
// OnBeforeEnterCell for the new one (a refusal ends the move), the data
// set's record for a body row, HideEditor when the cell changes, the new
// position, scrolling into view, OnAfterEnterCell, then the editor again
// under vgoAlwaysShowEditor.

#include <algorithm>

#include "grid/VeltGrid.h"

namespace velt {

namespace {
// Marks a setter's run in FChangingCell, also when a handler raises.
class TChangingCell {
 public:
  explicit TChangingCell(bool& Flag) : FFlag(Flag), FOld(Flag) { FFlag = true; }
  ~TChangingCell() { FFlag = FOld; }
  TChangingCell(const TChangingCell&) = delete;
  TChangingCell& operator=(const TChangingCell&) = delete;

 private:
  bool& FFlag;
  bool FOld;
};
}  // namespace

bool TCustomVeltGrid::AskEnterCell(int ARow, int ACol) {
  bool CanSelect = true;
  if (ARow >= 0 && ACol >= 0 && OnBeforeEnterCell) OnBeforeEnterCell(this, ARow, ACol, CanSelect);
  return CanSelect;
}

void TCustomVeltGrid::LeaveCell(int ARow, int ACol) {
  if (ARow >= 0 && ACol >= 0 && OnLeaveCell) OnLeaveCell(this, ARow, ACol);
}

void TCustomVeltGrid::FollowRecord(int ARow, int ACol) {
  if (ARow >= 0 && !IsMasterDBCell(ARow, ACol) && InDBBody(ARow)) SetActiveRecNo(GetActiveRow(ARow));
}

bool TCustomVeltGrid::FocusCellReadOnly(int ARow, int ACol) {
  // TODO(editing flow): the full read-only test (bound fields, group rows,
  // OnGetReadOnly) once it lands.
  if (ErrorRowCol(ARow, ACol)) return true;
  TCellInfo* Cell = PeekCell(ARow, ACol);
  return Cell ? Cell->GetReadOnly() : Columns(ACol)->GetReadOnly();
}

void TCustomVeltGrid::DrawFocusAfterMove() {
  if (FOptions.Contains(vgoAlwaysShowEditor) && !FocusCellReadOnly(FRow, FCol)) {
    // The editor marks the cell; only check boxes and radio items, which
    // open none, get the frame.
    TCellInfo* Cell = PeekCell(FRow, FCol);
    if (!Cell || (Cell->GetCellType() != ctCheckBox && Cell->GetCellType() != ctRadioButton)) return;
  }
  if (HandleAllocated()) DrawFocusRect(GetCanvas());
}

void TCustomVeltGrid::EnteredCell() {
  DrawBoldText();
  if (OnAfterEnterCell) OnAfterEnterCell(this, FRow, FCol);
  if (FOptions.Contains(vgoAlwaysShowEditor) && !FocusCellReadOnly(FRow, FCol)) {
    RestoreFocus();
    // TODO(editing flow): ShowEditor once the in-place editors land.
  }
  ShowBlob();
}

void TCustomVeltGrid::GetNearSelectCell(bool Flag) {
  if (FRow < 0 || FCol < 0 || ErrorRowCol(FRow, FCol)) return;
  plat::TRect R = GetCellRect(FRow, FCol);
  bool NoHeight = R.Bottom == R.Top, NoWidth = R.Right == R.Left;
  if ((NoHeight || NoWidth) && CellCanSetFocus(FRow * FCols + FCol, true)) {
    int Row = FRow, Col = FCol;
    if (NoHeight)
      for (int I = FRow + 1; I < FRows; ++I)
        if (ShownRowHeight(I) != 0) {
          Row = I;
          break;
        }
    if (NoWidth)
      for (int I = FCol + 1; I < FCols; ++I)
        if (ShownColWidth(I) != 0) {
          Col = I;
          break;
        }
    if (Row != FRow || Col != FCol) {
      GetRealRowCol(Row, Col);
      FRow = Row;
      FCol = Col;
    }
  }
  if (Flag) FFocusIndex = FRow * FCols + FCol;
}

void TCustomVeltGrid::SetRow(int Value) {
  // Values below -1 are ignored like those past the last row.
  if (FRows < 1 || FCols < 1 || Value > FRows - 1 || Value < -1 || Value == FRow) return;
  TChangingCell Changing(FChangingCell);
  HideEditor();
  if (!ErrorRowCol(FRow, FCol)) LeaveCell(FRow, FCol);
  if (!AskEnterCell(Value, FCol)) return;
  FollowRecord(Value, FCol);
  ClearSelection();
  FRow = Value;
  // Without a current column there is no focused slot yet.
  FFocusIndex = FCol >= 0 ? Value * FCols + FCol : -1;
  GetNearSelectCell(false);
  if (FRow == -1) FCol = FFocusIndex = -1;
  SelectRow();
  InternalSetRow(true);
  UpdateBoldText();
  if (!ErrorRowCol(FRow, FCol)) EnteredCell();
}

void TCustomVeltGrid::SetCol(int Value) {
  if (FRows < 1 || FCols < 1 || Value > FCols - 1 || Value < -1 || Value == FCol) return;
  TChangingCell Changing(FChangingCell);
  HideEditor();
  if (!ErrorRowCol(FRow, FCol)) LeaveCell(FRow, FCol);
  if (!AskEnterCell(FRow, Value)) return;
  FCol = Value;
  FFocusIndex = FRow >= 0 ? FRow * FCols + Value : -1;
  ClearSelection();
  if (FFocusIndex >= 0) RestoreFocus();
  if (Value == -1) FRow = FFocusIndex = -1;
  if (FRow == -1) return;
  FFocusIndex = FRow * FCols + FCol;
  FRow = GetRealRow();
  FCol = GetRealCol();
  GetNearSelectCell(true);
  SelectRow();
  FSaveIndex = -1;
  DrawFocusAfterMove();
  UpdateBoldText();
  if (!ErrorRowCol(FRow, FCol)) EnteredCell();
}

}  // namespace velt
