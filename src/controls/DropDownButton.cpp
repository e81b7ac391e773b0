/*
 * Draws and runs a flat two-part button, and a colour button that drops a palette window from the
 * arrow part. Mouse messages set a state, the state selects the frames to paint, and the press
 * point decides whether a click counts. In the colour button, FListVisible tells whether the
 * palette is open and FDowned stays set until the palette closes, because the release that follows
 * the opening press is held back. The palette answers by messages that end in WMColor, WMCancel or
 * WMDeactive. Event handlers and pumped messages may free the button, so members are touched after
 * them only once the alive token has been checked.
 */
#include "controls/DropDownButton.h"

#include "controls/ColorForm.h"
#include "controls/VeltControlsPublished.h"
#include "platform/graphics/Resources.h"

namespace velt {

using namespace plat;

namespace {

// A raised frame: highlight along the left and top, shadow along the bottom
// and right (a sunk frame swaps the colours).
void DrawFrame(TCanvas* Canvas, const TRect& R, bool Raised) {
  TColor light = Raised ? clBtnHighlight : clBtnShadow;
  TColor dark = Raised ? clBtnShadow : clBtnHighlight;
  Canvas->GetPen()->SetColor(light);
  Canvas->MoveTo(R.Left, R.Bottom - 2);
  Canvas->LineTo(R.Left, R.Top);
  Canvas->LineTo(R.Right, R.Top);
  Canvas->GetPen()->SetColor(dark);
  Canvas->MoveTo(R.Left, R.Bottom - 1);
  Canvas->LineTo(R.Right, R.Bottom - 1);
  Canvas->LineTo(R.Right, R.Top);
}

}  // namespace

void DrawTransparentBitmapRect(TCanvas* Canvas, const TRect& Rect, TBitmap* Bitmap, TColor TransparentColor) {
  if (!Canvas || !Bitmap || Bitmap->GetEmpty()) return;
  int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  TDibImage image = Bitmap->GetImage();
  if (TransparentColor == clNone) {
    Canvas->StretchDraw(Rect, Bitmap);
    return;
  }
  // A monochrome bitmap is tested first, so the colour passed in has no say there. ColorToRGB
  // turns a system colour into a real one, and the mask leaves the 24 colour bits for the
  // comparison.
  COLORREF key;
  if (Bitmap->GetMonochrome())
    key = 0xFFFFFF;
  else if (TransparentColor == clDefault)
    key = Bitmap->PixelColor(0, h - 1);
  else
    key = ColorToRGB(TransparentColor) & 0xFFFFFF;
  DrawImageTransparent(Canvas, Rect, image, TRect(0, 0, w, h), key);
}

void DrawTransparentBitmap(TCanvas* Canvas, int X, int Y, TBitmap* Bitmap, TColor TransparentColor) {
  if (!Bitmap) return;
  DrawTransparentBitmapRect(Canvas, TRect(X, Y, X + Bitmap->GetWidth(), Y + Bitmap->GetHeight()), Bitmap,
                            TransparentColor);
}

void CopyParentImage(TControl* Control, TCanvas* Canvas) {
  TWinControl* parent = Control ? Control->GetParent() : nullptr;
  if (!parent || !Canvas) return;
  TRect r;
  // The parent is asked to paint itself into this canvas with the origin shifted, so that the part
  // under the control lands at (0, 0): for a control at (20, 5) the origin becomes (-20, -5). The
  // csPaintCopy flag stays on until the siblings are done.
  parent->ControlState().Include(csPaintCopy);
  HDC dc = Canvas->GetHandle();
  int saved = SaveDC(dc);
  int x = -Control->GetLeft(), y = -Control->GetTop();
  TPoint oldOrg;
  SetViewportOrgEx(dc, x, y, &oldOrg);
  TRect client = parent->GetClientRect();
  IntersectClipRect(dc, 0, 0, client.Right, client.Bottom);
  parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  parent->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  // Puts back the origin and the clipping before the siblings are drawn, as their offsets are
  // counted from the control and not from the parent.
  RestoreDC(dc, saved);
  // The windowless siblings painted before this control, where they overlap it.
  TRect self = Control->GetBoundsRect();
  for (int i = 0; i < parent->GetControlCount(); ++i) {
    TControl* c = parent->GetControl(i);
    if (c == Control) break;
    if (c->IsWindowed() || !c->GetVisible()) continue;
    TRect b = c->GetBoundsRect();
    if (std::max(b.Left, self.Left) >= std::min(b.Right, self.Right) ||
        std::max(b.Top, self.Top) >= std::min(b.Bottom, self.Bottom))
      continue;
    c->ControlState().Include(csPaintCopy);
    int s = SaveDC(dc);
    // A sibling at left 30 over a control at left 20 is drawn from x = 10. The clip to its own
    // size keeps it from painting beyond its bounds.
    SetViewportOrgEx(dc, b.Left - self.Left, b.Top - self.Top, nullptr);
    IntersectClipRect(dc, 0, 0, b.Width(), b.Height());
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    RestoreDC(dc, s);
    c->ControlState().Exclude(csPaintCopy);
  }
  parent->ControlState().Exclude(csPaintCopy);
  (void)r;
}

TDropDownButton::TDropDownButton(TComponent* AOwner)
    : TCustomControl(AOwner), FGraphic(std::make_unique<TBitmap>()), FDownBmp(std::make_unique<TBitmap>()) {
  RegisterVeltControlClasses();
  FDownBmp->LoadFromResourceName(HInstance, u"Down");
  SetBounds(GetLeft(), GetTop(), 34, 23);
  SetColor(clBtnFace);
  SetParentColor(false);
}

TDropDownButton::~TDropDownButton() = default;

// At the default width of 34 the button part covers columns 0 to 22 and the arrow part 24 to 33;
// column 23 lies between them.
TRect TDropDownButton::ButtonRect() const { return TRect(0, 0, GetWidth() - 11, GetHeight()); }
TRect TDropDownButton::ArrowRect() const { return TRect(GetWidth() - 10, 0, GetWidth(), GetHeight()); }

void TDropDownButton::SetGraphic(TBitmap* Value) {
  FGraphic->Assign(Value);
  Invalidate();
}

void TDropDownButton::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  Invalidate();
}

