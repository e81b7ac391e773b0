/*
 * Checks how client points become grid positions and which column or row border a point grabs. The
 * fixture's helpers wrap the grid's searches: one clamps points onto the grid and answers merged
 * areas with their owner, one serves hints, and one gives the position actually under the point.
 * Cell objects are made on demand, so several tests count them to prove that a search created
 * nothing. Many coordinates rest on the layout of 60 x 18 cells starting at (40, 40), and a change
 * to those defaults shifts the expected numbers.
 */
#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"

using namespace velt;
using velt::testing::GridFixture;

namespace {
// How many cell objects the grid holds.
int CellCount(TCustomVeltGrid* G) {
  // The list can have empty slots, so its count alone would be too high.
  int N = 0;
  for (int I = 0; I < G->GetCellList()->GetCount(); ++I)
    if (G->PeekCell(I)) ++N;
  return N;
}
}  // namespace

class HitTestTest : public GridFixture {
 protected:
  // Cell may be null while Row and Col are valid: a position exists without an object until
  // something creates one.
  struct THit {
    TCellInfo* Cell;
    int Row, Col;
  };
  THit Internal(int X, int Y) {
    THit H{};
    H.Cell = Grid->InternalCellFromPoint(plat::TPoint(X, Y), H.Row, H.Col);
    return H;
  }
  THit Hint(int X, int Y) {
    THit H{};
    H.Cell = Grid->HintCellFromPoint(plat::TPoint(X, Y), H.Row, H.Col);
    return H;
  }
  std::pair<int, int> Real(int X, int Y) {
    int R, C;
    Grid->RealCellFromPoint(plat::TPoint(X, Y), R, C);
    return {R, C};
  }
  // Gives the column whose border is grabbed, or -1 for none. A refusal by the veto event also
  // reads as -1 here, although ToMoveCol still names the column.
  int BorderCol(int X, int Y, bool* Hit = nullptr) {
    int C = -2;
    bool H = Grid->ToMoveCol(plat::TPoint(X, Y), C);
    if (Hit) *Hit = H;
    return H ? C : -1;
  }
  int BorderRow(int X, int Y) {
    int R = -2;
    return Grid->ToMoveRow(plat::TPoint(X, Y), R) ? R : -1;
  }
};

