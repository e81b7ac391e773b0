/*
 * Keeps a tree of components in which each owner lists what it owns and each owned component
 * points back at its owner. Insert and Remove change both sides of that link together. News of
 * insertions and removals runs down the tree through Notification. A second, two-sided link in
 * FFreeNotifies joins components whatever their owners are, so that either one hears of the
 * other's end. Destruction marks the subtree first, then drops these links, then frees the owned
 * components, and leaves the owner last.
 */
#include "platform/classes/Component.h"

#include <algorithm>

#include "platform/classes/Internal.h"

namespace plat {

namespace {

char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool SameName(const UnicodeString& a, const UnicodeString& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

// Only ASCII letters and digits count: "_Edit1" passes, while "1Edit", "Edit 1" and the empty
// string fail.
bool IsValidIdent(const UnicodeString& S) {
  if (S.empty()) return false;
  if (!IsAsciiLetter(S[0]) && S[0] != u'_') return false;
  for (char16_t c : S)
    if (!IsAsciiLetter(c) && c != u'_' && !(c >= u'0' && c <= u'9')) return false;
  return true;
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // The whole subtree carries csDestroying before any partner is notified, so a handler can see
  // that a component it meets is on its way out.
  Destroying();
  // Tell every linked component that this one goes away. Each link is
  // dropped on both sides before the call, so a handler that frees further
  // components never sees this one again.
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    other->DropFreeNotify(this);
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  // When the owner itself is freeing this component, DestroyComponents has already cleared FOwner
  // and this step is skipped.
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

TComponent* TComponent::GetComponent(int Index) const {
  if (Index < 0 || Index >= GetComponentCount())
    throw EListError(classes_detail::WithValue(u"List index out of bounds", Index));
  return FComponents[static_cast<std::size_t>(Index)];
}

int TComponent::GetComponentIndex() const {
  if (FOwner == nullptr) return -1;
  auto& list = FOwner->FComponents;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TComponent::SetName(const UnicodeString& NewName) {
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError(u"'" + NewName + u"' is not a valid component name");
  // The owner does the check because it knows the siblings. Without an owner the base
  // ValidateRename returns at once on the null component, but an override still gets the call.
  if (FOwner != nullptr)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  FName = NewName;
}

void TComponent::ValidateRename(TComponent* AComponent, const UnicodeString& CurName, const UnicodeString& NewName) {
  // Any number of siblings may be unnamed. A change of letter case alone, such as "edit1" to
  // "Edit1", is let through.
  if (AComponent == nullptr || NewName.empty() || SameName(CurName, NewName)) return;
  TComponent* existing = FindComponent(NewName);
  if (existing != nullptr && existing != AComponent)
    throw EComponentError(u"A component named " + NewName + u" already exists");
}

TComponent* TComponent::FindComponent(const UnicodeString& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameName(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent->FOwner == this) return;
  // Walks up through the owners of this component. A cycle would make owner walks like this one
  // endless.
  for (TComponent* c = this; c != nullptr; c = c->FOwner)
    if (c == AComponent) throw EComponentError(u"A component cannot own itself or one of its owners");
  // Names stay unique among the components of one owner.
  ValidateRename(AComponent, UnicodeString(), AComponent->FName);
  // The checks that can refuse the insertion come before this step, so a refused component stays
  // with its former owner.
  if (AComponent->FOwner != nullptr) AComponent->FOwner->RemoveComponent(AComponent);
  Insert(AComponent);
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent->FOwner != this) return;
  Notification(AComponent, opRemove);
  // A notification handler may have moved or freed the component already.
  if (std::find(FComponents.begin(), FComponents.end(), AComponent) != FComponents.end()) Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

// Unlinks without telling anyone. RemoveComponent sends the notification beforehand, and
// DestroyComponents sends none to the owner.
void TComponent::Remove(TComponent* AComponent) {
  auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (it != FComponents.end()) FComponents.erase(it);
  AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  // The list is read afresh on each pass because a destructor may free siblings too.
  while (!FComponents.empty()) {
    TComponent* instance = FComponents.back();
    Remove(instance);
    delete instance;
  }
}

void TComponent::Destroying() {
  // Stops a second walk when an owner has already marked this component along with the rest of its
  // subtree.
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent == this) return;
  // The link is kept also between components of the same owner: an owner
  // frees its components without notifying their siblings, and a sibling
  // that holds a reference must still learn that it has gone.
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
    FFreeNotifies.push_back(AComponent);
  // Storing the link on both sides lets the destructor of either component find the other and take
  // itself out of the other's list.
  if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
      AComponent->FFreeNotifies.end())
    AComponent->FFreeNotifies.push_back(this);
  FComponentState.Include(csFreeNotification);
  AComponent->FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr) return;
  DropFreeNotify(AComponent);
  AComponent->DropFreeNotify(this);
}

void TComponent::DropFreeNotify(TComponent* AComponent) {
  auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
  if (it != FFreeNotifies.end()) FFreeNotifies.erase(it);
}

void TComponent::GetChildren(const std::function<void(TComponent*)>& Proc) const {
  // A copy: Proc may rename or add components.
  std::vector<TComponent*> children = FComponents;
  for (TComponent* c : children)
    if (!c->GetName().empty()) Proc(c);
}

void TComponent::SetParentComponent(TComponent*) {}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::SetLoading(bool Value) { SetComponentStateFlag(csLoading, Value); }

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  SetComponentStateFlag(csDesigning, Value);
  if (SetChildren)
    for (TComponent* c : FComponents) c->SetDesigning(Value, true);
}

void TComponent::SetComponentStateFlag(TComponentState Flag, bool Value) {
  if (Value)
    FComponentState.Include(Flag);
  else
    FComponentState.Exclude(Flag);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // This also happens when a component only leaves its owner and lives on: the links to the
  // notified components are gone afterwards.
  if (Operation == opRemove && AComponent != nullptr) RemoveFreeNotification(AComponent);
  // Pass the news on to the owned components. A handler may free components,
  // so the index is kept inside the list as it shrinks.
  int i = GetComponentCount() - 1;
  while (i >= 0) {
    FComponents[static_cast<std::size_t>(i)]->Notification(AComponent, Operation);
    --i;
    // With five components, the first pass lowers i from 4 to 3. If the handler left only two, i
    // becomes 1, and an empty list gives -1, which ends the loop.
    if (i >= GetComponentCount()) i = GetComponentCount() - 1;
  }
}

}  // namespace plat
