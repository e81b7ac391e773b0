// Window classes by name, the non-client area (WM_NCCALCSIZE, WM_NCPAINT,
// GetWindowDC, RDW_FRAME) and printing a window with WM_PRINT.
#include <gtest/gtest.h>

#include <cairo.h>

#include <vector>

#include "platform/gdi/GdiCairo.h"
#include "platform/hosts/HeadlessHost.h"
#include "support/SurfacePixel.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WinClass.h"

using namespace plat;

namespace {

// Pixels read as 0xRRGGBB, while a COLORREF has red in its low byte: RGB(255, 0, 0) is the number
// 0x0000FF but is expected here as 0xFF0000.
constexpr auto Px = test_support::SurfacePixel;

// The top window is a popup at 0, 0 without a frame, so positions in it are also screen positions.
// Its procedure notes the handle that WM_PARENTNOTIFY carries in lParam before the default
// handling.
class NonClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    top = CreateWindowExW(0, u"Top", u"", WS_VISIBLE | WS_POPUP, 0, 0, 200, 150, nullptr,
                          [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                            if (m == WM_PARENTNOTIFY) notified.push_back(reinterpret_cast<HWND>(l));
                            return DefWindowProc(h, m, w, l);
                          });
  }
  void TearDown() override {
    ResetWindowSystem();
    // The windows go first, then their class. The name has to be free again for the next test,
    // because registering a taken name fails.
    UnregisterClassW(u"Framed");
  }
  HWND top = nullptr;
  std::vector<HWND> notified;
};

// A class whose windows have a 3-pixel frame of their own, painted red.
LRESULT FramedProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_NCCALCSIZE: {
      // rgrc[0] arrives as the proposed window rectangle and is changed in place into the client
      // rectangle. Three pixels off each side turn a 50 by 40 window into a 44 by 34 client.
      auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(l);
      p->rgrc[0].Left += 3;
      p->rgrc[0].Top += 3;
      p->rgrc[0].Right -= 3;
      p->rgrc[0].Bottom -= 3;
      return 0;
    }
    case WM_NCPAINT: {
      // The window DC has its origin at the window's top left corner, but GetWindowRect answers in
      // screen coordinates, so just the size is taken from it. The fill covers the client area
      // too, and the tests rely on the client's pixels surviving that.
      HDC dc = GetWindowDC(h);
      TRect r;
      GetWindowRect(h, &r);
      TRect whole(0, 0, r.Width(), r.Height());
      HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
      FillRect(dc, &whole, b);
      DeleteObject(b);
      ReleaseDC(h, dc);
      return 0;
    }
    case WM_PAINT:
    // WM_PRINTCLIENT brings its DC in wParam, so one drawing routine serves both messages.
    // BeginPaint and EndPaint belong to WM_PAINT alone; a print must not use up the window's
    // update region.
    case WM_PRINTCLIENT: {
      PAINTSTRUCT ps;
      HDC dc = m == WM_PAINT ? BeginPaint(h, &ps) : reinterpret_cast<HDC>(w);
      TRect c;
      GetClientRect(h, &c);
      FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOW));
      if (m == WM_PAINT) EndPaint(h, &ps);
      return 0;
    }
    default:
      return DefWindowProc(h, m, w, l);
  }
}

TEST_F(NonClientTest, ClassesGiveTheirProcedureAndAreFoundWithoutRegardToCase) {
  WNDCLASSW wc;
  wc.lpszClassName = u"Framed";
  wc.lpfnWndProc = FramedProc;
  wc.style = CS_DBLCLKS;
  EXPECT_NE(RegisterClassW(wc), 0);
  EXPECT_EQ(RegisterClassW(wc), 0);  // taken
  WNDCLASSW none;
  // A class with neither a name nor a procedure filled in is refused with 0, as a duplicate is.
  EXPECT_EQ(RegisterClassW(none), 0);
  EXPECT_TRUE(GetClassInfoW(u"FRAMED", nullptr));
  // No procedure is passed, so the window takes FramedProc from its class, found although the name
  // differs in case.
  HWND f = CreateWindowExW(0, u"framed", u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 40, top, nullptr);
  EXPECT_EQ(GetClassStyle(f) & CS_DBLCLKS, CS_DBLCLKS);
  TRect c;
  GetClientRect(f, &c);
  EXPECT_EQ(c, TRect(0, 0, 44, 34));
  TPoint o(0, 0);
  ClientToScreen(f, &o);
  // The child is at 10, 10 in the frameless top window and its client starts 3 pixels further in,
  // hence 13, 13.
  EXPECT_EQ(o, TPoint(13, 13));
  // Its creation was announced to the parent.
  ASSERT_EQ(notified.size(), 1u);
  EXPECT_EQ(notified[0], f);
  // Unregistering succeeds although a window of the class still exists.
  EXPECT_TRUE(UnregisterClassW(u"Framed"));
  EXPECT_FALSE(GetClassInfoW(u"Framed", nullptr));
}

