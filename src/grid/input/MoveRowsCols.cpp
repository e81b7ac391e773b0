// Moving blocks of columns and rows: the cells and their records travel,
// merged blocks are cut where the move would tear them, the sort mark
// follows, shared frame lines are recomputed at the seams, and formula
// references keep naming the cells they named.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/CellTextRoutines.h"
#include "foundation/GridRoutines.h"
#include "grid/GridFormulaText.h"
#include "grid/GridAxis.h"
#include "grid/OperationQueue.h"
#include "grid/VeltGrid.h"
#include "grid/SheetGeometry.h"
#include "grid/data/RowOrder.h"
#include "grid/MergeIndex.h"
#include "grid/StructureEdits.h"
#include "grid/edit/EditSession.h"
#include "platform/db/DataSet.h"
#include "platform/system/AnsiStrings.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::UnicodeString;

namespace {

// The check shared by both moves: -1 nothing to do (true), 0 refused, 1 go.
// Computed in 64 bits so that a Count near the integer limit cannot wrap.
int MoveVerdict(int FromIndex, int Count, int ToIndex, int Limit) {
  if (FromIndex == ToIndex) return -1;
  if (Count < 1 || Limit < 1) return 0;
  const long long Last = static_cast<long long>(FromIndex) + Count - 1;
  if (FromIndex < 0 || Last > Limit - 1 || ToIndex < 0 || ToIndex > Limit - 1) return 0;
  if (FromIndex <= ToIndex && ToIndex <= Last) return 0;
  return 1;
}

// The touched range [Lo, Hi] and the block's edge that faces the shifted
// columns (rows) after the move.
struct TMoveSpan {
  int Lo, Hi, Edge;
};
TMoveSpan SpanOf(int FromIndex, int Count, int ToIndex) {
  if (FromIndex > ToIndex) return {ToIndex, FromIndex + Count - 1, ToIndex + Count - 1};
  return {FromIndex, ToIndex, ToIndex - Count + 1};
}

// Rotates Items[Lo .. Hi] so that the block [From, From + Count) lands at the
// move's target, each item standing for Stride consecutive slots.
template <typename T>
void RotateBlock(T* Items, int FromIndex, int Count, int ToIndex, size_t Stride) {
  TMoveSpan S = SpanOf(FromIndex, Count, ToIndex);
  T* First = Items + static_cast<size_t>(S.Lo) * Stride;
  T* Last = Items + (static_cast<size_t>(S.Hi) + 1) * Stride;
  T* Middle = Items + static_cast<size_t>(FromIndex > ToIndex ? FromIndex : FromIndex + Count) * Stride;
  std::rotate(First, Middle, Last);
}

// Where a queued move puts its block, by identity: the block (its rows or
// columns named one by one) goes right before the item Pivot named when the
// move was asked backwards, right after it when asked forwards. Block[i]
// and Pivot give each named item's position now (-1 once gone). -1 when
// the move does nothing (an item gone, the block no longer together, the
// block already in place); else the target index to move to.
int QueuedMoveTarget(const std::vector<int>& Block, int Pivot, bool After) {
  if (Block.empty() || Pivot < 0) return -1;
  const int From = Block.front();
  if (From < 0) return -1;
  const int Count = static_cast<int>(Block.size());
  for (int I = 0; I < Count; ++I)
    if (Block[static_cast<std::size_t>(I)] != From + I) return -1;
  if (!After) {
    if (Pivot < From) return Pivot;
    if (Pivot > From + Count) return Pivot - 1;
    return -1;
  }
  if (Pivot > From + Count - 1) return Pivot;
  if (Pivot < From - 1) return Pivot + 1;
  return -1;
}

}  // namespace

// Inside an operation a move names its rows (columns) and the one it goes
// before or after by identity (GridEvents.h, rule 4): it runs wherever the
// operation or the edits queued before moved them, and does nothing once
// one of them went.
bool TStructureEdits::DeferNamedMove(bool Rows, int FromIndex, int Count, int ToIndex) {
  if (!FGrid.Queue().QueuingEdits()) return false;
  const int Limit = Rows ? FGrid.FRows : FGrid.FCols;
  // A move that changes nothing or is refused now is queued as asked.
  if (MoveVerdict(FromIndex, Count, ToIndex, Limit) <= 0) return false;
  auto IdOf = [this, Rows](int I) { return Rows ? FGrid.Queue().RowIdentity(I) : FGrid.Queue().ColIdentity(I); };
  std::vector<std::uint32_t> Named;
  Named.reserve(static_cast<std::size_t>(Count));
  for (int I = FromIndex; I < FromIndex + Count; ++I) Named.push_back(IdOf(I));
  const std::uint32_t Pivot = IdOf(ToIndex);
  const bool After = ToIndex > FromIndex;
  return FGrid.Queue().Defer([this, Rows, Named, Pivot, After] {
    auto Find = [this, Rows](std::uint32_t Id) {
      return Rows ? FGrid.Queue().RowOfIdentity(Id) : FGrid.Queue().ColOfIdentity(Id);
    };
    std::vector<int> Block;
    Block.reserve(Named.size());
    for (std::uint32_t Id : Named) Block.push_back(Find(Id));
    const int To = QueuedMoveTarget(Block, Find(Pivot), After);
    if (To < 0) return;
    const int Count = static_cast<int>(Block.size());
    if (Rows)
      FGrid.MoveRow(Block.front(), Count, To);
    else
      FGrid.MoveCol(Block.front(), Count, To);
  });
}

