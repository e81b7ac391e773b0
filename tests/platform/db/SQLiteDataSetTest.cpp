// TSQLiteDataSet over a temporary database file; every write is checked
// through a second connection.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DB.h"
#include "platform/system/SysUtils.h"
#include "support/SQLiteFile.h"

using namespace plat;
using testsupport::TSQLiteFile;

namespace {

// Runs a data set against a real SQLite file and compares what the data set shows with what the
// file holds. A new goods table of three rows is built before each test, and the open helpers give
// the test an already open data set that it owns. Writes go through the data set and are read back
// through File; in the other direction File changes, locks or drops something first and the data
// set has to show it or refuse. The later tests cover error handlers, blobs, one-way reading,
// links freed during a notification, and posts that must leave unwritten columns alone.
class SQLiteDataSetTest : public ::testing::Test {
 protected:
  // The rows give no id, so they get 1, 2 and 3 in this order. The tests count on that: pear is id
  // 2 and the row without a name is id 3.
  void SetUp() override {
    File.Exec(
        "CREATE TABLE goods(id INTEGER PRIMARY KEY, name VARCHAR(20), qty INT, price REAL, paid BOOLEAN, "
        "bought DATE, stamp DATETIME, note MEMO, pic BLOB, cost MONEY, free);"
        "INSERT INTO goods(name, qty, price, paid, bought, stamp) VALUES"
        " ('苹果', 3, 2.5, 1, '2024-02-29', '2024-03-01 12:30:15'),"
        " ('pear', NULL, NULL, 0, NULL, NULL),"
        " (NULL, 7, 1.25, NULL, '2023-12-31', NULL);");
  }
  // Open runs inside the helper, so a failing open throws out of it and the unique_ptr frees the
  // data set. The table name is passed raw, without SQL quotes.
  std::unique_ptr<TSQLiteDataSet> OpenTable(const char16_t* Table = u"goods") {
    auto D = std::make_unique<TSQLiteDataSet>();
    D->SetDatabaseName(Utf8ToUnicode(File.Path()));
    D->SetTableName(Table);
    D->Open();
    return D;
  }
  std::unique_ptr<TSQLiteDataSet> OpenQuery(const char16_t* Sql) {
    auto D = std::make_unique<TSQLiteDataSet>();
    D->SetDatabaseName(Utf8ToUnicode(File.Path()));
    D->SetSQL(Sql);
    D->Open();
    return D;
  }
  // Made anew with the fixture for each test. Data sets held as locals of a test body are gone
  // before this member is destroyed.
  TSQLiteFile File;
};

}  // namespace

TEST_F(SQLiteDataSetTest, DeclaredTypesGiveTheFieldKindsAndValuesReadBack) {
  auto D = OpenTable();
  struct Kind {
    const char16_t* Name;
    TFieldType Type;
  };
  // The kind follows the declared column type: INTEGER and INT both give ftInteger, MONEY gives
  // ftCurrency, and free, declared with no type, falls to ftWideString.
  const Kind Kinds[] = {{u"id", ftInteger},   {u"name", ftWideString}, {u"qty", ftInteger},
                        {u"price", ftFloat},  {u"paid", ftBoolean},    {u"bought", ftDate},
                        {u"stamp", ftDateTime}, {u"note", ftMemo},     {u"pic", ftBlob},
                        {u"cost", ftCurrency}, {u"free", ftWideString}};
  ASSERT_EQ(D->GetFieldCount(), 11) << "the rowid read beside a table stays out of sight";
  for (const Kind& K : Kinds) {
    SCOPED_TRACE(UnicodeToUtf8(K.Name));
    // ASSERT rather than EXPECT, because the next line goes through the pointer.
    ASSERT_NE(D->FindField(K.Name), nullptr);
    EXPECT_EQ(D->FindField(K.Name)->GetDataType(), K.Type);
  }
  EXPECT_EQ(D->GetRecordCount(), 3);
  EXPECT_EQ(D->FieldByName(u"name")->GetAsString(), u"苹果");
  EXPECT_EQ(D->FieldByName(u"qty")->GetAsInteger(), 3);
  EXPECT_DOUBLE_EQ(D->FieldByName(u"price")->GetAsFloat(), 2.5);
  EXPECT_TRUE(D->FieldByName(u"paid")->GetAsBoolean());
  EXPECT_DOUBLE_EQ(D->FieldByName(u"bought")->GetAsDateTime(), EncodeDate(2024, 2, 29));
  EXPECT_DOUBLE_EQ(D->FieldByName(u"stamp")->GetAsDateTime(),
                   EncodeDate(2024, 3, 1) + EncodeTime(12, 30, 15, 0));
  // Record 2 has a NULL qty, which must show as empty text and not as 0.
  D->Next();
  EXPECT_TRUE(D->FieldByName(u"qty")->IsNull());
  EXPECT_EQ(D->FieldByName(u"qty")->GetDisplayText(), u"");
  // A NULL name reads as an empty string, so only IsNull tells it from a stored empty one.
  D->Last();
  EXPECT_TRUE(D->FieldByName(u"name")->IsNull());
  EXPECT_EQ(D->FieldByName(u"name")->GetAsString(), u"");
  // Both directions, bookmarks across other records' inserts and deletes.
  D->Prior();
  EXPECT_EQ(D->FieldByName(u"name")->GetAsString(), u"pear");
  // The bookmark is taken on record 2; then record 1 goes and a record is added behind it. Pear
  // has moved to another position, so a bookmark that were a mere position would miss it. The
  // count is 3 - 1 + 1 = 3.
  TBookmark Pear = D->GetBookmark();
  D->First();
  D->Delete();
  D->AppendRecord({Variant(), Variant(u"plum")});
  D->GotoBookmark(Pear);
  EXPECT_EQ(D->FieldByName(u"name")->GetAsString(), u"pear");
  EXPECT_EQ(D->GetRecordCount(), 3);
}

