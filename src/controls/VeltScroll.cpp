// The unit's start-up and shutdown and the replacements of the nine
// intercepted routines.

#include "controls/VeltScroll.h"

#include <array>

#include "controls/ScrollSkins.h"
#include "platform/windows/ScrollHooks.h"

namespace velt {

using namespace plat;

namespace {

// Counts starts not yet matched by a shutdown. After two starts the first shutdown only lowers it
// from 2 to 1, and the second does the freeing.
int gScrollStarted = 0;
ATOM gAtom = 0;
// Indexed by the routine's number in the table; a slot is null before start-up and after shutdown.
std::array<std::unique_ptr<THookClass>, kTableRoutineCount> gHooks;
std::unique_ptr<TWScroll> gProcessScroll;

// The link below a replacement, asked of the table: a call still in flight
// when the unit shuts down reads nothing the shutdown frees.
template <class F>
F Next(int r, F Self) {
  return NextTableEntryAs<F>(r, Self);
}

void Invalidate(TDrawScroll* Panel) {
  if (Panel && Panel->HandleAllocated()) InvalidateRect(Panel->GetHandle(), nullptr, FALSE_);
}

// Runs after the next link has filled si, so the tracked position wins. With ThumbPos 57 and a
// stored position of 40, a caller asking for SIF_TRACKPOS gets 57 in both fields; without that bit
// the 40 stands.
void SubstituteTracked(HWND h, SCROLLINFO* si) {
  PSkinSBInfo info = GetSkinSBInfo(h);
  if (info && info->ThumbTrack && si && (si->fMask & SIF_TRACKPOS)) {
    si->nTrackPos = info->ThumbPos;
    si->nPos = info->ThumbPos;
  }
}

// Callers run this after the next link, so the routine has already handled the new values when the
// panels are marked for repainting.
void InvalidatePanels(HWND h) {
  PSkinSBInfo info = GetSkinSBInfo(h);
  if (!info || info->Tracking) return;
  Invalidate(info->HScroll);
  Invalidate(info->VScroll);
}

BOOL HookGetScrollInfo(HWND h, int bar, SCROLLINFO* si) {
  BOOL r = Next<TGetScrollInfo>(trGetScrollInfo, &HookGetScrollInfo)(h, bar, si);
  SubstituteTracked(h, si);
  return r;
}

int HookSetScrollInfo(HWND h, int bar, const SCROLLINFO* si, BOOL redraw) {
  int r = Next<TSetScrollInfo>(trSetScrollInfo, &HookSetScrollInfo)(h, bar, si, redraw);
  InvalidatePanels(h);
  return r;
}

int HookSetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
  int r = Next<TSetScrollPos>(trSetScrollPos, &HookSetScrollPos)(h, bar, pos, redraw);
  InvalidatePanels(h);
  return r;
}

// A drop-down list being placed while the pointer is over an attached
// window (its combo box) is adopted by the process-wide manager.
void AdoptDropDown(HWND list) {
  // The manager is null until the last step of start-up and from the first step of shutdown, so a
  // list placed outside that span is left alone.
  if (!gProcessScroll || GetClassName(list) != u"ComboLBox" || GetSkinSBInfo(list)) return;
  TPoint cur;
  GetCursorPos(&cur);
  HWND under = WindowFromPoint(cur);
  PSkinSBInfo owner = GetSkinSBInfo(under);
  if (!owner) return;
  gProcessScroll->InternalInitWnd(list, wtNormal);
  // Both records are looked up again after the adoption; ComboWnd is set only when the list really
  // got a record and the owner still has one.
  if (GetSkinSBInfo(list)) {
    if (PSkinSBInfo o = GetSkinSBInfo(under)) o->ComboWnd = list;
  }
}

BOOL HookSetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  BOOL r = Next<TSetWindowPos>(trSetWindowPos, &HookSetWindowPos)(h, after, x, y, cx, cy, flags);
  PSkinSBInfo info = GetSkinSBInfo(h);
  if (!info) {
    // Placing a window runs its message handlers, which may destroy it, so the handle is tested
    // before its class name is read.
    if (IsWindow(h)) AdoptDropDown(h);
    return r;
  }
  if (info->Tracking) return r;
  bool hide = (flags & SWP_HIDEWINDOW) != 0;
  TWScroll::PlaceBar(info, 1, hide);
  // Looked up afresh, so that nothing stale is used if placing the vertical bar removed the
  // record.
  if (PSkinSBInfo again = GetSkinSBInfo(h)) TWScroll::PlaceBar(again, 0, hide);
  return r;
}

