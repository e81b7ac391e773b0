#pragma once
// The core under the platform clock and every blocking call of the thread
// layer (internal to the system module). One mutex guards the clock, the
// kernel objects, the synchronisation queue and the records of waiting
// threads; one condition variable announces every change, so a waiter
// re-checks what it waits for, and the thread driving the test clock can
// tell when every other thread waits.

#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/system/Clock.h"

namespace plat::waitcore {

constexpr UInt64 kNoDeadline = ~UInt64(0);

// What a thread is doing, as the clock's driver sees it. All fields are
// guarded by Mutex().
struct ThreadRecord {
  bool counted = false;  // started through TThread: the driver waits for it
  bool blocked = false;  // inside Block
  const std::function<bool()>* ready = nullptr;
  UInt64 deadline = kNoDeadline;
  bool suspended = false;  // parks at its next wait until resumed
};

std::mutex& Mutex();
std::condition_variable& Changed();
inline void NotifyAll() { Changed().notify_all(); }

// The calling thread's record (a plain one for threads not made by TThread).
ThreadRecord& Self();
void SetSelf(ThreadRecord* record);
// Counted records are listed from Start until the thread ends. Mutex held.
void Register(ThreadRecord* record);
void Unregister(ThreadRecord* record);
int CountedThreads();

bool IsMainThread();
bool IsRealTimeLocked();
UInt64 NowLocked();

// Blocks the calling thread until ready() holds, the clock reaches the
// deadline, and the thread is not suspended. True when ready() holds. The
// lock is held on entry and on return.
bool Block(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready, UInt64 deadline);

// For the driver (lock held): every counted thread but the caller waits on
// something that has not happened yet.
bool OthersIdle();
// Waits (real time, bounded) until OthersIdle.
bool WaitIdle(std::unique_lock<std::mutex>& lock);
// The earliest deadline after now of a counted waiting thread, or kNoDeadline.
UInt64 EarliestDeadline();
// Sets the test clock (never backwards) and wakes the waiters.
void SetTestNow(UInt64 ms);
// The real time point of a clock deadline (real-time mode).
std::chrono::steady_clock::time_point RealTimeOf(UInt64 deadline);

}  // namespace plat::waitcore
