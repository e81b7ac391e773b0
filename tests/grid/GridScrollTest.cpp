/*
 * Drives the grid's scroll bars through window messages and compares what the grid then reports:
 * bar position and range, pixel offset, cell rectangles and the first and last cell in view.
 * Expected values are mostly built from 18-pixel rows, 60-pixel columns and the client size read
 * at that moment, because the bars themselves change the client size. On an invoice grid the
 * offset is 10 minus the bar position, and several tests check that pair together. Spreadsheet
 * grids add heading bands and frozen rows and columns, which one helper sets up.
 */
#include <functional>

#include "grid/GridFixture.h"
#include "grid/InnerPanel.h"
#include "grid/VeltColumn.h"
#include "grid/input/GridPointer.h"
#include "platform/windows/WinApi.h"

using namespace velt;
using velt::testing::GridFixture;

class GridScrollTest : public GridFixture {
 protected:
  // SendMessage returns after the grid has handled the message, so position and offset can be read
  // on the next line. One set of codes serves both axes: Windows gives SB_LINEDOWN, SB_PAGEDOWN,
  // SB_TOP and SB_BOTTOM the same values as SB_LINERIGHT, SB_PAGERIGHT, SB_LEFT and SB_RIGHT.
  void Scroll(bool Vertical, int Code) {
    plat::SendMessage(Grid->GetHandle(), Vertical ? plat::WM_VSCROLL : plat::WM_HSCROLL, static_cast<plat::WPARAM>(Code), 0);
  }
  // A spreadsheet grid of Rows x Cols with frozen rows and columns.
  void Spreadsheet(int Rows, int Cols, int FixRows, int FixCols) {
    Show();
    Grid->SetGridType(gtExcel);
    Resize(Rows, Cols);
    Grid->SetFixRowCount(FixRows);
    Grid->SetFixColCount(FixCols);
  }
};

TEST_F(GridScrollTest, RangesFollowTheSheetAndTheClient) {
  Show();
  EXPECT_EQ(Grid->RealRange(plat::SB_HORZ), 0);
  EXPECT_EQ(Grid->RealRange(plat::SB_VERT), 0);
  int FullWidth = Grid->GetClientWidth();
  Resize(4, 10);
  // Ten columns of 60 pixels plus two 30-pixel margins make 660, and a gap of 10 on either side
  // makes 680. The range is the part of this that the client cannot show.
  EXPECT_EQ(Grid->RealRange(plat::SB_HORZ), 10 + 660 + 10 - Grid->GetClientWidth());
  // The rows need 72 + 60 + 20 = 152 pixels, which may fit in the client, so a negative difference
  // counts as 0.
  EXPECT_EQ(Grid->RealRange(plat::SB_VERT), std::max(0, 10 + 4 * 18 + 60 + 10 - Grid->GetClientHeight()))
      << "the horizontal bar narrowed the client";
  Resize(40, 10);
  EXPECT_LT(Grid->GetClientWidth(), FullWidth) << "the vertical bar took its room";
  EXPECT_EQ(Grid->RealRange(plat::SB_HORZ), 10 + 660 + 10 - Grid->GetClientWidth());
  EXPECT_EQ(Grid->RealRange(plat::SB_VERT), 10 + 40 * 18 + 60 + 10 - Grid->GetClientHeight());
  Scroll(false, plat::SB_BOTTOM);
  EXPECT_EQ(Grid->Position(plat::SB_HORZ), Grid->RealRange(plat::SB_HORZ));
  EXPECT_EQ(Grid->GetOffx(), 10 - Grid->RealRange(plat::SB_HORZ));
  // Two columns need 10 + 120 + 60 + 10 = 200 pixels, which fit, so the bar that stood at its end
  // has no range left.
  Resize(4, 2);
  EXPECT_EQ(Grid->Position(plat::SB_HORZ), 0);
  EXPECT_EQ(Grid->GetOffx(), 10) << "a bar that lost its range returns to the origin";
}

