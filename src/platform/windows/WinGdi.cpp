// Device contexts of windows: GetDC/ReleaseDC and BeginPaint/EndPaint.
#include <cairo.h>

#include <map>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/windows/WinApi.h"

namespace plat {
namespace {

struct PaintState {
  HDC dc = nullptr;
};

std::map<HWND, PaintState>& Paints() {
  static std::map<HWND, PaintState> p;
  return p;
}

std::map<HDC, HWND>& WindowDCs() {
  static std::map<HDC, HWND> d;
  return d;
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
  // The paint draws on the window's own surface: its DC keeps every drawing
  // to the update region (GetClipBox and RectVisible answer it, while the
  // program's clip region stays empty), so nothing outside it changes and no
  // pixel is copied in or out.
  HDC dc = CreateSurfaceDC(win);
  if (!dc) {
    EndPaintRegion(hwnd);
    return nullptr;
  }
  GdiSetSystemRegion(dc, pr.rects);
  PaintState st;
  st.dc = dc;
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
  if (cairo_surface_t* win = GetWindowSurface(hwnd)) cairo_surface_mark_dirty(win);
  EndPaintRegion(hwnd);
  return TRUE_;
}

}  // namespace plat
