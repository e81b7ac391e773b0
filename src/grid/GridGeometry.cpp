// Addressing, sizes, running totals, counts and units of the grid.

#include "grid/OperationQueue.h"
#include "grid/input/GridScroll.h"
#include "grid/AutoHeight.h"
#include "grid/GridPainter.h"
#include "grid/SheetGeometry.h"
#include "grid/StructureEdits.h"
#include "grid/VeltGrid.h"
#include "grid/data/GridDataBinding.h"
#include "grid/data/RowOrder.h"

#include <algorithm>

#include "foundation/GridRoutines.h"
#include "grid/GridAxis.h"
#include "grid/InnerPanel.h"
#include "grid/LeftTopHold.h"
#include "grid/VeltColumn.h"
#include "platform/db/DataSet.h"
#include "platform/system/AnsiStrings.h"

#include "platform/gdi/Gdi.h"
#include "platform/system/SysMath.h"
#include "platform/windows/WinApi.h"

namespace velt {

int TCustomVeltGrid::GetRowByIndex(int Index) const { return Index < 0 || FCols == 0 ? -1 : Index / FCols; }

int TCustomVeltGrid::GetColByIndex(int Index) const { return Index < 0 || FCols == 0 ? -1 : Index % FCols; }

TRowInfo TCustomVeltGrid::GetRowInfo(int ARow) const {
  return ErrorRow(ARow) ? TRowInfo{} : FRowHeights[static_cast<std::size_t>(ARow)];
}

// The kind of a row (0 ordinary, 1 group header, 2 group footer, 3 grand
// total); 0 out of range.
int TCustomVeltGrid::RowType(int ARow) const {
  return ARow >= 0 && ARow < FRowAxis->Count() ? FRowAxis->RowType(ARow) : 0;
}

// Running totals: the bottom (right) sheet edge of a row (column); 0
// outside the grid, so GetRowsH(-1) is 0.
int TCustomVeltGrid::GetRowsH(int ARow) const {
  if (ARow < 0 || ARow >= FRows || ARow >= FRowAxis->Count()) return 0;
  return FRowAxis->Total(ARow);
}

int TCustomVeltGrid::GetColsW(int ACol) const {
  TVeltColumn* Column = Columns(ACol);
  if (!Column) return 0;
  if (FGeometry->ColTotalStale(ACol)) FGeometry->EnsureColTotals();
  return Column->TotalWidth;
}

// A row's (column's) height (width), the kept one while hidden; 0 for a
// bad index. The Phy forms are in the grid's unit.
int TCustomVeltGrid::GetRowHeight(int ARow) const {
  if (ErrorRow(ARow)) return 0;
  return FRowAxis->KeptHeight(ARow);
}

int TCustomVeltGrid::GetColWidth(int ACol) const {
  TVeltColumn* Column = ErrorCol(ACol) ? nullptr : Columns(ACol);
  if (!Column) return 0;
  return Column->FVisible ? Column->FWidth : Column->CloneWidth;
}

// Sheet edge from which a change of the column (row) is repainted: merged
// areas in view that reach into it from the left (top) move it.
int TCustomVeltGrid::GetMinColsW(int ACol) {
  int M = ACol;
  auto Scan = [&](int FromRow, int ToRow) {
    for (int R = FromRow; R <= ToRow; ++R) {
      if (ErrorRowCol(R, ACol)) continue;
      TCellInfo* Cell = PeekCell(R, ACol);
      if (Cell && !Cell->GetNeedDraw() && Cell->GetMergeCol() < M) M = Cell->GetMergeCol();
    }
  };
  Scan(FView.FixLeftTop().Row, FView.FixRightBottom().Row);
  Scan(FView.LeftTop().Row, FView.RightBottom().Row);
  return GetColsW(M - 1);
}

int TCustomVeltGrid::GetMinRowsH(int ARow) {
  int M = ARow;
  auto Scan = [&](int FromCol, int ToCol) {
    for (int C = FromCol; C <= ToCol; ++C) {
      if (ErrorRowCol(ARow, C)) continue;
      TCellInfo* Cell = PeekCell(ARow, C);
      if (Cell && !Cell->GetNeedDraw() && Cell->GetMergeRow() < M) M = Cell->GetMergeRow();
    }
  };
  Scan(FView.FixLeftTop().Col, FView.FixRightBottom().Col);
  Scan(FView.LeftTop().Col, FView.RightBottom().Col);
  return GetRowsH(M - 1);
}

// Recomputes the running totals from From on: Kind 0 rows and columns, 1
// rows, 2 columns (also renumbering the columns).
void TCustomVeltGrid::CalTotalWH(int Kind, int From) {
  FGeometry->PrintSizesChanged();
  if (From < 0) From = 0;
  if (Kind == 0 || Kind == 1) {
    From = FGeometry->TakeRowTotalsFrom(From);
    FRowAxis->CalTotals(From);
  }
  if (Kind == 0 || Kind == 2) {
    From = FGeometry->TakeColTotalsFrom(From);
    ColumnsAskingChanged();  // the columns may have moved
  }
  if ((Kind == 0 || Kind == 2) && FCols > 0) {
    int Count = std::min(FCols, FColumns->GetCount());
    int Sum = From > 0 && From <= Count ? Columns(From - 1)->TotalWidth : 0;
    for (int C = From; C < Count; ++C) {
      TVeltColumn* Column = Columns(C);
      Column->FIndex = C;
      Sum += Column->FWidth;
      Column->TotalWidth = Sum;
    }
  }
}

int TCustomVeltGrid::GetShadowWidth() const {
  return FGridType == gtInvoice && FOptions.Contains(vgoShadow) ? 3 : 0;
}

int TCustomVeltGrid::GetGridWidth() const {
  return GetColsW(FCols - 1) + FGeometry->LeftMargin + FGeometry->RightMargin + GetShadowWidth();
}

int TCustomVeltGrid::GetGridHeight() const {
  return GetRowsH(FRows - 1) + FGeometry->TopMargin + FGeometry->BottomMargin + GetShadowWidth();
}

// Applies a column width change: sheet width, scroll range, view region,
// repaint from the column on.
void TCustomVeltGrid::CalWidth(int ACol) {
  FGeometry->GridWidth = GetGridWidth();
  if (!FScroll->UpdateScrollRangeInUpdate()) return;  // OnLeftTopChange deleted the grid
  if (!CalViewRegion()) return;  // OnLeftTopChange deleted the grid
  if (FGeometry->ShowPagesLine) GetPages();
  if (FUpdateCount == 0 && GetVisible()) {
    UpdateTitlePanelSize();
    plat::TRect R(GetMinColsW(ACol) + FGeometry->LeftMargin + FLeftOff, 0, GetWidth(), GetHeight());
    if (FTopPanel) FTopPanel->UpdatePanelRect(R);
    if (HandleAllocated()) plat::SendMessage(GetHandle(), plat::WM_SETREDRAW, 1, 0);
    InvalidateRect(R, false);
  }
  UpdateControlPos();
}

void TCustomVeltGrid::CalHeight(int ARow) {
  FGeometry->GridHeight = GetGridHeight();
  if (!FScroll->UpdateScrollRangeInUpdate()) return;  // OnLeftTopChange deleted the grid
  if (!CalViewRegion()) return;  // OnLeftTopChange deleted the grid
  if (FGeometry->ShowPagesLine) GetPages();
  if (FUpdateCount == 0 && GetVisible()) {
    UpdateTitlePanelSize();
    plat::TRect R(0, GetMinRowsH(ARow - 1) + FGeometry->TopMargin + FTopOff, GetWidth(), GetHeight());
    if (FLeftPanel) FLeftPanel->UpdatePanelRect(R);
    if (HandleAllocated()) plat::SendMessage(GetHandle(), plat::WM_SETREDRAW, 1, 0);
    InvalidateRect(R, false);
  }
  UpdateControlPos();
}

}  // namespace velt

