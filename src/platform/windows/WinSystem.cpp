// System services: metrics, message boxes, the host and resetting the window
// system.

#include "platform/windows/WinState.h"

#include <cairo.h>

#include <algorithm>

#include "platform/gdi/Gdi.h"

namespace plat {

using namespace winsys;

// ============================================================================
// System metrics

int GetSystemMetrics(int index) {
  System& s = Sys();
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
      return s.screenW;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
      return s.screenH;
    case SM_CYFULLSCREEN:
      // The full-screen client height leaves out the 19 pixels that SM_CYCAPTION reports: a
      // screenH of 600 gives 581.
      return s.screenH - 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      return kScrollSize;
    case SM_CYCAPTION:
      return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CYMENU:
      return 19;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
      return 4;
    case SM_CXMIN:
      return 112;
    case SM_CYMIN:
      return 27;
    case SM_CXSIZE:
    case SM_CYSIZE:
      return 18;
    case SM_MOUSEWHEELPRESENT:
      return 1;
    case SM_SWAPBUTTON:
      return 0;
    default:
      // An unknown index gives 0, which a caller cannot tell from a metric that is really 0, such
      // as SM_SWAPBUTTON.
      return 0;
  }
}

// Each dimension is checked by itself, so a zero or negative one keeps its old value while the
// other still changes.
void SetScreenSize(int width, int height) {
  if (width > 0) Sys().screenW = width;
  if (height > 0) Sys().screenH = height;
}

// The resolution is read back and passed on unchanged, because the setter takes all three values
// at once.
void SetScreenPixelsPerInch(int dpi) {
  GdiDeviceInfo d = GdiGetDisplayInfo();
  GdiSetDisplayInfo(d.HorzRes, d.VertRes, dpi);
}

int GetScreenPixelsPerInch() { return GdiGetDisplayInfo().LogPixelsY; }

// ============================================================================
// Message boxes

std::vector<int> MessageBoxButtons(UINT flags) {
  // The order of the buttons matters: MessageBoxDefaultAnswer picks from this list by position.
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

int MessageBoxDefaultAnswer(UINT flags) {
  std::vector<int> b = MessageBoxButtons(flags);
  // The default button bits, shifted down, are a zero-based position: MB_YESNO with MB_DEFBUTTON2
  // (0x100) gives 1, so IDNO. With MB_DEFBUTTON3 the position is 2, past the two buttons, and the
  // first one, IDYES, is taken.
  std::size_t i = (flags & MB_DEFMASK) >> 8;
  return i < b.size() ? b[i] : b[0];
}

int MessageBoxW(HWND owner, const UnicodeString& text, const UnicodeString& caption, UINT flags) {
  // A box takes over the input: a drag in progress ends first.
  if (HWND c = GetCapture()) {
    SendMessage(c, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
  }
  System& s = Sys();
  int answer = 0;
  // The first source present decides: a queued answer, then the handler, then the host. A later
  // source is not asked even when an earlier one gives 0.
  if (!s.msgBoxAnswers.empty()) {
    answer = s.msgBoxAnswers.front();
    s.msgBoxAnswers.pop_front();
  } else if (s.msgBoxHandler) {
    answer = s.msgBoxHandler(text, caption, flags);
  } else if (s.host) {
    answer = s.host->ShowMessageBox(owner, text, caption, flags);
  }
  // Zero stands for no answer, so a queued 0 is used up and still gives the default button.
  if (answer == 0) answer = MessageBoxDefaultAnswer(flags);
  // Logged once the answer is known, so a box opened from within the handler comes before the
  // outer one.
  s.msgBoxCalls.push_back(MessageBoxCall{owner, text, caption, flags, answer});
  return answer;
}

void SetMessageBoxHandler(MessageBoxHandler handler) { Sys().msgBoxHandler = std::move(handler); }
void PushMessageBoxAnswer(int answer) { Sys().msgBoxAnswers.push_back(answer); }
// This is the live list, not a copy: a later box may move its elements, and clearing empties it.
const std::vector<MessageBoxCall>& MessageBoxCalls() { return Sys().msgBoxCalls; }
void ClearMessageBoxCalls() { Sys().msgBoxCalls.clear(); }
void MessageBeep(UINT) {}

// ============================================================================
// Host

void SetWindowHost(IWindowHost* host) { Sys().host = host; }
IWindowHost* GetWindowHost() { return Sys().host; }

std::vector<HWND> TakeDirtyTopLevels() {
  System& s = Sys();
  std::vector<HWND> out;
  // A marked window may have become a child since, or be gone; such handles are dropped here, as
  // the whole set is cleared afterwards.
  for (HWND h : s.dirty)
    if (Find(h) && !Find(h)->parent) out.push_back(h);
  s.dirty.clear();
  return out;
}

// The host, the screen size and the handle counter keep their values, so the host must still be
// alive here to hear of the destroyed windows, and new windows do not reuse old handles.
void ResetWindowSystem() {
  System& s = Sys();
  // A copy, since DestroyWindow takes handles out of topLevels during the loop.
  std::vector<HWND> tops = s.topLevels;
  for (HWND h : tops) DestroyWindow(h);
  // Handlers run during the destruction and may create windows, post messages or set timers, so
  // the state is cleared only after it.
  s.wnds.clear();
  s.topLevels.clear();
  s.posted.clear();
  s.input.clear();
  s.timers.clear();
  s.focus = s.focusUntold = s.active = s.capture = nullptr;
  std::fill(std::begin(s.keyState), std::end(s.keyState), 0);
  std::fill(std::begin(s.asyncKeyState), std::end(s.asyncKeyState), 0);
  s.cursorPos = s.asyncCursorPos = TPoint();
  s.lastDown.valid = false;
  s.dblClickTime = 500;
  s.quit = false;
  s.dirty.clear();
  s.msgBoxAnswers.clear();
  s.msgBoxCalls.clear();
  s.msgBoxHandler = nullptr;
  s.track.reset();
  s.keyChars.reset();
  s.heldInput.clear();
  ResetCaret();
}

}  // namespace plat
