// Pagination: the grid's print area cut into page rectangles, the strips of
// the repeated rows and columns, and the page map of record mode.

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "foundation/FatExp.h"
#include "foundation/Veltconsts.h"
#include "platform/graphics/Bitmap.h"
#include "print/PrintStand.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt {

using plat::TRect;

namespace {
[[noreturn]] void AreaTooSmall() { throw plat::Exception(SPrintableAreaSmall()); }

// A row's bottom edge and whether a page is forced to start before the row.
struct RowEdge {
  int Height;
  bool ToBreak;
};

// The stops of a cut along one axis: X[0] = 0, then each page's far side.
// Append applies the adjustments that follow each new stop.
struct Stops {
  std::vector<int> V{0};
  int Last() const { return V.back(); }
};
}  // namespace

// ---- Band heights (screen pixels at scale 1, at the print zoom) ----

int TVeltPrint::BandTextHeight(plat::TFont* Font, const plat::UnicodeString& Text) const {
  if (Text.empty()) return 0;
  plat::TBitmap bmp;
  bmp.SetSize(1, 1);
  plat::TCanvas* c = bmp.GetCanvas();
  c->GetFont()->Assign(Font);
  c->GetFont()->SetPixelsPerInch(plat::ScreenPixelsPerInch);
  // Band texts are drawn in the zoomed font: measured in it too.
  const int zoom = FVeltGrid ? FVeltGrid->GetPrintZoom() : FPrintZoom;
  if (zoom != 100) c->GetFont()->SetHandle(CreateZoomFont(c, c->GetFont(), zoom));
  plat::TRect r(0, 0, 0, 0);
  plat::UnicodeString t = Text;
  c->TextRect(r, t, plat::TTextFormat{plat::tfCalcRect, plat::tfNoPrefix});
  return r.Height();
}

int TVeltPrint::GetTitleHeight() const {
  if (FTitle->GetText().empty()) return 0;
  return BandTextHeight(FTitle->GetFont(), FTitle->GetText()) + 10;
}

int TVeltPrint::GetPageHeaderHeight() const {
  const TPageHeaderParams& h = *FPageHeader;
  if (h.GetText().empty() && h.GetLeftText().empty() && h.GetMiddleText().empty() && h.GetRightText().empty())
    return 0;
  int detail = std::max({BandTextHeight(h.GetDetailFont(), h.GetLeftText()),
                         BandTextHeight(h.GetDetailFont(), h.GetMiddleText()),
                         BandTextHeight(h.GetDetailFont(), h.GetRightText())});
  const int title = BandTextHeight(h.GetFont(), h.GetText());
  return detail + 10 + (title < 1 ? 0 : title + 10);
}

namespace {
int ThreeTexts(const TFooterParams& f, int Extra, const std::function<int(plat::TFont*, const plat::UnicodeString&)>& H) {
  if (f.GetLeftText().empty() && f.GetMiddleText().empty() && f.GetRightText().empty()) return 0;
  return std::max({H(f.GetFont(), f.GetLeftText()), H(f.GetFont(), f.GetMiddleText()),
                   H(f.GetFont(), f.GetRightText())}) +
         Extra;
}
}  // namespace

int TVeltPrint::GetFooterHeight() const {
  return ThreeTexts(*FFooter, 20, [this](plat::TFont* F, const plat::UnicodeString& T) { return BandTextHeight(F, T); });
}
int TVeltPrint::GetSummayHeight() const {
  return ThreeTexts(*FSummary, 10, [this](plat::TFont* F, const plat::UnicodeString& T) { return BandTextHeight(F, T); });
}
int TVeltPrint::GetPageFooterHeight() const {
  return ThreeTexts(*FPageFooter, 10,
                    [this](plat::TFont* F, const plat::UnicodeString& T) { return BandTextHeight(F, T); });
}

// ---- Page size ----

void TVeltPrint::ClampCounts(int& TitleRows, int& FooterRows, int& TitleColumns, int& FooterColumns) const {
  const int rows = FVeltGrid ? FVeltGrid->GetRows() : 0, cols = FVeltGrid ? FVeltGrid->GetCols() : 0;
  TitleRows = std::clamp(FTitleRows, 0, std::max(rows, 0));
  FooterRows = std::clamp(FFooterRows, 0, std::max(rows, 0));
  TitleColumns = std::clamp(FTitleColumns, 0, std::max(cols, 0));
  FooterColumns = std::clamp(FFooterColumns, 0, std::max(cols, 0));
}

