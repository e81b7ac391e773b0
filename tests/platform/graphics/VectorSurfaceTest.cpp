// Transparent pictures on a surface whose pixels cannot be read back (a
// printed page): the drawing is recorded and played back onto an image to
// check the result.

#include <gtest/gtest.h>

#include <cairo.h>

#include "platform/gdi/GdiCairo.h"
#include "platform/graphics/Graphics.h"

using namespace plat;

namespace {

class VectorSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cairo_rectangle_t extents{0, 0, 60, 40};
    rec = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    dc = CreateSurfaceDC(rec, nullptr);
    ASSERT_NE(dc, nullptr);
    canvas.SetHandle(dc);
    canvas.GetBrush()->SetColor(clYellow);
    canvas.FillRect(TRect(0, 0, 60, 40));
  }
  void TearDown() override {
    canvas.SetHandle(nullptr);
    DeleteDC(dc);
    cairo_surface_destroy(rec);
    if (shot) cairo_surface_destroy(shot);
  }
  // Plays the recording back onto a white image.
  void Render() {
    GdiFlushDC(dc);
    shot = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 60, 40);
    cairo_t* cr = cairo_create(shot);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, rec, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(shot);
  }
  // The colour of a pixel of the played-back image (red in the low byte).
  COLORREF At(int x, int y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(shot) +
                                                             y * cairo_image_surface_get_stride(shot));
    std::uint32_t p = row[x];
    return RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p));
  }
  // A 10 x 10 bitmap: red on the left half, fuchsia on the right half.
  static void HalfKeyed(TBitmap& b) {
    b.SetSize(10, 10);
    b.GetCanvas()->GetBrush()->SetColor(clRed);
    b.GetCanvas()->FillRect(TRect(0, 0, 5, 10));
    b.GetCanvas()->GetBrush()->SetColor(clFuchsia);
    b.GetCanvas()->FillRect(TRect(5, 0, 10, 10));
  }

  cairo_surface_t* rec = nullptr;
  cairo_surface_t* shot = nullptr;
  HDC dc = nullptr;
  TCanvas canvas;
};

}  // namespace

TEST_F(VectorSurfaceTest, TransparentBitmapKeepsTheBackgroundAndTheClip) {
  TBitmap b;
  HalfKeyed(b);
  b.SetTransparentColor(clFuchsia);
  b.SetTransparent(true);
  // Stretched to 20 x 20: red 10..19, transparent 20..29; a clip up to x 25
  // that is still in force afterwards.
  IntersectClipRect(canvas.GetHandle(), 0, 0, 25, 40);
  canvas.StretchDraw(TRect(10, 10, 30, 30), &b);
  canvas.GetBrush()->SetColor(clBlue);
  canvas.FillRect(TRect(26, 0, 40, 5));
  Render();
  EXPECT_EQ(At(10, 15), 0x0000FFu);
  EXPECT_EQ(At(19, 29), 0x0000FFu);
  EXPECT_EQ(At(20, 15), 0x00FFFFu);  // the key colour left the background alone
  EXPECT_EQ(At(29, 15), 0x00FFFFu);
  EXPECT_EQ(At(9, 15), 0x00FFFFu);
  EXPECT_EQ(At(15, 30), 0x00FFFFu);
  EXPECT_EQ(At(30, 2), 0x00FFFFu);  // the caller's clip came back
  EXPECT_EQ(At(24, 2), 0x00FFFFu);
}

TEST_F(VectorSurfaceTest, MaskedImageListImageKeepsTheBackground) {
  TImageList list;
  list.SetWidth(10);
  list.SetHeight(10);
  TBitmap b;
  HalfKeyed(b);
  ASSERT_EQ(list.AddMasked(&b, clFuchsia), 0);
  list.Draw(&canvas, 5, 5, 0);
  Render();
  EXPECT_EQ(At(5, 5), 0x0000FFu);
  EXPECT_EQ(At(9, 14), 0x0000FFu);
  EXPECT_EQ(At(10, 10), 0x00FFFFu);
  EXPECT_EQ(At(14, 14), 0x00FFFFu);
}
