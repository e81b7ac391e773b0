// PolyRectangle against the rectangles and fills drawn one by one, on every
// kind of target (colour and alpha images, a monochrome bitmap, DIB
// sections of 8 and 16 bits), with the tools it paints straight and those
// it hands on (DC pens and brushes, geometric and inside-frame pens,
// pattern brushes), fills of every kind (solid, hatched, pattern, null, a
// system colour, a handle already freed), rectangles inverted, empty or
// far beyond the surface, under clips of every shape and far origins; and
// its failures: bad counts, a DC deleted.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "GdiTestUtil.h"

using namespace plat;
using namespace gditest;

namespace {

const RECT kRects[] = {{3, 4, 29, 18},   {9, 9, 10, 10},         {5, 19, 7, 21},      {11, 2, 14, 33},
                       {-20, -6, 8, 7},  {24, 29, 69, 54},       {32, 1, 30, 11},     {2, 24, 37, 25},
                       {7, 7, 23, 15},   {8, 8, 8, 29},          {20, 30, 12, 22},    {-100000000, 12, 100000000, 16},
                       {6, 6, 7, 40},    {1 << 30, 0, -(1 << 30), 3}, {14, 14, 18, 18}, {0, 0, 40, 2}};
constexpr int kCount = static_cast<int>(std::size(kRects));
constexpr int kSize = 40;

// A memory DC drawing on a bitmap of some kind, filled with one colour.
struct Target {
  HDC Dc = nullptr;
  HBITMAP Bitmap = nullptr, Old = nullptr;
  Target(int Kind) {
    Dc = CreateCompatibleDC(nullptr);
    if (Kind == 0) {
      Bitmap = CreateBitmap(kSize, kSize, 1, 1, nullptr);  // monochrome
    } else {
      // The header and a colour table of 256 entries: a cube of 6 levels a
      // channel, the rest grey.
      struct {
        BITMAPINFO Info;
        RGBQUAD More[255];
      } table{};
      BITMAPINFO& bmi = table.Info;
      for (int i = 0; i < 256; ++i) {
        RGBQUAD& c = i == 0 ? bmi.bmiColors[0] : table.More[i - 1];
        c.rgbRed = static_cast<BYTE>(i < 216 ? i / 36 * 51 : (i - 216) * 6);
        c.rgbGreen = static_cast<BYTE>(i < 216 ? i / 6 % 6 * 51 : (i - 216) * 6);
        c.rgbBlue = static_cast<BYTE>(i < 216 ? i % 6 * 51 : (i - 216) * 6);
      }
      bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      bmi.bmiHeader.biWidth = kSize;
      bmi.bmiHeader.biHeight = Kind == 3 ? -kSize : kSize;
      bmi.bmiHeader.biPlanes = 1;
      bmi.bmiHeader.biBitCount = static_cast<WORD>(Kind == 1 ? 8 : Kind == 2 ? 16 : 32);
      bmi.bmiHeader.biCompression = BI_RGB;
      void* bits = nullptr;
      Bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    }
    Old = static_cast<HBITMAP>(SelectObject(Dc, Bitmap));
    const RECT all{0, 0, kSize, kSize};
    HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(Dc, &all, b);
    DeleteObject(b);
  }
  ~Target() {
    SelectObject(Dc, Old);
    DeleteDC(Dc);
    DeleteObject(Bitmap);
  }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  // The target's pixels copied onto an image, past any clip.
  void CopyTo(ImageDC& Image) const {
    SelectClipRgn(Dc, nullptr);
    BitBlt(Image, 0, 0, kSize, kSize, Dc, 0, 0, SRCCOPY);
  }
};

}  // namespace

