/*
 * Holds the pixel operations of TDibImage and the BMP reader and writer. Both readers follow one
 * path: ParseInfo checks the header and extracts masks and palette, then DecodePixels checks the
 * data length, allocates the image and either expands run-length data through DecodeRle or copies
 * and converts rows. Images are kept top-down in memory, so bottom-up files are flipped on reading
 * and again on writing. A palette meant for an image has to be set before Allocate, which
 * otherwise fills in the default one.
 */
#include "platform/graphics/DibImage.h"
#include "platform/graphics/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace plat {

namespace {

using namespace graphics_io;  // the little-endian field helpers

[[noreturn]] void Bad(const char16_t* why) { throw EInvalidGraphic(UnicodeString(u"Bitmap image is not valid: ") + why); }

bool ValidBitCount(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32; }

// Position of the lowest set bit and number of set bits of a channel mask.
void MaskShift(std::uint32_t mask, int& shift, int& bits) {
  shift = 0;
  bits = 0;
  // Without this exit the first loop would never end, as a zero mask has no set bit to find. For
  // 0x03E0 the result is shift 5 and bits 5.
  if (!mask) return;
  while (!(mask & 1u)) {
    mask >>= 1;
    ++shift;
  }
  while (mask & 1u) {
    mask >>= 1;
    ++bits;
  }
}

// Brings a channel of any width to 0..255. Wide channels drop their low bits; narrow ones are
// scaled with rounding, so the largest value reaches 255. With 5 bits, 31 gives (7905 + 15) / 31 =
// 255 and 16 gives (4080 + 15) / 31 = 132.
BYTE ScaleChannel(std::uint32_t v, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return BYTE(v >> (bits - 8));
  std::uint32_t max = (1u << bits) - 1;
  return BYTE((v * 255 + max / 2) / max);
}

}  // namespace

void TDibImage::Allocate(int width, int height, int bitCount) {
  if (!ValidBitCount(bitCount)) throw EInvalidGraphicOperation(u"Invalid pixel format");
  // The product is formed in 64 bits, and the limits are tested before any field changes, so a
  // refused size leaves the image as it was.
  if (width < 0 || height < 0 || width > kMaxDibSide || height > kMaxDibSide ||
      std::int64_t(width) * height > kMaxDibPixels)
    throw EOutOfResources(u"Not enough storage is available to process this command");
  Width = width;
  Height = height;
  BitCount = bitCount;
  // Stride() reads Width and BitCount, so both must be set before this line. Old pixels are
  // discarded and every byte becomes zero.
  Bits.assign(static_cast<std::size_t>(Stride()) * height, 0);
  if (bitCount <= 8) {
    // A palette of the right size is kept, which lets ConvertTo and DecodePixels supply theirs
    // beforehand.
    if (Palette.size() != (1u << bitCount)) Palette = DefaultPalette(bitCount);
  } else {
    Palette.clear();
  }
}

// The leftmost pixel sits in the highest bits of a byte. In a 1-bit row x = 10 is byte 1, shifted
// right by 5; in a 4-bit row even x is the high half. Coordinates are not checked, so callers must
// keep them inside the image.
int TDibImage::PixelIndex(int x, int y) const {
  const BYTE* r = Row(y);
  switch (BitCount) {
    case 1: return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (r[x >> 1] & 0x0F) : (r[x >> 1] >> 4);
    case 8: return r[x];
    default: return 0;
  }
}

