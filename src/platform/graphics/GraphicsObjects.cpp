/*
 * Implements fonts, pens and brushes as descriptions with a cached GDI handle. A typical setter
 * ignores an unchanged value, stores a new one, frees the handle and then raises OnChange, so a
 * listener that asks for the handle gets one built from the new description. Attributes that are
 * not part of the GDI object, such as a font's colour or a pen's mode, notify without freeing it.
 * SetHandle works the other way round: it adopts a handle and reads the description back from it.
 */
#include "platform/graphics/GraphicsObjects.h"

#include <algorithm>
#include <cstring>

#include "platform/graphics/Bitmap.h"

namespace plat {

const TFontData DefFontData = {-11, fpDefault, TFontStyles{}, DEFAULT_CHARSET, u"MS Sans Serif"};

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------
// TFont

TFont::TFont()
    : FName(DefFontData.Name),
      FHeight(DefFontData.Height),
      FStyle(DefFontData.Style),
      FCharset(DefFontData.Charset),
      FPitch(DefFontData.Pitch),
      FPixelsPerInch(GdiGetDisplayInfo().LogPixelsY) {}

TFont::~TFont() { FreeHandle(); }

// Clearing the field makes GetHandle build a new font. A handle value fetched earlier is no longer
// valid after this, so callers should ask again after a change.
void TFont::FreeHandle() {
  if (FHandle) {
    DeleteObject(FHandle);
    FHandle = nullptr;
  }
}

void TFont::Changed() {
  TGraphicsObject::Changed();
}

LOGFONTW TFont::GetLogFont() const {
  LOGFONTW lf{};
  lf.lfHeight = FHeight;
  // Width 0 lets GDI choose the width that suits the height.
  lf.lfWidth = 0;
  lf.lfEscapement = FOrientation;
  lf.lfOrientation = FOrientation;
  lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = FStyle.Contains(fsItalic) ? 1 : 0;
  lf.lfUnderline = FStyle.Contains(fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = FStyle.Contains(fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = FCharset;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = FPitch == fpVariable ? VARIABLE_PITCH : FPitch == fpFixed ? FIXED_PITCH : DEFAULT_PITCH;
  // The face name field holds LF_FACESIZE (32) units including the terminator, so a longer name is
  // cut to 31.
  std::size_t n = std::min<std::size_t>(FName.size(), LF_FACESIZE - 1);
  for (std::size_t i = 0; i < n; ++i) lf.lfFaceName[i] = FName[i];
  lf.lfFaceName[n] = 0;
  return lf;
}

HFONT TFont::GetHandle() {
  if (!FHandle) {
    LOGFONTW lf = GetLogFont();
    FHandle = CreateFontIndirectW(&lf);
  }
  return FHandle;
}

// On null, or a handle that GetObjectW cannot read, the description stays and only the cached
// handle is dropped; the next GetHandle rebuilds it. Colour and pixels per inch are kept in both
// cases, as a LOGFONT carries neither.
void TFont::SetHandle(HFONT Value) {
  if (Value == FHandle) return;
  LOGFONTW lf{};
  if (Value && GetObjectW(Value, sizeof lf, &lf)) {
    FreeHandle();
    FHandle = Value;
    FHeight = lf.lfHeight;
    FOrientation = lf.lfEscapement;
    FStyle.clear();
    // Weight is reduced to bold or not: 600 counts as normal, 700 as bold. The adopted handle
    // keeps its real weight until a change replaces it.
    if (lf.lfWeight >= FW_BOLD) FStyle.Include(fsBold);
    if (lf.lfItalic) FStyle.Include(fsItalic);
    if (lf.lfUnderline) FStyle.Include(fsUnderline);
    if (lf.lfStrikeOut) FStyle.Include(fsStrikeOut);
    FCharset = lf.lfCharSet;
    // The low two bits hold the pitch; the higher ones hold the font family, which is not kept.
    int pitch = lf.lfPitchAndFamily & 3;
    FPitch = pitch == VARIABLE_PITCH ? fpVariable : pitch == FIXED_PITCH ? fpFixed : fpDefault;
    FName.clear();
    for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) FName.push_back(lf.lfFaceName[i]);
  } else {
    FreeHandle();
  }
  Changed();
}

void TFont::SetName(const UnicodeString& Value) {
  if (Value.empty() || Value == FName) return;
  FName = Value;
  FreeHandle();
  Changed();
}

void TFont::SetHeight(int Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  FreeHandle();
  Changed();
}

// MulDiv rounds to the nearest integer: height -11 at 96 pixels per inch is 8.25 points and gives
// 8. A positive height gives a negative size.
int TFont::GetSize() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

// 8 points at 96 pixels per inch is 10.67 pixels, stored as height -11.
void TFont::SetSize(int Value) { SetHeight(-MulDiv(Value, FPixelsPerInch, 72)); }

void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  FreeHandle();
  Changed();
}

void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  // A LOGFONT has no colour, so the handle stays valid.
  FColor = Value;
  Changed();
}

