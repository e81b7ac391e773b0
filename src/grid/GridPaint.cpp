// The paint pipeline: the order in which the grid's areas are drawn, the
// clip regions of the frozen and scrolling areas, merged blocks painted once
// per band, the selection tint, the drag selection and focus repaints, the
// one-cell repaints every setter uses, and the pixel rectangles of cells.

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "foundation/GridDrawing.h"
#include "foundation/GridRoutines.h"
#include "grid/SheetGeometry.h"
#include "grid/VeltGrid.h"
#include "grid/edit/EditSession.h"
#include "grid/input/GridPointer.h"
#include "grid/GridAxis.h"
#include "grid/CellPaintGuard.h"
#include "grid/GridPainter.h"
#include "grid/InnerPanel.h"
#include "grid/objects/InnerControl.h"
#include "grid/objects/VeltOleContainer.h"
#include "platform/graphics/Metafile.h"
#include "platform/system/SysMath.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::TRect;

namespace {

TRect Intersect(const TRect& A, const TRect& B) {
  TRect R(std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom));
  if (R.Left >= R.Right || R.Top >= R.Bottom) return TRect();
  return R;
}
bool IsEmpty(const TRect& R) { return R.Left >= R.Right || R.Top >= R.Bottom; }

}  // namespace

// ---- Rectangles ----

TRect TCustomVeltGrid::GetCellRect(int ARow, int ACol) const {
  int X = FLeftOff, Y = FTopOff;
  if (FGridType != gtInvoice) {
    Y = FView.FixRowCount() != 0 && ARow <= FView.FixRowCount() - 1 ? FGeometry->TitleHeight : FTopOff;
    X = FView.FixColCount() != 0 && ACol <= FView.FixColCount() - 1 ? FGeometry->TitleWidth : FLeftOff;
  }
  return TRect(GetColsW(ACol - 1) + FGeometry->LeftMargin + X, GetRowsH(ARow - 1) + FGeometry->TopMargin + Y,
               GetColsW(ACol) + FGeometry->LeftMargin + X, GetRowsH(ARow) + FGeometry->TopMargin + Y);
}

TRect TCustomVeltGrid::InternalCellRect(int ARow, int ACol) const {
  return TRect(GetColsW(ACol - 1) + FGeometry->LeftMargin + FLeftOff,
               GetRowsH(ARow - 1) + FGeometry->TopMargin + FTopOff, GetColsW(ACol) + FGeometry->LeftMargin + FLeftOff,
               GetRowsH(ARow) + FGeometry->TopMargin + FTopOff);
}

TRect TCustomVeltGrid::GetCellPrintRect(int ARow, int ACol) const {
  if (FGeometry->PrintZoom != 100) FGeometry->EnsurePrintSizes();
  const std::vector<TRowInfo>& PrintRows = FRowAxis->PrintRecords();
  const std::vector<TColInfo>& PrintCols = FGeometry->KeptPrintColWidths();
  if (FGeometry->PrintZoom == 100 || PrintCols.empty() || PrintRows.empty()) {
    int Last = GetColsW(FCols - 1), LastH = GetRowsH(FRows - 1);
    return TRect(GetColsW(ACol - 1), GetRowsH(ARow - 1), std::min(GetColsW(ACol), Last),
                 std::min(GetRowsH(ARow), LastH));
  }
  // The zoomed running sums; 0 outside the grid, the far edge capped at the
  // last column (row).
  auto W = [this, &PrintCols](int C) {
    return C < 0 || C >= FCols || C >= static_cast<int>(PrintCols.size())
               ? 0
               : static_cast<int>(PrintCols[static_cast<size_t>(C)].TotalWidth);
  };
  auto H = [this, &PrintRows](int R) {
    return R < 0 || R >= FRows || R >= static_cast<int>(PrintRows.size())
               ? 0
               : static_cast<int>(PrintRows[static_cast<size_t>(R)].TotalHeight);
  };
  int LastW = W(FCols - 1), LastH = H(FRows - 1);
  return TRect(W(ACol - 1), H(ARow - 1), ACol >= FCols ? LastW : std::min(W(ACol), LastW),
               ARow >= FRows ? LastH : std::min(H(ARow), LastH));
}

// The client rectangle of a position: its object's GetRect, else
// GetCellRect; empty outside the grid.
TRect TCustomVeltGrid::CellRect(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return TRect();
  TCellInfo* Cell = PeekCell(ARow, ACol);
  return Cell ? Cell->GetRect() : GetCellRect(ARow, ACol);
}

