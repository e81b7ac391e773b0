#pragma once
// THookClass: one interception of a routine of the window system's routine
// table (platform/windows/ScrollHooks.h). Construction resolves the routine
// and installs the replacement at once; the replacement calls the entry it
// replaced through OldFunction.
//
// The two modes differ only in when Change and Restore act: in jump mode
// (Trap true) at any time; in import-table mode (Trap false) only inside the
// constructor and the destructor. Both put the replacement into the one
// process-wide table; no code is written anywhere. Installing and removing
// are single atomic exchanges, so a caller on another thread always meets
// either the routine or the replacement, whole.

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

  // Installs the replacement; nothing when it is in already, when the mode
  // does not allow it now, or when the routine's entry changed since
  // construction (another interception lies on top): Hooked stays false.
  void Change();
  // Puts the saved entry back; nothing when not hooked or not allowed. When
  // the entry no longer holds the replacement (an interception installed
  // later lies on top), the entry is left alone and Hooked stays true.
  void Restore();
  // The replacement is in the table.
  bool GetHooked() const { return AlreadyHook; }

  // The entry the replacement replaced, as the routine's type: what the
  // replacement calls.
  template <class F>
  F Old() const {
    return reinterpret_cast<F>(OldFunction);
  }

  bool Trap = true;          // true: jump mode; false: import-table mode
  bool AlreadyHook = false;  // the replacement is in the table
  bool AllowChange = false;  // import mode: Change/Restore may act now
  int Routine = -1;          // the routine's place in the table, -1 for none
  plat::TRoutineEntry OldFunction = nullptr;  // the routine's entry before
  plat::TRoutineEntry NewFunction = nullptr;  // the replacement

 private:
  bool MayChange() const { return Routine >= 0 && OldFunction && NewFunction && (Trap || AllowChange); }
};

}  // namespace velt
