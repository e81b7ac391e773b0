// A grid bound to tables of SQLite's own kinds of schema: keys that are no
// rowid alias, 64-bit integers, exact decimals, dates stored as numbers,
// untyped columns, foreign keys, covering-index self-joins and an empty
// table. Text is typed through the keyboard; the file is read through a
// second connection with quote().

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grid_data/BoundSheetFixture.h"
#include "grid/VeltColumn.h"
#include "platform/db/DB.h"
#include "platform/system/SysUtils.h"
#include "support/SQLiteFile.h"

using namespace velt;

namespace {

class BoundSQLiteSchemaTest : public velt::testing::BoundSheetFixture {
 protected:
  // Binds the grid to a table (or a query) of the file, a title row above
  // the records; the columns are the data set's fields.
  void BindEveryField(const char16_t* Table, const char16_t* Sql = nullptr) {
    NewData(Table, Sql);
    Source = new plat::TDataSource(Form);
    Source->SetDataSet(Data);
    Data->Open();
    Grid->SetTitleRows(1);
    Grid->SetFooterRows(0);
    Grid->SetCols(Data->GetFieldCount());
    for (int C = 0; C < Data->GetFieldCount(); ++C) Grid->Columns(C)->SetFieldName(Data->GetFields()[C]->GetFieldName());
    Grid->SetDataSource(Source);
    Show();
  }
  // The grid column of a field.
  int Col(const char16_t* Field) {
    for (int C = 0; C < Grid->GetCols(); ++C)
      if (Grid->Columns(C)->GetFieldName() == Field) return C;
    ADD_FAILURE() << "no column " << plat::UnicodeToUtf8(Field);
    return 0;
  }
  // Types Text over the cell of record Rec (0-based) and field, then Enter.
  void TypeInto(int Rec, const char16_t* Field, const plat::UnicodeString& Text) {
    ClickCell(1 + Rec, Col(Field));
    Type(Text);
    Key(plat::VK_RETURN);
    plat::HeadlessHost::RunUntilIdle();
  }
  std::string Db(const std::string& Sql) { return File.Value(Sql); }
  std::string Shown(int Rec, const char16_t* Field) { return plat::UnicodeToUtf8(Grid->GetCellText(1 + Rec, Col(Field))); }
};

}  // namespace

