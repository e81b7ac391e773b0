// Controls, charts and OLE objects anchored to cells, printed over a page
// block: each is recorded into a metafile by its own painting and
// stretched onto the page where its anchor cell prints, its offset and
// size at the print zoom. The screen's scroll position plays no part.

#include <algorithm>

#include "grid/CellInfo.h"
#include "grid/objects/InnerControl.h"
#include "grid/objects/VeltOleContainer.h"
#include "print/VeltMetafile.h"
#include "print/PrintStand.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt {

using plat::TCanvas;
using plat::TRect;

void TVeltPrint::DrawAnchored(TCanvas* Canvas, plat::TWinControl* Control, int Row, int Col, int X, int Y,
                              const TPrintMap& M, int Width, int Height) {
  TCustomVeltGrid* g = FVeltGrid;
  if (!Control || Row < 0 || Col < 0 || Row >= g->GetRows() || Col >= g->GetCols()) return;
  const int w = Control->GetWidth(), h = Control->GetHeight();
  if (w <= 0 || h <= 0) return;
  const TRect cell = g->GetCellPrintRect(Row, Col);
  const int left = cell.Left + ZoomValue(X), top = cell.Top + ZoomValue(Y);
  const TRect target(left, top, left + std::max(ZoomValue(w), 1), top + std::max(ZoomValue(h), 1));
  // Only what meets the page block.
  const TRect inPage = M.Unshift(target);
  if (inPage.Right <= 0 || inPage.Bottom <= 0 || inPage.Left >= Width || inPage.Top >= Height) return;
  TMetafileEn meta;
  meta.SetWidth(w);
  meta.SetHeight(h);
  {
    TMetafileCanvasEn rec(&meta, nullptr);
    Control->PaintTo(rec.GetHandle(), 0, 0);
  }
  Canvas->StretchDraw(M.Rect(target), &meta);
}

void TVeltPrint::DrawAnchoredObjects(TCanvas* Canvas, const TPrintMap& M, int Width, int Height) {
  TCustomVeltGrid* g = FVeltGrid;
  auto offered = [&](plat::TWinControl* C) {
    bool need = true;
    if (OnPrintUserControl) {
      OnPrintUserControl(this, C, need);
      TPrintStand::Check();
    }
    if (FVeltGrid != g) throw plat::EInvalidOperation(u"The grid was freed while a page was printed");
    return need;
  };
  // The list is read again by position after each event.
  for (int i = 0; i < g->GetUserControlCount(); ++i) {
    TInnerControl* a = g->GetUserControlAnchor(i);
    if (!a || !a->FControl || !offered(a->FControl)) continue;
    a = g->GetUserControlAnchor(i);
    if (a) DrawAnchored(Canvas, a->FControl, a->FRow, a->FCol, a->X, a->Y, M, Width, Height);
  }
  for (int i = 0; i < g->GetVeltChartCount(); ++i) {
    TInnerControl* a = g->GetChartAnchor(i);
    if (!a || !a->FControl || !offered(a->FControl)) continue;
    a = g->GetChartAnchor(i);
    if (a) DrawAnchored(Canvas, a->FControl, a->FRow, a->FCol, a->X, a->Y, M, Width, Height);
  }
  // OLE objects are not offered.
  for (int i = 0; i < g->GetOleObjectCount(); ++i)
    if (TVeltOleContainer* ole = g->GetOleObject(i))
      DrawAnchored(Canvas, ole, ole->FRow, ole->FCol, ole->X, ole->Y, M, Width, Height);
}

}  // namespace velt