TRect TCustomVeltGrid::GetDrawRect(const TRect& Bounds, int Width, int Height, TAlignment Alignment,
                                   TVerAlignment VerAlignment) {
  int X = 0, Y = 0;
  switch (Alignment) {
    case plat::taLeftJustify: X = Bounds.Left; break;
    case plat::taRightJustify: X = Bounds.Right - Width; break;
    case plat::taCenter: X = Bounds.Left + std::max((Bounds.Width() - Width) / 2, 0); break;
    default: break;
  }
  switch (VerAlignment) {
    case vtaTop: Y = Bounds.Top; break;
    case vtaBottom: Y = Bounds.Bottom - Height; break;
    case vtaCenter: Y = Bounds.Top + std::max((Bounds.Height() - Height) / 2, 0); break;
    default: break;
  }
  return TRect(X, Y, X + Width, Y + Height);
}

// The box a multi-line text occupies inside Bounds, and a Width x Height
// box aligned inside Bounds.
TRect TCustomVeltGrid::GetTextRect(plat::TCanvas* Canvas, const plat::UnicodeString& Text, const TRect& Bounds,
                                   TAlignment Alignment, TVerAlignment VerAlignment, int Angle) {
  return FPainter->TextBox(Canvas, Text, Bounds, Alignment, VerAlignment, Angle, true);
}

// ---- Colours ----

TColor TCustomVeltGrid::LightenColor(TColor C1, TColor C2, bool Contrast) {
  TColor A = plat::ColorToRGB(C1), B = plat::ColorToRGB(C2);
  int Out = 0;
  for (int Shift = 0; Shift <= 16; Shift += 8) {
    double a = (A >> Shift) & 0xFF, b = (B >> Shift) & 0xFF;
    double M = a + (b - a) * 0.5;
    double V = M + (225 - M) * 0.6;
    if (Contrast) V = V - (122 - V) * 0.25;
    int Ch = std::clamp(static_cast<int>(std::nearbyint(V)), 0, 255);
    Out |= Ch << Shift;
  }
  return Out;
}

TColor TCustomVeltGrid::BrushColor(TColor Color, bool ASelected) {
  if (!ASelected) return Color;
  bool Multi = FView.SelBegin().Row != -1;
  bool Active = IsSelectionActive();
  if (!Multi) return Active ? FPainter->FocusColor : LightenColor(Color, 0x808080, false);
  return Active ? LightenColor(Color, FPainter->FocusColor, true) : LightenColor(Color, 0x808080, false);
}

TColor TCustomVeltGrid::GetCellDrawColor(TCellInfo* Cell) {
  if (!Cell) return GetCanvas()->GetBrush()->GetColor();
  TColor C = Cell->GetBackColor();
  int R = Cell->GetRow(), Col = Cell->GetCol();
  if (OnDrawCellColor && R < static_cast<int>(FRowAxis->Count()) && FRowAxis->RowType(R) == 0)
    RaiseInCellPaint(*this, OnDrawCellColor, this, R, Col, C);
  if (OnGetCellData) {
    FTempCellData->Init();
    RaiseInCellPaint(*this, OnGetCellData, this, R, Col, FTempCellData.get());
    if (FTempCellData->TestSet(CellDataFlag::BackColor)) C = FTempCellData->GetBackColor();
  }
  return C;
}

void TCustomVeltGrid::FillExcludeRect(plat::TCanvas* Canvas, const TRect& R, const TRect& Excl) {
  auto Fill = [Canvas](const TRect& X) {
    if (!IsEmpty(X)) Canvas->FillRect(X);
  };
  if (IsEmpty(Excl)) {
    Fill(R);
    return;
  }
  if (R == Excl) return;
  Fill(TRect(R.Left, R.Top, R.Right, Excl.Top));
  Fill(TRect(R.Left, Excl.Top, Excl.Left, Excl.Bottom));
  Fill(TRect(Excl.Right + 1, Excl.Top, R.Right, Excl.Bottom));
  Fill(TRect(R.Left, Excl.Bottom, R.Right, R.Bottom));
}

// ---- Lines ----

