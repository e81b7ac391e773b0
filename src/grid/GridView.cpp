// Scrolling and view regions: the scroll bars' ranges and positions, the
// frozen rows and columns, the line and page steps, scrolling a cell into
// view, automatic scrolling while a selection is dragged past an edge, the
// view regions painting and printing walk, and the heading panels' places.
//
// Coordinates: with horizontal position h and vertical position v, the
// sheet's origin sits at client (FLeftOff, FTopOff) = (FGeometry->LeftSpace - h,
// FGeometry->TopSpace - v). Frozen rows and columns are placed from the heading band
// instead (GetCellRect).

#include <algorithm>

#include "grid/GridAxis.h"
#include "grid/GridPainter.h"
#include "grid/LeftTopHold.h"
#include "grid/VeltGrid.h"
#include "grid/edit/EditSession.h"
#include "grid/SheetGeometry.h"
#include "grid/input/GridPointer.h"
#include "grid/input/GridScroll.h"
#include "grid/InnerPanel.h"
#include "grid/VeltColumn.h"
#include "grid/objects/AnchoredObjects.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace velt {

namespace {
constexpr plat::WPARAM ScrollSync = 255;  // the grid's own code: position already set
bool Vertical(int Kind) { return Kind == plat::SB_VERT; }
}  // namespace

// ---- Frozen bands and their edges ----

bool TCustomVeltGrid::CheckFixRowCount() const { return FGridType != gtInvoice && FView.FixRowCount() > 0; }
bool TCustomVeltGrid::CheckFixColCount() const { return FGridType != gtInvoice && FView.FixColCount() > 0; }

int TCustomVeltGrid::GetTopFixSpace() const {
  if (FGridType == gtInvoice) return 0;
  return FGeometry->TopSpace + (FView.FixRowCount() > 0 ? GetRowsH(std::min(FView.FixRowCount(), FRows) - 1) : 0);
}

int TCustomVeltGrid::GetLeftFixSpace() const {
  if (FGridType == gtInvoice) return 0;
  return FGeometry->LeftSpace + (FView.FixColCount() > 0 ? GetColsW(std::min(FView.FixColCount(), FCols) - 1) : 0);
}

int TCustomVeltGrid::GetTSpace() const {
  if (FGridType == gtInvoice) return FGeometry->TopSpace;
  return FGeometry->TopSpace + GetRowsH(std::min(FView.FixRowCount(), FRows) - 1);
}

int TCustomVeltGrid::GetLSpace() const {
  if (FGridType == gtInvoice) return FGeometry->LeftSpace;
  return FGeometry->LeftSpace + GetColsW(std::min(FView.FixColCount(), FCols) - 1);
}

void TCustomVeltGrid::SetFixRowCount(int Value) {
  if (Value < 0 || Value == FView.FixRowCount()) return;
  FView.Freeze(Value, FView.FixColCount());
  FScroll->ResetScrollForFrozen();
}

void TCustomVeltGrid::SetFixColCount(int Value) {
  if (Value < 0 || Value == FView.FixColCount()) return;
  FView.Freeze(FView.FixRowCount(), Value);
  FScroll->ResetScrollForFrozen();
}

void TGridScroll::ResetScrollForFrozen() {
  if (FGrid.FGridType == gtInvoice) return;
  FGrid.SetPosition(0, plat::SB_HORZ);
  FGrid.SetPosition(0, plat::SB_VERT);
  FGrid.FLeftOff = FGrid.FGeometry->LeftSpace;
  FGrid.FTopOff = FGrid.FGeometry->TopSpace;
  FGrid.UpdateCrossFlag();
  FGrid.CalViewRegion();
  if (FGrid.FUpdateCount == 0) FGrid.Invalidate();
  FGrid.UpdateControlPos();
}

// ---- Scroll bars ----

int TCustomVeltGrid::Position(int Kind) const {
  if (!HandleAllocated()) return 0;
  return plat::GetScrollPos(const_cast<TCustomVeltGrid*>(this)->GetHandle(), Kind);
}

int TCustomVeltGrid::RealRange(int Kind) const {
  if (!HandleAllocated()) return 0;
  plat::SCROLLINFO Info{};
  Info.cbSize = sizeof(Info);
  Info.fMask = plat::SIF_RANGE | plat::SIF_PAGE;
  if (!plat::GetScrollInfo(const_cast<TCustomVeltGrid*>(this)->GetHandle(), Kind, &Info)) return 0;
  // The largest position the bar takes.
  return std::max(0, Info.nMax - std::max(static_cast<int>(Info.nPage) - 1, 0));
}

