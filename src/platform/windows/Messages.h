/*
 * Gives the window code its shared vocabulary: numeric constants, helpers that pack and unpack
 * 16-bit halves, and plain records for messages and notifications. A message carries its arguments
 * in two integers, WPARAM and LPARAM. The helpers split them, and the typed views near the end
 * apply those helpers to a TMessage. A handler builds the view that matches the message number,
 * reads the decoded fields, and answers through Result, which refers back to the TMessage. Nothing
 * checks that the view fits the message, so the choice of view rests on the caller.
 */
#pragma once
// Window message numbers, the message record and its crackers, virtual keys,
// window styles, scroll-bar codes, system metric indices and the other small
// constants of the window system.

#include <cstdint>

#include "platform/system/Types.h"

namespace plat {

using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using UINT_PTR = std::uintptr_t;
using HANDLE = void*;

// Keeps bits 0 to 15 and returns them unsigned: 0x00780008 gives 0x0008.
constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
// Takes bits 16 to 31 only. Where the argument is 64 bits wide, the mask after the shift drops
// everything above bit 31.
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// Both halves are masked before they are joined, otherwise the sign bits of a negative lo would
// overwrite hi: MAKELPARAM(-1, 2) gives 0x0002FFFF. The value passes through an unsigned 32-bit
// type, so in a wider LPARAM the upper bits are zero and not copies of hi's sign.
constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>(static_cast<std::uint32_t>((static_cast<std::uint32_t>(lo) & 0xFFFF) |
                                                        ((static_cast<std::uint32_t>(hi) & 0xFFFF) << 16)));
}
// Same packing as MAKELPARAM. The step through 32 unsigned bits keeps sign bits from spreading
// into the upper half of a wider WPARAM.
constexpr WPARAM MAKEWPARAM(int lo, int hi) { return static_cast<WPARAM>(static_cast<std::uint32_t>(MAKELPARAM(lo, hi))); }
constexpr LRESULT MAKELRESULT(int lo, int hi) { return MAKELPARAM(lo, hi); }
// Signed coordinates packed in an LPARAM.
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(l))); }
// The cast to SHORT restores the sign: a high word of 0xFFF6 becomes -10, not 65526. Negative
// values are normal here, for instance while the mouse is captured and the pointer is above the
// client area, or on a monitor above the primary one.
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(l))); }
// The rotation is the signed high word of wParam: 0xFF88 gives -120, one notch of WHEEL_DELTA
// towards the user.
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<SHORT>(HIWORD(w)); }
// Only 16 bits of each coordinate survive, so the round trip through LParamToPoint is exact just
// for -32768 to 32767. An X of 40000 comes back as -25536.
constexpr LPARAM PointToLParam(const TPoint& p) { return MAKELPARAM(p.X, p.Y); }
constexpr TPoint LParamToPoint(LPARAM l) { return TPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l)); }

// ---- Window messages ------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
// Answers to WM_MOUSEACTIVATE.
constexpr LRESULT MA_ACTIVATE = 1;
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
// Lower bound of the keyboard range, equal to WM_KEYDOWN. It is meant for range tests and message
// filters, not as a message of its own, and the two names cannot both be case labels in one
// switch.
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
// Upper bound, inclusive. It lies above WM_SYSCHAR (0x0106), so a range test also accepts 0x0107
// to 0x0109, which have no names here.
constexpr UINT WM_KEYLAST = 0x0109;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
// Lower bound of the client-area mouse range, equal to WM_MOUSEMOVE.
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
// Inclusive upper bound, equal to WM_MOUSEWHEEL. The WM_NC mouse messages and WM_MOUSELEAVE have
// numbers outside this range, so a filter on it misses them.
constexpr UINT WM_MOUSELAST = 0x020A;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
// Sent to a window when its move or size loop starts and when it ends.
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
constexpr UINT WM_PRINT = 0x0317;
constexpr UINT WM_PRINTCLIENT = 0x0318;
// From here to WM_COMPAREITEM the numbers are lower than those above. The list is not sorted, so
// look through all of it before adding a message.
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_DELETEITEM = 0x002D;
constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_CHARTOITEM = 0x002F;
constexpr UINT WM_COMPAREITEM = 0x0039;
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// Numbers from here up to 0x7FFF are private to a window class, so the same number can mean
// different things to two kinds of window.
constexpr UINT WM_USER = 0x0400;
// Start of the range for an application's own messages, which ends at 0xBFFF. The CM_ and CN_
// numbers below lie inside it, so other private messages must keep clear of them.
constexpr UINT WM_APP = 0x8000;

