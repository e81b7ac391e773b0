// Printed cell frames and grid lines: the second pass over a page block.
// Every side of a cell (or of its merged area) is drawn with its own pen;
// at each corner the widest line meeting there runs through and the others
// stop at its edge (CrossOffsetScaled). Lines are placed by the device
// mapping of their print position, so they do not drift down a page.

#include <algorithm>
#include <cmath>

#include "grid/CellInfo.h"
#include "grid/VeltColumn.h"
#include "print/PrintStand.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt {

using plat::TCanvas;
using plat::TRect;

namespace {
// These number the sides of a cell, a different scale from the arms 1 to 4 (west, north, east,
// south) at a corner. One side changes its arm with the corner: a left side is the south arm (4)
// at the top left corner and the north arm (2) at the bottom left.
enum { sdLeft = 1, sdTop = 2, sdRight = 3, sdBottom = 4 };

// The merge owner of a cell object (itself when not covered); nil when a
// covered cell's owner is gone.
TCellInfo* OwnerOf(TCustomVeltGrid* G, TCellInfo* C) {
  // A null cell passes straight through, so callers can hand over the result of PeekCell and test
  // once for both cases, no cell object and no owner.
  if (!C || C->GetNeedDraw()) return C;
  return G->PeekCell(C->GetMergeRow(), C->GetMergeCol());
}
}  // namespace

double TVeltPrint::LineFactor(double Factor) const {
  return FDirectToPrinter && Printing && Factor >= 4.0 ? Factor / 4.0 : Factor;
}

// ---- Arms and end offsets ----

TCrossArm TVeltPrint::FrameArm(int Row, int Col, int Side, TPrintCellData* D) {
  // Describes one line that meets a corner: whether it shows, whether it is a frame, and how wide
  // it is. Corners at the grid's edge ask for row or column -1 or one past the last, so the bounds
  // are tested before any cell is read.
  TCrossArm a;
  const TCellArea& area = FPrintCellArea;
  if (Row < area.Row1 || Row > area.Row2 || Col < area.Col1 || Col > area.Col2 || Row < 0 || Col < 0 ||
      Row >= FVeltGrid->GetRows() || Col >= FVeltGrid->GetCols()) {
    // A position on another page counts as absent just like one off the grid. The width -2 is
    // returned before the clamp below, so it stays distinct from a real width, which is never
    // negative.
    a.Line = false, a.Frame = false, a.Width = -2, a.Outside = true;
    return a;
  }
  switch (Side) {
    case sdLeft:
      a.Line = CellLeftLine(Row, Col, D), a.Frame = CellLeftFrame(Row, Col, D), a.Width = CellLeftFrameWidth(Row, Col, D);
      break;
    case sdTop:
      a.Line = CellTopLine(Row, Col, D), a.Frame = CellTopFrame(Row, Col, D), a.Width = CellTopFrameWidth(Row, Col, D);
      break;
    case sdRight:
      a.Line = CellRightLine(Row, Col, D), a.Frame = CellRightFrame(Row, Col, D);
      a.Width = CellRightFrameWidth(Row, Col, D);
      break;
    default:
      a.Line = CellBottomLine(Row, Col, D), a.Frame = CellBottomFrame(Row, Col, D);
      a.Width = CellBottomFrameWidth(Row, Col, D);
      break;
  }
  a.Width = std::clamp(a.Width, 0, 1 << 16);
  return a;
}

