/*
 * Checks the selected area of a grid: how its corners are ordered, how it grows over merged
 * blocks, what it repaints, and what deleting its content changes. SelectCells is the usual entry;
 * its result is read back through GetSelectionArea, the pointer state and the current cell. An
 * area whose Row1 is -1 means that nothing is selected. Repaint checks first call Settle to empty
 * the paint queue, so that PendingPaint reports what happened after it.
 */
#include <vector>

#include "grid/GridFixture.h"
#include "grid/input/GridPointer.h"
#include "platform/windows/WinApi.h"

using namespace velt;
using velt::testing::GridFixture;

namespace {
// Compares the corners in the order given, without sorting them, so 5,5,2,2 does not equal
// 2,2,5,5. The checks on FOldSelectionArea depend on that.
bool Equal(const TCellArea& A, int R1, int C1, int R2, int C2) {
  return A.Row1 == R1 && A.Col1 == C1 && A.Row2 == R2 && A.Col2 == C2;
}
// Text for failure messages. The tests call it as ::Show because the fixture's own Show hides this
// one inside the class.
std::string Show(const TCellArea& A) {
  return "(" + std::to_string(A.Row1) + "," + std::to_string(A.Col1) + ")-(" + std::to_string(A.Row2) + "," +
         std::to_string(A.Col2) + ")";
}
}  // namespace

class SelectionTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Grid->SetBounds(0, 0, 620, 460);
    Show();
    Resize(10, 8);
  }
  using GridFixture::Show;
  // Whether a repaint is pending in the grid's window.
  bool PendingPaint() {
    // Passing false leaves the update region as it is, so asking does not disturb a pending paint.
    plat::TRect R;
    return plat::GetUpdateRect(Grid->GetHandle(), &R, false) && !R.IsEmpty();
  }
  void Settle() { plat::HeadlessHost::RunUntilIdle(); }
};

TEST_F(SelectionTest, CornersAreNormalisedAndKeptAsGiven) {
  EXPECT_EQ(Grid->GetSelectionArea().Row1, -1) << "no area at first";
  Grid->SelectCells(5, 5, 2, 2);
  EXPECT_TRUE(Equal(Grid->GetSelectionArea(), 2, 2, 5, 5)) << ::Show(Grid->GetSelectionArea());
  // The old area keeps the corners as the caller gave them, while the selection area holds them
  // sorted.
  EXPECT_TRUE(Equal(Grid->Pointer().FOldSelectionArea, 5, 5, 2, 2));
  EXPECT_EQ(Grid->Pointer().State, gsSelection);
  EXPECT_TRUE(Grid->Selected(2, 2));
  EXPECT_TRUE(Grid->Selected(5, 5));
  EXPECT_FALSE(Grid->Selected(6, 5));
  EXPECT_FALSE(Grid->Selected(5, 1));
  EXPECT_EQ(Grid->ViewState().Row(), 2) << "the current cell moved into the area, to its top-left";
  EXPECT_EQ(Grid->ViewState().Col(), 2);
  plat::TRect R = Grid->GetSelRect();
  EXPECT_EQ(R, plat::TRect(Grid->GetCellRect(2, 2).Left, Grid->GetCellRect(2, 2).Top, Grid->GetCellRect(5, 5).Right,
                           Grid->GetCellRect(5, 5).Bottom));
}

// With 10 rows and 8 columns, row 10 and column 8 are one past the end. One bad corner is enough
// to reject the call, and the earlier area must survive in both records.
TEST_F(SelectionTest, BadCornersChangeNothing) {
  Grid->SelectCells(1, 1, 2, 2);
  struct {
    int R1, C1, R2, C2;
  } Bad[] = {{-1, 0, 2, 2}, {0, 0, 10, 2}, {0, 8, 1, 1}, {0, 0, 0, -1}};
  for (const auto& B : Bad) {
    Grid->SelectCells(B.R1, B.C1, B.R2, B.C2);
    EXPECT_TRUE(Equal(Grid->GetSelectionArea(), 1, 1, 2, 2));
    EXPECT_TRUE(Equal(Grid->Pointer().FOldSelectionArea, 1, 1, 2, 2));
  }
  TVeltGrid Empty(Form);
  Empty.SetParent(Form);
  // Without rows even 0,0 is out of range.
  Empty.SetRows(0);
  Empty.SelectCells(0, 0, 0, 0);
  EXPECT_EQ(Empty.GetSelectionArea().Row1, -1);
}

