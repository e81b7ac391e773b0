// Data-aware mode over a real SQLite file: the body band follows the
// records, moving the current row moves the data set, edits reach the file
// (checked through a second connection), field texts and check states,
// blobs in the viewer, and handlers that free what the grid is using.

#include <memory>
#include <string>
#include <vector>

#include "controls/ViewBlobForm.h"
#include "gif/GIFImage.h"
#include "grid/SQLiteGridFixture.h"
#include "grid/VeltColumn.h"
#include "grid/data/GridDataLink.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Jpeg.h"

using namespace velt;

namespace {

using GridDataLinkTest = velt::testing::SQLiteGridFixture;

}  // namespace

TEST_F(GridDataLinkTest, ColumnsAndTheBandFollowTheDataSet) {
  int Refreshed = 0;
  Data->AfterRefresh = [&](plat::TDataSet*) { ++Refreshed; };
  OpenAndBind();
  ASSERT_EQ(Grid->GetCols(), 5) << "one column per visible field";
  EXPECT_EQ(Grid->Columns(2)->GetTitle()->GetCaption(), u"数量");
  EXPECT_EQ(Grid->Columns(4)->GetFieldName(), u"pic");
  EXPECT_EQ(Grid->GetRows(), 3);
  EXPECT_EQ(Grid->GetCellText(0, 1), u"a");
  EXPECT_EQ(Grid->GetCellText(1, 1), u"") << "a null string reads empty";
  EXPECT_EQ(Grid->GetCellText(1, 2), u"") << "a null integer reads its display text";
  EXPECT_EQ(Grid->GetCellText(2, 2), u"3");
  EXPECT_EQ(Grid->GetDBNo(2, 1), 2);
  EXPECT_EQ(Grid->GetDBNo(3, 1), -1);
  // Records added elsewhere show after a refresh; the band grows by one.
  File.Exec("INSERT INTO items(name) VALUES ('d')");
  Data->Refresh();
  EXPECT_EQ(Grid->GetRows(), 4);
  EXPECT_EQ(Grid->GetCellText(3, 1), u"d");
  EXPECT_EQ(Refreshed, 1) << "the application's handler still runs after the grid's";
  File.Exec("DELETE FROM items");
  Data->Refresh();
  EXPECT_EQ(Grid->GetRows(), 1) << "an empty data set still shows one body row";
  EXPECT_EQ(Grid->GetDBNo(0, 1), -1);
  Data->Close();
  EXPECT_EQ(Grid->GetRows(), 4) << "a closed data set shows four rows";
  plat::TSQLiteDataSet Forward(nullptr);
  Forward.SetDatabaseName(plat::Utf8ToUnicode(File.Path()));
  Forward.SetTableName(u"items");
  Forward.SetUnidirectional(true);
  plat::TDataSource ForwardSource(nullptr);
  ForwardSource.SetDataSet(&Forward);
  EXPECT_THROW(Grid->SetDataSource(&ForwardSource), plat::EDatabaseError);
  EXPECT_EQ(Grid->GetDataSource(), Source);
  Grid->SetDataSource(nullptr);
  Data->Open();
  Data->Refresh();
  EXPECT_EQ(Refreshed, 3) << "an unbound grid gives the handler back";
}

