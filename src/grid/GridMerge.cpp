// Merged cells, the grid's side: merging a rectangle, the list of owners,
// re-applying every area after a structure change, splitting the areas a
// deleted or moved block of rows or columns crosses, the frozen-band cross
// flags and the test whether the areas allow the sort range to be reordered.
//
// An owner at (r, c) spanning m x n covers every other position of that
// rectangle: those hold cell objects with NeedDraw false pointing back at
// (r, c). Every owner larger than 1 x 1 is in FMergeCells.

#include <algorithm>

#include "grid/OperationQueue.h"
#include "grid/VeltGrid.h"
#include "grid/input/GridPointer.h"
#include "grid/GridAxis.h"
#include "grid/MergeIndex.h"
#include "grid/StructureEdits.h"
#include "grid/data/RowOrder.h"
#include "grid/SheetGeometry.h"
#include "platform/windows/WinApi.h"

namespace velt {

namespace {
TCellInfo* OwnerAt(TMergeIndex* List, int I) { return List->Get(I); }
}  // namespace

// Inside an operation a merge names its corner rows and columns by identity
// (GridEvents.h, rule 4): it merges the block between them wherever they
// then stand, and nothing once one of them went.
bool TStructureEdits::DeferNamedMerge(int Row1, int Col1, int Row2, int Col2) {
  if (!FGrid.Queue().QueuingEdits() || Row1 > Row2 || Col1 > Col2 || FGrid.ErrorRowCol(Row1, Col1) ||
      FGrid.ErrorRowCol(Row2, Col2))
    return false;
  const std::uint32_t R1 = FGrid.Queue().RowIdentity(Row1), R2 = FGrid.Queue().RowIdentity(Row2);
  const std::uint32_t C1 = FGrid.Queue().ColIdentity(Col1), C2 = FGrid.Queue().ColIdentity(Col2);
  return FGrid.Queue().Defer([=, this] {
    const int NowR1 = FGrid.Queue().RowOfIdentity(R1), NowR2 = FGrid.Queue().RowOfIdentity(R2);
    const int NowC1 = FGrid.Queue().ColOfIdentity(C1), NowC2 = FGrid.Queue().ColOfIdentity(C2);
    if (NowR1 < 0 || NowR2 < 0 || NowC1 < 0 || NowC2 < 0) return;
    FGrid.MergeCells(std::min(NowR1, NowR2), std::min(NowC1, NowC2), std::max(NowR1, NowR2), std::max(NowC1, NowC2));
  });
}

// Merges the rectangle into one cell owned by its top-left; nothing for a
// single cell, reversed corners or corners outside the grid.
void TCustomVeltGrid::MergeCells(int Row1, int Col1, int Row2, int Col2) {
  if (FStructure->DeferNamedMerge(Row1, Col1, Row2, Col2)) return;
  if (Queue().Defer([=, this] { MergeCells(Row1, Col1, Row2, Col2); })) return;
  if (FRows < 1 || FCols < 1 || Row1 > Row2 || Col1 > Col2) return;
  if (ErrorRowCol(Row1, Col1) || ErrorRowCol(Row2, Col2)) return;
  if (Row1 == Row2 && Col1 == Col2) return;
  TCellInfo* Owner = Cells(Row1, Col1);
  // Each span's recalculation raises OnEvaluate: a handler may free the
  // grid, or delete the owner's row and the owner with it.
  const TEventToken Token = EventToken();
  Owner->SetRows(Row2 - Row1 + 1);
  if (!Token.GridAlive() || ErrorRowCol(Row1, Col1) || PeekCell(Row1, Col1) != Owner) return;
  Owner->SetCols(Col2 - Col1 + 1);
  if (!Token.GridAlive() || ErrorRowCol(Row1, Col1) || PeekCell(Row1, Col1) != Owner) return;
  if (FView.SelBegin().Row == -1) return;
  TCellArea A = InternalGetSelection(FView.SelBegin().Row, FView.SelBegin().Col, FView.SelEnd().Row, FView.SelEnd().Col);
  if (FView.Row() < A.Row1 || FView.Row() > A.Row2 || FView.Col() < A.Col1 || FView.Col() > A.Col2) {
    FView.MoveTo(A.Row1, A.Col1);
    FView.FocusCurrent(FCols);
  }
  FView.Select(A);
  FPointer->OldMinMoveSelRowCol = FView.SelBegin();
  FPointer->OldMaxMoveSelRowCol = FView.SelEnd();
  FPointer->State = gsSelection;
  if (FUpdateCount == 0 && GetVisible()) {
    if (HandleAllocated()) plat::SendMessage(GetHandle(), plat::WM_SETREDRAW, 1, 0);
    Invalidate();
  }
}

void TCustomVeltGrid::MergeSelection() {
  if (FView.SelBegin().Row == -1 || FView.SelBegin().Col == -1 || FView.SelEnd().Row == -1 || FView.SelEnd().Col == -1) return;
  MergeCells(FView.SelBegin().Row, FView.SelBegin().Col, FView.SelEnd().Row, FView.SelEnd().Col);
}

void TCustomVeltGrid::AddMergeCell(TCellInfo* Cell) { FMergeCells->Add(Cell); }

void TCustomVeltGrid::DeleteMergeCell(TCellInfo* Cell) {
  if (FMergeCells) FMergeCells->Remove(Cell);
}

void TCustomVeltGrid::CalMergeCell() {
  if (FMergeCells->GetCount() == 0) return;
  FMergeCells->Moved();
  // One update block around all the areas: the formulas are recalculated,
  // the cross flags found and the sheet repainted once, not per area.
  ++FUpdateCount;
  try {
    for (int I = FMergeCells->GetCount() - 1; I >= 0; --I) {
      if (I >= FMergeCells->GetCount()) continue;  // an owner's setter dropped others
      TCellInfo* Owner = OwnerAt(FMergeCells.get(), I);
      if (Owner->GetRows() == 1 && Owner->GetCols() == 1) {
        FMergeCells->Delete(I);
        continue;
      }
      Owner->SetCols(Owner->GetCols());
      Owner->SetRows(Owner->GetRows());
    }
  } catch (...) {
    DecUpdateCount();
    throw;
  }
  // The count's end recalculates: its handlers may free the grid.
  const TEventToken Alive = EventToken();
  DecUpdateCount();
  if (!Alive.GridAlive() || FUpdateCount != 0) return;
  UpdateCrossFlag();
  if (GetVisible()) Invalidate();
}

bool TCustomVeltGrid::GetCrossFixRow() const { return FGeometry->CrossFixRow; }
bool TCustomVeltGrid::GetCrossFixCol() const { return FGeometry->CrossFixCol; }

void TCustomVeltGrid::UpdateCrossFlag() {
  FGeometry->CrossFixRow = FGeometry->CrossFixCol = false;
  if ((FView.FixRowCount() == 0 && FView.FixColCount() == 0) || FGridType == gtInvoice) return;
  for (int I = 0; I < FMergeCells->GetCount(); ++I) {
    TCellInfo* Owner = OwnerAt(FMergeCells.get(), I);
    if (FView.FixRowCount() > 0 && Owner->GetRow() + Owner->GetRows() - 1 > FView.FixRowCount() - 1)
      FGeometry->CrossFixRow = true;
    if (FView.FixColCount() > 0 && Owner->GetCol() + Owner->GetCols() - 1 > FView.FixColCount() - 1)
      FGeometry->CrossFixCol = true;
    if ((FGeometry->CrossFixRow && FGeometry->CrossFixCol) || (FGeometry->CrossFixRow && FView.FixColCount() == 0) ||
        (FGeometry->CrossFixCol && FView.FixRowCount() == 0))
      return;
  }
}

// Splitting along one axis. Columns: the span and the pointer written are the
// column span and MergeCol; rows: the row span and MergeRow.
void TStructureEdits::SplitMergesForBlock(bool Columns, int First, int Count) {
  if (Count < 1) return;
  FGrid.FMergeCells->Moved();
  const int E = First + Count;
  const int Limit = Columns ? FGrid.FCols : FGrid.FRows;
  // Makes (Row, Col) the owner of Rows x Cols and points the rest at it.
  auto NewOwner = [this, Columns](int Row, int Col, int Rows, int Cols) {
    TCellRec& Rec = FGrid.Cells(Row, Col)->Rec();
    Rec.FRows = static_cast<std::uint32_t>(Rows);
    Rec.FCols = static_cast<std::uint32_t>(Cols);
    Rec.SetBool(TCellRec::bNeedDraw, true);
    Rec.FMergeRow = Rec.FMergeCol = -1;
    if (Cols > 1 || Rows >= 2) FGrid.AddMergeCell(FGrid.PeekCell(Row, Col));
    for (int R = Row; R < Row + Rows; ++R)
      for (int C = Col; C < Col + Cols; ++C) {
        if ((R == Row && C == Col) || FGrid.ErrorRowCol(R, C)) continue;
        TCellRec& Covered = FGrid.Cells(R, C)->Rec();
        if (Columns)
          Covered.FMergeCol = Col;
        else
          Covered.FMergeRow = Row;
      }
  };
  for (int I = FGrid.FMergeCells->GetCount() - 1; I >= 0; --I) {
    if (I >= FGrid.FMergeCells->GetCount()) continue;
    TCellInfo* Owner = OwnerAt(FGrid.FMergeCells.get(), I);
    const int Start = Columns ? Owner->GetCol() : Owner->GetRow();
    const int Span = Columns ? Owner->GetCols() : Owner->GetRows();
    const int Across = Columns ? Owner->GetRows() : Owner->GetCols();
    const int At = Columns ? Owner->GetRow() : Owner->GetCol();
    if (Span < 2) continue;
    const int End = Start + Span - 1;
    if (End < First || Start > E - 1) continue;
    if (Start >= First && End <= E - 1) continue;
    TCellRec& Rec = Owner->Rec();
    if (Start >= First) {
      // Starts inside the block and reaches past it: the part after the
      // block gets its own owner.
      if (E < Limit) {
        if (Columns)
          NewOwner(At, E, Across, Start + Span - E);
        else
          NewOwner(E, At, Start + Span - E, Across);
      }
      (Columns ? Rec.FCols : Rec.FRows) = static_cast<std::uint32_t>(E - Start);
    } else {
      // Starts before the block and reaches into it.
      int Keep = Start + Span < E ? First - Start : Span - Count;
      (Columns ? Rec.FCols : Rec.FRows) = static_cast<std::uint32_t>(Keep);
      int Inside = Span - Keep;
      if (Columns)
        NewOwner(At, First, Across, Inside);
      else
        NewOwner(First, At, Inside, Across);
    }
  }
}

// Splits the areas crossing Count columns (rows) from First, about to be
// deleted or moved.
void TCustomVeltGrid::DelColOfMergeCell(int First, int Count) { FStructure->SplitMergesForBlock(true, First, Count); }
void TCustomVeltGrid::DelRowOfMergeCell(int First, int Count) { FStructure->SplitMergesForBlock(false, First, Count); }

void TStructureEdits::BreakOffMerges(bool Columns, int First, int Count) {
  FGrid.FMergeCells->Moved();
  for (int I = FGrid.FMergeCells->GetCount() - 1; I >= 0; --I) {
    if (I >= FGrid.FMergeCells->GetCount()) continue;
    TCellInfo* Owner = OwnerAt(FGrid.FMergeCells.get(), I);
    const int Start = Columns ? Owner->GetCol() : Owner->GetRow();
    const int Span = Columns ? Owner->GetCols() : Owner->GetRows();
    if (Span <= 1 || !(Start < First && First <= Start + Span - 1)) continue;
    int N = Start + Span <= First + Count ? Start + Span - First : Count;
    for (int K = 0; K < N; ++K) {
      int Pos = Start + Span - 1 - K;
      TCellInfo* Cell = Columns ? FGrid.PeekCell(Owner->GetRow(), Pos) : FGrid.PeekCell(Pos, Owner->GetCol());
      if (!Cell) continue;
      TCellRec& Rec = Cell->Rec();
      if (Columns)
        Rec.FRows = static_cast<std::uint32_t>(Owner->GetRows());
      else
        Rec.FCols = static_cast<std::uint32_t>(Owner->GetCols());
      Rec.SetBool(TCellRec::bNeedDraw, true);
      Rec.FMergeRow = Rec.FMergeCol = -1;
      if (Rec.FRows > 1 || Rec.FCols >= 2) FGrid.AddMergeCell(Cell);
    }
  }
}

void TCustomVeltGrid::ResetColOfMergeCell(int First, int Count) { FStructure->BreakOffMerges(true, First, Count); }
void TCustomVeltGrid::ResetRowOfMergeCell(int First, int Count) { FStructure->BreakOffMerges(false, First, Count); }

bool TCustomVeltGrid::FindErrorMerge() {
  if (FRows < 1 || FCols < 1) return false;
  int Begin = std::max(FRowOrder->SortBeginRow, 0);
  int End = FRowOrder->SortEndRow == -1 ? FRows - 1 : std::min(FRowOrder->SortEndRow, FRows - 1);
  // Over a data set with records only the rows showing them move.
  if (RowOrder().BodyDataActive()) {
    Begin = std::max(Begin, FTitleRows);
    End = std::min(End, FRows - FFooterRows - 1);
  }
  auto GroupRow = [this](int R) { return R >= 0 && R < FRows && FRowAxis->RowType(R) == 1; };
  for (int I = 0; I < FMergeCells->GetCount(); ++I) {
    TCellInfo* Owner = OwnerAt(FMergeCells.get(), I);
    int R = Owner->GetRow(), C = Owner->GetCol(), Rows = Owner->GetRows(), Cols = Owner->GetCols();
    if (Cols > 1 && GroupRow(R)) continue;
    if (Rows > 1 && R < Begin && R + Rows - 1 >= Begin) return true;
    bool Inside = R >= Begin && R <= End;
    if (Rows > 1 && Inside && R + Rows - 1 > End) return true;
    if (!Inside || (Rows == 1 && Cols == 1)) continue;
    for (int X = Begin; X <= End; ++X) {
      if (GroupRow(X)) continue;
      TCellInfo* Cell = PeekCell(X, C);
      if (!Cell) return true;
      if (Cell->GetNeedDraw() && ((Cols > 1 && Cell->GetCols() != Cols) || (Rows > 1 && Cell->GetRows() != Rows)))
        return true;
    }
    if (Rows > 1)
      for (int Y = 0; Y < FCols; ++Y) {
        TCellInfo* Cell = PeekCell(R, Y);
        if (!Cell) return true;
        if (Cell->GetNeedDraw() && Cell->GetRows() != Rows) return true;
      }
  }
  return false;
}

// The merge owners in list order: a copy made at each call, so changing
// it changes nothing of the grid's index.
TObjList* TCustomVeltGrid::GetMergeCells() const { return FMergeCells->View(); }

}  // namespace velt
