// Big-sheet paths: deleting a run of rows in one pass, hiding rows inside an
// update block, and merged blocks painted across frozen columns.

#include <gtest/gtest.h>

#include <algorithm>

#include "grid/GridFixture.h"

using namespace velt;
using velt::testing::GridFixture;

namespace {

// Puts a grid through bulk work and checks the result against one reached another way. For row
// deletes, Fill builds the same sheet in two grids and Picture turns each into text, so one
// DeleteRows call is measured against repeated DeleteRow calls. The hiding test reads running
// heights while an update block is open and again after it closes. The two frame tests scroll a
// red-framed merged block under a frozen column or row, let it repaint and count red pixels.
class BigSheet : public GridFixture {
 protected:
  // A sheet of 12 x 4 with a text in every cell of rows 0..9, a merged
  // block over rows 3..5 and another over rows 8..9.
  static void Fill(TVeltGrid* G) {
    // Sets sizes, texts and merges but clears nothing first. Whatever the previous case left goes
    // into the next one, on both grids alike as long as that case passed.
    G->SetRows(12);
    G->SetCols(4);
    for (int R = 0; R < 10; ++R)
      for (int C = 0; C < 4; ++C) G->Cells(R, C)->SetText(plat::IntToStr(R * 10 + C));
    G->MergeCells(3, 1, 5, 2);
    G->MergeCells(8, 0, 9, 3);
  }
  static plat::UnicodeString Picture(TVeltGrid* G) {
    plat::UnicodeString S;
    for (int R = 0; R < G->GetRows(); ++R) {
      for (int C = 0; C < G->GetCols(); ++C) {
        TCellInfo* Cell = G->PeekCell(R, C);
        S += Cell ? Cell->GetText() : plat::UnicodeString(u"-");
        // The block merged from (3, 1) to (5, 2) adds [3x2] at its first cell; a cell that is not
        // drawn adds the merge row and column it points to, so a stale link shows as a text
        // difference.
        if (Cell && (Cell->GetRows() > 1 || Cell->GetCols() > 1))
          S += u"[" + plat::IntToStr(Cell->GetRows()) + u"x" + plat::IntToStr(Cell->GetCols()) + u"]";
        if (Cell && !Cell->GetNeedDraw())
          S += u"^" + plat::IntToStr(Cell->GetMergeRow()) + u"," + plat::IntToStr(Cell->GetMergeCol());
        S += u" ";
      }
      // GetRowsH is a running sum over rows 0 to R, so one wrong height shows in the lines below
      // it too.
      S += u"|" + plat::IntToStr(G->GetRowsH(R)) + u"\n";
    }
    return S;
  }
};

}  // namespace

TEST_F(BigSheet, DeleteRowsLeavesWhatSingleDeletesLeave) {
  Show();
  auto* Twin = new TVeltGrid(Form);
  Twin->SetParent(Form);
  Twin->SetBounds(0, 250, 300, 200);
  plat::HeadlessHost::RunUntilIdle();
  // CurRow is tried inside, just below and farther below the deleted run: with rows 2 and 3
  // deleted, 2, 4 and 7. That run also cuts the top row off the block over rows 3..5, while {4, 3,
  // 3} takes its last two.
  struct {
    int Row, Count, CurRow;
  } Cases[] = {
      {0, 3, 1}, {0, 3, 5}, {2, 2, 2}, {2, 2, 4}, {2, 2, 7}, {4, 3, 3},  // through merged blocks
      {7, 5, 9}, {9, 50, 11}, {11, 1, 11}, {20, 2, 0},                  // to the end, clamped
      {0, 12, 3}, {0, 40, 3},                                            // every row
  };
  for (const auto& K : Cases) {
    int Entered[2] = {0, 0};
    TVeltGrid* Grids[2] = {Grid, Twin};
    for (int I = 0; I < 2; ++I) {
      TVeltGrid* G = Grids[I];
      // The handler of the previous case refers to that case's Entered, which is gone by now, so
      // it must be detached before Fill or SetFocusCell can move the current cell.
      G->OnAfterEnterCell = nullptr;
      Fill(G);
      G->SetFocusCell(K.CurRow, 1);
      G->OnAfterEnterCell = [&Entered, I](plat::TObject*, int, int) { ++Entered[I]; };
    }
    Grid->DeleteRows(K.Row, K.Count);
    // Single deletes of the same rows: those from the clamped row on.
    const int Row = std::min(K.Row, Twin->GetRows() - 1), Singles = std::min(K.Count, Twin->GetRows() - Row);
    // The index stays the same because the rows below move up into it. {9, 50, 11} gives min(50,
    // 12 - 9) = 3 deletes at row 9; {20, 2, 0} gives one at row 11.
    for (int N = 0; N < Singles; ++N) Twin->DeleteRow(Row);
    SCOPED_TRACE(::testing::Message() << "DeleteRows(" << K.Row << ", " << K.Count << ") current " << K.CurRow);
    EXPECT_EQ(Grid->GetRows(), Twin->GetRows());
    EXPECT_EQ(Picture(Grid), Picture(Twin));
    EXPECT_EQ(Grid->ViewState().Row(), Twin->ViewState().Row());
    EXPECT_EQ(Grid->ViewState().Col(), Twin->ViewState().Col());
    EXPECT_EQ(Grid->GetMergeCells()->GetCount(), Twin->GetMergeCells()->GetCount());
    // The cell list keeps one slot per position, so removing too few or too many slots for the run
    // shows here.
    EXPECT_EQ(Grid->GetCellList()->GetCount(), Grid->GetRows() * Grid->GetCols());
    EXPECT_LE(Entered[0], 1) << "one event for the whole run";
    if (Grid->ViewState().Row() >= 0) {
      // Single deletes may raise the event several times, so only whether it came at all is
      // compared.
      EXPECT_EQ(Entered[0] > 0, Entered[1] > 0) << "the current cell moved";
    }
  }
  Grid->OnAfterEnterCell = nullptr;
  Twin->OnAfterEnterCell = nullptr;
}