void TDropDownButton::SetState(TBtnState Value) {
  if (FState == Value) return;
  FState = Value;
  Invalidate();
}

void TDropDownButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_MOUSEENTER:
      // While a press is in progress, entering and leaving change nothing, so the sunk frame stays
      // until MouseUp picks the next state.
      if (!FDowned) {
        SetState(bsFocus);
        if (OnMouseEnter) OnMouseEnter(this);
      }
      break;
    case CM_MOUSELEAVE:
      if (!FDowned) {
        SetState(bsNormal);
        if (OnMouseLeave) OnMouseLeave(this);
      }
      break;
    default: TCustomControl::Dispatch(Message);
  }
}

void TDropDownButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FDowned = true;
  // Click gets no coordinates, so the press point is kept for it to tell the two parts apart.
  FDownPoint = TPoint(X, Y);
  if (!OnArrowPart(X)) {
    SetState(bsDown);
  } else {
    SetState(bsDropDown);
    // Either handler may free the button: the press then ends here.
    const std::shared_ptr<const bool> Alive = AliveToken();
    if (OnInitData) OnInitData(this);
    if (!*Alive) return;
    if (OnDropMouseDown) OnDropMouseDown(this, Button, Shift, X, Y);
    if (!*Alive) return;
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TDropDownButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Click acts only while this flag is set, so a click has to be delivered before the flag is
  // cleared here.
  FDowned = false;
  TPoint p;
  GetCursorPos(&p);
  p = ScreenToClient(p);
  // The state follows where the cursor is now, so a pointer dragged off the button leaves it flat.
  SetState(PtInRect(GetClientRect(), p) ? bsFocus : bsNormal);
  if (OnArrowPart(X) && OnDropMouseUp) {
    const std::shared_ptr<const bool> Alive = AliveToken();
    OnDropMouseUp(this, Button, Shift, X, Y);
    if (!*Alive) return;
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TDropDownButton::Click() {
  if (FDowned && !OnArrowPart(FDownPoint.X)) TCustomControl::Click();
}

void TDropDownButton::PaintFace() {
  TCanvas* c = GetCanvas();
  // The parent's image shows through only at rest; under the mouse or pressed, the button has a
  // solid face.
  if (FState == bsNormal && FTransparent) {
    CopyParentImage(this, c);
  } else {
    c->GetBrush()->SetColor(GetColor());
    c->GetBrush()->SetStyle(bsSolid);
    c->FillRect(GetClientRect());
  }
}

void TDropDownButton::PaintGraphic() {
  if (FGraphic->GetWidth() <= 0 || FGraphic->GetHeight() <= 0) return;
  TRect b = ButtonRect();
  int x = (b.Width() - FGraphic->GetWidth()) / 2;
  int y = (b.Height() - FGraphic->GetHeight()) / 2;
  // The top-left pixel gives the transparent colour, so a picture must have its background there.
  DrawTransparentBitmap(GetCanvas(), x, y, FGraphic.get(), FGraphic->PixelColor(0, 0));
}

void TDropDownButton::PaintArrowAndFrames() {
  TCanvas* c = GetCanvas();
  TRect a = ArrowRect();
  if (!FDownBmp->GetEmpty())
    DrawTransparentBitmap(c, a.Left + (a.Width() - FDownBmp->GetWidth()) / 2,
                          a.Top + (a.Height() - FDownBmp->GetHeight()) / 2, FDownBmp.get(), clDefault);
  TRect b = ButtonRect();
  // The pressed part is drawn sunk and the other raised; at rest there is no frame at all.
  switch (FState) {
    case bsNormal: break;
    case bsFocus:
      DrawFrame(c, b, true);
      DrawFrame(c, a, true);
      break;
    case bsDown:
      DrawFrame(c, b, false);
      DrawFrame(c, a, true);
      break;
    case bsDropDown:
      DrawFrame(c, b, true);
      DrawFrame(c, a, false);
      break;
  }
}

void TDropDownButton::Paint() {
  PaintFace();
  PaintGraphic();
  PaintArrowAndFrames();
}

// ============================================================================
// TColorButton

TColorButton::TColorButton(TComponent* AOwner) : TDropDownButton(AOwner) {
  SetTabStop(true);
  FGraphic->LoadFromResourceName(HInstance, u"Brush");
}

TColorButton::~TColorButton() {
  // Deleted by a handler of the palette's own choice: the palette's click is
  // still on the stack, so it goes once that message has ended.
  if (FPaletteCalls > 0 && FColorForm) {
    // The form is owned by this button and would be freed along with it, so it is taken out of the
    // ownership first. Release then frees it later, when its click handler has returned.
    RemoveComponent(FColorForm);
    FColorForm->Hide();
    FColorForm->Release();
  } else {
    delete FColorForm;
  }
  FColorForm = nullptr;
}

TfrmColor* TColorButton::GetColorForm() {
  // Owned by this button, which is how the palette finds the window to send its messages to.
  if (!FColorForm) FColorForm = new TfrmColor(this);
  return FColorForm;
}

void TColorButton::DoSetColor() {
  if (OnSetColor) OnSetColor(this);
}

void TColorButton::SetSelected(TColor Value) {
  if (FSelected == Value) return;
  FSelected = Value;
  Invalidate();
  DoSetColor();
}

void TColorButton::SetDefaultColor(TColor Value) {
  if (FDefaultColor == Value) return;
  FDefaultColor = Value;
  Invalidate();
}

void TColorButton::PaintGraphic() {
  TRect b = ButtonRect();
  TCanvas* c = GetCanvas();
  if (FGraphic->GetWidth() > 0 && FGraphic->GetHeight() > 0) {
    int x = b.Left + (b.Width() - FGraphic->GetWidth()) / 2;
    // The picture is centred in the height less 3 rows, to make room for the colour bar. In a
    // button 34 x 23 the bar fills columns 3 to 19 and rows 17 to 19, over whatever the picture
    // has there.
    int y = b.Top + (b.Height() - 3 - FGraphic->GetHeight()) / 2;
    DrawTransparentBitmap(c, x, y, FGraphic.get(), FGraphic->PixelColor(0, 0));
  }
  c->GetBrush()->SetStyle(bsSolid);
  c->GetBrush()->SetColor(FSelected);
  c->FillRect(TRect(b.Left + 3, b.Bottom - 6, b.Right - 3, b.Bottom - 3));
}

void TColorButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // OnInitData, OnDropMouseDown and OnMouseDown may free the button.
  const std::shared_ptr<const bool> Alive = AliveToken();
  TDropDownButton::MouseDown(Button, Shift, X, Y);
  if (!*Alive) return;
  if (FListVisible) {
    FColorForm->SetTag(1);  // pressed again while open: the release closes it
    return;
  }
  if (!OnArrowPart(X)) return;
  GetColorForm();
  // Aligns the right edges: a button 34 wide and a palette 160 wide give x = -126 before the
  // conversion to the screen.
  TPoint p = ClientToScreen(TPoint(GetWidth() - FColorForm->GetWidth(), GetHeight() + 2));
  FColorForm->SetBounds(p.X, p.Y, FColorForm->GetWidth(), FColorForm->GetHeight());
  // The default button shows the default colour inside its frame. The copy
  // lives only for the assignment.
  TSpeedButton* def = FColorForm->btnDefault;
  {
    TBitmap glyph;
    glyph.Assign(def->GetGlyph());
    glyph.GetCanvas()->GetBrush()->SetStyle(bsSolid);
    glyph.GetCanvas()->GetBrush()->SetColor(FDefaultColor);
    // The inset of 2 keeps the frame, and the fill covers the centre pixel, which is the one the
    // palette reads when this button is clicked.
    glyph.GetCanvas()->FillRect(TRect(2, 2, glyph.GetWidth() - 2, glyph.GetHeight() - 2));
    def->SetGlyph(&glyph);
  }
  FColorForm->Show();
  // Set after Show, so a focus or cancel message arriving while the palette opens is ignored.
  FListVisible = true;
}

void TColorButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The tag tells the two releases apart. The one after the opening press finds 0 and does
  // nothing, so FDowned and the state stay; the one after a second press finds 1, closes the
  // palette and goes on to the normal release.
  if (FListVisible && FColorForm->GetTag() == 1) {
    FColorForm->SetTag(0);
    FColorForm->Hide();
    FListVisible = false;
    // The messages pumped may free the button (a released form).
    const std::shared_ptr<const bool> Alive = AliveToken();
    if (Application) Application->ProcessMessages();
    if (!*Alive) return;
  }
  if (!FListVisible) TDropDownButton::MouseUp(Button, Shift, X, Y);
}

