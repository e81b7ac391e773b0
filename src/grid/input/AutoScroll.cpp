// The automatic scrolling of a drag selection: while the left button holds
// a selection past an edge of the view, every timer tick scrolls the view
// towards the pointer and the selection follows it (TGridPointer).

#include <algorithm>
#include <cstdlib>

#include "grid/GridPainter.h"
#include "grid/VeltColumn.h"
#include "grid/VeltGrid.h"
#include "grid/input/GridPointer.h"
#include "platform/windows/WinApi.h"

namespace velt {

constexpr plat::WPARAM AutoScrollSync = 255;  // the grid's own code: position already set

void TGridPointer::AutoScroll() {
  if (FTimerUpdate || G.Painter().Painting() || (State != gsSelecting && State != gsSelection)) return;
  if (!G.HandleAllocated() || plat::GetFocus() != G.GetHandle()) return;
  plat::TPoint P;
  plat::GetCursorPos(&P);
  plat::ScreenToClient(G.GetHandle(), &P);
  if (FMoveDownPoint.X != -1 && std::abs(P.X - FMoveDownPoint.X) < 3 && std::abs(P.Y - FMoveDownPoint.Y) < 3) return;
  FTimerUpdate = true;
  FMoveDownPoint = P;
  // The step's handlers (OnLeftTopChange, the selection's) may free the
  // grid: nothing of it is touched then.
  const TEventToken Token = G.EventToken();
  try {
    AutoScrollStep(P);
  } catch (...) {
    if (Token.GridAlive()) FTimerUpdate = false;
    throw;
  }
  if (Token.GridAlive()) FTimerUpdate = false;
}

void TGridPointer::AutoScrollStep(const plat::TPoint& P) {
  if (!(plat::GetKeyState(plat::VK_LBUTTON) & 0x8000) || G.GetRows() < 1 || G.GetCols() < 1) return;
  // The cell under the point, the point first kept inside the cell area.
  plat::TRect First = G.GetCellRect(0, 0), Last = G.GetCellRect(G.GetRows() - 1, G.GetCols() - 1);
  int X = std::clamp(P.X, First.Left, std::max(First.Left, Last.Right - 1));
  int Y = std::clamp(P.Y, First.Top, std::max(First.Top, Last.Bottom - 1));
  // With frozen rows (columns) the scrolling ones are searched first, the
  // frozen ones only when the view is at its top (left).
  auto Find = [this](int Pos, bool Horizontal) {
    const bool Frozen = Horizontal ? G.CheckFixColCount() : G.CheckFixRowCount();
    if (!Frozen) return G.GetFirstCell(Pos, Horizontal, 0, -1);
    const int Fixed = Horizontal ? G.ViewState().FixColCount() : G.ViewState().FixRowCount();
    int I = G.GetFirstCell(Pos, Horizontal, Fixed, -1);
    if (I < 0 && G.Position(Horizontal ? plat::SB_HORZ : plat::SB_VERT) == 0)
      I = G.GetFirstCell(Pos, Horizontal, 0, Fixed - 1);
    return I;
  };
  int Row = Find(Y, false), Col = Find(X, true);
  if (Row < 0) return;
  if (Col < 0) Col = 0;
  // A fixed cell hands the selection on to the next cell below (else to the
  // right) that is not fixed.
  auto Fixed = [this](int R, int C) {
    TCellInfo* Cell = G.PeekCell(R, C);
    if (Cell && !Cell->GetNeedDraw()) Cell = G.PeekCell(Cell->GetMergeRow(), Cell->GetMergeCol());
    return Cell ? Cell->GetFixCell() : G.Columns(C)->GetFixCell();
  };
  if (Fixed(Row, Col)) {
    int R = Row, C = Col;
    while (R < G.GetRows() - 1 && Fixed(R, Col)) ++R;
    while (C < G.GetCols() - 1 && Fixed(Row, C)) ++C;
    if (!Fixed(R, Col))
      Row = R;
    else if (!Fixed(Row, C))
      Col = C;
  }
  G.GetRealRowCol(Row, Col);
  if (G.CheckFixRowCount() && FOldMovingPoint.Y <= G.GetTopFixSpace() && P.Y > FOldMovingPoint.Y &&
      G.ViewState().LeftTop().Row > G.ViewState().FixRowCount()) {
    G.ShowCell(G.ViewState().FixRowCount(), 0);
    return;
  }
  if (G.CheckFixColCount() && FOldMovingPoint.X <= G.GetLeftFixSpace() && P.X > FOldMovingPoint.X &&
      G.ViewState().LeftTop().Col > G.ViewState().FixColCount()) {
    G.ShowCell(0, G.ViewState().FixColCount());
    return;
  }
  if (Fixed(Row, Col) && !G.GetDesigning()) return;
  const TEventToken Token = G.EventToken();
  if (MoveDownRowCol.Row != Row || MoveDownRowCol.Col != Col) {
    MoveDownRowCol = TRowCol{Row, Col};
    SetSelecting(true);
    try {
      G.DrawSelection(G.PeekCell(Row, Col), Row, Col);
    } catch (...) {
      if (Token.GridAlive()) SetSelecting(false);
      throw;
    }
    if (!Token.GridAlive()) return;
    SetSelecting(false);
    G.UpdatePanel(1);
    G.UpdatePanel(2);
  }
  TCellInfo* Cell = G.PeekCell(Row, Col);
  plat::TRect R = Cell ? Cell->GetRect() : G.GetCellRect(Row, Col);
  int H = G.Position(plat::SB_HORZ), V = G.Position(plat::SB_VERT);
  int NewH = H, NewV = V;
  if (R.Left < G.GetLeftFixSpace() && H > 0) NewH = H - (G.GetLeftFixSpace() - R.Left + G.GetUpColWidth());
  if (R.Top < G.GetTopFixSpace() && V > 0) NewV = V - (G.GetTopFixSpace() - R.Top + G.GetUpRowHeight());
  if (R.Right > G.GetClientWidth() && R.Left > G.GetLeftSpace())
    NewH = H + (R.Right - G.GetClientWidth() + G.GetNextColWidth());
  if (R.Bottom > G.GetClientHeight() && R.Top > G.GetTopSpace())
    NewV = V + (R.Bottom - G.GetClientHeight() + G.GetNextRowHeight());
  FOldMovingPoint = P;
  if (NewV != V) {
    G.SetPosition(NewV, plat::SB_VERT);
    FTimerUpdate = false;
    plat::SendMessage(G.GetHandle(), plat::WM_VSCROLL, AutoScrollSync, 0);
    if (!Token.GridAlive()) return;
  }
  if (NewH != H) {
    G.SetPosition(NewH, plat::SB_HORZ);
    FTimerUpdate = false;
    plat::SendMessage(G.GetHandle(), plat::WM_HSCROLL, AutoScrollSync, 0);
  }
}

}  // namespace velt
