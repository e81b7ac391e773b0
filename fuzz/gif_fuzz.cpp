// Feeds arbitrary bytes to the GIF reader; what loads is saved, and the
// saved bytes must load, by us and by giflib, with the same frames (place,
// size and every index) as the picture saved; its first frame is rendered
// and drawn; the frame's picture is reduced
// again by a method and dither mode the bytes pick, and the frames are
// merged with the frame before and cropped, the colour tables merged and the
// first frame rendered dithered. A copy is optimised with every option and
// played once, synchronously, on the test clock (which moves only when the
// player sleeps, so long delays take no time). GIFException is expected; a
// crash, a sanitizer report, a hang or any other exception is a fault.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gif/GIFImage.h"
#include "platform/classes/Classes.h"
#include "platform/graphics/Graphics.h"

#ifdef VELT_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace {

bool Setup() {
  velt::GIFImageInitialize();
  velt::GIFImageMaxPixels = std::int64_t(1) << 22;  // small budget: keeps runs fast
  velt::GIFMaximumDelay = 20;  // short synchronous waits: fewer loop turns per frame
  return true;
}

void LoadBytes(velt::TGIFImage& img, const void* data, std::size_t size) {
  plat::TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
  img.LoadFromStream(&stream);
}

[[noreturn]] void Fault(const std::string& What) {
  std::fprintf(stderr, "gif_fuzz: %s\n", What.c_str());
  std::fflush(stderr);
  __builtin_trap();
}

// A frame as a file holds it: an empty frame writes no image block.
struct Shown {
  int Left, Top, Width, Height;
  const std::uint8_t* Pixels;
};

std::vector<Shown> ShownFrames(velt::TGIFImage& Img) {
  std::vector<Shown> out;
  velt::TGIFImageList* frames = Img.GetImages();
  for (int i = 0; i < frames->Count(); ++i) {
    velt::TGIFSubImage* f = frames->GetImage(i);
    if (!f->GetEmpty()) out.push_back({f->GetLeft(), f->GetTop(), f->GetWidth(), f->GetHeight(), f->GetData()});
  }
  return out;
}

void ExpectSame(const std::vector<Shown>& Want, const std::vector<Shown>& Got, const char* Reader) {
  if (Want.size() != Got.size())
    Fault(std::string(Reader) + ": " + std::to_string(Got.size()) + " frames, saved " + std::to_string(Want.size()));
  for (std::size_t i = 0; i < Want.size(); ++i) {
    const Shown& a = Want[i];
    const Shown& b = Got[i];
    if (a.Left != b.Left || a.Top != b.Top || a.Width != b.Width || a.Height != b.Height)
      Fault(std::string(Reader) + ": frame " + std::to_string(i) + " moved or resized");
    if (std::memcmp(a.Pixels, b.Pixels, std::size_t(a.Width) * std::size_t(a.Height)) != 0)
      Fault(std::string(Reader) + ": frame " + std::to_string(i) + " has other indices");
  }
}

#ifdef VELT_HAVE_GIFLIB
struct GiflibInput {
  const std::uint8_t* Data;
  std::size_t Size, Pos;
};

std::string GiflibError(int Code) {
  const char* text = GifErrorString(Code);
  return text ? text : "error " + std::to_string(Code);
}

int ReadGiflibInput(GifFileType* g, GifByteType* buf, int len) {
  auto* in = static_cast<GiflibInput*>(g->UserData);
  const std::size_t n = std::min(std::size_t(len), in->Size - in->Pos);
  std::memcpy(buf, in->Data + in->Pos, n);
  in->Pos += n;
  return int(n);
}

void ExpectGiflibReads(const std::vector<Shown>& Want, const std::uint8_t* Data, std::size_t Size) {
  GiflibInput in{Data, Size, 0};
  int err = 0;
  GifFileType* g = DGifOpen(&in, ReadGiflibInput, &err);
  if (!g) Fault("giflib cannot open what we saved: " + GiflibError(err));
  if (DGifSlurp(g) != GIF_OK) {
    const std::string why = GiflibError(g->Error);
    DGifCloseFile(g, &err);
    Fault("giflib cannot read what we saved: " + why);
  }
  std::vector<Shown> got;
  for (int i = 0; i < g->ImageCount; ++i) {
    const GifImageDesc& d = g->SavedImages[i].ImageDesc;
    got.push_back({d.Left, d.Top, d.Width, d.Height, g->SavedImages[i].RasterBits});
  }
  ExpectSame(Want, got, "giflib");
  DGifCloseFile(g, &err);
}
#endif