TEST_F(BigSheet, HidesInAnUpdateBlockReadRightInsideAndAfter) {
  Show();
  Resize(1000, 3);
  int Events = 0;
  Grid->OnRowVisibleChanged = [&Events](plat::TObject*, int) { ++Events; };
  const int H = Grid->GetRowHeight(0);
  Grid->BeginUpdate();
  for (int R = 10; R < 1000; R += 10) Grid->SetRowVisible(R, false);
  // R runs over 10, 20 .. 990, which is 99 rows; the events arrive inside the block, not at its
  // end.
  EXPECT_EQ(Events, 99);
  EXPECT_EQ(Grid->GetRowsH(10), 10 * H) << "a hidden row adds nothing";
  EXPECT_EQ(Grid->GetRowsH(999), (1000 - 99) * H) << "the totals are summed when read";
  Grid->SetRowHeight(1, 3 * H);
  EXPECT_EQ(Grid->GetRowsH(1), 4 * H);
  Grid->EndUpdate();
  // Row 1 grew from H to 3 * H, hence the 2 added to the 901 visible rows.
  EXPECT_EQ(Grid->GetRowsH(999), (1000 - 99 + 2) * H);
  EXPECT_FALSE(Grid->GetRowVisible(990));
  // Events is a local captured by reference, so the handler must not outlive this body.
  Grid->OnRowVisibleChanged = nullptr;
}

