// Every way the user writes into a bound grid meets records another
// connection replaced, renumbered or changed: typing, pasting, cutting,
// Ctrl+Delete, Insert, and all of them again after a sort or a grouping.
// The file is read back through its own connection with quote(): it holds
// exactly what was typed into records the user saw, and nothing of the
// other connection's records changes.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "grid/GridFixture.h"
#include "grid_data/BoundSheetFixture.h"
#include "grid/VeltColumn.h"
#include "platform/db/DB.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Clipbrd.h"
#include "support/BoundGrid.h"
#include "support/SQLiteFile.h"

using namespace velt;

namespace {

using TRows = std::vector<std::vector<std::string>>;

class BoundStaleRecordPathsTest : public velt::testing::BoundSheetFixture {
 protected:
  // The grid column showing the field, and the record row showing Text in
  // it (-1: none).
  int ColOf(const char16_t* Field) {
    for (int C = 0; C < Grid->GetCols(); ++C)
      if (Grid->Columns(C)->GetFieldName() == Field) return C;
    return -1;
  }
  int RowShowing(const char16_t* Field, const char16_t* Text) {
    const int C = ColOf(Field);
    for (int R = 1; R < Grid->GetRows(); ++R)
      if (Grid->RowType(R) == 0 && Grid->GetActiveRow(R) >= 1 && Grid->GetCellText(R, C) == Text) return R;
    return -1;
  }
  TRows All() { return File.Rows("SELECT " + Order + ", quote(name), quote(qty) FROM r ORDER BY " + Order); }
  std::string Order = "rowid";
};

}  // namespace

