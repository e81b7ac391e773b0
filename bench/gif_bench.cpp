// GIF decoding and encoding against giflib. The files are made by giflib:
// a 1920x1080 photo-like frame of 256 colours, a 1-bit drawing, an interlaced
// frame and a 50-frame 320x240 animation. Each is decoded from memory by
// giflib (DGifSlurp) and by TGIFImage; the same indices are encoded by giflib
// (EGifSpew) and by our LZW and run-length encoders. Throughput counts the
// pixels (one byte each); "file_bytes" is the encoded size.

#include <benchmark/benchmark.h>

#if __has_include(<gif_lib.h>)

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gif/GIFImage.h"
#include "gif/GIFInternal.h"
#include "platform/gdi/Gdi.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Each frame holds one colour index per byte, Width * Height bytes in all, and each index must be
// below Colors.
struct Raster {
  int Width = 0, Height = 0, Colors = 256;
  bool Interlace = false;
  std::vector<Bytes> Frames;  // natural row order
};

// Output callback for giflib. UserData is the pointer given to EGifOpen, here the vector that
// collects the file; returning len reports that everything was written.
int WriteOut(GifFileType* g, const GifByteType* data, int len) {
  auto* out = static_cast<Bytes*>(g->UserData);
  out->insert(out->end(), data, data + len);
  return len;
}

// Borrows the file bytes, which must stay alive while giflib reads. Pos must not pass the end, or
// the subtraction in ReadIn would wrap around.
struct ReadState {
  const Bytes* Data;
  std::size_t Pos;
};
// Input callback for giflib: copies what is left when fewer than len bytes remain, and returns 0
// at the end, which giflib takes as a failed read.
int ReadIn(GifFileType* g, GifByteType* buf, int len) {
  auto* s = static_cast<ReadState*>(g->UserData);
  int n = int(std::min<std::size_t>(std::size_t(len), s->Data->size() - s->Pos));
  std::memcpy(buf, s->Data->data() + s->Pos, std::size_t(n));
  s->Pos += std::size_t(n);
  return n;
}

Bytes GiflibEncode(const Raster& r) {
  Bytes out;
  int err = 0;
  GifFileType* g = EGifOpen(&out, WriteOut, &err);
  g->SWidth = r.Width;
  g->SHeight = r.Height;
  g->SColorResolution = 8;
  // giflib makes a colour map only for a power of two, which the 2 and 256 used here satisfy.
  ColorMapObject* map = GifMakeMapObject(r.Colors, nullptr);
  // Red equals the index, so no two entries are alike. Index 100 becomes (100, 188, 155), as 700 &
  // 255 is 188.
  for (int i = 0; i < r.Colors; ++i)
    map->Colors[i] = GifColorType{GifByteType(i), GifByteType((i * 7) & 255), GifByteType(255 - i)};
  g->SColorMap = map;
  for (const Bytes& f : r.Frames) {
    // Adding an image may move the whole SavedImages array, so si is good only until the next pass
    // of this loop.
    SavedImage* si = GifMakeSavedImage(g, nullptr);
    si->ImageDesc = GifImageDesc{0, 0, r.Width, r.Height, r.Interlace, nullptr};
    // Rows in natural order: EGifSpew writes an interlaced frame's rows in
    // pass order by itself, as our encoders do.
    si->RasterBits = static_cast<GifByteType*>(std::malloc(f.size()));
    // EGifSpew reads Width * Height bytes by the descriptor, not by the size of the block, so each
    // frame must be exactly that long.
    std::memcpy(si->RasterBits, f.data(), f.size());
  }
  // EGifSpew closes the file and frees g but leaves the saved images alone. Their address and
  // count must therefore be taken before the call and the memory released afterwards.
  SavedImage* images = g->SavedImages;
  int count = g->ImageCount;
  EGifSpew(g);
  for (int i = 0; i < count; ++i) std::free(images[i].RasterBits);
  std::free(images);
  GifFreeMapObject(map);
  return out;
}

// Smooth waves plus noise from a linear congruential generator; the same seed gives the same
// picture in every run. The waves stay within 128 +/- 100 and the noise within -4..4, so the
// indices fall between 24 and 232 and the clamp is only a guard.
Bytes Photo(int w, int h, unsigned seed) {
  Bytes p(std::size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      double v = 128 + 60 * std::sin(x / 97.0) * std::cos(y / 53.0) + 40 * std::sin((x + y) / 211.0);
      int noise = int((seed >> 16) % 9) - 4;
      p[std::size_t(y) * w + x] = (unsigned char)std::clamp(int(v) + noise, 0, 255);
    }
  return p;
}

