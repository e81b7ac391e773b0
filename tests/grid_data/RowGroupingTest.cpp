// Grouping rows into an outline: the group text, the rows it places, the
// header texts and pictures, footer formulas that follow their data, ties
// of numeric levels, merged blocks of rows, regrouping, handlers that change
// the grid mid-run, and a sheet of a million rows without cell objects.

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "grid/data/RowOrder.h"
#include "platform/classes/Streams.h"
#include "platform/graphics/Graphic.h"
#include "support/ReloadedGrid.h"

using namespace velt;
using velt::testing::GridFixture;

namespace {

using V = std::vector<plat::UnicodeString>;
using K = std::vector<int>;

class GroupTest : public GridFixture {
 protected:
  void Fill(const std::vector<V>& Rows) {
    Resize(static_cast<int>(Rows.size()), static_cast<int>(Rows[0].size()));
    for (int R = 0; R < static_cast<int>(Rows.size()); ++R)
      for (int C = 0; C < static_cast<int>(Rows[0].size()); ++C)
        Grid->Cells(R, C)->SetText(Rows[static_cast<std::size_t>(R)][static_cast<std::size_t>(C)]);
  }
  // Departments, teams and amounts: two levels give 16 rows (below).
  void FillSales() {
    Fill({{u"B", u"x", u"5"}, {u"A", u"y", u"1"}, {u"A", u"x", u"2"}, {u"B", u"x", u"4"}, {u"A", u"x", u"3"}});
  }
  K Kinds(TCustomVeltGrid* G = nullptr) {
    if (!G) G = Grid;
    K Out;
    for (int R = 0; R < G->GetRows(); ++R) Out.push_back(G->RowType(R));
    return Out;
  }
  K Shown() {
    K Out;
    for (int R = 0; R < Grid->GetRows(); ++R)
      if (Grid->GetRowVisible(R) && Grid->GetRowsH(R) > Grid->GetRowsH(R - 1)) Out.push_back(R);
    return Out;
  }
  // Every row's total is the sum of the heights up to it, rows after the
  // outline included.
  void ExpectTotals() {
    int Sum = 0;
    for (int R = 0; R < Grid->GetRows(); ++R) {
      Sum += Grid->GetRowInfo(R).Height;
      ASSERT_EQ(Grid->GetRowsH(R), Sum) << "row " << R;
    }
    EXPECT_EQ(Grid->GetInnerHeight(), Sum);
  }
  plat::UnicodeString Text(int R, int C, TCustomVeltGrid* G = nullptr) {
    TCellInfo* Cell = (G ? G : Grid)->PeekCell(R, C);
    return Cell && !Cell->GetText().empty() ? Cell->GetText() : plat::UnicodeString(u"-");
  }
  V Column(int C, TCustomVeltGrid* G = nullptr) {
    if (!G) G = Grid;
    V Out;
    for (int R = 0; R < G->GetRows(); ++R) Out.push_back(Text(R, C, G));
    return Out;
  }
  double Value(int R, int C) { return Grid->PeekCell(R, C)->GetFormulaValue().AsDouble(); }
};

// After Group("0;1") of FillSales:
//  0 H A | 1 H x | 2 A x 2 | 3 A x 3 | 4 F | 5 H y | 6 A y 1 | 7 F | 8 F
//  9 H B | 10 H x | 11 B x 5 | 12 B x 4 | 13 F | 14 F | 15 grand total
const K SalesKinds{1, 1, 0, 0, 2, 1, 0, 2, 2, 1, 1, 0, 0, 2, 2, 3};

TEST_F(GroupTest, TwoLevelsPlaceHeadersFootersAndTheGrandTotal) {
  Show();
  FillSales();
  Grid->Columns(2)->SetFormulaType(ftSum);
  Grid->Columns(1)->SetFormulaType(ftCount);
  Grid->Group(u"0;1", -1, true);
  ASSERT_TRUE(Grid->GetGrouped());
  EXPECT_EQ(Kinds(), SalesKinds);
  EXPECT_EQ(Column(2)[2], u"2");
  EXPECT_EQ(Column(2)[3], u"3");
  EXPECT_EQ(Column(2)[6], u"1");
  EXPECT_EQ(Column(2)[11], u"5");  // equal keys keep their row order
  EXPECT_EQ(Column(2)[12], u"4");
  EXPECT_EQ(Text(0, 0), u"A");
  EXPECT_EQ(Text(1, 1), u"x");
  EXPECT_EQ(Text(5, 1), u"y");
  EXPECT_EQ(Text(9, 0), u"B");
  EXPECT_EQ(Grid->PeekCell(0, 0)->GetCols(), 3);
  EXPECT_EQ(Grid->PeekCell(1, 1)->GetCols(), 2);
  EXPECT_EQ(Grid->PeekCell(1, 1)->GetTextLMargin(), 18);
  // Collapsed: the level-1 headers and the grand total show.
  EXPECT_EQ(Shown(), (K{0, 9, 15}));
  for (int R : {0, 1, 5, 9, 10}) {
    EXPECT_FALSE(Grid->Expanded(R)) << R;
    plat::TPicture* Picture = Grid->PeekCell(R, Grid->RowType(R) == 1 && R % 9 == 0 ? 0 : 1)->PeekGraphic();
    ASSERT_TRUE(Picture && Picture->GetGraphic()) << R;
    EXPECT_EQ(Picture->GetWidth(), 9);
  }
  EXPECT_EQ(Grid->RowOrder().GroupHeaderRow(), 0);
  EXPECT_EQ(Grid->RowOrder().GroupFooterRow(), 14);
  // Sums over the group's rows, grouping rows included (the evaluator
  // skips them); counts as values; no formula up to a footer's level.
  struct Footer {
    int Row;
    const char16_t* Sum;
    double Value;
    const char16_t* Count;
  } Footers[] = {
      {4, u"=Sum(C3:C4)", 5, u"-"},    {7, u"=Sum(C7:C7)", 1, u"-"},    {8, u"=Sum(C2:C8)", 6, u"3"},
      {13, u"=Sum(C12:C13)", 9, u"-"}, {14, u"=Sum(C11:C14)", 9, u"2"}, {15, u"=Sum(C1:C15)", 15, u"5"},
  };
  for (const Footer& F : Footers) {
    EXPECT_EQ(Text(F.Row, 2), F.Sum) << F.Row;
    EXPECT_DOUBLE_EQ(Value(F.Row, 2), F.Value) << F.Row;
    EXPECT_EQ(Text(F.Row, 1), F.Count) << F.Row;
    EXPECT_EQ(Text(F.Row, 0), u"-") << F.Row;
  }
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
  EXPECT_FALSE(Grid->RowOrder().Sorting());
}

TEST_F(GroupTest, FooterSumsFollowTheirDataCells) {
  FillSales();
  Grid->Columns(2)->SetFormulaType(ftSum);
  Grid->Group(u"0;1", -1, true);
  ASSERT_EQ(Kinds(), SalesKinds);
  Grid->Cells(2, 2)->SetText(u"20");
  EXPECT_DOUBLE_EQ(Value(4, 2), 23);
  EXPECT_DOUBLE_EQ(Value(8, 2), 24);
  EXPECT_DOUBLE_EQ(Value(15, 2), 33);
}

TEST_F(GroupTest, CountAndAverageAreFixedValues) {
  Fill({{u"k", u"1"}, {u"k", u"2"}, {u"k", u"4"}});
  Grid->Columns(1)->SetFormulaType(ftAvg);
  Grid->Group(u"0", -1, true);
  ASSERT_EQ(Kinds(), (K{1, 0, 0, 0, 2, 3}));
  EXPECT_EQ(Text(4, 1), plat::FloatToStr(7.0 / 3));
  Grid->Columns(1)->SetFormulaType(ftCount);  // regroups
  ASSERT_EQ(Kinds(), (K{1, 0, 0, 0, 2, 3}));
  EXPECT_EQ(Text(4, 1), u"3");
  EXPECT_EQ(Text(5, 1), u"3");
}

TEST_F(GroupTest, MalformedSpecificationsChangeNothing) {
  FillSales();
  const V Before = Column(0);
  for (const char16_t* Spec :
       {u"", u"x", u"3", u"-1", u"0;0", u"0;", u";0", u"0:ASC;1;x", u"1.5", u"0 1", u"99999999999", u"0:ASC:True:;"}) {
    SCOPED_TRACE(plat::UnicodeToUtf8(Spec));
    Grid->Group(Spec, -1, true);
    EXPECT_FALSE(Grid->GetGrouped());
    EXPECT_EQ(Grid->GetRows(), 5);
    EXPECT_EQ(Column(0), Before);
    EXPECT_FALSE(Grid->RowOrder().Sorting());
  }
  // Direction and footer fields: anything but ASC is descending, anything
  // but True has no footer rows.
  Grid->Group(u"1:desc:no", -1, true);
  ASSERT_TRUE(Grid->GetGrouped());
  EXPECT_EQ(Kinds(), (K{1, 0, 1, 0, 0, 0, 0, 3}));
  EXPECT_EQ(Text(0, 0), u"y");  // column 1 moved to the front, descending
  EXPECT_EQ(Text(1, 1), u"A");
  EXPECT_FALSE(Grid->Columns(0)->GetGroupedASC());
  EXPECT_FALSE(Grid->Columns(0)->GetGroupHasFooter());
}

TEST_F(GroupTest, NumericLevelsKeepEqualTextsTogether) {
  struct Case {
    V Keys;
    V Headers;
  } Cases[] = {
      // 1 and 1.0 tie as numbers but form two groups, each once.
      {{u"1", u"1.0", u"1", u"1.0", u"2"}, {u"1", u"1.0", u"2"}},
      {{u"10", u"9", u"", u"9"}, {u"-", u"9", u"10"}},  // "-": the empty text
      // Letter case starts a new group; one text makes the level textual.
      {{u"a", u"A", u"a", u"10", u"9"}, {u"10", u"9", u"a", u"A"}},
      {{u"NAN", u"1", u"INF"}, {u"1", u"INF", u"NAN"}},
  };
  // A comparison handler that agrees sends the items through QuickSort:
  // the same groups.
  for (bool Handler : {false, true})
    for (const Case& C : Cases) {
      std::vector<V> Rows;
      for (const auto& Key : C.Keys) Rows.push_back({Key});
      Fill(Rows);
      if (Handler)
        Grid->OnSortCompareFunc = [](plat::TObject*, int, const plat::UnicodeString&, const plat::UnicodeString&,
                                     int&) {};
      Grid->SetShowGroupFooter(false);
      Grid->Group(u"0:ASC:False", -1, true);
      V Headers;
      for (int R = 0; R < Grid->GetRows(); ++R)
        if (Grid->RowType(R) == 1) Headers.push_back(Text(R, 0));
      EXPECT_EQ(Headers, C.Headers);
      EXPECT_EQ(Grid->GetRows(), static_cast<int>(C.Keys.size() + C.Headers.size()));
    }
}

TEST_F(GroupTest, MergedBlocksOfRowsMoveWholeBetweenSingleGroupingRows) {
  Show();
  Resize(6, 2);
  const char16_t* Keys[] = {u"z", u"", u"x", u"", u"y", u""};
  for (int R = 0; R < 6; ++R) {
    Grid->Cells(R, 0)->SetText(Keys[R]);
    Grid->Cells(R, 1)->SetText(plat::IntToStr(R));
  }
  for (int R = 0; R < 6; R += 2) {
    Grid->MergeCells(R, 0, R + 1, 0);
    Grid->MergeCells(R, 1, R + 1, 1);
  }
  Grid->Group(u"0", -1, true);
  ASSERT_EQ(Kinds(), (K{1, 0, 0, 2, 1, 0, 0, 2, 1, 0, 0, 2, 3}));
  EXPECT_EQ(Column(1), (V{u"-", u"2", u"3", u"-", u"-", u"4", u"5", u"-", u"-", u"0", u"1", u"-", u"-"}));
  for (int R : {1, 5, 9}) {
    EXPECT_EQ(Grid->PeekCell(R, 0)->GetRows(), 2) << R;
    EXPECT_EQ(Grid->PeekCell(R + 1, 1)->GetMergeRow(), R) << R;
  }
  EXPECT_EQ(Text(0, 0), u"x");
  EXPECT_EQ(Text(8, 0), u"z");
}

TEST_F(GroupTest, RegroupingReusesAddsAndDropsGroupingRows) {
  FillSales();
  Grid->Group(u"0;1", -1, true);
  ASSERT_EQ(Grid->GetRows(), 16);
  Grid->Group(u"0", -1, true);
  EXPECT_EQ(Kinds(), (K{1, 0, 0, 0, 2, 1, 0, 0, 2, 3}));
  EXPECT_EQ(Column(2), (V{u"-", u"2", u"3", u"1", u"-", u"-", u"5", u"4", u"-", u"-"}));
  Grid->Group(u"0;1", -1, true);
  EXPECT_EQ(Kinds(), SalesKinds);
  // The grand-total row comes and goes with ShowGroupFooter.
  Grid->SetShowGroupFooter(false);
  EXPECT_EQ(Grid->GetRows(), 15);
  EXPECT_EQ(Grid->RowType(14), 2);
  EXPECT_EQ(Grid->RowOrder().GroupFooterRow(), 14);
  Grid->SetShowGroupFooter(false);
  EXPECT_EQ(Grid->GetRows(), 15);
  Grid->SetShowGroupFooter(true);
  EXPECT_EQ(Kinds(), SalesKinds);
}

TEST_F(GroupTest, ARangeInsideTheSheetKeepsTheRowsAroundIt) {
  Fill({{u"title", u"0"}, {u"b", u"1"}, {u"a", u"2"}, {u"b", u"3"}, {u"total", u"4"}});
  Grid->Cells(4, 1)->SetText(u"=B2+B3");
  Grid->SetSortBeginRow(1);
  Grid->SetSortEndRow(3);
  Grid->Group(u"0", -1, true);
  EXPECT_EQ(Kinds(), (K{0, 1, 0, 2, 1, 0, 0, 2, 3, 0}));
  EXPECT_EQ(Column(1), (V{u"0", u"-", u"2", u"-", u"-", u"1", u"3", u"-", u"-", u"=B2+B3"}));
  EXPECT_EQ(Grid->RowOrder().GroupHeaderRow(), 1);
  EXPECT_EQ(Grid->RowOrder().GroupFooterRow(), 7);
  EXPECT_EQ(Shown(), (K{0, 1, 4, 8, 9}));
  Grid->CancelGroup();
  EXPECT_EQ(Column(0), (V{u"title", u"a", u"b", u"b", u"total"}));
  EXPECT_EQ(Grid->GetRows(), 5);
}

TEST_F(GroupTest, SortingAGroupedGridOrdersInsideTheInnermostGroups) {
  FillSales();
  Grid->Group(u"0;1", -1, true);
  Grid->Sort(2, false);
  EXPECT_EQ(Kinds(), SalesKinds);
  EXPECT_EQ(Text(2, 2), u"3");
  EXPECT_EQ(Text(3, 2), u"2");
  EXPECT_EQ(Grid->GetSortingColIndex(), 2);
  EXPECT_FALSE(Grid->GetSortingColASC());
  // A group column takes the new direction.
  Grid->Sort(0, false);
  EXPECT_EQ(Text(0, 0), u"B");
  EXPECT_TRUE(Grid->GetGrouped());
}

TEST_F(GroupTest, OutlineExpandsAndCollapsesKeepingNestedStates) {
  FillSales();
  Grid->Group(u"0;1", -1, true);
  Grid->ExpandNode(0);
  EXPECT_EQ(Shown(), (K{0, 1, 5, 8, 9, 15}));
  EXPECT_TRUE(Grid->Expanded(0));
  Grid->ExpandNode(1);
  EXPECT_EQ(Shown(), (K{0, 1, 2, 3, 4, 5, 8, 9, 15}));
  Grid->CloseNode(0);
  EXPECT_EQ(Shown(), (K{0, 9, 15}));
  Grid->ExpandNode(0);
  EXPECT_EQ(Shown(), (K{0, 1, 2, 3, 4, 5, 8, 9, 15}));
  // The closing rows are marked with their levels.
  EXPECT_EQ(Grid->GetRowInfo(4).Reserved, 2);
  EXPECT_EQ(Grid->GetRowInfo(8).Reserved, 1);
  // Data rows, footers and bad rows do nothing.
  for (int R : {2, 4, -1, 99}) {
    Grid->ExpandNode(R);
    Grid->CloseNode(R);
  }
  EXPECT_EQ(Shown(), (K{0, 1, 2, 3, 4, 5, 8, 9, 15}));
  Grid->CloseAllNode();
  EXPECT_EQ(Shown(), (K{0, 9, 15}));
  ExpectTotals();
  for (int R = 0; R < 16; ++R) EXPECT_EQ(Grid->GetRowInfo(R).Reserved, 0);
  Grid->ExpandAllNode();
  EXPECT_EQ(static_cast<int>(Shown().size()), 16);
  ExpectTotals();
  EXPECT_EQ(Grid->GetRowInfo(13).Reserved, 2);
  EXPECT_EQ(Grid->GetRowInfo(14).Reserved, 1);
  int State = -1, Col = -2;
  EXPECT_EQ(Grid->RowType(10, State, Col), 1);
  EXPECT_EQ(State & 1, 1);
  EXPECT_EQ(Col, 1);
  EXPECT_EQ(Grid->RowType(11, State, Col), 0);
  EXPECT_EQ(Col, -1);
  EXPECT_EQ(Grid->RowType(-3, State, Col), 0);
  EXPECT_EQ(Col, -1);
  // Heights changed inside an update block (their totals left for later),
  // the grand total after the outline: the walks leave every total right.
  Grid->BeginUpdate();
  Grid->SetRowHeight(15, 40);
  Grid->SetRowHeight(3, 33);
  Grid->CloseAllNode();
  Grid->EndUpdate();
  ExpectTotals();
  Grid->ExpandAllNode();
  ExpectTotals();
  EXPECT_EQ(Grid->GetRowInfo(15).Height, 40);
}

TEST_F(GroupTest, CancellingACollapsedOutlineShowsEveryDataRowInGroupedOrder) {
  FillSales();
  Grid->Group(u"1;0", -1, true);  // team first: the columns swap
  Grid->CloseAllNode();
  Grid->CancelGroup();
  EXPECT_FALSE(Grid->GetGrouped());
  EXPECT_EQ(Kinds(), (K{0, 0, 0, 0, 0}));
  EXPECT_EQ(Shown(), (K{0, 1, 2, 3, 4}));
  EXPECT_EQ(Column(0), (V{u"x", u"x", u"x", u"x", u"y"}));
  EXPECT_EQ(Column(1), (V{u"A", u"A", u"B", u"B", u"A"}));
  EXPECT_EQ(Column(2), (V{u"2", u"3", u"5", u"4", u"1"}));
  for (int R = 0; R < 5; ++R) EXPECT_EQ(Grid->PeekCell(R, 2)->GetRow(), R);
  ExpectTotals();
  Grid->CancelGroup();  // not grouped: nothing
  EXPECT_EQ(Grid->GetRows(), 5);
}

TEST_F(GroupTest, GroupingCellsAreReadOnlyAndBlankWhereTheHeaderShowsTheValue) {
  FillSales();
  Grid->Group(u"0;1", -1, true);
  EXPECT_TRUE(Grid->CellIsReadOnly(0, 2));   // header
  EXPECT_TRUE(Grid->CellIsReadOnly(2, 1));   // group column
  EXPECT_FALSE(Grid->CellIsReadOnly(2, 2));  // data
  EXPECT_FALSE(Grid->CellTextCanDraw(2, 0));
  EXPECT_TRUE(Grid->CellTextCanDraw(2, 2));
  EXPECT_FALSE(Grid->CellTextCanDraw(4, 1));  // level-2 footer up to its column
  EXPECT_TRUE(Grid->CellTextCanDraw(4, 2));
  EXPECT_FALSE(Grid->CanShowHidden());
}

// The grouping marks belong to their columns: a grouped grid refuses to
// insert or delete columns, columns moved around the grouped ones leave
// the marks on the columns they were set on, a loaded document brings them
// back, and grouping again from them gives the same outline.
TEST_F(GroupTest, GroupingFollowsItsColumnsThroughColumnEdits) {
  Show();
  FillSales();
  Grid->Group(u"0;1", -1, true);
  ASSERT_TRUE(Grid->GetGrouped());
  // Row 2 is a data row (A x 2): a grouped column's text is not drawn there.
  auto GroupedCols = [](TCustomVeltGrid* G) {
    K Out;
    for (int C = 0; C < G->GetCols(); ++C)
      if (!G->CellTextCanDraw(2, C)) Out.push_back(C);
    return Out;
  };
  ASSERT_EQ(GroupedCols(Grid), (K{0, 1}));
  const V Depts = Column(0), Teams = Column(1), Amounts = Column(2);

  Grid->InsertCol(0, 1);
  Grid->DeleteCol(0);
  EXPECT_EQ(Grid->GetCols(), 3) << "refused on a grouped grid";
  EXPECT_EQ(GroupedCols(Grid), (K{0, 1}));
  EXPECT_EQ(Column(0), Depts);

  ASSERT_TRUE(Grid->MoveCol(2, 1, 0));
  EXPECT_EQ(GroupedCols(Grid), (K{1, 2})) << "after the amounts moved to the front";
  EXPECT_EQ(Column(0), Amounts);
  EXPECT_EQ(Column(1), Depts);
  EXPECT_EQ(Column(2), Teams);
  ASSERT_TRUE(Grid->MoveCol(1, 1, 2));
  EXPECT_EQ(GroupedCols(Grid), (K{1, 2})) << "after the grouped columns swapped";
  EXPECT_EQ(Column(1), Teams);
  ASSERT_TRUE(Grid->MoveCol(0, 1, 2));
  EXPECT_EQ(GroupedCols(Grid), (K{0, 1})) << "after the amounts moved back to the end";

  TVeltGrid* Loaded = testsupport::ReloadedGrid(Grid, Form);
  EXPECT_EQ(GroupedCols(Loaded), (K{0, 1})) << "a loaded document";
  delete Loaded;

  // Teams now lead: grouping again from the marks nests departments in teams.
  Grid->ReGroup();
  EXPECT_EQ(GroupedCols(Grid), (K{0, 1}));
  EXPECT_EQ(Text(0, 0), u"x");
  EXPECT_EQ(Text(1, 1), u"A");
  EXPECT_EQ(Grid->RowType(Grid->GetRows() - 1), 3) << "with its footers and grand total";
}

// A saved grouped grid keeps which levels have footer rows: loaded and
// grouped again, it places the same rows as the grid it came from, for a
// level with footers over one without and the other way round.
TEST_F(GroupTest, ALoadedGroupedGridKeepsItsFootersWhenGroupedAgain) {
  for (const char16_t* Spec : {u"0:ASC:True;1:DESC:False", u"0:DESC:False;1:ASC:True", u"1:ASC:True;0:ASC:True"}) {
    SCOPED_TRACE(plat::UnicodeToUtf8(Spec));
    FillSales();
    Grid->Group(Spec, -1, true);
    ASSERT_TRUE(Grid->GetGrouped());
    TVeltGrid* Loaded = testsupport::ReloadedGrid(Grid, Form);
    for (int C = 0; C < 2; ++C)
      EXPECT_EQ(Loaded->Columns(C)->GetGroupHasFooter(), Grid->Columns(C)->GetGroupHasFooter()) << "column " << C;
    Grid->ReGroup();
    Loaded->ReGroup();
    EXPECT_EQ(Kinds(Loaded), Kinds());
    for (int C = 0; C < 3; ++C) EXPECT_EQ(Column(C, Loaded), Column(C)) << "column " << C;
    delete Loaded;
    Grid->CancelGroup();
  }
}

TEST_F(GroupTest, HandlersThatGroupAgainOrChangeTheGridMidRunAreSurvived) {
  Resize(5, 2);  // no cells: the keys come from OnGetText
  const char16_t* Keys[] = {u"b", u"a", u"a", u"b", u"a"};
  int Calls = 0;
  Grid->OnGetText = [&](plat::TObject*, int R, int, plat::UnicodeString& T) {
    T = Keys[R % 5];
    ++Calls;
    Grid->Group(u"0", -1, true);  // a nested run does nothing
    Grid->Sort(0, true);
  };
  Grid->Group(u"0", -1, true);
  EXPECT_TRUE(Grid->GetGrouped());
  EXPECT_GT(Calls, 0);
  EXPECT_EQ(Kinds(), (K{1, 0, 0, 0, 2, 1, 0, 0, 2, 3}));
  Grid->CancelGroup();
  // Clearing the grid from the handler ends the run at once.
  Grid->OnGetText = [&](plat::TObject*, int, int, plat::UnicodeString& T) {
    T = u"k";
    Grid->SetRows(0);
  };
  plat::Screen->SetCursor(plat::crHandPoint);
  Grid->Group(u"0", -1, true);
  EXPECT_EQ(Grid->GetRows(), 0);
  EXPECT_FALSE(Grid->GetGrouped());
  EXPECT_FALSE(Grid->RowOrder().Sorting());
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
  EXPECT_EQ(plat::Screen->GetCursor(), plat::crHandPoint);
  // An exception from a handler restores the cursor, the flag and the lock.
  Resize(4, 2);
  Grid->OnGetText = [](plat::TObject*, int, int, plat::UnicodeString&) { throw std::runtime_error("handler"); };
  EXPECT_THROW(Grid->Group(u"0", -1, true), std::runtime_error);
  EXPECT_FALSE(Grid->RowOrder().Sorting());
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
  EXPECT_EQ(plat::Screen->GetCursor(), plat::crHandPoint);
  plat::Screen->SetCursor(plat::crDefault);
}

TEST_F(GroupTest, AHandlerThatFreesTheGridEndsTheRun) {
  Resize(6, 2);
  Grid->OnGetText = [this](plat::TObject*, int, int, plat::UnicodeString& T) {
    T = u"k";
    auto* Self = this;  // the handler goes with the grid
    delete Self->Form;  // the grid goes with its form
    Self->Form = nullptr;
    Self->Grid = nullptr;
  };
  TVeltGrid* G = Grid;
  G->Group(u"0", -1, true);
  EXPECT_EQ(Form, nullptr);
}

TEST_F(GroupTest, AMillionRowsGroupWithoutCellObjects) {
  Resize(1000000, 3);
  Grid->OnGetText = [](plat::TObject*, int R, int C, plat::UnicodeString& T) {
    T = plat::IntToStr(C == 0 ? R % 7 : R % 3);
  };
  Grid->Group(u"0", -1, true);
  ASSERT_TRUE(Grid->GetGrouped());
  EXPECT_EQ(Grid->GetRows(), 1000000 + 7 + 7 + 1);
  // Only the header rows have cells (the merged header spans the row).
  EXPECT_LE(Grid->GetCellList()->CellCount(), 7 * 3);
  EXPECT_EQ(Shown().size(), 8u);
  Grid->ExpandAllNode();
  EXPECT_EQ(Shown().size(), static_cast<std::size_t>(Grid->GetRows()));
  Grid->CancelGroup();
  EXPECT_EQ(Grid->GetRows(), 1000000);
  EXPECT_EQ(Grid->GetCellList()->CellCount(), 0);
}

}  // namespace

