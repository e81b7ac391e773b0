// Feeds arbitrary bytes to the GIF reader; what loads is saved, loaded again
// and its first frame rendered and drawn. GIFException is expected; a crash,
// a sanitizer report, a hang or any other exception is a fault.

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
    if (plat::TBitmap* b = img.GetBitmap()) {
      plat::TBitmap target;
      target.SetSize(16, 16);
      img.Draw(target.GetCanvas(), plat::Rect(0, 0, 16, 16));
      (void)b;
    }
  } catch (const velt::GIFException&) {
  }
  return 0;
}
