// Cells and columns by name, whether formulas count hidden data, and the
// edges of the scrolling view (first and last scrolling row and column in
// view; setting the first scrolls it to the edge of the scrolling area).

#include "grid/VeltGrid.h"
#include "grid/input/GridScroll.h"
#include "grid/VeltColumn.h"
#include "platform/system/SysUtils.h"

namespace velt {

using plat::UnicodeString;

// The cell or column of that name (letter case ignored), nil for none
// (data/GridLookups.cpp).
TCellInfo* TCustomVeltGrid::CellByName(const UnicodeString& Name) const {
  void* Data = nullptr;
  if (Name.empty() || !FNameList || !FNameList->Find(plat::AnsiUpperCase(Name), Data) || !Data) return nullptr;
  return *static_cast<TCellInfo**>(Data);
}

TVeltColumn* TCustomVeltGrid::ColumnByName(const UnicodeString& Name) const {
  void* Data = nullptr;
  if (Name.empty() || !FColumnNameList || !FColumnNameList->Find(plat::AnsiUpperCase(Name), Data) || !Data)
    return nullptr;
  return *static_cast<TVeltColumn**>(Data);
}

void TCustomVeltGrid::SetIncludeHiddenData(bool Value) {
  if (Value == FIncludeHiddenData) return;
  FIncludeHiddenData = Value;
  UpdateFormula(false);
}

// The first and last scrolling column and row in view. Setting the first
// scrolls that column (row) to the left (top) edge of the scrolling area,
// as far as the scroll range allows; frozen ones stay where they are.
int TCustomVeltGrid::GetLeftCol() const { return FView.LeftTop().Col; }
int TCustomVeltGrid::GetTopRow() const { return FView.LeftTop().Row; }
int TCustomVeltGrid::GetRightCol() const { return FView.RightBottom().Col; }
int TCustomVeltGrid::GetBottomRow() const { return FView.RightBottom().Row; }

void TGridScroll::ScrollToEdge(int Index, bool Vertical) {
  if (!FGrid.HandleAllocated()) return;
  if (Vertical ? FGrid.ErrorRow(Index) : FGrid.ErrorCol(Index)) return;
  const int Fixed = Vertical ? FGrid.FView.FixRowCount() : FGrid.FView.FixColCount();
  const bool Frozen = Vertical ? FGrid.CheckFixRowCount() : FGrid.CheckFixColCount();
  if (Frozen && Index < Fixed) return;  // a frozen row or column is always in view
  FGrid.RestoreFocus();
  const plat::TRect R = FGrid.GetCellRect(Vertical ? Index : 0, Vertical ? 0 : Index);
  const int Kind = Vertical ? plat::SB_VERT : plat::SB_HORZ;
  const int Edge = Vertical ? FGrid.GetTopFixSpace() : FGrid.GetLeftFixSpace();
  const int Old = FGrid.Position(Kind);
  FGrid.SetPosition(Old + (Vertical ? R.Top : R.Left) - Edge, Kind);
  if (FGrid.Position(Kind) == Old) return;
  // The grid's own code: the bar already holds the position, the view follows.
  plat::SendMessage(FGrid.GetHandle(), Vertical ? plat::WM_VSCROLL : plat::WM_HSCROLL, 255, 0);
}

void TCustomVeltGrid::SetLeftCol(int ACol) { FScroll->ScrollToEdge(ACol, false); }
void TCustomVeltGrid::SetTopRow(int ARow) { FScroll->ScrollToEdge(ARow, true); }

}  // namespace velt
