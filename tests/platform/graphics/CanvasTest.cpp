// Drawing on the canvas of a bitmap, checked at chosen pixels.

#include <gtest/gtest.h>

#include "platform/graphics/Graphics.h"
#include "support/WhiteBitmapTest.h"

using namespace plat;

namespace {

// Draws on a white 60 by 40 bitmap through its canvas c and checks chosen pixels, mostly just
// inside and just outside the edge of a shape. At reads a pixel back through the same canvas and
// masks it to 24 bits, so whatever a test does to the canvas's origin or clip must be undone
// before it reads. Inked is used for whole areas, where zero means nothing was drawn. The tests at
// the end that make their own TCanvas cover a canvas with no bitmap behind it.
class CanvasTest : public test_support::WhiteBitmapTest {
 protected:
  CanvasTest() : WhiteBitmapTest(60, 40) {}
  // Pixels are read back through the canvas itself.
  COLORREF At(int x, int y) override { return static_cast<COLORREF>(c->GetPixel(x, y)) & 0xFFFFFF; }
};

}  // namespace

TEST_F(CanvasTest, FillRectCoversExactlyItsRectangle) {
  c->GetBrush()->SetColor(clRed);
  c->FillRect(TRect(10, 5, 20, 15));
  EXPECT_EQ(At(10, 5), 0x0000FFu);
  EXPECT_EQ(At(19, 14), 0x0000FFu);
  // Right and bottom edges are exclusive: the fill covers columns 10 to 19 and rows 5 to 14, so x
  // = 20 and y = 15 stay white.
  EXPECT_EQ(At(20, 14), 0xFFFFFFu);
  EXPECT_EQ(At(19, 15), 0xFFFFFFu);
  EXPECT_EQ(At(9, 5), 0xFFFFFFu);
}

TEST_F(CanvasTest, LineToLeavesItsEndPointAndMovesThePen) {
  c->GetPen()->SetColor(clBlue);
  c->MoveTo(5, 10);
  c->LineTo(15, 10);
  EXPECT_EQ(At(5, 10), 0xFF0000u);
  EXPECT_EQ(At(14, 10), 0xFF0000u);
  // The line paints the ten pixels 5 to 14. The pen still moves to 15, so a following LineTo would
  // start on the pixel left out here.
  EXPECT_EQ(At(15, 10), 0xFFFFFFu);
  EXPECT_EQ(c->GetPenPos(), TPoint(15, 10));
}

TEST_F(CanvasTest, RectangleHasPenFrameAndBrushInside) {
  c->GetPen()->SetColor(clBlack);
  c->GetBrush()->SetColor(clLime);
  c->Rectangle(10, 10, 20, 20);
  EXPECT_EQ(At(10, 10), 0x000000u);
  // The frame lies within the exclusive bounds, so its last corner is (19, 19), not (20, 20).
  EXPECT_EQ(At(19, 19), 0x000000u);
  EXPECT_EQ(At(15, 15), 0x00FF00u);
  EXPECT_EQ(At(20, 20), 0xFFFFFFu);
  // A clear brush leaves the inside alone.
  c->GetBrush()->SetStyle(bsClear);
  c->Rectangle(30, 10, 40, 20);
  EXPECT_EQ(At(35, 15), 0xFFFFFFu);
  EXPECT_EQ(At(30, 15), 0x000000u);
}

TEST_F(CanvasTest, XorPenDrawnTwiceRestores) {
  c->GetBrush()->SetColor(clYellow);
  c->FillRect(TRect(0, 0, 60, 40));
  c->GetPen()->SetMode(pmXor);
  c->GetPen()->SetColor(clWhite);
  c->MoveTo(0, 20);
  c->LineTo(60, 20);
  EXPECT_EQ(At(30, 20), 0xFF0000u);  // yellow xor white = blue
  // The pen stands at (60, 20) after the first line and has to go back before the same pixels can
  // be drawn again. The second pass gives 0xFF0000 xor 0xFFFFFF = 0x00FFFF, the yellow from
  // before.
  c->MoveTo(0, 20);
  c->LineTo(60, 20);
  EXPECT_EQ(At(30, 20), 0x00FFFFu);
}

TEST_F(CanvasTest, DrawFocusRectTwiceRestores) {
  c->DrawFocusRect(TRect(5, 5, 25, 25));
  // This strip is one pixel high and holds just the top edge of the focus rectangle.
  EXPECT_GT(Inked(TRect(5, 5, 25, 6)), 0);
  c->DrawFocusRect(TRect(5, 5, 25, 25));
  EXPECT_EQ(Inked(TRect(0, 0, 60, 40)), 0);
}

TEST_F(CanvasTest, PixelsReadAndWrite) {
  c->SetPixel(3, 4, clFuchsia);
  EXPECT_EQ(At(3, 4), 0xFF00FFu);
  c->SetPixel(5, 4, clBtnFace);  // system colours resolve
  EXPECT_EQ(At(5, 4), GetSysColor(COLOR_BTNFACE));
}

TEST_F(CanvasTest, TextOutInksNearThePointAndAdvancesThePen) {
  c->GetFont()->SetColor(clBlack);
  // With a clear brush only the glyphs leave marks, so the ink checks below measure the text and
  // not its background.
  c->GetBrush()->SetStyle(bsClear);
  const TSize ext = c->TextExtent(u"Wg");
  EXPECT_GT(ext.cx, 0);
  EXPECT_GT(ext.cy, 0);
  EXPECT_EQ(c->TextWidth(u"Wg"), ext.cx);
  EXPECT_GT(c->TextWidth(u"WWWW"), c->TextWidth(u"W"));
  c->TextOut(4, 4, u"Wg");
  EXPECT_GT(Inked(TRect(4, 4, 4 + ext.cx, 4 + ext.cy)), 0);
  // Two pixels of slack are left to the right of the measured width before the canvas has to be
  // blank.
  EXPECT_EQ(Inked(TRect(4 + ext.cx + 2, 0, 60, 40)), 0);
  EXPECT_EQ(c->GetPenPos(), TPoint(4 + ext.cx, 4));
}

TEST_F(CanvasTest, TextRectClipsAndFillsItsRectangle) {
  c->GetBrush()->SetColor(clAqua);
  c->GetFont()->SetSize(20);
  // Eight wide letters at size 20 cannot fit in 20 by 10 pixels, so the text has to be cut at the
  // rectangle's edges.
  c->TextRect(TRect(10, 10, 30, 20), 10, 5, u"WWWWWWWW");
  // Opaque brush: the background of the rectangle is filled.
  EXPECT_NE(At(29, 19), 0xFFFFFFu);
  // Nothing outside it.
  EXPECT_EQ(Inked(TRect(0, 0, 60, 10)), 0);
  EXPECT_EQ(Inked(TRect(30, 0, 60, 40)), 0);
  EXPECT_EQ(Inked(TRect(0, 20, 60, 40)), 0);
}

TEST_F(CanvasTest, TextRectWithFormatCalculatesWithoutDrawing) {
  // The height starts at zero because tfCalcRect writes the needed height into r. The width of 40
  // is the limit at which the words wrap.
  TRect r(0, 0, 40, 0);
  UnicodeString text = u"one two three four five";
  c->TextRect(r, text, TTextFormat{tfCalcRect, tfWordBreak});
  EXPECT_GT(r.Bottom, c->TextHeight(u"W"));  // wrapped onto several lines
  EXPECT_EQ(Inked(TRect(0, 0, 60, 40)), 0);
  TRect d(0, 0, 60, 40);
  c->TextRect(d, text, TTextFormat{tfSingleLine, tfCenter, tfVerticalCenter});
  EXPECT_GT(Inked(TRect(0, 0, 60, 40)), 0);
}

TEST_F(CanvasTest, PolygonPolylineEllipseRoundRect) {
  c->GetBrush()->SetColor(clRed);
  c->GetPen()->SetColor(clRed);
  const TPoint tri[3] = {TPoint(0, 0), TPoint(20, 0), TPoint(0, 20)};
  c->Polygon(tri);
  // The slanted side runs along x + y = 20. The point (3, 3) sums to 6 and is inside; (18, 18)
  // sums to 36 and is outside.
  EXPECT_EQ(At(3, 3), 0x0000FFu);
  EXPECT_EQ(At(18, 18), 0xFFFFFFu);
  c->Ellipse(30, 0, 50, 20);
  EXPECT_EQ(At(40, 10), 0x0000FFu);
  EXPECT_EQ(At(30, 0), 0xFFFFFFu);  // corner outside the ellipse
  c->GetPen()->SetColor(clBlack);
  const TPoint line[3] = {TPoint(0, 30), TPoint(20, 30), TPoint(20, 39)};
  c->Polyline(line);
  EXPECT_EQ(At(10, 30), 0x000000u);
  EXPECT_EQ(At(20, 35), 0x000000u);
  c->GetBrush()->SetColor(clLime);
  c->RoundRect(30, 22, 58, 38, 8, 8);
  // This is the middle of the shape, clear of the black frame and the rounded corners.
  EXPECT_EQ(At(44, 30), 0x00FF00u);
}

