// Scroll messages: a scroll code of the bar in FKind becomes a new bar
// position. Lines and pages step by whole columns (rows); spreadsheet and
// plain grids snap the position so that a column (row) starts exactly at the
// edge of the scrolling area, track the thumb only when asked, and never
// scroll once the last column (row) is fully in view. The caller (WMScroll)
// turns the position into the offset and repaints.

#include <algorithm>

#include "grid/VeltGrid.h"
#include "grid/input/GridPointer.h"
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

int TCustomVeltGrid::ThumbPosition(const plat::TMessage& Message) {
  plat::SCROLLINFO Info{};
  Info.cbSize = sizeof(Info);
  Info.fMask = plat::SIF_TRACKPOS;
  if (plat::GetScrollInfo(GetHandle(), FKind, &Info)) return Info.nTrackPos;
  return static_cast<int>((Message.WParam >> 16) & 0xFFFF);
}

bool TCustomVeltGrid::ScrollAtEnd() {
  if (FGridType == gtInvoice) return false;
  if (FKind == plat::SB_VERT) return GetCellRect(FRows - 1, 0).Bottom <= GetClientHeight();
  return GetCellRect(0, FCols - 1).Right <= GetClientWidth();
}

void TCustomVeltGrid::ScrollSetForward(int Pos) {
  if (FGridType != gtInvoice && Pos > RealRange(FKind)) {
    // Extend the range so that the position reaches Pos instead of being
    // clipped.
    plat::SCROLLINFO Info{};
    Info.cbSize = sizeof(Info);
    Info.fMask = plat::SIF_PAGE;
    plat::GetScrollInfo(GetHandle(), FKind, &Info);
    int Max = Pos + std::max(static_cast<int>(Info.nPage) - 1, 0);
    bool V = FKind == plat::SB_VERT;
    bool Shown = V ? FScrollBars == plat::ssVertical || FScrollBars == plat::ssBoth
                   : FScrollBars == plat::ssHorizontal || FScrollBars == plat::ssBoth;
    if (Shown) plat::SetScrollRange(GetHandle(), FKind, 0, Max, V);
  }
  SetPosition(Pos, FKind);
}

int TCustomVeltGrid::ScrollSnap(int Pos, bool ToEnd) {
  const bool V = FKind == plat::SB_VERT;
  const int Count = V ? FRows : FCols;
  if (Count < 1) return Pos;
  int& Off = V ? FTopOff : FLeftOff;
  const int Saved = Off;
  Off = (V ? FTopSpace : FLeftSpace) - Pos;
  const int Edge = V ? GetTSpace() : GetLSpace();
  const int First = V ? (CheckFixRowCount() ? std::min(FView.FixRowCount(), FRows - 1) : 0)
                      : (CheckFixColCount() ? std::min(FView.FixColCount(), FCols - 1) : 0);
  int I = std::max(InternalFirstCell(Edge, !V, First, -1), 0);
  if (ToEnd && I + 1 < Count) {
    // The rest of the sheet from I on does not fit: start at the next one,
    // so that the last column (row) shows whole.
    int Rest = V ? GetRowsH(FRows - 1) - GetRowsH(I - 1) : GetColsW(FCols - 1) - GetColsW(I - 1);
    if (Rest > (V ? GetClientHeight() : GetClientWidth()) - Edge) ++I;
  }
  plat::TRect R = V ? InternalCellRect(I, 0) : InternalCellRect(0, I);
  Pos += (V ? R.Top : R.Left) - Edge;
  Off = Saved;
  return Pos;
}

bool TCustomVeltGrid::ScrollMessage(plat::TMessage& Message) {
  if (!HandleAllocated()) return false;
  const int Code = Message.WParam == static_cast<plat::WPARAM>(ScrollSync) ? ScrollSync
                                                                             : static_cast<int>(Message.WParam & 0xFFFF);
  const bool V = FKind == plat::SB_VERT;
  const bool Invoice = FGridType == gtInvoice;

  if (Code == plat::SB_THUMBTRACK) {
    if (Invoice) {
      // Live tracking only while the bar counts fewer than 5000 rows
      // (columns).
      if ((V ? FRows : FCols) >= InvoiceTrackLimit) return false;
      SetPosition(ThumbPosition(Message), FKind);
      return true;
    }
    if (!(V ? FPointer->FVertTracking : FPointer->FHorzTracking)) return false;
  }
  if (Code == plat::SB_BOTTOM) {
    if (ScrollAtEnd()) return true;
    int R = RealRange(FKind);
    ScrollSetForward(Invoice ? R : ScrollSnap(R, true));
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
      SetPosition(Position(FKind) - (Code == plat::SB_LINEUP ? Line : Page), FKind);
      CheckScroll();
      break;
    case plat::SB_LINEDOWN:
      if (!ScrollAtEnd()) ScrollSetForward(Position(FKind) + Line);
      break;
    case plat::SB_PAGEDOWN:
      if (!ScrollAtEnd()) {
        int P = Position(FKind) + Page;
        int R = RealRange(FKind);
        if (P > R) {
          P = R;
          if (!Invoice) P = ScrollSnap(P, true);
        }
        ScrollSetForward(P);
      }
      break;
    case plat::SB_TOP:
      SetPosition(0, FKind);
      break;
    case plat::SB_ENDSCROLL:
      FUpdateShowCell = true;
      break;
    case plat::SB_THUMBPOSITION:
    case plat::SB_THUMBTRACK:
    case ScrollSync: {
      int Current = Position(FKind);
      // A thumb never lies past the range; a message that says so is
      // clamped rather than allowed to stretch the range.
      int P = Code == ScrollSync ? Current : std::clamp(ThumbPosition(Message), 0, RealRange(FKind));
      if (P > Current && ScrollAtEnd()) break;
      ScrollSetForward(Invoice ? P : ScrollSnap(P, P == RealRange(FKind)));
      break;
    }
    default:
      break;
  }
  return true;
}

}  // namespace velt
