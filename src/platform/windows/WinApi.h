#pragma once
// The window system: window handles and their tree, the message queue,
// window timers, focus, capture, keyboard and mouse state, scroll bars of a
// window, invalidation and painting, system metrics and the message box.
// Everything runs on one thread; messages are delivered only by the message
// loop (PeekMessage/GetMessage + DispatchMessage) or by SendMessage.

#include <functional>
#include <vector>

#include "platform/system/Types.h"
#include "platform/system/UString.h"
#include "platform/system/Clock.h"
#include "platform/windows/Messages.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_region cairo_region_t;

namespace plat {

using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// ---- Windows ---------------------------------------------------------------
// Bounds of a child window are relative to its parent's client area; those
// of a top-level window are screen coordinates.
HWND CreateWindowExW(DWORD exStyle, const UnicodeString& className, const UnicodeString& windowName, DWORD style,
                     int x, int y, int width, int height, HWND parent, WNDPROC proc, UINT classStyle = 0);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND newParent);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetAncestorTop(HWND hwnd);  // the top-level window that holds hwnd
std::vector<HWND> GetChildWindows(HWND parent);  // front (top of z-order) first
std::vector<HWND> GetTopLevelWindows();          // front first
HWND GetWindow(HWND hwnd, UINT cmd);
constexpr UINT GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4, GW_CHILD = 5;

BOOL ShowWindow(HWND hwnd, int cmdShow);
// The window and all its ancestors are shown and have their redrawing on
// (WM_SETREDRAW FALSE takes a window and its children out of sight).
BOOL IsWindowVisible(HWND hwnd);
// Disabling sends WM_CANCELMODE first, then drops the focus and capture.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND hwnd);
BOOL GetWindowRect(HWND hwnd, TRect* rect);  // screen coordinates
BOOL GetClientRect(HWND hwnd, TRect* rect);  // (0, 0, client width, client height)
// The client area's place inside the window (border, client edge and scroll
// bars taken off), in window coordinates.
TRect GetClientAreaInWindow(HWND hwnd);
// The client rectangle a window of these styles and size would have.
TRect CalcClientRect(DWORD style, DWORD exStyle, bool child, int width, int height);
BOOL ClientToScreen(HWND hwnd, TPoint* pt);
BOOL ScreenToClient(HWND hwnd, TPoint* pt);
int MapWindowPoints(HWND from, HWND to, TPoint* pts, UINT count);
HWND WindowFromPoint(TPoint screenPt);  // visible, enabled windows only
HWND ChildWindowFromPoint(HWND parent, TPoint clientPt);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
UINT GetClassStyle(HWND hwnd);
UnicodeString GetClassName(HWND hwnd);
BOOL SetWindowTextW(HWND hwnd, const UnicodeString& text);
UnicodeString GetWindowTextW(HWND hwnd);
int GetWindowTextW(HWND hwnd, char16_t* buffer, int maxCount);
int GetWindowTextLengthW(HWND hwnd);
// A window whose text is its control's content: GetWindowText makes it from
// `source` when asked instead of the control copying it on every change
// (nullptr: back to the stored text).
void SetWindowTextSource(HWND hwnd, std::function<UnicodeString()> source);
BOOL SetProp(HWND hwnd, const UnicodeString& name, HANDLE data);
HANDLE GetProp(HWND hwnd, const UnicodeString& name);
HANDLE RemoveProp(HWND hwnd, const UnicodeString& name);
// The window region, in window coordinates (null: the whole window). Only
// its pixels show and take the mouse; the system owns `rgn` from then on.
// GetWindowRgn copies it into `rgn` and answers its kind, or ERROR (0)
// when the window has none.
int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw);
int GetWindowRgn(HWND hwnd, HRGN rgn);
bool HasWindowRegion(HWND hwnd);
// The region as rectangles (empty when the window has none): for hosts.
std::vector<TRect> GetWindowRegionRects(HWND hwnd);
// The window procedure; replacing it subclasses the window. CallWindowProc
// calls a saved procedure.
WNDPROC GetWindowProc(HWND hwnd);
void SetWindowProc(HWND hwnd, WNDPROC proc);
LRESULT CallWindowProc(const WNDPROC& proc, HWND hwnd, UINT msg, WPARAM w, LPARAM l);

