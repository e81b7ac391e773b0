#pragma once
// The in-process server object every test server derives from: it is the
// object, its view and cache, its persistence in a storage, its data object,
// runnable, in-place and document object. A server supplies its content
// (load, save, draw, natural size) and may add verbs and automation.
//
// Verbs: OLEIVERB_SHOW, OLEIVERB_PRIMARY and the in-place verbs activate the
// object in place when the client site allows it (through the site's
// document site when the server is a document server and the site offers
// one), else (or when the site gives no in-place context) open it; OLEIVERB_OPEN opens it in a window of its own and tells
// the site (OnShowWindow); OLEIVERB_HIDE hides or deactivates it.

#include <vector>

#include "platform/ole/Ole.h"

namespace plat {

class TOleServerObject : public TInterfacedObject,
                         public IOleObject,
                         public IViewObject2,
                         public IOleCache,
                         public IPersistStorage,
                         public IDataObject,
                         public IRunnableObject,
                         public IOleInPlaceObject,
                         public IOleInPlaceActiveObject,
                         public IOleDocument,
                         public IOleDocumentView,
                         public IDispatch {
 public:
  explicit TOleServerObject(const CLSID& clsid, bool documentServer = false);
  ~TOleServerObject() override;

  HRESULT QueryInterface(const TGUID& iid, void** obj) override;

  // IOleObject
  HRESULT SetClientSite(IOleClientSite* pClientSite) override;
  HRESULT GetClientSite(IOleClientSite** ppClientSite) override;
  HRESULT SetHostNames(const char16_t* app, const char16_t* obj) override;
  HRESULT Close(DWORD dwSaveOption) override;
  HRESULT SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker** ppmk) override;
  HRESULT InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT GetClipboardData(DWORD, IDataObject** pp) override;
  HRESULT DoVerb(LONG iVerb, MSG* lpmsg, IOleClientSite* pActiveSite, LONG lindex, HWND hwndParent,
                 const RECT* lprcPosRect) override;
  HRESULT EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) override;
  HRESULT Update() override;
  HRESULT IsUpToDate() override { return S_OK; }
  HRESULT GetUserClassID(CLSID* pClsid) override;
  HRESULT GetUserType(DWORD dwFormOfType, char16_t** pszUserType) override;
  HRESULT SetExtent(DWORD dwDrawAspect, SIZEL* psizel) override;
  HRESULT GetExtent(DWORD dwDrawAspect, SIZEL* psizel) override;
  HRESULT Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection) override;
  HRESULT Unadvise(DWORD dwConnection) override;
  HRESULT EnumAdvise(IEnumSTATDATA** pp) override;
  HRESULT GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) override;

  // IViewObject2
  HRESULT Draw(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd, HDC hdcTargetDev,
               HDC hdcDraw, const RECT* lprcBounds, const RECT* lprcWBounds) override;
  HRESULT SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* pAdvSink) override;
  HRESULT GetAdvise(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) override;
  HRESULT GetExtent(DWORD dwDrawAspect, LONG lindex, DVTARGETDEVICE* ptd, SIZEL* lpsizel) override;

  // IOleCache (SetData also serves IDataObject)
  HRESULT Cache(FORMATETC* pformatetc, DWORD advf, DWORD* pdwConnection) override;
  HRESULT Uncache(DWORD dwConnection) override;
  HRESULT EnumCache(IEnumSTATDATA** pp) override;
  HRESULT InitCache(IDataObject*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) override;

  // IPersistStorage
  HRESULT GetClassID(CLSID* pClassID) override;
  HRESULT IsDirty() override { return FDirty ? S_OK : S_FALSE; }
  HRESULT InitNew(IStorage* pStg) override;
  HRESULT Load(IStorage* pStg) override;
  HRESULT Save(IStorage* pStgSave, BOOL fSameAsLoad) override;
  HRESULT SaveCompleted(IStorage* pStgNew) override;
  HRESULT HandsOffStorage() override;

  // IDataObject
  HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
  HRESULT GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) override;
  HRESULT QueryGetData(FORMATETC* pformatetc) override;
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override;
  HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** pp) override;
  HRESULT DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) override;
  HRESULT DUnadvise(DWORD dwConnection) override;
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

  // IRunnableObject
  HRESULT Run(void*) override;
  BOOL IsRunning() override { return FRunning; }

  // IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
  HRESULT GetWindow(HWND* phwnd) override;
  HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }
  HRESULT InPlaceDeactivate() override;
  HRESULT UIDeactivate() override;
  HRESULT SetObjectRects(const RECT* lprcPosRect, const RECT* lprcClipRect) override;
  HRESULT ReactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }
  HRESULT OnFrameWindowActivate(BOOL) override { return S_OK; }
  HRESULT OnDocWindowActivate(BOOL fActivate) override;
  HRESULT ResizeBorder(const RECT*, IOleInPlaceUIWindow*, BOOL) override;
  HRESULT EnableModeless(BOOL) override { return S_OK; }

  // IOleDocument, IOleDocumentView
  HRESULT CreateView(IOleInPlaceSite* pIPSite, IStream* pstm, DWORD, IOleDocumentView** ppView) override;
  HRESULT GetDocMiscStatus(DWORD* pdwStatus) override;
  HRESULT SetInPlaceSite(IOleInPlaceSite* pIPSite) override;
  HRESULT GetInPlaceSite(IOleInPlaceSite** ppIPSite) override;
  HRESULT GetDocument(IInterface** ppunk) override;
  HRESULT SetRect(const RECT* prcView) override;
  HRESULT GetRect(RECT* prcView) override;
  HRESULT Show(BOOL fShow) override;
  HRESULT UIActivate(BOOL fUIActivate) override;
  HRESULT CloseView(DWORD) override;

  // IDispatch: none by default.
  HRESULT GetIDsOfNames(const UnicodeString&, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID, WORD, const Variant*, Variant*) override { return DISP_E_MEMBERNOTFOUND; }

  // ---- State, for tests and the servers ----
  bool InPlaceActive() const { return FInPlaceActive; }
  bool UIActive() const { return FUIActive; }
  bool IsOpen() const { return FOpenWindow != nullptr; }
  HWND OpenWindow() const { return FOpenWindow; }
  HWND InPlaceWindow() const { return FInPlaceWindow; }
  // What the in-place site gave while the object is active in place: the
  // frame and document window, and the frame's information (its window and
  // accelerator table), which the object's window uses for the keys it
  // does not take itself.
  IOleInPlaceFrame* Frame() const { return FFrame.Get(); }
  IOleInPlaceUIWindow* Doc() const { return FDoc.Get(); }
  const OLEINPLACEFRAMEINFO& FrameInfo() const { return FFrameInfo; }
  const UnicodeString& ContainerApp() const { return FContainerApp; }
  const UnicodeString& ContainerObj() const { return FContainerObj; }
  // Border space the object asks of the frame while UI-active (left, top,
  // right, bottom).
  BORDERWIDTHS ToolSpace{0, 0, 0, 0};
  // The verbs run, in order (tests).
  std::vector<LONG> VerbsRun;
  // Initialises a new object from a file (package objects); E_NOTIMPL by default.
  virtual HRESULT InitFromFile(const UnicodeString& fileName) { return E_NOTIMPL; }

 protected:
  // Content: new, loaded from and saved to the object's storage, drawn.
  virtual void InitContent() {}
  virtual HRESULT LoadContent(IStorage* stg) = 0;
  virtual HRESULT SaveContent(IStorage* stg) = 0;
  virtual void DrawContent(HDC dc, const RECT& r) = 0;
  // The natural size in HIMETRIC.
  virtual SIZEL NaturalExtent() const { return SIZEL{5080, 2540}; }
  // Verbs of 1 and more; the default does nothing.
  virtual HRESULT DoOtherVerb(LONG verb) { return OLEOBJ_S_INVALIDVERB; }
  // Re-reads an outside source (links); the default has none.
  virtual HRESULT UpdateContent() { return S_OK; }
  // Text of the content for CF_UNICODETEXT, when the server has one.
  virtual bool TextContent(UnicodeString&) const { return false; }

  // The content changed: dirty, advise sinks told, windows repainted.
  void Changed();
  // Opens the object in its own window, or hides that window.
  HRESULT OpenInWindow();
  HRESULT HideWindow();
  HRESULT ActivateInPlace(bool uiActivate, IOleInPlaceSite* site);

  CLSID FClsid;
  bool FDocumentServer;
  TInterfaceRef<IOleClientSite> FClientSite;
  TInterfaceRef<IStorage> FStorage;
  SIZEL FExtent{};
  bool FExtentSet = false;
  bool FDirty = false;
  bool FRunning = false;

 private:
  struct CacheEntry {
    FORMATETC fe;
    DWORD advf = 0;
    DWORD conn = 0;
    HGLOBAL picture = nullptr;  // icon picture set through SetData
  };
  struct Sink {
    TInterfaceRef<IAdviseSink> sink;
    DWORD conn = 0;
  };
  HWND MakeWindow(HWND parent, const RECT& r, bool child);
  LRESULT WindowProc(HWND h, UINT msg, WPARAM w, LPARAM l);
  HGLOBAL CachedIcon() const;
  void DestroyWindows();

  std::vector<Sink> FSinks;      // IOleObject::Advise
  std::vector<Sink> FDataSinks;  // DAdvise
  TInterfaceRef<IAdviseSink> FViewSink;
  DWORD FViewAspects = 0;
  std::vector<CacheEntry> FCache;
  DWORD FNextConn = 1;
  UnicodeString FContainerApp, FContainerObj;
  HWND FOpenWindow = nullptr;
  HWND FInPlaceWindow = nullptr;
  bool FInPlaceActive = false;
  bool FUIActive = false;
  TInterfaceRef<IOleInPlaceSite> FInPlaceSite;
  TInterfaceRef<IOleInPlaceFrame> FFrame;
  TInterfaceRef<IOleInPlaceUIWindow> FDoc;
  OLEINPLACEFRAMEINFO FFrameInfo;
  RECT FPosRect;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace plat
