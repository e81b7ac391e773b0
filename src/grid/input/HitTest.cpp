// Hit testing and cell addressing: a client point becomes a grid position
// and the cell object that answers for it, and a point on a row or column
// border names the row or column a drag would size.
//
// One search serves the four point operations: the point is kept inside the
// cell area (except for the hint), the first cell is tested with the
// one-pixel tolerance of PtNearRect, and then each axis is one binary search
// (GetFirstCell), frozen band first. A position covered by a merged area
// answers with the area's owner, except in RealCellFromPoint.

#include <algorithm>
#include <cstdlib>

#include "foundation/GridRoutines.h"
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

// The shown size of a row or column: 0 for a hidden one or a bad index.
int TCustomVeltGrid::ShownColWidth(int ACol) const { return ErrorCol(ACol) ? 0 : GetColsW(ACol) - GetColsW(ACol - 1); }
int TCustomVeltGrid::ShownRowHeight(int ARow) const { return ErrorRow(ARow) ? 0 : GetRowsH(ARow) - GetRowsH(ARow - 1); }

TCellInfo* TCustomVeltGrid::SearchPoint(TPoint Pt, int& Row, int& Col, TPointSearch Mode) {
  Row = Col = -1;
  if (FRows < 1 || FCols < 1 || FCellList->GetCount() == 0) return nullptr;
  const bool Clamp = Mode != TPointSearch::Hint;
  TRect First = CellRect(0, 0);
  if (Clamp) {
    Pt.X = std::max(Pt.X, First.Left);
    Pt.Y = std::max(Pt.Y, First.Top);
  }
  if (Mode != TPointSearch::Real && PtNearRect(First, Pt)) {
    Row = Col = 0;
    return Mode == TPointSearch::Create ? Cells(0, 0) : PeekCell(0, 0);
  }
  if (Clamp) {
    TRect Last = CellRect(FRows - 1, FCols - 1);
    Pt.X = std::min(Pt.X, Last.Right);
    Pt.Y = std::min(Pt.Y, Last.Bottom);
  }
  // Frozen rows (columns) first: a point over them answers with them, not
  // with the scrolled row drawn beneath.
  int R = GetFirstCell(Pt.Y, false, 0, -1);
  int C = GetFirstCell(Pt.X, true, 0, -1);
  if (R < 0 || C < 0) return nullptr;
  Row = R;
  Col = C;
  if (Mode == TPointSearch::Real) return nullptr;
  TCellInfo* Cell = Mode == TPointSearch::Create ? Cells(R, C) : PeekCell(R, C);
  if (Cell && !Cell->GetNeedDraw() && !ErrorRowCol(Cell->GetMergeRow(), Cell->GetMergeCol())) {
    Row = Cell->GetMergeRow();
    Col = Cell->GetMergeCol();
    Cell = PeekCell(Row, Col);
  }
  return Cell;
}

TCellInfo* TCustomVeltGrid::InternalCellFromPoint(const TPoint& Pt, int& Row, int& Col) {
  return SearchPoint(Pt, Row, Col, TPointSearch::Internal);
}

TCellInfo* TCustomVeltGrid::CellFromPoint(const TPoint& Pt) {
  int Row, Col;
  return SearchPoint(Pt, Row, Col, TPointSearch::Create);
}

TCellInfo* TCustomVeltGrid::HintCellFromPoint(const TPoint& Pt, int& Row, int& Col) {
  return SearchPoint(Pt, Row, Col, TPointSearch::Hint);
}

void TCustomVeltGrid::RealCellFromPoint(const TPoint& Pt, int& Row, int& Col) {
  SearchPoint(Pt, Row, Col, TPointSearch::Real);
}

bool TCustomVeltGrid::PeekCell(const TPoint& Pt) {
  int Row, Col;
  return SearchPoint(Pt, Row, Col, TPointSearch::Internal) != nullptr;
}

