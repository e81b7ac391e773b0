// The members of TCustomVeltGrid for sorting rows, grouping them into an
// outline, and expanding, collapsing and removing that outline.
// This file is included inside the class body of grid/VeltGrid.h and
// nowhere else.

 public:
  // ---- Sorting (data/RowSort.cpp) ----
  // Reorders the rows of the sort range (SortBeginRow .. SortEndRow) by the
  // texts of column ACol: as numbers when every text is a number or empty,
  // else as locale-aware, case-sensitive text; OnSortCompareFunc may
  // overrule each comparison. Rows with equal keys keep their order. Rows
  // move by swapping row records and cell pointers; a merged block in the
  // sort column moves whole with its first row. On a grouped grid the rows
  // are grouped again with ACol as the order inside the innermost groups.
  // An invalid column or a sort already running does nothing; merged blocks
  // of unequal size in the range give a message and no change. Then
  // SortingColIndex and SortingColASC are ACol and ASC and OnSorted fires.
  // A handler that frees the grid or changes its counts ends the sort
  // without rearranging anything.
  void Sort(int ACol, bool ASC);
  // Sorts List[L..R] of TSortData ascending by Compare, equal items by
  // their rows; nothing for a nil list or a bad range. IsNumeric holds one
  // flag per key. The scans never leave L..R, whatever a handler answers.
  void QuickSort(TObjList* List, int L, int R, const std::vector<bool>& IsNumeric);
  // Positive when Item1 belongs after Item2, negative before, 0 equal: the
  // row kinds first (grouping rows after data rows), then each key.
  int Compare(const TSortData* Item1, const TSortData* Item2, const std::vector<bool>& IsNumeric);
  // Appends one new TSortData per row of the filter range for column ACol
  // (owned by the caller), sorted in the direction ASC; true when the
  // column's texts are all numbers or empty. Nothing for a nil list or a bad
  // column (false).
  bool GetSortData(int ACol, bool ASC, TObjList* List);
  // True when the grid is not grouped and no column has an automatic filter.
  bool CanShowHidden() const;
  int GetSortingColIndex() const { return FSortCol; }
  bool GetSortingColASC() const { return FSortASC; }
  bool GetSortting() const { return FSortting; }
  TOnCompareFunc OnSortCompareFunc;
  TChangeEvent OnSorted;

  // ---- Grouping (data/RowGrouping.cpp) ----
  // Groups the sort range by the levels of Spec ("col[:ASC|DESC[:True|
  // False]];..."): sorts the rows by the level columns (and SortCol inside
  // the innermost groups, when valid and no level), moves the level columns
  // to the front, puts a header row before every group and, per level with
  // footers, a footer row after it with the columns' footer formulas, adds a
  // grand-total row when ShowGroupFooter is set, and leaves only the level-1
  // headers visible. Nothing happens for a malformed, out-of-range or
  // repeated column, an empty Spec, fewer than two rows in the range, or a
  // sort or grouping already running; unequal merged blocks give a message.
  void Group(const plat::UnicodeString& Spec, int SortCol, bool SortASC);
  // FGrouped false; every column no longer a group column, untagged.
  void SetGroupedFalse();
  // The grouped area, first and last row (the grand-total row follows).
  int GetGroupHeaderRow() const { return FGroupHeaderRow; }
  int GetGroupFooterRow() const { return FGroupFooterRow; }
  bool GetShowGroupFooter() const { return FShowGroupFooter; }
  // Stores a changed value and groups again (adding or dropping the
  // grand-total row).
  void SetShowGroupFooter(bool Value);

  // ---- Outline (data/Outline.cpp) ----
  // Expands (collapses) the group of a header row; nothing for another row,
  // a grid that is not grouped or a group already so.
  void ExpandNode(int ARow);
  void CloseNode(int ARow);
  void ExpandAllNode();
  // Only the level-1 headers stay visible.
  void CloseAllNode();
  // Bit 0 of the row's State; false for a bad row.
  bool Expanded(int ARow) const;
  void SetRowState(int ARow, bool AExpanded);
  // Recomputes the closing-row markers (Reserved) of a header row's group,
  // nested groups included; the number of rows of the group after the
  // header.
  int SetExpandNode(int ARow);
  // Shows the rows of a header's group when Show (the contents of collapsed
  // nested groups stay hidden); the number of rows of the group after the
  // header.
  int InternalExpandNode(int ARow, bool Show);
  // Deletes every grouping row and shows every row; the rows keep their
  // grouped order and the group columns stay at the front.
  void CancelGroup();
  // Writes one footer cell of the column's formula kind over FirstRow ..
  // LastRow (Sum, Min and Max as formulas, Count and Avg as values).
  void SetFooterFormula(int ARow, int ACol, int FirstRow, int LastRow, const TFooterFormulaData& Data);
  // The row's kind; State the header's State (else 0), GroupCol the level's
  // column (else -1). 0, 0, -1 for a bad row.
  int RowType(int ARow, int& State, int& GroupCol) const;
  // The record of a row (a blank one for a bad row).
  TRowInfo GetRowInfo(int ARow) const {
    return ErrorRow(ARow) ? TRowInfo{} : FRowHeights[static_cast<std::size_t>(ARow)];
  }
  // False where grouping leaves a position without text: a data row's cell
  // in a group column of the grouped area, a footer row up to its level.
  bool CellTextCanDraw(int ARow, int ACol) const { return !GroupBlank(ARow, ACol); }

 protected:
  bool FSortting = false;
  // A cell's own text, written without the notifications of SetText.
  static plat::UnicodeString& CellText(TCellInfo* Cell) { return Cell->FText; }
  // The key text of a row: the cell's own text, a bound body cell's field
  // text, else OnGetText's.
  plat::UnicodeString SortKeyText(int ARow, int ACol, TCellInfo* Cell);
  int CompareKey(const TSortKeyRef& A, int TypeA, const TSortKeyRef& B, int TypeB, bool Numeric);
  // Compare, then the key texts of numeric levels that tie (grouping), then
  // the starting rows: a total order for the sorts that move rows.
  int CompareItems(const TSortData* Item1, const TSortData* Item2, const std::vector<bool>& IsNumeric, bool ByText);
  void SortItems(TObjList* List, int L, int R, const std::vector<bool>& IsNumeric, bool ByText);
  // The keys of one sort: per key its text, number and row.
  struct TSortKeys {
    std::vector<plat::UnicodeString> Texts;
    std::vector<double> Values;
    std::vector<int> Starts;
    bool Numeric = true;
  };
  // The indexes of Keys.Starts in sorted order (Keys' texts may be
  // consumed).
  std::vector<int> SortedStarts(TSortKeys& Keys, int ACol, bool ASC);
  // GetSortData for a caller that reads the list's first Needed items only
  // (the automatic filter's top-ten test): into an empty list and without
  // OnSortCompareFunc, only those items are made, selected rather than
  // sorted; they are the ones, in the order, the full sort gives. A negative
  // Needed is the full GetSortData.
  bool GetSortData(int ACol, bool ASC, TObjList* List, int Needed);
  // The sort range with a data-aware body narrowed to its rows; false when
  // it holds no row. Numbers the body rows' records before the first sort.
  bool SortRange(int& Begin, int& End);
  // True when the body data set is active with records.
  bool BodyDataActive() const;
  // Puts the rows so that Begin + I holds what row Order[I] held (Order is
  // a permutation of Begin .. Begin + size - 1), moving row records and cell
  // pointers; cells are renumbered, their frames re-derived, formula cells
  // registered at their new places.
  void ApplyRowOrder(int Begin, const std::vector<int>& Order);
  // In data-aware mode the data set moves to the record of the current row.
  void FollowCurrentRecord();
  // Removes Count rows from ARow on without events (rows the grouping no
  // longer needs).
  void DropRows(int ARow, int Count);
  // The group text that the group columns at the front give; ACol (when one
  // of them) takes the direction ASC.
  plat::UnicodeString GroupSpec(int ACol, bool ASC) const;
  // The outline rows' geometry changed from ARow on.
  void OutlineChanged(int ARow);
  // Row totals summed during a walk over the outline (Outline.cpp).
  class TOutlineTotals;
  // The level-1 header at or above ARow (-1 when none).
  int OutlineRoot(int ARow) const;
  // The end (one past) of the group of header ARow.
  int GroupEnd(int ARow) const;
  // The first header row of the grouped area, or -1 without one; Last gets
  // the area's last row.
  int FirstOutlineHeader(int& Last) const;
  void ShowOutlineRow(int ARow, bool Show);
  void SetHeaderPicture(int ARow, bool AExpanded);
