#pragma once
// TSheetGeometry: what the grid's sheet geometry keeps between reads. The
// running totals of rows and columns are summed on demand: a size change
// marks them stale from its row (column) on, and the first read sums them
// once from the earliest mark. Inside an update block a size change also
// leaves the sheet's layout (its width, height, scroll range and view)
// pending for the block's end. The row heights and column widths at print
// zoom are kept with their running sums and rebuilt on the first read after
// a size, a count or the zoom changed. It also answers the shown sizes the
// hit test, the moves and the painters step over, and keeps the sheet's
// frame: margins, spaces, heading band sizes, default sizes and unit. The
// grid owns it and befriends it; the grid's geometry (GridGeometry.cpp) uses it.

#include <vector>

#include "grid/GridTypes.h"
#include "platform/system/Types.h"

namespace velt {

class TCustomVeltGrid;

class TSheetGeometry {
 public:
  explicit TSheetGeometry(TCustomVeltGrid& Grid) : FGrid(Grid) {}
  TSheetGeometry(const TSheetGeometry&) = delete;
  TSheetGeometry& operator=(const TSheetGeometry&) = delete;

  // ---- Running totals ----
  // Marks the running row totals stale from ARow on (summed on first read).
  void RowTotalsStaleFrom(int ARow);
  // Marks the running column totals stale from ACol on; EnsureColTotals
  // (and the grid's GetColsW, which calls it) sums them again on the first
  // read.
  void ColTotalsStaleFrom(int ACol);
  void EnsureColTotals() const;
  // Whether the total of column ACol waits to be summed.
  bool ColTotalStale(int ACol) const { return FColTotalsFrom >= 0 && ACol >= FColTotalsFrom; }
  // The earliest stale row (column) joined with From; the mark is cleared,
  // the caller sums from there.
  int TakeRowTotalsFrom(int From);
  int TakeColTotalsFrom(int From);

  // ---- The layout an update block's end does ----
  void WidthPending() { FNeedReCalWidth = true; }
  void HeightPending() { FNeedReCalHeight = true; }
  bool IsWidthPending() const { return FNeedReCalWidth; }
  bool IsHeightPending() const { return FNeedReCalHeight; }
  void ClearPending() { FNeedReCalHeight = FNeedReCalWidth = false; }

  // ---- Sizes at print zoom ----
  // Cached because pagination reads a cell's print rectangle for every row
  // and column; a change of sizes or counts only marks the cache stale, so
  // a run of changes costs one pass on the next read.
  void PrintSizesChanged() { FPrintSizesStale = true; }
  void EnsurePrintSizes() const;
  const std::vector<TRowInfo>& PrintRowHeights() const;
  const std::vector<TColInfo>& PrintColWidths() const;
  // The column widths as last built, without rebuilding them.
  const std::vector<TColInfo>& KeptPrintColWidths() const { return FPrintColWidths; }

  // ---- The sheet's frame ----
  // Margins around the cells in pixels, and as set in the grid's unit when
  // that is physical; the spaces between the client edges and the sheet;
  // the heading bands' sizes; the sizes new rows and columns take; the
  // unit sizes are set in; and the sheet's size (cells, margins and
  // shadow) as last laid out (GetGridWidth and GetGridHeight compute it
  // afresh). The grid's setters change them and lay the
  // sheet out again; the painters, hit test and document read them here.
  int LeftMargin = 30, TopMargin = 30, RightMargin = 30, BottomMargin = 30;
  double PhyLeftMargin = 30, PhyTopMargin = 30, PhyRightMargin = 30, PhyBottomMargin = 30;
  int LeftSpace = 10, TopSpace = 10, RightSpace = 10, BottomSpace = 10;
  int TitleWidth = 40;
  int TitleHeight = 20;
  int DefaultColWidth = 60;
  int DefaultRowHeight = 18;
  TUnitType UnitType = utPixel;
  // The print zoom in percent, whether the page-break lines show, and the
  // printed pages' rectangles they are drawn from.
  int PrintZoom = 100;
  bool ShowPagesLine = false;
  std::vector<plat::TRect> Pages;
  // Whether a merged area reaches past the frozen rows (columns).
  bool CrossFixRow = false, CrossFixCol = false;
  int GridWidth = 0;
  int GridHeight = 0;

  // ---- Shown sizes ----
  // The first row after ARow, up to Last, with a height (Last + 1 when
  // none): painting steps over a run of hidden rows in one binary search.
  int NextShownRow(int ARow, int Last) const;
  // The width (height) a column (row) takes on the sheet now: 0 while
  // hidden and for a bad index.
  int ShownColWidth(int ACol) const;
  int ShownRowHeight(int ARow) const;

  // ---- Steps of the grid's size setters (GridGeometry.cpp) ----
  // A row's height in pixels with its layout, repaint, formulas and
  // OnRowHeightChanged; the kept size is the caller's.
  void InternalSetRowHeight(int ARow, int Value);
  // Recalculates the formulas of a row whose height went to or from 0.
  void RefreshFormulasOfRow(int ARow);
  // The slots take the grid's counts; the layout and repaint after a count
  // change.
  void ResizeCellList();
  void FinishCountChange();
  // Sets one margin (pixels, or Phy in the unit with Physical) or space of
  // side Side (left, top, right, bottom) and lays the sheet out again.
  void SetMargin(int Side, int Value, bool Physical, double Phy);
  void SetSpace(int Side, int Value);
  // The sheet's size from the sizes, and the heading panels' places.
  void RecalcGridSize();
  void PlaceHeadingPanels();
  // What the outermost end of an update block does (GridUpdate.cpp):
  // the pending layout, the heading panels, redraw on and the repaint of
  // Rect (the whole window for nil or empty).
  void RunDeferredWork(const plat::TRect* Rect, bool EndObjects);
  // How often the outermost end did its deferred work (for tests).
  int DeferredRuns() const { return FDeferredRuns; }

 private:
  TCustomVeltGrid& FGrid;
  int FDeferredRuns = 0;
  // The first row whose running total is stale (a size changed inside an
  // update block), or -1; the grid's GetRowsH brings the totals up to date.
  int FRowTotalsFrom = -1;
  // The same for the columns.
  mutable int FColTotalsFrom = -1;
  // The sheet's height (width) waiting for the update block's end.
  bool FNeedReCalHeight = false;
  bool FNeedReCalWidth = false;
  // Column widths at print zoom with their running sums (the rows' are the
  // row axis's print records).
  mutable std::vector<TColInfo> FPrintColWidths;
  mutable bool FPrintSizesStale = true;
};

}  // namespace velt