TEST_F(SelectionTest, TheCurrentCellInsideTheAreaStaysAndNoEventsFire) {
  Grid->SetRow(3);
  Grid->SetCol(3);
  int Events = 0;
  Grid->OnLeaveCell = [&](plat::TObject*, int, int) { ++Events; };
  Grid->OnAfterEnterCell = [&](plat::TObject*, int, int) { ++Events; };
  Grid->OnBeforeEnterCell = [&](plat::TObject*, int, int, bool&) { ++Events; };
  Grid->SelectCells(1, 1, 4, 4);
  EXPECT_EQ(Grid->ViewState().Row(), 3);
  EXPECT_EQ(Grid->ViewState().Col(), 3);
  // The current cell 3,3 lies outside this area, so it moves to the top-left corner 6,6, yet
  // without asking or telling the handlers.
  Grid->SelectCells(6, 6, 7, 7);
  EXPECT_EQ(Grid->ViewState().Row(), 6);
  EXPECT_EQ(Grid->GetRow(), 6) << "the focus index follows";
  EXPECT_EQ(Grid->GetCol(), 6);
  EXPECT_EQ(Events, 0);
}

TEST_F(SelectionTest, AreasGrowOverMergedBlocksUntilNoneCrosses) {
  // B is listed before A, and only the growth over A makes the area touch
  // B.
  Grid->MergeCells(3, 1, 4, 2);  // B
  // Selecting 1,2 to 1,3 touches A and grows to 1,2 to 3,3. That now reaches 3,2 inside B, so it
  // grows again to 1,1 to 4,3. A single pass over the blocks in list order would miss B.
  Grid->MergeCells(1, 3, 3, 3);  // A
  Grid->MergeCells(7, 6, 8, 7);  // far away
  struct {
    int R1, C1, R2, C2;
    TCellArea Expected;
  } Cases[] = {
      {1, 2, 1, 3, {1, 1, 4, 3}},  // touches A, then B
      {4, 2, 4, 2, {3, 1, 4, 2}},  // one covered cell: the whole of B
      {0, 0, 0, 2, {0, 0, 0, 2}},  // touches nothing
      {8, 5, 8, 6, {7, 5, 8, 7}},
      {0, 0, 9, 7, {0, 0, 9, 7}},
  };
  for (const auto& K : Cases) {
    TCellArea A = Grid->InternalGetSelection(K.R1, K.C1, K.R2, K.C2);
    EXPECT_TRUE(Equal(A, K.Expected.Row1, K.Expected.Col1, K.Expected.Row2, K.Expected.Col2)) << ::Show(A);
    // Clears the area left by the case before, so each SelectCells starts afresh. The corners are
    // then passed in reverse to show that growth does not depend on their order.
    Grid->ClearSelection();
    Grid->SelectCells(K.R2, K.C2, K.R1, K.C1);
    A = Grid->GetSelectionArea();
    EXPECT_TRUE(Equal(A, K.Expected.Row1, K.Expected.Col1, K.Expected.Row2, K.Expected.Col2)) << ::Show(A);
  }
}

TEST_F(SelectionTest, SelectingTheSameAreaAgainRepaintsNothing) {
  Grid->SelectCells(1, 1, 2, 3);
  EXPECT_TRUE(PendingPaint());
  Settle();
  EXPECT_FALSE(PendingPaint());
  Grid->SelectCells(2, 3, 1, 1);
  EXPECT_FALSE(PendingPaint()) << "the same area, corners swapped";
  // Had the second call been recorded, this would read 2,3,1,1.
  EXPECT_TRUE(Equal(Grid->Pointer().FOldSelectionArea, 1, 1, 2, 3)) << "nothing recorded either";
}

