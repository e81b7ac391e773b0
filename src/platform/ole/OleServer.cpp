/*
 * Implements an embedded object that can be stored, drawn, copied as data, and shown in its own
 * window or inside a container. Verbs enter through DoVerb, which leads to ActivateInPlace or
 * OpenInWindow, the two ways of showing the object. Content is left to hooks such as DrawContent,
 * LoadContent and SaveContent, and Changed spreads the news of an edit. Since sites and sinks can
 * call back in or drop the last reference, methods clear their state before notifying, hold
 * callees in local references, and in places test the shared FAlive flag before going on.
 */
#include "platform/ole/OleServer.h"

#include <algorithm>

#include "platform/ole/OleEnum.h"
#include "platform/ole/OleForm.h"
#include "platform/windows/WinApi.h"

namespace plat {

namespace {

// At 96 pixels per inch, 5080 units give 5080 * 96 / 2540 = 192 pixels. MulDiv keeps the product
// from overflowing and rounds to the nearest pixel.
int HimToPix(int v) { return MulDiv(v, GetScreenPixelsPerInch(), 2540); }

// Callers pass a copied list, so a sink that unadvises during its call cannot invalidate the loop,
// and the copied references keep the sinks alive.
void NotifyAll(const std::vector<TInterfaceRef<IAdviseSink>>& sinks, void (*call)(IAdviseSink*)) {
  for (auto& s : sinks) call(s.Get());
}

}  // namespace

TOleServerObject::TOleServerObject(const CLSID& clsid, bool documentServer)
    : FClsid(clsid), FDocumentServer(documentServer) {}

// The flag goes down before the windows do. Messages sent during DestroyWindow then take the
// default path and do not reach content hooks whose derived part is already destroyed.
TOleServerObject::~TOleServerObject() {
  *FAlive = false;
  DestroyWindows();
  for (auto& c : FCache) FreeMetaFilePict(c.picture);
}

HRESULT TOleServerObject::QueryInterface(const TGUID& iid, void** obj) {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  if (AnswerInterface<IOleObject>(this, iid, obj) || AnswerInterface<IViewObject2>(this, iid, obj) ||
      AnswerInterface<IOleCache>(this, iid, obj) || AnswerInterface<IPersistStorage>(this, iid, obj) ||
      AnswerInterface<IDataObject>(this, iid, obj) || AnswerInterface<IRunnableObject>(this, iid, obj) ||
      AnswerInterface<IOleInPlaceObject>(this, iid, obj) ||
      AnswerInterface<IOleInPlaceActiveObject>(this, iid, obj) || AnswerInterface<IDispatch>(this, iid, obj))
    return S_OK;
  // The shared window base is not in the list above, so it is answered separately by way of
  // IOleInPlaceObject.
  if (iid == IOleWindow::IID) {
    IOleWindow* w = static_cast<IOleInPlaceObject*>(this);
    w->_AddRef();
    *obj = w;
    return S_OK;
  }
  // These interfaces depend on the constructor's flag; without it a container sees an ordinary
  // embedded object.
  if (FDocumentServer &&
      (AnswerInterface<IOleDocument>(this, iid, obj) || AnswerInterface<IOleDocumentView>(this, iid, obj)))
    return S_OK;
  return TInterfacedObject::QueryInterface(iid, obj);
}

// ---- IOleObject ---------------------------------------------------------------------
HRESULT TOleServerObject::SetClientSite(IOleClientSite* site) {
  FClientSite = TInterfaceRef<IOleClientSite>(site);
  return S_OK;
}

HRESULT TOleServerObject::GetClientSite(IOleClientSite** out) {
  if (!out) return E_POINTER;
  *out = FClientSite.Get();
  // The caller receives its own reference. Having no site is not an error: the result is null with
  // S_OK.
  if (*out) (*out)->_AddRef();
  return S_OK;
}

HRESULT TOleServerObject::SetHostNames(const char16_t* app, const char16_t* obj) {
  FContainerApp = app ? app : u"";
  FContainerObj = obj ? obj : u"";
  return S_OK;
}

// The windows come down while the site can still be told, then a changed object is saved, and the
// sinks hear last. The order matters because a sink may drop its connection or its reference to
// the object in OnClose.
HRESULT TOleServerObject::Close(DWORD option) {
  auto keep = TInterfaceRef<IOleObject>(this);  // sinks may let go of us
  if (FInPlaceActive) InPlaceDeactivate();
  if (FOpenWindow) HideWindow();
  // The site answers by calling back into Save and SaveCompleted, and the latter clears FDirty.
  if (option == OLECLOSE_SAVEIFDIRTY && FDirty && FClientSite) FClientSite->SaveObject();
  FRunning = false;
  std::vector<TInterfaceRef<IAdviseSink>> sinks;
  for (auto& s : FSinks) sinks.push_back(s.sink);
  NotifyAll(sinks, [](IAdviseSink* s) { s->OnClose(); });
  return S_OK;
}

HRESULT TOleServerObject::GetMoniker(DWORD, DWORD, IMoniker** out) {
  // The result is cleared even though the call fails, so a caller that ignores the code does not
  // use a stale pointer.
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT TOleServerObject::GetClipboardData(DWORD, IDataObject** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

// The verb, running state, site and rectangle are recorded before the switch, so they stay
// recorded even if the verb then fails. The active site is taken just when no client site has been
// set.
HRESULT TOleServerObject::DoVerb(LONG verb, MSG*, IOleClientSite* activeSite, LONG, HWND, const RECT* pos) {
  VerbsRun.push_back(verb);
  FRunning = true;
  if (activeSite && !FClientSite) FClientSite = TInterfaceRef<IOleClientSite>(activeSite);
  if (pos) FPosRect = *pos;
  switch (verb) {
    case OLEIVERB_OPEN:
      return OpenInWindow();
    case OLEIVERB_HIDE:
      // An object active in place has no window of its own to hide, so hiding it means
      // deactivating it.
      if (FInPlaceActive) return InPlaceDeactivate();
      return HideWindow();
    case OLEIVERB_SHOW:
    case OLEIVERB_PRIMARY:
    case OLEIVERB_UIACTIVATE:
    case OLEIVERB_INPLACEACTIVATE: {
      if (FOpenWindow) return S_OK;  // already showing in its own window
      // Primary, show and UI activate all take over the container's focus and tools; plain
      // in-place activation gives the object a window and stops there.
      bool ui = verb != OLEIVERB_INPLACEACTIVATE;
      if (FDocumentServer) {
        // A document container runs the activation itself. The null view makes it call back for
        // one through CreateView.
        if (auto docSite = Query<IOleDocumentSite>(FClientSite)) return docSite->ActivateMe(nullptr);
      }
      auto site = Query<IOleInPlaceSite>(FClientSite);
      // S_FALSE is a polite refusal that SUCCEEDED would accept, hence the comparison with S_OK.
      if (site && site->CanInPlaceActivate() == S_OK) {
        HRESULT hr = ActivateInPlace(ui, site.Get());
        // Showing falls back on a window of its own when the container
        // gives no in-place context.
        if (SUCCEEDED(hr) || (verb != OLEIVERB_SHOW && verb != OLEIVERB_PRIMARY)) return hr;
      }
      // These two verbs ask for in-place activation by name, so they fail and do not open a
      // separate window.
      if (verb == OLEIVERB_UIACTIVATE || verb == OLEIVERB_INPLACEACTIVATE) return OLE_E_NOT_INPLACEACTIVE;
      return OpenInWindow();
    }
    case OLEIVERB_DISCARDUNDOSTATE:
      return S_OK;
    default:
      // Positive numbers are the object's own verbs; a negative number not handled above is
      // unknown.
      return verb > 0 ? DoOtherVerb(verb) : E_NOTIMPL;
  }
}

HRESULT TOleServerObject::EnumVerbs(IEnumOLEVERB** out) { return OleRegEnumVerbs(FClsid, out); }

// Sinks and windows are told after a successful refresh, so a failed one neither marks the object
// changed nor repaints it.
HRESULT TOleServerObject::Update() {
  HRESULT hr = UpdateContent();
  if (SUCCEEDED(hr)) Changed();
  return hr;
}

HRESULT TOleServerObject::GetUserClassID(CLSID* out) {
  if (!out) return E_POINTER;
  *out = FClsid;
  return S_OK;
}

HRESULT TOleServerObject::GetUserType(DWORD form, char16_t** out) { return OleRegGetUserType(FClsid, form, out); }

// Once a size is set it replaces NaturalExtent in every later answer for the content aspect.
HRESULT TOleServerObject::SetExtent(DWORD aspect, SIZEL* size) {
  if (!size) return E_INVALIDARG;
  if (aspect != DVASPECT_CONTENT) return E_FAIL;
  FExtent = *size;
  FExtentSet = true;
  return S_OK;
}

// Both interfaces answer from the one implementation below; -1 stands for the whole object.
HRESULT TOleServerObject::GetExtent(DWORD aspect, SIZEL* size) { return GetExtent(aspect, -1, nullptr, size); }

// Advise, DAdvise and Cache all draw from FNextConn, so a number given for one list does not match
// an entry in another until the counter wraps.
HRESULT TOleServerObject::Advise(IAdviseSink* sink, DWORD* conn) {
  if (!sink || !conn) return E_INVALIDARG;
  *conn = FNextConn++;
  FSinks.push_back({TInterfaceRef<IAdviseSink>(sink), *conn});
  return S_OK;
}

HRESULT TOleServerObject::Unadvise(DWORD conn) {
  auto it = std::find_if(FSinks.begin(), FSinks.end(), [&](const Sink& s) { return s.conn == conn; });
  if (it == FSinks.end()) return OLE_E_NOCONNECTION;
  FSinks.erase(it);
  return S_OK;
}

HRESULT TOleServerObject::EnumAdvise(IEnumSTATDATA** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT TOleServerObject::GetMiscStatus(DWORD aspect, DWORD* status) { return OleRegGetMiscStatus(FClsid, aspect, status); }

// ---- IViewObject2 --------------------------------------------------------------------
HGLOBAL TOleServerObject::CachedIcon() const {
  // An entry may have been requested without a picture being supplied yet, so both conditions are
  // tested.
  for (auto& c : FCache)
    if (c.fe.dwAspect == DVASPECT_ICON && c.picture) return c.picture;
  return nullptr;
}

HRESULT TOleServerObject::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, const RECT* bounds,
                               const RECT*) {
  if (!dc || !bounds) return E_INVALIDARG;
  if (aspect == DVASPECT_ICON) {
    // A picture supplied by the container wins over the class icon. It stays owned by the cache,
    // while the one made below is freed after drawing.
    if (HGLOBAL icon = CachedIcon()) return DrawMetaFilePict(dc, icon, *bounds) ? S_OK : E_FAIL;
    HGLOBAL icon = OleGetIconOfClass(FClsid, nullptr, TRUE_);
    bool ok = icon && DrawMetaFilePict(dc, icon, *bounds);
    FreeMetaFilePict(icon);
    return ok ? S_OK : E_FAIL;
  }
  if (aspect != DVASPECT_CONTENT && aspect != DVASPECT_DOCPRINT) return DV_E_DVASPECT;
  DrawContent(dc, *bounds);
  return S_OK;
}

HRESULT TOleServerObject::SetAdvise(DWORD aspects, DWORD, IAdviseSink* sink) {
  FViewSink = TInterfaceRef<IAdviseSink>(sink);
  FViewAspects = aspects;
  return S_OK;
}

HRESULT TOleServerObject::GetAdvise(DWORD* aspects, DWORD* advf, IAdviseSink** sink) {
  if (aspects) *aspects = FViewAspects;
  if (advf) *advf = 0;
  if (sink) {
    *sink = FViewSink.Get();
    if (*sink) (*sink)->_AddRef();
  }
  return S_OK;
}

// The icon's size comes from its picture header. The variable made is set just when the cache had
// nothing, so the free at the end cannot destroy a cached picture.
HRESULT TOleServerObject::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, SIZEL* size) {
  if (!size) return E_INVALIDARG;
  if (aspect == DVASPECT_ICON) {
    HGLOBAL icon = CachedIcon();
    HGLOBAL made = icon ? nullptr : OleGetIconOfClass(FClsid, nullptr, TRUE_);
    HGLOBAL use = icon ? icon : made;
    bool ok = false;
    // A block smaller than the header cannot be read, so it counts as having no icon.
    if (use && GlobalSize(use) >= sizeof(METAFILEPICT)) {
      auto* mp = static_cast<METAFILEPICT*>(GlobalLock(use));
      *size = SIZEL{mp->xExt, mp->yExt};
      GlobalUnlock(use);
      ok = true;
    }
    FreeMetaFilePict(made);
    return ok ? S_OK : E_FAIL;
  }
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *size = FExtentSet ? FExtent : NaturalExtent();
  return S_OK;
}

// ---- IOleCache --------------------------------------------------------------------------
HRESULT TOleServerObject::Cache(FORMATETC* fe, DWORD advf, DWORD* conn) {
  if (!fe) return E_INVALIDARG;
  // A repeated request for the same aspect and format returns the first entry's number and keeps
  // that entry's flags.
  for (auto& c : FCache)
    if (c.fe.dwAspect == fe->dwAspect && c.fe.cfFormat == fe->cfFormat) {
      if (conn) *conn = c.conn;
      return S_OK;
    }
  CacheEntry e;
  e.fe = *fe;
  e.advf = advf;
  e.conn = FNextConn++;
  FCache.push_back(e);
  if (conn) *conn = e.conn;
  return S_OK;
}

HRESULT TOleServerObject::Uncache(DWORD conn) {
  auto it = std::find_if(FCache.begin(), FCache.end(), [&](const CacheEntry& c) { return c.conn == conn; });
  if (it == FCache.end()) return OLE_E_NOCONNECTION;
  // The entry owns its picture, and erasing the entry alone would leak it.
  FreeMetaFilePict(it->picture);
  FCache.erase(it);
  if (FViewSink) FViewSink->OnViewChange(DVASPECT_ICON, -1);
  return S_OK;
}

// The listing is a snapshot, so later calls to Cache or Uncache do not disturb a caller who is
// still walking it.
HRESULT TOleServerObject::EnumCache(IEnumSTATDATA** out) {
  if (!out) return E_POINTER;
  std::vector<STATDATA> items;
  for (auto& c : FCache) {
    STATDATA s;
    s.formatetc = c.fe;
    s.advf = c.advf;
    s.dwConnection = c.conn;
    items.push_back(s);
  }
  *out = ole::NewStatDataEnumerator(std::move(items));
  return S_OK;
}

HRESULT TOleServerObject::SetData(FORMATETC* fe, STGMEDIUM* medium, BOOL release) {
  if (!fe || !medium) return E_INVALIDARG;
  if (fe->cfFormat != CF_METAFILEPICT || fe->dwAspect != DVASPECT_ICON || medium->tymed != TYMED_MFPICT)
    return DV_E_FORMATETC;
  // The copy is made before the medium is released. If copying fails, the caller still owns its
  // medium and the cached picture is unchanged.
  HGLOBAL copy = CopyMetaFilePict(medium->hGlobal);
  if (!copy) return E_INVALIDARG;
  if (release) ReleaseStgMedium(medium);
  auto it = std::find_if(FCache.begin(), FCache.end(), [](const CacheEntry& c) {
    return c.fe.dwAspect == DVASPECT_ICON && c.fe.cfFormat == CF_METAFILEPICT;
  });
  if (it == FCache.end()) {
    DWORD conn = 0;
    FORMATETC f = *fe;
    Cache(&f, ADVF_NODATA, &conn);
    // Adding an entry may move the vector's storage, so the old iterator cannot be used. The
    // search found no match, so Cache has appended one and it is the last.
    it = FCache.end() - 1;
  }
  FreeMetaFilePict(it->picture);
  it->picture = copy;
  if (FViewSink) FViewSink->OnViewChange(DVASPECT_ICON, -1);
  return S_OK;
}

// ---- IPersistStorage -----------------------------------------------------------------------
HRESULT TOleServerObject::GetClassID(CLSID* out) { return GetUserClassID(out); }

HRESULT TOleServerObject::InitNew(IStorage* stg) {
  if (!stg) return E_INVALIDARG;
  FStorage = TInterfaceRef<IStorage>(stg);
  InitContent();
  // A new object counts as changed, so closing it before its first save still asks the site to
  // store it.
  FDirty = true;
  return S_OK;
}

// The storage is kept and the flag cleared after the content has loaded, so a failed load leaves
// both as they were.
HRESULT TOleServerObject::Load(IStorage* stg) {
  if (!stg) return E_INVALIDARG;
  HRESULT hr = LoadContent(stg);
  if (FAILED(hr)) return hr;
  FStorage = TInterfaceRef<IStorage>(stg);
  FDirty = false;
  return S_OK;
}

HRESULT TOleServerObject::Save(IStorage* stg, BOOL) {
  if (!stg) return E_INVALIDARG;
  // The class goes in first, since a loader reads it to learn which kind of object to create.
  HRESULT hr = WriteClassStg(stg, FClsid);
  if (FAILED(hr)) return hr;
  // FDirty stays set, because this may be a copy elsewhere; SaveCompleted is the call that
  // confirms the save.
  return SaveContent(stg);
}

HRESULT TOleServerObject::SaveCompleted(IStorage* stgNew) {
  // Null means the object goes on with the storage it already has.
  if (stgNew) FStorage = TInterfaceRef<IStorage>(stgNew);
  FDirty = false;
  std::vector<TInterfaceRef<IAdviseSink>> sinks;
  for (auto& s : FSinks) sinks.push_back(s.sink);
  NotifyAll(sinks, [](IAdviseSink* s) { s->OnSave(); });
  return S_OK;
}

HRESULT TOleServerObject::HandsOffStorage() {
  FStorage.Reset();
  return S_OK;
}

// ---- IDataObject ----------------------------------------------------------------------------
HRESULT TOleServerObject::QueryGetData(FORMATETC* fe) {
  if (!fe) return E_INVALIDARG;
  // tymed is a mask here, so a request that accepts storage among other media also passes.
  if (fe->cfFormat == CF_EMBEDDEDOBJECT() && (fe->tymed & TYMED_ISTORAGE)) return S_OK;
  UnicodeString t;
  if (fe->cfFormat == CF_UNICODETEXT && (fe->tymed & TYMED_HGLOBAL) && TextContent(t)) return S_OK;
  return DV_E_FORMATETC;
}

HRESULT TOleServerObject::GetData(FORMATETC* fe, STGMEDIUM* medium) {
  if (!fe || !medium) return E_INVALIDARG;
  *medium = STGMEDIUM{};
  UnicodeString t;
  if (fe->cfFormat == CF_UNICODETEXT && (fe->tymed & TYMED_HGLOBAL) && TextContent(t)) {
    // One extra unit holds the ending zero, at two bytes per unit: a text of 3 units needs (3 + 1)
    // * 2 = 8 bytes.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (t.size() + 1) * 2);
    if (!h) return E_OUTOFMEMORY;
    auto* p = static_cast<char16_t*>(GlobalLock(h));
    std::copy(t.begin(), t.end(), p);
    p[t.size()] = 0;
    GlobalUnlock(h);
    // The receiver now owns the block and frees it with ReleaseStgMedium, as pUnkForRelease is
    // null.
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = h;
    return S_OK;
  }
  return DV_E_FORMATETC;
}

HRESULT TOleServerObject::GetDataHere(FORMATETC* fe, STGMEDIUM* medium) {
  if (!fe || !medium) return E_INVALIDARG;
  if (fe->cfFormat != CF_EMBEDDEDOBJECT() || medium->tymed != TYMED_ISTORAGE || !medium->pstg)
    return DV_E_FORMATETC;
  HRESULT hr = OleSave(static_cast<IPersistStorage*>(this), medium->pstg, FALSE_);
  // A transacted storage shows its changes after a commit, so a successful save alone would not be
  // enough for the caller.
  if (SUCCEEDED(hr)) hr = medium->pstg->Commit(STGC_DEFAULT);
  return hr;
}

HRESULT TOleServerObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  if (out) out->ptd = nullptr;
  return E_NOTIMPL;
}

HRESULT TOleServerObject::EnumFormatEtc(DWORD dir, IEnumFORMATETC** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (dir != DATADIR_GET) return E_NOTIMPL;
  std::vector<FORMATETC> list{{CF_EMBEDDEDOBJECT(), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE}};
  UnicodeString t;
  // Text is offered under the same test that QueryGetData and GetData use, so the list does not
  // promise text they refuse.
  if (TextContent(t)) list.push_back({CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
  *out = ole::NewFormatEnumerator(std::move(list));
  return S_OK;
}

HRESULT TOleServerObject::DAdvise(FORMATETC*, DWORD, IAdviseSink* sink, DWORD* conn) {
  if (!sink || !conn) return E_INVALIDARG;
  *conn = FNextConn++;
  FDataSinks.push_back({TInterfaceRef<IAdviseSink>(sink), *conn});
  return S_OK;
}

HRESULT TOleServerObject::DUnadvise(DWORD conn) {
  auto it = std::find_if(FDataSinks.begin(), FDataSinks.end(), [&](const Sink& s) { return s.conn == conn; });
  if (it == FDataSinks.end()) return OLE_E_NOCONNECTION;
  FDataSinks.erase(it);
  return S_OK;
}

HRESULT TOleServerObject::Run(void*) {
  FRunning = true;
  return S_OK;
}

// Call this after the content has changed. Data sinks hear first, then the view sink, and the
// object's own windows are repainted last.
void TOleServerObject::Changed() {
  FDirty = true;
  // Taken as a local copy because a sink may release the last reference to this object. The flag
  // outlives the object, and no member may be touched once it is false.
  auto alive = FAlive;
  std::vector<TInterfaceRef<IAdviseSink>> sinks;
  for (auto& s : FDataSinks) sinks.push_back(s.sink);
  FORMATETC fe{0, nullptr, DVASPECT_CONTENT, -1, TYMED_NULL};
  for (auto& s : sinks) {
    // The medium is empty: the call says that something changed, and a sink that wants the data
    // fetches it.
    STGMEDIUM m;
    s->OnDataChange(&fe, &m);
    if (!*alive) return;
  }
  if (FViewSink && (FViewAspects & DVASPECT_CONTENT)) {
    // The local reference keeps the sink alive if it replaces itself through SetAdvise during the
    // call.
    auto view = FViewSink;
    view->OnViewChange(DVASPECT_CONTENT, -1);
    if (!*alive) return;
  }
  // FALSE_ skips erasing the background, since painting redraws the content over the whole client
  // area.
  if (FOpenWindow) InvalidateRect(FOpenWindow, nullptr, FALSE_);
  if (FInPlaceWindow) InvalidateRect(FInPlaceWindow, nullptr, FALSE_);
}

// ---- Windows ---------------------------------------------------------------------------------
HWND TOleServerObject::MakeWindow(HWND parent, const RECT& r, bool child) {
  // The window procedure holds its own copy of the flag, so a message that arrives during or after
  // destruction can be recognised without reading the object.
  auto alive = FAlive;
  return CreateWindowExW(0, u"VeltOleServer", u"", child ? (WS_CHILD | WS_VISIBLE) : WS_POPUP, r.Left, r.Top,
                         r.Width(), r.Height(), parent, [this, alive](HWND h, UINT m, WPARAM w, LPARAM l) {
                           if (!*alive) return DefWindowProc(h, m, w, l);
                           return WindowProc(h, m, w, l);
                         });
}

LRESULT TOleServerObject::WindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    DrawContent(dc, r);
    // BeginPaint and EndPaint must pair up, even if the content draws nothing; they mark the area
    // as painted, without which WM_PAINT would keep coming.
    EndPaint(h, &ps);
    return 0;
  }
  if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && h == FInPlaceWindow && FFrame) {
    // A key the object does not use goes to the container's accelerators.
    MSG m;
    m.hwnd = h;
    m.message = msg;
    m.wParam = w;
    m.lParam = l;
    // The command may deactivate the object and reset FFrame, so a local reference holds the frame
    // until the call returns.
    auto frame = FFrame;
    if (OleTranslateAccelerator(frame.Get(), &FFrameInfo, &m) == S_OK) return 0;
  }
  if (msg == WM_CLOSE && h == FOpenWindow) {
    // Going through HideWindow tells the site that the window has gone, which the default handling
    // would not do.
    HideWindow();
    return 0;
  }
  // This is the last message a window gets. It also arrives when a parent takes its child down, so
  // the handles are dropped here before Windows can reuse them.
  if (msg == WM_NCDESTROY) {
    if (h == FOpenWindow) FOpenWindow = nullptr;
    if (h == FInPlaceWindow) FInPlaceWindow = nullptr;
  }
  return DefWindowProc(h, msg, w, l);
}

