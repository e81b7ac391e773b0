// Logical fonts mapped to installed fonts through fontconfig and Pango, text
// metrics, text output (ExtTextOutW) and formatted text (DrawTextW).

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/gdi/GdiCairo.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/ThreadTable.h"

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

// ---- Pango contexts ---------------------------------------------------------
struct Pango {
  PangoFontMap* Map = nullptr;
  PangoContext* Ctx = nullptr;      // anti-aliased
  PangoContext* MonoCtx = nullptr;  // for monochrome bitmaps
  Pango() {
    Map = pango_cairo_font_map_new();
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(Map), 96.0);
    Ctx = Make(CAIRO_ANTIALIAS_GRAY);
    MonoCtx = Make(CAIRO_ANTIALIAS_NONE);
  }
  PangoContext* Make(cairo_antialias_t aa) {
    PangoContext* c = pango_font_map_create_context(Map);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, aa);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
    pango_cairo_context_set_font_options(c, o);
    cairo_font_options_destroy(o);
    pango_context_set_round_glyph_positions(c, TRUE);
    PangoLanguage* lang = pango_language_from_string("zh-cn");
    pango_context_set_language(c, lang);
    return c;
  }
};

Pango& ThePango() {
  static Pango* p = new Pango;  // lives for the process, as fontconfig's own caches do
  return *p;
}

}  // namespace

PangoContext* TextContext() { return ThePango().Ctx; }

}  // namespace plat::gdi

// Fontconfig keeps its configuration and caches for the whole process and does
// not free them at exit (freeing them while Cairo's font cache still refers to
// them is unsafe). Leak checkers are told so.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:FcConfig\nleak:FcPattern\nleak:FcValue\n";
}

namespace plat::gdi {
namespace {

// ---- face names ----------------------------------------------------------------
constexpr const char* kSans = "DejaVu Sans";
constexpr const char* kMono = "DejaVu Sans Mono";
constexpr const char* kCjk = "WenQuanYi Micro Hei";
constexpr const char* kCjkMono = "WenQuanYi Micro Hei Mono";

std::string Lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

bool Installed(const std::string& family) {
  static std::map<std::string, bool> cache;
  auto it = cache.find(family);
  if (it != cache.end()) return it->second;
  bool found = false;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  if (pat) {
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    if (m) {
      FcChar8* name = nullptr;
      for (int i = 0; FcPatternGetString(m, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (Lower(reinterpret_cast<const char*>(name)) == Lower(family)) found = true;
      FcPatternDestroy(m);
    }
    FcPatternDestroy(pat);
  }
  cache[family] = found;
  return found;
}

bool IsCjkCharset(BYTE cs) {
  return cs == GB2312_CHARSET || cs == CHINESEBIG5_CHARSET || cs == SHIFTJIS_CHARSET || cs == HANGEUL_CHARSET;
}
}  // namespace

namespace {
// Characters that stand on the letter before them or are skipped over
// while shaping: marks and invisible format characters.
bool MarkLike(char32_t c) {
  if (c < 0x300) return c == 0xAD;
  switch (g_unichar_type(gunichar(c))) {
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
    case G_UNICODE_FORMAT:
      return true;
    default:
      return false;
  }
}
}  // namespace

bool BreakLongMarkRuns(std::u16string_view text, std::u16string& out) {
  int run = 0;
  bool broken = false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = text[i];
    std::size_t n = 1;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      n = 2;
    }
    if (!MarkLike(c)) {
      run = 0;
    } else if (++run > kMaxMarkRun) {
      if (!broken) out.assign(text);
      broken = true;
      for (std::size_t k = 0; k < n; ++k) out[i + k] = u'\u00A0';
      run = 0;
    }
    i += n;
  }
  return broken;
}

void ClipTo(cairo_t* cr, const Region& clip) {
  clip.ForEachRect([&](const TRect& r) { cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height()); });
  cairo_clip(cr);
}

}  // namespace plat::gdi

namespace plat {
using namespace gdi;

std::string GdiResolveFaceName(const UnicodeString& face, BYTE charSet) {
  std::lock_guard g(Lock());
  std::string name = UnicodeToUtf8(face);
  while (!name.empty() && name.front() == '@') name.erase(0, 1);  // vertical-writing names
  std::string low = Lower(name);
  static const char* const monoNames[] = {"courier new", "courier", "consolas", "lucida console", "fixedsys",
                                          "terminal", "dejavu sans mono", "system fixed"};
  static const char* const cjkNames[] = {"宋体", "simsun", "新宋体", "nsimsun", "黑体", "simhei", "微软雅黑",
                                         "microsoft yahei", "楷体", "楷体_gb2312", "kaiti", "仿宋", "仿宋_gb2312",
                                         "fangsong", "隶书", "lisu", "幼圆", "youyuan", "宋体-方正超大字符集",
                                         "mingliu", "细明体", "pmingliu", "新细明体", "ms gothic", "ms mincho",
                                         "wenquanyi micro hei", "文泉驿微米黑"};
  static const char* const cjkMonoNames[] = {"新宋体", "nsimsun", "wenquanyi micro hei mono"};
  std::string primary;
  for (auto* n : cjkMonoNames)
    if (low == n) primary = kCjkMono;
  if (primary.empty())
    for (auto* n : cjkNames)
      if (low == n) primary = kCjk;
  if (primary.empty())
    for (auto* n : monoNames)
      if (low == n) primary = kMono;
  if (primary.empty() && low == "dejavu sans") primary = kSans;
  if (primary.empty()) {
    static const char* const sansNames[] = {"ms sans serif", "ms shell dlg", "ms shell dlg 2", "tahoma", "arial",
                                            "default", "system", "segoe ui", "verdana", "helvetica",
                                            "microsoft sans serif", "times new roman", "ms serif", ""};
    bool known = false;
    for (auto* n : sansNames)
      if (low == n) known = true;
    if (!known && Installed(name)) primary = name;
    else primary = IsCjkCharset(charSet) ? kCjk : kSans;
  }
  // Characters missing from the primary font come from the other one.
  std::string fallback = (primary == kCjk || primary == kCjkMono) ? kSans : kCjk;
  return primary + "," + fallback;
}

}  // namespace plat

