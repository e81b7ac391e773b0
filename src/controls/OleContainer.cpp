/*
 * Hosts one OLE object in a control: creates it in memory storage, draws it from its cached view,
 * runs its verbs and acts as its client site. Every way of creating goes through
 * CreateObjectFromInfo, which drops the old object, makes the new one, connects the notifications
 * and sets the aspect and size. DestroyObject undoes this in an order that keeps the object from
 * calling back into a half-cleared container. During in-place activation the object calls the site
 * methods here, and a separate reference-counted frame object lends it border space. FOleObject
 * being null means the container is empty.
 */
#include "controls/OleContainer.h"
#include "controls/Package.h"
#include "controls/VeltControlsPublished.h"

#include <algorithm>

#include "platform/classes/Filer.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"

namespace velt {

using namespace plat;

namespace {
constexpr UINT CM_UIDEACTIVATE = 45098;

// Packs a verb into a list item's object pointer: the number in the low 16 bits, its menu flags
// above. Verb 2 with flags 1 becomes 00010002h. VerbOf takes the low half back with its sign, so
// FFFFh reads as -1.
TObject* PackVerb(LONG verb, DWORD flags) {
  return reinterpret_cast<TObject*>(static_cast<std::uintptr_t>((static_cast<DWORD>(verb) & 0xFFFF) | flags << 16));
}
int VerbOf(TObject* o) { return static_cast<std::int16_t>(reinterpret_cast<std::uintptr_t>(o) & 0xFFFF); }
}  // namespace

// ---- Frame object -------------------------------------------------------------------------
TNewOleForm::TNewOleForm(TCustomOleContainer* Form) : FForm(Form) {}

HRESULT TNewOleForm::QueryInterface(const TGUID& iid, void** obj) {
  if (!obj) return E_POINTER;
  if (AnswerInterface<IOleInPlaceFrame>(this, iid, obj) || AnswerInterface<IOleInPlaceUIWindow>(this, iid, obj))
    return S_OK;
  // IOleWindow is a base of the frame interface, so the frame pointer answers for it, with a
  // reference of its own for the caller.
  if (iid == IOleWindow::IID) {
    IOleWindow* w = static_cast<IOleInPlaceFrame*>(this);
    w->_AddRef();
    *obj = w;
    return S_OK;
  }
  return TInterfacedObject::QueryInterface(iid, obj);
}

HRESULT TNewOleForm::GetWindow(HWND* Wnd) {
  if (!Wnd) return E_POINTER;
  *Wnd = FForm ? FForm->GetHandle() : nullptr;
  return *Wnd ? S_OK : E_FAIL;
}

bool TNewOleForm::IsSpacer(TControl* Control) const {
  for (auto* s : FSpacers)
    if (s == Control) return true;
  return false;
}

// A visible control on one of the four edges that answers the message 0xB032 with non-zero.
// SetBorderSpace hides such controls while the object has its own tools there.
bool TNewOleForm::IsToolControl(TControl* Control) const {
  TAlign a = Control->GetAlign();
  return Control->GetVisible() && (a == alTop || a == alBottom || a == alLeft || a == alRight) &&
         Control->Perform(0xB032, 0, 0) != 0;
}

// Starts from the client area and takes off the visible controls aligned to its edges: 300 x 200
// with a 25-pixel top control gives (0, 25, 300, 200). Spacers and tool controls are not taken
// off, since that room is the object's to use.
HRESULT TNewOleForm::GetBorder(RECT* Rect) {
  if (!Rect || !FForm) return E_INVALIDARG;
  TRect r = FForm->GetClientRect();
  for (int i = 0; i < FForm->GetControlCount(); ++i) {
    TControl* c = FForm->GetControl(i);
    if (!c->GetVisible() || IsSpacer(c) || IsToolControl(c)) continue;
    switch (c->GetAlign()) {
      case alTop: r.Top += c->GetHeight(); break;
      case alBottom: r.Bottom -= c->GetHeight(); break;
      case alLeft: r.Left += c->GetWidth(); break;
      case alRight: r.Right -= c->GetWidth(); break;
      default: break;
    }
  }
  *Rect = r;
  return S_OK;
}

HRESULT TNewOleForm::RequestBorderSpace(const BORDERWIDTHS* Widths) {
  if (!Widths || !FForm) return S_OK;
  // Asking for no space is granted at once. Otherwise there must be a visible client-aligned
  // child, which can shrink to yield the room.
  bool asked = Widths->Left || Widths->Top || Widths->Right || Widths->Bottom;
  if (!asked) return S_OK;
  for (int i = 0; i < FForm->GetControlCount(); ++i) {
    TControl* c = FForm->GetControl(i);
    if (c->GetVisible() && c->GetAlign() == alClient) return S_OK;
  }
  return INPLACE_E_NOTOOLSPACE;
}

HRESULT TNewOleForm::SetBorderSpace(const BORDERWIDTHS* Widths) {
  if (!Widths) return S_OK;
  HRESULT hr = RequestBorderSpace(Widths);
  if (hr != S_OK) return hr;
  // Alignment is held until all sides are set, so the children are laid out once.
  FForm->DisableAlign();
  for (int i = 0; i < FForm->GetControlCount(); ++i) {
    TControl* c = FForm->GetControl(i);
    // Only visible controls pass the test, so a second call does not list a control that is
    // already hidden twice.
    if (IsToolControl(c)) {
      c->SetVisible(false);
      FHiddenControls.push_back(c);
    }
  }
  const int sides[4] = {Widths->Left, Widths->Top, Widths->Right, Widths->Bottom};
  const TAlign aligns[4] = {alLeft, alTop, alRight, alBottom};
  for (int side = 0; side < 4; ++side) {
    if (sides[side] <= 0) continue;
    if (!FSpacers[side]) {
      auto* s = new TPanel(FForm);
      s->SetBevelOuter(bvNone);
      bool horizontal = side == 0 || side == 2;
      // Controls on the same edge are ordered by position, so a start far outside places the
      // spacer at the outer edge.
      s->SetBounds(horizontal ? (side == 0 ? -10000 : 10000) : 0, horizontal ? 0 : (side == 1 ? -10000 : 10000),
                   10, 10);
      s->SetParent(FForm);
      s->SetAlign(aligns[side]);
      FSpacers[side] = s;
    }
    if (side == 0 || side == 2)
      FSpacers[side]->SetWidth(sides[side]);
    else
      FSpacers[side]->SetHeight(sides[side]);
  }
  FForm->EnableAlign();
  return S_OK;
}

void TNewOleForm::ClearBorderSpace() {
  if (!FForm) return;
  FForm->DisableAlign();
  for (auto*& s : FSpacers) {
    // The pointers are cleared as the spacers go, so the next SetBorderSpace makes new ones. Only
    // the controls hidden by SetBorderSpace are shown again.
    delete s;
    s = nullptr;
  }
  for (auto* c : FHiddenControls) c->SetVisible(true);
  FHiddenControls.clear();
  FForm->EnableAlign();
}

HRESULT TNewOleForm::SetActiveObject(IOleInPlaceActiveObject* Object, const char16_t*) {
  FActiveObject = TInterfaceRef<IOleInPlaceActiveObject>(Object);
  if (Object && FForm) {
    // Remembering the size here makes OnResize report to the object only when the client area has
    // really changed since.
    FSaveWidth = FForm->GetClientWidth();
    FSaveHeight = FForm->GetClientHeight();
  }
  return S_OK;
}

HRESULT TNewOleForm::SetStatusText(const char16_t* Text) {
  if (FForm) FForm->SetHint(Text ? Text : u"");
  return S_OK;
}

void TNewOleForm::AddContainer(TCustomOleContainer* Container) {
  if (std::find(FContainers.begin(), FContainers.end(), Container) == FContainers.end())
    FContainers.push_back(Container);
}

void TNewOleForm::RemoveContainer(TCustomOleContainer* Container) {
  FContainers.erase(std::remove(FContainers.begin(), FContainers.end(), Container), FContainers.end());
  // The object may hold its reference to the frame longer than the container lives, so the frame
  // must forget it. The border space goes first because clearing it needs FForm.
  if (Container == FForm) {
    ClearBorderSpace();
    FForm = nullptr;
  }
}

void TNewOleForm::OnResize() {
  if (!FActiveObject || !FForm) return;
  if (FForm->GetClientWidth() == FSaveWidth && FForm->GetClientHeight() == FSaveHeight) return;
  RECT r;
  GetBorder(&r);
  FActiveObject->ResizeBorder(&r, this, TRUE_);
  FSaveWidth = FForm->GetClientWidth();
  FSaveHeight = FForm->GetClientHeight();
}

void TNewOleForm::OnDestroy() {
  // Works on a copy, since DestroyObject calls RemoveContainer, which erases from FContainers.
  auto list = FContainers;
  for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)->DestroyObject();
}

