// Invalidation and painting, scrolling of window contents, non-client drawing
// and composing windows for the host.

#include "platform/windows/WinState.h"

#include <cairo.h>

#include <algorithm>

#include "platform/gdi/Gdi.h"

namespace plat {

namespace winsys {

// Fills a triangle centred in r whose base is twice as long as its height. Disabled arrows differ
// from enabled ones only in being grey instead of black.
void DrawBarArrow(cairo_t* cr, const TRect& r, int dir, bool disabled) {
  // dir: 0 up, 1 down, 2 left, 3 right
  double cx = r.Left + r.Width() / 2.0, cy = r.Top + r.Height() / 2.0;
  // Taking the shorter side keeps the arrow inside buttons that are not square. A 16 by 20 button
  // gives a = 4, so the base is 8 pixels long and the tip lies 4 pixels from it.
  double a = std::min(r.Width(), r.Height()) / 4.0;
  cairo_set_source_rgb(cr, disabled ? 0.63 : 0.0, disabled ? 0.63 : 0.0, disabled ? 0.63 : 0.0);
  switch (dir) {
    case 0:
      cairo_move_to(cr, cx - a, cy + a / 2);
      cairo_line_to(cr, cx + a, cy + a / 2);
      cairo_line_to(cr, cx, cy - a / 2);
      break;
    case 1:
      cairo_move_to(cr, cx - a, cy - a / 2);
      cairo_line_to(cr, cx + a, cy - a / 2);
      cairo_line_to(cr, cx, cy + a / 2);
      break;
    case 2:
      cairo_move_to(cr, cx + a / 2, cy - a);
      cairo_line_to(cr, cx + a / 2, cy + a);
      cairo_line_to(cr, cx - a / 2, cy);
      break;
    default:
      cairo_move_to(cr, cx - a / 2, cy - a);
      cairo_line_to(cr, cx - a / 2, cy + a);
      cairo_line_to(cr, cx + a / 2, cy);
      break;
  }
  cairo_close_path(cr);
  cairo_fill(cr);
}

// Paints a raised face: a light grey fill, a white line along the left and top, then a darker one
// along the right and bottom. The half-pixel offsets centre each one-pixel line on a pixel row or
// column; on whole coordinates cairo would smear it over two.
void DrawButtonFace(cairo_t* cr, const TRect& r) {
  cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
  cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
  cairo_fill(cr);
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgb(cr, 1, 1, 1);
  // The white line stops one pixel short at both ends, which leaves the bottom left and top right
  // corner pixels to the darker line.
  cairo_move_to(cr, r.Left + 0.5, r.Bottom - 1);
  cairo_line_to(cr, r.Left + 0.5, r.Top + 0.5);
  cairo_line_to(cr, r.Right - 1, r.Top + 0.5);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0xA0 / 255.0, 0xA0 / 255.0, 0xA0 / 255.0);
  cairo_move_to(cr, r.Left, r.Bottom - 0.5);
  cairo_line_to(cr, r.Right - 0.5, r.Bottom - 0.5);
  cairo_line_to(cr, r.Right - 0.5, r.Top);
  cairo_stroke(cr);
}

// Works in window coordinates, with (0, 0) at the window's own top left corner, so the caller must
// have translated cr there. It draws the border, the sunken edge and the scroll bars, and leaves
// the client area to ComposeInto.
void DrawNonClient(cairo_t* cr, const Wnd& w) {
  TRect whole(0, 0, w.rect.Width(), w.rect.Height());
  TRect c = ClientInWindow(w);
  // Frame: everything outside the client area and the bars.
  if (DrawsOwnBorder(w) && (w.style & (WS_BORDER | WS_THICKFRAME))) {
    cairo_set_source_rgb(cr, 0.39, 0.39, 0.39);
    cairo_rectangle(cr, 0.5, 0.5, whole.Width() - 1, whole.Height() - 1);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  if (w.exStyle & WS_EX_CLIENTEDGE) {
    // With WS_BORDER drawn above, the edge starts one pixel further in so that it does not paint
    // over that line.
    int inset = (DrawsOwnBorder(w) && (w.style & WS_BORDER)) ? 1 : 0;
    TRect e(inset, inset, whole.Width() - inset, whole.Height() - inset);
    cairo_set_line_width(cr, 1);
    // The edge is two pixels thick: two dark lines on the left and top, then white and light grey
    // ones on the right and bottom, which makes the client area look sunken.
    cairo_set_source_rgb(cr, 0.63, 0.63, 0.63);
    cairo_move_to(cr, e.Left + 0.5, e.Bottom - 1);
    cairo_line_to(cr, e.Left + 0.5, e.Top + 0.5);
    cairo_line_to(cr, e.Right - 1, e.Top + 0.5);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.41, 0.41, 0.41);
    cairo_move_to(cr, e.Left + 1.5, e.Bottom - 2);
    cairo_line_to(cr, e.Left + 1.5, e.Top + 1.5);
    cairo_line_to(cr, e.Right - 2, e.Top + 1.5);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, e.Left, e.Bottom - 0.5);
    cairo_line_to(cr, e.Right - 0.5, e.Bottom - 0.5);
    cairo_line_to(cr, e.Right - 0.5, e.Top);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.89, 0.89, 0.89);
    cairo_move_to(cr, e.Left + 1, e.Bottom - 1.5);
    cairo_line_to(cr, e.Right - 1.5, e.Bottom - 1.5);
    cairo_line_to(cr, e.Right - 1.5, e.Top + 1);
    cairo_stroke(cr);
  }
  // The index stands for SB_HORZ (0) and SB_VERT (1), and selects both the geometry and the entry
  // in w.bars.
  for (int bar = 0; bar < 2; ++bar) {
    BarGeom g = GetBarGeom(w, bar);
    if (!g.present) continue;
    // A bar without a thumb has nothing to scroll, so its arrows are greyed even if the bar itself
    // is not disabled.
    bool disabled = w.bars[bar].disabled || !g.hasThumb;
    cairo_set_source_rgb(cr, 0xE8 / 255.0, 0xE8 / 255.0, 0xE8 / 255.0);
    cairo_rectangle(cr, g.bar.Left, g.bar.Top, g.bar.Width(), g.bar.Height());
    cairo_fill(cr);
    DrawButtonFace(cr, g.arrow1);
    DrawButtonFace(cr, g.arrow2);
    DrawBarArrow(cr, g.arrow1, bar == SB_VERT ? 0 : 2, disabled);
    DrawBarArrow(cr, g.arrow2, bar == SB_VERT ? 1 : 3, disabled);
    if (g.hasThumb) DrawButtonFace(cr, g.thumb);
  }
  // The corner where the two bars meet belongs to neither, so the loop above leaves it unpainted.
  // Its horizontal extent comes from the vertical bar and its vertical extent from the horizontal
  // one.
  if ((w.style & WS_VSCROLL) && (w.style & WS_HSCROLL)) {
    BarGeom v = GetBarGeom(w, SB_VERT), hz = GetBarGeom(w, SB_HORZ);
    cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
    cairo_rectangle(cr, v.bar.Left, hz.bar.Top, v.bar.Width(), hz.bar.Height());
    cairo_fill(cr);
  }
  (void)c;
}

