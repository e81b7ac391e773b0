// The grid's sorting, grouping and outline members: each forwards to its
// row order (RowOrder.h) or its outline (Outline.h), which hold the state
// and do the work. The sort range's setters and the row removal grouping
// uses are the grid's own.

#include <algorithm>

#include "grid/GridAxis.h"
#include "grid/GridInternals.h"
#include "grid/MergeIndex.h"
#include "grid/OperationQueue.h"
#include "grid/SheetGeometry.h"
#include "grid/StructureEdits.h"
#include "grid/VeltColumn.h"
#include "grid/data/GridDocument.h"
#include "grid/data/Outline.h"
#include "grid/data/RowOrder.h"

namespace velt {

using plat::UnicodeString;

// ---- Sorting ----
void TCustomVeltGrid::Sort(int ACol, bool ASC) { FRowOrder->Sort(ACol, ASC); }
void TCustomVeltGrid::QuickSort(TObjList* List, int L, int R, const std::vector<bool>& IsNumeric) {
  FRowOrder->QuickSort(List, L, R, IsNumeric);
}
int TCustomVeltGrid::Compare(const TSortData* Item1, const TSortData* Item2, const std::vector<bool>& IsNumeric) {
  return FRowOrder->Compare(Item1, Item2, IsNumeric);
}
bool TCustomVeltGrid::GetSortData(int ACol, bool ASC, TObjList* List) { return FRowOrder->GetSortData(ACol, ASC, List); }
bool TCustomVeltGrid::CanShowHidden() const { return FRowOrder->CanShowHidden(); }

// While a form file is read the rows are not all there yet (a bound grid's
// records come with Loaded, after the document): the value waits for Loaded,
// which fits it to the rows then.
int TCustomVeltGrid::GetSortBeginRow() const { return FRowOrder->SortBeginRow; }
int TCustomVeltGrid::GetSortEndRow() const { return FRowOrder->SortEndRow; }
int TCustomVeltGrid::GetSortCol() const { return FRowOrder->SortCol; }
void TCustomVeltGrid::SetSortCol(int Value) { FRowOrder->SortCol = Value; }
int TCustomVeltGrid::GetSortingColIndex() const { return FRowOrder->SortCol; }

// The sort range: the begin row clamped into the rows; the end row -1 (the
// last row) for a negative value, else at most the last row.
void TCustomVeltGrid::SetSortBeginRow(int Value) {
  if (ComponentState().Contains(plat::csLoading)) {
    TGridInternals::State(*this).FormSortBeginRow = std::max(0, Value);
    return;
  }
  if (Value == FRowOrder->SortBeginRow) return;
  FRowOrder->SortBeginRow = std::max(0, std::min(Value, FRows - 1));
}

void TCustomVeltGrid::SetSortEndRow(int Value) {
  if (ComponentState().Contains(plat::csLoading)) {
    TGridInternals::State(*this).FormSortEndRow = Value < 0 ? -1 : Value;
    return;
  }
  if (Value == FRowOrder->SortEndRow) return;
  FRowOrder->SortEndRow = Value < 0 ? -1 : std::min(Value, FRows - 1);
}

// ---- Grouping ----
void TCustomVeltGrid::Group(const UnicodeString& Spec, int SortCol, bool SortASC) {
  FRowOrder->Group(Spec, SortCol, SortASC);
}
void TCustomVeltGrid::SetGroupedFalse() { FRowOrder->SetGroupedFalse(); }
void TCustomVeltGrid::SetShowGroupFooter(bool Value) { FRowOrder->SetShowGroupFooter(Value); }
void TCustomVeltGrid::ReGroup() { FRowOrder->ReGroup(); }

// ---- The outline ----
void TCustomVeltGrid::ExpandNode(int ARow) { FOutline->ExpandNode(ARow); }
void TCustomVeltGrid::CloseNode(int ARow) { FOutline->CloseNode(ARow); }
void TCustomVeltGrid::ExpandAllNode() { FOutline->ExpandAllNode(); }
void TCustomVeltGrid::CloseAllNode() { FOutline->CloseAllNode(); }
void TCustomVeltGrid::ClickGroupHeader() { FOutline->ClickGroupHeader(); }
bool TCustomVeltGrid::Expanded(int ARow) const { return FOutline->Expanded(ARow); }
void TCustomVeltGrid::SetRowState(int ARow, bool AExpanded) { FOutline->SetRowState(ARow, AExpanded); }
int TCustomVeltGrid::SetExpandNode(int ARow) { return FOutline->SetExpandNode(ARow); }
int TCustomVeltGrid::InternalExpandNode(int ARow, bool Show) { return FOutline->InternalExpandNode(ARow, Show); }
// Asked for inside an operation (a save's progress, a paint's OnGetText),
// the whole removal waits for the operation's end (GridEvents.h, rule 6).
void TCustomVeltGrid::CancelGroup() {
  if (Queue().Defer([this] { CancelGroup(); })) return;
  FOutline->CancelGroup();
}
void TCustomVeltGrid::SetFooterFormula(int ARow, int ACol, int FirstRow, int LastRow, const TFooterFormulaData& Data) {
  FOutline->SetFooterFormula(ARow, ACol, FirstRow, LastRow, Data);
}
bool TCustomVeltGrid::GetGrouped() const { return FRowOrder->Grouped(); }
bool TCustomVeltGrid::GetSorted() const { return FRowOrder->Sorted(); }
bool TCustomVeltGrid::GetSortingColASC() const { return FRowOrder->SortASC(); }
bool TCustomVeltGrid::GetShowGroupFooter() const { return FRowOrder->ShowGroupFooter(); }
void TGridInternals::SetSorted(TCustomVeltGrid& Grid, bool Value) { Grid.RowOrder().SetSorted(Value); }

int TCustomVeltGrid::RowType(int ARow, int& State, int& GroupCol) const {
  return FOutline->RowType(ARow, State, GroupCol);
}

bool TCustomVeltGrid::CellIsReadOnly(int ARow, int ACol) const {
  if (ARow < 0 || ARow >= FRows) return false;
  const int Type = FRowAxis->RowType(ARow);
  if (Type >= 1 && Type <= 3) return true;
  TVeltColumn* Column = Columns(ACol);
  return FRowOrder->Grouped() && Column && Column->GetColGrouped() && FRowOrder->InGroupArea(ARow);
}

}  // namespace velt
