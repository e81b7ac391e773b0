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
  FPopups->PaintButton(Canvas, Rect, EditStyle, Pressed);
}
void TCustomVeltGrid::PaintSpinButton(plat::TCanvas* Canvas, const TRect& Rect, bool UpPressed, bool DownPressed) {
  FPopups->PaintSpinButton(Canvas, Rect, UpPressed, DownPressed);
}
TRect TCustomVeltGrid::CellButtonRect(const TRect& Rect) const { return FPopups->CellButtonRect(Rect); }
TRect TCustomVeltGrid::CellSpinButtonRect(const TRect& Rect) const { return FPopups->CellSpinButtonRect(Rect); }
bool TCustomVeltGrid::OverCellButton(const TRect& Rect, const TPoint& Point) const {
  return FPopups->OverCellButton(Rect, Point);
}
bool TCustomVeltGrid::OverCellSpinButton(const TRect& Rect, const TPoint& Point, bool& Up, bool& Down) const {
  return FPopups->OverCellSpinButton(Rect, Point, Up, Down);
}
int TCustomVeltGrid::GetButtonWidth() const { return FPopups->ButtonWidth(); }

// ---- Spin values and the held button ----
long double TCustomVeltGrid::GetCellValue(TCellInfo* Cell) { return TCellPopups::GetCellValue(Cell); }
void TCustomVeltGrid::SetCellValue(TCellInfo* Cell, long double Value) { TCellPopups::SetCellValue(Cell, Value); }
void TCustomVeltGrid::IncCellText(TCellInfo* Cell) { TCellPopups::IncCellText(Cell); }
void TCustomVeltGrid::DecCellText(TCellInfo* Cell) { TCellPopups::DecCellText(Cell); }
void TCustomVeltGrid::BeginCellSpinPress(int ARow, int ACol, bool Up) { FPopups->BeginSpinPress(ARow, ACol, Up); }
bool TCustomVeltGrid::GetCellButtonPress() const { return FPopups->Pressed(); }
int TCustomVeltGrid::GetCellPressRow() const { return FPopups->PressRow(); }
int TCustomVeltGrid::GetCellPressCol() const { return FPopups->PressCol(); }

// ---- The calendar ----
void TCustomVeltGrid::CreatePopupCalendar() { FPopups->CreatePopupCalendar(); }
TPopupMonthCalendar* TCustomVeltGrid::GetPopupCalendar() const { return FPopups->Calendar(); }
bool TCustomVeltGrid::GetPopupCalendarVisible() const { return FPopups->CalendarVisible(); }
void TCustomVeltGrid::DropDownPopupCalendar(int ARow, int ACol) { FPopups->DropDownPopupCalendar(ARow, ACol); }

// ---- The pick list ----
TPopupEditListbox* TCustomVeltGrid::GetPickList(int ARow, int ACol) { return FPopups->GetPickList(ARow, ACol); }
TPopupEditListbox* TCustomVeltGrid::GetPopupList() const { return FPopups->PickList(); }
void TCustomVeltGrid::InitPopupList(int ARow, int ACol) { FPopups->InitPopupList(ARow, ACol); }
void TCustomVeltGrid::DropDownPopupList() { FPopups->DropDownPopupList(); }
void TCustomVeltGrid::CloseUp(bool Accept) { FPopups->CloseUp(Accept); }
void TCustomVeltGrid::UpdateDataList(const plat::UnicodeString& Value) { FPopups->UpdateDataList(Value); }
void TCustomVeltGrid::ListMouseUp(plat::TObject* Sender, plat::TMouseButton Button, plat::TShiftState Shift, int X,
                                  int Y) {
  FPopups->ListMouseUp(Sender, Button, Shift, X, Y);
}
bool TCustomVeltGrid::GetListVisible() const { return FPopups->ListVisible(); }
plat::TWinControl* TCustomVeltGrid::GetActiveList() const { return FPopups->ActiveList(); }
void TCustomVeltGrid::DoDropDownKeys(plat::WORD& Key, plat::TShiftState Shift) { FPopups->DoDropDownKeys(Key, Shift); }
void TCustomVeltGrid::DoPopupListKeyDown(plat::WORD& Key, plat::TShiftState Shift) {
  FPopups->DoPopupListKeyDown(Key, Shift);
}

}  // namespace velt
