// The routine table: every caller reaches the nine routines through it, the
// window system's own code included; entries change atomically while other
// threads call through them. Thread timers and thread messages on the test
// clock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/ScrollHooks.h"

using namespace plat;

namespace {

// Bumped by the Count replacements below and set back to zero in SetUp, so each test counts from
// zero.
std::atomic<int> gSetWindowPos{0};
std::atomic<int> gShowWindow{0};
std::atomic<int> gSetScrollInfo{0};

// Forwards to TableImplementation rather than calling SetWindowPos by name: the name goes through
// the table, which would lead back here without end. The other Count replacements follow the same
// rule.
BOOL CountSetWindowPos(HWND h, HWND a, int x, int y, int cx, int cy, UINT f) {
  ++gSetWindowPos;
  return reinterpret_cast<TSetWindowPos>(TableImplementation(trSetWindowPos))(h, a, x, y, cx, cy, f);
}
BOOL CountShowWindow(HWND h, int cmd) {
  ++gShowWindow;
  return reinterpret_cast<TShowWindow>(TableImplementation(trShowWindow))(h, cmd);
}
int CountSetScrollInfo(HWND h, int bar, const SCROLLINFO* si, BOOL r) {
  ++gSetScrollInfo;
  return reinterpret_cast<TSetScrollInfo>(TableImplementation(trSetScrollInfo))(h, bar, si, r);
}

// Brings routines of different signatures to the one entry type the table stores. An entry must be
// cast back to its exact signature before it is called, as the replacements above do.
template <class F>
TRoutineEntry E(F* f) {
  return reinterpret_cast<TRoutineEntry>(f);
}

class RoutineTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    gSetWindowPos = gShowWindow = gSetScrollInfo = 0;
  }
  // Puts back each routine a test replaced. An exchange succeeds only when given the entry now
  // held, so that entry is read first and passed as the expected value. This comes before the
  // reset, so that the reset no longer runs through the counting replacements.
  void TearDown() override {
    for (int r = 0; r < kTableRoutineCount; ++r) {
      TRoutineEntry e = TableEntry(r);
      if (e != TableImplementation(r)) ExchangeTableEntry(r, e, TableImplementation(r));
    }
    ResetWindowSystem();
  }
};

TEST_F(RoutineTableTest, EntriesResolveAndExchangeOnlyFromWhatTheyHold) {
  EXPECT_EQ(ResolveTableRoutine(E(&plat::GetScrollInfo)), trGetScrollInfo);
  EXPECT_EQ(ResolveTableRoutine(E(&plat::ShowWindow)), trShowWindow);
  EXPECT_EQ(ResolveTableRoutine(E(&plat::FlatSB_GetScrollPos)), trFlatSB_GetScrollPos);
  // The address of the implementation resolves to the same index as the public function's address.
  EXPECT_EQ(ResolveTableRoutine(TableImplementation(trSetWindowPos)), trSetWindowPos);
  EXPECT_EQ(ResolveTableRoutine(E(&plat::GetScrollPos)), -1);  // not in the table
  EXPECT_EQ(ResolveTableRoutine(nullptr), -1);
  // Refused because the entry holds the implementation, not the expected CountSetWindowPos.
  EXPECT_FALSE(ExchangeTableEntry(trShowWindow, E(&CountSetWindowPos), E(&CountShowWindow)));
  // The expected value matches here, but a null replacement is refused, so an entry stays
  // callable.
  EXPECT_FALSE(ExchangeTableEntry(trShowWindow, TableImplementation(trShowWindow), nullptr));
  // kTableRoutineCount is one past the last valid index.
  EXPECT_FALSE(ExchangeTableEntry(kTableRoutineCount, nullptr, E(&CountShowWindow)));
  EXPECT_EQ(TableEntry(-1), nullptr);
  EXPECT_TRUE(ExchangeTableEntry(trShowWindow, TableImplementation(trShowWindow), E(&CountShowWindow)));
  EXPECT_EQ(TableEntry(trShowWindow), E(&CountShowWindow));
  // A replacement resolves to its index once it is installed.
  EXPECT_EQ(ResolveTableRoutine(E(&CountShowWindow)), trShowWindow);
}