// ---- Messages ----------------------------------------------------------------
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM w = 0, LPARAM l = 0);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM w = 0, LPARAM l = 0);
BOOL PostThreadMessage(UINT msg, WPARAM w = 0, LPARAM l = 0);
void PostQuitMessage(int exitCode);
// Order of retrieval: posted messages, then input, then WM_PAINT, then WM_TIMER.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Waits (through the host) when nothing is queued; returns FALSE on WM_QUIT.
// Throws EInvalidOperation when nothing can ever arrive (no input source,
// no timer, no message).
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// GetMessage for a loop nested inside another (tracking, timed hides, modal
// windows): on WM_QUIT it posts the quit again with its exit code, so the
// outer loop ends too, and returns false.
bool GetNestedMessage(MSG* msg);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
// Blocks until something is queued or a timer is due. Returns false when
// nothing can ever arrive.
bool WaitMessage();
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// True while a message is queued or a paint or timer is pending.
bool HasPendingMessages();
// Shows on the host's screen what windows painted since it last did (at
// most every few hundredths of a second): a loop that handles messages
// without waiting for more is seen as it goes.
void PresentPainted();
// Registered messages get numbers from 0xC000 on; the same name gives the
// same number.
UINT RegisterWindowMessage(const UnicodeString& name);
// The MSG of the message being dispatched (time and cursor position).
DWORD GetMessageTime();
TPoint GetMessagePos();

// ---- Painting ------------------------------------------------------------------
// Invalidation accumulates an update region in client coordinates, clipped to
// the client area; it is ignored while the window's redrawing is off
// (WM_SETREDRAW FALSE).
// A window whose redrawing is off gets no WM_PAINT, nor do its children.
// Moving or sizing a window sends WM_WINDOWPOSCHANGED (lParam a WINDOWPOS);
// its default handling sends WM_MOVE and WM_SIZE when the client area moved
// or changed size, so a handler that calls it first sees them done.
BOOL InvalidateRect(HWND hwnd, const TRect* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const TRect* rect);
BOOL GetUpdateRect(HWND hwnd, TRect* rect, BOOL erase);
BOOL IsRedrawEnabled(HWND hwnd);
// Sends WM_PAINT at once when the window has an update region (WM_NCPAINT
// first when its frame is due).
// The non-client area: WM_NCCALCSIZE sets the client rectangle (at creation,
// on resizing, on style changes and SWP_FRAMECHANGED; the default takes off
// the border, edges and scroll bars); WM_NCPAINT paints the frame before the
// next WM_PAINT after the frame became invalid (the default draws the border
// and scroll bars); WM_PRINT prints the frame, client and children into a DC
// by its PRF_ flags (the client through WM_PRINTCLIENT).
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const TRect* rect, UINT flags);
// Moves the client pixels of scrollRect (null: the client area) by (dx, dy),
// writing only inside scrollRect and clipRect (null: no limit), and
// invalidates the uncovered part; the pending update region inside both moves
// along. Child windows move along only when scrollRect is null.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const TRect* scrollRect, const TRect* clipRect);
// The same with the uncovered part handed back (updateRgn, updateRect; either
// may be null) and the flags SW_INVALIDATE, SW_ERASE and SW_SCROLLCHILDREN
// (children that meet scrollRect move). Returns NULLREGION, SIMPLEREGION or
// COMPLEXREGION for the uncovered part, ERROR_REGION for a bad window.
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
int ScrollWindowEx(HWND hwnd, int dx, int dy, const TRect* scrollRect, const TRect* clipRect, HRGN updateRgn,
                   TRect* updateRect, UINT flags);

