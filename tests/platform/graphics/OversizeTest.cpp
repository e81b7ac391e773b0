// Pictures wider or taller than a drawing surface can be are refused with an
// exception when they load, not when they are first drawn.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/classes/Streams.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Graphics.h"

using namespace plat;

namespace {

// A run-length coded 4-bit BMP of Width x 1 pixels: a few bytes can claim
// a very wide picture.
std::vector<BYTE> WideRleBmp(int width) {
  std::vector<BYTE> data = {0, 0, 0, 1};  // end of line, end of bitmap
  const int paletteBytes = 16 * 4;
  const int offset = 14 + 40 + paletteBytes;
  std::vector<BYTE> f(static_cast<std::size_t>(offset) + data.size(), 0);
  auto put16 = [&](int at, int v) { f[at] = BYTE(v), f[at + 1] = BYTE(v >> 8); };
  auto put32 = [&](int at, int v) { put16(at, v & 0xFFFF), put16(at + 2, (v >> 16) & 0xFFFF); };
  f[0] = 'B', f[1] = 'M';
  put32(2, static_cast<int>(f.size()));
  put32(10, offset);
  put32(14, 40);
  put32(18, width);
  put32(22, 1);
  put16(26, 1);
  put16(28, 4);
  put32(30, 2);  // BI_RLE4
  put32(34, static_cast<int>(data.size()));
  std::memcpy(f.data() + offset, data.data(), data.size());
  return f;
}

}  // namespace

TEST(Oversize, BitmapsBeyondTheSurfaceLimitAreNotCreated) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(dc, 40000, 1), nullptr);
  EXPECT_EQ(CreateBitmap(1, 40000, 1, 1, nullptr), nullptr);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = 40000;
  bmi.bmiHeader.biHeight = 1;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  EXPECT_EQ(CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  HBITMAP ok = CreateCompatibleBitmap(dc, 32767, 1);
  EXPECT_NE(ok, nullptr);
  DeleteObject(ok);
  DeleteDC(dc);
}

TEST(Oversize, AWideRunLengthPictureRaisesInsteadOfCrashingWhenDrawn) {
  std::vector<BYTE> file = WideRleBmp(62976);
  TMemoryStream s;
  s.WriteBuffer(file.data(), static_cast<Int64>(file.size()));
  s.SetPosition(0);
  TPicture picture;
  EXPECT_THROW(picture.LoadFromStream(&s), Exception);
}
