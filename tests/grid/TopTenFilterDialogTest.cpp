// The top-ten filter chosen as a user chooses it: a click on the heading's
// filter button, the menu's top-ten item, the dialog's choices and OK. Over
// texts, numbers and a mix of both, exactly the rows the grid's sort puts
// in the first n places stay shown (and any row equal to the n-th).
#include <functional>
#include <utility>
#include <vector>

#include "grid_panels/PanelFixture.h"
#include "grid/VeltColumn.h"

namespace velt::testing {
namespace {

using Rows = std::vector<int>;

class TopTenFilterDialogTest : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    Show();
    Resize(0, 4);
    Resize(8, 4);
    // Column 0 texts (case and letters mixed), column 1 numbers, column 2
    // numbers and words, column 3 texts with equal ones.
    const char16_t* Columns[4][8] = {
        {u"b", u"B", u"a", u"C", u"d", u"A", u"e", u"c"},
        {u"5", u"12", u"7", u"30", u"1", u"9", u"12", u"3"},
        {u"10", u"apple", u"9", u"Pear", u"100", u"", u"42", u"fig"},
        {u"kiwi", u"fig", u"kiwi", u"date", u"lime", u"fig", u"date", u"yam"},
    };
    for (int Col = 0; Col < 4; ++Col)
      for (int Row = 0; Row < 8; ++Row) Grid->Cells(Row, Col)->SetText(Columns[Col][Row]);
  }
  // Chooses the top-ten filter on ACol through the heading's menu and the
  // dialog: largest or smallest, Value, items or percent.
  Rows TopTen(int ACol, bool Largest, int Value, bool Items) {
    ChooseFilter(ACol, ftTop10, [=](plat::TCustomForm* F) {
      auto* D = dynamic_cast<TfrmFilterTop10*>(F);
      ASSERT_NE(D, nullptr);
      D->cbbOption->SetItemIndex(Largest ? 0 : 1);
      D->udValue->SetPosition(Value);
      D->cbbRange->SetItemIndex(Items ? 0 : 1);
      Press(F, true);
    });
    Rows R = Shown();
    // Back to all rows, through the menu too.
    ChooseFilter(ACol, ftAll);
    EXPECT_EQ(Shown().size(), static_cast<std::size_t>(Grid->GetRows())) << "(全部) shows every row again";
    return R;
  }
};

TEST_F(TopTenFilterDialogTest, ExactlyTheFirstRowsOfTheSortStay) {
  struct Case {
    int Col;
    bool Largest;
    int Value;
    bool Items;
    Rows Expected;
  } cases[] = {
      // Texts in the sort's order: a A b B c C d e.
      {0, true, 2, true, {4, 6}},             // e, d
      {0, true, 4, true, {3, 4, 6, 7}},       // e, d, C, c
      {0, false, 2, true, {2, 5}},            // a, A
      {0, false, 3, true, {0, 2, 5}},         // a, A, b
      {0, true, 25, false, {4, 6}},           // 25 % of 8 rows: 2
      {0, false, 50, false, {0, 1, 2, 5}},    // a, A, b, B
      // Numbers by value: 30 12 12 9 7 5 3 1.
      {1, true, 2, true, {1, 3, 6}},          // 30, 12 and the 12 that ties
      {1, true, 1, true, {3}},
      {1, false, 3, true, {0, 4, 7}},         // 1, 3, 5
      {1, true, 50, false, {1, 3, 5, 6}},     // 30, 12, 12, 9
      // Numbers and words: not all numbers, so all rank as texts:
      // "" 10 100 42 9 apple fig Pear.
      {2, true, 2, true, {3, 7}},             // Pear, fig
      {2, true, 3, true, {1, 3, 7}},          // Pear, fig, apple
      {2, false, 2, true, {0, 5}},            // "", 10
      {2, false, 4, true, {0, 4, 5, 6}},      // "", 10, 100, 42
      {2, false, 25, false, {0, 5}},
      // Equal texts at the threshold all stay: yam lime kiwi kiwi ...
      {3, true, 3, true, {0, 2, 4, 7}},       // yam, lime, kiwi and the other kiwi
      {3, false, 1, true, {3, 6}},            // date ties date
      {3, false, 3, true, {1, 3, 5, 6}},      // date, date, fig and the other fig
  };
  for (const Case& c : cases)
    EXPECT_EQ(TopTen(c.Col, c.Largest, c.Value, c.Items), c.Expected)
        << "column " << c.Col << (c.Largest ? " largest " : " smallest ") << c.Value << (c.Items ? " items" : " %");
  // The texts themselves are where they were typed.
  EXPECT_EQ(Grid->Cells(0, 0)->GetText(), u"b");
  EXPECT_EQ(Grid->Cells(3, 2)->GetText(), u"Pear");
}

