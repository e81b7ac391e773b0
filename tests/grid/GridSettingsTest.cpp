#include <algorithm>
#include <cmath>
#include <memory>

#include "grid/GridFixture.h"

using namespace velt;
using velt::testing::GridFixture;

using GridSettingsTest = GridFixture;

namespace {

std::unique_ptr<plat::TBitmap> Bitmap24(int W, int H) {
  auto Bmp = std::make_unique<plat::TBitmap>();
  Bmp->SetPixelFormat(plat::pf24bit);
  Bmp->SetSize(W, H);
  return Bmp;
}

}  // namespace

TEST_F(GridSettingsTest, AlphaBlendTintsEveryPixelTowardsTheFocusColour) {
  // The focus colour's bytes as the grid keeps them (default clHighlight).
  plat::TColor Focus = plat::ColorToRGB(plat::clHighlight);
  int FR = Focus & 0xFF, FG = (Focus >> 8) & 0xFF, FB = (Focus >> 16) & 0xFF;
  auto Bmp = Bitmap24(3, 2);  // odd width: rows are padded
  const plat::BYTE Source[2][9] = {{0, 0, 0, 255, 255, 255, 10, 100, 200}, {1, 2, 3, 250, 128, 7, 99, 0, 255}};
  for (int Y = 0; Y < 2; ++Y) std::copy(Source[Y], Source[Y] + 9, Bmp->ScanLine(Y));
  Grid->AlphaBlendColor(Bmp.get());
  for (int Y = 0; Y < 2; ++Y) {
    const plat::BYTE* Line = Bmp->ScanLine(Y);
    for (int X = 0; X < 3; ++X) {
      const int Focus3[3] = {FB, FG, FR};
      for (int C = 0; C < 3; ++C) {
        int Want = static_cast<int>(std::nearbyint(Source[Y][X * 3 + C] * 0.4 + Focus3[C] * 0.6));
        EXPECT_EQ(Line[X * 3 + C], Want) << "pixel " << X << "," << Y << " channel " << C;
      }
    }
  }
  // Nothing to do, and no harm, for nil, empty or non-24-bit bitmaps.
  Grid->AlphaBlendColor(nullptr);
  auto Empty = Bitmap24(0, 0);
  Grid->AlphaBlendColor(Empty.get());
  auto Bmp32 = std::make_unique<plat::TBitmap>();
  Bmp32->SetPixelFormat(plat::pf32bit);
  Bmp32->SetSize(1, 1);
  plat::BYTE Before = Bmp32->ScanLine(0)[0];
  Grid->AlphaBlendColor(Bmp32.get());
  EXPECT_EQ(Bmp32->ScanLine(0)[0], Before);
}