TCellType TCustomVeltGrid::TestCellType(int ARow, int ACol, TRect& Rect) {
  if (ErrorRowCol(ARow, ACol)) {
    Rect = TRect();
    return ctEdit;
  }
  if (TCellInfo* Cell = PeekCell(ARow, ACol)) {
    Rect = Cell->GetRect();
    return Cell->GetCellType();
  }
  Rect = GetCellRect(ARow, ACol);
  TVeltColumn* Column = Columns(ACol);
  if (plat::TField* Field = IsBodyDBCell(ARow, ACol) ? Column->GetField() : nullptr) {
    plat::TFieldType Type = Field->GetDataType();
    if (Type == plat::ftBoolean) return ctCheckBox;
    if (Column->GetValueChecked() != Column->GetValueUnChecked()) return ctCheckBox;
    if (Type == plat::ftDate || Type == plat::ftTime || Type == plat::ftDateTime) return ctDate;
  }
  return Column->GetCellType();
}

// ---- Borders ----

int TCustomVeltGrid::GetResizeColOnRow() const { return FPointer->ResizeColOnRow(); }
int TCustomVeltGrid::GetResizeRowOnCol() const { return FPointer->ResizeRowOnCol(); }
void TCustomVeltGrid::SetMovingOnRow(int Value) { FPointer->SetResizeColOnRow(Value); }
void TCustomVeltGrid::SetMovingOnCol(int Value) { FPointer->SetResizeRowOnCol(Value); }

// The offsets of the border bands: the scroll offsets where no heading band
// takes their place.
void TCustomVeltGrid::BorderBandOffsets(int& Dx, int& Dy) const {
  Dx = Dy = 0;
  if (FGridType == gtInvoice) {
    Dx = FLeftOff;
    Dy = FTopOff;
  } else {
    if (FTitleHeight <= 0) Dy = FTopOff;
    if (FTitleWidth <= 0) Dx = FLeftOff;
  }
}

bool TCustomVeltGrid::ToMoveCol(const TPoint& Pt, int& ACol) {
  ACol = -1;
  if (FRows < 1 || FCols < 1 || !HandleAllocated()) return false;
  const bool Heading = FGridType != gtInvoice && FTitleHeight > 0;
  int Dx = 0, Dy = 0;
  BorderBandOffsets(Dx, Dy);
  // The band of rows in which column borders can be grabbed.
  const int BandRow = Heading ? 0 : std::min(FPointer->ResizeColOnRow(), FRows - 1);
  TRect Band(FLeftMargin + Dx, GetRowsH(BandRow - 1) + FTopMargin + Dy, GetClientWidth(),
             GetRowsH(GetNextVisibleRow(BandRow)) + FTopMargin + Dy);
  if (Heading) Band.Bottom = FTitleHeight;
  if (!PtNearRect(Band, Pt)) return false;

  const bool Frozen = CheckFixColCount();
  const int LastFrozen = std::min(FView.FixColCount(), FCols) - 1;
  // The column whose border lies under X, searched from the right over
  // From..To; -1 when none.
  auto Search = [&](int From, int To) {
    for (int I = From; I >= To; --I) {
      bool FarEdge = (Frozen && I == LastFrozen) || I == FCols - 1;
      int Edge = FarEdge ? GetCellRect(0, I).Right : GetCellRect(0, I + 1).Left;
      if (std::abs(Pt.X - Edge) <= BorderTolerance) return I;
    }
    return -1;
  };
  int I = -1;
  if (Frozen) {
    int From = std::min(FView.FixRightBottom().Col, FCols - 1);
    while (From > 0 && ShownColWidth(From) == 0) --From;
    I = Search(From, std::max(0, FView.FixLeftTop().Col - 1));
  }
  if (I < 0) I = Search(std::min(FView.RightBottom().Col + 1, FCols - 1), std::max(0, FView.LeftTop().Col - 1));
  if (I < 0) return false;

  if (!GetColVisible(I) && !FOptions.Contains(vgoHiddenSizing)) {
    int Prior = GetPriorVisibleCol(I);
    if (Prior == I) return false;
    I = Prior;
  }
  bool Between = !((Frozen && I == LastFrozen) || I == FCols - 1);
  if (Between && ShownColWidth(I) == 0 && Pt.X <= GetCellRect(0, I + 1).Left) {
    for (int J = I - 1; J >= 0; --J)
      if (GetColVisible(J) && ShownColWidth(J) > 0) {
        I = J;
        break;
      }
  }
  ACol = MoveColIndex(Pt.X, I, BandRow);
  bool CanChange = true;
  if (OnBeforeColumnWidthChange) RaiseSizeQuery(*this, OnBeforeColumnWidthChange, ACol, CanChange);
  return CanChange;
}

