/*
 * Pins the arithmetic behind the grid's rows and columns: running totals, cell rectangles, hiding,
 * units, counts and margins. GetRowsH(n) and GetColsW(n) give the total through index n, and cell
 * edges come out of those totals plus margin and space. Most expected numbers start from a fresh
 * grid's 18-pixel rows, 60-pixel columns, 30-pixel margins and 10-pixel left space. Row heights
 * need a window handle, so Show comes before they are set, and a changed count resets cells and
 * sizes, so Resize comes before both.
 */
#include <vector>

#include "grid/GridFixture.h"
#include "platform/db/Fields.h"
#include "platform/db/MemDataSet.h"
#include "platform/windows/WinApi.h"

using namespace velt;
using velt::testing::GridFixture;

using GridGeometryTest = GridFixture;

// Letters count like digits from 1 to 26 with no zero, and the column is that value less one: "AB"
// is 1 * 26 + 2 = 28, so column 27. "ZZ" is 26 * 26 + 26 = 702, so column 701, and the next column
// needs a third letter.
TEST_F(GridGeometryTest, ColumnLettersBothWays) {
  struct {
    int Col;
    const char16_t* Text;
  } Cases[] = {{0, u"A"}, {25, u"Z"}, {26, u"AA"}, {27, u"AB"}, {701, u"ZZ"}, {702, u"AAA"}, {-1, u""}};
  for (const auto& C : Cases) {
    EXPECT_EQ(TCustomVeltGrid::ColToText(C.Col), plat::UnicodeString(C.Text)) << C.Col;
    // Column -1 has empty text, and the way back from empty text is checked on its own below.
    if (C.Col >= 0) {
      EXPECT_EQ(TCustomVeltGrid::TextToCol(C.Text), C.Col);
    }
  }
  // Lower case reads as upper case does.
  EXPECT_EQ(TCustomVeltGrid::TextToCol(u"ab"), 27);
  EXPECT_EQ(TCustomVeltGrid::TextToCol(u""), -1);
  EXPECT_EQ(TCustomVeltGrid::TextToCol(u"ZZZZZZZZZZZZZZZZ"), -1) << "no column that far";
}

TEST_F(GridGeometryTest, TotalsAndSheetSizes) {
  Show();
  Resize(5, 3);
  Grid->SetRowHeight(1, 30);
  Grid->SetColWidth(2, 100);
  EXPECT_EQ(Grid->GetRowsH(-1), 0);
  // Row 0 at 18 plus row 1 at 30. Index -1 above gives 0, so a caller can take the total before
  // row 0 without a special case.
  EXPECT_EQ(Grid->GetRowsH(1), 48);
  EXPECT_EQ(Grid->GetRowsH(4), 18 * 4 + 30);
  EXPECT_EQ(Grid->GetColsW(2), 220);
  // Three columns end at index 2; past the end the total is 0, not the sheet's full width.
  EXPECT_EQ(Grid->GetColsW(3), 0);
  // The columns' 60 + 60 + 100 plus a margin of 30 on each side.
  EXPECT_EQ(Grid->GetGridWidth(), 220 + 60);
  // Each cell's right and bottom edges are its neighbours' left and top.
  for (int R = 0; R + 1 < 5; ++R)
    for (int C = 0; C + 1 < 3; ++C) {
      EXPECT_EQ(Grid->GetCellRect(R, C).Right, Grid->GetCellRect(R, C + 1).Left);
      EXPECT_EQ(Grid->GetCellRect(R, C).Bottom, Grid->GetCellRect(R + 1, C).Top);
    }
  Grid->SetCols(0);
  EXPECT_EQ(Grid->GetGridWidth(), 60) << "margins only";
  TVeltGridOptions Options = Grid->GetOptions();
  // The shadow adds 3 pixels to the width, even with no columns: 60 becomes 63.
  Options.Include(vgoShadow);
  Grid->SetOptions(Options);
  EXPECT_EQ(Grid->GetGridWidth(), 63);
}

