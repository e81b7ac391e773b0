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
  // TODO(editing flow): the text through the grid's edit-text events.
  SetText(Cell->GetText());
}

}  // namespace velt
