// A grid bound to an SQLite table keeps every record through grouping,
// moves over equal values, footer formulas across re-queries and edits of
// records another connection replaced; every outcome is read back through
// the file's own connection with quote().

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

class BoundRecordsKeptTest : public velt::testing::BoundSheetFixture {};

}  // namespace

// Six records grouped by region from every place of the cursor: every
// record keeps a row of its own with its values, the headers stand, and the
// footer sum counts every record.
TEST_F(BoundRecordsKeptTest, GroupingFromAnyCursorPositionKeepsEveryRecord) {
  File.Exec(
      "CREATE TABLE s(id INTEGER PRIMARY KEY, region TEXT, name TEXT, qty INT);"
      "INSERT INTO s VALUES (1,'north','a',1),(2,'south','b',2),(3,'north','c',3),"
      "(4,'west','d',4),(5,'south','e',5),(6,'north','f',6);");
  struct TCase {
    const char* What;
    int Record;        // 1-based record clicked before grouping
    bool Scroll;       // reached with the keyboard in a short grid that scrolls
  };
  const std::vector<TCase> Cases = {
      {"first", 1, false}, {"second", 2, false}, {"third", 3, false}, {"fourth", 4, false},
      {"last", 6, false},  {"last after a scroll", 6, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TearDown();
    SetUp();
    Bind(u"s", {u"region", u"name", u"qty"}, 1);
    ASSERT_EQ(Grid->GetRows(), 8);
    Grid->Cells(7, 0)->SetText(u"Total");
    Grid->Columns(2)->SetFormulaType(ftSum);
    Grid->SetShowGroupFooter(true);
    if (C.Scroll) {
      Grid->SetBounds(0, 0, 640, Grid->GetRowHeight(0) * 4);
      plat::HeadlessHost::RunUntilIdle();
      ClickCell(1, 1);
      for (int I = 1; I < C.Record; ++I) Press(plat::VK_DOWN);
      ASSERT_GT(Grid->GetTopRow(), 1) << "the grid scrolled";
    } else {
      ClickCell(C.Record, 1);
    }
    ASSERT_EQ(Data->GetRecNo(), C.Record);
    Grid->Group(u"0", -1, true);
    plat::HeadlessHost::RunUntilIdle();
    ASSERT_TRUE(Grid->GetGrouped());
    Grid->ExpandAllNode();
    int Headers = 0;
    std::vector<int> Seen;
    for (int R = 1; R < Grid->GetRows() - 1; ++R) {
      SCOPED_TRACE(R);
      if (Grid->RowType(R) == 1) {
        ++Headers;
        continue;
      }
      if (Grid->RowType(R) != 0) continue;
      const int Rec = Grid->GetActiveRow(R);
      ASSERT_GE(Rec, 1);
      Seen.push_back(Rec);
      const TRows Want = File.Rows("SELECT region, name, qty FROM s WHERE id = " + std::to_string(Rec));
      ASSERT_EQ(Want.size(), 1u);
      EXPECT_EQ(plat::UnicodeToUtf8(Grid->GetCellText(R, 0)), Want[0][0]);
      EXPECT_EQ(plat::UnicodeToUtf8(Grid->GetCellText(R, 1)), Want[0][1]);
      EXPECT_EQ(plat::UnicodeToUtf8(Grid->GetCellText(R, 2)), Want[0][2]);
    }
    std::sort(Seen.begin(), Seen.end());
    EXPECT_EQ(Seen, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Headers, 3);
    const int Last = Grid->GetRows() - 1;
    EXPECT_EQ(Grid->GetCellText(Last, 0), u"Total") << "the footer row stays below the groups";
    // The group footers and the grand total sum their records.
    std::vector<std::string> Sums;
    for (int R = 1; R < Last; ++R)
      if (Grid->RowType(R) == 2 || Grid->RowType(R) == 3)
        Sums.push_back(plat::UnicodeToUtf8(plat::VarToStr(Grid->Cells(R, 2)->GetFormulaValue())));
    EXPECT_EQ(Sums, (std::vector<std::string>{"10", "7", "4", "21"}));
    // The data set stands on the record the current row shows.
    if (Grid->RowType(Grid->GetRow()) == 0 && Grid->GetActiveRow(Grid->GetRow()) >= 1) {
      EXPECT_EQ(Data->GetRecNo(), Grid->GetActiveRow(Grid->GetRow()));
    }
    EXPECT_EQ(File.Value("SELECT group_concat(quote(region)||quote(name)||quote(qty), ',') FROM s"),
              "'north''a'1,'south''b'2,'north''c'3,'west''d'4,'south''e'5,'north''f'6");
  }
}

// Cut and paste one row down and one column over the block itself, with
// equal and with distinct values, from 1x1 to 3x3: the records end as a
// model of the move says (targets hold the block, sources the paste did
// not write are cleared).
TEST_F(BoundRecordsKeptTest, CutAndPasteOverItselfIsAMoveForEqualAndDistinctValues) {
  File.Exec("CREATE TABLE m(id INTEGER PRIMARY KEY, a TEXT, b TEXT, c TEXT, d TEXT);");
  const int Records = 5, Fields = 4;
  Bind(u"m", {u"a", u"b", u"c", u"d"});
  Option(vgoMultiSelect, true);
  struct TCase {
    int Size;
    int Down, Right;
    bool Equal;
  };
  std::vector<TCase> Cases;
  for (int Size = 1; Size <= 3; ++Size)
    for (bool Equal : {true, false}) {
      Cases.push_back({Size, 1, 0, Equal});
      Cases.push_back({Size, 0, 1, Equal});
    }
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Size) + "x" + std::to_string(C.Size) + (C.Down ? " down" : " right") +
                 (C.Equal ? " equal" : " distinct"));
    // The model: every value distinct, or 'open' over the whole block.
    std::vector<std::vector<std::string>> Model(Records, std::vector<std::string>(Fields));
    File.Exec("DELETE FROM m");
    for (int R = 0; R < Records; ++R) {
      std::string Values = std::to_string(R + 1);
      for (int F = 0; F < Fields; ++F) {
        Model[R][F] = C.Equal && R < C.Size && F < C.Size ? "open" : std::string(1, char('a' + F)) + std::to_string(R);
        Values += ", '" + Model[R][F] + "'";
      }
      File.Exec("INSERT INTO m VALUES (" + Values + ")");
    }
    Data->Refresh();
    plat::HeadlessHost::RunUntilIdle();
    plat::ClearMessageBoxCalls();
    ClickCell(Records, Fields - 1);
    SelectBlock(1, 0, C.Size, C.Size - 1);
    ASSERT_FALSE(Grid->GetEditorMode());
    Ctrl('X');
    ClickCell(1 + C.Down, C.Right);
    Ctrl('V');
    ClickCell(Records, Fields - 1);
    // The model's move.
    std::vector<std::vector<std::string>> Want = Model;
    std::vector<std::vector<bool>> Target(Records, std::vector<bool>(Fields, false));
    for (int R = 0; R < C.Size; ++R)
      for (int F = 0; F < C.Size; ++F) {
        Want[R + C.Down][F + C.Right] = Model[R][F];
        Target[R + C.Down][F + C.Right] = true;
      }
    for (int R = 0; R < C.Size; ++R)
      for (int F = 0; F < C.Size; ++F)
        if (!Target[R][F]) Want[R][F] = "";
    TRows Expected;
    for (int R = 0; R < Records; ++R) {
      Expected.push_back({std::to_string(R + 1)});
      for (int F = 0; F < Fields; ++F) Expected.back().push_back("'" + Want[R][F] + "'");
    }
    EXPECT_EQ(File.Rows("SELECT id, quote(a), quote(b), quote(c), quote(d) FROM m ORDER BY id"), Expected);
    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(Data->GetState(), plat::dsBrowse);
  }
}

