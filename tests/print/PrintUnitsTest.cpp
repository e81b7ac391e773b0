#include "platform/graphics/Bitmap.h"
#include "print/PrintFixture.h"

namespace velt::testing {
namespace {

TEST(PrintUnits, RoundHalfAwayToIntegersIsRangeChecked) {
  struct Case {
    double In;
    int Out;
  } cases[] = {{2.5, 3}, {-2.5, -3}, {2.49999, 3}, {2.4, 2}, {0.0, 0}, {-0.5, -1}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfAwayInt(c.In), c.Out) << c.In;
  EXPECT_THROW(RoundHalfAwayInt(3e9), plat::ERangeError);
  EXPECT_THROW(RoundHalfAwayInt(-3e9), plat::ERangeError);
}

TEST(PrintUnits, PageLists) {
  struct Case {
    const char16_t* Text;
    int MaxPage;
    std::vector<std::pair<int, int>> Ranges;
  } cases[] = {
      {u"1,3,5-7", 10, {{1, 1}, {3, 3}, {5, 7}}},
      {u"4-", 6, {{4, 6}}},
      {u"5-3", 6, {}},
      {u" 2 , 2 ", 6, {{2, 2}, {2, 2}}},
      {u"1-999999999", 3, {{1, 3}}},  // clipped: no text per page
      {u"0-2,9", 5, {{1, 2}}},
  };
  for (const Case& c : cases) {
    const TPageSelection s = ParsePageList(c.Text, c.MaxPage);
    EXPECT_FALSE(s.GetAll());
    EXPECT_EQ(s.GetRanges(), c.Ranges) << plat::UnicodeToUtf8(c.Text);
  }
  EXPECT_TRUE(ParsePageList(u"", 5).GetAll());
  EXPECT_THROW(ParsePageList(u"1,x", 5), plat::EConvertError);
  const TPageSelection big = ParsePageList(u"1-1000000,3,500000-2000000", 2000000);
  EXPECT_TRUE(big.Contains(1999999));
  EXPECT_FALSE(big.Contains(2000001));
  EXPECT_EQ(big.Count(), 1000000 + 1 + 1500001);
  const TPageSelection some = ParsePageList(u"2,4-5", 9);
  std::vector<int> in;
  for (int p = 1; p <= 9; ++p)
    if (some.Contains(p)) in.push_back(p);
  EXPECT_EQ(in, (std::vector<int>{2, 4, 5}));
}

TEST(PrintUnits, ShrinkingAFontKeepsItsSignAndLeavesNarrowRectanglesAlone) {
  plat::TBitmap bmp;
  bmp.SetSize(10, 10);
  plat::TCanvas* c = bmp.GetCanvas();
  c->GetFont()->SetHeight(-20);
  ShrinkPrintFont(c, u"A long text that does not fit", plat::TRect(0, 0, 2, 10));
  EXPECT_EQ(c->GetFont()->GetHeight(), -20);
  ShrinkPrintFont(c, u"", plat::TRect(0, 0, 50, 10));
  EXPECT_EQ(c->GetFont()->GetHeight(), -20);
  ShrinkPrintFont(c, u"A long text that does not fit", plat::TRect(0, 0, 60, 10));
  EXPECT_LT(c->GetFont()->GetHeight(), 0);
  EXPECT_GT(c->GetFont()->GetHeight(), -20);
  EXPECT_LE(c->TextWidth(u"A long text that does not fit"), 58 + 4);
}

TEST(PrintUnits, TurnedTextBoxes) {
  int w = 100, h = 20, ox = 0, oy = 0;
  GetAngleTextExtent(w, h, 90, ox, oy);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 100);
  EXPECT_EQ(ox, 0);
  EXPECT_EQ(oy, 100);
  w = 100, h = 20;
  GetAngleTextExtent(w, h, 0, ox, oy);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 20);
  EXPECT_EQ(oy, 0);
}

class PrintUnitsScreenTest : public PrintFixture {};

TEST_F(PrintUnitsScreenTest, ConversionsAt96And120Dpi) {
  struct Case {
    int Dpi;
    int Screen10mm;
    double Scale;
  } cases[] = {{96, 38, 1.0}, {120, 47, 0.8}};
  for (const Case& c : cases) {
    plat::GdiSetDisplayInfo(1024, 768, c.Dpi);
    EXPECT_EQ(XmmToScreenPixel(10), c.Screen10mm) << c.Dpi;
    EXPECT_EQ(XmmToPixel(10), c.Screen10mm) << c.Dpi;
    EXPECT_DOUBLE_EQ(ScalX(ConvertDC()), c.Scale) << c.Dpi;
    EXPECT_EQ(XmmToPrinterPixel(100), 378) << "the printer's own resolution";
  }
}

}  // namespace
}  // namespace velt::testing
