#include <random>

#include "foundation/Veltconsts.h"
#include "print/PrintFixture.h"

namespace velt::testing {
namespace {

using plat::TRect;

class PaginationTest : public PrintFixture {
 protected:
  std::vector<TRect> Cut(int PW, int PH) {
    std::vector<TRect> pages;
    Print->GetVeltGridPages(pages, TRect(0, 0, PW, PH));
    return pages;
  }
  std::vector<int> X(const std::vector<TRect>& Pages) {
    std::vector<int> x;
    for (int h = 0; h < Print->GetHorzPages(); ++h) x.push_back(Pages[size_t(h)].Left);
    x.push_back(Pages[size_t(Print->GetHorzPages() - 1)].Right);
    return x;
  }
  std::vector<int> Y(const std::vector<TRect>& Pages) {
    std::vector<int> y;
    for (int v = 0; v < Print->GetVertPages(); ++v) y.push_back(Pages[size_t(v * Print->GetHorzPages())].Top);
    y.push_back(Pages.back().Bottom);
    return y;
  }
};

TEST_F(PaginationTest, AGridSmallerThanThePageIsOnePageOfItsSize) {
  Sheet(3, 2, 20, 50);
  auto pages = Cut(1000, 1000);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], TRect(0, 0, 100, 60));
}

TEST_F(PaginationTest, ColumnBreaksFollowThePageSideAndTheThreshold) {
  // Columns of 60: edges 60, 120, 180, ...
  Sheet(1, 10, 20, 60);
  struct Case {
    int PageWidth, SpaceToBreak;
    std::vector<int> Stops;
  } cases[] = {
      {120, 200, {0, 120, 240, 360, 480, 600}},  // an edge on the page side: the next page starts after it
      {150, 200, {0, 120, 240, 360, 480, 600}},  // 30 free before the side: the column moves whole
      {150, 20, {0, 150, 300, 450, 600}},        // more free space than the threshold: cut at the side
  };
  for (const Case& c : cases) {
    Print->SetHorzSpaceToBreak(c.SpaceToBreak);
    auto pages = Cut(c.PageWidth, 1000);
    EXPECT_EQ(X(pages), c.Stops) << c.PageWidth << " " << c.SpaceToBreak;
  }
}

TEST_F(PaginationTest, AColumnWiderThanAPageIsSlicedAndEveryBreakAdvances) {
  Sheet(1, 3, 20, 150);
  Grid->SetColWidth(1, 400);
  Grid->SetColWidth(2, 50);  // edges 150, 550 and 600
  // The page (150) is no wider than the threshold (200): moving column 1
  // whole to the next page would start that page at 150 again, for ever.
  auto pages = Cut(150, 1000);
  EXPECT_EQ(X(pages), (std::vector<int>{0, 150, 300, 450, 600}));
  // The same on rows, where it gave an empty page.
  Sheet(3, 1, 150, 50);
  Grid->SetRowHeight(1, 400);
  Grid->SetRowHeight(2, 50);
  pages = Cut(1000, 150);
  EXPECT_EQ(Y(pages), (std::vector<int>{0, 150, 300, 450, 600}));
  for (const TRect& p : pages) EXPECT_GT(p.Height(), 0);
}

TEST_F(PaginationTest, TitleRowsTakeTheirHeightOffEveryPageAfterTheFirst) {
  Sheet(40, 1, 20, 50);
  Print->SetTitleRows(2);
  auto pages = Cut(1000, 200);
  const auto y = Y(pages);
  ASSERT_GE(y.size(), 3u);
  EXPECT_EQ(y[1] - y[0], 200);
  for (size_t i = 2; i + 1 < y.size(); ++i) EXPECT_EQ(y[i] - y[i - 1], 160) << "page " << i;
}

TEST_F(PaginationTest, ForcedBreaks) {
  Sheet(10, 1, 20, 50);
  std::vector<int> breaks;
  Grid->OnGetPageBreak = [&](plat::TObject*, int Row, bool& Break) {
    Break = std::find(breaks.begin(), breaks.end(), Row) != breaks.end();
  };
  // Row 5 starts a page of its own; a break on a row that starts a page anyway adds none.
  breaks = {5};
  EXPECT_EQ(Y(Cut(1000, 100)), (std::vector<int>{0, 100, 200}));
  breaks = {3};
  EXPECT_EQ(Y(Cut(1000, 1000)), (std::vector<int>{0, 60, 200}));
  // A break on a hidden row goes to the next shown row, not the one before.
  Grid->SetRowVisible(6, false);
  breaks = {6};
  EXPECT_EQ(Y(Cut(1000, 1000)), (std::vector<int>{0, 120, 180}));
}

