// The grid's side of users' events: re-reading a cell after a handler,
// retiring editors, and structure edits that wait for the end of an
// operation (grid/GridEvents.h states the rule; the queue is
// OperationQueue.h).

#include "grid/OperationQueue.h"

#include <exception>

#include "grid/GridAxis.h"
#include "grid/GridEvents.h"
#include "grid/VeltColumn.h"
#include "grid/VeltGrid.h"
#include "grid/edit/EditSession.h"
#include "platform/windows/Forms.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/WinApi.h"

namespace velt {

TCellInfo* TOperationQueue::CellAfterEvent(const TEventToken& Token, int ARow, int ACol) {
  if (!Token.GridAlive() || FGrid.GetDestroying() || FGrid.ErrorRowCol(ARow, ACol)) return nullptr;
  return FGrid.PeekCell(ARow, ACol);
}

// ---- The queue ----

void TOperationQueue::RetireEditor(plat::TWinControl* Editor) {
  if (!Editor) return;
  if (Editor->HandleAllocated()) plat::ShowWindow(Editor->GetHandle(), plat::SW_HIDE);
  FRetiredEditors.push_back(Editor);
  PostDeferred();
}

void TOperationQueue::Push(std::function<void()> Job) {
  if (FInsertAt < 0 || FInsertAt > static_cast<int>(FWaiting.size())) {
    FWaiting.push_back(std::move(Job));
    return;
  }
  FWaiting.insert(FWaiting.begin() + FInsertAt, std::move(Job));
  ++FInsertAt;
}

bool TOperationQueue::Defer(std::function<void()> Edit) {
  if (FScopeDepth == 0 || FOwnEdits > 0) return false;
  Push(std::move(Edit));
  return true;
}

bool TOperationQueue::DeferRebuild(std::function<void()> Edit) {
  if (FScopeDepth == 0 || FOwnEdits > 0) return false;
  // Until it runs, the rows and columns of the grid as it stands now are
  // not the ones the edits queued after it mean.
  ++FRebuildsWaiting;
  Push([this, Edit = std::move(Edit)] {
    --FRebuildsWaiting;
    Edit();
  });
  return true;
}

bool TOperationQueue::DeferAfter(std::function<void()> Event) {
  if (FScopeDepth == 0) return false;
  Push(std::move(Event));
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

// ---- Keys typed ahead (rule 8) ----

bool TOperationQueue::HoldKey(plat::TMessage& Message) {
  const plat::UINT Msg = Message.Msg;
  if (Msg >= plat::CN_BASE + plat::WM_KEYFIRST && Msg <= plat::CN_BASE + plat::WM_KEYLAST) {
    // The application hands a queued key to its control in this form first.
    // While a step runs (or keys wait for one) the key is not the control's
    // yet: "not handled", so the application translates it as usual, and
    // the message itself is kept when it follows.
    if (FKeySteps == 0 && !FShowEditorPending && (FWaitingKeys.empty() || FRunningKeys)) return false;
    FExpecting = true;
    FExpected = TWaitingKey{};
    FExpected.Msg = Msg - plat::CN_BASE;
    FExpected.WParam = Message.WParam;
    FExpected.LParam = Message.LParam;
    Message.Result = 0;
    return true;
  }
  if (!FExpecting || Msg != FExpected.Msg || Message.WParam != FExpected.WParam || Message.LParam != FExpected.LParam)
    return false;
  FExpecting = false;
  TWaitingKey Key = FExpected;
  Key.Time = plat::GetMessageTime();
  Key.Pt = plat::GetMessagePos();
  plat::GetKeyboardState(Key.State.data());
  FWaitingKeys.push_back(Key);
  Message.Result = 0;
  return true;
}

void TOperationQueue::RunWaitingKeys() {
  if (FKeySteps > 0 || FShowEditorPending || FRunningKeys || FWaitingKeys.empty()) return;
  // Each key may free the grid, and this queue with it.
  const TEventToken Token = FGrid.EventToken();
  FRunningKeys = true;
  try {
    while (FKeySteps == 0 && !FShowEditorPending && !FWaitingKeys.empty()) {
      const TWaitingKey Key = FWaitingKeys.front();
      FWaitingKeys.pop_front();
      // As a key typed ahead: to the window that has the focus now, through
      // its control's own handling first, then its window procedure (it
      // was translated when it came).
      plat::MSG M{};
      M.hwnd = plat::GetFocus();
      M.message = Key.Msg;
      M.wParam = Key.WParam;
      M.lParam = Key.LParam;
      M.time = Key.Time;
      M.pt = Key.Pt;
      if (!M.hwnd) continue;
      // Its handlers read the modifiers held for it; once it is done the
      // state is the latest again, unless newer keys came meanwhile.
      std::array<plat::BYTE, 256> Latest{}, After{};
      plat::GetKeyboardState(Latest.data());
      plat::SetKeyboardState(Key.State.data());
      struct TRestore {
        const std::array<plat::BYTE, 256>& Latest;
        const std::array<plat::BYTE, 256>& Was;
        std::array<plat::BYTE, 256>& After;
        ~TRestore() {
          plat::GetKeyboardState(After.data());
          if (After == Was) plat::SetKeyboardState(Latest.data());
        }
      } Restore{Latest, Key.State, After};
      plat::HWND Wnd = plat::GetCapture();
      if (!Wnd) Wnd = M.hwnd;
      const bool Handled =
          plat::FindControl(Wnd) && plat::SendMessage(Wnd, plat::CN_BASE + M.message, M.wParam, M.lParam) != 0;
      if (!Token.GridAlive()) return;
      if (!Handled) plat::DispatchMessage(&M);
      if (!Token.GridAlive()) return;
    }
  } catch (...) {
    if (Token.GridAlive()) {
      FRunningKeys = false;
      if (!FWaitingKeys.empty()) PostDeferred();
    }
    throw;
  }
  FRunningKeys = false;
}

void TOperationQueue::RunDeferred() {
  // A nested message loop inside an editor's call (a handler pumping
  // messages from the spin step, the pick, the commit) leaves the retired
  // editors alone: the call's end asks for this work again.
  if (FEditorCalls == 0) {
    std::vector<plat::TWinControl*> Retired;
    Retired.swap(FRetiredEditors);
    for (plat::TWinControl* E : Retired) delete E;
  }
  const TEventToken Token = FGrid.EventToken();
  RunQueuedEdits();
  // Keys left waiting by a step that ended by an exception.
  if (Token.GridAlive()) RunWaitingKeys();
}

void TOperationQueue::RunQueuedEdits() {
  const TEventToken Token = FGrid.EventToken();
  // The open editor follows its cell through the edits: a sort, a move or
  // an insert commits it, and it opens again on the cell it was typing
  // into when the current cell is still there. An editor opened again
  // raises its own handlers; edits they queue run without opening it once
  // more (a handler that sorts on every open would be an endless loop).
  if (FRunningJobs > 0) return;  // the running job's run goes on after it
  if (FHoldingPlace || FReopening || FScopeDepth > 0 || !Waiting()) return RunJobs();
  FHoldingPlace = true;
  TEditSession::TPlace Place;
  try {
    Place = FGrid.EditSession().HoldPlace();
    RunJobs();
  } catch (...) {
    if (Token.GridAlive()) {
      FHoldingPlace = false;
      FGrid.EditSession().DropPlace(Place);
    }
    throw;
  }
  if (!Token.GridAlive()) return;
  FHoldingPlace = false;
  FReopening = true;
  try {
    if (!FGrid.EditSession().ReopenAt(Place)) return;
  } catch (...) {
    if (Token.GridAlive()) FReopening = false;
    throw;
  }
  FReopening = false;
  if (FScopeDepth == 0 && Waiting()) RunJobs();
  if (FScopeDepth == 0 && !Waiting()) ForgetRowIdentities();
}

void TOperationQueue::RunJobs() {
  const TEventToken Token = FGrid.EventToken();
  // In order; a job may raise events that queue more (inside its own
  // scope): those go right after it. One that frees the grid frees this
  // queue. A job runs whole: the scopes it opens and closes (a load stores
  // every cell through one) leave what waits to this loop, which takes it
  // once the job has returned.
  if (FRunningJobs > 0) return;
  while (Token.GridAlive() && FScopeDepth == 0 && Waiting()) {
    std::function<void()> Job = std::move(FWaiting.front());
    FWaiting.erase(FWaiting.begin());
    // The enclosing job's place moves up with the job taken from before it.
    const int Outer = FInsertAt > 0 ? FInsertAt - 1 : FInsertAt;
    FInsertAt = 0;
    ++FRunningJobs;
    try {
      Job();
    } catch (...) {
      if (!Token.GridAlive()) throw;
      --FRunningJobs;
      FInsertAt = Outer;
      if (Waiting()) PostDeferred();
      throw;
    }
    if (!Token.GridAlive()) return;
    --FRunningJobs;
    FInsertAt = Outer;
  }
  if (Token.GridAlive() && FScopeDepth == 0 && !Waiting()) ForgetRowIdentities();
}

// ---- After-events, refusals and identities ----

void TOperationQueue::RaiseAfter(std::function<void()> Event) {
  if (!DeferAfter(Event)) Event();
}

void TOperationQueue::RefuseInOperation(const char16_t* What) const {
  if (InOperation())
    throw EGridBusy(plat::UnicodeString(What) + u" is refused while the grid runs another operation");
}

std::uint32_t TOperationQueue::RowIdentity(int ARow) { return FGrid.RowAxis().Identity(ARow); }
int TOperationQueue::RowOfIdentity(std::uint32_t Id) const { return FGrid.RowAxis().RowOfIdentity(Id); }
void TOperationQueue::ForgetRowIdentities() { FGrid.RowAxis().ForgetIdentities(); }

std::uint32_t TOperationQueue::ColIdentity(int ACol) const {
  const TVeltColumn* Column = FGrid.Columns(ACol);
  return Column ? Column->Identity() : 0;
}

int TOperationQueue::ColOfIdentity(std::uint32_t Id) const {
  for (int C = 0; Id != 0 && C < FGrid.GetCols(); ++C)
    if (FGrid.Columns(C) && FGrid.Columns(C)->Identity() == Id) return C;
  return -1;
}

// ---- Editor calls ----

TEditorCall::TEditorCall(TCustomVeltGrid* Grid) : FGrid(Grid), FToken(Grid ? Grid->EventToken() : TEventToken(nullptr)) {
  if (FGrid) FGrid->FQueue->EnterEditorCall();
}

TEditorCall::~TEditorCall() {
  if (FGrid && FToken.GridAlive()) FGrid->FQueue->LeaveEditorCall();
}

// ---- Key steps (rule 8) ----

bool TKeyStep::IsStep(plat::UINT Msg) {
  return (Msg >= plat::WM_KEYFIRST && Msg <= plat::WM_KEYLAST) ||
         (Msg >= plat::CN_BASE + plat::WM_KEYFIRST && Msg <= plat::CN_BASE + plat::WM_KEYLAST);
}

bool TKeyStep::Waits(TCustomVeltGrid* Grid, plat::TMessage& Message) {
  return Grid && !Grid->FDestroying && Grid->FQueue->HoldKey(Message);
}

TKeyStep::TKeyStep(TCustomVeltGrid* Grid)
    : FGrid(Grid), FToken(Grid ? Grid->EventToken() : TEventToken(nullptr)), FExceptions(std::uncaught_exceptions()) {
  if (FGrid) FGrid->FQueue->EnterKeyStep();
}

TKeyStep::~TKeyStep() noexcept(false) {
  if (!FGrid || !FToken.GridAlive()) return;
  TOperationQueue& Queue = *FGrid->FQueue;
  if (!Queue.LeaveKeyStep() || !Queue.KeysWaiting()) return;
  // A step left by an exception runs nothing: the keys wait for the end of
  // the current message.
  if (std::uncaught_exceptions() > FExceptions) {
    Queue.PostDeferred();
    return;
  }
  Queue.RunWaitingKeys();
}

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
