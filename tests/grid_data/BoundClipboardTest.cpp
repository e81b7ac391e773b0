// The clipboard over a grid bound to an SQLite table: copies, cuts and tab
// pastes made with the keyboard, each compared through a second connection
// with quote(). A cut is a move or nothing; a paste writes each value into
// the record its row showed when the paste began.

#include <functional>
#include <string>
#include <vector>

#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "platform/db/DB.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Clipbrd.h"
#include "support/BoundGrid.h"
#include "support/SQLiteFile.h"

using namespace velt;

namespace {

using TRows = std::vector<std::vector<std::string>>;

class BoundClipboardTest : public velt::testing::GridFixture {
 protected:
  // Five records of name and qty under a title row; columns name, qty.
  void SetUp() override {
    GridFixture::SetUp();
    File.Exec(
        "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, qty INT);"
        "INSERT INTO t VALUES (1, 'a', 1), (2, 'b', 2), (3, 'c', 3), (4, 'd', 4), (5, 'e', 5);");
    Grid->SetBounds(0, 0, 640, 400);
    Data = new plat::TSQLiteDataSet(Form);
    Data->SetDatabaseName(plat::Utf8ToUnicode(File.Path()));
    Data->SetTableName(u"t");
    Source = testsupport::BindFields(Grid, Form, Data, {u"name", u"qty"});
    Option(vgoMultiSelect, true);
    Show();
    plat::ClearMessageBoxCalls();
  }
  void TearDown() override {
    if (Data && Data->GetActive() && Data->GetState() != plat::dsBrowse) Data->Cancel();
    GridFixture::TearDown();
  }
  void Ctrl(plat::WORD Vk) {
    plat::HeadlessHost::KeyPress(Vk, plat::TShiftState{plat::ssCtrl});
    plat::HeadlessHost::RunUntilIdle();
  }
  // Selects records First..Last (0-based) in both columns with the mouse.
  void SelectRecords(int First, int Last) {
    ClickCell(1 + First, 0);
    const plat::TPoint To = Centre(1 + Last, 1);
    plat::HeadlessHost::MouseDown(Grid, To.X, To.Y, plat::mbLeft, plat::TShiftState{plat::ssShift});
    plat::HeadlessHost::MouseUp(Grid, To.X, To.Y, plat::mbLeft, plat::TShiftState{plat::ssShift});
    plat::HeadlessHost::RunUntilIdle();
  }
  TRows Table() { return File.Rows("SELECT id, quote(name), quote(qty) FROM t ORDER BY id"); }
  // Cuts records 1-2 and pastes them at record 4 while a data set handler
  // frees the grid; the table afterwards.
  void FreeGridDuringMove(bool OnPost, const TRows& Expected);

  testsupport::TSQLiteFile File;
  plat::TSQLiteDataSet* Data = nullptr;
  plat::TDataSource* Source = nullptr;
};

}  // namespace

