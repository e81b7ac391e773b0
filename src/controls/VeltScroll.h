#pragma once
// The skinned scroll-bar unit.
#include "controls/WScroll.h"