TEST_F(PaginationTest, RepeatedRowsThatFillThePageAreRefusedBeforeCutting) {
  Sheet(10, 3, 20, 50);
  Print->SetTitleRows(5);
  try {
    Cut(1000, 100);
    FAIL() << "no exception";
  } catch (const plat::Exception& e) {
    EXPECT_EQ(e.Message(), u"The total row height specified by the \"TitleRows\" property is too High");
  }
  Print->SetTitleRows(0);
  Print->SetTitleColumns(1);
  Print->SetFooterColumns(2);
  EXPECT_THROW(Cut(140, 1000), plat::Exception);
  EXPECT_THROW(Cut(0, 1000), plat::Exception);
}

// Repeated rows and columns of 3 x 100 pixels, sized after the print zoom
// was set, against an A4 page: they are measured at the zoom whatever the
// order, and refused exactly when they fill the page (or the whole grid).
TEST_F(PaginationTest, RepeatedRowsAndColumnsAreMeasuredAtThePrintZoom) {
  Paper(210, 297);
  Print->SetVertSpaceToBreak(0);
  Print->SetHorzSpaceToBreak(0);
  // The page in print space: the first page of rows and columns far larger than it.
  Sheet(3, 3, 100, 100);
  Print->SetPrintZoom(1000);
  ASSERT_EQ(Print->GetPageCount(), 4 * 3);
  const int PH = Print->GetPageList()[0].Height(), PW = Print->GetPageList()[0].Width();
  ASSERT_GT(PH, PW);
  const char16_t* too[] = {u"The total row height specified by the \"TitleRows\" property is too High",
                           u"The total row height specified by the \"FooterRows\" property is too High",
                           u"The total column width specified by the \"TitleColumns\" property is too long",
                           u"The total column width specified by the \"FooterColumns\" property is too long"};
  for (int zoom : {10, 25, 50, 100, 150, 260, 270, 333, 370, 380, 400, 1000}) {
    for (int which = 0; which < 4; ++which) {
      Print->SetTitleRows(0), Print->SetFooterRows(0), Print->SetTitleColumns(0), Print->SetFooterColumns(0);
      Sheet(40, 40, 20, 20);
      Print->SetPrintZoom(zoom);
      // Sized after the zoom: the grid's zoomed copies are now out of date.
      for (int k : {0, 1, 2, 37, 38, 39}) Grid->SetRowHeight(k, 100), Grid->SetColWidth(k, 100);
      if (which == 0) Print->SetTitleRows(3);
      if (which == 1) Print->SetFooterRows(3);
      if (which == 2) Print->SetTitleColumns(3);
      if (which == 3) Print->SetFooterColumns(3);
      const int size = 3 * zoom;  // three rows (columns) of 100 at the zoom
      const int whole = 34 * int(std::lround(0.2 * zoom)) + 2 * size;
      const int limit = std::min(which < 2 ? PH : PW, whole);
      std::string got = "pages";
      try {
        Print->GetPageCount();
      } catch (const plat::Exception& e) {
        got = plat::UnicodeToUtf8(e.Message());
      }
      const std::string want = size >= limit ? plat::UnicodeToUtf8(too[which]) : "pages";
      EXPECT_EQ(got, want) << "zoom " << zoom << " case " << which;
      if (got != "pages") continue;
      // The repeated strips are the zoomed rows and columns too.
      const TRect strip = which == 0   ? Print->GetTitleList().front()
                          : which == 1 ? Print->GetFooterList().front()
                          : which == 2 ? Print->GetTitleColumnList().front()
                                       : Print->GetFooterColumnList().front();
      EXPECT_EQ(which < 2 ? strip.Height() : strip.Width(), size) << "zoom " << zoom << " case " << which;
      EXPECT_EQ(Print->GetPageList().back().Bottom, whole - (which == 1 ? size : 0)) << zoom;
    }
  }
}

