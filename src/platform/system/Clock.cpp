/*
 * Keeps one millisecond clock, either a number moved by hand or the steady clock, and lets threads
 * wait against it. Block publishes a waiting thread's condition and deadline in its record;
 * Advance reads those records to learn when the other threads are idle and which deadline comes
 * next. One mutex guards the records and one condition variable carries the changes. The waitcore
 * functions that walk or change the record list take no lock themselves, so their callers must
 * hold it.
 */
#include "platform/system/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/system/WaitCore.h"

namespace plat {
namespace waitcore {
namespace {
using Steady = std::chrono::steady_clock;

struct ClockState {
  std::atomic<bool> real{false};
  std::atomic<UInt64> testNow{0};
  std::atomic<Steady::rep> start{Steady::now().time_since_epoch().count()};
  std::atomic<UInt64> realBase{0};  // test time at the switch to real time, so time never runs back
};
ClockState& Clock() {
  static ClockState s;
  return s;
}

// The records, their lock and the change signal are never destroyed: a
// thread that ends while the process exits still unregisters itself after
// the static objects are gone.
std::vector<ThreadRecord*>& Records() {
  static auto* r = new std::vector<ThreadRecord*>;
  return *r;
}

thread_local ThreadRecord* tSelf = nullptr;

// The thread that runs static initialisation is the main thread: the first
// call, made below during static initialisation, fixes it.
std::thread::id MainThread() {
  static const std::thread::id id = std::this_thread::get_id();
  return id;
}
const std::thread::id gMainThreadAtStart = MainThread();

UInt64 RealNow() {
  ClockState& s = Clock();
  Steady::time_point start{Steady::duration(s.start.load())};
  auto elapsed = Steady::now() - start;
  return s.realBase.load() + static_cast<UInt64>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

bool CanGo(const ThreadRecord& r, UInt64 now) {
  if (r.suspended) return false;
  return (r.ready && (*r.ready)()) || (r.deadline != kNoDeadline && now >= r.deadline);
}
}  // namespace

std::mutex& Mutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::condition_variable& Changed() {
  static auto* cv = new std::condition_variable;
  return *cv;
}

ThreadRecord& Self() {
  // A thread without a record of its own gets a private one, so that it can use Block too; unless
  // registered, it is left out of the idle and deadline checks.
  if (!tSelf) {
    thread_local ThreadRecord plain;
    tSelf = &plain;
  }
  return *tSelf;
}

void SetSelf(ThreadRecord* record) { tSelf = record; }

void Register(ThreadRecord* record) {
  record->counted = true;
  Records().push_back(record);
  NotifyAll();
}

void Unregister(ThreadRecord* record) {
  auto& r = Records();
  r.erase(std::remove(r.begin(), r.end(), record), r.end());
  NotifyAll();
}

int CountedThreads() { return static_cast<int>(Records().size()); }

bool IsMainThread() { return std::this_thread::get_id() == MainThread(); }
bool IsRealTimeLocked() { return Clock().real.load(); }
UInt64 NowLocked() { return IsRealTimeLocked() ? RealNow() : Clock().testNow.load(); }

Steady::time_point RealTimeOf(UInt64 deadline) {
  UInt64 now = RealNow();
  return Steady::now() + std::chrono::milliseconds(deadline > now ? deadline - now : 0);
}

bool Block(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready, UInt64 deadline) {
  ThreadRecord& me = Self();
  // Other threads call ready through this pointer while they hold the lock, so it is cleared
  // before returning, and ready must bear being called repeatedly.
  me.ready = &ready;
  me.deadline = deadline;
  if (!CanGo(me, NowLocked())) {
    me.blocked = true;
    // A thread in WaitIdle may be waiting for just this one to block.
    NotifyAll();
    while (!CanGo(me, NowLocked())) {
      // Test time needs no timeout, because SetTestNow signals each move. A suspended thread takes
      // none either: past its deadline wait_until would return at once and the loop would spin.
      if (IsRealTimeLocked() && deadline != kNoDeadline && !me.suspended)
        Changed().wait_until(lock, RealTimeOf(deadline));
      else
        Changed().wait(lock);
    }
    me.blocked = false;
  }
  bool result = ready();
  me.ready = nullptr;
  me.deadline = kNoDeadline;
  return result;
}

bool OthersIdle() {
  const ThreadRecord* me = &Self();
  UInt64 now = NowLocked();
  for (const ThreadRecord* r : Records()) {
    if (r == me || !r->counted) continue;
    // A woken thread stays marked blocked until it gets the lock back, so one that can go counts
    // as busy; otherwise Advance could move on before it ran.
    if (!r->blocked || CanGo(*r, now)) return false;
  }
  return true;
}

bool WaitIdle(std::unique_lock<std::mutex>& lock) {
  return Changed().wait_for(lock, std::chrono::seconds(30), [] { return OthersIdle(); });
}

// Deadlines at or before now are skipped, so each stop in Advance lies later than the one before.
UInt64 EarliestDeadline() {
  const ThreadRecord* me = &Self();
  UInt64 now = NowLocked(), best = kNoDeadline;
  for (const ThreadRecord* r : Records())
    if (r != me && r->counted && r->blocked && !r->suspended && r->deadline > now) best = std::min(best, r->deadline);
  return best;
}

void SetTestNow(UInt64 ms) {
  ClockState& s = Clock();
  if (ms > s.testNow.load()) s.testNow.store(ms);
  NotifyAll();
}

}  // namespace waitcore

using namespace waitcore;

UInt64 TestClock::Now() { return NowLocked(); }

void TestClock::Advance(UInt64 ms) {
  std::unique_lock<std::mutex> lock(Mutex());
  if (IsRealTimeLocked()) return;
  UInt64 target = NowLocked() + ms;
  if (!IsMainThread()) {
    SetTestNow(target);
    return;
  }
  // Play the time out: stop at every deadline on the way.
  for (;;) {
    // Threads must settle before their deadlines are read. From 100 to a target of 250, with waits
    // due at 150 and 200, the clock stops at 150, 200 and 250.
    WaitIdle(lock);
    UInt64 next = std::min(target, EarliestDeadline());
    SetTestNow(next);
    if (next >= target) break;
  }
  WaitIdle(lock);
}

void TestClock::AdvanceTo(UInt64 ms) {
  UInt64 now = Now();
  if (ms > now) Advance(ms - now);
}

void TestClock::SetRealTime(bool real) {
  std::lock_guard<std::mutex> lock(Mutex());
  ClockState& s = Clock();
  if (real == s.real.load()) return;
  UInt64 now = NowLocked();
  if (real) {
    // Base and start are set before the mode flag flips, because Now reads them without the lock.
    s.realBase.store(now);
    s.start.store(Steady::now().time_since_epoch().count());
  } else {
    s.testNow.store(now);
  }
  s.real.store(real);
  NotifyAll();
}

bool TestClock::IsRealTime() { return Clock().real.load(); }

long long TestClock::NextDeadline() {
  std::lock_guard<std::mutex> lock(Mutex());
  UInt64 d = EarliestDeadline();
  return d == kNoDeadline ? -1 : static_cast<long long>(d);
}

bool TestClock::WaitForThreadsIdle() {
  std::unique_lock<std::mutex> lock(Mutex());
  return WaitIdle(lock);
}

// The cast keeps the low 32 bits, so this count wraps to 0 after about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(TestClock::Now()); }
UInt64 GetTickCount64() { return TestClock::Now(); }

}  // namespace plat
