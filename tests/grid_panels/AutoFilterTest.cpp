// The automatic filter: its range, the rows it hides and shows, what it
// leaves alone, and how it recovers from a handler that raises.
#include <algorithm>
#include <climits>
#include <stdexcept>

#include "PanelFixture.h"
#include "grid/VeltColumn.h"
#include "grid/panels/AutoFilter.h"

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
  EXPECT_EQ(Grid->RowRecords()[2].PhyHeight, 0);
  EXPECT_EQ(Grid->GetRowsH(Grid->GetRows() - 1), 9 * 18) << "totals follow";
  Grid->Columns(1)->FilterType = ftNonBlanks;
  Grid->DoFilter();
  EXPECT_EQ(Shown(), (Rows{0, 2, 4}));
  EXPECT_EQ(Grid->RowRecords()[2].Height, 30) << "the kept height";
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
  EXPECT_EQ(Grid->AutoFilter().Runs(), 2);
  EXPECT_TRUE(Grid->ResetFilter());
  EXPECT_FALSE(Grid->ResetFilter());
  Grid->DoFilter();
  EXPECT_EQ(Shown().size(), 12u);
}

// A new height for a row the filter hid waits for the filter to show it;
// a row hidden by the program still shows on a new height.
TEST_F(AutoFilterTest, ANewHeightForAFilteredRowWaitsForTheFilter) {
  Show();
  Texts(1, {u"a", u"", u"b", u"", u"c"});
  Grid->Columns(1)->FilterType = ftNonBlanks;
  Grid->DoFilter();
  ASSERT_FALSE(Grid->GetRowVisible(1));
  const int Total = Grid->GetRowsH(Grid->GetRows() - 1);
  Grid->SetRowHeight(1, 40);
  EXPECT_FALSE(Grid->GetRowVisible(1)) << "the filter is still on";
  EXPECT_EQ(Grid->GetRowsH(Grid->GetRows() - 1), Total);
  EXPECT_EQ(Shown(), (Rows{0, 2, 4}));
  Grid->SetUnitType(utMillimeter);
  Grid->SetPhyRowHeight(3, 10.0);
  EXPECT_FALSE(Grid->GetRowVisible(3));
  EXPECT_EQ(Grid->RowRecords()[3].PhyHeight, 0);
  Grid->SetUnitType(utPixel);

  EXPECT_TRUE(Grid->ResetFilter());
  Grid->DoFilter();
  EXPECT_TRUE(Grid->GetRowVisible(1));
  EXPECT_EQ(Grid->GetRowHeight(1), 40) << "the height set while filtered";
  EXPECT_EQ(Grid->GetRowHeight(3), TCustomVeltGrid::YmmToPixel(10.0));

  Grid->SetRowVisible(5, false);
  Grid->SetRowHeight(5, 25);
  EXPECT_TRUE(Grid->GetRowVisible(5)) << "not the filter's row";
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
  EXPECT_EQ(Grid->AutoFilter().GetFilterText(7, 0), u"");
  EXPECT_EQ(Grid->AutoFilter().GetFilterText(3, 2), u"odd");
}