// One frame line of the side code Side (1 left, 2 top, 3 right, 4
// bottom) in the canvas pen's width, colour and style, with square ends
// pulled in so that wide lines look flat-ended.
void TCustomVeltGrid::LineTo(plat::TCanvas* Canvas, const plat::TPoint& P1, const plat::TPoint& P2, int Side) {
  if (!Canvas) return;
  plat::TPen* Pen = Canvas->GetPen();
  const int W = Pen->GetWidth();
  const TColor PC = Pen->GetColor();
  const TPenStyle S = Pen->GetStyle();
  plat::TPoint A = P1, B = P2;
  if (W > 1) {
    int Half = W / 2, Back = W % 2 == 0 ? Half - 1 : Half;
    if (Side == 2 || Side == 4) {
      A.X += Half;
      B.X -= Back;
    } else {
      A.Y += Half;
      B.Y -= Back;
    }
  }
  if (S != plat::psSolid && S != plat::psClear && S != plat::psInsideFrame) {
    Pen->SetColor(plat::clWhite);
    Canvas->MoveTo(A.X, A.Y);
    Canvas->LineTo(B.X, B.Y);
  }
  plat::HDC DC = Canvas->GetHandle();
  Canvas->RequiredState(plat::TCanvasState{plat::csHandleValid, plat::csPenValid});
  // A solid one-pixel axis line paints exactly the pixels from P1 to P2,
  // both included: the span is filled instead of stroked (the same pixels,
  // without making a pen).
  if (W <= 1 && (S == plat::psSolid || S == plat::psInsideFrame) && Pen->GetMode() == plat::pmCopy &&
      (A.X == B.X || A.Y == B.Y)) {
    static thread_local struct {
      TColor Color = -1;
      plat::HBRUSH Brush = nullptr;
    } Cache;
    TColor RGB = plat::ColorToRGB(PC);
    if (Cache.Color != RGB || !Cache.Brush) {
      if (Cache.Brush) plat::DeleteObject(Cache.Brush);
      Cache.Brush = plat::CreateSolidBrush(static_cast<plat::COLORREF>(RGB));
      Cache.Color = RGB;
    }
    plat::RECT Span{std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X) + 1, std::max(A.Y, B.Y) + 1};
    plat::FillRect(DC, &Span, Cache.Brush);
    return;
  }
  plat::LOGBRUSH LB;
  LB.lbStyle = plat::BS_SOLID;
  LB.lbColor = static_cast<plat::COLORREF>(plat::ColorToRGB(PC));
  plat::HPEN Geo = plat::ExtCreatePen(plat::PS_GEOMETRIC | static_cast<plat::DWORD>(S) | plat::PS_ENDCAP_SQUARE,
                                      static_cast<plat::DWORD>(std::max(W, 1)), &LB, 0, nullptr);
  plat::HGDIOBJ Old = plat::SelectObject(DC, Geo);
  plat::MoveToEx(DC, A.X, A.Y, nullptr);
  plat::LineTo(DC, B.X, B.Y);
  plat::SelectObject(DC, Old);
  plat::DeleteObject(Geo);
}

void TCustomVeltGrid::DrawMovingLine(const plat::TPoint& P1, const plat::TPoint& P2) {
  plat::TCanvas* C = GetCanvas();
  plat::TPen Saved;
  Saved.Assign(C->GetPen());
  C->GetBrush()->SetStyle(plat::bsSolid);
  plat::TPen* P = C->GetPen();
  P->SetStyle(plat::psDot);
  P->SetMode(plat::pmXor);
  P->SetWidth(1);
  P->SetColor(plat::clBlack);
  C->MoveTo(P1.X, P1.Y);
  C->LineTo(P2.X, P2.Y);
  C->SetPen(&Saved);
}

// ---- Frozen bands ----

static bool FixRowsApply(const TCustomVeltGrid& G) { return G.CheckFixRowCount(); }
static bool FixColsApply(const TCustomVeltGrid& G) { return G.CheckFixColCount(); }

