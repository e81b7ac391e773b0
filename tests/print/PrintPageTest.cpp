// Whole printed pages: drawn onto image canvases (pixels) and through the
// "PDF" printer (read back with pdfinfo, pdftotext and pdftoppm): bands and
// page macros, cell texts, frames over fills, merged areas over a page
// edge, the money grid, the no-colour printer, and bad input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "platform/gdi/GdiCairo.h"
#include "../support/PdfTools.h"
#include "PrintFixture.h"
#include "grid/CellInfo.h"
#include "grid/VeltColumn.h"
#include "platform/graphics/Bitmap.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/system/SysUtils.h"

using namespace velt;
using namespace velt::testing;
using plat::TRect;
using plat::UnicodeString;

namespace {

// The printer's page drawing onto a white bitmap at scale 1 (as the preview
// at 100 % draws it).
class PageImage {
 public:
  // The bitmap is filled white first because the tests treat white as untouched paper: they count
  // ink as pixels that differ from clWhite, and expect zero coloured pixels where nothing was
  // drawn.
  PageImage(int W, int H) {
    Bmp.SetSize(W, H);
    Bmp.GetCanvas()->GetBrush()->SetColor(plat::clWhite);
    Bmp.GetCanvas()->FillRect(TRect(0, 0, W, H));
  }
  plat::TCanvas* Canvas() { return Bmp.GetCanvas(); }
  // The pixel goes through ColorToRGB, and so do the colours it is compared with, so that both
  // sides are plain RGB values even when a test names a system colour such as clBtnShadow.
  plat::TColor At(int X, int Y) { return plat::ColorToRGB(Bmp.GetCanvas()->GetPixel(X, Y)); }
  // Counts the pixels of R that are exactly C. Right and Bottom are exclusive, as in the drawing
  // calls: a rectangle from x = 3 to x = 8 and y = 5 to y = 6 covers five pixels.
  int Count(plat::TColor C, const TRect& R) {
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) n += At(x, y) == C;
    return n;
  }
  plat::TBitmap Bmp;
};

// Gives the tests an output folder for printed files and a PrintPdf helper. Tests that only look
// at pixels skip the printer and draw onto a PageImage instead.
class PrintPageTest : public PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    // The process id is part of the name, so test processes running side by side do not write
    // into, or delete, each other's folder.
    Folder = std::filesystem::temp_directory_path() / ("velt_pages_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    plat::SetPrintFolder(plat::Utf8ToUnicode(Folder.string()));
  }
  void TearDown() override {
    // The print folder is reset before the directory goes away, so the global setting does not
    // keep pointing at a deleted path after the test.
    plat::SetPrintFolder(u"");
    if (!std::getenv("VELT_KEEP_PDF")) std::filesystem::remove_all(Folder);  // kept for a look
    PrintFixture::TearDown();
  }
  // Texts "r:c" in every cell.
  void Texts(int Rows, int Cols) {
    // Row and column make each text unique in the sheet, so a search in the extracted PDF text can
    // tell which cell was printed and in what order.
    for (int r = 0; r < Rows; ++r)
      for (int c = 0; c < Cols; ++c) Grid->Cells(r, c)->SetText(plat::IntToStr(r) + u":" + plat::IntToStr(c));
  }
  // Prints every page through a 600 dpi "PDF" printer; returns the file.
  std::string PrintPdf(const std::string& Title) {
    // The one device in the list is selected by index 0 below. Its 600 dpi is the figure the
    // rendering tests divide by when they turn printer pixels into positions on the rendered page.
    plat::TPrinterDevice d;
    d.Name = u"PDF";
    d.Dpi = 600;
    d.MarginMM10 = 50;
    plat::SetPrinterDevices({d});
    plat::TPrinter* p = plat::Printer();
    p->SetPrinterIndex(0);
    // The printer is chosen first, then its settings are taken over, then Init runs, and the page
    // count is read last. A test must therefore finish its grid, band and option changes before
    // calling PrintPdf; it can read GetPageCount afterwards.
    Print->SettingPrinter();
    Print->Init();
    const int pages = Print->GetPageCount();
    p->SetTitle(plat::Utf8ToUnicode(Title));
    p->BeginDoc();
    Print->Printing = true;
    // The scales come from the printer's handle, so they are taken after BeginDoc and before the
    // first DrawPage.
    Print->ScaleX = ScalX(p->GetHandle());
    Print->ScaleY = ScalY(p->GetHandle());
    // The page area in printer pixels. Margins are measured from the paper's edge while the canvas
    // starts at the printer's offset, so the offset is subtracted from all four sides: it moves
    // the rectangle without changing its size.
    const TRect area(XmmToPrinterPixel(Print->GetPageMargins()->GetLeft()) - PrinterOffsetX(),
                     YmmToPrinterPixel(Print->GetPageMargins()->GetTop()) - PrinterOffsetY(),
                     PrinterWidth() - XmmToPrinterPixel(Print->GetPageMargins()->GetRight()) - PrinterOffsetX(),
                     PrinterHeight() - YmmToPrinterPixel(Print->GetPageMargins()->GetBottom()) - PrinterOffsetY());
    // Pages are numbered from 1. BeginDoc has already opened the first one, so NewPage runs before
    // page 2 and later: three pages need two calls. One call more would add a sheet and break the
    // comparison with pdfinfo's page count.
    for (int i = 1; i <= pages; ++i) {
      if (i > 1) p->NewPage();
      Print->DrawPage(i, p->GetCanvas(), area);
    }
    p->EndDoc();
    // The flag and the scales are put back because tests go on using the same Print object, for a
    // bitmap at scale 1 or for a second PDF.
    Print->Printing = false;
    Print->ScaleX = Print->ScaleY = 1.0;
    return plat::UnicodeToUtf8(p->GetLastFile());
  }
  std::filesystem::path Folder;
};

// Covers the text and page-count checks. Tests that render pages to pixels ask for pdftoppm in
// addition.
bool Tools() { return test_support::HaveTool("pdftotext") && test_support::HaveTool("pdfinfo"); }

// The grid as the screen shows it, read in print space: (0, 0) is the
// corner of cell (0, 0).
class ScreenImage {
 public:
  // Origin is the place of cell (0, 0) in the grid's client area. The capture has the window's
  // corner at its own (0, 0), so the shift adds the distance from window corner to client corner.
  // With Origin.Left 1, the client area at screen x 12 and the window at 10, FDx is 3.
  ScreenImage(TCustomVeltGrid* Grid, const TRect& Origin) {
    // Pending paint work has to finish before the capture, or the picture could show the grid as
    // it was before the test's last changes.
    plat::HeadlessHost::RunUntilIdle();
    FShot = plat::HeadlessHost::Capture(Grid);
    // Cairo requires a flush before the surface's memory is read directly, as At does.
    cairo_surface_flush(FShot);
    plat::TRect window;
    plat::GetWindowRect(Grid->GetHandle(), &window);
    plat::TPoint client(0, 0);
    plat::ClientToScreen(Grid->GetHandle(), &client);
    FDx = Origin.Left + client.X - window.Left;
    FDy = Origin.Top + client.Y - window.Top;
  }
  // The object owns the captured surface and releases it here; nothing else in the test frees it.
  ~ScreenImage() { cairo_surface_destroy(FShot); }
  // Tells whether a print-space point lies on the capture. At does no range check of its own, so
  // callers ask this first and leave out points where it says no.
  bool Has(int X, int Y) const {
    return X + FDx >= 0 && Y + FDy >= 0 && X + FDx < cairo_image_surface_get_width(FShot) &&
           Y + FDy < cairo_image_surface_get_height(FShot);
  }
  plat::TColor At(int X, int Y) const {
    // The stride counts bytes, so the row offset is added to the byte pointer before the cast;
    // only then does the column index step in 32-bit pixels.
    const std::uint32_t px = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(FShot) +
                                                                    (Y + FDy) * cairo_image_surface_get_stride(FShot))[X + FDx];
    // Cairo keeps red in bits 16 to 23 and blue in the low byte, TColor the other way round, so
    // the two are swapped and the top byte is dropped. Pure red 0x00FF0000 becomes 0x000000FF.
    return plat::TColor(((px & 0xFF) << 16) | (px & 0xFF00) | ((px >> 16) & 0xFF));
  }

 private:
  cairo_surface_t* FShot = nullptr;
  int FDx = 0, FDy = 0;
};

}  // namespace