// ---- Construction --------------------------------------------------------------------------
TCustomOleContainer::TCustomOleContainer(TComponent* AOwner) : TCustomControl(AOwner) {
  StartLibrary();  // OLE and the clipboard formats come with the library's units
  RegisterVeltControlClasses();
  ControlStyle() = TControlStyle{csClickEvents, csSetCaption, csOpaque, csDoubleClicks};
  if (!NewStyleControls) ControlStyle() << csFramed;
  SetBounds(GetLeft(), GetTop(), 121, 121);
  SetTabStop(true);
  SetParentColor(false);
}

TCustomOleContainer::~TCustomOleContainer() {
  DestroyObject();
  // The form keeps a plain pointer to its active OLE control, which would otherwise point at a
  // freed container.
  if (TCustomForm* form = GetParentForm(this))
    if (form->GetActiveOleControl() == this) form->SetActiveOleControl(nullptr);
  // The menu is made without an owner, so nothing else frees it.
  delete FPopupVerbMenu;
  FPopupVerbMenu = nullptr;
}

void TCustomOleContainer::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Keeps the container from painting over the object's child window. The redraw styles are taken
  // out because WMSize does the invalidating itself and leaves it out under an active document.
  Params.Style |= WS_CLIPCHILDREN;
  Params.WindowClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomOleContainer::DefineProperties(TFiler* Filer) {
  TCustomControl::DefineProperties(Filer);
  // The last argument has the data written only when there is an object, so an empty container
  // stores none.
  Filer->DefineBinaryProperty(
      u"Data", [this](TStream* s) { LoadFromStream(s); }, [this](TStream* s) { SaveToStream(s); },
      static_cast<bool>(FOleObject));
}