// For callers that keep the clip across calls: limits Canvas's clip to
// the cell's scrolling area (TGridPainter::ScrollingAreaOf), the previous
// clip kept in Rgn, and puts it back (Rgn freed).
bool TCustomVeltGrid::SaveUpdateRegion(plat::TCanvas* Canvas, int ARow, int ACol, int& HasClip, TRect& Rect,
                                       plat::HRGN& Rgn) {
  if (!FPainter->ScrollingAreaOf(ARow, ACol, Rect)) return false;
  plat::HDC DC = Canvas->GetHandle();
  Rgn = plat::CreateRectRgn(0, 0, 0, 0);
  HasClip = plat::GetClipRgn(DC, Rgn);
  plat::IntersectClipRect(DC, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
  return true;
}

void TCustomVeltGrid::RestoreUpdateRegion(plat::TCanvas* Canvas, plat::HRGN Rgn, int HasClip) {
  plat::SelectClipRgn(Canvas->GetHandle(), HasClip > 0 ? Rgn : nullptr);
  plat::DeleteObject(Rgn);
}

// ---- One-cell repaints ----

template <class Paint>
static bool ClippedRepaint(TCustomVeltGrid& G, plat::TCanvas* Canvas, int ARow, int ACol, const TRect& R,
                           Paint&& Painter) {
  if (IsEmpty(Intersect(R, G.GetClientRect()))) return true;
  TPaintScope Scope(G);
  TRect Area;
  std::optional<plat::DCSaver> Keep;
  if (G.Painter().ScrollingAreaOf(ARow, ACol, Area)) {
    Keep.emplace(Canvas->GetHandle());
    plat::IntersectClipRect(Canvas->GetHandle(), Area.Left, Area.Top, Area.Right, Area.Bottom);
  }
  return Painter();
}

// Paint one cell object / one position without an object on Canvas now,
// limited to the scrolling area when it lies there. True when nothing of
// it is in the client area, else the painter's result (a row height
// changed).
bool TCustomVeltGrid::UpdateCell(plat::TCanvas* Canvas, TCellInfo* Cell, int XOffset, int YOffset, bool PlainColors,
                                 bool Reserved) {
  if (!Canvas || !Cell || !HandleAllocated()) return false;
  FPainter->CountCellPaint();
  return ClippedRepaint(*this, Canvas, Cell->GetRow(), Cell->GetCol(), Cell->GetRect(),
                        [&] { return DrawCell(Canvas, Cell, XOffset, YOffset, PlainColors, Reserved); });
}

bool TCustomVeltGrid::UpdateEmptyCell(plat::TCanvas* Canvas, int ARow, int ACol, bool ASelected, int XOffset,
                                      int YOffset, bool PlainColors) {
  if (!Canvas || ErrorRowCol(ARow, ACol) || !HandleAllocated()) return false;
  FPainter->CountCellPaint();
  return ClippedRepaint(*this, Canvas, ARow, ACol, GetCellRect(ARow, ACol), [&] {
    return DrawEmptyCell(Canvas, ARow, ACol, XOffset, YOffset, ASelected, PlainColors);
  });
}

void TCustomVeltGrid::RefreshCell(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol) || !HandleAllocated()) return;
  TCellInfo* Cell = PeekCell(ARow, ACol);
  bool Sel = Cell ? Cell->GetSelected() : Selected(ARow, ACol);
  bool Current = ARow == FView.Row() && ACol == FView.Col();
  // The repaints raise the paint's handlers, which may free the grid.
  const TEventToken Token = EventToken();
  if (Current) RestoreFocus();
  if (!Token.GridAlive()) return;
  if (Cell)
    UpdateCell(GetCanvas(), Cell, 0, 0, false, false);
  else
    UpdateEmptyCell(GetCanvas(), ARow, ACol, Sel, 0, 0, false);
  if (!Token.GridAlive()) return;
  if (Current && FView.FocusLookIndex() != ARow * FCols + ACol) DrawFocusRect(GetCanvas());
}

void TCustomVeltGrid::RefreshCell(TCellInfo* Cell) {
  if (!Cell || !HandleAllocated()) return;
  if (Cell->GetRow() == GetRealRow() && Cell->GetCol() == GetRealCol()) {
    // The repaints raise the paint's handlers, which may free the grid.
    const TEventToken Token = EventToken();
    RestoreFocus();
    if (!Token.GridAlive()) return;
    UpdateCell(GetCanvas(), Cell, 0, 0, false, false);
    if (!Token.GridAlive()) return;
    DrawFocusRect(GetCanvas());
  } else {
    UpdateCell(GetCanvas(), Cell, 0, 0, false, false);
  }
}

// The block that carries the focus look: the merge owner's span, or the
// current position alone.
static TCellArea FocusBlock(TCustomVeltGrid& G) {
  TCellArea A{G.ViewState().Row(), G.ViewState().Col(), G.ViewState().Row(), G.ViewState().Col()};
  TCellInfo* Cell = G.PeekCell(G.ViewState().Row(), G.ViewState().Col());
  if (Cell && !Cell->GetNeedDraw()) Cell = G.PeekCell(Cell->GetMergeRow(), Cell->GetMergeCol());
  if (Cell) A = TCellArea{Cell->GetRow(), Cell->GetCol(), Cell->GetRow() + Cell->GetRows() - 1,
                          Cell->GetCol() + Cell->GetCols() - 1};
  return A;
}