namespace plat::gdi {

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

namespace {
PangoWeight ToPangoWeight(LONG w) {
  if (w <= 0) return PANGO_WEIGHT_NORMAL;
  return PangoWeight(std::clamp<LONG>(w, 100, 1000));
}

UnicodeString FaceOf(const FontObj* f) {
  UnicodeString s;
  for (int i = 0; i < LF_FACESIZE && f->Log.lfFaceName[i]; ++i) s.push_back(f->Log.lfFaceName[i]);
  return s;
}

PangoFontMetrics* MetricsAt(PangoFontDescription* d) {
  PangoFont* font = pango_context_load_font(ThePango().Ctx, d);
  if (!font) return nullptr;
  PangoFontMetrics* m = pango_font_get_metrics(font, pango_language_from_string("en"));
  g_object_unref(font);
  return m;
}

int PixelsOf(int pangoUnits) { return int(std::lround(pangoUnits / double(PANGO_SCALE))); }
int PixelsOf(long long pangoUnits) {
  return int(std::clamp<long long>(std::llround(double(pangoUnits) / PANGO_SCALE), INT_MIN, INT_MAX));
}

// The realised description and metrics of each logical font seen, so that a
// font made again with the same attributes (a canvas recreating its font for
// every cell) is not measured again. They depend only on the logical font.
struct RealizedFont {
  PangoFontDescription* Desc;
  TEXTMETRICW Tm;
  int Id;  // names the logical font in layout keys; never reused
};
int gLastFontId = 0;

std::u16string LogFontKey(const LOGFONTW& lf) {
  std::u16string k;
  for (long long v : {(long long)lf.lfHeight, (long long)lf.lfWidth, (long long)lf.lfEscapement,
                      (long long)lf.lfOrientation, (long long)lf.lfWeight})
    for (int i = 0; i < 4; ++i) k.push_back(char16_t((unsigned long long)v >> (16 * i)));
  for (BYTE b : {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision, lf.lfClipPrecision,
                 lf.lfQuality, lf.lfPitchAndFamily})
    k.push_back(b);
  for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) k.push_back(lf.lfFaceName[i]);
  return k;
}

std::unordered_map<std::u16string, RealizedFont>& RealizedFonts() {
  static auto* fonts = new std::unordered_map<std::u16string, RealizedFont>;  // used under the GDI lock
  return *fonts;
}

void RealizeNew(FontObj* f);

void Realize(FontObj* f) {
  if (f->Desc) return;
  auto& fonts = RealizedFonts();
  std::u16string key = LogFontKey(f->Log);
  auto it = fonts.find(key);
  if (it == fonts.end()) {
    RealizeNew(f);
    if (fonts.size() >= 1024) {
      for (auto& e : fonts) pango_font_description_free(e.second.Desc);
      fonts.clear();
    }
    f->Id = ++gLastFontId;
    fonts.emplace(std::move(key), RealizedFont{pango_font_description_copy(f->Desc), f->Tm, f->Id});
    return;
  }
  f->Desc = pango_font_description_copy(it->second.Desc);
  f->Tm = it->second.Tm;
  f->Id = it->second.Id;
  f->Metrics = true;
}

// Whether the first installed family of a resolved family list is an
// outline face (families the enumeration does not know count as outline).
bool ScalableFace(const std::string& families) {
  const std::string first = Lower(families.substr(0, families.find(',')));
  for (const GdiFontFamily& fam : GdiFontFamilies())
    if (Lower(UnicodeToUtf8(fam.Name)) == first) return fam.Scalable;
  return true;
}

void RealizeNew(FontObj* f) {
  PangoFontDescription* d = pango_font_description_new();
  std::string families = GdiResolveFaceName(FaceOf(f), f->Log.lfCharSet);
  pango_font_description_set_family(d, families.c_str());
  pango_font_description_set_weight(d, ToPangoWeight(f->Log.lfWeight));
  pango_font_description_set_style(d, f->Log.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  LONG h = f->Log.lfHeight;
  if (h == 0) h = 16;
  double em;
  if (h < 0) {
    em = -double(h);
  } else {
    // A positive height is the cell height (ascent + descent).
    pango_font_description_set_absolute_size(d, 100.0 * PANGO_SCALE);
    PangoFontMetrics* m = MetricsAt(d);
    double cell = m ? double(pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m)) / PANGO_SCALE : 100.0;
    if (m) pango_font_metrics_unref(m);
    em = cell > 0 ? h * 100.0 / cell : h;
  }
  // Glyphs are at most 4,000 pixels: a larger cell height asked for is not
  // kept in the metrics either (its lines would pass the coordinates' range).
  const bool larger = em > 4000.0;
  em = std::clamp(em, 1.0, 4000.0);
  pango_font_description_set_absolute_size(d, em * PANGO_SCALE);
  f->Desc = d;
  // Metrics.
  TEXTMETRICW& tm = f->Tm;
  PangoFontMetrics* m = MetricsAt(d);
  int asc = m ? PixelsOf(pango_font_metrics_get_ascent(m)) : int(em);
  int desc = m ? PixelsOf(pango_font_metrics_get_descent(m)) : 0;
  if (f->Log.lfHeight > 0 && !larger && asc + desc != f->Log.lfHeight) desc = std::max(0, int(f->Log.lfHeight) - asc);
  tm.tmAscent = asc;
  tm.tmDescent = desc;
  tm.tmHeight = asc + desc;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - int(std::lround(em)));
  tm.tmExternalLeading = 0;
  tm.tmAveCharWidth = m ? std::max(1, PixelsOf(pango_font_metrics_get_approximate_char_width(m))) : int(em / 2);
  if (m) pango_font_metrics_unref(m);
  tm.tmWeight = f->Log.lfWeight > 0 ? f->Log.lfWeight : FW_NORMAL;
  tm.tmItalic = f->Log.lfItalic ? 1 : 0;
  tm.tmUnderlined = f->Log.lfUnderline ? 1 : 0;
  tm.tmStruckOut = f->Log.lfStrikeOut ? 1 : 0;
  bool mono = families.rfind(kMono, 0) == 0 || families.rfind(kCjkMono, 0) == 0;
  tm.tmPitchAndFamily = BYTE((mono ? 0 : TMPF_FIXED_PITCH) | (ScalableFace(families) ? TMPF_TRUETYPE | TMPF_VECTOR : 0) |
                             (mono ? FF_MODERN : FF_SWISS));
  bool cjk = families.rfind(kCjk, 0) == 0;
  tm.tmCharSet = f->Log.lfCharSet == DEFAULT_CHARSET ? BYTE(cjk ? GB2312_CHARSET : ANSI_CHARSET) : f->Log.lfCharSet;
  // The widest of a few wide glyphs.
  PangoLayout* l = pango_layout_new(ThePango().Ctx);
  pango_layout_set_font_description(l, d);
  int maxw = tm.tmAveCharWidth;
  for (const char* s : {"W", "M", "@", "\xE4\xB8\xAD"}) {
    pango_layout_set_text(l, s, -1);
    PangoRectangle lr;
    pango_layout_get_extents(l, nullptr, &lr);
    maxw = std::max(maxw, PixelsOf(lr.width));
  }
  g_object_unref(l);
  tm.tmMaxCharWidth = maxw;
  f->Metrics = true;
}

FontObj* DcFont(HDC dc) {
  FontObj* f = dc->St.Font ? dc->St.Font : StockFont(SYSTEM_FONT);
  Realize(f);
  return f;
}

// ---- layouts -----------------------------------------------------------------------
struct Utf8Text {
  std::string Bytes;
  std::vector<int> ByteOf;  // UTF-16 index -> byte offset (size n + 1)
};

// Control characters show as spaces.
Utf8Text ToUtf8(std::u16string_view s) {
  std::u16string shown;
  if (!BreakLongMarkRuns(s, shown)) shown.assign(s);
  for (auto& c : shown)
    if (c < 0x20 && c != u'\t') c = u' ';
  Utf8Text t;
  t.Bytes = UnicodeToUtf8(shown, t.ByteOf);
  return t;
}

struct LayoutOpts {
  int TabWidth = 0;        // pixels between tab stops; 0: tabs show as spaces
  int UnderlineAt = -1;    // a UTF-16 index to underline (the "&" prefix)
  bool Mono = false;
};

