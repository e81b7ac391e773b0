// Page layout and drawing: the bands of a sheet with their page macros,
// the grid blocks of its page columns with the repeated title and footer
// strips, and the grid's column title bar.

#include <algorithm>
#include <cmath>

#include "foundation/GridDrawing.h"
#include "grid/CellInfo.h"
#include "grid/CellPaintInternal.h"
#include "grid/RivaZarov.h"
#include "grid/data/CellBlocks.h"
#include "platform/graphics/Bitmap.h"
#include "grid/GridEvents.h"
#include "platform/windows/Forms.h"
#include "print/PrintStand.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt {

using plat::TCanvas;
using plat::TRect;
using plat::UnicodeString;

namespace {
using TClip = paint::TClipScope;

unsigned AlignFormat(plat::TAlignment A) {
  return A == plat::taCenter ? plat::DT_CENTER : A == plat::taRightJustify ? plat::DT_RIGHT : plat::DT_LEFT;
}
}  // namespace

UnicodeString TVeltPrint::ReplaceText(const UnicodeString& Text, int PageNo, int OwnerPageNo, int OwnerPageCount) {
  return ReplacePageMacros(Text, PageNo, GetPageCount(), OwnerPageNo, OwnerPageCount);
}

void TVeltPrint::DrawBandText(TCanvas* Canvas, TBandType Type, int PageNo, int OwnerPageNo, int OwnerPageCount,
                              plat::TFont* Font, const UnicodeString& Text, const TRect& R, unsigned Format) {
  if (Text.empty()) return;
  UnicodeString text = Text;
  if (OnPrintText) {
    OnPrintText(this, PageNo, text);
    TPrintStand::Check();
  }
  text = ReplaceText(text, PageNo, OwnerPageNo, OwnerPageCount);
  bool handled = false;
  if (OnDrawTextBand) {
    OnDrawTextBand(this, Type, Canvas, text, R, handled);
    TPrintStand::Check();
  }
  if (handled || text.empty()) return;
  AssignFont(Canvas, Font, nullptr);
  if (!FColorPrinter) Canvas->GetFont()->SetColor(plat::clBlack);
  Canvas->GetBrush()->SetStyle(plat::bsClear);
  TRect r = R;
  Canvas->RequiredState(plat::TCanvasState{plat::csHandleValid, plat::csFontValid, plat::csBrushValid});
  VeltDrawText(Canvas->GetHandle(), text.c_str(), int(text.size()), &r, Format | plat::DT_NOPREFIX);
}

// The report's background picture at the print zoom, made once for as long
// as the picture and the zoom stay the same, before any page draws.
void TVeltPrint::RenderBackground() {
  plat::TPicture* picture = FVeltGrid->GetBackGround();
  if (!picture || !picture->GetGraphic() || picture->GetWidth() <= 0 || picture->GetHeight() <= 0) {
    FBackBmp.reset();
    return;
  }
  const int zoom = FVeltGrid->GetPrintZoom();
  const int w = std::max(RoundDevice(picture->GetWidth() * double(zoom) / 100.0), 1);
  const int h = std::max(RoundDevice(picture->GetHeight() * double(zoom) / 100.0), 1);
  if (FBackBmp && FBackBmp->GetWidth() == w && FBackBmp->GetHeight() == h && FBackReady &&
      FBackSource == picture->GetGraphic())
    return;
  FBackSource = picture->GetGraphic();
  if ((long long)w * h > 64LL * 1024 * 1024) {  // beyond any page: not printed
    FBackBmp.reset();
    return;
  }
  FBackBmp = std::make_unique<plat::TBitmap>();
  FBackBmp->SetSize(w, h);
  FBackBmp->GetCanvas()->StretchDraw(TRect(0, 0, w, h), picture->GetGraphic());
  FBackReady = true;
}

