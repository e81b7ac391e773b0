// A window made out of sight takes no pixel store until it is painted, drawn
// on or scrolled. What it shows once it comes into sight is the same as for a
// window that had its store from the start: white where nothing drew, and
// whatever was drawn, sized and scrolled meanwhile where it was.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "platform/hosts/HeadlessHost.h"
#include "support/SurfacePixel.h"
#include "platform/windows/WinApi.h"

using namespace plat;

namespace hidden_store_test {

constexpr auto Px = test_support::SurfacePixel;

void Fill(HWND h, const TRect& r, COLORREF c) {
  HDC dc = GetDC(h);
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
  ReleaseDC(h, dc);
}

// Paints nothing and erases nothing: the composed pixels are the store's.
LRESULT Bare(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ERASEBKGND) return 1;
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

struct Pair {
  HWND Top = nullptr, Child = nullptr, Hidden = nullptr;  // Hidden: a child made without WS_VISIBLE
};

// A top-level window with a bordered child and a child made out of sight.
// `visibleFirst`: the top window is made in sight and hidden at once (its
// windows take their stores when made), or made out of sight.
Pair MakePair(bool visibleFirst, int x) {
  Pair p;
  p.Top = CreateWindowExW(0, u"HiddenStoreTop", u"", WS_POPUP | (visibleFirst ? WS_VISIBLE : 0), x, 0, 160, 120,
                          nullptr, &Bare);
  p.Child = CreateWindowExW(0, u"HiddenStoreChild", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 70, 50, p.Top,
                            &Bare);
  p.Hidden = CreateWindowExW(0, u"HiddenStoreChild", u"", WS_CHILD, 90, 20, 50, 60, p.Top, &Bare);
  if (visibleFirst) ShowWindow(p.Top, SW_HIDE);
  return p;
}

class HiddenStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
  }
  void TearDown() override { ResetWindowSystem(); }
};