PangoLayout* MakeLayout(FontObj* f, std::u16string_view text, const LayoutOpts& o, Utf8Text* keep = nullptr) {
  PangoLayout* l = pango_layout_new(o.Mono ? ThePango().MonoCtx : ThePango().Ctx);
  pango_layout_set_font_description(l, f->Desc);
  pango_layout_set_single_paragraph_mode(l, TRUE);
  std::u16string copy(text);
  if (o.TabWidth <= 0) std::replace(copy.begin(), copy.end(), u'\t', u' ');
  Utf8Text t = ToUtf8(copy);
  pango_layout_set_text(l, t.Bytes.data(), int(t.Bytes.size()));
  if (o.TabWidth > 0) {
    PangoTabArray* tabs = pango_tab_array_new(1, TRUE);
    pango_tab_array_set_tab(tabs, 0, PANGO_TAB_LEFT, o.TabWidth);
    pango_layout_set_tabs(l, tabs);
    pango_tab_array_free(tabs);
  }
  PangoAttrList* attrs = pango_attr_list_new();
  if (f->Log.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (f->Log.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  if (o.UnderlineAt >= 0 && std::size_t(o.UnderlineAt) < copy.size()) {
    PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    a->start_index = guint(t.ByteOf[o.UnderlineAt]);
    std::size_t next = std::size_t(o.UnderlineAt) + 1;
    if (next < copy.size() && copy[next] >= 0xDC00 && copy[next] <= 0xDFFF) ++next;
    a->end_index = guint(t.ByteOf[next]);
    pango_attr_list_insert(attrs, a);
  }
  pango_layout_set_attributes(l, attrs);
  pango_attr_list_unref(attrs);
  if (keep) *keep = std::move(t);
  return l;
}

struct LayoutUnref {
  void operator()(PangoLayout* l) const { g_object_unref(l); }
};
// A layout owned by its holder.
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutUnref>;

// Recently made layouts, so that a text painted again (a grid repainting its
// cells) is not laid out again. A layout depends only on the logical font, the
// options, the text and the (unchanging) Pango context, so the key holds all
// of these. Layouts are never changed once made; users take a reference.
class LayoutCache {
 public:
  PangoLayout* Get(FontObj* f, std::u16string_view text, const LayoutOpts& o) {
    MakeKey(f, text, o);
    auto it = FIndex.find(FKey);
    if (it != FIndex.end()) {
      FOrder.splice(FOrder.begin(), FOrder, it->second);
      return LayoutPtr(static_cast<PangoLayout*>(g_object_ref(it->second->second.get()))).release();
    }
    if (FOrder.size() >= kCapacity) {
      FIndex.erase(FOrder.back().first);
      FOrder.pop_back();
    }
    PangoLayout* l = MakeLayout(f, text, o);
    FOrder.emplace_front(FKey, LayoutPtr(static_cast<PangoLayout*>(g_object_ref(l))));
    FIndex.emplace(FOrder.front().first, FOrder.begin());
    return l;
  }

 private:
  static constexpr std::size_t kCapacity = 2048;
  // A realised font is named by the number of its logical font; the key
  // spells out the logical font only for one not realised.
  void MakeKey(const FontObj* f, std::u16string_view text, const LayoutOpts& o) {
    FKey.clear();
    auto put = [this](long long v) {
      for (int i = 0; i < 4; ++i) FKey.push_back(char16_t((unsigned long long)v >> (16 * i)));
    };
    put(o.TabWidth);
    put(o.UnderlineAt);
    FKey.push_back(char16_t(o.Mono));
    if (f->Id != 0) {
      FKey.push_back(1);
      put(f->Id);
    } else {
      const LOGFONTW& lf = f->Log;
      FKey.push_back(2);
      for (long long v : {(long long)lf.lfHeight, (long long)lf.lfWidth, (long long)lf.lfEscapement,
                          (long long)lf.lfOrientation, (long long)lf.lfWeight})
        put(v);
      for (BYTE b : {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision,
                     lf.lfClipPrecision, lf.lfQuality, lf.lfPitchAndFamily})
        FKey.push_back(b);
      for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) FKey.push_back(lf.lfFaceName[i]);
      FKey.push_back(0);
    }
    FKey.append(text);
  }
  using Entry = std::pair<std::u16string, LayoutPtr>;
  std::list<Entry> FOrder;  // most recently used first
  std::unordered_map<std::u16string_view, std::list<Entry>::iterator> FIndex;
  std::u16string FKey;
};

// A layout of `text` (a new reference), from the cache when made before.
PangoLayout* SharedLayout(FontObj* f, std::u16string_view text, const LayoutOpts& o) {
  static LayoutCache* cache = new LayoutCache;  // used under the GDI lock
  return cache->Get(f, text, o);
}

int LayoutWidth(PangoLayout* l) {
  PangoRectangle lr;
  pango_layout_get_extents(l, nullptr, &lr);
  return PixelsOf(lr.x + lr.width);
}

// Whether a text with these options is laid out as its simple run is: no
// "&" underline, no tab stops, the anti-aliased context.
bool RunOpts(const LayoutOpts& o, std::u16string_view text) {
  return !o.Mono && o.UnderlineAt < 0 && (o.TabWidth <= 0 || text.find(u'\t') == text.npos);
}

int TextWidth(FontObj* f, std::u16string_view text, const LayoutOpts& o = {}) {
  if (text.empty()) return 0;
  long long simple = 0;
  if (RunOpts(o, text) && SimpleTextWidth(f, text, simple)) return PixelsOf(simple);
  PangoLayout* l = SharedLayout(f, text, o);
  int w = LayoutWidth(l);
  g_object_unref(l);
  return w;
}

// Prefix widths: pos[i] is the width of the first i UTF-16 units, in Pango units.
std::vector<int> PrefixWidths(FontObj* f, std::u16string_view text, const LayoutOpts& o) {
  std::vector<int> pos(text.size() + 1, 0);
  if (text.empty()) return pos;
  // A text the font's table measures needs no layout: its characters are
  // one glyph each, in order, and a layout's clusters are their advances.
  if (RunOpts(o, text) && SimpleTablePrefixes(f, text, pos)) return pos;
  pos.assign(text.size() + 1, 0);
  Utf8Text t;
  PangoLayout* l = MakeLayout(f, text, o, &t);
  // byte offset -> UTF-16 index
  std::map<int, int> unitOf;
  for (std::size_t i = 0; i <= text.size(); ++i) unitOf.emplace(t.ByteOf[i], int(i));
  std::vector<int> endAt(text.size() + 1, -1);
  PangoLayoutIter* it = pango_layout_get_iter(l);
  struct Cluster {
    int Start, X0, X1;
  };
  std::vector<Cluster> clusters;
  do {
    PangoRectangle lr;
    pango_layout_iter_get_cluster_extents(it, nullptr, &lr);
    int idx = pango_layout_iter_get_index(it);
    auto u = unitOf.lower_bound(idx);
    int unit = u == unitOf.end() ? int(text.size()) : u->second;
    clusters.push_back({unit, std::min(lr.x, lr.x + lr.width), std::max(lr.x, lr.x + lr.width)});
  } while (pango_layout_iter_next_cluster(it));
  pango_layout_iter_free(it);
  g_object_unref(l);
  // The prefixes are advances in logical order: each cluster adds its width
  // after the clusters stored before it, whichever way it runs on the
  // screen (a right-to-left run's first cluster is its rightmost, and its
  // screen edge is no prefix's width). Units inside a cluster take the
  // width before it.
  std::stable_sort(clusters.begin(), clusters.end(),
                   [](const Cluster& a, const Cluster& b) { return a.Start < b.Start; });
  long long sum = 0;
  for (std::size_t c = 0; c < clusters.size(); ++c) {
    int s = clusters[c].Start;
    int e = c + 1 < clusters.size() ? clusters[c + 1].Start : int(text.size());
    const int before = int(std::min<long long>(sum, 1LL << 30));
    sum += clusters[c].X1 - clusters[c].X0;
    if (e <= s) continue;
    for (int k = s + 1; k < e; ++k) pos[k] = before;
    pos[e] = int(std::min<long long>(sum, 1LL << 30));
  }
  for (std::size_t i = 1; i < pos.size(); ++i) pos[i] = std::max(pos[i], pos[i - 1]);
  return pos;
}

// ---- character extra (SetTextCharacterExtra) -------------------------------------------
// Characters of a text that take the extra space: every UTF-16 unit but the
// second half of a surrogate pair.
int SpacedChars(std::u16string_view text) {
  int n = 0;
  for (char16_t c : text) n += (c >= 0xDC00 && c <= 0xDFFF) ? 0 : 1;
  return n;
}
int ExtraWidth(std::u16string_view text, int extra) {
  return extra == 0 ? 0 : int(std::clamp<long long>((long long)SpacedChars(text) * extra, -(1LL << 30), 1LL << 30));
}
// Prefix widths (Pango units) with the extra after each character.
void AddExtra(std::vector<int>& pos, std::u16string_view text, int extra) {
  if (extra == 0) return;
  long long add = 0;
  for (std::size_t i = 1; i < pos.size(); ++i) {
    if (!(text[i - 1] >= 0xDC00 && text[i - 1] <= 0xDFFF)) add += (long long)extra * PANGO_SCALE;
    pos[i] = int(std::clamp<long long>(pos[i] + add, -(1LL << 30), 1LL << 30));
  }
}
// Per-unit advances with the extra: from dx when given, else measured.
const int* SpacedAdvances(FontObj* f, std::u16string_view text, const int* dx, int extra, std::vector<int>& out) {
  out.assign(text.size(), 0);
  if (text.empty()) return out.data();
  if (dx) {
    out.assign(dx, dx + text.size());
  } else {
    std::vector<int> pos = PrefixWidths(f, text, {});
    int prev = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      int px = PixelsOf(pos[i + 1]);
      out[i] = px - prev;
      prev = px;
    }
  }
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] >= 0xDC00 && text[i] <= 0xDFFF)) out[i] += extra;
  return out.data();
}

