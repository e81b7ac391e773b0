#pragma once
// Window procedures of the standard control classes (registered under their
// class names by RegisterStandardClasses).

#include <memory>
#include <unordered_map>

#include "platform/windows/WinApi.h"

namespace plat {

LRESULT EditWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ListBoxWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ComboBoxWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ComboLBoxWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ButtonWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// The combo box's handling of its inner edit (which it subclasses).
LRESULT ComboBoxEditProc(HWND combo, HWND edit, UINT msg, WPARAM wp, LPARAM lp);

// The window procedure of a control class whose state lives in one TState
// object per window (constructed from the window, answering Proc): the
// object is made at the window's first message and dropped at WM_NCDESTROY,
// marked destroyed for a handler of it that is still running.
template <class TState>
LRESULT StateWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Lives as long as the process: exit handlers still destroy windows.
  static auto& m = *new std::unordered_map<HWND, std::shared_ptr<TState>>;
  if (msg == WM_NCDESTROY) {
    auto it = m.find(h);
    if (it != m.end()) {
      it->second->destroyed = true;
      m.erase(it);
    }
    return DefWindowProc(h, msg, wp, lp);
  }
  if (!IsWindow(h)) return 0;
  auto it = m.find(h);
  std::shared_ptr<TState> c = it == m.end() ? m.emplace(h, std::make_shared<TState>(h)).first->second : it->second;
  return c->Proc(msg, wp, lp);
}

}  // namespace plat
