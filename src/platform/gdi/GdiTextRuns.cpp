// One-line texts in one font shaped without a Pango layout.
//
// A layout itemizes its text, finds its line breaks and builds lines before
// it shapes; a grid cell, a caption or a measured text needs none of that
// when it is plain text of simple scripts in one font. Such a text is made
// up here from a table, per logical font, of each character met: its font,
// glyph and advance as Pango shapes the character alone. That is exact when
// no OpenType lookup of the shaping features can act at any glyph of the
// text except pair kerning, which comes from the same table shaped in pairs
// (HarfBuzz rounds the kerned advance of the first glyph of a pair; the
// second keeps its own). The glyphs at which some other lookup can act are
// found once per face from its GSUB and GPOS tables. A text with such a
// glyph is itemized and shaped by Pango (no layout), and kept in a cache of
// shaped texts; the glyphs and advances are those a layout gives either way.
//
// Characters of one text may take several fonts (CJK words in a grid font
// without CJK: the fallback font's letters, the grid's font's digits) and
// several directions (Hebrew words with numbers): such a text is cut into
// the items Pango's itemizer would make (by the fonts the fontset gives,
// spaces going with their neighbours as Pango sends them, and the levels
// of the bidirectional algorithm), each item from the table in its font and
// direction, the items in visual order. Arabic, whose letters join, is
// itemized alike and its items shaped by HarfBuzz as Pango shapes them;
// where no lookup of the font can touch the space, an item of words is
// shaped word by word and each word kept for the texts it comes back in.

#include <hb-ot.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gdi/GdiCairo.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/GdiLayoutTables.h"
#include "platform/gdi/GdiTextStores.h"
#include "platform/system/ThreadTable.h"
#include "platform/system/UString.h"

namespace plat::gdi {

namespace {

bool gSimpleRuns = true;

// ---- what a face's layout tables can do ------------------------------------------------
bool ArabicChar(char16_t c);  // below, with the items of texts

// What a rule needs of the rest of the text to fire: some glyph of the text
// that is Value, or that a coverage (at At) lists, or that a class
// definition (at At) puts in class Value.
struct Need {
  enum Kind : std::uint8_t { kGlyph, kCoverage, kClass } What;
  bool Gpos;
  unsigned Value;
  std::size_t At;
};
// A rule (a ligature, a contextual rule) that may act at a glyph once every
// one of its needs is met by the text; no needs: it acts at the glyph
// wherever it stands.
using Rule = std::vector<Need>;

constexpr hb_tag_t kShapingFeatures[] = {
    HB_TAG('c', 'c', 'm', 'p'), HB_TAG('l', 'o', 'c', 'l'), HB_TAG('r', 'l', 'i', 'g'), HB_TAG('r', 'c', 'l', 't'),
    HB_TAG('c', 'a', 'l', 't'), HB_TAG('c', 'l', 'i', 'g'), HB_TAG('l', 'i', 'g', 'a'), HB_TAG('r', 'v', 'r', 'n'),
    HB_TAG('l', 't', 'r', 'a'), HB_TAG('l', 't', 'r', 'm'), HB_TAG('k', 'e', 'r', 'n'), HB_TAG('m', 'a', 'r', 'k'),
    HB_TAG('m', 'k', 'm', 'k'), HB_TAG('a', 'b', 'v', 'm'), HB_TAG('b', 'l', 'w', 'm'), HB_TAG('c', 'u', 'r', 's'),
    HB_TAG('d', 'i', 's', 't'), HB_TAG('f', 'r', 'a', 'c'), HB_TAG('n', 'u', 'm', 'r'), HB_TAG('d', 'n', 'o', 'm'),
    HB_TAG('r', 'a', 'n', 'd'), HB_TAG('r', 't', 'l', 'a'), HB_TAG('r', 't', 'l', 'm'), HB_TAG('i', 's', 'o', 'l'),
    HB_TAG('f', 'i', 'n', 'a'), HB_TAG('f', 'i', 'n', '2'), HB_TAG('f', 'i', 'n', '3'), HB_TAG('m', 'e', 'd', 'i'),
    HB_TAG('m', 'e', 'd', '2'), HB_TAG('i', 'n', 'i', 't'), HB_TAG('m', 's', 'e', 't'), HB_TAG('s', 't', 'c', 'h'),
    HB_TAG_NONE};

bool HasTable(hb_face_t* face, hb_tag_t tag) {
  hb_blob_t* blob = hb_face_reference_table(face, tag);
  const bool has = hb_blob_get_length(blob) > 0;
  hb_blob_destroy(blob);
  return has;
}

// What the layout tables of one face allow: whether its texts may come
// from the tables at all, and per glyph what lookups of the shaping
// features (pair kerning left out) may act at it: none, any text
// (Always), or rules that need other glyphs in the text. A glyph's rules
// are read from the lookups when the glyph is first met.
class FaceFacts {
 public:
  struct Glyph {
    bool Always = false;
    std::vector<Rule> Rules;
  };

  explicit FaceFacts(hb_face_t* face) : FFace(hb_face_reference(face)) {
    // Shaping of other kinds (the tables of other systems) is left to Pango.
    // An OpenType kerning table kerns pairs: a pair it moves changes both
    // glyphs, which the pair table refuses, so its texts go to Pango.
    for (hb_tag_t t : {HB_TAG('m', 'o', 'r', 'x'), HB_TAG('m', 'o', 'r', 't'), HB_TAG('k', 'e', 'r', 'x'),
                       HB_TAG('t', 'r', 'a', 'k')})
      if (HasTable(face, t)) return;
    hb_blob_t* kern = hb_face_reference_table(face, HB_TAG('k', 'e', 'r', 'n'));
    unsigned kernLength = 0;
    const char* kernData = hb_blob_get_data(kern, &kernLength);
    const bool appleKern = kernLength >= 2 && (kernData[0] != 0 || kernData[1] != 0);  // version 1.0, with states
    hb_blob_destroy(kern);
    if (appleKern) return;
    Tables = ReadLookups(false) && ReadLookups(true);
  }
  ~FaceFacts() {
    for (hb_blob_t* b : FBlobs)
      if (b) hb_blob_destroy(b);
    hb_face_destroy(FFace);
  }
  FaceFacts(const FaceFacts&) = delete;
  FaceFacts& operator=(const FaceFacts&) = delete;

  bool Tables = false;

  // Whether no lookup of the face touches the space in texts of Arabic
  // letters, digits and spaces (GlyphInLookups): such texts may be shaped
  // word by word. `font`: one of the face's fonts, for its characters'
  // glyphs.
  bool WordsApart(hb_font_t* font) {
    if (FWordsApart < 0) {
      hb_codepoint_t space = 0;
      FWordsApart = 0;
      if (hb_font_get_nominal_glyph(font, u' ', &space)) {
        hb_set_t* glyphs = hb_set_create();
        for (char16_t c = u'0'; c <= 0x06FF; c = c == u'9' ? 0x0600 : char16_t(c + 1))
          if (hb_codepoint_t g = 0; (c <= u'9' || ArabicChar(c)) && hb_font_get_nominal_glyph(font, c, &g))
            hb_set_add(glyphs, g);
        FWordsApart = !GlyphInLookups(FFace, space, glyphs);
        hb_set_destroy(glyphs);
      }
    }
    return FWordsApart > 0;
  }

  const Glyph& Of(unsigned glyph) {
    auto it = FGlyphs.find(glyph);
    if (it == FGlyphs.end()) it = FGlyphs.emplace(glyph, Read(glyph)).first;
    return it->second;
  }

  // Whether some glyph of `glyphs` (sorted) meets the need.
  bool Met(const Need& n, const std::vector<unsigned>& glyphs) const {
    const TableBytes& b = FBytes[n.Gpos];
    switch (n.What) {
      case Need::kGlyph:
        return std::binary_search(glyphs.begin(), glyphs.end(), n.Value);
      case Need::kCoverage:
        return std::any_of(glyphs.begin(), glyphs.end(), [&](unsigned g) { return Covers(b, n.At, g); });
      case Need::kClass:
        return std::any_of(glyphs.begin(), glyphs.end(), [&](unsigned g) { return ClassOf(b, n.At, g) == n.Value; });
    }
    return true;
  }

 private:
  struct Subtable {
    bool Gpos;
    unsigned Type;
    std::size_t At;
  };
  static constexpr std::size_t kMaxRules = 64;  // past these a glyph counts as always acted at
  static constexpr unsigned kMaxNeeds = 16;

