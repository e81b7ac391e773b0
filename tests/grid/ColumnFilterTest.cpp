// The row test of a column's automatic filter.

#include <vector>

#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"

using namespace velt;
using velt::testing::GridFixture;

namespace {

using ColumnFilterTest = GridFixture;

// The texts of Texts that pass Column's filter.
std::vector<std::u16string> Passing(TVeltColumn* Column, std::vector<std::u16string> Texts, bool IsNumber = false) {
  std::vector<std::u16string> Kept;
  for (const auto& T : Texts)
    if (Column->Filter(T, IsNumber)) Kept.push_back(T);
  return Kept;
}

using Texts = std::vector<std::u16string>;

}  // namespace

TEST_F(ColumnFilterTest, CustomConditions) {
  struct {
    TFilterCondition C1;
    const char16_t* V1;
    bool And2;
    TFilterCondition C2;
    const char16_t* V2;
    bool IsNumber;
    Texts Kept;
  } Cases[] = {
      // Numbers: texts that are none take defaults that refuse them here.
      {fcIsGreaterThan, u"5", true, fcNone, u"", true, {u"6", u"10"}},
      {fcIsLessThanOrEqual, u"5", true, fcNone, u"", true, {u"5", u"abc", u"ABC", u"", u"-1"}},
      {fcEquals, u"x", true, fcNone, u"", true, {u"-1"}},  // a value that is no number: -1
      {fcDoesNotEqual, u"5", true, fcNone, u"", true, {u"6", u"10", u"abc", u"ABC", u"", u"-1"}},
      // Texts: CompareText orders "abc" after "5".
      {fcIsGreaterThan, u"5", true, fcNone, u"", false, {u"6", u"abc", u"ABC"}},
      {fcEquals, u"abc", true, fcNone, u"", false, {u"abc", u"ABC"}},
      {fcBeginsWith, u"AB", true, fcNone, u"", false, {u"abc", u"ABC"}},
      {fcEndsWith, u"C", true, fcNone, u"", false, {u"abc", u"ABC"}},
      {fcDoesNotBeginWith, u"a", true, fcNone, u"", false, {u"5", u"6", u"10", u"", u"-1"}},
      {fcContains, u"b", true, fcNone, u"", false, {u"abc"}},  // case-sensitive
      {fcDoesNotContain, u"b", true, fcNone, u"", false, {u"5", u"6", u"10", u"ABC", u"", u"-1"}},
      // Two conditions.
      {fcIsGreaterThan, u"5", true, fcIsLessThan, u"10", true, {u"6"}},
      {fcIsLessThan, u"0", false, fcIsGreaterThan, u"6", true, {u"10", u"-1"}},
      {fcNone, u"", true, fcContains, u"1", false, {u"10", u"-1"}},
      {fcNone, u"", true, fcNone, u"", false, {u"5", u"6", u"10", u"abc", u"ABC", u"", u"-1"}},
  };
  const Texts All = {u"5", u"6", u"10", u"abc", u"ABC", u"", u"-1"};
  TVeltColumn* Column = Grid->Columns(0);
  Column->FilterType = ftCustom;
  for (const auto& C : Cases) {
    SCOPED_TRACE(::testing::Message() << int(C.C1) << "/" << int(C.C2) << " number " << C.IsNumber);
    Column->SetCustomFilter(C.C1, C.V1, C.And2, C.C2, C.V2, C.IsNumber);
    EXPECT_EQ(Passing(Column, All), C.Kept);
  }
}

TEST_F(ColumnFilterTest, BlanksAndNonBlanks) {
  TVeltColumn* Column = Grid->Columns(0);
  const Texts All = {u"a", u"", u" ", u"0"};
  Column->FilterType = ftBlanks;
  EXPECT_EQ(Passing(Column, All), Texts({u""}));
  Column->FilterType = ftNonBlanks;
  EXPECT_EQ(Passing(Column, All), Texts({u"a", u" ", u"0"}));
  Column->FilterType = ftAll;
  EXPECT_EQ(Passing(Column, All), All);
}

TEST_F(ColumnFilterTest, TopTenTakesItsThresholdFromTheSortList) {
  TVeltColumn* Column = Grid->Columns(0);
  Column->FilterType = ftTop10;
  EXPECT_TRUE(Column->Filter(u"1", true)) << "no sort list yet: every row passes";

  // Largest first: 9, 7, 5, 3, 1.
  Column->SetSortData({{u"9", 9}, {u"7", 7}, {u"5", 5}, {u"3", 3}, {u"1", 1}});
  Column->SetTop10Filter(true, 2, true);
  EXPECT_EQ(Passing(Column, {u"9", u"7", u"5", u"x"}, true), Texts({u"9", u"7"}));
  // Percent of the filter range: 50 % of 5 rows is round(2.5) = 2 entries.
  Resize(5, 2);
  Column = Grid->Columns(0);
  Column->FilterType = ftTop10;
  Column->SetSortData({{u"9", 9}, {u"7", 7}, {u"5", 5}, {u"3", 3}, {u"1", 1}});
  Column->SetTop10Filter(true, 50, false);
  EXPECT_EQ(Passing(Column, {u"9", u"7", u"5"}, true), Texts({u"9", u"7"}));
  // As texts (not all values are numbers): ordinal comparison.
  EXPECT_EQ(Passing(Column, {u"9", u"70", u"6", u"a"}, false), Texts({u"9", u"70", u"a"}));
  // Smallest first, for the bottom entries; a text that is no number counts
  // as +1 and passes a threshold of 3.
  Column->SetSortData({{u"1", 1}, {u"3", 3}, {u"5", 5}});
  Column->SetTop10Filter(false, 2, true);
  EXPECT_EQ(Passing(Column, {u"1", u"3", u"5", u"x"}, true), Texts({u"1", u"3", u"x"}));
  // A count beyond the list takes its last entry.
  Column->SetTop10Filter(false, 50, true);
  EXPECT_EQ(Passing(Column, {u"1", u"5", u"6"}, true), Texts({u"1", u"5"}));
}

TEST_F(ColumnFilterTest, ATopTenThatSelectsNothingPassesNoRow) {
  TVeltColumn* Column = Grid->Columns(0);
  Column->FilterType = ftTop10;
  Column->SetSortData({{u"9", 9}});
  Column->SetTop10Filter(true, 0, true);
  EXPECT_FALSE(Column->Filter(u"9", true));
  Column->SetTop10Filter(true, 10, false);  // 10 % of 4 rows: round(0.4) = 0
  EXPECT_FALSE(Column->Filter(u"9", true));
  Column->SetSortData({});
  Column->SetTop10Filter(true, 3, true);
  EXPECT_FALSE(Column->Filter(u"9", true)) << "an empty list selects nothing";
}
