#pragma once
// The desktop around the windows: the work area and the monitors, global
// atoms, and the notice that the installed fonts changed.

#include "platform/system/UString.h"
#include "platform/windows/WinApi.h"

namespace plat {

// ---- Work area and monitors --------------------------------------------------
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_SETWORKAREA = 0x002F;
// SPI_GETWORKAREA fills the TRect at param with the part of the screen that
// windows may cover (the whole screen unless a host or a test set it);
// SPI_SETWORKAREA sets it from the TRect at param (null: the whole screen
// again). Other actions answer FALSE.
BOOL SystemParametersInfo(UINT action, UINT uiParam, void* param, UINT winIni);

using HMONITOR = struct HMONITOR__*;
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;
struct MONITORINFO {
  DWORD cbSize = sizeof(MONITORINFO);
  TRect rcMonitor;
  TRect rcWork;
  DWORD dwFlags = 0;
};
// The screen is the primary monitor; tests may add more beside it. A
// window, point or rectangle belongs to the monitor that holds most of it;
// one off every monitor gets the nearest (MONITOR_DEFAULTTONEAREST), the
// primary one (MONITOR_DEFAULTTOPRIMARY) or none (MONITOR_DEFAULTTONULL).
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
HMONITOR MonitorFromPoint(TPoint pt, DWORD flags);
HMONITOR MonitorFromRect(const TRect* rc, DWORD flags);
// A monitor's rectangle and work area (the work area set by
// SPI_SETWORKAREA narrows the primary monitor only).
BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
// Adds a monitor with that rectangle of the virtual desktop, beside the
// screen (null for an empty rectangle); ResetMonitors leaves the screen
// alone again.
HMONITOR AddMonitor(const TRect& Rect);
void ResetMonitors();
int GetMonitorCount();

// ---- Global atoms ----------------------------------------------------------------
// Names compare without regard to case; adding a name again counts a
// reference, deleting drops one. Atoms are numbered from 0xC000; 0 means
// failure (an empty name or one longer than 255 characters).
using ATOM = WORD;
ATOM GlobalAddAtomW(const UnicodeString& name);
ATOM GlobalFindAtomW(const UnicodeString& name);
// Returns 0 when the atom was removed (or never existed: then the atom).
ATOM GlobalDeleteAtom(ATOM atom);
// The name, empty for an unknown atom.
UnicodeString GlobalGetAtomNameW(ATOM atom);
// Forgets every atom (tests).
void ResetGlobalAtoms();

// ---- Installed fonts ---------------------------------------------------------------
constexpr UINT WM_FONTCHANGE = 0x001D;
// Re-reads the installed fonts and tells every control of every window
// (CM_FONTCHANGE), as the system does when an application sends
// WM_FONTCHANGE. Tests call it, or send WM_FONTCHANGE to a form.
void NotifyFontChange();
// The same for one window's controls (a form's answer to WM_FONTCHANGE).
class TWinControl;
void NotifyFontChangeOf(TWinControl* Control);

}  // namespace plat
