#pragma once
// TAutoHeight: what a row's automatic height is measured from. It finds the
// positions of a row that take part (a cell object that asks on its own, a
// position without one in a column that asks), measures their display
// texts with the application's overrides, and keeps the list of asking
// columns until a column's setting or the columns change. The grid owns
// one; its automatic-height members (GridAutoHeight.cpp) ask it.
//
// A measurement raises OnGetText and OnGetCellData. When a handler frees
// the grid, MeasureCell and RowNeed answer 0 and touch nothing more: their
// callers hold a token and stop.

#include <cstdint>
#include <vector>

#include "grid/GridTypes.h"

namespace plat {
class TCanvas;
}  // namespace plat

namespace velt {

class TCustomVeltGrid;

class TAutoHeight {
 public:
  explicit TAutoHeight(TCustomVeltGrid& Grid) : FGrid(Grid) {}
  TAutoHeight(const TAutoHeight&) = delete;
  TAutoHeight& operator=(const TAutoHeight&) = delete;

  // Whether (ARow, ACol) takes part: an uncovered cell object with auto
  // height, or an empty slot of an auto-height column.
  bool Measured(int ARow, int ACol) const;
  // The height the position's display text needs (GetRowAutoHeight).
  int MeasureCell(int ARow, int ACol);
  // The largest need of the row's measured positions; 0 when none is
  // measured.
  int RowNeed(int ARow);
  // The columns that ask for automatic height themselves, in order, kept
  // until ColumnsChanged.
  const std::vector<int>& AskingColumns() const;
  void ColumnsChanged() { FAskingColsKnown = false; }
  // Set while the grid measures rows: a height set then does no layout.
  bool Updating = false;
  // The application's overrides (OnGetCellData) of the measured attributes:
  // the font on Canvas, the margins (left, top, right, bottom) and the rest.
  void ApplyMeasureOverrides(int ARow, int ACol, plat::TCanvas* Canvas, std::uint16_t* Margins,
                             TAlignment* Alignment, bool* VerticalText, bool* ShrinkToFit, int* FontAngle,
                             int* Spacing);

 private:
  TCustomVeltGrid& FGrid;
  mutable std::vector<int> FAskingCols;
  mutable bool FAskingColsKnown = false;
};

}  // namespace velt
