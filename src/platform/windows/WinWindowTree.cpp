// The window tree: creating and destroying windows, parents and z-order, places
// and sizes, styles, texts and properties.

#include "platform/windows/WinClass.h"
#include "platform/windows/WinState.h"

#include <cairo.h>
#include <sys/mman.h>

#include <algorithm>

#include "platform/system/Exceptions.h"

namespace plat {

namespace winsys {

System& Sys() {
  static System s;
  return s;
}

Wnd* Find(HWND h) {
  if (!h) return nullptr;
  auto& m = Sys().wnds;
  auto it = m.find(h);
  return it == m.end() ? nullptr : it->second.get();
}

bool IsTop(const Wnd& w) { return w.parent == nullptr; }

// Child windows and popups without a caption have their border drawn by us;
// the host frames the other top-level windows.
bool DrawsOwnBorder(const Wnd& w) {
  return !IsTop(w) || ((w.style & WS_POPUP) && (w.style & WS_CAPTION) != WS_CAPTION);
}

TRect ClientInWindow(const Wnd& w) {
  if (w.customClient) {
    TRect r = w.client;
    r.Right = std::min(r.Right, w.rect.Width());
    r.Bottom = std::min(r.Bottom, w.rect.Height());
    r.Left = std::min(std::max(r.Left, 0), r.Right);
    r.Top = std::min(std::max(r.Top, 0), r.Bottom);
    return r;
  }
  return DefaultClientInWindow(w);
}

void RecalcClient(Wnd& w) {
  HWND h = w.h;
  NCCALCSIZE_PARAMS p;
  p.rgrc[0] = w.rect;
  SendMessage(h, WM_NCCALCSIZE, FALSE_, reinterpret_cast<LPARAM>(&p));
  Wnd* w2 = Find(h);
  if (!w2) return;
  TRect r(p.rgrc[0].Left - w2->rect.Left, p.rgrc[0].Top - w2->rect.Top, p.rgrc[0].Right - w2->rect.Left,
          p.rgrc[0].Bottom - w2->rect.Top);
  w2->customClient = false;
  if (r != DefaultClientInWindow(*w2)) {
    w2->customClient = true;
    w2->client = r;
  }
}

void InvalidateFrame(Wnd& w) {
  w.ncDirty = true;
  MarkDirty(w);
}

TRect DefaultClientInWindow(const Wnd& w) {
  TRect r(0, 0, w.rect.Width(), w.rect.Height());
  auto inset = [&](int d) {
    r.Left += d;
    r.Top += d;
    r.Right -= d;
    r.Bottom -= d;
  };
  if (DrawsOwnBorder(w)) {
    if (w.style & WS_THICKFRAME)
      inset(4);
    else if ((w.style & WS_CAPTION) == WS_DLGFRAME || (w.exStyle & WS_EX_DLGMODALFRAME))
      inset(3);
    else if (w.style & WS_BORDER)
      inset(1);
  }
  if (w.exStyle & WS_EX_CLIENTEDGE) inset(2);
  if (w.exStyle & WS_EX_STATICEDGE) inset(1);
  if (w.style & WS_VSCROLL) {
    if (w.exStyle & WS_EX_LEFTSCROLLBAR)
      r.Left += kScrollSize;
    else
      r.Right -= kScrollSize;
  }
  if (w.style & WS_HSCROLL) r.Bottom -= kScrollSize;
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

TSize ClientSize(const Wnd& w) {
  TRect c = ClientInWindow(w);
  return TSize(c.Width(), c.Height());
}

void MarkDirty(Wnd& w) {
  HWND top = w.h;
  Wnd* p = &w;
  while (p && p->parent) {
    top = p->parent;
    p = Find(p->parent);
  }
  Sys().dirty.insert(top);
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define VELT_PIXEL_MAPS_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELT_PIXEL_MAPS_OFF 1
#endif
#endif

#ifndef VELT_PIXEL_MAPS_OFF
// Below this size a surface comes from the heap: a mapping of its own would
// cost more in system calls and rounding than the heap keeps.
constexpr std::size_t PixelMapMin = std::size_t{256} << 10;

struct PixelMap {
  void* at;
  std::size_t bytes;
};

cairo_user_data_key_t pixelMapKey;

void UnmapPixels(void* data) {
  auto* m = static_cast<PixelMap*>(data);
  ::munmap(m->at, m->bytes);
  delete m;
}

#endif

}  // namespace

cairo_surface_t* NewPixelStore(int width, int height) {
#ifndef VELT_PIXEL_MAPS_OFF
  // Under AddressSanitizer every surface comes from the heap, where the
  // sanitizer watches its bounds.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
  const std::size_t bytes = stride > 0 && height > 0 ? std::size_t(stride) * std::size_t(height) : 0;
  if (bytes >= PixelMapMin) {
    void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at != MAP_FAILED) {
      cairo_surface_t* s =
          cairo_image_surface_create_for_data(static_cast<unsigned char*>(at), CAIRO_FORMAT_RGB24, width, height, stride);
      auto* m = new PixelMap{at, bytes};
      if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS &&
          cairo_surface_set_user_data(s, &pixelMapKey, m, &UnmapPixels) == CAIRO_STATUS_SUCCESS)
        return s;
      cairo_surface_destroy(s);
      UnmapPixels(m);
    }
  }
#endif
  return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
}

// A window out of sight that has no pixels yet gets none when it is made or
// sized: a form's controls are made before it shows, and a page or a tool
// window that never shows would otherwise hold a store painted white that
// nothing looks at. The store comes when the window is painted, drawn on or
// scrolled (SyncSurface); until then it composes as the white it would hold.
void SyncSurfaceIfShown(Wnd& w) {
  if (!w.surface && !w.frame && !VisibleChain(&w)) return;
  SyncSurface(w);
}

// Keeps the client surface in step with the client size; old pixels stay.
void SyncSurface(Wnd& w) {
  cairo_surface_t* before = w.surface;
  if (w.frame)
    SyncFrameAndClient(w);
  else if (StoreTop(w) != &w)
    SyncChildStore(w);
  else
    SyncClientStore(w);
  // The children's views of a replaced store are made anew on use; the
  // store kept its pixels from its top left, theirs with them.
  if (w.surface != before) DropChildViews(w);
}

void SyncClientStore(Wnd& w) {
  TSize sz = ClientSize(w);
  int cw = std::max(sz.cx, 1), ch = std::max(sz.cy, 1);
  if (w.surface && cairo_image_surface_get_width(w.surface) == cw && cairo_image_surface_get_height(w.surface) == ch)
    return;
  cairo_surface_t* s = NewPixelStore(cw, ch);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // Never cairo's empty store of a size too large as a source: cairo
  // loses the pattern it makes for it.
  if (HoldsPixels(w.surface)) {
    cairo_set_source_surface(cr, w.surface, 0, 0);
    cairo_paint(cr);
  }
  if (w.surface) cairo_surface_destroy(w.surface);
  cairo_destroy(cr);
  w.surface = s;
}

// Visible on the screen: the window and its ancestors are shown and none of
// them has its redrawing off (WM_SETREDRAW FALSE takes a window out of sight
// for painting, its children with it, until redrawing is turned on again).
bool VisibleChain(const Wnd* w) {
  while (w) {
    if (!(w->style & WS_VISIBLE) || !w->redraw) return false;
    w = Find(w->parent);
  }
  return true;
}

HWND TopOf(HWND h) {
  Wnd* w = Find(h);
  while (w && w->parent) w = Find(w->parent);
  return w ? w->h : nullptr;
}

// Window origin in screen coordinates.
TPoint WindowOrigin(const Wnd& w) {
  if (IsTop(w)) return w.rect.TopLeft();
  Wnd* p = Find(w.parent);
  if (!p) return w.rect.TopLeft();
  TPoint po = WindowOrigin(*p);
  TRect pc = ClientInWindow(*p);
  return TPoint(po.X + pc.Left + w.rect.Left, po.Y + pc.Top + w.rect.Top);
}

TPoint ClientOrigin(const Wnd& w) {
  TPoint o = WindowOrigin(w);
  TRect c = ClientInWindow(w);
  return TPoint(o.X + c.Left, o.Y + c.Top);
}

std::vector<HWND>& SiblingList(Wnd& w) {
  if (w.parent) {
    if (Wnd* p = Find(w.parent)) return p->children;
  }
  return Sys().topLevels;
}

void RemoveFrom(std::vector<HWND>& v, HWND h) { v.erase(std::remove(v.begin(), v.end(), h), v.end()); }

void InvalidateClient(Wnd& w, const TRect* r) {
  if (!w.redraw) return;
  TSize sz = ClientSize(w);
  TRect c(0, 0, sz.cx, sz.cy);
  TRect t = c;
  if (r) {
    t = TRect(std::max(r->Left, c.Left), std::max(r->Top, c.Top), std::min(r->Right, c.Right),
              std::min(r->Bottom, c.Bottom));
  }
  if (t.IsEmpty()) return;
  cairo_rectangle_int_t cr{t.Left, t.Top, t.Width(), t.Height()};
  if (!w.update) w.update = cairo_region_create();
  cairo_region_union_rectangle(w.update, &cr);
}

bool HasUpdate(const Wnd& w) { return w.update && !cairo_region_is_empty(w.update); }

// Brings the client surface and the update region in line with the client
// size; true when it differs from the one given.
bool ApplyClientSize(Wnd& w, TSize before) {
  HWND h = w.h;
  const TPoint clientWas = ClientInWindow(w).TopLeft();
  RecalcClient(w);
  if (Find(h) != &w) return false;
  // The children's pixels in the shared store stayed where the client was.
  if (ClientInWindow(w).TopLeft() != clientWas)
    for (HWND k : std::vector<HWND>(w.children))
      if (Wnd* kw = Find(k)) InvalidateTree(*kw);
  InvalidateFrame(w);
  SyncSurfaceIfShown(w);
  TSize after = ClientSize(w);
  MarkDirty(w);
  if (after == before) return false;
  // Newly exposed strips need painting.
  if (after.cx > before.cx) {
    TRect r(before.cx, 0, after.cx, after.cy);
    InvalidateClient(w, &r);
  }
  if (after.cy > before.cy) {
    TRect r(0, before.cy, after.cx, after.cy);
    InvalidateClient(w, &r);
  }
  // The children under the new strips show there anew.
  if (!w.children.empty() && (after.cx > before.cx || after.cy > before.cy)) {
    const TPoint at = ClientAtInTop(w);
    cairo_region_t* strips = cairo_region_create();
    cairo_rectangle_int_t r1{at.X + before.cx, at.Y, std::max(after.cx - before.cx, 0), after.cy};
    cairo_rectangle_int_t r2{at.X, at.Y + before.cy, after.cx, std::max(after.cy - before.cy, 0)};
    cairo_region_union_rectangle(strips, &r1);
    cairo_region_union_rectangle(strips, &r2);
    for (HWND k : std::vector<HWND>(w.children))
      if (Wnd* kw = Find(k)) InvalidateTreeIn(*kw, strips, nullptr, true);
    cairo_region_destroy(strips);
  }
  if (w.classStyle & (CS_HREDRAW | CS_VREDRAW)) InvalidateClient(w, nullptr);
  if (w.update) {
    cairo_rectangle_int_t clip{0, 0, after.cx, after.cy};
    cairo_region_intersect_rectangle(w.update, &clip);
  }
  return true;
}

// WM_WINDOWPOSCHANGED with the window's place; its default handling sends
// WM_MOVE and WM_SIZE for what the flags do not exclude.
void SendPosChanged(Wnd& w, UINT flags) {
  WINDOWPOS wp;
  wp.hwnd = w.h;
  wp.x = w.rect.Left;
  wp.y = w.rect.Top;
  wp.cx = w.rect.Width();
  wp.cy = w.rect.Height();
  wp.flags = flags;
  SendMessage(w.h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
}

// A frame change (scroll bar shown or hidden, border styles) that changed the
// client size: the window hears of it as a position change.
void ClientSizeChanged(Wnd& w, TSize before) {
  if (!ApplyClientSize(w, before)) return;
  SendPosChanged(w, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOCLIENTMOVE);
}

void FocusLeaves(HWND old, HWND to) {
  System& s = Sys();
  bool oldTold = old != s.focusUntold;
  s.focus = to;
  s.focusUntold = to;
  if (oldTold && Find(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
  if (s.focus != to) return;  // the handler moved the focus on
  s.focusUntold = nullptr;
  if (!to) return;
  if (Find(to))
    SendMessage(to, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  else
    s.focus = nullptr;
}

void DestroyTree(HWND h) {
  Wnd* w = Find(h);
  if (!w) return;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) DestroyTree(c);
  System& s = Sys();
  w = Find(h);
  if (!w) return;
  SendMessage(h, WM_NCDESTROY, 0, 0);
  w = Find(h);
  if (!w) return;
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.h == h; }),
                 s.timers.end());
  DropCaretOf(h);
  if (w->parent) {
    if (Wnd* p = Find(w->parent)) RemoveFrom(p->children, h);
  } else {
    RemoveFrom(s.topLevels, h);
  }
  s.dirty.erase(h);
  if (s.lastDown.h == h) s.lastDown.valid = false;
  if (s.track && s.track->h == h) s.track.reset();
  bool top = w->parent == nullptr;
  s.wnds.erase(h);
  if (top && s.host) s.host->WindowDestroyed(h);
}

// Topmost windows (WS_EX_TOPMOST) stay in front of all others: a top-level
// window comes to the front of its own band.
void RaiseTopLevel(HWND h) {
  std::vector<HWND>& top = Sys().topLevels;
  RemoveFrom(top, h);
  Wnd* w = Find(h);
  auto it = top.begin();
  if (w && !(w->exStyle & WS_EX_TOPMOST))
    while (it != top.end()) {
      Wnd* k = Find(*it);
      if (!k || !(k->exStyle & WS_EX_TOPMOST)) break;
      ++it;
    }
  top.insert(it, h);
  KeepOwnedAbove();
}

// Owned windows (tool windows, dialogs) stay in front of their owners, as
// transient windows do under a window manager: any window found behind its
// owner moves to just in front of it, so an owner brought forward brings the
// windows it owns along, in their own order.
void KeepOwnedAbove() {
  std::vector<HWND>& top = Sys().topLevels;
  // Owners are made before the windows they own, so the chains have no loops
  // and every pass settles one more window; the bound only guards the loop.
  for (std::size_t pass = 0; pass <= top.size(); ++pass) {
    bool moved = false;
    for (std::size_t i = 0; i < top.size(); ++i) {
      Wnd* w = Find(top[i]);
      if (!w || !w->owner || !Find(w->owner)) continue;
      auto owner = std::find(top.begin(), top.begin() + static_cast<std::ptrdiff_t>(i), w->owner);
      if (owner == top.begin() + static_cast<std::ptrdiff_t>(i)) continue;  // the owner is behind: in order
      HWND h = top[i];
      top.erase(top.begin() + static_cast<std::ptrdiff_t>(i));
      top.insert(owner, h);
      moved = true;
    }
    if (!moved) break;
  }
}

}  // namespace winsys