// A heading without a body (a report of no records): title rows and columns
// that make up the whole grid and fit the page print on one page, and repeat
// on no page that a forced break starts.
TEST_F(PaginationTest, TitleRowsThatAreTheWholeGridPrintOnOnePage) {
  Paper(210, 297);
  Sheet(2, 3, 30, 80);
  Print->SetTitleRows(2);
  Print->SetTitleColumns(3);
  ASSERT_EQ(Print->GetPageCount(), 1);
  EXPECT_EQ(Print->GetPageList(), (std::vector<TRect>{TRect(0, 0, 240, 60)}));
  EXPECT_TRUE(Print->GetTitleList().empty());
  EXPECT_TRUE(Print->GetTitleColumnList().empty());
  Grid->OnGetPageBreak = [](plat::TObject*, int Row, bool& Break) { Break = Row == 1; };
  Print->Init();
  ASSERT_EQ(Print->GetPageCount(), 2);
  EXPECT_EQ(Print->GetPageList(), (std::vector<TRect>{TRect(0, 0, 240, 30), TRect(0, 30, 240, 60)}));
  EXPECT_TRUE(Print->GetTitleList().empty());
  // One row fewer is a heading over a body, as before.
  Print->SetTitleRows(1);
  ASSERT_EQ(Print->GetPageCount(), 2);
  ASSERT_EQ(Print->GetTitleList().size(), 1u);
  EXPECT_EQ(Print->GetTitleList()[0], TRect(0, 0, 240, 30));
  // Refused as before: with footer rows over the same rows, or taller than the page.
  Grid->OnGetPageBreak = nullptr;
  Print->SetTitleRows(2);
  Print->SetFooterRows(1);
  EXPECT_THROW(Print->GetPageCount(), plat::Exception);
  Print->SetFooterRows(0);
  Print->SetTitleColumns(0);
  Grid->SetRowHeight(1, 2000);
  try {
    Print->GetPageCount();
    FAIL() << "no exception";
  } catch (const plat::Exception& e) {
    EXPECT_EQ(e.Message(), u"The total row height specified by the \"TitleRows\" property is too High");
  }
}

TEST_F(PaginationTest, PageCountOnPaperWithPageColumnsAndNoArea) {
  Sheet(50, 1, 20, 50);  // 1000 pixels of rows
  Paper(100, 60);        // 378 x 227 pixels
  const int one = Print->GetPageCount();
  EXPECT_EQ(one, int(Print->GetPageList().size()));
  EXPECT_EQ(one, 5);
  Print->SetPageColumns(2);
  // Two columns of (378 - 19) / 2 each; the rows need the same five pages.
  EXPECT_EQ(Print->GetPageCount(), 3);
  // No printable area: raised before anything is cut, and pagination stays due.
  Print->GetPageMargins()->SetLeft(60);
  Print->GetPageMargins()->SetRight(60);
  Print->Init();
  try {
    Print->GetPageCount();
    FAIL() << "no exception";
  } catch (const plat::Exception& e) {
    EXPECT_EQ(e.Message(), SPrintableAreaSmall());
  }
  Print->GetPageMargins()->SetLeft(0);
  Print->GetPageMargins()->SetRight(0);
  Print->SetPageColumns(1000);
  EXPECT_THROW(Print->GetPageCount(), plat::Exception);
  Print->SetPageColumns(1);
  Print->SetPageWidth(0);
  EXPECT_THROW(Print->GetPageCount(), plat::Exception);
}

TEST_F(PaginationTest, AnEmptyGridHasNoPagesAndKeepsTheRepeatedCounts) {
  Paper(100, 60);
  Print->SetTitleRows(3);
  Print->SetFooterColumns(2);
  Resize(0, 0);
  EXPECT_EQ(Print->GetPageCount(), 0);
  EXPECT_EQ(Print->GetTitleRows(), 3);
  EXPECT_EQ(Print->GetFooterColumns(), 2);
}

TEST_F(PaginationTest, PageLinesUseThePageCountsPageSize) {
  Sheet(200, 8, 20, 90);
  Grid->SetGridType(gtGrid);
  Grid->SetTitleHeight(30);
  Print->SetPrintZoom(150);
  Paper(100, 80);
  ASSERT_GT(Print->GetPageCount(), 1);
  std::vector<TRect> lines;
  Print->GetPagesRect(lines);
  EXPECT_EQ(lines, Print->GetPageList());
}

TEST_F(PaginationTest, RecordModeMapsPagesToRecordsAndLaysThemOutAtScaleOne) {
  Paper(100, 60);  // 227 pixels high
  const int rowsOf[] = {20, 5, 40};  // 2, 1 and 4 sheets of 20-pixel rows
  Sheet(1, 2, 20, 50);
  Print->GetReportTitle()->SetText(u"Statement");
  Print->OnGetRecordCount = [](plat::TObject*, int& Count) { Count = 3; };
  Print->OnPrintRecord = [&](plat::TObject*, int Record) {
    Grid->SetRows(rowsOf[Record]);
    for (int r = 0; r < rowsOf[Record]; ++r) Grid->SetRowHeight(r, 20);
  };
  EXPECT_EQ(Print->GetPageCount(), 7);
  const std::vector<TRect> record2 = Print->GetPageList();
  int page = 4, count = 0;
  // Drawing scales fonts; the layout of a record must not change with it.
  Print->ScaleX = Print->ScaleY = 6.25;
  Print->Printing = true;
  Print->InitRecord(page, count);
  EXPECT_EQ(page, 1);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(Print->GetPageList(), record2);
  page = 3;
  Print->InitRecord(page, count);
  EXPECT_EQ(page, 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Print->GetPageList().size(), 1u);
}