bool TCustomVeltGrid::ToMoveRow(const TPoint& Pt, int& ARow) {
  ARow = -1;
  if (FRows < 1 || FCols < 1 || !HandleAllocated()) return false;
  const bool Heading = FGridType != gtInvoice && FTitleWidth > 0;
  int Dx = 0, Dy = 0;
  BorderBandOffsets(Dx, Dy);
  const int BandCol = Heading ? 0 : std::min(FPointer->ResizeRowOnCol(), FCols - 1);
  TRect Band(GetColsW(BandCol - 1) + FLeftMargin + Dx, FTopMargin + Dy,
             GetColsW(GetNextVisibleCol(BandCol)) + FLeftMargin + Dx, GetClientHeight());
  if (Heading) Band.Right = FTitleWidth;
  if (!PtNearRect(Band, Pt)) return false;

  const bool Frozen = CheckFixRowCount();
  const int LastFrozen = std::min(FView.FixRowCount(), FRows) - 1;
  auto Search = [&](int From, int To) {
    for (int I = From; I >= To; --I) {
      bool FarEdge = (Frozen && I == LastFrozen) || I == FRows - 1;
      int Edge = FarEdge ? GetCellRect(I, 0).Bottom : GetCellRect(I + 1, 0).Top;
      if (std::abs(Pt.Y - Edge) <= BorderTolerance) return I;
    }
    return -1;
  };
  int I = -1;
  if (Frozen) {
    int From = std::min(FView.FixRightBottom().Row, FRows - 1);
    while (From > 0 && ShownRowHeight(From) == 0) --From;
    I = Search(From, std::max(0, FView.FixLeftTop().Row - 1));
  }
  if (I < 0) I = Search(std::min(FView.RightBottom().Row + 1, FRows - 1), std::max(0, FView.LeftTop().Row - 1));
  if (I < 0) return false;

  // A hidden row is grabbed only while hidden rows may be shown.
  if (!GetRowVisible(I) && !(FOptions.Contains(vgoHiddenSizing) && CanShowHidden())) {
    int Prior = GetPriorVisibleRow(I);
    if (Prior == I) return false;
    I = Prior;
  }
  ARow = MoveRowIndex(Pt.Y, I, BandCol);
  bool CanChange = true;
  if (OnBeforeRowHeightChange) RaiseSizeQuery(*this, OnBeforeRowHeightChange, ARow, CanChange);
  return CanChange;
}

int TCustomVeltGrid::MoveColIndex(int X, int Col, int Row) {
  if (ErrorCol(Col)) return Col;
  int Edge = GetCellRect(std::max(Row, 0), Col).Right;
  if (std::abs(X - Edge) > BorderTolerance) return Col;
  if (X > Edge) {
    // Right of the border: reopen the last of the collapsed columns after
    // Col.
    bool Hidden = FOptions.Contains(vgoHiddenSizing);
    int Last = Col;
    for (int C = Col + 1;; ++C) {
      if (C >= FCols) return Col;
      bool Collapsed = GetColVisible(C) ? ShownColWidth(C) == 0 : Hidden;
      if (!Collapsed) return Last;
      Last = C;
    }
  }
  if (ShownColWidth(Col) == 0)
    for (int C = Col - 1; C >= 0; --C)
      if (GetColVisible(C) && ShownColWidth(C) > 0) return C;
  return Col;
}

int TCustomVeltGrid::MoveRowIndex(int Y, int Row, int Col) {
  if (ErrorRow(Row)) return Row;
  int Edge = GetCellRect(Row, std::max(Col, 0)).Bottom;
  if (std::abs(Y - Edge) > BorderTolerance) return Row;
  if (Y > Edge) {
    // Hidden rows open only while they may be shown (not grouped, not
    // filtered), as in ToMoveRow.
    bool Hidden = FOptions.Contains(vgoHiddenSizing) && CanShowHidden();
    int Last = Row;
    for (int R = Row + 1;; ++R) {
      if (R >= FRows) return Row;
      bool Collapsed = GetRowVisible(R) ? ShownRowHeight(R) == 0 : Hidden;
      if (!Collapsed) return Last;
      Last = R;
    }
  }
  if (ShownRowHeight(Row) == 0)
    for (int R = Row - 1; R >= 0; --R)
      if (GetRowVisible(R) && ShownRowHeight(R) > 0) return R;
  return Row;
}

}  // namespace velt