// The invoice grid of 4 x 4 cells of 60 x 18 starts at client (40, 40):
// margins 30, spaces 10.
TEST_F(HitTestTest, PointsBecomePositionsAndAreKeptInsideTheGrid) {
  Show();
  // Pins the origin and cell size that the table below is computed from.
  ASSERT_EQ(CellRect(0, 0), plat::TRect(40, 40, 100, 58));
  struct {
    int X, Y, Row, Col, RealRow, RealCol;
    const char* Why;
  } Cases[] = {
      {50, 45, 0, 0, 0, 0, "inside the first cell"},
      {0, 0, 0, 0, 0, 0, "left of and above the grid: clamped onto the first cell"},
      {39, 39, 0, 0, 0, 0, "the one-pixel tolerance"},
      {100, 50, 0, 0, 0, 1, "the right edge of the first cell still answers it (not for the real position)"},
      {101, 50, 0, 1, 0, 1, "one pixel further is the next column"},
      {50, 58, 0, 0, 1, 0, "the bottom edge of the first cell"},
      {50, 59, 1, 0, 1, 0, "one pixel further down"},
      {130, 20, 0, 1, 0, 1, "above the grid: row 0 of that column"},
      {5000, 5000, 3, 3, 3, 3, "right of and below the grid: the last cell"},
      {5000, 70, 1, 3, 1, 3, "right of the grid: the last column"},
      {-800, 100, 3, 0, 3, 0, "far left: column 0"},
      {219, 111, 3, 2, 3, 2, "the last pixel of the last row and of column 2"},
  };
  // The two searches differ on a shared edge. Columns 0 and 1 meet at x = 100: the internal search
  // still answers column 0 there, the real one already column 1. The same holds for rows 0 and 1
  // at y = 58.
  for (const auto& K : Cases) {
    THit H = Internal(K.X, K.Y);
    EXPECT_EQ(H.Row, K.Row) << K.Why;
    EXPECT_EQ(H.Col, K.Col) << K.Why;
    EXPECT_EQ(H.Cell, nullptr) << "no cell objects yet: " << K.Why;
    EXPECT_EQ(Real(K.X, K.Y), std::make_pair(K.RealRow, K.RealCol)) << K.Why;
  }
  EXPECT_EQ(CellCount(Grid), 0) << "searches create nothing";
  EXPECT_FALSE(Grid->PeekCell(plat::TPoint(50, 45)));

  THit H = Hint(0, 0);
  EXPECT_EQ(H.Row, -1) << "the hint does not clamp";
  EXPECT_EQ(H.Col, -1);
  // To the right of the grid this search does answer the last column, unlike at (0, 0), where it
  // finds nothing.
  H = Hint(5000, 50);
  EXPECT_EQ(H.Row, 0) << "right of the grid the row is still found";
  EXPECT_EQ(H.Col, 3);
  H = Hint(130, 50);
  EXPECT_EQ(H.Row, 0);
  EXPECT_EQ(H.Col, 1);

  // CellFromPoint creates the missing object. Here (130 - 40) / 60 and (70 - 40) / 18 both round
  // down to 1, so it is cell (1, 1).
  TCellInfo* Made = Grid->CellFromPoint(plat::TPoint(130, 70));
  ASSERT_NE(Made, nullptr);
  EXPECT_EQ(Made->GetRow(), 1);
  EXPECT_EQ(Made->GetCol(), 1);
  EXPECT_EQ(Grid->CellFromPoint(plat::TPoint(130, 70)), Made) << "the second search finds the same object";
  EXPECT_TRUE(Grid->PeekCell(plat::TPoint(130, 70)));
  EXPECT_EQ(Internal(130, 70).Cell, Made);
  TCellInfo* First = Grid->CellFromPoint(plat::TPoint(0, 0));
  EXPECT_EQ(First, Grid->PeekCell(0, 0)) << "the first cell is made too";
  // Just (1, 1) and (0, 0); the peeks and repeated searches added none.
  EXPECT_EQ(CellCount(Grid), 2);
}

TEST_F(HitTestTest, GridsWithoutCellsAnswerNone) {
  Show();
  // No rows with four columns, then four rows with no columns: either one alone must be enough to
  // answer none.
  for (auto [Rows, Cols] : {std::pair{0, 4}, std::pair{4, 0}}) {
    // Going through a filled grid first makes sure that nothing of the earlier layout still
    // answers.
    Resize(4, 4);
    Resize(Rows, Cols);
    THit H = Internal(50, 45);
    EXPECT_EQ(H.Cell, nullptr);
    EXPECT_EQ(H.Row, -1);
    EXPECT_EQ(H.Col, -1);
    EXPECT_EQ(Hint(50, 45).Row, -1);
    EXPECT_EQ(Real(50, 45), std::make_pair(-1, -1));
    EXPECT_EQ(Grid->CellFromPoint(plat::TPoint(50, 45)), nullptr);
    EXPECT_FALSE(Grid->PeekCell(plat::TPoint(50, 45)));
    EXPECT_EQ(BorderCol(100, 45), -1);
    EXPECT_EQ(BorderRow(45, 58), -1);
    EXPECT_EQ(Grid->Cells(0, 0), nullptr);
    EXPECT_FALSE(Grid->PeekCell(0, 0));
    // Starts out non-empty, so the check below proves that TestCellType cleared it.
    plat::TRect R(1, 1, 2, 2);
    EXPECT_EQ(Grid->TestCellType(0, 0, R), ctEdit);
    EXPECT_TRUE(R.IsEmpty());
  }
}

