/*
 * Draws a horizontal bar filled in proportion to a position that each setter keeps between FMin
 * and FMax.
 */
#include <algorithm>

#include "platform/stdctrls/ComCtrls.h"

namespace plat {

TProgressBar::TProgressBar(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 150, 16); }

void TProgressBar::SetMin(int Value) {
  FMin = Value;
  // A minimum above the maximum drags the maximum along, since clamp needs ordered bounds.
  FMax = std::max(FMax, FMin);
  SetPosition(FPosition);
}

void TProgressBar::SetMax(int Value) {
  FMax = std::max(Value, FMin);
  SetPosition(FPosition);
}

void TProgressBar::SetPosition(int Value) {
  Value = std::clamp(Value, FMin, FMax);
  if (Value == FPosition) return;
  FPosition = Value;
  Invalidate();
}

void TProgressBar::Paint() {
  TCanvas* c = GetCanvas();
  int w = GetWidth(), h = GetHeight();
  c->GetBrush()->SetColor(clBtnFace);
  c->FillRect(TRect(0, 0, w, h));
  long long span = static_cast<long long>(FMax) - FMin;
  // Position 25 of 0 to 100 on a 150 pixel bar fills 37; the 64-bit product avoids overflow.
  int filled = span > 0 ? static_cast<int>((static_cast<long long>(FPosition) - FMin) * w / span) : 0;
  c->GetBrush()->SetColor(clHighlight);
  c->FillRect(TRect(0, 0, filled, h));
}

}  // namespace plat
