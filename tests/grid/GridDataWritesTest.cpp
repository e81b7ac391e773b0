// What a grid over a real SQLite file writes when the user types: exactly
// the field typed into, bound as typed, and nothing else. Every check reads
// the file through a second connection with quote(), so a change of type,
// precision or bytes in any column shows. Also: writers that got there
// first (same column, other column, deleted record, a held write lock),
// the row key of tables, views and joins, and new records with DEFAULTs.

#include <sqlite3.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "grid/SQLiteGridFixture.h"
#include "grid/VeltColumn.h"

using namespace velt;

namespace {

class GridDataWritesTest : public velt::testing::SQLiteGridFixture {
 protected:
  // Binds the grid to a table or a query of the file, one column per field;
  // text typed into a cell replaces what it showed.
  void Bind(const std::u16string& Table, const std::u16string& Sql = u"") {
    Option(vgoSelAllOnEdit, true);
    Data->SetTableName(Table);
    Data->SetSQL(Sql);
    Data->Open();
    Grid->SetDataSource(Source);
    plat::HeadlessHost::RunUntilIdle();
  }
  // Every row of a table, every column (generated ones too) through quote(), in key order.
  std::vector<std::string> Quoted(const std::string& Table) {
    std::string Columns;
    for (const auto& Row : File.Rows("SELECT name FROM pragma_table_xinfo('" + Table + "')"))
      Columns += (Columns.empty() ? "" : " || '|' || ") + std::string("quote(\"") + Row[0] + "\")";
    std::vector<std::string> Result;
    for (const auto& Row : File.Rows("SELECT " + Columns + " FROM \"" + Table + "\" ORDER BY 1"))
      Result.push_back(Row[0]);
    return Result;
  }
  // Types Text into a cell through the keyboard; Enter stores it and moves
  // down, and a move back up posts the record.
  void TypeInto(int Row, int Col, const std::u16string& Text) {
    ClickCell(Row, Col);
    Type(Text);
    Key(plat::VK_RETURN);
    if (Grid->GetRow() != Row) Key(plat::VK_UP);
  }
  std::vector<plat::UnicodeString> Errors() {
    std::vector<plat::UnicodeString> Texts;
    for (const auto& Call : plat::MessageBoxCalls()) Texts.push_back(Call.text);
    return Texts;
  }
};

}  // namespace

// One record of each stored value under each declared type; the user types
// a new name into the same record. The value column keeps its bytes.
TEST_F(GridDataWritesTest, UntouchedColumnsKeepTheirStoredValueByteForByte) {
  struct Case {
    const char* Declared;
    const char* Stored;  // an SQL literal
  };
  const Case Cases[] = {
      {"INTEGER", "'n/a'"},
      {"INTEGER", "2.75"},
      {"INT", "9007199254740993"},
      {"SMALLINT", "70000"},
      {"DATE", "'05/01/2024'"},
      {"DATE", "2460000.5"},
      {"DATE", "'2024-02-29'"},
      {"DATETIME", "'2024-03-01 12:30:15.123456'"},
      {"TIME", "'25:61'"},
      {"TEXT", "x'00FF80C3'"},
      {"TEXT", "'naïve 😀 ok'"},
      {"MEMO", "'naïve 😀 ok'"},
      {"MEMO", "x'C328'"},
      {"BOOLEAN", "'yes'"},
      {"BOOLEAN", "2"},
      {"REAL", "'abc'"},
      {"REAL", "0.1"},
      {"MONEY", "1.005"},
      {"BLOB", "x''"},
      {"BLOB", "'text in a blob'"},
      {"", "12"},
      {"VARCHAR(3)", "'longer than three'"},
      {"INTEGER", "NULL"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Declared) + " holding " + C.Stored);
    if (Data->GetActive()) Data->Close();
    File.Exec("DROP TABLE IF EXISTS t; CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, v " + std::string(C.Declared) +
              ", w " + C.Declared + "); INSERT INTO t VALUES (1, 'old', " + C.Stored + ", " + C.Stored +
              "), (2, 'other', " + C.Stored + ", NULL);");
    const std::vector<std::string> Before = Quoted("t");
    Bind(u"t");
    ASSERT_EQ(Grid->GetCols(), 4);
    TypeInto(0, 1, u"new 名");
    ASSERT_NE(Data->GetState(), plat::dsEdit) << "the record was posted";
    std::vector<std::string> Expected = Before;
    Expected[0].replace(Expected[0].find("'old'"), 5, "'new 名'");
    EXPECT_EQ(Quoted("t"), Expected);
    EXPECT_EQ(Errors(), std::vector<plat::UnicodeString>{});
    plat::ClearMessageBoxCalls();
  }
}