TEST_F(GridDataLinkTest, FooterCellsAndFormulasMoveWithTheBand) {
  Grid->SetTitleRows(1);
  Grid->SetFooterRows(1);
  Grid->Columns(0)->SetFieldName(u"name");
  Grid->Columns(1)->SetFieldName(u"qty");
  OpenAndBind();
  ASSERT_EQ(Grid->GetRows(), 5);
  Grid->Cells(0, 0)->SetText(u"Title");
  Grid->Cells(4, 0)->SetText(u"Total");
  Grid->Cells(4, 1)->SetText(u"=SUM(B2:B4)");
  Grid->Cells(0, 1)->SetText(u"=B5*2");  // the title reads the footer
  EXPECT_EQ(Grid->Cells(4, 1)->GetFormulaValue().AsDouble(), 4);
  Data->AppendRecord({plat::Variant(), plat::Variant(u"e"), plat::Variant(10)});
  ASSERT_EQ(Grid->GetRows(), 6);
  EXPECT_EQ(Grid->GetCellText(5, 0), u"Total") << "footer cells move down with the band";
  EXPECT_EQ(Grid->GetCellText(5, 1), u"=SUM(B2:B5)") << "the last body row stays the last";
  EXPECT_EQ(Grid->GetCellText(0, 1), u"=B6*2") << "a reference into the footer follows the footer";
  EXPECT_EQ(Grid->Cells(5, 1)->GetFormulaValue().AsDouble(), 14);
  EXPECT_EQ(Grid->Cells(0, 1)->GetFormulaValue().AsDouble(), 28);
  EXPECT_EQ(Grid->GetCellText(0, 0), u"Title");
  Data->First();
  Data->Delete();
  Data->Delete();
  ASSERT_EQ(Grid->GetRows(), 4);
  EXPECT_EQ(Grid->GetCellText(3, 1), u"=SUM(B2:B3)");
  EXPECT_EQ(Grid->Cells(3, 1)->GetFormulaValue().AsDouble(), 13);
  EXPECT_EQ(Db("SELECT count(*) FROM items"), "2");
}

TEST_F(GridDataLinkTest, MovingTheCurrentRowMovesTheDataSetWithoutEcho) {
  OpenAndBind();
  int Scrolls = 0;
  Data->AfterScroll = [&](plat::TDataSet*) { ++Scrolls; };
  ClickCell(2, 1);
  EXPECT_EQ(Data->GetRecNo(), 3);
  EXPECT_EQ(Grid->GetRow(), 2);
  EXPECT_EQ(Scrolls, 1) << "one move, not followed back and forth";
  Key(plat::VK_UP);
  EXPECT_EQ(Data->GetRecNo(), 2);
  Data->First();
  EXPECT_EQ(Grid->GetRow(), 0) << "the grid follows the data set";
  EXPECT_EQ(Grid->GetCol(), 1);
  // Rows moved by hand keep their records: the row of a record is found
  // through the record numbers the rows carry.
  ASSERT_TRUE(Grid->MoveRow(0, 1, 2));
  ASSERT_TRUE(Grid->GetSorted());
  EXPECT_EQ(Grid->GetRowByActiveRecord(0), 2);
  Data->Last();
  EXPECT_EQ(Grid->GetRow(), 1);
  Data->First();
  EXPECT_EQ(Grid->GetRow(), 2);
  EXPECT_EQ(Grid->GetCellText(2, 1), u"a");
  ClickCell(0, 1);
  EXPECT_EQ(Data->GetRecNo(), 2);
}

TEST_F(GridDataLinkTest, EditsReachTheFile) {
  OpenAndBind();
  ClickCell(0, 1);
  Type(u"apple");
  Key(plat::VK_RETURN);
  ClickCell(1, 1);  // leaving the record posts it
  EXPECT_EQ(Db("SELECT name FROM items WHERE id = 1"), "apple");
  // A write to a row that is not the current record posts that record and
  // leaves the current record where it was.
  EXPECT_EQ(Data->GetRecNo(), 2);
  Grid->SetCellText(2, 2, u"42");
  EXPECT_EQ(Db("SELECT qty FROM items WHERE id = 3"), "42");
  EXPECT_EQ(Data->GetRecNo(), 2);
  EXPECT_EQ(Data->GetState(), plat::dsBrowse);
  EXPECT_EQ(Grid->GetCellText(2, 2), u"42");
  // A text the field refuses leaves the file and the grid as they were.
  EXPECT_ANY_THROW(Grid->SetCellText(2, 2, u"many"));
  EXPECT_EQ(Db("SELECT qty FROM items WHERE id = 3"), "42");
  EXPECT_EQ(Data->GetRecNo(), 2);
  EXPECT_EQ(Data->GetState(), plat::dsBrowse);
}