// Records that reshape the grid at a print zoom of 200 %: each record is cut
// at the zoom of its own rows, in the page count and when laid out again.
TEST_F(PaginationTest, RecordsThatReshapeTheGridAreCutAtThePrintZoom) {
  Paper(100, 60);  // 227 pixels high: five rows of 40
  const int rowsOf[] = {20, 5, 40};  // 4, 1 and 8 sheets
  Sheet(1, 2, 20, 50);
  Print->SetPrintZoom(200);
  Print->OnGetRecordCount = [](plat::TObject*, int& Count) { Count = 3; };
  Print->OnPrintRecord = [&](plat::TObject*, int Record) {
    Grid->SetRows(rowsOf[Record]);
    for (int r = 0; r < rowsOf[Record]; ++r) Grid->SetRowHeight(r, 20);
  };
  ASSERT_EQ(Print->GetPageCount(), 13);
  EXPECT_EQ(Print->GetPageList().back().Bottom, 40 * 40);
  int page = 2, count = 0;
  Print->InitRecord(page, count);
  EXPECT_EQ(count, 4);
  ASSERT_EQ(Print->GetPageList().size(), 4u);
  EXPECT_EQ(Print->GetPageList().back().Bottom, 20 * 40);
}

TEST_F(PaginationTest, CancellingLeavesPaginationDue) {
  Sheet(100, 2, 20, 50);
  Paper(100, 60);
  Grid->OnGetPageBreak = [&](plat::TObject*, int Row, bool&) {
    if (Row == 50) Print->Terminated = true;
  };
  Print->GetPageCount();
  Print->Terminated = false;
  Grid->OnGetPageBreak = nullptr;
  EXPECT_EQ(Print->GetPageCount(), 10) << "paginated again once no longer cancelled";
}

TEST_F(PaginationTest, ABreakHandlerThatClearsTheGridEndsTheCut) {
  Sheet(30, 2, 20, 50);
  Grid->OnGetPageBreak = [&](plat::TObject*, int Row, bool&) {
    if (Row == 3) Grid->Clear();
  };
  EXPECT_TRUE(Cut(1000, 100).empty());
}

