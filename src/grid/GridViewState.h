#pragma once
// TGridViewState: where the user stands in a grid and what the grid shows.
// The current cell and its slot, the slot that carries the focus look, the
// selected area with the corner Shift+arrows extend,
// the first and last cells shown in the scrolling band and in the frozen
// band, and the number of frozen rows and columns. The grid owns one; the
// key table, the mouse, the data binding and structure edits change it
// through the setters here, everyone else reads it.

#include "grid/GridTypes.h"

namespace velt {

class TGridViewState {
 public:
  // ---- The current cell: -1 when there is none ----
  int Row() const { return FRow; }
  int Col() const { return FCol; }
  void MoveTo(int ARow, int ACol) {
    FRow = ARow;
    FCol = ACol;
  }
  void MoveToRow(int ARow) { FRow = ARow; }
  void MoveToCol(int ACol) { FCol = ACol; }
  // No current cell.
  void Leave() { FRow = FCol = -1; }
  // Rows (columns) inserted at At move a current cell at or below it.
  void RowsInserted(int At, int Count) {
    if (FRow >= At) FRow += Count;
  }
  void ColsInserted(int At, int Count) {
    if (FCol >= At) FCol += Count;
  }

  // ---- The focused slot: Row * Cols + Col of the current cell, -1 for none;
  // and the slot whose cell carries the focus look (-1 when none does) ----
  int FocusIndex() const { return FFocusIndex; }
  void SetFocusIndex(int Index) { FFocusIndex = Index; }
  // The focused slot follows the current cell, in a grid of Cols columns.
  void FocusCurrent(int Cols) { FFocusIndex = FRow * Cols + FCol; }
  int FocusLookIndex() const { return FSaveIndex; }
  void SetFocusLookIndex(int Index) { FSaveIndex = Index; }

  // ---- The selected area: both corners -1, -1 when none is selected ----
  const TRowCol& SelBegin() const { return FSelBegin; }
  const TRowCol& SelEnd() const { return FSelEnd; }
  void Select(TRowCol Begin, TRowCol End) {
    FSelBegin = Begin;
    FSelEnd = End;
  }
  void Select(const TCellArea& A) { Select(TRowCol{A.Row1, A.Col1}, TRowCol{A.Row2, A.Col2}); }
  void Unselect() { FSelBegin = FSelEnd = TRowCol{-1, -1}; }
  // The corner Shift+arrows move: the selection's far end from the current
  // cell; -1, -1 until an area is selected.
  const TRowCol& KeyCorner() const { return FKeyCorner; }
  void SetKeyCorner(TRowCol Corner) { FKeyCorner = Corner; }

  // ---- The cells shown: the scrolling band and the frozen band ----
  const TRowCol& LeftTop() const { return FLeftTop; }
  const TRowCol& RightBottom() const { return FRightBottom; }
  const TRowCol& FixLeftTop() const { return FFixLeftTop; }
  const TRowCol& FixRightBottom() const { return FFixRightBottom; }
  void Show(TRowCol LeftTop, TRowCol RightBottom) {
    FLeftTop = LeftTop;
    FRightBottom = RightBottom;
  }
  void ShowFrozen(TRowCol LeftTop, TRowCol RightBottom) {
    FFixLeftTop = LeftTop;
    FFixRightBottom = RightBottom;
  }
  // Nothing shown yet: every corner at the first cell.
  void ShowNothing() { FLeftTop = FRightBottom = FFixLeftTop = FFixRightBottom = TRowCol{0, 0}; }

  // ---- The frozen rows and columns ----
  int FixRowCount() const { return FFixRowCount; }
  int FixColCount() const { return FFixColCount; }
  void Freeze(int Rows, int Cols) {
    FFixRowCount = Rows;
    FFixColCount = Cols;
  }

 private:
  int FRow = -1;
  int FCol = -1;
  int FFocusIndex = -1;
  int FSaveIndex = -1;
  TRowCol FSelBegin;
  TRowCol FSelEnd;
  TRowCol FKeyCorner{-1, -1};
  TRowCol FLeftTop{0, 0};
  TRowCol FRightBottom{0, 0};
  TRowCol FFixLeftTop{0, 0};
  TRowCol FFixRightBottom{0, 0};
  int FFixRowCount = 0;
  int FFixColCount = 0;
};

}  // namespace velt
