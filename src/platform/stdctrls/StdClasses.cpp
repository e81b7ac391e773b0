/*
 * Registers the window classes behind the standard controls and the month calendar, tying each
 * class name to its window procedure and style. A static initializer passes the routine to
 * AddClassRegistrar before any control needs it.
 */
#include "platform/stdctrls/ClassProcs.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/stdctrls/MonthCalendar.h"

namespace plat {

void RegisterStandardClasses() {
  static bool done = false;
  if (done) return;
  // Set before the registrations, so a repeated or nested call returns at once.
  done = true;
  auto reg = [](const char16_t* name, WNDPROC proc, UINT style) {
    WNDCLASSW wc;
    wc.lpszClassName = name;
    wc.lpfnWndProc = std::move(proc);
    wc.style = style;
    RegisterClassW(wc);
  };
  reg(u"EDIT", EditWndProc, CS_DBLCLKS);
  reg(u"LISTBOX", ListBoxWndProc, CS_DBLCLKS);
  reg(u"ComboLBox", ComboLBoxWndProc, CS_DBLCLKS | CS_SAVEBITS);
  reg(u"COMBOBOX", ComboBoxWndProc, CS_DBLCLKS);
  reg(u"BUTTON", ButtonWndProc, CS_DBLCLKS);
  reg(u"SysMonthCal32", MonthCalWndProc, CS_DBLCLKS);
}

namespace {
// The classes register when the window system first looks one up.
const bool kRegistered = [] {
  AddClassRegistrar(&RegisterStandardClasses);
  return true;
}();
}  // namespace

}  // namespace plat