TEST_F(GridDataLinkTest, CheckColumnsAndMasterCells) {
  Grid->Columns(0)->SetFieldName(u"flag");
  Grid->Columns(0)->SetValueChecked(u"Y");
  Grid->Columns(0)->SetValueUnChecked(u"N");
  Grid->SetTitleRows(1);
  OpenAndBind();
  EXPECT_EQ(Grid->GetCellType(1, 0), ctCheckBox);
  EXPECT_TRUE(Grid->GetCellChecked(1, 0));
  EXPECT_FALSE(Grid->GetCellChecked(2, 0));
  Grid->Columns(0)->SetValueUnChecked(u"Y");
  EXPECT_FALSE(Grid->GetCellChecked(1, 0)) << "equal values never show checked";
  // A second data set binds single cells of the title row by their own name.
  plat::TSQLiteDataSet Master(nullptr);
  Master.SetDatabaseName(plat::Utf8ToUnicode(File.Path()));
  Master.SetSQL(u"SELECT id, name FROM items WHERE id = 3");
  Master.Open();
  plat::TDataSource MasterSource(nullptr);
  MasterSource.SetDataSet(&Master);
  Grid->SetMasterDataSource(&MasterSource);
  Grid->Cells(0, 1)->SetFieldName(u"name");
  EXPECT_EQ(Grid->GetCellText(0, 1), u"c");
  Grid->Cells(0, 1)->SetText(u"master");
  Master.Post();
  EXPECT_EQ(Db("SELECT name FROM items WHERE id = 3"), "master");
  Grid->SetMasterDataSource(nullptr);
}

TEST_F(GridDataLinkTest, AFailedMoveLeavesTheGridFollowingItsDataSet) {
  File.Exec("CREATE TABLE strict(id INTEGER PRIMARY KEY, v INT CHECK (v > 0)); INSERT INTO strict(v) VALUES (1), (2), (3);");
  Data->SetTableName(u"strict");
  Data->Open();
  Grid->SetDataSource(Source);
  Data->Edit();
  Data->FieldByName(u"v")->SetAsInteger(-5);  // a post the file refuses
  EXPECT_ANY_THROW(Grid->SetActiveRecNo(3));
  EXPECT_FALSE(Data->ControlsDisabled()) << "the controls come back";
  Data->Cancel();
  Data->Last();
  EXPECT_EQ(Grid->GetRow(), 2) << "the grid still follows its data set";
  Data->Prior();
  EXPECT_EQ(Grid->GetRow(), 1);
}

