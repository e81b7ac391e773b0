#pragma once
// A test fixture drawing on the canvas of a small white 24-bit bitmap.

#include <gtest/gtest.h>

#include "platform/graphics/Graphics.h"

namespace test_support {

class WhiteBitmapTest : public ::testing::Test {
 protected:
  WhiteBitmapTest(int width, int height) : Width(width), Height(height) {}

  void SetUp() override {
    bmp.SetPixelFormat(plat::pf24bit);
    bmp.SetSize(Width, Height);
    c = bmp.GetCanvas();
    Whiten();
  }
  // Paints the whole bitmap white again (and leaves the brush white).
  void Whiten() {
    c->GetBrush()->SetColor(plat::clWhite);
    c->FillRect(plat::TRect(0, 0, Width, Height));
  }
  // Sizes `b` and fills it with one colour.
  static void FillBitmap(plat::TBitmap& b, int width, int height, plat::TColor colour) {
    b.SetSize(width, height);
    b.GetCanvas()->GetBrush()->SetColor(colour);
    b.GetCanvas()->FillRect(plat::TRect(0, 0, width, height));
  }
  // The colour of a pixel, read from the bitmap.
  virtual plat::COLORREF At(int x, int y) { return bmp.PixelColor(x, y); }
  // Number of pixels in the rectangle that are not white.
  int Inked(const plat::TRect& r) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += At(x, y) != 0xFFFFFF;
    return n;
  }

  const int Width;
  const int Height;
  plat::TBitmap bmp;
  plat::TCanvas* c = nullptr;
};

}  // namespace test_support