using namespace winsys;

const HWND HWND_TOP = nullptr;
const HWND HWND_BOTTOM = reinterpret_cast<HWND>(std::uintptr_t{1});
const HWND HWND_TOPMOST = reinterpret_cast<HWND>(~std::uintptr_t{0});
const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(~std::uintptr_t{0} - 1);

// ============================================================================
// Windows

HWND CreateWindowExW(DWORD exStyle, const UnicodeString& className, const UnicodeString& windowName, DWORD style,
                     int x, int y, int width, int height, HWND parent, WNDPROC proc, UINT classStyle) {
  System& s = Sys();
  if (parent && !Find(parent)) throw EInvalidOperation(u"Invalid parent window handle");
  auto w = std::make_unique<Wnd>();
  HWND h = reinterpret_cast<HWND>(s.nextId++ << 4);
  w->h = h;
  // A parent named for a window that is no child window owns it instead:
  // the new window is top-level and floats above its owner's desktop place.
  if (parent && !(style & WS_CHILD)) {
    w->owner = TopOf(parent);
    parent = nullptr;
  }
  w->parent = parent;
  w->cls = className;
  w->text = windowName;
  w->style = style;
  w->exStyle = exStyle;
  w->classStyle = classStyle;
  w->rect = TRect(x, y, x + std::max(width, 0), y + std::max(height, 0));
  // A window made without a procedure takes its class's.
  WNDCLASSW wc;
  if (GetClassInfoW(className, &wc)) {
    w->classStyle |= wc.style;
    if (!proc) proc = wc.lpfnWndProc;
  }
  w->proc = std::move(proc);
  w->ncDirty = true;
  Wnd* raw = w.get();
  s.wnds.emplace(h, std::move(w));
  if (parent)
    Find(parent)->children.insert(Find(parent)->children.begin(), h);
  else
    RaiseTopLevel(h);
  SyncSurfaceIfShown(*raw);
  if (!parent && s.host) s.host->WindowCreated(h);
  SendMessage(h, WM_NCCREATE, 0, 0);
  if (!Find(h)) return nullptr;
  RecalcClient(*Find(h));
  if (!Find(h)) return nullptr;
  SyncSurfaceIfShown(*Find(h));
  if (SendMessage(h, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  // The ancestors of a child hear of its creation.
  if (Wnd* w2 = Find(h); w2 && (w2->style & WS_CHILD) && !(w2->exStyle & WS_EX_NOPARENTNOTIFY)) {
    std::vector<HWND> chain;
    for (Wnd* p = Find(w2->parent); p; p = (p->style & WS_CHILD) ? Find(p->parent) : nullptr) chain.push_back(p->h);
    for (HWND p : chain) {
      if (!Find(h)) return nullptr;
      SendMessage(p, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, 0), reinterpret_cast<LPARAM>(h));
    }
  }
  if (Wnd* w2 = Find(h)) {
    TSize sz = ClientSize(*w2);
    SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(sz.cx, sz.cy));
  }
  if (Wnd* w2 = Find(h)) {
    if (w2->style & WS_VISIBLE) {
      InvalidateClient(*w2, nullptr);
      w2->erase = true;
      MarkDirty(*w2);
      if (!w2->parent && s.host) s.host->WindowShown(h, true);
    }
  }
  return Find(h) ? h : nullptr;
}

