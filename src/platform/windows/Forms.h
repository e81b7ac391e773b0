#pragma once
// Forms, the application object with its message loop, the screen and the
// mouse.

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/classes/Interfaces.h"
#include "platform/windows/Controls.h"

namespace plat {

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrAbort = IDABORT;
constexpr TModalResult mrRetry = IDRETRY;
constexpr TModalResult mrIgnore = IDIGNORE;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;
constexpr TModalResult mrAll = mrNo + 1;
constexpr TModalResult mrNoToAll = mrAll + 1;
constexpr TModalResult mrYesToAll = mrNoToAll + 1;
constexpr TModalResult mrClose = mrYesToAll + 1;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
// fsStayOnTop keeps the form in front of every window that is not itself
// topmost (WS_EX_TOPMOST).
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TFormStateFlag { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = Set<TFormStateFlag>;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// The OLE frame object a form carries once an embedded object has asked
// for it (platform/ole/OleForm.h): the form tells it when it goes.
struct IOleForm : public virtual IInterface {
  virtual void OnDestroy() = 0;

 protected:
  ~IOleForm() = default;
};

class TCustomForm : public TWinControl {
 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  bool IsFormWindow() const override { return true; }
  // Runs OnCreate; TApplication::CreateForm calls it after construction.
  virtual void AfterConstruction();

  void Show();
  void Hide() { SetVisible(false); }
  void Close();
  bool CloseQuery();
  // Shows the form and runs a message loop until ModalResult is set (or the
  // application terminates); returns ModalResult. A form whose OnClose
  // answers caFree is released (freed on a later turn of the loop).
  // Raises EInvalidOperation (SCannotShowModal) for a form that is visible,
  // disabled, already modal or an MDI child. While it runs, the other
  // windows are disabled; afterwards they are enabled again, and the
  // active window, the focus, the focused form and the cursor are given
  // back (ModalState.h).
  virtual TModalResult ShowModal();
  // Frees the form on a later turn of the message loop, never under its own
  // members: a form released inside its own modal loop leaves the loop
  // (mrCancel unless a result is set) and goes once ShowModal has returned;
  // while a TReleaseHold stands, the form goes once the last hold has ended.
  void Release();
  TModalResult GetModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  TFormState GetFormState() const { return FFormState; }

  TWinControl* GetActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* Control);
  // The OLE control whose object is UI-active on the form, or null (its
  // owner clears it before it goes).
  TWinControl* GetActiveOleControl() const { return FActiveOleControl; }
  void SetActiveOleControl(TWinControl* Control) { FActiveOleControl = Control; }
  // The form's OLE frame object, or nil (held by the form).
  IOleForm* GetOleFormObject() const { return FOleForm.Get(); }
  void SetOleFormObject(IOleForm* Value) { FOleForm = TInterfaceRef<IOleForm>(Value); }
  void FocusControl(TWinControl* Control);
  bool SetFocusedControl(TWinControl* Control);
  void DefocusControl(TWinControl* Control, bool Removing);
  bool GetActive() const { return FActive; }
  void SetFocus() override;
  bool CanFocus() override { return FVisible && FEnabled; }
  // The menu bar (not owned): drawn above the client area, its short-cuts
  // and Alt with its access keys answer the form's keys (Menus.h).
  class TMainMenu* GetMenu() const { return FMenu; }
  void SetMenu(class TMainMenu* Value);
  // Runs the menu item whose short-cut the key is, or opens the bar's menu
  // whose access key it is with Alt; true when one did.
  bool IsShortCut(WORD Key, TShiftState Shift);
  // wsMaximized fills the work area of the monitor the form is on; back to
  // wsNormal restores the bounds it had.
  TWindowState GetWindowState() const { return FWindowState; }
  void SetWindowState(TWindowState Value);
  bool GetKeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }

  TFormBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TPosition GetPosition() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  TFormStyle GetFormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle Value);

  void Dispatch(TMessage& Message) override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void PaintWindow(HDC DC) override;
  virtual void Paint();
  virtual void DoCreate();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);
  virtual void Activate();
  virtual void Deactivate();
  void SetWindowFocus();
  void SetActive(bool Value);
  void FreeCanvasHandles() override { FCanvas->FreeHandle(); }

  void CMShowingChanged(TMessage& Message);
  void CMDialogKey(TMessage& Message);
  void CMCancelMode(TMessage& Message);
  void WMActivate(TMessage& Message);
  void WMClose(TMessage& Message);
  void CMRelease();

  TWinControl* FActiveControl = nullptr;
  TWinControl* FFocusedControl = nullptr;
  TWinControl* FActiveOleControl = nullptr;
  TInterfaceRef<IOleForm> FOleForm;
  TModalResult FModalResult = mrNone;
  TFormState FFormState;
  bool FActive = false;
  bool FKeyPreview = false;
  class TMainMenu* FMenu = nullptr;
  TWindowState FWindowState = wsNormal;
  TRect FRestoreBounds;
  bool FCreated = false;
  bool FReleaseAfterLoop = false;  // released inside its own modal loop
  TFormBorderStyle FBorderStyle = bsSizeable;
  TPosition FPosition = poDesigned;
  TFormStyle FFormStyle = fsNormal;
  std::unique_ptr<TControlCanvas> FCanvas;

 public:
  TCanvas* GetCanvas() const { return FCanvas.get(); }
  TCanvas* Canvas() const { return FCanvas.get(); }

  // The close step of the modal loop, run once ModalResult is set: the
  // close query, then OnClose. A refusal or a close action of none keeps
  // the form open (ModalResult back to 0); caFree releases it. A handler's
  // exception goes to the application and keeps the form open.
  void CloseModal();

 private:
  TModalResult RunModalLoop();
  void ReleaseAfterModalLoop();
  void MenuBarMessage(TMessage& Message);
};

class TForm : public TCustomForm {
 public:
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// Keeps released forms while an operation that raises users' handlers and
// runs message loops (a print, a preview) stands on them: a form released
// (Release, or a close that frees it) while a hold stands is freed only once
// the last hold has ended, on a later turn of the loop. Holds nest.
class TReleaseHold {
 public:
  TReleaseHold();
  ~TReleaseHold();
  TReleaseHold(const TReleaseHold&) = delete;
  TReleaseHold& operator=(const TReleaseHold&) = delete;
  // Whether a hold stands now.
  static bool Holding();
};

using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception_ptr& E)>;

class THintWindow;
struct THintInfo;
using TShowHintEvent = std::function<void(UnicodeString& HintStr, bool& CanShow, THintInfo& HintInfo)>;

// Open modeless dialogs (the find dialog) take their dialog keys from the
// application's loop: the dialogs unit puts its filter here; it answers
// true for a message that was a dialog's key.
using TDialogMessageFilter = bool (*)(MSG& Msg);
void SetDialogMessageFilter(TDialogMessageFilter Filter);

