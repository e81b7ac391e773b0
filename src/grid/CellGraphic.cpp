// Pictures, check boxes and radio items in cells, and the tinted copy of the
// grid's background picture.

#include <cmath>

#include "grid/VeltGrid.h"

namespace velt {

namespace {

// One channel blended 40 % itself, 60 % the focus colour; halves round to even.
plat::BYTE BlendChannel(plat::BYTE Channel, std::uint8_t Focus) {
  double Value = std::nearbyint(Channel * 0.4 + Focus * 0.6);
  return static_cast<plat::BYTE>(Value < 0 ? 0 : Value > 255 ? 255 : Value);
}

}  // namespace

void TCustomVeltGrid::AlphaBlendColor(plat::TBitmap* Bitmap) {
  if (Bitmap == nullptr || Bitmap->GetEmpty() || Bitmap->GetPixelFormat() != plat::pf24bit) return;
  const int Width = Bitmap->GetWidth();
  for (int Y = 0; Y < Bitmap->GetHeight(); ++Y) {
    plat::BYTE* Line = Bitmap->ScanLine(Y);
    for (int X = 0; X < Width; ++X) {
      plat::BYTE* Pixel = Line + X * 3;  // blue, green, red
      Pixel[0] = BlendChannel(Pixel[0], FBValue);
      Pixel[1] = BlendChannel(Pixel[1], FGValue);
      Pixel[2] = BlendChannel(Pixel[2], FRValue);
    }
  }
}

}  // namespace velt