void TOleServerObject::DestroyWindows() {
  if (FOpenWindow && IsWindow(FOpenWindow)) DestroyWindow(FOpenWindow);
  if (FInPlaceWindow && IsWindow(FInPlaceWindow)) DestroyWindow(FInPlaceWindow);
  FOpenWindow = FInPlaceWindow = nullptr;
}

HRESULT TOleServerObject::OpenInWindow() {
  // The object shows in one place at a time, so it leaves the container before its own window
  // opens.
  if (FInPlaceActive) InPlaceDeactivate();
  if (!FOpenWindow) {
    SIZEL e;
    GetExtent(DVASPECT_CONTENT, &e);
    // At 96 pixels per inch an extent of 2540 by 1270 gives 96 by 48 pixels, so the rectangle is
    // (100, 100, 196, 148). A zero extent still gives a window of 50 by 30.
    FOpenWindow = MakeWindow(nullptr, RECT(100, 100, 100 + std::max(HimToPix(e.cx), 50),
                                           100 + std::max(HimToPix(e.cy), 30)),
                             false);
    if (!FOpenWindow) return E_FAIL;
    ShowWindow(FOpenWindow, SW_SHOW);
  }
  if (FClientSite) {
    // The site is told even if the window was already open. The local reference covers a site that
    // is replaced inside these calls.
    auto site = FClientSite;
    site->ShowObject();
    site->OnShowWindow(TRUE_);
  }
  return S_OK;
}

HRESULT TOleServerObject::HideWindow() {
  if (!FOpenWindow) return S_OK;
  HWND h = FOpenWindow;
  // Cleared before the destruction, so messages sent meanwhile no longer match the open window and
  // a nested HideWindow returns at once.
  FOpenWindow = nullptr;
  DestroyWindow(h);
  if (FClientSite) {
    auto site = FClientSite;
    site->OnShowWindow(FALSE_);
  }
  return S_OK;
}

// Works in two stages, first a window in the container and then its UI. An object already active
// in place skips the first stage, so it can be raised from plain to UI activation.
HRESULT TOleServerObject::ActivateInPlace(bool ui, IOleInPlaceSite* site) {
  auto keep = TInterfaceRef<IOleInPlaceSite>(site);
  bool wasActive = FInPlaceActive;
  if (!FInPlaceActive) {
    HRESULT hr = site->OnInPlaceActivate();
    if (FAILED(hr)) return hr;
    // Set as soon as the site has agreed, so that InPlaceDeactivate can undo the activation if a
    // later step fails.
    FInPlaceSite = keep;
    FInPlaceActive = true;
    HWND parent = nullptr;
    site->GetWindow(&parent);
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* doc = nullptr;
    RECT pos, clip;
    OLEINPLACEFRAMEINFO info;
    hr = site->GetWindowContext(&frame, &doc, &pos, &clip, &info);
    // Both references are taken over before the result is checked; the deactivation below then
    // releases whatever a failing site handed out.
    FFrame = TakeRef(frame);
    FDoc = TakeRef(doc);
    FFrameInfo = info;
    if (FAILED(hr)) {
      // This also sends OnInPlaceDeactivate, which balances the OnInPlaceActivate already made.
      InPlaceDeactivate();
      return hr;
    }
    FPosRect = pos;
    FInPlaceWindow = MakeWindow(parent, pos, true);
  }
  if (ui && !FUIActive) {
    // Set before the site is told, because UIDeactivate does nothing while the flag is false and
    // the site may call it from inside OnUIActivate.
    FUIActive = true;
    site->OnUIActivate();
    if (!FUIActive) return S_OK;  // the site changed its mind inside
    if (wasActive) {
      // Active again: the container may give another frame and keys.
      IOleInPlaceFrame* frame = nullptr;
      IOleInPlaceUIWindow* doc = nullptr;
      RECT pos, clip;
      OLEINPLACEFRAMEINFO info;
      // The answers go into locals first, so a failure keeps the frame, document window and keys
      // from before.
      if (SUCCEEDED(site->GetWindowContext(&frame, &doc, &pos, &clip, &info))) {
        FFrame = TakeRef(frame);
        FDoc = TakeRef(doc);
        FFrameInfo = info;
      } else {
        if (frame) frame->_Release();
        if (doc) doc->_Release();
      }
    }
    if (FFrame) {
      FFrame->SetActiveObject(this, u"");
      bool wantsTools = ToolSpace.Left || ToolSpace.Top || ToolSpace.Right || ToolSpace.Bottom;
      // FFrame is tested again because SetActiveObject may have led to a deactivation that reset
      // it. Space is taken just when the frame grants the request.
      if (wantsTools && FFrame && FFrame->RequestBorderSpace(&ToolSpace) == S_OK) FFrame->SetBorderSpace(&ToolSpace);
    }
    // The document window gets the same notice as the frame; it is null when the container has
    // none apart from the frame.
    if (FDoc) FDoc->SetActiveObject(this, u"");
  }
  return S_OK;
}