TEST_F(SelectionTest, TheTintCoversExactlyTheArea) {
  Settle();
  // Sampled from a cell well away from the area, as the colour of an unselected cell.
  long long Plain = CellCentreColour(8, 6);
  Grid->SelectCells(2, 2, 3, 4);
  Settle();
  // Covers the area and one cell around it on each side, so a tint that spills over the border is
  // noticed.
  for (int R = 1; R <= 4; ++R)
    for (int C = 1; C <= 5; ++C) {
      bool In = R >= 2 && R <= 3 && C >= 2 && C <= 4;
      bool Current = R == 2 && C == 2;
      if (Current) continue;  // the current cell keeps its own look
      if (In)
        EXPECT_NE(CellCentreColour(R, C), Plain) << R << "," << C;
      else
        EXPECT_EQ(CellCentreColour(R, C), Plain) << R << "," << C;
    }
  Grid->ClearSelection();
  Settle();
  EXPECT_EQ(CellCentreColour(3, 4), Plain) << "cleared";
}

TEST_F(SelectionTest, ClearingWithoutAnAreaDoesNothing) {
  Settle();
  Grid->ClearSelection();
  EXPECT_FALSE(PendingPaint());
  EXPECT_EQ(Grid->Pointer().State, gsNormal);
  Grid->SelectCells(1, 1, 2, 2);
  Settle();
  // Here an area does exist, so clearing it must ask for a repaint and reset the state, the area
  // and the selection end together.
  Grid->InternalClearSelection();
  EXPECT_TRUE(PendingPaint());
  EXPECT_EQ(Grid->Pointer().State, gsNormal);
  EXPECT_EQ(Grid->GetSelectionArea().Row1, -1);
  EXPECT_EQ(Grid->ViewState().SelEnd().Col, -1);
}

TEST_F(SelectionTest, RowSelectSpansWholeRows) {
  Grid->SelectRow();
  EXPECT_EQ(Grid->GetSelectionArea().Row1, -1) << "not in row-select mode";
  Option(vgoRowSelect, true);
  EXPECT_EQ(Grid->GetSelectionArea().Row1, -1) << "no current cell, no row";
  EXPECT_EQ(Grid->Pointer().State, gsNormal);
  // The columns asked for are 3 to 5, but the mode widens them to 0 to 7 and keeps the rows.
  Grid->SelectCells(2, 3, 4, 5);
  EXPECT_TRUE(Equal(Grid->GetSelectionArea(), 2, 0, 4, 7));
  Grid->SetRow(6);
  EXPECT_TRUE(Equal(Grid->GetSelectionArea(), 6, 0, 6, 7)) << "the current row";
  EXPECT_EQ(Grid->Pointer().State, gsSelection);
  Grid->MergeCells(6, 2, 7, 3);
  // The merge came after the row was selected, so the selection is made again to take in row 7.
  Grid->SelectRow();
  EXPECT_TRUE(Equal(Grid->GetSelectionArea(), 6, 0, 7, 7)) << "grown over the block below";
  Option(vgoRowSelect, false);
}

TEST_F(SelectionTest, SelRectStopsAtTheFrozenBand) {
  Grid->SetGridType(gtExcel);
  Resize(100, 6);
  Grid->SetFixRowCount(2);
  // Rows 3 to 40 lie below the two frozen rows; scrolling then pushes the first of them behind the
  // band.
  Grid->SelectCells(3, 1, 40, 2);
  for (int I = 0; I < 5; ++I) plat::SendMessage(Grid->GetHandle(), plat::WM_VSCROLL, plat::SB_LINEDOWN, 0);
  int First = Grid->ViewState().LeftTop().Row;
  // Without this the selection's top row would still be in view and the next checks would prove
  // nothing about the band.
  ASSERT_GT(First, 3);
  plat::TRect R = Grid->GetSelRect();
  EXPECT_EQ(R.Top, Grid->GetCellRect(First, 1).Top) << "starts at the first scrolling row";
  EXPECT_GE(R.Top, Grid->GetTopFixSpace());
  EXPECT_EQ(R.Bottom, Grid->GetCellRect(40, 2).Bottom);
  Grid->ClearSelection();
  Grid->SetRow(-1);
  EXPECT_TRUE(Grid->GetSelRect().IsEmpty()) << "no area, no current cell";
}

