#pragma once
// Helpers of the GIF tests: streams from bytes, and (when giflib is there)
// files made and read by giflib.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gif/GIFImage.h"

#ifdef VELT_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace giftest {

using Bytes = std::vector<unsigned char>;

inline void Load(velt::TGIFImage& img, const Bytes& data) {
  plat::TMemoryStream ms;
  if (!data.empty()) ms.WriteBuffer(data.data(), std::int64_t(data.size()));
  ms.SetPosition(0);
  img.LoadFromStream(&ms);
}

inline Bytes Save(velt::TGIFImage& img) {
  plat::TMemoryStream ms;
  img.SaveToStream(&ms);
  const auto* p = static_cast<const unsigned char*>(ms.Memory());
  return Bytes(p, p + ms.GetSize());
}

// Packs codes (value, width in bits) LSB first into data sub-blocks after the
// initial code size byte, with the 0 terminator.
inline Bytes PackCodes(int codeSize, const std::vector<std::pair<int, int>>& codes, bool terminate = true) {
  using plat::BYTE;
  Bytes bytes;
  std::uint32_t acc = 0;
  int bits = 0;
  for (auto [code, width] : codes) {
    acc |= std::uint32_t(code) << bits;
    bits += width;
    while (bits >= 8) {
      bytes.push_back(BYTE(acc));
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) bytes.push_back(BYTE(acc));
  Bytes out = {BYTE(codeSize)};
  for (std::size_t at = 0; at < bytes.size(); at += 255) {
    std::size_t n = std::min<std::size_t>(255, bytes.size() - at);
    out.push_back(BYTE(n));
    out.insert(out.end(), bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + n));
  }
  if (terminate) out.push_back(0);
  return out;
}

// The pixels a code stands for in a decoder's table of prefixes and suffixes
// (codes below clear are the roots: one pixel each).
inline Bytes CodeString(const std::vector<int>& prefix, const std::vector<int>& suffix, int clear, int code) {
  Bytes s;
  while (code >= clear) {
    s.push_back(plat::BYTE(suffix[std::size_t(code)]));
    code = prefix[std::size_t(code)];
  }
  s.push_back(plat::BYTE(code));
  return Bytes(s.rbegin(), s.rend());
}

// A GIF89a header of a w x h screen with a global table of 4 colours.
inline Bytes Screen(int w, int h) {
  using plat::BYTE;
  Bytes b = {'G', 'I', 'F', '8', '9', 'a', BYTE(w), BYTE(w >> 8), BYTE(h), BYTE(h >> 8), 0x81, 0, 0};
  for (int i = 0; i < 4; ++i) b.insert(b.end(), {BYTE(i * 60), BYTE(i * 20), BYTE(i)});
  return b;
}

inline void Descriptor(Bytes& b, int left, int top, int w, int h, plat::BYTE packed = 0) {
  using plat::BYTE;
  b.insert(b.end(), {',', BYTE(left), BYTE(left >> 8), BYTE(top), BYTE(top >> 8), BYTE(w), BYTE(w >> 8), BYTE(h),
                     BYTE(h >> 8), packed});
}

// Collects warnings.
struct Warnings {
  std::vector<std::string> List;
  void Attach(velt::TGIFImage& img) {
    img.OnWarning = [this](plat::TObject*, velt::TGIFSeverity, const std::string& m) { List.push_back(m); };
  }
  bool Has(const std::string& m) const {
    for (const auto& w : List)
      if (w == m) return true;
    return false;
  }
};

// One frame as a test describes it.
struct Frame {
  int Left = 0, Top = 0, Width = 1, Height = 1;
  bool Interlace = false;
  std::vector<velt::TGIFColor> Local;  // empty: none
  std::vector<unsigned char> Pixels;
  int Transparent = -1;  // -1: no graphic control extension
  int Delay = 0;
  int Disposal = 0;
  std::string Comment;
};

struct Picture {
  int Width = 1, Height = 1;
  std::vector<velt::TGIFColor> Global;
  int Background = 0;
  std::vector<Frame> Frames;
  int Loops = -1;  // -1: no loop extension
  const char* LoopId = "NETSCAPE2.0";
  std::vector<unsigned char> UnknownAppData;  // non-empty: an "XMPDATAXMP" like block
};

inline std::vector<velt::TGIFColor> Ramp(int n) {
  std::vector<velt::TGIFColor> c(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) c[std::size_t(i)] = {plat::BYTE(i * 7 + 1), plat::BYTE(255 - i), plat::BYTE(i * 13)};
  return c;
}

inline std::vector<unsigned char> Noise(int n, int colors, unsigned seed) {
  std::vector<unsigned char> p(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Runs and noise, like a drawing with texture.
    p[std::size_t(i)] = (i % 7 < 4 && i > 0) ? p[std::size_t(i - 1)] : (unsigned char)((seed >> 16) % unsigned(colors));
  }
  return p;
}