// Every pixel as drawing each rectangle or fill in its turn paints it,
// whatever the target, the tools selected, the fills and the clip.
TEST(PolyRectangle, PaintsWhatEachRectangleAndFillInTurnPaints) {
  BYTE patternBits[] = {0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0};
  HBITMAP patternBitmap = CreateBitmap(8, 8, 1, 1, patternBits);
  HBRUSH freed = CreateSolidBrush(RGB(1, 2, 3));
  DeleteObject(freed);
  struct Tools {
    const char* Name;
    HPEN (*Pen)();
    HBRUSH (*Brush)(HBITMAP);
  } const tools[] = {
      {"solid", [] { return CreatePen(PS_SOLID, 1, RGB(255, 0, 0)); }, [](HBITMAP) { return CreateSolidBrush(RGB(0, 200, 0)); }},
      {"dc pen and brush", [] { return static_cast<HPEN>(GetStockObject(DC_PEN)); },
       [](HBITMAP) { return static_cast<HBRUSH>(GetStockObject(DC_BRUSH)); }},
      {"geometric", [] {
         LOGBRUSH lb{BS_SOLID, RGB(90, 0, 90), 0};
         return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 1, &lb, 0, nullptr);
       }, [](HBITMAP) { return CreateSolidBrush(RGB(250, 250, 0)); }},
      {"inside frame", [] { return CreatePen(PS_INSIDEFRAME, 1, RGB(255, 0, 0)); },
       [](HBITMAP) { return CreateSolidBrush(RGB(0, 200, 0)); }},
      {"null pen", [] { return static_cast<HPEN>(GetStockObject(NULL_PEN)); },
       [](HBITMAP) { return CreateSolidBrush(RGB(0, 200, 0)); }},
      {"pattern brush", [] { return CreatePen(PS_SOLID, 1, RGB(255, 0, 0)); }, [](HBITMAP b) { return CreatePatternBrush(b); }},
  };
  HBRUSH solidFill = CreateSolidBrush(RGB(200, 0, 200)), hatchFill = CreateHatchBrush(HS_BDIAGONAL, RGB(9, 9, 9));
  HBRUSH patternFill = CreatePatternBrush(patternBitmap);
  const HBRUSH fillKinds[] = {solidFill, hatchFill, patternFill, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), freed,
                              reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_HIGHLIGHT + 1)),
                              static_cast<HBRUSH>(GetStockObject(DC_BRUSH))};
  struct Clip {
    const char* Name;
    HRGN (*Make)();
  } const clips[] = {
      {"none", [] { return HRGN(nullptr); }},
      {"rectangle", [] { return CreateRectRgn(4, 3, 27, 31); }},
      {"empty", [] { return CreateRectRgn(0, 0, 0, 0); }},
      {"ellipse", [] { return CreateEllipticRgn(2, 2, 36, 30); }},
  };
  for (int kind = 0; kind < 4; ++kind)
    for (const Tools& t : tools)
      for (const Clip& clip : clips)
        for (int fillsUsed = 0; fillsUsed < 3; ++fillsUsed)
          for (int origin = 0; origin < 2; ++origin) {
            const int rop = (fillsUsed + origin) % 3 == 2 ? R2_NOT : fillsUsed == 1 && origin ? R2_MERGEPEN : R2_COPYPEN;
            SCOPED_TRACE(testing::Message() << "target " << kind << ", " << t.Name << ", clip " << clip.Name << ", fills "
                                            << fillsUsed << ", origin " << origin << ", rop " << rop);
            std::vector<HBRUSH> fills(kCount, nullptr);
            for (int i = fillsUsed == 2 ? 0 : 1; fillsUsed > 0 && i < kCount; i += 2)
              fills[static_cast<size_t>(i)] = fillKinds[static_cast<size_t>(i / 2) % std::size(fillKinds)];
            Target batch(kind), each(kind);
            HPEN pen = t.Pen();
            HBRUSH brush = t.Brush(patternBitmap);
            for (HDC dc : {batch.Dc, each.Dc}) {
              if (HRGN r = clip.Make()) {
                SelectClipRgn(dc, r);
                DeleteObject(r);
              }
              if (origin) SetViewportOrgEx(dc, -3, 5, nullptr);
              SetDCPenColor(dc, RGB(0, 120, 240));
              SetDCBrushColor(dc, RGB(240, 120, 0));
              SetBrushOrgEx(dc, 3, 1, nullptr);
              SetBkColor(dc, RGB(250, 250, 250));
              SetTextColor(dc, RGB(0, 90, 0));
              SelectObject(dc, pen);
              SelectObject(dc, brush);
              SetROP2(dc, rop);
            }
            EXPECT_TRUE(PolyRectangle(batch.Dc, kRects, fillsUsed ? fills.data() : nullptr, kCount));
            for (int i = 0; i < kCount; ++i) {
              const RECT& r = kRects[i];
              if (fills[static_cast<size_t>(i)]) FillRect(each.Dc, &r, fills[static_cast<size_t>(i)]);
              else Rectangle(each.Dc, r.Left, r.Top, r.Right, r.Bottom);
            }
            for (HDC dc : {batch.Dc, each.Dc}) {
              SelectObject(dc, GetStockObject(BLACK_PEN));
              SelectObject(dc, GetStockObject(WHITE_BRUSH));
            }
            DeleteObject(pen);
            DeleteObject(brush);
            ImageDC a(kSize, kSize), b(kSize, kSize);
            batch.CopyTo(a);
            each.CopyTo(b);
            EXPECT_EQ(Differences(a, b), 0);
            if (clip.Name[0] == 'n' && kind != 0 && rop == R2_COPYPEN) {
              EXPECT_GT(a.CountNot(RGB(0, 0, 255)), 300);
            }
          }
  DeleteObject(solidFill);
  DeleteObject(hatchFill);
  DeleteObject(patternFill);
  DeleteObject(patternBitmap);
}

