#pragma once
// Device-independent pixel data in one of the bitmap formats (1, 4, 8, 24 or
// 32 bits per pixel), and the codecs that read and write it: BMP files, JPEG
// data and icon resources. All readers treat their input as untrusted: sizes,
// offsets and palette counts are checked before any byte is used, and a bad
// file raises EInvalidGraphic.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/system/Exceptions.h"
#include "platform/system/Types.h"

namespace plat {

PLAT_EXCEPTION(EInvalidGraphic, Exception);
PLAT_EXCEPTION(EInvalidGraphicOperation, Exception);

struct TRGBQuad {
  BYTE rgbBlue = 0;
  BYTE rgbGreen = 0;
  BYTE rgbRed = 0;
  BYTE rgbReserved = 0;
  friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

// Rows are stored top-down, each padded to a multiple of four bytes as in a
// device-independent bitmap. 24-bit pixels are blue, green, red; 32-bit pixels
// blue, green, red, alpha (or unused).
struct TDibImage {
  int Width = 0;
  int Height = 0;
  int BitCount = 24;
  std::vector<TRGBQuad> Palette;  // 2^BitCount entries for BitCount <= 8
  std::vector<BYTE> Bits;

  static int StrideFor(int width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; }
  int Stride() const { return StrideFor(Width, BitCount); }
  BYTE* Row(int y) { return Bits.data() + static_cast<std::size_t>(y) * Stride(); }
  const BYTE* Row(int y) const { return Bits.data() + static_cast<std::size_t>(y) * Stride(); }
  bool Empty() const { return Width <= 0 || Height <= 0; }

  // Allocates zeroed pixels; BitCount must be 1, 4, 8, 24 or 32.
  void Allocate(int width, int height, int bitCount);
  // The colour of one pixel as 0x00RRGGBB-free COLORREF (red in the low byte).
  COLORREF PixelColor(int x, int y) const;
  // Palette index of one pixel (only for BitCount <= 8).
  int PixelIndex(int x, int y) const;
  void SetPixelIndex(int x, int y, int index);
  // The same picture in another bit count; colours are mapped to the nearest
  // palette entry when the target has a palette (which must be set already
  // in `target`, or a default palette is used).
  TDibImage ConvertTo(int bitCount, const std::vector<TRGBQuad>* palette = nullptr) const;
  // Nearest palette entry to a colour.
  int NearestIndex(COLORREF c) const;
};

// The largest picture a reader accepts: 2^28 pixels, at most 32767 a side.
constexpr std::int64_t kMaxDibPixels = std::int64_t(1) << 28;
constexpr int kMaxDibSide = 32767;  // the largest side a drawing surface takes

// The default palettes: black/white for 1 bit, the 16 standard colours for 4
// bits, a 6x6x6 colour cube with greys for 8 bits.
std::vector<TRGBQuad> DefaultPalette(int bitCount);

// BMP: BITMAPFILEHEADER followed by a BITMAPINFOHEADER (or the core header and
// the later V4/V5 headers), 1/4/8/16/24/32 bits, BI_RGB, BI_RLE4, BI_RLE8 and
// BI_BITFIELDS; 16-bit pictures become 24-bit. `consumed` receives the number
// of bytes the file occupies.
TDibImage ReadBmp(std::span<const BYTE> data, std::size_t* consumed = nullptr);
// A BMP file with a BITMAPINFOHEADER, bottom-up rows, no compression.
std::vector<BYTE> WriteBmp(const TDibImage& image);
// Reads a BITMAPINFOHEADER (no file header) with palette and pixels, as in a
// packed DIB or an icon image; `heightDivisor` is 2 for icon images whose
// header counts the AND mask as well. Returns the pixels; `rest` receives the
// bytes after the pixels.
TDibImage ReadPackedDib(std::span<const BYTE> data, int heightDivisor, std::span<const BYTE>* rest);

// JPEG through libjpeg. Grey and colour images become 24-bit.
TDibImage ReadJpeg(std::span<const BYTE> data);
std::vector<BYTE> WriteJpeg(const TDibImage& image, int quality, bool grayscale);

}  // namespace plat

namespace plat {

// One image of an icon file, as 32-bit blue, green, red, alpha (not
// premultiplied) with the AND mask folded into the alpha.
struct TIconImage {
  int Width = 0;
  int Height = 0;
  int BitCount = 0;  // the bit count stored in the file
  TDibImage Image;
};

// ICO (type 1) and CUR (type 2) files: BMP-style images with an AND mask and
// PNG images. `consumed` receives the extent of the file.
std::vector<TIconImage> ReadIco(std::span<const BYTE> data, std::size_t* consumed = nullptr);
// An ICO file of 32-bit images with AND masks.
std::vector<BYTE> WriteIco(const std::vector<TIconImage>& images);
// PNG through Cairo, 32-bit straight alpha.
TDibImage ReadPng(std::span<const BYTE> data);

}  // namespace plat
