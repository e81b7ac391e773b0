// The stores of shaped words and texts under load: more words than a
// font's store keeps (it empties and fills again while texts draw), more
// texts than the shaped texts' cache keeps, texts growing and shrinking in
// the room of those let go, texts at and past half the glyph budget, and
// fonts taking turns. Every text shaped or found again is its layout,
// measured as its layout measures, and drawn with the pixels of its layout
// drawn with the caches off.

#include <gtest/gtest.h>

#include <malloc.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GdiTestUtil.h"
#include "TextRunsCompare.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/system/UString.h"

using namespace plat;
using namespace textruns;
using gditest::ImageDC;

namespace textstores {

// Letters that take one glyph each, whatever joins them (no lam before
// alef, which ligate).
const std::u16string kArabic = u"بتثجحخسشصضطظعغفقكمنهي";
const std::u16string kHebrew = u"אבגדהוזחטיכלמנסעפצקרשת";

// A word of 1 to `longest` letters of one script.
std::u16string Word(TRandom& r, const std::u16string& from, unsigned longest) {
  std::u16string w;
  for (unsigned n = 1 + r.Next(longest), i = 0; i < n; ++i) w += from[r.Next(unsigned(from.size()))];
  return w;
}

// A text of `words` words, now and then with digits or marks.
std::u16string Text(TRandom& r, unsigned words) {
  const std::u16string& script = r.Next(4) ? kArabic : kHebrew;
  std::u16string t;
  for (unsigned i = 0; i < words; ++i) {
    if (i) t += u' ';
    t += Word(r, script, 9);
    if (r.Next(12) == 0) t += script == kArabic ? u"\u064E" : u"\u05B4";
    if (r.Next(10) == 0) t += u" " + IntToStr(int(r.Next(100000)));
  }
  return t;
}

// Whether the text shaped without a layout, found again and measured, is
// its layout.
::testing::AssertionResult IsLayout(gdi::FontObj* f, const std::u16string& text) {
  const gdi::ShapedText* run = gdi::SimpleTextRun(f, text);
  if (!run) return ::testing::AssertionFailure() << "no run for " << Codes(text.substr(0, 40));
  const TShaped got = FromRun(*run), laid = Layout(f, text);
  if (!(got == laid))
    return ::testing::AssertionFailure() << Codes(text.substr(0, 40)) << "(" << text.size() << " units)\n run:    "
                                         << Describe(got).substr(0, 400) << "\n layout: "
                                         << Describe(laid).substr(0, 400);
  const gdi::ShapedText* again = gdi::SimpleTextRun(f, text);
  if (!again || !(FromRun(*again) == laid))
    return ::testing::AssertionFailure() << "found again: " << Codes(text.substr(0, 40));
  long long width = 0;
  if (!gdi::SimpleTextWidth(f, text, width) || width != laid.Width)
    return ::testing::AssertionFailure() << "measured " << width << ", laid " << laid.Width;
  return ::testing::AssertionSuccess();
}

// Fonts taking turns with texts of one to a few hundred words: the words
// of each font pass what its store keeps many times over (it empties while
// texts are being shaped from it), and the texts pass what the cache keeps
// (its rooms serve texts longer and shorter than those let go).
TEST(TextStores, WordsAndTextsPastWhatTheStoresKeepAreTheirLayouts) {
  const char16_t* const faces[] = {u"DejaVu Sans", u"Nimbus Roman", u"DejaVu Serif"};
  std::vector<std::unique_ptr<TRealFont>> fonts;
  for (const char16_t* face : faces) fonts.push_back(std::make_unique<TRealFont>(face, -14));
  TRandom r{0x2545F4914F6CDD1Dull};
  std::vector<std::u16string> seen;
  int checked = 0;
  for (int k = 0; k < 12000; ++k) {
    gdi::FontObj* f = fonts[std::size_t(k % 3)]->Obj();
    const unsigned words = r.Next(20) == 0 ? 50 + r.Next(300) : 1 + r.Next(6);
    const std::u16string text = Text(r, words);
    if (k % 7 == 0 || words > 40) {
      ASSERT_TRUE(IsLayout(f, text)) << "text " << k;
      ++checked;
    } else {
      ASSERT_NE(gdi::SimpleTextRun(f, text), nullptr);
    }
    if (k % 50 == 0) seen.push_back(text);
  }
  // Texts met long ago, in their fonts: shaped again or found, the same.
  for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_TRUE(IsLayout(fonts[(i * 50) % 3]->Obj(), seen[i])) << i;
  EXPECT_GT(checked, 2000);
}

// The cache keeps a text of half its glyph budget and not one a glyph past
// it (shaped into the scratch text, as a text the table makes comes): both
// are their layouts, and so is a short text kept before and after.
TEST(TextStores, TextsAtAndPastHalfTheGlyphBudget) {
  TRealFont font(u"DejaVu Sans", -12);
  gdi::FontObj* f = font.Obj();
  // A text the font's table makes comes in the scratch text, as does one
  // shaped and not kept.
  const gdi::ShapedText* scratch = gdi::SimpleTextRun(f, u"abc");
  ASSERT_NE(scratch, nullptr);
  ASSERT_TRUE(scratch->FromTable);
  // Letters and spaces, a glyph each: the weight of n units is n + n / 8.
  auto text = [](std::size_t n, char16_t first) {
    std::u16string t(1, first);
    while (t.size() < n) t += t.size() % 7 == 6 ? u' ' : kArabic[t.size() % kArabic.size()];
    return t;
  };
  const std::u16string small = u"قصير جدا";
  ASSERT_TRUE(IsLayout(f, small));
  for (const auto& [units, kept] : {std::pair{std::size_t(233017), true}, std::pair{std::size_t(233018), false}}) {
    const std::u16string t = text(units, kept ? u'ب' : u'ت');
    const gdi::ShapedText* run = gdi::SimpleTextRun(f, t);
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->Glyphs.size(), units);
    EXPECT_EQ(run != scratch, kept) << units << " units";
    ASSERT_TRUE(IsLayout(f, t)) << units;
    ASSERT_TRUE(IsLayout(f, small));
  }
}