  // The subtables of the lookups of the shaping features; false when pair
  // kerning would not be the same pair by pair (a pair that moves its
  // second glyph).
  bool ReadLookups(bool gpos) {
    const hb_tag_t table = gpos ? HB_OT_TAG_GPOS : HB_OT_TAG_GSUB;
    hb_blob_t* blob = hb_face_reference_table(FFace, table);
    FBlobs[gpos] = blob;
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    const TableBytes b{reinterpret_cast<const std::uint8_t*>(data), length};
    FBytes[gpos] = b;
    bool ok = true;
    hb_set_t* lookups = hb_set_create();
    hb_ot_layout_collect_lookups(FFace, table, nullptr, nullptr, kShapingFeatures, lookups);
    const std::size_t list = b.U16(8);
    for (hb_codepoint_t li = HB_SET_VALUE_INVALID; ok && hb_set_next(lookups, &li);) {
      const std::size_t lookup = list + b.U16(list + 2 + 2 * std::size_t(li));
      const unsigned lookupType = b.U16(lookup), subs = b.U16(lookup + 4);
      for (unsigned s = 0; s < subs; ++s) {
        std::size_t sub = lookup + b.U16(lookup + 6 + 2 * std::size_t(s));
        unsigned type = lookupType;
        if (type == (gpos ? 9u : 7u)) {  // an extension: the subtable lies further
          type = b.U16(sub + 2);
          sub += b.U32(sub + 4);
        }
        if (gpos && type == 2) {
          if (b.U16(sub + 6) != 0) ok = false;  // moves the second glyph too
          continue;
        }
        FSubtables.push_back({gpos, type, sub});
      }
    }
    hb_set_destroy(lookups);
    return ok;
  }

  // Appends to `rule` one need per glyph of the `count` glyph numbers at `at`
  // (a rule keeps kMaxNeeds at most: one that needs fewer may act more
  // often, never less).
  static void NeedGlyphs(const TableBytes& b, std::size_t at, unsigned count, bool gpos, Rule& rule) {
    count = std::min<unsigned>(count, kMaxNeeds);
    for (unsigned i = 0; i < count; ++i) rule.push_back({Need::kGlyph, gpos, b.U16(at + 2 * std::size_t(i)), 0});
  }
  // ... one per class (class 0, any glyph the definition leaves out, asks
  // for nothing).
  static void NeedClasses(const TableBytes& b, std::size_t at, unsigned count, std::size_t def, bool gpos, Rule& rule) {
    count = std::min<unsigned>(count, kMaxNeeds);
    for (unsigned i = 0; i < count; ++i)
      if (const unsigned cls = b.U16(at + 2 * std::size_t(i)); cls != 0 && def) rule.push_back({Need::kClass, gpos, cls, def});
  }
  // ... one per coverage of the `count` coverage offsets at `at`.
  static void NeedCoverages(const TableBytes& b, std::size_t sub, std::size_t at, unsigned count, bool gpos, Rule& rule) {
    count = std::min<unsigned>(count, kMaxNeeds);
    for (unsigned i = 0; i < count; ++i) rule.push_back({Need::kCoverage, gpos, 0, sub + b.U16(at + 2 * std::size_t(i))});
  }

  // The rules of a (chained) contextual subtable that may act at the glyph.
  static void ContextRules(const TableBytes& b, const Subtable& s, bool chained, unsigned glyph, std::vector<Rule>& out) {
    const std::size_t sub = s.At;
    const unsigned format = b.U16(sub);
    if (format == 3) {
      if (!chained) {
        const unsigned count = b.U16(sub + 2);
        if (count == 0 || !Covers(b, sub + b.U16(sub + 6), glyph)) return;
        Rule r;
        NeedCoverages(b, sub, sub + 8, count - 1, s.Gpos, r);
        out.push_back(std::move(r));
        return;
      }
      const unsigned back = b.U16(sub + 2);
      const std::size_t input = sub + 4 + 2 * std::size_t(back);
      const unsigned inputs = b.U16(input);
      if (inputs == 0 || !Covers(b, sub + b.U16(input + 2), glyph)) return;
      const std::size_t ahead = input + 2 + 2 * std::size_t(inputs);
      Rule r;
      NeedCoverages(b, sub, sub + 4, back, s.Gpos, r);
      NeedCoverages(b, sub, input + 4, inputs - 1, s.Gpos, r);
      NeedCoverages(b, sub, ahead + 2, b.U16(ahead), s.Gpos, r);
      out.push_back(std::move(r));
      return;
    }
    if (format != 1 && format != 2) return;
    if (!Covers(b, sub + b.U16(sub + 2), glyph)) return;
    // Format 1 numbers its rule sets by the glyph's place in the coverage,
    // format 2 by the glyph's class.
    std::size_t defs[3] = {0, 0, 0};  // backtrack, input, lookahead class definitions
    std::size_t sets;
    unsigned set;
    if (format == 2) {
      for (int d = 0; d < (chained ? 3 : 1); ++d)
        if (const unsigned off = b.U16(sub + 4 + 2 * std::size_t(d))) defs[chained ? d : 1] = sub + off;
      sets = sub + (chained ? 10 : 6);
      set = ClassOf(b, defs[1], glyph);
    } else {
      sets = sub + 4;
      set = CoverageIndex(b, sub + b.U16(sub + 2), glyph);
    }
    if (set >= b.U16(sets)) return;
    const unsigned setOff = b.U16(sets + 2 + 2 * std::size_t(set));
    if (!setOff) return;
    const std::size_t at = sub + setOff;
    const unsigned rules = b.U16(at);
    for (unsigned i = 0; i < rules && out.size() <= kMaxRules; ++i) {
      std::size_t p = at + b.U16(at + 2 + 2 * std::size_t(i));
      Rule r;
      auto part = [&](std::size_t def, bool first) {
        unsigned count = b.U16(p);
        if (!chained) p += 2;  // the count of lookup records follows the glyph count
        p += 2;
        if (first) count = count ? count - 1 : 0;  // the input's first glyph is this one
        if (format == 2) NeedClasses(b, p, count, def, s.Gpos, r);
        else NeedGlyphs(b, p, count, s.Gpos, r);
        p += 2 * std::size_t(count);
      };
      if (chained) {
        part(defs[0], false);
        part(defs[1], true);
        part(defs[2], false);
      } else {
        part(defs[1], true);
      }
      out.push_back(std::move(r));
    }
  }

  // The place of the glyph in a coverage table (its number of rule set or
  // ligature set), or 0xFFFF.
  static unsigned CoverageIndex(const TableBytes& b, std::size_t at, unsigned glyph) {
    unsigned Index = 0;
    return FindCovered(b, at, glyph, Index) ? Index : 0xFFFF;
  }

  Glyph Read(unsigned glyph) const {
    Glyph g;
    for (const Subtable& s : FSubtables) {
      const TableBytes& b = FBytes[s.Gpos];
      const std::size_t sub = s.At;
      const bool context = s.Type == (s.Gpos ? 7u : 5u), chained = s.Type == (s.Gpos ? 8u : 6u);
      if (context || chained) {
        ContextRules(b, s, chained, glyph, g.Rules);
      } else if (!s.Gpos && s.Type == 4) {  // ligatures: the other components must be there
        const unsigned set = CoverageIndex(b, sub + b.U16(sub + 2), glyph);
        if (set == 0xFFFF || set >= b.U16(sub + 4)) continue;
        const std::size_t at = sub + b.U16(sub + 6 + 2 * std::size_t(set));
        const unsigned ligatures = b.U16(at);
        for (unsigned i = 0; i < ligatures && g.Rules.size() <= kMaxRules; ++i) {
          const std::size_t lig = at + b.U16(at + 2 + 2 * std::size_t(i));
          const unsigned components = b.U16(lig + 2);
          Rule r;
          NeedGlyphs(b, lig + 4, components ? components - 1 : 0, false, r);
          g.Rules.push_back(std::move(r));
        }
      } else if (!s.Gpos && s.Type == 8) {  // reverse chained single substitution
        if (!Covers(b, sub + b.U16(sub + 2), glyph)) continue;
        const unsigned back = b.U16(sub + 4);
        const std::size_t ahead = sub + 6 + 2 * std::size_t(back);
        Rule r;
        NeedCoverages(b, sub, sub + 6, back, false, r);
        NeedCoverages(b, sub, ahead + 2, b.U16(ahead), false, r);
        g.Rules.push_back(std::move(r));
      } else if (Covers(b, sub + b.U16(sub + 2), glyph)) {
        // Single, multiple and alternate substitutions, single and cursive
        // positions, and marks (whose first coverage lists the marks).
        g.Always = true;
      }
      if (g.Always) break;
      for (const Rule& r : g.Rules)
        if (r.empty()) g.Always = true;
      if (g.Always || g.Rules.size() > kMaxRules) {
        g.Always = true;
        break;
      }
    }
    if (g.Always) g.Rules.clear();
    return g;
  }

