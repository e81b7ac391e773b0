// Device contexts of windows: GetDC/ReleaseDC and BeginPaint/EndPaint.
#include <cairo.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/gdi/GdiCairo.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WinState.h"

namespace plat {
namespace {

// A paint draws on the surface the window had when it began; it holds a
// reference, so a window resized mid-paint (which takes a new surface) still
// gets what was drawn when the paint ends.
struct PaintState {
  HDC dc = nullptr;
  cairo_surface_t* surface = nullptr;
  std::vector<TRect> rects;
};

// Paints of a window, innermost last: a paint handler that updates its own
// window paints the newly invalid part inside it, and each keeps its DC.
// These tables live as long as the process: windows are still destroyed
// by exit handlers (the application's), after function statics are gone.
std::map<HWND, std::vector<PaintState>>& Paints() {
  static auto* p = new std::map<HWND, std::vector<PaintState>>;
  return *p;
}

std::map<HDC, HWND>& WindowDCs() {
  static auto* d = new std::map<HDC, HWND>;
  return *d;
}

// The client DCs among them (GetDC), which draw on the window's client store.
std::map<HDC, HWND>& ClientDCs() {
  static auto* d = new std::map<HDC, HWND>;
  return *d;
}

// The parts of `a` inside `b`.
std::vector<TRect> Intersection(const std::vector<TRect>& a, const std::vector<TRect>& b) {
  std::vector<TRect> out;
  for (const TRect& x : a)
    for (const TRect& y : b) {
      TRect r(std::max(x.Left, y.Left), std::max(x.Top, y.Top), std::min(x.Right, y.Right),
              std::min(x.Bottom, y.Bottom));
      if (!r.IsEmpty()) out.push_back(r);
    }
  return out;
}

}  // namespace

HDC GetDC(HWND hwnd) {
  if (!hwnd) return CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  cairo_surface_t* s = GetWindowSurface(hwnd);
  if (!s) return nullptr;
  HDC dc = CreateSurfaceDC(s);
  if (!dc) return nullptr;
  std::vector<TRect> shows;
  if (ClientDCVisible(hwnd, &shows)) GdiSetSystemRegion(dc, shows);
  WindowDCs()[dc] = hwnd;
  ClientDCs()[dc] = hwnd;
  return dc;
}

HDC GetWindowDC(HWND hwnd) {
  if (!hwnd) return GetDC(nullptr);
  cairo_surface_t* s = GetWindowFrameSurface(hwnd);
  if (!s) return nullptr;
  HDC dc = CreateSurfaceDC(s);
  if (!dc) return nullptr;
  const std::vector<TRect> frameOnly = WindowDCFrameOnly(hwnd);
  if (!frameOnly.empty()) GdiSetSystemRegion(dc, frameOnly);
  WindowDCs()[dc] = hwnd;
  return dc;
}

int ReleaseDC(HWND hwnd, HDC dc) {
  if (!dc) return 0;
  auto it = WindowDCs().find(dc);
  HWND owner = it == WindowDCs().end() ? nullptr : it->second;
  if (it != WindowDCs().end()) WindowDCs().erase(it);
  ClientDCs().erase(dc);
  DeleteDC(dc);
  if (owner) MarkWindowDrawn(owner);
  (void)hwnd;
  return 1;
}

void winsys::RefreshWindowDCs() {
  for (const auto& [dc, h] : ClientDCs()) {
    if (!IsWindow(h)) {
      GdiSetSystemRegion(dc, {});
      continue;
    }
    cairo_surface_t* now = GetWindowSurface(h);
    if (!now) {
      GdiSetSystemRegion(dc, {});
      continue;
    }
    GdiSetDCSurface(dc, now);
    std::vector<TRect> shows;
    if (!ClientDCVisible(h, &shows)) {
      TRect cr;
      GetClientRect(h, &cr);
      shows = {cr};
    }
    GdiSetSystemRegion(dc, shows);
  }
  for (auto& [h, stack] : Paints())
    for (PaintState& st : stack) {
      if (!IsWindow(h)) {
        GdiSetSystemRegion(st.dc, {});
        continue;
      }
      cairo_surface_t* now = GetWindowSurface(h);
      std::vector<TRect> shows;
      const bool shared = ClientDCVisible(h, &shows);
      // A paint in a shared store follows its window there; one on a store
      // of the window's own keeps its surface (EndPaint brings the drawing
      // over to a new one).
      if (now && now != st.surface && (shared || IsSharedStoreView(st.surface))) {
        GdiSetDCSurface(st.dc, now);
        cairo_surface_destroy(st.surface);
        st.surface = cairo_surface_reference(now);
      }
      GdiSetSystemRegion(st.dc, shared ? Intersection(st.rects, shows) : st.rects);
    }
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  cairo_surface_t* win = GetWindowSurface(hwnd);
  if (!win || !ps) return nullptr;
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
  std::vector<TRect> shows;
  if (ClientDCVisible(hwnd, &shows)) pr.rects = Intersection(pr.rects, shows);
  GdiSetSystemRegion(dc, pr.rects);
  PaintState st;
  st.dc = dc;
  st.surface = cairo_surface_reference(win);
  st.rects = pr.rects;
  Paints()[hwnd].push_back(std::move(st));
  ps->hdc = dc;
  ps->fErase = pr.fErase ? TRUE_ : FALSE_;
  ps->rcPaint = pr.rcPaint;
  if (pr.fErase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE_ : TRUE_;
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  auto& paints = Paints();
  auto it = paints.find(hwnd);
  if (it == paints.end() || it->second.empty()) return FALSE_;
  auto& stack = it->second;
  // The paint the caller names by its DC, else the innermost.
  auto pos = stack.end() - 1;
  if (ps && ps->hdc)
    for (auto p = stack.begin(); p != stack.end(); ++p)
      if (p->dc == ps->hdc) pos = p;
  PaintState st = std::move(*pos);
  stack.erase(pos);
  if (stack.empty()) paints.erase(it);
  DeleteDC(st.dc);
  cairo_surface_flush(st.surface);
  if (cairo_surface_t* win = GetWindowSurface(hwnd)) {
    if (win != st.surface) {
      // The window took a new surface while this paint drew: bring over what
      // the paint drew in its region.
      cairo_t* cr = cairo_create(win);
      for (const TRect& r : st.rects) cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
      cairo_clip(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(cr, st.surface, 0, 0);
      cairo_paint(cr);
      cairo_destroy(cr);
    }
    cairo_surface_mark_dirty(win);
  }
  cairo_surface_destroy(st.surface);
  EndPaintRegion(hwnd);
  return TRUE_;
}

}  // namespace plat