// ---- Creating the object ----------------------------------------------------------------------
void TCustomOleContainer::CreateStorage() {
  // The storage is a compound file in a global memory block that grows as needed and is freed with
  // its last reference. FLockBytes is kept as well because GetObjectDataSize measures the block
  // through it.
  ILockBytes* lb = nullptr;
  OleCheck(CreateILockBytesOnHGlobal(nullptr, TRUE_, &lb));
  FLockBytes = TakeRef(lb);
  IStorage* stg = nullptr;
  OleCheck(StgCreateDocfileOnILockBytes(lb, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, &stg));
  FStorage = TakeRef(stg);
}

void TCustomOleContainer::CreateObject(const UnicodeString& OleClassName, bool Iconic) {
  TCreateInfo info;
  info.CreateType = ctNewObject;
  info.ShowAsIcon = Iconic;
  // The class is looked up before the old object is dropped, so an unknown name raises an error
  // and leaves the container as it was.
  OleCheck(CLSIDFromProgID(OleClassName.c_str(), &info.ClassID));
  CreateObjectFromInfo(info);
}

void TCustomOleContainer::CreateObjectFromFile(const UnicodeString& FileName, bool Iconic) {
  TCreateInfo info;
  info.CreateType = ctFromFile;
  info.ShowAsIcon = Iconic;
  info.FileName = FileName;
  CreateObjectFromInfo(info);
}

void TCustomOleContainer::CreateLinkToFile(const UnicodeString& FileName, bool Iconic) {
  TCreateInfo info;
  info.CreateType = ctLinkToFile;
  info.ShowAsIcon = Iconic;
  info.FileName = FileName;
  CreateObjectFromInfo(info);
}

void TCustomOleContainer::CreateObjectFromInfo(const TCreateInfo& Info) {
  // From here on a failure leaves the container empty: the old object is gone, and the handler
  // below releases the new storage before the exception goes on.
  DestroyObject();
  try {
    CreateStorage();
    IOleObject* obj = nullptr;
    void** out = reinterpret_cast<void**>(&obj);
    IOleClientSite* site = this;
    switch (Info.CreateType) {
      case ctNewObject:
        OleCheck(OleCreate(Info.ClassID, IOleObject::IID, OLERENDER_DRAW, nullptr, site, FStorage.Get(), out));
        break;
      case ctFromFile:
        // The class identifier is reserved in this call and has to be the null one.
        OleCheck(OleCreateFromFile(CLSID{}, Info.FileName.c_str(), IOleObject::IID, OLERENDER_DRAW, nullptr, site,
                                   FStorage.Get(), out));
        break;
      case ctLinkToFile:
        OleCheck(OleCreateLinkToFile(Info.FileName.c_str(), IOleObject::IID, OLERENDER_DRAW, nullptr, site,
                                     FStorage.Get(), out));
        break;
      case ctFromData:
        OleCheck(OleCreateFromData(Info.DataObject.Get(), IOleObject::IID, OLERENDER_DRAW, nullptr, site,
                                   FStorage.Get(), out));
        break;
      case ctLinkFromData:
        OleCheck(OleCreateLinkFromData(Info.DataObject.Get(), IOleObject::IID, OLERENDER_DRAW, nullptr, site,
                                       FStorage.Get(), out));
        break;
    }
    FOleObject = TakeRef(obj);
  } catch (...) {
    FStorage.Reset();
    FLockBytes.Reset();
    throw;
  }
  // A new object is cached for its content aspect. SetDrawAspect compares against this value to
  // decide whether the cache must be rebuilt for an icon.
  FDrawAspect = DVASPECT_CONTENT;
  InitObject();
  // OLE measures in hundredths of a millimetre: at 96 pixels an inch, 96 pixels are 2540 units.
  // The result of SetExtent is not checked, as UpdateView asks for the real size afterwards.
  TPoint him = PixelsToHimetric(TPoint(GetClientWidth(), GetClientHeight()));
  SIZEL ext{him.X, him.Y};
  FOleObject->SetExtent(DVASPECT_CONTENT, &ext);
  SetDrawAspect(Info.ShowAsIcon, Info.IconMetaPict);
  UpdateView();
}

void TCustomOleContainer::InitObject() {
  if (!FOleForm) {
    FOleForm = new TNewOleForm(this);
    // FOleForm is a plain pointer to the frame; this reference is what keeps it alive on the
    // container's side.
    FFrameRef = TInterfaceRef<IOleInPlaceFrame>(FOleForm);
  }
  FOleForm->AddContainer(this);
  if (auto view = Query<IViewObject2>(FOleObject)) view->SetAdvise(DVASPECT_CONTENT | DVASPECT_ICON, 0, this);
  UnicodeString title = Application ? Application->GetTitle() : UnicodeString();
  FOleObject->SetHostNames(GetCaption().c_str(), title.c_str());
  OleSetContainedObject(FOleObject.Get(), TRUE_);
  if (auto data = Query<IDataObject>(FOleObject)) {
    // Zero and minus one act as wildcards here, so a change in any format is reported. ADVF_NODATA
    // leaves the data itself out, as OnDataChange only marks the container modified.
    FORMATETC fe{0, nullptr, static_cast<DWORD>(-1), -1, static_cast<DWORD>(-1)};
    data->DAdvise(&fe, ADVF_NODATA, this, &FDataConnection);
  }
}

