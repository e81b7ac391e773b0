// A balloon hint on a real X display: the window is shaped, so a screenshot
// shows the form through the cut-away corners and beside the pointer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "controls/Velt_Hint.h"
#include "platform/gdi/Gdi.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/hosts/X11Host.h"
#include "support/X11Screen.h"

// Xlib comes last: its macros would clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

using namespace plat;

namespace {

// ColorToRGB resolves system colours such as clBtnFace first. A COLORREF keeps red in its low byte
// while the screen pixel keeps it at the top, so the outer bytes swap: 0x0000FF (red) becomes
// 0xFF0000.
long long Rgb(TColor color) {
  COLORREF c = ColorToRGB(color);
  return static_cast<long long>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

class ZodiHintScreenTest : public test_support::X11ScreenTest {
 protected:
  // The screen's pixel at a screen point (0xRRGGBB): what a screenshot shows.
  long long ScreenshotPixel(int x, int y) {
    Display* d = static_cast<Display*>(host->GetDisplay());
    // XGetImage reads what the server has drawn, so the requests still buffered on this connection
    // must be processed first.
    XSync(d, False);
    XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    // No 24-bit colour equals -1, so a failed read can't match an expected pixel, and a RunUntil
    // loop keeps polling.
    if (!img) return -1;
    unsigned long px = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return static_cast<long long>(px & 0xFFFFFF);
  }

};

TEST_F(ZodiHintScreenTest, ABalloonIsShapedOverTheForm) {
  TForm form(nullptr);
  form.SetBounds(40, 40, 400, 300);
  form.Show();
  // The form must be painted before the hint covers it, as the checks below expect its face in the
  // cut-away places.
  ASSERT_TRUE(RunUntil([&] { return host->ScreenPixel(form.GetHandle(), 5, 5) >= 0; }));
  velt::TZodiHint hint(nullptr);
  hint.SetDirection(velt::hdDownRight);
  hint.ActivateHintPos(u"A balloon hint\r\nwith two lines", TPoint(150, 120), 0);
  ASSERT_TRUE(hint.GetShownBalloon());
  HWND h = hint.GetHandle();
  ASSERT_NE(host->XWindowOf(h), 0u);
  Display* d = static_cast<Display*>(host->GetDisplay());
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(d, host->XWindowOf(h), ShapeBounding, &count, &ordering);
  // An unshaped window would be one rectangle; rounded corners and a slanted pointer break the
  // shape into many.
  EXPECT_GT(count, 10) << "the X window carries the balloon's shape";
  if (rects) XFree(rects);

  TRect r = hint.GetBoundsRect();
  const long long face = Rgb(clBtnFace), back = Rgb(clInfoBk);
  const int midX = r.Left + r.Width() / 2;
  // The pointer takes the top 16 rows; 12 rows further down lies past the outline.
  ASSERT_TRUE(RunUntil([&] { return ScreenshotPixel(midX, r.Top + 16 + 12) == back; }))
      << "the balloon's inside shows";
  EXPECT_EQ(ScreenshotPixel(midX, r.Top + 16), 0) << "its black outline";
  EXPECT_EQ(ScreenshotPixel(r.Left, r.Top + 16), face) << "the form shows through the rounded corner";
  EXPECT_EQ(ScreenshotPixel(r.Right - 1, r.Bottom - 1), face);
  EXPECT_EQ(ScreenshotPixel(midX, r.Top + 4), face) << "and beside the pointer";
  EXPECT_EQ(ScreenshotPixel(r.Left + 18, r.Top + 8), back) << "inside the pointer";
  hint.CancelHint();
  // Once the hint is hidden, the same screen point must show the form again.
  EXPECT_TRUE(RunUntil([&] { return ScreenshotPixel(midX, r.Top + 16 + 12) == face; }));
}

}  // namespace