// ---- Framework notifications ---------------------------------------------
constexpr UINT CM_BASE = 0xB000;
// Numbers are offsets from CM_BASE. The highest one here is 0xB000 + 67 = 0xB043, well below
// CN_BASE at 0xBC00; new offsets must stay under 0xC00 to keep the two groups apart.
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_GOTFOCUS = CM_BASE + 2;
constexpr UINT CM_LOSTFOCUS = CM_BASE + 3;
constexpr UINT CM_CANCELMODE = CM_BASE + 4;
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr UINT CM_HITTEST = CM_BASE + 10;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
constexpr UINT CM_CTL3DCHANGED = CM_BASE + 16;
constexpr UINT CM_PARENTCTL3DCHANGED = CM_BASE + 17;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_MENUCHANGED = CM_BASE + 21;
constexpr UINT CM_APPKEYDOWN = CM_BASE + 22;
constexpr UINT CM_APPSYSCOMMAND = CM_BASE + 23;
constexpr UINT CM_BUTTONPRESSED = CM_BASE + 24;
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr UINT CM_ENTER = CM_BASE + 26;
constexpr UINT CM_EXIT = CM_BASE + 27;
constexpr UINT CM_DESIGNHITTEST = CM_BASE + 28;
constexpr UINT CM_ICONCHANGED = CM_BASE + 29;
constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
constexpr UINT CM_INVOKEHELP = CM_BASE + 31;
constexpr UINT CM_WINDOWHOOK = CM_BASE + 32;
constexpr UINT CM_RELEASE = CM_BASE + 33;
constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
constexpr UINT CM_SYSCOLORCHANGE = CM_BASE + 36;
constexpr UINT CM_WININICHANGE = CM_BASE + 37;
constexpr UINT CM_FONTCHANGE = CM_BASE + 38;
constexpr UINT CM_TIMECHANGE = CM_BASE + 39;
constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;
constexpr UINT CM_UIACTIVATE = CM_BASE + 41;
constexpr UINT CM_UIDEACTIVATE = CM_BASE + 42;
constexpr UINT CM_DOCWINDOWACTIVATE = CM_BASE + 43;
constexpr UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;
constexpr UINT CM_GETDATALINK = CM_BASE + 45;
constexpr UINT CM_CHILDKEY = CM_BASE + 46;
constexpr UINT CM_DRAG = CM_BASE + 47;
constexpr UINT CM_HINTSHOW = CM_BASE + 48;
constexpr UINT CM_DIALOGHANDLE = CM_BASE + 49;
constexpr UINT CM_ISTOOLCONTROL = CM_BASE + 50;
constexpr UINT CM_RECREATEWND = CM_BASE + 51;
constexpr UINT CM_INVALIDATE = CM_BASE + 52;
constexpr UINT CM_SYSFONTCHANGED = CM_BASE + 53;
constexpr UINT CM_CONTROLCHANGE = CM_BASE + 54;
constexpr UINT CM_CHANGED = CM_BASE + 55;
// The offsets jump from 55 to 60 and then to 67, so they do not simply count the lines of this
// list.
constexpr UINT CM_BIDIMODECHANGED = CM_BASE + 60;
constexpr UINT CM_MOUSEWHEEL = CM_BASE + 67;

// Notifications reflected back to the control that caused them.
constexpr UINT CN_BASE = 0xBC00;
// Adding CN_BASE to the original number keeps the mapping reversible: WM_COMMAND 0x0111 becomes
// 0xBD11, and subtracting CN_BASE gives 0x0111 back. This works for numbers below WM_USER only, as
// 0xBC00 + 0x0400 is 0xC000, where the registered window messages begin.
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;
constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;
constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
constexpr UINT CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM;
constexpr UINT CN_DELETEITEM = CN_BASE + WM_DELETEITEM;
constexpr UINT CN_COMPAREITEM = CN_BASE + WM_COMPAREITEM;
constexpr UINT CN_CTLCOLORMSGBOX = CN_BASE + WM_CTLCOLORMSGBOX;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
constexpr UINT CN_CTLCOLORDLG = CN_BASE + WM_CTLCOLORDLG;
constexpr UINT CN_CTLCOLORSCROLLBAR = CN_BASE + WM_CTLCOLORSCROLLBAR;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;

