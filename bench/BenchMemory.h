#pragma once
// Memory figures of the benchmarks: the resident size of this process, and
// the peak a step takes beyond what the process held before it.

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench_memory {

inline long ResidentBytes() {
  long Pages = 0, Resident = 0;
  if (FILE* F = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(F, "%ld %ld", &Pages, &Resident) != 2) Resident = 0;
    std::fclose(F);
  }
  return Resident * ::sysconf(_SC_PAGESIZE);
}

// Starts the process's peak resident size afresh from its present size:
// PeakResidentBytes reads the peak of what runs after the call, not of what
// other cases (or other files' benchmarks, in the same program) took
// before. The heap first gives back the pages it holds free (unless
// GiveBackFreePages is false: a step timed after it then finds the heap as
// the step before left it), so that memory a case takes counts whether or
// not an earlier case had freed it.
inline bool ResetPeak(bool GiveBackFreePages = true) {
  if (GiveBackFreePages) ::malloc_trim(0);
  FILE* F = std::fopen("/proc/self/clear_refs", "w");
  if (!F) return false;
  const bool Done = std::fputs("5", F) >= 0;
  return std::fclose(F) == 0 && Done;
}

// The process's peak resident size since the last ResetPeak (or since it
// started), in bytes.
inline long PeakResidentBytes() {
  long Kb = 0;
  if (FILE* F = std::fopen("/proc/self/status", "r")) {
    char Line[256];
    while (std::fgets(Line, sizeof Line, F))
      if (std::strncmp(Line, "VmHWM:", 6) == 0) {
        Kb = std::atol(Line + 6);
        break;
      }
    std::fclose(F);
  }
  return Kb * 1024;
}

// The memory Step takes at its peak beyond what the process held before, in
// bytes: Step runs once in a child process, whose own peak is asked of the
// system when it ends.
template <class F>
inline double PeakOf(F&& Step) {
  int Pipe[2];
  ::malloc_trim(0);  // pages the heap holds free count when Step takes them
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
