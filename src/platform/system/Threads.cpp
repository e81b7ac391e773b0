/*
 * Provides events, handles, waits, sleeps and threads with Win32-style calls, on top of the shared
 * mutex and clock of the wait core. Handles, signals and the queue of synchronised calls are all
 * guarded by that mutex. A worker's wait goes to Block, while the main thread's wait goes to
 * MainWait, which can also run the calls that workers queue through Synchronize. A thread passes
 * from Start to Run, Execute and OnTerminate, and its object is signalled last; WaitFor and the
 * destructor wait for that signal.
 */
#include "platform/system/Threads.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <thread>
#include <unordered_set>

#include "platform/system/WaitCore.h"

namespace plat {
using namespace waitcore;

namespace {
using Lock = std::unique_lock<std::mutex>;

// ---- kernel objects ----
struct KObject {
  // A manual object stays signalled after a wait; otherwise the wait that succeeds clears the
  // signal.
  bool manual = false;
  bool signalled = false;
  // Marks a thread's object, which SetEvent and ResetEvent refuse, so only the end of Run signals
  // it.
  bool thread = false;
};
// Each handle is its own entry, so duplicates have different values but share one object, which
// lives on until its last holder lets go.
struct HandleEntry {
  std::shared_ptr<KObject> object;
};
// Never destroyed, like the clock's records: a thread may end while the
// process exits.
std::unordered_set<HandleEntry*>& Handles() {
  static auto* h = new std::unordered_set<HandleEntry*>;
  return *h;
}
HANDLE NewHandle(std::shared_ptr<KObject> object) {
  auto* e = new HandleEntry{std::move(object)};
  Handles().insert(e);
  return e;
}
// The pointer is looked up in the set before it is read, so a closed or unknown handle gives null.
// Call with the lock held.
std::shared_ptr<KObject> Find(HANDLE h) {
  auto* e = static_cast<HandleEntry*>(h);
  if (!e || !Handles().count(e)) return nullptr;
  return e->object;
}

// ---- the synchronisation queue ----
struct SyncRequest {
  std::function<void()> method;
  bool done = false;
  std::exception_ptr error;
};
// Holds pointers only: each request belongs to the Synchronize call that waits for it.
std::deque<SyncRequest*>& Queue() {
  static auto* q = new std::deque<SyncRequest*>;
  return *q;
}
std::function<void()>& Wake() {
  static auto* w = new std::function<void()>;
  return *w;
}

// Ids start at 1 because 0 stands for "no id yet" here and for "no owner" in TThreadList.
std::atomic<DWORD> gNextThreadId{1};
thread_local DWORD tThreadId = 0;

// Runs the queued calls in order; the lock is free on entry and on return.
bool RunQueue() {
  bool ran = false;
  for (;;) {
    SyncRequest* r;
    {
      std::lock_guard<std::mutex> lock(Mutex());
      if (Queue().empty()) return ran;
      r = Queue().front();
      Queue().pop_front();
    }
    std::exception_ptr error;
    try {
      // Runs without the lock, so the method may itself set events, take a thread list or start
      // threads.
      r->method();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(Mutex());
    r->error = error;
    // Once done is set and the lock is released, the waiting caller may return and its request is
    // gone, so r must not be used after this block.
    r->done = true;
    NotifyAll();
    ran = true;
  }
}

enum class WaitEnd { Ready, Timeout, Forever };

// A wait of the main thread (lock held): runs synchronised calls when asked,
// and on the test clock moves the clock once every other thread waits.
WaitEnd MainWait(Lock& lock, const std::function<bool()>& ready, UInt64 deadline, bool runQueue) {
  for (;;) {
    // Tested before the deadline, so a wait with timeout 0 still succeeds when its object is
    // already signalled.
    if (ready()) return WaitEnd::Ready;
    if (runQueue && !Queue().empty()) {
      lock.unlock();
      RunQueue();
      lock.lock();
      // The queued calls ran without the lock and may have changed anything, so the condition is
      // tested again from the start.
      continue;
    }
    if (deadline != kNoDeadline && NowLocked() >= deadline) return WaitEnd::Timeout;
    if (!IsRealTimeLocked()) {
      if (OthersIdle()) {
        // The clock jumps to the nearest deadline of any waiter. At 1000, with this wait due at
        // 1500 and a worker's at 1200, it moves to 1200 first, and to 1500 only when the others
        // are idle again. With no deadline anywhere, nothing could end the wait.
        UInt64 next = std::min(deadline, EarliestDeadline());
        if (next == kNoDeadline) return WaitEnd::Forever;
        SetTestNow(next);
        continue;
      }
      Changed().wait_for(lock, std::chrono::milliseconds(100));
    } else {
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
      if (deadline != kNoDeadline) until = std::min(until, RealTimeOf(deadline));
      Changed().wait_until(lock, until);
    }
  }
}

// Any thread's wait (lock held): true when ready() came true in time.
bool WaitOn(Lock& lock, const std::function<bool()>& ready, UInt64 deadline) {
  // The main thread runs queued calls while it waits; otherwise a worker inside Synchronize and a
  // main thread waiting for that worker would block each other.
  if (!IsMainThread()) return Block(lock, ready, deadline);
  WaitEnd end = MainWait(lock, ready, deadline, true);
  if (end == WaitEnd::Forever)
    throw EInvalidOperation(u"The wait would never end: every other thread waits without a deadline");
  return end == WaitEnd::Ready;
}

// Reads the clock, so the lock must be held. A timeout of 0 gives a deadline of now, which makes
// the wait a mere poll.
UInt64 DeadlineAfter(DWORD ms) { return ms == INFINITE ? kNoDeadline : NowLocked() + ms; }
}  // namespace

// ---- kernel objects ----

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, const char16_t*) {
  auto o = std::make_shared<KObject>();
  o->manual = manualReset != 0;
  o->signalled = initialState != 0;
  std::lock_guard<std::mutex> lock(Mutex());
  return NewHandle(std::move(o));
}

BOOL SetEvent(HANDLE event) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto o = Find(event);
  if (!o || o->thread) return FALSE_;
  o->signalled = true;
  NotifyAll();
  return TRUE_;
}

