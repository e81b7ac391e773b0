// The print-time cell renderer: one grid position onto the page canvas,
// background (colour, pattern or the report's background picture), owner
// drawing, 3D face, picture, then text. Frames are the second pass
// (PrintFrames.cpp). Nothing here creates a cell object.

#include <algorithm>
#include <cmath>

#include "grid/CellInfo.h"
#include "grid/CellPaintInternal.h"
#include "grid/VeltColumn.h"
#include "platform/graphics/Bitmap.h"
#include "print/VeltMetafile.h"
#include "print/PrintStand.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt {

using plat::TCanvas;
using plat::TRect;

namespace {
using TClip = paint::TClipScope;
}  // namespace

// Call this after each handler with the grid pointer the caller has been using. G is only
// compared, not dereferenced, so the test works even when the handler has destroyed the grid. The
// exception unwinds the page drawing before the stale pointer is used again.
void TVeltPrint::AfterCellEvent(const TVeltPrint* Print, const TCustomVeltGrid* G) {
  TPrintStand::Check();
  if (Print->FVeltGrid != G) throw plat::EInvalidOperation(u"The grid was freed while a cell was printed");
}

// ---- Entry: a page block ----

void TVeltPrint::CopyRect(TCanvas* Canvas, const TRect& Dest, const TRect& Source, bool ExtendDown) {
  FCopyToRect = Dest;
  // Refreshes the picture bitmap before any cell is drawn, because PaintBackground reads it from
  // FBackBmp.
  if (FVeltGrid) RenderBackground();
  const int d = Delta(ScaleX);
  // The clip is wider than Dest so that border lines lying on the block's edge are not cut in
  // half. With d at 2, a Dest of (100, 100, 500, 300) gives (98, 98, 503, 303). Without ExtendDown
  // the bottom stays at 300, so nothing spills below the block.
  const TRect clip(Dest.Left - d, Dest.Top - d, Dest.Right + d + 1, ExtendDown ? Dest.Bottom + d + 1 : Dest.Bottom);
  TClip keep(Canvas, clip);
  DrawPrn(Canvas, Source.Width(), Source.Height(), Source.Left, Source.Top, Dest.Left, Dest.Top, ScaleX, ScaleY,
          !FColorPrinter);
}

void TVeltPrint::DrawPrn(TCanvas* Canvas, int Width, int Height, int Left, int Top, int DestLeft, int DestTop,
                         double SX, double SY, bool Mono) {
  TCustomVeltGrid* g = FVeltGrid;
  // Without a grid, a cell or a positive size there is no region to compute, so the canvas is left
  // untouched.
  if (!g || g->GetRows() < 1 || g->GetCols() < 1 || Width <= 0 || Height <= 0) return;
  // Print space has its origin at row 0, column 0: the screen's scroll
  // position and frozen rows play no part.
  TPrintMap M{Left, Top, DestLeft, DestTop, SX, SY};
  Canvas->GetPen()->SetMode(plat::pmCopy);
  const TCellArea area = CalPrintViewRegion(Width, Height, Left, Top);
  FPrintCellArea = area;
  if (OnPrintCell) {
    // The rectangle carries cell indexes, columns as Left and Right, rows as Top and Bottom. Right
    // and Bottom are the last cells included, as in the loops below, so a single cell arrives with
    // zero width and height.
    OnPrintCell(this, TRect(area.Col1, area.Row1, area.Col2, area.Row2));
    AfterCellEvent(this, g);
  }
  // A covered position is drawn from the first covered position the page
  // shows: skipped when the position to its left or above, inside the
  // area, belongs to the same merge.
  auto skip = [&](TCellInfo* c, int r, int col) {
    if (!c || c->GetNeedDraw()) return false;
    // Take a merge over columns 3 to 5 in row 2, on a page starting at column 4. Position (2, 4)
    // is drawn, since column 3 is outside the area and the merge has no row above. Position (2, 5)
    // is skipped, since column 4 has already drawn the whole merge.
    return (c->GetMergeCol() < col && col - 1 >= area.Col1) || (c->GetMergeRow() < r && r - 1 >= area.Row1);
  };
  // All cell contents are finished before the first frame, otherwise the background of a later
  // cell would paint over the lines of its neighbour.
  for (int pass = 0; pass < 2; ++pass)
    for (int r = area.Row1; r <= area.Row2; ++r)
      for (int c = area.Col1; c <= area.Col2; ++c) {
        TCellInfo* cell = g->PeekCell(r, c);
        if (skip(cell, r, c)) continue;
        if (!cell) {
          const TRect pr = g->GetCellPrintRect(r, c);
          // A position without a cell object and with no printed width or height has nothing to
          // show.
          if (pr.Right <= pr.Left || pr.Bottom <= pr.Top) continue;
        }
        // Brush and pen are set anew for each position because the previous cell changes them:
        // DrawCell, for one, leaves the brush clear when it reaches the text.
        Canvas->GetBrush()->SetStyle(plat::bsSolid);
        Canvas->GetPen()->SetColor(g->GetLineColor());
        // The line width follows the horizontal scale but never drops below one device pixel.
        Canvas->GetPen()->SetWidth(std::max(RoundDevice(SX), 1));
        if (pass == 0) {
          if (cell) DrawCell(Canvas, cell, M, Mono);
          else DrawEmptyCell(Canvas, r, c, M, Mono);
        } else {
          if (cell) DrawCellFrame(Canvas, cell, M, Mono);
          else DrawEmptyCellFrame(Canvas, r, c, M, Mono);
        }
        AfterCellEvent(this, g);
      }
  FLinePens.Clear();
  // Anchored objects come last so that they lie above both cells and frames.
  DrawAnchoredObjects(Canvas, M, Width, Height);
}

