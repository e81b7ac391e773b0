/*
 * Drives the window layer without a display: it injects mouse and keyboard input, runs the message
 * loop until idle, moves the test clock and reads composed pixels. Mouse helpers turn client
 * points into screen points before injecting them. Input helpers finish by running the loop, so
 * the effects of a call have been handled when it returns. The pixel functions run the loop first,
 * so that pending paints are included.
 */
#include "platform/hosts/HeadlessHost.h"

#include <cairo.h>

namespace plat {

namespace {

int ButtonNumber(TMouseButton b) { return b == mbLeft ? 1 : b == mbRight ? 2 : 3; }

// The key that types a character, when there is one (letters, digits, space,
// a few controls); 0 otherwise.
WORD VkOfChar(char16_t c, bool& shift) {
  // Virtual key codes of letters are their upper-case ASCII codes, so 'a' and 'A' both give 'A'
  // and differ only in shift.
  shift = false;
  if (c >= u'a' && c <= u'z') return static_cast<WORD>(c - u'a' + 'A');
  if (c >= u'A' && c <= u'Z') {
    shift = true;
    return static_cast<WORD>(c);
  }
  if (c >= u'0' && c <= u'9') return static_cast<WORD>(c);
  switch (c) {
    case u' ': return VK_SPACE;
    case u'\r': return VK_RETURN;
    case u'\t': return VK_TAB;
    case u'\b': return VK_BACK;
    case 27: return VK_ESCAPE;
  }
  return 0;
}

// The character a key gives (as the keyboard layout would), 0 for none.
char16_t CharOfVk(WORD vk, bool shift, bool ctrl) {
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives its control character: Ctrl+C gives 3.
    if (ctrl) return static_cast<char16_t>(vk - 'A' + 1);
    return shift ? static_cast<char16_t>(vk) : static_cast<char16_t>(vk - 'A' + 'a');
  }
  if (ctrl) return 0;
  if (vk >= '0' && vk <= '9' && !shift) return static_cast<char16_t>(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return static_cast<char16_t>(u'0' + (vk - VK_NUMPAD0));
  switch (vk) {
    case VK_SPACE: return u' ';
    case VK_RETURN: return u'\r';
    case VK_TAB: return u'\t';
    case VK_BACK: return u'\b';
    case VK_ESCAPE: return 27;
  }
  return 0;
}

}  // namespace

void HeadlessHost::Use() {
  SetWindowHost(nullptr);
  TestClock::SetRealTime(false);
}

TPoint HeadlessHost::ToScreen(TWinControl* control, int x, int y) {
  TPoint p(x, y);
  ClientToScreen(control->GetHandle(), &p);
  return p;
}

void HeadlessHost::Modifiers(TShiftState shift, bool down) {
  if (shift.Contains(ssShift)) InjectKey(VK_SHIFT, down);
  if (shift.Contains(ssCtrl)) InjectKey(VK_CONTROL, down);
  if (shift.Contains(ssAlt)) InjectKey(VK_MENU, down);
}

void HeadlessHost::Click(TWinControl* control, int x, int y, TMouseButton button, TShiftState shift) {
  TPoint p = ToScreen(control, x, y);
  RunUntilIdle();
  ResetDoubleClick();  // a click of its own, not the second half of a double click
  // Modifiers go down before the press and come up after the release, so both mouse events see
  // them held.
  Modifiers(shift, true);
  InjectMouse(MouseAction::Move, p);
  InjectMouse(MouseAction::Down, p, ButtonNumber(button));
  InjectMouse(MouseAction::Up, p, ButtonNumber(button));
  Modifiers(shift, false);
  RunUntilIdle();
}

void HeadlessHost::DoubleClick(TWinControl* control, int x, int y) {
  TPoint p = ToScreen(control, x, y);
  RunUntilIdle();
  // The reset keeps an earlier click from pairing with the first press; the two presses then
  // follow without running the loop or moving the clock in between.
  ResetDoubleClick();
  InjectMouse(MouseAction::Move, p);
  InjectMouse(MouseAction::Down, p, 1);
  InjectMouse(MouseAction::Up, p, 1);
  InjectMouse(MouseAction::Down, p, 1);
  InjectMouse(MouseAction::Up, p, 1);
  RunUntilIdle();
}

void HeadlessHost::MouseDown(TWinControl* control, int x, int y, TMouseButton button, TShiftState shift) {
  TPoint p = ToScreen(control, x, y);
  RunUntilIdle();
  ResetDoubleClick();  // every helper press is one of its own, as Click's is
  // The modifiers stay down on return; a MouseUp with the same shift value releases them.
  Modifiers(shift, true);
  InjectMouse(MouseAction::Move, p);
  InjectMouse(MouseAction::Down, p, ButtonNumber(button));
  RunUntilIdle();
}

void HeadlessHost::MouseUp(TWinControl* control, int x, int y, TMouseButton button, TShiftState shift) {
  TPoint p = ToScreen(control, x, y);
  InjectMouse(MouseAction::Move, p);
  InjectMouse(MouseAction::Up, p, ButtonNumber(button));
  Modifiers(shift, false);
  RunUntilIdle();
}

void HeadlessHost::MouseMove(TWinControl* control, int x, int y) {
  InjectMouse(MouseAction::Move, ToScreen(control, x, y));
  RunUntilIdle();
}

void HeadlessHost::Drag(TWinControl* control, TPoint from, TPoint to, int steps) {
  // At least one step is needed, since the interpolation divides by it.
  steps = std::max(steps, 1);
  TPoint a = ToScreen(control, from.X, from.Y);
  RunUntilIdle();
  ResetDoubleClick();
  InjectMouse(MouseAction::Move, a);
  InjectMouse(MouseAction::Down, a, 1);
  RunUntilIdle();
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing makes the last step land exactly on the target: from 10 to 20 in
    // 4 steps gives 12, 15, 17, 20. Each point is converted to the screen anew, so a control that
    // moves during the drag is followed.
    int x = from.X + (to.X - from.X) * i / steps, y = from.Y + (to.Y - from.Y) * i / steps;
    InjectMouse(MouseAction::Move, ToScreen(control, x, y));
    RunUntilIdle();
  }
  InjectMouse(MouseAction::Up, ToScreen(control, to.X, to.Y), 1);
  RunUntilIdle();
}

