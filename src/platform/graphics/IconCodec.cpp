/*
 * Converts between icon file bytes and lists of 32-bit straight-alpha images. ReadIco walks the
 * directory, passes each entry to ReadPng or ReadPackedDib and, where the pixels carry no alpha of
 * their own, turns the 1-bit mask into alpha. WriteIco goes the other way, storing each image as
 * an uncompressed 32-bit DIB whose mask is derived from alpha 0. The checks made here reject bad
 * input by throwing EInvalidGraphic.
 */
#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "platform/graphics/DibImage.h"
#include "platform/graphics/ByteOrder.h"

namespace plat {

namespace {

using namespace graphics_io;  // the little-endian field helpers

[[noreturn]] void Bad(const char16_t* why) { throw EInvalidGraphic(UnicodeString(u"Icon image is not valid: ") + why); }

struct PngReader {
  std::span<const BYTE> Data;
  std::size_t Pos = 0;
};

// Cairo's read callback: it delivers the full length or fails. Pos never passes the end of Data,
// so the subtraction cannot wrap.
cairo_status_t ReadPngChunk(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  if (r->Data.size() - r->Pos < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->Data.data() + r->Pos, length);
  r->Pos += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

TDibImage ReadPng(std::span<const BYTE> data) {
  static const BYTE kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The 24 bytes cover the signature, the first chunk's length and type, and the big-endian width
  // and height read below.
  if (data.size() < 24 || std::memcmp(data.data(), kSig, 8) != 0) throw EInvalidGraphic(u"Not a PNG image");
  // Check the size in the header before Cairo allocates anything.
  std::uint32_t w = (std::uint32_t(data[16]) << 24) | (std::uint32_t(data[17]) << 16) | (std::uint32_t(data[18]) << 8) | data[19];
  std::uint32_t h = (std::uint32_t(data[20]) << 24) | (std::uint32_t(data[21]) << 16) | (std::uint32_t(data[22]) << 8) | data[23];
  // Deflate packs at most about 1000 to 1: larger claims are not real pictures.
  if (w == 0 || h == 0 || w > 16384 || h > 16384 || std::int64_t(w) * h > kMaxDibPixels ||
      std::int64_t(w) * h > std::int64_t(data.size()) * 1100 + (1 << 20))
    throw EInvalidGraphic(u"PNG image too large");
  PngReader reader{data, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPngChunk, &reader);
  // Cairo reports failure through an error surface rather than a null pointer, so the status has
  // to be checked before the pixels are used.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw EInvalidGraphic(u"PNG image is not valid");
  }
  cairo_surface_flush(s);
  TDibImage img;
  int width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
  img.Allocate(width, height, 32);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* src = cairo_image_surface_get_data(s);
  const cairo_format_t fmt = cairo_image_surface_get_format(s);
  for (int y = 0; y < height; ++y) {
    // Rows are found by Cairo's stride, which may exceed width * 4. A pixel is a native 32-bit
    // word, so the shifts below hold on either byte order.
    const auto* row = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::size_t>(y) * stride);
    BYTE* d = img.Row(y);
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = row[x];
      // Outside ARGB32 the top byte is not taken as alpha, and the pixel counts as opaque.
      unsigned a = fmt == CAIRO_FORMAT_ARGB32 ? (p >> 24) : 255;
      unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // Cairo premultiplies colour by alpha, and this undoes it: 64 at alpha 128 becomes (64 * 255
      // + 64) / 128 = 128. Alpha 0 is skipped to avoid dividing by zero, and 255 needs no change.
      if (a != 0 && a != 255) {
        r = std::min(255u, (r * 255 + a / 2) / a);
        g = std::min(255u, (g * 255 + a / 2) / a);
        b = std::min(255u, (b * 255 + a / 2) / a);
      }
      d[4 * x] = BYTE(b);
      d[4 * x + 1] = BYTE(g);
      d[4 * x + 2] = BYTE(r);
      d[4 * x + 3] = BYTE(a);
    }
  }
  cairo_surface_destroy(s);
  return img;
}

