// A picture of thousands of slanted shapes (the faces of a chart's bars
// drawn in depth) with a few texts among them, played onto a PDF page as a
// printer's: the page shows what the same picture plays onto an image of
// the page's pixels, texts included and in their order among the shapes,
// the texts stay text, and the document stays small (each shape's pixel
// rows written as rectangles made it tens of megabytes).

#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "platform/gdi/GdiCairo.h"
#include "GdiTestUtil.h"
#include "support/PdfTools.h"

using namespace plat;
using namespace gditest;

namespace {

constexpr int kDpi = 600;
constexpr int kPageW = 1500, kPageH = 1000;  // device pixels

// Bars in depth: a front box, a slanted top and a slanted side for each,
// overlapping their neighbours; texts with an opaque box over some of them,
// and later bars drawn over an earlier text.
HENHMETAFILE BarsInDepth(int Bars) {
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HFONT font = CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
  HGDIOBJ oldFont = SelectObject(dc, font);
  const COLORREF colours[] = {RGB(200, 40, 40), RGB(40, 160, 40), RGB(40, 40, 200), RGB(220, 180, 0)};
  for (int i = 0; i < Bars; ++i) {
    HBRUSH b = CreateSolidBrush(colours[i % 4]);
    HGDIOBJ oldBrush = SelectObject(dc, b);
    const int x = 10 + (i * 7) % 330, top = 40 + (i * 13) % 140, w = 12, depth = 9;
    Rectangle(dc, x, top, x + w, 230);
    const POINT face[] = {{x, top}, {x + depth, top - depth}, {x + w + depth, top - depth}, {x + w, top}};
    Polygon(dc, face, 4);
    const POINT side[] = {{x + w, top}, {x + w + depth, top - depth}, {x + w + depth, 230 - depth}, {x + w, 230}};
    Polygon(dc, side, 4);
    SelectObject(dc, oldBrush);
    DeleteObject(b);
    if (i % 600 == 300) {
      SetBkMode(dc, OPAQUE);
      SetBkColor(dc, RGB(255, 255, 255));
      const std::u16string t = u"Label" + std::u16string(1, char16_t(u'A' + i / 600));
      TextOutW(dc, x, top - 30, t.c_str(), int(t.size()));
    }
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  DeleteObject(pen);
  DeleteObject(font);
  return CloseEnhMetaFile(dc);
}

GdiDeviceInfo Printer() {
  GdiDeviceInfo info;
  info.Technology = DT_RASPRINTER;
  info.LogPixelsX = info.LogPixelsY = kDpi;
  info.HorzRes = kPageW;
  info.VertRes = kPageH;
  return info;
}

long long FileSize(const std::string& File) {
  struct stat st {};
  return stat(File.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

TEST(MetafileVectorLayer, ThousandsOfSlantedShapesPrintAsTheyShowAndTheDocumentStaysSmall) {
  HENHMETAFILE m = BarsInDepth(4800);
  ASSERT_NE(m, nullptr);
  const RECT place(40, 30, 40 + 1400, 30 + 900);
  const GdiDeviceInfo info = Printer();

  // The page's pixels.
  ImageDC shown(kPageW, kPageH);
  ASSERT_TRUE(PlayEnhMetaFile(shown, m, &place));

  // The printed page.
  char name[] = "/tmp/velt-layer-XXXXXX.pdf";
  const int fd = mkstemps(name, 4);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string file = name;
  const double pt = 72.0 / kDpi;
  cairo_surface_t* pdf = cairo_pdf_surface_create(file.c_str(), kPageW * pt, kPageH * pt);
  cairo_surface_set_device_scale(pdf, pt, pt);
  HDC page = CreateSurfaceDC(pdf, &info);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(PlayEnhMetaFile(page, m, &place));
  DeleteDC(page);
  cairo_surface_finish(pdf);
  ASSERT_EQ(cairo_surface_status(pdf), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(pdf);
  DeleteEnhMetaFile(m);

  EXPECT_LT(FileSize(file), 3LL << 20) << "the shapes' pixel rows were written one by one";
  if (test_support::HaveTool("pdftoppm") && test_support::HaveTool("pdftotext")) {
    const std::string text = test_support::PdfText(file);
    for (const char* t : {"LabelA", "LabelD", "LabelH"}) EXPECT_NE(text.find(t), std::string::npos) << t;
    // The page at its own resolution: the shapes' pixels are the image's;
    // the texts' edges may differ by their smoothing only, and an earlier
    // text under later bars stays under them.
    const test_support::GrayPage printed = test_support::PdfGray(file, kDpi);
    ASSERT_EQ(printed.Width, kPageW);
    ASSERT_EQ(printed.Height, kPageH);
    std::vector<int> gray(std::size_t(kPageW) * kPageH);
    for (int y = 0; y < kPageH; ++y)
      for (int x = 0; x < kPageW; ++x) {
        const COLORREF c = shown.At(x, y);
        gray[std::size_t(y) * kPageW + x] = (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000;
      }
    // A printed pixel matches when it lies within the grays of the shown
    // pixel and its neighbours: a viewer may smooth an image's edges.
    long long differ = 0, ink = 0;
    for (int y = 1; y + 1 < kPageH; ++y)
      for (int x = 1; x + 1 < kPageW; ++x) {
        int lo = 255, hi = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int g = gray[std::size_t(y + dy) * kPageW + x + dx];
            lo = std::min(lo, g), hi = std::max(hi, g);
          }
        if (gray[std::size_t(y) * kPageW + x] < 250) ++ink;
        const int p = printed.At(x, y);
        if (p < lo - 24 || p > hi + 24) ++differ;
      }
    EXPECT_GT(ink, kPageW * kPageH / 3) << "the bars cover the page";
    EXPECT_LT(differ, ink / 500) << "the printed page differs from the shown one";
  }
  std::remove(file.c_str());
}

}  // namespace
