#pragma once
// TGridPointer: the mouse over the grid's cells. It owns the press in
// progress (where and when it began, the scroll positions then, the pressed
// hyperlink), the size hint panel of a border drag and the cell whose hint
// the balloon shows, with the logic that changes them: a press selects a
// cell with its events, starts a drag selection (growing every 60 ms under
// vgoMultiSelect, the view scrolling after the pointer), a border sizing or an in-cell button press, toggles check
// boxes and radio items and opens the editor; a release acts on the cell
// that was pressed and ends what the press began; the cursor and the cell
// hint follow the pointer. The grid owns it and forwards its mouse members
// here (input/PointerForwarding.cpp).
//
// A press raises OnMouseDown, the cell events, a commit, OnClick and their
// kin: each may free the grid, and this service with it. Every step after
// one checks the grid's alive token first and touches nothing once it is
// gone.

#include <memory>

#include "grid/GridTypes.h"
#include "platform/windows/Controls.h"

namespace velt {

class TCustomVeltGrid;
class TCellInfo;
class THintPanel;

class TGridPointer {
 public:
  explicit TGridPointer(TCustomVeltGrid& Grid) : G(Grid) {}
  TGridPointer(const TGridPointer&) = delete;
  TGridPointer& operator=(const TGridPointer&) = delete;

  // ---- Mouse handling on the cells (input/MouseCells.cpp) ----
  // A press selects a cell (with its events), starts a drag selection, a
  // border sizing or an in-cell button press, toggles check boxes and
  // radio items, opens the editor, and while a formula is typed inserts the
  // clicked cell's label. The heading panels forward their presses here
  // with the point in grid coordinates.
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y);
  // Moves a sizing line with its hint, or pans the view by the distance
  // dragged (left button held, no editor, no vgoMultiSelect).
  void MouseMove(plat::TShiftState Shift, int X, int Y);
  // Ends the press: in-cell buttons act, sizing sets the size, a drag
  // selection ends, a click on the current cell toggles, opens the editor
  // or follows a hyperlink.
  void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y);
  // Click and DblClick run OnClick and OnDblClick first. A click whose press
  // and release fall on the expand glyph of the current group header cell
  // (the 9 x 9 square 4 pixels in from its top-left corner) expands or
  // collapses the group; a double click on a column border fits the column
  // to its widest text and cancels the rest of the press silently (EAbort),
  // and a double click anywhere on the group header cell toggles it.
  void Click();
  void DblClick();
  // Whether the press of the open editor inserts cell references (the
  // editor's text is a formula being typed).
  bool FormulaPointMode();
  // Closes the pick list and the calendar a press leaves behind.
  void ClosePopupsOnPress();
  // Ends a press that cancel mode or a lost capture interrupts.
  void CancelPress();
  // The press in progress (not a double click); the client point and scroll
  // positions of the last press; the row (X) and column (Y) of the last
  // pressed cell that was not already current, (-1, -1) after a release.
  bool MouseDowned() const { return FMouseDowned; }
  plat::TPoint MouseDownPoint() const { return FMouseDownPoint; }
  plat::TPoint LinkDownPoint() const { return FLinkDownPoint; }
  // Starts a drag selection at (Row, Col): its anchor, with nothing painted
  // selected yet (the press calls it).
  void StartMoveSelection(int ARow, int ACol);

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
  // (the cell hint and anchored objects ask it).
  TCellInfo* HintCellFromPoint(const plat::TPoint& Pt, int& Row, int& Col);
  // The position under Pt, never redirected to a merge owner; -1, -1 when
  // none.
  void RealCellFromPoint(const plat::TPoint& Pt, int& Row, int& Col);
  // True when InternalCellFromPoint finds a cell object under Pt (the
  // grid's PeekCell of a point).
  bool CellObjectAt(const plat::TPoint& Pt);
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

  // ---- Sizing rows and columns (input/BorderSizing.cpp) ----
  // Creates the size hint panel when absent: a child of the grid's foreign
  // parent window, else owned by the grid on its parent form.
  void CheckHintPanel();
  THintPanel* HintPanel() const { return FHintPanel; }
  bool OwnerHintPanel() const { return FOwnerHintPanel; }
  // The panel went (the grid's removal notification).
  void HintPanelGone(plat::TComponent* AComponent);
  // The size texts of the hint panel in the grid's unit: "宽度: 120 像素",
  // or "宽度: 31.75 毫米 (120 像素)".
  plat::UnicodeString WidthInfo(int Pixels) const;
  plat::UnicodeString HeightInfo(int Pixels) const;
  // A border drag: Begin starts sizing column (IsCol) or row Index at the
  // client point P (state, the dotted line, the size hint); Track follows
  // the pointer; Finish erases the line, hides the hint and sets the size
  // (false when a handler deleted the grid).
  void BeginSizing(bool IsCol, int Index, const plat::TPoint& P);
  void TrackSizing(int X, int Y);
  bool FinishSizing(int X, int Y);
  // Draws (and, drawn again, erases) the dotted sizing line at Pos.
  void SizingLine(int Pos);

  // ---- Where borders are grabbed, and the drag selection ----
  // Without a heading band, column borders are grabbed on this row and row
  // borders on this column (negative values are stored as 0).
  int ResizeColOnRow() const { return FResizeColOnRow; }
  int ResizeRowOnCol() const { return FResizeRowOnCol; }
  void SetResizeColOnRow(int Row) { FResizeColOnRow = Row < 0 ? 0 : Row; }
  void SetResizeRowOnCol(int Col) { FResizeRowOnCol = Col < 0 ? 0 : Col; }
  // A drag selection is being extended at this moment.
  bool Selecting() const { return FSelecting; }
  void SetSelecting(bool Value) { FSelecting = Value; }

  // ---- Automatic scrolling (input/AutoScroll.cpp) ----
  // One step of the automatic scrolling while the mouse selects past an
  // edge (the grid's Timer, every WM_TIMER): the view scrolls towards the
  // pointer and the drag selection follows it.
  void AutoScroll();

  // ---- The cursor and cell hints (input/CellHints.cpp) ----
  // The cursor under the pointer (split over a border, the hand over a
  // hyperlink, the cell's own) and the cell hint in the balloon.
  void WMSetCursor(plat::TMessage& Message);
  // The cell whose hint the balloon shows; (-1, -1) when none.
  TRowCol HintCell() const { return FHintCell; }

  // ---- The pointer's state, read and written by the grid's selection,
  // structure and paint code through this service ----
  // What the press is doing: nothing, sizing a row or a column, growing a
  // drag selection, or holding a finished one.
  TState State = gsNormal;
  // The row or column whose border is being dragged (-1 when none), the
  // client point where the sizing press began and the sizing line's last
  // position.
  int FMovingCol = -1;
  int FMovingRow = -1;
  plat::TPoint FDownPoint{-1, -1};
  plat::TPoint OldPoint{-1, -1};
  // The scroll bars follow their thumbs while dragged.
  bool FHorzTracking = false;
  bool FVertTracking = false;
  // The drag selection: its corners when the last drag step was painted,
  // the pressed cell, its anchor, and the area painted last.
  TRowCol OldMaxMoveSelRowCol, OldMinMoveSelRowCol, MoveDownRowCol, OldMoveSelRowCol;
  // The drag rectangle being painted, and its far corner under the mouse.
  TRowCol MinMoveSelRowCol, MaxMoveSelRowCol;
  TCellArea FOldSelectionArea;
  // The screen point of the last hit test (the cursor and hints read it).
  plat::TPoint FHitTest;
  // The press landed in a cell (FPtIndex, its index in the cell list).
  bool FPtInRect = false;
  int FPtIndex = -1;
  // The grid's design mode (GetDesigning): sizes show their hint and fixed
  // cells take the focus.
  bool FDesigning = false;
  // Set while the grid's editing messages dispatch a WM_LBUTTONDOWN
  // (GridMessages.cpp): the press then takes the usual path.
  bool FInLButtonDown = false;

 private:
  // The one search behind the point operations, and the offsets of the
  // border bands (the scroll offsets where no heading band takes their
  // place).
  enum class TPointSearch { Internal, Create, Hint, Real };
  TCellInfo* SearchPoint(plat::TPoint Pt, int& Row, int& Col, TPointSearch Mode);
  void BorderBandOffsets(int& Dx, int& Dy) const;
  // MouseDown's steps: the press on the current cell, the in-cell button
  // press, the press on another cell and its editor or toggle action, the
  // drag selection's start.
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
  // AutoScroll's step at the client point P.
  void AutoScrollStep(const plat::TPoint& P);
  // Border sizing's steps: where the line's coordinates start, and the size
  // hint at a client point.
  int SizingBase() const;
  void ShowSizeHint(const plat::TPoint& ClientPoint, const plat::UnicodeString& Text);
  // Cell hints: the 7 x 7 hint symbol at a cell's top-right corner, whether
  // hints keep to it, a position's hint text and its cursor.
  bool OnHintSymbol(int ARow, int ACol, const plat::TPoint& P);
  bool SymbolHints() const;
  plat::UnicodeString CellHintText(int ARow, int ACol);
  plat::TCursor CellCursor(int ARow, int ACol, const plat::TPoint& ScreenPt);

  TCustomVeltGrid& G;
  bool FMouseDowned = false;
  bool FSelfMouseDowned = false;
  plat::TPoint FMouseDownPoint{-1, -1};
  int FDownHorzPosition = 0;
  int FDownVertPosition = 0;
  plat::TPoint FLinkDownPoint{-1, -1};
  THintPanel* FHintPanel = nullptr;  // owned by the grid as a component
  bool FOwnerHintPanel = false;
  TRowCol FHintCell{-1, -1};
  int FResizeColOnRow = 0;
  int FResizeRowOnCol = 0;
  bool FSelecting = false;
  // Automatic scrolling: a step is running; the pointer at the last step,
  // and where it stood when the view last scrolled.
  bool FTimerUpdate = false;
  plat::TPoint FMoveDownPoint{-1, -1};
  plat::TPoint FOldMovingPoint{-1, -1};
};

}  // namespace velt
