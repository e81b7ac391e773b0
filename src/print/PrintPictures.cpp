// Printed pictures: a cell's check box, its radio-button group, and its
// picture (the cell's, else the column's, else the bound blob's, else the
// image list's) placed in the picture margins by its alignment, stretched,
// stretched in proportion or tiled.

#include <algorithm>
#include <cmath>

#include "foundation/GridDrawing.h"
#include "grid/CellInfo.h"
#include "grid/CellPaintInternal.h"
#include "grid/VeltColumn.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageList.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt {

using plat::TCanvas;
using plat::TRect;

namespace {
using TClip = paint::TClipScope;

int Place(int Start, int Extent, int Size, int Align) {
  switch (Align) {
    case 1: return Start + Extent - Size;
    case 2: return Start + (Extent - Size) / 2;
    default: return Start;
  }
}
int VerAlign(TVerAlignment A) { return A == vtaBottom ? 1 : A == vtaCenter ? 2 : 0; }
int HorAlign(TAlignment A) { return A == plat::taRightJustify ? 1 : A == plat::taCenter ? 2 : 0; }
}  // namespace

// Returns true when the position shows a data-aware blob picture and
// therefore no text.
bool TVeltPrint::DrawGraphic(TCanvas* Canvas, int Row, int Col, TCellInfo* Cell, const TPrintMap& M) {
  TCustomVeltGrid* g = FVeltGrid;
  TPrintCellData* D = FCellData.get();
  TVeltColumn* column = g->Columns(Col);
  const TRect pr = Cell ? Cell->GetPrintRect() : g->GetCellPrintRect(Row, Col);
  if (pr.Right <= pr.Left || pr.Bottom <= pr.Top) return false;
  const TRect rect = M.Unshift(pr);
  const TRect inner(rect.Left + ZoomValue(CellGraphicLMargin(Row, Col, D)), rect.Top + ZoomValue(CellGraphicTMargin(Row, Col, D)),
                    rect.Right - ZoomValue(CellGraphicRMargin(Row, Col, D)),
                    rect.Bottom - ZoomValue(CellGraphicBMargin(Row, Col, D)));
  const int W = inner.Width(), H = inner.Height();
  // An empty position takes the grid's type (a data-aware check box, say).
  const TCellType type = Cell ? Cell->GetCellType() : g->GetCellType(Row, Col);
  const int ha = HorAlign(CellGraphicHorAlign(Row, Col, D)), va = VerAlign(CellGraphicVerAlign(Row, Col, D));
  if (type == ctCheckBox) {
    const int side = ZoomValue(11);
    const int left = Place(inner.Left, W, side, ha), top = Place(inner.Top, H, side, va);
    const TRect box = M.Shifted(TRect(left, top, left + side, top + side));
    if (box.Width() <= 0 || box.Height() <= 0) return false;
    // As the grid shows it: flat, a shadow-coloured frame about the face.
    Canvas->RequiredState(plat::TCanvasState{plat::csHandleValid});
    const bool checked = Cell ? Cell->GetChecked() : g->GetCellChecked(Row, Col);
    paint::DrawCheckFrame(Canvas->GetHandle(), box, checked ? 1 : 0, true, true, false, false);
    return false;
  }
  if (type == ctRadioButton) {
    TVeltStrings* items = Cell ? Cell->GetItems() : column ? column->GetItems() : nullptr;
    if (!items || items->GetCount() == 0) return false;
    const TRect dev = M.Shifted(inner);
    TClip clip(Canvas, dev);
    AssignFont(Canvas, Cell && Cell->PeekFont() ? Cell->PeekFont() : g->GetFont(), D);
    if (!FColorPrinter) Canvas->GetFont()->SetColor(plat::clBlack);
    DrawRadioButton(Canvas, dev, items, Cell ? Cell->GetItemIndex() : -1, M.ScaleX, M.ScaleY);
    return false;
  }
  if (!FColorPrinter || W <= 0 || H <= 0) return false;
  // The source: the cell's picture, the column's, the bound blob's, the
  // image list's.
  plat::TGraphic* graphic = nullptr;
  plat::TPicture* picture = Cell && Cell->PeekGraphic() ? Cell->PeekGraphic() : column ? column->GetGraphic() : nullptr;
  if (picture && picture->GetGraphic() && picture->GetWidth() > 0 && picture->GetHeight() > 0)
    graphic = picture->GetGraphic();
  std::unique_ptr<plat::TGraphic> blob;
  if (!graphic && g->GetAutoShowBlobField()) {
    // Reading the record may run the data set's handlers.
    try {
      blob.reset(g->GetDBCellGraphic(Row, Col));
    } catch (const plat::Exception&) {
      blob.reset();  // an unreadable picture is none
    }
    if (FVeltGrid != g) throw plat::EInvalidOperation(u"The grid was freed while a cell was printed");
    if (blob && blob->GetWidth() > 0 && blob->GetHeight() > 0) graphic = blob.get();
  }
  // A shown blob picture stands for the field: its text is not printed.
  const bool shown = blob && graphic == blob.get();
  std::unique_ptr<plat::TBitmap> listImage;
  if (!graphic) {
    plat::TImageList* list = g->GetImages();
    const int index = Cell ? Cell->GetImageIndex() : column ? column->GetImageIndex() : -1;
    if (!list || index < 0 || index >= list->GetCount() || list->GetWidth() <= 0 || list->GetHeight() <= 0) return shown;
    listImage = std::make_unique<plat::TBitmap>();
    listImage->SetSize(list->GetWidth(), list->GetHeight());
    listImage->GetCanvas()->FillRect(TRect(0, 0, list->GetWidth(), list->GetHeight()));
    list->Draw(listImage->GetCanvas(), 0, 0, index);
    graphic = listImage.get();
  }
  const int w0 = graphic->GetWidth(), h0 = graphic->GetHeight();
  if (w0 <= 0 || h0 <= 0) return shown;
  // Drawn at least one unit each way, so that small pictures at small
  // zooms still print.
  int dw = std::max(ZoomValue(w0), 1), dh = std::max(ZoomValue(h0), 1);
  const bool stretch = CellStretch(Row, Col, D);
  if (stretch) {
    int w = W, h = H;
    if (CellStretchFine(Row, Col, D)) {
      if ((long long)dw * H <= (long long)dh * W) w = int(std::max<long long>((long long)dw * H / dh, 1));
      else h = int(std::max<long long>((long long)dh * W / dw, 1));
    }
    dw = w, dh = h;
  }
  std::unique_ptr<plat::TBitmap> keyed;
  if (CellTransparent(Row, Col, D))
    if (auto* bmp = dynamic_cast<plat::TBitmap*>(graphic)) {
      keyed = std::make_unique<plat::TBitmap>();
      keyed->Assign(bmp);
      keyed->SetTransparentColor(CellTransparentColor(Row, Col, D));
      keyed->SetTransparent(true);
      graphic = keyed.get();
    }
  const TRect devInner = M.Shifted(inner);
  if (CellTileGraphic(Row, Col, D)) {
    TClip clip(Canvas, devInner);
    // Each tile through the device mapping: no drift across the cell.
    const long long tiles = (long long)((W + dw - 1) / dw) * ((H + dh - 1) / dh);
    if (tiles > 100000) return shown;
    for (int y = inner.Top; y < inner.Bottom; y += dh)
      for (int x = inner.Left; x < inner.Right; x += dw) Canvas->StretchDraw(M.Shifted(TRect(x, y, x + dw, y + dh)), graphic);
    return shown;
  }
  if (stretch && !CellStretchFine(Row, Col, D)) {
    Canvas->StretchDraw(M.Shifted(TRect(inner.Left, inner.Top, inner.Left + dw, inner.Top + dh)), graphic);
    return shown;
  }
  const int left = Place(inner.Left, W, dw, ha), top = Place(inner.Top, H, dh, va);
  TClip clip(Canvas, devInner);
  Canvas->StretchDraw(M.Shifted(TRect(left, top, left + dw, top + dh)), graphic);
  return shown;
}

}  // namespace velt