TVeltPrint::TSheetMargins TVeltPrint::SheetMargins() const {
  const double perX = PrinterPixelsPer100mmX() / 100.0, perY = PrinterPixelsPer100mmY() / 100.0;
  const double offX = PrinterOffsetX(), offY = PrinterOffsetY();
  // In doubles: absurd margins give no area instead of overflowing.
  auto px = [](double Per, int MM, double Edge) { return std::max(RoundHalfAway(Per * MM), Edge); };
  return TSheetMargins{px(perX, FPageMargins->GetLeft(), offX), px(perY, FPageMargins->GetTop(), offY),
                       px(perX, FPageMargins->GetRight(), offX), px(perY, FPageMargins->GetBottom(), offY)};
}

TRect TVeltPrint::PrintPageRect(int, int, int, int) {
  const int pageColumns = std::max(FPageColumns, 1);
  const double perX = PrinterPixelsPer100mmX() / 100.0;
  // Exactly the area the printed page draws into.
  const TSheetMargins m = SheetMargins();
  const double gap = RoundHalfAway(perX * 5);
  const double width = std::trunc((PrinterWidth() - m.Left - m.Right - (pageColumns - 1) * gap) / pageColumns);
  const double height = PrinterHeight() - m.Top - m.Bottom;
  if (width < 1 || height < 1) AreaTooSmall();
  // Bands are measured at scale 1, whatever page is being drawn.
  double bands = GetTitleHeight() + GetPageHeaderHeight() + GetFooterHeight() + GetSummayHeight() +
                 GetPageFooterHeight();
  if (FVeltGrid && FVeltGrid->GetGridType() == gtGrid) bands += FVeltGrid->GetPrintTitleHeight();
  plat::HDC dc = ConvertDC();
  const double sx = ScalX(dc), sy = ScalY(dc);
  const double w = RoundHalfAway(width / sx);
  const double h = RoundHalfAway((height - RoundHalfAway(sy * bands)) / sy);
  if (w < 1 || h < 1 || w > 1e9 || h > 1e9) AreaTooSmall();
  return TRect(0, 0, int(w), int(h));
}

TVeltPrint::TCutSize TVeltPrint::GridPrintSize() const {
  return FVeltGrid ? TCutSize{FVeltGrid->GetInnerPrintWidth(), FVeltGrid->GetInnerPrintHeight()} : TCutSize{};
}

namespace {
// The first row (column) of N whose far edge reaches At, and its edges.
template <class Edges>
bool FindStop(int N, int At, const Edges& EdgesOf, int& Index, int& Near, int& Far) {
  int lo = 0, hi = N;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (EdgesOf(mid).second >= At) hi = mid;
    else lo = mid + 1;
  }
  if (lo >= N) return false;
  Index = lo;
  std::tie(Near, Far) = EdgesOf(lo);
  return true;
}
}  // namespace

void TVeltPrint::RecordCutStops() {
  FRowStops.clear(), FColStops.clear();
  if (!FVeltGrid) return;
  const TCustomVeltGrid& g = *FVeltGrid;
  std::vector<int> ys, xs;
  ys.reserve(PageList.size() * 2 + 4), xs.reserve(PageList.size() * 2 + 4);
  for (const TRect& p : PageList) ys.push_back(p.Top), ys.push_back(p.Bottom), xs.push_back(p.Left), xs.push_back(p.Right);
  for (const TRect& t : TitleList) ys.push_back(t.Bottom);
  for (const TRect& f : FooterList) ys.push_back(f.Top), ys.push_back(f.Bottom);
  for (const TRect& t : TitleColumnList) xs.push_back(t.Right);
  for (const TRect& f : FooterColumnList) xs.push_back(f.Left), xs.push_back(f.Right);
  auto take = [](std::vector<int>& At, int N, const auto& EdgesOf, std::vector<TCutStop>& Out) {
    std::sort(At.begin(), At.end());
    At.erase(std::unique(At.begin(), At.end()), At.end());
    for (int a : At) {
      TCutStop s{a, 0, 0, 0};
      if (a > 0 && FindStop(N, a, EdgesOf, s.Index, s.Near, s.Far)) Out.push_back(s);
    }
  };
  take(ys, g.GetRows(), [&g](int r) { const TRect c = g.GetCellPrintRect(r, 0); return std::pair(c.Top, c.Bottom); },
       FRowStops);
  take(xs, g.GetCols(), [&g](int c) { const TRect e = g.GetCellPrintRect(0, c); return std::pair(e.Left, e.Right); },
       FColStops);
}