  hb_face_t* FFace;
  hb_blob_t* FBlobs[2] = {nullptr, nullptr};
  TableBytes FBytes[2];
  std::vector<Subtable> FSubtables;
  std::unordered_map<unsigned, Glyph> FGlyphs;
  int FWordsApart = -1;  // unknown yet
};

// ---- the table of a logical font ----------------------------------------------------------
// Characters that may come from the table: simple scripts without marks,
// joiners, invisible controls, special spaces or the fraction slash.
bool TableChar(char16_t c) {
  if (c >= 0x0300 && c < 0x0370) return false;                // combining marks
  if (c >= 0x0483 && c < 0x048A) return false;                // Cyrillic combining marks
  if (c == 0x00AD || c == 0x034F || c == 0x2044) return false;  // soft hyphen, joiner, fraction slash
  if (c >= 0x2000 && c < 0x2010) return false;                // spaces, joiners, marks of direction
  if (c >= 0x2028 && c < 0x2030) return false;
  if (c >= 0x205F && c < 0x2070) return false;
  if (c >= 0x3099 && c < 0x309B) return false;  // kana voicing marks
  if (c >= 0x302A && c < 0x3030) return false;  // ideographic tone marks
  if (c >= 0x3130 && c < 0x3190) return false;  // Hangul letters: their shaper composes
  if (c >= 0x05D0 && c < 0x05EB) return true;   // Hebrew letters (their points are marks)
  return c < 0x0590 || (c >= 0x2000 && c < 0x2070) || (c >= 0x3000 && c < 0xA000) || (c >= 0xFF00 && c < 0xFFF0) ||
         (c >= 0xAC00 && c < 0xD7A4);  // Hangul syllables, composed already
}

// A character as Pango shapes it alone.
struct CharInfo {
  bool Known = false;
  bool Cold = false;  // no lookup but pair kerning acts at its glyph in every text
  // Else, when not null: the rules that may act at its glyph in a text that
  // holds the other glyphs they need.
  const std::vector<Rule>* Rules = nullptr;
  FaceFacts* Facts = nullptr;
  PangoFont* Font = nullptr;
  unsigned FontNo = 0;  // the font's number among those the table keeps
  bool Bidi = false;    // takes a level of its own (a letter from right to left, an Arabic digit)
  PangoScript Script = PANGO_SCRIPT_COMMON;
  unsigned Glyph = 0;
  int Width = 0;  // Pango units
};

constexpr int kUnsafePair = INT_MIN;

// The tables kept at most, and the kerned pairs all of them keep at most.
constexpr std::size_t kMaxTables = 256;
constexpr std::size_t kPairBudget = std::size_t(1) << 20;
// A table whose texts met more fonts than this (fallbacks for many
// scripts) starts afresh.
constexpr std::size_t kMaxKeptPerTable = 64;

// The widths of a table's kerned pairs by key, in one array probed from
// the key's hash: a text's pairs are found with one memory read each, not a
// bucket and a node.
class PairWidths {
 public:
  const int* Find(std::uint64_t key) const {
    if (FSlots.empty()) return nullptr;
    const std::uint64_t k = key | kUsed;
    for (std::size_t i = Home(k);; i = (i + 1) & (FSlots.size() - 1)) {
      if (FSlots[i].Key == k) return &FSlots[i].Width;
      if (!FSlots[i].Key) return nullptr;
    }
  }
  // Adds a key not yet kept.
  void Add(std::uint64_t key, int width) {
    if (2 * (FCount + 1) > FSlots.size()) Grow();
    const std::uint64_t k = key | kUsed;
    std::size_t i = Home(k);
    while (FSlots[i].Key) i = (i + 1) & (FSlots.size() - 1);
    FSlots[i] = {k, width};
    ++FCount;
  }
  std::size_t size() const { return FCount; }
  void clear() {
    std::vector<Slot>().swap(FSlots);
    FCount = 0;
  }

