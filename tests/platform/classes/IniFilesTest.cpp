// INI files and the registry stand-in: reading what other tools write,
// case-insensitive names, whole sections erased, and failed writes that
// leave the old file.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "platform/classes/IniFiles.h"
#include "support/FileSizeLimit.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

using velt::testing::TFileSizeLimit;

// The folder name holds the process id, so test processes running side by side do not share one.
// XDG_CONFIG_HOME points below it because the registry file is made there, and a test must not
// touch the user's own.
class IniFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("velt_ini_" + std::to_string(::getpid()));
    // An earlier test, or an old process with the same id, may have left files here; the tests
    // count on an empty folder.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    // Copied into a string before setenv runs, as setenv may invalidate the pointer that getenv
    // returned.
    OldConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    ::setenv("XDG_CONFIG_HOME", (Dir / "config").c_str(), 1);
  }
  void TearDown() override {
    if (OldConfig.empty())
      ::unsetenv("XDG_CONFIG_HOME");
    else
      ::setenv("XDG_CONFIG_HOME", OldConfig.c_str(), 1);
    // With an error code, these calls report a failure instead of throwing out of TearDown.
    std::error_code Ec;
    fs::permissions(Dir, fs::perms::owner_all, Ec);
    fs::remove_all(Dir, Ec);
  }
  UnicodeString Path(const char* Name) { return Utf8ToUnicode((Dir / Name).string()); }
  // Read in binary, so the comparison sees the exact line ends. A file that cannot be opened gives
  // an empty string.
  std::string Bytes(const char* Name) {
    std::ifstream In(Dir / Name, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }
  fs::path Dir;
  std::string OldConfig;
};

}  // namespace

TEST_F(IniFilesTest, ReadsWhatItWroteAndWhatOthersWrite) {
  {
    std::ofstream Out(Dir / "a.ini", std::ios::binary);
    // Width is 120 under [Main] and 999 under [main]: the sections merge, the first value wins,
    // and Extra from the second part is still found. The byte order mark must not hide the first
    // line, and the line without an equals sign is passed over.
    Out << "\xEF\xBB\xBF; comment\r\nstray=1\r\n[Main]\r\nWidth = 120\r\nName=Zhang \xE4\xB8\x89\r\nHex=0x10\r\n"
           "junk line\r\n[main]\r\nwidth=999\r\nExtra=5\r\n";
  }
  TIniFile Ini(Path("a.ini"));
  EXPECT_EQ(Ini.ReadInteger(u"MAIN", u"width", -1), 120) << "the first of two equal names counts";
  EXPECT_EQ(Ini.ReadString(u"Main", u"Name", u""), u"Zhang \u4e09");
  EXPECT_EQ(Ini.ReadInteger(u"Main", u"Hex", -1), 16);
  EXPECT_EQ(Ini.ReadInteger(u"Main", u"Extra", -1), 5) << "a section named twice is one section";
  EXPECT_EQ(Ini.ReadInteger(u"Main", u"Name", -1), -1) << "no integer";
  EXPECT_EQ(Ini.ReadInteger(u"Main", u"stray", -1), -1) << "values before any section are not read";
  // Outside BeginUpdate a change reaches the file at once: Again is opened while Ini still lives
  // and already sees both edits.
  Ini.WriteInteger(u"Other", u"N", 7);
  Ini.DeleteKey(u"Main", u"Hex");
  TIniFile Again(Path("a.ini"));
  EXPECT_EQ(Again.ReadInteger(u"other", u"n", 0), 7);
  EXPECT_FALSE(Again.ValueExists(u"Main", u"Hex"));
  EXPECT_TRUE(Again.SectionExists(u"Main"));
  TStringList Names;
  Again.ReadSections(&Names);
  // Main and Other: the two spellings of Main count once, and the stray value makes no section.
  EXPECT_EQ(Names.GetCount(), 2);
  // An equals sign in a name, or a line break in a value, would read back as something else, so
  // both are refused.
  EXPECT_THROW(Again.WriteString(u"Main", u"a=b", u"x"), Exception);
  EXPECT_THROW(Again.WriteString(u"Main", u"Line", u"two\nlines"), Exception);
}

