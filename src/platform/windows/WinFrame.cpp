// The non-client area: the frame's pixels and WM_NCPAINT, the window DC, and
// the default printing of a window (WM_PRINT) and control colours.

#include "platform/windows/WinState.h"

#include <cairo.h>

#include <algorithm>

#include "platform/gdi/GdiCairo.h"

namespace plat {

namespace winsys {

namespace {

// A client surface that lives inside its window's frame surface holds a
// reference to that frame under this key.
cairo_user_data_key_t frameOfClientKey;

void ReleaseFrame(void* frame) { cairo_surface_destroy(static_cast<cairo_surface_t*>(frame)); }

// Whether the client rectangle can live inside a frame of cw x ch: inside
// it, not empty, and leaving some frame around it.
bool ClientFitsFrame(const TRect& c, int cw, int ch) {
  return c.Left >= 0 && c.Top >= 0 && c.Right <= cw && c.Bottom <= ch && c.Width() > 0 && c.Height() > 0 &&
         !(c.Left == 0 && c.Top == 0 && c.Right == cw && c.Bottom == ch);
}

bool InFrame(cairo_surface_t* client) {
  return client && cairo_surface_get_user_data(client, &frameOfClientKey) != nullptr;
}

// Whether the client surface is the frame's pixels at the client rectangle.
bool ClientAt(const Wnd& w, const TRect& c) {
  if (!w.surface || cairo_surface_get_user_data(w.surface, &frameOfClientKey) != w.frame) return false;
  unsigned char* base = cairo_image_surface_get_data(w.frame);
  const int stride = cairo_image_surface_get_stride(w.frame);
  return cairo_image_surface_get_data(w.surface) == base + std::ptrdiff_t(c.Top) * stride + std::ptrdiff_t(c.Left) * 4 &&
         cairo_image_surface_get_width(w.surface) == c.Width() && cairo_image_surface_get_height(w.surface) == c.Height();
}

}  // namespace

// The frame and the client of a window that paints its own frame share one
// store, as one window's pixels do on the screen: the client surface is the
// frame's pixels at the client rectangle. The frame is made or resized to
// the window's size (a new one starts with the default frame, an unchanged
// size keeps its pixels); the client keeps its pixels from its top left as
// SyncSurface keeps them, and what it newly covers starts white.
void SyncFrameAndClient(Wnd& w) {
  const int cw = std::max(w.rect.Width(), 1), ch = std::max(w.rect.Height(), 1);
  const TRect c = ClientInWindow(w);
  const bool fits = ClientFitsFrame(c, cw, ch);
  const bool sized =
      w.frame && cairo_image_surface_get_width(w.frame) == cw && cairo_image_surface_get_height(w.frame) == ch;
  const int ow = std::max(c.Width(), 1), oh = std::max(c.Height(), 1);
  const bool ownClientFits = w.surface && !InFrame(w.surface) && cairo_image_surface_get_width(w.surface) == ow &&
                             cairo_image_surface_get_height(w.surface) == oh;
  if (sized && (fits ? ClientAt(w, c) : ownClientFits)) return;
  // A client DC (GetDC, a paint's, a control's canvas) draws on the client
  // store it was made on until it is released: while one is out and the
  // client keeps its size, the client stays apart and only a frame of the
  // wrong size is made anew; the client moves into the frame at a sync
  // after the DC has gone.
  const bool clientHeld = w.surface && cairo_surface_get_reference_count(w.surface) > 1 &&
                          cairo_image_surface_get_width(w.surface) == ow &&
                          cairo_image_surface_get_height(w.surface) == oh;
  if (sized && clientHeld) return;
  cairo_surface_t* oldFrame = w.frame;
  cairo_surface_t* oldClient = w.surface;
  // Always a new store: the client's old pixels are read from the old one
  // while the new one is written.
  cairo_surface_t* frame = NewPixelStore(cw, ch);
  if (!HoldsPixels(frame)) {
    // A frame larger than a store can be: the window keeps no frame store
    // (the window DC finds none and the default frame is composed), and the
    // client keeps a store of its own, made once, not anew at every sync.
    cairo_surface_destroy(frame);
    w.frame = nullptr;
    if (oldFrame) cairo_surface_destroy(oldFrame);  // a client in it holds it until replaced
    SyncClientStore(w);
    return;
  }
  cairo_t* cr = cairo_create(frame);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  if (sized) {
    cairo_set_source_surface(cr, oldFrame, 0, 0);
    cairo_paint(cr);
  } else {
    cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    DrawNonClient(cr, w);
  }
  cairo_destroy(cr);
  cairo_surface_flush(frame);
  w.frame = frame;
  if (clientHeld || (!fits && ownClientFits)) {
    if (oldFrame) cairo_surface_destroy(oldFrame);
    return;
  }
  cairo_surface_t* client = nullptr;
  if (fits) {
    const int stride = cairo_image_surface_get_stride(frame);
    unsigned char* at = cairo_image_surface_get_data(frame) + std::ptrdiff_t(c.Top) * stride + std::ptrdiff_t(c.Left) * 4;
    client = cairo_image_surface_create_for_data(at, CAIRO_FORMAT_RGB24, c.Width(), c.Height(), stride);
    if (cairo_surface_set_user_data(client, &frameOfClientKey, cairo_surface_reference(frame), &ReleaseFrame) !=
        CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(frame);
      cairo_surface_destroy(client);
      client = nullptr;
    }
  }
  if (!client) client = NewPixelStore(ow, oh);
  cr = cairo_create(client);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  if (HoldsPixels(oldClient)) {
    cairo_set_source_surface(cr, oldClient, 0, 0);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  cairo_surface_mark_dirty(client);
  w.surface = client;
  if (oldClient) cairo_surface_destroy(oldClient);
  if (oldFrame) cairo_surface_destroy(oldFrame);
}

std::vector<TRect> FrameOnlyRects(const Wnd& w) {
  std::vector<TRect> out;
  if (!w.frame || !w.surface || cairo_surface_get_user_data(w.surface, &frameOfClientKey) != w.frame) return out;
  const int cw = cairo_image_surface_get_width(w.frame), ch = cairo_image_surface_get_height(w.frame);
  const TRect c = ClientInWindow(w);
  for (const TRect& r : {TRect(0, 0, cw, c.Top), TRect(0, c.Bottom, cw, ch), TRect(0, c.Top, c.Left, c.Bottom),
                         TRect(c.Right, c.Top, cw, c.Bottom)})
    if (!r.IsEmpty()) out.push_back(r);
  return out;
}

namespace {

// The frame surface of the window's size, made or resized on demand; a new
// one starts with the default frame.
cairo_surface_t* FrameSurface(Wnd& w) {
  SyncFrameAndClient(w);
  return w.frame;
}

}  // namespace

void DrawDefaultFrame(Wnd& w) {
  if (!w.frame) return;
  cairo_surface_t* s = FrameSurface(w);
  cairo_t* cr = cairo_create(s);
  // Where the client's pixels share the store, the default frame (a border
  // over the window's edge, which a client of the window's own making may
  // reach) draws only around them, as it stays under them on the screen.
  const std::vector<TRect> around = FrameOnlyRects(w);
  for (const TRect& r : around) cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
  if (!around.empty()) cairo_clip(cr);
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
    if (w->ownFrame && HoldsPixels(w->frame)) {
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

std::vector<TRect> WindowDCFrameOnly(HWND h) {
  Wnd* w = Find(h);
  return w ? FrameOnlyRects(*w) : std::vector<TRect>{};
}

cairo_surface_t* GetWindowFrameSurface(HWND h) {
  Wnd* w = Find(h);
  if (!w) return nullptr;
  cairo_surface_t* s = FrameSurface(*w);
  w->ownFrame = true;
  w->ncKnownDefault = false;
  return s;
}

}  // namespace plat