// ---- Records of the notifications a control sends its parent ---------------
// WM_NOTIFY's lParam starts with this header.
struct NMHDR {
  HWND hwndFrom = nullptr;
  std::uintptr_t idFrom = 0;
  // Tells the notifications apart. Read it before casting lParam to a larger record that begins
  // with this header, since it decides which record that is.
  UINT code = 0;
};
using TNMHdr = NMHDR;
// Owner-drawn items (WM_DRAWITEM, WM_MEASUREITEM).
constexpr UINT ODT_MENU = 1;
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODT_BUTTON = 4;
// The ODA_ bits say why the item is being drawn, the ODS_ bits below what it should look like.
// Both sets can be combined, so test them with & and not with ==.
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;
constexpr UINT ODS_DEFAULT = 0x0020;
// The item is being drawn in the selection field of a combo box and not in its drop-down list.
constexpr UINT ODS_COMBOBOXEDIT = 0x1000;
struct DRAWITEMSTRUCT {
  // One of the ODT_ values. For ODT_MENU the message comes from a menu, so CtlID does not name a
  // control.
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;  // -1 (as unsigned) for an empty list or edit area
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem = nullptr;
  // The receiver paints into this context but does not own it. Objects selected into it must be
  // put back before the handler returns.
  HDC hDC = nullptr;
  TRect rcItem;
  // The value the application attached to the item, wide enough to hold a pointer.
  std::uintptr_t itemData = 0;
};
// hwndItem is ours: the control that asks (the system finds it by CtlID).
struct MEASUREITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  // Width and height are the answer: the receiver of WM_MEASUREITEM fills them in, while the
  // identifying fields tell it which item is meant.
  UINT itemWidth = 0;
  UINT itemHeight = 0;
  std::uintptr_t itemData = 0;
  HWND hwndItem = nullptr;
};
using TDrawItemStruct = DRAWITEMSTRUCT;
using TMeasureItemStruct = MEASUREITEMSTRUCT;
// WM_PARENTNOTIFY events (low word of wParam).
constexpr WORD PN_CREATE = WM_CREATE;
constexpr WORD PN_DESTROY = WM_DESTROY;

// ---- Message parameters ---------------------------------------------------
// Mouse key flags (wParam of mouse messages).
constexpr WPARAM MK_LBUTTON = 0x0001;
// These are bits and may be set together, such as 0x0001 | 0x0004 for a left drag with Shift held.
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
// One notch of a standard wheel. Finer wheels report smaller steps, so a handler that scrolls by
// whole notches has to add up the deltas and keep the remainder.
constexpr int WHEEL_DELTA = 120;

// WM_SIZE
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_ACTIVATE
constexpr WPARAM WA_INACTIVE = 0;
// The WA_ code is only the low word of wParam; the high word tells whether the window is
// minimized. Compare LOWORD(wParam), not the whole value.
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;

// WM_GETDLGCODE
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// Same bit as DLGC_WANTALLKEYS, so an answer cannot ask for one without the other.
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// WM_NCHITTEST
constexpr LRESULT HTERROR = -2;
// Tells the system to try the windows underneath that belong to the same thread. It is negative,
// so a hit code taken from a 16-bit word must be sign-extended before it is compared, as
// TWMSetCursor does.
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTHSCROLL = 6;
constexpr LRESULT HTVSCROLL = 7;
// The sizing borders: a left press there sizes the window with the pointer
// (and on HTCAPTION moves it), see DefWindowProc.
constexpr LRESULT HTLEFT = 10;
// The eight sizing codes run without a gap from HTLEFT (10) to HTBOTTOMRIGHT (17), so a range test
// covers them.
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTBORDER = 18;

