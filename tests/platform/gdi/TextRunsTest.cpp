// Plain one-line texts are measured and drawn from runs shaped without a
// Pango layout (from a table of characters and kerned pairs, or shaped by
// Pango item by item). Widths and pixels must be exactly those the layouts
// give, for kerned pairs, ligatures, marks, CJK, mixed scripts, control
// characters and any font.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "TextRunsPages.h"
#include "support/PdfTools.h"

using namespace plat;
using namespace gditest;

namespace {

struct FontCase {
  const char16_t* Face;
  int Height, Weight;
  bool Italic;
};

const FontCase kFonts[] = {{u"Tahoma", -11, FW_NORMAL, false},     {u"Tahoma", -12, FW_NORMAL, false},
                           {u"Arial", -17, FW_BOLD, false},        {u"Times New Roman", -15, FW_NORMAL, true},
                           {u"SimSun", -13, FW_NORMAL, false},     {u"Courier New", 20, FW_NORMAL, false},
                           {u"DejaVu Sans", -29, FW_NORMAL, false}};

// Alphabets the random texts are drawn from: digits and capitals of cell
// names, pairs that kern, ligatures, Cyrillic, Greek, CJK, Latin-1, marks
// that combine, control characters and tabs, a mix of all, Hangul
// syllables, Hebrew with digits, Arabic (joining) with its digits, and
// right-to-left words amid left-to-right ones with mirrored brackets.
const std::u16string kAlphabets[] = {u"RC0123456789",
                                     u"한국어텍스트가나다값 ",
                                     u"שלוםעולםאבג 12.",
                                     u"مرحبابالعالم ١٢٣",
                                     u"ab שלום (1) مرحبا.[x]",
                                     u"AVTWYLPFoaryekt.,-/7 ",
                                     u"fijlt Office ffl",
                                     u"АВГДЕЖабвгдежЯя ",
                                     u"ΑΒΓΔαβγδΩω ",
                                     u"中文汉字，。测试（）",
                                     u"¥ÀÉÎõüß©«»",
                                     u"ae\u0301o\u0308 x",
                                     u"ab\x01\t\r\n c",
                                     u"Ab中1 АΩé\u00ADfi€"};

HFONT MakeFont(const FontCase& f) {
  LOGFONTW lf{};
  lf.lfHeight = f.Height;
  lf.lfWeight = f.Weight;
  lf.lfItalic = f.Italic;
  std::u16string face(f.Face);
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

std::vector<std::u16string> RandomTexts(const std::u16string& alphabet, int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::u16string> out;
  for (int i = 0; i < count; ++i) {
    std::u16string t;
    const int length = 1 + int(rng() % 9);
    for (int k = 0; k < length; ++k) t.push_back(alphabet[rng() % alphabet.size()]);
    out.push_back(t);
  }
  return out;
}

}  // namespace

TEST(TextRuns, WidthsAreThoseOfLayouts) {
  ImageDC dc(10, 10);
  int checked = 0, wide = 0;
  for (const FontCase& f : kFonts) {
    HFONT font = MakeFont(f);
    HGDIOBJ old = SelectObject(dc, font);
    for (const std::u16string& alphabet : kAlphabets)
      for (const std::u16string& t : RandomTexts(alphabet, 120, unsigned(&alphabet - kAlphabets))) {
        plat::gdi::SetSimpleTextRuns(true);
        const TextMeasures fast = MeasureText(dc, t);
        const TextMeasures again = MeasureText(dc, t);  // from the tables and caches filled by the first
        plat::gdi::SetSimpleTextRuns(false);
        const TextMeasures laid = MeasureText(dc, t);
        ASSERT_TRUE(fast == laid) << "font " << (&f - kFonts) << ", alphabet " << (&alphabet - kAlphabets)
                                  << ", text of " << t.size() << ": " << fast.Extent.cx << " against "
                                  << laid.Extent.cx;
        ASSERT_TRUE(again == laid);
        if (laid.Extent.cx > 0) ++wide;  // a lone mark or soft hyphen takes no width
        ++checked;
      }
    SelectObject(dc, old);
    DeleteObject(font);
  }
  plat::gdi::SetSimpleTextRuns(true);
  EXPECT_EQ(checked, 7 * 14 * 120);
  EXPECT_GT(wide, checked * 9 / 10);
}

// Texts drawn from their runs, by ExtTextOutW (opaque, aligned right and on
// the baseline) and DrawTextW (centred), under a clip that cuts glyphs.
TEST(TextRuns, PixelsAreThoseOfLayouts) {
  const COLORREF inks[] = {RGB(0, 0, 0), RGB(200, 30, 90)};
  int cases = 0;
  for (const FontCase& f : kFonts)
    for (const std::u16string& alphabet : kAlphabets) {
      const std::vector<std::u16string> texts = RandomTexts(alphabet, 6, 77 + unsigned(&alphabet - kAlphabets));
      ImageDC a(320, 200), b(320, 200);
      for (ImageDC* dc : {&a, &b}) {
        plat::gdi::SetSimpleTextRuns(dc == &a);
        HFONT font = MakeFont(f);
        HGDIOBJ old = SelectObject(*dc, font);
        int y = 2;
        for (std::size_t i = 0; i < texts.size(); ++i) {
          const std::u16string& t = texts[i];
          SetTextColor(*dc, inks[i % 2]);
          SetBkColor(*dc, RGB(230, 240, 250));
          SetBkMode(*dc, i % 3 == 0 ? OPAQUE : TRANSPARENT);
          SetTextAlign(*dc, i % 2 ? (TA_RIGHT | TA_BASELINE) : (TA_LEFT | TA_TOP));
          ExtTextOutW(*dc, i % 2 ? 150 : 4, y + (i % 2 ? 20 : 0), 0, nullptr, t.c_str(), UINT(t.size()), nullptr);
          SetTextAlign(*dc, TA_LEFT | TA_TOP);
          RECT r(160, y, 316, y + 30);
          if (i == 4) r.Right = 200;  // cuts the text
          DrawTextW(*dc, t.c_str(), int(t.size()), &r, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
          y += 32;
        }
        SelectObject(*dc, old);
        DeleteObject(font);
      }
      plat::gdi::SetSimpleTextRuns(true);
      EXPECT_EQ(Differences(a, b), 0) << "font " << (&f - kFonts) << ", alphabet " << (&alphabet - kAlphabets);
      EXPECT_GT(a.CountNot(RGB(255, 255, 255)), 0) << "something was drawn";
      ++cases;
    }
  EXPECT_EQ(cases, 98);
}

namespace {

// Draws texts of every alphabet onto a page without pixels (a recording
// surface) as a report prints them: each text at its place, ETO_CLIPPED to
// a box that holds it or, every third, cuts it. Returns the page played
// onto a white image.
std::vector<COLORREF> PrintedTexts(const FontCase& f, bool Runs) {
  return RecordedPage(420, 14 * 40, Runs, [&] { return MakeFont(f); }, [](HDC dc) {
    int y = 4;
    for (const std::u16string& alphabet : kAlphabets) {
      const std::vector<std::u16string> texts = RandomTexts(alphabet, 3, 31 + unsigned(&alphabet - kAlphabets));
      int x = 4;
      for (std::size_t i = 0; i < texts.size(); ++i) {
        SetTextColor(dc, i == 1 ? RGB(200, 30, 90) : RGB(0, 0, 0));
        RECT box(x - 2, y - 2, x + 136, y + 36);
        if (i == 2) box.Right = x + 12;  // cuts the text
        ExtTextOutW(dc, x, y, ETO_CLIPPED, &box, texts[i].c_str(), UINT(texts[i].size()), nullptr);
        x += 138;
      }
      y += 40;
    }
  });
}

}  // namespace

// A printed page shows runs shaped without a layout where they fit their
// boxes: every pixel is the one the layouts print, in every font and
// script, and cut texts keep their clip.
TEST(TextRuns, PrintedPixelsAreThoseOfLayouts) {
  for (const FontCase& f : kFonts) {
    SCOPED_TRACE(testing::Message() << "font " << (&f - kFonts));
    const std::vector<COLORREF> runs = PrintedTexts(f, true), laid = PrintedTexts(f, false);
    ASSERT_NO_FATAL_FAILURE(ExpectSamePages(runs, laid, 2000));
  }
}

// The texts of a printed page read back from the PDF as the layouts' do.
TEST(TextRuns, PrintedRunsReadBackFromThePdf) {
  if (!test_support::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext is missing";
  const std::u16string texts[] = {u"Invoice 10423", u"García Malmö", u"Ивановa", u"W\x01x", u"AVT fi."};
  std::string read[2];
  for (int runs = 0; runs < 2; ++runs) {
    const std::string file = testing::TempDir() + "text_runs_page.pdf";
    ASSERT_TRUE(PrintedPdf(file, 300, 240, runs == 1, [] { return MakeFont(kFonts[6]); }, [&](HDC dc) {
      for (int i = 0; i < 5; ++i) {
        const std::u16string& t = texts[i];
        RECT box(0, 40 * i, i == 4 ? 30 : 300, 40 * i + 40);  // the last one cut
        ExtTextOutW(dc, 4, 40 * i + 4, ETO_CLIPPED, &box, t.c_str(), UINT(t.size()), nullptr);
      }
    }));
    read[runs] = test_support::PdfText(file);
    std::remove(file.c_str());
  }
  EXPECT_EQ(read[1], read[0]);
  for (const char* want : {"Invoice 10423", "García Malmö", "Ивановa"})
    EXPECT_NE(read[1].find(want), std::string::npos) << want << " in\n" << read[1];
}

// On a page of 600 dots per inch in points (the printer's device scale),
// runs shown without a layout land where the layouts' renderer puts them,
// to the 1/256 point it keeps its current point in: rendered at 2,400 dots
// per inch every pixel is the layouts', texts within their boxes and cut.
TEST(TextRuns, PrintedRunsKeepTheLayoutsPlacesOnAPrinterPage) {
  if (!test_support::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is missing";
  const double pt = 72.0 / 600.0;
  const std::u16string texts[] = {u"Row 4451", u"Hughes", u"2021-7-23", u"Malmö", u"INV-10450", u"paid"};
  test_support::GrayPage pages[2];
  for (int runs = 0; runs < 2; ++runs) {
    const std::string file = testing::TempDir() + "text_runs_printer.pdf";
    GdiDeviceInfo info;
    info.Technology = DT_RASPRINTER;
    info.LogPixelsX = info.LogPixelsY = 600;
    info.HorzRes = int(110 / pt);
    info.VertRes = int(70 / pt);
    const auto font = [] { return CreateFontW(-67, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans"); };
    ASSERT_TRUE(PrintedPdf(file, 110, 70, runs == 1, font, [&](HDC dc) {
      for (int i = 0; i < 6; ++i) {
        const int x = 20 + (i % 2) * 430, y = 17 + (i / 2) * 187;
        RECT box(x - 7, y, x + (i == 3 ? 150 : 400), y + (i == 5 ? 60 : 120));  // the fourth and sixth cut
        ExtTextOutW(dc, x, y + 3, ETO_CLIPPED, &box, texts[i].c_str(), UINT(texts[i].size()), nullptr);
      }
    }, &info, pt)) << "a DC on the printer's page";
    pages[runs] = test_support::PdfGray(file, 2400);
    std::remove(file.c_str());
  }
  ASSERT_GT(pages[0].Width, 0);
  ASSERT_EQ(pages[1].Width, pages[0].Width);
  ASSERT_EQ(pages[1].Height, pages[0].Height);
  int differ = 0, ink = 0;
  for (std::size_t i = 0; i < pages[0].Pixels.size(); ++i)
    differ += pages[0].Pixels[i] != pages[1].Pixels[i], ink += pages[0].Pixels[i] < 128;
  EXPECT_EQ(differ, 0);
  EXPECT_GT(ink, 20000);
}
