// The routine table: the public functions of the nine routines call through
// it; the window system's own implementations sit behind it.

#include "platform/windows/ScrollHooks.h"

#include <array>
#include <atomic>

#include "platform/windows/WinState.h"

namespace plat {

namespace {

BOOL FlatGetScrollInfoImpl(HWND h, int bar, SCROLLINFO* si) { return GetScrollInfo(h, bar, si); }
int FlatSetScrollInfoImpl(HWND h, int bar, const SCROLLINFO* si, BOOL redraw) {
  return SetScrollInfo(h, bar, si, redraw);
}
int FlatSetScrollPosImpl(HWND h, int bar, int pos, BOOL redraw) { return SetScrollPos(h, bar, pos, redraw); }
int FlatGetScrollPosImpl(HWND h, int bar) { return GetScrollPos(h, bar); }

template <class F>
TRoutineEntry E(F* f) {
  return reinterpret_cast<TRoutineEntry>(f);
}

struct Slot {
  TRoutineEntry stub;            // the public function callers call
  TRoutineEntry implementation;  // the routine's own code
  std::atomic<TRoutineEntry> entry;
};

std::array<Slot, kTableRoutineCount>& Table() {
  static std::array<Slot, kTableRoutineCount> t = {{
      {E(&GetScrollInfo), E(&winsys::RealGetScrollInfo), {E(&winsys::RealGetScrollInfo)}},
      {E(&SetScrollInfo), E(&winsys::RealSetScrollInfo), {E(&winsys::RealSetScrollInfo)}},
      {E(&SetScrollPos), E(&winsys::RealSetScrollPos), {E(&winsys::RealSetScrollPos)}},
      {E(&SetWindowPos), E(&winsys::RealSetWindowPos), {E(&winsys::RealSetWindowPos)}},
      {E(&ShowWindow), E(&winsys::RealShowWindow), {E(&winsys::RealShowWindow)}},
      // The flat routines act on the standard bars through the table, as
      // the framework's fallbacks call the system's routines.
      {E(&FlatSB_GetScrollInfo), E(&FlatGetScrollInfoImpl), {E(&FlatGetScrollInfoImpl)}},
      {E(&FlatSB_SetScrollInfo), E(&FlatSetScrollInfoImpl), {E(&FlatSetScrollInfoImpl)}},
      {E(&FlatSB_SetScrollPos), E(&FlatSetScrollPosImpl), {E(&FlatSetScrollPosImpl)}},
      {E(&FlatSB_GetScrollPos), E(&FlatGetScrollPosImpl), {E(&FlatGetScrollPosImpl)}},
  }};
  return t;
}

template <class F>
F Entry(int r) {
  return reinterpret_cast<F>(Table()[static_cast<std::size_t>(r)].entry.load(std::memory_order_acquire));
}

}  // namespace

int ResolveTableRoutine(TRoutineEntry Address) {
  if (!Address) return -1;
  auto& t = Table();
  for (int i = 0; i < kTableRoutineCount; ++i)
    if (t[static_cast<std::size_t>(i)].stub == Address) return i;
  for (int i = 0; i < kTableRoutineCount; ++i)
    if (t[static_cast<std::size_t>(i)].entry.load(std::memory_order_acquire) == Address) return i;
  return -1;
}

TRoutineEntry TableEntry(int Routine) {
  if (Routine < 0 || Routine >= kTableRoutineCount) return nullptr;
  return Table()[static_cast<std::size_t>(Routine)].entry.load(std::memory_order_acquire);
}

TRoutineEntry TableImplementation(int Routine) {
  if (Routine < 0 || Routine >= kTableRoutineCount) return nullptr;
  return Table()[static_cast<std::size_t>(Routine)].implementation;
}

bool ExchangeTableEntry(int Routine, TRoutineEntry Expected, TRoutineEntry Desired) {
  if (Routine < 0 || Routine >= kTableRoutineCount || !Desired) return false;
  return Table()[static_cast<std::size_t>(Routine)].entry.compare_exchange_strong(Expected, Desired,
                                                                                  std::memory_order_acq_rel);
}

// ---- The public functions ----------------------------------------------------------

BOOL GetScrollInfo(HWND h, int bar, SCROLLINFO* info) { return Entry<TGetScrollInfo>(trGetScrollInfo)(h, bar, info); }

int SetScrollInfo(HWND h, int bar, const SCROLLINFO* info, BOOL redraw) {
  return Entry<TSetScrollInfo>(trSetScrollInfo)(h, bar, info, redraw);
}

int SetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
  return Entry<TSetScrollPos>(trSetScrollPos)(h, bar, pos, redraw);
}

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  return Entry<TSetWindowPos>(trSetWindowPos)(h, after, x, y, cx, cy, flags);
}

BOOL ShowWindow(HWND h, int cmd) { return Entry<TShowWindow>(trShowWindow)(h, cmd); }

BOOL FlatSB_GetScrollInfo(HWND h, int bar, SCROLLINFO* info) {
  return Entry<TFlatSB_GetScrollInfo>(trFlatSB_GetScrollInfo)(h, bar, info);
}

int FlatSB_SetScrollInfo(HWND h, int bar, const SCROLLINFO* info, BOOL redraw) {
  return Entry<TFlatSB_SetScrollInfo>(trFlatSB_SetScrollInfo)(h, bar, info, redraw);
}

int FlatSB_SetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
  return Entry<TFlatSB_SetScrollPos>(trFlatSB_SetScrollPos)(h, bar, pos, redraw);
}

int FlatSB_GetScrollPos(HWND h, int bar) { return Entry<TFlatSB_GetScrollPos>(trFlatSB_GetScrollPos)(h, bar); }

}  // namespace plat
