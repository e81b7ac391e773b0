// A filter chosen from a column's drop-down that OnBeforeFilter refuses:
// no row is hidden or shown, and the column keeps the filter it had (its
// kind, its custom conditions, its top-ten settings), so its button shows
// what the rows show. Checked for each kind chosen, over a column without
// a filter and over one with a custom filter already applied.
#include <string>
#include <vector>

#include "grid_panels/PanelFixture.h"
#include "grid/VeltColumn.h"
#include "grid/panels/AutoFilter.h"

namespace velt::testing {
namespace {

struct TRefusal {
  const char* Name;
  int Kind;
  bool AlreadyFiltered;
};

class RefusedFilterTest : public PanelFixture, public ::testing::WithParamInterface<TRefusal> {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    Resize(6, 3);
    Texts(1, {u"abc", u"", u"abd", u"x", u"", u"abz"});
    Show();
    plat::HeadlessHost::RunUntilIdle();
  }
  // The dialog's answer for a kind that opens one: new settings, OK.
  static void Answer(plat::TCustomForm* F) {
    if (auto* D = dynamic_cast<TfrmCustomFilter*>(F)) {
      D->cbbOption1->SetItemIndex(fcEquals);
      D->edtValue1->SetText(u"x");
    }
    if (auto* D = dynamic_cast<TfrmFilterTop10*>(F)) D->edtValue->SetText(u"2");
    Press(F, true);
  }
};

TEST_P(RefusedFilterTest, TheColumnKeepsTheFilterItHad) {
  const TRefusal& Case = GetParam();
  if (Case.AlreadyFiltered) {
    // Rows beginning "ab" only.
    ChooseFilter(1, ftCustom, [](plat::TCustomForm* F) {
      auto* D = dynamic_cast<TfrmCustomFilter*>(F);
      ASSERT_NE(D, nullptr);
      D->cbbOption1->SetItemIndex(fcBeginsWith);
      D->edtValue1->SetText(u"ab");
      Press(F, true);
    });
    ASSERT_EQ(Shown(), (std::vector<int>{0, 2, 5}));
  }
  const TVeltColumn* Column = Grid->Columns(1);
  const TFilterType Type0 = Column->FilterType;
  const TCustomFilter Custom0 = Column->CustomFilter;
  const TTop10Filter Top0 = Column->Top10Filter;
  const std::vector<int> Shown0 = Shown();
  const int Runs = Grid->AutoFilter().Runs();
  int Asked = 0;
  Grid->OnBeforeFilter = [&Asked](plat::TObject*, bool& CanFilter) {
    ++Asked;
    CanFilter = false;
  };
  if (Case.Kind == ftCustom || Case.Kind == ftTop10)
    ChooseFilter(1, Case.Kind, Answer);
  else
    ChooseFilter(1, Case.Kind);
  Grid->OnBeforeFilter = nullptr;
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(Grid->AutoFilter().Runs(), Runs);
  EXPECT_EQ(Shown(), Shown0);
  Column = Grid->Columns(1);
  EXPECT_EQ(Column->FilterType, Type0);
  EXPECT_EQ(Column->CustomFilter.Condition1, Custom0.Condition1);
  EXPECT_EQ(Column->CustomFilter.Value1, Custom0.Value1);
  EXPECT_EQ(Column->Top10Filter.Value, Top0.Value);
  // A filter asked for again now that the handler allows it applies.
  ChooseFilter(1, ftNonBlanks);
  EXPECT_EQ(Grid->Columns(1)->FilterType, ftNonBlanks);
  EXPECT_EQ(Shown(), (std::vector<int>{0, 2, 3, 5}));
}

const TRefusal Refusals[] = {
    {"NonBlanks", ftNonBlanks, false}, {"Blanks", ftBlanks, false},      {"Custom", ftCustom, false},
    {"Top10", ftTop10, false},         {"AllOverCustom", ftAll, true},   {"NonBlanksOverCustom", ftNonBlanks, true},
    {"CustomOverCustom", ftCustom, true},
};

INSTANTIATE_TEST_SUITE_P(Kinds, RefusedFilterTest, ::testing::ValuesIn(Refusals),
                         [](const ::testing::TestParamInfo<TRefusal>& I) { return std::string(I.param.Name); });

}  // namespace
}  // namespace velt::testing