void TCustomVeltGrid::SetPosition(int Value, int Kind) {
  if (!HandleAllocated()) return;
  Value = std::clamp(Value, 0, RealRange(Kind));
  if (Value != plat::GetScrollPos(GetHandle(), Kind)) plat::SetScrollPos(GetHandle(), Kind, Value, true);
}

void TCustomVeltGrid::SetScrollBars(plat::TScrollStyle Value) {
  if (Value == FScrollBars) return;
  FScrollBars = Value;
  // The new window is sized, and its ranges set, while it is made: the view
  // may move, and a handler raised there that freed the grid would leave
  // the making of the window over freed memory.
  TLeftTopHold Hold(*this);
  const TEventToken Token = EventToken();
  if (FUpdateCount > 0 && HandleAllocated()) {
    plat::SendMessage(GetHandle(), plat::WM_VSCROLL, plat::SB_TOP, 0);
    if (!Token.GridAlive()) return;
    plat::SendMessage(GetHandle(), plat::WM_HSCROLL, plat::SB_TOP, 0);
    if (!Token.GridAlive()) return;
  }
  RecreateWnd();
  Hold.Raise();
}

void TCustomVeltGrid::SetScrollPageSize(int Bar, int Size) {
  if (!HandleAllocated()) return;
  plat::SCROLLINFO Info{};
  Info.cbSize = sizeof(Info);
  Info.fMask = plat::SIF_RANGE | plat::SIF_PAGE;
  int Page;
  if (Bar == plat::SB_VERT) {
    Page = GetClientHeight() + 1;
  } else {
    Page = GetClientWidth() + 1;
    plat::LONG Style = plat::GetWindowLong(GetHandle(), plat::GWL_STYLE);
    if (!(Style & plat::WS_VSCROLL)) {
      int B = Style & (plat::WS_BORDER | plat::WS_THICKFRAME) ? 1 : 0;
      Page -= plat::GetSystemMetrics(plat::SM_CYVSCROLL) - B;
    }
  }
  Info.nMin = 0;
  Info.nPage = static_cast<plat::UINT>(Size == 0 ? 0 : std::max(Page, 0));
  Info.nMax = Size == 0 ? 0 : Size + static_cast<int>(Info.nPage) - 1;
  plat::SetScrollInfo(GetHandle(), Bar, &Info, true);
}