// A range that shrinks inside an update block while the view is at its end
// takes the position and offset back within it, on both axes: the last
// row and column stay in view and painted.
TEST_F(GridScrollTest, TheViewFollowsARangeThatShrinksInsideAnUpdate) {
  struct Case {
    const char* Name;
    std::function<void(TVeltGrid*)> Shrink;
  } Cases[] = {
      {"hiding the last rows and columns",
       [](TVeltGrid* G) {
         for (int R = 60; R < 200; ++R) G->SetRowVisible(R, false);
         for (int C = 10; C < 40; ++C) G->SetColVisible(C, false);
       }},
      {"deleting the last rows and columns",
       [](TVeltGrid* G) {
         // The second argument is a count: 60 + 140 = 200 reaches the end of the sheet.
         G->DeleteRows(60, 140);
         // Counting down keeps the remaining indexes valid, since a delete moves the later columns
         // one place to the left.
         for (int C = 39; C >= 10; --C) G->DeleteCol(C);
       }},
      {"making the last rows and columns small",
       [](TVeltGrid* G) {
         // The small rows still take 140 pixels below row 59, so here cell (59, 9) is not the last
         // cell, yet it must stay in view.
         for (int R = 60; R < 200; ++R) G->SetRowHeight(R, 1);
         for (int C = 10; C < 40; ++C) G->SetColWidth(C, 1);
       }},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    Grid->SetBounds(0, 0, 600, 440);
    Show();
    // Going through a single cell drops the rows and columns that the previous case hid or made
    // small, before the large sheet is built again.
    Resize(1, 1);
    Resize(200, 40);
    Grid->Cells(59, 9)->SetBackColor(plat::clRed);
    Scroll(true, plat::SB_BOTTOM);
    Scroll(false, plat::SB_BOTTOM);
    // The view has to start far beyond the shrunken sheet for the checks below to mean anything:
    // 200 rows take 3600 pixels, the 60 that remain only 1080.
    ASSERT_GT(Grid->Position(plat::SB_VERT), 1000);
    Grid->BeginUpdate();
    K.Shrink(Grid);
    Grid->EndUpdate();
    for (int Bar : {plat::SB_VERT, plat::SB_HORZ}) {
      EXPECT_LE(Grid->Position(Bar), Grid->RealRange(Bar));
      EXPECT_EQ(Grid->Position(Bar), 10 - (Bar == plat::SB_VERT ? Grid->GetOffy() : Grid->GetOffx()))
          << "the offset is the position's";
    }
    plat::TRect R = CellRect(59, 9);
    EXPECT_LE(R.Bottom, Grid->GetClientHeight());
    EXPECT_LE(R.Right, Grid->GetClientWidth());
    EXPECT_EQ(CellCentreColour(59, 9), plat::clRed) << "painted, not blank";
  }
}

TEST_F(GridScrollTest, LineStepsOnAnInvoiceGrid) {
  Show();
  Resize(60, 2);
  Scroll(true, plat::SB_LINEDOWN);
  // One line is one row, so the offset goes from 10 to 10 - 18 = -8.
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 18);
  EXPECT_EQ(Grid->GetOffy(), 10 - 18);
  Scroll(true, plat::SB_LINEUP);
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 0);
  Scroll(true, plat::SB_LINEUP);
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 0) << "clamped at the top";
  Scroll(true, plat::SB_BOTTOM);
  int Last = Grid->ViewState().RightBottom().Row;
  EXPECT_EQ(Last, 59);
}

TEST_F(GridScrollTest, FrozenRowsStayWhileTheRestScrolls) {
  Spreadsheet(200, 3, 2, 0);
  // A height other than 18 shows which row sets the step: 25 comes from row 2, the first that
  // scrolls, while 18 would come from a frozen row.
  Grid->SetRowHeight(2, 25);
  EXPECT_EQ(Grid->GetNextRowHeight(), 25) << "the first row after the frozen ones";
  EXPECT_EQ(Grid->ViewState().LeftTop().Row, 2);
  Scroll(true, plat::SB_LINEDOWN);
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 25);
  EXPECT_EQ(Grid->ViewState().LeftTop().Row, 3);
  EXPECT_EQ(Grid->GetCellRect(0, 0).Top, 20) << "frozen rows sit under the heading band";
  EXPECT_EQ(Grid->GetCellRect(3, 0).Top, Grid->GetTSpace()) << "aligned to a whole row";
  EXPECT_EQ(Grid->ViewState().FixLeftTop().Row, 0);
  EXPECT_EQ(Grid->ViewState().FixRightBottom().Row, 1);
  Scroll(true, plat::SB_PAGEDOWN);
  // Here 18 is a number of rows, not a height: the page moves the first scrolling row from 3 to
  // 21, and the page up below takes back the same 18.
  EXPECT_EQ(Grid->ViewState().LeftTop().Row, 3 + 18);
  EXPECT_EQ(Grid->GetCellRect(21, 0).Top, Grid->GetTSpace());
  Scroll(true, plat::SB_PAGEUP);
  EXPECT_EQ(Grid->ViewState().LeftTop().Row, 3);
}

