// The shell's "open" operation and the spawning of the desktop opener.

#include "platform/windows/ShellApi.h"

#include <spawn.h>
#include <sys/wait.h>

#include <mutex>
#include <thread>

extern char** environ;

namespace plat {

namespace {

struct ShellState {
  std::mutex lock;
  std::vector<ShellExecuteCall> calls;
  std::string opener = "xdg-open";
};

ShellState& State() {
  static ShellState s;
  return s;
}

bool IsOpenOperation(const UnicodeString& op) {
  if (op.empty()) return true;
  static const char16_t kOpen[] = u"open";
  if (op.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    char16_t c = op[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kOpen[i]) return false;
  }
  return true;
}

// A name an opener can take as its one argument: not empty, no control
// characters, and not something it would read as an option.
bool UsableName(const UnicodeString& file) {
  if (file.empty() || file[0] == u'-') return false;
  for (char16_t c : file)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

int ShellExecuteW(HWND Owner, const UnicodeString& Operation, const UnicodeString& File,
                  const UnicodeString& Parameters, const UnicodeString& Directory, int ShowCmd) {
  int result = SE_OPEN_OK;
  if (!IsOpenOperation(Operation))
    result = SE_ERR_NOASSOC;
  else if (!UsableName(File))
    result = SE_ERR_FNF;
  else if (IWindowHost* host = GetWindowHost(); host && !host->OpenDocument(File))
    result = SE_ERR_ACCESSDENIED;
  ShellState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.calls.push_back(ShellExecuteCall{Owner, Operation, File, Parameters, Directory, ShowCmd, result});
  return result;
}

const std::vector<ShellExecuteCall>& ShellExecuteCalls() { return State().calls; }

void ClearShellExecuteCalls() {
  ShellState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.calls.clear();
}

const std::string& DesktopOpener() { return State().opener; }

void SetDesktopOpener(const std::string& Program) { State().opener = Program.empty() ? "xdg-open" : Program; }

bool SpawnWithArgument(const std::string& Program, const UnicodeString& Argument) {
  if (Program.empty()) return false;
  std::string prog = Program;
  std::string arg = UnicodeToUtf8(Argument);
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // The opener returns at once or lives on; either way it is reaped without
  // holding up the message loop.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace plat