// Drawn many times over one picture with the raster looked at once, the
// last rectangle drawn over a pixel gives it its colour: a fill over a box
// and a box over a fill.
TEST(PolyRectangle, TheLastRectangleOverAPixelGivesItsColour) {
  ImageDC image(20, 20, RGB(255, 255, 255));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0)), fill = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(image, pen);
  SelectObject(image, brush);
  const RECT rects[] = {{2, 2, 12, 12}, {5, 5, 15, 15}, {8, 8, 18, 18}, {0, 0, 4, 4}};
  const HBRUSH fills[] = {nullptr, fill, nullptr, fill};
  ASSERT_TRUE(PolyRectangle(image, rects, fills, 4));
  EXPECT_EQ(image.At(2, 2), RGB(0, 0, 255));     // under the last fill
  EXPECT_EQ(image.At(4, 4), RGB(0, 255, 0));     // inside the first box, outside the fills
  EXPECT_EQ(image.At(11, 6), RGB(0, 0, 255));    // the first box's outline under the fill
  EXPECT_EQ(image.At(8, 12), RGB(255, 0, 0));    // the last box's outline over the fill
  EXPECT_EQ(image.At(10, 10), RGB(0, 255, 0));   // the last box's inside
  EXPECT_EQ(image.At(14, 6), RGB(0, 0, 255));
  EXPECT_EQ(image.At(19, 19), RGB(255, 255, 255));
  SelectObject(image, GetStockObject(BLACK_PEN));
  SelectObject(image, GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
  DeleteObject(brush);
  DeleteObject(fill);
}

// Bad calls fail or draw nothing, and never touch memory they were not
// given: a negative count, no rectangles, a DC deleted or never made.
TEST(PolyRectangle, BadCallsFailAndPaintNothing) {
  ImageDC image(10, 10, RGB(255, 255, 255));
  const RECT r{1, 1, 8, 8};
  EXPECT_FALSE(PolyRectangle(image, &r, nullptr, -1));
  EXPECT_FALSE(PolyRectangle(image, nullptr, nullptr, 3));
  EXPECT_TRUE(PolyRectangle(image, &r, nullptr, 0));
  EXPECT_EQ(image.CountNot(RGB(255, 255, 255)), 0);
  HDC gone = CreateCompatibleDC(nullptr);
  DeleteDC(gone);
  EXPECT_FALSE(PolyRectangle(gone, &r, nullptr, 1));
  EXPECT_FALSE(PolyRectangle(nullptr, &r, nullptr, 1));
  EXPECT_FALSE(PolyRectangle(reinterpret_cast<HDC>(std::uintptr_t(0x1234)), &r, nullptr, 1));
  // A memory DC without a bitmap of its own paints nowhere.
  HDC bare = CreateCompatibleDC(nullptr);
  const HBRUSH fills[] = {static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))};
  EXPECT_TRUE(PolyRectangle(bare, &r, fills, 1));
  DeleteDC(bare);
}