// ---- drawing one run of text ----------------------------------------------------------
// Text of scripts laid out left to right without reordering or joining:
// Latin, Greek, Cyrillic, punctuation, the CJK blocks and Hangul syllables.
bool SimpleScript(std::u16string_view text) {
  for (char16_t c : text)
    if (!(c < 0x0590 || (c >= 0x2000 && c < 0x2070) || (c >= 0x3000 && c < 0xA000) || (c >= 0xFF00 && c < 0xFFF0) ||
          (c >= 0xAC00 && c < 0xD7A4)))
      return false;
  return true;
}

void SetColor(cairo_t* cr, Pixel c) {
  cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
}

// Records text whose layout a text record cannot hold: tab stops and an
// "&" underline. The pieces between tabs become text records at their
// laid-out places; the underline a fill under its character, where the
// font's metrics put it when drawn directly.
void RecordLaidOut(HDC dc, FontObj* f, std::u16string_view text, POINT corner, const Region& clip,
                   const LayoutOpts& o) {
  const std::vector<int> pos = PrefixWidths(f, text, o);
  const bool tabs = o.TabWidth > 0;
  LayoutOpts plain;
  for (std::size_t i = 0; i < text.size();) {
    if (tabs && text[i] == u'\t') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && !(tabs && text[j] == u'\t')) ++j;
    const std::u16string_view piece = text.substr(i, j - i);
    LayoutPtr l(SharedLayout(f, piece, plain));
    const POINT at(corner.X + PixelsOf(pos[i]), corner.Y);
    PangoRectangle r;
    pango_layout_get_pixel_extents(l.get(), &r, nullptr);
    const int top = at.Y + f->Tm.tmAscent - pango_layout_get_baseline(l.get()) / PANGO_SCALE;
    const TRect ink(at.X + r.x, top + r.y, at.X + r.x + r.width, top + r.y + r.height);
    MetaText(dc, f, piece, at, LayoutWidth(l.get()), clip, nullptr, r.width > 0 && r.height > 0 ? &ink : nullptr);
    i = j;
  }
  const int u = o.UnderlineAt;
  if (u < 0 || std::size_t(u) >= text.size()) return;
  std::size_t next = std::size_t(u) + 1;
  if (next < text.size() && text[next] >= 0xDC00 && text[next] <= 0xDFFF) ++next;
  PangoFont* font = pango_context_load_font(ThePango().Ctx, f->Desc);
  if (!font) return;
  PangoFontMetrics* m = pango_font_get_metrics(font, nullptr);
  const double below = -pango_font_metrics_get_underline_position(m) / double(PANGO_SCALE);
  const double thick = pango_font_metrics_get_underline_thickness(m) / double(PANGO_SCALE);
  pango_font_metrics_unref(m);
  g_object_unref(font);
  const int y = corner.Y + f->Tm.tmAscent + int(std::lround(below));
  const TRect line(corner.X + PixelsOf(pos[std::size_t(u)]), y, corner.X + PixelsOf(pos[next]),
                   y + std::max(1, int(std::lround(thick))));
  PaintRegion(dc, Region::Combine(Region(line), clip, Region::And), SolidSource(dc, dc->St.TextColor), R2_COPYPEN);
}

// Whether the ink of layout l, drawn with its baseline's left end at
// (x, baseline) (device), lies within clip, with a margin of two device
// pixels for the rounding of glyph outlines.
bool InkWithin(PangoLayout* l, double x, double baseline, const Region& clip) {
  PangoRectangle ink;
  pango_layout_get_extents(l, &ink, nullptr);
  if (ink.width <= 0 || ink.height <= 0) return true;
  const double top = baseline - pango_layout_get_baseline(l) / double(PANGO_SCALE);
  const double left = x + ink.x / double(PANGO_SCALE), right = left + ink.width / double(PANGO_SCALE);
  const double up = top + ink.y / double(PANGO_SCALE), down = up + ink.height / double(PANGO_SCALE);
  constexpr double kLimit = 1e8;
  if (!(std::fabs(left) < kLimit && std::fabs(right) < kLimit && std::fabs(up) < kLimit && std::fabs(down) < kLimit))
    return false;
  const TRect box(int(std::floor(left)) - 2, int(std::floor(up)) - 2, int(std::ceil(right)) + 2, int(std::ceil(down)) + 2);
  return clip.ContainsRect(box);
}

