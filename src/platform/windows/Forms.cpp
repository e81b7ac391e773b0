/*
 * Drives top-level windows, from the message queue to the handlers of each form. TApplication
 * takes a message from the queue, offers it to the hooks and to the key step, and then dispatches
 * it; a form's Dispatch sends what concerns activation, showing, closing, painting and the menu
 * bar to its own methods and leaves the rest to TWinControl. ShowModal runs that same pump in a
 * nested loop until the form has a result. Forms enter the shared Screen list when constructed and
 * leave it when destroyed. User handlers can delete the form that called them, so several methods
 * hold its alive token and test it before touching a member again.
 */
#include "platform/windows/Forms.h"

#include <algorithm>

#include "platform/windows/ControlPaint.h"
#include "platform/windows/Desktop.h"
#include "platform/windows/HintWindow.h"
#include "platform/windows/Menus.h"
#include "platform/windows/ModalState.h"

namespace plat {

namespace {

TScreen* MakeScreen();

TApplication* MakeApplication() {
  // The window system and the screen come first, so that they are still
  // there when the application frees the windows it owns (forms, the hint
  // window) at exit.
  IsWindow(nullptr);
  MakeScreen();
  // Function-local statics are destroyed in the reverse order of their construction. The screen
  // was completed by the call above, so it outlives this object and its destructor.
  static TApplication app(nullptr);
  return &app;
}
TScreen* MakeScreen() {
  static TScreen screen(nullptr);
  return &screen;
}

}  // namespace

// The Screen pointer is still null while this initializer runs, although the screen object already
// exists. The TApplication constructor must therefore not go through Screen.
TApplication* Application = MakeApplication();
TScreen* Screen = MakeScreen();
TMouse* Mouse = [] {
  static TMouse m;
  return &m;
}();

namespace {
TDialogMessageFilter gDialogMessageFilter = nullptr;
}  // namespace

void SetDialogMessageFilter(TDialogMessageFilter Filter) { gDialogMessageFilter = Filter; }

// Call it only from inside a catch block: the bare throw passes on the exception being handled,
// and with none in flight it would end the program.
void ApplicationHandleException(TObject* Sender) {
  if (Application)
    Application->HandleException(Sender);
  else
    throw;
}

void ApplicationControlDestroyed(TControl* Control) {
  if (Application) Application->ControlDestroyed(Control);
}

// Climbs to the topmost parent and accepts it only if it is a form, so a form without a parent
// returns itself and a control on no form gives null. The cast relies on IsFormWindow being true
// for TCustomForm objects only.
TCustomForm* GetParentForm(TControl* Control) {
  if (!Control) return nullptr;
  TControl* c = Control;
  while (c->GetParent()) c = c->GetParent();
  if (c->IsWindowed() && static_cast<TWinControl*>(c)->IsFormWindow()) return static_cast<TCustomForm*>(c);
  return nullptr;
}

// Control must not be null here, because the error text reads its name.
TCustomForm* ValidParentForm(TControl* Control) {
  TCustomForm* f = GetParentForm(Control);
  if (!f) throw EInvalidOperation(u"Control '" + Control->GetName() + u"' has no parent window");
  return f;
}

// The window procedure keeps its own copy of Method, so the caller's function object need not
// outlive the call. With a Method set, every message goes to it and msg.Result is the answer;
// DefWindowProc is not called, so Method has to do any default handling itself.
HWND AllocateHWnd(std::function<void(TMessage&)> Method) {
  return CreateWindowExW(0, u"TPUtilWindow", u"", WS_POPUP, 0, 0, 0, 0, nullptr,
                         [Method](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                           TMessage msg(m, w, l);
                           if (Method) {
                             Method(msg);
                             return msg.Result;
                           }
                           return DefWindowProc(h, m, w, l);
                         });
}

void DeallocateHWnd(HWND Wnd) {
  if (Wnd) DestroyWindow(Wnd);
}

// ============================================================================
// TCustomForm

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>()) {
  FCanvas->SetControl(this);
  FVisible = false;
  FColor = clBtnFace;
  FParentColor = false;
  FParentFont = false;
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  FWidth = 320;
  FHeight = 240;
  // Stays set until AfterConstruction, which runs when the most derived constructor has finished.
  FFormState.Include(fsCreating);
  Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
  Destroying();
  // The menu bar forgets the form (without a frame change now).
  if (FMenu && FMenu->GetForm() == this) FMenu->SetForm(nullptr);
  FMenu = nullptr;
  // FCreated is set by AfterConstruction, so a form that never reached its OnCreate step gets no
  // OnDestroy either. The handler runs while the window and the Screen entry still exist.
  if (FCreated && OnDestroy) {
    try {
      OnDestroy(this);
    } catch (...) {
      // An exception leaving a destructor would end the program, so it is reported here and
      // destruction goes on.
      Application->HandleException(this);
    }
  }
  if (FOleForm) {
    // Moved out first, so that the form no longer offers the object through GetOleFormObject while
    // OnDestroy runs; the local reference keeps it until the call is over.
    auto ole = std::move(FOleForm);
    ole->OnDestroy();
  }
  Screen->RemoveForm(this);
  if (Application && Application->GetMainForm() == this) Application->SetMainForm(nullptr);
  // The canvas lets go of its device context before the window that context belongs to is
  // destroyed.
  FCanvas->FreeHandle();
  if (FHandle) DestroyHandle();
}