// Both scroll ranges from the sheet and client sizes (the client width
// shrinks when the vertical bar appears); a bar that loses its range
// returns to the origin; false when OnLeftTopChange freed the grid.
// OnLeftTopChange waits for the end: the scroll message that puts the view
// where its bar is, or the view laid out again when a bar lost its range,
// would raise it in the middle.
bool TCustomVeltGrid::UpdateScrollRange() {
  if (FCreating || FScroll->FShowCelling || !HandleAllocated()) return true;
  TLeftTopHold Hold(*this);
  const TEventToken Token = EventToken();
  int OldH = Position(plat::SB_HORZ), OldV = Position(plat::SB_VERT);
  FScroll->FUpdateScroll = true;
  bool Horz = FScrollBars == plat::ssHorizontal || FScrollBars == plat::ssBoth;
  bool Vert = FScrollBars == plat::ssVertical || FScrollBars == plat::ssBoth;
  const int SheetW = FGeometry->LeftSpace + FGeometry->GridWidth + FGeometry->RightSpace,
            SheetH = FGeometry->TopSpace + FGeometry->GridHeight + FGeometry->BottomSpace;
  // The client without the bars, then the bars the sheet needs: a bar that
  // appears narrows the client, which may call for the other bar.
  plat::LONG Style = plat::GetWindowLong(GetHandle(), plat::GWL_STYLE);
  const int BarW = plat::GetSystemMetrics(plat::SM_CXVSCROLL), BarH = plat::GetSystemMetrics(plat::SM_CYHSCROLL);
  const int FullW = GetClientWidth() + (Style & plat::WS_VSCROLL ? BarW : 0);
  const int FullH = GetClientHeight() + (Style & plat::WS_HSCROLL ? BarH : 0);
  bool NeedV = false, NeedH = false;
  for (int Pass = 0; Pass < 2; ++Pass) {
    NeedH = Horz && SheetW > FullW - (NeedV ? BarW : 0);
    NeedV = Vert && SheetH > FullH - (NeedH ? BarH : 0);
  }
  int HRange = std::max(0, SheetW - (FullW - (NeedV ? BarW : 0)));
  int VRange = std::max(0, SheetH - (FullH - (NeedH ? BarH : 0)));
  int OldWidth = GetClientWidth();
  if (Horz) plat::SetScrollRange(GetHandle(), plat::SB_HORZ, 0, HRange, true);
  if (Vert) plat::SetScrollRange(GetHandle(), plat::SB_VERT, 0, VRange, true);
  if (GetClientWidth() != OldWidth) {
    // Recompute against the client as it now is.
    HRange = std::max(0, SheetW - GetClientWidth());
    if (Horz) plat::SetScrollRange(GetHandle(), plat::SB_HORZ, 0, HRange, true);
    VRange = std::max(0, SheetH - GetClientHeight());
    if (Vert) plat::SetScrollRange(GetHandle(), plat::SB_VERT, 0, VRange, true);
  }
  if (!Token.GridAlive()) return false;  // a handler of the resize a bar caused freed the grid
  if (!Horz) HRange = 0;
  if (!Vert) VRange = 0;
  FScroll->FShowCelling = true;
  bool LostRange = false;
  try {
    bool Live = FUpdateCount == 0 && GetVisible() && !InUpdate;
    // False when a handler the step raised freed the grid.
    auto Sync = [&](int Range, bool Shown, int Old, int Kind) {
      if (Range > 0 || !Shown) {
        if (Live) {
          SetPosition(Old, Kind);
          plat::SendMessage(GetHandle(), Vertical(Kind) ? plat::WM_VSCROLL : plat::WM_HSCROLL, ScrollSync, 0);
          return Token.GridAlive();
        } else {
          // Inside an update the offset still follows a range that shrank
          // under it, or the view would lie past the sheet's end.
          CalPosition(Kind);
        }
      } else {
        LostRange = true;
        SetPosition(0, Kind);
        (Vertical(Kind) ? FTopOff : FLeftOff) = Vertical(Kind) ? FGeometry->TopSpace : FGeometry->LeftSpace;
        UpdateTitlePanelSize();
        if (!CalViewRegion()) return false;
        if (Live) {
          plat::SendMessage(GetHandle(), plat::WM_SETREDRAW, 1, 0);
          Invalidate();
        }
      }
      return true;
    };
    if (!Sync(HRange, FScroll->FShowW, OldH, plat::SB_HORZ) || !Sync(VRange, FScroll->FShowH, OldV, plat::SB_VERT))
      return false;
    if (LostRange) UpdateControlPos();
  } catch (...) {
    if (!Token.GridAlive()) throw;
    FScroll->FShowCelling = false;
    FScroll->FUpdateScroll = false;
    throw;
  }
  FScroll->FShowCelling = false;
  FScroll->FShowW = HRange > 0;
  FScroll->FShowH = VRange > 0;
  if (!CalViewRegion()) return false;
  FScroll->FUpdateScroll = false;
  return Hold.Raise();
}

// ---- Line and page steps ----

int TGridScroll::NextStepIndex(bool Rows) const {
  int Count = Rows ? FGrid.FRows : FGrid.FCols;
  int Edge = 0;
  if (FGrid.FGridType != gtInvoice)
    Edge = Rows ? FGrid.GetRowsH(std::min(FGrid.FView.FixRowCount(), FGrid.FRows) - 1) + FGrid.FGeometry->TitleHeight
                : FGrid.GetColsW(std::min(FGrid.FView.FixColCount(), FGrid.FCols) - 1) + FGrid.FGeometry->TitleWidth;
  for (int I = std::max(Rows ? FGrid.FView.LeftTop().Row : FGrid.FView.LeftTop().Col, 0); I < Count; ++I) {
    int Size = Rows ? FGrid.FRowAxis->Height(I) : FGrid.Columns(I)->GetWidth();
    plat::TRect R = Rows ? FGrid.GetCellRect(I, std::max(FGrid.FView.LeftTop().Col, 0))
                         : FGrid.GetCellRect(std::max(FGrid.FView.LeftTop().Row, 0), I);
    if (Size > 0 && (Rows ? R.Bottom : R.Right) > Edge) return I;
  }
  return -1;
}

int TGridScroll::UpStepIndex(bool Rows) const {
  int Count = Rows ? FGrid.FRows : FGrid.FCols;
  int Edge = 0;
  if (FGrid.FGridType != gtInvoice)
    Edge = Rows ? FGrid.GetRowsH(std::min(FGrid.FView.FixRowCount(), FGrid.FRows) - 1) + FGrid.FGeometry->TitleHeight
                : FGrid.GetColsW(std::min(FGrid.FView.FixColCount(), FGrid.FCols) - 1) + FGrid.FGeometry->TitleWidth;
  for (int I = std::min(Rows ? FGrid.FView.LeftTop().Row : FGrid.FView.LeftTop().Col, Count - 1); I >= 0; --I) {
    int Size = Rows ? FGrid.FRowAxis->Height(I) : FGrid.Columns(I)->GetWidth();
    plat::TRect R = Rows ? FGrid.InternalCellRect(I, 0) : FGrid.InternalCellRect(0, I);
    if (Size > 0 && (Rows ? R.Top : R.Left) < Edge) return I;
  }
  return -1;
}

