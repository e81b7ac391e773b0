// One pixel store per top-level window: a child window paints into its
// top-level window's client store at its own place, through a view of that
// store, and every DC of a window in the store is clipped to the part of it
// that shows (inside its ancestors' clients, out of the windows in front of
// it and of its own children). A child that cannot live there (one reaching
// out of the top-level's client, one with a frame store of its own, one
// drawn on before its top-level window has any pixels) keeps a store of its
// own, composed over the top-level's as before.

#include "platform/windows/WinState.h"

#include <cairo.h>

#include <algorithm>

namespace plat {

namespace winsys {

namespace {

// A child's view of its top-level window's store holds a reference to that
// store under this key.
cairo_user_data_key_t viewOfTopKey;

void ReleaseStore(void* s) { cairo_surface_destroy(static_cast<cairo_surface_t*>(s)); }

void IntersectRect(cairo_region_t* rgn, const TRect& r) {
  cairo_rectangle_int_t c{r.Left, r.Top, std::max(r.Width(), 0), std::max(r.Height(), 0)};
  cairo_region_intersect_rectangle(rgn, &c);
}

// The window's shape (its rectangle, cut to its region when it has one) at
// `at`, the window's origin in the store.
cairo_region_t* ShapeAt(const Wnd& k, TPoint at) {
  cairo_rectangle_int_t whole{at.X, at.Y, std::max(k.rect.Width(), 0), std::max(k.rect.Height(), 0)};
  cairo_region_t* s = cairo_region_create_rectangle(&whole);
  if (k.hasRegion) {
    cairo_region_t* shape = cairo_region_create();
    for (const TRect& r : k.region) {
      cairo_rectangle_int_t c{r.Left + at.X, r.Top + at.Y, std::max(r.Width(), 0), std::max(r.Height(), 0)};
      cairo_region_union_rectangle(shape, &c);
    }
    cairo_region_intersect(s, shape);
    cairo_region_destroy(shape);
  }
  return s;
}

void SubtractShape(cairo_region_t* rgn, const Wnd& k) {
  cairo_region_t* s = ShapeAt(k, WindowAtInTop(k));
  cairo_region_subtract(rgn, s);
  cairo_region_destroy(s);
}

// Shown within its top-level window: it and its ancestors below the
// top-level window are shown (the top-level window's store keeps its pixels
// while it is out of sight, as a window's own store did).
bool ShownInTop(const Wnd* w) {
  for (; w && w->parent && Find(w->parent); w = Find(w->parent))
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

bool IsView(cairo_surface_t* s) { return s && cairo_surface_get_user_data(s, &viewOfTopKey) != nullptr; }

}  // namespace

bool IsSharedStoreView(cairo_surface_t* s) { return IsView(s); }

Wnd* StoreTop(const Wnd& w) {
  const Wnd* p = &w;
  while (p->parent) {
    Wnd* q = Find(p->parent);
    if (!q) break;
    p = q;
  }
  return const_cast<Wnd*>(p);
}

TPoint ClientAtInTop(const Wnd& w) {
  const Wnd* top = StoreTop(w);
  if (top == &w) return TPoint(0, 0);
  TPoint a = ClientOrigin(w), b = ClientOrigin(*top);
  return TPoint(a.X - b.X, a.Y - b.Y);
}

TPoint WindowAtInTop(const Wnd& w) {
  const Wnd* top = StoreTop(w);
  TPoint a = WindowOrigin(w), b = ClientOrigin(*top);
  return TPoint(a.X - b.X, a.Y - b.Y);
}

cairo_region_t* VisibleInTop(const Wnd& w, bool clipChildren) {
  const Wnd* top = StoreTop(w);
  TSize tsz = ClientSize(*top);
  cairo_rectangle_int_t all{0, 0, std::max(tsz.cx, 0), std::max(tsz.cy, 0)};
  cairo_region_t* vis = cairo_region_create_rectangle(&all);
  if (!ShownInTop(&w)) {
    cairo_region_subtract_rectangle(vis, &all);
    return vis;
  }
  TPoint c = ClientAtInTop(w);
  TSize sz = ClientSize(w);
  IntersectRect(vis, TRect(c.X, c.Y, c.X + sz.cx, c.Y + sz.cy));
  for (const Wnd* x = &w; x != top;) {
    if (x->hasRegion) {
      cairo_region_t* s = ShapeAt(*x, WindowAtInTop(*x));
      cairo_region_intersect(vis, s);
      cairo_region_destroy(s);
    }
    Wnd* p = Find(x->parent);
    if (!p) break;
    TPoint pc = ClientAtInTop(*p);
    TSize ps = ClientSize(*p);
    IntersectRect(vis, TRect(pc.X, pc.Y, pc.X + ps.cx, pc.Y + ps.cy));
    for (HWND s : p->children) {
      if (s == x->h) break;
      Wnd* k = Find(s);
      if (k && (k->style & WS_VISIBLE)) SubtractShape(vis, *k);
    }
    x = p;
  }
  if (clipChildren)
    for (HWND s : w.children) {
      Wnd* k = Find(s);
      if (k && (k->style & WS_VISIBLE)) SubtractShape(vis, *k);
    }
  return vis;
}

cairo_region_t* VisibleWhole(const Wnd& w) {
  const Wnd* top = StoreTop(w);
  if (top == &w) return VisibleInTop(w, false);
  // The window's own rectangle in place of its client.
  Wnd* p = Find(w.parent);
  cairo_region_t* vis = VisibleInTop(*p, false);
  cairo_region_t* s = ShapeAt(w, WindowAtInTop(w));
  cairo_region_intersect(vis, s);
  cairo_region_destroy(s);
  if (!(w.style & WS_VISIBLE)) {
    cairo_region_destroy(vis);
    return cairo_region_create();
  }
  for (HWND h : p->children) {
    if (h == w.h) break;
    Wnd* k = Find(h);
    if (k && (k->style & WS_VISIBLE)) SubtractShape(vis, *k);
  }
  return vis;
}

std::vector<TRect> VisibleInClient(const Wnd& w) {
  cairo_region_t* vis = VisibleInTop(w, true);
  TPoint c = ClientAtInTop(w);
  std::vector<TRect> out;
  for (int i = 0, n = cairo_region_num_rectangles(vis); i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(vis, i, &r);
    out.emplace_back(r.x - c.X, r.y - c.Y, r.x - c.X + r.width, r.y - c.Y + r.height);
  }
  cairo_region_destroy(vis);
  return out;
}

bool InSharedStore(const Wnd& w) {
  if (!w.surface) return false;
  if (IsView(w.surface)) return true;
  return StoreTop(w) == &w && !w.children.empty();
}

bool FitsTopStore(const Wnd& w, cairo_surface_t** store, TPoint* at) {
  Wnd* top = StoreTop(w);
  if (top == &w || w.frame || !HoldsPixels(top->surface)) return false;
  TPoint c = ClientAtInTop(w);
  TSize sz = ClientSize(w);
  cairo_surface_t* ts = top->surface;
  const int tw = cairo_image_surface_get_width(ts), th = cairo_image_surface_get_height(ts);
  if (sz.cx <= 0 || sz.cy <= 0 || c.X < 0 || c.Y < 0 || c.X + sz.cx > tw || c.Y + sz.cy > th) return false;
  if (store) *store = ts;
  if (at) *at = c;
  return true;
}

void PaintStoreRegion(cairo_surface_t* store, cairo_surface_t* from, TPoint fromAt, const cairo_region_t* where) {
  if (!HoldsPixels(store) || !HoldsPixels(from) || cairo_region_is_empty(where)) return;
  cairo_surface_flush(from);
  cairo_t* cr = cairo_create(store);
  for (int i = 0, n = cairo_region_num_rectangles(where); i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(where, i, &r);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  }
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, from, fromAt.X, fromAt.Y);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_mark_dirty(store);
}

void MoveStorePixels(Wnd& top, const cairo_region_t* from, int dx, int dy, const cairo_region_t* to) {
  if (!HoldsPixels(top.surface)) return;
  cairo_region_t* dest = cairo_region_copy(from);
  cairo_region_translate(dest, dx, dy);
  cairo_region_intersect(dest, to);
  if (!cairo_region_is_empty(dest)) {
    cairo_rectangle_int_t e;
    cairo_region_get_extents(dest, &e);
    // The source part copied out first: source and destination overlap.
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, e.width, e.height);
    cairo_t* c1 = cairo_create(copy);
    cairo_set_operator(c1, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(c1, top.surface, -(e.x - dx), -(e.y - dy));
    cairo_paint(c1);
    cairo_destroy(c1);
    PaintStoreRegion(top.surface, copy, TPoint(e.x, e.y), dest);
    cairo_surface_destroy(copy);
  }
  cairo_region_destroy(dest);
}

void InvalidateTreeIn(Wnd& w, const cairo_region_t* where, HWND skip, bool eraseRoot) {
  if (cairo_region_is_empty(where)) return;
  if (w.h == skip || !(w.style & WS_VISIBLE)) return;
  if (w.redraw) {
    TPoint c = ClientAtInTop(w);
    TSize sz = ClientSize(w);
    cairo_region_t* part = cairo_region_copy(where);
    IntersectRect(part, TRect(c.X, c.Y, c.X + sz.cx, c.Y + sz.cy));
    if (!cairo_region_is_empty(part)) {
      cairo_region_translate(part, -c.X, -c.Y);
      if (!w.update) w.update = cairo_region_create();
      cairo_region_union(w.update, part);
      if (eraseRoot) w.erase = true;
      MarkDirty(w);
    }
    cairo_region_destroy(part);
  }
  std::vector<HWND> kids = w.children;
  for (HWND k : kids)
    if (Wnd* kw = Find(k)) InvalidateTreeIn(*kw, where, skip, true);
}

void ExposeUnder(Wnd& w) {
  Wnd* p = Find(w.parent);
  if (!p) return;
  cairo_region_t* showed = VisibleWhole(w);
  InvalidateTreeIn(*p, showed, w.h, true);
  cairo_region_destroy(showed);
}

void CarryPixels(Wnd& w, const cairo_region_t* showedBefore, TPoint wasAt, bool noCopy) {
  Wnd* top = StoreTop(w);
  Wnd* p = Find(w.parent);
  if (top == &w || !p) return;
  const TPoint at = WindowAtInTop(w);
  const int dx = at.X - wasAt.X, dy = at.Y - wasAt.Y;
  cairo_region_t* shows = VisibleWhole(w);
  if (!noCopy && (dx || dy)) MoveStorePixels(*top, showedBefore, dx, dy, shows);
  // What shows now and did not (or was not carried) is painted anew.
  cairo_region_t* fresh = cairo_region_copy(shows);
  if (!noCopy) {
    cairo_region_t* carried = cairo_region_copy(showedBefore);
    cairo_region_translate(carried, dx, dy);
    cairo_region_subtract(fresh, carried);
    cairo_region_destroy(carried);
  }
  InvalidateTreeIn(w, fresh, nullptr, true);
  // What showed and does not is the others' to paint.
  cairo_region_t* gone = cairo_region_copy(showedBefore);
  cairo_region_subtract(gone, shows);
  InvalidateTreeIn(*p, gone, w.h, true);
  cairo_region_destroy(gone);
  cairo_region_destroy(fresh);
  cairo_region_destroy(shows);
}

void InvalidateTree(Wnd& w) {
  if (!(w.style & WS_VISIBLE)) return;
  InvalidateClient(w, nullptr);
  if (HasUpdate(w)) w.erase = true;
  MarkDirty(w);
  for (HWND k : w.children)
    if (Wnd* kw = Find(k)) InvalidateTree(*kw);
}

void DropChildViews(Wnd& w) {
  for (HWND k : w.children) {
    Wnd* kw = Find(k);
    if (!kw) continue;
    if (IsView(kw->surface)) {
      cairo_surface_destroy(kw->surface);
      kw->surface = nullptr;
    }
    DropChildViews(*kw);
  }
}

// A child's client store: its view of the top-level window's store when it
// fits there, else a store of its own.
void SyncChildStore(Wnd& w) {
  Wnd* top = StoreTop(w);
  const bool shown = ShownInTop(&w);
  if (shown && !top->surface) SyncSurface(*top);
  cairo_surface_t* ts = nullptr;
  TPoint at;
  if (!shown || !FitsTopStore(w, &ts, &at)) {
    // Out of sight in its top-level window (drawing on it keeps its pixels
    // until it shows), or not inside the store: a store of its own, starting
    // from the pixels it had in the shared one.
    if (IsView(w.surface)) {
      cairo_surface_t* view = w.surface;
      w.surface = nullptr;
      SyncClientStore(w);
      cairo_t* cr = cairo_create(w.surface);
      cairo_set_source_surface(cr, view, 0, 0);
      cairo_paint(cr);
      cairo_destroy(cr);
      cairo_surface_mark_dirty(w.surface);
      cairo_surface_destroy(view);
      if (shown) {
        InvalidateClient(w, nullptr);
        w.erase = true;
        MarkDirty(w);
      }
      return;
    }
    SyncClientStore(w);
    return;
  }
  TSize sz = ClientSize(w);
  const int stride = cairo_image_surface_get_stride(ts);
  unsigned char* data = cairo_image_surface_get_data(ts) + std::ptrdiff_t(at.Y) * stride + std::ptrdiff_t(at.X) * 4;
  if (w.surface && cairo_surface_get_user_data(w.surface, &viewOfTopKey) == ts &&
      cairo_image_surface_get_data(w.surface) == data && cairo_image_surface_get_width(w.surface) == sz.cx &&
      cairo_image_surface_get_height(w.surface) == sz.cy)
    return;
  cairo_surface_t* view = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, sz.cx, sz.cy, stride);
  if (cairo_surface_status(view) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(view, &viewOfTopKey, cairo_surface_reference(ts), &ReleaseStore) !=
          CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(view);
    SyncClientStore(w);
    return;
  }
  cairo_surface_t* old = w.surface;
  w.surface = view;
  if (old && !IsView(old)) {
    // Its own pixels go into the store where it shows.
    cairo_region_t* vis = VisibleInTop(w, true);
    PaintStoreRegion(ts, old, at, vis);
    cairo_region_destroy(vis);
  }
  if (old) cairo_surface_destroy(old);
}

void ComposeClientOf(cairo_t* cr, const Wnd& w, const TRect& c) {
  if (HoldsPixels(w.surface) && !IsView(w.surface)) {
    cairo_set_source_surface(cr, w.surface, c.Left, c.Top);
    cairo_paint(cr);
    return;
  }
  // What shows of a child in its top-level window's store lies inside the
  // store, whether or not all of the child would fit there.
  Wnd* top = StoreTop(w);
  if (top != &w && ShownInTop(&w) && HoldsPixels(top->surface) && !w.frame) {
    const TPoint at = ClientAtInTop(w);
    cairo_set_source_surface(cr, top->surface, c.Left - at.X, c.Top - at.Y);
    cairo_paint(cr);
    return;
  }
  // A window not painted since it was made out of sight, or one larger
  // than a store can be: the white a new store starts with.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
}

}  // namespace winsys

using namespace winsys;

bool ClientDCVisible(HWND h, std::vector<TRect>* rects) {
  Wnd* w = Find(h);
  if (!w || !InSharedStore(*w)) return false;
  if (rects) *rects = VisibleInClient(*w);
  return true;
}

}  // namespace plat
