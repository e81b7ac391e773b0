// Panels, shapes and images.
#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/ExtCtrls.h"

namespace plat {

// Works on inclusive edges inside the loop, hence the -1 before it and the +1 after it. A Rect of
// (0, 0, 10, 10) with Width 1 is drawn along 0 and 9 and comes back as (1, 1, 9, 9), ready for the
// next frame inside it. Width 0 draws nothing and leaves Rect unchanged.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width) {
  TPen* pen = Canvas->GetPen();
  pen->SetWidth(1);
  pen->SetStyle(psSolid);
  Rect.Bottom -= 1;
  Rect.Right -= 1;
  for (int i = 0; i < Width; ++i) {
    pen->SetColor(TopColor);
    const TPoint topLeft[] = {TPoint(Rect.Left, Rect.Bottom), TPoint(Rect.Left, Rect.Top), TPoint(Rect.Right, Rect.Top)};
    Canvas->Polyline(topLeft);
    pen->SetColor(BottomColor);
    // Runs one pixel past the left edge because GDI lines leave out their end point. Drawn second,
    // this line also decides the colour of the corners it shares with the first.
    const TPoint bottomRight[] = {TPoint(Rect.Right, Rect.Top), TPoint(Rect.Right, Rect.Bottom),
                                  TPoint(Rect.Left - 1, Rect.Bottom)};
    Canvas->Polyline(bottomRight);
    Rect.Left += 1;
    Rect.Top += 1;
    Rect.Right -= 1;
    Rect.Bottom -= 1;
  }
  Rect.Bottom += 1;
  Rect.Right += 1;
}

// ============================================================================
// TBevel

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle.Include(csReplicatable);
  FWidth = 50;
  FHeight = 50;
}

TBevel::~TBevel() { Destroying(); }

void TBevel::SetShape(TBevelShape Value) {
  if (FShape == Value) return;
  FShape = Value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Invalidate();
}

void TBevel::Paint() {
  TCanvas* c = GetCanvas();
  // Light comes from the top left, so a lowered bevel has its shadow on the top and left and its
  // highlight on the bottom and right.
  TColor first = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor second = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
  TPen* pen = c->GetPen();
  pen->SetWidth(1);
  pen->SetStyle(psSolid);
  auto line = [&](TColor colour, int x1, int y1, int x2, int y2) {
    pen->SetColor(colour);
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
  };
  int w = FWidth, h = FHeight;
  switch (FShape) {
    case bsBox: {
      TRect r(0, 0, w, h);
      Frame3D(c, r, first, second, 1);
      break;
    }
    case bsFrame: {
      // Two offset outlines: an etched groove (or ridge).
      TRect outer(0, 0, w - 1, h - 1), inner(1, 1, w, h);
      // Each outline has a single colour, and the second, one pixel further right and down, is
      // painted over the first where they cross.
      Frame3D(c, outer, first, first, 1);
      Frame3D(c, inner, second, second, 1);
      break;
    }
    case bsTopLine:
      line(first, 0, 0, w, 0);
      line(second, 0, 1, w, 1);
      break;
    case bsBottomLine:
      // The pair takes the last two rows: with a height of 50, rows 48 and 49.
      line(first, 0, h - 2, w, h - 2);
      line(second, 0, h - 1, w, h - 1);
      break;
    case bsLeftLine:
      line(first, 0, 0, 0, h);
      line(second, 1, 0, 1, h);
      break;
    case bsRightLine:
      line(first, w - 2, 0, w - 2, h);
      line(second, w - 1, 0, w - 1, h);
      break;
    case bsSpacer: break;
  }
}

// ============================================================================
// TCustomPanel

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  // Assigned whole rather than added to, so flags set by the base constructor do not carry over.
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                                csOpaque,          csDoubleClicks, csReplicatable};
  FWidth = 185;
  FHeight = 41;
  FColor = clBtnFace;
  FParentColor = false;
}

TCustomPanel::~TCustomPanel() { Destroying(); }

