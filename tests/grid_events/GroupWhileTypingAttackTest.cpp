// A handler of the editor's opening or of the keys groups the rows while a
// word is typed at once: by several columns (nested levels), from the first
// or the last row, over frozen rows, with a sort after it, on every key of a
// long word, or it groups and then deletes the current row, the grid or its
// form. The word lands whole in the cell typed into (or, once the grid is
// gone, nothing breaks) and every other cell keeps its value.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "TypingSheet.h"
#include "grid/GridEvents.h"
#include "grid/OperationQueue.h"
#include "grid/SQLiteGridFixture.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"
#include "support/HostileAction.h"

namespace velt::testing {
namespace group_while_typing_attack {

enum class TAttack {
  Nested,         // group by both key columns from OnShowEditor
  NestedMoved,    // by the second then the first, with footers
  NestedEvery,    // nested from OnKeyPress, on every key, 50 keys
  Alternate,      // OnChange groups by one key column, then the other, ...
  LastRow,        // typed into the last row
  FirstRow,       // typed into the first row
  Frozen,         // two frozen rows above
  GroupThenSort,  // OnShowEditor groups, then sorts by the name column
  Regroup,        // already grouped (its group open), nested from OnKeyDown
  TitleFooter,    // a title row above and a footer row below the typed one
  Merged,         // another record's two key cells are merged
};

const char* AttackName(TAttack A) {
  static const char* const N[] = {"Nested", "NestedMoved", "NestedEvery", "Alternate", "LastRow",
                                  "FirstRow", "Frozen", "GroupThenSort", "Regroup", "TitleFooter", "Merged"};
  return N[static_cast<int>(A)];
}

constexpr int Rows0 = 8, Cols0 = 4;
// Columns 0 and 1 are keys with repeats; column 2 takes the typing; column
// 3 names the record.
const char* const Keys0[Rows0] = {"b", "a", "c", "b", "a", "b", "c", "a"};
const char* const Keys1[Rows0] = {"y", "x", "x", "z", "y", "x", "z", "x"};

std::u16string Origin(int R, int C) {
  switch (C) {
    case 0: return plat::Utf8ToUnicode(Keys0[R]);
    case 1: return plat::Utf8ToUnicode(Keys1[R]);
    case 2: return plat::Utf8ToUnicode("v" + std::to_string(R));
    default: return plat::Utf8ToUnicode("id" + std::to_string(R));
  }
}

class GroupWhileTypingAttackTest : public GroupedSheet, public ::testing::WithParamInterface<TAttack> {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Grid->SetBounds(0, 0, 600, 440);
    FillGroupSheet(Rows0, Cols0, Origin);
  }
  int ColNow(std::uint32_t Identity) { return Grid->Queue().ColOfIdentity(Identity); }
};

TEST_P(GroupWhileTypingAttackTest, TheWordLandsInTheCellTypedInto) {
  const TAttack A = GetParam();
  int Typed = 3;
  std::u16string Word = u"hello";
  if (A == TAttack::LastRow) Typed = Rows0 - 1;
  if (A == TAttack::FirstRow) Typed = 0;
  if (A == TAttack::NestedEvery || A == TAttack::Alternate) {
    Word.clear();
    for (int I = 0; I < 50; ++I) Word += static_cast<char16_t>(u'a' + I % 26);
  }
  if (A == TAttack::Frozen) Grid->SetFixRowCount(2);
  if (A == TAttack::Merged) Grid->MergeCells(5, 0, 5, 1);
  if (A == TAttack::TitleFooter) {
    Typed = Rows0 - 2;
    Grid->SetTitleRows(1);
    Grid->SetFooterRows(1);
  }
  if (A == TAttack::Regroup) {
    GroupBy({First});
    plat::HeadlessHost::RunUntilIdle();
    OpenGroupOf(Typed);
    ASSERT_TRUE(Grid->GetRowVisible(RecordRow(Typed)));
  }
  const std::uint32_t TypedCol = Grid->Queue().ColIdentity(2);
  ClickCell(RecordRow(Typed), 2);
  Advance(1000);
  ASSERT_EQ(Grid->GetRow(), RecordRow(Typed));
  auto Strike = [this, A] {
    ++Calls;
    switch (A) {
      case TAttack::Nested:
      case TAttack::LastRow:
      case TAttack::FirstRow:
      case TAttack::Frozen:
      case TAttack::Regroup:
      case TAttack::TitleFooter:
      case TAttack::Merged:
        if (Calls == 1) GroupBy({First, Second});
        break;
      case TAttack::NestedMoved:
        if (Calls == 1) GroupBy({Second, First}, true);
        break;
      case TAttack::NestedEvery:
        GroupBy({First, Second});
        break;
      case TAttack::Alternate:
        if (Calls % 2) {
          GroupBy({First});
        } else {
          GroupBy({Second});
        }
        plat::Application->ProcessMessages();
        break;
      case TAttack::GroupThenSort:
        if (Calls == 1) {
          GroupBy({First});
          Grid->Sort(ColNow(Grid->Queue().ColIdentity(Grid->GetCols() - 1)), false);
        }
        break;
    }
  };
  switch (A) {
    case TAttack::NestedEvery: Grid->OnKeyPress = [Strike](plat::TObject*, plat::WideChar&) { Strike(); }; break;
    case TAttack::Alternate: Grid->OnChange = [Strike](plat::TObject*, int, int) { Strike(); }; break;
    case TAttack::Regroup:
      Grid->OnKeyDown = [Strike](plat::TObject*, plat::WORD&, plat::TShiftState) { Strike(); };
      break;
    default: Grid->OnShowEditor = [Strike](plat::TObject*, int, int) { Strike(); }; break;
  }
  Type(Word);
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_GT(Calls, 0);
  // Cells merged across columns refuse the grouping (with a message).
  EXPECT_EQ(Grid->GetGrouped(), A != TAttack::Merged);
  const int Row = RecordRow(Typed);
  ASSERT_GE(Row, 0);
  EXPECT_EQ(Grid->GetRow(), Row) << "the current cell went with its row";
  EXPECT_EQ(Grid->GetCol(), ColNow(TypedCol)) << "and with its column";
  EXPECT_TRUE(Grid->GetRowVisible(Row));
  EXPECT_TRUE(Grid->GetEditorMode());
  Grid->OnShowEditor = nullptr;
  Grid->OnKeyDown = nullptr;
  Grid->OnKeyPress = nullptr;
  Grid->OnChange = nullptr;
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  const std::uint32_t Ids[Cols0] = {First, Second, TypedCol, Grid->Queue().ColIdentity(Grid->GetCols() - 1)};
  (void)Ids;
  for (int Rec = 0; Rec < Rows0; ++Rec) {
    const int R = RecordRow(Rec);
    ASSERT_GE(R, 0) << Rec;
    for (int C = 0; C < 3; ++C) {
      const int Now = C == 0 ? ColNow(First) : C == 1 ? ColNow(Second) : ColNow(TypedCol);
      const std::u16string Want = Rec == Typed && C == 2 ? Word : Origin(Rec, C);
      EXPECT_EQ(plat::UnicodeToUtf8(Text(R, Now)), plat::UnicodeToUtf8(Want)) << "record " << Rec << ", column " << C;
    }
  }
  int DataRows = 0;
  for (int R = 0; R < Grid->GetRows(); ++R) DataRows += Grid->RowType(R) == 0;
  EXPECT_EQ(DataRows, Rows0);
}

INSTANTIATE_TEST_SUITE_P(Attacks, GroupWhileTypingAttackTest,
                         ::testing::Values(TAttack::Nested, TAttack::NestedMoved, TAttack::NestedEvery,
                                           TAttack::Alternate, TAttack::LastRow, TAttack::FirstRow, TAttack::Frozen,
                                           TAttack::GroupThenSort, TAttack::Regroup, TAttack::TitleFooter,
                                           TAttack::Merged),
                         [](const ::testing::TestParamInfo<TAttack>& I) { return std::string(AttackName(I.param)); });

// The handler groups and then frees what the typing goes to: the current
// row, the grid, or the form. The keys left find nothing to break; the
// other records keep their values.
enum class TFree { DeleteRow, DeleteRowUngrouped, DeleteGrid, ReleaseForm };

const char* FreeName(TFree F) {
  static const char* const N[] = {"DeleteRow", "DeleteRowUngrouped", "DeleteGrid", "ReleaseForm"};
  return N[static_cast<int>(F)];
}

class GroupThenFreeTest : public GroupedSheet, public ::testing::WithParamInterface<TFree> {};

TEST_P(GroupThenFreeTest, TheKeysLeftBreakNothing) {
  FillGroupSheet(Rows0, Cols0, Origin);
  auto FormGone = std::make_shared<bool>(false);
  ClickCell(3, 2);
  Advance(1000);
  int Calls = 0;
  Grid->OnShowEditor = [this, &Calls, FormGone](plat::TObject*, int, int) {
    if (Calls++) return;
    // A grouped grid deletes no rows: this one goes first.
    if (GetParam() == TFree::DeleteRow || GetParam() == TFree::DeleteRowUngrouped) Grid->DeleteRow(Grid->GetRow());
    if (GetParam() != TFree::DeleteRowUngrouped) Grid->Group(u"0:ASC:False;1:ASC:False", -1, true);
    switch (GetParam()) {
      case TFree::DeleteRow:
      case TFree::DeleteRowUngrouped: break;
      case TFree::DeleteGrid: DeleteOutright(Grid); break;
      case TFree::ReleaseForm:
        Form->Release();
        *FormGone = true;
        break;
    }
  };
  Type(u"hello");
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_GE(Calls, 1);
  if (EndWhereGone(*FormGone, Form, Grid)) return;
  // With the row typed into deleted, the keys go on in the record that took
  // its place (record 4), grouped or not: its row is current and visible.
  const bool Deleted = GetParam() == TFree::DeleteRow || GetParam() == TFree::DeleteRowUngrouped;
  constexpr int Successor = 4;
  if (Deleted) {
    EXPECT_EQ(Grid->GetGrouped(), GetParam() == TFree::DeleteRow);
    int Row = -1;
    for (int R = 0; R < Grid->GetRows(); ++R)
      if (Grid->RowType(R) == 0 && Grid->GetCellText(R, 3) == Origin(Successor, 3)) Row = R;
    ASSERT_GE(Row, 0);
    EXPECT_EQ(Grid->GetRow(), Row) << "the current cell went to the row that took the deleted one's place";
    EXPECT_EQ(Grid->GetCol(), 2);
    EXPECT_TRUE(Grid->GetRowVisible(Row));
    EXPECT_TRUE(Grid->GetEditorMode());
  }
  Grid->OnShowEditor = nullptr;
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  // Record 3 is gone; the others keep their cells, but for the keys in the
  // one that took its place.
  int DataRows = 0;
  for (int R = 0; R < Grid->GetRows(); ++R) {
    if (Grid->RowType(R) != 0) continue;
    ++DataRows;
    const std::u16string Id = Grid->GetCellText(R, 3);
    EXPECT_NE(plat::UnicodeToUtf8(Id), "id3");
    for (int Rec = 0; Rec < Rows0; ++Rec) {
      if (Id != Origin(Rec, 3)) continue;
      for (int C = 0; C < 3; ++C) {
        // The key that opened the editor went with the deleted row; the
        // ones after it all land in the successor.
        const std::u16string Want = Deleted && Rec == Successor && C == 2 ? u"ello" : Origin(Rec, C);
        EXPECT_EQ(plat::UnicodeToUtf8(Grid->GetCellText(R, C)), plat::UnicodeToUtf8(Want)) << Rec;
      }
    }
  }
  EXPECT_EQ(DataRows, Rows0 - 1);
}

INSTANTIATE_TEST_SUITE_P(Frees, GroupThenFreeTest,
                         ::testing::Values(TFree::DeleteRow, TFree::DeleteRowUngrouped, TFree::DeleteGrid,
                                           TFree::ReleaseForm),
                         [](const ::testing::TestParamInfo<TFree>& I) { return std::string(FreeName(I.param)); });

// A bound grid grouped by two columns from OnKeyPress on every key while a
// long word is typed at once into one record's name: that record holds
// exactly the word, read through a second connection, and the others
// theirs.
class GroupWhileTypingBoundAttackTest : public SQLiteGridFixture {};

TEST_F(GroupWhileTypingBoundAttackTest, NestedOnEveryKeyKeepsTheRecords) {
  File.Exec("UPDATE items SET name = 'b' WHERE id = 2;");
  File.Exec(
      "WITH RECURSIVE c(x) AS (SELECT 4 UNION ALL SELECT x + 1 FROM c WHERE x < 9) "
      "INSERT INTO items(id, name, qty, flag) SELECT x, 'n' || x, x % 3, CASE x % 2 WHEN 0 THEN 'Y' ELSE 'N' END "
      "FROM c;");
  const std::string Before = File.Value("SELECT group_concat(id || '=' || IFNULL(name, '') || '/' || IFNULL(qty, '') || "
                                        "'/' || flag, ',') FROM (SELECT * FROM items WHERE id <> 5 ORDER BY id)");
  OpenAndBind();
  Option(vgoEditing, true);
  Grid->SetFocus();
  plat::HeadlessHost::RunUntilIdle();
  ClickCell(4, 1);  // record 5's name
  Advance(1000);
  ASSERT_EQ(Grid->GetCellText(4, 1), u"n5");
  const std::uint32_t Flag = Grid->Queue().ColIdentity(3), Qty = Grid->Queue().ColIdentity(2);
  int Calls = 0;
  Grid->OnKeyPress = [&](plat::TObject*, plat::WideChar&) {
    ++Calls;
    Grid->Group(plat::IntToStr(Grid->Queue().ColOfIdentity(Flag)) + u":ASC:False;" +
                    plat::IntToStr(Grid->Queue().ColOfIdentity(Qty)) + u":DESC:False",
                -1, true);
  };
  std::u16string Word;
  for (int I = 0; I < 50; ++I) Word += static_cast<char16_t>(u'a' + I % 26);
  Type(Word);
  plat::HeadlessHost::RunUntilIdle();
  Grid->OnKeyPress = nullptr;
  ASSERT_GT(Calls, 0);
  ASSERT_TRUE(Grid->GetGrouped());
  EXPECT_TRUE(Grid->GetEditorMode());
  EXPECT_EQ(Grid->RowType(Grid->GetRow()), 0);
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  Grid->ExpandAllNode();
  int Other = -1;
  for (int R = 0; R < Grid->GetRows() && Other < 0; ++R)
    if (Grid->RowType(R) == 0 && R != Grid->GetRow()) Other = R;
  ASSERT_GE(Other, 0);
  ClickCell(Other, 3);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(File.Value("SELECT name FROM items WHERE id = 5"), plat::UnicodeToUtf8(Word));
  EXPECT_EQ(File.Value("SELECT group_concat(id || '=' || IFNULL(name, '') || '/' || IFNULL(qty, '') || '/' || flag, "
                       "',') FROM (SELECT * FROM items WHERE id <> 5 ORDER BY id)"),
            Before);
}

}  // namespace group_while_typing_attack
}  // namespace velt::testing
