// A thread's scratch tables go with the thread, however late in the
// thread's end they are first wanted: a table asked for by the destructor of
// another of the thread's objects (a canvas or a window a thread_local owns,
// which measures text as it goes) is freed as well, and the tables of one
// thread are never those of another.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/ThreadTable.h"

namespace {

std::atomic<int> gLive{0};

struct TCounted {
  TCounted() { ++gLive; }
  ~TCounted() { --gLive; }
  TCounted(const TCounted&) = delete;
  TCounted& operator=(const TCounted&) = delete;
  std::vector<int> Values;
};

thread_local TCounted* tFirstSlot = nullptr;
thread_local TCounted* tLateSlot = nullptr;

TCounted& First() { return plat::ThreadTable(tFirstSlot); }
TCounted& Late() { return plat::ThreadTable(tLateSlot); }

// An object of the thread made before any table and gone after them: its
// destructor wants a table of its own.
struct TLateUser {
  bool Armed = false;
  ~TLateUser() {
    if (Armed) Late().Values.push_back(3);
  }
};

TLateUser& LateUser() {
  thread_local TLateUser User;
  return User;
}

TEST(ThreadTableTest, TheTablesOfAThreadGoWithItEvenWhenWantedAtItsEnd) {
  const int Before = gLive.load();
  struct TCase {
    const char* Name;
    bool LateUse;
  };
  for (const TCase& C : {TCase{"tables used while running", false}, TCase{"a table first wanted at the end", true}}) {
    SCOPED_TRACE(C.Name);
    std::vector<std::thread> Threads;
    std::atomic<bool> Shared{false};
    for (int T = 0; T < 4; ++T)
      Threads.emplace_back([&, T] {
        if (C.LateUse) LateUser().Armed = true;
        TCounted& Mine = First();
        Mine.Values.assign(1000, T);
        // Another thread's table is never this one.
        for (int K = 0; K < 1000; ++K)
          if (First().Values[K] != T) Shared = true;
      });
    for (auto& T : Threads) T.join();
    EXPECT_FALSE(Shared.load());
    EXPECT_EQ(gLive.load(), Before);
  }
}

}  // namespace
