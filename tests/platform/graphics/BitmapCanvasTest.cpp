// A bitmap's canvas across changes of the bitmap's size.
#include <gtest/gtest.h>

#include "platform/graphics/Bitmap.h"

using namespace plat;

namespace {

TEST(BitmapCanvasTest, ACanvasUsedWhileTheBitmapWasEmptyDrawsOnceItHasPixels) {
  TBitmap b;
  TCanvas* c = b.GetCanvas();
  EXPECT_GT(c->TextWidth(u"abc"), 0);  // makes the canvas's context while empty
  b.SetSize(10, 10);
  c->GetBrush()->SetColor(clRed);
  c->FillRect(TRect(0, 0, 10, 10));
  EXPECT_EQ(c->GetPixel(1, 1), clRed);
  // Emptied and grown again, it still draws.
  b.SetSize(0, 0);
  EXPECT_GT(c->TextWidth(u"abc"), 0);
  b.SetSize(4, 4);
  c->GetBrush()->SetColor(clBlue);
  c->FillRect(TRect(0, 0, 4, 4));
  EXPECT_EQ(c->GetPixel(3, 3), clBlue);
  EXPECT_EQ(b.GetImage().PixelColor(3, 3), static_cast<COLORREF>(ColorToRGB(clBlue)));
}

}  // namespace
