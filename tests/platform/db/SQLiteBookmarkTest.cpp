// Bookmarks of TSQLiteDataSet find their records after every change of
// the records: inserts and deletes through the data set, a key written
// over, and rows another connection inserted, deleted or changed, read by
// a refresh. Each step takes every record's bookmark again and goes to it;
// bookmarks taken before the step still find their records, or are no
// longer valid when their records went.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DB.h"
#include "platform/system/SysUtils.h"
#include "support/SQLiteFile.h"

using namespace plat;
using testsupport::TSQLiteFile;

namespace {

constexpr int Rows = 3000;

class SQLiteBookmarkTest : public ::testing::Test {
 protected:
  std::unique_ptr<TSQLiteDataSet> Open(const char16_t* Sql = nullptr) {
    auto D = std::make_unique<TSQLiteDataSet>();
    D->SetDatabaseName(Utf8ToUnicode(File.Path()));
    if (Sql)
      D->SetSQL(Sql);
    else
      D->SetTableName(u"t");
    D->Open();
    return D;
  }
  // Every record's name by its bookmark, in record order.
  static std::vector<std::pair<TBookmark, UnicodeString>> Marks(TSQLiteDataSet& D) {
    std::vector<std::pair<TBookmark, UnicodeString>> M;
    for (D.First(); !D.GetEOF(); D.Next()) M.emplace_back(D.GetBookmark(), D.FieldByName(u"name")->GetAsString());
    return M;
  }
  // Each bookmark leads to the record of that name; Gone names no record.
  static void Check(TSQLiteDataSet& D, const std::vector<std::pair<TBookmark, UnicodeString>>& M,
                    const std::vector<UnicodeString>& Gone = {}) {
    int Wrong = 0;
    for (const auto& [Mark, Name] : M) {
      const bool GoneNow = std::find(Gone.begin(), Gone.end(), Name) != Gone.end();
      if (D.BookmarkValid(Mark) == GoneNow) {
        if (++Wrong < 5) ADD_FAILURE() << UnicodeToUtf8(Name) << (GoneNow ? " still found" : " not found");
        continue;
      }
      if (GoneNow) continue;
      D.GotoBookmark(Mark);
      if (D.FieldByName(u"name")->GetAsString() != Name && ++Wrong < 5)
        ADD_FAILURE() << "the bookmark of " << UnicodeToUtf8(Name) << " reaches "
                      << UnicodeToUtf8(D.FieldByName(u"name")->GetAsString());
    }
    EXPECT_EQ(Wrong, 0);
  }
  // The names the data set shows are the table's, in its order.
  void SameAsTable(TSQLiteDataSet& D, const std::string& Order) {
    std::vector<std::string> Shown;
    for (D.First(); !D.GetEOF(); D.Next()) Shown.push_back(UnicodeToUtf8(D.FieldByName(u"name")->GetAsString()));
    std::vector<std::string> Held;
    for (const auto& R : File.Rows("SELECT name FROM t ORDER BY " + Order)) Held.push_back(R[0]);
    EXPECT_EQ(Shown, Held);
  }
  void GoTo(TSQLiteDataSet& D, const UnicodeString& Name) {
    for (D.First(); !D.GetEOF(); D.Next())
      if (D.FieldByName(u"name")->GetAsString() == Name) return;
    FAIL() << "no record " << UnicodeToUtf8(Name);
  }
  TSQLiteFile File;
};

}  // namespace

