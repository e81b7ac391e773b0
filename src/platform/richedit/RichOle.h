#pragma once
// OLE objects in rich text: the object a text holds at an object character
// (with its storage, client site, aspect and size), the REOBJECT record, the
// control's IRichEditOle interface and the container's IRichEditOleCallback.
//
// An object read from RTF (\object with \objclass and \objdata) first holds
// only its class and compound-file bytes; the control turns it into a live
// object (storage from the callback's GetNewStorage, OleLoad) once it is in
// its text. An object that does not load keeps showing its \result picture.

#include <string>

#include "platform/ole/Ole.h"
#include "platform/richedit/RichDocument.h"

typedef struct _cairo cairo_t;

namespace plat {

constexpr LONG REO_CP_SELECTION = -1;
constexpr LONG REO_IOB_SELECTION = -1, REO_IOB_USE_CP = -2;
constexpr DWORD REO_GETOBJ_NO_INTERFACES = 0, REO_GETOBJ_POLEOBJ = 1, REO_GETOBJ_PSTG = 2, REO_GETOBJ_POLESITE = 4,
                REO_GETOBJ_ALL_INTERFACES = 7;
constexpr DWORD REO_NULL = 0, REO_RESIZABLE = 0x1, REO_BELOWBASELINE = 0x2, REO_INVERTEDSELECT = 0x4,
                REO_DYNAMICSIZE = 0x8, REO_BLANK = 0x10, REO_DONTNEEDPALETTE = 0x20, REO_LINKAVAILABLE = 0x800000,
                REO_GETMETAFILE = 0x400000, REO_HILITED = 0x1000000, REO_INPLACEACTIVE = 0x2000000,
                REO_OPEN = 0x4000000, REO_SELECTED = 0x8000000, REO_STATIC = 0x40000000, REO_LINK = 0x80000000;

struct REOBJECT {
  DWORD cbStruct = 56;
  LONG cp = REO_CP_SELECTION;
  CLSID clsid;
  IOleObject* poleobj = nullptr;
  IStorage* pstg = nullptr;
  IOleClientSite* polesite = nullptr;
  SIZEL sizel;  // HIMETRIC; 0 takes the object's own extent
  DWORD dvaspect = DVASPECT_CONTENT;
  DWORD dwFlags = 0;
  DWORD dwUser = 0;
};
// The interfaces of a REOBJECT that GetObject filled; released on destruction.
struct REOBJECTRef : REOBJECT {
  REOBJECTRef() = default;
  REOBJECTRef(const REOBJECTRef&) = delete;
  REOBJECTRef& operator=(const REOBJECTRef&) = delete;
  ~REOBJECTRef() {
    if (poleobj) poleobj->_Release();
    if (pstg) pstg->_Release();
    if (polesite) polesite->_Release();
  }
};

// {00020D03-0000-0000-C000-000000000046}
struct IRichEditOleCallback : public virtual IInterface {
  static constexpr TGUID IID{0x00020D03, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT GetNewStorage(IStorage** lplpstg) = 0;
  virtual HRESULT GetInPlaceContext(IOleInPlaceFrame** lplpFrame, IOleInPlaceUIWindow** lplpDoc,
                                    OLEINPLACEFRAMEINFO* lpFrameInfo) = 0;
  virtual HRESULT ShowContainerUI(BOOL fShow) = 0;
  virtual HRESULT QueryInsertObject(CLSID* lpclsid, IStorage* lpstg, LONG cp) = 0;
  virtual HRESULT DeleteObject(IOleObject* lpoleobj) = 0;
  virtual HRESULT QueryAcceptData(IDataObject* lpdataobj, CLIPFORMAT* lpcfFormat, DWORD reco, BOOL fReally,
                                  HGLOBAL hMetaPict) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL fEnterMode) = 0;
  virtual HRESULT GetClipboardData(CHARRANGE* lpchrg, DWORD reco, IDataObject** lplpdataobj) = 0;
  virtual HRESULT GetDragDropEffect(BOOL fDrag, DWORD grfKeyState, DWORD* pdwEffect) = 0;
  virtual HRESULT GetContextMenu(WORD seltype, IOleObject* lpoleobj, CHARRANGE* lpchrg, HMENU* lphmenu) = 0;

 protected:
  ~IRichEditOleCallback() = default;
};

// {00020D00-0000-0000-C000-000000000046}
struct IRichEditOle : public virtual IInterface {
  static constexpr TGUID IID{0x00020D00, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // A new client site for an object about to be inserted.
  virtual HRESULT GetClientSite(IOleClientSite** lplpolesite) = 0;
  virtual LONG GetObjectCount() = 0;
  virtual LONG GetLinkCount() = 0;
  // The object at index iob (in text order), the selected one
  // (REO_IOB_SELECTION: the selection is exactly one object) or the one at
  // lpreobject->cp (REO_IOB_USE_CP); the interfaces asked for by dwFlags
  // come with a reference each.
  virtual HRESULT GetObject(LONG iob, REOBJECT* lpreobject, DWORD dwFlags) = 0;
  // Inserts the object at lpreobject->cp (REO_CP_SELECTION: replacing the
  // selection).
  virtual HRESULT InsertObject(REOBJECT* lpreobject) = 0;
  virtual HRESULT ConvertObject(LONG iob, const CLSID& rclsidNew, const char* lpstrUserTypeNew) = 0;
  virtual HRESULT ActivateAs(const CLSID& rclsid, const CLSID& rclsidAs) = 0;
  virtual HRESULT SetHostNames(const char* lpstrContainerApp, const char* lpstrContainerObj) = 0;
  virtual HRESULT SetLinkAvailable(LONG iob, BOOL fAvailable) = 0;
  virtual HRESULT SetDvaspect(LONG iob, DWORD dvaspect) = 0;
  virtual HRESULT HandsOffStorage(LONG iob) = 0;
  virtual HRESULT SaveCompleted(LONG iob, IStorage* lpstg) = 0;
  virtual HRESULT InPlaceDeactivate() = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL fEnterMode) = 0;
  virtual HRESULT GetClipboardData(CHARRANGE* lpchrg, DWORD reco, IDataObject** lplpdataobj) = 0;
  // Inserts the data at the selection in format cf: text and rich text as
  // the control's own, "Embedded Object" (or 0, the best there is) as an object.
  virtual HRESULT ImportDataObject(IDataObject* lpdataobj, CLIPFORMAT cf, HGLOBAL hMetaPict) = 0;

 protected:
  ~IRichEditOle() = default;
};

// An object in the text.
struct RichObject {
  TInterfaceRef<IOleObject> Object;  // nil while only read from RTF
  TInterfaceRef<IStorage> Storage;
  TInterfaceRef<IOleClientSite> Site;
  CLSID Clsid;
  DWORD Aspect = DVASPECT_CONTENT;
  DWORD Flags = 0;
  DWORD User = 0;
  SIZEL Size;  // HIMETRIC
  // As read from RTF, until the control loads it.
  UnicodeString ClassName;
  std::string Data;  // compound-file bytes
};

// The class name and compound file of a live object, for \objclass and
// \objdata; false when the object cannot save itself.
bool SaveRichObject(const RichObject& obj, UnicodeString& className, std::string& bytes);
// The object drawn into a PNG picture of its size (the \result of its group).
std::shared_ptr<RichPicture> RichObjectPicture(const RichObject& obj);
// Draws a live object into a box of the layout's cairo context.
void DrawRichObject(cairo_t* cr, const RichObject& obj, double x, double y, double w, double h);

}  // namespace plat
