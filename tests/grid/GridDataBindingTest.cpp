// The grid's data binding on its own: a grid that never gets a window,
// bound to a table of a real SQLite file. The binding maps rows to records,
// keeps the band's title and footer rows apart, lets the designer set its
// source aside without touching the link, and gives the data set its
// refresh handler back when the grid goes.

#include <gtest/gtest.h>

#include <memory>

#include "grid/RivaZarov.h"
#include "grid/data/GridDataBinding.h"
#include "platform/db/DB.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/WinApi.h"
#include "support/SQLiteFile.h"

using namespace velt;

namespace {

class GridDataBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::HeadlessHost::Use();
    plat::ResetWindowSystem();
    File.Exec(
        "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, qty INT);"
        "INSERT INTO items(name, qty) VALUES ('a', 1), ('b', 2), ('c', 3);");
    Data = std::make_unique<plat::TSQLiteDataSet>(nullptr);
    Data->SetDatabaseName(plat::Utf8ToUnicode(File.Path()));
    Data->SetTableName(u"items");
    Source = std::make_unique<plat::TDataSource>(nullptr);
    Source->SetDataSet(Data.get());
    Grid = std::make_unique<TVeltGrid>(nullptr);
  }
  void TearDown() override {
    Grid.reset();
    plat::HeadlessHost::RunUntilIdle();
    plat::ResetWindowSystem();
  }
  TGridDataBinding& Binding() { return Grid->DataBinding(); }

  testsupport::TSQLiteFile File;
  std::unique_ptr<plat::TSQLiteDataSet> Data;
  std::unique_ptr<plat::TDataSource> Source;
  std::unique_ptr<TVeltGrid> Grid;
};

}  // namespace

TEST_F(GridDataBindingTest, RowsMapToRecordsWithoutAWindow) {
  Data->Open();
  Grid->SetDataSource(Source.get());
  ASSERT_FALSE(Grid->HandleAllocated());
  EXPECT_EQ(Binding().GetDataSource(), Source.get());
  EXPECT_EQ(Binding().BodyDataSet(), Data.get());
  EXPECT_TRUE(Binding().IsBodyLink(Grid->DataBinding().GetDataLink()));
  EXPECT_FALSE(Binding().IsBodyLink(Grid->DataBinding().GetMasterDataLink()));
  ASSERT_EQ(Grid->GetCols(), 3) << "one column per visible field";
  // Without a window the band keeps its four rows; three show records.
  ASSERT_EQ(Grid->GetRows(), 4);
  struct {
    int Row, Col, Rec;
  } Cases[] = {{0, 1, 0}, {2, 2, 2}, {3, 1, -1}, {-1, 1, -1}, {1, 3, -1}};
  for (const auto& C : Cases) {
    EXPECT_EQ(Binding().GetDBNo(C.Row, C.Col), C.Rec) << C.Row << "," << C.Col;
    EXPECT_EQ(Grid->GetDBNo(C.Row, C.Col), C.Rec) << "the grid forwards";
  }
  EXPECT_EQ(Binding().GetCellText(0, 1), u"a");
  EXPECT_EQ(Binding().GetCellText(2, 2), u"3");
  EXPECT_EQ(Binding().GetRowByActiveRecord(1), 1);
  EXPECT_EQ(Binding().GetActiveRow(2), 3) << "1-based record of a body row";
  EXPECT_EQ(Binding().FindField(u"qty"), Data->FieldByName(u"qty"));
  EXPECT_EQ(Binding().FindField(u"nothing"), nullptr);
}

TEST_F(GridDataBindingTest, TitleAndFooterRowsLeaveTheBandAndMayGo) {
  Data->Open();
  Grid->SetDataSource(Source.get());
  Grid->SetTitleRows(1);
  Grid->SetFooterRows(1);
  const int Rows = Grid->GetRows();
  EXPECT_EQ(Binding().GetDBNo(0, 1), -1) << "a title row shows no record";
  EXPECT_EQ(Binding().GetDBNo(1, 1), 0);
  EXPECT_EQ(Binding().GetDBNo(Rows - 1, 1), -1) << "a footer row shows no record";
  EXPECT_TRUE(Binding().InDBBody(1));
  EXPECT_FALSE(Binding().InDBBody(0));
  // A record's row stays; a title or footer row may go and takes its count.
  EXPECT_FALSE(Binding().DeletableInData(1));
  EXPECT_EQ(Grid->GetTitleRows(), 1);
  EXPECT_TRUE(Binding().DeletableInData(0));
  EXPECT_EQ(Grid->GetTitleRows(), 0);
  EXPECT_TRUE(Binding().DeletableInData(Rows - 1));
  EXPECT_EQ(Grid->GetFooterRows(), 0);
}

