// The cell-level side of the grid's row and column edits (StructureEdits.h).

#include "grid/StructureEdits.h"

#include <algorithm>
#include <vector>

#include "grid/CellList.h"
#include "grid/GridInternals.h"
#include "grid/OperationQueue.h"
#include "platform/windows/WinApi.h"

namespace velt {

void TStructureEdits::ResetFramesOfRow(int ARow) {
  TCustomVeltGrid& G = FGrid;
  for (int C = 0; C < G.GetCols(); ++C)
    if (TCellInfo* Cell = G.PeekCell(ARow, C)) G.ResetCellFrame(Cell);
}

namespace {

// One side of a cell, through its public accessors.
struct TSideAccess {
  bool (TCellInfo::*Frame)() const;
  void (TCellInfo::*SetFrame)(bool);
  bool (TCellInfo::*Line)() const;
  void (TCellInfo::*SetLine)(bool);
  int (TCellInfo::*Width)() const;
  void (TCellInfo::*SetWidth)(int);
  TColor (TCellInfo::*Color)() const;
  void (TCellInfo::*SetColor)(TColor);
  TPenStyle (TCellInfo::*Style)() const;
  void (TCellInfo::*SetStyle)(TPenStyle);
};

constexpr TSideAccess kLeftSide{&TCellInfo::GetLeftFrame,      &TCellInfo::SetLeftFrame,
                                &TCellInfo::GetLeftLine,       &TCellInfo::SetLeftLine,
                                &TCellInfo::GetLeftFrameWidth, &TCellInfo::SetLeftFrameWidth,
                                &TCellInfo::GetLeftFrameColor, &TCellInfo::SetLeftFrameColor,
                                &TCellInfo::GetLeftFrameStyle, &TCellInfo::SetLeftFrameStyle};
constexpr TSideAccess kTopSide{&TCellInfo::GetTopFrame,      &TCellInfo::SetTopFrame,      &TCellInfo::GetTopLine,
                               &TCellInfo::SetTopLine,       &TCellInfo::GetTopFrameWidth, &TCellInfo::SetTopFrameWidth,
                               &TCellInfo::GetTopFrameColor, &TCellInfo::SetTopFrameColor, &TCellInfo::GetTopFrameStyle,
                               &TCellInfo::SetTopFrameStyle};
constexpr TSideAccess kRightSide{&TCellInfo::GetRightFrame,      &TCellInfo::SetRightFrame,
                                 &TCellInfo::GetRightLine,       &TCellInfo::SetRightLine,
                                 &TCellInfo::GetRightFrameWidth, &TCellInfo::SetRightFrameWidth,
                                 &TCellInfo::GetRightFrameColor, &TCellInfo::SetRightFrameColor,
                                 &TCellInfo::GetRightFrameStyle, &TCellInfo::SetRightFrameStyle};
constexpr TSideAccess kBottomSide{&TCellInfo::GetBottomFrame,      &TCellInfo::SetBottomFrame,
                                  &TCellInfo::GetBottomLine,       &TCellInfo::SetBottomLine,
                                  &TCellInfo::GetBottomFrameWidth, &TCellInfo::SetBottomFrameWidth,
                                  &TCellInfo::GetBottomFrameColor, &TCellInfo::SetBottomFrameColor,
                                  &TCellInfo::GetBottomFrameStyle, &TCellInfo::SetBottomFrameStyle};

// Restates a cell's side, which its setters hand to the neighbour across:
// a frame with its width, colour and style, and a line that is off.
void RestateSide(TCellInfo* Cell, const TSideAccess& S) {
  if ((Cell->*S.Frame)()) {
    int Width = (Cell->*S.Width)();
    TColor Color = (Cell->*S.Color)();
    TPenStyle Style = (Cell->*S.Style)();
    (Cell->*S.SetFrame)(true);
    (Cell->*S.SetWidth)(Width);
    (Cell->*S.SetColor)(Color);
    (Cell->*S.SetStyle)(Style);
  }
  if (!(Cell->*S.Line)()) (Cell->*S.SetLine)(false);
}

}  // namespace

void TStructureEdits::ResetFramesOfSeam(bool Rows, int At) {
  TCustomVeltGrid& G = FGrid;
  if (At <= 0 || At >= (Rows ? G.GetRows() : G.GetCols())) return;
  // The cells on both sides of the seam, those before it first: a frame on
  // either side shows on both, the one before the seam winning when both
  // have one; a line off on either side is off on both.
  std::vector<TCellInfo*> Before, After;
  auto Take = [&](TCellInfo* Cell) {
    if (!Cell || !Cell->GetNeedDraw()) return;
    int Pos = Rows ? Cell->GetRow() + Cell->GetRows() - 1 : Cell->GetCol() + Cell->GetCols() - 1;
    int Start = Rows ? Cell->GetRow() : Cell->GetCol();
    if (Pos == At - 1) Before.push_back(Cell);
    if (Start == At) After.push_back(Cell);
  };
  if (Rows) {
    for (int R : {At - 1, At})
      for (int C = 0; C < G.GetCols(); ++C) Take(G.PeekCell(R, C));
  } else {
    G.GetCellList()->ForEachInRows(0, G.GetRows() - 1, Take);
  }
  G.RaiseUpdateCount();
  try {
    for (TCellInfo* Cell : Before) RestateSide(Cell, Rows ? kBottomSide : kRightSide);
    for (TCellInfo* Cell : After) RestateSide(Cell, Rows ? kTopSide : kLeftSide);
  } catch (...) {
    G.LowerUpdateCount();
    throw;
  }
  G.LowerUpdateCount();
}

void TStructureEdits::FreeCellsOfRows(int First, int Last) {
  TCustomVeltGrid& G = FGrid;
  const int Cols = G.GetCellList()->GetColCount();
  First = std::max(First, 0);
  Last = std::min(Last, G.GetCellList()->GetRowCount() - 1);
  for (int R = Last; R >= First; --R) {
    if (!G.GetCellList()->RowHasBlock(R)) continue;
    for (int C = Cols - 1; C >= 0; --C) delete G.GetCellList()->Extract(R, C);
  }
}

// The current row (column) after Count of them from Index on were deleted
// from OldCount: what as many single deletes at Index leave.
void TStructureEdits::MoveCurrentAfterDelete(bool Rows, int Index, int OldCount, int Count) {
  TCustomVeltGrid& G = FGrid;
  int Cur = Rows ? G.ViewState().Row() : G.ViewState().Col();
  if (Cur < 0) return;
  int Before = Cur;
  bool Follow;
  if (Index == 0) {
    if (Cur < Count) {
      TGridInternals::View(G).Leave();
      TGridInternals::View(G).SetFocusIndex(-1);
      return;
    }
    Cur -= Count;
    Follow = true;
  } else if (Index + Count >= OldCount) {
    if (Cur >= Index) Cur = Index - 1;
    Follow = Cur != Before;
  } else {
    if (Cur >= Index + Count) Cur -= Count;
    Follow = Rows || Before >= Index;  // moved, or kept on the deleted number
  }
  if (Rows)
    TGridInternals::View(G).MoveToRow(Cur);
  else
    TGridInternals::View(G).MoveToCol(Cur);
  if (G.ViewState().Row() >= 0 && G.ViewState().Col() >= 0) TGridInternals::View(G).FocusCurrent(G.GetCols());
  if (!Follow) return;
  G.SelectRow();
  if (!G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col()) && G.OnAfterEnterCell) G.Queue().RaiseAfter([&G] {
    if (G.OnAfterEnterCell && !G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col())) G.OnAfterEnterCell(&G, G.ViewState().Row(), G.ViewState().Col());
  });
}

