// The metafile fuzz driver's seeds, each taken through the driver's own
// steps: read as EMF, as a Windows metafile or by TMetafile's stream reader
// (the first byte chooses), played onto a small bitmap and into a
// recording, written as a Windows metafile and read back. A seed the
// readers take comes back from its Windows metafile and plays again.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/gdi/GdiTestUtil.h"
#include "platform/classes/Classes.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"

using namespace plat;

namespace {

std::vector<BYTE> ReadFile(const std::filesystem::path& File) {
  std::ifstream in(File, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

struct Outcome {
  bool Loaded = false, WrittenBack = false;
};

Outcome Replay(const std::vector<BYTE>& Data) {
  Outcome o;
  if (Data.empty()) return o;
  const BYTE mode = Data[0] % 3;
  const BYTE* bytes = Data.data() + 1;
  const UINT n = UINT(Data.size() - 1);
  gditest::ImageDC dc(24, 24);
  const RECT all(0, 0, 24, 24);
  if (mode == 2) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes, std::int64_t(n));
    stream.SetPosition(0);
    TMetafile picture;
    try {
      picture.LoadFromStream(&stream);
      o.Loaded = true;
      TBitmap target;
      target.SetSize(24, 24);
      target.GetCanvas()->StretchDraw(TRect(0, 0, 24, 24), &picture);
    } catch (const Exception&) {
    }
    return o;
  }
  METAFILEPICT pict;
  pict.xExt = pict.yExt = 635;
  HENHMETAFILE m = mode == 0 ? SetEnhMetaFileBits(n, bytes) : SetWinMetaFileBits(n, bytes, nullptr, &pict);
  if (!m) return o;
  o.Loaded = true;
  PlayEnhMetaFile(dc, m, &all);
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  PlayEnhMetaFile(rec, m, &all);
  HENHMETAFILE again = CloseEnhMetaFile(rec);
  std::vector<BYTE> wmf(GetWinMetaFileBits(m, 0, nullptr, MM_ANISOTROPIC, nullptr));
  if (!wmf.empty() && GetWinMetaFileBits(m, UINT(wmf.size()), wmf.data(), MM_ANISOTROPIC, nullptr)) {
    if (HENHMETAFILE back = SetWinMetaFileBits(UINT(wmf.size()), wmf.data(), nullptr, &pict)) {
      o.WrittenBack = PlayEnhMetaFile(dc, back, &all) != 0;
      DeleteEnhMetaFile(back);
    }
  }
  if (again) DeleteEnhMetaFile(again);
  DeleteEnhMetaFile(m);
  return o;
}

TEST(MetafileSeeds, EverySeedTakesTheDriversRoadAndWhatLoadsComesBack) {
  const std::filesystem::path folder = VELT_METAFILE_SEEDS;
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  int seeds = 0, loaded = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(e.path().filename().string());
    const Outcome o = Replay(ReadFile(e.path()));
    ++seeds;
    loaded += o.Loaded ? 1 : 0;
    const BYTE mode = ReadFile(e.path()).at(0) % 3;
    if (o.Loaded && mode < 2) {
      EXPECT_TRUE(o.WrittenBack) << "its Windows metafile reads back and plays";
    }
  }
  EXPECT_GE(seeds, 15);
  EXPECT_GE(loaded, seeds - 2);
}

}  // namespace
