// Safe replacement of a file through a flushed temporary file and a rename.

#include "platform/classes/SafeSave.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/system/Exceptions.h"

namespace plat {

namespace {

// "<folder>/.<name>.<pid>-<n>.tmp": hidden, in the target's folder (so the
// rename stays on one file system), unique within and across processes.
UnicodeString TemporaryBeside(const UnicodeString& FileName) {
  static std::atomic<unsigned> Counter{0};
  std::size_t Slash = FileName.find_last_of(u'/');
  UnicodeString Folder = Slash == UnicodeString::npos ? UnicodeString() : FileName.substr(0, Slash + 1);
  UnicodeString Name = Slash == UnicodeString::npos ? FileName : FileName.substr(Slash + 1);
  std::string Tail = "." + std::to_string(::getpid()) + "-" + std::to_string(Counter++) + ".tmp";
  return Folder + u"." + Name + Utf8ToUnicode(Tail);
}

UnicodeString Reason(int Err) { return Utf8ToUnicode(std::strerror(Err)); }

}  // namespace

void SafeSaveToFile(const UnicodeString& FileName, const std::function<void(TStream* Stream)>& Write) {
  UnicodeString Temp = TemporaryBeside(FileName);
  std::string TempPath = UnicodeToUtf8(Temp);
  std::string Target = UnicodeToUtf8(FileName);
  try {
    {
      TFileStream File(Temp, fmCreate);
      Write(&File);
      if (::fsync(File.GetHandle()) != 0)
        throw EWriteError(u"Cannot write file \"" + FileName + u"\". " + Reason(errno));
    }
    if (std::rename(TempPath.c_str(), Target.c_str()) != 0)
      throw EWriteError(u"Cannot replace file \"" + FileName + u"\". " + Reason(errno));
  } catch (...) {
    ::unlink(TempPath.c_str());
    throw;
  }
}

}  // namespace plat