TEST_F(BigSheet, MergedFramesStayOffTheFrozenColumn) {
  Form->SetBounds(0, 0, 640, 480);
  Grid->SetBounds(0, 0, 600, 440);
  Grid->SetGridType(gtExcel);
  Resize(30, 40);
  Grid->SetFixColCount(1);
  Show();
  Grid->MergeCells(2, 1, 21, 15);
  // A red frame round the block: each outer position carries its side.
  for (int C = 1; C <= 15; ++C) {
    Grid->Cells(2, C)->SetTopFrame(true);
    Grid->Cells(2, C)->SetTopFrameColor(plat::clRed);
    Grid->Cells(21, C)->SetBottomFrame(true);
    Grid->Cells(21, C)->SetBottomFrameColor(plat::clRed);
  }
  for (int R = 2; R <= 21; ++R) {
    Grid->Cells(R, 1)->SetLeftFrame(true);
    Grid->Cells(R, 1)->SetLeftFrameColor(plat::clRed);
    Grid->Cells(R, 15)->SetRightFrame(true);
    Grid->Cells(R, 15)->SetRightFrameColor(plat::clRed);
  }
  // Scroll the block's first columns out under the frozen column.
  Grid->SetPosition(Grid->GetColsW(4) - Grid->GetColsW(0), plat::SB_HORZ);
  // The position set above is the width of columns 1 to 4, enough to push the block's left columns
  // out of view.
  plat::SendMessage(Grid->GetHandle(), plat::WM_HSCROLL, 255, 0);
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_GT(Grid->ViewState().LeftTop().Col, 2) << "the block's left columns are out of view";
  Grid->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
  // The block repaints itself alone (as after a change of its text).
  Grid->Cells(2, 1)->SetText(u"changed");
  plat::HeadlessHost::RunUntilIdle();
  auto Red = [this](int X, int Y) { return plat::HeadlessHost::PixelAt(Grid, X, Y) == 0x0000FF; };
  const plat::TRect Frozen = Grid->GetCellRect(2, 0);
  const plat::TRect Shown = Grid->GetCellRect(21, Grid->ViewState().LeftTop().Col);
  int RedInFrozen = 0, RedAtBottom = 0;
  // Three upright probe lines run from above the block to below it; a top or bottom side drawn
  // across the frozen column would cross them.
  for (int Y = Frozen.Top - 3; Y <= Grid->GetCellRect(21, 0).Bottom + 3; ++Y)
    for (int X : {Frozen.Left + 2, (Frozen.Left + Frozen.Right) / 2, Frozen.Right - 2}) RedInFrozen += Red(X, Y);
  // The side may lie on either of two pixel lines, so both are counted. A cell 64 wide is probed
  // at 54 places and needs 54 red pixels.
  for (int X = Shown.Left + 5; X < Shown.Right - 5; ++X)
    for (int Y = Shown.Bottom - 1; Y <= Shown.Bottom; ++Y) RedAtBottom += Red(X, Y);
  EXPECT_EQ(RedInFrozen, 0) << "no side of the block is drawn over the frozen column";
  EXPECT_GE(RedAtBottom, Shown.Width() - 10) << "the bottom side shows where the block shows";
}

TEST_F(BigSheet, MergedFramesStayOffTheFrozenRow) {
  Form->SetBounds(0, 0, 640, 480);
  Grid->SetBounds(0, 0, 600, 440);
  Grid->SetGridType(gtExcel);
  Resize(60, 12);
  Grid->SetFixRowCount(1);
  Show();
  Grid->MergeCells(2, 1, 40, 4);
  // Only the upright sides are framed, as these are the ones that would run on up into the frozen
  // row.
  for (int R = 2; R <= 40; ++R) {
    Grid->Cells(R, 1)->SetLeftFrame(true);
    Grid->Cells(R, 1)->SetLeftFrameColor(plat::clRed);
    Grid->Cells(R, 4)->SetRightFrame(true);
    Grid->Cells(R, 4)->SetRightFrameColor(plat::clRed);
  }
  Grid->SetPosition(Grid->GetRowsH(6) - Grid->GetRowsH(0), plat::SB_VERT);
  plat::SendMessage(Grid->GetHandle(), plat::WM_VSCROLL, 255, 0);
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_GT(Grid->ViewState().LeftTop().Row, 3) << "the block's top rows are out of view";
  Grid->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
  Grid->Cells(2, 1)->SetText(u"changed");
  plat::HeadlessHost::RunUntilIdle();
  auto Red = [this](int X, int Y) { return plat::HeadlessHost::PixelAt(Grid, X, Y) == 0x0000FF; };
  // Left is taken two rows below the first one in view, clear of the frozen row's edge.
  const plat::TRect Frozen = Grid->GetCellRect(0, 1), Left = Grid->GetCellRect(Grid->ViewState().LeftTop().Row + 2, 1);
  int RedInFrozen = 0, RedAtLeft = 0;
  for (int Y = Frozen.Top; Y < Frozen.Bottom - 1; ++Y)
    for (int X = Frozen.Left - 2; X <= Grid->GetCellRect(0, 4).Right + 2; ++X) RedInFrozen += Red(X, Y);
  // Either of two neighbouring pixels will do, but each line counts once: a height of 18 gives 14
  // lines, and all 14 must be red.
  for (int Y = Left.Top + 2; Y < Left.Bottom - 2; ++Y) RedAtLeft += Red(Left.Left, Y) || Red(Left.Left + 1, Y);
  EXPECT_EQ(RedInFrozen, 0) << "no side of the block is drawn over the frozen row";
  EXPECT_GE(RedAtLeft, Left.Height() - 4) << "the left side shows where the block shows";
}