void TCustomVeltGrid::DrawFocusRect(plat::TCanvas* Canvas) {
  if (!HandleAllocated() || !Canvas) return;
  const int Look = FView.FocusLookIndex();
  if (Look != -1 && Look != FView.Row() * FCols + FView.Col() && Look < FCellList->GetCount()) {
    int R = GetRowByIndex(Look), C = GetColByIndex(Look);
    if (TCellInfo* Cell = PeekCell(Look))
      UpdateCell(Canvas, Cell, 0, 0, false, false);
    else if (!ErrorRowCol(R, C))
      UpdateEmptyCell(Canvas, R, C, Selected(R, C), 0, 0, false);
  }
  FView.SetFocusLookIndex(-1);
  if (FView.Row() < 0 || FView.Col() < 0 || ErrorRowCol(FView.Row(), FView.Col()) || FOptions.Contains(vgoRowSelect) || FUpdateCount > 0 ||
      InUpdate || GetEditorMode() || !CellCanSetFocus(FView.Row() * FCols + FView.Col(), false))
    return;
  TCellArea B = FocusBlock(*this);
  if (FixRowsApply(*this) && B.Row1 > FView.FixRowCount() - 1 && B.Row2 < FView.LeftTop().Row) return;
  if (FixColsApply(*this) && B.Col1 > FView.FixColCount() - 1 && B.Col2 < FView.LeftTop().Col &&
      !FPainter->Invalidating)
    return;
  if (plat::TCustomForm* Form = GetTopParentForm(this))
    if (plat::TWinControl* Active = Form->GetActiveControl(); Active && Active->GetParent() == this) return;
  // The repaint raises the paint's handlers: one that frees the grid ends
  // the frame (callers hold a token too).
  const TEventToken Token = EventToken();
  if (TCellInfo* Cell = PeekCell(FView.Row(), FView.Col()))
    UpdateCell(Canvas, Cell, 0, 0, false, false);
  else
    UpdateEmptyCell(Canvas, FView.Row(), FView.Col(), true, 0, 0, false);
  if (!Token.GridAlive()) return;
  FView.SetFocusLookIndex(FView.Row() * FCols + FView.Col());
  // The repainted cell may have covered a page-break line.
  DrawPagesLine(Canvas);
}

// ---- Drag selection ----

