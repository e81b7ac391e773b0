// The members of TCustomVeltGrid for heading panels and the automatic filter.
// This file is included inside the class body of grid/VeltGrid.h and
// nowhere else.

 public:
  // The rows that filtering touches: FilterBeginRow .. FilterEndRow, -1 for
  // the last row. The setters clamp: the begin into 0 .. Rows - 1, the end
  // to at most Rows - 1 and any negative value to -1.
  int GetFilterBeginRow() const { return FFilterBeginRow; }
  void SetFilterBeginRow(int Value);
  int GetFilterEndRow() const { return FFilterEndRow; }
  void SetFilterEndRow(int Value);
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
  // event raises.
  void DoFilter();
  // Clears every column's filter; true when one was set. Neither repaints
  // nor filters.
  bool ResetFilter();
  TFilterEvent OnBeforeFilter;
  plat::TNotifyEvent OnFiltered;
  // A click on a column (row) heading, with its column (row).
  TTitleClickEvent OnClickColumnTitle;
  TTitleClickEvent OnClickRowTitle;
  // How many times DoFilter ran to its end (for tests).
  int GetFilterRuns() const { return FFilterRuns; }

 protected:
  int FFilterRuns = 0;
  // Set while a heading panel hands a press on a heading to MouseDown: the
  // point lies in the band, outside every cell.
  bool FHeadingPress = false;
  // Fills a top-ten column's sort list for one filter pass.
  void FillTop10List(TVeltColumn* Column, int ACol);
