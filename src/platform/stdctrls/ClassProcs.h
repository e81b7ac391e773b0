#pragma once
// Window procedures of the standard control classes (registered under their
// class names by RegisterStandardClasses).

#include "platform/windows/WinApi.h"

namespace plat {

LRESULT EditWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ListBoxWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ComboBoxWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ComboLBoxWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ButtonWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// The combo box's handling of its inner edit (which it subclasses).
LRESULT ComboBoxEditProc(HWND combo, HWND edit, UINT msg, WPARAM wp, LPARAM lp);

}  // namespace plat