TEST_F(GridGeometryTest, SizeSettersNeedTheWindowAndARowInRange) {
  Grid->SetRowHeight(0, 40);
  EXPECT_EQ(Grid->GetRowHeight(0), 18) << "no window handle yet";
  Show();
  int Changed = -1;
  // The handler records the row it is told about, so the value staying at -1 after the call for
  // row 7 of a four-row grid shows that a refused row raises no event.
  Grid->OnRowHeightChanged = [&](plat::TObject*, int Row) { Changed = Row; };
  Grid->SetRowHeight(7, 40);
  Grid->SetRowHeight(-1, 40);
  EXPECT_EQ(Changed, -1);
  // A negative height is taken as 0 rather than refused, so the event does fire for row 2.
  Grid->SetRowHeight(2, -5);
  EXPECT_EQ(Grid->GetRowHeight(2), 0);
  EXPECT_EQ(Changed, 2);
  Grid->SetRowVisible(3, false);
  Grid->SetRowHeight(3, 25);
  EXPECT_TRUE(Grid->GetRowVisible(3)) << "a positive height shows the row";
  // Rows 0 and 1 keep 18 each, row 2 was set to 0 and row 3 came back at 25, which makes 61.
  EXPECT_EQ(Grid->GetRowsH(3), 18 + 18 + 0 + 25);
}

TEST_F(GridGeometryTest, HiddenRowsInPixelsAndInMillimetres) {
  Show();
  Resize(4, 2);
  Grid->SetRowHeight(1, 30);
  // Hiding takes the row out of the running total but keeps its 30 pixels, so showing it again
  // brings the total back from 18 to 18 + 30 = 48.
  Grid->SetRowVisible(1, false);
  EXPECT_EQ(Grid->GetRowHeight(1), 30) << "pixels: the kept height";
  EXPECT_EQ(Grid->GetRowsH(1), 18);
  EXPECT_TRUE(Grid->GetRowVisible(9)) << "a bad row counts as visible";
  Grid->SetRowVisible(1, true);
  EXPECT_EQ(Grid->GetRowsH(1), 48);

  Grid->SetUnitType(utMillimeter);
  EXPECT_EQ(Grid->GetRowHeight(0), 18) << "no pixel size changes";
  // Physical sizes are pixels at 96 to the inch: 18 / 96 * 25.4 = 4.7625 mm. Hiding the row later
  // zeroes its pixel height while this value stays, and showing the row derives the 18 pixels from
  // it again.
  EXPECT_NEAR(Grid->GetPhyRowHeight(0), 18 / 96.0 * 25.4, 1e-9);
  EXPECT_NEAR(Grid->GetPhyColWidth(0), 60 / 96.0 * 25.4, 1e-9);
  EXPECT_NEAR(Grid->GetPhyLeftMargin(), 30 / 96.0 * 25.4, 1e-9);
  Grid->SetRowVisible(0, false);
  EXPECT_EQ(Grid->GetRowHeight(0), 0) << "millimetres: the pixel clone is 0";
  EXPECT_NEAR(Grid->GetPhyRowHeight(0), 18 / 96.0 * 25.4, 1e-9);
  Grid->SetRowVisible(0, true);
  EXPECT_EQ(Grid->GetRowHeight(0), 18) << "18 pixels again, no drift";
  // Row 1 is hidden and shown after each switch between inches and millimetres, so any rounding
  // that built up would move its height away from 30.
  for (int I = 0; I < 5; ++I) {
    Grid->SetUnitType(I % 2 ? utMillimeter : utInch);
    Grid->SetRowVisible(1, false);
    Grid->SetRowVisible(1, true);
  }
  EXPECT_EQ(Grid->GetRowHeight(1), 30);
  // The loop's last pass, I = 4, chose inches, so this 10.0 is a height in inches.
  Grid->SetPhyRowHeight(2, 10.0);
  EXPECT_EQ(Grid->GetRowHeight(2), TCustomVeltGrid::YInchToPixel(10.0));
}

// A row or column hidden while the unit changes comes back at the size of
// its twin that stayed shown through the same changes.
TEST_F(GridGeometryTest, HiddenSizesSurviveUnitChanges) {
  Show();
  const std::vector<TUnitType> Paths[] = {{utPixel, utMillimeter},          {utPixel, utInch},
                                          {utMillimeter, utPixel},          {utInch, utPixel},
                                          {utMillimeter, utInch},           {utInch, utMillimeter},
                                          {utPixel, utMillimeter, utInch, utPixel}, {utMillimeter, utInch, utPixel, utMillimeter}};
  for (const auto& Path : Paths) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<int>(Path.begin(), Path.end())));
    Resize(4, 4);
    Grid->SetUnitType(Path.front());
    // Row and column 1 are the twins that stay shown; index 2 gets the same size and is then
    // hidden for the whole path.
    for (int I : {1, 2}) {
      Grid->SetRowHeight(I, 40);
      Grid->SetColWidth(I, 90);
    }
    Grid->SetRowVisible(2, false);
    Grid->SetColVisible(2, false);
    for (size_t I = 1; I < Path.size(); ++I) Grid->SetUnitType(Path[I]);
    Grid->SetRowVisible(2, true);
    Grid->SetColVisible(2, true);
    EXPECT_EQ(Grid->GetRowHeight(2), Grid->GetRowHeight(1));
    EXPECT_EQ(Grid->GetColWidth(2), Grid->GetColWidth(1));
    // Equality alone would also hold if both twins had collapsed to 0; these floors, below the 40
    // and 90 set above, rule that out.
    EXPECT_GT(Grid->GetRowHeight(2), 30);
    EXPECT_GT(Grid->GetColWidth(2), 80);
    EXPECT_DOUBLE_EQ(Grid->GetPhyRowHeight(2), Grid->GetPhyRowHeight(1));
    EXPECT_DOUBLE_EQ(Grid->GetPhyColWidth(2), Grid->GetPhyColWidth(1));
    EXPECT_EQ(Grid->GetRowsH(2), 18 + 2 * Grid->GetRowHeight(1));
    // Back to pixels, so that the next path sets its first unit from the same starting point.
    Grid->SetUnitType(utPixel);
  }
}

