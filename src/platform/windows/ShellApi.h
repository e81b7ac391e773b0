#pragma once
// The shell's "open" operation: a document, folder or address handed to the
// desktop's opener (xdg-open on a display), the way a hyperlink is followed.
//
// The text is never a command line: it reaches the opener as one argument,
// without a shell in between, so quotes, semicolons, "$(...)" and blanks in
// it are only characters of the name. Headless (no host) the call is only
// recorded; every call is recorded, so tests can see what was opened.

#include <vector>

#include "platform/windows/WinApi.h"

namespace plat {

// Results at or below 32 are errors, as the system's are.
constexpr int SE_ERR_FNF = 2;           // nothing to open (empty or unusable text)
constexpr int SE_ERR_NOASSOC = 31;      // an operation other than "open"
constexpr int SE_ERR_ACCESSDENIED = 5;  // the opener could not be started
constexpr int SE_OPEN_OK = 42;          // any value above 32 means success

struct ShellExecuteCall {
  HWND owner = nullptr;
  UnicodeString operation;
  UnicodeString file;
  UnicodeString parameters;
  UnicodeString directory;
  int showCmd = 0;
  int result = 0;
};

// Opens File with the operation Operation ("open", or empty for it).
// Parameters and Directory are recorded but not passed on: the opener takes
// the one name only. A text that is empty, holds a control character, or
// begins with "-" (which an opener would read as an option) is refused with
// SE_ERR_FNF; on a display the host's opener runs; headless nothing runs and
// the call answers success. Returns a value above 32 on success.
int ShellExecuteW(HWND Owner, const UnicodeString& Operation, const UnicodeString& File,
                  const UnicodeString& Parameters, const UnicodeString& Directory, int ShowCmd);

const std::vector<ShellExecuteCall>& ShellExecuteCalls();
void ClearShellExecuteCalls();

// Starts Program with the one argument Argument (UTF-8 on the command
// line), without a shell, and does not wait for it; the child is reaped in
// the background. False when it could not be started. Hosts use it with
// the desktop opener (DesktopOpener, "xdg-open" unless set).
bool SpawnWithArgument(const std::string& Program, const UnicodeString& Argument);
const std::string& DesktopOpener();
// Tests point the opener at a harmless program; empty restores "xdg-open".
void SetDesktopOpener(const std::string& Program);

}  // namespace plat