// Device contexts of windows (over the window's client pixels). GetDC(null)
// gives a screen DC. BeginPaint/EndPaint paint the update region: drawing
// outside it leaves the window unchanged; WM_ERASEBKGND is sent when asked.
struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = 0;
  TRect rcPaint;
};
HDC GetDC(HWND hwnd);
// A DC over the whole window, for painting the frame (non-client area): from
// then on the window shows the frame pixels drawn there instead of the
// default frame. Pixels drawn over the client area stay hidden by it.
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// A paint session: BeginPaintRegion takes the update region (and validates the
// window); the caller draws into the window's client surface clipped to it.
struct PaintRegion {
  TRect rcPaint;                       // bounding box of the update region
  std::vector<TRect> rects;            // the region as rectangles
  bool fErase = false;
};
PaintRegion BeginPaintRegion(HWND hwnd);
void EndPaintRegion(HWND hwnd);

// The window's client pixels: an RGB24 Cairo image surface of the client
// size, kept between paints (owned by the window; valid until the next
// resize or the window's destruction).
cairo_surface_t* GetWindowSurface(HWND hwnd);
// The pixels of the whole window's frame (see GetWindowDC).
cairo_surface_t* GetWindowFrameSurface(HWND hwnd);
// Where a window DC draws once the client's pixels live inside the frame's
// store: the frame around the client, so that drawing meant for the frame
// never lands on the client (empty: the whole surface).
std::vector<TRect> WindowDCFrameOnly(HWND hwnd);
// Where a client DC may draw when the client's pixels share their top-level
// window's store: the part of the client that shows (client coordinates).
// False when the client has its store to itself (no limit).
bool ClientDCVisible(HWND hwnd, std::vector<TRect>* rects);
// Records that the client pixels changed (hosts show them again).
void MarkWindowDrawn(HWND hwnd);
// The whole window (frame, scroll bars, children) composed into a new image
// surface that the caller frees with cairo_surface_destroy.
cairo_surface_t* ComposeWindow(HWND hwnd);
// The part of the window in window coordinates, composed as ComposeWindow
// composes it; an image of the part's size.
cairo_surface_t* ComposeWindowPart(HWND hwnd, const TRect& part);

// ---- Scroll bars ------------------------------------------------------------------
// A bar shows when its range exceeds its page (or, with page 0, when max >
// min), or always with SIF_DISABLENOSCROLL; showing or hiding it changes the
// client area and sends WM_SIZE.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows);
// Whether the bar takes room (WS_VSCROLL / WS_HSCROLL set).
bool IsScrollBarShown(HWND hwnd, int bar);
// The place and state of a window's own bar (OBJID_VSCROLL, OBJID_HSCROLL):
// rcScrollBar in screen coordinates, the arrow size, the thumb's ends from
// the bar's top (left) edge, and the states of the bar, its up arrow, page-up
// part, thumb, page-down part and down arrow. FALSE for other objects.
constexpr LONG OBJID_CLIENT = -4;
constexpr LONG OBJID_VSCROLL = -5;
constexpr LONG OBJID_HSCROLL = -6;
constexpr DWORD STATE_SYSTEM_UNAVAILABLE = 0x00000001;
constexpr DWORD STATE_SYSTEM_PRESSED = 0x00000008;
constexpr DWORD STATE_SYSTEM_INVISIBLE = 0x00008000;
constexpr DWORD STATE_SYSTEM_OFFSCREEN = 0x00010000;
struct SCROLLBARINFO {
  DWORD cbSize = sizeof(SCROLLBARINFO);
  TRect rcScrollBar;
  int dxyLineButton = 0;
  int xyThumbTop = 0;
  int xyThumbBottom = 0;
  int reserved = 0;
  DWORD rgstate[6] = {};
};
BOOL GetScrollBarInfo(HWND hwnd, LONG idObject, SCROLLBARINFO* info);

