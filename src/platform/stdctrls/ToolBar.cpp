/*
 * Draws and lays out button bars. Buttons hold their own state and painting, while the bar alone
 * decides where they sit: a change that affects width goes through Realign to AlignControls, and a
 * change of looks only calls Invalidate. A click travels from MouseDown, which sets FTracking,
 * through MouseMove, which lets the pressed look follow the pointer, to MouseUp, which changes the
 * down state and then calls Click. Handlers run along that path may free the button, so its fields
 * are read afterwards only behind an alive token. The cool bar at the end stacks its children as
 * rows with a similar guarded layout.
 */
#include "platform/stdctrls/ToolBar.h"

#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/windows/Menus.h"

namespace plat {

// ---- TToolButton ----

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  // The set is assigned whole, so style flags from the base constructor are dropped. Capturing the
  // mouse keeps moves and the release coming here after the pointer leaves the button.
  FControlStyle = TControlStyle{csCaptureMouse};
  FWidth = 23;
  FHeight = 22;
}

TToolButton::~TToolButton() {
  Destroying();
  // Without this the menu would later notify a button that no longer exists.
  if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(this);
}

// Null when the button has no parent or sits on another kind of control, so callers must test the
// result.
TToolBar* TToolButton::Bar() const { return dynamic_cast<TToolBar*>(FParent); }

void TToolButton::SetStyle(TToolButtonStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  // Leaving the check style drops the down state, which would otherwise stay painted on a plain
  // button.
  if (FStyle != tbsCheck) FDown = false;
  // The style decides the width (separator width, or the extra arrow part), so the neighbours may
  // have to move.
  if (TToolBar* b = Bar()) b->Realign();
  Invalidate();
}

void TToolButton::SetDown(bool Value) {
  if (FDown == Value) return;
  FDown = Value;
  Invalidate();
  // Only going down touches the neighbours. SetDown(false) from code can leave a group all up,
  // because AllowAllUp is consulted only in MouseUp.
  if (Value) UpdateGroup();
}

// Grouped check buttons next to each other on the bar form a group: the one
// put down lets the others up.
void TToolButton::UpdateGroup() {
  TToolBar* b = Bar();
  if (!b || !FGrouped || FStyle != tbsCheck) return;
  // Indices count tool buttons only, so another kind of control between two grouped buttons does
  // not split their group.
  const int n = b->GetButtonCount();
  int me = -1;
  for (int i = 0; i < n; ++i)
    if (b->GetButton(i) == this) me = i;
  auto inGroup = [&](int i) {
    TToolButton* t = b->GetButton(i);
    return t->FGrouped && t->FStyle == tbsCheck;
  };
  // Walks left, then right, and stops at the first button outside the group. With a separator at
  // 2, putting down button 3 raises 4 but leaves 0 and 1 alone.
  for (int step : {-1, 1})
    for (int i = me + step; i >= 0 && i < n && inGroup(i); i += step) {
      TToolButton* t = b->GetButton(i);
      if (t->FDown) {
        // Written directly, so SetDown is not entered again for the neighbour; that is why it
        // needs its own Invalidate.
        t->FDown = false;
        t->Invalidate();
      }
    }
}

void TToolButton::SetSeparatorWidth(int Value) {
  FSeparatorWidth = std::max(1, Value);
  if (TToolBar* b = Bar()) b->Realign();
}

void TToolButton::SetDropdownMenu(TPopupMenu* Value) {
  if (FDropdownMenu == Value) return;
  if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(this);
  FDropdownMenu = Value;
  if (FDropdownMenu) FDropdownMenu->FreeNotification(this);
}

void TToolButton::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  // The button does not own the menu, so the pointer must go when the menu does.
  if (Operation == opRemove && AComponent == FDropdownMenu) FDropdownMenu = nullptr;
}

TBitmap* TToolButton::GetGlyph() {
  if (!FGlyph) {
    // Made on first request. Painting and measuring test FGlyph itself, so a button without a
    // picture never gets an empty bitmap from them.
    FGlyph = std::make_unique<TBitmap>();
    FGlyph->OnChange = [this](TObject*) { Invalidate(); };
  }
  return FGlyph.get();
}

