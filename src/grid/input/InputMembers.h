// The members of TCustomVeltGrid for hit testing, scroll messages, selection and find, Enter and Tab navigation, focus and the wheel.
// This file is included inside the class body of grid/VeltGrid.h and
// nowhere else.

 public:
  // ---- Hit testing (input/HitTest.cpp) ----
  // The cell object under the client point Pt: the owner of a merged area
  // for a covered position, nil where the position has no cell object; Row
  // and Col receive the position (the owner's), -1, -1 when none. A point
  // outside the cell area is first kept inside it; nothing is created.
  TCellInfo* InternalCellFromPoint(const plat::TPoint& Pt, int& Row, int& Col);
  // The same, creating the cell object when the slot is empty; nil only
  // when no position is found or the grid has no cells.
  TCellInfo* CellFromPoint(const plat::TPoint& Pt);
  // As InternalCellFromPoint, but a point outside the cell area finds none
  // (the cell hint asks it).
  TCellInfo* HintCellFromPoint(const plat::TPoint& Pt, int& Row, int& Col);
  // The position under Pt, never redirected to a merge owner; -1, -1 when
  // none.
  void RealCellFromPoint(const plat::TPoint& Pt, int& Row, int& Col);
  // True when InternalCellFromPoint finds a cell object under Pt.
  bool PeekCell(const plat::TPoint& Pt);
  // The effective cell type of a position as it is shown, and its
  // rectangle (the whole merged area for an owner) in Rect; ctEdit and an
  // empty Rect outside the grid.
  TCellType TestCellType(int ARow, int ACol, plat::TRect& Rect);
  // True when Pt lies within 2 pixels of a column border that may be
  // dragged; ACol receives the column the drag sizes (-1 when no border is
  // found; still set when OnBeforeColumnWidthChange refuses).
  bool ToMoveCol(const plat::TPoint& Pt, int& ACol);
  // The row twin of ToMoveCol.
  bool ToMoveRow(const plat::TPoint& Pt, int& ARow);
  // The column a border drag at X really sizes when collapsed columns meet
  // at the right edge of Col: right of the edge the last collapsed column
  // after Col, left of it the nearest shown column when Col is collapsed.
  int MoveColIndex(int X, int Col, int Row);
  int MoveRowIndex(int Y, int Row, int Col);
  // ResizeColOnRow: the row on which column borders can be grabbed when
  // there is no column heading band; ResizeRowOnCol its twin. Negative
  // values are stored as 0.
  int GetResizeColOnRow() const { return FMovingOnRow; }
  int GetResizeRowOnCol() const { return FMovingOnCol; }
  void SetMovingOnRow(int Value);
  void SetMovingOnCol(int Value);
  // Asked (Sender, Index, var CanChange) before a border drag may start;
  // answering false vetoes it.
  using TBeforeSizeEvent = std::function<void(plat::TObject* Sender, int Index, bool& CanChange)>;
  TBeforeSizeEvent OnBeforeColumnWidthChange;
  TBeforeSizeEvent OnBeforeRowHeightChange;

  // ---- Scroll messages (input/ScrollMessages.cpp) ----
  // The bar's range maximum (Kind SB_HORZ or SB_VERT).
  int GetRang(int Kind) const;
  // Whether dragging the thumb scrolls live on spreadsheet and plain grids
  // (invoice grids track below 5000 rows or columns).
  bool GetHorzScrollTracking() const { return FHorzTracking; }
  void SetHorzScrollTracking(bool Value) { FHorzTracking = Value; }
  bool GetVertScrollTracking() const { return FVertTracking; }
  void SetVertScrollTracking(bool Value) { FVertTracking = Value; }
  bool GetUpdateShowCell() const { return FUpdateShowCell; }

  // ---- Selection and find (input/Selection.cpp, input/Find.cpp) ----
  // The selected area: the drag area while a drag extends it, else
  // (FMultiSelBegin, FMultiSelEnd); Row1 is -1 when no area is selected.
  TCellArea GetSelectionArea() const;
  // The client rectangle of the selected area, or of the current cell when
  // none; an area partly scrolled under the frozen band starts at the
  // first scrolling row (column).
  plat::TRect GetSelRect();
  // Invalidates GetSelRect without erasing.
  void UpdateSelection();
  // The same as ClearSelection.
  void InternalClearSelection();
  // Selects the rectangle spanned by the two corners, widened over merged
  // areas (whole rows under vgoRowSelect); the current cell moves to its
  // top-left when outside it, without cell events. Nothing for a corner
  // outside the grid or the area already selected.
  void SelectCells(int Row1, int Col1, int Row2, int Col2);
  // Under vgoEditing: empties the texts of the selected cell objects (of
  // the current cell when no area is selected and no editor is open) that
  // are not read-only, each with OnChange; positions without a cell object
  // are skipped.
  void DeleteSelection();
  // True when the keyboard focus is in the grid's window.
  bool IsSelectionActive();
  // Runs the find dialog; its find command searches the current column.
  bool ShowFindDialog();
  // The mouse interaction state.
  TState GetState() const { return State; }
  // The corners of the last requested selection, as given.
  TCellArea GetOldSelectionArea() const { return FOldSelectionArea; }

  // ---- Focus moves (input/Navigation.cpp) ----
  // The current row (column): ignored for a grid without rows or columns,
  // a value below -1 or past the last one, and the current value; -1
  // clears the current cell. Fires OnLeaveCell, OnBeforeEnterCell (which
  // may refuse) and OnAfterEnterCell, and closes the editor first.
  void SetRow(int Value);
  void SetCol(int Value);
  // Moves the current cell off a hidden row (column) to the next shown one
  // below (right); with Flag the focus index follows.
  void GetNearSelectCell(bool Flag);
  // The next cell from (ARow, ACol) to the left (right, up, down) that may
  // take the focus: fixed cells, the start's own merged area and cells
  // that cannot take the focus (OnBeforeEnterCell is asked) are passed
  // over; under vgoAutoNextRowCol the search wraps into the rows (columns)
  // before or after. On success the position holds the cell; false for a
  // bad start.
  bool FindLeftEnterCell(int& ARow, int& ACol);
  bool FindRightEnterCell(int& ARow, int& ACol);
  bool FindTopEnterCell(int& ARow, int& ACol);
  bool FindBottomEnterCell(int& ARow, int& ACol);
  // The FixCell of the cell's merge owner (of the cell itself).
  bool CellFixed(TCellInfo* Cell);
  // True when Tab goes no further from the position: the last cell (a
  // merged area by its last row and column), or only hidden rows below and
  // hidden columns to the right; never for a cell with its own Tab target.
  bool IsLastTabCell(int ARow, int ACol);
  // Focuses the next cell to the right (Right, Tab, the Enter direction
  // right).
  void SelectNext();
  void InternalSelectNext();
  // Focuses (ARow, ACol) with the cell events; nothing for a bad position.
  void SetFocusCell(int ARow, int ACol);
  TGridCellEvent OnLeaveCell;

  // ---- Data services the moves ask (the rest in data/GridDataBinding.h) ----
  // True when the position is bound by the master data link.
  bool IsMasterDBCell(int ARow, int ACol) { return MasterDBField(ARow, ACol) != nullptr; }

 protected:
  // The offsets of the border bands (see ToMoveCol and ToMoveRow).
  void BorderBandOffsets(int& Dx, int& Dy) const;
  int FMovingOnRow = 0;
  int FMovingOnCol = 0;
  bool FHorzTracking = false;
  bool FVertTracking = false;
  // A drag selection is being extended at this moment.
  bool FSelecting = false;
  // A key or the row and column setters move the focus.
  bool FChangingCell = false;
  // The window focus arrives and leaves: the current cell's look follows,
  // an open editor is committed when the focus goes elsewhere.
  void WMSetFocus(plat::TMessage& Message);
  void WMKillFocus(plat::TMessage& Message);
  // The wheel scrolls one row (one column over the horizontal bar) unless
  // the application handled it or the editor is open.
  bool DoMouseWheelDown(plat::TShiftState Shift, plat::TPoint MousePos) override;
  bool DoMouseWheelUp(plat::TShiftState Shift, plat::TPoint MousePos) override;
  // A dropped pick list (the grid's own or the editor's) takes the wheel
  // first and scrolls its items.
  bool DoMouseWheel(plat::TShiftState Shift, int WheelDelta, plat::TPoint MousePos) override;

 private:
  enum class TPointSearch { Internal, Create, Hint, Real };
  TCellInfo* SearchPoint(plat::TPoint Pt, int& Row, int& Col, TPointSearch Mode);
  int ShownColWidth(int ACol) const;
  int ShownRowHeight(int ARow) const;
  // ScrollMessage's steps: the thumb's track position, whether the last
  // column (row) is fully in view, setting a position (extending the range
  // to reach it), and snapping a position to a column (row) start.
  int ThumbPosition(const plat::TMessage& Message);
  bool ScrollAtEnd();
  void ScrollSetForward(int Pos);
  int ScrollSnap(int Pos, bool ToEnd);
  // Steps of every focus move: the events, the data set's record, the
  // focus frame after a move, and what follows the arrival.
  bool AskEnterCell(int ARow, int ACol);
  // Raises OnLeaveCell; false when the grid went meanwhile.
  bool LeaveCell(int ARow, int ACol);
  // Closes the editor before a move to (ARow, ACol); false when the
  // commit's handlers freed the grid or changed its rows or columns.
  bool HideEditorStaying(int ARow, int ACol);
  void FollowRecord(int ARow, int ACol);
  void EnteredCell();
  bool FindEnterCell(int& ARow, int& ACol, bool Vertical, int Step);
  // What follows a move to the right or SetFocusCell: scrolling into view,
  // the focus frame, updates and the arrival.
  void AfterFocusMove(int OldIndex);
  bool WheelScroll(const plat::TPoint& MousePos, bool Down);
  // The focus frame after a move: not drawn when an editor will mark the
  // cell (vgoAlwaysShowEditor), except for check boxes and radio items.
  void DrawFocusAfterMove();

 protected:
