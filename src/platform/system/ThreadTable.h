#pragma once
// Scratch tables of one thread that painting and text measurement reuse from
// call to call. The main thread's tables live as long as the process: the
// exit still destroys windows (the forms the application owns) after the
// main thread's thread_local objects have gone, and a window going paints,
// measures and lays out text on its way. Another thread's tables go with
// the thread.
//
//   thread_local std::vector<int>* Slot = nullptr;
//   std::vector<int>& Table = plat::ThreadTable(Slot);
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <utility>
#include <vector>

namespace plat {

namespace thread_table_detail {

inline bool OnMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

// Runs Free as a thread other than the main one ends.
inline void AtThreadExit(std::function<void()> Free) {
  struct TReaper {
    std::vector<std::function<void()>> Frees;
    ~TReaper() {
      for (auto& F : Frees) F();
    }
  };
  thread_local TReaper Reaper;
  Reaper.Frees.push_back(std::move(Free));
}

}  // namespace thread_table_detail

// The table behind Slot (a thread_local pointer of the caller's own, null at
// first), made on its first use in the thread.
template <class T>
T& ThreadTable(T*& Slot) {
  if (!Slot) {
    Slot = new T();
    if (!thread_table_detail::OnMainThread())
      thread_table_detail::AtThreadExit([&Slot] {
        delete Slot;
        Slot = nullptr;
      });
  }
  return *Slot;
}

}  // namespace plat
