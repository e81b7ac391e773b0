// Layout and painting of rich text with Pango, and EM_FORMATRANGE.

#include "platform/richedit/RichLayout.h"

#include "platform/gdi/GdiCairo.h"
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gdi/GdiInternal.h"
#include "platform/classes/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Jpeg.h"
#include "platform/richedit/RichOle.h"
#include "platform/system/ThreadTable.h"

namespace plat {

namespace {

// Pango measures in fractions of a unit; dividing by this gives layout units, multiplying gives
// Pango's.
constexpr double kPS = PANGO_SCALE;

PangoContext* Context() {
  // Made on first use and kept for the life of the process; the layouts of texts and bullets share
  // it, so they are measured by the same font options.
  static PangoContext* ctx = [] {
    PangoFontMap* map = pango_cairo_font_map_new();
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 96.0);
    PangoContext* c = pango_font_map_create_context(map);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
    pango_cairo_context_set_font_options(c, o);
    cairo_font_options_destroy(o);
    pango_context_set_round_glyph_positions(c, TRUE);
    // Han characters shared between languages get the glyph forms of this language.
    pango_context_set_language(c, pango_language_from_string("zh-cn"));
    return c;
  }();
  return ctx;
}

void SetSource(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Pango counts in bytes of the UTF-8 text, with the end exclusive. The attribute is handed back so
// that the call can be nested.
PangoAttribute* Ranged(PangoAttribute* a, int from, int to) {
  a->start_index = guint(from);
  a->end_index = guint(to);
  return a;
}

PangoAttribute* Color(COLORREF c, bool back) {
  // Multiplying by 257 spreads 0 to 255 over the full 16 bits (255 gives 65535), and taking the
  // top 8 bits, as RecordLine does, returns the same value.
  guint16 r = guint16(GetRValue(c) * 257), g = guint16(GetGValue(c) * 257), b = guint16(GetBValue(c) * 257);
  return back ? pango_attr_background_new(r, g, b) : pango_attr_foreground_new(r, g, b);
}

std::u16string Roman(int n, bool upper) {
  static const std::pair<int, const char*> kParts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                       {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                       {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"}, {1, "i"}};
  std::u16string s;
  // The table has no signs beyond the thousands, so larger numbers stay at 3999. Going down the
  // table takes the largest part that fits: 14 gives "x" and then "iv".
  n = std::clamp(n, 1, 3999);
  for (auto [v, t] : kParts)
    while (n >= v) {
      for (const char* c = t; *c; ++c) s += char16_t(upper ? *c - 32 : *c);
      n -= v;
    }
  return s;
}

std::u16string Letters(int n, bool upper) {
  std::u16string s;
  n = std::max(n, 1);
  while (n > 0) {
    // Taking one off first makes a system without a zero: 26 gives "z", and 27 leaves 26, which
    // gives "a" and carries 1 for another "a", so "aa".
    --n;
    s.insert(s.begin(), char16_t((upper ? u'A' : u'a') + n % 26));
    n /= 26;
  }
  return s;
}

}  // namespace

const std::string& RichFontFamily(const UnicodeString& face, BYTE charSet) {
  static std::mutex m;
  static std::map<std::pair<UnicodeString, BYTE>, std::string> cache;
  // Held for the lookup and the filling in. The reference stays good after the lock is gone,
  // because map entries do not move and none is removed.
  std::lock_guard g(m);
  auto key = std::make_pair(face, charSet);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, GdiResolveFaceName(face, charSet)).first;
  return it->second;
}

// One paragraph as laid out. Lines, Objects and Height outlive DropShapes, while the two Pango
// layouts and ByteOf may be missing until Shaped makes them again.
struct RichLayout::Para {
  struct Line {
    int Start = 0, End = 0;  // within the paragraph
    double Top = 0, Height = 0, Baseline = 0, X = 0, Width = 0;
    double Shift = 0;  // alignment done here rather than by Pango (wrap off)
  };
  struct Object {
    int At = 0;  // within the paragraph
    double Width = 0, Height = 0;
    std::shared_ptr<const RichPicture> Picture;
    std::shared_ptr<RichObject> Ole;
  };
  ~Para() {
    if (Layout) g_object_unref(Layout);
    if (BulletLayout) g_object_unref(BulletLayout);
  }
  PangoLayout* Layout = nullptr;
  PangoLayout* BulletLayout = nullptr;
  double BulletX = 0;
  // The byte offset in the UTF-8 text of each UTF-16 unit, with one more entry for the end, so
  // that a range ending at the paragraph's end can be looked up too.
  std::vector<int> ByteOf;
  std::vector<Line> Lines;
  std::vector<Object> Objects;
  double Height = 0;
  double Origin = 0;  // x of the layout's left edge
  bool ManualAlign = false;
  WORD Numbering = 0;  // the paragraph's numbering kind when it was laid out

  int CpOfByte(int byte) const {
    // Goes back from bytes to characters by a binary search, which needs the offsets in rising
    // order: with {0, 1, 3, 4}, byte 3 is character 2.
    auto it = std::lower_bound(ByteOf.begin(), ByteOf.end(), byte);
    return int(it - ByteOf.begin());
  }
};

RichLayout::RichLayout(RichDocument& doc, int dpiX, int dpiY)
    : FDoc(doc), FDpiX(dpiX > 0 ? dpiX : 96), FDpiY(dpiY > 0 ? dpiY : 96) {
  FParas.resize(std::size_t(doc.ParaCount()));
  // A negative height means that not even an estimate is known; RebuildSums fills those in.
  FParaH.assign(FParas.size(), -1);
  FParaLines.assign(FParas.size(), 1);
  FListener = doc.AddListener([this](int f, int o, int n) { OnChange(f, o, n); });
  // Lets the destructor find out whether the document is still there.
  FDocAlive = doc.LifeToken();
}

// Font descriptions and tab arrays used by many paragraphs, keyed by the values they were made
// from, so changed formatting leads to another entry rather than to a stale one.
struct RichLayout::Shared {
  struct FreeDesc {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
  };
  struct FreeTabs {
    void operator()(PangoTabArray* t) const { pango_tab_array_free(t); }
  };
  std::map<std::tuple<UnicodeString, BYTE, LONG, LONG, DWORD>, std::unique_ptr<PangoFontDescription, FreeDesc>> Fonts;
  std::map<std::vector<std::pair<int, int>>, std::unique_ptr<PangoTabArray, FreeTabs>> Tabs;
};

RichLayout::~RichLayout() {
  // The document may go first; its listener is then gone with it and FDoc must not be touched.
  if (!FDocAlive.expired()) FDoc.RemoveListener(FListener);
}

namespace {

// Documents up to this size are laid out whole rather than estimated.
constexpr std::size_t kExactParas = 256;
// Both limits must hold for EstimatedHeight to lay out the whole document.
constexpr int kExactChars = 32768;

// Entries [first, first + oldCount) of v replaced by newCount copies of
// `fill`, moving the tail once.
template <class T>
void Splice(std::vector<T>& v, int first, int oldCount, int newCount, T fill) {
  auto at = v.begin() + first;
  if (newCount > oldCount) v.insert(at + oldCount, std::size_t(newCount - oldCount), fill);
  else v.erase(at + newCount, at + oldCount);
  // Starts again from begin(), since the insertion above may have moved the storage and left `at`
  // dangling.
  std::fill(v.begin() + first, v.begin() + first + newCount, fill);
}

}  // namespace

// Called by the document after oldCount paragraphs from first on became newCount. The
// per-paragraph vectors must keep exactly one entry for each paragraph, and the cached layouts of
// changed ones go.
void RichLayout::OnChange(int first, int oldCount, int newCount) {
  // The following numbers change only when paragraphs come or go or change
  // their kind of numbering; an edit of an item's text keeps them.
  bool renumber = newCount != oldCount;
  for (int k = 0; k < oldCount && !renumber; ++k) {
    const auto& old = FParas[std::size_t(first + k)];
    // The old kind of numbering is in the cached layout, the new one in the document. Without a
    // cached layout the change cannot be ruled out, so renumbering is assumed.
    renumber = !old || old->Numbering != FDoc.ParaFormat(first + k).wNumbering;
  }
  // Places in a numbered run build on the ones before, so those from the first changed paragraph
  // on are worked out again.
  FRunValid = std::min(FRunValid, first);
  FAllBuilt = false;
  if (newCount == oldCount) {
    // The same paragraphs changed in place: their old heights stand until
    // they are laid out again, and the tops below move only if those differ.
    for (int k = 0; k < newCount; ++k) FParas[std::size_t(first + k)].reset();
  } else {
    Splice(FParaH, first, oldCount, newCount, -1.0);
    Splice(FParaLines, first, oldCount, newCount, 1);
    auto at = FParas.begin() + first;
    if (newCount < oldCount) {
      FParas.erase(at + newCount, at + oldCount);
    } else {
      // Owning pointers cannot be copied, so Splice does not serve here; empty ones are made and
      // moved in.
      std::vector<std::unique_ptr<Para>> more(static_cast<std::size_t>(newCount - oldCount));
      FParas.insert(at + oldCount, std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    for (int k = 0; k < newCount; ++k) FParas[std::size_t(first + k)].reset();
    // The sums are indexed by paragraph number; once that shifts, adding a difference no longer
    // helps and they are built anew.
    FSumsStale = true;
  }
  // A change of numbering renumbers the paragraphs after it.
  for (int i = first + newCount; renumber && i < int(FParas.size()) && FParas[std::size_t(i)]; ++i) {
    // A run of numbers ends at a plain or bulleted paragraph, and numbers after it do not depend
    // on this change.
    if (!FDoc.ParaFormat(i).wNumbering || FDoc.ParaFormat(i).wNumbering == PFN_BULLET) break;
    FParas[std::size_t(i)].reset();
  }
}

void RichLayout::Invalidate() {
  for (auto& p : FParas) p.reset();
  // Width, wrapping and so the estimates may have changed, which makes the old heights of no use
  // even as guesses.
  std::fill(FParaH.begin(), FParaH.end(), -1.0);
  FAllBuilt = false;
  FSumsStale = true;
  FRunValid = 0;
}

void RichLayout::SetWidth(double width, bool wrap) {
  width = std::max(width, 1.0);
  // Keeps the laid-out paragraphs when a relayout leads to the same width, as a call without a
  // real change of size does.
  if (width == FWidth && wrap == FWrap) return;
  FWidth = width;
  FWrap = wrap;
  Invalidate();
}

void RichLayout::SetAutoTextColor(COLORREF c) {
  if (c == FAutoText) return;
  FAutoText = c;
  Invalidate();
}

std::u16string RichLayout::BulletText(int para) {
  const PARAFORMAT2& pf = FDoc.ParaFormat(para);
  if (pf.wNumbering == PFN_BULLET) return u"\u2022";
  // The paragraph's place in its run of equally numbered paragraphs, from
  // the places known before it.
  FRunIndex.resize(FParas.size());
  // Continues from the last known place, so asking for paragraphs one after another costs one step
  // each instead of a walk from the top.
  for (int i = std::max(FRunValid, 0); i <= para; ++i)
    FRunIndex[std::size_t(i)] =
        i > 0 && FDoc.ParaFormat(i - 1).wNumbering == FDoc.ParaFormat(i).wNumbering ? FRunIndex[std::size_t(i) - 1] + 1 : 0;
  FRunValid = std::max(FRunValid, para + 1);
  // Places count from 0: the third item of a run that starts at 5 gets 5 + 2 = 7.
  int v = std::max<int>(pf.wNumberingStart, 1) + FRunIndex[std::size_t(para)];
  std::u16string s;
  switch (pf.wNumbering) {
    case PFN_ARABIC: for (char c : std::to_string(v)) s += char16_t(c); break;
    case PFN_LCLETTER: s = Letters(v, false); break;
    case PFN_UCLETTER: s = Letters(v, true); break;
    case PFN_LCROMAN: s = Roman(v, false); break;
    case PFN_UCROMAN: s = Roman(v, true); break;
    default: return u"";
  }
  // The style: PFNS_ values, or their ordinals 0 to 3.
  int style = (pf.wNumberingStyle & 0xFF00) ? pf.wNumberingStyle >> 8 : pf.wNumberingStyle == 1 ? 2
              : pf.wNumberingStyle == 2 ? 1 : pf.wNumberingStyle & 0xFF;
  // The ordinals 1 and 2 have been swapped into this order above: PFNS_ value 0x200 and ordinal 1
  // both come out as 2 and give "7.", while 0x100 and ordinal 2 give "(7)".
  switch (style) {
    case 0: return s + u")";
    case 1: return u"(" + s + u")";
    case 2: return s + u".";
    default: return s;
  }
}

// Fills p from the document: the text as UTF-8, a Pango attribute list from the format runs, then
// indents and tabs, and last the lines with their heights. p must hold no Pango layouts at the
// start, since the pointers are overwritten.
void RichLayout::Build(int para, Para& p) {
  // pe is the place of the paragraph mark, which is not part of the laid-out text but lends its
  // format to bullets and empty lines.
  int ps = FDoc.ParaStart(para), pe = FDoc.ParaEnd(para);
  const PARAFORMAT2& pf = FDoc.ParaFormat(para);
  p.Numbering = pf.wNumbering;
  std::u16string text = FDoc.GetTextRange(ps, pe);
  // A line break inside the paragraph becomes the Unicode line separator, at which Pango starts a
  // new line. One unit replaces one unit, so offsets stay the same.
  for (auto& c : text)
    if (c == 0x0B) c = 0x2028;
  std::u16string broken;
  if (gdi::BreakLongMarkRuns(text, broken)) text.swap(broken);
  // From here on ByteOf is indexed by a document position less ps, so the text must have one unit
  // for each document character.
  std::string utf8 = UnicodeToUtf8(text, p.ByteOf);
  p.Layout = pango_layout_new(Context());
  pango_layout_set_text(p.Layout, utf8.data(), int(utf8.size()));

  if (!FShared) FShared = std::make_unique<Shared>();
  // The description of a format's font, made once per layout.
  auto fontOf = [&](const RichCharFormat& f) -> const PangoFontDescription* {
    const DWORD effects = f.Effects & (CFE_ITALIC | CFE_SUBSCRIPT | CFE_SUPERSCRIPT);
    // A reference to the map's own entry, so filling the slot stores the description for later
    // paragraphs.
    auto& slot = FShared->Fonts[std::make_tuple(f.Face, f.CharSet, f.Height, f.Weight, effects)];
    if (slot) return slot.get();
    PangoFontDescription* d = pango_font_description_from_string("");
    pango_font_description_set_family(d, RichFontFamily(f.Face, f.CharSet).c_str());
    double size = std::max(1.0, Px(f.Height, true));
    // Raised and lowered text is two thirds of the size: 12 pixels become 8.
    if (f.Effects & (CFE_SUBSCRIPT | CFE_SUPERSCRIPT)) size = std::max(1.0, size * 2 / 3);
    pango_font_description_set_absolute_size(d, size * kPS);
    // Windows and Pango weights share the same scale of hundreds, so the number carries over; 0
    // stands for normal.
    pango_font_description_set_weight(d, PangoWeight(std::clamp<int>(f.Weight ? int(f.Weight) : int(FW_NORMAL), 100, 1000)));
    pango_font_description_set_style(d, (f.Effects & CFE_ITALIC) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    slot.reset(d);
    return d;
  };
  // The paragraph mark's format sets the height of an empty line.
  const PangoFontDescription* markFont = fontOf(FDoc.CharFormatAt(pe));
  pango_layout_set_font_description(p.Layout, markFont);

  PangoAttrList* attrs = pango_attr_list_new();
  int added = 0;
  auto add = [&](PangoAttribute* a) {
    // The list takes over the attribute, so it is not freed here.
    pango_attr_list_insert(attrs, a);
    ++added;
  };
  p.Objects.clear();
  // Runs in the paragraph mark's font need no font attribute, and text in
  // the automatic colour none for its colour (painting sets it): fewer
  // attributes make Pango's itemising and shaping cheaper.
  const RichCharFormat& mark = FDoc.CharFormatAt(pe);
  auto sameFont = [&](const RichCharFormat& a) {
    const DWORD k = CFE_ITALIC | CFE_SUBSCRIPT | CFE_SUPERSCRIPT;
    return a.Face == mark.Face && a.CharSet == mark.CharSet && a.Height == mark.Height && a.Weight == mark.Weight &&
           (a.Effects & k) == (mark.Effects & k);
  };
  for (int cp = ps; cp < pe;) {
    // Each turn covers a stretch in one format, cut at the paragraph's end, so the attributes can
    // be given for the stretch as a whole.
    int end = FDoc.RunEnd(cp, pe);
    const RichCharFormat& f = FDoc.CharFormatAt(cp);
    int b0 = p.ByteOf[std::size_t(cp - ps)], b1 = p.ByteOf[std::size_t(end - ps)];
    double fontPx = std::max(1.0, Px(f.Height, true));
    if (f.Effects & (CFE_SUBSCRIPT | CFE_SUPERSCRIPT)) fontPx = std::max(1.0, fontPx * 2 / 3);
    if (!sameFont(f)) add(Ranged(pango_attr_font_desc_new(fontOf(f)), b0, b1));
    // A link without a colour of its own shows blue; one with an explicit colour keeps it.
    if (!(f.Effects & CFE_AUTOCOLOR) || (f.Effects & CFE_LINK)) {
      COLORREF fg = (f.Effects & CFE_AUTOCOLOR) ? RGB(0, 0, 255) : f.TextColor;
      add(Ranged(Color(fg, false), b0, b1));
    }
    if (!(f.Effects & CFE_AUTOBACKCOLOR)) add(Ranged(Color(f.BackColor, true), b0, b1));
    if (f.Effects & (CFE_UNDERLINE | CFE_LINK)) {
      PangoUnderline u = PANGO_UNDERLINE_SINGLE;
      if (f.UnderlineType == CFU_UNDERLINEDOUBLE) u = PANGO_UNDERLINE_DOUBLE;
      // Pango's error underline is a wave, and it serves dotted underlines as well.
      if (f.UnderlineType == CFU_UNDERLINEWAVE || f.UnderlineType == CFU_UNDERLINEDOTTED) u = PANGO_UNDERLINE_ERROR;
      add(Ranged(pango_attr_underline_new(u), b0, b1));
    }
    if (f.Effects & CFE_STRIKEOUT) add(Ranged(pango_attr_strikethrough_new(TRUE), b0, b1));
    if (f.Spacing) add(Ranged(pango_attr_letter_spacing_new(int(Px(f.Spacing, false) * kPS)), b0, b1));
    // Positive values lift the text. A superscript goes up by half its reduced size and a
    // subscript down by a quarter: from 12 pixels the size is 8, so +4 or -2, on top of the
    // format's own offset.
    double rise = Px(f.Offset, true);
    if (f.Effects & CFE_SUPERSCRIPT) rise += fontPx * 0.5;
    if (f.Effects & CFE_SUBSCRIPT) rise -= fontPx * 0.25;
    if (rise != 0) add(Ranged(pango_attr_rise_new(int(rise * kPS)), b0, b1));
    // For this effect and the next, the mask bit and the effect bit have the same value, so the
    // mask's name serves for the test.
    if (f.Effects & CFM_ALLCAPS)
      add(Ranged(pango_attr_text_transform_new(PANGO_TEXT_TRANSFORM_UPPERCASE), b0, b1));
    if (f.Effects & CFM_SMALLCAPS) add(Ranged(pango_attr_variant_new(PANGO_VARIANT_SMALL_CAPS), b0, b1));
    // An empty shape takes no room, yet the characters stay in the text, so byte and character
    // offsets still agree. Pictures in hidden text get no box.
    if (f.Effects & CFE_HIDDEN) {
      PangoRectangle none{0, 0, 0, 0};
      add(Ranged(pango_attr_shape_new(&none, &none), b0, b1));
    } else {
      // Pictures: one box each, standing on the baseline.
      for (int i = cp; i < end; ++i) {
        if (FDoc.CharAt(i) != kObjectChar) continue;
        Para::Object o;
        o.At = i - ps;
        o.Picture = f.Picture;
        // One inch each way, for an object character with neither a usable object size nor a
        // picture.
        double w = 1440, h = 1440;
        if (f.Object && (f.Object->Object || !f.Picture) && f.Object->Size.cx > 0 && f.Object->Size.cy > 0) {
          o.Ole = f.Object;
          // From hundredths of a millimetre, 2540 to the inch, to twips, 1440 to the inch: 5080
          // becomes 2880.
          w = f.Object->Size.cx * 1440.0 / 2540;
          h = f.Object->Size.cy * 1440.0 / 2540;
        } else if (f.Picture) {
          // The wanted size is in twips. Without one the pixel size counts, at 15 twips a pixel
          // (1440 / 96). The scale is a percentage: 1440 at 50 gives 720.
          w = f.Picture->GoalWidth > 0 ? f.Picture->GoalWidth : f.Picture->Width * 15.0;
          h = f.Picture->GoalHeight > 0 ? f.Picture->GoalHeight : f.Picture->Height * 15.0;
          w = w * std::clamp<LONG>(f.Picture->ScaleX, 1, 1000) / 100;
          h = h * std::clamp<LONG>(f.Picture->ScaleY, 1, 1000) / 100;
        }
        o.Width = std::clamp(Px(w, false), 1.0, 20000.0);
        o.Height = std::clamp(Px(h, true), 1.0, 20000.0);
        // y counts down from the baseline, so a top of minus the height makes the box stand on it.
        PangoRectangle r{0, int(-o.Height * kPS), int(o.Width * kPS), int(o.Height * kPS)};
        int ob = p.ByteOf[std::size_t(i - ps)];
        add(Ranged(pango_attr_shape_new(&r, &r), ob, p.ByteOf[std::size_t(i - ps + 1)]));
        p.Objects.push_back(o);
      }
    }
    cp = end;
  }
  // A paragraph in one plain format needs no attributes at all.
  if (added > 0) pango_layout_set_attributes(p.Layout, attrs);
  // The layout holds a reference of its own if the list was set; this one goes in either case.
  pango_attr_list_unref(attrs);

  // Indents: the first line at the start indent, the others offset from it.
  double first = Px(pf.dxStartIndent, false), rest = Px(pf.dxStartIndent + pf.dxOffset, false);
  if (pf.wNumbering) {
    std::u16string bullet = BulletText(para);
    std::string b8 = UnicodeToUtf8(bullet);
    p.BulletLayout = pango_layout_new(Context());
    pango_layout_set_text(p.BulletLayout, b8.data(), int(b8.size()));
    pango_layout_set_font_description(p.BulletLayout, markFont);
    PangoRectangle br;
    pango_layout_get_extents(p.BulletLayout, nullptr, &br);
    p.BulletX = first;
    double need = br.width / kPS + Px(pf.wNumberingTab ? pf.wNumberingTab : 0, false);
    // The text starts after the bullet, its tab distance and at least 120 twips of gap, or at the
    // hanging indent if that is further right. At 96 dpi, a bullet 10 wide with a tab of 360 twips
    // puts the text 34 to the right of the bullet.
    rest = std::max(rest, first + std::max(need, br.width / kPS + Px(120, false)));
    first = rest;
  }
  // The layout's left edge is the smaller of the two indents, and Pango's indent carries the
  // difference. First 30 and rest 10 give origin 10 and indent 20; first 0 and rest 20 give origin
  // 0 and -20, which moves the later lines in.
  p.Origin = std::min(first, rest);
  pango_layout_set_indent(p.Layout, int((first - rest) * kPS));
  double avail = std::max(1.0, FWidth - p.Origin - Px(pf.dxRightIndent, false));
  // Without wrapping Pango is given no width to align within, so the lines are shifted one by one
  // further down.
  p.ManualAlign = !FWrap;
  if (FWrap) {
    pango_layout_set_width(p.Layout, int(avail * kPS));
    pango_layout_set_wrap(p.Layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(p.Layout, pf.wAlignment == PFA_RIGHT ? PANGO_ALIGN_RIGHT
                                         : pf.wAlignment == PFA_CENTER ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
    pango_layout_set_justify(p.Layout, pf.wAlignment == PFA_JUSTIFY);
  }
  // Tab stops, measured from the layout's left edge; without any, every half inch.
  int tabs = std::clamp<int>(pf.cTabCount, 0, MAX_TAB_STOPS);
  std::vector<std::pair<int, int>> stops;  // (alignment, position in Pango units)
  for (int i = 0; i < tabs; ++i) {
    // The low 24 bits hold the position in twips and the next four the alignment: 0x010005A0 is a
    // centred stop at 1440.
    DWORD v = DWORD(pf.rgxTabs[i]);
    double x = Px(double(v & 0xFFFFFF), false) - p.Origin;
    // Stops at or before the layout's left edge cannot be reached by any text and are left out.
    if (x <= 0) continue;
    DWORD align = (v >> 24) & 0xF;
    PangoTabAlign a = PANGO_TAB_LEFT;
    if (align == 1) a = PANGO_TAB_CENTER;
    if (align == 2) a = PANGO_TAB_RIGHT;
    if (align == 3) a = PANGO_TAB_DECIMAL;
    stops.emplace_back(int(a), int(x * kPS));
  }
  if (stops.empty()) stops.emplace_back(int(PANGO_TAB_LEFT), int(std::max(1.0, Px(720, false)) * kPS));
  // Keyed by the finished stops, so paragraphs with the same tabs share one array.
  auto& ta = FShared->Tabs[stops];
  if (!ta) {
    ta.reset(pango_tab_array_new(int(stops.size()), FALSE));
    for (std::size_t i = 0; i < stops.size(); ++i)
      pango_tab_array_set_tab(ta.get(), int(i), PangoTabAlign(stops[i].first), stops[i].second);
  }
  pango_layout_set_tabs(p.Layout, ta.get());

  // Lines, placed by the paragraph's spacing rule.
  p.Lines.clear();
  double y = Px(pf.dySpaceBefore, true);
  PangoLayoutIter* it = pango_layout_get_iter(p.Layout);
  // Pango gives at least one line even for an empty text, so Lines is never empty after a build;
  // the line searches below take entry 0 for granted.
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    int baseline = pango_layout_iter_get_baseline(it);
    Para::Line l;
    // Pango reports lines in bytes; they are stored as characters within the paragraph, so that
    // they stay of use once ByteOf is dropped.
    l.Start = p.CpOfByte(line->start_index);
    l.End = p.CpOfByte(line->start_index + line->length);
    double natural = logical.height / kPS, ascent = (baseline - logical.y) / kPS;
    double h = natural, base = ascent;
    double dy = Px(pf.dyLineSpacing, true);
    // Extra height goes below the text, because the baseline stays at the natural ascent. The
    // exact rule keeps the descent at the bottom instead: height 10 with a natural 16 and ascent
    // 12 gives 10 - 4 = 6. Rule 5 counts in twentieths of a line, so 30 means one and a half.
    switch (pf.bLineSpacingRule) {
      case 1: h = natural * 1.5; break;
      case 2: h = natural * 2; break;
      case 3: h = std::max(natural, dy); break;
      case 4: h = std::max(1.0, dy), base = std::max(0.0, h - (natural - ascent)); break;
      case 5: h = dy > 0 ? natural * pf.dyLineSpacing / 20.0 : natural; break;
      default: break;
    }
    l.Top = y;
    l.Height = h;
    l.Baseline = base;
    l.Width = logical.width / kPS;
    if (p.ManualAlign) {
      // What is left of the available width after the line and its indent. A line that is too long
      // gives a negative value and stays at the left.
      double spare = avail - logical.width / kPS - (logical.x / kPS);
      if (pf.wAlignment == PFA_RIGHT) l.Shift = std::max(0.0, spare);
      if (pf.wAlignment == PFA_CENTER) l.Shift = std::max(0.0, spare / 2);
    }
    l.X = p.Origin + logical.x / kPS + l.Shift;
    p.Lines.push_back(l);
    y += h;
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  // Includes the space before, since y began there; the tops of the following paragraphs rest on
  // this sum.
  p.Height = y + Px(pf.dySpaceAfter, true);
  ++FLaidOut;
}

// Returns the paragraph with its lines and height, laying it out if needed. The Pango layouts may
// be missing; callers that need those use Shaped.
RichLayout::Para& RichLayout::Ensure(int para) {
  auto& slot = FParas[std::size_t(para)];
  if (!slot) {
    slot = std::make_unique<Para>();
    Build(para, *slot);
    // The real height replaces the estimate: the tops below it move.
    int lines = int(slot->Lines.size());
    double& h = FParaH[std::size_t(para)];
    int& n = FParaLines[std::size_t(para)];
    if (h != slot->Height || n != lines) {
      // A known height is corrected in the sums by the difference: an estimate of 20 that turns
      // out as 32 adds 12 to what lies below. Without an earlier value the sums cannot be right
      // yet and are marked for rebuilding.
      if (!FSumsStale && h >= 0) FSums.Add(para, slot->Height - h, lines - n);
      else FSumsStale = true;
      h = slot->Height;
      n = lines;
    }
  }
  return *slot;
}

RichLayout::Para& RichLayout::Shaped(int para) {
  Para& p = Ensure(para);
  if (!p.Layout) {
    Build(para, p);  // the same lines again, with the layout to draw them
    // Build counts each run; a rebuild for drawing is taken off again, so that the count covers
    // only real layouts.
    --FLaidOut;
  }
  return p;
}

void RichLayout::DropShapes(Para& p) {
  if (p.Layout) g_object_unref(p.Layout);
  if (p.BulletLayout) g_object_unref(p.BulletLayout);
  // Null is what Shaped tests for, and it also keeps the destructor from releasing them twice.
  p.Layout = p.BulletLayout = nullptr;
  // Swapping with an empty vector gives the memory back, which clear() would not.
  std::vector<int>().swap(p.ByteOf);
}

void RichLayout::Estimate(int para) {
  // Lines of about half an em per character at the first character's size,
  // each 1.2 ems high, with the paragraph's spacing.
  const PARAFORMAT2& pf = FDoc.ParaFormat(para);
  int ps = FDoc.ParaStart(para), len = FDoc.ParaEnd(para) - ps;
  double em = std::max(1.0, Px(FDoc.CharFormatAt(ps).Height, true));
  double avail = std::max(em, FWidth - Px(std::max<LONG>(0, pf.dxStartIndent) + std::max<LONG>(0, pf.dxRightIndent), false));
  // For 200 characters at an em of 16 in a width of 400: 200 * 16 * 0.5 / 400 = 4 lines, and 4 *
  // 16 * 1.2 = 76.8 high before spacing. An empty paragraph still counts one line.
  int lines = FWrap ? std::max(1, int(std::ceil(len * em * 0.5 / avail))) : 1;
  FParaLines[std::size_t(para)] = lines;
  FParaH[std::size_t(para)] = lines * em * 1.2 + Px(pf.dySpaceBefore, true) + Px(pf.dySpaceAfter, true);
}

// Builds two Fenwick trees, of heights and of line counts, counted from 1. Entry i sums as many
// paragraphs as its lowest set bit says, ending with paragraph i, so entry 6 covers the fifth and
// sixth.
void RichParaSums::Build(const std::vector<double>& heights, const std::vector<int>& lines) {
  std::size_t n = heights.size();
  FH.assign(n + 1, 0.0);
  FL.assign(n + 1, 0);
  FTotalH = 0;
  FTotalL = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    FH[i] += heights[i - 1];
    FL[i] += lines[i - 1];
    FTotalH += heights[i - 1];
    FTotalL += lines[i - 1];
    // i & (~i + 1) is the lowest set bit; adding it gives the next entry that covers i. Passing
    // each finished sum up once builds the tree in a single pass.
    std::size_t up = i + (i & (~i + 1));
    if (up <= n) FH[up] += FH[i], FL[up] += FL[i];
  }
  // The largest power of two within the size, from which Descend starts its steps: 4 for 6
  // paragraphs, 0 for none.
  FHigh = 1;
  while (FHigh * 2 <= int(n)) FHigh *= 2;
  if (n == 0) FHigh = 0;
}

void RichParaSums::Add(int para, double height, int lines) {
  // Updates each entry that covers the paragraph: among 8, paragraph 2 changes entries 3, 4 and 8.
  for (std::size_t i = std::size_t(para) + 1; i < FH.size(); i += i & (~i + 1)) FH[i] += height, FL[i] += lines;
  FTotalH += height;
  FTotalL += lines;
}

double RichParaSums::Top(int para) const {
  double s = 0;
  // Sums the paragraphs before para, dropping the lowest set bit at each step: for 6 it adds
  // entries 6 and 4. Passing the number of paragraphs gives the whole height.
  for (std::size_t i = std::size_t(std::clamp(para, 0, Size())); i > 0; i &= i - 1) s += FH[i];
  return s;
}

int RichParaSums::FirstLine(int para) const {
  int s = 0;
  for (std::size_t i = std::size_t(std::clamp(para, 0, Size())); i > 0; i &= i - 1) s += FL[i];
  return s;
}

namespace {
// The number of leading entries of a Fenwick tree whose running sum stays at
// or below `value`, at most the last entry.
template <class T>
int Descend(const std::vector<T>& tree, int high, T value) {
  // Halving steps find the entry without adding up from the start. With heights 10, 20, 30 and a
  // value of 35, the step of 2 takes 30 and leaves 5, the step of 1 fails against 30, and the
  // answer is 2, the third. A value right on a border goes to the later entry.
  int size = int(tree.size()) - 1, at = 0;
  for (int step = high; step > 0; step /= 2)
    if (at + step <= size && tree[std::size_t(at + step)] <= value) {
      at += step;
      value -= tree[std::size_t(at)];
    }
  // Values beyond the total stay on the last entry and negative ones on the first.
  return std::clamp(at, 0, std::max(0, size - 1));
}
}  // namespace

int RichParaSums::ParaAtY(double y) const { return Descend(FH, FHigh, y); }
int RichParaSums::ParaAtLine(int line) const { return Descend(FL, FHigh, line); }

void RichLayout::RebuildSums() {
  // Heights already known, real or estimated, are kept; only the negative ones are filled in.
  for (int i = 0; i < int(FParas.size()); ++i)
    if (FParaH[std::size_t(i)] < 0) Estimate(i);
  FSums.Build(FParaH, FParaLines);
  FSumsStale = false;
}

void RichLayout::EnsureTops() {
  // To be called before reading the sums, since laying out or editing may have left them stale.
  if (FSumsStale || FSums.Size() != int(FParas.size())) RebuildSums();
}

void RichLayout::EnsureAll() {
  if (!FAllBuilt) {
    // Paragraphs measured here keep their lines but not their Pango layouts,
    // which only the few painted or hit-tested need (they are made again
    // then): a large document does not hold a layout per paragraph.
    for (int i = 0; i < int(FParas.size()); ++i)
      if (!FParas[std::size_t(i)]) DropShapes(Ensure(i));
    FAllBuilt = true;
  }
  EnsureTops();
}

double RichLayout::EstimatedHeight() {
  // A small document (a cell's text, a note) is laid out whole: its height
  // is exact at once, as callers that size a window to it expect.
  if (FParas.size() <= kExactParas && FDoc.GetLength() <= kExactChars) EnsureAll();
  // Beyond the limits the total mixes real heights with estimates, so it can change while
  // paragraphs get laid out; the view compares it before and after painting for that reason.
  EnsureTops();
  return FSums.TotalHeight();
}

int RichLayout::ParaAtY(double y) {
  EnsureTops();
  return FSums.ParaAtY(y);
}

int RichLayout::LaidParaAtY(double y) {
  // Laying out the paragraph can change its height, so that y falls into another one; the search
  // is then repeated. Each round lays out one more paragraph, so the loop comes to an end.
  for (;;) {
    int para = ParaAtY(y);
    if (FParas[std::size_t(para)]) return para;
    Ensure(para);  // its own top stays; the tops below it may move
  }
}

int RichLayout::LocalLineOfChar(const Para& p, int rel) {
  int k = 0;
  while (k + 1 < int(p.Lines.size()) && p.Lines[std::size_t(k) + 1].Start <= rel) ++k;
  return k;
}

double RichLayout::Height() {
  EnsureAll();
  return FSums.TotalHeight();
}

double RichLayout::MaxLineWidth() {
  // The loop below follows each paragraph pointer without a test, which holds only because all of
  // them exist after this.
  EnsureAll();
  double w = 0;
  for (auto& p : FParas)
    for (auto& l : p->Lines) w = std::max(w, l.X + l.Width);
  return w;
}

int RichLayout::LineCount() {
  EnsureAll();
  return FSums.TotalLines();
}

double RichLayout::ParaTop(int para) {
  EnsureAll();
  // The number of paragraphs itself is accepted and gives the bottom of the text.
  return Top(std::clamp(para, 0, int(FParas.size())));
}

double RichLayout::ParaHeight(int para) { return Ensure(std::clamp(para, 0, int(FParas.size()) - 1)).Height; }

int RichLayout::LineFromChar(int cp) {
  EnsureAll();
  cp = std::clamp(cp, 0, FDoc.GetLength());
  int para = FDoc.ParaOf(cp);
  Para& p = Ensure(para);
  int rel = cp - FDoc.ParaStart(para);
  int k = 0;
  while (k + 1 < int(p.Lines.size()) && p.Lines[std::size_t(k) + 1].Start <= rel) ++k;
  // Global line numbers are the lines of the paragraphs before plus the place within this one;
  // laying out the whole document first makes those counts real.
  return FSums.FirstLine(para) + k;
}

int RichLayout::LineIndex(int line) {
  if (line < 0 || line >= LineCount()) return -1;
  return Line(line).Start;
}

const RichLine& RichLayout::Line(int line) {
  EnsureAll();
  // The result lives in one slot per thread and the next call on that thread overwrites it, so a
  // caller that needs it longer copies it.
  thread_local RichLine* outSlot = nullptr;
  RichLine& out = plat::ThreadTable(outSlot);
  line = std::clamp(line, 0, std::max(0, FSums.TotalLines() - 1));
  int para = FSums.ParaAtLine(line);
  Para& p = Ensure(para);
  // The sums hold line counts that match Lines once everything is laid out, which keeps this index
  // in range.
  const Para::Line& l = p.Lines[std::size_t(line - FSums.FirstLine(para))];
  int ps = FDoc.ParaStart(para);
  out.Start = ps + l.Start;
  out.End = ps + l.End;
  out.Top = Top(para) + l.Top;
  out.Height = l.Height;
  out.Baseline = l.Baseline;
  out.Left = l.X;
  out.Right = l.X + l.Width;
  return out;
}

int RichLayout::LineFromY(double y) {
  EnsureAll();
  int para = FSums.ParaAtY(y);
  Para& p = Ensure(para);
  double rel = y - Top(para);
  int k = 0;
  while (k + 1 < int(p.Lines.size()) && p.Lines[std::size_t(k) + 1].Top <= rel) ++k;
  return FSums.FirstLine(para) + k;
}

TPoint RichLayout::PosFromChar(int cp, double* height) {
  cp = std::clamp(cp, 0, FDoc.GetLength());
  int para = FDoc.ParaOf(cp);
  Para& p = Shaped(para);
  // Shaping may have laid out the paragraph for the first time and left the sums stale, so they
  // are renewed before Top is read.
  EnsureTops();
  int rel = cp - FDoc.ParaStart(para);
  const Para::Line& pl = p.Lines[std::size_t(LocalLineOfChar(p, rel))];
  PangoRectangle r;
  // Gives x from the layout's left edge; Origin and the line's own Shift bring it to the
  // document's. y is taken from the stored line instead, because Pango knows nothing of the
  // spacing rules.
  pango_layout_index_to_pos(p.Layout, p.ByteOf[std::size_t(rel)], &r);
  double x = p.Origin + r.x / kPS + pl.Shift;
  if (height) *height = pl.Height;
  return {int(std::lround(x)), int(std::lround(Top(para) + pl.Top))};
}

// The counterpart of Line for a height instead of a number: it lays out just the paragraph met, so
// it stays cheap in a large document. Heights outside the text give the first or the last line.
RichLine RichLayout::LineAt(double y) {
  int para = LaidParaAtY(y);
  const Para& p = *FParas[std::size_t(para)];
  double rel = y - Top(para);
  int k = 0;
  while (k + 1 < int(p.Lines.size()) && p.Lines[std::size_t(k) + 1].Top <= rel) ++k;
  const Para::Line& l = p.Lines[std::size_t(k)];
  int ps = FDoc.ParaStart(para);
  RichLine out;
  out.Start = ps + l.Start;
  out.End = ps + l.End;
  out.Top = Top(para) + l.Top;
  out.Height = l.Height;
  out.Baseline = l.Baseline;
  out.Left = l.X;
  out.Right = l.X + l.Width;
  return out;
}

int RichLayout::CharFromPos(double x, double y) {
  int para = LaidParaAtY(y);
  Para& p = Shaped(para);
  double rel = y - Top(para);
  int k = 0;
  while (k + 1 < int(p.Lines.size()) && p.Lines[std::size_t(k) + 1].Top <= rel) ++k;
  int ps = FDoc.ParaStart(para);
  int start = ps + p.Lines[std::size_t(k)].Start, end = ps + p.Lines[std::size_t(k)].End;
  PangoLayoutLine* pline = pango_layout_get_line_readonly(p.Layout, k);
  int index = 0, trailing = 0;
  PangoRectangle lr;
  pango_layout_line_get_extents(pline, nullptr, &lr);
  // Pango wants x from the line's own origin, which lies at X - lr.x, in its own units.
  pango_layout_line_x_to_index(pline, int((x - p.Lines[std::size_t(k)].X + lr.x / kPS) * kPS), &index, &trailing);
  int cp = ps + p.CpOfByte(index);
  // In the right half of a character trailing is above zero and the position moves past it, so the
  // result is the nearest border. A low surrogate is stepped over along with its high half.
  for (; trailing > 0 && cp < end; --trailing) {
    ++cp;
    if (cp < end && FDoc.CharAt(cp) >= 0xDC00 && FDoc.CharAt(cp) <= 0xDFFF) ++cp;
  }
  // The break between two wrapped lines belongs to the second.
  if (cp >= end && k + 1 < int(p.Lines.size())) cp = end > start ? end - 1 : end;
  // Keeps the result on the line that was hit even when Pango's index lies outside it.
  return std::clamp(cp, start, end);
}

namespace {

// A copy of a drawn graphic as an image surface of its own, or null.
cairo_surface_t* SurfaceOf(TGraphic& g) {
  int w = g.GetWidth(), h = g.GetHeight();
  if (w <= 0 || h <= 0) return nullptr;
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(w, h);
  bmp.GetCanvas()->Draw(0, 0, &g);
  cairo_surface_t* src = GetBitmapSurface(bmp.GetHandle());
  if (!src) return nullptr;
  // The bitmap and its surface go when this function returns, so the pixels are copied; the caller
  // has to destroy the copy.
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* c = cairo_create(copy);
  cairo_set_source_surface(c, src, 0, 0);
  cairo_paint(c);
  cairo_destroy(c);
  return copy;
}

// JPEG pictures and packed DIBs decoded for showing; PNG is read by Cairo
// itself, anything else shows as its frame. A picture that does not decode
// gives null.
cairo_surface_t* DecodedPicture(const RichPicture& pic) {
  if (pic.Kind != RichPicture::pkJpeg && pic.Kind != RichPicture::pkDib) return nullptr;
  try {
    TMemoryStream ms;
    if (pic.Kind == RichPicture::pkJpeg) {
      ms.Write(pic.Data.data(), static_cast<int>(pic.Data.size()));
      // Writing leaves the stream at its end; loading has to begin at the first byte.
      ms.SetPosition(0);
      TJPEGImage jpeg;
      jpeg.LoadFromStream(&ms);
      return SurfaceOf(jpeg);
    }
    // A packed DIB: put the file header in front of it.
    if (pic.Data.size() < 40 || pic.Data.size() > 0x7FFFFFF0u - 14) return nullptr;
    // Reads four bytes, lowest first, whatever the machine's own order. The size test above
    // guarantees 40 bytes, and the last one read here is byte 35.
    auto le32 = [&](std::size_t at) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(pic.Data[at])) |
             static_cast<std::uint32_t>(static_cast<unsigned char>(pic.Data[at + 1])) << 8 |
             static_cast<std::uint32_t>(static_cast<unsigned char>(pic.Data[at + 2])) << 16 |
             static_cast<std::uint32_t>(static_cast<unsigned char>(pic.Data[at + 3])) << 24;
    };
    std::uint32_t headerSize = le32(0);
    std::uint32_t bitCount = static_cast<unsigned char>(pic.Data[14]) | static_cast<unsigned char>(pic.Data[15]) << 8;
    std::uint32_t used = le32(32);
    // A count of 0 means the full palette for pictures of up to 8 bits (16 colours at 4 bits) and
    // none for deeper ones.
    std::uint32_t colours = used ? used : (bitCount <= 8 ? (1u << bitCount) : 0);
    if (headerSize < 40 || headerSize > pic.Data.size()) return nullptr;
    // File header, info header and palette lie before the pixels: with 40 bytes of header and 16
    // colours, 14 + 40 + 64 = 118.
    std::uint64_t bitsAt = 14ull + headerSize + 4ull * std::min<std::uint32_t>(colours, 256);
    std::uint32_t total = static_cast<std::uint32_t>(pic.Data.size() + 14);
    unsigned char fh[14] = {'B', 'M'};
    for (int i = 0; i < 4; ++i) fh[2 + i] = static_cast<unsigned char>(total >> (8 * i));
    for (int i = 0; i < 4; ++i) fh[10 + i] = static_cast<unsigned char>(bitsAt >> (8 * i));
    ms.Write(fh, 14);
    ms.Write(pic.Data.data(), static_cast<int>(pic.Data.size()));
    ms.SetPosition(0);
    TBitmap bmp;
    bmp.LoadFromStream(&ms);
    return SurfaceOf(bmp);
  } catch (const Exception&) {
    return nullptr;
  }
}

}  // namespace

namespace {

// A recording DC that text lines go to as text records (see RecordLine),
// kept on the painting context.
struct RecordTarget {
  // A layout point (x, y) goes to (Ox + x * Scale, Oy + y * Scale) on Dc.
  HDC Dc;
  double Ox, Oy, Scale;
};
// Cairo tells user data apart by the key's address, so its contents do not matter.
const cairo_user_data_key_t kRecordKey{};

// A cairo context on a DC's surface, the document's (0, 0) at (ox, oy)
// scaled by `scale`; no context when the DC has no surface.
struct PaintContext {
  // The lock is declared before the other members, so it is taken first and released last, after
  // the destructor has flushed the surface.
  PaintContext(HDC dc, double ox, double oy, double scale) : lock(gdi::Lock()), record{dc, ox, oy, scale} {
    // Leaves cr null, which callers must test before drawing.
    if (!gdi::IsLiveDC(dc)) return;
    surface = gdi::TargetSurface(dc);
    if (!surface) return;
    gdi::OpenRaster(surface);  // flushes what the DC drew before
    gdi::FlushVectorFills(dc);  // and the fills a page without pixels gathered
    cr = cairo_create(surface);
    // Hands cairo a pointer into this object, so the object has to stay in place for as long as cr
    // is used. PaintLine finds the record through it.
    if (gdi::IsRecording(dc)) cairo_set_user_data(cr, &kRecordKey, &record, nullptr);
    // Set before the translation and scaling, because the region is in device coordinates.
    gdi::ClipTo(cr, gdi::VisibleRegion(dc));
    POINT org = gdi::ToDevice(dc, 0, 0);
    cairo_translate(cr, org.X + ox, org.Y + oy);
    cairo_scale(cr, scale, scale);
  }
  ~PaintContext() {
    if (!cr) return;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
  std::lock_guard<std::recursive_mutex> lock;
  RecordTarget record;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
};

// A recording DC keeps only what is drawn through it: each run of a line
// becomes a text record with a font and colour of its own at its place
// (X, Y: the line's origin on its baseline, in layout units), so that a
// picture of rich text keeps it as text at any size.
void RecordLine(const RecordTarget& T, PangoLayout* Layout, PangoLayoutLine* Line, double X, double Y, COLORREF Auto) {
  const char* text = pango_layout_get_text(Layout);
  // The text mode, alignment and colour changed below are undone together at the end.
  const int saved = SaveDC(T.Dc);
  SetBkMode(T.Dc, TRANSPARENT);
  SetTextAlign(T.Dc, TA_BASELINE | TA_LEFT);
  double x = X;
  for (GSList* r = Line->runs; r; r = r->next) {
    auto* run = static_cast<PangoGlyphItem*>(r->data);
    PangoItem* item = run->item;
    const double width = pango_glyph_string_get_width(run->glyphs) / kPS;
    LOGFONTW lf;
    PangoFontDescription* d = item->analysis.font ? pango_font_describe_with_absolute_size(item->analysis.font) : nullptr;
    if (d) {
      // A negative height asks for the size of the characters rather than of the cell, which is
      // what Pango's size means.
      lf.lfHeight = -std::max(1, int(std::lround(pango_font_description_get_size(d) / kPS * T.Scale)));
      lf.lfWeight = LONG(pango_font_description_get_weight(d));
      lf.lfItalic = pango_font_description_get_style(d) != PANGO_STYLE_NORMAL;
      const std::u16string face = Utf8ToUnicode(pango_font_description_get_family(d) ? pango_font_description_get_family(d) : "");
      std::copy_n(face.begin(), std::min<std::size_t>(face.size(), LF_FACESIZE - 1), lf.lfFaceName);
      pango_font_description_free(d);
    }
    COLORREF colour = Auto;
    std::optional<COLORREF> back;
    double rise = 0;
    for (GSList* a = item->analysis.extra_attrs; a; a = a->next) {
      auto* at = static_cast<PangoAttribute*>(a->data);
      auto rgb = [&] {
        // Pango keeps 16 bits a channel; the top 8 are the ones Color put in.
        const PangoColor& c = reinterpret_cast<PangoAttrColor*>(at)->color;
        return RGB(c.red >> 8, c.green >> 8, c.blue >> 8);
      };
      switch (at->klass->type) {
        case PANGO_ATTR_FOREGROUND: colour = rgb(); break;
        case PANGO_ATTR_BACKGROUND: back = rgb(); break;
        case PANGO_ATTR_UNDERLINE: lf.lfUnderline = reinterpret_cast<PangoAttrInt*>(at)->value != PANGO_UNDERLINE_NONE; break;
        case PANGO_ATTR_STRIKETHROUGH: lf.lfStrikeOut = reinterpret_cast<PangoAttrInt*>(at)->value != 0; break;
        case PANGO_ATTR_RISE: rise = reinterpret_cast<PangoAttrInt*>(at)->value / kPS; break;
        default: break;
      }
    }
    // The characters and their advances, one a UTF-16 unit.
    std::vector<int> widths(std::size_t(std::max(item->num_chars, 0)));
    if (!widths.empty()) pango_glyph_item_get_logical_widths(run, text, widths.data());
    std::u16string chars;
    std::vector<INT> dx;
    double exact = 0;
    int placed = 0;
    const char* p = text + item->offset;
    for (int i = 0; i < item->num_chars && p < text + item->offset + item->length; ++i) {
      const gunichar c = g_utf8_get_char(p);
      p = g_utf8_next_char(p);
      // The running total is rounded, not each width, so errors do not add up: three widths of 7.4
      // give advances of 7, 8 and 7, together the 22 that 22.2 rounds to.
      exact += widths[std::size_t(i)] / kPS * T.Scale;
      const int next = int(std::lround(exact));
      if (c >= 0x10000) {
        chars.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
        chars.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        dx.push_back(next - placed);
        // The pair's whole advance goes to its first unit, so there is still one advance for each
        // unit.
        dx.push_back(0);
      } else {
        // The tab's width is in its advance already, so a blank takes its place.
        chars.push_back(c == u'\t' ? u' ' : char16_t(c));
        dx.push_back(next - placed);
      }
      placed = next;
    }
    // The rise is taken off because y grows downwards.
    const int lx = int(std::lround(T.Ox + x * T.Scale)), ly = int(std::lround(T.Oy + (Y - rise) * T.Scale));
    if (back) {
      PangoRectangle ink, logical;
      pango_glyph_string_extents(run->glyphs, item->analysis.font, &ink, &logical);
      // As wide as the rounded advances, so that it ends exactly where the text does.
      const RECT box(lx, int(std::lround(T.Oy + (Y + logical.y / kPS) * T.Scale)), lx + placed,
                     int(std::lround(T.Oy + (Y + (logical.y + logical.height) / kPS) * T.Scale)));
      HBRUSH b = CreateSolidBrush(*back);
      FillRect(T.Dc, &box, b);
      DeleteObject(b);
    }
    if (!chars.empty()) {
      HFONT f = CreateFontIndirectW(&lf);
      HGDIOBJ old = SelectObject(T.Dc, f);
      SetTextColor(T.Dc, colour);
      ExtTextOutW(T.Dc, lx, ly, 0, nullptr, chars.c_str(), UINT(chars.size()), dx.data());
      // The font must be out of the DC before it is deleted.
      SelectObject(T.Dc, old);
      DeleteObject(f);
    }
    // Goes on by the exact width, so rounding in one run does not push the next ones.
    x += width;
  }
  RestoreDC(T.Dc, saved);
}

}  // namespace

// Draws the part between top and bottom, both in layout coordinates, with the document's origin at
// (ox, oy). Layout is settled first, since the tops must not move once drawing starts.
void RichLayout::Paint(HDC dc, double ox, double oy, double top, double bottom, const RichPaintOptions& o,
                       double scale) {
  // Only the paragraphs in view are laid out; laying them out may move the
  // ones below, so until none in view is left to lay out.
  int pa = 0, pb = 0;
  for (bool built = true; built;) {
    built = false;
    pa = LaidParaAtY(top);
    pb = ParaAtY(bottom);
    for (int i = pa; i <= pb; ++i)
      if (!FParas[std::size_t(i)]) Ensure(i), built = true;
  }
  EnsureTops();
  PaintContext pc(dc, ox, oy, scale);
  if (!pc.cr) return;
  for (int i = pa; i <= pb; ++i) {
    const Para& p = *FParas[std::size_t(i)];
    for (int k = 0; k < int(p.Lines.size()); ++k) {
      double y = Top(i) + p.Lines[std::size_t(k)].Top;
      // Lines cut by either edge are drawn too; the clip region takes off what sticks out.
      if (y + p.Lines[std::size_t(k)].Height > top && y <= bottom) PaintLine(pc.cr, i, k, o);
    }
  }
}

void RichLayout::PaintLines(HDC dc, double ox, double oy, int firstLine, int lastLine, const RichPaintOptions& o,
                            double scale) {
  EnsureAll();
  lastLine = std::min(lastLine, LineCount());
  if (firstLine >= lastLine) return;
  // The first line's top is taken off, so that line comes out at oy whatever lies above it;
  // lastLine is exclusive.
  double base = Line(firstLine).Top;
  PaintContext pc(dc, ox, oy - base * scale, scale);
  if (!pc.cr) return;
  for (int li = firstLine; li < lastLine; ++li) {
    int para = FSums.ParaAtLine(li);
    PaintLine(pc.cr, para, li - FSums.FirstLine(para), o);
  }
}

// Draws line k of the paragraph in a fixed order: bullet, text, pictures, then the selection over
// them. cr already maps layout units to the surface.
void RichLayout::PaintLine(cairo_t* cr, int para, int k, const RichPaintOptions& o) {
  int selA = std::min(o.SelStart, o.SelEnd), selB = std::max(o.SelStart, o.SelEnd);
  {
    // The layout may have been dropped after measuring, so it is made again here before Pango is
    // asked for the line.
    Para& p = Shaped(para);
    const Para::Line& pl = p.Lines[std::size_t(k)];
    int ps = FDoc.ParaStart(para);
    struct {
      int Start, End;
      double Top, Height, Baseline;
    } L{ps + pl.Start, ps + pl.End, Top(para) + pl.Top, pl.Height, pl.Baseline};
    PangoLayoutLine* line = pango_layout_get_line_readonly(p.Layout, k);
    PangoRectangle lr;
    pango_layout_line_get_extents(line, nullptr, &lr);
    double lineX = pl.X - lr.x / kPS;  // where the line's own origin goes
    double baseY = L.Top + L.Baseline;
    // Null on an ordinary DC; on a recording one the text goes out as text records instead of
    // being drawn by cairo.
    const auto* record = static_cast<const RecordTarget*>(cairo_get_user_data(cr, &kRecordKey));
    if (k == 0 && p.BulletLayout) {
      const COLORREF bullet = FDoc.CharFormatAt(FDoc.ParaEnd(para)).Effects & CFE_AUTOCOLOR
                                  ? FAutoText : FDoc.CharFormatAt(FDoc.ParaEnd(para)).TextColor;
      if (record) {
        RecordLine(*record, p.BulletLayout, pango_layout_get_line_readonly(p.BulletLayout, 0), p.BulletX, baseY, bullet);
      } else {
        // Showing a whole layout starts from its top left corner, so the bullet's own baseline is
        // taken off to bring it level with the text.
        cairo_move_to(cr, p.BulletX, baseY - pango_layout_get_baseline(p.BulletLayout) / kPS);
        SetSource(cr, bullet);
        pango_cairo_show_layout(cr, p.BulletLayout);
      }
    }
    if (record) {
      RecordLine(*record, p.Layout, line, lineX, baseY, FAutoText);
    } else {
      cairo_move_to(cr, lineX, baseY);
      SetSource(cr, FAutoText);  // text in the automatic colour
      pango_cairo_show_layout_line(cr, line);
    }
    // Pictures stand in their boxes.
    for (const auto& obj : p.Objects) {
      // Objects are kept for the paragraph as a whole; those on other lines are left to their own
      // turn.
      if (obj.At < pl.Start || obj.At >= pl.End) continue;
      PangoRectangle r;
      pango_layout_index_to_pos(p.Layout, p.ByteOf[std::size_t(obj.At)], &r);
      // The picture's bottom stands on the baseline, matching the shape that Build reserved for
      // it.
      double x = p.Origin + r.x / kPS + pl.Shift, y = baseY - obj.Height;
      if (obj.Ole && obj.Ole->Object) {
        DrawRichObject(cr, *obj.Ole, x, y, obj.Width, obj.Height);
        continue;
      }
      cairo_surface_t* img = obj.Picture ? DecodedPicture(*obj.Picture) : nullptr;
      if (!img && obj.Picture && obj.Picture->Kind == RichPicture::pkPng) {
        struct Reader {
          const std::string* d;
          std::size_t pos;
        } rd{&obj.Picture->Data, 0};
        img = cairo_image_surface_create_from_png_stream(
            [](void* c, unsigned char* out, unsigned int len) {
              auto* r = static_cast<Reader*>(c);
              // Cairo wants exactly the bytes it asks for, so data that ends early is an error;
              // the surface then has a bad status and the frame is drawn.
              if (r->pos + len > r->d->size()) return CAIRO_STATUS_READ_ERROR;
              std::copy_n(r->d->data() + r->pos, len, out);
              r->pos += len;
              return CAIRO_STATUS_SUCCESS;
            },
            &rd);
      }
      cairo_save(cr);
      if (img && cairo_surface_status(img) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(img) > 0) {
        cairo_translate(cr, x, y);
        // Fits the picture's pixels to its box, with a factor for each direction, so the
        // proportions follow the box.
        cairo_scale(cr, obj.Width / cairo_image_surface_get_width(img), obj.Height / cairo_image_surface_get_height(img));
        cairo_set_source_surface(cr, img, 0, 0);
        cairo_paint(cr);
      } else {
        // A picture we do not show: its frame.
        cairo_set_line_width(cr, 1);
        SetSource(cr, RGB(128, 128, 128));
        // The half unit puts the one-unit line in the middle of the pixels, so at scale 1 it comes
        // out sharp.
        cairo_rectangle(cr, x + 0.5, y + 0.5, obj.Width - 1, obj.Height - 1);
        cairo_stroke(cr);
      }
      cairo_restore(cr);
      if (img) cairo_surface_destroy(img);
    }
    // The selection: highlight behind, the glyphs again in the highlight text colour.
    if (o.ShowSelection && selA < selB && selA <= L.End && selB > L.Start) {
      // The part of the selection on this line, counted from the paragraph's start as ByteOf
      // needs.
      int a = std::max(selA, L.Start) - FDoc.ParaStart(para), b = std::min(selB, L.End) - FDoc.ParaStart(para);
      int* ranges = nullptr;
      int n = 0;
      // Text of mixed direction can give several stretches for one selection; each is a pair of
      // left and right edges from the line's origin.
      pango_layout_line_get_x_ranges(line, p.ByteOf[std::size_t(a)], p.ByteOf[std::size_t(b)], &ranges, &n);
      cairo_save(cr);
      cairo_new_path(cr);
      for (int i = 0; i < n; ++i)
        cairo_rectangle(cr, lineX + ranges[2 * i] / kPS, L.Top, (ranges[2 * i + 1] - ranges[2 * i]) / kPS, L.Height);
      // A selected paragraph mark shows as a small block after the line.
      if (selB > L.End && L.End == FDoc.ParaEnd(para) && L.End < FDoc.GetLength())
        cairo_rectangle(cr, pl.X + pl.Width, L.Top, std::max(2.0, Px(80, false)), L.Height);
      g_free(ranges);
      // Filling uses up the current path, so a copy is kept to serve as the clip: glyphs cut by
      // the selection's edge change colour only inside it.
      cairo_path_t* area = cairo_copy_path(cr);
      SetSource(cr, o.Highlight);
      cairo_fill(cr);
      cairo_append_path(cr, area);
      cairo_clip(cr);
      cairo_path_destroy(area);
      cairo_move_to(cr, lineX, baseY);
      pango_cairo_layout_line_path(cr, line);
      SetSource(cr, o.HighlightText);
      cairo_fill(cr);
      cairo_restore(cr);
    }
  }
}

// ---- format range -------------------------------------------------------------

LRESULT RichFormatCache::FormatRange(RichDocument& doc, FORMATRANGE& fr, bool render, const RichPaintOptions& o) {
  // The target decides where lines break and the other DC is drawn on; either one stands in when
  // the other is missing.
  HDC target = fr.hdcTarget ? fr.hdcTarget : fr.hdc;
  HDC dc = fr.hdc ? fr.hdc : target;
  if (!target) return 0;
  int dpiX = GetDeviceCaps(target, LOGPIXELSX), dpiY = GetDeviceCaps(target, LOGPIXELSY);
  if (dpiX <= 0) dpiX = 96;
  if (dpiY <= 0) dpiY = 96;
  RECT rc = fr.rc;
  // Twips to target pixels, 1440 twips to the inch: 12240 at 600 dpi is 5100.
  double width = double(rc.Right - rc.Left) * dpiX / 1440.0;
  double height = double(rc.Bottom - rc.Top) * dpiY / 1440.0;
  // Pages are asked for one after another, so the layout is kept while document, resolution and
  // width stay the same. The life token catches a new document that was created at the old
  // address.
  if (!FLayout || FDoc != &doc || FDocAlive.expired() || FDpiX != dpiX || FDpiY != dpiY || FWidth != width) {
    FLayout = std::make_unique<RichLayout>(doc, dpiX, dpiY);
    FLayout->SetAutoTextColor(o.AutoText);
    FLayout->SetWidth(width, true);
    FDoc = &doc;
    FDocAlive = doc.LifeToken();
    FDpiX = dpiX;
    FDpiY = dpiY;
    FWidth = width;
  }
  int len = doc.GetLength();
  int start = std::clamp<int>(fr.chrg.cpMin, 0, len);
  // A negative or too large end means the end of the text, and an end before the start becomes an
  // empty range.
  int end = fr.chrg.cpMax < 0 || fr.chrg.cpMax > len ? len : std::max<int>(fr.chrg.cpMax, start);
  RichLayout& L = *FLayout;
  // Formatting begins with the whole line that holds the start, even if the start lies inside it.
  int first = L.LineFromChar(start);
  double top = L.Line(first).Top;
  int line = first;
  int count = L.LineCount();
  double used = 0;
  // An empty range still takes the line it stands on, which is what the extra 1 is for.
  while (line < count && L.Line(line).Start < end + (end == start ? 1 : 0)) {
    RichLine l = L.Line(line);
    double bottom = l.Top + l.Height - top;
    // The first line is taken however tall it is; otherwise a caller that goes on from the
    // returned position would never get further.
    if (bottom > height && line > first) break;
    used = bottom;
    ++line;
    if (l.End >= end && end < len) break;
  }
  if (render && dc) {
    int dcX = GetDeviceCaps(dc, LOGPIXELSX), dcY = GetDeviceCaps(dc, LOGPIXELSY);
    // Lines broken for the target are drawn at the other DC's resolution: for a 600 dpi target
    // shown at 96 dpi the scale is 0.16.
    double scale = dcX > 0 ? double(dcX) / dpiX : 1.0;
    RichPaintOptions po = o;
    po.ShowSelection = false;
    L.PaintLines(dc, double(rc.Left) * (dcX > 0 ? dcX : dpiX) / 1440.0, double(rc.Top) * (dcY > 0 ? dcY : dpiY) / 1440.0,
                 first, line, po, scale);
  }
  // Reports back the height really used, in twips, rather than the height that was offered.
  fr.rc.Bottom = rc.Top + LONG(std::lround(used * 1440.0 / dpiY));
  if (line >= count) return end;
  // The start of the first line that did not fit, from which the next page goes on, but never
  // beyond the range asked for.
  return std::min(L.Line(line).Start, end);
}

}  // namespace plat
