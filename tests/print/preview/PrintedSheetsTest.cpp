// Random sheets printed to the "PDF" printer and shown in the preview, kept
// as a guard of the pagination: every visible cell prints once, the
// repeated title row once on every page, hidden rows and columns never, and
// the document, the report and the preview agree on the page count.

#include <map>
#include <random>
#include <set>

#include "PreviewFixture.h"
#include "grid/CellInfo.h"
#include "platform/system/SysUtils.h"

using namespace velt;
using namespace velt::testing;
using plat::HeadlessHost;

namespace {

class PrintedSheetsTest : public PreviewFixture {};

TEST_F(PrintedSheetsTest, RandomSheetsPrintEveryVisibleCellOnceAndTitlesOnEveryPage) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  Print->SetShowProgress(false);
  std::mt19937 rng(57057);
  const int zooms[] = {40, 75, 100, 150};
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("sheet " + std::to_string(round));
    const int rows = 30 + int(rng() % 70), cols = 3 + int(rng() % 10);
    Grid->SetRows(rows), Grid->SetCols(cols);
    std::vector<bool> rowShown(size_t(rows), true), colShown(size_t(cols), true);
    for (int r = 0; r < rows; ++r) {
      Grid->SetRowHeight(r, 14 + int(rng() % 40));
      rowShown[size_t(r)] = r == 0 || rng() % 8 != 0;
    }
    for (int c = 0; c < cols; ++c) {
      Grid->SetColWidth(c, 50 + int(rng() % 120));
      colShown[size_t(c)] = c == 0 || rng() % 6 != 0;
    }
    // Texts first, then hiding: a hidden cell keeps its text and prints none.
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        Grid->Cells(r, c)->SetText((r == 0 ? u"t" : u"c") + plat::IntToStr(r) + u"x" + plat::IntToStr(c));
    for (int r = 0; r < rows; ++r) Grid->SetRowVisible(r, rowShown[size_t(r)]);
    for (int c = 0; c < cols; ++c) Grid->SetColVisible(c, colShown[size_t(c)]);
    Print->SetTitleRows(1);
    Print->SetPrintZoom(zooms[rng() % 4]);
    const int margin = 5 + int(rng() % 30);
    TPageMargins* m = Print->GetPageMargins();
    m->SetLeft(margin), m->SetTop(margin), m->SetRight(margin), m->SetBottom(margin);
    // The preview first, to its last page and closed, then the print.
    TfrmVeltPreview* p = Open(Print);
    ASSERT_NE(p, nullptr);
    const int shown = p->PageCount;
    Press(p->btnLast);
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(p->GetPaintBox()->GetPageNo(), shown);
    Press(p->btnExit);
    HeadlessHost::RunUntilIdle();
    const size_t before = Docs.size();
    Print->PrintReport();
    ASSERT_EQ(Docs.size(), before + 1);
    const int pages = Print->GetPageCount(), across = Print->GetHorzPages();
    ASSERT_GT(pages, 0);
    EXPECT_EQ(shown, pages) << "the preview shows the report's pages";
    const test_support::PdfWordPages pdf = test_support::PdfWords(Docs.back());
    EXPECT_EQ(int(pdf.Sizes.size()), pages) << "a PDF page for every page";
    std::map<std::string, int> cells;
    std::map<int, std::map<std::string, int>> titlesOn;
    for (const test_support::PdfWord& w : pdf.Words) {
      if (w.Text.empty()) continue;
      if (w.Text[0] == 't') ++titlesOn[w.Page][w.Text];
      else if (w.Text[0] == 'c') ++cells[w.Text];
    }
    for (int r = 1; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const std::string name = "c" + std::to_string(r) + "x" + std::to_string(c);
        EXPECT_EQ(cells[name], rowShown[size_t(r)] && colShown[size_t(c)] ? 1 : 0) << name;
      }
    // The title row's cells of a page's columns, once on each page.
    for (int page = 1; page <= pages; ++page) {
      const plat::TRect& cut = Print->GetPageList()[size_t(page - 1)];
      std::map<std::string, int> expected;
      for (int c = 0; c < cols; ++c) {
        const plat::TRect cell = Grid->GetCellPrintRect(0, c);
        if (colShown[size_t(c)] && cell.Left >= cut.Left && cell.Right <= cut.Right && cell.Width() > 0)
          expected["t0x" + std::to_string(c)] = 1;
      }
      EXPECT_EQ(titlesOn[page], expected) << "page " << page << " of " << across << " across";
    }
  }
}

}  // namespace