void TCustomPanel::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  if (FBorderStyle == bsSingle) {
    if (NewStyleControls && FCtl3D)
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
  // Without these class styles a change of size does not by itself repaint the whole client area.
  Params.WindowClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Border 2 and bevel width 3 with both bevels give an inset of 2 + 3 + 3 = 8 on each side. The two
// max calls keep a panel smaller than its insets from producing an inverted rectangle; it becomes
// zero wide or high instead.
void TCustomPanel::AdjustClientRect(TRect& Rect) {
  int inset = FBorderWidth;
  if (FBevelOuter != bvNone) inset += FBevelWidth;
  if (FBevelInner != bvNone) inset += FBevelWidth;
  Rect.Left += inset;
  Rect.Top += inset;
  Rect.Right = std::max(Rect.Left, Rect.Right - inset);
  Rect.Bottom = std::max(Rect.Top, Rect.Bottom - inset);
}

void TCustomPanel::AlignControls(TControl* AControl, TRect& Rect) {
  // Rect must shrink before the base class places the children, or they would cover the bevels.
  AdjustClientRect(Rect);
  TCustomControl::AlignControls(AControl, Rect);
}

// Draws from the outside in: outer bevel, border in the panel's colour, inner bevel, then the
// fill. Each Frame3D call shrinks r, so what is left to fill matches the area AdjustClientRect
// leaves for children; a change to one inset has to be made in both places.
void TCustomPanel::Paint() {
  TCanvas* c = GetCanvas();
  TRect r = GetClientRect();
  auto colors = [](TBevelCut bevel, TColor& top, TColor& bottom) {
    top = bevel == bvLowered ? clBtnShadow : clBtnHighlight;
    bottom = bevel == bvLowered ? clBtnHighlight : clBtnShadow;
  };
  TColor top, bottom;
  if (FBevelOuter != bvNone) {
    colors(FBevelOuter, top, bottom);
    Frame3D(c, r, top, bottom, FBevelWidth);
  }
  Frame3D(c, r, FColor, FColor, FBorderWidth);
  if (FBevelInner != bvNone) {
    colors(FBevelInner, top, bottom);
    Frame3D(c, r, top, bottom, FBevelWidth);
  }
  c->GetBrush()->SetColor(FColor);
  c->GetBrush()->SetStyle(bsSolid);
  c->FillRect(r);
  c->GetBrush()->SetStyle(bsClear);
  c->GetFont()->Assign(FFont.get());
  UnicodeString caption = GetText();
  if (caption.empty()) return;
  int fh = c->TextHeight(u"W");
  // The text box is centred by hand, as DT_VCENTER takes effect only together with DT_SINGLELINE.
  // With r from 1 to 40 and a text height of 13, the top is (40 + 1 - 13) / 2 = 14 and the bottom
  // 27.
  r.Top = (r.Bottom + r.Top - fh) / 2;
  r.Bottom = r.Top + fh;
  // Indexed by the value of FAlignment, so the order has to follow that enumeration.
  static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  DrawTextW(c->GetHandle(), caption.c_str(), -1, &r, DT_EXPANDTABS | DT_VCENTER | alignments[FAlignment]);
}

void TCustomPanel::Dispatch(TMessage& Message) {
  // The caption is drawn by Paint, so a new text needs a repaint; the message is not passed on to
  // the base class.
  if (Message.Msg == CM_TEXTCHANGED) {
    Invalidate();
    return;
  }
  TCustomControl::Dispatch(Message);
}

void TCustomPanel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut Value) {
  if (FBevelInner == Value) return;
  FBevelInner = Value;
  // The bevel counts towards the children's inset, so they are laid out again before the repaint.
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut Value) {
  if (FBevelOuter == Value) return;
  FBevelOuter = Value;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelWidth(TBevelWidth Value) {
  // Clamped before the comparison, so setting 0 on a panel of bevel width 1 changes nothing.
  Value = std::max(Value, 1);
  if (FBevelWidth == Value) return;
  FBevelWidth = Value;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBorderWidth(TBorderWidth Value) {
  Value = std::max(Value, 0);
  if (FBorderWidth == Value) return;
  FBorderWidth = Value;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // The border is a window style chosen in CreateParams, so it takes a new window to show it.
  RecreateWnd();
}

void TCustomPanel::SetParentBackground(bool Value) {
  if (FParentBackground == Value) return;
  FParentBackground = Value;
  Invalidate();
}

// ============================================================================
// TShape

TShape::TShape(TComponent* AOwner)
    : TGraphicControl(AOwner), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {
  FControlStyle.Include(csReplicatable);
  FWidth = 65;
  FHeight = 65;
  // Callers can alter the pen or brush in place through GetPen and GetBrush; these handlers turn
  // such edits into a repaint.
  FPen->OnChange = [this](TObject*) { Invalidate(); };
  FBrush->OnChange = [this](TObject*) { Invalidate(); };
}

TShape::~TShape() { Destroying(); }

void TShape::SetShape(TShapeType Value) {
  if (FShape == Value) return;
  FShape = Value;
  Invalidate();
}

void TShape::Paint() {
  TCanvas* c = GetCanvas();
  c->GetPen()->Assign(FPen.get());
  c->GetBrush()->Assign(FBrush.get());
  int pw = FPen->GetWidth();
  int half = pw / 2;
  int x = half, y = half;
  // The outline is centred on its path, so the path moves in by half the pen to keep the stroke
  // inside. A 65-pixel side with pen width 3 gives x = 1 and w = 63. Width 0 is then reduced by
  // one, which gives the same box as width 1.
  int w = FWidth - pw + 1, h = FHeight - pw + 1;
  if (pw == 0) {
    --w;
    --h;
  }
  int s = std::min(w, h);
  if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
    // Centres the square in the longer direction: in a 100x65 control with pen width 1, s is 65
    // and x becomes 17.
    x += (w - s) / 2;
    y += (h - s) / 2;
    w = h = s;
  }
  switch (FShape) {
    case stRectangle:
    case stSquare: c->Rectangle(x, y, x + w, y + h); break;
    case stRoundRect:
    // The corners scale with the shorter side: for s = 65 the corner ellipse is 16 by 16.
    case stRoundSquare: c->RoundRect(x, y, x + w, y + h, s / 4, s / 4); break;
    case stCircle:
    case stEllipse: c->Ellipse(x, y, x + w, y + h); break;
  }
}

// ============================================================================
// TImage

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>()) {
  FControlStyle.Include(csReplicatable);
  FWidth = 105;
  FHeight = 105;
  FPicture->OnChange = [this](TObject* s) { PictureChanged(s); };
}