// Moves Count columns from FromIndex so that the block lands at ToIndex
// (left of the column there when moving left, ending on it when moving
// right), with their cells, column objects, merged blocks, sort mark and
// the formula references that name them. True at once for FromIndex =
// ToIndex; false, changing nothing, for Count below 1, a ToIndex inside
// the block, or an end out of range.
bool TCustomVeltGrid::MoveCol(int FromIndex, int Count, int ToIndex) {
  if (FStructure->DeferNamedMove(false, FromIndex, Count, ToIndex)) return true;
  if (Queue().Defer([=, this] { MoveCol(FromIndex, Count, ToIndex); })) return true;
  // The commit of an open editor runs handlers: what they change of the
  // columns waits for the move's end.
  TOperationScope Scope(*this);
  int Verdict = MoveVerdict(FromIndex, Count, ToIndex, FRows < 1 ? 0 : FCols);
  if (Verdict <= 0) return Verdict < 0;
  FStructure->MoveRowsOrCols(false, FromIndex, Count, ToIndex);
  if (!Scope.GridAlive()) return true;
  if (OnColMoved) OnColMoved(this, FromIndex);
  if (!Scope.GridAlive()) return true;  // the handler deleted the grid
  if (FPointer->FDesigning && GetDataSource() && GetDataSource()->GetDataSet()) FColumnUserDefined = true;
  return true;
}

bool TCustomVeltGrid::MoveRow(int FromIndex, int Count, int ToIndex) {
  if (FStructure->DeferNamedMove(true, FromIndex, Count, ToIndex)) return true;
  if (Queue().Defer([=, this] { MoveRow(FromIndex, Count, ToIndex); })) return true;
  TOperationScope Scope(*this);
  int Verdict = MoveVerdict(FromIndex, Count, ToIndex, FCols < 1 ? 0 : FRows);
  if (Verdict <= 0) return Verdict < 0;
  FStructure->MoveRowsOrCols(true, FromIndex, Count, ToIndex);
  if (!Scope.GridAlive()) return true;
  if (OnRowMoved) OnRowMoved(this, FromIndex);
  return true;
}

// Where row or column Index stands after the block [From, From + Count)
// moved to To.
static int IndexAfterMove(int Index, int FromIndex, int Count, int ToIndex) {
  const TMoveSpan S = SpanOf(FromIndex, Count, ToIndex);
  if (Index < S.Lo || Index > S.Hi) return Index;
  if (Index >= FromIndex && Index < FromIndex + Count)
    return (FromIndex > ToIndex ? ToIndex : ToIndex - Count + 1) + Index - FromIndex;
  return FromIndex > ToIndex ? Index + Count : Index - Count;
}