namespace {

class OutlinePaintTest : public GroupTest {
 protected:
  // Black pixels of the expand box: the first 16 pixels of a header cell
  // (its text starts further right).
  int BoxInk(int Row, int Col) {
    plat::TRect R = CellRect(Row, Col);
    int Ink = 0;
    for (int Y = R.Top + 1; Y < R.Bottom - 1; ++Y)
      for (int X = R.Left + 1; X < R.Left + 16; ++X) Ink += PixelAt(X, Y) == 0;
    return Ink;
  }
};

TEST_F(OutlinePaintTest, HeadersPaintTheirBoxAndADoubleClickTogglesTheGroup) {
  Show();
  FillSales();
  Grid->Group(u"0;1", -1, true);
  plat::HeadlessHost::RunUntilIdle();
  const int Plus = BoxInk(0, 0);
  EXPECT_GT(Plus, 0);
  EXPECT_EQ(CellRect(1, 1).Bottom - CellRect(1, 1).Top, 0);  // hidden nested header
  // The header row's cell of its level column: a double click expands.
  DoubleClickCell(0, 0);
  EXPECT_TRUE(Grid->Expanded(0));
  EXPECT_EQ(Shown(), (K{0, 1, 5, 8, 9, 15}));
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(BoxInk(0, 0), Plus - 4);  // the minus lacks the plus's upright
  EXPECT_GT(CellRect(1, 1).Bottom - CellRect(1, 1).Top, 0);
  EXPECT_GT(BoxInk(1, 1), 0);
  // On a footer row it does nothing.
  DoubleClickCell(8, 2);
  EXPECT_TRUE(Grid->Expanded(0));
  DoubleClickCell(0, 0);
  EXPECT_FALSE(Grid->Expanded(0));
  EXPECT_EQ(Shown(), (K{0, 9, 15}));
}

}  // namespace

