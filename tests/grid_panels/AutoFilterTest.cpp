// The automatic filter: its range, the rows it hides and shows, what it
// leaves alone, and how it recovers from a handler that raises.
#include <stdexcept>

#include "PanelFixture.h"

namespace velt::testing {
namespace {

using Rows = std::vector<int>;

class AutoFilterTest : public PanelFixture {};

TEST_F(AutoFilterTest, RangeSettersClamp) {
  struct Case {
    bool Begin;
    int Value;
    int Stored;
  } cases[] = {{true, -5, 0}, {true, 4, 4}, {true, 99, 11}, {false, -5, -1}, {false, 3, 3}, {false, 99, 11}};
  for (const Case& c : cases) {
    if (c.Begin) {
      Grid->SetFilterBeginRow(c.Value);
      EXPECT_EQ(Grid->GetFilterBeginRow(), c.Stored) << c.Value;
    } else {
      Grid->SetFilterEndRow(c.Value);
      EXPECT_EQ(Grid->GetFilterEndRow(), c.Stored) << c.Value;
    }
  }
}

TEST_F(AutoFilterTest, FailingRowsHideAndPassingRowsGetTheirHeightBack) {
  Show();
  Texts(1, {u"a", u"", u"b", u"", u"c"});
  Grid->SetRowHeight(2, 30);
  Grid->Columns(1)->FilterType = ftBlanks;
  Grid->DoFilter();
  EXPECT_EQ(Shown(), (Rows{1, 3, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_FALSE(Grid->GetRowVisible(2));
  EXPECT_EQ(Grid->FRowHeights[2].PhyHeight, 0);
  EXPECT_EQ(Grid->GetRowsH(Grid->GetRows() - 1), 9 * 18) << "totals follow";
  Grid->Columns(1)->FilterType = ftNonBlanks;
  Grid->DoFilter();
  EXPECT_EQ(Shown(), (Rows{0, 2, 4}));
  EXPECT_EQ(Grid->FRowHeights[2].Height, 30) << "the kept height";
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
  EXPECT_EQ(Grid->GetFilterRuns(), 2);
  EXPECT_TRUE(Grid->ResetFilter());
  EXPECT_FALSE(Grid->ResetFilter());
  Grid->DoFilter();
  EXPECT_EQ(Shown().size(), 12u);
}

TEST_F(AutoFilterTest, EveryColumnMustPassAndTheTextComesFromWhereThePaintTakesIt) {
  Texts(0, {u"x1", u"x2", u"y3", u"x4"});
  Grid->OnGetText = [](plat::TObject*, int Row, int Col, plat::UnicodeString& Text) {
    if (Col == 2) Text = Row % 2 ? u"odd" : u"even";
  };
  Grid->Cells(6, 0)->SetText(u"x6");
  Grid->MergeCells(6, 0, 7, 0);  // row 7's position is covered: empty text
  Grid->Columns(0)->SetCustomFilter(fcBeginsWith, u"X", false);
  Grid->Columns(0)->FilterType = ftCustom;
  Grid->Columns(2)->SetCustomFilter(fcEquals, u"EVEN", false);
  Grid->Columns(2)->FilterType = ftCustom;
  Grid->DoFilter();
  EXPECT_EQ(Shown(), (Rows{0, 6}));
  EXPECT_EQ(Grid->GetFilterText(7, 0), u"");
  EXPECT_EQ(Grid->GetFilterText(3, 2), u"odd");
}

TEST_F(AutoFilterTest, GroupRowsAndRowsOutsideTheRangeStayAsTheyAre) {
  Texts(0, {u"a", u"b", u"a", u"b", u"a", u"b", u"a", u"b"});
  Grid->FRowHeights[3].RowType = 1;
  Grid->SetRowVisible(5, false);  // hidden before, outside the range
  Grid->SetFilterBeginRow(2);
  Grid->SetFilterEndRow(4);
  Grid->Columns(0)->SetCustomFilter(fcEquals, u"a", false);
  Grid->Columns(0)->FilterType = ftCustom;
  Grid->DoFilter();
  EXPECT_EQ(Shown(), (Rows{0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11}));
}

TEST_F(AutoFilterTest, AnEndRowLeftFromBeforeRowsWereDeletedIsClamped) {
  Show();
  Grid->SetFilterEndRow(11);
  for (int I = 0; I < 6; ++I) Grid->DeleteRow(Grid->GetRows() - 1);
  ASSERT_EQ(Grid->GetRows(), 6);
  Grid->Columns(0)->FilterType = ftBlanks;
  Grid->Cells(2, 0)->SetText(u"x");
  Grid->DoFilter();
  EXPECT_EQ(Shown(), (Rows{0, 1, 3, 4, 5}));
  int First, Last;
  Grid->GetFilterRange(First, Last);
  EXPECT_EQ(Last, 5);
}

TEST_F(AutoFilterTest, BeforeFilterCancelsAndFilteredFollows) {
  Grid->Columns(0)->FilterType = ftNonBlanks;
  bool Allow = false;
  int Filtered = 0;
  Grid->OnBeforeFilter = [&](plat::TObject*, bool& CanFilter) { CanFilter = Allow; };
  Grid->OnFiltered = [&](plat::TObject*) { ++Filtered; };
  Grid->DoFilter();
  EXPECT_EQ(Shown().size(), 12u);
  EXPECT_EQ(Filtered, 0);
  Allow = true;
  Grid->DoFilter();
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Filtered, 1);
}

TEST_F(AutoFilterTest, AHandlerThatRaisesLeavesCursorCountAndListsRestored) {
  Show();
  plat::Screen->SetCursor(plat::crCross);
  Grid->Columns(0)->FilterType = ftNonBlanks;
  Grid->Columns(1)->FilterType = ftTop10;
  int Calls = 0;
  Grid->OnGetText = [&](plat::TObject*, int Row, int, plat::UnicodeString&) {
    ++Calls;
    EXPECT_EQ(plat::Screen->GetCursor(), plat::crHourGlass);
    if (Row == 5) throw std::runtime_error("no text");
  };
  EXPECT_THROW(Grid->DoFilter(), std::runtime_error);
  EXPECT_GT(Calls, 0);
  EXPECT_EQ(plat::Screen->GetCursor(), plat::crCross);
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
  EXPECT_EQ(Grid->Columns(1)->GetSortDataList() ? Grid->Columns(1)->GetSortDataList()->GetCount() : 0, 0);
  // The grid paints again.
  Grid->OnGetText = nullptr;
  Grid->Columns(0)->FilterType = ftAll;
  Grid->Columns(1)->FilterType = ftAll;
  Grid->DoFilter();
  EXPECT_EQ(Shown().size(), 12u);
  int Before = Top()->GetInvalidateCount();
  Grid->DoFilter();
  EXPECT_GT(Top()->GetInvalidateCount(), Before);
  plat::Screen->SetCursor(plat::crDefault);
}

TEST_F(AutoFilterTest, InsideAnUpdateBlockNothingRepaintsUntilItsEnd) {
  Show();
  Grid->BeginUpdate();
  Grid->Columns(0)->FilterType = ftNonBlanks;
  int Before = Top()->GetInvalidateCount();
  Grid->DoFilter();
  EXPECT_EQ(Grid->GetUpdateCount(), 1);
  EXPECT_EQ(Top()->GetInvalidateCount(), Before);
  EXPECT_TRUE(Shown().empty());
  Grid->EndUpdate();
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

class TopTenTest : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    Resize(10, 3);
    // Column 0 numbers, column 1 texts.
    const char16_t* Numbers[] = {u"5", u"12", u"", u"7", u"30", u"1", u"9", u"12", u"3", u"8"};
    const char16_t* Words[] = {u"pear", u"apple", u"fig", u"kiwi", u"date", u"lime", u"plum", u"bean", u"corn", u"yam"};
    for (int Row = 0; Row < 10; ++Row) {
      Grid->Cells(Row, 0)->SetText(Numbers[Row]);
      Grid->Cells(Row, 1)->SetText(Words[Row]);
    }
  }
  std::vector<int> TopTen(int Col, bool Max, int Value, bool Item) {
    Grid->ResetFilter();
    Grid->Columns(Col)->SetTop10Filter(Max, Value, Item);
    Grid->Columns(Col)->FilterType = ftTop10;
    Grid->DoFilter();
    return Shown();
  }
};

TEST_F(TopTenTest, LargestAndSmallestByCountAndPercentage) {
  struct Case {
    int Col;
    bool Max;
    int Value;
    bool Item;
    Rows Expected;
  } cases[] = {
      {0, true, 3, true, {1, 4, 7}},           // 30, 12, 12
      {0, true, 2, true, {1, 4, 7}},           // ties with the threshold pass
      {0, false, 3, true, {2, 5, 8}},          // "", 1, 3: an empty text counts as 0
      {0, true, 50, false, {1, 4, 6, 7, 9}},   // five of ten rows: 30, 12, 12, 9, 8
      // An empty text sorts as 0 but is read as -1 against the threshold.
      {0, true, 100, true, {0, 1, 3, 4, 5, 6, 7, 8, 9}},
      {0, true, 0, true, {}},                  // a count of 0 lets no row pass
      {0, true, 4, false, {}},                 // 4 % of 10 rows rounds to 0
      {1, true, 3, true, {0, 6, 9}},           // texts: yam, plum, pear
      {1, false, 2, true, {1, 7}},             // apple, bean
  };
  for (const Case& c : cases)
    EXPECT_EQ(TopTen(c.Col, c.Max, c.Value, c.Item), c.Expected)
        << c.Col << (c.Max ? " max " : " min ") << c.Value << (c.Item ? " items" : " %");
  EXPECT_EQ(Grid->Columns(0)->GetSortDataList()->GetCount(), 0) << "the lists go with the pass";
}

TEST_F(TopTenTest, ThePercentageCountsTheFilterRangeOnly) {
  Grid->SetFilterBeginRow(0);
  Grid->SetFilterEndRow(3);  // 5, 12, "", 7
  EXPECT_EQ(TopTen(0, true, 50, false), (Rows{1, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace
}  // namespace velt::testing