BOOL DestroyWindow(HWND h) {
  RefreshDCsAfter refreshDCs;
  Wnd* w = Find(h);
  if (!w || w->destroying) return FALSE_;
  System& s = Sys();
  // Mark the whole tree first so that nothing re-enters destruction.
  std::function<void(HWND)> mark = [&](HWND x) {
    if (Wnd* k = Find(x)) {
      k->destroying = true;
      for (HWND c : k->children) mark(c);
    }
  };
  mark(h);
  auto inTree = [&](HWND x) { return x && (x == h || IsChild(h, x)); };
  if (inTree(s.capture)) ReleaseCapture();
  if (inTree(s.focus)) {
    // The focus goes to the parent, as when the window is hidden.
    HWND parent = w->parent && Find(w->parent) ? w->parent : nullptr;
    FocusLeaves(s.focus, parent);
    if (!(w = Find(h))) return TRUE_;
  }
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  if (w->parent && wasVisible) ExposeUnder(*w);
  if (w->parent && wasVisible) {
    if (Wnd* p = Find(w->parent)) {
      TRect r = w->rect;
      InvalidateClient(*p, &r);
      MarkDirty(*p);
    }
  }
  std::function<void(HWND)> sendDestroy = [&](HWND x) {
    SendMessage(x, WM_DESTROY, 0, 0);
    if (Wnd* k = Find(x)) {
      std::vector<HWND> kids = k->children;
      for (HWND c : kids) sendDestroy(c);
    }
  };
  sendDestroy(h);
  bool wasActive = s.active == h;
  DestroyTree(h);
  if (wasActive) {
    s.active = nullptr;
    for (HWND t : s.topLevels) {
      Wnd* tw = Find(t);
      if (tw && (tw->style & WS_VISIBLE) && !(tw->style & WS_DISABLED)) {
        SetActiveWindow(t);
        break;
      }
    }
  }
  return TRUE_;
}