TEST_F(GridGeometryTest, CountSettersEmptyTheSheet) {
  Show();
  Resize(3, 3);
  Grid->Cells(1, 1)->SetText(u"x");
  Grid->SetRowHeight(0, 40);
  Grid->SetRows(3);
  EXPECT_NE(Grid->PeekCell(1, 1), nullptr) << "the same count does nothing";
  Grid->SetRows(4);
  EXPECT_EQ(Grid->PeekCell(1, 1), nullptr);
  EXPECT_EQ(Grid->GetRowHeight(0), 18);
  // Four rows at the default 18: the 40 given to row 0 went with the old sheet.
  EXPECT_EQ(Grid->GetRowsH(3), 72);
  Grid->SetRows(-1);
  EXPECT_EQ(Grid->GetRows(), 4);
  // A large sheet costs arrays, not cell objects.
  Resize(100000, 50);
  EXPECT_EQ(Grid->GetCellList()->GetCount(), 5000000);
  EXPECT_EQ(Grid->GetRowsH(99999), 1800000);
  int Objects = 0;
  // The step of 997 shares no factor with the 50 columns, so the sample of about 5,000 slots falls
  // in every column without visiting all five million.
  for (int I = 0; I < 5000000; I += 997) Objects += Grid->PeekCell(I) != nullptr;
  EXPECT_EQ(Objects, 0);
}

// A position's slot is row x column count + column in an int: counts whose
// product passes it would alias cells, and are refused before anything
// changes.
TEST_F(GridGeometryTest, CountsWhoseProductPassesTheCellStoreAreRefused) {
  Show();
  Resize(65536, 2);
  Grid->Cells(65535, 1)->SetText(u"last");
  // A changed count would have emptied the sheet, so the text still standing in the last cell
  // shows that the refused call did not rebuild it.
  auto Unchanged = [&](const char* What) {
    SCOPED_TRACE(What);
    EXPECT_EQ(Grid->GetRows(), 65536);
    EXPECT_EQ(Grid->GetCols(), 2);
    EXPECT_EQ(Grid->Cells(65535, 1)->GetText(), u"last");
  };
  try {
    // The product is 4,295,032,832, which wrapped to 32 bits would be a harmless-looking 65,536.
    Grid->SetCols(65537);
    ADD_FAILURE() << "65,536 x 65,537 cells were taken";
  } catch (const plat::ERangeError& E) {
    EXPECT_EQ(E.Message(), u"A grid of 65536 rows and 65537 columns would hold more than 2147483647 cells");
  }
  Unchanged("SetCols");
  // 2 + 32,767 columns fit an int easily, but times 65,536 rows they make 2,147,549,184 cells,
  // past the limit of 2,147,483,647.
  EXPECT_THROW(Grid->AppendCol(32767, false), plat::ERangeError);
  Unchanged("AppendCol");
  EXPECT_THROW(Grid->InsertCol(0, 2147483647), plat::ERangeError);
  Unchanged("InsertCol");
  // The new column count empties the sheet, so the marker text has to be written again.
  Grid->SetCols(1);
  Grid->Cells(65535, 0)->SetText(u"last");
  EXPECT_THROW(Grid->AppendRow(2147483647, false), plat::ERangeError) << "the sum passes an int too";
  // 65,536 + 2,147,418,112 is 2,147,483,648, one more than an int holds, so the sum itself must be
  // checked and not just the product.
  EXPECT_THROW(Grid->InsertRow(0, 2147418112, false), plat::ERangeError);
  EXPECT_EQ(Grid->GetRows(), 65536);
  // Up to the limit counts are taken.
  Grid->SetRows(1000000);
  // A million rows by 2,147 columns is 2,147,000,000 cells, under the limit; one more column would
  // make 2,148,000,000.
  Grid->SetCols(2147);
  EXPECT_EQ(Grid->GetCellList()->GetCount(), 2147000000);
  EXPECT_THROW(Grid->SetCols(2148), plat::ERangeError);
  EXPECT_EQ(Grid->GetCols(), 2147);
}

