#pragma once
// Messages between a combo box and its drop-down list (private to the
// standard controls).

#include "platform/windows/Messages.h"

namespace plat {

// To the list: wParam is the combo box that owns it.
constexpr UINT CBLB_SETCOMBO = WM_USER + 0x3E0;
// To the combo box: the list was clicked on item wParam (-1 with lParam 1:
// outside the list).
constexpr UINT CBLB_PICK = WM_USER + 0x3E1;

}  // namespace plat