// Named: 1 W, 2 N, 3 E, 4 S (the line's own arm). The cell's own sides take
// D, the neighbours' none.
int TVeltPrint::EndOffset(TCorner K, int Named, int R, int C, TPrintCellData* D, double Factor) {
  // Each of the four lines at the corner is asked of exactly one cell, although two cells share
  // it. At the top left of cell (2, 3), west is the top of (2, 2), north the left side of (1, 3),
  // east and south the cell's own top and left. Index 0 is unused, so that Named can index the
  // arms directly.
  TCrossArm A[5];
  switch (K) {
    case cnTopLeft:
      A[1] = FrameArm(R, C - 1, sdTop, nullptr), A[2] = FrameArm(R - 1, C, sdLeft, nullptr);
      A[3] = FrameArm(R, C, sdTop, D), A[4] = FrameArm(R, C, sdLeft, D);
      break;
    case cnTopRight:
      A[1] = FrameArm(R, C, sdTop, D), A[2] = FrameArm(R - 1, C, sdRight, nullptr);
      A[3] = FrameArm(R, C + 1, sdTop, nullptr), A[4] = FrameArm(R, C, sdRight, D);
      break;
    case cnBottomLeft:
      A[1] = FrameArm(R, C - 1, sdBottom, nullptr), A[2] = FrameArm(R, C, sdLeft, D);
      A[3] = FrameArm(R, C, sdBottom, D), A[4] = FrameArm(R + 1, C, sdLeft, nullptr);
      break;
    case cnBottomRight:
      A[1] = FrameArm(R, C, sdBottom, D), A[2] = FrameArm(R, C, sdRight, D);
      A[3] = FrameArm(R, C + 1, sdBottom, nullptr), A[4] = FrameArm(R + 1, C, sdRight, nullptr);
      break;
  }
  return CrossOffsetScaled(Named, A, Factor);
}

// ---- 3D neighbours ----

namespace {
// A covered position answers for its merge owner, and the handler is asked with the owner's row
// and column. The cell's own setting holds unless the handler sets the Ctl3D flag.
bool Preceding3D(TVeltPrint& P, TCustomVeltGrid* G, TPrintCellData* Temp, int Row, int Col) {
  if (Row < 0 || Col < 0 || Row >= G->GetRows() || Col >= G->GetCols()) return false;
  bool value = false;
  int r = Row, c = Col;
  if (TCellInfo* cell = OwnerOf(G, G->PeekCell(Row, Col))) {
    value = cell->GetCtl3D();
    r = cell->GetRow(), c = cell->GetCol();
  }
  if (!G->OnGetCellData) return value;
  // The record is shared by all such queries, so it is cleared first; otherwise a flag set for an
  // earlier cell would be taken for this one.
  Temp->Init();
  G->OnGetCellData(G, r, c, Temp);
  // The handler may have freed things, so this check comes before P or Temp is used again. The
  // grid is compared as well, because the handler can leave the print alive with another grid or
  // none.
  TPrintStand::Check();
  if (P.GetVeltGrid() != G) throw plat::EInvalidOperation(u"The grid was freed while a cell was printed");
  return Temp->TestSet(CellDataFlag::Ctl3D) ? Temp->GetCtl3D() : value;
}
}  // namespace

// In the first column the test on Col ends the expression, so no handler is called and the answer
// is false.
bool TVeltPrint::PrecedingCol3D(int Row, int Col) {
  return Col > 0 && Preceding3D(*this, FVeltGrid, FTempCellData.get(), Row, Col - 1);
}
bool TVeltPrint::PrecedingRow3D(int Row, int Col) {
  return Row > 0 && Preceding3D(*this, FVeltGrid, FTempCellData.get(), Row - 1, Col);
}

// ---- One line ----