// Text typed into a column of each declared type arrives as a value of
// that type; a column whose values are julian day numbers keeps getting
// numbers. The other record and the other column stay as they were.
TEST_F(GridDataWritesTest, TypedValuesArriveInTheirColumnsKind) {
  struct Case {
    const char* Declared;
    const char* Stored;  // an SQL literal
    std::u16string Typed;
    const char* Expected;  // quote() of what the file holds afterwards
  };
  const std::u16string Day = plat::DateToStr(plat::EncodeDate(2024, 3, 1));
  const Case Cases[] = {
      {"BIGINT", "1", u"5000000000", "5000000000"},
      {"BIGINT", "'n/a'", u"-7", "-7"},
      {"INTEGER", "'n/a'", u"7", "7"},
      {"SMALLINT", "70000", u"12", "12"},
      {"REAL", "0.1", u"2.5", "2.5"},
      {"MONEY", "1.005", u"1.25", "1.25"},
      {"DATE", "'2024-02-29'", Day, "'2024-03-01'"},
      {"DATE", "2460000.5", Day, "2460370.5"},
      {"DATETIME", "2460000.25", Day, "2460370.5"},
      {"TEXT", "x'00FF80C3'", u"t 😀", "'t 😀'"},
      {"", "12", u"13", "13"},  // an untyped column's integer stays an integer
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Declared) + " holding " + C.Stored);
    if (Data->GetActive()) Data->Close();
    File.Exec("DROP TABLE IF EXISTS t; CREATE TABLE t(id INTEGER PRIMARY KEY, v " + std::string(C.Declared) +
              ", w TEXT); INSERT INTO t VALUES (1, " + C.Stored + ", 'keep'), (2, " + C.Stored + ", 'other');");
    std::vector<std::string> Expected = Quoted("t");
    Expected[0] = std::string("1|") + C.Expected + "|'keep'";
    Bind(u"t");
    TypeInto(0, 1, C.Typed);
    EXPECT_EQ(Errors(), std::vector<plat::UnicodeString>{});
    EXPECT_EQ(Data->GetState(), plat::dsBrowse) << "the record was posted";
    EXPECT_EQ(Quoted("t"), Expected);
    plat::ClearMessageBoxCalls();
  }
}

// Generated columns are computed by the database: their cells take no
// typing, and typing into the columns they read shows their new value.
TEST_F(GridDataWritesTest, GeneratedColumnsShowTheirValueAndTakeNoTyping) {
  File.Exec("CREATE TABLE g(id INTEGER PRIMARY KEY, a INT, twice INT GENERATED ALWAYS AS (a * 2) VIRTUAL,"
            " n TEXT, big TEXT GENERATED ALWAYS AS (upper(n)) STORED);"
            "INSERT INTO g(id, a, n) VALUES (1, 1, 'x'), (2, 2, 'y');");
  Bind(u"g");
  ASSERT_EQ(Grid->GetCols(), 5);
  const std::vector<std::string> Before = Quoted("g");
  for (int Col : {2, 4}) {
    TypeInto(0, Col, u"9");
    EXPECT_EQ(Quoted("g"), Before) << "column " << Col;
  }
  EXPECT_EQ(Errors(), std::vector<plat::UnicodeString>{});
  TypeInto(0, 1, u"21");
  TypeInto(0, 3, u"abc");
  EXPECT_EQ(Errors(), std::vector<plat::UnicodeString>{});
  EXPECT_EQ(Quoted("g"), (std::vector<std::string>{"1|21|42|'abc'|'ABC'", "2|2|4|'y'|'Y'"}));
  EXPECT_EQ(Grid->GetCellText(0, 2), u"42");
  EXPECT_EQ(Grid->GetCellText(0, 4), u"ABC");
}