BOOL ResetEvent(HANDLE event) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto o = Find(event);
  if (!o || o->thread) return FALSE_;
  o->signalled = false;
  return TRUE_;
}

// Either handle can be closed without affecting the other.
HANDLE DuplicateHandle(HANDLE handle) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto o = Find(handle);
  return o ? NewHandle(std::move(o)) : nullptr;
}

// A second close of the same handle finds no entry and returns FALSE_. Waits in progress hold the
// object themselves and go on.
BOOL CloseHandle(HANDLE handle) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto* e = static_cast<HandleEntry*>(handle);
  if (!e || !Handles().erase(e)) return FALSE_;
  delete e;
  return TRUE_;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  Lock lock(Mutex());
  std::shared_ptr<KObject> o = Find(handle);
  if (!o) return WAIT_FAILED;
  std::function<bool()> ready = [&o] { return o->signalled; };
  if (!WaitOn(lock, ready, DeadlineAfter(milliseconds))) return WAIT_TIMEOUT;
  // Still under the lock, so one signal of an auto-reset event releases a single waiter.
  if (!o->manual && !o->thread) o->signalled = false;
  return WAIT_OBJECT_0;
}

void Sleep(DWORD milliseconds) {
  if (IsMainThread()) {
    // On the main thread 0 and INFINITE both return at once.
    if (milliseconds == 0 || milliseconds == INFINITE) return;
    if (!TestClock::IsRealTime()) {
      TestClock::Advance(milliseconds);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  Lock lock(Mutex());
  // The condition never comes true, so only the deadline can end the sleep.
  static const std::function<bool()> never = [] { return false; };
  Block(lock, never, DeadlineAfter(milliseconds));
  if (milliseconds == 0) {
    lock.unlock();
    std::this_thread::yield();
  }
}

// The cast keeps the low 32 bits, so the value wraps. Subtract as DWORD: from 4294967290 to 4 is
// 10.
DWORD timeGetTime() { return static_cast<DWORD>(TestClock::Now()); }

DWORD GetCurrentThreadId() {
  if (!tThreadId) tThreadId = gNextThreadId++;
  return tThreadId;
}

DWORD GetMainThreadID() {
  // The main thread takes the first id it asks for; other threads ask later.
  static std::atomic<DWORD> id{0};
  if (IsMainThread() && id == 0) id = GetCurrentThreadId();
  return id;
}

// ---- synchronisation ----

bool CheckSynchronize(int Timeout) {
  if (!IsMainThread()) return false;
  if (Timeout > 0) {
    Lock lock(Mutex());
    std::function<bool()> ready = [] { return !Queue().empty(); };
    // Queued calls only end this wait; they run below, after the lock is released.
    if (MainWait(lock, ready, NowLocked() + UInt64(Timeout), false) != WaitEnd::Ready) return false;
  }
  return RunQueue();
}

bool SynchronizePending() {
  std::lock_guard<std::mutex> lock(Mutex());
  return !Queue().empty();
}

void SetWakeMainThread(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(Mutex());
  Wake() = std::move(wake);
}

// Waits for a queued call without running it. A negative Due means no deadline, and then false is
// returned when no thread is left that could queue one. On the real clock true comes back after at
// most about 100 ms even if nothing was queued, so the caller has to look again.
bool WaitForSynchronize(long long Due) {
  if (!IsMainThread()) return false;
  Lock lock(Mutex());
  if (Due < 0 && CountedThreads() == 0) return false;
  std::function<bool()> ready = [] { return !Queue().empty(); };
  UInt64 deadline = Due < 0 ? kNoDeadline : NowLocked() + UInt64(Due);
  if (IsRealTimeLocked()) {
    // A message loop waits in short slices, so new input is seen.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    if (deadline != kNoDeadline) until = std::min(until, RealTimeOf(deadline));
    Changed().wait_until(lock, until, ready);
    return true;
  }
  return MainWait(lock, ready, deadline, false) != WaitEnd::Forever;
}

int RunningThreadCount() {
  std::lock_guard<std::mutex> lock(Mutex());
  return CountedThreads();
}

void TThread::Synchronize(TThread*, const std::function<void()>& Method) {
  if (IsMainThread()) {
    Method();
    return;
  }
  // The request lives on this stack frame, which must last until the main thread has set done.
  SyncRequest request;
  request.method = Method;
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    Queue().push_back(&request);
    wake = Wake();
    NotifyAll();
  }
  // Called outside the lock, because the callback may use functions that take the same mutex.
  if (wake) wake();
  Lock lock(Mutex());
  std::function<bool()> done = [&request] { return request.done; };
  Block(lock, done, kNoDeadline);
  if (request.error) std::rethrow_exception(request.error);
}

// ---- threads ----

struct TThread::State {
  // The state is shared with the running thread, so Run can still signal the end after the TThread
  // itself has been deleted.
  ThreadRecord record;
  std::shared_ptr<KObject> object = std::make_shared<KObject>();
  bool started = false;
  bool finished = false;
  std::atomic<bool> terminated{false};
  std::atomic<int> priority{tpNormal};
};

TThread::TThread() : FState(std::make_shared<State>()), FThreadID(gNextThreadId++) {
  FState->object->thread = true;
  FState->object->manual = true;
  std::lock_guard<std::mutex> lock(Mutex());
  FHandle = NewHandle(FState->object);
}

TThread::~TThread() {
  // True when Run deletes a thread that frees itself; waiting there would be waiting for itself.
  bool own = GetCurrentThreadId() == FThreadID;
  bool running;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    running = FState->started && !FState->object->signalled;
  }
  if (running && !own) {
    Terminate();
    // A suspended thread has to be released first, or it could not reach its end.
    Resume();
    Lock lock(Mutex());
    std::shared_ptr<KObject> o = FState->object;
    std::function<bool()> ended = [&o] { return o->signalled; };
    try {
      WaitOn(lock, ended, kNoDeadline);
    } catch (...) {
      // Never raise from a destructor: the thread is left to end alone.
    }
  }
  CloseHandle(FHandle);
}

