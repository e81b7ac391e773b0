// The application's hints: the hint window, the pauses before showing and
// hiding, and what cancels a hint.
#include <algorithm>

#include "platform/windows/Forms.h"
#include "platform/windows/HintWindow.h"

namespace plat {

// Factory that GetHintWindow calls; replacing it affects only windows made afterwards, so an
// existing hint window stays until hints are switched off.
THintWindowClass HintWindowClass = &MakeHintWindow<THintWindow>;

namespace {

// The control whose hint shows for a control: the nearest one, itself or a
// parent, whose ShowHint is on; none at design time.
TControl* HintControlOf(TControl* Control) {
  TControl* c = Control;
  while (c && !c->GetShowHint()) c = c->GetParent();
  if (c && c->GetComponentState().Contains(csDesigning)) c = nullptr;
  return c;
}

// The distance from the cursor's hot spot to its lowest row, which the hint
// keeps clear of.
int CursorHeightMargin() { return GetSystemMetrics(SM_CYCURSOR) * 2 / 3; }

TRect Shifted(const TRect& R, int DX, int DY) { return TRect(R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY); }

}  // namespace

void TApplication::SetShowHint(bool Value) {
  if (FShowHint == Value) return;
  FShowHint = Value;
  if (Value) {
    GetHintWindow();
  } else {
    // CancelHint comes first because it hides the window through FHintWindow. The field is then
    // cleared before the delete, so code reached from the destructor finds no window.
    CancelHint();
    THintWindow* w = FHintWindow;
    FHintWindow = nullptr;
    delete w;
  }
}

THintWindow* TApplication::GetHintWindow() {
  if (!FHintWindow && FShowHint) {
    FHintWindow = HintWindowClass(this);
    FHintWindow->SetColor(FHintColor);
  }
  return FHintWindow;
}

void TApplication::StartHintTimer(int Pause, int Mode) {
  StopHintTimer();
  if (!IsWindow(FHintTimerWnd))
    FHintTimerWnd = AllocateHWnd([this](TMessage& M) {
      if (M.Msg == WM_TIMER) HintTimerExpired();
    });
  FHintTimerMode = static_cast<decltype(FHintTimerMode)>(Mode);
  SetTimer(FHintTimerWnd, 1, static_cast<UINT>(std::max(Pause, 1)));
}

void TApplication::StopHintTimer() {
  if (FHintTimerMode == htmNone) return;
  FHintTimerMode = htmNone;
  if (IsWindow(FHintTimerWnd)) KillTimer(FHintTimerWnd, 1);
}

void TApplication::HintTimerExpired() {
  // StopHintTimer resets FHintTimerMode, so the mode is copied first. Stopping here makes the
  // repeating system timer fire once per start.
  auto mode = FHintTimerMode;
  StopHintTimer();
  if (mode == htmShowHint && FHintControl) {
    TPoint p;
    GetCursorPos(&p);
    ActivateHint(p);
  } else if (mode == htmHideHint) {
    CancelHint();
  }
}

void TApplication::HideHint() {
  if (FHintWindow && FHintWindow->HandleAllocated() && IsWindowVisible(FHintWindow->GetHandle()))
    ShowWindow(FHintWindow->GetHandle(), SW_HIDE);
}

void TApplication::CancelHint() {
  if (!FHintControl) return;
  HideHint();
  FHintControl = nullptr;
  FHintActive = false;
  StopHintTimer();
}

void TApplication::HintMouseMessage(TControl* Control, const MSG& Msg) {
  if (!FShowHint || !Control) return;
  TControl* target = FindDragTarget(Msg.pt, true);
  TControl* hintControl = target ? HintControlOf(target) : nullptr;
  if (!hintControl) {
    CancelHint();
    return;
  }
  // While a hint is pending FHintCursorRect is empty, so each mouse message restarts the pause and
  // the hint waits until the mouse rests. Once it shows, moves inside the rectangle leave the
  // running timer alone.
  if (hintControl != FHintControl || !PtInRect(FHintCursorRect, Msg.pt)) {
    // An active hint shortens the pause for the next control; after the hide timeout CancelHint
    // clears FHintActive and the full pause applies again.
    int pause = FHintActive ? FHintShortPause : FHintPause;
    StartHintTimer(pause, htmShowHint);
    if (FHintControl != hintControl) HideHint();
    FHintControl = hintControl;
    FHintCursorRect = TRect();
  }
}

void TApplication::ActivateHint(const TPoint& CursorPos) {
  FHintActive = false;
  // The control under the cursor is looked up again, since the layout or ShowHint may have changed
  // during the pause.
  TControl* target = FindDragTarget(CursorPos, true);
  if (!FShowHint || !FHintControl || !target || HintControlOf(target) != FHintControl) {
    CancelHint();
    return;
  }
  THintInfo info;
  info.HintControl = FHintControl;
  // A cursor 32 pixels high gives 32 * 2 / 3 = 21, so the hint starts 21 pixels below the hot
  // spot.
  info.HintPos = TPoint(CursorPos.X, CursorPos.Y + CursorHeightMargin());
  info.HintMaxWidth = GetSystemMetrics(SM_CXSCREEN);
  info.HintColor = FHintColor;
  info.CursorRect = FHintControl->GetClientRect();
  info.CursorPos = FHintControl->ScreenToClient(CursorPos);
  info.HintStr = FHintControl->GetHint();
  info.HideTimeout = FHintHidePause;
  TControl* control = FHintControl;
  // A non-zero answer vetoes the hint. The control gets the address of info, so it can change the
  // text, position, colour or timeouts used below.
  bool canShow = control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
  if (canShow && OnShowHint) OnShowHint(info.HintStr, canShow, info);
  // The handlers may have cancelled the hint or freed the control.
  if (FHintControl != control) return;
  FHintActive = canShow;
  THintWindow* window = canShow && !info.HintStr.empty() ? GetHintWindow() : nullptr;
  if (window) {
    window->SetColor(info.HintColor);
    TRect r = window->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
    r = Shifted(r, info.HintPos.X, info.HintPos.Y);
    window->ActivateHintData(r, info.HintStr, info.HintData);
    TPoint origin = control->ClientToScreen(TPoint(0, 0));
    // HintMouseMessage tests screen points, so the client rectangle is moved: (0, 0, 23, 22) in a
    // control at (100, 200) becomes (100, 200, 123, 222).
    FHintCursorRect = Shifted(info.CursorRect, origin.X, origin.Y);
    if (info.ReshowTimeout > 0)
      StartHintTimer(info.ReshowTimeout, htmShowHint);
    else
      StartHintTimer(info.HideTimeout, htmHideHint);
    return;
  }
  // With a reshow timeout the control stays pending and is asked again later, even after a veto or
  // an empty text.
  if (info.ReshowTimeout > 0)
    StartHintTimer(info.ReshowTimeout, htmShowHint);
  else
    CancelHint();
}

}  // namespace plat
