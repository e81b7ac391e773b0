// A cell's picture on the printed page, drawn onto an image canvas at
// scale 1: placed by its alignment and cut at the picture area, stretched,
// stretched in proportion, tiled with the last column cut, transparent, the
// column's picture for a cell without its own, and none on a printer
// without colour.

#include <gtest/gtest.h>

#include <vector>

#include "PrintFixture.h"
#include "grid/CellInfo.h"
#include "grid/VeltColumn.h"
#include "platform/graphics/Bitmap.h"

using namespace velt;
using namespace velt::testing;
using plat::TRect;

namespace {

constexpr plat::TColor Red = 0x0000FF, Blue = 0xFF0000, Lime = 0x00FF00, White = 0xFFFFFF;

// A W x H picture: its left half red, its right half blue.
void HalfAndHalf(plat::TBitmap& B, int W = 40, int H = 20) {
  B.SetPixelFormat(plat::pf24bit);
  B.SetSize(W, H);
  B.GetCanvas()->GetBrush()->SetColor(Red);
  B.GetCanvas()->FillRect(TRect(0, 0, W / 2, H));
  B.GetCanvas()->GetBrush()->SetColor(Blue);
  B.GetCanvas()->FillRect(TRect(W / 2, 0, W, H));
}

class PrintPicturesTest : public PrintFixture {
 protected:
  // Cells of 100 x 60; cell (1, 1) on lime without picture margins.
  void SetUp() override {
    PrintFixture::SetUp();
    Sheet(4, 3, 60, 100);
    Cell = Grid->Cells(1, 1);
    Cell->SetBackColor(Lime);
    Cell->SetGraphicLMargin(0);
    Cell->SetGraphicTMargin(0);
    Cell->SetGraphicRMargin(0);
    Cell->SetGraphicBMargin(0);
  }
  // The first page's top-left block drawn at scale 1.
  void PrintPage() {
    Print->Init();
    Bmp.SetSize(400, 300);
    Bmp.GetCanvas()->GetBrush()->SetColor(White);
    Bmp.GetCanvas()->FillRect(TRect(0, 0, 400, 300));
    const TRect block(0, 0, Grid->GetCellPrintRect(3, 2).Right, Grid->GetCellPrintRect(3, 2).Bottom);
    Print->CopyRect(Bmp.GetCanvas(), block, block, true);
  }
  // The colour at a point of a printed cell, from its top-left corner.
  plat::TColor At(int Row, int Col, int X, int Y) {
    const TRect R = Grid->GetCellPrintRect(Row, Col);
    return plat::ColorToRGB(Bmp.GetCanvas()->GetPixel(R.Left + X, R.Top + Y));
  }
  TCellInfo* Cell = nullptr;
  plat::TBitmap Bmp;
};

TEST_F(PrintPicturesTest, PicturesArePlacedStretchedKeptInProportionTiledAndCutAtTheirArea) {
  struct Probe {
    int X, Y;
    plat::TColor Colour;
  };
  struct Case {
    const char* What;
    int W, H;
    bool Stretch, Fine, Tile, Transparent;
    plat::TAlignment HA;
    TVerAlignment VA;
    std::vector<Probe> Probes;
  };
  const Case Cases[] = {
      {"natural size at the top left", 40, 20, false, false, false, false, plat::taLeftJustify, vtaTop,
       {{5, 5, Red}, {25, 5, Blue}, {50, 5, Lime}, {5, 30, Lime}}},
      {"natural size centred", 40, 20, false, false, false, false, plat::taCenter, vtaCenter,
       {{31, 21, Red}, {68, 38, Blue}, {28, 30, Lime}, {72, 30, Lime}, {50, 18, Lime}, {50, 42, Lime}}},
      {"natural size at the bottom right", 40, 20, false, false, false, false, plat::taRightJustify, vtaBottom,
       {{62, 42, Red}, {95, 55, Blue}, {57, 50, Lime}, {80, 37, Lime}}},
      {"larger than the cell, centred and cut", 300, 100, false, false, false, false, plat::taCenter, vtaCenter,
       {{5, 5, Red}, {45, 55, Red}, {55, 5, Blue}, {95, 55, Blue}}},
      {"stretched over the whole area", 40, 20, true, false, false, false, plat::taCenter, vtaCenter,
       {{4, 4, Red}, {45, 55, Red}, {55, 4, Blue}, {95, 55, Blue}}},
      {"stretched in proportion: 100 x 50 at the top", 40, 20, true, true, false, false, plat::taLeftJustify, vtaTop,
       {{4, 4, Red}, {45, 47, Red}, {55, 4, Blue}, {95, 47, Blue}, {50, 53, Lime}}},
      {"stretched in proportion: 30 x 60 at the right", 20, 40, true, true, false, false, plat::taRightJustify, vtaTop,
       {{65, 5, Lime}, {74, 30, Red}, {96, 55, Blue}}},
      {"tiled from the top left, the last column cut", 40, 20, false, false, true, false, plat::taCenter, vtaCenter,
       {{5, 5, Red}, {25, 5, Blue}, {45, 25, Red}, {65, 45, Blue}, {85, 5, Red}, {96, 55, Red}}},
      {"transparent where it is blue", 40, 20, false, false, false, true, plat::taLeftJustify, vtaTop,
       {{5, 5, Red}, {25, 5, Lime}, {38, 18, Lime}}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    plat::TBitmap B;
    HalfAndHalf(B, C.W, C.H);
    Cell->GetGraphic()->Assign(&B);
    Cell->SetStretch(C.Stretch);
    Cell->SetStretchFine(C.Fine);
    Cell->SetTileGraphic(C.Tile);
    Cell->SetTransparentColor(Blue);
    Cell->SetTransparent(C.Transparent);
    Cell->SetGraphicHorAlign(C.HA);
    Cell->SetGraphicVerAlign(C.VA);
    PrintPage();
    for (const Probe& P : C.Probes) EXPECT_EQ(At(1, 1, P.X, P.Y), P.Colour) << "at " << P.X << "," << P.Y;
    EXPECT_EQ(At(1, 2, 3, 5), White) << "nothing in the cell to the right";
    EXPECT_EQ(At(2, 1, 5, 3), White) << "nothing in the cell below";
  }
}

TEST_F(PrintPicturesTest, TheColumnsPictureStandsInAndNoPicturePrintsWithoutColour) {
  plat::TBitmap B;
  HalfAndHalf(B);
  Grid->Columns(1)->GetGraphic()->Assign(&B);
  TCellInfo* Bare = Grid->Cells(2, 1);  // a cell without a picture of its own
  Bare->SetGraphicHorAlign(plat::taLeftJustify);
  Bare->SetGraphicVerAlign(vtaTop);
  Bare->SetGraphicLMargin(0);
  Bare->SetGraphicTMargin(0);
  PrintPage();
  EXPECT_EQ(At(2, 1, 5, 5), Red);
  EXPECT_EQ(At(2, 1, 25, 5), Blue);
  Print->SetColorPrinter(false);
  PrintPage();
  EXPECT_NE(At(2, 1, 5, 5), Red);
  EXPECT_NE(At(2, 1, 25, 5), Blue);
}

}  // namespace
