// JPEG reading and writing through libjpeg. libjpeg reports fatal errors by
// calling error_exit, whose default ends the process: ours jumps back to the
// call with longjmp, and the caller turns that into EInvalidGraphic. No C++
// object with a destructor lives across the setjmp region.

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "platform/graphics/DibImage.h"

namespace plat {

namespace {

struct ErrorManager {
  jpeg_error_mgr Base;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

extern "C" void VeltJpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->Message);
  std::longjmp(err->Jump, 1);
}

extern "C" void VeltJpegOutputMessage(j_common_ptr) {}

// Warnings (corrupt data that libjpeg can step over) are treated as errors:
// a damaged picture is rejected rather than shown half grey.
extern "C" void VeltJpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0) VeltJpegErrorExit(cinfo);
}

UnicodeString JpegMessage(const char* m) {
  UnicodeString s = u"JPEG error: ";
  for (const char* p = m; *p; ++p) s.push_back(static_cast<unsigned char>(*p));
  return s;
}

// Decodes into `out`, which the caller owns; returns false with the message
// in `err` on failure.
bool DecodeJpeg(std::span<const BYTE> data, TDibImage& out, ErrorManager& err) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.Base);
  err.Base.error_exit = VeltJpegErrorExit;
  err.Base.output_message = VeltJpegOutputMessage;
  err.Base.emit_message = VeltJpegEmitMessage;
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > unsigned(kMaxDibSide) ||
      cinfo.image_height > unsigned(kMaxDibSide) ||
      std::int64_t(cinfo.image_width) * cinfo.image_height > kMaxDibPixels ||
      // Even a blank picture needs some bits per 8 x 8 block: data this short
      // cannot hold a picture this large (and would only make us allocate).
      std::int64_t(cinfo.image_width) * cinfo.image_height > std::int64_t(data.size()) * 1024 + (1 << 20)) {
    std::strcpy(err.Message, "image too large");
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    cinfo.out_color_space = JCS_CMYK;
  } else {
    cinfo.out_color_space = JCS_RGB;
  }
  jpeg_start_decompress(&cinfo);
  const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
  const int comps = cinfo.output_components;
  if (!(comps == 3 || comps == 4)) {
    std::strcpy(err.Message, "unsupported colour space");
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // Allocation happens before any further libjpeg call may jump.
  out.Width = w;
  out.Height = h;
  out.BitCount = 24;
  out.Bits.resize(static_cast<std::size_t>(out.Stride()) * h);
  static thread_local unsigned char line[4 * 65536];
  while (cinfo.output_scanline < cinfo.output_height) {
    int y = static_cast<int>(cinfo.output_scanline);
    JSAMPROW row = line;
    jpeg_read_scanlines(&cinfo, &row, 1);
    BYTE* d = out.Row(y);
    for (int x = 0; x < w; ++x) {
      const unsigned char* s = line + x * comps;
      if (comps == 3) {
        d[3 * x] = s[2];
        d[3 * x + 1] = s[1];
        d[3 * x + 2] = s[0];
      } else {  // Adobe CMYK is stored inverted
        int k = s[3];
        d[3 * x] = BYTE(s[2] * k / 255);
        d[3 * x + 1] = BYTE(s[1] * k / 255);
        d[3 * x + 2] = BYTE(s[0] * k / 255);
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool EncodeJpeg(const TDibImage& img, int quality, bool gray, unsigned char** buf, unsigned long* size,
                ErrorManager& err) {
  jpeg_compress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.Base);
  err.Base.error_exit = VeltJpegErrorExit;
  err.Base.output_message = VeltJpegOutputMessage;
  if (setjmp(err.Jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buf, size);
  cinfo.image_width = static_cast<JDIMENSION>(img.Width);
  cinfo.image_height = static_cast<JDIMENSION>(img.Height);
  cinfo.input_components = gray ? 1 : 3;
  cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  static thread_local unsigned char line[3 * 65536];
  const int bpp = img.BitCount / 8;
  while (cinfo.next_scanline < cinfo.image_height) {
    const BYTE* s = img.Row(static_cast<int>(cinfo.next_scanline));
    for (int x = 0; x < img.Width; ++x) {
      const BYTE* p = s + x * bpp;
      if (gray) {
        line[x] = static_cast<unsigned char>((p[2] * 299 + p[1] * 587 + p[0] * 114 + 500) / 1000);
      } else {
        line[3 * x] = p[2];
        line[3 * x + 1] = p[1];
        line[3 * x + 2] = p[0];
      }
    }
    JSAMPROW row = line;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

TDibImage ReadJpeg(std::span<const BYTE> data) {
  if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) throw EInvalidGraphic(u"JPEG error: not a JPEG file");
  TDibImage img;
  ErrorManager err{};
  if (!DecodeJpeg(data, img, err)) throw EInvalidGraphic(JpegMessage(err.Message));
  return img;
}

std::vector<BYTE> WriteJpeg(const TDibImage& image, int quality, bool grayscale) {
  if (image.Empty()) throw EInvalidGraphic(u"JPEG error: empty image");
  const TDibImage* src = &image;
  TDibImage converted;
  if (image.BitCount < 24) {
    converted = image.ConvertTo(24);
    src = &converted;
  }
  if (quality < 1) quality = 1;
  if (quality > 100) quality = 100;
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  ErrorManager err{};
  bool ok = EncodeJpeg(*src, quality, grayscale, &buf, &size, err);
  std::vector<BYTE> out;
  if (ok) out.assign(buf, buf + size);
  std::free(buf);
  if (!ok) throw EInvalidGraphic(JpegMessage(err.Message));
  return out;
}

}  // namespace plat
