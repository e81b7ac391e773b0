/*
 * Holds the process's OLE classes in one list and answers lookups by class id or ProgID from it,
 * up to creating an object. The list is filled with the test servers on first use, and registering
 * or unregistering edits it in place. Lookups are linear and hand out pointers into the list, so a
 * pointer must not be kept across a later registration or removal.
 */
#include "platform/ole/Registry.h"

#include <algorithm>
#include <mutex>

namespace plat {

namespace ole {
// The test servers (TestServers.cpp).
std::vector<OleClassInfo> TestServerClasses();
}  // namespace ole

namespace {

std::vector<OleClassInfo>& Classes() {
  static std::vector<OleClassInfo> list;
  static std::once_flag once;
  // Seeding happens on the first call from any function here, so a class registered early is added
  // after the test servers and not overwritten by them.
  std::call_once(once, [] { list = ole::TestServerClasses(); });
  return list;
}

bool SameProgID(const UnicodeString& a, const UnicodeString& b) {
  // The sizes must match first, because std::equal reads as many characters from b as a has. Only
  // ASCII letters are folded: 'b' (98) becomes 66, 'B'.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
           return up(x) == up(y);
         });
}

}  // namespace

void OleRegisterClass(const OleClassInfo& info) {
  auto& list = Classes();
  // A known class id is overwritten in its slot, so ids stay unique and the order is kept.
  auto it = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.Clsid == info.Clsid; });
  if (it != list.end())
    *it = info;
  else
    list.push_back(info);
}

void OleUnregisterClass(const CLSID& clsid) {
  auto& list = Classes();
  list.erase(std::remove_if(list.begin(), list.end(), [&](auto& c) { return c.Clsid == clsid; }), list.end());
}

const OleClassInfo* OleFindClass(const CLSID& clsid) {
  for (auto& c : Classes())
    if (c.Clsid == clsid) return &c;
  return nullptr;
}

std::vector<const OleClassInfo*> OleInsertableClasses() {
  std::vector<const OleClassInfo*> r;
  for (auto& c : Classes())
    if (c.Insertable) r.push_back(&c);
  return r;
}

HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* out) {
  if (!progId || !out) return E_INVALIDARG;
  for (auto& c : Classes())
    if (SameProgID(c.ProgID, progId)) {
      *out = c.Clsid;
      return S_OK;
    }
  *out = CLSID{};
  return CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(const CLSID& clsid, char16_t** out) {
  if (!out) return E_INVALIDARG;
  const OleClassInfo* c = OleFindClass(clsid);
  *out = c ? TaskStrDup(c->ProgID) : nullptr;
  return c ? S_OK : REGDB_E_CLASSNOTREG;
}

HRESULT OleRegGetUserType(const CLSID& clsid, DWORD form, char16_t** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  const OleClassInfo* c = OleFindClass(clsid);
  if (!c) return REGDB_E_CLASSNOTREG;
  // Any form other than short or application name gets the full name.
  const UnicodeString& name = form == USERCLASSTYPE_SHORT     ? c->ShortName
                              : form == USERCLASSTYPE_APPNAME ? c->AppName
                                                              : c->FullName;
  *out = TaskStrDup(name);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT OleRegEnumVerbs(const CLSID& clsid, IEnumOLEVERB** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  const OleClassInfo* c = OleFindClass(clsid);
  if (!c) return REGDB_E_CLASSNOTREG;
  // A registered class without verbs gets its own error, distinct from an unknown class.
  if (c->Verbs.empty()) return OLEOBJ_E_NOVERBS;
  *out = NewVerbEnumerator(c->Verbs);
  return S_OK;
}

HRESULT OleRegGetMiscStatus(const CLSID& clsid, DWORD, DWORD* out) {
  if (!out) return E_INVALIDARG;
  const OleClassInfo* c = OleFindClass(clsid);
  *out = c ? c->MiscStatus : 0;
  return c ? S_OK : REGDB_E_CLASSNOTREG;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD, const IID& riid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (outer) return E_NOTIMPL;
  const OleClassInfo* c = OleFindClass(clsid);
  if (!c || !c->Create) return REGDB_E_CLASSNOTREG;
  IOleObject* obj = c->Create();
  if (!obj) return E_OUTOFMEMORY;
  HRESULT hr = obj->QueryInterface(riid, out);
  // Drops the reference from Create; on success the caller's interface holds its own.
  obj->_Release();
  return hr;
}

}  // namespace plat