// Random sheets: hidden and zero-sized rows and columns, forced breaks,
// repeated rows and columns. Every stop advances, the pages tile the body,
// and a row or column no larger than its page is never cut.
TEST_F(PaginationTest, RandomSheetsKeepThePageInvariants) {
  std::mt19937 rng(20261213);
  for (int round = 0; round < 60; ++round) {
    const int rows = 1 + int(rng() % 60), cols = 1 + int(rng() % 12);
    Resize(rows, cols);
    for (int r = 0; r < rows; ++r) Grid->SetRowHeight(r, rng() % 7 == 0 ? 0 : 5 + int(rng() % 90));
    for (int c = 0; c < cols; ++c) Grid->SetColWidth(c, rng() % 7 == 0 ? 0 : 5 + int(rng() % 150));
    std::vector<bool> forced(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) forced[size_t(r)] = rng() % 9 == 0;
    Grid->OnGetPageBreak = [&](plat::TObject*, int Row, bool& Break) { Break = forced[size_t(Row)]; };
    Print->SetTitleRows(0);
    Print->SetTitleColumns(0);
    const bool generous = rng() % 2;
    Print->SetHorzSpaceToBreak(generous ? 1 << 30 : int(rng() % 300));
    Print->SetVertSpaceToBreak(generous ? 1 << 30 : int(rng() % 300));
    const int PW = 20 + int(rng() % 300), PH = 20 + int(rng() % 300);
    std::vector<TRect> pages;
    try {
      Print->GetVeltGridPages(pages, TRect(0, 0, PW, PH));
    } catch (const plat::Exception&) {
      continue;
    }
    if (Grid->GetInnerPrintWidth() == 0 || Grid->GetInnerPrintHeight() == 0) {
      EXPECT_TRUE(pages.empty());
      continue;
    }
    ASSERT_FALSE(pages.empty()) << round;
    const int across = Print->GetHorzPages(), down = Print->GetVertPages();
    ASSERT_EQ(size_t(across) * size_t(down), pages.size());
    const auto x = X(pages), y = Y(pages);
    for (size_t i = 1; i < x.size(); ++i) ASSERT_GT(x[i], x[i - 1]) << round;
    for (size_t i = 1; i < y.size(); ++i) ASSERT_GT(y[i], y[i - 1]) << round;
    EXPECT_EQ(x.front(), 0);
    EXPECT_EQ(y.front(), 0);
    EXPECT_EQ(x.back(), Grid->GetInnerPrintWidth());
    EXPECT_EQ(y.back(), Grid->GetInnerPrintHeight());
    for (int v = 0; v < down; ++v)
      for (int h = 0; h < across; ++h) {
        const TRect& p = pages[size_t(v * across + h)];
        EXPECT_EQ(p.Left, x[size_t(h)]);
        EXPECT_EQ(p.Top, y[size_t(v)]);
        EXPECT_LE(p.Width(), std::min(PW, Grid->GetInnerPrintWidth()));
        EXPECT_LE(p.Height(), std::min(PH, Grid->GetInnerPrintHeight()));
      }
    if (!generous) continue;
    // Each row (column) that fits a page lies on one band of pages.
    for (int r = 0; r < rows; ++r) {
      const TRect cell = Grid->GetCellPrintRect(r, 0);
      if (cell.Height() == 0 || cell.Height() > PH) continue;
      auto band = std::upper_bound(y.begin(), y.end(), cell.Top) - 1;
      EXPECT_LE(cell.Bottom, *(band + 1)) << "round " << round << " row " << r;
    }
    for (int c = 0; c < cols; ++c) {
      const TRect cell = Grid->GetCellPrintRect(0, c);
      if (cell.Width() == 0 || cell.Width() > PW) continue;
      auto band = std::upper_bound(x.begin(), x.end(), cell.Left) - 1;
      EXPECT_LE(cell.Right, *(band + 1)) << "round " << round << " col " << c;
    }
  }
}

// A million rows at a print zoom of 150 %, with two title rows and two page
// columns: every band after the first holds two rows fewer, the bands tile
// the rows to the last, and the cells of the last sheet's window are found.
TEST_F(PaginationTest, AMillionRowsPaginateWithTitleRowsAndPageColumns) {
  const int N = 1000000;
  Grid->BeginUpdate();
  Resize(N, 4);
  for (int c = 0; c < 4; ++c) Grid->SetColWidth(c, 50);
  Grid->EndUpdate();
  Paper(210, 297);
  Print->SetPrintZoom(150);
  Print->SetTitleRows(2);
  Print->SetPageColumns(2);
  const int sheets = Print->GetPageCount();
  const auto& pages = Print->GetPageList();
  const int z = Grid->GetCellPrintRect(0, 0).Height();
  ASSERT_EQ(z, int(std::lround(Grid->GetDefaultRowHeight() * 1.5)));
  ASSERT_EQ(Print->GetHorzPages(), 1);
  const int first = pages[0].Height() / z, later = first - 2;  // rows of a page
  ASSERT_EQ(pages[0].Height(), first * z);
  const int bands = 1 + (N - first + later - 1) / later;
  ASSERT_EQ(int(pages.size()), bands);
  EXPECT_EQ(sheets, (bands + 1) / 2);
  for (size_t i = 1; i < pages.size(); ++i) {
    ASSERT_EQ(pages[i].Top, pages[i - 1].Bottom) << i;
    if (i + 1 < pages.size()) {
      ASSERT_EQ(pages[i].Height(), later * z) << i;
    }
  }
  EXPECT_EQ(pages.back().Bottom, N * z);
  EXPECT_EQ(Print->GetTitleList().front().Height(), 2 * z);
  const TRect& last = pages.back();
  const TCellArea a = Print->CalPrintViewRegion(last.Width(), last.Height(), last.Left, last.Top);
  EXPECT_EQ(a.Row1, last.Top / z);
  EXPECT_EQ(a.Row2, N - 1);
}

TEST_F(PaginationTest, CellsOfAPageWindow) {
  Sheet(100, 10, 20, 50);
  const TCellArea a = Print->CalPrintViewRegion(120, 70, 75, 30);
  EXPECT_EQ(a.Row1, 1);
  EXPECT_EQ(a.Col1, 1);
  EXPECT_EQ(a.Row2, 4);
  EXPECT_EQ(a.Col2, 3);
}

}  // namespace
}  // namespace velt::testing
