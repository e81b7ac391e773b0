#pragma once
// The platform clock. Window timers, double-click detection, timed waits,
// Sleep and timeGetTime read it.
//
// By default it is a test clock that only moves when told to, so tests never
// wait: a timed wait of another thread ends when the clock is moved past its
// deadline, and Sleep on the thread that drives the clock (the main thread)
// moves it. A host that shows real windows switches it to real time.
//
// Moving the test clock plays time out in order: it stops at each deadline
// of a waiting thread on the way, lets the threads woken there run until
// they wait again, and only then goes on. So a thread sees the clock at the
// deadline it waited for, as it would in real time on an idle machine.

#include "platform/system/Types.h"

namespace plat {

class TestClock {
 public:
  // Milliseconds since the start of the clock.
  static UInt64 Now();
  // Moves the test clock forward (see above); no effect in real-time mode.
  static void Advance(UInt64 ms);
  // Moves the test clock to an absolute value (never backwards).
  static void AdvanceTo(UInt64 ms);
  // Real time (true) or test time (false).
  static void SetRealTime(bool real);
  static bool IsRealTime();
  // The earliest deadline of a thread's timed wait, or -1 when no thread
  // waits with a deadline.
  static long long NextDeadline();
  // Waits (in real time, at most about half a minute) until every thread
  // started through TThread, other than the caller, waits on something that
  // has not yet happened or has ended. True when they all do.
  static bool WaitForThreadsIdle();
};

DWORD GetTickCount();
UInt64 GetTickCount64();

}  // namespace plat