TEST_F(RoutineTableTest, TheWindowSystemsOwnCallersGoThroughTheTable) {
  ASSERT_TRUE(ExchangeTableEntry(trSetWindowPos, TableImplementation(trSetWindowPos), E(&CountSetWindowPos)));
  ASSERT_TRUE(ExchangeTableEntry(trShowWindow, TableImplementation(trShowWindow), E(&CountShowWindow)));
  ASSERT_TRUE(ExchangeTableEntry(trSetScrollInfo, TableImplementation(trSetScrollInfo), E(&CountSetScrollInfo)));
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  form.Show();
  HeadlessHost::RunUntilIdle();
  // Showing the form makes a number of calls that is not fixed, so the later checks compare
  // against these snapshots.
  int pos = gSetWindowPos, shows = gShowWindow;
  EXPECT_GT(shows, 0);
  form.SetBounds(10, 10, 220, 120);  // the framework's bounds
  EXPECT_GT(gSetWindowPos, pos);
  pos = gSetWindowPos;
  MoveWindow(form.GetHandle(), 0, 0, 200, 100, TRUE_);  // the system's own helper
  EXPECT_EQ(gSetWindowPos, pos + 1);
  // The flags rule out a move, a resize and a change of order, leaving the hide as the only
  // effect.
  SetWindowPos(form.GetHandle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW);
  EXPECT_EQ(gShowWindow, shows + 1);  // the hide inside SetWindowPos goes through the table too
  EXPECT_FALSE(IsWindowVisible(form.GetHandle()));
  // Scroll positions and flat routines.
  HWND h = CreateWindowExW(0, u"T", u"", WS_POPUP | WS_VSCROLL, 0, 0, 50, 50, nullptr, nullptr);
  SetScrollRange(h, SB_VERT, 0, 100, TRUE_);
  SetScrollPos(h, SB_VERT, 10, TRUE_);
  FlatSB_SetScrollPos(h, SB_VERT, 20, TRUE_);
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = 30;
  FlatSB_SetScrollInfo(h, SB_VERT, &si, TRUE_);
  // One call each from SetScrollRange, SetScrollPos, FlatSB_SetScrollPos and FlatSB_SetScrollInfo,
  // so the flat setters share the entry of the plain one.
  EXPECT_EQ(gSetScrollInfo, 4);
  EXPECT_EQ(FlatSB_GetScrollPos(h, SB_VERT), 30);
  si.fMask = SIF_RANGE | SIF_POS;
  EXPECT_TRUE(FlatSB_GetScrollInfo(h, SB_VERT, &si));
  // The range is still that of SetScrollRange, since the later calls set only the position; 30 is
  // the last position set.
  EXPECT_EQ(si.nMax, 100);
  EXPECT_EQ(si.nPos, 30);
}

// Marks nPage after the real call and whatever its result, so a caller can tell from the structure
// alone which function it reached.
BOOL SlowReplacement(HWND h, int bar, SCROLLINFO* si) {
  BOOL r = reinterpret_cast<TGetScrollInfo>(TableImplementation(trGetScrollInfo))(h, bar, si);
  if (si) si->nPage = 77;  // the mark of the replacement
  return r;
}

TEST_F(RoutineTableTest, CallersOnOtherThreadsMeetWholeEntriesWhileTheyChange) {
  // Calls with no window touch no window state, so other threads may make
  // them; each must reach either the routine or the replacement.
  std::atomic<bool> stop{false};
  std::atomic<long> routine{0}, replacement{0}, wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      // With a null window the routine returns false and leaves nPage at 5, while the replacement
      // turns it into 77. Any other value or a true result counts as wrong.
      while (!stop) {
        SCROLLINFO si;
        si.fMask = SIF_PAGE;
        si.nPage = 5;
        BOOL r = GetScrollInfo(nullptr, SB_VERT, &si);
        if (r != FALSE_) ++wrong;
        if (si.nPage == 77)
          ++replacement;
        else if (si.nPage == 5)
          ++routine;
        else
          ++wrong;
      }
    });
  TRoutineEntry impl = TableImplementation(trGetScrollInfo);
  for (int i = 0; i < 20000; ++i) {
    // Each pass installs the replacement and takes it out again, so the entry holds the
    // implementation after every pass. Only this thread exchanges, hence each expected value must
    // match.
    ASSERT_TRUE(ExchangeTableEntry(trGetScrollInfo, impl, E(&SlowReplacement)));
    ASSERT_TRUE(ExchangeTableEntry(trGetScrollInfo, E(&SlowReplacement), impl));
  }
  stop = true;
  // The threads use the locals of this test by reference, so they must end before the counters are
  // judged and go out of scope.
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(routine + replacement, 0);
}

// ---- Thread timers and thread messages ----

std::vector<UInt64> gFired;

// Records the time, then kills its own timer, which would otherwise fire again after each
// interval. The message it posts belongs to the thread and not to a window.
void ThreadTimerProc(HWND h, UINT msg, UINT_PTR id, DWORD) {
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(msg, static_cast<UINT>(WM_TIMER));
  gFired.push_back(TestClock::Now());
  KillTimer(nullptr, id);
  PostThreadMessage(0x6878, 1, 2);
}

TEST_F(RoutineTableTest, ThreadTimersFireFromTheLoopOnTheTestClockAndPostThreadMessages) {
  gFired.clear();
  UInt64 t0 = TestClock::Now();
  // The longer timer is set first, so firing at 80 before 200 shows that due time decides, not the
  // order of creation.
  UINT_PTR a = SetTimer(nullptr, 0, 200, &ThreadTimerProc);
  UINT_PTR b = SetTimer(nullptr, 0, 80, &ThreadTimerProc);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  // Running until idle must not carry the clock forward to a timer that is still to come.
  HeadlessHost::RunUntilIdle();
  EXPECT_TRUE(gFired.empty());  // not before their time
  MSG msg;
  std::vector<UInt64> received;
  while (received.size() < 2) {
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    // A thread message has no window to be dispatched to, so the loop handles it here; the timer
    // messages go on to DispatchMessage, which calls ThreadTimerProc.
    if (!msg.hwnd && msg.message == 0x6878) {
      EXPECT_EQ(msg.wParam, 1u);
      EXPECT_EQ(msg.lParam, 2);
      received.push_back(TestClock::Now() - t0);
      continue;
    }
    DispatchMessage(&msg);
  }
  ASSERT_EQ(gFired.size(), 2u);
  EXPECT_EQ(gFired[0] - t0, 80u);
  EXPECT_EQ(gFired[1] - t0, 200u);
  // Each message is received at the same clock time as the timer that posted it.
  EXPECT_EQ(received, (std::vector<UInt64>{80, 200}));
  EXPECT_EQ(NextTimerDue(), -1);  // both killed themselves
  EXPECT_FALSE(KillTimer(nullptr, a));
}

}  // namespace
