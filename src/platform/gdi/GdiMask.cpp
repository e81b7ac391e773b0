// MaskBlt and MulDiv.
//
// MaskBlt runs the two raster operations on two copies of the destination
// area and then takes each pixel from one copy or the other by its mask bit,
// so every raster operation BitBlt knows works through a mask as well.

#include <cstdint>
#include <cstring>

#include "platform/gdi/GdiCairo.h"

namespace plat {

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  std::int64_t n = static_cast<std::int64_t>(a) * b;
  std::int64_t half = (n < 0) != (c < 0) ? -std::int64_t(c) : std::int64_t(c);
  std::int64_t q = (2 * n + half) / (2 * std::int64_t(c));
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}

namespace {

// Runs one ternary raster operation of src onto the copy `work` (which holds
// the destination area).
bool RunRop(HDC work, int w, int h, HDC src, int xSrc, int ySrc, DWORD rop) {
  if (rop == DSTCOPY) return true;
  return BitBlt(work, 0, 0, w, h, src, xSrc, ySrc, rop) != 0;
}

}  // namespace

BOOL MaskBlt(HDC dest, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, HBITMAP mask,
             int xMask, int yMask, DWORD rop) {
  DWORD fore = rop & 0x00FFFFFFu;
  DWORD back = ((rop >> 8) & 0x00FF0000u) | (fore & 0xFFFFu);
  if (!mask) return fore == DSTCOPY ? TRUE_ : BitBlt(dest, x, y, w, h, src, xSrc, ySrc, fore);
  if (w <= 0 || h <= 0) return TRUE_;
  if (GetObjectType(mask) != OBJ_BITMAP) return FALSE_;
  BITMAP bm{};
  if (!GetObjectW(mask, sizeof(bm), &bm) || xMask < 0 || yMask < 0 || bm.bmWidth < xMask + w ||
      bm.bmHeight < yMask + h)
    return FALSE_;
  cairo_surface_t* ms = GetBitmapSurface(mask);
  if (!ms || cairo_surface_get_type(ms) != CAIRO_SURFACE_TYPE_IMAGE) return FALSE_;

  HDC fg = CreateImageDC(w, h);
  HDC bg = CreateImageDC(w, h);
  bool ok = fg && bg && BitBlt(fg, 0, 0, w, h, dest, x, y, SRCCOPY) && BitBlt(bg, 0, 0, w, h, dest, x, y, SRCCOPY) &&
            RunRop(fg, w, h, src, xSrc, ySrc, fore) && RunRop(bg, w, h, src, xSrc, ySrc, back);
  if (ok) {
    GdiFlushDC(fg);
    GdiFlushDC(bg);
    cairo_surface_t* fs = GetDCSurface(fg);
    cairo_surface_t* bs = GetDCSurface(bg);
    cairo_surface_flush(ms);
    const unsigned char* mdata = cairo_image_surface_get_data(ms);
    int mstride = cairo_image_surface_get_stride(ms);
    unsigned char* fdata = cairo_image_surface_get_data(fs);
    unsigned char* bdata = cairo_image_surface_get_data(bs);
    int fstride = cairo_image_surface_get_stride(fs);
    int bstride = cairo_image_surface_get_stride(bs);
    for (int row = 0; row < h; ++row) {
      const auto* m = reinterpret_cast<const std::uint32_t*>(mdata + std::size_t(yMask + row) * mstride) + xMask;
      const auto* f = reinterpret_cast<const std::uint32_t*>(fdata + std::size_t(row) * fstride);
      auto* b = reinterpret_cast<std::uint32_t*>(bdata + std::size_t(row) * bstride);
      for (int col = 0; col < w; ++col)
        if ((m[col] & 0xFFFFFFu) != 0) b[col] = f[col];  // white: bit 1, the foreground
    }
    cairo_surface_mark_dirty(bs);
    ok = BitBlt(dest, x, y, w, h, bg, 0, 0, SRCCOPY) != 0;
  }
  if (fg) DeleteDC(fg);
  if (bg) DeleteDC(bg);
  return ok ? TRUE_ : FALSE_;
}

}  // namespace plat
