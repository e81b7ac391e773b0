#pragma once
// TOperationQueue: what the grid holds back until its users' handlers are
// off the stack (grid/GridEvents.h states the rule): the editors retired
// while one of their own members may still run, the depth of the open
// operation scopes and the structure edits that handlers asked for inside
// them. The grid owns it and forwards its event members here; its
// operation scopes open and close it.
//
// What waits, and in which order, when the outermost scope ends: the
// structure edits handlers asked for and the after-events (OnAfterEdit,
// OnSorted, OnFiltered, OnAfterEnterCell), in the order asked. An
// operation's handlers run before its end, so its after-event comes after
// their edits: its handler sees the grid as the operation and the queued
// edits left it, and its own structure edits apply at once. Each queued
// edit names its rows and columns by identity (TRowAxis::Identity,
// TVeltColumn::Identity): it acts on the rows the handler named wherever
// the operation or the edits before it moved them, and does nothing for a
// named row that has gone. What a queued job itself queues (a queued sort's
// OnSorted, its handlers' edits) runs right after it, before the jobs that
// waited behind it.
// Operations that rebuild the grid never half-queue: see
// TCustomVeltGrid::RefuseInOperation (GridEvents.h).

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
  // An event that reports a finished operation: queued to run after the
  // outermost scope ended and its structure edits ran, and true; otherwise
  // false and the caller raises it at once.
  bool DeferAfter(std::function<void()> Event);
  // True while an operation scope is open (a grid's own edit included:
  // RunOwnEdit).
  bool InOperation() const { return FScopeDepth > 0; }
  // True while a handler's structure edit would be queued.
  bool Queuing() const { return FScopeDepth > 0 && FOwnEdits == 0; }
  // Runs Edit at once, scope or not: a structure edit that is the grid's
  // own answer to an outside change (a data set opened under it), not a
  // handler's request. False when the grid went meanwhile.
  bool RunOwnEdit(const std::function<void()>& Edit);

  // ---- Editor calls (TEditorCall) ----
  // An editor's message or timer is under way: no retired editor is freed
  // until the last such call has returned (its end asks for the work).
  void EnterEditorCall() { ++FEditorCalls; }
  void LeaveEditorCall() {
    if (--FEditorCalls == 0 && !FRetiredEditors.empty()) PostDeferred();
  }

  // ---- Operation scopes (OperationQueue.cpp) ----
  void Open() { ++FScopeDepth; }
  // Closes a scope; true when it was the outermost and edits wait.
  bool Close() { return --FScopeDepth == 0 && Waiting(); }
  bool Waiting() const { return !FWaiting.empty(); }
  // Frees the retired editors and runs the queued structure edits.
  void RunDeferred();
  // Runs the queued structure edits in order, then the after-events, while
  // no scope is open; the rows named by identity are forgotten once the
  // queue is empty.
  void RunQueuedEdits();
  // The loop of RunQueuedEdits, without the editor's following.
  void RunJobs();
  // Asks for RunDeferred after the current message.
  void PostDeferred();

 private:
  TCustomVeltGrid& FGrid;
  std::vector<plat::TWinControl*> FRetiredEditors;
  int FScopeDepth = 0;
  int FOwnEdits = 0;  // RunOwnEdit calls under way
  int FEditorCalls = 0;  // editors' messages and timers under way
  // A run holds the open editor's place; the editor is being opened again.
  bool FHoldingPlace = false;
  bool FReopening = false;
  // The queued edits and after-events, in the order they run.
  std::vector<std::function<void()>> FWaiting;
  // While a queued job runs, the place its own queued jobs go (right after
  // those it queued before); -1 outside a run.
  int FInsertAt = -1;
  void Push(std::function<void()> Job);
};

}  // namespace velt
