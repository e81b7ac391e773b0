// The layout-table reader against hostile faces: glyph classes that let a
// lookup step over the space, lookups that ask for endless reading, and
// thousands of random mutations of real fonts' GSUB, GPOS and GDEF. Never
// a crash, never a hang, and a space said untouched shapes so: a text
// shaped whole is its words and spaces shaped one by one.

#include <gtest/gtest.h>

#include <hb-ot.h>
#include <hb.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "LayoutBytes.h"
#include "platform/gdi/GdiLayoutTables.h"

namespace layout_tables_hostile_test {

namespace {

constexpr unsigned kSpace = 3, kA = 10, kB = 11, kC = 12;

using layoutbytes::Bytes;

hb_blob_t* Blob(const std::vector<std::uint8_t>& v) {
  return hb_blob_create(reinterpret_cast<const char*>(v.data()), unsigned(v.size()), HB_MEMORY_MODE_DUPLICATE,
                        nullptr, nullptr);
}

void AddTable(hb_face_t* face, hb_tag_t tag, const std::vector<std::uint8_t>& v) {
  hb_blob_t* blob = Blob(v);
  hb_face_builder_add_table(face, tag, blob);
  hb_blob_destroy(blob);
}

// A GSUB table of one lookup (type, flag) of one subtable under 'liga'.
Bytes OneLookup(unsigned type, unsigned flag, const Bytes& subtable) {
  Bytes t;
  t.U16(1).U16(0).U16(10).U16(30).U16(44);
  t.U16(1).Tag("DFLT").U16(8);
  t.U16(4).U16(0);
  t.U16(0).U16(0xFFFF).U16(1).U16(0);
  t.U16(1).Tag("liga").U16(8);
  t.U16(0).U16(1).U16(0);
  t.U16(1).U16(4);
  t.U16(type).U16(flag).U16(1).U16(8);
  return t.Add(subtable);
}

// A then B make glyph 40.
Bytes LigatureAB() {
  return Bytes().U16(1).U16(8).U16(1).U16(14).U16(1).U16(1).U16(kA).U16(1).U16(4).U16(40).U16(2).U16(kB);
}

// A GDEF table giving glyphs 3..12 the classes listed.
Bytes Gdef(const std::vector<unsigned>& classesFrom3) {
  Bytes t;
  t.U16(1).U16(0).U16(12).U16(0).U16(0).U16(0);
  t.U16(1).U16(kSpace).U16(unsigned(classesFrom3.size()));
  for (unsigned c : classesFrom3) t.U16(c);
  return t;
}

bool SpaceTouched(const std::vector<std::pair<hb_tag_t, Bytes>>& tables) {
  hb_face_t* face = hb_face_builder_create();
  AddTable(face, HB_TAG('m', 'a', 'x', 'p'), Bytes().U32(0x00005000).U16(64).V);
  for (const auto& [tag, b] : tables) AddTable(face, tag, b.V);
  hb_set_t* glyphs = hb_set_create();
  for (unsigned g : {kSpace, kA, kB}) hb_set_add(glyphs, g);
  const bool touched = plat::gdi::GlyphInLookups(face, kSpace, glyphs);
  hb_set_destroy(glyphs);
  hb_face_destroy(face);
  return touched;
}

}  // namespace

// A ligature of A and B whose lookup skips glyphs of the space's class
// joins A and B across the space: the space is touched.
TEST(LayoutTablesHostile, GlyphClassesThatStepOverTheSpaceTouchIt) {
  std::vector<unsigned> spaceMark(10, 1), lettersMarks(10, 1);
  spaceMark[0] = 3;
  lettersMarks[kA - kSpace] = lettersMarks[kB - kSpace] = 3;
  struct Case {
    const char* Name;
    unsigned Flag;
    std::vector<unsigned> Classes;
    bool Touched;
  } cases[] = {
      {"no flag, the space a mark (unsure: touched)", 0, spaceMark, true},
      {"marks ignored, the space a mark", 0x8, spaceMark, true},
      {"ligatures ignored, the space a ligature", 0x4, [] { std::vector<unsigned> c(10, 1); c[0] = 2; return c; }(), true},
      {"bases ignored, the letters marks", 0x2, lettersMarks, true},
      {"marks ignored, the space a base", 0x8, std::vector<unsigned>(10, 1), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SpaceTouched({{HB_OT_TAG_GSUB, OneLookup(4, c.Flag, LigatureAB())},
                            {HB_OT_TAG_GDEF, Gdef(c.Classes)}}),
              c.Touched)
        << c.Name;
}

// Lookups that ask for more reading than any font: 16,000 lookups at one
// lookup of 16,000 subtables at one contextual subtable of 16,000 empty
// rule sets (or an extension leading to itself). The reader gives up
// within its budget and says the space is touched.
TEST(LayoutTablesHostile, EndlessReadingEndsAndCountsAsTouched) {
  constexpr unsigned kMany = 16000;
  auto table = [](unsigned type, const Bytes& subtable) {
    Bytes t;
    t.U16(1).U16(0).U16(10).U16(30).U16(44);
    t.U16(1).Tag("DFLT").U16(8);
    t.U16(4).U16(0);
    t.U16(0).U16(0xFFFF).U16(1).U16(0);
    t.U16(1).Tag("calt").U16(8);
    t.U16(0).U16(1).U16(0);
    // The lookup list: every lookup at the one after the list.
    t.U16(kMany);
    for (unsigned i = 0; i < kMany; ++i) t.U16(2 + 2 * kMany);
    // The lookup: every subtable at the one after it.
    t.U16(type).U16(0).U16(kMany);
    for (unsigned i = 0; i < kMany; ++i) t.U16(6 + 2 * kMany);
    return t.Add(subtable);
  };
  // Context by glyphs: a coverage of A (a glyph the text holds), null rule sets.
  Bytes context;
  context.U16(1).U16(6 + 2 * kMany).U16(kMany);
  for (unsigned i = 0; i < kMany; ++i) context.U16(0);
  context.U16(1).U16(1).U16(kA);
  // An extension whose subtable is itself, as an extension.
  const Bytes extension = Bytes().U16(1).U16(7).U32(0);
  for (const auto& [type, sub] : {std::pair<unsigned, Bytes>{5, context}, {7, extension}})
    EXPECT_TRUE(SpaceTouched({{HB_OT_TAG_GSUB, table(type, sub)}})) << "lookup type " << type;
}

// Coverages and class definitions out of order or overlapping: HarfBuzz
// searches them by halves and may find the space where an other search
// finds it not. The space is then counted touched.
TEST(LayoutTablesHostile, CoveragesAndClassesOutOfOrderTouchTheSpace) {
  // Single substitution of a coverage of the space then glyph 1, which
  // HarfBuzz finds the space in.
  const Bytes single = Bytes().U16(2).U16(8).U16(1).U16(41).U16(1).U16(2).U16(kSpace).U16(1);
  // Coverage by ranges: 1..1 then 3..3 (index 1) backwards.
  const Bytes ranges = Bytes().U16(2).U16(8).U16(1).U16(41).U16(2).U16(2).U16(kSpace).U16(kSpace).U16(0).U16(1).U16(1).U16(1);
  // Pair kerning by classes, A then class 1 (the space listed twice, in
  // ranges overlapping B's: 3..3 class 1, 2..12 class 0) moved.
  const Bytes pair = Bytes()
                         .U16(2).U16(20).U16(4).U16(0).U16(26).U16(32).U16(1).U16(2).U16(0).U16(0xFFCE)
                         .U16(1).U16(1).U16(kA)
                         .U16(1).U16(0).U16(0)
                         .U16(2).U16(2).U16(kSpace).U16(kSpace).U16(1).U16(2).U16(kC).U16(0);
  for (hb_tag_t tag : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
    const bool gpos = tag == HB_OT_TAG_GPOS;
    for (const Bytes* sub : {&single, &ranges, &pair}) {
      if ((sub == &pair) != gpos) continue;
      hb_face_t* face = hb_face_builder_create();
      AddTable(face, HB_TAG('m', 'a', 'x', 'p'), Bytes().U32(0x00005000).U16(64).V);
      AddTable(face, tag, OneLookup(gpos ? 2 : 1, 0, *sub).V);
      hb_blob_t* whole = hb_face_reference_blob(face);
      hb_face_t* built = hb_face_create(whole, 0);
      hb_blob_destroy(whole);
      if (!gpos) {
        const hb_codepoint_t space = kSpace;
        EXPECT_TRUE(hb_ot_layout_lookup_would_substitute(built, 0, &space, 1, false)) << "HarfBuzz finds the space";
      }
      hb_set_t* glyphs = hb_set_create();
      for (unsigned g : {kSpace, kA, kB}) hb_set_add(glyphs, g);
      EXPECT_TRUE(plat::gdi::GlyphInLookups(built, kSpace, glyphs)) << (sub == &single ? "glyphs" : sub == &ranges ? "ranges" : "pair classes");
      hb_set_destroy(glyphs);
      hb_face_destroy(built);
      hb_face_destroy(face);
    }
  }
}

namespace {

// The glyphs of an Arabic text as ShapeItem shapes an item: the whole text
// as context, only [start, end) shaped.
struct Run {
  std::vector<unsigned> Glyphs;
  std::vector<int> Advances, Dx, Dy;
};

void Shape(hb_font_t* font, const std::string& utf8, unsigned start, int length, Run& out) {
  hb_buffer_t* b = hb_buffer_create();
  hb_buffer_set_direction(b, HB_DIRECTION_RTL);
  hb_buffer_set_script(b, HB_SCRIPT_ARABIC);
  hb_buffer_set_language(b, hb_language_from_string("ar", -1));
  hb_buffer_set_cluster_level(b, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  hb_buffer_set_flags(b, hb_buffer_flags_t(HB_BUFFER_FLAG_BOT | HB_BUFFER_FLAG_EOT));
  hb_buffer_add_utf8(b, utf8.data(), int(utf8.size()), start, length);
  hb_shape(font, b, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(b, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, nullptr);
  for (unsigned i = 0; i < n; ++i) {
    out.Glyphs.push_back(infos[i].codepoint);
    out.Advances.push_back(pos[i].x_advance);
    out.Dx.push_back(pos[i].x_offset);
    out.Dy.push_back(pos[i].y_offset);
  }
  hb_buffer_destroy(b);
}

// Whether the text shapes whole as its pieces (split at spaces) shaped one
// by one, the last piece first (right to left).
bool ShapesApart(hb_font_t* font, const std::string& utf8) {
  Run whole, pieces;
  Shape(font, utf8, 0, int(utf8.size()), whole);
  std::vector<std::pair<unsigned, int>> parts;
  for (std::size_t i = 0; i < utf8.size();) {
    const bool space = utf8[i] == ' ';
    std::size_t end = i + 1;
    while (end < utf8.size() && (utf8[end] == ' ') == space) ++end;
    parts.push_back({unsigned(i), int(end - i)});
    i = end;
  }
  for (auto p = parts.rbegin(); p != parts.rend(); ++p) Shape(font, utf8, p->first, p->second, pieces);
  return whole.Glyphs == pieces.Glyphs && whole.Advances == pieces.Advances && whole.Dx == pieces.Dx &&
         whole.Dy == pieces.Dy;
}

std::vector<std::uint8_t> TableOf(hb_face_t* face, hb_tag_t tag) {
  hb_blob_t* blob = hb_face_reference_table(face, tag);
  unsigned n = 0;
  const char* d = hb_blob_get_data(blob, &n);
  std::vector<std::uint8_t> v(d, d + n);
  hb_blob_destroy(blob);
  return v;
}

bool ArabicLetterOrDigit(unsigned c) {
  return (c >= '0' && c <= '9') || (c >= 0x0620 && c < 0x064B) || (c >= 0x0660 && c < 0x066A) ||
         (c >= 0x0671 && c < 0x06D4) || c == 0x060C || c == 0x061B || c == 0x061F;
}

}  // namespace

// Random mutations of real fonts' layout tables (bytes changed, words set
// to 0 or 65,535, offsets turned to point back at their own table's start
// or past its end, tables cut short): the reader never fails, and where it
// says the space untouched, texts of Arabic words shape whole as word by
// word.
TEST(LayoutTablesHostile, MutatedRealTablesNeverCrashAndUntouchedMeansApart) {
  const char* const files[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                               "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
  const char* const texts[] = {"فاتورة المجموع", "لا  بيت لأ", "عميل ١٢ مرحبا", "ب ت ث ة", "الله 12 سلام",
                               "شكرا ـ لا", "ی پچژگ ئ"};
  std::mt19937 rng(7676);
  int faces = 0, untouched = 0, wrong = 0;
  for (const char* file : files) {
    hb_blob_t* fileBlob = hb_blob_create_from_file_or_fail(file);
    if (!fileBlob) continue;
    hb_face_t* real = hb_face_create(fileBlob, 0);
    hb_blob_destroy(fileBlob);
    hb_tag_t tags[64];
    unsigned tagCount = 64;
    hb_face_get_table_tags(real, 0, &tagCount, tags);
    ++faces;
    for (int m = 0; m < 700; ++m) {
      const hb_tag_t victims[] = {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS, HB_OT_TAG_GDEF};
      const hb_tag_t victim = victims[m % 3 == 2 ? rng() % 3 : m % 2];
      hb_face_t* face = hb_face_builder_create();
      for (unsigned i = 0; i < tagCount; ++i) {
        std::vector<std::uint8_t> v = TableOf(real, tags[i]);
        if (tags[i] == victim && !v.empty()) {
          const int edits = 1 + int(rng() % 6);
          for (int e = 0; e < edits && v.size() > 2; ++e) {
            const std::size_t at = rng() % v.size() & ~std::size_t(1);
            switch (rng() % 6) {
              case 0: v[at] = std::uint8_t(rng()); break;
              case 1: if (at + 1 < v.size()) v[at] = v[at + 1] = 0xFF; break;
              case 2: if (at + 1 < v.size()) v[at] = v[at + 1] = 0; break;
              case 3: if (at + 1 < v.size()) { v[at] = std::uint8_t(at >> 8); v[at + 1] = std::uint8_t(at); } break;
              case 4: if (at + 1 < v.size()) { v[at] = 0; v[at + 1] = std::uint8_t(rng() % 16); } break;
              case 5: if (rng() % 4 == 0) v.resize(at); break;
            }
          }
        }
        AddTable(face, tags[i], v);
      }
      hb_font_t* font = hb_font_create(face);
      hb_codepoint_t space = 0;
      ASSERT_TRUE(hb_font_get_nominal_glyph(font, ' ', &space));
      hb_set_t* glyphs = hb_set_create();
      for (unsigned c = '0'; c < 0x06FF; ++c)
        if (hb_codepoint_t g = 0; ArabicLetterOrDigit(c) && hb_font_get_nominal_glyph(font, c, &g)) hb_set_add(glyphs, g);
      if (!plat::gdi::GlyphInLookups(face, space, glyphs)) {
        ++untouched;
        for (const char* text : texts)
          if (!ShapesApart(font, text) && ++wrong <= 5) {
            ADD_FAILURE() << file << ", mutation " << m << " of " << (victim == HB_OT_TAG_GSUB ? "GSUB" : victim == HB_OT_TAG_GPOS ? "GPOS" : "GDEF")
                          << ": \"" << text << "\" shapes otherwise whole";
          }
      }
      hb_set_destroy(glyphs);
      hb_font_destroy(font);
      hb_face_destroy(face);
    }
    hb_face_destroy(real);
  }
  EXPECT_EQ(wrong, 0);
  if (faces) {
    EXPECT_GT(untouched, 0);
  }
}

}  // namespace layout_tables_hostile_test