void TCustomOleContainer::DestroyObject() {
  if (!FOleObject) return;
  // The local reference keeps the object alive through the calls below, whatever they cause the
  // container to release. The notifications are disconnected before Close, so closing does not
  // report changes to a container being emptied, and clearing the site ends the object's link to
  // it.
  auto obj = FOleObject;
  if (auto view = Query<IViewObject2>(obj)) view->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
  if (FDataConnection) {
    if (auto data = Query<IDataObject>(obj)) data->DUnadvise(FDataConnection);
    FDataConnection = 0;
  }
  obj->Close(OLECLOSE_NOSAVE);
  obj->SetClientSite(nullptr);
  Invalidate();
  Changed();
  FDocView.Reset();
  FOleObject.Reset();
  FOleInPlaceObject.Reset();
  FOleInPlaceActiveObject.Reset();
  FStorage.Reset();
  FLockBytes.Reset();
  FObjectVerbs.reset();
  FObjectOpen = FUIActive = FDocObj = false;
  // The frame has to drop this container before FFrameRef is released, as that may free the frame.
  if (FOleForm) FOleForm->RemoveContainer(this);
  FOleForm = nullptr;
  FFrameRef.Reset();
}

void TCustomOleContainer::CheckObject() const {
  if (!FOleObject) throw EOleError(SEmptyContainer);
}

// ---- Verbs ---------------------------------------------------------------------------------------
void TCustomOleContainer::UpdateVerbs() {
  FObjectVerbs = std::make_unique<TStringList>();
  IEnumOLEVERB* e = nullptr;
  if (FAILED(FOleObject->EnumVerbs(&e)) || !e) return;
  auto ref = TakeRef(e);
  OLEVERB v;
  while (e->Next(1, &v, nullptr) == S_OK) {
    // The name is taken before the test, so the string is also released for the verb that ends the
    // loop. Reading stops at the first verb that is negative or not meant for a container's menu.
    UnicodeString name = TakeTaskStr(v.lpszVerbName);
    if (v.lVerb < 0 || !(v.grfAttribs & OLEVERBATTRIB_ONCONTAINERMENU)) break;
    FObjectVerbs->AddObject(name, PackVerb(v.lVerb, v.fuFlags));
  }
}

TStrings* TCustomOleContainer::GetObjectVerbs() {
  CheckObject();
  // The list is read once for an object and kept until DestroyObject. When the object offers no
  // verbs it is empty but not null, so the object is not asked again.
  if (!FObjectVerbs) UpdateVerbs();
  return FObjectVerbs.get();
}

int TCustomOleContainer::GetPrimaryVerb() {
  TStrings* verbs = GetObjectVerbs();
  for (int i = 0; i < verbs->GetCount(); ++i)
    if (VerbOf(verbs->GetObject(i)) == 0) return i;
  return 0;
}

void TCustomOleContainer::DoVerb(int Verb) {
  CheckObject();
  // A positive Verb is a position in ObjectVerbs and is turned into the number packed there: if
  // item 1 holds verb 2, DoVerb(1) runs 2. Zero and negative values are OLE verb numbers already,
  // apart from ovPrimary, which becomes 0.
  if (Verb > 0) {
    TStrings* verbs = GetObjectVerbs();
    if (Verb >= verbs->GetCount()) throw EOleError(SInvalidVerb);
    Verb = VerbOf(verbs->GetObject(Verb));
  } else if (Verb == ovPrimary) {
    Verb = 0;
  }
  TRect r;
  HWND wnd;
  // An active document lives in the container's own window and gets client coordinates. Any other
  // object is activated in the parent's window, so its rectangle is the control's bounds there.
  if (FDocObj) {
    r = GetClientRect();
    wnd = GetHandle();
  } else {
    r = GetBoundsRect();
    wnd = GetParent() ? GetParent()->GetHandle() : GetHandle();
  }
  auto obj = FOleObject;
  OleCheck(obj->DoVerb(Verb, nullptr, this, 0, wnd, &r));
}

TPopupMenu* TCustomOleContainer::GetPopupMenu() {
  // The verb menu takes the place of the control's own popup menu only when the object has at
  // least one verb to show.
  if (FAutoVerbMenu && FOleObject && GetObjectVerbs()->GetCount() > 0) {
    if (!FPopupVerbMenu) {
      FPopupVerbMenu = new TPopupMenu(nullptr);
      TStrings* verbs = GetObjectVerbs();
      for (int i = 0; i < verbs->GetCount(); ++i) {
        auto* item = new TMenuItem(FPopupVerbMenu);
        item->SetCaption(verbs->Get(i));
        item->SetTag(i);
        item->OnClick = [this](TObject* Sender) { DoVerb(static_cast<int>(static_cast<TMenuItem*>(Sender)->GetTag())); };
        FPopupVerbMenu->GetItems()->Add(item);
      }
    }
    return FPopupVerbMenu;
  }
  return TCustomControl::GetPopupMenu();
}

TObjectState TCustomOleContainer::GetState() {
  if (!FOleObject) return osEmpty;
  // Tested before FUIActive, so an object open in its own window reports osOpen whatever the other
  // flag says.
  if (FObjectOpen) return osOpen;
  if (FUIActive) return osUIActive;
  return OleIsRunning(FOleObject.Get()) ? osRunning : osLoaded;
}

