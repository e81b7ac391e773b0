// Arabic words shaped word by word and kept per font, against the layout:
// random texts (fixed seeds) of Arabic words, lam-alef, tatweel, marks at
// the words' edges, joiners beside spaces, spaces of every kind, digits of
// both kinds, Latin and Hebrew between the words, in every face with
// Arabic, sizes, weights and slants; thousands of distinct words past what
// a font keeps; fonts freed and made again between texts. Every text shaped
// without a layout is its layout glyph for glyph.

#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GdiTestUtil.h"
#include "TextRunsCompare.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/system/UString.h"

namespace text_runs_arabic_words {

using namespace plat;
using namespace textruns;
using gditest::ImageDC;

// Words, and what may stand between or at the edges of words.
const char16_t* const kWords[] = {u"فاتورة", u"المجموع", u"عميل", u"مرحبا", u"كتاب", u"بيت", u"سلام", u"شكرا",
                                  u"لا", u"لأ", u"لإ", u"لآ", u"الله", u"ـ", u"بـ", u"ـب", u"ـلاـ", u"ی", u"پچژگ",
                                  u"ب", u"ة", u"ء", u"ئ"};
const char16_t* const kSpaces[] = {u" ", u" ", u" ", u"  ", u"\u00A0", u"\u2009", u"\u3000", u"\t", u"\u2002",
                                   u"\u202F", u"\u200B", u" \t "};
const char16_t* const kOthers[] = {
    u"\u064E", u"\u0651", u"\u0670", u"\u0654",  // marks
    u"\u200D", u"\u200C", u"123", u"١٢٣", u"۴۵۶", u"٫", u"،", u"؟", u"abc", u"fi", u"Total", u"שלום", u"שָׁ",
    u"(", u")", u"-", u".", u"%"};

// Random texts of words between spaces; a third of them of Arabic words,
// ASCII spaces and digits alone (where words are kept), the rest with
// anything between or beside the words.
std::vector<std::u16string> RandomTexts(unsigned Seed, int Count) {
  std::mt19937 Rng(Seed);
  auto pick = [&](const auto& a) { return std::u16string(a[Rng() % (sizeof a / sizeof a[0])]); };
  std::vector<std::u16string> Texts;
  for (int I = 0; I < Count; ++I) {
    std::u16string T;
    const int N = 1 + int(Rng() % 6);
    const bool Plain = I % 3 == 0;
    for (int K = 0; K < N; ++K) {
      if (K) T += Plain ? std::u16string(Rng() % 4 ? u" " : u"  ") : pick(kSpaces);
      if (!Plain && Rng() % 4 == 0) T += pick(kOthers);
      T += Plain && Rng() % 6 == 0 ? std::u16string(Rng() % 2 ? u"12" : u"٣٤") : pick(kWords);
      if (!Plain && Rng() % 4 == 0) T += pick(kOthers);
    }
    Texts.push_back(T);
  }
  return Texts;
}

struct TCheck {
  int Runs = 0, Wrong = 0;
  void Text(gdi::FontObj* F, const std::u16string& T, const std::string& Where) {
    const TShaped Want = Layout(F, T, true);
    for (int Pass = 0; Pass < 2; ++Pass) {
      const gdi::ShapedText* Run = gdi::SimpleTextRun(F, T);
      if (!Run) continue;
      ++Runs;
      const TShaped Got = FromRun(*Run);
      if (Got == Want) continue;
      if (++Wrong <= 8)
        ADD_FAILURE() << Where << ", text \"" << UnicodeToUtf8(T) << "\" (" << Codes(T) << "), pass " << Pass
                      << "\n run:    " << Describe(Got) << "\n layout: " << Describe(Want);
    }
    long long Width = 0;
    if (gdi::SimpleTextWidth(F, T, Width) && Width != Want.Width && ++Wrong <= 8)
      ADD_FAILURE() << Where << ", width of \"" << UnicodeToUtf8(T) << "\" (" << Codes(T) << "): " << Width
                    << ", layout " << Want.Width;
  }
};

const char16_t* const kFaces[] = {u"DejaVu Sans", u"DejaVu Sans Mono", u"DejaVu Sans Condensed", u"Nimbus Roman"};

TEST(TextRunsArabicWords, RandomWordTextsInEveryArabicFaceAreTheLayouts) {
  const std::vector<std::u16string> Texts = RandomTexts(7601, 1500);
  struct TKind {
    int Height, Weight;
    bool Italic;
  };
  TCheck C;
  for (const char16_t* Face : kFaces)
    for (const TKind& K : {TKind{-13, 400, false}, TKind{-22, 700, false}, TKind{-15, 400, true}}) {
      TRealFont Font(Face, K.Height, K.Weight, K.Italic);
      const std::string Where = UnicodeToUtf8(Face) + " " + std::to_string(K.Height) + "/" + std::to_string(K.Weight);
      for (const std::u16string& T : Texts) C.Text(Font.Obj(), T, Where);
    }
  EXPECT_EQ(C.Wrong, 0);
  EXPECT_GT(C.Runs, 1000);
}

// The same words in texts of one face in turn with others made and freed
// between texts (so that a new font may take a freed one's handle and
// place): each text its own font's layout.
TEST(TextRunsArabicWords, FontsFreedAndMadeBetweenTextsShapeTheirOwnWords) {
  const std::vector<std::u16string> Texts = RandomTexts(7602, 240);
  std::mt19937 Rng(76);
  TCheck C;
  for (const std::u16string& T : Texts) {
    const char16_t* Face = kFaces[Rng() % 3];
    const int Height = -int(9 + Rng() % 16);
    auto Font = std::make_unique<TRealFont>(Face, Height, Rng() % 2 ? 700 : 400);
    C.Text(Font->Obj(), T, UnicodeToUtf8(Face) + " " + std::to_string(Height));
  }
  EXPECT_EQ(C.Wrong, 0);
  EXPECT_GT(C.Runs, 100);
}

// 6,000 distinct texts of two or three new words each, past what a font
// keeps, then the first texts and their words in other orders again.
TEST(TextRunsArabicWords, ThousandsOfNewWordsPastWhatAFontKeeps) {
  TRealFont Font(u"DejaVu Sans", -15);
  const char16_t Letters[] = u"بتثجحخسشصضطظعغفقكلمنهيلا";
  const int N = int(sizeof Letters / sizeof Letters[0]) - 1;
  auto Word = [&](int I) {
    std::u16string W;
    for (int K = 0; K < 3 + I % 3; ++K) {
      W += Letters[I % N];
      I /= N;
    }
    return W;
  };
  TCheck C;
  std::vector<std::u16string> Again;
  for (int I = 0; I < 6000; ++I) {
    const std::u16string T = Word(3 * I) + u" " + Word(3 * I + 1) + (I % 2 ? u"  " + Word(3 * I + 2) : u"");
    if (I < 30 || I % 499 == 0) {
      C.Text(Font.Obj(), T, "new");
      Again.push_back(Word(3 * I + 1) + u" ١ " + Word(3 * I));
    } else {
      gdi::SimpleTextRun(Font.Obj(), T);
    }
  }
  for (const std::u16string& T : Again) C.Text(Font.Obj(), T, "again");
  EXPECT_EQ(C.Wrong, 0);
}

}  // namespace text_runs_arabic_words
