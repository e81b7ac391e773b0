#pragma once
// TOperationQueue: what the grid holds back until its users' handlers are
// off the stack (grid/GridEvents.h states the rule): the editors retired
// while one of their own members may still run, the depth of the open
// operation scopes and the structure edits that handlers asked for inside
// them. The grid owns it and forwards its event members here; its
// operation scopes open and close it.

#include <functional>
#include <vector>

namespace plat {
class TWinControl;
}  // namespace plat

namespace velt {

class TCustomVeltGrid;

class TOperationQueue {
 public:
  explicit TOperationQueue(TCustomVeltGrid& Grid) : FGrid(Grid) {}
  TOperationQueue(const TOperationQueue&) = delete;
  TOperationQueue& operator=(const TOperationQueue&) = delete;

  // Hides Editor and frees it after the current message (an editor is never
  // freed under its own members); the grid frees those left at its end.
  void RetireEditor(plat::TWinControl* Editor);
  // A structure edit asked for inside an operation (TOperationScope): Edit
  // is queued to run when the outermost scope ends and the call returns
  // true; otherwise false and the caller goes on at once.
  bool Defer(std::function<void()> Edit);
  // True while an operation scope is open.
  bool InOperation() const { return FScopeDepth > 0; }
  // Runs Edit at once, scope or not: a structure edit that is the grid's
  // own answer to an outside change (a data set opened under it), not a
  // handler's request. False when the grid went meanwhile.
  bool RunOwnEdit(const std::function<void()>& Edit);

  // ---- Operation scopes (GridEvents.cpp) ----
  void Open() { ++FScopeDepth; }
  // Closes a scope; true when it was the outermost and edits wait.
  bool Close() { return --FScopeDepth == 0 && !FDeferredEdits.empty(); }
  // Frees the retired editors and runs the queued structure edits.
  void RunDeferred();
  // Runs the queued structure edits in order while no scope is open.
  void RunQueuedEdits();
  // Asks for RunDeferred after the current message.
  void PostDeferred();

 private:
  TCustomVeltGrid& FGrid;
  std::vector<plat::TWinControl*> FRetiredEditors;
  int FScopeDepth = 0;
  int FOwnEdits = 0;  // RunOwnEdit calls under way
  std::vector<std::function<void()>> FDeferredEdits;
};

}  // namespace velt
