#pragma once
// The routine table. Nine routines of the window system can be intercepted
// for the whole process: GetScrollInfo, SetScrollInfo, SetScrollPos,
// SetWindowPos, ShowWindow and the four flat-scroll-bar routines. Every
// caller, the window system's own code and controls included, reaches them
// through one table of entries: the public function of each routine calls
// whatever its entry holds, which is the routine's own implementation until
// an interceptor puts a replacement in. A replacement calls the entry it
// replaced.
//
// Entries are atomic. A caller on any thread sees either the old or the new
// entry, whole; there is no moment in which a routine is missing from the
// table, so a replacement never takes itself out to call the routine.
//
// Interceptions are links of a chain kept per routine: the entry is the top
// link's replacement (the implementation when the chain is empty). A link
// comes out wherever it lies, the others stay chained. A replacement reaches
// the next link through the table (NextTableEntry), never through an object
// of its installer, so a call in flight survives its link's removal and the
// freeing of whatever installed it.

#include "platform/windows/WinApi.h"

namespace plat {

// An entry of the table, whatever its routine's signature.
using TRoutineEntry = void (*)();

// The routines of the table, in this order.
enum TTableRoutine : int {
  trGetScrollInfo,
  trSetScrollInfo,
  trSetScrollPos,
  trSetWindowPos,
  trShowWindow,
  trFlatSB_GetScrollInfo,
  trFlatSB_SetScrollInfo,
  trFlatSB_SetScrollPos,
  trFlatSB_GetScrollPos,
};
constexpr int kTableRoutineCount = 9;

// The routines' types.
using TGetScrollInfo = BOOL (*)(HWND hWnd, int BarFlag, SCROLLINFO* ScrollInfo);
using TSetScrollInfo = int (*)(HWND hWnd, int BarFlag, const SCROLLINFO* ScrollInfo, BOOL Redraw);
using TSetScrollPos = int (*)(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
using TSetWindowPos = BOOL (*)(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
using TShowWindow = BOOL (*)(HWND hWnd, int nCmdShow);
using TFlatSB_GetScrollInfo = TGetScrollInfo;
using TFlatSB_SetScrollInfo = TSetScrollInfo;
using TFlatSB_SetScrollPos = TSetScrollPos;
using TFlatSB_GetScrollPos = int (*)(HWND hWnd, int nBar);

// The framework's flat-scroll-bar routines. There are no flat bars here:
// they act on the window's standard bars, as the framework's do where flat
// bars are not available.
BOOL FlatSB_GetScrollInfo(HWND hWnd, int BarFlag, SCROLLINFO* ScrollInfo);
int FlatSB_SetScrollInfo(HWND hWnd, int BarFlag, const SCROLLINFO* ScrollInfo, BOOL Redraw);
int FlatSB_SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
int FlatSB_GetScrollPos(HWND hWnd, int nBar);

// The routine whose public function is at `Address` (the function callers
// call, e.g. &plat::GetScrollInfo), or the routine whose current entry is
// `Address`; -1 for any other address, null included.
int ResolveTableRoutine(TRoutineEntry Address);
// The entry the routine's callers reach now.
TRoutineEntry TableEntry(int Routine);
// The routine's own implementation (its entry while nothing intercepts it).
TRoutineEntry TableImplementation(int Routine);
// Puts `Desired` into the routine's entry when the entry still holds
// `Expected`, in one atomic step; false (entry unchanged) otherwise, or for
// a routine outside the table or a null `Desired`.
bool ExchangeTableEntry(int Routine, TRoutineEntry Expected, TRoutineEntry Desired);

// Puts `Replacement` on top of the routine's chain; false for a routine
// outside the table, a null replacement or one already in the chain.
bool InstallTableLink(int Routine, TRoutineEntry Replacement);
// Splices `Replacement` out of the routine's chain wherever it lies; false
// when it is not in the chain.
bool RemoveTableLink(int Routine, TRoutineEntry Replacement);
// True while `Replacement` is a link of the routine's chain.
bool TableLinkInstalled(int Routine, TRoutineEntry Replacement);
// What `Replacement` calls on: the link below it, or the implementation. For
// a replacement no longer in the chain (a call still in flight when it came
// out) the link that lay below it then; null for a routine outside the
// table.
TRoutineEntry NextTableEntry(int Routine, TRoutineEntry Replacement);

template <class F>
F NextTableEntryAs(int Routine, F Replacement) {
  return reinterpret_cast<F>(NextTableEntry(Routine, reinterpret_cast<TRoutineEntry>(Replacement)));
}

template <class F>
F TableEntryAs(int Routine) {
  return reinterpret_cast<F>(TableEntry(Routine));
}

}  // namespace plat
