/*
 * Runs a button without a window of its own: it paints the face, glyph and caption, follows the
 * mouse and keeps grouped buttons exclusive. A press arms FDragging, moves switch FState between
 * the pressed and resting look, and the release settles the state and fires Click. FDown holds the
 * lasting state, while FState holds what Paint shows. Buttons of one group know each other only
 * through CM_BUTTONPRESSED, which UpdateExclusive sends to the other children of the parent and
 * Dispatch answers.
 */
#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/stdctrls/Buttons.h"

namespace plat {

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
  FControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks, csSetCaption, csReplicatable};
  FWidth = 23;
  FHeight = 22;
  FParentFont = true;
  FGlyph->OnChange = [this](TObject*) { GlyphChanged(); };
}

TSpeedButton::~TSpeedButton() {
  Destroying();
  // The handler captures this, so it is detached before the members go and a late glyph change
  // cannot reach a half-destroyed button.
  FGlyph->OnChange = nullptr;
}

// Derives the image count from the strip's shape, taking each image as square: 64 x 16 gives 4,
// while 40 x 16 does not divide evenly and leaves the count alone. A later glyph change can
// therefore replace a count set through SetNumGlyphs.
void TSpeedButton::GlyphChanged() {
  if (!FGlyph->GetEmpty() && FGlyph->GetHeight() > 0) {
    int n = FGlyph->GetWidth() / FGlyph->GetHeight();
    if (FGlyph->GetWidth() % FGlyph->GetHeight() == 0 && n >= 1 && n <= 4) FNumGlyphs = n;
  }
  Invalidate();
}

void TSpeedButton::SetGlyph(TBitmap* Value) {
  if (Value)
    FGlyph->Assign(Value);
  else
    FGlyph->Assign(nullptr);
}

void TSpeedButton::SetNumGlyphs(int Value) {
  Value = std::clamp(Value, 1, 4);
  if (FNumGlyphs == Value) return;
  FNumGlyphs = Value;
  Invalidate();
}

void TSpeedButton::SetAllowAllUp(bool Value) {
  if (FAllowAllUp == Value) return;
  FAllowAllUp = Value;
  // Receivers copy the sender's FAllowAllUp, so this spreads the new value through the group.
  UpdateExclusive();
}

void TSpeedButton::SetGroupIndex(int Value) {
  if (FGroupIndex == Value) return;
  FGroupIndex = Value;
  UpdateExclusive();
}

void TSpeedButton::SetDown(bool Value) {
  // A button outside a group cannot stay down.
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  // Without FAllowAllUp a button that is down refuses to come up here; only a sibling going down
  // releases it, through Dispatch.
  if (FDown && !FAllowAllUp) return;
  FDown = Value;
  if (Value) {
    if (FState == bsUp) Invalidate();
    FState = bsExclusive;
  } else {
    FState = bsUp;
    Repaint();
  }
  // Must follow the change of FDown, because the siblings read it from the sender to decide
  // whether to come up.
  if (Value) UpdateExclusive();
}

void TSpeedButton::SetFlat(bool Value) {
  if (FFlat == Value) return;
  FFlat = Value;
  Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  Invalidate();
}

void TSpeedButton::SetMargin(int Value) {
  // -1 centres the content; lower values are ignored.
  if (FMargin == Value || Value < -1) return;
  FMargin = Value;
  Invalidate();
}

void TSpeedButton::SetSpacing(int Value) {
  if (FSpacing == Value) return;
  FSpacing = Value;
  Invalidate();
}

void TSpeedButton::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  Invalidate();
}