void TColorButton::Click() {
  // Repeats the base class's test, because the base returns silently when the press was on the
  // arrow. A click on the button part applies the current colour again: OnClick, OnInitData, then
  // OnSetColor.
  if (!FDowned || OnArrowPart(FDownPoint.X)) return;
  const std::shared_ptr<const bool> Alive = AliveToken();
  TDropDownButton::Click();
  if (!*Alive) return;
  if (OnInitData) OnInitData(this);
  if (!*Alive) return;
  DoSetColor();
}

bool TColorButton::HidePalette() {
  // Cleared before Hide, so the focus loss that hiding causes does not run WMDeactive's closing a
  // second time.
  FListVisible = false;
  if (FColorForm) FColorForm->Hide();
  // The messages pumped may free the button (a released form).
  const std::shared_ptr<const bool> Alive = AliveToken();
  if (Application) Application->ProcessMessages();
  if (!*Alive) return false;
  FDowned = false;
  return true;
}

void TColorButton::WMColor(TMessage& Message) {
  // Assigned directly and not through SetSelected, so OnSetColor fires once, after the palette is
  // gone, and also when the same colour is chosen again.
  FSelected = static_cast<TColor>(Message.LParam);
  Invalidate();
  if (!FListVisible) return;
  if (!HidePalette()) return;
  SetState(bsNormal);
  DoSetColor();
}