TEST_F(PrintPageTest, BandsMacrosAndCellTextsInReadingOrder) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  // 120 rows of 24 units make 2880 units, or 30 inches at 96 units to the inch, which is what
  // forces the report onto several pages.
  Sheet(120, 3, 24, 80);
  Texts(120, 3);
  Print->GetReportTitle()->SetText(u"季度报表");
  Print->GetPageHeader()->SetLeftText(u"Page [PAGE#] of [TOTALPAGES]");
  Print->GetPageFooter()->SetMiddleText(u"第[PAGE#]页");
  Print->GetFooter()->SetRightText(u"footer [OWNERPAGE#]/[OWNERTOTALPAGES]");
  std::vector<int> seen;
  Print->OnBeforePrintPage = [&](plat::TObject*, int PageNo, int) { seen.push_back(PageNo); };
  // The handler sees the text before its macros are replaced: it matches the raw [PAGE#] and hands
  // back a text that still contains it. The check further down finds the number filled in and the
  // added exclamation mark, so replacement has to come after this event.
  Print->OnPrintText = [](plat::TObject*, int, UnicodeString& Text) {
    if (Text == u"第[PAGE#]页") Text = u"第[PAGE#]页!";
  };
  const std::string file = PrintPdf("bands");
  const int pages = Print->GetPageCount();
  ASSERT_GE(pages, 2);
  EXPECT_EQ(test_support::PdfPages(file), pages);
  EXPECT_EQ(seen.size(), size_t(pages));
  const std::string text = test_support::PdfText(file);
  EXPECT_EQ(text.find("季度报表"), text.rfind("季度报表")) << "the title prints on the first page only";
  // The search position only moves forward, from one page's footer to the next page's header, so
  // pages printed out of order fail here even if their texts are all present.
  size_t at = 0;
  for (int i = 1; i <= pages; ++i) {
    const std::string head = "Page " + std::to_string(i) + " of " + std::to_string(pages);
    const size_t h = text.find(head, at);
    ASSERT_NE(h, std::string::npos) << head;
    // The search starts at this page's header, so the footer has to follow it. The exclamation
    // mark shows that the text changed by the event handler is the one printed.
    const size_t foot = text.find("第" + std::to_string(i) + "页!", h);
    ASSERT_NE(foot, std::string::npos) << "page footer of page " << i;
    EXPECT_NE(text.find("footer " + std::to_string(i) + "/" + std::to_string(pages), h), std::string::npos);
    at = foot;
  }
  // Cells in reading order, row by row.
  size_t last = 0;
  // Every seventh row is sampled, 0, 7, 14 and so on up to 119, which includes the last row. Each
  // search starts at the previous hit, so the rows must come in ascending order.
  for (int r = 0; r < 120; r += 7) {
    const size_t p = text.find(std::to_string(r) + ":0", last);
    ASSERT_NE(p, std::string::npos) << r;
    EXPECT_NE(text.find(std::to_string(r) + ":2", p), std::string::npos);
    last = p;
  }
}

TEST_F(PrintPageTest, MoneyGridDigitsAndNumberText) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  Sheet(3, 2, 30, 200);
  TCellInfo* money = Grid->Cells(0, 0);
  money->SetValueType(vtChineseCurrency);
  money->SetPrintCurrencyLine(true);
  money->SetText(u"1234.56");
  TCellInfo* number = Grid->Cells(1, 0);
  number->SetValueType(vtFloat);
  number->SetThousandSeparators(true);
  // Two digits round 1234567.891 to 1234567.89, and the thousand separators turn that into the
  // 1,234,567.89 expected below.
  number->SetDigits(2);
  number->SetText(u"1234567.891");
  TCellInfo* word = Grid->Cells(2, 0);
  word->SetValueType(vtWord);
  word->SetThousandSeparators(true);
  // 70000 does not fit 16 bits: 70000 - 65536 = 4464, printed with its separator as 4,464.
  word->SetText(u"70000");
  const std::string text = test_support::PdfText(PrintPdf("money"));
  // The money grid writes upper-case digits, one per column, left to right.
  const size_t one = text.find("壹"), six = text.find("陆");
  ASSERT_NE(one, std::string::npos) << text;
  ASSERT_NE(six, std::string::npos);
  EXPECT_LT(one, text.find("贰"));
  EXPECT_LT(text.find("伍"), six);
  EXPECT_NE(text.find("1,234,567.89"), std::string::npos) << text;
  EXPECT_NE(text.find("4,464"), std::string::npos) << "a word wraps at 16 bits";
}

TEST_F(PrintPageTest, FramesLieOverFillsAtScaleOne) {
  Sheet(4, 4, 20, 40);
  TCellInfo* c = Grid->Cells(1, 1);
  c->SetBackColor(plat::clRed);
  c->SetLeftFrame(true), c->SetLeftFrameWidth(3), c->SetLeftFrameColor(plat::clBlue);
  c->SetTopFrame(true), c->SetTopFrameWidth(1), c->SetTopFrameColor(plat::clBlue);
  Grid->Cells(2, 2)->SetBackColor(plat::clLime);
  Print->Init();
  PageImage img(400, 200);
  // Target and source are both 160 by 80, the whole 4 by 4 sheet, so one unit is one pixel. The
  // target starts at (10, 10), which is why the checks add 10 to each cell position.
  Print->CopyRect(img.Canvas(), TRect(10, 10, 170, 90), TRect(0, 0, 160, 80), true);
  const TRect cell = Grid->GetCellPrintRect(1, 1);
  // The fill, inside the lines.
  EXPECT_EQ(img.At(10 + cell.Left + 10, 10 + cell.Top + 10), plat::ColorToRGB(plat::clRed));
  // The 3-wide frame on the left edge of (1, 1): blue over its whole height.
  for (int y = cell.Top + 2; y < cell.Bottom - 2; ++y)
    EXPECT_EQ(img.At(10 + cell.Left, 10 + y), plat::ColorToRGB(plat::clBlue)) << y;
  // A strip one pixel high and five wide across the left edge must hold exactly three blue pixels.
  // It is taken three pixels below the cell's top, clear of the blue top frame, which would
  // otherwise colour the whole strip.
  EXPECT_EQ(img.Count(plat::ColorToRGB(plat::clBlue), TRect(10 + cell.Left - 2, 10 + cell.Top + 3, 10 + cell.Left + 3,
                                                               10 + cell.Top + 4)),
            3)
      << "three pixels wide";
  // Grid lines of the other cells.
  const TRect other = Grid->GetCellPrintRect(3, 3);
  EXPECT_EQ(img.At(10 + other.Left, 10 + other.Top + 5), plat::ColorToRGB(Grid->GetLineColor()));
  EXPECT_EQ(img.At(10 + Grid->GetCellPrintRect(2, 2).Left + 5, 10 + Grid->GetCellPrintRect(2, 2).Top + 5),
            plat::ColorToRGB(plat::clLime));
}

TEST_F(PrintPageTest, NoColourPrinterPrintsNoFillsAndBlackLines) {
  Sheet(3, 3, 20, 40);
  Grid->Cells(1, 1)->SetBackColor(plat::clRed);
  Grid->Cells(1, 1)->SetText(u"X");
  Grid->Cells(0, 0)->SetCellType(ctCheckBox);
  Print->SetColorPrinter(false);
  Print->Init();
  PageImage img(300, 200);
  Print->CopyRect(img.Canvas(), TRect(0, 0, 120, 60), TRect(0, 0, 120, 60), true);
  // The whole image is searched, not just the cell, so a fill that landed in the wrong place would
  // be noticed too.
  EXPECT_EQ(img.Count(plat::ColorToRGB(plat::clRed), TRect(0, 0, 300, 200)), 0);
  const TRect cell = Grid->GetCellPrintRect(2, 2);
  EXPECT_EQ(img.At(cell.Left, cell.Top + 5), plat::ColorToRGB(plat::clBlack)) << "grid lines print black";
  // The check box still prints.
  const TRect box = Grid->GetCellPrintRect(0, 0);
  // Ink is whatever is not white. The two-pixel inset keeps the cell's own grid lines out of the
  // count, so what remains comes from the check box.
  int ink = 0;
  for (int y = box.Top + 2; y < box.Bottom - 2; ++y)
    for (int x = box.Left + 2; x < box.Right - 2; ++x) ink += img.At(x, y) != plat::TColor(plat::ColorToRGB(plat::clWhite));
  EXPECT_GT(ink, 10);
}

TEST_F(PrintPageTest, MergedAreaOverAPageEdgeDrawsOnBothPages) {
  Sheet(10, 2, 20, 60);
  Grid->Cells(3, 0)->SetText(u"M");
  Grid->Cells(3, 0)->SetBackColor(plat::clYellow);
  // Rows 3 to 6 at 20 units each span y 60 to 140. The cut at y 100 leaves 40 units on each page,
  // so on the second page the yellow must end at y 40; the check for nothing below starts at 45.
  Grid->MergeCells(3, 0, 6, 1);
  Print->Init();
  // Two page blocks cut at row 5: rows 0-4 and rows 5-9.
  const TRect top(0, 0, 120, Grid->GetCellPrintRect(5, 0).Top);
  const TRect bottom(0, top.Bottom, 120, Grid->GetCellPrintRect(9, 0).Bottom);
  PageImage a(200, 200), b(200, 200);
  Print->CopyRect(a.Canvas(), TRect(0, 0, top.Width(), top.Height()), top, false);
  // Both blocks are drawn from the top of their own image, so the second one's source y of 100
  // lands at y 0.
  Print->CopyRect(b.Canvas(), TRect(0, 0, bottom.Width(), bottom.Height()), bottom, false);
  const plat::TColor yellow = plat::ColorToRGB(plat::clYellow);
  EXPECT_GT(a.Count(yellow, TRect(0, 60, 120, top.Height())), 100) << "the upper part on the first page";
  EXPECT_GT(b.Count(yellow, TRect(0, 0, 120, 30)), 100) << "the lower part on the second page";
  EXPECT_EQ(b.Count(yellow, TRect(0, 45, 120, 100)), 0) << "nothing below the merged area";
  // Cell (4, 0) is covered by the merged area and must be marked as not drawn itself. If no cell
  // object exists there the expression yields true, so the check fails instead of reading through
  // a null pointer.
  EXPECT_EQ(Grid->PeekCell(4, 0) ? Grid->PeekCell(4, 0)->GetNeedDraw() : true, false);
}

