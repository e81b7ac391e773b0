// The non-client area: the frame's pixels and WM_NCPAINT, the window DC, and
// the default printing of a window (WM_PRINT) and control colours.

#include "platform/windows/WinState.h"

#include <cairo.h>

#include <algorithm>

#include "platform/gdi/GdiCairo.h"

namespace plat {

namespace winsys {

namespace {

// The frame surface of the window's size, made or resized on demand; a new
// one starts with the default frame.
cairo_surface_t* FrameSurface(Wnd& w) {
  int cw = std::max(w.rect.Width(), 1), ch = std::max(w.rect.Height(), 1);
  if (w.frame && cairo_image_surface_get_width(w.frame) == cw && cairo_image_surface_get_height(w.frame) == ch)
    return w.frame;
  if (w.frame) cairo_surface_destroy(w.frame);
  w.frame = NewPixelStore(cw, ch);
  cairo_t* cr = cairo_create(w.frame);
  cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
  cairo_paint(cr);
  DrawNonClient(cr, w);
  cairo_destroy(cr);
  return w.frame;
}

}  // namespace

void DrawDefaultFrame(Wnd& w) {
  if (!w.frame) return;
  cairo_surface_t* s = FrameSurface(w);
  cairo_t* cr = cairo_create(s);
  DrawNonClient(cr, w);
  cairo_destroy(cr);
  MarkDirty(w);
}

void PaintFrameIfDue(HWND h) {
  Wnd* w = Find(h);
  if (!w || !w->ncDirty) return;
  w->ncDirty = false;
  if (w->ncKnownDefault || !VisibleChain(w)) return;
  w->ncDefault = false;
  bool drewBefore = w->ownFrame;
  w->ownFrame = false;
  SendMessage(h, WM_NCPAINT, 1, 0);
  if (!(w = Find(h))) return;
  // A window that left its frame to the default and never drew on it keeps
  // the frame drawn from its styles.
  if (w->ncDefault && !w->ownFrame && !drewBefore) w->ncKnownDefault = true;
  if (!w->ncDefault) w->ownFrame = true;
  MarkDirty(*w);
}

LRESULT DefControlColor(UINT msg, HDC dc) {
  bool face = msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORBTN || msg == WM_CTLCOLORDLG || msg == WM_CTLCOLORMSGBOX ||
              msg == WM_CTLCOLORSCROLLBAR;
  if (dc) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(face ? COLOR_BTNFACE : COLOR_WINDOW));
  }
  return reinterpret_cast<LRESULT>(GetSysColorBrush(face ? COLOR_BTNFACE : COLOR_WINDOW));
}

LRESULT DefPrint(HWND h, HDC dc, LPARAM flags) {
  Wnd* w = Find(h);
  if (!w || !dc) return 0;
  if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(h)) return 0;
  TRect c = ClientInWindow(*w);
  if (flags & PRF_NONCLIENT) {
    // The frame as shown: the window's own pixels, or the default frame.
    int cw = std::max(w->rect.Width(), 1), ch = std::max(w->rect.Height(), 1);
    cairo_surface_t* tmp = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cw, ch);
    cairo_t* cr = cairo_create(tmp);
    if (w->ownFrame && w->frame) {
      cairo_set_source_surface(cr, w->frame, 0, 0);
      cairo_paint(cr);
    } else {
      cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
      cairo_paint(cr);
      DrawNonClient(cr, *w);
    }
    cairo_destroy(cr);
    cairo_surface_flush(tmp);
    HDC src = CreateSurfaceDC(tmp);
    int saved = SaveDC(dc);
    ExcludeClipRect(dc, c.Left, c.Top, c.Right, c.Bottom);
    BitBlt(dc, 0, 0, cw, ch, src, 0, 0, SRCCOPY);
    RestoreDC(dc, saved);
    DeleteDC(src);
    cairo_surface_destroy(tmp);
  }
  if (flags & PRF_CLIENT) {
    int saved = SaveDC(dc);
    OffsetViewportOrgEx(dc, c.Left, c.Top, nullptr);
    IntersectClipRect(dc, 0, 0, c.Width(), c.Height());
    if (flags & PRF_ERASEBKGND) SendMessage(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    SendMessage(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), flags);
    RestoreDC(dc, saved);
  }
  if ((flags & PRF_CHILDREN) && (w = Find(h))) {
    std::vector<HWND> kids = w->children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      Wnd* k = Find(*it);
      if (!k || !(k->style & WS_VISIBLE)) continue;
      int saved = SaveDC(dc);
      OffsetViewportOrgEx(dc, c.Left + k->rect.Left, c.Top + k->rect.Top, nullptr);
      IntersectClipRect(dc, 0, 0, k->rect.Width(), k->rect.Height());
      SendMessage(*it, WM_PRINT, reinterpret_cast<WPARAM>(dc), flags & ~PRF_CHECKVISIBLE);
      RestoreDC(dc, saved);
    }
  }
  return 0;
}

}  // namespace winsys

using namespace winsys;

cairo_surface_t* GetWindowFrameSurface(HWND h) {
  Wnd* w = Find(h);
  if (!w) return nullptr;
  cairo_surface_t* s = FrameSurface(*w);
  w->ownFrame = true;
  w->ncKnownDefault = false;
  return s;
}

}  // namespace plat