 private:
  static constexpr std::uint64_t kUsed = std::uint64_t(1) << 63;  // set in every key kept (scripts stay below 2^31)
  struct Slot {
    std::uint64_t Key = 0;  // with kUsed; 0: free
    int Width = 0;
  };
  std::size_t Home(std::uint64_t k) const {
    return std::size_t((k * 0x9E3779B97F4A7C15ull) >> 32) & (FSlots.size() - 1);
  }
  void Grow() {
    std::vector<Slot> old(std::max<std::size_t>(16, 2 * FSlots.size()));
    old.swap(FSlots);
    for (const Slot& e : old)
      if (e.Key) {
        std::size_t i = Home(e.Key);
        while (FSlots[i].Key) i = (i + 1) & (FSlots.size() - 1);
        FSlots[i] = e;
      }
  }
  std::vector<Slot> FSlots;  // a power of two of them, at most half used
  std::size_t FCount = 0;
};

unsigned gLastSerial = 0;
std::size_t gPairCount = 0;  // the pairs kept by all tables
unsigned long long gTablesMade = 0, gTextsShaped = 0, gItemsShaped = 0;

// The table of one logical font. It holds a reference to every font its
// characters and its shaped texts point at, so that they stay valid as long
// as the table does; a table let go takes its shaped texts with it (they
// carry its serial number, never reused).
struct FontTable {
  PangoAttrList* Attrs = nullptr;  // the font description over any text
  unsigned Serial = ++gLastSerial;
  unsigned long long LastUse = 0;
  std::array<std::unique_ptr<std::array<CharInfo, 256>>, 256> Pages;
  PairWidths Pairs;  // (script, a, b) -> the first glyph's width, or unsafe
  std::unordered_map<int, PangoAnalysis> Scripts;  // the analysis of a run of each script
  std::unordered_map<std::uint32_t, PangoFont*> ContextFonts;  // (script, c) -> c's font in a run of the script
  std::unordered_map<std::uint64_t, CharInfo> InfosIn;          // (font, script, c) -> c shaped in that font
  ItemStore Items;  // items HarfBuzz shaped (ItemKey)
  std::vector<PangoFont*> Kept;
  std::vector<std::shared_ptr<FaceFacts>> Faces;  // the facts of the faces its characters met
  FontTable() = default;
  FontTable(const FontTable&) = delete;
  FontTable& operator=(const FontTable&) = delete;
  ~FontTable() {
    gPairCount -= Pairs.size();
    if (Attrs) pango_attr_list_unref(Attrs);
    for (PangoFont* f : Kept) g_object_unref(f);
  }
  void ClearPairs() {
    gPairCount -= Pairs.size();
    Pairs.clear();
  }
};

// Everything the tables keep: the tables per logical font (by number),
// least recently used let go first, and the facts per face.
struct Tables {
  std::unordered_map<int, std::unique_ptr<FontTable>> Fonts;
  std::unordered_map<hb_face_t*, std::shared_ptr<FaceFacts>> Faces;
  unsigned long long Clock = 0;
  // Lets go of the least recently used table but `keep`; false when none.
  bool EvictOne(int keep) {
    auto victim = Fonts.end();
    for (auto it = Fonts.begin(); it != Fonts.end(); ++it)
      if (it->first != keep && (victim == Fonts.end() || it->second->LastUse < victim->second->LastUse)) victim = it;
    if (victim == Fonts.end()) return false;
    Fonts.erase(victim);
    // Facts of faces no table holds any more go once they pile up.
    if (Faces.size() > 64) std::erase_if(Faces, [](const auto& e) { return e.second.use_count() == 1; });
    return true;
  }
};

Tables& TheTables() {
  static auto* t = new Tables;  // used under the GDI lock
  return *t;
}

PangoFont* Keep(FontTable& t, PangoFont* f) {
  if (f && std::find(t.Kept.begin(), t.Kept.end(), f) == t.Kept.end()) t.Kept.push_back(PANGO_FONT(g_object_ref(f)));
  return f;
}

FaceFacts& FactsOf(FontTable& t, PangoFont* font) {
  hb_face_t* face = hb_font_get_face(pango_font_get_hb_font(font));
  auto& faces = TheTables().Faces;
  auto it = faces.find(face);
  if (it == faces.end()) it = faces.emplace(face, std::make_shared<FaceFacts>(face)).first;
  if (std::find(t.Faces.begin(), t.Faces.end(), it->second) == t.Faces.end()) t.Faces.push_back(it->second);
  return *it->second;
}

FontTable& TableOf(FontObj* f) {
  auto& tables = TheTables();
  auto it = tables.Fonts.find(f->Id);
  if (it != tables.Fonts.end() && it->second->Kept.size() > kMaxKeptPerTable) {
    tables.Fonts.erase(it);
    it = tables.Fonts.end();
  }
  if (it == tables.Fonts.end()) {
    while (tables.Fonts.size() >= kMaxTables && tables.EvictOne(f->Id)) {
    }
    auto t = std::make_unique<FontTable>();
    ++gTablesMade;
    t->Attrs = pango_attr_list_new();
    pango_attr_list_insert(t->Attrs, pango_attr_font_desc_new(f->Desc));
    it = tables.Fonts.emplace(f->Id, std::move(t)).first;
  }
  FontTable& t = *it->second;
  t.LastUse = ++tables.Clock;
  while (gPairCount > kPairBudget && tables.EvictOne(f->Id)) {
  }
  if (gPairCount > kPairBudget) t.ClearPairs();
  return t;
}

// Pango's items of a UTF-8 text in the table's font.
GList* Itemize(const FontTable& t, const std::string& utf8) {
  return pango_itemize(TextContext(), utf8.data(), 0, int(utf8.size()), t.Attrs, nullptr);
}

void FreeItems(GList* items) {
  g_list_free_full(items, [](gpointer p) { pango_item_free(static_cast<PangoItem*>(p)); });
}

PangoGlyphString*& ScratchSlot() {
  static PangoGlyphString* g = pango_glyph_string_new();
  return g;
}

PangoGlyphString* Scratch() { return ScratchSlot(); }

void Shape(const std::string& utf8, const PangoAnalysis& a, int offset, int length) {
  // Pango reallocates the glyphs at their whole space for every item: after
  // a very long item the space is let go, not kept for the next thousands.
  PangoGlyphString*& g = ScratchSlot();
  if (g->space > 4096) {
    pango_glyph_string_free(g);
    g = pango_glyph_string_new();
  }
  pango_shape_with_flags(utf8.data() + offset, length, utf8.data(), int(utf8.size()), &a, g,
                         PANGO_SHAPE_ROUND_POSITIONS);
}

// The number of a font among those the table keeps (kept from now on).
unsigned NumberOf(FontTable& t, PangoFont* f) {
  Keep(t, f);  // first: keeping a font may move the list
  return unsigned(std::find(t.Kept.begin(), t.Kept.end(), f) - t.Kept.begin());
}

// What lookups may act at the character's glyph in its font.
void SetActs(FontTable& t, CharInfo& info) {
  info.FontNo = NumberOf(t, info.Font);
  FaceFacts& facts = FactsOf(t, info.Font);
  hb_face_t* face = hb_font_get_face(pango_font_get_hb_font(info.Font));
  const auto cls = hb_ot_layout_get_glyph_class(face, info.Glyph);
  if (facts.Tables && (cls == HB_OT_LAYOUT_GLYPH_CLASS_UNCLASSIFIED || cls == HB_OT_LAYOUT_GLYPH_CLASS_BASE_GLYPH)) {
    const FaceFacts::Glyph& acts = facts.Of(info.Glyph);
    info.Cold = !acts.Always && acts.Rules.empty();
    if (!acts.Always && !acts.Rules.empty()) {
      info.Rules = &acts.Rules;
      info.Facts = &facts;
    }
  }
}

CharInfo MakeCharInfo(FontTable& t, char16_t c) {
  CharInfo info;
  info.Known = true;
  const std::string utf8 = UnicodeToUtf8(std::u16string_view(&c, 1));
  GList* items = Itemize(t, utf8);
  if (items && !items->next) {
    const PangoItem* item = static_cast<const PangoItem*>(items->data);
    PangoFont* font = item->analysis.font;
    // A character no font has takes the font of its neighbours in a text:
    // such texts are itemized by Pango.
    if (font && PANGO_IS_CAIRO_FONT(font) && pango_font_has_char(font, c)) {
      // Its font, script and direction serve texts shaped by items of
      // their own; its glyph, one that stands alone, the texts made from
      // the table.
      info.Font = font;
      info.FontNo = NumberOf(t, font);
      info.Bidi = item->analysis.level != 0;
      info.Script = PangoScript(item->analysis.script);
      if (!t.Scripts.count(info.Script)) {
        PangoAnalysis a = item->analysis;
        a.extra_attrs = nullptr;
        a.font = nullptr;
        t.Scripts.emplace(info.Script, a);
      }
      Shape(utf8, item->analysis, 0, int(utf8.size()));
      const PangoGlyphString* g = Scratch();
      if (item->analysis.level < 2 && g->num_glyphs == 1 && !(g->glyphs[0].glyph & PANGO_GLYPH_UNKNOWN_FLAG) &&
          g->glyphs[0].glyph != PANGO_GLYPH_EMPTY && g->glyphs[0].geometry.x_offset == 0 &&
          g->glyphs[0].geometry.y_offset == 0) {
        info.Glyph = g->glyphs[0].glyph;
        info.Width = g->glyphs[0].geometry.width;
        SetActs(t, info);
      }
    }
  }
  FreeItems(items);
  return info;
}

const CharInfo& InfoOf(FontTable& t, char16_t c) {
  auto& page = t.Pages[c >> 8];
  if (!page) page = std::make_unique<std::array<CharInfo, 256>>();
  CharInfo& info = (*page)[c & 0xFF];
  if (!info.Known) info = MakeCharInfo(t, c);
  return info;
}

// The width of a's glyph when b follows it in an item of `script` at
// `level` in a's font (from right to left the pair's glyphs come in visual
// order: b's first).
int PairWidth(FontTable& t, PangoScript script, int level, char16_t a, const CharInfo& ia, char16_t b,
              const CharInfo& ib) {
  const bool backward = level % 2 != 0;
  const std::uint64_t key = (std::uint64_t(ia.FontNo) << 42) | (std::uint64_t(level & 3) << 40) |
                            (std::uint64_t(unsigned(script) & 0xFF) << 32) | (std::uint64_t(a) << 16) | b;
  if (const int* kept = t.Pairs.Find(key)) return *kept;
  int width = kUnsafePair;
  auto sa = t.Scripts.find(script);
  if (sa != t.Scripts.end() && level < 4) {
    PangoAnalysis an = sa->second;
    an.font = ia.Font;
    an.level = guint8(level);
    const char16_t pair[2] = {a, b};
    const std::string utf8 = UnicodeToUtf8(std::u16string_view(pair, 2));
    Shape(utf8, an, 0, int(utf8.size()));
    const PangoGlyphString* g = Scratch();
    if (g->num_glyphs == 2) {
      const PangoGlyphInfo& ga = g->glyphs[backward ? 1 : 0];
      const PangoGlyphInfo& gb = g->glyphs[backward ? 0 : 1];
      if (ga.glyph == ia.Glyph && gb.glyph == ib.Glyph && gb.geometry.width == ib.Width && !ga.geometry.x_offset &&
          !ga.geometry.y_offset && !gb.geometry.x_offset && !gb.geometry.y_offset)
        width = ga.geometry.width;
    }
  }
  if (t.Pairs.size() >= (1u << 18)) t.ClearPairs();
  t.Pairs.Add(key, width);
  ++gPairCount;
  return width;
}

// The text as a layout is given it: control characters show as spaces, and
// so do tabs (the callers take no tab stops here).
char16_t Shown(char16_t c) { return c < 0x20 ? u' ' : c; }

// Whether no rule of the glyphs of a text (its characters' infos) can act
// on it: each needs some glyph the text does not hold. Lookups act one after
// another on the glyphs the ones before left; while none can act, the glyphs
// stay those of the characters.
bool NoRuleActs(std::span<const CharInfo* const> infos) {
  thread_local std::vector<unsigned>* glyphsSlot = nullptr;
  std::vector<unsigned>& glyphs = plat::ThreadTable(glyphsSlot);
  thread_local std::vector<const std::vector<Rule>*>* seenSlot = nullptr;
  std::vector<const std::vector<Rule>*>& seen = plat::ThreadTable(seenSlot);
  glyphs.clear();
  seen.clear();
  for (const CharInfo* i : infos) glyphs.push_back(i->Glyph);
  std::sort(glyphs.begin(), glyphs.end());
  glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
  for (const CharInfo* i : infos) {
    if (!i->Rules || std::find(seen.begin(), seen.end(), i->Rules) != seen.end()) continue;
    seen.push_back(i->Rules);
    for (const Rule& r : *i->Rules)
      if (std::all_of(r.begin(), r.end(), [&](const Need& n) { return i->Facts->Met(n, glyphs); })) return false;
  }
  return true;
}

// A character Pango's itemizer gives no font of its own: it takes the font
// of the item it falls in (spaces, controls, format characters).
bool FontlessChar(char16_t c) {
  switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_SURROGATE:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
    case G_UNICODE_SPACE_SEPARATOR:
      return true;
    default:
      return false;
  }
}

// The font Pango gives the common character c (no space) in a run of
// `script`, whose fonts follow that script's language: c itemized after
// `sample`, a character of the script. Null when unsure.
PangoFont* ContextFont(FontTable& t, PangoScript script, char16_t sample, char16_t c) {
  const std::uint32_t key = (std::uint32_t(unsigned(script) & 0xFF) << 16) | c;
  auto it = t.ContextFonts.find(key);
  if (it != t.ContextFonts.end()) return it->second;
  PangoFont* font = nullptr;
  const char16_t two[2] = {sample, c};
  const std::string utf8 = UnicodeToUtf8(std::u16string_view(two, 2));
  GList* items = Itemize(t, utf8);
  for (GList* i = items; i; i = i->next) {
    const PangoItem* item = static_cast<const PangoItem*>(i->data);
    if (item->offset + item->length == int(utf8.size()) && PangoScript(item->analysis.script) == script &&
        item->analysis.font && PANGO_IS_CAIRO_FONT(item->analysis.font) && pango_font_has_char(item->analysis.font, c))
      font = Keep(t, item->analysis.font);
  }
  FreeItems(items);
  t.ContextFonts.emplace(key, font);
  return font;
}

// The character as Pango shapes it alone in `font` in a run of `script`
// (a space in the item of a fallback font, a common character whose font
// in the script's run is not the one it has alone).
const CharInfo& InfoIn(FontTable& t, PangoFont* font, PangoScript script, char16_t c) {
  const std::uint64_t key =
      (std::uint64_t(NumberOf(t, font)) << 32) | (std::uint64_t(unsigned(script) & 0xFF) << 16) | c;
  auto it = t.InfosIn.find(key);
  if (it != t.InfosIn.end()) return it->second;
  CharInfo info;
  info.Known = true;
  auto sa = t.Scripts.find(script);
  if (sa != t.Scripts.end()) {
    PangoAnalysis an = sa->second;
    an.font = font;
    an.level = 0;
    const std::string utf8 = UnicodeToUtf8(std::u16string_view(&c, 1));
    Shape(utf8, an, 0, int(utf8.size()));
    const PangoGlyphString* g = Scratch();
    if (g->num_glyphs == 1 && !(g->glyphs[0].glyph & PANGO_GLYPH_UNKNOWN_FLAG) &&
        g->glyphs[0].glyph != PANGO_GLYPH_EMPTY && g->glyphs[0].geometry.x_offset == 0 &&
        g->glyphs[0].geometry.y_offset == 0) {
      info.Font = font;
      info.Script = script;
      info.Glyph = g->glyphs[0].glyph;
      info.Width = g->glyphs[0].geometry.width;
      SetActs(t, info);
    }
  }
  return t.InfosIn.emplace(key, info).first->second;
}

// One item of a text from the tables: characters [Start, End) in one font
// at one embedding level.
struct TableItem {
  int Start, End;
  PangoFont* Font;
  int Level;
};

// The embedding levels a layout gives the text's characters (one UTF-16
// unit each: the table's characters lie in the BMP); false when unsure.
bool Levels(std::u16string_view text, std::vector<std::uint8_t>& levels) {
  // Letters from right to left, spaces and digits alone: the paragraph
  // goes from right to left (its first strong character's way), the letters
  // and the spaces between and around them stay at its level, the digits
  // (European ones after such letters take the Arabic digits' class) one
  // above. The bidirectional algorithm gives these without the call.
  bool strong = false, plain = true;
  for (char16_t raw : text) {
    const char16_t c = Shown(raw);
    if (c == u' ' || (c >= u'0' && c <= u'9') || (c >= 0x0660 && c < 0x066A)) continue;
    if ((c >= 0x05D0 && c < 0x05EB) || (ArabicChar(c) && c != 0x060C)) {
      strong = true;
      continue;
    }
    plain = false;
    break;
  }
  if (plain && strong) {
    levels.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = Shown(text[i]);
      levels[i] = (c >= u'0' && c <= u'9') || (c >= 0x0660 && c < 0x066A) ? 2 : 1;
    }
    return true;
  }
  std::u16string shown(text);
  for (auto& c : shown) c = Shown(c);
  const std::string utf8 = UnicodeToUtf8(shown);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  PangoDirection dir = pango_find_base_dir(utf8.data(), int(utf8.size()));
#pragma GCC diagnostic pop
  if (dir == PANGO_DIRECTION_NEUTRAL) dir = pango_context_get_base_dir(TextContext());
  guint8* got = pango_log2vis_get_embedding_levels(utf8.data(), int(utf8.size()), &dir);
  if (!got) return false;
  levels.assign(got, got + text.size());
  g_free(got);
  return true;
}