class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  // Handles the messages that are queued now (and paints and due timers),
  // without waiting.
  void ProcessMessages();
  // Handles one message, waiting for one when none is queued (headless:
  // until the next timer; raises EInvalidOperation when nothing can come).
  void HandleMessage();
  void Run();
  void Terminate();
  bool GetTerminated() const { return FTerminate; }
  bool Terminated() const { return FTerminate; }
  void ResetTerminated() { FTerminate = false; }

  template <class T, class... Args>
  T* CreateForm(Args&&... args) {
    T* form = new T(this, std::forward<Args>(args)...);
    if (!FMainForm) FMainForm = form;
    form->AfterConstruction();
    return form;
  }
  TCustomForm* GetMainForm() const { return FMainForm; }
  void SetMainForm(TCustomForm* Form) { FMainForm = Form; }
  const UnicodeString& GetTitle() const { return FTitle; }
  void SetTitle(const UnicodeString& Value) { FTitle = Value; }

  int MessageBox(const UnicodeString& Text, const UnicodeString& Caption, UINT Flags = MB_OK);
  void HandleException(TObject* Sender);
  void ShowException(const std::exception& E);

  int GetHintHidePause() const { return FHintHidePause; }
  void SetHintHidePause(int Value) { FHintHidePause = Value; }
  int GetHintPause() const { return FHintPause; }
  void SetHintPause(int Value) { FHintPause = Value; }
  int GetHintShortPause() const { return FHintShortPause; }
  void SetHintShortPause(int Value) { FHintShortPause = Value; }
  // Hints. While ShowHint is on, the application has one hint window, of
  // the class HintWindowClass at the moment ShowHint turned on (turning it
  // off frees the window; on again makes a new one), owned by the
  // application. The mouse resting HintPause ms on a control whose ShowHint
  // is on (HintShortPause while a hint shows) shows that control's hint
  // below the cursor for HintHidePause ms, unless the control answers
  // CM_HINTSHOW with a non-zero result or OnShowHint refuses. Keys, clicks
  // and activation cancel it. The pauses run on the window system's clock.
  bool GetShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  const UnicodeString& GetHint() const { return FHint; }
  void SetHint(const UnicodeString& Value) { FHint = Value; }
  TColor GetHintColor() const { return FHintColor; }
  void SetHintColor(TColor Value) { FHintColor = Value; }
  // The hint window (made on first need while ShowHint is on; nil when off).
  THintWindow* GetHintWindow();
  // Hides the hint and forgets the control it was for.
  void CancelHint();
  // Shows the hint of the control under CursorPos now (what the show pause
  // ends in).
  void ActivateHint(const TPoint& CursorPos);
  // What a mouse message over Control does to the hint (called by the
  // message loop for every mouse message).
  void HintMouseMessage(TControl* Control, const MSG& Msg);
  TControl* GetHintControl() const { return FHintControl; }
  bool GetHintActive() const { return FHintActive; }
  TShowHintEvent OnShowHint;
  // The application window: hidden, of no size, at the centre of the
  // screen (made on first need, and again after the window system was
  // reset). Message boxes move it to the monitor they show on.
  HWND GetHandle() const;
  // The modeless dialog whose keys the message loop hands to it first.
  HWND GetDialogHandle() const { return FDialogHandle; }
  void SetDialogHandle(HWND Value) { FDialogHandle = Value; }

  // The control under the mouse, as last reported by CM_MOUSEENTER.
  TControl* GetMouseControl() const { return FMouseControl; }
  void ControlDestroyed(TControl* Control);

  // Help: there is no help viewer; each request is recorded, in order
  // (tests read them). Answers true.
  bool HelpContext(int Context);
  const std::vector<int>& GetHelpContextCalls() const { return FHelpContextCalls; }
  void ClearHelpContextCalls() { FHelpContextCalls.clear(); }

  TIdleEvent OnIdle;
  TMessageEvent OnMessage;
  TExceptionEvent OnException;
  TNotifyEvent OnHint;

 private:
  bool ProcessMessage(MSG& Msg);
  bool IsKeyMsg(MSG& Msg);
  void Idle(const MSG& Msg);
  void DoMouseIdle();

  bool FTerminate = false;
  TCustomForm* FMainForm = nullptr;
  UnicodeString FTitle;
  UnicodeString FHint;
  int FHintHidePause = 2500;
  int FHintPause = 500;
  int FHintShortPause = 50;
  bool FShowHint = true;
  TColor FHintColor = clInfoBk;
  THintWindow* FHintWindow = nullptr;
  TControl* FHintControl = nullptr;
  bool FHintActive = false;
  TRect FHintCursorRect;
  HWND FHintTimerWnd = nullptr;
  enum { htmNone, htmShowHint, htmHideHint } FHintTimerMode = htmNone;
  void StartHintTimer(int Pause, int Mode);
  void StopHintTimer();
  void HintTimerExpired();
  void HideHint();
  TControl* FMouseControl = nullptr;
  std::vector<int> FHelpContextCalls;
  bool FHandleExceptionRunning = false;
  HWND FDialogHandle = nullptr;

 public:
  // A modal loop starts or ends (they nest): OnModalBegin fires when the
  // first starts, OnModalEnd when the last ends.
  void ModalStarted();
  void ModalFinished();
  int GetModalLevel() const { return FModalLevel; }
  TNotifyEvent OnModalBegin;
  TNotifyEvent OnModalEnd;

 private:
  int FModalLevel = 0;
  mutable HWND FHandle = nullptr;
};

