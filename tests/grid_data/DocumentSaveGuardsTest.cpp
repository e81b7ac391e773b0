// What a save may and may not leave: a document the reader would refuse
// for its size is refused before the target changes, plain or compressed,
// in memory or in a file; a save killed half-way leaves no copy of the
// document beside its target; and a load keeps the document's own mark of
// columns defined by the user, so a load and a save change no byte.

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/zlib_Veltlib.h"
#include "grid_data/DocumentFixture.h"

namespace velt::testing {
namespace {

class DocumentSaveGuardsTest : public DocumentFixture {
 protected:
  void TearDown() override {
    TGridDocumentWriter::MaxDocumentSize() = SavedLimit;
    TGridDocumentReader::Limits().MaxDocumentSize = SavedReaderLimit;
    DocumentFixture::TearDown();
  }
  void Fill(int Rows, int Cols) {
    Grid->SetRows(Rows);
    Grid->SetCols(Cols);
    for (int R = 0; R < Rows; ++R)
      for (int C = 0; C < Cols; ++C)
        Grid->Cells(R, C)->SetText(u"secret " + plat::IntToStr(R) + u"/" + plat::IntToStr(C));
  }
  static Bytes FileBytes(const std::string& Path) {
    std::FILE* F = std::fopen(Path.c_str(), "rb");
    Bytes Out;
    if (!F) return Out;
    for (int C; (C = std::fgetc(F)) != EOF;) Out.push_back(static_cast<std::uint8_t>(C));
    std::fclose(F);
    return Out;
  }
  static void WriteFile(const std::string& Path, const Bytes& B) {
    std::FILE* F = std::fopen(Path.c_str(), "wb");
    ASSERT_NE(F, nullptr);
    std::fwrite(B.data(), 1, B.size(), F);
    std::fclose(F);
  }
  static std::string NewFolder(const char* Name) {
    std::string Tmpl = ::testing::TempDir() + Name + "_XXXXXX";
    return ::mkdtemp(Tmpl.data()) ? Tmpl : std::string();
  }
  static std::vector<std::string> Entries(const std::string& Dir) {
    std::vector<std::string> Out;
    if (DIR* D = ::opendir(Dir.c_str())) {
      while (dirent* E = ::readdir(D))
        if (std::strcmp(E->d_name, ".") && std::strcmp(E->d_name, "..")) Out.push_back(E->d_name);
      ::closedir(D);
    }
    return Out;
  }
  static void RemoveFolder(const std::string& Dir) {
    for (const auto& N : Entries(Dir)) ::unlink((Dir + "/" + N).c_str());
    ::rmdir(Dir.c_str());
  }
  std::int64_t SavedLimit = TGridDocumentWriter::MaxDocumentSize();
  std::int64_t SavedReaderLimit = TGridDocumentReader::Limits().MaxDocumentSize;
};

// The size limit, lowered so that a document of a few kilobytes stands for
// one of 2 GiB: at the limit the document is written and the reader at the
// same limit takes it; one byte over it, the save raises and the target keeps its bytes,
// whether it is a memory stream holding a document already, a file stream
// on an existing document, or a file the grid saves itself.
TEST_F(DocumentSaveGuardsTest, ADocumentTheReaderWouldRefuseIsRefusedBeforeTheTargetChanges) {
  // Left alone, the writer stores what the reader takes.
  EXPECT_EQ(TGridDocumentWriter::MaxDocumentSize(), TGridDocumentReader::Limits().MaxDocumentSize);
  Fill(20, 4);
  const Bytes Plain = Save(Grid, false), Packed = Save(Grid, true);
  const std::int64_t PlainSize = static_cast<std::int64_t>(Plain.size());
  const std::int64_t Body = PlainSize - 7;
  Other->SetRows(2);
  Other->SetCols(2);
  Other->Cells(0, 0)->SetText(u"old");
  const Bytes Old = Save(Other, false);
  const std::string File = NewFolder("velt_save_guard") + "/doc.vgd";

  struct TCase {
    bool Compress;
    std::int64_t Limit;
    bool Refused;
  };
  const TCase Cases[] = {
      {false, PlainSize, false}, {false, PlainSize - 1, true}, {true, Body, false}, {true, Body - 1, true}};
  for (const TCase& T : Cases) {
    SCOPED_TRACE(std::string(T.Compress ? "compressed" : "plain") + ", limit " + std::to_string(T.Limit));
    TGridDocumentWriter::MaxDocumentSize() = T.Limit;
    // The reader at the same limit: what is written, it takes.
    TGridDocumentReader::Limits().MaxDocumentSize = T.Limit;
    // A memory stream that holds a document already, read from the middle.
    plat::TMemoryStream Memory;
    Memory.WriteBuffer(Old.data(), static_cast<std::int64_t>(Old.size()));
    Memory.SetPosition(5);
    // A file stream on an existing document.
    WriteFile(File, Old);
    bool MemoryRaised = false, FileRaised = false, SaveToFileRaised = false;
    try {
      Grid->SaveToStream(&Memory, T.Compress, true);
    } catch (const plat::Exception&) {
      MemoryRaised = true;
    }
    {
      plat::TFileStream F(plat::Utf8ToUnicode(File), plat::fmOpenReadWrite);
      try {
        Grid->SaveToStream(&F, T.Compress, true);
      } catch (const plat::Exception&) {
        FileRaised = true;
      }
    }
    EXPECT_EQ(MemoryRaised, T.Refused);
    EXPECT_EQ(FileRaised, T.Refused);
    const Bytes InMemory = StreamBytes(Memory), InFile = FileBytes(File);
    if (T.Refused) {
      EXPECT_TRUE(InMemory == Old) << Difference(Old, InMemory);
      EXPECT_EQ(Memory.GetPosition(), 5);
      EXPECT_TRUE(InFile == Old) << Difference(Old, InFile);
    } else {
      const Bytes& Want = T.Compress ? Packed : Plain;
      EXPECT_TRUE(InMemory == Want) << Difference(Want, InMemory);
      EXPECT_TRUE(InFile == Want) << Difference(Want, InFile);
      // What was written, the reader takes.
      Other->SetRows(1);
      Load(Other, InFile);
      EXPECT_EQ(Other->GetRows(), 20);
      EXPECT_EQ(Other->Cells(19, 3)->GetText(), u"secret 19/3");
    }
    if (T.Compress) {
      WriteFile(File, Old);
      try {
        Grid->SaveToFile(plat::Utf8ToUnicode(File), true);
      } catch (const plat::Exception&) {
        SaveToFileRaised = true;
      }
      EXPECT_EQ(SaveToFileRaised, T.Refused);
      const Bytes Saved = FileBytes(File);
      EXPECT_TRUE(Saved == (T.Refused ? Old : Packed)) << Difference(T.Refused ? Old : Packed, Saved);
    }
  }
  TGridDocumentWriter::MaxDocumentSize() = SavedLimit;
  TGridDocumentReader::Limits().MaxDocumentSize = SavedReaderLimit;
  const std::string Folder = File.substr(0, File.rfind('/'));
  EXPECT_EQ(Entries(Folder), std::vector<std::string>{"doc.vgd"});
  RemoveFolder(Folder);
}

// A compressed save killed half-way through its cells: the target keeps
// its old bytes, and no file beside it or in the temporary folder holds
// anything of the document (the temporary beside the target is only ever
// given compressed bytes, after the whole document was written aside).
TEST_F(DocumentSaveGuardsTest, ASaveKilledHalfWayLeavesNoCopyBesideTheTarget) {
  Fill(200, 5);
  const std::string Folder = NewFolder("velt_killed_save"), Temp = NewFolder("velt_killed_tmp");
  ASSERT_FALSE(Folder.empty());
  ASSERT_FALSE(Temp.empty());
  const std::string Target = Folder + "/doc.vgd";
  const Bytes Old = {'o', 'l', 'd'};
  WriteFile(Target, Old);
  const char* WasTmp = std::getenv("TMPDIR");
  const std::string OldTmp = WasTmp ? WasTmp : "";
  ::setenv("TMPDIR", Temp.c_str(), 1);
  int Pipe[2];
  ASSERT_EQ(::pipe(Pipe), 0);
  pid_t Child = ::fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    ::close(Pipe[0]);
    // Half-way through the cells the child tells the parent and waits to
    // be killed.
    Grid->OnSaveProgress = [&](plat::TObject*, int, int Pos) {
      if (Pos != 600) return;
      char B = 1;
      if (::write(Pipe[1], &B, 1) != 1) ::_exit(3);
      for (;;) ::pause();
    };
    try {
      Grid->SaveToFile(plat::Utf8ToUnicode(Target), true);
    } catch (...) {
    }
    ::_exit(2);
  }
  ::close(Pipe[1]);
  char B = 0;
  const bool Reached = ::read(Pipe[0], &B, 1) == 1;
  ::close(Pipe[0]);
  ::kill(Child, SIGKILL);
  int Status = 0;
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  if (WasTmp) ::setenv("TMPDIR", OldTmp.c_str(), 1);
  else ::unsetenv("TMPDIR");
  ASSERT_TRUE(Reached) << "the child did not reach the cells";
  EXPECT_TRUE(WIFSIGNALED(Status));
  EXPECT_TRUE(FileBytes(Target) == Old);
  for (const auto& N : Entries(Folder)) {
    if (N == "doc.vgd") continue;
    struct stat St;
    ASSERT_EQ(::stat((Folder + "/" + N).c_str(), &St), 0);
    EXPECT_EQ(St.st_size, 0) << N << " beside the target holds " << St.st_size << " bytes";
  }
  EXPECT_EQ(Entries(Temp), std::vector<std::string>{});
  RemoveFolder(Folder);
  RemoveFolder(Temp);
}

// Columns the user defined and columns generated from a data set keep
// their mark through a save and a load: the loaded grid saves the same
// bytes, and one whose columns follow its data set still does.
TEST_F(DocumentSaveGuardsTest, TheMarkOfColumnsDefinedByTheUserSurvivesALoad) {
  for (bool UserDefined : {false, true}) {
    SCOPED_TRACE(UserDefined ? "defined by the user" : "not defined by the user");
    Grid->SetRows(3);
    Grid->SetCols(3);
    Grid->Cells(1, 1)->SetText(u"x");
    if (UserDefined) Grid->Columns(1)->SetFieldName(u"amount");
    ASSERT_EQ(Grid->GetColumnUserDefined(), UserDefined);
    const Bytes First = Save(Grid);
    // The other grid's own mark is the opposite one before the load.
    Other->SetRows(1);
    Other->SetCols(1);
    if (!UserDefined) Other->Columns(0)->SetFieldName(u"other");
    ASSERT_EQ(Other->GetColumnUserDefined(), !UserDefined);
    Load(Other, First);
    EXPECT_EQ(Other->GetColumnUserDefined(), UserDefined);
    const Bytes Again = Save(Other);
    EXPECT_TRUE(Again == First) << Difference(First, Again);
    Load(Other, Save(Grid, true));
    EXPECT_EQ(Other->GetColumnUserDefined(), UserDefined);
  }
}

}  // namespace
}  // namespace velt::testing