// Scroll bars: the bar argument, the codes of WM_HSCROLL/WM_VSCROLL, the
// SCROLLINFO mask.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;
constexpr int SB_LINEUP = 0;
// The horizontal names repeat the vertical values, so one switch can serve both directions. Using
// both names of a pair as case labels in the same switch does not compile.
constexpr int SB_LINELEFT = 0;
constexpr int SB_LINEDOWN = 1;
constexpr int SB_LINERIGHT = 1;
constexpr int SB_PAGEUP = 2;
constexpr int SB_PAGELEFT = 2;
constexpr int SB_PAGEDOWN = 3;
constexpr int SB_PAGERIGHT = 3;
constexpr int SB_THUMBPOSITION = 4;
// Sent repeatedly while the thumb is dragged, whereas SB_THUMBPOSITION reports where it was let
// go. These two codes are the ones that carry a position in the high word of wParam.
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_TOP = 6;
constexpr int SB_LEFT = 6;
constexpr int SB_BOTTOM = 7;
constexpr int SB_RIGHT = 7;
constexpr int SB_ENDSCROLL = 8;
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
// Leaves out SIF_DISABLENOSCROLL, which is an option for setting a bar and not a field to
// transfer: the result is 0x17.
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
constexpr UINT ESB_ENABLE_BOTH = 0;
constexpr UINT ESB_DISABLE_BOTH = 3;

// Scroll bar state, used both to set a bar and to query it. fMask chooses the fields that take
// part. It starts at 0, so a fresh record selects nothing until the caller sets SIF_ bits; cbSize
// is already filled in.
struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  UINT fMask = 0;
  int nMin = 0;
  int nMax = 0;
  // Size of the visible part in scroll units. It shortens the reach of the thumb to nMax - nPage +
  // 1: with a range of 0 to 99 and a page of 10, the last position is 90.
  UINT nPage = 0;
  int nPos = 0;
  // Thumb position during a drag, as a full int. The position inside the scroll message has only
  // 16 bits, so long ranges need this field.
  int nTrackPos = 0;
};
using TScrollInfo = SCROLLINFO;

// ---- Styles ---------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Not a bit of its own but WS_BORDER | WS_DLGFRAME. Test it with (style & WS_CAPTION) ==
// WS_CAPTION; a plain nonzero test also succeeds for a window with just a border.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. The meaning depends on the
// window: group and tab stop for a child control, caption buttons for a window with a system menu.
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// Comes to 0x00CF0000. WS_OVERLAPPED adds nothing because it is 0, so it cannot be tested as a
// bit.
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Extended styles are a separate word, read through GWL_EXSTYLE. Their bits overlap the plain
// styles: 0x00010000 is WS_EX_CONTROLPARENT here but WS_TABSTOP above, so the two sets must not be
// mixed.
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_LEFTSCROLLBAR = 0x00004000;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

// Class styles belong to the window class, not to a single window, and form a third set with its
// own bit meanings.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
// Without this style a window gets a second button-down message in place of a double-click
// message.
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_SAVEBITS = 0x0800;

// Negative indices select the built-in values of a window; zero and above address the extra bytes
// its class reserved.
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_ID = -12;

// ShowWindow
constexpr int SW_HIDE = 0;
// The SW_ commands are alternatives and not flags: 3 is SW_SHOWMAXIMIZED, not a mix of 1 and 2.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
// Shows the window in its current size and state without activating it. SW_SHOWNOACTIVATE also
// leaves the activation alone but brings the window back to its normal size and place.
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// SetWindowPos
constexpr UINT SWP_NOSIZE = 0x0001;
// The SWP_NO flags switch parts of the call off, so passing 0 moves, sizes, restacks and
// activates. A pure move needs SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, which is 0x0015.
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
// Forces WM_NCCALCSIZE even when the size stays the same. It is needed after a change of frame
// styles, since the frame is otherwise not worked out again.
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;
// Set by the system in the WINDOWPOS of WM_WINDOWPOSCHANGED when the client
// area kept its size or its place; DefWindowProc then sends no WM_SIZE or
// WM_MOVE.
constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
constexpr UINT SWP_NOCLIENTMOVE = 0x1000;

// lParam of WM_WINDOWPOSCHANGING (the place asked for, which the window may
// change; sent when the window moves or is sized) and of WM_WINDOWPOSCHANGED
// (the window's new place and what changed).
struct WINDOWPOS {
  HWND hwnd = nullptr;
  // The window to be placed behind, or one of the HWND_ markers below. It has no meaning when
  // flags contains SWP_NOZORDER.
  HWND hwndInsertAfter = nullptr;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  // SWP_ bits. They decide which of the other fields count, so check SWP_NOMOVE before using x and
  // y and SWP_NOSIZE before using cx and cy.
  UINT flags = 0;
};
using TWindowPos = WINDOWPOS;
// These four are extern objects and not constexpr, so they can be compared with == but not used as
// case labels.
extern const HWND HWND_TOP;
extern const HWND HWND_BOTTOM;
extern const HWND HWND_TOPMOST;
extern const HWND HWND_NOTOPMOST;