// What loaded saves into bytes that load again, here and in giflib, with the
// frames that were saved (those with pixels: an empty frame writes only its
// extensions). A picture whose pixels the encoder refuses (an
// index beyond its colour table) raises and writes nothing to check.
void CheckRoundTrip(velt::TGIFImage& Img) {
  plat::TMemoryStream saved;
  try {
    Img.SaveToStream(&saved);
  } catch (const velt::GIFException&) {
    return;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(saved.Memory());
  const std::size_t size = static_cast<std::size_t>(saved.GetSize());
  const std::vector<Shown> want = ShownFrames(Img);
  velt::TGIFImage again;
  try {
    LoadBytes(again, bytes, size);
  } catch (const velt::GIFException& e) {
    Fault(std::string("what we saved does not load: ") + e.what());
  }
  ExpectSame(want, ShownFrames(again), "reloaded");
#ifdef VELT_HAVE_GIFLIB
  // giflib refuses a file without an image (which the format allows): a
  // picture whose frames are all empty writes one.
  if (!want.empty()) ExpectGiflibReads(want, bytes, size);
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  (void)ready;
  velt::TGIFImage img;
  try {
    LoadBytes(img, data, size);
  } catch (const velt::GIFException&) {
    return 0;
  }
  if (img.GetEmpty()) return 0;
  CheckRoundTrip(img);
  try {
    // Drawing without goAsync: the play into the image's bitmap runs here.
    img.SetDrawOptions(velt::GIFOption(velt::goTransparent) | velt::GIFOption(velt::goAnimate) |
                       velt::GIFOption(velt::goClearOnLoop));
    if (plat::TBitmap* b = img.GetBitmap()) {
      plat::TBitmap target;
      target.SetSize(16, 16);
      img.Draw(target.GetCanvas(), plat::Rect(0, 0, 16, 16));
      (void)b;
    }
  } catch (const velt::GIFException&) {
  }
  try {
    velt::TGIFImage optimised;
    optimised.Assign(&img);
    const velt::TGIFOptimizeOptions all =
        velt::GIFOptimizeOption(velt::ooCrop) | velt::GIFOptimizeOption(velt::ooMerge) |
        velt::GIFOptimizeOption(velt::ooCleanup) | velt::GIFOptimizeOption(velt::ooColorMap) |
        velt::GIFOptimizeOption(velt::ooReduceColors);
    optimised.Optimize(all, velt::rmNone, velt::dmNearest, 8);
    plat::TBitmap target;
    target.SetSize(16, 16);
    const velt::TGIFDrawOptions play =
        velt::GIFOption(velt::goAnimate) | velt::GIFOption(velt::goTransparent) | (data[0] & 0x80 ? velt::GIFOption(velt::goTile) : 0);
    optimised.Paint(target.GetCanvas(), plat::Rect(0, 0, 16 - data[0] % 8, 16), play);
    plat::TMemoryStream out;
    optimised.SaveToStream(&out);
  } catch (const velt::GIFException&) {
  }
  try {
    if (plat::TBitmap* b = img.GetBitmap()) {
      plat::TBitmap copy;
      copy.Assign(b);
      const auto method = velt::TColorReduction(1 + data[0] % 9);
      const auto mode = velt::TDitherMode((data[size - 1]) % 7);
      auto reduced = velt::ReduceColors(&copy, method, mode, 1 + data[0] % 8, nullptr);
      velt::TGIFImage from;
      from.Assign(reduced.get());
    }
  } catch (const velt::GIFException&) {
  }
  try {
    velt::TGIFImageList* frames = img.GetImages();
    for (int i = frames->Count() - 1; i > 0; --i) frames->GetImage(i)->Merge(frames->GetImage(i - 1));
    for (int i = 0; i < frames->Count(); ++i) frames->GetImage(i)->Crop();
    img.OptimizeColorMap();
    img.SetDrawOptions((img.GetDrawOptions() | velt::GIFOption(velt::goDither)) &
                       ~velt::GIFOption(velt::goAutoDither));
    if (img.GetImages()->Count() > 0) img.GetImages()->GetImage(0)->GetBitmap();
    plat::TMemoryStream out;
    img.SaveToStream(&out);
  } catch (const velt::GIFException&) {
  }
  return 0;
}