// The row showing "c" (qty 1) stands for a record another connection
// replaced (same id, other name, the same qty), deleted, renumbered (VACUUM
// over implicit rowids) or renamed; an insert here may then be given its
// key again. Whatever the grid did in between (nothing,
// a sort, a grouping, an insert elsewhere), a write into that row is
// refused and writes nothing, a cut from another row pasted there leaves
// its source whole, and a cut from that row pasted elsewhere changes
// nothing of theirs.
TEST_F(BoundStaleRecordPathsTest, EveryWritePathIntoAStaleRowLeavesTheOtherUsersRecord) {
  struct TSchema {
    const char* What;
    const char* Create;
    const char* Other;
  };
  const std::vector<TSchema> Schemas = {
      {"replaced under the same id", "CREATE TABLE r(id INTEGER PRIMARY KEY, name TEXT, qty INT, grp TEXT DEFAULT 'g')",
       "DELETE FROM r WHERE id = 3; INSERT INTO r(name, qty) VALUES ('theirs', 1)"},
      {"deleted, its id free for the next insert", "CREATE TABLE r(id INTEGER PRIMARY KEY, name TEXT, qty INT, grp TEXT DEFAULT 'g')",
       "DELETE FROM r WHERE id = 3"},
      {"renumbered by VACUUM", "CREATE TABLE r(name TEXT, qty INT, grp TEXT DEFAULT 'g')", "DELETE FROM r WHERE rowid = 2; VACUUM"},
      {"renamed", "CREATE TABLE r(id INTEGER PRIMARY KEY, name TEXT, qty INT, grp TEXT DEFAULT 'g')",
       "UPDATE r SET name = 'theirs' WHERE rowid = 3"},
      {"a WITHOUT ROWID table replaced", "CREATE TABLE r(k TEXT PRIMARY KEY, name TEXT, qty INT, grp TEXT DEFAULT 'g') WITHOUT ROWID",
       "DELETE FROM r WHERE k = 'k3'; INSERT INTO r(k, name, qty) VALUES ('k3', 'theirs', 1)"},
      {"a composite key replaced", "CREATE TABLE r(a INT, b TEXT, name TEXT, qty INT, grp TEXT DEFAULT 'g', PRIMARY KEY(a, b))",
       "DELETE FROM r WHERE a = 3; INSERT INTO r(a, b, name, qty) VALUES (3, 'x', 'theirs', 1)"},
  };
  struct TPath {
    const char* What;
    std::function<void(int Row)> Do;
    bool SourceTakesOne;  // record "a" (rowid 1) receives the stale row's qty 1
  };
  const std::vector<TPath> Paths = {
      {"typed", [this](int Row) {
         ClickCell(Row, ColOf(u"qty"));
         TypeText(u"7");
         Press(plat::VK_RETURN);
       }, false},
      {"pasted", [this](int Row) {
         plat::Clipboard()->SetAsText(u"8");
         ClickCell(Row, ColOf(u"qty"));
         Ctrl('V');
       }, false},
      {"cut from another row and pasted", [this](int Row) {
         ClickCell(RowShowing(u"name", u"a"), ColOf(u"qty"));
         Ctrl('X');
         ClickCell(Row, ColOf(u"qty"));
         Ctrl('V');
       }, false},
      {"cut from it and pasted elsewhere", [this](int Row) {
         ClickCell(Row, ColOf(u"qty"));
         Ctrl('X');
         ClickCell(RowShowing(u"name", u"a"), ColOf(u"qty"));
         Ctrl('V');
       }, true},
      {"Ctrl+Delete", [this](int Row) {
         ClickCell(Row, ColOf(u"name"));
         Ctrl(plat::VK_DELETE);
       }, false},
  };
  struct TBefore {
    const char* What;
    std::function<void()> Do;
  };
  const std::vector<TBefore> Befores = {
      {"nothing", [] {}},
      {"a sort", [this] { Grid->Sort(ColOf(u"name"), false); }},
      {"a grouping", [this] {
         Grid->Group(plat::IntToStr(ColOf(u"grp")), -1, true);
         Grid->ExpandAllNode();
         plat::HeadlessHost::RunUntilIdle();
       }},
      {"an insert above", [this] {
         ClickCell(RowShowing(u"name", u"b"), ColOf(u"name"));
         Press(plat::VK_INSERT);
         TypeText(u"new");
         Press(plat::VK_RETURN);
         ClickCell(RowShowing(u"name", u"a"), ColOf(u"name"));
       }},
  };
  for (const TSchema& S : Schemas)
    for (const TBefore& B : Befores)
      for (const TPath& P : Paths) {
        SCOPED_TRACE(std::string(S.What) + ", after " + B.What + ", " + P.What);
        TearDown();
        SetUp();
        File.Exec("DROP TABLE IF EXISTS r");
        File.Exec(S.Create);
        if (std::string(S.Create).find("k TEXT") != std::string::npos)
          File.Exec("INSERT INTO r(k, name, qty) VALUES ('k1', 'a', 5), ('k2', 'b', 2), ('k3', 'c', 1)");
        else if (std::string(S.Create).find("a INT") != std::string::npos)
          File.Exec("INSERT INTO r(a, b, name, qty) VALUES (1, 'x', 'a', 5), (2, 'x', 'b', 2), (3, 'x', 'c', 1)");
        else
          File.Exec("INSERT INTO r(name, qty) VALUES ('a', 5), ('b', 2), ('c', 1)");
        Order = std::string(S.Create).find("WITHOUT") != std::string::npos ? "k" : "rowid";
        // A WITHOUT ROWID table takes no record without its key typed.
        if (Order == "k" && std::string(B.What) == "an insert above") continue;
        Bind(u"r", {u"grp", u"name", u"qty"});
        ClickCell(1, 1);
        File.Exec(S.Other);
        B.Do();
        plat::ClearMessageBoxCalls();
        TRows Want = All();
        const int Row = RowShowing(u"name", u"c");
        if (Row < 0) continue;  // the grid read the records again: nothing stale to write into
        P.Do(Row);
        ClickCell(RowShowing(u"name", u"b"), ColOf(u"name"));
        if (Data->GetState() != plat::dsBrowse) Data->Cancel();
        if (P.SourceTakesOne)
          for (auto& Rec : Want)
            if (Rec[1] == "'a'") Rec[2] = "1";
        EXPECT_EQ(All(), Want);
        EXPECT_NE(Messages().find("changed or deleted by another user"), std::string::npos) << Messages();
        // Every row the grid shows as a record still shows what the file
        // holds for it, or the stale "c".
        const int NameCol = ColOf(u"name"), QtyCol = ColOf(u"qty");
        for (int R = 1; R < Grid->GetRows(); ++R) {
          if (Grid->RowType(R) != 0 || Grid->GetActiveRow(R) < 1) continue;
          const std::string Name = plat::UnicodeToUtf8(Grid->GetCellText(R, NameCol));
          if (Name == "c" || Name == "b") continue;  // stale or deleted by the other connection
          SCOPED_TRACE(Name);
          EXPECT_EQ(File.Value("SELECT count(*) FROM r WHERE name = '" + Name + "' AND CAST(coalesce(qty, '') AS TEXT) = '" +
                               plat::UnicodeToUtf8(Grid->GetCellText(R, QtyCol)) + "'"),
                    "1");
        }
      }
}

