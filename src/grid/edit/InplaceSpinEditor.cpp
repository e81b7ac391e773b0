/*
 * Steps the number in a cell's text by an increment, from the arrow keys or from two stacked
 * button halves at the right edge. A mouse press picks a half, steps once and starts a timer,
 * whose ticks go on stepping while FPressed holds. Mouse up, a cancelled mode or a tick that finds
 * the left button released ends this. Keys, mouse and timer share one step routine, which mutes
 * change notices while it sets the text and then reports a single one.
 */
#include "grid/edit/InplaceSpinEditor.h"

#include "grid/CellInfo.h"
#include "grid/VeltGrid.h"
#include "grid/edit/ButtonPaint.h"
#include "grid/edit/SpinValue.h"

namespace velt {

using plat::TPoint;
using plat::TRect;

TInplaceSpinEditor::TInplaceSpinEditor(plat::TComponent* AOwner) : TInplaceEditorList(AOwner) {
  FEditStyle = esSimple;
  FPressUpBtn = false;
  FButtonWidth = plat::GetSystemMetrics(plat::SM_CXVSCROLL);
  FTimer = new plat::TTimer(this);
  FTimer->SetEnabled(false);
  FTimer->OnTimer = [this](plat::TObject* Sender) { Timer(Sender); };
  FChanging = false;
  FIncrement = 1;
}

TInplaceSpinEditor::~TInplaceSpinEditor() {
  // The timer is owned as a component and outlives this body, so it is stopped before the editor
  // is torn down.
  if (FTimer) FTimer->SetEnabled(false);
}

TRect TInplaceSpinEditor::ButtonRect() { return TRect(GetWidth() - FButtonWidth, 0, GetWidth(), GetHeight()); }

bool TInplaceSpinEditor::OverButton(const TPoint& P) { return plat::PtInRect(ButtonRect(), P); }

long double TInplaceSpinEditor::GetValue() {
  TCellInfo* Cell = BoundCell();
  // Without a bound cell the text is read as a float, and SetValue writes it the same way.
  return SpinTextValue(GetText(), Cell ? Cell->GetValueType() : vtFloat);
}

void TInplaceSpinEditor::SetValue(long double Value) {
  TCellInfo* Cell = BoundCell();
  SetText(SpinValueText(Value, Cell ? Cell->GetValueType() : vtFloat));
}

void TInplaceSpinEditor::Step(bool Up) {
  plat::UnicodeString Old = GetText();
  {
    // The destructor clears FChanging even when SetValue throws; otherwise Change would stay muted
    // for good.
    struct Flag {
      bool& F;
      ~Flag() { F = false; }
    } Guard{FChanging};
    FChanging = true;
    SetValue(GetValue() + (Up ? FIncrement : -FIncrement));
  }
  // A step that leaves the text as it was neither marks the edit modified nor reports a change.
  if (!plat::SameText(GetText(), Old)) {
    SetModified(true);
    Change();
  }
}

void TInplaceSpinEditor::ButtonUp() { Step(true); }
void TInplaceSpinEditor::ButtonDown() { Step(false); }

void TInplaceSpinEditor::Change() {
  if (!FChanging) TInplaceEditorList::Change();
}

bool TInplaceSpinEditor::CellIsReadOnly() {
  TCellInfo* Cell = BoundCell();
  return !Cell || !FGrid || FGrid->CellReadOnly(Cell);
}

void TInplaceSpinEditor::BoundsChanged() {
  if (!HandleAllocated()) return;
  TRect R(2, 2, GetWidth() - 2 - FButtonWidth, GetHeight());
  R.Left += FLeftMargin;
  R.Right -= FRightMargin;
  plat::SendMessage(GetHandle(), plat::EM_SETRECTNP, 0, reinterpret_cast<plat::LPARAM>(&R));
}

void TInplaceSpinEditor::TrackButton(int X, int Y) {
  TRect B = ButtonRect();
  bool Pressed = plat::PtInRect(B, TPoint(X, Y));
  if (Pressed == FPressed) return;
  // The half is chosen on entering the column and kept while the pointer stays inside: with a
  // height of 20, Y = 10 picks up and Y = 11 picks down.
  if (Pressed) FPressUpBtn = Y <= B.Height() / 2;
  FPressed = Pressed;
  if (HandleAllocated()) plat::InvalidateRect(GetHandle(), &B, plat::FALSE_);
}

void TInplaceSpinEditor::StopTracking() {
  if (!FTracking) return;
  // The point (-1, -1) lies above the column, so this clears FPressed and repaints the button.
  TrackButton(-1, -1);
  FTracking = false;
  if (HandleAllocated() && plat::GetCapture() == GetHandle()) plat::ReleaseCapture();
}

void TInplaceSpinEditor::KeyDown(plat::WORD& Key, plat::TShiftState Shift) {
  BoundCell();
  if ((Key == plat::VK_UP || Key == plat::VK_DOWN) && !CellIsReadOnly()) {
    Step(Key == plat::VK_UP);
    // A zeroed key counts as handled, so the caret does not move as well.
    Key = 0;
    return;
  }
  TInplaceEditorList::KeyDown(Key, Shift);
}

void TInplaceSpinEditor::MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) {
  TInplaceEditorList::MouseDown(Button, Shift, X, Y);
  BoundCell();
  if (Button != plat::mbLeft || !OverButton(TPoint(X, Y)) || CellIsReadOnly()) return;
  if (HandleAllocated() && plat::GetCapture() == GetHandle()) plat::ReleaseCapture();
  FTracking = true;
  TrackButton(X, Y);
  if (FPressed) Step(FPressUpBtn);
  // The first wait is 400 ms, and each tick then sets 100 ms: a button held for 650 ms steps at 0,
  // 400, 500 and 600 ms, four times.
  FTimer->SetInterval(400);
  FTimer->SetEnabled(FPressed);
}

