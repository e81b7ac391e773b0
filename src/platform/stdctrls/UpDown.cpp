/*
 * Steps an integer between two bounds with a pair of arrow halves and mirrors it as text in an
 * associated control. That text is read back before a step, so a typed number becomes the starting
 * point. A press sets FHeld, takes the capture, starts the timer and steps once; timer ticks then
 * step again until StopRepeat clears the hold. FHeld is the half the press began on, FPressed the
 * half drawn down, and -1 means none in both.
 */
#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/system/SysUtils.h"

namespace plat {

TCustomUpDown::TCustomUpDown(TComponent* AOwner) : TCustomControl(AOwner) {
  // A quick second click should count as another press; Dispatch also treats the double-click
  // message as one.
  FControlStyle.Exclude(csDoubleClicks);
  FWidth = 17;
  FHeight = 25;
  SetTabStop(false);
}

TCustomUpDown::~TCustomUpDown() {
  Destroying();
  if (FAssociate) FAssociate->RemoveFreeNotification(this);
}

int TCustomUpDown::Clamp(int Value) const {
  // std::clamp requires ordered bounds, and they can cross while Min and Max are set one after the
  // other. With a maximum of 100, SetMin(200) gives position 200.
  if (FMax < FMin) return FMin;
  return std::clamp(Value, FMin, FMax);
}

void TCustomUpDown::SetMin(int Value) {
  FMin = Value;
  FPosition = Clamp(FPosition);
  ShowPosition();
}

void TCustomUpDown::SetMax(int Value) {
  FMax = Value;
  FPosition = Clamp(FPosition);
  ShowPosition();
}

int TCustomUpDown::GetPosition() {
  if (FAssociate) {
    int typed = 0;
    // Text that is not a number leaves the last position in force. A typed 500 with a maximum of
    // 100 yields 100, but the text itself is not rewritten here.
    if (TryStrToInt(Trim(FAssociate->GetText()), typed)) FPosition = Clamp(typed);
  }
  return FPosition;
}

void TCustomUpDown::SetPosition(int Value) {
  FPosition = Clamp(Value);
  ShowPosition();
}

void TCustomUpDown::ShowPosition() {
  if (FAssociate) FAssociate->SetText(IntToStr(FPosition));
}

void TCustomUpDown::SetAssociate(TWinControl* Value) {
  if (FAssociate == Value) return;
  if (FAssociate) FAssociate->RemoveFreeNotification(this);
  FAssociate = Value;
  if (!FAssociate) return;
  FAssociate->FreeNotification(this);
  // An up-down that already has a parent keeps it, though the bounds set next are in the
  // associate's parent's coordinates.
  if (FAssociate->GetParent() && !GetParent()) SetParent(FAssociate->GetParent());
  SetBounds(FAssociate->GetLeft() + FAssociate->GetWidth(), FAssociate->GetTop(), FWidth, FAssociate->GetHeight());
  ShowPosition();
}

void TCustomUpDown::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FAssociate) FAssociate = nullptr;
}

void TCustomUpDown::Step(TUDBtnType Button) {
  // Read before OnChanging runs, so text changed by that handler does not alter this step's start.
  int from = GetPosition();
  if (OnChanging) OnChanging(this);
  // The wider type keeps a step near the limits of int from overflowing before the bounds are
  // checked.
  long long to = static_cast<long long>(from) + (Button == btNext ? FIncrement : -FIncrement);
  // Wrapping lands on the other bound and carries nothing over: from 98 by 5 in 0 to 100 gives 0,
  // or 100 without wrap.
  if (to > FMax) to = FWrap ? FMin : FMax;
  if (to < FMin) to = FWrap ? FMax : FMin;
  SetPosition(static_cast<int>(to));
  if (OnClick) OnClick(this, Button);
}

int TCustomUpDown::HalfAt(TPoint P) const {
  if (P.X < 0 || P.X >= FWidth || P.Y < 0 || P.Y >= FHeight) return -1;
  // Must match the split in Paint: at height 25 rows 0 to 11 are the upper half, 12 to 24 the
  // lower.
  return P.Y < FHeight / 2 ? int(btNext) : int(btPrev);
}

void TCustomUpDown::SetPressed(int Half) {
  if (FPressed == Half) return;
  FPressed = Half;
  Invalidate();
}

void TCustomUpDown::StopRepeat() {
  if (FHeld == -1) return;
  // Cleared first: releasing the capture comes back here through
  // WM_CAPTURECHANGED.
  FHeld = -1;
  if (HandleAllocated()) {
    KillTimer(GetHandle(), kRepeatTimer);
    // The capture is released only if this window still holds it, so another window's capture is
    // left alone.
    if (GetCapture() == GetHandle()) ReleaseCapture();
  }
  SetPressed(-1);
}

void TCustomUpDown::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const int half = HalfAt(LParamToPoint(Message.LParam));
      if (half == -1 || !GetEnabled()) return;
      StopRepeat();
      // Held down, the half steps again after a first delay, then at a
      // steady rate, while the pointer stays over it.
      FHeld = half;
      SetPressed(half);
      if (HandleAllocated()) {
        SetCapture(GetHandle());
        SetTimer(GetHandle(), kRepeatTimer, kRepeatFirstDelay);
      }
      FRepeating = false;
      // The step's handlers may free the up-down: nothing follows it.
      Step(static_cast<TUDBtnType>(half));
      return;
    }
    case WM_MOUSEMOVE:
      // Sliding off lifts the half but keeps FHeld and the timer, so stepping resumes when the
      // pointer returns.
      if (FHeld != -1) SetPressed(HalfAt(LParamToPoint(Message.LParam)) == FHeld ? FHeld : -1);
      return;
    case WM_LBUTTONUP:
      StopRepeat();
      return;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      StopRepeat();
      return;
    case CM_ENABLEDCHANGED:
      if (!GetEnabled()) StopRepeat();
      break;
    case WM_TIMER:
      if (Message.WParam != kRepeatTimer) break;
      if (FHeld == -1 || !GetEnabled()) {
        StopRepeat();
        // A tick already queued can arrive after the hold ended; StopRepeat returns early then, so
        // the timer is killed here as well.
        KillTimer(GetHandle(), kRepeatTimer);
        return;
      }
      if (!FRepeating) {
        FRepeating = true;
        // Setting a timer with the same id replaces the first delay with the repeat rate.
        SetTimer(GetHandle(), kRepeatTimer, kRepeatRate);
      }
      if (FPressed == FHeld) Step(static_cast<TUDBtnType>(FHeld));
      return;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

void TCustomUpDown::Paint() {
  TCanvas* c = GetCanvas();
  int half = FHeight / 2;
  TRect up(0, 0, FWidth, half), down(0, half, FWidth, FHeight);
  UINT off = FEnabled ? 0u : UINT(DFCS_INACTIVE);
  DrawFrameControl(c->GetHandle(), &up, DFC_SCROLL, DFCS_SCROLLUP | off | (FPressed == int(btNext) ? UINT(DFCS_PUSHED) : 0u));
  DrawFrameControl(c->GetHandle(), &down, DFC_SCROLL,
                   DFCS_SCROLLDOWN | off | (FPressed == int(btPrev) ? UINT(DFCS_PUSHED) : 0u));
}

}  // namespace plat
