// Page layout and drawing: the bands of a sheet with their page macros,
// the grid blocks of its page columns with the repeated title and footer
// strips, and the grid's column title bar.

#include <algorithm>
#include <cmath>

#include "foundation/GridDrawing.h"
#include "grid/CellPaintInternal.h"
#include "platform/graphics/Bitmap.h"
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
  if (OnPrintText) OnPrintText(this, PageNo, text);
  text = ReplaceText(text, PageNo, OwnerPageNo, OwnerPageCount);
  bool handled = false;
  if (OnDrawTextBand) OnDrawTextBand(this, Type, Canvas, text, R, handled);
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
  if (FBackBmp && FBackBmp->GetWidth() == w && FBackBmp->GetHeight() == h && FBackReady) return;
  if ((long long)w * h > 64LL * 1024 * 1024) {  // beyond any page: not printed
    FBackBmp.reset();
    return;
  }
  FBackBmp = std::make_unique<plat::TBitmap>();
  FBackBmp->SetSize(w, h);
  FBackBmp->GetCanvas()->StretchDraw(TRect(0, 0, w, h), picture->GetGraphic());
  FBackReady = true;
}

void TVeltPrint::DrawPage(int PageNo, TCanvas* Canvas, const TRect& Rect) {
  if (PageNo < 1 || !FVeltGrid || !Canvas || PageNo > GetPageCount()) return;
  TCustomVeltGrid* g = FVeltGrid;
  const int pageCount = GetPageCount();
  int ownerPage = PageNo, ownerCount = pageCount;
  InitRecord(ownerPage, ownerCount);
  if (OnBeforePrintPage) OnBeforePrintPage(this, PageNo, pageCount);
  if (FVeltGrid != g) return;
  FBackReady = FBackReady && FBackBmp;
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
  std::vector<TBlock> blocks;
  const int across = std::max(HorzPages, 1);
  for (int k = 0; k < columns; ++k) {
    const int index = first + k;
    if (index < 0 || index >= int(PageList.size())) break;
    TBlock b{index, PageList[size_t(index)], 0, 0, 0, 0};
    const int band = index / across, pos = index % across;
    if (FTitleRows > 0 && index + 1 > across && !TitleList.empty()) b.TitleH = TitleList.front().Height();
    if (FTitleColumns >= 1 && pos != 0 && band < int(TitleColumnList.size())) b.TitleW = TitleColumnList[size_t(band)].Width();
    b.Width = RoundDevice((b.Page.Width() + b.TitleW) * sx) + footColsW;
    b.Height = RoundDevice((b.Page.Height() + b.TitleH) * sy) + footRowsH;
    blocks.push_back(b);
  }
  int widthAll = 0, heightAll = 0;
  for (size_t k = 0; k < blocks.size(); ++k) {
    widthAll += blocks[k].Width + (k ? gap : 0);
    heightAll = std::max(heightAll, blocks[k].Height);
  }
  int top = Rect.Top;
  const int content = titleH + headerH + barH + heightAll + footerH + summaryH + pageFooterH;
  if (FVertAutoCenter && VertPages == 1 && content < Rect.Height()) top += (Rect.Height() - content) / 2;
  int left = Rect.Left;
  if (FHorzAutoCenter && HorzPages == 1 && widthAll < Rect.Width()) left += (Rect.Width() - widthAll) / 2;
  const int bandL = left, bandR = left + widthAll;
  auto fill = [&](const TRect& r, plat::TColor c) {
    if (!FColorPrinter) return;
    Canvas->GetBrush()->SetStyle(plat::bsSolid);
    Canvas->GetBrush()->SetColor(c);
    Canvas->FillRect(r);
  };
  // Report title and page header.
  if (titleH >= 1 && ownerPage == 1) {
    const TRect r(bandL, top, bandR, top + titleH);
    fill(r, FTitle->GetColor());
    DrawBandText(Canvas, btReportTitle, PageNo, ownerPage, ownerCount, FTitle->GetFont(), FTitle->GetText(), r,
                 AlignFormat(FTitle->GetAlign()));
    top += titleH;
  }
  if (headerH > 0) {
    TRect r(bandL, top, bandR, top + headerH);
    fill(r, FPageHeader->GetColor());
    TRect detail = r;
    if (!FPageHeader->GetText().empty()) {
      DrawBandText(Canvas, btPageHeader, PageNo, ownerPage, ownerCount, FPageHeader->GetFont(), FPageHeader->GetText(),
                   r, AlignFormat(FPageHeader->GetAlign()));
      detail.Top += dy(GetTextHeight(FPageHeader->GetText(), FPageHeader->GetFont()) + 10);
    }
    plat::TFont* df = FPageHeader->GetDetailFont();
    DrawBandText(Canvas, btPageHeaderLeft, PageNo, ownerPage, ownerCount, df, FPageHeader->GetLeftText(), detail, plat::DT_LEFT);
    DrawBandText(Canvas, btPageHeaderMiddle, PageNo, ownerPage, ownerCount, df, FPageHeader->GetMiddleText(), detail, plat::DT_CENTER);
    DrawBandText(Canvas, btPageHeaderRight, PageNo, ownerPage, ownerCount, df, FPageHeader->GetRightText(), detail, plat::DT_RIGHT);
    top += headerH;
  }
  // The grid blocks.
  int x = left, lowest = top + barH;
  for (const TBlock& b : blocks) {
    const TRect block(x, top + barH, x + b.Width, top + barH + b.Height);
    DrawPageColumn(Canvas, b.Index, block, b.TitleW, b.TitleH);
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
  // Footer, summary and page footer.
  auto three = [&](TFooterParams* P, TBandType T0, const TRect& r) {
    fill(r, P->GetColor());
    const unsigned v = plat::DT_SINGLELINE | plat::DT_VCENTER;
    DrawBandText(Canvas, T0, PageNo, ownerPage, ownerCount, P->GetFont(), P->GetLeftText(), r, plat::DT_LEFT | v);
    DrawBandText(Canvas, TBandType(T0 + 1), PageNo, ownerPage, ownerCount, P->GetFont(), P->GetMiddleText(), r,
                 plat::DT_CENTER | v);
    DrawBandText(Canvas, TBandType(T0 + 2), PageNo, ownerPage, ownerCount, P->GetFont(), P->GetRightText(), r,
                 plat::DT_RIGHT | v);
  };
  if (footerH > 0) {
    const int t = lowest + dy(10);
    three(FFooter.get(), btFooterLeft, TRect(bandL, t, bandR, t + footerH));
  }
  if (summaryH > 0)
    three(FSummary.get(), btSummaryLeft,
          TRect(bandL, Rect.Bottom - pageFooterH - summaryH, bandR, Rect.Bottom - pageFooterH));
  if (pageFooterH > 0) three(FPageFooter.get(), btPageFooterLeft, TRect(bandL, Rect.Bottom - pageFooterH + 1, bandR, Rect.Bottom));
  if (OnAfterPrintPage && FVeltGrid == g) OnAfterPrintPage(this, PageNo, pageCount);
}

// One page column's grid block: the body, then the repeated strips around
// it. TitleW and TitleH are the repeated title columns' and rows' sizes
// (print space) that the block holds before its body.
void TVeltPrint::DrawPageColumn(TCanvas* Canvas, int Index, const TRect& Block, int TitleW, int TitleH) {
  const TRect page = PageList[size_t(Index)];
  const double sx = ScaleX, sy = ScaleY;
  const int across = std::max(HorzPages, 1), band = Index / across, pos = Index % across;
  const int tw = RoundDevice(TitleW * sx), th = RoundDevice(TitleH * sy);
  const int bodyL = Block.Left + tw, bodyT = Block.Top + th;
  const int bodyR = bodyL + RoundDevice(page.Width() * sx), bodyB = bodyT + RoundDevice(page.Height() * sy);
  const bool footRows = !FooterList.empty() && FFooterRows > 0;
  const bool footCols = !FooterColumnList.empty() && FFooterColumns > 0;
  CopyRect(Canvas, TRect(bodyL, bodyT, bodyR, bodyB), page, !footRows);
  if (FVeltGrid == nullptr) return;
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
