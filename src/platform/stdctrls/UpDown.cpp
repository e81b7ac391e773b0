#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/system/SysUtils.h"

namespace plat {

TCustomUpDown::TCustomUpDown(TComponent* AOwner) : TCustomControl(AOwner) {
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
  if (FAssociate->GetParent() && !GetParent()) SetParent(FAssociate->GetParent());
  SetBounds(FAssociate->GetLeft() + FAssociate->GetWidth(), FAssociate->GetTop(), FWidth, FAssociate->GetHeight());
  ShowPosition();
}

void TCustomUpDown::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FAssociate) FAssociate = nullptr;
}

void TCustomUpDown::Step(TUDBtnType Button) {
  int from = GetPosition();
  if (OnChanging) OnChanging(this);
  long long to = static_cast<long long>(from) + (Button == btNext ? FIncrement : -FIncrement);
  if (to > FMax) to = FWrap ? FMin : FMax;
  if (to < FMin) to = FWrap ? FMax : FMin;
  SetPosition(static_cast<int>(to));
  if (OnClick) OnClick(this, Button);
}

void TCustomUpDown::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      TPoint p = LParamToPoint(Message.LParam);
      FPressed = p.Y < FHeight / 2 ? int(btNext) : int(btPrev);
      Invalidate();
      Step(static_cast<TUDBtnType>(FPressed));
      return;
    }
    case WM_LBUTTONUP:
      if (FPressed != -1) {
        FPressed = -1;
        Invalidate();
      }
      return;
    default: TCustomControl::Dispatch(Message);
  }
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