// Each case: a table of one record (id 1) and column v, what the cell
// shows, what is typed over it and what the file holds afterwards.
TEST_F(BoundSQLiteSchemaTest, StoredKindsShowAndTypedValuesLandExactly) {
  struct TCase {
    const char* What;
    const char* Schema;
    const char* ShownBefore;  // nullptr: not checked
    const char16_t* Typed;
    const char* Stored;       // quote(v) afterwards
    const char* ShownAfter;   // nullptr: the typed text
  };
  const std::vector<TCase> Cases = {
      {"INTEGER takes 64-bit values", "CREATE TABLE t(id INTEGER PRIMARY KEY, v INTEGER); INSERT INTO t VALUES (1, 7)",
       "7", u"1700000000123", "1700000000123", nullptr},
      {"INT takes negative 64-bit values", "CREATE TABLE t(id INTEGER PRIMARY KEY, v INT); INSERT INTO t VALUES (1, 7)",
       "7", u"-9223372036854775808", "-9223372036854775808", nullptr},
      {"DECIMAL keeps a whole number past 2^53",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v DECIMAL(20,0)); INSERT INTO t VALUES (1, 9007199254740993)",
       "9007199254740993", u"9007199254740995", "9007199254740995", nullptr},
      {"NUMERIC keeps fractions as reals", "CREATE TABLE t(id INTEGER PRIMARY KEY, v NUMERIC); INSERT INTO t VALUES (1, 2)",
       "2", u"2.5", "2.5", nullptr},
      {"an untyped integer stays an integer", "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES (1, 5)", "5",
       u"6", "6", nullptr},
      {"an untyped integer takes text", "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES (1, 5)", "5",
       u"06", "'06'", nullptr},
      {"an untyped real stays a real", "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES (1, 1.5)", "1.5",
       u"2.25", "2.25", nullptr},
      {"DATETIME holding Unix time shows the date and keeps Unix time",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v DATETIME); INSERT INTO t VALUES (1, 1700000000)", "2023-11-14 22:13:20",
       u"2024-01-02 03:04:05", "1704164645", nullptr},
      {"DATETIME holding a number that is no date shows it as stored",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v DATETIME); INSERT INTO t VALUES (1, 1e300)", "1E300",
       u"2024-01-02", "'2024-01-02 00:00:00'", nullptr},
      {"DATE holding a spreadsheet's serial day shows it as stored",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v DATE); INSERT INTO t VALUES (1, 45000)", "45000", u"2024-01-02",
       "'2024-01-02'", nullptr},
      {"DATETIME holding a small real shows it as stored",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v DATETIME); INSERT INTO t VALUES (1, 1.5)", "1.5", u"2024-01-02",
       "'2024-01-02 00:00:00'", nullptr},
      {"TIME holding more than a day shows it as stored",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v TIME); INSERT INTO t VALUES (1, 1.25)", "1.25", u"06:00:00",
       "'06:00:00'", nullptr},
      {"DATE holding the julian day of the year 1 shows that day",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v DATE); INSERT INTO t VALUES (1, julianday('0001-01-01'))", "0001-01-01",
       u"0001-01-02", "1721426.5", nullptr},
      {"TIME 0.5 is noon and stays a fraction of the day",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v TIME); INSERT INTO t VALUES (1, 0.5)", "12:00:00", u"18:00:00", "0.75",
       nullptr},
      {"DATE holding a julian day keeps julian days",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v DATE); INSERT INTO t VALUES (1, julianday('2024-02-29'))", "2024-02-29",
       u"2024-03-01", "2460370.5", nullptr},
  };
  const plat::TFormatSettings Saved = plat::FormatSettings;
  plat::FormatSettings.ShortDateFormat = u"yyyy-mm-dd";
  plat::FormatSettings.LongTimeFormat = u"hh:nn:ss";
  plat::FormatSettings.DateSeparator = u'-';
  plat::FormatSettings.TimeSeparator = u':';
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TearDown();
    Data = nullptr;
    File.Exec("DROP TABLE IF EXISTS t");
    File.Exec(C.Schema);
    File.Exec("INSERT INTO t(id) VALUES (2)");
    SetUp();
    BindEveryField(u"t");
    plat::ClearMessageBoxCalls();
    if (C.ShownBefore) {
      EXPECT_EQ(Shown(0, u"v"), C.ShownBefore);
    }
    TypeInto(0, u"v", C.Typed);
    EXPECT_TRUE(plat::MessageBoxCalls().empty())
        << (plat::MessageBoxCalls().empty() ? "" : plat::UnicodeToUtf8(plat::MessageBoxCalls()[0].text));
    ClickCell(2, Col(u"id"));  // leaves the record: it is posted
    EXPECT_EQ(Db("SELECT quote(v) FROM t WHERE id = 1"), C.Stored);
    EXPECT_EQ(Shown(0, u"v"), C.ShownAfter ? std::string(C.ShownAfter) : plat::UnicodeToUtf8(C.Typed));
  }
  plat::FormatSettings = Saved;
}

// INTEGER PRIMARY KEY DESC is an ordinary column (SQLite lets it hold
// nulls): the records are found by their rowid.
TEST_F(BoundSQLiteSchemaTest, IntegerPrimaryKeyDescIsNoRowidAlias) {
  File.Exec(
      "CREATE TABLE t(id INTEGER PRIMARY KEY DESC, v TEXT);"
      "INSERT INTO t(rowid, id, v) VALUES (1, NULL, 'a'), (2, 10, 'b'), (3, 20, 'c');");
  Option(vgoCanAppend, true);
  BindEveryField(u"t");
  ASSERT_EQ(Data->GetRecordCount(), 3);
  EXPECT_EQ(Shown(0, u"v"), "a");
  EXPECT_EQ(Shown(1, u"id"), "10");
  EXPECT_EQ(Shown(2, u"v"), "c");
  TypeInto(0, u"v", u"A");
  TypeInto(1, u"id", u"11");
  ClickCell(3, Col(u"v"));
  EXPECT_EQ(File.Rows("SELECT rowid, quote(id), quote(v) FROM t ORDER BY rowid"),
            (std::vector<std::vector<std::string>>{{"1", "NULL", "'A'"}, {"2", "11", "'b'"}, {"3", "20", "'c'"}}));
  EXPECT_TRUE(plat::MessageBoxCalls().empty());
  // An appended record shows what the file holds.
  Data->Append();
  Data->FieldByName(u"v")->SetAsString(u"d");
  Data->Post();
  EXPECT_EQ(Data->FieldByName(u"v")->GetAsString(), u"d");
  EXPECT_EQ(Db("SELECT quote(v) FROM t WHERE rowid = 4"), "'d'");
}

