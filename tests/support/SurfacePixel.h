#pragma once
// One pixel of an image surface as 0xRRGGBB, whatever drew it last.

#include <cairo.h>

#include <cstdint>

namespace test_support {

inline std::uint32_t SurfacePixel(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
  return row[x] & 0xFFFFFF;
}

}  // namespace test_support
