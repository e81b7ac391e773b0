// The grid's side of users' events: re-reading a cell after a handler,
// retiring editors, and structure edits that wait for the end of an
// operation (grid/GridEvents.h states the rule; the queue is
// OperationQueue.h).

#include "grid/GridEvents.h"

#include <exception>

#include "grid/OperationQueue.h"
#include "grid/VeltGrid.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace velt {

TCellInfo* TCustomVeltGrid::CellAfterEvent(const TEventToken& Token, int ARow, int ACol) {
  if (!Token.GridAlive() || FDestroying || ErrorRowCol(ARow, ACol)) return nullptr;
  return PeekCell(ARow, ACol);
}

// ---- The queue ----

void TOperationQueue::RetireEditor(plat::TWinControl* Editor) {
  if (!Editor) return;
  if (Editor->HandleAllocated()) plat::ShowWindow(Editor->GetHandle(), plat::SW_HIDE);
  FRetiredEditors.push_back(Editor);
  PostDeferred();
}

bool TOperationQueue::Defer(std::function<void()> Edit) {
  if (FScopeDepth == 0 || FOwnEdits > 0) return false;
  FDeferredEdits.push_back(std::move(Edit));
  return true;
}

bool TOperationQueue::RunOwnEdit(const std::function<void()>& Edit) {
  // Edit may free the grid, and this queue with it.
  const TEventToken Token = FGrid.EventToken();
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

void TOperationQueue::PostDeferred() {
  if (FGrid.HandleAllocated()) plat::PostMessage(FGrid.GetHandle(), WM_GRIDDEFERRED, 0, 0);
}

void TOperationQueue::RunDeferred() {
  std::vector<plat::TWinControl*> Retired;
  Retired.swap(FRetiredEditors);
  for (plat::TWinControl* E : Retired) delete E;
  RunQueuedEdits();
}

void TOperationQueue::RunQueuedEdits() {
  const TEventToken Token = FGrid.EventToken();
  // An edit may raise events that queue more (inside its own scope): those
  // run in turn, after it. An edit that frees the grid frees this queue.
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

// ---- The grid's event members ----

void TCustomVeltGrid::RetireEditor(plat::TWinControl* Editor) { FQueue->RetireEditor(Editor); }
bool TCustomVeltGrid::DeferInOperation(std::function<void()> Edit) { return FQueue->Defer(std::move(Edit)); }
bool TCustomVeltGrid::InOperation() const { return FQueue->InOperation(); }
bool TCustomVeltGrid::RunOwnEdit(const std::function<void()>& Edit) { return FQueue->RunOwnEdit(Edit); }

// ---- Operation scopes ----

TOperationScope::TOperationScope(TCustomVeltGrid& Grid, TQueueEnd End)
    : FGrid(Grid), FToken(Grid.EventToken()), FExceptions(std::uncaught_exceptions()), FEnd(End) {
  FGrid.FQueue->Open();
}

TOperationScope::~TOperationScope() noexcept(false) {
  if (!FToken.GridAlive()) return;
  TOperationQueue& Queue = *FGrid.FQueue;
  if (!Queue.Close()) return;
  if (std::uncaught_exceptions() > FExceptions || (FEnd == RunAfterMessage && FGrid.HandleAllocated())) {
    Queue.PostDeferred();
    return;
  }
  // A grid without a window gets no message (a grid printed without a
  // form): what waited runs now.
  Queue.RunQueuedEdits();
}

}  // namespace velt
