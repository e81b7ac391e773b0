// The picture codecs on their own: BMP, JPEG and icon data in memory.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/graphics/DibImage.h"

using namespace plat;

namespace {

// Builds BMP, JPEG and icon data byte by byte and passes it to the readers, or sends images
// through a writer and back. Put16 and Put32 append little-endian numbers; MakeBmp uses them to
// wrap a palette and pixels in headers whose fields may contradict the data, and RandomImage makes
// repeatable pictures from a seed. Lossless formats must come back exactly, JPEG within a
// tolerance. Damaged input must either raise EInvalidGraphic or still give a usable image.
void Put16(std::vector<BYTE>& v, std::uint16_t x) {
  v.push_back(BYTE(x));
  v.push_back(BYTE(x >> 8));
}
// The lowest byte goes first: 0xF800 becomes 00 F8 00 00.
void Put32(std::vector<BYTE>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(BYTE(x >> (8 * i)));
}

// A BMP file with a 40-byte header around the given palette and pixel bytes.
std::vector<BYTE> MakeBmp(int w, int h, int bpp, std::uint32_t compression, const std::vector<TRGBQuad>& pal,
                          const std::vector<BYTE>& pixels, std::uint32_t clrUsed = 0) {
  std::vector<BYTE> v{'B', 'M'};
  // Pixels start after the 14-byte file header, the 40-byte info header and four bytes per palette
  // entry. Four entries give an offset of 70.
  std::uint32_t off = 14 + 40 + static_cast<std::uint32_t>(pal.size()) * 4;
  Put32(v, off + static_cast<std::uint32_t>(pixels.size()));
  Put32(v, 0);
  Put32(v, off);
  Put32(v, 40);
  Put32(v, static_cast<std::uint32_t>(w));
  // A negative height marks rows stored top-down. The cast keeps its two's complement form, so -2
  // is written as 0xFFFFFFFE.
  Put32(v, static_cast<std::uint32_t>(h));
  Put16(v, 1);
  Put16(v, static_cast<std::uint16_t>(bpp));
  Put32(v, compression);
  Put32(v, static_cast<std::uint32_t>(pixels.size()));
  Put32(v, 0);
  Put32(v, 0);
  // The colour count is written as given and need not match the palette's size, so a test can
  // claim 300 entries and supply none.
  Put32(v, clrUsed);
  Put32(v, 0);
  for (auto q : pal) {
    v.push_back(q.rgbBlue);
    v.push_back(q.rgbGreen);
    v.push_back(q.rgbRed);
    v.push_back(0);
  }
  v.insert(v.end(), pixels.begin(), pixels.end());
  return v;
}

TDibImage RandomImage(int w, int h, int bpp, unsigned seed) {
  std::mt19937 rng(seed);
  TDibImage img;
  if (bpp <= 8) {
    // An indexed image gets a full palette: 2, 16 or 256 entries, so every random index has a
    // colour.
    img.Palette.resize(1u << bpp);
    for (auto& q : img.Palette) q = TRGBQuad{BYTE(rng()), BYTE(rng()), BYTE(rng()), 0};
  }
  img.Allocate(w, h, bpp);
  for (int y = 0; y < h; ++y) {
    // Only the bytes that hold pixels; the row padding stays zero.
    int used = (w * bpp + 7) / 8;
    for (int i = 0; i < used; ++i) img.Row(y)[i] = BYTE(rng());
    // Clears the unused low bits of the last byte in use. At 13 pixels of 1 bit, two bytes are
    // used and 13 % 8 = 5, so the mask 0xF8 keeps the top five bits. The round trip compares all
    // the bytes of the image, so stray bits here could make it fail.
    if ((w * bpp) % 8) img.Row(y)[used - 1] &= BYTE(0xFF << (8 - (w * bpp) % 8));
  }
  return img;
}

}  // namespace