// WM_NCCALCSIZE: rgrc[0] holds the window rectangle (parent coordinates)
// and comes back as the client rectangle.
struct NCCALCSIZE_PARAMS {
  TRect rgrc[3];
  // Null unless the sender supplies a WINDOWPOS, so test it before reading through it.
  WINDOWPOS* lppos = nullptr;
};
// WM_PRINT and WM_PRINTCLIENT flags (lParam).
constexpr LPARAM PRF_CHECKVISIBLE = 0x0001;
constexpr LPARAM PRF_NONCLIENT = 0x0002;
constexpr LPARAM PRF_CLIENT = 0x0004;
constexpr LPARAM PRF_ERASEBKGND = 0x0008;
constexpr LPARAM PRF_CHILDREN = 0x0010;
constexpr LPARAM PRF_OWNED = 0x0020;
// RedrawWindow
constexpr UINT RDW_INVALIDATE = 0x0001;
// Takes effect only together with RDW_INVALIDATE; alone it does not cause the background to be
// erased.
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_FRAME = 0x0400;
// Paints the affected windows before the call returns. Without it, or RDW_ERASENOW for the
// background, painting waits for the message loop.
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_NOFRAME = 0x0800;

// PeekMessage
constexpr UINT PM_NOREMOVE = 0x0000;
// With PM_NOREMOVE the message stays queued and the next peek finds it again, so a loop that only
// peeks that way makes no progress.
constexpr UINT PM_REMOVE = 0x0001;

// ---- Virtual keys ---------------------------------------------------------
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
// Shift, Control and Alt (VK_MENU) each have a general code that key messages carry for either
// side. The left and right codes from VK_LSHIFT on serve key state queries.
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_PROCESSKEY = 0xE5;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
// VK_PRIOR and VK_NEXT are the Page Up and Page Down keys.
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SELECT = 0x29;
constexpr int VK_PRINT = 0x2A;
constexpr int VK_EXECUTE = 0x2B;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_HELP = 0x2F;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
// The other keypad digits follow in order: the 7 key is VK_NUMPAD0 + 7 = 0x67, and 9 ends at 0x69,
// just before VK_MULTIPLY. The digits of the main row and the letters have no names here because
// their codes equal the ASCII characters '0' to '9' and 'A' to 'Z'.
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
// Function keys are consecutive, so key n is VK_F1 + n - 1: F10 is 0x70 + 9 = 0x79.
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
// The system reports F10 with WM_SYSKEYDOWN because it activates the menu bar, so a handler for
// WM_KEYDOWN alone does not see it.
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
// What the numbered OEM keys type depends on the keyboard layout. Use WM_CHAR when the character
// matters and these codes only for the key itself.
constexpr int VK_OEM_1 = 0xBA;
constexpr int VK_OEM_PLUS = 0xBB;
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;
constexpr int VK_OEM_3 = 0xC0;
constexpr int VK_OEM_4 = 0xDB;
constexpr int VK_OEM_5 = 0xDC;
constexpr int VK_OEM_6 = 0xDD;
constexpr int VK_OEM_7 = 0xDE;

// ---- System metrics -------------------------------------------------------
constexpr int SM_CXSCREEN = 0;
// These are indices to ask a metric by, not sizes, and the numbering has gaps, so they cannot be
// looped over as a dense range.
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
constexpr int SM_MOUSEWHEELPRESENT = 75;
// Spans the bounding box of all monitors, whereas SM_CXSCREEN measures the primary one alone.
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;

// ---- Message boxes --------------------------------------------------------
constexpr UINT MB_OK = 0x00000000;
// The button set is a number in the low four bits, not a set of flags: MB_YESNOCANCEL (3) is not
// MB_OKCANCEL plus MB_ABORTRETRYIGNORE. Mask with MB_TYPEMASK and compare the result.
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONSTOP = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
// The icon is likewise a number within its mask. 0x30 contains the bits of both MB_ICONHAND and
// MB_ICONQUESTION, so testing single bits would mistake a warning for an error.
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
// (flags & MB_DEFMASK) >> 8 yields the zero-based default button: MB_DEFBUTTON2 gives 1, the
// second button.
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// ---- The message record ---------------------------------------------------
struct MSG {
  // Null for a message posted to a thread and not to a window; such a message reaches no window
  // procedure through dispatching.
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // Tick count in milliseconds that wraps around after about 49.7 days. Compare two times by
  // unsigned subtraction, not with <.
  DWORD time = 0;
  // Pointer position in screen coordinates when the message was posted, not where the pointer is
  // now.
  TPoint pt;
};
using TMsg = MSG;