TEST_F(NonClientTest, OwnFramePaintingShowsAndFollowsResizing) {
  WNDCLASSW wc;
  wc.lpszClassName = u"Framed";
  wc.lpfnWndProc = FramedProc;
  RegisterClassW(wc);
  HWND f = CreateWindowExW(0, u"Framed", u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 40, top, nullptr);
  HeadlessHost::RunUntilIdle();
  cairo_surface_t* s = ComposeWindow(top);
  // In the top window's coordinates the frame covers pixels 10 to 12 and the client begins at 13,
  // so these reads sit on both sides of the border.
  EXPECT_EQ(Px(s, 10, 10), 0xFF0000u);
  EXPECT_EQ(Px(s, 12, 12), 0xFF0000u);
  EXPECT_EQ(Px(s, 13, 13), 0xFFFFFFu);
  cairo_surface_destroy(s);
  MoveWindow(f, 10, 10, 80, 60, TRUE_);
  HeadlessHost::RunUntilIdle();
  TRect c;
  GetClientRect(f, &c);
  EXPECT_EQ(c, TRect(0, 0, 74, 54));
  s = ComposeWindow(top);
  // The resized window ends before 90, 70, which makes 89, 69 its last frame pixel. The client
  // runs from 13 for 74 columns and 54 rows, so 86, 66 is its last pixel.
  EXPECT_EQ(Px(s, 89, 69), 0xFF0000u);
  EXPECT_EQ(Px(s, 86, 66), 0xFFFFFFu);
  cairo_surface_destroy(s);
}