// ---- Backgrounds ----

void TVeltPrint::DrawButtonFace(TCanvas* Canvas, const TRect& R, TColor Color) {
  // The canvas pen and brush are shared with the caller, so copies are put back on the normal path
  // and when drawing throws.
  plat::TBrush brush;
  plat::TPen pen;
  brush.Assign(Canvas->GetBrush());
  pen.Assign(Canvas->GetPen());
  try {
    Canvas->GetPen()->SetWidth(1);
    Canvas->GetBrush()->SetColor(Color);
    Canvas->FillRect(R);
    Canvas->GetPen()->SetColor(plat::clWhite);
    // White runs up the left side and along the top, grey down the right side and along the
    // bottom. The grey lines lie on R.Right and R.Bottom, just past the filled area.
    Canvas->MoveTo(R.Left, R.Bottom);
    Canvas->LineTo(R.Left, R.Top);
    Canvas->LineTo(R.Right, R.Top);
    Canvas->GetPen()->SetColor(TColor(0x808080));
    Canvas->MoveTo(R.Right, R.Top);
    Canvas->LineTo(R.Right, R.Bottom);
    // LineTo leaves out its end point, so the line aims one pixel further left to paint the corner
    // at R.Left.
    Canvas->LineTo(R.Left - 1, R.Bottom);
  } catch (...) {
    Canvas->GetBrush()->Assign(&brush);
    Canvas->GetPen()->Assign(&pen);
    throw;
  }
  Canvas->GetBrush()->Assign(&brush);
  Canvas->GetPen()->Assign(&pen);
}

