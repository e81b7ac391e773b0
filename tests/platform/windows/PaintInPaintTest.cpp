// A paint handler that does more than paint: one that makes the window
// paint again from inside its own paint, one that resizes its window, one
// that hides it. Each paint still draws only inside its own update region,
// and what the window shows afterwards is what the paints drew there.
#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>

#include "platform/gdi/Gdi.h"
#include "platform/windows/WinApi.h"

using namespace plat;

namespace {

std::uint32_t PixelAt(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  return *reinterpret_cast<const std::uint32_t*>(d + y * stride + x * 4) & 0xFFFFFF;
}

void Fill(HDC dc, TRect r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

class PaintInPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    TestClock::SetRealTime(false);
  }
  void TearDown() override {
    onPaint = nullptr;
    ResetWindowSystem();
  }
  HWND Make(TRect r) {
    return CreateWindowExW(0, u"Test", u"", WS_VISIBLE, r.Left, r.Top, r.Width(), r.Height(), nullptr,
                           [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                             if (m == WM_PAINT && onPaint) {
                               onPaint(h);
                               return 0;
                             }
                             if (m == WM_ERASEBKGND) return 1;
                             return DefWindowProc(h, m, w, l);
                           });
  }
  void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  // Paints the whole window white by hand and leaves nothing to paint.
  void Whiten(HWND h) {
    HDC dc = GetDC(h);
    Fill(dc, TRect(0, 0, 2000, 2000), 0xFFFFFF);
    ReleaseDC(h, dc);
    ValidateRect(h, nullptr);
  }
  std::function<void(HWND)> onPaint;
};

constexpr std::uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kGreen = 0x00FF00;

// The outer paint (strip A) invalidates strip B and calls UpdateWindow
// before drawing: the inner paint fills B green, then the outer fills
// everything red, which must show in A only.
TEST_F(PaintInPaint, ANestedPaintKeepsEachPaintInItsOwnRegion) {
  HWND h = Make(TRect(0, 0, 100, 100));
  Pump();
  Whiten(h);
  int depth = 0;
  onPaint = [&](HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    if (++depth == 1) {
      TRect b(60, 10, 70, 90);
      InvalidateRect(w, &b, FALSE_);
      UpdateWindow(w);
      Fill(dc, TRect(0, 0, 100, 100), 0x0000FF);  // red
    } else {
      Fill(dc, TRect(0, 0, 100, 100), 0x00FF00);  // green
    }
    EndPaint(w, &ps);
    --depth;
  };
  TRect a(10, 10, 20, 90);
  InvalidateRect(h, &a, FALSE_);
  UpdateWindow(h);
  cairo_surface_t* s = GetWindowSurface(h);
  EXPECT_EQ(PixelAt(s, 15, 50), kRed);
  EXPECT_EQ(PixelAt(s, 65, 50), kGreen);
  EXPECT_EQ(PixelAt(s, 40, 50), kWhite);
  EXPECT_EQ(PixelAt(s, 5, 5), kWhite);
  EXPECT_EQ(PixelAt(s, 95, 95), kWhite);
}

// A paint that resizes or hides its window after BeginPaint, then draws:
// nothing is drawn outside the strip that was invalid, nothing freed is
// touched, and the next paint fills what the new size uncovered. A small
// window's pixels come from the heap, a large one's from a mapping of its
// own that goes when the last holder (here the paint) lets go of it.
TEST_F(PaintInPaint, AWindowResizedOrHiddenMidPaint) {
  for (int side : {100, 700})
  for (int hide : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "side " << side << " hide " << hide);
    HWND h = Make(TRect(0, 0, side, side));
    Pump();
    Whiten(h);
    bool once = true;
    onPaint = [&](HWND w) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      if (once) {
        once = false;
        if (hide) ShowWindow(w, SW_HIDE);
        else SetWindowPos(w, nullptr, 0, 0, side * 8 / 10, side * 8 / 10, SWP_NOMOVE | SWP_NOZORDER);
      }
      Fill(dc, TRect(0, 0, 200, 200), 0x0000FF);  // red
      EndPaint(w, &ps);
    };
    TRect a(10, 10, 20, 60);
    InvalidateRect(h, &a, FALSE_);
    UpdateWindow(h);
    if (hide) ShowWindow(h, SW_SHOW);
    Pump();
    cairo_surface_t* s = GetWindowSurface(h);
    ASSERT_NE(s, nullptr);
    TRect client;
    GetClientRect(h, &client);
    EXPECT_EQ(PixelAt(s, 15, 30), kRed);
    if (!hide) {
      // Kept pixels outside the strip stay white unless repainted as uncovered.
      EXPECT_EQ(PixelAt(s, 15, 65), kWhite);
    }
    EXPECT_GT(client.Width(), 0);
    DestroyWindow(h);
    onPaint = nullptr;  // it holds this pass's locals
  }
}

}  // namespace