TEST_F(CanvasTest, FrameRectUsesTheBrush) {
  c->GetBrush()->SetColor(clBlue);
  c->FrameRect(TRect(10, 10, 20, 20));
  // The frame is one pixel wide: columns 10 and 19 are blue, while the middle keeps its white.
  EXPECT_EQ(At(10, 15), 0xFF0000u);
  EXPECT_EQ(At(19, 15), 0xFF0000u);
  EXPECT_EQ(At(15, 15), 0xFFFFFFu);
}

TEST_F(CanvasTest, CopyRectDrawAndStretchDraw) {
  TBitmap src;
  FillBitmap(src, 4, 4, clRed);
  src.GetCanvas()->SetPixel(0, 0, clBlue);
  c->Draw(10, 10, &src);
  EXPECT_EQ(At(10, 10), 0xFF0000u);
  EXPECT_EQ(At(13, 13), 0x0000FFu);
  EXPECT_EQ(At(14, 14), 0xFFFFFFu);
  // Four pixels stretched over eight double each one: source (0, 0) covers 20 to 21 both ways, and
  // (27, 27) comes from source (3, 3).
  c->StretchDraw(TRect(20, 20, 28, 28), &src);
  EXPECT_EQ(At(21, 21), 0xFF0000u);  // the blue pixel doubled
  EXPECT_EQ(At(27, 27), 0x0000FFu);
  c->CopyRect(TRect(40, 0, 42, 2), src.GetCanvas(), TRect(0, 0, 2, 2));
  EXPECT_EQ(At(40, 0), 0xFF0000u);
  // Target (41, 1) is source (1, 1), which is red; only source (0, 0) was blue.
  EXPECT_EQ(At(41, 1), 0x0000FFu);
}

TEST_F(CanvasTest, TransparentBitmapLeavesItsKeyColourOut) {
  TBitmap src;
  FillBitmap(src, 4, 4, clFuchsia);
  src.GetCanvas()->SetPixel(1, 1, clBlack);
  src.SetTransparent(true);  // tmAuto: the bottom-left pixel's colour
  c->Draw(0, 0, &src);
  EXPECT_EQ(At(0, 0), 0xFFFFFFu);
  EXPECT_EQ(At(1, 1), 0x000000u);
}