// The case the fault was found by: b, B, a, C, largest 2 items, keeps C and
// b, not all four rows.
TEST_F(TopTenFilterDialogTest, LargestTwoOfFourTexts) {
  Resize(0, 2);
  Resize(4, 2);
  Texts(1, {u"b", u"B", u"a", u"C"});
  EXPECT_EQ(TopTen(1, true, 2, true), (Rows{1, 3}));
}

// With a comparison handler the sort orders by the handler: the top-ten
// filter ranks by it too and still shows exactly n rows (and those equal to
// the n-th by the handler). The handler here sorts backwards; for the
// number column it also calls 12 and 30 equal.
TEST_F(TopTenFilterDialogTest, AComparisonHandlerRanksAsTheSortDoes) {
  Grid->OnSortCompareFunc = [](plat::TObject*, int, const plat::UnicodeString& A, const plat::UnicodeString& B,
                               int& R) {
    const bool Tie = (A == u"12" || A == u"30") && (B == u"12" || B == u"30");
    R = Tie ? 0 : -R;
  };
  struct Case {
    int Col;
    bool Largest;
    int Value;
    Rows Expected;
  } cases[] = {
      // Texts backwards: e d C c B b A a.
      {0, true, 2, {2, 5}},        // a, A
      {0, false, 1, {6}},          // e
      {0, false, 3, {3, 4, 6}},    // e, d, C
      // Numbers backwards: 1 3 5 7 9 12 12 30 (12 and 30 tie).
      {1, true, 2, {4, 7}},        // 1, 3
      {1, false, 1, {1, 3, 6}},    // 30, 12, 12
      {1, false, 4, {1, 3, 5, 6}},  // 30, 12, 12, 9
      // Texts with equal ones backwards: yam lime kiwi kiwi fig fig date date.
      {3, true, 1, {3, 6}},        // date, date
      {3, false, 1, {7}},          // yam
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TopTen(c.Col, c.Largest, c.Value, true), c.Expected)
        << "column " << c.Col << (c.Largest ? " largest " : " smallest ") << c.Value;
  }
  // The sort itself agrees: the first row after sorting backwards passes a
  // largest-1 filter alone.
  Grid->Sort(0, true);
  EXPECT_EQ(Grid->Cells(0, 0)->GetText(), u"e");
  EXPECT_EQ(TopTen(0, false, 1, true), (Rows{0}));
}

// A comparison handler that frees the grid, at each of its calls in turn
// (while the sort list is built, and while rows are measured against it):
// the filter run stops there and touches nothing of the freed grid.
TEST_F(TopTenFilterDialogTest, AComparisonHandlerFreesTheGridAtAnyCall) {
  int Calls = 0, FreeAt = 0;
  auto Arm = [&] {
    Grid->OnSortCompareFunc = [&](plat::TObject*, int, const plat::UnicodeString&, const plat::UnicodeString&,
                                  int& R) {
      R = -R;
      if (++Calls == FreeAt) delete std::exchange(Grid, nullptr);  // the last thing the handler does
    };
  };
  Arm();
  TopTen(0, true, 3, true);
  const int Total = Calls;
  ASSERT_GT(Total, 8);
  for (FreeAt = 1; FreeAt <= Total; ++FreeAt) {
    if (!Grid) {
      // A fresh grid with the heading's filter buttons and the texts.
      Grid = new TVeltGrid(Form);
      Grid->SetParent(Form);
      Grid->SetGridType(gtExcel);
      Grid->SetBounds(0, 0, 600, 400);
      TVeltGridOptions O = Grid->GetOptions();
      O.Include(vgoShowFilter);
      Grid->SetOptions(O);
      Resize(8, 1);
      Texts(0, {u"b", u"B", u"a", u"C", u"d", u"A", u"e", u"c"});
      plat::HeadlessHost::RunUntilIdle();
    }
    Calls = 0;
    Arm();
    ChooseFilter(0, ftTop10, [](plat::TCustomForm* F) {
      auto* D = dynamic_cast<TfrmFilterTop10*>(F);
      ASSERT_NE(D, nullptr);
      D->udValue->SetPosition(3);
      Press(F, true);
    });
    EXPECT_EQ(Grid, nullptr) << "freed at call " << FreeAt;
  }
}

}  // namespace
}  // namespace velt::testing