void TStructureEdits::MoveRowsOrCols(bool Rows, int FromIndex, int Count, int ToIndex) {
  // An open editor is committed; the current cell then follows its row or
  // column, so that what is typed next goes on in the cell typed into.
  const bool Editing = FGrid.FEditing->CurrentFollowsItsRow();
  if (FGrid.GetEditorMode()) {
    const TEventToken Token = FGrid.EventToken();
    FGrid.HideEditor();  // the commit's handlers may free the grid
    if (!Token.GridAlive()) return;
  }
  const TMoveSpan S = SpanOf(FromIndex, Count, ToIndex);
  FGrid.BeginUpdate();
  try {
    if (Rows) {
      // Data-aware body rows keep their records: number them once.
      plat::TDataSet* DataSet = FGrid.GetDataSource() ? FGrid.GetDataSource()->GetDataSet() : nullptr;
      if (DataSet && DataSet->GetActive() && DataSet->GetRecordCount() > 0) {
        if (!FGrid.GetSorted()) {
          for (int R = FGrid.FTitleRows; R < FGrid.FRows - FGrid.FFooterRows; ++R)
            FGrid.FRowAxis->SetDBRecNo(R, R - FGrid.FTitleRows + 1);
          FGrid.FRowOrder->SetSorted(true);
        }
        if (FGrid.FTitleRows > FromIndex || FGrid.FTitleRows > ToIndex) FGrid.FTitleRows = 0;
        if (FGrid.FRows - FGrid.FFooterRows <= FromIndex || FGrid.FRows - FGrid.FFooterRows <= ToIndex)
          FGrid.FFooterRows = 0;
      }
    }
    // No merged block may cross a seam of the move: the ends of the touched
    // range and the border between the block and the columns it passes.
    const int Limit = Rows ? FGrid.FRows : FGrid.FCols;
    for (int Border : {S.Lo, S.Hi + 1, FromIndex > ToIndex ? FromIndex : FromIndex + Count}) {
      if (Border <= 0 || Border >= Limit) continue;
      if (Rows)
        FGrid.DelRowOfMergeCell(Border, Limit - Border);
      else
        FGrid.DelColOfMergeCell(Border, Limit - Border);
    }
    if (Rows) {
      FGrid.FCellList->MoveRows(FromIndex, Count, ToIndex);
      FGrid.FRowAxis->Move(FromIndex, Count, ToIndex);
      for (int R = S.Lo; R <= S.Hi; ++R)
        for (int C = 0; C < FGrid.FCols; ++C)
          if (TCellInfo* Cell = FGrid.PeekCell(R, C)) Cell->SetRow(R);
    } else {
      FGrid.FCellList->MoveCols(FromIndex, Count, ToIndex);
      for (int R = 0; R < FGrid.FRows; ++R) {
        if (!FGrid.FCellList->RowHasBlock(R)) continue;
        for (int C = S.Lo; C <= S.Hi; ++C)
          if (TCellInfo* Cell = FGrid.PeekCell(R, C)) Cell->SetCol(C);
      }
      RotateBlock(FGrid.FColumns->GetList(), FromIndex, Count, ToIndex, 1);
    }
    FGrid.FMergeCells->Moved();
    FGrid.CalTotalWH(Rows ? 1 : 2, S.Lo);
    if (Rows) {
      FGrid.SetPosition(0, plat::SB_VERT);
      FGrid.FTopOff = FGrid.FGeometry->TopSpace;
    } else {
      FGrid.SetPosition(0, plat::SB_HORZ);
      FGrid.FLeftOff = FGrid.FGeometry->LeftSpace;
    }
    FGrid.CalViewRegion();
    if (FGrid.FGeometry->ShowPagesLine) FGrid.GetPages();
    if (!Rows) FGrid.GetToNewCol(FromIndex, Count, ToIndex, FGrid.FRowOrder->SortCol);
    ResetFramesAfterMove(Rows, S.Lo, S.Hi, S.Edge);
    FGrid.CalMergeCell();
    // The current cell stays where it was (with an editor open: with its
    // cell); a selection grows over blocks that now reach into it.
    if (Editing && !FGrid.ErrorRowCol(FGrid.FView.Row(), FGrid.FView.Col())) {
      if (Rows)
        FGrid.FView.MoveToRow(IndexAfterMove(FGrid.FView.Row(), FromIndex, Count, ToIndex));
      else
        FGrid.FView.MoveToCol(IndexAfterMove(FGrid.FView.Col(), FromIndex, Count, ToIndex));
      FGrid.FView.FocusCurrent(FGrid.FCols);
    }
    if (FGrid.FView.FocusIndex() >= 0 && !FGrid.ErrorRowCol(FGrid.FView.Row(), FGrid.FView.Col())) {
      int R = FGrid.FView.Row(), C = FGrid.FView.Col();
      FGrid.GetRealRowCol(R, C);
      FGrid.FView.MoveTo(R, C);
      FGrid.FView.FocusCurrent(FGrid.FCols);
    }
    if (FGrid.FView.SelBegin().Row != -1) {
      TCellArea A = FGrid.InternalGetSelection(FGrid.FView.SelBegin().Row, FGrid.FView.SelBegin().Col,
                                               FGrid.FView.SelEnd().Row, FGrid.FView.SelEnd().Col);
      FGrid.FView.Select(A);
    }
    RewriteMovedFormulas(Rows, FromIndex, Count, ToIndex);
    if (Rows) FGrid.FRowOrder->SortCol = -1;
    FGrid.UpdatePanel(2);
  } catch (...) {
    FGrid.EndUpdate();
    throw;
  }
  FGrid.EndUpdate();
}

