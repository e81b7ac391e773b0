#pragma once
// The number a spin cell's text stands for, and back: whole 64-bit
// integers for vtWord, vtInteger and vtNegInt (rounded half to even, held
// at the 64-bit edges), other value types as floating-point numbers in the
// shortest general form. A text that is no number stands for 0.

#include "grid/GridTypes.h"

namespace velt {

long double SpinTextValue(const plat::UnicodeString& Text, TValueType Type);
plat::UnicodeString SpinValueText(long double Value, TValueType Type);

}  // namespace velt
