// Colour reduction: the palettes of the methods, the error diffusion engines,
// the octree quantiser and true-colour bitmaps assigned to frames.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "gif/GIFImage.h"
#include "gif/GIFInternal.h"
#include "gif/GifTestUtil.h"
#include "platform/gdi/GdiCairo.h"
#include "platform/graphics/Icon.h"

using namespace velt;
using namespace velt::gif;
using plat::BYTE;

namespace {

struct Rgb {
  int R, G, B;
};

std::unique_ptr<TBitmap> MakeBitmap(int w, int h, const std::function<Rgb(int, int)>& f,
                                    plat::TPixelFormat pf = plat::pf24bit) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(plat::pf24bit);
  b->SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    BYTE* row = b->ScanLine(y);
    for (int x = 0; x < w; ++x) {
      Rgb c = f(x, y);
      row[3 * x] = BYTE(c.B);
      row[3 * x + 1] = BYTE(c.G);
      row[3 * x + 2] = BYTE(c.R);
    }
  }
  if (pf != plat::pf24bit) b->SetPixelFormat(pf);
  return b;
}

std::unique_ptr<TBitmap> Flat(int w, int h, Rgb c) {
  return MakeBitmap(w, h, [c](int, int) { return c; });
}

// The colour a reduced (8-bit) bitmap shows at a pixel.
Rgb Shown(TBitmap* b, int x, int y) {
  plat::TDibImage di = b->GetImage();
  const plat::TRGBQuad q = di.Palette[std::size_t(di.PixelIndex(x, y))];
  return {q.rgbRed, q.rgbGreen, q.rgbBlue};
}

int Index(TBitmap* b, int x, int y) { return b->GetImage().PixelIndex(x, y); }

const TDitherMode kModes[] = {dmNearest, dmFloydSteinberg, dmStucki, dmSierra, dmJaJuNI, dmSteveArche, dmBurkes};

template <class F>
std::string Message(F f) {
  try {
    f();
  } catch (const plat::Exception& e) {
    return plat::UnicodeToUtf8(e.Message());
  }
  return "";
}

}  // namespace

TEST(GifReduce, MethodPalettesAndTheirEdgeCases) {
  // rmNone: a 24-bit copy.
  auto src = MakeBitmap(5, 3, [](int x, int y) { return Rgb{x * 40, y * 60, 7}; });
  auto copy = ReduceColors(src.get(), rmNone, dmNearest, 8, nullptr);
  EXPECT_EQ(SafeGetPixelFormat(copy.get()), plat::pf24bit);
  EXPECT_EQ(copy->PixelColor(4, 2), src->PixelColor(4, 2));

  // Monochrome: mid grey 128 turns white, 127 black.
  auto grey = MakeBitmap(2, 1, [](int x, int) { return x ? Rgb{128, 128, 128} : Rgb{127, 127, 127}; });
  auto mono = ReduceColors(grey.get(), rmMonochrome, dmNearest, 8, nullptr);
  EXPECT_EQ(SafeGetPixelFormat(mono.get()), plat::pf8bit);
  EXPECT_EQ(Shown(mono.get(), 0, 0).R, 0);
  EXPECT_EQ(Shown(mono.get(), 1, 0).R, 255);

  // rmQuantize with 4 bits: 16 entries; three colours give exactly those three.
  auto three = MakeBitmap(9, 4, [](int x, int) {
    return x % 3 == 0 ? Rgb{200, 10, 10} : x % 3 == 1 ? Rgb{10, 200, 10} : Rgb{10, 10, 200};
  });
  auto q = ReduceColors(three.get(), rmQuantize, dmNearest, 4, nullptr);
  for (int x = 0; x < 9; ++x) EXPECT_LT(Index(q.get(), x, 1), 16);
  TGIFImage sixteen;
  sixteen.SetColorReduction(rmQuantize);
  sixteen.SetReductionBits(4);
  sixteen.Assign(three.get());
  EXPECT_LE(sixteen.GetImages()->GetImage(0)->GetColorMap()->GetCount(), 16);
  for (int x = 0; x < 9; ++x) {
    Rgb want = x % 3 == 0 ? Rgb{200, 10, 10} : x % 3 == 1 ? Rgb{10, 200, 10} : Rgb{10, 10, 200};
    Rgb got = Shown(q.get(), x, 2);
    EXPECT_EQ(got.R, want.R);
    EXPECT_EQ(got.G, want.G);
    EXPECT_EQ(got.B, want.B);
  }
  TColorQuantizer quantizer(16, 8);
  quantizer.ProcessImage(three.get());
  EXPECT_EQ(quantizer.LeafCount(), 3);

  // rmQuantizeWindows keeps the 20 system colours at both ends.
  auto ramp = MakeBitmap(64, 64, [](int x, int y) { return Rgb{x * 4, y * 4, (x + y) * 2}; });
  HPALETTE win = CreateOptimizedPaletteFromSingleBitmap(ramp.get(), 256, 8, true);
  std::vector<plat::PALETTEENTRY> we = PaletteEntries(win);
  std::vector<plat::PALETTEENTRY> sys = PaletteEntries(HPALETTE(plat::GetStockObject(plat::DEFAULT_PALETTE)));
  ASSERT_EQ(we.size(), 256u);
  ASSERT_EQ(sys.size(), 20u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(we[std::size_t(i)].peRed, sys[std::size_t(i)].peRed);
    EXPECT_EQ(we[std::size_t(246 + i)].peBlue, sys[std::size_t(10 + i)].peBlue);
  }
  plat::DeleteObject(win);

  // Windows grey, 20 colours, halftone and grey scale all give palette colours.
  for (TColorReduction m : {rmWindows20, rmWindows256, rmWindowsGray, rmGrayScale, rmNetscape}) {
    SCOPED_TRACE(int(m));
    auto r = ReduceColors(ramp.get(), m, dmFloydSteinberg, 8, nullptr);
    EXPECT_EQ(SafeGetPixelFormat(r.get()), plat::pf8bit);
    EXPECT_EQ(r->GetWidth(), 64);
  }
  HPALETTE half = plat::CreateHalftonePalette(nullptr);
  EXPECT_EQ(PaletteEntries(half).size(), 256u);
  plat::DeleteObject(half);
}