// The background picture (rendered at the print zoom, print space from 0,
// 0) under a cell: each tile is mapped through the device mapping, so it
// lands on its cells at any resolution.
void TVeltPrint::DrawBackGroundBitmap(TCanvas* Canvas, const TRect& DR, const TRect& PR, const TPrintMap& M) {
  // FBackBmp must exist and have a positive size, as its width and height are divisors below.
  // PaintBackground checks this before calling.
  plat::TBitmap* bmp = FBackBmp.get();
  const int w = bmp->GetWidth(), h = bmp->GetHeight();
  const bool tile = FVeltGrid->GetTileBackGround();
  TRect i = PR;
  if (!tile) {
    // Without tiling there is one copy at the origin, so only the overlap with it counts. A cell
    // wholly outside it gets the plain brush fill instead.
    i = TRect(std::max(PR.Left, 0), std::max(PR.Top, 0), std::min(PR.Right, w), std::min(PR.Bottom, h));
    if (i.Right <= i.Left || i.Bottom <= i.Top) {
      Canvas->FillRect(DR);
      return;
    }
  }
  TClip clip(Canvas, DR);
  // A cell that sticks out of the single copy is filled first, so the part the picture does not
  // reach still has the cell's colour.
  if (!tile && (PR.Left < 0 || PR.Top < 0 || PR.Right > w || PR.Bottom > h)) Canvas->FillRect(DR);
  // Integer division truncates toward zero, which would put -1 into tile 0. This rounds down: with
  // a width of 200, -1 gives tile -1.
  auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  // Right and Bottom are exclusive, hence the minus one. With tiles 200 wide, a cell from 350 to
  // 450 needs tiles 1 and 2, while one ending at 400 stops at tile 1.
  const int x0 = floorDiv(i.Left, w), x1 = floorDiv(i.Right - 1, w), y0 = floorDiv(i.Top, h), y1 = floorDiv(i.Bottom - 1, h);
  for (int ty = y0; ty <= y1; ++ty)
    for (int tx = x0; tx <= x1; ++tx) {
      const TRect t(tx * w, ty * h, tx * w + w, ty * h + h);
      // Each tile is stretched whole and cut by the clip, so neighbouring cells show matching
      // parts of it.
      Canvas->StretchDraw(M.Rect(t), bmp);
    }
}

void TVeltPrint::PaintBackground(TCanvas* Canvas, const TRect& R, const TRect& PR, TBrushStyle Style, TColor Back,
                                 TColor Bias, bool Solid3D, const TPrintMap& M) {
  TCustomVeltGrid* g = FVeltGrid;
  plat::TBrush* brush = Canvas->GetBrush();
  // The fill colour is the one the caller has already put on the brush. A clear style is treated
  // as solid.
  brush->SetStyle(Style == plat::bsClear ? plat::bsSolid : Style);
  plat::TPicture* picture = g->GetBackGround();
  if (picture && picture->GetWidth() > 0 && picture->GetHeight() > 0 && FBackBmp && FBackBmp->GetWidth() > 0 &&
      FBackBmp->GetHeight() > 0) {
    // Locked backgrounds outside invoice grids copy the bitmap area at the cell's own print
    // position, without tiling. Either way the picture replaces both colour and pattern.
    if (g->GetGridType() == gtInvoice || !g->GetLockBackGround()) DrawBackGroundBitmap(Canvas, R, PR, M);
    else Canvas->CopyRect(R, FBackBmp->GetCanvas(), PR);
    return;
  }
  TRect box = R;
  // For a 3D cell the fill starts one scaled unit in from the left and top.
  if (Solid3D) box.Left += RoundDevice(M.ScaleX), box.Top += RoundDevice(M.ScaleY);
  const TColor colour = brush->GetColor();
  if (brush->GetStyle() != plat::bsSolid) {
    const plat::TBrushStyle kept = brush->GetStyle();
    brush->SetStyle(plat::bsSolid);
    // The pattern is painted in two layers: a solid base in the cell's colour, then the hatch in
    // the Bias colour.
    Canvas->FillRect(box);
    brush->SetStyle(kept);
    brush->SetColor(Bias);
    Canvas->GetPen()->SetStyle(plat::psClear);
    // A clear pen leaves the right and bottom edges: the rectangle is one
    // larger to cover the box.
    Canvas->Rectangle(box.Left, box.Top, box.Right + 1, box.Bottom + 1);
    Canvas->GetPen()->SetStyle(plat::psSolid);
    brush->SetColor(colour);
  } else if (plat::ColorToRGB(colour) != plat::ColorToRGB(plat::clWhite)) {
    // White is not painted at all, which leaves the paper as it is. ColorToRGB resolves system
    // colours first, so one that amounts to white is skipped too.
    Canvas->FillRect(box);
  }
  (void)Back;
}

// ---- Owner drawing ----

