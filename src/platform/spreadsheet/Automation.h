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

#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/ole/Com.h"
#include "platform/ole/OleIntf.h"

namespace plat {

class OleVariant;
using TOleArgs = std::vector<OleVariant>;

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

  bool IsObject() const { return static_cast<bool>(FObject); }
  // No object and an empty or null value: the "no value" of a read.
  bool IsEmpty() const { return !FObject && (FValue.IsEmpty() || FValue.IsNull()); }
  const Variant& Value() const { return FValue; }
  IDispatch* Object() const { return FObject.Get(); }

  // Property read, or a method without arguments; with Args an indexed
  // read (Cells(1, 2), Sheets(3)).
  OleVariant Get(const UnicodeString& Name, const TOleArgs& Args = {}) const;
  // Property assignment.
  void Set(const UnicodeString& Name, const OleVariant& Value) const;
  // Method call.
  OleVariant Call(const UnicodeString& Name, const TOleArgs& Args = {}) const;
  // Drops the object reference (and the value).
  void Clear() {
    FObject.Reset();
    FValue = Variant();
  }

 private:
  OleVariant Invoke(const UnicodeString& Name, WORD Flags, const TOleArgs& Args) const;
  Variant FValue;
  TInterfaceRef<IDispatch> FObject;
};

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
  HRESULT InvokeArgs(DISPID DispId, WORD Flags, const TOleArgs& Args, OleVariant* Result) override;
  UnicodeString ErrorText() override { return FError; }

 protected:
  // The members this object answers, by name (case is ignored).
  virtual const std::vector<UnicodeString>& MemberNames() const = 0;
  // Runs member Name (one of MemberNames) with Flags and Args; answers the
  // result (empty for none).
  virtual OleVariant Member(const UnicodeString& Name, WORD Flags, const TOleArgs& Args) = 0;
  // Helpers for Member.
  static bool IsPut(WORD Flags) { return (Flags & DISPATCH_PROPERTYPUT) != 0; }
  static const OleVariant& Arg(const TOleArgs& Args, size_t I);
  static int IntArg(const TOleArgs& Args, size_t I);
  static UnicodeString TextArg(const TOleArgs& Args, size_t I);

 private:
  UnicodeString FError;
};

// The object as the class that implements it (nil for another server's).
template <class T>
T* AutoObjectOf(const OleVariant& v) {
  return dynamic_cast<T*>(v.Object());
}

}  // namespace plat
