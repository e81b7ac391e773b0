// Plain one-line texts are measured and drawn from runs shaped without a
// Pango layout (from a table of characters and kerned pairs, or shaped by
// Pango item by item). Widths and pixels must be exactly those the layouts
// give, for kerned pairs, ligatures, marks, CJK, mixed scripts, control
// characters and any font.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "GdiTestUtil.h"

using namespace plat;
using namespace gditest;

namespace plat::gdi {
void SetSimpleTextRuns(bool On);
}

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
// that combine, control characters and tabs, and a mix of all.
const std::u16string kAlphabets[] = {u"RC0123456789",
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

struct Measures {
  SIZE Extent;
  RECT Calc;
  bool operator==(const Measures& o) const {
    return Extent.cx == o.Extent.cx && Extent.cy == o.Extent.cy && Calc.Right == o.Calc.Right &&
           Calc.Bottom == o.Calc.Bottom;
  }
};

Measures Measure(HDC dc, const std::u16string& t) {
  Measures m{};
  GetTextExtentPoint32W(dc, t.c_str(), int(t.size()), &m.Extent);
  m.Calc = RECT(0, 0, 10, 10);
  DrawTextW(dc, t.c_str(), int(t.size()), &m.Calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  return m;
}

int Differences(const ImageDC& a, const ImageDC& b) {
  int n = 0;
  for (int y = 0; y < a.H(); ++y)
    for (int x = 0; x < a.W(); ++x)
      if (a.At(x, y) != b.At(x, y)) ++n;
  return n;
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
        const Measures fast = Measure(dc, t);
        const Measures again = Measure(dc, t);  // from the tables and caches filled by the first
        plat::gdi::SetSimpleTextRuns(false);
        const Measures laid = Measure(dc, t);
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
  EXPECT_EQ(checked, 7 * 10 * 120);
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
  EXPECT_EQ(cases, 70);
}