TEST_F(SelectionTest, DeleteSelectionClearsWritableCellObjectsOnly) {
  // Fills rows 0 to 3 and columns 0 to 2 but leaves 2,2 without a cell object, so the deletion can
  // be seen not to create one.
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 3; ++C)
      if (!(R == 2 && C == 2)) Grid->Cells(R, C)->SetText(u"x");
  Grid->Cells(1, 1)->SetReadOnly(true);
  std::vector<std::pair<int, int>> Changed;
  Grid->OnChange = [&](plat::TObject*, int R, int C) { Changed.emplace_back(R, C); };
  Grid->SelectCells(1, 0, 2, 2);
  Option(vgoEditing, false);
  Grid->DeleteSelection();
  EXPECT_TRUE(Changed.empty()) << "without vgoEditing nothing";
  Option(vgoEditing, true);
  int Before = 0;
  for (int I = 0; I < Grid->GetCellList()->GetCount(); ++I) Before += Grid->PeekCell(I) ? 1 : 0;
  Grid->DeleteSelection();
  // The area holds six positions. 1,1 is read-only and 2,2 has no object, which leaves four
  // changes, reported row by row.
  std::vector<std::pair<int, int>> Expected{{1, 0}, {1, 2}, {2, 0}, {2, 1}};
  EXPECT_EQ(Changed, Expected);
  EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"x") << "read-only kept";
  EXPECT_EQ(Grid->Cells(2, 1)->GetText(), u"");
  EXPECT_EQ(Grid->Cells(0, 0)->GetText(), u"x") << "outside the area";
  EXPECT_FALSE(Grid->PeekCell(2, 2)) << "no object made for an empty position";
  int After = 0;
  for (int I = 0; I < Grid->GetCellList()->GetCount(); ++I) After += Grid->PeekCell(I) ? 1 : 0;
  EXPECT_EQ(After, Before);
  // Updates begun during the deletion must also be ended, or the count would stay above zero.
  EXPECT_EQ(Grid->GetUpdateCount(), 0);

  // Without an area: the current cell alone.
  Grid->ClearSelection();
  Grid->SetRow(3);
  Grid->SetCol(1);
  Changed.clear();
  Grid->DeleteSelection();
  EXPECT_EQ(Changed, (std::vector<std::pair<int, int>>{{3, 1}}));
  EXPECT_EQ(Grid->Cells(3, 0)->GetText(), u"x");
  // Moves to 5,1, below the filled rows, where no object exists.
  Grid->SetRow(5);
  Changed.clear();
  Grid->DeleteSelection();
  EXPECT_TRUE(Changed.empty()) << "a current position without an object";
}

TEST_F(SelectionTest, DeleteSelectionStandsForTheOwnerOfACoveredCurrentCell) {
  Grid->MergeCells(1, 1, 2, 2);
  Grid->Cells(1, 1)->SetText(u"block");
  Option(vgoEditing, true);
  // 2,2 is covered by the block, so both the cleared text and the change event must name the owner
  // 1,1.
  Grid->SetRow(2);
  Grid->SetCol(2);
  Grid->ClearSelection();
  std::vector<std::pair<int, int>> Changed;
  Grid->OnChange = [&](plat::TObject*, int R, int C) { Changed.emplace_back(R, C); };
  Grid->DeleteSelection();
  EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"");
  EXPECT_EQ(Changed, (std::vector<std::pair<int, int>>{{1, 1}}));
}

TEST_F(SelectionTest, SelectionIsActiveWhileTheGridHasTheFocus) {
  Grid->SetFocus();
  EXPECT_TRUE(Grid->IsSelectionActive());
  TVeltGrid Other(Form);
  Other.SetParent(Form);
  Other.SetFocus();
  EXPECT_FALSE(Grid->IsSelectionActive());
}
