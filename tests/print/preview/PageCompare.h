#pragma once
// A preview's painted page against the same page of a printed PDF: both in
// grey levels, compared square by square.

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/PdfTools.h"
#include "platform/hosts/HeadlessHost.h"
#include "print/VeltPreview.h"

namespace velt::testing {

struct Gray {
  int Width = 0, Height = 0;
  std::vector<int> Pixels;
  int At(int X, int Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
};

// A PDF page rasterised to exactly Width x Height in grey levels.
inline Gray PdfPage(const std::string& File, int Page, int Width, int Height) {
  Gray g;
  const std::string pgm = test_support::RunCapture(
      "pdftoppm -gray -f " + std::to_string(Page) + " -l " + std::to_string(Page) + " -scale-to-x " +
      std::to_string(Width) + " -scale-to-y " + std::to_string(Height) + " '" + File + "' 2>/dev/null");
  std::istringstream in(pgm);
  std::string magic;
  int maxval = 0;
  in >> magic >> g.Width >> g.Height >> maxval;
  in.get();
  if (magic != "P5" || g.Width != Width || g.Height != Height) return Gray{};
  std::string bytes(size_t(Width) * size_t(Height), '\0');
  in.read(bytes.data(), std::streamsize(bytes.size()));
  for (char c : bytes) g.Pixels.push_back(static_cast<unsigned char>(c));
  return g;
}

// The painted page panel in grey levels.
inline Gray Painted(TPagePaint* Panel) {
  cairo_surface_t* s = plat::HeadlessHost::Capture(Panel);
  cairo_surface_flush(s);
  Gray g;
  g.Width = cairo_image_surface_get_width(s);
  g.Height = cairo_image_surface_get_height(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < g.Height; ++y)
    for (int x = 0; x < g.Width; ++x) {
      const std::uint32_t px = *reinterpret_cast<const std::uint32_t*>(d + y * stride + x * 4);
      const int r = (px >> 16) & 0xFF, gr = (px >> 8) & 0xFF, b = px & 0xFF;
      g.Pixels.push_back((r * 299 + gr * 587 + b * 114) / 1000);
    }
  cairo_surface_destroy(s);
  return g;
}

// How the visible part of the sheet compares with the printed page: the
// share of cells (squares of Cell pixels) whose mean grey levels differ by
// more than 40 (anti-aliased text differs a little everywhere, a missing or
// moved block a lot), and how much of the page is ink at all.
struct Match {
  double Mismatch = 1.0;
  double Ink = 0.0;
};
inline Match Compare(const Gray& Shown, const plat::TRect& Sheet, const Gray& Printed, int Cell) {
  Match m;
  // The sheet's black edge is the preview's own: one pixel in from it.
  const int x0 = std::max(Sheet.Left + 2, 0), y0 = std::max(Sheet.Top + 2, 0);
  const int x1 = std::min(Sheet.Right - 2, Shown.Width), y1 = std::min(Sheet.Bottom - 2, Shown.Height);
  int cells = 0, bad = 0, ink = 0, all = 0;
  for (int cy = y0; cy + Cell <= y1; cy += Cell)
    for (int cx = x0; cx + Cell <= x1; cx += Cell) {
      long a = 0, b = 0;
      for (int y = cy; y < cy + Cell; ++y)
        for (int x = cx; x < cx + Cell; ++x) {
          a += Shown.At(x, y);
          const int p = Printed.At(x - Sheet.Left, y - Sheet.Top);
          b += p;
          ink += p < 128;
          ++all;
        }
      ++cells;
      if (std::abs(a - b) > 40L * Cell * Cell) ++bad;
    }
  if (cells == 0) return m;
  m.Mismatch = double(bad) / cells;
  m.Ink = double(ink) / all;
  return m;
}

}  // namespace velt::testing