// ---- Focus, activation, capture -----------------------------------------------------
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
HWND GetForegroundWindow();
// Brings the window's top-level window to the front and activates it.
BOOL SetForegroundWindow(HWND hwnd);
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// ---- The caret ---------------------------------------------------------------------------
// One caret for the thread, owned by the window that created it. A new caret
// is hidden (hide count 1); ShowCaret lowers the count and at 0 the caret
// blinks every GetCaretBlinkTime ms on the window clock; HideCaret raises it.
// The caret is drawn by inverting its rectangle over the window's pixels
// whenever the window is composed; the window's own pixels never change.
// A window other than the owner (null means the owner) gets FALSE.
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
// The caret's top-left in the owner's client coordinates.
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(TPoint* pt);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT ms);
// The caret as it stands: its owner (null when there is none), its client
// rectangle, whether it is shown and whether the blink has it drawn now.
struct CaretInfo {
  HWND owner = nullptr;
  TRect rect;
  bool shown = false;
  bool on = false;
};
CaretInfo GetCaretInfo();

// ---- Timers ------------------------------------------------------------------------------
// WM_TIMER is produced by the message loop once the timer is due on the
// window system's clock, never on another thread; it is not queued twice.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
// Milliseconds until the next timer is due (0 when one is due; -1 when none).
long long NextTimerDue();
constexpr UINT USER_TIMER_MINIMUM = 10;

// ---- Keyboard and mouse state ----------------------------------------------------------
// GetKeyState follows the messages as they are retrieved; GetAsyncKeyState
// the input as it arrives.
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
BOOL GetCursorPos(TPoint* pt);
BOOL SetCursorPos(int x, int y);
UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT ms);

// ---- Cursors ----------------------------------------------------------------------------
// A cursor handle is opaque; the hosts map the standard ones to their own.
constexpr int IDC_ARROW = 32512;
constexpr int IDC_IBEAM = 32513;
constexpr int IDC_WAIT = 32514;
constexpr int IDC_CROSS = 32515;
constexpr int IDC_UPARROW = 32516;
constexpr int IDC_SIZENWSE = 32642;
constexpr int IDC_SIZENESW = 32643;
constexpr int IDC_SIZEWE = 32644;
constexpr int IDC_SIZENS = 32645;
constexpr int IDC_SIZEALL = 32646;
constexpr int IDC_NO = 32648;
constexpr int IDC_HAND = 32649;
constexpr int IDC_APPSTARTING = 32650;
constexpr int IDC_HELP = 32651;
HCURSOR LoadCursor(HINSTANCE instance, int id);
// A cursor of our own: its standard look (an IDC_ value) and a name.
HCURSOR CreateNamedCursor(int standardShape, const UnicodeString& name);
BOOL DestroyCursor(HCURSOR cursor);
int GetCursorShape(HCURSOR cursor);  // the IDC_ value it looks like; 0 for none
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// A cursor's hot spot and pictures; the caller deletes the bitmaps. Our
// standard cursors (and named ones without a picture of their own) are
// monochrome: hbmMask is 32 x 64, the AND mask above the XOR mask, and
// hbmColor is null. A cursor made from a named cursor resource has a 1-bit
// AND mask of the picture's size (0 where it is opaque) and a 32-bit colour
// picture. FALSE for an unknown handle.
struct ICONINFO {
  BOOL fIcon = 0;
  DWORD xHotspot = 0;
  DWORD yHotspot = 0;
  HBITMAP hbmMask = nullptr;
  HBITMAP hbmColor = nullptr;
};
BOOL GetIconInfo(HICON icon, ICONINFO* info);

// ---- System metrics -------------------------------------------------------------------------
int GetSystemMetrics(int index);
void SetScreenSize(int width, int height);  // hosts report the real screen
// The screen's logical pixels per inch: 96 unless set (tests try other
// values). The display DC's LOGPIXELSX/LOGPIXELSY, Screen->GetPixelsPerInch()
// and fonts made afterwards follow it; values below 1 give 96.
void SetScreenPixelsPerInch(int dpi);
int GetScreenPixelsPerInch();

