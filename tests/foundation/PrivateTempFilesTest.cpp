// The whole-stream forms stage their bytes in temporary files: nobody else
// may read them, and nothing stays on the disk, not even when the process
// is killed half-way.

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/zlib_Veltlib.h"
#include "platform/classes/Streams.h"

using namespace velt;

namespace {

// A fresh folder that TMPDIR names while the test runs, watched for every
// name made in it.
class PrivateTempFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Tmpl = ::testing::TempDir() + "velt_tmpdir_XXXXXX";
    ASSERT_NE(::mkdtemp(Tmpl.data()), nullptr);
    Dir = Tmpl;
    const char* Was = std::getenv("TMPDIR");
    if (Was) OldTmpdir = Was;
    HadTmpdir = Was != nullptr;
    ::setenv("TMPDIR", Dir.c_str(), 1);
    OldMask = ::umask(022);
    Watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(Watch, 0);
    ASSERT_GE(::inotify_add_watch(Watch, Dir.c_str(), IN_CREATE | IN_MOVED_TO), 0);
  }
  void TearDown() override {
    ::close(Watch);
    ::umask(OldMask);
    if (HadTmpdir) ::setenv("TMPDIR", OldTmpdir.c_str(), 1);
    else ::unsetenv("TMPDIR");
    for (const auto& N : Entries()) ::unlink((Dir + "/" + N).c_str());
    ::rmdir(Dir.c_str());
  }
  // The names made in the folder since the test began.
  std::vector<std::string> Created() {
    std::vector<std::string> Out;
    alignas(inotify_event) char Buf[8192];
    for (;;) {
      ssize_t N = ::read(Watch, Buf, sizeof Buf);
      if (N <= 0) break;
      for (ssize_t At = 0; At < N;) {
        auto* E = reinterpret_cast<inotify_event*>(Buf + At);
        Out.push_back(E->len ? E->name : "?");
        At += static_cast<ssize_t>(sizeof(inotify_event) + E->len);
      }
    }
    return Out;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> Out;
    if (DIR* D = ::opendir(Dir.c_str())) {
      while (dirent* E = ::readdir(D))
        if (std::strcmp(E->d_name, ".") && std::strcmp(E->d_name, "..")) Out.push_back(E->d_name);
      ::closedir(D);
    }
    return Out;
  }
  static std::string Secret(std::size_t Size) {
    std::string S;
    while (S.size() < Size) S += "secret " + std::to_string(S.size()) + ";";
    return S;
  }
  std::string Dir, OldTmpdir;
  bool HadTmpdir = false;
  mode_t OldMask = 0;
  int Watch = -1;
};

// A file stream (as a save writes to) going through both whole-stream
// forms and back: the same bytes, and not one name made in TMPDIR.
TEST_F(PrivateTempFilesTest, CompressAndDecompressMakeNoNameInTheTemporaryFolder) {
  std::string Target = Dir + "_doc";
  const std::string Data = Secret(300000);
  {
    plat::TFileStream File(plat::Utf8ToUnicode(Target), plat::fmCreate);
    File.WriteBuffer(Data.data(), static_cast<int>(Data.size()));
    CompressStream(&File);
    EXPECT_LT(File.GetSize(), static_cast<plat::Int64>(Data.size()));
    DecompressStream(&File);
    ASSERT_EQ(File.GetSize(), static_cast<plat::Int64>(Data.size()));
    std::string Back(Data.size(), '\0');
    File.SetPosition(0);
    File.ReadBuffer(Back.data(), static_cast<int>(Back.size()));
    EXPECT_EQ(Back, Data);
  }
  ::unlink(Target.c_str());
  EXPECT_EQ(Created(), std::vector<std::string>{});
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

// The staging stream itself: mode 0600 whatever the umask, no link in any
// folder, and its /proc name reaches the same bytes while it lives.
TEST_F(PrivateTempFilesTest, TheStagingFileIsTheOwnersAloneAndUnnamed) {
  ::umask(0);
  auto S = CreatePrivateTempStream();
  struct stat St;
  ASSERT_EQ(::fstat(S->GetHandle(), &St), 0);
  EXPECT_EQ(St.st_mode & 07777, 0600u);
  EXPECT_EQ(St.st_nlink, 0u);
  S->WriteBuffer("abc", 3);
  plat::TFileStream Again(S->GetFileName(), plat::fmOpenRead);
  char Back[3] = {};
  Again.ReadBuffer(Back, 3);
  EXPECT_EQ(std::string(Back, 3), "abc");
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

// A source stream that hands out its bytes, tells the parent after a few
// reads that the compression is under way, and then never returns.
class TStallingStream : public plat::TMemoryStream {
 public:
  explicit TStallingStream(int Signal) : FSignal(Signal) {}
  int Read(void* Buffer, int Count) override {
    if (++FReads == 3) {
      char B = 1;
      if (::write(FSignal, &B, 1) != 1) ::_exit(3);
      for (;;) ::pause();
    }
    return plat::TMemoryStream::Read(Buffer, Count);
  }

 private:
  int FSignal;
  int FReads = 0;
};

// A save killed while the document is being compressed leaves nothing in
// TMPDIR: the staging file never had a name.
TEST_F(PrivateTempFilesTest, ASaveKilledHalfWayLeavesNothingBehind) {
  int Pipe[2];
  ASSERT_EQ(::pipe(Pipe), 0);
  const std::string Data = Secret(1 << 20);
  pid_t Child = ::fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    ::close(Pipe[0]);
    TStallingStream S(Pipe[1]);
    S.WriteBuffer(Data.data(), static_cast<int>(Data.size()));
    try {
      CompressStream(&S);
    } catch (...) {
    }
    ::_exit(2);
  }
  ::close(Pipe[1]);
  char B = 0;
  ASSERT_EQ(::read(Pipe[0], &B, 1), 1) << "the child did not reach the compression";
  ::close(Pipe[0]);
  ::kill(Child, SIGKILL);
  int Status = 0;
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  EXPECT_TRUE(WIFSIGNALED(Status));
  EXPECT_EQ(Entries(), std::vector<std::string>{});
  EXPECT_EQ(Created(), std::vector<std::string>{});
}

}  // namespace
