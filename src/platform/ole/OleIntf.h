/*
 * Declares the contract between a container and the objects embedded in it, as abstract classes
 * and plain records. A container drives an object through IOleObject and its storage, view and
 * data interfaces; the object calls back through its client site, its in-place site and advise
 * sinks. The interfaces derive virtually from IInterface, directly or through IOleWindow, so an
 * object implementing many of them has a single IInterface base. Protected destructors keep
 * callers from deleting through an interface pointer, which leaves reference counting as the way
 * to end a lifetime. The records start in an empty state through their member defaults.
 */
#pragma once
// The OLE object model's records and interfaces: formats and media, verbs,
// the object and its client site, views and caches, persistence, data
// objects and their enumerators, links and file monikers, advise sinks, the
// in-place and document interfaces, and a dispatch interface. Each carries
// the methods callers here use, in the system's order.

#include "platform/gdi/Gdi.h"
#include "platform/ole/Storage.h"
#include "platform/system/Variant.h"
#include "platform/windows/Messages.h"

namespace plat {

// Left undefined here, so the handle is a distinct pointer type that does not convert to another
// handle without a cast.
struct HOLEMENU__;
using HOLEMENU = HOLEMENU__*;
using CLIPFORMAT = WORD;

// OLE extents are in hundredths of a millimetre, not pixels: 2540 is one inch. Convert before
// using them for windows.
struct SIZEL {
  LONG cx = 0;
  LONG cy = 0;
};
using BORDERWIDTHS = RECT;

// ---- Aspects, media, advise flags ----------------------------------------------
constexpr DWORD DVASPECT_CONTENT = 1, DVASPECT_THUMBNAIL = 2, DVASPECT_ICON = 4, DVASPECT_DOCPRINT = 8;
// These are single bits. A FORMATETC may join several with | to accept any of those media, while a
// filled STGMEDIUM names one.
constexpr DWORD TYMED_NULL = 0, TYMED_HGLOBAL = 1, TYMED_FILE = 2, TYMED_ISTREAM = 4, TYMED_ISTORAGE = 8,
                TYMED_GDI = 16, TYMED_MFPICT = 32, TYMED_ENHMF = 64;
// These bits can be joined for a connection. ADVF_NODATA asks for notices or a cache entry without
// the data itself.
constexpr DWORD ADVF_NODATA = 1, ADVF_PRIMEFIRST = 2, ADVF_ONLYONCE = 4, ADVF_DATAONSTOP = 64;
constexpr DWORD DATADIR_GET = 1, DATADIR_SET = 2;
constexpr DWORD OLERENDER_NONE = 0, OLERENDER_DRAW = 1, OLERENDER_FORMAT = 2, OLERENDER_ASIS = 3;
// These are alternatives, not bits. OLECLOSE_SAVEIFDIRTY is zero, so compare with == and do not
// test it with &.
constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0, OLECLOSE_NOSAVE = 1, OLECLOSE_PROMPTSAVE = 2;
constexpr DWORD USERCLASSTYPE_FULL = 1, USERCLASSTYPE_SHORT = 2, USERCLASSTYPE_APPNAME = 3;
constexpr DWORD OLEUPDATE_ALWAYS = 1, OLEUPDATE_ONCALL = 3;
// These are bits, joined in the status that IOleObject::GetMiscStatus reports for one aspect.
constexpr DWORD OLEMISC_RECOMPOSEONRESIZE = 0x1, OLEMISC_ONLYICONIC = 0x2, OLEMISC_INSERTNOTREPLACE = 0x4,
                OLEMISC_STATIC = 0x8, OLEMISC_CANTLINKINSIDE = 0x10, OLEMISC_CANLINKBYOLE1 = 0x20,
                OLEMISC_ISLINKOBJECT = 0x40, OLEMISC_INSIDEOUT = 0x80, OLEMISC_ACTIVATEWHENVISIBLE = 0x100;
constexpr DWORD MKSYS_NONE = 0, MKSYS_FILEMONIKER = 2;

// Verbs.
constexpr LONG OLEIVERB_PRIMARY = 0, OLEIVERB_SHOW = -1, OLEIVERB_OPEN = -2, OLEIVERB_HIDE = -3,
               OLEIVERB_UIACTIVATE = -4, OLEIVERB_INPLACEACTIVATE = -5, OLEIVERB_DISCARDUNDOSTATE = -6;
// These bits go in OLEVERB::grfAttribs; the menu flags below go in fuFlags.
constexpr DWORD OLEVERBATTRIB_NEVERDIRTIES = 1, OLEVERBATTRIB_ONCONTAINERMENU = 2;
// MF_STRING is zero and so cannot be tested with &; an item is a string when no other item type is
// set.
constexpr DWORD MF_STRING = 0, MF_GRAYED = 1, MF_DISABLED = 2, MF_CHECKED = 8, MF_SEPARATOR = 0x800;

// Used by pointer alone here; a null ptd means that the data is not made for a particular device.
struct DVTARGETDEVICE;

// Describes data that is wanted or offered: the format, aspect, piece and acceptable media.
// Callers fill it with a braced list, so the order of the fields matters. With the defaults it
// covers the whole content but names no medium, so tymed must be set before a test such as
// fe->tymed & TYMED_HGLOBAL can succeed.
struct FORMATETC {
  CLIPFORMAT cfFormat = 0;
  DVTARGETDEVICE* ptd = nullptr;
  DWORD dwAspect = DVASPECT_CONTENT;
  // -1 means the whole of the object and not one page or piece.
  LONG lindex = -1;
  DWORD tymed = TYMED_NULL;
};

struct IStorage;
struct IStream;
// A medium: which member holds the data is told by tymed. ReleaseStgMedium
// frees it (with pUnkForRelease given, that object is released instead).
struct STGMEDIUM {
  // Read this before touching a handle below. With TYMED_NULL there is nothing to read or free.
  DWORD tymed = TYMED_NULL;
  HANDLE hGlobal = nullptr;        // TYMED_HGLOBAL, TYMED_MFPICT (a METAFILEPICT block)
  HBITMAP hBitmap = nullptr;       // TYMED_GDI
  HENHMETAFILE hEnhMetaFile = nullptr;
  IStream* pstm = nullptr;
  IStorage* pstg = nullptr;
  IUnknown* pUnkForRelease = nullptr;
};
// The handles are not usable after this call, so a receiver that wants to keep the data copies it
// first, as the server object's SetData does.
void ReleaseStgMedium(STGMEDIUM* medium);

// Positive numbers in lVerb are an object's own verbs; zero and the negative numbers are the
// predefined OLEIVERB values.
struct OLEVERB {
  LONG lVerb = 0;
  char16_t* lpszVerbName = nullptr;  // task memory when handed out by an enumerator
  DWORD fuFlags = 0;
  DWORD grfAttribs = 0;
};

// One row of an advise or cache listing. dwConnection is the number to pass to the matching
// Unadvise, DUnadvise or Uncache.
struct STATDATA {
  FORMATETC formatetc;
  DWORD advf = 0;
  // Writing struct here also declares IAdviseSink in the namespace, ahead of its definition. The
  // pointer can be null in a listing: NewStatDataEnumerator clears it.
  struct IAdviseSink* pAdvSink = nullptr;
  DWORD dwConnection = 0;
};

// Metafile pictures: a global block holding a METAFILEPICT (platform/gdi/Gdi.h)
// whose hMF is an enhanced metafile of the GDI (the platform's only metafile kind).

struct OLEINPLACEFRAMEINFO {
  // The record's size, set in advance so the side that fills it can tell which layout it was
  // given.
  UINT cb = sizeof(OLEINPLACEFRAMEINFO);
  BOOL fMDIApp = 0;
  HWND hwndFrame = nullptr;
  // Null when the container has no accelerators; OleTranslateAccelerator then answers S_FALSE at
  // once.
  HACCEL haccel = nullptr;
  UINT cAccelEntries = 0;
};
// Container and object fill this together: slots 0, 2 and 4 count the container's menus, slots 1,
// 3 and 5 the object's. Neither side may clear the other's slots.
struct OLEMENUGROUPWIDTHS {
  LONG width[6] = {};
};

// ---- Interfaces --------------------------------------------------------------------
#define PLAT_OLE_IID(d1) static constexpr TGUID IID{d1, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}

struct IMoniker;
struct IOleClientSite;
struct IAdviseSink;

// Next returns S_FALSE when it delivers fewer items than asked, so a loop must test for S_OK or
// the count and not use SUCCEEDED. Clone starts at the current position, and its result carries a
// reference to release.
struct IEnumFORMATETC : public virtual IInterface {
  PLAT_OLE_IID(0x00000103);
  virtual HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumFORMATETC** ppenum) = 0;

