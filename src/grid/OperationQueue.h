#pragma once
// TOperationQueue: what the grid holds back until its users' handlers are
// off the stack (grid/GridEvents.h states the rule): the editors retired
// while one of their own members may still run, the depth of the open
// operation scopes and the structure edits that handlers asked for inside
// them. The grid owns it and forwards its event members here; its
// operation scopes open and close it. The grid hands it out by Queue(),
// and the services queue their edits and after-events here directly.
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
// RefuseInOperation (GridEvents.h).

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/windows/Messages.h"

namespace plat {
class TWinControl;
}  // namespace plat

namespace velt {

class TCellInfo;
class TCustomVeltGrid;
class TEventToken;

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
  // A whole rebuild of the grid (a load, Clear), queued like Defer: the
  // edits queued after it, until it has run, name positions (the rows the
  // handler sees now are not the ones it means once the rebuild ran).
  bool DeferRebuild(std::function<void()> Edit);
  bool RebuildWaiting() const { return FRebuildsWaiting > 0; }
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
  // True while a structure edit asked for now would be queued naming its
  // rows and columns by identity (no rebuild of the grid waits before it).
  bool QueuingEdits() const { return Queuing() && !RebuildWaiting(); }
  // An event reporting a finished operation (GridEvents.h, rule 5): raised
  // at once outside an operation, else after the outermost scope ended.
  void RaiseAfter(std::function<void()> Event);
  // Raises EGridBusy, the grid unchanged, while an operation is open: What
  // would rebuild the grid under it (GridEvents.h, rule 6).
  void RefuseInOperation(const char16_t* What) const;
  // The cell object at (ARow, ACol) after a handler ran: nil when the grid
  // went, is going, or the position has left the grid; never creates.
  TCellInfo* CellAfterEvent(const TEventToken& Token, int ARow, int ACol);

  // ---- Identities of rows and columns that queued edits name them by
  // (GridEvents.h, rule 4): 0 outside the grid; -1 for one that has gone ----
  std::uint32_t RowIdentity(int ARow);
  int RowOfIdentity(std::uint32_t Id) const;
  std::uint32_t ColIdentity(int ACol) const;
  int ColOfIdentity(std::uint32_t Id) const;
  void ForgetRowIdentities();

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

  // ---- Keys typed ahead (GridEvents.h rule 8, TKeyStep) ----
  void EnterKeyStep() {
    ++FKeySteps;
    FExpecting = false;  // a kept key's message comes right after its first form, or never
  }
  // False when the step was not the outermost, or a posted opening of the
  // editor is still to come: the waiting keys are not run yet.
  bool LeaveKeyStep() { return --FKeySteps == 0 && !FShowEditorPending; }
  // A key's step posted the editor's opening: the keys wait for it.
  void ExpectShowEditor() { FShowEditorPending = true; }
  void ShowEditorArrived() { FShowEditorPending = false; }
  // A keyboard message from the queue: true when it waits (and is kept).
  bool HoldKey(plat::TMessage& Message);
  // Handles the waiting keys in order, each by the window that has the
  // focus, while no step runs.
  void RunWaitingKeys();
  bool KeysWaiting() const { return !FWaitingKeys.empty(); }

 private:
  TCustomVeltGrid& FGrid;
  std::vector<plat::TWinControl*> FRetiredEditors;
  int FScopeDepth = 0;
  int FOwnEdits = 0;  // RunOwnEdit calls under way
  int FEditorCalls = 0;  // editors' messages and timers under way
  // A run holds the open editor's place; the editor is being opened again.
  bool FHoldingPlace = false;
  bool FReopening = false;
  int FRebuildsWaiting = 0;  // queued rebuilds not yet run
  int FRunningJobs = 0;  // queued jobs under way (a job never runs the queue)
  // Rule 8: the key steps under way, a posted opening of the editor still
  // to come, the queued key whose translated message is to be kept next,
  // and the keys that wait.
  struct TWaitingKey {
    plat::UINT Msg = 0;
    plat::WPARAM WParam = 0;
    plat::LPARAM LParam = 0;
    plat::DWORD Time = 0;
    plat::TPoint Pt;
    // The keyboard state as the key came (the modifiers held for it).
    std::array<plat::BYTE, 256> State{};
  };
  int FKeySteps = 0;
  bool FShowEditorPending = false;
  bool FRunningKeys = false;
  bool FExpecting = false;
  TWaitingKey FExpected;
  std::deque<TWaitingKey> FWaitingKeys;
  // The queued edits and after-events, in the order they run.
  std::vector<std::function<void()>> FWaiting;
  // While a queued job runs, the place its own queued jobs go (right after
  // those it queued before); -1 outside a run.
  int FInsertAt = -1;
  void Push(std::function<void()> Job);
};

}  // namespace velt
