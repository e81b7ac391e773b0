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
  void FinishSizing(int X, int Y);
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
 protected:
