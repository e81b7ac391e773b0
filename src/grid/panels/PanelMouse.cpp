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
  // TODO(hit testing): the grid's RealCellFromPoint once it lands.
  const TCustomVeltGrid& G = *FGrid;
  if (FKind == 0) {
    for (int Col = 0; Col < G.FCols; ++Col) {
      TRect R = TopCellRect(Col);
      if (R.Width() > 0 && X >= R.Left - 1 && X < R.Right) return Col;
    }
    return -1;
  }
  for (int Row = 0; Row < G.FRows; ++Row) {
    TRect R = LeftCellRect(Row);
    if (R.Height() > 0 && Y >= R.Top && Y < R.Bottom) return Row;
  }
  return -1;
}

// ---- Press ----

void TInnerPanel::MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) {
  if (Designing()) return;
  TCustomVeltGrid& G = *FGrid;
  FMovePoint = FDownPoint = TPoint(X, Y);
  FDownRow = FDownCol = FilterDownCol = -1;
  plat::TCustomPanel::MouseDown(Button, Shift, X, Y);
  TPoint GP = ToGrid(X, Y);
  if (FKind == 0 && X <= G.FTitleWidth) {
    // TODO(selection): the corner selects all cells through SelectCells.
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
  (FKind == 0 ? FDownCol : FDownRow) = Index;
  FStarted = false;
  FDowned = true;
  TRect H = FKind == 0 ? TopCellRect(Index) : LeftCellRect(Index);
  FOldDrawPoint = FCurrPoint = TPoint(H.Left, H.Top);
  if (FKind == 0)
    DrawTopButtonDown();
  else
    DrawLeftButtonDown();
  (void)GP;
}

// ---- Move ----

void TInnerPanel::MouseMove(plat::TShiftState Shift, int X, int Y) {
  if (Designing()) return;
  plat::TCustomPanel::MouseMove(Shift, X, Y);
}

// ---- Release ----

void TInnerPanel::MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) {
  if (Designing()) return;
  TCustomVeltGrid& G = *FGrid;
  plat::TCustomPanel::MouseUp(Button, Shift, X, Y);
  bool SortRequest = G.FOptions.Contains(vgoSorting);
  if (FDowned) {
    FDowned = false;
    Invalidate();
  }
  if (FKind == 0 && Button == plat::mbLeft && FDownCol != -1 && SortRequest) {
    G.FSortASC = G.FSortCol == -1 ? true : FDownCol == G.FSortCol ? !G.FSortASC : G.FSortASC;
    // TODO(sorting): the grid's Sort(FDownCol, FSortASC) once it lands.
    SortCol(FDownCol, G.FSortASC);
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
}

void TInnerPanel::Click() {
  if (Designing()) return;
  plat::TCustomPanel::Click();
  TCustomVeltGrid& G = *FGrid;
  if (FKind == 1 && FDownRow != -1 && G.OnClickRowTitle) G.OnClickRowTitle(&G, FDownRow);
  if (FKind == 0 && FDownCol != -1 && G.OnClickColumnTitle) G.OnClickColumnTitle(&G, FDownCol);
}

void TInnerPanel::DblClick() { plat::TCustomPanel::DblClick(); }

}  // namespace velt
