#pragma once
// THookClass: one interception of a routine of the window system's routine
// table (platform/windows/ScrollHooks.h). Construction resolves the routine
// and installs the replacement at once as a link of the routine's chain; the
// replacement calls the next link through Old(), which asks the table.
//
// The two modes differ only in when Change and Restore act: in jump mode
// (Trap true) at any time; in import-table mode (Trap false) only inside the
// constructor and the destructor. Both put the replacement into the one
// process-wide table; no code is written anywhere. Installing and removing
// are single atomic exchanges, so a caller on another thread always meets
// either the routine or the replacement, whole. Interceptions come off in
// any order: a removed link is spliced out of its chain and the others keep
// calling on through it. A replacement must not be installed twice at once:
// the second installation is refused.

#include "platform/classes/Object.h"
#include "platform/windows/ScrollHooks.h"

namespace velt {

class THookClass : public plat::TObject {
 public:
  // Intercepts `Routine` (a routine's public function, e.g.
  // &plat::GetScrollInfo, or its current entry) with `Replacement` of the
  // same type. A routine outside the table leaves the object unhooked.
  template <class F>
  THookClass(bool ATrap, F* Routine, F* Replacement)
      : THookClass(ATrap, reinterpret_cast<plat::TRoutineEntry>(Routine),
                   reinterpret_cast<plat::TRoutineEntry>(Replacement)) {}
  THookClass(bool ATrap, plat::TRoutineEntry Routine, plat::TRoutineEntry Replacement);
  // Removes the interception (in either mode).
  ~THookClass() override;
  THookClass(const THookClass&) = delete;
  THookClass& operator=(const THookClass&) = delete;

  // Installs the replacement on top of the routine's chain; nothing when it
  // is in already (by this object or another) or when the mode does not
  // allow it now.
  void Change();
  // Takes the replacement out of the chain, wherever it lies; nothing when
  // not hooked or not allowed.
  void Restore();
  // The replacement is in the table.
  bool GetHooked() const { return AlreadyHook; }

  // What the replacement calls on now (the next link of the chain, or the
  // routine), as the routine's type. The table answers, so a replacement may
  // equally ask plat::NextTableEntry without reaching this object.
  template <class F>
  F Old() const {
    return reinterpret_cast<F>(plat::NextTableEntry(Routine, NewFunction));
  }

  bool Trap = true;          // true: jump mode; false: import-table mode
  bool AlreadyHook = false;  // the replacement is in the table
  bool AllowChange = false;  // import mode: Change/Restore may act now
  int Routine = -1;          // the routine's place in the table, -1 for none
  plat::TRoutineEntry OldFunction = nullptr;  // the routine's entry at construction
  plat::TRoutineEntry NewFunction = nullptr;  // the replacement

 private:
  bool MayChange() const { return Routine >= 0 && NewFunction && (Trap || AllowChange); }
};

}  // namespace velt
