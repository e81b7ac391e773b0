// OLE objects in the rich edit control: the control's IRichEditOle, the
// client sites of its objects, objects read from RTF made live, and the
// drawing and saving of objects for the layout and the RTF writer.

#include "platform/richedit/RichOle.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "platform/gdi/GdiCairo.h"
#include "platform/richedit/RichEditControl.h"
#include "platform/system/AnsiStrings.h"

namespace plat {

// ---- Saving and drawing ---------------------------------------------------------------------
bool SaveRichObject(const RichObject& obj, UnicodeString& className, std::string& bytes) {
  // An object that is not live yet, read from RTF but not loaded, is saved by passing its stored
  // bytes and class name straight through. With no bytes either there is nothing to save, and the
  // outputs stay untouched.
  if (!obj.Object) {
    if (obj.Data.empty()) return false;
    className = obj.ClassName;
    bytes = obj.Data;
    return true;
  }
  // A live object writes itself into a compound file built in memory, whose raw bytes become the
  // result.
  auto ps = Query<IPersistStorage>(obj.Object);
  if (!ps) return false;
  ILockBytes* lb = nullptr;
  // TRUE_ ties the memory block to the lock bytes, which free it on their last release. The handle
  // fetched further down is therefore only borrowed, and its contents are copied out before lbRef
  // goes.
  if (FAILED(CreateILockBytesOnHGlobal(nullptr, TRUE_, &lb))) return false;
  auto lbRef = TakeRef(lb);
  IStorage* stg = nullptr;
  if (FAILED(StgCreateDocfileOnILockBytes(lb, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, &stg)))
    return false;
  auto stgRef = TakeRef(stg);
  // FALSE_ says this storage is not the one the object was loaded from, so it writes itself out in
  // full. SaveCompleted has to follow even a failed save, because the object may not write to its
  // storage again until it is called.
  HRESULT hr = OleSave(ps.Get(), stg, FALSE_);
  ps->SaveCompleted(nullptr);
  if (FAILED(hr) || FAILED(stg->Commit(STGC_DEFAULT))) return false;
  HGLOBAL h = nullptr;
  GetHGlobalFromILockBytes(lb, &h);
  bytes.assign(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
  GlobalUnlock(h);
  char16_t* progId = nullptr;
  CLSID clsid;
  // The class is saved by its ProgID; a class without a registered one gets an empty name, and the
  // save still succeeds.
  obj.Object->GetUserClassID(&clsid);
  className = SUCCEEDED(ProgIDFromCLSID(clsid, &progId)) ? TakeTaskStr(progId) : UnicodeString();
  return true;
}

namespace {

// Object sizes are in HIMETRIC, 2540 to the inch, so at 96 pixels per inch 2540 gives 96 and 1270
// gives 48. A tiny or zero size still gives 1, which keeps the size above zero for RenderObject.
int HimToPx(LONG v) { return std::max(1, MulDiv(v, GetScreenPixelsPerInch(), 2540)); }

// The object drawn on an image of w x h pixels (nil when it cannot draw).
cairo_surface_t* RenderObject(const RichObject& obj, int w, int h) {
  // Objects not loaded yet and sizes outside 1 to 4096 pixels give no image, so both callers have
  // to handle null. A returned surface belongs to the caller, who destroys it.
  if (!obj.Object || w <= 0 || h <= 0 || w > 4096 || h > 4096) return nullptr;
  HDC dc = CreateImageDC(w, h, CAIRO_FORMAT_RGB24);
  if (!dc) return nullptr;
  RECT r(0, 0, w, h);
  // The image has no alpha channel, so parts the object leaves unpainted show this white ground.
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &r, white);
  DeleteObject(white);
  OleDraw(obj.Object.Get(), obj.Aspect, dc, &r);
  cairo_surface_t* s = GetDCSurface(dc);
  // The picture is copied to a surface of its own because the DC is deleted before returning. The
  // flush completes pending drawing on the source before it is read.
  cairo_surface_t* copy = nullptr;
  if (s) {
    cairo_surface_flush(s);
    copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* c = cairo_create(copy);
    cairo_set_source_surface(c, s, 0, 0);
    cairo_paint(c);
    cairo_destroy(c);
  }
  DeleteDC(dc);
  return copy;
}

}  // namespace

// Takes a PNG snapshot of a live object at screen resolution. Null means RenderObject gave no
// image, for example because the object is not loaded.
std::shared_ptr<RichPicture> RichObjectPicture(const RichObject& obj) {
  int w = HimToPx(obj.Size.cx), h = HimToPx(obj.Size.cy);
  cairo_surface_t* img = RenderObject(obj, w, h);
  if (!img) return nullptr;
  auto pic = std::make_shared<RichPicture>();
  pic->Kind = RichPicture::pkPng;
  // Cairo hands over the PNG in pieces, and the callback appends each one to the string passed as
  // its closure.
  cairo_surface_write_to_png_stream(
      img,
      [](void* c, const unsigned char* data, unsigned int len) {
        static_cast<std::string*>(c)->append(reinterpret_cast<const char*>(data), len);
        return CAIRO_STATUS_SUCCESS;
      },
      &pic->Data);
  cairo_surface_destroy(img);
  pic->Width = w;
  pic->Height = h;
  // The goal size is in twips, 1440 to the inch, and does not depend on the screen: 1270 HIMETRIC
  // becomes 720 twips, half an inch.
  pic->GoalWidth = MulDiv(obj.Size.cx, 1440, 2540);
  pic->GoalHeight = MulDiv(obj.Size.cy, 1440, 2540);
  return pic;
}

void DrawRichObject(cairo_t* cr, const RichObject& obj, double x, double y, double w, double h) {
  // The object is rendered at whole pixels and then stretched to the exact size. A width of 100.4
  // renders 100 pixels wide and is scaled by 1.004, so the picture fills the space the layout gave
  // it.
  int pw = std::max(1, int(w + 0.5)), ph = std::max(1, int(h + 0.5));
  cairo_surface_t* img = RenderObject(obj, pw, ph);
  cairo_save(cr);
  if (img) {
    // Translation comes before scaling so that x and y are not scaled themselves.
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / pw, h / ph);
    cairo_set_source_surface(cr, img, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(img);
  } else {
    // Without an image a grey frame marks the object's place. The half-pixel inset puts the
    // one-unit line on pixel centres when the context is unscaled, and w - 1 keeps it inside the
    // box.
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

// ---- Client sites ------------------------------------------------------------------------------
// The site of one object: saves it, passes in-place activation to the
// container's callback and repaints the control when the view changes.
class RichObjectSite : public TInterfacedObject, public IOleClientSite, public IOleInPlaceSite, public IAdviseSink {
 public:
  // The control is not owned. The object or a client may keep the site alive after the window is
  // gone, so the control's destructor calls Detach and the methods test FControl before using it.
  explicit RichObjectSite(RichEditControl* c) : FControl(c) {}
  void Detach() { FControl = nullptr; }
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if (!obj) return E_POINTER;
    if (AnswerInterface<IOleClientSite>(this, iid, obj) || AnswerInterface<IOleInPlaceSite>(this, iid, obj) ||
        AnswerInterface<IAdviseSink>(this, iid, obj))
      return S_OK;
    // IOleWindow is the base of IOleInPlaceSite and has its own identifier, so it needs its own
    // answer. It is reached through the IOleInPlaceSite base, whose table holds its methods.
    if (iid == IOleWindow::IID) {
      IOleWindow* w = static_cast<IOleInPlaceSite*>(this);
      w->_AddRef();
      *obj = w;
      return S_OK;
    }
    return TInterfacedObject::QueryInterface(iid, obj);
  }
  HRESULT SaveObject() override { return S_OK; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker** mk) override {
    if (mk) *mk = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetContainer(IInterface** c) override {
    if (c) *c = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override {
    Repaint();
    return S_OK;
  }
  HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }
  // After Detach there is no window to give, and the call fails with a null handle.
  HRESULT GetWindow(HWND* w) override {
    if (!w) return E_POINTER;
    *w = FControl ? FControl->H : nullptr;
    return *w ? S_OK : E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }
  // In-place activation needs the container's callback, which supplies the frame in
  // GetWindowContext. S_FALSE refuses it without being an error.
  HRESULT CanInPlaceActivate() override { return FControl && FControl->OleCallback ? S_OK : S_FALSE; }
  HRESULT OnInPlaceActivate() override { return S_OK; }
  // The container hides its own toolbars and menus while the object's are up; OnUIDeactivate asks
  // for them back.
  HRESULT OnUIActivate() override {
    if (FControl && FControl->OleCallback) FControl->OleCallback->ShowContainerUI(FALSE_);
    return S_OK;
  }
  HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, RECT* pos, RECT* clip,
                           OLEINPLACEFRAMEINFO* info) override {
    if (!frame || !doc || !pos || !clip || !info) return E_POINTER;
    *frame = nullptr;
    *doc = nullptr;
    // The interface outputs are already null here, so a caller seeing this failure has no stray
    // pointers to release.
    if (!FControl || !FControl->OleCallback) return E_FAIL;
    HRESULT hr = FControl->OleCallback->GetInPlaceContext(frame, doc, info);
    TRect r;
    GetClientRect(FControl->H, &r);
    *pos = r;
    *clip = r;
    return hr;
  }
  HRESULT Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT OnUIDeactivate(BOOL) override {
    if (FControl && FControl->OleCallback) FControl->OleCallback->ShowContainerUI(TRUE_);
    return S_OK;
  }
  HRESULT OnInPlaceDeactivate() override { return S_OK; }
  HRESULT DiscardUndoState() override { return S_OK; }
  HRESULT DeactivateAndUndo() override { return S_OK; }
  HRESULT OnPosRectChange(const RECT*) override { return S_OK; }
  // New data only marks the document modified. The repaint comes separately through OnViewChange,
  // which SetAdvise arranges when the object is connected.
  void OnDataChange(FORMATETC*, STGMEDIUM*) override {
    if (FControl) FControl->Modified = true;
  }
  void OnViewChange(DWORD, LONG) override { Repaint(); }
  void OnRename(IMoniker*) override {}
  void OnSave() override {}
  void OnClose() override { Repaint(); }

 private:
  void Repaint() {
    if (FControl) FControl->Invalidate();
  }
  RichEditControl* FControl;
};

// ---- IRichEditOle --------------------------------------------------------------------------------
class RichEditOle : public TInterfacedObject, public IRichEditOle {
 public:
  // Clients can hold this interface longer than the control lives, hence the unowned pointer and
  // Detach, as with the sites.
  explicit RichEditOle(RichEditControl* c) : FControl(c) {}
  void Detach() { FControl = nullptr; }
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if (!obj) return E_POINTER;
    if (AnswerInterface<IRichEditOle>(this, iid, obj)) return S_OK;
    return TInterfacedObject::QueryInterface(iid, obj);
  }
  // Each call makes a fresh site, since one site serves one object. The reference added here is
  // the caller's to release.
  HRESULT GetClientSite(IOleClientSite** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!FControl) return E_UNEXPECTED;
    auto* s = new RichObjectSite(FControl);
    IOleClientSite* site = s;
    site->_AddRef();
    *out = site;
    return S_OK;
  }
  // Objects are found by scanning the text, so an object's index is its rank by position and
  // shifts when objects before it are inserted or deleted.
  LONG GetObjectCount() override { return FControl ? LONG(FControl->ObjectPositions().size()) : 0; }
  LONG GetLinkCount() override {
    LONG n = 0;
    if (FControl)
      for (int cp : FControl->ObjectPositions()) n += Query<IOleLink>(Obj(cp)->Object) ? 1 : 0;
    return n;
  }
  HRESULT GetObject(LONG iob, REOBJECT* r, DWORD flags) override;
  HRESULT InsertObject(REOBJECT* r) override;
  HRESULT ConvertObject(LONG, const CLSID&, const char*) override { return E_NOTIMPL; }
  HRESULT ActivateAs(const CLSID&, const CLSID&) override { return E_NOTIMPL; }
  HRESULT SetHostNames(const char* app, const char* doc) override {
    if (!FControl) return E_UNEXPECTED;
    // The names are kept as well as passed on, because InsertObject gives them to objects inserted
    // later. A null name is stored as empty.
    FControl->HostApp = app ? app : "";
    FControl->HostDoc = doc ? doc : "";
    UnicodeString a = AnsiToUnicode(AnsiString(FControl->HostApp)), d = AnsiToUnicode(AnsiString(FControl->HostDoc));
    for (int cp : FControl->ObjectPositions())
      if (auto& o = Obj(cp)->Object) o->SetHostNames(a.c_str(), d.c_str());
    return S_OK;
  }
  HRESULT SetLinkAvailable(LONG, BOOL) override { return S_OK; }
  HRESULT SetDvaspect(LONG iob, DWORD aspect) override {
    // Find also returns -1 when the control is gone, so FControl needs no test of its own below.
    int cp = Find(iob);
    if (cp < 0) return E_INVALIDARG;
    RichObject* o = Obj(cp);
    o->Aspect = aspect;
    // The size follows the new aspect, an icon usually being smaller than the content. If the
    // object reports no extent, the old size stays.
    SIZEL s;
    if (auto view = Query<IViewObject2>(o->Object))
      if (SUCCEEDED(view->GetExtent(aspect, -1, nullptr, &s))) o->Size = s;
    // The paragraph is reported changed before the relayout, since the layout keeps a paragraph's
    // lines until the document says otherwise.
    FControl->Doc.NotifyParas(FControl->Doc.ParaOf(cp), FControl->Doc.ParaOf(cp));
    FControl->Relayout();
    FControl->Invalidate();
    return S_OK;
  }
  HRESULT HandsOffStorage(LONG) override { return S_OK; }
  HRESULT SaveCompleted(LONG, IStorage*) override { return S_OK; }
  HRESULT InPlaceDeactivate() override {
    if (!FControl) return E_UNEXPECTED;
    for (int cp : FControl->ObjectPositions())
      if (auto ip = Query<IOleInPlaceObject>(Obj(cp)->Object)) ip->InPlaceDeactivate();
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }
  HRESULT GetClipboardData(CHARRANGE*, DWORD, IDataObject** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT ImportDataObject(IDataObject* data, CLIPFORMAT cf, HGLOBAL pict) override;

 private:
  // Needs a live control and a position within the text. The result is null where the character
  // carries no object, and the document's format keeps ownership.
  RichObject* Obj(int cp) const { return FControl->Doc.CharFormatAt(cp).Object.get(); }
  // The position of object iob, or -1.
  int Find(LONG iob) const {
    // With objects at positions 3 and 10, index 1 gives 10 and index 2 gives -1. REO_IOB_SELECTION
    // gives 3 only when exactly the range 3 to 4 is selected; a wider selection counts as no
    // object.
    if (!FControl) return -1;
    auto list = FControl->ObjectPositions();
    if (iob == REO_IOB_SELECTION) {
      int a = FControl->SelMin(), b = FControl->SelMax();
      return b == a + 1 && std::find(list.begin(), list.end(), a) != list.end() ? a : -1;
    }
    return iob >= 0 && iob < LONG(list.size()) ? list[std::size_t(iob)] : -1;
  }
  HRESULT InsertTextData(IDataObject* data, CLIPFORMAT cf);
  RichEditControl* FControl;
};

HRESULT RichEditOle::GetObject(LONG iob, REOBJECT* r, DWORD flags) {
  if (!r) return E_INVALIDARG;
  if (!FControl) return E_UNEXPECTED;
  // With REO_IOB_USE_CP the caller names the character in r->cp, which is unchecked input until
  // the range test that follows.
  int cp = iob == REO_IOB_USE_CP ? r->cp : Find(iob);
  if (cp < 0 || cp >= FControl->Len() || !Obj(cp)) return E_INVALIDARG;
  RichObject* o = Obj(cp);
  r->cp = cp;
  r->clsid = o->Clsid;
  r->sizel = o->Size;
  r->dvaspect = o->Aspect;
  r->dwUser = o->User;
  r->dwFlags = o->Flags;
  // Selected and in-place active are worked out at each call instead of being stored; InsertObject
  // strips them from the flags it keeps.
  if (FControl->SelMin() == cp && FControl->SelMax() == cp + 1) r->dwFlags |= REO_SELECTED;
  if (auto ip = Query<IOleInPlaceObject>(o->Object)) {
    // An object counts as active in place when its window lies inside the control's window.
    HWND w = nullptr;
    if (SUCCEEDED(ip->GetWindow(&w)) && w && IsChild(FControl->H, w)) r->dwFlags |= REO_INPLACEACTIVE;
  }
  // All three pointers are cleared first, so those not asked for, or not present, come back null.
  // Each one returned carries a reference the caller must release.
  r->poleobj = nullptr;
  r->pstg = nullptr;
  r->polesite = nullptr;
  if ((flags & REO_GETOBJ_POLEOBJ) && o->Object) (r->poleobj = o->Object.Get())->_AddRef();
  if ((flags & REO_GETOBJ_PSTG) && o->Storage) (r->pstg = o->Storage.Get())->_AddRef();
  if ((flags & REO_GETOBJ_POLESITE) && o->Site) (r->polesite = o->Site.Get())->_AddRef();
  return S_OK;
}

HRESULT RichEditOle::InsertObject(REOBJECT* r) {
  if (!r || !r->poleobj) return E_INVALIDARG;
  if (!FControl) return E_UNEXPECTED;
  auto o = std::make_shared<RichObject>();
  // These hold references of their own, so the caller still releases the pointers it passed in.
  o->Object = TInterfaceRef<IOleObject>(r->poleobj);
  o->Storage = TInterfaceRef<IStorage>(r->pstg);
  o->Site = TInterfaceRef<IOleClientSite>(r->polesite);
  o->Clsid = r->clsid;
  o->Aspect = r->dvaspect ? r->dvaspect : DVASPECT_CONTENT;
  o->Flags = r->dwFlags & ~(REO_SELECTED | REO_INPLACEACTIVE | REO_OPEN);
  if (Query<IOleLink>(o->Object)) o->Flags |= REO_LINK;
  o->User = r->dwUser;
  o->Size = r->sizel;
  // The caller's size wins, then the extent the object reports, and last a square of 2540
  // HIMETRIC, one inch. A zero size would leave the object next to invisible.
  if (o->Size.cx <= 0 || o->Size.cy <= 0) {
    if (auto view = Query<IViewObject2>(o->Object)) view->GetExtent(o->Aspect, -1, nullptr, &o->Size);
  }
  if (o->Size.cx <= 0 || o->Size.cy <= 0) o->Size = SIZEL{2540, 2540};
  // REO_CP_SELECTION replaces the selection. Any other position is clamped to the text and
  // replaces nothing: 50 in a text of 20 characters inserts at 20.
  int a = r->cp == REO_CP_SELECTION ? FControl->SelMin() : std::clamp<int>(r->cp, 0, FControl->Len());
  int b = r->cp == REO_CP_SELECTION ? FControl->SelMax() : a;
  // The container is asked before the object is connected or the text changed, so a refusal leaves
  // both as they were. Any answer but S_OK refuses.
  if (FControl->OleCallback) {
    CLSID c = o->Clsid;
    if (FControl->OleCallback->QueryInsertObject(&c, o->Storage.Get(), a) != S_OK) return E_FAIL;
  }
  // The site is also the object's view sink when it offers IAdviseSink, as RichObjectSite does;
  // that is how a changed view repaints the control.
  if (o->Site) {
    o->Object->SetClientSite(o->Site.Get());
    if (auto sink = Query<IAdviseSink>(o->Site))
      if (auto view = Query<IViewObject2>(o->Object)) view->SetAdvise(o->Aspect, 0, sink.Get());
  }
  OleSetContainedObject(o->Object.Get(), TRUE_);
  UnicodeString app = AnsiToUnicode(AnsiString(FControl->HostApp)), doc = AnsiToUnicode(AnsiString(FControl->HostDoc));
  o->Object->SetHostNames(app.c_str(), doc.c_str());
  // In the text an object is a single kObjectChar whose character format holds it. It goes in
  // through Edit as a one-character fragment, like other content.
  RichDocument frag;
  RichCharFormat f = FControl->InsertionFormat();
  // The insertion format may come from a neighbouring picture, and the new character must stand
  // for the object alone.
  f.Picture.reset();
  f.Object = o;
  frag.AppendText(std::u16string_view(&kObjectChar, 1), frag.InternFormat(f));
  if (!FControl->Edit(a, b, frag, UID_UNKNOWN, false)) return E_FAIL;
  return S_OK;
}

HRESULT RichEditOle::InsertTextData(IDataObject* data, CLIPFORMAT cf) {
  FORMATETC fe{cf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m;
  HRESULT hr = data->GetData(&fe, &m);
  if (FAILED(hr)) return hr;
  // The source can answer with another medium than the one asked for; it still has to be released.
  if (m.tymed != TYMED_HGLOBAL) {
    ReleaseStgMedium(&m);
    return DV_E_FORMATETC;
  }
  std::size_t size = GlobalSize(m.hGlobal);
  const char* p = static_cast<const char*>(GlobalLock(m.hGlobal));
  UnicodeString text;
  if (cf == CF_UNICODETEXT) {
    // The block can be larger than the text and need not end in a zero, so the scan stops at
    // whichever comes first. A block of 10 bytes holds at most 5 UTF-16 units.
    std::size_t n = 0;
    const auto* u = reinterpret_cast<const char16_t*>(p);
    while (n < size / 2 && u[n]) ++n;
    text.assign(u, n);
  } else {
    std::size_t n = 0;
    while (n < size && p[n]) ++n;
    text = AnsiToUnicode(AnsiString(p, n));
  }
  GlobalUnlock(m.hGlobal);
  ReleaseStgMedium(&m);
  // The text was copied out above, so releasing the medium first does no harm. It replaces the
  // selection as a paste.
  return FControl->EditText(FControl->SelMin(), FControl->SelMax(), text, UID_PASTE, true) ? S_OK : E_FAIL;
}

HRESULT RichEditOle::ImportDataObject(IDataObject* data, CLIPFORMAT cf, HGLOBAL pict) {
  if (!data) return E_INVALIDARG;
  if (!FControl) return E_UNEXPECTED;
  // Plain text is handled first and needs no callback. Format 0 leaves the choice open and is
  // taken as an embedded object, which cannot be made without the container's storage.
  if (cf == CF_TEXT || cf == CF_UNICODETEXT) return InsertTextData(data, cf);
  if (cf == 0 || cf == CF_EMBEDDEDOBJECT()) {
    IStorage* stg = nullptr;
    HRESULT hr = FControl->OleCallback ? FControl->OleCallback->GetNewStorage(&stg) : E_FAIL;
    if (FAILED(hr) || !stg) return FAILED(hr) ? hr : E_FAIL;
    // This and the two references below are dropped on return, whatever the outcome; after a
    // successful insert the document's object holds its own.
    auto stgRef = TakeRef(stg);
    IOleClientSite* site = nullptr;
    GetClientSite(&site);
    auto siteRef = TakeRef(site);
    IOleObject* obj = nullptr;
    hr = OleCreateFromData(data, IOleObject::IID, OLERENDER_DRAW, nullptr, site, stg,
                           reinterpret_cast<void**>(&obj));
    if (FAILED(hr)) return hr;
    auto objRef = TakeRef(obj);
    REOBJECT r;
    obj->GetUserClassID(&r.clsid);
    r.poleobj = obj;
    r.pstg = stg;
    r.polesite = site;
    r.dvaspect = pict ? DVASPECT_ICON : DVASPECT_CONTENT;
    // A picture passed in is the icon to show, so it goes into the object's cache under the icon
    // aspect. FALSE_ leaves the handle with the caller.
    if (pict) {
      if (auto cache = Query<IOleCache>(obj)) {
        FORMATETC fe{CF_METAFILEPICT, nullptr, DVASPECT_ICON, -1, TYMED_MFPICT};
        STGMEDIUM m;
        m.tymed = TYMED_MFPICT;
        m.hGlobal = pict;
        cache->SetData(&fe, &m, FALSE_);
      }
    }
    return InsertObject(&r);
  }
  // Rich text in either of its formats goes through the control's own paste.
  UnicodeString name = GetClipboardFormatName(cf);
  if (name == u"Rich Text Format" || name == u"Rich Text Format Without Objects") {
    FORMATETC fe{cf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m;
    HRESULT hr = data->GetData(&fe, &m);
    if (FAILED(hr)) return hr;
    std::size_t size = GlobalSize(m.hGlobal);
    // The whole block is copied, and zeros at its end, from a terminator or from rounding of the
    // block size, are trimmed below before parsing.
    std::string rtf(static_cast<const char*>(GlobalLock(m.hGlobal)), size);
    GlobalUnlock(m.hGlobal);
    ReleaseStgMedium(&m);
    while (!rtf.empty() && rtf.back() == 0) rtf.pop_back();
    struct Src {
      std::string* s;
      std::size_t pos;
    } src{&rtf, 0};
    EDITSTREAM es;
    es.dwCookie = reinterpret_cast<DWORD_PTR>(&src);
    es.pfnCallback = [](DWORD_PTR cookie, BYTE* buf, LONG cb, LONG* got) -> DWORD {
      auto* s = reinterpret_cast<Src*>(cookie);
      // Each call hands over what fits and moves on: 10 bytes read 4 at a time come as 4, 4, 2 and
      // then 0, which marks the end. pos never passes the size, so the subtraction cannot wrap.
      LONG n = LONG(std::min<std::size_t>(std::size_t(cb), s->s->size() - s->pos));
      std::memcpy(buf, s->s->data() + s->pos, std::size_t(n));
      s->pos += std::size_t(n);
      *got = n;
      return 0;
    };
    // SFF_SELECTION makes the RTF replace the selection instead of the whole document. src and rtf
    // need to live only for this call.
    FControl->StreamIn(SF_RTF | SFF_SELECTION, &es);
    return es.dwError ? E_FAIL : S_OK;
  }
  return DV_E_FORMATETC;
}

// ---- The control's side ------------------------------------------------------------------------------
RichEditControl::~RichEditControl() {
  // A client may still hold the interface, so it is cut loose first; later calls that need the
  // control then fail or report nothing.
  if (auto* ole = dynamic_cast<RichEditOle*>(OleIntf.Get())) ole->Detach();
  // The objects' sites outlive the window only as dead sites.
  for (int cp : ObjectPositions()) {
    // ObjectPositions lists only characters with an object, so o is not null. The site may be one
    // a client supplied to InsertObject; the cast then gives null and it is left alone.
    RichObject* o = Doc.CharFormatAt(cp).Object.get();
    if (auto* site = dynamic_cast<RichObjectSite*>(o->Site.Get())) site->Detach();
  }
}

// Walks the whole text, so the cost grows with its length. Positions come out in ascending order,
// which Find relies on for its indexes.
std::vector<int> RichEditControl::ObjectPositions() const {
  std::vector<int> r;
  for (int i = 0; i < Len(); ++i)
    if (Doc.CharAt(i) == kObjectChar && Doc.CharFormatAt(i).Object) r.push_back(i);
  return r;
}

LRESULT RichEditControl::OleMessages(UINT msg, WPARAM, LPARAM lp, bool& handled) {
  handled = true;
  if (msg == EM_SETOLECALLBACK) {
    OleCallback = TInterfaceRef<IRichEditOleCallback>(reinterpret_cast<IRichEditOleCallback*>(lp));
    // Objects read from RTF before the callback was set could not be loaded for lack of storage,
    // so they are loaded now. A null lp just removes the callback.
    if (OleCallback) RealizeObjects(0, Len());
    return 1;
  }
  // EM_GETOLEINTERFACE: the interface with a reference for the caller.
  if (!lp) return 0;
  // Made on first use and then shared, so every request returns the same interface.
  if (!OleIntf) OleIntf = TInterfaceRef<IRichEditOle>(new RichEditOle(this));
  IRichEditOle* p = OleIntf.Get();
  p->_AddRef();
  *reinterpret_cast<IRichEditOle**>(lp) = p;
  return 1;
}

void RichEditControl::RealizeObjects(int a, int b) {
  // Loads the objects in [a, b) that exist only as bytes. Each failure below skips just that
  // object and keeps its Data, so it can still be saved and a later call can try again.
  if (!OleCallback) return;
  for (int i = std::max(0, a); i < std::min(b, Len()); ++i) {
    if (Doc.CharAt(i) != kObjectChar) continue;
    RichObject* o = Doc.CharFormatAt(i).Object.get();
    // Objects already live are passed over, so calling this again for the same range loads nothing
    // twice.
    if (!o || o->Object || o->Data.empty()) continue;
    IStorage* stg = nullptr;
    if (FAILED(OleCallback->GetNewStorage(&stg)) || !stg) continue;
    auto stgRef = TakeRef(stg);
    // The compound file read from RTF, copied into the new storage.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, o->Data.size());
    if (!h) continue;
    std::memcpy(GlobalLock(h), o->Data.data(), o->Data.size());
    GlobalUnlock(h);
    ILockBytes* lb = nullptr;
    // Once this succeeds the lock bytes own the block and free it with their last release; only on
    // failure must it be freed here.
    if (FAILED(CreateILockBytesOnHGlobal(h, TRUE_, &lb))) {
      GlobalFree(h);
      continue;
    }
    auto lbRef = TakeRef(lb);
    IStorage* src = nullptr;
    if (FAILED(StgOpenStorageOnILockBytes(lb, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &src))) continue;
    auto srcRef = TakeRef(src);
    // The object is loaded from the container's storage, not from the temporary copy, because it
    // keeps using that storage while the copy goes at the end of this pass.
    if (FAILED(src->CopyTo(0, nullptr, nullptr, stg))) continue;
    if (!OleIntf) OleIntf = TInterfaceRef<IRichEditOle>(new RichEditOle(this));
    IOleClientSite* site = nullptr;
    OleIntf->GetClientSite(&site);
    auto siteRef = TakeRef(site);
    IOleObject* obj = nullptr;
    if (FAILED(OleLoad(stg, IOleObject::IID, site, reinterpret_cast<void**>(&obj)))) continue;
    // The stored object is changed only from here on, after the last step that can skip it.
    // TakeRef adopts the reference OleLoad returned.
    o->Object = TakeRef(obj);
    o->Storage = stgRef;
    o->Site = siteRef;
    o->Object->GetUserClassID(&o->Clsid);
    if (auto sink = Query<IAdviseSink>(site))
      if (auto view = Query<IViewObject2>(o->Object)) view->SetAdvise(o->Aspect, 0, sink.Get());
    OleSetContainedObject(o->Object.Get(), TRUE_);
    // The live object is now the source: SaveRichObject asks it for its bytes, and the copy from
    // the RTF would go stale with the first change.
    o->Data.clear();
  }
}

}  // namespace plat
