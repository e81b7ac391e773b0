/*
 * Measures and draws text, pictures and boxes on a canvas, and wraps a few window, clipboard, font
 * and region calls. Text helpers branch on one global flag: the wide path hands UTF-16 straight to
 * the system, the other converts to the ANSI code page first. Measuring and output share that
 * choice, so that computed widths match what is drawn; right-to-left placement and font shrinking
 * depend on those widths. Some helpers leave their pen, brush or font changes on the canvas, while
 * the raised box puts pen and brush back.
 */
#include "foundation/GridDrawing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/system/AnsiStrings.h"
#include "platform/system/SysMath.h"
#include "platform/windows/Clipbrd.h"
#include "platform/richedit/RichEditApi.h"
#include "platform/windows/WinApi.h"

using namespace plat;

namespace velt {

// Read afresh on each call, so a change takes effect at the next one. Changing it between
// measuring a text and drawing it could make the width wrong for the output.
bool Win32PlatformIsUnicode = true;

namespace {

// A null text gives an empty string, and a negative count takes the text up to its terminating
// zero. Count is in UTF-16 units, not in bytes of the result.
AnsiString ToAnsi(const char16_t* text, int count) {
  if (!text) return {};
  UnicodeString s = count < 0 ? UnicodeString(text) : UnicodeString(text, static_cast<std::size_t>(count));
  return UnicodeToAnsi(s);
}

// Floor division, so that tiles left of or above the origin line up too.
int FloorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }


// The text extent and text output of the canvas helpers, through the wide or
// the ANSI calls as the platform flag says.
TSize CanvasTextExtent(TCanvas* Canvas, const UnicodeString& Text) {
  // The handle and the font must be in place before measuring, because GDI measures with the font
  // currently selected into the device context.
  Canvas->RequiredState(TCanvasState{csHandleValid, csFontValid});
  TSize size(0, 0);
  if (Win32PlatformIsUnicode) {
    GetTextExtentPoint32W(Canvas->GetHandle(), Text.data(), static_cast<int>(Text.size()), &size);
  } else {
    AnsiString a = UnicodeToAnsi(Text);
    // The length is that of the converted string: in a multi-byte code page one character can take
    // two bytes, so the UTF-16 length would be wrong here.
    GetTextExtentPoint32A(Canvas->GetHandle(), a.data(), static_cast<int>(a.size()), &size);
  }
  return size;
}

void TextOutBy(HDC dc, int X, int Y, UINT options, const TRect* Rect, const UnicodeString& Text) {
  if (Win32PlatformIsUnicode) {
    ExtTextOutW(dc, X, Y, options, Rect, Text.data(), static_cast<UINT>(Text.size()), nullptr);
  } else {
    AnsiString a = UnicodeToAnsi(Text);
    ExtTextOutA(dc, X, Y, options, Rect, a.data(), static_cast<UINT>(a.size()), nullptr);
  }
}

}  // namespace

int VeltDrawText(HDC DC, const char16_t* Text, int Count, TRect* Rect, UINT Format) {
  if (Win32PlatformIsUnicode) return DrawTextW(DC, Text, Count, Rect, Format);
  // The conversion has already cut the text to Count, so DrawTextA gets -1 and reads up to the
  // terminator. Passing Count on would mix UTF-16 units with bytes.
  AnsiString a = ToAnsi(Text, Count);
  return DrawTextA(DC, a.c_str(), -1, Rect, Format);
}

int CanvasTextWidth(TCanvas* Canvas, const UnicodeString& Text) { return CanvasTextExtent(Canvas, Text).cx; }

int CanvasTextHeight(TCanvas* Canvas, const UnicodeString& Text) { return CanvasTextExtent(Canvas, Text).cy; }