TEST_F(GridGeometryTest, RowCountFollowsAnActiveDataSet) {
  Show();
  // The form owns the data set and the source, so neither is deleted here.
  auto* Data = new plat::TMemDataSet(Form);
  Data->AddFieldDef(u"Name", plat::ftString, 20);
  Data->Open();
  Data->AppendRecord({plat::Variant(plat::UnicodeString(u"a"))});
  auto* Source = new plat::TDataSource(Form);
  Source->SetDataSet(Data);
  Grid->SetDataSource(Source);
  EXPECT_EQ(Grid->GetRows(), 1) << "the band shows the one record";
  Grid->SetRows(9);
  EXPECT_EQ(Grid->GetRows(), 1) << "the data set decides the count";
  // Detaching the source hands the row count back to the setter.
  Grid->SetDataSource(nullptr);
  Grid->SetRows(9);
  EXPECT_EQ(Grid->GetRows(), 9);
}

TEST_F(GridGeometryTest, MarginsSpacesAndBands) {
  Show();
  Grid->SetLeftMargin(12);
  EXPECT_EQ(Grid->GetLeftMargin(), 12);
  // The margin of 12 plus the default left space of 10.
  EXPECT_EQ(Grid->GetCellRect(0, 0).Left, 12 + 10);
  Grid->SetPhyTopMargin(5.0);
  EXPECT_EQ(Grid->GetTopMargin(), 5);
  // A negative space is ignored and the 10 stays, unlike the negative title width below, which
  // becomes 0.
  Grid->SetLeftSpace(-1);
  EXPECT_EQ(Grid->GetLeftSpace(), 10);
  Grid->SetLeftSpace(4);
  EXPECT_EQ(Grid->GetOffx(), 4);
  Grid->SetGridType(gtExcel);
  double Phy = Grid->GetPhyLeftMargin();
  Grid->SetLeftMargin(20);
  EXPECT_EQ(Grid->GetLeftMargin(), 0) << "no margins on a spreadsheet grid";
  EXPECT_EQ(Grid->GetPhyLeftMargin(), Phy);
  Grid->SetTitleWidth(-5);
  EXPECT_EQ(Grid->GetTitleWidth(), 0);
  EXPECT_EQ(Grid->GetLeftSpace(), 0) << "the band takes the space's place";
  Grid->SetTitleWidth(50);
  // On a spreadsheet grid margin and left space both read 0, so the first cell starts right where
  // the 50-pixel band ends.
  EXPECT_EQ(Grid->GetCellRect(0, 0).Left, 50);

  Resize(4, 2);
  Grid->SetFooterRows(1);
  // One of the four rows is the footer, so a request for five title rows is cut to the three that
  // remain.
  Grid->SetTitleRows(5);
  EXPECT_EQ(Grid->GetTitleRows(), 3);
  EXPECT_TRUE(Grid->GetColumnUserDefined());
}

TEST_F(GridGeometryTest, NeighboursOfHiddenRuns) {
  Show();
  Resize(7, 2);
  for (int R : {3, 4}) Grid->SetRowVisible(R, false);
  // With rows 3 and 4 hidden, the run is found from its visible neighbours: from row 5 upwards it
  // starts at 3, from row 2 downwards it ends at 4.
  EXPECT_EQ(Grid->GetPriorVisibleRow(4), 2);
  EXPECT_EQ(Grid->GetFirstNoHeightRow(5), 3);
  EXPECT_EQ(Grid->GetLastNoHeightRow(2), 4);
  EXPECT_EQ(Grid->GetNextVisibleRow(3), 5);
  for (int R : {0, 1, 2}) Grid->SetRowVisible(R, false);
  // Rows 0 to 4 are hidden now; with no visible row to find, the search returns the row it was
  // given, as it does for column 0 below.
  EXPECT_EQ(Grid->GetPriorVisibleRow(4), 4) << "nothing shown above";
  Grid->SetColVisible(0, false);
  EXPECT_EQ(Grid->GetNextVisibleCol(0), 1);
  EXPECT_EQ(Grid->GetPriorVisibleCol(0), 0);
}