BOOL IsWindow(HWND h) { return Find(h) ? TRUE_ : FALSE_; }

HWND GetParent(HWND h) {
  Wnd* w = Find(h);
  return w ? w->parent : nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
  RefreshDCsAfter refreshDCs;
  Wnd* w = Find(child);
  if (!w) return nullptr;
  if (newParent && (!Find(newParent) || newParent == child || IsChild(child, newParent))) return nullptr;
  HWND old = w->parent;
  if (old == newParent) return old;
  if (old && (w->style & WS_VISIBLE)) ExposeUnder(*w);
  RemoveFrom(SiblingList(*w), child);
  if (!old && Sys().host) Sys().host->WindowDestroyed(child);
  w->parent = newParent;
  if (newParent) {
    w->style |= WS_CHILD;
    Find(newParent)->children.insert(Find(newParent)->children.begin(), child);
    MarkDirty(*Find(newParent));
  } else {
    w->style &= ~WS_CHILD;
    RaiseTopLevel(child);
    if (Sys().host) {
      Sys().host->WindowCreated(child);
      if (w->style & WS_VISIBLE) Sys().host->WindowShown(child, true);
    }
  }
  if (old)
    if (Wnd* p = Find(old)) {
      InvalidateClient(*p, nullptr);
      MarkDirty(*p);
    }
  // Its pixels were in the old top-level window's store.
  if (Wnd* w2 = Find(child)) {
    if (w2->surface && newParent) {
      cairo_surface_destroy(w2->surface);
      w2->surface = nullptr;
    }
    InvalidateTree(*w2);
  }
  return old;
}

