// Hostile texts through the runs shaped without a layout: every control of
// direction, joiners, separators of lines and paragraphs, marks, texts of a
// hundred thousand characters, fonts of every size. Each must measure, draw
// and print exactly as its layout does.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <malloc.h>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "TextRunsCompare.h"
#include "TextRunsPages.h"
#include "support/PdfTools.h"

using namespace plat;
using namespace gditest;
using namespace std::string_literals;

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
    u"ab\u0000cd\u0000"s,           // NULs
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

}  // namespace

TEST(TextRunsHostile, WidthsAreThoseOfLayouts) {
  ImageDC dc(10, 10);
  for (const HostileFont& f : kHostileFonts) {
    HFONT font = MakeHostileFont(f);
    HGDIOBJ old = SelectObject(dc, font);
    for (const std::u16string& t : kHostile) {
      plat::gdi::SetSimpleTextRuns(true);
      const TextMeasures fast = MeasureText(dc, t), again = MeasureText(dc, t);
      plat::gdi::SetSimpleTextRuns(false);
      const TextMeasures laid = MeasureText(dc, t);
      EXPECT_TRUE(fast == laid && again == laid) << "font " << (&f - kHostileFonts) << " text " << textruns::Codes(t) << ": "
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
      EXPECT_EQ(Differences(a, b), 0) << "font " << (&f - kHostileFonts) << " text " << textruns::Codes(t);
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
          EXPECT_EQ(Differences(glyphs, cairo), 0)
              << "font " << (&f - kHostileFonts) << (runs ? " runs" : " layouts") << " text " << textruns::Codes(t);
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
// Measures and draws `t` in the first hostile font on `a` through the runs
// and on `b` through layouts alone (with an ellipsis above when asked);
// the widths measured each way.
std::pair<int, int> DrawBothWays(const std::u16string& t, ImageDC& a, ImageDC& b, int y, bool Ellipsis) {
  SIZE size[2]{};
  for (ImageDC* dc : {&a, &b}) {
    plat::gdi::SetSimpleTextRuns(dc == &a);
    HFONT font = MakeHostileFont(kHostileFonts[0]);
    HGDIOBJ old = SelectObject(*dc, font);
    GetTextExtentPoint32W(*dc, t.c_str(), int(t.size()), &size[dc == &b]);
    ExtTextOutW(*dc, 4, y, 0, nullptr, t.c_str(), UINT(t.size()), nullptr);
    if (Ellipsis) {
      RECT r{0, 0, 300, 28};
      DrawTextW(*dc, t.c_str(), int(t.size()), &r, DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    SelectObject(*dc, old);
    DeleteObject(font);
  }
  plat::gdi::SetSimpleTextRuns(true);
  return {int(size[0].cx), int(size[1].cx)};
}

TEST(TextRunsHostile, TextsOfAHundredThousandCharacters) {
  for (const std::u16string& unit : {std::u16string(u"Invoice 10423 paid, "), std::u16string(u"שלום עולם 12 "),
                                     std::u16string(u"한국어 텍스트 ")}) {
    std::u16string t;
    while (t.size() < 100000) t += unit;
    ImageDC a(300, 30), b(300, 30);
    const auto [runs, layouts] = DrawBothWays(t, a, b, 4, false);
    EXPECT_EQ(runs, layouts);
    EXPECT_GT(runs, 500000);
    EXPECT_EQ(Differences(a, b), 0);
    EXPECT_GT(a.CountNot(RGB(255, 255, 255)), 300);
  }
}

// A letter under tens of thousands of marks (a pasted or loaded cell text):
// the shaper ties each mark to its letter by a 16-bit distance and aborted
// on such a run. It draws and measures alike through the runs and the
// layouts, and a run of marks up to the limit is shaped as it stands.
TEST(TextRunsHostile, ALetterUnderTensOfThousandsOfMarksDrawsAndMeasures) {
  auto repeat = [](std::u16string_view first, std::u16string_view unit, int n) {
    std::u16string t(first);
    for (int i = 0; i < n; ++i) t += unit;
    return t;
  };
  const std::u16string texts[] = {
      repeat(u"\u0628", u"\u064E", 70000),                 // beh under fathas
      repeat(u"a", u"\u0301", 70000),                       // a Latin letter under acutes
      repeat(u"\u0628", u"\u200D\u064E", 40000),           // joiners between the marks
      repeat(u"\u0628", u"\u200D", 40000) + u"\u064E",     // one mark far past its letter
      repeat(u"x", u"\U0001D167", 40000),                   // marks beyond the first plane
      repeat(u"\u05E9", u"\u05B8", 70000) + u" 12 \u05E9"};  // Hebrew points, then more text
  for (const std::u16string& t : texts) {
    SCOPED_TRACE(t.size());
    ImageDC a(300, 60), b(300, 60);
    const auto [runs, layouts] = DrawBothWays(t, a, b, 30, true);
    EXPECT_EQ(runs, layouts);
    EXPECT_GT(runs, 0);
    EXPECT_EQ(Differences(a, b), 0);
    EXPECT_GT(a.CountNot(RGB(255, 255, 255)), 20);
  }
  // The limit: a run of kMaxMarkRun marks stays as it is; one more shows
  // its last character as a no-break space, and the text keeps its length.
  std::u16string out;
  const std::u16string atLimit = repeat(u"a", u"\u0301", plat::gdi::kMaxMarkRun);
  EXPECT_FALSE(plat::gdi::BreakLongMarkRuns(atLimit, out));
  const std::u16string past = atLimit + u"\u0301b";
  ASSERT_TRUE(plat::gdi::BreakLongMarkRuns(past, out));
  ASSERT_EQ(out.size(), past.size());
  EXPECT_EQ(out.substr(0, atLimit.size()), atLimit);
  EXPECT_EQ(out[atLimit.size()], u'\u00A0');
  EXPECT_EQ(out.back(), u'b');
  const std::u16string pairs = repeat(u"x", u"\U0001D167", plat::gdi::kMaxMarkRun + 1);
  ASSERT_TRUE(plat::gdi::BreakLongMarkRuns(pairs, out));
  EXPECT_EQ(out.substr(out.size() - 2), u"\u00A0\u00A0");
}

namespace {

// Texts a printed sheet holds, plain and hostile.
const std::u16string kPrinted[] = {u"Invoice 10423",  u"AVT fi.",        u"W\x01x\x7F",     u"ab\u0000cd"s,
                                   u"a\u0080\u009Fb", u"ab\u2028cd",     u"\u00A0x\u00A0",  u"a\u00ADb",
                                   u"Ив\u0483ан",     u"12 שלום (3)",    u"\u202Eabc\u202C", u"한국어 값",
                                   u"中文，测试",     u"\u0627\u064E\u0644"};

// Prints every text of kPrinted onto a page without pixels, each
// ETO_CLIPPED to a box that holds it or cuts it at one edge (left, top,
// right, bottom) or at every edge; returns the page played onto a white
// image.
std::vector<COLORREF> PrintedHostile(const HostileFont& f, bool runs) {
  return RecordedPage(5 * 130, 14 * 36, runs, [&] { return MakeHostileFont(f); }, [](HDC dc) {
    for (int row = 0; row < 14; ++row)
      for (int cut = 0; cut < 5; ++cut) {
        const std::u16string& t = kPrinted[row];
        const int x = 8 + cut * 130, y = 6 + row * 36;
        RECT box(x - 4, y - 4, x + 124, y + 32);
        if (cut == 0) box.Left = x + 3;
        if (cut == 1) box.Top = y + 6;
        if (cut == 2) box.Right = x + 14;
        if (cut == 3) box.Bottom = y + 9;
        if (cut == 4) box = RECT(x + 2, y + 4, x + 15, y + 10);
        SetTextColor(dc, cut % 2 ? RGB(200, 30, 90) : RGB(0, 0, 0));
        ExtTextOutW(dc, x, y, ETO_CLIPPED, &box, t.c_str(), UINT(t.size()), nullptr);
      }
  });
}

}  // namespace

// Hostile texts printed and cut by their boxes at every edge: every pixel
// is the one the layouts print.
TEST(TextRunsHostile, PrintedTextsCutAtEveryEdgeAreThoseOfLayouts) {
  for (const HostileFont& f : kHostileFonts) {
    SCOPED_TRACE(testing::Message() << "font " << (&f - kHostileFonts));
    const std::vector<COLORREF> runs = PrintedHostile(f, true), laid = PrintedHostile(f, false);
    ASSERT_NO_FATAL_FAILURE(ExpectSamePages(runs, laid, 2000));
  }
}

// The same texts on a PDF page read back as the layouts' do, and the page
// renders to the same pixels.
TEST(TextRunsHostile, PrintedTextsReadBackFromThePdf) {
  if (!test_support::HaveTool("pdftotext") || !test_support::HaveTool("pdftoppm"))
    GTEST_SKIP() << "poppler's tools are missing";
  std::string read[2];
  test_support::GrayPage pages[2];
  for (int runs = 0; runs < 2; ++runs) {
    const std::string file = testing::TempDir() + "text_runs_hostile.pdf";
    ASSERT_TRUE(PrintedPdf(file, 300, 14 * 30 + 10, runs == 1, [] { return MakeHostileFont(kHostileFonts[0]); },
                           [](HDC dc) {
                             for (int i = 0; i < 14; ++i) {
                               const std::u16string& t = kPrinted[i];
                               RECT box(0, 30 * i, i % 4 == 3 ? 40 : 300, 30 * i + 30);  // every fourth cut
                               ExtTextOutW(dc, 4, 30 * i + 4, ETO_CLIPPED, &box, t.c_str(), UINT(t.size()),
                                           nullptr);
                             }
                           }));
    read[runs] = test_support::PdfText(file);
    pages[runs] = test_support::PdfGray(file, 300);
    std::remove(file.c_str());
  }
  EXPECT_EQ(read[1], read[0]);
  for (const char* want : {"Invoice 10423", "ab cd", "한국어 값", "中文，测试"})
    EXPECT_NE(read[1].find(want), std::string::npos) << want << " in\n" << read[1];
  ASSERT_GT(pages[0].Width, 0);
  ASSERT_EQ(pages[1].Pixels.size(), pages[0].Pixels.size());
  int differ = 0;
  for (std::size_t i = 0; i < pages[0].Pixels.size(); ++i) differ += pages[0].Pixels[i] != pages[1].Pixels[i];
  EXPECT_EQ(differ, 0);
}

namespace {

// Draws each text with ExtTextOutW and DrawTextW (with an ellipsis that
// cuts it) in the DC's font; returns the pixels.
std::vector<COLORREF> DrawnTexts(HFONT font, const std::vector<std::u16string>& texts, bool runs, int moved) {
  ImageDC dc(420, 60 * int(texts.size()));
  plat::gdi::SetSimpleTextRuns(runs);
  if (moved) SetViewportOrgEx(dc, -37, 13, nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::u16string& t = texts[i];
    const int y = 60 * int(i);
    SIZE size{};
    GetTextExtentPoint32W(dc, t.c_str(), int(t.size()), &size);
    SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
    ExtTextOutW(dc, 200, y + 30, 0, nullptr, t.c_str(), UINT(t.size()), nullptr);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    RECT r(210, y, 210 + std::max(10, int(size.cx / 2)), y + 58);
    DrawTextW(dc, t.c_str(), int(t.size()), &r, DT_END_ELLIPSIS | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, old);
  plat::gdi::SetSimpleTextRuns(true);
  return Pixels(dc);
}

}  // namespace

// Lone and reversed surrogates, emoji with variation selectors and joiners,
// in fonts of every size from none to the largest, turned and with the
// viewport's origin moved: measured and drawn as the layouts do, without a fault.
TEST(TextRunsHostile, SurrogatesSizesTurnsAndMovedOriginsDrawAsLayouts) {
  const std::vector<std::u16string> texts = {
      u"a\xD800" u"b",          u"\xDC00x\xD83D",          u"\xDE00\xD83D (reversed)", u"\U0001F600\uFE0F ok",
      u"\u2764\uFE0E\u2764\uFE0F", u"\U0001F468\u200D\U0001F469\u200D\U0001F467", u"x\uFE0F\uFE00y",
      u"Invoice 10423 AVT",      u"שלום 12 (x)",           u"\U0001D400\U00020000"};
  struct Case {
    int Height, Escapement, Moved;
  } cases[] = {{0, 0, 0},  {1, 0, 0},   {-1, 0, 0},  {-3, 0, 0},       {INT_MIN, 0, 0}, {INT_MAX, 0, 0},
               {-15, 900, 0}, {-15, 450, 0}, {-15, 0, 1}, {-15, -1800, 0}, {300, 0, 0},     {-200, 0, 0}};
  for (const Case& c : cases) {
    HFONT font = CreateFontW(c.Height, 0, c.Escapement, c.Escapement, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                             u"DejaVu Sans");
    ASSERT_NE(font, nullptr);
    const std::vector<COLORREF> runs = DrawnTexts(font, texts, true, c.Moved),
                                laid = DrawnTexts(font, texts, false, c.Moved);
    DeleteObject(font);
    int differ = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) differ += runs[i] != laid[i];
    EXPECT_EQ(differ, 0) << "height " << c.Height << " turned " << c.Escapement << " moved " << c.Moved;
  }
}
// A text drawn far off the picture, straight or turned, shows nothing there:
// its place is not wrapped round by the surface's coordinate range.
TEST(TextRunsHostile, TextsFarOffThePictureInkNothing) {
  const int places[] = {1 << 22, 1 << 24, 1 << 27, 1 << 30, INT_MAX - 100};
  for (int escapement : {0, 450, 900, 2700}) {
    HFONT font = CreateFontW(-15, 0, escapement, escapement, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                             u"DejaVu Sans");
    ASSERT_NE(font, nullptr);
    for (int place : places) {
      for (const auto& [x, y] : {std::pair{-place, 5}, std::pair{place, 5}, std::pair{5, -place}, std::pair{5, place}}) {
        ImageDC img(60, 30);
        HGDIOBJ old = SelectObject(img, font);
        SetBkMode(img, TRANSPARENT);
        const std::u16string text = u"Invoice 10423 שלום";
        ExtTextOutW(img, x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
        SelectObject(img, old);
        EXPECT_EQ(img.CountNot(RGB(255, 255, 255)), 0) << "at " << x << ", " << y << " turned " << escapement;
      }
    }
    DeleteObject(font);
  }
}

// Measuring long texts that need Pango's shaping (notes in Hebrew, as an
// automatic column width measures them) keeps only a bounded share of
// their glyphs for the next request, not every text measured.
TEST(TextRunsHostile, LongShapedTextsAreNotAllKept) {
#ifdef VELT_SANITIZED
  GTEST_SKIP() << "the heap in use is not the allocator's own here";
#else
  ImageDC dc(10, 10);
  HFONT font = MakeHostileFont(kHostileFonts[0]);
  HGDIOBJ old = SelectObject(dc, font);
  std::u16string t = u"שלום עולם 12 ";
  SIZE first{};
  GetTextExtentPoint32W(dc, t.c_str(), int(t.size()), &first);  // the font's tables made
  auto inUse = [] {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);  // small blocks and mapped ones
  };
  const double before = inUse();
  while (t.size() < 100000) t += u"שלום עולם 12 ";
  for (int i = 0; i < 30; ++i) {
    t[0] = char16_t(0x05D0 + i);  // another text each time
    SIZE size{};
    GetTextExtentPoint32W(dc, t.c_str(), int(t.size()), &size);
    ASSERT_GT(size.cx, 500000);
  }
  const double grown = (inUse() - before) / 1e6;
  SelectObject(dc, old);
  DeleteObject(font);
  EXPECT_LT(grown, 40.0) << grown << " MB kept after measuring 30 texts of 100,000 characters";
#endif
}

// A font asked for at the largest cell height has glyphs of the largest
// size, and metrics to match: its lines stay within the coordinates' range.
TEST(TextRunsHostile, TheLargestCellHeightKeepsMetricsOfItsGlyphs) {
  ImageDC dc(200, 100);
  for (int height : {INT_MAX, 1 << 20, 5000, 4600}) {
    HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_LE(tm.tmHeight, std::min(height, 6000)) << height;
    EXPECT_GT(tm.tmHeight, 3000) << height;
    const std::u16string t = u"ab\ncd\nef";
    RECT r(0, 0, 200, 100);
    const int drawn = DrawTextW(dc, t.c_str(), int(t.size()), &r, DT_LEFT | DT_NOPREFIX);
    EXPECT_EQ(drawn, 3 * tm.tmHeight) << height;
    SelectObject(dc, old);
    DeleteObject(font);
  }
}