// Records the grid's OnDrawCell into a metafile of the cell's print size
// and stretches it into R. Returns Handled.
bool TVeltPrint::OwnerDraw(TCanvas* Canvas, int Row, int Col, plat::TFont* Font, const TRect& PR, const TRect& R) {
  TCustomVeltGrid* g = FVeltGrid;
  bool handled = false;
  TMetafileEn meta;
  meta.SetWidth(std::max(PR.Width(), 1));
  meta.SetHeight(std::max(PR.Height(), 1));
  {
    // The inner block ends the recording canvas before the metafile is played into the page.
    TMetafileCanvasEn rec(&meta, nullptr);
    const bool printing = Printing;
    const double sy = ScaleY;
    // Printing and ScaleY are members, so they are changed only around AssignFont and restored
    // before the handler runs, also when AssignFont throws.
    Printing = false, ScaleY = 1.0;  // the recording is at screen size
    try {
      AssignFont(&rec, Font, FCellData.get());
    } catch (...) {
      Printing = printing, ScaleY = sy;
      throw;
    }
    Printing = printing, ScaleY = sy;
    // The handler draws from (0, 0) in print units and never sees page coordinates. The stretch
    // below does the scaling.
    g->OnDrawCell(g, Row, Col, &rec, TRect(0, 0, PR.Width(), PR.Height()), handled);
    AfterCellEvent(this, g);
  }
  TClip clip(Canvas, R);
  // The recording is played even when handled is false. The caller then goes on to draw face,
  // picture and text over it.
  Canvas->StretchDraw(R, &meta);
  return handled;
}

// ---- Cells ----

void TVeltPrint::DrawCell(TCanvas* Canvas, TCellInfo* Cell, const TPrintMap& M, bool Mono) {
  TCustomVeltGrid* g = FVeltGrid;
  if (!Cell) return;
  if (!Cell->GetNeedDraw()) {
    // A covered position stands for its whole merge: the owning cell is drawn at its full print
    // rectangle and the page clip cuts off what lies outside.
    Cell = g->PeekCell(Cell->GetMergeRow(), Cell->GetMergeCol());
    if (!Cell) return;
  }
  const int row = Cell->GetRow(), col = Cell->GetCol();
  TPrintCellData* D = FCellData.get();
  // One data object serves every cell, so it is reset before the handler fills it.
  D->Init();
  // The cell is read again by its position after every handler.
  if (g->OnGetCellData) {
    g->OnGetCellData(g, row, col, D);
    AfterCellEvent(this, g);
    if (!(Cell = g->PeekCell(row, col))) return;
  }
  Canvas->GetBrush()->SetStyle(plat::bsSolid);
  Canvas->GetPen()->SetStyle(plat::psSolid);
  Canvas->GetPen()->SetMode(plat::pmCopy);
  TColor back = Cell->GetBackColor();
  if (g->OnDrawCellColor) {
    g->OnDrawCellColor(g, row, col, back);
    AfterCellEvent(this, g);
    if (!(Cell = g->PeekCell(row, col))) return;
  }
  // A back colour flagged in the cell data overrides the one from OnDrawCellColor.
  if (D->TestSet(CellDataFlag::BackColor)) back = D->GetBackColor();
  Canvas->GetPen()->SetWidth(1);
  Canvas->GetPen()->SetColor(Mono ? plat::clBlack : g->GetLineColor());
  Canvas->GetBrush()->SetColor(Mono ? plat::clWhite : back);
  const TRect pr = Cell->GetPrintRect();
  const TRect r = M.Rect(pr);
  // Kept now because the steps below may change the brush, while the text drawing still needs the
  // cell's back colour.
  const TColor richBack = Canvas->GetBrush()->GetColor();
  const bool printable = CellPrintable(row, col, D);
  if (!Mono && printable) {
    const TColor bias = D->TestSet(CellDataFlag::BiasColor) ? D->GetBiasColor() : Cell->GetBiasColor();
    PaintBackground(Canvas, r, pr, CellBrushStyle(row, col, D), back, bias, CellCtl3D(row, col, D), M);
  }
  if (g->OnDrawCell && printable) {
    plat::TFont* font = Cell->PeekFont() ? Cell->PeekFont() : g->GetFont();
    const bool handled = OwnerDraw(Canvas, row, col, font, pr, r);
    if (!(Cell = g->PeekCell(row, col))) return;
    if (handled) {
      // A handled cell still gets its rectangle, but no face, picture or text.
      Rectangle(Canvas, pr, row, col, M, Mono);
      return;
    }
  }
  bool stop = false;
  if (printable) {
    if (CellCtl3D(row, col, D) && !Mono) {
      TRect f = r;
      // The face moves in by one scaled unit after a preceding 3D row or column, leaving room for
      // the grey edge DrawButtonFace puts on that face's Bottom or Right.
      if (PrecedingRow3D(row, col)) f.Top += RoundDevice(M.ScaleY);
      if (PrecedingCol3D(row, col)) f.Left += RoundDevice(M.ScaleX);
      DrawButtonFace(Canvas, f, CellBackColor(row, col, D));
    }
    stop = DrawGraphic(Canvas, row, col, Cell, M);
  }
  if (!printable || Cell->GetCellType() == ctRadioButton || stop) return;
  // A clear brush keeps the text from filling over the background already drawn.
  Canvas->GetBrush()->SetStyle(plat::bsClear);
  DrawCellText(Canvas, row, col, Cell, M, richBack);
}