namespace {
int SizeOf(const TCustomVeltGrid& G, bool Rows, int I) {
  return Rows ? G.RowAxis().Height(I) : G.GetColsW(I) - G.GetColsW(I - 1);
}
}  // namespace

int TCustomVeltGrid::GetNextRowHeight() const {
  int I = FScroll->NextStepIndex(true);
  return I < 0 ? 0 : SizeOf(*this, true, I);
}
int TCustomVeltGrid::GetNextColWidth() const {
  int I = FScroll->NextStepIndex(false);
  return I < 0 ? 0 : SizeOf(*this, false, I);
}
int TCustomVeltGrid::GetUpRowHeight() const {
  int I = FScroll->UpStepIndex(true);
  return I < 0 ? 0 : SizeOf(*this, true, I);
}
int TCustomVeltGrid::GetUpColWidth() const {
  int I = FScroll->UpStepIndex(false);
  return I < 0 ? 0 : SizeOf(*this, false, I);
}

// Running totals make a block of 18 one subtraction.
int TCustomVeltGrid::GetNext18RowHeight() const {
  int I = FScroll->NextStepIndex(true);
  if (I < 0) return 0;
  return GetRowsH(std::min(I + 17, FRows - 1)) - GetRowsH(I - 1);
}
int TCustomVeltGrid::GetNext18ColWidth() const {
  int I = FScroll->NextStepIndex(false);
  if (I < 0) return 0;
  return GetColsW(std::min(I + 17, FCols - 1)) - GetColsW(I - 1);
}
int TCustomVeltGrid::GetUp18RowHeight() const {
  int I = FScroll->UpStepIndex(true);
  if (I < 0) return 0;
  return GetRowsH(I) - GetRowsH(std::max(I - 17, 0) - 1);
}
int TCustomVeltGrid::GetUp18ColWidth() const {
  int I = FScroll->UpStepIndex(false);
  if (I < 0) return 0;
  return GetColsW(I) - GetColsW(std::max(I - 17, 0) - 1);
}

// ---- Positions and offsets ----

// Clamps the position implied by the offset into the bar's range; true
// when it had to.
bool TCustomVeltGrid::CalPosition(int Kind) {
  bool V = Vertical(Kind);
  int Space = V ? FGeometry->TopSpace : FGeometry->LeftSpace;
  int& Off = V ? FTopOff : FLeftOff;
  int Pos = Space - Off;
  bool Clamped = false;
  int Range = RealRange(Kind);
  if (Pos > Range) {
    Pos = Range;
    Clamped = true;
  }
  if (Pos < 0) Pos = 0;
  Off = Space - Pos;
  SetPosition(Pos, Kind);
  return Clamped;
}

// Binary search for the column (row) whose span holds Pos: unscrolled
// rectangles / scrolled ones; -1 when none.
int TCustomVeltGrid::InternalFirstCell(int Pos, bool Horizontal, int First, int Last) const {
  if (Last < 0) Last = (Horizontal ? FCols : FRows) - 1;
  if (Horizontal)
    return AxisFindSpan(Pos, First, Last, FGeometry->LeftMargin + FLeftOff, [this](int C) { return GetColsW(C); });
  return AxisFindSpan(Pos, First, Last, FGeometry->TopMargin + FTopOff, [this](int R) { return GetRowsH(R); });
}

int TCustomVeltGrid::GetFirstCell(int Pos, bool Horizontal, int First, int Last) const {
  if (Last < 0) Last = (Horizontal ? FCols : FRows) - 1;
  First = std::max(First, 0);
  int Fixed = Horizontal ? (CheckFixColCount() ? FView.FixColCount() : 0) : (CheckFixRowCount() ? FView.FixRowCount() : 0);
  if (First < Fixed) {
    // Frozen positions are placed from the heading band.
    int Origin =
        Horizontal ? FGeometry->TitleWidth + FGeometry->LeftMargin : FGeometry->TitleHeight + FGeometry->TopMargin;
    int LastFixed = std::min(Last, Fixed - 1);
    TAxisEdge Far = Horizontal ? TAxisEdge([this](int C) { return GetColsW(C); })
                               : TAxisEdge([this](int R) { return GetRowsH(R); });
    if (Pos >= Origin + Far(First - 1) && Pos < Origin + Far(LastFixed))
      return AxisFindSpan(Pos, First, LastFixed, Origin, Far);
    First = Fixed;
  }
  return InternalFirstCell(Pos, Horizontal, First, Last);
}

