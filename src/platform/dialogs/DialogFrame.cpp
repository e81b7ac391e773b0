/*
 * Builds and runs dialog boxes out of plain windows, with their keyboard handling, hook calls and
 * prepared answers. CreateFrame has to come first: it makes the frame, an optional child window
 * for the hook, and then the controls. RunModal or ShowModeless then logs the call, sends
 * WM_INITDIALOG, shows the frame and applies a queued answer if one fits. Messages enter through
 * FrameProc or ChildProc, which offer them to the hook before the dialog's own handling; OK and
 * Cancel travel as WM_COMMAND and finish in End. The answer queue, call log, last error and
 * window-to-dialog map are one state shared by all dialogs.
 */
#include "platform/dialogs/DialogFrame.h"

#include <algorithm>
#include <deque>
#include <map>

#include "platform/stdctrls/ControlMessages.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Desktop.h"
#include "platform/windows/Forms.h"
#include "platform/windows/Menus.h"
#include "platform/windows/WinClass.h"

namespace plat {

namespace {

struct DialogState {
  std::deque<DialogAnswer> answers;
  std::vector<DialogCall> calls;
  DWORD lastError = 0;
  // Maps both the frame and the hook's child window to their dialog. The pointers do not own it,
  // so WM_NCDESTROY and the destructor must remove the entries.
  std::map<HWND, dialogs::DialogFrame*> frames;
};

// Built on first use, so code that runs during static initialisation can already reach it.
DialogState& State() {
  static DialogState s;
  return s;
}

const char16_t* const kMsgResultProp = u"DialogMsgResult";

}  // namespace

// ---- Public helpers ------------------------------------------------------------------
DWORD CommDlgExtendedError() { return State().lastError; }

void SetDialogMsgResult(HWND dialog, LRESULT value) {
  SetProp(dialog, kMsgResultProp, reinterpret_cast<HANDLE>(value));
}

// A window with no stored result reads as 0, so callers cannot tell a stored 0 from none and treat
// both as "use the return value".
LRESULT GetDialogMsgResult(HWND dialog) { return reinterpret_cast<LRESULT>(GetProp(dialog, kMsgResultProp)); }

void PushDialogAnswer(DialogAnswer answer) { State().answers.push_back(std::move(answer)); }
void ClearDialogAnswers() { State().answers.clear(); }
int PendingDialogAnswers() { return static_cast<int>(State().answers.size()); }
// Hands out the live log. Opening another dialog appends to it and may move its elements, so do
// not hold a reference to a single entry across that.
const std::vector<DialogCall>& DialogCalls() { return State().calls; }
void ClearDialogCalls() { State().calls.clear(); }

// Accepts the frame itself or the hook's child, as both are keys of the map; for another window
// the result is null.
HWND GetDialogFrame(HWND hookWindow) {
  if (auto* d = dialogs::DialogFrame::FromWindow(hookWindow)) return d->Frame();
  return nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
  if (!IsWindow(dialog)) return nullptr;
  for (HWND c : GetChildWindows(dialog))
    if (GetWindowLong(c, GWL_ID) == id) return c;
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) { return IsWindow(hwnd) ? GetWindowLong(hwnd, GWL_ID) : 0; }

// A missing item gives 0, the same as a control that answers 0.
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM w, LPARAM l) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessage(item, msg, w, l) : 0;
}

namespace {
// The controls of a dialog that Tab reaches, in the order they were made.
std::vector<HWND> TabStops(HWND dialog) {
  std::vector<HWND> out;
  std::vector<HWND> children = GetChildWindows(dialog);
  // Walks the list backwards because GetChildWindows puts the newest child first.
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if ((static_cast<DWORD>(GetWindowLong(*it, GWL_STYLE)) & WS_TABSTOP) && IsWindowVisible(*it) &&
        IsWindowEnabled(*it))
      out.push_back(*it);
  return out;
}

// The direct child of the dialog that holds `h` (a combo box for its edit).
HWND ControlOf(HWND dialog, HWND h) {
  while (h && GetParent(h) != dialog) h = GetParent(h);
  // Null when the climb runs out of parents, for example when `h` is the dialog itself.
  return h;
}

void FocusControl(HWND control) {
  if (!control) return;
  SetFocus(control);
  // An edit gets its whole text selected, as a dialog does.
  if (GetClassName(control) == u"EDIT") SendMessage(control, EM_SETSEL, 0, -1);
}
}  // namespace

