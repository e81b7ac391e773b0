// Pagination at a print zoom other than 100 % after the grid changed shape:
// rows and columns added, inserted, deleted, resized or hidden, before and
// after a first pagination. Page count, page rectangles and drawn pages must
// be those of a report laid out fresh at that zoom.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PrintFixture.h"
#include "grid/CellInfo.h"
#include "platform/graphics/Bitmap.h"
#include "support/Sanitized.h"

using namespace velt;
using namespace velt::testing;
using plat::TRect;

namespace {

// What one pagination gave: the count, the page rectangles and a digest of
// the first and last pages drawn at scale 1.
struct TLayout {
  int Pages = 0;
  std::vector<TRect> List;
  std::vector<std::uint64_t> Drawn;
};

std::uint64_t DrawDigest(TVeltPrint* Print, int PageNo) {
  const int W = 240, H = 240;
  plat::TBitmap Bmp;
  Bmp.SetSize(W, H);
  Bmp.GetCanvas()->GetBrush()->SetColor(plat::clWhite);
  Bmp.GetCanvas()->FillRect(TRect(0, 0, W, H));
  Print->DrawPage(PageNo, Bmp.GetCanvas(), TRect(0, 0, W, H));
  std::uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) h = (h ^ std::uint64_t(plat::ColorToRGB(Bmp.GetCanvas()->GetPixel(x, y)))) * 1099511628211ull;
  return h;
}

TLayout Paginate(TVeltPrint* Print, bool Draw) {
  Print->Init();
  TLayout L;
  L.Pages = Print->GetPageCount();
  L.List = Print->GetPageList();
  if (Draw && L.Pages > 0) {
    L.Drawn.push_back(DrawDigest(Print, 1));
    L.Drawn.push_back(DrawDigest(Print, L.Pages));
  }
  return L;
}

class PrintZoomTest : public PrintFixture {
 protected:
  // A small paper (about 227 x 227 pixels) so that every zoom cuts pages.
  void SmallPaper(TVeltPrint* P) {
    P->SetPageSize(plat::DMPAPER_USER);
    P->SetPageWidth(60);
    P->SetPageHeight(60);
    P->GetPageMargins()->SetLeft(0);
    P->GetPageMargins()->SetTop(0);
    P->GetPageMargins()->SetRight(0);
    P->GetPageMargins()->SetBottom(0);
  }
  void Texts(int Rows, int Cols) {
    for (int r = 0; r < Rows; ++r)
      for (int c = 0; c < Cols; ++c) Grid->Cells(r, c)->SetText(plat::IntToStr(r) + u":" + plat::IntToStr(c));
  }
  // The layout of a report made now, on the grid as it is, at Zoom: the
  // grid's zoomed sizes are rebuilt by moving its zoom away and back.
  TLayout Fresh(int Zoom, bool Draw) {
    auto* Ref = new TVeltPrint(Form);
    SmallPaper(Ref);
    Ref->SetPrintZoom(Zoom == 100 ? 150 : 100);
    Ref->SetVeltGrid(Grid);
    Ref->SetPrintZoom(Zoom);
    TLayout L = Paginate(Ref, Draw);
    delete Ref;
    Print->SetVeltGrid(Grid);
    return L;
  }
};

void ExpectSame(const TLayout& Got, const TLayout& Want, const std::string& What) {
  EXPECT_EQ(Got.Pages, Want.Pages) << What;
  EXPECT_EQ(Got.List, Want.List) << What;
  EXPECT_EQ(Got.Drawn, Want.Drawn) << What;
}

}  // namespace

TEST_F(PrintZoomTest, RowsSetAtAZoomedReportArePaginated) {
  // The report's zoom reaches the grid while it has no rows yet.
  Print->SetPrintZoom(80);
  SmallPaper(Print);
  Grid->SetCols(3);
  Grid->SetRows(5);
  const TLayout got = Paginate(Print, true);
  EXPECT_GT(got.Pages, 0);
  EXPECT_EQ(Grid->GetInnerPrintHeight(), 5 * int(std::lround(Grid->GetRowHeight(0) * 0.8)));
  ExpectSame(got, Fresh(80, true), "SetRows(5) at 80 %");
}