void TCustomVeltGrid::CheckScroll() {
  if (FGridType == gtInvoice || !HandleAllocated()) return;
  bool V = Vertical(FScroll->FKind);
  int& Off = V ? FTopOff : FLeftOff;
  int Saved = Off;
  int Pos = Position(FScroll->FKind);
  Off = (V ? FGeometry->TopSpace : FGeometry->LeftSpace) - Pos;
  int Edge = V ? GetTSpace() : GetLSpace();
  int First = V ? (CheckFixRowCount() ? FView.FixRowCount() : 0) : (CheckFixColCount() ? FView.FixColCount() : 0);
  int Index = InternalFirstCell(Edge, !V, First, -1);
  if (Index < 0) Index = 0;
  plat::TRect R = V ? InternalCellRect(Index, 0) : InternalCellRect(0, Index);
  int Near = V ? R.Top : R.Left;
  if (Near != Edge) SetPosition(Pos + Near - Edge, FScroll->FKind);
  Off = Saved;
}

void TCustomVeltGrid::WMScroll(plat::TMessage& Message, int Kind) {
  if ((Message.WParam & 0xFFFF) == static_cast<plat::WPARAM>(plat::SB_ENDSCROLL)) {
    FScroll->FKind = Kind;
    ScrollMessage(Message);
    return;
  }
  if (!HandleAllocated() || FPainter->Painting()) return;
  // The editor's commit (OnAfterEdit, a bound field's events) and the focus
  // (OnEnter) run handlers that may free the grid: the scroll ends then.
  const TEventToken Token = EventToken();
  if (GetEditorMode()) HideEditor();
  if (!Token.GridAlive()) return;
  plat::TCustomForm* Form = GetTopParentForm(this);
  if ((!Form || (Form->GetVisible() && Form->GetEnabled())) && GetVisible() && GetEnabled() && GetTabStop() &&
      !GetComponentState().Contains(plat::csDesigning) && !GetComponentState().Contains(plat::csLoading) &&
      plat::GetFocus() != GetHandle() && CanFocus())
    SetFocus();
  if (!Token.GridAlive()) return;
  FScroll->FKind = Kind;
  if (!ScrollMessage(Message)) return;
  bool V = Vertical(Kind);
  int& Off = V ? FTopOff : FLeftOff;
  int NewOff = (V ? FGeometry->TopSpace : FGeometry->LeftSpace) - Position(Kind);
  if (NewOff == Off) return;
  Off = NewOff;
  if (!CalViewRegion()) return;  // OnLeftTopChange deleted the grid
  FScroll->FInScroll = true;
  try {
    if (FUpdateCount == 0 && (V || GetVisible())) {
      bool Embedded = FObjects->Any();
      bool Crossing = V ? FGeometry->CrossFixRow : FGeometry->CrossFixCol;
      if (!Crossing && (FGridType == gtInvoice || !Embedded)) {
        // Only the scrolling part moves; the frozen band stays as painted.
        plat::TRect R(0, 0, GetClientWidth(), GetClientHeight());
        if (V)
          R.Top = CheckFixRowCount() ? GetCellRect(FView.FixRowCount() - 1, 0).Bottom + 1
                  : FGridType != gtInvoice && FGeometry->TitleHeight > 0 ? FGeometry->TitleHeight
                                                                         : 0;
        else
          R.Left = CheckFixColCount() ? GetCellRect(0, FView.FixColCount() - 1).Right + 1
                   : FGridType != gtInvoice && FGeometry->TitleWidth > 0 ? FGeometry->TitleWidth
                                                                         : 0;
        plat::InvalidateRect(GetHandle(), &R, false);
      } else {
        Invalidate();
      }
      UpdatePanel(V ? 1 : 2);
    }
    UpdateControlPos();
  } catch (...) {
    FScroll->FInScroll = false;
    throw;
  }
  FScroll->FInScroll = false;
}

void TCustomVeltGrid::WMSize(plat::TMessage& Message) {
  plat::TCustomControl::Dispatch(Message);
  // OnLeftTopChange, raised by either, may free the grid.
  if (!CalViewRegion()) return;
  if (!InUpdate && !GetComponentState().Contains(plat::csLoading) && !UpdateScrollRange()) return;
  UpdateTitlePanelSize();
  Invalidate();  // the paint also moves an open editor with its cell
  UpdateControlPos();
}