namespace velt {

// Row and column of the focused slot; -1 when there is none or it lies
// outside the grid (GetRow then also clears the view state's current row).
int TCustomVeltGrid::GetRow() {
  if (FView.FocusIndex() < 0 || FCols == 0 || FView.FocusIndex() / FCols >= FRows) {
    FView.MoveToRow(-1);
    return -1;
  }
  return FView.FocusIndex() / FCols;
}

int TCustomVeltGrid::GetCol() const { return FView.FocusIndex() < 0 || FCols == 0 ? -1 : FView.FocusIndex() % FCols; }

// The current row and column (Row, Col); -1 (and the field reset) when
// out of range.
int TCustomVeltGrid::GetRealRow() {
  if (FView.Row() < 0 || FView.Row() >= FRows) FView.MoveToRow(-1);
  return FView.Row();
}

int TCustomVeltGrid::GetRealCol() {
  if (FView.Col() < 0 || FView.Col() >= FCols) FView.MoveToCol(-1);
  return FView.Col();
}

// The current cell, created when its slot is empty; the owner of its
// merged area when it is covered; nil outside the grid.
TCellInfo* TCustomVeltGrid::GetSelCell() {
  if (ErrorRowCol(FView.Row(), FView.Col())) return nullptr;
  TCellInfo* Cell = Cells(FView.Row(), FView.Col());
  if (!Cell->GetNeedDraw()) {
    if (TCellInfo* Owner = Cells(Cell->GetMergeRow(), Cell->GetMergeCol())) return Owner;
  }
  return Cell;
}

bool TCustomVeltGrid::EqualCellRect(int Index1, int Index2) {
  auto RectOf = [this](int Index) {
    TCellInfo* Cell = PeekCell(Index);
    if (Cell) return Cell->GetRect();
    return GetCellRect(GetRowByIndex(Index), GetColByIndex(Index));
  };
  return RectOf(Index1) == RectOf(Index2);
}

double TCustomVeltGrid::GetPhyRowHeight(int ARow) const {
  if (ErrorRow(ARow)) return 0;
  return FRowAxis->Visible(ARow) ? FRowAxis->PhyHeight(ARow) : FRowAxis->PhyCloneHeight(ARow);
}

double TCustomVeltGrid::GetPhyColWidth(int ACol) const {
  TVeltColumn* Column = ErrorCol(ACol) ? nullptr : Columns(ACol);
  if (!Column) return 0;
  return Column->FVisible ? Column->FPhyWidth : Column->FPhyCloneWidth;
}


// ---- Sheet size ----

// UpdateScrollRange with InUpdate set: the scroll messages it causes leave
// the focus look alone. OnLeftTopChange, held back while the range is set,
// is raised once after, with InUpdate cleared. False when a handler freed the
// grid.
bool TGridScroll::UpdateScrollRangeInUpdate() {
  TLeftTopHold Hold(FGrid);
  const TEventToken Token = FGrid.EventToken();
  FGrid.InUpdate = true;
  try {
    if (!FGrid.UpdateScrollRange()) return false;
  } catch (...) {
    if (Token.GridAlive()) FGrid.InUpdate = false;
    throw;
  }
  FGrid.InUpdate = false;
  return Hold.Raise();
}

// The sheet size caches and the scroll range; false when an
// OnLeftTopChange handler freed the grid.
bool TCustomVeltGrid::SetWidthHeight() {
  FGeometry->GridWidth = GetGridWidth();
  FGeometry->GridHeight = GetGridHeight();
  return FScroll->UpdateScrollRangeInUpdate();
}

// The repaint of the sheet from a row's (column's) edge to the client's end.
namespace {
void RepaintFrom(TCustomVeltGrid& G, const plat::TRect& R, TInnerPanel* Panel) {
  if (G.GetUpdateCount() != 0 || !G.GetVisible()) return;
  G.UpdateTitlePanelSize();
  if (Panel) Panel->UpdatePanelRect(R);
  if (G.HandleAllocated()) plat::SendMessage(G.GetHandle(), plat::WM_SETREDRAW, 1, 0);
  G.InvalidateRect(R, false);
}
}  // namespace

// ---- Row heights and visibility ----

// Row and column sizes. The setters need the window handle and a row
// (column) in range; otherwise they do nothing. A negative size stores 0;
// a positive one shows a hidden row.
void TCustomVeltGrid::SetRowHeight(int ARow, int Value) {
  if (!HandleAllocated() || ErrorRow(ARow)) return;
  Value = ClampRecordSize(Value);
  // A row the filter hid keeps the height for when the filter shows it.
  FRowAxis->SetPhyClone(ARow, Value >= 0 ? TUnitConverter{FGeometry->UnitType}.ToPhyY(Value) : 0);
  FGeometry->InternalSetRowHeight(ARow, Value);
}

void TCustomVeltGrid::SetPhyRowHeight(int ARow, double Value) {
  if (!HandleAllocated() || ErrorRow(ARow)) return;
  TUnitConverter Units{FGeometry->UnitType};
  double Phy = Value < 0 ? 0 : std::min(Value, static_cast<double>(MaxRecordSize));
  int Pixels = Units.FromPhyY(Phy);
  if (Pixels > MaxRecordSize) {
    Pixels = MaxRecordSize;
    Phy = Units.ToPhyY(Pixels);
  }
  FRowAxis->SetPhyClone(ARow, Phy);
  FGeometry->InternalSetRowHeight(ARow, Pixels);
}

void TSheetGeometry::InternalSetRowHeight(int ARow, int Value) {
  if (!FGrid.HandleAllocated() || FGrid.ErrorRow(ARow)) return;
  bool WasZero = FGrid.FRowAxis->Height(ARow) == 0;
  Value = ClampRecordSize(Value);
  const TEventToken Token = FGrid.EventToken();
  FGrid.RestoreFocus();  // the old cell's repaint may free the grid
  if (!Token.GridAlive()) return;
  FGrid.FRowAxis->SetHeight(ARow, Value);
  RowTotalsStaleFrom(ARow);
  if (FGrid.FAutoHeight->Updating) return;
  if (FGrid.FUpdateCount > 0) {
    HeightPending();
    return;
  }
  FGrid.CalTotalWH(1, ARow);
  GridHeight = FGrid.GetGridHeight();
  // OnLeftTopChange deleted the grid
  if (!FGrid.FScroll->UpdateScrollRangeInUpdate() || !FGrid.CalViewRegion()) return;
  if (ShowPagesLine) FGrid.GetPages();
  RepaintFrom(FGrid,
              plat::TRect(0, FGrid.GetMinRowsH(ARow) + TopMargin + FGrid.FTopOff, FGrid.GetClientWidth(),
                          FGrid.GetClientHeight()),
              FGrid.FLeftPanel);
  FGrid.UpdateControlPos();
  if (WasZero != (FGrid.FRowAxis->Height(ARow) == 0)) RefreshFormulasOfRow(ARow);
  if (Token.GridAlive() && !FGrid.Assigning && FGrid.OnRowHeightChanged) FGrid.OnRowHeightChanged(&FGrid, ARow);
}

// The recalculation raises OnEvaluate: a handler that frees the grid ends
// the walk.
void TSheetGeometry::RefreshFormulasOfRow(int ARow) {
  const TEventToken Token = FGrid.EventToken();
  FGrid.FFormulaUpdatedList->Clear();
  for (int C = 0; C < FGrid.FCols; ++C) {
    FGrid.UpdateFormulaFromCell(ARow, C);
    if (!Token.GridAlive()) return;
  }
  FGrid.FFormulaUpdatedList->Clear();
}

bool TCustomVeltGrid::GetRowVisible(int ARow) const {
  return ErrorRow(ARow) || FRowAxis->Visible(ARow);
}

bool TCustomVeltGrid::GetColVisible(int ACol) const {
  TVeltColumn* Column = ErrorCol(ACol) ? nullptr : Columns(ACol);
  return !Column || Column->FVisible;
}

void TCustomVeltGrid::SetRowVisible(int ARow, bool Value) {
  if (ErrorRow(ARow) || FRowAxis->Visible(ARow) == Value) return;
  bool WasZero = FRowAxis->Height(ARow) == 0;
  // The commit of an open editor runs handlers: the row stays until the end.
  TOperationScope Scope(*this);
  if (GetEditorMode()) HideEditor();
  if (!Scope.GridAlive()) return;
  FRowAxis->SetVisible(ARow, Value, TUnitConverter{FGeometry->UnitType});
  FGeometry->RowTotalsStaleFrom(ARow);
  // Inside an update block the totals and the layout wait for its end: a
  // run of hides costs one pass.
  if (FUpdateCount > 0) {
    FGeometry->HeightPending();
  } else {
    CalTotalWH(1, ARow);
    CalHeight(ARow);
  }
  if (WasZero != (FRowAxis->Height(ARow) == 0)) FGeometry->RefreshFormulasOfRow(ARow);
  if (!Scope.GridAlive()) return;  // an OnEvaluate of the recalculation freed the grid
  if (!Assigning && OnRowVisibleChanged) OnRowVisibleChanged(this, ARow);
}

void TCustomVeltGrid::SetColWidth(int ACol, int Value) {
  if (TVeltColumn* Column = ErrorCol(ACol) ? nullptr : Columns(ACol)) Column->SetWidth(Value);
}

void TCustomVeltGrid::SetPhyColWidth(int ACol, double Value) {
  if (TVeltColumn* Column = ErrorCol(ACol) ? nullptr : Columns(ACol)) Column->SetPhyWidth(Value);
}

void TCustomVeltGrid::SetColVisible(int ACol, bool Value) {
  if (TVeltColumn* Column = ErrorCol(ACol) ? nullptr : Columns(ACol)) Column->SetVisible(Value);
}

void TCustomVeltGrid::SetUnitType(TUnitType Value) {
  if (Value == FGeometry->UnitType) return;
  TUnitConverter Old{FGeometry->UnitType};
  FGeometry->UnitType = Value;
  TUnitConverter Units{Value};
  // The kept sizes of hidden rows and columns are converted too, so that they
  // come back at their size when shown.
  for (int C = 0; C < FCols; ++C) {
    TVeltColumn* Column = Columns(C);
    int Kept = KeptSize(Column->FVisible, Column->FWidth, Column->CloneWidth, Column->FPhyCloneWidth, Old,
                        &TUnitConverter::FromPhyX);
    Column->FPhyWidth = Units.ToPhyX(Column->FWidth);
    Column->FPhyCloneWidth = Units.ToPhyX(Kept);
    if (Value == utPixel && !Column->FVisible) Column->CloneWidth = Kept;
  }
  FRowAxis->ConvertUnits(Old, Units);
  FGeometry->PrintSizesChanged();
  FGeometry->PhyLeftMargin = Units.ToPhyX(FGeometry->LeftMargin);
  FGeometry->PhyRightMargin = Units.ToPhyX(FGeometry->RightMargin);
  FGeometry->PhyTopMargin = Units.ToPhyY(FGeometry->TopMargin);
  FGeometry->PhyBottomMargin = Units.ToPhyY(FGeometry->BottomMargin);
}

// ---- Row and column counts ----

void TCustomVeltGrid::CheckCellCount(long long Rows, long long Cols) {
  if (TCellList::Fits(Rows, Cols)) return;
  throw plat::ERangeError(u"A grid of " + plat::IntToStr(static_cast<std::int64_t>(Rows)) + u" rows and " +
                          plat::IntToStr(static_cast<std::int64_t>(Cols)) + u" columns would hold more than " +
                          plat::IntToStr(static_cast<std::int64_t>(TCellList::MaxSlots)) + u" cells");
}

// Rebuild the sheet with Value rows (columns): every cell object is freed;
// setting Cols also discards every column's style. Negative or equal
// values do nothing. Counts whose product passes the cell store's limit
// (TCellList::MaxSlots) raise ERangeError and change nothing; so do the
// insert and append routines and the reader's setters.
void TCustomVeltGrid::SetRows(int Value) {
  if (Queue().Defer([this, Value] { SetRows(Value); })) return;
  if (Value < 0) return;
  CheckCellCount(Value, FCols);
  if (GetDataSource() && GetDataSource()->GetDataSet() && GetDataSource()->GetDataSet()->GetActive()) {
    plat::TDataSet* DataSet = GetDataSource()->GetDataSet();
    if (DataSet->GetRecordCount() > 0 || DataSet->GetState() == plat::dsInsert) return;
  }
  InterSetRows(Value);
}

void TCustomVeltGrid::InterSetRows(int Value) {
  if (Value < 0 || Value == FRows) return;
  CheckCellCount(Value, FCols);
  FRowOrder->SetSorted(false);
  SetGroupedFalse();
  if (GetEditorMode()) HideEditor();
  ClearSelection();
  // The band's own rebuild (the data link lays it out inside operations):
  // the clearing runs now, not after the operation.
  if (!Queue().RunOwnEdit([this] { ClearRow(); })) return;
  FRows = Value;
  FRowAxis->AppendFresh(Value, FGeometry->DefaultRowHeight, TUnitConverter{FGeometry->UnitType});
  FGeometry->GridHeight =
      GetShadowWidth() + FRows * FGeometry->DefaultRowHeight + FGeometry->TopMargin + FGeometry->BottomMargin;
  if (!FScroll->UpdateScrollRangeInUpdate()) return;  // OnLeftTopChange deleted the grid
  FStructure->ClearItem();
  FGeometry->ResizeCellList();
  FGeometry->FinishCountChange();
}

void TCustomVeltGrid::SetCols(int Value) {
  if (Queue().Defer([this, Value] { SetCols(Value); })) return;
  if (Value < 0 || Value == FCols) return;
  CheckCellCount(FRows, Value);
  if (GetEditorMode()) HideEditor();
  ClearSelection();
  ClearCol();
  Init();
  // New columns hold no cells and group nothing: a grouped grid's rows keep
  // no grouping marks, and no row keeps a level beyond the columns (a saved
  // document holds no level its columns cannot have).
  const bool Grouped = FRowOrder->Grouped();
  if (Grouped) {
    FRowOrder->SetGroupedFalse();
    FRowOrder->SetGroupRows(0, -1);
  }
  for (int R = 0; R < FRowAxis->Count(); ++R) {
    if (FRowAxis->GroupedCol(R) <= Value && (!Grouped || FRowAxis->RowType(R) == 0)) continue;
    FRowAxis->SetRowType(R, 0);
    FRowAxis->SetGroupedCol(R, 0);
  }
  FCols = Value;
  FColumnUserDefined = false;
  FStructure->AppendColumns(Value);
  FGeometry->GridWidth =
      GetShadowWidth() + FCols * FGeometry->DefaultColWidth + FGeometry->LeftMargin + FGeometry->RightMargin;
  if (!FScroll->UpdateScrollRangeInUpdate()) return;  // OnLeftTopChange deleted the grid
  FStructure->ClearItem();
  FGeometry->ResizeCellList();
  FGeometry->FinishCountChange();
}

void TSheetGeometry::ResizeCellList() { FGrid.FCellList->SetSize(FGrid.FRows, FGrid.FCols); }

void TSheetGeometry::FinishCountChange() {
  PrintSizesChanged();
  FGrid.UpdateTitlePanelSize();
  FGrid.CalViewRegion();
  if (ShowPagesLine) FGrid.GetPages();
  if (FGrid.FUpdateCount == 0) FGrid.Invalidate();
  FGrid.UpdateControlPos();
}

// The document reader's count setters: sizes and records only, no
// totals (the reader recomputes them), no cells freed.
void TCustomVeltGrid::InternalSetRows(int Value) {
  if (Value < 0) return;
  CheckCellCount(Value, FCols);
  FRows = Value;
  InUpdate = true;
  FGeometry->GridHeight =
      GetShadowWidth() + FRows * FGeometry->DefaultRowHeight + FGeometry->TopMargin + FGeometry->BottomMargin;
  InUpdate = false;
  FGeometry->PrintSizesChanged();
  FRowAxis->ResetSizes(Value, FGeometry->DefaultRowHeight, TUnitConverter{FGeometry->UnitType});
  UpdateControlPos();
}

void TCustomVeltGrid::InternalSetCols(int Value) {
  if (Value < 0) return;
  CheckCellCount(FRows, Value);
  ClearSelection();
  Init();
  FCols = Value;
  InUpdate = true;
  FGeometry->GridWidth =
      GetShadowWidth() + FCols * FGeometry->DefaultColWidth + FGeometry->LeftMargin + FGeometry->RightMargin;
  InUpdate = false;
  FStructure->AppendColumns(Value);
  FGeometry->PrintSizesChanged();
  UpdateControlPos();
}

// ---- Margins and spaces ----

namespace {
// Which margin a routine sets: left and right are horizontal.
enum TMarginSide { msLeft, msTop, msRight, msBottom };
}  // namespace

void TSheetGeometry::SetMargin(int Side, int Value, bool Physical, double Phy) {
  if (FGrid.FGridType != gtInvoice) return;
  int* Field = Side == msLeft    ? &LeftMargin
               : Side == msTop   ? &TopMargin
               : Side == msRight ? &RightMargin
                                 : &BottomMargin;
  double* PhyField = Side == msLeft    ? &PhyLeftMargin
                     : Side == msTop   ? &PhyTopMargin
                     : Side == msRight ? &PhyRightMargin
                                       : &PhyBottomMargin;
  bool Horizontal = Side == msLeft || Side == msRight;
  TUnitConverter Units{UnitType};
  if (Physical) {
    if (Phy < 0) return;
    *PhyField = Phy;
    Value = Horizontal ? Units.FromPhyX(Phy) : Units.FromPhyY(Phy);
  } else {
    if (Value < 0 || Value == *Field) return;
    *PhyField = Horizontal ? Units.ToPhyX(Value) : Units.ToPhyY(Value);
  }
  if (Value < 0 || Value == *Field) return;
  *Field = Value;
  if (!FGrid.SetWidthHeight()) return;
  if (Side == msLeft || Side == msTop) FGrid.UpdateTitlePanelSize();
  FGrid.CalViewRegion();
  if (FGrid.FUpdateCount == 0) FGrid.Invalidate();
  FGrid.UpdateControlPos();
}

void TCustomVeltGrid::SetLeftMargin(int Value) { FGeometry->SetMargin(msLeft, Value, false, 0); }
void TCustomVeltGrid::SetTopMargin(int Value) { FGeometry->SetMargin(msTop, Value, false, 0); }
void TCustomVeltGrid::SetRightMargin(int Value) { FGeometry->SetMargin(msRight, Value, false, 0); }
void TCustomVeltGrid::SetBottomMargin(int Value) { FGeometry->SetMargin(msBottom, Value, false, 0); }
void TCustomVeltGrid::SetPhyLeftMargin(double Value) { FGeometry->SetMargin(msLeft, 0, true, Value); }
void TCustomVeltGrid::SetPhyTopMargin(double Value) { FGeometry->SetMargin(msTop, 0, true, Value); }
void TCustomVeltGrid::SetPhyRightMargin(double Value) { FGeometry->SetMargin(msRight, 0, true, Value); }
void TCustomVeltGrid::SetPhyBottomMargin(double Value) { FGeometry->SetMargin(msBottom, 0, true, Value); }

void TSheetGeometry::SetSpace(int Side, int Value) {
  int* Field = Side == msLeft    ? &LeftSpace
               : Side == msTop   ? &TopSpace
               : Side == msRight ? &RightSpace
                                 : &BottomSpace;
  if (Value < 0 || Value == *Field || FGrid.FGridType != gtInvoice) return;
  *Field = Value;
  // The left and top spaces are where the sheet starts: the view goes back
  // to its origin.
  if (Side == msLeft) {
    FGrid.FLeftOff = LeftSpace;
    FGrid.SetPosition(0, plat::SB_HORZ);
  } else if (Side == msTop) {
    FGrid.FTopOff = TopSpace;
    FGrid.SetPosition(0, plat::SB_VERT);
  }
  if (!FGrid.SetWidthHeight()) return;
  FGrid.CalViewRegion();
  if (Side == msLeft || Side == msTop) FGrid.UpdateTitlePanelSize();
  if (FGrid.FUpdateCount == 0) FGrid.Invalidate();
  FGrid.UpdateControlPos();
}

void TCustomVeltGrid::SetLeftSpace(int Value) { FGeometry->SetSpace(msLeft, Value); }
void TCustomVeltGrid::SetTopSpace(int Value) { FGeometry->SetSpace(msTop, Value); }
void TCustomVeltGrid::SetRightSpace(int Value) { FGeometry->SetSpace(msRight, Value); }
void TCustomVeltGrid::SetBottomSpace(int Value) { FGeometry->SetSpace(msBottom, Value); }

// ---- Heading bands, title and footer rows ----

void TCustomVeltGrid::SetTitleWidth(int Value) {
  if (Value == FGeometry->TitleWidth) return;
  FGeometry->TitleWidth = std::max(Value, 0);
  ChangeTitleWH();
}

void TCustomVeltGrid::SetTitleHeight(int Value) {
  if (Value == FGeometry->TitleHeight) return;
  FGeometry->TitleHeight = std::max(Value, 0);
  ChangeTitleWH();
}

void TCustomVeltGrid::ChangeTitleWH() {
  if (FGridType == gtInvoice) return;
  FGeometry->LeftSpace = FGeometry->TitleWidth;
  FGeometry->RightSpace = 0;
  FGeometry->TopSpace = FGeometry->TitleHeight;
  FGeometry->BottomSpace = 0;
  FLeftOff = FGeometry->LeftSpace;
  FTopOff = FGeometry->TopSpace;
  SetPosition(0, plat::SB_HORZ);
  SetPosition(0, plat::SB_VERT);
  FGeometry->PlaceHeadingPanels();
  if (!FScroll->UpdateScrollRangeInUpdate()) return;  // OnLeftTopChange deleted the grid
  UpdateTitlePanelSize();
  CalViewRegion();
  if (FUpdateCount == 0) Invalidate();
}

void TCustomVeltGrid::SetTitleRows(int Value) {
  const int Old = FTitleRows;
  FTitleRows = std::clamp(Value, 0, std::max(FRows - FFooterRows, 0));
  // The body data link lays the records out again.
  if (Old != FTitleRows && FData->BodyDataSet()) InternalDataChanged(FData->GetDataLink(), Old, FFooterRows);
  FColumnUserDefined = FColumnUserDefined || FTitleRows >= 1;
}

void TCustomVeltGrid::SetFooterRows(int Value) {
  const int Old = FFooterRows;
  FFooterRows = std::clamp(Value, 0, std::max(FRows - FTitleRows, 0));
  if (Old != FFooterRows && FData->BodyDataSet()) InternalDataChanged(FData->GetDataLink(), FTitleRows, Old);
  FColumnUserDefined = FColumnUserDefined || FFooterRows >= 1;
}

plat::UnicodeString TCustomVeltGrid::ColToText(int ACol) {
  plat::UnicodeString Result;
  for (long long N = ACol; N >= 0; N = N / 26 - 1) Result.insert(Result.begin(), static_cast<char16_t>(u'A' + N % 26));
  return Result;
}

int TCustomVeltGrid::TextToCol(const plat::UnicodeString& Text) {
  long long V = 0;
  for (char16_t Ch : Text) {
    char16_t U = Ch >= u'a' && Ch <= u'z' ? static_cast<char16_t>(Ch - 32) : Ch;
    V = V * 26 + (static_cast<long long>(U) - 64);
    if (V > 0x7FFFFFFFLL || V < -0x7FFFFFFFLL) return -1;  // no column that far
  }
  return static_cast<int>(V - 1);
}

void TCustomVeltGrid::SetLineColor(TColor Value) {
  if (Value == FPainter->LineColor) return;
  FPainter->LineColor = Value;
  Invalidate();
}

void TCustomVeltGrid::SetShadowColor(TColor Value) {
  if (Value == FPainter->ShadowColor) return;
  FPainter->ShadowColor = Value;
  Invalidate();
}

void TCustomVeltGrid::SetColumnTitles(plat::TStrings* Value) {
  FColumnTitles->Assign(Value);
  if (FTopPanel) FTopPanel->Invalidate();
}

int TCustomVeltGrid::GetInnerPrintHeight() const {
  if (FGeometry->PrintZoom == 100) return GetInnerHeight();
  FGeometry->EnsurePrintSizes();
  const std::vector<TRowInfo>& Rows = FRowAxis->PrintRecords();
  return Rows.empty() ? 0 : Rows.back().TotalHeight;
}

int TCustomVeltGrid::GetInnerPrintWidth() const {
  if (FGeometry->PrintZoom == 100) return GetInnerWidth();
  const std::vector<TColInfo>& Cols = FGeometry->PrintColWidths();
  return Cols.empty() ? 0 : Cols.back().TotalWidth;
}

// ---- Neighbours in runs of hidden rows and columns ----

int TCustomVeltGrid::GetFirstNoHeightRow(int ARow) const {
  return AxisFirstOfRun(ARow, [this](int R) { return GetRowHeight(R); }, [this](int R) { return GetRowVisible(R); });
}
int TCustomVeltGrid::GetFirstNoWidthCol(int ACol) const {
  return AxisFirstOfRun(ACol, [this](int C) { return GetColWidth(C); }, [this](int C) { return GetColVisible(C); });
}
int TCustomVeltGrid::GetLastNoHeightRow(int ARow) const {
  return AxisLastOfRun(ARow, FRows, [this](int R) { return GetRowHeight(R); },
                       [this](int R) { return GetRowVisible(R); });
}
int TCustomVeltGrid::GetLastNoWidthCol(int ACol) const {
  return AxisLastOfRun(ACol, FCols, [this](int C) { return GetColWidth(C); },
                       [this](int C) { return GetColVisible(C); });
}

int TCustomVeltGrid::GetNextVisibleRow(int ARow) const {
  return AxisNextVisible(ARow, FRows, [this](int R) { return GetRowHeight(R); },
                         [this](int R) { return GetRowVisible(R); });
}
int TCustomVeltGrid::GetNextVisibleCol(int ACol) const {
  return AxisNextVisible(ACol, FCols, [this](int C) { return GetColWidth(C); },
                         [this](int C) { return GetColVisible(C); });
}
int TCustomVeltGrid::GetPriorVisibleRow(int ARow) const {
  return AxisPriorVisible(ARow, [this](int R) { return GetRowVisible(R); });
}
int TCustomVeltGrid::GetPriorVisibleCol(int ACol) const {
  return AxisPriorVisible(ACol, [this](int C) { return GetColVisible(C); });
}

// The sheet's frame, kept by the sheet geometry.
int TCustomVeltGrid::GetDefaultRowHeight() const { return FGeometry->DefaultRowHeight; }
int TCustomVeltGrid::GetDefaultColWidth() const { return FGeometry->DefaultColWidth; }
TUnitType TCustomVeltGrid::GetUnitType() const { return FGeometry->UnitType; }
int TCustomVeltGrid::GetRightMargin() const { return FGeometry->RightMargin; }
int TCustomVeltGrid::GetBottomMargin() const { return FGeometry->BottomMargin; }
int TCustomVeltGrid::GetLeftMargin() const { return FGeometry->LeftMargin; }
int TCustomVeltGrid::GetTopMargin() const { return FGeometry->TopMargin; }
double TCustomVeltGrid::GetPhyLeftMargin() const { return FGeometry->PhyLeftMargin; }
double TCustomVeltGrid::GetPhyTopMargin() const { return FGeometry->PhyTopMargin; }
double TCustomVeltGrid::GetPhyRightMargin() const { return FGeometry->PhyRightMargin; }
double TCustomVeltGrid::GetPhyBottomMargin() const { return FGeometry->PhyBottomMargin; }
int TCustomVeltGrid::GetRightSpace() const { return FGeometry->RightSpace; }
int TCustomVeltGrid::GetBottomSpace() const { return FGeometry->BottomSpace; }
int TCustomVeltGrid::GetLeftSpace() const { return FGeometry->LeftSpace; }
int TCustomVeltGrid::GetTopSpace() const { return FGeometry->TopSpace; }
int TCustomVeltGrid::GetTitleWidth() const { return FGeometry->TitleWidth; }
int TCustomVeltGrid::GetTitleHeight() const { return FGeometry->TitleHeight; }

}  // namespace velt
