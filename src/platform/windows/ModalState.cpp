// What a modal loop takes from the rest of the application and gives back.
#include "platform/windows/ModalState.h"

#include "platform/windows/WinState.h"

namespace plat {

using namespace winsys;

TTaskWindowList DisableTaskWindows(HWND Active) {
  TTaskWindowList List;
  for (HWND h : GetTopLevelWindows()) {
    if (h == Active || !IsWindow(h) || !IsWindowVisible(h) || !IsWindowEnabled(h)) continue;
    List.Windows.push_back(h);
    EnableWindow(h, FALSE_);
  }
  return List;
}

void EnableTaskWindows(TTaskWindowList& List) {
  std::vector<HWND> Windows;
  Windows.swap(List.Windows);
  for (HWND h : Windows)
    if (IsWindow(h)) EnableWindow(h, TRUE_);
}

TFocusState SaveFocusState() { return TFocusState{GetFocus()}; }

void RestoreFocusState(const TFocusState& State) {
  HWND h = State.Focus;
  if (!h || !IsWindow(h) || GetFocus() == h) return;
  if (!IsWindowVisible(h) || !IsWindowEnabled(h) || !IsWindowEnabled(GetAncestorTop(h))) return;
  SetFocus(h);
}

void CancelDrag() {
  System& s = Sys();
  if (s.moveSize) CancelMoveSize();
  if (s.track) {
    const HWND h = s.track->h;
    const int bar = s.track->bar;
    if (Wnd* w = Find(h)) w->bars[bar].tracking = false;
    s.track.reset();
    if (GetCapture() == h) ReleaseCapture();
    // The window hears that the scroll is over, as after a release.
    if (Find(h)) SendScroll(h, bar, SB_ENDSCROLL, 0);
  }
}

}  // namespace plat
