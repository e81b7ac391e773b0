// What a cell shows besides its text, checked at chosen pixels on the
// headless host: its picture placed, stretched, kept in proportion, tiled
// or drawn transparent, an image of the grid's image list, radio items
// checked where a click finds them, and a picture change repainting its
// cell.

#include <gtest/gtest.h>

#include <vector>

#include "grid/GridFixture.h"
#include "grid/GridPainter.h"
#include "grid/VeltColumn.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageList.h"
#include "platform/hosts/HeadlessHost.h"

namespace velt {
namespace {

using plat::TRect;

constexpr TColor Red = 0x0000FF, Blue = 0xFF0000, Lime = 0x00FF00;

// A 40 x 20 picture: its left half red, its right half blue.
void HalfAndHalf(plat::TBitmap& B) {
  B.SetPixelFormat(plat::pf24bit);
  B.SetWidth(40);
  B.SetHeight(20);
  B.GetCanvas()->GetBrush()->SetColor(Red);
  B.GetCanvas()->FillRect(TRect(0, 0, 20, 20));
  B.GetCanvas()->GetBrush()->SetColor(Blue);
  B.GetCanvas()->FillRect(TRect(20, 0, 40, 20));
}

class CellGraphicPaint : public testing::GridFixture {
 protected:
  // Cell (1, 1) is 100 x 60 on lime, without graphic margins.
  void SetUp() override {
    GridFixture::SetUp();
    Form->SetBounds(0, 0, 640, 480);
    Resize(5, 4);
    Grid->SetBounds(0, 0, 600, 440);
    Grid->SetColWidth(1, 100);
    Grid->SetRowHeight(1, 60);
    Cell = Grid->Cells(1, 1);
    Cell->SetBackColor(Lime);
    Cell->SetGraphicLMargin(0);
    Cell->SetGraphicTMargin(0);
    Cell->SetGraphicRMargin(0);
    Cell->SetGraphicBMargin(0);
    Show();
  }
  // The colour at a point of the cell, from its top-left corner.
  long long At(int X, int Y) {
    TRect R = CellRect(1, 1);
    return PixelAt(R.Left + X, R.Top + Y);
  }
  void Repaint() {
    Grid->Invalidate();
    plat::HeadlessHost::RunUntilIdle();
  }
  // Where each of the cell's Count radio items' circles starts: the
  // top-left corner of what a click finds ((-1, -1) for an item without a
  // place).
  std::vector<plat::TPoint> Circles(int Count) {
    const TRect R = CellRect(1, 1);
    std::vector<plat::TPoint> At(static_cast<std::size_t>(Count), plat::TPoint(-1, -1));
    for (int Y = R.Top; Y < R.Bottom; ++Y)
      for (int X = R.Left; X < R.Right; ++X) {
        const int Item = Grid->GetRadioButton(1, 1, plat::TPoint(X, Y));
        if (Item < 0 || Item >= Count) continue;
        plat::TPoint& P = At[static_cast<std::size_t>(Item)];
        if (P.X < 0) P = plat::TPoint(X, Y);
      }
    return At;
  }
  TCellInfo* Cell = nullptr;
};

TEST_F(CellGraphicPaint, PicturesArePlacedStretchedKeptInProportionTiledAndTransparent) {
  struct Probe {
    int X, Y;
    TColor Colour;
  };
  struct Case {
    const char* What;
    bool Stretch, Fine, Tile, Transparent;
    TAlignment HA;
    TVerAlignment VA;
    std::vector<Probe> Probes;
  };
  const Case Cases[] = {
      {"natural size at the top left", false, false, false, false, plat::taLeftJustify, vtaTop,
       {{5, 5, Red}, {25, 5, Blue}, {50, 5, Lime}, {5, 30, Lime}}},
      {"natural size centred (halves truncated)", false, false, false, false, plat::taCenter, vtaCenter,
       {{31, 21, Red}, {68, 38, Blue}, {28, 30, Lime}, {72, 30, Lime}, {50, 18, Lime}, {50, 42, Lime}}},
      {"natural size at the bottom right", false, false, false, false, plat::taRightJustify, vtaBottom,
       {{62, 42, Red}, {95, 55, Blue}, {57, 50, Lime}, {80, 37, Lime}}},
      {"stretched over the whole area", true, false, false, false, plat::taCenter, vtaCenter,
       {{4, 4, Red}, {45, 55, Red}, {55, 4, Blue}, {95, 55, Blue}}},
      {"stretched in proportion: 100 x 50 at the top", true, true, false, false, plat::taLeftJustify, vtaTop,
       {{4, 4, Red}, {45, 47, Red}, {55, 4, Blue}, {95, 47, Blue}, {50, 53, Lime}}},
      {"stretched in proportion and centred: rows 5 to 54", true, true, false, false, plat::taLeftJustify, vtaCenter,
       {{50, 2, Lime}, {10, 7, Red}, {90, 52, Blue}, {50, 57, Lime}}},
      {"tiled from the top left, the last column cut", false, false, true, false, plat::taCenter, vtaCenter,
       {{5, 5, Red}, {25, 5, Blue}, {45, 25, Red}, {65, 45, Blue}, {85, 5, Red}, {96, 55, Red}}},
      {"transparent where it is blue", false, false, false, true, plat::taLeftJustify, vtaTop,
       {{5, 5, Red}, {25, 5, Lime}, {38, 18, Lime}}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    plat::TBitmap B;
    HalfAndHalf(B);
    Cell->GetGraphic()->Assign(&B);
    Cell->SetStretch(C.Stretch);
    Cell->SetStretchFine(C.Fine);
    Cell->SetTileGraphic(C.Tile);
    Cell->SetTransparentColor(Blue);
    Cell->SetTransparent(C.Transparent);
    Cell->SetGraphicHorAlign(C.HA);
    Cell->SetGraphicVerAlign(C.VA);
    Repaint();
    for (const Probe& P : C.Probes) EXPECT_EQ(At(P.X, P.Y), P.Colour) << "at " << P.X << "," << P.Y;
    // Nothing of the picture reaches the neighbours.
    TRect Right = CellRect(1, 2), Below = CellRect(2, 1);
    EXPECT_EQ(PixelAt(Right.Left + 3, Right.Top + 5), 0xFFFFFF);
    EXPECT_EQ(PixelAt(Below.Left + 5, Below.Top + 3), 0xFFFFFF);
  }
  EXPECT_TRUE(Cell->GetGraphic()->GetBitmap()->GetTransparent()) << "a transparent picture stays transparent";
}

TEST_F(CellGraphicPaint, TheImageListsImageShowsWhenTheCellHasNoPicture) {
  plat::TImageList Images(nullptr);
  Images.SetWidth(40);
  Images.SetHeight(20);
  plat::TBitmap B;
  HalfAndHalf(B);
  Images.Add(&B, nullptr);
  Grid->SetImages(&Images);
  Cell->SetGraphicHorAlign(plat::taLeftJustify);
  Cell->SetGraphicVerAlign(vtaTop);
  struct Case {
    int Index;
    TColor Left, Right;
  } Cases[] = {{0, Red, Blue}, {1, Lime, Lime}, {-1, Lime, Lime}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Index);
    Cell->SetImageIndex(C.Index);
    Repaint();
    EXPECT_EQ(At(5, 5), C.Left);
    EXPECT_EQ(At(25, 5), C.Right);
    EXPECT_EQ(At(50, 5), Lime);
  }
  Grid->SetImages(nullptr);
}

TEST_F(CellGraphicPaint, RadioItemsGoIntoColumnsAndTheChosenOneIsCheckedWhereAClickFindsIt) {
  Cell->SetCellType(ctRadioButton);
  for (const char16_t* S : {u"甲", u"乙", u"丙", u"丁", u"戊"}) Cell->GetItems()->Add(S);
  TRect R = CellRect(1, 1);
  const std::vector<plat::TPoint> At = Circles(5);
  for (int I = 0; I < 5; ++I) ASSERT_GE(At[size_t(I)].X, R.Left) << "item " << I << " has a place";
  EXPECT_EQ(At[1].X, At[0].X) << "a column of items";
  EXPECT_GT(At[1].Y, At[0].Y);
  EXPECT_GT(At[2].Y, At[1].Y);
  EXPECT_GT(At[3].X, At[0].X) << "60 pixels hold three rows: a second column";
  EXPECT_EQ(At[3].Y, R.Top) << "which starts at the top again";
  EXPECT_EQ(At[4].X, At[3].X);
  EXPECT_EQ(At[4].Y, At[1].Y);
  auto Dot = [&](int Item) {
    plat::TPoint P = At[size_t(Item)];
    return PixelAt(P.X + 6, P.Y + 6);
  };
  for (int Chosen : {2, 4, -1}) {
    SCOPED_TRACE(Chosen);
    Cell->SetItemIndex(Chosen);
    Repaint();
    for (int I = 0; I < 5; ++I) {
      long long C = Dot(I);
      if (I == Chosen)
        EXPECT_LT(C & 0xFF, 0x60) << "the dot of item " << I;
      else
        EXPECT_GT(C & 0xFF, 0xA0) << "an empty circle at item " << I;
    }
  }
}

// The same items chosen by a click of the mouse at each item's circle of
// the current cell: the item clicked becomes the cell's choice and its dot
// is painted, a click beside the circles changes nothing, and the cell
// below (with the same items) keeps its own choice.
TEST_F(CellGraphicPaint, AClickOnARadioItemsCircleChoosesItAndPaintsItsDot) {
  Cell->SetCellType(ctRadioButton);
  TCellInfo* Below = Grid->Cells(2, 1);
  Below->SetCellType(ctRadioButton);
  for (const char16_t* S : {u"甲", u"乙", u"丙", u"丁", u"戊"}) {
    Cell->GetItems()->Add(S);
    Below->GetItems()->Add(S);
  }
  Below->SetItemIndex(1);
  Repaint();
  TRect R = CellRect(1, 1);
  const std::vector<plat::TPoint> At = Circles(5);
  for (int I = 0; I < 5; ++I) ASSERT_GE(At[size_t(I)].X, R.Left) << "item " << I << " has a place";
  int Changes = 0;
  Grid->OnChange = [&Changes](plat::TObject*, int, int) { ++Changes; };
  // The first click, beside the circles (the cell's bottom-right corner),
  // makes the cell current; the clicks on a current cell choose.
  plat::HeadlessHost::Click(Grid, R.Right - 2, R.Bottom - 2);
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_EQ(Grid->GetRow(), 1);
  ASSERT_EQ(Grid->GetCol(), 1);
  EXPECT_EQ(Cell->GetItemIndex(), -1);
  for (int Item : {3, 0, 4, 2}) {
    SCOPED_TRACE(Item);
    const plat::TPoint P(At[size_t(Item)].X + 6, At[size_t(Item)].Y + 6);
    plat::HeadlessHost::Click(Grid, P.X, P.Y);
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Cell->GetItemIndex(), Item);
    Repaint();
    for (int I = 0; I < 5; ++I) {
      const long long C = PixelAt(At[size_t(I)].X + 6, At[size_t(I)].Y + 6);
      if (I == Item)
        EXPECT_LT(C & 0xFF, 0x60) << "the dot of item " << I;
      else
        EXPECT_GT(C & 0xFF, 0xA0) << "an empty circle at item " << I;
    }
    EXPECT_EQ(Below->GetItemIndex(), 1) << "the cell below keeps its choice";
  }
  EXPECT_EQ(Changes, 4);
  plat::HeadlessHost::Click(Grid, R.Right - 2, R.Bottom - 2);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Cell->GetItemIndex(), 2);
  EXPECT_EQ(Changes, 4);
}

TEST_F(CellGraphicPaint, APictureChangeRepaintsItsCellButNotWhileTheGridAssigns) {
  plat::TBitmap B;
  HalfAndHalf(B);
  Cell->SetGraphicHorAlign(plat::taLeftJustify);
  Cell->SetGraphicVerAlign(vtaTop);
  plat::TPicture* P = Cell->GetGraphic();
  int Before = Grid->Painter().CellPaintCount();
  Grid->SetAssigning(true);
  P->Assign(&B);
  Grid->SetAssigning(false);
  EXPECT_EQ(Grid->Painter().CellPaintCount(), Before) << "the grid's own change";
  B.GetCanvas()->GetBrush()->SetColor(Blue);
  B.GetCanvas()->FillRect(TRect(0, 0, 20, 20));
  P->Assign(&B);
  EXPECT_GT(Grid->Painter().CellPaintCount(), Before);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(At(5, 5), Blue) << "the new picture shows without a repaint of the grid";
}

}  // namespace
}  // namespace velt