void TStructureEdits::RepaintAfterStructure(bool Rows, int Edge, bool Resync) {
  TCustomVeltGrid& G = FGrid;
  G.CalViewRegion();
  if (G.GetShowPagesLine()) G.GetPages();
  G.UpdateTitlePanelSize();
  if (Resync && G.HandleAllocated()) {
    plat::SendMessage(G.GetHandle(), plat::WM_HSCROLL, 255, 0);
    plat::SendMessage(G.GetHandle(), plat::WM_VSCROLL, 255, 0);
  } else {
    plat::TRect R =
        Rows ? plat::TRect(0, Edge + G.GetTopMargin() + G.GetTopOff(), G.GetWidth() - G.GetShadowWidth(), G.GetHeight())
             : plat::TRect(Edge + G.GetLeftMargin() + G.GetLeftOff(), 0, G.GetWidth(), G.GetHeight());
    G.UpdatePanelRect(Rows ? 1 : 2, R);
    if (G.GetUpdateCount() == 0 && G.GetVisible()) {
      if (G.HandleAllocated()) plat::SendMessage(G.GetHandle(), plat::WM_SETREDRAW, 1, 0);
      G.InvalidateRect(R, false);
    }
  }
  G.UpdateControlPos();
  // With vgoAlwaysShowEditor the editor the edit closed opens again on the
  // current cell once the message that made the edit is done (a handler
  // that made it may still be on the stack).
  if (G.GetOptions().Contains(vgoAlwaysShowEditor) && !G.GetEditorMode() && G.HandleAllocated() &&
      !G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col()) && !G.GetCellReadOnly(G.ViewState().Row(), G.ViewState().Col()))
    plat::PostMessage(G.GetHandle(), WM_SHOWEDITOR, 0, 0);
}

}  // namespace velt
