#pragma once
// Cursors loaded by name from the library's resources (graphics/Resources.h).

#include "platform/system/Types.h"
#include "platform/system/UString.h"

namespace plat {

// A new cursor made from the named cursor resource, which the caller frees
// with DestroyCursor; nil when no cursor resource has the name.
HCURSOR LoadCursor(HINSTANCE Instance, const UnicodeString& Name);

}  // namespace plat