// The items of a text of one script in which characters have fonts of
// their own (a fallback font for some) or directions of their own, as
// Pango's itemizer makes them: a new item where the level or the font
// changes; spaces go with the item they follow, or with the next when its
// font is the grid's own and theirs a fallback. False when unsure.
bool ItemsOf(FontTable& t, std::u16string_view text, PangoScript script, const std::vector<const CharInfo*>& infos,
             const std::vector<std::uint8_t>& levels, std::vector<PangoFont*>& fonts, std::vector<TableItem>& items) {
  PangoFont* const primary = InfoOf(t, u' ').Font;
  char16_t sample = 0;
  for (std::size_t i = 0; i < text.size() && !sample; ++i)
    if (infos[i]->Script != PANGO_SCRIPT_COMMON) sample = Shown(text[i]);
  fonts.assign(text.size(), nullptr);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = Shown(text[i]);
    if (FontlessChar(c)) continue;
    fonts[i] = infos[i]->Script == PANGO_SCRIPT_COMMON && sample ? ContextFont(t, script, sample, c) : infos[i]->Font;
    if (!fonts[i]) return false;
  }
  items.clear();
  for (int i = 0; i < int(text.size()); ++i) {
    if (i == 0 || levels[i] != levels[i - 1]) {
      items.push_back({i, i + 1, fonts[i], levels[i]});
      continue;
    }
    TableItem& it = items.back();
    if (!fonts[i] || it.Font == fonts[i]) {
      ++it.End;
    } else if (!it.Font) {
      it.Font = fonts[i];
      ++it.End;
    } else {
      int spaces = 0;
      while (it.End - spaces > it.Start && !fonts[it.End - spaces - 1]) ++spaces;
      int start = i;
      if (spaces && it.End - spaces > it.Start && it.Font != primary) {
        if (fonts[i] != primary) return false;  // which fallback is the better one is the fontset's to say
        start = i - spaces;
      }
      it.End = start;
      items.push_back({start, i + 1, fonts[i], levels[i]});
    }
  }
  for (TableItem& it : items)
    if (!it.Font) {
      if (script != PANGO_SCRIPT_COMMON) return false;
      it.Font = primary;
    }
  return true;
}

// The items in visual order (the reordering of a line's runs by level).
void VisualOrder(std::vector<TableItem>& items) {
  int top = 0, lowestOdd = INT_MAX;
  for (const TableItem& it : items) {
    top = std::max(top, it.Level);
    if (it.Level % 2) lowestOdd = std::min(lowestOdd, it.Level);
  }
  for (int level = top; level >= lowestOdd; --level)
    for (std::size_t i = 0; i < items.size();) {
      if (items[i].Level < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < items.size() && items[j].Level >= level) ++j;
      std::reverse(items.begin() + std::ptrdiff_t(i), items.begin() + std::ptrdiff_t(j));
      i = j;
    }
}

// Letters and digits of Arabic that Pango's itemizer treats as it treats
// the table's characters (no marks, which take their base's item): their
// texts are itemized here and shaped by Pango item by item.
bool ArabicChar(char16_t c) {
  return (c >= 0x0620 && c < 0x064B) || (c >= 0x0660 && c < 0x066A) || (c >= 0x0671 && c < 0x06D4) || c == 0x060C ||
         c == 0x061B || c == 0x061F;
}

// What a text is made of: each character's info, its one script other than
// the common one, and whether it needs the bidirectional algorithm, has
// characters of more than one font, or has characters the table cannot
// make (they are then shaped by Pango in the items made here).
struct TextParts {
  std::vector<const CharInfo*> Infos;
  PangoScript Script = PANGO_SCRIPT_COMMON;
  PangoFont* Font = nullptr;  // the first character's
  bool OneFont = true, Bidi = false, Table = true;
};

// False when the items of the text are Pango's own to make.
bool Gather(FontTable& t, std::u16string_view text, TextParts& p) {
  p.Infos.clear();
  p.Script = PANGO_SCRIPT_COMMON;
  p.Font = nullptr;
  p.OneFont = true;
  p.Bidi = false;
  p.Table = true;
  for (char16_t raw : text) {
    const char16_t c = Shown(raw);
    const bool tableChar = TableChar(c);
    if (!tableChar && !ArabicChar(c)) return false;
    const CharInfo& info = InfoOf(t, c);
    if (!info.Font) return false;
    if (!tableChar || (!info.Cold && !info.Rules)) p.Table = false;
    if (!p.Font) p.Font = info.Font;
    else if (info.Font != p.Font) p.OneFont = false;
    p.Bidi = p.Bidi || info.Bidi;
    if (info.Script != PANGO_SCRIPT_COMMON) {
      if (p.Script == PANGO_SCRIPT_COMMON) p.Script = info.Script;
      else if (p.Script != info.Script) return false;
    }
    p.Infos.push_back(&info);
  }
  return true;
}