bool TCustomVeltGrid::ShowCell(int ARow, int ACol) {
  bool RowOk = !ErrorRow(ARow), ColOk = !ErrorCol(ACol);
  if ((!RowOk && !ColOk) || !HandleAllocated()) return false;
  TCellInfo* Cell = RowOk && ColOk ? PeekCell(ARow, ACol) : nullptr;
  plat::TRect R = Cell ? Cell->GetRect() : GetCellRect(std::max(ARow, 0), std::max(ACol, 0));
  bool Scrolled = false;
  auto Scroll = [&](bool V, int NewPos) {
    int Kind = V ? plat::SB_VERT : plat::SB_HORZ;
    int Old = Position(Kind);
    SetPosition(NewPos, Kind);
    if (Position(Kind) == Old) return;
    plat::SendMessage(GetHandle(), V ? plat::WM_VSCROLL : plat::WM_HSCROLL, ScrollSync, 0);
    if (TInnerPanel* Panel = V ? FLeftPanel : FTopPanel) Panel->Update();
    Scrolled = true;
  };
  auto Axis = [&](bool V) {
    int Index = V ? ARow : ACol;
    bool Frozen = V ? CheckFixRowCount() && Index < FView.FixRowCount() : CheckFixColCount() && Index < FView.FixColCount();
    int Near = V ? R.Top : R.Left, FarEdge = V ? R.Bottom : R.Right;
    int FixSpace = V ? GetTopFixSpace() : GetLeftFixSpace();
    int Client = V ? GetClientHeight() : GetClientWidth();
    int Kind = V ? plat::SB_VERT : plat::SB_HORZ;
    int Pos = Position(Kind);
    if (!Frozen && Near < FixSpace) {
      Scroll(V, Pos + Near - FixSpace);
    } else if (FarEdge > Client) {
      int Target = Pos + FarEdge - Client;
      // Align to a whole row (column): the one under the scrolling edge at
      // the target, or the next when that one is cut.
      int& Off = V ? FTopOff : FLeftOff;
      int Saved = Off;
      Off = (V ? FGeometry->TopSpace : FGeometry->LeftSpace) - Target;
      int Edge = V ? GetTSpace() : GetLSpace();
      int First = V ? (CheckFixRowCount() ? FView.FixRowCount() : 0) : (CheckFixColCount() ? FView.FixColCount() : 0);
      int I = std::max(InternalFirstCell(Edge, !V, First, -1), 0);
      plat::TRect C = V ? InternalCellRect(I, 0) : InternalCellRect(0, I);
      int CNear = V ? C.Top : C.Left;
      if (CNear < Edge && I + 1 < (V ? FRows : FCols)) {
        C = V ? InternalCellRect(I + 1, 0) : InternalCellRect(0, I + 1);
        CNear = V ? C.Top : C.Left;
      }
      Off = Saved;
      Scroll(V, Target + CNear - Edge);
    }
  };
  if (RowOk) Axis(true);
  if (ColOk) {
    R = Cell ? Cell->GetRect() : GetCellRect(std::max(ARow, 0), ACol);
    Axis(false);
  }
  return Scrolled;
}

void TCustomVeltGrid::SaveBookmark() {
  FScroll->FOldVertBookmark = Position(plat::SB_VERT);
  FScroll->FOldHorzBookmark = Position(plat::SB_HORZ);
}

void TCustomVeltGrid::RestoreBookmark() {
  if (!HandleAllocated()) return;
  SetPosition(FScroll->FOldVertBookmark, plat::SB_VERT);
  plat::SendMessage(GetHandle(), plat::WM_VSCROLL, ScrollSync, 0);
  SetPosition(FScroll->FOldHorzBookmark, plat::SB_HORZ);
  plat::SendMessage(GetHandle(), plat::WM_HSCROLL, ScrollSync, 0);
}

void TCustomVeltGrid::GetToNewCol(int From, int Count, int To, int& Index) { Index = AxisMovedIndex(From, Count, To, Index); }
void TCustomVeltGrid::GetToNewRow(int From, int Count, int To, int& Index) { Index = AxisMovedIndex(From, Count, To, Index); }

// ---- View regions ----