BOOL IsChild(HWND parent, HWND h) {
  Wnd* w = Find(h);
  if (!w || !parent) return FALSE_;
  for (Wnd* p = Find(w->parent); p; p = Find(p->parent))
    if (p->h == parent) return TRUE_;
  return FALSE_;
}

HWND GetAncestorTop(HWND h) { return TopOf(h); }

std::vector<HWND> GetChildWindows(HWND parent) {
  Wnd* w = Find(parent);
  return w ? w->children : std::vector<HWND>{};
}

std::vector<HWND> GetTopLevelWindows() { return Sys().topLevels; }

HWND GetWindow(HWND h, UINT cmd) {
  Wnd* w = Find(h);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return Find(w->owner) ? w->owner : nullptr;
  std::vector<HWND>& sib = SiblingList(*w);
  auto it = std::find(sib.begin(), sib.end(), h);
  switch (cmd) {
    case GW_HWNDFIRST:
      return sib.front();
    case GW_HWNDLAST:
      return sib.back();
    case GW_HWNDNEXT:
      return (it != sib.end() && it + 1 != sib.end()) ? *(it + 1) : nullptr;
    case GW_HWNDPREV:
      return (it != sib.end() && it != sib.begin()) ? *(it - 1) : nullptr;
  }
  return nullptr;
}

