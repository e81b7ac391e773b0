#pragma once
// The published properties of the graphics objects that controls publish
// (fonts, pens, brushes), for form files (classes/TypInfo.h).

namespace plat {

// Lists TFont, TPen, TBrush and TImageList; runs once however often it is
// called.
void RegisterGraphicsClasses();

}  // namespace plat
