// Whether any lookup of a face may touch a glyph among the glyphs a text
// can hold: every subtable of every lookup of GSUB and GPOS is read,
// whichever feature (or none) refers to it. A subtable that names the glyph
// touches it unless it needs glyphs no such text holds (its first glyph, or
// a ligature's other components). A table that asks for more reading than
// a real font does counts as touching the glyph.

#include "platform/gdi/GdiLayoutTables.h"

#include <hb-ot.h>

#include <bit>
#include <unordered_map>

namespace plat::gdi {

namespace {

class GlyphSearch {
 public:
  GlyphSearch(const TableBytes& b, bool gpos, unsigned glyph, const hb_set_t* present)
      : B(b), Gpos(gpos), G(glyph), Present(present) {}

  // Whether some subtable of the table's lookups touches the glyph.
  bool Touched() {
    const std::size_t list = B.U16(8);
    if (!list) return false;
    const unsigned lookups = B.U16(list);
    for (unsigned l = 0; l < lookups; ++l) {
      const std::size_t lookup = list + B.U16(list + 2 + 2 * std::size_t(l));
      const unsigned type = B.U16(lookup), subs = B.U16(lookup + 4);
      if (!Spend(1 + subs)) return true;
      // A lookup that skips base glyphs may match across the space.
      if (B.U16(lookup + 2) & kIgnoreBaseGlyphs) return true;
      for (unsigned s = 0; s < subs; ++s) {
        std::size_t sub = lookup + B.U16(lookup + 6 + 2 * std::size_t(s));
        unsigned t = type;
        if (t == (Gpos ? 9u : 7u)) {  // an extension: the subtable lies further
          t = B.U16(sub + 2);
          sub += B.U32(sub + 4);
        }
        if (Subtable(t, sub) || Spent()) return true;
      }
    }
    return false;
  }

 private:
  const TableBytes& B;
  bool Gpos;
  unsigned G;
  const hb_set_t* Present;  // the glyphs a text can hold
  std::size_t Budget = std::size_t(1) << 24;  // reads of rules and pairs
  static constexpr unsigned kIgnoreBaseGlyphs = 0x0002;

  bool Spent() { return Budget == 0; }
  bool Spend(std::size_t n) {
    if (n >= Budget) {
      Budget = 0;
      return false;
    }
    Budget -= n;
    return true;
  }
  std::unordered_map<std::size_t, bool> Ordered;  // by offset * 2 + whether a class definition

  // Whether a coverage or class definition is in the order a search by
  // halves needs (HarfBuzz's search and ours may else differ: unsure).
  bool InOrder(std::size_t at, bool classes) {
    const unsigned format = B.U16(at);
    if (format != 1 && format != 2) return true;  // lists nothing
    if (classes && format == 1) return true;      // read by place
    auto [it, added] = Ordered.try_emplace(at * 2 + classes, true);
    if (!added) return it->second;
    const unsigned count = B.U16(at + 2);
    if (!Spend(1 + count)) return it->second = false;
    long last = -1;
    for (unsigned i = 0; i < count; ++i) {
      const std::size_t r = at + 4 + (format == 1 ? 2 : 6) * std::size_t(i);
      const long first = long(B.U16(r)), end = format == 1 ? first : long(B.U16(r + 2));
      if (first <= last || end < first) return it->second = false;
      last = end;
    }
    return true;
  }
  bool Covered(std::size_t at) { return !InOrder(at, false) || Covers(B, at, G); }
  // The glyph's class; false when unsure of it.
  bool ClassIn(std::size_t at, unsigned& cls) {
    if (!InOrder(at, true)) return false;
    cls = ClassOf(B, at, G);
    return true;
  }
  // Whether a coverage lists some glyph a text can hold.
  bool Meets(std::size_t at) {
    const unsigned format = B.U16(at), count = B.U16(at + 2);
    if (!Spend(1 + count)) return true;
    for (unsigned i = 0; i < count; ++i) {
      if (format == 1 && hb_set_has(Present, B.U16(at + 4 + 2 * std::size_t(i)))) return true;
      if (format != 2) continue;
      const std::size_t r = at + 4 + 6 * std::size_t(i);
      hb_codepoint_t g = B.U16(r);
      if (hb_set_has(Present, g) || (hb_set_next(Present, &g) && g <= B.U16(r + 2))) return true;
    }
    return format != 1 && format != 2;
  }
  // Whether one of `count` glyph numbers at `at` is the glyph.
  bool InGlyphs(std::size_t at, unsigned count) {
    if (!Spend(count)) return true;
    for (unsigned i = 0; i < count; ++i)
      if (B.U16(at + 2 * std::size_t(i)) == G) return true;
    return false;
  }
  // ... one of `count` classes at `at` the glyph's class.
  bool InClasses(std::size_t at, unsigned count, unsigned cls) {
    if (!Spend(count)) return true;
    for (unsigned i = 0; i < count; ++i)
      if (B.U16(at + 2 * std::size_t(i)) == cls) return true;
    return false;
  }
  // ... one of `count` coverage offsets (from `sub`) at `at` lists it.
  bool InCoverages(std::size_t sub, std::size_t at, unsigned count) {
    if (!Spend(count)) return true;
    for (unsigned i = 0; i < count; ++i)
      if (Covered(sub + B.U16(at + 2 * std::size_t(i)))) return true;
    return false;
  }

