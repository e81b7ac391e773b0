/*
 * Runs a window system in memory: one System record holds the windows, queues, timers, input state
 * and cursors, and cairo surfaces hold the pixels. Input is queued raw and becomes messages only
 * when PeekMessage retrieves it, while SendMessage calls window procedures directly and
 * DefWindowProc supplies the default behaviour. Invalid areas gather in update regions until a
 * paint takes them, and ComposeWindow joins frames, client surfaces and children into one picture.
 * Handlers may destroy windows, which is why handles are so often looked up again after a send.
 * Nothing locks the shared record, so calls must come from one thread.
 */
#include "platform/windows/WinApi.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

#include "platform/system/Exceptions.h"

namespace plat {

// Markers for SetWindowPos. Real handles are multiples of 16, so none of these values can be
// mistaken for a window.
const HWND HWND_TOP = nullptr;
const HWND HWND_BOTTOM = reinterpret_cast<HWND>(std::uintptr_t{1});
const HWND HWND_TOPMOST = reinterpret_cast<HWND>(~std::uintptr_t{0});
const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(~std::uintptr_t{0} - 1);

namespace {

// Thickness of a scroll bar in pixels. The client area, the bar geometry and the system metrics
// all take it from here and must agree.
constexpr int kScrollSize = 17;

// SetScrollInfo keeps max at or above min, page within the number of positions, and pos between
// min and MaxScrollPos.
struct ScrollBarState {
  int min = 0;
  int max = 100;  // a standard bar starts with the range 0..100
  UINT page = 0;
  int pos = 0;
  // Where the dragged thumb stands, meaningful only while tracking is set. Dragging leaves pos
  // alone; the window's handler has to set it.
  int trackPos = 0;
  bool tracking = false;
  bool disabled = false;
};

// Owned by System::wnds and reached through Find. Relations between windows are kept as handles,
// not pointers, so a destroyed window is noticed at the next lookup.
struct Wnd {
  HWND h = nullptr;
  HWND parent = nullptr;
  std::vector<HWND> children;  // front first
  UnicodeString cls;
  UnicodeString text;
  DWORD style = 0;
  DWORD exStyle = 0;
  UINT classStyle = 0;
  // In screen coordinates for a top-level window, relative to the parent's client area for a
  // child.
  TRect rect;
  WNDPROC proc;
  bool redraw = true;
  // In client coordinates. Null and empty both mean that nothing waits for painting.
  cairo_region_t* update = nullptr;
  bool erase = false;
  // Pixels of the client area only; frame and scroll bars are drawn afresh at each composition.
  cairo_surface_t* surface = nullptr;
  ScrollBarState bars[2];
  std::map<UnicodeString, HANDLE> props;
  // Set on the whole tree when destruction begins, so a handler that calls DestroyWindow again
  // gets FALSE instead of a second run.
  bool destroying = false;

