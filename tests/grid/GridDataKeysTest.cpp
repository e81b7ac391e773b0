// Keys, row deletes, merges and bookmarks of a grid over a real SQLite
// file: Down past the last record appends one, Up, Down and Escape drop a
// new record nothing was typed into, Ctrl+Delete deletes the record,
// DeleteRow keeps the rows that show records, the merge check keeps to the
// body, and the band's changes leave the data set's current record alone.
// Every write is checked through the file's own connection.

#include <string>

#include "grid/SQLiteGridFixture.h"
#include "grid/VeltColumn.h"
#include "grid/data/GridDataLink.h"

using namespace velt;

namespace {

class GridDataKeysTest : public velt::testing::SQLiteGridFixture {
 protected:
  void CtrlKey(plat::WORD Vk) { plat::HeadlessHost::KeyPress(Vk, plat::TShiftState{plat::ssCtrl}); }
  // Titles and footers around the records, columns bound by hand.
  void BindWithTitleAndFooter() {
    Grid->SetTitleRows(1);
    Grid->SetFooterRows(1);
    Grid->Columns(0)->SetFieldName(u"name");
    Grid->Columns(1)->SetFieldName(u"qty");
    OpenAndBind();
    Grid->Cells(0, 0)->SetText(u"Title");
    Grid->Cells(Grid->GetRows() - 1, 0)->SetText(u"Total");
    Grid->Cells(Grid->GetRows() - 1, 1)->SetText(u"=SUM(B2:B4)");
  }
  int Records() { return std::stoi(Db("SELECT count(*) FROM items")); }
};

}  // namespace

TEST_F(GridDataKeysTest, DownOnTheLastRecordAppendsOneAndUpOrEscapeDropsItUntouched) {
  Option(vgoAlwaysShowEditor, true);  // the arrows reach the grid from the editor
  OpenAndBind();
  ClickCell(2, 1);
  Key(plat::VK_DOWN);
  ASSERT_EQ(Data->GetState(), plat::dsInsert) << "a record, not a grid row";
  EXPECT_EQ(Grid->GetRows(), 4);
  EXPECT_EQ(Grid->GetRow(), 3);
  EXPECT_EQ(Grid->GetCol(), 1) << "the column stays";
  Key(plat::VK_DOWN);
  EXPECT_EQ(Grid->GetRows(), 4) << "nothing typed: no second new record";
  EXPECT_EQ(Data->GetState(), plat::dsInsert);
  Key(plat::VK_UP);
  EXPECT_NE(Data->GetState(), plat::dsInsert) << "Up drops the untouched record";
  EXPECT_EQ(Grid->GetRows(), 3);
  EXPECT_EQ(Grid->GetRow(), 2);
  EXPECT_EQ(Data->GetRecNo(), 3);
  EXPECT_EQ(Records(), 3);
  // Text typed into the new record is posted by the next Down, which
  // appends the next one; Escape drops that one.
  Key(plat::VK_DOWN);
  Type(u"d");
  Key(plat::VK_DOWN);
  EXPECT_EQ(Db("SELECT name FROM items WHERE id = 4"), "d");
  EXPECT_EQ(Data->GetState(), plat::dsInsert);
  EXPECT_EQ(Grid->GetRows(), 5);
  EXPECT_EQ(Grid->GetCellText(3, 1), u"d");
  Key(plat::VK_ESCAPE);
  EXPECT_EQ(Data->GetState(), plat::dsBrowse);
  EXPECT_EQ(Grid->GetRows(), 4);
  EXPECT_EQ(Records(), 4);
  EXPECT_EQ(Grid->GetRow(), 3);
  // Typed text is not dropped by Up either: it is posted.
  Key(plat::VK_DOWN);
  Type(u"e");
  Key(plat::VK_UP);
  EXPECT_EQ(Db("SELECT name FROM items WHERE id = 5"), "e");
  EXPECT_NE(Data->GetState(), plat::dsInsert);
  EXPECT_EQ(Grid->GetRows(), 5);
  EXPECT_EQ(Grid->GetRow(), 3);
  EXPECT_EQ(Data->GetRecNo(), 4);
}

TEST_F(GridDataKeysTest, TheFooterFollowsARecordAppendedByKey) {
  BindWithTitleAndFooter();
  ClickCell(3, 1);
  Type(u"7");          // typed into a closed cell: the arrows leave the editor
  Key(plat::VK_DOWN);  // posts the edit and appends, the footer moves down
  EXPECT_EQ(Db("SELECT qty FROM items WHERE id = 3"), "7");
  ASSERT_EQ(Grid->GetRows(), 6);
  EXPECT_EQ(Grid->GetRow(), 4);
  EXPECT_EQ(Grid->GetCellText(5, 0), u"Total");
  EXPECT_EQ(Grid->GetCellText(5, 1), u"=SUM(B2:B5)");
  EXPECT_TRUE(Grid->GetEditorMode()) << "the new record opens the editor";
  Type(u"10");
  Key(plat::VK_RETURN);  // stored in the field; Enter moves into the footer
  EXPECT_EQ(Grid->GetRow(), 5);
  Key(plat::VK_UP);      // back on a record: the new one is posted
  EXPECT_EQ(Db("SELECT qty FROM items WHERE id = 4"), "10");
  EXPECT_EQ(Grid->Cells(5, 1)->GetFormulaValue().AsDouble(), 18);
  EXPECT_EQ(Grid->GetCellText(0, 0), u"Title");
}