void TVeltPrint::CheckCutSize(int FirstPage, int Count) const {
  if (!FInPrint || !FVeltGrid) return;
  auto refuse = [] {
    throw plat::EInvalidOperation(u"The grid's rows or columns changed size while the report printed");
  };
  if (GridPrintSize() != FCutSize) refuse();
  const TCustomVeltGrid& g = *FVeltGrid;
  const int rows = g.GetRows(), cols = g.GetCols();
  // A side still falls where it fell when the row (column) that held it
  // still has the edges it had: every row keeps its side of it.
  auto stands = [](const std::vector<TCutStop>& Stops, int At, int N, const auto& EdgesOf) {
    const auto it = std::lower_bound(Stops.begin(), Stops.end(), At,
                                     [](const TCutStop& s, int v) { return s.At < v; });
    if (it == Stops.end() || it->At != At) return true;  // a side the cut took down as none (the grid's start)
    if (it->Index >= N) return false;
    const auto [nearEdge, farEdge] = EdgesOf(it->Index);
    return nearEdge == it->Near && farEdge == it->Far;
  };
  auto rowEdges = [&g](int r) { const TRect c = g.GetCellPrintRect(r, 0); return std::pair(c.Top, c.Bottom); };
  auto colEdges = [&g](int c) { const TRect e = g.GetCellPrintRect(0, c); return std::pair(e.Left, e.Right); };
  auto row = [&](int At) { if (!stands(FRowStops, At, rows, rowEdges)) refuse(); };
  auto col = [&](int At) { if (!stands(FColStops, At, cols, colEdges)) refuse(); };
  for (int i = std::max(FirstPage, 0); i < FirstPage + Count && i < int(PageList.size()); ++i) {
    const TRect& p = PageList[size_t(i)];
    row(p.Top), row(p.Bottom), col(p.Left), col(p.Right);
  }
  if (!TitleList.empty()) row(TitleList.front().Bottom);
  if (!FooterList.empty()) row(FooterList.front().Top), row(FooterList.front().Bottom);
  if (!TitleColumnList.empty()) col(TitleColumnList.front().Right);
  if (!FooterColumnList.empty()) col(FooterColumnList.front().Left), col(FooterColumnList.front().Right);
}

int TVeltPrint::CutRecord(int TitleRows, int FooterRows, int TitleColumns, int FooterColumns) {
  PageList.clear();
  FCutSize = GridPrintSize();  // before the cut's handlers
  const TRect page = PrintPageRect(TitleRows, FooterRows, TitleColumns, FooterColumns);
  FCutPageRect = page;
  return GetVeltGridPages(PageList, page);
}

std::vector<int> TVeltPrint::RecordPages() const {
  std::vector<int> pages;
  for (const TPageRecordInfo& i : FPageRecordInfo)
    if (i.PageNo == 1) pages.push_back(i.PageCount);
  return pages;
}

// ---- The page count ----

