// Focus moves: the Row and Col setters, moving the current cell off a
// hidden row or column, and what follows every arrival in a cell.
//
// Every move keeps the order of its steps (input/GridNavigation.h): the
// new position, scrolling into view, OnAfterEnterCell, then the editor
// again under vgoAlwaysShowEditor come after them.

#include "grid/OperationQueue.h"
#include "grid/SheetGeometry.h"
#include "grid/input/GridNavigation.h"

#include <algorithm>

#include "grid/VeltGrid.h"
#include "grid/InnerPanel.h"
#include "platform/windows/WinApi.h"

namespace velt {

namespace {
// Marks a setter's run in the navigation's ChangingCell, also when a
// handler raises; a grid a handler freed meanwhile is not touched.
class TChangingCell {
 public:
  TChangingCell(bool& Flag, const TEventToken& Token) : FFlag(Flag), FOld(Flag), FToken(Token) { FFlag = true; }
  ~TChangingCell() {
    if (FToken.GridAlive()) FFlag = FOld;
  }
  TChangingCell(const TChangingCell&) = delete;
  TChangingCell& operator=(const TChangingCell&) = delete;

 private:
  bool& FFlag;
  bool FOld;
  TEventToken FToken;
};
}  // namespace

// ---- The steps of every move (GridNavigation.h) ----

bool TGridNavigation::AskEnterCell(int ARow, int ACol) {
  bool CanSelect = true;
  if (ARow >= 0 && ACol >= 0 && G.OnBeforeEnterCell) {
    const TEventToken Token = G.EventToken();
    G.OnBeforeEnterCell(&G, ARow, ACol, CanSelect);
    // A handler that took the cell away leaves nothing to enter.
    if (!Token.GridAlive()) return false;
  }
  // A cell an earlier handler (OnLeaveCell) took away cannot be entered.
  return CanSelect && !(ARow >= 0 && ACol >= 0 && G.ErrorRowCol(ARow, ACol));
}

bool TGridNavigation::HideEditorStaying(int ARow, int ACol) {
  TCustomVeltGrid& Grid = G;
  const TEventToken Token = Grid.EventToken();
  const int Rows = Grid.FRows, Cols = Grid.FCols;
  Grid.HideEditor();
  // The commit's handlers may have changed the rows or columns: the move
  // goes on only into the same grid.
  return Token.GridAlive() && Rows == Grid.FRows && Cols == Grid.FCols && !Grid.ErrorRowCol(ARow, ACol);
}

bool TGridNavigation::LeaveCell(int ARow, int ACol) {
  if (ARow < 0 || ACol < 0 || !G.OnLeaveCell) return true;
  const TEventToken Token = G.EventToken();
  G.OnLeaveCell(&G, ARow, ACol);
  return Token.GridAlive();
}

void TGridNavigation::FollowRecord(int ARow, int ACol) {
  if (ARow >= 0 && !G.IsMasterDBCell(ARow, ACol) && G.InDBBody(ARow)) G.SetActiveRecNo(G.GetActiveRow(ARow));
}

void TGridNavigation::DrawFocusAfterMove() {
  const TGridViewState& View = G.FView;
  if (G.FOptions.Contains(vgoAlwaysShowEditor) && !G.GetCellReadOnly(View.Row(), View.Col())) {
    // The editor marks the cell; only check boxes and radio items, which
    // open none, get the frame.
    TCellInfo* Cell = G.PeekCell(View.Row(), View.Col());
    if (!Cell || (Cell->GetCellType() != ctCheckBox && Cell->GetCellType() != ctRadioButton)) return;
  }
  if (G.HandleAllocated()) G.DrawFocusRect(G.GetCanvas());
}

void TGridNavigation::EnteredCell() {
  TCustomVeltGrid& Grid = G;
  Grid.DrawBoldText();
  // Outside an operation OnAfterEnterCell runs at once, and may free the
  // grid (and this service): nothing of either is touched then.
  const TEventToken Token = Grid.EventToken();
  TCustomVeltGrid* Self = &Grid;
  if (Grid.OnAfterEnterCell) Grid.Queue().RaiseAfter([Self] {
    const TGridViewState& View = Self->FView;
    if (Self->OnAfterEnterCell && !Self->ErrorRowCol(View.Row(), View.Col()))
      Self->OnAfterEnterCell(Self, View.Row(), View.Col());
  });
  if (!Token.GridAlive()) return;
  if (Grid.FOptions.Contains(vgoAlwaysShowEditor) && !Grid.GetCellReadOnly(Grid.FView.Row(), Grid.FView.Col())) {
    Grid.RestoreFocus();
    Grid.ShowEditor();
  }
  Grid.ShowBlob();
}

bool TGridNavigation::FindEnterCell(int& ARow, int& ACol, bool Vertical, int Step) {
  if (G.ErrorRowCol(ARow, ACol)) return false;
  const int StartIndex = ARow * G.FCols + ACol;
  TCellInfo* Start = G.PeekCell(StartIndex);
  const bool Covered = Start && !Start->GetNeedDraw();
  const int OwnerLine = Vertical ? (Covered ? Start->GetMergeCol() : ACol) : (Covered ? Start->GetMergeRow() : ARow);
  int& Line = Vertical ? ACol : ARow;
  int& Pos = Vertical ? ARow : ACol;
  const int LineCount = Vertical ? G.FCols : G.FRows, PosCount = Vertical ? G.FRows : G.FCols;
  auto IndexOf = [&](int L, int P) { return Vertical ? P * G.FCols + L : L * G.FCols + P; };
  auto Passes = [&](int Index, bool SkipOwnerLine) {
    TCellInfo* Cell = G.PeekCell(Index);
    if (Cell && G.CellFixed(Cell)) return false;
    if (SkipOwnerLine && Cell && !Cell->GetNeedDraw() &&
        (Vertical ? Cell->GetMergeCol() : Cell->GetMergeRow()) == OwnerLine)
      return false;
    if (G.EqualCellRect(StartIndex, Index)) return false;
    return G.CellCanSetFocus(Index, true);
  };
  for (int P = Pos + Step; P >= 0 && P < PosCount; P += Step)
    if (Passes(IndexOf(Line, P), false)) {
      Pos = P;
      return true;
    }
  if (!G.FOptions.Contains(vgoAutoNextRowCol)) return false;
  for (int L = Line + Step; L >= 0 && L < LineCount; L += Step) {
    Line = L;
    for (int P = Step > 0 ? 0 : PosCount - 1; P >= 0 && P < PosCount; P += Step)
      if (Passes(IndexOf(L, P), true)) {
        Pos = P;
        return true;
      }
  }
  return false;
}

void TGridNavigation::AfterFocusMove(int OldIndex) {
  TCustomVeltGrid& Grid = G;
  const TGridViewState& View = Grid.FView;
  Grid.ShowCell(View.Row(), View.Col());
  DrawFocusAfterMove();
  if (Grid.HandleAllocated()) {
    Grid.Update();
    if (Grid.FLeftPanel && Grid.FLeftPanel->HandleAllocated()) Grid.FLeftPanel->Update();
    if (Grid.FTopPanel && Grid.FTopPanel->HandleAllocated()) Grid.FTopPanel->Update();
    if (!Grid.ErrorRowCol(View.Row(), View.Col()) &&
        Grid.CellRect(View.Row(), View.Col()).Right >= Grid.GetClientWidth())
      plat::SendMessage(Grid.GetHandle(), plat::WM_HSCROLL, plat::SB_LINERIGHT, 0);
  }
  Grid.UpdateBoldText();
  if (View.FocusIndex() != OldIndex && !Grid.ErrorRowCol(View.Row(), View.Col())) EnteredCell();
}

// ---- The moves ----

void TCustomVeltGrid::GetNearSelectCell(bool Flag) {
  if (FView.Row() < 0 || FView.Col() < 0 || ErrorRowCol(FView.Row(), FView.Col())) return;
  plat::TRect R = GetCellRect(FView.Row(), FView.Col());
  bool NoHeight = R.Bottom == R.Top, NoWidth = R.Right == R.Left;
  if ((NoHeight || NoWidth) && CellCanSetFocus(FView.Row() * FCols + FView.Col(), true)) {
    int Row = FView.Row(), Col = FView.Col();
    if (NoHeight)
      for (int I = FView.Row() + 1; I < FRows; ++I)
        if (FGeometry->ShownRowHeight(I) != 0) {
          Row = I;
          break;
        }
    if (NoWidth)
      for (int I = FView.Col() + 1; I < FCols; ++I)
        if (FGeometry->ShownColWidth(I) != 0) {
          Col = I;
          break;
        }
    if (Row != FView.Row() || Col != FView.Col()) {
      GetRealRowCol(Row, Col);
      FView.MoveTo(Row, Col);
    }
  }
  if (Flag) FView.FocusCurrent(FCols);
}

// The current row (column): ignored for a grid without rows or columns,
// a value below -1 or past the last one, and the current value; -1
// clears the current cell. Fires OnLeaveCell, OnBeforeEnterCell (which
// may refuse) and OnAfterEnterCell, and closes the editor first.
void TCustomVeltGrid::SetRow(int Value) {
  // Values below -1 are ignored like those past the last row.
  if (FRows < 1 || FCols < 1 || Value > FRows - 1 || Value < -1 || Value == FView.Row()) return;
  TChangingCell Changing(FNavigation->ChangingCell(), EventToken());
  // The commit's handlers (OnAfterEdit) may free the grid: the move ends.
  const TEventToken Committed = EventToken();
  HideEditor();
  if (!Committed.GridAlive()) return;
  if (!ErrorRowCol(FView.Row(), FView.Col()) && !FNavigation->LeaveCell(FView.Row(), FView.Col())) return;
  // The handlers may have changed the grid: the move is measured again.
  if (FRows < 1 || FCols < 1 || Value > FRows - 1) return;
  if (!FNavigation->AskEnterCell(Value, FView.Col())) return;
  // The data set's handlers (a post, a scroll) may free the grid or change
  // its rows.
  const TEventToken Token = EventToken();
  FNavigation->FollowRecord(Value, FView.Col());
  if (!Token.GridAlive() || Value > FRows - 1) return;
  ClearSelection();
  FView.MoveToRow(Value);
  // Without a current column there is no focused slot yet.
  FView.SetFocusIndex(FView.Col() >= 0 ? Value * FCols + FView.Col() : -1);
  GetNearSelectCell(false);
  if (FView.Row() == -1) {
    FView.MoveToCol(-1);
    FView.SetFocusIndex(-1);
  }
  SelectRow();
  InternalSetRow(true);
  if (!Token.GridAlive()) return;
  UpdateBoldText();
  if (!ErrorRowCol(FView.Row(), FView.Col())) FNavigation->EnteredCell();
}

void TCustomVeltGrid::SetCol(int Value) {
  if (FRows < 1 || FCols < 1 || Value > FCols - 1 || Value < -1 || Value == FView.Col()) return;
  TChangingCell Changing(FNavigation->ChangingCell(), EventToken());
  // The commit's handlers (OnAfterEdit) may free the grid: the move ends.
  const TEventToken Committed = EventToken();
  HideEditor();
  if (!Committed.GridAlive()) return;
  if (!ErrorRowCol(FView.Row(), FView.Col()) && !FNavigation->LeaveCell(FView.Row(), FView.Col())) return;
  if (FRows < 1 || FCols < 1 || Value > FCols - 1) return;
  if (!FNavigation->AskEnterCell(FView.Row(), Value)) return;
  FView.MoveToCol(Value);
  FView.SetFocusIndex(FView.Row() >= 0 ? FView.Row() * FCols + Value : -1);
  ClearSelection();
  if (FView.FocusIndex() >= 0) {
    RestoreFocus();  // the old cell's repaint may free the grid
    if (!Committed.GridAlive()) return;
  }
  if (Value == -1) {
    FView.MoveToRow(-1);
    FView.SetFocusIndex(-1);
  }
  if (FView.Row() == -1) return;
  FView.FocusCurrent(FCols);
  FView.MoveTo(GetRealRow(), GetRealCol());
  GetNearSelectCell(true);
  SelectRow();
  FView.SetFocusLookIndex(-1);
  FNavigation->DrawFocusAfterMove();
  UpdateBoldText();
  if (!ErrorRowCol(FView.Row(), FView.Col())) FNavigation->EnteredCell();
}

// ---- The next cell that may take the focus ----

bool TCustomVeltGrid::CellFixed(TCellInfo* Cell) {
  if (!Cell) return false;
  if (!Cell->GetNeedDraw())
    if (TCellInfo* Owner = PeekCell(Cell->GetMergeRow(), Cell->GetMergeCol())) return Owner->GetFixCell();
  return Cell->GetFixCell();
}

// The next cell from (ARow, ACol) to the left (right, up, down) that may
// take the focus: fixed cells, the start's own merged area and cells
// that cannot take the focus (OnBeforeEnterCell is asked) are passed
// over; under vgoAutoNextRowCol the search wraps into the rows (columns)
// before or after. On success the position holds the cell; false for a
// bad start.
bool TCustomVeltGrid::FindLeftEnterCell(int& ARow, int& ACol) {
  return FNavigation->FindEnterCell(ARow, ACol, false, -1);
}
bool TCustomVeltGrid::FindRightEnterCell(int& ARow, int& ACol) {
  return FNavigation->FindEnterCell(ARow, ACol, false, 1);
}
bool TCustomVeltGrid::FindTopEnterCell(int& ARow, int& ACol) {
  return FNavigation->FindEnterCell(ARow, ACol, true, -1);
}
bool TCustomVeltGrid::FindBottomEnterCell(int& ARow, int& ACol) {
  return FNavigation->FindEnterCell(ARow, ACol, true, 1);
}

// True when Tab goes no further from the position: the last cell (a
// merged area by its last row and column), or only hidden rows below and
// hidden columns to the right; never for a cell with its own Tab target.
bool TCustomVeltGrid::IsLastTabCell(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return false;
  GetRealRowCol(ARow, ACol);
  TCellInfo* Owner = PeekCell(ARow, ACol);
  if (Owner && Owner->GetTabNextRow() != -1 && Owner->GetTabNextCol() != -1) return false;
  const int Span = Owner ? Owner->GetCols() : 1;
  // A merged area counts by its last row, so Tab leaves the grid from a
  // bottom-right area too.
  const int Bottom = ARow + (Owner ? Owner->GetRows() : 1) - 1;
  if (Bottom >= FRows - 1 && ACol + Span >= FCols) return true;
  if (GetRowsH(FRows - 1) > GetRowsH(Bottom)) return false;
  return GetColsW(FCols - 1) <= GetColsW(ACol + Span - 1);
}

// ---- Moving the focus ----

void TCustomVeltGrid::SelectNext() { InternalSelectNext(); }

void TCustomVeltGrid::InternalSelectNext() {
  if (ErrorRowCol(FView.Row(), FView.Col())) return;
  const int OldIndex = FView.FocusIndex();
  if (FView.FocusIndex() < FCellList->GetCount() - 1) {
    int R = FView.Row(), C = FView.Col();
    if (FindRightEnterCell(R, C)) {
      const int Left = FView.FocusIndex();
      if (!FNavigation->LeaveCell(GetRowByIndex(Left), GetColByIndex(Left)) || !FNavigation->AskEnterCell(R, C)) return;
      InternalClearSelection();
      // The repaints that take the focus look off the old cell, and the
      // data set's handlers, may free the grid.
      const TEventToken Token = EventToken();
      if (FView.FocusIndex() >= 0) RestoreFocus();
      if (!Token.GridAlive()) return;
      if (R != FView.Row()) {
        FNavigation->FollowRecord(R, C);
        if (!Token.GridAlive() || ErrorRowCol(R, C)) return;
      }
      const int Index = R * FCols + C;
      if (Index != FView.FocusIndex() && !FNavigation->HideEditorStaying(R, C)) return;
      FView.SetFocusIndex(Index);
      FView.MoveTo(R, C);
      SelectRow();
    }
    const TEventToken Token = EventToken();
    RestoreFocus();
    if (!Token.GridAlive()) return;
    GetNearSelectCell(false);
  }
  FNavigation->AfterFocusMove(OldIndex);
}

void TCustomVeltGrid::SetFocusCell(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return;
  const int OldIndex = FView.FocusIndex();
  if (!FNavigation->LeaveCell(GetRowByIndex(OldIndex), GetColByIndex(OldIndex)) ||
      !FNavigation->AskEnterCell(ARow, ACol))
    return;
  ClearSelection();
  // The repaints that take the focus look off the old cell, and the data
  // set's handlers, may free the grid.
  const TEventToken Token = EventToken();
  if (OldIndex >= 0) RestoreFocus();
  if (!Token.GridAlive()) return;
  if (ARow != FView.Row()) {
    FNavigation->FollowRecord(ARow, ACol);
    if (!Token.GridAlive() || ErrorRowCol(ARow, ACol)) return;
  }
  const int Index = ARow * FCols + ACol;
  if (Index != FView.FocusIndex() && !FNavigation->HideEditorStaying(ARow, ACol)) return;
  FView.SetFocusIndex(Index);
  FView.MoveTo(ARow, ACol);
  SelectRow();
  RestoreFocus();
  if (!Token.GridAlive()) return;
  GetNearSelectCell(true);
  FNavigation->AfterFocusMove(OldIndex);
}

TGridNavigation& TCustomVeltGrid::Navigation() const { return *FNavigation; }


}  // namespace velt
