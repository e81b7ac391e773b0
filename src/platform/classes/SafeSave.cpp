// Safe replacement of a file through a flushed temporary file and a rename.

#include "platform/classes/SafeSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/Exceptions.h"

namespace plat {

namespace {

// Symbolic links followed before the file itself is reached; more is a loop.
constexpr int MaxLinkHops = 40;

std::string FolderOf(const std::string& Path) {
  std::size_t Slash = Path.find_last_of('/');
  return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

std::string NameOf(const std::string& Path) {
  std::size_t Slash = Path.find_last_of('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

UnicodeString Reason(int Err) { return Utf8ToUnicode(std::strerror(Err)); }

// The file a save replaces: a symbolic link is followed to the file it
// names (which may not exist yet), so the link stays a link.
std::string FileBehindLinks(const UnicodeString& FileName) {
  std::string Path = UnicodeToUtf8(FileName);
  for (int Hop = 0;; ++Hop) {
    struct stat St;
    if (::lstat(Path.c_str(), &St) != 0 || !S_ISLNK(St.st_mode)) return Path;
    if (Hop == MaxLinkHops) throw EFCreateError(u"Cannot create file \"" + FileName + u"\". " + Reason(ELOOP));
    std::vector<char> Buf(static_cast<std::size_t>(St.st_size > 0 ? St.st_size : 255) + 1);
    ssize_t N = ::readlink(Path.c_str(), Buf.data(), Buf.size());
    if (N < 0 || static_cast<std::size_t>(N) >= Buf.size())
      throw EFCreateError(u"Cannot create file \"" + FileName + u"\". " + Reason(N < 0 ? errno : ENAMETOOLONG));
    std::string Link(Buf.data(), static_cast<std::size_t>(N));
    Path = !Link.empty() && Link[0] == '/' ? Link : FolderOf(Path) + Link;
  }
}

// "<folder>/.<name>.<pid>-<n>.tmp": hidden, in the target's folder (so the
// rename stays on one file system), unique within and across processes.
std::string TemporaryBeside(const std::string& Target) {
  static std::atomic<unsigned> Counter{0};
  return FolderOf(Target) + "." + NameOf(Target) + "." + std::to_string(::getpid()) + "-" +
         std::to_string(Counter++) + ".tmp";
}

// The process that made a temporary file of Target, or 0 when Entry is none.
pid_t TemporaryOwner(const std::string& Entry, const std::string& Target) {
  std::string Prefix = "." + NameOf(Target) + ".", Suffix = ".tmp";
  if (Entry.size() <= Prefix.size() + Suffix.size() || Entry.compare(0, Prefix.size(), Prefix) != 0 ||
      Entry.compare(Entry.size() - Suffix.size(), Suffix.size(), Suffix) != 0)
    return 0;
  std::string Middle = Entry.substr(Prefix.size(), Entry.size() - Prefix.size() - Suffix.size());
  std::size_t Dash = Middle.find('-');
  if (Dash == 0 || Dash == std::string::npos || Dash > 9 || Dash + 1 == Middle.size()) return 0;
  for (std::size_t I = 0; I < Middle.size(); ++I)
    if (I != Dash && (Middle[I] < '0' || Middle[I] > '9')) return 0;
  return static_cast<pid_t>(std::stol(Middle.substr(0, Dash)));
}

// Removes the temporary files of Target that saves of processes no longer
// running left behind. Those of running processes, this one included, may
// still be written and stay.
void RemoveStaleTemporaries(const std::string& Target) {
  std::string Folder = FolderOf(Target);
  DIR* D = ::opendir(Folder.empty() ? "." : Folder.c_str());
  if (!D) return;
  std::vector<std::string> Stale;
  while (dirent* E = ::readdir(D)) {
    pid_t Owner = TemporaryOwner(E->d_name, Target);
    if (Owner <= 0 || Owner == ::getpid()) continue;
    if (::kill(Owner, 0) != 0 && errno == ESRCH) Stale.push_back(E->d_name);
  }
  ::closedir(D);
  for (const std::string& Name : Stale) {
    struct stat St;
    std::string Path = Folder + Name;
    if (::lstat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode)) ::unlink(Path.c_str());
  }
}

// The new file takes the permissions of the one it replaces, and its owner
// and group where this process may give them.
void KeepModeAndOwner(int Handle, const std::string& Target) {
  struct stat St;
  if (::stat(Target.c_str(), &St) != 0) return;  // a new file: the process's defaults
  // Where the owner cannot be kept the file belongs to whoever saves it,
  // and the set-user and set-group bits are not handed to that owner.
  bool SameOwner = ::fchown(Handle, St.st_uid, St.st_gid) == 0;
  if (!SameOwner && ::fchown(Handle, static_cast<uid_t>(-1), St.st_gid) != 0) {
    // The group cannot be kept either: the saver's stays.
  }
  ::fchmod(Handle, St.st_mode & (SameOwner ? 07777 : 0777));
}

}  // namespace

void SafeSaveToFile(const UnicodeString& FileName, const std::function<void(TStream* Stream)>& Write) {
  std::string Target = FileBehindLinks(FileName);
  std::string TempPath = TemporaryBeside(Target);
  UnicodeString Temp = Utf8ToUnicode(TempPath);
  try {
    {
      TFileStream File(Temp, fmCreate);
      Write(&File);
      KeepModeAndOwner(File.GetHandle(), Target);
      if (::fsync(File.GetHandle()) != 0)
        throw EWriteError(u"Cannot write file \"" + FileName + u"\". " + Reason(errno));
    }
    if (std::rename(TempPath.c_str(), Target.c_str()) != 0)
      throw EWriteError(u"Cannot replace file \"" + FileName + u"\". " + Reason(errno));
  } catch (...) {
    ::unlink(TempPath.c_str());
    throw;
  }
  RemoveStaleTemporaries(Target);
}

}  // namespace plat