void TCustomOleContainer::Close() {
  CheckObject();
  auto obj = FOleObject;
  // Unlike DestroyObject, this lets the object save its changes and keeps it in the container.
  OleCheck(obj->Close(OLECLOSE_SAVEIFDIRTY));
}

void TCustomOleContainer::Run() {
  CheckObject();
  OleCheck(OleRun(FOleObject.Get()));
}

void TCustomOleContainer::UpdateObject() {
  // An empty container is passed over silently here, where Close and Run raise an error.
  if (!FOleObject) return;
  OleCheck(FOleObject->Update());
  Changed();
}

// ---- Information ------------------------------------------------------------------------------
UnicodeString TCustomOleContainer::GetOleClassName() {
  CheckObject();
  return GetFullNameStr(FOleObject.Get());
}

UnicodeString TCustomOleContainer::GetSourceDoc() {
  CheckObject();
  auto link = Query<IOleLink>(FOleObject);
  return link ? GetDisplayNameStr(link.Get()) : UnicodeString();
}

bool TCustomOleContainer::GetLinked() {
  CheckObject();
  return static_cast<bool>(Query<IOleLink>(FOleObject));
}

TInterfaceRef<IDispatch> TCustomOleContainer::GetOleObject() {
  CheckObject();
  auto d = Query<IDispatch>(FOleObject);
  if (!d) throw EOleSysError(OleErrorText(E_NOINTERFACE), E_NOINTERFACE);
  return d;
}

int TCustomOleContainer::GetObjectDataSize() {
  HGLOBAL h = nullptr;
  if (!FLockBytes || FAILED(GetHGlobalFromILockBytes(FLockBytes.Get(), &h))) return 0;
  // This is the size of the memory block, which can be larger than the data written to it.
  return static_cast<int>(GlobalSize(h));
}

void TCustomOleContainer::SetIconic(bool Value) {
  // Compared before the check, so setting the value it already has raises nothing on an empty
  // container.
  if (Value == GetIconic()) return;
  CheckObject();
  SetDrawAspect(Value, nullptr);
}

void TCustomOleContainer::SetSizeMode(TSizeMode Value) {
  if (FSizeMode == Value) return;
  FSizeMode = Value;
  AdjustBounds();
  Invalidate();
}

void TCustomOleContainer::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  AdjustBounds();
  Invalidate();
}

int TCustomOleContainer::GetBorderWidth() const {
  if (FBorderStyle == bsNone) return 0;
  return NewStyleControls && GetCtl3D() ? 2 : 1;
}

// ---- View ---------------------------------------------------------------------------------------
void TCustomOleContainer::AdjustBounds() {
  // While properties are being read the bounds come from the stream and must not be changed.
  // Otherwise a view of 100 x 50 pixels with a border of 2 makes the control 104 x 54.
  if (GetComponentState().Contains(csReading) || FSizeMode != smAutoSize || !FOleObject) return;
  TPoint size = HimetricToPixels(TPoint(FViewSize.cx, FViewSize.cy));
  int b = GetBorderWidth() * 2;
  SetBounds(GetLeft(), GetTop(), size.X + b, size.Y + b);
}

void TCustomOleContainer::UpdateView() {
  if (auto view = Query<IViewObject2>(FOleObject)) {
    SIZEL s;
    // When the extent cannot be had, the last known size stays in use.
    if (SUCCEEDED(view->GetExtent(static_cast<DWORD>(FDrawAspect), -1, nullptr, &s))) FViewSize = s;
  }
  AdjustBounds();
  Invalidate();
  Changed();
}

void TCustomOleContainer::Changed() {
  if (GetComponentState().Contains(csReading)) return;
  FModified = true;
  FModSinceSave = true;
}

void TCustomOleContainer::SetDrawAspect(bool Iconic, HGLOBAL IconMetaPict) {
  DWORD aspect = Iconic ? DVASPECT_ICON : DVASPECT_CONTENT;
  auto cache = Query<IOleCache>(FOleObject);
  // The cache is rebuilt only when the aspect changes. The old connections are collected first and
  // removed after the enumeration, so the list does not change while it is being walked.
  if (static_cast<int>(aspect) != FDrawAspect && cache) {
    IEnumSTATDATA* e = nullptr;
    if (SUCCEEDED(cache->EnumCache(&e)) && e) {
      auto ref = TakeRef(e);
      STATDATA sd;
      std::vector<DWORD> old;
      while (e->Next(1, &sd, nullptr) == S_OK)
        if (sd.formatetc.dwAspect == static_cast<DWORD>(FDrawAspect)) old.push_back(sd.dwConnection);
      for (DWORD c : old) cache->Uncache(c);
    }
    FORMATETC fe{0, nullptr, aspect, -1, TYMED_NULL};
    DWORD conn = 0;
    // An icon's picture is put into the cache further down, so nothing is asked of the object for
    // it. For content, ADVF_PRIMEFIRST fetches a picture at once.
    cache->Cache(&fe, Iconic ? ADVF_NODATA : ADVF_PRIMEFIRST, &conn);
    if (auto view = Query<IViewObject2>(FOleObject)) view->SetAdvise(aspect, 0, this);
  }
  FDrawAspect = static_cast<int>(aspect);
  if (Iconic && cache) {
    HGLOBAL made = IconMetaPict ? nullptr : OleGetIconOfClass(
                                                [&] {
                                                  CLSID c;
                                                  FOleObject->GetUserClassID(&c);
                                                  return c;
                                                }(),
                                                nullptr, TRUE_);
    FORMATETC fe{CF_METAFILEPICT, nullptr, DVASPECT_ICON, -1, TYMED_MFPICT};
    STGMEDIUM m;
    m.tymed = TYMED_MFPICT;
    m.hGlobal = IconMetaPict ? IconMetaPict : made;
    // FALSE_ leaves the picture with this side, so the cache takes a copy. A picture passed in
    // stays the caller's; only the one made here is destroyed.
    cache->SetData(&fe, &m, FALSE_);
    DestroyMetaPict(made);
  } else if (!Iconic) {
    UpdateObject();
  }
  UpdateView();
}

