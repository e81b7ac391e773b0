// A handler of the editor's opening (OnGetReadOnly, OnShowEditor) or of the
// keys (OnKeyDown, OnKeyPress, OnChange) groups the
// rows or cancels the grouping, once or on every call, and maybe pumps
// messages after it, while a whole word is typed at once (every key queued
// before the first is handled). The current cell goes with its row into its
// group (which opens to show it) or out of the groups, and the editor with
// it: the word lands whole in the cell typed into, in a bound record too
// (read through a second connection), and every other cell keeps its value.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "TypingSheet.h"
#include "grid/GridEvents.h"
#include "grid/SQLiteGridFixture.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"

namespace velt::testing {
namespace group_while_typing {

enum class THandler { GetReadOnly, ShowEditor, KeyDown, KeyPress, Change };
// What the handler does: group by the first column (no column moves), by
// the second (it moves to the front, the first after it), or cancel the
// grouping the grid starts with. The word is typed into a column that is no
// group column, except with GroupTyped: grouping by the column typed into
// makes its cells group keys, which take no typing; the keys typed after
// the grouping then go nowhere (a key's OnKeyPress or OnChange groups once
// that key is in the editor, which stores it).
enum class TAction { GroupFirst, GroupSecond, Cancel, GroupTyped };

struct TCase {
  THandler Handler;
  TAction Action;
  bool EveryCall;
  bool Pump;
};

const char* HandlerName(THandler H) {
  switch (H) {
    case THandler::GetReadOnly: return "GetReadOnly";
    case THandler::ShowEditor: return "ShowEditor";
    case THandler::KeyDown: return "KeyDown";
    case THandler::KeyPress: return "KeyPress";
    case THandler::Change: return "Change";
  }
  return "?";
}
const char* ActionName(TAction A) {
  switch (A) {
    case TAction::GroupFirst: return "GroupFirst";
    case TAction::GroupSecond: return "GroupSecond";
    case TAction::Cancel: return "Cancel";
    case TAction::GroupTyped: return "GroupTyped";
  }
  return "?";
}

void PrintTo(const TCase& C, std::ostream* Os) {
  *Os << HandlerName(C.Handler) << " " << ActionName(C.Action) << (C.EveryCall ? " every call" : " once")
      << (C.Pump ? ", pumping" : "");
}

constexpr int Rows0 = 7, Cols0 = 3;
// Column 0 and 1 are keys with repeats (groups of several rows); column 2
// names the record.
const char* const Keys0[Rows0] = {"b", "a", "c", "b", "a", "b", "c"};
const char* const Keys1[Rows0] = {"y", "x", "x", "z", "y", "x", "z"};
constexpr int Typed = 3;  // the record typed into

std::u16string Origin(int R, int C) {
  switch (C) {
    case 0: return plat::Utf8ToUnicode(Keys0[R]);
    case 1: return plat::Utf8ToUnicode(Keys1[R]);
    default: return plat::Utf8ToUnicode("id" + std::to_string(R));
  }
}

class GroupWhileTypingTest : public GroupedSheet, public ::testing::WithParamInterface<TCase> {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    FillGroupSheet(Rows0, Cols0, Origin);
  }
  void Strike() {
    if (++Calls > 1 && !GetParam().EveryCall) return;
    if (Calls > 12) return;  // a handler that groups on every open is its own loop
    switch (GetParam().Action) {
      // The level column by its identity: where it stands now.
      case TAction::GroupFirst:
      case TAction::GroupTyped: GroupBy({First}); break;
      case TAction::GroupSecond: GroupBy({Second}); break;
      case TAction::Cancel: Grid->CancelGroup(); break;
    }
    if (GetParam().Pump) plat::Application->ProcessMessages();
  }
};

TEST_P(GroupWhileTypingTest, TheWordLandsInTheCellTypedIntoWhereverItsRowGoes) {
  const TCase& Case = GetParam();
  // The typed column: the record's column 1 when the first is grouped,
  // else its column 0, which grouping by the second moves to column 1.
  const int TypedCol = Case.Action == TAction::GroupFirst ? 1 : 0;
  const bool Takes = Case.Action != TAction::GroupTyped;
  if (Case.Action == TAction::Cancel) {
    // Grouped by the second column with the record's group open.
    Grid->Group(u"1:ASC:False", -1, true);
    plat::HeadlessHost::RunUntilIdle();
    ASSERT_TRUE(Grid->GetGrouped());
    const int Row = RecordRow(Typed);
    ASSERT_GT(Row, 0);
    OpenGroupOf(Typed);
    ASSERT_TRUE(Grid->GetRowVisible(Row));
    ClickCell(Row, 1);  // the record's column 0, behind the group column
  } else {
    ClickCell(RecordRow(Typed), TypedCol);
  }
  Advance(1000);
  ASSERT_EQ(Grid->GetRow(), RecordRow(Typed));
  switch (Case.Handler) {
    case THandler::GetReadOnly: Grid->OnGetReadOnly = [this](plat::TObject*, int, int, bool&) { Strike(); }; break;
    case THandler::ShowEditor: Grid->OnShowEditor = [this](plat::TObject*, int, int) { Strike(); }; break;
    case THandler::KeyDown:
      Grid->OnKeyDown = [this](plat::TObject*, plat::WORD&, plat::TShiftState) { Strike(); };
      break;
    case THandler::KeyPress: Grid->OnKeyPress = [this](plat::TObject*, plat::WideChar&) { Strike(); }; break;
    case THandler::Change: Grid->OnChange = [this](plat::TObject*, int, int) { Strike(); }; break;
  }
  Type(u"hello");
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_GT(Calls, 0);
  EXPECT_EQ(Grid->GetGrouped(), Case.Action != TAction::Cancel);
  // Where each origin column now stands.
  const bool Moved = Case.Action == TAction::GroupSecond || Case.Action == TAction::Cancel;
  auto ColNow = [Moved](int C) { return Moved && C < 2 ? 1 - C : C; };
  const int Row = RecordRow(Typed);
  ASSERT_GE(Row, 0);
  EXPECT_EQ(Grid->GetRow(), Row) << "the current cell went with its row";
  EXPECT_EQ(Grid->GetCol(), ColNow(TypedCol)) << "and with its column";
  EXPECT_TRUE(Grid->GetRowVisible(Row)) << "the current row shows";
  EXPECT_EQ(Grid->GetEditorMode(), Takes);
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  Grid->OnGetReadOnly = nullptr;
  Grid->OnShowEditor = nullptr;
  Grid->OnKeyDown = nullptr;
  Grid->OnKeyPress = nullptr;
  Grid->OnChange = nullptr;
  ASSERT_EQ(RecordRow(Typed), Row) << "the commit moved no row";
  for (int Rec = 0; Rec < Rows0; ++Rec) {
    const int R = RecordRow(Rec);
    ASSERT_GE(R, 0) << Rec;
    for (int C = 0; C < Cols0; ++C) {
      std::u16string Want = Origin(Rec, C);
      if (Rec == Typed && C == TypedCol) {
        if (Takes)
          Want = u"hello";
        else if (Case.Handler == THandler::KeyPress || Case.Handler == THandler::Change)
          Want = u"h";
      }
      EXPECT_EQ(plat::UnicodeToUtf8(Text(R, ColNow(C))), plat::UnicodeToUtf8(Want)) << "record " << Rec << ", column " << C;
    }
  }
  int DataRows = 0;
  for (int R = 0; R < Grid->GetRows(); ++R) DataRows += Grid->RowType(R) == 0;
  EXPECT_EQ(DataRows, Rows0);
}

std::vector<TCase> Cases() {
  std::vector<TCase> Out;
  for (THandler H : {THandler::GetReadOnly, THandler::ShowEditor, THandler::KeyDown, THandler::KeyPress,
                     THandler::Change})
    for (TAction A : {TAction::GroupFirst, TAction::GroupSecond, TAction::Cancel, TAction::GroupTyped})
      for (bool Every : {false, true})
        for (bool Pump : {false, true}) Out.push_back({H, A, Every, Pump});
  return Out;
}

INSTANTIATE_TEST_SUITE_P(Handlers, GroupWhileTypingTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TCase>& I) {
                           return std::string(HandlerName(I.param.Handler)) + "_" + ActionName(I.param.Action) +
                                  (I.param.EveryCall ? "_EveryCall" : "_Once") + (I.param.Pump ? "_Pumping" : "");
                         });

}  // namespace group_while_typing

