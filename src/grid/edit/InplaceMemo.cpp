/*
 * Switches off the plain memo's 3D look, tab stop and double buffering, and fills the memo editor
 * with its bound cell's edit text.
 */
#include "grid/edit/InplaceMemo.h"

#include "grid/CellInfo.h"
#include "grid/VeltGrid.h"

namespace velt {

TBaseMemo::TBaseMemo(plat::TComponent* AOwner) : plat::TCustomMemo(AOwner) {
  SetParentCtl3D(false);
  SetCtl3D(false);
  SetTabStop(false);
  SetDoubleBuffered(false);
}

void TInplaceMemo::UpdateContents() {
  TCellInfo* Cell = inplace::BoundCell(FGrid, FRow, FCol);
  if (!Cell) return;
  TOperationScope Scope(*FGrid);
  const plat::UnicodeString Text = FGrid->GetEditText(Cell, Cell->GetText());
  // The grid is checked again because GetEditText ran in between.
  if (Scope.GridAlive()) SetText(Text);
}

}  // namespace velt
