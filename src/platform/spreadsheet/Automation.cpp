#include "platform/spreadsheet/Automation.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/spreadsheet/SpreadsheetApp.h"
#include "platform/system/SysUtils.h"

namespace plat {

// ---- Calls ---------------------------------------------------------------------

IAutomation* OleVariant::Automation() const {
  if (!FAsked) {
    void* v = nullptr;
    IInterface* object = static_cast<IInterface*>(FObject.Get());
    FAutomation = object->QueryInterface(IAutomation::IID, &v) == S_OK ? static_cast<IAutomation*>(v) : nullptr;
    // The answer's own reference goes at once: FObject holds the object.
    if (FAutomation) FAutomation->_Release();
    FOwn = dynamic_cast<TAutoObject*>(FAutomation);
    FAsked = true;
  }
  return FAutomation;
}

namespace {
bool SameSpelling(const UnicodeString& a, const UnicodeString& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}
}  // namespace

// The numbers one name had in the last few member tables it was looked up
// in. A number holds only while its table still spells the name there, so
// a table that changes or goes (and another at its address) is asked anew.
struct TNameIds {
  struct TEntry {
    const std::vector<UnicodeString>* Table = nullptr;
    DISPID Id = 0;
  } Entries[4];
  unsigned Next = 0;
  bool Find(const std::vector<UnicodeString>* Table, const UnicodeString& Name, DISPID& Id) const {
    for (const TEntry& e : Entries)
      if (e.Table == Table && e.Id >= 1 && static_cast<size_t>(e.Id) <= Table->size() &&
          SameSpelling((*Table)[static_cast<size_t>(e.Id - 1)], Name)) {
        Id = e.Id;
        return true;
      }
    return false;
  }
  void Remember(const std::vector<UnicodeString>* Table, DISPID Id) { Entries[Next++ % 4] = {Table, Id}; }
};

OleVariant OleVariant::Invoke(const UnicodeString& Name, WORD Flags, const TOleArgs& Args, TNameIds* Ids) const {
  if (!FObject) throw EOleError(u"Variant does not reference an automation object (member '" + Name + u"')");
  DISPID id = 0;
  // The platform's own objects answer by their tables: a number found
  // before for this name in this table is the one GetIDsOfNames gives.
  const std::vector<UnicodeString>* table = Ids && Automation() && FOwn ? &FOwn->Members() : nullptr;
  if (!table || !Ids->Find(table, Name, id)) {
    if (FObject->GetIDsOfNames(Name, &id) != S_OK)
      throw EOleError(u"Method '" + Name + u"' not supported by automation object");
    if (table) Ids->Remember(table, id);
  }
  OleVariant result;
  HRESULT hr;
  UnicodeString text;
  if (IAutomation* a = Automation()) {
    // This variant holds the object until the call returns.
    hr = FOwn ? FOwn->Run(id, Flags, Args, &result) : a->InvokeArgs(id, Flags, Args, &result);
    if (FAILED(hr)) text = a->ErrorText();
  } else {
    // A plain dispatch: one argument at most, plain values only.
    if (Args.size() > 1 || (Args.size() == 1 && Args[0].IsObject()))
      throw EOleError(u"Member '" + Name + u"' takes no such arguments");
    Variant v;
    hr = FObject->Invoke(id, Flags, Args.empty() ? nullptr : &Args[0].Value(), &v);
    result = OleVariant(v);
  }
  if (FAILED(hr)) {
    if (text.empty()) text = u"Automation call '" + Name + u"' failed";
    throw EOleSysError(text, hr);
  }
  return result;
}

OleVariant OleVariant::Get(const UnicodeString& Name, const TOleArgs& Args) const {
  return Invoke(Name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, Args);
}

namespace {
const TOleArgs& NoArgs() {
  static const TOleArgs none;
  return none;
}
}  // namespace

OleVariant OleVariant::Get(const UnicodeString& Name) const { return Get(Name, NoArgs()); }

OleVariant OleVariant::Call(const UnicodeString& Name) const { return Call(Name, NoArgs()); }

void OleVariant::Set(const UnicodeString& Name, const OleVariant& Value) const {
  TOleArgs args;
  args.push_back(Value);
  Invoke(Name, DISPATCH_PROPERTYPUT, args);
}

OleVariant OleVariant::Call(const UnicodeString& Name, const TOleArgs& Args) const {
  return Invoke(Name, DISPATCH_METHOD, Args);
}

namespace {
// The texts of names given as character arrays. Each text is made once and
// kept unchanged (a call in progress may hold it); a place per array
// remembers its text and answers only while the array still holds it.
struct TNamePlace {
  const char16_t* Array = nullptr;
  const UnicodeString* Text = nullptr;
  TNameIds* Ids = nullptr;
};
constexpr size_t kNamePlaces = 128, kMostNames = 4096;
thread_local TNamePlace tNamePlaces[kNamePlaces];
thread_local std::unordered_map<UnicodeString, TNameIds> tNames;

// The text of a name in an array of Size characters, terminated within,
// and (unless there are too many names) the numbers it had.
const UnicodeString& NameText(const char16_t* Name, size_t Size, UnicodeString& Spare, TNameIds*& Ids) {
  const std::uint64_t h = (reinterpret_cast<std::uintptr_t>(Name) >> 1) * 0x9E3779B97F4A7C15ULL;
  TNamePlace& place = tNamePlaces[(h >> 40) % kNamePlaces];
  // The remembered text, terminator included, must still fit and be there.
  if (place.Array == Name && place.Text->size() < Size && Name[place.Text->size()] == 0 &&
      std::memcmp(place.Text->data(), Name, place.Text->size() * sizeof(char16_t)) == 0) {
    Ids = place.Ids;
    return *place.Text;
  }
  const size_t n = static_cast<size_t>(std::find(Name, Name + Size, char16_t(0)) - Name);
  Spare.assign(Name, n);
  Ids = nullptr;
  auto it = tNames.find(Spare);
  if (it == tNames.end()) {
    if (tNames.size() >= kMostNames) return Spare;
    it = tNames.try_emplace(Spare).first;
  }
  place = {Name, &it->first, &it->second};
  Ids = place.Ids;
  return it->first;
}
}  // namespace

OleVariant OleVariant::InvokeArray(const char16_t* Name, std::size_t Size, WORD Flags, const TOleArgs* Args,
                                   const OleVariant* Value) const {
  UnicodeString spare;
  TNameIds* ids = nullptr;
  const UnicodeString& name = NameText(Name, Size, spare, ids);
  if (!Value) return Invoke(name, Flags, Args ? *Args : NoArgs(), ids);
  TOleArgs one;
  one.push_back(*Value);
  return Invoke(name, Flags, one, ids);
}

// ---- Factories ------------------------------------------------------------------

namespace {
std::mutex gFactoryLock;
std::map<UnicodeString, TOleFactory>& Factories() {
  static std::map<UnicodeString, TOleFactory> m;
  return m;
}
bool gDefaults = false;

void RegisterDefaults() {
  auto& m = Factories();
  m[u"EXCEL.APPLICATION"] = [] { return NewSpreadsheetApplication(); };
  m[u"EXCEL.SHEET"] = [] { return NewSpreadsheetWorkbookObject(); };
  gDefaults = true;
}
}  // namespace

OleVariant CreateOleObject(const UnicodeString& ProgID) {
  TOleFactory f;
  {
    std::lock_guard<std::mutex> g(gFactoryLock);
    if (!gDefaults) RegisterDefaults();
    auto it = Factories().find(UpperCase(ProgID));
    if (it != Factories().end()) f = it->second;
  }
  if (!f) throw EOleSysError(u"Invalid class string: " + ProgID, CO_E_CLASSSTRING);
  auto obj = f();
  if (!obj) throw EOleSysError(u"Class not registered: " + ProgID, REGDB_E_CLASSNOTREG);
  return OleVariant(obj);
}

void RegisterOleFactory(const UnicodeString& ProgID, TOleFactory Factory) {
  std::lock_guard<std::mutex> g(gFactoryLock);
  if (!gDefaults) RegisterDefaults();
  if (Factory) Factories()[UpperCase(ProgID)] = std::move(Factory);
  else Factories().erase(UpperCase(ProgID));
}

void RestoreOleFactories() {
  std::lock_guard<std::mutex> g(gFactoryLock);
  Factories().clear();
  RegisterDefaults();
}

// ---- Objects ---------------------------------------------------------------------

HRESULT TAutoObject::QueryInterface(const TGUID& IID, void** Obj) {
  if (!Obj) return E_POINTER;
  if (AnswerInterface<IAutomation>(this, IID, Obj) || AnswerInterface<IDispatch>(this, IID, Obj)) return S_OK;
  return TInterfacedObject::QueryInterface(IID, Obj);
}

namespace {
// Names are ASCII: a length check first, then letters without case.
bool SameName(const UnicodeString& a, const UnicodeString& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
    if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
    if (x != y) return false;
  }
  return true;
}
}  // namespace