int TVeltPrint::GetPageCount() {
  if (FPageColumns < 1) FPageColumns = 1;
  if (!First) return FPageCount;
  // A handler of the job asked for a new layout: the pages printed so far
  // and those to come would not fit together.
  if (FJobPaginated) throw plat::EInvalidOperation(u"The report's layout cannot change while it prints");
  // A handler of this very cut asked for the pages again (a preview opened
  // from a record's handler): a second cut would reset the count and the
  // page map that this one goes on adding to. It gets the pages counted so
  // far and waits: the layout stays due, and the next read cuts anew.
  if (FCutting) return FPageCount;
  // Its handlers may free the report or the grid: the cut ends there
  // (EPrintObjectGone goes to the operation under way, or the caller).
  const TPrintStand stand(this);
  const std::shared_ptr<const bool> alive = FAlive;
  First = false;
  FCutting = true;
  struct Cutting {
    TVeltPrint* P;
    const std::shared_ptr<const bool>& Alive;
    ~Cutting() {
      if (*Alive) P->FCutting = false;
    }
  } cutting{this, alive};
  try {
    SettingPrinter();
    FPageCount = 0;
    FPageRecordInfo.clear();
    FCurrRecordIndex = -1;
    PageList.clear();
    int recordCount = 1;
    const bool records = IsRecordMode();
    if (records) {
      OnGetRecordCount(this, recordCount);
      TPrintStand::Check();
    }
    int tr = 0, fr = 0, tc = 0, fc = 0;
    for (int r = 0; r < recordCount; ++r) {
      if (records) {
        OnPrintRecord(this, r);
        TPrintStand::Check();
      }
      ClampCounts(tr, fr, tc, fc);  // read again: the handler may have changed the grid
      CutRecord(tr, fr, tc, fc);
      if (Terminated) {
        First = true;
        return FPageCount;
      }
      const int sheets = int((PageList.size() + size_t(FPageColumns) - 1) / size_t(FPageColumns));
      for (int p = 0; p < sheets; ++p) FPageRecordInfo.push_back(TPageRecordInfo{r, p + 1, sheets});
      FPageCount += sheets;
    }
    BuildStrips(tr, fr, tc, fc);
    RecordCutStops();
    if (Terminated) First = true;
    // Counted again while a record report prints (a handler asked for a
    // new layout): the pages printed so far were cut to the job's count
    // and page rectangle, and those to come must be too.
    if (FRecordJob && !Terminated && (FCutPageRect != FJobPageRect || RecordPages() != FJobRecordPages)) {
      First = true;
      throw plat::EInvalidOperation(u"The report's layout cannot change while it prints");
    }
    return FPageCount;
  } catch (const EPrintObjectGone&) {
    throw;  // the report may have gone: nothing of it is touched
  } catch (...) {
    First = true;
    throw;
  }
}

void TVeltPrint::BuildStrips(int TitleRows, int FooterRows, int TitleColumns, int FooterColumns) {
  TitleList.clear(), FooterList.clear(), TitleColumnList.clear(), FooterColumnList.clear();
  if (!FVeltGrid || PageList.empty()) return;
  TCustomVeltGrid& g = *FVeltGrid;
  const int rows = g.GetRows(), cols = g.GetCols();
  const size_t across = size_t(std::max(HorzPages, 0)), down = size_t(std::max(VertPages, 0));
  // Title rows or columns that make up the whole grid repeat nowhere (see the cut).
  if (TitleRows > 0 && g.GetCellPrintRect(TitleRows - 1, 0).Bottom < g.GetInnerPrintHeight()) {
    const int h = g.GetCellPrintRect(TitleRows - 1, 0).Bottom - g.GetCellPrintRect(0, 0).Top;
    for (size_t i = 0; i < across && i < PageList.size() && !Terminated; ++i) {
      const TRect& p = PageList[i];
      TitleList.emplace_back(p.Left, p.Top, p.Right, p.Top + h);
    }
  }
  if (FooterRows > 0) {
    const int t = g.GetCellPrintRect(rows - FooterRows, 0).Top, h = g.GetCellPrintRect(rows - 1, 0).Bottom - t;
    for (size_t i = PageList.size() - std::min(across, PageList.size()); i < PageList.size() && !Terminated; ++i)
      FooterList.emplace_back(PageList[i].Left, t, PageList[i].Right, t + h);
  }
  if (TitleColumns > 0 && g.GetCellPrintRect(0, TitleColumns - 1).Right < g.GetInnerPrintWidth()) {
    const int w = g.GetCellPrintRect(0, TitleColumns - 1).Right - g.GetCellPrintRect(0, 0).Left;
    for (size_t v = 0; v < down && v * across < PageList.size() && !Terminated; ++v) {
      const TRect& p = PageList[v * across];
      TitleColumnList.emplace_back(p.Left, p.Top, p.Left + w, p.Bottom);
    }
  }
  if (FooterColumns > 0) {
    const int l = g.GetCellPrintRect(0, cols - FooterColumns).Left, w = g.GetCellPrintRect(0, cols - 1).Right - l;
    for (size_t v = 0; v < down && (v + 1) * across - 1 < PageList.size() && !Terminated; ++v) {
      const TRect& p = PageList[(v + 1) * across - 1];
      FooterColumnList.emplace_back(l, p.Top, l + w, p.Bottom);
    }
  }
}