// The view regions: the first and last scrolling and frozen rows and
// columns in view, by binary search over the running totals.
// Places the view after a size or position change and raises
// OnLeftTopChange when its first row or column moved; false when that
// handler deleted the grid (the caller ends without touching it).
bool TCustomVeltGrid::CalViewRegion() {
  if (FRows < 1 || FCols < 1) {
    FView.ShowNothing();
    return true;
  }
  TRowCol Old = FView.LeftTop();
  bool FixRows = CheckFixRowCount(), FixCols = CheckFixColCount();
  FView.Show(TRowCol{FixRows ? std::min(FView.FixRowCount(), FRows - 1) : 0, FixCols ? std::min(FView.FixColCount(), FCols - 1) : 0},
             TRowCol{FRows - 1, FCols - 1});
  int LeftEdge = FixCols                  ? GetColsW(std::min(FView.FixColCount(), FCols) - 1) + FGeometry->LeftSpace
                 : FGridType != gtInvoice ? FGeometry->LeftSpace
                                          : 0;
  int TopEdge = FixRows                  ? GetRowsH(std::min(FView.FixRowCount(), FRows) - 1) + FGeometry->TopSpace
                : FGridType != gtInvoice ? FGeometry->TopSpace
                                         : 0;
  TAxisEdge RowsFar = [this](int R) { return GetRowsH(R); };
  TAxisEdge ColsFar = [this](int C) { return GetColsW(C); };
  int Row = AxisFindSpan(TopEdge, FView.LeftTop().Row, FRows - 1, FGeometry->TopMargin + FTopOff, RowsFar);
  int Col = AxisFindSpan(LeftEdge, FView.LeftTop().Col, FCols - 1, FGeometry->LeftMargin + FLeftOff, ColsFar);
  // The search lands on the first row (column) with a size at the edge: a
  // run of hidden ones before it is skipped forward, never walked.
  TRowCol LeftTop = FView.LeftTop();
  if (Row >= 0) LeftTop.Row = std::max(Row, LeftTop.Row);
  if (Col >= 0) LeftTop.Col = std::max(Col, LeftTop.Col);
  FView.Show(
      LeftTop,
      TRowCol{AxisLastInView(GetClientHeight(), LeftTop.Row, FRows - 1, FGeometry->TopMargin + FTopOff, RowsFar),
              AxisLastInView(GetClientWidth(), LeftTop.Col, FCols - 1, FGeometry->LeftMargin + FLeftOff, ColsFar)});
  CalFixViewRegion();
  if ((Old.Row == FView.LeftTop().Row && Old.Col == FView.LeftTop().Col) || !OnLeftTopChange) return true;
  const TEventToken Token = EventToken();
  OnLeftTopChange(this);
  return Token.GridAlive();
}

void TCustomVeltGrid::CalFixViewRegion() {
  bool FixRows = CheckFixRowCount(), FixCols = CheckFixColCount();
  if (!FixRows && !FixCols) return;
  TRowCol LeftTop{0, 0}, RightBottom{0, 0};
  if (FixRows && FRows > 0) {
    int Last = std::min(FView.FixRowCount(), FRows) - 1;
    TAxisEdge Far = [this](int R) { return GetRowsH(R); };
    LeftTop.Row = std::max(AxisFindSpan(0, 0, Last, 0, Far), 0);
    RightBottom.Row =
        AxisLastInView(GetClientHeight(), LeftTop.Row, Last, FGeometry->TitleHeight + FGeometry->TopMargin, Far);
  }
  if (FixCols && FCols > 0) {
    int Last = std::min(FView.FixColCount(), FCols) - 1;
    TAxisEdge Far = [this](int C) { return GetColsW(C); };
    LeftTop.Col = std::max(AxisFindSpan(0, 0, Last, 0, Far), 0);
    RightBottom.Col =
        AxisLastInView(GetClientWidth(), LeftTop.Col, Last, FGeometry->TitleWidth + FGeometry->LeftMargin, Far);
  }
  FView.ShowFrozen(LeftTop, RightBottom);
}

// The cells on a page of Width x Height with the sheet shifted by (-OffX,
// -OffY).
TCellArea TCustomVeltGrid::CalPrintViewRegion(int Width, int Height, int OffX, int OffY) const {
  TCellArea A{0, 0, FRows - 1, FCols - 1};
  if (FRows < 1 || FCols < 1) return A;
  TAxisEdge RowsFar = [this](int R) { return GetRowsH(R); };
  TAxisEdge ColsFar = [this](int C) { return GetColsW(C); };
  A.Row1 = std::max(AxisFindSpan(0, 0, FRows - 1, -OffY, RowsFar), 0);
  A.Col1 = std::max(AxisFindSpan(0, 0, FCols - 1, -OffX, ColsFar), 0);
  A.Row2 = AxisLastInView(Height, A.Row1, FRows - 1, -OffY, RowsFar);
  A.Col2 = AxisLastInView(Width, A.Col1, FCols - 1, -OffX, ColsFar);
  return A;
}

