// Long cell texts printed at several zooms to the "PDF" printer: a cell
// draws only the start of a long text, and the page shows what the whole
// text shows (the same text with a right-to-left letter at its far end is
// laid out whole and is the reference), one line or wrapped, with combining
// marks, surrogate pairs, tabs and line breaks.

#include <gtest/gtest.h>

#include <string>

#include "PrintFlowFixture.h"
#include "grid/CellInfo.h"

using namespace velt;
using namespace velt::testing;

namespace {

class PrintedLongTextTest : public PrintFlowFixture {
 protected:
  void SetUp() override {
    PrintFlowFixture::SetUp();
    Print->SetShowProgress(false);
  }
  // Prints a sheet whose one cell holds Text; the document written.
  std::string PrintCell(const plat::UnicodeString& Text, bool Wrap, int Zoom) {
    Sheet(1, 1, 90, 220);
    TCellInfo* Cell = Grid->Cells(0, 0);
    Cell->SetText(Text);
    Cell->SetWordWrap(Wrap);
    Cell->SetVerAlignment(vtaTop);
    Print->SetPrintZoom(Zoom);
    Print->Init();
    const size_t Before = Docs.size();
    Print->PrintReport();
    return Docs.size() > Before ? Docs.back() : std::string();
  }
};

// Words of several scripts with combining marks, emoji (a ZWJ sequence and
// pairs of surrogates), tabs and line breaks, about Chars long.
plat::UnicodeString LongText(std::size_t Chars) {
  const char16_t* const Parts[] = {u"invoice\t", u"Zu\u0308rich ", u"\U0001F468\u200D\U0001F469\u200D\U0001F467 ",
                                   u"\u5317\u4EAC ", u"e\u0301\u0302te\u0301 ", u"\U0001F600\U0001F601 ",
                                   u"total\r\n", u"remark "};
  plat::UnicodeString T;
  for (std::size_t I = 0; T.size() < Chars; ++I) T += Parts[I % 8];
  return T;
}

TEST_F(PrintedLongTextTest, APrintedLongTextShowsWhatTheWholeTextShows) {
  if (!Tools() || !test_support::HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
  const plat::UnicodeString Text = LongText(30'000);
  for (bool Wrap : {false, true})
    for (int Zoom : {50, 100, 180}) {
      SCOPED_TRACE(std::string(Wrap ? "wrapped" : "one line") + ", zoom " + std::to_string(Zoom));
      const std::string Shown = PrintCell(Text, Wrap, Zoom), Whole = PrintCell(Text + u"\u05D0", Wrap, Zoom);
      ASSERT_FALSE(Shown.empty());
      ASSERT_FALSE(Whole.empty());
      const test_support::GrayPage A = test_support::PdfGray(Shown, 150), B = test_support::PdfGray(Whole, 150);
      ASSERT_GT(A.Width, 0);
      ASSERT_EQ(A.Width, B.Width);
      ASSERT_EQ(A.Height, B.Height);
      int Ink = 0, Differ = 0;
      for (std::size_t I = 0; I < A.Pixels.size(); ++I) {
        Ink += A.Pixels[I] < 128;
        Differ += A.Pixels[I] != B.Pixels[I];
      }
      EXPECT_GT(Ink, 200) << "the text shows";
      EXPECT_EQ(Differ, 0);
      // The page's text starts with the cell's.
      const std::string Words = PageText(Shown, 1);
      EXPECT_NE(Words.find("invoice"), std::string::npos) << Words.substr(0, 200);
      EXPECT_LT(Words.size(), 20'000u) << "only the start of the text is drawn";
    }
}

}  // namespace
