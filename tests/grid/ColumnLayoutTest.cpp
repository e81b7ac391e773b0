// The column layout store: widths saved to and loaded from an INI file
// section or a registry key.

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "grid/GridFixture.h"
#include "support/FileSizeLimit.h"
#include "platform/classes/IniFiles.h"
#include "platform/system/Exceptions.h"

using namespace velt;
using velt::testing::GridFixture;
using plat::UnicodeString;
namespace fs = std::filesystem;

namespace {

using velt::testing::TFileSizeLimit;

// Gives a test its own directory, named after the process id so that parallel runs stay apart, and
// points XDG_CONFIG_HOME into it, so that code following that variable keeps its files out of the
// user's configuration.
class ColumnLayoutTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Dir = fs::temp_directory_path() / ("velt_layout_" + std::to_string(::getpid()));
    // A directory left by an earlier process with the same id would bring old settings into the
    // test.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    ::setenv("XDG_CONFIG_HOME", (Dir / "config").c_str(), 1);
    File = plat::Utf8ToUnicode((Dir / "layout.ini").string());
  }
  void TearDown() override {
    GridFixture::TearDown();
    ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(Dir);
  }
  fs::path Dir;
  UnicodeString File;
};

}  // namespace

TEST_F(ColumnLayoutTest, SavingReplacesTheSectionAndLoadingSetsTheColumnsThereAre) {
  for (TLocation Where : {slIniFile, slRegistry}) {
    SCOPED_TRACE(Where == slIniFile ? "INI file" : "registry");
    UnicodeString Path = Where == slIniFile ? File : UnicodeString(u"Software\\Velt\\Tests");
    {
      std::unique_ptr<plat::TStoredIniFile> Store;
      if (Where == slIniFile)
        Store = std::make_unique<plat::TIniFile>(Path);
      else
        Store = std::make_unique<plat::TRegistryIniFile>(Path);
      // Col7 lies beyond the three columns saved below, so the later count of 3 holds only if
      // saving drops the section's old keys. Keep is a second section that saving must not touch.
      Store->WriteInteger(u"Grid", u"Col7", 300);
      Store->WriteInteger(u"Keep", u"Col0", 1);
    }
    Resize(4, 3);
    for (int C = 0; C < 3; ++C) Grid->SetColWidth(C, 40 + 10 * C);
    Grid->SaveLayout(Path, u"Grid", Where);
    std::unique_ptr<plat::TStoredIniFile> Store;
    if (Where == slIniFile)
      Store = std::make_unique<plat::TIniFile>(Path);
    else
      Store = std::make_unique<plat::TRegistryIniFile>(Path);
    plat::TStringList Names;
    Store->ReadSection(u"Grid", &Names);
    ASSERT_EQ(Names.GetCount(), 3);
    EXPECT_EQ(Names.Get(2), u"Col2");
    EXPECT_EQ(Store->ReadInteger(u"Grid", u"Col1", 0), 50);
    EXPECT_EQ(Store->ReadInteger(u"Keep", u"Col0", 0), 1) << "other sections stay";
    // A grid with fewer columns takes only its own.
    Resize(4, 2);
    // 99 differs from both stored widths, so 40 and 50 can come only from the load.
    Grid->SetColWidth(0, 99);
    Grid->SetColWidth(1, 99);
    Grid->LoadLayout(Path, u"Grid", Where);
    EXPECT_EQ(Grid->GetColWidth(0), 40);
    EXPECT_EQ(Grid->GetColWidth(1), 50);
  }
}

TEST_F(ColumnLayoutTest, BadValuesLeaveTheirColumns) {
  {
    std::ofstream Out(Dir / "layout.ini");
    // Col0 is no number, Col1 is negative, Col2 exceeds 32 bits and Col4 is empty; Col5 has no
    // key. Col3 is the one usable width.
    Out << "[Grid]\nCol0=abc\nCol1=-5\nCol2=99999999999\nCol3=70\nCol4=\n";
  }
  Resize(3, 6);
  for (int C = 0; C < 6; ++C) Grid->SetColWidth(C, 33);
  Grid->LoadLayout(File, u"Grid", slIniFile);
  for (int C : {0, 1, 2, 4, 5}) EXPECT_EQ(Grid->GetColWidth(C), 33) << C;
  EXPECT_EQ(Grid->GetColWidth(3), 70);
  Grid->LoadLayout(File, u"Missing", slIniFile);
  EXPECT_EQ(Grid->GetColWidth(3), 70);
  // A store that cannot be written raises and keeps the old file.
  {
    TFileSizeLimit Full(8);
    EXPECT_THROW(Grid->SaveLayout(File, u"Grid", slIniFile), plat::Exception);
  }
  // A save that went through would have put the width 33 in Col0, so the text abc shows that the
  // failed one left the file as it was.
  EXPECT_EQ(plat::TIniFile(File).ReadString(u"Grid", u"Col0", u""), u"abc");
}