namespace {
bool IsRadio(HWND h) {
  if (!h || GetClassName(h) != u"BUTTON") return false;
  // The button type is a number in the low style bits, not a set of flags, so it is masked out and
  // compared whole.
  DWORD type = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & BS_TYPEMASK;
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// The dialog's controls in the order they were made.
std::vector<HWND> Controls(HWND dialog) {
  std::vector<HWND> children = GetChildWindows(dialog);
  return std::vector<HWND>(children.rbegin(), children.rend());
}

// An access key (lower-case): a button is clicked (a check box or radio button gets the
// focus too), a label hands the focus to the control after it.
bool DoAccessKey(HWND dialog, char16_t key) {
  // The first visible control with the key wins. The result tells whether the key was used up, not
  // whether something was clicked.
  std::vector<HWND> controls = Controls(dialog);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    HWND c = controls[i];
    if (!IsWindowVisible(c) || GetHotkey(GetWindowTextW(c)) != key) continue;
    if (GetClassName(c) == u"BUTTON") {
      // A disabled button still uses up the key, so it neither clicks nor passes to a later
      // control with the same letter.
      if (!IsWindowEnabled(c)) return true;
      DWORD type = static_cast<DWORD>(GetWindowLong(c, GWL_STYLE)) & BS_TYPEMASK;
      // Push buttons are clicked without moving the focus.
      if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) FocusControl(c);
      SendMessage(c, BM_CLICK, 0, 0);
      return true;
    }
    // Anything that is not a button counts as a label here: the focus goes to the next visible,
    // enabled Tab stop, which need not be the very next control.
    for (std::size_t j = i + 1; j < controls.size(); ++j)
      if (IsWindowVisible(controls[j]) && IsWindowEnabled(controls[j]) &&
          (static_cast<DWORD>(GetWindowLong(controls[j], GWL_STYLE)) & WS_TABSTOP)) {
        FocusControl(controls[j]);
        return true;
      }
    return true;
  }
  return false;
}

// An arrow key on a radio button moves the focus and the check to the next
// or previous radio button of its group (the run of radio buttons around
// it, up to a WS_GROUP), round the ends.
bool DoRadioArrow(HWND dialog, HWND control, WPARAM vk) {
  std::vector<HWND> controls = Controls(dialog);
  auto at = std::find(controls.begin(), controls.end(), control);
  if (at == controls.end()) return false;
  auto first = at, last = at;
  // WS_GROUP marks the first member of a group, so the walk back stops on such a control, while
  // the walk forward below stops just before one.
  while (!(static_cast<DWORD>(GetWindowLong(*first, GWL_STYLE)) & WS_GROUP) && first != controls.begin() &&
         IsRadio(*(first - 1)))
    --first;
  while (last + 1 != controls.end() && IsRadio(*(last + 1)) &&
         !(static_cast<DWORD>(GetWindowLong(*(last + 1), GWL_STYLE)) & WS_GROUP))
    ++last;
  std::vector<HWND> group(first, last + 1);
  const bool forward = vk == VK_DOWN || vk == VK_RIGHT;
  std::size_t n = group.size(), i = static_cast<std::size_t>(at - first);
  // Tries the others in turn, skipping hidden and disabled ones. In a group of three with the
  // first focused, Up gives (0 + 3 - 1) % 3 = 2, the last, and Down gives 1. Starting at step 1
  // and stopping before n keeps it from landing on itself; if no other fits, nothing changes but
  // the key is still used up.
  for (std::size_t step = 1; step < n; ++step) {
    HWND next = group[forward ? (i + step) % n : (i + n - step) % n];
    if (!IsWindowVisible(next) || !IsWindowEnabled(next)) continue;
    FocusControl(next);
    SendMessage(next, BM_CLICK, 0, 0);
    break;
  }
  return true;
}

