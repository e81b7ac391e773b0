// Logical fonts, text metrics, text output and DrawText.

#include <algorithm>

#include "platform/gdi/GdiInternal.h"

namespace plat::gdi {

FontObj::~FontObj() {
  if (Desc) pango_font_description_free(Desc);
}

namespace {
FontObj* MakeStockFont(LONG height, LONG weight, const char16_t* face) {
  auto* f = new FontObj;
  f->Log.lfHeight = height;
  f->Log.lfWeight = weight;
  std::u16string_view fv(face);
  std::copy(fv.begin(), fv.end(), f->Log.lfFaceName);
  f->FStock = true;
  Register(f);
  return f;
}
}  // namespace

FontObj* StockFont(int index) {
  std::lock_guard g(Lock());
  static FontObj* sys = MakeStockFont(16, FW_BOLD, u"System");
  static FontObj* gui = MakeStockFont(-11, FW_NORMAL, u"MS Shell Dlg");
  static FontObj* fixed = MakeStockFont(-12, FW_NORMAL, u"Courier New");
  static FontObj* var = MakeStockFont(-12, FW_NORMAL, u"MS Sans Serif");
  switch (index) {
    case DEFAULT_GUI_FONT: return gui;
    case OEM_FIXED_FONT: case ANSI_FIXED_FONT: case SYSTEM_FIXED_FONT: return fixed;
    case ANSI_VAR_FONT: return var;
    default: return sys;
  }
}

}  // namespace plat::gdi

namespace plat {
using namespace gdi;

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) return nullptr;
  auto* f = new FontObj;
  f->Log = *lf;
  f->Log.lfFaceName[LF_FACESIZE - 1] = 0;
  Register(f);
  return f;
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR face) {
  LOGFONTW lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = BYTE(italic ? 1 : 0);
  lf.lfUnderline = BYTE(underline ? 1 : 0);
  lf.lfStrikeOut = BYTE(strikeOut ? 1 : 0);
  lf.lfCharSet = BYTE(charSet);
  lf.lfOutPrecision = BYTE(outPrecision);
  lf.lfClipPrecision = BYTE(clipPrecision);
  lf.lfQuality = BYTE(quality);
  lf.lfPitchAndFamily = BYTE(pitchAndFamily);
  if (face)
    for (int i = 0; i < LF_FACESIZE - 1 && face[i]; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

}  // namespace plat
