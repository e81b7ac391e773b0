// The grid's door to the Cell Designer, which lives above the grid and
// installs itself here.
#include "grid/OperationQueue.h"
#include "grid/VeltGrid.h"

namespace velt {

namespace {
TCustomVeltGrid::TDesignCellsHook& DesignHook() {
  static TCustomVeltGrid::TDesignCellsHook Hook;
  return Hook;
}
}  // namespace

void TCustomVeltGrid::SetDesignCellsHook(TDesignCellsHook Hook) { DesignHook() = std::move(Hook); }

// The Cell Designer on this grid: InternalDesign edits a copy and writes
// it back when the user confirms; otherwise the designer edits the
// document FileName (a missing file starts from a copy of this grid).
// True when the user confirmed. The designer reaches the grid through the
// hook its unit installs; without one EInvalidOperation is raised.
bool TCustomVeltGrid::DesignCells(bool InternalDesign, const plat::UnicodeString& FileName) {
  if (!DesignHook()) throw plat::EInvalidOperation(u"No Cell Designer is installed");
  // Asked for by a handler of a running operation (typing, a commit, a
  // paint), the design's write back would only wait in the queue while the
  // answer said it was done, and would then replace what was typed or read
  // since, and a bound grid's records: it is refused, the grid as it was
  // (GridEvents.h, rule 6).
  Queue().RefuseInOperation(u"DesignCells");
  // A copy: the designer may remove the hook while it runs.
  const TDesignCellsHook Hook = DesignHook();
  return Hook(this, InternalDesign, FileName);
}

}  // namespace velt