// Separate from the constructor because a virtual call made there would not reach an override of
// DoCreate in a derived class.
void TCustomForm::AfterConstruction() {
  FFormState.Exclude(fsCreating);
  if (FCreated) return;
  // Set before DoCreate, so a nested call cannot fire OnCreate twice, and OnDestroy still runs for
  // a form whose OnCreate threw.
  FCreated = true;
  DoCreate();
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TCustomForm::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // Turns the base class's child window into a top-level one without an owner window. The border
  // style then adds its frame: bsSizeToolWin, for example, gets caption, thick frame and system
  // menu here and WS_EX_TOOLWINDOW after the switch.
  Params.Style &= ~(WS_CHILD | WS_CLIPSIBLINGS);
  Params.Style |= WS_CLIPCHILDREN;
  Params.WndParent = nullptr;
  switch (FBorderStyle) {
    case bsNone:
      Params.Style |= WS_POPUP;
      break;
    case bsSingle:
    case bsToolWindow:
      Params.Style |= WS_CAPTION | WS_BORDER | WS_SYSMENU;
      break;
    case bsSizeable:
    case bsSizeToolWin:
      Params.Style |= WS_CAPTION | WS_THICKFRAME | WS_SYSMENU;
      break;
    case bsDialog:
      Params.Style |= WS_POPUP | WS_CAPTION | WS_SYSMENU;
      Params.ExStyle |= WS_EX_DLGMODALFRAME;
      break;
  }
  if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) Params.ExStyle |= WS_EX_TOOLWINDOW;
  if (FFormStyle == fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
  // Assigned, not added: it replaces whatever class styles the base call chose. Without CS_DBLCLKS
  // the window would receive no double-click messages.
  Params.WindowClassStyle = CS_DBLCLKS;
}