void TSpeedButton::UpdateExclusive() {
  if (FGroupIndex == 0 || !FParent) return;
  TMessage m(CM_BUTTONPRESSED, static_cast<WPARAM>(FGroupIndex), reinterpret_cast<LPARAM>(this));
  for (int i = 0; i < FParent->GetControlCount(); ++i) {
    TControl* c = FParent->GetControl(i);
    if (c != this) c->Perform(m.Msg, m.WParam, m.LParam);
  }
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::Paint() {
  TCanvas* c = GetCanvas();
  // FState enters and leaves bsDisabled here. Disabling also drops a press under way, and enabling
  // brings a grouped button that was down back to bsExclusive.
  if (!GetEnabled()) {
    FState = bsDisabled;
    FDragging = false;
  } else if (FState == bsDisabled) {
    FState = (FDown && FGroupIndex != 0) ? bsExclusive : bsUp;
  }
  c->GetFont()->Assign(FFont.get());
  TRect r(0, 0, FWidth, FHeight);
  HDC dc = c->GetHandle();
  bool pressed = FState == bsDown || FState == bsExclusive;
  if (!FFlat) {
    UINT st = DFCS_BUTTONPUSH;
    if (pressed) st |= DFCS_PUSHED;
    DrawFrameControl(dc, &r, DFC_BUTTON, st);
    r = TRect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
  } else {
    if (!FTransparent) {
      c->GetBrush()->SetColor(FColor);
      c->GetBrush()->SetStyle(bsSolid);
      c->FillRect(r);
    }
    if (pressed || (FMouseInControl && FState != bsDisabled)) {
      TRect e = r;
      DrawEdge(dc, &e, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
    r = TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
  if (FState == bsExclusive && !(FFlat && FMouseInControl)) {
    c->GetBrush()->SetColor(clBtnHighlight);
    c->FillRect(r);
  }
  int offset = pressed ? 1 : 0;
  // Glyph and caption placement.
  UnicodeString caption = GetText();
  int gw = 0, gh = 0;
  if (!FGlyph->GetEmpty()) {
    gw = FGlyph->GetWidth() / std::max(1, FNumGlyphs);
    gh = FGlyph->GetHeight();
  }
  SIZE ts{0, 0};
  if (!caption.empty()) GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &ts);
  int cw = FWidth, ch = FHeight;
  bool horizontal = FLayout == blGlyphLeft || FLayout == blGlyphRight;
  // Spacing counts only when both glyph and caption are there, so either one alone is centred
  // exactly.
  int spacing = (gw > 0 && !caption.empty()) ? FSpacing : 0;
  int total = horizontal ? gw + spacing + ts.cx : gh + spacing + ts.cy;
  int avail = horizontal ? cw : ch;
  // For a width of 75, a 16 pixel glyph, spacing 4 and a 30 pixel caption, total is 50 and margin
  // 12; with blGlyphLeft the glyph starts at 12 and the text at 32.
  int margin = FMargin < 0 ? (avail - total) / 2 : FMargin;
  TPoint gp, tp;
  switch (FLayout) {
    case blGlyphLeft:
      gp = TPoint(margin, (ch - gh) / 2);
      tp = TPoint(margin + gw + spacing, (ch - ts.cy) / 2);
      break;
    case blGlyphRight:
      gp = TPoint(cw - margin - gw, (ch - gh) / 2);
      tp = TPoint(cw - margin - gw - spacing - ts.cx, (ch - ts.cy) / 2);
      break;
    case blGlyphTop:
      gp = TPoint((cw - gw) / 2, margin);
      tp = TPoint((cw - ts.cx) / 2, margin + gh + spacing);
      break;
    case blGlyphBottom:
      gp = TPoint((cw - gw) / 2, ch - margin - gh);
      tp = TPoint((cw - ts.cx) / 2, ch - margin - gh - spacing - ts.cy);
      break;
  }
  if (gw > 0) {
    int index = 0;
    // The strip holds the images in the order up, disabled, down, exclusive. A shorter strip falls
    // back to the first image, except that exclusive takes the down image when there are three.
    switch (FState) {
      case bsDisabled: index = FNumGlyphs > 1 ? 1 : 0; break;
      case bsDown: index = FNumGlyphs > 2 ? 2 : 0; break;
      case bsExclusive: index = FNumGlyphs > 3 ? 3 : (FNumGlyphs > 2 ? 2 : 0); break;
      default: index = 0; break;
    }
    TBitmap part;
    part.SetWidth(gw);
    part.SetHeight(gh);
    TRect src(index * gw, 0, index * gw + gw, gh);
    part.GetCanvas()->CopyRect(TRect(0, 0, gw, gh), FGlyph->GetCanvas(), src);
    part.SetTransparent(true);
    c->Draw(gp.X + offset, gp.Y + offset, &part);
  }
  if (!caption.empty()) {
    SetBkMode(dc, TRANSPARENT);
    TRect tr(tp.X + offset, tp.Y + offset, tp.X + offset + ts.cx, tp.Y + offset + ts.cy);
    // The highlight copy, one pixel down and right, goes first so that the shadow-coloured text
    // lies over it and looks engraved.
    if (FState == bsDisabled) {
      TRect sh(tr.Left + 1, tr.Top + 1, tr.Right + 1, tr.Bottom + 1);
      SetTextColor(dc, ColorToRGB(clBtnHighlight));
      DrawTextW(dc, caption.c_str(), -1, &sh, DT_SINGLELINE | DT_NOCLIP);
      SetTextColor(dc, ColorToRGB(clBtnShadow));
    } else {
      SetTextColor(dc, ColorToRGB(FFont->GetColor()));
    }
    DrawTextW(dc, caption.c_str(), -1, &tr, DT_SINGLELINE | DT_NOCLIP);
  }
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft && GetEnabled()) {
    // A button already down keeps its look, but the drag still starts so that MouseUp can toggle
    // it.
    if (!FDown) {
      FState = bsDown;
      Invalidate();
    }
    FDragging = true;
  }
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  TButtonState ns = bsUp;
  if (!FDown) ns = bsUp;
  // A button that is down looks exclusive inside and outside; one that is up looks pressed only
  // while the pointer is over it.
  if (X >= 0 && X < FWidth && Y >= 0 && Y < FHeight) ns = FDown ? bsExclusive : bsDown;
  else if (FDown) ns = bsExclusive;
  if (ns != FState) {
    FState = ns;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!FDragging) return;
  FDragging = false;
  bool inside = X >= 0 && X < FWidth && Y >= 0 && Y < FHeight;
  if (FGroupIndex == 0) {
    FState = bsUp;
    FMouseInControl = FMouseInControl && inside;
    Invalidate();
  } else if (inside) {
    // SetDown may refuse to release the button; Click still follows.
    SetDown(!FDown);
    // SetDown does not invalidate when FState was bsDown, as it is after a press, so the new look
    // is painted here.
    if (FDown) Repaint();
  } else {
    FState = FDown ? bsExclusive : bsUp;
    Invalidate();
  }
  // Comes last, so a click handler already sees the settled FDown. A release outside gives no
  // click.
  if (inside) Click();
}

void TSpeedButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_BUTTONPRESSED:
      if (static_cast<int>(Message.WParam) == FGroupIndex && reinterpret_cast<TControl*>(Message.LParam) != this) {
        auto* sender = reinterpret_cast<TSpeedButton*>(Message.LParam);
        if (sender->FDown && FDown) {
          // Written directly, since SetDown would refuse to release the button when FAllowAllUp is
          // false.
          FDown = false;
          FState = bsUp;
          Invalidate();
        }
        // Copied even when the sender is up, which keeps the flag equal across the group.
        FAllowAllUp = sender->FAllowAllUp;
      }
      break;
    case CM_MOUSEENTER:
      TGraphicControl::Dispatch(Message);
      if (!FMouseInControl && GetEnabled()) {
        FMouseInControl = true;
        // Only the flat look depends on the pointer, so other buttons skip the repaint.
        if (FFlat) Invalidate();
      }
      break;
    case CM_MOUSELEAVE:
      TGraphicControl::Dispatch(Message);
      if (FMouseInControl) {
        FMouseInControl = false;
        if (FFlat) Invalidate();
      }
      break;
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
      TGraphicControl::Dispatch(Message);
      Invalidate();
      break;
    default: TGraphicControl::Dispatch(Message); break;
  }
}

}  // namespace plat
