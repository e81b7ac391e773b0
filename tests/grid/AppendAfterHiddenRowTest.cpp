// Rows appended after a hidden last row: they show, and hide like any other
// row, taking no room, whatever the grid's unit.
#include <climits>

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

// Saves the grid and loads it into a second grid: every row has the same
// visibility, heights and place there.
void ExpectSameRowsAfterReload(plat::TForm* Form, TVeltGrid* Grid) {
  plat::TMemoryStream S;
  Grid->SaveToStream(&S, true, true);
  S.SetPosition(0);
  auto* Loaded = new TVeltGrid(Form);
  Loaded->SetParent(Form);
  Loaded->LoadFromStream(&S);
  ASSERT_EQ(Loaded->GetRows(), Grid->GetRows());
  for (int Row = 0; Row < Grid->GetRows(); ++Row) {
    EXPECT_EQ(Loaded->GetRowVisible(Row), Grid->GetRowVisible(Row)) << "row " << Row;
    EXPECT_EQ(Loaded->GetRowHeight(Row), Grid->GetRowHeight(Row)) << "row " << Row;
    EXPECT_NEAR(Loaded->GetPhyRowHeight(Row), Grid->GetPhyRowHeight(Row), 1e-9) << "row " << Row;
    EXPECT_EQ(Loaded->CellRect(Row, 0).Top, Grid->CellRect(Row, 0).Top) << "row " << Row;
  }
  delete Loaded;
}

// Rows appended after rows that are hidden or too low to copy (a height
// below 2) take the default height in every unit the grid keeps: shown,
// hidden and shown again, and saved and loaded, they keep it. Inserted rows
// and counts of 0 or beyond the grid's capacity leave the rest as it was.
TEST_P(AppendAfterHiddenRowTest, AppendedRowsKeepTheirHeightThroughHidingAndReload) {
  const TUnitType Unit = GetParam();
  Show();
  Grid->SetUnitType(Unit);
  Grid->SetRows(5);
  Grid->SetCols(2);
  const int Default = Grid->GetDefaultRowHeight();
  struct Case {
    const char* Last;  // what the last row is before the append
    int Height;        // its height (0: hidden)
  } cases[] = {{"hidden, with hidden rows before it", 0}, {"one pixel high", 1}, {"its own height", 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Last);
    const int Last = Grid->GetRows() - 1;
    if (c.Height == 0) {
      Grid->SetRowVisible(Last - 1, false);
      Grid->SetRowVisible(Last, false);
    } else {
      Grid->SetRowHeight(Last, c.Height);
    }
    const int Expected = c.Height < 2 ? Default : c.Height;
    Grid->AppendRow(2, true);
    ASSERT_EQ(Grid->GetRows(), Last + 3);
    for (int Row : {Last + 1, Last + 2}) {
      EXPECT_TRUE(Grid->GetRowVisible(Row)) << Row;
      EXPECT_EQ(Grid->CellRect(Row, 0).Height(), Expected) << Row;
    }
    // Hidden and shown again, the first new row comes back as it was.
    Grid->SetRowVisible(Last + 1, false);
    EXPECT_EQ(Grid->CellRect(Last + 1, 0).Height(), 0);
    EXPECT_EQ(Grid->CellRect(Last + 2, 0).Top, Grid->CellRect(Last + 1, 0).Top);
    ExpectSameRowsAfterReload(Form, Grid);
    Grid->SetRowVisible(Last + 1, true);
    EXPECT_EQ(Grid->CellRect(Last + 1, 0).Height(), Expected);
    EXPECT_EQ(Grid->CellRect(Last + 2, 0).Height(), Expected);
    ExpectSameRowsAfterReload(Form, Grid);
  }
  const int Count = Grid->GetRows();
  Grid->AppendRow(0, true);
  Grid->AppendRow(-3, true);
  EXPECT_ANY_THROW(Grid->AppendRow(INT_MAX, true));
  EXPECT_ANY_THROW(Grid->InsertRow(2, INT_MAX, true));
  EXPECT_EQ(Grid->GetRows(), Count);
  // Rows inserted below a hidden row show at the default height.
  Grid->InsertRow(4, 2, true);
  EXPECT_FALSE(Grid->GetRowVisible(3));
  EXPECT_EQ(Grid->CellRect(4, 0).Height(), Default);
  EXPECT_EQ(Grid->CellRect(5, 0).Height(), Default);
  EXPECT_FALSE(Grid->GetRowVisible(6)) << "the hidden row moved down with its state";
  ExpectSameRowsAfterReload(Form, Grid);
}

INSTANTIATE_TEST_SUITE_P(Units, AppendAfterHiddenRowTest, ::testing::Values(utPixel, utMillimeter, utInch),
                         [](const ::testing::TestParamInfo<TUnitType>& I) {
                           return I.param == utPixel ? "Pixels" : I.param == utMillimeter ? "Millimetres" : "Inches";
                         });

}  // namespace
