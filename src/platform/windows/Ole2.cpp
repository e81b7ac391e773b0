/*
 * Counts OLE start-ups in a thread-local integer, so no thread sees another's count.
 */
#include "platform/windows/Ole2.h"

namespace plat {

namespace {
thread_local int oleInitCount = 0;
}

HRESULT OleInitialize(void*) { return oleInitCount++ == 0 ? S_OK : S_FALSE; }

void OleUninitialize() {
  if (oleInitCount > 0) --oleInitCount;
}

int OleInitCount() { return oleInitCount; }

}  // namespace plat