TEST_F(GridDataKeysTest, DownOnAReadOnlyQueryAppendsNothing) {
  Data->SetTableName(u"");
  Data->SetSQL(u"SELECT name, qty FROM items");
  Data->Open();
  Grid->SetDataSource(Source);
  ASSERT_EQ(Grid->GetRows(), 3);
  ClickCell(2, 0);
  Key(plat::VK_DOWN);
  EXPECT_EQ(Grid->GetRows(), 3) << "neither a record nor a grid row";
  EXPECT_EQ(Data->GetState(), plat::dsBrowse);
  EXPECT_EQ(Records(), 3);
}

TEST_F(GridDataKeysTest, DownFromARecordInsertedInTheMiddle) {
  OpenAndBind();
  ClickCell(1, 1);
  Key(plat::VK_INSERT);
  ASSERT_EQ(Data->GetState(), plat::dsInsert);
  ASSERT_EQ(Grid->GetRows(), 4);
  EXPECT_EQ(Grid->GetRow(), 1);
  // Enter closes the editor and moves down: it leaves the untouched record
  // for the record that was below it, which the dropped row's place now
  // shows.
  Key(plat::VK_RETURN);
  EXPECT_EQ(Data->GetState(), plat::dsBrowse);
  EXPECT_EQ(Grid->GetRows(), 3);
  EXPECT_EQ(Grid->GetRow(), 1);
  EXPECT_EQ(Data->GetRecNo(), 2);
  EXPECT_EQ(Records(), 3);
  // Typed into, the new record is posted by Down instead.
  Key(plat::VK_INSERT);
  Type(u"x");
  Key(plat::VK_RETURN);
  EXPECT_EQ(Data->GetState(), plat::dsBrowse);
  EXPECT_EQ(Records(), 4);
  EXPECT_EQ(Db("SELECT count(*) FROM items WHERE name = 'x'"), "1");
  EXPECT_EQ(Grid->GetRows(), 4);
}

TEST_F(GridDataKeysTest, CtrlDeleteDeletesTheRecordAndTheBandFollows) {
  BindWithTitleAndFooter();
  Option(vgoConfirmDelete, true);
  plat::PushMessageBoxAnswer(plat::IDCANCEL);
  ClickCell(1, 0);
  CtrlKey(plat::VK_DELETE);
  EXPECT_EQ(Records(), 3) << "the question was answered Cancel";
  plat::PushMessageBoxAnswer(plat::IDOK);
  CtrlKey(plat::VK_DELETE);
  EXPECT_EQ(Db("SELECT group_concat(id) FROM items"), "2,3");
  ASSERT_EQ(Grid->GetRows(), 4);
  EXPECT_EQ(Grid->GetCellText(3, 0), u"Total");
  EXPECT_EQ(Grid->GetCellText(3, 1), u"=SUM(B2:B3)");
  EXPECT_EQ(Grid->GetCellText(1, 1), u"");
  // A title row is no record: nothing goes.
  Option(vgoConfirmDelete, false);
  ClickCell(0, 1);
  CtrlKey(plat::VK_DELETE);
  EXPECT_EQ(Records(), 2);
  EXPECT_EQ(Grid->GetRows(), 4);
  // Deleting the new record being inserted drops it, the file untouched.
  ClickCell(2, 0);
  Key(plat::VK_DOWN);
  ASSERT_EQ(Data->GetState(), plat::dsInsert);
  CtrlKey(plat::VK_DELETE);
  EXPECT_EQ(Data->GetState(), plat::dsBrowse);
  EXPECT_EQ(Records(), 2);
  EXPECT_EQ(Grid->GetRows(), 4);
}