TImage::~TImage() {
  Destroying();
  // The picture outlives this body, so its handler is removed before it could call into an image
  // being destroyed.
  FPicture->OnChange = nullptr;
}

// Asking for the canvas of an empty image has a lasting effect: a bitmap of the control's current
// size is created and handed to the picture. A graphic of another kind cannot be drawn on and
// raises EInvalidOperation.
TCanvas* TImage::GetCanvas() {
  if (!FPicture->GetGraphic()) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetWidth(FWidth);
    bmp->SetHeight(FHeight);
    FPicture->SetGraphicOwned(std::move(bmp));
  }
  if (auto* bmp = dynamic_cast<TBitmap*>(FPicture->GetGraphic())) return bmp->GetCanvas();
  throw EInvalidOperation(u"Can only modify an image if it contains a bitmap");
}

void TImage::SetAutoSize(bool Value) {
  // Has no check for an equal value, so setting true again fits the control to the picture once
  // more.
  FAutoSize = Value;
  if (Value) PictureChanged(this);
}

void TImage::SetCenter(bool Value) {
  if (FCenter == Value) return;
  FCenter = Value;
  Invalidate();
}

void TImage::SetStretch(bool Value) {
  if (FStretch == Value) return;
  FStretch = Value;
  Invalidate();
}

void TImage::SetProportional(bool Value) {
  if (FProportional == Value) return;
  FProportional = Value;
  Invalidate();
}

void TImage::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  if (TGraphic* g = FPicture->GetGraphic()) g->SetTransparent(Value);
  Invalidate();
}