 protected:
  ~IEnumFORMATETC() = default;
};

// Walks like the format enumerator, but the receiver must free each verb's name, or every listing
// leaks its strings.
struct IEnumOLEVERB : public virtual IInterface {
  PLAT_OLE_IID(0x00000104);
  virtual HRESULT Next(ULONG celt, OLEVERB* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumOLEVERB** ppenum) = 0;

 protected:
  ~IEnumOLEVERB() = default;
};

// By COM rules, a pAdvSink that is not null arrives with a reference for the receiver to release.
struct IEnumSTATDATA : public virtual IInterface {
  PLAT_OLE_IID(0x00000105);
  virtual HRESULT Next(ULONG celt, STATDATA* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumSTATDATA** ppenum) = 0;

 protected:
  ~IEnumSTATDATA() = default;
};

// The methods return nothing, so a sink can neither refuse nor report failure. A sink may unadvise
// or let go of the sender during a call, so senders walk a copy of their list.
struct IAdviseSink : public virtual IInterface {
  PLAT_OLE_IID(0x0000010F);
  // The medium stays the sender's. A sink that needs the data after returning must copy it.
  virtual void OnDataChange(FORMATETC* pFormatetc, STGMEDIUM* pStgmed) = 0;
  virtual void OnViewChange(DWORD dwAspect, LONG lindex) = 0;
  virtual void OnRename(IMoniker* pmk) = 0;
  virtual void OnSave() = 0;
  virtual void OnClose() = 0;