void TVeltPrint::LineTo(TCanvas* Canvas, plat::TPoint P1, plat::TPoint P2, int Side, const TPrintMap& M, int Off1X,
                        int Off1Y, int Off2X, int Off2Y) {
  // The canvas pen only carries the wanted colour, width and style here. The line itself is drawn
  // with a pen from FLinePens, selected directly into the device context.
  plat::TPen* pen = Canvas->GetPen();
  const bool vertical = Side == sdLeft || Side == sdRight;
  // The width across the line: a vertical line is as wide as ScaleX says,
  // a horizontal one as ScaleY; never thinner than one device pixel.
  const double across = std::trunc(pen->GetWidth() * LineFactor(vertical ? M.ScaleX : M.ScaleY));
  // The product is truncated, then held between 1 and 65536: a width of 1 at factor 0.5 gives 0
  // and prints as one pixel, and the upper bound keeps the conversion to int in range.
  const int width = across < 1 ? 1 : across > double(1 << 16) ? 1 << 16 : int(across);
  const int style = int(pen->GetStyle());
  if (style == plat::psClear) return;
  // The points come without the print shift, so SX and SY are used; X and Y would subtract it a
  // second time. The corner offsets are device pixels already and are added after the scaling.
  int x1 = M.SX(P1.X) + Off1X, y1 = M.SY(P1.Y) + Off1Y, x2 = M.SX(P2.X) + Off2X, y2 = M.SY(P2.Y) + Off2Y;
  if (width > 1) {
    // The pens have square caps that reach half a width past each end, so the ends are drawn in by
    // that much. For a width of 6, half is 3 and back is 2: a line from 100 to 200 is drawn from
    // 103 to 198, and its caps bring it back to about 100 and 200. An even width has no middle
    // pixel, hence the one pixel less at the far end.
    const int half = width / 2, back = width % 2 == 0 ? half - 1 : half;
    if (vertical) y1 += half, y2 -= back;
    else x1 += half, x2 -= back;
  }
  plat::HDC dc = Canvas->GetHandle();
  Canvas->RequiredState(plat::TCanvasState{plat::csHandleValid, plat::csPenValid});
  // Alternate device pixels: a cosmetic pen, one pixel wide. A user style
  // without its entries prints solid.
  const int penStyle = style == plat::PS_ALTERNATE ? int(plat::PS_ALTERNATE)
                       : style <= int(plat::PS_INSIDEFRAME) ? style : int(plat::PS_SOLID);
  const plat::HPEN made = FLinePens.Get(plat::ColorToRGB(pen->GetColor()),
                                        penStyle == int(plat::PS_ALTERNATE) ? 1 : width, penStyle);
  // Without a pen this one line is left out and the page goes on. The failure is not stored, so
  // the next line of the same kind tries again.
  if (!made) return;
  plat::HGDIOBJ old = plat::SelectObject(dc, made);
  plat::MoveToEx(dc, x1, y1, nullptr);
  plat::LineTo(dc, x2, y2);
  // The canvas gets back the pen it believes is selected, and the cached one is free to be deleted
  // by a later Get.
  plat::SelectObject(dc, old);
}

// The handle stays owned by the cache and may be deleted by the next call that adds a pen, so it
// should be used at once and not kept.
plat::HPEN TPrintPens::Get(std::uint32_t Color, int Width, int Style) {
  for (const TEntry& e : FPens)
    if (e.Color == Color && e.Width == Width && e.Style == Style) return e.Pen;
  // A report of many pens starts afresh now and then.
  if (FPens.size() >= 64) Clear();
  // The platform accepts PS_ALTERNATE only for cosmetic pens, and those only one pixel wide.
  // Geometric pens honour both style and width, so a wide line can still be dashed.
  plat::LOGBRUSH lb{plat::BS_SOLID, static_cast<plat::COLORREF>(Color), 0};
  const plat::HPEN pen =
      Style == int(plat::PS_ALTERNATE)
          ? plat::ExtCreatePen(plat::PS_COSMETIC | plat::PS_ALTERNATE, 1, &lb, 0, nullptr)
          : plat::ExtCreatePen(plat::PS_GEOMETRIC | plat::DWORD(Style) | plat::PS_ENDCAP_SQUARE, plat::DWORD(Width),
                               &lb, 0, nullptr);
  if (pen) FPens.push_back({Color, Width, Style, pen});
  return pen;
}

void TPrintPens::Clear() {
  for (const TEntry& e : FPens) plat::DeleteObject(e.Pen);
  FPens.clear();
}

// ---- The colour of a line that is not shown ----