TEST_F(PrintPageTest, PrintingCreatesNoCellObject) {
  Sheet(50, 10, 20, 40);
  // The colour is set on the column, not on cells, so printing has something to show at positions
  // that have no cell object.
  Grid->Columns(2)->SetBackColor(plat::clAqua);
  Print->Init();
  PageImage img(500, 1100);
  Print->DrawPage(1, img.Canvas(), TRect(0, 0, 500, 1100));
  // PeekCell returns null where no cell object exists. After the page is drawn all 500 positions
  // must still be empty; a drawing path that fetched cells in a creating way would leave objects
  // behind in large sheets.
  for (int r = 0; r < 50; ++r)
    for (int c = 0; c < 10; ++c) ASSERT_FALSE(Grid->PeekCell(r, c)) << r << "," << c;
  EXPECT_GT(img.Count(plat::ColorToRGB(plat::clAqua), TRect(0, 0, 500, 1100)), 100) << "column defaults print";
}

// Collects extreme settings in one sheet and draws it at many sizes. No pixel is compared: the
// test passes when the calls return.
TEST_F(PrintPageTest, BadInputDrawsWithoutFailing) {
  Sheet(20, 6, 20, 50);
  Texts(20, 6);
  // One row without height and one column without width give cells with an empty rectangle, right
  // next to cells that have texts.
  Grid->SetRowHeight(3, 0);
  Grid->SetColWidth(2, 0);
  TCellInfo* big = Grid->Cells(1, 1);
  big->SetText(UnicodeString(20000, u'W'));
  big->GetFont()->SetSize(2000);
  TCellInfo* margins = Grid->Cells(2, 1);
  // Margins of 500 on both sides of a column only 50 wide leave less than nothing for the text, so
  // the text width must not be taken to be positive.
  margins->SetTextLMargin(500), margins->SetTextRMargin(500);
  TCellInfo* money = Grid->Cells(4, 1);
  money->SetValueType(vtChineseCurrency), money->SetPrintCurrencyLine(true), money->SetText(u"12.5");
  TCellInfo* vertical = Grid->Cells(5, 1);
  vertical->SetVerticalText(true), vertical->SetText(u"竖(排)文字:测试");
  TCellInfo* turned = Grid->Cells(6, 1);
  turned->SetFontAngle(45), turned->SetText(u"turned");
  TCellInfo* empty = Grid->Cells(7, 1);
  empty->SetValueType(vtCurrency);
  Grid->Cells(8, 1)->SetCellType(ctRadioButton);
  Grid->SetCurrencyCellWidth(0);
  for (int zoom : {1, 100, 1000})
    for (double scale : {0.1, 1.0, 6.25}) {
      SCOPED_TRACE(::testing::Message() << "zoom " << zoom << " scale " << scale);
      Print->SetPrintZoom(zoom);
      Print->ScaleX = Print->ScaleY = scale;
      Print->Init();
      PageImage img(300, 300);
      const int pages = Print->GetPageCount();
      // Begins at page 0 and ends one past the smaller of the page count and 3. A one-page layout
      // gets pages 0, 1 and 2, so both out-of-range ends are tried; a ten-page layout stops at
      // page 4 to keep the nine combinations quick.
      for (int p = 0; p <= std::min(pages, 3) + 1; ++p) Print->DrawPage(p, img.Canvas(), TRect(5, 5, 295, 295));
    }
  Print->ScaleX = Print->ScaleY = 1.0;
  // Auto-fill combined with a default row height of zero: filling the page by adding rows of no
  // height would never reach the bottom, so this call has to return.
  Grid->SetDefaultRowHeight(0);
  Print->SetAutoFillPageFooter(true);
  Print->SetPrintZoom(100);
  Print->Init();
  PageImage img(300, 300);
  Print->DrawPage(1, img.Canvas(), TRect(0, 0, 300, 300));
  SUCCEED();
}

// Draws the same grid on screen and in print and compares them pixel by pixel, which works because
// at scale 1 print space and the shifted capture share their coordinates.
TEST_F(PrintPageTest, FramesAndFillsAreTheScreenPixelsAtScaleOne) {
  Sheet(10, 6, 22, 44);
  // With row selection off, the highlight stays on the current cell instead of colouring a whole
  // row that the comparison would then have to avoid.
  Option(vgoRowSelect, false);
  // Frames of widths 1 to 3 meeting at corners, fills, a pattern brush.
  const int widths[] = {1, 2, 3};
  for (int r = 1; r < 6; ++r)
    for (int c = 1; c < 5; ++c) {
      TCellInfo* cell = Grid->Cells(r, c);
      // The left width follows r + c and the top width r + 2c, so sides of different widths meet.
      // Cell (1, 1) gets a left frame of 3 and a top frame of 1.
      const int w = widths[(r + c) % 3];
      if ((r * c) % 2 == 0) cell->SetBackColor(TColor(0x80C0FF));
      cell->SetLeftFrame(true), cell->SetLeftFrameWidth(w), cell->SetLeftFrameColor(plat::clBlue);
      cell->SetTopFrame(true), cell->SetTopFrameWidth(widths[(r + 2 * c) % 3]), cell->SetTopFrameColor(plat::clRed);
      // The comma joins both calls into one statement, so the width is set only when the condition
      // holds, just like the frame itself. Splitting them without braces would change that.
      if (r == 5) cell->SetBottomFrame(true), cell->SetBottomFrameWidth(w);
      if (c == 4) cell->SetRightFrame(true), cell->SetRightFrameWidth(w);
    }
  Grid->Cells(3, 3)->SetBrushStyle(plat::bsDiagCross);
  // 3D faces side by side and below each other, away from the frames
  // (frames print over faces; the screen paints a later face over them).
  Grid->Cells(7, 0)->SetCtl3D(true);
  Grid->Cells(7, 1)->SetCtl3D(true);
  Grid->Cells(7, 1)->SetBackColor(TColor(0xC0FFC0));
  Grid->Cells(8, 0)->SetCtl3D(true);
  // The current cell goes to row 9, and the compared block ends at the top of that row, so the
  // screen's cursor stays out of the comparison.
  Grid->SetRow(9), Grid->SetCol(5);
  Grid->SetBounds(0, 0, 620, 460);
  Print->Init();
  Show();
  const TRect origin = CellRect(0, 0);
  const TRect block(0, 0, Grid->GetCellPrintRect(9, 5).Right, Grid->GetCellPrintRect(9, 5).Top);
  PageImage img(400, 300);
  // The same rectangle serves as target and source, so a point has the same coordinates in the
  // image and in print space, and the capture can be read with them directly.
  Print->CopyRect(img.Canvas(), block, block, true);
  int differ = 0, compared = 0;
  const ScreenImage screen(Grid, origin);
  // Compared inside the block, away from its outer edge and the current cell.
  for (int y = 2; y < block.Bottom - 2; ++y)
    for (int x = 2; x < block.Right - 2; ++x) {
      if (!screen.Has(x, y)) continue;
      ++compared;
      const plat::TColor want = screen.At(x, y);
      // The grid line above a 3D face ends on the face's top-right corner:
      // printed, lines lie over faces; on screen the face is painted later.
      if (y == Grid->GetCellPrintRect(7, 0).Top && (x == 44 || x == 88)) continue;
      if (want != img.At(x, y) && std::getenv("VELT_KEEP_PDF"))
        std::printf("%d,%d screen %06x print %06x\n", x, y, unsigned(want), unsigned(img.At(x, y)));
      differ += want != img.At(x, y);
    }
  // Points off the capture are skipped, so a grid that was not shown properly could pass with
  // nothing compared. The block is 264 by 198, or 260 by 194 inside its border, about 50000
  // points, well above this floor.
  EXPECT_GT(compared, 10000);
  EXPECT_EQ(differ, 0) << "of " << compared;
  if (std::getenv("VELT_KEEP_PDF")) img.Bmp.SaveToFile(u"/tmp/h34_print.bmp");
}