// Builds all four rasters on the first call, whichever is asked for, and keeps them to the end of
// the program. The returned reference stays valid because the vector is not changed afterwards.
const Raster& Sample(int which) {
  static std::vector<Raster> all = [] {
    std::vector<Raster> v(4);
    v[0] = Raster{1920, 1080, 256, false, {Photo(1920, 1080, 1)}};
    Bytes drawing(std::size_t(1920) * 1080, 0);
    // Diagonal 40-pixel blocks, slanted dotted lines and a two-pixel rule every 120 rows. The
    // result is 0 or 1, fitting the two-colour table: (280, 5) is set because 7 + 0 divides by 7,
    // while (100, 50) meets none of the three conditions.
    for (int y = 0; y < 1080; ++y)
      for (int x = 0; x < 1920; ++x)
        drawing[std::size_t(y) * 1920 + x] = ((x / 40 + y / 40) % 7 == 0) || (x % 97 == y % 89) || (y % 120 < 2);
    v[1] = Raster{1920, 1080, 2, false, {drawing}};
    v[2] = Raster{1024, 768, 256, true, {Photo(1024, 768, 2)}};
    Raster anim{320, 240, 256, false, {}};
    // Seeds 10 to 59 change only the noise; the waves underneath are the same in every frame.
    for (int i = 0; i < 50; ++i) anim.Frames.push_back(Photo(320, 240, unsigned(10 + i)));
    v[3] = anim;
    return v;
  }();
  return all[std::size_t(which)];
}

// Encoded once by giflib, so both decoders read identical bytes. The decoding benchmarks call this
// before their loops, which keeps the encoding out of the timing.
const Bytes& SampleFile(int which) {
  static std::vector<Bytes> files = [] {
    std::vector<Bytes> f;
    for (int i = 0; i < 4; ++i) f.push_back(GiflibEncode(Sample(i)));
    return f;
  }();
  return files[std::size_t(which)];
}

// Indexed by the benchmark argument, so the order must match the one in Sample.
const char* kNames[] = {"photo_1920x1080_256", "drawing_1920x1080_1bit", "interlaced_1024x768_256",
                        "animation_50x320x240"};

// Counts all frames: the animation has 320 * 240 * 50 = 3,840,000 pixels.
std::int64_t Pixels(const Raster& r) { return std::int64_t(r.Width) * r.Height * std::int64_t(r.Frames.size()); }

void BM_DecodeGiflib(benchmark::State& state) {
  const Bytes& file = SampleFile(int(state.range(0)));
  for (auto _ : state) {
    // A new state starts reading at position 0 again in every iteration.
    ReadState s{&file, 0};
    int err = 0;
    GifFileType* g = DGifOpen(&s, ReadIn, &err);
    DGifSlurp(g);
    benchmark::DoNotOptimize(g->SavedImages[0].RasterBits[0]);
    // Also frees the decoded frames, so the release is part of the measured time, as the
    // destructor of img is in BM_DecodeVelt.
    DGifCloseFile(g, &err);
  }
  state.SetBytesProcessed(state.iterations() * Pixels(Sample(int(state.range(0)))));
  state.counters["file_bytes"] = double(file.size());
  state.SetLabel(kNames[state.range(0)]);
}

void BM_DecodeVelt(benchmark::State& state) {
  const Bytes& file = SampleFile(int(state.range(0)));
  plat::TMemoryStream ms;
  ms.WriteBuffer(file.data(), std::int64_t(file.size()));
  for (auto _ : state) {
    // Writing leaves the position at the end, and so may each load, so the stream is rewound
    // before every pass.
    ms.SetPosition(0);
    velt::TGIFImage img;
    img.LoadFromStream(&ms);
    benchmark::DoNotOptimize(img.GetImages()->GetImage(0)->GetData()[0]);
  }
  state.SetBytesProcessed(state.iterations() * Pixels(Sample(int(state.range(0)))));
  state.counters["file_bytes"] = double(file.size());
  state.SetLabel(kNames[state.range(0)]);
}

void BM_EncodeGiflib(benchmark::State& state) {
  const Raster& r = Sample(int(state.range(0)));
  std::size_t bytes = 0;
  // Times the whole of GiflibEncode, including the colour map and the copy of each frame, not just
  // the compression.
  for (auto _ : state) bytes = GiflibEncode(r).size();
  state.SetBytesProcessed(state.iterations() * Pixels(r));
  state.counters["file_bytes"] = double(bytes);
  state.SetLabel(kNames[state.range(0)]);
}