 protected:
  ~IAdviseSink() = default;
};

// GetData makes a medium that the caller later frees with ReleaseStgMedium, whereas GetDataHere
// writes into a medium the caller has already prepared. QueryGetData asks about a format without
// moving data.
struct IDataObject : public virtual IInterface {
  PLAT_OLE_IID(0x0000010E);
  virtual HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
  virtual HRESULT GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) = 0;
  virtual HRESULT QueryGetData(FORMATETC* pformatetc) = 0;
  virtual HRESULT GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) = 0;
  // With fRelease true, a successful call passes the medium to the object; after a failure it
  // still belongs to the caller.
  virtual HRESULT SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) = 0;
  virtual HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) = 0;
  // The number in pdwConnection is what DUnadvise needs later, so a caller must keep it.
  virtual HRESULT DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) = 0;
  virtual HRESULT DUnadvise(DWORD dwConnection) = 0;
  virtual HRESULT EnumDAdvise(IEnumSTATDATA** ppenumAdvise) = 0;

 protected:
  ~IDataObject() = default;
};

// Monikers: the file moniker is the one kind here.
struct IMoniker : public virtual IInterface {
  PLAT_OLE_IID(0x0000000F);
  // The name comes back in task memory that the caller frees.
  virtual HRESULT GetDisplayName(void* pbc, IMoniker* pmkToLeft, char16_t** ppszDisplayName) = 0;
  virtual HRESULT IsSystemMoniker(DWORD* pdwMksys) = 0;

 protected:
  ~IMoniker() = default;
};

// The container's side of one embedded object. The object asks it to save, to show itself and to
// make room, so it must be set before verbs that activate the object.
struct IOleClientSite : public virtual IInterface {
  PLAT_OLE_IID(0x00000118);
  virtual HRESULT SaveObject() = 0;
  virtual HRESULT GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) = 0;
  virtual HRESULT GetContainer(IInterface** ppContainer) = 0;
  virtual HRESULT ShowObject() = 0;
  // Reports whether the object is open in a window of its own, which containers commonly mark in
  // their picture of it.
  virtual HRESULT OnShowWindow(BOOL fShow) = 0;
  virtual HRESULT RequestNewObjectLayout() = 0;

 protected:
  ~IOleClientSite() = default;
};

