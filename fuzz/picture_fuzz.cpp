// Feeds arbitrary bytes to the picture readers (BMP, JPEG, icon, chosen by
// content) and draws what loads. A picture error is expected; a crash, a
// sanitizer report or a foreign exception is a fault.

#include <cstddef>
#include <cstdint>

#include "platform/classes/Classes.h"
#include "platform/graphics/Graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plat::TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
  plat::TPicture picture;
  try {
    picture.LoadFromStream(&stream);
  } catch (const plat::Exception&) {
    return 0;
  }
  plat::TBitmap target;
  target.SetWidth(32);
  target.SetHeight(32);
  if (plat::TGraphic* g = picture.GetGraphic()) target.GetCanvas()->StretchDraw(plat::Rect(0, 0, 32, 32), g);
  return 0;
}
