#pragma once
// The page drawing's clip scope: the canvas's clip (with its selected pen,
// brush and font) is kept by the platform's DCSaver and narrowed to a
// rectangle until the scope ends, also through exceptions.

#include "grid/CellPaintInternal.h"

namespace velt {

class TPrintClip {
 public:
  TPrintClip(plat::TCanvas* Canvas, const plat::TRect& R) : FKeep(Canvas->GetHandle()) {
    paint::IntersectClip(Canvas, R);
  }

 private:
  plat::DCSaver FKeep;
};

}  // namespace velt
