// Cell rectangles, one-cell repaints and the paint entry.
//
// The rectangles are final. The painters are least forms: a cell paints its
// background colour and the grid lines of its right and bottom sides; the
// paint pipeline (clip regions, frozen parts, frames at crossings, text,
// pictures, focus and selection) completes them in place.

#include "grid/VeltGrid.h"

namespace velt {

plat::TRect TCustomVeltGrid::GetCellRect(int ARow, int ACol) const {
  int X = FLeftOff, Y = FTopOff;
  if (FGridType != gtInvoice) {
    Y = FFixRowCount != 0 && ARow <= FFixRowCount - 1 ? FTitleHeight : FTopOff;
    X = FFixColCount != 0 && ACol <= FFixColCount - 1 ? FTitleWidth : FLeftOff;
  }
  return plat::TRect(GetColsW(ACol - 1) + FLeftMargin + X, GetRowsH(ARow - 1) + FTopMargin + Y,
                     GetColsW(ACol) + FLeftMargin + X, GetRowsH(ARow) + FTopMargin + Y);
}

plat::TRect TCustomVeltGrid::InternalCellRect(int ARow, int ACol) const {
  return plat::TRect(GetColsW(ACol - 1) + FLeftMargin + FLeftOff, GetRowsH(ARow - 1) + FTopMargin + FTopOff,
                     GetColsW(ACol) + FLeftMargin + FLeftOff, GetRowsH(ARow) + FTopMargin + FTopOff);
}

// TODO(next): print zoom (FPrintRowHeights, FPrintColWidths) comes with the
// settings work; at zoom 100 this is final.
plat::TRect TCustomVeltGrid::GetCellPrintRect(int ARow, int ACol) const {
  return plat::TRect(GetColsW(ACol - 1) + FLeftMargin, GetRowsH(ARow - 1) + FTopMargin, GetColsW(ACol) + FLeftMargin,
                     GetRowsH(ARow) + FTopMargin);
}

plat::TRect TCustomVeltGrid::CellRect(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return plat::TRect();
  TCellInfo* Cell = PeekCell(ARow, ACol);
  return Cell ? Cell->GetRect() : GetCellRect(ARow, ACol);
}

void TCustomVeltGrid::UpdateCell(plat::TCanvas* Canvas, TCellInfo* Cell, int XOffset, int YOffset,
                                 bool /*PlainColors*/, bool /*OwnCanvas*/) {
  if (!Canvas || !Cell || !HandleAllocated()) return;
  ++FCellPaintCount;
  plat::TRect R = Cell->GetRect();
  R = plat::TRect(R.Left - XOffset, R.Top - YOffset, R.Right - XOffset, R.Bottom - YOffset);
  Canvas->GetBrush()->SetColor(Cell->GetBackColor());
  Canvas->FillRect(R);
  Canvas->GetPen()->SetColor(FLineColor);
  Canvas->GetPen()->SetWidth(1);
  if (Cell->GetRightLine()) {
    Canvas->MoveTo(R.Right - 1, R.Top);
    Canvas->LineTo(R.Right - 1, R.Bottom);
  }
  if (Cell->GetBottomLine()) {
    Canvas->MoveTo(R.Left, R.Bottom - 1);
    Canvas->LineTo(R.Right, R.Bottom - 1);
  }
}

void TCustomVeltGrid::UpdateEmptyCell(plat::TCanvas* Canvas, int ARow, int ACol, bool /*ASelected*/, int XOffset,
                                      int YOffset, bool /*PlainColors*/) {
  if (!Canvas || ErrorRowCol(ARow, ACol) || !HandleAllocated()) return;
  ++FCellPaintCount;
  plat::TRect R = GetCellRect(ARow, ACol);
  R = plat::TRect(R.Left - XOffset, R.Top - YOffset, R.Right - XOffset, R.Bottom - YOffset);
  Canvas->GetBrush()->SetColor(Columns(ACol)->GetBackColor());
  Canvas->FillRect(R);
  Canvas->GetPen()->SetColor(FLineColor);
  Canvas->GetPen()->SetWidth(1);
  Canvas->MoveTo(R.Right - 1, R.Top);
  Canvas->LineTo(R.Right - 1, R.Bottom);
  Canvas->MoveTo(R.Left, R.Bottom - 1);
  Canvas->LineTo(R.Right, R.Bottom - 1);
}

void TCustomVeltGrid::DrawFocusRect(plat::TCanvas* /*Canvas*/) {
  // TODO(next): the focus frame of the current cell.
}

void TCustomVeltGrid::LineTo(plat::TCanvas* Canvas, int /*Side*/, int X1, int Y1, int X2, int Y2) {
  if (!Canvas || !HandleAllocated()) return;
  Canvas->MoveTo(X1, Y1);
  Canvas->LineTo(X2, Y2);
}

void TCustomVeltGrid::Paint() {
  plat::TCanvas* C = GetCanvas();
  C->GetBrush()->SetColor(FBackColor);
  C->FillRect(GetClientRect());
  plat::TRect Sheet(FLeftOff, FTopOff, FLeftOff + FGridWidth, FTopOff + FGridHeight);
  C->GetBrush()->SetColor(GetColor());
  C->FillRect(Sheet);
  int Painted = FCellPaintCount;
  for (int R = FLeftTop.Row; R <= FRightBottom.Row && R < FRows; ++R)
    for (int Col = FLeftTop.Col; Col <= FRightBottom.Col && Col < FCols; ++Col) {
      TCellInfo* Cell = PeekCell(R, Col);
      if (!Cell) {
        UpdateEmptyCell(C, R, Col, Selected(R, Col), 0, 0, false);
      } else if (Cell->GetNeedDraw()) {
        UpdateCell(C, Cell, 0, 0, false, true);
      }
    }
  FCellPaintCount = Painted;  // only repaints outside Paint are counted
}

}  // namespace velt