TEST(BmpCodec, RoundTripEveryBitCount) {
  for (int bpp : {1, 4, 8, 24, 32}) {
    SCOPED_TRACE(bpp);
    // 13 wide: every row needs padding in every format but 32 bit.
    TDibImage img = RandomImage(13, 7, bpp, 100 + bpp);
    std::vector<BYTE> file = WriteBmp(img);
    std::size_t consumed = 0;
    TDibImage back = ReadBmp(file, &consumed);
    EXPECT_EQ(consumed, file.size());
    EXPECT_EQ(back.Width, 13);
    EXPECT_EQ(back.Height, 7);
    EXPECT_EQ(back.BitCount, bpp);
    EXPECT_EQ(back.Palette, img.Palette);
    EXPECT_EQ(back.Bits, img.Bits);
  }
}

TEST(BmpCodec, BottomUpAndTopDownRowsLandTheSame) {
  // 2x2 24-bit: top row red, green; bottom row blue, white.
  std::vector<BYTE> bottomUp = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0,  // bottom row first
                                0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
  // Two 24-bit pixels take 6 bytes, and 2 more pad the row to a multiple of four. The same rows
  // are given here in the opposite order, to go with the height of -2.
  std::vector<BYTE> topDown = {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0};
  TDibImage a = ReadBmp(MakeBmp(2, 2, 24, 0, {}, bottomUp));
  TDibImage b = ReadBmp(MakeBmp(2, -2, 24, 0, {}, topDown));
  for (const TDibImage* img : {&a, &b}) {
    EXPECT_EQ(img->PixelColor(0, 0), 0x0000FFu);
    EXPECT_EQ(img->PixelColor(1, 0), 0x00FF00u);
    EXPECT_EQ(img->PixelColor(0, 1), 0xFF0000u);
    EXPECT_EQ(img->PixelColor(1, 1), 0xFFFFFFu);
  }
}

TEST(BmpCodec, Rle8WithDeltaAbsoluteRunAndEndOfLine) {
  std::vector<TRGBQuad> pal(4);
  pal[1] = TRGBQuad{0, 0, 255, 0};
  pal[2] = TRGBQuad{0, 255, 0, 0};
  pal[3] = TRGBQuad{255, 0, 0, 0};
  // 6 x 3, bottom-up. Bottom row: 3 x index 1, then absolute run 2,3,2 (odd: padded).
  // Middle row: delta (2, 1) skips to the top row at x 2: two pixels of 3. End of bitmap.
  std::vector<BYTE> rle = {3, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 2, 1, 2, 3, 0, 1};
  // The pair 0, 0 ends the bottom row at x 0 of the middle one; the delta then adds 2 across and 1
  // up. Pixels that are jumped over, or left out by the end of the bitmap, read as index 0.
  TDibImage img = ReadBmp(MakeBmp(6, 3, 8, 1, pal, rle, 4));
  ASSERT_EQ(img.BitCount, 8);
  std::vector<int> bottom, top;
  for (int x = 0; x < 6; ++x) bottom.push_back(img.PixelIndex(x, 2));
  for (int x = 0; x < 6; ++x) top.push_back(img.PixelIndex(x, 0));
  EXPECT_EQ(bottom, (std::vector<int>{1, 1, 1, 2, 3, 2}));
  EXPECT_EQ(top, (std::vector<int>{0, 0, 3, 3, 0, 0}));
  for (int x = 0; x < 6; ++x) EXPECT_EQ(img.PixelIndex(x, 1), 0);
}

TEST(BmpCodec, Rle4Nibbles) {
  std::vector<TRGBQuad> pal(16);
  // 6 x 1: encoded run of 3 alternating 1,2,1 then absolute run 4,5,6 (3 nibbles in 2 bytes).
  std::vector<BYTE> rle = {3, 0x12, 0, 3, 0x45, 0x60, 0, 1};
  // An encoded run alternates the high and low nibble of its byte, so 3 times 0x12 is 1, 2, 1. The
  // absolute run ends in the high nibble of 0x60, and its two bytes already fill a 16-bit word, so
  // no padding byte follows.
  TDibImage img = ReadBmp(MakeBmp(6, 1, 4, 2, pal, rle));
  std::vector<int> px;
  for (int x = 0; x < 6; ++x) px.push_back(img.PixelIndex(x, 0));
  EXPECT_EQ(px, (std::vector<int>{1, 2, 1, 4, 5, 6}));
}