// The container's main hold on an object. It gives the site first, runs verbs, and calls Close
// before its last release, because object and site refer to each other and Close is what takes the
// windows down.
struct IOleObject : public virtual IInterface {
  PLAT_OLE_IID(0x00000112);
  virtual HRESULT SetClientSite(IOleClientSite* pClientSite) = 0;
  virtual HRESULT GetClientSite(IOleClientSite** ppClientSite) = 0;
  virtual HRESULT SetHostNames(const char16_t* szContainerApp, const char16_t* szContainerObj) = 0;
  virtual HRESULT Close(DWORD dwSaveOption) = 0;
  virtual HRESULT SetMoniker(DWORD dwWhichMoniker, IMoniker* pmk) = 0;
  virtual HRESULT GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) = 0;
  virtual HRESULT InitFromData(IDataObject* pDataObject, BOOL fCreation, DWORD dwReserved) = 0;
  virtual HRESULT GetClipboardData(DWORD dwReserved, IDataObject** ppDataObject) = 0;
  // The message and rectangle may be null when the verb did not come from an event or no place is
  // given. The rectangle is in client coordinates of hwndParent.
  virtual HRESULT DoVerb(LONG iVerb, MSG* lpmsg, IOleClientSite* pActiveSite, LONG lindex, HWND hwndParent,
                         const RECT* lprcPosRect) = 0;
  virtual HRESULT EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) = 0;
  virtual HRESULT Update() = 0;
  // S_FALSE means out of date and still counts as success, so compare with S_OK.
  virtual HRESULT IsUpToDate() = 0;
  virtual HRESULT GetUserClassID(CLSID* pClsid) = 0;
  // The caller frees the returned string as task memory.
  virtual HRESULT GetUserType(DWORD dwFormOfType, char16_t** pszUserType) = 0;
  // The size is in hundredths of a millimetre. GetExtent below uses the same unit.
  virtual HRESULT SetExtent(DWORD dwDrawAspect, SIZEL* psizel) = 0;
  virtual HRESULT GetExtent(DWORD dwDrawAspect, SIZEL* psizel) = 0;
  virtual HRESULT Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection) = 0;
  virtual HRESULT Unadvise(DWORD dwConnection) = 0;
  virtual HRESULT EnumAdvise(IEnumSTATDATA** ppenumAdvise) = 0;
  virtual HRESULT GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) = 0;

 protected:
  ~IOleObject() = default;
};

// Draws an object without moving its data. Its GetExtent takes other parameters than the one in
// IOleObject, so a class with both interfaces must implement two overloads.
struct IViewObject2 : public virtual IInterface {
  PLAT_OLE_IID(0x00000127);
  // Draws the aspect into hdcDraw inside lprcBounds.
  virtual HRESULT Draw(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd, HDC hdcTargetDev,
                       HDC hdcDraw, const RECT* lprcBounds, const RECT* lprcWBounds) = 0;
  // There is a single view sink: a second call replaces the first, and a null sink ends the
  // notices.
  virtual HRESULT SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* pAdvSink) = 0;
  virtual HRESULT GetAdvise(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) = 0;
  virtual HRESULT GetExtent(DWORD dwDrawAspect, LONG lindex, DVTARGETDEVICE* ptd, SIZEL* lpsizel) = 0;

 protected:
  ~IViewObject2() = default;
};
using IViewObject = IViewObject2;

// Chooses which pictures of the object are kept. The connection number from Cache is the key for
// Uncache.
struct IOleCache : public virtual IInterface {
  PLAT_OLE_IID(0x0000011E);
  virtual HRESULT Cache(FORMATETC* pformatetc, DWORD advf, DWORD* pdwConnection) = 0;
  virtual HRESULT Uncache(DWORD dwConnection) = 0;
  virtual HRESULT EnumCache(IEnumSTATDATA** ppenumSTATDATA) = 0;
  virtual HRESULT InitCache(IDataObject* pDataObject) = 0;
  virtual HRESULT SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) = 0;

 protected:
  ~IOleCache() = default;
};

// After Save the object must leave its storage alone until SaveCompleted, which may hand it a new
// one. HandsOffStorage makes it let go entirely, so that the container can replace the storage.
struct IPersistStorage : public virtual IInterface {
  PLAT_OLE_IID(0x0000010A);
  virtual HRESULT GetClassID(CLSID* pClassID) = 0;
  // S_OK means changed and S_FALSE means unchanged; SUCCEEDED would accept both.
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT InitNew(IStorage* pStg) = 0;
  virtual HRESULT Load(IStorage* pStg) = 0;
  // fSameAsLoad tells whether pStgSave is the storage the object was loaded from or a different
  // one, as in a copy.
  virtual HRESULT Save(IStorage* pStgSave, BOOL fSameAsLoad) = 0;
  virtual HRESULT SaveCompleted(IStorage* pStgNew) = 0;
  virtual HRESULT HandsOffStorage() = 0;

 protected:
  ~IPersistStorage() = default;
};

struct IRunnableObject : public virtual IInterface {
  PLAT_OLE_IID(0x00000126);
  virtual HRESULT Run(void* pbc) = 0;
  // A BOOL and not an HRESULT: nonzero means running, so comparing it with S_OK would invert the
  // answer.
  virtual BOOL IsRunning() = 0;

 protected:
  ~IRunnableObject() = default;
};