void TColorButton::WMCancel(TMessage&) {
  if (!FListVisible) return;
  if (HidePalette()) SetState(bsFocus);
}

void TColorButton::WMDeactive(TMessage& Message) {
  if (!FListVisible) return;
  TPoint p;
  GetCursorPos(&p);
  p = ScreenToClient(p);
  bool fromPalette = FColorForm && FColorForm->HandleAllocated() && reinterpret_cast<HWND>(Message.WParam) == FColorForm->GetHandle();
  // With the cursor over the button the palette is left open: the press that took the focus is
  // then seen by MouseDown as a second press, and its release closes the palette. Hiding it here
  // would make that press open it anew.
  if (fromPalette && !PtInRect(GetClientRect(), p)) {
    FColorForm->SetVisible(false);
    FListVisible = false;
    const std::shared_ptr<const bool> Alive = AliveToken();
    if (Application) Application->ProcessMessages();
    if (!*Alive) return;
    FDowned = false;
  }
  SetState(bsNormal);
}

void TColorButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_COLORDEACTIVE:
    case WM_COLORCANCEL:
    case WM_COLORCHOSEN: {
      // Sent by the palette from inside its own message: while it runs, a
      // handler that deletes the button leaves the palette to go after it.
      const std::shared_ptr<const bool> Alive = AliveToken();
      // The destructor reads this count to choose between deleting the palette and releasing it.
      // It must go down on both ways out, but only while the button still exists.
      ++FPaletteCalls;
      try {
        if (Message.Msg == WM_COLORDEACTIVE)
          WMDeactive(Message);
        else if (Message.Msg == WM_COLORCANCEL)
          WMCancel(Message);
        else
          WMColor(Message);
      } catch (...) {
        if (*Alive) --FPaletteCalls;
        throw;
      }
      if (*Alive) --FPaletteCalls;
      break;
    }
    default: TDropDownButton::Dispatch(Message);
  }
}

}  // namespace velt
