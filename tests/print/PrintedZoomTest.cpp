// Bands and titles at print zooms other than 100 %, printed to the "PDF"
// printer and read back: the empty rows that fill the last sheet stop above
// the summary and the page footer, the column title bar of a plain grid
// takes the band that pagination reserved for it, and the smallest zooms
// still print their cell texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <regex>
#include <string>

#include "PrintFlowFixture.h"
#include "grid/CellInfo.h"
#include "grid/ColumnTitle.h"
#include "grid/VeltColumn.h"

using namespace velt;
using namespace velt::testing;
using test_support::PdfWord;

namespace {

// Device pixels of the 600 dpi printer in points.
constexpr double PointsPerDot = 72.0 / 600.0;
// Print pixels (96 dpi) to printer dots while printing.
constexpr double DotsPerPixel = 600.0 / 96.0;

class PrintedZoomTest : public PrintFlowFixture {
 protected:
  void SetUp() override {
    PrintFlowFixture::SetUp();
    Print->SetShowProgress(false);
  }
  static bool PixelTools() { return Tools() && test_support::HaveTool("pdftoppm"); }
  // Prints the report; the document it wrote.
  std::string PrintDoc() {
    Print->Init();
    const size_t before = Docs.size();
    Print->PrintReport();
    return Docs.size() > before ? Docs.back() : std::string();
  }
  // The words whose text is Text, in the order pdftotext gives them.
  static std::vector<PdfWord> Find(const test_support::PdfWordPages& Pdf, const std::string& Text, int Page = 0) {
    std::vector<PdfWord> out;
    for (const PdfWord& w : Pdf.Words)
      if (w.Text == Text && (Page == 0 || w.Page == Page)) out.push_back(w);
    return out;
  }
};

// The empty rows of AutoFillPageFooter are counted with the row height that
// is drawn: the repeated footer row that follows them ends above the summary
// and the page footer, inside the printable area, and no further row would
// have fitted.
TEST_F(PrintedZoomTest, FillRowsEndAboveTheSummaryAndPageFooterAtEveryZoom) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  for (int rowHeight : {13, 19, 23})
    for (int zoom : {10, 25, 37, 50, 100, 150}) {
      const std::string trace = "zoom " + std::to_string(zoom) + " row height " + std::to_string(rowHeight);
      SCOPED_TRACE(trace);
      Sheet(5, 2, rowHeight, 70);
      Grid->SetDefaultRowHeight(rowHeight);
      for (int r = 0; r < 4; ++r) Grid->Cells(r, 0)->SetText(u"body" + plat::IntToStr(r + 1));
      Grid->Cells(4, 0)->SetText(u"FootRow");
      Print->SetFooterRows(1);
      Print->SetAutoFillPageFooter(true);
      Print->GetSummary()->SetLeftText(u"SummaryWord");
      Print->GetPageFooter()->SetLeftText(u"PageFooterWord");
      Print->SetPrintZoom(zoom);
      const std::string file = PrintDoc();
      ASSERT_FALSE(file.empty());
      const test_support::PdfWordPages pdf = test_support::PdfWords(file);
      ASSERT_EQ(pdf.Sizes.size(), 1u);
      const auto foot = Find(pdf, "FootRow"), summary = Find(pdf, "SummaryWord"), pageFoot = Find(pdf, "PageFooterWord");
      ASSERT_EQ(foot.size(), 1u) << "the footer row once";
      ASSERT_EQ(summary.size(), 1u);
      ASSERT_EQ(pageFoot.size(), 1u);
      EXPECT_EQ(Find(pdf, "body4").size(), 1u);
      // The footer row's box: its text is centred in it.
      const double rowPt = std::max(1, int(rowHeight * zoom / 100.0 + 0.5)) * DotsPerPixel * PointsPerDot;
      const double footBottom = (foot[0].Y0 + foot[0].Y1) / 2 + rowPt / 2;
      EXPECT_LE(footBottom, summary[0].Y0 + 0.5) << "the footer row ends above the summary";
      EXPECT_LE(footBottom, pageFoot[0].Y0 + 0.5) << "and above the page footer";
      EXPECT_LE(summary[0].Y1, pageFoot[0].Y0 + 0.5);
      const double bottomEdge = pdf.Sizes[0].second - 5 * 72 / 25.4;
      EXPECT_LE(footBottom, bottomEdge) << "inside the printable area";
      // Filled: less than a row (and the footer band's 10 pixel gap) is left
      // above the summary band's text.
      EXPECT_LT(summary[0].Y0 - footBottom, rowPt + 10 * DotsPerPixel * PointsPerDot + 4) << "the sheet is filled";
    }
}

