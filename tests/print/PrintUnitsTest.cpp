/*
 * Checks the arithmetic beneath printing: rounding, page lists, unit conversion, font sizes and
 * the placing of text. Tests of plain functions need no fixture and use a small bitmap where a
 * canvas is required. Those that need a printer or a linked grid take them from PrintFixture.
 * Expected text sizes are measured on a canvas with the same font instead of being written as
 * numbers, so they hold for whatever metrics the font has.
 */
#include "foundation/GridDrawing.h"
#include "platform/graphics/Bitmap.h"
#include "print/PrintFixture.h"

namespace velt::testing {
namespace {

// A value a hair below the half counts as the half: 2.49999 gives 3, while 2.4 gives 2. Results
// outside the range of int, such as 3e9, raise an error instead of wrapping.
TEST(PrintUnits, RoundHalfAwayToIntegersIsRangeChecked) {
  struct Case {
    double In;
    int Out;
  } cases[] = {{2.5, 3}, {-2.5, -3}, {2.49999, 3}, {2.4, 2}, {0.0, 0}, {-0.5, -1}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfAwayInt(c.In), c.Out) << c.In;
  EXPECT_THROW(RoundHalfAwayInt(3e9), plat::ERangeError);
  EXPECT_THROW(RoundHalfAwayInt(-3e9), plat::ERangeError);
}

// Ranges keep the order and repeats of the text. An open end runs to the last page, so "4-" of 6
// pages is 4 to 6, and parts outside the document are cut: "0-2,9" of 5 pages leaves 1 to 2. A
// backward range such as "5-3" selects nothing, which must stay distinct from an empty text, which
// selects all pages.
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
  // Overlaps count once per range: 1000000 pages, then page 3 again, then the 1500001 pages from
  // 500000 to 2000000.
  EXPECT_EQ(big.Count(), 1000000 + 1 + 1500001);
  const TPageSelection some = ParsePageList(u"2,4-5", 9);
  std::vector<int> in;
  for (int p = 1; p <= 9; ++p)
    if (some.Contains(p)) in.push_back(p);
  EXPECT_EQ(in, (std::vector<int>{2, 4, 5}));
}

// In GDI a negative height measures the characters and a positive one the whole cell, so a changed
// sign would change the size of the letters. The two calls that must do nothing come first, so the
// last one still starts from -20.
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
  // Of the 60 pixels 58 are the target, and the check allows 4 more.
  EXPECT_LE(c->TextWidth(u"A long text that does not fit"), 58 + 4);
}

// Width and height go in as the text's size and come back as the size of the turned box. At 90
// degrees the text runs upwards, so its starting point moves to the bottom, at y 100.
TEST(PrintUnits, TurnedTextBoxes) {
  int w = 100, h = 20, ox = 0, oy = 0;
  GetAngleTextExtent(w, h, 90, ox, oy);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 100);
  EXPECT_EQ(ox, 0);
  EXPECT_EQ(oy, 100);
  // The first call overwrote both sizes.
  w = 100, h = 20;
  GetAngleTextExtent(w, h, 0, ox, oy);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 20);
  EXPECT_EQ(oy, 0);
}

class PrintUnitsScreenTest : public PrintFixture {};

// 10 mm at 96 dpi are 37.8 pixels, rounded to 38, and at 120 dpi 47.2, rounded to 47. The scale is
// 96 / 120 = 0.8. The printer's 378 pixels for 100 mm correspond to 96 dpi and must not follow the
// screen.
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

// ---- Printed text placement and zoomed fonts ----

TEST(PrintText, ZoomFontsScaleTheHeightKeepStyleAndScriptAndResolveTheDefaultFace) {
  // The bitmap is there only to supply a canvas; nothing is drawn on it.
  plat::TBitmap Scratch;
  Scratch.SetSize(1, 1);
  plat::TCanvas* C = Scratch.GetCanvas();
  struct Case {
    const char16_t* Name;
    int Height, Zoom;
    int WantHeight;
    const char16_t* WantFace;
  } Cases[] = {
      {u"DejaVu Sans", -13, 100, -13, u"DejaVu Sans"},
      {u"DejaVu Sans", -13, 150, -20, u"DejaVu Sans"},  // -19.5 away from zero
      {u"DejaVu Sans", -15, 10, -2, u"DejaVu Sans"},    // -1.5 away from zero
      {u"default", 12, 200, 24, plat::DefFontData.Name.c_str()},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Zoom);
    plat::TFont F;
    F.SetName(K.Name);
    F.SetHeight(K.Height);
    F.SetCharset(134);
    F.SetStyle({plat::fsBold, plat::fsUnderline});
    C->GetFont()->Assign(&F);  // a scalable face is selected: the script stays at every zoom
    plat::HFONT H = TVeltPrint::CreateZoomFont(C, &F, K.Zoom);
    ASSERT_NE(H, nullptr);
    plat::LOGFONTW Lf{};
    ASSERT_GT(plat::GetObjectW(H, sizeof(Lf), &Lf), 0);
    // The caller owns the font that CreateZoomFont returns; its description has been copied out by
    // now.
    plat::DeleteObject(H);
    EXPECT_EQ(Lf.lfHeight, K.WantHeight);
    EXPECT_EQ(Lf.lfWeight, 700);
    EXPECT_FALSE(Lf.lfItalic);
    EXPECT_TRUE(Lf.lfUnderline);
    EXPECT_FALSE(Lf.lfStrikeOut);
    EXPECT_EQ(Lf.lfCharSet, 134);
    EXPECT_EQ(Lf.lfClipPrecision, 1);
    EXPECT_EQ(plat::UnicodeString(Lf.lfFaceName), plat::UnicodeString(K.WantFace));
  }
}

