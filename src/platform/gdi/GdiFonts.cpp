/*
 * Turns fontconfig's list of installed faces into families and replays them through a GDI-style
 * enumeration callback. ReadFamilies merges faces by folded name and derives character sets from
 * letters each face covers. GdiFontFamilies stores that result on first use, and GdiReloadFontList
 * discards it; both hold FontLock while touching the stored list. EnumFontFamiliesExW works on its
 * own copy with the lock released, filtering by name and character set and building fresh
 * structures for each call.
 */
#include "platform/gdi/GdiFonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "platform/system/SysUtils.h"

namespace plat {

namespace {

std::mutex& FontLock() {
  static std::mutex m;
  return m;
}

// An unset optional means the fonts have not been read. Read or change it only while holding
// FontLock.
std::optional<std::vector<GdiFontFamily>>& Kept() {
  static std::optional<std::vector<GdiFontFamily>> list;
  return list;
}

// A character set is reported when the font covers a letter typical of it.
struct CharSetProbe {
  BYTE charSet;
  FcChar32 a;
  FcChar32 b;
};
// Sets sharing a first letter are told apart by the second: a font with 0x41 and 0xE9 but no
// 0x0159 gets ANSI_CHARSET and not EASTEUROPE_CHARSET.
constexpr CharSetProbe kProbes[] = {
    {ANSI_CHARSET, 0x41, 0xE9},        {EASTEUROPE_CHARSET, 0x41, 0x0159}, {RUSSIAN_CHARSET, 0x0416, 0x0436},
    {GREEK_CHARSET, 0x03A9, 0x03C9},  {TURKISH_CHARSET, 0x41, 0x011F},    {HEBREW_CHARSET, 0x05D0, 0x05D1},
    {ARABIC_CHARSET, 0x0627, 0x0628}, {BALTIC_CHARSET, 0x41, 0x0117},     {THAI_CHARSET, 0x0E01, 0x0E02},
    {GB2312_CHARSET, 0x4E2D, 0x6587}, {CHINESEBIG5_CHARSET, 0x4E2D, 0x9AD4}, {SHIFTJIS_CHARSET, 0x3042, 0x30A2},
    {HANGEUL_CHARSET, 0xAC00, 0xD55C},
};

// The result is never empty, because the enumeration makes no call for a family without character
// sets. Both letters of a probe must be present, so a font having 0x41 but none of the second
// letters ends up as SYMBOL_CHARSET.
std::vector<BYTE> CharSetsOf(FcCharSet* cs) {
  std::vector<BYTE> out;
  if (!cs) return {SYMBOL_CHARSET};
  for (const auto& p : kProbes)
    if (FcCharSetHasChar(cs, p.a) && FcCharSetHasChar(cs, p.b)) out.push_back(p.charSet);
  // A font without Latin, Cyrillic, Greek or CJK letters is a symbol font.
  if (out.empty()) out.push_back(SYMBOL_CHARSET);
  return out;
}

std::vector<GdiFontFamily> ReadFamilies() {
  std::vector<GdiFontFamily> out;
  FcPattern* pat = FcPatternCreate();
  // The listed patterns carry only the properties named here, so a new FcPatternGet call below
  // needs its property added. The null ends the argument list.
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_OUTLINE, FC_SPACING, FC_CHARSET, FC_PIXEL_SIZE, nullptr);
  FcFontSet* fs = (pat && os) ? FcFontList(nullptr, pat, os) : nullptr;
  // Holds positions rather than pointers, since push_back may move the entries. The positions stop
  // being valid once the list is sorted.
  std::map<UnicodeString, size_t> index;  // folded name -> entry
  if (fs) {
    for (int i = 0; i < fs->nfont; ++i) {
      FcPattern* p = fs->fonts[i];
      FcChar8* fam = nullptr;
      if (FcPatternGetString(p, FC_FAMILY, 0, &fam) != FcResultMatch || !fam || !*fam) continue;
      UnicodeString name = Utf8ToUnicode(reinterpret_cast<const char*>(fam));
      // Face names hold at most LF_FACESIZE - 1 characters.
      if (name.size() >= static_cast<size_t>(LF_FACESIZE)) continue;
      UnicodeString key = AnsiUpperCase(name);
      auto it = index.find(key);
      if (it == index.end()) {
        it = index.emplace(key, out.size()).first;
        GdiFontFamily f;
        f.Name = name;
        out.push_back(std::move(f));
        // Only the first face found for a family sets Scalable; without the property it keeps its
        // default, true.
        FcBool outline = FcTrue;
        if (FcPatternGetBool(p, FC_OUTLINE, 0, &outline) == FcResultMatch) out.back().Scalable = outline == FcTrue;
      }
      GdiFontFamily& f = out[it->second];
      // A face without a spacing value leaves FixedPitch as it was.
      int spacing = FC_PROPORTIONAL;
      if (FcPatternGetInteger(p, FC_SPACING, 0, &spacing) == FcResultMatch)
        f.FixedPitch = spacing == FC_MONO || spacing == FC_CHARCELL;
      // The character set and the strings read here belong to the pattern, so they are not freed
      // singly and must not be used after FcFontSetDestroy.
      FcCharSet* cs = nullptr;
      FcPatternGetCharSet(p, FC_CHARSET, 0, &cs);
      for (BYTE c : CharSetsOf(cs))
        if (std::find(f.CharSets.begin(), f.CharSets.end(), c) == f.CharSets.end()) f.CharSets.push_back(c);
      double px = 0;
      if (!f.Scalable && FcPatternGetDouble(p, FC_PIXEL_SIZE, 0, &px) == FcResultMatch && px >= 1) {
        // Rounds to the nearest pixel: 12.6 becomes 13, and 12.4 becomes 12.
        const int size = static_cast<int>(px + 0.5);
        if (std::find(f.PixelSizes.begin(), f.PixelSizes.end(), size) == f.PixelSizes.end())
          f.PixelSizes.push_back(size);
      }
      FcChar8* style = nullptr;
      if (FcPatternGetString(p, FC_STYLE, 0, &style) == FcResultMatch && style) {
        UnicodeString st = Utf8ToUnicode(reinterpret_cast<const char*>(style));
        if (std::find(f.Styles.begin(), f.Styles.end(), st) == f.Styles.end()) f.Styles.push_back(st);
      }
    }
    FcFontSetDestroy(fs);
  }
  if (os) FcObjectSetDestroy(os);
  if (pat) FcPatternDestroy(pat);
  std::sort(out.begin(), out.end(),
            [](const GdiFontFamily& a, const GdiFontFamily& b) { return AnsiCompareText(a.Name, b.Name) < 0; });
  // Styles stay in the order found, and the enumeration reports the first one.
  for (auto& f : out) {
    std::sort(f.CharSets.begin(), f.CharSets.end());
    std::sort(f.PixelSizes.begin(), f.PixelSizes.end());
  }
  return out;
}

// The size counts the terminator and must be at least 1. With size 32, a 40-character string is
// cut to 31 characters and dest[31] gets the zero.
void CopyName(WCHAR* dest, size_t size, const UnicodeString& s) {
  size_t n = std::min(s.size(), size - 1);
  std::copy_n(s.data(), n, dest);
  dest[n] = 0;
}

// Covers each set in kProbes plus SYMBOL_CHARSET; a set added there without a case here would be
// reported with an empty script name.
UnicodeString ScriptName(BYTE cs) {
  switch (cs) {
    case ANSI_CHARSET: return u"Western";
    case EASTEUROPE_CHARSET: return u"Central European";
    case RUSSIAN_CHARSET: return u"Cyrillic";
    case GREEK_CHARSET: return u"Greek";
    case TURKISH_CHARSET: return u"Turkish";
    case HEBREW_CHARSET: return u"Hebrew";
    case ARABIC_CHARSET: return u"Arabic";
    case BALTIC_CHARSET: return u"Baltic";
    case THAI_CHARSET: return u"Thai";
    case GB2312_CHARSET: return u"CHINESE_GB2312";
    case CHINESEBIG5_CHARSET: return u"CHINESE_BIG5";
    case SHIFTJIS_CHARSET: return u"Japanese";
    case HANGEUL_CHARSET: return u"Hangul";
    case SYMBOL_CHARSET: return u"Symbol";
    default: return u"";
  }
}

}  // namespace

