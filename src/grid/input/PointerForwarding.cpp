// The grid's mouse members, handed to its TGridPointer.

#include "grid/VeltGrid.h"
#include "grid/input/GridPointer.h"
#include "grid/input/HintPanel.h"

namespace velt {

void TCustomVeltGrid::MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) {
  FPointer->MouseDown(Button, Shift, X, Y);
}

void TCustomVeltGrid::MouseMove(plat::TShiftState Shift, int X, int Y) { FPointer->MouseMove(Shift, X, Y); }

void TCustomVeltGrid::MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) {
  FPointer->MouseUp(Button, Shift, X, Y);
}

bool TCustomVeltGrid::GetDesigning() const { return FPointer->FDesigning; }
void TCustomVeltGrid::SetDesigning(bool Value) { FPointer->FDesigning = Value; }

void TCustomVeltGrid::Click() { FPointer->Click(); }

void TCustomVeltGrid::DblClick() { FPointer->DblClick(); }

// ScrollMessage reads this flag on SB_THUMBTRACK: when it is false, a grid other than gtInvoice
// ignores the drag and waits for SB_THUMBPOSITION.
bool TCustomVeltGrid::GetHorzScrollTracking() const { return FPointer->FHorzTracking; }

void TCustomVeltGrid::SetHorzScrollTracking(bool Value) { FPointer->FHorzTracking = Value; }

bool TCustomVeltGrid::GetVertScrollTracking() const { return FPointer->FVertTracking; }

// Has no effect on a gtInvoice grid, which goes by its row count instead: 4999 rows follow the
// thumb, 5000 do not.
void TCustomVeltGrid::SetVertScrollTracking(bool Value) { FPointer->FVertTracking = Value; }

void TCustomVeltGrid::CheckHintPanel() { FPointer->CheckHintPanel(); }

plat::UnicodeString TCustomVeltGrid::WidthInfo(int Pixels) const { return FPointer->WidthInfo(Pixels); }

plat::UnicodeString TCustomVeltGrid::HeightInfo(int Pixels) const { return FPointer->HeightInfo(Pixels); }

void TCustomVeltGrid::WMSetCursor(plat::TMessage& Message) { FPointer->WMSetCursor(Message); }

// A nonzero result cancels the control's standard hint window.
void TCustomVeltGrid::CMHintShow(plat::TMessage& Message) { Message.Result = 1; }

void TCustomVeltGrid::WMNCHitTest(plat::TMessage& Message) {
  // The qualified call runs the base handling without virtual dispatch, and leaves the hit-test
  // result in Message.
  plat::TCustomControl::Dispatch(Message);
  // The coordinates are screen-based and signed: the cast to short turns a low word of 0xFFF6 into
  // -10, as on a monitor left of the primary one, not 65526.
  FPointer->FHitTest = plat::TPoint(static_cast<short>(Message.LParamLo()), static_cast<short>(Message.LParamHi()));
}

}  // namespace velt
