#pragma once
// Late-bound automation: objects made from a program identifier
// (CreateOleObject) whose members are resolved by name through their
// dispatch interface (GetIDsOfNames) and invoked with variant arguments.
//
//   OleVariant app = CreateOleObject(u"Excel.Application");
//   OleVariant book = app.Get(u"WorkBooks").Get(u"Add");
//   book.Get(u"Sheets", {1}).Get(u"Cells", {1, 1}).Set(u"Value", u"x");
//
// An object answers the plain IDispatch (one argument at most, no object
// results) and, for more, IAutomation. An unknown member raises EOleError
// naming it; a member that fails raises EOleError with the object's message.
//
// The platform registers the spreadsheet application ("Excel.Application",
// and "Excel.Sheet", a workbook of its own) the first time an object is
// created; RegisterOleFactory puts another server (a recording or failing
// one in tests) in place of any identifier.

#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ole/Com.h"
#include "platform/ole/OleIntf.h"

namespace plat {

class OleVariant;
class TAutoObject;
class TOleArgs;
struct IAutomation;
struct TNameIds;


// A variant argument or result: a plain value or an automation object.
class OleVariant {
 public:
  OleVariant() = default;
  OleVariant(const Variant& v) : FValue(v) {}
  OleVariant(int v) : FValue(v) {}
  OleVariant(std::int16_t v) : FValue(v) {}
  OleVariant(double v) : FValue(v) {}
  OleVariant(bool v) : FValue(v) {}
  OleVariant(const UnicodeString& v) : FValue(v) {}
  OleVariant(const char16_t* v) : FValue(v) {}
  OleVariant(TInterfaceRef<IDispatch> d) : FObject(std::move(d)) {}
  // An object of the platform's own servers (its IAutomation is known).
  explicit OleVariant(TAutoObject* Object);

  bool IsObject() const { return static_cast<bool>(FObject); }
  // No object and an empty or null value: the "no value" of a read.
  bool IsEmpty() const { return !FObject && (FValue.IsEmpty() || FValue.IsNull()); }
  const Variant& Value() const { return FValue; }
  IDispatch* Object() const { return FObject.Get(); }

  // Property read, or a method without arguments; with Args an indexed
  // read (Cells(1, 2), Sheets(3)).
  OleVariant Get(const UnicodeString& Name) const;
  OleVariant Get(const UnicodeString& Name, const TOleArgs& Args) const;
  // Property assignment.
  void Set(const UnicodeString& Name, const OleVariant& Value) const;
  // Method call.
  OleVariant Call(const UnicodeString& Name) const;
  OleVariant Call(const UnicodeString& Name, const TOleArgs& Args) const;
  // The same with a name in a character array (a literal): the name's
  // text is made once, not at every call.
  template <std::size_t N>
  OleVariant Get(const char16_t (&Name)[N]) const {
    return InvokeArray(Name, N, DISPATCH_PROPERTYGET | DISPATCH_METHOD, nullptr, nullptr);
  }
  template <std::size_t N>
  OleVariant Get(const char16_t (&Name)[N], const TOleArgs& Args) const {
    return InvokeArray(Name, N, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &Args, nullptr);
  }
  template <std::size_t N>
  void Set(const char16_t (&Name)[N], const OleVariant& Value) const {
    InvokeArray(Name, N, DISPATCH_PROPERTYPUT, nullptr, &Value);
  }
  template <std::size_t N>
  OleVariant Call(const char16_t (&Name)[N]) const {
    return InvokeArray(Name, N, DISPATCH_METHOD, nullptr, nullptr);
  }
  template <std::size_t N>
  OleVariant Call(const char16_t (&Name)[N], const TOleArgs& Args) const {
    return InvokeArray(Name, N, DISPATCH_METHOD, &Args, nullptr);
  }
  // Drops the object reference (and the value).
  void Clear() {
    FObject.Reset();
    FAutomation = nullptr;
    FOwn = nullptr;
    FAsked = false;
    FValue = Variant();
  }