TEST(BmpCodec, SixteenBitBitfieldsBecome24Bit) {
  std::vector<BYTE> file{'B', 'M'};
  Put32(file, 0);
  Put32(file, 0);
  // The three colour masks stand between the header and the pixels and add 12 bytes to the offset,
  // making it 66.
  Put32(file, 14 + 40 + 12);
  Put32(file, 40);
  Put32(file, 2);
  Put32(file, 1);
  Put16(file, 1);
  Put16(file, 16);
  // Compression 3 means that the masks say where each colour lies in a pixel: here 5 bits red, 6
  // green and 5 blue.
  Put32(file, 3);
  for (int i = 0; i < 5; ++i) Put32(file, 0);
  Put32(file, 0xF800);
  Put32(file, 0x07E0);
  Put32(file, 0x001F);
  Put16(file, 0xF800);  // pure red
  Put16(file, 0x07E0);  // pure green
  TDibImage img = ReadBmp(file);
  EXPECT_EQ(img.BitCount, 24);
  // Full 5-bit red is 31 and has to be scaled to 255; a plain shift by three would give only 248.
  EXPECT_EQ(img.PixelColor(0, 0), 0x0000FFu);
  EXPECT_EQ(img.PixelColor(1, 0), 0x00FF00u);
}

TEST(BmpCodec, MalformedFilesAreRejected) {
  const std::vector<BYTE> pixels(4 * 2, 0);
  const std::vector<TRGBQuad> pal2(2);
  struct Case {
    const char* name;
    std::vector<BYTE> file;
  };
  // Most cases break one rule. For size, 60000 x 60000 at 3 bytes is 10.8 billion bytes, more than
  // 32 bits can count, and 16000 x 16000 claims 768 million with 8 present. Two 24-bit rows of two
  // pixels need 16 bytes, so 9 are too few. Byte 26 is the plane count, and bytes 10 and 11 belong
  // to the pixel offset, which becomes 65520.
  std::vector<Case> cases = {
      {"empty", {}},
      {"not BM", [&] { auto f = MakeBmp(2, 2, 24, 0, {}, std::vector<BYTE>(16)); f[1] = 'X'; return f; }()},
      {"zero width", MakeBmp(0, 2, 24, 0, {}, pixels)},
      {"zero height", MakeBmp(2, 0, 24, 0, {}, pixels)},
      {"huge", MakeBmp(60000, 60000, 24, 0, {}, pixels)},
      {"large, few pixel bytes", MakeBmp(16000, 16000, 24, 0, {}, pixels)},
      {"large, few compressed bytes", MakeBmp(16000, 16000, 8, 1, std::vector<TRGBQuad>(256), {0, 1})},
      {"bit count 7", MakeBmp(2, 2, 7, 0, {}, pixels)},
      {"palette of 300", MakeBmp(2, 2, 8, 0, {}, pixels, 300)},
      {"palette cut short", MakeBmp(2, 2, 8, 0, pal2, {}, 200)},
      {"optional palette past the end", MakeBmp(2, 2, 24, 0, {}, pixels, 60000)},
      {"pixels cut short", MakeBmp(2, 2, 24, 0, {}, std::vector<BYTE>(9))},
      {"RLE8 on 24 bit", MakeBmp(2, 2, 24, 1, {}, pixels)},
      {"top-down RLE", MakeBmp(2, -2, 8, 1, std::vector<TRGBQuad>(256), {0, 1})},
      {"absolute run past the end", MakeBmp(8, 1, 8, 1, std::vector<TRGBQuad>(256), {0, 8, 1, 2})},
      {"unknown compression", MakeBmp(2, 2, 24, 9, {}, pixels)},
      {"planes 2", [&] { auto f = MakeBmp(2, 2, 24, 0, {}, std::vector<BYTE>(16)); f[26] = 2; return f; }()},
      {"offset past the end", [&] { auto f = MakeBmp(2, 2, 24, 0, {}, std::vector<BYTE>(16)); f[10] = 0xF0; f[11] = 0xFF; return f; }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(ReadBmp(c.file), EInvalidGraphic);
  }
}

TEST(BmpCodec, EveryTruncationOrByteFlipIsRejectedOrReadSafely) {
  std::vector<BYTE> good = WriteBmp(RandomImage(9, 5, 4, 7));
  // Each length from nothing to one byte short is tried. Raising EInvalidGraphic and returning are
  // both accepted; another exception fails the test.
  for (std::size_t n = 0; n < good.size(); ++n) {
    std::vector<BYTE> cut(good.begin(), good.begin() + n);
    try {
      ReadBmp(cut);
    } catch (const EInvalidGraphic&) {
    }
  }
  std::mt19937 rng(3);
  for (int i = 0; i < 2000; ++i) {
    std::vector<BYTE> f = good;
    // Changes fall in the first 70 bytes, where the sizes, offsets and start of the palette are,
    // as these steer the reader more than pixel data does. The fixed seed makes a failing round
    // repeatable.
    f[rng() % 70] = BYTE(rng());
    try {
      TDibImage img = ReadBmp(f);
      EXPECT_GT(img.Width, 0);
    } catch (const EInvalidGraphic&) {
    }
  }
}

TEST(JpegCodec, RoundTripKeepsColoursApproximately) {
  TDibImage img;
  img.Allocate(40, 30, 24);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      BYTE* p = img.Row(y) + 3 * x;
      // The gradients stay within a byte: at most 39 * 6 = 234 and 29 * 8 = 232. A wrap-around
      // would make a sharp edge, which JPEG reproduces badly.
      p[0] = BYTE(x * 6);
      p[1] = BYTE(y * 8);
      p[2] = BYTE(200);
    }
  TDibImage back = ReadJpeg(WriteJpeg(img, 95, false));
  ASSERT_EQ(back.Width, 40);
  ASSERT_EQ(back.Height, 30);
  int worst = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(back.Row(y)[3 * x + c]) - int(img.Row(y)[3 * x + c])));
  // JPEG is lossy, so each channel may be off by up to 12.
  EXPECT_LE(worst, 12);
}