// The topmost state can be changed on a live window, so the window is kept; without one,
// CreateParams applies the style later.
void TCustomForm::SetFormStyle(TFormStyle Value) {
  if (FFormStyle == Value) return;
  FFormStyle = Value;
  if (HandleAllocated())
    SetWindowPos(FHandle, Value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // The frame styles are chosen in CreateParams, so the window is made anew to pick them up.
  RecreateWnd();
}

void TCustomForm::Show() {
  // OnShow may free the form.
  const std::shared_ptr<const bool> alive = AliveToken();
  SetVisible(true);
  if (*alive) BringToFront();
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

// A modal form only gets a result here; its loop notices it and runs the close query and OnClose
// through CloseModal, so they are not asked twice. For other forms the query comes first, then
// OnClose, which starts from caHide and may change it. On the main form, any action but caNone
// terminates the application.
void TCustomForm::Close() {
  if (FFormState.Contains(fsModal)) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  if (Application->GetMainForm() == this) {
    Application->Terminate();
  } else if (action == caHide || action == caMinimize) {
    Hide();
  } else {
    Release();
  }
}

// Posts instead of deleting, because the caller may be one of the form's own handlers with members
// still in use up the stack. CMRelease decides what happens when the message arrives.
void TCustomForm::Release() {
  if (FHandle) PostMessage(FHandle, CM_RELEASE, 0, 0);
}

namespace {
// A release put off by a hold. Form may be dereferenced only while *Alive is true, since the form
// can be deleted in some other way before the hold ends.
struct THeldRelease {
  std::shared_ptr<const bool> Alive;
  TCustomForm* Form;
};
// Number of TReleaseHold objects standing; releases are put off while it is above zero.
int gReleaseHolds = 0;
std::vector<THeldRelease>& HeldReleases() {
  static std::vector<THeldRelease> held;
  return held;
}
}  // namespace

TReleaseHold::TReleaseHold() { ++gReleaseHolds; }

// With two nested holds, the inner one takes the count from 2 to 1 and returns; the outer one
// takes it to 0 and lets the noted forms go. The list is swapped out first, so the loop walks a
// local copy that new entries cannot disturb. Release only posts again, so a form whose message
// arrives under a newer hold is simply noted once more.
TReleaseHold::~TReleaseHold() {
  if (--gReleaseHolds > 0) return;
  std::vector<THeldRelease> held;
  held.swap(HeldReleases());
  for (const THeldRelease& h : held)
    if (*h.Alive) h.Form->Release();
}

bool TReleaseHold::Holding() { return gReleaseHolds > 0; }

void TCustomForm::CMRelease() {
  if (FFormState.Contains(fsModal)) {
    // Its own loop is on the stack: the loop ends and the form goes after it.
    FReleaseAfterLoop = true;
    // A result that was already chosen, such as mrOk, is kept.
    if (FModalResult == mrNone) FModalResult = mrCancel;
    return;
  }
  if (gReleaseHolds > 0) {
    // The alive test matters for the comparison too: a new form may sit at the address of a
    // deleted one, and the stale entry must not pass for it.
    const bool noted = std::any_of(HeldReleases().begin(), HeldReleases().end(),
                                   [this](const THeldRelease& h) { return *h.Alive && h.Form == this; });
    if (!noted) HeldReleases().push_back(THeldRelease{AliveToken(), this});
    return;
  }
  // Needs a form made with new. Nothing may use a member after this line, and Dispatch returns
  // without doing so.
  delete this;
}

namespace {
// A queue: each modal loop takes one answer from the front, so nested modal forms are answered in
// the order in which they open.
std::vector<std::function<void(TCustomForm*)>>& ModalAnswers() {
  static std::vector<std::function<void(TCustomForm*)>> answers;
  return answers;
}
}  // namespace

void PushModalAnswer(std::function<void(TCustomForm* Form)> Answer) { ModalAnswers().push_back(std::move(Answer)); }
void ClearModalAnswers() { ModalAnswers().clear(); }
int PendingModalAnswers() { return static_cast<int>(ModalAnswers().size()); }

bool TCustomForm::IsShortCut(WORD Key, TShiftState Shift) {
  if (!FMenu) return false;
  if (FMenu->IsShortCut(Key, Shift)) return true;
  // Alt must be the only modifier held; Alt with Shift or Ctrl does not reach the bar's access
  // keys.
  return Shift == TShiftState{ssAlt} && FMenu && FMenu->BarKey(Key);
}

void TCustomForm::SetMenu(TMainMenu* Value) {
  if (FMenu == Value) return;
  TMainMenu* old = FMenu;
  // Stored before the old menu is told, so a nested call with the same value returns at the first
  // test.
  FMenu = Value;
  if (old && old->GetForm() == this) old->SetForm(nullptr);
  if (Value) {
    // A menu serves one form at a time. The other form's SetMenu(nullptr) clears the menu's form
    // and recomputes that form's frame, and only then does this form claim it.
    if (TCustomForm* other = Value->GetForm(); other && other != this) other->SetMenu(nullptr);
    Value->SetForm(this);
  }
  // The bar takes its room from the client area, or gives it back.
  if (FHandle && !GetComponentState().Contains(csDestroying))
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TCustomForm::MenuBarMessage(TMessage& Message) {
  // The base class answers first: the bar is cut from the client rectangle it computed, painted
  // after its frame, and its hit-test answer is overridden only over the bar.
  TWinControl::Dispatch(Message);
  if (!FMenu) return;
  switch (Message.Msg) {
    case WM_NCCALCSIZE:
      // On return rgrc[0] is the client rectangle. Its top moves down by the bar height but not
      // past the bottom: with a bar of 20, a rectangle from 100 to 110 ends up empty at 110, not
      // inverted.
      if (auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam))
        p->rgrc[0].Top = std::min(p->rgrc[0].Top + TMainMenu::BarHeight, p->rgrc[0].Bottom);
      break;
    case WM_NCPAINT: FMenu->PaintBar(); break;
    case WM_NCHITTEST: {
      const TPoint pt = LParamToPoint(Message.LParam);
      TRect w;
      GetWindowRect(FHandle, &w);
      // The message carries screen coordinates while BarRect is relative to the window: for a
      // window at (100, 50), the point (130, 75) is tested as (30, 25). Answering HTMENU is what
      // later brings the click to BarPress in Dispatch.
      if (PtInRect(FMenu->BarRect(), TPoint(pt.X - w.Left, pt.Y - w.Top))) Message.Result = HTMENU;
      break;
    }
  }
}

void TCustomForm::SetWindowState(TWindowState Value) {
  if (Value == FWindowState) return;
  if (Value == wsMaximized) {
    // Kept as edges and turned back into a size on restore: a 320 by 240 form at (100, 80) is
    // stored as (100, 80, 420, 320). It must be read before SetBounds below overwrites the bounds.
    FRestoreBounds = TRect(GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight());
    MONITORINFO Info;
    HMONITOR Monitor = MonitorFromRect(&FRestoreBounds, MONITOR_DEFAULTTONEAREST);
    GetMonitorInfo(Monitor, &Info);
    FWindowState = Value;
    SetBounds(Info.rcWork.Left, Info.rcWork.Top, Info.rcWork.Right - Info.rcWork.Left,
              Info.rcWork.Bottom - Info.rcWork.Top);
    return;
  }
  // Leaving wsMaximized for either other state brings the old bounds back; a change between
  // wsNormal and wsMinimized only records the value.
  const bool WasMaximized = FWindowState == wsMaximized;
  FWindowState = Value;
  if (WasMaximized)
    SetBounds(FRestoreBounds.Left, FRestoreBounds.Top, FRestoreBounds.Right - FRestoreBounds.Left,
              FRestoreBounds.Bottom - FRestoreBounds.Top);
}

namespace {
// What ShowModal puts aside before its loop and gives back after it.
struct TModalSaved {
  HWND ActiveWindow = nullptr;
  TFocusState Focus;
  TCursor Cursor = crDefault;
  // The screen's cursor count taken just after the loop's own reset, so any difference later means
  // that somebody else set a cursor.
  int CursorCount = 0;
  TTaskWindowList TaskWindows;
};
}  // namespace

// Run by the modal loop once a result is set. If FModalResult is still set on return the loop
// ends; mrNone makes it go on.
void TCustomForm::CloseModal() {
  try {
    // Starts as caNone, so a refused query has the same effect as OnClose answering caNone.
    TCloseAction action = caNone;
    if (CloseQuery()) {
      action = caHide;
      DoClose(action);
    }
    if (action == caNone) FModalResult = mrNone;
    if (action == caFree) {
      // Inside its loop the form is only marked, and ReleaseAfterModalLoop posts the release at
      // the end; without a loop nothing would read the mark, so the release is posted at once.
      if (FFormState.Contains(fsModal))
        FReleaseAfterLoop = true;
      else
        Release();
    }
  } catch (...) {
    // Reset before the exception is reported, so the form stays open.
    FModalResult = mrNone;
    Application->HandleException(this);
  }
}

// Saves the outside state, runs the loop, hides the form and gives the state back, on the normal
// path and on an exception alike. ModalStarted and ModalFinished must stay paired on both, or the
// modal level would never return to zero and OnModalEnd would not fire.
TModalResult TCustomForm::ShowModal() {
  CancelDrag();
  if (FVisible || !FEnabled || FFormState.Contains(fsModal) || FFormStyle == fsMDIChild)
    throw EInvalidOperation(SCannotShowModal);
  // Whatever holds the mouse is told to end its operation before it loses the capture, since the
  // modal form takes over the input.
  if (HWND c = GetCapture()) SendMessage(c, WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  Application->ModalStarted();
  // A handler may free the form inside its loop: nothing of it is touched
  // once it is gone, but what the loop took from the rest is given back.
  const std::shared_ptr<const bool> alive = AliveToken();
  TModalSaved saved;
  TModalResult result = mrCancel;
  // Shared by both ways out. It may run after the form is gone, so apart from the guarded last
  // line it uses only locals, Screen and the window system.
  auto giveBack = [&] {
    // If the count was 5 after the reset and is still 5, the caller's cursor, say crHourGlass,
    // comes back. If a handler set a cursor meanwhile the count is higher, and the default is used
    // instead.
    if (Screen->GetCursorCount() == saved.CursorCount)
      Screen->SetCursor(saved.Cursor);
    else
      Screen->SetCursor(crDefault);
    // Comes before activation and focus are given back, because a disabled window cannot take the
    // keyboard focus.
    EnableTaskWindows(saved.TaskWindows);
    std::vector<TCustomForm*>& list = Screen->SaveFocusedList();
    // The front entry belongs to the innermost loop, which is this one. RemoveForm replaces a dead
    // form by null instead of erasing it, so taking exactly one entry per loop stays right.
    if (!list.empty()) {
      Screen->SetFocusedForm(list.front());
      list.erase(list.begin());
    } else {
      Screen->SetFocusedForm(nullptr);
    }
    // The window may have been destroyed during the loop, hence the IsWindow test.
    if (saved.ActiveWindow && IsWindow(saved.ActiveWindow)) SetActiveWindow(saved.ActiveWindow);
    RestoreFocusState(saved.Focus);
    if (*alive) FFormState.Exclude(fsModal);
  };
  try {
    // Each value is saved before the step that changes it. The cursor count is the exception: it
    // is read after SetCursor, so that the reset itself does not count as somebody's change.
    FFormState.Include(fsModal);
    saved.ActiveWindow = GetActiveWindow();
    saved.Focus = SaveFocusState();
    Screen->SaveFocusedList().insert(Screen->SaveFocusedList().begin(), Screen->GetFocusedForm());
    Screen->SetFocusedForm(this);
    saved.Cursor = Screen->GetCursor();
    Screen->SetCursor(crDefault);
    saved.CursorCount = Screen->GetCursorCount();
    saved.TaskWindows = DisableTaskWindows(nullptr);
    try {
      result = RunModalLoop();
      // Activated elsewhere meanwhile: that window keeps the activation.
      if (*alive && GetActiveWindow() != FHandle) saved.ActiveWindow = nullptr;
    } catch (...) {
      if (*alive) Hide();
      throw;
    }
    // Hidden before giveBack reactivates the former window. OnHide may free the form, which is why
    // alive is tested again afterwards.
    if (*alive) Hide();
  } catch (...) {
    giveBack();
    if (*alive) ReleaseAfterModalLoop();
    Application->ModalFinished();
    throw;
  }
  giveBack();
  if (*alive) ReleaseAfterModalLoop();
  Application->ModalFinished();
  return result;
}

TModalResult TCustomForm::RunModalLoop() {
  const std::shared_ptr<const bool> alive = AliveToken();
  Show();
  if (!*alive) return mrCancel;
  SendMessage(FHandle, CM_ACTIVATE, 0, 0);
  if (!*alive) return mrCancel;
  // Cleared after Show and the activation, so a result set in OnShow or OnActivate is discarded
  // and does not end the loop.
  FModalResult = mrNone;
  bool answered = false;
  if (!ModalAnswers().empty()) {
    // A test answers from inside the loop; a form it leaves open is
    // cancelled.
    auto answer = std::move(ModalAnswers().front());
    // Taken off the queue before it runs, so a modal form opened by the answer gets the next one
    // and not this one again.
    ModalAnswers().erase(ModalAnswers().begin());
    Application->ProcessMessages();
    if (*alive && answer) answer(this);
    if (*alive) Application->ProcessMessages();
    if (!*alive) return mrCancel;
    if (FModalResult == mrNone) FModalResult = mrCancel;
    // Skips the first HandleMessage below, which could wait for a message although the result is
    // already there. If the form then refuses to close, later rounds pump as usual.
    answered = true;
  }
  do {
    if (!answered) Application->HandleMessage();
    answered = false;
    if (!*alive) return mrCancel;
    // Termination ends the loop with mrCancel without asking the form, so a refusing OnCloseQuery
    // cannot keep the application running.
    if (Application->Terminated())
      FModalResult = mrCancel;
    else if (FModalResult != mrNone)
      CloseModal();  // the form may refuse to close: then the loop goes on
    if (!*alive) return mrCancel;
  } while (FModalResult == mrNone);
  // Copied out because the OnDeactivate handler reached by the next line may change the result or
  // free the form.
  const TModalResult result = FModalResult;
  SendMessage(FHandle, CM_DEACTIVATE, 0, 0);
  return result;
}

// Released inside its loop (or closed with caFree): the form goes now
// that the loop is over.
void TCustomForm::ReleaseAfterModalLoop() {
  const bool released = FReleaseAfterLoop;
  FReleaseAfterLoop = false;
  if (released) Release();
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  if (FActiveControl == Control) return;
  // Accepts null, or a control other than the form itself that lies on this form and can take the
  // focus. While the form is loading the last condition is waived, since controls may not be ready
  // yet.
  if (Control && !(static_cast<TWinControl*>(this) != Control && GetParentForm(Control) == this &&
                   (GetComponentState().Contains(csLoading) || Control->CanFocus())))
    throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  FActiveControl = Control;
  // On an inactive form only the choice is stored; SetActive moves the focus there when the form
  // becomes active.
  if (!GetComponentState().Contains(csLoading) && FActive) SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* Control) {
  bool wasActive = FActive;
  // Noted beforehand because SetActiveControl returns at once for an unchanged control and would
  // not move the focus.
  const bool already = Control && FActiveControl == Control;
  SetActiveControl(Control);
  if (!wasActive)
    SetFocus();
  else if (already && Control->HandleAllocated() && GetFocus() != Control->GetHandle() &&
           !IsChild(Control->GetHandle(), GetFocus()))
    SetWindowFocus();  // the active control had lost the focus (its window was disabled meanwhile); a
                       // child of it that holds the focus (an in-place editor) keeps it
}

void TCustomForm::SetFocus() {
  if (FActive) return;
  if (!(FVisible && FEnabled)) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  SetWindowFocus();
}

void TCustomForm::SetWindowFocus() {
  HWND h = nullptr;
  if (FActiveControl)
    h = FActiveControl->GetHandle();
  else
    h = GetHandle();
  if (h) ::plat::SetFocus(h);
}

void TCustomForm::SetActive(bool Value) {
  if (FActive == Value) return;
  // Set before the focus moves and the events fire, so nested activation messages find the state
  // already right and stop at the test above.
  FActive = Value;
  if (Value) {
    if (!FActiveControl) {
      // Assigned directly: SetActiveControl would move the focus itself, as FActive is already
      // true, and the call below would do it a second time.
      if (TWinControl* c = FindNextControl(nullptr, true, true, false)) FActiveControl = c;
    }
    SetWindowFocus();
    Activate();
  } else {
    Deactivate();
  }
}

// Records which control has the focus and sends CM_EXIT to the old one, then CM_ENTER to the new
// one. A control outside this form is ignored. FFocusedControl may be the form itself, while
// FActiveControl keeps the last real control.
bool TCustomForm::SetFocusedControl(TWinControl* Control) {
  if (!ContainsControl(Control)) return true;
  Screen->SetFocusedForm(this);
  TWinControl* old = FFocusedControl;
  if (Control != this) FActiveControl = Control;
  FFocusedControl = Control;
  if (old != Control) {
    if (old && ContainsControl(old)) old->Perform(CM_EXIT, 0, 0);
    // The exit handler may have moved the focus on. The nested call has then already sent CM_ENTER
    // to the new holder, and this one must not follow with a stale one.
    if (FFocusedControl == Control) Control->Perform(CM_ENTER, 0, 0);
  }
  return true;
}

// Drops references to Control or to anything inside it. When it is being removed, the focus record
// moves up to its parent; if it held the active control, an active form then takes the window
// focus itself.
void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
  if (Removing && Control->ContainsControl(FFocusedControl)) {
    TWinControl* p = Control->GetParent();
    FFocusedControl = p;
  }
  if (Control->ContainsControl(FActiveControl)) {
    FActiveControl = nullptr;
    if (FActive && !GetComponentState().Contains(csDestroying) && FHandle) SetWindowFocus();
  }
}

void TCustomForm::PaintWindow(HDC DC) {
  control_paint::OnCanvas(*FCanvas, DC, [this] { Paint(); });
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT: control_paint::AsCustomPaint(*this, [&] { TWinControl::Dispatch(Message); }); break;
    case CM_SHOWINGCHANGED: CMShowingChanged(Message); break;
    case CM_DIALOGKEY: CMDialogKey(Message); break;
    case CM_CANCELMODE: CMCancelMode(Message); break;
    case WM_ACTIVATE: WMActivate(Message); break;
    case WM_CLOSE: WMClose(Message); break;
    case CM_RELEASE: CMRelease(); break;
    // The modal loop's activation: a form shown without being activated
    // becomes the active one, once.
    case CM_ACTIVATE:
      if (!FActive) SetActive(true);
      break;
    case CM_DEACTIVATE:
      if (FActive) SetActive(false);
      break;
    case WM_FONTCHANGE: NotifyFontChangeOf(this); break;
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
    case WM_NCHITTEST: MenuBarMessage(Message); break;
    case WM_NCLBUTTONDOWN:
      if (FMenu && Message.WParam == static_cast<WPARAM>(HTMENU))
        FMenu->BarPress(LParamToPoint(Message.LParam));  // may free the form
      else
        TWinControl::Dispatch(Message);
      break;
    default: TWinControl::Dispatch(Message); break;
  }
}

void TCustomForm::CMShowingChanged(TMessage&) {
  // Without a window there is nothing to show or hide.
  if (!FHandle) return;
  // OnShow and OnHide may free the form: nothing of it is touched after.
  const std::shared_ptr<const bool> alive = AliveToken();
  if (FShowing) {
    FFormState.Include(fsShowing);
    try {
      // The place is settled before OnShow, so the handler sees the final bounds and can still
      // change them, and ShowWindow comes last, so the form appears with what the handler
      // prepared.
      TPoint origin(FLeft, FTop);
      if (FPosition == poScreenCenter || FPosition == poDesktopCenter) {
        // On a 1920 by 1080 screen a 320 by 240 form goes to ((1920 - 320) / 2, (1080 - 240) / 2)
        // = (800, 420).
        origin = TPoint((Screen->GetWidth() - FWidth) / 2, (Screen->GetHeight() - FHeight) / 2);
      } else if ((FPosition == poMainFormCenter || FPosition == poOwnerFormCenter) && Application->GetMainForm() &&
                 Application->GetMainForm() != this) {
        TCustomForm* m = Application->GetMainForm();
        // Both positions centre on the main form. With it at (100, 100) and 800 by 600 in size, a
        // 320 by 240 form goes to (340, 280); a form larger than the main form sticks out evenly
        // on both sides. Without another main form the designed place stays.
        origin = TPoint(m->GetLeft() + (m->GetWidth() - FWidth) / 2, m->GetTop() + (m->GetHeight() - FHeight) / 2);
      }
      if (origin != TPoint(FLeft, FTop)) SetBounds(origin.X, origin.Y, FWidth, FHeight);
      DoShow();
    } catch (...) {
      if (*alive) FFormState.Exclude(fsShowing);
      throw;
    }
    if (!*alive) return;
    FFormState.Exclude(fsShowing);
    ShowWindow(FHandle, SW_SHOW);
  } else {
    DoHide();
    if (!*alive) return;
    ShowWindow(FHandle, SW_HIDE);
    // Does nothing if hiding the window has already brought a deactivation message.
    if (FActive) SetActive(false);
  }
}

void TCustomForm::CMDialogKey(TMessage& Message) {
  WORD key = LOWORD(Message.WParam);
  switch (key) {
    case VK_TAB:
      // GetKeyState is negative while a key is down, so this means Ctrl is up; Ctrl+Tab goes on to
      // the base class. In the same way, Tab moves forward when Shift is up and backward when it
      // is down.
      if (GetKeyState(VK_CONTROL) >= 0) {
        SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
        Message.Result = 1;
        return;
      }
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      if (FActiveControl && FActiveControl->GetParent()) {
        // Arrows move among the controls of the active control's parent, and unlike Tab they pass
        // false as the last argument. Right and down go forward.
        FActiveControl->GetParent()->SelectNext(FActiveControl, key == VK_RIGHT || key == VK_DOWN, false);
        Message.Result = 1;
      }
      return;
  }
  TWinControl::CMDialogKey(Message);
}

// The active control hears of it with the sender, also when it is the
// sender itself: it ends what it has open (lists, drags) unless the sender is
// part of that.
void TCustomForm::CMCancelMode(TMessage& Message) {
  if (FActiveControl) FActiveControl->Perform(CM_CANCELMODE, 0, Message.LParam);
}

// The low word holds the activation state; the high word tells whether the window is minimized and
// must be left out of the comparison.
void TCustomForm::WMActivate(TMessage& Message) { SetActive(LOWORD(Message.WParam) != WA_INACTIVE); }

void TCustomForm::WMClose(TMessage&) { Close(); }

// ============================================================================
// TApplication

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
  // Cleared first, so a form destroyed below does not find itself as the main form.
  FMainForm = nullptr;
  if (FHandle && IsWindow(FHandle)) DestroyWindow(FHandle);
  StopHintTimer();
  // The forms still owned go now, while the whole application (and the
  // screen, made before it) still serves their destructors.
  Destroying();
  DestroyComponents();
  // ControlDestroyed nulls this pointer when the hint window goes, so the delete acts only on one
  // that DestroyComponents did not take.
  delete FHintWindow;
}

