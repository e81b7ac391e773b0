// A window's own scroll bars: geometry, tracking with the mouse and the scroll-
// bar functions.

#include "platform/windows/WinState.h"

#include <cairo.h>

#include <algorithm>

namespace plat {

namespace winsys {

// ---- Scroll bar geometry (window coordinates) ----

int MaxScrollPos(const ScrollBarState& b) {
  // The last page must still fit: with max 99 and page 10 the highest position is 90. Pages 0 and
  // 1 both leave it at max.
  int m = b.max - std::max<int>(static_cast<int>(b.page) - 1, 0);
  return std::max(m, b.min);
}

// Fills the geometry in stages and returns early: an absent bar has only empty rectangles, and a
// bar that cannot scroll has arrows and a track but no thumb. Callers must check present and
// hasThumb before relying on the parts.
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
  // On a short bar the arrows share the length: 20 pixels give two arrows of 10 and an empty
  // track.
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
  // Both ends count, so 0..99 is 100 positions; 64 bits keep a very wide range from overflowing.
  long long range = static_cast<long long>(b.max) - b.min + 1;
  if (b.disabled || range <= 1 || (b.page > 0 && static_cast<long long>(b.page) >= range)) return g;
  // The thumb takes the page's share of the track, but at least 8 pixels: a track of 166 with page
  // 10 of range 100 gives 16. Without a page it has a fixed size, cut to the track.
  int thumbLen = b.page > 0 ? static_cast<int>(std::max<long long>(8, trackLen * static_cast<long long>(b.page) / range))
                            : std::min(kScrollSize, trackLen);
  if (thumbLen > trackLen || trackLen < 8) return g;
  int posRange = MaxScrollPos(b) - b.min;
  // During a drag the thumb follows trackPos, so it moves with the pointer even when the window
  // leaves pos alone until the release.
  int pos = b.tracking ? b.trackPos : b.pos;
  // With a track of 166, a thumb of 16 and positions 0..90, position 45 lands at 45 * 150 / 90 =
  // 75.
  int off = posRange > 0 ? static_cast<int>(static_cast<long long>(pos - b.min) * (trackLen - thumbLen) / posRange) : 0;
  // A range changed during a drag can leave trackPos outside it, since RealSetScrollInfo clamps
  // only pos.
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
  BarGeom g = GetBarGeom(w, bar);
  const ScrollBarState& b = w.bars[bar];
  bool vert = bar == SB_VERT;
  int trackLen = vert ? g.track.Height() : g.track.Width();
  int thumbLen = vert ? g.thumb.Height() : g.thumb.Width();
  int span = trackLen - thumbLen;
  int posRange = MaxScrollPos(b) - b.min;
  // The thumb has no room to move, and the division below would be by zero.
  if (span <= 0) return b.min;
  off = std::clamp(off, 0, span);
  // Half the span is added to round to the nearest position: offset 76 of span 150 over 90
  // positions gives 46, where plain division would give 45.
  return b.min + static_cast<int>((static_cast<long long>(off) * posRange + span / 2) / span);
}

void SendScroll(HWND h, int bar, int code, int pos) {
  // The message carries only the low 16 bits of the position, so 70000 arrives as 4464; the full
  // value can be read with SIF_TRACKPOS during a drag.
  SendMessage(h, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), 0);
}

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
    // Once the thumb has reached the pointer neither side matches and the paging stops; it does
    // not turn back if the pointer crosses to the other side.
    if ((t.part == SB_PAGEUP && before) || (t.part == SB_PAGEDOWN && after)) SendScroll(t.h, t.bar, t.part, 0);
  }
}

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
    // The line and page codes have the same values for left/right as for up/down, so one set
    // serves both bars.
    t.part = SB_LINEUP;
  } else if (PtInRect(g.arrow2, p)) {
    t.part = SB_LINEDOWN;
  } else if (g.hasThumb && PtInRect(g.thumb, p)) {
    t.part = SB_THUMBTRACK;
    // Remembers where on the thumb the press fell, so that this spot stays under the pointer and
    // the thumb does not jump on the first move.
    t.grabOffset = bar == SB_VERT ? p.Y - g.thumb.Top : p.X - g.thumb.Left;
    w->bars[bar].tracking = true;
    w->bars[bar].trackPos = w->bars[bar].pos;
  } else if (g.hasThumb && PtInRect(g.track, p)) {
    bool before = bar == SB_VERT ? p.Y < g.thumb.Top : p.X < g.thumb.Left;
    t.part = before ? SB_PAGEUP : SB_PAGEDOWN;
  } else {
    return;
  }
  t.nextRepeat = TestClock::Now() + 400;
  // Stored before the first step, so that the window's scroll handler already finds the part
  // reported as pressed by GetScrollBarInfo.
  Sys().track = t;
  if (t.part != SB_THUMBTRACK) BarTrackStep(*Sys().track);
}

