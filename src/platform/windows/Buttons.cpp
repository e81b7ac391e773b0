/*
 * Turns mouse input into the state of a button that either clicks or stays down as one of a group,
 * and paints that state. MouseDown starts a press, MouseMove shows it pressed or released as the
 * cursor crosses the edge, and MouseUp settles the result, going through SetDown for grouped
 * buttons before Click. FDown is the lasting position, while FState is what Paint draws and has to
 * be kept in line with FDown and the enabled state.
 */
#include "platform/windows/Buttons.h"

namespace plat {

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
  SetBounds(0, 0, 23, 22);
  FControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks};
  SetParentColor(true);
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetGlyph(TBitmap* Value) {
  FGlyph->Assign(Value);
  Invalidate();
}

void TSpeedButton::SetFlat(bool Value) {
  if (FFlat == Value) return;
  FFlat = Value;
  Invalidate();
}

void TSpeedButton::SetDown(bool Value) {
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  // Without FAllowAllUp a down button refuses release here; it rises when another button of its
  // group goes down.
  if (FDown && !FAllowAllUp) return;
  FDown = Value;
  FState = Value ? bsExclusive : bsUp;
  Invalidate();
  if (Value) UpdateExclusive();
}

void TSpeedButton::UpdateExclusive() {
  if (FGroupIndex == 0 || !GetParent()) return;
  for (int i = 0; i < GetParent()->GetControlCount(); ++i) {
    auto* b = dynamic_cast<TSpeedButton*>(GetParent()->GetControl(i));
    if (b && b != this && b->FGroupIndex == FGroupIndex && b->FDown) {
      // Written directly, because SetDown(false) would refuse when FAllowAllUp is off.
      b->FDown = false;
      b->FState = bsUp;
      b->Invalidate();
    }
  }
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_MOUSEENTER:
      FMouseInControl = true;
      // A disabled flat button has no hover frame, so only an enabled one needs repainting.
      if (FFlat && GetEnabled()) Invalidate();
      TGraphicControl::Dispatch(Message);
      break;
    case CM_MOUSELEAVE:
      FMouseInControl = false;
      if (FFlat && GetEnabled()) Invalidate();
      TGraphicControl::Dispatch(Message);
      break;
    case CM_ENABLEDCHANGED:
      FState = GetEnabled() ? (FDown ? bsExclusive : bsUp) : bsDisabled;
      Invalidate();
      TGraphicControl::Dispatch(Message);
      break;
    default: TGraphicControl::Dispatch(Message);
  }
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !GetEnabled()) return;
  if (!FDown) {
    FState = bsDown;
    Invalidate();
  }
  FDragging = true;
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  TButtonState s = FDown ? bsExclusive : bsUp;
  // With a client width of 23, X = 22 is inside and X = 23 outside. A button that is already down
  // keeps bsExclusive on both sides.
  if (X >= 0 && X < GetClientWidth() && Y >= 0 && Y < GetClientHeight()) s = FDown ? bsExclusive : bsDown;
  if (s != FState) {
    FState = s;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!FDragging) return;
  FDragging = false;
  bool inside = X >= 0 && X < GetClientWidth() && Y >= 0 && Y < GetClientHeight();
  if (FGroupIndex == 0) {
    FState = bsUp;
    Invalidate();
  } else if (inside) {
    SetDown(!FDown);
  }
  // Click runs after SetDown, so its handler reads the new position. It also runs when SetDown
  // refused the change.
  if (inside) Click();
}

void TSpeedButton::Paint() {
  TCanvas* c = GetCanvas();
  TRect r = GetClientRect();
  bool pushed = FState == bsDown || FState == bsExclusive;
  c->GetBrush()->SetStyle(bsSolid);
  c->GetBrush()->SetColor(GetColor());
  c->FillRect(r);
  HDC dc = c->GetHandle();
  if (!FFlat) {
    TRect e = r;
    DrawEdge(dc, &e, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  } else if (pushed || (FMouseInControl && GetEnabled())) {
    TRect e = r;
    DrawEdge(dc, &e, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }
  int offset = pushed ? 1 : 0;
  UnicodeString caption = GetCaption();
  int gw = FGlyph->GetEmpty() ? 0 : FGlyph->GetWidth();
  int gh = FGlyph->GetEmpty() ? 0 : FGlyph->GetHeight();
  int tw = caption.empty() ? 0 : c->TextWidth(caption);
  int gap = gw && tw ? 4 : 0;
  // A glyph 16 wide and a caption 30 wide in an 80-pixel button give a gap of 4 and x = (80 - 16 -
  // 4 - 30) / 2 = 15, with the text at 35.
  int x = (r.Width() - gw - gap - tw) / 2 + offset;
  if (gw) {
    int y = (r.Height() - gh) / 2 + offset;
    COLORREF key = FGlyph->PixelColor(0, gh - 1);
    DrawImageTransparent(c, TRect(x, y, x + gw, y + gh), FGlyph->GetImage(), TRect(0, 0, gw, gh), key);
  }
  if (tw) {
    c->SetFont(GetFont());
    if (!GetEnabled()) c->GetFont()->SetColor(clGrayText);
    c->GetBrush()->SetStyle(bsClear);
    c->TextOut(x + gw + gap, (r.Height() - c->TextHeight(caption)) / 2 + offset, caption);
    c->GetBrush()->SetStyle(bsSolid);
  }
}

}  // namespace plat
