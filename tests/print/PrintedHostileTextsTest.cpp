// A sheet of hostile cell texts printed on the PDF printer: what the page
// reads back and how it renders are those of the layouts, whether the cell
// texts are shown from runs shaped without a layout or from layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrintFlowFixture.h"
#include "grid/CellInfo.h"

namespace plat::gdi {
void SetSimpleTextRuns(bool On);
}

namespace velt::testing {
namespace {

class PrintedHostileTextsTest : public PrintFlowFixture {
 protected:
  void SetUp() override {
    PrintFlowFixture::SetUp();
    Print->SetShowProgress(false);
  }
  void TearDown() override {
    plat::gdi::SetSimpleTextRuns(true);
    PrintFlowFixture::TearDown();
  }
};

TEST_F(PrintedHostileTextsTest, ThePdfReadsAndRendersAsTheLayouts) {
  if (!Tools() || !test_support::HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
  const std::u16string texts[] = {u"Invoice 10423",  u"AVT fi. Office",    u"W\x01x\x7F",        u"ab\u2028cd",
                                  u"12 שלום (3)",    u"\u202Eabc\u202C d", u"مرحبا ١٢٣",        u"한국어 값",
                                  u"中文，测试",     u"b\u0483\u0301d",    u"a\xD800z \U0001F600", u"\u00A0x\u00ADy",
                                  std::u16string(3000, u'W')};
  Sheet(13, 2, 24, 120);  // the long text is cut by its cell and the page
  for (int r = 0; r < 13; ++r) {
    Grid->Cells(r, 0)->SetText(texts[r]);
    Grid->Cells(r, 1)->SetText(u"row " + plat::IntToStr(r + 1));
  }
  std::string read[2];
  test_support::GrayPage pages[2];
  for (int runs = 0; runs < 2; ++runs) {
    plat::gdi::SetSimpleTextRuns(runs == 1);
    Print->Init();
    const size_t before = Docs.size();
    Print->PrintReport();
    ASSERT_EQ(Docs.size(), before + 1);
    read[runs] = test_support::PdfText(Docs.back());
    pages[runs] = test_support::PdfGray(Docs.back(), 150);
  }
  EXPECT_EQ(read[1], read[0]);
  for (const char* want : {"Invoice 10423", "한국어 값", "中文，测试", "row 13"})
    EXPECT_NE(read[1].find(want), std::string::npos) << want << " in\n" << read[1];
  ASSERT_GT(pages[0].Width, 0);
  ASSERT_EQ(pages[1].Pixels.size(), pages[0].Pixels.size());
  int differ = 0, ink = 0;
  for (std::size_t i = 0; i < pages[0].Pixels.size(); ++i)
    differ += pages[0].Pixels[i] != pages[1].Pixels[i], ink += pages[0].Pixels[i] < 128;
  EXPECT_EQ(differ, 0);
  EXPECT_GT(ink, 1000);
}

}  // namespace
}  // namespace velt::testing