// Only the first call launches the thread; later ones just lift a suspension, so Execute never
// runs twice.
void TThread::Start() {
  {
    std::lock_guard<std::mutex> lock(Mutex());
    if (FState->started) {
      FState->record.suspended = false;
      NotifyAll();
      return;
    }
    FState->started = true;
    // Registered before the thread exists, so a wait beginning in between already finds its
    // record.
    Register(&FState->record);
  }
  std::thread(Run, this, FState).detach();
}

void TThread::Run(TThread* Self, std::shared_ptr<State> S) {
  SetSelf(&S->record);
  // Takes over the id given in the constructor, so the id is known before the thread starts.
  tThreadId = Self->FThreadID;
  try {
    // A thread terminated before it gets here skips Execute but still goes through the remaining
    // steps.
    if (!S->terminated) Self->Execute();
  } catch (...) {
    Self->FFatalException = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lock(Mutex());
    S->finished = true;
  }
  try {
    Self->DoTerminate();
  } catch (...) {
    // OnTerminate's errors stay in the thread that ends.
  }
  // Self must not be touched from here on; S keeps the state alive.
  if (Self->FFreeOnTerminate) delete Self;
  std::lock_guard<std::mutex> lock(Mutex());
  S->object->signalled = true;
  Unregister(&S->record);
  SetSelf(nullptr);
}

