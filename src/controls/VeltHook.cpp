/*
 * Ties a replacement's link in the routine table to an object's lifetime: the constructor puts it
 * in and the destructor takes it out.
 */
#include "controls/VeltHook.h"

namespace velt {

THookClass::THookClass(bool ATrap, plat::TRoutineEntry ARoutine, plat::TRoutineEntry Replacement) : Trap(ATrap) {
  Routine = plat::ResolveTableRoutine(ARoutine);
  OldFunction = Routine >= 0 ? plat::TableEntry(Routine) : nullptr;
  NewFunction = Replacement;
  AllowChange = !Trap;
  Change();
  AllowChange = false;
}

THookClass::~THookClass() {
  AllowChange = !Trap;
  Restore();
  AllowChange = false;
}

void THookClass::Change() {
  if (AlreadyHook || !MayChange()) return;
  // When the table refuses the link, AlreadyHook stays false, so Restore leaves another object's
  // link alone.
  if (plat::InstallTableLink(Routine, NewFunction)) AlreadyHook = true;
}

void THookClass::Restore() {
  if (!AlreadyHook || !MayChange()) return;
  plat::RemoveTableLink(Routine, NewFunction);
  AlreadyHook = false;
}

}  // namespace velt