// Proportional alone only shrinks a picture that is too large; together with Stretch it also
// enlarges. A 200x100 picture in a 105x105 control has ratio 2, and 105 / 2 = 52.5 fits the
// height, so it becomes 105x52. A 100x200 one would need a height of 210, so the height is held at
// 105 and the width becomes 52.
TRect TImage::DestRect() const {
  int w = FPicture->GetWidth(), h = FPicture->GetHeight();
  int cw = FWidth, ch = FHeight;
  if (FStretch || (FProportional && (w > cw || h > ch))) {
    if (FProportional && w > 0 && h > 0) {
      double xy = static_cast<double>(w) / h;
      if (cw / xy <= ch) {
        w = cw;
        h = static_cast<int>(cw / xy);
      } else {
        h = ch;
        w = static_cast<int>(ch * xy);
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  TRect r(0, 0, w, h);
  if (FCenter) {
    // The offsets are negative for a picture larger than the control, which then shows its middle
    // part.
    int dx = (cw - w) / 2, dy = (ch - h) / 2;
    r = TRect(dx, dy, dx + w, dy + h);
  }
  return r;
}

void TImage::Paint() {
  // The qualified call matters: TImage::GetCanvas would return the picture's own bitmap canvas,
  // creating one if needed.
  TCanvas* c = TGraphicControl::GetCanvas();
  if (GetComponentState().Contains(csDesigning)) {
    c->GetPen()->SetStyle(psDash);
    c->GetBrush()->SetStyle(bsClear);
    c->Rectangle(0, 0, FWidth, FHeight);
  }
  TGraphic* g = FPicture->GetGraphic();
  if (g && !g->GetEmpty()) c->StretchDraw(DestRect(), g);
}

void TImage::PictureChanged(TObject*) {
  TGraphic* g = FPicture->GetGraphic();
  // Passes the setting on to a newly loaded graphic. It only switches transparency on, so a
  // graphic that is already transparent stays so when FTransparent is false.
  if (g && FTransparent) g->SetTransparent(true);
  // A picture without a size leaves the control's bounds alone rather than collapsing it to
  // nothing.
  if (FAutoSize && FPicture->GetWidth() > 0 && FPicture->GetHeight() > 0)
    SetBounds(FLeft, FTop, FPicture->GetWidth(), FPicture->GetHeight());
  Invalidate();
}

// ============================================================================
// TPage and TNotebook

TPage::TPage(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks};
  FColor = clBtnFace;
  FParentColor = true;
  // Pages start hidden; the notebook shows one through AddPage, SetPageIndex or RemovePage.
  FVisible = false;
}

// A page deleted on its own takes itself off the notebook's list. When the notebook is being
// destroyed it has already cleared FNotebook, so this step is skipped.
TPage::~TPage() {
  Destroying();
  if (FNotebook) {
    TNotebook* N = FNotebook;
    FNotebook = nullptr;
    N->RemovePage(this);
  }
}

void TPage::Paint() {
  TCanvas* c = GetCanvas();
  c->GetBrush()->SetColor(GetColor());
  c->GetBrush()->SetStyle(bsSolid);
  c->FillRect(GetClientRect());
}

TNotebook::TNotebook(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks};
  FColor = clBtnFace;
  FParentColor = true;
  FWidth = 150;
  FHeight = 150;
}

TNotebook::~TNotebook() {
  Destroying();
  // The pages are owned by the notebook and go with it; they stop
  // reporting back first.
  for (TPage* P : FPages) P->FNotebook = nullptr;
  FPages.clear();
  FNames.clear();
}

TPage* TNotebook::AddPage(const UnicodeString& Name) {
  auto* P = new TPage(this);
  P->FNotebook = this;
  P->SetParent(this);
  P->SetAlign(alClient);
  FPages.push_back(P);
  FNames.push_back(Name);
  // Only a page added to an empty notebook is shown, and OnPageChanged is not raised for it.
  if (FPageIndex < 0) {
    FPageIndex = 0;
    P->SetVisible(true);
  }
  return P;
}

// Keeps the shown page where possible. With A, B, C and C shown at index 2, removing A moves the
// index to 1, still C. Removing C instead gives min(2, 1) = 1 and shows B. OnPageChanged is not
// raised in either case.
void TNotebook::RemovePage(TPage* Page) {
  auto It = std::find(FPages.begin(), FPages.end(), Page);
  if (It == FPages.end()) return;
  const int Index = static_cast<int>(It - FPages.begin());
  FPages.erase(It);
  // FNames runs parallel to FPages, so both must lose the same position.
  FNames.erase(FNames.begin() + Index);
  if (FPages.empty()) {
    FPageIndex = -1;
    return;
  }
  if (Index < FPageIndex) --FPageIndex;
  else if (Index == FPageIndex) {
    FPageIndex = std::min(FPageIndex, GetPageCount() - 1);
    FPages[std::size_t(FPageIndex)]->SetVisible(true);
  }
}

TPage* TNotebook::GetPage(int Index) const {
  return Index >= 0 && Index < GetPageCount() ? FPages[std::size_t(Index)] : nullptr;
}

void TNotebook::SetPageIndex(int Value) {
  if (Value < 0 || Value >= GetPageCount()) throw EListError(u"Notebook page index out of bounds");
  if (Value == FPageIndex) return;
  // The new page appears before the old one is hidden, so the notebook is not left without a
  // visible page in between. The index is stored before the event, so a handler already reads the
  // new page.
  FPages[std::size_t(Value)]->SetVisible(true);
  if (TPage* Old = GetPage(FPageIndex)) Old->SetVisible(false);
  FPageIndex = Value;
  if (OnPageChanged) OnPageChanged(this);
}

UnicodeString TNotebook::GetActivePage() const {
  return FPageIndex >= 0 ? FNames[std::size_t(FPageIndex)] : UnicodeString();
}

// The comparison ignores case, and with duplicate names the first page added wins. The switch goes
// through SetPageIndex, so naming the page already shown raises no event.
void TNotebook::SetActivePage(const UnicodeString& Name) {
  for (int I = 0; I < GetPageCount(); ++I)
    if (AnsiCompareText(FNames[std::size_t(I)], Name) == 0) {
      SetPageIndex(I);
      return;
    }
  throw EListError(u"Notebook has no page named " + Name);
}

}  // namespace plat