// The drag selection from its anchor to (Row, Col) (to Cell's far corner
// when given); repaints only the positions whose state changes.
void TCustomVeltGrid::DrawSelection(TCellInfo* Cell, int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return;
  const bool Ctrl = plat::GetKeyState(plat::VK_CONTROL) < 0;
  FPointer->FOldSelectionArea.Row2 = ARow;
  FPointer->FOldSelectionArea.Col2 = ACol;
  FView.SetKeyCorner(TRowCol{ARow, ACol});  // Shift+arrows go on from the mouse's corner
  int FarR = ARow, FarC = ACol;
  if (Cell) {
    FarR = Cell->GetRow() + Cell->GetRows() - 1;
    FarC = Cell->GetCol() + Cell->GetCols() - 1;
  }
  TRowCol Anchor = FPointer->OldMoveSelRowCol;
  if (ErrorRowCol(Anchor.Row, Anchor.Col)) Anchor = TRowCol{ARow, ACol};
  int AFarR = Anchor.Row, AFarC = Anchor.Col;
  if (TCellInfo* A = PeekCell(Anchor.Row, Anchor.Col)) {
    AFarR = A->GetRow() + A->GetRows() - 1;
    AFarC = A->GetCol() + A->GetCols() - 1;
  }
  TCellArea Area = InternalGetSelection(std::min({Anchor.Row, AFarR, FarR, ARow}),
                                        std::min({Anchor.Col, AFarC, FarC, ACol}),
                                        std::max({Anchor.Row, AFarR, FarR, ARow}),
                                        std::max({Anchor.Col, AFarC, FarC, ACol}));
  FPointer->MinMoveSelRowCol = TRowCol{Area.Row1, Area.Col1};
  FPointer->MaxMoveSelRowCol = TRowCol{Area.Row2, Area.Col2};
  FView.Select(FPointer->MinMoveSelRowCol, FPointer->MaxMoveSelRowCol);
  const TRowCol OldMin = FPointer->OldMinMoveSelRowCol, OldMax = FPointer->OldMaxMoveSelRowCol;
  auto InOld = [&](int R, int C) {
    return OldMin.Row >= 0 && R >= OldMin.Row && R <= OldMax.Row && C >= OldMin.Col && C <= OldMax.Col;
  };
  auto InNew = [&](int R, int C) { return R >= Area.Row1 && R <= Area.Row2 && C >= Area.Col1 && C <= Area.Col2; };
  plat::TCanvas* Canvas = GetCanvas();
  bool Differs = OldMin.Row != Area.Row1 || OldMin.Col != Area.Col1 || OldMax.Row != Area.Row2 ||
                 OldMax.Col != Area.Col2;
  bool FixRows = FixRowsApply(*this), FixCols = FixColsApply(*this);
  // Walks the bands in order; Visit returns true to stop.
  auto Walk = [&](auto&& Visit) {
    struct Band { int R1, R2, C1, C2; bool Scrolling; };
    Band Bands[4] = {{0, FView.FixRightBottom().Row, 0, FView.FixRightBottom().Col, false},
                     {0, FView.FixRightBottom().Row, FView.LeftTop().Col, FView.RightBottom().Col, false},
                     {FView.LeftTop().Row, FView.RightBottom().Row, 0, FView.FixRightBottom().Col, false},
                     {FView.LeftTop().Row, FView.RightBottom().Row, FView.LeftTop().Col, FView.RightBottom().Col, true}};
    for (int I = 0; I < 4; ++I) {
      if (I < 3 && !(FixRows || FixCols)) continue;
      const Band& B = Bands[I];
      for (int R = std::max(B.R1, 0); R <= std::min(B.R2, FRows - 1); ++R)
        for (int C = std::max(B.C1, 0); C <= std::min(B.C2, FCols - 1); ++C)
          if (Visit(R, C, B.Scrolling)) return true;
    }
    return false;
  };
  auto Paint = [&](int R, int C, bool Sel) {
    TCellInfo* X = PeekCell(R, C);
    return X ? DrawFocusSelectCell(Canvas, X, Sel, 0, 0) : DrawEmptyCell(Canvas, R, C, 0, 0, Sel, false);
  };
  bool Stopped = false;
  if (Differs && OldMin.Row >= 0)
    Stopped = Walk([&](int R, int C, bool) { return InOld(R, C) && !InNew(R, C) && Paint(R, C, false); });
  if (!Stopped)
    Walk([&](int R, int C, bool Scrolling) {
      if (!InNew(R, C)) return false;
      bool Current = R == FView.Row() && C == FView.Col();
      if (InOld(R, C) && !Current && !(Scrolling && Ctrl)) return false;
      return Paint(R, C, true);
    });
  FPointer->OldMinMoveSelRowCol = FPointer->MinMoveSelRowCol;
  FPointer->OldMaxMoveSelRowCol = FPointer->MaxMoveSelRowCol;
}

// ---- The whole grid ----