// Shows a text shaped one glyph per character (a table run) on a vector
// surface as Pango's renderer shows its layout from the cell's corner
// (ox, oy) relative to (rx, ry): the glyphs at the places the renderer gives
// them (from the current point, which Cairo keeps in fixed point), with
// their characters so that the page's text reads back. A text whose ink
// lies within the clip (with InkWithin's margin) is shown without one; the
// page then carries no clip and no saved state for it. False, with nothing
// drawn, when the run is not such a text.
bool ShowVectorRun(HDC dc, cairo_surface_t* s, const ShapedText& run, std::u16string_view text, double rx, double ry,
                   double ox, double oy, int ascent, const Region& clip, Pixel color) {
  if (!run.InOrder || !run.Font || !run.Drawable || !CurrentRun(run) || run.Glyphs.size() != text.size() ||
      text.empty())
    return false;
  cairo_t* kept = KeptVector(dc, s);
  if (!kept) return false;
  // The ink as a layout of the text measures it: its glyphs' ink boxes
  // joined (Pango units, from the origin on the baseline); the layout's
  // baseline is its font's ascent.
  long long inkLeft = 0, inkTop = 0, inkRight = 0, inkBottom = 0;
  bool inked = false;
  int base = 0;
  for (const ShapedGlyph& g : run.Glyphs) {
    PangoRectangle ink, logical;
    pango_font_get_glyph_extents(run.Font, g.Glyph, &ink, &logical);
    if (&g == &run.Glyphs.front()) base = -logical.y;
    else if (base != -logical.y) return false;
    if (ink.width <= 0 || ink.height <= 0) continue;
    const long long l = g.X + ink.x, t = (long long)g.Y + ink.y;
    const long long r = l + ink.width, b = t + ink.height;
    if (!inked) inkLeft = l, inkTop = t, inkRight = r, inkBottom = b;
    else inkLeft = std::min(inkLeft, l), inkTop = std::min(inkTop, t), inkRight = std::max(inkRight, r),
         inkBottom = std::max(inkBottom, b);
    inked = true;
  }
  bool within = true;
  if (inked) {
    const double x = rx + ox, baseline = ry + oy + ascent;
    constexpr double kLimit = 1e8;
    const double left = x + double(inkLeft) / PANGO_SCALE, right = x + double(inkRight) / PANGO_SCALE;
    const double up = baseline + double(inkTop) / PANGO_SCALE, down = baseline + double(inkBottom) / PANGO_SCALE;
    if (!(std::fabs(left) < kLimit && std::fabs(right) < kLimit && std::fabs(up) < kLimit && std::fabs(down) < kLimit))
      return false;
    const TRect box(int(std::floor(left)) - 2, int(std::floor(up)) - 2, int(std::ceil(right)) + 2,
                    int(std::ceil(down)) + 2);
    within = clip.ContainsRect(box);
  }
  cairo_t* cr = kept;
  if (within) {
    cairo_move_to(cr, rx + ox, ry + oy + ascent - base / double(PANGO_SCALE));
  } else {
    Raster r = OpenRaster(s);  // flush pending pixel writes
    (void)r;
    cr = BeginVector(dc, s);
    ClipTo(cr, clip);
    cairo_translate(cr, rx, ry);
    cairo_translate(cr, ox, oy);
    cairo_move_to(cr, 0, ascent - base / double(PANGO_SCALE));
  }
  double cx = 0, cy = 0;
  cairo_get_current_point(cr, &cx, &cy);
  cy += base / double(PANGO_SCALE);
  thread_local std::vector<cairo_glyph_t>* glyphsSlot = nullptr;
  std::vector<cairo_glyph_t>& glyphs = plat::ThreadTable(glyphsSlot);
  thread_local std::vector<cairo_text_cluster_t>* clustersSlot = nullptr;
  std::vector<cairo_text_cluster_t>& clusters = plat::ThreadTable(clustersSlot);
  thread_local std::string* utf8Slot = nullptr;
  std::string& utf8 = plat::ThreadTable(utf8Slot);
  glyphs.clear();
  clusters.clear();
  utf8.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const ShapedGlyph& g = run.Glyphs[i];
    glyphs.push_back({g.Glyph, cx + double(g.X) / PANGO_SCALE, cy + double(g.Y) / PANGO_SCALE});
    // As a layout is given it: control characters show as spaces.
    const char16_t c = text[i] < 0x20 ? u' ' : text[i];
    const std::size_t before = utf8.size();
    if (c < 0x80) {
      utf8.push_back(char(c));
    } else if (c < 0x800) {
      utf8.push_back(char(0xC0 | (c >> 6)));
      utf8.push_back(char(0x80 | (c & 0x3F)));
    } else {
      utf8.push_back(char(0xE0 | (c >> 12)));
      utf8.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      utf8.push_back(char(0x80 | (c & 0x3F)));
    }
    clusters.push_back({int(utf8.size() - before), 1});
  }
  SetColor(cr, color);
  cairo_set_scaled_font(cr, run.Glyphs.front().Font);
  cairo_show_text_glyphs(cr, utf8.data(), int(utf8.size()), glyphs.data(), int(glyphs.size()), clusters.data(),
                         int(clusters.size()), cairo_text_cluster_flags_t(0));
  if (within) cairo_new_path(cr);
  else EndVector(dc, cr);
  return true;
}

// Draws `text` with its cell's top-left corner at (ox, oy) relative to the
// reference point (rx, ry) (device), turned by the font's escapement about
// the reference point. `opaque` fills the cell with the background first.
// `whole`, when given, is the layout of all of `text` made with `o` for this
// DC's target; it then serves both for measuring and for drawing. `run`,
// when given instead, is the text's simple run (SimpleTextRun).
void DrawRun(HDC dc, FontObj* f, std::u16string_view text, double rx, double ry, double ox, double oy,
             const Region& clip, bool opaque, const LayoutOpts& o, const int* dx = nullptr,
             PangoLayout* whole = nullptr, const ShapedText* run = nullptr) {
  if (clip.IsEmpty()) return;
  cairo_surface_t* s = TargetSurface(dc);
  if (!s) return;
  LayoutOpts opts = o;
  opts.Mono = TargetIsMono(dc);
  double angle = f->Log.lfEscapement / 10.0;
  LayoutPtr own;
  const bool recording = IsRecording(dc);
  if (recording || dx || whole) run = nullptr;
  if (!dx && !whole && !run && !text.empty()) {
    if (!recording && RunOpts(opts, text)) run = SimpleTextRun(f, text);
    if (!run) {
      own.reset(SharedLayout(f, text, opts));
      whole = own.get();
    }
  }
  int width = 0;
  if (dx) {
    for (std::size_t i = 0; i < text.size(); ++i) width += dx[i];
  } else if (whole) {
    width = LayoutWidth(whole);
  } else if (run) {
    width = PixelsOf(run->Width);
  }
  int height = f->Tm.tmHeight;
  if (opaque && std::fmod(angle, 360.0) == 0) {
    TRect box(int(std::lround(rx + ox)), int(std::lround(ry + oy)), 0, 0);
    box.Right = box.Left + width;
    box.Bottom = box.Top + height;
    PaintRegion(dc, Region::Combine(Region(box), clip, Region::And), SolidSource(dc, dc->St.BkColor), R2_COPYPEN);
    opaque = false;
  }
  if (text.empty()) return;
  if (recording) {
    // The cell's corner, turned with the text about the reference point.
    const double a = -angle * M_PI / 180.0;
    const POINT corner(int(std::lround(rx + ox * std::cos(a) - oy * std::sin(a))),
                       int(std::lround(ry + ox * std::sin(a) + oy * std::cos(a))));
    if (!dx && angle == 0 && (opts.UnderlineAt >= 0 || (opts.TabWidth > 0 && text.find(u'\t') != text.npos)))
      return RecordLaidOut(dc, f, text, corner, clip, opts);
    std::optional<TRect> ink;
    if (whole && angle == 0) {
      PangoRectangle r;
      pango_layout_get_pixel_extents(whole, &r, nullptr);
      const int top = corner.Y + f->Tm.tmAscent - pango_layout_get_baseline(whole) / PANGO_SCALE;
      if (r.width > 0 && r.height > 0) ink = TRect(corner.X + r.x, top + r.y, corner.X + r.x + r.width, top + r.y + r.height);
    }
    return MetaText(dc, f, text, corner, width, clip, dx, ink ? &*ink : nullptr);
  }
  // A text whose reach, turned any way about its reference point, lies
  // wholly off the clip shows nothing; drawing it would take the surface's
  // fixed-point coordinates past their range, and the text would wrap round
  // onto the picture.
  {
    const TRect c = clip.Box();
    const double reach = std::abs(ox) + std::abs(oy) + std::abs(double(width)) + 2.0 * std::abs(double(height)) + 64;
    if (rx + reach < c.Left || rx - reach > c.Right || ry + reach < c.Top || ry - reach > c.Bottom) return;
  }
  // Plain horizontal text of simple scripts in an anti-aliased font: its
  // glyphs are composited straight into the surface.
  // A shaped run (SimpleTextRun) holds its glyphs in visual order whatever
  // its script; a layout's glyphs are taken for simple scripts only.
  if (!dx && angle == 0 && !opts.Mono && opts.UnderlineAt < 0 && !f->Log.lfUnderline && !f->Log.lfStrikeOut &&
      cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE) {
    const double x = rx + ox, baseline = ry + oy + f->Tm.tmAscent;
    const Pixel color = ResolveColor(dc, dc->St.TextColor);
    if (run && DrawShapedRun(s, *run, x, baseline, clip, color)) return;
    if (whole && SimpleScript(text) && DrawGlyphRun(s, whole, x, baseline, clip, color)) return;
  }
  // On a printed page a table run is shown as it stands, without a layout.
  if (run && !dx && angle == 0 && !opaque && !f->Log.lfUnderline && !f->Log.lfStrikeOut &&
      ShowVectorRun(dc, s, *run, text, rx, ry, ox, oy, f->Tm.tmAscent, clip, ResolveColor(dc, dc->St.TextColor)))
    return;
  if (!dx && !whole) {  // Cairo draws from the layout
    own.reset(SharedLayout(f, text, opts));
    whole = own.get();
  }
  // On a printed page a text whose glyphs lie wholly within the clip is
  // drawn without one: the page then carries no clip and no saved state
  // for it, and looks the same.
  if (!dx && angle == 0 && !opaque && whole && InkWithin(whole, rx + ox, ry + oy + f->Tm.tmAscent, clip)) {
    if (cairo_t* kept = KeptVector(dc, s)) {
      SetColor(kept, ResolveColor(dc, dc->St.TextColor));
      cairo_move_to(kept, rx + ox, ry + oy + f->Tm.tmAscent - pango_layout_get_baseline(whole) / double(PANGO_SCALE));
      pango_cairo_show_layout(kept, whole);
      cairo_new_path(kept);
      return;
    }
  }
  Raster r = OpenRaster(s);  // flush pending pixel writes
  (void)r;
  cairo_t* cr = BeginVector(dc, s);
  ClipTo(cr, clip);
  cairo_translate(cr, rx, ry);
  if (angle != 0) cairo_rotate(cr, -angle * M_PI / 180.0);
  cairo_translate(cr, ox, oy);
  if (opaque) {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    SetColor(cr, ResolveColor(dc, dc->St.BkColor));
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
  }
  SetColor(cr, ResolveColor(dc, dc->St.TextColor));
  auto show = [&](PangoLayout* l, double x) {
    double base = pango_layout_get_baseline(l) / double(PANGO_SCALE);
    cairo_move_to(cr, x, f->Tm.tmAscent - base);
    pango_cairo_show_layout(cr, l);
  };
  if (dx) {
    double x = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      std::size_t n = (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) ? 2 : 1;
      show(LayoutPtr(SharedLayout(f, text.substr(i, n), opts)).get(), x);
      for (std::size_t k = 0; k < n; ++k) x += dx[i + k];
      i += n - 1;
    }
  } else {
    show(whole, 0);
  }
  EndVector(dc, cr);
  if (cr != dc->Vector) cairo_surface_flush(s);
}

// ---- line breaking --------------------------------------------------------------------
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == 0x3000; }
bool IsCjk(char16_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0xD800 && c <= 0xDBFF);
}
bool NoBreakBefore(char16_t c) {
  static const std::u16string_view s = u"，。、；：？！）》」』】〉…’”,.;:?!)]}%";
  return s.find(c) != std::u16string_view::npos;
}
bool NoBreakAfter(char16_t c) {
  static const std::u16string_view s = u"（《「『【〈‘“([{";
  return s.find(c) != std::u16string_view::npos;
}
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// May a line end before index i (0 < i < n)?
bool CanBreakBefore(std::u16string_view p, std::size_t i) {
  char16_t a = p[i - 1], b = p[i];
  if (IsLowSurrogate(b)) return false;
  if (IsSpace(a)) return !IsSpace(b);
  if (IsSpace(b)) return false;
  if ((IsCjk(a) || IsCjk(b)) && !NoBreakBefore(b) && !NoBreakAfter(a)) return true;
  return false;
}

struct LineSpan {
  std::size_t Start = 0, End = 0;  // [Start, End) of the paragraph, trailing spaces left out
};

// The one line breaker used by measuring and drawing: the longest run that
// fits ends at a space or between CJK characters; a word longer than the width
// is cut (breakWords) or left to overflow.
std::vector<LineSpan> BreakParagraph(std::u16string_view p, const std::vector<int>& pos, long maxWidth,
                                     bool breakWords) {
  std::vector<LineSpan> lines;
  std::size_t n = p.size();
  if (n == 0) {
    lines.push_back({0, 0});
    return lines;
  }
  auto trimmed = [&](std::size_t s, std::size_t b) {
    while (b > s && IsSpace(p[b - 1])) --b;
    return b;
  };
  std::size_t i = 0;
  while (i < n) {
    long limit = long(pos[i]) + maxWidth;
    std::size_t best = 0, bestEnd = 0, first = 0, firstEnd = 0;
    for (std::size_t b = i + 1; b <= n; ++b) {
      if (b < n && !CanBreakBefore(p, b)) continue;
      std::size_t e = trimmed(i, b);
      if (e == i && b < n) continue;  // nothing but leading spaces
      if (!first) {
        first = b;
        firstEnd = e;
      }
      if (pos[e] > limit) break;
      best = b;
      bestEnd = e;
    }
    if (best) {
      lines.push_back({i, bestEnd});
      i = best;
      continue;
    }
    if (breakWords) {
      std::size_t e = i + 1;
      if (e < n && IsLowSurrogate(p[e])) ++e;
      for (std::size_t k = e + 1; k <= n; ++k) {
        if (k < n && IsLowSurrogate(p[k])) continue;
        if (pos[k] > limit) break;
        e = k;
      }
      lines.push_back({i, e});
      i = e;
      while (i < n && IsSpace(p[i])) ++i;
      continue;
    }
    if (!first) {  // only spaces remain
      lines.push_back({i, trimmed(i, n)});
      break;
    }
    lines.push_back({i, firstEnd});
    i = first;
  }
  return lines;
}

// Removes "&" prefixes: "&&" becomes "&", "&x" underlines x.
std::u16string StripPrefix(std::u16string_view s, int& underlineAt) {
  std::u16string out;
  underlineAt = -1;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'&') {
      if (i + 1 < s.size() && s[i + 1] == u'&') {
        out.push_back(u'&');
        ++i;
        continue;
      }
      if (i + 1 < s.size()) underlineAt = int(out.size());
      continue;
    }
    out.push_back(s[i]);
  }
  return out;
}

std::u16string_view TextOf(LPCWSTR str, int count) {
  if (!str) return {};
  if (count < 0) return std::u16string_view(str);
  return std::u16string_view(str, std::size_t(count));
}
}  // namespace

