/*
 * Paints the grid's small buttons straight onto a canvas and keeps nothing between calls. The
 * three button painters first call PaintFace, which fills and edges the background, then draw a
 * black glyph or the given arrow bitmap on top. A pressed button swaps its edge colours, and the
 * drop-down and ellipsis glyphs also move one pixel right and down. Pen and brush settings are
 * left changed on return.
 */
#include "grid/edit/ButtonPaint.h"

#include <algorithm>

namespace velt::buttons {

using plat::TPoint;
using plat::TRect;

TRect PaintFace(plat::TCanvas* Canvas, const TRect& R, bool Pressed) {
  TRect F(R.Left + 1, R.Top, R.Right - 1, R.Bottom - 1);
  Canvas->GetBrush()->SetStyle(plat::bsSolid);
  Canvas->GetBrush()->SetColor(plat::clBtnFace);
  Canvas->FillRect(F);
  // A face under two pixels wide or high has no room for separate light and dark edges, so it gets
  // the fill alone.
  if (F.Width() < 2 || F.Height() < 2) return F;
  Canvas->GetPen()->SetStyle(plat::psSolid);
  Canvas->GetPen()->SetWidth(1);
  Canvas->GetPen()->SetColor(Pressed ? plat::clBtnShadow : plat::clSilver);
  const TPoint Light[] = {TPoint(F.Left, F.Bottom - 1), TPoint(F.Left, F.Top), TPoint(F.Right - 1, F.Top)};
  Canvas->Polyline(Light);
  Canvas->GetPen()->SetColor(Pressed ? plat::clSilver : plat::clBtnShadow);
  const TPoint Dark[] = {TPoint(F.Right - 1, F.Top), TPoint(F.Right - 1, F.Bottom - 1), TPoint(F.Left, F.Bottom - 1)};
  Canvas->Polyline(Dark);
  return F;
}

void PaintDropDown(plat::TCanvas* Canvas, const TRect& R, plat::TBitmap* Arrow, bool Pressed) {
  TRect F = PaintFace(Canvas, R, Pressed);
  // For R 17 pixels wide F is 15 wide, so the arrow starts (15 - 7) / 2 + 1 = 5 pixels from
  // F.Left, or 6 when pressed.
  int X = F.Left + (F.Width() - 7) / 2 + 1 + (Pressed ? 1 : 0);
  int Y = F.Top + (F.Height() - 4) / 2 + 1 + (Pressed ? 1 : 0);
  if (Arrow && Arrow->GetWidth() > 0 && Arrow->GetHeight() > 0) {
    Canvas->BrushCopy(TRect(X, Y, X + 7, Y + 4), Arrow, TRect(0, 0, Arrow->GetWidth(), Arrow->GetHeight()),
                      plat::clFuchsia);
    return;
  }
  // Without the bitmap: the same arrow drawn as rows of 7, 5, 3 and 1.
  Canvas->GetBrush()->SetColor(plat::clBlack);
  for (int Row = 0; Row < 4; ++Row) Canvas->FillRect(TRect(X + Row, Y + Row, X + 7 - Row, Y + Row + 1));
}

void PaintEllipsis(plat::TCanvas* Canvas, const TRect& R, int ButtonWidth, bool Pressed) {
  TRect F = PaintFace(Canvas, R, Pressed);
  int Side = std::max(1, ButtonWidth >> 3);
  int X = F.Left + (F.Width() >> 1) - 1 + (Pressed ? 1 : 0);
  int Y = F.Top + (F.Height() >> 1) - 1 + (Pressed ? 1 : 0);
  Canvas->GetBrush()->SetStyle(plat::bsSolid);
  Canvas->GetBrush()->SetColor(plat::clBlack);
  for (int K = -1; K <= 1; ++K) {
    // A ButtonWidth of 17 gives Side = 2, so the squares start at X - 4, X and X + 4 with gaps of
    // two pixels.
    int L = X + K * 2 * Side;
    Canvas->FillRect(TRect(L, Y, L + Side, Y + Side));
  }
}

void PaintSpinHalf(plat::TCanvas* Canvas, const TRect& R, bool Up, bool Pressed) {
  PaintFace(Canvas, R, Pressed);
  int CX = R.Left + R.Width() / 2, CY = R.Top + R.Height() / 2;
  Canvas->GetPen()->SetColor(plat::clBlack);
  Canvas->GetBrush()->SetStyle(plat::bsSolid);
  Canvas->GetBrush()->SetColor(plat::clBlack);
  if (Up) {
    const TPoint P[] = {TPoint(CX, CY - 1), TPoint(CX + 2, CY + 1), TPoint(CX - 2, CY + 1)};
    Canvas->Polygon(P);
  } else {
    const TPoint P[] = {TPoint(CX, CY + 1), TPoint(CX + 2, CY - 1), TPoint(CX - 2, CY - 1)};
    Canvas->Polygon(P);
  }
}

}  // namespace velt::buttons
