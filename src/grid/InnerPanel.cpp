#include "grid/InnerPanel.h"

#include "grid/VeltGrid.h"

namespace velt {

TInnerPanel::TInnerPanel(TCustomVeltGrid* Grid, int Kind) : plat::TCustomControl(Grid), FGrid(Grid), FKind(Kind) {}

void TInnerPanel::Invalidate() {
  ++FInvalidateCount;
  plat::TCustomControl::Invalidate();
}

void TInnerPanel::UpdatePanelRect(const plat::TRect& /*Rect*/) { Invalidate(); }

void TInnerPanel::Paint() {
  plat::TCanvas* C = GetCanvas();
  C->GetBrush()->SetColor(FGrid->GetTitleColor());
  C->FillRect(GetClientRect());
}

}  // namespace velt