BOOL winsys::RealShowWindow(HWND h, int cmd) {
  RefreshDCsAfter refreshDCs;
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  bool was = (w->style & WS_VISIBLE) != 0;
  bool show = cmd != SW_HIDE;
  if (was == show) return was;
  System& s = Sys();
  SendMessage(h, WM_SHOWWINDOW, show ? TRUE_ : FALSE_, 0);
  w = Find(h);
  if (!w) return was;
  if (show) {
    w->style |= WS_VISIBLE;
    InvalidateFrame(*w);
    InvalidateClient(*w, nullptr);
    w->erase = true;
    // A child's descendants lost their pixels in the shared store while it
    // was out of sight.
    if (w->parent)
      for (HWND k : std::vector<HWND>(w->children))
        if (Wnd* kw = Find(k)) InvalidateTree(*kw);
  } else {
    if (w->parent) ExposeUnder(*w);
    w->style &= ~WS_VISIBLE;
    auto inTree = [&](HWND x) { return x && (x == h || IsChild(h, x)); };
    if (inTree(s.capture)) ReleaseCapture();
    if (inTree(s.focus)) FocusLeaves(s.focus, w->parent && Find(w->parent) ? w->parent : nullptr);
  }
  w = Find(h);
  if (!w) return was;
  MarkDirty(*w);
  if (w->parent) {
    if (Wnd* p = Find(w->parent)) {
      TRect r = w->rect;
      if (!show) InvalidateClient(*p, &r);
      MarkDirty(*p);
    }
  } else {
    if (s.host) s.host->WindowShown(h, show);
    if (show && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA && !(w->style & WS_DISABLED)) SetActiveWindow(h);
    if (!show && s.active == h) {
      s.active = nullptr;
      SendMessage(h, WM_ACTIVATE, WA_INACTIVE, 0);
      for (HWND t : s.topLevels) {
        Wnd* tw = Find(t);
        if (t != h && tw && (tw->style & WS_VISIBLE) && !(tw->style & WS_DISABLED)) {
          SetActiveWindow(t);
          break;
        }
      }
    }
  }
  return was;
}

BOOL IsWindowVisible(HWND h) {
  Wnd* w = Find(h);
  return w && VisibleChain(w) ? TRUE_ : FALSE_;
}

BOOL EnableWindow(HWND h, BOOL enable) {
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  bool wasDisabled = (w->style & WS_DISABLED) != 0;
  if (wasDisabled == !enable) return wasDisabled;
  System& s = Sys();
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    // A window being disabled first gives up what it is in the middle of.
    SendMessage(h, WM_CANCELMODE, 0, 0);
    if (!(w = Find(h))) return wasDisabled;
    w->style |= WS_DISABLED;
    auto inTree = [&](HWND x) { return x && (x == h || IsChild(h, x)); };
    if (inTree(s.focus)) SetFocus(nullptr);
    if (inTree(s.capture)) ReleaseCapture();
  }
  SendMessage(h, WM_ENABLE, enable ? TRUE_ : FALSE_, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND h) {
  Wnd* w = Find(h);
  return w && !(w->style & WS_DISABLED) ? TRUE_ : FALSE_;
}

