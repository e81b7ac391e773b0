#pragma once
// The balloon hint unit.
#include "controls/ZodiHint.h"