TEST(GifReduce, RefusesRequestsWithoutColoursOrBeyondTheTable) {
  auto b = Flat(3, 3, {10, 20, 30});
  EXPECT_EQ(Message([&] { ReduceColors(b.get(), rmPalette, dmNearest, 8, nullptr); }), "Invalid reduction method");
  EXPECT_EQ(Message([&] { ReduceColors(b.get(), TColorReduction(42), dmNearest, 8, nullptr); }),
            "Invalid reduction method");
  EXPECT_EQ(Message([&] { ReduceColors(b.get(), rmNetscape, TDitherMode(99), 8, nullptr); }),
            "Invalid reduction method");
  for (int bits : {0, 9, -1}) {
    SCOPED_TRACE(bits);
    EXPECT_EQ(Message([&] { ReduceColors(b.get(), rmQuantize, dmNearest, bits, nullptr); }),
              "Invalid Bits Per Pixel value");
  }
  for (int colors : {0, -5, 257}) {
    SCOPED_TRACE(colors);
    EXPECT_EQ(Message([&] { CreateOptimizedPaletteFromSingleBitmap(b.get(), colors, 8, false); }),
              "Invalid number of colors requested");
  }
  EXPECT_THROW(TColorQuantizer(16, 9), plat::EAssertionFailed);
  EXPECT_EQ(Message([&] { CreateOptimizedPaletteFromManyBitmaps(nullptr, 16, 8, false); }), "Invalid bitmap list");
  plat::TList empty;
  EXPECT_EQ(Message([&] { CreateOptimizedPaletteFromManyBitmaps(&empty, 16, 8, false); }), "Invalid bitmap list");

  // A custom palette is copied: the caller's stays valid and usable.
  HPALETTE custom = MakePalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
  auto r = ReduceColors(b.get(), rmPalette, dmNearest, 8, custom);
  EXPECT_EQ(Shown(r.get(), 1, 1).R, 0);
  EXPECT_EQ(PaletteEntries(custom).size(), 2u);
  plat::DeleteObject(custom);
}

TEST(GifReduce, FlatColoursUnderEveryEngine) {
  // A colour of the palette gives one index everywhere; a flat grey between
  // palette colours keeps its mean within two levels (the spread past the
  // row ends is lost); one and two pixels wide still walk serpentine.
  for (TDitherMode mode : kModes) {
    SCOPED_TRACE(int(mode));
    auto exact = Flat(7, 5, {51, 102, 153});
    auto r = ReduceColors(exact.get(), rmNetscape, mode, 8, nullptr);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) EXPECT_EQ(Index(r.get(), x, y), 1 * 36 + 2 * 6 + 3);
    for (int w : {1, 2, 96}) {
      SCOPED_TRACE(w);
      const int h = 48;
      for (int level : {100, 37, 230}) {
        auto g = Flat(w, h, {level, level, level});
        for (TColorReduction m : {rmWindowsGray, rmNetscape}) {
          auto out = ReduceColors(g.get(), m, mode, 8, nullptr);
          double sum = 0;
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) sum += Shown(out.get(), x, y).G;
          double mean = sum / (w * h);
          if (mode != dmNearest && w > 2) {
            EXPECT_NEAR(mean, level, 2.0) << "method " << int(m);
          }
        }
      }
    }
  }
}