HGLOBAL TCustomOleContainer::GetIconMetaPict() {
  CheckObject();
  return ObjectIconMetaPict(FOleObject.Get(), FDrawAspect);
}

void TCustomOleContainer::Paint() {
  TCanvas* canvas = GetCanvas();
  // An active document draws in its own window over the whole client area.
  if (FDocObj && FUIActive) return;
  HDC dc = canvas->GetHandle();
  TRect r = GetClientRect();
  UINT flags = BF_FLAT;
  if (FBorderStyle == bsSingle) flags = NewStyleControls && GetCtl3D() ? (BF_RECT | BF_ADJUST) : (BF_RECT | BF_ADJUST | BF_MONO);
  canvas->GetBrush()->SetColor(GetColor());
  canvas->GetBrush()->SetStyle(bsSolid);
  SelectObject(dc, canvas->GetBrush()->GetHandle());
  // With a border, BF_ADJUST shrinks r to the inside of it; everything below is placed by that
  // smaller rectangle.
  DrawEdge(dc, &r, EDGE_SUNKEN, flags | BF_MIDDLE);
  if (FOleObject) {
    int w = r.Width(), h = r.Height();
    TPoint s = HimetricToPixels(TPoint(FViewSize.cx, FViewSize.cy));
    bool icon = FDrawAspect == DVASPECT_ICON;
    if (!icon && FSizeMode == smScale) {
      if (s.X <= 0 || s.Y <= 0)
        s = TPoint(0, 0);  // an empty extent scales to nothing
      else if (static_cast<long long>(w) * s.Y > static_cast<long long>(h) * s.X)
        s = TPoint(static_cast<int>(static_cast<long long>(s.X) * h / s.Y), h);
      else
        s = TPoint(w, static_cast<int>(static_cast<long long>(s.Y) * w / s.X));
    }
    // Centred and scaled objects are placed within the border, and no
    // object draws over the border, whatever its size.
    TRect d;
    // Icons keep their size and are centred in every size mode. The last branch, for the remaining
    // modes, stretches the object over the whole inner area.
    if (icon || FSizeMode == smCenter || FSizeMode == smScale) {
      d.Left = r.Left + (w - s.X) / 2;
      d.Top = r.Top + (h - s.Y) / 2;
      d.Right = d.Left + s.X;
      d.Bottom = d.Top + s.Y;
    } else if (FSizeMode == smClip) {
      d = TRect(r.Left, r.Top, r.Left + s.X, r.Top + s.Y);
    } else {
      d = TRect(r.Left, r.Top, r.Left + w, r.Top + h);
    }
    if (!d.IsEmpty()) {
      int saved = SaveDC(dc);
      IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
      OleDraw(FOleObject.Get(), static_cast<DWORD>(FDrawAspect), dc, &d);
      RestoreDC(dc, saved);
    }
    if (FObjectOpen) {
      static const WORD rows[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
      HBITMAP bm = CreateBitmap(8, 8, 1, 1, rows);
      HBRUSH br = CreatePatternBrush(bm);
      // A one-bit pattern brush takes its two colours from the device context, so they are set
      // before the fill and put back after it. The brush is deselected before it is deleted.
      COLORREF oldText = SetTextColor(dc, RGB(255, 255, 255));
      COLORREF oldBk = SetBkColor(dc, RGB(0, 0, 0));
      HGDIOBJ old = SelectObject(dc, br);
      PatBlt(dc, r.Left, r.Top, r.Width(), r.Height(), 0x00A000C9);
      SelectObject(dc, old);
      SetTextColor(dc, oldText);
      SetBkColor(dc, oldBk);
      DeleteObject(br);
      DeleteObject(bm);
    }
  }
  if (FFocused) DrawFocusRect(dc, &r);
}

// ---- Activation ---------------------------------------------------------------------------------
void TCustomOleContainer::DblClick() {
  if (FAutoActivate == aaDoubleClick && FOleObject)
    DoVerb(ovPrimary);
  else
    TCustomControl::DblClick();
}

void TCustomOleContainer::DoEnter() {
  if (FAutoActivate == aaGetFocus && FOleObject) DoVerb(ovShow);
  TCustomControl::DoEnter();
}

void TCustomOleContainer::KeyDown(WORD& Key, TShiftState Shift) {
  // OnKeyDown may free the container.
  const std::shared_ptr<const bool> alive = AliveToken();
  TCustomControl::KeyDown(Key, Shift);
  if (!*alive) return;
  // The key is tested after the handler has run, so OnKeyDown can stop the activation by changing
  // it. Return is consumed even when the container is empty.
  if (FAutoActivate != aaManual && Key == VK_RETURN) {
    if (FOleObject) DoVerb(Shift.Contains(ssCtrl) ? ovShow : ovPrimary);
    Key = 0;
  }
}

void TCustomOleContainer::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) plat::SetFocus(GetHandle());
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomOleContainer::SetFocused(bool Value) {
  if (FFocused == Value) return;
  FFocused = Value;
  Invalidate();
}