TEST_F(AutoFilterTest, GroupRowsAndRowsOutsideTheRangeStayAsTheyAre) {
  // Rows 2 to 4 grouped by column 0 and the grouping then dropped: the
  // header (row 2), footer (6) and grand-total (7) rows stay in the grid,
  // with no text in column 1.
  Texts(1, {u"a", u"b", u"a", u"b", u"a", u"b", u"a", u"b"});
  for (int R = 2; R <= 4; ++R) Grid->Cells(R, 0)->SetText(u"k");
  Grid->SetSortBeginRow(2);
  Grid->SetSortEndRow(4);
  Grid->Group(u"0", -1, true);
  Grid->ExpandAllNode();
  Grid->SetGroupedFalse();
  ASSERT_EQ(Grid->GetRows(), 15);
  ASSERT_EQ(Grid->RowType(2), 1);
  ASSERT_EQ(Grid->RowType(6), 2);
  ASSERT_EQ(Grid->RowType(7), 3);
  ASSERT_EQ(Shown().size(), 15u);
  Grid->SetRowVisible(9, false);  // hidden before, outside the range
  Grid->SetFilterBeginRow(2);
  Grid->SetFilterEndRow(7);
  Grid->Columns(1)->SetCustomFilter(fcEquals, u"a", false);
  Grid->Columns(1)->FilterType = ftCustom;
  Grid->DoFilter();
  EXPECT_EQ(Shown(), (Rows{0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, 14}));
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
  Grid->AutoFilter().GetFilterRange(First, Last);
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
      // An empty text counts as 0 in the list and against the threshold.
      {0, true, 100, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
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

// Many rows with many equal keys, read through OnGetText: the rows the
// filter keeps must be those a full sort's threshold lets pass (numbers as
// numbers, texts in the sort's own order).
TEST_F(TopTenTest, TheKeptRowsAreThoseOfTheFullSortsThreshold) {
  const int N = 500;
  auto NumberText = [](int Row) {
    // Few distinct values, each written several ways.
    const char16_t* Forms[] = {u"", u".0", u"e0"};
    int V = static_cast<int>((static_cast<unsigned>(Row) * 2654435761u) % 37u);
    return plat::IntToStr(V) + Forms[Row % 3];
  };
  auto WordText = [](int Row) {
    const char16_t* Words[] = {u"pear", u"Pear", u"apple", u"fig", u"", u"kiwi", u"Apple", u"fig2", u"b"};
    return plat::UnicodeString(Words[(static_cast<unsigned>(Row) * 40503u) % 9u]);
  };
  // The fixture's cell objects go: both columns read through the event.
  Resize(0, 3);
  Resize(N, 3);
  Grid->OnGetText = [&](plat::TObject*, int Row, int Col, plat::UnicodeString& Text) {
    Text = Col == 0 ? NumberText(Row) : WordText(Row);
  };
  for (int Col = 0; Col < 2; ++Col)
    for (bool Max : {true, false})
      for (int Count : {1, 2, 7, 40, 499, 500, 600}) {
        // The expectation from a sort of every key.
        std::vector<plat::UnicodeString> Texts;
        for (int Row = 0; Row < N; ++Row) Texts.push_back(Col == 0 ? NumberText(Row) : WordText(Row));
        std::vector<double> Values;
        for (const auto& T : Texts) Values.push_back(plat::StrToFloatDef(T, 0.0));
        Rows Expected;
        int K = std::min(Count, N) - 1;
        if (Col == 0) {
          std::vector<double> Sorted = Values;
          std::sort(Sorted.begin(), Sorted.end());
          if (Max) std::reverse(Sorted.begin(), Sorted.end());
          for (int Row = 0; Row < N; ++Row)
            if (Max ? Values[static_cast<std::size_t>(Row)] >= Sorted[static_cast<std::size_t>(K)]
                    : Values[static_cast<std::size_t>(Row)] <= Sorted[static_cast<std::size_t>(K)])
              Expected.push_back(Row);
        } else {
          std::vector<plat::UnicodeString> Sorted = Texts;
          std::sort(Sorted.begin(), Sorted.end(),
                    [](const auto& A, const auto& B) { return plat::AnsiCompareStr(A, B) < 0; });
          if (Max) std::reverse(Sorted.begin(), Sorted.end());
          const plat::UnicodeString& T = Sorted[static_cast<std::size_t>(K)];
          for (int Row = 0; Row < N; ++Row)
            if (int Order = plat::AnsiCompareStr(Texts[static_cast<std::size_t>(Row)], T); Max ? Order >= 0 : Order <= 0)
              Expected.push_back(Row);
        }
        EXPECT_EQ(TopTen(Col, Max, Count, true), Expected) << Col << (Max ? " max " : " min ") << Count;
      }
}

// "Largest 2" of b, B, a, C keeps two rows: the rows are measured in the
// order the list was sorted in, not by code units.
TEST_F(TopTenTest, TextsPassInTheSortsOrder) {
  Resize(0, 3);
  Resize(4, 3);
  const char16_t* Words[] = {u"b", u"B", u"a", u"C"};
  for (int Row = 0; Row < 4; ++Row) Grid->Cells(Row, 1)->SetText(Words[Row]);
  std::vector<plat::UnicodeString> Sorted(std::begin(Words), std::end(Words));
  std::sort(Sorted.begin(), Sorted.end(), [](const auto& A, const auto& B) { return plat::AnsiCompareStr(A, B) > 0; });
  Rows Expected;
  for (int Row = 0; Row < 4; ++Row)
    if (plat::AnsiCompareStr(Words[Row], Sorted[1]) >= 0) Expected.push_back(Row);
  EXPECT_EQ(Expected.size(), 2u);
  EXPECT_EQ(TopTen(1, true, 2, true), Expected);
}

// Counts far beyond the rows keep every row: a huge percentage does not
// wrap round to a negative count.
TEST_F(TopTenTest, HugeCountsKeepEveryRow) {
  Resize(0, 3);
  Resize(1000, 3);
  Grid->OnGetText = [](plat::TObject*, int Row, int, plat::UnicodeString& Text) { Text = plat::IntToStr(Row); };
  // 3e8 % of 1000 rows is 3e9 rows, past the largest int.
  for (int Value : {300000000, INT_MAX}) EXPECT_EQ(TopTen(0, true, Value, false).size(), 1000u) << Value;
  EXPECT_EQ(TopTen(0, false, INT_MAX, true).size(), 1000u);
}

// With OnSortCompareFunc the full sort decides, handler and all: here the
// handler orders the words by length only.
TEST_F(TopTenTest, AHandlersOrderPicksTheThreshold) {
  int Calls = 0;
  Grid->OnSortCompareFunc = [&](plat::TObject*, int, const plat::UnicodeString& A, const plat::UnicodeString& B,
                                int& Result) {
    ++Calls;
    Result = static_cast<int>(A.size()) - static_cast<int>(B.size());
  };
  // Longest first: "apple" (5) is the only word of 5 letters, so it alone
  // is the largest; the rows are measured by the handler too, and the
  // second place ties every word of 4 letters.
  EXPECT_EQ(TopTen(1, true, 1, true), (Rows{1}));
  EXPECT_GT(Calls, 0);
  EXPECT_EQ(TopTen(1, true, 2, true), (Rows{0, 1, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(TopTen(1, false, 1, true), (Rows{2, 9}));  // fig, yam
}

TEST_F(TopTenTest, ThePercentageCountsTheFilterRangeOnly) {
  Grid->SetFilterBeginRow(0);
  Grid->SetFilterEndRow(3);  // 5, 12, "", 7
  EXPECT_EQ(TopTen(0, true, 50, false), (Rows{1, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace
}  // namespace velt::testing