// A plain grid's column title bar at 25 to 200 %: every caption on every
// page, wholly above the first printed row, and the bar's fill covers the
// band that pagination reserved (the zoomed title height), no more.
TEST_F(PrintedZoomTest, ColumnTitleBarFillsTheZoomedBandOnEveryPage) {
  if (!PixelTools()) GTEST_SKIP() << "poppler-utils are not installed";
  const int rows = 120, titleHeight = 30;
  Sheet(rows, 3, 20, 90);
  Grid->SetGridType(gtGrid);
  Grid->SetTitleHeight(titleHeight);
  const char16_t* captions[] = {u"CapA", u"CapB", u"CapC"};
  for (int c = 0; c < 3; ++c) {
    Grid->Columns(c)->GetTitle()->SetCaption(captions[c]);
    Grid->Columns(c)->GetTitle()->SetColor(plat::TColor(0x808080));  // grey 128
  }
  for (int r = 0; r < rows; ++r) Grid->Cells(r, 1)->SetText(u"r" + plat::IntToStr(r + 1));
  for (int zoom : {25, 50, 100, 200}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    Print->SetPrintZoom(zoom);
    const std::string file = PrintDoc();
    ASSERT_FALSE(file.empty());
    const test_support::PdfWordPages pdf = test_support::PdfWords(file);
    ASSERT_EQ(int(pdf.Sizes.size()), Print->GetPageCount());
    const int bandDots = int(Grid->GetPrintTitleHeight() * DotsPerPixel + 0.5);
    static const std::regex row("r([0-9]+)");
    std::map<int, int> seen;
    for (int page = 1; page <= int(pdf.Sizes.size()); ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      double firstRow = 1e9, capBottom = -1, capTop = 1e9;
      for (const PdfWord& w : pdf.Words)
        if (w.Page == page && std::regex_match(w.Text, row)) firstRow = std::min(firstRow, w.Y0), ++seen[std::stoi(w.Text.substr(1))];
      for (const char16_t* caption : captions) {
        const auto found = Find(pdf, plat::UnicodeToUtf8(caption), page);
        ASSERT_EQ(found.size(), 1u) << plat::UnicodeToUtf8(caption);
        capBottom = std::max(capBottom, found[0].Y1);
        capTop = std::min(capTop, found[0].Y0);
      }
      EXPECT_LT(capBottom, firstRow) << "captions above the first printed row";
      // The bar in pixels at 150 dpi: below the caption's left, the grey
      // run from the bar's top to its bottom is the zoomed band.
      const test_support::GrayPage img = test_support::PdfGray(file, 150, page);
      ASSERT_GT(img.Width, 0);
      const double dotsPerPx = 600.0 / 150.0;
      const auto capA = Find(pdf, "CapA", page);
      const int x = int((capA[0].X0 / PointsPerDot) / dotsPerPx) - 3;
      const int y = int(((capTop + capBottom) / 2 / PointsPerDot) / dotsPerPx);
      ASSERT_GE(x, 0);
      auto grey = [&](int Y) { return std::abs(img.At(x, Y) - 128) < 24; };
      int top = y, bottom = y;
      while (top > 0 && grey(top - 1)) --top;
      while (bottom + 1 < img.Height && grey(bottom + 1)) ++bottom;
      const double runDots = (bottom - top + 1) * dotsPerPx;
      EXPECT_NEAR(runDots, bandDots, 2.5 * dotsPerPx) << "the bar's fill covers the band";
      EXPECT_LE(bottom * dotsPerPx * PointsPerDot, firstRow) << "the bar ends above the first row's text";
    }
    for (int r = 1; r <= rows; ++r) EXPECT_EQ(seen[r], 1) << "row " << r;
  }
}

