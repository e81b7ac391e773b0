// Mouse and keyboard input: raw input turned into messages, focus, activation,
// capture, key and cursor state, cursors.

#include "platform/windows/WinState.h"

#include "platform/windows/KeyboardState.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace plat {

namespace winsys {

// ---- Input conversion ----
int ButtonVk(int button) { return button == 1 ? VK_LBUTTON : button == 2 ? VK_RBUTTON : button == 3 ? VK_MBUTTON : 0; }

// Reads keyState, which changes as input is retrieved, so the flags describe the moment of the
// message being built and not the buttons held right now (asyncKeyState).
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

// Bit 0x80 means held and bit 0x01 flips on each fresh press. From 0x00 a press gives 0x81, a
// repeat leaves 0x81, the release gives 0x01, and the next press gives 0x80. The flip is guarded
// by the held bit, or auto-repeat would keep toggling it.
void ApplyKey(BYTE* state, int vk, bool down) {
  auto set = [&](int k) {
    // ButtonVk answers 0 for a button it does not know; such a press changes no state.
    if (k <= 0 || k > 255) return;
    if (down) {
      if (!(state[k] & 0x80)) state[k] ^= 0x01;
      state[k] |= 0x80;
    } else {
      state[k] &= static_cast<BYTE>(~0x80);
    }
  };
  set(vk);
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) set(VK_SHIFT);
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) set(VK_CONTROL);
  if (vk == VK_LMENU || vk == VK_RMENU) set(VK_MENU);
}

