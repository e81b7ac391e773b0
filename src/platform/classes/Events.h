#pragma once
// Events. An event is a public std::function member of the object that
// raises it, named On...; its first argument is the sender, the object that
// raises the event:
//
//   list->OnChange = [this](plat::TObject* Sender) { ... };
//
// An unassigned event is an empty std::function; the raiser tests it before
// the call (`if (OnChange) OnChange(this);`). Arguments that the handler may
// change are passed by reference (`bool& Done`).

#include <functional>

namespace plat {

class TObject;

using TNotifyEvent = std::function<void(TObject* Sender)>;

}  // namespace plat