TEST_F(PrintPageTest, GridLinesLandAtTheirScaledPositionsDownAPage) {
  Sheet(60, 3, 17, 41);
  Print->Init();
  for (double scale : {0.5, 1.5, 2.3}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    Print->ScaleX = Print->ScaleY = scale;
    const TRect source(0, 0, 123, Grid->GetCellPrintRect(59, 0).Bottom);
    // Ten spare pixels each way keep the rounded far edges inside the bitmap.
    PageImage img(int(130 * scale) + 10, int(source.Height() * scale) + 10);
    Print->CopyRect(img.Canvas(), TRect(0, 0, RoundDevice(123 * scale), RoundDevice(source.Height() * scale)), source, true);
    const plat::TColor line = plat::ColorToRGB(Grid->GetLineColor());
    const int x = RoundDevice(20 * scale);  // inside column 0
    for (int r = 1; r < 60; ++r) {
      // The expected place is the scaled distance from the top, rounded once. Adding up rounded
      // row heights would drift: at 2.3 a row of 17 is 39.1 pixels, and 59 rows of 39 end at 2301,
      // while row 59 starts at 1003 * 2.3, rounded to 2307.
      const int y = RoundDevice(Grid->GetCellPrintRect(r, 0).Top * scale);
      ASSERT_EQ(img.At(x, y), line) << "row " << r;
    }
  }
  Print->ScaleX = Print->ScaleY = 1.0;
}

TEST_F(PrintPageTest, TiledBackgroundContinuesAcrossCells) {
  // Cells of 30 by 20 are no multiple of the 16-pixel tile, so a tile pattern restarted in each
  // cell shows up. At x = 100 the remainder is 4, which is blue; counted from column 3's left edge
  // at 90 it would be 10, which is yellow.
  Sheet(6, 6, 20, 30);
  plat::TBitmap tile;
  tile.SetSize(16, 16);
  tile.GetCanvas()->GetBrush()->SetColor(plat::clYellow);
  tile.GetCanvas()->FillRect(TRect(0, 0, 16, 16));
  tile.GetCanvas()->GetBrush()->SetColor(plat::clBlue);
  tile.GetCanvas()->FillRect(TRect(0, 0, 8, 8));
  plat::TPicture pic;
  pic.Assign(&tile);
  Grid->SetBackGround(&pic);
  Grid->SetTileBackGround(true);
  Grid->SetLockBackGround(false);
  Print->Init();
  for (double scale : {1.0, 2.0}) {
    Print->ScaleX = Print->ScaleY = scale;
    PageImage img(int(200 * scale), int(140 * scale));
    const TRect src(0, 0, 180, 120);
    Print->CopyRect(img.Canvas(), TRect(0, 0, RoundDevice(180 * scale), RoundDevice(120 * scale)), src, true);
    // Print point (x, y) shows the tile's pixel (x mod 16, y mod 16) at any
    // scale, far from the origin too.
    for (int y : {3, 21, 45, 77, 97})
      for (int x : {3, 35, 67, 100, 133, 165}) {
        const bool blue = x % 16 < 8 && y % 16 < 8;
        // Half a unit is added to aim at the middle of the tile pixel. The sample points keep
        // clear of the tile's colour edges, so rounding that half up at scale 1 does not change
        // the expected colour.
        EXPECT_EQ(img.At(RoundDevice((x + 0.5) * scale), RoundDevice((y + 0.5) * scale)),
                  plat::ColorToRGB(blue ? plat::clBlue : plat::clYellow))
            << x << "," << y << " at " << scale;
      }
  }
  Print->ScaleX = Print->ScaleY = 1.0;
}

TEST_F(PrintPageTest, OwnerDrawingHandledGetsOnlyFrames) {
  Sheet(3, 3, 20, 40);
  Grid->Cells(1, 1)->SetText(u"hidden");
  Grid->Cells(1, 1)->SetBackColor(plat::clRed);
  int calls = 0;
  // The handler claims just cell (1, 1) and leaves Handled alone elsewhere. For the claimed cell
  // the red fill and the text must be left out, while the grid lines are still drawn on top of
  // what the handler painted.
  Grid->OnDrawCell = [&](plat::TObject*, int Row, int Col, plat::TCanvas* C, const TRect& R, bool& Handled) {
    ++calls;
    if (Row == 1 && Col == 1) {
      C->GetBrush()->SetColor(plat::clLime);
      C->FillRect(R);
      Handled = true;
    }
  };
  Print->Init();
  PageImage img(200, 100);
  Print->CopyRect(img.Canvas(), TRect(0, 0, 120, 60), TRect(0, 0, 120, 60), true);
  // Nine calls for a 3 by 3 block: the event comes once per cell, the cells the handler declines
  // included.
  EXPECT_EQ(calls, 9);
  const TRect cell = Grid->GetCellPrintRect(1, 1);
  EXPECT_EQ(img.At(cell.Left + 20, cell.Top + 10), plat::ColorToRGB(plat::clLime));
  EXPECT_EQ(img.At(cell.Left, cell.Top + 10), plat::ColorToRGB(Grid->GetLineColor())) << "frames follow";
  EXPECT_EQ(img.Count(plat::ColorToRGB(plat::clBlack), cell), 0) << "no text";
}

TEST_F(PrintPageTest, BandEventsAndTheNoColourPrinter) {
  Sheet(5, 2, 20, 60);
  Print->GetPageFooter()->SetLeftText(u"left");
  Print->GetPageFooter()->SetRightText(u"right");
  Print->GetPageFooter()->SetColor(plat::clAqua);
  std::vector<TBandType> bands;
  Print->OnDrawTextBand = [&](plat::TObject*, TBandType Type, plat::TCanvas*, const UnicodeString& Text,
                              const TRect&, bool& Handled) {
    // Records the band parts in firing order. The middle part has no text and must not appear, so
    // exactly two entries are expected, left before right. Claiming one part as handled must not
    // keep the next from firing.
    bands.push_back(Type);
    Handled = Text == u"left";
  };
  Print->Init();
  PageImage img(400, 400);
  Print->DrawPage(1, img.Canvas(), TRect(0, 0, 400, 400));
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[0], btPageFooterLeft);
  EXPECT_EQ(bands[1], btPageFooterRight);
  EXPECT_GT(img.Count(plat::ColorToRGB(plat::clAqua), TRect(0, 300, 400, 400)), 100) << "the band is filled";
  // No new Init follows: the colour setting has to take effect in the next DrawPage.
  Print->SetColorPrinter(false);
  PageImage mono(400, 400);
  Print->DrawPage(1, mono.Canvas(), TRect(0, 0, 400, 400));
  EXPECT_EQ(mono.Count(plat::ColorToRGB(plat::clAqua), TRect(0, 0, 400, 400)), 0);
  // Out-of-range pages draw nothing and fire nothing.
  bands.clear();
  // Valid pages run from 1 to GetPageCount, so 0 and the count plus one are the nearest numbers
  // outside. The list was emptied first because the black-and-white page above fired the events
  // too.
  Print->DrawPage(0, mono.Canvas(), TRect(0, 0, 400, 400));
  Print->DrawPage(Print->GetPageCount() + 1, mono.Canvas(), TRect(0, 0, 400, 400));
  EXPECT_TRUE(bands.empty());
}

TEST_F(PrintPageTest, RadioButtonsAcrossOrInColumns) {
  Sheet(2, 2, 60, 300);
  TCellInfo* wide = Grid->Cells(0, 0);
  wide->SetCellType(ctRadioButton);
  wide->GetItems()->Add(u"one"), wide->GetItems()->Add(u"two"), wide->GetItems()->Add(u"six");
  Print->Init();
  PageImage img(400, 200);
  Print->CopyRect(img.Canvas(), TRect(0, 0, 300, 120), TRect(0, 0, 300, 120), true);
  // Three glyphs in one row: ink in three separate runs along the top.
  const TRect cell = Grid->GetCellPrintRect(0, 0);
  // One entry per pixel row, holding that row's number of non-white pixels. The cell's outermost
  // two columns are left out because its grid lines lie there.
  std::vector<int> ink;
  for (int y = cell.Top + 2; y < cell.Top + 14; ++y) {
    int n = 0;
    for (int x = cell.Left + 2; x < cell.Right - 2; ++x) n += img.At(x, y) != plat::TColor(plat::ColorToRGB(plat::clWhite));
    ink.push_back(n);
  }
  EXPECT_GT(*std::max_element(ink.begin(), ink.end()), 20);
  // The cell is 300 by 60. Less 2 on each side, and less 20 above and 2 below, that leaves 296 by
  // 38 pixels, and every one must be white: items stacked in a column would put ink there.
  EXPECT_EQ(img.Count(plat::ColorToRGB(plat::clWhite), TRect(cell.Left + 2, cell.Top + 20, cell.Right - 2, cell.Bottom - 2)),
            (cell.Width() - 4) * (cell.Height() - 22))
      << "nothing below the first row";
}

