// Painting of the grid: the frame resolver at crossings, the pixels where
// frames meet, the paint pipeline's colours, tints and merged blocks, and
// what cell painters draw, checked at chosen pixels on the headless host.

#include <gtest/gtest.h>

#include <vector>

#include "grid/FrameCrossing.h"
#include "grid/GridFixture.h"
#include "grid/PaintSnapshot.h"
#include "grid/VeltColumn.h"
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
  testing::TSnapshot Snap(Control);
  for (int Y = R.Top; Y < R.Bottom; ++Y)
    for (int X = R.Left; X < R.Right; ++X) {
      long long C = Snap.At(X, Y);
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

TEST_F(GridPaint, CrossingsJoinForEveryWidthAndStyle) {
  SetUpSheet(5, 3);
  Grid->SetBounds(0, 0, 260, 180);
  const TColor Red = 0x0000FF;
  const TPenStyle Styles[] = {plat::psSolid, plat::psDash, plat::psDot, plat::psDashDot, plat::psDashDotDot,
                              plat::psClear, plat::psInsideFrame};
  for (int W = 1; W <= 3; ++W)
    for (TPenStyle St : Styles) {
      // Frames on the four arms of the crossing at the bottom-right of (2, 1).
      Grid->BeginUpdate();
      for (auto [R, C] : {std::pair{2, 1}, std::pair{2, 2}, std::pair{3, 1}}) {
        TCellInfo* Cell = Grid->Cells(R, C);
        if (R == 2) {
          Cell->SetBottomFrame(true);
          Cell->SetBottomFrameWidth(W);
          Cell->SetBottomFrameColor(Red);
          Cell->SetBottomFrameStyle(St);
        }
        if (C == 1) {
          Cell->SetRightFrame(true);
          Cell->SetRightFrameWidth(W);
          Cell->SetRightFrameColor(Red);
          Cell->SetRightFrameStyle(St);
        }
      }
      Grid->EndUpdate();
      Repaint();
      TRect A = CellRect(2, 1);
      const int X = A.Right, Y = A.Bottom;
      testing::TSnapshot Snap(Grid);
      const TColor Expect = St == plat::psClear ? plat::ColorToRGB(Grid->GetLineColor()) : Red;
      const bool Solid = St == plat::psSolid || St == plat::psInsideFrame || St == plat::psClear;
      // The band a line of width W covers about its coordinate.
      const int Lo = -(W / 2), Hi = (W - 1) / 2;
      int Band = 0;
      for (int DY = -8; DY <= 8; ++DY)
        for (int DX = -8; DX <= 8; ++DX) {
          bool InV = DX >= Lo && DX <= Hi, InH = DY >= Lo && DY <= Hi;
          long long P = Snap.At(X + DX, Y + DY);
          if (!InV && !InH) {
            EXPECT_NE(P, Expect) << "spill at " << DX << "," << DY << " width " << W << " style " << int(St);
          } else if (Solid && InV && InH) {
            EXPECT_EQ(P, Expect) << "gap at " << DX << "," << DY << " width " << W << " style " << int(St);
          }
          Band += (InV || InH) && P == Expect;
        }
      EXPECT_GT(Band, 8) << "width " << W << " style " << int(St);
    }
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
  Grid->SelectCells(1, 1, 2, 2);
  Grid->Cells(2, 2)->SetText(u"x");
  Repaint();
  // A block is tinted alike with or without cell objects: toward the focus
  // colour while the grid has the keyboard focus, else grey.
  const long long Tint = Grid->BrushColor(0xFFFFFF, true);
  EXPECT_EQ(Tint, Grid->IsSelectionActive() ? TCustomVeltGrid::LightenColor(0xFFFFFF, plat::clHighlight, true)
                                             : 0xD4D4D4);
  EXPECT_EQ(CellCentreColour(1, 1), Tint);
  TRect C = CellRect(2, 2);
  EXPECT_EQ(PixelAt(C.Left + 3, C.Bottom - 3), Tint);
  EXPECT_EQ(CellCentreColour(3, 3), 0xFFFFFF);
  EXPECT_EQ(Grid->PeekCell(1, 1), nullptr);
  // The selection took the current cell to its corner; the rest of the
  // block loses its tint with the selection.
  EXPECT_EQ(Grid->ViewState().Row(), 1);
  EXPECT_EQ(CellCentreColour(2, 1), Tint);
  Grid->ClearSelection();
  Grid->RefreshCell(2, 1);
  EXPECT_EQ(CellCentreColour(2, 1), 0xFFFFFF);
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

TEST_F(GridPaint, WrappedAutoHeightTextGrowsItsRowWhenPainted) {
  SetUpSheet(6, 4);
  const plat::UnicodeString Long = u"one two three four five six seven eight nine ten";
  TCellInfo* Tall = Grid->Cells(1, 1);
  Tall->SetAutoHeight(true);
  Tall->SetText(Long);
  TCellInfo* Short = Grid->Cells(1, 2);
  Short->SetAutoHeight(true);
  Short->SetText(u"one two");
  Grid->Cells(3, 1)->SetText(Long);  // no automatic height: stays 18
  Grid->Cells(3, 1)->SetWordWrap(true);
  Repaint();
  const int Need = Grid->GetRowAutoHeight(1, 1, Long);
  ASSERT_GT(Need, 40);
  EXPECT_EQ(Grid->GetRowHeight(1), Need) << "the row fits its tallest text";
  EXPECT_EQ(Grid->GetRowHeight(3), 18);
  EXPECT_EQ(Grid->GetRowHeight(2), 18);
  // The text is drawn at the new height, down to its last line.
  TRect R = CellRect(1, 1);
  TRect Ink = InkBox(Grid, TRect(R.Left + 1, R.Top + 1, R.Right, R.Bottom), 0xFFFFFF);
  ASSERT_GT(Ink.Bottom, Ink.Top);
  EXPECT_GT(Ink.Bottom, R.Top + 40) << "several lines";
  // Shorter text shrinks the row back to what it needs.
  Tall->SetText(u"one");
  Repaint();
  EXPECT_EQ(Grid->GetRowHeight(1), Grid->GetRowAutoHeight(1, 2, u"one two"));
  EXPECT_LT(Grid->GetRowHeight(1), Need);
  // Painting into another canvas (a print) changes no height.
  Tall->SetText(Long);
  plat::TBitmap Bmp;
  Bmp.SetPixelFormat(plat::pf24bit);
  Bmp.SetSize(400, 300);
  int Before = Grid->GetRowHeight(1);
  Grid->DrawPrn(Bmp.GetCanvas(), 400, 300, 0, 0, false);
  EXPECT_EQ(Grid->GetRowHeight(1), Before);
  // A hidden row stays hidden.
  Grid->SetRowVisible(1, false);
  Repaint();
  EXPECT_FALSE(Grid->GetRowVisible(1));
}

TEST_F(GridPaint, AutoHeightColumnsGrowTheirRowsWithoutCellObjects) {
  SetUpSheet(6, 4);
  Grid->Columns(2)->SetAutoHeight(true);
  Grid->Columns(2)->SetWordWrap(true);
  Grid->OnGetText = [](plat::TObject*, int Row, int Col, plat::UnicodeString& Text) {
    if (Row == 2 && Col == 2) Text = u"alpha beta gamma delta epsilon zeta eta theta";
  };
  Repaint();
  EXPECT_GT(Grid->GetRowHeight(2), 40);
  EXPECT_EQ(Grid->GetRowHeight(1), 18);
  EXPECT_EQ(Grid->PeekCell(2, 2), nullptr) << "nothing is created";
}

TEST_F(GridPaint, PageLinesArePaintedOverTheCells) {
  SetUpSheet(10, 6);
  TCustomVeltGrid::PagesRectHook = [](TCustomVeltGrid*, std::vector<plat::TRect>& Pages) {
    Pages.push_back(plat::TRect(0, 0, 120, 72));
    Pages.push_back(plat::TRect(120, 0, 240, 72));
  };
  Grid->Cells(1, 1)->SetBackColor(0x00FFCC);
  Grid->SetShowPagesLine(true);
  TCustomVeltGrid::PagesRectHook = nullptr;
  Repaint();
  const long long Blue = 0xFF0000;
  // The pages start at the sheet's origin: the first cell's top-left.
  TRect A = CellRect(0, 0);
  const int X0 = A.Left, Y0 = A.Top;
  EXPECT_EQ(PixelAt(X0 + 120, Y0 + 30), Blue) << "the shared edge of the two pages";
  EXPECT_EQ(PixelAt(X0 + 60, Y0 + 72), Blue) << "the bottom edge, over a filled cell";
  EXPECT_EQ(PixelAt(X0 + 200, Y0 + 72), Blue);
  EXPECT_NE(PixelAt(X0 + 60, Y0 + 76), Blue);
  EXPECT_NE(PixelAt(X0 + 60, Y0 + 50), Blue);
  // Repainting the current cell keeps the line that crosses it.
  Grid->SetFocusCell(1, 1);
  Grid->RefreshCell(1, 1);
  TRect B = CellRect(1, 1);
  ASSERT_LT(B.Top, Y0 + 72);
  EXPECT_EQ(PixelAt((B.Left + B.Right) / 2, Y0 + 72), Blue);
  // Without ShowPagesLine no line is painted.
  Grid->SetShowPagesLine(false);
  Repaint();
  EXPECT_NE(PixelAt(X0 + 120, Y0 + 30), Blue);
}

// Pages far larger than the view: the edges that cross the view are painted
// where they lie, the ones outside it nowhere; a page that holds the whole
// view paints no line in it.
TEST_F(GridPaint, PageLinesOfHugePagesShowWhereTheyCrossTheView) {
  SetUpSheet(10, 6);
  TCustomVeltGrid::PagesRectHook = [](TCustomVeltGrid*, std::vector<plat::TRect>& Pages) {
    Pages.push_back(plat::TRect(-2000000, -2000000, 60, 2000000));   // right edge in view
    Pages.push_back(plat::TRect(60, -2000000, 2000000, 40));          // bottom edge in view
    Pages.push_back(plat::TRect(-3000000, -3000000, 3000000, 3000000));  // holds the view
    Pages.push_back(plat::TRect(5000000, 0, 6000000, 100));          // far off
  };
  Grid->SetShowPagesLine(true);
  TCustomVeltGrid::PagesRectHook = nullptr;
  Repaint();
  const long long Blue = 0xFF0000;
  TRect A = CellRect(0, 0);
  const int X0 = A.Left, Y0 = A.Top;
  EXPECT_EQ(PixelAt(X0 + 60, Y0 + 100), Blue) << "the first page's right edge";
  EXPECT_EQ(PixelAt(X0 + 60, Y0 + 5), Blue);
  EXPECT_EQ(PixelAt(X0 + 150, Y0 + 40), Blue) << "the second page's bottom edge";
  EXPECT_NE(PixelAt(X0 + 150, Y0 + 20), Blue);
  EXPECT_NE(PixelAt(X0 + 30, Y0 + 100), Blue);
  EXPECT_NE(PixelAt(X0 + 150, Y0 + 100), Blue);
  Grid->SetShowPagesLine(false);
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

TEST_F(GridPaint, OnePixelLinesMatchTheGeometricPenPixelForPixel) {
  // The filled span of a solid one-pixel line against the stroke of the
  // geometric pen it stands for, in both directions and under a clip.
  auto Stroke = [](plat::TCanvas* C, plat::TPoint P1, plat::TPoint P2) {
    plat::LOGBRUSH LB;
    LB.lbColor = 0x123456;
    plat::HPEN Pen = plat::ExtCreatePen(plat::PS_GEOMETRIC | plat::PS_ENDCAP_SQUARE, 1, &LB, 0, nullptr);
    plat::HGDIOBJ Old = plat::SelectObject(C->GetHandle(), Pen);
    plat::MoveToEx(C->GetHandle(), P1.X, P1.Y, nullptr);
    plat::LineTo(C->GetHandle(), P2.X, P2.Y);
    plat::SelectObject(C->GetHandle(), Old);
    plat::DeleteObject(Pen);
  };
  const plat::TPoint Lines[][2] = {{{3, 5}, {17, 5}}, {{17, 8}, {3, 8}}, {{6, 2}, {6, 18}}, {{9, 18}, {9, 2}},
                                   {{4, 11}, {4, 11}}, {{-3, 14}, {25, 14}}};
  for (const auto& L : Lines) {
    plat::TBitmap A, B;
    for (plat::TBitmap* X : {&A, &B}) {
      X->SetWidth(20);
      X->SetHeight(20);
      X->GetCanvas()->GetBrush()->SetColor(plat::clWhite);
      X->GetCanvas()->FillRect(TRect(0, 0, 20, 20));
      plat::IntersectClipRect(X->GetCanvas()->GetHandle(), 1, 1, 19, 19);
    }
    Stroke(A.GetCanvas(), L[0], L[1]);
    B.GetCanvas()->GetPen()->SetColor(0x123456);
    B.GetCanvas()->GetPen()->SetWidth(1);
    Grid->LineTo(B.GetCanvas(), L[0], L[1], L[0].Y == L[1].Y ? 2 : 1);
    for (int Y = 0; Y < 20; ++Y)
      for (int X = 0; X < 20; ++X)
        ASSERT_EQ(A.GetCanvas()->GetPixel(X, Y), B.GetCanvas()->GetPixel(X, Y))
            << "line " << L[0].X << "," << L[0].Y << " - " << L[1].X << "," << L[1].Y << " at " << X << "," << Y;
  }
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

// The frozen bands clip the canvas while they paint; the clip goes back
// also when a handler raises in the middle of a band.
TEST_F(GridPaint, FrozenBandsPutTheCallersClipBackWhenAHandlerRaises) {
  SetUpSheet(30, 8);
  Grid->SetFixRowCount(2);
  Grid->SetFixColCount(1);
  plat::TBitmap B;
  B.SetWidth(400);
  B.SetHeight(300);
  plat::HDC DC = B.GetCanvas()->GetHandle();
  plat::IntersectClipRect(DC, 5, 5, 395, 295);
  for (int Stop : {1, 2, 3}) {  // a frozen-row cell, a scrolling one, a frozen-column one
    SCOPED_TRACE(Stop);
    Grid->OnDrawCell = [Stop](plat::TObject*, int R, int C, plat::TCanvas*, TRect, bool&) {
      bool Hit = Stop == 1 ? R == 0 && C == 3 : Stop == 2 ? R == 5 && C == 3 : R == 5 && C == 0;
      if (Hit) throw plat::Exception(u"stop");
    };
    EXPECT_THROW(Grid->DrawTo(B.GetCanvas(), 0, 0, true), plat::Exception);
    TRect Box;
    plat::GetClipBox(B.GetCanvas()->GetHandle(), &Box);
    EXPECT_EQ(Box, TRect(5, 5, 395, 295));
  }
  Grid->OnDrawCell = nullptr;
  Grid->DrawTo(B.GetCanvas(), 0, 0, true);
  TRect Box;
  plat::GetClipBox(B.GetCanvas()->GetHandle(), &Box);
  EXPECT_EQ(Box, TRect(5, 5, 395, 295));
}

TEST_F(GridPaint, PrintedWindowsAndOneCellRepaints) {
  SetUpSheet(6, 4);
  Grid->Cells(2, 1)->SetBackColor(0x00FF00);
  // A window 30 pixels into the sheet: the cell (2, 1) lands at its sheet
  // position less the window's origin, in plain colours and white.
  plat::TBitmap B;
  B.SetWidth(200);
  B.SetHeight(100);
  B.GetCanvas()->GetBrush()->SetColor(0x808080);
  B.GetCanvas()->FillRect(TRect(0, 0, 200, 100));
  Grid->DrawPrn(B.GetCanvas(), 200, 100, 30, 20, false);
  int X = Grid->GetColsW(0) - 30, Y = Grid->GetRowsH(1) - 20;
  EXPECT_EQ(B.GetCanvas()->GetPixel(X + 5, Y + 5), 0x00FF00);
  EXPECT_EQ(B.GetCanvas()->GetPixel(X - 5, Y + 5), 0xFFFFFF);
  // A repaint of a position outside the client area draws nothing and says
  // so; one inside draws its cell alone.
  const int Width0 = Grid->GetColWidth(0);
  Grid->SetColWidth(0, 2000);  // column 1 beyond the right edge
  EXPECT_TRUE(Grid->UpdateEmptyCell(Grid->GetCanvas(), 1, 1, false, 0, 0, false));
  Grid->SetColWidth(0, Width0);
  EXPECT_FALSE(Grid->UpdateEmptyCell(Grid->GetCanvas(), 1, 1, false, 0, 0, false));
  // A locked grid paints no cell.
  Grid->BeginUpdate();
  Grid->Cells(1, 1)->SetBackColor(0x0000FF);
  Repaint();
  EXPECT_NE(CellCentreColour(1, 1), 0x0000FF);
  Grid->EndUpdate();
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(CellCentreColour(1, 1), 0x0000FF);
}

TEST_F(GridPaint, PositionsWithoutObjectsTakeTheOverridesFrames) {
  SetUpSheet(6, 4);
  // A shared side is given to both positions, as the cells' own setters do.
  Grid->OnGetCellData = [](plat::TObject*, int R, int C, TCellData* D) {
    if (R == 2 && C == 2) {
      D->SetBottomFrame(true);
      D->SetBottomFrameWidth(2);
      D->SetBottomFrameColor(0xFF00FF);
      D->SetRightLine(false);
    }
    if (R == 3 && C == 2) {
      D->SetTopFrame(true);
      D->SetTopFrameWidth(2);
      D->SetTopFrameColor(0xFF00FF);
    }
    if (R == 2 && C == 3) D->SetLeftLine(false);
  };
  Repaint();
  TRect R = Grid->GetCellRect(2, 2);
  EXPECT_EQ(PixelAt(R.Left + 5, R.Bottom), 0xFF00FF);
  EXPECT_EQ(PixelAt(R.Right, R.Top + 5), 0xFFFFFF) << "the right side without a line is painted out";
  EXPECT_EQ(Grid->PeekCell(2, 2), nullptr);
  EXPECT_FALSE(Grid->CellRightLine(2, 2, nullptr));
  EXPECT_TRUE(Grid->CellBottomFrame(2, 2, nullptr));
  EXPECT_EQ(Grid->CellBottomFrameWidth(2, 2, nullptr), 2);
  EXPECT_EQ(Grid->CellLeftFrameWidth(2, 2, nullptr), 1);
}

}  // namespace
}  // namespace velt

// Cells of 7,500 pixels scrolled to the sheet's end: the frames of the
// pages tiling it still show at their edges in the view, and nowhere else.
TEST_F(GridPaint, PageLinesOfAHugeSheetScrolledToItsEndShowAtThePageEdges) {
  SetUpSheet(8, 5);
  Grid->SetDefaultRowHeight(7500);
  Grid->SetDefaultColWidth(7500);
  constexpr int PageW = 300, PageH = 200;
  TCustomVeltGrid::PagesRectHook = [](TCustomVeltGrid*, std::vector<plat::TRect>& Pages) {
    for (int T = 0; T < 8 * 7500; T += PageH)
      for (int L = 0; L < 5 * 7500; L += PageW) Pages.push_back(plat::TRect(L, T, L + PageW, T + PageH));
  };
  Grid->SetShowPagesLine(true);
  TCustomVeltGrid::PagesRectHook = nullptr;
  Grid->SetTopRow(7);
  Grid->SetLeftCol(4);
  Repaint();
  // The sheet's origin in the view, from the last cell.
  const TRect Last = CellRect(7, 4);
  ASSERT_LT(Last.Left, 600);
  const int X0 = Last.Left - 4 * 7500, Y0 = Last.Top - 7 * 7500;
  const long long Blue = 0xFF0000;
  int Edges = 0;
  for (int X = X0 + 4 * 7500; X < 560; X += 1) {
    if ((X - X0) % PageW != 0 || X < 4) continue;
    // Half way between two horizontal edges.
    const int Y = Y0 + (10 - Y0 + PageH - 1) / PageH * PageH + PageH / 2;
    if (Y >= 430) continue;
    EXPECT_EQ(PixelAt(X, Y), Blue) << "a vertical page edge at " << X;
    EXPECT_NE(PixelAt(X + PageW / 2, Y), Blue) << "inside a page";
    ++Edges;
  }
  EXPECT_GT(Edges, 0);
  Grid->SetShowPagesLine(false);
}