// At 1 to 9 % the cell texts print however small (a row of one print pixel
// is still six printer dots high): a font in the document and every row's
// text, once, in order.
TEST_F(PrintedZoomTest, TheSmallestZoomsStillPrintTheCellTexts) {
  if (!Tools() || !test_support::HaveTool("pdffonts")) GTEST_SKIP() << "poppler-utils are not installed";
  Sheet(30, 2, 20, 60);
  for (int r = 0; r < 30; ++r) Grid->Cells(r, 0)->SetText(u"r" + plat::IntToStr(r + 1));
  for (int zoom : {1, 2, 5, 8, 9}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    Print->SetPrintZoom(zoom);
    const std::string file = PrintDoc();
    ASSERT_FALSE(file.empty());
    const std::string fonts = test_support::RunCapture("pdffonts '" + file + "' 2>/dev/null");
    EXPECT_NE(fonts.find("TrueType"), std::string::npos) << fonts;
    // Glyphs a printer dot high are too small for pdftotext to cut into
    // words: the page's text in reading order, spaces left out, is every
    // row's text once, from the first row to the last.
    std::string text;
    for (char ch : test_support::RunCapture("pdftotext -raw '" + file + "' - 2>/dev/null"))
      if (!std::isspace(static_cast<unsigned char>(ch))) text += ch;
    std::string expected;
    for (int r = 1; r <= 30; ++r) expected += "r" + std::to_string(r);
    EXPECT_EQ(text, expected);
  }
}


// A rich-text cell at print zooms of 10 to 200 % is laid out as on the
// screen and shrunk or grown with its cell: against the same words in
// plain text in the cell below, its words keep their widths, their
// spacing and their single line at every zoom, and all of them print.
TEST_F(PrintedZoomTest, RichTextIsLaidOutUnzoomedAndScaledWithItsCell) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  Sheet(2, 1, 60, 340);
  Grid->GetFont()->SetName(u"Arial");
  Grid->GetFont()->SetSize(20);
  TCellInfo* rich = Grid->Cells(0, 0);
  rich->SetCellType(ctRichEdit);
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs40 Alpha Beta Gamma\\par}";
  plat::TMemoryStream in;
  in.WriteBuffer(rtf.data(), plat::Int64(rtf.size()));
  in.SetPosition(0);
  rich->LoadRichTextFromStream(&in);
  Grid->Cells(1, 0)->SetText(u"Alpha Beta Gamma");
  const char* words[] = {"Alpha", "Beta", "Gamma"};
  struct Measure {
    double Width[3];  // each rich word's width over the plain word's
    double Span;      // the rich words' span over the plain words'
    double Lead;      // from the cell's left edge to the first rich word, over the plain text's
  };
  std::map<int, Measure> seen;
  for (int zoom : {100, 10, 50, 200}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    Print->SetPrintZoom(zoom);
    const std::string file = PrintDoc();
    ASSERT_FALSE(file.empty());
    const test_support::PdfWordPages pdf = test_support::PdfWords(file);
    // The rich words stand above the plain ones.
    std::vector<PdfWord> r, p;
    for (const char* w : words) {
      const auto found = Find(pdf, w);
      ASSERT_EQ(found.size(), 2u) << w << " in rich and in plain text";
      const bool richFirst = found[0].Y0 < found[1].Y0;
      r.push_back(found[richFirst ? 0 : 1]);
      p.push_back(found[richFirst ? 1 : 0]);
    }
    Measure m{};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR((r[size_t(i)].Y0 + r[size_t(i)].Y1) / 2, (r[0].Y0 + r[0].Y1) / 2, (r[0].Y1 - r[0].Y0) / 2)
          << words[i] << " on the rich text's one line";
      m.Width[i] = (r[size_t(i)].X1 - r[size_t(i)].X0) / (p[size_t(i)].X1 - p[size_t(i)].X0);
    }
    m.Span = (r[2].X1 - r[0].X0) / (p[2].X1 - p[0].X0);
    m.Lead = r[0].X0 - p[0].X0;
    // The rich line lies within its cell: above the plain row's words.
    EXPECT_LT(r[0].Y1, p[0].Y0);
    seen[zoom] = m;
  }
  // Against 100 %: the same proportions at every zoom.
  const Measure& at100 = seen[100];
  for (int zoom : {10, 50, 200}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    const Measure& m = seen[zoom];
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m.Width[i], at100.Width[i], 0.12 * at100.Width[i]) << words[i];
    EXPECT_NEAR(m.Span, at100.Span, 0.08 * at100.Span);
    // Both texts start at the cell's zoomed margin: the gap between them
    // shrinks and grows with the zoom (in points, a printer dot each way).
    EXPECT_NEAR(m.Lead, at100.Lead * zoom / 100.0, 1.5 + std::abs(at100.Lead) * 0.15);
  }
}

}  // namespace