// The keys of open modeless dialogs, from the application's loop.
bool ModelessDialogMessage(MSG& m) {
  if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
  // A key may close its dialog: the frames are looked at from a copy.
  std::vector<HWND> modeless;
  for (const auto& [frame, dialog] : State().frames)
    if (!dialog->Modal()) modeless.push_back(frame);
  // The map is asked again before each frame, since handling a key for an earlier one may have
  // destroyed it.
  for (HWND frame : modeless)
    if (State().frames.count(frame) && IsDialogMessage(frame, &m)) return true;
  return false;
}
// The initialiser exists for its side effect: it installs the filter during static initialisation,
// and the comma operator supplies the value.
const bool kModelessFilter = (SetDialogMessageFilter(&ModelessDialogMessage), true);
}  // namespace

// Returns true when the key has been used up and must not be dispatched. The order of the tests
// matters: the focused control's own claims come first, then access keys, radio arrows, and last
// Tab, Enter and Escape.
BOOL IsDialogMessage(HWND dialog, MSG* m) {
  if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN) || !IsWindow(dialog)) return FALSE_;
  if (m->hwnd != dialog && !IsChild(dialog, m->hwnd)) return FALSE_;
  // Asks the focused window which keys it wants. The dialog itself is not asked and counts as
  // wanting none.
  LRESULT code = m->hwnd == dialog ? 0 : SendMessage(m->hwnd, WM_GETDLGCODE, m->wParam, reinterpret_cast<LPARAM>(m));
  if (code & DLGC_WANTALLKEYS) return FALSE_;
  HWND control = ControlOf(dialog, m->hwnd);
  const WPARAM vk = m->wParam;
  // Virtual key codes of digits and letters equal their upper-case characters; DoAccessKey expects
  // lower case, so 'O' is passed on as 'o'. Ctrl combinations are left alone.
  const bool letter = (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z');
  // Alt with a key, or a plain key where the focus takes no characters.
  if (letter && (m->message == WM_SYSKEYDOWN || !(code & DLGC_WANTCHARS)) && GetKeyState(VK_CONTROL) >= 0)
    return DoAccessKey(dialog, static_cast<char16_t>(vk >= 'A' && vk <= 'Z' ? vk - 'A' + 'a' : vk)) ? TRUE_ : FALSE_;
  if (m->message != WM_KEYDOWN) return FALSE_;
  if ((vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT) && !(code & DLGC_WANTARROWS) && IsRadio(control))
    return DoRadioArrow(dialog, control, vk) ? TRUE_ : FALSE_;
  if (vk != VK_TAB && vk != VK_RETURN && vk != VK_ESCAPE) return FALSE_;
  // An open drop-down list needs these keys itself, to close or to accept the choice.
  if (control && GetClassName(control) == u"COMBOBOX" && SendMessage(control, CB_GETDROPPEDSTATE)) return FALSE_;
  if (vk == VK_TAB) {
    if (code & DLGC_WANTTAB) return FALSE_;
    std::vector<HWND> stops = TabStops(dialog);
    if (stops.empty()) return TRUE_;
    auto at = std::find(stops.begin(), stops.end(), control);
    bool back = GetKeyState(VK_SHIFT) < 0;
    // With the focus on no Tab stop, the start is chosen so that the step below lands on an end.
    // With four stops, forward starts at 3 and reaches (3 + 1) % 4 = 0, the first; backward starts
    // at 0 and reaches (0 + 3) % 4 = 3, the last.
    size_t n = stops.size(), i = at == stops.end() ? (back ? 0 : n - 1) : size_t(at - stops.begin());
    FocusControl(stops[back ? (i + n - 1) % n : (i + 1) % n]);
    return TRUE_;
  }
  int id = IDCANCEL;
  if (vk == VK_RETURN) {
    LRESULT focusCode = control ? SendMessage(control, WM_GETDLGCODE) : 0;
    // Enter presses the focused push button if there is one, otherwise OK.
    id = (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ? GetDlgCtrlID(control) : IDOK;
  }
  HWND button = GetDlgItem(dialog, id);
  // A disabled OK or Cancel button blocks its key too. With no such button at all the command is
  // still sent, so a dialog without a Cancel button can be left with Escape.
  if (button && !IsWindowEnabled(button)) return TRUE_;
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  return TRUE_;
}

namespace dialogs {

namespace {
// A dialog's background is the face colour of buttons.
LRESULT EraseFace(HWND h, WPARAM dc) {
  TRect c;
  GetClientRect(h, &c);
  FillRect(reinterpret_cast<HDC>(dc), &c, GetSysColorBrush(COLOR_BTNFACE));
  // Non-zero reports the background as erased.
  return 1;
}
}  // namespace

UnicodeString ToWide(const char* s) { return s ? AnsiToUnicode(AnsiString(s)) : UnicodeString(); }
UnicodeString ToWide(const char16_t* s) { return s ? UnicodeString(s) : UnicodeString(); }
// Takes a counted length, so the text needs no terminating zero.
UnicodeString ToWide(const char* s, size_t n) { return s ? AnsiToUnicode(AnsiString(s, n)) : UnicodeString(); }
UnicodeString ToWide(const char16_t* s, size_t n) { return s ? UnicodeString(s, n) : UnicodeString(); }
void FromWide(const UnicodeString& s, std::string& out) { out = UnicodeToAnsi(s); }
void FromWide(const UnicodeString& s, std::u16string& out) { out = s; }

// Cuts the text to fit and always terminates it when there is room for at least one unit. The
// result excludes the terminator: "hello" into a buffer of 4 stores "hel" and returns 3.
size_t CopyToBuffer(const UnicodeString& text, char16_t* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  size_t n = std::min(text.size(), size - 1);
  // Never leave half of a surrogate pair.
  if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

size_t CopyToBuffer(const UnicodeString& text, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  AnsiString a = UnicodeToAnsi(text);
  // The cut is made on the converted bytes, not on the wide text, because one character may take
  // several bytes; one byte is kept for the terminator.
  size_t n = AnsiCutLength(a, size - 1);
  std::copy_n(a.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

void SetLastDialogError(DWORD error) { State().lastError = error; }

// Removes and returns the oldest answer that fits. Answers for other kinds keep their place for
// later dialogs. A Find answer also serves a Replace dialog, but not the other way round.
std::optional<DialogAnswer> TakeAnswer(DialogKind kind) {
  auto& q = State().answers;
  for (auto it = q.begin(); it != q.end(); ++it) {
    bool fits = it->Kind == DialogKind::Any || it->Kind == kind ||
                (kind == DialogKind::Replace && it->Kind == DialogKind::Find);
    if (!fits) continue;
    DialogAnswer a = std::move(*it);
    q.erase(it);
    return a;
  }
  return std::nullopt;
}

// No window host means no user who could answer a dialog; RunAnswer relies on this.
bool Headless() { return GetWindowHost() == nullptr; }

// ---- DialogFrame ----------------------------------------------------------------------
DialogFrame::DialogFrame(DialogKind kind, LPCCHOOKPROC hook, bool useHook, void* record)
    : record_(record), kind_(kind), hook_(std::move(hook)), useHook_(useHook && hook_) {}

// RunModal empties `disabled_` on its normal way out, so windows are left to re-enable here only
// if it was cut short.
DialogFrame::~DialogFrame() {
  for (HWND h : disabled_)
    if (IsWindow(h)) EnableWindow(h, TRUE_);
  if (frame_ && IsWindow(frame_)) DestroyWindow(frame_);
  // Searches by object rather than by handle, because `frame_` and `child_` may already be null.
  for (auto it = State().frames.begin(); it != State().frames.end();)
    it = it->second == this ? State().frames.erase(it) : std::next(it);
}

DialogFrame* DialogFrame::FromWindow(HWND hwnd) {
  auto& f = State().frames;
  auto it = f.find(hwnd);
  return it == f.end() ? nullptr : it->second;
}

void DialogFrame::CreateFrame(HWND owner, const UnicodeString& title, int clientWidth, int clientHeight,
                              bool explorerChild) {
  owner_ = owner && IsWindow(owner) ? GetAncestorTop(owner) : nullptr;
  title_ = title;
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  // Measures the borders with a trial size of 1000. If the client area came out as 994 by 970, the
  // borders take 6 and 30, and a 400 by 300 client needs a 406 by 330 window.
  TRect outer = CalcClientRect(style, WS_EX_DLGMODALFRAME, false, 1000, 1000);
  int w = clientWidth + (1000 - outer.Width());
  int h = clientHeight + (1000 - outer.Height());
  // Centred over the owner, else over the work area.
  TRect around;
  if (!owner_ || !GetWindowRect(owner_, &around)) SystemParametersInfo(SPI_GETWORKAREA, 0, &around, 0);
  int x = around.Left + (around.Width() - w) / 2;
  int y = around.Top + (around.Height() - h) / 2;
  // The window procedure captures `this`, so the object must stay at its address while the window
  // lives. Messages sent during creation find `frame_` not yet set.
  frame_ = CreateWindowExW(WS_EX_DLGMODALFRAME, u"#32770", title, style, x, y, w, h, nullptr,
                           [this](HWND hh, UINT m, WPARAM ww, LPARAM ll) { return FrameProc(hh, m, ww, ll); });
  if (!frame_) return;
  State().frames[frame_] = this;
  RegisterStandardClasses();
  if (explorerChild) {
    // The child covers the whole client area and becomes the window the hook sees.
    child_ = CreateWindowExW(0, u"#32770", u"", WS_CHILD | WS_VISIBLE, 0, 0, clientWidth, clientHeight, frame_,
                             [this](HWND hh, UINT m, WPARAM ww, LPARAM ll) { return ChildProc(hh, m, ww, ll); });
    if (child_) {
      State().frames[child_] = this;
      // The place of the standard controls, for templates that extend them.
      HWND area = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, clientWidth, clientHeight, child_,
                                  [](HWND hh, UINT m, WPARAM ww, LPARAM ll) { return DefWindowProc(hh, m, ww, ll); });
      if (area) SetWindowLong(area, GWL_ID, stc32);
    }
  }
  // Runs last because the Add functions need `frame_` and the standard window classes.
  BuildControls();
}

HWND DialogFrame::AddControl(const char16_t* className, const UnicodeString& text, DWORD style, int x, int y,
                             int width, int height, int id) {
  if (!frame_) return nullptr;
  HWND c = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, frame_, nullptr);
  // The id is set after creation, so messages sent while the control is being created cannot rely
  // on it.
  if (c) SetWindowLong(c, GWL_ID, id);
  return c;
}

HWND DialogFrame::AddLabel(const UnicodeString& text, int x, int y, int width, int height, int id) {
  if (!frame_) return nullptr;
  auto proc = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    switch (msg) {
      case WM_PAINT:
      case WM_PRINTCLIENT:
        return PaintClassWindow(h, w, [h](HDC dc) {
          TRect c;
          GetClientRect(h, &c);
          FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
          SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
          SetBkMode(dc, TRANSPARENT);
          SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
          UnicodeString t = GetWindowTextW(h);
          DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &c, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        });
      // Painting fills the whole rectangle itself, so erasing first would just add flicker.
      case WM_ERASEBKGND: return 1;
      // Lets the mouse through to the window beneath.
      case WM_NCHITTEST: return HTTRANSPARENT;
      case WM_SETTEXT: {
        LRESULT r = DefWindowProc(h, msg, w, l);
        // The text is drawn by hand above, so a change has to ask for a repaint.
        InvalidateRect(h, nullptr, FALSE_);
        return r;
      }
      default: return DefWindowProc(h, msg, w, l);
    }
  };
  HWND c = CreateWindowExW(0, u"STATIC", text, WS_CHILD | WS_VISIBLE, x, y, width, height, frame_, proc);
  if (c) SetWindowLong(c, GWL_ID, id);
  return c;
}

HWND DialogFrame::AddPanel(int x, int y, int width, int height, int id, PanelPaint paint, PanelMouse mouse) {
  if (!frame_) return nullptr;
  auto proc = [paint = std::move(paint), mouse = std::move(mouse)](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    switch (msg) {
      case WM_PAINT:
      case WM_PRINTCLIENT:
        return PaintClassWindow(h, w, [&](HDC dc) {
          TRect c;
          GetClientRect(h, &c);
          // The callback may select its own objects and modes; restoring the context undoes them.
          int saved = SaveDC(dc);
          paint(dc, c);
          RestoreDC(dc, saved);
        });
      case WM_ERASEBKGND: return 1;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        if (!mouse) break;
        // Capture keeps a drag coming here after the pointer leaves the panel, so `mouse` must
        // cope with points outside the client area.
        SetCapture(h);
        mouse(msg, LParamToPoint(l));
        return 0;
      case WM_MOUSEMOVE:
        // Moves are passed on just for a drag that this panel has captured.
        if (mouse && (w & MK_LBUTTON) && GetCapture() == h) mouse(msg, LParamToPoint(l));
        return 0;
      case WM_LBUTTONUP:
        if (!mouse) break;
        if (GetCapture() == h) ReleaseCapture();
        mouse(msg, LParamToPoint(l));
        return 0;
      default: break;
    }
    return DefWindowProc(h, msg, w, l);
  };
  HWND c = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, x, y, width, height, frame_, proc);
  if (c) SetWindowLong(c, GWL_ID, id);
  return c;
}

void DialogFrame::SetClientSize(int width, int height) {
  if (!frame_) return;
  TRect outer, client;
  GetWindowRect(frame_, &outer);
  GetClientRect(frame_, &client);
  // The difference between outer and client size is the border. An outer width of 406 with a
  // client width of 400 and a request for 500 gives 500 + 6 = 506. The top left corner stays put.
  SetWindowPos(frame_, nullptr, 0, 0, outer.Width() - client.Width() + width, outer.Height() - client.Height() + height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool DialogFrame::Checked(int id) const {
  // A missing control or the indeterminate state reads as unchecked.
  return frame_ && SendDlgItemMessage(frame_, id, BM_GETCHECK) == LRESULT(BST_CHECKED);
}

void DialogFrame::SetChecked(int id, bool on) {
  if (frame_) SendDlgItemMessage(frame_, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED);
}

LRESULT DialogFrame::FrameProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_NCDESTROY) {
    State().frames.erase(h);
    if (h == frame_) {
      frame_ = nullptr;
      child_ = nullptr;
      // Without this RunModal would go on looping for a window that is gone.
      if (!ended_) ended_ = true;  // destroyed from outside: cancelled
      if (selfOwned_) {
        // Default handling must come before the delete, and no member may be touched after it.
        LRESULT r = DefWindowProc(h, msg, w, l);
        delete this;
        return r;
      }
    }
    return DefWindowProc(h, msg, w, l);
  }
  // With a child window the hook is served by ChildProc instead. `hookLive_` keeps creation
  // messages from it until InitDialog runs.
  if (useHook_ && hookLive_ && !child_ && !(msg == WM_INITDIALOG && inInit_ && h != frame_)) {
    UINT_PTR r = hook_(h, msg, w, l);
    // A non-zero return means the hook has dealt with the message; a non-zero stored result then
    // replaces that return value. For WM_INITDIALOG the return value does not stop the handling.
    if (msg != WM_INITDIALOG && r != 0) return GetDialogMsgResult(h) ? GetDialogMsgResult(h) : LRESULT(r);
  }
  if (msg == WM_INITDIALOG) return 1;
  if (msg == WM_ERASEBKGND) return EraseFace(h, w);
  if (msg == WM_CLOSE) {
    // Closing becomes a Cancel command, so the hook and HandleMessage get to see it like a click
    // on the button.
    SendMessage(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    return 0;
  }
  // Escape cancels and Enter confirms, as a dialog's keys do.
  if (msg == WM_KEYDOWN && (w == VK_ESCAPE || w == VK_RETURN)) {
    SendMessage(h, WM_COMMAND, MAKEWPARAM(w == VK_ESCAPE ? IDCANCEL : IDOK, 0), 0);
    return 0;
  }
  bool handled = false;
  // The derived dialog goes before the default OK and Cancel, and can keep them from running by
  // setting `handled`.
  LRESULT r = HandleMessage(msg, w, l, handled);
  if (handled) return r;
  // A button click has notification code 0. If TryOk refuses, the dialog stays open.
  if (msg == WM_COMMAND && HIWORD(w) == 0 && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    if (LOWORD(w) == IDCANCEL)
      End(false);
    else if (TryOk())
      End(true);
    return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

LRESULT DialogFrame::ChildProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_NCDESTROY) {
    State().frames.erase(h);
    if (h == child_) child_ = nullptr;
    return DefWindowProc(h, msg, w, l);
  }
  if (useHook_ && hookLive_) {
    UINT_PTR r = hook_(h, msg, w, l);
    // Notifications end here whatever the hook returns, with a non-zero stored result taking
    // precedence; other messages go on when it returns 0.
    if (msg == WM_NOTIFY) return GetDialogMsgResult(h) ? GetDialogMsgResult(h) : LRESULT(r);
    if (r != 0) return LRESULT(r);
  }
  if (msg == WM_ERASEBKGND) return EraseFace(h, w);
  // The child hands commands to the frame, as its controls' parent would.
  if (msg == WM_COMMAND && frame_) return SendMessage(frame_, msg, w, l);
  return DefWindowProc(h, msg, w, l);
}

LRESULT DialogFrame::HandleMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT DialogFrame::Notify(UINT code, void* record, void* file) {
  HWND target = HookWindow();
  if (!target || !IsWindow(target)) return 0;
  // Clears the result of an earlier notification, which would otherwise be taken for the answer to
  // this one.
  SetDialogMsgResult(target, 0);
  // Lives on the stack for the length of the send, so the receiver must not keep its address.
  OFNOTIFY n;
  n.hdr.hwndFrom = frame_;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lpOFN = record;
  n.pszFile = file;
  LRESULT r = SendMessage(target, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  // The hook may have closed the dialog while handling the notification.
  if (IsWindow(target)) {
    LRESULT kept = GetDialogMsgResult(target);
    if (kept) r = kept;
  }
  return r;
}

void DialogFrame::InitDialog() {
  // Set before the send, so that WM_INITDIALOG itself reaches the hook.
  hookLive_ = true;
  inInit_ = true;
  HWND target = HookWindow();
  if (child_) {
    // The hook's own child dialog is initialised; the frame needs nothing.
    SendMessage(target, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(record_));
  } else {
    SendMessage(frame_, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(record_));
  }
  inInit_ = false;
  // The hook may have destroyed the frame during initialisation.
  if (frame_) AfterInit();
}

void DialogFrame::RunAnswer(bool modal) {
  std::optional<DialogAnswer> answer = TakeAnswer(kind_);
  DialogCall& call = State().calls[callIndex_];
  // Written before the answer runs: Drive may open another dialog, whose log entry can move the
  // vector and leave `call` dangling.
  call.Answered = answer.has_value();
  if (answer) {
    if (answer->Drive)
      answer->Drive(frame_);
    else
      ApplyAnswer(*answer);
    // An answer that did not close a modal dialog counts as Cancel, so RunModal does not wait for
    // input. `modal` is tested first because closing a self-owned modeless dialog deletes this
    // object.
    if (modal && !ended_) End(false);
    return;
  }
  // With no answer and no user, a modal dialog would wait for ever, so it is cancelled.
  if (modal && Headless() && !ended_) End(false);
}

bool DialogFrame::RunModal() {
  if (!frame_) {
    SetLastDialogError(CDERR_DIALOGFAILURE);
    return false;
  }
  modal_ = true;
  DialogCall call;
  call.Kind = kind_;
  call.Window = frame_;
  call.Title = title_;
  Describe(call);
  State().calls.push_back(call);
  // An index, unlike a pointer, stays right when nested dialogs add entries; the outcome is
  // written through it at the end.
  callIndex_ = State().calls.size() - 1;
  // Modal over the application: its other windows wait.
  for (HWND h : GetTopLevelWindows())
    if (h != frame_ && IsWindowVisible(h) && IsWindowEnabled(h)) {
      // Remembers just the windows disabled here, so those that were disabled before stay so
      // afterwards.
      EnableWindow(h, FALSE_);
      disabled_.push_back(h);
    }
  InitDialog();
  if (frame_ && !ended_) {
    ShowWindow(frame_, SW_SHOW);
    SetActiveWindow(frame_);
    // A focus already set inside the frame during initialisation is kept. Otherwise InitialFocus
    // decides, with 0 for no preference, and then the first Tab stop.
    if (!IsChild(frame_, GetFocus())) {
      HWND first = InitialFocus() ? GetDlgItem(frame_, InitialFocus()) : nullptr;
      if (!first) {
        std::vector<HWND> stops = TabStops(frame_);
        if (!stops.empty()) first = stops.front();
      }
      FocusControl(first);
    }
  }
  // Comes before the loop, so an answered dialog ends without fetching a message.
  if (!ended_) RunAnswer(true);
  while (!ended_) {
    MSG m;
    if (!GetNestedMessage(&m)) {
      // No further message to be had ends the dialog as cancelled.
      End(false);
      break;
    }
    // Dialog keys are used up here and must not be dispatched as well.
    if (frame_ && IsDialogMessage(frame_, &m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // Has to precede activating the owner below, which may be among the disabled windows.
  for (HWND h : disabled_)
    if (IsWindow(h)) EnableWindow(h, TRUE_);
  disabled_.clear();
  if (frame_ && IsWindow(frame_)) {
    HWND f = frame_;
    DestroyWindow(f);
  }
  if (owner_ && IsWindow(owner_)) SetActiveWindow(owner_);
  State().calls[callIndex_].Ok = ok_;
  return ok_;
}

// Returns at once; true tells that there was a frame to show, not that the user chose OK.
bool DialogFrame::ShowModeless() {
  if (!frame_) {
    SetLastDialogError(CDERR_DIALOGFAILURE);
    return false;
  }
  DialogCall call;
  call.Kind = kind_;
  call.Window = frame_;
  call.Title = title_;
  Describe(call);
  State().calls.push_back(call);
  callIndex_ = State().calls.size() - 1;
  InitDialog();
  if (frame_) ShowWindow(frame_, SW_SHOW);
  if (frame_) RunAnswer(false);
  return true;
}

void DialogFrame::End(bool ok) {
  // The first outcome stands, so a later Cancel cannot overturn an OK.
  if (ended_) return;
  ended_ = true;
  ok_ = ok;
  // A modal dialog keeps its window until RunModal has left its loop and enabled the other windows
  // again. For a modeless one the destruction may delete this object, so it must remain the last
  // statement.
  if (!modal_ && frame_ && IsWindow(frame_)) DestroyWindow(frame_);
}

}  // namespace dialogs
}  // namespace plat
