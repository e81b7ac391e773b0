// The heading panels: what they paint, and what a press, a drag and a
// release on them select, sort, move and size.
#include "PanelFixture.h"
#include "grid/GridPainter.h"
#include "grid/InnerPanel.h"
#include "grid/VeltColumn.h"

namespace velt::testing {
namespace {

// The tests here send mouse and key events to the heading panels and then check the grid's state
// or the pixels painted. Options matter throughout: one press can select, sort, move or size, so a
// test first switches off the reactions that would get in its way.
class HeadingPanelTest : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    Show();
  }
  // Dark (text) pixels inside R of a panel.
  int Ink(TInnerPanel* P, const plat::TRect& R) {
    // Pending paints run first; otherwise the count would come from the picture before the last
    // change.
    plat::HeadlessHost::RunUntilIdle();
    int N = 0;
    // One pixel is left out on each side so that the cell's border lines are not taken for text.
    for (int Y = R.Top + 1; Y < R.Bottom - 1; ++Y)
      for (int X = R.Left + 1; X < R.Right - 1; ++X) {
        long long C = plat::HeadlessHost::PixelAt(P, X, Y);
        // All three channels must be dark, so a coloured pixel such as the blue filter arrow,
        // 0xFF0000, does not count. Negative results are skipped before the channels are taken
        // apart.
        if (C >= 0 && (C & 0xFF) < 0x60 && ((C >> 8) & 0xFF) < 0x60 && ((C >> 16) & 0xFF) < 0x60) ++N;
      }
    return N;
  }
  // Works on the options in force, so calls within one test add up. Removal comes last: an option
  // named in both lists ends up off.
  void Options(std::initializer_list<TVeltGridOption> Add, std::initializer_list<TVeltGridOption> Remove = {}) {
    TVeltGridOptions O = Grid->GetOptions();
    for (auto A : Add) O.Include(A);
    for (auto R : Remove) O.Exclude(R);
    Grid->SetOptions(O);
  }
  static std::pair<int, int> RC(TRowCol P) { return {P.Row, P.Col}; }
  plat::TPoint HeadingCentre(int Col) {
    plat::TRect R = Top()->TopCellRect(Col);
    return plat::TPoint((R.Left + R.Right) / 2 - 8, R.Height() / 2);
  }
};

TEST_F(HeadingPanelTest, SpreadsheetHeadingsShowLettersNumbersAndBoldForTheCurrentCell) {
  Options({}, {vgoShowFilter, vgoSorting, vgoShowColIndex});
  Grid->SetFocusCell(5, 2);
  Grid->Invalidate();
  Top()->Invalidate();
  int BoldC = Ink(Top(), Top()->TopCellRect(2));
  EXPECT_GT(Ink(Top(), Top()->TopCellRect(0)), 10) << "A";
  EXPECT_GT(Ink(Left(), Left()->LeftCellRect(0)), 5) << "1";
  // Only the current column moves. Row 5 stays current, which is why its heading is still expected
  // to be bold below.
  Grid->SetCol(0);
  Top()->Invalidate();
  EXPECT_LT(Ink(Top(), Top()->TopCellRect(2)), BoldC) << "C is no longer bold";
  // A heading has just one coordinate, and -1 stands in for the other: the row for a column
  // heading, the column for a row heading.
  EXPECT_TRUE(Top()->BoldText(-1, 0, 2));
  EXPECT_TRUE(Left()->BoldText(5, -1, 1));
  EXPECT_FALSE(Left()->BoldText(4, -1, 1));
  // Small column numbers at the top left under vgoShowColIndex.
  plat::TRect R = Top()->TopCellRect(1);
  plat::TRect Corner(R.Left, 0, R.Left + 9, 8);
  auto Marked = [&] {
    plat::HeadlessHost::RunUntilIdle();
    int N = 0;
    // The fill is sampled in the same heading, away from the corner, so the count does not depend
    // on the heading's colour. Pixels that differ from it are taken as the small number.
    long long Fill = plat::HeadlessHost::PixelAt(Top(), R.Right - 4, 2);
    for (int Y = Corner.Top + 1; Y < Corner.Bottom; ++Y)
      for (int X = Corner.Left + 1; X < Corner.Right; ++X) N += plat::HeadlessHost::PixelAt(Top(), X, Y) != Fill;
    return N;
  };
  EXPECT_EQ(Marked(), 0);
  Options({vgoShowColIndex});
  Top()->Invalidate();
  EXPECT_GT(Marked(), 4);
  EXPECT_EQ(Top()->GetTextTopOff(), 4);
}

