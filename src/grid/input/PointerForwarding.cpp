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

void TCustomVeltGrid::Click() { FPointer->Click(); }

void TCustomVeltGrid::DblClick() { FPointer->DblClick(); }

bool TCustomVeltGrid::FormulaPointMode() { return FPointer->FormulaPointMode(); }

TState TCustomVeltGrid::GetState() const { return FPointer->State; }

TCellArea TCustomVeltGrid::GetOldSelectionArea() const { return FPointer->FOldSelectionArea; }

void TCustomVeltGrid::StartMoveSelection(int ARow, int ACol) {
  FPointer->OldMoveSelRowCol = TRowCol{ARow, ACol};
  FPointer->OldMinMoveSelRowCol = FPointer->OldMaxMoveSelRowCol = TRowCol{-1, -1};
}

int TCustomVeltGrid::GetMovingCol() const { return FPointer->FMovingCol; }

int TCustomVeltGrid::GetMovingRow() const { return FPointer->FMovingRow; }

bool TCustomVeltGrid::GetHorzScrollTracking() const { return FPointer->FHorzTracking; }

void TCustomVeltGrid::SetHorzScrollTracking(bool Value) { FPointer->FHorzTracking = Value; }

bool TCustomVeltGrid::GetVertScrollTracking() const { return FPointer->FVertTracking; }

void TCustomVeltGrid::SetVertScrollTracking(bool Value) { FPointer->FVertTracking = Value; }

bool TCustomVeltGrid::GetMouseDowned() const { return FPointer->MouseDowned(); }

plat::TPoint TCustomVeltGrid::GetMouseDownPoint() const { return FPointer->MouseDownPoint(); }

plat::TPoint TCustomVeltGrid::GetLinkDownPoint() const { return FPointer->LinkDownPoint(); }

void TCustomVeltGrid::CheckHintPanel() { FPointer->CheckHintPanel(); }

THintPanel* TCustomVeltGrid::GetHintPanel() const { return FPointer ? FPointer->HintPanel() : nullptr; }

bool TCustomVeltGrid::GetOwnerHintPanel() const { return FPointer->OwnerHintPanel(); }

plat::UnicodeString TCustomVeltGrid::WidthInfo(int Pixels) const { return FPointer->WidthInfo(Pixels); }

plat::UnicodeString TCustomVeltGrid::HeightInfo(int Pixels) const { return FPointer->HeightInfo(Pixels); }

void TCustomVeltGrid::BeginSizing(bool IsCol, int Index, const plat::TPoint& P) {
  FPointer->BeginSizing(IsCol, Index, P);
}

void TCustomVeltGrid::TrackSizing(int X, int Y) { FPointer->TrackSizing(X, Y); }

bool TCustomVeltGrid::FinishSizing(int X, int Y) { return FPointer->FinishSizing(X, Y); }

TRowCol TCustomVeltGrid::GetHintCell() const { return FPointer->HintCell(); }

void TCustomVeltGrid::WMSetCursor(plat::TMessage& Message) { FPointer->WMSetCursor(Message); }

void TCustomVeltGrid::CMHintShow(plat::TMessage& Message) { Message.Result = 1; }

void TCustomVeltGrid::WMNCHitTest(plat::TMessage& Message) {
  plat::TCustomControl::Dispatch(Message);
  FPointer->FHitTest = plat::TPoint(static_cast<short>(Message.LParamLo()), static_cast<short>(Message.LParamHi()));
}

}  // namespace velt