namespace {
// Names found lately, one place per (table, spelling): the place's answer
// holds only while the table still has that spelling at that number.
struct TFoundName {
  const std::vector<UnicodeString>* Table = nullptr;
  DISPID Id = 0;
};
constexpr size_t kFoundNames = 512;
thread_local TFoundName tFoundNames[kFoundNames];

TFoundName& FoundPlace(const std::vector<UnicodeString>* Table, const UnicodeString& Name) {
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(Table) >> 4;
  h = h * 31 + Name.size();
  if (!Name.empty()) h = ((h * 31 + Name[0]) * 31 + Name[Name.size() / 2]) * 31 + Name.back();
  h *= 0x9E3779B97F4A7C15ULL;
  return tFoundNames[(h >> 40) % kFoundNames];
}
}  // namespace

HRESULT TAutoObject::GetIDsOfNames(const UnicodeString& Name, DISPID* pDispId) {
  const auto& names = MemberNames();
  TFoundName& found = FoundPlace(&names, Name);
  if (found.Table == &names && found.Id >= 1 && static_cast<size_t>(found.Id) <= names.size() &&
      SameSpelling(names[static_cast<size_t>(found.Id - 1)], Name)) {
    if (pDispId) *pDispId = found.Id;
    return S_OK;
  }
  // Callers mostly spell a member as the table does.
  for (size_t i = 0; i < names.size(); ++i)
    if (SameSpelling(names[i], Name)) {
      found = {&names, static_cast<DISPID>(i + 1)};
      if (pDispId) *pDispId = found.Id;
      return S_OK;
    }
  for (size_t i = 0; i < names.size(); ++i)
    if (SameName(names[i], Name)) {
      if (pDispId) *pDispId = static_cast<DISPID>(i + 1);
      return S_OK;
    }
  return DISP_E_UNKNOWNNAME;
}