// The client's pixels live in the frame's store once the window draws its
// own frame: a frame painted over the whole window through the window DC
// leaves the client as it was, and a resize keeps the client's pixels from
// its top left, for a small window and for one whose store is mapped.
TEST_F(NonClientTest, AFramePaintedOverTheWholeWindowLeavesTheClient) {
  WNDCLASSW wc;
  wc.lpszClassName = u"Framed";
  wc.lpfnWndProc = FramedProc;
  RegisterClassW(wc);
  for (int side : {50, 600}) {
    SCOPED_TRACE(side);
    HWND f = CreateWindowExW(0, u"Framed", u"", WS_POPUP | WS_VISIBLE, 0, 0, side, side, nullptr, nullptr);
    HeadlessHost::RunUntilIdle();
    HDC dc = GetDC(f);
    TRect mark(2, 2, 20, 20);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(dc, &mark, green);
    DeleteObject(green);
    ReleaseDC(f, dc);
    // A wParam of 1 stands for the whole window in place of a region handle. Sending the message
    // directly repaints the frame without any WM_PAINT that could restore a damaged client.
    SendMessage(f, WM_NCPAINT, 1, 0);
    // GetWindowSurface counts from the client's corner and ComposeWindow from the window's, so
    // client pixel 5, 5 is 8, 8 in the composed picture. The composed surface must be destroyed by
    // the caller; the window's own surface is not.
    EXPECT_EQ(Px(GetWindowSurface(f), 5, 5), 0x00FF00u);
    cairo_surface_t* s = ComposeWindow(f);
    EXPECT_EQ(Px(s, 1, 1), 0xFF0000u);
    EXPECT_EQ(Px(s, 8, 8), 0x00FF00u);
    EXPECT_EQ(Px(s, 30, 30), 0xFFFFFFu);
    cairo_surface_destroy(s);
    // Larger, before any paint: the client's old pixels stay where they were.
    SetWindowPos(f, nullptr, 0, 0, side + 40, side + 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
    cairo_surface_t* c = GetWindowSurface(f);
    // The window grew by 40 columns and the frame takes 6, so side 50 gives 84 and side 600 gives
    // 634.
    EXPECT_EQ(cairo_image_surface_get_width(c), side + 34);
    EXPECT_EQ(Px(c, 5, 5), 0x00FF00u);
    // The old client was side - 6 wide, so this pixel is newly uncovered and must be white before
    // anything has painted it.
    EXPECT_EQ(Px(c, side + 20, side + 10), 0xFFFFFFu);
    SendMessage(f, WM_NCPAINT, 1, 0);
    EXPECT_EQ(Px(GetWindowSurface(f), 5, 5), 0x00FF00u);
    DestroyWindow(f);
  }
}

TEST_F(NonClientTest, FrameRedrawsOnRdwFrameAndFrameChanges) {
  int ncPaints = 0;
  bool thick = false;
  HWND w = CreateWindowExW(0, u"Counting", u"", WS_CHILD | WS_VISIBLE, 0, 0, 40, 40, top,
                           [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                             if (m == WM_NCPAINT) {
                               ++ncPaints;
                               return 0;
                             }
                             // Setting thick changes nothing by itself; the new frame counts once
                             // something makes the window calculate its client area again.
                             if (m == WM_NCCALCSIZE && thick) {
                               auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(lp);
                               p->rgrc[0].Left += 5;
                               return 0;
                             }
                             return DefWindowProc(h, m, wp, lp);
                           });
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(ncPaints, 1);
  // A second idle run with nothing invalid must not paint the frame again.
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(ncPaints, 1);
  // RDW_UPDATENOW paints before the call returns, so the count is checked without an idle run.
  RedrawWindow(w, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(ncPaints, 2);
  thick = true;
  // Position and size are both left alone, so SWP_FRAMECHANGED is what asks for WM_NCCALCSIZE. The
  // client drops from 40 to 35 columns at once, and by the next idle the frame has been painted
  // exactly once more.
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  TRect c;
  GetClientRect(w, &c);
  EXPECT_EQ(c.Width(), 35);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(ncPaints, 3);
}

TEST_F(NonClientTest, PrintDrawsFrameClientAndChildrenAsShown) {
  WNDCLASSW wc;
  wc.lpszClassName = u"Framed";
  wc.lpfnWndProc = FramedProc;
  RegisterClassW(wc);
  // WS_BORDER gives the parent a frame drawn by DefWindowProc, while the child inside draws its
  // own, so the print has to get both kinds right.
  HWND parent = CreateWindowExW(0, u"Plain", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 20, 120, 100, top,
                                [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                  if (m == WM_PAINT || m == WM_PRINTCLIENT) {
                                    PAINTSTRUCT ps;
                                    HDC dc = m == WM_PAINT ? BeginPaint(h, &ps) : reinterpret_cast<HDC>(w);
                                    TRect c;
                                    GetClientRect(h, &c);
                                    HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
                                    FillRect(dc, &c, b);
                                    DeleteObject(b);
                                    if (m == WM_PAINT) EndPaint(h, &ps);
                                    return 0;
                                  }
                                  return DefWindowProc(h, m, w, l);
                                });
  CreateWindowExW(0, u"Framed", u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 40, parent, nullptr);
  HeadlessHost::RunUntilIdle();
  cairo_surface_t* screen = ComposeWindow(parent);
  // The image is as large as the parent with its border, so both pictures can be compared pixel by
  // pixel from the same origin.
  HDC dc = CreateImageDC(120, 100);
  SendMessage(parent, WM_PRINT, reinterpret_cast<WPARAM>(dc),
              PRF_NONCLIENT | PRF_CLIENT | PRF_CHILDREN | PRF_CHECKVISIBLE);
  cairo_surface_t* printed = GetDCSurface(dc);
  // Drawing still pending in the DC has to reach the surface before its pixels are read.
  GdiFlushDC(dc);
  int differ = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 120; ++x)
      if (Px(screen, x, y) != Px(printed, x, y)) {
        // Just the first five differences are reported, though all are counted; a wholly wrong
        // print would otherwise give 12000 failures.
        if (differ < 5) ADD_FAILURE() << x << "," << y << " " << std::hex << Px(screen, x, y) << " " << Px(printed, x, y);
        ++differ;
      }
  EXPECT_EQ(differ, 0);
  // An invisible window prints nothing with PRF_CHECKVISIBLE.
  HDC dc2 = CreateImageDC(120, 100);
  ShowWindow(parent, SW_HIDE);
  SendMessage(parent, WM_PRINT, reinterpret_cast<WPARAM>(dc2), PRF_CLIENT | PRF_CHECKVISIBLE);
  // A fresh image DC is white and the parent would have filled this point blue, so white shows
  // that nothing was printed.
  EXPECT_EQ(GetPixel(dc2, 50, 50), RGB(255, 255, 255));
  DeleteDC(dc2);
  DeleteDC(dc);
  // The printed surface belongs to its DC and goes with it, while the composed one has to be
  // destroyed here.
  cairo_surface_destroy(screen);
}

}  // namespace
