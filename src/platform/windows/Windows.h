#pragma once
// The whole window layer in one include: messages and the window system,
// the clipboard, controls, forms, the application, the screen and timers.

#include "platform/windows/Clipbrd.h"
#include "platform/system/Clock.h"
#include "platform/windows/Controls.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"
#include "platform/windows/Messages.h"
#include "platform/windows/WinApi.h"
