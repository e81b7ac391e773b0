// The members of TCustomVeltGrid for sizing and moving rows and columns, the size hint, cursor and cell hints, mouse handling on the cells.
// This file is included inside the class body of grid/VeltGrid.h and
// nowhere else.

 public:
  // ---- Moving rows and columns (input/MoveRowsCols.cpp) ----
  // Moves Count columns from FromIndex so that the block lands at ToIndex
  // (left of the column there when moving left, ending on it when moving
  // right), with their cells, column objects, merged blocks, sort mark and
  // the formula references that name them. True at once for FromIndex =
  // ToIndex; false, changing nothing, for Count below 1, a ToIndex inside
  // the block, or an end out of range.
  bool MoveCol(int FromIndex, int Count, int ToIndex);
  // The row twin; the sort mark is dropped, and data-aware body rows keep
  // their records.
  bool MoveRow(int FromIndex, int Count, int ToIndex);
  TChangeEvent OnColMoved;
  TChangeEvent OnRowMoved;

  // ---- Sizing rows and columns (input/BorderSizing.cpp) ----
  // Creates the size hint panel when absent: a child of the grid's foreign
  // parent window, else owned by the grid on its parent form.
  void CheckHintPanel();
  // (The elaborated name declares THintPanel of grid/input/HintPanel.h.)
  class THintPanel* GetHintPanel() const { return FHintPanel; }
  bool GetOwnerHintPanel() const { return FOwnerHintPanel; }
  // The size texts of the hint panel in the grid's unit: "宽度: 120 像素",
  // or "宽度: 31.75 毫米 (120 像素)".
  plat::UnicodeString WidthInfo(int Pixels) const;
  plat::UnicodeString HeightInfo(int Pixels) const;
  // A border drag: Begin starts sizing column (IsCol) or row Index at the
  // client point P (state, the dotted line, the size hint); Track follows
  // the pointer; Finish erases the line, hides the hint and sets the size.
  // The mouse handlers of the grid and of its heading panels drive them.
  void BeginSizing(bool IsCol, int Index, const plat::TPoint& P);
  void TrackSizing(int X, int Y);
  // Ends a border drag with the new size; false when a handler deleted the grid.
  bool FinishSizing(int X, int Y);
  // Asked for the cursor over a cell (Sender, Row, Col, the cell rectangle,
  // the screen point, var Cursor).
  using TSetCursorEvent = std::function<void(plat::TObject* Sender, int Row, int Col, const plat::TRect& R, int X,
                                             int Y, plat::TCursor& ACursor)>;
  TSetCursorEvent OnSetCursor;
  // The cell whose hint the balloon shows; (-1, -1) when none.
  TRowCol GetHintCell() const { return FHintCell; }
  // The grid's design mode (the Cell Designer works on it): sizes show their
  // hint and fixed cells take the focus.
  bool GetDesigning() const { return FDesigning; }
  void SetDesigning(bool Value) { FDesigning = Value; }
  int GetMovingCol() const { return FMovingCol; }
  int GetMovingRow() const { return FMovingRow; }

 protected:
  // The cursor under the pointer (split over a border, the hand over a
  // hyperlink, the cell's own) and the cell hint in the balloon.
  void WMSetCursor(plat::TMessage& Message);
  // Answers 1: the framework's own hint never shows over the grid.
  void CMHintShow(plat::TMessage& Message);

 private:
  void MoveRowsOrCols(bool Rows, int FromIndex, int Count, int ToIndex);
  void RewriteMovedFormulas(bool Rows, int FromIndex, int Count, int ToIndex);
  void ResetFramesAfterMove(bool Rows, int First, int Last, int Edge);
  void SizingLine(int Pos);
  int SizingBase() const;
  void ShowSizeHint(const plat::TPoint& ClientPoint, const plat::UnicodeString& Text);
  // Cell hints (input/CellHints.cpp): the 7 x 7 hint symbol at a cell's
  // top-right corner, whether hints keep to it, a position's hint text and
  // its cursor.
  bool OnHintSymbol(int ARow, int ACol, const plat::TPoint& P);
  bool SymbolHints() const;
  plat::UnicodeString CellHintText(int ARow, int ACol);
  plat::TCursor CellCursor(int ARow, int ACol, const plat::TPoint& ScreenPt);
  THintPanel* FHintPanel = nullptr;
  bool FOwnerHintPanel = false;
  bool FDesigning = false;

 public:
  // ---- Mouse handling on the cells (input/MouseCells.cpp) ----
  // Click and DblClick run OnClick and OnDblClick first. A click whose press
  // and release fall on the expand glyph of the current group header cell
  // (the 9 x 9 square 4 pixels in from its top-left corner) expands or
  // collapses the group; a double click on a column border fits the column
  // to its widest text and cancels the rest of the press silently (EAbort),
  // and a double click anywhere on the group header cell toggles it.
  void Click() override;
  void DblClick() override;
  // Expands or collapses the group whose header row is current.
  void ClickGroupHeader();
  // The press in progress (not a double click); the client point and scroll
  // positions of the last press; the row (X) and column (Y) of the last
  // pressed cell that was not already current, (-1, -1) after a release.
  bool GetMouseDowned() const { return FMouseDowned; }
  plat::TPoint GetMouseDownPoint() const { return FMouseDownPoint; }
  plat::TPoint GetLinkDownPoint() const { return FLinkDownPoint; }
  // Whether the press of the open editor inserts cell references (the
  // editor's text is a formula being typed).
  bool FormulaPointMode();

 protected:
  // A press selects a cell (with its events), starts a drag selection, a
  // border sizing or an in-cell button press, toggles check boxes and
  // radio items, opens the editor, and while a formula is typed inserts the
  // clicked cell's label. The heading panels forward their presses here
  // with the point in grid coordinates.
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
  // Moves a sizing line with its hint, or pans the view by the distance
  // dragged (left button held, no editor, no vgoMultiSelect).
  void MouseMove(plat::TShiftState Shift, int X, int Y) override;
  // Ends the press: in-cell buttons act, sizing sets the size, a drag
  // selection ends, a click on the current cell toggles, opens the editor
  // or follows a hyperlink.
  void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;

 private:
  // MouseDown's steps: the popups a press closes, the press on the current
  // cell, the in-cell button press, the press on another cell and its
  // editor or toggle action, the drag selection's start.
  void ClosePopupsOnPress();
  bool PressCellButton(int ARow, int ACol, const plat::TPoint& P);
  void PressCurrentCell(plat::TMouseButton Button, plat::TShiftState Shift, const plat::TPoint& P);
  void PressCell(plat::TMouseButton Button, plat::TShiftState Shift, const plat::TPoint& P, int ARow, int ACol);
  void ActOnEnteredCell(plat::TShiftState Shift, const plat::TPoint& P);
  void BeginDragSelection(int ARow, int ACol, const plat::TPoint& P);
  void StartAutoScroll();
  // Point mode: deletes back to the last operator before the caret and
  // puts the cell's label in place of the editor's selection.
  void InsertCellReference(int ARow, int ACol);
  // MouseUp's steps.
  bool ReleaseCellButton(const plat::TPoint& P);
  void EndDragSelection(const plat::TPoint& P);
  void ReleaseOnCurrentCell(plat::TMouseButton Button, plat::TShiftState Shift, const plat::TPoint& P);
  void ReleaseOnLinkCell(plat::TMouseButton Button, plat::TShiftState Shift, const plat::TPoint& P);
  // A check box toggles; a radio cell takes the item under P.
  void ToggleCheckBox(TCellInfo* Cell);
  void TakeRadioItem(TCellInfo* Cell, const plat::TPoint& P);
  // The text a hyperlink position opens (its text through OnGetText), and
  // the shell's "open" on it; nothing for an empty text.
  plat::UnicodeString HyperLinkText(int ARow, int ACol);
  void OpenHyperLink(const plat::UnicodeString& Text);
  // Opens the link of (ARow, ACol) as OnGetText gives it; false when the
  // handler freed the grid.
  bool OpenHyperLinkAt(int ARow, int ACol);
  bool PositionFixed(int ARow, int ACol);
  bool OverFrozenCellAbove(int Row, int Col, int R, int C) const;
  bool PressFixedCell(int ARow, int ACol, plat::TMouseButton Button, plat::TShiftState Shift, const plat::TPoint& P);
  // Ends a press that cancel mode or a lost capture interrupts.
  void CancelPress();
  bool FMouseDowned = false;
  bool FSelfMouseDowned = false;
  plat::TPoint FMouseDownPoint{-1, -1};
  int FDownHorzPosition = 0;
  int FDownVertPosition = 0;
  plat::TPoint FLinkDownPoint{-1, -1};
  // Cleared when the grid is freed, so that the press returns at once from
  // an event handler that freed it.
  struct TAliveFlag {
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
    TAliveFlag() = default;
    TAliveFlag(const TAliveFlag&) = delete;
    TAliveFlag& operator=(const TAliveFlag&) = delete;
    ~TAliveFlag() { *Alive = false; }
  } FAliveFlag;
 protected:
