// The heading panels' sort marks, filter buttons and mouse: selecting whole
// columns and rows, sizing at a border, moving a heading, sorting on a
// release and opening the filter menu.

#include <algorithm>
#include <memory>

#include "foundation/GridRoutines.h"
#include "grid/GridPainter.h"
#include "grid/InnerPanel.h"
#include "grid/VeltGrid.h"
#include "grid/SheetGeometry.h"
#include "grid/data/RowOrder.h"
#include "grid/VeltColumn.h"
#include "grid/input/DragControl.h"
#include "grid/input/GridPointer.h"
#include "platform/windows/Forms.h"

namespace velt {

using plat::TPoint;
using plat::TRect;

// ---- Sort marks and filter buttons ----

void TInnerPanel::SortCol(int ACol, bool Asc) {
  TCustomVeltGrid& G = *FGrid;
  if (ACol < 0 || ACol > G.FCols - 1) return;
  auto Repaint = [&](int Col) {
    TRect R = G.GetCellRect(0, Col);
    G.UpdatePanelRect(2, TRect(R.Left, 0, R.Right + 2, G.Geometry().TitleHeight));
  };
  if (ACol != G.RowOrder().SortCol) {
    int Old = G.RowOrder().SortCol;
    G.RowOrder().SortCol = -1;
    if (Old >= 0 && Old < G.FCols) Repaint(Old);
    G.RowOrder().SortCol = ACol;
    G.RowOrder().SetSortASC(Asc);
    Repaint(ACol);
  } else if (G.GetSortingColASC() != Asc) {
    G.RowOrder().SetSortASC(Asc);
    Repaint(ACol);
  }
}

plat::TBitmap* TInnerPanel::GetSortBmp(int ACol) const {
  const TCustomVeltGrid& G = *FGrid;
  if (!G.FOptions.Contains(vgoSorting) || ACol != G.RowOrder().SortCol) return nullptr;
  return G.GetSortingColASC() ? G.Painter().SortUpBmp() : G.Painter().SortDownBmp();
}

int TInnerPanel::GetTextTopOff() const { return FGrid->FOptions.Contains(vgoShowColIndex) ? 4 : 0; }

plat::TBitmap* TInnerPanel::GetFilterBmp(bool Filtered, bool Down) const {
  if (Filtered) return Down ? FFilteredDownBmp.get() : FFilteredUpBmp.get();
  return Down ? FFilterDownBmp.get() : FFilterUpBmp.get();
}

TRect TInnerPanel::FilterButtonRect(int ACol) const {
  TRect H = TopCellRect(ACol);
  int W = FFilterUpBmp->GetWidth(), Ht = FFilterUpBmp->GetHeight();
  int Right = H.Right - 3, Bottom = FGrid->Geometry().TitleHeight - 3;
  return TRect(Right - W, Bottom - Ht, Right, Bottom);
}

// ---- Messages ----

void TInnerPanel::Dispatch(plat::TMessage& Message) {
  // Cancel mode (a modal window, a menu) or a capture taken by another
  // window ends a press unfinished: no size, move, sort, filter menu or
  // click follows, the drag image and the grid's sizing line go.
  auto EndPress = [this] {
    TCustomVeltGrid& G = *FGrid;
    if (FDrag && FDrag->HandleAllocated()) plat::ShowWindow(FDrag->GetHandle(), plat::SW_HIDE);
    if (FDowned || FDownFilter) Invalidate();
    FDowned = FStarted = FDownFilter = false;
    FDownRow = FDownCol = FilterDownCol = -1;
    FDownPoint = TPoint(-1, -1);
    if (G.Pointer().State == gsRowSizing || G.Pointer().State == gsColSizing)
      G.CancelMode();
    else
      G.Pointer().CancelPress();
  };
  switch (Message.Msg) {
    case plat::WM_CANCELMODE:
      EndPress();
      plat::TCustomPanel::Dispatch(Message);
      return;
    case plat::WM_CAPTURECHANGED:
      plat::TCustomPanel::Dispatch(Message);
      if (GetControlState().Contains(plat::csLButtonDown) &&
          reinterpret_cast<plat::HWND>(Message.LParam) != GetHandle()) {
        ControlState().Exclude(plat::csLButtonDown);
        EndPress();
      }
      return;
    case plat::WM_CONTEXTMENU:
      return;  // the headings never show a context menu
    case plat::WM_NCHITTEST:
      plat::TCustomPanel::Dispatch(Message);
      FGrid->Pointer().FHitTest = plat::LParamToPoint(Message.LParam);
      return;
    case plat::WM_SETCURSOR:
      // The grid picks the cursor over its bands too (the split cursor over
      // a border); where it has none, the panel's own cursor shows.
      Message.Result = 0;
      FGrid->WMSetCursor(Message);
      if (!Message.Result) plat::TCustomPanel::Dispatch(Message);
      return;
    default: plat::TCustomPanel::Dispatch(Message);
  }
}

bool TInnerPanel::Designing() const { return FGrid->GetComponentState().Contains(plat::csDesigning); }

TPoint TInnerPanel::ToGrid(int X, int Y) const { return TPoint(X + GetLeft(), Y + GetTop()); }

int TInnerPanel::HeadingAt(int X, int Y) const {
  int Row, Col;
  FGrid->RealCellFromPoint(ToGrid(X, Y), Row, Col);
  return FKind == 0 ? Col : Row;
}

// ---- Press ----

bool TInnerPanel::StartBorderSizing(plat::TMouseButton Button, const TPoint& GP) {
  TCustomVeltGrid& G = *FGrid;
  if (Button != plat::mbLeft) return false;
  int Index = -1;
  bool Col = G.FOptions.Contains(vgoColSizing) && G.ToMoveCol(GP, Index) && Index >= 0;
  if (!Col && !(G.FOptions.Contains(vgoRowSizing) && G.ToMoveRow(GP, Index) && Index >= 0)) return false;
  // The grid draws the line and shows the size hint until the release.
  G.Pointer().BeginSizing(Col, Index, GP);
  return true;
}

void TInnerPanel::PressHeading(plat::TShiftState Shift, int Index) {
  TCustomVeltGrid& G = *FGrid;
  const bool Cols = FKind == 0;
  (Cols ? FDownCol : FDownRow) = Index;
  bool Whole = Cols ? G.FOptions.Contains(vgoAutoSelectCol) && G.FOptions.Contains(vgoMultiSelect) &&
                          !G.FOptions.Contains(vgoColMoving)
                    : G.FOptions.Contains(vgoAutoSelectRow) && G.FOptions.Contains(vgoMultiSelect) &&
                          !G.FOptions.Contains(vgoRowMoving);
  FStarted = false;
  FDowned = true;
  TRect H = Cols ? TopCellRect(Index) : LeftCellRect(Index);
  FOldDrawPoint = FCurrPoint = TPoint(H.Left, H.Top);
  if (!Whole) {
    if (Cols)
      DrawTopButtonDown();
    else
      DrawLeftButtonDown();
    return;
  }
  int From = Index;
  int Current = Cols ? G.ViewState().Col() : G.ViewState().Row();
  if (Shift.Contains(plat::ssShift) && Current >= 0) From = Current;
  SelectWhole(std::min(From, Index), std::max(From, Index));
}

void TInnerPanel::SelectWhole(int First, int Last) {
  if (FKind == 0)
    SelectArea(0, First, FGrid->FRows - 1, Last);
  else
    SelectArea(First, 0, Last, FGrid->FCols - 1);
}

void TInnerPanel::SelectArea(int Row1, int Col1, int Row2, int Col2) {
  FGrid->SelectCells(Row1, Col1, Row2, Col2);
  FGrid->UpdatePanel(1);
  FGrid->UpdatePanel(2);
}

void TInnerPanel::MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) {
  if (Designing()) return;
  TCustomVeltGrid& G = *FGrid;
  FMovePoint = FDownPoint = TPoint(X, Y);
  FDownRow = FDownCol = FilterDownCol = -1;
  const std::shared_ptr<bool> Alive = G.FAliveFlag.Alive;
  plat::TCustomPanel::MouseDown(Button, Shift, X, Y);
  if (!*Alive) return;
  TPoint GP = ToGrid(X, Y);
  // Like a press on the cells, a press on a band closes the grid's lists
  // and commits its editor before it sizes, selects or filters, so that no
  // editor is left over a cell that moves, changes size or is filtered out.
  // While a formula is typed its editor stays, and the bands, like the
  // borders on the cells, neither size, select, sort nor filter.
  const bool PointMode = G.Pointer().FormulaPointMode();
  G.Pointer().ClosePopupsOnPress();
  if (!PointMode) G.HideEditor();
  if (!*Alive) return;
  // The press on the band; true when it lay on a heading, which the grid
  // hears of too.
  auto PressBand = [&]() -> bool {
    if (StartBorderSizing(Button, GP)) return false;
    if (FKind == 0 && X <= G.Geometry().TitleWidth) {
      // The corner selects every cell.
      if (G.FOptions.Contains(vgoAutoSelectCol) && G.FOptions.Contains(vgoAutoSelectRow) &&
          G.FOptions.Contains(vgoMultiSelect) && G.FRows > 0 && G.FCols > 0)
        SelectArea(0, 0, G.FRows - 1, G.FCols - 1);
      return false;
    }
    int Index = HeadingAt(X, Y);
    if (Index < 0) return false;
    // The hit test keeps points inside the cells: the band beyond the last
    // column (below the last row) would answer with the last one.
    const TRect Heading = FKind == 0 ? TopCellRect(Index) : LeftCellRect(Index);
    if (FKind == 0 ? X > Heading.Right : Y > Heading.Bottom) return false;
    if (FKind == 0 && Button == plat::mbLeft && G.FOptions.Contains(vgoShowFilter) &&
        PtNearRect(FilterButtonRect(Index), TPoint(X, Y))) {
      FDownFilter = true;
      FilterDownCol = Index;
      TRect B = FilterButtonRect(Index);
      if (HandleAllocated()) plat::InvalidateRect(GetHandle(), &B, plat::FALSE_);
      return false;
    }
    PressHeading(Shift, Index);
    return true;
  };
  if (!PointMode && !PressBand()) return;
  // The grid's own press handling closes its lists, commits the editor and
  // takes the focus; the point lies in a band, so it selects no cell.
  // A handler of the press may free the grid, and this panel with it.
  struct THeadingPress {
    TInnerPanel& Panel;
    std::shared_ptr<const bool> Alive;
    ~THeadingPress() {
      if (*Alive) Panel.FHandingPress = false;
    }
  } Press{*this, AliveToken()};
  FHandingPress = true;
  G.MouseDown(Button, Shift, GP.X, GP.Y);
}

