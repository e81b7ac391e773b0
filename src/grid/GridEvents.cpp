// The grid's side of users' events: re-reading a cell after a handler,
// retiring editors, and structure edits that wait for the end of a paint
// (grid/GridEvents.h states the rule).

#include "grid/GridEvents.h"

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

bool TCustomVeltGrid::DeferWhilePainting(std::function<void()> Edit) {
  if (FPaintDepth == 0) return false;
  FDeferredEdits.push_back(std::move(Edit));
  if (HandleAllocated()) plat::PostMessage(GetHandle(), WM_GRIDDEFERRED, 0, 0);
  return true;
}

void TCustomVeltGrid::RunDeferred() {
  std::vector<plat::TWinControl*> Retired;
  Retired.swap(FRetiredEditors);
  for (plat::TWinControl* E : Retired) delete E;
  if (FPaintDepth > 0) return;
  const TEventToken Token = EventToken();
  // An edit may raise events that defer more: they run in turn.
  while (Token.GridAlive() && !FDeferredEdits.empty()) {
    std::function<void()> Edit = std::move(FDeferredEdits.front());
    FDeferredEdits.erase(FDeferredEdits.begin());
    Edit();
  }
}

TPaintScope::TPaintScope(TCustomVeltGrid& Grid) : FGrid(Grid), FToken(Grid.EventToken()) { ++FGrid.FPaintDepth; }

TPaintScope::~TPaintScope() {
  if (!FToken.GridAlive()) return;  // freed inside the scope
  if (--FGrid.FPaintDepth > 0 || FGrid.FDeferredEdits.empty()) return;
  // The edits that waited go on a later turn of the loop: a message that
  // came during the scope (a print's loops run between its pages) found the
  // scope standing and left them.
  if (FGrid.HandleAllocated()) {
    plat::PostMessage(FGrid.GetHandle(), WM_GRIDDEFERRED, 0, 0);
    return;
  }
  // A grid without a window gets no message: they run now.
  try {
    FGrid.RunDeferred();
  } catch (...) {
    if (plat::Application) plat::Application->HandleException(&FGrid);
  }
}

}  // namespace velt