// A text of a million Arabic characters, too long to keep, is shaped into
// the scratch text and measured in another: neither keeps the room of its
// million glyphs once the next texts come, which are short.
TEST(TextStores, AMillionCharacterTextLeavesNoRoomBehind) {
#ifdef VELT_SANITIZED
  GTEST_SKIP() << "the heap in use is not the allocator's own here";
#else
  TRealFont font(u"DejaVu Sans", -15);
  gdi::FontObj* f = font.Obj();
  long long width = 0;
  ASSERT_NE(gdi::SimpleTextRun(f, u"شركة كتاب"), nullptr);
  ASSERT_TRUE(gdi::SimpleTextWidth(f, u"شركة كتاب مدينة", width));
  auto inUse = [] {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1e6;  // small blocks and mapped ones
  };
  std::u16string huge;
  while (huge.size() < 1000000) huge += u"فاتورة عميل المجموع سعر ";
  const gdi::ShapedText* run = gdi::SimpleTextRun(f, huge);
  ASSERT_NE(run, nullptr);
  ASSERT_GT(run->Glyphs.size(), 1000000u);
  const long long drawn = run->Width;
  const double afterRun = inUse();
  ASSERT_TRUE(gdi::SimpleTextWidth(f, huge, width));
  EXPECT_EQ(width, drawn);
  const double afterWidth = inUse();
  EXPECT_LT(afterWidth - afterRun, 4.0) << "MB kept by measuring the text";
  for (int k = 0; k < 50; ++k) {
    ASSERT_NE(gdi::SimpleTextRun(f, u"شركة كتاب " + IntToStr(k)), nullptr);
    ASSERT_TRUE(gdi::SimpleTextWidth(f, u"شركة كتاب مدينة " + IntToStr(k), width));
  }
  // The run's million glyphs (32 MB) go back once the next text comes.
  EXPECT_GT(afterWidth - inUse(), 25.0) << "MB given back after short texts";
  ASSERT_TRUE(IsLayout(f, u"شركة كتاب مدينة"));
#endif
}

// Texts drawn as a cell draws them, with and without the caches: the same
// pixels and the same extents, whichever call measures them, and drawn at
// the advances measured, the same pixels again.
TEST(TextStores, DrawnAndMeasuredTextsAreTheLayoutsPixels) {
  TRandom r{0x9E3779B97F4A7C15ull};
  for (int k = 0; k < 300; ++k) {
    const std::u16string text = Text(r, 1 + r.Next(8));
    ImageDC cached(700, 50), fresh(700, 50);
    SIZE sizes[2]{};
    std::vector<INT> parts[2];
    for (int pass = 0; pass < 2; ++pass) {
      HDC dc = pass ? HDC(fresh) : HDC(cached);
      gdi::SetSimpleTextRuns(pass == 0);
      LOGFONTW lf{};
      lf.lfHeight = -15;
      const std::u16string face = k % 2 ? u"DejaVu Sans" : u"Nimbus Roman";
      std::copy(face.begin(), face.end(), lf.lfFaceName);
      HFONT font = CreateFontIndirectW(&lf);
      HGDIOBJ old = SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      for (int again = 0; again < 2; ++again) ExtTextOutW(dc, 4, 4, 0, nullptr, text.c_str(), UINT(text.size()), nullptr);
      GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &sizes[pass]);
      INT fit = 0;
      SIZE extent{};
      parts[pass].assign(text.size(), 0);
      GetTextExtentExPointW(dc, text.c_str(), int(text.size()), 0, &fit, parts[pass].data(), &extent);
      EXPECT_EQ(extent.cx, sizes[pass].cx) << Codes(text);
      // Drawn again at the advances measured.
      std::vector<INT> dx(text.size());
      for (std::size_t i = 0; i < text.size(); ++i) dx[i] = parts[pass][i] - (i ? parts[pass][i - 1] : 0);
      ExtTextOutW(dc, 4, 26, 0, nullptr, text.c_str(), UINT(text.size()), dx.data());
      SelectObject(dc, old);
      DeleteObject(font);
    }
    gdi::SetSimpleTextRuns(true);
    EXPECT_EQ(sizes[0].cx, sizes[1].cx) << Codes(text);
    EXPECT_EQ(parts[0], parts[1]) << Codes(text);
    const int apart = gditest::Differences(cached, fresh);
    ASSERT_EQ(apart, 0) << Codes(text);
  }
}

}  // namespace textstores
