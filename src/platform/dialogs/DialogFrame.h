#pragma once
// The window every common dialog is built on: a top-level frame with a
// dialog procedure that offers each message to the caller's hook first, an
// optional explorer-style child that the hook sees instead, a modal run that
// disables the owner, and the scripted answers.

#include <memory>

#include "platform/dialogs/CommDlg.h"

namespace plat {

// Child windows of a dialog by their identifier.
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM w = 0, LPARAM l = 0);
// The dialog keys of a message meant for the dialog or one of its controls:
// Tab and Shift+Tab move the focus through the controls with WS_TABSTOP,
// Enter clicks the focused push button or else OK, Escape clicks Cancel.
// A control that asks for all keys (WM_GETDLGCODE) or a dropped combo box
// keeps them. TRUE when the message was used.
BOOL IsDialogMessage(HWND dialog, MSG* msg);

namespace dialogs {

// Text conversions between a record's character type and UTF-16.
UnicodeString ToWide(const char* s);
UnicodeString ToWide(const char16_t* s);
UnicodeString ToWide(const char* s, size_t n);
UnicodeString ToWide(const char16_t* s, size_t n);
void FromWide(const UnicodeString& s, std::string& out);
void FromWide(const UnicodeString& s, std::u16string& out);
// Copies text into a buffer of `size` characters with its NUL, cut on a
// character boundary; answers the characters copied (without the NUL).
size_t CopyToBuffer(const UnicodeString& text, char* buffer, size_t size);
size_t CopyToBuffer(const UnicodeString& text, char16_t* buffer, size_t size);

void SetLastDialogError(DWORD error);

class DialogFrame {
 public:
  DialogFrame(DialogKind kind, LPCCHOOKPROC hook, bool useHook, void* record);
  virtual ~DialogFrame();
  DialogFrame(const DialogFrame&) = delete;
  DialogFrame& operator=(const DialogFrame&) = delete;

  HWND Frame() const { return frame_; }
  // The window the hook sees: the explorer-style child, or the frame.
  HWND HookWindow() const { return child_ ? child_ : frame_; }
  DialogKind Kind() const { return kind_; }
  bool Ended() const { return ended_; }
  bool Modal() const { return modal_; }

  // Shows the dialog modally: WM_INITDIALOG to the hook window, then the
  // queued answer, the user (with a host) or Cancel (headless). Answers true
  // for OK.
  bool RunModal();
  // Shows the dialog without a loop (find and replace) and applies a queued
  // answer. False when the window could not be made.
  bool ShowModeless();
  // Ends a modal run (or destroys a modeless window).
  void End(bool ok);

  // The finder of a frame's object (for messages that arrive later).
  static DialogFrame* FromWindow(HWND hwnd);

 protected:
  // Makes the frame (and, when explorerChild, the hook's child over the
  // whole client area with its stc32 area).
  void CreateFrame(HWND owner, const UnicodeString& title, int clientWidth, int clientHeight, bool explorerChild);
  // The frame's own handling of a message the hook left alone; `handled`
  // false sends it on to DefWindowProc.
  virtual LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l, bool& handled);
  // Makes the controls; called once the frame exists, before WM_INITDIALOG.
  virtual void BuildControls() {}
  // Makes a visible child control of a standard class with its identifier.
  HWND AddControl(const char16_t* className, const UnicodeString& text, DWORD style, int x, int y, int width,
                  int height, int id);
  // A line of text the dialog shows (a label); `id` -1 for none.
  HWND AddLabel(const UnicodeString& text, int x, int y, int width, int height, int id = -1);
  // A child the dialog draws itself (swatches, spectrum, sample): `paint`
  // draws its client area; `mouse` gets the left button's presses, double
  // clicks, moves while it is held and its release, in client coordinates.
  using PanelPaint = std::function<void(HDC dc, const TRect& client)>;
  using PanelMouse = std::function<void(UINT msg, TPoint pt)>;
  HWND AddPanel(int x, int y, int width, int height, int id, PanelPaint paint, PanelMouse mouse = {});
  // Resizes the frame to a new client size, keeping its place.
  void SetClientSize(int width, int height);
  // The state of a check box, and its setting.
  bool Checked(int id) const;
  void SetChecked(int id, bool on);
  // Applies a queued answer's values and presses OK (or Cancel).
  virtual void ApplyAnswer(const DialogAnswer& answer) = 0;
  // What OK does; the dialog stays open when it answers false.
  virtual bool TryOk() = 0;
  // Fills in what the call log shows of this dialog.
  virtual void Describe(DialogCall&) const {}
  // The control that has the focus when the dialog shows (0: the first that
  // takes Tab).
  virtual int InitialFocus() const { return 0; }
  // After WM_INITDIALOG (explorer-style dialogs send CDN_INITDONE here).
  virtual void AfterInit() {}
  // Sends the hook window a message, as the dialog does, and answers the
  // procedure's result or DWL_MSGRESULT for WM_NOTIFY.
  LRESULT Notify(UINT code, void* record, void* file);

  void* record_;
  HWND owner_ = nullptr;
  // Modeless dialogs free themselves when their window goes.
  bool selfOwned_ = false;
  UnicodeString title_;

 private:
  LRESULT FrameProc(HWND h, UINT msg, WPARAM w, LPARAM l);
  LRESULT ChildProc(HWND h, UINT msg, WPARAM w, LPARAM l);
  void InitDialog();
  void RunAnswer(bool modal);

  DialogKind kind_;
  LPCCHOOKPROC hook_;
  bool useHook_;
  HWND frame_ = nullptr;
  HWND child_ = nullptr;
  bool hookLive_ = false;
  bool inInit_ = false;
  bool ended_ = false;
  bool ok_ = false;
  bool modal_ = false;
  size_t callIndex_ = 0;
  std::vector<HWND> disabled_;
};

// The answer meant for a dialog of this kind, taken off the queue.
std::optional<DialogAnswer> TakeAnswer(DialogKind kind);
// True when nobody can answer a dialog (no host to show it).
bool Headless();

}  // namespace dialogs
}  // namespace plat
