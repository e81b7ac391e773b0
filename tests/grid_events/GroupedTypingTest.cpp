// Typing into a grouped grid, its group opened by a double click on the
// header's node, while a handler of the commit or of the typing cancels the
// grouping (once, or on every call). The grid ends ungrouped with every
// record whole: the typed text is in the record it was typed into, every
// other cell holds its text, and no grouping row is left.
#include <string>
#include <vector>

#include "grid/GridEvents.h"
#include "grid/GridFixture.h"
#include "platform/system/AnsiStrings.h"

namespace velt::testing {
namespace grouped_typing {

constexpr int Rows0 = 6, Cols0 = 3;

std::u16string Text0(int R, int C) { return plat::Utf8ToUnicode("g" + std::to_string(R) + std::to_string(C)); }

enum class TWhere { None, AfterEdit, Change, ChangeEveryCall };

class GroupedTypingTest : public GridFixture, public ::testing::WithParamInterface<TWhere> {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(Rows0, Cols0);
    Option(vgoEditing, true);
    Show();
    Grid->SetFocus();
    for (int R = 0; R < Rows0; ++R)
      for (int C = 0; C < Cols0; ++C) Grid->Cells(R, C)->SetText(Text0(R, C));
    Grid->Group(u"0:ASC:False", -1, true);
    plat::HeadlessHost::RunUntilIdle();
  }
  std::u16string Text(int R, int C) {
    TCellInfo* Cell = Grid->PeekCell(R, C);
    std::u16string T = Cell ? Cell->GetText() : std::u16string();
    while (!T.empty() && T.back() == u' ') T.pop_back();
    return T;
  }
  // The row that holds a record's key, -1 for none; counts the grouping
  // rows.
  int RecordRow(int Record) {
    for (int R = 0; R < Grid->GetRows(); ++R)
      if (Grid->RowType(R) == 0 && Text(R, 0) == Text0(Record, 0)) return R;
    return -1;
  }
};

TEST_P(GroupedTypingTest, TheTypedTextStaysInItsRecordWhileTheGroupingIsCancelled) {
  ASSERT_TRUE(Grid->GetGrouped());
  const int Record = 3;
  const int Row = RecordRow(Record);
  ASSERT_GT(Row, 0);
  const int Header = Row - 1;
  ASSERT_EQ(Grid->RowType(Header), 1);
  EXPECT_FALSE(Grid->GetRowVisible(Row)) << "the group starts collapsed";
  DoubleClickCell(Header, 0);
  Advance(1000);
  ASSERT_TRUE(Grid->GetRowVisible(Row)) << "the double click opened the group";
  int Calls = 0;
  auto Cancel = [this, &Calls](bool Every) {
    if (Calls++ && !Every) return;
    Grid->CancelGroup();
  };
  switch (GetParam()) {
    case TWhere::None: break;
    case TWhere::AfterEdit: Grid->OnAfterEdit = [&](plat::TObject*, int, int) { Cancel(false); }; break;
    case TWhere::Change: Grid->OnChange = [&](plat::TObject*, int, int) { Cancel(false); }; break;
    case TWhere::ChangeEveryCall: Grid->OnChange = [&](plat::TObject*, int, int) { Cancel(true); }; break;
  }
  ClickCell(Row, 1);
  Advance(1000);
  ASSERT_EQ(Grid->GetRow(), Row) << "the click on the shown data row made it current";
  ASSERT_EQ(Grid->GetCol(), 1);
  Type(u"typed");
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  Grid->OnAfterEdit = nullptr;
  Grid->OnChange = nullptr;
  if (GetParam() != TWhere::None) {
    EXPECT_GT(Calls, 0);
    EXPECT_FALSE(Grid->GetGrouped());
    EXPECT_EQ(Grid->GetRows(), Rows0) << "no grouping row is left";
  }
  // Every record whole, wherever it now is.
  for (int Rec = 0; Rec < Rows0; ++Rec) {
    const int R = RecordRow(Rec);
    ASSERT_GE(R, 0) << Rec;
    EXPECT_EQ(Text(R, 1), Rec == Record ? u"typed" : Text0(Rec, 1)) << Rec;
    EXPECT_EQ(Text(R, 2), Text0(Rec, 2)) << Rec;
  }
}

std::string WhereName(const ::testing::TestParamInfo<TWhere>& I) {
  static const char* const N[] = {"None", "AfterEdit", "Change", "ChangeEveryCall"};
  return N[static_cast<int>(I.param)];
}

INSTANTIATE_TEST_SUITE_P(Handlers, GroupedTypingTest,
                         ::testing::Values(TWhere::None, TWhere::AfterEdit, TWhere::Change, TWhere::ChangeEveryCall),
                         WhereName);

}  // namespace grouped_typing
}  // namespace velt::testing
