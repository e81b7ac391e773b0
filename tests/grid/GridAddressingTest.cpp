/*
 * Checks how the grid turns slot indexes, rows and columns into cells, sizes, labels and focus
 * answers. A slot index counts cells row by row, so row and column are its quotient and remainder
 * by the column count. The tests share the fixture's grid, which starts as 4 rows of 18 by 4
 * columns of 60, and the expected numbers follow from that unless a test resizes it. Several
 * checks build on the state left by the lines before them, so their order matters.
 */
#include "grid/GridFixture.h"
#include "grid/SheetGeometry.h"
#include "grid/GridInternals.h"
#include "grid/VeltColumn.h"

using namespace velt;
using velt::testing::GridFixture;

using GridAddressingTest = GridFixture;

TEST_F(GridAddressingTest, SlotIndexesAndTheOneClamp) {
  Resize(5, 3);
  // With 3 columns, index 7 is 7 / 3 = row 2 and 7 % 3 = column 1; a negative index gives -1 for
  // both.
  EXPECT_EQ(Grid->GetRowByIndex(7), 2);
  EXPECT_EQ(Grid->GetColByIndex(7), 1);
  EXPECT_EQ(Grid->GetRowByIndex(-1), -1);
  EXPECT_EQ(Grid->GetColByIndex(-1), -1);
  struct {
    int Row, Col;
    bool Error;
  } Cases[] = {{0, 0, false}, {4, 2, false}, {5, 0, true}, {0, 3, true}, {-1, 0, true}, {0, -1, true}};
  for (const auto& C : Cases) EXPECT_EQ(Grid->ErrorRowCol(C.Row, C.Col), C.Error) << C.Row << "," << C.Col;
  // With no columns there is nothing to divide an index by, so the lookup has to answer -1.
  Grid->SetCols(0);
  EXPECT_TRUE(Grid->ErrorRow(0)) << "no columns, no row either";
  EXPECT_EQ(Grid->GetRowByIndex(3), -1);
}

TEST_F(GridAddressingTest, CurrentCellReadsResetOutOfRangeValues) {
  // No public move leaves the current cell outside the grid: the state is
  // made through the view state's own setter.
  TGridInternals::View(*Grid).MoveTo(9, 2);
  // The read itself writes -1 back into the view state, which the next line checks; the column, 2,
  // is in range and stays.
  EXPECT_EQ(Grid->GetRealRow(), -1);
  EXPECT_EQ(Grid->ViewState().Row(), -1);
  EXPECT_EQ(Grid->GetRealCol(), 2);
  EXPECT_EQ(Grid->GetSelCell(), nullptr);
  // Only the row moves, so the current cell becomes (1, 2) with the column kept from before.
  TGridInternals::View(*Grid).MoveToRow(1);
  TCellInfo* Sel = Grid->GetSelCell();
  ASSERT_NE(Sel, nullptr);
  EXPECT_EQ(Sel, Grid->PeekCell(1, 2)) << "created on demand";
  // The area now covers rows 0 to 1 and columns 1 to 2, so the current cell (1, 2) lies under its
  // owner (0, 1).
  Grid->Cells(0, 1)->SetRows(2);
  Grid->Cells(0, 1)->SetCols(2);
  EXPECT_EQ(Grid->GetSelCell(), Grid->PeekCell(0, 1)) << "a covered current cell gives its owner";
  int R = 1, C = 2;
  Grid->GetRealRowCol(R, C);
  EXPECT_EQ(R, 0);
  EXPECT_EQ(C, 1);
  // Index 6 is the covered cell (1, 2) and index 1 its owner (0, 1), so they share a rectangle;
  // index 15 is (3, 3), outside the area.
  EXPECT_TRUE(Grid->EqualCellRect(1 * 4 + 2, 0 * 4 + 1));
  EXPECT_FALSE(Grid->EqualCellRect(3 * 4 + 3, 0 * 4 + 1));
  Grid->Init();
  EXPECT_EQ(Grid->ViewState().Row(), -1);
  EXPECT_EQ(Grid->ViewState().Col(), -1);
}

TEST_F(GridAddressingTest, SizesAndTotals) {
  EXPECT_EQ(Grid->GetRowsH(-1), 0);
  EXPECT_EQ(Grid->GetRowsH(4), 0);
  EXPECT_EQ(Grid->GetColsW(-1), 0);
  EXPECT_EQ(Grid->GetInnerWidth(), 240);
  EXPECT_EQ(Grid->GetInnerHeight(), 72);
  EXPECT_EQ(Grid->GetRowHeight(9), 0);
  EXPECT_DOUBLE_EQ(Grid->GetPhyRowHeight(0), 18);
  EXPECT_DOUBLE_EQ(Grid->GetPhyColWidth(3), 60);
  EXPECT_DOUBLE_EQ(Grid->GetPhyColWidth(4), 0);
  // A hidden row keeps its height but adds nothing to the totals.
  Grid->SetRowVisible(1, false);
  // The total includes the row asked for: rows 0 to 3 less the hidden one give 3 * 18 = 54.
  EXPECT_EQ(Grid->GetRowsH(3), 54);
  EXPECT_EQ(Grid->GetRowHeight(1), 18);
  EXPECT_EQ(Grid->GetCellRect(1, 0).Height(), 0);
  // Column totals renumber the columns too.
  Grid->Columns(2)->TotalWidth = 0;
  // The zeroed total must be rebuilt from the widths: columns 0 to 2 give 3 * 60 = 180.
  Grid->CalTotalWH(2, 0);
  EXPECT_EQ(Grid->GetColsW(2), 180);
  EXPECT_EQ(Grid->GetShadowWidth(), 0);
  TVeltGridOptions O = Grid->GetOptions();
  O.Include(vgoShadow);
  Grid->SetOptions(O);
  EXPECT_EQ(Grid->GetShadowWidth(), 3);
  EXPECT_EQ(Grid->GetGridWidth(), 240 + 60 + 3);
  Grid->SetGridType(gtExcel);
  EXPECT_EQ(Grid->GetShadowWidth(), 0) << "only invoice grids have a shadow";
}