// The emphasis follows the current cell as the user moves it, with no
// repaint asked for by anyone else.
TEST_F(HeadingPanelTest, BoldHeadingsFollowTheCurrentCellByKeysAndClicks) {
  Options({}, {vgoShowFilter, vgoSorting, vgoShowColIndex});
  Grid->SetFocusCell(2, 1);
  Grid->SetFocus();
  plat::HeadlessHost::RunUntilIdle();
  Top()->Invalidate();
  Left()->Invalidate();
  // The baselines are taken with the current cell at row 2, column 1, so row 3 and column C are
  // measured plain, row 2 and column B bold. The explicit Invalidate calls belong to this
  // measurement; the steps below must do without them.
  int PlainRow3 = Ink(Left(), Left()->LeftCellRect(3)), BoldRow2 = Ink(Left(), Left()->LeftCellRect(2));
  int PlainColC = Ink(Top(), Top()->TopCellRect(2)), BoldColB = Ink(Top(), Top()->TopCellRect(1));
  struct Step {
    // The path is a square that ends where it began. Row 3 becomes bold at the first step and
    // plain at the third, column C at the second and the fourth, so gaining and losing the
    // emphasis are both seen.
    plat::WORD Key;
    int Row, Col;
  } Steps[] = {{plat::VK_DOWN, 3, 1}, {plat::VK_RIGHT, 3, 2}, {plat::VK_UP, 2, 2}, {plat::VK_LEFT, 2, 1}};
  for (const Step& S : Steps) {
    plat::HeadlessHost::KeyPress(S.Key);
    plat::HeadlessHost::RunUntilIdle();
    ASSERT_EQ((std::pair{Grid->ViewState().Row(), Grid->ViewState().Col()}), (std::pair{S.Row, S.Col}));
    SCOPED_TRACE(S.Key);
    // Comparing the two truth values checks both directions: more ink than the plain heading when
    // its row is current, and no more than that when it is not.
    EXPECT_EQ(Ink(Left(), Left()->LeftCellRect(3)) > PlainRow3, S.Row == 3) << "row 4's heading";
    EXPECT_EQ(Ink(Left(), Left()->LeftCellRect(2)) >= BoldRow2, S.Row == 2) << "row 3's heading";
    EXPECT_EQ(Ink(Top(), Top()->TopCellRect(2)) > PlainColC, S.Col == 2) << "column C's heading";
    EXPECT_EQ(Ink(Top(), Top()->TopCellRect(1)) >= BoldColB, S.Col == 1) << "column B's heading";
  }
  // A click on a cell moves the emphasis too.
  plat::TRect R = Grid->CellRect(3, 2);
  plat::HeadlessHost::Click(Grid, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  EXPECT_GT(Ink(Left(), Left()->LeftCellRect(3)), PlainRow3);
  EXPECT_LT(Ink(Left(), Left()->LeftCellRect(2)), BoldRow2);
  EXPECT_GT(Ink(Top(), Top()->TopCellRect(2)), PlainColC);
  EXPECT_LT(Ink(Top(), Top()->TopCellRect(1)), BoldColB);
}

TEST_F(HeadingPanelTest, PlainGridsShowCaptionsAndInvoiceGridsNothing) {
  Grid->SetGridType(gtGrid);
  Options({}, {vgoShowFilter});
  Grid->Columns(1)->GetTitle()->SetCaption(u"名称");
  Top()->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_GT(Ink(Top(), Top()->TopCellRect(1)), 10);
  EXPECT_EQ(Ink(Top(), Top()->TopCellRect(0)), 0) << "no caption, no letter";
  Grid->SetGridType(gtInvoice);
  plat::HeadlessHost::RunUntilIdle();
  // Either way of showing nothing is accepted, a hidden panel or one without height.
  EXPECT_FALSE(Top()->GetVisible() && Top()->GetHeight() > 0);
}

TEST_F(HeadingPanelTest, CornerAndHeadingsSelectWholeColumnsAndRows) {
  Options({vgoMultiSelect, vgoAutoSelectCol, vgoAutoSelectRow}, {vgoShowFilter, vgoSorting});
  plat::HeadlessHost::Click(Top(), 5, 5);
  EXPECT_EQ(RC(Grid->ViewState().SelBegin()), (std::pair{0, 0}));
  EXPECT_EQ(RC(Grid->ViewState().SelEnd()), (std::pair{11, 3}));
  plat::TPoint P = HeadingCentre(1);
  plat::HeadlessHost::Click(Top(), P.X, P.Y);
  EXPECT_EQ(RC(Grid->ViewState().SelBegin()), (std::pair{0, 1}));
  EXPECT_EQ(RC(Grid->ViewState().SelEnd()), (std::pair{11, 1}));
  EXPECT_TRUE(Top()->WholeColSelected(1));
  // The current column is the fixed end of a Shift-click, so the click on column 3 must select 1
  // to 3.
  Grid->SetCol(1);
  P = HeadingCentre(3);
  plat::HeadlessHost::Click(Top(), P.X, P.Y, plat::mbLeft, {plat::ssShift});
  EXPECT_EQ(RC(Grid->ViewState().SelBegin()), (std::pair{0, 1}));
  EXPECT_EQ(RC(Grid->ViewState().SelEnd()), (std::pair{11, 3}));
  plat::TRect R = Left()->LeftCellRect(4);
  plat::HeadlessHost::Click(Left(), 10, (R.Top + R.Bottom) / 2);
  EXPECT_EQ(RC(Grid->ViewState().SelBegin()), (std::pair{4, 0}));
  EXPECT_EQ(RC(Grid->ViewState().SelEnd()), (std::pair{4, 3}));
  // A drag along the headings selects the columns passed.
  plat::HeadlessHost::Drag(Top(), HeadingCentre(0), HeadingCentre(2));
  EXPECT_EQ(RC(Grid->ViewState().SelBegin()), (std::pair{0, 0}));
  EXPECT_EQ(RC(Grid->ViewState().SelEnd()), (std::pair{11, 2}));
}

TEST_F(HeadingPanelTest, ClicksSortAscendingThenDescendingAndTheGlyphFollows) {
  Options({}, {vgoShowFilter});
  const char16_t* V[] = {u"3", u"1", u"2"};
  Resize(3, 3);
  for (int R = 0; R < 3; ++R) {
    Grid->Cells(R, 0)->SetText(V[R]);
    // Column 1 gets the same values in reverse, 2, 1, 3. Its top value after a sort then tells the
    // direction: 1 if ascending, 3 if descending.
    Grid->Cells(R, 1)->SetText(V[2 - R]);
  }
  int Clicked = -1;
  Grid->OnClickColumnTitle = [&](plat::TObject*, int Col) { Clicked = Col; };
  auto ClickHeading = [&](int Col) {
    plat::TPoint P = HeadingCentre(Col);
    plat::HeadlessHost::Click(Top(), P.X, P.Y);
  };
  ClickHeading(0);
  EXPECT_EQ(Clicked, 0);
  EXPECT_EQ(Grid->GetSortCol(), 0);
  EXPECT_EQ(Grid->PeekCell(0, 0)->GetText(), u"1");
  EXPECT_EQ(Top()->GetSortBmp(0), Grid->Painter().SortUpBmp());
  EXPECT_EQ(Top()->GetSortBmp(1), nullptr);
  ClickHeading(0);
  EXPECT_EQ(Grid->PeekCell(0, 0)->GetText(), u"3");
  EXPECT_EQ(Top()->GetSortBmp(0), Grid->Painter().SortDownBmp());
  ClickHeading(1);  // another column keeps the direction
  EXPECT_EQ(Grid->GetSortCol(), 1);
  EXPECT_EQ(Grid->PeekCell(0, 1)->GetText(), u"3");
  EXPECT_EQ(Top()->GetSortBmp(0), nullptr);
  // Taking the option away is enough to remove the glyph, without another sort.
  Options({}, {vgoSorting});
  EXPECT_EQ(Top()->GetSortBmp(1), nullptr);
}

TEST_F(HeadingPanelTest, AMoveStartsAtThreePixelsAndLandsByTheTargetsMidpoint) {
  Options({vgoColMoving}, {vgoShowFilter, vgoSorting});
  plat::TPoint P = HeadingCentre(2);
  plat::HeadlessHost::MouseDown(Top(), P.X, P.Y);
  plat::HeadlessHost::MouseMove(Top(), P.X - 2, P.Y);
  EXPECT_FALSE(Top()->FStarted);
  plat::HeadlessHost::MouseMove(Top(), P.X - 3, P.Y);
  EXPECT_TRUE(Top()->FStarted);
  // The dragged image keeps its distance from the pointer: a pointer 3 pixels left of the press
  // puts it 3 pixels left of the heading's own edge.
  EXPECT_EQ(Top()->FCurrPoint.X, Top()->TopCellRect(2).Left - 3);
  plat::HeadlessHost::MouseUp(Top(), P.X - 3, P.Y);
  EXPECT_FALSE(Top()->FStarted);
  EXPECT_FALSE(Top()->FDowned);
  // The target is column 3 and 50 is its midpoint, not its width. Moving leftwards, a pointer at
  // 40 lands before the target, at 3, and one at 55 behind it, at 4. Moving rightwards, the column
  // taken out shifts the target down by one, so the same pointers give 2 and 3.
  struct Case {
    int Pointer;
    bool Leftwards;
    int To;
  } cases[] = {{40, true, 3}, {55, true, 4}, {40, false, 2}, {55, false, 3}};
  for (const Case& c : cases) EXPECT_EQ(TInnerPanel::MoveTarget(3, 50, c.Pointer, c.Leftwards), c.To);
}

TEST_F(HeadingPanelTest, AHeadingDroppedLeftOfATargetsMidpointLandsBeforeItAndFormulasFollow) {
  Options({vgoColMoving, vgoSorting}, {vgoShowFilter});
  Grid->Cells(0, 2)->SetText(u"c");
  Grid->Cells(0, 3)->SetText(u"=C1");
  plat::TPoint From = HeadingCentre(2);
  plat::TRect Target = Top()->TopCellRect(1);
  plat::TPoint To(Target.Left + 10, From.Y);  // the left half of B
  plat::HeadlessHost::MouseDown(Top(), From.X, From.Y);
  // Ten pixels are well past the three that start a move, so the drag image must exist before the
  // pointer reaches the target.
  plat::HeadlessHost::MouseMove(Top(), From.X - 10, From.Y);
  ASSERT_NE(Top()->GetDragControl(), nullptr);
  EXPECT_TRUE(plat::IsWindowVisible(Top()->GetDragControl()->GetHandle())) << "the drag image shows";
  plat::HeadlessHost::MouseMove(Top(), To.X, To.Y);
  plat::HeadlessHost::MouseUp(Top(), To.X, To.Y);
  EXPECT_FALSE(plat::IsWindowVisible(Top()->GetDragControl()->GetHandle()));
  EXPECT_EQ(Grid->PeekCell(0, 1)->GetText(), u"c");
  // The formula sits in column 3, which a move from 2 to 1 does not shift. Its text changes
  // because the cell it refers to went from C to B.
  EXPECT_EQ(Grid->PeekCell(0, 3)->GetText(), u"=B1");
  EXPECT_EQ(Grid->GetSortCol(), -1) << "a move does not sort";
  // Dropped back on its own heading, nothing moves (and without vgoSorting
  // nothing sorts: a release that moved nothing still sorts).
  Options({}, {vgoSorting});
  From = HeadingCentre(1);
  // Six pixels are enough to start a move but not to leave the heading, so this tests the drop on
  // itself and not a plain click.
  plat::HeadlessHost::Drag(Top(), From, plat::TPoint(From.X + 6, From.Y));
  ASSERT_NE(Grid->PeekCell(0, 1), nullptr);
  EXPECT_EQ(Grid->PeekCell(0, 1)->GetText(), u"c");
}

TEST_F(HeadingPanelTest, ABorderDraggedInTheBandSizesItsColumnAndADoubleClickFits) {
  Options({vgoColSizing}, {vgoShowFilter, vgoSorting});
  int Edge = Top()->TopCellRect(1).Right - 1;
  int Width = Grid->GetColWidth(1);
  plat::HeadlessHost::MouseDown(Top(), Edge, 8);
  // The press alone must not change the width; the drag then adds exactly the distance travelled,
  // 25 pixels.
  EXPECT_EQ(Grid->GetColWidth(1), Width);
  plat::HeadlessHost::MouseMove(Top(), Edge + 25, 8);
  plat::HeadlessHost::MouseUp(Top(), Edge + 25, 8);
  EXPECT_EQ(Grid->GetColWidth(1), Width + 25);
  Grid->Cells(0, 1)->SetText(u"a rather long text that needs room");
  // The edge has to be fetched again, because the column has grown and its border is no longer
  // where the drag began.
  Edge = Top()->TopCellRect(1).Right - 1;
  plat::HeadlessHost::DoubleClick(Top(), Edge, 8);
  EXPECT_GT(Grid->GetColWidth(1), Width + 25);
}

}  // namespace

