#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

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

}  // namespace
}  // namespace velt::testing