void TThread::Resume() { Start(); }

void TThread::Suspend() {
  Lock lock(Mutex());
  if (!FState->started || FState->object->signalled) return;
  // Sets a flag on the record and does not itself stop another thread's running code.
  FState->record.suspended = true;
  NotifyAll();
  if (GetCurrentThreadId() == FThreadID) {
    static const std::function<bool()> always = [] { return true; };
    // The condition is already true, so only the suspended flag can hold the thread here; Start
    // clears it.
    Block(lock, always, kNoDeadline);
  }
}

// Only asks: Execute has to check the flag itself, and a suspended thread stays suspended.
void TThread::Terminate() {
  FState->terminated = true;
  std::lock_guard<std::mutex> lock(Mutex());
  NotifyAll();
}

int TThread::WaitFor() {
  if (GetCurrentThreadId() == FThreadID) throw EThread(u"Cannot call WaitFor on the current thread");
  if (FFreeOnTerminate) throw EThread(u"Cannot wait for a thread that frees itself");
  Lock lock(Mutex());
  if (!FState->started) throw EThread(u"Cannot wait for a thread that was never started");
  std::shared_ptr<KObject> o = FState->object;
  std::function<bool()> ended = [&o] { return o->signalled; };
  WaitOn(lock, ended, kNoDeadline);
  // Read from the thread object after the wait, so that object must outlive this call.
  return ReturnValue;
}

bool TThread::GetTerminated() const { return FState->terminated; }

bool TThread::GetSuspended() const {
  std::lock_guard<std::mutex> lock(Mutex());
  return !FState->started || FState->record.suspended;
}

bool TThread::GetFinished() const {
  std::lock_guard<std::mutex> lock(Mutex());
  return FState->finished;
}

TThreadPriority TThread::GetPriority() const { return TThreadPriority(FState->priority.load()); }
// The value is only stored for GetPriority; no scheduling call is made.
void TThread::SetPriority(TThreadPriority Value) { FState->priority = Value; }

// The thread blocks until the main thread has run the handler, so its object is not yet signalled
// while OnTerminate runs.
void TThread::DoTerminate() {
  if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

// ---- the thread list ----

struct TThreadList::Lock {
  // The shared mutex is held only while these two change, so a caller can work on the list for
  // long without stopping other waits.
  DWORD owner = 0;
  int depth = 0;
};

TThreadList::TThreadList() : FLock(std::make_unique<Lock>()) {}
TThreadList::~TThreadList() = default;

// Reentrant for the owning thread: after two calls depth is 2, and only the second UnlockList
// frees the list. Every call needs its own UnlockList.
std::vector<void*>* TThreadList::LockList() {
  DWORD me = GetCurrentThreadId();
  std::unique_lock<std::mutex> lock(Mutex());
  std::function<bool()> free = [this, me] { return FLock->owner == 0 || FLock->owner == me; };
  WaitOn(lock, free, kNoDeadline);
  FLock->owner = me;
  ++FLock->depth;
  return &FList;
}

void TThreadList::UnlockList() {
  std::lock_guard<std::mutex> lock(Mutex());
  // An unlock by a thread that does not own the list is ignored.
  if (FLock->owner != GetCurrentThreadId() || FLock->depth == 0) return;
  if (--FLock->depth == 0) {
    FLock->owner = 0;
    NotifyAll();
  }
}

// An item already in the list is not added again. The caller may hold the list already, since the
// lock nests.
void TThreadList::Add(void* Item) {
  std::vector<void*>* list = LockList();
  if (std::find(list->begin(), list->end(), Item) == list->end()) list->push_back(Item);
  UnlockList();
}

void TThreadList::Remove(void* Item) {
  std::vector<void*>* list = LockList();
  auto it = std::find(list->begin(), list->end(), Item);
  if (it != list->end()) list->erase(it);
  UnlockList();
}

// Empties the list but does not free what the pointers refer to.
void TThreadList::Clear() {
  LockList()->clear();
  UnlockList();
}

}  // namespace plat