// Cairo reports a failed creation through a non-null surface in an error state, so a null test
// alone is not enough.
bool HoldsPixels(cairo_surface_t* s) { return s && cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }

// Draws the window and, by recursion, its visible descendants. (ox, oy) is the window's top left
// in the coordinates current on cr; since each level translates from its parent's, only the offset
// inside that parent is passed on. A child at (10, 20) in a client area starting at (2, 2) is
// drawn at (12, 22).
void ComposeInto(cairo_t* cr, const Wnd& w, double ox, double oy) {
  cairo_save(cr);
  cairo_translate(cr, ox, oy);
  if (w.hasRegion) {
    for (const TRect& r : w.region) cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
    // A region without rectangles hides the whole window, and the zero-sized rectangle gives an
    // empty clip.
    if (w.region.empty()) cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_clip(cr);
  }
  // Clips in cairo intersect, so this one narrows the region's clip to the window's bounds rather
  // than replacing it.
  cairo_rectangle(cr, 0, 0, w.rect.Width(), w.rect.Height());
  cairo_clip(cr);
  if (w.ownFrame && HoldsPixels(w.frame)) {
    cairo_set_source_surface(cr, w.frame, 0, 0);
    cairo_paint(cr);
  } else {
    DrawNonClient(cr, w);
  }
  TRect c = ClientInWindow(w);
  // This second save confines the client clip to the contents, caret and children. Both saves need
  // their restore at the end, because the parent goes on drawing its other children with the same
  // cr.
  cairo_save(cr);
  cairo_rectangle(cr, c.Left, c.Top, c.Width(), c.Height());
  cairo_clip(cr);
  ComposeClientOf(cr, w, c);
  ComposeCaret(cr, w.h, c);
  // Later drawing covers earlier drawing, so walking backwards puts the first entry of children in
  // front of its siblings.
  for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
    Wnd* k = Find(*it);
    // Skipping a hidden child skips its whole subtree too, whatever the style of the windows below
    // it.
    if (!k || !(k->style & WS_VISIBLE)) continue;
    ComposeInto(cr, *k, c.Left + k->rect.Left, c.Top + k->rect.Top);
  }
  cairo_restore(cr);
  cairo_restore(cr);
}

}  // namespace winsys