TEST_F(PrintZoomTest, EveryChangeOfShapeIsPaginatedAsAFreshReportAtEachZoom) {
  struct Change {
    const char* Name;
    std::function<void(TVeltGrid*)> Apply;
  } changes[] = {
      {"SetRows fewer", [](TVeltGrid* g) { g->SetRows(5); }},
      {"SetRows more", [](TVeltGrid* g) { g->SetRows(20); }},
      {"SetCols fewer", [](TVeltGrid* g) { g->SetCols(2); }},
      {"SetCols more", [](TVeltGrid* g) { g->SetCols(7); }},
      {"InsertRow", [](TVeltGrid* g) { g->InsertRow(3, 2, false); }},
      {"DeleteRow", [](TVeltGrid* g) { g->DeleteRow(1); }},
      {"delete then insert (same count)",
       [](TVeltGrid* g) {
         g->DeleteRow(0);
         g->InsertRow(4, 1, false);
         g->SetRowHeight(4, 70);
       }},
      {"InsertCol and DeleteCol", [](TVeltGrid* g) { g->InsertCol(1, 2), g->DeleteCol(0); }},
      {"row height", [](TVeltGrid* g) { g->SetRowHeight(2, 95); }},
      {"column width", [](TVeltGrid* g) { g->SetColWidth(1, 155); }},
      {"hide a row", [](TVeltGrid* g) { g->SetRowVisible(4, false); }},
      {"hide a column", [](TVeltGrid* g) { g->SetColVisible(2, false); }},
      {"heights in an update block",
       [](TVeltGrid* g) {
         g->BeginUpdate();
         for (int r = 0; r < g->GetRows(); r += 2) g->SetRowHeight(r, 41);
         g->EndUpdate();
       }},
  };
  // Under the sanitizer the two extreme zooms alone: each case costs it
  // a second or more and the middle ones reach no other code.
  std::vector<int> zooms = {10, 80, 100, 150, 1000};
  if (test_support::Sanitized) zooms = {10, 1000};
  for (int zoom : zooms) {
    for (bool paginatedBefore : {false, true}) {
      for (const Change& c : changes) {
        const std::string what =
            std::string(c.Name) + " at " + std::to_string(zoom) + (paginatedBefore ? " % after a pagination" : " %");
        Resize(0, 0);  // nothing hidden or resized is left from the last case
        Resize(12, 4);
        for (int r = 0; r < 12; ++r) Grid->SetRowHeight(r, 30);
        for (int col = 0; col < 4; ++col) Grid->SetColWidth(col, 70);
        Texts(12, 4);
        SmallPaper(Print);
        Print->SetPrintZoom(zoom);
        if (paginatedBefore) {
          ASSERT_GT(Paginate(Print, false).Pages, 0) << what;
        }
        c.Apply(Grid);
        const TLayout got = Paginate(Print, true);
        ASSERT_GT(got.Pages, 0) << what;
        ExpectSame(got, Fresh(zoom, true), what);
        if (HasFailure()) return;
      }
    }
  }
}

TEST_F(PrintZoomTest, AMillionRowsAtAZoomFollowChangesAndKeepTheirPrintSize) {
  Resize(1000000, 3);
  SmallPaper(Print);
  Print->SetPrintZoom(80);
  const int h = int(std::lround(Grid->GetRowHeight(0) * 0.8));
  EXPECT_EQ(Grid->GetInnerPrintHeight(), 1000000 * h);
  const int before = Paginate(Print, false).Pages;
  ASSERT_GT(before, 0);
  // Many changes in a row cost one rebuild on the next read, not one each.
  for (int r = 0; r < 2000; ++r) Grid->SetRowHeight(999999 - r, 0 == r % 2 ? 50 : Grid->GetRowHeight(0));
  Grid->SetRowVisible(10, false);
  Grid->InsertRow(500000, 3, false);
  Grid->DeleteRow(0);
  const int changed = 1000 * (40 - h) - h + 2 * h;
  EXPECT_EQ(Grid->GetInnerPrintHeight(), 1000000 * h + changed);
  EXPECT_EQ(Grid->GetCellPrintRect(Grid->GetRows() - 1, 0).Bottom, Grid->GetInnerPrintHeight());
  const TLayout got = Paginate(Print, false);
  EXPECT_GT(got.Pages, before);
  const TLayout want = Fresh(80, false);
  EXPECT_EQ(got.Pages, want.Pages);
  EXPECT_EQ(got.List.back(), want.List.back());
}