TEST_F(PrintPageTest, AnchoredControlsPrintAtTheirCellsWhateverTheScroll) {
  Sheet(40, 4, 20, 60);
  auto* panel = new plat::TPanel(Form);
  panel->SetParent(Grid);
  panel->SetColor(plat::clFuchsia);
  // Without a bevel the panel is one flat colour, so any point inside its 30 by 12 area can be
  // tested.
  panel->SetBevelOuter(plat::bvNone);
  panel->SetBounds(0, 0, 30, 12);
  Grid->InsertUserControl(panel, 2, 1, false);
  Grid->SetRow(39);  // scrolled: the screen's origin moves, the print's does not
  Print->Init();
  const TRect cell = Grid->GetCellPrintRect(2, 1);
  for (double scale : {1.0, 2.0}) {
    Print->ScaleX = Print->ScaleY = scale;
    PageImage img(int(260 * scale), int(100 * scale));
    Print->CopyRect(img.Canvas(), TRect(0, 0, RoundDevice(240 * scale), RoundDevice(90 * scale)), TRect(0, 0, 240, 90),
                    true);
    // The point lies 10 across and 6 down from the corner of cell (2, 1), inside the panel. That
    // cell starts at (60, 40), so at scale 2 the pixel is (140, 92).
    EXPECT_EQ(img.At(RoundDevice((cell.Left + 10) * scale), RoundDevice((cell.Top + 6) * scale)),
              plat::ColorToRGB(plat::clFuchsia))
        << scale;
  }
  Print->ScaleX = Print->ScaleY = 1.0;
  // The handler refuses this one panel and lets other controls through. The image is new and
  // white, so no fuchsia at all may be left in it.
  Print->OnPrintUserControl = [&](plat::TObject*, plat::TWinControl* C, bool& Need) { Need = C != panel; };
  PageImage img(260, 100);
  Print->CopyRect(img.Canvas(), TRect(0, 0, 240, 90), TRect(0, 0, 240, 90), true);
  EXPECT_EQ(img.Count(plat::ColorToRGB(plat::clFuchsia), TRect(0, 0, 260, 100)), 0);
}

TEST_F(PrintPageTest, FillRowsShapedLikeTheLastBodyRowFillTheLastSheet) {
  Sheet(4, 2, 20, 60);
  Grid->SetDefaultRowHeight(20);
  for (int c = 0; c < 2; ++c) {
    TCellInfo* last = Grid->Cells(3, c);
    last->SetText(u"last");
    last->SetBackColor(plat::clRed);
    last->SetLeftFrame(true), last->SetLeftFrameColor(plat::clBlue), last->SetLeftFrameWidth(2);
  }
  // With centring off the sheet starts at the area's left edge, so the left frame of column 1
  // stands at x = 60, where the pixels are counted.
  Print->SetHorzAutoCenter(false);
  Print->SetAutoFillPageFooter(true);
  Print->Init();
  PageImage img(200, 300);
  Print->DrawPage(1, img.Canvas(), TRect(0, 0, 200, 300));
  // Below the four rows: the blue left frame of column 1 runs on, no red fill.
  int frames = 0;
  for (int y = 81; y < 300; ++y) frames += img.At(60, y) == plat::TColor(plat::ColorToRGB(plat::clBlue));
  // Between y 81 and 300 there is room for ten more rows of 20. Eight rows with 19 blue pixels
  // each are enough, which leaves one pixel per row for the horizontal line and some space at the
  // bottom.
  EXPECT_GE(frames, 8 * 19);
  EXPECT_EQ(img.Count(plat::ColorToRGB(plat::clRed), TRect(0, 85, 200, 300)), 0);
  EXPECT_EQ(Grid->GetRows(), 4) << "the linked grid is untouched";
  if (std::getenv("VELT_KEEP_PDF")) img.Bmp.SaveToFile(u"/tmp/h34_fill.bmp");
  // A default row below one device pixel (zoom 1 %, preview at 10 %): no
  // fill rows, no division by zero.
  Print->SetPrintZoom(1);
  // A row of 20 units at 1 % zoom and scale 0.1 is 20 * 0.01 * 0.1 = 0.02 of a device pixel, which
  // rounds to no height at all.
  Print->ScaleX = Print->ScaleY = 0.1;
  Print->Init();
  PageImage none(200, 300);
  Print->DrawPage(1, none.Canvas(), TRect(0, 0, 200, 300));
  // The first ten pixel rows are left out because the sheet's real rows, shrunk into the top
  // corner, still carry blue frames.
  EXPECT_EQ(none.Count(plat::ColorToRGB(plat::clBlue), TRect(0, 10, 200, 300)), 0);
  Print->ScaleX = Print->ScaleY = 1.0;
}

TEST_F(PrintPageTest, RecordModeReportPrintsEachRecordsRowsAndOwnerNumbers) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  // Two short records around one that needs several sheets: 60 rows of 24 units are 15 inches at
  // 96 to the inch. With one sheet for each short record this gives the minimum of four pages
  // checked below.
  const int rowsOf[] = {3, 60, 2};
  Sheet(1, 2, 24, 120);
  Print->GetReportTitle()->SetText(u"Statement");
  Print->GetPageFooter()->SetMiddleText(u"rec [OWNERPAGE#]/[OWNERTOTALPAGES] sheet [PAGE#]/[TOTALPAGES]");
  Print->OnGetRecordCount = [](plat::TObject*, int& Count) { Count = 3; };
  // Reloads the linked grid for the given record, counted from 0. It sets the row count, the
  // heights and the texts from the record number alone, so it does not depend on what an earlier
  // record left in the grid.
  Print->OnPrintRecord = [&](plat::TObject*, int Record) {
    Grid->SetRows(rowsOf[Record]);
    for (int r = 0; r < rowsOf[Record]; ++r) {
      Grid->SetRowHeight(r, 24);
      Grid->Cells(r, 0)->SetText(u"rec" + plat::IntToStr(Record) + u"row" + plat::IntToStr(r));
    }
  };
  const std::string text = test_support::PdfText(PrintPdf("records"));
  const int pages = Print->GetPageCount();
  ASSERT_GE(pages, 4);
  // Every row of every record, in order.
  size_t at = 0;
  for (int rec = 0; rec < 3; ++rec)
    for (int r = 0; r < rowsOf[rec]; ++r) {
      const std::string want = "rec" + std::to_string(rec) + "row" + std::to_string(r);
      // The character after the name is part of the search, a space or a line end, because
      // rec1row1 is also the beginning of rec1row10 and would otherwise match the wrong row.
      const size_t p = text.find(want + " ", at) != std::string::npos ? text.find(want + " ", at) : text.find(want + "\n", at);
      ASSERT_NE(p, std::string::npos) << want;
      at = p;
    }
  // The title on each record's first page; owner numbers per record.
  size_t titles = 0;
  for (size_t p = text.find("Statement"); p != std::string::npos; p = text.find("Statement", p + 1)) ++titles;
  EXPECT_EQ(titles, 3u);
  EXPECT_NE(text.find("rec 1/1 sheet 1/" + std::to_string(pages)), std::string::npos);
  EXPECT_NE(text.find("rec 1/1 sheet " + std::to_string(pages) + "/" + std::to_string(pages)), std::string::npos);
  // The short records take one sheet each, so the middle record owns all sheets but two, and its
  // second sheet must count against that number instead of the report's total.
  EXPECT_NE(text.find("rec 2/" + std::to_string(pages - 2)), std::string::npos);
}

TEST_F(PrintPageTest, RepeatedStripsPageColumnsVerticalAndTurnedText) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  Sheet(200, 3, 24, 60);
  Texts(200, 3);
  Grid->Cells(0, 0)->SetText(u"HEAD");
  Grid->Cells(199, 0)->SetText(u"TOTAL");
  TCellInfo* v = Grid->Cells(5, 2);
  v->SetVerticalText(true), v->SetText(u"竖排");
  // The row is made taller so that both characters of the vertical text find room below each
  // other.
  Grid->SetRowHeight(5, 80);
  TCellInfo* t = Grid->Cells(7, 2);
  t->SetFontAngle(90), t->SetText(u"Up");
  Print->SetTitleRows(1);
  Print->SetFooterRows(1);
  Print->SetPageColumns(2);
  const std::string file = PrintPdf("strips");
  const int sheets = Print->GetPageCount();
  ASSERT_GE(sheets, 2);
  EXPECT_EQ(test_support::PdfPages(file), sheets);
  const std::string text = test_support::PdfText(file);
  size_t heads = 0, totals = 0;
  for (size_t p = text.find("HEAD"); p != std::string::npos; p = text.find("HEAD", p + 1)) ++heads;
  for (size_t p = text.find("TOTAL"); p != std::string::npos; p = text.find("TOTAL", p + 1)) ++totals;
  // Two page columns per sheet, each with the title row and the footer row.
  EXPECT_GE(heads, size_t(2 * sheets - 1));
  // Heads and totals must match: a page column that repeats the title row at its top also closes
  // with the footer row. The lower bound on heads above allows the last sheet to have just one
  // page column.
  EXPECT_EQ(heads, totals);
  EXPECT_NE(text.find("竖"), std::string::npos);
  EXPECT_NE(text.find("排"), std::string::npos);
  EXPECT_NE(text.find("Up"), std::string::npos);
  // Row 199 is the repeated footer row, so row 198 is the last body row; finding it shows that the
  // body was printed to its end.
  EXPECT_NE(text.find("198:1"), std::string::npos);
}

// Where a word lies on each page of a PDF, in points: (xMin, xMax) per page
// that shows it, from pdftotext's word boxes.
std::vector<std::pair<double, double>> WordSpans(const std::string& File, const std::string& Word) {
  std::vector<std::pair<double, double>> spans;
  // pdftotext's -bbox output lists page elements with word elements inside, each word carrying its
  // box in points as attributes.
  const std::string html = test_support::RunCapture("pdftotext -bbox '" + File + "' - 2>/dev/null");
  for (size_t page = html.find("<page"); page != std::string::npos;) {
    const size_t next = html.find("<page", page + 1);
    const size_t at = html.find(">" + Word + "</word>", page);
    // The hit counts only if it lies before the next page element; on the last page next is npos,
    // so any hit passes. A page without the word adds no entry, so an index equals a page number
    // only when the word is on every page.
    if (at != std::string::npos && at < next) {
      // The search matched the end of the word element, so the code goes back to the element's
      // start to read its coordinates. The y values are read because they stand between the x
      // values in the text, and are then dropped.
      const size_t open = html.rfind("<word", at);
      double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      std::sscanf(html.c_str() + open, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0, &y0, &x1,
                  &y1);
      spans.emplace_back(x0, x1);
    }
    page = next;
  }
  return spans;
}

// The page header, footer and page footer span the first sheet's blocks on
// every sheet: their right-hand texts stand where they stand on page 1, also
// on a narrower second page across and on a last sheet with fewer page
// columns, and a centred report keeps its blocks in place.
TEST_F(PrintPageTest, BandsSpanTheFirstSheetOnEverySheet) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  Print->GetPageHeader()->SetRightText(u"HeadRight");
  Print->GetPageHeader()->SetLeftText(u"HeadLeft");
  Print->GetFooter()->SetRightText(u"FootRight");
  Print->GetPageFooter()->SetRightText(u"PageRight");
  struct Case {
    int Rows, Cols, PageColumns;
    bool Centre;
    int Pages;
  } cases[] = {
      {60, 10, 1, false, 4},  // two pages across, the second narrower
      {100, 3, 2, false, 2},  // three pages down in two page columns: the last sheet has one
      {100, 3, 2, true, 2},
  };
  for (const Case& c : cases) {
    Sheet(c.Rows, c.Cols, 24, 100);
    Grid->Cells(0, 0)->SetText(u"FirstRow");
    Grid->Cells(c.Rows - 1, 0)->SetText(u"LastRow");
    Print->SetPageColumns(c.PageColumns);
    Print->SetHorzAutoCenter(c.Centre);
    const std::string file = PrintPdf("span" + std::to_string(c.PageColumns) + std::to_string(c.Centre));
    ASSERT_EQ(Print->GetPageCount(), c.Pages) << c.Rows;
    // The page list holds blocks, several to a sheet. With two page columns and two sheets there
    // must be more than two blocks, so the last sheet is known to have at least one.
    ASSERT_GT(Print->GetPageList().size(), size_t(c.PageColumns * (c.Pages - 1))) << c.Rows;
    for (const char* word : {"HeadRight", "HeadLeft", "FootRight", "PageRight"}) {
      const auto spans = WordSpans(file, word);
      // One hit per page is required first; that makes spans[p] belong to page p + 1 in the
      // comparison below.
      ASSERT_EQ(spans.size(), size_t(c.Pages)) << word;
      for (size_t p = 1; p < spans.size(); ++p) {
        EXPECT_NEAR(spans[p].first, spans[0].first, 0.5) << word << " page " << p + 1 << " rows " << c.Rows;
        EXPECT_NEAR(spans[p].second, spans[0].second, 0.5) << word << " page " << p + 1 << " rows " << c.Rows;
      }
    }
    // The last sheet's first block sits where page 1's first block does.
    const auto first = WordSpans(file, "FirstRow"), last = WordSpans(file, "LastRow");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(last.empty());
    // With two page columns the 100-row report makes three blocks, so the last sheet carries a
    // single one, with LastRow in it. Centring that block by itself would push it to the middle;
    // it must keep the left position that FirstRow has on page 1.
    if (c.PageColumns > 1) {
      EXPECT_NEAR(last.back().first, first.front().first, 0.5) << "rows " << c.Rows;
    }
  }
}

TEST_F(PrintPageTest, ColumnTitlesOfThePrintedColumnsOnly) {
  Sheet(5, 8, 20, 50);
  Grid->SetGridType(gtGrid);
  Grid->SetTitleHeight(24);
  int drawn = 0;
  for (int c = 0; c < 8; ++c) {
    Grid->Columns(c)->GetTitle()->SetCaption(u"T" + plat::IntToStr(c));
    // Titles inside and outside the printed range get different colours, so a single lime pixel
    // shows that a column beyond 3 was drawn.
    Grid->Columns(c)->GetTitle()->SetColor(c < 4 ? plat::clYellow : plat::clLime);
  }
  Print->Init();
  PageImage img(600, 300);
  // A block of columns 0..3 only: its bar shows their titles, none of the others.
  Print->DrawColumnTitles(img.Canvas(), TRect(10, 10, 210, 34), 0, 0, 3);
  // The bar is 200 by 24, or 4800 pixels, so 500 leaves plenty of room for outlines and captions
  // over the fill.
  EXPECT_GT(img.Count(plat::ColorToRGB(plat::clYellow), TRect(0, 0, 600, 300)), 500);
  EXPECT_EQ(img.Count(plat::ColorToRGB(plat::clLime), TRect(0, 0, 600, 300)), 0);
  (void)drawn;
  Print->SetColorPrinter(false);
  PageImage mono(600, 300);
  Print->DrawColumnTitles(mono.Canvas(), TRect(10, 10, 210, 34), 0, 0, 3);
  EXPECT_EQ(mono.Count(plat::ColorToRGB(plat::clYellow), TRect(0, 0, 600, 300)), 0) << "no fill without colour";
  EXPECT_GT(mono.Count(plat::ColorToRGB(plat::clBlack), TRect(0, 0, 600, 300)), 50) << "black outlines and captions";
}

TEST_F(PrintPageTest, CheckBoxesPrintAsTheGridShowsThem) {
  Sheet(4, 5, 22, 44);
  Option(vgoRowSelect, false);
  Grid->Cells(1, 1)->SetCellType(ctCheckBox);
  Grid->Cells(1, 1)->SetChecked(true);
  Grid->Cells(1, 2)->SetCellType(ctCheckBox);
  Grid->Cells(2, 1)->SetCellType(ctCheckBox);
  Grid->Cells(2, 1)->SetGraphicHorAlign(plat::taRightJustify);
  Grid->Cells(2, 1)->SetChecked(true);
  Grid->Columns(3)->SetCellType(ctCheckBox);  // positions without a cell object
  // The current cell is parked on (3, 4), which is not among the tested cells, so the screen's
  // cursor does not disturb the final comparison.
  Grid->SetRow(3), Grid->SetCol(4);
  Print->Init();
  Show();
  const TRect block(0, 0, Grid->GetCellPrintRect(3, 4).Right, Grid->GetCellPrintRect(3, 4).Bottom);
  PageImage img(300, 200);
  Print->CopyRect(img.Canvas(), block, block, true);
  const ScreenImage screen(Grid, CellRect(0, 0));
  const plat::TColor shadow = plat::ColorToRGB(plat::clBtnShadow), white = plat::ColorToRGB(plat::clWhite);
  struct Case {
    int Row, Col;
    bool Checked;
  };
  for (const Case& c : {Case{1, 1, true}, Case{1, 2, false}, Case{2, 1, true}, Case{1, 3, false}, Case{2, 3, false}}) {
    SCOPED_TRACE(std::to_string(c.Row) + "," + std::to_string(c.Col));
    const TRect cell = Grid->GetCellPrintRect(c.Row, c.Col);
    // The 11-pixel box: its ring in the shadow colour, a white face
    // inside, a check mark only when checked.
    TRect box;
    // Scans from the top row down and from left to right, so the first shadow-coloured pixel is
    // the ring's top-left corner. The inner loop ends with break and the outer one because box is
    // no longer empty.
    for (int y = cell.Top + 1; y < cell.Bottom - 1 && box.IsEmpty(); ++y)
      for (int x = cell.Left + 1; x < cell.Right - 1; ++x)
        if (img.At(x, y) == shadow) {
          box = TRect(x, y, x + 11, y + 11);
          break;
        }
    ASSERT_FALSE(box.IsEmpty()) << "a shadow-coloured frame";
    for (int i = 0; i < 11; ++i) {
      EXPECT_EQ(img.At(box.Left + i, box.Top), shadow) << i;
      EXPECT_EQ(img.At(box.Left + i, box.Bottom - 1), shadow) << i;
      EXPECT_EQ(img.At(box.Left, box.Top + i), shadow) << i;
      EXPECT_EQ(img.At(box.Right - 1, box.Top + i), shadow) << i;
    }
    EXPECT_EQ(img.At(box.Left + 1, box.Top + 1), white) << "a flat face, no sunken edge";
    // The face inside the ring is 9 by 9, so 81 less the white pixels is the size of the check
    // mark, whatever colour it is drawn in.
    const int mark = 9 * 9 - img.Count(white, TRect(box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1));
    if (c.Checked) {
      EXPECT_GT(mark, 6);
    } else {
      EXPECT_EQ(mark, 0);
    }
    if (c.Row == 2 && c.Col == 1) {
      EXPECT_GT(box.Left, cell.Left + cell.Width() / 2) << "aligned right";
    }
    // Pixel for pixel what the grid shows.
    int differ = 0;
    // The compared square reaches one pixel beyond the ring on each side, 13 by 13 in all, so a
    // box shifted by a pixel or drawn with an extra edge differs as well.
    for (int y = box.Top - 1; y <= box.Bottom; ++y)
      for (int x = box.Left - 1; x <= box.Right; ++x) differ += screen.Has(x, y) && screen.At(x, y) != img.At(x, y);
    EXPECT_EQ(differ, 0);
  }
}