TEST_F(HitTestTest, CoveredPositionsAnswerWithTheirOwner) {
  Show();
  Resize(6, 5);
  // Merges rows 1 to 3 of columns 1 and 2 under the cell at (1, 1), whose object exists from then
  // on.
  Grid->MergeCells(1, 1, 3, 2);
  TCellInfo* Owner = Grid->PeekCell(1, 1);
  ASSERT_NE(Owner, nullptr);
  int Before = CellCount(Grid);
  // The rectangle of the covered slot itself, in the corner of the area farthest from the owner.
  plat::TRect Covered = Grid->GetCellRect(3, 2);
  plat::TPoint P((Covered.Left + Covered.Right) / 2, (Covered.Top + Covered.Bottom) / 2);
  THit H = Internal(P.X, P.Y);
  EXPECT_EQ(H.Cell, Owner);
  EXPECT_EQ(H.Row, 1);
  EXPECT_EQ(H.Col, 1);
  EXPECT_EQ(Hint(P.X, P.Y).Cell, Owner);
  EXPECT_EQ(Grid->CellFromPoint(P), Owner);
  EXPECT_EQ(Real(P.X, P.Y), std::make_pair(3, 2)) << "the real position is the covered one";
  EXPECT_EQ(CellCount(Grid), Before) << "no object made for the covered slot";

  int R = 2, C = 2;
  // Despite its name this maps a covered position to its owner, in place, whereas
  // RealCellFromPoint leaves the covered position as it is.
  Grid->GetRealRowCol(R, C);
  EXPECT_EQ(std::make_pair(R, C), std::make_pair(1, 1));
  R = 4;
  C = 4;
  Grid->GetRealRowCol(R, C);
  EXPECT_EQ(std::make_pair(R, C), std::make_pair(4, 4)) << "a plain position stays";

  plat::TRect Rect;
  Grid->TestCellType(1, 1, Rect);
  EXPECT_EQ(Rect, Owner->GetRect()) << "the whole area";
  // Two columns of 60 make 120, and three rows of 18 make 54.
  EXPECT_EQ(Rect.Right - Rect.Left, 120);
  EXPECT_EQ(Rect.Bottom - Rect.Top, 54);
}

TEST_F(HitTestTest, FrozenRowsAnswerBeforeTheScrolledOnes) {
  Show();
  Grid->SetGridType(gtExcel);
  Resize(200, 30);
  Grid->SetFixRowCount(2);
  Grid->SetFixColCount(1);
  for (int I = 0; I < 10; ++I) plat::SendMessage(Grid->GetHandle(), plat::WM_VSCROLL, plat::SB_LINEDOWN, 0);
  // SB_LINEDOWN and SB_LINERIGHT have the same value in Windows, so this scrolls right by columns.
  for (int I = 0; I < 4; ++I) plat::SendMessage(Grid->GetHandle(), plat::WM_HSCROLL, plat::SB_LINEDOWN, 0);
  // Scrolled rows and columns must lie clearly past the two frozen rows and the one frozen column,
  // or the checks below could not tell them apart.
  ASSERT_GT(Grid->ViewState().LeftTop().Row, 5);
  ASSERT_GT(Grid->ViewState().LeftTop().Col, 2);
  plat::TRect Frozen = Grid->GetCellRect(1, 0);
  THit H = Internal(Frozen.Left + 5, Frozen.Top + 3);
  EXPECT_EQ(H.Row, 1) << "the frozen row, not the scrolled row beneath";
  EXPECT_EQ(H.Col, 0) << "the frozen column";
  plat::TRect Scrolled = Grid->GetCellRect(Grid->ViewState().LeftTop().Row, Grid->ViewState().LeftTop().Col);
  H = Internal(Scrolled.Left + 5, Scrolled.Top + 3);
  EXPECT_EQ(H.Row, Grid->ViewState().LeftTop().Row);
  EXPECT_EQ(H.Col, Grid->ViewState().LeftTop().Col);
  plat::TRect Far = Grid->GetCellRect(Grid->ViewState().RightBottom().Row, Grid->ViewState().RightBottom().Col);
  // One pixel inside the corner, since the last visible cell may be cut off by the window's edge.
  H = Internal(Far.Left + 1, Far.Top + 1);
  EXPECT_EQ(H.Row, Grid->ViewState().RightBottom().Row);
  EXPECT_EQ(H.Col, Grid->ViewState().RightBottom().Col);
}

TEST_F(HitTestTest, CellsCreatesOncePeekNever) {
  Show();
  EXPECT_FALSE(Grid->PeekCell(2, 2));
  // Positions outside the 4 x 4 grid are answered with none, both here and by Cells below, and
  // leave no object behind.
  EXPECT_FALSE(Grid->PeekCell(-1, 0));
  EXPECT_FALSE(Grid->PeekCell(0, 4));
  EXPECT_EQ(CellCount(Grid), 0);
  TCellInfo* C = Grid->Cells(2, 2);
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(Grid->Cells(2, 2), C);
  EXPECT_TRUE(Grid->PeekCell(2, 2));
  EXPECT_EQ(Grid->Cells(4, 0), nullptr);
  EXPECT_EQ(Grid->Cells(0, -1), nullptr);
  EXPECT_EQ(CellCount(Grid), 1);
}

