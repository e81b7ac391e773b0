// A grid holding private cells is saved, exported (with its pictures, new
// and into the workbook again) and read back from a form file with TMPDIR
// on a watched folder and umask 022: not one file is made there, what was
// written arrives whole, and the target's folder holds the target alone.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/classes/Filer.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Jpeg.h"
#include "spreadsheet/ExchangeFixture.h"

using namespace plat;

namespace velt::testing {
namespace {

std::string MakeFolder(const std::string& Stem) {
  std::string Tmpl = ::testing::TempDir() + Stem + "_XXXXXX";
  if (!::mkdtemp(Tmpl.data())) return {};
  return Tmpl;
}

std::vector<std::string> EntriesOf(const std::string& Dir) {
  std::vector<std::string> Out;
  if (DIR* D = ::opendir(Dir.c_str())) {
    while (dirent* E = ::readdir(D))
      if (std::strcmp(E->d_name, ".") && std::strcmp(E->d_name, "..")) Out.push_back(E->d_name);
    ::closedir(D);
  }
  return Out;
}

void RemoveFolder(const std::string& Dir) {
  for (const auto& N : EntriesOf(Dir)) ::unlink((Dir + "/" + N).c_str());
  ::rmdir(Dir.c_str());
}

class PrivateTempFilesTest : public ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    Tmp = MakeFolder("velt_watched_tmp");
    Out = MakeFolder("velt_private_docs");
    ASSERT_FALSE(Tmp.empty());
    ASSERT_FALSE(Out.empty());
    ::chmod(Out.c_str(), 0700);
    const char* Was = std::getenv("TMPDIR");
    HadTmpdir = Was != nullptr;
    if (Was) OldTmpdir = Was;
    ::setenv("TMPDIR", Tmp.c_str(), 1);
    OldMask = ::umask(022);
    Watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(Watch, 0);
    ASSERT_GE(::inotify_add_watch(Watch, Tmp.c_str(), IN_CREATE | IN_MOVED_TO), 0);
  }
  void TearDown() override {
    ::close(Watch);
    ::umask(OldMask);
    if (HadTmpdir) ::setenv("TMPDIR", OldTmpdir.c_str(), 1);
    else ::unsetenv("TMPDIR");
    RemoveFolder(Tmp);
    RemoveFolder(Out);
    ExchangeFixture::TearDown();
  }
  std::vector<std::string> CreatedInTmp() {
    std::vector<std::string> Names;
    alignas(inotify_event) char Buf[8192];
    for (ssize_t N; (N = ::read(Watch, Buf, sizeof Buf)) > 0;)
      for (ssize_t At = 0; At < N;) {
        auto* E = reinterpret_cast<inotify_event*>(Buf + At);
        Names.push_back(E->len ? E->name : "?");
        At += static_cast<ssize_t>(sizeof(inotify_event) + E->len);
      }
    return Names;
  }
  void FillSecrets() {
    Resize(40, 6);
    for (int r = 0; r < 40; ++r)
      for (int c = 0; c < 6; ++c) Text(r, c, U("secret " + std::to_string(r * 6 + c)));
  }
  std::string Tmp, Out, OldTmpdir;
  bool HadTmpdir = false;
  mode_t OldMask = 0;
  int Watch = -1;
};

TEST_F(PrivateTempFilesTest, SaveAndFormFileReadMakeNothingInTmpdir) {
  Show();
  FillSecrets();
  // The document: saved, then saved over.
  const std::string Doc = Out + "/cells.vgd";
  Grid->SaveToFile(U(Doc), true);
  Grid->Cells(3, 3)->SetText(u"changed secret");
  Grid->SaveToFile(U(Doc), true);
  TVeltGrid Other(Form);
  Other.SetParent(Form);
  Other.LoadFromFile(U(Doc));
  EXPECT_EQ(Other.Cells(3, 3)->GetText(), u"changed secret");
  EXPECT_EQ(Other.Cells(39, 5)->GetText(), u"secret 239");
  // The form file's property waits in a file until the end of loading.
  Grid->SetName(u"VeltGrid1");
  TMemoryStream FormFile;
  WriteComponentToStream(&FormFile, Grid);
  FormFile.SetPosition(0);
  TVeltGrid Copy(nullptr);
  ReadComponentFromStream(&FormFile, &Copy);
  EXPECT_EQ(Copy.Cells(39, 5)->GetText(), u"secret 239");

  EXPECT_EQ(CreatedInTmp(), std::vector<std::string>{});
  EXPECT_EQ(EntriesOf(Tmp), std::vector<std::string>{});
  EXPECT_EQ(EntriesOf(Out), std::vector<std::string>{"cells.vgd"}) << "nothing is left beside the target";
}

