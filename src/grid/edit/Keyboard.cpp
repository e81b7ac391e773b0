// The grid's keyboard: the key table, Enter, typed characters and the
// dialog code. Keys typed into an open editor reach the editor first, which
// hands the navigation keys back here.
#include "grid/VeltGrid.h"

namespace velt {

void TCustomVeltGrid::KeyDown(plat::WORD& Key, plat::TShiftState Shift) { plat::TCustomControl::KeyDown(Key, Shift); }
void TCustomVeltGrid::KeyUp(plat::WORD& Key, plat::TShiftState Shift) { plat::TCustomControl::KeyUp(Key, Shift); }
void TCustomVeltGrid::KeyPress(plat::WideChar& Key) { plat::TCustomControl::KeyPress(Key); }
void TCustomVeltGrid::DoKeyDown(plat::WORD&, plat::TShiftState, bool) {}
void TCustomVeltGrid::WMChar(plat::TMessage& Message) { plat::TCustomControl::Dispatch(Message); }
void TCustomVeltGrid::WMGetDlgCode(plat::TMessage& Message) { plat::TCustomControl::Dispatch(Message); }

}  // namespace velt
