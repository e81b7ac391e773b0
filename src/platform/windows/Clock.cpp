/*
 * Serves milliseconds from one shared state: a counter moved by hand, or a base plus the time
 * elapsed on the steady clock. Switching modes carries the current value over.
 */
#include "platform/windows/Clock.h"

#include <chrono>

namespace plat {
namespace {
struct ClockState {
  bool real = false;
  UInt64 testNow = 0;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  UInt64 realBase = 0;  // test time at the switch to real time, so time never runs back
};
ClockState& State() {
  static ClockState s;
  return s;
}
}  // namespace

UInt64 TestClock::Now() {
  ClockState& s = State();
  if (!s.real) return s.testNow;
  auto elapsed = std::chrono::steady_clock::now() - s.start;
  return s.realBase + static_cast<UInt64>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void TestClock::Advance(UInt64 ms) {
  ClockState& s = State();
  if (!s.real) s.testNow += ms;
}

void TestClock::AdvanceTo(UInt64 ms) {
  ClockState& s = State();
  if (!s.real && ms > s.testNow) s.testNow = ms;
}

void TestClock::SetRealTime(bool real) {
  ClockState& s = State();
  if (real == s.real) return;
  // Read before the flag flips, since Now() picks its source by it. A switch at test time 500
  // makes real time go on from 500.
  UInt64 now = Now();
  s.real = real;
  if (real) {
    s.realBase = now;
    s.start = std::chrono::steady_clock::now();
  } else {
    s.testNow = now;
  }
}

bool TestClock::IsRealTime() { return State().real; }

// The cast keeps the low 32 bits, so this count wraps to 0 after about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(TestClock::Now()); }
UInt64 GetTickCount64() { return TestClock::Now(); }

}  // namespace plat
