#pragma once
// A file size limit for this process, the signal it raises ignored (a write
// beyond it then fails with EFBIG); both restored at the end of the scope.
#include <signal.h>
#include <sys/resource.h>

namespace velt::testing {

class TFileSizeLimit {
 public:
  TFileSizeLimit() {
    ::getrlimit(RLIMIT_FSIZE, &FSaved);
    FOldHandler = ::signal(SIGXFSZ, SIG_IGN);
  }
  void Set(rlim_t Bytes) {
    rlimit L = FSaved;
    L.rlim_cur = Bytes;
    ::setrlimit(RLIMIT_FSIZE, &L);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FSaved);
    ::signal(SIGXFSZ, FOldHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit FSaved{};
  sighandler_t FOldHandler = SIG_DFL;
};

}  // namespace velt::testing