void TextShutdownFont(FontObj*) {}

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

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
  PLAT_DC_OR(FALSE_);
  if (!tm) return FALSE_;
  *tm = DcFont(hdc)->Tm;
  return TRUE_;
}

int GetTextFaceW(HDC hdc, int count, LPWSTR face) {
  PLAT_DC_OR(0);
  FontObj* f = DcFont(hdc);
  UnicodeString name = FaceOf(f);
  if (!face) return int(name.size()) + 1;
  if (count <= 0) return 0;
  int n = std::min<int>(int(name.size()), count - 1);
  std::copy_n(name.begin(), n, face);
  face[n] = 0;
  return n;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR str, int count, SIZE* size) {
  PLAT_DC_OR(FALSE_);
  if (!size || count < 0 || (count > 0 && !str)) return FALSE_;
  FontObj* f = DcFont(hdc);
  std::u16string_view text = TextOf(str, count);
  size->cx = TextWidth(f, text) + ExtraWidth(text, st.CharExtra);
  size->cy = f->Tm.tmHeight;
  return TRUE_;
}

int GdiWidestTextExtent(HDC hdc, const std::u16string_view* texts, std::size_t count) {
  PLAT_DC_OR(0);
  if (!texts) return 0;
  FontObj* f = DcFont(hdc);
  int widest = 0;
  // A text the table measures costs less than looking it up; one that must
  // be shaped or laid out is measured once however often it comes.
  std::unordered_set<std::u16string_view> shaped;
  for (std::size_t i = 0; i < count; ++i) {
    const std::u16string_view text = texts[i];
    if (text.empty()) continue;
    long long simple = 0;
    int w;
    if (SimpleTableWidth(f, text, simple)) {
      w = PixelsOf(simple);
    } else if (!shaped.insert(text).second) {
      continue;
    } else if (SimpleTextWidth(f, text, simple, false)) {
      w = PixelsOf(simple);
    } else {
      LayoutPtr l(MakeLayout(f, text, {}));
      w = LayoutWidth(l.get());
    }
    widest = std::max(widest, w + ExtraWidth(text, st.CharExtra));
  }
  return widest;
}

int SetTextCharacterExtra(HDC hdc, int extra) {
  PLAT_DC_OR(int(0x80000000u));
  return std::exchange(st.CharExtra, std::clamp(extra, -(1 << 20), 1 << 20));
}

int GetTextCharacterExtra(HDC hdc) {
  PLAT_DC_OR(int(0x80000000u));
  return st.CharExtra;
}

BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR str, int count, int maxExtent, int* fit, int* dx, SIZE* size) {
  PLAT_DC_OR(FALSE_);
  if (count < 0 || (count > 0 && !str)) return FALSE_;
  FontObj* f = DcFont(hdc);
  std::u16string_view text = TextOf(str, count);
  std::vector<int> pos = PrefixWidths(f, text, {});
  AddExtra(pos, text, st.CharExtra);
  int n = 0;
  for (std::size_t i = 1; i <= text.size(); ++i) {
    int px = PixelsOf(pos[i]);
    if (dx) dx[i - 1] = px;
    if (maxExtent < 0 || px <= maxExtent) n = int(i);
  }
  if (fit) *fit = maxExtent < 0 ? int(text.size()) : n;
  if (size) {
    size->cx = TextWidth(f, text) + ExtraWidth(text, st.CharExtra);
    size->cy = f->Tm.tmHeight;
  }
  return TRUE_;
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR str, UINT count, const INT* dx) {
  PLAT_DC_OR(FALSE_);
  if (count > 0 && !str) return FALSE_;
  FontObj* f = DcFont(hdc);
  std::u16string_view text = TextOf(str, int(std::min<UINT>(count, 0x7FFFFFFF)));
  if (st.TextAlign & TA_UPDATECP) {
    x = st.Cur.X;
    y = st.Cur.Y;
  }
  Region clip = VisibleRegion(hdc);
  if (rc && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
    TRect d = Normalized(ToDevice(hdc, *rc));
    if (options & ETO_OPAQUE) PaintRegion(hdc, Region(d), SolidSource(hdc, st.BkColor), R2_COPYPEN);
    if (options & ETO_CLIPPED) clip = Region::Combine(clip, Region(d), Region::And);
  }
  // One layout measures and draws the text; on monochrome targets the drawing
  // layout differs from the measuring one, so each is made.
  const bool mono = TargetIsMono(hdc);
  std::vector<int> spaced;
  if (st.CharExtra != 0) dx = SpacedAdvances(f, text, dx, st.CharExtra, spaced);
  LayoutPtr layout;
  const ShapedText* run = nullptr;
  if (!dx && !text.empty() && !mono && !IsRecording(hdc)) run = SimpleTextRun(f, text);
  if (!dx && !text.empty() && !run) layout.reset(SharedLayout(f, text, LayoutOpts{.Mono = mono}));
  int width = 0;
  if (dx) {
    for (std::size_t i = 0; i < text.size(); ++i) width += dx[i];
  } else if (run) {
    width = PixelsOf(run->Width);
  } else if (layout) {
    width = mono ? TextWidth(f, text) : LayoutWidth(layout.get());
  }
  UINT align = st.TextAlign;
  double ox = 0, oy = 0;
  if ((align & TA_CENTER) == TA_CENTER) ox = -(width / 2);
  else if (align & TA_RIGHT) ox = -width;
  if ((align & TA_BASELINE) == TA_BASELINE) oy = -f->Tm.tmAscent;
  else if (align & TA_BOTTOM) oy = -f->Tm.tmHeight;
  POINT ref = ToDevice(hdc, x, y);
  DrawRun(hdc, f, text, ref.X, ref.Y, ox, oy, clip, st.BkMode == OPAQUE, {}, dx, layout.get(), run);
  if (align & TA_UPDATECP) {
    if ((align & TA_CENTER) == TA_CENTER) {
    } else if (align & TA_RIGHT) {
      st.Cur.X -= width;
    } else {
      st.Cur.X += width;
    }
  }
  return TRUE_;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR str, int count) {
  if (count < 0) return FALSE_;
  return ExtTextOutW(hdc, x, y, 0, nullptr, str, UINT(count), nullptr);
}

