// TRegistry over the registry stand-in: two roots in a folder of the
// test's own, keys opened with and without creating, typed values, and a
// store that cannot be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/classes/IniFiles.h"
#include "platform/classes/Registry.h"
#include "platform/system/SysUtils.h"

using namespace plat;

namespace {

// The store's folder and its writable flags are set through free functions and belong to the whole
// process, not to a TRegistry. Each test gets a new folder, and TearDown puts the settings back
// for whatever runs next.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char name[] = "/tmp/velt-registry-XXXXXX";
    folder = mkdtemp(name);
    SetRegistryFolder(Utf8ToUnicode(folder));
  }
  void TearDown() override {
    // A test that stops at a failed ASSERT may leave a root switched off, so both are switched on
    // again here.
    SetRegistryWritable(HKEY_LOCAL_MACHINE, true);
    SetRegistryWritable(HKEY_CURRENT_USER, true);
    SetRegistryFolder(UnicodeString());
    std::system(("rm -rf " + folder).c_str());
  }
  std::string folder;
};

TEST_F(RegistryTest, KeysAreCreatedOnlyWhenAsked) {
  TRegistry r;
  r.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(r.OpenKey(u"SOFTWARE\\VeltLib", false));
  EXPECT_FALSE(r.OpenKeyReadOnly(u"SOFTWARE\\VeltLib"));
  ASSERT_TRUE(r.OpenKey(u"\\SOFTWARE\\VeltLib\\", true));
  // Backslashes at either end are dropped from the path.
  EXPECT_EQ(r.GetCurrentPath(), u"SOFTWARE\\VeltLib");
  r.CloseKey();
  EXPECT_TRUE(r.KeyExists(u"software\\veltlib"));
  // Creating the inner key made its parent too.
  EXPECT_TRUE(r.KeyExists(u"SOFTWARE"));
  EXPECT_TRUE(r.OpenKeyReadOnly(u"SOFTWARE\\VeltLib"));
  EXPECT_TRUE(r.GetReadOnly());
  // The other root holds nothing of it.
  TRegistry user;
  // No root is set on this object, so it looks in the default one, the current user's.
  EXPECT_FALSE(user.KeyExists(u"SOFTWARE\\VeltLib"));
  // Only the roots the store has are accepted; another number raises at once, not at the first
  // open.
  EXPECT_THROW(r.SetRootKey(0x80000003u), ERegistryException);
}

TEST_F(RegistryTest, IntegersRoundTripAndMissingOrOtherValuesRaise) {
  {
    TRegistry w;
    w.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(w.OpenKey(u"SOFTWARE\\VeltLib", true));
    // The smallest int is written as a difference because 2147483648 does not fit an int, so its
    // negation would not be one either.
    const int values[] = {0, -50, 2147483647, -2147483647 - 1};
    int i = 0;
    for (int v : values) w.WriteInteger(u"V" + IntToStr(i++), v);
    // The semicolon and the equals sign mean something in the store's file, yet the text has to
    // come back whole.
    w.WriteString(u"Text", u"a value; with = signs");
  }
  TRegistry r;
  r.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(r.OpenKeyReadOnly(u"SOFTWARE\\VeltLib"));
  EXPECT_EQ(r.ReadInteger(u"V0"), 0);
  EXPECT_EQ(r.ReadInteger(u"v1"), -50);
  EXPECT_EQ(r.ReadInteger(u"V2"), 2147483647);
  EXPECT_EQ(r.ReadInteger(u"V3"), -2147483647 - 1);
  EXPECT_EQ(r.ReadString(u"Text"), u"a value; with = signs");
  EXPECT_TRUE(r.ValueExists(u"Text"));
  EXPECT_FALSE(r.ValueExists(u"Left"));
  EXPECT_EQ(r.GetDataType(u"V0"), rdInteger);
  EXPECT_EQ(r.GetDataType(u"Text"), rdString);
  EXPECT_THROW(r.ReadInteger(u"Left"), ERegistryException);
  EXPECT_THROW(r.ReadInteger(u"Text"), ERegistryException);
  EXPECT_THROW(r.ReadString(u"V0"), ERegistryException);
  EXPECT_THROW(r.WriteInteger(u"V0", 1), ERegistryException);  // opened read-only
  // The refused write left the stored number as it was.
  EXPECT_EQ(r.ReadInteger(u"V0"), 0);
  r.CloseKey();
  EXPECT_THROW(r.ReadInteger(u"V0"), ERegistryException);
}

TEST_F(RegistryTest, AStoreThatCannotBeWrittenRefusesWritingOpens) {
  {
    TRegistry w;
    w.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(w.OpenKey(u"SOFTWARE\\VeltLib", true));
    w.WriteInteger(u"Left", 5);
  }
  SetRegistryWritable(HKEY_LOCAL_MACHINE, false);
  TRegistry r;
  r.SetRootKey(HKEY_LOCAL_MACHINE);
  // Asking to write fails even for a key that exists; reading it still works below.
  EXPECT_FALSE(r.OpenKey(u"SOFTWARE\\VeltLib", true));
  EXPECT_FALSE(r.OpenKey(u"SOFTWARE\\Other", true));
  ASSERT_TRUE(r.OpenKeyReadOnly(u"SOFTWARE\\VeltLib"));
  EXPECT_EQ(r.ReadInteger(u"Left"), 5);
  SetRegistryWritable(HKEY_LOCAL_MACHINE, true);
  // Checked once the root is writable again: the refused open left no key behind.
  EXPECT_FALSE(r.KeyExists(u"SOFTWARE\\Other"));
  // A folder that cannot be made is a store that cannot be written.
  SetRegistryFolder(Utf8ToUnicode(folder + "/file/below"));
  // A plain file now stands where a folder would be needed, so the path below it cannot be made.
  // The attempt comes with OpenKey, after this line.
  std::ofstream(folder + "/file") << "x";
  TRegistry blocked;
  blocked.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(blocked.OpenKey(u"SOFTWARE\\VeltLib", true));
}

TEST_F(RegistryTest, TheUsersRootIsTheStoreOfTheRegistryIniFile) {
  TRegistryIniFile ini(u"Software\\Maker");
  ini.WriteInteger(u"App", u"Col1", 40);
  TRegistry r;
  ASSERT_TRUE(r.OpenKeyReadOnly(u"Software\\Maker\\App"));
  // Col1 written under the section App is a value of the subkey App, and both classes take it as
  // an integer.
  EXPECT_EQ(r.ReadInteger(u"Col1"), 40);
  EXPECT_EQ(RegistryRootFileName(HKEY_CURRENT_USER), RegistryFileName());
  EXPECT_NE(RegistryRootFileName(HKEY_LOCAL_MACHINE), RegistryFileName());
}

TEST_F(RegistryTest, DamagedStoreFilesReadAsWhatTheyHold) {
  // One bad value spoils neither its neighbours nor the opening of the key: Left raises only when
  // read, while Top still gives 7. The stray first line and the broken bytes at the end are passed
  // over.
  std::ofstream(folder + "/registry-machine.ini") << "garbage\n[SOFTWARE\\VeltLib]\nLeft=dword:zz\nTop=dword:7\n\xff\xfe";
  TRegistry r;
  r.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(r.OpenKeyReadOnly(u"SOFTWARE\\VeltLib"));
  EXPECT_THROW(r.ReadInteger(u"Left"), ERegistryException);
  EXPECT_EQ(r.ReadInteger(u"Top"), 7);
}

}  // namespace