TEST_F(HitTestTest, CellLabelsAreLettersAndRowNumbers) {
  struct {
    int Row, Col;
    // Letters count without a zero: 26 single letters and 676 pairs cover columns 0 to 701, so 701
    // is ZZ and 702 starts AAA. A negative row or column gives an empty label.
    const char16_t* Label;
  } Cases[] = {{0, 0, u"A1"},   {9, 0, u"A10"},   {2, 26, u"AA3"}, {0, 25, u"Z1"}, {0, 27, u"AB1"},
               {0, 701, u"ZZ1"}, {0, 702, u"AAA1"}, {-1, 3, u""},    {3, -1, u""}};
  for (const auto& K : Cases) EXPECT_EQ(Grid->GetCellLabel(K.Row, K.Col), plat::UnicodeString(K.Label));
}

TEST_F(HitTestTest, TestCellTypeTakesTheCellElseTheColumn) {
  Show();
  Grid->Columns(1)->SetCellType(ctCombo);
  plat::TRect R;
  EXPECT_EQ(Grid->TestCellType(0, 1, R), ctCombo);
  EXPECT_EQ(R, Grid->GetCellRect(0, 1));
  EXPECT_FALSE(Grid->PeekCell(0, 1)) << "no object made";
  // The cell's own type wins over its column's ctCombo. Column 0 has neither set, so it falls back
  // to ctEdit.
  Grid->Cells(2, 1)->SetCellType(ctCheckBox);
  EXPECT_EQ(Grid->TestCellType(2, 1, R), ctCheckBox);
  EXPECT_EQ(Grid->TestCellType(3, 0, R), ctEdit);
}

// Column borders of the invoice grid lie at x = 100, 160, 220, 280 on row
// 0 (y 40..58); row borders at y = 58, 76, 94, 112.
TEST_F(HitTestTest, BordersAreGrabbedWithinTwoPixels) {
  Show();
  struct {
    int X, Y, Col;
  } Cols[] = {{100, 50, 0}, {98, 50, 0}, {102, 50, 0},  {97, 50, -1}, {103, 50, -1}, {280, 45, 3},
              {282, 45, 3}, {160, 39, 1}, {160, 58, 1}, {160, 59, -1}, {160, 80, -1}, {50, 50, -1}};
  // The grab range is also bounded vertically by the band row: at x = 160, y = 39 to 58 hits and y
  // = 59 misses.
  for (const auto& K : Cols) EXPECT_EQ(BorderCol(K.X, K.Y), K.Col) << K.X << "," << K.Y;
  struct {
    int X, Y, Row;
  } Rows[] = {{50, 58, 0}, {50, 56, 0}, {50, 60, 0}, {50, 55, -1}, {50, 61, -1}, {50, 112, 3}, {150, 76, -1}};
  // (150, 76) lies on a row border but over column 1, and row borders are grabbed over column 0
  // unless the band column is changed.
  for (const auto& K : Rows) EXPECT_EQ(BorderRow(K.X, K.Y), K.Row) << K.X << "," << K.Y;

  // Another band row (column) moves where borders can be grabbed.
  Grid->SetMovingOnRow(2);
  // Row 2 spans y = 76 to 94, so y = 50 no longer grabs and y = 80 does.
  EXPECT_EQ(BorderCol(160, 50), -1);
  EXPECT_EQ(BorderCol(160, 80), 1);
  // A negative band row is taken as row 0.
  Grid->SetMovingOnRow(-5);
  EXPECT_EQ(Grid->GetResizeColOnRow(), 0);
  // Column 1 spans x = 100 to 160, so the grab moves from x = 50 to x = 130.
  Grid->SetMovingOnCol(1);
  EXPECT_EQ(BorderRow(130, 76), 1);
  EXPECT_EQ(BorderRow(50, 76), -1);
}

