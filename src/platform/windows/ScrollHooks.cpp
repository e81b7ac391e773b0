// The routine table: the public functions of the nine routines call through
// it; the window system's own implementations sit behind it.

#include "platform/windows/ScrollHooks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/windows/WinState.h"

namespace plat {

namespace {

// These call the public functions, not the Real ones, so a replacement of GetScrollInfo also sees
// the calls that arrive through the flat routine.
BOOL FlatGetScrollInfoImpl(HWND h, int bar, SCROLLINFO* si) { return GetScrollInfo(h, bar, si); }
int FlatSetScrollInfoImpl(HWND h, int bar, const SCROLLINFO* si, BOOL redraw) {
  return SetScrollInfo(h, bar, si, redraw);
}
int FlatSetScrollPosImpl(HWND h, int bar, int pos, BOOL redraw) { return SetScrollPos(h, bar, pos, redraw); }
int FlatGetScrollPosImpl(HWND h, int bar) { return GetScrollPos(h, bar); }

// Erases a routine's signature for storage. The pointer must be cast back to its exact type before
// it is called, which Entry does.
template <class F>
TRoutineEntry E(F* f) {
  return reinterpret_cast<TRoutineEntry>(f);
}

struct Slot {
  TRoutineEntry stub;            // the public function callers call
  TRoutineEntry implementation;  // the routine's own code
  // Read without the lock by the public functions. Install and remove keep it equal to the top
  // link, or to the implementation when the chain is empty.
  std::atomic<TRoutineEntry> entry;
  // The chain, bottom first, and for each link taken out the link that lay
  // below it then (for calls still in flight). Guarded by ChainLock().
  std::vector<TRoutineEntry> links{};
  // A record stays until the same replacement is installed again, because nothing tells when its
  // last call in flight has returned.
  std::unordered_map<TRoutineEntry, TRoutineEntry> retired{};
};

// One lock for every chain: links change seldom, and a replacement holds it
// only while it looks up the next link, never while it calls it.
std::mutex& ChainLock() {
  static std::mutex m;
  return m;
}

// Built in place on first use. The rows must stand in the order of TTableRoutine, since the enum
// value is the index.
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

// F must be the type of routine r, and r a constant of the enum, as neither is checked. The
// acquire load pairs with the release store of an install or removal.
template <class F>
F Entry(int r) {
  return reinterpret_cast<F>(Table()[static_cast<std::size_t>(r)].entry.load(std::memory_order_acquire));
}

}  // namespace

// Public addresses are all tried before entries, so a public function keeps its own number even if
// another routine's entry holds its address. A replacement lying below the top link is not found.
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

// Works on the entry alone and leaves the links as they are; the next install or removal stores
// its own choice over it. Expected is a copy, so the caller doesn't learn the value found on
// failure.
bool ExchangeTableEntry(int Routine, TRoutineEntry Expected, TRoutineEntry Desired) {
  if (Routine < 0 || Routine >= kTableRoutineCount || !Desired) return false;
  return Table()[static_cast<std::size_t>(Routine)].entry.compare_exchange_strong(Expected, Desired,
                                                                                  std::memory_order_acq_rel);
}

namespace {

bool ValidRoutine(int Routine) { return Routine >= 0 && Routine < kTableRoutineCount; }

// Link 0 rests on the implementation, link i on link i - 1. The caller must hold ChainLock().
TRoutineEntry Below(const Slot& s, std::size_t i) { return i == 0 ? s.implementation : s.links[i - 1]; }

}  // namespace

bool InstallTableLink(int Routine, TRoutineEntry Replacement) {
  if (!ValidRoutine(Routine) || !Replacement) return false;
  Slot& s = Table()[static_cast<std::size_t>(Routine)];
  std::lock_guard<std::mutex> lock(ChainLock());
  // Links are looked up by address. With A, B, A in the chain, the upper A would find the lower
  // one and skip B.
  if (std::find(s.links.begin(), s.links.end(), Replacement) != s.links.end()) return false;
  // The implementation calls nothing further, so as a link it would cut off every link under it.
  if (Replacement == s.implementation) return false;
  s.links.push_back(Replacement);
  s.retired.erase(Replacement);
  // Published after the link is in place. A caller that enters the replacement at once waits for
  // the lock in NextTableEntry and then finds its link.
  s.entry.store(Replacement, std::memory_order_release);
  return true;
}

bool RemoveTableLink(int Routine, TRoutineEntry Replacement) {
  if (!ValidRoutine(Routine) || !Replacement) return false;
  Slot& s = Table()[static_cast<std::size_t>(Routine)];
  std::lock_guard<std::mutex> lock(ChainLock());
  auto it = std::find(s.links.begin(), s.links.end(), Replacement);
  if (it == s.links.end()) return false;
  std::size_t i = static_cast<std::size_t>(it - s.links.begin());
  // Must come before the erase, which shifts the positions Below reads.
  s.retired[Replacement] = Below(s, i);
  s.links.erase(it);
  // Taking out a lower link stores the same top again; only removing the top changes what callers
  // reach.
  s.entry.store(s.links.empty() ? s.implementation : s.links.back(), std::memory_order_release);
  return true;
}

bool TableLinkInstalled(int Routine, TRoutineEntry Replacement) {
  if (!ValidRoutine(Routine) || !Replacement) return false;
  Slot& s = Table()[static_cast<std::size_t>(Routine)];
  std::lock_guard<std::mutex> lock(ChainLock());
  return std::find(s.links.begin(), s.links.end(), Replacement) != s.links.end();
}

TRoutineEntry NextTableEntry(int Routine, TRoutineEntry Replacement) {
  if (!ValidRoutine(Routine)) return nullptr;
  Slot& s = Table()[static_cast<std::size_t>(Routine)];
  std::lock_guard<std::mutex> lock(ChainLock());
  auto it = std::find(s.links.begin(), s.links.end(), Replacement);
  if (it != s.links.end()) return Below(s, static_cast<std::size_t>(it - s.links.begin()));
  // Out of the chain: what lay below it then, unless that link is gone too
  // (then the link below that one, down to the implementation).
  TRoutineEntry next = Replacement;
  // With links A, B: removing B records A, removing A then records the implementation. A late call
  // in B walks B, A, implementation. The bound ends the walk whatever the records hold.
  for (int guard = 0; guard <= static_cast<int>(s.retired.size()); ++guard) {
    auto r = s.retired.find(next);
    if (r == s.retired.end()) break;
    next = r->second;
    if (std::find(s.links.begin(), s.links.end(), next) != s.links.end() || next == s.implementation) return next;
  }
  // Also the answer for an address that was never a link of this routine.
  return s.implementation;
}

// ---- The public functions ----------------------------------------------------------

BOOL GetScrollInfo(HWND h, int bar, SCROLLINFO* info) { return Entry<TGetScrollInfo>(trGetScrollInfo)(h, bar, info); }

// Like the other public functions, this loads the entry once per call and takes no lock, so a
// change of the chain affects later calls, not this one.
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