TEST_F(GridDataKeysTest, DeleteRowKeepsRecordRowsAndShrinksTitlesAndFooters) {
  BindWithTitleAndFooter();
  ASSERT_EQ(Grid->GetRows(), 5);
  // A row added inside the band shows no record; the rows below keep theirs.
  Grid->InsertRow(2, 1, false);
  ASSERT_EQ(Grid->GetRows(), 6);
  EXPECT_EQ(Grid->GetCellText(2, 0), u"");
  EXPECT_EQ(Grid->GetDBNo(2, 0), -1);
  EXPECT_EQ(Grid->GetCellText(4, 0), u"c");
  ClickCell(4, 0);
  EXPECT_EQ(Data->GetRecNo(), 3);
  Grid->DeleteRow(2);  // it shows no record: it goes
  ASSERT_EQ(Grid->GetRows(), 5);
  EXPECT_EQ(Grid->GetCellText(3, 0), u"c");
  Grid->DeleteRow(2);
  EXPECT_EQ(Grid->GetRows(), 5) << "a row showing a record stays";
  EXPECT_EQ(Grid->GetCellText(2, 0), u"");
  EXPECT_EQ(Records(), 3);
  Grid->DeleteRow(0);
  EXPECT_EQ(Grid->GetTitleRows(), 0);
  ASSERT_EQ(Grid->GetRows(), 4);
  EXPECT_EQ(Grid->GetCellText(0, 0), u"a");
  EXPECT_EQ(Grid->GetCellText(3, 1), u"=SUM(B1:B3)") << "references moved up with the rows";
  Grid->DeleteRows(1, 10);  // the records stay, the footer goes
  EXPECT_EQ(Grid->GetFooterRows(), 0);
  ASSERT_EQ(Grid->GetRows(), 3);
  // The band still follows the records with the new counts.
  Data->AppendRecord({plat::Variant(), plat::Variant(u"d")});
  ASSERT_EQ(Grid->GetRows(), 4);
  EXPECT_EQ(Grid->GetCellText(3, 0), u"d");
  EXPECT_EQ(Records(), 4);
}

TEST_F(GridDataKeysTest, MergedTitlesAndFootersDoNotStopASort) {
  Grid->SetTitleRows(2);
  Grid->SetFooterRows(1);
  Grid->Columns(0)->SetFieldName(u"name");
  Grid->Columns(1)->SetFieldName(u"qty");
  OpenAndBind();
  ASSERT_EQ(Grid->GetRows(), 6);
  Grid->MergeCells(0, 0, 1, 0);  // a title two rows high
  Grid->MergeCells(5, 0, 5, 1);  // a footer two columns wide
  Grid->Cells(5, 0)->SetText(u"Total");
  Grid->Sort(1, false);
  EXPECT_TRUE(plat::MessageBoxCalls().empty()) << "only the records' rows are checked";
  EXPECT_EQ(Grid->GetCellText(2, 1), u"3");
  EXPECT_EQ(Grid->GetCellText(3, 1), u"1");
  EXPECT_EQ(Grid->GetCellText(4, 1), u"");
  EXPECT_EQ(Grid->GetCellText(5, 0), u"Total");
  // A merge across body rows still stops it.
  Grid->MergeCells(2, 2, 3, 2);
  Grid->Sort(1, true);
  EXPECT_EQ(plat::MessageBoxCalls().size(), 1u);
  EXPECT_EQ(Grid->GetCellText(2, 1), u"3");
}

TEST_F(GridDataKeysTest, TextTypedIntoARecordIsPostedBeforeARefresh) {
  OpenAndBind();
  ClickCell(1, 1);
  Type(u"b");
  File.Exec("INSERT INTO items(name) VALUES ('d')");
  Data->Refresh();
  EXPECT_EQ(Db("SELECT name FROM items WHERE id = 2"), "b");
  EXPECT_EQ(Grid->GetRows(), 4);
  EXPECT_EQ(Grid->GetCellText(1, 1), u"b");
}

TEST_F(GridDataKeysTest, TheBandChangingLeavesTheCurrentRecordWhereItWas) {
  Grid->SetTitleRows(1);
  Grid->Columns(0)->SetFieldName(u"name");
  OpenAndBind();
  ClickCell(2, 0);
  ASSERT_EQ(Data->GetRecNo(), 2);
  // Text typed into a title cell is committed while the band is laid out
  // anew for a record added elsewhere; the commit's handler moves the data
  // set.
  ClickCell(0, 1);
  Type(u"Heading");
  int Moves = 0;
  Grid->OnAfterEdit = [&](plat::TObject*, int, int) {
    ++Moves;
    Data->Last();
  };
  File.Exec("INSERT INTO items(name) VALUES ('d')");
  Data->Refresh();
  EXPECT_EQ(Moves, 1);
  EXPECT_EQ(Grid->GetRows(), 5);
  EXPECT_EQ(Grid->GetCellText(0, 1), u"Heading") << "the title keeps the text typed into it";
  EXPECT_EQ(Data->GetRecNo(), 2) << "the current record came back";
  EXPECT_EQ(Grid->GetRow(), 2);
  // A failing handler: the record comes back all the same, and the grid
  // goes on following its data set.
  Grid->OnAfterEdit = [&](plat::TObject*, int, int) {
    Data->Last();
    throw plat::Exception(u"handler failed");
  };
  ClickCell(0, 1);
  Type(u"Again");
  File.Exec("INSERT INTO items(name) VALUES ('e')");
  EXPECT_ANY_THROW(Data->Refresh());
  Grid->OnAfterEdit = nullptr;
  EXPECT_EQ(Data->GetRecNo(), 2);
  EXPECT_FALSE(Data->ControlsDisabled());
  Data->Refresh();
  EXPECT_EQ(Grid->GetRows(), 6);
  Data->Last();
  EXPECT_EQ(Grid->GetRow(), 5);
  Data->First();
  EXPECT_EQ(Grid->GetRow(), 1);
}
