// The row order and the outline driven on their own, on a grid that has no
// form and no window: sorts by numeric and text keys (from cells, from
// OnGetText, or both) keep rows whole and equal keys in their order, the
// key column gains no cell objects, formulas are registered at their rows'
// new places, a moved cell's frame sides are those it would have had set
// there, and grouping sums its groups and collapses them through the
// outline.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "grid/RivaZarov.h"
#include "grid/data/Outline.h"
#include "grid/data/RowOrder.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"

using namespace velt;

namespace {

using V = std::vector<plat::UnicodeString>;

class RowOrderServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::HeadlessHost::Use();
    plat::ResetWindowSystem();
    Grid = std::make_unique<TVeltGrid>(nullptr);
  }
  void TearDown() override {
    Grid.reset();
    plat::ResetWindowSystem();
  }
  // Rows x Cols; column 0 the keys (nullptr: no cell, the key comes from
  // OnGetText as "g<row>"'s text in Fetched), column 1 the row's first
  // place, column 2 a text that belongs to the row.
  void Fill(const std::vector<const char16_t*>& Keys, const V& Fetched = {}) {
    const int Rows = static_cast<int>(Keys.size());
    Grid = std::make_unique<TVeltGrid>(nullptr);  // a fresh sheet per case
    Grid->SetRows(Rows);
    Grid->SetCols(3);
    for (int R = 0; R < Rows; ++R) {
      if (Keys[static_cast<std::size_t>(R)]) Grid->Cells(R, 0)->SetText(Keys[static_cast<std::size_t>(R)]);
      Grid->Cells(R, 1)->SetText(plat::IntToStr(R));
      Grid->Cells(R, 2)->SetText(plat::UnicodeString(u"row") + plat::IntToStr(R));
    }
    FetchedKeys = Fetched;
    Grid->OnGetText = [this](plat::TObject*, int R, int C, plat::UnicodeString& Text) {
      if (C == 0 && R < static_cast<int>(FetchedKeys.size())) Text = FetchedKeys[static_cast<std::size_t>(R)];
    };
  }
  // The first places of the rows, top to bottom; each row's own text must
  // have come with it.
  std::vector<int> Places() {
    std::vector<int> Out;
    for (int R = 0; R < Grid->GetRows(); ++R) {
      const int From = plat::StrToInt(Grid->PeekCell(R, 1)->GetText());
      EXPECT_EQ(Grid->PeekCell(R, 2)->GetText(), plat::UnicodeString(u"row") + plat::IntToStr(From)) << R;
      Out.push_back(From);
    }
    return Out;
  }
  std::unique_ptr<TVeltGrid> Grid;
  V FetchedKeys;
};

TEST_F(RowOrderServiceTest, SortsKeepRowsWholeAndEqualKeysInTheirOrder) {
  const char16_t* const Absent = nullptr;
  struct Case {
    const char* Name;
    std::vector<const char16_t*> Keys;
    V Fetched;
    bool ASC;
    std::vector<int> Expected;
  } Cases[] = {
      {"numbers with ties", {u"3", u"1", u"3", u"2", u"1", u"3"}, {}, true, {1, 4, 3, 0, 2, 5}},
      {"numbers with ties, down", {u"3", u"1", u"3", u"2", u"1", u"3"}, {}, false, {0, 2, 5, 3, 1, 4}},
      {"1 and 1.0 are one number", {u"1.0", u"0.5", u"1", u"-2"}, {}, true, {3, 1, 0, 2}},
      {"empty keys count as 0", {u"5", u"", u"-1", u""}, {}, true, {2, 1, 3, 0}},
      {"texts with ties", {u"b", u"a", u"b", u"a", u"c"}, {}, true, {1, 3, 0, 2, 4}},
      {"texts with ties, down", {u"b", u"a", u"b", u"a", u"c"}, {}, false, {4, 0, 2, 1, 3}},
      {"one text makes all texts", {u"10", u"9", u"x", u"9"}, {}, true, {0, 1, 3, 2}},
      {"keys from the handler", {Absent, Absent, Absent, Absent}, {u"7", u"2", u"7", u"-3"}, true, {3, 1, 0, 2}},
      {"cells and the handler mixed", {u"4", Absent, u"1", Absent, u"4"}, {u"", u"2", u"", u"abc", u""}, true,
       {2, 1, 0, 4, 3}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Fill(C.Keys, C.Fetched);
    Grid->RowOrder().Sort(0, C.ASC);
    EXPECT_EQ(Places(), C.Expected);
    // Keys that came from the handler made no cell objects.
    for (int R = 0; R < Grid->GetRows(); ++R) {
      const bool HadCell = C.Keys[static_cast<std::size_t>(C.Expected[static_cast<std::size_t>(R)])] != nullptr;
      EXPECT_EQ(Grid->PeekCell(R, 0) != nullptr, HadCell) << R;
    }
    EXPECT_EQ(Grid->GetSortingColIndex(), 0);
    EXPECT_EQ(Grid->GetSortingColASC(), C.ASC);
    EXPECT_FALSE(Grid->RowOrder().Sorting());
  }
}

TEST_F(RowOrderServiceTest, FormulasAreRegisteredAtTheirRowsNewPlaces) {
  // Rows 0..3 sort; row 4 holds the number the formulas of column 2 read.
  Fill({u"30", u"10", u"40", u"20", u"x"});
  Grid->SetSortEndRow(3);
  Grid->Cells(4, 1)->SetText(u"100");
  for (int R = 0; R < 4; ++R) Grid->Cells(R, 2)->SetText(plat::UnicodeString(u"=B5+") + plat::IntToStr(R));
  Grid->RowOrder().Sort(0, true);
  auto FormulaOf = [&](int R) { return Grid->PeekCell(R, 2)->GetText(); };
  const std::vector<int> Expected{1, 3, 0, 2};
  for (int R = 0; R < 4; ++R) {
    EXPECT_EQ(plat::StrToInt(Grid->PeekCell(R, 1)->GetText()), Expected[static_cast<std::size_t>(R)]);
    EXPECT_EQ(FormulaOf(R), plat::UnicodeString(u"=B5+") + plat::IntToStr(Expected[static_cast<std::size_t>(R)]));
  }
  // A change of what they read reaches every formula at its new place.
  Grid->Cells(4, 1)->SetText(u"1000");
  for (int R = 0; R < 4; ++R)
    EXPECT_DOUBLE_EQ(Grid->PeekCell(R, 2)->GetFormulaValue().AsDouble(), 1000.0 + Expected[static_cast<std::size_t>(R)])
        << R;
  EXPECT_EQ(Grid->PeekCell(4, 1)->GetText(), u"1000");
}

TEST_F(RowOrderServiceTest, AMovedCellsFramesAreThoseSetAtItsNewPlace) {
  // The row of key "b" has a cell with its own frame sides in column 1.
  Fill({u"b", u"c", u"a"});
  TCellInfo* Framed = Grid->Cells(0, 1);
  Framed->SetBottomLine(false);
  Framed->SetTopFrame(true);
  Grid->RowOrder().Sort(0, true);
  ASSERT_EQ(Places(), (std::vector<int>{2, 0, 1}));
  // The same sheet made in its sorted order, the frame set at row 1.
  TVeltGrid Made(nullptr);
  Made.SetRows(3);
  Made.SetCols(3);
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 3; ++C) Made.Cells(R, C)->SetText(Grid->PeekCell(R, C)->GetText());
  Made.Cells(1, 1)->SetBottomLine(false);
  Made.Cells(1, 1)->SetTopFrame(true);
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 3; ++C) {
      SCOPED_TRACE(::testing::Message() << "cell " << R << "," << C);
      TCellInfo* A = Grid->PeekCell(R, C);
      TCellInfo* B = Made.PeekCell(R, C);
      EXPECT_EQ(A->GetTopLine(), B->GetTopLine());
      EXPECT_EQ(A->GetBottomLine(), B->GetBottomLine());
      EXPECT_EQ(A->GetTopFrame(), B->GetTopFrame());
      EXPECT_EQ(A->GetBottomFrame(), B->GetBottomFrame());
    }
  EXPECT_EQ(Grid->PeekCell(1, 1), Framed);
}