void TFont::SetCharset(TFontCharset Value) {
  if (Value == FCharset) return;
  FCharset = Value;
  FreeHandle();
  Changed();
}

void TFont::SetPitch(TFontPitch Value) {
  if (Value == FPitch) return;
  FPitch = Value;
  FreeHandle();
  Changed();
}

void TFont::SetOrientation(int Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  FreeHandle();
  Changed();
}

// The target keeps its own pixels per inch. A source of height -11 at 96 is 8 points, which
// becomes -16 in a font at 144. A fully equal source returns without raising OnChange.
void TFont::Assign(TPersistent* Source) {
  if (auto* f = dynamic_cast<TFont*>(Source)) {
    if (f == this) return;
    // Height is kept in points when the two fonts' resolutions differ.
    int Height = f->FPixelsPerInch == FPixelsPerInch ? f->FHeight : -MulDiv(f->GetSize(), FPixelsPerInch, 72);
    // The handle stays when the logical font is the same (painters assign
    // the same font cell after cell).
    bool Same = FName == f->FName && FStyle == f->FStyle && FCharset == f->FCharset && FPitch == f->FPitch &&
                FOrientation == f->FOrientation && FHeight == Height;
    if (Same && FColor == f->FColor) return;
    FName = f->FName;
    FStyle = f->FStyle;
    FCharset = f->FCharset;
    FPitch = f->FPitch;
    FOrientation = f->FOrientation;
    FColor = f->FColor;
    FHeight = Height;
    if (!Same) FreeHandle();
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------
// TPen

int PenModeToRop2(TPenMode Mode) {
  // Indexed by the mode's value, so the entries must keep the order of TPenMode; pmCopy is 4 and
  // finds R2_COPYPEN. Values outside 0 to 15 also give R2_COPYPEN.
  static const int kRop2[] = {R2_BLACK,      R2_WHITE,       R2_NOP,         R2_NOT,
                              R2_COPYPEN,    R2_NOTCOPYPEN,  R2_MERGEPENNOT, R2_MASKPENNOT,
                              R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                              R2_MASKPEN,    R2_NOTMASKPEN,  R2_XORPEN,      R2_NOTXORPEN};
  int i = static_cast<int>(Mode);
  return (i >= 0 && i < 16) ? kRop2[i] : R2_COPYPEN;
}

TPen::~TPen() { FreeHandle(); }

void TPen::FreeHandle() {
  if (FHandle) {
    DeleteObject(FHandle);
    FHandle = nullptr;
  }
}

HPEN TPen::GetHandle() {
  // The style is passed as a plain number, so TPenStyle has to keep the numbering of GDI's PS_
  // constants.
  if (!FHandle) FHandle = CreatePen(static_cast<int>(FStyle), FWidth, ColorToRGB(FColor));
  return FHandle;
}

// If the value is null or cannot be read as a LOGPEN, it is not adopted: the description stays and
// the next GetHandle creates a pen from it.
void TPen::SetHandle(HPEN Value) {
  if (Value == FHandle) return;
  LOGPEN lp{};
  FreeHandle();
  if (Value && GetObjectW(Value, sizeof lp, &lp)) {
    FHandle = Value;
    // The masked style can reach 15, so it is limited to the seven values 0 to 6; 8, for example,
    // becomes 6.
    FStyle = static_cast<TPenStyle>(std::clamp<int>(static_cast<int>(lp.lopnStyle & 0xF), 0, 6));
    FWidth = lp.lopnWidth.X;
    FColor = static_cast<TColor>(lp.lopnColor);
  }
  Changed();
}

void TPen::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  FreeHandle();
  Changed();
}

void TPen::SetWidth(int Value) {
  // Negative widths are ignored without an error. Zero is accepted, and GDI draws such a pen one
  // pixel wide.
  if (Value < 0 || Value == FWidth) return;
  FWidth = Value;
  FreeHandle();
  Changed();
}

void TPen::SetStyle(TPenStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  FreeHandle();
  Changed();
}

void TPen::SetMode(TPenMode Value) {
  if (Value == FMode) return;
  // The mode is no argument of CreatePen, so the handle is kept.
  FMode = Value;
  Changed();
}

// Raises OnChange even when both pens were already equal, unlike TFont::Assign.
void TPen::Assign(TPersistent* Source) {
  if (auto* p = dynamic_cast<TPen*>(Source)) {
    if (p == this) return;
    FColor = p->FColor;
    FWidth = p->FWidth;
    FStyle = p->FStyle;
    FMode = p->FMode;
    FreeHandle();
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------
// TBrush

TBrush::~TBrush() { FreeHandle(); }

void TBrush::FreeHandle() {
  if (FHandle) {
    DeleteObject(FHandle);
    FHandle = nullptr;
  }
}

HBRUSH TBrush::GetHandle() {
  if (!FHandle) {
    // A non-empty bitmap takes precedence over style and colour; an empty one is passed over.
    if (FBitmap && !FBitmap->GetEmpty()) {
      FHandle = CreatePatternBrush(FBitmap->GetHandle());
    } else {
      LOGBRUSH lb{};
      lb.lbColor = ColorToRGB(FColor);
      switch (FStyle) {
        case bsSolid: lb.lbStyle = BS_SOLID; break;
        case bsClear: lb.lbStyle = BS_NULL; break;
        default:
          lb.lbStyle = BS_HATCHED;
          // Hatch numbers count from bsHorizontal, which maps to 0 (HS_HORIZONTAL).
          lb.lbHatch = static_cast<int>(FStyle) - static_cast<int>(bsHorizontal);
          break;
      }
      FHandle = CreateBrushIndirect(&lb);
    }
  }
  return FHandle;
}

void TBrush::SetHandle(HBRUSH Value) {
  if (Value == FHandle) return;
  FreeHandle();
  FHandle = Value;
  LOGBRUSH lb{};
  if (Value && GetObjectW(Value, sizeof lb, &lb)) {
    FColor = static_cast<TColor>(lb.lbColor);
    if (lb.lbStyle == BS_NULL) FStyle = bsClear;
    else if (lb.lbStyle == BS_HATCHED) FStyle = static_cast<TBrushStyle>(bsHorizontal + std::clamp<int>(int(lb.lbHatch), 0, 5));
    else FStyle = bsSolid;
  }
  Changed();
}

void TBrush::SetColor(TColor Value) {
  // A clear brush passes this test even with an unchanged colour, because the call still has to
  // turn it solid.
  if (Value == FColor && FStyle != bsClear) return;
  FColor = Value;
  if (FStyle == bsClear) FStyle = bsSolid;
  FreeHandle();
  Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  // GetHandle prefers the bitmap to the style, so a bitmap left in place would keep the brush from
  // becoming clear.
  if (FStyle == bsClear) FBitmap = nullptr;
  FreeHandle();
  Changed();
}

// Has no test for an unchanged pointer: setting the same bitmap again rebuilds the pattern from
// its present content.
void TBrush::SetBitmap(TBitmap* Value) {
  FBitmap = Value;
  FreeHandle();
  Changed();
}

void TBrush::Assign(TPersistent* Source) {
  if (auto* b = dynamic_cast<TBrush*>(Source)) {
    if (b == this) return;
    FColor = b->FColor;
    FStyle = b->FStyle;
    // Both brushes now refer to the same bitmap, which has to outlive its use by either.
    FBitmap = b->FBitmap;
    FreeHandle();
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

}  // namespace plat