#ifdef VELT_HAVE_GIFLIB
inline int WriteToVector(GifFileType* g, const GifByteType* data, int len) {
  auto* out = static_cast<Bytes*>(g->UserData);
  out->insert(out->end(), data, data + len);
  return len;
}

struct ReadState {
  const Bytes* Data;
  std::size_t Pos = 0;
};
inline int ReadFromVector(GifFileType* g, GifByteType* buf, int len) {
  auto* s = static_cast<ReadState*>(g->UserData);
  int n = int(std::min<std::size_t>(std::size_t(len), s->Data->size() - s->Pos));
  std::memcpy(buf, s->Data->data() + s->Pos, std::size_t(n));
  s->Pos += std::size_t(n);
  return n;
}

inline ColorMapObject* MakeMap(const std::vector<velt::TGIFColor>& c) {
  int n = 2;
  while (n < int(c.size())) n *= 2;
  ColorMapObject* m = GifMakeMapObject(n, nullptr);
  for (std::size_t i = 0; i < c.size(); ++i) m->Colors[i] = GifColorType{c[i].Red, c[i].Green, c[i].Blue};
  return m;
}

// giflib's EGifSpew of the picture.
inline Bytes GiflibWrite(const Picture& p) {
  Bytes out;
  int err = 0;
  GifFileType* g = EGifOpen(&out, WriteToVector, &err);
  g->SWidth = p.Width;
  g->SHeight = p.Height;
  g->SColorResolution = 8;
  g->SBackGroundColor = p.Background;
  g->SColorMap = p.Global.empty() ? nullptr : MakeMap(p.Global);
  for (std::size_t i = 0; i < p.Frames.size(); ++i) {
    const Frame& f = p.Frames[i];
    SavedImage* si = GifMakeSavedImage(g, nullptr);
    si->ImageDesc = GifImageDesc{f.Left, f.Top, f.Width, f.Height, f.Interlace, f.Local.empty() ? nullptr : MakeMap(f.Local)};
    // RasterBits in natural row order: EGifSpew writes an interlaced frame's
    // rows in pass order by itself.
    si->RasterBits = static_cast<GifByteType*>(malloc(f.Pixels.size()));
    std::memcpy(si->RasterBits, f.Pixels.data(), f.Pixels.size());
    if (i == 0 && p.Loops >= 0) {
      GifAddExtensionBlock(&si->ExtensionBlockCount, &si->ExtensionBlocks, APPLICATION_EXT_FUNC_CODE, 11,
                           (GifByteType*)p.LoopId);
      unsigned char sub[3] = {1, (unsigned char)(p.Loops & 0xFF), (unsigned char)(p.Loops >> 8)};
      GifAddExtensionBlock(&si->ExtensionBlockCount, &si->ExtensionBlocks, CONTINUE_EXT_FUNC_CODE, 3, sub);
    }
    if (i == 0 && !p.UnknownAppData.empty()) {
      GifAddExtensionBlock(&si->ExtensionBlockCount, &si->ExtensionBlocks, APPLICATION_EXT_FUNC_CODE, 11,
                           (GifByteType*)"VELTTESTAPP");
      GifAddExtensionBlock(&si->ExtensionBlockCount, &si->ExtensionBlocks, CONTINUE_EXT_FUNC_CODE,
                           int(p.UnknownAppData.size()), (GifByteType*)p.UnknownAppData.data());
    }
    if (!f.Comment.empty())
      GifAddExtensionBlock(&si->ExtensionBlockCount, &si->ExtensionBlocks, COMMENT_EXT_FUNC_CODE,
                           int(f.Comment.size()), (GifByteType*)f.Comment.data());
    if (f.Transparent >= 0 || f.Delay || f.Disposal) {
      GraphicsControlBlock gcb{f.Disposal, false, f.Delay, f.Transparent >= 0 ? f.Transparent : NO_TRANSPARENT_COLOR};
      EGifGCBToSavedExtension(&gcb, g, int(i));
    }
  }
  // EGifSpew closes the file but leaves the saved images to the caller.
  SavedImage* images = g->SavedImages;
  int count = g->ImageCount;
  ColorMapObject* global = g->SColorMap;
  EXPECT_EQ(EGifSpew(g), GIF_OK);
  GifFreeMapObject(global);
  for (int i = 0; i < count; ++i) {
    GifFreeMapObject(images[i].ImageDesc.ColorMap);
    free(images[i].RasterBits);
    GifFreeExtensions(&images[i].ExtensionBlockCount, &images[i].ExtensionBlocks);
  }
  free(images);
  return out;
}

// DGifSlurp of the bytes; null when giflib refuses them. Free with DGifCloseFile.
// DGifSlurp puts an interlaced frame's rows back in natural order.
inline GifFileType* GiflibRead(const Bytes& data, ReadState& state) {
  state = ReadState{&data, 0};
  int err = 0;
  GifFileType* g = DGifOpen(&state, ReadFromVector, &err);
  if (!g) return nullptr;
  if (DGifSlurp(g) != GIF_OK) {
    DGifCloseFile(g, &err);
    return nullptr;
  }
  return g;
}

#endif

}  // namespace giftest