// Values shown as the database holds them: a value of another kind than the
// column's is shown as stored, dates written as julian days read as dates,
// text keeps every character.
TEST_F(GridDataWritesTest, CellsShowWhatIsStored) {
  File.Exec(
      "CREATE TABLE s(id INTEGER PRIMARY KEY, n INTEGER, d DATE, m MEMO, f REAL);"
      "INSERT INTO s VALUES (1, 'n/a', '05/01/2024', 'naïve 😀 ok', 'abc'), (2, 2.75, 2460000.5, NULL, 0.5);");
  Bind(u"s");
  struct Case {
    int Row, Col;
    plat::UnicodeString Text;
  };
  const Case Cases[] = {{0, 1, u"n/a"},         {0, 2, u"05/01/2024"}, {0, 3, u"naïve 😀 ok"}, {0, 4, u"abc"},
                        {1, 1, u"2.75"},        {1, 3, u""},           {1, 4, u"0.5"}};
  for (const Case& C : Cases) EXPECT_EQ(Grid->GetCellText(C.Row, C.Col), C.Text) << C.Row << "," << C.Col;
  Data->SetRecNo(2);
  EXPECT_DOUBLE_EQ(Data->FieldByName(u"d")->GetAsDateTime(), plat::EncodeDate(2023, 2, 25) + 0.0);
}

// Text typed into MEMO and TEXT columns arrives with every character.
TEST_F(GridDataWritesTest, TypedTextIsUnicodeEndToEnd) {
  File.Exec("CREATE TABLE u(id INTEGER PRIMARY KEY, m MEMO, t TEXT); INSERT INTO u VALUES (1, 'a', 'b'), (2, 'c', 'd');");
  Bind(u"u");
  const std::u16string Text = u"naïve 😀 ok 中文";
  TypeInto(0, 1, Text);
  TypeInto(0, 2, Text);
  EXPECT_EQ(Quoted("u"), (std::vector<std::string>{"1|'naïve 😀 ok 中文'|'naïve 😀 ok 中文'", "2|'c'|'d'"}));
  EXPECT_EQ(Grid->GetCellText(0, 1), Text);
}