// Another connection replaces the record the last row shows (deleted and
// another inserted under the same id) or changes it: a quantity typed into
// the stale row is refused with the data set's error and stays typed,
// Ctrl+Delete deletes nothing of theirs, and every record keeps its values.
TEST_F(BoundRecordsKeptTest, AStaleRowEditsAndDeletesNothingOfAnotherUsersRecord) {
  struct TCase {
    const char* What;
    const char* Other;
  };
  const std::vector<TCase> Cases = {
      {"replaced under the same id", "DELETE FROM r WHERE id = 3; INSERT INTO r(name, qty) VALUES ('theirs', 1)"},
      {"its name changed", "UPDATE r SET name = 'theirs' WHERE id = 3"},
  };
  for (bool Delete : {false, true})
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(C.What) + (Delete ? ", Ctrl+Delete" : ", typed into"));
      TearDown();
      SetUp();
      File.Exec("DROP TABLE IF EXISTS r; CREATE TABLE r(id INTEGER PRIMARY KEY, name TEXT, qty INT);"
                "INSERT INTO r VALUES (1, 'a', 5), (2, 'b', 2), (3, 'c', 1);");
      Bind(u"r", {u"name", u"qty"});
      ClickCell(3, 1);
      File.Exec(C.Other);
      const TRows Before = File.Rows("SELECT id, quote(name), quote(qty) FROM r ORDER BY id");
      if (Delete) {
        Ctrl(plat::VK_DELETE);
        EXPECT_EQ(Grid->GetRows(), 4) << "the row stays";
      } else {
        TypeText(u"7");
        Press(plat::VK_RETURN);
        ClickCell(1, 0);
        EXPECT_EQ(Data->GetState(), plat::dsEdit) << "the edit stays open";
        EXPECT_EQ(Data->FieldByName(u"qty")->GetAsString(), u"7") << "the typed text stays";
      }
      EXPECT_NE(Messages().find("changed or deleted by another user"), std::string::npos) << Messages();
      EXPECT_EQ(File.Rows("SELECT id, quote(name), quote(qty) FROM r ORDER BY id"), Before);
      if (Data->GetState() != plat::dsBrowse) Data->Cancel();
    }
}

