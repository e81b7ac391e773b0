/*
 * Checks that a save either replaces the target completely or leaves it as it was. SafeSaveToFile
 * hands a stream on a temporary file beside the target to the caller's writer, and the target
 * takes the new content only after the writer has returned. So the tests look at three things
 * after each kind of failure: the old bytes, the names left in the folder, and whether the writer
 * was called at all. Permissions, symbolic links, leftovers of dead processes and files of other
 * users follow the same pattern. Some cases depend on whether the tests run as root.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
    // mkdtemp changes its argument in place, so it needs a writable buffer that ends in a null
    // character.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    ASSERT_NE(::mkdtemp(buf.data()), nullptr);
    Dir = buf.data();
  }
  // The folder's mode is given back first: a test that stopped early may have left it read-only,
  // and then rm could not empty it.
  void TearDown() override {
    ::chmod(Dir.c_str(), 0700);
    std::system(("rm -rf '" + Dir + "'").c_str());
  }
  std::string Target() const { return Dir + "/doc.vgd"; }
  // A file that cannot be opened reads as an empty string, the same as an empty file.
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
    // The names come in the order of readdir, which is not sorted; callers compare a single name
    // or count matches.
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
  // Longer than the new text on purpose: if the save wrote over the old bytes in place, their tail
  // would remain after "new".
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
                                // Something is written before the throw, so a partly filled
                                // temporary file exists and has to be removed. The writer's own
                                // exception reaches the caller with its type unchanged.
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
  // Stays false because the temporary file is made before the writer runs; where it cannot be
  // made, the writer is not called.
  bool Called = false;
  EXPECT_THROW(SafeSaveToFile(Utf8ToUnicode(Target()), [&](TStream*) { Called = true; }), EFCreateError);
  ::chmod(Dir.c_str(), 0700);
  EXPECT_FALSE(Called);
  EXPECT_EQ(ReadAll(Target()), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"doc.vgd"});
}

TEST_F(SafeSaveTest, TheReplacedFileKeepsItsPermissions) {
  // A fixed mask makes the results the same on every machine. Under 022 a file created with 0664
  // would come out as 0644, so keeping 0664 takes an explicit change of mode. The mask belongs to
  // the whole process and is put back at the end.
  mode_t Umask = ::umask(022);
  for (mode_t Mode : {0600, 0640, 0444, 0755, 0664}) {
    WriteAll(Target(), "old");
    ASSERT_EQ(::chmod(Target().c_str(), Mode), 0);
    SafeSaveToFile(Utf8ToUnicode(Target()), [](TStream* S) { WriteText(S, "new"); });
    struct stat St;
    ASSERT_EQ(::stat(Target().c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 07777, Mode) << std::oct << Mode;
    EXPECT_EQ(St.st_uid, ::geteuid());
    EXPECT_EQ(ReadAll(Target()), "new");
    ::chmod(Target().c_str(), 0600);
  }
  // A new file takes the process's defaults.
  ::unlink(Target().c_str());
  SafeSaveToFile(Utf8ToUnicode(Target()), [](TStream* S) { WriteText(S, "first"); });
  struct stat St;
  ASSERT_EQ(::stat(Target().c_str(), &St), 0);
  // A new file asks for 0666, and the mask 022 takes away the write bits of group and others:
  // 0644.
  EXPECT_EQ(St.st_mode & 0777, 0644u);
  ::umask(Umask);
}

TEST_F(SafeSaveTest, ASymbolicLinkIsFollowedAndStaysALink) {
  // The real files lie in a folder of their own, so link and file have different parents. A
  // relative link counts from the folder of the link, not from the working directory.
  ASSERT_EQ(::mkdir((Dir + "/real").c_str(), 0700), 0);
  struct TCase {
    const char* Name;
    std::string LinkText;  // what the link holds
    std::string File;      // the file it names, from the test folder
  };
  std::vector<TCase> Cases = {
      {"relative", "real/doc.vgd", "real/doc.vgd"},
      {"absolute", Dir + "/real/abs.vgd", "real/abs.vgd"},
      {"dangling", "real/new.vgd", "real/new.vgd"},
  };
  for (const TCase& C : Cases) {
    std::string Link = Dir + "/link.vgd";
    ::unlink(Link.c_str());
    // In the dangling case the file is left missing, and the save has to create it where the link
    // points.
    if (std::string(C.Name) != "dangling") WriteAll(Dir + "/" + C.File, "old");
    ASSERT_EQ(::symlink(C.LinkText.c_str(), Link.c_str()), 0) << C.Name;
    SafeSaveToFile(Utf8ToUnicode(Link), [](TStream* S) { WriteText(S, "through the link"); });
    struct stat St;
    // lstat looks at the link itself; stat would follow it and could not tell whether it had been
    // replaced by a file.
    ASSERT_EQ(::lstat(Link.c_str(), &St), 0) << C.Name;
    EXPECT_TRUE(S_ISLNK(St.st_mode)) << C.Name << ": the link was replaced";
    EXPECT_EQ(ReadAll(Dir + "/" + C.File), "through the link") << C.Name;
  }
  // A link to a link, and a loop of links, which raises and writes nothing.
  std::string Second = Dir + "/second.vgd";
  ASSERT_EQ(::symlink("link.vgd", Second.c_str()), 0);
  // link.vgd is left over from the last case and names real/new.vgd, so the path goes second,
  // link, new.
  SafeSaveToFile(Utf8ToUnicode(Second), [](TStream* S) { WriteText(S, "two hops"); });
  EXPECT_EQ(ReadAll(Dir + "/real/new.vgd"), "two hops");
  std::string A = Dir + "/a", B = Dir + "/b";
  ASSERT_EQ(::symlink("b", A.c_str()), 0);
  ASSERT_EQ(::symlink("a", B.c_str()), 0);
  bool Called = false;
  EXPECT_THROW(SafeSaveToFile(Utf8ToUnicode(A), [&](TStream*) { Called = true; }), EFCreateError);
  EXPECT_FALSE(Called);
}

TEST_F(SafeSaveTest, TemporariesOfAnInterruptedSaveGoWithTheNextSave) {
  // A process that ended: its pid is free once it has been waited for.
  pid_t Gone = ::fork();
  // _exit ends the child without flushing the test program's buffers or running its exit handlers
  // a second time.
  if (Gone == 0) ::_exit(0);
  ASSERT_GT(Gone, 0);
  int Status = 0;
  ::waitpid(Gone, &Status, 0);
  std::string G = std::to_string(Gone), Mine = std::to_string(::getpid());
  // A temporary name is a dot, the target's name, a dot, the process id, a dash, a number and
  // ".tmp". The save may remove such a file only if its process is gone, as another process could
  // still be writing it.
  std::vector<std::string> Stale = {".doc.vgd." + G + "-0.tmp", ".doc.vgd." + G + "-17.tmp"};
  // Files that only look alike, and those of a running save, stay.
  std::vector<std::string> Kept = {".doc.vgd." + Mine + "-99.tmp", ".other.vgd." + G + "-0.tmp",
                                   ".doc.vgd." + G + "-x.tmp",    "doc.vgd." + G + "-0.tmp",
                                   ".doc.vgd." + G + ".tmp",      ".doc.vgd." + G + "-0.tmp.keep"};
  for (const std::string& N : Stale) WriteAll(Dir + "/" + N, "partial");
  // Each kept name misses one condition, in order: the process is alive, the target is another,
  // the number is not one, the leading dot is missing, the number is missing, something follows
  // ".tmp".
  for (const std::string& N : Kept) WriteAll(Dir + "/" + N, "other");
  SafeSaveToFile(Utf8ToUnicode(Target()), [](TStream* S) { WriteText(S, "new"); });
  std::vector<std::string> Names = Entries();
  for (const std::string& N : Stale)
    EXPECT_EQ(std::count(Names.begin(), Names.end(), N), 0) << N;
  for (const std::string& N : Kept) {
    EXPECT_EQ(std::count(Names.begin(), Names.end(), N), 1) << N;
    EXPECT_EQ(ReadAll(Dir + "/" + N), "other") << N;
  }
  EXPECT_EQ(ReadAll(Target()), "new");
  // The kept files and the target, so the save left no temporary file of its own either.
  EXPECT_EQ(Names.size(), Kept.size() + 1);
}

// Others may reach the folder: while the new content is written, the
// temporary file lets no one read what the target does not let them read,
// and a link someone planted under a temporary name is never followed.
TEST_F(SafeSaveTest, TheTemporaryFileOpensToNoOneAndFollowsNoPlantedLink) {
  WriteAll(Target(), "secret");
  ASSERT_EQ(::chmod(Target().c_str(), 0600), 0);
  std::string Victim = Dir + "/victim";
  WriteAll(Victim, "victim's own");
  // Links under every name the next saves of this process might take.
  std::string Mine = std::to_string(::getpid());
  for (int N = 0; N < 1000; ++N)
    ASSERT_EQ(::symlink(Victim.c_str(), (Dir + "/.doc.vgd." + Mine + "-" + std::to_string(N) + ".tmp").c_str()), 0);
  std::vector<mode_t> Seen;
  // The writer itself inspects the folder, because the temporary file exists under its name only
  // while the save runs.
  SafeSaveToFile(Utf8ToUnicode(Target()), [&](TStream* S) {
    WriteText(S, "new secret");
    for (const std::string& N : Entries()) {
      struct stat St;
      // The length is tested first: for a shorter name the unsigned subtraction would wrap and
      // compare would throw. lstat with S_ISREG leaves out the planted links, which end in ".tmp"
      // as well.
      if (N.size() > 4 && N.compare(N.size() - 4, 4, ".tmp") == 0 && ::lstat((Dir + "/" + N).c_str(), &St) == 0 &&
          S_ISREG(St.st_mode))
        Seen.push_back(St.st_mode & 07777);
    }
  });
  EXPECT_EQ(ReadAll(Victim), "victim's own");
  EXPECT_EQ(ReadAll(Target()), "new secret");
  ASSERT_EQ(Seen.size(), 1u) << "the temporary file being written";
  // 077 covers all bits of group and others.
  EXPECT_EQ(Seen[0] & 077, 0u) << std::oct << Seen[0];
  struct stat St;
  // The target must be a regular file of its own, not one of the planted links moved into its
  // place.
  ASSERT_EQ(::lstat(Target().c_str(), &St), 0);
  EXPECT_TRUE(S_ISREG(St.st_mode));
  EXPECT_EQ(St.st_mode & 07777, 0600u);
}

// A file its user may not write is not replaced, though the folder would let
// the user rename over it: the save raises as opening the file would, and
// the file keeps its bytes, owner and mode.
TEST_F(SafeSaveTest, AFileTheUserMayNotWriteIsNotReplaced) {
  // An ordinary user can take the write right from a file of their own and try directly. Root
  // passes such checks, so the rest of the test gives up root in a child process.
  if (::geteuid() != 0) {
    WriteAll(Target(), "read only");
    ASSERT_EQ(::chmod(Target().c_str(), 0444), 0);
    EXPECT_THROW(SafeSaveToFile(Utf8ToUnicode(Target()), [](TStream* S) { WriteText(S, "new"); }), EFCreateError);
    EXPECT_EQ(ReadAll(Target()), "read only");
    return;
  }
  // As root: another user, in a folder everyone may write.
  ASSERT_EQ(::chmod(Dir.c_str(), 0777), 0);
  struct TCase {
    const char* Name;
    mode_t Mode;
    bool Replaced;
  };
  // Group and others have equal bits in each case, so the outcome for a user who is not the owner
  // hangs on one digit: 4 may only read and is refused, 6 may write and the file is replaced.
  const TCase Cases[] = {{"read-only for all", 0444, false},
                         {"the owner's alone", 0644, false},
                         {"writable by all", 0666, true}};
  for (const TCase& C : Cases) {
    WriteAll(Target(), "root's");
    ASSERT_EQ(::chown(Target().c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(Target().c_str(), C.Mode), 0);
    // Giving up root cannot be undone, and the parent still needs it for the next case and for
    // cleaning up.
    pid_t Child = ::fork();
    if (Child == 0) {
      // The group goes first; once the user is changed, the process may no longer change its
      // group.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      try {
        // The child reports by exit code: 0 saved, 1 refused with EFCreateError, 2 another
        // exception, 3 the user could not be changed. Each path ends in _exit, so the child never
        // returns into the test runner.
        SafeSaveToFile(Utf8ToUnicode(Target()), [](TStream* S) { WriteText(S, "nobody's"); });
      } catch (const EFCreateError&) {
        ::_exit(1);
      } catch (...) {
        ::_exit(2);
      }
      ::_exit(0);
    }
    ASSERT_GT(Child, 0);
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    // A child killed by a signal has no exit code, so this is settled before the code is read.
    ASSERT_TRUE(WIFEXITED(Status)) << C.Name;
    EXPECT_EQ(WEXITSTATUS(Status), C.Replaced ? 0 : 1) << C.Name;
    EXPECT_EQ(ReadAll(Target()), C.Replaced ? "nobody's" : "root's") << C.Name;
    struct stat St;
    ASSERT_EQ(::stat(Target().c_str(), &St), 0);
    if (!C.Replaced) {
      EXPECT_EQ(St.st_uid, 0u) << C.Name;
      EXPECT_EQ(St.st_mode & 07777, C.Mode) << C.Name;
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"doc.vgd"}) << C.Name;
    ::unlink(Target().c_str());
  }
}

TEST_F(SafeSaveTest, AMissingFolderRaises) {
  // Missing parent folders are not created on the way; the save raises.
  EXPECT_THROW(SafeSaveToFile(Utf8ToUnicode(Dir + "/no/such/doc"), [](TStream*) {}), EFCreateError);
}

}  // namespace
