// Whether a face's lookups may touch a glyph in texts of given glyphs: each
// case is a face of one lookup, built byte by byte, that names the space
// (glyph 3) one way or another, beside texts of the space and the letters
// A, B and C (glyphs 10, 11, 12). A lookup that can fire on such a text at
// the space or with it as context, component or kerned partner touches it;
// one that needs glyphs no such text holds does not.

#include <gtest/gtest.h>

#include <hb-ot.h>
#include <hb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "LayoutBytes.h"
#include "platform/gdi/GdiLayoutTables.h"

namespace layout_tables_test {

namespace {

constexpr unsigned kSpace = 3, kA = 10, kB = 11, kC = 12, kMark = 20;

using layoutbytes::Bytes;

Bytes Coverage(std::vector<unsigned> glyphs) {
  Bytes b;
  b.U16(1).U16(unsigned(glyphs.size()));
  for (unsigned g : glyphs) b.U16(g);
  return b;
}

// A class definition giving one glyph a class.
Bytes ClassOfOne(unsigned glyph, unsigned cls) { return Bytes().U16(1).U16(glyph).U16(1).U16(cls); }

// A GSUB or GPOS table of one lookup of `type` with one subtable, under
// one feature of the default script.
Bytes LayoutTable(const char* feature, unsigned type, const Bytes& subtable) {
  Bytes t;
  t.U16(1).U16(0).U16(10).U16(30).U16(44);
  // Script list: DFLT, its default language: feature 0.
  t.U16(1).Tag("DFLT").U16(8);
  t.U16(4).U16(0);
  t.U16(0).U16(0xFFFF).U16(1).U16(0);
  // Feature list: the feature, lookup 0.
  t.U16(1).Tag(feature).U16(8);
  t.U16(0).U16(1).U16(0);
  // Lookup list: the lookup, its subtable right after it.
  t.U16(1).U16(4);
  t.U16(type).U16(0).U16(1).U16(8);
  return t.Add(subtable);
}

// Ligature substitution: `first` followed by `other` makes glyph 40.
Bytes Ligature(unsigned first, unsigned other) {
  return Bytes().U16(1).U16(8).U16(1).U16(14).Add(Coverage({first})).U16(1).U16(4).U16(40).U16(2).U16(other);
}

Bytes SingleSubstitution(unsigned glyph) { return Bytes().U16(2).U16(8).U16(1).U16(41).Add(Coverage({glyph})); }

// A single position moving the glyph.
Bytes SinglePosition(unsigned glyph) { return Bytes().U16(1).U16(8).U16(4).U16(0xFFF6).Add(Coverage({glyph})); }

// Pair kerning of `first` then `second` by `advance` (as unsigned).
Bytes Pair(unsigned first, unsigned second, unsigned advance) {
  return Bytes().U16(1).U16(12).U16(4).U16(0).U16(1).U16(18).Add(Coverage({first})).U16(1).U16(second).U16(advance);
}

// Pair kerning by classes: A then any glyph of class 0 (those the second
// definition leaves out, the space among them) by `zero`, then B (class 1)
// by `one`.
Bytes ClassPair(unsigned zero, unsigned one) {
  return Bytes()
      .U16(2).U16(20).U16(4).U16(0).U16(26).U16(30).U16(1).U16(2).U16(zero).U16(one)
      .Add(Coverage({kA}))
      .U16(2).U16(0)
      .Add(ClassOfOne(kB, 1));
}

// Chained context: input `input`, lookahead `ahead` (coverages of one glyph).
Bytes ChainedCoverages(unsigned input, unsigned ahead) {
  return Bytes().U16(3).U16(0).U16(1).U16(14).U16(1).U16(20).U16(0).Add(Coverage({input})).Add(Coverage({ahead}));
}

// Chained context by classes: A (input class 1) followed by a glyph of
// lookahead class `ahead` (B is class 1, the rest class 0).
Bytes ChainedClasses(unsigned ahead) {
  return Bytes()
      .U16(2).U16(16).U16(0).U16(22).U16(30).U16(2).U16(0).U16(38)
      .Add(Coverage({kA}))
      .Add(ClassOfOne(kA, 1))
      .Add(ClassOfOne(kB, 1))
      .U16(1).U16(4)
      .U16(0).U16(1).U16(1).U16(ahead).U16(0);
}

hb_blob_t* Blob(const Bytes& b) {
  return hb_blob_create(reinterpret_cast<const char*>(b.V.data()), unsigned(b.V.size()), HB_MEMORY_MODE_DUPLICATE,
                        nullptr, nullptr);
}

struct Case {
  const char* Name;
  bool Gpos;
  const char* Feature;
  unsigned Type;
  Bytes Subtable;
  bool KernTable;
  bool Touched;
};

bool SpaceTouched(const Case& c, std::vector<unsigned> textGlyphs) {
  hb_face_t* face = hb_face_builder_create();
  auto add = [&](hb_tag_t tag, const Bytes& b) {
    hb_blob_t* blob = Blob(b);
    hb_face_builder_add_table(face, tag, blob);
    hb_blob_destroy(blob);
  };
  add(HB_TAG('m', 'a', 'x', 'p'), Bytes().U32(0x00005000).U16(64));
  add(c.Gpos ? HB_OT_TAG_GPOS : HB_OT_TAG_GSUB, LayoutTable(c.Feature, c.Type, c.Subtable));
  if (c.KernTable) add(HB_TAG('k', 'e', 'r', 'n'), Bytes().U16(0).U16(0));
  hb_set_t* glyphs = hb_set_create();
  for (unsigned g : textGlyphs) hb_set_add(glyphs, g);
  const bool touched = plat::gdi::GlyphInLookups(face, kSpace, glyphs);
  hb_set_destroy(glyphs);
  hb_face_destroy(face);
  return touched;
}

}  // namespace

TEST(LayoutTables, TheSpaceIsTouchedOnlyByLookupsATextCanFire) {
  const Case cases[] = {
      {"a ligature of a letter and the space", false, "liga", 4, Ligature(kA, kSpace), false, true},
      {"a ligature of the space and a letter", false, "liga", 4, Ligature(kSpace, kB), false, true},
      {"a ligature of the space and a mark no text holds", false, "ccmp", 4, Ligature(kSpace, kMark), false, false},
      {"a ligature of letters alone", false, "liga", 4, Ligature(kA, kB), false, false},
      {"the space substituted", false, "ccmp", 1, SingleSubstitution(kSpace), false, true},
      {"a letter substituted", false, "ccmp", 1, SingleSubstitution(kC), false, false},
      {"a letter kerned before the space", true, "kern", 2, Pair(kA, kSpace, 0xFFCE), false, true},
      {"the space kerned before a letter", true, "kern", 2, Pair(kSpace, kA, 0xFFCE), false, true},
      {"a pair of the space that moves nothing", true, "kern", 2, Pair(kA, kSpace, 0), false, false},
      {"a mark no text holds kerned before the space", true, "kern", 2, Pair(kMark, kSpace, 0xFFCE), false, false},
      {"the space in a kerned class of its own", true, "kern", 2, ClassPair(0xFFCE, 0), false, true},
      {"only other classes kerned", true, "kern", 2, ClassPair(0, 0xFFCE), false, false},
      {"the space ahead of a chained context", false, "calt", 6, ChainedCoverages(kA, kSpace), false, true},
      {"the space ahead of a context at a mark", false, "calt", 6, ChainedCoverages(kMark, kSpace), false, false},
      {"the space as the class 0 ahead of a context", false, "calt", 6, ChainedClasses(0), false, true},
      {"another class ahead of a context", false, "calt", 6, ChainedClasses(1), false, false},
      {"a kerning table beside GPOS without kerning", true, "mark", 1, SinglePosition(kMark), true, true},
      {"a position of the space", true, "mark", 1, SinglePosition(kSpace), false, true},
      {"a kerning table beside GPOS kerning", true, "kern", 2, Pair(kA, kB, 0xFFCE), true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(SpaceTouched(c, {kSpace, kA, kB, kC}), c.Touched) << c.Name;
  // The mark made present: the lookups that needed it touch the space.
  EXPECT_TRUE(SpaceTouched(cases[2], {kSpace, kA, kMark})) << cases[2].Name;
  EXPECT_TRUE(SpaceTouched(cases[13], {kSpace, kA, kMark})) << cases[13].Name;
}

}  // namespace layout_tables_test
