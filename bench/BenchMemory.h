#pragma once
// Memory figures of the benchmarks: the resident size of this process, and
// the peak a step takes beyond what the process held before it.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace bench_memory {

inline long ResidentBytes() {
  long Pages = 0, Resident = 0;
  if (FILE* F = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(F, "%ld %ld", &Pages, &Resident) != 2) Resident = 0;
    std::fclose(F);
  }
  return Resident * ::sysconf(_SC_PAGESIZE);
}

// The memory Step takes at its peak beyond what the process held before, in
// bytes: Step runs once in a child process, whose own peak is asked of the
// system when it ends.
template <class F>
inline double PeakOf(F&& Step) {
  int Pipe[2];
  if (::pipe(Pipe) != 0) return -1;
  pid_t Child = ::fork();
  if (Child == 0) {
    ::close(Pipe[0]);
    long Start = ResidentBytes();
    Step();
    ssize_t Written = ::write(Pipe[1], &Start, sizeof Start);
    ::_exit(Written == sizeof Start ? 0 : 1);
  }
  ::close(Pipe[1]);
  long Start = 0;
  ssize_t Got = ::read(Pipe[0], &Start, sizeof Start);
  ::close(Pipe[0]);
  int Status = 0;
  rusage Usage{};
  ::wait4(Child, &Status, 0, &Usage);
  if (Got != sizeof Start) return -1;
  return static_cast<double>(Usage.ru_maxrss) * 1024.0 - static_cast<double>(Start);
}

}  // namespace bench_memory
