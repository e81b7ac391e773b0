// MaskBlt against the road of two blits it replaces, and MulDiv.

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/GdiCairo.h"

namespace plat {
namespace {

// Both destinations start with the same pixels, so a difference at the end can only come from the
// blits.
TEST(MaskBlt, MatchesTheTwoBlitRoad) {
  // Source, destination and mask of noise; MaskBlt against the SRCAND/SRCPAINT road.
  const int w = 13, h = 7;
  std::vector<BYTE> noise(std::size_t(w * h * 4));
  unsigned seed = 11;
  // The fixed seed repeats the same noise on each run; the unsigned product wraps, and bits 16 to
  // 23 are kept.
  for (auto& n : noise) n = BYTE((seed = seed * 1103515245u + 12345u) >> 16);
  HDC src = CreateImageDC(w, h), d1 = CreateImageDC(w, h), d2 = CreateImageDC(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::size_t i = std::size_t(y * w + x) * 4;
      SetPixel(src, x, y, RGB(noise[i], noise[i + 1], 7));
      SetPixel(d1, x, y, RGB(3, noise[i + 2], noise[i + 3]));
      SetPixel(d2, x, y, RGB(3, noise[i + 2], noise[i + 3]));
    }
  HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
  HDC mdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mdc, mask);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel(mdc, x, y, (x * 3 + y) % 4 == 0 ? 0xFFFFFF : 0);
  // Where the mask is 1 the destination stays, where it is 0 the source is copied: (0, 0) keeps
  // its pixel, (1, 0) takes the source's, as 3 % 4 is not 0.
  ASSERT_TRUE(MaskBlt(d1, 0, 0, w, h, src, 0, 0, mask, 0, 0, MAKEROP4(DSTCOPY, SRCCOPY)));
  // The road of two blits: blacken the masked source, clear the destination, OR.
  HDC copy = CreateImageDC(w, h);
  BitBlt(copy, 0, 0, w, h, src, 0, 0, SRCCOPY);
  HDC inv = CreateCompatibleDC(nullptr);
  HBITMAP invBmp = CreateBitmap(w, h, 1, 1, nullptr);
  HGDIOBJ oldInv = SelectObject(inv, invBmp);
  BitBlt(inv, 0, 0, w, h, mdc, 0, 0, NOTSRCCOPY);
  BitBlt(copy, 0, 0, w, h, inv, 0, 0, SRCAND);
  // A one-bit source becomes the destination's text colour for 0 and background colour for 1.
  // Black and white make the AND clear the pixels to be replaced and keep the others.
  SetTextColor(d2, 0);
  SetBkColor(d2, 0xFFFFFF);
  BitBlt(d2, 0, 0, w, h, mdc, 0, 0, SRCAND);
  BitBlt(d2, 0, 0, w, h, copy, 0, 0, SRCPAINT);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) EXPECT_EQ(GetPixel(d1, x, y), GetPixel(d2, x, y)) << x << "," << y;
  SelectObject(inv, oldInv);
  DeleteObject(invBmp);
  DeleteDC(inv);
  DeleteDC(copy);
  SelectObject(mdc, old);
  DeleteDC(mdc);
  DeleteObject(mask);
  DeleteDC(src);
  DeleteDC(d1);
  DeleteDC(d2);
  // 10.5 rounds away from zero, to 11 and -11. A zero divisor gives -1, and so does 2^33, which
  // does not fit an int.
  EXPECT_EQ(MulDiv(7, 3, 2), 11);
  EXPECT_EQ(MulDiv(-7, 3, 2), -11);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  EXPECT_EQ(MulDiv(0x40000000, 8, 1), -1);
}

TEST(MaskBlt, WithoutAMaskItIsBitBltAndNeedsAReadableDestination) {
  HDC src = CreateImageDC(4, 4), dst = CreateImageDC(4, 4);
  SetPixel(src, 1, 1, RGB(10, 20, 30));
  EXPECT_TRUE(MaskBlt(dst, 0, 0, 4, 4, src, 0, 0, nullptr, 0, 0, MAKEROP4(SRCCOPY, SRCCOPY)));
  EXPECT_EQ(GetPixel(dst, 1, 1), RGB(10, 20, 30));
  // A mask smaller than the area fails.
  HBITMAP small = CreateBitmap(2, 2, 1, 1, nullptr);
  // The 2 x 2 mask has no bits for most of the 4 x 4 area.
  EXPECT_FALSE(MaskBlt(dst, 0, 0, 4, 4, src, 0, 0, small, 0, 0, MAKEROP4(DSTCOPY, SRCCOPY)));
  DeleteObject(small);
  DeleteDC(src);
  DeleteDC(dst);
}

}  // namespace
}  // namespace plat
