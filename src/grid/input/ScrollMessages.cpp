// Scroll messages: a scroll code of the bar in the scroll state's FKind
// (input/GridScroll.h) becomes a new bar position. Lines and pages step by whole columns (rows); spreadsheet and
// plain grids snap the position so that a column (row) starts exactly at the
// edge of the scrolling area, track the thumb only when asked, and never
// scroll once the last column (row) is fully in view. The caller (WMScroll)
// turns the position into the offset and repaints.

#include <algorithm>

#include "grid/VeltGrid.h"
#include "grid/SheetGeometry.h"
#include "grid/input/GridPointer.h"
#include "grid/input/GridScroll.h"
#include "platform/windows/WinApi.h"

namespace velt {

namespace {
constexpr int ScrollSync = 255;  // the grid's own code: apply the position the bar has
constexpr int InvoiceStep = 18;  // an invoice grid's step over rows or columns of size 0
constexpr int InvoiceTrackLimit = 5000;
}  // namespace

int TCustomVeltGrid::GetRang(int Kind) const {
  if (!HandleAllocated()) return 0;
  int Min = 0, Max = 0;
  plat::GetScrollRange(const_cast<TCustomVeltGrid*>(this)->GetHandle(), Kind, &Min, &Max);
  return Max;
}

int TGridScroll::ThumbPosition(const plat::TMessage& Message) {
  plat::SCROLLINFO Info{};
  Info.cbSize = sizeof(Info);
  Info.fMask = plat::SIF_TRACKPOS;
  if (plat::GetScrollInfo(FGrid.GetHandle(), FKind, &Info)) return Info.nTrackPos;
  return static_cast<int>((Message.WParam >> 16) & 0xFFFF);
}

bool TGridScroll::ScrollAtEnd() {
  if (FGrid.FGridType == gtInvoice) return false;
  if (FKind == plat::SB_VERT) return FGrid.GetCellRect(FGrid.FRows - 1, 0).Bottom <= FGrid.GetClientHeight();
  return FGrid.GetCellRect(0, FGrid.FCols - 1).Right <= FGrid.GetClientWidth();
}

void TGridScroll::ScrollSetForward(int Pos) {
  if (FGrid.FGridType != gtInvoice && Pos > FGrid.RealRange(FKind)) {
    // Extend the range so that the position reaches Pos instead of being
    // clipped.
    plat::SCROLLINFO Info{};
    Info.cbSize = sizeof(Info);
    Info.fMask = plat::SIF_PAGE;
    plat::GetScrollInfo(FGrid.GetHandle(), FKind, &Info);
    int Max = Pos + std::max(static_cast<int>(Info.nPage) - 1, 0);
    bool V = FKind == plat::SB_VERT;
    bool Shown = V ? FGrid.FScrollBars == plat::ssVertical || FGrid.FScrollBars == plat::ssBoth
                   : FGrid.FScrollBars == plat::ssHorizontal || FGrid.FScrollBars == plat::ssBoth;
    if (Shown) plat::SetScrollRange(FGrid.GetHandle(), FKind, 0, Max, V);
  }
  FGrid.SetPosition(Pos, FKind);
}

int TGridScroll::ScrollSnap(int Pos, bool ToEnd) {
  const bool V = FKind == plat::SB_VERT;
  const int Count = V ? FGrid.FRows : FGrid.FCols;
  if (Count < 1) return Pos;
  int& Off = V ? FGrid.FTopOff : FGrid.FLeftOff;
  const int Saved = Off;
  Off = (V ? FGrid.Geometry().TopSpace : FGrid.Geometry().LeftSpace) - Pos;
  const int Edge = V ? FGrid.GetTSpace() : FGrid.GetLSpace();
  const int First = V ? (FGrid.CheckFixRowCount() ? std::min(FGrid.FView.FixRowCount(), FGrid.FRows - 1) : 0)
                      : (FGrid.CheckFixColCount() ? std::min(FGrid.FView.FixColCount(), FGrid.FCols - 1) : 0);
  int I = std::max(FGrid.InternalFirstCell(Edge, !V, First, -1), 0);
  if (ToEnd && I + 1 < Count) {
    // The rest of the sheet from I on does not fit: start at the next one,
    // so that the last column (row) shows whole.
    int Rest = V ? FGrid.GetRowsH(FGrid.FRows - 1) - FGrid.GetRowsH(I - 1) : FGrid.GetColsW(FGrid.FCols - 1) - FGrid.GetColsW(I - 1);
    if (Rest > (V ? FGrid.GetClientHeight() : FGrid.GetClientWidth()) - Edge) ++I;
  }
  plat::TRect R = V ? FGrid.InternalCellRect(I, 0) : FGrid.InternalCellRect(0, I);
  Pos += (V ? R.Top : R.Left) - Edge;
  Off = Saved;
  return Pos;
}

// Turns a scroll message of the bar in the scroll state's FKind into a new position; false
// when nothing is to be done. Code 255 keeps the position already set.
bool TCustomVeltGrid::ScrollMessage(plat::TMessage& Message) {
  if (!HandleAllocated()) return false;
  const int Code = Message.WParam == static_cast<plat::WPARAM>(ScrollSync) ? ScrollSync
                                                                             : static_cast<int>(Message.WParam & 0xFFFF);
  const bool V = FScroll->FKind == plat::SB_VERT;
  const bool Invoice = FGridType == gtInvoice;

  if (Code == plat::SB_THUMBTRACK) {
    if (Invoice) {
      // Live tracking only while the bar counts fewer than 5000 rows
      // (columns).
      if ((V ? FRows : FCols) >= InvoiceTrackLimit) return false;
      SetPosition(FScroll->ThumbPosition(Message), FScroll->FKind);
      return true;
    }
    if (!(V ? FPointer->FVertTracking : FPointer->FHorzTracking)) return false;
  }
  if (Code == plat::SB_BOTTOM) {
    if (FScroll->ScrollAtEnd()) return true;
    int R = RealRange(FScroll->FKind);
    FScroll->ScrollSetForward(Invoice ? R : FScroll->ScrollSnap(R, true));
    return true;
  }

  int Line = 0, Page = 0;
  if (Code >= plat::SB_LINEUP && Code <= plat::SB_PAGEDOWN) {
    bool Up = Code == plat::SB_LINEUP || Code == plat::SB_PAGEUP;
    if (Code == plat::SB_LINEUP || Code == plat::SB_LINEDOWN)
      Line = Up ? (V ? GetUpRowHeight() : GetUpColWidth()) : (V ? GetNextRowHeight() : GetNextColWidth());
    else
      Page = Up ? (V ? GetUp18RowHeight() : GetUp18ColWidth()) : (V ? GetNext18RowHeight() : GetNext18ColWidth());
    if (Invoice) {
      if (Line < 1) Line = InvoiceStep;
      if (Page < 1) Page = InvoiceStep;
    }
  }

  switch (Code) {
    case plat::SB_LINEUP:
    case plat::SB_PAGEUP:
      SetPosition(Position(FScroll->FKind) - (Code == plat::SB_LINEUP ? Line : Page), FScroll->FKind);
      CheckScroll();
      break;
    case plat::SB_LINEDOWN:
      if (!FScroll->ScrollAtEnd()) FScroll->ScrollSetForward(Position(FScroll->FKind) + Line);
      break;
    case plat::SB_PAGEDOWN:
      if (!FScroll->ScrollAtEnd()) {
        int P = Position(FScroll->FKind) + Page;
        int R = RealRange(FScroll->FKind);
        if (P > R) {
          P = R;
          if (!Invoice) P = FScroll->ScrollSnap(P, true);
        }
        FScroll->ScrollSetForward(P);
      }
      break;
    case plat::SB_TOP:
      SetPosition(0, FScroll->FKind);
      break;
    case plat::SB_ENDSCROLL:
      FScroll->FUpdateShowCell = true;
      break;
    case plat::SB_THUMBPOSITION:
    case plat::SB_THUMBTRACK:
    case ScrollSync: {
      int Current = Position(FScroll->FKind);
      // A thumb never lies past the range; a message that says so is
      // clamped rather than allowed to stretch the range.
      int P = Code == ScrollSync ? Current : std::clamp(FScroll->ThumbPosition(Message), 0, RealRange(FScroll->FKind));
      if (P > Current && FScroll->ScrollAtEnd()) break;
      FScroll->ScrollSetForward(Invoice ? P : FScroll->ScrollSnap(P, P == RealRange(FScroll->FKind)));
      break;
    }
    default:
      break;
  }
  return true;
}

bool TCustomVeltGrid::GetUpdateShowCell() const { return FScroll->FUpdateShowCell; }

}  // namespace velt
