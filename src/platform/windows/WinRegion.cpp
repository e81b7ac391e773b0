// Window regions: the part of a window that shows and takes the mouse.
#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/windows/WinState.h"

namespace plat {

namespace winsys {

// Keeps a window's shape as a list of rectangles in window coordinates and uses it to decide which
// window a screen point hits. Setting a region replaces that list and invalidates what the change
// shows or uncovers; the getters only read it back. The hit search goes front to back and puts
// each candidate through the shape check, so a point outside a window's rectangle or region falls
// through to whatever lies behind.
bool InWindowShape(const Wnd& w, TPoint p) {
  if (p.X < 0 || p.Y < 0 || p.X >= w.rect.Width() || p.Y >= w.rect.Height()) return false;
  if (!w.hasRegion) return true;
  return std::any_of(w.region.begin(), w.region.end(), [&](const TRect& r) { return PtInRect(r, p); });
}

HWND HitWindow(TPoint pt, const std::vector<HWND>& skip) {
  auto skipped = [&](HWND h) { return std::find(skip.begin(), skip.end(), h) != skip.end(); };
  for (HWND t : Sys().topLevels) {
    Wnd* w = Find(t);
    if (!w || !(w->style & WS_VISIBLE) || skipped(t)) continue;
    if (!InWindowShape(*w, TPoint(pt.X - w->rect.Left, pt.Y - w->rect.Top))) continue;
    // A disabled top-level window ends the search with no hit, while a disabled child is merely
    // passed over, so a sibling behind it or its parent gets the point.
    if (w->style & WS_DISABLED) return nullptr;
    HWND cur = t;
    for (;;) {
      Wnd* cw = Find(cur);
      TPoint cp = pt;
      ScreenToClient(cur, &cp);
      HWND next = nullptr;
      // Children are tried only for points inside the client; over the frame the window itself is
      // the answer.
      if (PtInRect(TRect(0, 0, ClientSize(*cw).cx, ClientSize(*cw).cy), cp)) {
        for (HWND c : cw->children) {
          Wnd* k = Find(c);
          if (k && (k->style & WS_VISIBLE) && !(k->style & WS_DISABLED) && !skipped(c) &&
              InWindowShape(*k, TPoint(cp.X - k->rect.Left, cp.Y - k->rect.Top))) {
            next = c;
            break;
          }
        }
      }
      if (!next) return cur;
      cur = next;
    }
  }
  return nullptr;
}

}  // namespace winsys

using namespace winsys;

int SetWindowRgn(HWND h, HRGN rgn, BOOL redraw) {
  RefreshDCsAfter refreshDCs;
  Wnd* w = Find(h);
  if (!w) return 0;
  std::vector<TRect> rects;
  if (rgn) {
    rects = GetRegionRects(rgn);
    DeleteObject(rgn);  // the system owns the region from now on
  }
  TRect before = w->rect;
  const bool shared = w->parent && (w->style & WS_VISIBLE);
  // Taken before the new region is stored, because CarryPixels needs the old visible area to
  // compare with the new one.
  cairo_region_t* showedBefore = shared ? VisibleWhole(*w) : nullptr;
  w->hasRegion = rgn != nullptr;
  w->region = std::move(rects);
  if (showedBefore) {
    CarryPixels(*w, showedBefore, WindowAtInTop(*w), false);
    cairo_region_destroy(showedBefore);
  }
  MarkDirty(*w);
  if (redraw && w->parent && (w->style & WS_VISIBLE))
    if (Wnd* p = Find(w->parent)) {
      InvalidateClient(*p, &before);
      MarkDirty(*p);
    }
  if (!w->parent && Sys().host) Sys().host->WindowShaped(h);
  return 1;
}

int GetWindowRgn(HWND h, HRGN rgn) {
  Wnd* w = Find(h);
  if (!w || !w->hasRegion || !rgn) return ERROR_REGION;
  std::vector<PixelRun> runs;
  // One run per pixel row: a rectangle from (0, 0) to (10, 3) gives three runs, each from 0 to 10.
  for (const TRect& r : w->region)
    for (int y = r.Top; y < r.Bottom; ++y) runs.push_back({y, r.Left, r.Right});
  HRGN copy = CreateRegionFromRuns(runs);
  int kind = CombineRgn(rgn, copy, nullptr, RGN_COPY);
  DeleteObject(copy);
  return kind;
}

std::vector<TRect> GetWindowRegionRects(HWND h) {
  Wnd* w = Find(h);
  return w && w->hasRegion ? w->region : std::vector<TRect>{};
}

bool HasWindowRegion(HWND h) {
  Wnd* w = Find(h);
  return w && w->hasRegion;
}

}  // namespace plat