TEST_F(GridScrollTest, ViewRegionNamesTheCellsInView) {
  Spreadsheet(500, 40, 1, 1);
  // The sheet is large enough that seven pages down and seven steps right still leave cells beyond
  // the client edge. That is why the last cell in view can be required to reach the edge.
  for (int Step = 0; Step < 7; ++Step) {
    Scroll(true, plat::SB_PAGEDOWN);
    Scroll(false, plat::SB_LINEDOWN);
    TRowCol LT = Grid->ViewState().LeftTop(), RB = Grid->ViewState().RightBottom();
    plat::TRect First = Grid->GetCellRect(LT.Row, LT.Col), Last = Grid->GetCellRect(RB.Row, RB.Col);
    // The cell at either end of the view may be cut. The first one must contain the line where the
    // scrolling part begins, so its top is at or above GetTSpace() and its bottom below it; the
    // last one must contain the client edge in the same way.
    EXPECT_LE(First.Top, Grid->GetTSpace());
    EXPECT_GT(First.Bottom, Grid->GetTSpace());
    EXPECT_LE(First.Left, Grid->GetLSpace());
    EXPECT_GT(First.Right, Grid->GetLSpace());
    EXPECT_LT(Last.Top, Grid->GetClientHeight());
    EXPECT_GE(Last.Bottom, Grid->GetClientHeight());
    EXPECT_LT(Last.Left, Grid->GetClientWidth());
    EXPECT_GE(Last.Right, Grid->GetClientWidth());
  }
}

TEST_F(GridScrollTest, ShowCellScrollsOnlyWhenNeeded) {
  Spreadsheet(200, 30, 2, 1);
  EXPECT_FALSE(Grid->ShowCell(3, 1)) << "already in view";
  EXPECT_FALSE(Grid->ShowCell(1, 1)) << "a frozen row in the client area";
  // The result says whether the view had to move. A target below and to the right has to end up
  // wholly between the frozen part and the client edge.
  EXPECT_TRUE(Grid->ShowCell(120, 20));
  plat::TRect R = Grid->CellRect(120, 20);
  EXPECT_LE(R.Bottom, Grid->GetClientHeight());
  EXPECT_GE(R.Top, Grid->GetTSpace());
  EXPECT_LE(R.Right, Grid->GetClientWidth());
  EXPECT_GE(R.Left, Grid->GetLSpace());
  EXPECT_EQ(Grid->GetCellRect(Grid->ViewState().LeftTop().Row, 0).Top, Grid->GetTSpace()) << "whole rows";
  // Coming back from further down, the target becomes the first row under the frozen ones, so its
  // top is known exactly.
  EXPECT_TRUE(Grid->ShowCell(5, 3));
  EXPECT_EQ(Grid->CellRect(5, 3).Top, Grid->GetTSpace());
  // Cells outside the sheet scroll nothing: -1 on both axes, then row 999 of a 200-row sheet.
  EXPECT_FALSE(Grid->ShowCell(-1, -1));
  EXPECT_FALSE(Grid->ShowCell(999, -1));
}