  // ... every one of them lists some glyph a text can hold.
  bool AllMeet(std::size_t sub, std::size_t at, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
      if (!Meets(sub + B.U16(at + 2 * std::size_t(i)))) return false;
    return true;
  }

  bool Subtable(unsigned type, std::size_t sub) {
    const bool context = type == (Gpos ? 7u : 5u), chained = type == (Gpos ? 8u : 6u);
    if (context || chained) return Context(sub, chained);
    if (!Gpos && type == 4) return Ligatures(sub);
    const std::size_t first = sub + B.U16(sub + 2);
    if (Covered(first)) return true;
    if (!Gpos && type == 8) {  // reverse chained single substitution
      const unsigned back = B.U16(sub + 4);
      const std::size_t ahead = sub + 6 + 2 * std::size_t(back);
      return (InCoverages(sub, sub + 6, back) || InCoverages(sub, ahead + 2, B.U16(ahead))) && Meets(first);
    }
    if (Gpos && type == 2) return Pairs(sub) && Meets(first);
    // Marks onto bases, ligatures and marks: the glyph as the base.
    if (Gpos && type >= 4 && type <= 6) return Covered(sub + B.U16(sub + 4)) && Meets(first);
    return false;
  }

  // A ligature of the glyph whose other components a text can hold.
  bool Ligatures(std::size_t sub) {
    unsigned own = 0xFFFF;
    if (!InOrder(sub + B.U16(sub + 2), false)) return true;
    FindCovered(B, sub + B.U16(sub + 2), G, own);
    const unsigned sets = B.U16(sub + 4);
    for (unsigned i = 0; i < sets; ++i) {
      const std::size_t set = sub + B.U16(sub + 6 + 2 * std::size_t(i));
      const unsigned ligatures = B.U16(set);
      if (!Spend(1 + ligatures)) return true;
      for (unsigned k = 0; k < ligatures; ++k) {
        const std::size_t lig = set + B.U16(set + 2 + 2 * std::size_t(k));
        const unsigned others = B.U16(lig + 2) ? B.U16(lig + 2) - 1 : 0;
        if (!Spend(others)) return true;
        bool named = i == own, held = true;
        for (unsigned c = 0; c < others; ++c) {
          const unsigned g = B.U16(lig + 4 + 2 * std::size_t(c));
          if (g == G) named = true;
          else if (!hb_set_has(Present, g)) held = false;
        }
        if (named && held) return true;
      }
    }
    return false;
  }

  // A kerned pair with the glyph second, whose values move anything.
  bool Pairs(std::size_t sub) {
    const unsigned format = B.U16(sub);
    const unsigned size = 2 * unsigned(std::popcount(B.U16(sub + 4) & 0xFFu) + std::popcount(B.U16(sub + 6) & 0xFFu));
    auto moves = [&](std::size_t at) {
      for (unsigned w = 0; w < size; w += 2)
        if (B.U16(at + w)) return true;
      return false;
    };
    if (format == 1) {
      const unsigned sets = B.U16(sub + 8);
      for (unsigned i = 0; i < sets; ++i) {
        const std::size_t set = sub + B.U16(sub + 10 + 2 * std::size_t(i));
        const unsigned count = B.U16(set);
        if (!Spend(1 + count)) return true;
        for (unsigned k = 0; k < count; ++k) {
          const std::size_t rec = set + 2 + std::size_t(k) * (2 + size);
          if (B.U16(rec) == G && moves(rec + 2)) return true;
        }
      }
      return false;
    }
    if (format != 2) return true;
    unsigned second = 0;
    if (!ClassIn(sub + B.U16(sub + 10), second)) return true;
    const unsigned classes1 = B.U16(sub + 12), classes2 = B.U16(sub + 14);
    if (second >= classes2) return false;
    if (!Spend(classes1)) return true;
    for (unsigned c = 0; c < classes1; ++c)
      if (moves(sub + 16 + (std::size_t(c) * classes2 + second) * size)) return true;
    return false;
  }

