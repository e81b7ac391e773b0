// Update blocks and the invalidation routines every repaint goes through.

#include "grid/SheetGeometry.h"
#include "grid/GridPainter.h"
#include "grid/input/GridScroll.h"
#include "grid/VeltGrid.h"

#include <algorithm>

#include "grid/MergeIndex.h"
#include "grid/objects/AnchoredObjects.h"
#include "platform/gdi/Gdi.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace velt {

namespace {
plat::TRect Grown(const plat::TRect& R, int D) { return plat::TRect(R.Left - D, R.Top - D, R.Right + D, R.Bottom + D); }
plat::TRect Intersection(const plat::TRect& A, const plat::TRect& B) {
  return plat::TRect(std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                     std::min(A.Bottom, B.Bottom));
}
}  // namespace

void TCustomVeltGrid::BeginUpdate() {
  if (GetVisible()) {
    RestoreFocus();
    if (HandleAllocated()) plat::SendMessage(GetHandle(), plat::WM_SETREDRAW, 0, 0);
  }
  ++FUpdateCount;
}

void TCustomVeltGrid::DecUpdateCount() {
  --FUpdateCount;
  if (FUpdateCount == 0) UpdateFormula(false);
}

namespace {
// The count's end and, at the outermost, the recalculation: OnEvaluate and
// the repaint of each formula cell raise handlers, whose structure edits
// wait for the recalculation's end; a handler may free the grid. True when
// the grid stands and the block ended.
template <class End>
bool EndCount(TCustomVeltGrid& G, End&& Count) {
  const TEventToken Token = G.EventToken();
  {
    TOperationScope Scope(G);
    Count();
    if (!Scope.GridAlive()) return false;
  }
  return Token.GridAlive() && G.GetUpdateCount() == 0;
}
}  // namespace

void TCustomVeltGrid::EndUpdate() {
  if (!EndCount(*this, [this] {
        if (FUpdateCount > 0) {
          DecUpdateCount();
        } else {
          FUpdateCount = 0;
          UpdateFormula(false);
        }
      }))
    return;
  UpdateCrossFlag();
  FGeometry->RunDeferredWork(nullptr, true);
}

void TCustomVeltGrid::EndUpdate(const plat::TRect& Rect) {
  const TEventToken Token = EventToken();
  plat::Application->ProcessMessages();
  if (!Token.GridAlive()) return;
  if (!EndCount(*this, [this] {
        if (FUpdateCount > 0) {
          DecUpdateCount();
        } else {
          FUpdateCount = 0;
          UpdateFormula(false);
        }
      }))
    return;
  UpdateCrossFlag();
  FGeometry->RunDeferredWork(&Rect, false);
}

// Closes a block like EndUpdate but requests no formula recalculation and
// leaves the merge-crossing flags alone (document readers).
void TCustomVeltGrid::InternalEndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount < 0) FUpdateCount = 0;
  if (FUpdateCount != 0) return;
  FGeometry->RunDeferredWork(nullptr, true);
}

// Steps 4 to 6 of the outermost end: layout when a row height changed,
// heading panels, then redraw on and the repaint.
void TSheetGeometry::RunDeferredWork(const plat::TRect* Rect, bool EndObjects) {
  ++FDeferredRuns;
  if (IsHeightPending() || IsWidthPending()) {
    if (IsHeightPending()) {
      FGrid.CalTotalWH(1, 0);
      GridHeight = FGrid.GetRowsH(FGrid.FRows - 1) + TopMargin + BottomMargin + FGrid.GetShadowWidth();
    }
    if (IsWidthPending()) GridWidth = FGrid.GetGridWidth();
    const bool Pages = IsWidthPending() && ShowPagesLine;
    ClearPending();
    // OnLeftTopChange deleted the grid
    if (!FGrid.FScroll->UpdateScrollRangeInUpdate() || !FGrid.CalViewRegion()) return;
    if (Pages) FGrid.GetPages();
    FGrid.UpdateControlPos();
  }
  FGrid.UpdateTitlePanelSize();
  if (!FGrid.GetVisible()) return;
  if (FGrid.HandleAllocated()) plat::SendMessage(FGrid.GetHandle(), plat::WM_SETREDRAW, 1, 0);
  FGrid.FObjects->EndUpdate(EndObjects);
  if (Rect && !Rect->IsEmpty())
    FGrid.InvalidateRect(*Rect, false);
  else
    FGrid.Invalidate();
}

void TCustomVeltGrid::InvalidateRect(const plat::TRect& Rect, bool Flag) {
  if (!HandleAllocated()) return;
  RestoreFocus();
  plat::TRect R = Rect.IsEmpty() ? Rect : Grown(Rect, 2);
  InternalUpdate(GetHandle(), &R, Flag);
}

bool TCustomVeltGrid::InternalUpdate(plat::HWND Handle, const plat::TRect* PRect, bool /*Flag*/) {
  const TEventToken Token = EventToken();
  FPainter->Invalidating = true;
  bool Result = false;
  try {
    if (!PRect || PRect->IsEmpty()) {
      plat::InvalidateRect(Handle, nullptr, false);
      Result = true;
    } else {
      plat::TRect Client(0, 0, GetClientWidth(), GetClientHeight());
      plat::TRect R = Intersection(*PRect, Client);
      if (!R.IsEmpty()) {
        plat::InvalidateRect(Handle, &R, false);
        Result = true;
      }
    }
    DrawFocusRect(GetCanvas());
  } catch (...) {
    if (Token.GridAlive()) FPainter->Invalidating = false;
    throw;
  }
  if (Token.GridAlive()) FPainter->Invalidating = false;  // the frame's repaint may free the grid
  return Result;
}

void TCustomVeltGrid::InternalInvalidateRect(plat::HWND Handle, const plat::TRect& Rect, bool Flag) {
  RestoreFocus();
  plat::TRect R = Grown(Rect, 2);
  plat::HDC DC = GetCanvas()->GetHandle();
  plat::DCSaver Keep(DC);
  plat::IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
  InternalUpdate(Handle, &R, Flag);
}

void TCustomVeltGrid::RestoreDraw() {
  for (int I = FMergeCells->GetCount() - 1; I >= 0; --I)
    static_cast<TCellInfo*>(FMergeCells->Get(I))->RestoreNeedDraw();
}

void TCustomVeltGrid::WMPaint(plat::TMessage& Message) {
  if (FUpdateCount > 0) {
    // Validate so the window does not ask again, and paint nothing.
    plat::PAINTSTRUCT PS;
    plat::BeginPaint(GetHandle(), &PS);
    plat::EndPaint(GetHandle(), &PS);
    Message.Result = 0;
    return;
  }
  plat::TCustomControl::Dispatch(Message);
}

}  // namespace velt