// Changes only the bits of the one pixel, since its neighbours share the byte. An index too large
// for the format loses its high bits, and 24- and 32-bit images are left unchanged.
void TDibImage::SetPixelIndex(int x, int y, int index) {
  BYTE* r = Row(y);
  switch (BitCount) {
    case 1: {
      BYTE m = BYTE(0x80 >> (x & 7));
      r[x >> 3] = index & 1 ? BYTE(r[x >> 3] | m) : BYTE(r[x >> 3] & ~m);
      break;
    }
    case 4:
      if (x & 1) r[x >> 1] = BYTE((r[x >> 1] & 0xF0) | (index & 0x0F));
      else r[x >> 1] = BYTE((r[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
      break;
    case 8: r[x] = BYTE(index); break;
    default: break;
  }
}

COLORREF TDibImage::PixelColor(int x, int y) const {
  if (BitCount <= 8) {
    int i = PixelIndex(x, y);
    // An index beyond a short palette reads as black.
    if (i >= static_cast<int>(Palette.size())) return 0;
    const TRGBQuad& q = Palette[i];
    return COLORREF(q.rgbRed) | (COLORREF(q.rgbGreen) << 8) | (COLORREF(q.rgbBlue) << 16);
  }
  // Pixels are stored blue first, while a COLORREF has red in the low byte, so the order is
  // reversed here.
  const BYTE* p = Row(y) + x * (BitCount / 8);
  return COLORREF(p[2]) | (COLORREF(p[1]) << 8) | (COLORREF(p[0]) << 16);
}

// Compares squared distances in RGB, at most 3 * 255 * 255 = 195075. On a tie the lowest index
// wins, and an empty palette gives 0.
int TDibImage::NearestIndex(COLORREF c) const {
  int best = 0;
  long bestD = std::numeric_limits<long>::max();
  int r = int(c & 0xFF), g = int((c >> 8) & 0xFF), b = int((c >> 16) & 0xFF);
  for (std::size_t i = 0; i < Palette.size(); ++i) {
    long dr = r - Palette[i].rgbRed, dg = g - Palette[i].rgbGreen, db = b - Palette[i].rgbBlue;
    long d = dr * dr + dg * dg + db * db;
    if (d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return best;
}

TDibImage TDibImage::ConvertTo(int bitCount, const std::vector<TRGBQuad>* palette) const {
  TDibImage out;
  // A palette whose size does not match the bit count is ignored in favour of the default. It is
  // set before Allocate so that it is kept.
  if (bitCount <= 8) out.Palette = palette && palette->size() == (1u << bitCount) ? *palette : DefaultPalette(bitCount);
  out.Allocate(Width, Height, bitCount);
  for (int y = 0; y < Height; ++y) {
    BYTE* dst = out.Row(y);
    for (int x = 0; x < Width; ++x) {
      COLORREF c = PixelColor(x, y);
      if (bitCount <= 8) {
        out.SetPixelIndex(x, y, out.NearestIndex(c));
      } else {
        BYTE* p = dst + x * (bitCount / 8);
        p[0] = BYTE(c >> 16);
        p[1] = BYTE(c >> 8);
        p[2] = BYTE(c);
        // Alpha carries over only between 32-bit images; from other formats the fourth byte is 0.
        if (bitCount == 32) p[3] = BitCount == 32 ? Row(y)[x * 4 + 3] : 0;
      }
    }
  }
  return out;
}

// Bit counts other than 1, 4 and 8 give an empty palette. In the 8-bit palette the cube starts at
// index 16, at 16 + 36r + 6g + b with steps 0 to 5, so pure red from the cube is 196. The 24 greys
// run from 8 to 238.
std::vector<TRGBQuad> DefaultPalette(int bitCount) {
  std::vector<TRGBQuad> pal;
  auto add = [&](int r, int g, int b) { pal.push_back(TRGBQuad{BYTE(b), BYTE(g), BYTE(r), 0}); };
  if (bitCount == 1) {
    add(0, 0, 0);
    add(255, 255, 255);
  } else if (bitCount == 4 || bitCount == 8) {
    static const int k16[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                   {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                   {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                   {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (auto& c : k16) add(c[0], c[1], c[2]);
    if (bitCount == 8) {
      for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
          for (int b = 0; b < 6; ++b) add(r * 51, g * 51, b * 51);
      // 16 + 216 = 232; the rest is a grey ramp.
      for (int i = 0; pal.size() < 256; ++i) add(8 + i * 10, 8 + i * 10, 8 + i * 10);
    }
  }
  return pal;
}

// ---------------------------------------------------------------------------
// BMP reading

namespace {

// Header values of both the 12-byte core form and the longer forms. A negative Height means
// top-down rows. Masks are in the order red, green, blue, alpha, and Core marks palette entries of
// three bytes instead of four.
struct InfoHeader {
  std::uint32_t Size = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  int BitCount = 0;
  std::uint32_t Compression = 0;
  std::uint32_t SizeImage = 0;
  std::uint32_t ClrUsed = 0;
  std::uint32_t Masks[4] = {0, 0, 0, 0};
  bool Core = false;
};

constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

// Parses header, masks and palette at data; returns offset just after the palette.
std::size_t ParseInfo(std::span<const BYTE> data, InfoHeader& h, std::vector<TRGBQuad>& palette) {
  if (data.size() < 4) Bad(u"truncated header");
  h.Size = Get32(data.data());
  if (h.Size != 12 && h.Size < 40) Bad(u"unknown header size");
  // The whole header must be present before the fields below are read at fixed offsets.
  if (h.Size > data.size() || h.Size > 1024) Bad(u"truncated header");
  const BYTE* p = data.data();
  int planes;
  if (h.Size == 12) {
    h.Core = true;
    h.Width = Get16(p + 4);
    h.Height = static_cast<std::int16_t>(Get16(p + 6));
    planes = Get16(p + 8);
    h.BitCount = Get16(p + 10);
  } else {
    h.Width = static_cast<std::int32_t>(Get32(p + 4));
    h.Height = static_cast<std::int32_t>(Get32(p + 8));
    planes = Get16(p + 12);
    h.BitCount = Get16(p + 14);
    h.Compression = Get32(p + 16);
    h.SizeImage = Get32(p + 20);
    h.ClrUsed = Get32(p + 32);
  }
  if (planes != 1) Bad(u"planes");
  if (h.Width <= 0 || h.Width > kMaxDibSide) Bad(u"width");
  // Bounding the height on both sides also makes it possible to negate it later without overflow.
  if (h.Height == 0 || h.Height < -kMaxDibSide || h.Height > kMaxDibSide) Bad(u"height");
  std::int64_t absH = h.Height < 0 ? -std::int64_t(h.Height) : h.Height;
  if (std::int64_t(h.Width) * absH > kMaxDibPixels) Bad(u"too large");
  switch (h.BitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: Bad(u"bit count");
  }
  switch (h.Compression) {
    case BI_RGB: break;
    case BI_RLE8: if (h.BitCount != 8) Bad(u"compression"); break;
    case BI_RLE4: if (h.BitCount != 4) Bad(u"compression"); break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS: if (h.BitCount != 16 && h.BitCount != 32) Bad(u"compression"); break;
    default: Bad(u"compression");
  }
  if ((h.Compression == BI_RLE8 || h.Compression == BI_RLE4) && h.Height < 0) Bad(u"top-down compressed bitmap");
  std::size_t off = h.Size;
  if (h.Compression == BI_BITFIELDS || h.Compression == BI_ALPHABITFIELDS) {
    int n = h.Compression == BI_ALPHABITFIELDS ? 4 : 3;
    // Headers of 52 bytes or more contain the masks at offset 40, so off stays put. With shorter
    // headers the masks follow the header and off moves past them, to 52 for a 40-byte header with
    // three masks.
    if (h.Size >= 52) {
      for (int i = 0; i < n && 40 + 4 * i + 4 <= static_cast<int>(h.Size); ++i) h.Masks[i] = Get32(p + 40 + 4 * i);
      if (h.Size >= 56) h.Masks[3] = Get32(p + 52);
    } else {
      if (data.size() < off + 4 * n) Bad(u"truncated masks");
      for (int i = 0; i < n; ++i) h.Masks[i] = Get32(p + off + 4 * i);
      off += 4 * n;
    }
  } else if (h.BitCount == 16) {
    // Uncompressed 16-bit pixels without masks use five bits per channel, with red highest.
    h.Masks[0] = 0x7C00;
    h.Masks[1] = 0x03E0;
    h.Masks[2] = 0x001F;
  }
  if (h.BitCount <= 8) {
    std::uint32_t maxColors = 1u << h.BitCount;
    std::uint32_t n = h.ClrUsed == 0 ? maxColors : h.ClrUsed;
    if (n > maxColors) Bad(u"palette size");
    std::size_t entry = h.Core ? 3 : 4;
    if (data.size() < off + n * entry) Bad(u"truncated palette");
    // Padded with black to the full size, so every index a pixel can hold has an entry even if the
    // file lists fewer colours. It also keeps Allocate from replacing the palette.
    palette.assign(maxColors, TRGBQuad{});
    for (std::uint32_t i = 0; i < n; ++i) {
      const BYTE* q = p + off + i * entry;
      palette[i] = TRGBQuad{q[0], q[1], q[2], 0};
    }
    off += n * entry;
  } else if (!h.Core && h.ClrUsed > 0) {
    // An optional optimisation palette of a true-colour picture: skipped.
    if (h.ClrUsed > 65536) Bad(u"palette size");
    // The limit above keeps this product within 32 bits; the check below catches a palette that
    // runs past the data.
    off += h.ClrUsed * 4;
  }
  // Callers take a subspan at the returned offset, so it must not exceed the data.
  if (off > data.size()) Bad(u"truncated palette");
  return off;
}

// Works through byte pairs. A nonzero count repeats the value; a zero count makes the value a
// command or the length of a literal run. Pixels skipped by a delta or an early end keep index 0
// from Allocate.
void DecodeRle(std::span<const BYTE> src, const InfoHeader& h, TDibImage& img) {
  // Compressed bitmaps are bottom-up: the first row decoded is the bottom row.
  int x = 0, y = 0;  // y counts from the bottom
  std::size_t i = 0;
  const bool rle4 = h.Compression == BI_RLE4;
  auto put = [&](int index) {
    // Pixels past the right edge are dropped, but x still advances so that later deltas count from
    // the right place.
    if (x < img.Width && y < img.Height) img.SetPixelIndex(x, img.Height - 1 - y, index);
    ++x;
  };
  while (true) {
    if (i + 2 > src.size()) return;  // ends without end-of-bitmap: keep what was decoded
    BYTE count = src[i], value = src[i + 1];
    i += 2;
    if (count > 0) {
      // In RLE4 the two halves of the value alternate: count 5 with 0x3A gives 3, A, 3, A, 3.
      for (int k = 0; k < count; ++k) put(rle4 ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
      if (y >= img.Height) return;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // delta
      if (i + 2 > src.size()) Bad(u"truncated compressed data");
      x += src[i];
      y += src[i + 1];
      i += 2;
      if (y >= img.Height) return;
    } else {  // absolute run
      int n = value;
      std::size_t bytes = rle4 ? (static_cast<std::size_t>(n) + 1) / 2 : n;
      if (i + bytes > src.size()) Bad(u"truncated compressed data");
      for (int k = 0; k < n; ++k) {
        int idx = rle4 ? ((k & 1) ? (src[i + k / 2] & 0x0F) : (src[i + k / 2] >> 4)) : src[i + k];
        put(idx);
      }
      i += bytes;
      // Literal runs are padded to an even number of bytes. Five RLE4 pixels take 3 bytes plus one
      // of padding.
      if (bytes & 1) ++i;
    }
  }
}

TDibImage DecodePixels(std::span<const BYTE> px, const InfoHeader& h, std::vector<TRGBQuad>& palette,
                       int height, bool topDown) {
  // Before anything is allocated: uncompressed pixels must all be there, and
  // compressed data cannot stand for more than a bounded number of pixels,
  // so a few bytes cannot make the reader allocate gigabytes.
  const bool rle = h.Compression == BI_RLE8 || h.Compression == BI_RLE4;
  const std::int64_t pixels = std::int64_t(h.Width) * height;
  if (rle) {
    // Allows 4096 pixels per input byte plus about a million, so small images with long runs still
    // pass. The uncompressed case divides instead of multiplying; the width is positive, so the
    // stride is at least 4.
    if (pixels > (std::int64_t(px.size()) + 1) * 4096 + (std::int64_t(1) << 20)) Bad(u"truncated compressed data");
  } else if (px.size() / static_cast<std::size_t>(TDibImage::StrideFor(h.Width, h.BitCount)) <
             static_cast<std::size_t>(height)) {
    Bad(u"truncated pixel data");
  }
  TDibImage img;
  int outBpp = h.BitCount == 16 ? 24 : h.BitCount;
  if (outBpp <= 8) img.Palette = palette;
  img.Allocate(h.Width, height, outBpp);
  if (rle) {
    std::size_t n = px.size();
    // The stated size can only shorten the data; zero or a larger value is ignored.
    if (h.SizeImage && h.SizeImage < n) n = h.SizeImage;
    DecodeRle(px.first(n), h, img);
    return img;
  }
  const std::size_t srcStride = static_cast<std::size_t>(TDibImage::StrideFor(h.Width, h.BitCount));
  const bool fields = h.Compression == BI_BITFIELDS || h.Compression == BI_ALPHABITFIELDS;
  // 32-bit pixels whose masks match the memory layout can be copied as they are, including the
  // fourth byte.
  const bool standard32 = h.BitCount == 32 &&
                          (!fields || (h.Masks[0] == 0xFF0000 && h.Masks[1] == 0xFF00 && h.Masks[2] == 0xFF));
  int sh[4], nb[4];
  for (int c = 0; c < 4; ++c) MaskShift(h.Masks[c], sh[c], nb[c]);
  for (int row = 0; row < height; ++row) {
    // Picks the source row so that row 0 of the image is the top one in either file order.
    const BYTE* s = px.data() + static_cast<std::size_t>(topDown ? row : height - 1 - row) * srcStride;
    BYTE* d = img.Row(row);
    if (h.BitCount != 16 && (h.BitCount != 32 || standard32)) {
      // Source and target have the same bit count here, hence the same stride, padding included.
      std::memcpy(d, s, static_cast<std::size_t>(img.Stride()));
      continue;
    }
    for (int x = 0; x < h.Width; ++x) {
      // Each channel is isolated, shifted down and scaled. With five-bit masks 0x7C00 gives red
      // 31, scaled to 255, and no green or blue.
      std::uint32_t v = h.BitCount == 16 ? Get16(s + 2 * x) : Get32(s + 4 * x);
      BYTE r = ScaleChannel((v & h.Masks[0]) >> sh[0], nb[0]);
      BYTE g = ScaleChannel((v & h.Masks[1]) >> sh[1], nb[1]);
      BYTE b = ScaleChannel((v & h.Masks[2]) >> sh[2], nb[2]);
      BYTE* q = d + x * (outBpp / 8);
      q[0] = b;
      q[1] = g;
      q[2] = r;
      if (outBpp == 32) q[3] = h.Masks[3] ? ScaleChannel((v & h.Masks[3]) >> sh[3], nb[3]) : 0;
    }
  }
  return img;
}

}  // namespace

TDibImage ReadBmp(std::span<const BYTE> data, std::size_t* consumed) {
  // The smallest possible start: a 14-byte file header and a 12-byte core header.
  if (data.size() < 14 + 12) Bad(u"truncated file");
  if (data[0] != 'B' || data[1] != 'M') Bad(u"not a bitmap file");
  const std::uint32_t fileSize = Get32(data.data() + 2);
  const std::uint32_t offBits = Get32(data.data() + 10);
  // Some writers leave bfSize 0 or wrong: it only limits what is read when
  // it is plausible.
  const bool sizeKnown = fileSize >= 14 + 12 && fileSize <= data.size();
  InfoHeader h;
  std::vector<TRGBQuad> palette;
  const std::size_t afterPalette = 14 + ParseInfo(data.subspan(14), h, palette);
  if (offBits != 0 && offBits < 14 + h.Size) Bad(u"pixel offset");
  // A zero offset means the pixels follow the palette directly. A given offset may leave a gap
  // after it.
  const std::size_t pixelsAt = offBits != 0 ? offBits : afterPalette;
  if (pixelsAt > data.size()) Bad(u"pixel offset");
  const bool topDown = h.Height < 0;
  const int height = topDown ? -h.Height : h.Height;
  const bool rle = h.Compression == BI_RLE8 || h.Compression == BI_RLE4;
  std::span<const BYTE> px = data.subspan(pixelsAt);
  // The length of run-length data is not known from its dimensions, so a plausible file size is
  // used to cut off bytes that follow the bitmap.
  if (rle && sizeKnown && fileSize > pixelsAt) px = px.first(fileSize - pixelsAt);
  TDibImage img = DecodePixels(px, h, palette, height, topDown);
  if (consumed) {
    if (rle) {
      *consumed = sizeKnown ? fileSize : data.size();
    } else {
      // Uncompressed pixels have a computable end. A 3 by 2 picture at 24 bits has a stride of 12,
      // so with pixels at 54 it needs 78 bytes. A plausible larger file size takes precedence.
      std::size_t need = pixelsAt + static_cast<std::size_t>(TDibImage::StrideFor(h.Width, h.BitCount)) * height;
      *consumed = sizeKnown && fileSize >= need ? fileSize : need;
    }
  }
  return img;
}

// heightDivisor must not be zero. rest is a view into data, so it is valid only as long as the
// caller keeps those bytes.
TDibImage ReadPackedDib(std::span<const BYTE> data, int heightDivisor, std::span<const BYTE>* rest) {
  InfoHeader h;
  std::vector<TRGBQuad> palette;
  std::size_t off = ParseInfo(data, h, palette);
  // Run-length data is refused because the end of the pixels, where rest begins, is computed from
  // the stride.
  if (h.Compression != BI_RGB && h.Compression != BI_BITFIELDS) Bad(u"compression");
  bool topDown = h.Height < 0;
  // An icon header of 32 by 64 with divisor 2 yields 32 rows of colour, and rest then starts at
  // the mask.
  int height = (topDown ? -h.Height : h.Height) / heightDivisor;
  if (height <= 0) Bad(u"height");
  std::span<const BYTE> px = data.subspan(off);
  TDibImage img = DecodePixels(px, h, palette, height, topDown);
  if (rest) {
    std::size_t used = static_cast<std::size_t>(TDibImage::StrideFor(h.Width, h.BitCount)) * height;
    *rest = px.subspan(std::min(used, px.size()));
  }
  return img;
}

std::vector<BYTE> WriteBmp(const TDibImage& img) {
  if (img.Empty()) Bad(u"empty bitmap");
  if (!ValidBitCount(img.BitCount)) Bad(u"bit count");
  const std::uint32_t colors = img.BitCount <= 8 ? (1u << img.BitCount) : 0;
  const std::uint32_t stride = static_cast<std::uint32_t>(img.Stride());
  const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(img.Height);
  // Pixels start after both headers and a full palette: 54 for 24 and 32 bits, 1078 for 8 bits.
  const std::uint32_t offBits = 14 + 40 + colors * 4;
  std::vector<BYTE> v;
  v.reserve(offBits + imageSize);
  v.push_back('B');
  v.push_back('M');
  Put32(v, offBits + imageSize);
  Put32(v, 0);
  Put32(v, offBits);
  Put32(v, 40);
  Put32(v, static_cast<std::uint32_t>(img.Width));
  // A positive height declares bottom-up rows and must agree with the row order written at the
  // end.
  Put32(v, static_cast<std::uint32_t>(img.Height));
  Put16(v, 1);
  Put16(v, static_cast<std::uint16_t>(img.BitCount));
  Put32(v, BI_RGB);
  Put32(v, imageSize);
  Put32(v, 3780);  // 96 dpi in pixels per metre
  Put32(v, 3780);
  Put32(v, colors);
  Put32(v, 0);
  for (std::uint32_t i = 0; i < colors; ++i) {
    // Missing entries are written as black, so the palette always fills the space counted in
    // offBits.
    TRGBQuad q = i < img.Palette.size() ? img.Palette[i] : TRGBQuad{};
    v.push_back(q.rgbBlue);
    v.push_back(q.rgbGreen);
    v.push_back(q.rgbRed);
    v.push_back(0);
  }
  // Rows in memory already have the padding and byte order of the file, so they are copied whole,
  // bottom row first.
  for (int y = img.Height - 1; y >= 0; --y) v.insert(v.end(), img.Row(y), img.Row(y) + stride);
  return v;
}

}  // namespace plat