// The message as window procedures and message handlers see it.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  // The answer to the sender. It starts at 0, so a handler that leaves it alone answers 0, which
  // for WM_NCHITTEST means HTNOWHERE.
  LRESULT Result = 0;
  TMessage() = default;
  TMessage(UINT msg, WPARAM w, LPARAM l) : Msg(msg), WParam(w), LParam(l) {}
  WORD WParamLo() const { return LOWORD(WParam); }
  WORD WParamHi() const { return HIWORD(WParam); }
  // Unsigned half. For a coordinate use GET_X_LPARAM: a low word of 0xFFF6 is 65526 here but -10
  // there.
  WORD LParamLo() const { return LOWORD(static_cast<std::uintptr_t>(LParam)); }
  WORD LParamHi() const { return HIWORD(static_cast<std::uintptr_t>(LParam)); }
};

// Crackers: typed views of a TMessage. They decode the parameters on
// construction; Result writes through to the message.
struct TWMKey {
  UINT Msg;
  // A virtual key in key-down and key-up messages, a character in WM_CHAR. It is a copy, so
  // changing it does not alter the message; to pass on another key, write Base.WParam.
  WORD CharCode;
  // The low 16 bits count repeats, bit 29 is set while Alt is held, and bit 30 is set in a
  // key-down message if the key was already down, which marks auto-repeat.
  LPARAM KeyData;
  // A reference into the TMessage given to the constructor, so the view must not outlive that
  // message, and it cannot be assigned to another view.
  LRESULT& Result;
  TMessage& Base;
  explicit TWMKey(TMessage& m)
      : Msg(m.Msg), CharCode(LOWORD(m.WParam)), KeyData(m.LParam), Result(m.Result), Base(m) {}
};
using TWMChar = TWMKey;
using TWMKeyDown = TWMKey;
using TWMKeyUp = TWMKey;

// View for the client-area button and move messages. XPos and YPos are sign-extended client
// coordinates, and Keys holds the MK_ bits.
struct TWMMouse {
  UINT Msg;
  WPARAM Keys;
  int XPos;
  int YPos;
  LRESULT& Result;
  TMessage& Base;
  explicit TWMMouse(TMessage& m)
      : Msg(m.Msg), Keys(m.WParam), XPos(GET_X_LPARAM(m.LParam)), YPos(GET_Y_LPARAM(m.LParam)),
        Result(m.Result), Base(m) {}
  TPoint Pos() const { return TPoint(XPos, YPos); }
};
using TWMLButtonDown = TWMMouse;
using TWMLButtonUp = TWMMouse;
using TWMLButtonDblClk = TWMMouse;
using TWMRButtonDown = TWMMouse;
using TWMRButtonUp = TWMMouse;
using TWMMouseMove = TWMMouse;

// The wheel message differs from the other mouse messages: wParam is shared between the MK_ bits
// in the low word and the rotation in the high word, so Keys takes only the low half. To hit-test
// within a window, convert the position from screen coordinates first.
struct TWMMouseWheel {
  UINT Msg;
  WORD Keys;
  int WheelDelta;
  int XPos;  // screen coordinates
  int YPos;
  LRESULT& Result;
  TMessage& Base;
  explicit TWMMouseWheel(TMessage& m)
      : Msg(m.Msg), Keys(LOWORD(m.WParam)), WheelDelta(GET_WHEEL_DELTA_WPARAM(m.WParam)),
        XPos(GET_X_LPARAM(m.LParam)), YPos(GET_Y_LPARAM(m.LParam)), Result(m.Result), Base(m) {}
};