TEST(JpegCodec, GrayscaleOutputIsGrey) {
  TDibImage img;
  img.Allocate(8, 8, 24);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) img.Row(y)[3 * x + 2] = 255;  // red
  TDibImage back = ReadJpeg(WriteJpeg(img, 90, true));
  // Twelve bytes into a 24-bit row is pixel 4, so this looks at (4, 4).
  const BYTE* p = back.Row(4) + 12;
  EXPECT_EQ(p[0], p[1]);
  EXPECT_EQ(p[1], p[2]);
  // Red weighs 0.299 in the luminance, and 0.299 * 255 is about 76.
  EXPECT_NEAR(p[0], 76, 6);  // luminance of pure red
}

TEST(JpegCodec, CorruptDataRaisesInsteadOfEndingTheProcess) {
  TDibImage img;
  img.Allocate(32, 32, 24);
  std::vector<BYTE> good = WriteJpeg(img, 75, false);
  EXPECT_THROW(ReadJpeg(std::vector<BYTE>{1, 2, 3, 4, 5}), EInvalidGraphic);
  EXPECT_THROW(ReadJpeg(std::vector<BYTE>(good.begin(), good.begin() + good.size() / 2)), EInvalidGraphic);
  std::vector<BYTE> garbled = good;
  // The first two bytes stay, so the data still opens with the JPEG start marker and the damage is
  // met further in.
  for (std::size_t i = 2; i < 200 && i < garbled.size(); ++i) garbled[i] = BYTE(i * 37);
  EXPECT_THROW(ReadJpeg(garbled), EInvalidGraphic);
}