class PrintTextTest : public PrintFixture {};

// The two extra pixels belong to each line, so two lines are exactly twice one line.
TEST_F(PrintTextTest, BandTextHeightsCountEveryLineWithTwoPixelsEach) {
  plat::TFont F;
  F.SetName(u"DejaVu Sans");
  F.SetSize(12);
  const int One = Print->GetTextHeight(u"Wg", &F);
  plat::TBitmap Scratch;
  Scratch.SetSize(1, 1);
  Scratch.GetCanvas()->GetFont()->Assign(&F);
  EXPECT_EQ(One, CanvasTextHeight(Scratch.GetCanvas(), u"Wg") + 2);
  EXPECT_EQ(Print->GetTextHeight(u"Wg\r\nWg", &F), 2 * One) << "two lines and 4";
  EXPECT_EQ(Print->GetTextHeight(u"Wg\r\n\r\nWg", &F), 3 * One) << "an empty line counts";
  EXPECT_EQ(Print->GetTextHeight(u"", &F), 0);
  Grid->SetPrintZoom(200);
  const int Zoomed = Print->GetTextHeight(u"Wg", &F);
  // The two extra pixels don't grow with the zoom, so they are taken off before doubling; the 3
  // allows for rounded font sizes.
  EXPECT_NEAR(Zoomed - 2, 2 * (One - 2), 3) << "at the grid's print zoom";
  Grid->SetPrintZoom(100);
  TVeltPrint Alone(nullptr);
  EXPECT_EQ(Alone.GetTextHeight(u"Wg", &F), 0) << "no grid linked";
}

// Spare room is halved downwards, so of 7 pixels 3 go before the text. A block too large for its
// rectangle starts at the edge when centred, but sticks out to the left and top when set right and
// bottom: 6 pixels too wide gives 10 - 6 = 4. GetTextRect must place its measured block just as
// GetDrawRect places the same size.
TEST_F(PrintTextTest, TextBlocksArePlacedByAlignmentWithRemaindersTowardTheTopLeft) {
  plat::TBitmap Scratch;
  Scratch.SetSize(1, 1);
  plat::TCanvas* C = Scratch.GetCanvas();
  C->GetFont()->SetName(u"DejaVu Sans");
  C->GetFont()->SetSize(10);
  const plat::UnicodeString Long = u"a longer line", Short = u"ab";
  const int LW = CanvasTextWidth(C, Long), LH = CanvasTextHeight(C, Long), SH = CanvasTextHeight(C, Short);
  // Unlike GetTextHeight, which counts an empty line, the block's height here leaves it out.
  const int BW = LW, BH = LH + SH;  // the empty line adds nothing
  const plat::UnicodeString Text = Short + u"\r\n\r\n" + Long;
  const TRect Wide(10, 20, 10 + BW + 7, 20 + BH + 5);  // odd room both ways
  const TRect Narrow(10, 20, 10 + BW - 6, 20 + BH - 4);
  struct Case {
    const char* What;
    TRect R;
    plat::TAlignment HA;
    TVerAlignment VA;
    int Left, Top;
  } Cases[] = {
      {"top left", Wide, plat::taLeftJustify, vtaTop, 10, 20},
      {"centred: 7 and 5 spare, 3 and 2 before", Wide, plat::taCenter, vtaCenter, 13, 22},
      {"bottom right", Wide, plat::taRightJustify, vtaBottom, 17, 25},
      {"centred and larger: at the edge", Narrow, plat::taCenter, vtaCenter, 10, 20},
      {"right and bottom and larger: before the edge", Narrow, plat::taRightJustify, vtaBottom, 4, 16},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.What);
    EXPECT_EQ(Print->GetTextRect(C, Text, K.R, K.HA, K.VA, 0), TRect(K.Left, K.Top, K.Left + BW, K.Top + BH));
    EXPECT_EQ(Print->GetDrawRect(K.R, BW, BH, K.HA, K.VA), TRect(K.Left, K.Top, K.Left + BW, K.Top + BH));
  }
  // A line turned a quarter takes its height as width and its width as height.
  TRect Turned = Print->GetTextRect(C, Long, TRect(0, 0, 400, 400), plat::taLeftJustify, vtaTop, 90);
  // Turning involves rounding, so one pixel either way is accepted.
  EXPECT_NEAR(Turned.Width(), LH, 1);
  EXPECT_NEAR(Turned.Height(), LW, 1);
}

}  // namespace
}  // namespace velt::testing
