/*
 * Keeps a per-thread chain of the operations under way, each holding the alive tokens of what it
 * depends on. A constructor puts its stand on top and the destructor puts the outer one back, so
 * stands must end in reverse order of creation, as stack objects do. Check walks the whole chain,
 * so a loss that concerns only an outer operation also ends the inner ones.
 */
#include "print/PrintStand.h"

#include <algorithm>

#include "platform/windows/Forms.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt {

namespace {
// The innermost operation under way on this thread; each links to the one
// it runs inside.
thread_local TPrintStand* gTop = nullptr;
}  // namespace

TPrintStand::TPrintStand() : FOuter(gTop) {
  FTokens.reserve(4);
  gTop = this;
}

TPrintStand::TPrintStand(TVeltPrint* Report) : TPrintStand() { Watch(Report); }

TPrintStand::TPrintStand(TVeltCompositePrint* Composite) : TPrintStand() { Watch(Composite); }

TPrintStand::~TPrintStand() { gTop = FOuter; }

void TPrintStand::Watch(std::shared_ptr<const bool> Token) {
  if (Token) FTokens.push_back(std::move(Token));
}

void TPrintStand::Watch(const plat::TControl* Control) {
  if (Control) Watch(Control->AliveToken());
}

void TPrintStand::Watch(TVeltPrint* Report) {
  if (!Report) return;
  Watch(Report->AliveToken());
  Watch(Report->GetVeltGrid());
}

void TPrintStand::Watch(TVeltCompositePrint* Composite) {
  if (Composite) Watch(Composite->AliveToken());
}

bool TPrintStand::Stands() const {
  for (const auto& t : FTokens)
    if (!*t) return false;
  return true;
}

void TPrintStand::Check() {
  for (const TPrintStand* s = gTop; s; s = s->FOuter)
    if (!s->Stands()) throw EPrintObjectGone();
}

void RetireOwnedForms(plat::TComponent* Owner) {
  for (int i = Owner->GetComponentCount() - 1; i >= 0; --i) {
    auto* form = dynamic_cast<plat::TCustomForm*>(Owner->GetComponent(i));
    if (!form || !form->HandleAllocated()) continue;
    // Taken off the owner's list first, so that the owner's destruction does not free a form that
    // may still be running.
    Owner->RemoveComponent(form);
    form->FreeNotification(Owner);  // it still hears that the owner goes
    if (form->GetFormState().Contains(plat::fsModal) && form->GetModalResult() == plat::mrNone)
      form->SetModalResult(plat::mrCancel);
    form->Release();
    // Should several components have left the list in this pass, the next --i still lands on a
    // valid index.
    i = std::min(i, Owner->GetComponentCount());
  }
}

}  // namespace velt