TEST_F(GridScrollTest, FrozenCountsApplyOnlyToSpreadsheetGrids) {
  Show();
  Resize(50, 3);
  Grid->SetFixRowCount(-1);
  EXPECT_EQ(Grid->GetFixRowCount(), 0);
  // An invoice grid keeps the count but does not act on it: the getter returns 2 while the view
  // still starts at row 0. After the switch to a spreadsheet the same stored count makes the view
  // start at row 2.
  Grid->SetFixRowCount(2);
  EXPECT_EQ(Grid->GetFixRowCount(), 2);
  EXPECT_FALSE(Grid->CheckFixRowCount());
  EXPECT_EQ(Grid->ViewState().LeftTop().Row, 0);
  // Moves the bar off the origin, since otherwise a position of 0 after the type change would
  // prove nothing.
  Scroll(true, plat::SB_LINEDOWN);
  Grid->SetGridType(gtExcel);
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 0) << "the type change scrolls to the origin";
  EXPECT_TRUE(Grid->CheckFixRowCount());
  EXPECT_EQ(Grid->ViewState().LeftTop().Row, 2);
}

TEST_F(GridScrollTest, RegionsAndPrintRegions) {
  Show();
  Resize(10, 5);
  // A negative index gives the empty rectangle, not a region cut to the sheet.
  EXPECT_EQ(Grid->RegionRect(-1, 0, 2, 2), plat::TRect(0, 0, 0, 0));
  EXPECT_EQ(Grid->RegionRect(1, 1, 2, 3),
            plat::TRect(Grid->GetCellRect(1, 1).Left, Grid->GetCellRect(1, 1).Top, Grid->GetCellRect(2, 3).Right,
                        Grid->GetCellRect(2, 3).Bottom));
  Grid->MergeCells(1, 1, 2, 2);
  EXPECT_EQ(Grid->RegionRect(1, 1, 1, 1).Bottom, Grid->GetCellRect(2, 2).Bottom) << "an owner covers its area";
  // A page of 100 x 40 with the sheet shifted by (70, 20): columns 1..2, rows 1..3.
  TCellArea A = Grid->CalPrintViewRegion(100, 40, 70, 20);
  // In x the page runs from 70 to 170: it begins in column 1 (60 to 120) and ends in column 2 (120
  // to 180). In y it runs from 20 to 60: it begins in row 1 (18 to 36) and ends in row 3 (54 to
  // 72).
  EXPECT_EQ(A.Row1, 1);
  EXPECT_EQ(A.Col1, 1);
  EXPECT_EQ(A.Row2, 3);
  EXPECT_EQ(A.Col2, 2);
}

TEST_F(GridScrollTest, HeadingPanelsCoverTheBands) {
  Show();
  Grid->SetGridType(gtExcel);
  // The heading bands are 40 wide and 20 high. Each panel is one pixel thicker than its band and
  // runs 3 pixels past the client edge; the left one starts at y = 20, under the top band.
  EXPECT_EQ(Grid->GetLeftPanel()->GetBoundsRect(),
            plat::TRect(0, 20, 41, 20 + Grid->GetClientHeight() - 20 + 3));
  EXPECT_EQ(Grid->GetTopPanel()->GetHeight(), 21);
  EXPECT_EQ(Grid->GetTopPanel()->GetWidth(), Grid->GetClientWidth() + 3);
  Grid->SetGridType(gtInvoice);
  EXPECT_EQ(Grid->GetLeftPanel()->GetWidth(), 0);
  EXPECT_EQ(Grid->GetTopPanel()->GetWidth(), 0);
}

TEST_F(GridScrollTest, BookmarksRestoreBothPositions) {
  Show();
  Resize(100, 20);
  Scroll(true, plat::SB_PAGEDOWN);
  Scroll(false, plat::SB_LINEDOWN);
  int V = Grid->Position(plat::SB_VERT), H = Grid->Position(plat::SB_HORZ);
  Grid->SaveBookmark();
  Scroll(true, plat::SB_TOP);
  Scroll(false, plat::SB_TOP);
  Grid->RestoreBookmark();
  EXPECT_EQ(Grid->Position(plat::SB_VERT), V);
  EXPECT_EQ(Grid->Position(plat::SB_HORZ), H);
  // The offset is checked as well as the bar, because restoring the position alone would leave the
  // cells drawn in the wrong place.
  EXPECT_EQ(Grid->GetOffy(), 10 - V);
}