void TToolButton::CheckMenuDropdown() {
  if (!FDropdownMenu || !FParent) return;
  // The button's position is in its parent's coordinates: at left 46, top 2 and height 22, the
  // menu opens at the parent's point (46, 24).
  TPoint p = FParent->ClientToScreen(TPoint(FLeft, FTop + FHeight));
  FDropdownMenu->SetPopupComponent(this);
  FDropdownMenu->Popup(p.X, p.Y);
}

void TToolButton::Click() {
  if (FStyle == tbsSeparator || FStyle == tbsDivider) return;
  TGraphicControl::Click();
}

void TToolButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The inherited call can run a handler that frees the button; the token can still be read then,
  // the fields cannot.
  auto alive = AliveToken();
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (!*alive || Button != mbLeft || !GetEnabled() || FStyle == tbsSeparator || FStyle == tbsDivider) return;
  // The arrow of a drop-down button (or a drop-down button without a click
  // handler) opens the menu at once.
  if (FStyle == tbsDropDown && FDropdownMenu && (OnArrow(X) || !OnClick)) {
    // The button looks pressed while the menu call runs. FTracking stays false, so the release
    // that follows does not count as a click.
    FPressed = true;
    Invalidate();
    CheckMenuDropdown();
    if (!*alive) return;
    FPressed = false;
    Invalidate();
    return;
  }
  FTracking = true;
  FPressed = true;
  Invalidate();
}

void TToolButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FTracking) return;
  // Leaving the button only lifts it. FTracking stays set, so coming back presses it again.
  const bool inside = X >= 0 && X < FWidth && Y >= 0 && Y < FHeight;
  if (inside != FPressed) {
    FPressed = inside;
    Invalidate();
  }
}

void TToolButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  auto alive = AliveToken();
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!*alive || !FTracking || Button != mbLeft) return;
  FTracking = false;
  FPressed = false;
  Invalidate();
  const bool inside = X >= 0 && X < FWidth && Y >= 0 && Y < FHeight;
  if (!inside || !GetEnabled()) return;
  // The down state changes before Click, so the handler sees the new value. Click still runs when
  // a grouped button stays down.
  if (FStyle == tbsCheck) {
    // A grouped button that is down stays down unless the group may be all up.
    if (!FDown)
      SetDown(true);
    else if (!FGrouped || FAllowAllUp)
      SetDown(false);
  }
  Click();
}

void TToolButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_MOUSEENTER:
      FHot = true;
      Invalidate();
      break;
    case CM_MOUSELEAVE:
      FHot = false;
      Invalidate();
      break;
    case CM_ENABLEDCHANGED:
      // Disabling during a press also ends the tracking, so the later release does nothing.
      FPressed = FTracking = false;
      Invalidate();
      break;
    default: break;
  }
  TGraphicControl::Dispatch(Message);
}

