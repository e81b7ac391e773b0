// Where each character of a one-line text ends (GetTextExtentExPointW: an
// edit box's caret places, and how many characters fit a width) is taken
// from the font's table of characters and kerned pairs when the text allows
// it, without a layout: the places must be exactly those a layout gives.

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

struct CaretPlaces {
  std::vector<int> Ends;
  int Fit = 0;
  SIZE Extent{};
  bool operator==(const CaretPlaces& o) const {
    return Ends == o.Ends && Fit == o.Fit && Extent.cx == o.Extent.cx && Extent.cy == o.Extent.cy;
  }
};

CaretPlaces PlacesOf(HDC dc, const std::u16string& t, int Width) {
  CaretPlaces p;
  p.Ends.assign(t.size(), -1);
  GetTextExtentExPointW(dc, t.c_str(), int(t.size()), Width, &p.Fit, p.Ends.data(), &p.Extent);
  return p;
}

TEST(TextCaretPlaces, FromTheTableAreThoseOfLayouts) {
  struct Face {
    const char16_t* Name;
    int Height, Weight;
  };
  // Page numbers, kerned pairs, ligatures, Latin-1, Cyrillic, Greek, CJK,
  // marks and controls (these last need a layout either way).
  const Face faces[] = {{u"Tahoma", -11, FW_NORMAL}, {u"Arial", -17, FW_BOLD}, {u"DejaVu Sans", -29, FW_NORMAL}};
  const std::u16string alphabets[] = {u"0123456789",        u"AVTWYLPFoaryekt.,-/7 ", u"fijlt Office ffl",
                                      u"¥ÀÉÎõüß©«»",        u"АВГДЕЖабвгдежЯя ",      u"ΑΒΓΔαβγδΩω ",
                                      u"中文汉字，。测试（）", u"ae\u0301o\u0308 x",     u"ab\x01\r c"};
  ImageDC dc(10, 10);
  std::mt19937 rng(57);
  int checked = 0;
  for (const Face& f : faces) {
    LOGFONTW lf{};
    lf.lfHeight = f.Height;
    lf.lfWeight = f.Weight;
    std::u16string face(f.Name);
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    for (const std::u16string& alphabet : alphabets)
      for (int n = 0; n < 60; ++n) {
        std::u16string t;
        for (int k = 1 + int(rng() % 12); k > 0; --k) t.push_back(alphabet[rng() % alphabet.size()]);
        const int width = int(rng() % 120);
        gdi::SetSimpleTextRuns(true);
        const CaretPlaces fast = PlacesOf(dc, t, width);
        gdi::SetSimpleTextRuns(false);
        const CaretPlaces laid = PlacesOf(dc, t, width);
        ASSERT_TRUE(fast == laid) << "face " << (&f - faces) << ", alphabet " << (&alphabet - alphabets)
                                  << ", text of " << t.size() << ": last end " << fast.Ends.back() << " against "
                                  << laid.Ends.back();
        ++checked;
      }
    SelectObject(dc, old);
    DeleteObject(font);
  }
  gdi::SetSimpleTextRuns(true);
  EXPECT_EQ(checked, 3 * 9 * 60);
}

}  // namespace

// Faces whose bold or italic is made up from the regular one, faces that
// lack the letters asked for (a fallback font draws them), heights from none
// to huge, and texts of tabs, surrogate pairs, right-to-left scripts,
// ligatures and marks: the table's places are still those of layouts.
TEST(TextCaretPlaces, MadeUpStylesFallbacksAndHeightsAreThoseOfLayouts) {
  struct Face {
    const char16_t* Name;
    int Height, Weight;
    bool Italic;
  };
  const Face faces[] = {{u"WenQuanYi Micro Hei", -15, FW_BOLD, false},
                        {u"DejaVu Math TeX Gyre", -13, FW_BOLD, true},
                        {u"OpenSymbol", -12, FW_NORMAL, true},
                        {u"D050000L", -14, FW_NORMAL, false},
                        {u"Standard Symbols PS", -16, FW_BOLD, false},
                        {u"Z003", -18, FW_NORMAL, false},
                        {u"DejaVu Sans", 0, FW_NORMAL, false},
                        {u"DejaVu Sans", 1, FW_NORMAL, false},
                        {u"DejaVu Sans", -1, FW_NORMAL, true},
                        {u"DejaVu Sans", -2, FW_BOLD, false},
                        {u"Nimbus Sans", -400, FW_NORMAL, false},
                        {u"Nimbus Roman", 3000, FW_BOLD, true},
                        {u"No Such Face At All", -13, FW_NORMAL, false}};
  const std::u16string alphabets[] = {u"AVTWYo.,7 Tef",
                                      u"a\tb\t\tc x",
                                      u"x\U0001D400\U0001F600y\U00020000",
                                      u"שלום עולם abc",
                                      u"سلام abc",
                                      u"fi ffl ffi fl office",
                                      u"e\u0301\u0308a\u0327 ",
                                      u"中文汉字，。Ab"};
  ImageDC dc(10, 10);
  std::mt19937 rng(5757);
  int checked = 0;
  for (const Face& f : faces) {
    LOGFONTW lf{};
    lf.lfHeight = f.Height;
    lf.lfWeight = f.Weight;
    lf.lfItalic = f.Italic;
    std::u16string face(f.Name);
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    for (const std::u16string& alphabet : alphabets)
      for (int n = 0; n < 25; ++n) {
        std::u16string t;
        for (int k = 1 + int(rng() % 10); k > 0; --k) {
          std::size_t at = rng() % alphabet.size();
          // A surrogate pair is taken whole.
          if (at > 0 && alphabet[at] >= 0xDC00 && alphabet[at] <= 0xDFFF) --at;
          t.push_back(alphabet[at]);
          if (alphabet[at] >= 0xD800 && alphabet[at] <= 0xDBFF) t.push_back(alphabet[at + 1]);
        }
        const int width = int(rng() % 200);
        gdi::SetSimpleTextRuns(true);
        const CaretPlaces fast = PlacesOf(dc, t, width);
        gdi::SetSimpleTextRuns(false);
        const CaretPlaces laid = PlacesOf(dc, t, width);
        ASSERT_TRUE(fast == laid) << "face " << (&f - faces) << ", alphabet " << (&alphabet - alphabets)
                                  << ", text of " << t.size() << ": last end " << fast.Ends.back() << " against "
                                  << laid.Ends.back() << ", fit " << fast.Fit << " against " << laid.Fit;
        ++checked;
      }
    SelectObject(dc, old);
    DeleteObject(font);
  }
  gdi::SetSimpleTextRuns(true);
  EXPECT_EQ(checked, 13 * 8 * 25);
}
