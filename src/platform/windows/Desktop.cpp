#include "platform/windows/Desktop.h"

#include <algorithm>
#include <map>
#include <optional>

#include "platform/gdi/GdiFonts.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"

namespace plat {

namespace {

struct DesktopState {
  std::optional<TRect> workArea;
  struct Atom {
    UnicodeString name;
    int refs = 0;
  };
  std::map<ATOM, Atom> atoms;
};

DesktopState& Desk() {
  static DesktopState s;
  return s;
}

TRect ScreenRect() { return TRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)); }

TRect WorkArea() {
  TRect screen = ScreenRect();
  if (!Desk().workArea) return screen;
  TRect w = *Desk().workArea;
  // The work area never reaches past the screen.
  w.Left = std::max(w.Left, screen.Left);
  w.Top = std::max(w.Top, screen.Top);
  w.Right = std::min(w.Right, screen.Right);
  w.Bottom = std::min(w.Bottom, screen.Bottom);
  return w.IsEmpty() ? screen : w;
}

// The one monitor's handle: any non-null value that callers hand back.
HMONITOR TheMonitor() { return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(0x10001)); }

bool Intersects(const TRect& a, const TRect& b) {
  return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) && std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

UnicodeString Folded(const UnicodeString& s) {
  UnicodeString r = s;
  for (auto& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return r;
}

void NotifyTree(TWinControl* Control) {
  Control->Perform(CM_FONTCHANGE, 0, 0);
  for (int i = 0; i < Control->GetControlCount(); ++i) {
    TControl* c = Control->GetControl(i);
    if (auto* w = dynamic_cast<TWinControl*>(c))
      NotifyTree(w);
    else
      c->Perform(CM_FONTCHANGE, 0, 0);
  }
}

}  // namespace

BOOL SystemParametersInfo(UINT action, UINT, void* param, UINT) {
  if (action == SPI_GETWORKAREA) {
    if (!param) return FALSE_;
    *static_cast<TRect*>(param) = WorkArea();
    return TRUE_;
  }
  if (action == SPI_SETWORKAREA) {
    if (param)
      Desk().workArea = *static_cast<const TRect*>(param);
    else
      Desk().workArea.reset();
    return TRUE_;
  }
  return FALSE_;
}

HMONITOR MonitorFromRect(const TRect* rc, DWORD flags) {
  if (rc && Intersects(*rc, ScreenRect())) return TheMonitor();
  return flags == MONITOR_DEFAULTTONULL ? nullptr : TheMonitor();
}

HMONITOR MonitorFromPoint(TPoint pt, DWORD flags) {
  TRect r(pt.X, pt.Y, pt.X + 1, pt.Y + 1);
  return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  TRect r;
  if (!IsWindow(hwnd) || !GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : TheMonitor();
  if (r.IsEmpty()) r = TRect(r.Left, r.Top, r.Left + 1, r.Top + 1);
  return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
  if (monitor != TheMonitor() || !info || info->cbSize < sizeof(MONITORINFO)) return FALSE_;
  info->rcMonitor = ScreenRect();
  info->rcWork = WorkArea();
  info->dwFlags = MONITORINFOF_PRIMARY;
  return TRUE_;
}

ATOM GlobalAddAtomW(const UnicodeString& name) {
  if (name.empty() || name.size() > 255) return 0;
  UnicodeString key = Folded(name);
  auto& atoms = Desk().atoms;
  for (auto& [id, a] : atoms)
    if (Folded(a.name) == key) {
      ++a.refs;
      return id;
    }
  ATOM id = 0xC000;
  while (atoms.count(id)) {
    if (id == 0xFFFF) return 0;  // the table is full
    ++id;
  }
  atoms[id] = {name, 1};
  return id;
}

ATOM GlobalFindAtomW(const UnicodeString& name) {
  UnicodeString key = Folded(name);
  for (auto& [id, a] : Desk().atoms)
    if (Folded(a.name) == key) return id;
  return 0;
}

ATOM GlobalDeleteAtom(ATOM atom) {
  auto& atoms = Desk().atoms;
  auto it = atoms.find(atom);
  if (it == atoms.end()) return atom;
  if (--it->second.refs <= 0) atoms.erase(it);
  return 0;
}

UnicodeString GlobalGetAtomNameW(ATOM atom) {
  auto it = Desk().atoms.find(atom);
  return it == Desk().atoms.end() ? UnicodeString() : it->second.name;
}

void ResetGlobalAtoms() { Desk().atoms.clear(); }

void NotifyFontChange() {
  GdiReloadFontList();
  if (!Screen) return;
  // A handler may close forms: walk a copy and check each is still there.
  std::vector<TCustomForm*> forms;
  for (int i = 0; i < Screen->GetFormCount(); ++i) forms.push_back(Screen->GetForms(i));
  for (TCustomForm* f : forms) {
    bool alive = false;
    for (int i = 0; i < Screen->GetFormCount(); ++i) alive = alive || Screen->GetForms(i) == f;
    if (alive) NotifyTree(f);
  }
}

void NotifyFontChangeOf(TWinControl* Control) {
  GdiReloadFontList();
  if (Control) NotifyTree(Control);
}

}  // namespace plat