template <bool RLE>
void BM_EncodeVelt(benchmark::State& state) {
  const Raster& r = Sample(int(state.range(0)));
  // Must agree with Colors: one bit for the two-colour drawing, eight for the 256-colour pictures.
  int bpp = r.Colors == 2 ? 1 : 8;
  std::size_t bytes = 0;
  for (auto _ : state) {
    plat::TMemoryStream ms;
    for (const Bytes& f : r.Frames) {
      if (RLE) velt::gif::EncodeRLE(&ms, bpp, r.Colors, f.data(), r.Interlace, r.Height, r.Width);
      else velt::gif::EncodeLZW(&ms, bpp, r.Colors, f.data(), r.Interlace, r.Height, r.Width);
    }
    // Only what the encoders wrote, for all frames together. The fixed parts are added below; for
    // the single 256-colour photo they come to 13 + 768 + 10 + 1 = 792 bytes.
    bytes = std::size_t(ms.GetSize());
  }
  state.SetBytesProcessed(state.iterations() * Pixels(r));
  // As a file: header, global table, a descriptor per frame, the data, the trailer.
  state.counters["file_bytes"] = double(bytes + 13 + 3 * std::size_t(r.Colors) + 10 * r.Frames.size() + 1);
  state.SetLabel(kNames[state.range(0)]);
}

}  // namespace

// The arguments 0 to 3 index Sample, SampleFile and kNames; a new sample needs an entry in each
// place and a wider range here.
BENCHMARK(BM_DecodeGiflib)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeVelt)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeGiflib)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeVelt<false>)->Name("BM_EncodeVeltLZW")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeVelt<true>)->Name("BM_EncodeVeltRLE")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);


// Colour reduction on a 1920x1080 true-colour picture made here: gradients,
// noise and hard edges, like a photograph with drawn shapes on it.
namespace {

std::unique_ptr<velt::TBitmap> PhotoBitmap() {
  auto b = std::make_unique<velt::TBitmap>();
  b->SetPixelFormat(plat::pf24bit);
  b->SetSize(1920, 1080);
  unsigned seed = 12345;
  for (int y = 0; y < 1080; ++y) {
    unsigned char* row = b->ScanLine(y);
    for (int x = 0; x < 1920; ++x) {
      seed = seed * 1103515245u + 12345u;
      int noise = int((seed >> 16) % 25) - 12;
      // The divisors are the largest values of x, y and x + y (1919 + 1079 = 2998), so each
      // gradient runs over the full 0..255.
      int r = x * 255 / 1919, g = y * 255 / 1079, bl = (x + y) * 255 / 2998;
      if ((x / 240 + y / 180) % 3 == 0) std::swap(r, bl);           // edges
      // Inverts green inside a circle of radius 200 around the centre, giving a curved edge.
      if ((x - 960) * (x - 960) + (y - 540) * (y - 540) < 200 * 200) g = 255 - g;
      // A 24-bit row stores blue, green, red. The noise of -12..12 can push a gradient end outside
      // a byte, for example 255 + 12, hence the clamps.
      row[3 * x] = (unsigned char)std::clamp(bl + noise, 0, 255);
      row[3 * x + 1] = (unsigned char)std::clamp(g + noise, 0, 255);
      row[3 * x + 2] = (unsigned char)std::clamp(r + noise, 0, 255);
    }
  }
  return b;
}

// The picture is shared by the colour benchmarks and owned by the static pointer, so callers must
// neither delete nor change it.
velt::TBitmap* Photo() {
  static std::unique_ptr<velt::TBitmap> photo = PhotoBitmap();
  return photo.get();
}

// One iteration handles 2.0736 million pixels; kIsRate divides the total by the measured time, so
// 100 iterations in 2 seconds show as 103.68.
void SetPixels(benchmark::State& state) {
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(state.iterations()) * 1920 * 1080 / 1e6, benchmark::Counter::kIsRate);
}

void BM_OctreePalette(benchmark::State& state) {
  for (auto _ : state) {
    plat::HPALETTE p = velt::CreateOptimizedPaletteFromSingleBitmap(Photo(), 256, 8, false);
    benchmark::DoNotOptimize(p);
    // Each pass creates a new GDI palette, which would pile up over the iterations if it were not
    // deleted.
    plat::DeleteObject(p);
  }
  SetPixels(state);
}