void TCustomOleContainer::SetUIActive(bool Active) {
  try {
    // Set before the focus moves, so that the WM_SETFOCUS caused below passes the focus on to the
    // object's window.
    FUIActive = Active;
    TCustomForm* form = GetParentForm(this);
    if (!form) return;
    if (Active) {
      TWinControl* prev = form->GetActiveOleControl();
      // The previous control must be told before it is replaced, because it reacts to this message
      // only while the form still names it as the active one.
      if (prev && prev != this) prev->Perform(CM_UIDEACTIVATE, 0, 0);
      form->SetActiveOleControl(this);
      if (CanFocus()) SetFocus();
      if (OnActivate) OnActivate(this);
    } else {
      if (form->GetActiveOleControl() == this) form->SetActiveOleControl(nullptr);
      if (form->GetActiveControl() == this) plat::SetFocus(GetHandle());
      if (OnDeactivate) OnDeactivate(this);
    }
  } catch (...) {
    // The object's calls lead here, so an exception from an event handler is reported instead of
    // passing through its code.
    if (Application) Application->HandleException(this);
  }
}

void TCustomOleContainer::UpdateObjectRect() {
  if (FDocObj && FDocView) {
    TRect r = GetClientRect();
    FDocView->SetRect(&r);
  } else if (FOleInPlaceObject) {
    // An in-place object sits in the parent's window: a borderless container at (10, 20) with a
    // client area of 100 x 80 gives (10, 20, 110, 100). The very wide clip rectangle in effect
    // means no clipping.
    TRect pos = GetClientRect();
    pos = TRect(GetLeft() + pos.Left, GetTop() + pos.Top, GetLeft() + pos.Right, GetTop() + pos.Bottom);
    TRect clip(-16384, -16384, 16383, 16383);
    FOleInPlaceObject->SetObjectRects(&pos, &clip);
  }
}

void TCustomOleContainer::ObjectMoved(const TRect& R) {
  if (!OnObjectMove) return;
  // The object reports its own rectangle, so the border is added to give the control's: with a
  // border of 2, (10, 10, 50, 40) becomes (8, 8, 52, 42). Moving the control is left to the
  // handler.
  int b = GetBorderWidth();
  OnObjectMove(this, TRect(R.Left - b, R.Top - b, R.Right + b, R.Bottom + b));
}