// Offers a key message to the control as CN_BASE plus the message number before normal dispatch. A
// non-zero answer means that the control used the key, and it is then neither translated nor
// dispatched. The window with the mouse capture is asked in place of the one addressed.
bool TApplication::IsKeyMsg(MSG& Msg) {
  if (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST) return false;
  HWND wnd = GetCapture();
  if (!wnd) wnd = Msg.hwnd;
  if (!FindControl(wnd)) return false;
  return SendMessage(wnd, CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
}

// Returns whether a message was taken from the queue, not whether anyone handled it; false tells
// the callers to do their idle work. OnMessage comes first, then the dialog filter, then the key
// step, and each can keep a message from being dispatched.
bool TApplication::ProcessMessage(MSG& Msg) {
  if (!PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (Msg.message == WM_QUIT) {
    FTerminate = true;
    return true;
  }
  bool handled = false;
  if (OnMessage) OnMessage(Msg, handled);
  if (!handled && gDialogMessageFilter && gDialogMessageFilter(Msg)) handled = true;
  // Tested even for handled messages, so a key or click that a hook swallowed can still take the
  // hint away.
  if (FHintWindow && FHintWindow->IsHintMsg(Msg)) CancelHint();
  if (!handled && !IsKeyMsg(Msg)) {
    TranslateMessage(&Msg);
    DispatchMessage(&Msg);
  }
  if (Msg.message == WM_MOUSEMOVE)
    if (TControl* c = FindControl(Msg.hwnd)) HintMouseMessage(c, Msg);
  if (Msg.message == WM_MOUSEMOVE || Msg.message == WM_NCMOUSEMOVE) DoMouseIdle();
  return true;
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (ProcessMessage(msg)) {
  }
  PresentPainted();  // a busy caller's windows reach the screen
}

// Sends CM_MOUSELEAVE and CM_MOUSEENTER when the control under the cursor has changed since the
// last call.
void TApplication::DoMouseIdle() {
  TPoint p;
  GetCursorPos(&p);
  TControl* c = FindDragTarget(p, true);
  if (c == FMouseControl) return;
  TControl* old = FMouseControl;
  FMouseControl = c;
  if (old) old->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(old));
  // The leave handler may have destroyed c, in which case ControlDestroyed cleared FMouseControl,
  // or a nested call may have moved on; either way c is not to be used.
  if (c && c == FMouseControl) c->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(c));
  if (FShowHint && !FMouseControl) CancelHint();
}

