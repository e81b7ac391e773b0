// Selection: the selected rectangle of cells beside the current cell. An
// area is kept normalised (FMultiSelBegin top-left, FMultiSelEnd
// bottom-right; all -1 when none), widened until no merged area crosses its
// border, and spans every column in row-select mode. Setting, widening,
// clearing and deleting the selected texts live here; the drag that grows it
// is the mouse handling's and the timer's.

#include <algorithm>
#include <vector>

#include "grid/OperationQueue.h"
#include "grid/VeltGrid.h"
#include "grid/input/GridPointer.h"
#include "grid/MergeIndex.h"
#include "grid/edit/EditSession.h"
#include "grid/edit/InplaceEditor.h"
#include "grid/edit/InplaceMemo.h"
#include "grid/edit/InplaceRichEdit.h"
#include "platform/windows/WinApi.h"

namespace velt {

namespace {
plat::TRect SelectionGrown(const plat::TRect& R, int By) { return plat::TRect(R.Left - By, R.Top - By, R.Right + By, R.Bottom + By); }
bool SameArea(const TCellArea& A, const TRowCol& Begin, const TRowCol& End) {
  return A.Row1 == Begin.Row && A.Col1 == Begin.Col && A.Row2 == End.Row && A.Col2 == End.Col;
}
}  // namespace

TCellArea TCustomVeltGrid::InternalGetSelection(int Row1, int Col1, int Row2, int Col2) {
  TCellArea A = MergedArea(Row1, Col1, Row2, Col2);
  if (!Assigning && FOptions.Contains(vgoRowSelect)) {
    A.Col1 = 0;
    A.Col2 = FCols - 1;
  }
  return A;
}

TCellArea TCustomVeltGrid::MergedArea(int Row1, int Col1, int Row2, int Col2) {
  TCellArea A{std::min(Row1, Row2), std::min(Col1, Col2), std::max(Row1, Row2), std::max(Col1, Col2)};
  A.Row1 = std::max(A.Row1, 0);
  A.Col1 = std::max(A.Col1, 0);
  A.Row2 = std::min(A.Row2, FRows - 1);
  A.Col2 = std::min(A.Col2, FCols - 1);
  // Widen over the merged areas it touches until none crosses its border;
  // the index hands out only the areas touching the rectangle.
  for (bool Grew = true; Grew;) {
    Grew = false;
    TCellArea Seen = A;
    FMergeCells->ForEachTouching(Seen, [&](TCellInfo*, const TCellArea& O) {
      if (O.Row1 >= A.Row1 && O.Row2 <= A.Row2 && O.Col1 >= A.Col1 && O.Col2 <= A.Col2) return;
      A = TCellArea{std::min(A.Row1, O.Row1), std::min(A.Col1, O.Col1), std::max(A.Row2, O.Row2), std::max(A.Col2, O.Col2)};
      Grew = true;
    });
  }
  return A;
}

// The selected area: the drag area while a drag extends it, else the
// view state's selection corners (ViewState().SelBegin(), SelEnd()); Row1
// is -1 when no area is selected.
TCellArea TCustomVeltGrid::GetSelectionArea() const {
  if (FPointer->Selecting()) return TCellArea{FPointer->MinMoveSelRowCol.Row, FPointer->MinMoveSelRowCol.Col, FPointer->MaxMoveSelRowCol.Row, FPointer->MaxMoveSelRowCol.Col};
  return TCellArea{FView.SelBegin().Row, FView.SelBegin().Col, FView.SelEnd().Row, FView.SelEnd().Col};
}

// The client rectangle of the selected area, or of the current cell when
// none; an area partly scrolled under the frozen band starts at the
// first scrolling row (column).
plat::TRect TCustomVeltGrid::GetSelRect() {
  TCellArea A = FView.SelBegin().Row != -1 ? TCellArea{FView.SelBegin().Row, FView.SelBegin().Col, FView.SelEnd().Row, FView.SelEnd().Col}
                                         : TCellArea{FView.Row(), FView.Col(), FView.Row(), FView.Col()};
  // A partly scrolled-out area is cut at the first scrolling row (column),
  // so that it never paints over the frozen band.
  if (CheckFixRowCount() && A.Row1 >= FView.FixRowCount() && A.Row1 < FView.LeftTop().Row) A.Row1 = FView.LeftTop().Row;
  if (CheckFixColCount() && A.Col1 >= FView.FixColCount() && A.Col1 < FView.LeftTop().Col) A.Col1 = FView.LeftTop().Col;
  return RegionRect(A.Row1, A.Col1, A.Row2, A.Col2);
}

void TCustomVeltGrid::UpdateSelection() {
  if (!HandleAllocated()) return;
  plat::TRect R = GetSelRect();
  if (!R.IsEmpty()) InternalUpdate(GetHandle(), &R, false);
}

void TCustomVeltGrid::InternalClearSelection() { ClearSelection(); }

// Selects the rectangle spanned by the two corners, widened over merged
// areas (whole rows under vgoRowSelect); the current cell moves to its
// top-left when outside it, without cell events. Nothing for a corner
// outside the grid or the area already selected.
void TCustomVeltGrid::SelectCells(int Row1, int Col1, int Row2, int Col2) {
  if (ErrorRowCol(Row1, Col1) || ErrorRowCol(Row2, Col2)) return;
  TCellArea A = InternalGetSelection(Row1, Col1, Row2, Col2);
  // Shift+arrows go on from the second corner (the first when the current
  // cell ends up there).
  auto NoteCorner = [&] {
    FView.SetKeyCorner(FView.Row() == Row2 && FView.Col() == Col2 ? TRowCol{Row1, Col1} : TRowCol{Row2, Col2});
  };
  if (SameArea(A, FView.SelBegin(), FView.SelEnd())) {
    NoteCorner();
    return;
  }
  FPointer->FOldSelectionArea = TCellArea{Row1, Col1, Row2, Col2};
  RestoreFocus();
  ClearSelection();
  bool Inside = FView.Row() >= A.Row1 && FView.Row() <= A.Row2 && FView.Col() >= A.Col1 && FView.Col() <= A.Col2;
  if (!Inside) {
    // The current cell moves into the area without cell events.
    FView.MoveTo(A.Row1, A.Col1);
    FView.FocusCurrent(FCols);
    if (!IsMasterDBCell(FView.Row(), FView.Col()) && InDBBody(FView.Row())) {
      // The data set's handlers (a post, a scroll) may free the grid or
      // change its rows.
      const TEventToken Token = EventToken();
      SetActiveRecNo(GetActiveRow(FView.Row()));
      if (!Token.GridAlive() || ErrorRowCol(A.Row2, A.Col2)) return;
    }
  }
  FView.Select(A);
  NoteCorner();
  FPointer->OldMinMoveSelRowCol = FView.SelBegin();
  FPointer->OldMaxMoveSelRowCol = FView.SelEnd();
  FPointer->OldMoveSelRowCol = FView.SelBegin();
  FPointer->State = gsSelection;
  if (HandleAllocated() && FUpdateCount == 0) {
    plat::TRect R = SelectionGrown(GetSelRect(), 2);
    InternalUpdate(GetHandle(), &R, false);
  }
}

// Under vgoEditing: empties the texts of the selected cell objects (of
// the current cell when no area is selected and no editor is open) that
// are not read-only, each with OnChange; positions without a cell object
// are skipped.
void TCustomVeltGrid::DeleteSelection() {
  if (!FOptions.Contains(vgoEditing)) return;
  TCellArea A = GetSelectionArea();
  if (A.Row1 == -1) {
    // The current cell alone, when it has a cell object and no editor is
    // open on it.
    int R = FView.Row(), C = FView.Col();
    if (GetEditorMode() || ErrorRowCol(R, C) || !PeekCell(R, C)) return;
    GetRealRowCol(R, C);
    A = TCellArea{R, C, R, C};
  }
  // OnGetReadOnly and OnChange run inside the loop: the rows and columns
  // they delete or insert wait for its end (and then go by identity), so
  // the loop clears exactly the cells the user selected. A handler that
  // frees the grid ends it.
  const TEventToken Token = EventToken();
  TOperationScope Scope(*this);
  BeginUpdate();
  try {
    for (int R = A.Row1; R <= A.Row2; ++R)
      for (int C = A.Col1; C <= A.Col2; ++C) {
        TCellInfo* Cell = PeekCell(R, C);
        // The full read-only test: the cell's own flag, bound fields,
        // outline rows and OnGetReadOnly.
        if (!Cell) continue;
        const bool ReadOnly = CellReadOnly(Cell);
        if (!Token.GridAlive()) return;
        Cell = Queue().CellAfterEvent(Token, R, C);
        if (!Cell || ReadOnly) continue;
        // The cell reports the change itself (OnChange with its own row
        // and column).
        Cell->SetText(plat::UnicodeString());
        if (!Token.GridAlive()) return;
      }
  } catch (...) {
    if (Token.GridAlive()) EndUpdate();
    throw;
  }
  EndUpdate();
}

bool TCustomVeltGrid::IsSelectionActive() {
  if (!HandleAllocated()) return false;
  plat::HWND Focus = plat::GetFocus();
  if (!Focus) return false;
  if (Focus == GetHandle()) return true;
  for (plat::TWinControl* Editor : {static_cast<plat::TWinControl*>(FEditing->Editor()),
                                    static_cast<plat::TWinControl*>(FEditing->RichEditor()),
                                    static_cast<plat::TWinControl*>(FEditing->MemoEditor())})
    if (Editor && Editor->HandleAllocated() && Editor->GetHandle() == Focus) return true;
  return false;
}

}  // namespace velt
