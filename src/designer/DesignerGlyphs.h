#pragma once
// The designer's own bitmaps, loaded by name: "Dot" (the ellipsis button's
// glyph), "DropDownArrow" (the drop-down button's glyph), "Line" (the
// dotted row separator, 90 x 1), "Expand" and "Close" (the glyphs of an
// open and a closed set row, 9 x 11 with a 9 x 9 box).

namespace velt {

// Registers them once; the inspector calls it as it is made.
void RegisterDesignerGlyphs();

}  // namespace velt