namespace {
std::function<bool()>& IdleStepSource() {
  static std::function<bool()> source;
  return source;
}
// Runs the next scripted step, if any; true when one ran.
bool RunIdleStep() {
  if (!IdleStepSource()) return false;
  std::function<bool()> source = IdleStepSource();  // a step may replace the source
  return source();
}
}  // namespace

void SetIdleStepSource(std::function<bool()> Source) { IdleStepSource() = std::move(Source); }

bool TApplication::HelpContext(int Context) {
  FHelpContextCalls.push_back(Context);
  return true;
}

// Idle work in order: mouse tracking, one scripted step, OnIdle, then waiting. A step that ran, or
// an OnIdle that sets done to false, skips the wait, so the caller looks at the queue again at
// once.
void TApplication::Idle(const MSG&) {
  DoMouseIdle();
  if (RunIdleStep()) return;
  bool done = true;
  if (OnIdle) OnIdle(this, done);
  if (done && !WaitMessage())
    throw EInvalidOperation(u"The message loop would wait forever: no input source, timer or message is pending");
}

void TApplication::HandleMessage() {
  MSG msg;
  if (!ProcessMessage(msg)) Idle(msg);
}

void TApplication::Run() {
  if (FMainForm && !FMainForm->GetVisible()) FMainForm->Show();
  while (!FTerminate) {
    try {
      MSG msg;
      if (!ProcessMessage(msg)) {
        // The same order as Idle, but when nothing can ever arrive the run ends quietly, where
        // Idle throws because a modal loop still needs its result.
        DoMouseIdle();
        if (RunIdleStep()) continue;
        bool done = true;
        if (OnIdle) OnIdle(this, done);
        // Headless with nothing that could ever arrive: the run is over.
        if (done && !WaitMessage()) break;
      }
    } catch (...) {
      // Caught inside the loop, so an exception from a handler is reported and the next message is
      // still processed.
      HandleException(this);
    }
  }
}