namespace {
// Exact nearest of four greys: 0, 128, 192, 255.
struct FourGreys : TColorLookup {
  FourGreys() { FColors = 4; }
  BYTE Lookup(BYTE Red, BYTE, BYTE, BYTE& R, BYTE& G, BYTE& B) override {
    static const int level[4] = {0, 128, 192, 255};
    int best = 0;
    for (int i = 1; i < 4; ++i)
      if (std::abs(Red - level[i]) < std::abs(Red - level[best])) best = i;
    R = G = B = BYTE(level[best]);
    return BYTE(best);
  }
};
}  // namespace

TEST(GifReduce, FloydSteinbergMovesItsCarriesAtEveryPixel) {
  // 140 goes to 128 (error 12, 7/16 of it to the next pixel); 123 + 5 hits
  // 128 exactly (error 0), so nothing travels on: 157 stays below the
  // 160 midpoint. A share applied twice would push it to 192.
  FourGreys lookup;
  TFloydSteinbergDitherer fs(3, &lookup);
  BYTE r, g, b;
  EXPECT_EQ(fs.Dither(140, 140, 140, r, g, b), 1);
  EXPECT_EQ(fs.Dither(123, 123, 123, r, g, b), 1);
  EXPECT_EQ(fs.Dither(157, 157, 157, r, g, b), 1);
  EXPECT_EQ(fs.Column(), 3);
  fs.NextLine();
  EXPECT_EQ(fs.Column(), 2);
  EXPECT_EQ(fs.Direction(), -1);
  // The row below, right to left: column 2 holds 5/16 of 29 (137 -> 128,
  // error 9); column 1 holds 3 x 29 + 5 x 0 + 1 x 12 = 99 sixteenths, and
  // 7/16 of 9 arrives from its right: 159 + 10 passes the midpoint.
  EXPECT_EQ(fs.Dither(128, 128, 128, r, g, b), 1);
  EXPECT_EQ(fs.Dither(159, 159, 159, r, g, b), 2);
  // Engines walk serpentine also one pixel wide.
  TStuckiDitherer narrow(1, &lookup);
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(narrow.Column(), 0);
    narrow.Dither(100, 100, 100, r, g, b);
    narrow.NextLine();
  }
}

TEST(GifReduce, OctreeCountsDoNotOverflow) {
  // One leaf gathers more pixels than a 32-bit sum of 255s holds.
  TColorQuantizer q(4, 8);
  for (int i = 0; i < 9'000'000; ++i) q.AddColor(255, 254, 1);
  q.AddColor(0, 0, 0);
  std::vector<plat::TRGBQuad> t = q.GetColorTable();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[1].rgbRed, 255);
  EXPECT_EQ(t[1].rgbGreen, 254);
  EXPECT_EQ(t[1].rgbBlue, 1);
  // Reductions keep at most MaxColors leaves; many bitmaps share one palette.
  auto a = MakeBitmap(32, 32, [](int x, int y) { return Rgb{x * 8, y * 8, 0}; });
  auto c = MakeBitmap(32, 32, [](int x, int y) { return Rgb{0, x * 8, y * 8}; });
  plat::TList list;
  list.Add(a.get());
  list.Add(c.get());
  HPALETTE p = CreateOptimizedPaletteFromManyBitmaps(&list, 8, 8, false);
  EXPECT_EQ(PaletteEntries(p).size(), 8u);
  plat::DeleteObject(p);
  TColorQuantizer small(8, 8);
  small.ProcessImage(a.get());
  EXPECT_LE(small.LeafCount(), 8);
}