// range(0): the method (rmQuantize, rmNetscape); range(1): the dither mode.
void BM_ReduceColors(benchmark::State& state) {
  const auto method = velt::TColorReduction(state.range(0));
  const auto mode = velt::TDitherMode(state.range(1));
  for (auto _ : state) {
    auto r = velt::ReduceColors(Photo(), method, mode, 8, nullptr);
    benchmark::DoNotOptimize(r.get());
  }
  SetPixels(state);
}

void BM_AssignToGIFImage(benchmark::State& state) {
  for (auto _ : state) {
    velt::TGIFImage img;
    img.Assign(Photo());
    benchmark::DoNotOptimize(img.GetImages()->Count());
  }
  SetPixels(state);
}

}  // namespace

BENCHMARK(BM_OctreePalette)->Unit(benchmark::kMillisecond);
// Two methods times three dither modes give six runs; the enum values travel as integers and are
// cast back in the benchmark.
BENCHMARK(BM_ReduceColors)
    ->ArgsProduct({{velt::rmQuantize, velt::rmNetscape}, {velt::dmNearest, velt::dmFloydSteinberg, velt::dmStucki}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssignToGIFImage)->Unit(benchmark::kMillisecond);

// The 50-frame animation: optimised with every option (after loading), and
// played once synchronously onto a bitmap on the test clock, which moves
// only when the player sleeps, so the figure is the painting alone.
void LoadAnimation(velt::TGIFImage& img) {
  const Bytes& file = SampleFile(3);
  plat::TMemoryStream ms;
  ms.WriteBuffer(file.data(), std::int64_t(file.size()));
  ms.SetPosition(0);
  img.LoadFromStream(&ms);
}

void BM_OptimizeAnimation(benchmark::State& state) {
  const velt::TGIFOptimizeOptions all =
      velt::GIFOptimizeOption(velt::ooCrop) | velt::GIFOptimizeOption(velt::ooMerge) |
      velt::GIFOptimizeOption(velt::ooCleanup) | velt::GIFOptimizeOption(velt::ooColorMap);
  for (auto _ : state) {
    // Optimize changes the image, so every pass needs a freshly loaded one, and the loading is
    // kept out of the time.
    state.PauseTiming();
    velt::TGIFImage img;
    LoadAnimation(img);
    state.ResumeTiming();
    img.Optimize(all, velt::rmNone, velt::dmNearest, 8);
    benchmark::DoNotOptimize(img.GetImages()->Count());
  }
  state.SetItemsProcessed(state.iterations() * 50);
  state.SetLabel("frames");
}

void BM_PlayAnimation(benchmark::State& state) {
  // Loaded once and painted again in each iteration, so decoding the file is not counted.
  velt::TGIFImage img;
  LoadAnimation(img);
  plat::TBitmap target;
  target.SetPixelFormat(plat::pf24bit);
  target.SetSize(320, 240);
  for (auto _ : state) {
    img.Paint(target.GetCanvas(), plat::Rect(0, 0, 320, 240),
              velt::GIFOption(velt::goAnimate) | velt::GIFOption(velt::goTransparent));
  }
  state.SetItemsProcessed(state.iterations() * 50);
  state.SetLabel("frames");
}

// Cleaning up a still picture that carries 200,000 comments: each is deleted
// from the end of its frame's list.
void BM_OptimizeManyComments(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    velt::TGIFImage img;
    img.GetGlobalColorMap()->Add({0, 0, 0});
    img.GetGlobalColorMap()->Add({255, 255, 255});
    auto* f = new velt::TGIFSubImage(&img);
    f->SetBoundsRect(plat::Rect(0, 0, 8, 8));
    img.Add(f);
    for (int i = 0; i < 200000; ++i) {
      auto* c = new velt::TGIFCommentExtension(f);
      c->Text() = {"comment"};
      f->GetExtensions()->Add(c);
    }
    state.ResumeTiming();
    img.Optimize(velt::GIFOptimizeOption(velt::ooCleanup), velt::rmNone, velt::dmNearest, 8);
    // Reads f after the clean-up, which relies on Optimize removing the comments but keeping the
    // frame itself.
    benchmark::DoNotOptimize(f->GetExtensions()->Count());
  }
  // Counted per comment, so the rate would drop with longer lists if a deletion cost more than
  // constant time.
  state.SetItemsProcessed(state.iterations() * 200000);
  state.SetLabel("comments");
}

BENCHMARK(BM_OptimizeAnimation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayAnimation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptimizeManyComments)->Unit(benchmark::kMillisecond);

#endif
