// The system caret: ownership, the hide count, blinking on the window
// clock, and drawing by inversion only when the window is composed.
#include <gtest/gtest.h>

#include <cairo.h>

#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/WinApi.h"

using namespace plat;

namespace {

// Gives each test a fresh headless window system with one visible 100 by 60 window that paints
// itself white, so that the caret can be found by pixel colour.
class CaretTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    win = CreateWindowExW(0, u"Host", u"", WS_VISIBLE | WS_POPUP, 0, 0, 100, 60, nullptr,
                          [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                            if (m == WM_PAINT) {
                              PAINTSTRUCT ps;
                              HDC dc = BeginPaint(h, &ps);
                              TRect r(0, 0, 100, 60);
                              FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
                              EndPaint(h, &ps);
                              return 0;
                            }
                            return DefWindowProc(h, m, w, l);
                          });
    // Paints at once, so the white background is in place before a test reads a pixel.
    UpdateWindow(win);
  }
  void TearDown() override { ResetWindowSystem(); }
  // The composed colour at a client point (0x00RRGGBB).
  unsigned Pixel(int x, int y) {
    // The composed surface belongs to this method, and its pixel memory goes with it, so the value
    // is copied out before the surface is destroyed.
    cairo_surface_t* s = ComposeWindow(win);
    auto* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    // Rows are stride bytes apart and pixels 4 bytes; the mask drops the top byte, leaving only
    // red, green and blue.
    unsigned v = *reinterpret_cast<std::uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
    cairo_surface_destroy(s);
    return v;
  }
  HWND win = nullptr;
};

TEST_F(CaretTest, ANewCaretIsHiddenUntilShownAndHideCountsNest) {
  ASSERT_TRUE(CreateCaret(win, nullptr, 2, 10));
  EXPECT_FALSE(GetCaretInfo().shown);
  EXPECT_TRUE(ShowCaret(win));
  EXPECT_TRUE(GetCaretInfo().shown);
  EXPECT_FALSE(ShowCaret(win));  // already shown: the count stays at 0
  // Two hides take the count to 2, the first through a null window, so one show leaves 1 and the
  // caret stays hidden until the second brings it to 0.
  HideCaret(nullptr);
  HideCaret(win);
  ShowCaret(win);
  EXPECT_FALSE(GetCaretInfo().shown);
  ShowCaret(win);
  EXPECT_TRUE(GetCaretInfo().shown);
  HWND other = CreateWindowExW(0, u"Host", u"", WS_VISIBLE | WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  // Only the window that owns the caret may hide it by handle.
  EXPECT_FALSE(HideCaret(other));
  EXPECT_TRUE(SetCaretPos(7, 3));
  TPoint p;
  GetCaretPos(&p);
  EXPECT_EQ(p, TPoint(7, 3));
  // The position plus the 2 by 10 size: 7 + 2 = 9 and 3 + 10 = 13.
  EXPECT_EQ(GetCaretInfo().rect, TRect(7, 3, 9, 13));
}

TEST_F(CaretTest, TheCaretBlinksOnTheWindowClockAndIsDrawnByInversion) {
  CreateCaret(win, nullptr, 2, 10);
  SetCaretPos(20, 5);
  ShowCaret(win);
  EXPECT_EQ(Pixel(20, 5), 0x000000u);  // white inverted
  // The caret is 2 wide and covers columns 20 and 21, so 22 is the first one outside.
  EXPECT_EQ(Pixel(22, 5), 0xFFFFFFu);
  UINT blink = GetCaretBlinkTime();
  HeadlessHost::AdvanceTime(blink);
  EXPECT_FALSE(GetCaretInfo().on);
  EXPECT_EQ(Pixel(20, 5), 0xFFFFFFu);
  HeadlessHost::AdvanceTime(blink);
  EXPECT_TRUE(GetCaretInfo().on);
  // Moving shows it at once; the window's own pixels never change.
  HeadlessHost::AdvanceTime(blink);
  // Three blink times have passed, on to off to on to off, so the move itself must turn the caret
  // on again.
  SetCaretPos(30, 5);
  EXPECT_TRUE(GetCaretInfo().on);
  EXPECT_EQ(Pixel(30, 5), 0x000000u);
  EXPECT_EQ(Pixel(20, 5), 0xFFFFFFu);
}

TEST_F(CaretTest, DestroyingTheOwnerTakesTheCaret) {
  CreateCaret(win, nullptr, 1, 8);
  ShowCaret(win);
  DestroyWindow(win);
  // The caret went with its window, so there is none left to destroy, and the dead handle cannot
  // own a new one.
  EXPECT_EQ(GetCaretInfo().owner, nullptr);
  EXPECT_FALSE(DestroyCaret());
  EXPECT_FALSE(CreateCaret(win, nullptr, 1, 8));
}

}  // namespace