// ---- Move ----

bool TInnerPanel::DragSelect(plat::TShiftState Shift, int X, int Y) {
  TCustomVeltGrid& G = *FGrid;
  const bool Cols = FKind == 0;
  if (!FDowned || !Shift.Contains(plat::ssLeft)) return false;
  if (Cols ? !G.FOptions.Contains(vgoAutoSelectCol) || G.FOptions.Contains(vgoColMoving) || X == FMovePoint.X
           : !G.FOptions.Contains(vgoAutoSelectRow) || G.FOptions.Contains(vgoRowMoving) || Y == FMovePoint.Y)
    return false;
  if (!G.FOptions.Contains(vgoMultiSelect)) return false;
  int Down = Cols ? FDownCol : FDownRow;
  int Index = HeadingAt(X, Y);
  if (Down < 0 || Index < 0) return true;
  SelectWhole(std::min(Down, Index), std::max(Down, Index));
  if (Cols)
    G.ShowCell(-1, Index);
  else
    G.ShowCell(Index, -1);
  Invalidate();
  return true;
}

bool TInnerPanel::DragMove(plat::TShiftState Shift, int X, int Y) {
  TCustomVeltGrid& G = *FGrid;
  const bool Cols = FKind == 0;
  if (!FDowned || !Shift.Contains(plat::ssLeft) || !G.FOptions.Contains(Cols ? vgoColMoving : vgoRowMoving))
    return false;
  if (!FStarted && std::abs(Cols ? X - FDownPoint.X : Y - FDownPoint.Y) >= 3) FStarted = true;
  if (!FStarted) return false;
  FCurrPoint = Cols ? TPoint(FOldDrawPoint.X + X - FDownPoint.X, FOldDrawPoint.Y)
                    : TPoint(FOldDrawPoint.X, FOldDrawPoint.Y + Y - FDownPoint.Y);
  DrawMoveLine();
  return true;
}