// The in-place window is preferred. With neither window the result is null and E_FAIL.
HRESULT TOleServerObject::GetWindow(HWND* out) {
  if (!out) return E_POINTER;
  *out = FInPlaceWindow ? FInPlaceWindow : FOpenWindow;
  return *out ? S_OK : E_FAIL;
}

HRESULT TOleServerObject::UIDeactivate() {
  if (!FUIActive) return S_OK;
  // Cleared first, so a nested call from the frame or site returns at once. The null objects that
  // follow take this object out of the frame's and document window's hands.
  FUIActive = false;
  if (FFrame) FFrame->SetActiveObject(nullptr, nullptr);
  if (FDoc) FDoc->SetActiveObject(nullptr, nullptr);
  if (FInPlaceSite) {
    auto site = FInPlaceSite;
    site->OnUIDeactivate(FALSE_);
  }
  return S_OK;
}

// The UI goes first, while the frame and site are still held. The site moves to a local and the
// members are cleared before it is told, so a nested call finds the object already inactive.
HRESULT TOleServerObject::InPlaceDeactivate() {
  if (!FInPlaceActive) return S_OK;
  auto alive = FAlive;
  UIDeactivate();
  // The UI notices can drop the last reference, after which the members below no longer exist.
  if (!*alive) return S_OK;
  FInPlaceActive = false;
  if (FInPlaceWindow && IsWindow(FInPlaceWindow)) DestroyWindow(FInPlaceWindow);
  FInPlaceWindow = nullptr;
  auto site = FInPlaceSite;
  FInPlaceSite.Reset();
  FFrame.Reset();
  FDoc.Reset();
  FFrameInfo = OLEINPLACEFRAMEINFO();
  if (site) site->OnInPlaceDeactivate();
  return S_OK;
}