// The empty rows that fill the last sheet: a hidden grid shaped like the
// linked one, each row a copy of the last body row (through a cell block)
// with a white background, no text and the plain edit type. Nil when the
// grid has no body row or no default row height.
std::unique_ptr<TCustomVeltGrid> TVeltPrint::MakeFillGrid(int Rows) {
  TCustomVeltGrid* g = FVeltGrid;
  const int body = g->GetRows() - std::max(FFooterRows, 0) - 1;
  if (Rows < 1 || body < 0 || g->GetDefaultRowHeight() < 1) return nullptr;
  auto fill = std::make_unique<TVeltGrid>(nullptr);
  fill->SetVisible(false);
  fill->SetParent(g->GetParent());
  fill->BeginUpdate();
  fill->SetDefaultRowHeight(g->GetDefaultRowHeight());
  fill->SetCols(g->GetCols());
  fill->SetRows(Rows);
  for (int c = 0; c < g->GetCols(); ++c) fill->SetColWidth(c, g->GetColWidth(c));
  for (int r = 0; r < Rows; ++r) fill->SetRowHeight(r, g->GetDefaultRowHeight());
  plat::TMemoryStream block;
  TCellBlocks(*g).SaveCellsToStream(body, 0, 1, g->GetCols(), &block);
  TCellBlocks copies(*fill);
  for (int r = 0; r < Rows; ++r) {
    block.SetPosition(0);
    copies.LoadCellsFromStream(&block, r, 0, false, false);
    for (int c = 0; c < g->GetCols(); ++c)
      if (TCellInfo* cell = fill->PeekCell(r, c)) {
        cell->SetBackColor(plat::clWhite);
        cell->SetText(u"");
        cell->SetCellType(ctEdit);
      }
  }
  fill->EndUpdate();
  fill->SetPrintZoom(g->GetPrintZoom());
  return fill;
}

// How many fill rows fit in Free device pixels: counted with the height
// each row is drawn at (the default row at the print zoom, whole print
// pixels, then scaled), so that the rows never reach past Free. None when a
// row would take less than a device pixel.
int TVeltPrint::FillRowCount(int Free) const {
  const TCustomVeltGrid* g = FVeltGrid;
  const int zoom = g->GetPrintZoom();
  const int drh = g->GetDefaultRowHeight();
  const int printRow = zoom == 100 ? drh : std::max(TCustomVeltGrid::RoundToInt(double(drh) * zoom / 100.0), 1);
  const double rowH = printRow * ScaleY;
  if (printRow < 1 || rowH < 1 || Free <= rowH) return 0;
  long long rows = std::min<long long>((long long)(Free / rowH), 100000);
  while (rows > 0 && RoundDevice(double(rows) * printRow * ScaleY) > Free) --rows;
  return int(rows);
}