int CanvasWidestText(TCanvas* Canvas, const std::vector<std::u16string_view>& Texts) {
  Canvas->RequiredState(TCanvasState{csHandleValid, csFontValid});
  if (Win32PlatformIsUnicode) return GdiWidestTextExtent(Canvas->GetHandle(), Texts.data(), Texts.size());
  // The ANSI calls measure the text the code page gives back.
  std::vector<UnicodeString> Shown;
  // Views will point into these strings, so Shown has to stay alive and unchanged until the
  // measuring call returns.
  Shown.reserve(Texts.size());
  for (std::u16string_view T : Texts) Shown.push_back(AnsiToUnicode(UnicodeToAnsi(UnicodeString(T))));
  const std::vector<std::u16string_view> Views(Shown.begin(), Shown.end());
  return GdiWidestTextExtent(Canvas->GetHandle(), Views.data(), Views.size());
}

void CanvasTextOut(TCanvas* Canvas, int X, int Y, const UnicodeString& Text) {
  Canvas->Changing();
  Canvas->RequiredState(TCanvasState{csHandleValid, csFontValid, csBrushValid});
  HDC dc = Canvas->GetHandle();
  const int width = CanvasTextWidth(Canvas, Text);
  // On a right-to-left canvas the start moves by the text's width plus one: with X = 10 and a
  // width of 30 the output starts at 41. The pen position below is computed from this moved X.
  if (Canvas->GetCanvasOrientation() == coRightToLeft) X += width + 1;
  const UINT flags = static_cast<UINT>(Canvas->GetTextFlags());
  TextOutBy(dc, X, Y, flags, nullptr, Text);
  Canvas->MoveTo(X + width, Y);
  Canvas->Changed();
}

void CanvasTextRect(TCanvas* Canvas, const TRect& Rect, int X, int Y, const UnicodeString& Text) {
  Canvas->Changing();
  Canvas->RequiredState(TCanvasState{csHandleValid, csFontValid, csBrushValid});
  HDC dc = Canvas->GetHandle();
  // ETO_CLIPPED keeps the glyphs inside Rect. ETO_OPAQUE also fills Rect with the background
  // colour, so a clear brush must leave it out for the existing picture to show through.
  UINT options = static_cast<UINT>(Canvas->GetTextFlags()) | ETO_CLIPPED;
  if (Canvas->GetBrush()->GetStyle() != bsClear) options |= ETO_OPAQUE;
  // The shift needs both the reading flag and the orientation; text without ETO_RTLREADING stays
  // at X even on a right-to-left canvas.
  if ((Canvas->GetTextFlags() & ETO_RTLREADING) && Canvas->GetCanvasOrientation() == coRightToLeft)
    X += CanvasTextWidth(Canvas, Text) + 1;
  TextOutBy(dc, X, Y, options, &Rect, Text);
  Canvas->Changed();
}

bool VeltSetWindowText(HWND Handle, const char16_t* Text) {
  // A null text is treated as empty and so clears the window's text.
  UnicodeString text = Text ? UnicodeString(Text) : UnicodeString();
  // The ANSI form reaches the window as the characters the bytes stand for.
  if (!Win32PlatformIsUnicode) text = AnsiToUnicode(UnicodeToAnsi(text));
  return SetWindowTextW(Handle, text) != 0;
}

UnicodeString GetClipboardText() {
  // A null owner ties the open clipboard to the current task rather than to a window.
  if (!OpenClipboard(nullptr)) return {};
  UnicodeString result;
  try {
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
      // GlobalSize counts bytes and may exceed the text's length, so it serves only as an upper
      // bound for the search for the terminator.
      const std::size_t size = GlobalSize(h);
      if (const auto* p = static_cast<const char16_t*>(GlobalLock(h))) {
        // The block holds zero-terminated text; never read past its end.
        const std::size_t n = size / sizeof(char16_t);
        std::size_t len = 0;
        while (len < n && p[len]) ++len;
        // The text is copied while the block is locked. The handle stays the clipboard's property,
        // so it is unlocked but not freed.
        result.assign(p, len);
        GlobalUnlock(h);
      }
    } else if (HANDLE a = GetClipboardData(CF_TEXT)) {
      const std::size_t size = GlobalSize(a);
      if (const auto* p = static_cast<const char*>(GlobalLock(a))) {
        std::size_t len = 0;
        while (len < size && p[len]) ++len;
        result = AnsiToUnicode(AnsiString(p, len));
        GlobalUnlock(a);
      }
    }
  } catch (...) {
    // An open clipboard shuts out other programs, so it is closed on this path too before the
    // exception goes on.
    CloseClipboard();
    throw;
  }
  CloseClipboard();
  return result;
}