TEST_F(GridDataLinkTest, BlobsShowInTheViewer) {
  // Pictures made here: a bitmap, its JPEG and GIF forms, the database
  // graphic (the bitmap behind an 8-byte header), a recorded EMF and bytes
  // of no picture.
  plat::TBitmap Bmp;
  Bmp.SetWidth(8);
  Bmp.SetHeight(6);
  Bmp.GetCanvas()->GetBrush()->SetColor(plat::clRed);
  Bmp.GetCanvas()->FillRect(plat::TRect(0, 0, 8, 6));
  auto Bytes = [](auto&& Save) {
    plat::TMemoryStream S;
    Save(&S);
    std::vector<unsigned char> B(static_cast<std::size_t>(S.GetSize()));
    S.SetPosition(0);
    S.ReadBuffer(B.data(), static_cast<int>(B.size()));
    return B;
  };
  auto BmpBytes = Bytes([&](plat::TStream* S) { Bmp.SaveToStream(S); });
  plat::TJPEGImage Jpeg;
  Jpeg.Assign(&Bmp);
  auto JpegBytes = Bytes([&](plat::TStream* S) { Jpeg.SaveToStream(S); });
  TGIFImage Gif;
  Gif.Assign(&Bmp);
  auto GifBytes = Bytes([&](plat::TStream* S) { Gif.SaveToStream(S); });
  std::vector<unsigned char> Paradox = {1, 0, 0, 1, 0, 0, 0, 0};
  const auto Size = static_cast<std::uint32_t>(BmpBytes.size());
  std::memcpy(Paradox.data() + 4, &Size, 4);
  Paradox.insert(Paradox.end(), BmpBytes.begin(), BmpBytes.end());
  plat::TMetafile Meta;
  Meta.SetWidth(8);
  Meta.SetHeight(6);
  {
    plat::TMetafileCanvas Rec(&Meta, nullptr);
    Rec.GetBrush()->SetColor(plat::clRed);
    Rec.FillRect(plat::TRect(0, 0, 8, 6));
  }
  auto Emf = Bytes([&](plat::TStream* S) { Meta.SaveToStream(S); });
  File.Exec("DELETE FROM items; INSERT INTO items(id, name) VALUES (1,'bmp'),(2,'jpg'),(3,'gif'),(4,'pdx'),(5,'emf'),(6,'junk'),(7,'empty');");
  File.PutBlob("items", "pic", 1, BmpBytes);
  File.PutBlob("items", "pic", 2, JpegBytes);
  File.PutBlob("items", "pic", 3, GifBytes);
  File.PutBlob("items", "pic", 4, Paradox);
  File.PutBlob("items", "pic", 5, Emf);
  File.PutBlob("items", "pic", 6, {'n', 'o', 'p', 'e'});
  File.PutBlob("items", "pic", 7, {});
  OpenAndBind();
  const int Pic = 4;
  EXPECT_TRUE(Grid->DataCellReadOnly(0, Pic)) << "a blob is edited in the viewer";
  EXPECT_FALSE(Grid->DataCellReadOnly(0, 1));
  EXPECT_TRUE(Grid->DataCellReadOnly(0, 0)) << "the rowid is the database's";
  Grid->SetAutoShowBlobField(true);
  struct Case {
    int Row;
    bool Picture;        // the viewer shows a picture
    bool DatabaseImage;  // the data-aware image shows it
    const char16_t* Label;
  };
  const Case Cases[] = {{0, true, false, nullptr},  {1, true, false, nullptr},       {2, true, false, nullptr},
                        {3, false, true, nullptr},  {4, true, false, nullptr}, {5, false, false, u"( Unknow )"},
                        {6, false, false, u"( Empty )"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Row);
    ClickCell(C.Row, Pic);
    ASSERT_EQ(Grid->GetRow(), C.Row);
    ASSERT_EQ(Grid->GetCol(), Pic);
    ASSERT_NE(frmViewBlob, nullptr);
    EXPECT_EQ(frmViewBlob->Image1->GetVisible(), C.Picture);
    EXPECT_EQ(frmViewBlob->DBImage1->GetVisible(), C.DatabaseImage);
    EXPECT_EQ(frmViewBlob->Panel1->GetVisible(), C.Label != nullptr);
    if (C.Label) {
      EXPECT_EQ(frmViewBlob->Panel1->GetCaption(), C.Label);
    }
    EXPECT_EQ(frmViewBlob->GetCaption(), u"pic");
    std::unique_ptr<plat::TGraphic> G(Grid->GetDBCellGraphic(C.Row, Pic));
    EXPECT_EQ(G != nullptr, C.Picture || C.DatabaseImage);
    if (G) {
      EXPECT_EQ(G->GetWidth(), 8);
    }
  }
  Grid->SetAutoShowBlobField(false);
  EXPECT_FALSE(frmViewBlob->GetVisible());
}

TEST_F(GridDataLinkTest, HandlersThatFreeTheSourceOrTheForm) {
  OpenAndBind();
  // A data set handler frees the data source while the grid follows a move.
  Data->AfterScroll = [&](plat::TDataSet*) {
    Data->AfterScroll = nullptr;
    delete Source;
    Source = nullptr;
  };
  ClickCell(2, 1);
  EXPECT_EQ(Grid->GetDataSource(), nullptr);
  EXPECT_EQ(Grid->GetDBNo(1, 1), -1);
  // A handler releases the form while the grid reacts to a data set change.
  Source = new plat::TDataSource(Form);
  Source->SetDataSet(Data);
  Grid->SetDataSource(Source);
  Data->AfterPost = [&](plat::TDataSet*) {
    Data->AfterPost = nullptr;
    Form->Release();
  };
  Grid->SetCellText(0, 1, u"x");
  Data->Post();
  plat::HeadlessHost::RunUntilIdle();
  Form = nullptr;  // released: the form freed the grid, the data set and its source
  EXPECT_EQ(Db("SELECT name FROM items WHERE id = 1"), "x");
}
