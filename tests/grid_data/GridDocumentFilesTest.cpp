#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "grid/VeltColumn.h"
#include "grid_data/DocumentFixture.h"
#include "platform/db/Fields.h"
#include "support/FileSizeLimit.h"
#include "platform/classes/Filer.h"
#include "platform/db/MemDataSet.h"
#include "platform/system/Exceptions.h"

namespace velt::testing {
namespace {

// A grid whose end of loading a test can call, as the form reader does.
class TLoadableGrid : public TVeltGrid {
 public:
  using TVeltGrid::TVeltGrid;
  using TCustomVeltGrid::Loaded;
};

class GridDocumentFilesTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    Show();
    std::string Tmpl = ::testing::TempDir() + "grid_files_XXXXXX";
    std::vector<char> Buf(Tmpl.begin(), Tmpl.end());
    Buf.push_back('\0');
    ASSERT_NE(::mkdtemp(Buf.data()), nullptr);
    Dir = Buf.data();
    Grid->SetRows(3);
    Grid->SetCols(3);
    Grid->Cells(1, 1)->SetText(u"saved");
  }
  // Other holds something of its own; Before is its document.
  void FillOther() {
    Other->SetRows(2);
    Other->SetCols(2);
    Other->Cells(1, 1)->SetText(u"keep me");
    Before = Save(Other);
  }
  Bytes Before;
  void TearDown() override {
    ::chmod(Dir.c_str(), 0700);
    std::system(("rm -rf '" + Dir + "'").c_str());
    DocumentFixture::TearDown();
  }
  plat::UnicodeString Path(const char* Name) const { return plat::Utf8ToUnicode(Dir + "/" + Name); }
  static Bytes FileBytes(const plat::UnicodeString& Name) {
    std::ifstream F(plat::UnicodeToUtf8(Name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
  }
  int Entries() const {
    int N = 0;
    DIR* D = ::opendir(Dir.c_str());
    while (dirent* E = ::readdir(D)) N += std::string(E->d_name) != "." && std::string(E->d_name) != "..";
    ::closedir(D);
    return N;
  }
  std::string Dir;
};

TEST_F(GridDocumentFilesTest, SaveToFileReplacesTheFileCompressed) {
  plat::UnicodeString Name = Path("doc.vgd");
  std::ofstream(plat::UnicodeToUtf8(Name)) << "an older file";
  Grid->SaveToFile(Name, true);
  Bytes B = FileBytes(Name);
  ASSERT_GT(B.size(), 13u);
  EXPECT_EQ(std::memcmp(B.data() + B.size() - 7, "Encrypt", 7), 0);
  EXPECT_EQ(B[4], 0x78);
  Other->LoadFromFile(Name);
  EXPECT_EQ(Other->Cells(1, 1)->GetText(), u"saved");
  EXPECT_EQ(Entries(), 1) << "no temporary file left";
  Other->LoadFromFile(Path("missing.vgd"));  // ignored
  EXPECT_EQ(Other->Cells(1, 1)->GetText(), u"saved");
}

TEST_F(GridDocumentFilesTest, AFailingSaveLeavesTheOldFileWhole) {
  plat::UnicodeString Name = Path("doc.vgd");
  Grid->SaveToFile(Name, true);
  Bytes Old = FileBytes(Name);
  // A handler that throws while the writer asks for progress.
  Grid->Cells(2, 2)->SetText(u"new");
  Grid->OnSaveProgress = [](plat::TObject*, int, int Pos) {
    if (Pos == 4) throw plat::EWriteError(u"disk full");
  };
  EXPECT_THROW(Grid->SaveToFile(Name, true), plat::EWriteError);
  EXPECT_EQ(FileBytes(Name), Old);
  EXPECT_EQ(Entries(), 1);
  Grid->OnSaveProgress = nullptr;
  if (::geteuid() != 0) {
    ::chmod(Dir.c_str(), 0500);
    EXPECT_THROW(Grid->SaveToFile(Name, true), plat::EFCreateError);
    ::chmod(Dir.c_str(), 0700);
    EXPECT_EQ(FileBytes(Name), Old);
  }
}

// A disk that fills part-way through the save, plain and compressed: the
// save raises, the old file keeps its bytes and no temporary file is left.
// With room enough, the same save goes through.
TEST_F(GridDocumentFilesTest, ADiskThatFillsDuringTheSaveKeepsTheOldFile) {
  plat::UnicodeString Name = Path("doc.vgd");
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 3; ++C) Grid->Cells(R, C)->SetText(u"cell text " + plat::IntToStr(R * 3 + C));
  Grid->SaveToFile(Name, true);
  const Bytes Old = FileBytes(Name);
  Grid->Cells(2, 2)->SetText(u"changed");
  for (bool Compress : {false, true})
    for (rlim_t Room : {rlim_t{0}, rlim_t{1}, rlim_t{100}, rlim_t{4000}, rlim_t{99999}}) {
      SCOPED_TRACE((Compress ? "compressed, room " : "plain, room ") + std::to_string(Room));
      bool Raised = false;
      {
        TFileSizeLimit Full(Room);
        try {
          Grid->SaveToFile(Name, Compress);
        } catch (const plat::Exception&) {
          Raised = true;
        }
      }
      EXPECT_TRUE(Raised);
      EXPECT_TRUE(FileBytes(Name) == Old);
      EXPECT_EQ(Entries(), 1) << "a temporary file was left";
    }
  {
    TFileSizeLimit Room(1 << 20);
    Grid->SaveToFile(Name, true);
  }
  Other->LoadFromFile(Name);
  EXPECT_EQ(Other->Cells(2, 2)->GetText(), u"changed");
  EXPECT_EQ(Entries(), 1);
}

TEST_F(GridDocumentFilesTest, GridCellsTravelsThroughFormFiles) {
  Grid->SetName(u"VeltGrid1");
  plat::TMemoryStream Form;
  plat::WriteComponentToStream(&Form, Grid);
  Form.SetPosition(0);
  TVeltGrid Copy(nullptr);
  plat::ReadComponentFromStream(&Form, &Copy);
  EXPECT_EQ(Copy.GetRows(), 3);
  EXPECT_EQ(Copy.Cells(1, 1)->GetText(), u"saved");
}

TEST_F(GridDocumentFilesTest, TheSecondReadBinaryDataWinsAndLoadedDropsTheFile) {
  auto* Target = new TLoadableGrid(Form);
  Target->SetParent(Form);
  Grid->Cells(0, 0)->SetText(u"first");
  plat::TMemoryStream A, B;
  Grid->WriteBinaryData(&A);
  Grid->Cells(0, 0)->SetText(u"second");
  Grid->WriteBinaryData(&B);
  Target->ReadBinaryData(&A);
  Target->ReadBinaryData(&B);
  EXPECT_EQ(Target->PeekCell(0, 0), nullptr) << "nothing is read before Loaded";
  Target->Loaded();
  EXPECT_EQ(Target->Cells(0, 0)->GetText(), u"second");
  Target->Cells(0, 0)->SetText(u"edited");
  Target->Loaded();  // nothing left to read
  EXPECT_EQ(Target->Cells(0, 0)->GetText(), u"edited");
}

TEST_F(GridDocumentFilesTest, LoadedReadsTheDocumentWhileTheDataSetHoldsRecords) {
  auto* Data = new plat::TMemDataSet(Form);
  Data->AddFieldDef(u"Name", plat::ftString, 20);
  Data->Open();
  Data->AppendRecord({plat::Variant(plat::UnicodeString(u"Zhang"))});
  auto* Source = new plat::TDataSource(Form);
  Source->SetDataSet(Data);
  auto* Target = new TLoadableGrid(Form);
  Target->SetParent(Form);
  plat::TMemoryStream Doc;
  Grid->SetTitleRows(2);  // the saved cell stands in the title band
  Grid->WriteBinaryData(&Doc);
  Target->SetDataSource(Source);
  // Straight loading is refused while the data set holds records.
  plat::ClearMessageBoxCalls();
  plat::TMemoryStream Plain;
  Grid->SaveToStream(&Plain, false, true);
  Target->LoadFromStream(&Plain);
  ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);
  EXPECT_EQ(plat::MessageBoxCalls()[0].text, u"连接数据库时不可以加载数据。");
  EXPECT_EQ(Target->PeekCell(1, 1), nullptr);
  // The form file's property is read all the same.
  Target->ReadBinaryData(&Doc);
  Target->Loaded();
  EXPECT_EQ(Target->Cells(1, 1)->GetText(), u"saved");
  EXPECT_EQ(Target->GetDataSource(), Source);
  EXPECT_EQ(Target->GetRows(), 3) << "the data set is applied again: the two title rows and its record";
}