HWND TApplication::GetHandle() const {
  // Made again when the stored handle is no longer a window; FHandle is mutable so that this const
  // getter can replace it.
  if (FHandle && IsWindow(FHandle)) return FHandle;
  // Hidden, without size, at the centre of the screen; never activated.
  FHandle = CreateWindowExW(WS_EX_TOOLWINDOW, u"TApplication", FTitle, WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS,
                            GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr,
                            [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                              if (m == WM_CLOSE) return 0;  // closed with the application only
                              return DefWindowProc(h, m, w, l);
                            });
  return FHandle;
}

void TApplication::ModalStarted() {
  // With two nested loops the level goes 1, 2, 1, 0: OnModalBegin fires at the first 1 and
  // OnModalEnd at 0.
  if (++FModalLevel == 1 && OnModalBegin) OnModalBegin(this);
}

void TApplication::ModalFinished() {
  // An unmatched call is ignored, so the level never drops below zero.
  if (FModalLevel == 0) return;
  if (--FModalLevel == 0 && OnModalEnd) OnModalEnd(this);
}

// The flag stops the loops at their next test, and the quit message wakes one that is waiting.
// Open modal loops return mrCancel.
void TApplication::Terminate() {
  FTerminate = true;
  PostQuitMessage(0);
}

int TApplication::MessageBox(const UnicodeString& Text, const UnicodeString& Caption, UINT Flags) {
  return MessageBoxW(GetActiveWindow(), Text, Caption, Flags);
}