using namespace winsys;

// ============================================================================
// Painting

BOOL InvalidateRect(HWND h, const TRect* rect, BOOL erase) {
  // While redraw is off the call succeeds but records nothing, so the area is not remembered for
  // later.
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  if (!w->redraw) return TRUE_;
  InvalidateClient(*w, rect);
  // The flag is only ever set here: a call without erase does not withdraw an erase asked for by
  // an earlier one.
  if (erase && HasUpdate(*w)) w->erase = true;
  return TRUE_;
}

// Takes an area out of the pending update region. A null rect drops the whole region along with
// the erase request, while a rectangle leaves the erase flag as it was.
BOOL ValidateRect(HWND h, const TRect* rect) {
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  if (!w->update) return TRUE_;
  if (!rect) {
    cairo_region_destroy(w->update);
    w->update = nullptr;
    w->erase = false;
  } else {
    cairo_rectangle_int_t r{rect->Left, rect->Top, rect->Width(), rect->Height()};
    // Empty or reversed rectangles validate nothing.
    if (r.width > 0 && r.height > 0) cairo_region_subtract_rectangle(w->update, &r);
  }
  return TRUE_;
}

// Reports the bounding box of the pending region and leaves the region in place. Pending parts (0,
// 0, 10, 10) and (50, 50, 60, 60) give (0, 0, 60, 60), which includes area that is not invalid.
BOOL GetUpdateRect(HWND h, TRect* rect, BOOL) {
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  if (!HasUpdate(*w)) {
    if (rect) *rect = TRect();
    return FALSE_;
  }
  cairo_rectangle_int_t e;
  cairo_region_get_extents(w->update, &e);
  if (rect) *rect = TRect(e.x, e.y, e.x + e.width, e.y + e.height);
  return TRUE_;
}

BOOL IsRedrawEnabled(HWND h) {
  Wnd* w = Find(h);
  return w && w->redraw ? TRUE_ : FALSE_;
}

// Paints at once by sending WM_PAINT rather than waiting for the message loop. If redraw is off or
// the window or an ancestor is not visible, the region stays pending.
BOOL UpdateWindow(HWND h) {
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  PaintFrameIfDue(h);
  // The window can be gone after the frame is painted, so the pointer is looked up again before
  // use; the same holds after WM_PAINT below.
  if (!(w = Find(h))) return TRUE_;
  if (HasUpdate(*w) && w->redraw && VisibleChain(w)) {
    SendMessage(h, WM_PAINT, 0, 0);
    // BeginPaintRegion normally takes the region during WM_PAINT. Whatever is left or was added by
    // the time the handler returns is dropped, so a handler that never begins a paint does not
    // keep the window invalid.
    if ((w = Find(h)) && w->update) {
      cairo_region_destroy(w->update);
      w->update = nullptr;
      w->erase = false;
    }
  }
  return TRUE_;
}