// Draws the fill grid's rows at Dest by making it the printer's grid for
// the time; the linked grid comes back on every path (unless a handler
// freed it, or the report).
void TVeltPrint::DrawFillRows(TCanvas* Canvas, TCustomVeltGrid* Fill, const TRect& Dest, int Left, int Width) {
  TCustomVeltGrid* linked = FVeltGrid;
  const std::shared_ptr<const bool> alive = FAlive, linkedAlive = linked->AliveToken();
  const TCellArea area = FPrintCellArea;
  FVeltGrid = Fill;
  auto restore = [&] {
    if (!*alive) return;
    FVeltGrid = *linkedAlive ? linked : nullptr;
    FPrintCellArea = area;
  };
  try {
    CopyRect(Canvas, Dest, TRect(Left, 0, Left + Width, Fill->GetInnerPrintHeight()), false);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  if (!*linkedAlive) throw EPrintObjectGone();
}

// Fills a band's background (with a colour printer only).
void TVeltPrint::FillBand(TCanvas* Canvas, const TRect& R, plat::TColor Color) {
  if (!FColorPrinter) return;
  Canvas->GetBrush()->SetStyle(plat::bsSolid);
  Canvas->GetBrush()->SetColor(Color);
  Canvas->FillRect(R);
}

// The report title (on a record's first sheet) and the page header, from
// Top down; returns the top of what follows.
int TVeltPrint::DrawHeadBands(const TBandPlace& B, int Top, int TitleH, int HeaderH) {
  TCanvas* Canvas = B.Canvas;
  if (TitleH >= 1 && B.OwnerPage == 1) {
    const TRect r(B.Left, Top, B.Right, Top + TitleH);
    FillBand(Canvas, r, FTitle->GetColor());
    DrawBandText(Canvas, btReportTitle, B.PageNo, B.OwnerPage, B.OwnerCount, FTitle->GetFont(), FTitle->GetText(), r,
                 AlignFormat(FTitle->GetAlign()));
    Top += TitleH;
  }
  if (HeaderH <= 0) return Top;
  const TRect r(B.Left, Top, B.Right, Top + HeaderH);
  FillBand(Canvas, r, FPageHeader->GetColor());
  TRect detail = r;
  if (!FPageHeader->GetText().empty()) {
    DrawBandText(Canvas, btPageHeader, B.PageNo, B.OwnerPage, B.OwnerCount, FPageHeader->GetFont(),
                 FPageHeader->GetText(), r, AlignFormat(FPageHeader->GetAlign()));
    detail.Top += RoundDevice((BandTextHeight(FPageHeader->GetFont(), FPageHeader->GetText()) + 10) * ScaleY);
  }
  plat::TFont* df = FPageHeader->GetDetailFont();
  DrawBandText(Canvas, btPageHeaderLeft, B.PageNo, B.OwnerPage, B.OwnerCount, df, FPageHeader->GetLeftText(), detail,
               plat::DT_LEFT);
  DrawBandText(Canvas, btPageHeaderMiddle, B.PageNo, B.OwnerPage, B.OwnerCount, df, FPageHeader->GetMiddleText(),
               detail, plat::DT_CENTER);
  DrawBandText(Canvas, btPageHeaderRight, B.PageNo, B.OwnerPage, B.OwnerCount, df, FPageHeader->GetRightText(), detail,
               plat::DT_RIGHT);
  return Top + HeaderH;
}

// The footer below the lowest block, the summary above the page footer,
// the page footer at the bottom of Rect: each with three texts.
void TVeltPrint::DrawFootBands(const TBandPlace& B, const TRect& Rect, int Lowest, int FooterH, int SummaryH,
                               int PageFooterH) {
  auto three = [&](TFooterParams* P, TBandType T0, const TRect& r) {
    FillBand(B.Canvas, r, P->GetColor());
    const unsigned v = plat::DT_SINGLELINE | plat::DT_VCENTER;
    const unsigned align[3] = {plat::DT_LEFT, plat::DT_CENTER, plat::DT_RIGHT};
    const UnicodeString* texts[3] = {&P->GetLeftText(), &P->GetMiddleText(), &P->GetRightText()};
    for (int i = 0; i < 3; ++i)
      DrawBandText(B.Canvas, TBandType(T0 + i), B.PageNo, B.OwnerPage, B.OwnerCount, P->GetFont(), *texts[i], r,
                   align[i] | v);
  };
  if (FooterH > 0) {
    const int t = Lowest + RoundDevice(10 * ScaleY);
    three(FFooter.get(), btFooterLeft, TRect(B.Left, t, B.Right, t + FooterH));
  }
  if (SummaryH > 0)
    three(FSummary.get(), btSummaryLeft,
          TRect(B.Left, Rect.Bottom - PageFooterH - SummaryH, B.Right, Rect.Bottom - PageFooterH));
  if (PageFooterH > 0)
    three(FPageFooter.get(), btPageFooterLeft, TRect(B.Left, Rect.Bottom - PageFooterH + 1, B.Right, Rect.Bottom));
}

void TVeltPrint::DrawPage(int PageNo, TCanvas* Canvas, const TRect& Rect) {
  plat::TReleaseHold hold;
  TPrintStand stand(this);
  stand.Run([&] { DrawSheet(PageNo, Canvas, Rect); });
}

void TVeltPrint::DrawSheet(int PageNo, TCanvas* Canvas, const TRect& Rect) {
  if (PageNo < 1 || !FVeltGrid || !Canvas || PageNo > GetPageCount()) return;
  TCustomVeltGrid* g = FVeltGrid;
  const int pageCount = GetPageCount();
  int ownerPage = PageNo, ownerCount = pageCount;
  InitRecord(ownerPage, ownerCount);
  if (OnBeforePrintPage) {
    OnBeforePrintPage(this, PageNo, pageCount);
    TPrintStand::Check();
  }
  if (FVeltGrid != g) return;
  // A job keeps the zoom it was paginated at, whatever a handler did to the grid.
  if (FInPrint && g->GetPrintZoom() != FPrintZoom) g->SetPrintZoom(FPrintZoom);
  // Rows or columns that changed size since the cut would print nowhere
  // or twice: the job ends with an error instead.
  CheckCutSize((ownerPage - 1) * std::max(FPageColumns, 1), std::max(FPageColumns, 1));
  // From here to the page's end the grid's rows and columns stay: the
  // structure edits the page's handlers ask for wait until it has ended.
  const TPaintScope scope(*g);
  if (PageNo == 1) FBackReady = false;  // a print starts: the picture may have changed
  RenderBackground();
  const double sx = ScaleX, sy = ScaleY;
  const int columns = std::max(FPageColumns, 1);
  const int first = (ownerPage - 1) * columns;
  const int gap = Printing ? XmmToPrinterPixel(5) : RoundDevice(XmmToScreenPixel(5) * sx);
  auto dy = [&](int v) { return RoundDevice(v * sy); };
  const int titleH = ownerPage <= HorzPages ? dy(GetTitleHeight()) : 0;
  const int headerH = dy(GetPageHeaderHeight());
  const int barH = g->GetGridType() == gtGrid ? dy(g->GetPrintTitleHeight()) : 0;
  const int footerH = dy(GetFooterHeight()), summaryH = dy(GetSummayHeight()), pageFooterH = dy(GetPageFooterHeight());
  const int footRowsH = FooterList.empty() ? 0 : dy(FooterList.front().Height());
  const int footColsW = FooterColumnList.empty() ? 0 : RoundDevice(FooterColumnList.front().Width() * sx);
  // The blocks of the sheet, in grid and device sizes.
  struct TBlock {
    int Index;
    TRect Page;
    int TitleW, TitleH;  // repeated title columns and rows, print space
    int Width, Height;   // device
  };
  const int across = std::max(HorzPages, 1);
  auto blockOf = [&](int index) {
    TBlock b{index, PageList[size_t(index)], 0, 0, 0, 0};
    const int band = index / across, pos = index % across;
    if (FTitleRows > 0 && index + 1 > across && !TitleList.empty()) b.TitleH = TitleList.front().Height();
    if (FTitleColumns >= 1 && pos != 0 && band < int(TitleColumnList.size())) b.TitleW = TitleColumnList[size_t(band)].Width();
    b.Width = RoundDevice((b.Page.Width() + b.TitleW) * sx) + footColsW;
    b.Height = RoundDevice((b.Page.Height() + b.TitleH) * sy) + footRowsH;
    return b;
  };
  // The blocks of a sheet: its pages that exist, one per page column.
  auto sheetOf = [&](int First) {
    std::vector<TBlock> sheet;
    for (int index = First; index < First + columns && index >= 0 && index < int(PageList.size()); ++index)
      sheet.push_back(blockOf(index));
    return sheet;
  };
  auto widthOf = [&](const std::vector<TBlock>& Sheet) {
    int w = 0;
    for (size_t k = 0; k < Sheet.size(); ++k) w += Sheet[k].Width + (k ? gap : 0);
    return w;
  };
  const std::vector<TBlock> blocks = sheetOf(first);
  // The bands span the record's first sheet, and that sheet is what is
  // centred, so that bands and blocks stand in the same place on every sheet.
  const int widthAll = widthOf(first == 0 ? blocks : sheetOf(0));
  int heightAll = 0;
  for (const TBlock& b : blocks) heightAll = std::max(heightAll, b.Height);
  // Fill rows on the last sheet, when at least one default row fits below.
  std::unique_ptr<TCustomVeltGrid> fillGrid;
  int fillH = 0;
  if (FAutoFillPageFooter && PageNo == pageCount && g->GetDefaultRowHeight() >= 1) {
    const int free = Rect.Height() - (titleH + headerH + barH + heightAll + footerH + dy(10) + summaryH + pageFooterH);
    const int rows = FillRowCount(free);
    if (rows > 0) {
      fillGrid = MakeFillGrid(rows);
      if (fillGrid) fillH = RoundDevice(fillGrid->GetInnerPrintHeight() * sy);
    }
  }
  heightAll += fillH;
  int top = Rect.Top;
  const int content = titleH + headerH + barH + heightAll + footerH + summaryH + pageFooterH;
  if (FVertAutoCenter && VertPages == 1 && content < Rect.Height()) top += (Rect.Height() - content) / 2;
  int left = Rect.Left;
  if (FHorzAutoCenter && HorzPages == 1 && widthAll < Rect.Width()) left += (Rect.Width() - widthAll) / 2;
  const int bandL = left, bandR = left + widthAll;
  const TBandPlace B{Canvas, PageNo, ownerPage, ownerCount, bandL, bandR};

  top = DrawHeadBands(B, top, titleH, headerH);
  // The grid blocks.
  int x = left, lowest = top + barH;
  for (const TBlock& b : blocks) {
    const TRect block(x, top + barH, x + b.Width, top + barH + b.Height + fillH);
    DrawPageColumn(Canvas, b.Index, block, b.TitleW, b.TitleH, fillGrid.get(), fillH);
    if (barH > 0) {
      TClip clip(Canvas, TRect(block.Left, top, block.Right + 1, top + barH + 1));
      const TCellArea area = CalPrintViewRegion(b.Page.Width(), b.Page.Height(), b.Page.Left, b.Page.Top);
      DrawColumnTitles(Canvas, TRect(block.Left + RoundDevice(b.TitleW * sx), top, block.Right, top + barH), b.Page.Left,
                       area.Col1, area.Col2);
      if (b.TitleW > 0 && !TitleColumnList.empty()) {
        const TCellArea t = CalPrintViewRegion(b.TitleW, 1, TitleColumnList.front().Left, 0);
        DrawColumnTitles(Canvas, TRect(block.Left, top, block.Left + RoundDevice(b.TitleW * sx), top + barH),
                         TitleColumnList.front().Left, t.Col1, t.Col2);
      }
    }
    lowest = std::max(lowest, block.Bottom);
    x = block.Right + gap;
  }
  CheckCutSize(first, columns);  // the page's own cell handlers
  DrawFootBands(B, Rect, lowest, footerH, summaryH, pageFooterH);
  if (OnAfterPrintPage && FVeltGrid == g) {
    OnAfterPrintPage(this, PageNo, pageCount);
    TPrintStand::Check();
  }
}

// One page column's grid block: the body, then the repeated strips around
// it. TitleW and TitleH are the repeated title columns' and rows' sizes
// (print space) that the block holds before its body.
void TVeltPrint::DrawPageColumn(TCanvas* Canvas, int Index, const TRect& Block, int TitleW, int TitleH,
                                TCustomVeltGrid* Fill, int FillH) {
  // A handler may have cut the report again (a preview opened from a page
  // event paginates afresh).
  if (Index < 0 || Index >= int(PageList.size())) return;
  const TRect page = PageList[size_t(Index)];
  const double sx = ScaleX, sy = ScaleY;
  const int across = std::max(HorzPages, 1), band = Index / across, pos = Index % across;
  const int tw = RoundDevice(TitleW * sx), th = RoundDevice(TitleH * sy);
  const int bodyL = Block.Left + tw, bodyT = Block.Top + th;
  const int bodyR = bodyL + RoundDevice(page.Width() * sx);
  int bodyB = bodyT + RoundDevice(page.Height() * sy);
  const bool footRows = !FooterList.empty() && FFooterRows > 0;
  const bool footCols = !FooterColumnList.empty() && FFooterColumns > 0;
  CopyRect(Canvas, TRect(bodyL, bodyT, bodyR, bodyB), page, !footRows && !Fill);
  if (FVeltGrid == nullptr) return;
  if (Fill) {
    DrawFillRows(Canvas, Fill, TRect(bodyL, bodyB, bodyR, bodyB + FillH), page.Left, page.Width());
    bodyB += FillH;
  }
  TClip clip(Canvas, TRect(Block.Left - Delta(sx), Block.Top - Delta(sy), Block.Right + Delta(sx) + 1,
                           Block.Bottom + Delta(sy) + 1));
  const TRect* titleCols = TitleW > 0 && band < int(TitleColumnList.size()) ? &TitleColumnList[size_t(band)] : nullptr;
  if (TitleH > 0 && !TitleList.empty()) {
    const TRect& strip = TitleList[std::min(size_t(pos), TitleList.size() - 1)];
    if (titleCols)
      CopyRect(Canvas, TRect(Block.Left, Block.Top, bodyL, bodyT),
               TRect(titleCols->Left, strip.Top, titleCols->Right, strip.Bottom), false);
    CopyRect(Canvas, TRect(bodyL, Block.Top, bodyR, bodyT), TRect(page.Left, strip.Top, page.Right, strip.Bottom), false);
  }
  if (titleCols)
    CopyRect(Canvas, TRect(Block.Left, bodyT, bodyL, bodyB), TRect(titleCols->Left, page.Top, titleCols->Right, page.Bottom),
             false);
  if (footRows) {
    const TRect& strip = FooterList[std::min(size_t(pos), FooterList.size() - 1)];
    const int fb = bodyB + RoundDevice(strip.Height() * sy);
    CopyRect(Canvas, TRect(bodyL, bodyB, bodyR, fb), TRect(page.Left, strip.Top, page.Right, strip.Bottom), true);
    if (titleCols)
      CopyRect(Canvas, TRect(Block.Left, bodyB, bodyL, fb), TRect(titleCols->Left, strip.Top, titleCols->Right, strip.Bottom),
               true);
  }
  if (footCols) {
    const TRect& strip = FooterColumnList[std::min(size_t(band), FooterColumnList.size() - 1)];
    const int fr = bodyR + RoundDevice(strip.Width() * sx);
    CopyRect(Canvas, TRect(bodyR, bodyT, fr, bodyB), TRect(strip.Left, page.Top, strip.Right, page.Bottom), !footRows);
    if (TitleH > 0 && !TitleList.empty()) {
      const TRect& t = TitleList.back();
      CopyRect(Canvas, TRect(bodyR, Block.Top, fr, bodyT), TRect(strip.Left, t.Top, strip.Right, t.Bottom), false);
    }
    if (footRows) {
      const TRect& f = FooterList.back();
      CopyRect(Canvas, TRect(bodyR, bodyB, fr, bodyB + RoundDevice(f.Height() * sy)),
               TRect(strip.Left, f.Top, strip.Right, f.Bottom), true);
    }
  }
}

}  // namespace velt
