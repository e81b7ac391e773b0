#pragma once
// The OLE container unit: the container control, its object stream and the
// objects it hands to the clipboard.

#include "controls/OleContainer.h"
#include "controls/OleStream.h"
