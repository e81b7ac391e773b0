// Row and column structure editing: append, insert, delete and clear. Each
// operation keeps the cell slots, the row records, the column objects and
// the merged areas in step, moves the current cell with its row or column,
// and repaints from the first affected edge on.

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "foundation/Veltconsts.h"
#include "grid/GridAxis.h"
#include "grid/input/GridScroll.h"
#include "grid/data/RowOrder.h"
#include "grid/OperationQueue.h"
#include "grid/SheetGeometry.h"
#include "grid/VeltGrid.h"
#include "grid/input/GridNavigation.h"
#include "grid/input/GridPointer.h"
#include "grid/MergeIndex.h"
#include "grid/StructureEdits.h"
#include "grid/VeltColumn.h"
#include "grid/data/GridDataBinding.h"
#include "platform/windows/WinApi.h"

namespace velt {

namespace {
// Brackets a run of work with the update count raised, without the
// end-of-block work (the operation repaints itself).
class TRaisedCount {
 public:
  explicit TRaisedCount(int& Count) : FCount(Count) { ++FCount; }
  ~TRaisedCount() { --FCount; }
  TRaisedCount(const TRaisedCount&) = delete;
  TRaisedCount& operator=(const TRaisedCount&) = delete;

 private:
  int& FCount;
};

// The same for InUpdate.
class TInUpdate {
 public:
  explicit TInUpdate(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TInUpdate() { FFlag = false; }
  TInUpdate(const TInUpdate&) = delete;
  TInUpdate& operator=(const TInUpdate&) = delete;

 private:
  bool& FFlag;
};
}  // namespace

bool TStructureEdits::RefuseOnGroupedGrid(const char16_t* Text) {
  if (!FGrid.GetGrouped()) return false;
  FGrid.MessageBox(Text, SErrorCaption(), plat::MB_OK | plat::MB_ICONINFORMATION);
  return true;
}

// ---- Selection ----

// Clears the multiple selection and repaints where it was; in row-select
// mode selects the current row.
void TCustomVeltGrid::ClearSelection() {
  if (FView.SelBegin().Row == -1) return;
  plat::TRect R = GetSelRect();
  FPointer->FMovingCol = FPointer->FMovingRow = -1;
  FPointer->OldMaxMoveSelRowCol = FPointer->OldMinMoveSelRowCol = TRowCol{-1, -1};
  FView.Unselect();
  FPointer->State = gsNormal;
  if (FUpdateCount == 0 && !R.IsEmpty()) InvalidateRect(R, false);
}

void TCustomVeltGrid::SelectRow() {
  if (!FOptions.Contains(vgoRowSelect)) return;
  InternalClearSelection();
  if (!ErrorRowCol(FView.Row(), FView.Col())) {
    TCellArea A = InternalGetSelection(FView.Row(), 0, FView.Row(), FCols - 1);
    FPointer->FOldSelectionArea = TCellArea{FView.Row(), 0, FView.Row(), FCols - 1};
    FView.Select(A);
  } else {
    FView.Unselect();
  }
  FPointer->OldMinMoveSelRowCol = FView.SelBegin();
  FPointer->OldMaxMoveSelRowCol = FView.SelEnd();
  if (FView.SelBegin().Row == -1) return;
  FPointer->State = gsSelection;
  if (!HandleAllocated() || FUpdateCount > 0) return;
  plat::TRect S = GetSelRect();
  plat::TRect R = GetRectInClient(plat::TRect(S.Left - 2, S.Top - 2, S.Right + 2, S.Bottom + 2));
  if (!R.IsEmpty()) InternalUpdate(GetHandle(), &R, false);
}

// ---- Slots ----

// The slots keep the grid's dimensions, so removing one slot alone would
// shift every later position; the cell is freed and its slot emptied.
void TCustomVeltGrid::DeleteItem(int Index) { DeleteItem2(Index); }

// Inside an operation the slot is named by its row and column (GridEvents.h,
// rule 4): the cell goes wherever they then stand, none once one went.
bool TStructureEdits::DeferNamedItem(int Index) {
  if (!FGrid.Queue().QueuingEdits() || FGrid.FCols < 1 || Index < 0 || Index >= FGrid.FCellList->GetCount())
    return false;
  const std::uint32_t Row = FGrid.Queue().RowIdentity(Index / FGrid.FCols),
                      Col = FGrid.Queue().ColIdentity(Index % FGrid.FCols);
  if (Row == 0 || Col == 0) return false;
  return FGrid.Queue().Defer([=, this] {
    const int NowR = FGrid.Queue().RowOfIdentity(Row), NowC = FGrid.Queue().ColOfIdentity(Col);
    if (NowR >= 0 && NowC >= 0) FGrid.DeleteItem2(NowR * FGrid.FCols + NowC);
  });
}

void TCustomVeltGrid::DeleteItem2(int Index) {
  if (FStructure->DeferNamedItem(Index)) return;
  if (Queue().Defer([this, Index] { DeleteItem2(Index); })) return;
  if (Index < 0 || Index >= FCellList->GetCount()) return;
  TCellInfo* Cell = FCellList->Get(Index);
  FCellList->Put(Index, nullptr);
  delete Cell;
}

// ---- Clearing ----

void TStructureEdits::ClearItem() {
  FGrid.FView.ShowNothing();
  if (!FGrid.FCellList) return;
  FreeCellsOfRows(0, FGrid.FCellList->GetRowCount() - 1);
  FGrid.FCellList->Clear();
  FGrid.ClearOleObject();
  FGrid.ClearChart();
}

void TStructureEdits::ClearAxes(bool Rows, bool Cols) {
  if (FGrid.Queue().DeferRebuild([&G = FGrid, Rows, Cols] { G.FStructure->ClearAxes(Rows, Cols); })) return;
  if (FGrid.GetEditorMode()) FGrid.HideEditor();
  if (Rows) FGrid.FRows = 0;
  if (Cols) FGrid.FCols = 0;
  FGrid.FView.Leave();
  FGrid.FView.SetFocusLookIndex(-1);
  FGrid.FView.ShowNothing();
  FGrid.FTopOff = FGrid.FGeometry->TopSpace;
  FGrid.FLeftOff = FGrid.FGeometry->LeftSpace;
  FGrid.SetPosition(0, plat::SB_HORZ);
  FGrid.SetPosition(0, plat::SB_VERT);
  ClearItem();
  if (Rows) FGrid.FRowAxis->Clear();
  if (Cols) FGrid.ClearColumnObj();
  FGrid.CalTotalWH(Rows && Cols ? 0 : Rows ? 1 : 2, 0);
  if (Cols || (Rows && Cols)) FGrid.FColumnUserDefined = false;
  FGrid.FView.SetFocusIndex(-1);
  FGrid.FPointer->FPtIndex = FGrid.FPointer->FMovingCol = FGrid.FPointer->FMovingRow = -1;
  FGrid.FPointer->FPtInRect = false;
  FGrid.FPointer->OldMaxMoveSelRowCol = FGrid.FPointer->OldMinMoveSelRowCol = FGrid.FPointer->MoveDownRowCol =
      TRowCol{-1, -1};
  FGrid.FPointer->FDownPoint = plat::TPoint(-1, -1);
  FGrid.FPointer->State = gsNormal;
  FGrid.UpdateTitlePanelSize();
  if (FGrid.FRowOrder->SortCol != -1) {
    FGrid.FRowOrder->SortCol = -1;
    FGrid.UpdatePanel(2);
  }
  if (FGrid.FGeometry->ShowPagesLine) FGrid.GetPages();
  if (FGrid.FUpdateCount == 0) FGrid.Invalidate();
}

void TCustomVeltGrid::ClearRow() { FStructure->ClearAxes(true, false); }
void TCustomVeltGrid::ClearCol() { FStructure->ClearAxes(false, true); }
void TCustomVeltGrid::Clear() { FStructure->ClearAxes(true, true); }

void TCustomVeltGrid::InternalSetRow(bool Redraw) {
  if (FView.Col() < 0) return;
  const TEventToken Token = EventToken();
  RestoreFocus();  // the old cell's repaint may free the grid
  if (!Token.GridAlive()) return;
  FView.FocusCurrent(FCols);
  FView.MoveToCol(GetCol());
  FView.MoveToRow(GetRow());
  if (GetEditorMode()) HideEditor();
  if (!Redraw) return;
  FView.SetFocusLookIndex(-1);
  FNavigation->DrawFocusAfterMove();
}

// ---- Adding rows and columns ----

// An empty grid gets Count fresh rows (columns) of the default size.
void TStructureEdits::EmptyAxis(bool Rows, int Count) {
  ClearItem();
  if (Rows) {
    FGrid.FRows = Count;
    FGrid.FRowAxis->Reset(Count, FGrid.Geometry().DefaultRowHeight, TUnitConverter{FGrid.Geometry().UnitType});
  } else {
    FGrid.ClearColumnObj();
    FGrid.FCols = Count;
    AppendColumns(Count);
  }
  FGrid.FGeometry->ResizeCellList();
  if (!FGrid.SetWidthHeight()) return;
  FGrid.FGeometry->FinishCountChange();
}

// The row and column edits need the window handle; a count below 1 does
// nothing. Positions are clamped into the grid. Inserting and deleting are
// refused with a message on a grouped grid.
void TCustomVeltGrid::AppendRow(int Count, bool CopyStyle) {
  if (Queue().Defer([this, Count, CopyStyle] { AppendRow(Count, CopyStyle); })) return;
  if (!HandleAllocated() || Count < 1) return;
  CheckCellCount(static_cast<long long>(FRows) + Count, FCols);
  ClearSelection();
  if (!ErrorRowCol(FView.Row(), FView.Col())) RestoreFocus();
  if (FRows == 0) return FStructure->EmptyAxis(true, Count);
  FData->NumberRecordRows();
  FStructure->InsertRowsAt(FRows, Count, CopyStyle, true);
}

void TCustomVeltGrid::InsertRow(int ARow, int Count, bool CopyStyle) {
  // Queued, the insertion goes before the row the handler named, wherever
  // it then stands, and not at all once that row went.
  if (FRows > 0 && Queue().QueuingEdits()) {
    const std::uint32_t Named = Queue().RowIdentity(std::clamp(ARow, 0, FRows - 1));
    if (Queue().Defer([=, this] {
          const int Now = Queue().RowOfIdentity(Named);
          if (Now >= 0) InsertRow(Now, Count, CopyStyle);
        }))
      return;
  }
  if (Queue().Defer([=, this] { InsertRow(ARow, Count, CopyStyle); })) return;
  if (!HandleAllocated() || Count < 1) return;
  CheckCellCount(static_cast<long long>(FRows) + Count, FCols);
  if (FStructure->RefuseOnGroupedGrid(u"Can not insert row on a grouped grid")) return;
  ClearSelection();
  if (GetEditorMode()) HideEditor();
  RestoreDraw();
  if (!ErrorRowCol(FView.Row(), FView.Col())) RestoreFocus();
  if (FRows == 0) return FStructure->EmptyAxis(true, Count);
  FData->NumberRecordRows();
  FStructure->InsertRowsAt(std::max(std::min(ARow, FRows - 1), 0), Count, CopyStyle, false);
}

void TStructureEdits::InsertRowsAt(int At, int N, bool CopyStyle, bool Append) {
  const int Old = FGrid.FRows;
  // The rows after the insertion row move with their keys (their cells
  // follow without a write); new rows empty.
  FGrid.FCellList->InsertRows(Append ? Old : At, N);
  FGrid.FMergeCells->Moved();
  FGrid.FRows += N;
  FGrid.FGeometry->PrintSizesChanged();
  TRowAxis& Axis = *FGrid.FRowAxis;
  if (Append) {
    // Rows appended after a hidden last row are visible rows of the default
    // height, not copies of the hidden one.
    if (Old > 0 && !FGrid.FRowAxis->Visible(Old - 1))
      Axis.Insert(Old, N, FGrid.Geometry().DefaultRowHeight, TUnitConverter{FGrid.Geometry().UnitType});
    else
      Axis.AppendCopies(N, FGrid.Geometry().DefaultRowHeight, TUnitConverter{FGrid.Geometry().UnitType});
  } else {
    int H = Axis.Height(At > 0 ? At - 1 : 0);
    if (H < 2) H = FGrid.Geometry().DefaultRowHeight;
    Axis.Insert(At, N, H, TUnitConverter{FGrid.Geometry().UnitType});
    FGrid.FView.RowsInserted(At, N);
    if (FGrid.FView.Row() >= 0 && FGrid.FView.Col() >= 0) FGrid.FView.FocusCurrent(FGrid.FCols);
    {
      TRaisedCount Raised(FGrid.FUpdateCount);
      if (!CopyStyle) {
        // An area reaching across the insertion row takes the new rows in.
        for (int I = 0; I < FGrid.FMergeCells->GetCount(); ++I) {
          auto* Owner = static_cast<TCellInfo*>(FGrid.FMergeCells->Get(I));
          if (Owner->GetRow() < At && At <= Owner->GetRow() + Owner->GetRows() - 1)
            Owner->Rec().FRows = static_cast<std::uint32_t>(Owner->GetRows() + N);
        }
      }
      FGrid.CalMergeCell();
    }
  }
  FGrid.Geometry().GridHeight = FGrid.GetGridHeight();
  // OnLeftTopChange, held back while the range is set, may free the grid.
  if (!FGrid.FScroll->UpdateScrollRangeInUpdate()) return;
  FGrid.UpdateTitlePanelSize();
  if (CopyStyle) {
    const TEventToken Token = FGrid.EventToken();
    CopyStylesIntoNew(true, At, N, Append, Append ? Old - 1 : At > 0 ? At - 1 : At + N);
    if (!Token.GridAlive()) return;  // a handler of the new cells' styles freed the grid
  }
  if (!CopyStyle && Append) ResetFramesOfRow(Old - 1);
  if (!Append) {
    const TEventToken Token = FGrid.EventToken();
    FGrid.ResetFormula(At, N, 1);
    if (!Token.GridAlive()) return;  // an OnEvaluate of the recalculation freed the grid
  }
  RepaintAfterStructure(true, Append ? FGrid.GetMinRowsH(Old - 2) : FGrid.GetMinRowsH(At - 1), false);
}

void TCustomVeltGrid::AppendCol(int Count, bool CopyStyle) {
  if (Queue().Defer([this, Count, CopyStyle] { AppendCol(Count, CopyStyle); })) return;
  if (!HandleAllocated() || Count < 1) return;
  CheckCellCount(FRows, static_cast<long long>(FCols) + Count);
  ClearSelection();
  if (!ErrorRowCol(FView.Row(), FView.Col())) RestoreFocus();
  if (FCols == 0) return FStructure->EmptyAxis(false, Count);
  FStructure->InsertColsAt(FCols, Count, CopyStyle, true);
}

void TCustomVeltGrid::InsertCol(int ACol, int Count) {
  // Queued, it follows the column it was given (GridEvents.h, rule 4).
  if (const std::uint32_t Named =
          FCols > 0 && Queue().QueuingEdits() ? Queue().ColIdentity(std::clamp(ACol, 0, FCols - 1)) : 0) {
    if (Queue().Defer([=, this] {
          const int Now = Queue().ColOfIdentity(Named);
          if (Now >= 0) InsertCol(Now, Count);
        }))
      return;
  }
  if (Queue().Defer([this, ACol, Count] { InsertCol(ACol, Count); })) return;
  if (!HandleAllocated() || Count < 1) return;
  CheckCellCount(FRows, static_cast<long long>(FCols) + Count);
  if (FStructure->RefuseOnGroupedGrid(u"Can not insert column on a grouped grid")) return;
  ClearSelection();
  if (GetEditorMode()) HideEditor();
  RestoreDraw();
  if (!ErrorRowCol(FView.Row(), FView.Col())) RestoreFocus();
  if (FCols == 0) return FStructure->EmptyAxis(false, Count);
  FStructure->InsertColsAt(std::max(std::min(ACol, FCols - 1), 0), Count, true, false);
}

void TStructureEdits::InsertColsAt(int At, int N, bool CopyStyle, bool Append) {
  const int Old = FGrid.FCols;
  if (!Append)
    FGrid.FCellList->ForEachInRows(0, FGrid.FRows - 1, [At, N](TCellInfo* Cell) {
      if (Cell->GetCol() >= At) Cell->SetCol(Cell->GetCol() + N);
    });
  // Each row holding cells widens its own block by N empty slots at At.
  FGrid.FCellList->InsertCols(At, N);
  FGrid.FMergeCells->Moved();
  const int New = Old + N;
  FGrid.FCols = New;
  int W = FGrid.Columns(At > 0 ? At - 1 : 0) ? FGrid.Columns(At > 0 ? At - 1 : 0)->FWidth : 0;
  if (Append) W = static_cast<TVeltColumn*>(FGrid.FColumns->Get(Old - 1))->FWidth;
  if (W < 2) W = FGrid.Geometry().DefaultColWidth;
  TUnitConverter Units{FGrid.Geometry().UnitType};
  for (int I = 0; I < N; ++I) {
    auto* Column = new TVeltColumn(&FGrid);
    Column->FWidth = Column->CloneWidth = W;
    Column->FPhyWidth = Column->FPhyCloneWidth = Units.ToPhyX(W);
    Column->FVisible = true;
    FGrid.FColumns->Insert(At + I, Column);
  }
  FGrid.CalTotalWH(2, At);
  if (!Append) {
    FGrid.FView.ColsInserted(At, N);
    if (FGrid.FView.Row() >= 0 && FGrid.FView.Col() >= 0) FGrid.FView.FocusCurrent(FGrid.FCols);
    TRaisedCount Raised(FGrid.FUpdateCount);
    FGrid.CalMergeCell();
  }
  FGrid.Geometry().GridWidth = FGrid.GetGridWidth();
  // OnLeftTopChange, held back while the range is set, may free the grid.
  if (!FGrid.FScroll->UpdateScrollRangeInUpdate()) return;
  FGrid.UpdateTitlePanelSize();
  // Insert at column 0 copies from the old column 0, now at N.
  if (CopyStyle) {
    const TEventToken Token = FGrid.EventToken();
    CopyStylesIntoNew(false, At, N, Append, Append ? Old - 1 : At > 0 ? At - 1 : At + N);
    if (!Token.GridAlive()) return;  // a handler of the new cells' styles freed the grid
  }
  if (!Append) {
    const TEventToken Token = FGrid.EventToken();
    FGrid.ResetFormula(At, N, 2);
    if (!Token.GridAlive()) return;  // an OnEvaluate of the recalculation freed the grid
  }
  if (!CopyStyle && Append)
    FGrid.FCellList->ForEachInRows(0, FGrid.FRows - 1, [this, Old](TCellInfo* Cell) {
      if (Cell->GetCol() == Old - 1) FGrid.ResetCellFrame(Cell);
    });
  RepaintAfterStructure(false, Append ? FGrid.GetMinColsW(Old - 2) : FGrid.GetMinColsW(At - 1), false);
}

// New rows (columns) At..At+Count-1 take the styles of row (column) Source,
// with empty texts; an area crossing the new positions grows with them.
void TStructureEdits::CopyStylesIntoNew(bool Rows, int At, int Count, bool Append, int Source) {
  // The new cells take their neighbours' style inside the structure edit:
  // no OnChange for them (nothing was typed), and any other handler their
  // style raises (a formula's OnEvaluate) has its structure edits wait.
  TOperationScope Scope(FGrid);
  struct TQuiet {
    bool& Flag;
    bool Was;
    TEventToken Token;
    ~TQuiet() {
      if (Token.GridAlive()) Flag = Was;
    }
  } Quiet{FGrid.FQuietCellChange, FGrid.FQuietCellChange, FGrid.EventToken()};
  FGrid.FQuietCellChange = true;
  std::vector<TCellInfo*> Grown;
  ++FGrid.FUpdateCount;
  try {
    const int Across = Rows ? FGrid.FCols : FGrid.FRows;
    for (int I = 0; I < Count; ++I) {
      for (int P = 0; P < Across; ++P) {
        TCellInfo* Src = Rows ? FGrid.PeekCell(Source, P) : FGrid.PeekCell(P, Source);
        if (!Src) continue;
        int R = Rows ? At + I : P, C = Rows ? P : At + I;
        TCellInfo* Cell = FGrid.Cells(R, C);
        if (!Cell->GetNeedDraw()) {
          TCellInfo* Owner = FGrid.PeekCell(Cell->GetMergeRow(), Cell->GetMergeCol());
          if (Owner && !Owner->GetAdded() && (Rows ? Owner->GetRows() > 1 : Owner->GetCols() > 1)) {
            if (Rows)
              Owner->SetRows(Owner->GetRows() + 1);
            else
              Owner->SetCols(Owner->GetCols() + 1);
            Owner->SetAdded(true);
            Grown.push_back(Owner);
          }
        }
        if (Cell->GetNeedDraw()) {
          if (Rows)
            Cell->SetCols(Src->GetCols());
          else
            Cell->SetRows(Src->GetRows());
        }
        // The style comes from the source; the merge state stays this cell's.
        TCellRec Saved = Cell->Rec();
        Cell->InternalAssign(Src);
        Cell->SetText(plat::UnicodeString());
        TCellRec& Rec = Cell->Rec();
        Rec.FRows = Saved.FRows;
        Rec.FCols = Saved.FCols;
        Rec.FMergeRow = Saved.FMergeRow;
        Rec.FMergeCol = Saved.FMergeCol;
        Rec.SetBool(TCellRec::bNeedDraw, Saved.Bool(TCellRec::bNeedDraw));
        Rec.SetBool(TCellRec::bAdded, false);
        FGrid.ResetCellFrame(Cell);
      }
      for (TCellInfo* Owner : Grown) Owner->SetAdded(false);
      Grown.clear();
    }
  } catch (...) {
    for (TCellInfo* Owner : Grown) Owner->SetAdded(false);
    --FGrid.FUpdateCount;
    throw;
  }
  if (Append)
    FGrid.DecUpdateCount();
  else
    --FGrid.FUpdateCount;
}

// ---- Deleting rows and columns ----

void TCustomVeltGrid::DeleteCol(int ACol) {
  // Queued, it deletes the column it was given wherever that column then
  // stands, and nothing once it went (GridEvents.h, rule 4).
  if (const std::uint32_t Named =
          FCols > 0 && Queue().QueuingEdits() ? Queue().ColIdentity(std::clamp(ACol, 0, FCols - 1)) : 0) {
    if (Queue().Defer([=, this] {
          const int Now = Queue().ColOfIdentity(Named);
          if (Now >= 0) DeleteCol(Now);
        }))
      return;
  }
  if (Queue().Defer([this, ACol] { DeleteCol(ACol); })) return;
  if (!HandleAllocated()) return;
  if (FStructure->RefuseOnGroupedGrid(u"Can not delete column on a grouped grid")) return;
  ClearSelection();
  if (GetEditorMode()) HideEditor();
  if (!ErrorRowCol(FView.Row(), FView.Col())) RestoreFocus();
  if (FCols <= 1) return ClearCol();
  const int Old = FCols;
  const int Col = std::max(std::min(ACol, FCols - 1), 0);
  DelColOfMergeCell(Col, 1);
  // Free the column's cells (each leaves the merge list itself), then close
  // the gap in every row that holds cells.
  for (int R = FRows - 1; R >= 0; --R)
    if (FCellList->RowHasBlock(R)) delete FCellList->Extract(R, Col);
  FCellList->DeleteCols(Col, 1);
  FCellList->ForEachInRows(0, FRows - 1, [Col](TCellInfo* Cell) {
    if (Cell->GetCol() > Col) Cell->SetCol(Cell->GetCol() - 1);
  });
  FMergeCells->Moved();
  auto* Column = static_cast<TVeltColumn*>(FColumns->Get(Col));
  FColumns->Delete(Col);
  delete Column;
  FCols = Old - 1;
  CalTotalWH(2, Col);
  FStructure->MoveCurrentAfterDelete(false, Col, Old);
  CalMergeCell();
  FStructure->ResetFramesOfSeam(false, Col);
  bool Resync;
  FGeometry->GridWidth = GetGridWidth();
  // OnLeftTopChange, held back while the range is set, may free the grid.
  if (!FScroll->UpdateScrollRangeInUpdate()) return;
  {
    TInUpdate Flag(InUpdate);
    Resync = CalPosition(plat::SB_HORZ);
  }
  const TEventToken Token = EventToken();
  ResetFormula(Col, 1, 4);
  if (!Token.GridAlive()) return;  // an OnEvaluate of the recalculation freed the grid
  FStructure->RepaintAfterStructure(false, GetMinColsW(Col - 1), Resync);
}

void TCustomVeltGrid::DeleteRow(int ARow) { DeleteRows(ARow, 1); }

// Deletes rows ARow..ARow+Count-1 (ARow clamped like DeleteRow's, the run
// cut at the last row) in one pass: what single deletes of those rows
// leave, with one repaint and one OnAfterEnterCell at most (none when the
// current cell goes with its row). Over an open body data set the rows
// showing records stay (a record goes through the data set); title and
// footer rows go, and their counts with them.
void TCustomVeltGrid::DeleteRows(int ARow, int Count) {
  if (FStructure->DeferNamedRowDeletion(ARow, Count)) return;
  if (Queue().Defer([this, ARow, Count] { DeleteRows(ARow, Count); })) return;
  if (!HandleAllocated() || Count < 1) return;
  if (FStructure->RefuseOnGroupedGrid(u"Can not delete row on a grouped grid")) return;
  if (FData->BodyDataSet()) {
    // Over a data set, rows showing records stay (a record goes through
    // the data set); title and footer rows go one by one, from the last.
    const int First = std::clamp(ARow, 0, std::max(FRows - 1, 0));
    for (int R = std::min(First + Count, FRows) - 1; R >= First; --R)
      if (FData->DeletableInData(R)) FStructure->DeleteRowsOfGrid(R, 1);
    return;
  }
  FStructure->DeleteRowsOfGrid(ARow, Count);
}

// Inside an operation, a deletion names its rows by identity (GridEvents.h,
// rule 4): when it runs, each named row that still stands goes, wherever the
// operation or the edits queued before moved it, and no other row.
bool TStructureEdits::DeferNamedRowDeletion(int ARow, int Count) {
  if (FGrid.FRows <= 0 || Count < 1) return false;
  const int First = std::clamp(ARow, 0, FGrid.FRows - 1);
  const int Last = static_cast<int>(std::min<long long>(static_cast<long long>(First) + Count, FGrid.FRows)) - 1;
  if (!FGrid.Queue().QueuingEdits()) return false;
  std::vector<std::uint32_t> Named;
  Named.reserve(static_cast<std::size_t>(Last - First + 1));
  for (int R = First; R <= Last; ++R) Named.push_back(FGrid.Queue().RowIdentity(R));
  return FGrid.Queue().Defer([this, Named] {
    std::vector<int> Now;
    if (Named.size() <= 8) {
      for (std::uint32_t Id : Named)
        if (const int R = FGrid.Queue().RowOfIdentity(Id); R >= 0) Now.push_back(R);
    } else {
      // Many rows (a handler deleting them all): one pass over the rows.
      std::unordered_map<std::uint32_t, int> Where;
      Where.reserve(static_cast<std::size_t>(FGrid.FRows));
      for (int R = 0; R < FGrid.FRows; ++R) Where.emplace(FGrid.Queue().RowIdentity(R), R);
      for (std::uint32_t Id : Named)
        if (const auto It = Where.find(Id); It != Where.end()) Now.push_back(It->second);
    }
    std::sort(Now.begin(), Now.end());
    // From the last run of adjacent rows up, one deletion per run.
    const TEventToken Token = FGrid.EventToken();
    for (std::size_t End = Now.size(); End > 0 && Token.GridAlive();) {
      std::size_t Begin = End - 1;
      while (Begin > 0 && Now[Begin - 1] + 1 == Now[Begin]) --Begin;
      FGrid.DeleteRows(Now[Begin], static_cast<int>(End - Begin));
      End = Begin;
    }
  });
}

// The rows' merged areas and cells go, their blocks leave the slots, and
// the cells below move up with their rows' keys; the row count is the
// caller's to set.
void TStructureEdits::RemoveRows(int ARow, int Count) {
  TCustomVeltGrid& G = FGrid;
  G.DelRowOfMergeCell(ARow, Count);
  FreeCellsOfRows(ARow, ARow + Count - 1);
  G.FCellList->DeleteRows(ARow, Count);
  G.FMergeCells->Moved();
  G.FRowAxis->Delete(ARow, Count);
  G.FGeometry->PrintSizesChanged();
}

void TStructureEdits::DropRows(int ARow, int Count) {
  TCustomVeltGrid& G = FGrid;
  if (Count < 1 || ARow < 0 || ARow + Count > G.FRows) return;
  RemoveRows(ARow, Count);
  G.FRows -= Count;
  if (G.FView.Row() >= ARow + Count)
    G.FView.MoveToRow(G.FView.Row() - Count);
  else if (G.FView.Row() >= ARow)
    G.FView.MoveToRow(ARow - 1);
  G.FView.SetFocusIndex(G.FView.Row() >= 0 && G.FView.Col() >= 0 ? G.FView.Row() * G.FCols + G.FView.Col() : -1);
  G.ResetFormula(ARow, Count, 3);
}

void TStructureEdits::DeleteRowsOfGrid(int ARow, int Count) {
  FGrid.ClearSelection();
  if (FGrid.GetEditorMode()) FGrid.HideEditor();
  if (!FGrid.ErrorRowCol(FGrid.FView.Row(), FGrid.FView.Col())) FGrid.RestoreFocus();
  const int Old = FGrid.FRows;
  const int Row = std::max(std::min(ARow, FGrid.FRows - 1), 0);
  const int N = std::min(Count, Old - Row);
  if (FGrid.FRows <= 1 || (Row == 0 && N >= Old)) return FGrid.ClearRow();
  RemoveRows(Row, N);
  FGrid.FRows = Old - N;
  MoveCurrentAfterDelete(true, Row, Old, N);
  FGrid.CalMergeCell();
  ResetFramesOfSeam(true, Row);
  bool Resync;
  FGrid.Geometry().GridHeight = FGrid.GetGridHeight();
  // OnLeftTopChange, held back while the range is set, may free the grid.
  if (!FGrid.FScroll->UpdateScrollRangeInUpdate()) return;
  {
    TInUpdate Flag(FGrid.InUpdate);
    Resync = FGrid.CalPosition(plat::SB_VERT);
  }
  const TEventToken Token = FGrid.EventToken();
  FGrid.ResetFormula(Row, N, 3);
  if (!Token.GridAlive()) return;  // an OnEvaluate of the recalculation freed the grid
  RepaintAfterStructure(true, FGrid.GetMinRowsH(Row - 1), Resync);
}

}  // namespace velt