TEST(GifReduce, TrueColourBitmapsBecomeFrames) {
  // 32 and 24 bits are reduced by the image's method; more than 256 colours
  // no longer fail.
  for (plat::TPixelFormat pf : {plat::pf24bit, plat::pf32bit}) {
    SCOPED_TRACE(int(pf));
    auto b = MakeBitmap(40, 30, [](int x, int y) { return Rgb{x * 6, y * 8, (x * y) % 256}; }, pf);
    for (TColorReduction m : {rmNetscape, rmQuantize, rmGrayScale}) {
      TGIFImage img;
      img.SetColorReduction(m);
      img.SetDitherMode(dmStucki);
      img.Assign(b.get());
      ASSERT_EQ(img.GetImages()->Count(), 1);
      TGIFSubImage* f = img.GetImages()->GetImage(0);
      EXPECT_EQ(f->GetWidth(), 40);
      EXPECT_LE(f->GetColorMap()->GetCount(), 256);
      giftest::Bytes saved = giftest::Save(img);
      TGIFImage back;
      giftest::Load(back, saved);
      EXPECT_EQ(back.GetImages()->GetImage(0)->GetHeight(), 30);
#ifdef VELT_HAVE_GIFLIB
      int error = 0;
      struct Reader {
        const giftest::Bytes* Data;
        std::size_t Pos = 0;
      } reader{&saved};
      GifFileType* gif = DGifOpen(&reader,
                                  [](GifFileType* g, GifByteType* out, int n) {
                                    auto* r = static_cast<Reader*>(g->UserData);
                                    int k = int(std::min<std::size_t>(std::size_t(n), r->Data->size() - r->Pos));
                                    std::memcpy(out, r->Data->data() + r->Pos, std::size_t(k));
                                    r->Pos += std::size_t(k);
                                    return k;
                                  },
                                  &error);
      ASSERT_NE(gif, nullptr);
      EXPECT_EQ(DGifSlurp(gif), GIF_OK);
      EXPECT_EQ(gif->ImageCount, 1);
      DGifCloseFile(gif, &error);
#endif
    }
  }
}

TEST(GifReduce, DitheredRenderingUsesTheWebPaletteAndKeepsTheMask) {
  // 17 pixels wide (a mask row of 4 bytes), 3 rows, so rows run both ways;
  // index 0 (white) is transparent at columns 0, 8 and 16.
  TGIFImage img;
  img.SetDrawOptions(GIFOption(goDither) | GIFOption(goTransparent));
  img.GetGlobalColorMap()->Add(TGIFColor{255, 255, 255});
  img.GetGlobalColorMap()->Add(TGIFColor{51, 102, 153});
  auto* f = new TGIFSubImage(&img);
  f->SetBoundsRect(plat::TRect(0, 0, 17, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 17; ++x) f->GetData()[y * 17 + x] = BYTE(x % 8 == 0 ? 0 : 1);
  auto* g = new TGIFGraphicControlExtension(f);
  f->GetExtensions()->Add(g);
  g->SetTransparent(true);
  g->SetTransparentColorIndex(0);
  img.Add(f);
  ASSERT_TRUE(img.RendersDithered());
  TBitmap* b = f->GetBitmap();
  ASSERT_NE(b, nullptr);
  plat::TDibImage di = b->GetImage();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 17; ++x) {
      // White is web index 215 (216 would lie outside the palette); the
      // exact web colour needs no dithering.
      EXPECT_EQ(di.PixelIndex(x, y), x % 8 == 0 ? 215 : 51) << x << "," << y;
    }
  ASSERT_NE(f->GetMask(), nullptr);
  cairo_surface_t* s = plat::GetBitmapSurface(f->GetMask());
  ASSERT_NE(s, nullptr);
  cairo_surface_flush(s);
  for (int y = 0; y < 3; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                             std::size_t(y) * cairo_image_surface_get_stride(s));
    for (int x = 0; x < 17; ++x) EXPECT_EQ((row[x] & 0xFFFFFF) != 0, x % 8 == 0) << x << "," << y;
  }
}

TEST(GifReduce, IconsBringTheirMask) {
  // A red 4x4 icon whose top-left 2x2 corner lets the background show.
  plat::TDibImage di;
  di.Allocate(4, 4, 32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      BYTE* p = di.Row(y) + 4 * x;
      p[2] = 255;
      p[3] = x < 2 && y < 2 ? 0 : 255;
    }
  plat::TIcon icon;
  icon.SetImage(di);
  ASSERT_EQ(icon.GetShownMask().size(), 16u);
  TGIFImage img;
  img.SetColorReduction(rmQuantize);
  img.Assign(&icon);
  ASSERT_EQ(img.GetImages()->Count(), 1);
  TGIFSubImage* f = img.GetImages()->GetImage(0);
  ASSERT_TRUE(f->GetTransparent());
  const int t = f->GetGraphicControlExtension()->GetTransparentColorIndex();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const BYTE p = f->GetPixel(x, y);
      if (x < 2 && y < 2) {
        EXPECT_EQ(p, t);
      } else {
        EXPECT_NE(p, t);
        EXPECT_EQ(f->GetActiveColorMap()->GetColor(p).Red, 255);
      }
    }
  // An icon without transparent pixels stays opaque.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) di.Row(y)[4 * x + 3] = 255;
  icon.SetImage(di);
  TGIFImage opaque;
  opaque.Assign(&icon);
  EXPECT_FALSE(opaque.GetImages()->GetImage(0)->GetTransparent());
}
