#pragma once
// The class registry, in place of the system's: each class has its
// identifier, programmatic identifier, type names, verbs with their flags,
// miscellaneous status, an icon and an in-process factory. The test servers
// are registered the first time the registry is used (OLE start-up).

#include <functional>
#include <vector>

#include "platform/ole/OleIntf.h"

namespace plat {

struct OleClassVerb {
  LONG Verb = 0;
  UnicodeString Name;
  DWORD Flags = MF_STRING;
  DWORD Attribs = 0;
};

struct OleClassInfo {
  CLSID Clsid;
  UnicodeString ProgID;
  UnicodeString FullName;   // USERCLASSTYPE_FULL
  UnicodeString ShortName;  // USERCLASSTYPE_SHORT
  UnicodeString AppName;    // USERCLASSTYPE_APPNAME
  std::vector<OleClassVerb> Verbs;
  DWORD MiscStatus = 0;
  bool Insertable = true;   // offered by the insert-object dialog
  // Draws the class's icon (32 x 32 pixels at the rectangle's top left).
  std::function<void(HDC, const RECT&)> DrawIcon;
  // A new object of the class with one reference for the caller.
  std::function<IOleObject*()> Create;
};

// Adds or replaces a class.
void OleRegisterClass(const OleClassInfo& info);
void OleUnregisterClass(const CLSID& clsid);
const OleClassInfo* OleFindClass(const CLSID& clsid);
// The classes the insert-object dialog lists, in registration order.
std::vector<const OleClassInfo*> OleInsertableClasses();

HRESULT CLSIDFromProgID(const char16_t* lpszProgID, CLSID* lpclsid);
HRESULT ProgIDFromCLSID(const CLSID& clsid, char16_t** lplpszProgID);
HRESULT OleRegGetUserType(const CLSID& clsid, DWORD dwFormOfType, char16_t** pszUserType);
HRESULT OleRegEnumVerbs(const CLSID& clsid, IEnumOLEVERB** ppenum);
HRESULT OleRegGetMiscStatus(const CLSID& clsid, DWORD dwAspect, DWORD* pdwStatus);
// The object of a registered class (aggregation is not supported).
HRESULT CoCreateInstance(const CLSID& rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, const IID& riid,
                         void** ppv);

// The test servers' identifiers.
extern const CLSID CLSID_VeltNote;
extern const CLSID CLSID_VeltDocNote;
extern const CLSID CLSID_Package;
extern const CLSID CLSID_FileLink;

// A verb enumerator over a list (for objects and the registry).
IEnumOLEVERB* NewVerbEnumerator(std::vector<OleClassVerb> verbs);

}  // namespace plat
