// The package unit: the entry points over the unit table, with the units
// of the layers above the controls entered into the table first.

#include "package/VeltLibPackage.h"

#include "controls/Package.h"
#include "designer/DesignGrid.h"
#include "designer/VeltGridReg.h"

namespace {

// Each unit of the grid, print and designer libraries that has start-up
// work enters its routines here (the grid's own unit enters itself).
void CompleteUnitTable() {
  static const bool Done = [] {
    velt::RegisterUnit("DesignGrid", &velt::DesignGridInitialize, &velt::DesignGridFinalize);
    // EntityStyleForm (the cell-format dialog behind the grid's CellSetting
    // and ColumnSetting) enters itself from its own file.
    return true;
  }();
  (void)Done;
}

// Entered as the library loads (which starts nothing): the library's first
// use, which may come before any Initialize, then starts these units too.
const bool UnitTableCompleted = (CompleteUnitTable(), true);

}  // namespace

extern "C" {

void Initialize(void) {
  CompleteUnitTable();
  velt::Initialize();
}

void Finalize(void) { velt::Finalize(); }

void Register(void) { velt::VeltGridReg::Register(); }

}  // extern "C"
