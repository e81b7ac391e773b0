#pragma once
// A windowed control freed while one of its own messages is being handled
// (its owner destroyed by a handler that message ran) would be freed under
// its own code. Its owner hands it over instead: the control goes as soon
// as its outermost message has ended, from TWinControl::MainWndProc, where
// nothing of it runs any more.

namespace plat {

class TWinControl;

// True when Control is handling a message on this thread: it is then freed
// when its outermost message ends, and the caller must neither free it nor
// leave it to an owner or parent that will (take it out of both first).
// False, changing nothing, when no message of Control is under way.
bool FreeAfterItsMessage(TWinControl* Control);

}  // namespace plat