// ---- Cutting ----

namespace {
// Horizontal stops over the column edges. A break that would not move past
// the last stop cuts at the page side instead, so every stop advances.
std::vector<int> CutColumns(const std::vector<int>& Edge, int PW, int TC, int TitleColumns, int SpaceToBreak,
                            const bool& Terminated) {
  Stops x;
  int pos = PW;
  auto append = [&](int v) {
    if (v <= x.Last()) v = x.Last() + PW;
    x.V.push_back(v);
    if (TitleColumns > 0 && x.V.size() == 2) PW -= TC;
    pos = x.Last() + PW;
  };
  const size_t n = Edge.size();
  bool tail = false;
  for (size_t i = 0; i < n && !Terminated;) {
    const int e = Edge[i];
    if (pos < e) {
      if (i == 0) append(pos);
      else if (pos - Edge[i - 1] > SpaceToBreak) append(x.Last() + PW);
      else append(Edge[i - 1]);
      if (i == n - 1) {
        tail = true;
        break;
      }
      if (pos >= e) ++i;
    } else if (pos == e) {
      append(pos);
      ++i;
    } else {
      if (i == n - 1) {
        tail = true;
        break;
      }
      ++i;
    }
  }
  if (tail && n > 0)
    while (Edge[n - 1] - x.Last() > 0 && !Terminated) append(x.Last() + PW);
  return std::move(x.V);
}

// Vertical stops over the row edges, with forced breaks, the title rows'
// height taken off every page after the first and the report title's band
// given back to the sheets after the first.
std::vector<int> CutRows(const std::vector<RowEdge>& Edge, int PH, int TR, int TitleRows, int TitleBand,
                         int PageColumns, int SpaceToBreak, const bool& Terminated) {
  Stops y;
  int pos = PH;
  auto adjust = [&] {
    if (TitleRows > 0 && y.V.size() == 2) PH -= TR;
    if (y.V.size() == size_t(PageColumns) + 1) PH += TitleBand;
    pos = y.Last() + PH;
  };
  auto append = [&](int v) {
    if (v <= y.Last()) v = y.Last() + PH;
    y.V.push_back(v);
    adjust();
  };
  const size_t n = Edge.size();
  size_t lastBreakRow = 0;
  bool tail = false;
  for (size_t i = 0; i < n && !Terminated;) {
    const int e = Edge[i].Height;
    if (Edge[i].ToBreak && i != lastBreakRow) {
      if (Edge[i - 1].Height > y.Last()) append(Edge[i - 1].Height);  // none at a page's start
      lastBreakRow = i;
      continue;
    }
    if (pos < e) {
      if (i == 0) append(pos);
      else if (pos - Edge[i - 1].Height > SpaceToBreak) append(y.Last() + PH);
      else append(Edge[i - 1].Height);
      lastBreakRow = i;
      // A row taller than a page is sliced.
      while (e - y.Last() >= PH && !Terminated) append(y.Last() + PH);
      if (i == n - 1) {
        if (e - y.Last() > 0) append(y.Last() + PH);
        break;
      }
      ++i;
    } else if (pos == e) {
      append(pos);
      lastBreakRow = i + 1;
      ++i;
    } else {
      if (i == n - 1) {
        tail = true;
        break;
      }
      ++i;
    }
  }
  if (tail && n > 0)
    while (Edge[n - 1].Height - y.Last() > 0 && !Terminated) append(y.Last() + PH);
  return std::move(y.V);
}
}  // namespace

