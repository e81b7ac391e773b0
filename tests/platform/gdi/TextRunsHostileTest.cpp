// Hostile texts through the runs shaped without a layout: every control of
// direction, joiners, separators of lines and paragraphs, marks, texts of a
// hundred thousand characters, fonts of every size. Each must measure, draw
// and print exactly as its layout does.

#include <cairo-pdf.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "GdiTestUtil.h"
#include "support/PdfTools.h"

using namespace plat;
using namespace gditest;

namespace plat::gdi {
void SetSimpleTextRuns(bool On);
void SetGlyphRuns(bool On);
}

namespace {

struct HostileFont {
  const char16_t* Face;
  int Height;
};

const HostileFont kHostileFonts[] = {{u"DejaVu Sans", -15}, {u"Tahoma", -11}, {u"Times New Roman", -21},
                                     {u"SimSun", -13}, {u"Arial", -16}, {u"Courier New", -14}};

const std::u16string kHostile[] = {
    u"ab\u2028cd",                 // line separator
    u"ab\u2029cd",                 // paragraph separator
    u"ab\u0085cd",                 // next line
    u"a\u007F\u0080\u009Fb",       // delete and C1 controls
    u"ab\u200Ccd\u200Def",         // joiners in Latin
    u"\u0644\u200D\u0627 \u0644\u200C\u0627",  // joiners in Arabic
    u"\u202Eabc\u202C def",        // right-to-left override
    u"\u202Dשלום\u202C 12",        // left-to-right override of Hebrew
    u"\u202Bab 12\u202C cd",       // right-to-left embedding
    u"\u2067abc\u2069 xy",         // isolates
    u"\u200Fab 12 (c)",            // right-to-left mark first
    u"12 שלום (3) [x] {y}",         // numbers and brackets before Hebrew
    u"(שלום] 3.5% -7",              // mismatched brackets
    u"שָׁלוֹם עוֹלָם",                  // Hebrew points
    u"\u0627\u064E\u0644\u0652 \u0628\u0650",  // Arabic marks
    u"\u0644\u0627 \u0640\u0640\u0628",  // lam-alef and tatweel
    u"\u05D0\u0301b",               // a Latin mark on Hebrew
    u"\u0300abc",                   // a mark first
    u"\u00A0\u00A0x\u00A0",         // no-break spaces
    u"x\u2060y\u2061z\u2062",       // word joiner, invisible operators
    u"a\u00ADb\u00AD",              // soft hyphens
    u"1\u20442 3\u2044",            // fraction slash
    u"\u2066\u2067\u2068\u2069",    // isolates alone
    u"\u202A\u202B\u202C\u202D\u202E",  // embeddings alone
    u"ab\u0000cd\u0000",            // NULs
    u"\u3099\u309A\u3042\u3099",    // kana voicing marks
    u"\u1100\u1161\u11A8 \u3131\u314F", // conjoining jamo and letters
    u"각\u0300 \uAC00\u302E",        // a syllable with marks
    u"\u0591\u05C4\u05C7",          // Hebrew marks alone
    u"\u06DD12\u0600 \u0601",       // Arabic number signs
    u"\u00BF\u00A1\u0192\u01C4\u01C5\u01C6",
    u"\u02BC\u02EE\u0374\u037E",    // modifier letters, Greek question mark
    u"\u2000\u2001\u2002\u200A\u200B", // spaces of every width
    u"\u205F\u2060\u206A\u206F",
    u"a\u0301e\u0308\u0323 \u4E2D\u0301",  // marks on Latin and Han
    u"\u05D0\u05B8\u05D1\u05BC x\u05B8",    // Hebrew points, one on a Latin letter
    u"\u0628\u0651\u064E \u0627\u0653",     // stacked Arabic marks
    u"\u05D0\u0301\u05D1\u0308\u05D2",
};

HFONT MakeHostileFont(const HostileFont& f) {
  return CreateFontW(f.Height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, f.Face);
}

struct Measured {
  SIZE Extent{};
  RECT Calc{};
  bool operator==(const Measured& o) const {
    return Extent.cx == o.Extent.cx && Extent.cy == o.Extent.cy && Calc.Right == o.Calc.Right &&
           Calc.Bottom == o.Calc.Bottom;
  }
};

Measured MeasureText(HDC dc, const std::u16string& t) {
  Measured m;
  GetTextExtentPoint32W(dc, t.c_str(), int(t.size()), &m.Extent);
  m.Calc = RECT(0, 0, 10, 10);
  DrawTextW(dc, t.c_str(), int(t.size()), &m.Calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  return m;
}

std::string Hex(const std::u16string& t) {
  std::string s;
  char b[8];
  for (char16_t c : t) {
    std::snprintf(b, sizeof b, "%04X ", unsigned(c));
    s += b;
  }
  return s;
}

}  // namespace

TEST(TextRunsHostile, WidthsAreThoseOfLayouts) {
  ImageDC dc(10, 10);
  for (const HostileFont& f : kHostileFonts) {
    HFONT font = MakeHostileFont(f);
    HGDIOBJ old = SelectObject(dc, font);
    for (const std::u16string& t : kHostile) {
      plat::gdi::SetSimpleTextRuns(true);
      const Measured fast = MeasureText(dc, t), again = MeasureText(dc, t);
      plat::gdi::SetSimpleTextRuns(false);
      const Measured laid = MeasureText(dc, t);
      EXPECT_TRUE(fast == laid && again == laid) << "font " << (&f - kHostileFonts) << " text " << Hex(t) << ": "
                                                 << fast.Extent.cx << "/" << again.Extent.cx << " against "
                                                 << laid.Extent.cx;
    }
    SelectObject(dc, old);
    DeleteObject(font);
  }
  plat::gdi::SetSimpleTextRuns(true);
}

TEST(TextRunsHostile, PixelsAreThoseOfLayouts) {
  for (const HostileFont& f : kHostileFonts)
    for (const std::u16string& t : kHostile) {
      ImageDC a(300, 60), b(300, 60);
      for (ImageDC* dc : {&a, &b}) {
        plat::gdi::SetSimpleTextRuns(dc == &a);
        HFONT font = MakeHostileFont(f);
        HGDIOBJ old = SelectObject(*dc, font);
        SetBkMode(*dc, TRANSPARENT);
        ExtTextOutW(*dc, 6, 4, 0, nullptr, t.c_str(), UINT(t.size()), nullptr);
        RECT r(150, 30, 290, 58);
        DrawTextW(*dc, t.c_str(), int(t.size()), &r, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(*dc, old);
        DeleteObject(font);
      }
      plat::gdi::SetSimpleTextRuns(true);
      int differ = 0;
      for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 300; ++x) differ += a.At(x, y) != b.At(x, y);
      EXPECT_EQ(differ, 0) << "font " << (&f - kHostileFonts) << " text " << Hex(t);
    }
}
// A mark of another script or font is a run of its own in a layout, and
// Cairo composites run after run: where the mark's ink meets its letter's,
// the two are laid over each other, not added into one coverage. Glyphs
// composited without Cairo must do the same, for layouts and shaped runs.
TEST(TextRunsHostile, MarksOfOtherRunsComposeAsCairoDoes) {
  const char16_t marks[] = {0x0301, 0x0308, 0x0323, 0x0331, 0x0361, 0x05B8, 0x0651};
  int cases = 0;
  for (const HostileFont& f : kHostileFonts)
    for (int runs = 0; runs < 2; ++runs)
      for (char16_t m : marks) {
        // A Cyrillic titlo starts a run of marks between two Latin letters;
        // the Hebrew letter begins runs of another direction.
        for (std::u16string t : {std::u16string(u"b\u0483_d"), std::u16string(u"\u05D0_b"),
                                 std::u16string(u"ab\u0483_\u0483_ cd")}) {
          for (auto& c : t)
            if (c == u'_') c = m;
          ImageDC glyphs(90, 40), cairo(90, 40);
          for (ImageDC* dc : {&glyphs, &cairo}) {
            plat::gdi::SetSimpleTextRuns(runs == 1);
            plat::gdi::SetGlyphRuns(dc == &glyphs);
            HFONT font = MakeHostileFont(f);
            HGDIOBJ old = SelectObject(*dc, font);
            SetBkMode(*dc, TRANSPARENT);
            SetTextColor(*dc, RGB(20, 60, 160));
            ExtTextOutW(*dc, 6, 4, 0, nullptr, t.c_str(), UINT(t.size()), nullptr);
            SelectObject(*dc, old);
            DeleteObject(font);
          }
          int differ = 0;
          for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 90; ++x) differ += glyphs.At(x, y) != cairo.At(x, y);
          EXPECT_EQ(differ, 0) << "font " << (&f - kHostileFonts) << (runs ? " runs" : " layouts") << " text "
                               << Hex(t);
          EXPECT_GT(cairo.CountNot(RGB(255, 255, 255)), 20);
          ++cases;
        }
      }
  plat::gdi::SetSimpleTextRuns(true);
  plat::gdi::SetGlyphRuns(true);
  EXPECT_EQ(cases, 6 * 2 * 7 * 3);
}