void TStructureEdits::ResetFramesAfterMove(bool Rows, int First, int Last, int Edge) {
  auto Reset = [this, Rows](int Index, int Across) {
    if (TCellInfo* Cell = Rows ? FGrid.PeekCell(Index, Across) : FGrid.PeekCell(Across, Index))
      FGrid.ResetCellFrame(Cell);
  };
  const int AcrossCount = Rows ? FGrid.FCols : FGrid.FRows;
  for (int A = 0; A < AcrossCount; ++A) {
    Reset(First, A);
    Reset(Last, A);
    if (Edge != First && Edge != Last) Reset(Edge, A);
  }
  for (int I = First; I <= Last; ++I) {
    Reset(I, 0);
    if (AcrossCount > 1) Reset(I, AcrossCount - 1);
  }
}

void TStructureEdits::RewriteMovedFormulas(bool Rows, int FromIndex, int Count, int ToIndex) {
  // The evaluator's delimiters, and ":" between the ends of a range.
  static constexpr std::u16string_view Delimiters = u"!%&()*+,-/:^";
  auto Map = [&](int Index) {
    FGrid.GetToNewCol(FromIndex, Count, ToIndex, Index);
    return Index;
  };
  std::vector<TCellInfo*> Cells;
  for (int I = 0; I < FGrid.FFormulaList->GetCount(); ++I)
    Cells.push_back(static_cast<TCellInfo*>(FGrid.FFormulaList->Get(I)));
  for (TCellInfo* Cell : Cells) {
    if (!Cell || !IsFormulaText(Cell->FText) || Cell->GetCellType() == ctRichEdit) continue;
    std::vector<UnicodeString> Tokens = FormulaTokens(Cell->FText, Delimiters);
    // The position along the moved axis of each reference token, -1 else.
    std::vector<int> Pos(Tokens.size(), -1), Across(Tokens.size(), -1);
    for (size_t I = 0; I < Tokens.size(); ++I) {
      if (!IsReferenceToken(Tokens, I)) continue;
      int Col = -1, Row = -1;
      ParseReferenceToken(Tokens[I], Col, Row);
      if (Col < 0 || Row < 1) continue;
      Pos[I] = Rows ? Row - 1 : Col;
      Across[I] = Rows ? Col : Row - 1;
    }
    bool Changed = false;
    for (size_t I = 0; I < Tokens.size(); ++I) {
      if (Pos[I] < 0) continue;
      int NewPos = Map(Pos[I]);
      // The other end of a range this reference is one end of.
      long long Other = -1;
      if (I >= 2 && Tokens[I - 1] == u":" && Pos[I - 2] >= 0)
        Other = static_cast<long long>(I) - 2;
      else if (I + 2 < Tokens.size() && Tokens[I + 1] == u":" && Pos[I + 2] >= 0)
        Other = static_cast<long long>(I) + 2;
      if (Other >= 0 && Pos[static_cast<size_t>(Other)] != Pos[I]) {
        const int O = Pos[static_cast<size_t>(Other)], NewO = Map(O);
        const int Lo = std::min(Pos[I], O), Hi = std::max(Pos[I], O);
        // Where the range's cells went: the map is increasing between its
        // seams, so its least and greatest values lie at the range's ends
        // or at a seam inside it.
        int Least = Map(Lo), Greatest = Least;
        for (long long K : {static_cast<long long>(Lo), static_cast<long long>(Hi), FromIndex - 1LL,
                            static_cast<long long>(FromIndex), FromIndex + Count - 1LL, FromIndex + 0LL + Count,
                            ToIndex - 1LL, static_cast<long long>(ToIndex), ToIndex + 1LL})
          if (K >= Lo && K <= Hi) {
            Least = std::min(Least, Map(static_cast<int>(K)));
            Greatest = std::max(Greatest, Map(static_cast<int>(K)));
          }
        if (Greatest - Least == Hi - Lo) {
          // The cells still form a run: the range names exactly them.
          NewPos = Pos[I] < O ? Least : Greatest;
        } else {
          const bool KeepsExtent = NewPos - NewO == Pos[I] - O;
          const bool Crosses = (Pos[I] < O) != (NewPos < NewO);
          if (!KeepsExtent && Crosses) NewPos = Pos[I];
        }
      }
      if (NewPos == Pos[I]) continue;
      Tokens[I] =
          RelabelToken(Tokens[I], Rows ? FGrid.GetCellLabel(NewPos, Across[I]) : FGrid.GetCellLabel(Across[I], NewPos));
      Changed = true;
    }
    if (!Changed) continue;
    UnicodeString Text = u"=";
    for (const UnicodeString& T : Tokens) Text += T;
    Cell->WriteText(Text, TCellInfo::twStore | TCellInfo::twFormulaLists);
  }
  FGrid.UpdateFormula(false);
}

}  // namespace velt
