// Pictures of thousands of shapes played onto a printed page go through a
// layer of the page's pixels. What the layer must not do: hide a text the
// picture drew before a shape whose raster operation works on what lies
// under it, lose its texts, or take unbounded memory or time for a picture
// of huge shapes played onto a big page.

#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/GdiCairo.h"
#include "GdiTestUtil.h"
#include "support/PdfTools.h"
#include "support/Sanitized.h"

using namespace plat;
using namespace gditest;

namespace layer_attack {

constexpr int kDpi = 300;

GdiDeviceInfo Printer(int W, int H) {
  GdiDeviceInfo info;
  info.Technology = DT_RASPRINTER;
  info.LogPixelsX = info.LogPixelsY = kDpi;
  info.HorzRes = W;
  info.VertRes = H;
  return info;
}

// A PDF page of W x H device pixels the picture is played onto; the file's
// name, removed by the caller.
std::string PrintToPdf(HENHMETAFILE M, int W, int H, const RECT& Place, int Pages = 1) {
  char name[] = "/tmp/velt-layer-attack-XXXXXX.pdf";
  const int fd = mkstemps(name, 4);
  if (fd < 0) return {};
  close(fd);
  const double pt = 72.0 / kDpi;
  cairo_surface_t* pdf = cairo_pdf_surface_create(name, W * pt, H * pt);
  cairo_surface_set_device_scale(pdf, pt, pt);
  const GdiDeviceInfo info = Printer(W, H);
  for (int i = 0; i < Pages; ++i) {
    HDC page = CreateSurfaceDC(pdf, &info);
    EXPECT_NE(page, nullptr);
    EXPECT_TRUE(PlayEnhMetaFile(page, M, &Place));
    DeleteDC(page);
    cairo_surface_show_page(pdf);
  }
  cairo_surface_finish(pdf);
  EXPECT_EQ(cairo_surface_status(pdf), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(pdf);
  return name;
}

// Thousands of small rings, away from the text, so the picture plays
// through a layer.
void Rings(HDC dc, int Count, int Left, int Top) {
  for (int i = 0; i < Count; ++i) {
    const int x = Left + (i % 64) * 5, y = Top + (i / 64) * 5;
    Ellipse(dc, x, y, x + 4, y + 4);
  }
}

struct RopCase {
  const char* Name;
  int Rop;
  COLORREF Brush;
};

// A text, then the rings, then a box over the text drawn with Rop: the
// text under the box stays readable on the printed page (ink and paper
// both show within its place), as it does where the picture plays onto
// pixels.
class LayerRasterOps : public ::testing::TestWithParam<RopCase> {};

TEST_P(LayerRasterOps, ATextDrawnBeforeABoxOfARasterOperationStaysReadable) {
  const RopCase& c = GetParam();
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  HFONT font = CreateFontW(-40, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
  HGDIOBJ oldFont = SelectObject(rec, font);
  SetBkMode(rec, TRANSPARENT);
  const std::u16string word = u"Underneath";
  TextOutW(rec, 20, 20, word.c_str(), int(word.size()));
  Rings(rec, 4200, 20, 120);
  HBRUSH b = CreateSolidBrush(c.Brush);
  HGDIOBJ oldBrush = SelectObject(rec, b);
  HGDIOBJ oldPen = SelectObject(rec, GetStockObject(NULL_PEN));
  SetROP2(rec, c.Rop);
  Rectangle(rec, 10, 10, 300, 80);
  SetROP2(rec, R2_COPYPEN);
  SelectObject(rec, oldPen);
  SelectObject(rec, oldBrush);
  SelectObject(rec, oldFont);
  DeleteObject(b);
  DeleteObject(font);
  HENHMETAFILE m = CloseEnhMetaFile(rec);
  ASSERT_NE(m, nullptr);

  const int W = 400, H = 560;
  const RECT place(0, 0, W, H);
  // Played onto pixels, the text's place holds ink and paper.
  ImageDC shown(W, H);
  ASSERT_TRUE(PlayEnhMetaFile(shown, m, &place));
  const std::string file = PrintToPdf(m, W, H, place);
  DeleteEnhMetaFile(m);
  ASSERT_FALSE(file.empty());
  if (!test_support::HaveTool("pdftoppm") || !test_support::HaveTool("pdftotext")) {
    std::remove(file.c_str());
    GTEST_SKIP() << "no poppler tools";
  }
  EXPECT_NE(test_support::PdfText(file).find("Underneath"), std::string::npos);
  const test_support::GrayPage printed = test_support::PdfGray(file, kDpi);
  std::remove(file.c_str());
  ASSERT_EQ(printed.Width, W);
  ASSERT_EQ(printed.Height, H);
  // Where the picture's text is: the box it was drawn in.
  int shownDark = 0, shownLight = 0, dark = 0, light = 0;
  for (int y = 20; y < 70; ++y)
    for (int x = 20; x < 280; ++x) {
      const COLORREF s = shown.At(x, y);
      const int g = (GetRValue(s) * 299 + GetGValue(s) * 587 + GetBValue(s) * 114) / 1000;
      if (g < 100) ++shownDark;
      if (g > 155) ++shownLight;
      const int p = printed.At(x, y);
      if (p < 100) ++dark;
      if (p > 155) ++light;
    }
  ASSERT_GT(shownDark, 300) << "the text does not show where the picture plays onto pixels";
  ASSERT_GT(shownLight, 300);
  EXPECT_GT(dark, 300) << c.Name << ": the text's place printed without ink";
  EXPECT_GT(light, 300) << c.Name << ": the text's place printed without paper";
}

INSTANTIATE_TEST_SUITE_P(Ops, LayerRasterOps,
                         ::testing::Values(RopCase{"NotOverText", R2_NOT, RGB(0, 0, 0)},
                                           RopCase{"XorWhiteOverText", R2_XORPEN, RGB(255, 255, 255)},
                                           RopCase{"AndYellowOverText", R2_MASKPEN, RGB(255, 255, 0)},
                                           RopCase{"OrNavyOverText", R2_MERGEPEN, RGB(0, 0, 128)},
                                           RopCase{"NotXorBlackOverText", R2_NOTXORPEN, RGB(0, 0, 0)}),
                         [](const auto& I) { return std::string(I.param.Name); });

// A wide pen's mitred corner reaches far beyond the pen's width from the
// shape's points; a text drawn after the shape, over that corner, keeps
// the corner under it (its opaque box hides the corner where the picture
// plays onto pixels).
TEST(LayerReach, AMitredCornerStaysUnderALaterTextsBox) {
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  // The picture's corners, so that it plays at its own size.
  SelectObject(rec, GetStockObject(NULL_PEN));
  Rectangle(rec, 0, 0, 2, 2);
  Rectangle(rec, 398, 698, 400, 700);
  SelectObject(rec, GetStockObject(BLACK_PEN));
  Rings(rec, 4200, 20, 340);
  LOGBRUSH lb{BS_SOLID, RGB(200, 0, 0), 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_JOIN_MITER, 20, &lb, 0, nullptr);
  ASSERT_NE(pen, nullptr);
  HGDIOBJ oldPen = SelectObject(rec, pen);
  const POINT spike[] = {{120, 200}, {380, 200 - 27}, {380, 200 + 27}};  // a corner of about 12 degrees
  Polygon(rec, spike, 3);
  SelectObject(rec, oldPen);
  DeleteObject(pen);
  HFONT font = CreateFontW(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
  HGDIOBJ oldFont = SelectObject(rec, font);
  SetBkMode(rec, OPAQUE);
  SetBkColor(rec, RGB(255, 255, 255));
  const std::u16string word = u"i          i";
  TextOutW(rec, 4, 188, word.c_str(), int(word.size()));
  SelectObject(rec, oldFont);
  DeleteObject(font);
  HENHMETAFILE m = CloseEnhMetaFile(rec);
  ASSERT_NE(m, nullptr);

  const int W = 400, H = 700;
  const RECT place(0, 0, W, H);
  ImageDC shown(W, H);
  ASSERT_TRUE(PlayEnhMetaFile(shown, m, &place));
  const std::string file = PrintToPdf(m, W, H, place);
  DeleteEnhMetaFile(m);
  ASSERT_FALSE(file.empty());
  if (!test_support::HaveTool("pdftoppm")) {
    std::remove(file.c_str());
    GTEST_SKIP() << "no poppler tools";
  }
  const test_support::GrayPage printed = test_support::PdfGray(file, kDpi);
  std::remove(file.c_str());
  ASSERT_EQ(printed.Width, W);
  auto gray = [&](int x, int y) {
    const COLORREF c = shown.At(x, y);
    return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000;
  };
  // Paper where the picture shows paper all around; ink there is the corner
  // printed over the text's box.
  int blank = 0, inked = 0;
  for (int y = 190; y < 210; ++y)
    for (int x = 20; x < 100; ++x) {
      bool paper = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) paper = paper && gray(x + dx, y + dy) > 250;
      if (!paper) continue;
      ++blank;
      if (printed.At(x, y) < 200) ++inked;
    }
  ASSERT_GT(blank, 400) << "the text's box does not cover the corner where the picture plays onto pixels";
  EXPECT_LT(inked, 5) << "the corner printed over the later text's box";
}

// The page's DC may carry origins of its own when the picture plays: the
// layer's shapes land where the texts do, as on pixels.
TEST(LayerMappedPage, ShapesAndTextsKeepTheirPlacesUnderThePagesMapping) {
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  SelectObject(rec, GetStockObject(NULL_PEN));
  Rectangle(rec, 0, 0, 2, 2);
  Rectangle(rec, 198, 348, 200, 350);
  SelectObject(rec, GetStockObject(BLACK_PEN));
  HBRUSH b = CreateSolidBrush(RGB(0, 0, 0));
  HGDIOBJ oldBrush = SelectObject(rec, b);
  Rings(rec, 4200, 10, 150);
  SelectObject(rec, oldBrush);
  DeleteObject(b);
  HFONT font = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
  HGDIOBJ oldFont = SelectObject(rec, font);
  TextOutW(rec, 10, 10, u"Mapped", 6);
  SelectObject(rec, oldFont);
  DeleteObject(font);
  HENHMETAFILE m = CloseEnhMetaFile(rec);
  ASSERT_NE(m, nullptr);
  const int W = 400, H = 700;
  const RECT place(0, 0, 200, 350);  // at its own size, moved by the origins
  auto Map = [](HDC dc) {
    SetViewportOrgEx(dc, 150, 260, nullptr);
    SetWindowOrgEx(dc, -20, 30, nullptr);
  };
  ImageDC shown(W, H);
  Map(shown);
  ASSERT_TRUE(PlayEnhMetaFile(shown, m, &place));

  char name[] = "/tmp/velt-layer-mapped-XXXXXX.pdf";
  const int fd = mkstemps(name, 4);
  ASSERT_GE(fd, 0);
  close(fd);
  const double pt = 72.0 / kDpi;
  cairo_surface_t* pdf = cairo_pdf_surface_create(name, W * pt, H * pt);
  cairo_surface_set_device_scale(pdf, pt, pt);
  const GdiDeviceInfo info = Printer(W, H);
  HDC page = CreateSurfaceDC(pdf, &info);
  ASSERT_NE(page, nullptr);
  Map(page);
  EXPECT_TRUE(PlayEnhMetaFile(page, m, &place));
  DeleteDC(page);
  cairo_surface_finish(pdf);
  cairo_surface_destroy(pdf);
  DeleteEnhMetaFile(m);
  if (!test_support::HaveTool("pdftoppm")) {
    std::remove(name);
    GTEST_SKIP() << "no poppler tools";
  }
  const test_support::GrayPage printed = test_support::PdfGray(name, kDpi);
  std::remove(name);
  ASSERT_EQ(printed.Width, W);
  auto gray = [&](int x, int y) {
    const COLORREF c = shown.At(x, y);
    return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000;
  };
  long long ink = 0, differ = 0;
  for (int y = 1; y + 1 < H; ++y)
    for (int x = 1; x + 1 < W; ++x) {
      int lo = 255, hi = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) lo = std::min(lo, gray(x + dx, y + dy)), hi = std::max(hi, gray(x + dx, y + dy));
      if (gray(x, y) < 128) ++ink;
      if (printed.At(x, y) < lo - 40 || printed.At(x, y) > hi + 40) ++differ;
    }
  EXPECT_GT(ink, 10000) << "the picture shows little where it plays onto pixels";
  EXPECT_LT(differ, ink / 100) << "the printed page differs from the shown one";
}

// Huge pictures onto big pages: polygons whose points reach two million
// units, played ten times the page's size; thousands of small rings on an A0
// page at 600 dpi (a layer of its pixels would take gigabytes); a report of
// fifty pages, each with such a picture. Every page plays whole, its texts
// stay text, and the memory taken stays bounded (no layer left per page).
long long PeakKb() {
  struct rusage u {};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

HENHMETAFILE HugePolygons(int Shapes, int Reach, int TextEvery = 1000) {
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  HFONT font = CreateFontW(-Reach / 100, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
  HGDIOBJ oldFont = SelectObject(rec, font);
  SetBkMode(rec, TRANSPARENT);
  for (int i = 0; i < Shapes; ++i) {
    const int r = Reach, k = i % 7;
    const POINT pts[] = {{-r + k, -r}, {r, -r + k}, {r - k, r}, {-r, r - k}, {k * 13, k * 17}};
    Polygon(rec, pts, 5);
    if (i % TextEvery == TextEvery - 1) {
      const std::u16string t = u"Mark" + std::u16string(1, char16_t(u'A' + (i / 1000) % 26));
      TextOutW(rec, (i % 7) * 100, 0, t.c_str(), int(t.size()));
    }
  }
  SelectObject(rec, oldFont);
  DeleteObject(font);
  return CloseEnhMetaFile(rec);
}

HENHMETAFILE RingsAndATitle(int Count) {
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  HFONT font = CreateFontW(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
  HGDIOBJ oldFont = SelectObject(rec, font);
  Rings(rec, Count, 0, 60);
  TextOutW(rec, 0, 0, u"Title", 5);
  SelectObject(rec, oldFont);
  DeleteObject(font);
  return CloseEnhMetaFile(rec);
}

TEST(LayerHugePictures, PlayWholeInBoundedMemoryAndKeepTheirTexts) {
  struct TCase {
    const char* Name;
    HENHMETAFILE Picture;
    int PageW, PageH, Pages;
    bool Scaled;  // played ten times the page's size
    const char* Text;
  };
  const TCase Cases[] = {
      {"polygons of two million units, ten times the page", HugePolygons(4100, 2000000), 850, 1100, 2, true,
       "MarkB"},
      {"page-wide polygons, a text to every four", HugePolygons(4096, 2000000, 4), 300, 420, 1, true,
       "MarkB"},
      {"rings on an A0 page at 600 dpi", RingsAndATitle(4100), 19866, 28087, 1, false, "Title"},
      {"fifty pages of rings, A4 at 300 dpi", RingsAndATitle(4100), 2480, 3508, 50, false, "Title"},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NE(c.Picture, nullptr);
    // Under the sanitizers the pages played without a layer (minutes there)
    // are left to the normal build.
    if (test_support::Sanitized && !c.Scaled) {
      DeleteEnhMetaFile(c.Picture);
      continue;
    }
    const long long before = PeakKb();
    const RECT place = c.Scaled ? RECT(-c.PageW * 9 / 2, -c.PageH * 9 / 2, c.PageW * 11 / 2, c.PageH * 11 / 2)
                                : RECT(0, 0, c.PageW / 2, c.PageH / 2);
    const std::string file = PrintToPdf(c.Picture, c.PageW, c.PageH, place, c.Pages);
    DeleteEnhMetaFile(c.Picture);
    ASSERT_FALSE(file.empty());
    // One page's layer at most (A4 at 300 dpi: 35 MB), never one per page.
    // (The sanitizer keeps freed memory in quarantine: no bound there.)
    if (!test_support::Sanitized) {
      EXPECT_LT(PeakKb() - before, 400LL << 10) << "kB more at the peak";
    }
    if (test_support::HaveTool("pdftotext")) {
      const std::string text = test_support::RunCapture("pdftotext -l 60 '" + file + "' - 2>/dev/null");
      size_t n = 0;
      for (size_t at = text.find(c.Text); at != std::string::npos; at = text.find(c.Text, at + 1)) ++n;
      EXPECT_GE(n, size_t(c.Pages)) << "a page lost its text";
    }
    std::remove(file.c_str());
  }
}

}  // namespace layer_attack
