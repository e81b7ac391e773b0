#pragma once
// The device contexts' meeting points with Cairo: a memory DC of a chosen
// pixel format, a DC over an existing surface, and the surfaces behind a DC
// and a bitmap. Kept apart from Gdi.h so that code which only draws through
// the GDI calls does not parse <cairo.h>.

#include <cairo.h>

#include "platform/gdi/Gdi.h"

namespace plat {

// A memory DC with its own new bitmap of width x height pixels selected:
// CAIRO_FORMAT_RGB24 (the default, white) or CAIRO_FORMAT_ARGB32 (opaque white).
// The bitmap belongs to the DC and is freed with it.
HDC CreateImageDC(int width, int height, cairo_format_t format = CAIRO_FORMAT_RGB24);
// A DC drawing on an existing surface (an image surface draws pixel-exact with
// all raster operations; other surfaces, e.g. PDF, get vector output where
// raster operations other than copying are ignored). The DC takes a reference.
HDC CreateSurfaceDC(cairo_surface_t* surface, const GdiDeviceInfo* info = nullptr);
// The surface the DC draws on now (for memory DCs: the selected bitmap's); the
// DC keeps its reference. Call GdiFlushDC before reading pixels from it directly.
cairo_surface_t* GetDCSurface(HDC hdc);
// A surface DC drawing from now on on `surface` (a window's DC kept across a
// change of the window's store); state and clip stay.
void GdiSetDCSurface(HDC hdc, cairo_surface_t* surface);
// The drawing surface of a bitmap (synchronised from a DIB section's bits
// first); the bitmap keeps its reference.
cairo_surface_t* GetBitmapSurface(HBITMAP hbm);

}  // namespace plat