// Columns made from a data set's fields, not by the user, keep following
// the data set after a form file's document was read into the grid: the
// source given a data set of another field brings its column.
TEST_F(GridDocumentFilesTest, ColumnsThatFollowTheDataSetStillFollowItAfterAFormFileLoad) {
  auto* Data = new plat::TMemDataSet(Form);
  Data->AddFieldDef(u"Name", plat::ftString, 20);
  Data->AddFieldDef(u"City", plat::ftString, 20);
  Data->Open();
  Data->AppendRecord({plat::Variant(plat::UnicodeString(u"Zhang")), plat::Variant(plat::UnicodeString(u"Xi'an"))});
  auto* Source = new plat::TDataSource(Form);
  Source->SetDataSet(Data);
  auto* Bound = new TLoadableGrid(Form);
  Bound->SetParent(Form);
  Bound->SetDataSource(Source);
  ASSERT_EQ(Bound->GetCols(), 2);
  ASSERT_FALSE(Bound->GetColumnUserDefined());
  plat::TMemoryStream Doc;
  Bound->WriteBinaryData(&Doc);
  auto* Target = new TLoadableGrid(Form);
  Target->SetParent(Form);
  Target->SetDataSource(Source);
  Target->ReadBinaryData(&Doc);
  Target->Loaded();
  EXPECT_FALSE(Target->GetColumnUserDefined());
  ASSERT_EQ(Target->GetCols(), 2);
  auto* Wider = new plat::TMemDataSet(Form);
  for (const char16_t* Name : {u"Name", u"City", u"Phone"}) Wider->AddFieldDef(Name, plat::ftString, 20);
  Data->Close();
  Source->SetDataSet(Wider);
  Wider->Open();
  ASSERT_EQ(Bound->GetCols(), 3);
  EXPECT_EQ(Target->GetCols(), 3);
  EXPECT_EQ(Target->Columns(2)->GetFieldName(), u"Phone");
}