// The back colour of a position without a cell object, as the grid paints it.
TColor TVeltPrint::NeighbourBackColor(int Row, int Col) {
  // The colour is settled in rising order of weight: the grid's own, then OnDrawCellColor for rows
  // of type 0, then a back colour given by OnGetCellData. The answers go into FTempCellData,
  // because FCellData still holds the cell whose frame is being drawn.
  TCustomVeltGrid* g = FVeltGrid;
  TColor colour = g->GetCellBackColor(Row, Col);
  if (g->OnDrawCellColor && g->RowType(Row) == 0) {
    g->OnDrawCellColor(g, Row, Col, colour);
    AfterCellEvent(this, g);
  }
  if (g->OnGetCellData) {
    FTempCellData->Init();
    g->OnGetCellData(g, Row, Col, FTempCellData.get());
    if (FTempCellData->TestSet(CellDataFlag::BackColor)) colour = FTempCellData->GetBackColor();
  }
  AfterCellEvent(this, g);
  return colour;
}

// Side's hidden colour: left and top take the neighbour's background, right
// and bottom the cell's own (its owner's when covered).
TColor TVeltPrint::HiddenLineColor(int Row, int Col, int Side) {
  // A hidden line is painted over in a background colour rather than left out. The hidden left
  // line of (3, 2) takes the colour of (3, 1), or of (2, 0) if that cell is merged into it.
  TCustomVeltGrid* g = FVeltGrid;
  if (Side == sdLeft || Side == sdTop) {
    const int r = Side == sdTop ? Row - 1 : Row, c = Side == sdLeft ? Col - 1 : Col;
    // In the first row or column there is no neighbour before the cell, so its own colour is used.
    if (r < 0 || c < 0) return GetCellDrawColor(Row, Col, nullptr);
    if (TCellInfo* n = OwnerOf(g, g->PeekCell(r, c))) return GetCellDrawColor(n->GetRow(), n->GetCol(), nullptr);
    return NeighbourBackColor(r, c);
  }
  if (TCellInfo* own = OwnerOf(g, g->PeekCell(Row, Col))) return GetCellDrawColor(own->GetRow(), own->GetCol(), nullptr);
  return GetCellDrawColor(Row, Col, nullptr);
}

// ---- Sides ----