// The items of the text in visual order; false when unsure.
bool PlanItems(FontTable& t, std::u16string_view text, const TextParts& p, std::vector<TableItem>& items) {
  items.clear();
  if (p.OneFont && !p.Bidi) {
    items.push_back({0, int(text.size()), p.Font, 0});
    return true;
  }
  thread_local std::vector<std::uint8_t>* levelsSlot = nullptr;
  std::vector<std::uint8_t>& levels = plat::ThreadTable(levelsSlot);
  thread_local std::vector<PangoFont*>* fontsSlot = nullptr;
  std::vector<PangoFont*>& fonts = plat::ThreadTable(fontsSlot);
  if (p.Bidi) {
    if (!Levels(text, levels)) return false;
  } else {
    // No character of a level of its own: all at the level of a paragraph
    // from left to right (numbers after none take its direction).
    const PangoDirection base = pango_context_get_base_dir(TextContext());
    if (base != PANGO_DIRECTION_LTR && base != PANGO_DIRECTION_WEAK_LTR) return false;
    levels.assign(text.size(), 0);
  }
  if (!ItemsOf(t, text, p.Script, p.Infos, levels, fonts, items)) return false;
  VisualOrder(items);
  return true;
}

// Whether the item's characters all come from the table in its font (the
// infos of those in another font than their own are put in their place);
// `rules`: no rule of their glyphs can act on the glyphs of `within`.
bool ItemFromTable(FontTable& t, std::u16string_view text, TextParts& p, const TableItem& it, bool rules,
                   std::span<const CharInfo* const> within) {
  for (int i = it.Start; i < it.End; ++i) {
    const char16_t c = Shown(text[std::size_t(i)]);
    const CharInfo*& info = p.Infos[std::size_t(i)];
    if (!TableChar(c)) return false;
    gunichar mirrored = 0;
    if (it.Level % 2 && g_unichar_get_mirror_char(c, &mirrored)) return false;  // HarfBuzz mirrors it
    if (info->Font != it.Font) info = &InfoIn(t, it.Font, p.Script, c);
    if (!info->Cold && !info->Rules) return false;
  }
  if (!rules) return true;
  const auto begin = p.Infos.begin() + it.Start, end = p.Infos.begin() + it.End;
  return std::none_of(begin, end, [](const CharInfo* i) { return i->Rules != nullptr; }) || NoRuleActs(within);
}

// Places the glyphs of an item from the table at x (advanced past them),
// into `out` when given (as run number `run`), and the widths of the text's
// beginnings into `prefix` when given; false when a pair needs Pango.
bool PlaceFromTable(FontTable& t, std::u16string_view text, const TextParts& p, const TableItem& it, int run,
                    long long& x, ShapedText* out, std::vector<int>* prefix) {
  cairo_scaled_font_t* scaled = nullptr;
  if (out) {
    scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(it.Font));
    if (!scaled) return false;
  }
  const bool backward = it.Level % 2 != 0;
  for (int k = 0; k < it.End - it.Start; ++k) {
    const std::size_t i = std::size_t(backward ? it.End - 1 - k : it.Start + k);
    const CharInfo& info = *p.Infos[i];
    int w = info.Width;
    if (int(i) + 1 < it.End) {
      w = PairWidth(t, p.Script, it.Level, Shown(text[i]), info, Shown(text[i + 1]), *p.Infos[i + 1]);
      if (w == kUnsafePair) return false;
    }
    if (out) out->Glyphs.push_back({scaled, info.Glyph, x, 0, run});
    x += w;
    // As a layout's clusters give them, in a layout's int units (a cluster
    // of negative advance the layout measures its own way).
    if (prefix) {
      if (w < 0) return false;
      (*prefix)[i + 1] = int(std::clamp<long long>(x, INT_MIN, INT_MAX));
    }
  }
  return true;
}

// What FromTable learnt of a text it could not make, for the shaping that
// follows: nothing, that Gather refused it, or its parts (gPartsSlot, as
// Gather left them).
enum class Gathered { kNo, kRefused, kParts };
thread_local TextParts* gPartsSlot = nullptr;

// The text from the tables, into `out` when given, and the width of each of
// its beginnings into `prefix` (text.size() + 1 of them, Pango units) when
// given; false when some character or pair needs Pango's shaping.
bool FromTable(FontTable& t, std::u16string_view text, long long& width, ShapedText* out,
               std::vector<int>* prefix = nullptr, Gathered* gathered = nullptr) {
  TextParts& p = plat::ThreadTable(gPartsSlot);
  // None is pointed at between texts.
  if (t.InfosIn.size() > (1u << 16)) t.InfosIn.clear();
  if (t.ContextFonts.size() > (1u << 16)) t.ContextFonts.clear();
  if (!Gather(t, text, p)) {
    if (gathered) *gathered = Gathered::kRefused;
    return false;
  }
  if (!p.Table) {
    if (gathered) *gathered = Gathered::kParts;
    return false;
  }
  if (prefix && (!p.OneFont || p.Bidi)) return false;  // a layout's clusters measure these
  thread_local std::vector<TableItem>* itemsSlot = nullptr;
  std::vector<TableItem>& items = plat::ThreadTable(itemsSlot);
  if (!PlanItems(t, text, p, items)) return false;
  for (const TableItem& it : items)
    if (!ItemFromTable(t, text, p, it, false, {})) return false;
  // Lookups act within items: the glyphs of all of them are a wider need,
  // met more often.
  if (std::any_of(p.Infos.begin(), p.Infos.end(), [](const CharInfo* i) { return i->Rules != nullptr; }) &&
      !NoRuleActs(p.Infos))
    return false;
  const bool inOrder = items.size() == 1 && items[0].Level == 0;
  if (out) {
    out->FromTable = true;
    out->InOrder = inOrder;
    out->Font = inOrder ? p.Font : nullptr;
  }
  long long x = 0;
  for (std::size_t r = 0; r < items.size(); ++r)
    if (!PlaceFromTable(t, text, p, items[r], int(r), x, out, prefix)) return false;
  width = x;
  return true;
}

// Places the glyphs Pango just shaped (Scratch()) at x (advanced past
// them) as run number `run` of `out`; empty glyphs take their room unseen.
void PlaceShapedGlyphs(cairo_scaled_font_t* scaled, int run, long long& x, ShapedText& out) {
  const PangoGlyphString* g = Scratch();
  for (int k = 0; k < g->num_glyphs; ++k) {
    const PangoGlyphInfo& gi = g->glyphs[k];
    if (gi.glyph != PANGO_GLYPH_EMPTY) {
      if (gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG) out.Drawable = false;
      out.Glyphs.push_back({scaled, gi.glyph, x + gi.geometry.x_offset, gi.geometry.y_offset, run});
    }
    x += gi.geometry.width;
  }
}

hb_buffer_t* TheBuffer() {
  static hb_buffer_t* b = hb_buffer_create();  // used under the GDI lock
  return b;
}