void TToolButton::Paint() {
  TCanvas* c = GetCanvas();
  HDC dc = c->GetHandle();
  TRect r(0, 0, FWidth, FHeight);
  if (FStyle == tbsSeparator || FStyle == tbsDivider) {
    if (FStyle == tbsDivider) {
      // A two-pixel strip in the middle: for a width of 8 it runs from 3 to 5.
      TRect line(FWidth / 2 - 1, 1, FWidth / 2 + 1, FHeight - 1);
      DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
    }
    return;
  }
  const bool enabled = GetEnabled();
  const bool pressed = enabled && GetPressed();
  TToolBar* bar = Bar();
  const bool flat = !bar || bar->GetFlat();
  TRect body = r;
  // From here on body is the face without the arrow part; glyph and caption are centred in it
  // alone.
  if (FStyle == tbsDropDown) body.Right -= kArrowWidth;
  if (FDown) {
    c->GetBrush()->SetColor(clBtnHighlight);
    c->GetBrush()->SetStyle(bsSolid);
    TRect in(body.Left + 1, body.Top + 1, body.Right - 1, body.Bottom - 1);
    c->FillRect(in);
  }
  // A flat button gets an edge only while pressed, down or under the pointer; a non-flat one has
  // it whenever it is enabled.
  if (pressed || (!flat && enabled) || (FHot && enabled)) {
    TRect e = body;
    DrawEdge(dc, &e, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    if (FStyle == tbsDropDown) {
      TRect a(body.Right, 0, FWidth, FHeight);
      DrawEdge(dc, &a, BDR_RAISEDINNER, BF_RECT);
    }
  }
  const int offset = pressed ? 1 : 0;
  if (FStyle == tbsDropDown) {
    // The arrow: a small downward triangle.
    const int cx = body.Right + kArrowWidth / 2, cy = FHeight / 2;
    c->GetPen()->SetColor(enabled ? clBtnText : clBtnShadow);
    // LineTo leaves out its end point, so the rows are 5, 3 and 1 pixels wide.
    for (int i = 0; i < 3; ++i) {
      c->MoveTo(cx - 2 + i, cy - 1 + i);
      c->LineTo(cx + 3 - i, cy - 1 + i);
    }
  }
  const UnicodeString caption = GetText();
  int gw = 0, gh = 0;
  if (FGlyph && !FGlyph->GetEmpty()) gw = FGlyph->GetWidth(), gh = FGlyph->GetHeight();
  SIZE ts{0, 0};
  // A button without a glyph shows its caption whatever ShowCaptions says. ButtonWidthFor uses the
  // same rule and must stay in step.
  const bool showCaption = !caption.empty() && (gw == 0 || (bar && bar->GetShowCaptions()));
  c->GetFont()->Assign(FFont.get());
  if (showCaption) GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &ts);
  const int spacing = gw > 0 && showCaption ? 2 : 0;
  // Glyph, gap and caption are centred as one block: in a 60 wide body, 16 + 2 + 30 leaves x at 6
  // and the caption at 24, each one more when pressed.
  int x = body.Left + (body.Width() - gw - spacing - ts.cx) / 2 + offset;
  if (gw > 0) {
    const int y = (FHeight - gh) / 2 + offset;
    TDibImage img = FGlyph->GetImage();
    if (!enabled) {
      // Greyed: every opaque pixel in the shadow colour.
      const COLORREF key = FGlyph->PixelColor(0, gh - 1);
      const COLORREF grey = ColorToRGB(clBtnShadow);
      for (int py = 0; py < gh; ++py)
        for (int px = 0; px < gw; ++px)
          if (FGlyph->PixelColor(px, py) != key) SetPixel(dc, x + px, y + py, grey);
    } else {
      DrawImageTransparent(c, TRect(x, y, x + gw, y + gh), img, TRect(0, 0, gw, gh), FGlyph->PixelColor(0, gh - 1));
    }
    x += gw + spacing;
  }
  if (showCaption) {
    SetBkMode(dc, TRANSPARENT);
    TRect tr(x, (FHeight - ts.cy) / 2 + offset, x + ts.cx, (FHeight - ts.cy) / 2 + offset + ts.cy);
    SetTextColor(dc, ColorToRGB(enabled ? FFont->GetColor() : clBtnShadow));
    DrawTextW(dc, caption.c_str(), -1, &tr, DT_SINGLELINE | DT_NOCLIP);
  }
}

// ---- TToolBar ----

TToolBar::TToolBar(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle.Include(csAcceptsControls);
  FWidth = 150;
  FHeight = 29;
  FAlign = alTop;
  FColor = clBtnFace;
  // Keeps the bar on its own colour instead of following the parent's.
  FParentColor = false;
}

TToolBar::~TToolBar() { Destroying(); }

void TToolBar::SetButtonWidth(int Value) {
  FButtonWidth = std::max(1, Value);
  Realign();
}

void TToolBar::SetButtonHeight(int Value) {
  FButtonHeight = std::max(1, Value);
  Realign();
}

void TToolBar::SetFlat(bool Value) {
  FFlat = Value;
  Invalidate();
}

void TToolBar::SetShowCaptions(bool Value) {
  FShowCaptions = Value;
  Realign();
}

int TToolBar::GetButtonCount() const {
  int n = 0;
  for (int i = 0; i < GetControlCount(); ++i)
    if (dynamic_cast<TToolButton*>(GetControl(i))) ++n;
  return n;
}

TToolButton* TToolBar::GetButton(int Index) const {
  // Index counts down on tool buttons only, so other controls are skipped. A negative or too large
  // index gives null.
  for (int i = 0; i < GetControlCount(); ++i)
    if (auto* b = dynamic_cast<TToolButton*>(GetControl(i)); b && Index-- == 0) return b;
  return nullptr;
}