void TCustomVeltGrid::Paint() {
  plat::TCanvas* C = GetCanvas();
  TPaintScope Scope(*this);
  FPainter->SetPainting(true);
  // A handler of the paint may free the grid: from then on the paint ends
  // at once, touching nothing of it.
  struct TDone {
    TCustomVeltGrid& G;
    const TOperationScope& S;
    ~TDone() {
      if (S.GridAlive()) G.FPainter->SetPainting(false);
    }
  } Done{*this, Scope};
  if (FUpdateCount >= 1) {
    if (FLeftPanel) FLeftPanel->PaintPanel();
    if (FTopPanel) FTopPanel->PaintPanel();
    return;
  }
  const TRect Client = GetClientRect();
  TRect CellBlock;
  if (FRows >= 1 && FCols >= 1) {
    TRect A = GetCellRect(0, 0), B = GetCellRect(FRows - 1, FCols - 1);
    CellBlock = Intersect(TRect(A.Left, A.Top, B.Right, B.Bottom), Client);
  }
  const int S = GetShadowWidth();
  C->GetPen()->SetMode(plat::pmCopy);
  C->GetPen()->SetColor(plat::clBlack);
  C->GetPen()->SetStyle(plat::psSolid);
  C->GetBrush()->SetColor(FBackColor);
  C->GetBrush()->SetStyle(plat::bsSolid);
  TRect GridBlock;
  if (FRows >= 1 && FCols >= 1)
    GridBlock = Intersect(
        TRect(FLeftOff, FTopOff, FLeftOff + FGeometry->GridWidth - S, FTopOff + FGeometry->GridHeight - S), Client);
  FillExcludeRect(C, Client, GridBlock);
  if (OnDrawGridBackground) OnDrawGridBackground(this, C, Client);
  if (!Scope.GridAlive() || FRows == 0 || FCols == 0) return;
  C->GetBrush()->SetColor(GetColor());
  if (!IsEmpty(GridBlock)) {
    FillExcludeRect(C, GridBlock, CellBlock);
    if (OnDrawGridForeground) OnDrawGridForeground(this, C, GridBlock);
    if (!Scope.GridAlive()) return;
  }
  if (FOptions.Contains(vgoShadow) && FGridType == gtInvoice) {
    C->GetBrush()->SetColor(FPainter->ShadowColor);
    TRect Bottom = Intersect(TRect(FLeftOff + S, FTopOff + FGeometry->GridHeight - S, FLeftOff + FGeometry->GridWidth,
                                   FTopOff + FGeometry->GridHeight),
                             Client);
    TRect Right = Intersect(TRect(FLeftOff + FGeometry->GridWidth - S, FTopOff + S, FLeftOff + FGeometry->GridWidth,
                                  FTopOff + FGeometry->GridHeight),
                            Client);
    if (!IsEmpty(Bottom)) C->FillRect(Bottom);
    if (!IsEmpty(Right)) C->FillRect(Right);
  }
  if (FCellList->GetCount() == 0) return;
  int Painted = FPainter->CellPaintCount();
  DrawTo(C, 0, 0, false);
  if (!Scope.GridAlive()) return;
  FView.SetFocusLookIndex(-1);
  if (FView.Row() >= 0 && FView.Col() >= 0 && !FPainter->Invalidating) {
    TCellArea B = FocusBlock(*this);
    bool UnderRows = FixRowsApply(*this) && B.Row1 > FView.FixRowCount() - 1 && B.Row2 < FView.LeftTop().Row;
    bool UnderCols = FixColsApply(*this) && B.Col1 > FView.FixColCount() - 1 && B.Col2 < FView.LeftTop().Col;
    if (!UnderRows && !UnderCols) DrawFocusRect(C);
  }
  DrawPagesLine(C);
  FPainter->SetCellPaintCount(Painted);  // only repaints outside Paint are counted
  FEditing->FollowEditorCell();
}

// Draws every visible cell of the frozen and scrolling areas on Canvas,
// shifted by (XOff, YOff); PlainColors draws black lines on white.
void TCustomVeltGrid::DrawTo(plat::TCanvas* Canvas, int XOff, int YOff, bool PlainColors) {
  if (FCellList->GetCount() == 0) return;
  const bool OwnCanvas = Canvas == GetCanvas();
  if (FUpdateCount > 0 && OwnCanvas) return;
  Canvas->GetPen()->SetMode(plat::pmCopy);
  TRect ClipBox = Canvas->GetClipRect();
  if (IsEmpty(ClipBox)) ClipBox = GetClientRect();
  Canvas->GetPen()->SetColor(FPainter->LineColor);
  const bool FixRows = FixRowsApply(*this), FixCols = FixColsApply(*this);
  if (FTopPanel && !FTopPanel->DrawLeftTopCorner()) return;  // OnDrawTitle deleted the grid
  const int CW = GetClientWidth(), CH = GetClientHeight();
  auto Band = [&](int R1, int R2, int C1, int C2, bool AutoHeight, bool LeftPanel, int TopPanelRow) {
    return FPainter->DrawBand(Canvas, ClipBox, OwnCanvas, R1, R2, C1, C2, XOff, YOff, PlainColors, AutoHeight, LeftPanel,
                    TopPanelRow);
  };
  // Frozen corner, then frozen rows over the scrolling columns; the rows
  // take their automatic heights as they come.
  if (FixRows && FixCols && Band(0, FView.FixRightBottom().Row, 0, FView.FixRightBottom().Col, false, true, 0)) return;
  // Each band's clip is taken off again, also when the band stops the
  // paint or raises: none is left on the caller's canvas.
  if (FixRows) {
    int X0 = FixCols ? GetCellRect(0, FView.FixColCount() - 1).Right : 0;
    int B = GetCellRect(FView.FixRowCount() - 1, 0).Bottom;
    plat::DCSaver Keep(Canvas->GetHandle());
    plat::IntersectClipRect(Canvas->GetHandle(), X0 - 1, 0, CW, B + 1);
    if (Band(0, FView.FixRightBottom().Row, FView.LeftTop().Col, FView.RightBottom().Col, true, !(FixRows && FixCols), 0)) return;
  }
  // Scrolling rows: their scrolling columns, then the frozen columns over
  // them.
  int T = 0;
  if (FixRows)
    T = GetCellRect(FView.FixRowCount() - 1, 0).Bottom;
  else if (FView.LeftTop().Row > 0)
    T = GetCellRect(FView.LeftTop().Row - 1, 0).Bottom;
  {
    plat::DCSaver Keep(Canvas->GetHandle());
    plat::IntersectClipRect(Canvas->GetHandle(), 0, T, CW, CH);
    if (Band(FView.LeftTop().Row, FView.RightBottom().Row, FView.LeftTop().Col, FView.RightBottom().Col, true, true,
             !FixRows ? FView.LeftTop().Row : -1))
      return;
    if (FixCols && Band(FView.LeftTop().Row, FView.RightBottom().Row, 0, FView.FixRightBottom().Col, false, false, -1)) return;
  }
  if (FTopPanel) {
    if (!FTopPanel->DrawLastCol(FGridType == gtExcel)) return;
    if (FTopPanel->FDowned) FTopPanel->DrawTopButtonDown();
  }
  if (FLeftPanel) {
    if (!FLeftPanel->DrawLastRow()) return;
    if (FLeftPanel->FDowned) FLeftPanel->DrawLeftButtonDown();
  }
}