// Another connection changes the record between the read and the post.
TEST_F(GridDataWritesTest, ConflictsAreReportedNotOverwritten) {
  struct Case {
    const char* Name;
    const char* Other;  // what the second connection does first
    bool Reported;
    std::vector<std::string> After;
  };
  const Case Cases[] = {
      {"another column", "UPDATE c SET qty = 100 WHERE id = 1", true, {"1|'a'|100", "2|'b'|2"}},
      {"the same values again", "UPDATE c SET qty = 1 WHERE id = 1", false, {"1|'typed'|1", "2|'b'|2"}},
      {"the same column", "UPDATE c SET name = 'theirs' WHERE id = 1", true, {"1|'theirs'|1", "2|'b'|2"}},
      {"deleted the record", "DELETE FROM c WHERE id = 1", true, {"2|'b'|2"}},
      {"held the write lock", "BEGIN IMMEDIATE; UPDATE c SET qty = 5 WHERE id = 2", true, {"1|'a'|1", "2|'b'|5"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (Data->GetActive()) Data->Close();
    File.Exec("DROP TABLE IF EXISTS c; CREATE TABLE c(id INTEGER PRIMARY KEY, name TEXT, qty INT);"
              "INSERT INTO c VALUES (1, 'a', 1), (2, 'b', 2);");
    plat::ClearMessageBoxCalls();
    Bind(u"c");
    File.Exec(C.Other);
    ClickCell(0, 1);
    Type(u"typed");
    Key(plat::VK_RETURN);
    Key(plat::VK_UP);
    if (sqlite3_get_autocommit(File.Db()) == 0) File.Exec("COMMIT");
    EXPECT_EQ(Quoted("c"), C.After);
    if (C.Reported) {
      ASSERT_FALSE(Errors().empty());
      EXPECT_EQ(Data->GetState(), plat::dsEdit) << "the edit stays open";
      EXPECT_EQ(Data->FieldByName(u"name")->GetAsString(), u"typed") << "the typed text stays";
    } else {
      EXPECT_TRUE(Errors().empty());
      EXPECT_EQ(Grid->GetCellText(0, 2), u"1") << "the record was read back";
    }
    if (Data->GetState() == plat::dsEdit) Data->Cancel();
  }
  // A writer that ends its transaction while the post waits: the post
  // goes through once the lock is free.
  Data->Close();
  File.Exec("DROP TABLE c; CREATE TABLE c(id INTEGER PRIMARY KEY, name TEXT, qty INT);"
            "INSERT INTO c VALUES (1, 'a', 1), (2, 'b', 2);");
  Data->SetBusyTimeout(10000);
  Bind(u"c");
  File.Exec("BEGIN IMMEDIATE; UPDATE c SET qty = 7 WHERE id = 2");
  std::thread Writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    File.Exec("COMMIT");
  });
  ClickCell(0, 1);
  Type(u"waited");
  Key(plat::VK_RETURN);
  Key(plat::VK_UP);
  Writer.join();
  EXPECT_EQ(Quoted("c"), (std::vector<std::string>{"1|'waited'|1", "2|'b'|7"}));
}