// A delete a trigger ignores (RAISE(IGNORE)) leaves the row and says that
// nothing was deleted.
TEST_F(BoundRecordsKeptTest, ADeleteTheDatabaseIgnoredKeepsTheRow) {
  File.Exec("CREATE TABLE r(id INTEGER PRIMARY KEY, name TEXT, qty INT);"
            "INSERT INTO r VALUES (1, 'a', 5), (2, 'keep', 2), (3, 'c', 1);"
            "CREATE TRIGGER k BEFORE DELETE ON r WHEN old.name = 'keep' BEGIN SELECT RAISE(IGNORE); END;");
  Bind(u"r", {u"name", u"qty"});
  ClickCell(2, 0);
  Ctrl(plat::VK_DELETE);
  EXPECT_NE(Messages().find("nothing was deleted"), std::string::npos) << Messages();
  EXPECT_EQ(Grid->GetRows(), 4);
  EXPECT_EQ(Grid->GetCellText(2, 0), u"keep");
  EXPECT_EQ(File.Value("SELECT group_concat(id) FROM r"), "1,2,3");
  ClickCell(3, 0);
  Ctrl(plat::VK_DELETE);
  EXPECT_EQ(Grid->GetRows(), 3);
  EXPECT_EQ(File.Value("SELECT group_concat(id) FROM r"), "1,2");
}