void TVeltPrint::DrawSide(TCanvas* Canvas, int Row, int Col, int Side, const TRect& Sub, bool Shown, bool Framed,
                          bool Mono, bool Anchor, const TPrintMap& M, TPrintCellData* D) {
  // The pen set up by the caller is the plain grid line. It is changed for this side only and put
  // back at the end, since the next side starts from it.
  plat::TPen* pen = Canvas->GetPen();
  const TColor keptColour = pen->GetColor();
  const plat::TPenStyle keptStyle = pen->GetStyle();
  const int keptWidth = pen->GetWidth();
  if (Framed) {
    TColor colour;
    plat::TPenStyle style;
    int width;
    switch (Side) {
      case sdLeft: colour = CellLeftFrameColor(Row, Col, D), style = CellLeftFrameStyle(Row, Col, D), width = CellLeftFrameWidth(Row, Col, D); break;
      case sdTop: colour = CellTopFrameColor(Row, Col, D), style = CellTopFrameStyle(Row, Col, D), width = CellTopFrameWidth(Row, Col, D); break;
      case sdRight: colour = CellRightFrameColor(Row, Col, D), style = CellRightFrameStyle(Row, Col, D), width = CellRightFrameWidth(Row, Col, D); break;
      default: colour = CellBottomFrameColor(Row, Col, D), style = CellBottomFrameStyle(Row, Col, D), width = CellBottomFrameWidth(Row, Col, D); break;
    }
    // In mono the colour of the frame is ignored and the pen keeps the black set by the caller.
    if (!Mono) pen->SetColor(colour);
    // A frame with a clear style still prints, as a solid line in the grid's line colour and at
    // the frame's width. Left clear, it would make LineTo return without drawing.
    if (style == plat::psClear) {
      style = plat::psSolid;
      pen->SetColor(Mono ? plat::clBlack : FVeltGrid->GetLineColor());
    }
    pen->SetStyle(style);
    pen->SetWidth(std::clamp(width, 1, 1 << 16));
  } else if (!Shown) {
    // The hidden line is one unit wide and runs through the same corner rule as a visible one, so
    // it does not cut into wider lines that cross it.
    pen->SetWidth(1);
    pen->SetColor(Mono ? plat::clWhite : HiddenLineColor(Row, Col, Side));
  } else if (Mono) {
    pen->SetColor(plat::clBlack);
  }
  // D was filled for the top left cell of a merged area. At the corners of the other cells in the
  // area the arms are looked up without it.
  TPrintCellData* own = Anchor ? D : nullptr;
  switch (Side) {
    case sdLeft:
      // The lines that cross a vertical side are horizontal, so their thickness is measured with
      // ScaleY and the offsets move only the y values. Top and bottom sides do the reverse with
      // ScaleX and x.
      LineTo(Canvas, {Sub.Left, Sub.Top}, {Sub.Left, Sub.Bottom}, sdLeft, M, 0,
             EndOffset(cnTopLeft, 4, Row, Col, own, M.ScaleY), 0, EndOffset(cnBottomLeft, 2, Row, Col, own, M.ScaleY));
      break;
    case sdTop:
      LineTo(Canvas, {Sub.Left, Sub.Top}, {Sub.Right, Sub.Top}, sdTop, M,
             EndOffset(cnTopLeft, 3, Row, Col, own, M.ScaleX), 0, EndOffset(cnTopRight, 1, Row, Col, own, M.ScaleX), 0);
      break;
    case sdRight:
      LineTo(Canvas, {Sub.Right, Sub.Top}, {Sub.Right, Sub.Bottom}, sdRight, M, 0,
             EndOffset(cnTopRight, 4, Row, Col, own, M.ScaleY), 0, EndOffset(cnBottomRight, 2, Row, Col, own, M.ScaleY));
      break;
    default:
      LineTo(Canvas, {Sub.Left, Sub.Bottom}, {Sub.Right, Sub.Bottom}, sdBottom, M,
             EndOffset(cnBottomLeft, 3, Row, Col, own, M.ScaleX), 0, EndOffset(cnBottomRight, 1, Row, Col, own, M.ScaleX),
             0);
      break;
  }
  pen->SetColor(keptColour);
  pen->SetStyle(keptStyle);
  pen->SetWidth(keptWidth);
}

