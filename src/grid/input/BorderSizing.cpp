// Sizing rows and columns by their borders: the state of the drag, the
// dotted XOR line that follows the pointer, the size hint panel with its
// width and height texts, and the size set on release. The mouse handlers of
// the grid and of its heading panels drive the drag; a move only moves the
// line and the hint, the release sets the size.

#include <algorithm>

#include "foundation/Veltconsts.h"
#include "grid/VeltGrid.h"
#include "grid/SheetGeometry.h"
#include "grid/input/GridPointer.h"
#include "grid/GridAxis.h"
#include "grid/VeltColumn.h"
#include "grid/input/HintPanel.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::TPoint;
using plat::UnicodeString;

void TGridPointer::CheckHintPanel() {
  if (FHintPanel) return;
  // The grid owns the panel either way, so that it is freed with the grid;
  // FOwnerHintPanel tells which parent it was given.
  FHintPanel = new THintPanel(&G);
  FHintPanel->FreeNotification(&G);
  if (plat::HWND Foreign = G.GetParentWindow()) {
    FOwnerHintPanel = false;
    FHintPanel->SetParentWindow(Foreign);
  } else {
    FOwnerHintPanel = true;
    if (plat::TCustomForm* Form = plat::GetParentForm(&G)) FHintPanel->SetParent(Form);
  }
}

void TGridPointer::HintPanelGone(plat::TComponent* AComponent) {
  if (FHintPanel && AComponent == FHintPanel) FHintPanel = nullptr;
}

namespace {

UnicodeString SizeInfo(TUnitType Unit, const UnicodeString& Label, int Pixels, double Millimetres, double Inches) {
  switch (Unit) {
    case utMillimeter:
      return plat::Format(u"%s%.2f %s (%d %s)", {Label, Millimetres, SMillimeterLabel(), Pixels, SPixelLabel()});
    case utInch:
      return plat::Format(u"%s%.2f %s (%d %s)", {Label, Inches, SInchLabel(), Pixels, SPixelLabel()});
    default:
      return plat::Format(u"%s%d %s", {Label, Pixels, SPixelLabel()});
  }
}

}  // namespace

UnicodeString TGridPointer::WidthInfo(int Pixels) const {
  return SizeInfo(G.Geometry().UnitType, SWidthLabel(), Pixels, G.PixelToXmm(Pixels), G.PixelToXInch(Pixels));
}

UnicodeString TGridPointer::HeightInfo(int Pixels) const {
  return SizeInfo(G.Geometry().UnitType, SHeightLabel(), Pixels, G.PixelToYmm(Pixels), G.PixelToYInch(Pixels));
}

// The size the drag starts from: what the row or column shows now (0 while
// hidden).
int TGridPointer::SizingBase() const {
  if (State == gsColSizing && !G.ErrorCol(FMovingCol)) return G.Columns(FMovingCol)->GetWidth();
  if (State == gsRowSizing && !G.ErrorRow(FMovingRow)) return G.RowAxis().Height(FMovingRow);
  return 0;
}

// The dotted line of the drag at Pos (x for columns, y for rows); drawn
// twice at one place it is gone.
void TGridPointer::SizingLine(int Pos) {
  if (!G.HandleAllocated() || Pos == -1) return;
  if (State == gsColSizing)
    G.DrawMovingLine(TPoint(Pos, G.GetTopMargin() + G.GetTopOff()),
                     TPoint(Pos, G.Geometry().GridHeight - G.GetShadowWidth() - G.GetBottomMargin() + G.GetTopOff()));
  else if (State == gsRowSizing)
    G.DrawMovingLine(TPoint(G.GetLeftMargin() + G.GetLeftOff(), Pos),
                     TPoint(G.Geometry().GridWidth - G.GetShadowWidth() - G.GetRightMargin() + G.GetLeftOff(), Pos));
}

void TGridPointer::ShowSizeHint(const TPoint& ClientPoint, const UnicodeString& Text) {
  CheckHintPanel();
  TPoint P = G.ClientToScreen(ClientPoint);
  if (plat::HWND Foreign = FHintPanel->GetParentWindow())
    plat::ScreenToClient(Foreign, &P);
  else if (plat::TWinControl* Parent = FHintPanel->GetParent())
    P = Parent->ScreenToClient(P);
  FHintPanel->SetHintPanelText(Text);
  P.Y -= FHintPanel->GetHeight() + 10;
  FHintPanel->ShowHintPanelAt(P, Text);
}

void TGridPointer::BeginSizing(bool IsCol, int Index, const TPoint& P) {
  if (IsCol ? G.ErrorCol(Index) : G.ErrorRow(Index)) return;
  State = IsCol ? gsColSizing : gsRowSizing;
  FMovingCol = IsCol ? Index : -1;
  FMovingRow = IsCol ? -1 : Index;
  FDownPoint = OldPoint = P;
  SizingLine(IsCol ? P.X : P.Y);
  if (G.FOptions.Contains(vgoShowSizeInfo) || FDesigning)
    ShowSizeHint(P, IsCol ? WidthInfo(SizingBase()) : HeightInfo(SizingBase()));
}

void TGridPointer::TrackSizing(int X, int Y) {
  if (State != gsColSizing && State != gsRowSizing) return;
  const bool IsCol = State == gsColSizing;
  SizingLine(IsCol ? OldPoint.X : OldPoint.Y);
  SizingLine(IsCol ? X : Y);
  OldPoint = TPoint(X, Y);
  if (FHintPanel && (G.FOptions.Contains(vgoShowSizeInfo) || FDesigning)) {
    int Size = std::max(0, SizingBase() + (IsCol ? X - FDownPoint.X : Y - FDownPoint.Y));
    FHintPanel->SetHintPanelText(IsCol ? WidthInfo(Size) : HeightInfo(Size));
  }
}

bool TGridPointer::FinishSizing(int X, int Y) {
  if (State != gsColSizing && State != gsRowSizing) return true;
  const bool IsCol = State == gsColSizing;
  SizingLine(IsCol ? OldPoint.X : OldPoint.Y);
  if (FHintPanel) FHintPanel->HideHintPanel();
  if (G.HandleAllocated()) G.GetCanvas()->GetPen()->SetMode(plat::pmCopy);
  const int Size = std::max(0, SizingBase() + (IsCol ? X - FDownPoint.X : Y - FDownPoint.Y));
  const int Index = IsCol ? FMovingCol : FMovingRow;
  FMovingCol = FMovingRow = -1;
  FDownPoint = OldPoint = TPoint(-1, -1);
  State = gsNormal;
  // OnColWidthChanged, OnRowHeightChanged and OnLeftTopChange may delete
  // the grid: the drag then ends here.
  const TEventToken Token = G.EventToken();
  if (IsCol)
    G.SetColWidth(Index, Size);
  else
    G.SetRowHeight(Index, Size);
  if (!Token.GridAlive()) return false;
  G.SelectRow();
  return Token.GridAlive();
}

}  // namespace velt