// ---- Message boxes ------------------------------------------------------------------------
// Answer order: scripted answers (PushMessageBoxAnswer), then the handler,
// then the host (a window of our own on a display); headless without either,
// the default button answers. Every call is recorded.
using MessageBoxHandler = std::function<int(const UnicodeString& text, const UnicodeString& caption, UINT flags)>;
struct MessageBoxCall {
  HWND owner = nullptr;
  UnicodeString text;
  UnicodeString caption;
  UINT flags = 0;
  int answer = 0;
};
int MessageBoxW(HWND owner, const UnicodeString& text, const UnicodeString& caption, UINT flags);
inline int MessageBox(HWND owner, const UnicodeString& text, const UnicodeString& caption, UINT flags) {
  return MessageBoxW(owner, text, caption, flags);
}
void SetMessageBoxHandler(MessageBoxHandler handler);
void PushMessageBoxAnswer(int answer);
const std::vector<MessageBoxCall>& MessageBoxCalls();
void ClearMessageBoxCalls();
// The buttons of a message box style, in order, and the default answer.
std::vector<int> MessageBoxButtons(UINT flags);
int MessageBoxDefaultAnswer(UINT flags);
void MessageBeep(UINT type);

// ---- Input (called by hosts and tests) -------------------------------------------------------
// Mouse input at a point in screen coordinates. button: 0 none (move),
// 1 left, 2 right, 3 middle.
enum class MouseAction { Move, Down, Up, Wheel };
void InjectMouse(MouseAction action, TPoint screenPt, int button = 0, int wheelDelta = 0);
// A key going down or up; `chars` are the characters the key-down types
// (as the keyboard layout gives them): TranslateMessage queues them for the
// window that takes the key-down.
void InjectKey(int vk, bool down, const UnicodeString& chars = {});
// A character typed without a key (an input method): WM_CHAR to the window
// with the focus when it is taken from the queue.
void InjectChar(char16_t ch);
// Input events waiting to be turned into messages.
bool HasPendingInput();
// The next press starts afresh: it does not pair with the one before into a
// double click, however close in time and place (separate clicks in tests,
// where the clock stands still).
void ResetDoubleClick();

// ---- The host ------------------------------------------------------------------------------
// A host shows top-level windows somewhere and feeds input in. Without one
// the system is headless: waiting for messages moves the test clock to the
// next timer.
class IWindowHost {
 public:
  virtual ~IWindowHost() = default;
  virtual void WindowCreated(HWND) {}
  virtual void WindowDestroyed(HWND) {}
  virtual void WindowShown(HWND, bool) {}
  virtual void WindowMoved(HWND) {}
  virtual void WindowTextChanged(HWND) {}
  // The window region changed (SetWindowRgn).
  virtual void WindowShaped(HWND) {}
  virtual void WindowActivated(HWND) {}
  virtual void CursorChanged(HCURSOR) {}
  // Moves the host's pending events into the input queue; never blocks.
  virtual void PollEvents() {}
  // Shows what was drawn since the last call.
  virtual void Present() {}
  // Waits until input arrives or timeoutMs passes (-1: no limit). Returns
  // false when the host cannot wait (then the system proceeds headless).
  virtual bool WaitForEvents(long long timeoutMs) { return false; }
  // Shows a message box; returns 0 when the host has no way to show one.
  virtual int ShowMessageBox(HWND owner, const UnicodeString& text, const UnicodeString& caption, UINT flags) {
    return 0;
  }
  // Opens a document or address with the desktop's opener (the shell's
  // "open"); the text is one argument, never a command. Returns false when
  // the host has no opener or it could not be started.
  virtual bool OpenDocument(const UnicodeString& file) { return false; }
};
void SetWindowHost(IWindowHost* host);
IWindowHost* GetWindowHost();
// Windows whose pixels changed since the host last presented (top-levels).
std::vector<HWND> TakeDirtyTopLevels();

// Resets the whole window system (all windows destroyed, queues, timers,
// focus, key state, clipboard untouched). For tests.
void ResetWindowSystem();

}  // namespace plat