// A picture with a key colour laid over a striped canvas, moved by the
// viewport, under a clip that cuts it, partly off the canvas, as drawn and
// stretched: every pixel of the canvas is the picture's where it is drawn
// (not the key, within the clip) and the stripes elsewhere.
TEST_F(CanvasTest, KeyedPictureSetsItsPixelsOnlyWithinItsPlaceAndTheClip) {
  TBitmap pic;
  pic.SetPixelFormat(pf24bit);
  pic.SetSize(7, 5);
  const COLORREF key = RGB(255, 0, 255);
  // Pixels with (x + 2y) % 4 == 0 get the key, such as (0, 0) and (2, 1). The others encode x in
  // red and y in green, so a pixel taken from the wrong place shows up. Red stays at or below 120,
  // so none of them can equal the key by accident.
  auto shade = [&](int x, int y) { return (x + 2 * y) % 4 == 0 ? key : RGB(20 * x, 40 * y, 100 + x * y); };
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) pic.GetCanvas()->SetPixel(x, y, TColor(shade(x, y)));
  const TDibImage image = pic.GetImage();
  auto inside = [](const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; };
  // The cases in order: plain; over the top-left edge; moved and clipped; over the bottom-right
  // corner; doubled in size, moved and clipped.
  struct Case {
    TRect Dest;  // logical
    TPoint Viewport;
    TRect Clip;  // device
  } cases[] = {{TRect(3, 2, 10, 7), TPoint(0, 0), TRect(0, 0, 60, 40)},
               {TRect(-2, -1, 5, 4), TPoint(0, 0), TRect(0, 0, 60, 40)},
               {TRect(10, 10, 17, 15), TPoint(5, 3), TRect(17, 14, 20, 16)},
               {TRect(56, 37, 63, 42), TPoint(0, 0), TRect(0, 0, 60, 40)},
               {TRect(20, 20, 34, 30), TPoint(-4, 2), TRect(18, 23, 27, 40)}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.Dest.Left << "," << k.Dest.Top);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) c->SetPixel(x, y, y % 3 ? clWhite : clNavy);
    HDC dc = c->GetHandle();
    // The origin and clip are changed on the canvas's own device context. They must be restored
    // before At reads through it, or the reads would be shifted and clipped too.
    const int saved = SaveDC(dc);
    OffsetViewportOrgEx(dc, k.Viewport.X, k.Viewport.Y, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    HRGN clip = CreateRectRgn(k.Clip.Left, k.Clip.Top, k.Clip.Right, k.Clip.Bottom);
    // A clip region is in device units, so the viewport does not move it. Selecting it makes a
    // copy, which is why the region can be deleted at once.
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    DrawImageTransparent(c, k.Dest, image, TRect(0, 0, 7, 5), key);
    RestoreDC(dc, saved);
    int drawn = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) {
        // Device points are turned back into logical ones. In the third case, device (18, 14) is
        // logical (13, 11), source pixel (3, 1), and must show RGB(60, 40, 103). Its neighbour
        // (17, 14) is source (2, 1), a key pixel, so the stripe stays.
        const int lx = x - k.Viewport.X, ly = y - k.Viewport.Y;
        COLORREF want = y % 3 ? 0xFFFFFFu : COLORREF(ColorToRGB(clNavy));
        if (inside(k.Dest, lx, ly) && inside(k.Clip, x, y)) {
          // Integer division picks the source pixel when stretched. In the last case, device (19,
          // 24) is logical (23, 22), giving 3 * 7 / 14 = 1 and 2 * 5 / 10 = 1.
          const COLORREF p = shade((lx - k.Dest.Left) * 7 / k.Dest.Width(), (ly - k.Dest.Top) * 5 / k.Dest.Height());
          if (p != key) want = p, ++drawn;
        }
        ASSERT_EQ(At(x, y), want) << "at " << x << "," << y;
      }
    // A case in which no picture pixel was expected would pass by comparing stripes alone.
    EXPECT_GT(drawn, 0);
  }
}

TEST_F(CanvasTest, BrushCopyReplacesTheColourWithTheBrush) {
  TBitmap src;
  src.SetSize(2, 1);
  src.GetCanvas()->SetPixel(0, 0, clRed);
  src.GetCanvas()->SetPixel(1, 0, clBlack);
  c->GetBrush()->SetColor(clLime);
  // The red source pixel comes out in the brush's lime, and the black one is copied as it is.
  c->BrushCopy(TRect(0, 0, 2, 1), &src, TRect(0, 0, 2, 1), clRed);
  EXPECT_EQ(At(0, 0), 0x00FF00u);
  EXPECT_EQ(At(1, 0), 0x000000u);
}

TEST_F(CanvasTest, ChangeEventsAndClipRect) {
  int changing = 0, changed = 0;
  c->OnChanging = [&](TObject*) { ++changing; };
  c->OnChange = [&](TObject*) { ++changed; };
  c->FillRect(TRect(0, 0, 1, 1));
  c->LineTo(5, 5);
  // Two drawing calls give two of each event, one pair per call.
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(c->GetClipRect(), TRect(0, 0, 60, 40));
}

TEST(Canvas, WithoutHandleCannotDraw) {
  TCanvas canvas;
  // A canvas on its own has no device context to draw on, so drawing raises.
  EXPECT_THROW(canvas.FillRect(TRect(0, 0, 1, 1)), EInvalidOperation);
  // An empty bitmap's canvas draws nothing, without failing.
  TBitmap empty;
  EXPECT_NO_THROW(empty.GetCanvas()->FillRect(TRect(0, 0, 1, 1)));
}

TEST(Canvas, LockCounts) {
  TCanvas canvas;
  canvas.Lock();
  EXPECT_EQ(canvas.LockCount(), 1);
  // The thread that already holds the lock can take it again. Each successful attempt counts and
  // needs its own Unlock.
  EXPECT_TRUE(canvas.TryLock());
  EXPECT_EQ(canvas.LockCount(), 2);
  canvas.Unlock();
  canvas.Unlock();
  EXPECT_EQ(canvas.LockCount(), 0);
}
