#pragma once
// The headless host: every top-level window paints into an off-screen
// surface. Tests (and the demo) put input in at a point or to the focused
// window, run the message loop until it is idle, move the test clock on and
// read or save the pixels. It needs no display and is the default.

#include <string>

#include "platform/windows/Forms.h"

namespace plat {

class HeadlessHost {
 public:
  // Back to the headless state: no host, the test clock.
  static void Use();

  // ---- Mouse: x, y in the client coordinates of `control` ----
  // Each Click is a single click, also right after another at the same
  // point; DoubleClick gives the pair that makes a double click.
  static void Click(TWinControl* control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = {});
  static void DoubleClick(TWinControl* control, int x, int y);
  static void MouseDown(TWinControl* control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = {});
  static void MouseUp(TWinControl* control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = {});
  static void MouseMove(TWinControl* control, int x, int y);
  static void Drag(TWinControl* control, TPoint from, TPoint to, int steps = 4);
  // Wheel notches: positive away from the user (WHEEL_DELTA each).
  static void Wheel(TWinControl* control, int x, int y, int notches);

  // ---- Keyboard: to the focused window ----
  // Key down, its character (when it has one) and key up, with the
  // modifiers of `shift` held around it.
  static void KeyPress(WORD vk, TShiftState shift = {});
  static void KeyDown(WORD vk);
  static void KeyUp(WORD vk);
  // Each character as typed: letters, digits and space with their keys,
  // everything else (Chinese included) as characters only.
  static void TypeText(const UnicodeString& text);

  // ---- Loop and clock ----
  // Handles everything queued now: input, posted messages, paints, due timers.
  static void RunUntilIdle();
  // Moves the test clock on by ms, stopping at every timer that falls due on
  // the way so each fires at its time.
  static void AdvanceTime(unsigned ms);

  // ---- Pixels ----
  // The window of `control` composed (frame, bars, children); the caller
  // destroys the surface.
  static cairo_surface_t* Capture(TWinControl* control);
  // The colour (0x00BBGGRR) at a client point of `control`, as shown in its
  // top-level window; -1 outside it.
  static long long PixelAt(TWinControl* control, int x, int y);
  // Paints what is pending and writes the top-level window of `control` as
  // PNG. Raises EWriteError when the file cannot be written.
  static void SavePng(TWinControl* control, const std::string& path);

 private:
  static TPoint ToScreen(TWinControl* control, int x, int y);
  static void Modifiers(TShiftState shift, bool down);
};

}  // namespace plat
