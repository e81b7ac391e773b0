// One store for a window's frame and client: what a paint draws stays on the
// screen whatever the paint asks of the window's frame meanwhile.
#include <gtest/gtest.h>

#include <cairo.h>

#include "platform/gdi/GdiCairo.h"
#include "platform/hosts/HeadlessHost.h"
#include "support/SurfacePixel.h"
#include "platform/windows/WinApi.h"

using namespace plat;

namespace frame_store_test {

constexpr auto Px = test_support::SurfacePixel;

void Fill(HDC dc, const TRect& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

class FrameStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
  }
  void TearDown() override { ResetWindowSystem(); }
};

// A window with a 3-pixel frame of its own.
LRESULT ThreePixelFrame(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCCALCSIZE) {
    auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(l);
    p->rgrc[0].Left += 3, p->rgrc[0].Top += 3;
    p->rgrc[0].Right -= 3, p->rgrc[0].Bottom -= 3;
    return 0;
  }
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

// Draws the whole window red through a window DC: the frame, as a control
// drawing its border does.
void DrawFrameRed(HWND h) {
  HDC wdc = GetWindowDC(h);
  TRect r;
  GetWindowRect(h, &r);
  Fill(wdc, TRect(0, 0, r.Width(), r.Height()), RGB(255, 0, 0));
  ReleaseDC(h, wdc);
}

// A DC of the client (from GetDC, or a paint's) fills the client's top half
// green, the window's frame is drawn through a window DC (the first the
// window takes),
// then the same client DC fills the bottom half blue: both halves show, as
// a client DC draws on its window until it is released. For a small window
// and one whose store is mapped.
TEST_F(FrameStoreTest, AClientDCHeldWhileTheFrameIsDrawnKeepsDrawingOnTheWindow) {
  const struct {
    int W, H;
  } sizes[] = {{60, 40}, {700, 500}};
  for (bool inPaint : {false, true}) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(testing::Message() << (inPaint ? "paint DC " : "GetDC ") << size.W);
      auto halves = [](HWND h, HDC dc) {
        TRect c;
        GetClientRect(h, &c);
        Fill(dc, TRect(0, 0, c.Right, c.Bottom / 2), RGB(0, 255, 0));
        DrawFrameRed(h);
        Fill(dc, TRect(0, c.Bottom / 2, c.Right, c.Bottom), RGB(0, 0, 255));
      };
      bool painting = false;
      HWND f = CreateWindowExW(0, u"ThreePixelFrame", u"", WS_POPUP | WS_VISIBLE, 0, 0, size.W, size.H, nullptr,
                               [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                 if (m != WM_PAINT || !painting) return ThreePixelFrame(h, m, w, l);
                                 PAINTSTRUCT ps;
                                 halves(h, BeginPaint(h, &ps));
                                 EndPaint(h, &ps);
                                 return 0;
                               });
      HeadlessHost::RunUntilIdle();
      if (inPaint) {
        painting = true;
        InvalidateRect(f, nullptr, TRUE_);
        UpdateWindow(f);
      } else {
        HDC dc = GetDC(f);
        halves(f, dc);
        ReleaseDC(f, dc);
      }
      cairo_surface_t* client = GetWindowSurface(f);
      const int cw = size.W - 6, ch = size.H - 6;
      ASSERT_EQ(cairo_image_surface_get_width(client), cw);
      EXPECT_EQ(Px(client, 1, 1), 0x00FF00u);
      EXPECT_EQ(Px(client, cw - 1, ch - 1), 0x0000FFu) << "what the DC drew after the window DC";
      {
        cairo_surface_t* s = ComposeWindow(f);
        EXPECT_EQ(Px(s, 1, 1), 0xFF0000u);
        EXPECT_EQ(Px(s, 4, 4), 0x00FF00u);
        EXPECT_EQ(Px(s, size.W - 4, size.H - 4), 0x0000FFu);
        cairo_surface_destroy(s);
      }
      // Once the DC is gone the frame is drawn again: the client stays.
      DrawFrameRed(f);
      EXPECT_EQ(Px(GetWindowSurface(f), cw - 1, ch - 1), 0x0000FFu);
      EXPECT_EQ(Px(GetWindowSurface(f), 1, 1), 0x00FF00u);
      DestroyWindow(f);
    }
  }
}

