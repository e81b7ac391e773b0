#pragma once
// A recording spreadsheet server for the exchange tests: it stands in for
// "Excel.Application" and "Excel.Sheet", passes every call on to the
// platform's own application (so answers are real), records each call as
// text, and can fail at a chosen call.
//
// A call is recorded as Member, Member(args) for reads and calls with
// arguments, or Member=value for assignments; arguments show their kind:
// 5 an integer, 5s a 16-bit integer, 5d a double, 'x' a text, true/false.

#include <memory>
#include <string>
#include <vector>

#include "platform/spreadsheet/SpreadsheetApp.h"
#include "platform/system/SysUtils.h"

namespace velt::testing {

struct TCallLog {
  std::vector<std::string> Calls;
  int FailAt = -1;  // the 1-based call that raises; -1 none
  bool Contains(const std::string& Call) const {
    for (const auto& c : Calls)
      if (c == Call) return true;
    return false;
  }
  // The position of the first call at or after From equal to Call, or -1.
  int Find(const std::string& Call, int From = 0) const {
    for (size_t i = static_cast<size_t>(From); i < Calls.size(); ++i)
      if (Calls[i] == Call) return static_cast<int>(i);
    return -1;
  }
};

inline std::string FormatArg(const plat::OleVariant& a) {
  if (a.IsObject()) return "object";
  const plat::Variant& v = a.Value();
  switch (v.VarType()) {
    case plat::varEmpty: return "empty";
    case plat::varSmallint: return std::to_string(v.AsInteger()) + "s";
    case plat::varInteger: return std::to_string(v.AsInteger());
    case plat::varInt64: return std::to_string(v.AsInt64());
    case plat::varDouble: return plat::UnicodeToUtf8(plat::FloatToStr(v.AsDouble())) + "d";
    case plat::varBoolean: return v.AsBoolean() ? "true" : "false";
    default: return "'" + plat::UnicodeToUtf8(v.AsString()) + "'";
  }
}

class TSpy : public plat::TAutoObject {
 public:
  TSpy(plat::OleVariant Inner, std::shared_ptr<TCallLog> Log) : FInner(std::move(Inner)), FLog(std::move(Log)) {}
  plat::HRESULT GetIDsOfNames(const plat::UnicodeString& Name, plat::DISPID* Id) override {
    plat::DISPID inner;
    if (FInner.Object()->GetIDsOfNames(Name, &inner) != plat::S_OK) return plat::DISP_E_UNKNOWNNAME;
    for (size_t i = 0; i < FNames.size(); ++i)
      if (FNames[i] == Name) {
        *Id = static_cast<plat::DISPID>(i + 1);
        return plat::S_OK;
      }
    FNames.push_back(Name);
    *Id = static_cast<plat::DISPID>(FNames.size());
    return plat::S_OK;
  }
  const plat::OleVariant& Inner() const { return FInner; }

 protected:
  const std::vector<plat::UnicodeString>& MemberNames() const override { return FNames; }
  plat::OleVariant Member(const plat::UnicodeString& Name, plat::WORD Flags, const plat::TOleArgs& Args) override {
    std::string call = plat::UnicodeToUtf8(Name);
    plat::TOleArgs inner;
    for (const auto& a : Args) {
      auto* spy = plat::AutoObjectOf<TSpy>(a);
      inner.push_back(spy ? spy->Inner() : a);
    }
    if (IsPut(Flags)) {
      call += "=" + FormatArg(Args.at(0));
    } else if (!Args.empty()) {
      call += "(";
      for (size_t i = 0; i < Args.size(); ++i) call += (i ? "," : "") + FormatArg(Args[i]);
      call += ")";
    }
    FLog->Calls.push_back(call);
    if (static_cast<int>(FLog->Calls.size()) == FLog->FailAt) throw plat::EOleError(u"The server fails here");
    if (IsPut(Flags)) {
      FInner.Set(Name, inner.at(0));
      return {};
    }
    plat::OleVariant r = (Flags & plat::DISPATCH_PROPERTYGET) ? FInner.Get(Name, inner) : FInner.Call(Name, inner);
    if (r.IsObject()) return plat::OleVariant(plat::TInterfaceRef<plat::IDispatch>(new TSpy(r, FLog)));
    return r;
  }

 private:
  plat::OleVariant FInner;
  std::shared_ptr<TCallLog> FLog;
  std::vector<plat::UnicodeString> FNames;
};

// Registers the recording server for both identifiers; RestoreOleFactories
// puts the platform's back.
inline std::shared_ptr<TCallLog> RecordServer(int FailAt = -1) {
  auto log = std::make_shared<TCallLog>();
  log->FailAt = FailAt;
  plat::RegisterOleFactory(u"Excel.Application", [log] {
    return plat::TInterfaceRef<plat::IDispatch>(new TSpy(plat::OleVariant(plat::NewSpreadsheetApplication()), log));
  });
  plat::RegisterOleFactory(u"Excel.Sheet", [log] {
    return plat::TInterfaceRef<plat::IDispatch>(new TSpy(plat::OleVariant(plat::NewSpreadsheetWorkbookObject()), log));
  });
  return log;
}

}  // namespace velt::testing