std::vector<TIconImage> ReadIco(std::span<const BYTE> data, std::size_t* consumed) {
  if (data.size() < 6) Bad(u"truncated file");
  if (Get16(data.data()) != 0) Bad(u"not an icon file");
  int type = Get16(data.data() + 2);
  if (type != 1 && type != 2) Bad(u"not an icon file");
  int count = Get16(data.data() + 4);
  if (count == 0) Bad(u"no images");
  if (data.size() < 6 + 16 * static_cast<std::size_t>(count)) Bad(u"truncated directory");
  std::vector<TIconImage> images;
  std::size_t end = 6 + 16 * static_cast<std::size_t>(count);
  for (int i = 0; i < count; ++i) {
    // Only the size and offset are used from the entry; width, height and depth come from the
    // image itself.
    const BYTE* e = data.data() + 6 + 16 * i;
    std::uint32_t size = Get32(e + 8), offset = Get32(e + 12);
    // The offset is tested first so that data.size() - offset cannot wrap, and offset + size is
    // never formed in 32 bits here.
    if (offset > data.size() || size > data.size() - offset || size < 12) Bad(u"image out of the file");
    // Entries may point to images in any order, so the furthest end counts, not the last entry's.
    // LoadFromStream uses it to place the stream.
    end = std::max<std::size_t>(end, std::size_t(offset) + size);
    std::span<const BYTE> res = data.subspan(offset, size);
    TIconImage ii;
    if (res.size() >= 8 && res[0] == 0x89 && res[1] == 'P') {
      ii.Image = ReadPng(res);
      ii.BitCount = 32;
    } else {
      std::span<const BYTE> rest;
      TDibImage xorImg = ReadPackedDib(res, 2, &rest);
      ii.BitCount = Get16(res.data() + 14);
      // The 12-byte core header keeps its bit depth at offset 10, not 14.
      if (Get32(res.data()) == 12) ii.BitCount = Get16(res.data() + 10);
      TDibImage img = xorImg.BitCount == 32 ? xorImg : xorImg.ConvertTo(32);
      // A 32-bit image whose alpha bytes are all 0 is taken to have no alpha, and the mask
      // decides. One non-zero alpha byte is enough for the mask to be ignored.
      bool anyAlpha = false;
      if (xorImg.BitCount == 32)
        for (int y = 0; y < img.Height && !anyAlpha; ++y)
          for (int x = 0; x < img.Width; ++x)
            if (img.Row(y)[4 * x + 3]) {
              anyAlpha = true;
              break;
            }
      // The AND mask: 1 bit per pixel, bottom-up, rows padded to 4 bytes. A
      // missing mask (some 32-bit icons omit it) means fully opaque.
      const std::size_t maskStride = static_cast<std::size_t>(TDibImage::StrideFor(img.Width, 1));
      const bool haveMask = rest.size() / maskStride >= static_cast<std::size_t>(img.Height);
      for (int y = 0; y < img.Height; ++y) {
        const BYTE* m = haveMask ? rest.data() + static_cast<std::size_t>(img.Height - 1 - y) * maskStride : nullptr;
        BYTE* d = img.Row(y);
        for (int x = 0; x < img.Width; ++x) {
          // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
          bool transparent = m && ((m[x >> 3] >> (7 - (x & 7))) & 1);
          if (!anyAlpha) d[4 * x + 3] = transparent ? 0 : 255;
        }
      }
      ii.Image = std::move(img);
    }
    ii.Width = ii.Image.Width;
    ii.Height = ii.Image.Height;
    images.push_back(std::move(ii));
  }
  if (consumed) *consumed = end;
  return images;
}

std::vector<BYTE> WriteIco(const std::vector<TIconImage>& images) {
  if (images.empty() || images.size() > 0xFFFF) Bad(u"no images");
  std::vector<std::vector<BYTE>> blobs;
  for (const auto& ii : images) {
    const TDibImage src = ii.Image.BitCount == 32 ? ii.Image : ii.Image.ConvertTo(32);
    std::vector<BYTE> b;
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(src.Width));
    // The header's height counts the colour rows and the mask rows together, so a 32 x 32 image
    // states 64.
    Put32(b, static_cast<std::uint32_t>(src.Height * 2));
    Put16(b, 1);
    Put16(b, 32);
    Put32(b, 0);
    const std::size_t maskStride = static_cast<std::size_t>(TDibImage::StrideFor(src.Width, 1));
    // For 32 x 32 this is 4096 bytes of colour plus 128 of mask, 4224 in all.
    Put32(b, static_cast<std::uint32_t>(src.Stride() * src.Height + maskStride * src.Height));
    for (int i = 0; i < 4; ++i) Put32(b, 0);
    for (int y = src.Height - 1; y >= 0; --y) b.insert(b.end(), src.Row(y), src.Row(y) + src.Stride());
    for (int y = src.Height - 1; y >= 0; --y) {
      // Only alpha 0 sets a mask bit; partly transparent pixels keep theirs clear. For x = 10 the
      // bit is 0x20 of byte 1.
      std::vector<BYTE> m(maskStride, 0);
      for (int x = 0; x < src.Width; ++x)
        if (src.Row(y)[4 * x + 3] == 0) m[x >> 3] |= BYTE(0x80 >> (x & 7));
      b.insert(b.end(), m.begin(), m.end());
    }
    blobs.push_back(std::move(b));
  }
  std::vector<BYTE> v;
  Put16(v, 0);
  Put16(v, 1);
  Put16(v, static_cast<std::uint16_t>(images.size()));
  // Image data starts right after the directory: at byte 38 for two images.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const auto& ii = images[i];
    // The size field is one byte, in which 0 stands for 256.
    v.push_back(BYTE(ii.Image.Width >= 256 ? 0 : ii.Image.Width));
    v.push_back(BYTE(ii.Image.Height >= 256 ? 0 : ii.Image.Height));
    v.push_back(0);
    v.push_back(0);
    Put16(v, 1);
    Put16(v, 32);
    Put32(v, static_cast<std::uint32_t>(blobs[i].size()));
    Put32(v, offset);
    offset += static_cast<std::uint32_t>(blobs[i].size());
  }
  // The order must match the loop above, which computed the offsets from it.
  for (auto& b : blobs) v.insert(v.end(), b.begin(), b.end());
  return v;
}

}  // namespace plat
