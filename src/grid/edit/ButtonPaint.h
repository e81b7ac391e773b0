#pragma once
// The look of the grid's small buttons, shared by the in-place editors and
// the in-cell buttons: a flat face with light top-left and dark
// bottom-right edges (swapped when pressed), the drop-down arrow, the
// ellipsis and the spin triangles.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

namespace velt::buttons {

// The face: R shrunk by one pixel on each side with its top moved back up
// one, filled with clBtnFace, edged. Returns the face rectangle.
plat::TRect PaintFace(plat::TCanvas* Canvas, const plat::TRect& R, bool Pressed);
// A drop-down button in R: face, then the 7 x 4 arrow bitmap (clFuchsia
// transparent) centred and shifted by one pixel when pressed.
void PaintDropDown(plat::TCanvas* Canvas, const plat::TRect& R, plat::TBitmap* Arrow, bool Pressed);
// An ellipsis button in R: face, then three black squares of side
// ButtonWidth / 8 (at least 1).
void PaintEllipsis(plat::TCanvas* Canvas, const plat::TRect& R, int ButtonWidth, bool Pressed);
// One spin button in R: face and a black triangle pointing up or down.
void PaintSpinHalf(plat::TCanvas* Canvas, const plat::TRect& R, bool Up, bool Pressed);

}  // namespace velt::buttons
