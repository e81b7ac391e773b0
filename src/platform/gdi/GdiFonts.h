#pragma once
// The installed font families (fontconfig), enumerated the way the system
// reports them: one entry per family and character set.

#include <functional>

#include "platform/gdi/Gdi.h"

namespace plat {

constexpr DWORD RASTER_FONTTYPE = 0x0001;
constexpr DWORD DEVICE_FONTTYPE = 0x0002;
constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;
constexpr int LF_FULLFACESIZE = 64;

struct ENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE] = {0};
  WCHAR elfStyle[LF_FACESIZE] = {0};
  WCHAR elfScript[LF_FACESIZE] = {0};
};

// Called once per family and character set; returning 0 stops the
// enumeration. fontType: TRUETYPE_FONTTYPE for scalable outline fonts,
// RASTER_FONTTYPE for bitmap fonts. The LOGFONTW is an ENUMLOGFONTEXW.
using FONTENUMPROCW = std::function<int(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD fontType, LPARAM lParam)>;

// lf selects: lfCharSet DEFAULT_CHARSET means every character set, another
// value only families that cover it; an empty lfFaceName means every family,
// a name only that family (compared without regard to case). Families come
// in name order. A bitmap family is reported once per strike and character
// set, its TEXTMETRICW carrying the strike's pixel height (no internal
// leading); an outline family once per character set. Returns the last value the callback returned (1 when it was
// never called). hdc may be null (the screen).
int EnumFontFamiliesExW(HDC hdc, const LOGFONTW* lf, const FONTENUMPROCW& proc, LPARAM lParam, DWORD flags);

// What the enumeration knows of one installed family.
struct GdiFontFamily {
  UnicodeString Name;
  bool Scalable = true;        // outline font (reported as TrueType)
  bool FixedPitch = false;
  std::vector<BYTE> CharSets;  // in the order they are reported
  std::vector<UnicodeString> Styles;  // "Regular", "Bold", ... as installed
  std::vector<int> PixelSizes;  // a bitmap family's strikes in pixels, ascending
};
// The installed families, read once and kept until GdiReloadFontList.
const std::vector<GdiFontFamily>& GdiFontFamilies();
// Drops the kept list and asks fontconfig to read the font folders again.
void GdiReloadFontList();

}  // namespace plat