int TVeltPrint::GetVeltGridPages(std::vector<TRect>& List, const TRect& PageRect) {
  List.clear();
  HorzPages = VertPages = 0;
  if (!FVeltGrid) return 0;
  int PW = PageRect.Width(), PH = PageRect.Height();
  if (PW < 1 || PH < 1) AreaTooSmall();
  TCustomVeltGrid* g = FVeltGrid;
  const int rows = g->GetRows(), cols = g->GetCols();
  if (rows < 1 || cols < 1) return 0;  // an empty grid prints no pages
  int tr = 0, fr = 0, tc = 0, fc = 0;
  ClampCounts(tr, fr, tc, fc);
  const int titleBand = GetTitleHeight();
  const int pageW = PW, pageH = PH;
  PW = std::min(PW, g->GetInnerPrintWidth());
  PH = std::min(PH, g->GetInnerPrintHeight());
  if (PW < 1 || PH < 1) {
    // Cells the print zoom shrank to nothing would print nowhere: refused.
    if (g->GetInnerWidth() > 0 && g->GetInnerHeight() > 0) AreaTooSmall();
    return 0;  // nothing of the grid has a size
  }
  auto rowRect = [g](int r) { return g->GetCellPrintRect(r, 0); };
  auto colRect = [g](int c) { return g->GetCellPrintRect(0, c); };
  // Title rows (columns) that make up the whole grid and fit on the page
  // (a heading without a body) have nothing to repeat over: a page of its own.
  if (tr >= 1 && fr == 0 && rowRect(tr - 1).Bottom >= PH && rowRect(tr - 1).Bottom < pageH) tr = 0;
  if (tc >= 1 && fc == 0 && colRect(tc - 1).Right >= PW && colRect(tc - 1).Right < pageW) tc = 0;
  const int TR = tr >= 1 ? rowRect(tr - 1).Bottom : 0;
  if (TR >= PH) throw plat::Exception(u"The total row height specified by the \"TitleRows\" property is too High");
  const int FR = fr >= 1 ? rowRect(rows - 1).Bottom - rowRect(rows - fr).Top : 0;
  if (FR >= PH) throw plat::Exception(u"The total row height specified by the \"FooterRows\" property is too High");
  if (FR + TR >= PH)
    throw plat::Exception(u"The total row height specified by the \"TitleRows\" and \"FooterRows\" property is too High");
  PH -= FR;
  const int TC = tc >= 1 ? colRect(tc - 1).Right : 0;
  if (TC >= PW)
    throw plat::Exception(u"The total column width specified by the \"TitleColumns\" property is too long");
  const int FC = fc >= 1 ? colRect(cols - 1).Right - colRect(cols - fc).Left : 0;
  if (FC >= PW)
    throw plat::Exception(u"The total column width specified by the \"FooterColumns\" property is too long");
  if (FC + TC >= PW)
    throw plat::Exception(
        u"The total column width specified by the \"TitleColumns\" and \"FooterColumns\" property is too long");
  PW -= FC;
  const int bodyRows = rows - fr, bodyCols = cols - fc;

  std::vector<int> colEdges;
  colEdges.reserve(size_t(std::max(bodyCols, 0)));
  for (int k = 0; k < bodyCols; ++k) {
    if (Terminated) return First = true, 0;
    const int e = colRect(k).Right;
    if (k > 0 && e == colEdges.back()) continue;  // a hidden or empty column
    colEdges.push_back(e);
  }
  std::vector<RowEdge> rowEdges;
  rowEdges.reserve(size_t(std::max(bodyRows, 0)));
  bool carried = false;
  for (int r = 0; r < bodyRows; ++r) {
    if (Terminated) return First = true, 0;
    bool toBreak = false;
    if (r > 0 && g->OnGetPageBreak) {
      g->OnGetPageBreak(g, r, toBreak);
      TPrintStand::Check();
      // The handler may have freed or reshaped the grid: give up the cut.
      if (FVeltGrid != g || g->GetRows() != rows || g->GetCols() != cols) return First = true, 0;
    }
    const int e = rowRect(r).Bottom;
    if (r > 0 && e == rowEdges.back().Height) {
      carried = carried || toBreak;  // a hidden row's break goes to the next shown row
      continue;
    }
    rowEdges.push_back(RowEdge{e, toBreak || carried});
    carried = false;
  }
  if (colEdges.empty() || rowEdges.empty()) return 0;

  const std::vector<int> x = CutColumns(colEdges, PW, TC, tc, FHorzSpaceToBreak, Terminated);
  const std::vector<int> y =
      CutRows(rowEdges, PH, TR, tr, titleBand, std::max(FPageColumns, 1), FVertSpaceToBreak, Terminated);
  if (Terminated) return First = true, 0;
  const int right = g->GetInnerPrintWidth() - FC, bottom = g->GetInnerPrintHeight() - FR;
  HorzPages = int(x.size()) - 1;
  VertPages = int(y.size()) - 1;
  List.reserve(size_t(HorzPages) * size_t(VertPages));
  for (int v = 0; v < VertPages; ++v)
    for (int h = 0; h < HorzPages; ++h) {
      if (Terminated) return First = true, HorzPages;
      List.emplace_back(x[size_t(h)], y[size_t(v)], std::min(x[size_t(h) + 1], right),
                        std::min(y[size_t(v) + 1], bottom));
    }
  return HorzPages;
}

