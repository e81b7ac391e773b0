// The grid's door to the Cell Designer, which lives above the grid and
// installs itself here.
#include "grid/VeltGrid.h"

namespace velt {

namespace {
TCustomVeltGrid::TDesignCellsHook& DesignHook() {
  static TCustomVeltGrid::TDesignCellsHook Hook;
  return Hook;
}
}  // namespace

void TCustomVeltGrid::SetDesignCellsHook(TDesignCellsHook Hook) { DesignHook() = std::move(Hook); }

bool TCustomVeltGrid::DesignCells(bool InternalDesign, const plat::UnicodeString& FileName) {
  if (!DesignHook()) throw plat::EInvalidOperation(u"No Cell Designer is installed");
  // A copy: the designer may remove the hook while it runs.
  const TDesignCellsHook Hook = DesignHook();
  return Hook(this, InternalDesign, FileName);
}

}  // namespace velt
