// Pens of every width and style played back at every scale, and pictures
// whose pen records were damaged or crafted (widths negative or huge,
// styles out of range): playback draws, the target stays usable and the
// pens report what they were made with.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GdiTestUtil.h"

using namespace plat;
using namespace gditest;

namespace {

// A picture of a frame and a diagonal drawn with Pen, 40 by 20 units.
HENHMETAFILE Framed(HPEN Pen) {
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  RECT frame(0, 0, 40, 20);
  FillRect(rec, &frame, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ old = SelectObject(rec, Pen);
  HGDIOBJ oldb = SelectObject(rec, GetStockObject(NULL_BRUSH));
  Rectangle(rec, 4, 4, 36, 16);
  MoveToEx(rec, 4, 4, nullptr);
  LineTo(rec, 36, 16);
  SelectObject(rec, oldb);
  SelectObject(rec, old);
  return CloseEnhMetaFile(rec);
}

std::vector<BYTE> BitsOf(HENHMETAFILE m) {
  std::vector<BYTE> bits(GetEnhMetaFileBits(m, 0, nullptr));
  GetEnhMetaFileBits(m, UINT(bits.size()), bits.data());
  return bits;
}

// Offsets of the records of one type in EMF bytes.
std::vector<size_t> RecordsOf(const std::vector<BYTE>& Bits, uint32_t Type) {
  std::vector<size_t> at;
  for (size_t off = 0; off + 8 <= Bits.size();) {
    uint32_t type = 0, size = 0;
    std::memcpy(&type, &Bits[off], 4);
    std::memcpy(&size, &Bits[off + 4], 4);
    if (size < 8 || off + size > Bits.size()) break;
    if (type == Type) at.push_back(off);
    off += size;
  }
  return at;
}

void Put32(std::vector<BYTE>& Bits, size_t At, uint32_t V) { std::memcpy(&Bits[At], &V, 4); }

// Plays M at each place onto a small image and on it a red square after,
// which must still show: the target survived.
void PlaysEverywhere(HENHMETAFILE M) {
  ImageDC target(120, 80);
  for (RECT to : {RECT(0, 0, 4, 2), RECT(0, 0, 40, 20), RECT(0, 0, 45, 23), RECT(0, 0, 320, 160),
                  RECT(0, 0, 40000, 20000), RECT(-2000000, -1000000, 2000000, 1000000)}) {
    SCOPED_TRACE(to.Right);
    EXPECT_TRUE(PlayEnhMetaFile(target, M, &to));
    EXPECT_EQ(cairo_surface_status(GetDCSurface(target)), CAIRO_STATUS_SUCCESS);
  }
  RECT red(100, 60, 110, 70);
  HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(target, &red, b);
  DeleteObject(b);
  EXPECT_EQ(target.CountNot(RGB(255, 0, 0), red), 0);
}

// Every style at every width from 0 to 5: GetObject gives back the width
// and style asked for, the picture draws at its own size, and a pen of
// width 1 or more played eight times larger is at least as wide as the
// pixels its width scaled would be, never less ink than at its own size.
TEST(PenPlayback, EveryStyleAndWidthKeepsItsWidthAndScales) {
  const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
  for (int style : styles) {
    for (int width = 0; width <= 5; ++width) {
      SCOPED_TRACE(testing::Message() << "style " << style << " width " << width);
      HPEN pen = CreatePen(style, width, RGB(0, 0, 0));
      LOGPEN lp{};
      ASSERT_EQ(GetObjectW(pen, sizeof lp, &lp), int(sizeof lp));
      if (style != PS_NULL) {
        EXPECT_EQ(lp.lopnWidth.X, width);
      }
      EXPECT_EQ(lp.lopnStyle & PS_STYLE_MASK, width > 1 && style != PS_NULL && style != PS_INSIDEFRAME ? UINT(PS_SOLID) : UINT(style));
      EXTLOGPEN ext{};
      EXPECT_GT(GetObjectW(pen, sizeof ext, &ext), 0);
      HENHMETAFILE m = Framed(pen);
      DeleteObject(pen);
      ImageDC own(40, 20), big(320, 160);
      RECT frame(0, 0, 40, 20), to(0, 0, 320, 160);
      ASSERT_TRUE(PlayEnhMetaFile(own, m, &frame));
      ASSERT_TRUE(PlayEnhMetaFile(big, m, &to));
      if (style == PS_NULL) {
        EXPECT_EQ(own.CountNot(kWhite), 0);
        EXPECT_EQ(big.CountNot(kWhite), 0);
      } else {
        EXPECT_GT(own.CountNot(kWhite), 40);
        // The frame's top edge, across its middle, is as many rows deep as
        // the pen's width scaled (one row for a cosmetic or dashed pen of
        // width 1); the diagonal passes below the rows counted.
        int rows = 0;
        for (int y = 0; y < 58; ++y) rows += big.At(160, y) != kWhite;
        const bool onePixel = width == 0 || (width == 1 && style >= int(PS_DASH) && style <= int(PS_DASHDOTDOT));
        if (onePixel) EXPECT_LE(rows, 1);
        else EXPECT_GE(rows, 8 * width - (style == PS_INSIDEFRAME ? 8 * width / 2 + 1 : 1));
        EXPECT_LE(rows, 8 * width + 2);
      }
      PlaysEverywhere(m);
      DeleteEnhMetaFile(m);
    }
  }
}

// Pens made by ExtCreatePen, geometric and cosmetic, dashed by the user's
// own lengths, played at every scale, the hostile ones too.
TEST(PenPlayback, ExtendedPensPlayAtEveryScale) {
  const LOGBRUSH lb{BS_SOLID, RGB(0, 0, 128), 0};
  const DWORD dashes[] = {3, 1, 0, 7};
  struct Case {
    DWORD Style, Width, Count;
    const DWORD* Dashes;
  } cases[] = {
      {PS_COSMETIC | PS_SOLID, 1, 0, nullptr},
      {PS_COSMETIC | PS_ALTERNATE, 1, 0, nullptr},
      {PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 3, 0, nullptr},
      {PS_GEOMETRIC | PS_DASH | PS_JOIN_MITER, 2, 0, nullptr},
      {PS_GEOMETRIC | PS_USERSTYLE, 1, 4, dashes},
      {PS_COSMETIC | PS_USERSTYLE, 1, 4, dashes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Style);
    HPEN pen = ExtCreatePen(c.Style, c.Width, &lb, c.Count, c.Dashes);
    ASSERT_NE(pen, nullptr);
    std::vector<BYTE> buf(256);
    ASSERT_GT(GetObjectW(pen, int(buf.size()), buf.data()), 0);
    EXTLOGPEN ext{};
    std::memcpy(&ext, buf.data(), sizeof ext);
    EXPECT_EQ(ext.elpPenStyle, c.Style);
    EXPECT_EQ(ext.elpWidth, c.Width);
    HENHMETAFILE m = Framed(pen);
    DeleteObject(pen);
    PlaysEverywhere(m);
    DeleteEnhMetaFile(m);
  }
}

// Pen records crafted with widths negative or huge and styles past the
// known ones: the picture plays at every scale, draws within the target
// and leaves it usable.
TEST(PenPlayback, CraftedPenRecordsPlayWithoutHarm) {
  HPEN pen = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
  HENHMETAFILE m = Framed(pen);
  DeleteObject(pen);
  const std::vector<BYTE> bits = BitsOf(m);
  DeleteEnhMetaFile(m);
  const std::vector<size_t> pens = RecordsOf(bits, 38);  // EMR_CREATEPEN
  ASSERT_EQ(pens.size(), 1u);
  const uint32_t widths[] = {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0x10000u, 100000u};
  const uint32_t styles[] = {0, 1, 5, 6, 7, 8, 15, 0x10000u, 0xFFFFFFFFu, PS_GEOMETRIC | PS_USERSTYLE};
  for (uint32_t w : widths)
    for (uint32_t s : styles) {
      SCOPED_TRACE(testing::Message() << std::hex << "width " << w << " style " << s);
      std::vector<BYTE> bad = bits;
      Put32(bad, pens[0] + 12, s);
      Put32(bad, pens[0] + 16, w);
      HENHMETAFILE h = SetEnhMetaFileBits(UINT(bad.size()), bad.data());
      if (!h) continue;
      PlaysEverywhere(h);
      DeleteEnhMetaFile(h);
    }
  // The extended pen record: width, style, brush and dash count crafted.
  const LOGBRUSH lb{BS_SOLID, 0, 0};
  const DWORD dashes[] = {2, 2};
  pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 2, &lb, 2, dashes);
  m = Framed(pen);
  DeleteObject(pen);
  const std::vector<BYTE> ebits = BitsOf(m);
  DeleteEnhMetaFile(m);
  const std::vector<size_t> ext = RecordsOf(ebits, 95);  // EMR_EXTCREATEPEN
  ASSERT_EQ(ext.size(), 1u);
  for (uint32_t w : widths)
    for (uint32_t s : {0u, 6u, 15u, 0xFFFFFFFFu, uint32_t(PS_GEOMETRIC | PS_USERSTYLE)})
      for (uint32_t count : {0u, 3u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(testing::Message() << std::hex << "width " << w << " style " << s << " dashes " << count);
        std::vector<BYTE> bad = ebits;
        Put32(bad, ext[0] + 28, s);
        Put32(bad, ext[0] + 32, w);
        Put32(bad, ext[0] + 48, count);
        HENHMETAFILE h = SetEnhMetaFileBits(UINT(bad.size()), bad.data());
        if (!h) continue;
        PlaysEverywhere(h);
        DeleteEnhMetaFile(h);
      }
}

// The same through a Windows metafile: its pen record holds 16-bit widths
// and a style word, crafted every way.
TEST(PenPlayback, CraftedWindowsMetafilePensPlayWithoutHarm) {
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
  HENHMETAFILE m = Framed(pen);
  DeleteObject(pen);
  std::vector<BYTE> wmf(GetWinMetaFileBits(m, 0, nullptr, MM_ANISOTROPIC, nullptr));
  ASSERT_EQ(GetWinMetaFileBits(m, UINT(wmf.size()), wmf.data(), MM_ANISOTROPIC, nullptr), wmf.size());
  DeleteEnhMetaFile(m);
  std::vector<size_t> pens;
  for (size_t off = 18; off + 6 <= wmf.size();) {
    uint32_t size = 0;
    std::memcpy(&size, wmf.data() + off, 4);
    if (size < 3) break;
    if ((wmf[off + 4] | wmf[off + 5] << 8) == 0x02FA) pens.push_back(off);
    off += size_t(size) * 2;
  }
  ASSERT_FALSE(pens.empty());
  for (int16_t w : {int16_t(-32768), int16_t(-1), int16_t(0), int16_t(1), int16_t(32767)})
    for (uint16_t s : {uint16_t(0), uint16_t(5), uint16_t(9), uint16_t(0xFFFF), uint16_t(0x1007)}) {
      SCOPED_TRACE(testing::Message() << "width " << w << " style " << s);
      std::vector<BYTE> bad = wmf;
      for (size_t at : pens) {
        std::memcpy(&bad[at + 6], &s, 2);
        std::memcpy(&bad[at + 8], &w, 2);
      }
      METAFILEPICT pict{MM_ANISOTROPIC, 1058, 529, nullptr};
      HENHMETAFILE h = SetWinMetaFileBits(UINT(bad.size()), bad.data(), nullptr, &pict);
      ASSERT_NE(h, nullptr);
      PlaysEverywhere(h);
      DeleteEnhMetaFile(h);
    }
}

// A pen made with a width past anything a screen shows, drawn straight on a
// small image: the image fills where the line passes and stays usable.
TEST(PenPlayback, HugePensDrawnDirectlyStayWithinTheTarget) {
  for (int w : {-5, 0x7FFFFFFF, 1 << 20}) {
    SCOPED_TRACE(w);
    HPEN pen = CreatePen(PS_SOLID, w, RGB(0, 0, 0));
    LOGPEN lp{};
    ASSERT_EQ(GetObjectW(pen, sizeof lp, &lp), int(sizeof lp));
    EXPECT_GE(lp.lopnWidth.X, 0);
    ImageDC target(60, 40);
    HGDIOBJ old = SelectObject(target, pen);
    Rectangle(target, 5, 5, 55, 35);
    MoveToEx(target, 10, 20, nullptr);
    LineTo(target, 50, 20);
    SelectObject(target, old);
    DeleteObject(pen);
    EXPECT_EQ(cairo_surface_status(GetDCSurface(target)), CAIRO_STATUS_SUCCESS);
    EXPECT_NE(target.At(30, 20), kWhite);
  }
}

}  // namespace
