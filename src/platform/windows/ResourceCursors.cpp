/*
 * Turns a named cursor resource into a new cursor, using the arrow when the resource's shape is
 * zero.
 */
#include "platform/windows/ResourceCursors.h"

#include "platform/graphics/Resources.h"
#include "platform/windows/WinApi.h"

namespace plat {

HCURSOR LoadCursor(HINSTANCE, const UnicodeString& Name) {
  std::optional<TCursorResource> cursor = FindCursorResource(Name);
  if (!cursor) return nullptr;
  return CreateNamedCursor(cursor->Shape != 0 ? cursor->Shape : IDC_ARROW, Name);
}

}  // namespace plat
