#pragma once
// What the tests of runs shaped without a layout share: the switches
// between runs and layouts, the measures two ways of shaping a text are
// compared by, and pages drawn either way: recorded pages played onto an
// image, and PDF files.

#include <cairo-pdf.h>

#include <functional>
#include <string>
#include <vector>

#include "GdiTestUtil.h"

namespace plat::gdi {
void SetSimpleTextRuns(bool On);
void SetGlyphRuns(bool On);
}  // namespace plat::gdi

namespace gditest {

// A text's extent and the rectangle DrawTextW calculates for it on one
// line.
struct TextMeasures {
  plat::SIZE Extent{};
  plat::RECT Calc{};
  bool operator==(const TextMeasures& o) const {
    return Extent.cx == o.Extent.cx && Extent.cy == o.Extent.cy && Calc.Right == o.Calc.Right &&
           Calc.Bottom == o.Calc.Bottom;
  }
};

inline TextMeasures MeasureText(plat::HDC dc, const std::u16string& t) {
  TextMeasures m;
  plat::GetTextExtentPoint32W(dc, t.c_str(), int(t.size()), &m.Extent);
  m.Calc = plat::RECT(0, 0, 10, 10);
  plat::DrawTextW(dc, t.c_str(), int(t.size()), &m.Calc, plat::DT_CALCRECT | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
  return m;
}

// Draws on dc in the font Font makes, with runs shaped without a layout
// (Runs) or by layouts, over transparent text backgrounds. The caller turns
// runs back on once what was drawn is flushed.
inline void DrawInFont(plat::HDC dc, bool Runs, const std::function<plat::HFONT()>& Font,
                       const std::function<void(plat::HDC)>& Draw) {
  plat::gdi::SetSimpleTextRuns(Runs);
  plat::HFONT font = Font();
  plat::HGDIOBJ old = plat::SelectObject(dc, font);
  plat::SetBkMode(dc, plat::TRANSPARENT);
  Draw(dc);
  plat::SelectObject(dc, old);
  plat::DeleteObject(font);
}

// Draws as DrawInFont does on a DC over a page without pixels (a recording
// surface of W x H); returns the page played onto a white image.
inline std::vector<plat::COLORREF> RecordedPage(int W, int H, bool Runs, const std::function<plat::HFONT()>& Font,
                                                const std::function<void(plat::HDC)>& Draw) {
  cairo_rectangle_t extents{0, 0, double(W), double(H)};
  cairo_surface_t* rec = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
  plat::HDC dc = plat::CreateSurfaceDC(rec, nullptr);
  DrawInFont(dc, Runs, Font, Draw);
  plat::GdiFlushDC(dc);
  plat::gdi::SetSimpleTextRuns(true);
  ImageDC shot(W, H);
  PlayRecording(rec, shot);
  std::vector<plat::COLORREF> pixels = Pixels(shot);
  plat::DeleteDC(dc);
  cairo_surface_destroy(rec);
  return pixels;
}

// Draws as DrawInFont does on a DC over a PDF file of W x H points, and
// finishes the file; false when no DC was made. A printer's page
// (Info) has Scale points to its dot.
inline bool PrintedPdf(const std::string& File, double W, double H, bool Runs,
                       const std::function<plat::HFONT()>& Font, const std::function<void(plat::HDC)>& Draw,
                       const plat::GdiDeviceInfo* Info = nullptr, double Scale = 1) {
  cairo_surface_t* pdf = cairo_pdf_surface_create(File.c_str(), W, H);
  if (Info) cairo_surface_set_device_scale(pdf, Scale, Scale);
  plat::HDC dc = plat::CreateSurfaceDC(pdf, Info);
  if (!dc) {
    cairo_surface_destroy(pdf);
    return false;
  }
  DrawInFont(dc, Runs, Font, Draw);
  plat::DeleteDC(dc);
  plat::gdi::SetSimpleTextRuns(true);
  cairo_surface_finish(pdf);
  cairo_surface_destroy(pdf);
  return true;
}

// Pages drawn with runs and with layouts: every pixel the same, and more
// than MinInk pixels of ink.
inline void ExpectSamePages(const std::vector<plat::COLORREF>& Runs, const std::vector<plat::COLORREF>& Laid,
                            int MinInk) {
  ASSERT_EQ(Runs.size(), Laid.size());
  int differ = 0, ink = 0;
  for (std::size_t i = 0; i < Runs.size(); ++i)
    differ += Runs[i] != Laid[i], ink += Laid[i] != plat::RGB(255, 255, 255);
  EXPECT_EQ(differ, 0);
  EXPECT_GT(ink, MinInk);
}

}  // namespace gditest
