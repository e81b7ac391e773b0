#pragma once
// The skinned scroll-bar unit: TWScroll and the interception of the nine
// scroll and window routines that keeps the skins in step with the windows.
//
// From start-up to shutdown the nine routines are intercepted for the whole
// process. For a window carrying a skin record each replacement adds the
// skin's behaviour; for every other window it behaves exactly as the
// routine:
// - GetScrollInfo / FlatSB_GetScrollInfo: while a tracked position is
//   reported (ThumbTrack) and the mask asks for SIF_TRACKPOS, nPos and
//   nTrackPos are the tracked position;
// - SetScrollInfo, SetScrollPos and their flat forms: both panels are
//   invalidated (horizontal first) unless a tracking loop runs;
// - SetWindowPos: unless a tracking loop runs, both panels are placed again
//   (vertical first) and shown, or hidden with SWP_HIDEWINDOW. For a
//   "ComboLBox" window without a record, the window under the cursor is
//   looked up; when it has a record, the list is adopted by the process-wide
//   TWScroll and detached with that window;
// - ShowWindow: both panels get the same show command (vertical first);
// - FlatSB_GetScrollPos: the tracked position while one is reported.

#include <memory>

#include "controls/VeltHook.h"
#include "controls/WScroll.h"
#include "platform/windows/Desktop.h"

namespace velt {

// The unit's start-up (counted; the first call does the work): registers the
// property name's global atom, creates the nine interceptions in the order
// above and the process-wide TWScroll.
void InitializeVeltScroll();
// The unit's shutdown (the last call does the work): frees the process-wide
// TWScroll, then the interceptions (each puts its routine back). The atom
// stays registered.
void FinalizeVeltScroll();

// The process-wide manager (null outside start-up and shutdown).
TWScroll* ProcessWScroll();
// The interception of routine r (plat::TTableRoutine), or null.
THookClass* ScrollHook(int Routine);
// The global atom of the property name (0 before start-up).
plat::ATOM SkinPropAtom();

}  // namespace velt
