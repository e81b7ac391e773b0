// Owned top-level windows: a window made with a parent window but without
// WS_CHILD is top-level and names that window's top-level window as its
// owner; a child window detached from its parent floats at its screen place.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Forms.h"

using namespace plat;

namespace {

class OwnerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
  }
  void TearDown() override { ResetWindowSystem(); }
};

TEST_F(OwnerWindowTest, OwnedWindowsAreTopLevelWithTheirOwner) {
  HWND main = CreateWindowExW(0, u"Host", u"main", WS_VISIBLE | WS_OVERLAPPED | WS_CAPTION, 10, 10, 300, 200, nullptr,
                              nullptr);
  HWND child = CreateWindowExW(0, u"Host", u"", WS_CHILD | WS_VISIBLE, 5, 5, 50, 50, main, nullptr);
  HWND tool = CreateWindowExW(WS_EX_TOOLWINDOW, u"Host", u"tool", WS_CAPTION, 400, 20, 100, 100, child, nullptr);
  EXPECT_EQ(GetParent(tool), nullptr);
  EXPECT_EQ(GetWindow(tool, GW_OWNER), main);  // the owner's top-level window
  EXPECT_EQ(GetWindow(child, GW_OWNER), nullptr);
  EXPECT_EQ(GetParent(child), main);
  TRect r;
  GetWindowRect(tool, &r);
  EXPECT_EQ(r.Left, 400);  // screen coordinates
  DestroyWindow(main);
  EXPECT_TRUE(IsWindow(tool));
  EXPECT_EQ(GetWindow(tool, GW_OWNER), nullptr);
  DestroyWindow(tool);
}

TEST_F(OwnerWindowTest, DetachedChildrenFloatAtScreenCoordinates) {
  HWND main = CreateWindowExW(0, u"Host", u"main", WS_VISIBLE | WS_CAPTION, 100, 100, 300, 200, nullptr, nullptr);
  HWND list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"Host", u"", WS_CHILD | WS_BORDER, 0, 0, 80, 60, main,
                              nullptr);
  SetParent(list, nullptr);
  SetWindowPos(list, HWND_TOPMOST, 20, 30, 80, 60, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  TRect r;
  GetWindowRect(list, &r);
  EXPECT_EQ(r, TRect(20, 30, 100, 90));
  EXPECT_EQ(GetParent(list), nullptr);
  EXPECT_EQ(WindowFromPoint(TPoint(25, 35)), list);
  DestroyWindow(list);
  DestroyWindow(main);
}

// An owned window stays in front of its owner however the owner comes
// forward (made active, raised, put back), and a point on the owned window
// finds it, not the owner below.
TEST_F(OwnerWindowTest, OwnedWindowsStayInFrontOfTheirOwner) {
  HWND main = CreateWindowExW(0, u"Host", u"main", WS_VISIBLE | WS_CAPTION, 0, 0, 400, 300, nullptr, nullptr);
  HWND tool = CreateWindowExW(WS_EX_TOOLWINDOW, u"Host", u"tool", WS_VISIBLE | WS_CAPTION, 50, 50, 100, 100, main,
                              nullptr);
  HWND dialog = CreateWindowExW(0, u"Host", u"dialog", WS_VISIBLE | WS_CAPTION, 60, 60, 40, 40, tool, nullptr);
  HWND other = CreateWindowExW(0, u"Host", u"other", WS_VISIBLE | WS_CAPTION, 300, 0, 300, 300, nullptr, nullptr);
  auto order = [] {
    std::vector<HWND> seen;
    for (HWND t : GetTopLevelWindows()) seen.push_back(t);
    return seen;
  };
  auto before = [&](HWND a, HWND b) {
    std::vector<HWND> o = order();
    return std::find(o.begin(), o.end(), a) < std::find(o.begin(), o.end(), b);
  };
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const Step steps[] = {
      {"owner raised", [&] { SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
      {"owner activated", [&] { SetActiveWindow(main); }},
      {"owner brought to the top", [&] { BringWindowToTop(main); }},
      {"owner set above another", [&] { SetWindowPos(main, other, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
      {"owned sent to the bottom", [&] { SetWindowPos(tool, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
      {"other raised, then the owner", [&] {
         SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
         SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
       }},
  };
  for (const Step& s : steps) {
    s.run();
    EXPECT_TRUE(before(tool, main)) << s.what;
    EXPECT_TRUE(before(dialog, tool)) << s.what;
    EXPECT_EQ(WindowFromPoint(TPoint(55, 55)), tool) << s.what;
    EXPECT_EQ(WindowFromPoint(TPoint(70, 70)), dialog) << s.what;
    EXPECT_EQ(WindowFromPoint(TPoint(10, 10)), main) << s.what;
  }
  // The last step raised the owner over the other window: its owned
  // windows came along.
  EXPECT_TRUE(before(tool, other));
  DestroyWindow(other);
  DestroyWindow(dialog);
  DestroyWindow(tool);
  DestroyWindow(main);
}

}  // namespace