// A window that paints a caption strip of its own above a client reaching
// its sides, and leaves the rest of its frame (a border drawn over the
// window's edge) to the default: the default frame drawn again, as each
// WM_NCPAINT does, leaves the client's pixels on the window's edge alone,
// as they are the client's on the screen.
TEST_F(FrameStoreTest, TheDefaultFrameDrawnAgainLeavesTheClientAtTheWindowsEdge) {
  for (int side : {80, 600}) {
    SCOPED_TRACE(side);
    HWND f = CreateWindowExW(0, u"Captioned", u"", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, side, side, nullptr,
                             [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                               if (m == WM_NCCALCSIZE) {
                                 reinterpret_cast<NCCALCSIZE_PARAMS*>(l)->rgrc[0].Top += 20;
                                 return 0;
                               }
                               if (m == WM_NCPAINT) {
                                 DefWindowProc(h, m, w, l);
                                 HDC dc = GetWindowDC(h);
                                 TRect r;
                                 GetWindowRect(h, &r);
                                 Fill(dc, TRect(1, 1, r.Width() - 1, 20), RGB(0, 0, 255));
                                 ReleaseDC(h, dc);
                                 return 0;
                               }
                               if (m == WM_PAINT) {
                                 PAINTSTRUCT ps;
                                 HDC dc = BeginPaint(h, &ps);
                                 TRect c;
                                 GetClientRect(h, &c);
                                 Fill(dc, c, RGB(0, 255, 0));
                                 EndPaint(h, &ps);
                                 return 0;
                               }
                               return DefWindowProc(h, m, w, l);
                             });
    HeadlessHost::RunUntilIdle();
    TRect c;
    GetClientRect(f, &c);
    ASSERT_EQ(c.Width(), side);
    auto expectClient = [&](const char* when) {
      cairo_surface_t* client = GetWindowSurface(f);
      for (TPoint p : {TPoint(0, 10), TPoint(side - 1, 10), TPoint(10, c.Bottom - 1), TPoint(10, 0)})
        EXPECT_EQ(Px(client, p.X, p.Y), 0x00FF00u) << when << " at " << p.X << "," << p.Y;
      cairo_surface_t* s = ComposeWindow(f);
      EXPECT_EQ(Px(s, 0, 30), 0x00FF00u) << when;
      EXPECT_EQ(Px(s, 10, 10), 0x0000FFu) << when;
      cairo_surface_destroy(s);
    };
    expectClient("shown");
    SendMessage(f, WM_NCPAINT, 1, 0);
    expectClient("frame drawn again");
    SetWindowPos(f, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    HeadlessHost::RunUntilIdle();
    expectClient("frame changed");
    DestroyWindow(f);
  }
}

// A frame handler that resizes its window, or destroys it, between two
// drawings through its window DC (on every WM_NCPAINT, or on the first
// only): the window shows its client as painted and a frame of its size,
// and a window destroyed mid-paint leaves nothing behind.
TEST_F(FrameStoreTest, AFrameHandlerThatResizesOrDestroysItsWindowMidPaint) {
  for (bool destroy : {false, true}) {
    for (bool everyCall : {false, true}) {
      SCOPED_TRACE(testing::Message() << (destroy ? "destroys" : "resizes") << (everyCall ? " every call" : " once"));
      int strikes = 0;
      HWND f = CreateWindowExW(0, u"Striking", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                               [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                 if (m == WM_PAINT) {
                                   PAINTSTRUCT ps;
                                   HDC dc = BeginPaint(h, &ps);
                                   TRect c;
                                   GetClientRect(h, &c);
                                   Fill(dc, c, RGB(0, 255, 0));
                                   EndPaint(h, &ps);
                                   return 0;
                                 }
                                 if (m != WM_NCPAINT) return ThreePixelFrame(h, m, w, l);
                                 HDC dc = GetWindowDC(h);
                                 Fill(dc, TRect(0, 0, 3, 3), RGB(255, 0, 0));
                                 if (everyCall || strikes == 0) {
                                   ++strikes;
                                   if (destroy)
                                     DestroyWindow(h);
                                   else
                                     SetWindowPos(h, nullptr, 0, 0, 700, 520, SWP_NOMOVE | SWP_NOZORDER);
                                 }
                                 Fill(dc, TRect(0, 0, 700, 520), RGB(255, 0, 0));
                                 ReleaseDC(h, dc);
                                 return 0;
                               });
      HeadlessHost::RunUntilIdle();
      SendMessage(f, WM_NCPAINT, 1, 0);
      HeadlessHost::RunUntilIdle();
      EXPECT_GE(strikes, 1);
      if (destroy) {
        EXPECT_FALSE(IsWindow(f));
        continue;
      }
      InvalidateRect(f, nullptr, TRUE_);
      UpdateWindow(f);
      cairo_surface_t* s = ComposeWindow(f);
      ASSERT_EQ(cairo_image_surface_get_width(s), 700);
      EXPECT_EQ(Px(s, 1, 1), 0xFF0000u);
      EXPECT_EQ(Px(s, 698, 518), 0xFF0000u);
      EXPECT_EQ(Px(s, 3, 3), 0x00FF00u);
      EXPECT_EQ(Px(s, 696, 516), 0x00FF00u);
      cairo_surface_destroy(s);
      DestroyWindow(f);
    }
  }
}

}  // namespace frame_store_test