// A bound grid grouped with the cursor on each record in turn: a quantity
// typed into every record row inside the groups lands in that row's
// record, a name typed into one moves nothing else, and after ungrouping
// every row shows its record as the file holds it.
TEST_F(BoundStaleRecordPathsTest, EditsInsideGroupsAndUngroupingKeepEveryRecord) {
  for (int Cursor = 1; Cursor <= 6; ++Cursor) {
    SCOPED_TRACE("cursor on record " + std::to_string(Cursor));
    TearDown();
    SetUp();
    File.Exec("DROP TABLE IF EXISTS r; CREATE TABLE r(id INTEGER PRIMARY KEY, grp TEXT, name TEXT, qty INT);"
              "INSERT INTO r VALUES (1,'north','a',1),(2,'south','b',2),(3,'north','c',3),"
              "(4,'west','d',4),(5,'south','e',5),(6,'north','f',6);");
    Bind(u"r", {u"grp", u"name", u"qty"});
    ClickCell(Cursor, 1);
    Grid->Group(u"0", -1, true);
    plat::HeadlessHost::RunUntilIdle();
    ASSERT_TRUE(Grid->GetGrouped());
    Grid->ExpandAllNode();
    plat::HeadlessHost::RunUntilIdle();
    // Each record row, found by the name it shows, gets qty = id * 10.
    for (const char16_t* Name : {u"a", u"b", u"c", u"d", u"e", u"f"}) {
      const int Row = RowShowing(u"name", Name);
      ASSERT_GE(Row, 1) << plat::UnicodeToUtf8(Name);
      ClickCell(Row, ColOf(u"qty"));
      TypeText(plat::IntToStr((Name[0] - u'a' + 1) * 10));
      Press(plat::VK_RETURN);
    }
    const int Row = RowShowing(u"name", u"e");
    ClickCell(Row, ColOf(u"name"));
    TypeText(u"eve");
    Press(plat::VK_RETURN);
    ClickCell(RowShowing(u"name", u"a"), ColOf(u"name"));
    EXPECT_EQ(Messages(), "");
    const TRows Want = {{"1", "'north'", "'a'", "10"}, {"2", "'south'", "'b'", "20"}, {"3", "'north'", "'c'", "30"},
                        {"4", "'west'", "'d'", "40"},  {"5", "'south'", "'eve'", "50"}, {"6", "'north'", "'f'", "60"}};
    EXPECT_EQ(File.Rows("SELECT id, quote(grp), quote(name), quote(qty) FROM r ORDER BY id"), Want);
    Grid->CancelGroup();
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_FALSE(Grid->GetGrouped());
    ASSERT_EQ(Grid->GetRows(), 7);
    for (int R = 1; R <= 6; ++R) {
      SCOPED_TRACE(R);
      const int Rec = Grid->GetActiveRow(R);
      ASSERT_GE(Rec, 1);
      ClickCell(R, ColOf(u"name"));
      const std::string Id = plat::UnicodeToUtf8(Data->FieldByName(u"id")->GetAsString());
      const TRows Got = File.Rows("SELECT grp, name, qty FROM r WHERE id = " + Id);
      ASSERT_EQ(Got.size(), 1u);
      EXPECT_EQ(plat::UnicodeToUtf8(Grid->GetCellText(R, ColOf(u"grp"))), Got[0][0]);
      EXPECT_EQ(plat::UnicodeToUtf8(Grid->GetCellText(R, ColOf(u"name"))), Got[0][1]);
      EXPECT_EQ(plat::UnicodeToUtf8(Grid->GetCellText(R, ColOf(u"qty"))), Got[0][2]);
    }
    // An edit after ungrouping lands in the record its row shows.
    const int Fourth = RowShowing(u"name", u"d");
    ClickCell(Fourth, ColOf(u"qty"));
    TypeText(u"44");
    Press(plat::VK_RETURN);
    ClickCell(RowShowing(u"name", u"a"), ColOf(u"name"));
    EXPECT_EQ(File.Value("SELECT group_concat(qty) FROM r ORDER BY id"), "10,20,30,44,50,60");
    EXPECT_EQ(Messages(), "");
  }
}