void BarTrackMouse(MouseAction action, TPoint screenPt) {
  System& s = Sys();
  // A track must be in progress when this is called; the optional is read without a check.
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
    int along = t.bar == SB_VERT ? screenPt.Y - o.Y - g.track.Top : screenPt.X - o.X - g.track.Left;
    int pos = PosFromThumb(*w, t.bar, along - t.grabOffset);
    // Pointer moves that map to the same position send nothing, so the window hears of each change
    // once.
    if (pos != w->bars[t.bar].trackPos) {
      w->bars[t.bar].trackPos = pos;
      MarkDirty(*w);
      SendScroll(t.h, t.bar, SB_THUMBTRACK, pos);
    }
  } else if (action == MouseAction::Up) {
    // Copied out because t refers into the optional that is reset just below.
    HWND h = t.h;
    int bar = t.bar;
    int part = t.part;
    s.track.reset();
    if (part == SB_THUMBTRACK) {
      int pos = w->bars[bar].trackPos;
      SendScroll(h, bar, SB_THUMBPOSITION, pos);
      // The handler may have destroyed the window, so it is looked up again. The tracking flag is
      // cleared only now, so that the handler could still read the final trackPos.
      if (Wnd* w2 = Find(h)) {
        w2->bars[bar].tracking = false;
        MarkDirty(*w2);
      }
    }
    // Ends every kind of tracking, arrows and paging included, and comes after the final thumb
    // position.
    SendScroll(h, bar, SB_ENDSCROLL, 0);
  }
}

}  // namespace winsys

using namespace winsys;

// ============================================================================
// Scroll bars