void TInnerPanel::CheckDragControl() {
  if (!FDrag) FDrag = new TDragControl(this, FKind == 1 ? u"ArrowRight" : u"ArrowDown");
}

void TInnerPanel::DrawMoveLine() {
  CheckDragControl();
  TPoint At = ClientToScreen(FKind == 0 ? TPoint(FCurrPoint.X, 0) : TPoint(0, FCurrPoint.Y));
  plat::HWND H = FDrag->GetHandle();
  bool First = !plat::IsWindowVisible(H);
  plat::SetWindowPos(H, nullptr, At.X, At.Y, 0, 0,
                     plat::SWP_NOSIZE | plat::SWP_NOACTIVATE | plat::SWP_NOZORDER | plat::SWP_SHOWWINDOW);
  if (First) Invalidate();
}

void TInnerPanel::MouseMove(plat::TShiftState Shift, int X, int Y) {
  if (Designing()) return;
  plat::TCustomPanel::MouseMove(Shift, X, Y);
  if (DragSelect(Shift, X, Y) || DragMove(Shift, X, Y)) return;
  // The grid moves its sizing line (or pans the view) with the pointer.
  TPoint GP = ToGrid(X, Y);
  FGrid->MouseMove(Shift, GP.X, GP.Y);
}

// ---- Release ----

