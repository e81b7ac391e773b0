/*
 * Answers questions about the desktop from state held in the process: the work area, the monitors
 * and a table of shared names, plus a broadcast after a font change. The first three keep their
 * data in one static object reached through Desk(), while the screen size is asked of
 * GetSystemMetrics at every query. Monitor lookups by window or point are turned into rectangles
 * and end in MonitorFromRect, and a monitor handle is just a position in the list that
 * MonitorRects builds afresh. The font notice uses none of this state and walks the forms of
 * Screen instead.
 */
#include "platform/windows/Desktop.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "platform/gdi/GdiFonts.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"

namespace plat {

namespace {

struct DesktopState {
  // Kept exactly as set and clipped only on reading, so it follows a later change of the screen
  // size.
  std::optional<TRect> workArea;
  // Monitors beside the screen, which is the primary one (tests add them).
  std::vector<TRect> extraMonitors;
  struct Atom {
    UnicodeString name;
    int refs = 0;
  };
  // A name keeps the spelling of its first add; later adds only raise refs.
  std::map<ATOM, Atom> atoms;
};

DesktopState& Desk() {
  static DesktopState s;
  return s;
}

TRect ScreenRect() { return TRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)); }

// With a 1920x1080 screen, a stored (0, 0, 3000, 1040) reads as (0, 0, 1920, 1040). One that clips
// to nothing gives the whole screen.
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

// Monitor handles: the primary one (the screen) and those added after it,
// numbered from it.
constexpr std::uintptr_t kPrimaryMonitor = 0x10001;
HMONITOR MonitorHandle(std::size_t index) { return reinterpret_cast<HMONITOR>(kPrimaryMonitor + index); }
HMONITOR TheMonitor() { return MonitorHandle(0); }

// Every monitor's rectangle, the primary one first.
std::vector<TRect> MonitorRects() {
  std::vector<TRect> all{ScreenRect()};
  all.insert(all.end(), Desk().extraMonitors.begin(), Desk().extraMonitors.end());
  return all;
}

// Right and bottom edges are exclusive, so rectangles that only share an edge do not intersect.
bool Intersects(const TRect& a, const TRect& b) {
  return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) && std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

// The first factor is widened before multiplying, so the product is formed as long long.
long long OverlapArea(const TRect& a, const TRect& b) {
  if (!Intersects(a, b)) return 0;
  return static_cast<long long>(std::min(a.Right, b.Right) - std::max(a.Left, b.Left)) *
         (std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top));
}

// The distance from a rectangle to a monitor along both axes (0 inside).
long long Distance(const TRect& a, const TRect& m) {
  // The +1 keeps a monitor that merely touches the rectangle at distance 1, since 0 stands for
  // overlap on that axis. The squared sum is enough for comparing, so no root is taken.
  const long long dx = a.Right <= m.Left ? m.Left - a.Right + 1 : a.Left >= m.Right ? a.Left - m.Right + 1 : 0;
  const long long dy = a.Bottom <= m.Top ? m.Top - a.Bottom + 1 : a.Top >= m.Bottom ? a.Top - m.Bottom + 1 : 0;
  return dx * dx + dy * dy;
}

UnicodeString Folded(const UnicodeString& s) {
  UnicodeString r = s;
  // Only ASCII letters fold; other letters must match exactly.
  for (auto& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return r;
}

// A container hears of the change before its children, and nested containers are walked depth
// first.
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
  const std::vector<TRect> all = MonitorRects();
  if (rc) {
    // The monitor that holds most of the rectangle.
    std::size_t best = 0;
    long long bestArea = 0;
    // The strict comparison gives a tie to the earlier monitor, so the primary one wins an even
    // split.
    for (std::size_t i = 0; i < all.size(); ++i)
      if (long long a = OverlapArea(*rc, all[i]); a > bestArea) best = i, bestArea = a;
    if (bestArea > 0) return MonitorHandle(best);
  }
  if (flags == MONITOR_DEFAULTTONULL) return nullptr;
  if (flags == MONITOR_DEFAULTTONEAREST && rc) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < all.size(); ++i)
      if (Distance(*rc, all[i]) < Distance(*rc, all[best])) best = i;
    return MonitorHandle(best);
  }
  return TheMonitor();
}

