// Random texts (fixed seeds) of Arabic, Hebrew with and without points,
// CJK, Hangul, Latin, three kinds of digits, brackets that mirror, joiners,
// tatweel, the bidi controls, spaces of several kinds, tabs, control
// characters, lone and reversed surrogates, emoji and characters no font
// has: every text shaped without a layout is its layout glyph for glyph,
// font for font and run for run. Arabic words kept per font serve no other
// font, and past the words a font keeps the first words shape as before.

#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <random>
#include <string>
#include <vector>

#include "GdiTestUtil.h"
#include "TextRunsCompare.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/system/UString.h"

namespace text_runs_mixed_scripts {

using namespace plat;
using namespace textruns;
using gditest::ImageDC;

const char16_t* const kPieces[] = {
    // Arabic words, letters, marks, tatweel, digits of both kinds
    u"فاتورة", u"المجموع", u"عميل", u"لا", u"ب", u"ـ", u"\u064E", u"\u0651", u"١٢٣", u"۴۵۶", u"،", u"؟",
    u"مرحبا", u"ی", u"پ",
    // Hebrew with and without points
    u"שלום", u"חשבונית", u"שָׁלוֹם", u"\u05B8", u"א",
    // CJK and Hangul
    u"北京", u"发票", u"。", u"，", u"합계", u"송장",
    // Latin, digits, punctuation
    u"abc", u"Total", u"fi", u"12", u"3.50", u"-", u"+", u"%", u"/", u":", u"$",
    // brackets and mirrored characters
    u"(", u")", u"[", u"]", u"{", u"}", u"<", u">", u"«", u"»", u"\u2264", u"\u2039",
    // spaces, joiners, controls
    u" ", u" ", u" ", u"\u00A0", u"\t", u"\u200D", u"\u200C", u"\u200F", u"\u200E", u"\u202B", u"\u202C",
    u"\u202A", u"\u202E", u"\u2067", u"\u2066", u"\u2069", u"\u2068", u"\u0001", u"\u001F", u"\u007F",
    u"\u0085", u"\u2028", u"\u00AD", u"\uFEFF",
    // surrogates alone and reversed, emoji, characters no font has
    u"\xD800", u"\xDC00", u"\xDC00\xD800", u"\U0001F600", u"\U0001F1FA\U0001F1F8", u"\u0378", u"\uE000",
    u"\U000E0001", u"\uFFFF"};

// Random texts, each of 1..Most pieces, Bias taking the pieces of the first
// Of entries more often.
std::vector<std::u16string> RandomTexts(unsigned Seed, int Count, int Most) {
  std::mt19937 Rng(Seed);
  const std::size_t All = sizeof kPieces / sizeof kPieces[0];
  std::vector<std::u16string> Texts;
  for (int I = 0; I < Count; ++I) {
    std::u16string T;
    const int N = 1 + int(Rng() % Most);
    // A third from the letters, digits and spaces alone (where the table
    // and the Arabic words serve), the rest from every piece.
    for (int K = 0; K < N; ++K) {
      std::size_t P = Rng() % All;
      if (I % 3 == 0) {
        const std::size_t Plain[] = {0, 1, 2, 3, 4, 5, 8, 9, 12, 15, 16, 20, 21, 24, 25, 26, 27, 29, 30, 56, 57, 58};
        P = Plain[Rng() % (sizeof Plain / sizeof Plain[0])];
      }
      T += kPieces[P];
    }
    Texts.push_back(T);
  }
  return Texts;
}

const char16_t* const kFaces[] = {u"DejaVu Sans", u"DejaVu Serif", u"Nimbus Roman", u"WenQuanYi Micro Hei"};

TEST(TextRunsMixedScripts, RandomMixedTextsAreTheLayoutsGlyphs) {
  const std::vector<std::u16string> Texts = RandomTexts(2071, 3000, 10);
  int Runs = 0, Wrong = 0;
  for (const char16_t* Face : kFaces)
    for (int Height : {-13, -19}) {
      TRealFont Font(Face, Height);
      gdi::FontObj* F = Font.Obj();
      ASSERT_NE(F, nullptr);
      for (const std::u16string& Text : Texts) {
        const TShaped Want = Layout(F, Text, true);
        for (int Pass = 0; Pass < 2; ++Pass) {
          const gdi::ShapedText* Run = gdi::SimpleTextRun(F, Text);
          if (!Run) continue;
          ++Runs;
          const TShaped Got = FromRun(*Run);
          if (Got == Want) continue;
          if (++Wrong <= 8)
            ADD_FAILURE() << "face " << UnicodeToUtf8(Face) << " " << Height << ", text \"" << UnicodeToUtf8(Text)
                          << "\" (" << Codes(Text) << "), pass " << Pass
                          << (Run->FromTable ? ", from the table" : ", shaped") << "\n run:    " << Describe(Got)
                          << "\n layout: " << Describe(Want);
        }
        long long Width = 0;
        if (gdi::SimpleTextWidth(F, Text, Width) && Width != Want.Width && ++Wrong <= 8)
          ADD_FAILURE() << "width of \"" << UnicodeToUtf8(Text) << "\" (" << Codes(Text) << "): " << Width
                        << ", layout " << Want.Width;
      }
    }
  EXPECT_EQ(Wrong, 0);
  EXPECT_GT(Runs, 1000);
}

// The same Arabic words, kept for one font, in another size, weight and
// slant: each is that font's layout.
TEST(TextRunsMixedScripts, ArabicWordsKeptForOneFontServeNoOther) {
  const std::vector<std::u16string> Texts = {u"فاتورة المجموع 12", u"عميل ١٢٣ مرحبا", u"لا فاتورة",
                                             u"مرحبا ـ عميل", u"12 فاتورة 3"};
  struct TKind {
    int Height, Weight;
    bool Italic;
  };
  for (const char16_t* Face : {u"DejaVu Sans", u"Nimbus Roman"})
    for (const TKind& K : {TKind{-15, 400, false}, TKind{-21, 400, false}, TKind{-15, 700, false},
                           TKind{-15, 400, true}, TKind{-15, 700, true}, TKind{-8, 400, false}}) {
      TRealFont Font(Face, K.Height, K.Weight, K.Italic);
      gdi::FontObj* F = Font.Obj();
      for (const std::u16string& T : Texts) {
        const gdi::ShapedText* Run = gdi::SimpleTextRun(F, T);
        if (!Run) continue;
        const TShaped Got = FromRun(*Run), Want = Layout(F, T, true);
        EXPECT_TRUE(Got == Want) << UnicodeToUtf8(Face) << " " << K.Height << "/" << K.Weight << "/" << K.Italic
                                 << ": " << UnicodeToUtf8(T) << "\n run:    " << Describe(Got)
                                 << "\n layout: " << Describe(Want);
      }
    }
}

// 5,000 distinct Arabic words in one font, past the words a font keeps;
// then the first words again, each its layout.
TEST(TextRunsMixedScripts, ArabicWordsPastWhatAFontKeepsShapeAsBefore) {
  TRealFont Font(u"DejaVu Sans", -15);
  gdi::FontObj* F = Font.Obj();
  const char16_t Letters[] = u"بتثجحخسشصضطظعغفقكلمنهي";
  const int N = int(sizeof Letters / sizeof Letters[0]) - 1;
  auto Word = [&](int I) {
    std::u16string W;
    for (int K = 0; K < 4; ++K) {
      W += Letters[I % N];
      I /= N;
    }
    return W;
  };
  std::vector<std::u16string> First;
  for (int I = 0; I < 5000; ++I) {
    const std::u16string T = Word(I) + u" 1";
    const gdi::ShapedText* Run = gdi::SimpleTextRun(F, T);
    ASSERT_NE(Run, nullptr);
    if (I < 40 || I % 997 == 0) {
      ASSERT_TRUE(FromRun(*Run) == Layout(F, T, true)) << I;
      First.push_back(T);
    }
  }
  for (const std::u16string& T : First) {
    const gdi::ShapedText* Run = gdi::SimpleTextRun(F, T);
    ASSERT_NE(Run, nullptr);
    EXPECT_TRUE(FromRun(*Run) == Layout(F, T, true)) << UnicodeToUtf8(T);
  }
}

// A text of a megabyte: shaped or left to a layout, never a crash; if
// shaped, its width is the layout's.
TEST(TextRunsMixedScripts, AMegabyteOfMixedTextIsShapedOrLeftToTheLayout) {
  TRealFont Font(u"DejaVu Sans", -13);
  gdi::FontObj* F = Font.Obj();
  std::u16string Big;
  const std::vector<std::u16string> Texts = RandomTexts(9, 4000, 6);
  for (std::size_t I = 0; Big.size() < 512 * 1024; ++I) Big += Texts[I % Texts.size()] + u" ";
  const gdi::ShapedText* Run = gdi::SimpleTextRun(F, Big);
  long long Width = 0;
  const bool Measured = gdi::SimpleTextWidth(F, Big, Width);
  if (Run && Measured) {
    EXPECT_EQ(Run->Width, Width);
  }
  SUCCEED();
}

}  // namespace text_runs_mixed_scripts
