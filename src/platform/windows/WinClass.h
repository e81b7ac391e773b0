#pragma once
// Window classes by name. A class gives the windows made with its name their
// window procedure and class style; the standard controls ("EDIT",
// "LISTBOX", "COMBOBOX", "ComboLBox", "BUTTON") are classes of this kind.
// Names compare without regard to case. Classes live for the whole process
// (resetting the window system keeps them).

#include "platform/system/UString.h"
#include "platform/windows/WinApi.h"

namespace plat {

using ATOM = WORD;

struct WNDCLASSW {
  UINT style = 0;
  WNDPROC lpfnWndProc;
  HCURSOR hCursor = nullptr;
  UnicodeString lpszClassName;
};
using TWndClass = WNDCLASSW;

// Registers a class; 0 when the name is empty, has no procedure or is taken.
ATOM RegisterClassW(const WNDCLASSW& wc);
inline ATOM RegisterClass(const WNDCLASSW& wc) { return RegisterClassW(wc); }
BOOL UnregisterClassW(const UnicodeString& name);
// Fills `wc` (may be null) and answers TRUE when the class exists.
BOOL GetClassInfoW(const UnicodeString& name, WNDCLASSW* wc);
inline BOOL GetClassInfo(const UnicodeString& name, WNDCLASSW* wc) { return GetClassInfoW(name, wc); }

// Called once, on the first look-up of a class, so that modules above this
// one register their classes at start-up without being asked by name.
using ClassRegistrar = void (*)();
void AddClassRegistrar(ClassRegistrar registrar);

// The WM_PAINT and WM_PRINTCLIENT answer of a class drawn by us: a DC given in
// wParam is painted into as it is, else the update region through BeginPaint.
template <class PaintFn>
LRESULT PaintClassWindow(HWND h, WPARAM wp, PaintFn&& paint) {
  if (HDC dc = reinterpret_cast<HDC>(wp)) {
    paint(dc);
    return 0;
  }
  PAINTSTRUCT ps;
  if (HDC dc = BeginPaint(h, &ps)) {
    paint(dc);
    EndPaint(h, &ps);
  }
  return 0;
}

}  // namespace plat
