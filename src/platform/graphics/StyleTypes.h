#pragma once
// The small enumerations of drawing that cell, column and document records
// store: text alignment and pen and brush styles, with the colour type.
// Headers that only name them include this one rather than the controls or
// the graphics objects, which bring the device layer and Cairo with them.

#include "platform/graphics/Color.h"

namespace plat {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// The pen style numbers are those of the GDI (PS_SOLID ... PS_INSIDEFRAME).
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

}  // namespace plat
