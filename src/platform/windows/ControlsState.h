#pragma once
// State shared by the control classes' sources: the handle-to-control map,
// the control holding the mouse capture and the application hooks. Only the
// controls' own sources include it.

#include <unordered_map>

#include "platform/windows/Controls.h"

namespace plat {

// Defined with the application object.
void ApplicationHandleException(TObject* Sender);
void ApplicationControlDestroyed(TControl* Control);

namespace ctlstate {

std::unordered_map<HWND, TWinControl*>& ControlMap();

extern TControl* gCaptureControl;
extern bool gStaticParams;  // CreateParams only to measure: do not make parent windows

}  // namespace ctlstate
}  // namespace plat
