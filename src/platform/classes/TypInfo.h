#pragma once
// Published properties: the properties a class lists for form files, each
// with its kind, accessors and declared default.
//
// A class lists its published properties once, at start-up or on first
// construction, with TPublished<T>:
//
//   TPublished<TMyGrid>(u"TMyGrid")
//       .Inherits<TCustomControl>()
//       .Integer(u"DefaultRowHeight", &TMyGrid::GetDefaultRowHeight, &TMyGrid::SetDefaultRowHeight, 18)
//       .Enum(u"BorderStyle", &TMyGrid::GetBorderStyle, &TMyGrid::SetBorderStyle, {u"bsNone", u"bsSingle"}, bsSingle)
//       .Object(u"Font", &TMyGrid::GetFont)
//       .Component(u"DataSource", &TMyGrid::GetDataSource, &TMyGrid::SetDataSource);
//
// Components also name a way to create them (their owner as the argument),
// so that a reader can make them from the class name in a form file; for a
// TComponent with a constructor taking the owner that is automatic.
//
// The declared default decides what a form file stores (Filer.h): an
// integer, boolean, enumeration or set property is stored when it differs
// from its default, and always when it has none; a float is stored when it
// differs from its default (0 unless declared); a string when it differs
// from its default (empty unless declared); a component reference when it
// is not nil. An object property (a TPersistent such as a font) is not a
// value: its own published properties are stored under "Name.Sub" names. A
// Stored predicate may keep any property out of the file.
//
// Enumerations and sets are stored by the identifiers given in the listing
// (identifier i names ordinal i); sets hold up to 64 elements.

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/classes/Component.h"
#include "platform/system/Types.h"

namespace plat {

enum TPropKind { pkInteger, pkBoolean, pkEnumeration, pkSet, pkFloat, pkString, pkObject, pkComponent };

struct TPropInfo {
  UnicodeString Name;
  TPropKind Kind = pkInteger;
  std::vector<UnicodeString> Idents;  // enumerations and sets
  bool HasDefault = false;
  Int64 OrdDefault = 0;  // integers, booleans (0/1), enumerations, sets (bits)
  double FloatDefault = 0;
  UnicodeString StringDefault;

  std::function<Int64(TPersistent*)> GetOrd;
  std::function<void(TPersistent*, Int64)> SetOrd;
  std::function<double(TPersistent*)> GetFloat;
  std::function<void(TPersistent*, double)> SetFloat;
  std::function<UnicodeString(TPersistent*)> GetString;
  std::function<void(TPersistent*, const UnicodeString&)> SetString;
  std::function<TPersistent*(TPersistent*)> GetObject;
  std::function<TComponent*(TPersistent*)> GetComponent;
  std::function<void(TPersistent*, TComponent*)> SetComponent;
  std::function<bool(TPersistent*)> Stored;  // empty: always eligible

  // Whether a form file stores the property's value for Instance (not for
  // object properties, whose sub-properties decide for themselves).
  bool IsStored(TPersistent* Instance) const;
  // The ordinal of an identifier of an enumeration or set, -1 when unknown
  // (letter case ignored).
  int IdentOrdinal(const UnicodeString& Ident) const;
};

class TClassInfo {
 public:
  UnicodeString ClassName;
  std::type_index Type = typeid(void);
  std::optional<std::type_index> ParentType;
  std::vector<TPropInfo> Properties;  // this class's own, in listing order
  std::function<TComponent*(TComponent* Owner)> Create;  // components only
  std::function<bool(const TPersistent*)> IsInstance;

  // The registered parent, nil for none (or when it is not registered).
  const TClassInfo* Parent() const;
  // The property of this class or an ancestor (letter case ignored), nil
  // when none has the name.
  const TPropInfo* FindProperty(const UnicodeString& Name) const;
  // Every property, the root ancestor's first.
  std::vector<const TPropInfo*> AllProperties() const;
};

// The registered class named ClassName (letter case ignored), or nil.
const TClassInfo* FindClassInfo(const UnicodeString& ClassName);
// Adds a procedure that lists classes, run once before the registry is next
// asked for a class. A library's listing file adds its procedure from a
// static initialiser, so that a form file naming one of its classes can be
// read before any instance of that class was made.
void AddClassListing(void (*Listing)());
// Adds Listing from a static initialiser: `const TClassListing L(&Proc);`.
struct TClassListing {
  explicit TClassListing(void (*Listing)()) { AddClassListing(Listing); }
};
// The most derived registered class that Instance belongs to, or nil.
const TClassInfo* GetClassInfo(const TPersistent* Instance);
// Every published property of Instance's class chain (empty when none).
std::vector<const TPropInfo*> GetPropList(const TPersistent* Instance);

namespace typinfo_detail {
TClassInfo& Register(const UnicodeString& ClassName, std::type_index Type);
}

template <class T>
class TPublished {
  template <class G>
  using Value = std::decay_t<std::invoke_result_t<G, T*>>;

 public:
  // Registers T under ClassName; listing a class again replaces its entry.
  explicit TPublished(const UnicodeString& ClassName) : FInfo(&typinfo_detail::Register(ClassName, typeid(T))) {
    FInfo->IsInstance = [](const TPersistent* p) { return dynamic_cast<const T*>(p) != nullptr; };
    if constexpr (std::is_base_of_v<TComponent, T> && std::is_constructible_v<T, TComponent*> &&
                  !std::is_abstract_v<T>)
      FInfo->Create = [](TComponent* Owner) -> TComponent* { return new T(Owner); };
  }

  template <class P>
  TPublished& Inherits() {
    static_assert(std::is_base_of_v<P, T>);
    FInfo->ParentType = std::type_index(typeid(P));
    return *this;
  }
  TPublished& Creator(std::function<TComponent*(TComponent*)> Make) {
    FInfo->Create = std::move(Make);
    return *this;
  }

