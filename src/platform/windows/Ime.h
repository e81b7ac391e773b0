#pragma once
// Input methods. A window's input-method mode is kept with the window (a
// window property): the hosts start composition only in windows whose mode
// is neither imDisable nor imClose, and place the composition window at the
// system caret. Keyboard layouts are names; the screen lists the input
// methods the system offers, and one of them is active.

#include <vector>

#include "platform/windows/WinApi.h"

namespace plat {

enum TImeMode { imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata, imChinese,
                imSHanguel, imHanguel };
using TImeName = UnicodeString;

void SetImeMode(HWND hwnd, TImeMode mode);
// imDontCare for a window never given a mode.
TImeMode GetImeMode(HWND hwnd);
// Whether typed text in the window may pass through composition.
bool ImeOpenFor(HWND hwnd);

// The input methods the screen offers (the first is the default), settable
// for tests and hosts; the active one.
std::vector<UnicodeString>& ScreenImes();
UnicodeString DefaultIme();
// Activates a listed layout by name; false (nothing changed) otherwise.
bool ActivateKeyboardLayout(const UnicodeString& name);
UnicodeString ActiveKeyboardLayout();

}  // namespace plat