void TVeltPrint::Rectangle(TCanvas* Canvas, const TRect& PR, int Row, int Col, const TPrintMap& M, bool Mono) {
  // The empty test also guards the clamps further down, which need a left edge not beyond the
  // right and a top not beyond the bottom.
  if (!FDrawGridLine || PR.IsEmpty()) return;
  TCustomVeltGrid* g = FVeltGrid;
  const TRect rect = M.Unshift(PR);
  int rows = 1, cols = 1;
  if (TCellInfo* c = g->PeekCell(Row, Col)) rows = std::max(c->GetRows(), 1), cols = std::max(c->GetCols(), 1);
  const bool titleBar = g->GetGridType() == gtGrid && g->GetTitleHeight() != 0;
  TPrintCellData* D = FCellData.get();
  // The outline of a merged area is drawn piece by piece, one piece for each outer cell side, so
  // that every neighbour's line gets its own crossing. An area of 2 rows and 3 columns gives 2
  // pieces on the left and 3 on top; the sides inside it are skipped.
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const int r = Row + i, c = Col + j;
      if (r >= g->GetRows() || c >= g->GetCols()) continue;
      // Only the sub-cells the page shows.
      if (r < FPrintCellArea.Row1 || r > FPrintCellArea.Row2 || c < FPrintCellArea.Col1 || c > FPrintCellArea.Col2)
        if (!(i == 0 && j == 0)) continue;
      TRect sub = M.Unshift(g->GetCellPrintRect(r, c));
      // Each piece is held inside the rectangle passed in, so no line runs past the area being
      // drawn.
      sub.Left = std::clamp(sub.Left, rect.Left, rect.Right), sub.Right = std::clamp(sub.Right, rect.Left, rect.Right);
      sub.Top = std::clamp(sub.Top, rect.Top, rect.Bottom), sub.Bottom = std::clamp(sub.Bottom, rect.Top, rect.Bottom);
      const bool anchor = i == 0 && j == 0;
      if (j == 0) {
        const bool shown = CellLeftLine(r, c, D);
        // A frame counts only where the line itself is shown; with the line off, the side takes
        // the hidden colour whatever its frame says.
        DrawSide(Canvas, r, c, sdLeft, sub, shown, shown && CellLeftFrame(r, c, nullptr), Mono, anchor, M, D);
      }
      // Under a title bar the top line of row 0 is left out entirely, not even painted in the
      // background colour.
      if (i == 0 && !(r == 0 && titleBar)) {
        const bool shown = CellTopLine(r, c, D);
        DrawSide(Canvas, r, c, sdTop, sub, shown, shown && CellTopFrame(r, c, nullptr), Mono, anchor, M, D);
      }
      if (j == cols - 1) {
        const bool shown = CellRightLine(r, c, D);
        DrawSide(Canvas, r, c, sdRight, sub, shown, shown && CellRightFrame(r, c, nullptr), Mono, anchor, M, D);
      }
      if (i == rows - 1) {
        const bool shown = CellBottomLine(r, c, D);
        DrawSide(Canvas, r, c, sdBottom, sub, shown, shown && CellBottomFrame(r, c, nullptr), Mono, anchor, M, D);
      }
    }
}

void TVeltPrint::RectangleEmptyCell(TCanvas* Canvas, const TRect& PR, int Row, int Col, const TPrintMap& M, bool Mono,
                                    bool TopLine, bool BottomLine) {
  if (!FDrawGridLine || PR.IsEmpty()) return;
  const TRect sub = M.Unshift(PR);
  TPrintCellData* D = FCellData.get();
  const bool titleBar = FVeltGrid->GetGridType() == gtGrid && FVeltGrid->GetTitleHeight() != 0;
  plat::TPen* pen = Canvas->GetPen();
  // The caller has just set the brush to the cell's background, or to white in mono, so the colour
  // is read from there instead of being worked out again.
  const TColor brush = Canvas->GetBrush()->GetColor();
  for (int side : {sdLeft, sdTop, sdRight, sdBottom}) {
    if (side == sdTop && Row == 0 && titleBar) continue;
    bool shown;
    switch (side) {
      case sdLeft: shown = CellLeftLine(Row, Col, D); break;
      case sdTop: shown = CellTopLine(Row, Col, D); break;
      case sdRight: shown = CellRightLine(Row, Col, D); break;
      default: shown = CellBottomLine(Row, Col, D); break;
    }
    // The grid's own top and bottom lines of the position: off, the line
    // takes the cell's background.
    const bool gridOff = (side == sdTop && !TopLine) || (side == sdBottom && !BottomLine);
    // This case comes before the value of shown is used, so a grid line that is off wins. The line
    // runs from corner to corner with no offsets.
    if (gridOff) {
      const TColor kept = pen->GetColor();
      const int keptWidth = pen->GetWidth();
      pen->SetColor(brush);
      pen->SetWidth(1);
      const TRect s = sub;
      if (side == sdTop) LineTo(Canvas, {s.Left, s.Top}, {s.Right, s.Top}, sdTop, M, 0, 0, 0, 0);
      else LineTo(Canvas, {s.Left, s.Bottom}, {s.Right, s.Bottom}, sdBottom, M, 0, 0, 0, 0);
      pen->SetColor(kept);
      pen->SetWidth(keptWidth);
      continue;
    }
    // Framed is false, so a position without a cell object gets plain or hidden lines but never a
    // frame of its own.
    DrawSide(Canvas, Row, Col, side, sub, shown, false, Mono, side == sdLeft || side == sdTop, M, D);
  }
}

