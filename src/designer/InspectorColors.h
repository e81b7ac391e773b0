#pragma once
// The colour names the object inspector and its drop-down list know: 42
// names with the framework's values, in the order the drop-down offers
// them.

#include <span>

#include "platform/graphics/Graphics.h"
#include "platform/system/UString.h"

namespace velt {

struct TInspectorColor {
  const char16_t* Name;
  plat::TColor Value;
};

// The 42 entries, clWhite first.
std::span<const TInspectorColor> InspectorColors();

// The colour a text stands for: one of the names (any letter case), else
// the text read as an integer ("$" introduces hexadecimal). False when it
// is neither.
bool TryColorOfText(const plat::UnicodeString& Text, plat::TColor& Color);
// As TryColorOfText; raises EConvertError when the text is no colour.
plat::TColor ColorOfText(const plat::UnicodeString& Text);
// The table's name of a value, or empty when the table has none.
plat::UnicodeString ColorNameOf(plat::TColor Value);

}  // namespace velt
