// The picture the grid draws in a cell, copied out into a bitmap.

#include <set>

#include "grid/CellInfo.h"
#include "grid/GridFixture.h"
#include "platform/graphics/Bitmap.h"

using namespace velt;

namespace {

class CellPictureTest : public velt::testing::GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(4, 4);
    Show();
  }
};

}  // namespace

TEST_F(CellPictureTest, ACheckBoxComesOutAtItsPlaceAndAPlainCellLeavesTheBitmap) {
  Grid->SetColWidth(1, 80);
  Grid->SetRowHeight(1, 40);
  TCellInfo* Box = Grid->Cells(1, 1);
  Box->SetCellType(ctCheckBox);
  Box->SetChecked(true);
  Box->SetGraphicHorAlign(plat::taRightJustify);
  plat::TBitmap Picture;
  Picture.SetSize(3, 3);
  double X = -1, Y = -1;
  ASSERT_TRUE(Grid->GetDrawBmpOfCell(1, 1, &Picture, X, Y));
  EXPECT_EQ(Picture.GetWidth(), 11);
  EXPECT_EQ(Picture.GetHeight(), 11);
  // Right-aligned in an 80-pixel cell: past the middle, inside the cell.
  EXPECT_GT(X, 0.5);
  EXPECT_LT(X + 11.0 / 80, 1.0 + 1e-9);
  EXPECT_GT(Y, 0);
  EXPECT_LT(Y, 1);
  // The frame and the tick: more than one colour.
  std::set<long long> Colours;
  for (int I = 0; I < 11; ++I)
    for (int J = 0; J < 11; ++J) Colours.insert(Picture.GetCanvas()->GetPixel(I, J));
  EXPECT_GT(Colours.size(), 1u);
  // A text cell and a position without a cell object draw no picture.
  Grid->Cells(2, 2)->SetText(u"text");
  plat::TBitmap Untouched;
  Untouched.SetSize(3, 5);
  X = Y = -1;
  EXPECT_FALSE(Grid->GetDrawBmpOfCell(2, 2, &Untouched, X, Y));
  EXPECT_FALSE(Grid->GetDrawBmpOfCell(3, 3, &Untouched, X, Y));
  EXPECT_FALSE(Grid->GetDrawBmpOfCell(99, 0, &Untouched, X, Y));
  EXPECT_EQ(Untouched.GetWidth(), 3);
  EXPECT_EQ(Untouched.GetHeight(), 5);
  EXPECT_EQ(X, -1);
}
