// TSQLiteDataSet writes and deletes only the record it read: records
// another connection replaced under the same key, renumbered or changed are
// refused; queries whose rows stand for no single record are read-only; a
// delete the database ignored is reported; rows that triggers changed are
// read again. Every outcome is checked through a second connection.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DB.h"
#include "platform/system/SysUtils.h"
#include "support/SQLiteFile.h"

using namespace plat;
using testsupport::TSQLiteFile;

namespace {

using TRows = std::vector<std::vector<std::string>>;

class SQLiteRecordIdentityTest : public ::testing::Test {
 protected:
  std::unique_ptr<TSQLiteDataSet> Open(const char16_t* Table, const char16_t* Sql = nullptr) {
    auto D = std::make_unique<TSQLiteDataSet>();
    D->SetDatabaseName(Utf8ToUnicode(File.Path()));
    if (Sql)
      D->SetSQL(Sql);
    else
      D->SetTableName(Table);
    D->Open();
    return D;
  }
  TRows All(const std::string& Table) {
    return File.Rows("SELECT rowid, quote(name), quote(qty) FROM " + Table + " ORDER BY rowid");
  }
  TSQLiteFile File;
};

}  // namespace

// The data set stands on the last record (id 3, "c", qty 1) when another
// connection acts; then a quantity is posted into it, or it is deleted.
TEST_F(SQLiteRecordIdentityTest, ARecordAnotherConnectionReplacedIsNeitherWrittenNorDeleted) {
  struct TCase {
    const char* What;
    const char* Table;   // the schema: an integer key or an implicit rowid
    const char* Other;   // what the second connection does
    bool Refused;        // the write and the delete are refused
  };
  const std::vector<TCase> Cases = {
      {"deleted and a record inserted under the same id", "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, qty INT)",
       "DELETE FROM t WHERE id = 3; INSERT INTO t(name, qty) VALUES ('theirs', 1)", true},
      {"VACUUM renumbered the implicit rowids", "CREATE TABLE t(name TEXT, qty INT)",
       "DELETE FROM t WHERE rowid = 2; VACUUM", true},
      {"another column of the record changed", "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, qty INT)",
       "UPDATE t SET name = 'theirs' WHERE rowid = 3", true},
      {"nothing changed", "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, qty INT)", "SELECT 1", false},
      {"the same values written again", "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, qty INT)",
       "UPDATE t SET qty = 1 WHERE rowid = 3", false},
  };
  for (bool Delete : {false, true})
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(C.What) + (Delete ? ", then a delete" : ", then an edit"));
      File.Exec("DROP TABLE IF EXISTS t");
      File.Exec(C.Table);
      File.Exec("INSERT INTO t(name, qty) VALUES ('a', 5), ('b', 2), ('c', 1)");
      auto D = Open(u"t");
      D->Last();
      ASSERT_EQ(D->FieldByName(u"name")->GetAsString(), u"c");
      File.Exec(C.Other);
      const TRows Before = All("t");
      if (Delete) {
        if (C.Refused) {
          EXPECT_THROW(D->Delete(), EDatabaseError);
          EXPECT_EQ(D->GetRecordCount(), 3) << "the record stays shown";
        } else {
          D->Delete();
          EXPECT_EQ(D->GetRecordCount(), 2);
        }
      } else {
        D->Edit();
        D->FieldByName(u"qty")->SetAsInteger(9);
        if (C.Refused) {
          try {
            D->Post();
            ADD_FAILURE() << "the post went through";
          } catch (const EDatabaseError& E) {
            EXPECT_NE(UnicodeToUtf8(E.Message()).find("changed or deleted by another user"), std::string::npos);
          }
          EXPECT_EQ(D->GetState(), dsEdit) << "the edit stays open";
          EXPECT_EQ(D->FieldByName(u"qty")->GetAsInteger(), 9) << "the typed value stays";
          D->Cancel();
        } else {
          D->Post();
        }
      }
      if (C.Refused) {
        EXPECT_EQ(All("t"), Before) << "the other connection's records are untouched";
      } else if (Delete) {
        EXPECT_EQ(File.Value("SELECT count(*) FROM t WHERE name = 'c'"), "0");
      } else {
        EXPECT_EQ(File.Value("SELECT quote(qty) FROM t WHERE name = 'c'"), "9");
      }
    }
}