// Recorded, one call plays back as the rectangles and fills recorded one
// by one, whatever the fills (a freed handle and a null brush recording
// nothing), and records as many drawings.
TEST(PolyRectangle, RecordsEachRectangleAndFillAsDrawnOneByOne) {
  BYTE patternBits[] = {0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0};
  HBITMAP patternBitmap = CreateBitmap(8, 8, 1, 1, patternBits);
  HBRUSH freed = CreateSolidBrush(RGB(1, 2, 3));
  DeleteObject(freed);
  HBRUSH solidFill = CreateSolidBrush(RGB(200, 0, 200)), hatchFill = CreateHatchBrush(HS_CROSS, RGB(9, 9, 9));
  HBRUSH patternFill = CreatePatternBrush(patternBitmap);
  const HBRUSH fillKinds[] = {solidFill, hatchFill, patternFill, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), freed,
                              reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_HIGHLIGHT + 1)),
                              static_cast<HBRUSH>(GetStockObject(DC_BRUSH))};
  // The rectangles near the picture: the playback fits the recording's
  // bounds to the picture.
  std::vector<RECT> rects;
  for (const RECT& r : kRects)
    if (std::abs(r.Left) < 1000 && std::abs(r.Right) < 1000) rects.push_back(r);
  const int count = static_cast<int>(rects.size());
  std::vector<HBRUSH> fills(rects.size(), nullptr);
  for (size_t i = 0; i < fills.size(); i += 2) fills[i] = fillKinds[i / 2 % std::size(fillKinds)];
  const auto record = [&](bool batched) {
    HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 200, 0));
    SelectObject(rec, pen);
    SelectObject(rec, brush);
    SetDCBrushColor(rec, RGB(240, 120, 0));
    if (batched) {
      EXPECT_TRUE(PolyRectangle(rec, rects.data(), fills.data(), count));
    } else {
      for (size_t i = 0; i < rects.size(); ++i) {
        const RECT& r = rects[i];
        if (fills[i]) FillRect(rec, &r, fills[i]);
        else Rectangle(rec, r.Left, r.Top, r.Right, r.Bottom);
      }
    }
    SelectObject(rec, GetStockObject(BLACK_PEN));
    SelectObject(rec, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
    return CloseEnhMetaFile(rec);
  };
  HENHMETAFILE batched = record(true), each = record(false);
  ASSERT_NE(batched, nullptr);
  ASSERT_NE(each, nullptr);
  ENHMETAHEADER hb, he;
  ASSERT_EQ(GetEnhMetaFileHeader(batched, sizeof hb, &hb), sizeof hb);
  ASSERT_EQ(GetEnhMetaFileHeader(each, sizeof he, &he), sizeof he);
  EXPECT_EQ(hb.nRecords, he.nRecords);
  ImageDC playedBatch(kSize, kSize, RGB(0, 0, 255)), playedEach(kSize, kSize, RGB(0, 0, 255));
  const RECT whole{0, 0, kSize, kSize};
  ASSERT_TRUE(PlayEnhMetaFile(playedBatch, batched, &whole));
  ASSERT_TRUE(PlayEnhMetaFile(playedEach, each, &whole));
  EXPECT_EQ(Differences(playedBatch, playedEach), 0);
  EXPECT_GT(playedBatch.CountNot(RGB(0, 0, 255)), 200);
  DeleteEnhMetaFile(batched);
  DeleteEnhMetaFile(each);
  DeleteObject(solidFill);
  DeleteObject(hatchFill);
  DeleteObject(patternFill);
  DeleteObject(patternBitmap);
}