int winsys::RealSetScrollInfo(HWND h, int bar, const SCROLLINFO* info, BOOL redraw) {
  Wnd* w = Find(h);
  if (!w || !info || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  ScrollBarState& b = w->bars[bar];
  if (info->fMask & SIF_RANGE) {
    b.min = info->nMin;
    // A reversed range collapses to the single position nMin.
    b.max = std::max(info->nMax, info->nMin);
  }
  if (info->fMask & SIF_PAGE) b.page = info->nPage;
  long long range = static_cast<long long>(b.max) - b.min + 1;
  // The page cannot exceed the range: page 500 on 0..99 becomes 100, which leaves 0 as the only
  // position.
  if (static_cast<long long>(b.page) > range) b.page = static_cast<UINT>(range);
  if (info->fMask & SIF_POS) b.pos = info->nPos;
  // Runs whether or not a position was passed, after range and page are settled: with 0..99 and a
  // new page of 10, an old position of 95 becomes 90.
  b.pos = std::clamp(b.pos, b.min, MaxScrollPos(b));
  if (info->fMask & (SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL)) {
    // A page covering the whole range needs no bar: on 0..99 a page of 99 still scrolls, one of
    // 100 does not.
    bool needed = b.max > b.min && (b.page == 0 || static_cast<long long>(b.page) <= static_cast<long long>(b.max) - b.min);
    DWORD flag = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    bool shown = (w->style & flag) != 0;
    // Measured before the style changes, because the default client rectangle depends on which
    // bars are shown.
    TSize before = ClientSize(*w);
    if (needed) {
      // A range that needs scrolling also lifts an earlier EnableScrollBar disable.
      b.disabled = false;
      if (!shown) w->style |= flag;
    } else if (info->fMask & SIF_DISABLENOSCROLL) {
      // Not needed: shown disabled rather than hidden.
      b.disabled = true;
      if (!shown) w->style |= flag;
    } else if (shown) {
      w->style &= ~flag;
    }
    if (shown != ((w->style & flag) != 0)) {
      ClientSizeChanged(*w, before);
      // The size change can reach the window's own code, which may destroy it, so the old pointer
      // must not be used again.
      if (!(w = Find(h))) return 0;
    }
  }
  if (redraw) InvalidateFrame(*w);
  return w->bars[bar].pos;
}

BOOL winsys::RealGetScrollInfo(HWND h, int bar, SCROLLINFO* info) {
  Wnd* w = Find(h);
  if (!w || !info || (bar != SB_HORZ && bar != SB_VERT)) return FALSE_;
  const ScrollBarState& b = w->bars[bar];
  // Only the fields asked for are written; the rest of the caller's structure stays as it was.
  if (info->fMask & SIF_RANGE) {
    info->nMin = b.min;
    info->nMax = b.max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = b.page;
  if (info->fMask & SIF_POS) info->nPos = b.pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b.tracking ? b.trackPos : b.pos;
  return TRUE_;
}

int winsys::RealSetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
  Wnd* w = Find(h);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  int old = w->bars[bar].pos;
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  // Goes through the public function, and so through the routine table, rather than straight to
  // RealSetScrollInfo.
  SetScrollInfo(h, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND h, int bar) {
  SCROLLINFO si;
  si.fMask = SIF_POS;
  // Failure gives 0, which cannot be told from a real position 0.
  return GetScrollInfo(h, bar, &si) ? si.nPos : 0;
}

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

BOOL ShowScrollBar(HWND h, int bar, BOOL show) {
  Wnd* w = Find(h);
  if (!w) return FALSE_;
  TSize before = ClientSize(*w);
  // An unknown bar value gives no flags, so the style stays as it is and the call still succeeds.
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
  // One flag covers the whole bar, so every value but ESB_DISABLE_BOTH enables it, including those
  // naming a single arrow.
  auto apply = [&](int b) { w->bars[b].disabled = arrows == ESB_DISABLE_BOTH; };
  if (bar == SB_VERT || bar == SB_BOTH) apply(SB_VERT);
  if (bar == SB_HORZ || bar == SB_BOTH) apply(SB_HORZ);
  InvalidateFrame(*w);
  return TRUE_;
}

bool IsScrollBarShown(HWND h, int bar) {
  Wnd* w = Find(h);
  if (!w) return false;
  // Tests the style bit alone: a hidden window can still answer true.
  return (w->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

BOOL GetScrollBarInfo(HWND h, LONG idObject, SCROLLBARINFO* info) {
  Wnd* w = Find(h);
  if (!w || !info || (idObject != OBJID_VSCROLL && idObject != OBJID_HSCROLL)) return FALSE_;
  int bar = idObject == OBJID_VSCROLL ? SB_VERT : SB_HORZ;
  bool vert = bar == SB_VERT;
  // Built apart and copied out at the end, so a failed call leaves the caller's structure
  // untouched.
  SCROLLBARINFO r;
  r.cbSize = info->cbSize;
  BarGeom g = GetBarGeom(*w, bar);
  const ScrollBarState& b = w->bars[bar];
  if (!g.present) {
    // Where the bar would be: along the client area's edge.
    TRect c = ClientInWindow(*w);
    g.bar = vert ? TRect(c.Right, c.Top, c.Right + kScrollSize, c.Bottom)
                 : TRect(c.Left, c.Bottom, c.Right, c.Bottom + kScrollSize);
    r.rgstate[0] = STATE_SYSTEM_INVISIBLE;
  } else if (b.disabled) {
    r.rgstate[0] = STATE_SYSTEM_UNAVAILABLE;
  }
  // Added to the state already set, so a disabled bar in a hidden window reports both.
  if (!VisibleChain(w)) r.rgstate[0] |= STATE_SYSTEM_INVISIBLE;
  TPoint o = WindowOrigin(*w);
  r.rcScrollBar = TRect(o.X + g.bar.Left, o.Y + g.bar.Top, o.X + g.bar.Right, o.Y + g.bar.Bottom);
  r.dxyLineButton = vert ? g.arrow1.Height() : g.arrow1.Width();
  if (g.hasThumb) {
    // Measured from the start of the bar, first arrow included, not in screen coordinates: a 17
    // pixel arrow and a thumb offset of 75 give 92.
    r.xyThumbTop = vert ? g.thumb.Top - g.bar.Top : g.thumb.Left - g.bar.Left;
    r.xyThumbBottom = vert ? g.thumb.Bottom - g.bar.Top : g.thumb.Right - g.bar.Left;
  } else {
    r.rgstate[3] = STATE_SYSTEM_INVISIBLE;
  }
  const auto& t = Sys().track;
  if (t && t->h == h && t->bar == bar) {
    // The state entries run along the bar: 0 the bar itself, 1 and 5 the arrows, 2 and 4 the track
    // before and after the thumb, 3 the thumb.
    int part = t->part == SB_LINEUP ? 1 : t->part == SB_PAGEUP ? 2 : t->part == SB_THUMBTRACK ? 3
             : t->part == SB_PAGEDOWN ? 4 : t->part == SB_LINEDOWN ? 5 : 0;
    if (part) r.rgstate[part] |= STATE_SYSTEM_PRESSED;
  }
  *info = r;
  return TRUE_;
}

}  // namespace plat
