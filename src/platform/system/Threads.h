#pragma once
// Threads, events and waits on the platform clock (see Clock.h).
//
// The main thread (the one that ran static initialisation) drives the test
// clock: its timed waits and Sleep move the clock once every other thread
// waits, and its waits run the calls other threads hand over through
// Synchronize. The message loop runs them too (CheckSynchronize).
//
// A suspended thread parks at its next wait: a wait that would end keeps the
// thread until it is resumed. There is no way to end a thread from outside;
// ask it to stop (Terminate and its own events) and wait for it.

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "platform/system/Clock.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Types.h"

namespace plat {

using HANDLE = void*;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// ---- Kernel objects ----------------------------------------------------------
// Events: an auto-reset event lets one wait through and clears itself; a
// manual-reset one stays set until ResetEvent. Named events are not shared
// between processes here: the name is ignored.
HANDLE CreateEvent(void* attributes, BOOL manualReset, BOOL initialState, const char16_t* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Another handle of the same object (an event or a thread), closed on its own.
HANDLE DuplicateHandle(HANDLE handle);
// A closed or unknown handle fails (FALSE, WAIT_FAILED) instead of crashing.
BOOL CloseHandle(HANDLE handle);
// WAIT_OBJECT_0 when the object is (or becomes) signalled, WAIT_TIMEOUT when
// the time passes on the platform clock first, WAIT_FAILED for a bad handle.
// A thread's handle is signalled once the thread has ended. On the main
// thread the wait also runs synchronised calls; on the test clock it moves
// the clock when nothing else can happen, and raises EInvalidOperation when
// it would wait forever (every thread waits without a deadline).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Sleep(0) only gives way (and parks a suspended thread). On the main thread
// with the test clock, Sleep moves the clock by the time given.
void Sleep(DWORD milliseconds);
// Milliseconds on the platform clock.
DWORD timeGetTime();
DWORD GetCurrentThreadId();
DWORD GetMainThreadID();

// ---- Synchronisation with the main thread ----------------------------------------
// Runs the calls other threads handed over with Synchronize, in their order,
// on the main thread (elsewhere: nothing, false). Timeout: milliseconds on
// the platform clock to wait for a first call (0: only what is queued). True
// when some call ran.
bool CheckSynchronize(int Timeout = 0);
// True when a synchronised call waits for the main thread.
bool SynchronizePending();
// Called (on the calling thread) whenever a call is queued for the main
// thread, so that a host waiting for events can wake up.
void SetWakeMainThread(std::function<void()> wake);
// For an idle message loop on the main thread: waits until a synchronised
// call is queued or Due milliseconds (-1: no limit) pass on the platform
// clock. On the test clock the clock moves only once every other thread
// waits. False when nothing can ever happen.
bool WaitForSynchronize(long long Due);
// Threads started through TThread that have not ended.
int RunningThreadCount();

// ---- Threads -------------------------------------------------------------------
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThread {
 public:
  // Made suspended: the thread runs from Start (or Resume) on.
  TThread();
  // A running thread that does not free itself is terminated and waited
  // for; never called by a thread that frees itself other than by itself.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts a thread made suspended; resumes a suspended one.
  void Start();
  void Resume();
  // The thread parks at its next wait (at once when it suspends itself).
  void Suspend();
  // Sets the Terminated flag that Execute polls.
  void Terminate();
  // Waits until the thread has ended (running synchronised calls when on the
  // main thread) and gives its ReturnValue. Raises EThread on the thread
  // itself, and for a thread that frees itself.
  int WaitFor();

  bool GetTerminated() const;
  bool GetSuspended() const;
  bool GetFinished() const;
  bool GetFreeOnTerminate() const { return FFreeOnTerminate; }
  void SetFreeOnTerminate(bool Value) { FFreeOnTerminate = Value; }
  // Stored and reported; every thread runs at the process's priority.
  TThreadPriority GetPriority() const;
  void SetPriority(TThreadPriority Value);
  DWORD GetThreadID() const { return FThreadID; }
  // The thread's handle (owned by the thread object; duplicate it to keep it).
  HANDLE GetHandle() const { return FHandle; }
  // The exception that ended Execute, if any.
  std::exception_ptr GetFatalException() const { return FFatalException; }

  // Runs on the main thread after Execute (through Synchronize).
  std::function<void(TThread* Sender)> OnTerminate;

  // Runs Method on the main thread while the calling thread waits; directly
  // on the main thread. An exception of Method is raised again in the caller.
  static void Synchronize(TThread* Thread, const std::function<void()>& Method);

 protected:
  virtual void Execute() = 0;
  // Calls OnTerminate through Synchronize when it is assigned.
  virtual void DoTerminate();
  void Synchronize(const std::function<void()>& Method) { Synchronize(this, Method); }
  bool Terminated() const { return GetTerminated(); }
  int ReturnValue = 0;

 private:
  struct State;
  static void Run(TThread* Self, std::shared_ptr<State> State);
  std::shared_ptr<State> FState;
  HANDLE FHandle = nullptr;
  DWORD FThreadID = 0;
  bool FFreeOnTerminate = false;
  std::exception_ptr FFatalException;
};

// A list of pointers guarded by a re-entrant lock: LockList gives the list
// and holds the lock until UnlockList; the same thread may lock it again.
class TThreadList {
 public:
  TThreadList();
  ~TThreadList();
  TThreadList(const TThreadList&) = delete;
  TThreadList& operator=(const TThreadList&) = delete;
  std::vector<void*>* LockList();
  void UnlockList();
  // Each under the lock. Add ignores an item already listed.
  void Add(void* Item);
  void Remove(void* Item);
  void Clear();

 private:
  struct Lock;
  std::unique_ptr<Lock> FLock;
  std::vector<void*> FList;
};

}  // namespace plat