// This position counts all controls, so it cannot be passed to GetButton once other controls are
// on the bar.
int TToolBar::IndexOfItem(TControl* Control) const {
  for (int i = 0; i < GetControlCount(); ++i)
    if (GetControl(i) == Control) return i;
  return -1;
}

int TToolBar::ButtonWidthFor(TToolButton* B) {
  switch (B->GetStyle()) {
    case tbsSeparator:
    case tbsDivider: return B->GetSeparatorWidth();
    default: break;
  }
  int w = FButtonWidth;
  const UnicodeString caption = B->GetText();
  const bool hasGlyph = B->FGlyph && !B->FGlyph->GetEmpty();
  if (!caption.empty() && (!hasGlyph || FShowCaptions)) {
    // Wide enough for the caption (and the glyph) with a margin.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, B->GetFont()->GetHandle());
    SIZE ts{0, 0};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &ts);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // A 40 wide caption with a 16 wide glyph needs 40 + 8 + 18 = 66; a 10 wide caption alone needs
    // 18 and keeps the default 23.
    w = std::max(w, ts.cx + 8 + (hasGlyph ? B->FGlyph->GetWidth() + 2 : 0));
  }
  // Added after the maximum, so the arrow never eats into the caption's room: 23 becomes 35.
  if (B->GetStyle() == tbsDropDown) w += TToolButton::kArrowWidth;
  return w;
}

// Buttons go from the left in their order, each as high as the bar's
// buttons; other controls stay where they were put.
void TToolBar::AlignControls(TControl* AControl, TRect& Rect) {
  // If SetBounds below asks the bar to align again, the nested call ends here.
  if (FLaying) return;
  FLaying = true;
  int x = 0;
  for (int i = 0; i < GetControlCount(); ++i) {
    auto* b = dynamic_cast<TToolButton*>(GetControl(i));
    // Hidden buttons take no room; widths 23, 8, 23 put the visible ones at 0, 23 and 31.
    if (!b || !b->GetVisible()) continue;
    const int w = ButtonWidthFor(b);
    b->SetBounds(x, 2, w, FButtonHeight);
    x += w;
  }
  FLaying = false;
  TCustomControl::AlignControls(AControl, Rect);
}

void TToolBar::Paint() {
  TCanvas* c = GetCanvas();
  c->GetBrush()->SetColor(FColor);
  c->GetBrush()->SetStyle(bsSolid);
  c->FillRect(GetClientRect());
}

void TToolBar::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_CONTROLCHANGE) {
    TCustomControl::Dispatch(Message);
    Realign();
    return;
  }
  TCustomControl::Dispatch(Message);
}

TCoolBar::TCoolBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetAlign(alTop);
  SetHeight(FBandMinHeight);
}

TCoolBar::~TCoolBar() = default;

void TCoolBar::SetBandMinHeight(int Value) {
  FBandMinHeight = std::max(1, Value);
  Realign();
}

void TCoolBar::SetAutoSize(bool Value) {
  FAutoSize = Value;
  Realign();
}

void TCoolBar::AlignControls(TControl* AControl, TRect& Rect) {
  if (FLaying) return;
  FLaying = true;
  int y = 0;
  for (int i = 0; i < GetControlCount(); ++i) {
    TControl* c = GetControl(i);
    if (!c->GetVisible()) continue;
    // The minimum raises low bands only: heights 20 and 40 with a minimum of 27 give bands at 0
    // and 27 and a total of 67.
    const int h = std::max(FBandMinHeight, c->GetHeight());
    c->SetBounds(0, y, GetClientWidth(), h);
    y += h;
  }
  // The total is a client height, so the border's share is added. FLaying is still set, which
  // keeps this resize from starting another layout.
  if (FAutoSize) SetHeight(std::max(y, FBandMinHeight) + (GetHeight() - GetClientHeight()));
  FLaying = false;
}

void TCoolBar::Paint() {
  TCanvas* c = GetCanvas();
  c->GetBrush()->SetColor(FColor);
  c->GetBrush()->SetStyle(bsSolid);
  c->FillRect(GetClientRect());
}

void TCoolBar::Dispatch(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  if (Message.Msg == CM_CONTROLCHANGE) Realign();
}

}  // namespace plat