void HeadlessHost::Wheel(TWinControl* control, int x, int y, int notches) {
  TPoint p = ToScreen(control, x, y);
  InjectMouse(MouseAction::Move, p);
  InjectMouse(MouseAction::Wheel, p, 0, notches * WHEEL_DELTA);
  RunUntilIdle();
}

void HeadlessHost::KeyPress(WORD vk, TShiftState shift) {
  Modifiers(shift, true);
  char16_t ch = CharOfVk(vk, shift.Contains(ssShift), shift.Contains(ssCtrl));
  // The character travels with the key-down event; the release carries none.
  InjectKey(vk, true, ch ? UnicodeString(1, ch) : UnicodeString());
  InjectKey(vk, false);
  Modifiers(shift, false);
  RunUntilIdle();
}

void HeadlessHost::KeyDown(WORD vk) {
  InjectKey(vk, true);
  RunUntilIdle();
}

void HeadlessHost::KeyUp(WORD vk) {
  InjectKey(vk, false);
  RunUntilIdle();
}

void HeadlessHost::TypeText(const UnicodeString& text) {
  for (char16_t c : text) {
    bool shift = false;
    WORD vk = VkOfChar(c, shift);
    if (vk) {
      // A capital is typed as on a keyboard: 'A' gives Shift down, the key with its text, key up,
      // Shift up.
      if (shift) InjectKey(VK_SHIFT, true);
      InjectKey(vk, true, UnicodeString(1, c));
      InjectKey(vk, false);
      if (shift) InjectKey(VK_SHIFT, false);
    } else {
      InjectChar(c);
    }
  }
  RunUntilIdle();
}

void HeadlessHost::RunUntilIdle() { Application->ProcessMessages(); }

void HeadlessHost::AdvanceTime(unsigned ms) {
  UInt64 target = TestClock::Now() + ms;
  RunUntilIdle();
  for (;;) {
    // The due time is relative to now, and negative when no timer is set. With a 400 ms timer,
    // advancing 1000 ms stops at 400 and 800, then goes on to 1000.
    long long due = NextTimerDue();
    if (due < 0 || TestClock::Now() + static_cast<UInt64>(due) > target) break;
    TestClock::AdvanceTo(TestClock::Now() + static_cast<UInt64>(due));
    RunUntilIdle();
  }
  TestClock::AdvanceTo(target);
  RunUntilIdle();
}

cairo_surface_t* HeadlessHost::Capture(TWinControl* control) {
  RunUntilIdle();
  return ComposeWindow(control->GetHandle());
}

long long HeadlessHost::PixelAt(TWinControl* control, int x, int y) {
  RunUntilIdle();
  HWND h = control->GetHandle();
  HWND top = GetAncestorTop(h);
  TPoint p(x, y);
  ClientToScreen(h, &p);
  TRect tr;
  GetWindowRect(top, &tr);
  int wx = p.X - tr.Left, wy = p.Y - tr.Top;
  // The point is now relative to the top-level window, frame included; outside it there is nothing
  // to compose.
  if (wx < 0 || wy < 0 || wx >= tr.Width() || wy >= tr.Height()) return -1;
  cairo_surface_t* s = ComposeWindowPart(top, TRect(wx, wy, wx + 1, wy + 1));
  // Cairo must finish its drawing before the pixel memory is read directly.
  cairo_surface_flush(s);
  std::uint32_t px = *reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s));
  cairo_surface_destroy(s);
  // The composed pixel has red in bits 16 to 23 and the result has it in the low byte: 0xFF8000
  // becomes 0x0080FF.
  std::uint32_t r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
  return static_cast<long long>(r | (g << 8) | (b << 16));
}

void HeadlessHost::SavePng(TWinControl* control, const std::string& path) {
  RunUntilIdle();
  HWND top = GetAncestorTop(control->GetHandle());
  cairo_surface_t* s = ComposeWindow(top);
  cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
  // The surface is released before the status is checked, so the exception does not leak it.
  cairo_surface_destroy(s);
  if (st != CAIRO_STATUS_SUCCESS) throw EWriteError(u"Cannot write the PNG file " + Utf8ToUnicode(path));
}

}  // namespace plat