BOOL HookShowWindow(HWND h, int cmd) {
  BOOL r = Next<TShowWindow>(trShowWindow, &HookShowWindow)(h, cmd);
  PSkinSBInfo info = GetSkinSBInfo(h);
  if (!info) return r;
  // Both panels are read before either is shown; the horizontal one is used only if the window
  // still has the same record afterwards.
  TDrawScroll* v = info->VScroll;
  TDrawScroll* hz = info->HScroll;
  // Panels never take the activation from the window they lie over.
  int panelCmd = cmd == SW_HIDE ? SW_HIDE : SW_SHOWNA;
  if (v && v->HandleAllocated()) ShowWindow(v->GetHandle(), panelCmd);
  if (GetSkinSBInfo(h) == info && hz && hz->HandleAllocated()) ShowWindow(hz->GetHandle(), panelCmd);
  return r;
}

BOOL HookFlatGetScrollInfo(HWND h, int bar, SCROLLINFO* si) {
  BOOL r = Next<TFlatSB_GetScrollInfo>(trFlatSB_GetScrollInfo, &HookFlatGetScrollInfo)(h, bar, si);
  SubstituteTracked(h, si);
  return r;
}

int HookFlatSetScrollInfo(HWND h, int bar, const SCROLLINFO* si, BOOL redraw) {
  int r = Next<TFlatSB_SetScrollInfo>(trFlatSB_SetScrollInfo, &HookFlatSetScrollInfo)(h, bar, si, redraw);
  InvalidatePanels(h);
  return r;
}

int HookFlatSetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
  int r = Next<TFlatSB_SetScrollPos>(trFlatSB_SetScrollPos, &HookFlatSetScrollPos)(h, bar, pos, redraw);
  InvalidatePanels(h);
  return r;
}

int HookFlatGetScrollPos(HWND h, int bar) {
  int r = Next<TFlatSB_GetScrollPos>(trFlatSB_GetScrollPos, &HookFlatGetScrollPos)(h, bar);
  PSkinSBInfo info = GetSkinSBInfo(h);
  // There is no mask here, so ThumbTrack alone decides between the tracked position and the
  // routine's answer.
  return info && info->ThumbTrack ? info->ThumbPos : r;
}

}  // namespace

void InitializeVeltScroll() {
  if (gScrollStarted++ > 0) return;
  RegisterScrollSkins();
  gAtom = GlobalAddAtomW(SkinPropName());
  gHooks[trGetScrollInfo] = std::make_unique<THookClass>(true, &plat::GetScrollInfo, &HookGetScrollInfo);
  gHooks[trSetScrollInfo] = std::make_unique<THookClass>(true, &plat::SetScrollInfo, &HookSetScrollInfo);
  gHooks[trSetScrollPos] = std::make_unique<THookClass>(true, &plat::SetScrollPos, &HookSetScrollPos);
  gHooks[trSetWindowPos] = std::make_unique<THookClass>(true, &plat::SetWindowPos, &HookSetWindowPos);
  gHooks[trShowWindow] = std::make_unique<THookClass>(true, &plat::ShowWindow, &HookShowWindow);
  gHooks[trFlatSB_GetScrollInfo] =
      std::make_unique<THookClass>(true, &plat::FlatSB_GetScrollInfo, &HookFlatGetScrollInfo);
  gHooks[trFlatSB_SetScrollInfo] =
      std::make_unique<THookClass>(true, &plat::FlatSB_SetScrollInfo, &HookFlatSetScrollInfo);
  gHooks[trFlatSB_SetScrollPos] = std::make_unique<THookClass>(true, &plat::FlatSB_SetScrollPos, &HookFlatSetScrollPos);
  gHooks[trFlatSB_GetScrollPos] = std::make_unique<THookClass>(true, &plat::FlatSB_GetScrollPos, &HookFlatGetScrollPos);
  gProcessScroll = std::make_unique<TWScroll>(nullptr);
}

void FinalizeVeltScroll() {
  // An unmatched shutdown must not lower the count to -1: the next start would bring it to 0, and
  // its own shutdown would then return here without freeing.
  if (gScrollStarted == 0 || --gScrollStarted > 0) return;
  // The manager goes first, while the replacements are still in place.
  gProcessScroll.reset();
  // Later interceptions first, so each finds its own replacement in place.
  for (auto it = gHooks.rbegin(); it != gHooks.rend(); ++it) it->reset();
}

TWScroll* ProcessWScroll() { return gProcessScroll.get(); }

THookClass* ScrollHook(int Routine) {
  // Checked before the cast, where -1 would turn into a huge index.
  if (Routine < 0 || Routine >= kTableRoutineCount) return nullptr;
  return gHooks[static_cast<std::size_t>(Routine)].get();
}

ATOM SkinPropAtom() { return gAtom; }

}  // namespace velt
