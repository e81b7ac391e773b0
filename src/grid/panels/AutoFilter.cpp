// The automatic filter of the grid: the filter range, the text a row is
// filtered by, and the filtering of rows (TAutoFilter).

#include <algorithm>
#include <vector>

#include "grid/panels/AutoFilter.h"
#include "grid/input/GridScroll.h"

#include "grid/OperationQueue.h"
#include "grid/VeltGrid.h"
#include "grid/GridInternals.h"
#include "grid/data/GridDocument.h"
#include "grid/SheetGeometry.h"
#include "grid/GridAxis.h"
#include "grid/InnerPanel.h"
#include "grid/VeltColumn.h"
#include "grid/data/RowOrder.h"
#include "platform/windows/Forms.h"

namespace velt {

using plat::UnicodeString;

// The rows that filtering touches: FilterBeginRow .. FilterEndRow, -1 for
// the last row. The setters clamp: the begin into 0 .. Rows - 1, the end
// to at most Rows - 1 and any negative value to -1.
int TCustomVeltGrid::GetFilterBeginRow() const { return FFilter->BeginRow; }
int TCustomVeltGrid::GetFilterEndRow() const { return FFilter->EndRow; }

// A form file's range waits for the rows (Loaded fits it to them).
void TCustomVeltGrid::SetFilterBeginRow(int Value) {
  if (ComponentState().Contains(plat::csLoading)) {
    TGridInternals::State(*this).FormFilterBeginRow = std::max(0, Value);
    return;
  }
  if (Value == FFilter->BeginRow) return;
  FFilter->BeginRow = std::max(0, std::min(Value, FRows - 1));
}

void TCustomVeltGrid::SetFilterEndRow(int Value) {
  if (ComponentState().Contains(plat::csLoading)) {
    TGridInternals::State(*this).FormFilterEndRow = Value < 0 ? -1 : Value;
    return;
  }
  if (Value == FFilter->EndRow) return;
  FFilter->EndRow = Value < 0 ? -1 : std::min(Value, FRows - 1);
}

void TAutoFilter::GetFilterRange(int& First, int& Last) const {
  First = std::max(BeginRow, 0);
  Last = EndRow < 0 ? FGrid.FRows - 1 : std::min(EndRow, FGrid.FRows - 1);
}

UnicodeString TAutoFilter::GetFilterText(int ARow, int ACol) {
  UnicodeString Text;
  if (TCellInfo* Cell = FGrid.PeekCell(ARow, ACol)) {
    if (Cell->GetNeedDraw()) Text = Cell->GetText();
  } else if (FGrid.IsBodyDBCell(ARow, ACol)) {
    Text = FGrid.GetCellText(ARow, ACol);
  } else if (FGrid.OnGetText) {
    FGrid.OnGetText(&FGrid, ARow, ACol, Text);
  }
  return Text;
}

bool TAutoFilter::ResetFilter() {
  bool Any = false;
  for (int I = 0; I < FGrid.FCols; ++I)
    if (TVeltColumn* Column = FGrid.Columns(I); Column && Column->FilterType != ftAll) {
      Column->FilterType = ftAll;
      Any = true;
    }
  return Any;
}

void TAutoFilter::FillTop10List(TVeltColumn* Column, int ACol) {
  Column->ClearSortData();
  if (!Column->FSortDataList) Column->FSortDataList = std::make_unique<TObjList>();
  // Largest first for the largest entries: the list runs descending. The
  // filter reads the list up to the last entry it keeps, so only those
  // entries are made.
  const TEventToken Token = FGrid.EventToken();  // OnGetText may free the grid
  const bool AllDigits = FGrid.RowOrder().GetSortData(ACol, !Column->Top10Filter.MaxTop, Column->FSortDataList.get(),
                                                      std::max(Column->GetTop10Count(), 0));
  if (Token.GridAlive()) Column->FIsAllDigits = AllDigits;
}

bool TAutoFilter::DoFilter() {
  if (FGrid.GetGrouped()) return false;
  bool CanFilter = true;
  if (FGrid.OnBeforeFilter) {
    const TEventToken Token = FGrid.EventToken();  // the handler may free the grid
    FGrid.OnBeforeFilter(&FGrid, CanFilter);
    if (!Token.GridAlive()) return false;
  }
  if (!CanFilter) return false;
  // The cursor, the update count (redrawing and repainting when it falls
  // to 0) and the top-ten lists are restored on every way out. Handlers
  // (OnGetText, OnFiltered) may change the columns and rows: the columns
  // are held by index and read again, and nothing is touched once the
  // grid has gone. The pass is an operation scope: structure edits the
  // handlers ask for run after it, once everything is restored.
  TOperationScope Scope(FGrid);
  struct TRestore {
    TCustomVeltGrid& G;
    TEventToken Token;
    plat::TCursor Cursor;
    std::vector<int> Filtered;
    ~TRestore() {
      if (plat::Screen) plat::Screen->SetCursor(Cursor);
      if (!Token.GridAlive()) return;
      for (int I : Filtered)
        if (TVeltColumn* Column = G.Columns(I)) Column->ClearSortData();
      if (G.GetUpdateCount() > 0) G.LowerUpdateCount();
      if (G.GetUpdateCount() == 0 && G.GetVisible()) {
        if (G.HandleAllocated()) plat::SendMessage(G.GetHandle(), plat::WM_SETREDRAW, 1, 0);
        G.Invalidate();
        if (G.FLeftPanel) G.FLeftPanel->Invalidate();
        if (G.FTopPanel) G.FTopPanel->Invalidate();
      }
    }
  } Pass{FGrid, FGrid.EventToken(), plat::Screen ? plat::Screen->GetCursor() : plat::crDefault, {}};
  if (plat::Screen) plat::Screen->SetCursor(plat::crHourGlass);
  ++FGrid.FUpdateCount;
  int First, Last;
  GetFilterRange(First, Last);
  for (int I = 0; I < FGrid.FCols; ++I) {
    TVeltColumn* Column = FGrid.Columns(I);
    if (!Column || Column->FilterType == ftAll) continue;
    Pass.Filtered.push_back(I);
    if (Column->FilterType == ftTop10) {
      FillTop10List(Column, I);
      if (!Pass.Token.GridAlive()) return true;
    }
  }
  for (int Row = First; Row <= Last && Row < FGrid.FRows; ++Row) {
    if (FGrid.FRowAxis->RowType(Row) > 0) continue;
    bool Pass1 = true;
    for (int I : Pass.Filtered) {
      TVeltColumn* Column = FGrid.Columns(I);
      if (!Column || Column->FilterType == ftAll) continue;
      const TFilterType Type = Column->FilterType;
      const UnicodeString Text = GetFilterText(Row, I);  // may raise OnGetText
      if (!Pass.Token.GridAlive()) return true;
      Column = FGrid.Columns(I);
      if (Row >= FGrid.FRows || !Column || Column->FilterType != Type) continue;
      const bool Passes = Column->Filter(Text, Column->FIsAllDigits);  // may raise OnSortCompareFunc
      if (!Pass.Token.GridAlive()) return true;
      if (!Passes) {
        Pass1 = false;
        break;
      }
    }
    if (Row >= FGrid.FRows) break;
    if (Pass1 == FGrid.FRowAxis->Visible(Row)) continue;
    FGrid.FRowAxis->SetVisible(Row, Pass1, TUnitConverter{FGrid.Geometry().UnitType}, true);
  }
  FGrid.CalTotalWH(1, 0);
  FGrid.Geometry().GridHeight = FGrid.GetGridHeight();
  FGrid.FScroll->UpdateScrollRangeInUpdate();
  FGrid.CalViewRegion();
  FGrid.UpdateControlPos();
  if (FGrid.FGeometry->ShowPagesLine) FGrid.GetPages();
  if (FGrid.FUpdateCount < 2) {
    // The recalculation waits for the update count to fall: run it with the
    // count as the caller left it.
    // Its handlers (OnEvaluate) may free the grid: the count is raised
    // again only on a grid that stands.
    --FGrid.FUpdateCount;
    try {
      FGrid.UpdateFormula(false);
    } catch (...) {
      if (Pass.Token.GridAlive()) ++FGrid.FUpdateCount;
      throw;
    }
    if (!Pass.Token.GridAlive()) return true;
    ++FGrid.FUpdateCount;
  }
  ++FRuns;
  if (FGrid.OnFiltered) FGrid.Queue().RaiseAfter([G = &FGrid] {
    if (G->OnFiltered) G->OnFiltered(G);
  });
  return true;
}

// ---- The grid's members ----

bool TCustomVeltGrid::DoFilter() { return FFilter->DoFilter(); }
bool TCustomVeltGrid::ResetFilter() { return FFilter->ResetFilter(); }

}  // namespace velt
