// Hit testing and cell addressing: a client point becomes a grid position
// and the cell object that answers for it, and a point on a row or column
// border names the row or column a drag would size.
//
// The work is the pointer service's (GridPointer.h); the grid's members at
// the end forward to it. One search serves the four point operations: the
// point is kept inside the cell area (except for the hint), the first cell
// is tested with the one-pixel tolerance of PtNearRect, and then each axis
// is one binary search (GetFirstCell), frozen band first. A position covered by a merged area
// answers with the area's owner, except in RealCellFromPoint.

#include <algorithm>
#include <cstdlib>

#include "foundation/GridRoutines.h"
#include "grid/SheetGeometry.h"
#include "grid/VeltGrid.h"
#include "grid/input/GridPointer.h"
#include "grid/VeltColumn.h"
#include "platform/db/Fields.h"
#include "platform/system/Exceptions.h"

namespace velt {

using plat::TPoint;
using plat::TRect;

namespace {
// How far from a border (both sides included) a point still grabs it.
constexpr int BorderTolerance = 2;

// Asks a size handler whether a border may be dragged. A handler that
// deletes the grid ends the message that asked (a press, a mouse move, a
// double click, the cursor's query) silently, by EAbort: nothing after it
// touches the grid.
template <class Handler>
void RaiseSizeQuery(TCustomVeltGrid& G, const Handler& H, int Index, bool& CanChange) {
  const TEventToken Token = G.EventToken();
  H(&G, Index, CanChange);
  if (!Token.GridAlive()) throw plat::EAbort(u"The grid went in its size handler");
}
}  // namespace

TCellInfo* TGridPointer::SearchPoint(TPoint Pt, int& Row, int& Col, TPointSearch Mode) {
  Row = Col = -1;
  if (G.FRows < 1 || G.FCols < 1 || G.FCellList->GetCount() == 0) return nullptr;
  const bool Clamp = Mode != TPointSearch::Hint;
  TRect First = G.CellRect(0, 0);
  if (Clamp) {
    Pt.X = std::max(Pt.X, First.Left);
    Pt.Y = std::max(Pt.Y, First.Top);
  }
  if (Mode != TPointSearch::Real && PtNearRect(First, Pt)) {
    Row = Col = 0;
    return Mode == TPointSearch::Create ? G.Cells(0, 0) : G.PeekCell(0, 0);
  }
  if (Clamp) {
    TRect Last = G.CellRect(G.FRows - 1, G.FCols - 1);
    Pt.X = std::min(Pt.X, Last.Right);
    Pt.Y = std::min(Pt.Y, Last.Bottom);
  }
  // Frozen rows (columns) first: a point over them answers with them, not
  // with the scrolled row drawn beneath.
  int R = G.GetFirstCell(Pt.Y, false, 0, -1);
  int C = G.GetFirstCell(Pt.X, true, 0, -1);
  if (R < 0 || C < 0) return nullptr;
  Row = R;
  Col = C;
  if (Mode == TPointSearch::Real) return nullptr;
  TCellInfo* Cell = Mode == TPointSearch::Create ? G.Cells(R, C) : G.PeekCell(R, C);
  if (Cell && !Cell->GetNeedDraw() && !G.ErrorRowCol(Cell->GetMergeRow(), Cell->GetMergeCol())) {
    Row = Cell->GetMergeRow();
    Col = Cell->GetMergeCol();
    Cell = G.PeekCell(Row, Col);
  }
  return Cell;
}

TCellInfo* TGridPointer::InternalCellFromPoint(const TPoint& Pt, int& Row, int& Col) {
  return SearchPoint(Pt, Row, Col, TPointSearch::Internal);
}

TCellInfo* TGridPointer::CellFromPoint(const TPoint& Pt) {
  int Row, Col;
  return SearchPoint(Pt, Row, Col, TPointSearch::Create);
}

TCellInfo* TGridPointer::HintCellFromPoint(const TPoint& Pt, int& Row, int& Col) {
  return SearchPoint(Pt, Row, Col, TPointSearch::Hint);
}

void TGridPointer::RealCellFromPoint(const TPoint& Pt, int& Row, int& Col) {
  SearchPoint(Pt, Row, Col, TPointSearch::Real);
}

bool TGridPointer::CellObjectAt(const TPoint& Pt) {
  int Row, Col;
  return SearchPoint(Pt, Row, Col, TPointSearch::Internal) != nullptr;
}

TCellType TGridPointer::TestCellType(int ARow, int ACol, TRect& Rect) {
  if (G.ErrorRowCol(ARow, ACol)) {
    Rect = TRect();
    return ctEdit;
  }
  if (TCellInfo* Cell = G.PeekCell(ARow, ACol)) {
    Rect = Cell->GetRect();
    return Cell->GetCellType();
  }
  Rect = G.GetCellRect(ARow, ACol);
  TVeltColumn* Column = G.Columns(ACol);
  if (plat::TField* Field = G.IsBodyDBCell(ARow, ACol) ? Column->GetField() : nullptr) {
    plat::TFieldType Type = Field->GetDataType();
    if (Type == plat::ftBoolean) return ctCheckBox;
    if (Column->GetValueChecked() != Column->GetValueUnChecked()) return ctCheckBox;
    if (Type == plat::ftDate || Type == plat::ftTime || Type == plat::ftDateTime) return ctDate;
  }
  return Column->GetCellType();
}

// ---- Borders ----

// The offsets of the border bands: the scroll offsets where no heading band
// takes their place.
void TGridPointer::BorderBandOffsets(int& Dx, int& Dy) const {
  Dx = Dy = 0;
  if (G.FGridType == gtInvoice) {
    Dx = G.FLeftOff;
    Dy = G.FTopOff;
  } else {
    if (G.Geometry().TitleHeight <= 0) Dy = G.FTopOff;
    if (G.Geometry().TitleWidth <= 0) Dx = G.FLeftOff;
  }
}

bool TGridPointer::ToMoveCol(const TPoint& Pt, int& ACol) {
  ACol = -1;
  if (G.FRows < 1 || G.FCols < 1 || !G.HandleAllocated()) return false;
  const bool Heading = G.FGridType != gtInvoice && G.Geometry().TitleHeight > 0;
  int Dx = 0, Dy = 0;
  BorderBandOffsets(Dx, Dy);
  // The band of rows in which column borders can be grabbed.
  const int BandRow = Heading ? 0 : std::min(ResizeColOnRow(), G.FRows - 1);
  TRect Band(G.Geometry().LeftMargin + Dx, G.GetRowsH(BandRow - 1) + G.Geometry().TopMargin + Dy, G.GetClientWidth(),
             G.GetRowsH(G.GetNextVisibleRow(BandRow)) + G.Geometry().TopMargin + Dy);
  if (Heading) Band.Bottom = G.Geometry().TitleHeight;
  if (!PtNearRect(Band, Pt)) return false;

  const bool Frozen = G.CheckFixColCount();
  const int LastFrozen = std::min(G.FView.FixColCount(), G.FCols) - 1;
  // The column whose border lies under X, searched from the right over
  // From..To; -1 when none.
  auto Search = [&](int From, int To) {
    for (int I = From; I >= To; --I) {
      bool FarEdge = (Frozen && I == LastFrozen) || I == G.FCols - 1;
      int Edge = FarEdge ? G.GetCellRect(0, I).Right : G.GetCellRect(0, I + 1).Left;
      if (std::abs(Pt.X - Edge) <= BorderTolerance) return I;
    }
    return -1;
  };
  int I = -1;
  if (Frozen) {
    int From = std::min(G.FView.FixRightBottom().Col, G.FCols - 1);
    while (From > 0 && G.Geometry().ShownColWidth(From) == 0) --From;
    I = Search(From, std::max(0, G.FView.FixLeftTop().Col - 1));
  }
  if (I < 0) I = Search(std::min(G.FView.RightBottom().Col + 1, G.FCols - 1), std::max(0, G.FView.LeftTop().Col - 1));
  if (I < 0) return false;

  if (!G.GetColVisible(I) && !G.FOptions.Contains(vgoHiddenSizing)) {
    int Prior = G.GetPriorVisibleCol(I);
    if (Prior == I) return false;
    I = Prior;
  }
  bool Between = !((Frozen && I == LastFrozen) || I == G.FCols - 1);
  if (Between && G.Geometry().ShownColWidth(I) == 0 && Pt.X <= G.GetCellRect(0, I + 1).Left) {
    for (int J = I - 1; J >= 0; --J)
      if (G.GetColVisible(J) && G.Geometry().ShownColWidth(J) > 0) {
        I = J;
        break;
      }
  }
  ACol = MoveColIndex(Pt.X, I, BandRow);
  bool CanChange = true;
  if (G.OnBeforeColumnWidthChange) RaiseSizeQuery(G, G.OnBeforeColumnWidthChange, ACol, CanChange);
  return CanChange;
}

bool TGridPointer::ToMoveRow(const TPoint& Pt, int& ARow) {
  ARow = -1;
  if (G.FRows < 1 || G.FCols < 1 || !G.HandleAllocated()) return false;
  const bool Heading = G.FGridType != gtInvoice && G.Geometry().TitleWidth > 0;
  int Dx = 0, Dy = 0;
  BorderBandOffsets(Dx, Dy);
  const int BandCol = Heading ? 0 : std::min(ResizeRowOnCol(), G.FCols - 1);
  TRect Band(G.GetColsW(BandCol - 1) + G.Geometry().LeftMargin + Dx, G.Geometry().TopMargin + Dy,
             G.GetColsW(G.GetNextVisibleCol(BandCol)) + G.Geometry().LeftMargin + Dx, G.GetClientHeight());
  if (Heading) Band.Right = G.Geometry().TitleWidth;
  if (!PtNearRect(Band, Pt)) return false;

  const bool Frozen = G.CheckFixRowCount();
  const int LastFrozen = std::min(G.FView.FixRowCount(), G.FRows) - 1;
  auto Search = [&](int From, int To) {
    for (int I = From; I >= To; --I) {
      bool FarEdge = (Frozen && I == LastFrozen) || I == G.FRows - 1;
      int Edge = FarEdge ? G.GetCellRect(I, 0).Bottom : G.GetCellRect(I + 1, 0).Top;
      if (std::abs(Pt.Y - Edge) <= BorderTolerance) return I;
    }
    return -1;
  };
  int I = -1;
  if (Frozen) {
    int From = std::min(G.FView.FixRightBottom().Row, G.FRows - 1);
    while (From > 0 && G.Geometry().ShownRowHeight(From) == 0) --From;
    I = Search(From, std::max(0, G.FView.FixLeftTop().Row - 1));
  }
  if (I < 0) I = Search(std::min(G.FView.RightBottom().Row + 1, G.FRows - 1), std::max(0, G.FView.LeftTop().Row - 1));
  if (I < 0) return false;

  // A hidden row is grabbed only while hidden rows may be shown.
  if (!G.GetRowVisible(I) && !(G.FOptions.Contains(vgoHiddenSizing) && G.CanShowHidden())) {
    int Prior = G.GetPriorVisibleRow(I);
    if (Prior == I) return false;
    I = Prior;
  }
  ARow = MoveRowIndex(Pt.Y, I, BandCol);
  bool CanChange = true;
  if (G.OnBeforeRowHeightChange) RaiseSizeQuery(G, G.OnBeforeRowHeightChange, ARow, CanChange);
  return CanChange;
}

int TGridPointer::MoveColIndex(int X, int Col, int Row) {
  if (G.ErrorCol(Col)) return Col;
  int Edge = G.GetCellRect(std::max(Row, 0), Col).Right;
  if (std::abs(X - Edge) > BorderTolerance) return Col;
  if (X > Edge) {
    // Right of the border: reopen the last of the collapsed columns after
    // Col.
    bool Hidden = G.FOptions.Contains(vgoHiddenSizing);
    int Last = Col;
    for (int C = Col + 1;; ++C) {
      if (C >= G.FCols) return Col;
      bool Collapsed = G.GetColVisible(C) ? G.Geometry().ShownColWidth(C) == 0 : Hidden;
      if (!Collapsed) return Last;
      Last = C;
    }
  }
  if (G.Geometry().ShownColWidth(Col) == 0)
    for (int C = Col - 1; C >= 0; --C)
      if (G.GetColVisible(C) && G.Geometry().ShownColWidth(C) > 0) return C;
  return Col;
}

int TGridPointer::MoveRowIndex(int Y, int Row, int Col) {
  if (G.ErrorRow(Row)) return Row;
  int Edge = G.GetCellRect(Row, std::max(Col, 0)).Bottom;
  if (std::abs(Y - Edge) > BorderTolerance) return Row;
  if (Y > Edge) {
    // Hidden rows open only while they may be shown (not grouped, not
    // filtered), as in ToMoveRow.
    bool Hidden = G.FOptions.Contains(vgoHiddenSizing) && G.CanShowHidden();
    int Last = Row;
    for (int R = Row + 1;; ++R) {
      if (R >= G.FRows) return Row;
      bool Collapsed = G.GetRowVisible(R) ? G.Geometry().ShownRowHeight(R) == 0 : Hidden;
      if (!Collapsed) return Last;
      Last = R;
    }
  }
  if (G.Geometry().ShownRowHeight(Row) == 0)
    for (int R = Row - 1; R >= 0; --R)
      if (G.GetRowVisible(R) && G.Geometry().ShownRowHeight(R) > 0) return R;
  return Row;
}

// ---- The grid's members ----

TCellInfo* TCustomVeltGrid::InternalCellFromPoint(const TPoint& Pt, int& Row, int& Col) {
  return FPointer->InternalCellFromPoint(Pt, Row, Col);
}
TCellInfo* TCustomVeltGrid::CellFromPoint(const TPoint& Pt) { return FPointer->CellFromPoint(Pt); }
TCellInfo* TCustomVeltGrid::HintCellFromPoint(const TPoint& Pt, int& Row, int& Col) {
  return FPointer->HintCellFromPoint(Pt, Row, Col);
}
void TCustomVeltGrid::RealCellFromPoint(const TPoint& Pt, int& Row, int& Col) {
  FPointer->RealCellFromPoint(Pt, Row, Col);
}
bool TCustomVeltGrid::PeekCell(const TPoint& Pt) { return FPointer->CellObjectAt(Pt); }
TCellType TCustomVeltGrid::TestCellType(int ARow, int ACol, TRect& Rect) {
  return FPointer->TestCellType(ARow, ACol, Rect);
}
bool TCustomVeltGrid::ToMoveCol(const TPoint& Pt, int& ACol) { return FPointer->ToMoveCol(Pt, ACol); }
bool TCustomVeltGrid::ToMoveRow(const TPoint& Pt, int& ARow) { return FPointer->ToMoveRow(Pt, ARow); }
int TCustomVeltGrid::MoveColIndex(int X, int Col, int Row) { return FPointer->MoveColIndex(X, Col, Row); }
int TCustomVeltGrid::MoveRowIndex(int Y, int Row, int Col) { return FPointer->MoveRowIndex(Y, Row, Col); }
int TCustomVeltGrid::GetResizeColOnRow() const { return FPointer->ResizeColOnRow(); }
int TCustomVeltGrid::GetResizeRowOnCol() const { return FPointer->ResizeRowOnCol(); }
void TCustomVeltGrid::SetMovingOnRow(int Value) { FPointer->SetResizeColOnRow(Value); }
void TCustomVeltGrid::SetMovingOnCol(int Value) { FPointer->SetResizeRowOnCol(Value); }

// The shown size of a row or column: 0 for a hidden one or a bad index.

}  // namespace velt
