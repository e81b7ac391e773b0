// The heading panels' sort marks, filter buttons and mouse: selecting whole
// columns and rows, sizing at a border, moving a heading, sorting on a
// release and opening the filter menu.

#include <algorithm>

#include "foundation/GridRoutines.h"
#include "grid/InnerPanel.h"
#include "grid/VeltGrid.h"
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
    G.UpdatePanelRect(2, TRect(R.Left, 0, R.Right + 2, G.FTitleHeight));
  };
  if (ACol != G.FSortCol) {
    int Old = G.FSortCol;
    G.FSortCol = -1;
    if (Old >= 0 && Old < G.FCols) Repaint(Old);
    G.FSortCol = ACol;
    G.FSortASC = Asc;
    Repaint(ACol);
  } else if (G.FSortASC != Asc) {
    G.FSortASC = Asc;
    Repaint(ACol);
  }
}

plat::TBitmap* TInnerPanel::GetSortBmp(int ACol) const {
  const TCustomVeltGrid& G = *FGrid;
  if (!G.FOptions.Contains(vgoSorting) || ACol != G.FSortCol) return nullptr;
  return G.FSortASC ? G.GetSortUpBmp() : G.GetSortDownBmp();
}

int TInnerPanel::GetTextTopOff() const { return FGrid->FOptions.Contains(vgoShowColIndex) ? 4 : 0; }

plat::TBitmap* TInnerPanel::GetFilterBmp(bool Filtered, bool Down) const {
  if (Filtered) return Down ? FFilteredDownBmp.get() : FFilteredUpBmp.get();
  return Down ? FFilterDownBmp.get() : FFilterUpBmp.get();
}

TRect TInnerPanel::FilterButtonRect(int ACol) const {
  TRect H = TopCellRect(ACol);
  int W = FFilterUpBmp->GetWidth(), Ht = FFilterUpBmp->GetHeight();
  int Right = H.Right - 3, Bottom = FGrid->FTitleHeight - 3;
  return TRect(Right - W, Bottom - Ht, Right, Bottom);
}

// ---- Messages ----

