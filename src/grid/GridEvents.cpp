// The grid's side of users' events: re-reading a cell after a handler,
// retiring editors, and structure edits that wait for the end of an
// operation
// (grid/GridEvents.h states the rule).

#include "grid/GridEvents.h"

#include <exception>

#include "grid/VeltGrid.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace velt {

TCellInfo* TCustomVeltGrid::CellAfterEvent(const TEventToken& Token, int ARow, int ACol) {
  if (!Token.GridAlive() || FDestroying || ErrorRowCol(ARow, ACol)) return nullptr;
  return PeekCell(ARow, ACol);
}

void TCustomVeltGrid::RetireEditor(plat::TWinControl* Editor) {
  if (!Editor) return;
  if (Editor->HandleAllocated()) plat::ShowWindow(Editor->GetHandle(), plat::SW_HIDE);
  FRetiredEditors.push_back(Editor);
  if (HandleAllocated()) plat::PostMessage(GetHandle(), WM_GRIDDEFERRED, 0, 0);
}

bool TCustomVeltGrid::DeferInOperation(std::function<void()> Edit) {
  if (FScopeDepth == 0 || FOwnEdits > 0) return false;
  FDeferredEdits.push_back(std::move(Edit));
  return true;
}

bool TCustomVeltGrid::RunOwnEdit(const std::function<void()>& Edit) {
  const TEventToken Token = EventToken();
  ++FOwnEdits;
  try {
    Edit();
  } catch (...) {
    if (Token.GridAlive()) --FOwnEdits;
    throw;
  }
  if (!Token.GridAlive()) return false;
  --FOwnEdits;
  return true;
}

void TCustomVeltGrid::PostDeferred() {
  if (HandleAllocated()) plat::PostMessage(GetHandle(), WM_GRIDDEFERRED, 0, 0);
}

void TCustomVeltGrid::RunDeferred() {
  std::vector<plat::TWinControl*> Retired;
  Retired.swap(FRetiredEditors);
  for (plat::TWinControl* E : Retired) delete E;
  RunQueuedEdits();
}

void TCustomVeltGrid::RunQueuedEdits() {
  const TEventToken Token = EventToken();
  // An edit may raise events that queue more (inside its own scope): those
  // run in turn, after it.
  while (Token.GridAlive() && FScopeDepth == 0 && !FDeferredEdits.empty()) {
    std::function<void()> Edit = std::move(FDeferredEdits.front());
    FDeferredEdits.erase(FDeferredEdits.begin());
    try {
      Edit();
    } catch (...) {
      if (Token.GridAlive() && !FDeferredEdits.empty()) PostDeferred();
      throw;
    }
  }
}

TOperationScope::TOperationScope(TCustomVeltGrid& Grid, TQueueEnd End)
    : FGrid(Grid), FToken(Grid.EventToken()), FExceptions(std::uncaught_exceptions()), FEnd(End) {
  ++FGrid.FScopeDepth;
}

TOperationScope::~TOperationScope() noexcept(false) {
  if (!FToken.GridAlive()) return;
  if (--FGrid.FScopeDepth > 0 || FGrid.FDeferredEdits.empty()) return;
  if (std::uncaught_exceptions() > FExceptions || (FEnd == RunAfterMessage && FGrid.HandleAllocated())) {
    FGrid.PostDeferred();
    return;
  }
  // A grid without a window gets no message (a grid printed without a
  // form): what waited runs now.
  FGrid.RunQueuedEdits();
}

}  // namespace velt
