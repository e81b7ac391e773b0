// The grid's in-cell button and popup members: each forwards to its cell
// popups (CellPopups.h), which hold the state and do the work.

#include "grid/edit/CellPopups.h"
#include "grid/edit/PopupListbox.h"
#include "grid/VeltGrid.h"

namespace velt {

using plat::TPoint;
using plat::TRect;

// ---- Buttons ----
void TCustomVeltGrid::PaintButton(plat::TCanvas* Canvas, const TRect& Rect, TEditStyle EditStyle, bool Pressed) {
  // FPopups is used without a test here and in the other forwarders that go through it, so it must
  // exist before they are called.
  FPopups->PaintButton(Canvas, Rect, EditStyle, Pressed);
}
void TCustomVeltGrid::PaintSpinButton(plat::TCanvas* Canvas, const TRect& Rect, bool UpPressed, bool DownPressed) {
  FPopups->PaintSpinButton(Canvas, Rect, UpPressed, DownPressed);
}
bool TCustomVeltGrid::OverCellButton(const TRect& Rect, const TPoint& Point) const {
  return FPopups->OverCellButton(Rect, Point);
}
bool TCustomVeltGrid::OverCellSpinButton(const TRect& Rect, const TPoint& Point, bool& Up, bool& Down) const {
  // Up and Down are passed on by reference, and a miss comes back with both false.
  return FPopups->OverCellSpinButton(Rect, Point, Up, Down);
}

// ---- Spin values and the held button ----
long double TCustomVeltGrid::GetCellValue(TCellInfo* Cell) { return TCellPopups::GetCellValue(Cell); }
// The four value members are static in TCellPopups and work on the cell alone, so they need no
// FPopups.
void TCustomVeltGrid::SetCellValue(TCellInfo* Cell, long double Value) { TCellPopups::SetCellValue(Cell, Value); }
void TCustomVeltGrid::IncCellText(TCellInfo* Cell) { TCellPopups::IncCellText(Cell); }
void TCustomVeltGrid::DecCellText(TCellInfo* Cell) { TCellPopups::DecCellText(Cell); }

// ---- The calendar ----
void TCustomVeltGrid::CreatePopupCalendar() { FPopups->CreatePopupCalendar(); }

// ---- The pick list ----
TPopupEditListbox* TCustomVeltGrid::GetPickList(int ARow, int ACol) { return FPopups->GetPickList(ARow, ACol); }
// Has to come before DropDownPopupList: it binds the list to the cell and chooses the active one.
void TCustomVeltGrid::InitPopupList(int ARow, int ACol) { FPopups->InitPopupList(ARow, ACol); }
// Handlers run inside may free the grid, so nothing of it is used after the call.
void TCustomVeltGrid::DropDownPopupList() { FPopups->DropDownPopupList(); }
void TCustomVeltGrid::CloseUp(bool Accept) { FPopups->CloseUp(Accept); }
void TCustomVeltGrid::UpdateDataList(const plat::UnicodeString& Value) { FPopups->UpdateDataList(Value); }
void TCustomVeltGrid::ListMouseUp(plat::TObject* Sender, plat::TMouseButton Button, plat::TShiftState Shift, int X,
                                  int Y) {
  FPopups->ListMouseUp(Sender, Button, Shift, X, Y);
}
// Key goes by reference; it comes back as 0 when the popups used it.
void TCustomVeltGrid::DoDropDownKeys(plat::WORD& Key, plat::TShiftState Shift) { FPopups->DoDropDownKeys(Key, Shift); }
void TCustomVeltGrid::DoPopupListKeyDown(plat::WORD& Key, plat::TShiftState Shift) {
  // Here Key comes back unchanged, even when it moved the choice.
  FPopups->DoPopupListKeyDown(Key, Shift);
}
// Nothing: the pick list acts on the key going down.
void TCustomVeltGrid::DoPopupListKeyUp(plat::WORD&, plat::TShiftState) {}

}  // namespace velt
