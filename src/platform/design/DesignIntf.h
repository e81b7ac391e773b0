#pragma once
// Our form designer's side, as the components' design-time code sees it:
// component classes as the palette knows them, the designer interface an
// editor reports to, and the error a property editor raises.

#include <functional>
#include <type_traits>
#include <typeindex>

#include "platform/classes/Component.h"
#include "platform/system/Exceptions.h"

namespace plat {

// A property text the property cannot take; the property keeps its value.
PLAT_EXCEPTION(EPropertyError, Exception);

// A component class as the palette and the editor registry know it: its
// type, its name, how to make one (owner as the argument) and where it
// stands among the other classes.
class TComponentClass {
 public:
  TComponentClass() = default;

  template <class T>
  static TComponentClass Of(const UnicodeString& ClassName) {
    static_assert(std::is_base_of_v<TComponent, T>);
    TComponentClass C;
    C.FType = typeid(T);
    C.FClassName = ClassName;
    if constexpr (std::is_constructible_v<T, TComponent*> && !std::is_abstract_v<T>)
      C.FCreate = [](TComponent* Owner) -> TComponent* { return new T(Owner); };
    C.FIsInstance = [](const TComponent* Instance) { return dynamic_cast<const T*>(Instance) != nullptr; };
    C.FThrowNull = [] { throw static_cast<T*>(nullptr); };
    C.FCatches = [](const std::function<void()>& Thrower) {
      try {
        Thrower();
      } catch (T*) {
        return true;
      } catch (...) {
        return false;
      }
      return false;
    };
    return C;
  }

  bool Assigned() const { return FType != typeid(void); }
  std::type_index Type() const { return FType; }
  const UnicodeString& ClassName() const { return FClassName; }
  // A new component of the class owned by Owner. EComponentError for a
  // class that cannot be made (abstract, or without an owner constructor).
  TComponent* Create(TComponent* Owner) const;
  // Whether Instance is of this class or a class derived from it.
  bool IsInstance(const TComponent* Instance) const { return FIsInstance && Instance && FIsInstance(Instance); }
  // Whether this class is Base or derives from it (decided by the types
  // alone: no instance is made).
  bool InheritsFrom(const TComponentClass& Base) const;

  friend bool operator==(const TComponentClass& A, const TComponentClass& B) { return A.FType == B.FType; }

 private:
  std::type_index FType = typeid(void);
  UnicodeString FClassName;
  std::function<TComponent*(TComponent*)> FCreate;
  std::function<bool(const TComponent*)> FIsInstance;
  // The ancestry test: a null pointer of this class is thrown, and a
  // handler of the other class catches it when the classes are related.
  std::function<void()> FThrowNull;
  std::function<bool(const std::function<void()>&)> FCatches;
};

// The form designer as its editors see it.
class IDesigner {
 public:
  virtual ~IDesigner() = default;
  // The design changed: the form is to be saved.
  virtual void Modified() = 0;
};

}  // namespace plat