// A query whose rows are groups, aggregates, distinct values, window
// values or a compound's rows is read-only; a plain query of the same
// table is not.
TEST_F(SQLiteRecordIdentityTest, GroupingAggregateDistinctWindowAndCompoundQueriesAreReadOnly) {
  File.Exec(
      "CREATE TABLE t(id INTEGER PRIMARY KEY, grp TEXT, qty INT);"
      "INSERT INTO t VALUES (1, 'north', 1), (2, 'north', 2), (3, 'south', 3);");
  struct TCase {
    const char16_t* Sql;
    bool Updatable;
  };
  const std::vector<TCase> Cases = {
      {u"SELECT id, grp, sum(qty) FROM t GROUP BY grp", false},
      {u"SELECT id, grp FROM t GROUP BY grp", false},
      {u"SELECT id, grp, qty FROM t GROUP BY id HAVING qty > 0", false},
      {u"SELECT id, grp, max(qty) FROM t", false},
      {u"SELECT DISTINCT id, grp FROM t", false},
      {u"SELECT id, grp, sum(qty) OVER (PARTITION BY grp) AS s FROM t", false},
      {u"SELECT id, grp, row_number() OVER w AS n FROM t WINDOW w AS (ORDER BY id)", false},
      {u"SELECT id, grp FROM t UNION SELECT 1, 'x'", false},
      {u"SELECT id, grp FROM t UNION ALL SELECT 4, 'x'", false},
      {u"SELECT id, grp FROM t EXCEPT SELECT 2, 'north'", false},
      {u"SELECT id, grp FROM t INTERSECT SELECT 1, 'north'", false},
      {u"SELECT id, grp, qty FROM t WHERE qty > 1 ORDER BY grp", true},
      {u"SELECT id, \"grp\" AS [group], 'distinct' AS note FROM t -- GROUP BY", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(UnicodeToUtf8(C.Sql));
    auto D = Open(nullptr, C.Sql);
    EXPECT_EQ(D->GetUpdatable(), C.Updatable);
    EXPECT_EQ(D->CanModify(), C.Updatable);
    if (C.Updatable) continue;
    EXPECT_THROW(D->Edit(), EDatabaseError);
    EXPECT_THROW(D->Delete(), EDatabaseError);
    EXPECT_EQ(File.Rows("SELECT quote(id), quote(grp), quote(qty) FROM t ORDER BY id"),
              (TRows{{"1", "'north'", "1"}, {"2", "'north'", "2"}, {"3", "'south'", "3"}}));
  }
}

// A delete the database ignores (RAISE(IGNORE)) is reported and the
// record stays; one it carries out goes.
TEST_F(SQLiteRecordIdentityTest, ADeleteTheDatabaseIgnoredIsReportedAndTheRecordStays) {
  File.Exec(
      "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, qty INT);"
      "INSERT INTO t VALUES (1, 'a', 1), (2, 'keep', 2), (3, 'c', 3);"
      "CREATE TRIGGER k BEFORE DELETE ON t WHEN old.name = 'keep' BEGIN SELECT RAISE(IGNORE); END;");
  auto D = Open(u"t");
  D->MoveBy(1);
  try {
    D->Delete();
    ADD_FAILURE() << "the delete was taken as done";
  } catch (const EDatabaseError& E) {
    EXPECT_NE(UnicodeToUtf8(E.Message()).find("nothing was deleted"), std::string::npos);
  }
  EXPECT_EQ(D->GetRecordCount(), 3);
  EXPECT_EQ(D->FieldByName(u"name")->GetAsString(), u"keep");
  D->First();
  D->Delete();
  EXPECT_EQ(File.Rows("SELECT id, quote(name) FROM t ORDER BY id"), (TRows{{"2", "'keep'"}, {"3", "'c'"}}));
  EXPECT_EQ(D->GetRecordCount(), 2);
}

// AFTER UPDATE and AFTER INSERT triggers that change other rows: the data
// set shows what they made of them, and a later edit of such a row meets
// no conflict. Both a table read on demand and a query read whole.
TEST_F(SQLiteRecordIdentityTest, RowsTriggersChangedAreReadAgain) {
  for (const char16_t* Sql : {static_cast<const char16_t*>(nullptr), u"SELECT id, name, qty FROM t ORDER BY id"}) {
    SCOPED_TRACE(Sql ? "a query" : "a table");
    File.Exec(
        "DROP TABLE IF EXISTS t;"
        "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, qty INT);"
        "INSERT INTO t VALUES (1, 'a', 1), (2, 'b', 2), (99, 'total', 3);"
        "CREATE TRIGGER u AFTER UPDATE OF qty ON t WHEN new.id <> 99 BEGIN"
        "  UPDATE t SET qty = (SELECT sum(qty) FROM t WHERE id <> 99) WHERE id = 99; END;"
        "CREATE TRIGGER i AFTER INSERT ON t BEGIN"
        "  UPDATE t SET qty = (SELECT sum(qty) FROM t WHERE id <> 99) WHERE id = 99; END;");
    auto D = Open(u"t", Sql);
    ASSERT_TRUE(D->GetUpdatable());
    // Moves to the total record; its quantity as shown.
    auto TotalShown = [&] {
      D->First();
      while (!D->GetEOF() && D->FieldByName(u"id")->GetAsInteger() != 99) D->Next();
      return D->FieldByName(u"qty")->GetAsInteger();
    };
    EXPECT_EQ(TotalShown(), 3);
    D->First();
    D->Edit();
    D->FieldByName(u"qty")->SetAsInteger(10);
    D->Post();
    EXPECT_EQ(File.Value("SELECT qty FROM t WHERE id = 99"), "12");
    EXPECT_EQ(TotalShown(), 12) << "the total row shows what the file holds";
    // The total row, edited now, is the record the file holds.
    D->Edit();
    D->FieldByName(u"name")->SetAsString(u"sum");
    D->Post();
    D->Append();
    D->FieldByName(u"name")->SetAsString(u"new");
    D->FieldByName(u"qty")->SetAsInteger(5);
    D->Post();
    EXPECT_EQ(TotalShown(), 17);
    EXPECT_EQ(File.Rows("SELECT id, quote(name), quote(qty) FROM t WHERE id IN (1, 2, 99) ORDER BY id"),
              (TRows{{"1", "'a'", "10"}, {"2", "'b'", "2"}, {"99", "'sum'", "17"}}));
  }
}

// Another connection deletes the last record; a record appended here is
// given its key again (the largest rowid plus one), or VACUUM renumbered
// implicit rowids first. The stale record is then neither written nor
// deleted in place of the new one, and bookmarks tell the two apart.
TEST_F(SQLiteRecordIdentityTest, ARecordInsertedUnderTheKeyOfAStaleOneLeavesBothApart) {
  struct TCase {
    const char* What;
    const char* Table;
    const char* Other;
  };
  const std::vector<TCase> Cases = {
      {"an integer key", "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, qty INT)", "DELETE FROM t WHERE id = 3"},
      {"implicit rowids after VACUUM", "CREATE TABLE t(name TEXT, qty INT)", "DELETE FROM t WHERE rowid = 1; VACUUM"},
  };
  for (bool Delete : {false, true})
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(C.What) + (Delete ? ", a delete" : ", an edit"));
      File.Exec("DROP TABLE IF EXISTS t");
      File.Exec(C.Table);
      File.Exec("INSERT INTO t(name, qty) VALUES ('a', 5), ('b', 2), ('c', 1)");
      auto D = Open(u"t");
      File.Exec(C.Other);
      D->Append();
      D->FieldByName(u"name")->SetAsString(u"new");
      D->Post();
      const TBookmark New = D->GetBookmark();
      D->First();
      while (!D->GetEOF() && D->FieldByName(u"name")->GetAsString() != u"c") D->Next();
      ASSERT_FALSE(D->GetEOF());
      EXPECT_NE(D->GetBookmark(), New);
      const TRows Before = All("t");
      if (Delete) {
        EXPECT_THROW(D->Delete(), EDatabaseError);
      } else {
        D->Edit();
        D->FieldByName(u"qty")->SetAsInteger(9);
        EXPECT_THROW(D->Post(), EDatabaseError);
        D->Cancel();
      }
      EXPECT_EQ(All("t"), Before);
      EXPECT_EQ(File.Value("SELECT count(*) FROM t WHERE name = 'new'"), "1");
      ASSERT_TRUE(D->BookmarkValid(New));
      D->GotoBookmark(New);
      EXPECT_EQ(D->FieldByName(u"name")->GetAsString(), u"new");
    }
}