TEST_F(SQLiteDataSetTest, EditsInsertsAndDeletesReachTheFile) {
  auto D = OpenTable();
  D->Edit();
  // The quotes and the semicolon would end the literal if the value were pasted into the
  // statement. The row read back below shows the text arriving unchanged, with the table still
  // there.
  D->FieldByName(u"name")->SetAsString(u"O'Brien\"; DROP TABLE goods; --");
  D->FieldByName(u"qty")->SetAsString(u"12");
  D->FieldByName(u"paid")->SetAsBoolean(false);
  D->FieldByName(u"bought")->SetAsDateTime(EncodeDate(2025, 1, 2));
  D->FieldByName(u"note")->SetAsString(u"备注");
  D->Post();
  EXPECT_EQ(File.Rows("SELECT name, qty, paid, bought, note FROM goods WHERE id = 1"),
            (std::vector<std::vector<std::string>>{{"O'Brien\"; DROP TABLE goods; --", "12", "0", "2025-01-02", "备注"}}));
  // No id is set before the post. The file holds ids 1 to 3, so the database gives 4, and the data
  // set has to fetch it back.
  D->Append();
  D->FieldByName(u"name")->SetAsString(u"new");
  D->FieldByName(u"stamp")->SetAsDateTime(EncodeDate(2025, 5, 6) + EncodeTime(7, 8, 9, 0));
  D->Post();
  EXPECT_EQ(D->FieldByName(u"id")->GetAsInteger(), 4) << "the new record shows its rowid";
  EXPECT_EQ(File.Value("SELECT stamp FROM goods WHERE name = 'new'"), "2025-05-06 07:08:09");
  // Record numbers start at 1, so this is pear. Four rows less one leaves the 3 counted below.
  D->SetRecNo(2);
  D->Delete();
  EXPECT_EQ(File.Value("SELECT count(*) FROM goods WHERE name = 'pear'"), "0");
  EXPECT_EQ(File.Value("SELECT count(*) FROM goods"), "3");
  // A refused conversion leaves the record and the file as they were.
  D->First();
  D->Edit();
  EXPECT_ANY_THROW(D->FieldByName(u"qty")->SetAsString(u"many"));
  D->Cancel();
  EXPECT_EQ(File.Value("SELECT qty FROM goods WHERE id = 1"), "12");
}