 private:
  // Ids, when given, remembers the numbers Name had in member tables.
  OleVariant Invoke(const UnicodeString& Name, WORD Flags, const TOleArgs& Args, TNameIds* Ids = nullptr) const;
  // Invoke with the name in an array of Size characters (a terminator
  // within), and Args, or the one argument Value, or none.
  OleVariant InvokeArray(const char16_t* Name, std::size_t Size, WORD Flags, const TOleArgs* Args,
                         const OleVariant* Value) const;
  // The object's IAutomation (nil for a plain dispatch), asked for once;
  // FObject's reference keeps it alive.
  IAutomation* Automation() const;
  Variant FValue;
  TInterfaceRef<IDispatch> FObject;
  mutable IAutomation* FAutomation = nullptr;
  mutable TAutoObject* FOwn = nullptr;  // the object, when one of this platform's
  mutable bool FAsked = false;
};

// The arguments of a call, in order: a vector that keeps two in place, so
// that the usual calls allocate nothing for them (and build only the
// arguments they have).
class TOleArgs {
 public:
  TOleArgs() noexcept {}
  TOleArgs(std::initializer_list<OleVariant> Args) {
    for (const OleVariant& a : Args) push_back(a);
  }
  TOleArgs(const TOleArgs& o) {
    for (const OleVariant& a : o) push_back(a);
  }
  TOleArgs(TOleArgs&& o) noexcept { Take(o); }
  ~TOleArgs() { clear(); }
  TOleArgs& operator=(const TOleArgs& o) {
    if (this != &o) {
      TOleArgs copy(o);
      clear();
      Take(copy);
    }
    return *this;
  }
  TOleArgs& operator=(TOleArgs&& o) noexcept {
    if (this != &o) {
      clear();
      Take(o);
    }
    return *this;
  }
  std::size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  const OleVariant* begin() const { return FHeap ? FMore.data() : Inline(); }
  const OleVariant* end() const { return begin() + FCount; }
  const OleVariant& operator[](std::size_t I) const { return begin()[I]; }
  const OleVariant& at(std::size_t I) const {
    if (I >= FCount) throw std::out_of_range("TOleArgs::at");
    return begin()[I];
  }
  void push_back(const OleVariant& v) { Add(v); }
  void push_back(OleVariant&& v) { Add(std::move(v)); }
  template <class... A>
  void emplace_back(A&&... Args) {
    Add(OleVariant(std::forward<A>(Args)...));
  }
  void clear() noexcept {
    if (FHeap) FMore.clear();
    else
      for (std::size_t i = 0; i < FCount; ++i) Inline()[i].~OleVariant();
    FHeap = false;
    FCount = 0;
  }

 private:
  static constexpr std::size_t kInline = 2;
  OleVariant* Inline() { return std::launder(reinterpret_cast<OleVariant*>(FPlace)); }
  const OleVariant* Inline() const { return std::launder(reinterpret_cast<const OleVariant*>(FPlace)); }
  template <class V>
  void Add(V&& v) {
    if (!FHeap && FCount < kInline) {
      new (Inline() + FCount) OleVariant(std::forward<V>(v));
      ++FCount;
      return;
    }
    if (!FHeap) {
      // From here on all of them live in FMore.
      std::vector<OleVariant> more;
      more.reserve(kInline * 2);
      for (std::size_t i = 0; i < FCount; ++i) more.push_back(std::move(Inline()[i]));
      more.push_back(std::forward<V>(v));
      const std::size_t n = more.size();
      clear();
      FMore = std::move(more);
      FHeap = true;
      FCount = n;
      return;
    }
    FMore.push_back(std::forward<V>(v));
    ++FCount;
  }
  // Takes o's arguments; o is left empty.
  void Take(TOleArgs& o) noexcept {
    if (o.FHeap) {
      FMore = std::move(o.FMore);
      FHeap = true;
      FCount = o.FCount;
    } else {
      for (std::size_t i = 0; i < o.FCount; ++i) new (Inline() + i) OleVariant(std::move(o.Inline()[i]));
      FCount = o.FCount;
    }
    o.clear();
  }
  alignas(OleVariant) unsigned char FPlace[kInline * sizeof(OleVariant)];
  std::vector<OleVariant> FMore;  // all of them, once there are more than two
  std::size_t FCount = 0;
  bool FHeap = false;
};

struct IAutomation : public virtual IDispatch {
  static constexpr TGUID IID{0x7A1C5E01, 0x3B2D, 0x4C6E, {0x9A, 0x10, 0x5E, 0x21, 0x33, 0x44, 0x55, 0x66}};
  // Flags as IDispatch::Invoke; any number of arguments, in order.
  virtual HRESULT InvokeArgs(DISPID DispId, WORD Flags, const TOleArgs& Args, OleVariant* Result) = 0;
  // The message of the last failed call.
  virtual UnicodeString ErrorText() = 0;