HRESULT TAutoObject::InvokeArgs(DISPID DispId, WORD Flags, const TOleArgs& Args, OleVariant* Result) {
  TInterfaceRef<IAutomation> keep(this);
  return Run(DispId, Flags, Args, Result);
}

HRESULT TAutoObject::Run(DISPID DispId, WORD Flags, const TOleArgs& Args, OleVariant* Result) {
  const auto& names = MemberNames();
  if (DispId < 1 || DispId > static_cast<DISPID>(names.size())) return DISP_E_MEMBERNOTFOUND;
  try {
    OleVariant r = Dispatch(static_cast<int>(DispId - 1), Flags, Args);
    if (Result) *Result = std::move(r);
    FError.clear();
    return S_OK;
  } catch (const EOleSysError& e) {
    FError = e.Message();
    return FAILED(e.GetErrorCode()) ? e.GetErrorCode() : DISP_E_EXCEPTION;
  } catch (const Exception& e) {
    FError = e.Message();
    return DISP_E_EXCEPTION;
  } catch (const std::bad_alloc&) {
    FError = u"Out of memory";
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    // Whatever a member raises comes back as a failed call: no exception
    // crosses the interface.
    FError = Utf8ToUnicode(e.what());
    return DISP_E_EXCEPTION;
  }
}

HRESULT TAutoObject::Invoke(DISPID DispId, WORD Flags, const Variant* Arg, Variant* Result) {
  TOleArgs args;
  if (Arg) args.emplace_back(*Arg);
  OleVariant r;
  HRESULT hr = InvokeArgs(DispId, Flags, args, &r);
  if (Result) *Result = r.Value();
  return hr;
}

OleVariant TAutoObject::Member(const UnicodeString& Name, WORD, const TOleArgs&) {
  throw EOleSysError(u"Member '" + Name + u"' is not supported", DISP_E_MEMBERNOTFOUND);
}

OleVariant TAutoObject::Dispatch(int Index, WORD Flags, const TOleArgs& Args) {
  return Member(MemberNames()[static_cast<size_t>(Index)], Flags, Args);
}

const OleVariant& TAutoObject::Arg(const TOleArgs& Args, size_t I) {
  if (I >= Args.size()) throw EOleSysError(u"Invalid number of parameters", DISP_E_BADPARAMCOUNT);
  return Args[I];
}

int TAutoObject::IntArg(const TOleArgs& Args, size_t I) {
  const auto& a = Arg(Args, I);
  if (a.IsObject() || a.IsEmpty()) throw EOleError(u"A number was expected");
  double d = a.Value().AsDouble();
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) throw EOleError(u"Number out of range");
  return static_cast<int>(d);
}

UnicodeString TAutoObject::TextArg(const TOleArgs& Args, size_t I) {
  const auto& a = Arg(Args, I);
  if (a.IsObject()) throw EOleError(u"A text was expected");
  return a.IsEmpty() ? UnicodeString() : a.Value().AsString();
}

}  // namespace plat