// Edits and deletes reach exactly the record shown, whatever names its key;
// sources without one table's key refuse edits and write nothing.
TEST_F(GridDataWritesTest, EditsAndDeletesReachTheRecordShownByItsRealKey) {
  struct Case {
    const char* Name;
    const char* Schema;
    std::u16string Table, Sql;
    std::string Checked;  // the table that must show the change
    bool Writable;
    std::vector<std::string> AfterEdit, AfterDelete;  // row 1 edited in column 1, then row 0 deleted
  };
  const Case Cases[] = {
      {"INTEGER PRIMARY KEY", "CREATE TABLE k(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO k VALUES (3,'a'),(5,'b'),(9,'c');",
       u"k", u"", "k", true, {"3|'a'", "5|'x'", "9|'c'"}, {"5|'x'", "9|'c'"}},
      {"a column named rowid", "CREATE TABLE k(rowid INT, name TEXT); INSERT INTO k VALUES (7,'a'),(7,'b'),(7,'c');",
       u"k", u"", "k", true, {"7|'a'", "7|'c'", "7|'x'"}, {"7|'c'", "7|'x'"}},
      {"columns named rowid, _rowid_ and oid",
       "CREATE TABLE k(rowid INT, _rowid_ INT, oid INT, name TEXT); INSERT INTO k VALUES (7,7,7,'a'),(7,7,7,'b');",
       u"k", u"", "k", false, {"7|7|7|'a'", "7|7|7|'b'"}, {"7|7|7|'a'", "7|7|7|'b'"}},
      {"WITHOUT ROWID", "CREATE TABLE k(code TEXT PRIMARY KEY, name TEXT) WITHOUT ROWID; INSERT INTO k VALUES ('p','a'),('q','b'),('r','c');",
       u"k", u"", "k", true, {"'p'|'a'", "'q'|'x'", "'r'|'c'"}, {"'q'|'x'", "'r'|'c'"}},
      {"a view", "CREATE TABLE k(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO k VALUES (1,'a'),(2,'b'),(3,'c'),(4,'d');"
                 "CREATE VIEW v AS SELECT id, name FROM k WHERE id >= 2;",
       u"v", u"", "k", false, {"1|'a'", "2|'b'", "3|'c'", "4|'d'"}, {"1|'a'", "2|'b'", "3|'c'", "4|'d'"}},
      {"a query over a view", "CREATE TABLE k(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO k VALUES (1,'a'),(2,'b'),(3,'c');"
                              "CREATE VIEW v AS SELECT id, name FROM k;",
       u"", u"SELECT id, name FROM v", "k", false, {"1|'a'", "2|'b'", "3|'c'"}, {"1|'a'", "2|'b'", "3|'c'"}},
      {"a join", "CREATE TABLE k(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO k VALUES (1,'a'),(2,'b'),(3,'c');"
                 "CREATE TABLE j(kid INT, tag TEXT); INSERT INTO j VALUES (1,'t'),(2,'u'),(3,'v');",
       u"", u"SELECT k.id, k.name FROM k JOIN j ON j.kid = k.id", "k", false, {"1|'a'", "2|'b'", "3|'c'"},
       {"1|'a'", "2|'b'", "3|'c'"}},
      {"a query without the key", "CREATE TABLE k(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO k VALUES (1,'a'),(2,'b'),(3,'c');",
       u"", u"SELECT name, id + 0 AS n FROM k", "k", false, {"1|'a'", "2|'b'", "3|'c'"}, {"1|'a'", "2|'b'", "3|'c'"}},
      {"a query with the key", "CREATE TABLE k(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO k VALUES (1,'a'),(2,'b'),(3,'c');",
       u"", u"SELECT id, name FROM k", "k", true, {"1|'a'", "2|'x'", "3|'c'"}, {"2|'x'", "3|'c'"}},
      {"a join of the table with itself", "CREATE TABLE k(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO k VALUES (1,'a'),(2,'a'),(3,'a');",
       u"", u"SELECT k2.id, k.name FROM k JOIN k AS k2 ON k2.id = k.id + 1", "k", false, {"1|'a'", "2|'a'", "3|'a'"},
       {"1|'a'", "2|'a'", "3|'a'"}},
      {"a compound query over one table", "CREATE TABLE k(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO k VALUES (1,'a'),(2,'a'),(3,'a');",
       u"", u"SELECT id, name FROM k WHERE id = 1 UNION ALL SELECT id + 1, name FROM k WHERE id = 1", "k", false,
       {"1|'a'", "2|'a'", "3|'a'"}, {"1|'a'", "2|'a'", "3|'a'"}},
      {"a query reading the table twice", "CREATE TABLE k(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO k VALUES (1,'a'),(2,'a'),(3,'a');",
       u"", u"SELECT (SELECT k3.id FROM k AS k3 WHERE k3.id = k.id + 1) AS id, name FROM k", "k", false,
       {"1|'a'", "2|'a'", "3|'a'"}, {"1|'a'", "2|'a'", "3|'a'"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (Data->GetActive()) Data->Close();
    File.Exec("DROP VIEW IF EXISTS v; DROP TABLE IF EXISTS k; DROP TABLE IF EXISTS j;");
    File.Exec(C.Schema);
    plat::ClearMessageBoxCalls();
    Bind(C.Table, C.Sql);
    EXPECT_EQ(Data->CanModify(), C.Writable);
    int NameCol = -1;
    for (int I = 0; I < Grid->GetCols(); ++I)
      if (Grid->Columns(I)->GetFieldName() == u"name") NameCol = I;
    ASSERT_GE(NameCol, 0);
    ClickCell(1, NameCol);
    Type(u"x");
    Key(plat::VK_RETURN);
    Key(plat::VK_UP);
    EXPECT_EQ(Quoted(C.Checked), C.AfterEdit);
    if (!C.Writable) {
      EXPECT_THROW(Data->Edit(), plat::EDatabaseError) << "an edit is refused with the data set's error";
    }
    ClickCell(0, NameCol);
    plat::HeadlessHost::KeyPress(plat::VK_DELETE, plat::TShiftState{plat::ssCtrl});
    EXPECT_EQ(Quoted(C.Checked), C.AfterDelete);
    EXPECT_EQ(Grid->GetRows(), static_cast<int>(C.Writable ? C.AfterDelete.size() : Grid->GetRows()));
  }
}

// A record appended from the keyboard names only the typed column: the
// other columns get their DEFAULTs, and the row shows what was stored.
TEST_F(GridDataWritesTest, AppendedRecordsGetTheirDefaultsAndShowThem) {
  File.Exec(
      "CREATE TABLE d(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER NOT NULL DEFAULT 0, status TEXT DEFAULT 'new',"
      " made TEXT DEFAULT 'by default');"
      "CREATE TRIGGER stamp AFTER INSERT ON d BEGIN UPDATE d SET made = 'by trigger' WHERE id = new.id; END;"
      "INSERT INTO d(name, qty) VALUES ('a', 5);");
  Option(vgoAlwaysShowEditor, true);
  Bind(u"d");
  ClickCell(0, 1);
  Key(plat::VK_DOWN);
  ASSERT_EQ(Data->GetState(), plat::dsInsert);
  Type(u"b");
  Key(plat::VK_UP);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(Quoted("d"), (std::vector<std::string>{"1|'a'|5|'new'|'by trigger'", "2|'b'|0|'new'|'by trigger'"}));
  EXPECT_EQ(Grid->GetCellText(1, 0), u"2");
  EXPECT_EQ(Grid->GetCellText(1, 2), u"0");
  EXPECT_EQ(Grid->GetCellText(1, 3), u"new");
  EXPECT_EQ(Grid->GetCellText(1, 4), u"by trigger");
}

// Large blobs: painted as their marker, scrolled past, shown in the blob
// viewer on a click, and left as they are when another field of their
// record is typed into.
TEST_F(GridDataWritesTest, LargeBlobsPaintScrollAndStayUntouched) {
#ifdef VELT_SANITIZED
  const std::string Size = std::to_string(4 * 1024 * 1024);  // the sanitizer's copies are slow; 4 MB show the same
#else
  const std::string Size = std::to_string(40 * 1024 * 1024);
#endif
  File.Exec("CREATE TABLE b(id INTEGER PRIMARY KEY, name TEXT, pic BLOB);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)"
            " INSERT INTO b SELECT i, 'n' || i, NULL FROM n;"
            "UPDATE b SET pic = zeroblob(" + Size + ") WHERE id IN (1, 30);"
            "UPDATE b SET pic = x'01' WHERE id = 2;");
  Bind(u"b");
  const std::string Sum = File.Value("SELECT sum(length(pic)) FROM b");
  EXPECT_EQ(Grid->GetCellText(0, 2), u"(BLOB)");
  EXPECT_EQ(Grid->GetCellText(2, 2), u"(blob)");
  EXPECT_EQ(std::to_string(static_cast<plat::TBlobField*>(Data->FieldByName(u"pic"))->GetBlobSize()), Size);
  for (int Top : {20, 29, 40, 0}) {
    Grid->SetTopRow(Top);
    Grid->Invalidate();
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Grid->GetTopRow(), Top);
  }
  Grid->SetAutoShowBlobField(true);
  ClickCell(0, 2);
  Grid->SetAutoShowBlobField(false);
  TypeInto(0, 1, u"renamed");
  EXPECT_EQ(File.Value("SELECT name FROM b WHERE id = 1"), "renamed");
  EXPECT_EQ(File.Value("SELECT sum(length(pic)) FROM b"), Sum);
  EXPECT_EQ(File.Value("SELECT count(*) FROM b WHERE pic = zeroblob(" + Size + ")"), "2");
}
