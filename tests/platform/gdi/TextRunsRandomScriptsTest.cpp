// Random texts from many scripts (a fixed seed), shaped without a layout,
// set against the layout of the same text glyph for glyph: texts where a
// ligature, a contextual form, a conjunct or a combining mark acts beside
// words with spaces, the letters i and j and digits, in every face.

#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <random>
#include <string>
#include <vector>

#include "GdiTestUtil.h"
#include "TextRunsCompare.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/system/UString.h"

namespace text_runs_random_scripts {

using namespace plat;
using namespace textruns;
using gditest::ImageDC;

// Pieces a text is built of: words and letters of many scripts, marks,
// joiners and spaces of several kinds.
const char16_t* const kPieces[] = {
    u"f", u"i", u"l", u"j", u"fi", u"ffi", u"fl", u"ff", u"st", u"Th", u"ij", u"office", u"AV", u"To", u" ", u" ",
    u"\u00A0", u"1", u"2024", u".", u",", u"-", u"(", u")", u"\u0301", u"\u0307", u"\u0323", u"\u0308", u"e", u"o",
    u"a", u"\u200D", u"\u200C", u"счёт", u"й", u"τιμή", u"ά", u"مرحبا", u"ب", u"ل", u"ا", u"لا", u"\u064E",
    u"\u0651", u"١٢", u"שלום", u"\u05B8", u"नमस्ते", u"क", u"\u094D", u"ष", u"\u093F", u"र", u"\u0902", u"中文",
    u"发票", u"합계", u"\u0E01\u0E34", u"\u0E33", u"€", u"%", u"x\u2044y", u"\U0001F600"};

TEST(TextRunsRandomScripts, RandomTextsOfManyScriptsAreTheLayoutsGlyphs) {
  const char16_t* const Faces[] = {u"DejaVu Sans", u"DejaVu Serif", u"Nimbus Roman", u"C059", u"URW Bookman",
                                   u"WenQuanYi Micro Hei"};
  std::mt19937 Rng(76);
  std::vector<std::u16string> Texts;
  for (int I = 0; I < 1200; ++I) {
    std::u16string T;
    const int N = 1 + int(Rng() % 14);
    // Half the texts from the Latin, Cyrillic and Greek pieces alone (where
    // the table serves unless a ligature or a mark acts), half from all.
    const std::size_t Of = I % 2 ? sizeof kPieces / sizeof kPieces[0] : 38;
    for (int K = 0; K < N; ++K) T += kPieces[Rng() % Of];
    Texts.push_back(T);
  }
  int Runs = 0, Wrong = 0, FromTable = 0;
  for (const char16_t* Face : Faces)
    for (int Height : {-12, -16}) {
      TRealFont Font(Face, Height);
      gdi::FontObj* F = Font.Obj();
      ASSERT_NE(F, nullptr);
      for (const std::u16string& Text : Texts) {
        const TShaped Want = Layout(F, Text);
        for (int Pass = 0; Pass < 2; ++Pass) {
          const gdi::ShapedText* Run = gdi::SimpleTextRun(F, Text);
          if (!Run) continue;
          ++Runs;
          if (Run->InOrder) ++FromTable;
          const TShaped Got = FromRun(*Run);
          if (Got == Want) continue;
          if (++Wrong <= 10)
            ADD_FAILURE() << "face " << UnicodeToUtf8(Face) << " " << Height << ", text \"" << UnicodeToUtf8(Text)
                          << "\" (" << Codes(Text) << "), pass " << Pass << (Run->InOrder ? ", from the table" : ", shaped")
                          << "\n run:    " << Describe(Got) << "\n layout: " << Describe(Want);
        }
        long long Width = 0;
        if (gdi::SimpleTextWidth(F, Text, Width) && Width != Want.Width && ++Wrong <= 10)
          ADD_FAILURE() << "width of \"" << UnicodeToUtf8(Text) << "\" (" << Codes(Text) << "): " << Width << ", layout "
                        << Want.Width;
      }
    }
  EXPECT_EQ(Wrong, 0) << "texts whose glyphs are not the layout's";
  EXPECT_GT(Runs, 1000);
  EXPECT_GT(FromTable, 1000) << "texts from the table";
}

}  // namespace text_runs_random_scripts