HFONT CreateRotatedFont(TFont* Font, int Angle) {
  LOGFONTW lf{};
  lf.lfHeight = Font->GetHeight();
  lf.lfWidth = 0;
  // A turn by Angle and by Angle mod 360 is the same; the reduction keeps the
  // tenths of a degree inside an int for any angle.
  lf.lfEscapement = (Angle > 214748364 || Angle < -214748364 ? Angle % 360 : Angle) * 10;
  // In GDI's default compatible graphics mode lfEscapement sets the angle of both the line and its
  // characters, so 0 here doesn't keep the characters upright.
  lf.lfOrientation = 0;
  const TFontStyles style = Font->GetStyle();
  lf.lfWeight = style.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = style.Contains(fsItalic) ? 1 : 0;
  lf.lfUnderline = style.Contains(fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = style.Contains(fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = Font->GetCharset();
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  switch (Font->GetPitch()) {
    case fpVariable: lf.lfPitchAndFamily = VARIABLE_PITCH; break;
    case fpFixed: lf.lfPitchAndFamily = FIXED_PITCH; break;
    default: lf.lfPitchAndFamily = DEFAULT_PITCH; break;
  }
  UnicodeString name = Font->GetName();
  UnicodeString lower = name;
  // Only ASCII letters are folded, which is enough to match the placeholder name in any case, such
  // as "Default". The real name keeps its spelling.
  for (auto& c : lower)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  if (lower == u"default") name = DefFontData.Name;
  // One place is kept for the terminator: with LF_FACESIZE at 32, a longer name is cut to 31
  // units.
  const std::size_t n = std::min<std::size_t>(name.size(), LF_FACESIZE - 1);
  for (std::size_t i = 0; i < n; ++i) lf.lfFaceName[i] = name[i];
  lf.lfFaceName[n] = 0;
  return CreateFontIndirectW(&lf);
}

HRGN BitmapToRegion(TBitmap* Bitmap, TColor Color) {
  // A missing or empty bitmap gives an empty region rather than a null handle, so the caller can
  // use and delete the result in the same way.
  if (!Bitmap || Bitmap->GetEmpty()) return CreateRectRgn(0, 0, 0, 0);
  const TDibImage img = Bitmap->GetImage();
  // A TColor may name a system colour, so it is resolved to plain RGB before being compared with
  // pixels.
  const COLORREF key = ColorToRGB(Color);
  return CreateRegionFromPixels(img.Width, img.Height, POINT(0, 0),
                                [&](int x, int y) { return img.PixelColor(x, y) != key; });
}

void DrawTiledGraphic(bool Tile, TCanvas* Canvas, TGraphic* Graphic, int TileWidth, int TileHeight,
                      const TRect& Area, const TRect& Dest) {
  // The sizes are divisors below, so zero must not get past this point.
  if (!Canvas || !Graphic || TileWidth <= 0 || TileHeight <= 0) return;
  TRect area = Area;
  bool outside = false;
  if (!Tile) {
    // Without tiling only the picture itself is there.
    TRect clipped(std::max(area.Left, 0), std::max(area.Top, 0), std::min(area.Right, TileWidth),
                  std::min(area.Bottom, TileHeight));
    // None of the picture lies in the requested area, so Dest gets just the brush.
    if (clipped.IsEmpty()) {
      Canvas->FillRect(Dest);
      return;
    }
    // Remembers that clipping cut something off, in which case Dest must be filled before the
    // picture is drawn over it.
    outside = !(clipped == area);
    area = clipped;
  }
  // The right and bottom edges are exclusive: the last tile is the one that
  // holds the area's last pixel.
  const int firstCol = FloorDiv(area.Left, TileWidth), lastCol = FloorDiv(area.Right - 1, TileWidth);
  const int firstRow = FloorDiv(area.Top, TileHeight), lastRow = FloorDiv(area.Bottom - 1, TileHeight);
  // The first tile may begin before Dest. With Area.Left = -5 and a width of 10, firstCol is -1
  // and x0 is -10 + 5 + Dest.Left, five pixels left of Dest; the clip below trims the excess.
  const int x0 = firstCol * TileWidth - area.Left + Dest.Left;
  const int y0 = firstRow * TileHeight - area.Top + Dest.Top;

  HDC dc = Canvas->GetHandle();
  // Saves the device context's state, so that the narrowed clip ends with this function.
  DCSaver keep(dc);
  IntersectClipRect(dc, Dest.Left, Dest.Top, Dest.Right, Dest.Bottom);
  if (outside) Canvas->FillRect(Dest);
  for (int c = firstCol; c <= lastCol; ++c)
    for (int r = firstRow; r <= lastRow; ++r)
      Canvas->Draw(x0 + (c - firstCol) * TileWidth, y0 + (r - firstRow) * TileHeight, Graphic);
}

void StretchBitmapRectTransparent(TCanvas* Canvas, int X, int Y, int DstW, int DstH, const TRect& SrcRect,
                                  TBitmap* Bitmap, TColor TransparentColor) {
  if (!Canvas || !Bitmap || Bitmap->GetEmpty()) return;
  TRect src = SrcRect;
  // A size below 1 falls back to the whole bitmap's size, not to that of SrcRect. Negative sizes
  // therefore don't mirror the picture.
  if (DstW < 1) DstW = Bitmap->GetWidth();
  if (DstH < 1) DstH = Bitmap->GetHeight();
  if (src.Width() < 1 || src.Height() < 1) src = TRect(0, 0, Bitmap->GetWidth(), Bitmap->GetHeight());
  // Tested before the key colour is chosen, so clNone makes a monochrome bitmap opaque as well.
  if (TransparentColor == clNone) {
    // No transparency: a plain stretched copy with the canvas's copy mode.
    Canvas->Changing();
    StretchBlt(Canvas->GetHandle(), X, Y, DstW, DstH, Bitmap->GetCanvas()->GetHandle(), src.Left, src.Top,
               src.Width(), src.Height(), Canvas->GetCopyMode());
    Canvas->Changed();
    return;
  }
  COLORREF key;
  if (Bitmap->GetMonochrome()) key = 0xFFFFFF;
  else if (TransparentColor == clDefault) key = Bitmap->PixelColor(0, Bitmap->GetHeight() - 1);
  else key = ColorToRGB(TransparentColor);

  // The bitmap's canvas stays locked while its pixels are read, and both ways out must unlock it.
  Bitmap->GetCanvas()->Lock();
  try {
    DrawImageTransparent(Canvas, TRect(X, Y, X + DstW, Y + DstH), Bitmap->GetImage(), src, key);
  } catch (...) {
    Bitmap->GetCanvas()->Unlock();
    throw;
  }
  Bitmap->GetCanvas()->Unlock();
}

void DrawBitmapTransparent(TCanvas* Canvas, int X, int Y, TBitmap* Bitmap, TColor TransparentColor) {
  if (!Bitmap) return;
  StretchBitmapRectTransparent(Canvas, X, Y, Bitmap->GetWidth(), Bitmap->GetHeight(),
                               TRect(0, 0, Bitmap->GetWidth(), Bitmap->GetHeight()), Bitmap, TransparentColor);
}

void DrawRaisedBox(TCanvas* Canvas, const TRect& Rect, TColor Color) {
  // Copies of the caller's pen and brush, put back on success and on an exception alike. The pen
  // position is not restored.
  TPen savedPen;
  TBrush savedBrush;
  savedPen.Assign(Canvas->GetPen());
  savedBrush.Assign(Canvas->GetBrush());
  try {
    Canvas->GetPen()->SetWidth(1);
    Canvas->GetBrush()->SetColor(Color);
    Canvas->FillRect(Rect);
    Canvas->GetPen()->SetColor(0xFFFFFF);
    Canvas->MoveTo(Rect.Left, Rect.Bottom);
    Canvas->LineTo(Rect.Left, Rect.Top);
    Canvas->LineTo(Rect.Right, Rect.Top);
    Canvas->GetPen()->SetColor(0x808080);
    Canvas->LineTo(Rect.Right, Rect.Bottom);
    // LineTo leaves out its end point, so the line runs to Left - 1 to include the corner pixel.
    // That corner, first drawn white, ends up grey.
    Canvas->LineTo(Rect.Left - 1, Rect.Bottom);
  } catch (...) {
    Canvas->GetPen()->Assign(&savedPen);
    Canvas->GetBrush()->Assign(&savedBrush);
    throw;
  }
  Canvas->GetPen()->Assign(&savedPen);
  Canvas->GetBrush()->Assign(&savedBrush);
}

// The smaller font stays selected on the canvas afterwards; a caller who needs the old height has
// to save it. Text that already fits, or has no width, changes nothing.
void ShrinkFontToFit(TCanvas* Canvas, const UnicodeString& Text, const TRect& Rect) {
  const int avail = Rect.Width() - 2;
  int width = CanvasTextWidth(Canvas, Text);
  if (width <= avail || width <= 0) return;
  TFont* font = Canvas->GetFont();
  // First guess: the height scaled by the width ratio (sign kept, never 0,
  // which would mean "default size").
  int height = static_cast<int>(plat::Round(static_cast<double>(font->GetHeight()) / width * std::max(avail, 0)));
  if (height == 0) height = font->GetHeight() < 0 ? -1 : 1;
  font->SetHeight(height);
  width = CanvasTextWidth(Canvas, Text);
  // Then step the magnitude down by one until the text fits, the height
  // would reach 0, or the width stops changing.
  while (width > Rect.Width()) {
    const int h = font->GetHeight();
    // Moves towards zero from either sign: -10 becomes -9, and 10 becomes 9.
    const int next = h < 0 ? h + 1 : h - 1;
    if (next == 0) break;
    font->SetHeight(next);
    const int w = CanvasTextWidth(Canvas, Text);
    if (w == width) break;
    width = w;
  }
}

void DrawHintMarker(TCanvas* Canvas, const TRect& Rect) {
  // Colours are stored with red in the low byte, so 0x0000FF is red. Pen and brush keep this
  // colour after the call.
  Canvas->GetPen()->SetColor(0x0000FF);
  Canvas->GetBrush()->SetColor(0x0000FF);
  // For Right = 100 and Top = 0 the corners are (95, 1), (99, 1) and (99, 5).
  const TPoint pts[3] = {TPoint(Rect.Right - 5, Rect.Top + 1), TPoint(Rect.Right - 1, Rect.Top + 1),
                         TPoint(Rect.Right - 1, Rect.Top + 5)};
  Canvas->Polygon(pts);
}

int SetRichLineSpacing(plat::HWND Handle, int Twips) {
  plat::PARAFORMAT2 PF;
  PF.cbSize = sizeof(plat::PARAFORMAT2);
  // The mask makes the control take only the line spacing, so the fields not set here have no
  // effect.
  PF.dwMask = plat::PFM_LINESPACING;
  // Rule 3 reads dyLineSpacing as twips, 1/1440 inch: 240 asks for 12 points. Rule 0 ignores that
  // field.
  PF.bLineSpacingRule = Twips != 0 ? 3 : 0;
  PF.dyLineSpacing = Twips;
  return static_cast<int>(
      plat::SendMessage(Handle, plat::EM_SETPARAFORMAT, 0, reinterpret_cast<plat::LPARAM>(&PF)));
}

}  // namespace velt