// Draws a Width x Height window of the grid block whose top-left is
// (X, Y) pixels into the block, onto a foreign canvas, the anchored
// controls, charts and OLE objects included.
void TCustomVeltGrid::DrawPrn(plat::TCanvas* Canvas, int Width, int Height, int X, int Y, bool PlainColors) {
  if (FUpdateCount > 0 && Canvas == GetCanvas()) return;
  const int X0 = X + FLeftOff, Y0 = Y + FTopOff;
  Canvas->GetPen()->SetMode(plat::pmCopy);
  const TRect Window(0, 0, Width, Height);
  // The rows and columns the window shows, by binary search over the totals.
  auto First = [](int Count, int Edge, auto Total) {
    int Lo = 0, Hi = Count - 1;
    while (Lo < Hi) {
      int Mid = (Lo + Hi) / 2;
      if (Total(Mid) <= Edge) Lo = Mid + 1; else Hi = Mid;
    }
    return Lo;
  };
  int SX = X0 - FLeftOff + 0, SY = Y0 - FTopOff;  // sheet coordinates of the window
  int C1 = First(FCols, SX, [this](int C) { return GetColsW(C); });
  int C2 = First(FCols, SX + Width, [this](int C) { return GetColsW(C); });
  int R1 = First(FRows, SY, [this](int R) { return GetRowsH(R); });
  int R2 = First(FRows, SY + Height, [this](int R) { return GetRowsH(R); });
  for (int R = R1; R <= R2 && R < FRows; ++R)
    for (int C = C1; C <= C2 && C < FCols; ++C) {
      TCellInfo* Cell = PeekCell(R, C);
      TRect CR = Cell ? Cell->GetRect() : GetCellRect(R, C);
      CR = TRect(CR.Left - X0 - FGeometry->LeftMargin, CR.Top - Y0 - FGeometry->TopMargin,
                 CR.Right - X0 - FGeometry->LeftMargin, CR.Bottom - Y0 - FGeometry->TopMargin);
      if (!TGridPainter::Meets(CR, Window)) continue;
      if (Cell && !Cell->GetNeedDraw() && !(R == R1 || C == C1)) continue;
      Canvas->GetBrush()->SetStyle(plat::bsSolid);
      Canvas->GetPen()->SetColor(FPainter->LineColor);
      Canvas->GetPen()->SetWidth(1);
      if (Cell)
        DrawCell(Canvas, Cell, X0, Y0, PlainColors, false);
      else
        DrawEmptyCell(Canvas, R, C, X0, Y0, false, PlainColors);
    }
  // The embedded objects over the cells: controls, charts, OLE objects. The
  // lists are read again by position for each, as painting may change them.
  for (int I = 0; I < GetUserControlCount(); ++I)
    if (TInnerControl* A = GetUserControlAnchor(I))
      FPainter->DrawPrnObject(Canvas, A->FControl, A->FRow, A->FCol, A->X, A->Y, Window, X0, Y0);
  for (int I = 0; I < GetVeltChartCount(); ++I)
    if (TInnerControl* A = GetChartAnchor(I))
      FPainter->DrawPrnObject(Canvas, A->FControl, A->FRow, A->FCol, A->X, A->Y, Window, X0, Y0);
  for (int I = 0; I < GetOleObjectCount(); ++I)
    if (TVeltOleContainer* O = GetOleObject(I)) FPainter->DrawPrnObject(Canvas, O, O->FRow, O->FCol, O->X, O->Y, Window, X0, Y0);
}

}  // namespace velt
