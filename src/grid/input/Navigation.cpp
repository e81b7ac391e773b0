// Focus moves: the Row and Col setters, moving the current cell off a
// hidden row or column, and what follows every arrival in a cell.
//
// Every move keeps one order: OnLeaveCell for the cell left,
// OnBeforeEnterCell for the new one (a refusal ends the move), the data
// set's record for a body row, HideEditor when the cell changes, the new
// position, scrolling into view, OnAfterEnterCell, then the editor again
// under vgoAlwaysShowEditor.

#include <algorithm>

#include "grid/VeltGrid.h"
#include "grid/InnerPanel.h"
#include "platform/windows/WinApi.h"

namespace velt {

namespace {
// Marks a setter's run in FChangingCell, also when a handler raises; a
// grid a handler freed meanwhile is not touched.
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

bool TCustomVeltGrid::AskEnterCell(int ARow, int ACol) {
  bool CanSelect = true;
  if (ARow >= 0 && ACol >= 0 && OnBeforeEnterCell) {
    const TEventToken Token = EventToken();
    OnBeforeEnterCell(this, ARow, ACol, CanSelect);
    // A handler that took the cell away leaves nothing to enter.
    if (!Token.GridAlive()) return false;
  }
  // A cell an earlier handler (OnLeaveCell) took away cannot be entered.
  return CanSelect && !(ARow >= 0 && ACol >= 0 && ErrorRowCol(ARow, ACol));
}

bool TCustomVeltGrid::HideEditorStaying(int ARow, int ACol) {
  const TEventToken Token = EventToken();
  const int Rows = FRows, Cols = FCols;
  HideEditor();
  // The commit's handlers may have changed the rows or columns: the move
  // goes on only into the same grid.
  return Token.GridAlive() && Rows == FRows && Cols == FCols && !ErrorRowCol(ARow, ACol);
}

bool TCustomVeltGrid::LeaveCell(int ARow, int ACol) {
  if (ARow < 0 || ACol < 0 || !OnLeaveCell) return true;
  const TEventToken Token = EventToken();
  OnLeaveCell(this, ARow, ACol);
  return Token.GridAlive();
}

void TCustomVeltGrid::FollowRecord(int ARow, int ACol) {
  if (ARow >= 0 && !IsMasterDBCell(ARow, ACol) && InDBBody(ARow)) SetActiveRecNo(GetActiveRow(ARow));
}

void TCustomVeltGrid::DrawFocusAfterMove() {
  if (FOptions.Contains(vgoAlwaysShowEditor) && !GetCellReadOnly(FView.Row(), FView.Col())) {
    // The editor marks the cell; only check boxes and radio items, which
    // open none, get the frame.
    TCellInfo* Cell = PeekCell(FView.Row(), FView.Col());
    if (!Cell || (Cell->GetCellType() != ctCheckBox && Cell->GetCellType() != ctRadioButton)) return;
  }
  if (HandleAllocated()) DrawFocusRect(GetCanvas());
}

void TCustomVeltGrid::EnteredCell() {
  DrawBoldText();
  // Outside an operation OnAfterEnterCell runs at once, and may free the
  // grid: nothing of it is touched then.
  const TEventToken Token = EventToken();
  if (OnAfterEnterCell) RaiseAfter([this] {
    if (OnAfterEnterCell && !ErrorRowCol(FView.Row(), FView.Col())) OnAfterEnterCell(this, FView.Row(), FView.Col());
  });
  if (!Token.GridAlive()) return;
  if (FOptions.Contains(vgoAlwaysShowEditor) && !GetCellReadOnly(FView.Row(), FView.Col())) {
    RestoreFocus();
    ShowEditor();
  }
  ShowBlob();
}

void TCustomVeltGrid::GetNearSelectCell(bool Flag) {
  if (FView.Row() < 0 || FView.Col() < 0 || ErrorRowCol(FView.Row(), FView.Col())) return;
  plat::TRect R = GetCellRect(FView.Row(), FView.Col());
  bool NoHeight = R.Bottom == R.Top, NoWidth = R.Right == R.Left;
  if ((NoHeight || NoWidth) && CellCanSetFocus(FView.Row() * FCols + FView.Col(), true)) {
    int Row = FView.Row(), Col = FView.Col();
    if (NoHeight)
      for (int I = FView.Row() + 1; I < FRows; ++I)
        if (ShownRowHeight(I) != 0) {
          Row = I;
          break;
        }
    if (NoWidth)
      for (int I = FView.Col() + 1; I < FCols; ++I)
        if (ShownColWidth(I) != 0) {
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

void TCustomVeltGrid::SetRow(int Value) {
  // Values below -1 are ignored like those past the last row.
  if (FRows < 1 || FCols < 1 || Value > FRows - 1 || Value < -1 || Value == FView.Row()) return;
  TChangingCell Changing(FChangingCell, EventToken());
  // The commit's handlers (OnAfterEdit) may free the grid: the move ends.
  const TEventToken Committed = EventToken();
  HideEditor();
  if (!Committed.GridAlive()) return;
  if (!ErrorRowCol(FView.Row(), FView.Col()) && !LeaveCell(FView.Row(), FView.Col())) return;
  // The handlers may have changed the grid: the move is measured again.
  if (FRows < 1 || FCols < 1 || Value > FRows - 1) return;
  if (!AskEnterCell(Value, FView.Col())) return;
  // The data set's handlers (a post, a scroll) may free the grid or change
  // its rows.
  const TEventToken Token = EventToken();
  FollowRecord(Value, FView.Col());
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
  UpdateBoldText();
  if (!ErrorRowCol(FView.Row(), FView.Col())) EnteredCell();
}

void TCustomVeltGrid::SetCol(int Value) {
  if (FRows < 1 || FCols < 1 || Value > FCols - 1 || Value < -1 || Value == FView.Col()) return;
  TChangingCell Changing(FChangingCell, EventToken());
  // The commit's handlers (OnAfterEdit) may free the grid: the move ends.
  const TEventToken Committed = EventToken();
  HideEditor();
  if (!Committed.GridAlive()) return;
  if (!ErrorRowCol(FView.Row(), FView.Col()) && !LeaveCell(FView.Row(), FView.Col())) return;
  if (FRows < 1 || FCols < 1 || Value > FCols - 1) return;
  if (!AskEnterCell(FView.Row(), Value)) return;
  FView.MoveToCol(Value);
  FView.SetFocusIndex(FView.Row() >= 0 ? FView.Row() * FCols + Value : -1);
  ClearSelection();
  if (FView.FocusIndex() >= 0) RestoreFocus();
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
  DrawFocusAfterMove();
  UpdateBoldText();
  if (!ErrorRowCol(FView.Row(), FView.Col())) EnteredCell();
}

// ---- The next cell that may take the focus ----

bool TCustomVeltGrid::CellFixed(TCellInfo* Cell) {
  if (!Cell) return false;
  if (!Cell->GetNeedDraw())
    if (TCellInfo* Owner = PeekCell(Cell->GetMergeRow(), Cell->GetMergeCol())) return Owner->GetFixCell();
  return Cell->GetFixCell();
}

// One search for the four directions. Vertical moves scan the rows of
// ACol and wrap over the columns; horizontal moves scan the columns of ARow
// and wrap over the rows. Step is 1 (right, down) or -1 (left, up).
bool TCustomVeltGrid::FindEnterCell(int& ARow, int& ACol, bool Vertical, int Step) {
  if (ErrorRowCol(ARow, ACol)) return false;
  const int StartIndex = ARow * FCols + ACol;
  TCellInfo* Start = PeekCell(StartIndex);
  const bool Covered = Start && !Start->GetNeedDraw();
  const int OwnerLine = Vertical ? (Covered ? Start->GetMergeCol() : ACol) : (Covered ? Start->GetMergeRow() : ARow);
  int& Line = Vertical ? ACol : ARow;
  int& Pos = Vertical ? ARow : ACol;
  const int LineCount = Vertical ? FCols : FRows, PosCount = Vertical ? FRows : FCols;
  auto IndexOf = [&](int L, int P) { return Vertical ? P * FCols + L : L * FCols + P; };
  auto Passes = [&](int Index, bool SkipOwnerLine) {
    TCellInfo* Cell = PeekCell(Index);
    if (Cell && CellFixed(Cell)) return false;
    if (SkipOwnerLine && Cell && !Cell->GetNeedDraw() &&
        (Vertical ? Cell->GetMergeCol() : Cell->GetMergeRow()) == OwnerLine)
      return false;
    if (EqualCellRect(StartIndex, Index)) return false;
    return CellCanSetFocus(Index, true);
  };
  for (int P = Pos + Step; P >= 0 && P < PosCount; P += Step)
    if (Passes(IndexOf(Line, P), false)) {
      Pos = P;
      return true;
    }
  if (!FOptions.Contains(vgoAutoNextRowCol)) return false;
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

bool TCustomVeltGrid::FindLeftEnterCell(int& ARow, int& ACol) { return FindEnterCell(ARow, ACol, false, -1); }
bool TCustomVeltGrid::FindRightEnterCell(int& ARow, int& ACol) { return FindEnterCell(ARow, ACol, false, 1); }
bool TCustomVeltGrid::FindTopEnterCell(int& ARow, int& ACol) { return FindEnterCell(ARow, ACol, true, -1); }
bool TCustomVeltGrid::FindBottomEnterCell(int& ARow, int& ACol) { return FindEnterCell(ARow, ACol, true, 1); }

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

void TCustomVeltGrid::AfterFocusMove(int OldIndex) {
  ShowCell(FView.Row(), FView.Col());
  DrawFocusAfterMove();
  if (HandleAllocated()) {
    Update();
    if (FLeftPanel && FLeftPanel->HandleAllocated()) FLeftPanel->Update();
    if (FTopPanel && FTopPanel->HandleAllocated()) FTopPanel->Update();
    if (!ErrorRowCol(FView.Row(), FView.Col()) && CellRect(FView.Row(), FView.Col()).Right >= GetClientWidth())
      plat::SendMessage(GetHandle(), plat::WM_HSCROLL, plat::SB_LINERIGHT, 0);
  }
  UpdateBoldText();
  if (FView.FocusIndex() != OldIndex && !ErrorRowCol(FView.Row(), FView.Col())) EnteredCell();
}

void TCustomVeltGrid::SelectNext() { InternalSelectNext(); }

void TCustomVeltGrid::InternalSelectNext() {
  if (ErrorRowCol(FView.Row(), FView.Col())) return;
  const int OldIndex = FView.FocusIndex();
  if (FView.FocusIndex() < FCellList->GetCount() - 1) {
    int R = FView.Row(), C = FView.Col();
    if (FindRightEnterCell(R, C)) {
      const int Left = FView.FocusIndex();
      if (!LeaveCell(GetRowByIndex(Left), GetColByIndex(Left)) || !AskEnterCell(R, C)) return;
      InternalClearSelection();
      if (FView.FocusIndex() >= 0) RestoreFocus();
      if (R != FView.Row()) {
        const TEventToken Token = EventToken();
        FollowRecord(R, C);
        if (!Token.GridAlive() || ErrorRowCol(R, C)) return;
      }
      const int Index = R * FCols + C;
      if (Index != FView.FocusIndex() && !HideEditorStaying(R, C)) return;
      FView.SetFocusIndex(Index);
      FView.MoveTo(R, C);
      SelectRow();
    }
    RestoreFocus();
    GetNearSelectCell(false);
  }
  AfterFocusMove(OldIndex);
}

void TCustomVeltGrid::SetFocusCell(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return;
  const int OldIndex = FView.FocusIndex();
  if (!LeaveCell(GetRowByIndex(OldIndex), GetColByIndex(OldIndex)) || !AskEnterCell(ARow, ACol)) return;
  ClearSelection();
  if (OldIndex >= 0) RestoreFocus();
  if (ARow != FView.Row()) {
    const TEventToken Token = EventToken();
    FollowRecord(ARow, ACol);
    if (!Token.GridAlive() || ErrorRowCol(ARow, ACol)) return;
  }
  const int Index = ARow * FCols + ACol;
  if (Index != FView.FocusIndex() && !HideEditorStaying(ARow, ACol)) return;
  FView.SetFocusIndex(Index);
  FView.MoveTo(ARow, ACol);
  SelectRow();
  RestoreFocus();
  GetNearSelectCell(true);
  AfterFocusMove(OldIndex);
}

}  // namespace velt
