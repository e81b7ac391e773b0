#pragma once
// The clock of the window system. Timers and double-click detection read it.
// By default it is a test clock that only moves when told to (TestClock::
// Advance), so tests never wait; a host that shows real windows switches it
// to real time.

#include "platform/system/Types.h"

namespace plat {

class TestClock {
 public:
  // Milliseconds since the start of the clock.
  static UInt64 Now();
  // Moves the test clock forward; no effect in real-time mode.
  static void Advance(UInt64 ms);
  // Sets the test clock to an absolute value (never backwards).
  static void AdvanceTo(UInt64 ms);
  // Real time (true) or test time (false).
  static void SetRealTime(bool real);
  static bool IsRealTime();
};

DWORD GetTickCount();
UInt64 GetTickCount64();

}  // namespace plat