TEST_F(GridAddressingTest, MergedAreasMoveTheRepaintEdge) {
  Show();
  EXPECT_EQ(Grid->GetMinColsW(2), 120);
  Grid->Cells(1, 0)->SetCols(3);
  EXPECT_EQ(Grid->GetMinColsW(2), 0) << "the area reaching into column 2 starts at column 0";
  EXPECT_EQ(Grid->GetMinRowsH(1), 18);
  // This area covers rows 0 to 2 of column 3, so the edge for row 2 moves up to the top of row 0.
  Grid->Cells(0, 3)->SetRows(3);
  EXPECT_EQ(Grid->GetMinRowsH(2), 0);
}

TEST_F(GridAddressingTest, LabelsAndEditRectangles) {
  EXPECT_EQ(Grid->GetCellLabel(0, 0), u"A1");
  // Column letters run on after Z: 25 is Z, 26 is AA, 27 is AB. The row is shown counting from 1,
  // and the label needs no such cell in the grid.
  EXPECT_EQ(Grid->GetCellLabel(9, 27), u"AB10");
  EXPECT_EQ(Grid->GetCellLabel(-1, 0), u"");
  plat::TRect R = Grid->CellEditRect(1, 1);
  EXPECT_EQ(R.Left, Grid->GetCellRect(1, 1).Left + 1);
  EXPECT_EQ(R.Top, Grid->GetCellRect(1, 1).Top + 1);
  EXPECT_TRUE(Grid->CellCanSetFocus(5, false));
  EXPECT_FALSE(Grid->CellCanSetFocus(16, false));
  // Index 5 is row 1, column 1, the row this handler refuses; it is asked only when the second
  // argument is true.
  Grid->OnBeforeEnterCell = [](plat::TObject*, int Row, int, bool& Can) { Can = Row != 1; };
  EXPECT_FALSE(Grid->CellCanSetFocus(5, true));
  EXPECT_TRUE(Grid->CellCanSetFocus(5, false)) << "the paint pipeline does not ask";
}

TEST_F(GridAddressingTest, HooksOfTheHigherLibraries) {
  EXPECT_NO_THROW(Grid->CellSetting(0, 0)) << "no hook installed: nothing happens";
  std::vector<std::pair<int, TVeltColumn*>> Calls;
  TCustomVeltGrid::FormatDialogHook = [&](TCustomVeltGrid*, int Row, int, TVeltColumn* C) { Calls.push_back({Row, C}); };
  Grid->CellSetting(2, 1);
  // A position outside the grid never reaches the hook, which is why two calls are expected from
  // three requests.
  Grid->CellSetting(9, 9);
  Grid->ColumnSetting(Grid->Columns(3));
  // The hook belongs to the class, not to one grid, and captures a local vector, so it is cleared
  // before an assertion can leave the test.
  TCustomVeltGrid::FormatDialogHook = nullptr;
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[0], std::make_pair(2, static_cast<TVeltColumn*>(nullptr)));
  EXPECT_EQ(Calls[1].second, Grid->Columns(3));
  TCustomVeltGrid::PagesRectHook = [](TCustomVeltGrid*, std::vector<plat::TRect>& P) { P.assign(2, plat::TRect(0, 0, 5, 5)); };
  Grid->GetPages();
  TCustomVeltGrid::PagesRectHook = nullptr;
  EXPECT_EQ(Grid->GetPagesList().size(), 2u);
}

TEST_F(GridAddressingTest, InternalEndUpdateAsksNoRecalculation) {
  int Runs = Grid->Geometry().DeferredRuns();
  Grid->BeginUpdate();
  Grid->InternalEndUpdate();
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
  EXPECT_EQ(Grid->Geometry().DeferredRuns(), Runs + 1);
  // An unmatched call leaves the count at 0 instead of taking it negative.
  Grid->InternalEndUpdate();
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
}

TEST_F(GridAddressingTest, FocusRoutines) {
  EXPECT_EQ(GetTopParentForm(Grid), Form);
  EXPECT_EQ(GetTopParentForm(nullptr), nullptr);
  TVeltGrid Orphan(nullptr);
  EXPECT_EQ(GetTopParentForm(&Orphan), nullptr);
  EXPECT_FALSE(ControlCanFocus(&Orphan));
  EXPECT_FALSE(ControlCanFocus(Grid)) << "the form is hidden";
  Show();
  EXPECT_TRUE(ControlCanFocus(Grid));
  Grid->SetEnabled(false);
  EXPECT_FALSE(ControlCanFocus(Grid));
}
