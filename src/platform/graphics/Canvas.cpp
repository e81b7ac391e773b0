/*
 * Wraps GDI drawing calls so that the device context and tools are prepared on demand. A typical
 * drawing method fires Changing, asks RequiredState for the tools it depends on, calls GDI and
 * fires Changed. FState records which tools are selected in FHandle; editing a font, pen or brush
 * clears its flag through the OnChange hooks, and the next call needing it selects it again.
 * Replacing the handle clears all flags, because a new device context has none of the tools
 * selected.
 */
#include "platform/graphics/Canvas.h"

#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphic.h"

namespace plat {

// Each set member is used as an index into the table, so the table must keep the order of
// TTextFormats. For example, {tfCenter, tfSingleLine} gives DT_CENTER | DT_SINGLELINE. The closing
// 0 belongs to tfComposited, which adds no DT_ flag.
UINT TextFormatToFlags(TTextFormat Format) {
  static const UINT kFlags[] = {DT_BOTTOM,       DT_CALCRECT,     DT_CENTER,     DT_EDITCONTROL,
                                DT_END_ELLIPSIS, DT_PATH_ELLIPSIS, DT_EXPANDTABS, DT_EXTERNALLEADING,
                                DT_LEFT,         DT_MODIFYSTRING, DT_NOCLIP,     DT_NOPREFIX,
                                DT_RIGHT,        DT_RTLREADING,   DT_SINGLELINE, DT_TOP,
                                DT_VCENTER,      DT_WORDBREAK,    DT_HIDEPREFIX, DT_NOFULLWIDTHCHARBREAK,
                                DT_PREFIXONLY,   DT_TABSTOP,      DT_WORD_ELLIPSIS, 0};
  UINT f = 0;
  for (TTextFormats t : Format) f |= kFlags[static_cast<int>(t)];
  return f;
}

TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {
  // The hooks capture this, so they rely on the canvas staying at one address for the life of its
  // tools.
  FFont->OnChange = [this](TObject* s) { FontChanged(s); };
  FPen->OnChange = [this](TObject* s) { PenChanged(s); };
  FBrush->OnChange = [this](TObject* s) { BrushChanged(s); };
}

// Runs before the members are destroyed, so the font, pen and brush still exist while they are
// being taken out of the device context.
TCanvas::~TCanvas() { SetHandle(nullptr); }

HDC TCanvas::GetHandle() {
  // Code that draws on the handle directly finds the canvas's tools selected.
  Changing();
  RequiredState(TCanvasState{csHandleValid, csFontValid, csPenValid, csBrushValid});
  return FHandle;
}

void TCanvas::SetHandle(HDC Value) {
  if (FHandle == Value) return;
  // The old context must be left with stock objects, otherwise it would keep the canvas's tools
  // selected after the canvas has let go of it.
  if (FHandle) DeselectHandles();
  FHandle = Value;
  FState.clear();
  if (Value) FState.Include(csHandleValid);
}

void TCanvas::DeselectHandles() {
  // Does nothing when no tool flag is set. csHandleValid survives, as the handle itself stays
  // attached.
  if (FHandle && !(FState - TCanvasState{csHandleValid}).empty()) {
    SelectObject(FHandle, GetStockObject(BLACK_PEN));
    SelectObject(FHandle, GetStockObject(HOLLOW_BRUSH));
    SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
    FState = FState - TCanvasState{csPenValid, csBrushValid, csFontValid};
  }
}

void TCanvas::RequiredState(TCanvasState ReqState) {
  // Only the missing states are worked on, so repeated drawing with unchanged tools returns at the
  // next line.
  TCanvasState needed = ReqState - FState;
  if (needed.empty()) return;
  // The handle comes first because the tool steps below select into FHandle. An override of
  // CreateHandle has to attach a context through SetHandle; if FHandle is still null afterwards,
  // the call throws before any drawing.
  if (needed.Contains(csHandleValid)) {
    CreateHandle();
    if (!FHandle) throw EInvalidOperation(u"Canvas does not allow drawing");
    FState.Include(csHandleValid);
  }
  if (needed.Contains(csFontValid)) CreateFont();
  if (needed.Contains(csPenValid)) CreatePen();
  if (needed.Contains(csBrushValid)) CreateBrush();
}

void TCanvas::CreateFont() {
  SelectObject(FHandle, FFont->GetHandle());
  // The text colour belongs to the device context and not to the GDI font, so it is set along with
  // the selection.
  SetTextColor(FHandle, ColorToRGB(FFont->GetColor()));
  FState.Include(csFontValid);
}

void TCanvas::CreatePen() {
  SelectObject(FHandle, FPen->GetHandle());
  // The pen mode is likewise device context state, and a change of mode takes effect only when
  // this runs again.
  SetROP2(FHandle, PenModeToRop2(FPen->GetMode()));
  FState.Include(csPenValid);
}

void TCanvas::CreateBrush() {
  HBRUSH b = FBrush->GetHandle();
  SelectObject(FHandle, b);
  // The background colour and mode also govern text and the gaps of styled pens, which is why text
  // and line calls ask for csBrushValid. A solid brush gives text a filled background; other
  // styles leave it transparent.
  if (FBrush->GetStyle() == bsSolid) {
    SetBkColor(FHandle, ColorToRGB(FBrush->GetColor()));
    SetBkMode(FHandle, OPAQUE);
  } else {
    // Hatch brushes leave the gaps alone.
    SetBkColor(FHandle, ~ColorToRGB(FBrush->GetColor()) & 0xFFFFFF);
    // The colour set above is the brush colour with its 24 bits inverted, for example 0x0000FF
    // becomes 0xFFFF00.
    SetBkMode(FHandle, TRANSPARENT);
  }
  FState.Include(csBrushValid);
}

// Swaps in a stock font so the device context no longer holds the previous one, and leaves the
// reselection to the next RequiredState. With the flag clear there is nothing to undo, which also
// covers a null handle. PenChanged and BrushChanged work alike.
void TCanvas::FontChanged(TObject*) {
  if (FState.Contains(csFontValid)) {
    FState.Exclude(csFontValid);
    SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
  }
}

void TCanvas::PenChanged(TObject*) {
  if (FState.Contains(csPenValid)) {
    FState.Exclude(csPenValid);
    SelectObject(FHandle, GetStockObject(BLACK_PEN));
  }
}

void TCanvas::BrushChanged(TObject*) {
  if (FState.Contains(csBrushValid)) {
    FState.Exclude(csBrushValid);
    SelectObject(FHandle, GetStockObject(HOLLOW_BRUSH));
  }
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

TPoint TCanvas::GetPenPos() {
  RequiredState(TCanvasState{csHandleValid});
  TPoint p;
  GetCurrentPositionEx(FHandle, &p);
  return p;
}

TCanvasOrientation TCanvas::GetCanvasOrientation() {
  // Without a handle the answer is left-to-right; asking does not create a context.
  if (FHandle && (GetTextAlign(FHandle) & TA_RTLREADING)) return coRightToLeft;
  return coLeftToRight;
}

TRect TCanvas::GetClipRect() {
  RequiredState(TCanvasState{csHandleValid});
  TRect r;
  GetClipBox(FHandle, &r);
  return r;
}

TColor TCanvas::GetPixel(int X, int Y) {
  RequiredState(TCanvasState{csHandleValid});
  // The ::plat:: prefix reaches the GDI function; a bare GetPixel would find this member instead.
  return static_cast<TColor>(::plat::GetPixel(FHandle, X, Y));
}

void TCanvas::SetPixel(int X, int Y, TColor Value) {
  Changing();
  RequiredState(TCanvasState{csHandleValid, csPenValid});
  ::plat::SetPixel(FHandle, X, Y, ColorToRGB(Value));
  Changed();
}

void TCanvas::MoveTo(int X, int Y) {
  RequiredState(TCanvasState{csHandleValid});
  ::plat::MoveToEx(FHandle, X, Y, nullptr);
}

void TCanvas::LineTo(int X, int Y) {
  Changing();
  // The brush is needed as well as the pen, because the background colour and mode decide how the
  // gaps of a dashed line look.
  RequiredState(TCanvasState{csHandleValid, csPenValid, csBrushValid});
  ::plat::LineTo(FHandle, X, Y);
  Changed();
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  Changing();
  RequiredState(TCanvasState{csHandleValid, csBrushValid, csPenValid});
  ::plat::Rectangle(FHandle, X1, Y1, X2, Y2);
  Changed();
}

void TCanvas::FillRect(const TRect& R) {
  Changing();
  RequiredState(TCanvasState{csHandleValid, csBrushValid});
  ::plat::FillRect(FHandle, &R, FBrush->GetHandle());
  Changed();
}

void TCanvas::FrameRect(const TRect& R) {
  Changing();
  RequiredState(TCanvasState{csHandleValid, csBrushValid});
  ::plat::FrameRect(FHandle, &R, FBrush->GetHandle());
  Changed();
}

void TCanvas::Polygon(std::span<const TPoint> Points) {
  Changing();
  RequiredState(TCanvasState{csHandleValid, csPenValid, csBrushValid});
  ::plat::Polygon(FHandle, Points.data(), static_cast<int>(Points.size()));
  Changed();
}

void TCanvas::Polyline(std::span<const TPoint> Points) {
  Changing();
  RequiredState(TCanvasState{csHandleValid, csPenValid, csBrushValid});
  ::plat::Polyline(FHandle, Points.data(), static_cast<int>(Points.size()));
  Changed();
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
  Changing();
  RequiredState(TCanvasState{csHandleValid, csPenValid, csBrushValid});
  ::plat::Ellipse(FHandle, X1, Y1, X2, Y2);
  Changed();
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
  Changing();
  RequiredState(TCanvasState{csHandleValid, csPenValid, csBrushValid});
  ::plat::RoundRect(FHandle, X1, Y1, X2, Y2, X3, Y3);
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& R) {
  Changing();
  RequiredState(TCanvasState{csHandleValid, csBrushValid});
  ::plat::DrawFocusRect(FHandle, &R);
  Changed();
}

void TCanvas::TextOut(int X, int Y, const UnicodeString& Text) {
  Changing();
  RequiredState(TCanvasState{csHandleValid, csFontValid, csBrushValid});
  // Right-to-left text starts from its right end: with X = 10 and a width of 50 it is drawn from
  // 61.
  if (GetCanvasOrientation() == coRightToLeft) X += TextWidth(Text) + 1;
  ExtTextOutW(FHandle, X, Y, static_cast<UINT>(FTextFlags), nullptr, Text.data(), static_cast<int>(Text.size()),
              nullptr);
  // Leaves the pen position after the text, so left-to-right output at X = 10 with width 50 ends
  // at 60.
  MoveTo(X + TextWidth(Text), Y);
  Changed();
}

void TCanvas::TextRect(const TRect& Rect, int X, int Y, const UnicodeString& Text) {
  Changing();
  RequiredState(TCanvasState{csHandleValid, csFontValid, csBrushValid});
  UINT options = ETO_CLIPPED | static_cast<UINT>(FTextFlags);
  // ETO_OPAQUE fills Rect with the background colour, which CreateBrush took from the brush.
  if (FBrush->GetStyle() != bsClear) options |= ETO_OPAQUE;
  if ((FTextFlags & ETO_RTLREADING) && GetCanvasOrientation() == coRightToLeft) X += TextWidth(Text) + 1;
  ExtTextOutW(FHandle, X, Y, options, &Rect, Text.data(), static_cast<int>(Text.size()), nullptr);
  Changed();
}

void TCanvas::TextRect(TRect& Rect, UnicodeString& Text, TTextFormat TextFormat) {
  Changing();
  RequiredState(TCanvasState{csHandleValid, csFontValid, csBrushValid});
  UINT flags = TextFormatToFlags(TextFormat);
  if (TextFormat.Contains(tfModifyString)) {
    // The drawn (shortened) text may be longer than the original by the ellipsis.
    std::u16string buf = Text;
    // DrawTextW with DT_MODIFYSTRING may add up to four characters, so a 10-character text gets a
    // 14-character buffer. The length passed below remains the original one.
    buf.resize(buf.size() + 4, u'\0');
    DrawTextW(FHandle, buf.data(), static_cast<int>(Text.size()), &Rect, flags);
    // Reads up to the first null, which drops the unused padding.
    Text.assign(buf.c_str());
  } else {
    // Text's own storage is passed here, so the flag that permits writing to it is masked off.
    DrawTextW(FHandle, Text.data(), static_cast<int>(Text.size()), &Rect, flags & ~UINT(DT_MODIFYSTRING));
  }
  Changed();
}

TSize TCanvas::TextExtent(const UnicodeString& Text) {
  RequiredState(TCanvasState{csHandleValid, csFontValid});
  TSize s;
  GetTextExtentPoint32W(FHandle, Text.data(), static_cast<int>(Text.size()), &s);
  return s;
}

// A null or empty graphic is skipped silently. The graphic paints itself at its natural size;
// StretchDraw hands it the caller's rectangle instead.
void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
  if (Graphic && !Graphic->GetEmpty()) {
    Graphic->Draw(this, TRect(X, Y, X + Graphic->GetWidth(), Y + Graphic->GetHeight()));
  }
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic) {
  if (Graphic && !Graphic->GetEmpty()) Graphic->Draw(this, Rect);
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  Changing();
  // GDI uses the destination's text and background colours when it expands a monochrome source,
  // hence the font and brush.
  RequiredState(TCanvasState{csHandleValid, csFontValid, csBrushValid});
  // Going through the source's virtual RequiredState lets a bitmap canvas first take in bits
  // written through ScanLine. The source's background colour matters when copying colour to
  // monochrome.
  Canvas->RequiredState(TCanvasState{csHandleValid, csBrushValid});
  StretchBlt(FHandle, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Canvas->FHandle, Source.Left, Source.Top,
             Source.Width(), Source.Height(), FCopyMode);
  Changed();
}

void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color) {
  if (!Bitmap || Bitmap->GetEmpty()) return;
  Changing();
  RequiredState(TCanvasState{csHandleValid, csBrushValid});
  // Where the bitmap has Color the brush shows, elsewhere the bitmap: the
  // destination is built in a scratch bitmap of the destination's size.
  const int w = Dest.Width(), h = Dest.Height();
  if (w > 0 && h > 0) {
    TBitmap work;
    work.SetPixelFormat(pf32bit);
    work.SetSize(w, h);
    TCanvas* wc = work.GetCanvas();
    wc->GetBrush()->Assign(FBrush.get());
    // The brush fills the whole scratch picture first, so pixels skipped in the loop below keep
    // showing it.
    wc->FillRect(TRect(0, 0, w, h));
    const COLORREF key = ColorToRGB(Color);
    TCanvas* bc = Bitmap->GetCanvas();
    for (int y = 0; y < h; ++y) {
      // Nearest-pixel scaling with integer division: a source 2 rows high and h = 4 map y = 0, 1,
      // 2, 3 to rows 0, 0, 1, 1 below Source.Top.
      int sy = Source.Top + (Source.Height() * y) / h;
      for (int x = 0; x < w; ++x) {
        int sx = Source.Left + (Source.Width() * x) / w;
        // Source may reach beyond the bitmap; those positions keep the brush fill.
        if (sx < 0 || sy < 0 || sx >= Bitmap->GetWidth() || sy >= Bitmap->GetHeight()) continue;
        COLORREF c = static_cast<COLORREF>(bc->GetPixel(sx, sy)) & 0xFFFFFF;
        if (c != key) wc->SetPixel(x, y, static_cast<TColor>(c));
      }
    }
    BitBlt(FHandle, Dest.Left, Dest.Top, w, h, wc->GetHandle(), 0, 0, SRCCOPY);
  }
  Changed();
}

void TCanvas::Lock() {
  // The mutex is recursive, so one thread may nest locks, and each Lock or successful TryLock
  // needs its own Unlock on that thread. The count changes only while the mutex is held.
  FLock.lock();
  ++FLockCount;
}

bool TCanvas::TryLock() {
  if (!FLock.try_lock()) return false;
  ++FLockCount;
  return true;
}

void TCanvas::Unlock() {
  // Decremented before the release, while this thread still owns the mutex.
  --FLockCount;
  FLock.unlock();
}

}  // namespace plat
