#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/classes/SafeSave.h"
#include "platform/system/Exceptions.h"

using namespace plat;

namespace {

class SafeSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "safe_save_XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    ASSERT_NE(::mkdtemp(buf.data()), nullptr);
    Dir = buf.data();
  }
  void TearDown() override {
    ::chmod(Dir.c_str(), 0700);
    std::system(("rm -rf '" + Dir + "'").c_str());
  }
  std::string Target() const { return Dir + "/doc.vgd"; }
  static std::string ReadAll(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }
  static void WriteAll(const std::string& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary) << Bytes;
  }
  // The names in the folder, "." and ".." left out.
  std::vector<std::string> Entries() const {
    std::vector<std::string> Names;
    DIR* D = ::opendir(Dir.c_str());
    while (dirent* E = ::readdir(D))
      if (std::string(E->d_name) != "." && std::string(E->d_name) != "..") Names.push_back(E->d_name);
    ::closedir(D);
    return Names;
  }
  std::string Dir;
};

void WriteText(TStream* S, const std::string& Text) { S->WriteBuffer(Text.data(), static_cast<Int64>(Text.size())); }

TEST_F(SafeSaveTest, ReplacesTheTargetAndLeavesNoTemporaryFile) {
  WriteAll(Target(), "old content that is longer than the new");
  SafeSaveToFile(Utf8ToUnicode(Target()), [](TStream* S) { WriteText(S, "new"); });
  EXPECT_EQ(ReadAll(Target()), "new");
  EXPECT_EQ(Entries(), std::vector<std::string>{"doc.vgd"});
}

TEST_F(SafeSaveTest, CreatesAMissingTarget) {
  SafeSaveToFile(Utf8ToUnicode(Target()), [](TStream* S) { WriteText(S, "first"); });
  EXPECT_EQ(ReadAll(Target()), "first");
}

TEST_F(SafeSaveTest, AWriterThatThrowsMidwayLeavesTheOldFileWhole) {
  WriteAll(Target(), "old");
  EXPECT_THROW(SafeSaveToFile(Utf8ToUnicode(Target()),
                              [](TStream* S) {
                                WriteText(S, "half of the new");
                                throw EWriteError(u"disk full");
                              }),
               EWriteError);
  EXPECT_EQ(ReadAll(Target()), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"doc.vgd"});
}

TEST_F(SafeSaveTest, AnUnwritableFolderRaisesAndLeavesTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  WriteAll(Target(), "old");
  ::chmod(Dir.c_str(), 0500);
  bool Called = false;
  EXPECT_THROW(SafeSaveToFile(Utf8ToUnicode(Target()), [&](TStream*) { Called = true; }), EFCreateError);
  ::chmod(Dir.c_str(), 0700);
  EXPECT_FALSE(Called);
  EXPECT_EQ(ReadAll(Target()), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"doc.vgd"});
}

TEST_F(SafeSaveTest, AMissingFolderRaises) {
  EXPECT_THROW(SafeSaveToFile(Utf8ToUnicode(Dir + "/no/such/doc"), [](TStream*) {}), EFCreateError);
}

}  // namespace
