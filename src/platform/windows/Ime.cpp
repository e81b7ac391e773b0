/*
 * Keeps an input-method mode as a property of each window, and the list of layout names with the
 * active one in function-local statics shared by the whole process.
 */
#include "platform/windows/Ime.h"

#include <algorithm>

namespace plat {

namespace {
const UnicodeString kImeModeProp = u"plat.ImeMode";
UnicodeString& Active() {
  static UnicodeString a;
  return a;
}
}  // namespace

void SetImeMode(HWND hwnd, TImeMode mode) {
  // Stored one higher, because imDisable is 0 and GetProp answers null for a missing property:
  // imDisable is kept as 1, and GetImeMode takes the 1 off again.
  if (IsWindow(hwnd)) SetProp(hwnd, kImeModeProp, reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(mode) + 1));
}

TImeMode GetImeMode(HWND hwnd) {
  auto v = reinterpret_cast<std::intptr_t>(IsWindow(hwnd) ? GetProp(hwnd, kImeModeProp) : nullptr);
  return v ? static_cast<TImeMode>(v - 1) : imDontCare;
}

bool ImeOpenFor(HWND hwnd) {
  TImeMode m = GetImeMode(hwnd);
  return m != imDisable && m != imClose;
}

std::vector<UnicodeString>& ScreenImes() {
  static std::vector<UnicodeString> imes{u"中文(简体) - 美式键盘"};
  return imes;
}

UnicodeString DefaultIme() { return ScreenImes().empty() ? UnicodeString() : ScreenImes().front(); }

bool ActivateKeyboardLayout(const UnicodeString& name) {
  auto& l = ScreenImes();
  if (std::find(l.begin(), l.end(), name) == l.end()) return false;
  Active() = name;
  return true;
}

UnicodeString ActiveKeyboardLayout() { return Active().empty() ? DefaultIme() : Active(); }

}  // namespace plat