// Every frame style a side may carry, the user style included: solid,
// dashed and dotted lines, the user style without entries solid. (The
// alternate style, 8, has no member of the pen-style type to carry it.)
TEST_F(PrintPageTest, FrameStylesPrintTheirPatterns) {
  struct Style {
    int Value;
    const char* Name;
    double MinShare, MaxShare;  // of the line's pixels in the frame colour
  };
  const Style styles[] = {
      {plat::psSolid, "solid", 1.0, 1.0},      {plat::psDash, "dash", 0.5, 0.9},
      {plat::psDot, "dot", 0.2, 0.8},          {plat::psDashDot, "dash dot", 0.4, 0.9},
      {plat::psDashDotDot, "dash dot dot", 0.3, 0.9}, {plat::psInsideFrame, "inside frame", 1.0, 1.0},
      {7, "user style", 1.0, 1.0},
  };
  const int n = int(std::size(styles));
  // One column more than there are styles: column 0 stays plain, so the tested left sides all lie
  // inside the sheet and not on the block's outer edge.
  Sheet(3, n + 1, 80, 30);
  for (int i = 0; i < n; ++i) {
    TCellInfo* c = Grid->Cells(1, i + 1);
    c->SetLeftFrame(true);
    c->SetLeftFrameWidth(1);
    c->SetLeftFrameColor(plat::clBlue);
    c->SetLeftFrameStyle(plat::TPenStyle(styles[i].Value));
    EXPECT_EQ(int(c->GetLeftFrameStyle()), styles[i].Value) << "kept as set";
  }
  Print->Init();
  const TRect block(0, 0, Grid->GetCellPrintRect(2, n).Right, Grid->GetCellPrintRect(2, n).Bottom);
  PageImage img(block.Right + 10, block.Bottom + 10);
  Print->CopyRect(img.Canvas(), block, block, true);
  const plat::TColor blue = plat::ColorToRGB(plat::clBlue);
  for (int i = 0; i < n; ++i) {
    const Style& st = styles[i];
    SCOPED_TRACE(st.Name);
    const TRect cell = Grid->GetCellPrintRect(1, i + 1);
    // Statistics over the line's pixels from top to bottom: how many are blue, how many separate
    // blue stretches there are, and the longest one. The sequence on, on, off, on gives on = 3,
    // runs = 2 and longest = 2.
    int on = 0, runs = 0, longest = 0, run = 0;
    // Four pixels are left out at each end to stay clear of the horizontal grid lines, leaving 72
    // of the row's 80 pixels.
    const int from = cell.Top + 4, to = cell.Bottom - 4;
    for (int y = from; y < to; ++y) {
      const bool b = img.At(cell.Left, y) == blue;
      on += b;
      run = b ? run + 1 : 0;
      longest = std::max(longest, run);
      runs += b && run == 1;
    }
    const double share = double(on) / (to - from);
    EXPECT_GE(share, st.MinShare - 1e-9) << on << " of " << to - from;
    EXPECT_LE(share, st.MaxShare + 1e-9) << on << " of " << to - from;
    // Only the broken styles have a maximum below 1. A share alone could also come from one long
    // stroke that stops early, so these must in addition start more than once and never run the
    // whole way.
    if (st.MaxShare < 1) {
      EXPECT_GT(runs, 1) << "a pattern that repeats";
      EXPECT_LT(longest, to - from) << "with gaps";
    }
    // Nothing of the frame beside the one-pixel line.
    EXPECT_EQ(img.Count(blue, TRect(cell.Left + 1, from, cell.Left + 3, to)), 0);
  }
}