// ---- Interfaces -----------------------------------------------------------------------------------
HRESULT TCustomOleContainer::QueryInterface(const TGUID& iid, void** obj) {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  // Refusing the document site makes the object activate as an ordinary embedded one.
  if (iid == IOleDocumentSite::IID &&
      (!FAllowActiveDoc || GetComponentState().Contains(csDesigning)))
    return E_NOINTERFACE;
  if (AnswerInterface<IOleClientSite>(this, iid, obj) || AnswerInterface<IOleInPlaceSite>(this, iid, obj) ||
      AnswerInterface<IAdviseSink>(this, iid, obj) || AnswerInterface<IOleDocumentSite>(this, iid, obj) ||
      AnswerInterface<IOleUIObjInfoW>(this, iid, obj))
    return S_OK;
  if (iid == IOleWindow::IID || iid == IID_IInterface) {
    // Several base interfaces contain these two, so one path is fixed. COM also requires the
    // identity pointer to be the same at every request.
    IOleInPlaceSite* s = this;
    s->_AddRef();
    *obj = iid == IID_IInterface ? static_cast<void*>(static_cast<IInterface*>(s)) : static_cast<IOleWindow*>(s);
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT TCustomOleContainer::GetMoniker(DWORD, DWORD, IMoniker** Mk) {
  if (Mk) *Mk = nullptr;
  return E_NOTIMPL;
}

HRESULT TCustomOleContainer::GetContainer(IInterface** Container) {
  if (Container) *Container = nullptr;
  return E_NOINTERFACE;
}

HRESULT TCustomOleContainer::OnShowWindow(BOOL Show) {
  if ((Show != 0) != FObjectOpen) {
    FObjectOpen = Show != 0;
    Invalidate();
  }
  return S_OK;
}

HRESULT TCustomOleContainer::GetWindow(HWND* Wnd) {
  if (!Wnd) return E_POINTER;
  *Wnd = FDocObj || !GetParent() ? GetHandle() : GetParent()->GetHandle();
  return S_OK;
}

HRESULT TCustomOleContainer::CanInPlaceActivate() {
  // S_FALSE declines in-place activation, which leaves the object to open in a window of its own.
  if (GetComponentState().Contains(csDesigning) || !GetVisible() || !FAllowInPlace || GetIconic()) return S_FALSE;
  return S_OK;
}

HRESULT TCustomOleContainer::OnInPlaceActivate() {
  // Kept for the time in place: resizing, focus changes and deactivation go through these pointers
  // until OnInPlaceDeactivate drops them.
  FOleInPlaceObject = Query<IOleInPlaceObject>(FOleObject);
  FOleInPlaceActiveObject = Query<IOleInPlaceActiveObject>(FOleObject);
  return S_OK;
}

HRESULT TCustomOleContainer::OnUIActivate() {
  SetUIActive(true);
  return S_OK;
}

HRESULT TCustomOleContainer::GetWindowContext(IOleInPlaceFrame** Frame, IOleInPlaceUIWindow** Doc, RECT* PosRect,
                                              RECT* ClipRect, OLEINPLACEFRAMEINFO* FrameInfo) {
  if (!Frame || !Doc || !PosRect || !ClipRect || !FrameInfo) return E_POINTER;
  *Frame = FOleForm;
  // The caller receives a reference of its own and releases it. There is no separate document
  // window, so Doc stays null.
  if (*Frame) (*Frame)->_AddRef();
  *Doc = nullptr;
  if (FDocObj) {
    *PosRect = TRect(0, 0, GetWidth(), GetHeight());
    *ClipRect = *PosRect;
  } else {
    TRect c = GetClientRect();
    *PosRect = TRect(GetLeft() + c.Left, GetTop() + c.Top, GetLeft() + c.Right, GetTop() + c.Bottom);
    *ClipRect = TRect(-16384, -16384, 16383, 16383);
  }
  FrameInfo->fMDIApp = FALSE_;
  FrameInfo->hwndFrame = GetHandle();
  FrameInfo->haccel = nullptr;
  FrameInfo->cAccelEntries = 0;
  return S_OK;
}

HRESULT TCustomOleContainer::OnUIDeactivate(BOOL) {
  // The tool controls return before OnDeactivate fires, so its handler finds the layout restored.
  if (FOleForm) FOleForm->ClearBorderSpace();
  SetUIActive(false);
  return S_OK;
}

HRESULT TCustomOleContainer::OnInPlaceDeactivate() {
  FOleInPlaceActiveObject.Reset();
  FOleInPlaceObject.Reset();
  return S_OK;
}

HRESULT TCustomOleContainer::DeactivateAndUndo() {
  if (FOleInPlaceObject) FOleInPlaceObject->UIDeactivate();
  return S_OK;
}

HRESULT TCustomOleContainer::OnPosRectChange(const RECT* PosRect) {
  if (!PosRect) return E_INVALIDARG;
  // The handler may move the control, so the object is told its rectangle afterwards, from the
  // bounds that result.
  ObjectMoved(*PosRect);
  UpdateObjectRect();
  return S_OK;
}

void TCustomOleContainer::OnDataChange(FORMATETC*, STGMEDIUM*) { Changed(); }

void TCustomOleContainer::OnViewChange(DWORD Aspect, LONG) {
  // InitObject subscribes to both content and icon, so changes to the aspect not being shown are
  // dropped here.
  if (static_cast<int>(Aspect) == FDrawAspect) UpdateView();
}

HRESULT TCustomOleContainer::ActivateMe(IOleDocumentView* View) {
  TInterfaceRef<IOleDocumentView> view(View);
  if (view) {
    view->SetInPlaceSite(this);
  } else {
    auto doc = Query<IOleDocument>(FOleObject);
    if (!doc) return E_FAIL;
    IOleDocumentView* made = nullptr;
    HRESULT hr = doc->CreateView(this, nullptr, 0, &made);
    if (FAILED(hr)) return hr;
    view = TakeRef(made);
  }
  // Set before UIActivate, because GetWindow and GetWindowContext answer with the container's own
  // window only when this flag is on. The view is given its rectangle before it is shown.
  FDocObj = true;
  FDocView = view;
  view->UIActivate(TRUE_);
  UpdateObjectRect();
  view->Show(TRUE_);
  return S_OK;
}

void TCustomOleContainer::WMSize(TMessage& Message) {
  // The base class goes first, so the handler and the frame below see the new size.
  TCustomControl::Dispatch(Message);
  if (!GetComponentState().Contains(csLoading) && OnResize) OnResize(this);
  if (!(FDocObj && FUIActive)) Invalidate();
  if (FOleForm) FOleForm->OnResize();
}

void TCustomOleContainer::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SIZE: WMSize(Message); return;
    case WM_SETFOCUS:
      TCustomControl::Dispatch(Message);
      // An object being edited takes the keyboard itself. The container shows its own focus
      // rectangle only when there is no such window to pass the focus to.
      if (FUIActive && FOleInPlaceObject) {
        HWND w = nullptr;
        if (SUCCEEDED(FOleInPlaceObject->GetWindow(&w)) && w) {
          plat::SetFocus(w);
          return;
        }
      }
      SetFocused(true);
      return;
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(Message);
      SetFocused(false);
      return;
    case WM_WINDOWPOSCHANGED:
      TCustomControl::Dispatch(Message);
      if (FUIActive) UpdateObjectRect();
      return;
    case CM_UIDEACTIVATE: {
      TCustomForm* form = GetParentForm(this);
      if (form && form->GetActiveOleControl() == this && FOleInPlaceObject) FOleInPlaceObject->UIDeactivate();
      return;
    }
    case CM_CTL3DCHANGED:
      // The width of a single border depends on the 3D setting, so an automatically sized
      // container has to be measured again.
      if (NewStyleControls && FBorderStyle == bsSingle) {
        AdjustBounds();
        Invalidate();
      }
      TCustomControl::Dispatch(Message);
      return;
    default: TCustomControl::Dispatch(Message);
  }
}

}  // namespace velt