// A pasted text of a hundred thousand characters in a narrow window: its
// visible part is drawn as the layout draws it, and measured the same.
TEST(TextRunsHostile, TextsOfAHundredThousandCharacters) {
  for (const std::u16string& unit : {std::u16string(u"Invoice 10423 paid, "), std::u16string(u"שלום עולם 12 "),
                                     std::u16string(u"한국어 텍스트 ")}) {
    std::u16string t;
    while (t.size() < 100000) t += unit;
    ImageDC a(300, 30), b(300, 30);
    SIZE size[2]{};
    for (ImageDC* dc : {&a, &b}) {
      plat::gdi::SetSimpleTextRuns(dc == &a);
      HFONT font = MakeHostileFont(kHostileFonts[0]);
      HGDIOBJ old = SelectObject(*dc, font);
      GetTextExtentPoint32W(*dc, t.c_str(), int(t.size()), &size[dc == &b]);
      ExtTextOutW(*dc, 4, 4, 0, nullptr, t.c_str(), UINT(t.size()), nullptr);
      SelectObject(*dc, old);
      DeleteObject(font);
    }
    plat::gdi::SetSimpleTextRuns(true);
    EXPECT_EQ(size[0].cx, size[1].cx);
    EXPECT_GT(size[0].cx, 500000);
    int differ = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 300; ++x) differ += a.At(x, y) != b.At(x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_GT(a.CountNot(RGB(255, 255, 255)), 300);
  }
}