 protected:
  ~IAutomation() = default;
};
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);

// A new object of the server registered under ProgID; EOleSysError
// (REGDB_E_CLASSNOTREG) when none is, or what the factory raises.
OleVariant CreateOleObject(const UnicodeString& ProgID);
using TOleFactory = std::function<TInterfaceRef<IDispatch>()>;
// Registers Factory under ProgID (an empty factory removes the entry).
void RegisterOleFactory(const UnicodeString& ProgID, TOleFactory Factory);
// Puts back the platform's own servers and removes every other (tests).
void RestoreOleFactories();

// The base of automation objects: a table of member names; Member does the
// work by name and raises EOleError to fail. Plain Invoke takes at most one
// argument and gives no object results.
class TAutoObject : public TInterfacedObject, public IAutomation {
 public:
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;
  int _AddRef() override { return TInterfacedObject::_AddRef(); }
  int _Release() override { return TInterfacedObject::_Release(); }
  HRESULT GetIDsOfNames(const UnicodeString& Name, DISPID* pDispId) override;
  HRESULT Invoke(DISPID DispId, WORD Flags, const Variant* Arg, Variant* Result) override;
  // Holds a reference to the object for the span of the call: the member
  // may drop the caller's last other reference.
  HRESULT InvokeArgs(DISPID DispId, WORD Flags, const TOleArgs& Args, OleVariant* Result) final;
  // InvokeArgs for a caller that holds a reference itself until the call
  // returns (OleVariant).
  HRESULT Run(DISPID DispId, WORD Flags, const TOleArgs& Args, OleVariant* Result);
  UnicodeString ErrorText() override { return FError; }
  // The member table GetIDsOfNames numbers.
  const std::vector<UnicodeString>& Members() const { return MemberNames(); }

 protected:
  // The members this object answers, by name (case is ignored).
  virtual const std::vector<UnicodeString>& MemberNames() const = 0;
  // Runs member Name (one of MemberNames) with Flags and Args; answers the
  // result (empty for none).
  virtual OleVariant Member(const UnicodeString& Name, WORD Flags, const TOleArgs& Args);
  // Runs the member at Index in MemberNames: an object that numbers its
  // members in the order of its table answers here without comparing names;
  // by default, Member with the table's name.
  virtual OleVariant Dispatch(int Index, WORD Flags, const TOleArgs& Args);
  // Helpers for Member.
  static bool IsPut(WORD Flags) { return (Flags & DISPATCH_PROPERTYPUT) != 0; }
  // Name is the member Member was given (the table's own spelling): the
  // lengths first, then the characters.
  template <std::size_t N>
  static bool IsName(const UnicodeString& Name, const char16_t (&Text)[N]) {
    return Name.size() == N - 1 && std::memcmp(Name.data(), Text, (N - 1) * sizeof(char16_t)) == 0;
  }
  static const OleVariant& Arg(const TOleArgs& Args, size_t I);
  static int IntArg(const TOleArgs& Args, size_t I);
  static UnicodeString TextArg(const TOleArgs& Args, size_t I);

 private:
  UnicodeString FError;
};

inline OleVariant::OleVariant(TAutoObject* Object)
    : FObject(static_cast<IDispatch*>(Object)), FAutomation(Object), FOwn(Object), FAsked(true) {}

// The object as the class that implements it (nil for another server's).
template <class T>
T* AutoObjectOf(const OleVariant& v) {
  return dynamic_cast<T*>(v.Object());
}

}  // namespace plat