// A file longer than any document (a sparse 4 GiB file: nothing is written)
// is refused from its size, before any of it is read; the grid keeps what
// it held. A document as long as the limit still loads, one byte more not.
TEST_F(GridDocumentFilesTest, AFileBeyondTheReadersLimitIsRefusedBeforeItIsRead) {
  FillOther();
  const plat::UnicodeString Huge = Path("huge.vgd");
  {
    // A valid head, then zeros up to 4 GiB.
    Bytes Head = Save(Grid);
    std::ofstream(plat::UnicodeToUtf8(Huge), std::ios::binary)
        .write(reinterpret_cast<const char*>(Head.data()), std::streamsize(Head.size()));
    ASSERT_EQ(::truncate(plat::UnicodeToUtf8(Huge).c_str(), std::int64_t{4} << 30), 0);
  }
  const long Peak = PeakResident();
  for (int Way = 0; Way < 2; ++Way) {
    SCOPED_TRACE(Way == 0 ? "LoadFromFile" : "LoadFromStream of the file");
    try {
      if (Way == 0) {
        Other->LoadFromFile(Huge);
      } else {
        plat::TFileStream F(Huge, plat::fmOpenRead | plat::fmShareDenyNone);
        Other->LoadFromStream(&F);
      }
      ADD_FAILURE() << "loaded";
    } catch (const plat::EReadError& E) {
      EXPECT_NE(E.Message().find(u"document size"), plat::UnicodeString::npos) << plat::UnicodeToUtf8(E.Message());
    }
  }
  EXPECT_LT(PeakResident() - Peak, 64L << 20) << "read before refusing";
  EXPECT_TRUE(Save(Other) == Before) << Difference(Before, Save(Other));

  const TGridDocumentLimits Saved = TGridDocumentReader::Limits();
  const Bytes Doc = Save(Grid);
  TGridDocumentReader::Limits().MaxDocumentSize = std::int64_t(Doc.size());
  Load(Other, Doc);
  EXPECT_EQ(Other->Cells(1, 1)->GetText(), u"saved");
  FillOther();
  Bytes Longer = Doc;
  Longer.push_back(0);
  EXPECT_THROW(Load(Other, Longer), plat::EReadError);
  TGridDocumentReader::Limits() = Saved;
  EXPECT_TRUE(Save(Other) == Before);
}

// The reader's two refusals (a bound data set holding records, bytes of no
// grid document) show a box for the grid's own load; a reader told to
// raise them raises the box's text instead, and shows nothing.
TEST_F(GridDocumentFilesTest, RefusalsRaiseForAReaderToldSo) {
  auto* Data = new plat::TMemDataSet(Form);
  Data->AddFieldDef(u"Name", plat::ftString, 20);
  Data->Open();
  Data->AppendRecord({plat::Variant(plat::UnicodeString(u"Zhang"))});
  auto* Source = new plat::TDataSource(Form);
  Source->SetDataSet(Data);
  auto* Bound = new TVeltGrid(Form);
  Bound->SetParent(Form);
  Bound->SetDataSource(Source);
  FillOther();
  const Bytes BoundBefore = Save(Bound);
  const struct {
    const char* Name;
    TVeltGrid* Target;
    Bytes Content;
    const char16_t* Text;
  } Cases[] = {
      {"bound with records", Bound, Save(Grid), u"连接数据库时不可以加载数据。"},
      {"zeros", Other, Bytes(64, 0), u"无效的数据格式"},
      {"empty", Other, Bytes(), u"无效的数据格式"},
      {"another magic", Other, {5, 0, 0, 0, 'A', 'B', 'C', 'D', 1, 2, 3, 4}, u"无效的数据格式"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    plat::TMemoryStream S;
    if (!C.Content.empty()) S.WriteBuffer(C.Content.data(), std::int64_t(C.Content.size()));
    plat::ClearMessageBoxCalls();
    C.Target->LoadFromStream(&S);
    ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);
    EXPECT_EQ(plat::MessageBoxCalls()[0].text, C.Text);
    plat::ClearMessageBoxCalls();
    TGridDocumentReader Reader(*C.Target);
    Reader.RaiseRefusals = true;
    try {
      Reader.Read(&S);
      ADD_FAILURE() << "read";
    } catch (const plat::EReadError& E) {
      EXPECT_EQ(E.Message(), C.Text);
    }
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
  }
  EXPECT_TRUE(Save(Other) == Before);
  EXPECT_TRUE(Save(Bound) == BoundBefore);
}

}  // namespace
}  // namespace velt::testing