TEST_F(BoundClipboardTest, MovesAndCopiesOverBoundCellsLandInTheFile) {
  struct TCase {
    const char* What;
    std::function<void()> Do;
    TRows Expected;
  };
  const std::vector<TCase> Cases = {
      {"Ctrl+X records 1-2, Ctrl+V at record 3: a move",
       [this] {
         SelectRecords(0, 1);
         Ctrl('X');
         ClickCell(3, 0);
         Ctrl('V');
       },
       {{"1", "''", "NULL"}, {"2", "''", "NULL"}, {"3", "'a'", "1"}, {"4", "'b'", "2"}, {"5", "'e'", "5"}}},
      {"Ctrl+X records 1-2, Ctrl+V at record 2: the overlap keeps the moved values",
       [this] {
         SelectRecords(0, 1);
         Ctrl('X');
         ClickCell(2, 0);
         Ctrl('V');
       },
       {{"1", "''", "NULL"}, {"2", "'a'", "1"}, {"3", "'b'", "2"}, {"4", "'d'", "4"}, {"5", "'e'", "5"}}},
      {"Ctrl+C records 1-2, Ctrl+V at record 4: a copy",
       [this] {
         SelectRecords(0, 1);
         Ctrl('C');
         ClickCell(4, 0);
         Ctrl('V');
       },
       {{"1", "'a'", "1"}, {"2", "'b'", "2"}, {"3", "'c'", "3"}, {"4", "'a'", "1"}, {"5", "'b'", "2"}}},
      {"Ctrl+X records 4-5, Ctrl+V at record 5: the second line falls outside and record 5 keeps its source",
       [this] {
         SelectRecords(3, 4);
         Ctrl('X');
         ClickCell(5, 0);
         Ctrl('V');
       },
       {{"1", "'a'", "1"}, {"2", "'b'", "2"}, {"3", "'c'", "3"}, {"4", "''", "NULL"}, {"5", "'d'", "4"}}},
      {"a tab paste of three lines at record 2",
       [this] {
         plat::Clipboard()->SetAsText(u"x\t10\r\ny\t20\r\nz\t30\r\n");
         ClickCell(2, 0);
         Ctrl('V');
       },
       {{"1", "'a'", "1"}, {"2", "'x'", "10"}, {"3", "'y'", "20"}, {"4", "'z'", "30"}, {"5", "'e'", "5"}}},
  };
  {
    SelectRecords(0, 1);
    const TCellArea A = Grid->ClipboardArea();
    ASSERT_EQ(std::vector<int>({A.Row1, A.Col1, A.Row2, A.Col2}), std::vector<int>({1, 0, 2, 1}));
  }
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    File.Exec(
        "DELETE FROM t; INSERT INTO t VALUES (1, 'a', 1), (2, 'b', 2), (3, 'c', 3), (4, 'd', 4), (5, 'e', 5);");
    Data->Refresh();
    plat::HeadlessHost::RunUntilIdle();
    plat::ClearMessageBoxCalls();
    C.Do();
    ClickCell(1, 1);
    EXPECT_EQ(Table(), C.Expected);
    EXPECT_TRUE(plat::MessageBoxCalls().empty())
        << (plat::MessageBoxCalls().empty() ? "" : plat::UnicodeToUtf8(plat::MessageBoxCalls()[0].text));
    EXPECT_EQ(Data->GetState(), plat::dsBrowse);
  }
}

// A cut whose target refuses the value (a constraint) leaves its source.
TEST_F(BoundClipboardTest, ARefusedTargetKeepsItsSource) {
  File.Exec("CREATE TRIGGER no_x BEFORE UPDATE OF name ON t WHEN NEW.name = 'a' AND OLD.id = 4 BEGIN SELECT RAISE(ABORT, 'no a here'); END;");
  SelectRecords(0, 1);
  Ctrl('X');
  ClickCell(4, 0);
  Ctrl('V');
  ClickCell(1, 1);
  // Record 4 refused 'a': nothing of record 1 moved; record 1's qty did
  // not land either (the writing stopped), record 2 is untouched.
  EXPECT_EQ(File.Rows("SELECT id, quote(name), quote(qty) FROM t WHERE id IN (1, 2, 4) ORDER BY id"),
            (TRows{{"1", "'a'", "1"}, {"2", "'b'", "2"}, {"4", "'d'", "4"}}));
  ASSERT_FALSE(plat::MessageBoxCalls().empty());
  EXPECT_NE(plat::UnicodeToUtf8(plat::MessageBoxCalls()[0].text).find("no a here"), std::string::npos);
}

