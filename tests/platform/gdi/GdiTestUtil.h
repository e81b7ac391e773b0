#pragma once
// Helpers for the gdi tests: an image DC that frees itself, pixel checks,
// recordings played onto images and placeable metafile headers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/GdiCairo.h"

namespace gditest {

class ImageDC {
 public:
  ImageDC(int w, int h, plat::COLORREF fill = plat::RGB(255, 255, 255)) : FDC(plat::CreateImageDC(w, h)), FW(w), FH(h) {
    plat::RECT r(0, 0, w, h);
    plat::HBRUSH b = plat::CreateSolidBrush(fill);
    plat::FillRect(FDC, &r, b);
    plat::DeleteObject(b);
  }
  ~ImageDC() { plat::DeleteDC(FDC); }
  ImageDC(const ImageDC&) = delete;
  ImageDC& operator=(const ImageDC&) = delete;
  operator plat::HDC() const { return FDC; }
  plat::HDC dc() const { return FDC; }
  int W() const { return FW; }
  int H() const { return FH; }
  // The pixel as stored, whatever the DC's clip region (GetPixel honours the clip).
  plat::COLORREF At(int x, int y) const {
    cairo_surface_t* s = plat::GetDCSurface(FDC);
    cairo_surface_flush(s);
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s))
      return plat::CLR_INVALID;
    const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
    return plat::RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // Number of pixels in [l, r) x [t, b) that differ from `c`.
  int CountNot(plat::COLORREF c, plat::RECT r) const {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (At(x, y) != c) ++n;
    return n;
  }
  int CountNot(plat::COLORREF c) const { return CountNot(c, {0, 0, FW, FH}); }
  // Bounding box of the pixels that differ from `c` (empty when none).
  plat::RECT InkBox(plat::COLORREF c) const {
    plat::RECT box(FW, FH, -1, -1);
    bool any = false;
    for (int y = 0; y < FH; ++y)
      for (int x = 0; x < FW; ++x)
        if (At(x, y) != c) {
          any = true;
          box.Left = std::min(box.Left, x);
          box.Top = std::min(box.Top, y);
          box.Right = std::max(box.Right, x + 1);
          box.Bottom = std::max(box.Bottom, y + 1);
        }
    return any ? box : plat::RECT();
  }
  void Save(const std::string& name) const { plat::SaveDCToPng(FDC, name); }

 private:
  plat::HDC FDC;
  int FW, FH;
};

// Pixels that differ between two image DCs of one size.
inline int Differences(const ImageDC& a, const ImageDC& b) {
  int n = 0;
  for (int y = 0; y < a.H(); ++y)
    for (int x = 0; x < a.W(); ++x)
      if (a.At(x, y) != b.At(x, y)) ++n;
  return n;
}

// Every pixel of an image DC, row by row.
inline std::vector<plat::COLORREF> Pixels(const ImageDC& dc) {
  std::vector<plat::COLORREF> out;
  for (int y = 0; y < dc.H(); ++y)
    for (int x = 0; x < dc.W(); ++x) out.push_back(dc.At(x, y));
  return out;
}

// Plays a recording surface onto an image DC at its origin (sampled at the
// nearest pixel on request).
inline void PlayRecording(cairo_surface_t* Rec, const ImageDC& Shot, bool Nearest = false) {
  cairo_surface_t* s = plat::GetDCSurface(Shot);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_surface(cr, Rec, 0, 0);
  if (Nearest) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_mark_dirty(s);
}

// A placeable Windows metafile: the 22-byte header (key, box 0, 0, Right,
// Bottom, units per inch, checksum) before the records.
inline std::vector<plat::BYTE> Placeable(const std::vector<plat::BYTE>& Records, int16_t Right, int16_t Bottom,
                                         uint16_t Inch = 96) {
  std::vector<plat::BYTE> out(22);
  const uint32_t key = 0x9AC6CDD7;
  std::memcpy(out.data(), &key, 4);
  const int16_t box[4] = {0, 0, Right, Bottom};
  std::memcpy(out.data() + 6, box, 8);
  std::memcpy(out.data() + 14, &Inch, 2);
  uint16_t sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= uint16_t(out[size_t(2 * i)] | out[size_t(2 * i + 1)] << 8);
  std::memcpy(out.data() + 20, &sum, 2);
  out.insert(out.end(), Records.begin(), Records.end());
  return out;
}

// Pixels of A with no colour within Tolerance (per channel) in B at the
// same place or one pixel off, and the other way round; Where names the
// first such pixel.
inline int MismatchesWithinAPixel(const ImageDC& A, const ImageDC& B, int Tolerance, std::string& Where) {
  auto near = [Tolerance](plat::COLORREF P, plat::COLORREF Q) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((P >> shift) & 0xFF) - int((Q >> shift) & 0xFF)) > Tolerance) return false;
    return true;
  };
  int n = 0;
  for (int pass = 0; pass < 2; ++pass) {
    const ImageDC& x = pass ? B : A;
    const ImageDC& y = pass ? A : B;
    for (int py = 0; py < x.H(); ++py)
      for (int px = 0; px < x.W(); ++px) {
        bool found = false;
        for (int dy = -1; dy <= 1 && !found; ++dy)
          for (int dx = -1; dx <= 1 && !found; ++dx) found = near(y.At(px + dx, py + dy), x.At(px, py));
        if (!found && n++ == 0) Where = std::to_string(px) + "," + std::to_string(py);
      }
  }
  return n;
}

constexpr plat::COLORREF kWhite = plat::RGB(255, 255, 255);
constexpr plat::COLORREF kBlack = plat::RGB(0, 0, 0);
constexpr plat::COLORREF kRed = plat::RGB(255, 0, 0);
constexpr plat::COLORREF kBlue = plat::RGB(0, 0, 255);

// The picture size that reads Windows metafile bytes made from M back at
// M's own frame.
inline plat::METAFILEPICT FramePict(plat::HENHMETAFILE M) {
  plat::ENHMETAHEADER h;
  plat::GetEnhMetaFileHeader(M, sizeof h, &h);
  plat::METAFILEPICT pict;
  pict.mm = plat::MM_ANISOTROPIC;
  pict.xExt = h.rclFrame.Right - h.rclFrame.Left;
  pict.yExt = h.rclFrame.Bottom - h.rclFrame.Top;
  return pict;
}

}  // namespace gditest
