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

// Asked once a process: starting Python costs about a second of CPU here.
inline bool HavePythonZlib() {
  static const bool Have = Run("python3 -c 'import zlib' >/dev/null 2>&1");
  return Have;
}
inline bool HaveZlibFlate() {
  static const bool Have = Run("command -v zlib-flate >/dev/null 2>&1");
  return Have;
}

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
// In deflated at each of the zlib levels 0 to 9, in one run of Python:
// starting Python costs more than the ten compressions.
inline bool PythonDeflateEveryLevel(const Bytes& In, std::vector<Bytes>& Out) {
  Bytes All;
  if (!Filter("python3 -c 'import sys,zlib,struct\n"
              "d=sys.stdin.buffer.read()\n"
              "for l in range(10):\n"
              "  z=zlib.compress(d,l); sys.stdout.buffer.write(struct.pack(\"<I\",len(z))+z)'",
              In, All))
    return false;
  Out.clear();
  std::size_t At = 0;
  while (Out.size() < 10) {
    if (All.size() - At < 4) return false;
    std::size_t Len = All[At] | All[At + 1] << 8 | All[At + 2] << 16 | static_cast<std::size_t>(All[At + 3]) << 24;
    At += 4;
    if (All.size() - At < Len) return false;
    Out.emplace_back(All.begin() + At, All.begin() + At + Len);
    At += Len;
  }
  return At == All.size();
}
inline bool FlateInflate(const Bytes& In, Bytes& Out) { return Filter("zlib-flate -uncompress", In, Out); }

}  // namespace zlibtools