int DrawTextW(HDC hdc, LPCWSTR str, int count, RECT* rc, UINT format) {
  PLAT_DC_OR(0);
  if (!rc || (count != 0 && !str)) return 0;
  std::u16string_view raw = TextOf(str, count);
  if (raw.empty()) return 0;
  FontObj* f = DcFont(hdc);
  LayoutOpts opts;
  if (format & DT_EXPANDTABS) opts.TabWidth = 8 * std::max<int>(f->Tm.tmAveCharWidth, 1);
  int underlineAt = -1;
  std::u16string text = (format & DT_NOPREFIX) ? std::u16string(raw) : StripPrefix(raw, underlineAt);
  if (format & DT_HIDEPREFIX) underlineAt = -1;
  int lineHeight = f->Tm.tmHeight + ((format & DT_EXTERNALLEADING) ? f->Tm.tmExternalLeading : 0);
  TRect box = *rc;
  const int boxWidth = int(std::clamp<long long>((long long)box.Right - box.Left, 0, 1 << 24));
  const long long boxHeight = (long long)box.Bottom - box.Top;
  long maxWidth = long(boxWidth) * PANGO_SCALE;
  bool single = format & DT_SINGLELINE;
  bool wrap = (format & DT_WORDBREAK) && !single;
  struct Line {
    std::size_t Start, End;
  };
  std::vector<Line> lines;
  if (single) {
    // Line breaks do not break a single line; they show as nothing.
    std::u16string s;
    int newUnderline = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\r' || text[i] == u'\n') continue;
      if (int(i) == underlineAt) newUnderline = int(s.size());
      s.push_back(text[i]);
    }
    text = std::move(s);
    underlineAt = newUnderline;
    lines.push_back({0, text.size()});
  } else {
    std::size_t i = 0;
    while (true) {
      std::size_t j = i;
      while (j < text.size() && text[j] != u'\r' && text[j] != u'\n') ++j;
      std::u16string_view para(text.data() + i, j - i);
      if (wrap) {
        std::vector<int> pos = PrefixWidths(f, para, opts);
        AddExtra(pos, para, st.CharExtra);
        for (auto& ls : BreakParagraph(para, pos, maxWidth, format & DT_EDITCONTROL))
          lines.push_back({i + ls.Start, i + ls.End});
      } else {
        lines.push_back({i, j});
      }
      if (j >= text.size()) break;
      if (text[j] == u'\r' && j + 1 < text.size() && text[j + 1] == u'\n') ++j;
      i = j + 1;
      if (i >= text.size()) break;  // a final line break adds no line
    }
  }
  // Each line's text and width (with an ellipsis when asked and needed).
  struct Out {
    std::u16string Text;
    int Width;
    int Underline;
    LayoutPtr Layout;  // the layout that measured Text (none for an empty line or a simple run)
  };
  auto measure = [&](Out& o) {
    o.Layout.reset();
    o.Width = 0;
    if (o.Text.empty()) return;
    long long simple = 0;
    if (RunOpts(opts, o.Text) && SimpleTextWidth(f, o.Text, simple)) {
      o.Width = PixelsOf(simple) + ExtraWidth(o.Text, st.CharExtra);
      return;
    }
    o.Layout.reset(SharedLayout(f, o.Text, opts));
    o.Width = LayoutWidth(o.Layout.get()) + ExtraWidth(o.Text, st.CharExtra);
  };
  std::vector<Out> out;
  int maxLine = 0;
  bool ellipsis = format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
  for (auto& l : lines) {
    Out o{text.substr(l.Start, l.End - l.Start), 0, -1, nullptr};
    if (underlineAt >= int(l.Start) && underlineAt < int(l.End)) o.Underline = underlineAt - int(l.Start);
    measure(o);
    if (ellipsis && o.Width > boxWidth) {
      std::vector<int> pos = PrefixWidths(f, o.Text, opts);
      int dots = TextWidth(f, u"...", opts);
      std::size_t k = o.Text.size();
      while (k > 0 && (PixelsOf(pos[k]) + dots > boxWidth || IsLowSurrogate(o.Text[k < o.Text.size() ? k : 0]))) --k;
      o.Text = o.Text.substr(0, k) + u"...";
      if (o.Underline >= int(k)) o.Underline = -1;
      measure(o);
    }
    maxLine = std::max(maxLine, o.Width);
    out.push_back(std::move(o));
  }
  int total = int(out.size()) * lineHeight;
  if (format & DT_CALCRECT) {
    rc->Right = rc->Left + maxLine;
    rc->Bottom = rc->Top + total;
    return total;
  }
  int y = box.Top;
  if (single && (format & DT_VCENTER)) y = ClampDevice(box.Top + (boxHeight - lineHeight) / 2);
  else if (single && (format & DT_BOTTOM)) y = box.Bottom - lineHeight;
  Region clip = VisibleRegion(hdc);
  if (!(format & DT_NOCLIP)) clip = Region::Combine(clip, Region(Normalized(ToDevice(hdc, box))), Region::And);
  int top = y;
  const bool mono = TargetIsMono(hdc);
  // As a multi-line edit control: a line after the first that would show
  // only in part is not drawn, nor anything below it.
  const bool wholeLinesOnly = (format & DT_EDITCONTROL) && !(format & DT_NOCLIP) && !single;
  for (auto& o : out) {
    if (wholeLinesOnly && y > top && (long long)y + lineHeight > box.Bottom) break;
    int x = box.Left;
    if (format & DT_CENTER) x = ClampDevice(box.Left + ((long long)boxWidth - o.Width) / 2);
    else if (format & DT_RIGHT) x = box.Right - o.Width;
    POINT p = ToDevice(hdc, x, y);
    LayoutOpts lo = opts;
    lo.UnderlineAt = o.Underline;
    // The measuring layout draws too when it was made with the same options.
    PangoLayout* whole = !mono && o.Underline < 0 ? o.Layout.get() : nullptr;
    std::vector<int> spaced;
    const int* adv = st.CharExtra != 0 ? SpacedAdvances(f, o.Text, nullptr, st.CharExtra, spaced) : nullptr;
    DrawRun(hdc, f, o.Text, p.X, p.Y, 0, 0, clip, st.BkMode == OPAQUE, lo, adv, adv ? nullptr : whole);
    y += lineHeight;
  }
  if (single && (format & (DT_VCENTER | DT_BOTTOM))) return top - box.Top + lineHeight;
  return total;
}

// ---- ANSI forms ------------------------------------------------------------------------
namespace {
AnsiString AnsiOf(LPCSTR str, int count) {
  if (!str) return {};
  if (count < 0) return AnsiString(str);
  return AnsiString(str, std::size_t(count));
}
}  // namespace

int DrawTextA(HDC hdc, LPCSTR str, int count, RECT* rc, UINT format) {
  if (count != 0 && !str) return 0;
  UnicodeString w = AnsiToUnicode(AnsiOf(str, count));
  return DrawTextW(hdc, w.c_str(), int(w.size()), rc, format);
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCSTR str, UINT count, const INT* dx) {
  if (count > 0 && !str) return FALSE_;
  AnsiString a = AnsiOf(str, int(std::min<UINT>(count, 0x7FFFFFFF)));
  if (!dx) {
    UnicodeString w = AnsiToUnicode(a);
    return ExtTextOutW(hdc, x, y, options, rc, w.c_str(), UINT(w.size()), nullptr);
  }
  // One advance per byte: a character takes the sum of its bytes' advances.
  UnicodeString w;
  std::vector<INT> wdx;
  for (std::size_t i = 0; i < a.size();) {
    std::size_t n = (IsLeadByte(a[i]) && i + 1 < a.size()) ? 2 : 1;
    UnicodeString ch = AnsiToUnicode(a.substr(i, n));
    INT adv = 0;
    for (std::size_t k = 0; k < n; ++k) adv += dx[i + k];
    for (std::size_t k = 0; k < ch.size(); ++k) {
      w.push_back(ch[k]);
      wdx.push_back(k + 1 == ch.size() ? adv : 0);
    }
    i += n;
  }
  return ExtTextOutW(hdc, x, y, options, rc, w.c_str(), UINT(w.size()), wdx.data());
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR str, int count) {
  if (count < 0) return FALSE_;
  return ExtTextOutA(hdc, x, y, 0, nullptr, str, UINT(count), nullptr);
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR str, int count, SIZE* size) {
  if (count < 0 || (count > 0 && !str)) return FALSE_;
  UnicodeString w = AnsiToUnicode(AnsiOf(str, count));
  return GetTextExtentPoint32W(hdc, w.c_str(), int(w.size()), size);
}

}  // namespace plat