// From the top-left of the first cell to the bottom-right of the second
// (object rectangles for cell objects); empty for any index -1.
plat::TRect TCustomVeltGrid::RegionRect(int Row1, int Col1, int Row2, int Col2) {
  if (Row1 == -1 || Col1 == -1 || Row2 == -1 || Col2 == -1) return plat::TRect(0, 0, 0, 0);
  auto RectOf = [this](int R, int C) {
    TCellInfo* Cell = PeekCell(R, C);
    return Cell ? Cell->GetRect() : GetCellRect(R, C);
  };
  plat::TRect A = RectOf(Row1, Col1), B = RectOf(Row2, Col2);
  return plat::TRect(A.Left, A.Top, B.Right, B.Bottom);
}

// ---- Heading panels ----

void TCustomVeltGrid::UpdateTitlePanelSize() {
  if (FGridType == gtInvoice) {
    if (FLeftPanel) FLeftPanel->SetBounds(0, 0, 0, 0);
    if (FTopPanel) FTopPanel->SetBounds(0, 0, 0, 0);
    return;
  }
  if (FLeftPanel)
    FLeftPanel->SetBounds(0, FGeometry->TitleHeight, FGeometry->TitleWidth == 0 ? 0 : FGeometry->TitleWidth + 1,
                          GetClientHeight() - FGeometry->TitleHeight + 3);
  if (FTopPanel)
    FTopPanel->SetBounds(0, 0, GetClientWidth() + 3, FGeometry->TitleHeight == 0 ? 0 : FGeometry->TitleHeight + 1);
  // An open editor is re-placed over its cell.
  FEditing->FollowEditorCell();
}

void TSheetGeometry::PlaceHeadingPanels() {
  if (FGrid.FLeftPanel)
    FGrid.FLeftPanel->SetBounds(0, TitleHeight, TitleWidth + 1, std::max(FGrid.GetClientHeight() - TitleHeight, 0));
  if (FGrid.FTopPanel) FGrid.FTopPanel->SetBounds(0, 0, FGrid.GetClientWidth(), TitleHeight + 1);
}

// Repaints a heading panel whole (Kind 1 rows, 2 columns), or the band of
// it that Rect (grid client coordinates) covers.
void TCustomVeltGrid::UpdatePanel(int Kind) {
  if (FGridType == gtInvoice) return;
  if (Kind == 1 && FLeftPanel) FLeftPanel->Invalidate();
  if (Kind == 2 && FTopPanel) FTopPanel->Invalidate();
}

// Repaint the headings whose emphasis follows the current cell: those of
// the cell left (UpdateBoldText) and of the cell entered (DrawBoldText).
void TCustomVeltGrid::DrawBoldText() {
  if (FGridType == gtInvoice) return;
  if (FLeftPanel) FLeftPanel->RepaintEmphasis();
  if (FTopPanel) FTopPanel->RepaintEmphasis();
}

void TCustomVeltGrid::UpdatePanelRect(int Kind, const plat::TRect& Rect) {
  if (FGridType == gtInvoice || FScroll->FInScroll) return;
  TInnerPanel* Panel = Kind == 1 ? FLeftPanel : Kind == 2 ? FTopPanel : nullptr;
  if (!Panel || !Panel->HandleAllocated()) return;
  plat::TRect R = Kind == 1 ? plat::TRect(0, Rect.Top - FGeometry->TitleHeight, Panel->GetWidth(),
                                          Rect.Bottom + 2 - FGeometry->TitleHeight)
                            : plat::TRect(Rect.Left, 0, Rect.Right + 1, Panel->GetHeight());
  R.Left = std::max(R.Left, -1);
  R.Top = std::max(R.Top, -1);
  R.Right = std::min(R.Right, Panel->GetWidth() + 1);
  R.Bottom = std::min(R.Bottom, Panel->GetHeight() + 1);
  plat::InvalidateRect(Panel->GetHandle(), &R, false);
}

// ---- Automatic scrolling ----

void TCustomVeltGrid::WMTimer(plat::TMessage& Message) {
  plat::TCustomControl::Dispatch(Message);
  Timer();
}

// One step of the automatic scrolling while the mouse selects past an
// edge (every WM_TIMER).
void TCustomVeltGrid::Timer() { FPointer->AutoScroll(); }

}  // namespace velt