TEST(IconCodec, FourBitIconWithAndMask) {
  // A 4 x 2 icon of 4 bits: palette entry 1 red, 2 blue; the AND mask makes
  // the first column transparent.
  std::vector<BYTE> res;
  Put32(res, 40);
  Put32(res, 4);
  Put32(res, 4);  // height counts XOR and AND halves
  Put16(res, 1);
  Put16(res, 4);
  // These six fields include the colour count; zero there stands for the full 16 entries of a
  // 4-bit image.
  for (int i = 0; i < 6; ++i) Put32(res, 0);
  std::vector<TRGBQuad> pal(16);
  pal[1] = TRGBQuad{0, 0, 255, 0};
  pal[2] = TRGBQuad{255, 0, 0, 0};
  for (auto q : pal) {
    res.push_back(q.rgbBlue);
    res.push_back(q.rgbGreen);
    res.push_back(q.rgbRed);
    res.push_back(0);
  }
  // XOR rows, bottom-up, 4 bytes each: bottom row blue, top row red.
  for (BYTE b : {0x22, 0x22, 0, 0, 0x11, 0x11, 0, 0}) res.push_back(b);
  // AND rows: leftmost pixel transparent.
  for (BYTE b : {0x80, 0, 0, 0, 0x80, 0, 0, 0}) res.push_back(b);
  std::vector<BYTE> file;
  Put16(file, 0);
  Put16(file, 1);
  Put16(file, 1);
  // The directory entry gives the real size, 4 by 2, then 16 colours and a reserved zero. Only the
  // height in the bitmap header is doubled.
  file.insert(file.end(), {4, 2, 16, 0});
  Put16(file, 1);
  Put16(file, 4);
  Put32(file, static_cast<std::uint32_t>(res.size()));
  // The image follows the 6-byte directory header and one 16-byte entry, hence 22.
  Put32(file, 22);
  file.insert(file.end(), res.begin(), res.end());

  auto images = ReadIco(file);
  ASSERT_EQ(images.size(), 1u);
  const TDibImage& img = images[0].Image;
  // The entry keeps the source's bit count, while the image itself is unpacked to four bytes per
  // pixel with the mask as alpha in byte 3.
  EXPECT_EQ(images[0].BitCount, 4);
  ASSERT_EQ(img.Width, 4);
  ASSERT_EQ(img.Height, 2);
  EXPECT_EQ(img.Row(0)[3], 0);           // top-left transparent
  EXPECT_EQ(img.Row(0)[4 + 3], 255);     // next one opaque
  EXPECT_EQ(img.PixelColor(1, 0), 0x0000FFu);
  EXPECT_EQ(img.PixelColor(1, 1), 0xFF0000u);

  // Damaged directories are rejected.
  std::vector<BYTE> bad = file;
  // Byte 18 is the low byte of the offset, which goes from 22 to 255 in a file of 142 bytes.
  bad[18] = 0xFF;  // image offset far past the end
  EXPECT_THROW(ReadIco(bad), EInvalidGraphic);
  // Thirty bytes leave the directory whole but only 8 bytes of the 40-byte image header.
  EXPECT_THROW(ReadIco(std::vector<BYTE>(file.begin(), file.begin() + 30)), EInvalidGraphic);
}

TEST(IconCodec, WrittenIconReadsBack) {
  TIconImage ii;
  ii.Image.Allocate(3, 3, 32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      BYTE* p = ii.Image.Row(y) + 4 * x;
      p[1] = 200;
      // Pixels on the diagonal are fully transparent and the rest opaque, so a swap of rows or a
      // lost alpha channel would show.
      p[3] = (x == y) ? 0 : 255;
    }
  auto back = ReadIco(WriteIco({ii}));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].Image.Row(1)[4 + 3], 0);
  EXPECT_EQ(back[0].Image.Row(1)[3], 255);
  // This pixel is off the diagonal, and its green of 200 is 0xC8.
  EXPECT_EQ(back[0].Image.PixelColor(0, 1), 0x00C800u);
}

TEST(IconCodec, DamagedFilesAreRejectedOrReadSafely) {
  TIconImage ii;
  ii.Image.Allocate(5, 3, 32);
  std::vector<BYTE> good = WriteIco({ii, ii});
  for (std::size_t n = 0; n < good.size(); n += 3) {
    try {
      ReadIco(std::vector<BYTE>(good.begin(), good.begin() + n));
    } catch (const EInvalidGraphic&) {
    }
  }
  std::mt19937 rng(11);
  for (int i = 0; i < 2000; ++i) {
    std::vector<BYTE> f = good;
    // Two images make the directory 6 + 2 * 16 = 38 bytes long, so the first 80 bytes cover all of
    // it and the start of the first image.
    f[rng() % 80] = BYTE(rng());
    try {
      // If the reader accepts a changed file, no image it returns may be empty.
      for (const auto& img : ReadIco(f)) EXPECT_FALSE(img.Image.Empty());
    } catch (const EInvalidGraphic&) {
    }
  }
}
