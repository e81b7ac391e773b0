// What the grid's sheet geometry keeps between reads (SheetGeometry.h).

#include "grid/SheetGeometry.h"

#include <algorithm>

#include "foundation/ObjList.h"
#include "grid/GridAxis.h"
#include "grid/VeltColumn.h"
#include "grid/VeltGrid.h"
#include "grid/Units.h"

namespace velt {

// ---- Running totals ----

void TSheetGeometry::RowTotalsStaleFrom(int ARow) {
  PrintSizesChanged();
  FRowTotalsFrom = FRowTotalsFrom < 0 ? ARow : std::min(FRowTotalsFrom, ARow);
}

void TSheetGeometry::ColTotalsStaleFrom(int ACol) {
  PrintSizesChanged();
  if (ACol < 0) ACol = 0;
  FColTotalsFrom = FColTotalsFrom < 0 ? ACol : std::min(FColTotalsFrom, ACol);
}

// A run of width changes sums the columns once, from the first one changed.
void TSheetGeometry::EnsureColTotals() const {
  if (FColTotalsFrom < 0) return;
  const int From = FColTotalsFrom;
  FColTotalsFrom = -1;
  const int Count = std::min(FGrid.FCols, FGrid.FColumns->GetCount());
  int Sum = From > 0 && From <= Count ? FGrid.Columns(From - 1)->TotalWidth : 0;
  for (int C = From; C < Count; ++C) {
    TVeltColumn* Column = FGrid.Columns(C);
    Sum += Column->GetWidth();
    Column->TotalWidth = Sum;
  }
}

int TSheetGeometry::TakeRowTotalsFrom(int From) {
  if (FRowTotalsFrom >= 0) From = std::min(From, FRowTotalsFrom);
  FRowTotalsFrom = -1;
  return From;
}

int TSheetGeometry::TakeColTotalsFrom(int From) {
  if (FColTotalsFrom >= 0) From = std::min(From, FColTotalsFrom);
  FColTotalsFrom = -1;
  return From;
}

// ---- Sizes at print zoom ----

const std::vector<TRowInfo>& TSheetGeometry::PrintRowHeights() const {
  EnsurePrintSizes();
  return FGrid.RowAxis().PrintRecords();
}

const std::vector<TColInfo>& TSheetGeometry::PrintColWidths() const {
  EnsurePrintSizes();
  return FPrintColWidths;
}

void TSheetGeometry::EnsurePrintSizes() const {
  const TRowAxis& Rows = FGrid.RowAxis();
  const int Cols = FGrid.FCols;
  // A count that no longer matches is stale too, whatever path changed it.
  if (!FPrintSizesStale && Rows.PrintRecords().size() == static_cast<size_t>(Rows.Count()) &&
      FPrintColWidths.size() == static_cast<size_t>(std::max(Cols, 0)))
    return;
  FPrintSizesStale = false;
  const int Percent = PrintZoom;
  // A row or column that shows keeps at least one print pixel at any zoom:
  // rounded to nothing it would print nowhere.
  auto Zoom = [Percent](int Size) {
    const int Z = RoundToInt(static_cast<double>(Size) * Percent / 100.0);
    return Size > 0 ? std::max(Z, 1) : Z;
  };
  Rows.MakePrintRecords(Percent);
  int Total = 0;
  FPrintColWidths.assign(static_cast<size_t>(std::max(Cols, 0)), TColInfo{});
  Total = 0;
  for (int C = 0; C < Cols; ++C) {
    TVeltColumn* Column = FGrid.Columns(C);
    TColInfo& Info = FPrintColWidths[static_cast<size_t>(C)];
    if (!Column) continue;
    Info.Width = Zoom(Column->GetWidth());
    Info.CloneWidth = Zoom(Column->CloneWidth);
    Info.Visible = Column->GetVisible();
    Total += Info.Width;
    Info.TotalWidth = Total;
  }
}

// ---- Shown sizes ----

int TSheetGeometry::NextShownRow(int ARow, int Last) const {
  return AxisNextShown(ARow, std::min(Last, FGrid.FRows - 1), [this](int R) { return FGrid.GetRowsH(R); });
}

int TSheetGeometry::ShownColWidth(int ACol) const {
  return FGrid.ErrorCol(ACol) ? 0 : FGrid.GetColsW(ACol) - FGrid.GetColsW(ACol - 1);
}

int TSheetGeometry::ShownRowHeight(int ARow) const {
  return FGrid.ErrorRow(ARow) ? 0 : FGrid.GetRowsH(ARow) - FGrid.GetRowsH(ARow - 1);
}

}  // namespace velt