HMONITOR MonitorFromPoint(TPoint pt, DWORD flags) {
  // One pixel wide and high, so a point at x = 1920 falls outside a 1920-wide screen and on a
  // monitor that starts there.
  TRect r(pt.X, pt.Y, pt.X + 1, pt.Y + 1);
  return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  TRect r;
  if (!IsWindow(hwnd) || !GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : TheMonitor();
  // An empty window would overlap nothing, so it counts as the pixel at its top left corner.
  if (r.IsEmpty()) r = TRect(r.Left, r.Top, r.Left + 1, r.Top + 1);
  return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
  if (!info || info->cbSize < sizeof(MONITORINFO)) return FALSE_;
  const std::uintptr_t v = reinterpret_cast<std::uintptr_t>(monitor);
  const std::vector<TRect> all = MonitorRects();
  // The lower bound is tested first because the unsigned subtraction would wrap for smaller
  // values.
  if (v < kPrimaryMonitor || v - kPrimaryMonitor >= all.size()) return FALSE_;
  const std::size_t index = v - kPrimaryMonitor;
  info->rcMonitor = all[index];
  // The work area narrows the primary monitor only.
  info->rcWork = index == 0 ? WorkArea() : all[index];
  info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
  return TRUE_;
}

HMONITOR AddMonitor(const TRect& Rect) {
  if (Rect.IsEmpty()) return nullptr;
  Desk().extraMonitors.push_back(Rect);
  // The size after the push is the new index, as the screen takes index 0: the first added monitor
  // gets 0x10002.
  return MonitorHandle(Desk().extraMonitors.size());
}

void ResetMonitors() { Desk().extraMonitors.clear(); }

int GetMonitorCount() { return static_cast<int>(MonitorRects().size()); }

ATOM GlobalAddAtomW(const UnicodeString& name) {
  if (name.empty() || name.size() > 255) return 0;
  UnicodeString key = Folded(name);
  auto& atoms = Desk().atoms;
  for (auto& [id, a] : atoms)
    if (Folded(a.name) == key) {
      ++a.refs;
      return id;
    }
  // Takes the lowest free number, so deleted ones are reused: with 0xC000 and 0xC002 taken, the
  // next is 0xC001.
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
  // The entry goes only when each add has been matched by a delete; until then 0 just means one
  // reference was dropped.
  if (--it->second.refs <= 0) atoms.erase(it);
  return 0;
}

UnicodeString GlobalGetAtomNameW(ATOM atom) {
  auto it = Desk().atoms.find(atom);
  return it == Desk().atoms.end() ? UnicodeString() : it->second.name;
}

void ResetGlobalAtoms() { Desk().atoms.clear(); }

void NotifyFontChange() {
  // Reloaded first, so handlers that measure text again work with the new list.
  GdiReloadFontList();
  if (!Screen) return;
  // A handler may close forms: walk a copy and check each is still there.
  std::vector<TCustomForm*> forms;
  for (int i = 0; i < Screen->GetFormCount(); ++i) forms.push_back(Screen->GetForms(i));
  for (TCustomForm* f : forms) {
    bool alive = false;
    // Compares addresses only; the copied pointer is not followed until it is found in the live
    // list.
    for (int i = 0; i < Screen->GetFormCount(); ++i) alive = alive || Screen->GetForms(i) == f;
    if (alive) NotifyTree(f);
  }
}

void NotifyFontChangeOf(TWinControl* Control) {
  GdiReloadFontList();
  if (Control) NotifyTree(Control);
}

}  // namespace plat