namespace group_while_typing_bound {

// The same over a bound grid: OnShowEditor groups by the flag column (it
// moves to the front) and pumps messages while "hello" is typed at once into
// the name of record 2. The record holds the word, read through a second
// connection; the other records keep theirs.
class GroupWhileTypingBoundTest : public SQLiteGridFixture {};

TEST_F(GroupWhileTypingBoundTest, TheRecordTypedIntoHoldsTheWord) {
  File.Exec("UPDATE items SET name = 'b' WHERE id = 2;");
  OpenAndBind();
  Option(vgoEditing, true);
  Grid->SetFocus();
  plat::HeadlessHost::RunUntilIdle();
  ClickCell(1, 1);  // record 2's name
  Advance(1000);
  int Calls = 0;
  Grid->OnShowEditor = [this, &Calls](plat::TObject*, int, int) {
    if (Calls++) return;
    Grid->Group(u"3:ASC:False", -1, true);
    plat::Application->ProcessMessages();
  };
  Type(u"hello");
  plat::HeadlessHost::RunUntilIdle();
  Grid->OnShowEditor = nullptr;
  ASSERT_GT(Calls, 0);
  ASSERT_TRUE(Grid->GetGrouped());
  EXPECT_TRUE(Grid->GetEditorMode());
  EXPECT_EQ(Grid->GetCol(), 2) << "the name column, behind the flag column";
  EXPECT_EQ(Grid->RowType(Grid->GetRow()), 0) << "the current cell is on a data row";
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  // The record is posted once the grid leaves its row: to the first row
  // that holds another record.
  int Other = -1;
  for (int R = 0; R < Grid->GetRows() && Other < 0; ++R)
    if (Grid->RowType(R) == 0 && R != Grid->GetRow() && Grid->GetRowVisible(R)) Other = R;
  if (Other < 0) {
    Grid->ExpandAllNode();
    for (int R = 0; R < Grid->GetRows() && Other < 0; ++R)
      if (Grid->RowType(R) == 0 && Grid->GetRowVisible(R) && Grid->GetCellText(R, 2) != u"hello") Other = R;
  }
  ASSERT_GE(Other, 0);
  ClickCell(Other, 2);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(File.Value("SELECT name FROM items WHERE id = 2"), "hello");
  EXPECT_EQ(File.Value("SELECT name FROM items WHERE id = 1"), "a");
  EXPECT_EQ(File.Value("SELECT name FROM items WHERE id = 3"), "c");
  EXPECT_EQ(File.Value("SELECT COUNT(*) FROM items"), "3");
}

}  // namespace group_while_typing_bound
}  // namespace velt::testing