// Another connection deletes or adds a record above the paste area, and the
// data set's AfterPost reads the table again while the paste writes.
TEST_F(BoundClipboardTest, PasteLinesLandInTheRecordsTheRowsShowedWhenItBegan) {
  struct TCase {
    const char* What;
    const char* Sql;
    TRows Expected;  // or empty when the paste must stop
    bool Stops;
  };
  const std::vector<TCase> Cases = {
      {"record 1 deleted", "DELETE FROM t WHERE id = 1",
       {{"2", "'x'", "10"}, {"3", "'y'", "20"}, {"4", "'z'", "30"}, {"5", "'e'", "5"}}, false},
      {"a record added first", "INSERT INTO t VALUES (0, 'new', 0)",
       {{"0", "'new'", "0"}, {"1", "'a'", "1"}, {"2", "'x'", "10"}, {"3", "'y'", "20"}, {"4", "'z'", "30"}, {"5", "'e'", "5"}},
       false},
      {"a target record deleted", "DELETE FROM t WHERE id = 3",
       {{"1", "'a'", "1"}, {"2", "'x'", "10"}, {"4", "'d'", "4"}, {"5", "'e'", "5"}}, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    Data->AfterPost = nullptr;
    File.Exec(
        "DELETE FROM t; INSERT INTO t VALUES (1, 'a', 1), (2, 'b', 2), (3, 'c', 3), (4, 'd', 4), (5, 'e', 5);");
    Data->Refresh();
    plat::HeadlessHost::RunUntilIdle();
    plat::ClearMessageBoxCalls();
    bool Done = false;
    Data->AfterPost = [&](plat::TDataSet* D) {
      if (Done) return;
      Done = true;
      File.Exec(C.Sql);
      D->Refresh();
    };
    plat::Clipboard()->SetAsText(u"x\t10\r\ny\t20\r\nz\t30\r\n");
    ClickCell(2, 0);
    Ctrl('V');
    Data->AfterPost = nullptr;
    if (Data->GetState() != plat::dsBrowse) Data->Cancel();
    EXPECT_EQ(Table(), C.Expected);
    EXPECT_EQ(plat::MessageBoxCalls().empty(), !C.Stops);
  }
}

// Between the cut and the paste another connection changes or deletes the
// cut records: the values land in their targets, what it wrote is kept, a
// record it deleted stays deleted, and the clearing stops with the data
// set's error at the record it touched.
TEST_F(BoundClipboardTest, ACutWhoseRecordsAnotherConnectionChangedKeepsWhatItWrote) {
  struct TCase {
    const char* What;
    const char* Sql;
    TRows Expected;
  };
  const std::vector<TCase> Cases = {
      {"record 2's name changed", "UPDATE t SET name = 'z' WHERE id = 2",
       {{"1", "''", "NULL"}, {"2", "'z'", "2"}, {"3", "'c'", "3"}, {"4", "'a'", "1"}, {"5", "'b'", "2"}}},
      {"record 1 deleted", "DELETE FROM t WHERE id = 1",
       {{"2", "'b'", "2"}, {"3", "'c'", "3"}, {"4", "'a'", "1"}, {"5", "'b'", "2"}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    File.Exec(
        "DELETE FROM t; INSERT INTO t VALUES (1, 'a', 1), (2, 'b', 2), (3, 'c', 3), (4, 'd', 4), (5, 'e', 5);");
    Data->Refresh();
    plat::HeadlessHost::RunUntilIdle();
    SelectRecords(0, 1);
    Ctrl('X');
    File.Exec(C.Sql);
    ClickCell(4, 0);
    Ctrl('V');
    if (Data->GetState() != plat::dsBrowse) Data->Cancel();
    EXPECT_EQ(Table(), C.Expected);
    // The clearing of the record the other connection touched stops with
    // the data set's error.
    ASSERT_FALSE(plat::MessageBoxCalls().empty());
    EXPECT_NE(plat::UnicodeToUtf8(plat::MessageBoxCalls()[0].text).find("another user"), std::string::npos);
    plat::ClearMessageBoxCalls();
  }
}

// The data set's AfterPost frees the grid at the first value the paste of a
// cut writes, or AfterScroll does when the paste moves to the next record:
// the paste ends there, no source is cleared, and the data set is left
// browsing.
void BoundClipboardTest::FreeGridDuringMove(bool OnPost, const TRows& Expected) {
  BoundClipboardTest& T = *this;
  T.SelectRecords(0, 1);
  T.Ctrl('X');
  T.ClickCell(4, 0);
  bool Struck = false;
  auto Free = [&](plat::TDataSet*) {
    if (Struck || !T.Grid) return;
    Struck = true;
    delete T.Grid;
    T.Grid = nullptr;
  };
  if (OnPost)
    T.Data->AfterPost = Free;
  else
    T.Data->AfterScroll = Free;
  T.Ctrl('V');
  T.Data->AfterPost = nullptr;
  T.Data->AfterScroll = nullptr;
  EXPECT_TRUE(Struck);
  EXPECT_EQ(T.Grid, nullptr);
  if (T.Data->GetState() != plat::dsBrowse) T.Data->Cancel();
  EXPECT_EQ(T.Table(), Expected);
}

TEST_F(BoundClipboardTest, AnAfterPostThatFreesTheGridEndsTheMove) {
  FreeGridDuringMove(true,
                     {{"1", "'a'", "1"}, {"2", "'b'", "2"}, {"3", "'c'", "3"}, {"4", "'a'", "4"}, {"5", "'e'", "5"}});
}

TEST_F(BoundClipboardTest, AnAfterScrollThatFreesTheGridEndsTheMove) {
  FreeGridDuringMove(false,
                     {{"1", "'a'", "1"}, {"2", "'b'", "2"}, {"3", "'c'", "3"}, {"4", "'a'", "1"}, {"5", "'e'", "5"}});
}
