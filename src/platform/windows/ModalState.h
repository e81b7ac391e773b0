#pragma once
// What a modal loop takes from the rest of the application and gives back:
// the other windows' enabled state, the focus, a drag in progress.

#include <memory>
#include <vector>

#include "platform/windows/WinApi.h"

namespace plat {

// The text of EInvalidOperation when a form cannot be shown modally.
inline constexpr const char16_t* SCannotShowModal = u"Cannot make a visible window modal";

// The top-level windows DisableTaskWindows disabled, in the order found.
struct TTaskWindowList {
  std::vector<HWND> Windows;
};

// Disables every visible, enabled top-level window except Active (null:
// none is spared) and lists them.
TTaskWindowList DisableTaskWindows(HWND Active);
// Enables again the listed windows that still exist; the list is emptied.
void EnableTaskWindows(TTaskWindowList& List);

// The keyboard focus, to be given back later.
struct TFocusState {
  HWND Focus = nullptr;
};
TFocusState SaveFocusState();
// Gives the focus back to the saved window when it still exists and can
// take it (visible, and it and its top-level window enabled); otherwise
// the focus stays where it is.
void RestoreFocusState(const TFocusState& State);

// Ends the drag the window system runs: a window's move or size loop (the
// window goes back where it was) and a scroll bar's thumb track. A
// control's own drag holds the mouse capture and ends when its window
// hears WM_CANCELMODE, which the modal loop sends next.
void CancelDrag();

}  // namespace plat
