#pragma once
// Makes writes fail part-way in tests: while a TFileSizeLimit lives, files of
// more than its limit cannot be written (the write fails with EFBIG instead
// of raising SIGXFSZ), whoever runs the test. A limit made without a size
// limits nothing until Set.

#include <sys/resource.h>

#include <csignal>

namespace velt::testing {

class TFileSizeLimit {
 public:
  TFileSizeLimit() {
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = ::signal(SIGXFSZ, SIG_IGN);
  }
  explicit TFileSizeLimit(rlim_t Bytes) : TFileSizeLimit() { Set(Bytes); }
  // Files may grow to Bytes from now on (RLIM_INFINITY: as before).
  void Set(rlim_t Bytes) {
    rlimit Limit = FOld;
    Limit.rlim_cur = Bytes == RLIM_INFINITY ? FOld.rlim_cur : Bytes;
    ::setrlimit(RLIMIT_FSIZE, &Limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FOld);
    ::signal(SIGXFSZ, FOldHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit FOld{};
  void (*FOldHandler)(int);
};

}  // namespace velt::testing