TEST_F(HitTestTest, CollapsedColumnsAreReopenedFromTheRightOfTheirBorder) {
  Show();
  Resize(4, 7);
  // With columns 3 and 4 at width 0, the right borders of columns 2, 3 and 4 all lie at 40 + 3 *
  // 60 = 220. The side of the border the pointer is on decides which one is meant.
  Grid->SetColWidth(3, 0);
  Grid->SetColWidth(4, 0);
  ASSERT_EQ(Grid->GetCellRect(0, 5).Left, 220);
  EXPECT_EQ(BorderCol(221, 50), 4) << "right of the border: the last collapsed column";
  EXPECT_EQ(BorderCol(219, 50), 2) << "left of it: the column before";
  EXPECT_EQ(BorderCol(220, 50), 2);
  // The same choice made directly: the second argument is the column found so far, and the answer
  // may move it to either side of the collapsed ones.
  EXPECT_EQ(Grid->MoveColIndex(221, 2, 0), 4);
  EXPECT_EQ(Grid->MoveColIndex(221, 5, 0), 5) << "far from the edge of column 5";
  EXPECT_EQ(Grid->MoveColIndex(219, 4, 0), 2);
}

TEST_F(HitTestTest, HiddenRowsAreGrabbedOnlyWhenTheyMayBeShown) {
  Show();
  Resize(6, 4);
  Grid->SetRowVisible(2, false);
  // Rows 0..1 end at 76; row 2 is hidden, so row 3 starts at 76 too.
  EXPECT_EQ(BorderRow(50, 75), 1) << "the hidden row is not grabbed";
  // The options are read as a set, extended and written back, which keeps the others as they were.
  Grid->SetOptions(Grid->GetOptions().Include(vgoHiddenSizing));
  EXPECT_EQ(BorderRow(50, 77), 2) << "with vgoHiddenSizing the hidden row opens";
  // Opening a row by hand would contradict a filter that hides rows, so a filtering column turns
  // this off in spite of the option.
  Grid->Columns(1)->FilterType = ftNonBlanks;
  EXPECT_FALSE(Grid->CanShowHidden());
  EXPECT_EQ(BorderRow(50, 77), 1) << "not while a column filters";
  Grid->Columns(1)->FilterType = ftAll;
  EXPECT_TRUE(Grid->CanShowHidden());
}

TEST_F(HitTestTest, TheVetoEventDecides) {
  Show();
  int Asked = -1;
  // The event is asked during the search itself, before any drag begins, and CanChange arrives as
  // true.
  Grid->OnBeforeColumnWidthChange = [&](plat::TObject* Sender, int Col, bool& CanChange) {
    EXPECT_EQ(Sender, Grid);
    EXPECT_TRUE(CanChange);
    Asked = Col;
    CanChange = false;
  };
  bool Hit = true;
  int C = -2;
  // Called directly rather than through BorderCol, which would hide the column named along with
  // the refusal.
  Hit = Grid->ToMoveCol(plat::TPoint(160, 50), C);
  EXPECT_FALSE(Hit);
  EXPECT_EQ(C, 1) << "the column is still named";
  EXPECT_EQ(Asked, 1);
  Grid->OnBeforeRowHeightChange = [](plat::TObject*, int, bool& CanChange) { CanChange = false; };
  // Without the handler this point grabs the border of row 0.
  EXPECT_EQ(BorderRow(50, 58), -1);
}

TEST_F(HitTestTest, SpreadsheetBordersLieInTheHeadingBand) {
  Show();
  Grid->SetGridType(gtExcel);
  Resize(20, 8);
  // The left edge of column 1 is the right border of column 0, hence the 0 expected below.
  plat::TRect R = Grid->GetCellRect(0, 1);
  // The heading band: column borders are grabbed there, over any row.
  EXPECT_EQ(BorderCol(R.Left, Grid->GetTitleHeight() / 2), 0);
  EXPECT_EQ(BorderCol(R.Left, R.Top + 5), -1) << "not on the cells";
  plat::TRect Row3 = Grid->GetCellRect(3, 0);
  // Row borders are grabbed in the heading at the left, and 20 pixels into the cells the same
  // height finds none.
  EXPECT_EQ(BorderRow(Grid->GetTitleWidth() / 2, Row3.Bottom), 3);
  EXPECT_EQ(BorderRow(Row3.Left + 20, Row3.Bottom), -1);
}