// An item of the text shaped into TheBuffer() as Pango shapes it: HarfBuzz
// with the item's font, direction, script and language and the font's own
// features, the whole text around it as context. False, with nothing
// shaped, when the font lacks one of the item's characters (Pango's glyph
// functions give the box of its code): while it has them all, they give
// HarfBuzz's own.
bool ShapeItem(std::u16string_view text, const std::string& utf8, int offset, int length, const PangoAnalysis& script,
               const TableItem& it, hb_language_t language) {
  hb_font_t* font = pango_font_get_hb_font(it.Font);
  for (int i = it.Start; i < it.End; ++i) {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(font, Shown(text[std::size_t(i)]), &glyph)) return false;
  }
  hb_buffer_t* b = TheBuffer();
  hb_buffer_clear_contents(b);
  hb_buffer_set_direction(b, it.Level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(b, hb_script_t(g_unicode_script_to_iso15924(GUnicodeScript(script.script))));
  hb_buffer_set_language(b, language);
  hb_buffer_set_cluster_level(b, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  hb_buffer_set_flags(b, hb_buffer_flags_t(HB_BUFFER_FLAG_BOT | HB_BUFFER_FLAG_EOT));
  hb_buffer_set_invisible_glyph(b, PANGO_GLYPH_EMPTY);
  hb_buffer_add_utf8(b, utf8.data(), int(utf8.size()), unsigned(offset), length);
  hb_feature_t features[32];
  unsigned count = 0;
  pango_font_get_features(it.Font, features, 32, &count);
  hb_shape(font, b, features, count);
  ++gItemsShaped;
  return true;
}

// The key of an item shaped by HarfBuzz among those kept: its font, level,
// script and characters. Null when the item is not kept: HarfBuzz reads the
// characters around an item for the joining of its letters, and an item is
// kept only where those are a space or a digit (which join with nothing,
// as the text's ends do) or the text's ends themselves. Words come back
// from text to text, numbers seldom: an item with digits is not kept.
const std::u16string* ItemKey(FontTable& t, std::u16string_view text, const TableItem& it, PangoScript script) {
  constexpr int kLongest = 64;
  if (it.End - it.Start > kLongest) return nullptr;
  const auto apart = [](char16_t c) { return c == u' ' || (c >= u'0' && c <= u'9') || (c >= 0x0660 && c < 0x066A); };
  // Spaces join with nothing: an item of spaces alone is kept whatever
  // stands beside it.
  const bool spaces = std::all_of(text.begin() + it.Start, text.begin() + it.End, [](char16_t c) { return Shown(c) == u' '; });
  if (!spaces && it.Start > 0 && !apart(Shown(text[std::size_t(it.Start - 1)]))) return nullptr;
  if (!spaces && std::size_t(it.End) < text.size() && !apart(Shown(text[std::size_t(it.End)]))) return nullptr;
  for (int i = it.Start; i < it.End; ++i)
    if (const char16_t c = text[std::size_t(i)]; c != u' ' && apart(c)) return nullptr;
  thread_local std::u16string* keySlot = nullptr;
  std::u16string& key = plat::ThreadTable(keySlot);
  key.assign({char16_t(NumberOf(t, it.Font)), char16_t(it.Level), char16_t(unsigned(script) & 0xFFFF)});
  for (int i = it.Start; i < it.End; ++i) key.push_back(Shown(text[std::size_t(i)]));
  return &key;
}

// The glyphs kept of the item; none when it is not kept.
std::span<const ItemGlyph> KeptItem(FontTable& t, std::u16string_view text, const TableItem& it, PangoScript script) {
  const std::u16string* key = ItemKey(t, text, it, script);
  return key ? t.Items.Find(*key) : std::span<const ItemGlyph>();
}

// The glyphs HarfBuzz just shaped into TheBuffer(), as Pango takes them
// (rounded to whole pixels), into `out`.
void BufferGlyphs(std::vector<ItemGlyph>& out) {
  unsigned count = 0;
  const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(TheBuffer(), &count);
  const hb_glyph_position_t* places = hb_buffer_get_glyph_positions(TheBuffer(), nullptr);
  if (out.capacity() > (std::size_t(1) << 14) && count <= (1u << 14)) std::vector<ItemGlyph>().swap(out);  // a long item's room goes
  out.resize(count);
  for (unsigned k = 0; k < count; ++k)
    out[k] = {glyphs[k].codepoint, PANGO_UNITS_ROUND(places[k].x_advance), PANGO_UNITS_ROUND(places[k].x_offset),
              PANGO_UNITS_ROUND(-places[k].y_offset)};
}

thread_local std::vector<ItemGlyph>* gItemScratch = nullptr;

// The item just shaped into TheBuffer(), kept when it may be; valid until
// the next item is kept.
std::span<const ItemGlyph> KeepItem(FontTable& t, std::u16string_view text, const TableItem& it, PangoScript script) {
  std::vector<ItemGlyph>& scratch = plat::ThreadTable(gItemScratch);
  BufferGlyphs(scratch);
  const std::u16string* key = ItemKey(t, text, it, script);
  return key ? t.Items.Add(*key, scratch) : std::span<const ItemGlyph>(scratch);
}

// The glyphs of an item just shaped into TheBuffer(), given in turn to
// `place`, and kept piece by piece (`pieces`, in visual order, as in
// ShapeWords) where a piece may be kept: the glyphs of each piece follow
// one another, as they do when no lookup joins them across the space.
template <class Place>
void KeepPieces(FontTable& t, std::u16string_view text, const std::vector<int>& offsets,
                const std::vector<TableItem>& pieces, PangoScript script, Place place) {
  std::vector<ItemGlyph>& all = plat::ThreadTable(gItemScratch);
  BufferGlyphs(all);
  unsigned count = 0;
  const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(TheBuffer(), &count);
  thread_local std::vector<std::pair<std::size_t, std::size_t>>* rangesSlot = nullptr;
  auto& ranges = plat::ThreadTable(rangesSlot);  // each piece's glyphs in `all`
  ranges.assign(pieces.size(), {0, 0});
  std::size_t piece = 0;
  bool apart = true;  // every glyph in the piece after those before it
  for (unsigned k = 0; k < count; ++k) {
    place(all[k]);
    const int cluster = int(glyphs[k].cluster);
    while (piece < pieces.size() && (cluster < offsets[std::size_t(pieces[piece].Start)] ||
                                     cluster >= offsets[std::size_t(pieces[piece].End)]))
      ++piece;
    if (piece == pieces.size()) apart = false;
    if (!apart) continue;
    if (ranges[piece].first == ranges[piece].second) ranges[piece].first = k;
    ranges[piece].second = k + 1;
  }
  if (!apart) return;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const std::u16string* key = ItemKey(t, text, pieces[p], script);
    if (key && ranges[p].first < ranges[p].second)
      t.Items.Add(*key, std::span<const ItemGlyph>(all).subspan(ranges[p].first, ranges[p].second - ranges[p].first));
  }
}

// An item of words between spaces shaped word by word, each word and each
// run of spaces as an item of its own (kept apart, so that a word comes
// back from text to text whatever words stand beside it), placed at x as
// run number `run` of `out`. That is the item's shaping when no lookup of
// its font touches the space (GlyphInLookups): HarfBuzz then takes the
// space's own glyph and advance, and the letters beside it join and shape
// as at the text's ends. False, with nothing placed, when the item is not
// split so or some piece needs Pango.
bool ShapeWords(FontTable& t, std::u16string_view text, const std::string& utf8, const std::vector<int>& offsets,
                const TableItem& it, const PangoAnalysis& analysis, hb_language_t language, PangoScript script,
                cairo_scaled_font_t* scaled, int run, long long& x, ShapedText& out) {
  thread_local std::vector<TableItem>* piecesSlot = nullptr;
  std::vector<TableItem>& pieces = plat::ThreadTable(piecesSlot);
  pieces.clear();
  for (int i = it.Start; i < it.End;) {
    const bool space = Shown(text[std::size_t(i)]) == u' ';
    int end = i + 1;
    while (end < it.End && (Shown(text[std::size_t(end)]) == u' ') == space) ++end;
    pieces.push_back({i, end, it.Font, it.Level});
    i = end;
  }
  if (pieces.size() < 2 || !FactsOf(t, it.Font).WordsApart(pango_font_get_hb_font(it.Font))) return false;
  for (int i = it.Start; i < it.End; ++i)
    if (const char16_t c = Shown(text[std::size_t(i)]); c != u' ' && (c < u'0' || c > u'9') && !ArabicChar(c))
      return false;
  if (it.Level % 2) std::reverse(pieces.begin(), pieces.end());  // right to left: the last word shows first
  auto place = [&](const ItemGlyph& g) {
    if (g.Glyph != PANGO_GLYPH_EMPTY) {
      if (g.Glyph & PANGO_GLYPH_UNKNOWN_FLAG) out.Drawable = false;
      out.Glyphs.push_back({scaled, g.Glyph, x + g.Dx, g.Dy, run});
    }
    x += g.Width;
  };
  // Two words or more not kept: the item is shaped at once and its pieces
  // kept from its glyphs (one call of HarfBuzz, not one a word).
  int missing = 0;
  for (const TableItem& piece : pieces) missing += KeptItem(t, text, piece, script).empty();
  if (missing > 1) {
    const int offset = offsets[std::size_t(it.Start)];
    if (!ShapeItem(text, utf8, offset, offsets[std::size_t(it.End)] - offset, analysis, it, language)) return false;
    KeepPieces(t, text, offsets, pieces, script, place);
    return true;
  }
  const std::size_t glyphs = out.Glyphs.size();
  const long long x0 = x;
  const bool drawable = out.Drawable;
  for (const TableItem& piece : pieces) {
    std::span<const ItemGlyph> shaped = KeptItem(t, text, piece, script);
    if (shaped.empty()) {
      const int offset = offsets[std::size_t(piece.Start)];
      if (!ShapeItem(text, utf8, offset, offsets[std::size_t(piece.End)] - offset, analysis, piece, language)) {
        out.Glyphs.resize(glyphs);
        out.Drawable = drawable;
        x = x0;
        return false;
      }
      shaped = KeepItem(t, text, piece, script);
    }
    for (const ItemGlyph& g : shaped) place(g);
  }
  return true;
}