// A row of a grouping query stands for no record: the grid shows it
// read-only and a typed key changes nothing.
TEST_F(BoundRecordsKeptTest, TypingOverAGroupRowChangesNoRecord) {
  File.Exec("CREATE TABLE s(id INTEGER PRIMARY KEY, grp TEXT, qty INT);"
            "INSERT INTO s VALUES (1, 'north', 1), (2, 'north', 2), (3, 'south', 3);");
  Bind(nullptr, {u"id", u"grp"}, 0, u"SELECT id, grp, sum(qty) AS total FROM s GROUP BY grp");
  EXPECT_FALSE(Data->GetUpdatable());
  ASSERT_EQ(Grid->GetCellText(1, 1), u"north");
  ClickCell(1, 1);
  TypeText(u"west");
  Press(plat::VK_RETURN);
  ClickCell(2, 1);
  EXPECT_EQ(File.Rows("SELECT id, quote(grp), quote(qty) FROM s ORDER BY id"),
            (TRows{{"1", "'north'", "1"}, {"2", "'north'", "2"}, {"3", "'south'", "3"}}));
  EXPECT_EQ(Grid->GetCellText(1, 1), u"north");
}

// An AFTER UPDATE trigger keeps a total record: the grid shows what the
// file holds after each edit, and the total row can be edited after.
TEST_F(BoundRecordsKeptTest, RowsAnAfterUpdateTriggerChangedShowTheFile) {
  File.Exec("CREATE TABLE r(id INTEGER PRIMARY KEY, name TEXT, qty INT);"
            "INSERT INTO r VALUES (1, 'a', 1), (2, 'b', 2), (3, 'total', 3);"
            "CREATE TRIGGER u AFTER UPDATE OF qty ON r WHEN new.id <> 3 BEGIN"
            "  UPDATE r SET qty = (SELECT sum(qty) FROM r WHERE id <> 3) WHERE id = 3; END;");
  Bind(u"r", {u"name", u"qty"});
  ClickCell(1, 1);
  TypeText(u"10");
  Press(plat::VK_RETURN);
  ClickCell(2, 0);
  EXPECT_EQ(File.Value("SELECT qty FROM r WHERE id = 3"), "12");
  EXPECT_EQ(Grid->GetCellText(3, 1), u"12");
  ClickCell(3, 0);
  TypeText(u"sum");
  Press(plat::VK_RETURN);
  ClickCell(1, 0);
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(File.Rows("SELECT id, quote(name), quote(qty) FROM r ORDER BY id"),
            (TRows{{"1", "'a'", "10"}, {"2", "'b'", "2"}, {"3", "'sum'", "12"}}));
}

// F2 then Enter with nothing typed writes nothing, also over values whose
// bytes begin with 0x00 (which an editor cannot show past that byte).
TEST_F(BoundRecordsKeptTest, F2AndEnterWithNothingTypedWritesNothing) {
  File.Exec("CREATE TABLE z(id INTEGER PRIMARY KEY, t TEXT, u);"
            "INSERT INTO z VALUES (1, CAST(x'00616263' AS TEXT), x'00ff10'), (2, 'plain', 7),"
            " (3, CAST(x'0000' AS TEXT), CAST(x'00' AS TEXT));");
  Bind(u"z", {u"t", u"u"});
  const TRows Before = File.Rows("SELECT id, hex(t), hex(u), typeof(t), typeof(u) FROM z ORDER BY id");
  for (int Rec = 1; Rec <= 3; ++Rec)
    for (int Col = 0; Col < 2; ++Col) {
      SCOPED_TRACE(std::to_string(Rec) + "/" + std::to_string(Col));
      ClickCell(Rec, Col);
      Press(plat::VK_F2);
      Press(plat::VK_RETURN);
      ClickCell(Rec == 1 ? 2 : 1, Col == 0 ? 1 : 0);
      EXPECT_EQ(File.Rows("SELECT id, hex(t), hex(u), typeof(t), typeof(u) FROM z ORDER BY id"), Before);
      EXPECT_EQ(Data->GetState(), plat::dsBrowse);
    }
  EXPECT_EQ(Messages(), "");
}
