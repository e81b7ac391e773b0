// The OLE container's dialogs, its object-information callback and the
// link-information object of the properties dialog.

#include "controls/OleContainer.h"
#include "platform/windows/Forms.h"

namespace velt {

using namespace plat;

namespace {
// Finds an owner for the dialogs, or null when there is no application, no main form or no handle
// yet. HandleAllocated is asked first, so GetHandle is called only for a form that already has a
// window.
HWND OwnerWindow() {
  TCustomForm* main = Application ? Application->GetMainForm() : nullptr;
  return main && main->HandleAllocated() ? main->GetHandle() : nullptr;
}

// A lambda without captures converts to the plain function pointer that the dialog structures
// hold.
LPFNOLEUIHOOK CenterHook() {
  return [](HWND w, UINT m, WPARAM wp, LPARAM lp) { return CenterDialogHook(w, m, wp, lp); };
}
}  // namespace

void LinkErrorBox(const UnicodeString& Text) {
  if (Application) Application->MessageBox(Text, SLinkProperties, MB_ICONSTOP);
}

bool TCustomOleContainer::InsertObjectDialog() {
  FNewInserted = false;
  char16_t file[128] = {};
  UnicodeString wholeFile;
  OLEUIINSERTOBJECTW d;
  d.dwFlags = IOF_SELECTCREATENEW;
  d.hWndOwner = OwnerWindow();
  d.lpfnHook = CenterHook();
  d.lpszFile = file;
  d.cchFile = 128;
  d.lpFileResult = &wholeFile;  // the whole name, not the buffer's cut
  // The reference binds to the structure's field, not to its present value, so the guard frees
  // whatever picture the dialog has stored there by the end of the scope: after cancel, success or
  // an exception from CreateObjectFromInfo.
  struct PictGuard {
    HGLOBAL& h;
    ~PictGuard() { DestroyMetaPict(h); }
  } guard{d.hMetaPict};
  if (OleUIInsertObjectW(&d) != OLEUI_OK) return false;
  TCreateInfo info;
  if (d.dwFlags & IOF_SELECTCREATENEW) {
    info.CreateType = ctNewObject;
    info.ClassID = d.clsid;
  } else {
    // The link box counts only when the object comes from a file; the branch for a new object
    // ignores it.
    info.CreateType = (d.dwFlags & IOF_CHECKLINK) ? ctLinkToFile : ctFromFile;
    info.FileName = wholeFile;
  }
  info.ShowAsIcon = (d.dwFlags & IOF_CHECKDISPLAYASICON) != 0;
  info.IconMetaPict = d.hMetaPict;
  CreateObjectFromInfo(info);
  // Set only once creation has returned, so a cancelled dialog, an exception or an object made
  // from a file leaves the flag false.
  FNewInserted = info.CreateType == ctNewObject;
  return true;
}

bool TCustomOleContainer::PasteSpecialDialog() {
  if (!GetCanPaste()) return false;
  // The first entry offers embedding, the second linking. OLEUIPASTE_LINKTYPE1 ties the second to
  // linkTypes[0], so the position in that array matters. The dialog replaces %s with the source's
  // type name.
  OLEUIPASTEENTRYW entries[2];
  entries[0].fmtetc = FORMATETC{OleCFEmbeddedObject(), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE};
  entries[0].lpstrFormatName = u"%s";
  entries[0].lpstrResultText = u"%s";
  entries[0].dwFlags = OLEUIPASTE_PASTE | OLEUIPASTE_ENABLEICON;
  entries[1].fmtetc = FORMATETC{OleCFLinkSource(), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
  entries[1].lpstrFormatName = u"%s";
  entries[1].lpstrResultText = u"%s";
  entries[1].dwFlags = OLEUIPASTE_LINKTYPE1 | OLEUIPASTE_ENABLEICON;
  UINT linkTypes[1] = {OleCFLinkSource()};
  OLEUIPASTESPECIALW d;
  d.hWndOwner = OwnerWindow();
  d.lpfnHook = CenterHook();
  d.arrPasteEntries = entries;
  d.cPasteEntries = 2;
  d.arrLinkTypes = linkTypes;
  d.cLinkTypes = 1;
  // Set up before the call, so that a cancel or an exception also gives back the picture and the
  // data object. Both stay valid until CreateObjectFromInfo has returned.
  TPasteSpecialGuard guard{d};
  if (OleUIPasteSpecialW(&d) != OLEUI_OK) return false;
  TCreateInfo info;
  info.CreateType = d.fLink ? ctLinkFromData : ctFromData;
  info.DataObject = TInterfaceRef<IDataObject>(d.lpSrcDataObj);
  info.ShowAsIcon = (d.dwFlags & PSF_CHECKDISPLAYASICON) != 0;
  info.IconMetaPict = d.hMetaPict;
  CreateObjectFromInfo(info);
  return true;
}

bool TCustomOleContainer::ObjectPropertiesDialog() {
  CheckObject();
  // Declared outside the if because d.lpLinkInfo is a bare pointer: this reference has to last
  // until the dialog closes.
  TInterfaceRef<IOleUILinkInfoW> linkInfo;
  OLEUIOBJECTPROPSW d;
  d.dwFlags = OPF_DISABLECONVERT;
  if (GetLinked()) {
    d.dwFlags |= OPF_OBJECTISLINK;
    linkInfo = TInterfaceRef<IOleUILinkInfoW>(new TNewOleUILinkInfo(this));
    d.lpLinkInfo = linkInfo.Get();
  }
  OLEUIGNRLPROPSW general;
  OLEUIVIEWPROPSW view;
  OLEUILINKPROPSW link;
  // sheet.pszCaption points into this string, which therefore has to outlive the dialog call.
  UnicodeString caption = Format(SPropDlgCaption, {GetFullNameStr(FOleObject.Get())});
  PROPSHEETHEADERW sheet;
  sheet.hwndParent = OwnerWindow();
  sheet.pszCaption = caption.c_str();
  d.lpPS = &sheet;
  // The container itself is the dialog's information source, through GetObjectInfo, GetViewInfo
  // and SetViewInfo below.
  d.lpObjInfo = this;
  d.lpGP = &general;
  d.lpVP = &view;
  d.lpLP = &link;
  return OleUIObjectPropertiesW(&d) == OLEUI_OK;
}

bool TCustomOleContainer::ChangeIconDialog() {
  CheckObject();
  OLEUICHANGEICONW d;
  d.cbStruct = 528;
  d.dwFlags = CIF_SELECTCURRENT;
  d.hWndOwner = OwnerWindow();
  d.lpfnHook = CenterHook();
  FOleObject->GetUserClassID(&d.clsid);
  d.hMetaPict = GetIconMetaPict();
  // The dialog may put another handle into d.hMetaPict. Remembering the first lets both exits free
  // each picture once: two calls when the handles differ, one when they are equal. SetDrawAspect's
  // picture is freed soon after it returns.
  HGLOBAL current = d.hMetaPict;
  bool ok = OleUIChangeIconW(&d) == OLEUI_OK;
  try {
    if (ok) SetDrawAspect(true, d.hMetaPict);
  } catch (...) {
    if (d.hMetaPict != current) DestroyMetaPict(d.hMetaPict);
    DestroyMetaPict(current);
    throw;
  }
  if (d.hMetaPict != current) DestroyMetaPict(d.hMetaPict);
  DestroyMetaPict(current);
  return ok;
}

// ---- Object information -------------------------------------------------------------------
HRESULT TCustomOleContainer::GetObjectInfo(DWORD, DWORD* ObjSize, char16_t** Label, char16_t** Type,
                                           char16_t** ShortType, char16_t** Location) {
  if (!FOleObject) return E_UNEXPECTED;
  if (ObjSize) *ObjSize = static_cast<DWORD>(GetObjectDataSize());
  UnicodeString full = GetFullNameStr(FOleObject.Get());
  // Each output gets its own copy, because under COM rules the receiver frees each string
  // separately. Label and Type carry the same text but cannot share a buffer.
  if (Label) *Label = TaskStrDup(full);
  if (Type) *Type = TaskStrDup(full);
  if (ShortType) *ShortType = TaskStrDup(GetShortNameStr(FOleObject.Get()));
  if (Location) *Location = TaskStrDup(GetCaption());
  return S_OK;
}

HRESULT TCustomOleContainer::GetConvertInfo(DWORD, CLSID* ClassID, WORD*, CLSID*, CLSID**, UINT*) {
  if (!FOleObject) return E_UNEXPECTED;
  if (ClassID) FOleObject->GetUserClassID(ClassID);
  return S_OK;
}

HRESULT TCustomOleContainer::GetViewInfo(DWORD, HGLOBAL* MetaPict, DWORD* Aspect, int* Scale) {
  if (!FOleObject) return E_UNEXPECTED;
  // A picture from GetIconMetaPict is the receiver's to free, as ChangeIconDialog does with its
  // own; here that duty passes to the caller.
  if (MetaPict) *MetaPict = GetIconMetaPict();
  if (Aspect) *Aspect = static_cast<DWORD>(FDrawAspect);
  if (Scale) *Scale = 0;
  return S_OK;
}

HRESULT TCustomOleContainer::SetViewInfo(DWORD, HGLOBAL MetaPict, DWORD Aspect, int, BOOL) {
  if (!FOleObject) return E_UNEXPECTED;
  // An aspect that is neither content nor icon keeps the present display mode.
  bool iconic = Aspect == DVASPECT_CONTENT ? false : Aspect == DVASPECT_ICON ? true : GetIconic();
  try {
    SetDrawAspect(iconic, MetaPict);
  } catch (const EOleSysError& e) {
    return e.GetErrorCode();
  }
  return S_OK;
}

// ---- Link information ----------------------------------------------------------------------------
TNewOleUILinkInfo::TNewOleUILinkInfo(TCustomOleContainer* Container)
    : FContainer(Container), FOleLink(Query<IOleLink>(static_cast<IInterface*>(Container->GetOleObjectInterface()))) {}

HRESULT TNewOleUILinkInfo::QueryInterface(const TGUID& iid, void** obj) {
  if (!obj) return E_POINTER;
  if (AnswerInterface<IOleUILinkInfoW>(this, iid, obj)) return S_OK;
  return TInterfacedObject::QueryInterface(iid, obj);
}

// Walks a list of one link: 0 asks for the first and gets a token made from the container's
// address, and any other value gets 0, the end. Setting the lowest bit keeps the token from being
// 0 itself. The methods below ignore the token.
DWORD TNewOleUILinkInfo::GetNextLink(DWORD Link) {
  return Link == 0 ? static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(FContainer) | 1) : 0;
}

HRESULT TNewOleUILinkInfo::SetLinkUpdateOptions(DWORD, DWORD UpdateOpt) {
  if (!FOleLink) return E_FAIL;
  HRESULT hr = FOleLink->SetUpdateOptions(UpdateOpt);
  if (SUCCEEDED(hr)) FContainer->SetModified(true);
  return hr;
}

HRESULT TNewOleUILinkInfo::GetLinkUpdateOptions(DWORD, DWORD* UpdateOpt) {
  if (!FOleLink) return E_FAIL;
  return FOleLink->GetUpdateOptions(UpdateOpt);
}

// The source is changed first, then the object is refreshed. A failed refresh is reported through
// HandleException but still answers S_OK, since the link already points to the new source.
HRESULT TNewOleUILinkInfo::SetLinkSource(DWORD, char16_t* DisplayName, ULONG, ULONG* Eaten, BOOL ValidateSource) {
  if (!ValidateSource) {
    LinkErrorBox(SInvalidLinkSource);
    return E_FAIL;
  }
  if (!FOleLink || !DisplayName) return E_FAIL;
  UnicodeString name(DisplayName);
  if (FAILED(FOleLink->SetSourceDisplayName(name.c_str()))) return E_FAIL;
  if (Eaten) *Eaten = static_cast<ULONG>(name.size());
  try {
    FContainer->UpdateObject();
  } catch (...) {
    if (Application) Application->HandleException(FContainer);
  }
  return S_OK;
}

HRESULT TNewOleUILinkInfo::GetLinkSource(DWORD, char16_t** DisplayName, ULONG* LenFileName, char16_t** FullLinkType,
                                         char16_t** ShortLinkType, BOOL*, BOOL*) {
  if (!FOleLink) return E_FAIL;
  IOleObject* obj = FContainer->GetOleObjectInterface();
  if (DisplayName) *DisplayName = TaskStrDup(GetDisplayNameStr(FOleLink.Get()));
  // Length of the display name's file part, known only when the source is a plain file moniker. A
  // link to C:\docs\a.xls gives 13; a composite moniker for a range inside that file leaves 0.
  if (LenFileName) {
    *LenFileName = 0;
    IMoniker* mk = nullptr;
    if (SUCCEEDED(FOleLink->GetSourceMoniker(&mk)) && mk) {
      auto ref = TakeRef(mk);
      DWORD kind = 0;
      mk->IsSystemMoniker(&kind);
      char16_t* name = nullptr;
      if (kind == MKSYS_FILEMONIKER && SUCCEEDED(mk->GetDisplayName(nullptr, nullptr, &name)))
        *LenFileName = static_cast<ULONG>(TakeTaskStr(name).size());
    }
  }
  if (FullLinkType) *FullLinkType = TaskStrDup(GetFullNameStr(obj));
  if (ShortLinkType) *ShortLinkType = TaskStrDup(GetShortNameStr(obj));
  return S_OK;
}

HRESULT TNewOleUILinkInfo::OpenLinkSource(DWORD) {
  try {
    // Exceptions must not cross the COM call into the dialog, so they end here and go to the
    // application's handler.
    FContainer->DoVerb(ovShow);
  } catch (...) {
    if (Application) Application->HandleException(FContainer);
  }
  return S_OK;
}

HRESULT TNewOleUILinkInfo::UpdateLink(DWORD, BOOL, BOOL) {
  try {
    FContainer->UpdateObject();
  } catch (...) {
    if (Application) Application->HandleException(FContainer);
  }
  return S_OK;
}

// Links cannot be broken: the user sees a message, the dialog gets an error code and the link
// stays as it was.
HRESULT TNewOleUILinkInfo::CancelLink(DWORD) {
  LinkErrorBox(SCannotBreakLink);
  return E_NOTIMPL;
}

}  // namespace velt