int TVeltPrint::GetPagesRect(std::vector<TRect>& List) {
  if (FPageColumns < 1) FPageColumns = 1;
  List.clear();
  int tr = 0, fr = 0, tc = 0, fc = 0;
  ClampCounts(tr, fr, tc, fc);
  SettingPrinter();
  // The same page size as the page count's; the printed layout stays as it was.
  const TRect page = PrintPageRect(tr, fr, tc, fc);
  const int across = HorzPages, down = VertPages;
  const int result = GetVeltGridPages(List, page);
  HorzPages = across, VertPages = down;
  return result;
}

void TVeltPrint::InitRecord(int& PageNo, int& PageCount) {
  if (!IsRecordMode() || PageNo < 1 || PageNo > int(FPageRecordInfo.size())) return;
  const TPageRecordInfo info = FPageRecordInfo[size_t(PageNo) - 1];
  PageNo = info.PageNo;
  PageCount = info.PageCount;
  if (info.Index == FCurrRecordIndex) return;
  FCurrRecordIndex = info.Index;
  OnPrintRecord(this, info.Index);
  TPrintStand::Check();
  int tr = 0, fr = 0, tc = 0, fc = 0;
  ClampCounts(tr, fr, tc, fc);
  CutRecord(tr, fr, tc, fc);
  // The job counted this record's sheets when it began: laid out to more
  // or fewer now, its rows would print twice or not at all.
  const int columns = std::max(FPageColumns, 1);
  if (FInPrint && int((PageList.size() + size_t(columns) - 1) / size_t(columns)) != info.PageCount)
    throw plat::EInvalidOperation(u"A record's pages changed while the report printed");
  BuildStrips(tr, fr, tc, fc);
  RecordCutStops();
}

TCellArea TVeltPrint::CalPrintViewRegion(int Width, int Height, int Left, int Top) const {
  TCellArea a;
  if (!FVeltGrid || FVeltGrid->GetRows() < 1 || FVeltGrid->GetCols() < 1) return a;
  const TCustomVeltGrid& g = *FVeltGrid;
  const int rows = g.GetRows(), cols = g.GetCols();
  auto firstWhere = [](int n, const auto& pred) {
    int lo = 0, hi = n;  // the first index in [lo, n) where pred holds, else n
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (pred(mid)) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  };
  const TCustomVeltGrid& gg = g;
  a.Row1 = std::min(firstWhere(rows, [&](int r) { return gg.GetCellPrintRect(r, 0).Bottom - Top > 0; }), rows - 1);
  a.Col1 = std::min(firstWhere(cols, [&](int c) { return gg.GetCellPrintRect(0, c).Right - Left > 0; }), cols - 1);
  const int r2 = firstWhere(rows, [&](int r) { return r >= a.Row1 && gg.GetCellPrintRect(r, 0).Bottom - Top >= Height; });
  const int c2 = firstWhere(cols, [&](int c) { return c >= a.Col1 && gg.GetCellPrintRect(0, c).Right - Left >= Width; });
  a.Row2 = std::min(r2, rows - 1);
  a.Col2 = std::min(c2, cols - 1);
  return a;
}

}  // namespace velt
