// The designer over a grid bound to an SQLite table of 1,000 records while
// a second connection to the same file changes the table (updates, deletes,
// inserts, a write lock held over OK): the design comes back, the grid
// shows the records its data set holds, and the database holds exactly what
// the second connection wrote; the designer writes nothing to it.
#include <functional>
#include <string>

#include "designgrid/DesignCellsFixture.h"
#include "platform/db/DB.h"
#include "support/SQLiteFile.h"

namespace velt::testing {
namespace {

class DesignBoundSQLiteTest : public DesignCellsTest {
 protected:
  void SetUp() override {
    DesignCellsTest::SetUp();
    // The same file again for each case of a table.
    File.Exec(
        "DROP TABLE IF EXISTS items; CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000) "
        "INSERT INTO items(name) SELECT 'N' || x FROM c;");
    Data = new plat::TSQLiteDataSet(Form);
    Data->SetDatabaseName(plat::Utf8ToUnicode(File.Path()));
    Data->SetTableName(u"items");
    Data->SetBusyTimeout(0);
    Source = new plat::TDataSource(Form);
    Source->SetDataSet(Data);
    Data->Open();
    Grid->SetTitleRows(1);
    Grid->Cells(0, 0)->SetText(u"Title");
    Grid->Columns(0)->SetFieldName(u"name");
    Grid->SetDataSource(Source);
    HeadlessHost::RunUntilIdle();
  }
  std::string Db(const std::string& Sql) { return File.Value(Sql); }

  testsupport::TSQLiteFile File;
  plat::TSQLiteDataSet* Data = nullptr;
  plat::TDataSource* Source = nullptr;
};

TEST_F(DesignBoundSQLiteTest, ASecondConnectionChangesTheTableWhileTheDesignerIsOpen) {
  struct TCase {
    const char* Name;
    std::string Change;  // run by the second connection inside the designer
    bool Ok;             // else Cancel
    std::string Count, Name1, Name500;  // the database afterwards
  };
  const TCase Cases[] = {
      {"updates, OK", "UPDATE items SET name = 'changed' WHERE id IN (1, 500);", true, "1000", "changed",
       "changed"},
      {"deletes and inserts, OK", "DELETE FROM items WHERE id <= 10; INSERT INTO items(name) VALUES ('new');", true,
       "991", "", "N500"},
      {"emptied, Cancel", "DELETE FROM items;", false, "0", "", ""},
      {"emptied, OK", "DELETE FROM items;", true, "0", "", ""},
  };
  bool First = true;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!First) TearDown(), SetUp();
    First = false;
    ASSERT_EQ(Grid->GetRows(), 1001);
    const std::string Before = Bytes(Grid);
    TScriptedSession S;
    FindDesigner(S);
    S.Do([&] {
      EXPECT_EQ(D->VeltGrid1->GetRows(), 1001);
      ClickDesignerCell(0, 0);
      EditRow(D->Context().CellInspector, u"Text", u"Designed");
      File.Exec(C.Change);
      ClickDesignerCell(5, 1);
      if (C.Ok)
        ClickButton(D->btnOK);
      else {
        plat::PushMessageBoxAnswer(plat::IDNO);
        ClickButton(D->btnCancel);
      }
    });
    bool Result = !C.Ok;
    EXPECT_NO_THROW(Result = Grid->DesignCells(true, u""));
    EXPECT_EQ(S.Pending(), 0);
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Result, C.Ok);
    EXPECT_EQ(Db("SELECT COUNT(*) FROM items"), C.Count);
    if (!C.Name1.empty()) {
      EXPECT_EQ(Db("SELECT name FROM items WHERE id = 1"), C.Name1);
    }
    if (!C.Name500.empty()) {
      EXPECT_EQ(Db("SELECT name FROM items WHERE id = 500"), C.Name500);
    }
    EXPECT_FALSE(Data->GetState() == plat::dsEdit || Data->GetState() == plat::dsInsert);
    EXPECT_EQ(TempFiles(), Temps);
    if (!C.Ok) {
      EXPECT_EQ(FirstDifference(Bytes(Grid), Before), -1);
      continue;
    }
    EXPECT_EQ(Grid->Cells(0, 0)->GetText(), u"Designed");
    // The grid shows what its data set holds: the records read at its open.
    EXPECT_EQ(Grid->GetRows(), 1 + Data->GetRecordCount());
  }
}

// The second connection holds the write lock while the user presses OK:
// reading is not writing, the design comes back, the database is as the
// second connection leaves it.
TEST_F(DesignBoundSQLiteTest, AWriteLockHeldOverOk) {
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] {
    ClickDesignerCell(0, 0);
    EditRow(D->Context().CellInspector, u"Text", u"Designed");
    File.Exec("BEGIN EXCLUSIVE; UPDATE items SET name = 'locked' WHERE id = 2;");
    ClickButton(D->btnOK);
  });
  bool Result = false;
  try {
    Result = Grid->DesignCells(true, u"");
  } catch (const plat::Exception& E) {
    ADD_FAILURE() << plat::UnicodeToUtf8(E.Message());
  }
  File.Exec("COMMIT;");
  EXPECT_TRUE(Result);
  EXPECT_EQ(Grid->Cells(0, 0)->GetText(), u"Designed");
  EXPECT_EQ(Db("SELECT name FROM items WHERE id = 2"), "locked");
  EXPECT_EQ(Db("SELECT COUNT(*) FROM items"), "1000");
  EXPECT_EQ(TempFiles(), Temps);
}

}  // namespace
}  // namespace velt::testing
