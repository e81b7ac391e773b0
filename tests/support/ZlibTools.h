#pragma once
// zlib's own tools as outside readers and writers of our zlib streams:
// Python's zlib module and zlib-flate (qpdf). Each runs a filter over bytes
// through temporary files; tests skip when a tool is missing.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zlibtools {

using Bytes = std::vector<unsigned char>;

inline bool Run(const std::string& Command) { return std::system(Command.c_str()) == 0; }

inline bool HavePythonZlib() { return Run("python3 -c 'import zlib' >/dev/null 2>&1"); }
inline bool HaveZlibFlate() { return Run("command -v zlib-flate >/dev/null 2>&1"); }

// Feeds In to the shell command Filter on its standard input; its standard
// output in Out. False when the command fails.
inline bool Filter(const std::string& Filter, const Bytes& In, Bytes& Out) {
  char InName[] = "/tmp/zlibtool_in_XXXXXX";
  char OutName[] = "/tmp/zlibtool_out_XXXXXX";
  int InFd = ::mkstemp(InName), OutFd = ::mkstemp(OutName);
  if (InFd < 0 || OutFd < 0) return false;
  ::close(InFd);
  ::close(OutFd);
  std::ofstream(InName, std::ios::binary).write(reinterpret_cast<const char*>(In.data()), In.size());
  bool Ok = Run(Filter + " <" + InName + " >" + OutName + " 2>/dev/null");
  std::ifstream F(OutName, std::ios::binary);
  Out.assign(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
  ::unlink(InName);
  ::unlink(OutName);
  return Ok;
}

inline bool PythonInflate(const Bytes& In, Bytes& Out) {
  return Filter("python3 -c 'import sys,zlib; sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))'",
                In, Out);
}
inline bool PythonDeflate(const Bytes& In, int Level, Bytes& Out) {
  return Filter("python3 -c 'import sys,zlib; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read(), " +
                    std::to_string(Level) + "))'",
                In, Out);
}
inline bool FlateInflate(const Bytes& In, Bytes& Out) { return Filter("zlib-flate -uncompress", In, Out); }

}  // namespace zlibtools