std::optional<MSG> ConvertMouse(const RawInput& ev) {
  System& s = Sys();
  // Position and button state are recorded before any early return, so a press or release that the
  // tracking code below consumes still shows in keyState.
  s.cursorPos = ev.pt;
  if (ev.action == MouseAction::Down) ApplyKey(s.keyState, ButtonVk(ev.button), true);
  if (ev.action == MouseAction::Up) ApplyKey(s.keyState, ButtonVk(ev.button), false);
  if (s.track) {
    BarTrackMouse(ev.action, ev.pt);
    return std::nullopt;
  }
  // A move or resize in progress takes everything but the wheel, while scroll-bar tracking above
  // takes the wheel too.
  if (s.moveSize && ev.action != MouseAction::Wheel) {
    MoveSizeMouse(ev.action, ev.pt);
    return std::nullopt;
  }
  MSG m;
  m.time = ev.time;
  m.pt = ev.pt;
  if (ev.action == MouseAction::Wheel) {
    // The wheel follows the keyboard focus, not the pointer. The low word of wParam carries the
    // keys and the high word the wheel amount; lParam stays in screen coordinates.
    HWND target = s.focus ? s.focus : s.active;
    if (!Find(target)) return std::nullopt;
    m.hwnd = target;
    m.message = WM_MOUSEWHEEL;
    m.wParam = MAKEWPARAM(static_cast<int>(MouseKeys()), ev.wheel);
    m.lParam = PointToLParam(ev.pt);
    return m;
  }
  HWND target = s.capture;
  LRESULT ht = HTCLIENT;
  // A live capture window skips the hit test and ht stays HTCLIENT, so it gets client messages
  // wherever the pointer is.
  if (!Find(target)) {
    // A window that answers HTTRANSPARENT (a hint) lets the input through
    // to the window beneath it.
    std::vector<HWND> passed;
    for (;;) {
      target = HitWindow(ev.pt, passed);
      if (!target) {
        if (ev.action == MouseAction::Down) MessageBeep(0);
        return std::nullopt;
      }
      ht = SendMessage(target, WM_NCHITTEST, 0, PointToLParam(ev.pt));
      // Every SendMessage here can run a handler that destroys the target, so it is looked up
      // again after each one before it is used further.
      if (!Find(target)) return std::nullopt;
      if (ht != HTTRANSPARENT) break;
      passed.push_back(target);
    }
  }
  UINT mouseMsg = WM_MOUSEMOVE;
  if (ev.action != MouseAction::Move) {
    static const UINT downs[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT ups[] = {WM_MOUSEMOVE, WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    // Buttons count 1 left, 2 right, 3 middle, as in ButtonVk. The clamp keeps the table index in
    // range, and entry 0 falls back to WM_MOUSEMOVE.
    int b = std::clamp(ev.button, 0, 3);
    mouseMsg = ev.action == MouseAction::Down ? downs[b] : ups[b];
  }
  // While a window holds the capture nobody is asked for a cursor, so the shape stays as that
  // window set it.
  if (!s.capture && (ev.action == MouseAction::Move || ev.action == MouseAction::Down)) {
    SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<int>(ht), mouseMsg));
    if (!Find(target)) return std::nullopt;
  }
  if (ev.action == MouseAction::Down) {
    // The window under the press may refuse the activation (popups and
    // menus answer MA_NOACTIVATE) or eat the press.
    HWND top = TopOf(target);
    LRESULT ma = top && top != s.active
                     ? SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                   MAKELPARAM(static_cast<int>(ht), mouseMsg))
                     : MA_ACTIVATE;
    if (!Find(target)) return std::nullopt;
    // MA_NOACTIVATE skips the activation but lets the press through. MA_ACTIVATEANDEAT activates
    // here and loses the press two lines down, which is why the eat test comes after the
    // activation.
    if (top && top != s.active && ma != MA_NOACTIVATE && ma != MA_NOACTIVATEANDEAT) SetActiveWindow(top);
    if (!Find(target)) return std::nullopt;
    if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return std::nullopt;
  }
  m.hwnd = target;
  if (ht == HTCLIENT || s.capture) {
    TPoint cp = ev.pt;
    ScreenToClient(target, &cp);
    m.message = mouseMsg;
    if (ev.action == MouseAction::Down) {
      bool dbl = false;
      // Two presses pair up only in the same window, with the same button, within dblClickTime and
      // within half the system's double-click size to either side. The distance is measured in
      // screen coordinates, so a window that moves in between does not disturb it.
      if ((GetClassStyle(target) & CS_DBLCLKS) && s.lastDown.valid && s.lastDown.h == target &&
          s.lastDown.button == ev.button && ev.time - s.lastDown.time <= s.dblClickTime &&
          std::abs(ev.pt.X - s.lastDown.pt.X) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
          std::abs(ev.pt.Y - s.lastDown.pt.Y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2) {
        dbl = true;
      }
      if (dbl) {
        // The double-click message lies two above its press: WM_LBUTTONDOWN is 0x0201 and
        // WM_LBUTTONDBLCLK 0x0203. Clearing valid afterwards makes a third quick press an ordinary
        // one that starts a new pair.
        m.message = mouseMsg + 2;  // WM_xBUTTONDBLCLK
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
    // Outside the client area only moves and the left button yield messages. These carry the hit
    // code in wParam and the point in screen coordinates, unlike the client branch.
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

std::optional<MSG> ConvertKey(const RawInput& ev) {
  System& s = Sys();
  MSG m;
  m.time = ev.time;
  m.pt = s.cursorPos;
  HWND target = s.focus ? s.focus : s.active;
  if (ev.kind == RawInput::Char) {
    if (!Find(target)) return std::nullopt;
    m.hwnd = target;
    // Alt counts only without Ctrl, since AltGr arrives as both together and has to type ordinary
    // characters.
    bool alt = (s.keyState[VK_MENU] & 0x80) && !(s.keyState[VK_CONTROL] & 0x80);
    m.message = alt ? WM_SYSCHAR : WM_CHAR;
    m.wParam = ev.ch;
    m.lParam = 1;
    return m;
  }
  // Characters belong to the last key event retrieved. Dropping them here keeps TranslateMessage
  // from pairing old text with a newer key; a Char event returns earlier and leaves them alone.
  s.keyChars.reset();
  if (s.moveSize && ev.down && ev.vk == VK_ESCAPE) {
    CancelMoveSize();
    return std::nullopt;
  }
  // Must be read before ApplyKey overwrites the state, as it becomes the "was down" bit of lParam.
  bool wasDown = (s.keyState[ev.vk & 0xFF] & 0x80) != 0;
  ApplyKey(s.keyState, ev.vk, ev.down);
  if (!Find(target)) return std::nullopt;
  bool alt = (s.keyState[VK_MENU] & 0x80) && !(s.keyState[VK_CONTROL] & 0x80);
  // When Alt itself is released, ApplyKey has already cleared its held bit and alt is false; the
  // test on VK_MENU still makes that a WM_SYSKEYUP.
  bool sys = alt || ev.vk == VK_F10 || ev.vk == VK_MENU;
  m.hwnd = target;
  m.message = ev.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  m.wParam = static_cast<WPARAM>(ev.vk);
  std::uint32_t l = 1;
  if (alt) l |= 1u << 29;
  if (wasDown) l |= 1u << 30;
  if (!ev.down) l |= 1u << 31;
  // Bits 29 to 31 hold Alt, was down and released. A first press gives 0x00000001, a repeat
  // 0x40000001 and the release 0xC0000001. The step through a signed 32-bit value extends the sign
  // where LPARAM is wider.
  m.lParam = static_cast<LPARAM>(static_cast<std::int32_t>(l));
  // Stored with the identity of the message, so that TranslateMessage can check that it is given
  // this very key-down.
  if (ev.down && !ev.chars.empty()) s.keyChars = KeyChars{m.hwnd, m.message, m.wParam, m.time, ev.chars};
  return m;
}

HWND InputTarget(const RawInput& ev) {
  // Predicts where ConvertMouse or ConvertKey would send the event, but sends no message itself,
  // so PeekMessage may call it on input it leaves queued. WM_NCHITTEST is not asked, so the final
  // target can differ.
  System& s = Sys();
  if (ev.kind != RawInput::Mouse || ev.action == MouseAction::Wheel) {
    HWND target = s.focus ? s.focus : s.active;
    return Find(target) ? target : nullptr;
  }
  if (s.track) return s.track->h;
  if (s.moveSize && Find(s.moveSize->h) && ev.action != MouseAction::Wheel) return s.moveSize->h;
  if (Find(s.capture)) return s.capture;
  return WindowFromPoint(ev.pt);
}

UINT InputMessage(const RawInput& ev) {
  // Alt is judged by the input retrieved so far, since this event has not been applied yet. Double
  // clicks and non-client messages are not foreseen here; InputKindInFilter allows for them.
  System& s = Sys();
  bool alt = (s.keyState[VK_MENU] & 0x80) && !(s.keyState[VK_CONTROL] & 0x80);
  switch (ev.kind) {
    case RawInput::Char:
      return alt ? WM_SYSCHAR : WM_CHAR;
    case RawInput::Key: {
      bool sys = alt || ev.vk == VK_F10 || ev.vk == VK_MENU;
      return ev.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    }
    case RawInput::Mouse:
      break;
  }
  static const UINT downs[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const UINT ups[] = {WM_MOUSEMOVE, WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  int b = std::clamp(ev.button, 0, 3);
  switch (ev.action) {
    case MouseAction::Down: return downs[b];
    case MouseAction::Up: return ups[b];
    case MouseAction::Wheel: return WM_MOUSEWHEEL;
    case MouseAction::Move: break;
  }
  return WM_MOUSEMOVE;
}

bool InputKindInFilter(const RawInput& ev, UINT lo, UINT hi) {
  // Errs towards yes: an event let through whose message then misses the filter is parked in
  // heldInput by PeekMessage, whereas a wrong no would leave it unseen in the queue.
  if (lo == 0 && hi == 0) return true;
  UINT msg = InputMessage(ev);
  if (InFilter(msg, lo, hi)) return true;
  if (ev.kind != RawInput::Mouse || ev.action == MouseAction::Wheel) return false;
  // A press may still become a double click, and any of them a non-client
  // message.
  constexpr UINT kNonClient = WM_NCMOUSEMOVE - WM_MOUSEMOVE;
  // The offset is negative and wraps as unsigned, and the addition wraps back: 0x0201
  // (WM_LBUTTONDOWN) plus 0x00A0 minus 0x0200 is 0x00A1 (WM_NCLBUTTONDOWN).
  if (InFilter(msg + kNonClient, lo, hi)) return true;
  return ev.action == MouseAction::Down && (InFilter(msg + 2, lo, hi) || InFilter(msg + 2 + kNonClient, lo, hi));
}

}  // namespace winsys

using namespace winsys;

// ============================================================================
// Focus, activation, capture

HWND SetFocus(HWND h) {
  System& s = Sys();
  HWND old = s.focus;
  // A null handle is valid and takes the focus away from everyone; a window being destroyed is
  // refused.
  if (h && (!Find(h) || Find(h)->destroying)) return nullptr;
  if (h == old) return old;
  if (h) {
    HWND top = TopOf(h);
    // A window disabled under another's modal loop takes no keyboard focus:
    // it would come to the front over the modal window.
    if (Wnd* t = Find(top); t && (t->style & WS_DISABLED)) return nullptr;
    // Activation comes first and runs WM_ACTIVATE handlers, whose default moves the focus to the
    // top-level window. That is why h is checked and old is read again afterwards.
    if (top != s.active) {
      SetActiveWindow(top);
      if (!Find(h)) return nullptr;
      old = s.focus;
      if (h == old) return old;
    }
  }
  // The new focus is recorded before the old window hears of it: GetFocus in
  // its WM_KILLFOCUS answers the new one, and a SetFocus there wins without
  // a second WM_KILLFOCUS. A window that got the focus but was not told yet
  // hears of neither.
  bool oldTold = old != s.focusUntold;
  s.focus = h;
  s.focusUntold = h;
  if (old && oldTold && Find(old)) {
    SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
    if (s.focus != h) return old;  // the handler moved the focus on
  }
  s.focusUntold = nullptr;
  // The WM_KILLFOCUS handler may have destroyed the new window; the focus is then left empty
  // instead of naming a dead handle.
  if (h && !Find(h)) {
    s.focus = nullptr;
    return old;
  }
  if (h) SendMessage(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  System& s = Sys();
  return Find(s.focus) ? s.focus : nullptr;
}

HWND SetActiveWindow(HWND h) {
  System& s = Sys();
  HWND old = s.active;
  // A child stands for its top-level window, and null deactivates without a successor.
  if (h) h = TopOf(h);
  if (h == old) return old;
  if (h && !Find(h)) return nullptr;
  // Recorded before either message goes out, so GetActiveWindow answers the new window inside both
  // WM_ACTIVATE handlers and a repeated call for it returns at once.
  s.active = h;
  if (old && Find(old)) SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(h));
  if (h && Find(h)) {
    RaiseTopLevel(h);
    if (s.host) s.host->WindowActivated(h);
    SendMessage(h, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
  }
  return old;
}

HWND GetActiveWindow() { return Find(Sys().active) ? Sys().active : nullptr; }
HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND h) {
  if (!h || !Find(h)) return FALSE_;
  h = TopOf(h);
  SetActiveWindow(h);
  // Asks again because a WM_ACTIVATE handler may have activated another window meanwhile.
  return GetActiveWindow() == h ? TRUE_ : FALSE_;
}

HWND SetCapture(HWND h) {
  System& s = Sys();
  HWND old = s.capture;
  if (h && !Find(h)) return old;
  if (old == h) return old;
  // The new holder is stored before the old one hears of the loss, so GetCapture inside
  // WM_CAPTURECHANGED answers the new one.
  s.capture = h;
  if (old && Find(old)) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(h));
  return old;
}

BOOL ReleaseCapture() {
  System& s = Sys();
  HWND old = s.capture;
  // Cleared before the message, so a handler that calls ReleaseCapture again finds nobody to tell
  // and the calls do not recurse.
  s.capture = nullptr;
  if (old && Find(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE_;
}

HWND GetCapture() { return Find(Sys().capture) ? Sys().capture : nullptr; }

// ============================================================================
// Keyboard and mouse state

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  BYTE b = Sys().keyState[vk];
  // A held key comes out negative, so callers test for less than zero. State 0x81 gives 0xFF81,
  // which is -127, and a toggled key that is up gives 1.
  return static_cast<SHORT>(((b & 0x80) ? 0xFF80 : 0) | (b & 0x01));
}

BOOL GetKeyboardState(BYTE* State) {
  if (!State) return FALSE_;
  std::copy(std::begin(Sys().keyState), std::end(Sys().keyState), State);
  return TRUE_;
}

BOOL SetKeyboardState(const BYTE* State) {
  if (!State) return FALSE_;
  // Reads 256 bytes from the caller. Only the state seen through GetKeyState changes;
  // asyncKeyState keeps following the injected input.
  std::copy(State, State + 256, std::begin(Sys().keyState));
  return TRUE_;
}

SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  // This state changes when input is injected, ahead of its retrieval, so it can differ from
  // GetKeyState while events wait in the queue. The toggle bit is not reported.
  BYTE b = Sys().asyncKeyState[vk];
  return static_cast<SHORT>((b & 0x80) ? 0x8000 : 0);
}

BOOL GetCursorPos(TPoint* pt) {
  if (!pt) return FALSE_;
  *pt = Sys().asyncCursorPos;
  return TRUE_;
}

BOOL SetCursorPos(int x, int y) {
  // Both positions move, the live one and the one stamped on messages; no mouse move is queued.
  Sys().asyncCursorPos = TPoint(x, y);
  Sys().cursorPos = TPoint(x, y);
  return TRUE_;
}

UINT GetDoubleClickTime() { return Sys().dblClickTime; }
BOOL SetDoubleClickTime(UINT ms) {
  // Zero restores the default of 500 ms.
  Sys().dblClickTime = ms == 0 ? 500 : ms;
  return TRUE_;
}

// ============================================================================
// Cursors

HCURSOR LoadCursor(HINSTANCE, int id) {
  System& s = Sys();
  // A cursor without a name is shared: loading the same id again gives the same handle. Handles
  // are table keys shifted left by four, so key 5 is 0x50, and they must not be dereferenced.
  for (auto& [k, c] : s.cursors)
    if (c.shape == id && c.name.empty()) return reinterpret_cast<HCURSOR>(k << 4);
  std::uintptr_t k = s.nextCursor++;
  s.cursors[k] = CursorInfo{id, {}};
  return reinterpret_cast<HCURSOR>(k << 4);
}

HCURSOR CreateNamedCursor(int shape, const UnicodeString& name) {
  System& s = Sys();
  std::uintptr_t k = s.nextCursor++;
  // An empty name would mark the cursor as shared, and DestroyCursor would refuse it; hence the
  // substitute.
  s.cursors[k] = CursorInfo{shape, name.empty() ? UnicodeString(u"cursor") : name};
  return reinterpret_cast<HCURSOR>(k << 4);
}

BOOL DestroyCursor(HCURSOR c) {
  System& s = Sys();
  auto k = reinterpret_cast<std::uintptr_t>(c) >> 4;
  auto it = s.cursors.find(k);
  if (it == s.cursors.end() || it->second.name.empty()) return FALSE_;  // shared cursors stay
  s.cursors.erase(it);
  if (s.currentCursor == c) s.currentCursor = nullptr;
  return TRUE_;
}

int GetCursorShape(HCURSOR c) {
  auto& cs = Sys().cursors;
  auto it = cs.find(reinterpret_cast<std::uintptr_t>(c) >> 4);
  return it == cs.end() ? 0 : it->second.shape;
}

HCURSOR SetCursor(HCURSOR c) {
  System& s = Sys();
  HCURSOR old = s.currentCursor;
  s.currentCursor = c;
  if (old != c && s.host) s.host->CursorChanged(c);
  return old;
}

HCURSOR GetCursor() { return Sys().currentCursor; }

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
  // The live position and button state change at once, while cursorPos and keyState wait until
  // ConvertMouse handles the event. Handlers thus see the state that belongs to their message.
  s.asyncCursorPos = pt;
  if (action == MouseAction::Down) ApplyKey(s.asyncKeyState, ButtonVk(button), true);
  if (action == MouseAction::Up) ApplyKey(s.asyncKeyState, ButtonVk(button), false);
  s.input.push_back(ev);
}

void InjectKey(int vk, bool down, const UnicodeString& chars) {
  System& s = Sys();
  RawInput ev;
  ev.kind = RawInput::Key;
  ev.vk = vk & 0xFF;
  ev.down = down;
  // Text is kept for presses only; it travels with the event and becomes WM_CHAR messages in
  // TranslateMessage.
  if (down) ev.chars = chars;
  ev.time = GetTickCount();
  ApplyKey(s.asyncKeyState, ev.vk, down);
  s.input.push_back(ev);
}

void InjectChar(char16_t ch) {
  RawInput ev;
  ev.kind = RawInput::Char;
  ev.ch = ch;
  ev.time = GetTickCount();
  Sys().input.push_back(ev);
}

// Counts raw events only, not the messages already converted and parked in heldInput.
bool HasPendingInput() { return !Sys().input.empty(); }

void ResetDoubleClick() { Sys().lastDown.valid = false; }

}  // namespace plat