void TInplaceSpinEditor::Timer(plat::TObject*) {
  const TEditorCall Call(FGrid);
  FTimer->SetInterval(100);
  FTimer->SetEnabled(FPressed);
  if (FPressed) Step(FPressUpBtn);
  // A non-negative key state means the left button is up, which ends the repeat even if no
  // mouse-up message arrived here.
  if (plat::GetKeyState(plat::VK_LBUTTON) >= 0) {
    StopTracking();
    FTimer->SetEnabled(false);
  }
}

void TInplaceSpinEditor::MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) {
  TInplaceEditorList::MouseUp(Button, Shift, X, Y);
  BoundCell();
  StopTracking();
  FTimer->SetEnabled(false);
}

void TInplaceSpinEditor::Dispatch(plat::TMessage& Message) {
  switch (Message.Msg) {
    case plat::WM_SETCURSOR: {
      TPoint P;
      plat::GetCursorPos(&P);
      if (OverButton(ScreenToClient(P))) {
        plat::SetCursor(plat::LoadCursor(nullptr, plat::IDC_ARROW));
        // Result 1 and the early return keep the inherited handling from replacing the arrow with
        // the text cursor.
        Message.Result = 1;
        return;
      }
      break;
    }
    case plat::WM_CANCELMODE:
      StopTracking();
      FTimer->SetEnabled(false);
      break;
    default: break;
  }
  TInplaceEditorList::Dispatch(Message);
}

void TInplaceSpinEditor::PaintWindow(plat::HDC DC) {
  TRect B = ButtonRect();
  const int Half = B.Height() / 2;
  plat::TCanvas Canvas;
  Canvas.SetHandle(DC);
  buttons::PaintSpinHalf(&Canvas, TRect(B.Left, B.Top, B.Right, B.Top + Half), true, FPressed && FPressUpBtn);
  buttons::PaintSpinHalf(&Canvas, TRect(B.Left, B.Top + Half, B.Right, B.Top + 2 * Half), false,
                         FPressed && !FPressUpBtn);
  Canvas.SetHandle(nullptr);
  // The button column is cut out of the clip region so that the inherited painting cannot draw
  // over it.
  plat::ExcludeClipRect(DC, B.Left, B.Top, B.Right, B.Bottom);
  TInplaceEditorList::PaintWindow(DC);
}

}  // namespace velt