BOOL winsys::RealSetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  RefreshDCsAfter refreshDCs;
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  // The window may change the new place before it is taken.
  if (!(flags & SWP_NOSENDCHANGING) && (flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
    WINDOWPOS wp;
    wp.hwnd = h;
    wp.hwndInsertAfter = after;
    wp.x = (flags & SWP_NOMOVE) ? w->rect.Left : x;
    wp.y = (flags & SWP_NOMOVE) ? w->rect.Top : y;
    wp.cx = (flags & SWP_NOSIZE) ? w->rect.Width() : cx;
    wp.cy = (flags & SWP_NOSIZE) ? w->rect.Height() : cy;
    wp.flags = flags;
    SendMessage(h, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!(w = Find(h))) return FALSE_;
    x = wp.x;
    y = wp.y;
    cx = wp.cx;
    cy = wp.cy;
    flags = wp.flags;
  }
  TRect old = w->rect;
  TSize oldClient = ClientSize(*w);
  TRect r = old;
  if (!(flags & SWP_NOMOVE)) r = TRect(x, y, x + old.Width(), y + old.Height());
  if (!(flags & SWP_NOSIZE)) r.Right = r.Left + std::max(cx, 0), r.Bottom = r.Top + std::max(cy, 0);
  // A child's pixels in the shared store: what showed before, and where.
  const bool shared = w->parent && (w->style & WS_VISIBLE) &&
                      (r != old || !(flags & SWP_NOZORDER) || (flags & SWP_FRAMECHANGED));
  cairo_region_t* showedBefore = shared ? VisibleWhole(*w) : nullptr;
  const TPoint wasAt = shared ? WindowAtInTop(*w) : TPoint();
  if (!(flags & SWP_NOZORDER) && !w->parent) {
    if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
  }
  if (!(flags & SWP_NOZORDER) && !w->parent && (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST)) {
    RaiseTopLevel(h);
  } else if (!(flags & SWP_NOZORDER)) {
    std::vector<HWND>& sib = SiblingList(*w);
    RemoveFrom(sib, h);
    if (after == HWND_BOTTOM)
      sib.push_back(h);
    else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST)
      sib.insert(sib.begin(), h);
    else {
      auto it = std::find(sib.begin(), sib.end(), after);
      sib.insert(it == sib.end() ? sib.begin() : it + 1, h);
    }
    if (!w->parent) KeepOwnedAbove();
  }
  bool moved = r.TopLeft() != old.TopLeft();
  bool sized = r.Width() != old.Width() || r.Height() != old.Height();
  w->rect = r;
  if (w->parent && (moved || sized || !(flags & SWP_NOZORDER)) && (w->style & WS_VISIBLE) && !(flags & SWP_NOREDRAW)) {
    if (Wnd* p = Find(w->parent)) {
      InvalidateClient(*p, &old);
      MarkDirty(*p);
    }
  }
  MarkDirty(*w);
  if (moved || sized || (flags & SWP_FRAMECHANGED)) {
    bool clientSized = ApplyClientSize(*w, oldClient);
    if ((w = Find(h)) == nullptr) return TRUE_;
    if (sized && !clientSized && (w->classStyle & (CS_HREDRAW | CS_VREDRAW))) InvalidateClient(*w, nullptr);
    UINT pf = (flags & ~(SWP_NOMOVE | SWP_NOSIZE)) | (moved ? 0 : SWP_NOMOVE | SWP_NOCLIENTMOVE) |
              (sized ? 0 : SWP_NOSIZE) | (clientSized ? 0 : SWP_NOCLIENTSIZE);
    SendPosChanged(*w, pf);
    if ((w = Find(h)) == nullptr) {
      if (showedBefore) cairo_region_destroy(showedBefore);
      return TRUE_;
    }
    if (!w->parent && Sys().host) Sys().host->WindowMoved(h);
  }
  if (showedBefore) {
    if (w->parent) CarryPixels(*w, showedBefore, wasAt, (flags & SWP_NOCOPYBITS) != 0);
    cairo_region_destroy(showedBefore);
  }
  if (flags & SWP_SHOWWINDOW)
    ShowWindow(h, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  else if (flags & SWP_HIDEWINDOW)
    ShowWindow(h, SW_HIDE);
  return TRUE_;
}