void TVeltPrint::DrawEmptyCell(TCanvas* Canvas, int Row, int Col, const TPrintMap& M, bool Mono) {
  TCustomVeltGrid* g = FVeltGrid;
  TPrintCellData* D = FCellData.get();
  D->Init();
  if (g->OnGetCellData) {
    g->OnGetCellData(g, Row, Col, D);
    AfterCellEvent(this, g);
  }
  const TRect pr = g->GetCellPrintRect(Row, Col);
  Canvas->GetPen()->SetMode(plat::pmCopy);
  Canvas->GetPen()->SetStyle(plat::psSolid);
  Canvas->GetBrush()->SetStyle(plat::bsSolid);
  TColor back = CellBackColor(Row, Col, D);
  if (g->OnDrawCellColor) {
    // The handler has the last word on the colour here. In DrawCell the flagged colour from the
    // cell data comes after it.
    g->OnDrawCellColor(g, Row, Col, back);
    AfterCellEvent(this, g);
  }
  Canvas->GetPen()->SetWidth(1);
  Canvas->GetPen()->SetColor(Mono ? plat::clBlack : g->GetLineColor());
  Canvas->GetBrush()->SetColor(Mono ? plat::clWhite : back);
  TRect r = M.Rect(pr);
  const TColor richBack = Canvas->GetBrush()->GetColor();
  const bool printable = CellPrintable(Row, Col, D);
  const bool ctl3D = CellCtl3D(Row, Col, D);
  if (!Mono && printable) {
    const TColor bias = D->TestSet(CellDataFlag::BiasColor) ? D->GetBiasColor() : plat::clBlack;
    PaintBackground(Canvas, r, pr, CellBrushStyle(Row, Col, D), back, bias, ctl3D, M);
  }
  if (g->OnDrawCell && printable) {
    if (OwnerDraw(Canvas, Row, Col, g->GetFont(), pr, r)) {
      if (FDrawGridLine)
        RectangleEmptyCell(Canvas, pr, Row, Col, M, Mono, g->GetCellTopLine(Row, Col), g->GetCellBottomLine(Row, Col));
      return;
    }
  }
  if (printable && ctl3D && !Mono) {
    if (PrecedingRow3D(Row, Col)) r.Top += RoundDevice(M.ScaleY);
    if (PrecedingCol3D(Row, Col)) r.Left += RoundDevice(M.ScaleX);
    if (FDrawGridLine) DrawButtonFace(Canvas, r, CellBackColor(Row, Col, D));
  }
  const bool stop = printable && DrawGraphic(Canvas, Row, Col, nullptr, M);
  // With no cell object, the cell type can only come from the column, which may be null.
  TVeltColumn* column = g->Columns(Col);
  if (!printable || stop || (column && column->GetCellType() == ctRadioButton)) return;
  Canvas->GetBrush()->SetStyle(plat::bsClear);
  DrawCellText(Canvas, Row, Col, nullptr, M, richBack);
}

}  // namespace velt
