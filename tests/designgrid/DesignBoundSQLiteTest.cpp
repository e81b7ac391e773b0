// The designer over a grid bound to an SQLite table of 1,000 records while
// a second connection to the same file changes the table (updates, deletes,
// inserts, a write lock held over OK): the design comes back, the grid
// shows the records its data set holds, and the database holds exactly what
// the second connection wrote; the designer writes nothing to it.
#include <functional>
#include <string>

#include "designgrid/DesignCellsFixture.h"
#include "platform/db/DB.h"
#include "platform/windows/Clipbrd.h"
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

// Whatever the user does to the records in the designer, nothing reaches a
// data set: typing into a record cell or a cell bound to the master record,
// the Cell page's Text row on either, a paste, Ctrl+Delete and Insert over
// the records. After Cancel (answering No to keeping the design) and after
// OK the database holds what it held, byte for byte, and neither data set
// is left editing.
TEST_F(DesignBoundSQLiteTest, RecordEditsInTheDesignerReachNoDataSet) {
  File.Exec("DROP TABLE IF EXISTS owners; CREATE TABLE owners(id INTEGER PRIMARY KEY, label TEXT);"
            "INSERT INTO owners(label) VALUES ('Boss');");
  auto* Master = new plat::TSQLiteDataSet(Form);
  Master->SetDatabaseName(plat::Utf8ToUnicode(File.Path()));
  Master->SetTableName(u"owners");
  auto* MasterSource = new plat::TDataSource(Form);
  MasterSource->SetDataSet(Master);
  Master->Open();
  Grid->Cells(0, 1)->SetFieldName(u"label");
  Grid->SetMasterDataSource(MasterSource);
  HeadlessHost::RunUntilIdle();
  ASSERT_EQ(Grid->Cells(0, 1)->GetText(), u"Boss");
  // The records whose name is not the one they were made with.
  const std::string Items =
      "SELECT COUNT(*) || ':' || ifnull(group_concat(quote(id) || quote(name), ','), '') FROM items "
      "WHERE name IS NOT 'N' || id";
  const std::string Owners = "SELECT group_concat(quote(id) || quote(label), ',') FROM owners";
  const std::string OwnersBefore = Db(Owners);
  ASSERT_EQ(Db(Items), "0:");

  auto TypeInto = [this](int Row, int Col, const UnicodeString& Text) {
    ClickDesignerCell(Row, Col);
    HeadlessHost::TypeText(Text);
    HeadlessHost::KeyPress(plat::VK_RETURN);
  };
  auto TextRow = [this](int Row, int Col, const UnicodeString& Text) {
    ClickDesignerCell(Row, Col);
    EditRow(D->Context().CellInspector, u"Text", Text);
  };
  auto Ctrl = [](plat::WORD Vk) { HeadlessHost::KeyPress(Vk, plat::TShiftState{plat::ssCtrl}); };
  struct TCase {
    const char* Name;
    std::function<void()> Act;
  };
  const TCase Acts[] = {
      {"typed into a record cell", [&] { TypeInto(1, 0, u"typed"); }},
      {"typed into a master-bound cell", [&] { TypeInto(0, 1, u"typed"); }},
      {"Text row of a record cell", [&] { TextRow(2, 0, u"via text"); }},
      {"Text row of a master-bound cell", [&] { TextRow(0, 1, u"via text"); }},
      {"typed into both, then the Text row", [&] {
         TypeInto(3, 0, u"one");
         TypeInto(0, 1, u"two");
         TextRow(4, 0, u"three");
       }},
      {"pasted over records", [&] {
         plat::Clipboard()->SetAsText(u"p1\r\np2\r\n");
         ClickDesignerCell(5, 0);
         Ctrl('V');
       }},
      {"Ctrl+Delete and Insert over a record", [&] {
         ClickDesignerCell(6, 0);
         plat::PushMessageBoxAnswer(plat::IDOK);
         Ctrl(plat::VK_DELETE);
         HeadlessHost::KeyPress(plat::VK_INSERT);
       }},
  };
  for (const bool Ok : {false, true})
    for (const TCase& C : Acts) {
      SCOPED_TRACE(std::string(C.Name) + (Ok ? ", OK" : ", Cancel"));
      TScriptedSession S;
      FindDesigner(S);
      S.Do([&] {
        C.Act();
        ClickDesignerCell(8, 0);
        // The data sets as the designer leaves them open.
        EXPECT_EQ(Data->GetState(), plat::dsBrowse);
        EXPECT_EQ(Master->GetState(), plat::dsBrowse);
        if (Ok) {
          ClickButton(D->btnOK);
        } else {
          plat::PushMessageBoxAnswer(plat::IDNO);
          ClickButton(D->btnCancel);
        }
      });
      bool Result = !Ok;
      EXPECT_NO_THROW(Result = Grid->DesignCells(true, u""));
      EXPECT_EQ(S.Pending(), 0);
      HeadlessHost::RunUntilIdle();
      EXPECT_EQ(Result, Ok);
      EXPECT_EQ(Db(Items), "0:");
      EXPECT_EQ(Db("SELECT COUNT(*) FROM items"), "1000");
      EXPECT_EQ(Db(Owners), OwnersBefore);
      EXPECT_EQ(Data->GetState(), plat::dsBrowse);
      EXPECT_EQ(Master->GetState(), plat::dsBrowse);
      EXPECT_FALSE(Data->GetModified());
      EXPECT_FALSE(Master->GetModified());
      EXPECT_EQ(Data->GetRecordCount(), 1000);
      EXPECT_EQ(Grid->Cells(1, 0)->GetText(), u"N1");
      EXPECT_EQ(Grid->Cells(0, 1)->GetText(), u"Boss");
    }
  // The caller's grid still writes its records.
  Grid->Cells(1, 0)->SetText(u"after");
  Grid->Cells(0, 1)->SetText(u"Chief");
  Master->Post();
  Grid->PostDataSet();
  EXPECT_EQ(Db("SELECT quote(name) FROM items WHERE id = 1"), "'after'");
  EXPECT_EQ(Db("SELECT quote(label) FROM owners"), "'Chief'");
}

}  // namespace
}  // namespace velt::testing