TEST_F(BoundSQLiteSchemaTest, ForeignKeysHoldAndCascade) {
  File.Exec(
      "PRAGMA foreign_keys = ON;"
      "CREATE TABLE parent(id INTEGER PRIMARY KEY, name TEXT);"
      "CREATE TABLE child(id INTEGER PRIMARY KEY, pid INTEGER REFERENCES parent(id) ON DELETE CASCADE, note TEXT);"
      "INSERT INTO parent VALUES (1, 'p1'), (2, 'p2');"
      "INSERT INTO child VALUES (1, 1, 'c1'), (2, 2, 'c2');");
  BindEveryField(u"child");
  plat::ClearMessageBoxCalls();
  TypeInto(0, u"pid", u"9");
  ClickCell(2, Col(u"note"));
  // The post is refused with SQLite's reason; the typed value stays in the
  // record being edited, the file is untouched.
  ASSERT_FALSE(plat::MessageBoxCalls().empty());
  EXPECT_NE(plat::UnicodeToUtf8(plat::MessageBoxCalls()[0].text).find("FOREIGN KEY"), std::string::npos)
      << plat::UnicodeToUtf8(plat::MessageBoxCalls()[0].text);
  EXPECT_EQ(Data->GetState(), plat::dsEdit);
  EXPECT_EQ(Data->FieldByName(u"pid")->GetAsString(), u"9");
  EXPECT_EQ(Db("SELECT quote(pid) FROM child WHERE id = 1"), "1");
  EXPECT_EQ(Db("SELECT count(*) FROM pragma_foreign_key_check"), "0");
  Data->Cancel();
  // A parent deleted through a data set takes its children along.
  auto Parents = std::make_unique<plat::TSQLiteDataSet>();
  Parents->SetDatabaseName(plat::Utf8ToUnicode(File.Path()));
  Parents->SetTableName(u"parent");
  Parents->Open();
  Parents->Delete();
  EXPECT_EQ(Db("SELECT group_concat(id) FROM child"), "2");
  EXPECT_EQ(Db("SELECT count(*) FROM pragma_foreign_key_check"), "0");
}

// A self-join that reads one side through a covering index pairs one
// record's key with another's values: it is read-only.
TEST_F(BoundSQLiteSchemaTest, CoveringIndexSelfJoinIsReadOnly) {
  File.Exec(
      "CREATE TABLE t(id INTEGER PRIMARY KEY, grp INT, name TEXT, note TEXT);"
      "CREATE INDEX t_gn ON t(grp, name);"
      "INSERT INTO t VALUES (1, 1, 'x', 'n1'), (2, 1, 'x', 'n2'), (3, 2, 'y', 'n3');");
  BindEveryField(nullptr,
       u"SELECT a.id, a.note, b.name FROM t a JOIN t b ON b.grp = a.grp AND b.name = a.name AND b.id <> a.id");
  ASSERT_EQ(Data->GetRecordCount(), 2);
  EXPECT_FALSE(Data->GetUpdatable());
  TypeInto(0, u"name", u"renamed");
  ClickCell(2, Col(u"note"));
  EXPECT_EQ(File.Rows("SELECT quote(name) FROM t ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"'x'"}, {"'x'"}, {"'y'"}}));
  // One table read once, through its index or not, stays writable.
  for (const char16_t* Sql : {u"SELECT id, name FROM t WHERE grp = 1 ORDER BY name", u"SELECT * FROM t WHERE grp = 1",
                              u"SELECT id, grp, name FROM t ORDER BY grp, name"}) {
    auto D = std::make_unique<plat::TSQLiteDataSet>();
    D->SetDatabaseName(plat::Utf8ToUnicode(File.Path()));
    D->SetSQL(Sql);
    D->Open();
    EXPECT_TRUE(D->GetUpdatable()) << plat::UnicodeToUtf8(Sql);
  }
}

// The one row shown over an empty table takes the first record.
TEST_F(BoundSQLiteSchemaTest, TypingIntoAnEmptyTableAppendsARecord) {
  File.Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, qty INT)");
  Option(vgoCanAppend, true);
  BindEveryField(u"t");
  ASSERT_EQ(Data->GetRecordCount(), 0);
  TypeInto(0, u"name", u"first");
  Key(plat::VK_UP);
  plat::HeadlessHost::RunUntilIdle();
  if (Data->GetState() != plat::dsBrowse) Data->Post();
  EXPECT_EQ(File.Rows("SELECT quote(name), quote(qty) FROM t"), (std::vector<std::vector<std::string>>{{"'first'", "NULL"}}));
  Data->Refresh();
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Shown(0, u"name"), "first");
}

// Where the grid may not append, the empty row takes nothing: nothing is
// shown that the file does not hold.
TEST_F(BoundSQLiteSchemaTest, AnEmptyTableWithoutAppendingRefusesTyping) {
  File.Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)");
  Option(vgoCanAppend, false);
  BindEveryField(u"t");
  TypeInto(0, u"name", u"first");
  EXPECT_EQ(Shown(0, u"name"), "");
  EXPECT_EQ(Db("SELECT count(*) FROM t"), "0");
  EXPECT_EQ(Data->GetState(), plat::dsBrowse);
}