TEST_F(IniFilesTest, AFailedWriteKeepsTheOldFileAndTheOldValues) {
  TIniFile Ini(Path("b.ini"));
  Ini.WriteInteger(u"S", u"A", 1);
  const std::string Before = Bytes("b.ini");
  {
    // Writes fail while Full lives. The block ends it before the last write of the test, which has
    // to succeed.
    TFileSizeLimit Full(4);
    EXPECT_THROW(Ini.WriteInteger(u"S", u"A", 2), Exception);
    EXPECT_EQ(Ini.ReadInteger(u"S", u"A", 0), 1);
    // Between BeginUpdate and EndUpdate the changes stay in memory, so the erase and the write do
    // not raise here. EndUpdate does the writing and raises; both changes are then taken back
    // together.
    Ini.BeginUpdate();
    Ini.EraseSection(u"S");
    Ini.WriteInteger(u"T", u"B", 3);
    EXPECT_THROW(Ini.EndUpdate(), Exception);
  }
  EXPECT_EQ(Ini.ReadInteger(u"S", u"A", 0), 1) << "the whole batch is undone";
  EXPECT_FALSE(Ini.SectionExists(u"T"));
  EXPECT_EQ(Bytes("b.ini"), Before);
  Ini.WriteInteger(u"S", u"A", 4);
  // A fresh object reads the file itself, not the values Ini holds, so this shows that saving
  // works again after the failures.
  EXPECT_EQ(TIniFile(Path("b.ini")).ReadInteger(u"S", u"A", 0), 4);
  for (const auto& E : fs::directory_iterator(Dir)) EXPECT_EQ(E.path().filename(), "b.ini") << "no temporary file left";
}

TEST_F(IniFilesTest, TheRegistryKeepsSectionsAsSubkeysOfItsKey) {
  {
    TRegistryIniFile Reg(u"Software\\Velt\\Demo");
    Reg.WriteInteger(u"Layout", u"Col0", 64);
    Reg.WriteString(u"Layout", u"Title", u"42");
    Reg.WriteInteger(u"Other", u"X", 1);
    TRegistryIniFile Elsewhere(u"Software\\Velt\\Else");
    EXPECT_FALSE(Elsewhere.SectionExists(u"Layout"));
  }
  // The trailing backslash makes no difference: this names the same key as the first object did.
  TRegistryIniFile Reg(u"Software\\Velt\\Demo\\");
  EXPECT_EQ(Reg.ReadInteger(u"layout", u"col0", 0), 64);
  EXPECT_EQ(Reg.ReadString(u"Layout", u"Title", u""), u"42");
  TStringList Names;
  Reg.ReadSections(&Names);
  // Layout and Other, named relative to the key.
  EXPECT_EQ(Names.GetCount(), 2);
  Reg.EraseSection(u"Layout");
  EXPECT_FALSE(TRegistryIniFile(u"Software\\Velt\\Demo").SectionExists(u"Layout"));
  EXPECT_TRUE(fs::exists(Dir / "config" / "velt" / "registry.ini"));
}

// A section of many values: each found by its name in any case after
// deletes in the middle and overwrites under another case, the file keeping
// the names as first written, in their order.
TEST_F(IniFilesTest, ManyValuesOfASectionStayFoundThroughDeletesAndOverwrites) {
  TIniFile Ini(Path("many.ini"));
  Ini.BeginUpdate();
  for (int I = 0; I < 500; ++I) Ini.WriteInteger(u"Layout", u"Col" + IntToStr(I), I);
  Ini.EndUpdate();
  Ini.DeleteKey(u"Layout", u"col10");
  Ini.DeleteKey(u"LAYOUT", u"Col0");
  // The value exists as Col11, so this replaces its number and adds no second entry.
  Ini.WriteInteger(u"Layout", u"COL11", 1111);
  Ini.DeleteKey(u"Layout", u"Col10");  // gone already
  TIniFile Again(Path("many.ini"));
  // Ini holds the edits in memory and Again read them from the file; both must give the same
  // answers.
  for (TIniFile* F : {&Ini, &Again}) {
    EXPECT_EQ(F->ReadInteger(u"Layout", u"Col0", -1), -1);
    EXPECT_EQ(F->ReadInteger(u"Layout", u"Col10", -1), -1);
    EXPECT_EQ(F->ReadInteger(u"layout", u"col11", -1), 1111);
    // 9 and 12 are the nearest untouched neighbours of the deleted Col10 and the overwritten
    // Col11, where a lookup left stale by a delete would show first.
    for (int I : {1, 9, 12, 250, 499}) EXPECT_EQ(F->ReadInteger(u"Layout", u"cOL" + IntToStr(I), -1), I) << I;
  }
  TStringList Names;
  Again.ReadSection(u"Layout", &Names);
  ASSERT_EQ(Names.GetCount(), 498);
  EXPECT_EQ(Names.Strings(0), u"Col1");
  // With Col0 and Col10 gone, Col1 to Col9 take places 0 to 8 and Col11 takes place 9. The last of
  // the 498 names is at 497.
  EXPECT_EQ(Names.Strings(9), u"Col11") << "an overwrite keeps the name and the place";
  EXPECT_EQ(Names.Strings(497), u"Col499");
}
