#pragma once
// OLE start-up. OleInitialize and OleUninitialize pair up per thread: the
// first call on a thread answers S_OK, later ones S_FALSE; each successful
// call needs its OleUninitialize, and the last one shuts OLE down on the
// thread. A surplus OleUninitialize does nothing.

#include "platform/classes/Interfaces.h"

namespace plat {

HRESULT OleInitialize(void* Reserved);
void OleUninitialize();
// The number of OleInitialize calls not yet paired on this thread.
int OleInitCount();

}  // namespace plat