// Grouped, sorted inside the groups, grouped again without the grand total,
// saved and loaded, then ungrouped: the grouping rows go, the grid is an
// ungrouped one again, and every data row still holds its own texts; sorted
// by its number it is the grid it was.
TEST_F(GroupTest, GroupSortAndUngroupKeepEveryRowsTexts) {
  const std::vector<V> Rows{{u"B", u"x", u"5", u"1"}, {u"A", u"y", u"1", u"2"}, {u"A", u"x", u"2", u"3"},
                            {u"B", u"x", u"4", u"4"}, {u"A", u"x", u"3", u"5"}, {u"C", u"z", u"7", u"6"}};
  const int Count = static_cast<int>(Rows.size());
  Show();
  Fill(Rows);
  Grid->Columns(2)->SetFormulaType(ftSum);
  Grid->Group(u"0;1", -1, true);
  ASSERT_TRUE(Grid->GetGrouped());
  Grid->Sort(2, false);
  EXPECT_TRUE(Grid->GetGrouped());
  EXPECT_TRUE(Grid->GetSorted());
  EXPECT_FALSE(Grid->GetSortingColASC());
  const int WithTotal = Grid->GetRows();
  Grid->SetShowGroupFooter(false);
  EXPECT_FALSE(Grid->GetShowGroupFooter());
  EXPECT_EQ(Grid->GetRows(), WithTotal - 1) << "no grand-total row";
  EXPECT_EQ(Grid->RowOrder().GroupFooterRow(), Grid->GetRows() - 1);
  EXPECT_FALSE(Grid->GetSortingColASC()) << "grouping again keeps the direction";

  // A document keeps the grouping state and every row.
  TVeltGrid* Loaded = testsupport::ReloadedGrid(Grid, Form);
  EXPECT_TRUE(Loaded->GetGrouped());
  EXPECT_FALSE(Loaded->GetShowGroupFooter());
  EXPECT_FALSE(Loaded->GetSortingColASC());
  EXPECT_EQ(Loaded->RowOrder().GroupHeaderRow(), Grid->RowOrder().GroupHeaderRow());
  EXPECT_EQ(Loaded->RowOrder().GroupFooterRow(), Grid->RowOrder().GroupFooterRow());
  ASSERT_EQ(Loaded->GetRows(), Grid->GetRows());
  for (int R = 0; R < Grid->GetRows(); ++R)
    for (int C = 0; C < 4; ++C) {
      TCellInfo* Cell = Loaded->PeekCell(R, C);
      EXPECT_EQ(Cell && !Cell->GetText().empty() ? Cell->GetText() : plat::UnicodeString(u"-"), Text(R, C))
          << R << "," << C;
    }
  delete Loaded;

  Grid->CancelGroup();
  EXPECT_FALSE(Grid->GetGrouped());
  EXPECT_EQ(Grid->RowOrder().GroupHeaderRow(), 0);
  EXPECT_EQ(Grid->RowOrder().GroupFooterRow(), -1);
  ASSERT_EQ(Grid->GetRows(), Count);
  EXPECT_EQ(Kinds(), K(static_cast<std::size_t>(Count), 0));
  for (int R = 0; R < Count; ++R) {
    V Row{Text(R, 0), Text(R, 1), Text(R, 2), Text(R, 3)};
    EXPECT_NE(std::find(Rows.begin(), Rows.end(), Row), Rows.end()) << "row " << R << " is a row of the grid";
  }
  Grid->Sort(3, true);
  for (int R = 0; R < Count; ++R)
    for (int C = 0; C < 4; ++C) {
      EXPECT_EQ(Text(R, C), Rows[static_cast<std::size_t>(R)][static_cast<std::size_t>(C)]) << R << "," << C;
      EXPECT_EQ(Grid->CellDisplayText(R, C), Rows[static_cast<std::size_t>(R)][static_cast<std::size_t>(C)])
          << "shown again: " << R << "," << C;
    }
  ExpectTotals();
}
