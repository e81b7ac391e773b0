#pragma once
// The rich edit unit: the control, its attributes, lines and streams.

#include "controls/RichEdit.h"
#include "controls/RichEditAttributes.h"
#include "controls/RichEditStrings.h"