// The selection is extended by Timer(), which the test calls itself after each mouse move. Each
// step depends on the selection end left by the step before, so the order of the blocks matters.
TEST_F(GridScrollTest, DragSelectionScrollsAndPassesOverFixedCells) {
  Spreadsheet(60, 6, 0, 0);
  Grid->SetBounds(0, 0, 600, 400);
  Grid->SetFocus();
  ASSERT_EQ(plat::GetFocus(), Grid->GetHandle());
  // Reads the rectangle at the moment of the call, so a centre taken before a scroll is stale
  // afterwards. The calls near the end use only X, which vertical scrolling leaves alone.
  auto Centre = [this](int Row, int Col) {
    plat::TRect R = CellRect(Row, Col);
    return plat::TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  };
  plat::TPoint P = Centre(5, 1);
  plat::HeadlessHost::MouseDown(Grid, P.X, P.Y);
  // A drag selection from (2, 1) is open. (A merge made while a selection
  // exists leaves the grid selecting, as a drag of the mouse does.)
  Grid->Pointer().StartMoveSelection(2, 1);
  Grid->DrawSelection(nullptr, 3, 1);
  Grid->MergeCells(0, 4, 0, 5);
  ASSERT_EQ(Grid->Pointer().State, gsSelection);
  // Fixed cells below the pointer hand the selection on to the first cell
  // that is not fixed.
  Grid->Cells(5, 1)->SetFixCell(true);
  // With rows 5 and 6 of column 1 fixed and the pointer in row 5, the selection end skips both and
  // lands on row 7.
  Grid->Cells(6, 1)->SetFixCell(true);
  // (The press point itself is where the drag rests: move off it by more
  // than 3 pixels, still inside the cell.)
  plat::HeadlessHost::MouseMove(Grid, P.X, P.Y + 4);
  Grid->Timer();
  EXPECT_EQ(Grid->ViewState().SelEnd().Row, 7);
  EXPECT_EQ(Grid->ViewState().SelEnd().Col, 1);
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 0) << "row 7 is in view";
  // A fixed column passes the selection on to the right.
  Grid->Columns(2)->SetFixCell(true);
  // Below (4, 2) column 2 holds only fixed cells, so the end moves sideways to (4, 3).
  P = Centre(4, 2);
  plat::HeadlessHost::MouseMove(Grid, P.X, P.Y);
  Grid->Timer();
  EXPECT_EQ(Grid->ViewState().SelEnd().Row, 4);
  EXPECT_EQ(Grid->ViewState().SelEnd().Col, 3);
  // With nothing but fixed cells below and to the right, the step stops.
  Grid->Columns(5)->SetFixCell(true);
  // Column 5 is the last one, so once its 60 cells are fixed there is no free cell below or to the
  // right of (8, 5), and the end stays at (4, 3).
  for (int R = 0; R < 60; ++R) Grid->Cells(R, 5)->SetFixCell(true);
  P = Centre(8, 5);
  plat::HeadlessHost::MouseMove(Grid, P.X, P.Y);
  Grid->Timer();
  EXPECT_EQ(Grid->ViewState().SelEnd().Row, 4) << "unchanged";
  EXPECT_EQ(Grid->ViewState().SelEnd().Col, 3);
  // Resting within 3 pixels does nothing; past the bottom edge the view
  // scrolls down.
  const int Bottom = Grid->GetClientHeight();
  plat::HeadlessHost::MouseMove(Grid, Centre(4, 1).X, Bottom + 12);
  Grid->Timer();
  const int V = Grid->Position(plat::SB_VERT);
  EXPECT_GT(V, 0);
  EXPECT_GT(Grid->ViewState().SelEnd().Row, 8);
  // One pixel each way is within the resting distance. The pointer is still below the client edge,
  // but this tick must not scroll.
  plat::HeadlessHost::MouseMove(Grid, Centre(4, 1).X + 1, Bottom + 13);
  Grid->Timer();
  EXPECT_EQ(Grid->Position(plat::SB_VERT), V) << "the pointer rested";
  plat::HeadlessHost::MouseUp(Grid, Centre(4, 1).X, Bottom + 13);
}
