#pragma once
// The keyboard state that GetKeyState reads (the state as of the message
// being handled), read and set whole: a control that holds keyboard
// messages back and hands them on later sets the state each had when it
// came, so its handlers read the modifiers that were held down for it.

#include "platform/windows/Messages.h"

namespace plat {

// 256 bytes, one per virtual key: 0x80 down, 0x01 toggled.
BOOL GetKeyboardState(BYTE* State);
BOOL SetKeyboardState(const BYTE* State);

}  // namespace plat