// Works in two passes: the whole tree is invalidated first, with RDW_UPDATENOW masked out for the
// children, and only then painted, parents before children. The second pass carries no
// RDW_INVALIDATE, so it adds nothing to the regions. Children are invalidated whole, since rect is
// in this window's coordinates.
BOOL RedrawWindow(HWND h, const TRect* rect, UINT flags) {
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  if (flags & RDW_INVALIDATE) {
    InvalidateRect(h, rect, (flags & RDW_ERASE) ? TRUE_ : FALSE_);
    if (flags & RDW_ALLCHILDREN) {
      for (HWND c : GetChildWindows(h)) RedrawWindow(c, nullptr, flags & ~RDW_UPDATENOW);
    }
  }
  if ((flags & RDW_FRAME) && (flags & RDW_INVALIDATE)) InvalidateFrame(*w);
  if (flags & RDW_FRAME) MarkDirty(*w);
  if (flags & RDW_UPDATENOW) {
    UpdateWindow(h);
    if (flags & RDW_ALLCHILDREN)
      for (HWND c : GetChildWindows(h)) RedrawWindow(c, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  return TRUE_;
}

namespace {

// Negative sizes are clamped to zero, so a reversed rectangle becomes an empty region. The caller
// destroys the result.
cairo_region_t* RectRegion(const TRect& r) {
  cairo_rectangle_int_t c{r.Left, r.Top, std::max(r.Width(), 0), std::max(r.Height(), 0)};
  return cairo_region_create_rectangle(&c);
}

// Scrolls the client pixels of the scroll rectangle by (dx, dy): they are
// written only inside the scroll rectangle and the clip rectangle, and the
// part of the pending update region inside both moves along. Returns the
// uncovered part (the caller destroys it).
cairo_region_t* ScrollClient(Wnd& w, int dx, int dy, const TRect* scrollRect, const TRect* clipRect, bool withChildren,
                             cairo_region_t** badInTop) {
  SyncSurface(w);
  TSize sz = ClientSize(w);
  // The source of the scroll: the client area, cut to the scroll rectangle if there is one.
  cairo_region_t* area = RectRegion(TRect(0, 0, sz.cx, sz.cy));
  if (scrollRect) {
    cairo_region_t* r = RectRegion(*scrollRect);
    cairo_region_intersect(area, r);
    cairo_region_destroy(r);
  }
  cairo_region_t* affected = cairo_region_copy(area);  // written: scroll rectangle and clip
  if (clipRect) {
    cairo_region_t* r = RectRegion(*clipRect);
    cairo_region_intersect(affected, r);
    cairo_region_destroy(r);
  }
  // In a client area of 100 by 80 scrolled by dy = -10 without rectangles, area and affected are
  // both (0, 0, 100, 80), moved becomes (0, 0, 100, 70), and the uncovered rest is (0, 70, 100,
  // 80).
  cairo_region_t* moved = cairo_region_copy(area);  // where pixels of the area land
  cairo_region_translate(moved, dx, dy);
  cairo_region_intersect(moved, affected);
  cairo_region_t* bad = nullptr;  // written from pixels that did not show: painted anew
  cairo_region_t* written = cairo_region_copy(moved);
  if (InSharedStore(w)) {
    // The store holds what shows: only that is written, and what came from
    // a part that did not show (under a child, a window in front of this
    // one, outside an ancestor) is invalid where it lands.
    TPoint at = ClientAtInTop(w);
    // The visible region comes in the top window's coordinates and is shifted back to client ones,
    // so that it can be combined with area and written.
    cairo_region_t* vis = VisibleInTop(w, !withChildren);
    cairo_region_translate(vis, -at.X, -at.Y);
    bad = cairo_region_copy(area);
    cairo_region_subtract(bad, vis);
    cairo_region_translate(bad, dx, dy);
    cairo_region_intersect(written, vis);
    // written must already be cut to the visible part here, so that bad holds only places that
    // show. With dx = 10, a hidden source column 40 to 50 makes columns 50 to 60 bad.
    cairo_region_intersect(bad, written);
    cairo_region_destroy(vis);
  }
  if (!cairo_region_is_empty(moved) && HoldsPixels(w.surface)) {
    // Source and target overlap in the same surface, so the pixels are read from a copy; otherwise
    // the scroll could read what it has just written.
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(sz.cx, 1), std::max(sz.cy, 1));
    cairo_t* c1 = cairo_create(copy);
    cairo_set_source_surface(c1, w.surface, 0, 0);
    cairo_set_operator(c1, CAIRO_OPERATOR_SOURCE);
    cairo_paint(c1);
    cairo_destroy(c1);
    cairo_t* cr = cairo_create(w.surface);
    for (int i = 0, n = cairo_region_num_rectangles(written); i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(written, i, &r);
      cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    if (cairo_region_is_empty(written)) cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // Placing the copy at (dx, dy) makes target pixel (x, y) read from (x - dx, y - dy): with dy =
    // -10, row 0 receives the old row 10.
    cairo_set_source_surface(cr, copy, dx, dy);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(copy);
  }
  if (w.update) {
    // The part to be moved is taken out before it is shifted and put back, so the old place does
    // not stay invalid. With dy = -10, pending rows 20 to 30 become rows 10 to 20, and what leaves
    // the moved area is dropped.
    cairo_region_t* inside = cairo_region_copy(w.update);
    cairo_region_intersect(inside, affected);
    cairo_region_subtract(w.update, affected);
    cairo_region_translate(inside, dx, dy);
    cairo_region_intersect(inside, moved);
    cairo_region_union(w.update, inside);
    cairo_region_destroy(inside);
  }
  // From here on uncovered owns the affected region, which is why affected has no destroy call of
  // its own.
  cairo_region_t* uncovered = affected;
  cairo_region_subtract(uncovered, moved);
  if (bad) {
    cairo_region_union(uncovered, bad);
    // Ownership of bad passes to the caller here, in the top window's coordinates. *badInTop is
    // written only for a window in a shared store, so the caller must set it to null beforehand.
    if (badInTop) {
      TPoint at = ClientAtInTop(w);
      cairo_region_translate(bad, at.X, at.Y);
      *badInTop = bad;
    } else {
      cairo_region_destroy(bad);
    }
  }
  cairo_region_destroy(moved);
  cairo_region_destroy(written);
  cairo_region_destroy(area);
  return uncovered;
}

// Changes only the stored rectangles; it sends no messages and paints nothing. A child that merely
// overlaps the scroll rectangle moves as a whole, while one that just touches its edge stays: with
// Right = 50, a child at Left = 50 is left alone.
void MoveChildren(Wnd& w, int dx, int dy, const TRect* scrollRect) {
  for (HWND c : w.children) {
    Wnd* k = Find(c);
    if (!k) continue;
    if (scrollRect && (k->rect.Right <= scrollRect->Left || k->rect.Left >= scrollRect->Right ||
                       k->rect.Bottom <= scrollRect->Top || k->rect.Top >= scrollRect->Bottom))
      continue;
    k->rect = TRect(k->rect.Left + dx, k->rect.Top + dy, k->rect.Right + dx, k->rect.Bottom + dy);
  }
}

}  // namespace

BOOL ScrollWindow(HWND h, int dx, int dy, const TRect* scrollRect, const TRect* clipRect) {
  // Child windows move with the contents when the whole client area scrolls.
  UINT flags = SW_INVALIDATE | (scrollRect ? 0 : SW_SCROLLCHILDREN);
  // NULLREGION, a scroll that uncovered nothing, counts as success as well.
  return ScrollWindowEx(h, dx, dy, scrollRect, clipRect, nullptr, nullptr, flags) != ERROR_REGION ? TRUE_ : FALSE_;
}

int ScrollWindowEx(HWND h, int dx, int dy, const TRect* scrollRect, const TRect* clipRect, HRGN updateRgn,
                   TRect* updateRect, UINT flags) {
  RefreshDCsAfter refreshDCs;
  Wnd* w = Find(h);
  if (!w) return ERROR_REGION;
  cairo_region_t* badInTop = nullptr;
  cairo_region_t* uncovered =
      ScrollClient(*w, dx, dy, scrollRect, clipRect, (flags & SW_SCROLLCHILDREN) != 0, &badInTop);
  int n = cairo_region_num_rectangles(uncovered);
  cairo_rectangle_int_t e;
  cairo_region_get_extents(uncovered, &e);
  if (updateRect) *updateRect = n ? TRect(e.x, e.y, e.x + e.width, e.y + e.height) : TRect();
  // The caller's region must already exist. Its old contents are discarded, and the uncovered
  // rectangles are then joined into it one by one.
  if (updateRgn) {
    SetRectRgn(updateRgn, 0, 0, 0, 0);
    for (int i = 0; i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(uncovered, i, &r);
      HRGN part = CreateRectRgn(r.x, r.y, r.x + r.width, r.y + r.height);
      CombineRgn(updateRgn, updateRgn, part, RGN_OR);
      DeleteObject(part);
    }
  }
  // With redraw off or without SW_INVALIDATE the pixels still move, but the uncovered area is
  // reported only through updateRect, updateRgn and the return value.
  if ((flags & SW_INVALIDATE) && n && w->redraw) {
    if (!w->update) w->update = cairo_region_create();
    cairo_region_union(w->update, uncovered);
    if (flags & SW_ERASE) w->erase = true;
  }
  // The children move after the pixels but before InvalidateTreeIn below, which has to find them
  // at their new places.
  if (flags & SW_SCROLLCHILDREN) MoveChildren(*w, dx, dy, scrollRect);
  if (badInTop) {
    // The children moved with pixels from where they did not show, or into
    // what the scroll uncovered.
    if (flags & SW_SCROLLCHILDREN) {
      // This shifts uncovered itself into the top window's coordinates, so it must come after all
      // uses in client coordinates above. The count n is not affected by a shift.
      TPoint at = ClientAtInTop(*w);
      cairo_region_translate(uncovered, at.X, at.Y);
      cairo_region_union(badInTop, uncovered);
      // Iterates over a copy and looks up each handle, so a change to the child list during the
      // loop does no harm.
      for (HWND c : std::vector<HWND>(w->children))
        if (Wnd* k = Find(c)) InvalidateTreeIn(*k, badInTop, nullptr, true);
    }
    cairo_region_destroy(badInTop);
  }
  cairo_region_destroy(uncovered);
  if (!(w = Find(h))) return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
  MarkDirty(*w);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Hands the pending region to the painter as rectangles plus their bounding box, and clears it
// together with the erase flag. Clearing at the start means that areas invalidated while painting
// gather in a new region instead of being lost with this one. An unknown window gets a default
// PaintRegion.
PaintRegion BeginPaintRegion(HWND h) {
  PaintRegion pr;
  Wnd* w = Find(h);
  if (!w) return pr;
  ++w->paintsBegun;
  SyncSurface(*w);
  if (HasUpdate(*w)) {
    int n = cairo_region_num_rectangles(w->update);
    for (int i = 0; i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(w->update, i, &r);
      pr.rects.emplace_back(r.x, r.y, r.x + r.width, r.y + r.height);
    }
    cairo_rectangle_int_t e;
    cairo_region_get_extents(w->update, &e);
    pr.rcPaint = TRect(e.x, e.y, e.x + e.width, e.y + e.height);
  }
  pr.fErase = w->erase;
  if (w->update) {
    cairo_region_destroy(w->update);
    w->update = nullptr;
  }
  w->erase = false;
  return pr;
}

// The update region was already taken by BeginPaintRegion, so all that remains is to mark the new
// pixels for the host.
void EndPaintRegion(HWND h) {
  if (Wnd* w = Find(h)) MarkDirty(*w);
}

// Returns the window's own surface without adding a reference, so the caller must not destroy it.
cairo_surface_t* GetWindowSurface(HWND h) {
  Wnd* w = Find(h);
  if (!w) return nullptr;
  SyncSurface(*w);
  return w->surface;
}

void MarkWindowDrawn(HWND h) {
  if (Wnd* w = Find(h)) MarkDirty(*w);
}

// The part is given from (0, 0) because ComposeWindowPart counts from the window's corner, not
// from its place in the parent.
cairo_surface_t* ComposeWindow(HWND h) {
  Wnd* w = Find(h);
  if (!w) return nullptr;
  return ComposeWindowPart(h, TRect(0, 0, std::max(w->rect.Width(), 1), std::max(w->rect.Height(), 1)));
}

// Returns a new surface that the caller must destroy, or null for an unknown window. part is in
// window coordinates: with part.Left = 100 and part.Top = 50, window pixel (100, 50) lands at (0,
// 0).
cairo_surface_t* ComposeWindowPart(HWND h, const TRect& part) {
  Wnd* w = Find(h);
  if (!w) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(part.Width(), 1), std::max(part.Height(), 1));
  cairo_t* cr = cairo_create(s);
  // Composing through a smaller target clips every step to the part: the
  // same pixels as the whole window's, without its cost.
  cairo_translate(cr, -part.Left, -part.Top);
  // This grey stays visible wherever the window paints nothing, such as outside its region.
  cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
  cairo_paint(cr);
  ComposeInto(cr, *w, 0, 0);
  cairo_destroy(cr);
  // Flushing completes pending drawing, so the caller may read the pixel data directly.
  cairo_surface_flush(s);
  return s;
}

}  // namespace plat