TEST_F(SQLiteBookmarkTest, EveryBookmarkFindsItsRecordAfterEachChange) {
  struct TCase {
    const char* What;
    const char* Table;
    const char* Order;  // the order the data set reads the table in
  };
  const TCase Cases[] = {
      {"an integer key, values read when shown", "CREATE TABLE t(k INTEGER PRIMARY KEY, name TEXT)", "k"},
      {"implicit rowids", "CREATE TABLE t(k INTEGER, name TEXT)", "rowid"},
      {"a key of two columns, all read at once",
       "CREATE TABLE t(k INTEGER, name TEXT, PRIMARY KEY(k, name)) WITHOUT ROWID", "k, name"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    File.Exec("DROP TABLE IF EXISTS t");
    File.Exec(C.Table);
    File.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(Rows) +
              ") INSERT INTO t(k, name) SELECT i * 10, 'r' || i FROM n");
    auto D = Open();
    const auto First = Marks(*D);
    ASSERT_EQ(First.size(), static_cast<std::size_t>(Rows));
    Check(*D, First);

    // A record inserted in the middle and one deleted through the data set.
    // (A key that is the rowid is the database's to give.)
    const bool KeyWritable = !D->FieldByName(u"k")->GetReadOnly();
    GoTo(*D, u"r1500");
    D->Insert();
    if (KeyWritable) D->FieldByName(u"k")->SetAsInteger(14995);
    D->FieldByName(u"name")->SetAsString(u"mid");
    D->Post();
    const TBookmark Mid = D->GetBookmark();
    D->GotoBookmark(First[9].first);
    D->Delete();
    Check(*D, First, {u"r10"});
    D->GotoBookmark(Mid);
    EXPECT_EQ(D->FieldByName(u"name")->GetAsString(), u"mid");
    Check(*D, Marks(*D));

    // A key written over: the record follows its new key.
    GoTo(*D, u"r30");
    const TBookmark Was = D->GetBookmark();
    D->Edit();
    if (KeyWritable) D->FieldByName(u"k")->SetAsInteger(999999);
    D->FieldByName(u"name")->SetAsString(u"r30");
    D->Post();
    const TBookmark Moved = D->GetBookmark();
    D->First();
    D->GotoBookmark(Moved);
    EXPECT_EQ(D->FieldByName(u"name")->GetAsString(), u"r30");
    if (KeyWritable) {
      EXPECT_EQ(File.Value("SELECT k FROM t WHERE name = 'r30'"), "999999");
      if (Was != Moved) {
        EXPECT_FALSE(D->BookmarkValid(Was)) << "the old key names no record";
      }
    }

    // Another connection deletes every seventh row, inserts some, renames
    // one; the data set reads the table again.
    const auto Before = Marks(*D);
    File.Exec("DELETE FROM t WHERE k % 70 = 0");
    File.Exec("INSERT INTO t(k, name) VALUES (5, 'theirs1'), (25005, 'theirs2'), (7777777, 'theirs3')");
    File.Exec("UPDATE t SET name = 'renamed' WHERE name = 'r2001'");
    D->Refresh();
    SameAsTable(*D, C.Order);
    std::vector<UnicodeString> Gone;
    for (int I = 7; I <= Rows; I += 7) Gone.push_back(u"r" + IntToStr(I));
    std::vector<std::pair<TBookmark, UnicodeString>> Kept;
    for (const auto& M : Before)
      if (M.second != u"r2001") Kept.push_back(M);
    Check(*D, Kept, Gone);
    const auto After = Marks(*D);
    EXPECT_EQ(After.size(), Before.size() - (Rows / 7) + 3);
    Check(*D, After);
  }
}

TEST_F(SQLiteBookmarkTest, AQueryKeepsItsBookmarksAcrossARefresh) {
  File.Exec("CREATE TABLE t(k INTEGER PRIMARY KEY, name TEXT)");
  File.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO t(k, name) SELECT i, 'q' || i FROM n");
  auto D = Open(u"SELECT name FROM t ORDER BY name");
  const auto M = Marks(*D);
  ASSERT_EQ(M.size(), 2000u);
  Check(*D, M);
  File.Exec("DELETE FROM t WHERE k > 1000");
  D->Refresh();
  SameAsTable(*D, "name");
  const auto After = Marks(*D);
  ASSERT_EQ(After.size(), 1000u);
  Check(*D, After);
}
