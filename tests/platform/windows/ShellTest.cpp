// The shell's "open": what is recorded, what is refused, what a host gets,
// and that the opener takes a hostile text as one plain argument.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/windows/ShellApi.h"

using namespace plat;

namespace {

// Runs the shell's "open" call with and without a window host and starts a real program through
// the opener. The fixture puts the shared state (host, opener name, call list) back before and
// after a test. A call is judged first, then goes to the registered host if it is acceptable, and
// its outcome is recorded either way. Results above 32 mean success, as in the Windows API, and
// the host's bool answer ends up on one side of that limit.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWindowHost(nullptr);
    ClearShellExecuteCalls();
  }
  void TearDown() override {
    // Tests register a host that lives on their own stack, so the pointer must be dropped before
    // the next test runs.
    SetWindowHost(nullptr);
    SetDesktopOpener("");
    ClearShellExecuteCalls();
  }
};

// Stands in for a desktop: it keeps the texts that got past the checks and gives back a chosen
// answer, so a test can tell refusal by the shell from failure of the host.
struct OpeningHost : IWindowHost {
  std::vector<UnicodeString> opened;
  bool answer = true;
  bool OpenDocument(const UnicodeString& file) override {
    opened.push_back(file);
    return answer;
  }
};

TEST_F(ShellTest, HeadlessOpenIsRecordedAndSucceeds) {
  int r = ShellExecuteW(nullptr, u"open", u"http://example.com/a b?c=1&d", u"", u"", 1);
  EXPECT_GT(r, 32);
  ASSERT_EQ(ShellExecuteCalls().size(), 1u);
  EXPECT_EQ(ShellExecuteCalls()[0].file, u"http://example.com/a b?c=1&d");
  EXPECT_EQ(ShellExecuteCalls()[0].operation, u"open");
  EXPECT_EQ(ShellExecuteCalls()[0].result, r);
  ClearShellExecuteCalls();
  EXPECT_TRUE(ShellExecuteCalls().empty());
}

TEST_F(ShellTest, UnusableTextsAndOtherOperationsAreRefused) {
  OpeningHost host;
  SetWindowHost(&host);
  struct Case {
    const char16_t* op;
    const char16_t* file;
    int result;
  } cases[] = {
      {u"open", u"", SE_ERR_FNF},
      {u"open", u"--help", SE_ERR_FNF},
      {u"open", u"-x", SE_ERR_FNF},
      {u"open", u"a\nb", SE_ERR_FNF},
      {u"open", u"a\tb", SE_ERR_FNF},
      {u"print", u"a.txt", SE_ERR_NOASSOC},
      {u"explore", u"/tmp", SE_ERR_NOASSOC},
  };
  for (const Case& c : cases) EXPECT_EQ(ShellExecuteW(nullptr, c.op, c.file, u"", u"", 1), c.result) << UnicodeToUtf8(c.file);
  EXPECT_TRUE(host.opened.empty()) << "nothing refused reaches the opener";
  // Refused calls are recorded too, so the list holds one entry per case although the host saw
  // none.
  EXPECT_EQ(ShellExecuteCalls().size(), std::size(cases));
  // The operation ignores case, and empty means open.
  EXPECT_GT(ShellExecuteW(nullptr, u"OPEN", u"a.txt", u"", u"", 1), 32);
  EXPECT_GT(ShellExecuteW(nullptr, u"", u"b.txt", u"", u"", 1), 32);
  EXPECT_EQ(host.opened, (std::vector<UnicodeString>{u"a.txt", u"b.txt"}));
}

TEST_F(ShellTest, AHostThatCannotOpenReportsFailure) {
  OpeningHost host;
  host.answer = false;
  SetWindowHost(&host);
  EXPECT_LE(ShellExecuteW(nullptr, u"open", u"x.txt", u"", u"", 1), 32);
}

TEST_F(ShellTest, TheOpenerTakesTheTextAsOneArgumentWithoutAShell) {
  namespace fs = std::filesystem;
  // The process id keeps two test runs on one machine out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("velt-shell-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // touch creates exactly the file named by its one argument; through a
  // shell this text would create "pwned" as well.
  std::string name = "a b;touch pwned $(touch pwned2) `touch pwned3` 'q\" 文件";
  UnicodeString arg = Utf8ToUnicode((dir / name).string());
  ASSERT_TRUE(SpawnWithArgument("touch", arg));
  // The spawned program runs on its own, so the file may appear later than the call returns; this
  // polls for up to 500 * 10 ms = 5 seconds.
  for (int i = 0; i < 500 && !fs::exists(dir / name); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(dir / name));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  // A text split at its spaces or semicolon would leave more than one entry here.
  EXPECT_EQ(entries, 1);
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
  fs::remove_all(dir);
  // A program that cannot be started must be reported to the caller, not just fail in the child
  // process.
  EXPECT_FALSE(SpawnWithArgument("/nonexistent/opener-program", u"x"));
}

TEST_F(ShellTest, TheOpenerDefaultsToXdgOpen) {
  EXPECT_EQ(DesktopOpener(), "xdg-open");
  SetDesktopOpener("true");
  EXPECT_EQ(DesktopOpener(), "true");
  SetDesktopOpener("");
  EXPECT_EQ(DesktopOpener(), "xdg-open");
}

}  // namespace
