#pragma once
// TAutoFilter: the grid's automatic filter. A pass hides the rows of the
// filter range that fail a column's filter and shows those that pass; the
// service answers the text a row is filtered by. The grid owns one and
// forwards DoFilter and ResetFilter here (panels/AutoFilter.cpp), and its
// FilterBeginRow and FilterEndRow to the range kept here. A pass raises
// OnBeforeFilter, OnGetText, OnSortCompareFunc and OnFiltered: each may free
// the grid, and nothing of it is touched then.

#include "platform/system/UString.h"

namespace velt {

class TCustomVeltGrid;
class TVeltColumn;

class TAutoFilter {
 public:
  explicit TAutoFilter(TCustomVeltGrid& Grid) : FGrid(Grid) {}
  TAutoFilter(const TAutoFilter&) = delete;
  TAutoFilter& operator=(const TAutoFilter&) = delete;

  // The filter range in rows the grid has now (the stored bounds may
  // predate deleted rows); Last < First when there is none.
  void GetFilterRange(int& First, int& Last) const;
  // The text a row's cell is filtered (and top-ten sorted) by: a cell's own
  // text, nothing for a position covered by a merge, the bound field's text
  // for a data-aware body position, else what OnGetText gives.
  plat::UnicodeString GetFilterText(int ARow, int ACol);
  // Hides the rows of the filter range that fail any column's filter
  // (height 0) and shows those that pass (their kept height), leaving group
  // rows alone; then re-lays the grid out once and recalculates. Nothing on
  // a grouped grid, or when OnBeforeFilter cancels. The cursor, the update
  // count and the top-ten lists are restored on every path, also when an
  // event raises. False when nothing was filtered (grouped, refused, or
  // the grid went in OnBeforeFilter).
  bool DoFilter();
  // Clears every column's filter; true when one was set. Neither repaints
  // nor filters.
  bool ResetFilter();
  // How many times DoFilter ran to its end (for tests).
  int Runs() const { return FRuns; }
  // The stored filter range (FilterBeginRow, FilterEndRow; -1: the last
  // row), as the grid's setters clamp it and documents store it.
  int BeginRow = 0, EndRow = -1;

 private:
  // Fills a top-ten column's sort list for one filter pass.
  void FillTop10List(TVeltColumn* Column, int ACol);

  TCustomVeltGrid& FGrid;
  int FRuns = 0;
};

}  // namespace velt
