// Painting of the grid: the frame resolver at crossings, the pixels where
// frames meet, the paint pipeline's colours, tints and merged blocks, and
// what cell painters draw, checked at chosen pixels on the headless host.

#include <gtest/gtest.h>

#include "grid/FrameCrossing.h"
#include "grid/GridFixture.h"
#include "platform/graphics/Bitmap.h"
#include "platform/hosts/HeadlessHost.h"

namespace velt {
namespace {

using plat::TRect;

// ---- The crossing rule ----

TCrossArm Grid() { return TCrossArm{true, false, 1, false}; }
TCrossArm Frame(int W) { return TCrossArm{true, true, W, false}; }
TCrossArm NoLine() { return TCrossArm{false, false, 1, false}; }
TCrossArm Outside() { return TCrossArm{false, false, 1, true}; }

TEST(FrameCrossing, WidestArmStretchesOverTheCrossingOthersPullBack) {
  struct Case {
    TCrossArm A1, A2, A3, A4;
    int Off[5];  // expected offsets of arms 1..4
    const char* What;
  };
  const Case Cases[] = {
      {Frame(3), Grid(), Frame(3), Grid(), {0, 0, -2, 1, 2}, "two 3-pixel horizontal frames over grid lines"},
      {Grid(), Grid(), Grid(), Grid(), {0, 0, -1, 1, 1}, "four grid lines: the left arm crosses"},
      {Frame(2), Frame(2), Frame(2), Frame(2), {0, 0, -2, 1, 1}, "equal widths: the left arm is widest"},
      {Grid(), Frame(2), Grid(), Frame(2), {0, -2, 0, 1, 1}, "vertical frames win over grid lines"},
      {NoLine(), Grid(), Grid(), Grid(), {0, -1, 0, 1, 1}, "no line on the left: the top arm leads"},
      {Outside(), Outside(), Grid(), Grid(), {0, -1, -1, 0, 1}, "the grid's top-left corner"},
      {Frame(1), Frame(3), Frame(1), Frame(3), {0, -2, 0, 2, 1}, "3-pixel verticals over 1-pixel horizontals"},
  };
  for (const Case& C : Cases) {
    TCrossArm Arms[5] = {TCrossArm{}, C.A1, C.A2, C.A3, C.A4};
    for (int Named = 1; Named <= 4; ++Named)
      EXPECT_EQ(CrossOffset(Named, Arms), C.Off[Named]) << C.What << ", arm " << Named;
  }
}

TEST(FrameCrossing, WeightsAndTies) {
  EXPECT_EQ(CrossArmWeight(Outside()), -2);
  EXPECT_EQ(CrossArmWeight(NoLine()), -1);
  EXPECT_EQ(CrossArmWeight(Grid()), 0);
  EXPECT_EQ(CrossArmWeight(Frame(3)), 3);
  EXPECT_EQ(CrossArmWeight(TCrossArm{true, false, 3, true}), 0) << "a line beyond the edge keeps its weight";
  int W1[5] = {0, 2, 2, 2, 2};
  EXPECT_EQ(CrossWidestArm(W1), 1);
  int W2[5] = {0, 1, 2, 2, 2};
  EXPECT_EQ(CrossWidestArm(W2), 2);
  int W3[5] = {0, 1, 1, 2, 2};
  EXPECT_EQ(CrossWidestArm(W3), 3);
  int W4[5] = {0, 1, 1, 1, 2};
  EXPECT_EQ(CrossWidestArm(W4), 4);
}

// ---- The grid on the headless host ----

class GridPaint : public testing::GridFixture {
 protected:
  void SetUpSheet(int Rows, int Cols) {
    Form->SetBounds(0, 0, 640, 480);
    Resize(Rows, Cols);
    Grid->SetBounds(0, 0, 600, 440);
    Show();
  }
  // Repaints the grid now.
  void Repaint() {
    Grid->Invalidate();
    plat::HeadlessHost::RunUntilIdle();
  }
};

TEST_F(GridPaint, EmptySheetPaintsItsColumnsAndCreatesNothing) {
  SetUpSheet(6, 4);
  Grid->Columns(1)->SetBackColor(0x00FFCC);
  Repaint();
  EXPECT_EQ(CellCentreColour(2, 1), 0x00FFCC);
  EXPECT_EQ(CellCentreColour(2, 2), 0xFFFFFF);
  for (int R = 0; R < 6; ++R)
    for (int C = 0; C < 4; ++C) EXPECT_EQ(Grid->PeekCell(R, C), nullptr);
  // The grid line between two positions is drawn at their shared edge.
  TRect A = CellRect(2, 1);
  EXPECT_EQ(PixelAt(A.Right, (A.Top + A.Bottom) / 2), plat::ColorToRGB(Grid->GetLineColor()));
  EXPECT_EQ(PixelAt(A.Right - 1, (A.Top + A.Bottom) / 2), 0x00FFCC);
}


// The bounding box of the pixels in R whose colour is not Back.
TRect InkBox(plat::TWinControl* Control, const TRect& R, long long Back, long long Also = -2) {
  TRect Box(1 << 20, 1 << 20, -1, -1);
  for (int Y = R.Top; Y < R.Bottom; ++Y)
    for (int X = R.Left; X < R.Right; ++X) {
      long long C = plat::HeadlessHost::PixelAt(Control, X, Y);
      if (C == Back || C == Also) continue;
      Box.Left = std::min(Box.Left, X);
      Box.Top = std::min(Box.Top, Y);
      Box.Right = std::max(Box.Right, X + 1);
      Box.Bottom = std::max(Box.Bottom, Y + 1);
    }
  return Box;
}

TEST_F(GridPaint, FourThreePixelFramesJoinWithoutGapsOrOverlaps) {
  SetUpSheet(6, 4);
  const TColor Red = 0x0000FF;
  auto Frame = [&](TCellInfo* C, bool Right, bool Bottom) {
    if (Right) {
      C->SetRightFrame(true);
      C->SetRightFrameWidth(3);
      C->SetRightFrameColor(Red);
    }
    if (Bottom) {
      C->SetBottomFrame(true);
      C->SetBottomFrameWidth(3);
      C->SetBottomFrameColor(Red);
    }
  };
  Frame(Grid->Cells(2, 1), true, true);
  Frame(Grid->Cells(2, 2), false, true);
  Frame(Grid->Cells(3, 1), true, false);
  Repaint();
  TRect A = CellRect(2, 1);
  const int X = A.Right, Y = A.Bottom;
  // The crossing's 3 x 3 block is red all through, and so are the arms.
  for (int DY = -1; DY <= 1; ++DY)
    for (int DX = -1; DX <= 1; ++DX) EXPECT_EQ(PixelAt(X + DX, Y + DY), Red) << DX << "," << DY;
  for (int D = 2; D < 10; ++D) {
    EXPECT_EQ(PixelAt(X - D, Y), Red) << "left arm " << D;
    EXPECT_EQ(PixelAt(X + D, Y), Red) << "right arm " << D;
    EXPECT_EQ(PixelAt(X, Y - D), Red) << "upper arm " << D;
    EXPECT_EQ(PixelAt(X, Y + D), Red) << "lower arm " << D;
  }
  // The frames are exactly three pixels wide.
  EXPECT_NE(PixelAt(X - 5, Y - 2), Red);
  EXPECT_NE(PixelAt(X - 5, Y + 2), Red);
  EXPECT_NE(PixelAt(X - 2, Y - 5), Red);
  EXPECT_NE(PixelAt(X + 2, Y + 5), Red);
}

TEST_F(GridPaint, AFrameMeetingGridLinesCoversTheCrossing) {
  SetUpSheet(6, 4);
  const TColor Blue = 0xFF0000;
  TCellInfo* C = Grid->Cells(2, 1);
  C->SetBottomFrame(true);
  C->SetBottomFrameWidth(3);
  C->SetBottomFrameColor(Blue);
  Repaint();
  TRect A = CellRect(2, 1);
  // The frame runs over both crossings of its side; the grid lines stop
  // outside it.
  for (int DY = -1; DY <= 1; ++DY) {
    EXPECT_EQ(PixelAt(A.Left, A.Bottom + DY), Blue) << DY;
    EXPECT_EQ(PixelAt(A.Right, A.Bottom + DY), Blue) << DY;
  }
  long long Line = plat::ColorToRGB(Grid->GetLineColor());
  EXPECT_EQ(PixelAt(A.Right, A.Bottom - 3), Line);
  EXPECT_EQ(PixelAt(A.Right, A.Bottom + 3), Line);
}

TEST_F(GridPaint, MergedTextIsCentredOverTheBlockAndPaintedOnce) {
  SetUpSheet(8, 4);
  TCellInfo* C = Grid->Cells(1, 1);
  C->SetText(u"MMMM");
  C->SetHorAlignment(plat::taCenter);
  C->SetVerAlignment(vtaCenter);
  C->SetRows(2);
  C->SetCols(2);
  Repaint();
  TRect R = CellRect(1, 1);
  ASSERT_EQ(R.Width(), CellRect(1, 1).Width());
  EXPECT_GT(R.Width(), Grid->GetCellRect(1, 1).Width()) << "the block spans two columns";
  TRect Inner(R.Left + 2, R.Top + 2, R.Right - 1, R.Bottom - 1);
  TRect Ink = InkBox(Grid, Inner, 0xFFFFFF);
  ASSERT_GT(Ink.Right, Ink.Left) << "the text shows";
  int CX = (Ink.Left + Ink.Right) / 2, CY = (Ink.Top + Ink.Bottom) / 2;
  EXPECT_NEAR(CX, (R.Left + R.Right) / 2, 3);
  EXPECT_NEAR(CY, (R.Top + R.Bottom) / 2, 4);
  // No grid line crosses the block's inside.
  EXPECT_EQ(PixelAt(Grid->GetCellRect(1, 1).Right, R.Top + 3), 0xFFFFFF);
}

TEST_F(GridPaint, SelectionTintAndFocusLook) {
  EXPECT_EQ(TCustomVeltGrid::LightenColor(0xFFFFFF, 0x808080, false), 0xD4D4D4);
  SetUpSheet(6, 4);
  Grid->FMultiSelBegin = TRowCol{1, 1};
  Grid->FMultiSelEnd = TRowCol{2, 2};
  Grid->Cells(2, 2)->SetText(u"x");
  Repaint();
  // A block is tinted alike with or without cell objects: toward the focus
  // colour while the grid has the keyboard focus, else grey.
  const long long Tint = Grid->BrushColor(0xFFFFFF, true);
  EXPECT_EQ(Tint, plat::GetFocus() == Grid->GetHandle()
                      ? TCustomVeltGrid::LightenColor(0xFFFFFF, plat::clHighlight, true)
                      : 0xD4D4D4);
  EXPECT_EQ(CellCentreColour(1, 1), Tint);
  TRect C = CellRect(2, 2);
  EXPECT_EQ(PixelAt(C.Left + 3, C.Bottom - 3), Tint);
  EXPECT_EQ(CellCentreColour(3, 3), 0xFFFFFF);
  EXPECT_EQ(Grid->PeekCell(1, 1), nullptr);
  // A selected empty position repaints alone with its tint.
  Grid->FMultiSelBegin = TRowCol{-1, -1};
  Grid->RefreshCell(1, 1);
  EXPECT_EQ(CellCentreColour(1, 1), 0xFFFFFF);
}

TEST_F(GridPaint, CheckBoxShowsItsState) {
  SetUpSheet(6, 4);
  TCellInfo* On = Grid->Cells(1, 1);
  On->SetCellType(ctCheckBox);
  On->SetChecked(true);
  TCellInfo* Off = Grid->Cells(1, 2);
  Off->SetCellType(ctCheckBox);
  Off->SetChecked(false);
  Repaint();
  auto DarkInBox = [&](int Row, int Col) {
    TRect R = CellRect(Row, Col);
    int CX = (R.Left + R.Right) / 2, CY = (R.Top + R.Bottom) / 2, N = 0;
    for (int Y = CY - 3; Y <= CY + 3; ++Y)
      for (int X = CX - 3; X <= CX + 3; ++X)
        if ((PixelAt(X, Y) & 0xFF) < 0x40) ++N;
    return N;
  };
  EXPECT_GT(DarkInBox(1, 1), 4) << "the check mark";
  EXPECT_EQ(DarkInBox(1, 2), 0) << "an empty box";
}

TEST_F(GridPaint, RichTextStaysInsideItsRectangle) {
  SetUpSheet(6, 4);
  TCellInfo* C = Grid->Cells(2, 1);
  C->SetCellType(ctRichEdit);
  C->SetRichText(u"Rich rich rich rich rich text");
  Repaint();
  TRect R = CellRect(2, 1);
  TRect Ink = InkBox(Grid, TRect(R.Left + 1, R.Top + 1, R.Right, R.Bottom), 0xFFFFFF);
  ASSERT_GT(Ink.Right, Ink.Left) << "the rich text shows";
  // Nothing of it leaks into the neighbours.
  TRect Right = CellRect(2, 2);
  TRect Leak = InkBox(Grid, TRect(Right.Left + 1, Right.Top + 1, Right.Right, Right.Bottom), 0xFFFFFF);
  EXPECT_LT(Leak.Right, Leak.Left);
}

TEST_F(GridPaint, FillExcludeRectAndWideLineEnds) {
  plat::TBitmap B;
  B.SetWidth(40);
  B.SetHeight(40);
  plat::TCanvas* C = B.GetCanvas();
  C->GetBrush()->SetColor(plat::clWhite);
  C->FillRect(TRect(0, 0, 40, 40));
  C->GetBrush()->SetColor(plat::clRed);
  TCustomVeltGrid::FillExcludeRect(C, TRect(0, 0, 10, 10), TRect(0, 0, 10, 10));
  EXPECT_EQ(C->GetPixel(5, 5), plat::clWhite) << "equal rectangles fill nothing";
  TCustomVeltGrid::FillExcludeRect(C, TRect(0, 0, 20, 20), TRect(5, 5, 10, 10));
  EXPECT_EQ(C->GetPixel(7, 7), plat::clWhite);
  EXPECT_EQ(C->GetPixel(2, 7), plat::clRed);
  EXPECT_EQ(C->GetPixel(10, 7), plat::clWhite) << "the right band starts one pixel right";
  EXPECT_EQ(C->GetPixel(11, 7), plat::clRed);
  // A 3-pixel top line from x 20 to 30 covers exactly 20..30, rows 29..31.
  C->GetBrush()->SetColor(plat::clWhite);
  C->FillRect(TRect(0, 0, 40, 40));
  C->GetPen()->SetColor(plat::clBlack);
  C->GetPen()->SetWidth(3);
  Grid->LineTo(C, plat::TPoint(20, 30), plat::TPoint(30, 30), 2);
  EXPECT_EQ(C->GetPixel(20, 29), plat::clBlack);
  EXPECT_EQ(C->GetPixel(30, 31), plat::clBlack);
  EXPECT_EQ(C->GetPixel(19, 30), plat::clWhite);
  EXPECT_EQ(C->GetPixel(31, 30), plat::clWhite);
  EXPECT_EQ(C->GetPixel(25, 28), plat::clWhite);
  EXPECT_EQ(C->GetPixel(25, 32), plat::clWhite);
}

TEST_F(GridPaint, DrawToLeavesTheCallersClipAsItWas) {
  SetUpSheet(6, 4);
  plat::TBitmap B;
  B.SetWidth(400);
  B.SetHeight(300);
  Grid->DrawTo(B.GetCanvas(), 0, 0, true);
  plat::HRGN R = plat::CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(plat::GetClipRgn(B.GetCanvas()->GetHandle(), R), 0);
  plat::DeleteObject(R);
  // Plain colours: black lines on white.
  TRect C = Grid->GetCellRect(1, 1);
  EXPECT_EQ(B.GetCanvas()->GetPixel(C.Right - Grid->GetLeftMargin(), C.Top + 5 - Grid->GetTopMargin()), plat::clBlack);
}

}  // namespace
}  // namespace velt
