/*
 * Shows a hint window as a plain rectangle or as a balloon with a pointer, drawn beforehand into
 * an off-screen bitmap that Paint copies to the window. ActivateHintPos does the whole showing: it
 * takes text and looks from the main form's TVeltHint when there is one, measures, places, draws,
 * cuts the window to shape and shows it without activating it. A showing with a pause posts itself
 * a notice, and HintNotify then runs a message loop until time, input, a cancel or a newer showing
 * ends it. FShowSerial tells notices of different showings apart. Handlers may free the hint while
 * its methods run, so these hold a shared alive flag and test it after such calls.
 */
#include "controls/ZodiHint.h"

#include <algorithm>
#include <vector>

#include "controls/Velt_Hint.h"
#include "foundation/GridDrawing.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Resources.h"
#include "platform/windows/Desktop.h"
#include "platform/windows/Forms.h"

namespace velt {

using namespace plat;

namespace {

constexpr int kTextMargin = 6;      // inner margin of the text
constexpr int kCornerWidth = 15;    // the balloon's corner ellipse
constexpr int kCornerHeight = 20;
constexpr int kPointerBand = 16;    // room the pointer takes beside the balloon
constexpr int kWorkAreaInset = 10;  // kept clear of the work area's edges
const TColor kLightEdge = static_cast<TColor>(0x00C8D0D4);  // RGB(212, 208, 200)

// The lines of a text as a string list has them: broken at CR LF, LF or CR;
// a break at the very end starts no further line.
std::vector<UnicodeString> SplitLines(const UnicodeString& Text) {
  std::vector<UnicodeString> lines;
  std::size_t start = 0, i = 0;
  while (i < Text.size()) {
    if (Text[i] == u'\r' || Text[i] == u'\n') {
      lines.push_back(Text.substr(start, i - start));
      // CR LF is stepped over as one break, so a, CR LF, CR LF, b, CR LF gives three lines: a, an
      // empty one and b.
      if (Text[i] == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < Text.size()) lines.push_back(Text.substr(start));
  return lines;
}

// Takes the lines from From up to, but not including, To. An empty last line is lost when the
// result is split again, which does not matter to GetTextRect, as it passes over empty lines.
UnicodeString JoinLines(const std::vector<UnicodeString>& Lines, std::size_t From, std::size_t To) {
  UnicodeString s;
  for (std::size_t i = From; i < To; ++i) {
    if (i > From) s += u"\r\n";
    s += Lines[i];
  }
  return s;
}

TRect Shifted(const TRect& R, int DX, int DY) { return TRect(R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY); }

// Each byte of a colour's red, green and blue plus 1, 2 and 3 (modulo 256):
// a colour next to the border colour that nothing of the hint is drawn in.
TColor KeyColorOf(TColor Border) {
  COLORREF c = ColorToRGB(Border);
  // Black gives RGB(1, 2, 3) and white wraps round to RGB(0, 1, 2).
  BYTE r = static_cast<BYTE>(GetRValue(c) + 1), g = static_cast<BYTE>(GetGValue(c) + 2),
       b = static_cast<BYTE>(GetBValue(c) + 3);
  return static_cast<TColor>(RGB(r, g, b));
}

// The region of the bitmap's pixels of other than the key colour, column by
// column; the bottom row never belongs to it (the bitmap is a row taller than
// the window for that reason).
HRGN RegionFromBitmap(TBitmap* Bitmap, COLORREF Key) {
  const TDibImage img = Bitmap->GetImage();
  const int lastRow = img.Height - 1;
  return CreateRegionFromPixels(img.Width, img.Height, POINT(0, 0),
                                [&](int x, int y) { return y < lastRow && img.PixelColor(x, y) != Key; });
}

void SetHintFontDefaults(TFont* Font) {
  Font->SetName(u"Tahoma");
  Font->SetSize(8);
  Font->SetColor(clBlack);
  Font->SetStyle({});
}

}  // namespace

TZodiHint::TZodiHint(TComponent* AOwner) : THintWindow(AOwner), FGraphic(std::make_unique<TBitmap>()) {
  ControlStyle().Exclude(csOpaque);
  GetCanvas()->GetBrush()->SetStyle(bsClear);
  if (GetComponentState().Contains(csDesigning) && FindBitmapResource(u"INFO"))
    FGraphic->LoadFromResourceName(HInstance, u"INFO");
  // Connected after the loading above, so that the built-in picture does not pass through
  // GraphicChange.
  FGraphic->OnChange = [this](TObject* Sender) { GraphicChange(Sender); };
}

// The alive flag is cleared first: a showing or a timed hide further up the stack sees it when its
// handler returns and touches no member any more. The picture's change handler is taken off before
// the picture is freed, so no call comes back into a half-destroyed hint.
TZodiHint::~TZodiHint() {
  *FAlive = false;
  TempBmp.reset();
  FGraphic->OnChange = nullptr;
  FGraphic.reset();
  if (HandleAllocated()) ShowWindow(GetHandle(), SW_HIDE);
  Destroying();
}

void TZodiHint::CreateParams(TCreateParams& Params) {
  THintWindow::CreateParams(Params);
  // The border is part of the bitmap, so a window frame would be a second one, and it would not
  // follow the balloon's outline.
  Params.Style &= ~WS_BORDER;
  Params.WindowClassStyle |= CS_SAVEBITS;
}

// FModified makes the hint's own direction win over the one of the TVeltHint from now on.
void TZodiHint::SetDirection(THintDirection Value) {
  FDirection = Value;
  FModified = true;
}

void TZodiHint::SetGraphic(TBitmap* Value) { FGraphic->Assign(Value); }

void TZodiHint::GraphicChange(TObject*) {
  // An empty picture has no pixel to take the colour from.
  if (FUpdating || FGraphic->GetTransparent() || FGraphic->GetEmpty()) return;
  // The settings below can themselves raise OnChange, and the flag turns that nested call away. It
  // must be cleared on the exception path too, or later pictures would no longer be made
  // transparent.
  FUpdating = true;
  try {
    // The top-left pixel is taken as the background colour. A picture that is transparent already
    // keeps the colour it came with.
    FGraphic->SetTransparentColor(FGraphic->GetCanvas()->GetPixel(0, 0));
    FGraphic->SetTransparent(true);
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

// Returns the first TVeltHint among the components the main form owns directly, or null.
// Components owned by others are not searched.
TVeltHint* TZodiHint::FindVeltHint() {
  TCustomForm* main = Application ? Application->GetMainForm() : nullptr;
  if (!main) return nullptr;
  for (int I = 0; I < main->GetComponentCount(); ++I)
    if (auto* hint = dynamic_cast<TVeltHint*>(main->GetComponent(I))) return hint;
  return nullptr;
}

void TZodiHint::Paint() {
  if (!TempBmp || TempBmp->GetEmpty()) return;
  TRect r(0, 0, TempBmp->GetWidth(), TempBmp->GetHeight());
  // The bitmap is a row taller than the window, so its last row falls outside and is not seen.
  BitBlt(GetCanvas()->GetHandle(), 0, 0, r.Width(), r.Height(), TempBmp->GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
}

void TZodiHint::ActivateHint(TRect, const UnicodeString& AHint) {
  TPoint p;
  // The rectangle passed in is not used: the hint is placed from the cursor. With a pause of 0 no
  // timed hide is started.
  GetCursorPos(&p);
  ActivateHintPos(AHint, p, 0);
}

// Hides the window without creating a handle just for that. The timer itself is killed by
// HintNotify when its loop ends.
void TZodiHint::StopTimer() {
  if (HandleAllocated()) ShowWindow(GetHandle(), SW_HIDE);
}

void TZodiHint::CancelHint() {
  StopTimer();
  // A running hide ends at its next message; one still queued never starts.
  if (FHideRunning)
    FHideCancelled = true;
  else
    ++FShowSerial;
}

TAlignment TZodiHint::TextAlignment() const { return VeltHint() ? VeltHint()->GetAlignment() : FAlignment; }

// ---------------------------------------------------------------------------
// Measuring and placing

TRect TZodiHint::MeasureHintText(TCanvas* Canvas, const UnicodeString& Text, int GW, int GH, bool Balloon) {
  // Must agree with the layout in DrawHintText. With a 32-pixel-high picture and lines of 13, the
  // third line starts at 26, where 26 + 10 reaches the picture's height, so the gap of 6 is added
  // once and three lines come to 45.
  int h = 0, wmax = 0;
  bool gapDone = false;
  std::vector<UnicodeString> lines = SplitLines(Text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int w = CanvasTextWidth(Canvas, lines[i]);
    if (GW > 0) {
      if (i == 0) w += GW + 6;
      if (!gapDone && h + 10 >= GH) {
        h += 6;  // a gap below the picture
        gapDone = true;
      }
    }
    h += CanvasTextHeight(Canvas, lines[i]);
    wmax = std::max(wmax, w);
  }
  h = std::max(h, GH);
  if (Balloon) {
    // The smallest balloon leaves room for its round corners and pointer. One line of 30 by 13
    // becomes 50 by 35 as a balloon but 42 by 21 as a rectangle.
    h = std::max(h + 18, 35);
    wmax = std::max(wmax + 12, 50);
  } else {
    h += 8;
    wmax += 12;
  }
  return TRect(0, 0, wmax, h);
}

// The preferred direction is kept when it fits. Otherwise above is tried before below and right
// before left. The last choice is returned even if it does not fit, and ActivateHintPos then moves
// the window into the work area.
THintDirection TZodiHint::GetHintDirection(const TRect& WorkArea, int W, int H, TPoint Pos, bool Balloon) const {
  TRect a(WorkArea.Left + kWorkAreaInset, WorkArea.Top + kWorkAreaInset, WorkArea.Right - kWorkAreaInset,
          WorkArea.Bottom - kWorkAreaInset);
  // A balloon needs 16 pixels more in height for its pointer but 16 less to the side, because it
  // reaches over the cursor's column: one 100 wide asks for 84 pixels to the left.
  int m = Balloon ? kPointerBand : 0;
  THintDirection preferred = VeltHint() && !FModified ? VeltHint()->GetDirection() : FDirection;
  bool above = H + m < Pos.Y - a.Top;
  bool below = H + m < a.Bottom - Pos.Y;
  bool left = W - m <= Pos.X - a.Left;
  bool right = Pos.X + W - m < a.Right;
  switch (preferred) {
    case hdUpLeft: if (above && left) return preferred; break;
    case hdUpRight: if (above && right) return preferred; break;
    case hdDownLeft: if (below && left) return preferred; break;
    case hdDownRight: if (below && right) return preferred; break;
  }
  if (above) return right ? hdUpRight : hdUpLeft;
  return right ? hdDownRight : hdDownLeft;
}

// Gives the distance from the cursor's hot spot down to its lowest visible row, so that a hint
// below starts under the drawn shape and not under the whole cursor cell. When the mask cannot be
// read or shows nothing, the system's cursor height is the answer.
int TZodiHint::CursorMargin() {
  ICONINFO info;
  if (!GetIconInfo(plat::GetCursor(), &info)) return GetSystemMetrics(SM_CYCURSOR);
  int result = GetSystemMetrics(SM_CYCURSOR);
  BITMAP bm;
  if (info.hbmMask && GetObject(info.hbmMask, sizeof(bm), &bm) && bm.bmBitsPixel == 1 && bm.bmWidth > 0 &&
      bm.bmHeight > 0) {
    // The mask as 1-bit rows, top row first.
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colors[2];
    } bmi{};
    bmi.h.biSize = sizeof(BITMAPINFOHEADER);
    bmi.h.biWidth = bm.bmWidth;
    // A negative height asks for the rows from the top down, so that row y starts at y * stride.
    bmi.h.biHeight = -bm.bmHeight;
    bmi.h.biPlanes = 1;
    bmi.h.biBitCount = 1;
    // Rows are padded to four bytes: a width of 32 takes 4 bytes, a width of 48 takes 8.
    const int stride = ((bm.bmWidth + 31) / 32) * 4;
    std::vector<BYTE> bits(static_cast<std::size_t>(stride) * bm.bmHeight);
    HDC dc = CreateCompatibleDC(nullptr);
    bool read = GetDIBits(dc, info.hbmMask, 0, static_cast<UINT>(bm.bmHeight), bits.data(),
                          reinterpret_cast<BITMAPINFO*>(&bmi), DIB_RGB_COLORS) == bm.bmHeight;
    DeleteDC(dc);
    if (read) {
      // The leftmost pixel of each byte is its highest bit.
      auto bit = [&](int x, int y) { return (bits[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1; };
      // A cursor without a colour bitmap has both masks in one, the AND mask above the XOR mask.
      // For 32 by 64, rows 0 to 31 are AND and rows 32 to 63 are XOR.
      const bool doubled = bm.bmHeight == 2 * bm.bmWidth;
      const int andRows = doubled ? bm.bmWidth : bm.bmHeight;
      int lowest = -1;
      for (int y = andRows - 1; y >= 0 && lowest < 0; --y)
        for (int x = 0; x < bm.bmWidth; ++x)
          if (!bit(x, y)) {  // AND 0: the cursor covers the pixel
            lowest = y;
            break;
          }
      // A cursor that just inverts the screen, as a text beam may, has no 0 in its AND mask, so
      // its shape has to be found in the XOR mask.
      if (lowest < 0 && doubled)
        for (int y = bm.bmHeight - 1; y >= andRows && lowest < 0; --y)
          for (int x = 0; x < bm.bmWidth; ++x)
            if (bit(x, y)) {  // XOR 1: the cursor flips the pixel
              lowest = y - andRows;
              break;
            }
      if (lowest >= 0) result = lowest - static_cast<int>(info.yHotspot);
    }
  }
  // GetIconInfo makes copies of both bitmaps for the caller, who must delete them, or each hint
  // shown would leak two handles.
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return result;
}

// R becomes the hint's body and WR the whole window, both on the screen. A balloon of 120 by 40
// going down right from (100, 100) with a margin of 20 has its body at (84, 130), its pointer's
// tip at (100, 114) and its window's top at 114.
TZodiHint::Placement TZodiHint::PlaceHint(int W, int H, TPoint P, int C, bool Balloon) const {
  TRect work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  Placement pl;
  pl.Direction = GetHintDirection(work, W, H, P, Balloon);
  int l = 0, t = 0;
  if (Balloon) {
    switch (pl.Direction) {
      case hdUpLeft: P.Y -= 6; l = P.X - (W - 5); t = P.Y - H - C; break;
      case hdUpRight: P.Y -= 6; l = P.X - 25; t = P.Y - H - C; break;
      case hdDownLeft: l = P.X - (W - 16); t = P.Y + C + 10; break;
      case hdDownRight: l = P.X - 16; t = P.Y + C + 10; break;
    }
  } else {
    // Upward rectangles end 15 pixels above the point and do not use the margin. Downward ones
    // start the cursor margin below it: for y = 200 and a margin of 20 the edges are at 185 and
    // 220.
    switch (pl.Direction) {
      case hdUpLeft: P.Y -= 15; l = P.X - (W + 10); t = P.Y - H; break;
      case hdUpRight: P.Y -= 15; l = P.X - 10; t = P.Y - H; break;
      case hdDownLeft: l = P.X - W; t = P.Y + C; break;
      case hdDownRight: l = P.X; t = P.Y + C; break;
    }
  }
  TRect& R = pl.R;
  R = TRect(l, t, l + W, t + H);
  pl.WR = R;
  if (!Balloon) return pl;
  // The values differ between the two upward balloons on purpose: this is
  // the look the hint has always had.
  switch (pl.Direction) {
    case hdUpLeft:
      pl.Ptr[0] = TPoint(R.Right - 16, R.Bottom - 1);
      pl.Ptr[1] = TPoint(R.Right - 16, R.Bottom + 15);
      pl.Ptr[2] = TPoint(R.Right - 33, R.Bottom - 2);
      pl.WR.Bottom += kPointerBand;
      break;
    case hdUpRight:
      pl.Ptr[0] = TPoint(R.Left + 16, R.Bottom - 1);
      // The tip lies on the row just below the window rectangle, which the bitmap's extra row
      // takes in.
      pl.Ptr[1] = TPoint(R.Left + 16, R.Bottom + 16);
      pl.Ptr[2] = TPoint(R.Left + 33, R.Bottom - 1);
      pl.WR.Bottom += kPointerBand;
      break;
    case hdDownLeft:
      pl.Ptr[0] = TPoint(R.Right - 16, R.Top);
      pl.Ptr[1] = TPoint(R.Right - 16, R.Top - 16);
      pl.Ptr[2] = TPoint(R.Right - 33, R.Top + 1);
      pl.WR.Top -= kPointerBand;
      break;
    case hdDownRight:
      pl.Ptr[0] = TPoint(R.Left + 16, R.Top);
      pl.Ptr[1] = TPoint(R.Left + 16, R.Top - 16);
      pl.Ptr[2] = TPoint(R.Left + 33, R.Top + 1);
      pl.WR.Top -= kPointerBand;
      break;
  }
  return pl;
}

// ---------------------------------------------------------------------------
// Drawing

void TZodiHint::DrawShape(const Placement& Place, bool Balloon) {
  TCanvas* c = TempBmp->GetCanvas();
  const TColor border = VeltHint() ? VeltHint()->GetBorderColor() : clBlack;
  c->GetBrush()->SetStyle(bsSolid);
  // The whole bitmap starts in the key colour. What the balloon leaves of it is cut away later,
  // and ActivateHintPos reads the key back from the top-left pixel, which lies outside the rounded
  // body.
  c->GetBrush()->SetColor(KeyColorOf(border));
  c->FillRect(TRect(0, 0, TempBmp->GetWidth(), TempBmp->GetHeight()));
  c->GetBrush()->SetColor(VeltHint() ? VeltHint()->GetBackColor() : clInfoBk);
  c->GetPen()->SetColor(border);
  c->GetPen()->SetStyle(psSolid);
  const TRect& R = Place.R;
  if (Balloon) {
    c->RoundRect(R.Left, R.Top, R.Right, R.Bottom, kCornerWidth, kCornerHeight);
    HRGN pointer = CreatePolygonRgn(Place.Ptr, 3, WINDING);
    // The fill has no outline and covers the body's border where the pointer joins it. The two
    // lines below then draw the pointer's outer sides and leave its base open, so that both look
    // like one shape.
    FillRgn(c->GetHandle(), pointer, c->GetBrush()->GetHandle());
    DeleteObject(pointer);
    c->MoveTo(Place.Ptr[0].X, Place.Ptr[0].Y);
    c->LineTo(Place.Ptr[1].X, Place.Ptr[1].Y);
    c->LineTo(Place.Ptr[2].X, Place.Ptr[2].Y);
  } else {
    c->Rectangle(R);
    // The left and top edges are drawn over in the light colour. The right and bottom ones keep
    // the border colour, which makes the rectangle look raised.
    c->GetPen()->SetColor(kLightEdge);
    c->MoveTo(R.Left, R.Bottom - 1);
    c->LineTo(R.Left, R.Top);
    c->LineTo(R.Right - 1, R.Top);
  }
}

TRect TZodiHint::GetTextRect(TCanvas* Canvas, const UnicodeString& Text, const TRect& Bounds, TAlignment Alignment,
                             TVAlignMent VAlignment) {
  // Finds where the text block goes as a whole; DrawLines then aligns each line within it. Empty
  // lines add neither width nor height.
  int w = 0, h = 0;
  for (const UnicodeString& line : SplitLines(Text)) {
    if (line.empty()) continue;
    w = std::max(w, CanvasTextWidth(Canvas, line));
    h += CanvasTextHeight(Canvas, line);
  }
  int x = Bounds.Left, y = Bounds.Top;
  switch (Alignment) {
    case taLeftJustify: x = Bounds.Left; break;
    case taRightJustify: x = Bounds.Right - w; break;
    // In bounds 100 wide a block of 40 starts at 30. One of 120 starts at 0, not at -10, so that
    // the beginning of the text stays visible.
    case taCenter: x = Bounds.Left + std::max((Bounds.Width() - w) / 2, 0); break;
  }
  switch (VAlignment) {
    case TVAlignMent::vtaTopJustify: y = Bounds.Top + 3; break;
    case TVAlignMent::vtaBottomJustify: y = Bounds.Bottom - h - 1; break;
    case TVAlignMent::vtaCenter: y = Bounds.Top + std::max((Bounds.Height() - h) / 2, 0); break;
  }
  return TRect(x, y, x + w, y + h);
}

void TZodiHint::DrawLines(TCanvas* Canvas, const std::vector<UnicodeString>& Lines, const TRect& Block,
                          const TRect& Clip) {
  // Lines are aligned to the block, which GetTextRect has already aligned within its bounds. Clip
  // limits what is painted without moving anything.
  const TAlignment align = TextAlignment();
  int y = Block.Top;
  for (const UnicodeString& line : Lines) {
    int lw = CanvasTextWidth(Canvas, line);
    int x = align == taRightJustify ? Block.Right - lw
            : align == taCenter     ? Block.Left + (Block.Width() - lw) / 2
                                    : Block.Left;
    CanvasTextRect(Canvas, Clip, x, y, line);
    y += CanvasTextHeight(Canvas, line);
  }
}

void TZodiHint::DrawHintText(TCanvas* Canvas, const TRect& Rect, const UnicodeString& Text, bool Balloon) {
  const TAlignment align = TextAlignment();
  // The margins on both sides make up the 12 pixels that MeasureHintText adds to the width.
  const TRect b(Rect.Left + kTextMargin, Rect.Top, Rect.Right - kTextMargin, Rect.Bottom);
  const std::vector<UnicodeString> lines = SplitLines(Text);
  const int pw = FGraphic->GetWidth(), ph = FGraphic->GetHeight();
  // Without a picture the text is one block, centred in height.
  if (pw <= 0 || ph <= 0) {
    TRect tr = GetTextRect(Canvas, JoinLines(lines, 0, lines.size()), b, align, TVAlignMent::vtaCenter);
    DrawLines(Canvas, lines, tr, b);
    return;
  }
  Canvas->Draw(b.Left, b.Top + 6, FGraphic.get());
  const int gx = pw + 6;
  const int y0 = Balloon ? 10 : 5;
  int y = y0;
  // Lines go beside the picture while it reaches below them; the first line
  // that starts at or below its bottom still counts for the measure, but is
  // drawn in the block below.
  std::size_t beside = lines.size(), measured = lines.size();
  // With a picture 32 high in a balloon and lines of 13, the lines start at 10, 23 and 36. The
  // first two stand beside the picture; the third starts below 32, so beside is 2 and measured is
  // 3.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (ph <= y) {
      beside = i;
      measured = i + 1;
      y += CanvasTextHeight(Canvas, lines[i]);
      break;
    }
    y += CanvasTextHeight(Canvas, lines[i]);
  }
  const std::vector<UnicodeString> besideLines(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(beside));
  TRect tr = GetTextRect(Canvas, JoinLines(lines, 0, measured), TRect(b.Left + gx, b.Top + y0, b.Right, b.Top + y),
                         align, TVAlignMent::vtaTopJustify);
  DrawLines(Canvas, besideLines, tr, b);
  if (beside >= lines.size()) return;
  int besideHeight = 0;
  for (const UnicodeString& line : besideLines) besideHeight += CanvasTextHeight(Canvas, line);
  const std::vector<UnicodeString> lower(lines.begin() + static_cast<std::ptrdiff_t>(beside), lines.end());
  // In that example the block below starts 26 + 12 = 38 pixels down, level with the picture's
  // bottom edge at 6 + 32. GetTextRect then adds its own 3.
  const int top = b.Top + besideHeight + 12;
  tr = GetTextRect(Canvas, JoinLines(lower, 0, lower.size()), TRect(b.Left, top, b.Right, b.Bottom), align,
                   TVAlignMent::vtaTopJustify);
  DrawLines(Canvas, lower, tr, b);
}

// ---------------------------------------------------------------------------
// Showing

void TZodiHint::ActivateHintPos(const UnicodeString& Text, TPoint Pos, int HidePause) {
  // This showing takes over from a timed hide that may be running.
  const unsigned serial = ++FShowSerial;
  std::shared_ptr<bool> alive = FAlive;
  // Notes the time of the showing on each way out, the early returns included, but not when a
  // handler has freed the hint.
  struct Stamp {
    TZodiHint* Hint;
    std::shared_ptr<bool> Alive;
    ~Stamp() {
      if (*Alive) Hint->FLastActive = GetTickCount();
    }
  } stamp{this, alive};

  if (!TempBmp)
    TempBmp = std::make_unique<TBitmap>();
  else
    TempBmp->SetSize(0, 0);
  TCanvas* bc = TempBmp->GetCanvas();
  // Looked up at each showing, so a TVeltHint added to or removed from the main form since the
  // last one counts at once.
  FVeltHint = FindVeltHint();
  FVeltHintAlive = FVeltHint ? FVeltHint->AliveToken() : nullptr;
  THintStyle style = FHintStyle;
  if (!VeltHint()) {
    SetHintFontDefaults(bc->GetFont());
  } else {
    style = VeltHint()->GetHintStyle();
    FGraphic->Assign(VeltHint()->GetGraphic());
    bc->GetFont()->Assign(VeltHint()->GetFont());
  }
  // The window's canvas holds the font while the bitmap is resized and painted, and gives it back
  // before the text is drawn.
  GetCanvas()->GetFont()->Assign(bc->GetFont());
  // The automatic style looks at the text before the title is added, so a title alone does not
  // make a balloon. A lone LF does not either, although SplitLines breaks there.
  const bool balloon = style == hsZodiHint || (style == hsAuto && Text.find(u"\r\n") != UnicodeString::npos);
  FCaption = Text;
  if (VeltHint() && !VeltHint()->GetTitle().empty()) FCaption = VeltHint()->GetTitle() + u"\r\n" + Text;
  int gw = 0, gh = 0;
  if (FGraphic->GetWidth() > 0 && FGraphic->GetHeight() > 0) gw = FGraphic->GetWidth(), gh = FGraphic->GetHeight();

  TRect r = MeasureHintText(bc, FCaption, gw, gh, balloon);
  const int margin = CursorMargin();
  Placement place = PlaceHint(r.Width(), r.Height(), Pos, margin, balloon);
  // The handler can change the size but not the place: just the width and height of its rectangle
  // are used. Placing is done again because another size may call for another direction.
  if (TVeltHint* vh = VeltHint(); vh && vh->OnMeasureRect) {
    r = place.R;
    vh->OnMeasureRect(vh, r, FCaption);
    if (!*alive) return;
    place = PlaceHint(r.Width(), r.Height(), Pos, margin, balloon);
  }
  FShownDirection = place.Direction;
  FShownBalloon = balloon;
  TRect wr = place.WR;
  // From here on the body and pointer are in the bitmap's coordinates, while wr keeps the window's
  // place on the screen. A downward balloon's body then starts at row 16.
  place.R = Shifted(place.R, -wr.Left, -wr.Top);
  for (TPoint& p : place.Ptr) p = TPoint(p.X - wr.Left, p.Y - wr.Top);
  TempBmp->SetSize(wr.Width(), wr.Height() + 1);
  DrawShape(place, balloon);
  bc->GetBrush()->SetStyle(bsClear);
  bc->GetFont()->Assign(GetCanvas()->GetFont());
  // A handler may free the TVeltHint (the rest goes on without it) or this
  // window (nothing more to do).
  if (TVeltHint* vh = VeltHint(); vh && vh->OnBeforeHint) {
    vh->OnBeforeHint(vh, place.R, FCaption);
    if (!*alive) return;
  }
  // An owner-draw handler replaces the picture and text but draws over the finished shape.
  if (TVeltHint* vh = VeltHint(); vh && vh->OnOwnerDraw) {
    vh->OnOwnerDraw(vh, bc, place.R, FCaption);
    if (!*alive) return;
  } else {
    DrawHintText(bc, place.R, FCaption, balloon);
  }

  // A balloon is cut out along the key colour left around it. A rectangle
  // keeps its whole window: any key taken from its pixels could be a colour
  // of its text.
  HWND h = GetHandle();
  // The system owns the region once it is set, so it is not deleted here. Passing null for a
  // rectangle also removes the cut-out of an earlier balloon.
  SetWindowRgn(h, balloon ? RegionFromBitmap(TempBmp.get(), ColorToRGB(bc->GetPixel(0, 0))) : nullptr, TRUE_);

  TRect work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  // The window moves as a whole, and the pointer moves with it. The right and bottom edges are
  // tested last, so they win when the hint is larger than the work area.
  if (wr.Left < work.Left) wr = Shifted(wr, work.Left - wr.Left, 0);
  if (wr.Top < work.Top) wr = Shifted(wr, 0, work.Top - wr.Top);
  if (wr.Right > work.Right) wr = Shifted(wr, work.Right - wr.Right, 0);
  if (wr.Bottom > work.Bottom) wr = Shifted(wr, 0, work.Bottom - wr.Bottom);
  SetBounds(wr.Left, wr.Top, wr.Width(), wr.Height());
  SetWindowPos(h, HWND_TOPMOST, wr.Left, wr.Top, wr.Width(), wr.Height(), SWP_NOACTIVATE);
  ShowWindow(h, SW_SHOWNOACTIVATE);
  Invalidate();
  Update();

  if (HidePause > 0) {
    FHidePos = Pos;
    // Posting lets this call return at once; the waiting starts when the notice is handled. The
    // serial goes along so that a notice overtaken by a newer showing or a cancel is ignored.
    PostMessage(h, WM_ZODIHINTNOTIFY, static_cast<WPARAM>(HidePause), static_cast<LPARAM>(serial));
  }
}

// ---------------------------------------------------------------------------
// The timed hide

namespace {

// Input that ends the timed hide; it is handled as usual after it.
bool EndsTimedHide(UINT Msg) {
  // Plain mouse moves are not in the range, which starts at the first button message. HintNotify
  // ends on a move only when it leads to another control.
  return (Msg >= WM_KEYFIRST && Msg <= 0x109) || Msg == CM_ACTIVATE || Msg == CM_DEACTIVATE ||
         Msg == CM_APPKEYDOWN || Msg == CM_APPSYSCOMMAND || Msg == WM_COMMAND ||
         (Msg >= WM_LBUTTONDOWN && Msg <= 0x20E) || Msg == WM_NCMOUSEMOVE;
}

}  // namespace

void TZodiHint::HintNotify(TMessage& Message) {
  // A notice of an earlier showing, or one that a running hide took over.
  if (static_cast<unsigned>(Message.LParam) != FShowSerial || static_cast<int>(Message.WParam) <= 0 || FHideRunning)
    return;
  const unsigned serial = FShowSerial;
  std::shared_ptr<bool> alive = FAlive;
  TControl* noted = FindDragTarget(FHidePos, true);
  HWND h = GetHandle();
  // The first tick ends the loop, which takes the message out without dispatching it. The timer
  // would repeat, so finish has to kill it.
  SetTimer(h, 1, static_cast<UINT>(Message.WParam));
  FHideRunning = true;
  FHideCancelled = false;
  bool superseded = false;
  // After a newer showing the window must stay visible, so neither the hiding nor OnCancelHint
  // happens then. OnCancelHint comes last because its handler may free the hint.
  auto finish = [&] {
    if (!*alive) return;
    FHideRunning = false;
    if (IsWindow(h)) KillTimer(h, 1);
    if (superseded) return;
    StopTimer();
    if (OnCancelHint) OnCancelHint(this);
  };
  try {
    MSG msg;
    for (;;) {
      if (!GetNestedMessage(&msg)) break;  // the application still ends, with its code
      if (msg.message == WM_TIMER && msg.hwnd == h) break;
      if (EndsTimedHide(msg.message) ||
          (msg.message == WM_MOUSEMOVE && FindDragTarget(msg.pt, true) != noted)) {
        // The message goes back into the queue instead of being dispatched here, so the hint is
        // already hidden when the input takes effect.
        PostMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
        // A key's characters follow it, as they would have.
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) TranslateMessage(&msg);
        break;
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
      if (!*alive) return;  // a handler freed the hint
      // Tested right after the dispatch, before another message is fetched. The new showing's
      // notice would otherwise arrive while FHideRunning is still set and be dropped, leaving that
      // hint without a timed hide.
      if (FShowSerial != serial) {
        superseded = true;  // a new showing: it starts its own hide
        break;
      }
      if (FHideCancelled || !IsWindow(h)) break;
    }
  } catch (...) {
    // An exception from a dispatched handler still hides the hint and clears FHideRunning, without
    // which no later notice would be accepted.
    finish();
    throw;
  }
  finish();
}

void TZodiHint::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_ZODIHINTNOTIFY) {
    HintNotify(Message);
    return;
  }
  THintWindow::Dispatch(Message);
}

}  // namespace velt
