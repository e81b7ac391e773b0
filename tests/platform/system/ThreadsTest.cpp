// Threads, events and waits on the test clock.

#include "platform/system/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <vector>

using namespace plat;

namespace {

// A thread that runs a function; not freed by itself unless asked.
class FnThread : public TThread {
 public:
  explicit FnThread(std::function<void(FnThread*)> fn) : Fn(std::move(fn)) {}
  using TThread::Synchronize;
  using TThread::Terminated;
  void SetReturn(int v) { ReturnValue = v; }
  std::function<void(FnThread*)> Fn;

 protected:
  void Execute() override { Fn(this); }
};

struct EventGuard {
  HANDLE h;
  ~EventGuard() { CloseHandle(h); }
};

}  // namespace

TEST(ThreadsTest, EventsLetWaitersThroughByTheirResetKind) {
  EventGuard autoEv{CreateEvent(nullptr, FALSE_, TRUE_, nullptr)};
  EventGuard manualEv{CreateEvent(nullptr, TRUE_, TRUE_, nullptr)};
  // Auto-reset: one wait goes through and the event clears itself.
  EXPECT_EQ(WaitForSingleObject(autoEv.h, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoEv.h, 0), WAIT_TIMEOUT);
  // Manual-reset: stays set until reset.
  EXPECT_EQ(WaitForSingleObject(manualEv.h, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manualEv.h, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(manualEv.h));
  EXPECT_EQ(WaitForSingleObject(manualEv.h, 0), WAIT_TIMEOUT);
  // A duplicate sees the same object and outlives the original's closing.
  HANDLE dup = DuplicateHandle(autoEv.h);
  EXPECT_TRUE(SetEvent(autoEv.h));
  EXPECT_EQ(WaitForSingleObject(dup, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(dup));
  // Closed and foreign handles fail instead of crashing.
  EXPECT_FALSE(CloseHandle(dup));
  EXPECT_EQ(WaitForSingleObject(dup, 0), WAIT_FAILED);
  EXPECT_FALSE(SetEvent(dup));
  int local = 0;
  EXPECT_EQ(WaitForSingleObject(&local, 0), WAIT_FAILED);
}

TEST(ThreadsTest, ATimedWaitEndsOnlyWhenTheClockPassesItsDeadline) {
  EventGuard ev{CreateEvent(nullptr, FALSE_, FALSE_, nullptr)};
  std::atomic<DWORD> result{0}, endedAt{0};
  std::atomic<bool> done{false};
  UInt64 start = TestClock::Now();
  FnThread t([&](FnThread*) {
    result = WaitForSingleObject(ev.h, 100);
    endedAt = timeGetTime();
    done = true;
  });
  t.Start();
  ASSERT_TRUE(TestClock::WaitForThreadsIdle());
  EXPECT_EQ(TestClock::NextDeadline(), static_cast<long long>(start + 100));
  TestClock::Advance(99);
  EXPECT_FALSE(done);
  TestClock::Advance(1);
  t.WaitFor();
  EXPECT_EQ(result, WAIT_TIMEOUT);
  EXPECT_EQ(endedAt, static_cast<DWORD>(start + 100));

  // Set before its deadline, the event ends the wait without moving the clock.
  done = false;
  FnThread u([&](FnThread*) {
    result = WaitForSingleObject(ev.h, 5000);
    done = true;
  });
  UInt64 before = TestClock::Now();
  u.Start();
  ASSERT_TRUE(TestClock::WaitForThreadsIdle());
  SetEvent(ev.h);
  u.WaitFor();
  EXPECT_EQ(result, WAIT_OBJECT_0);
  EXPECT_EQ(TestClock::Now(), before);
}

TEST(ThreadsTest, SleepOnTheMainThreadPlaysTimeOutInOrder) {
  std::vector<std::pair<int, DWORD>> wakes;
  std::mutex m;
  UInt64 start = TestClock::Now();
  auto sleeper = [&](int id, DWORD ms, int times) {
    return [&, id, ms, times](FnThread*) {
      for (int i = 0; i < times; ++i) {
        Sleep(ms);
        std::lock_guard<std::mutex> g(m);
        wakes.push_back({id, timeGetTime() - static_cast<DWORD>(start)});
      }
    };
  };
  FnThread a(sleeper(1, 30, 3)), b(sleeper(2, 50, 2));
  a.Start();
  b.Start();
  Sleep(200);  // the main thread drives the clock
  a.WaitFor();
  b.WaitFor();
  EXPECT_EQ(TestClock::Now(), start + 200);
  // Each wakes at its own deadlines, seen in the order of time.
  std::vector<std::pair<int, DWORD>> expected = {{1, 30}, {2, 50}, {1, 60}, {1, 90}, {2, 100}};
  EXPECT_EQ(wakes, expected);
}

TEST(ThreadsTest, SynchronizedCallsRunOnTheMainThreadAndPassTheirErrorsBack) {
  const DWORD mainId = GetCurrentThreadId();
  std::vector<DWORD> ranOn;
  std::atomic<bool> caught{false};
  FnThread t([&](FnThread* self) {
    self->Synchronize([&] { ranOn.push_back(GetCurrentThreadId()); });
    self->Synchronize([&] { ranOn.push_back(GetCurrentThreadId()); });
    try {
      self->Synchronize([] { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
    self->SetReturn(7);
  });
  t.Start();
  // Nothing runs until the main thread checks.
  ASSERT_TRUE(TestClock::WaitForThreadsIdle());
  EXPECT_TRUE(SynchronizePending());
  EXPECT_TRUE(ranOn.empty());
  EXPECT_FALSE(ranOn.size() > 0);
  // WaitFor runs the rest.
  EXPECT_EQ(t.WaitFor(), 7);
  EXPECT_EQ(ranOn, (std::vector<DWORD>{mainId, mainId}));
  EXPECT_TRUE(caught);
  EXPECT_NE(t.GetThreadID(), mainId);
}

TEST(ThreadsTest, TerminationRunsOnTheMainThreadAndFreesWhenAsked) {
  static std::atomic<int> destroyed{0};
  class Counted : public FnThread {
   public:
    using FnThread::FnThread;
    ~Counted() override { ++destroyed; }
  };
  destroyed = 0;
  DWORD terminatedOn = 0;
  auto* t = new Counted([](FnThread* self) {
    while (!self->Terminated()) Sleep(10);
  });
  t->SetFreeOnTerminate(true);
  t->OnTerminate = [&](TThread*) { terminatedOn = GetCurrentThreadId(); };
  HANDLE h = DuplicateHandle(t->GetHandle());
  EXPECT_TRUE(t->GetSuspended());
  t->Start();
  EXPECT_FALSE(t->GetSuspended());
  Sleep(35);
  EXPECT_THROW(t->WaitFor(), EThread);  // it frees itself
  t->Terminate();
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  CloseHandle(h);
  EXPECT_EQ(terminatedOn, GetCurrentThreadId());
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(RunningThreadCount(), 0);
}

TEST(ThreadsTest, SuspendParksAtTheNextWaitUntilResumed) {
  std::atomic<int> ticks{0};
  FnThread t([&](FnThread* self) {
    while (!self->Terminated()) {
      Sleep(10);
      ++ticks;
    }
  });
  t.Start();
  Sleep(50);
  EXPECT_EQ(ticks, 5);
  t.Suspend();
  EXPECT_TRUE(t.GetSuspended());
  Sleep(100);
  EXPECT_LE(ticks, 6);  // at most the wait it was in ends, then it parks
  int parked = ticks;
  Sleep(100);
  EXPECT_EQ(ticks, parked);
  t.Resume();
  Sleep(30);
  EXPECT_GT(ticks, parked);
  // Destroying a running thread terminates it and waits for it.
}

TEST(ThreadsTest, PriorityIsKeptAndDestroyingANeverStartedThreadIsSafe) {
  FnThread t([](FnThread*) {});
  EXPECT_EQ(t.GetPriority(), tpNormal);
  t.SetPriority(tpLowest);
  EXPECT_EQ(t.GetPriority(), tpLowest);
  EXPECT_THROW(t.WaitFor(), EThread);
}

TEST(ThreadsTest, AThreadListLockIsReentrantAndHoldsOtherThreadsBack) {
  TThreadList list;
  int a = 1, b = 2;
  std::vector<void*>* l = list.LockList();
  list.Add(&a);  // the same thread locks again
  list.Add(&a);  // listed once
  EXPECT_EQ(l->size(), 1u);
  std::atomic<bool> added{false};
  FnThread t([&](FnThread*) {
    list.Add(&b);
    added = true;
  });
  t.Start();
  ASSERT_TRUE(TestClock::WaitForThreadsIdle());
  EXPECT_FALSE(added);  // held back while the main thread holds the lock
  list.UnlockList();
  t.WaitFor();
  EXPECT_TRUE(added);
  l = list.LockList();
  EXPECT_EQ(*l, (std::vector<void*>{&a, &b}));
  list.UnlockList();
  list.Remove(&a);
  list.Clear();
  EXPECT_TRUE(list.LockList()->empty());
  list.UnlockList();
}

TEST(ThreadsTest, AMainThreadWaitThatCouldNeverEndRaises) {
  EventGuard ev{CreateEvent(nullptr, TRUE_, FALSE_, nullptr)};
  EXPECT_THROW(WaitForSingleObject(ev.h, INFINITE), EInvalidOperation);
  // With a deadline it simply times out on the test clock.
  UInt64 start = TestClock::Now();
  EXPECT_EQ(WaitForSingleObject(ev.h, 40), WAIT_TIMEOUT);
  EXPECT_EQ(TestClock::Now(), start + 40);
  // CheckSynchronize with a timeout waits on the clock for a call.
  EXPECT_FALSE(CheckSynchronize(25));
  EXPECT_EQ(TestClock::Now(), start + 65);
}
