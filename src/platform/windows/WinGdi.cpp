// Device contexts of windows: GetDC/ReleaseDC and BeginPaint/EndPaint.
#include <cairo.h>

#include <map>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/windows/WinApi.h"

namespace plat {
namespace {

struct PaintState {
  cairo_surface_t* temp = nullptr;
  HDC dc = nullptr;
  std::vector<TRect> rects;
};

std::map<HWND, PaintState>& Paints() {
  static std::map<HWND, PaintState> p;
  return p;
}

std::map<HDC, HWND>& WindowDCs() {
  static std::map<HDC, HWND> d;
  return d;
}

// Surfaces of finished paints, kept for the next paint of the same size (a
// window repainting keeps its size), so a paint makes no new surface.
std::vector<cairo_surface_t*>& SpareSurfaces() {
  static auto* s = new std::vector<cairo_surface_t*>;  // kept to the end of the process
  return *s;
}

cairo_surface_t* TakePaintSurface(int w, int h) {
  auto& spare = SpareSurfaces();
  for (auto it = spare.begin(); it != spare.end(); ++it)
    if (cairo_image_surface_get_width(*it) == w && cairo_image_surface_get_height(*it) == h) {
      cairo_surface_t* s = *it;
      spare.erase(it);
      return s;
    }
  return cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
}

void GivePaintSurface(cairo_surface_t* s) {
  auto& spare = SpareSurfaces();
  spare.insert(spare.begin(), s);
  while (spare.size() > 4) {
    cairo_surface_destroy(spare.back());
    spare.pop_back();
  }
}

}  // namespace

HDC GetDC(HWND hwnd) {
  if (!hwnd) return CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  cairo_surface_t* s = GetWindowSurface(hwnd);
  if (!s) return nullptr;
  HDC dc = CreateSurfaceDC(s);
  if (dc) WindowDCs()[dc] = hwnd;
  return dc;
}

HDC GetWindowDC(HWND hwnd) {
  if (!hwnd) return GetDC(nullptr);
  cairo_surface_t* s = GetWindowFrameSurface(hwnd);
  if (!s) return nullptr;
  HDC dc = CreateSurfaceDC(s);
  if (dc) WindowDCs()[dc] = hwnd;
  return dc;
}

int ReleaseDC(HWND hwnd, HDC dc) {
  if (!dc) return 0;
  auto it = WindowDCs().find(dc);
  HWND owner = it == WindowDCs().end() ? nullptr : it->second;
  if (it != WindowDCs().end()) WindowDCs().erase(it);
  DeleteDC(dc);
  if (owner) MarkWindowDrawn(owner);
  (void)hwnd;
  return 1;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  cairo_surface_t* win = GetWindowSurface(hwnd);
  if (!win || !ps) return nullptr;
  auto& paints = Paints();
  auto old = paints.find(hwnd);
  if (old != paints.end()) {
    // A nested BeginPaint on the same window: finish the outer one first.
    EndPaint(hwnd, nullptr);
  }
  PaintRegion pr = BeginPaintRegion(hwnd);
  cairo_surface_flush(win);
  int w = cairo_image_surface_get_width(win), h = cairo_image_surface_get_height(win);
  // The paint draws on a copy of the update region of the window; EndPaint
  // copies back only the update region, so nothing outside it changes. The
  // copy's surface is reused from paint to paint.
  cairo_surface_t* temp = TakePaintSurface(w, h);
  cairo_t* cr = cairo_create(temp);
  for (const TRect& r : pr.rects) cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, win, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  HDC dc = CreateSurfaceDC(temp);
  // Painting keeps to the update region, and the DC tells so: GetClipBox and
  // RectVisible answer it, while the program's clip region stays empty.
  GdiSetSystemRegion(dc, pr.rects);
  PaintState st;
  st.temp = temp;
  st.dc = dc;
  st.rects = pr.rects;
  paints[hwnd] = st;
  ps->hdc = dc;
  ps->fErase = pr.fErase ? TRUE_ : FALSE_;
  ps->rcPaint = pr.rcPaint;
  if (pr.fErase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE_ : TRUE_;
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT*) {
  auto& paints = Paints();
  auto it = paints.find(hwnd);
  if (it == paints.end()) return FALSE_;
  PaintState st = it->second;
  paints.erase(it);
  DeleteDC(st.dc);
  cairo_surface_flush(st.temp);
  if (cairo_surface_t* win = GetWindowSurface(hwnd)) {
    cairo_t* cr = cairo_create(win);
    for (const TRect& r : st.rects) cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, st.temp, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(win);
  }
  GivePaintSurface(st.temp);
  EndPaintRegion(hwnd);
  return TRUE_;
}

}  // namespace plat