// ---- Cells ----

void TVeltPrint::DrawCellFrame(TCanvas* Canvas, TCellInfo* Cell, const TPrintMap& M, bool Mono) {
  TCustomVeltGrid* g = FVeltGrid;
  Cell = OwnerOf(g, Cell);
  if (!Cell) return;
  // The position is copied before any handler runs, because a handler can free the cell object;
  // row and column are what it is looked up by afterwards.
  const int row = Cell->GetRow(), col = Cell->GetCol();
  FCellData->Init();
  // The cell is read again by its position after every handler.
  if (g->OnGetCellData) {
    g->OnGetCellData(g, row, col, FCellData.get());
    AfterCellEvent(this, g);
    // A cell removed by its handler gets no frame, and the rest of the page goes on.
    if (!(Cell = g->PeekCell(row, col))) return;
  }
  TColor back = Cell->GetBackColor();
  if (g->OnDrawCellColor) {
    g->OnDrawCellColor(g, row, col, back);
    AfterCellEvent(this, g);
    if (!(Cell = g->PeekCell(row, col))) return;
  }
  // A back colour from OnGetCellData outweighs the one from OnDrawCellColor, although that handler
  // ran later.
  if (FCellData->TestSet(CellDataFlag::BackColor)) back = FCellData->GetBackColor();
  Canvas->GetBrush()->SetStyle(plat::bsSolid);
  Canvas->GetPen()->SetStyle(plat::psSolid);
  Canvas->GetPen()->SetMode(plat::pmCopy);
  Canvas->GetPen()->SetColor(Mono ? plat::clBlack : g->GetLineColor());
  Canvas->GetPen()->SetWidth(1);
  Canvas->GetBrush()->SetColor(Mono ? plat::clWhite : back);
  // A printable 3D cell gets no flat frame in colour. In mono it is framed like any other cell.
  if (CellCtl3D(row, col, FCellData.get()) && !Mono && CellPrintable(row, col, FCellData.get())) return;
  Rectangle(Canvas, Cell->GetPrintRect(), row, col, M, Mono);
}

void TVeltPrint::DrawEmptyCellFrame(TCanvas* Canvas, int Row, int Col, const TPrintMap& M, bool Mono) {
  // Follows the steps of DrawCellFrame for a position without a cell object: there is no owner to
  // resolve and nothing to read again after a handler, so row and column are used throughout.
  TCustomVeltGrid* g = FVeltGrid;
  FCellData->Init();
  if (g->OnGetCellData) {
    g->OnGetCellData(g, Row, Col, FCellData.get());
    AfterCellEvent(this, g);
  }
  const TRect pr = g->GetCellPrintRect(Row, Col);
  TColor back = CellBackColor(Row, Col, FCellData.get());
  if (g->OnDrawCellColor) {
    // Here OnDrawCellColor has the last word on the background, starting from what CellBackColor
    // gave.
    g->OnDrawCellColor(g, Row, Col, back);
    AfterCellEvent(this, g);
  }
  Canvas->GetPen()->SetMode(plat::pmCopy);
  Canvas->GetPen()->SetStyle(plat::psSolid);
  Canvas->GetBrush()->SetStyle(plat::bsSolid);
  Canvas->GetPen()->SetColor(Mono ? plat::clBlack : g->GetLineColor());
  Canvas->GetPen()->SetWidth(1);
  Canvas->GetBrush()->SetColor(Mono ? plat::clWhite : back);
  // Only these two lines have a separate grid setting passed on; the left and right sides depend
  // on the cell's line alone.
  const bool top = g->GetCellTopLine(Row, Col), bottom = g->GetCellBottomLine(Row, Col);
  if (CellCtl3D(Row, Col, FCellData.get()) && !Mono && CellPrintable(Row, Col, FCellData.get())) return;
  if (FDrawGridLine) RectangleEmptyCell(Canvas, pr, Row, Col, M, Mono, top, bottom);
}

}  // namespace velt
