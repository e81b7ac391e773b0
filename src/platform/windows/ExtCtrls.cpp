/*
 * Implements a timer component and a control whose painting is left to an event. Changes to the
 * timer's properties go through UpdateTimer, which stops and rearms timer 1 of a private window;
 * each WM_TIMER then travels through WndProc and Timer to OnTimer. The paint box sets up its
 * canvas before it calls OnPaint.
 */
#include "platform/windows/ExtCtrls.h"

namespace plat {

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  FWindowHandle = AllocateHWnd([this](TMessage& m) { WndProc(m); });
  UpdateTimer();
}

TTimer::~TTimer() {
  Destroying();
  FEnabled = false;
  if (IsWindow(FWindowHandle)) {
    KillTimer(FWindowHandle, 1);
    DeallocateHWnd(FWindowHandle);
  }
  FWindowHandle = nullptr;
}

void TTimer::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  UpdateTimer();
}

void TTimer::SetInterval(UINT Value) {
  if (FInterval == Value) return;
  FInterval = Value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
  OnTimer = std::move(Value);
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  if (!IsWindow(FWindowHandle)) FWindowHandle = AllocateHWnd([this](TMessage& m) { WndProc(m); });
  // Stopping first restarts the count on each change; an interval of 0 or a disabled timer stays
  // stopped.
  KillTimer(FWindowHandle, 1);
  if (FInterval != 0 && FEnabled) {
    if (SetTimer(FWindowHandle, 1, FInterval) == 0) throw EOutOfResources(u"Not enough timers available");
  }
}

void TTimer::WndProc(TMessage& Msg) {
  if (Msg.Msg == WM_TIMER) {
    try {
      Timer();
    } catch (...) {
      // Keeps an exception from a handler out of the window procedure's caller.
      Application->HandleException(this);
    }
    return;
  }
  Msg.Result = DefWindowProc(FWindowHandle, Msg.Msg, Msg.WParam, Msg.LParam);
}

void TTimer::Timer() {
  if (FEnabled && OnTimer) OnTimer(this);
}

// ============================================================================
// TPaintBox

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle.Include(csReplicatable);
  FWidth = 105;
  FHeight = 105;
}

TPaintBox::~TPaintBox() { Destroying(); }

void TPaintBox::Paint() {
  TCanvas* c = GetCanvas();
  c->SetFont(GetFont());
  c->GetBrush()->SetColor(GetColor());
  // The dashed outline makes an otherwise blank control visible in the designer.
  if (GetComponentState().Contains(csDesigning)) {
    c->GetPen()->SetStyle(psDash);
    c->GetBrush()->SetStyle(bsClear);
    c->Rectangle(0, 0, FWidth, FHeight);
  }
  if (OnPaint) OnPaint(this);
}

}  // namespace plat