  // Releases the window's two cairo objects. A copied Wnd would release them twice, so windows are
  // held by unique_ptr and never copied.
  ~Wnd() {
    if (update) cairo_region_destroy(update);
    if (surface) cairo_surface_destroy(surface);
  }
};

// Times are milliseconds of TestClock. A null window makes it a thread timer, delivered with a
// null hwnd.
struct Timer {
  HWND h = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  UInt64 due = 0;
  TIMERPROC proc = nullptr;
};

// One queued event. Mouse events use action, pt, button and wheel, Key uses vk and down, Char uses
// ch. The time is that of the injection, so double clicks are measured by when they were made and
// not by when they are read.
struct RawInput {
  enum Kind { Mouse, Key, Char } kind = Mouse;
  MouseAction action = MouseAction::Move;
  TPoint pt;
  int button = 0;
  int wheel = 0;
  int vk = 0;
  bool down = false;
  char16_t ch = 0;
  DWORD time = 0;
};

// An empty name marks a shared cursor, which DestroyCursor refuses to free.
struct CursorInfo {
  int shape = IDC_ARROW;
  UnicodeString name;
};

// Scroll-bar tracking started by a press on a window's own bar.
struct BarTrack {
  HWND h = nullptr;
  int bar = SB_VERT;
  int part = -1;  // SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBTRACK
  // Distance from the thumb's near edge to the press, kept constant so that the thumb doesn't jump
  // to the pointer.
  int grabOffset = 0;
  // When the next automatic step is due. PeekMessage fires it and WaitMessage counts it as a
  // deadline.
  UInt64 nextRepeat = 0;
  TPoint lastPt;
};

// The whole state of the window system. Most handles stored here may outlive their window, so
// readers check them with Find.
struct System {
  std::unordered_map<HWND, std::unique_ptr<Wnd>> wnds;
  // Only grows, even across ResetWindowSystem, so a stale handle never comes to mean a newer
  // window.
  std::uintptr_t nextId = 1;
  std::vector<HWND> topLevels;  // front first
  std::deque<MSG> posted;
  std::deque<RawInput> input;
  std::vector<Timer> timers;
  UINT_PTR nextThreadTimer = 0x7F00;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  // Bit 0x80 means down, bit 0x01 toggled. This copy changes as input is retrieved and so matches
  // the message being handled; asyncKeyState changes at injection.
  BYTE keyState[256] = {};
  BYTE asyncKeyState[256] = {};
  // The pointer as of the last retrieved input; asyncCursorPos already knows about events still
  // queued.
  TPoint cursorPos;
  TPoint asyncCursorPos;
  // The last press, compared with the next one to recognise a double click.
  struct {
    HWND h = nullptr;
    int button = 0;
    UInt64 time = 0;
    TPoint pt;
    bool valid = false;
  } lastDown;
  UINT dblClickTime = 500;
  // A flag and not a queued message, so WM_QUIT comes out only after the posted messages the
  // caller's filter lets through.
  bool quit = false;
  int quitCode = 0;
  int screenW = 1280;
  int screenH = 1024;
  // Top-level windows whose composed picture is out of date, collected until TakeDirtyTopLevels
  // hands them over.
  std::set<HWND> dirty;
  // Null when headless. The pointer is borrowed, never deleted here.
  IWindowHost* host = nullptr;
  MessageBoxHandler msgBoxHandler;
  std::deque<int> msgBoxAnswers;
  std::vector<MessageBoxCall> msgBoxCalls;
  std::map<UnicodeString, UINT> registered;
  DWORD msgTime = 0;
  TPoint msgPos;
  std::map<std::uintptr_t, CursorInfo> cursors;
  std::uintptr_t nextCursor = 1;
  HCURSOR currentCursor = nullptr;
  // Engaged from a press on a scroll bar until the release, a cancel or the window's end.
  // Meanwhile it receives all mouse input.
  std::optional<BarTrack> track;
};

System& Sys() {
  static System s;
  return s;
}

// Gives null for a null, unknown or destroyed handle. The pointer stays good while other windows
// are created, because the map holds each Wnd by unique_ptr, but not once the window itself is
// destroyed.
Wnd* Find(HWND h) {
  if (!h) return nullptr;
  auto& m = Sys().wnds;
  auto it = m.find(h);
  return it == m.end() ? nullptr : it->second.get();
}

bool IsTop(const Wnd& w) { return w.parent == nullptr; }

// Works inward: frame, edges, then bars. A 100x80 child with WS_BORDER and WS_VSCROLL goes from
// (0,0,100,80) to (1,1,99,79) and then to (1,1,82,79).
TRect ClientInWindow(const Wnd& w) {
  TRect r(0, 0, w.rect.Width(), w.rect.Height());
  auto inset = [&](int d) {
    r.Left += d;
    r.Top += d;
    r.Right -= d;
    r.Bottom -= d;
  };
  // Top-level windows lose nothing to frame styles here, so such a window without edges or bars
  // has a client area equal to its rect.
  if (!IsTop(w)) {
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
  // A window smaller than its frame and bars gets an empty client area, never a negative one.
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

TSize ClientSize(const Wnd& w) {
  TRect c = ClientInWindow(w);
  return TSize(c.Width(), c.Height());
}

// Climbs to the top-level window, since only whole top-level windows are composed. This requests
// composition, not painting; InvalidateClient does that.
void MarkDirty(Wnd& w) {
  HWND top = w.h;
  Wnd* p = &w;
  while (p && p->parent) {
    top = p->parent;
    p = Find(p->parent);
  }
  Sys().dirty.insert(top);
}

// Keeps the client surface in step with the client size; old pixels stay.
void SyncSurface(Wnd& w) {
  TSize sz = ClientSize(w);
  // An empty client area still gets a 1x1 surface, so there is always something to draw on.
  int cw = std::max(sz.cx, 1), ch = std::max(sz.cy, 1);
  if (w.surface && cairo_image_surface_get_width(w.surface) == cw && cairo_image_surface_get_height(w.surface) == ch)
    return;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cw, ch);
  cairo_t* cr = cairo_create(s);
  // White first, then the old pixels at the top left: growing shows white in the new area until it
  // is painted.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  if (w.surface) {
    cairo_set_source_surface(cr, w.surface, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(w.surface);
  }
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

// Returns the live list, front window first, so editing it changes the stacking order. It depends
// on w.parent and must be called before the parent is changed.
std::vector<HWND>& SiblingList(Wnd& w) {
  if (w.parent) {
    if (Wnd* p = Find(w.parent)) return p->children;
  }
  return Sys().topLevels;
}

void RemoveFrom(std::vector<HWND>& v, HWND h) { v.erase(std::remove(v.begin(), v.end(), h), v.end()); }

// Adds a part of the client area, or all of it for null, to the update region. Parts outside the
// client area are cut off, and an empty remainder adds nothing.
void InvalidateClient(Wnd& w, const TRect* r) {
  // While redrawing is off nothing is noted, so whoever turns it on again has to invalidate what
  // changed meanwhile.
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

// Validating part by part can leave a region that exists but is empty, hence both tests.
bool HasUpdate(const Wnd& w) { return w.update && !cairo_region_is_empty(w.update); }

// Brings the client surface and the update region in line with the client
// size; true when it differs from the one given.
bool ApplyClientSize(Wnd& w, TSize before) {
  // The surface must follow the new size before anything paints on it.
  SyncSurface(w);
  TSize after = ClientSize(w);
  MarkDirty(w);
  if (after == before) return false;
  // Newly exposed strips need painting.
  if (after.cx > before.cx) {
    // From 100x50 to 120x70 this adds (100,0,120,70), and the next block (0,50,120,70). The shared
    // corner is harmless in a union.
    TRect r(before.cx, 0, after.cx, after.cy);
    InvalidateClient(w, &r);
  }
  if (after.cy > before.cy) {
    TRect r(0, before.cy, after.cx, after.cy);
    InvalidateClient(w, &r);
  }
  // Either class flag leads to a full repaint on a change in either direction.
  if (w.classStyle & (CS_HREDRAW | CS_VREDRAW)) InvalidateClient(w, nullptr);
  if (w.update) {
    // After shrinking, drops parts that now lie outside, which could otherwise never be painted.
    cairo_rectangle_int_t clip{0, 0, after.cx, after.cy};
    cairo_region_intersect_rectangle(w.update, &clip);
  }
  return true;
}

// WM_WINDOWPOSCHANGED with the window's place; its default handling sends
// WM_MOVE and WM_SIZE for what the flags do not exclude.
void SendPosChanged(Wnd& w, UINT flags) {
  // The record lives on this stack frame, so a handler may use its address only during the
  // message.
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
  // SWP_NOCLIENTSIZE is left out on purpose: the default handling then sends WM_SIZE but no
  // WM_MOVE.
  SendPosChanged(w, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOCLIENTMOVE);
}

// ---- Scroll bar geometry (window coordinates) ----
struct BarGeom {
  bool present = false;
  TRect bar, arrow1, arrow2, track, thumb;
  bool hasThumb = false;
};

// The highest position that still shows a full page: 0..100 with page 10 gives 100 - 9 = 91, and
// without a page 100.
int MaxScrollPos(const ScrollBarState& b) {
  int m = b.max - std::max<int>(static_cast<int>(b.page) - 1, 0);
  return std::max(m, b.min);
}

// Lays a bar out from the client area outwards, into the strip ClientInWindow kept free. Painting,
// hit testing and dragging all use this one layout, so they cannot disagree.
BarGeom GetBarGeom(const Wnd& w, int bar) {
  BarGeom g;
  DWORD flag = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  if (!(w.style & flag)) return g;
  g.present = true;
  TRect c = ClientInWindow(w);
  bool left = (w.exStyle & WS_EX_LEFTSCROLLBAR) != 0;
  if (bar == SB_VERT) {
    int x = left ? c.Left - kScrollSize : c.Right;
    g.bar = TRect(x, c.Top, x + kScrollSize, c.Bottom);
  } else {
    g.bar = TRect(c.Left, c.Bottom, c.Right, c.Bottom + kScrollSize);
  }
  const ScrollBarState& b = w.bars[bar];
  bool vert = bar == SB_VERT;
  int len = vert ? g.bar.Height() : g.bar.Width();
  // On a short bar the arrows share the length: a bar 20 long gets two arrows of 10 and no track.
  int arrow = std::min(kScrollSize, len / 2);
  if (vert) {
    g.arrow1 = TRect(g.bar.Left, g.bar.Top, g.bar.Right, g.bar.Top + arrow);
    g.arrow2 = TRect(g.bar.Left, g.bar.Bottom - arrow, g.bar.Right, g.bar.Bottom);
    g.track = TRect(g.bar.Left, g.arrow1.Bottom, g.bar.Right, g.arrow2.Top);
  } else {
    g.arrow1 = TRect(g.bar.Left, g.bar.Top, g.bar.Left + arrow, g.bar.Bottom);
    g.arrow2 = TRect(g.bar.Right - arrow, g.bar.Top, g.bar.Right, g.bar.Bottom);
    g.track = TRect(g.arrow1.Right, g.bar.Top, g.arrow2.Left, g.bar.Bottom);
  }
  int trackLen = vert ? g.track.Height() : g.track.Width();
  long long range = static_cast<long long>(b.max) - b.min + 1;
  // No thumb when the bar is disabled, has a single position, or shows everything on one page. The
  // sums are 64-bit because max - min can exceed an int.
  if (b.disabled || range <= 1 || (b.page > 0 && static_cast<long long>(b.page) >= range)) return g;
  // The thumb takes the page's share of the track, at least 8 pixels: track 200, range 0..99 and
  // page 25 give 200 * 25 / 100 = 50. Without a page it is as long as an arrow.
  int thumbLen = b.page > 0 ? static_cast<int>(std::max<long long>(8, trackLen * static_cast<long long>(b.page) / range))
                            : std::min(kScrollSize, trackLen);
  if (thumbLen > trackLen || trackLen < 8) return g;
  int posRange = MaxScrollPos(b) - b.min;
  // During a drag the thumb follows the pointer, even if the window hasn't taken over the
  // position.
  int pos = b.tracking ? b.trackPos : b.pos;
  // Continuing the example: the highest position is 75 and the free track 150, so position 30 puts
  // the thumb at 30 * 150 / 75 = 60.
  int off = posRange > 0 ? static_cast<int>(static_cast<long long>(pos - b.min) * (trackLen - thumbLen) / posRange) : 0;
  off = std::clamp(off, 0, trackLen - thumbLen);
  g.hasThumb = true;
  if (vert)
    g.thumb = TRect(g.track.Left, g.track.Top + off, g.track.Right, g.track.Top + off + thumbLen);
  else
    g.thumb = TRect(g.track.Left + off, g.track.Top, g.track.Left + off + thumbLen, g.track.Bottom);
  return g;
}

// The position a thumb at offset `off` in the track stands for.
int PosFromThumb(const Wnd& w, int bar, int off) {
  // Inverse of the offset computed in GetBarGeom, rounded to the nearest position. With 150 free
  // pixels for positions 0..75, offset 61 gives (61 * 75 + 75) / 150 = 31.
  BarGeom g = GetBarGeom(w, bar);
  const ScrollBarState& b = w.bars[bar];
  bool vert = bar == SB_VERT;
  int trackLen = vert ? g.track.Height() : g.track.Width();
  int thumbLen = vert ? g.thumb.Height() : g.thumb.Width();
  int span = trackLen - thumbLen;
  int posRange = MaxScrollPos(b) - b.min;
  // No free track, so no pointer movement can select another position; this also avoids a division
  // by zero.
  if (span <= 0) return b.min;
  off = std::clamp(off, 0, span);
  return b.min + static_cast<int>((static_cast<long long>(off) * posRange + span / 2) / span);
}

// The position travels in the upper 16 bits of wParam. A handler with a larger range has to read
// nTrackPos through GetScrollInfo.
void SendScroll(HWND h, int bar, int code, int pos) {
  SendMessage(h, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), 0);
}

// ---- Input conversion ----
int ButtonVk(int button) { return button == 1 ? VK_LBUTTON : button == 2 ? VK_RBUTTON : button == 3 ? VK_MBUTTON : 0; }

// Reads the state as of the input being converted, so the flags fit the message even when later
// events are already queued.
WPARAM MouseKeys() {
  System& s = Sys();
  WPARAM k = 0;
  if (s.keyState[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
  if (s.keyState[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
  if (s.keyState[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
  if (s.keyState[VK_SHIFT] & 0x80) k |= MK_SHIFT;
  if (s.keyState[VK_CONTROL] & 0x80) k |= MK_CONTROL;
  return k;
}

// Works on either key table. Numbers outside 1..255 are ignored, among them the 0 that ButtonVk
// gives for an unknown button.
void ApplyKey(BYTE* state, int vk, bool down) {
  auto set = [&](int k) {
    if (k <= 0 || k > 255) return;
    if (down) {
      // The toggle bit flips only when the key goes from up to down; automatic repeats of a held
      // key leave it alone.
      if (!(state[k] & 0x80)) state[k] ^= 0x01;
      state[k] |= 0x80;
    } else {
      state[k] &= static_cast<BYTE>(~0x80);
    }
  };
  set(vk);
  // Left and right variants also drive the common key, which is the one the modifier checks read.
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) set(VK_SHIFT);
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) set(VK_CONTROL);
  if (vk == VK_LMENU || vk == VK_RMENU) set(VK_MENU);
}

// Performs one automatic step. Arrow steps go on wherever the pointer is, and a thumb drag has no
// steps. The handler may end the tracking and with it the object behind t, so nothing reads t
// after the send.
void BarTrackStep(BarTrack& t) {
  Wnd* w = Find(t.h);
  if (!w) return;
  if (t.part == SB_LINEUP || t.part == SB_LINEDOWN) {
    SendScroll(t.h, t.bar, t.part, 0);
  } else if (t.part == SB_PAGEUP || t.part == SB_PAGEDOWN) {
    // Page steps repeat only while the pointer stays on the track beyond the thumb.
    BarGeom g = GetBarGeom(*w, t.bar);
    TPoint o = WindowOrigin(*w);
    TPoint p(t.lastPt.X - o.X, t.lastPt.Y - o.Y);
    if (!g.hasThumb || !PtInRect(g.track, p)) return;
    bool before = t.bar == SB_VERT ? p.Y < g.thumb.Top : p.X < g.thumb.Left;
    bool after = t.bar == SB_VERT ? p.Y >= g.thumb.Bottom : p.X >= g.thumb.Right;
    // Stops paging once the thumb has reached the pointer, so it doesn't swing back and forth
    // around it.
    if ((t.part == SB_PAGEUP && before) || (t.part == SB_PAGEDOWN && after)) SendScroll(t.h, t.bar, t.part, 0);
  }
}

// Decides what a press on a bar has hit and starts tracking it. Arrows work even on a bar without
// a thumb; a bare track does nothing.
void StartBarTrack(HWND h, int bar, TPoint screenPt) {
  Wnd* w = Find(h);
  if (!w) return;
  BarGeom g = GetBarGeom(*w, bar);
  if (!g.present || w->bars[bar].disabled) return;
  TPoint o = WindowOrigin(*w);
  TPoint p(screenPt.X - o.X, screenPt.Y - o.Y);
  BarTrack t;
  t.h = h;
  t.bar = bar;
  t.lastPt = screenPt;
  if (PtInRect(g.arrow1, p)) {
    t.part = SB_LINEUP;
  } else if (PtInRect(g.arrow2, p)) {
    t.part = SB_LINEDOWN;
  } else if (g.hasThumb && PtInRect(g.thumb, p)) {
    t.part = SB_THUMBTRACK;
    t.grabOffset = bar == SB_VERT ? p.Y - g.thumb.Top : p.X - g.thumb.Left;
    w->bars[bar].tracking = true;
    // Starting from the current position means no scroll message is sent until the pointer moves
    // the thumb to another one.
    w->bars[bar].trackPos = w->bars[bar].pos;
  } else if (g.hasThumb && PtInRect(g.track, p)) {
    bool before = bar == SB_VERT ? p.Y < g.thumb.Top : p.X < g.thumb.Left;
    t.part = before ? SB_PAGEUP : SB_PAGEDOWN;
  } else {
    return;
  }
  // The first repeat waits 400 ms; PeekMessage spaces later ones by 100 ms.
  t.nextRepeat = TestClock::Now() + 400;
  // Stored before the first step, because that step's handler may cancel the tracking or destroy
  // the window.
  Sys().track = t;
  if (t.part != SB_THUMBTRACK) BarTrackStep(*Sys().track);
}

// May be called only while a track is active, since it dereferences the optional unchecked.
void BarTrackMouse(MouseAction action, TPoint screenPt) {
  System& s = Sys();
  BarTrack& t = *s.track;
  t.lastPt = screenPt;
  Wnd* w = Find(t.h);
  if (!w) {
    s.track.reset();
    return;
  }
  if (action == MouseAction::Move && t.part == SB_THUMBTRACK) {
    BarGeom g = GetBarGeom(*w, t.bar);
    TPoint o = WindowOrigin(*w);
    // Pointer position along the track; taking off the grab offset turns it into the offset of the
    // thumb's near edge.
    int along = t.bar == SB_VERT ? screenPt.Y - o.Y - g.track.Top : screenPt.X - o.X - g.track.Left;
    int pos = PosFromThumb(*w, t.bar, along - t.grabOffset);
    // Small movements that map to the same position send nothing.
    if (pos != w->bars[t.bar].trackPos) {
      w->bars[t.bar].trackPos = pos;
      MarkDirty(*w);
      SendScroll(t.h, t.bar, SB_THUMBTRACK, pos);
    }
  } else if (action == MouseAction::Up) {
    // Copied out because t refers into the optional that is reset below.
    HWND h = t.h;
    int bar = t.bar;
    int part = t.part;
    s.track.reset();
    if (part == SB_THUMBTRACK) {
      int pos = w->bars[bar].trackPos;
      // tracking is still set here, so the handler can read the final position as nTrackPos. It is
      // cleared afterwards, on a fresh lookup.
      SendScroll(h, bar, SB_THUMBPOSITION, pos);
      if (Wnd* w2 = Find(h)) {
        w2->bars[bar].tracking = false;
        MarkDirty(*w2);
      }
    }
    // Sent for every kind of part. If the window has gone meanwhile, SendMessage does nothing.
    SendScroll(h, bar, SB_ENDSCROLL, 0);
  }
}

// Turns one raw event into a message, or into nothing when a scroll bar used it or no window takes
// it. Key state and pointer are updated in both cases. It sends messages of its own on the way, so
// the target is checked again after each.
std::optional<MSG> ConvertMouse(const RawInput& ev) {
  System& s = Sys();
  s.cursorPos = ev.pt;
  if (ev.action == MouseAction::Down) ApplyKey(s.keyState, ButtonVk(ev.button), true);
  if (ev.action == MouseAction::Up) ApplyKey(s.keyState, ButtonVk(ev.button), false);
  // While a bar is tracked it swallows all mouse input, the wheel included.
  if (s.track) {
    BarTrackMouse(ev.action, ev.pt);
    return std::nullopt;
  }
  MSG m;
  m.time = ev.time;
  m.pt = ev.pt;
  if (ev.action == MouseAction::Wheel) {
    // The wheel goes to the focused window, or else the active one, wherever the pointer is, and
    // its lParam keeps screen coordinates.
    HWND target = s.focus ? s.focus : s.active;
    if (!Find(target)) return std::nullopt;
    m.hwnd = target;
    m.message = WM_MOUSEWHEEL;
    m.wParam = MAKEWPARAM(static_cast<int>(MouseKeys()), ev.wheel);
    m.lParam = PointToLParam(ev.pt);
    return m;
  }
  // A living capture window gets the mouse without a hit test; otherwise the window under the
  // pointer is asked which part of it was hit.
  HWND target = s.capture;
  LRESULT ht = HTCLIENT;
  if (!Find(target)) {
    target = WindowFromPoint(ev.pt);
    if (!target) {
      if (ev.action == MouseAction::Down) MessageBeep(0);
      return std::nullopt;
    }
    ht = SendMessage(target, WM_NCHITTEST, 0, PointToLParam(ev.pt));
    if (!Find(target)) return std::nullopt;
  }
  UINT mouseMsg = WM_MOUSEMOVE;
  if (ev.action != MouseAction::Move) {
    static const UINT downs[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT ups[] = {WM_MOUSEMOVE, WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    // Buttons 1, 2 and 3 pick the left, right and middle messages. Any other number is clamped
    // into the table.
    int b = std::clamp(ev.button, 0, 3);
    mouseMsg = ev.action == MouseAction::Down ? downs[b] : ups[b];
  }
  if (!s.capture && (ev.action == MouseAction::Move || ev.action == MouseAction::Down)) {
    // Lets the window choose its cursor. The hit code goes in the low word and the mouse message
    // in the high word. With the mouse captured this is skipped, so the cursor stays as the
    // capturing window left it.
    SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<int>(ht), mouseMsg));
    if (!Find(target)) return std::nullopt;
  }
  if (ev.action == MouseAction::Down) {
    HWND top = TopOf(target);
    // A click activates its top-level window before the button message is delivered, so the
    // handler already finds it active.
    if (top && top != s.active) SetActiveWindow(top);
    if (!Find(target)) return std::nullopt;
  }
  m.hwnd = target;
  // With capture the message is a client one even outside the client area, where the coordinates
  // can be negative or beyond its size.
  if (ht == HTCLIENT || s.capture) {
    TPoint cp = ev.pt;
    ScreenToClient(target, &cp);
    m.message = mouseMsg;
    if (ev.action == MouseAction::Down) {
      bool dbl = false;
      // A double click needs a class that wants it, the same window and button, the time limit,
      // and at most 4 / 2 = 2 pixels of movement each way.
      if ((GetClassStyle(target) & CS_DBLCLKS) && s.lastDown.valid && s.lastDown.h == target &&
          s.lastDown.button == ev.button && ev.time - s.lastDown.time <= s.dblClickTime &&
          std::abs(ev.pt.X - s.lastDown.pt.X) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
          std::abs(ev.pt.Y - s.lastDown.pt.Y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2) {
        dbl = true;
      }
      if (dbl) {
        // The double-click message of each button lies two above its down message.
        m.message = mouseMsg + 2;  // WM_xBUTTONDBLCLK
        // Forgets the pair, so a third quick click counts as a new first one.
        s.lastDown.valid = false;
      } else {
        s.lastDown.valid = true;
        s.lastDown.h = target;
        s.lastDown.button = ev.button;
        s.lastDown.time = ev.time;
        s.lastDown.pt = ev.pt;
      }
    }
    m.wParam = MouseKeys();
    m.lParam = PointToLParam(cp);
  } else {
    // Outside the client area only movement and the left button make messages; other buttons are
    // dropped there.
    if (ev.action == MouseAction::Move)
      m.message = WM_NCMOUSEMOVE;
    else if (ev.button == 1)
      m.message = ev.action == MouseAction::Down ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP;
    else
      return std::nullopt;
    m.wParam = static_cast<WPARAM>(ht);
    m.lParam = PointToLParam(ev.pt);
  }
  return m;
}

// Turns a key or character event into a message for the focused window, or the active one when
// nothing has the focus. Key state changes even if there is no such window.
std::optional<MSG> ConvertKey(const RawInput& ev) {
  System& s = Sys();
  MSG m;
  m.time = ev.time;
  m.pt = s.cursorPos;
  HWND target = s.focus ? s.focus : s.active;
  if (ev.kind == RawInput::Char) {
    if (!Find(target)) return std::nullopt;
    m.hwnd = target;
    // Alt together with Ctrl is how AltGr arrives, so such characters remain ordinary ones.
    bool alt = (s.keyState[VK_MENU] & 0x80) && !(s.keyState[VK_CONTROL] & 0x80);
    m.message = alt ? WM_SYSCHAR : WM_CHAR;
    m.wParam = ev.ch;
    m.lParam = 1;
    return m;
  }
  // Must be read before ApplyKey overwrites it, for bit 30 below.
  bool wasDown = (s.keyState[ev.vk & 0xFF] & 0x80) != 0;
  ApplyKey(s.keyState, ev.vk, ev.down);
  if (!Find(target)) return std::nullopt;
  bool alt = (s.keyState[VK_MENU] & 0x80) && !(s.keyState[VK_CONTROL] & 0x80);
  // Alt counts by its own key code as well, because on its release the down bit is already clear
  // and alt is false.
  bool sys = alt || ev.vk == VK_F10 || ev.vk == VK_MENU;
  m.hwnd = target;
  m.message = ev.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  m.wParam = static_cast<WPARAM>(ev.vk);
  // Repeat count 1 with flags: 29 Alt held, 30 key was down before, 31 released. Letting go of a
  // plain key gives 0xC0000001.
  std::uint32_t l = 1;
  if (alt) l |= 1u << 29;
  if (wasDown) l |= 1u << 30;
  if (!ev.down) l |= 1u << 31;
  m.lParam = static_cast<LPARAM>(static_cast<std::int32_t>(l));
  return m;
}

// The pair 0, 0 stands for no limit; otherwise both ends are included.
bool InFilter(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

bool MatchesWindow(HWND msgWnd, HWND filter) {
  if (!filter) return true;
  // The filter value -1 asks for messages that belong to no window.
  if (reinterpret_cast<std::intptr_t>(filter) == -1) return msgWnd == nullptr;
  return msgWnd == filter || IsChild(filter, msgWnd);
}

// Windows with a pending paint, parents before children, front first.
HWND FindPaintWindow(HWND filter) {
  std::function<HWND(HWND)> visit = [&](HWND h) -> HWND {
    Wnd* w = Find(h);
    // A hidden or redraw-disabled window ends the search in its whole subtree, so its children
    // keep their regions until it is shown again.
    if (!w || !(w->style & WS_VISIBLE) || !w->redraw) return nullptr;
    if (HasUpdate(*w) && MatchesWindow(h, filter)) return h;
    for (HWND c : w->children)
      if (HWND r = visit(c)) return r;
    return nullptr;
  };
  for (HWND t : Sys().topLevels)
    if (HWND r = visit(t)) return r;
  return nullptr;
}

// Removes a window and everything below it, deepest first. Each level is looked up again after its
// children and its own last message have run handlers.
void DestroyTree(HWND h) {
  Wnd* w = Find(h);
  if (!w) return;
  // Copied, because each child takes itself out of the parent's list.
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) DestroyTree(c);
  System& s = Sys();
  w = Find(h);
  if (!w) return;
  SendMessage(h, WM_NCDESTROY, 0, 0);
  w = Find(h);
  if (!w) return;
  // Timers go with the window. Messages already posted to it stay queued, and dispatching them to
  // the dead handle has no effect.
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.h == h; }),
                 s.timers.end());
  if (w->parent) {
    if (Wnd* p = Find(w->parent)) RemoveFrom(p->children, h);
  } else {
    RemoveFrom(s.topLevels, h);
  }
  s.dirty.erase(h);
  if (s.lastDown.h == h) s.lastDown.valid = false;
  if (s.track && s.track->h == h) s.track.reset();
  // Read while w still exists; the erase below frees it.
  bool top = w->parent == nullptr;
  s.wnds.erase(h);
  // Tells the host last, when the handle no longer resolves.
  if (top && s.host) s.host->WindowDestroyed(h);
}

void DrawBarArrow(cairo_t* cr, const TRect& r, int dir, bool disabled) {
  // dir: 0 up, 1 down, 2 left, 3 right
  double cx = r.Left + r.Width() / 2.0, cy = r.Top + r.Height() / 2.0;
  // Half the base of the triangle. A 17-pixel button gives 4.25, so an arrow 8.5 wide and 4.25
  // high.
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

// White lines at the top and left, grey at the bottom and right, make the face look raised. The
// half-pixel offsets put a line of width 1 on whole pixels instead of blurring it over two.
void DrawButtonFace(cairo_t* cr, const TRect& r) {
  cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
  cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
  cairo_fill(cr);
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgb(cr, 1, 1, 1);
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

// Draws in window coordinates and leaves the client area to ComposeInto, which paints over it
// afterwards.
void DrawNonClient(cairo_t* cr, const Wnd& w) {
  TRect whole(0, 0, w.rect.Width(), w.rect.Height());
  TRect c = ClientInWindow(w);
  // Frame: everything outside the client area and the bars.
  if (!IsTop(w) && (w.style & (WS_BORDER | WS_THICKFRAME))) {
    cairo_set_source_rgb(cr, 0.39, 0.39, 0.39);
    cairo_rectangle(cr, 0.5, 0.5, whole.Width() - 1, whole.Height() - 1);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  if (w.exStyle & WS_EX_CLIENTEDGE) {
    // A child with a plain border already has its outermost pixel taken, so the sunken edge starts
    // one further in.
    int inset = (!IsTop(w) && (w.style & WS_BORDER)) ? 1 : 0;
    TRect e(inset, inset, whole.Width() - inset, whole.Height() - inset);
    cairo_set_line_width(cr, 1);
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
  for (int bar = 0; bar < 2; ++bar) {
    BarGeom g = GetBarGeom(w, bar);
    if (!g.present) continue;
    // A bar with nothing to scroll looks disabled even when it isn't marked so.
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
  // With both bars shown neither covers the square where they would meet, so it is filled here.
  if ((w.style & WS_VSCROLL) && (w.style & WS_HSCROLL)) {
    BarGeom v = GetBarGeom(w, SB_VERT), hz = GetBarGeom(w, SB_HORZ);
    cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
    cairo_rectangle(cr, v.bar.Left, hz.bar.Top, v.bar.Width(), hz.bar.Height());
    cairo_fill(cr);
  }
  (void)c;
}

// Paints frame, client pixels, then children, each over the one before. The outer clip keeps a
// window inside its own rectangle, the inner one keeps children inside the client area.
void ComposeInto(cairo_t* cr, const Wnd& w, double ox, double oy) {
  cairo_save(cr);
  cairo_translate(cr, ox, oy);
  cairo_rectangle(cr, 0, 0, w.rect.Width(), w.rect.Height());
  cairo_clip(cr);
  DrawNonClient(cr, w);
  TRect c = ClientInWindow(w);
  cairo_save(cr);
  cairo_rectangle(cr, c.Left, c.Top, c.Width(), c.Height());
  cairo_clip(cr);
  if (w.surface) {
    cairo_set_source_surface(cr, w.surface, c.Left, c.Top);
    cairo_paint(cr);
  }
  // Children are stored front first, so they are drawn in reverse for the front one to end on top.
  for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
    Wnd* k = Find(*it);
    if (!k || !(k->style & WS_VISIBLE)) continue;
    ComposeInto(cr, *k, c.Left + k->rect.Left, c.Top + k->rect.Top);
  }
  cairo_restore(cr);
  cairo_restore(cr);
}

}  // namespace

// ============================================================================
// Windows

HWND CreateWindowExW(DWORD exStyle, const UnicodeString& className, const UnicodeString& windowName, DWORD style,
                     int x, int y, int width, int height, HWND parent, WNDPROC proc, UINT classStyle) {
  System& s = Sys();
  // An unknown parent is a caller's error and throws, unlike later failures, which give null.
  if (parent && !Find(parent)) throw EInvalidOperation(u"Invalid parent window handle");
  auto w = std::make_unique<Wnd>();
  // The first window becomes 0x10. Numbers are not used twice.
  HWND h = reinterpret_cast<HWND>(s.nextId++ << 4);
  w->h = h;
  w->parent = parent;
  w->cls = className;
  w->text = windowName;
  w->style = style;
  w->exStyle = exStyle;
  w->classStyle = classStyle;
  w->rect = TRect(x, y, x + std::max(width, 0), y + std::max(height, 0));
  w->proc = std::move(proc);
  // Still valid after the move, which hands over the pointer and not the object.
  Wnd* raw = w.get();
  s.wnds.emplace(h, std::move(w));
  if (parent)
    Find(parent)->children.insert(Find(parent)->children.begin(), h);
  else
    s.topLevels.insert(s.topLevels.begin(), h);
  // Needed before the first message, as a WM_CREATE handler may already draw.
  SyncSurface(*raw);
  if (!parent && s.host) s.host->WindowCreated(h);
  // The answer to WM_NCCREATE is ignored; only the window's disappearance counts. An answer of -1
  // to WM_CREATE, in contrast, makes creation fail and destroys the window.
  SendMessage(h, WM_NCCREATE, 0, 0);
  if (!Find(h)) return nullptr;
  if (SendMessage(h, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (Wnd* w2 = Find(h)) {
    TSize sz = ClientSize(*w2);
    SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(sz.cx, sz.cy));
  }
  if (Wnd* w2 = Find(h)) {
    // A window created visible is painted and reported to the host, but gets no WM_SHOWWINDOW and
    // is not activated.
    if (w2->style & WS_VISIBLE) {
      InvalidateClient(*w2, nullptr);
      w2->erase = true;
      MarkDirty(*w2);
      if (!w2->parent && s.host) s.host->WindowShown(h, true);
    }
  }
  return Find(h) ? h : nullptr;
}

// Takes capture and focus away first, then sends WM_DESTROY from the top down, and lets
// DestroyTree send WM_NCDESTROY from the bottom up and free the records.
BOOL DestroyWindow(HWND h) {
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
    HWND old = s.focus;
    // Cleared before the message, so a handler asking for the focus doesn't find the dying window.
    s.focus = nullptr;
    SendMessage(old, WM_KILLFOCUS, 0, 0);
  }
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  if (w->parent && wasVisible) {
    if (Wnd* p = Find(w->parent)) {
      // The parent has to repaint the place the child covered.
      TRect r = w->rect;
      InvalidateClient(*p, &r);
      MarkDirty(*p);
    }
  }
  std::function<void(HWND)> sendDestroy = [&](HWND x) {
    SendMessage(x, WM_DESTROY, 0, 0);
    if (Wnd* k = Find(x)) {
      // A copy, since a handler may change the list of children during the walk.
      std::vector<HWND> kids = k->children;
      for (HWND c : kids) sendDestroy(c);
    }
  };
  sendDestroy(h);
  bool wasActive = s.active == h;
  DestroyTree(h);
  if (wasActive) {
    s.active = nullptr;
    // Activates the frontmost window that is visible and enabled. The loop must stop there, as
    // activation reorders the very list it walks.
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
  Wnd* w = Find(child);
  if (!w) return nullptr;
  // Refuses a window itself or one of its descendants as parent, which would close a loop that
  // upward walks never leave. The null returned can also mean that the window was top-level
  // before.
  if (newParent && (!Find(newParent) || newParent == child || IsChild(child, newParent))) return nullptr;
  HWND old = w->parent;
  if (old == newParent) return old;
  // Has to precede the change of parent, which decides what list SiblingList returns.
  RemoveFrom(SiblingList(*w), child);
  // The host knows top-level windows only, so one that becomes a child is reported as destroyed,
  // and one that leaves its parent as created.
  if (!old && Sys().host) Sys().host->WindowDestroyed(child);
  // The rectangle keeps its numbers and is from now on read relative to the new parent.
  w->parent = newParent;
  if (newParent) {
    w->style |= WS_CHILD;
    Find(newParent)->children.insert(Find(newParent)->children.begin(), child);
    MarkDirty(*Find(newParent));
  } else {
    w->style &= ~WS_CHILD;
    Sys().topLevels.insert(Sys().topLevels.begin(), child);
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
  return old;
}

// True at any depth, but never for the window itself.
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

// Returns a copy, so callers may enable, activate or destroy windows while walking it.
std::vector<HWND> GetTopLevelWindows() { return Sys().topLevels; }

// Lists run from front to back, so GW_HWNDNEXT is the window behind and GW_HWNDPREV the one in
// front.
HWND GetWindow(HWND h, UINT cmd) {
  Wnd* w = Find(h);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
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

// Returns whether the window was visible before. Nothing happens when the state already fits, so
// showing a visible window again doesn't activate it.
BOOL ShowWindow(HWND h, int cmd) {
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  bool was = (w->style & WS_VISIBLE) != 0;
  // Every command other than SW_HIDE shows the window; sizes are not changed by any.
  bool show = cmd != SW_HIDE;
  if (was == show) return was;
  System& s = Sys();
  // Sent before the style changes, so the handler still finds the old visibility.
  SendMessage(h, WM_SHOWWINDOW, show ? TRUE_ : FALSE_, 0);
  w = Find(h);
  if (!w) return was;
  if (show) {
    w->style |= WS_VISIBLE;
    InvalidateClient(*w, nullptr);
    w->erase = true;
  } else {
    w->style &= ~WS_VISIBLE;
    auto inTree = [&](HWND x) { return x && (x == h || IsChild(h, x)); };
    // A hidden window may keep neither the mouse nor the keyboard. The focus passes to the parent,
    // or to no window when a top-level one is hidden.
    if (inTree(s.capture)) ReleaseCapture();
    if (inTree(s.focus)) {
      HWND old = s.focus;
      HWND parent = w->parent;
      s.focus = nullptr;
      SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(parent), 0);
      if (parent && Find(parent)) {
        s.focus = parent;
        SendMessage(parent, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
      }
    }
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
    // Showing activates, unless the command rules it out or the window is disabled.
    if (show && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA && !(w->style & WS_DISABLED)) SetActiveWindow(h);
    if (!show && s.active == h) {
      s.active = nullptr;
      SendMessage(h, WM_ACTIVATE, WA_INACTIVE, 0);
      // The next visible and enabled window takes over. The break is needed because
      // SetActiveWindow changes the list.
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

// Returns whether the window was disabled before, not whether the call succeeded. When nothing
// changes, no message is sent.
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
    // WM_CANCELMODE may have led to the window's destruction.
    if (!(w = Find(h))) return wasDisabled;
    // Set before focus and capture are taken, so handlers that run then already find the window
    // disabled.
    w->style |= WS_DISABLED;
    auto inTree = [&](HWND x) { return x && (x == h || IsChild(h, x)); };
    if (inTree(s.focus)) SetFocus(nullptr);
    if (inTree(s.capture)) ReleaseCapture();
  }
  SendMessage(h, WM_ENABLE, enable ? TRUE_ : FALSE_, 0);
  return wasDisabled;
}

// Looks at the window's own flag alone; a child of a disabled window still counts as enabled.
BOOL IsWindowEnabled(HWND h) {
  Wnd* w = Find(h);
  return w && !(w->style & WS_DISABLED) ? TRUE_ : FALSE_;
}

// Changes stacking, then place and size, then visibility, so a window being shown has its final
// size by then. Messages go out only for what really changed.
BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  TRect old = w->rect;
  TSize oldClient = ClientSize(*w);
  TRect r = old;
  if (!(flags & SWP_NOMOVE)) r = TRect(x, y, x + old.Width(), y + old.Height());
  // Measured from r, which already holds the new corner. Negative sizes become zero.
  if (!(flags & SWP_NOSIZE)) r.Right = r.Left + std::max(cx, 0), r.Bottom = r.Top + std::max(cy, 0);
  if (!(flags & SWP_NOZORDER)) {
    std::vector<HWND>& sib = SiblingList(*w);
    RemoveFrom(sib, h);
    // There is no separate topmost layer: the topmost markers simply move the window to the front.
    if (after == HWND_BOTTOM)
      sib.push_back(h);
    else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST)
      sib.insert(sib.begin(), h);
    else {
      // Otherwise the window goes directly behind `after`, or to the front when that one is not a
      // sibling.
      auto it = std::find(sib.begin(), sib.end(), after);
      sib.insert(it == sib.end() ? sib.begin() : it + 1, h);
    }
  }
  bool moved = r.TopLeft() != old.TopLeft();
  bool sized = r.Width() != old.Width() || r.Height() != old.Height();
  w->rect = r;
  if (w->parent && (moved || sized || !(flags & SWP_NOZORDER)) && (w->style & WS_VISIBLE) && !(flags & SWP_NOREDRAW)) {
    if (Wnd* p = Find(w->parent)) {
      // Uncovers the old place in the parent; at the new place the window shows its own pixels.
      InvalidateClient(*p, &old);
      MarkDirty(*p);
    }
  }
  MarkDirty(*w);
  if (moved || sized) {
    bool clientSized = ApplyClientSize(*w, oldClient);
    // Covers a resize that left the client size as it was, for which ApplyClientSize invalidates
    // nothing.
    if (sized && !clientSized && (w->classStyle & (CS_HREDRAW | CS_VREDRAW))) InvalidateClient(*w, nullptr);
    // The flags are rebuilt from the outcome. A call that gives the same corner but a new width
    // gains SWP_NOMOVE and SWP_NOCLIENTMOVE, so no WM_MOVE follows.
    UINT pf = (flags & ~(SWP_NOMOVE | SWP_NOSIZE)) | (moved ? 0 : SWP_NOMOVE | SWP_NOCLIENTMOVE) |
              (sized ? 0 : SWP_NOSIZE) | (clientSized ? 0 : SWP_NOCLIENTSIZE);
    SendPosChanged(*w, pf);
    // The window was there when the call began, so its destruction by a handler still counts as
    // success.
    if ((w = Find(h)) == nullptr) return TRUE_;
    if (!w->parent && Sys().host) Sys().host->WindowMoved(h);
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

// Changes only the stacking among siblings; activation stays where it is.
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

// Answers for a window that doesn't exist by laying out a temporary record. The parent value is
// never looked up, it only makes the record count as a child, since frame styles matter for
// children alone.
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

// Null stands for the screen, whose origin leaves a or b at zero. The shift is returned packed, x
// in the low word, so 0 can mean failure or no shift.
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

// Finds the deepest visible, enabled window at a screen point, front ones first.
HWND WindowFromPoint(TPoint pt) {
  for (HWND t : Sys().topLevels) {
    Wnd* w = Find(t);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    if (!PtInRect(w->rect, pt)) continue;
    // A disabled top-level window blocks the point and doesn't let it through to the window
    // behind. A disabled child is passed over, so its parent gets the point.
    if (w->style & WS_DISABLED) return nullptr;
    HWND cur = t;
    for (;;) {
      Wnd* cw = Find(cur);
      TPoint cp = pt;
      ScreenToClient(cur, &cp);
      HWND next = nullptr;
      // Children are looked for only inside the client area; over a frame or scroll bar the
      // current window is the answer.
      if (PtInRect(TRect(0, 0, ClientSize(*cw).cx, ClientSize(*cw).cy), cp)) {
        for (HWND c : cw->children) {
          Wnd* k = Find(c);
          if (k && (k->style & WS_VISIBLE) && !(k->style & WS_DISABLED) && PtInRect(k->rect, cp)) {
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

// Takes client coordinates and looks one level down only. Hidden and disabled children count too,
// unlike in WindowFromPoint.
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
  return 0;
}

// Returns the former value. New border or scroll-bar styles can change the client size, in which
// case the window gets WM_SIZE before this returns.
LONG SetWindowLong(HWND h, int index, LONG value) {
  Wnd* w = Find(h);
  if (!w) return 0;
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

// Goes through WM_SETTEXT, so the window procedure can see or alter the change; DefWindowProc does
// the storing. Reading the text back sends no message.
BOOL SetWindowTextW(HWND h, const UnicodeString& text) {
  if (!Find(h)) return FALSE_;
  SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  return TRUE_;
}

UnicodeString GetWindowTextW(HWND h) {
  Wnd* w = Find(h);
  return w ? w->text : UnicodeString();
}

int GetWindowTextW(HWND h, char16_t* buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  UnicodeString t = GetWindowTextW(h);
  // Leaves room for the final zero: "Hello" with maxCount 4 is copied as "Hel" and gives 3.
  int n = std::min<int>(static_cast<int>(t.size()), maxCount - 1);
  std::copy(t.begin(), t.begin() + n, buffer);
  buffer[n] = 0;
  return n;
}

int GetWindowTextLengthW(HWND h) { return static_cast<int>(GetWindowTextW(h).size()); }

// Replaces an earlier value of the same name. The window only stores the handle and never frees
// what it refers to.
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

// Returns a copy, which a subclass keeps and passes to CallWindowProc after putting its own
// procedure in with SetWindowProc.
WNDPROC GetWindowProc(HWND h) {
  Wnd* w = Find(h);
  return w ? w->proc : WNDPROC();
}

void SetWindowProc(HWND h, WNDPROC proc) {
  if (Wnd* w = Find(h)) w->proc = std::move(proc);
}

// An empty procedure stands for the default handling, as in SendMessage.
LRESULT CallWindowProc(const WNDPROC& proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (!proc) return DefWindowProc(h, msg, wp, lp);
  return proc(h, msg, wp, lp);
}

// ============================================================================
// Messages

LRESULT SendMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Runs the handler before returning, past the queue. The 0 for a dead window cannot be told from
  // a handler's own 0.
  Wnd* w = Find(h);
  if (!w) return 0;
  WNDPROC proc = w->proc;  // the window may go away during the call
  if (!proc) return DefWindowProc(h, msg, wp, lp);
  return proc(h, msg, wp, lp);
}

// A null window makes a message for the thread. Time and pointer position are those of the
// posting, not of the retrieval.
BOOL PostMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (h && !Find(h)) return FALSE_;
  MSG m;
  m.hwnd = h;
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  m.time = GetTickCount();
  m.pt = Sys().cursorPos;
  Sys().posted.push_back(m);
  return TRUE_;
}

BOOL PostThreadMessage(UINT msg, WPARAM wp, LPARAM lp) { return PostMessage(nullptr, msg, wp, lp); }

void PostQuitMessage(int code) {
  Sys().quit = true;
  Sys().quitCode = code;
}

BOOL PeekMessage(MSG* out, HWND filter, UINT lo, UINT hi, UINT remove) {
  System& s = Sys();
  // Lets the host queue its events first, so input that has just arrived is seen by this very
  // call.
  if (s.host) s.host->PollEvents();
  bool rm = (remove & PM_REMOVE) != 0;
  // 1. Posted messages.
  for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
    if (!InFilter(it->message, lo, hi) || !MatchesWindow(it->hwnd, filter)) continue;
    MSG m = *it;
    // The copy made above is what is returned, as erasing ends the life of the queued one.
    if (rm) s.posted.erase(it);
    if (out) *out = m;
    return TRUE_;
  }
  // 2. Quit.
  if (s.quit && !filter) {
    // Quit is given only to a caller without a window filter, and is not tested against lo and hi.
    // Peeking without removal leaves the flag set.
    if (rm) s.quit = false;
    if (out) {
      *out = MSG();
      out->message = WM_QUIT;
      out->wParam = static_cast<WPARAM>(s.quitCode);
    }
    return TRUE_;
  }
  // 3. Input, turned into messages as it is retrieved.
  bool inputWanted = (lo == 0 && hi == 0) || (hi >= WM_KEYFIRST && lo <= WM_KEYLAST) ||
                     (hi >= WM_MOUSEFIRST && lo <= WM_MOUSELAST);
  // Conversion happens here so that key state moves on in step with the messages. An event is used
  // up once converted, even if it gives no message or one the filter rejects, and the loop goes on
  // to the next.
  while (inputWanted && !s.input.empty()) {
    RawInput ev = s.input.front();
    if (!rm) {
      // Peeking without removal reports that input waits, without its effects.
      if (out) {
        *out = MSG();
        out->message = ev.kind == RawInput::Mouse ? WM_MOUSEMOVE : WM_KEYDOWN;
      }
      return TRUE_;
    }
    s.input.pop_front();
    std::optional<MSG> m = ev.kind == RawInput::Mouse ? ConvertMouse(ev) : ConvertKey(ev);
    if (m && InFilter(m->message, lo, hi) && MatchesWindow(m->hwnd, filter)) {
      if (out) *out = *m;
      return TRUE_;
    }
  }
  // 4. Paint.
  if (InFilter(WM_PAINT, lo, hi)) {
    // Nothing is removed: WM_PAINT is made up from the update region and returns at each call
    // until the region is validated.
    if (HWND ph = FindPaintWindow(filter)) {
      if (out) {
        *out = MSG();
        out->hwnd = ph;
        out->message = WM_PAINT;
        out->time = GetTickCount();
        out->pt = s.cursorPos;
      }
      return TRUE_;
    }
  }
  // 5. Timers: the earliest due one.
  UInt64 now = TestClock::Now();
  if (s.track && s.track->part != SB_THUMBTRACK && now >= s.track->nextRepeat && rm) {
    // Set before the step, whose handler may end the tracking. Steps are sent directly and never
    // appear as messages to the caller.
    s.track->nextRepeat = now + 100;
    BarTrackStep(*s.track);
  }
  if (InFilter(WM_TIMER, lo, hi)) {
    Timer* best = nullptr;
    // Among equally due timers the one set first wins.
    for (Timer& t : s.timers)
      if (t.due <= now && MatchesWindow(t.h, filter) && (!best || t.due < best->due)) best = &t;
    if (best) {
      MSG m;
      m.hwnd = best->h;
      m.message = WM_TIMER;
      m.wParam = best->id;
      m.lParam = reinterpret_cast<LPARAM>(best->proc);
      m.time = static_cast<DWORD>(now);
      m.pt = s.cursorPos;
      // Counted from now, not from the missed time: a 100 ms timer read 350 ms late gives one
      // message and not three.
      if (rm) best->due = now + best->elapse;
      if (out) *out = m;
      return TRUE_;
    }
  }
  return FALSE_;
}

// Says whether PeekMessage could find something without waiting. It calls no handler and removes
// nothing.
bool HasPendingMessages() {
  System& s = Sys();
  if (!s.posted.empty() || s.quit || !s.input.empty()) return true;
  if (FindPaintWindow(nullptr)) return true;
  return NextTimerDue() == 0;
}

// Returns false only when nothing can ever arrive: no message, no timer, no repeating scroll bar
// and no host event.
bool WaitMessage() {
  System& s = Sys();
  if (s.host) s.host->PollEvents();
  if (HasPendingMessages()) return true;
  long long due = NextTimerDue();
  if (s.track && s.track->part != SB_THUMBTRACK) {
    long long r = static_cast<long long>(s.track->nextRepeat) - static_cast<long long>(TestClock::Now());
    r = std::max<long long>(r, 0);
    // A negative due means no timer, so the repeat alone decides; otherwise the earlier of the
    // two.
    due = due < 0 ? r : std::min(due, r);
  }
  if (s.host) {
    // Brings finished drawing to the screen before going to sleep.
    s.host->Present();
    if (s.host->WaitForEvents(due)) return true;
  }
  if (due < 0) return false;
  if (TestClock::IsRealTime())
    std::this_thread::sleep_for(std::chrono::milliseconds(due));
  else
    TestClock::Advance(static_cast<UInt64>(due));
  return true;
}

BOOL GetMessage(MSG* msg, HWND h, UINT lo, UINT hi) {
  for (;;) {
    // msg must not be null, as its type is read here. The quit message ends the loop by giving
    // FALSE.
    if (PeekMessage(msg, h, lo, hi, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE_ : TRUE_;
    if (!WaitMessage())
      throw EInvalidOperation(u"The message loop would wait forever: no input source, timer or message is pending");
  }
}

BOOL TranslateMessage(const MSG*) {
  // Characters come from the hosts as WM_CHAR already.
  return FALSE_;
}

LRESULT DispatchMessage(const MSG* m) {
  if (!m) return 0;
  System& s = Sys();
  // Saved and put back, because a handler may run a loop of its own, and GetMessageTime and
  // GetMessagePos must then answer for the outer message again.
  DWORD savedTime = s.msgTime;
  TPoint savedPos = s.msgPos;
  s.msgTime = m->time;
  s.msgPos = m->pt;
  LRESULT r = 0;
  if (m->message == WM_TIMER && m->lParam) {
    // A timer with a procedure bypasses the window procedure; its address travelled in lParam.
    reinterpret_cast<TIMERPROC>(m->lParam)(m->hwnd, WM_TIMER, m->wParam, m->time);
  } else if (m->hwnd) {
    r = SendMessage(m->hwnd, m->message, m->wParam, m->lParam);
    if (m->message == WM_PAINT) {
      // A window that did not validate its update region would be asked
      // forever; whatever it left is taken as painted.
      if (Wnd* w = Find(m->hwnd)) {
        if (w->update) {
          cairo_region_destroy(w->update);
          w->update = nullptr;
        }
        w->erase = false;
      }
    }
  }
  s.msgTime = savedTime;
  s.msgPos = savedPos;
  return r;
}

// What happens to messages a window doesn't handle itself. Cases that send further messages look
// the window up again before using it.
LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Wnd* w = Find(h);
  if (!w) return 0;
  switch (msg) {
    case WM_SETREDRAW:
      // Only the flag changes; turning it on brings no repaint by itself.
      w->redraw = wp != 0;
      return 0;
    case WM_SETTEXT:
      w->text = lp ? UnicodeString(reinterpret_cast<const char16_t*>(lp)) : UnicodeString();
      if (!w->parent && Sys().host) Sys().host->WindowTextChanged(h);
      return TRUE_;
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_PAINT: {
      // Taking the update region and discarding it is enough to stop further paint messages.
      BeginPaintRegion(h);
      EndPaintRegion(h);
      return 0;
    }
    case WM_ERASEBKGND:
      return 0;
    case WM_CLOSE:
      DestroyWindow(h);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      if (!lp) return 0;
      UINT flags = reinterpret_cast<const WINDOWPOS*>(lp)->flags;
      // SetWindowPos sets these flags from what changed. A procedure that handles
      // WM_WINDOWPOSCHANGED without passing it on gets no WM_MOVE or WM_SIZE from it.
      if (!(flags & SWP_NOCLIENTMOVE)) {
        TRect c = ClientInWindow(*w);
        // Gives the client area's corner, not the window's, in the parent's coordinates.
        SendMessage(h, WM_MOVE, 0, MAKELPARAM(w->rect.Left + c.Left, w->rect.Top + c.Top));
        if (!(w = Find(h))) return 0;
      }
      if (!(flags & SWP_NOCLIENTSIZE)) {
        TSize sz = ClientSize(*w);
        SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(sz.cx, sz.cy));
      }
      return 0;
    }
    case WM_CANCELMODE:
      // Ends scroll-bar tracking and the capture this window holds.
      if (Sys().track && Sys().track->h == h) {
        w->bars[Sys().track->bar].tracking = false;
        Sys().track.reset();
      }
      if (Sys().capture == h) ReleaseCapture();
      return 0;
    case WM_NCHITTEST: {
      TPoint p = LParamToPoint(lp);
      TPoint o = WindowOrigin(*w);
      TPoint wp2(p.X - o.X, p.Y - o.Y);
      // Tested from the outside in: not in the window, client area, vertical bar, horizontal bar.
      // What remains is the border, which includes the corner between two bars.
      if (!PtInRect(TRect(0, 0, w->rect.Width(), w->rect.Height()), wp2)) return HTNOWHERE;
      if (PtInRect(ClientInWindow(*w), wp2)) return HTCLIENT;
      BarGeom v = GetBarGeom(*w, SB_VERT);
      if (v.present && PtInRect(v.bar, wp2)) return HTVSCROLL;
      BarGeom hz = GetBarGeom(*w, SB_HORZ);
      if (hz.present && PtInRect(hz.bar, wp2)) return HTHSCROLL;
      return HTBORDER;
    }
    case WM_NCLBUTTONDOWN:
      if (wp == static_cast<WPARAM>(HTVSCROLL)) StartBarTrack(h, SB_VERT, LParamToPoint(lp));
      if (wp == static_cast<WPARAM>(HTHSCROLL)) StartBarTrack(h, SB_HORZ, LParamToPoint(lp));
      return 0;
    case WM_SETCURSOR: {
      // Parents are asked first, and a nonzero answer from one stops the child from setting its
      // own cursor.
      if (w->parent && SendMessage(w->parent, WM_SETCURSOR, wp, lp)) return TRUE_;
      // wParam names the window under the pointer, so while the message climbs through the parents
      // only that window sets the arrow.
      if (static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lp))) == HTCLIENT && reinterpret_cast<HWND>(wp) == h)
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
      return FALSE_;
    }
    case WM_MOUSEWHEEL:
      // Climbs from parent to parent until a window handles it.
      if (w->parent) return SendMessage(w->parent, msg, wp, lp);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE) {
        HWND f = Sys().focus;
        // Gives the focus to the activated window, unless it or one of its children already has
        // it.
        if (!f || (f != h && !IsChild(h, f))) SetFocus(h);
      }
      return 0;
    case WM_MOUSEACTIVATE:
      return 1;  // MA_ACTIVATE
    case WM_GETDLGCODE:
      return 0;
    default:
      return 0;
  }
}

UINT RegisterWindowMessage(const UnicodeString& name) {
  auto& reg = Sys().registered;
  auto it = reg.find(name);
  if (it != reg.end()) return it->second;
  // Numbers follow the count of names registered so far. Names are never removed, so each keeps
  // its number and none is given twice.
  UINT id = 0xC000 + static_cast<UINT>(reg.size());
  reg.emplace(name, id);
  return id;
}

DWORD GetMessageTime() { return Sys().msgTime; }
TPoint GetMessagePos() { return Sys().msgPos; }

// ============================================================================
// Painting

BOOL InvalidateRect(HWND h, const TRect* rect, BOOL erase) {
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  if (!w->redraw) return TRUE_;
  InvalidateClient(*w, rect);
  // The erase request counts only together with an area to paint.
  if (erase && HasUpdate(*w)) w->erase = true;
  return TRUE_;
}

BOOL ValidateRect(HWND h, const TRect* rect) {
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  if (!w->update) return TRUE_;
  if (!rect) {
    // Validating everything also cancels a pending erase; validating a part leaves it.
    cairo_region_destroy(w->update);
    w->update = nullptr;
    w->erase = false;
  } else {
    cairo_rectangle_int_t r{rect->Left, rect->Top, rect->Width(), rect->Height()};
    if (r.width > 0 && r.height > 0) cairo_region_subtract_rectangle(w->update, &r);
  }
  return TRUE_;
}

BOOL GetUpdateRect(HWND h, TRect* rect, BOOL) {
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  if (!HasUpdate(*w)) {
    if (rect) *rect = TRect();
    return FALSE_;
  }
  cairo_rectangle_int_t e;
  // The smallest rectangle around the region, which may include parts that need no painting.
  cairo_region_get_extents(w->update, &e);
  if (rect) *rect = TRect(e.x, e.y, e.x + e.width, e.y + e.height);
  return TRUE_;
}

BOOL IsRedrawEnabled(HWND h) {
  Wnd* w = Find(h);
  return w && w->redraw ? TRUE_ : FALSE_;
}

BOOL UpdateWindow(HWND h) {
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  // Paints at once, past the queue, but only a window that is visible up to its top-level one.
  if (HasUpdate(*w) && w->redraw && VisibleChain(w)) {
    SendMessage(h, WM_PAINT, 0, 0);
    // Whatever the handler left unvalidated is dropped, so the same area doesn't come up again as
    // a queued paint.
    if ((w = Find(h)) && w->update) {
      cairo_region_destroy(w->update);
      w->update = nullptr;
      w->erase = false;
    }
  }
  return TRUE_;
}

BOOL RedrawWindow(HWND h, const TRect* rect, UINT flags) {
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  if (flags & RDW_INVALIDATE) {
    InvalidateRect(h, rect, (flags & RDW_ERASE) ? TRUE_ : FALSE_);
    if (flags & RDW_ALLCHILDREN) {
      // Paint-now is masked out here: the whole tree is invalidated first and painted afterwards,
      // parents before children.
      for (HWND c : GetChildWindows(h)) RedrawWindow(c, nullptr, flags & ~RDW_UPDATENOW);
    }
  }
  if (flags & RDW_FRAME) MarkDirty(*w);
  if (flags & RDW_UPDATENOW) {
    UpdateWindow(h);
    if (flags & RDW_ALLCHILDREN)
      for (HWND c : GetChildWindows(h)) RedrawWindow(c, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  return TRUE_;
}

// Shifts the pixels of the area and marks the strips left behind for painting. Pixels moved
// outside the clip are not drawn.
BOOL ScrollWindow(HWND h, int dx, int dy, const TRect* scrollRect, const TRect* clipRect) {
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  SyncSurface(*w);
  TSize sz = ClientSize(*w);
  TRect area = scrollRect ? *scrollRect : TRect(0, 0, sz.cx, sz.cy);
  TRect clip = clipRect ? *clipRect : TRect(0, 0, sz.cx, sz.cy);
  // Old and new place overlap, so the pixels are read from a copy rather than from the surface
  // being written.
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(sz.cx, 1), std::max(sz.cy, 1));
  cairo_t* c1 = cairo_create(copy);
  cairo_set_source_surface(c1, w->surface, 0, 0);
  cairo_set_operator(c1, CAIRO_OPERATOR_SOURCE);
  cairo_paint(c1);
  cairo_destroy(c1);
  cairo_t* cr = cairo_create(w->surface);
  cairo_rectangle(cr, clip.Left, clip.Top, clip.Width(), clip.Height());
  cairo_clip(cr);
  // The second clip narrows the first, so only the part common to the moved area and clipRect is
  // written.
  cairo_rectangle(cr, area.Left + dx, area.Top + dy, area.Width(), area.Height());
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, copy, dx, dy);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(copy);
  // Move the pending update region along, then invalidate what was uncovered.
  if (w->update) cairo_region_translate(w->update, dx, dy);
  if (dx > 0) {
    TRect r(area.Left, area.Top, area.Left + dx, area.Bottom);
    InvalidateClient(*w, &r);
  } else if (dx < 0) {
    TRect r(area.Right + dx, area.Top, area.Right, area.Bottom);
    InvalidateClient(*w, &r);
  }
  if (dy > 0) {
    TRect r(area.Left, area.Top, area.Right, area.Top + dy);
    InvalidateClient(*w, &r);
  } else if (dy < 0) {
    // dy = -10 in a 200x100 client area uncovers (0,90,200,100).
    TRect r(area.Left, area.Bottom + dy, area.Right, area.Bottom);
    InvalidateClient(*w, &r);
  }
  // Child windows move with the contents when the whole client area scrolls.
  if (!scrollRect)
    for (HWND c : w->children)
      if (Wnd* k = Find(c)) k->rect = TRect(k->rect.Left + dx, k->rect.Top + dy, k->rect.Right + dx, k->rect.Bottom + dy);
  MarkDirty(*w);
  return TRUE_;
}

// Hands over the update region and the erase flag and clears both. The caller must paint
// everything reported, as it won't be asked again; areas invalidated during the painting form a
// new region.
PaintRegion BeginPaintRegion(HWND h) {
  PaintRegion pr;
  Wnd* w = Find(h);
  if (!w) return pr;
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

void EndPaintRegion(HWND h) {
  if (Wnd* w = Find(h)) MarkDirty(*w);
}

// The surface belongs to the window and is replaced when the client size changes, so it should be
// fetched anew and not kept or destroyed by the caller.
cairo_surface_t* GetWindowSurface(HWND h) {
  Wnd* w = Find(h);
  if (!w) return nullptr;
  SyncSurface(*w);
  return w->surface;
}

void MarkWindowDrawn(HWND h) {
  if (Wnd* w = Find(h)) MarkDirty(*w);
}

// Returns a new surface that the caller must destroy, or null for an unknown window. It is
// flushed, so its pixels can be read directly.
cairo_surface_t* ComposeWindow(HWND h) {
  Wnd* w = Find(h);
  if (!w) return nullptr;
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(w->rect.Width(), 1), std::max(w->rect.Height(), 1));
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
  cairo_paint(cr);
  ComposeInto(cr, *w, 0, 0);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

// ============================================================================
// Scroll bars

int SetScrollInfo(HWND h, int bar, const SCROLLINFO* info, BOOL redraw) {
  Wnd* w = Find(h);
  if (!w || !info || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  ScrollBarState& b = w->bars[bar];
  // Range before page before position, since each limits the next. With 0..99 and page 25, a
  // requested position of 90 becomes 75.
  if (info->fMask & SIF_RANGE) {
    b.min = info->nMin;
    b.max = std::max(info->nMax, info->nMin);
  }
  if (info->fMask & SIF_PAGE) b.page = info->nPage;
  long long range = static_cast<long long>(b.max) - b.min + 1;
  if (static_cast<long long>(b.page) > range) b.page = static_cast<UINT>(range);
  if (info->fMask & SIF_POS) b.pos = info->nPos;
  b.pos = std::clamp(b.pos, b.min, MaxScrollPos(b));
  if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
    // The bar is needed only when the range doesn't fit on one page: 0..99 needs it with page 99
    // but not with page 100.
    bool needed = b.max > b.min && (b.page == 0 || static_cast<long long>(b.page) <= static_cast<long long>(b.max) - b.min);
    DWORD flag = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    bool shown = (w->style & flag) != 0;
    TSize before = ClientSize(*w);
    if (needed) {
      b.disabled = false;
      if (!shown) w->style |= flag;
    } else if (info->fMask & SIF_DISABLENOSCROLL) {
      // The caller prefers a greyed bar to one that vanishes, so the client size stays.
      b.disabled = true;
    } else if (shown) {
      w->style &= ~flag;
    }
    // Showing or hiding the bar resizes the client area and sends messages, after which neither w
    // nor b may be used without a new lookup.
    if (shown != ((w->style & flag) != 0)) {
      ClientSizeChanged(*w, before);
      if (!(w = Find(h))) return 0;
    }
  }
  if (redraw) MarkDirty(*w);
  // The position after clamping, which may differ from the one asked for.
  return w->bars[bar].pos;
}

// Writes only the fields named in fMask and leaves the others as they were.
BOOL GetScrollInfo(HWND h, int bar, SCROLLINFO* info) {
  Wnd* w = Find(h);
  if (!w || !info || (bar != SB_HORZ && bar != SB_VERT)) return FALSE_;
  const ScrollBarState& b = w->bars[bar];
  if (info->fMask & SIF_RANGE) {
    info->nMin = b.min;
    info->nMax = b.max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = b.page;
  if (info->fMask & SIF_POS) info->nPos = b.pos;
  // Outside a drag this is simply the current position.
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b.tracking ? b.trackPos : b.pos;
  return TRUE_;
}

int SetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
  Wnd* w = Find(h);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  // Returns the position from before the change, whereas SetScrollInfo returns the new one.
  int old = w->bars[bar].pos;
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(h, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND h, int bar) {
  SCROLLINFO si;
  si.fMask = SIF_POS;
  return GetScrollInfo(h, bar, &si) ? si.nPos : 0;
}

// The position may move as well, because SetScrollInfo clamps it to the new range.
BOOL SetScrollRange(HWND h, int bar, int minPos, int maxPos, BOOL redraw) {
  if (!Find(h)) return FALSE_;
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = minPos;
  si.nMax = maxPos;
  SetScrollInfo(h, bar, &si, redraw);
  return TRUE_;
}

BOOL GetScrollRange(HWND h, int bar, int* minPos, int* maxPos) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  if (!GetScrollInfo(h, bar, &si)) return FALSE_;
  if (minPos) *minPos = si.nMin;
  if (maxPos) *maxPos = si.nMax;
  return TRUE_;
}

// Shows or hides bars by style alone. Range and page are not looked at, and a later SetScrollInfo
// that sets them decides anew.
BOOL ShowScrollBar(HWND h, int bar, BOOL show) {
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  TSize before = ClientSize(*w);
  // An unknown bar number selects no flag, so nothing changes.
  DWORD flags = bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : bar == SB_BOTH ? (WS_VSCROLL | WS_HSCROLL) : 0;
  if (show)
    w->style |= flags;
  else
    w->style &= ~flags;
  ClientSizeChanged(*w, before);
  return TRUE_;
}

BOOL EnableScrollBar(HWND h, int bar, UINT arrows) {
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  // Disabling a single arrow isn't distinguished: anything except ESB_DISABLE_BOTH enables the
  // bar.
  auto apply = [&](int b) { w->bars[b].disabled = arrows == ESB_DISABLE_BOTH; };
  if (bar == SB_VERT || bar == SB_BOTH) apply(SB_VERT);
  if (bar == SB_HORZ || bar == SB_BOTH) apply(SB_HORZ);
  MarkDirty(*w);
  return TRUE_;
}

// Tells whether the window has the bar, even if the window itself is hidden.
bool IsScrollBarShown(HWND h, int bar) {
  Wnd* w = Find(h);
  if (!w) return false;
  return (w->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

// ============================================================================
// Focus, activation, capture

HWND SetFocus(HWND h) {
  System& s = Sys();
  HWND old = s.focus;
  if (h && !Find(h)) return nullptr;
  if (h == old) return old;
  if (h) {
    HWND top = TopOf(h);
    if (top != s.active) {
      // The focus can lie only in the active window, so that is changed first. Its WM_ACTIVATE
      // handling usually moves the focus to the top-level window, which is why old is read again.
      SetActiveWindow(top);
      if (!Find(h)) return nullptr;
      old = s.focus;
      if (h == old) return old;
    }
  }
  if (old && Find(old)) {
    SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
    // The handler may have moved the focus elsewhere already.
    if (s.focus != old) return old;
  }
  // The handler of WM_KILLFOCUS may have destroyed the window about to get the focus; then no
  // window has it.
  if (h && !Find(h)) {
    s.focus = nullptr;
    return old;
  }
  // Set before WM_SETFOCUS, so the handler finds itself focused.
  s.focus = h;
  if (h) SendMessage(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  System& s = Sys();
  // A handle left over from a destroyed window is reported as no focus.
  return Find(s.focus) ? s.focus : nullptr;
}

// Accepts any window and activates its top-level one. The old window hears of it first, then the
// new one is moved to the front, reported to the host and told.
HWND SetActiveWindow(HWND h) {
  System& s = Sys();
  HWND old = s.active;
  if (h) h = TopOf(h);
  if (h == old) return old;
  if (h && !Find(h)) return nullptr;
  // Set before any message, so a handler that activates the same window again returns at once
  // instead of recursing.
  s.active = h;
  if (old && Find(old)) SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(h));
  if (h && Find(h)) {
    std::vector<HWND>& top = s.topLevels;
    RemoveFrom(top, h);
    top.insert(top.begin(), h);
    if (s.host) s.host->WindowActivated(h);
    SendMessage(h, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
  }
  return old;
}

HWND GetActiveWindow() { return Find(Sys().active) ? Sys().active : nullptr; }
HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetCapture(HWND h) {
  System& s = Sys();
  HWND old = s.capture;
  if (h && !Find(h)) return old;
  if (old == h) return old;
  // Changed before the notice, so the window losing the mouse already finds the new holder.
  s.capture = h;
  if (old && Find(old)) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(h));
  return old;
}

// Releases whatever window holds the mouse; the caller need not be that window. Without a holder
// no message is sent.
BOOL ReleaseCapture() {
  System& s = Sys();
  HWND old = s.capture;
  s.capture = nullptr;
  if (old && Find(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE_;
}

HWND GetCapture() { return Find(Sys().capture) ? Sys().capture : nullptr; }

// ============================================================================
// Timers

UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  System& s = Sys();
  if (h && !Find(h)) return 0;
  if (!h) {
    // A thread timer keeps the given id only if it names an existing one; otherwise it receives a
    // fresh number, which the caller must use to stop it.
    if (id == 0 || std::none_of(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return !t.h && t.id == id; }))
      id = s.nextThreadTimer++;
  }
  elapse = std::max(elapse, USER_TIMER_MINIMUM);
  for (Timer& t : s.timers) {
    // The same window and id means the same timer: it is started again with the new interval
    // rather than added a second time.
    if (t.h == h && t.id == id) {
      t.elapse = elapse;
      t.due = TestClock::Now() + elapse;
      t.proc = proc;
      // An id of 0 is reported as 1, since 0 would mean failure.
      return id ? id : 1;
    }
  }
  Timer t;
  t.h = h;
  t.id = id;
  t.elapse = elapse;
  t.due = TestClock::Now() + elapse;
  t.proc = proc;
  s.timers.push_back(t);
  return id ? id : 1;
}

BOOL KillTimer(HWND h, UINT_PTR id) {
  System& s = Sys();
  auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.h == h && t.id == id; });
  if (it == s.timers.end()) return FALSE_;
  s.timers.erase(it);
  return TRUE_;
}

// Gives -1 without timers, 0 when one is due or overdue, and otherwise the milliseconds to wait.
long long NextTimerDue() {
  System& s = Sys();
  if (s.timers.empty()) return -1;
  UInt64 now = TestClock::Now();
  // Starts at the largest value, so the first timer always replaces it.
  UInt64 best = ~UInt64{0};
  for (const Timer& t : s.timers) best = std::min(best, t.due);
  return best <= now ? 0 : static_cast<long long>(best - now);
}

// ============================================================================
// Keyboard and mouse state

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  BYTE b = Sys().keyState[vk];
  // A held key gives a negative number, with the toggle state in the lowest bit: 0xFF81 for a key
  // both down and toggled.
  return static_cast<SHORT>(((b & 0x80) ? 0xFF80 : 0) | (b & 0x01));
}

// Knows about input that is injected but not yet retrieved, and reports no toggle state.
SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  BYTE b = Sys().asyncKeyState[vk];
  return static_cast<SHORT>((b & 0x80) ? 0x8000 : 0);
}

BOOL GetCursorPos(TPoint* pt) {
  if (!pt) return FALSE_;
  *pt = Sys().asyncCursorPos;
  return TRUE_;
}

// Moves both pointer positions at once and queues no mouse event, so no window hears of it.
BOOL SetCursorPos(int x, int y) {
  Sys().asyncCursorPos = TPoint(x, y);
  Sys().cursorPos = TPoint(x, y);
  return TRUE_;
}

UINT GetDoubleClickTime() { return Sys().dblClickTime; }
BOOL SetDoubleClickTime(UINT ms) {
  // Zero restores the standard 500 ms.
  Sys().dblClickTime = ms == 0 ? 500 : ms;
  return TRUE_;
}

// ============================================================================
// Cursors

HCURSOR LoadCursor(HINSTANCE, int id) {
  System& s = Sys();
  // Each shape has a single shared cursor, so loading it again gives the same handle and uses no
  // further entry.
  for (auto& [k, c] : s.cursors)
    if (c.shape == id && c.name.empty()) return reinterpret_cast<HCURSOR>(k << 4);
  std::uintptr_t k = s.nextCursor++;
  s.cursors[k] = CursorInfo{id, {}};
  return reinterpret_cast<HCURSOR>(k << 4);
}

HCURSOR CreateNamedCursor(int shape, const UnicodeString& name) {
  System& s = Sys();
  std::uintptr_t k = s.nextCursor++;
  // An empty name would mark the cursor as shared and make it impossible to destroy, so a filler
  // is used.
  s.cursors[k] = CursorInfo{shape, name.empty() ? UnicodeString(u"cursor") : name};
  return reinterpret_cast<HCURSOR>(k << 4);
}

BOOL DestroyCursor(HCURSOR c) {
  System& s = Sys();
  auto k = reinterpret_cast<std::uintptr_t>(c) >> 4;
  auto it = s.cursors.find(k);
  if (it == s.cursors.end() || it->second.name.empty()) return FALSE_;  // shared cursors stay
  s.cursors.erase(it);
  // A destroyed cursor must not remain the current one. The host isn't told of this.
  if (s.currentCursor == c) s.currentCursor = nullptr;
  return TRUE_;
}

int GetCursorShape(HCURSOR c) {
  auto& cs = Sys().cursors;
  auto it = cs.find(reinterpret_cast<std::uintptr_t>(c) >> 4);
  return it == cs.end() ? 0 : it->second.shape;
}

// Returns the former cursor so that it can be put back. The host hears only of real changes.
HCURSOR SetCursor(HCURSOR c) {
  System& s = Sys();
  HCURSOR old = s.currentCursor;
  s.currentCursor = c;
  if (old != c && s.host) s.host->CursorChanged(c);
  return old;
}

HCURSOR GetCursor() { return Sys().currentCursor; }

// ============================================================================
// System metrics

int GetSystemMetrics(int index) {
  System& s = Sys();
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
      return s.screenW;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
      return s.screenH;
    case SM_CYFULLSCREEN:
      // The screen height less the 19 pixels of a caption.
      return s.screenH - 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      // Must be the thickness the bars are laid out with, or callers computing sizes from it would
      // miss the client area.
      return kScrollSize;
    case SM_CYCAPTION:
      return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CYMENU:
      return 19;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      // The full width of the double-click area; ConvertMouse allows half of it to each side.
      return 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
      return 4;
    case SM_CXMIN:
      return 112;
    case SM_CYMIN:
      return 27;
    case SM_CXSIZE:
    case SM_CYSIZE:
      return 18;
    case SM_MOUSEWHEELPRESENT:
      return 1;
    case SM_SWAPBUTTON:
      return 0;
    // Unknown metrics answer 0, which callers can't tell from a real zero.
    default:
      return 0;
  }
}

// A value of zero or less leaves that dimension unchanged.
void SetScreenSize(int width, int height) {
  if (width > 0) Sys().screenW = width;
  if (height > 0) Sys().screenH = height;
}

// ============================================================================
// Message boxes

std::vector<int> MessageBoxButtons(UINT flags) {
  // The order matters: MessageBoxDefaultAnswer counts the default button by its place in this
  // list.
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

int MessageBoxDefaultAnswer(UINT flags) {
  std::vector<int> b = MessageBoxButtons(flags);
  // MB_YESNO with MB_DEFBUTTON2 gives index 1, so IDNO. A number beyond the buttons falls back to
  // the first.
  std::size_t i = (flags & MB_DEFMASK) >> 8;
  return i < b.size() ? b[i] : b[0];
}

int MessageBoxW(HWND owner, const UnicodeString& text, const UnicodeString& caption, UINT flags) {
  System& s = Sys();
  int answer = 0;
  // Queued answers come first, then the handler, then the host. Only one of them is asked, and a 0
  // from it means the default button.
  if (!s.msgBoxAnswers.empty()) {
    answer = s.msgBoxAnswers.front();
    s.msgBoxAnswers.pop_front();
  } else if (s.msgBoxHandler) {
    answer = s.msgBoxHandler(text, caption, flags);
  } else if (s.host) {
    answer = s.host->ShowMessageBox(owner, text, caption, flags);
  }
  if (answer == 0) answer = MessageBoxDefaultAnswer(flags);
  // Recorded once the answer is known, so a box opened from within the handler appears in the list
  // before this one.
  s.msgBoxCalls.push_back(MessageBoxCall{owner, text, caption, flags, answer});
  return answer;
}

void SetMessageBoxHandler(MessageBoxHandler handler) { Sys().msgBoxHandler = std::move(handler); }
void PushMessageBoxAnswer(int answer) { Sys().msgBoxAnswers.push_back(answer); }
const std::vector<MessageBoxCall>& MessageBoxCalls() { return Sys().msgBoxCalls; }
void ClearMessageBoxCalls() { Sys().msgBoxCalls.clear(); }
void MessageBeep(UINT) {}

// ============================================================================
// Input

void InjectMouse(MouseAction action, TPoint pt, int button, int wheelDelta) {
  System& s = Sys();
  RawInput ev;
  ev.kind = RawInput::Mouse;
  ev.action = action;
  ev.pt = pt;
  ev.button = button;
  ev.wheel = wheelDelta;
  ev.time = GetTickCount();
  // The asynchronous state changes at once; the state that goes with messages waits until
  // PeekMessage takes the event.
  s.asyncCursorPos = pt;
  if (action == MouseAction::Down) ApplyKey(s.asyncKeyState, ButtonVk(button), true);
  if (action == MouseAction::Up) ApplyKey(s.asyncKeyState, ButtonVk(button), false);
  s.input.push_back(ev);
}

void InjectKey(int vk, bool down) {
  System& s = Sys();
  RawInput ev;
  ev.kind = RawInput::Key;
  // Limited to one byte so that it can index the key tables.
  ev.vk = vk & 0xFF;
  ev.down = down;
  ev.time = GetTickCount();
  ApplyKey(s.asyncKeyState, ev.vk, down);
  s.input.push_back(ev);
}

// Characters are injected apart from their keys, because TranslateMessage makes none out of a key
// press.
void InjectChar(char16_t ch) {
  RawInput ev;
  ev.kind = RawInput::Char;
  ev.ch = ch;
  ev.time = GetTickCount();
  Sys().input.push_back(ev);
}

bool HasPendingInput() { return !Sys().input.empty(); }

// ============================================================================
// Host

void SetWindowHost(IWindowHost* host) { Sys().host = host; }
IWindowHost* GetWindowHost() { return Sys().host; }

std::vector<HWND> TakeDirtyTopLevels() {
  System& s = Sys();
  std::vector<HWND> out;
  for (HWND h : s.dirty)
    if (Find(h) && !Find(h)->parent) out.push_back(h);
  s.dirty.clear();
  return out;
}

// Brings the system back to its start for windows, queues, timers, input and message boxes. The
// host, screen size, cursors, registered messages and handle counter stay as they are.
void ResetWindowSystem() {
  System& s = Sys();
  std::vector<HWND> tops = s.topLevels;
  // Destroyed in the regular way so that handlers can clean up. This runs before the clearing
  // below, which removes whatever those handlers posted or created.
  for (HWND h : tops) DestroyWindow(h);
  s.wnds.clear();
  s.topLevels.clear();
  s.posted.clear();
  s.input.clear();
  s.timers.clear();
  s.focus = s.active = s.capture = nullptr;
  std::fill(std::begin(s.keyState), std::end(s.keyState), 0);
  std::fill(std::begin(s.asyncKeyState), std::end(s.asyncKeyState), 0);
  s.cursorPos = s.asyncCursorPos = TPoint();
  s.lastDown.valid = false;
  s.dblClickTime = 500;
  s.quit = false;
  s.dirty.clear();
  s.msgBoxAnswers.clear();
  s.msgBoxCalls.clear();
  s.msgBoxHandler = nullptr;
  s.track.reset();
}

}  // namespace plat