// Meant for catch blocks: it reads the exception being handled and does nothing if there is none.
// An OnException handler replaces the standard message box entirely.
void TApplication::HandleException(TObject* Sender) {
  std::exception_ptr e = std::current_exception();
  if (!e) return;
  // Message boxes and handlers can bring up another exception while one is being reported; that
  // one is dropped, so reports do not pile up.
  if (FHandleExceptionRunning) return;
  FHandleExceptionRunning = true;
  try {
    if (OnException) {
      OnException(Sender, e);
    } else {
      try {
        std::rethrow_exception(e);
      } catch (const EAbort&) {
        // Silent exceptions stay silent.
      } catch (const std::exception& ex) {
        ShowException(ex);
      } catch (...) {
        MessageBoxW(GetActiveWindow(), u"Unknown exception", FTitle, MB_OK | MB_ICONSTOP);
      }
    }
  } catch (...) {
    FHandleExceptionRunning = false;
    throw;
  }
  FHandleExceptionRunning = false;
}

void TApplication::ShowException(const std::exception& E) {
  UnicodeString text;
  if (auto* pe = dynamic_cast<const Exception*>(&E))
    text = pe->Message();
  else
    text = Utf8ToUnicode(E.what());
  // Compares character codes: letters and digits lie above the full stop, so "File not found"
  // becomes "File not found.", while a text ending in '.', '!' or ')' stays as it is.
  if (!text.empty() && text.back() > u'.') text += u'.';
  MessageBoxW(GetActiveWindow(), text, FTitle, MB_OK | MB_ICONSTOP);
}

// Clears the plain pointers the application keeps to a control that is going, so that later mouse,
// hint or main form work does not reach a dead object.
void TApplication::ControlDestroyed(TControl* Control) {
  if (FMouseControl == Control) FMouseControl = nullptr;
  if (static_cast<TControl*>(FHintWindow) == Control) FHintWindow = nullptr;
  if (FHintControl == Control) CancelHint();
  if (FMainForm == Control) FMainForm = nullptr;
}

