#include "platform/stdctrls/ClassProcs.h"

namespace plat {

LRESULT ButtonWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(h, msg, wp, lp); }

}  // namespace plat