// The text shaped by Pango item by item in the items made here (as Pango's
// itemizer makes them) into `out`: texts of letters that join or lookups
// that act, whose items are plain. False when the items are Pango's to make.
bool ShapeOwnItems(FontTable& t, std::u16string_view text, ShapedText& out, Gathered gathered) {
  if (gathered == Gathered::kRefused) return false;
  TextParts& p = plat::ThreadTable(gPartsSlot);
  thread_local std::vector<TableItem>* itemsSlot = nullptr;
  std::vector<TableItem>& items = plat::ThreadTable(itemsSlot);
  if ((gathered != Gathered::kParts && !Gather(t, text, p)) || !PlanItems(t, text, p, items)) return false;
  auto sa = t.Scripts.find(p.Script);
  if (sa == t.Scripts.end()) return false;
  const hb_language_t hbLanguage = hb_language_from_string(pango_language_to_string(sa->second.language), -1);
  thread_local std::string* utf8Slot = nullptr;
  std::string& utf8 = plat::ThreadTable(utf8Slot);
  thread_local std::vector<int>* offsetsSlot = nullptr;
  std::vector<int>& offsets = plat::ThreadTable(offsetsSlot);  // of each character in the UTF-8 text
  utf8.clear();
  offsets.clear();
  for (char16_t raw : text) {
    offsets.push_back(int(utf8.size()));
    const char16_t c = Shown(raw);  // in the BMP, no surrogate
    if (c < 0x80) {
      utf8 += char(c);
    } else if (c < 0x800) {
      utf8 += char(0xC0 | (c >> 6));
      utf8 += char(0x80 | (c & 0x3F));
    } else {
      utf8 += char(0xE0 | (c >> 12));
      utf8 += char(0x80 | ((c >> 6) & 0x3F));
      utf8 += char(0x80 | (c & 0x3F));
    }
  }
  offsets.push_back(int(utf8.size()));
  long long x = 0;
  int run = 0;
  for (const TableItem& it : items) {
    // An item of digits or of words no lookup acts on comes from the table
    // beside the items Pango shapes (a text of one item the table refused).
    const std::span<const CharInfo* const> own(p.Infos.data() + it.Start, std::size_t(it.End - it.Start));
    if (items.size() > 1 && ItemFromTable(t, text, p, it, true, own)) {
      if (!PlaceFromTable(t, text, p, it, run++, x, &out, nullptr)) return false;
      continue;
    }
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(it.Font));
    if (!scaled) return false;
    if (ShapeWords(t, text, utf8, offsets, it, sa->second, hbLanguage, p.Script, scaled, run, x, out)) {
      ++run;
      continue;
    }
    const int offset = offsets[std::size_t(it.Start)], length = offsets[std::size_t(it.End)] - offset;
    std::span<const ItemGlyph> shaped = KeptItem(t, text, it, p.Script);
    if (shaped.empty()) {
      if (!ShapeItem(text, utf8, offset, length, sa->second, it, hbLanguage)) {
        PangoAnalysis an = sa->second;
        an.font = it.Font;
        an.level = guint8(it.Level);
        Shape(utf8, an, offset, length);
        PlaceShapedGlyphs(scaled, run++, x, out);
        continue;
      }
      shaped = KeepItem(t, text, it, p.Script);
    }
    for (const ItemGlyph& g : shaped) {
      if (g.Glyph != PANGO_GLYPH_EMPTY) {
        if (g.Glyph & PANGO_GLYPH_UNKNOWN_FLAG) out.Drawable = false;
        out.Glyphs.push_back({scaled, g.Glyph, x + g.Dx, g.Dy, run});
      }
      x += g.Width;
    }
    ++run;
  }
  out.Width = x;
  return true;
}

// The text shaped by Pango, item by item, into `out`; false when it needs a
// layout (fonts other than Cairo's). Text from right to left is itemized in
// the paragraph direction a layout takes (its first strong character's) and
// its items placed in visual order, as a layout's line places its runs.
bool ShapeItems(FontTable& t, std::u16string_view text, ShapedText& out) {
  ++gTextsShaped;
  std::u16string shown(text);
  for (auto& c : shown) c = Shown(c);
  const std::string utf8 = UnicodeToUtf8(shown);
  // The layout finds its paragraph's direction with this call (kept for it,
  // though no longer offered to others).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  PangoDirection dir = pango_find_base_dir(utf8.data(), int(utf8.size()));
#pragma GCC diagnostic pop
  if (dir == PANGO_DIRECTION_NEUTRAL) dir = pango_context_get_base_dir(TextContext());
  GList* items = pango_itemize_with_base_dir(TextContext(), dir, utf8.data(), 0, int(utf8.size()), t.Attrs, nullptr);
  GList* visual = pango_reorder_items(items);
  long long x = 0;
  bool ok = true;
  int run = 0;
  for (GList* i = visual; i && ok; i = i->next, ++run) {
    const PangoItem* item = static_cast<const PangoItem*>(i->data);
    PangoFont* font = item->analysis.font;
    if (!font || !PANGO_IS_CAIRO_FONT(font)) {
      ok = false;
      break;
    }
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(Keep(t, font)));
    Shape(utf8, item->analysis, item->offset, item->length);
    PlaceShapedGlyphs(scaled, run, x, out);
  }
  g_list_free(visual);
  FreeItems(items);
  out.Width = x;
  return ok;
}

// The text shaped by Pango, in items made here when they can be.
bool Shaped(FontTable& t, std::u16string_view text, ShapedText& out, Gathered gathered) {
  thread_local std::u16string* brokenSlot = nullptr;
  std::u16string& broken = plat::ThreadTable(brokenSlot);
  if (BreakLongMarkRuns(text, broken)) {
    text = broken;
    gathered = Gathered::kNo;
  }
  if (ShapeOwnItems(t, text, out, gathered)) return true;
  out.Glyphs.clear();
  out.Drawable = true;
  return ShapeItems(t, text, out);
}

ShapedCache& TheShapedCache() {
  static auto* c = new ShapedCache;  // used under the GDI lock
  return *c;
}

// `s` emptied for a text of the font `id` whose table is `serial`.
// The room a scratch text keeps from text to text (a long text's glyphs
// go back to the heap once it is done with, not kept for the next).
constexpr std::size_t kScratchGlyphs = std::size_t(1) << 14;

ShapedText& Fresh(ShapedText& s, int id, unsigned serial) {
  if (s.Glyphs.capacity() > kScratchGlyphs) std::vector<ShapedGlyph>().swap(s.Glyphs);
  s.Glyphs.clear();
  s.Width = 0;
  s.Drawable = true;
  s.InOrder = false;
  s.FromTable = false;
  s.Font = nullptr;
  s.FontId = id;
  s.Generation = serial;
  return s;
}

// Whether a text may be shaped here at all: one line of the scripts a run
// serves (RunScript).
bool Eligible(const FontObj* f, std::u16string_view text) {
  if (!gSimpleRuns || text.empty() || !f->Desc || f->Id == 0) return false;
  for (char16_t c : text)
    if (!RunScript(c)) return false;
  return true;
}

}  // namespace

void SetSimpleTextRuns(bool On) { gSimpleRuns = On; }

bool SimpleTextWidth(FontObj* f, std::u16string_view text, long long& width, bool keep) {
  if (!Eligible(f, text)) return false;
  FontTable& t = TableOf(f);
  Gathered gathered = Gathered::kNo;
  if (FromTable(t, text, width, nullptr, nullptr, &gathered)) return true;
  if (const ShapedText* s = TheShapedCache().Find(f->Id, t.Serial, text)) {
    width = s->Width;
    return true;
  }
  thread_local ShapedText* scratchSlot = nullptr;
  ShapedText& s = Fresh(plat::ThreadTable(scratchSlot), f->Id, t.Serial);
  const bool shaped = Shaped(t, text, s, gathered);
  if (shaped) width = s.Width;
  if (shaped && keep) TheShapedCache().Add(f->Id, text, s);
  Fresh(s, 0, 0);  // nothing points at it
  return shaped;
}

bool SimpleTableWidth(FontObj* f, std::u16string_view text, long long& width) {
  return Eligible(f, text) && FromTable(TableOf(f), text, width, nullptr);
}

bool SimpleTablePrefixes(FontObj* f, std::u16string_view text, std::vector<int>& prefix) {
  long long width = 0;
  if (!Eligible(f, text)) return false;
  prefix.assign(text.size() + 1, 0);
  return FromTable(TableOf(f), text, width, nullptr, &prefix);
}

const ShapedText* SimpleTextRun(FontObj* f, std::u16string_view text) {
  if (!Eligible(f, text)) return nullptr;
  FontTable& t = TableOf(f);
  thread_local ShapedText* scratchSlot = nullptr;
  ShapedText& scratch = Fresh(plat::ThreadTable(scratchSlot), f->Id, t.Serial);
  long long width = 0;
  Gathered gathered = Gathered::kNo;
  if (FromTable(t, text, width, &scratch, nullptr, &gathered)) {
    scratch.Width = width;
    return &scratch;
  }
  if (const ShapedText* s = TheShapedCache().Find(f->Id, t.Serial, text)) return s;
  // Shaped into the scratch text, whose room serves text after text, and
  // kept as a copy of its size.
  if (!Shaped(t, text, Fresh(scratch, f->Id, t.Serial), gathered)) return nullptr;
  return TheShapedCache().Add(f->Id, text, scratch);
}

TextCacheCounts TextCachesMade() { return {gTablesMade, gTextsShaped, GlyphMasksMade(), gItemsShaped}; }

bool CurrentRun(const ShapedText& s) {
  const auto& fonts = TheTables().Fonts;
  auto it = fonts.find(s.FontId);
  return it != fonts.end() && it->second->Serial == s.Generation;
}

}  // namespace plat::gdi