struct TWMScroll {
  UINT Msg;
  int ScrollCode;
  // Meaningful for the two thumb codes only. Being a signed 16-bit value, a position of 40000
  // arrives as -25536; beyond 32767 read nTrackPos or nPos from SCROLLINFO.
  int Pos;
  // Null when the message comes from the window's own standard bar; otherwise the scroll bar
  // control that sent it.
  HWND ScrollBar;
  LRESULT& Result;
  TMessage& Base;
  explicit TWMScroll(TMessage& m)
      : Msg(m.Msg), ScrollCode(static_cast<SHORT>(LOWORD(m.WParam))), Pos(static_cast<SHORT>(HIWORD(m.WParam))),
        ScrollBar(reinterpret_cast<HWND>(m.LParam)), Result(m.Result), Base(m) {}
};
using TWMVScroll = TWMScroll;
using TWMHScroll = TWMScroll;

struct TWMSize {
  UINT Msg;
  WPARAM SizeType;
  // Size of the client area. Both halves are read unsigned, unlike mouse coordinates, so 40000
  // stays 40000.
  int Width;
  int Height;
  LRESULT& Result;
  TMessage& Base;
  explicit TWMSize(TMessage& m)
      : Msg(m.Msg), SizeType(m.WParam), Width(LOWORD(static_cast<std::uintptr_t>(m.LParam))),
        Height(HIWORD(static_cast<std::uintptr_t>(m.LParam))), Result(m.Result), Base(m) {}
};

struct TWMTimer {
  UINT Msg;
  // Takes the full width of wParam, so an identifier made from a pointer is kept whole.
  UINT_PTR TimerID;
  LRESULT& Result;
  TMessage& Base;
  explicit TWMTimer(TMessage& m) : Msg(m.Msg), TimerID(m.WParam), Result(m.Result), Base(m) {}
};

// WM_SETFOCUS names the window that lost the focus, WM_KILLFOCUS the one
// that receives it (either may be null).
struct TWMSetFocus {
  UINT Msg;
  HWND FocusedWnd;
  LRESULT& Result;
  TMessage& Base;
  explicit TWMSetFocus(TMessage& m)
      : Msg(m.Msg), FocusedWnd(reinterpret_cast<HWND>(m.WParam)), Result(m.Result), Base(m) {}
};
using TWMKillFocus = TWMSetFocus;

struct TWMSetCursor {
  UINT Msg;
  // The window under the pointer. It can be a child of the window handling the message, because
  // parents are asked first, so compare it before setting a cursor for your own area.
  HWND CursorWnd;
  // Signed so that it compares equal to the HT codes: HTERROR arrives as 0xFFFE and becomes -2,
  // where an unsigned read would give 65534.
  SHORT HitTest;
  WORD MouseMsg;
  LRESULT& Result;
  TMessage& Base;
  explicit TWMSetCursor(TMessage& m)
      : Msg(m.Msg), CursorWnd(reinterpret_cast<HWND>(m.WParam)),
        HitTest(static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(m.LParam)))),
        MouseMsg(HIWORD(static_cast<std::uintptr_t>(m.LParam))), Result(m.Result), Base(m) {}
};

// The handler puts an HT code into Result. The position must be converted from screen coordinates
// before it is compared with client rectangles.
struct TWMNCHitTest {
  UINT Msg;
  int XPos;  // screen coordinates
  int YPos;
  LRESULT& Result;
  TMessage& Base;
  explicit TWMNCHitTest(TMessage& m)
      : Msg(m.Msg), XPos(GET_X_LPARAM(m.LParam)), YPos(GET_Y_LPARAM(m.LParam)), Result(m.Result), Base(m) {}
};

struct TWMPaint {
  UINT Msg;
  // Taken from wParam. WM_ERASEBKGND supplies a context there, but an ordinary WM_PAINT does not,
  // so a paint handler must be ready for null and obtain its own context.
  HDC DC;
  LRESULT& Result;
  TMessage& Base;
  explicit TWMPaint(TMessage& m) : Msg(m.Msg), DC(reinterpret_cast<HDC>(m.WParam)), Result(m.Result), Base(m) {}
};
using TWMEraseBkgnd = TWMPaint;

// View for messages answered through Result alone, such as DLGC_ bits for WM_GETDLGCODE. If a
// handler does need the raw parameters, they remain reachable through Base.
struct TWMNoParams {
  UINT Msg;
  LRESULT& Result;
  TMessage& Base;
  explicit TWMNoParams(TMessage& m) : Msg(m.Msg), Result(m.Result), Base(m) {}
};
using TWMCancelMode = TWMNoParams;
using TWMGetDlgCode = TWMNoParams;
using TCMCancelMode = TWMNoParams;

}  // namespace plat
