// Bitmap palettes as handles, and pictures chosen by registered content tests.

#include <gtest/gtest.h>

#include <vector>

#include "platform/classes/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphic.h"

namespace plat {
namespace {

// Asks for the count first by passing no buffer, then fills a vector of exactly that size.
std::vector<PALETTEENTRY> Entries(HPALETTE p) {
  std::vector<PALETTEENTRY> e(GetPaletteEntries(p, 0, 0, nullptr));
  GetPaletteEntries(p, 0, UINT(e.size()), e.data());
  return e;
}

TEST(BitmapPalette, FollowsTheColourTableAndSetsIt) {
  TBitmap b;
  b.SetPixelFormat(pf4bit);
  b.SetSize(2, 2);
  std::vector<TRGBQuad> table(16);
  // TRGBQuad lists blue first, so {30, 20, 10} is red 10, green 20, blue 30; the palette entry
  // must come out with the channels in their right places.
  table[3] = TRGBQuad{30, 20, 10, 0};
  b.SetColorTable(table);
  HPALETTE p = b.GetPalette();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(b.GetPalette(), p);  // unchanged table, same handle
  auto e = Entries(p);
  ASSERT_EQ(e.size(), 16u);
  EXPECT_EQ(e[3].peRed, 10);
  EXPECT_EQ(e[3].peBlue, 30);
  // A palette given to the bitmap becomes its table (and the bitmap owns it).
  std::vector<BYTE> buf(sizeof(LOGPALETTE) + 16 * sizeof(PALETTEENTRY));
  // LOGPALETTE already ends in one entry, so the buffer, with room for 16 more, is large enough
  // for the loop below.
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 16;
  PALETTEENTRY* pe = lp->palPalEntry;
  // Red is i * 16, which makes entry 5 red 80, the value checked in the colour table; the last,
  // 240, still fits a byte.
  for (int i = 0; i < 16; ++i) pe[i] = PALETTEENTRY{BYTE(i * 16), 1, 2, 0};
  HPALETTE mine = CreatePalette(lp);
  b.SetPalette(mine);
  EXPECT_TRUE(b.GetPaletteModified());
  EXPECT_EQ(b.GetColorTable()[5].rgbRed, 80);
  // The very handle passed in comes back. The bitmap owns it from SetPalette on, so the test must
  // not delete it.
  EXPECT_EQ(b.GetPalette(), mine);
  // True-colour bitmaps keep what they are given.
  TBitmap t;
  EXPECT_EQ(t.GetPalette(), nullptr);
}

// A graphic with a made-up four-byte format whose last byte is the width, so a test can see that
// this reader ran. NewInstance returns a Marker, keeping the derived class for instances made
// through it.
class Marker : public TBitmap {
 public:
  std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<Marker>(); }
  void LoadFromStream(TStream* Stream) override {
    BYTE b[4];
    Stream->ReadBuffer(b, 4);
    SetSize(b[3], 1);
  }
};

TEST(PictureContent, RegisteredTestsPickTheirClass) {
  // The length is tested before the bytes are indexed, since the header passed in may be shorter
  // than the mark.
  TPicture::RegisterContentTest([](std::span<const BYTE> h) { return h.size() >= 3 && h[0] == 'M' && h[1] == 'K'; },
                                TGraphicClass::Of<Marker>());
  TMemoryStream ms;
  const BYTE data[4] = {'M', 'K', '!', 7};
  ms.WriteBuffer(data, 4);
  ms.SetPosition(0);
  TPicture pic;
  pic.LoadFromStream(&ms);
  EXPECT_NE(dynamic_cast<Marker*>(pic.GetGraphic()), nullptr);
  EXPECT_EQ(pic.GetWidth(), 7);
  // Registration is shared by the whole process, so it is undone here. The same bytes, rewound,
  // must then be refused, which shows that the content test went with the class.
  TPicture::UnregisterGraphicClass(typeid(Marker));
  ms.SetPosition(0);
  EXPECT_THROW(pic.LoadFromStream(&ms), EInvalidGraphic);
}

}  // namespace
}  // namespace plat