// Each row's steps run on both pairs while their top windows are out of
// sight; then both come into sight and their composed pixels are equal, and
// a pixel the steps drew shows.
TEST_F(HiddenStoreTest, AWindowMadeOutOfSightShowsWhatOneMadeInSightShows) {
  struct Row {
    const char* Name;
    std::function<void(const Pair&)> Steps;
    std::function<void(const Pair&)> AfterShow;
    int X, Y;  // a pixel of the composed top window
    std::uint32_t Expected;
  };
  const auto none = [](const Pair&) {};
  const Row rows[] = {
      {"nothing", none, none, 40, 30, 0xFFFFFFu},
      {"top and children resized",
       [](const Pair& p) {
         SetWindowPos(p.Top, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
         SetWindowPos(p.Child, nullptr, 0, 0, 90, 70, SWP_NOMOVE | SWP_NOZORDER);
         SetWindowPos(p.Hidden, nullptr, 0, 0, 20, 20, SWP_NOMOVE | SWP_NOZORDER);
       },
       none, 185, 140, 0xFFFFFFu},
      {"child drawn on",
       [](const Pair& p) {
         Fill(p.Child, TRect(0, 0, 30, 20), RGB(0, 160, 0));
         Fill(p.Top, TRect(100, 90, 150, 110), RGB(0, 0, 200));
       },
       none, 20, 20, 0x00A000u},
      {"drawn on, then resized",
       [](const Pair& p) {
         Fill(p.Child, TRect(0, 0, 30, 20), RGB(0, 160, 0));
         SetWindowPos(p.Child, nullptr, 0, 0, 40, 30, SWP_NOMOVE | SWP_NOZORDER);
         SetWindowPos(p.Child, nullptr, 0, 0, 100, 80, SWP_NOMOVE | SWP_NOZORDER);
       },
       none, 20, 20, 0x00A000u},
      {"drawn on, then scrolled",
       [](const Pair& p) {
         Fill(p.Child, TRect(0, 0, 30, 20), RGB(0, 160, 0));
         ScrollWindowEx(p.Child, 12, 8, nullptr, nullptr, nullptr, nullptr, 0);
       },
       none, 30, 25, 0x00A000u},
      {"scrolled without a drawing",
       [](const Pair& p) { ScrollWindowEx(p.Child, -5, 9, nullptr, nullptr, nullptr, nullptr, 0); }, none, 40, 30,
       0xFFFFFFu},
      {"the hidden child drawn on, shown after its parent",
       [](const Pair& p) { Fill(p.Hidden, TRect(0, 0, 50, 60), RGB(200, 0, 0)); },
       [](const Pair& p) { ShowWindow(p.Hidden, SW_SHOWNA); }, 100, 40, 0xC80000u},
      {"the hidden child sized and shown after its parent",
       [](const Pair& p) { SetWindowPos(p.Hidden, nullptr, 0, 0, 60, 90, SWP_NOMOVE | SWP_NOZORDER); },
       [](const Pair& p) { ShowWindow(p.Hidden, SW_SHOWNA); }, 145, 100, 0xFFFFFFu},
      {"the child hidden and shown again",
       [](const Pair& p) {
         ShowWindow(p.Child, SW_HIDE);
         Fill(p.Child, TRect(5, 5, 25, 25), RGB(0, 160, 0));
         ShowWindow(p.Child, SW_SHOWNA);
       },
       none, 20, 20, 0x00A000u},
      {"shown, drawn on, hidden, resized",
       [](const Pair& p) {
         ShowWindow(p.Top, SW_SHOWNA);
         HeadlessHost::RunUntilIdle();
         Fill(p.Child, TRect(0, 0, 30, 20), RGB(0, 160, 0));
         ShowWindow(p.Top, SW_HIDE);
         SetWindowPos(p.Child, nullptr, 0, 0, 20, 15, SWP_NOMOVE | SWP_NOZORDER);
         SetWindowPos(p.Child, nullptr, 0, 0, 70, 50, SWP_NOMOVE | SWP_NOZORDER);
       },
       none, 20, 20, 0x00A000u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    ResetWindowSystem();
    const Pair made[2] = {MakePair(true, 0), MakePair(false, 300)};
    for (const Pair& p : made) row.Steps(p);
    for (const Pair& p : made) {
      ShowWindow(p.Top, SW_SHOWNA);
      row.AfterShow(p);
    }
    // Composed before the windows have painted, and after.
    for (bool painted : {false, true}) {
      SCOPED_TRACE(painted ? "painted" : "before the paint");
      if (painted) HeadlessHost::RunUntilIdle();
      cairo_surface_t* composed[2] = {ComposeWindow(made[0].Top), ComposeWindow(made[1].Top)};
      ASSERT_TRUE(composed[0] && composed[1]);
      const int w = cairo_image_surface_get_width(composed[0]), h = cairo_image_surface_get_height(composed[0]);
      ASSERT_EQ(cairo_image_surface_get_width(composed[1]), w);
      ASSERT_EQ(cairo_image_surface_get_height(composed[1]), h);
      int differing = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) differing += Px(composed[0], x, y) != Px(composed[1], x, y);
      EXPECT_EQ(differing, 0);
      EXPECT_EQ(Px(composed[1], row.X, row.Y), row.Expected);
      for (cairo_surface_t* s : composed) cairo_surface_destroy(s);
    }
  }
}


// A window wider or taller than a pixel store can be (32767 pixels) gets no
// pixels of its own; it composes white, and the windows around it, its
// parent's frame and client and its siblings, still show theirs, whether it
// was made in sight or out of sight, before its paint and after.
TEST_F(HiddenStoreTest, AWindowTooLargeForAStoreKeepsTheOthersPixels) {
  struct Row {
    const char* Name;
    int Width, Height;
    bool MadeInSight;
  };
  const Row rows[] = {
      {"40000 wide, made in sight", 40000, 50, true},
      {"40000 wide, made out of sight", 40000, 50, false},
      {"40000 tall, made in sight", 50, 40000, true},
      {"40000 square, made out of sight", 40000, 40000, false},
      {"0 x 0, made in sight", 0, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    ResetWindowSystem();
    HWND top = CreateWindowExW(0, u"HiddenStoreTop", u"", WS_POPUP | WS_BORDER | (row.MadeInSight ? WS_VISIBLE : 0), 0,
                               0, 200, 120, nullptr, &Bare);
    HWND large = CreateWindowExW(0, u"HiddenStoreChild", u"", WS_CHILD | WS_VISIBLE, 10, 10, row.Width, row.Height,
                                 top, &Bare);
    ASSERT_TRUE(large);
    // In front of the large window.
    HWND sibling = CreateWindowExW(0, u"HiddenStoreChild", u"", WS_CHILD | WS_VISIBLE, 120, 70, 50, 30, top, &Bare);
    Fill(sibling, TRect(0, 0, 50, 30), RGB(200, 0, 0));
    Fill(top, TRect(0, 0, 8, 8), RGB(0, 0, 200));
    if (!row.MadeInSight) {  // drawn on and scrolled while out of sight
      Fill(large, TRect(0, 0, 40, 40), RGB(0, 160, 0));
      ScrollWindowEx(large, 5, 5, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    }
    ShowWindow(top, SW_SHOWNA);
    for (bool painted : {false, true}) {
      SCOPED_TRACE(painted ? "painted" : "before the paint");
      if (painted) HeadlessHost::RunUntilIdle();
      cairo_surface_t* composed = ComposeWindow(top);
      ASSERT_TRUE(composed);
      EXPECT_EQ(Px(composed, 140, 90), 0xC80000u);  // the sibling's drawing
      EXPECT_EQ(Px(composed, 4, 4), 0x0000C8u);     // the parent's drawing
      EXPECT_EQ(Px(composed, 0, 60), 0x636363u);    // the parent's border
      if (row.Width > 0) {
        EXPECT_EQ(Px(composed, 30, 30), 0xFFFFFFu);
      }
      cairo_surface_destroy(composed);
    }
  }
}


// A window whose frame is just too large for a store while its client is
// not (a border or a scroll bar past 32767): drawing on its frame through
// the window DC finds no store, and its client keeps one store of its own,
// which painting, drawing and resizing use as any other window's.
TEST_F(HiddenStoreTest, AFrameTooLargeForAStoreLeavesTheClientOneStore) {
  struct Row {
    const char* Name;
    DWORD Style;
    int Width;
    bool Grown;  // made 100 wide with its frame drawn on, then widened
  };
  const Row rows[] = {
      {"bordered, 32768 wide", WS_BORDER, 32768, false},
      {"a vertical scroll bar, 32780 wide", WS_VSCROLL, 32780, false},
      {"bordered, widened to 32768", WS_BORDER, 32768, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    ResetWindowSystem();
    HWND top = CreateWindowExW(0, u"HiddenStoreTop", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 120, nullptr, &Bare);
    HWND wide = CreateWindowExW(0, u"HiddenStoreChild", u"", WS_CHILD | WS_VISIBLE | row.Style, 10, 10,
                                row.Grown ? 100 : row.Width, 50, top, &Bare);
    ASSERT_TRUE(wide);
    if (row.Grown) {
      HDC dc = GetWindowDC(wide);
      ASSERT_TRUE(dc);
      ReleaseDC(wide, dc);
      Fill(wide, TRect(0, 0, 30, 20), RGB(0, 160, 0));
      SetWindowPos(wide, nullptr, 0, 0, row.Width, 50, SWP_NOMOVE | SWP_NOZORDER);
    }
    TRect client;
    GetClientRect(wide, &client);
    ASSERT_LE(client.Width(), 32767);
    HDC frameDc = GetWindowDC(wide);
    if (frameDc) ReleaseDC(wide, frameDc);
    Fill(wide, TRect(0, 0, 30, 20), RGB(0, 160, 0));
    cairo_surface_t* store = GetWindowSurface(wide);
    EXPECT_EQ(GetWindowSurface(wide), store);  // made once, not at every look
    InvalidateRect(wide, nullptr, TRUE_);
    HeadlessHost::RunUntilIdle();  // its paint
    EXPECT_EQ(GetWindowSurface(wide), store);
    cairo_surface_t* composed = ComposeWindow(top);
    ASSERT_TRUE(composed);
    EXPECT_EQ(Px(composed, 20, 20), 0x00A000u);
    cairo_surface_destroy(composed);
    SetWindowPos(wide, nullptr, 0, 0, 100, 50, SWP_NOMOVE | SWP_NOZORDER);  // back within a store
    frameDc = GetWindowDC(wide);
    EXPECT_TRUE(frameDc);
    if (frameDc) ReleaseDC(wide, frameDc);
    HeadlessHost::RunUntilIdle();
    composed = ComposeWindow(top);
    EXPECT_EQ(Px(composed, 20, 20), 0x00A000u);
    cairo_surface_destroy(composed);
  }
}

}  // namespace hidden_store_test