class TScreen : public TComponent {
 public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  // Cursors by index; an unknown index gives the default cursor. Setting an
  // index to a handle installs it (the screen owns cursors it is given that
  // were made by CreateNamedCursor); null removes a custom one. A custom
  // cursor that its maker destroyed while installed gives way to the
  // standard cursor of that index, never to a dead handle.
  HCURSOR GetCursors(int Index) const;
  void SetCursors(int Index, HCURSOR Handle);
  TCursor GetCursor() const { return FCursor; }
  void SetCursor(TCursor Value);

  int GetWidth() const { return GetSystemMetrics(SM_CXSCREEN); }
  int GetHeight() const { return GetSystemMetrics(SM_CYSCREEN); }
  int GetPixelsPerInch() const { return GetScreenPixelsPerInch(); }

  int GetFormCount() const { return static_cast<int>(FForms.size()); }
  TCustomForm* GetForms(int Index) const;
  TCustomForm* GetActiveForm() const;
  TWinControl* GetActiveControl() const;
  TCustomForm* GetFocusedForm() const;

  void AddForm(TCustomForm* Form);
  void RemoveForm(TCustomForm* Form);

 private:
  std::map<int, HCURSOR> FCursors;
  std::map<int, HCURSOR> FStockCursors;  // the standard cursor of each index
  HCURSOR FDefaultCursor = nullptr;
  TCursor FCursor = crDefault;
  std::vector<TCustomForm*> FForms;

 public:
  // How many times the cursor was set (a modal loop gives its caller's
  // cursor back only when nobody set one while it ran).
  int GetCursorCount() const { return FCursorCount; }
  // The focused form (GetFocusedForm): the form whose control took the
  // focus last, or that a modal loop made the focused one; and the focused
  // forms the running modal loops put aside, innermost first. A form that
  // goes leaves both.
  void SetFocusedForm(TCustomForm* Form) { FFocusedForm = Form; }
  std::vector<TCustomForm*>& SaveFocusedList() { return FSaveFocusedList; }

 private:
  int FCursorCount = 0;
  TCustomForm* FFocusedForm = nullptr;
  std::vector<TCustomForm*> FSaveFocusedList;
};

class TMouse {
 public:
  TPoint GetCursorPos() const;
  void SetCursorPos(const TPoint& Value);
  HWND GetCapture() const { return ::plat::GetCapture(); }
  void SetCapture(HWND Value);
  bool GetWheelPresent() const { return true; }
  int GetWheelScrollLines() const { return 3; }
  int GetDragThreshold() const { return 5; }
};

// Tests answer a modal form from inside its loop: the next ShowModal runs
// the queued answer once the form shows (it sets controls and clicks
// buttons by messages, or sets ModalResult); a form it leaves open is
// cancelled (mrCancel). Without an answer the loop runs as usual.
void PushModalAnswer(std::function<void(TCustomForm* Form)> Answer);
// Test support: a source of scripted steps. Each time a message loop runs
// idle (nothing queued, so it would wait), it first asks the source to run
// its next step, and waits only when the source answers false (no step
// left). A step that opens a modal window runs the next steps inside that
// window's loop. Null removes the source.
void SetIdleStepSource(std::function<bool()> Source);
void ClearModalAnswers();
int PendingModalAnswers();

extern TApplication* Application;
extern TScreen* Screen;
extern TMouse* Mouse;

// A hidden window whose messages go to a function (timers, printer windows).
HWND AllocateHWnd(std::function<void(TMessage&)> Method);
void DeallocateHWnd(HWND Wnd);

}  // namespace plat