TEST_F(GridDataBindingTest, TheDesignerSetsTheSourceAsideWithoutTheLink) {
  Data->Open();
  Grid->SetDataSource(Source.get());
  plat::TDataSource* Old = Binding().SwapDataSourceField(nullptr);
  EXPECT_EQ(Old, Source.get());
  EXPECT_EQ(Grid->GetDataSource(), nullptr);
  EXPECT_EQ(Grid->DataBinding().GetDataLink()->GetDataSource(), Source.get()) << "the link stays bound";
  EXPECT_EQ(Binding().SwapDataSourceField(Old), nullptr);
  EXPECT_EQ(Grid->GetDataSource(), Source.get());
  EXPECT_EQ(Binding().GetDBNo(1, 1), 1);
}

TEST_F(GridDataBindingTest, TheRefreshHandlerComesBackWhenTheGridGoes) {
  int Refreshed = 0;
  Data->AfterRefresh = [&](plat::TDataSet*) { ++Refreshed; };
  Data->Open();
  Grid->SetDataSource(Source.get());
  Data->Refresh();
  EXPECT_EQ(Refreshed, 1) << "the grid's handler chains to the application's";
  Grid.reset();
  File.Exec("INSERT INTO items(name) VALUES ('d')");
  Data->Refresh();
  EXPECT_EQ(Refreshed, 2) << "after the grid went, the application's handler alone runs";
  EXPECT_EQ(Data->GetRecordCount(), 4);
}

// The editor's side of the binding: the field behind a position, the
// opening (the field's text, the data set in edit state), the live store
// (only marks the link) and the commit (writes a differing text and clears
// the mark); the database holds exactly what was committed.
TEST_F(GridDataBindingTest, TheEditorsBoundFieldOpensMarksAndWrites) {
  Data->Open();
  Grid->SetDataSource(Source.get());
  ASSERT_FALSE(Grid->HandleAllocated());
  EXPECT_EQ(Binding().BoundField(1, 1), Data->FieldByName(u"name"));
  EXPECT_EQ(Binding().BoundField(2, 2), Data->FieldByName(u"qty"));
  EXPECT_EQ(Binding().BoundField(3, 1), nullptr) << "a row without a record";
  EXPECT_EQ(Binding().BoundField(-1, 1), nullptr);
  EXPECT_EQ(Binding().BoundField(1, 3), nullptr);

  Binding().SetActiveRecNo(2);
  EXPECT_EQ(Binding().FieldTextForEdit(1, 1), u"b");
  EXPECT_EQ(Data->GetState(), plat::dsBrowse);
  Binding().BeginFieldEdit(1, 1);
  EXPECT_EQ(Data->GetState(), plat::dsEdit);
  EXPECT_FALSE(Grid->DataBinding().GetDataLink()->GetModified());
  struct {
    const char16_t* Text;
    bool Write;
    bool Modified;     // the link's mark afterwards
    const char* Field;  // the field's text afterwards
  } Steps[] = {
      {u"b", true, false, "b"},       // the same text: nothing written, nothing marked
      {u"bee", false, true, "b"},     // live: marked only
      {u"bee", true, false, "bee"},   // commit: written, mark cleared
      {u"bee", false, false, "bee"},  // live again, no difference
  };
  for (const auto& S : Steps) {
    Binding().StoreEditedText(1, 1, S.Text, S.Write);
    EXPECT_EQ(Grid->DataBinding().GetDataLink()->GetModified(), S.Modified)
        << plat::UnicodeToUtf8(S.Text) << " " << S.Write;
    EXPECT_EQ(plat::UnicodeToUtf8(Data->FieldByName(u"name")->GetAsString()), S.Field);
  }
  Data->Post();
  EXPECT_EQ(File.Rows("SELECT name, qty FROM items ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"a", "1"}, {"bee", "2"}, {"c", "3"}}));
}

// A data set's BeforeEdit that frees the grid while the editor opens: the
// binding goes with the grid and touches neither afterwards.
TEST_F(GridDataBindingTest, AGridFreedAsTheFieldOpensIsNotTouched) {
  Data->Open();
  Grid->SetDataSource(Source.get());
  Data->BeforeEdit = [this](plat::TDataSet*) { Grid.reset(); };
  TGridDataBinding& B = Binding();
  EXPECT_EQ(B.FieldTextForEdit(0, 1), u"a");
  B.BeginFieldEdit(0, 1);
  EXPECT_EQ(Grid, nullptr);
  EXPECT_EQ(Data->GetState(), plat::dsEdit);
  Data->BeforeEdit = nullptr;
  Data->Cancel();
  EXPECT_EQ(File.Rows("SELECT name FROM items ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"a"}, {"b"}, {"c"}}));
}