// An empty result is kept too, so a system without fonts is not read again on each call. The
// reference refers to the kept list, which GdiReloadFontList destroys.
const std::vector<GdiFontFamily>& GdiFontFamilies() {
  std::lock_guard g(FontLock());
  if (!Kept()) Kept() = ReadFamilies();
  return *Kept();
}

void GdiReloadFontList() {
  // The mutex is not recursive, so nothing run under it may call GdiFontFamilies. Holding it
  // across both steps keeps a reader from refilling the list before fontconfig has been updated.
  std::lock_guard g(FontLock());
  Kept().reset();
  FcInitBringUptoDate();
}

int EnumFontFamiliesExW(HDC, const LOGFONTW* lf, const FONTENUMPROCW& proc, LPARAM lParam, DWORD) {
  if (!proc) return 0;
  BYTE wantSet = lf ? lf->lfCharSet : BYTE(DEFAULT_CHARSET);
  UnicodeString face = lf ? UnicodeString(lf->lfFaceName) : UnicodeString();
  // The callback may change the font list (a font-change notice): enumerate a copy.
  std::vector<GdiFontFamily> families = GdiFontFamilies();
  int result = 1;
  for (const GdiFontFamily& f : families) {
    if (!face.empty() && AnsiCompareText(face, f.Name) != 0) continue;
    // A bitmap family comes once per strike; without known strikes, once.
    std::vector<int> heights = f.Scalable || f.PixelSizes.empty() ? std::vector<int>{16} : f.PixelSizes;
    // Strikes vary fastest: two character sets and strikes 10 and 12 give four calls, the first
    // set at 10 and 12, then the second.
    for (BYTE cs : f.CharSets) {
      if (wantSet != DEFAULT_CHARSET && cs != wantSet) continue;
      for (int height : heights) {
        ENUMLOGFONTEXW e;
        e.elfLogFont.lfHeight = height;
        e.elfLogFont.lfCharSet = cs;
        e.elfLogFont.lfOutPrecision = f.Scalable ? OUT_STROKE_PRECIS : OUT_STRING_PRECIS;
        e.elfLogFont.lfClipPrecision = CLIP_STROKE_PRECIS;
        e.elfLogFont.lfQuality = DRAFT_QUALITY;
        e.elfLogFont.lfPitchAndFamily = static_cast<BYTE>(f.FixedPitch ? FIXED_PITCH : VARIABLE_PITCH);
        CopyName(e.elfLogFont.lfFaceName, LF_FACESIZE, f.Name);
        CopyName(e.elfFullName, LF_FULLFACESIZE, f.Name);
        CopyName(e.elfStyle, LF_FACESIZE, f.Styles.empty() ? UnicodeString(u"Regular") : f.Styles.front());
        CopyName(e.elfScript, LF_FACESIZE, ScriptName(cs));
        TEXTMETRICW tm;
        tm.tmHeight = height;
        tm.tmInternalLeading = 0;
        tm.tmWeight = FW_NORMAL;
        tm.tmCharSet = cs;
        // Variable pitch sets TMPF_FIXED_PITCH; an outline face is a TrueType
        // and a vector font.
        tm.tmPitchAndFamily =
            static_cast<BYTE>((f.FixedPitch ? 0 : TMPF_FIXED_PITCH) | (f.Scalable ? TMPF_TRUETYPE | TMPF_VECTOR : 0));
        DWORD type = f.Scalable ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE;
        // The callback gets the address of the first member of e, which lets it reach the full
        // name, style and script by a cast. Both structures are locals, valid only during the
        // call.
        result = proc(&e.elfLogFont, &tm, type, lParam);
        // Only 0 ends all the loops; a negative value lets them go on.
        if (result == 0) return 0;
      }
    }
  }
  return result;
}

}  // namespace plat