// The emphasis stays on the current cell's row and column through rows and
// columns deleted before it (and the current row deleted), the grid
// scrolled far down, frozen rows and columns, and a hundred times the rows:
// exactly one row heading and one column heading are bold, and each is
// painted bolder than it is once the current cell leaves it.
TEST_F(HeadingPanelTest, TheBoldHeadingsStayWithTheCurrentCellThroughDeletesScrollsAndFrozenBands) {
  Options({}, {vgoShowFilter, vgoSorting, vgoShowColIndex});
  Resize(1200, 8);
  Grid->SetFocus();
  // Check takes the current cell from the grid, so a step need not say where the cell should be
  // after a delete. It moves the cell away to measure the plain headings and puts it back, so that
  // the next step starts from the same place.
  auto Check = [&](const char* What) {
    SCOPED_TRACE(What);
    plat::HeadlessHost::RunUntilIdle();
    const int Row = Grid->ViewState().Row(), Col = Grid->ViewState().Col();
    int BoldRows = 0, BoldCols = 0;
    for (int R = 0; R < Grid->GetRows(); ++R) BoldRows += Left()->BoldText(R, -1, 1);
    for (int C = 0; C < Grid->GetCols(); ++C) BoldCols += Top()->BoldText(-1, C, 2);
    EXPECT_EQ(BoldRows, 1);
    EXPECT_EQ(BoldCols, 1);
    EXPECT_TRUE(Left()->BoldText(Row, -1, 1));
    EXPECT_TRUE(Top()->BoldText(-1, Col, 2));
    // Both counts are taken while the headings are bold, before the cell is moved. A row heading
    // out of view would give no ink, so the row must be in view when Check is called.
    const int RowInk = Ink(Left(), Left()->LeftCellRect(Row)), ColInk = Ink(Top(), Top()->TopCellRect(Col));
    EXPECT_GT(RowInk, 0);
    // Elsewhere in view, the same headings are plain.
    Grid->SetFocusCell(Row == Grid->GetTopRow() ? Row + 1 : Grid->GetTopRow(), Col == 0 ? 1 : 0);
    // The cell moved to is in the top row, or the one below if the top row is current, and in
    // column 0, or 1 if column 0 is current. Row and column therefore both differ, and both
    // headings must lose ink.
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_LT(Ink(Left(), Left()->LeftCellRect(Row)), RowInk);
    EXPECT_LT(Ink(Top(), Top()->TopCellRect(Col)), ColInk);
    Grid->SetFocusCell(Row, Col);
    plat::HeadlessHost::RunUntilIdle();
  };
  Grid->SetFocusCell(8, 3);
  Check("a start");
  // The second argument is a count: this takes out rows 2 to 4, all above the current row 8.
  Grid->DeleteRows(2, 3);
  Check("three rows above deleted");
  Grid->DeleteRow(Grid->ViewState().Row());
  Check("the current row deleted");
  Grid->DeleteCol(1);
  Check("a column before deleted");
  // The view paged down away from the current cell, then a cell in view
  // clicked.
  plat::HeadlessHost::KeyPress(plat::VK_NEXT);
  plat::HeadlessHost::KeyPress(plat::VK_NEXT);
  // Makes sure that the paging really went far from the starting rows; otherwise the click would
  // not test a scrolled view.
  ASSERT_GT(Grid->GetTopRow(), 20);
  // Counted from the top row, so the click hits a visible cell however many rows a page holds.
  const plat::TRect R = Grid->CellRect(Grid->GetTopRow() + 3, 5);
  plat::HeadlessHost::Click(Grid, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  ASSERT_EQ(Grid->ViewState().Row(), Grid->GetTopRow() + 3);
  Check("paged down, a cell clicked");
  Grid->SetFixRowCount(2);
  Grid->SetFixColCount(1);
  Grid->SetFocusCell(900, 4);
  Check("frozen bands, far down");
  // Rows 10 to 509 go, all of them above the current row 900 and below the two frozen rows.
  Grid->DeleteRows(10, 500);
  // (The current cell is brought back into view by the keys.)
  plat::HeadlessHost::KeyPress(plat::VK_LEFT);
  plat::HeadlessHost::KeyPress(plat::VK_RIGHT);
  Check("five hundred rows above deleted");
}

}  // namespace velt::testing
