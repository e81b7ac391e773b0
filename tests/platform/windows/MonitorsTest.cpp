// Monitors beside the screen: which one holds a rectangle, a point or a
// window, what each reports, and the screen alone again after a reset.
#include <gtest/gtest.h>

#include "platform/windows/Desktop.h"
#include "platform/windows/Messages.h"
#include "platform/windows/WinApi.h"

using namespace plat;

namespace {

// A failed ASSERT leaves a test body early, so TearDown drops the added monitors itself; SetUp
// resets just the window system and does not call ResetMonitors.
class MonitorsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetWindowSystem(); }
  void TearDown() override {
    ResetMonitors();
    ResetWindowSystem();
  }
};

TEST_F(MonitorsTest, ARectangleBelongsToTheMonitorThatHoldsMostOfIt) {
  const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  HMONITOR Primary = MonitorFromPoint(TPoint(10, 10), MONITOR_DEFAULTTONULL);
  ASSERT_NE(Primary, nullptr);
  EXPECT_EQ(GetMonitorCount(), 1);
  // The second monitor starts at x = W, where the primary ends, so the two touch without
  // overlapping and a rectangle across W has a part on each.
  HMONITOR Right = AddMonitor(TRect(W, 0, W + 800, 600));
  ASSERT_NE(Right, nullptr);
  EXPECT_NE(Right, Primary);
  EXPECT_EQ(GetMonitorCount(), 2);
  EXPECT_EQ(AddMonitor(TRect(0, 0, 0, 0)), nullptr);

  // Rows run from overlap to fallback. The rectangle from W - 100 to W + 300 has 100 columns on
  // the primary and 300 on the right, so Right wins. The flags decide once nothing overlaps. In
  // the last row the primary's edge is 10 pixels away and the second monitor's bottom 100, which
  // counts on a screen taller than that monitor.
  struct {
    TRect R;
    DWORD Flags;
    HMONITOR Expected;
  } Cases[] = {
      {TRect(W + 10, 10, W + 20, 20), MONITOR_DEFAULTTONULL, Right},
      {TRect(W - 100, 0, W + 300, 100), MONITOR_DEFAULTTONULL, Right},  // most of it on the right
      {TRect(W - 300, 0, W + 100, 100), MONITOR_DEFAULTTONULL, Primary},
      {TRect(W + 900, 10, W + 910, 20), MONITOR_DEFAULTTONULL, nullptr},
      {TRect(W + 900, 10, W + 910, 20), MONITOR_DEFAULTTONEAREST, Right},
      {TRect(-500, 10, -400, 20), MONITOR_DEFAULTTONEAREST, Primary},
      {TRect(W + 900, 10, W + 910, 20), MONITOR_DEFAULTTOPRIMARY, Primary},
      {TRect(W + 300, 700, W + 310, 710), MONITOR_DEFAULTTONEAREST, Right},  // below it, far right of the screen
      {TRect(W + 10, 700, W + 20, 710), MONITOR_DEFAULTTONEAREST, Primary},  // nearer the screen's edge
  };
  for (const auto& C : Cases) EXPECT_EQ(MonitorFromRect(&C.R, C.Flags), C.Expected) << C.R.Left << "," << C.R.Top;

  MONITORINFO Info;
  ASSERT_TRUE(GetMonitorInfo(Right, &Info));
  EXPECT_EQ(Info.rcMonitor, TRect(W, 0, W + 800, 600));
  EXPECT_EQ(Info.rcWork, Info.rcMonitor);
  EXPECT_EQ(Info.dwFlags, 0u);
  ASSERT_TRUE(GetMonitorInfo(Primary, &Info));
  EXPECT_EQ(Info.rcMonitor, TRect(0, 0, W, H));
  EXPECT_EQ(Info.dwFlags, MONITORINFOF_PRIMARY);

  // A window follows its place.
  HWND Top = CreateWindowExW(0, u"Test", u"", WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr);
  EXPECT_EQ(MonitorFromWindow(Top, MONITOR_DEFAULTTONEAREST), Primary);
  // SWP_NOSIZE makes the zero width and height ignored, so the 200 by 100 window lands wholly
  // inside the 800 by 600 monitor.
  SetWindowPos(Top, nullptr, W + 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(MonitorFromWindow(Top, MONITOR_DEFAULTTONEAREST), Right);
  DestroyWindow(Top);

  ResetMonitors();
  EXPECT_EQ(GetMonitorCount(), 1);
  // The removed monitor's handle must be refused, while the primary's handle, fetched before the
  // reset, has to stay valid for the check below.
  EXPECT_FALSE(GetMonitorInfo(Right, &Info));
  const TRect Off(W + 10, 10, W + 20, 20);
  EXPECT_EQ(MonitorFromRect(&Off, MONITOR_DEFAULTTONEAREST), Primary);
}

}  // namespace