// ============================================================================
// TScreen

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
  FDefaultCursor = LoadCursor(nullptr, IDC_ARROW);
  struct {
    int index;
    int shape;
    const char16_t* name;
  } defaults[] = {
      {crArrow, IDC_ARROW, nullptr},          {crCross, IDC_CROSS, nullptr},
      {crIBeam, IDC_IBEAM, nullptr},          {crSizeNESW, IDC_SIZENESW, nullptr},
      {crSizeNS, IDC_SIZENS, nullptr},        {crSizeNWSE, IDC_SIZENWSE, nullptr},
      {crSizeWE, IDC_SIZEWE, nullptr},        {crUpArrow, IDC_UPARROW, nullptr},
      {crHourGlass, IDC_WAIT, nullptr},       {crDrag, IDC_ARROW, u"drag"},
      {crNoDrop, IDC_NO, nullptr},            {crHSplit, IDC_SIZEWE, u"hsplit"},
      {crVSplit, IDC_SIZENS, u"vsplit"},      {crMultiDrag, IDC_ARROW, u"multidrag"},
      {crSQLWait, IDC_WAIT, u"sqlwait"},      {crNo, IDC_NO, nullptr},
      {crAppStart, IDC_APPSTARTING, nullptr}, {crHelp, IDC_HELP, nullptr},
      {crHandPoint, IDC_HAND, nullptr},       {crSizeAll, IDC_SIZEALL, nullptr},
  };
  // Both maps get the same handle; SetCursors compares them to tell a stock cursor, which it must
  // not destroy, from an installed one. Entries with a name have no system cursor of their own and
  // are created from the given shape.
  for (auto& d : defaults)
    FStockCursors[d.index] = FCursors[d.index] =
        d.name ? CreateNamedCursor(d.shape, d.name) : LoadCursor(nullptr, d.shape);
}

TScreen::~TScreen() = default;

HCURSOR TScreen::GetCursors(int Index) const {
  if (Index == crNone) return nullptr;
  if (Index == crDefault) return FDefaultCursor;
  auto it = FCursors.find(Index);
  if (it == FCursors.end()) return FDefaultCursor;
  // A shape of zero marks a handle that no longer stands for a cursor; the stock cursor of the
  // index is tried next, then the default.
  if (GetCursorShape(it->second) != 0) return it->second;
  auto stock = FStockCursors.find(Index);
  return stock != FStockCursors.end() && GetCursorShape(stock->second) != 0 ? stock->second : FDefaultCursor;
}

void TScreen::SetCursors(int Index, HCURSOR Handle) {
  if (Index == crDefault) {
    FDefaultCursor = Handle ? Handle : LoadCursor(nullptr, IDC_ARROW);
    return;
  }
  if (Index == crNone) return;
  auto it = FCursors.find(Index);
  if (it != FCursors.end()) {
    auto stock = FStockCursors.find(Index);
    bool isStock = stock != FStockCursors.end() && stock->second == it->second;
    // The screen destroys a replaced cursor unless it is stock or is the same handle being
    // installed again, which would otherwise be dead on arrival.
    if (it->second != Handle && !isStock) DestroyCursor(it->second);
    FCursors.erase(it);
  }
  // A null handle leaves the index without an entry, so GetCursors then answers the default cursor
  // for it.
  if (Handle) FCursors[Index] = Handle;
}

void TScreen::SetCursor(TCursor Value) {
  // Counted even when the value does not change, because ShowModal needs to know that somebody set
  // a cursor, not only that it differs.
  ++FCursorCount;
  if (FCursor == Value) return;
  FCursor = Value;
  if (Value != crDefault) {
    ::plat::SetCursor(GetCursors(Value));
    return;
  }
  // For crDefault the window under the mouse chooses: it gets the WM_SETCURSOR that a mouse move
  // over its client area would bring, so the change shows without waiting for a real move.
  TPoint p;
  GetCursorPos(&p);
  if (HWND h = WindowFromPoint(p))
    SendMessage(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

TCustomForm* TScreen::GetForms(int Index) const {
  if (Index < 0 || Index >= GetFormCount()) throw EListError(u"List index out of bounds");
  return FForms[Index];
}

// Null when the active window is not one of the forms, a message box for example. HandleAllocated
// is tested first, so forms without a window are passed over.
TCustomForm* TScreen::GetActiveForm() const {
  HWND a = GetActiveWindow();
  for (TCustomForm* f : FForms)
    if (f->HandleAllocated() && f->GetHandle() == a) return f;
  return nullptr;
}

TWinControl* TScreen::GetActiveControl() const {
  TWinControl* c = FindControl(GetFocus());
  return c;
}

// The recorded form wins over the real focus, so a modal form counts as focused from the moment
// ShowModal records it, before its window has the focus.
TCustomForm* TScreen::GetFocusedForm() const {
  if (FFocusedForm) return FFocusedForm;
  return GetParentForm(GetActiveControl());
}

void TScreen::AddForm(TCustomForm* Form) {
  if (std::find(FForms.begin(), FForms.end(), Form) == FForms.end()) FForms.push_back(Form);
}

void TScreen::RemoveForm(TCustomForm* Form) {
  FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
  if (FFocusedForm == Form) FFocusedForm = nullptr;
  // The running modal loops each take one entry back: the place stays.
  std::replace(FSaveFocusedList.begin(), FSaveFocusedList.end(), Form, static_cast<TCustomForm*>(nullptr));
}

// ============================================================================
// TMouse

TPoint TMouse::GetCursorPos() const {
  TPoint p;
  ::plat::GetCursorPos(&p);
  return p;
}

void TMouse::SetCursorPos(const TPoint& Value) { ::plat::SetCursorPos(Value.X, Value.Y); }

void TMouse::SetCapture(HWND Value) {
  // A null window means giving the capture up.
  if (Value)
    ::plat::SetCapture(Value);
  else
    ReleaseCapture();
}

}  // namespace plat
