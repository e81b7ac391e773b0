// Rows appended after a hidden last row: they show, and hide like any other
// row, taking no room, whatever the grid's unit.
#include "grid/GridFixture.h"

using namespace velt;
using velt::testing::GridFixture;

namespace {

class AppendAfterHiddenRowTest : public GridFixture, public ::testing::WithParamInterface<TUnitType> {};

TEST_P(AppendAfterHiddenRowTest, AnAppendedRowHidesAndTakesNoRoom) {
  const TUnitType Unit = GetParam();
  Show();
  Grid->SetUnitType(Unit);
  Grid->SetRows(4);
  Grid->SetCols(3);
  Grid->Cells(3, 1)->SetText(u"hidden");
  Grid->Cells(3, 1)->SetBackColor(plat::clYellow);
  Grid->SetRowVisible(3, false);
  Grid->AppendRow(2, true);
  ASSERT_EQ(Grid->GetRows(), 6);
  const int Default = Grid->GetDefaultRowHeight();
  for (int Row : {4, 5}) {
    EXPECT_TRUE(Grid->GetRowVisible(Row)) << Row;
    EXPECT_EQ(Grid->GetRowHeight(Row), Default) << Row;
    EXPECT_EQ(Grid->CellRect(Row, 0).Height(), Default) << Row;
  }
  const double Phy = Grid->GetPhyRowHeight(4);
  EXPECT_GT(Phy, 0.0);
  const int Top4 = Grid->CellRect(4, 0).Top;

  Grid->SetRowVisible(4, false);
  EXPECT_FALSE(Grid->GetRowVisible(4));
  EXPECT_FALSE(Grid->GetRowVisible(3));
  // Hidden, the row takes no room; in pixels it keeps its height for its
  // return, in a physical unit its pixels are 0 and the unit size is kept.
  EXPECT_EQ(Grid->CellRect(4, 0).Height(), 0);
  EXPECT_EQ(Grid->GetRowsH(4), Grid->GetRowsH(2));
  EXPECT_EQ(Grid->GetRowHeight(4), Unit == utPixel ? Default : 0);
  EXPECT_DOUBLE_EQ(Grid->GetPhyRowHeight(4), Phy);
  // The next row moves up into its place and keeps its own height.
  EXPECT_EQ(Grid->CellRect(5, 0).Top, Top4);
  EXPECT_TRUE(Grid->GetRowVisible(5));
  EXPECT_EQ(Grid->CellRect(5, 0).Height(), Default);
  EXPECT_EQ(Grid->GetRowsH(5), Grid->GetRowsH(2) + Default);

  // Shown again, it comes back at its height and pushes the next row down.
  Grid->SetRowVisible(4, true);
  EXPECT_EQ(Grid->CellRect(4, 0).Height(), Default);
  EXPECT_EQ(Grid->CellRect(5, 0).Top, Top4 + Default);
  EXPECT_FALSE(Grid->GetRowVisible(3));
  EXPECT_EQ(Grid->PeekCell(3, 1)->GetText(), u"hidden") << "the hidden row keeps its text";
  ASSERT_NE(Grid->PeekCell(4, 1), nullptr);
  EXPECT_EQ(Grid->PeekCell(4, 1)->GetBackColor(), plat::clYellow) << "styles copied";
  EXPECT_EQ(Grid->PeekCell(4, 1)->GetText(), u"");
}

INSTANTIATE_TEST_SUITE_P(Units, AppendAfterHiddenRowTest, ::testing::Values(utPixel, utMillimeter, utInch),
                         [](const ::testing::TestParamInfo<TUnitType>& I) {
                           return I.param == utPixel ? "Pixels" : I.param == utMillimeter ? "Millimetres" : "Inches";
                         });

}  // namespace