TEST_F(RowOrderServiceTest, GroupingSumsEachGroupAndTheOutlineFoldsIt) {
  Fill({u"b", u"a", u"b", u"a", u"a"});
  for (int R = 0; R < 5; ++R) Grid->Cells(R, 1)->SetText(plat::IntToStr(R + 1));
  Grid->Columns(1)->SetFormulaType(ftSum);
  Grid->RowOrder().Group(u"0", -1, true);
  ASSERT_TRUE(Grid->GetGrouped());
  // 0 H a | 1..3 a rows 2, 4, 5 | 4 F | 5 H b | 6..7 b rows 1, 3 | 8 F | 9 grand total
  std::vector<int> Kinds;
  for (int R = 0; R < Grid->GetRows(); ++R) Kinds.push_back(Grid->RowType(R));
  ASSERT_EQ(Kinds, (std::vector<int>{1, 0, 0, 0, 2, 1, 0, 0, 2, 3}));
  auto Sum = [&](int R) { return Grid->PeekCell(R, 1)->GetFormulaValue().AsDouble(); };
  EXPECT_DOUBLE_EQ(Sum(4), 2 + 4 + 5);
  EXPECT_DOUBLE_EQ(Sum(8), 1 + 3);
  EXPECT_DOUBLE_EQ(Sum(9), 15);
  EXPECT_EQ(Grid->PeekCell(6, 2)->GetText(), u"row0");
  // A data cell's new value reaches its group's footer and the total.
  Grid->Cells(6, 1)->SetText(u"10");
  EXPECT_DOUBLE_EQ(Sum(8), 10 + 3);
  EXPECT_DOUBLE_EQ(Sum(9), 24);
  // Grouping leaves the groups folded; the outline opens and folds one.
  TOutline& Outline = Grid->Outline();
  EXPECT_FALSE(Outline.Expanded(0));
  EXPECT_FALSE(Grid->GetRowVisible(1));
  Outline.ExpandNode(0);
  EXPECT_TRUE(Outline.Expanded(0));
  for (int R = 1; R <= 4; ++R) EXPECT_TRUE(Grid->GetRowVisible(R)) << R;
  EXPECT_FALSE(Grid->GetRowVisible(6));
  Outline.CloseNode(0);
  EXPECT_FALSE(Grid->GetRowVisible(1));
  // Cancelling drops the grouping rows; the rows keep the grouped order.
  Outline.CancelGroup();
  EXPECT_FALSE(Grid->GetGrouped());
  ASSERT_EQ(Grid->GetRows(), 5);
  const int Sorted[] = {1, 3, 4, 0, 2};
  for (int R = 0; R < 5; ++R) {
    const int From = Sorted[R];
    EXPECT_EQ(Grid->PeekCell(R, 2)->GetText(), plat::UnicodeString(u"row") + plat::IntToStr(From)) << R;
    EXPECT_EQ(Grid->PeekCell(R, 1)->GetText(), From == 0 ? plat::UnicodeString(u"10") : plat::IntToStr(From + 1)) << R;
    EXPECT_TRUE(Grid->GetRowVisible(R)) << R;
  }
}

}  // namespace
