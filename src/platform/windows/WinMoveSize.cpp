// The move and size loop of windows: a left press where WM_NCHITTEST answers
// HTCAPTION or one of the eight sizing codes lets the pointer move the
// window or drag that border (or corner), until the button is released.

#include "platform/windows/WinState.h"

#include <algorithm>

namespace plat {

namespace winsys {

namespace {

// The window's rectangle in its parent's client coordinates (the screen for
// a top-level window).
TRect PlaceInParent(HWND h) {
  TRect r;
  GetWindowRect(h, &r);
  if (HWND parent = GetParent(h)) {
    TPoint pts[2] = {TPoint(r.Left, r.Top), TPoint(r.Right, r.Bottom)};
    MapWindowPoints(nullptr, parent, pts, 2);
    r = TRect(pts[0].X, pts[0].Y, pts[1].X, pts[1].Y);
  }
  return r;
}

bool MovesOrSizes(LRESULT hit) { return hit == HTCAPTION || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT); }

// The rectangle the loop gives for a pointer moved by (dx, dy): the caption
// moves the whole window, a border moves its own edges only, and a window is
// never made narrower or lower than one pixel (the opposite edge stays).
TRect Track(const MoveSizeTrack& t, int dx, int dy) {
  TRect r = t.startRect;
  if (t.hit == HTCAPTION) {
    return TRect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
  }
  bool left = t.hit == HTLEFT || t.hit == HTTOPLEFT || t.hit == HTBOTTOMLEFT;
  bool right = t.hit == HTRIGHT || t.hit == HTTOPRIGHT || t.hit == HTBOTTOMRIGHT;
  bool top = t.hit == HTTOP || t.hit == HTTOPLEFT || t.hit == HTTOPRIGHT;
  bool bottom = t.hit == HTBOTTOM || t.hit == HTBOTTOMLEFT || t.hit == HTBOTTOMRIGHT;
  if (left) r.Left = std::min(r.Left + dx, r.Right - 1);
  if (right) r.Right = std::max(r.Right + dx, r.Left + 1);
  if (top) r.Top = std::min(r.Top + dy, r.Bottom - 1);
  if (bottom) r.Bottom = std::max(r.Bottom + dy, r.Top + 1);
  return r;
}

void Place(HWND h, const TRect& r) {
  SetWindowPos(h, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void End(bool restore) {
  System& s = Sys();
  if (!s.moveSize) return;
  MoveSizeTrack t = *s.moveSize;
  s.moveSize.reset();
  if (!Find(t.h)) return;
  if (restore) Place(t.h, t.startRect);
  if (Find(t.h)) SendMessage(t.h, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace

void StartMoveSize(HWND h, LRESULT hit, TPoint screenPt) {
  System& s = Sys();
  if (!Find(h) || !MovesOrSizes(hit) || s.moveSize || s.track) return;
  MoveSizeTrack t;
  t.h = h;
  t.hit = hit;
  t.start = screenPt;
  t.startRect = PlaceInParent(h);
  s.moveSize = t;
  SendMessage(h, WM_ENTERSIZEMOVE, 0, 0);
  if (!Find(h)) s.moveSize.reset();
}

void MoveSizeMouse(MouseAction action, TPoint screenPt) {
  System& s = Sys();
  if (!s.moveSize) return;
  if (!Find(s.moveSize->h)) {
    s.moveSize.reset();
    return;
  }
  if (action == MouseAction::Move || action == MouseAction::Up) {
    MoveSizeTrack t = *s.moveSize;
    TRect r = Track(t, screenPt.X - t.start.X, screenPt.Y - t.start.Y);
    if (r != PlaceInParent(t.h)) Place(t.h, r);
  }
  if (action == MouseAction::Up) End(false);
}

void CancelMoveSize() { End(true); }

}  // namespace winsys

}  // namespace plat
