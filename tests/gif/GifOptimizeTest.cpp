// Colour tables merged into one global table of the colours in use.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gif/GIFImage.h"
#include "gif/GifTestUtil.h"

using namespace velt;
using plat::BYTE;
using plat::TRect;

namespace {

TGIFSubImage* AddFrame(TGIFImage& img, int w, int h, const std::vector<BYTE>& pixels,
                       const std::vector<TGIFColor>& local = {}, int transparent = -1) {
  auto* f = new TGIFSubImage(&img);
  f->SetBoundsRect(TRect(0, 0, w, h));
  std::memcpy(f->GetData(), pixels.data(), pixels.size());
  for (const TGIFColor& c : local) f->GetColorMap()->Add(c);
  if (transparent >= 0) {
    auto* g = new TGIFGraphicControlExtension(f);
    f->GetExtensions()->Add(g);
    g->SetTransparent(true);
    g->SetTransparentColorIndex(transparent);
  }
  img.Add(f);
  return f;
}

// What each pixel shows: its colour, or -1 where transparent.
std::vector<int> Shown(TGIFSubImage* f) {
  std::vector<int> out;
  const int t = f->GetTransparent() ? f->GetGraphicControlExtension()->GetTransparentColorIndex() : -1;
  for (int y = 0; y < f->GetHeight(); ++y)
    for (int x = 0; x < f->GetWidth(); ++x) {
      const BYTE p = f->GetPixel(x, y);
      if (p == t) {
        out.push_back(-1);
        continue;
      }
      const TGIFColor c = f->GetActiveColorMap()->GetColor(p);
      out.push_back((c.Red << 16) | (c.Green << 8) | c.Blue);
    }
  return out;
}

}  // namespace

TEST(GifOptimizeColorMap, LocalTablesBecomeOneGlobalTable) {
  TGIFImage img;
  const TGIFColor red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
  TGIFSubImage* a = AddFrame(img, 2, 2, {0, 1, 1, 2}, {red, green, blue, white});  // white unused
  TGIFSubImage* b = AddFrame(img, 2, 2, {0, 0, 1, 2}, {green, red, white}, 2);      // 2 transparent
  const std::vector<int> shownA = Shown(a), shownB = Shown(b);
  img.OptimizeColorMap();
  EXPECT_EQ(a->GetColorMap()->GetCount(), 0);
  EXPECT_EQ(b->GetColorMap()->GetCount(), 0);
  TGIFGlobalColorMap* g = img.GetGlobalColorMap();
  // red, green, blue without duplicates, then black as the transparent index.
  ASSERT_EQ(g->GetCount(), 4);
  EXPECT_EQ(g->GetColor(3).Red, 0);
  EXPECT_EQ(g->GetColor(3).Blue, 0);
  EXPECT_EQ(b->GetGraphicControlExtension()->GetTransparentColorIndex(), 3);
  EXPECT_EQ(Shown(a), shownA);
  EXPECT_EQ(Shown(b), shownB);
  // The result is a valid file.
  giftest::Bytes saved = giftest::Save(img);
  TGIFImage back;
  giftest::Load(back, saved);
  EXPECT_EQ(Shown(back.GetImages()->GetImage(1)), shownB);
}

TEST(GifOptimizeColorMap, DroppedColoursGoToTheNearestByAbsoluteDifferences) {
  // 256 colours used twice each, among them (110, 90, 100) and (100, 100, 105);
  // a 257th used once, (100, 100, 100), must go to (100, 100, 105): the
  // signed sum of differences would call (110, 90, 100) a perfect match.
  TGIFImage img;
  std::vector<TGIFColor> many;
  many.push_back({110, 90, 100});
  many.push_back({100, 100, 105});
  for (int i = 0; many.size() < 256; ++i) many.push_back({BYTE(i), BYTE(200 + i % 50), BYTE(255 - i)});
  std::vector<BYTE> pixels;
  for (int i = 0; i < 256; ++i) pixels.insert(pixels.end(), {BYTE(i), BYTE(i)});
  AddFrame(img, 32, 16, pixels, many);
  TGIFSubImage* odd = AddFrame(img, 1, 1, {0}, {{100, 100, 100}});
  img.OptimizeColorMap();
  ASSERT_EQ(img.GetGlobalColorMap()->GetCount(), 256);
  const TGIFColor c = odd->GetActiveColorMap()->GetColor(odd->GetPixel(0, 0));
  EXPECT_EQ(c.Red, 100);
  EXPECT_EQ(c.Green, 100);
  EXPECT_EQ(c.Blue, 105);
}

TEST(GifOptimizeColorMap, BackgroundAndUnusedTransparencyFollow) {
  TGIFImage img;
  for (TGIFColor c : {TGIFColor{1, 1, 1}, TGIFColor{2, 2, 2}, TGIFColor{3, 3, 3}})
    img.GetGlobalColorMap()->Add(c);
  img.SetBackgroundColorIndex(2);
  // Colour 3 is used most and becomes entry 0; 1 is next; 2 is not used.
  // The frame's transparent index 1 never occurs: it turns opaque.
  TGIFSubImage* f = AddFrame(img, 3, 1, {2, 2, 0}, {}, 1);
  img.OptimizeColorMap();
  EXPECT_FALSE(f->GetTransparent());
  TGIFGlobalColorMap* g = img.GetGlobalColorMap();
  ASSERT_EQ(g->GetCount(), 2);
  EXPECT_EQ(g->GetColor(0).Red, 3);
  EXPECT_EQ(g->GetColor(img.GetBackgroundColorIndex()).Red, 3);
  EXPECT_EQ(g->GetColor(f->GetPixel(2, 0)).Red, 1);
}
