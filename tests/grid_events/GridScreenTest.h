#pragma once
// A grid in a real X11 window, driven by X events sent at grid client
// points, as the server delivers a user's mouse.
#include <gtest/gtest.h>

#include "grid/RivaZarov.h"
#include "support/X11Screen.h"

// Xlib comes last: its macros would clash with names above.
#include <X11/Xlib.h>

namespace velt::testing {

class GridScreenTest : public test_support::X11ScreenTest {
 protected:
  // Sends an X event to the form's window at the grid client point P.
  // Button events carry the running Time when it is set (each one later
  // than the last), else none.
  void SendAt(plat::TCustomForm* Form, TVeltGrid* Grid, int Type, plat::TPoint P) {
    plat::TRect r;
    plat::GetWindowRect(Form->GetHandle(), &r);
    const plat::TPoint s = Grid->ClientToScreen(P);
    Display* d = static_cast<Display*>(host->GetDisplay());
    XEvent ev{};
    ev.type = Type;
    ev.xany.display = d;
    ev.xany.window = host->XWindowOf(Form->GetHandle());
    if (Type == MotionNotify) {
      ev.xmotion.x = s.X - r.Left, ev.xmotion.y = s.Y - r.Top;
      ev.xmotion.same_screen = True;
    } else {
      ev.xbutton.button = 1;
      ev.xbutton.x = s.X - r.Left, ev.xbutton.y = s.Y - r.Top;
      ev.xbutton.same_screen = True;
      if (Time) ev.xbutton.time = ++Time;
    }
    XSendEvent(d, ev.xany.window, True, NoEventMask, &ev);
    XFlush(d);
  }
  unsigned long Time = 0;
};

}  // namespace velt::testing