// A rich-text cell goes through the recorded picture onto the page: its
// words reach the PDF as text, and its coloured word shows on the page
// image in its colour, inside its cell.
TEST_F(PrintPageTest, RichTextCellsPrintTheirWordsAndColours) {
  Sheet(3, 3, 40, 180);
  TCellInfo* rich = Grid->Cells(1, 1);
  rich->SetCellType(ctRichEdit);
  const std::string rtf = "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}Plain \\cf1 Crimson\\cf0  words\\par}";
  plat::TMemoryStream in;
  in.WriteBuffer(rtf.data(), plat::Int64(rtf.size()));
  // Writing leaves the stream at its end; without the rewind the cell would have nothing left to
  // read.
  in.SetPosition(0);
  rich->LoadRichTextFromStream(&in);
  Print->Init();
  const TRect block(0, 0, Grid->GetCellPrintRect(2, 2).Right, Grid->GetCellPrintRect(2, 2).Bottom);
  PageImage img(block.Right + 10, block.Bottom + 10);
  Print->CopyRect(img.Canvas(), block, block, true);
  const TRect cell = Grid->GetCellPrintRect(1, 1);
  const TRect inside(cell.Left + 1, cell.Top + 1, cell.Right - 1, cell.Bottom - 1);
  int red = 0, dark = 0;
  for (int y = inside.Top; y < inside.Bottom; ++y)
    for (int x = inside.Left; x < inside.Right; ++x) {
      const plat::TColor c = img.At(x, y);
      const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
      // Limits instead of exact colours, because the smoothed edges of letters blend with the
      // paper. Red sits in the low byte of a TColor, as the line above takes it apart.
      red += r > 160 && g < 90 && b < 90;
      dark += r < 90 && g < 90 && b < 90;
    }
  EXPECT_GT(red, 15) << "the crimson word";
  EXPECT_GT(dark, 15) << "the plain words";
  // Nothing leaks into the next cell.
  const TRect next = Grid->GetCellPrintRect(1, 2);
  EXPECT_EQ(img.Count(plat::ColorToRGB(plat::clWhite), TRect(next.Left + 2, next.Top + 2, next.Right - 2, next.Bottom - 2)),
            (next.Width() - 4) * (next.Height() - 4));
  // The skip stands here and not at the top, so the checks on the bitmap run even where the PDF
  // tools are missing.
  if (!Tools() || !test_support::HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
  const std::string file = PrintPdf("rich");
  const std::string text = test_support::PdfText(file);
  EXPECT_NE(text.find("Plain Crimson words"), std::string::npos) << text;
  // On paper: the rich cell's ink, against the same page without it.
  auto ink = [](const test_support::GrayPage& P) {
    int n = 0;
    for (unsigned char v : P.Pixels) n += v < 128;
    return n;
  };
  const int with = ink(test_support::PdfGray(file, 96));
  rich->SetRichText(u"");
  // Prints the same page again with the rich text emptied. Whatever else is on the page is in both
  // counts and cancels out, so the difference is the ink of the rich text.
  const int without = ink(test_support::PdfGray(PrintPdf("plain"), 96));
  EXPECT_GT(with - without, 40);
}

// A text wider than its cell, or taller than its row, is cut at the cell's
// edges on paper: no ink lands in the empty cells beside, above and below
// it, while its glyphs reach the edge.
TEST_F(PrintPageTest, TextsOverTheirCellsAreCutAtTheCellsEdgeInThePdf) {
  if (!Tools() || !test_support::HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
  Sheet(6, 4, 24, 60);
  // Seven units is lower than a line of text, so the letters in this row are taller than their
  // cell.
  Grid->SetRowHeight(3, 7);
  Grid->Cells(1, 1)->SetText(u"WWWWWWWWWWWWWWWWWWWW");
  Grid->Cells(3, 1)->SetText(u"HHHH");
  Grid->Cells(5, 1)->SetText(u"Fit");
  Print->SetHorzAutoCenter(false);
  const std::string file = PrintPdf("overflow");
  ASSERT_NE(test_support::PdfText(file).find("Fit"), std::string::npos);
  constexpr int kDpi = 192;
  const test_support::GrayPage page = test_support::PdfGray(file, kDpi);
  ASSERT_GT(page.Width, 0);
  // Print space to the rendered page: the sheet's corner lies at the left
  // and top margins from the paper's edge.
  const double left = XmmToPrinterPixel(Print->GetPageMargins()->GetLeft()) / 600.0 * kDpi;
  const double top = YmmToPrinterPixel(Print->GetPageMargins()->GetTop()) / 600.0 * kDpi;
  // Print space has 96 units to the inch, so at 192 dpi one unit is two rendered pixels: X = 60
  // lies 120 pixels right of the margin.
  auto px = [&](int X) { return int(std::lround(left + X * kDpi / 96.0)); };
  auto py = [&](int Y) { return int(std::lround(top + Y * kDpi / 96.0)); };
  // The rectangle is clipped to the rendered page before it is read, so a range that reaches past
  // the paper counts only what exists.
  auto dark = [&](int X0, int Y0, int X1, int Y1) {
    int n = 0;
    for (int y = std::max(0, Y0); y < std::min(page.Height, Y1); ++y)
      for (int x = std::max(0, X0); x < std::min(page.Width, X1); ++x) n += page.At(x, y) < 128;
    return n;
  };
  const TRect wide = Grid->GetCellPrintRect(1, 1), next = Grid->GetCellPrintRect(1, 3);
  // The cut lies at the cell's text area, a margin inside the frame.
  EXPECT_GT(dark(px(wide.Right - 8), py(wide.Top), px(wide.Right), py(wide.Bottom)), 10) << "the glyphs reach the edge";
  // The strip runs from just past the cell to the far side of column 3, so it covers both empty
  // neighbours. The two-pixel inset allows for rounding and smoothed edges at the cut.
  EXPECT_EQ(dark(px(wide.Right) + 2, py(wide.Top) + 2, px(next.Right), py(wide.Bottom) - 2), 0) << "nothing past it";
  const TRect low = Grid->GetCellPrintRect(3, 1);
  EXPECT_GT(dark(px(low.Left), py(low.Top), px(low.Right), py(low.Bottom)), 10);
  EXPECT_EQ(dark(px(low.Left) + 2, py(low.Bottom) + 2, px(low.Right) - 2, py(Grid->GetCellPrintRect(4, 1).Bottom)), 0)
      << "nothing below the short row";
  EXPECT_EQ(dark(px(low.Left) + 2, py(Grid->GetCellPrintRect(2, 1).Top), px(low.Right) - 2, py(low.Top) - 2), 0)
      << "nothing above it";
}

// Cell frames of mixed colours, widths and styles, one page after the other
// in the order the pens alternate, print over their cells' fills and beside
// their texts: each side shows its own colour at its own width (the same
// width for the same pen wherever it comes back), a dashed side shows the
// fill through its gaps, a solid one none, and every text stays.
TEST_F(PrintPageTest, MixedFramesPrintTheirOwnColourWidthAndStyleOverFills) {
  if (!Tools() || !test_support::HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
  struct Spec {
    int Row, Col;
    plat::TColor Colour, Fill;
    int Width;
    plat::TPenStyle Style;
    int Grey;  // the frame colour as pdftoppm's grey
  };
  // The greys follow the usual luminance weights: red is 0.299 * 255, or 76, blue 0.114 * 255, or
  // 29, and fuchsia the sum of both, 105. The fills, yellow at about 226 and aqua at about 179,
  // are far from these, so frame and fill can be told apart.
  const Spec specs[] = {
      {1, 1, plat::clRed, plat::clYellow, 3, plat::psSolid, 76},  {1, 3, plat::clBlue, plat::clAqua, 1, plat::psDash, 29},
      {1, 5, plat::clRed, plat::clAqua, 3, plat::psSolid, 76},    {3, 1, plat::clFuchsia, plat::clYellow, 2, plat::psSolid, 105},
      {3, 3, plat::clBlue, plat::clYellow, 1, plat::psDash, 29},  {3, 5, plat::clRed, plat::clYellow, 1, plat::psSolid, 76},
  };
  // The framed cells stand on odd rows and columns with plain cells between them, so no side is
  // shared by two differently framed cells.
  Sheet(5, 7, 40, 80);
  for (const Spec& s : specs) {
    TCellInfo* c = Grid->Cells(s.Row, s.Col);
    c->SetText(u"ok");
    c->SetBackColor(s.Fill);
    c->SetLeftFrame(true), c->SetTopFrame(true), c->SetRightFrame(true), c->SetBottomFrame(true);
    c->SetLeftFrameWidth(s.Width), c->SetTopFrameWidth(s.Width);
    c->SetRightFrameWidth(s.Width), c->SetBottomFrameWidth(s.Width);
    c->SetLeftFrameColor(s.Colour), c->SetTopFrameColor(s.Colour);
    c->SetRightFrameColor(s.Colour), c->SetBottomFrameColor(s.Colour);
    c->SetLeftFrameStyle(s.Style), c->SetTopFrameStyle(s.Style);
    c->SetRightFrameStyle(s.Style), c->SetBottomFrameStyle(s.Style);
  }
  Print->SetHorzAutoCenter(false);
  const std::string file = PrintPdf("frames");
  constexpr int kDpi = 300;
  const test_support::GrayPage page = test_support::PdfGray(file, kDpi);
  ASSERT_GT(page.Width, 0);
  const double left = XmmToPrinterPixel(Print->GetPageMargins()->GetLeft()) / 600.0 * kDpi;
  const double top = YmmToPrinterPixel(Print->GetPageMargins()->GetTop()) / 600.0 * kDpi;
  auto px = [&](int X) { return int(std::lround(left + X * kDpi / 96.0)); };
  auto py = [&](int Y) { return int(std::lround(top + Y * kDpi / 96.0)); };
  // The tolerance of 12 absorbs small rendering differences and is still narrower than the gap
  // between any two greys used here.
  auto near = [](int V, int Grey) { return std::abs(V - Grey) <= 12; };
  // Pixels of the frame's grey across a side, within 10 pixels of its edge,
  // at the most of a few places along it (a dash may be missing at one).
  auto across = [&](int X, int Y, bool Vertical, int Grey) {
    int most = 0;
    // Eight places three pixels apart are tried along the side and the thickest result is kept, so
    // a gap in a dashed line does not read as a missing frame.
    for (int step = 0; step < 8; ++step) {
      int n = 0;
      for (int d = -10; d <= 10; ++d)
        n += near(Vertical ? page.At(X + d, Y + step * 3) : page.At(X + step * 3, Y + d), Grey);
      most = std::max(most, n);
    }
    return most;
  };
  // One line per entry of specs; the four columns are the left, top, right and bottom sides, in
  // pixels of the 300 dpi page.
  int thickness[6][4] = {};
  for (int i = 0; i < 6; ++i) {
    const Spec& s = specs[i];
    const TRect r = Grid->GetCellPrintRect(s.Row, s.Col);
    const int l = px(r.Left), t = py(r.Top), rt = px(r.Right), b = py(r.Bottom);
    const int y = t + (b - t) / 4, x = l + (rt - l) / 3;  // clear of the text
    thickness[i][0] = across(l, y, true, s.Grey), thickness[i][1] = across(x, t, false, s.Grey);
    thickness[i][2] = across(rt, y, true, s.Grey), thickness[i][3] = across(x, b, false, s.Grey);
    SCOPED_TRACE("cell " + std::to_string(s.Row) + ":" + std::to_string(s.Col));
    // Along the top side's middle: the frame's grey, and the fill's only
    // where the style leaves gaps.
    int row = t - 10;
    while (row < t + 10 && !near(page.At(x, row), s.Grey)) ++row;
    // If the search above found no frame pixel, row has run past the side and the frame count is
    // expected to stay 0, which the next check reports. The count takes the middle three fifths of
    // the side, where the corners with the vertical sides cannot add to it.
    int frame = 0, other = 0;
    for (int at = l + (rt - l) / 5; at < rt - (rt - l) / 5; ++at) (near(page.At(at, row), s.Grey) ? frame : other)++;
    EXPECT_GT(frame, 0);
    if (s.Style == plat::psSolid) {
      EXPECT_EQ(other, 0) << "a solid side has no gaps";
      for (int k = 1; k < 4; ++k) EXPECT_NEAR(thickness[i][k], thickness[i][0], 1) << "side " << k;
    } else {
      EXPECT_GT(other, 0) << "a dashed side shows the fill between its dashes";
    }
    for (int k = 0; k < 4; ++k) EXPECT_GE(thickness[i][k], 1) << "side " << k << " is drawn over the fill";
    // Text pixels are darker than 40. The blue frames, at 29, are too, so the count keeps 8 pixels
    // away from the left and right sides and takes just the middle third of the height.
    int ink = 0;
    for (int yy = t + (b - t) / 3; yy < b - (b - t) / 3; ++yy)
      for (int xx = l + 8; xx < rt - 8; ++xx) ink += page.At(xx, yy) < 40;
    EXPECT_GT(ink, 10) << "the text stays";
  }
  // The same pen where it comes back draws the same width; wider frames
  // print wider.
  for (int k = 0; k < 4; ++k) {
    // Entries 0 and 2 use the same red pen of width 3, with a dashed blue one printed between
    // them. Equal thickness shows that the pen's width was set again and not left over from the
    // blue one.
    EXPECT_NEAR(thickness[2][k], thickness[0][k], 1);
    EXPECT_GT(thickness[0][k], thickness[3][k]);
  }
  // Compares solid widths 2 and 1. At 300 dpi a unit is 3.125 pixels, so the two sides are about 6
  // and 3 pixels thick.
  EXPECT_GT(thickness[3][0], thickness[5][0]);
}