BOOL MoveWindow(HWND h, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(h, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND h) { return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL GetWindowRect(HWND h, TRect* rect) {
  Wnd* w = Find(h);
  if (!w || !rect) return FALSE_;
  TPoint o = WindowOrigin(*w);
  *rect = TRect(o.X, o.Y, o.X + w->rect.Width(), o.Y + w->rect.Height());
  return TRUE_;
}

BOOL GetClientRect(HWND h, TRect* rect) {
  Wnd* w = Find(h);
  if (!w || !rect) return FALSE_;
  TSize sz = ClientSize(*w);
  *rect = TRect(0, 0, sz.cx, sz.cy);
  return TRUE_;
}

TRect GetClientAreaInWindow(HWND h) {
  Wnd* w = Find(h);
  return w ? ClientInWindow(*w) : TRect();
}

TRect CalcClientRect(DWORD style, DWORD exStyle, bool child, int width, int height) {
  Wnd w;
  w.style = style;
  w.exStyle = exStyle;
  w.parent = child ? reinterpret_cast<HWND>(std::uintptr_t{1}) : nullptr;
  w.rect = TRect(0, 0, std::max(width, 0), std::max(height, 0));
  TSize sz = ClientSize(w);
  return TRect(0, 0, sz.cx, sz.cy);
}

BOOL ClientToScreen(HWND h, TPoint* pt) {
  Wnd* w = Find(h);
  if (!w || !pt) return FALSE_;
  TPoint o = ClientOrigin(*w);
  pt->X += o.X;
  pt->Y += o.Y;
  return TRUE_;
}

BOOL ScreenToClient(HWND h, TPoint* pt) {
  Wnd* w = Find(h);
  if (!w || !pt) return FALSE_;
  TPoint o = ClientOrigin(*w);
  pt->X -= o.X;
  pt->Y -= o.Y;
  return TRUE_;
}

int MapWindowPoints(HWND from, HWND to, TPoint* pts, UINT count) {
  TPoint a, b;
  if (from && !ClientToScreen(from, &a)) return 0;
  if (to && !ClientToScreen(to, &b)) return 0;
  int dx = a.X - b.X, dy = a.Y - b.Y;
  for (UINT i = 0; i < count; ++i) {
    pts[i].X += dx;
    pts[i].Y += dy;
  }
  return MAKELPARAM(dx, dy);
}

HWND WindowFromPoint(TPoint pt) { return HitWindow(pt, {}); }

HWND ChildWindowFromPoint(HWND parent, TPoint cp) {
  Wnd* w = Find(parent);
  if (!w) return nullptr;
  TSize sz = ClientSize(*w);
  if (!PtInRect(TRect(0, 0, sz.cx, sz.cy), cp)) return nullptr;
  for (HWND c : w->children) {
    Wnd* k = Find(c);
    if (k && PtInRect(k->rect, cp)) return c;
  }
  return parent;
}

LONG GetWindowLong(HWND h, int index) {
  Wnd* w = Find(h);
  if (!w) return 0;
  if (index == GWL_STYLE) return static_cast<LONG>(w->style);
  if (index == GWL_EXSTYLE) return static_cast<LONG>(w->exStyle);
  if (index == GWL_ID) return w->id;
  return 0;
}

LONG SetWindowLong(HWND h, int index, LONG value) {
  Wnd* w = Find(h);
  if (!w) return 0;
  if (index == GWL_ID) {
    LONG old = w->id;
    w->id = value;
    return old;
  }
  TSize before = ClientSize(*w);
  LONG old = 0;
  if (index == GWL_STYLE) {
    old = static_cast<LONG>(w->style);
    // Visibility and enabling go through their own calls.
    DWORD keep = w->style & (WS_VISIBLE | WS_DISABLED);
    w->style = (static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_DISABLED)) | keep;
  } else if (index == GWL_EXSTYLE) {
    old = static_cast<LONG>(w->exStyle);
    w->exStyle = static_cast<DWORD>(value);
  }
  ClientSizeChanged(*w, before);
  return old;
}

UINT GetClassStyle(HWND h) {
  Wnd* w = Find(h);
  return w ? w->classStyle : 0;
}

UnicodeString GetClassName(HWND h) {
  Wnd* w = Find(h);
  return w ? w->cls : UnicodeString();
}

BOOL SetWindowTextW(HWND h, const UnicodeString& text) {
  if (!Find(h)) return FALSE_;
  SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  return TRUE_;
}

UnicodeString GetWindowTextW(HWND h) {
  Wnd* w = Find(h);
  if (w && w->textSource) return w->textSource();
  return w ? w->text : UnicodeString();
}

void SetWindowTextSource(HWND h, std::function<UnicodeString()> source) {
  if (Wnd* w = Find(h)) w->textSource = std::move(source);
}

int GetWindowTextW(HWND h, char16_t* buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  UnicodeString t = GetWindowTextW(h);
  int n = std::min<int>(static_cast<int>(t.size()), maxCount - 1);
  std::copy(t.begin(), t.begin() + n, buffer);
  buffer[n] = 0;
  return n;
}

int GetWindowTextLengthW(HWND h) { return static_cast<int>(GetWindowTextW(h).size()); }

BOOL SetProp(HWND h, const UnicodeString& name, HANDLE data) {
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  w->props[name] = data;
  return TRUE_;
}

HANDLE GetProp(HWND h, const UnicodeString& name) {
  Wnd* w = Find(h);
  if (!w) return nullptr;
  auto it = w->props.find(name);
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND h, const UnicodeString& name) {
  Wnd* w = Find(h);
  if (!w) return nullptr;
  auto it = w->props.find(name);
  if (it == w->props.end()) return nullptr;
  HANDLE d = it->second;
  w->props.erase(it);
  return d;
}

WNDPROC GetWindowProc(HWND h) {
  Wnd* w = Find(h);
  return w ? w->proc : WNDPROC();
}

void SetWindowProc(HWND h, WNDPROC proc) {
  if (Wnd* w = Find(h)) w->proc = std::move(proc);
}

LRESULT CallWindowProc(const WNDPROC& proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (!proc) return DefWindowProc(h, msg, wp, lp);
  return proc(h, msg, wp, lp);
}

}  // namespace plat
