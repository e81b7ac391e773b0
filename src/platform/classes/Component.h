#pragma once
// TComponent: named components that own other components.
//
// Ownership: a component created with an owner is freed by that owner. The
// owner frees what it owns in its destructor, last inserted first. A
// component freed earlier takes itself out of its owner's list.
//
// Notification: when a component is inserted into or removed from an owner,
// the owner's Notification runs (opInsert/opRemove) and passes the call on to
// every component it owns. A component created with an owner is inserted by
// TComponent's constructor, before its derived part is constructed, so the
// opInsert notification sees it as a plain TComponent. FreeNotification links two components: when
// either is destroyed the other receives Notification(dying, opRemove) and
// must drop every reference to it.
//
// Destruction order: C++ destroys the derived parts of a class before
// ~TComponent runs, so the notifications that ~TComponent sends (and the
// destruction of owned components) happen when the derived part of the dying
// component is already gone. A derived class whose owned components or
// notification partners reach back into its own fields calls
// DestroyComponents() (and, if it wants csDestroying to be visible, first
// Destroying()) at the start of its own destructor.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/classes/Object.h"
#include "platform/classes/Set.h"

namespace plat {

enum TComponentState {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentStates = Set<TComponentState>;

enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* GetOwner() const { return FOwner; }

  int GetComponentCount() const { return static_cast<int>(FComponents.size()); }
  // The owned component at Index (0 = first inserted). Raises EListError
  // "List index out of bounds (%d)" for a bad index.
  TComponent* GetComponent(int Index) const;
  // The position of this component in its owner's list, -1 without owner.
  int GetComponentIndex() const;

  const UnicodeString& GetName() const { return FName; }
  // Renames the component. A non-empty name must be an identifier (letter or
  // "_", then letters, digits, "_"), else EComponentError "'X' is not a valid
  // component name"; no other component of the same owner may carry it
  // (letter case ignored), else EComponentError "A component named X already
  // exists".
  virtual void SetName(const UnicodeString& NewName);

  std::intptr_t GetTag() const { return FTag; }
  void SetTag(std::intptr_t Value) { FTag = Value; }

  TComponentStates GetComponentState() const { return FComponentState; }
  TComponentStates ComponentState() const { return FComponentState; }

  // The owned component with the given name (letter case ignored), or nil.
  TComponent* FindComponent(const UnicodeString& AName) const;

  // Makes this component the owner of AComponent; it leaves its former owner
  // first. The owner's Notification(AComponent, opInsert) follows.
  void InsertComponent(TComponent* AComponent);
  // Removes AComponent from this owner without freeing it; the owner's
  // Notification(AComponent, opRemove) runs first.
  void RemoveComponent(TComponent* AComponent);
  // Frees every owned component, last inserted first.
  void DestroyComponents();
  // Marks the component (csDestroying) and everything it owns as being destroyed.
  void Destroying();

  // Asks to be told (Notification with opRemove) when AComponent is
  // destroyed; AComponent is then told likewise when this one is.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Called when loading has finished: clears csLoading.
  virtual void Loaded();
  // Sets or clears csLoading (a reader sets it, then calls Loaded when done).
  void SetLoading(bool Value);
  // Sets or clears csDesigning, on the owned components too when SetChildren.
  void SetDesigning(bool Value, bool SetChildren = true);
  // Sets or clears any other state flag (csReading, csUpdating, ...).
  void SetComponentStateFlag(TComponentState Flag, bool Value);

  virtual void Notification(TComponent* AComponent, TOperation Operation);

  // The components a form file stores inside this one, in order: by
  // default the owned components that have a name (parts that a
  // constructor makes for itself stay unnamed and are not stored).
  virtual void GetChildren(const std::function<void(TComponent*)>& Proc) const;
  // Called by a form-file reader for a component read inside Value (its
  // nesting parent); controls take it as their parent. The base does nothing.
  virtual void SetParentComponent(TComponent* Value);

 protected:
  // Raises EComponentError when NewName may not replace CurName for
  // AComponent among this owner's components.
  virtual void ValidateRename(TComponent* AComponent, const UnicodeString& CurName, const UnicodeString& NewName);

 private:
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  void DropFreeNotify(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  UnicodeString FName;
  std::intptr_t FTag = 0;
  TComponentStates FComponentState;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
};

// True when S is a valid component name.
bool IsValidIdent(const UnicodeString& S);

}  // namespace plat