int TInnerPanel::MoveTarget(int Target, int Mid, int Pointer, bool Leftwards) {
  if (Leftwards) return Pointer < Mid ? Target : Target + 1;
  return Pointer < Mid ? Target - 1 : Target;
}

bool TInnerPanel::EndMove(int X, int Y) {
  TCustomVeltGrid& G = *FGrid;
  const bool Cols = FKind == 0;
  FStarted = false;
  int Target = HeadingAt(Cols ? FCurrPoint.X : X, Cols ? Y : FCurrPoint.Y);
  int From = Cols ? FDownCol : FDownRow;
  if (Target < 0 || Target == From) return false;
  TRect H = Cols ? TopCellRect(Target) : LeftCellRect(Target);
  int Mid = Cols ? H.Right - H.Width() / 2 : H.Bottom - H.Height() / 2;
  bool Back = Cols ? X < FDownPoint.X : Y < FDownPoint.Y;
  int To = MoveTarget(Target, Mid, Cols ? X : Y, Back);
  if (To == From) return false;
  if (Cols)
    G.MoveCol(From, 1, To);
  else
    G.MoveRow(From, 1, To);
  return true;
}

bool TInnerPanel::EndSizing(plat::TMouseButton Button, const TPoint& GP) {
  TCustomVeltGrid& G = *FGrid;
  if (G.Pointer().State == gsRowSizing || G.Pointer().State == gsColSizing) return G.Pointer().FinishSizing(GP.X, GP.Y);
  if (G.Pointer().State == 3 || Button != plat::mbLeft) return true;
  G.Pointer().FMovingCol = G.Pointer().FMovingRow = -1;
  G.Pointer().FDownPoint = G.Pointer().OldPoint = TPoint(-1, -1);
  G.Pointer().State = gsNormal;
  return true;
}

