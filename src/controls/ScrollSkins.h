#pragma once
// The library's skin strips for the skinned scroll bars: bitmap resources
// "scroll16" (384 x 16) and "scroll18" (432 x 18), 24-bit, each a row of 24
// square tiles (arrows left, right, up, down normal; the same pressed;
// thumbs; tracks; arrows disabled; thumbs pressed; arrows and thumbs under
// the mouse).

namespace velt {

// Registers both strips with the resource registry; later calls do nothing.
void RegisterScrollSkins();

}  // namespace velt