  bool Context(std::size_t sub, bool chained) {
    const unsigned format = B.U16(sub);
    if (format == 3) {
      // Named by a coverage of the sequence; every coverage must meet.
      if (!chained) {
        const unsigned n = B.U16(sub + 2);
        return InCoverages(sub, sub + 6, n) && AllMeet(sub, sub + 6, n);
      }
      const unsigned back = B.U16(sub + 2);
      const std::size_t input = sub + 4 + 2 * std::size_t(back);
      const std::size_t ahead = input + 2 + 2 * std::size_t(B.U16(input));
      return (InCoverages(sub, sub + 4, back) || InCoverages(sub, input + 2, B.U16(input)) ||
              InCoverages(sub, ahead + 2, B.U16(ahead))) &&
             AllMeet(sub, sub + 4, back) && AllMeet(sub, input + 2, B.U16(input)) &&
             AllMeet(sub, ahead + 2, B.U16(ahead));
    }
    if (format != 1 && format != 2) return true;
    const std::size_t first = sub + B.U16(sub + 2);
    if (Covered(first)) return true;
    if (!Meets(first)) return false;  // its rules start at glyphs no text holds
    // The glyph's class in the backtrack, input and lookahead definitions
    // (class 0 when a definition leaves it out: rules asking for class 0
    // take it).
    unsigned cls[3] = {0, 0, 0};
    std::size_t sets = sub + 4;
    if (format == 2) {
      for (int d = 0; d < (chained ? 3 : 1); ++d)
        if (const unsigned off = B.U16(sub + 4 + 2 * std::size_t(d)))
          if (!ClassIn(sub + off, cls[chained ? d : 1])) return true;
      if (!chained) cls[0] = cls[2] = cls[1];
      sets = sub + (chained ? 10 : 6);
    }
    const unsigned count = B.U16(sets);
    if (!Spend(count)) return true;
    for (unsigned i = 0; i < count; ++i) {
      const unsigned setOff = B.U16(sets + 2 + 2 * std::size_t(i));
      if (!setOff) continue;
      const std::size_t set = sub + setOff;
      const unsigned rules = B.U16(set);
      if (!Spend(1 + rules)) return true;
      for (unsigned r = 0; r < rules; ++r) {
        std::size_t p = set + B.U16(set + 2 + 2 * std::size_t(r));
        auto part = [&](int which, bool first) {
          unsigned n = B.U16(p);
          p += chained ? 2 : 4;  // a plain rule's count of lookup records follows its glyph count
          if (first) n = n ? n - 1 : 0;  // the input's first glyph is the covered one
          const bool hit = format == 2 ? InClasses(p, n, cls[which]) : InGlyphs(p, n);
          p += 2 * std::size_t(n);
          return hit;
        };
        if (chained ? part(0, false) || part(1, true) || part(2, false) : part(1, true)) return true;
        if (Spent()) return true;
      }
    }
    return false;
  }
};

bool Touched(hb_face_t* face, hb_tag_t tag, bool gpos, unsigned glyph, const hb_set_t* present) {
  hb_blob_t* blob = hb_face_reference_table(face, tag);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  const TableBytes b{reinterpret_cast<const std::uint8_t*>(data), length};
  const bool touched = GlyphSearch(b, gpos, glyph, present).Touched();
  hb_blob_destroy(blob);
  return touched;
}

}  // namespace

bool GlyphInLookups(hb_face_t* face, unsigned glyph, const hb_set_t* glyphs) {
  auto has = [&](hb_tag_t t) {
    hb_blob_t* blob = hb_face_reference_table(face, t);
    const bool found = hb_blob_get_length(blob) > 0;
    hb_blob_destroy(blob);
    return found;
  };
  for (hb_tag_t t : {HB_TAG('m', 'o', 'r', 'x'), HB_TAG('m', 'o', 'r', 't'), HB_TAG('k', 'e', 'r', 'x'),
                     HB_TAG('t', 'r', 'a', 'k')})
    if (has(t)) return true;
  // A kerning table kerns only when GPOS has no kerning feature.
  if (has(HB_TAG('k', 'e', 'r', 'n'))) {
    hb_tag_t tags[64];
    bool gposKerns = false;
    unsigned start = 0;
    for (unsigned count = 64; count == 64; start += count) {
      count = 64;
      hb_ot_layout_table_get_feature_tags(face, HB_OT_TAG_GPOS, start, &count, tags);
      for (unsigned i = 0; i < count; ++i) gposKerns = gposKerns || tags[i] == HB_TAG('k', 'e', 'r', 'n');
    }
    if (!gposKerns) return true;
  }
  // A glyph the glyph classes make a mark, a ligature or a component is
  // skipped by the lookups that ignore such glyphs: they may match across it.
  switch (hb_ot_layout_get_glyph_class(face, glyph)) {
    case HB_OT_LAYOUT_GLYPH_CLASS_UNCLASSIFIED:
    case HB_OT_LAYOUT_GLYPH_CLASS_BASE_GLYPH:
      break;
    default:
      return true;
  }
  // What substitutions can make of the text's glyphs.
  hb_set_t* present = hb_set_create();
  hb_set_union(present, glyphs);
  hb_set_add(present, glyph);
  hb_set_t* lookups = hb_set_create();
  hb_ot_layout_collect_lookups(face, HB_OT_TAG_GSUB, nullptr, nullptr, nullptr, lookups);
  hb_ot_layout_lookups_substitute_closure(face, lookups, present);
  const bool touched = hb_set_allocation_successful(present) && hb_set_allocation_successful(lookups)
                           ? Touched(face, HB_OT_TAG_GSUB, false, glyph, present) ||
                                 Touched(face, HB_OT_TAG_GPOS, true, glyph, present)
                           : true;
  hb_set_destroy(lookups);
  hb_set_destroy(present);
  return touched;
}

}  // namespace plat::gdi