void TInnerPanel::Dispatch(plat::TMessage& Message) {
  switch (Message.Msg) {
    case plat::WM_CONTEXTMENU:
      return;  // the headings never show a context menu
    case plat::WM_NCHITTEST:
      plat::TCustomPanel::Dispatch(Message);
      FGrid->FHitTest = plat::LParamToPoint(Message.LParam);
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
  bool Col = G.FOptions.Contains(vgoColSizing) && G.ToMoveCol(GP, Index);
  if (!Col && !(G.FOptions.Contains(vgoRowSizing) && G.ToMoveRow(GP, Index))) return false;
  // TODO(mouse): the grid's pressed flag and the size hint (WidthInfo,
  // HeightInfo) under vgoShowSizeInfo, once the grid's mouse handling lands.
  G.State = Col ? gsColSizing : gsRowSizing;
  (Col ? G.FMovingCol : G.FMovingRow) = Index;
  G.FDownPoint = G.OldPoint = GP;
  if (Col)
    G.DrawMovingLine(TPoint(GP.X, 0), TPoint(GP.X, G.GetClientHeight()));
  else
    G.DrawMovingLine(TPoint(0, GP.Y), TPoint(G.GetClientWidth(), GP.Y));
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
  int Current = Cols ? G.FCol : G.FRow;
  if (Shift.Contains(plat::ssShift) && Current >= 0) From = Current;
  SelectWhole(std::min(From, Index), std::max(From, Index));
}

void TInnerPanel::SelectWhole(int First, int Last) {
  // TODO(selection): the grid's SelectCells over all rows (columns) once it
  // lands; until then the selection is set and repainted directly.
  TCustomVeltGrid& G = *FGrid;
  if (FKind == 0) {
    G.FMultiSelBegin = TRowCol{0, First};
    G.FMultiSelEnd = TRowCol{G.FRows - 1, Last};
  } else {
    G.FMultiSelBegin = TRowCol{First, 0};
    G.FMultiSelEnd = TRowCol{Last, G.FCols - 1};
  }
  G.Invalidate();
  G.UpdatePanel(1);
  G.UpdatePanel(2);
}

void TInnerPanel::MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) {
  if (Designing()) return;
  TCustomVeltGrid& G = *FGrid;
  FMovePoint = FDownPoint = TPoint(X, Y);
  FDownRow = FDownCol = FilterDownCol = -1;
  plat::TCustomPanel::MouseDown(Button, Shift, X, Y);
  TPoint GP = ToGrid(X, Y);
  if (StartBorderSizing(Button, GP)) return;
  if (FKind == 0 && X <= G.FTitleWidth) {
    // The corner selects every cell.
    if (G.FOptions.Contains(vgoAutoSelectCol) && G.FOptions.Contains(vgoAutoSelectRow) &&
        G.FOptions.Contains(vgoMultiSelect) && G.FRows > 0 && G.FCols > 0) {
      FKind = 1;
      SelectWhole(0, G.FRows - 1);
      FKind = 0;
    }
    return;
  }
  int Index = HeadingAt(X, Y);
  if (Index < 0) return;
  if (FKind == 0 && Button == plat::mbLeft && G.FOptions.Contains(vgoShowFilter) &&
      PtNearRect(FilterButtonRect(Index), TPoint(X, Y))) {
    FDownFilter = true;
    FilterDownCol = Index;
    TRect B = FilterButtonRect(Index);
    if (HandleAllocated()) plat::InvalidateRect(GetHandle(), &B, plat::FALSE_);
    return;
  }
  PressHeading(Shift, Index);
  // TODO(mouse): forwarded to the grid's mouse-press handling at GP once it
  // lands.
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

void TInnerPanel::DrawMoveLine() {
  // TODO(moving): the drag image (TDragControl, cursor "ArrowDown" or
  // "ArrowRight") at FCurrPoint once it lands.
}

void TInnerPanel::MouseMove(plat::TShiftState Shift, int X, int Y) {
  if (Designing()) return;
  plat::TCustomPanel::MouseMove(Shift, X, Y);
  if (DragSelect(Shift, X, Y) || DragMove(Shift, X, Y)) return;
  // TODO(mouse): forwarded to the grid's mouse-move handling (the sizing
  // line) once it lands.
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
  (void)G;
  (void)To;
  // TODO(moving): the grid's MoveCol / MoveRow (From, 1, To) once they land.
  return true;
}

void TInnerPanel::EndSizing(plat::TMouseButton Button) {
  TCustomVeltGrid& G = *FGrid;
  TPoint P = ScreenToClient(plat::Mouse->GetCursorPos());
  TPoint GP = ToGrid(P.X, P.Y);
  if (G.State == gsRowSizing && G.FMovingRow >= 0 && G.FMovingRow < G.FRows) {
    G.DrawMovingLine(TPoint(0, G.OldPoint.Y), TPoint(G.GetClientWidth(), G.OldPoint.Y));
    G.SetRowHeight(G.FMovingRow, G.GetRowHeight(G.FMovingRow) + GP.Y - G.FDownPoint.Y);
  } else if (G.State == gsColSizing && G.FMovingCol >= 0 && G.FMovingCol < G.FCols) {
    G.DrawMovingLine(TPoint(G.OldPoint.X, 0), TPoint(G.OldPoint.X, G.GetClientHeight()));
    G.SetColWidth(G.FMovingCol, G.GetColWidth(G.FMovingCol) + GP.X - G.FDownPoint.X);
  }
  if (G.State == 3 || Button != plat::mbLeft) return;
  G.FMovingCol = G.FMovingRow = -1;
  G.FDownPoint = G.OldPoint = TPoint(-1, -1);
  G.State = gsNormal;
}

void TInnerPanel::MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) {
  if (Designing()) return;
  TCustomVeltGrid& G = *FGrid;
  plat::TCustomPanel::MouseUp(Button, Shift, X, Y);
  bool SortRequest = G.FOptions.Contains(vgoSorting);
  if (FDowned) {
    FDowned = false;
    if (FStarted && EndMove(X, Y)) SortRequest = false;
    FStarted = false;
    if (FKind == 0 && Button == plat::mbLeft && FDownCol != -1) {
      G.UpdatePanelRect(2, G.GetCellRect(0, FDownCol));
      if (SortRequest) {
        bool Asc = G.FSortCol == -1 ? true : FDownCol == G.FSortCol ? !G.FSortASC : G.FSortASC;
        G.Sort(FDownCol, Asc);
        SortCol(FDownCol, Asc);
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
  }
  FDownFilter = false;
  FDownPoint = TPoint(-1, -1);
  G.GetCanvas()->GetPen()->SetMode(plat::pmCopy);
  EndSizing(Button);
  // TODO(mouse): forwarded to the grid's mouse-release handling once it
  // lands.
}

void TInnerPanel::Click() {
  if (Designing()) return;
  plat::TCustomPanel::Click();
  TCustomVeltGrid& G = *FGrid;
  if (FKind == 1 && FDownRow != -1 && G.OnClickRowTitle) G.OnClickRowTitle(&G, FDownRow);
  if (FKind == 0 && FDownCol != -1 && G.OnClickColumnTitle) G.OnClickColumnTitle(&G, FDownCol);
}

void TInnerPanel::DblClick() {
  plat::TCustomPanel::DblClick();
  TCustomVeltGrid& G = *FGrid;
  int Col = -1;
  TPoint P = ScreenToClient(plat::Mouse->GetCursorPos());
  if (G.FOptions.Contains(vgoColSizing) && G.ToMoveCol(ToGrid(P.X, P.Y), Col) && Col >= 0) {
    if (TVeltColumn* Column = G.Columns(Col)) Column->AutoWidth();
    // The rest of the double click is cancelled: no press follows it.
    FDowned = false;
  }
}

}  // namespace velt
