/*
 * Shows the window layer's top-level windows on an X display and feeds X events back as injected
 * input. Calls such as WindowShown and WindowMoved carry changes out to the server, while
 * PollEvents passes incoming events through the input method to HandleEvent. FWindows links each
 * window handle to its X window, surface and input context, and most methods do nothing for a
 * handle that is not in it. Windows are composed to pixels first and then copied to the display.
 * ShowMessageBox stands apart, with a window and an event loop of its own on the same connection.
 */
#include "platform/hosts/X11Host.h"

// Before Xlib: its macros (None, Bool) would clash with the drawing layer's names.
#include "platform/gdi/GdiInternal.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/system/Exceptions.h"
#include "platform/windows/ShellApi.h"
#include "platform/windows/Ime.h"

namespace plat {

// One shown top-level window. The X window, surface and input context belong to this record but
// have no destructor here, so whoever erases it must release them first.
struct X11Host::Win {
  HWND h = nullptr;
  ::Window xw = 0;
  cairo_surface_t* surface = nullptr;
  XIC ic = nullptr;
  bool spot = false;  // the input method places its composition at our spot
  // The size last sent to or reported by the server; a differing size in an event or a window
  // rectangle is what triggers a resize.
  int w = 0;
  int hgt = 0;
  bool mapped = false;
  bool popup = false;  // override-redirect: placed by us, never focused
  // The request number of our last move or resize: a ConfigureNotify the
  // server made before it tells a size the window no longer has.
  unsigned long sizeSerial = 0;
};

namespace {

// The largest side cairo gives a surface (an X window may be larger): a
// window's X surface and its composed pixels cover at most this much.
int StoreSide(int side) { return std::clamp(side, 1, 32767); }

Display* D(void* p) { return static_cast<Display*>(p); }

// Takes the unshifted key symbol and returns the virtual key, or 0 when there is none. Symbols
// that share a key on a US keyboard, such as semicolon and colon, give the same code.
int VkFromKeysym(KeySym ks) {
  if (ks >= XK_a && ks <= XK_z) return static_cast<int>('A' + (ks - XK_a));
  if (ks >= XK_A && ks <= XK_Z) return static_cast<int>('A' + (ks - XK_A));
  if (ks >= XK_0 && ks <= XK_9) return static_cast<int>('0' + (ks - XK_0));
  if (ks >= XK_KP_0 && ks <= XK_KP_9) return VK_NUMPAD0 + static_cast<int>(ks - XK_KP_0);
  if (ks >= XK_F1 && ks <= XK_F12) return VK_F1 + static_cast<int>(ks - XK_F1);
  switch (ks) {
    case XK_Left: case XK_KP_Left: return VK_LEFT;
    case XK_Right: case XK_KP_Right: return VK_RIGHT;
    case XK_Up: case XK_KP_Up: return VK_UP;
    case XK_Down: case XK_KP_Down: return VK_DOWN;
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Delete: case XK_KP_Delete: return VK_DELETE;
    case XK_Insert: case XK_KP_Insert: return VK_INSERT;
    case XK_Home: case XK_KP_Home: return VK_HOME;
    case XK_End: case XK_KP_End: return VK_END;
    case XK_Prior: case XK_KP_Prior: return VK_PRIOR;
    case XK_Next: case XK_KP_Next: return VK_NEXT;
    case XK_space: return VK_SPACE;
    case XK_Shift_L: case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L: case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return VK_MENU;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_Num_Lock: return VK_NUMLOCK;
    case XK_Scroll_Lock: return VK_SCROLL;
    case XK_Pause: return VK_PAUSE;
    case XK_Menu: return VK_APPS;
    case XK_KP_Add: return VK_ADD;
    case XK_KP_Subtract: return VK_SUBTRACT;
    case XK_KP_Multiply: return VK_MULTIPLY;
    case XK_KP_Divide: return VK_DIVIDE;
    case XK_KP_Decimal: return VK_DECIMAL;
    case XK_semicolon: case XK_colon: return VK_OEM_1;
    case XK_equal: case XK_plus: return VK_OEM_PLUS;
    case XK_comma: case XK_less: return VK_OEM_COMMA;
    case XK_minus: case XK_underscore: return VK_OEM_MINUS;
    case XK_period: case XK_greater: return VK_OEM_PERIOD;
    case XK_slash: case XK_question: return VK_OEM_2;
    case XK_grave: case XK_asciitilde: return VK_OEM_3;
    case XK_bracketleft: case XK_braceleft: return VK_OEM_4;
    case XK_backslash: case XK_bar: return VK_OEM_5;
    case XK_bracketright: case XK_braceright: return VK_OEM_6;
    case XK_apostrophe: case XK_quotedbl: return VK_OEM_7;
  }
  // Layouts that have these symbols unshifted still need a key: the digit below the symbol on a US
  // keyboard. The table follows the symbol order from '!' to ')', so '&', five places after '!',
  // gives '7'. The quote entries keep the positions aligned, as the switch has already handled
  // both quotes.
  if (ks >= XK_exclam && ks <= XK_parenright) {
    static const int shifted[] = {'1', VK_OEM_7, '3', '4', '5', '7', VK_OEM_7, '9', '0'};
    return shifted[ks - XK_exclam];
  }
  return 0;
}

// Picks the nearest glyph of the standard X cursor font; unknown shapes become the arrow.
unsigned int XCursorShape(int shape) {
  switch (shape) {
    case IDC_IBEAM: return XC_xterm;
    case IDC_WAIT: return XC_watch;
    case IDC_CROSS: return XC_crosshair;
    case IDC_UPARROW: return XC_sb_up_arrow;
    case IDC_SIZENWSE: return XC_bottom_right_corner;
    case IDC_SIZENESW: return XC_bottom_left_corner;
    case IDC_SIZEWE: return XC_sb_h_double_arrow;
    case IDC_SIZENS: return XC_sb_v_double_arrow;
    case IDC_SIZEALL: return XC_fleur;
    case IDC_NO: return XC_X_cursor;
    case IDC_HAND: return XC_hand2;
    case IDC_APPSTARTING: return XC_watch;
    case IDC_HELP: return XC_question_arrow;
    default: return XC_left_ptr;
  }
}

}  // namespace

// Only tries the connection and closes it again, so a later constructor call opens its own.
bool X11Host::Available(const char* displayName) {
  Display* d = XOpenDisplay(displayName);
  if (!d) return false;
  XCloseDisplay(d);
  return true;
}

X11Host::X11Host(const char* displayName) {
  Display* d = XOpenDisplay(displayName);
  if (!d) {
    // A null name makes Xlib use DISPLAY, so the message names whichever of the two was tried.
    const char* env = displayName ? displayName : std::getenv("DISPLAY");
    throw EOSError(u"Cannot open the X display " + Utf8ToUnicode(env && *env ? env : "(DISPLAY is not set)"));
  }
  FDisplay = d;
  FWmDeleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  // Called with null, setlocale only asks for the current locale. The modifiers select the input
  // method and must be set before XOpenIM.
  if (setlocale(LC_CTYPE, nullptr) && XSupportsLocale()) XSetLocaleModifiers("");
  // This may be null when no input method runs; windows then get no input context and keys are
  // read with XLookupString.
  FIM = XOpenIM(d, nullptr, nullptr, nullptr);
}

X11Host::~X11Host() {
  // The host is detached first, so the window layer no longer calls it while its windows go.
  // Contexts and surfaces are released before the X window they refer to, the input method after
  // its contexts, and the connection last.
  Uninstall();
  for (auto& [h, w] : FWindows) {
    if (w->ic) XDestroyIC(w->ic);
    if (w->surface) cairo_surface_destroy(w->surface);
    if (w->xw) XDestroyWindow(D(FDisplay), w->xw);
  }
  FWindows.clear();
  if (FIM) XCloseIM(static_cast<XIM>(FIM));
  XCloseDisplay(D(FDisplay));
}

void X11Host::Install() {
  if (FInstalled) return;
  FInstalled = true;
  TestClock::SetRealTime(true);
  Display* d = D(FDisplay);
  int scr = DefaultScreen(d);
  SetScreenSize(DisplayWidth(d, scr), DisplayHeight(d, scr));
  // The screen size is set before the host, so windows shown through it already see the real
  // display's measures.
  SetWindowHost(this);
  // Windows already shown get their X windows now.
  for (HWND t : GetTopLevelWindows())
    if (IsWindowVisible(t)) WindowShown(t, true);
}

void X11Host::Uninstall() {
  if (!FInstalled) return;
  FInstalled = false;
  // A host set after this one stays in place. The X windows live on until the destructor.
  if (GetWindowHost() == this) SetWindowHost(nullptr);
}

unsigned long X11Host::XWindowOf(HWND h) const {
  auto it = FWindows.find(h);
  return it == FWindows.end() ? 0 : it->second->xw;
}

// Searches all records, which is fine for a handful of windows; null means the X window is not one
// of ours, as with the message box.
X11Host::Win* X11Host::FindByX(unsigned long xw) {
  for (auto& [h, w] : FWindows)
    if (w->xw == xw) return w.get();
  return nullptr;
}

void X11Host::EnsureWindow(HWND h) {
  // Calling this again for a known handle changes nothing, so WindowShown can call it each time.
  if (FWindows.count(h)) return;
  Display* d = D(FDisplay);
  TRect r;
  GetWindowRect(h, &r);
  auto w = std::make_unique<Win>();
  w->h = h;
  // X refuses windows with a zero side, so an empty window still gets one pixel.
  w->w = std::max(r.Width(), 1);
  w->hgt = std::max(r.Height(), 1);
  int scr = DefaultScreen(d);
  XSetWindowAttributes attrs;
  attrs.background_pixel = WhitePixel(d, scr);
  attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                     KeyReleaseMask | FocusChangeMask | StructureNotifyMask;
  // Popups without a caption (menus, drop-down lists, palettes) are placed
  // by us, on top, and never given the focus: the window manager leaves them
  // alone.
  DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
  // WS_CAPTION is made of two bits, one of them the border bit. Comparing the whole value keeps a
  // popup that only has a border from counting as captioned.
  bool popup = (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION;
  attrs.override_redirect = popup ? True : False;
  w->popup = popup;
  w->xw = XCreateWindow(d, RootWindow(d, scr), r.Left, r.Top, w->w, w->hgt, 0, CopyFromParent, InputOutput,
                        CopyFromParent, CWBackPixel | CWEventMask | CWOverrideRedirect, &attrs);
  Atom protocols[] = {static_cast<Atom>(FWmDeleteWindow)};
  // With this protocol the close button sends a ClientMessage, which HandleEvent turns into
  // WM_CLOSE; without it a window manager may cut the whole connection.
  XSetWMProtocols(d, w->xw, protocols, 1);
  XSizeHints hints;
  std::memset(&hints, 0, sizeof hints);
  hints.flags = PPosition | PSize;
  hints.x = r.Left;
  hints.y = r.Top;
  hints.width = w->w;
  hints.height = w->hgt;
  XSetWMNormalHints(d, w->xw, &hints);
  // An owned window (a tool window of its owner) stays with its owner.
  if (HWND owner = GetWindow(h, GW_OWNER)) {
    // The hint needs the owner's X window, so it is set only when the owner is already in the
    // table.
    auto o = FWindows.find(owner);
    if (o != FWindows.end()) XSetTransientForHint(d, w->xw, o->second->xw);
  }
  w->surface = cairo_xlib_surface_create(d, w->xw, DefaultVisual(d, scr), StoreSide(w->w), StoreSide(w->hgt));
  if (FIM) {
    // Over-the-spot composition when the input method offers it.
    XIMStyles* styles = nullptr;
    bool spot = false;
    // XGetIMValues returns null on success, hence the negation.
    if (!XGetIMValues(static_cast<XIM>(FIM), XNQueryInputStyle, &styles, nullptr) && styles) {
      for (int i = 0; i < styles->count_styles; ++i)
        if (styles->supported_styles[i] == (XIMPreeditPosition | XIMStatusNothing)) spot = true;
      XFree(styles);
    }
    if (spot) {
      // The spot starts at the window's origin; FollowInputMethod moves it to the caret before
      // keys are filtered.
      XPoint origin{0, 0};
      XVaNestedList attrs = XVaCreateNestedList(0, XNSpotLocation, &origin, nullptr);
      w->ic = XCreateIC(static_cast<XIM>(FIM), XNInputStyle, XIMPreeditPosition | XIMStatusNothing, XNClientWindow,
                        w->xw, XNFocusWindow, w->xw, XNPreeditAttributes, attrs, nullptr);
      XFree(attrs);
      w->spot = w->ic != nullptr;
    }
    // Reached when the style is not offered and also when creating that context failed; the input
    // method then shows its composition in its own place.
    if (!w->ic)
      w->ic = XCreateIC(static_cast<XIM>(FIM), XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                        w->xw, XNFocusWindow, w->xw, nullptr);
  }
  // The record must be in the table before the next two calls, since both look the handle up
  // there.
  FWindows[h] = std::move(w);
  WindowTextChanged(h);
  if (HasWindowRegion(h)) WindowShaped(h);
}

void X11Host::WindowShaped(HWND h) {
  auto it = FWindows.find(h);
  if (it == FWindows.end()) return;
  Display* d = D(FDisplay);
  int event = 0, error = 0;
  // Without the shape extension the window simply stays rectangular.
  if (!XShapeQueryExtension(d, &event, &error)) return;
  if (!HasWindowRegion(h)) {
    // An empty mask removes any earlier shape and gives back the full rectangle.
    XShapeCombineMask(d, it->second->xw, ShapeBounding, 0, 0, None, ShapeSet);
  } else {
    std::vector<XRectangle> rects;
    for (const TRect& r : GetWindowRegionRects(h))
      rects.push_back(XRectangle{static_cast<short>(r.Left), static_cast<short>(r.Top),
                                 static_cast<unsigned short>(r.Width()), static_cast<unsigned short>(r.Height())});
    // YXBanded promises the server that the rectangles are sorted in horizontal bands.
    // GetWindowRegionRects has to deliver them in that order, as the server may reject or misdraw
    // others.
    XShapeCombineRectangles(d, it->second->xw, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                            ShapeSet, YXBanded);
  }
  XFlush(d);
}

void X11Host::WindowDestroyed(HWND h) {
  auto it = FWindows.find(h);
  if (it == FWindows.end()) return;
  Win* w = it->second.get();
  if (w->ic) XDestroyIC(w->ic);
  if (w->surface) cairo_surface_destroy(w->surface);
  XDestroyWindow(D(FDisplay), w->xw);
  // The record dies here, so w must not be used after this line.
  FWindows.erase(it);
  XFlush(D(FDisplay));
}

void X11Host::WindowShown(HWND h, bool shown) {
  // Child windows get no X window; they appear in the pixels composed for their top-level window.
  if (GetParent(h)) return;
  if (shown) {
    EnsureWindow(h);
    Win* w = FWindows[h].get();
    if (!w->mapped) {
      XMapRaised(D(FDisplay), w->xw);
      // Set before PresentWindow is called, which skips windows that are not mapped.
      w->mapped = true;
    }
    PresentWindow(h);
  } else {
    auto it = FWindows.find(h);
    if (it != FWindows.end() && it->second->mapped) {
      // Hiding only unmaps: the X window, surface and input context are kept for the next show.
      XUnmapWindow(D(FDisplay), it->second->xw);
      it->second->mapped = false;
    }
  }
  XFlush(D(FDisplay));
}

void X11Host::WindowMoved(HWND h) {
  auto it = FWindows.find(h);
  if (it == FWindows.end()) return;
  Win* w = it->second.get();
  TRect r;
  GetWindowRect(h, &r);
  if (r.Width() != w->w || r.Height() != w->hgt) {
    w->w = std::max(r.Width(), 1);
    w->hgt = std::max(r.Height(), 1);
    // Cairo does not notice that an X window changed size, so the surface is told separately.
    cairo_xlib_surface_set_size(w->surface, StoreSide(w->w), StoreSide(w->hgt));
  }
  // NextRequest gives the number the following call will carry, so no other request may come
  // between the two lines. If the move is request 500, an event with serial 499 is stale and one
  // with 500 is not.
  w->sizeSerial = NextRequest(D(FDisplay));
  XMoveResizeWindow(D(FDisplay), w->xw, r.Left, r.Top, w->w, w->hgt);
}

void X11Host::WindowTextChanged(HWND h) {
  auto it = FWindows.find(h);
  if (it == FWindows.end()) return;
  Display* d = D(FDisplay);
  std::string title = UnicodeToUtf8(GetWindowTextW(h));
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  // The title is set twice: as UTF-8 in the property current window managers read, and through
  // XStoreName for those that know only the older one.
  XChangeProperty(d, it->second->xw, netName, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  XStoreName(d, it->second->xw, title.c_str());
}

void X11Host::CursorChanged(HCURSOR cursor) {
  Display* d = D(FDisplay);
  Cursor c = XCreateFontCursor(d, XCursorShape(GetCursorShape(cursor)));
  for (auto& [h, w] : FWindows) XDefineCursor(d, w->xw, c);
  // The server keeps the cursor for as long as a window uses it, so our reference can go at once.
  XFreeCursor(d, c);
}

void X11Host::PresentWindow(HWND h) {
  auto it = FWindows.find(h);
  if (it == FWindows.end() || !it->second->mapped) return;
  Win* w = it->second.get();
  // No screen is wider or taller than a store can be: the part of a larger
  // window a screen can show.
  cairo_surface_t* s = ComposeWindowPart(h, TRect(0, 0, StoreSide(w->w), StoreSide(w->hgt)));
  if (!s) return;
  cairo_t* cr = cairo_create(w->surface);
  // The source operator replaces the old pixels instead of blending over them, whatever alpha the
  // composed picture has.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(w->surface);
  cairo_surface_destroy(s);
}

// The list from TakeDirtyTopLevels is dropped: the call serves only to empty it, since the loop
// repaints every mapped window anyway.
void X11Host::Present() {
  // Drawing through long-lived device contexts does not always report
  // itself, so every shown window is refreshed.
  TakeDirtyTopLevels();
  for (auto& [h, w] : FWindows)
    if (w->mapped && IsWindow(h)) PresentWindow(h);
  XFlush(D(FDisplay));
}

// Before a key reaches the input method: composition only in a focused
// window whose input-method mode allows it, with the composition window at
// the system caret when the input method places it (over-the-spot style).
void X11Host::FollowInputMethod(Win* w) {
  if (!w || !w->ic) return;
  HWND focus = GetFocus();
  if (!ImeOpenFor(focus)) {
    // Without the context's focus the input method composes nothing, and keys arrive as plain
    // keys.
    XUnsetICFocus(w->ic);
    return;
  }
  XSetICFocus(w->ic);
  CaretInfo caret = GetCaretInfo();
  if (!w->spot || !caret.owner) return;
  // The caret's bottom left corner goes from its owner's client area to the screen and then to
  // this window: screen point (310, 245) with the window at (300, 200) gives the spot (10, 45).
  TPoint p(caret.rect.Left, caret.rect.Bottom);
  ClientToScreen(caret.owner, &p);
  TRect r;
  GetWindowRect(w->h, &r);
  XPoint spot{static_cast<short>(p.X - r.Left), static_cast<short>(p.Y - r.Top)};
  XVaNestedList attrs = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
  XSetICValues(w->ic, XNPreeditAttributes, attrs, nullptr);
  XFree(attrs);
}

void X11Host::PollEvents() {
  Display* d = D(FDisplay);
  while (XPending(d)) {
    XEvent ev;
    XNextEvent(d, &ev);
    // The spot and the context's focus must be right before XFilterEvent, which is where the input
    // method sees the key.
    if (ev.type == KeyPress) FollowInputMethod(FindByX(ev.xany.window));
    // True means the input method took the event for itself; handling it too would enter the key
    // twice.
    if (XFilterEvent(&ev, None)) continue;
    HandleEvent(&ev);
  }
}

void X11Host::HandleEvent(void* event) {
  XEvent& ev = *static_cast<XEvent*>(event);
  Win* w = FindByX(ev.xany.window);
  // Events can still arrive for a window that has been destroyed, and are dropped here.
  if (!w) return;
  HWND h = w->h;
  TRect r;
  GetWindowRect(h, &r);
  switch (ev.type) {
    case Expose:
      // The count tells how many Expose events follow in the same run. The whole window is
      // redrawn, so once at the last one is enough.
      if (ev.xexpose.count == 0) PresentWindow(h);
      break;
    case ButtonPress:
    case ButtonRelease: {
      // Event coordinates are relative to the X window, whose origin is the window rectangle's
      // corner; input is injected in screen coordinates.
      TPoint p(r.Left + ev.xbutton.x, r.Top + ev.xbutton.y);
      unsigned b = ev.xbutton.button;
      if (b == 4 || b == 5) {
        // X reports the wheel as buttons 4 (up) and 5 (down), with a press and a release for each
        // notch. Only the press counts, or every notch would scroll twice.
        if (ev.type == ButtonPress) InjectMouse(MouseAction::Wheel, p, 0, b == 4 ? WHEEL_DELTA : -WHEEL_DELTA);
        break;
      }
      // X numbers the buttons left, middle, right; InjectMouse takes 1 for left, 2 for right and 3
      // for middle. Other buttons give 0 and are ignored.
      int button = b == 1 ? 1 : b == 3 ? 2 : b == 2 ? 3 : 0;
      if (!button) break;
      InjectMouse(ev.type == ButtonPress ? MouseAction::Down : MouseAction::Up, p, button);
      break;
    }
    case MotionNotify:
      InjectMouse(MouseAction::Move, TPoint(r.Left + ev.xmotion.x, r.Top + ev.xmotion.y));
      break;
    case KeyPress:
    case KeyRelease: {
      // Index 0 is the symbol without Shift, so Shift+1 still gives the key '1'; the typed
      // character is looked up separately below.
      KeySym ks = XLookupKeysym(&ev.xkey, 0);
      int vk = VkFromKeysym(ks);
      if (ev.type == KeyRelease) {
        // Auto-repeat sends release+press pairs; keep the key down.
        if (XEventsQueued(D(FDisplay), QueuedAfterReading)) {
          XEvent next;
          XPeekEvent(D(FDisplay), &next);
          // The two halves of a repeat carry the same time and key code. Skipping the release
          // makes a held key arrive as repeated key-downs with one release at the end.
          if (next.type == KeyPress && next.xkey.time == ev.xkey.time && next.xkey.keycode == ev.xkey.keycode) break;
        }
        if (vk) InjectKey(vk, false);
        break;
      }
      char buf[64];
      KeySym sym = 0;
      int n = 0;
      if (w->ic) {
        Status st;
        n = Xutf8LookupString(w->ic, &ev.xkey, buf, sizeof buf - 1, &sym, &st);
        // With any other status the buffer holds no usable text, for instance when only a key
        // symbol was found.
        if (st != XLookupChars && st != XLookupBoth) n = 0;
      } else {
        n = XLookupString(&ev.xkey, buf, sizeof buf - 1, &sym, nullptr);
      }
      UnicodeString text;
      if (n > 0) {
        for (char16_t c : Utf8ToUnicode(std::string(buf, n)))
          if (c != 127) text += c;  // Delete gives no character
      }
      // The characters travel with their key; without a key (an input
      // method) they come on their own.
      if (vk) {
        InjectKey(vk, true, text);
      } else {
        for (char16_t c : text) InjectChar(c);
      }
      break;
    }
    case FocusIn:
      if (w->ic) XSetICFocus(w->ic);
      // A disabled window, such as one behind a modal dialog, is not made active even when the
      // window manager focuses it.
      if (GetActiveWindow() != h && IsWindowEnabled(h)) SetActiveWindow(h);
      break;
    case FocusOut:
      if (w->ic) XUnsetICFocus(w->ic);
      // The keyboard went elsewhere (not a grab of the window manager's):
      // a drag in the window ends and the window is no longer active.
      if (ev.xfocus.mode == NotifyGrab || ev.xfocus.mode == NotifyUngrab || ev.xfocus.detail == NotifyInferior) break;
      // Only a capture held inside this window is cancelled; the message goes out while the
      // control still has the capture, so it can end its drag in order.
      if (HWND c = GetCapture(); c && GetAncestorTop(c) == h) {
        SendMessage(c, WM_CANCELMODE, 0, 0);
        ReleaseCapture();
      }
      // By now another of our windows may have become active, and that one is left alone.
      if (GetActiveWindow() == h) SetActiveWindow(nullptr);
      break;
    case ConfigureNotify: {
      int nw = ev.xconfigure.width, nh = ev.xconfigure.height;
      // Taking an older size back would undo our own later resize, and
      // its event would then undo that: the window would swing between
      // the two for as long as events keep coming.
      const bool stale = ev.xconfigure.serial < w->sizeSerial;
      // The record and surface take the new size before SetWindowPos, so if that leads back to
      // WindowMoved, the sizes already agree and the surface is not resized again.
      if (!stale && (nw != w->w || nh != w->hgt)) {
        w->w = nw;
        w->hgt = nh;
        cairo_xlib_surface_set_size(w->surface, StoreSide(nw), StoreSide(nh));
        SetWindowPos(h, nullptr, 0, 0, nw, nh, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      // Events from the server itself may give a position relative to the window manager's frame
      // rather than the screen, so only the size is taken from them.
      if (!ev.xconfigure.send_event) break;
      // A synthetic event from the window manager carries the real position.
      if (ev.xconfigure.x != r.Left || ev.xconfigure.y != r.Top) {
        auto saved = FWindows.find(h);
        (void)saved;
        SetWindowPos(h, nullptr, ev.xconfigure.x, ev.xconfigure.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      break;
    }
    case ClientMessage:
      // The close request is posted, not carried out, so the program's own WM_CLOSE handling
      // decides whether the window goes.
      if (static_cast<unsigned long>(ev.xclient.data.l[0]) == FWmDeleteWindow) PostMessage(h, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

bool X11Host::WaitForEvents(long long timeoutMs) {
  Display* d = D(FDisplay);
  // Presenting before the wait puts finished drawing on the screen before the program sleeps.
  Present();
  // Events that Xlib has already read sit in its own queue, where poll on the connection would not
  // see them.
  if (XPending(d)) return true;
  pollfd p;
  p.fd = ConnectionNumber(d);
  p.events = POLLIN;
  p.revents = 0;
  // A negative timeout waits without limit. Others are capped at 2^30 ms to fit poll's int, and
  // the result is true after a timeout as well.
  int t = timeoutMs < 0 ? -1 : static_cast<int>(std::min<long long>(timeoutMs, 1 << 30));
  poll(&p, 1, t);
  return true;
}

long long X11Host::ScreenPixel(HWND h, int x, int y) {
  auto it = FWindows.find(h);
  if (it == FWindows.end()) return -1;
  Display* d = D(FDisplay);
  // Waits until the server has carried out all earlier drawing, so the pixel read is current.
  XSync(d, False);
  // A window not yet viewable, or a point off it or off the screen, has no
  // pixel to read: the server answers BadMatch, which Xlib's default
  // handler would end the process on.
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, it->second->xw, &a) || a.map_state != IsViewable || x < 0 || y < 0 || x >= a.width ||
      y >= a.height)
    return -1;
  // Xlib takes a plain function pointer, so the handler cannot capture a local; a static carries
  // its result, and two threads must not run this at once.
  static bool failed;
  failed = false;
  XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) -> int {
    failed = true;
    return 0;
  });
  XImage* img = XGetImage(d, it->second->xw, x, y, 1, 1, AllPlanes, ZPixmap);
  // Any error must arrive while our handler is still set; after the next line the previous one
  // would get it.
  XSync(d, False);
  XSetErrorHandler(before);
  if (failed && img) {
    XDestroyImage(img);
    img = nullptr;
  }
  if (!img) return -1;
  unsigned long px = XGetPixel(img, 0, 0);
  XDestroyImage(img);
  // These are the low 24 bits as the display stores them, not swapped into the red-low order that
  // HeadlessHost::PixelAt returns.
  return static_cast<long long>(px & 0xFFFFFF);
}

bool X11Host::OpenDocument(const UnicodeString& file) { return SpawnWithArgument(DesktopOpener(), file); }

// ---- Message box: a small window of our own with its own event loop ----

int X11Host::ShowMessageBox(HWND owner, const UnicodeString& text, const UnicodeString& caption, UINT flags) {
  // Blocks in its own event loop until a button is chosen and returns that button's id. The text
  // is laid out once on a throwaway surface to size the box, then again on each draw.
  Display* d = D(FDisplay);
  int scr = DefaultScreen(d);
  std::vector<int> buttons = MessageBoxButtons(flags);
  auto label = [](int id) -> std::string {
    switch (id) {
      case IDOK: return "确定";
      case IDCANCEL: return "取消";
      case IDYES: return "是(Y)";
      case IDNO: return "否(N)";
      case IDABORT: return "中止(A)";
      case IDRETRY: return "重试(R)";
      case IDIGNORE: return "忽略(I)";
    }
    return "?";
  };
  // Measure the text.
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* pcr = cairo_create(probe);
  PangoLayout* layout = pango_cairo_create_layout(pcr);
  PangoFontDescription* font = pango_font_description_from_string("Sans 10");
  pango_layout_set_font_description(layout, font);
  // A letter under tens of thousands of marks would make the shaper abort,
  // as in every other text: such runs are broken up as there.
  std::u16string shown;
  std::string utf8 = UnicodeToUtf8(gdi::BreakLongMarkRuns(text, shown) ? shown : text);
  pango_layout_set_text(layout, utf8.c_str(), -1);
  // Drawing uses the same 400 pixel wrap width; if the two differed, the text would no longer fit
  // the measured height.
  pango_layout_set_width(layout, 400 * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  g_object_unref(layout);
  cairo_destroy(pcr);
  cairo_surface_destroy(probe);
  const int bw = 80, bh = 26, gap = 10, margin = 20;
  // Wide enough for the text or the row of buttons, whichever is wider: a 150 pixel text with two
  // buttons gives max(190, 220), so 220.
  int width = std::max(tw + 2 * margin, static_cast<int>(buttons.size()) * (bw + gap) + 2 * margin);
  // From the top: margin, text, margin, buttons, margin. A 16 pixel line gives 16 + 40 + 26 + 20 =
  // 102.
  int height = th + 2 * margin + bh + margin;
  int x = (DisplayWidth(d, scr) - width) / 2, y = (DisplayHeight(d, scr) - height) / 2;
  // With an owner the box is centred on the owner's top-level window instead of the screen.
  if (owner) {
    TRect r;
    if (GetWindowRect(GetAncestorTop(owner), &r)) {
      x = r.Left + (r.Width() - width) / 2;
      y = r.Top + (r.Height() - height) / 2;
    }
  }
  XSetWindowAttributes attrs;
  attrs.background_pixel = WhitePixel(d, scr);
  attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask;
  ::Window xw = XCreateWindow(d, RootWindow(d, scr), x, y, width, height, 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWBackPixel | CWEventMask, &attrs);
  Atom protocols[] = {static_cast<Atom>(FWmDeleteWindow)};
  XSetWMProtocols(d, xw, protocols, 1);
  std::string cap = UnicodeToUtf8(caption);
  XStoreName(d, xw, cap.c_str());
  Atom utf8Atom = XInternAtom(d, "UTF8_STRING", False);
  XChangeProperty(d, xw, XInternAtom(d, "_NET_WM_NAME", False), utf8Atom, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(cap.data()), static_cast<int>(cap.size()));
  if (Win* ow = FindByX(XWindowOf(GetAncestorTop(owner)))) XSetTransientForHint(d, xw, ow->xw);
  XMapRaised(d, xw);
  cairo_surface_t* surf = cairo_xlib_surface_create(d, xw, DefaultVisual(d, scr), width, height);
  int by = height - margin - bh;
  // The last button has no gap after it, so one gap is added back. In a box 220 wide, two buttons
  // start at (220 - 180 + 10) / 2 = 25 and end at 195, leaving 25 on both sides.
  int bx0 = (width - static_cast<int>(buttons.size()) * (bw + gap) + gap) / 2;
  auto buttonRect = [&](std::size_t i) { return TRect(bx0 + static_cast<int>(i) * (bw + gap), by, bx0 + static_cast<int>(i) * (bw + gap) + bw, by + bh); };
  // The box is drawn on pixels of its own and copied to the window whole:
  // no glyphs are kept on the display's side for it.
  cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  auto draw = [&] {
    cairo_t* cr = cairo_create(pixels);
    cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
    cairo_paint(cr);
    PangoLayout* l = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(l, font);
    pango_layout_set_width(l, 400 * PANGO_SCALE);
    pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_text(l, utf8.c_str(), -1);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, margin, margin);
    pango_cairo_show_layout(cr, l);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      TRect b = buttonRect(i);
      cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
      cairo_rectangle(cr, b.Left, b.Top, b.Width(), b.Height());
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      std::string s = label(buttons[i]);
      // The layout is reused for the labels; a width of -1 turns wrapping off, so the measured
      // size is that of the label alone and centring works.
      pango_layout_set_width(l, -1);
      pango_layout_set_text(l, s.c_str(), -1);
      int lw = 0, lh = 0;
      pango_layout_get_pixel_size(l, &lw, &lh);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_move_to(cr, b.Left + (b.Width() - lw) / 2.0, b.Top + (b.Height() - lh) / 2.0);
      pango_cairo_show_layout(cr, l);
    }
    g_object_unref(l);
    cairo_destroy(cr);
    cairo_surface_flush(pixels);
    cairo_t* out = cairo_create(surf);
    cairo_set_source_surface(out, pixels, 0, 0);
    cairo_paint(out);
    cairo_destroy(out);
    cairo_surface_flush(surf);
  };
  // Zero stands for no choice yet and keeps the loop running.
  int answer = 0;
  while (answer == 0) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.xany.window != xw) {
      // Other windows keep repainting while the box is up; their input waits.
      if (ev.type == Expose)
        if (Win* w = FindByX(ev.xany.window)) PresentWindow(w->h);
      continue;
    }
    switch (ev.type) {
      case Expose:
        // The box is drawn only in answer to Expose, so the first one after mapping paints it.
        if (ev.xexpose.count == 0) draw();
        break;
      case ButtonRelease:
        for (std::size_t i = 0; i < buttons.size(); ++i)
          if (PtInRect(buttonRect(i), TPoint(ev.xbutton.x, ev.xbutton.y))) answer = buttons[i];
        break;
      case KeyPress: {
        KeySym ks = XLookupKeysym(&ev.xkey, 0);
        if (ks == XK_Return || ks == XK_KP_Enter || ks == XK_space) answer = MessageBoxDefaultAnswer(flags);
        if (ks == XK_Escape) {
          // Escape takes Cancel when there is one, or the only button of a box with one. A box
          // with just Yes and No ignores it, as neither answer means cancelling.
          auto has = [&](int id) { return std::find(buttons.begin(), buttons.end(), id) != buttons.end(); };
          if (has(IDCANCEL)) answer = IDCANCEL;
          else if (buttons.size() == 1) answer = buttons[0];
        }
        // The letter keys work only when their button is shown; the symbol is the unshifted one,
        // so the case typed does not matter.
        if (ks == XK_y && std::count(buttons.begin(), buttons.end(), IDYES)) answer = IDYES;
        if (ks == XK_n && std::count(buttons.begin(), buttons.end(), IDNO)) answer = IDNO;
        break;
      }
      case ClientMessage:
        if (static_cast<unsigned long>(ev.xclient.data.l[0]) == FWmDeleteWindow) {
          auto has = [&](int id) { return std::find(buttons.begin(), buttons.end(), id) != buttons.end(); };
          // The close button follows the same rule as Escape; 0 leaves the box open until a real
          // choice is made.
          answer = has(IDCANCEL) ? IDCANCEL : buttons.size() == 1 ? buttons[0] : 0;
        }
        break;
    }
  }
  // The font is used by draw throughout the loop, so it is freed only here; the surface goes
  // before the X window it draws on.
  pango_font_description_free(font);
  cairo_surface_destroy(pixels);
  cairo_surface_destroy(surf);
  XDestroyWindow(d, xw);
  XFlush(d);
  return answer;
}

}  // namespace plat
