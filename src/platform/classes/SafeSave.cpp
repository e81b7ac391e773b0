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
#include <cstdint>
#include <cstring>
#include <random>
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

// Opens "<folder>/.<name>.<pid>-<n>.tmp": hidden, in the target's folder (so the
// rename stays on one file system), unique within and across processes. The
// number is not guessable, and the file is made new (never opened through a
// link or over a file someone put there) and readable by its owner alone
// until it is whole: others who may enter the folder get nothing of it.
int CreateTemporaryBeside(const std::string& Target, const UnicodeString& FileName, std::string& Path) {
  static std::atomic<unsigned> Counter{0};
  static const std::uint64_t Salt = [] {
    std::random_device Random;
    return (std::uint64_t{Random()} << 32) ^ Random();
  }();
  for (int Attempt = 0;; ++Attempt) {
    std::uint64_t Mixed = (Salt + Counter++) * 0x9E3779B97F4A7C15ULL;
    Mixed ^= Mixed >> 29;
    Path = FolderOf(Target) + "." + NameOf(Target) + "." + std::to_string(::getpid()) + "-" +
           std::to_string(Mixed % 1000000000000ULL) + ".tmp";
    int Handle = ::open(Path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (Handle >= 0) return Handle;
    if (errno != EEXIST || Attempt == 100)
      throw EFCreateError(u"Cannot create file \"" + FileName + u"\". " + Reason(errno));
  }
}

// An existing target this process may not write is not replaced, though the
// folder would let it rename over the file: the save fails as opening the
// file for writing would.
void RefuseUnwritable(const std::string& Target, const UnicodeString& FileName) {
  if (::access(Target.c_str(), F_OK) == 0 && ::faccessat(AT_FDCWD, Target.c_str(), W_OK, AT_EACCESS) != 0)
    throw EFCreateError(u"Cannot create file \"" + FileName + u"\". " + Reason(errno));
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

// The process's file creation mask, read without changing it (another
// thread may be creating files).
mode_t ProcessUmask() {
  if (FILE* Status = std::fopen("/proc/self/status", "re")) {
    char Line[256];
    unsigned Mask = 0;
    bool Found = false;
    while (!Found && std::fgets(Line, sizeof Line, Status)) Found = std::sscanf(Line, "Umask: %o", &Mask) == 1;
    std::fclose(Status);
    if (Found) return static_cast<mode_t>(Mask);
  }
  mode_t Mask = ::umask(022);
  ::umask(Mask);
  return Mask;
}

// The new file takes the permissions of the one it replaces, and its owner
// and group where this process may give them; a new file those of a file the
// process creates.
void KeepModeAndOwner(int Handle, const std::string& Target) {
  struct stat St;
  if (::stat(Target.c_str(), &St) != 0) {
    ::fchmod(Handle, 0666 & ~ProcessUmask());
    return;
  }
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
  RefuseUnwritable(Target, FileName);
  std::string TempPath;
  int Handle = CreateTemporaryBeside(Target, FileName, TempPath);
  try {
    {
      TFileStream File(Handle, Utf8ToUnicode(TempPath));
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
