// Picture bytes of a document, loaded from memory by what they hold:
// damaged, cut, lying about their kind, or of no kind this build knows.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "grid/PictureFormat.h"
#include "grid/VeltGrid.h"
#include "platform/classes/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphic.h"

using namespace velt;

namespace {

std::string SoundBmp() {
  plat::TBitmap b;
  b.SetWidth(5);
  b.SetHeight(3);
  plat::TMemoryStream m;
  b.SaveToStream(&m);
  return std::string(static_cast<const char*>(m.GetMemory()), static_cast<std::size_t>(m.GetSize()));
}

// Loads Bytes; "loaded WxH", "dropped" (no graphic class) or "refused".
std::string Load(const std::string& Bytes) {
  plat::TMemoryStream m;
  if (!Bytes.empty()) m.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  plat::TPicture p;
  try {
    if (!TPictureFormat::LoadPictureByContent(&p, &m)) return "dropped";
  } catch (const plat::Exception&) {
    return "refused";
  }
  if (!p.GetGraphic()) return "no graphic";
  return "loaded " + std::to_string(p.GetWidth()) + "x" + std::to_string(p.GetHeight());
}

void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

TEST(PictureBytesHostile, DamagedCutAndLyingPicturesAreRefusedNeverRead) {
  const std::string bmp = SoundBmp();
  ASSERT_EQ(Load(bmp), "loaded 5x3");
  // Every cut of a sound bitmap, and every byte of its header spoiled.
  for (std::size_t n = 0; n < bmp.size(); ++n) {
    const std::string out = Load(bmp.substr(0, n));
    EXPECT_TRUE(out == "refused" || out.rfind("loaded", 0) == 0) << n << ": " << out;
  }
  for (std::size_t at = 0; at < 54 && at < bmp.size(); ++at) {
    std::string spoiled = bmp;
    spoiled[at] = static_cast<char>(spoiled[at] ^ 0xFF);
    (void)Load(spoiled);
  }
  // A header claiming 60,000 x 60,000 pixels over a few bytes.
  std::string huge = bmp;
  Put32(huge, 18, 60000);
  Put32(huge, 22, 60000);
  EXPECT_EQ(Load(huge), "refused");
  // A JPEG's first bytes ahead of a bitmap, a GIF's ahead of nothing, an
  // icon header alone, and bytes of no kind.
  EXPECT_EQ(Load(std::string("\xFF\xD8", 2) + bmp), "refused");
  EXPECT_EQ(Load("GIF89a"), "refused");
  EXPECT_EQ(Load(std::string("\0\0\1\0\1\0", 6)), "refused");
  EXPECT_EQ(Load(std::string("\0\0\1\0\xFF\xFF", 6) + std::string(16, '\xFF')), "refused");
  const std::string none = Load("\x01\x02\x03\x04\x05\x06\x07\x08");
  EXPECT_TRUE(none == "refused" || none == "dropped") << none;
  EXPECT_EQ(Load(""), "refused");
}