TEST_F(SQLiteDataSetTest, IdentifiersAreQuotedAndQueriesWithoutOneRowidAreReadOnly) {
  // Doubled quotes stand for one quote inside a quoted name: the table is really called odd "name"
  // and its second column c"d. The data set is given these plain names and has to do the quoting
  // itself.
  File.Exec("CREATE TABLE \"odd \"\"name\"\"\"(\"a b\" TEXT, \"c\"\"d\" INT); INSERT INTO \"odd \"\"name\"\"\" VALUES('x', 1);");
  auto Odd = OpenTable(u"odd \"name\"");
  Odd->Edit();
  Odd->FieldByName(u"c\"d")->SetAsInteger(5);
  Odd->Post();
  EXPECT_EQ(File.Value("SELECT \"c\"\"d\" FROM \"odd \"\"name\"\"\""), "5");

  struct Case {
    const char16_t* Sql;
    bool Updatable;
  };
  const Case Cases[] = {
      {u"SELECT id, name FROM goods WHERE qty > 1", true},         // the integer primary key is the rowid
      {u"SELECT rowid AS k, name, qty * 2 AS twice FROM goods", true},
      {u"SELECT name, qty FROM goods", false},                     // no rowid
      {u"SELECT g.id, o.\"a b\" FROM goods g, \"odd \"\"name\"\"\" o", false},  // two tables
      {u"SELECT count(*) AS n FROM goods", false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(UnicodeToUtf8(C.Sql));
    auto Q = OpenQuery(C.Sql);
    EXPECT_EQ(Q->GetUpdatable(), C.Updatable);
    EXPECT_EQ(Q->CanModify(), C.Updatable);
    if (!C.Updatable) {
      EXPECT_THROW(Q->Edit(), EDatabaseError);
    }
  }
  // A query can be updatable as a whole while single fields are not: name can be written, the
  // expression and the rowid alias cannot.
  auto Q = OpenQuery(u"SELECT rowid AS k, name, qty * 2 AS twice FROM goods");
  EXPECT_FALSE(Q->FieldByName(u"twice")->CanModify()) << "an expression is read-only";
  EXPECT_FALSE(Q->FieldByName(u"k")->CanModify());
  Q->Last();
  Q->Edit();
  Q->FieldByName(u"name")->SetAsString(u"via query");
  Q->Post();
  EXPECT_EQ(File.Value("SELECT name FROM goods WHERE id = 3"), "via query");
  // The helper opens the query itself, so the exception comes out of the call. The count after it
  // shows that the DELETE never ran.
  EXPECT_THROW(OpenQuery(u"DELETE FROM goods"), EDatabaseError) << "only a SELECT opens";
  EXPECT_EQ(File.Value("SELECT count(*) FROM goods"), "3");
}

TEST_F(SQLiteDataSetTest, FilesThatAreNoDatabaseOrLockedGiveTheDataSetsError) {
  // One data set goes through all the failing opens. Each failure must leave it closed, so that
  // the next name can be set.
  TSQLiteDataSet D;
  D.SetDatabaseName(u"/nonexistent/dir/x.db");
  D.SetTableName(u"goods");
  EXPECT_THROW(D.Open(), EDatabaseError);
  EXPECT_FALSE(D.GetActive());
  // Read as a URI this would name the existing database and open it. The error shows that the
  // whole string is taken as a file name.
  D.SetDatabaseName(u"file:" + Utf8ToUnicode(File.Path()) + u"?mode=ro");
  EXPECT_THROW(D.Open(), EDatabaseError) << "no URI names";
  std::string Junk = File.Path() + ".junk";
  // The stream is a temporary, so the file is written out and closed at the end of this statement,
  // before the open below.
  std::ofstream(Junk) << std::string(4096, 'j');
  D.SetDatabaseName(Utf8ToUnicode(Junk));
  EXPECT_THROW(D.Open(), EDatabaseError);
  std::remove(Junk.c_str());
  D.SetDatabaseName(Utf8ToUnicode(File.Path()));
  D.SetTableName(u"missing");
  EXPECT_THROW(D.Open(), EDatabaseError);
  // A write while another connection holds the write lock.
  auto T = OpenTable();
  // T is opened before the lock is taken, since an exclusive lock can keep readers out as well as
  // writers.
  File.Exec("BEGIN EXCLUSIVE");
  T->Edit();
  T->FieldByName(u"qty")->SetAsInteger(99);
  EXPECT_THROW(T->Post(), EDatabaseError);
  EXPECT_EQ(T->GetState(), dsEdit) << "a failed post keeps the edit";
  File.Exec("ROLLBACK");
  // The same edit is posted again without typing the value anew, so the 99 must have survived the
  // failed post.
  T->Post();
  EXPECT_EQ(File.Value("SELECT qty FROM goods WHERE id = 1"), "99");
}

TEST_F(SQLiteDataSetTest, PostErrorsRetryFailOrAbort) {
  File.Exec("CREATE TABLE strict(id INTEGER PRIMARY KEY, v INT NOT NULL CHECK (v > 0)); INSERT INTO strict(v) VALUES(1);");
  auto D = OpenTable(u"strict");
  int Calls = 0;
  TDataAction Answer = daRetry;
  // Answer is captured by reference, so the loop below changes the reply without setting a new
  // handler.
  D->OnPostError = [&](TDataSet* DS, EDatabaseError&, TDataAction& Action) {
    ++Calls;
    Action = Answer;
    // Without this the retry would send -1 again, the CHECK would refuse it again, and the handler
    // would again ask for a retry.
    if (Answer == daRetry) DS->FieldByName(u"v")->SetAsInteger(5);  // mended, then tried again
  };
  D->Edit();
  D->FieldByName(u"v")->SetAsInteger(-1);
  D->Post();
  // The first try with -1 fails and calls the handler, the second with 5 succeeds, so there is one
  // call.
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(File.Value("SELECT v FROM strict"), "5");
  // daFail lets the database error out and daAbort turns it into EAbort. Either way the edit stays
  // open, so each turn cancels it before the next one begins.
  for (TDataAction A : {daFail, daAbort}) {
    Answer = A;
    Calls = 0;
    D->Edit();
    D->FieldByName(u"v")->SetAsInteger(-2);
    if (A == daFail)
      EXPECT_THROW(D->Post(), EDatabaseError);
    else
      EXPECT_THROW(D->Post(), EAbort);
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(D->GetState(), dsEdit);
    D->Cancel();
    EXPECT_EQ(File.Value("SELECT v FROM strict"), "5");
  }
}

TEST_F(SQLiteDataSetTest, BlobsRefreshAndUnidirectionalMode) {
  // Zero bytes at both ends and values above 0x7F would be cut or altered if the blob were handled
  // as text.
  const std::vector<unsigned char> Bytes = {0, 1, 0xFF, 0x80, 'B', 'M', 0};
  File.PutBlob("goods", "pic", 2, Bytes);
  auto D = OpenTable();
  int Refreshed = 0;
  D->AfterRefresh = [&](TDataSet*) { ++Refreshed; };
  D->Next();
  auto* Pic = static_cast<TBlobField*>(D->FieldByName(u"pic"));
  EXPECT_EQ(Pic->GetBytes(), Bytes);
  TMemoryStream S;
  Pic->SaveToStream(&S);
  EXPECT_EQ(S.GetSize(), 7);
  D->Edit();
  std::vector<BYTE> Other(300, 0xAB);
  Pic->SetBytes(Other);
  D->Post();
  EXPECT_EQ(File.Value("SELECT length(pic) FROM goods WHERE id = 2"), "300");
  // Changes made elsewhere show after a refresh.
  File.Exec("UPDATE goods SET name = 'changed' WHERE id = 2");
  // The refresh must also keep the position: the name read after it is that of id 2, the record
  // the data set stood on.
  D->Refresh();
  EXPECT_EQ(Refreshed, 1);
  EXPECT_EQ(D->FieldByName(u"name")->GetAsString(), u"changed");

  TSQLiteDataSet U;
  U.SetDatabaseName(Utf8ToUnicode(File.Path()));
  U.SetTableName(u"goods");
  // Set before Open. Two steps forward reach record 3, and the three refused moves must leave the
  // data set there.
  U.SetUnidirectional(true);
  U.Open();
  EXPECT_TRUE(U.IsUnidirectional());
  EXPECT_FALSE(U.CanModify());
  U.Next();
  U.Next();
  EXPECT_THROW(U.Prior(), EDatabaseError);
  EXPECT_THROW(U.First(), EDatabaseError);
  EXPECT_THROW(U.SetRecNo(1), EDatabaseError);
  EXPECT_EQ(U.GetRecNo(), 3);
}

// Handlers that free the data source, the data set or the link in the
// middle of a notification round: the round stops there, nothing freed is
// used again (AddressSanitizer checks the last part).
namespace {
// A link that sends every notification it overrides to one handler, so whichever notice an action
// sends first sets it off. The handler runs once.
class TFreeingLink : public TDataLink {
 public:
  std::function<void()> OnAny;
  int Calls = 0;

 protected:
  void ActiveChanged() override { Run(); }
  void DataSetChanged() override { Run(); }
  void DataSetScrolled(int) override { Run(); }
  void EditingChanged() override { Run(); }
  void RecordChanged(TField*) override { Run(); }

 private:
  void Run() {
    ++Calls;
    if (OnAny) {
      // The handler may delete this link and OnAny with it, so it is moved to a local that lives
      // until the call returns. OnAny is cleared explicitly because a moved-from std::function
      // need not be empty, and a nested notice must not run it again. Nothing may touch a member
      // after F().
      auto F = std::move(OnAny);
      OnAny = nullptr;
      F();
    }
  }
};
}  // namespace

TEST_F(SQLiteDataSetTest, LinkHandlersMayFreeTheirSourceOrDataSet) {
  enum What { Source, DataSet, Link };
  using TStep = void (*)(TSQLiteDataSet&);
  struct Step {
    const char* Name;
    // Prepare, which may be null, brings the data set into the state Act needs. Only Act runs with
    // the freeing handler in place.
    TStep Prepare, Act;
  };
  const Step Steps[] = {
      {"Next", nullptr, [](TSQLiteDataSet& D) { D.Next(); }},
      {"Last", nullptr, [](TSQLiteDataSet& D) { D.Last(); }},
      {"Edit", nullptr, [](TSQLiteDataSet& D) { D.Edit(); }},
      {"Append", nullptr, [](TSQLiteDataSet& D) { D.Append(); }},
      {"Post", [](TSQLiteDataSet& D) { D.Edit(); D.FieldByName(u"qty")->SetAsInteger(1); },
       [](TSQLiteDataSet& D) { D.Post(); }},
      {"Cancel", [](TSQLiteDataSet& D) { D.Edit(); }, [](TSQLiteDataSet& D) { D.Cancel(); }},
      {"Delete", nullptr, [](TSQLiteDataSet& D) { D.Delete(); }},
      {"Refresh", nullptr, [](TSQLiteDataSet& D) { D.Refresh(); }},
      {"Close", nullptr, [](TSQLiteDataSet& D) { D.Close(); }},
      {"SetValue", [](TSQLiteDataSet& D) { D.Edit(); },
       [](TSQLiteDataSet& D) { D.FieldByName(u"qty")->SetAsInteger(1); }},
      {"EnableControls", [](TSQLiteDataSet& D) { D.DisableControls(); D.Next(); },
       [](TSQLiteDataSet& D) { D.EnableControls(); }},
  };
  // Three things to free times eleven actions gives 33 runs. The trace prints the enum as a
  // number: 0 is the source, 1 the data set, 2 the link.
  for (What W : {Source, DataSet, Link}) {
    for (const Step& St : Steps) {
      SCOPED_TRACE(std::string(St.Name) + " freeing " + std::to_string(W));
      // Steps such as Delete and Post change the rows, so each run starts from the same three.
      File.Exec("DELETE FROM goods; INSERT INTO goods(name, qty) VALUES ('a', 1), ('b', 2), ('c', 3);");
      // Held by raw pointer because the handler may delete it; a unique_ptr would free it a second
      // time.
      auto* D = OpenTable().release();
      auto* S = new TDataSource(nullptr);
      S->SetDataSet(D);
      auto* First = new TFreeingLink;
      auto* Second = new TFreeingLink;
      First->SetDataSource(S);
      Second->SetDataSource(S);
      if (St.Prepare) St.Prepare(*D);
      bool Freed = false;
      // The handler is set only after Prepare, whose own notices would otherwise use it up. It
      // captures the pointers by reference and nulls the one it frees, so the deletes at the end
      // do nothing for that one.
      First->OnAny = [&] {
        Freed = true;
        if (W == Source) delete S, S = nullptr;
        if (W == DataSet) delete D, D = nullptr;
        if (W == Link) delete First, First = nullptr;
      };
      // An action cut short may raise the data set's error, which is accepted here. Another
      // exception type still fails the test.
      try {
        St.Act(*D);
      } catch (const EDatabaseError&) {
      }
      EXPECT_TRUE(Freed);
      // Only the runs that free the link get here, as the others have nulled S or D. The source
      // must still be tied to its data set.
      if (D && S && W != DataSet) {
        EXPECT_EQ(S->GetDataSet(), D);
      }
      delete First;
      delete Second;
      delete S;
      delete D;
    }
  }
}

// Files and tables that change under an open data set, and files that
// cannot be written: each gives the data set's error, nothing is written.
TEST_F(SQLiteDataSetTest, ReadOnlyFilesAndTablesDroppedElsewhereGiveTheDataSetsError) {
  auto D = OpenTable();
  File.Exec("DROP TABLE goods");
  // Edit works on the record already read, so the missing table comes to light only at the post.
  D->Edit();
  D->FieldByName(u"name")->SetAsString(u"lost");
  EXPECT_THROW(D->Post(), EDatabaseError);
  EXPECT_EQ(D->GetState(), dsEdit) << "the typed value stays in the edit";
  D->Cancel();
  EXPECT_THROW(D->Delete(), EDatabaseError);
  EXPECT_EQ(D->GetRecordCount(), 3);
  EXPECT_THROW(D->Refresh(), EDatabaseError);
  EXPECT_EQ(D->GetRecordCount(), 3) << "what was read stays shown";
  // A table of the same name but other columns is no refresh of this one.
  File.Exec("CREATE TABLE goods(other TEXT); INSERT INTO goods VALUES ('x');");
  EXPECT_THROW(D->Refresh(), EDatabaseError);
  EXPECT_EQ(D->GetRecordCount(), 3);
  // Still the value from the first table: the refused refresh replaced nothing.
  EXPECT_EQ(D->FieldByName(u"name")->GetAsString(), u"苹果");

  // A file without write permission opens read-only (unless the test runs
  // with the rights to write anyway).
  File.Exec("DROP TABLE goods; CREATE TABLE goods(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO goods VALUES (1, 'a');");
  D->Close();
  ::chmod(File.Path().c_str(), 0444);
  // Asks for the rights actually in force. A root user can write despite mode 0444, and then the
  // read-only checks are skipped.
  const bool Enforced = ::access(File.Path().c_str(), W_OK) != 0;
  auto R = OpenTable();
  if (Enforced) {
    EXPECT_FALSE(R->CanModify());
    EXPECT_THROW(R->Edit(), EDatabaseError);
  }
  ::chmod(File.Path().c_str(), 0644);
  EXPECT_EQ(File.Value("SELECT name FROM goods"), "a");
}

// A value read is written back only when it was written: a post that
// changes one field leaves the others as the file holds them, whatever the
// field makes of them; a post with nothing written touches nothing.
TEST_F(SQLiteDataSetTest, APostWritesOnlyTheFieldsWritten) {
  // The values do not suit their declared types: text in an INT column, a bare number in a DATE
  // column. Reading and writing them back through the fields would change them.
  File.Exec("CREATE TABLE w(id INTEGER PRIMARY KEY, a INT, b DATE, c MEMO, d BLOB);"
            "INSERT INTO w VALUES (1, 'n/a', 2460000.5, 'naïve 😀', x'00FF');");
  auto D = OpenTable(u"w");
  // quote() gives each value as an SQL literal, so a change of storage type shows as well as a
  // change of value.
  const std::string Before = File.Value("SELECT quote(a)||quote(b)||quote(c)||quote(d) FROM w");
  // The trigger makes any UPDATE of w fail, so the empty post below passes only if it sends none.
  File.Exec("CREATE TRIGGER t BEFORE UPDATE ON w BEGIN SELECT RAISE(FAIL, 'written'); END;");
  D->Edit();
  D->Post();
  File.Exec("DROP TRIGGER t");
  D->Edit();
  D->FieldByName(u"a")->SetAsInteger(5);
  D->Post();
  EXPECT_EQ(File.Value("SELECT quote(a) FROM w"), "5");
  // Before starts with the literal of a, which has been changed to 5. Cutting at 2460000.5 leaves
  // the literals of b, c and d to compare.
  EXPECT_EQ(File.Value("SELECT quote(b)||quote(c)||quote(d) FROM w"), Before.substr(Before.find("2460000.5")));
  EXPECT_EQ(D->FieldByName(u"c")->GetAsString(), u"naïve 😀");
  EXPECT_EQ(D->FieldByName(u"a")->GetAsInteger(), 5);
}