// A document whose cells hold pictures (a bitmap, a JPEG) loads them from
// its own bytes: no file is made in TMPDIR, and the pictures arrive whole.
TEST_F(PrivateTempFilesTest, PictureCellsLoadWithoutATemporaryFile) {
  Show();
  FillSecrets();
  TBitmap bmp;
  bmp.SetSize(12, 9);
  bmp.GetCanvas()->GetBrush()->SetColor(0x0000FF);
  bmp.GetCanvas()->FillRect(TRect(0, 0, 12, 9));
  Grid->Cells(1, 2)->GetGraphic()->SetGraphic(&bmp);
  TJPEGImage jpeg;
  jpeg.Assign(&bmp);
  Grid->Cells(2, 3)->GetGraphic()->SetGraphic(&jpeg);
  const std::string Doc = Out + "/pictures.vgd";
  Grid->SaveToFile(U(Doc), true);
  CreatedInTmp();
  TVeltGrid Other(Form);
  Other.SetParent(Form);
  Other.LoadFromFile(U(Doc));
  EXPECT_EQ(CreatedInTmp(), std::vector<std::string>{}) << "a picture cell's bytes passed through a named file";
  EXPECT_EQ(EntriesOf(Tmp), std::vector<std::string>{});
  TGraphic* Back = Other.Cells(1, 2)->GetGraphic()->GetGraphic();
  ASSERT_NE(dynamic_cast<TBitmap*>(Back), nullptr);
  EXPECT_EQ(Back->GetWidth(), 12);
  EXPECT_EQ(Back->GetHeight(), 9);
  EXPECT_EQ(static_cast<TBitmap*>(Back)->GetCanvas()->GetPixel(5, 4), static_cast<TColor>(0x0000FF));
  TGraphic* Photo = Other.Cells(2, 3)->GetGraphic()->GetGraphic();
  ASSERT_NE(dynamic_cast<TJPEGImage*>(Photo), nullptr);
  EXPECT_EQ(Photo->GetWidth(), 12);
  EXPECT_EQ(Photo->GetHeight(), 9);
  EXPECT_EQ(Other.Cells(39, 5)->GetText(), u"secret 239");
}

// The workbook, made with a cell's picture and exported into again: neither
// the workbook nor the picture is staged under a name in TMPDIR. The only
// names made there are the workbook library's own part files ("tmp.*"),
// which it makes 0600 with O_EXCL and unlinks at once.
TEST_F(PrivateTempFilesTest, ExportsStageNothingUnderAName) {
  Show();
  FillSecrets();
  TBitmap bmp;
  bmp.SetSize(12, 12);
  bmp.GetCanvas()->GetBrush()->SetColor(0x0000FF);
  bmp.GetCanvas()->FillRect(TRect(0, 0, 12, 12));
  Grid->Cells(1, 2)->GetGraphic()->SetGraphic(&bmp);
  const std::string Book = Out + "/cells.xlsx";
  ASSERT_TRUE(Grid->ExportToExcel(U(Book), u"", nullptr, false, nullptr, true, 0, u""));
  Grid->Cells(0, 0)->SetText(u"second export");
  ASSERT_TRUE(Grid->ExportToExcel(U(Book), u"", nullptr, false, nullptr, true, 0, u""));
  auto Read = Load(Book);
  EXPECT_EQ(Str(At(*Read, 0, 0, 0)), "second export");
  EXPECT_EQ(Str(At(*Read, 0, 39, 5)), "secret 239");
  EXPECT_EQ(Read->Sheets[0]->Pictures.size(), 1u);
  for (const auto& Name : CreatedInTmp()) EXPECT_EQ(Name.rfind("tmp.", 0), 0u) << Name;
  EXPECT_EQ(EntriesOf(Tmp), std::vector<std::string>{});
  EXPECT_EQ(EntriesOf(Out), std::vector<std::string>{"cells.xlsx"}) << "nothing is left beside the target";
  struct stat St;
  ASSERT_EQ(::stat(Book.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0644u) << "a new workbook is made as the umask asks";
}

}  // namespace
}  // namespace velt::testing
