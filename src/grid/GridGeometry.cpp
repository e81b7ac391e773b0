// Addressing, sizes, running totals, counts and units of the grid.

#include "grid/VeltGrid.h"

#include "platform/gdi/Gdi.h"
#include "platform/system/SysMath.h"
#include "platform/windows/WinApi.h"

namespace velt {

int TCustomVeltGrid::GetRowByIndex(int Index) const { return Index < 0 || FCols == 0 ? -1 : Index / FCols; }

int TCustomVeltGrid::GetColByIndex(int Index) const { return Index < 0 || FCols == 0 ? -1 : Index % FCols; }

int TCustomVeltGrid::GetRowsH(int ARow) const {
  if (ARow < 0 || ARow >= FRows || ARow >= static_cast<int>(FRowHeights.size())) return 0;
  return FRowHeights[static_cast<size_t>(ARow)].TotalHeight;
}

int TCustomVeltGrid::GetColsW(int ACol) const {
  TVeltColumn* Column = Columns(ACol);
  return Column ? Column->TotalWidth : 0;
}

int TCustomVeltGrid::GetRowHeight(int ARow) const {
  if (ErrorRow(ARow)) return 0;
  const TRowInfo& R = FRowHeights[static_cast<size_t>(ARow)];
  return R.Visible ? R.Height : R.CloneHeight;
}

int TCustomVeltGrid::GetColWidth(int ACol) const {
  TVeltColumn* Column = ErrorCol(ACol) ? nullptr : Columns(ACol);
  if (!Column) return 0;
  return Column->FVisible ? Column->FWidth : Column->CloneWidth;
}

int TCustomVeltGrid::GetMinColsW(int ACol) {
  int M = ACol;
  auto Scan = [&](int FromRow, int ToRow) {
    for (int R = FromRow; R <= ToRow; ++R) {
      if (ErrorRowCol(R, ACol)) continue;
      TCellInfo* Cell = PeekCell(R, ACol);
      if (Cell && !Cell->GetNeedDraw() && Cell->GetMergeCol() < M) M = Cell->GetMergeCol();
    }
  };
  Scan(FFixLeftTop.Row, FFixRightBottom.Row);
  Scan(FLeftTop.Row, FRightBottom.Row);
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
  Scan(FFixLeftTop.Col, FFixRightBottom.Col);
  Scan(FLeftTop.Col, FRightBottom.Col);
  return GetRowsH(M - 1);
}

void TCustomVeltGrid::CalTotalWH(int Kind, int From) {
  if (From < 0) From = 0;
  if ((Kind == 0 || Kind == 1) && !FRowHeights.empty()) {
    int Count = std::min(FRows, static_cast<int>(FRowHeights.size()));
    int Sum = From > 0 && From <= Count ? FRowHeights[static_cast<size_t>(From - 1)].TotalHeight : 0;
    for (int R = From; R < Count; ++R) {
      Sum += FRowHeights[static_cast<size_t>(R)].Height;
      FRowHeights[static_cast<size_t>(R)].TotalHeight = Sum;
    }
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

int TCustomVeltGrid::GetGridWidth() const { return GetColsW(FCols - 1) + FLeftMargin + FRightMargin + GetShadowWidth(); }

int TCustomVeltGrid::GetGridHeight() const {
  return GetRowsH(FRows - 1) + FTopMargin + FBottomMargin + GetShadowWidth();
}

// TODO(next): panels, page lines and anchored controls join when their work
// lands; the extent, scroll range, view and repaint rectangle are final.
void TCustomVeltGrid::CalWidth(int ACol) {
  InUpdate = true;
  try {
    FGridWidth = GetGridWidth();
    UpdateScrollRange();
  } catch (...) {
    InUpdate = false;
    throw;
  }
  InUpdate = false;
  CalViewRegion();
  if (FUpdateCount == 0 && GetVisible()) {
    UpdateTitlePanelSize();
    plat::TRect R(GetMinColsW(ACol) + FLeftMargin + FLeftOff, 0, GetWidth(), GetHeight());
    if (FTopPanel) FTopPanel->UpdatePanelRect(R);
    if (HandleAllocated()) plat::SendMessage(GetHandle(), plat::WM_SETREDRAW, 1, 0);
    InvalidateRect(R, false);
  }
  UpdateControlPos();
}

void TCustomVeltGrid::CalHeight(int ARow) {
  InUpdate = true;
  try {
    FGridHeight = GetGridHeight();
    UpdateScrollRange();
  } catch (...) {
    InUpdate = false;
    throw;
  }
  InUpdate = false;
  CalViewRegion();
  if (FUpdateCount == 0 && GetVisible()) {
    UpdateTitlePanelSize();
    plat::TRect R(0, GetMinRowsH(ARow - 1) + FTopMargin + FTopOff, GetWidth(), GetHeight());
    if (FLeftPanel) FLeftPanel->UpdatePanelRect(R);
    if (HandleAllocated()) plat::SendMessage(GetHandle(), plat::WM_SETREDRAW, 1, 0);
    InvalidateRect(R, false);
  }
  UpdateControlPos();
}

// Least form of the count setters: the sheet is rebuilt with fresh rows or
// columns of the default size. TODO(next): editor, selection and cursor
// reset, and the physical units beyond pixels, come with the structure work.
void TCustomVeltGrid::SetRows(int Value) {
  if (Value < 0 || Value == FRows) return;
  if (FEditorMode) HideEditor();
  ClearItem();
  FMergeCells->Clear();
  int Old = FRows;
  FRows = Value;
  FRowHeights.resize(static_cast<size_t>(Value));
  for (int R = Old; R < Value; ++R) {
    TRowInfo& Info = FRowHeights[static_cast<size_t>(R)];
    Info = TRowInfo{};
    Info.Height = Info.CloneHeight = FDefaultRowHeight;
    Info.PhyHeight = Info.PhyCloneHeight = FDefaultRowHeight;
    Info.Visible = true;
  }
  CalTotalWH(1, 0);
  FCellList->SetCount(0);
  FCellList->SetCapacity(FRows * FCols);
  FCellList->SetCount(FRows * FCols);
  CalHeight(0);
}

void TCustomVeltGrid::SetCols(int Value) {
  if (Value < 0 || Value == FCols) return;
  if (FEditorMode) HideEditor();
  ClearItem();
  FMergeCells->Clear();
  ClearColumnObj();
  Init();
  FColumnUserDefined = false;
  FCols = Value;
  AppendColumns(Value);
  FCellList->SetCount(0);
  FCellList->SetCapacity(FRows * FCols);
  FCellList->SetCount(FRows * FCols);
  CalWidth(0);
}

void TCustomVeltGrid::SetGridType(TGridType Value) {
  if (Value == FGridType) return;
  FGridType = Value;
  RecalcGridSize();
  CalViewRegion();
  UpdateTitlePanelSize();
  Invalidate();
}

namespace {
int ScreenDpi(int Index) {
  plat::HDC DC = plat::GetDC(nullptr);
  int Dpi = plat::GetDeviceCaps(DC, Index);
  plat::ReleaseDC(nullptr, DC);
  return Dpi > 0 ? Dpi : 96;
}
}  // namespace

int TCustomVeltGrid::XmmToPixel(double Value) {
  return static_cast<int>(plat::Round(ScreenDpi(plat::LOGPIXELSX) * Value / 25.4));
}
int TCustomVeltGrid::YmmToPixel(double Value) {
  return static_cast<int>(plat::Round(ScreenDpi(plat::LOGPIXELSY) * Value / 25.4));
}
int TCustomVeltGrid::XInchToPixel(double Value) {
  return static_cast<int>(plat::Round(ScreenDpi(plat::LOGPIXELSX) * Value));
}
int TCustomVeltGrid::YInchToPixel(double Value) {
  return static_cast<int>(plat::Round(ScreenDpi(plat::LOGPIXELSY) * Value));
}
double TCustomVeltGrid::PixelToXmm(int Value) {
  return static_cast<double>(Value) / ScreenDpi(plat::LOGPIXELSX) * 25.4;
}
double TCustomVeltGrid::PixelToXInch(int Value) {
  return static_cast<double>(Value) / ScreenDpi(plat::LOGPIXELSX);
}

}  // namespace velt

namespace velt {

int TCustomVeltGrid::GetRow() {
  if (FFocusIndex < 0 || FCols == 0 || FFocusIndex / FCols >= FRows) {
    FRow = -1;
    return -1;
  }
  return FFocusIndex / FCols;
}

int TCustomVeltGrid::GetCol() const { return FFocusIndex < 0 || FCols == 0 ? -1 : FFocusIndex % FCols; }

int TCustomVeltGrid::GetRealRow() {
  if (FRow < 0 || FRow >= FRows) FRow = -1;
  return FRow;
}

int TCustomVeltGrid::GetRealCol() {
  if (FCol < 0 || FCol >= FCols) FCol = -1;
  return FCol;
}

TCellInfo* TCustomVeltGrid::GetSelCell() {
  if (ErrorRowCol(FRow, FCol)) return nullptr;
  TCellInfo* Cell = Cells(FRow, FCol);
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
  const TRowInfo& R = FRowHeights[static_cast<size_t>(ARow)];
  return R.Visible ? R.PhyHeight : R.PhyCloneHeight;
}

double TCustomVeltGrid::GetPhyColWidth(int ACol) const {
  TVeltColumn* Column = ErrorCol(ACol) ? nullptr : Columns(ACol);
  if (!Column) return 0;
  return Column->FVisible ? Column->FPhyWidth : Column->FPhyCloneWidth;
}

}  // namespace velt