// A link stores where its source is, not the content itself. The source moniker names it, and
// binding connects to it when needed.
struct IOleLink : public virtual IInterface {
  PLAT_OLE_IID(0x0000011D);
  virtual HRESULT SetUpdateOptions(DWORD dwUpdateOpt) = 0;
  virtual HRESULT GetUpdateOptions(DWORD* pdwUpdateOpt) = 0;
  virtual HRESULT SetSourceMoniker(IMoniker* pmk, const CLSID& rclsid) = 0;
  virtual HRESULT GetSourceMoniker(IMoniker** ppmk) = 0;
  virtual HRESULT SetSourceDisplayName(const char16_t* pszStatusText) = 0;
  // The name is returned in task memory for the caller to free.
  virtual HRESULT GetSourceDisplayName(char16_t** ppszDisplayName) = 0;
  virtual HRESULT BindToSource(DWORD bindflags, void* pbc) = 0;
  virtual HRESULT BindIfRunning() = 0;
  virtual HRESULT GetBoundSource(IInterface** ppunk) = 0;
  virtual HRESULT UnbindSource() = 0;
  virtual HRESULT Update(void* pbc) = 0;

 protected:
  ~IOleLink() = default;
};

struct IOleWindow : public virtual IInterface {
  PLAT_OLE_IID(0x00000114);
  virtual HRESULT GetWindow(HWND* phwnd) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL fEnterMode) = 0;

 protected:
  ~IOleWindow() = default;
};

// Shares the virtual IOleWindow base with IOleInPlaceObject, so a class implementing both needs
// one GetWindow.
struct IOleInPlaceActiveObject : public virtual IOleWindow {
  PLAT_OLE_IID(0x00000117);
  // S_OK means the object used the key; S_FALSE leaves it to the frame.
  virtual HRESULT TranslateAccelerator(MSG* lpmsg) = 0;
  virtual HRESULT OnFrameWindowActivate(BOOL fActivate) = 0;
  virtual HRESULT OnDocWindowActivate(BOOL fActivate) = 0;
  virtual HRESULT ResizeBorder(const RECT* prcBorder, struct IOleInPlaceUIWindow* pUIWindow, BOOL fFrameWindow) = 0;
  virtual HRESULT EnableModeless(BOOL fEnable) = 0;

 protected:
  ~IOleInPlaceActiveObject() = default;
};

struct IOleInPlaceUIWindow : public virtual IOleWindow {
  PLAT_OLE_IID(0x00000115);
  virtual HRESULT GetBorder(RECT* lprectBorder) = 0;
  // Asking and taking are two steps: SetBorderSpace follows when this returns S_OK. The four RECT
  // members are widths in pixels along the sides, not corner coordinates.
  virtual HRESULT RequestBorderSpace(const BORDERWIDTHS* pborderwidths) = 0;
  virtual HRESULT SetBorderSpace(const BORDERWIDTHS* pborderwidths) = 0;
  // A null object clears the active one and must be sent at deactivation, since the frame
  // otherwise keeps calling an inactive object.
  virtual HRESULT SetActiveObject(IOleInPlaceActiveObject* pActiveObject, const char16_t* pszObjName) = 0;

 protected:
  ~IOleInPlaceUIWindow() = default;
};

// An object building a shared menu calls InsertMenus, adds its own groups, then SetMenu. On the
// way out it restores with a null SetMenu before RemoveMenus.
struct IOleInPlaceFrame : public virtual IOleInPlaceUIWindow {
  PLAT_OLE_IID(0x00000116);
  virtual HRESULT InsertMenus(HMENU hmenuShared, OLEMENUGROUPWIDTHS* lpMenuWidths) = 0;
  virtual HRESULT SetMenu(HMENU hmenuShared, HOLEMENU holemenu, HWND hwndActiveObject) = 0;
  virtual HRESULT RemoveMenus(HMENU hmenuShared) = 0;
  virtual HRESULT SetStatusText(const char16_t* pszStatusText) = 0;
  virtual HRESULT EnableModeless(BOOL fEnable) = 0;
  virtual HRESULT TranslateAccelerator(MSG* lpmsg, WORD wID) = 0;

 protected:
  ~IOleInPlaceFrame() = default;
};

// InPlaceDeactivate includes the work of UIDeactivate, while UIDeactivate alone leaves the
// object's window in place.
struct IOleInPlaceObject : public virtual IOleWindow {
  PLAT_OLE_IID(0x00000113);
  virtual HRESULT InPlaceDeactivate() = 0;
  virtual HRESULT UIDeactivate() = 0;
  virtual HRESULT SetObjectRects(const RECT* lprcPosRect, const RECT* lprcClipRect) = 0;
  virtual HRESULT ReactivateAndUndo() = 0;