  template <class G, class S>
  TPublished& Integer(const UnicodeString& Name, G Get, S Set, std::optional<Int64> Default = std::nullopt) {
    using V = Value<G>;
    TPropInfo& p = Add(Name, pkInteger, Default.has_value(), Default.value_or(0));
    p.GetOrd = [Get](TPersistent* o) { return static_cast<Int64>(std::invoke(Get, Self(o))); };
    p.SetOrd = [Set](TPersistent* o, Int64 v) { std::invoke(Set, Self(o), static_cast<V>(v)); };
    return *this;
  }
  template <class G, class S>
  TPublished& Boolean(const UnicodeString& Name, G Get, S Set, std::optional<bool> Default = std::nullopt) {
    TPropInfo& p = Add(Name, pkBoolean, Default.has_value(), Default.value_or(false) ? 1 : 0);
    p.GetOrd = [Get](TPersistent* o) -> Int64 { return std::invoke(Get, Self(o)) ? 1 : 0; };
    p.SetOrd = [Set](TPersistent* o, Int64 v) { std::invoke(Set, Self(o), v != 0); };
    return *this;
  }
  template <class G, class S, class E = Value<G>>
  TPublished& Enum(const UnicodeString& Name, G Get, S Set, std::vector<UnicodeString> Idents,
                   std::type_identity_t<std::optional<E>> Default = std::nullopt) {
    TPropInfo& p = Add(Name, pkEnumeration, Default.has_value(), Default ? static_cast<Int64>(*Default) : 0);
    p.Idents = std::move(Idents);
    p.GetOrd = [Get](TPersistent* o) { return static_cast<Int64>(std::invoke(Get, Self(o))); };
    p.SetOrd = [Set](TPersistent* o, Int64 v) { std::invoke(Set, Self(o), static_cast<E>(v)); };
    return *this;
  }
  // G returns a Set<E> (plat::Set); Default is a set of the same type.
  template <class G, class S, class V = Value<G>>
  TPublished& SetOf(const UnicodeString& Name, G Get, S Set, std::vector<UnicodeString> Idents,
                    std::type_identity_t<std::optional<V>> Default = std::nullopt) {
    TPropInfo& p =
        Add(Name, pkSet, Default.has_value(), Default ? static_cast<Int64>(Default->Word(0)) : 0);
    p.Idents = std::move(Idents);
    p.GetOrd = [Get](TPersistent* o) { return static_cast<Int64>(std::invoke(Get, Self(o)).Word(0)); };
    p.SetOrd = [Set](TPersistent* o, Int64 v) {
      std::invoke(Set, Self(o), V::FromWords(static_cast<std::uint64_t>(v)));
    };
    return *this;
  }
  template <class G, class S>
  TPublished& Float(const UnicodeString& Name, G Get, S Set, double Default = 0) {
    using V = Value<G>;
    TPropInfo& p = Add(Name, pkFloat, true, 0);
    p.FloatDefault = Default;
    p.GetFloat = [Get](TPersistent* o) { return static_cast<double>(std::invoke(Get, Self(o))); };
    p.SetFloat = [Set](TPersistent* o, double v) { std::invoke(Set, Self(o), static_cast<V>(v)); };
    return *this;
  }
  template <class G, class S>
  TPublished& String(const UnicodeString& Name, G Get, S Set, UnicodeString Default = {}) {
    TPropInfo& p = Add(Name, pkString, true, 0);
    p.StringDefault = std::move(Default);
    p.GetString = [Get](TPersistent* o) { return UnicodeString(std::invoke(Get, Self(o))); };
    p.SetString = [Set](TPersistent* o, const UnicodeString& v) { std::invoke(Set, Self(o), v); };
    return *this;
  }
  // A persistent object the instance owns (a font, a string list); G gives
  // a pointer to it, nil when it has none.
  template <class G>
  TPublished& Object(const UnicodeString& Name, G Get) {
    TPropInfo& p = Add(Name, pkObject, false, 0);
    p.GetObject = [Get](TPersistent* o) -> TPersistent* { return std::invoke(Get, Self(o)); };
    return *this;
  }
  // A reference to another component, stored by name.
  template <class G, class S>
  TPublished& Component(const UnicodeString& Name, G Get, S Set) {
    using V = std::remove_pointer_t<Value<G>>;
    TPropInfo& p = Add(Name, pkComponent, false, 0);
    p.GetComponent = [Get](TPersistent* o) -> TComponent* { return std::invoke(Get, Self(o)); };
    p.SetComponent = [Set](TPersistent* o, TComponent* c) {
      V* v = dynamic_cast<V*>(c);
      if (c && !v) return;  // a component of another class is not taken
      std::invoke(Set, Self(o), v);
    };
    return *this;
  }
  // Keeps the last listed property out of form files while Pred is false.
  template <class P>
  TPublished& Stored(P Pred) {
    FInfo->Properties.back().Stored = [Pred](TPersistent* o) { return static_cast<bool>(std::invoke(Pred, Self(o))); };
    return *this;
  }

 private:
  static T* Self(TPersistent* o) { return static_cast<T*>(o); }
  TPropInfo& Add(const UnicodeString& Name, TPropKind Kind, bool HasDefault, Int64 OrdDefault) {
    TPropInfo p;
    p.Name = Name;
    p.Kind = Kind;
    p.HasDefault = HasDefault;
    p.OrdDefault = OrdDefault;
    FInfo->Properties.push_back(std::move(p));
    return FInfo->Properties.back();
  }
  TClassInfo* FInfo;
};

}  // namespace plat