namespace {
void LoadRich(TCellInfo* Cell, const std::string& Text) {
  Cell->SetCellType(ctRichEdit);
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs40 " + Text + "\\par}";
  plat::TMemoryStream in;
  in.WriteBuffer(rtf.data(), plat::Int64(rtf.size()));
  in.SetPosition(0);
  Cell->LoadRichTextFromStream(&in);
}
}  // namespace

// Merged rich-text cells, from their first cell and from a cell they
// cover whose first cell is hidden, an empty rich cell and a long rich text,
// at zooms from 1 to 400 %: the merged text is laid out across the whole
// merged area (one line, as wide against its plain twin as at 100 %), the
// long text prints every one of its words, and no zoom fails the job.
TEST_F(PrintedZoomTest, MergedEmptyAndLongRichTextsAtExtremeZooms) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  std::map<int, double> spans;
  for (int zoom : {100, 1, 5, 10, 50, 400}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    Sheet(5, 3, 60, 200);
    Grid->GetFont()->SetName(u"Arial");
    Grid->GetFont()->SetSize(20);
    Grid->MergeCells(0, 0, 0, 1);
    LoadRich(Grid->Cells(0, 0), "Alpha Beta Gamma Delta");
    Grid->MergeCells(1, 0, 1, 1);
    Grid->Cells(1, 0)->SetText(u"Alpha Beta Gamma Delta");
    LoadRich(Grid->Cells(2, 0), "");
    std::string longText;
    for (int i = 0; i < 60; ++i) longText += "w" + std::to_string(i) + " ";
    Grid->SetRowHeight(3, 900);
    LoadRich(Grid->Cells(3, 2), longText);
    Print->SetPrintZoom(zoom);
    const std::string file = PrintDoc();
    ASSERT_FALSE(file.empty());
    if (zoom < 10) continue;  // too small for the text reader
    const test_support::PdfWordPages pdf = test_support::PdfWords(file);
    std::vector<PdfWord> r, p;
    for (const char* w : {"Alpha", "Beta", "Gamma", "Delta"}) {
      const auto found = Find(pdf, w);
      ASSERT_EQ(found.size(), 2u) << w;
      const bool richFirst = found[0].Y0 < found[1].Y0;
      r.push_back(found[richFirst ? 0 : 1]);
      p.push_back(found[richFirst ? 1 : 0]);
    }
    for (const PdfWord& w : r) EXPECT_NEAR(w.Y0, r[0].Y0, (r[0].Y1 - r[0].Y0) / 2) << w.Text << " on one line";
    spans[zoom] = (r[3].X1 - r[0].X0) / (p[3].X1 - p[0].X0);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(Find(pdf, "w" + std::to_string(i)).size(), 1u) << "w" << i;
  }
  for (int zoom : {10, 50, 400}) EXPECT_NEAR(spans[zoom], spans[100], 0.08 * spans[100]) << "zoom " << zoom;
}