void TInnerPanel::MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) {
  if (Designing()) return;
  TCustomVeltGrid& G = *FGrid;
  // A handler of the sort, the move or the events, or a form release that
  // the filter menu's or a dialog's loop processes, may free the grid.
  const std::shared_ptr<bool> Alive = G.FAliveFlag.Alive;
  plat::TCustomPanel::MouseUp(Button, Shift, X, Y);
  if (!*Alive) return;
  bool SortRequest = G.FOptions.Contains(vgoSorting);
  if (FDowned) {
    FDowned = false;
    if (FStarted) {
      if (FDrag && FDrag->HandleAllocated()) plat::ShowWindow(FDrag->GetHandle(), plat::SW_HIDE);
      const bool Moved = EndMove(X, Y);
      if (!*Alive) return;
      if (Moved) SortRequest = false;
    }
    FStarted = false;
    if (FKind == 0 && Button == plat::mbLeft && FDownCol != -1) {
      G.UpdatePanelRect(2, G.GetCellRect(0, FDownCol));
      if (SortRequest) {
        bool Asc = G.RowOrder().SortCol == -1         ? true
                   : FDownCol == G.RowOrder().SortCol ? !G.GetSortingColASC()
                                                      : G.GetSortingColASC();
        int Old = G.RowOrder().SortCol;
        G.Sort(FDownCol, Asc);
        if (!*Alive) return;
        // The old and the new headings change their glyphs.
        for (int Col : {Old, FDownCol})
          if (Col >= 0 && Col < G.FCols) G.UpdatePanelRect(2, G.GetCellRect(0, Col));
      }
    }
    if (FKind == 1 && Button == plat::mbLeft && FDownRow != -1) Invalidate();
  }
  if (FKind == 0 && FDownFilter && Button == plat::mbLeft && FilterDownCol != -1) {
    FDownFilter = false;
    TRect B = FilterButtonRect(FilterDownCol);
    if (HandleAllocated()) plat::InvalidateRect(GetHandle(), &B, plat::FALSE_);
    CreateMenus();
    FPopupMenu->SetTag(FilterDownCol);
    if (TVeltColumn* Column = G.Columns(FilterDownCol))
      FPopupMenu->GetItems()->GetItem(std::min<int>(Column->FilterType, 4))->SetChecked(true);
    TPoint At = ClientToScreen(TPoint(B.Left, GetHeight()));
    FPopupMenu->Popup(At.X, At.Y);
    if (!*Alive) return;
  }
  FDownFilter = false;
  FDownPoint = TPoint(-1, -1);
  G.GetCanvas()->GetPen()->SetMode(plat::pmCopy);
  TPoint GP = ToGrid(X, Y);
  if (!EndSizing(Button, GP)) return;  // a size handler deleted the grid
  // The grid ends its press: the auto-scroll timer, the size hint, its
  // click and mouse-up events.
  G.MouseUp(Button, Shift, GP.X, GP.Y);
}

void TInnerPanel::Click() {
  if (Designing()) return;
  const TEventToken Token = FGrid->EventToken();
  plat::TCustomPanel::Click();
  if (!Token.GridAlive()) return;
  TCustomVeltGrid& G = *FGrid;
  // One title event per click: a handler that deletes the grid took this
  // panel with it.
  if (FKind == 1 && FDownRow != -1 && G.OnClickRowTitle)
    G.OnClickRowTitle(&G, FDownRow);
  else if (FKind == 0 && FDownCol != -1 && G.OnClickColumnTitle)
    G.OnClickColumnTitle(&G, FDownCol);
}

void TInnerPanel::DblClick() {
  // OnDblClick, OnBeforeColumnWidthChange and the auto width's handlers may
  // delete the grid, and this panel with it.
  const TEventToken Token = FGrid->EventToken();
  plat::TCustomPanel::DblClick();
  if (!Token.GridAlive()) return;
  TCustomVeltGrid& G = *FGrid;
  int Col = -1;
  TPoint P = ScreenToClient(plat::Mouse->GetCursorPos());
  if (G.FOptions.Contains(vgoColSizing) && G.ToMoveCol(ToGrid(P.X, P.Y), Col) && Token.GridAlive() && Col >= 0) {
    if (TVeltColumn* Column = G.Columns(Col)) Column->AutoWidth();
    // The rest of the double click is cancelled: no press follows it (a
    // grid freed by a handler took this panel with it).
    if (Token.GridAlive()) FDowned = false;
  }
}

}  // namespace velt