HRESULT TOleServerObject::SetObjectRects(const RECT* pos, const RECT*) {
  if (!pos) return E_INVALIDARG;
  // Kept even without a window, so that GetRect can answer with it.
  FPosRect = *pos;
  if (FInPlaceWindow) MoveWindow(FInPlaceWindow, pos->Left, pos->Top, pos->Width(), pos->Height(), TRUE_);
  return S_OK;
}

HRESULT TOleServerObject::OnDocWindowActivate(BOOL) { return S_OK; }

HRESULT TOleServerObject::ResizeBorder(const RECT*, IOleInPlaceUIWindow*, BOOL) { return S_OK; }

// ---- Documents ----------------------------------------------------------------------------------
HRESULT TOleServerObject::CreateView(IOleInPlaceSite* site, IStream*, DWORD, IOleDocumentView** out) {
  if (!out) return E_POINTER;
  *out = static_cast<IOleDocumentView*>(this);
  (*out)->_AddRef();
  if (site) FInPlaceSite = TInterfaceRef<IOleInPlaceSite>(site);
  return S_OK;
}

HRESULT TOleServerObject::GetDocMiscStatus(DWORD* status) {
  if (status) *status = 0;
  return S_OK;
}

HRESULT TOleServerObject::SetInPlaceSite(IOleInPlaceSite* site) {
  // Deactivating comes before the assignment, while the old site is still there to be told.
  if (!site && FInPlaceActive) InPlaceDeactivate();
  FInPlaceSite = TInterfaceRef<IOleInPlaceSite>(site);
  return S_OK;
}

