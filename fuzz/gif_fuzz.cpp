// Feeds arbitrary bytes to the GIF reader; what loads is saved, loaded again
// and its first frame rendered and drawn; the frame's picture is reduced
// again by a method and dither mode the bytes pick, and the frames are
// merged with the frame before and cropped, the colour tables merged and the
// first frame rendered dithered. A copy is optimised with every option and
// played once, synchronously, on the test clock (which moves only when the
// player sleeps, so long delays take no time). GIFException is expected; a
// crash, a sanitizer report, a hang or any other exception is a fault.

#include <cstddef>
#include <cstdint>

#include "gif/GIFImage.h"
#include "platform/classes/Classes.h"
#include "platform/graphics/Graphics.h"

namespace {

bool Setup() {
  velt::GIFImageInitialize();
  velt::GIFImageMaxPixels = std::int64_t(1) << 22;  // small budget: keeps runs fast
  return true;
}

void LoadBytes(velt::TGIFImage& img, const void* data, std::size_t size) {
  plat::TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
  img.LoadFromStream(&stream);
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
  try {
    plat::TMemoryStream saved;
    img.SaveToStream(&saved);
    velt::TGIFImage again;
    LoadBytes(again, saved.Memory(), static_cast<std::size_t>(saved.GetSize()));
  } catch (const velt::GIFException&) {
  }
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