 protected:
  ~IOleInPlaceObject() = default;
};

// Going in, the calls run CanInPlaceActivate, OnInPlaceActivate, GetWindowContext, OnUIActivate.
// Coming out, OnUIDeactivate precedes OnInPlaceDeactivate, so the site sees balanced pairs.
struct IOleInPlaceSite : public virtual IOleWindow {
  PLAT_OLE_IID(0x00000119);
  virtual HRESULT CanInPlaceActivate() = 0;
  virtual HRESULT OnInPlaceActivate() = 0;
  virtual HRESULT OnUIActivate() = 0;
  // The frame and document window come with references the object must release. The document
  // window is null when it is the same as the frame.
  virtual HRESULT GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc, RECT* lprcPosRect,
                                   RECT* lprcClipRect, OLEINPLACEFRAMEINFO* lpFrameInfo) = 0;
  virtual HRESULT Scroll(SIZE scrollExtant) = 0;
  virtual HRESULT OnUIDeactivate(BOOL fUndoable) = 0;
  virtual HRESULT OnInPlaceDeactivate() = 0;
  virtual HRESULT DiscardUndoState() = 0;
  virtual HRESULT DeactivateAndUndo() = 0;
  virtual HRESULT OnPosRectChange(const RECT* lprcPosRect) = 0;

 protected:
  ~IOleInPlaceSite() = default;
};

struct IOleDocumentView;
// {B722BCC5-4E68-101B-A2BC-00AA00404770}
struct IOleDocument : public virtual IInterface {
  // A document hands out views of itself; a view needs an in-place site before it can be
  // activated.
  static constexpr TGUID IID{0xB722BCC5, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}};
  virtual HRESULT CreateView(IOleInPlaceSite* pIPSite, IStream* pstm, DWORD dwReserved,
                             IOleDocumentView** ppView) = 0;
  virtual HRESULT GetDocMiscStatus(DWORD* pdwStatus) = 0;

 protected:
  ~IOleDocument() = default;
};

// {B722BCC6-4E68-101B-A2BC-00AA00404770}
struct IOleDocumentView : public virtual IInterface {
  // The caller sets the site, then the rectangle, then activates, and finally closes the view
  // before releasing it.
  static constexpr TGUID IID{0xB722BCC6, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}};
  virtual HRESULT SetInPlaceSite(IOleInPlaceSite* pIPSite) = 0;
  virtual HRESULT GetInPlaceSite(IOleInPlaceSite** ppIPSite) = 0;
  virtual HRESULT GetDocument(IInterface** ppunk) = 0;
  virtual HRESULT SetRect(const RECT* prcView) = 0;
  virtual HRESULT GetRect(RECT* prcView) = 0;
  virtual HRESULT Show(BOOL fShow) = 0;
  virtual HRESULT UIActivate(BOOL fUIActivate) = 0;
  virtual HRESULT CloseView(DWORD dwReserved) = 0;

 protected:
  ~IOleDocumentView() = default;
};

// {B722BCC7-4E68-101B-A2BC-00AA00404770}
struct IOleDocumentSite : public virtual IInterface {
  static constexpr TGUID IID{0xB722BCC7, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}};
  // A null view asks the site to create one itself through IOleDocument::CreateView.
  virtual HRESULT ActivateMe(IOleDocumentView* pViewToActivate) = 0;

 protected:
  ~IOleDocumentSite() = default;
};

// Automation: properties by name.
using DISPID = LONG;
// Bits, so one Invoke can carry more than one kind of access; test them with &.
constexpr WORD DISPATCH_METHOD = 1, DISPATCH_PROPERTYGET = 2, DISPATCH_PROPERTYPUT = 4;
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
// Looks up one name at a time and passes at most one argument. GetIDsOfNames turns the name into
// the number that Invoke takes.
struct IDispatch : public virtual IInterface {
  PLAT_OLE_IID(0x00020400);
  virtual HRESULT GetIDsOfNames(const UnicodeString& Name, DISPID* pDispId) = 0;
  // DISPATCH_PROPERTYGET fills *Result; DISPATCH_PROPERTYPUT takes Arg.
  virtual HRESULT Invoke(DISPID DispId, WORD Flags, const Variant* Arg, Variant* Result) = 0;

 protected:
  ~IDispatch() = default;
};

#undef PLAT_OLE_IID

}  // namespace plat