HRESULT TOleServerObject::GetInPlaceSite(IOleInPlaceSite** out) {
  if (!out) return E_POINTER;
  *out = FInPlaceSite.Get();
  if (*out) (*out)->_AddRef();
  return S_OK;
}

HRESULT TOleServerObject::GetDocument(IInterface** out) {
  if (!out) return E_POINTER;
  // Asking for the base interface gives the pointer by which COM compares identity, with a
  // reference for the caller.
  return QueryInterface(IID_IInterface, reinterpret_cast<void**>(out));
}

HRESULT TOleServerObject::SetRect(const RECT* r) { return SetObjectRects(r, r); }

HRESULT TOleServerObject::GetRect(RECT* r) {
  if (!r) return E_POINTER;
  *r = FPosRect;
  return S_OK;
}

// Hiding affects the window alone; the object stays active in place and keeps its site.
HRESULT TOleServerObject::Show(BOOL show) {
  if (FInPlaceWindow) ShowWindow(FInPlaceWindow, show ? SW_SHOW : SW_HIDE);
  return S_OK;
}

HRESULT TOleServerObject::UIActivate(BOOL activate) {
  if (!activate) return UIDeactivate();
  // A view gets its site from CreateView or SetInPlaceSite, and one of them must come before this
  // call.
  if (!FInPlaceSite) return E_UNEXPECTED;
  return ActivateInPlace(true, FInPlaceSite.Get());
}

// Ends the activation but leaves the object alive for its remaining references. If it is not
// active, nothing happens and the result is S_OK.
HRESULT TOleServerObject::CloseView(DWORD) { return InPlaceDeactivate(); }

}  // namespace plat
