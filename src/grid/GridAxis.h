#pragma once
// Axis geometry of the grid: the pure arithmetic of one axis (rows or
// columns) that the grid's sizes, scrolling, hit testing and structure edits
// share. An axis is seen through its running totals: Far(i) is the far edge
// (bottom or right) of index i counted from the start of the sheet, and
// Far(i - 1) its near edge, so Far(-1) must be 0. Nothing here needs a
// window.

#include <cstdint>
#include <functional>
#include <vector>

#include "grid/GridTypes.h"

namespace velt {

// The running total of an axis: the far edge of index i (0 for i < 0).
using TAxisEdge = std::function<int(int Index)>;
// The size of index i, and whether it is shown.
using TAxisSize = std::function<int(int Index)>;
using TAxisShown = std::function<bool(int Index)>;

// The index among First..Last whose span holds Pos (near <= Pos < far),
// found by binary search over the running totals, Pos measured in the same
// coordinates as Far shifted by Origin (so the span of i is Origin + Far(i -
// 1) .. Origin + Far(i)). Pos exactly on a far edge gives the next index;
// Pos at or past the far edge of Last gives Last. -1 when First > Last or
// Pos lies before the near edge of First.
int AxisFindSpan(int Pos, int First, int Last, int Origin, const TAxisEdge& Far);

// The first index from First on whose span reaches past Extent (near <
// Extent <= far, with spans measured from Origin); Last when no span reaches
// it. First when First > Last.
int AxisLastInView(int Extent, int First, int Last, int Origin, const TAxisEdge& Far);

// The first index after Index, up to Last, whose span has a size (its far
// edge lies beyond that of Index), by binary search over the running
// totals: a run of hidden or zero-size indexes is skipped in one step.
// Last + 1 when none.
int AxisNextShown(int Index, int Last, const TAxisEdge& Far);

// Runs of hidden or zero-size indexes next to Index (Count indexes in all):
// the first (last) index of the run directly before (after) Index, or Index
// itself when its neighbour is shown with a size.
int AxisFirstOfRun(int Index, const TAxisSize& Size, const TAxisShown& Shown);
int AxisLastOfRun(int Index, int Count, const TAxisSize& Size, const TAxisShown& Shown);
// Index itself when shown with a size, else the first following index shown
// with a positive size, else Index.
int AxisNextVisible(int Index, int Count, const TAxisSize& Size, const TAxisShown& Shown);
// Index itself when shown, else the nearest shown index before it, else
// Index.
int AxisPriorVisible(int Index, const TAxisShown& Shown);

// The new index of Index after a block of Count indexes starting at From
// moved to To.
int AxisMovedIndex(int From, int Count, int To, int Index);

// Sizes in the grid's unit of measure. The screen's resolution is read at
// every call (it may change in tests). Millimetres are fractional in both
// directions, so a size converted there and back is the size it was.
struct TUnitConverter {
  TUnitType Unit = utPixel;
  double ToPhyX(int Pixels) const;
  double ToPhyY(int Pixels) const;
  int FromPhyX(double Value) const;
  int FromPhyY(double Value) const;
};

// The size a row or column comes back at when shown (its effective size when
// visible), in pixels, from its fields kept in the unit From; FromPhy is the
// converter's vertical or horizontal direction.
int KeptSize(bool Visible, int Size, int Clone, double PhyClone, const TUnitConverter& From,
             int (TUnitConverter::*FromPhy)(double) const);

// The row records of a grid: sizes kept in pixels and in the unit, and the
// running totals.
class TRowAxis {
 public:
  explicit TRowAxis(std::vector<TRowInfo>& Rows) : FRows(Rows) {}
  // Recomputes TotalHeight from row From on (From below 0 counts as 0).
  void CalTotals(int From);
  // A fresh row record of Height pixels, shown.
  static TRowInfo NewRow(int Height, const TUnitConverter& Units);
  // Count records of Height after the last one, totals continued.
  void AppendFresh(int Count, int Height, const TUnitConverter& Units);
  // Count copies of the last record (group fields cleared, a height below 2
  // replaced by DefaultHeight) after it, totals continued.
  void AppendCopies(int Count, int DefaultHeight);
  // Count fresh rows of Height before row At; the records from At on move
  // down with their totals.
  void Insert(int At, int Count, int Height, const TUnitConverter& Units);
  // Removes Count rows from Row on (clamped); the totals after them shrink
  // by their heights.
  void Delete(int Row, int Count = 1);
  // Row's height in pixels (Height and CloneHeight; below 0 counts as 0); a
  // positive height shows the row. The totals are the caller's.
  void SetHeight(int Row, int Value);
  // Shows or hides Row: hidden, its effective size is 0 and the kept one
  // stays (in a unit other than pixels the pixel sizes follow the kept
  // physical one). The totals are the caller's.
  void SetVisible(int Row, bool Value, const TUnitConverter& Units);
  // The physical sizes of every row converted from the pixel ones.
  void ConvertUnits(const TUnitConverter& From, const TUnitConverter& To);

 private:
  std::vector<TRowInfo>& FRows;
};

}  // namespace velt
