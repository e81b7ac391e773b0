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
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <new>
#include <utility>
#include <vector>

namespace plat {

namespace thread_table_detail {

inline bool OnMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

using TFrees = std::vector<std::function<void()>>;

// Frees the tables of a thread that is ending. This runs after every
// thread_local object of the thread has gone, so a table first wanted by
// one of their destructors is freed too; a free that wants a table again
// sets the list anew, and the list is then run once more.
inline void RunFrees(void* List) {
  auto* Frees = static_cast<TFrees*>(List);
  for (auto& F : *Frees) F();
  delete Frees;
}

// Runs Free as a thread other than the main one ends.
inline void AtThreadExit(std::function<void()> Free) {
  static const pthread_key_t Key = [] {
    pthread_key_t K{};
    if (::pthread_key_create(&K, &RunFrees) != 0) throw std::bad_alloc();
    return K;
  }();
  auto* Frees = static_cast<TFrees*>(::pthread_getspecific(Key));
  if (!Frees) {
    Frees = new TFrees();
    ::pthread_setspecific(Key, Frees);
  }
  Frees->push_back(std::move(Free));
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
