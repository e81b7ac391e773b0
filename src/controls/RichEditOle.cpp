// The rich edit control's OLE objects: its callback, the object and link
// information of the properties dialog, the object dialogs, the verbs in
// the context menu, closing the objects and the host names.

#include "controls/RichEditOle.h"

#include "controls/OleStream.h"
#include "controls/RichEdit.h"
#include "controls/RichEditStrings.h"
#include "platform/system/AnsiStrings.h"
#include "platform/windows/Forms.h"

namespace velt {

using namespace plat;

namespace {
// Message number that SetUIActive sends with Perform to the control that held the UI-active object
// before, when this one takes over.
constexpr UINT kOleUiDeactivate = 45098;

// Called inside catch blocks, so the exception in flight is reported here and does not travel on
// into the OLE code that called us. Without an Application object it is dropped silently.
void HandleError(TObject* Sender) {
  if (Application) Application->HandleException(Sender);
}

// Without an Application object no box appears; the callers return a failure code in either case,
// so the dialog still learns of the refusal.
void RichLinkError(const UnicodeString& Text) {
  if (Application) Application->MessageBox(Text, SLinkProperties, MB_ICONSTOP | MB_OK);
}

// A new storage on global memory for an object of the control.
IStorage* MakeStorage() {
  ILockBytes* lb = nullptr;
  // TRUE ties the global memory to the lock bytes: it is freed with their last reference.
  OleCheck(CreateILockBytesOnHGlobal(nullptr, TRUE_, &lb));
  // Our reference is dropped on return or when the next call throws; a storage that was made holds
  // its own. The storage itself leaves with one reference, which the caller must take over.
  auto lbRef = TakeRef(lb);
  IStorage* stg = nullptr;
  OleCheck(StgCreateDocfileOnILockBytes(lb, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, &stg));
  return stg;
}
}  // namespace

// ---- Draw aspect and icon ----------------------------------------------------------------------
HRESULT RichSetDrawAspect(IOleObject* OleObject, bool Iconic, HGLOBAL IconMetaPict, DWORD& Aspect) {
  DWORD newAspect = Iconic ? DVASPECT_ICON : DVASPECT_CONTENT;
  // An icon gets ADVF_NODATA because its picture is supplied by hand through SetData below, not
  // fetched from the object's server.
  DWORD advf = Iconic ? ADVF_NODATA : ADVF_PRIMEFIRST;
  // Content to content needs no work. Icon to icon goes on, since the caller may bring a different
  // picture for the same aspect.
  if (newAspect == Aspect && !Iconic) return S_OK;
  auto cache = Query<IOleCache>(OleObject);
  if (!cache) return E_NOINTERFACE;
  HRESULT hr = S_OK;
  // The new cache entry is made before the old ones are removed, so a failure here or in SetData
  // returns with the old entries and the caller's Aspect still as they were.
  if (newAspect != Aspect) {
    FORMATETC fe{0, nullptr, newAspect, -1, TYMED_NULL};
    DWORD conn = 0;
    hr = cache->Cache(&fe, advf, &conn);
    if (FAILED(hr)) return hr;
  }
  if (Iconic) {
    HGLOBAL made = nullptr;
    // Only a picture fetched here is remembered in made and destroyed after use; one passed in
    // stays the caller's to free.
    if (!IconMetaPict) {
      CLSID c;
      OleObject->GetUserClassID(&c);
      IconMetaPict = made = OleGetIconOfClass(c, nullptr, TRUE_);
    }
    FORMATETC fe{CF_METAFILEPICT, nullptr, DVASPECT_ICON, -1, TYMED_MFPICT};
    STGMEDIUM m;
    m.tymed = TYMED_MFPICT;
    m.hGlobal = IconMetaPict;
    // FALSE keeps ownership of the medium on this side, so the cache copies the picture and
    // destroying made afterwards does not touch the cached one.
    hr = cache->SetData(&fe, &m, FALSE_);
    DestroyMetaPict(made);
    if (FAILED(hr)) return hr;
  }
  if (newAspect != Aspect) {
    IEnumSTATDATA* e = nullptr;
    if (SUCCEEDED(cache->EnumCache(&e)) && e) {
      auto ref = TakeRef(e);
      STATDATA sd;
      // The connections are collected first and removed after the loop, so that the cache is not
      // changed while it is being enumerated.
      std::vector<DWORD> old;
      while (e->Next(1, &sd, nullptr) == S_OK)
        if (sd.formatetc.dwAspect == Aspect) old.push_back(sd.dwConnection);
      for (DWORD c : old) cache->Uncache(c);
    }
  }
  if (!Iconic) OleObject->Update();
  // Written only on success. Callers pass the same variable on to SetDvaspect, so it must name the
  // aspect that is really cached.
  Aspect = newAspect;
  return S_OK;
}

HGLOBAL RichGetIconMetaPict(IOleObject* OleObject, DWORD Aspect) {
  return ObjectIconMetaPict(OleObject, Aspect);
}

// ---- The callback ----------------------------------------------------------------------------------
TRichEditOleCallback::TRichEditOleCallback(TVeltCustomRichEdit* RichEdit) : FRichEdit(RichEdit) {}
TRichEditOleCallback::~TRichEditOleCallback() { DestroyAccelTable(); }

HRESULT TRichEditOleCallback::QueryInterface(const TGUID& iid, void** obj) {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  if (iid == IRichEditOleCallback::IID || iid == IID_IInterface) {
    // The class has two bases, so the pointer is converted to the interface before it goes out as
    // void*; a plain this could point at the wrong base.
    IRichEditOleCallback* p = this;
    p->_AddRef();
    *obj = p;
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT TRichEditOleCallback::GetNewStorage(IStorage** Storage) {
  if (!Storage) return E_INVALIDARG;
  *Storage = nullptr;
  // No exception may cross the COM boundary: a failed OleCheck, a throwing StorageMaker and a
  // maker that returns null all end as E_OUTOFMEMORY.
  try {
    *Storage = StorageMaker ? StorageMaker() : MakeStorage();
    if (!*Storage) throw EOleError(SOutOfMemory);
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

// Does nothing once a frame is held, so GetInPlaceContext and ShowContainerUI may both call it in
// either order. In an ordinary form document and frame are the same form; in an MDI child the
// document is the child and the frame is the main form.
void TRichEditOleCallback::AssignFrame() {
  TCustomForm* form = GetParentForm(FRichEdit);
  if (!form || FFrameForm || !FRichEdit->GetAllowInPlace()) return;
  FDocForm = TInterfaceRef<IVCLFrameForm>(GetVCLFrameForm(form));
  FFrameForm = FDocForm;
  // An MDI child's objects put their menus and keys on the main form.
  TCustomForm* main = Application ? Application->GetMainForm() : nullptr;
  if (form->GetFormStyle() == fsMDIChild && main && main != form)
    FFrameForm = TInterfaceRef<IVCLFrameForm>(GetVCLFrameForm(main));
}

// Builds the table at most once per activation, from the menu of the frame form and not of the
// document form. Without a menu the handle stays null and the count 0.
void TRichEditOleCallback::CreateAccelTable() {
  if (FAccelTable || !FFrameForm) return;
  TCustomForm* form = FFrameForm->GetForm();
  if (form && form->GetMenu()) form->GetMenu()->GetOle2AcceleratorTable(FAccelTable, FAccelCount, {0, 2, 4});
}

void TRichEditOleCallback::DestroyAccelTable() {
  if (FAccelTable) DestroyAcceleratorTable(FAccelTable);
  // Clearing the handle lets the next activation build a new table and keeps the destructor from
  // destroying this one twice.
  FAccelTable = nullptr;
  FAccelCount = 0;
}

HRESULT TRichEditOleCallback::GetInPlaceContext(IOleInPlaceFrame** Frame, IOleInPlaceUIWindow** Doc,
                                                OLEINPLACEFRAMEINFO* FrameInfo) {
  // The outputs are cleared before anything can fail, so the caller never sees stale pointers
  // beside an error code.
  if (Frame) *Frame = nullptr;
  if (Doc) *Doc = nullptr;
  AssignFrame();
  // In-place permission is tested again because AssignFrame returns early when a frame is already
  // held, and the permission may have been withdrawn since then.
  if (!FFrameForm || !FRichEdit->GetAllowInPlace()) return E_NOTIMPL;
  if (Frame) {
    *Frame = FFrameForm.Get();
    (*Frame)->_AddRef();
  }
  if (Doc) {
    *Doc = FDocForm.Get();
    (*Doc)->_AddRef();
  }
  CreateAccelTable();
  if (FrameInfo) {
    FrameInfo->fMDIApp = FALSE_;
    FFrameForm->GetWindow(&FrameInfo->hwndFrame);
    // The table is lent, not given: it stays owned here and is destroyed when
    // ShowContainerUI(TRUE) ends the activation.
    FrameInfo->haccel = FAccelTable;
    FrameInfo->cAccelEntries = UINT(FAccelCount);
  }
  return S_OK;
}

HRESULT TRichEditOleCallback::ShowContainerUI(BOOL Show) {
  // FALSE means that the object's own menus and tools take over, so this is the start of UI
  // activation; TRUE is its end and puts the container's back.
  if (!Show) AssignFrame();
  if (!FFrameForm) return E_NOTIMPL;
  if (!Show) {
    // Forms here do not scroll by themselves: there is no auto-scroll to hold off.
    FRichEdit->SetUIActive(true);
  } else {
    // The frame's menu and border space are given back first, then the control leaves the
    // UI-active state, and only then are the keys and the form references dropped. HasFrame is
    // false from there on.
    auto frame = FFrameForm;
    frame->SetMenu(nullptr, nullptr, nullptr);
    frame->SetBorderSpace(nullptr);
    FRichEdit->SetUIActive(false);
    DestroyAccelTable();
    FFrameForm.Reset();
    FDocForm.Reset();
  }
  return S_OK;
}

void TRichEditOleCallback::DocWindowActivate(bool Active) {
  // Acts only when an MDI child is deactivated during an in-place session: the shared main frame
  // gets its own menu and border back while the session's references are kept.
  if (Active || !FDocForm || !FFrameForm) return;
  TCustomForm* doc = FDocForm->GetForm();
  if (!doc || doc->GetFormStyle() != fsMDIChild) return;
  FFrameForm->SetMenu(nullptr, nullptr, nullptr);
  FFrameForm->SetBorderSpace(nullptr);
}

HRESULT TRichEditOleCallback::DeleteObject(IOleObject* OleObject) {
  if (OleObject) OleObject->Close(OLECLOSE_NOSAVE);
  return S_OK;
}

HRESULT TRichEditOleCallback::GetClipboardData(CHARRANGE*, DWORD, IDataObject** DataObject) {
  if (DataObject) *DataObject = nullptr;
  // This answer leaves the rich edit to build its clipboard data object itself.
  return E_NOTIMPL;
}

// ---- Object information ------------------------------------------------------------------------------
TOleUIObjInfo::TOleUIObjInfo(TVeltCustomRichEdit* RichEdit, const REOBJECT& ReObject)
    : FRichEdit(RichEdit), FReObject(ReObject), FObject(ReObject.poleobj) {
  // The raw pointers in the copied record are cleared so that nothing uses them later; the object
  // is reached through FObject, and the record serves only for its dvaspect.
  FReObject.poleobj = nullptr;
  FReObject.pstg = nullptr;
  FReObject.polesite = nullptr;
}

HRESULT TOleUIObjInfo::QueryInterface(const TGUID& iid, void** obj) {
  if (!obj) return E_POINTER;
  if (AnswerInterface<IOleUIObjInfoW>(this, iid, obj)) return S_OK;
  return TInterfacedObject::QueryInterface(iid, obj);
}

HRESULT TOleUIObjInfo::GetObjectInfo(DWORD, DWORD* ObjSize, char16_t** Label, char16_t** Type,
                                     char16_t** ShortType, char16_t** Location) {
  // No size is worked out; the dialog gets -1 in its place.
  if (ObjSize) *ObjSize = static_cast<DWORD>(-1);
  UnicodeString full = GetFullNameStr(FObject.Get());
  if (Label) *Label = TaskStrDup(full);
  if (Type) *Type = TaskStrDup(full);
  if (ShortType) *ShortType = TaskStrDup(GetShortNameStr(FObject.Get()));
  if (Location) {
    UnicodeString app = Application ? Application->GetTitle() : UnicodeString();
    // Title "Notes" in application "Editor" gives "Notes - Editor"; a title that is empty or only
    // blanks gives "Editor" alone.
    UnicodeString title = Trim(FRichEdit->GetTitle());
    *Location = TaskStrDup(title.empty() ? app : Format(u"%s - %s", {FRichEdit->GetTitle(), app}));
  }
  return S_OK;
}

HRESULT TOleUIObjInfo::GetConvertInfo(DWORD, CLSID* ClassID, WORD*, CLSID*, CLSID**, UINT*) {
  // The other outputs are left untouched: ObjectPropertiesDialog turns conversion off with
  // OPF_DISABLECONVERT.
  if (ClassID) FObject->GetUserClassID(ClassID);
  return S_OK;
}

HRESULT TOleUIObjInfo::GetViewInfo(DWORD, HGLOBAL* MetaPict, DWORD* Aspect, int* Scale) {
  if (MetaPict) *MetaPict = RichGetIconMetaPict(FObject.Get(), FReObject.dvaspect);
  if (Aspect) *Aspect = FReObject.dvaspect;
  if (Scale) *Scale = 0;
  return S_OK;
}

HRESULT TOleUIObjInfo::SetViewInfo(DWORD, HGLOBAL MetaPict, DWORD Aspect, int, BOOL) {
  auto ole = FRichEdit->GetRichEditOle();
  if (!ole) return E_NOTIMPL;
  // An aspect that is neither content nor icon keeps the present choice, so a dialog that changed
  // only the picture does not flip the view.
  bool iconic = Aspect == DVASPECT_CONTENT ? false : Aspect == DVASPECT_ICON ? true : FReObject.dvaspect == DVASPECT_ICON;
  ole->InPlaceDeactivate();
  HRESULT hr = RichSetDrawAspect(FObject.Get(), iconic, MetaPict, FReObject.dvaspect);
  // FReObject.dvaspect was updated by reference in the call above. The control is told about the
  // selected object, so the selection must still be the object the dialog was opened on.
  if (SUCCEEDED(hr)) ole->SetDvaspect(REO_IOB_SELECTION, FReObject.dvaspect);
  return hr;
}

// ---- Link information ----------------------------------------------------------------------------
TOleUILinkInfo::TOleUILinkInfo(TVeltCustomRichEdit* RichEdit, const REOBJECT& ReObject)
    : FRichEdit(RichEdit), FObject(ReObject.poleobj) {
  void* p = nullptr;
  // A null object raises the same error as one that is not a link. After construction FOleLink is
  // therefore set, and the methods below use it without a test.
  OleCheck(FObject ? FObject->QueryInterface(IOleLink::IID, &p) : E_NOINTERFACE);
  FOleLink = TakeRef(static_cast<IOleLink*>(p));
}

HRESULT TOleUILinkInfo::QueryInterface(const TGUID& iid, void** obj) {
  if (!obj) return E_POINTER;
  if (AnswerInterface<IOleUILinkInfoW>(this, iid, obj)) return S_OK;
  return TInterfacedObject::QueryInterface(iid, obj);
}

DWORD TOleUILinkInfo::GetNextLink(DWORD Link) {
  // The dialog walks links from 0 until it gets 0 back; there is exactly one here. The set low bit
  // keeps the number from being 0 after the cut to 32 bits: a control at 0x200000000 gives 1, not
  // 0. The other methods ignore the number.
  return Link == 0 ? static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(FRichEdit) | 1) : 0;
}

HRESULT TOleUILinkInfo::SetLinkUpdateOptions(DWORD, DWORD UpdateOpt) {
  HRESULT hr = FOleLink->SetUpdateOptions(UpdateOpt);
  // The update option is stored with the document, so only a change that took effect marks the
  // text as modified.
  if (SUCCEEDED(hr)) FRichEdit->SetModified(true);
  return hr;
}

HRESULT TOleUILinkInfo::GetLinkUpdateOptions(DWORD, DWORD* UpdateOpt) { return FOleLink->GetUpdateOptions(UpdateOpt); }

HRESULT TOleUILinkInfo::SetLinkSource(DWORD, char16_t* DisplayName, ULONG, ULONG* Eaten, BOOL ValidateSource) {
  if (!ValidateSource) {
    RichLinkError(SInvalidLinkSource);
    return E_FAIL;
  }
  if (!DisplayName) return E_FAIL;
  UnicodeString name(DisplayName);  // the whole name, not cut at a buffer's size
  if (FAILED(FOleLink->SetSourceDisplayName(name.c_str()))) return E_FAIL;
  if (Eaten) *Eaten = static_cast<ULONG>(name.size());
  try {
    // By now the new source is set, so a failing update is shown to the user but does not turn the
    // result into a failure.
    OleCheck(FObject->Update());
  } catch (...) {
    HandleError(FRichEdit);
  }
  return S_OK;
}

HRESULT TOleUILinkInfo::GetLinkSource(DWORD, char16_t** DisplayName, ULONG* LenFileName, char16_t** FullType,
                                      char16_t** ShortType, BOOL*, BOOL*) {
  if (DisplayName) *DisplayName = TaskStrDup(GetDisplayNameStr(FOleLink.Get()));
  if (LenFileName) {
    *LenFileName = 0;
    IMoniker* mk = nullptr;
    if (SUCCEEDED(FOleLink->GetSourceMoniker(&mk)) && mk) {
      auto ref = TakeRef(mk);
      char16_t* name = nullptr;
      if (SUCCEEDED(mk->GetDisplayName(nullptr, nullptr, &name))) *LenFileName = ULONG(TakeTaskStr(name).size());
    }
  }
  if (FullType) *FullType = TaskStrDup(GetFullNameStr(FObject.Get()));
  if (ShortType) *ShortType = TaskStrDup(GetShortNameStr(FObject.Get()));
  return S_OK;
}

HRESULT TOleUILinkInfo::OpenLinkSource(DWORD) {
  // A failure is shown to the user right here; S_OK then tells the dialog that there is nothing
  // more to report.
  try {
    IOleClientSite* site = nullptr;
    FObject->GetClientSite(&site);
    auto ref = TakeRef(site);
    TRect r = FRichEdit->GetClientRect();
    OleCheck(FObject->DoVerb(OLEIVERB_SHOW, nullptr, site, 0, FRichEdit->GetHandle(), &r));
  } catch (...) {
    HandleError(FRichEdit);
  }
  return S_OK;
}

HRESULT TOleUILinkInfo::UpdateLink(DWORD, BOOL, BOOL) {
  try {
    OleCheck(FObject->Update());
  } catch (...) {
    HandleError(FRichEdit);
  }
  return S_OK;
}

HRESULT TOleUILinkInfo::CancelLink(DWORD) {
  // ObjectPropertiesDialog also disables the break-link button with ELF_DISABLECANCELLINK, so this
  // is the answer for a call that comes all the same.
  RichLinkError(SCannotBreakLink);
  return E_NOTIMPL;
}

// ---- The control -------------------------------------------------------------------------------------
TInterfaceRef<IRichEditOle> TVeltCustomRichEdit::GetRichEditOle() {
  // Null when there is no window yet or objects are switched off, so callers must test the result.
  // The message hands out a counted reference, which TakeRef takes over without adding another.
  if (!HandleAllocated() || !FAllowObjects) return nullptr;
  IRichEditOle* ole = nullptr;
  SendMessage(GetHandle(), EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole));
  return TakeRef(ole);
}

void TVeltCustomRichEdit::UpdateHostNames() {
  if (!HandleAllocated()) return;
  auto ole = GetRichEditOle();
  if (!ole) return;
  UnicodeString title = Application ? Trim(Application->GetTitle()) : UnicodeString();
  AnsiString app = UnicodeToAnsi(title);
  if (app.empty()) app = "velt";  // the program's own name when there is no title
  // With both titles blank the objects see "velt" twice; with only FTitle set to "Letter" they see
  // "velt" and "Letter". The names are converted because SetHostNames takes ANSI strings.
  AnsiString doc = Trim(FTitle).empty() ? app : UnicodeToAnsi(FTitle);
  ole->SetHostNames(app.c_str(), doc.c_str());
}

void TVeltCustomRichEdit::CloseObjects() {
  auto ole = GetRichEditOle();
  if (!ole) return;
  // Runs from the last index down, for example 2, 1, 0 for three objects, so an object that
  // disappears on closing does not shift those still to come. One that cannot be fetched is
  // skipped.
  for (LONG i = ole->GetObjectCount() - 1; i >= 0; --i) {
    REOBJECTRef r;
    if (FAILED(ole->GetObject(i, &r, REO_GETOBJ_POLEOBJ)) || !r.poleobj) continue;
    if (r.dwFlags & REO_INPLACEACTIVE) ole->InPlaceDeactivate();
    r.poleobj->Close(OLECLOSE_NOSAVE);
  }
}

// ShowContainerUI calls this from inside an OLE callback, so exceptions are reported here and not
// let out.
void TVeltCustomRichEdit::SetUIActive(bool Active) {
  try {
    TCustomForm* form = GetParentForm(this);
    if (!form) return;
    if (Active) {
      TWinControl* prev = form->GetActiveOleControl();
      // The form has a single UI-active OLE control, so the former one is told to step down before
      // this one is recorded.
      if (prev && prev != this) prev->Perform(kOleUiDeactivate, 0, 0);
      form->SetActiveOleControl(this);
      if (FAllowInPlace && CanFocus()) SetFocus();
    } else {
      // Clears the form's record only when it is this control's own; another control may have
      // taken over already.
      if (form->GetActiveOleControl() == this) form->SetActiveOleControl(nullptr);
      if (form->GetActiveControl() == this && FAllowInPlace) {
        // The form already counts this control as active, so the window focus is set directly
        // through the platform function, not through the control's method of the same name.
        plat::SetFocus(GetHandle());
        SelectionChange();
      }
    }
  } catch (...) {
    HandleError(this);
  }
}

// Takes no ownership: callers keep and release their references to the object, storage and site.
// Raises the OLE exception when the aspect or the insertion fails, and returns quietly when the
// control has no OLE interface.
void TVeltCustomRichEdit::InsertOleObject(IOleObject* Object, IStorage* Storage, IOleClientSite* Site,
                                          const CLSID& Clsid, bool Blank, bool Iconic, HGLOBAL IconMetaPict) {
  auto ole = GetRichEditOle();
  if (!ole) return;
  REOBJECT r;
  r.cp = REO_CP_SELECTION;
  r.clsid = Clsid;
  r.poleobj = Object;
  r.pstg = Storage;
  r.polesite = Site;
  r.dvaspect = DVASPECT_CONTENT;
  r.dwFlags = REO_RESIZABLE | (Blank ? REO_BLANK : 0);
  // Done before the insertion, so the record already carries the aspect that was really cached.
  OleCheck(RichSetDrawAspect(Object, Iconic, IconMetaPict, r.dvaspect));
  CHARRANGE sel = GetSelection();
  // An object takes one character position. With 10 to 15 selected, the insertion replaces that
  // text and 10 to 11 then covers just the object. The start must be read before InsertObject
  // moves the selection.
  sel.cpMax = sel.cpMin + 1;
  OleCheck(ole->InsertObject(&r));
  SendMessage(GetHandle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&sel));
  // Addresses the object through the selection, so it must follow the message that selects it.
  ole->SetDvaspect(REO_IOB_SELECTION, r.dvaspect);
}

bool TVeltCustomRichEdit::PasteSpecialDialog() {
  auto ole = GetRichEditOle();
  if (!GetCanPaste() || !ole) return false;
  OLEUIPASTEENTRYW e[6];
  // An empty name or result text falls back to "%s", the place where the dialog puts the name it
  // finds for the format.
  auto entry = [&](int i, CLIPFORMAT cf, DWORD tymed, const char16_t* name, const char16_t* result, DWORD flags) {
    e[i].fmtetc = FORMATETC{cf, nullptr, DVASPECT_CONTENT, -1, tymed};
    e[i].lpstrFormatName = name && *name ? name : u"%s";
    e[i].lpstrResultText = result && *result ? result : u"%s";
    e[i].dwFlags = flags;
  };
  entry(0, CLIPFORMAT(OleCFEmbeddedObject()), TYMED_ISTORAGE, u"%s", u"%s", OLEUIPASTE_PASTE | OLEUIPASTE_ENABLEICON);
  entry(1, CLIPFORMAT(OleCFLinkSource()), TYMED_ISTREAM, u"%s", u"%s", OLEUIPASTE_LINKTYPE1 | OLEUIPASTE_ENABLEICON);
  entry(2, CLIPFORMAT(CFRtf), TYMED_ISTORAGE, u"Rich Text Format", u"Rich Text Format", OLEUIPASTE_PASTE);
  entry(3, CLIPFORMAT(CFRtfNoObjs), TYMED_ISTORAGE, u"Rich Text Format Without Objects",
        u"Rich Text Format Without Objects", OLEUIPASTE_PASTE);
  entry(4, CF_TEXT, TYMED_HGLOBAL, u"Unformatted text", u"text without any formatting", OLEUIPASTE_PASTE);
  entry(5, CF_BITMAP, TYMED_GDI, u"Windows Bitmap", u"bitmap image", OLEUIPASTE_PASTE);
  // OLEUIPASTE_LINKTYPE1 in entry 1 refers to this first element, so the two have to stay in step.
  UINT linkTypes[1] = {OleCFLinkSource()};
  OLEUIPASTESPECIALW d;
  d.dwFlags = PSF_SELECTPASTE;
  d.hWndOwner = GetHandle();
  d.arrPasteEntries = e;
  d.cPasteEntries = 6;
  d.arrLinkTypes = linkTypes;
  d.cLinkTypes = 1;
  TPasteSpecialGuard guard{d};
  if (OleUIPasteSpecialW(&d) != OLEUI_OK) return false;
  bool icon = (d.dwFlags & PSF_CHECKDISPLAYASICON) != 0;
  // The index follows the order of the entry calls above: 0 is embedded, 1 is linked, and 2 to 5
  // are imported by the control in the chosen format. Reordering the entries means changing this
  // test too.
  if (d.nSelectedIndex == 0 || d.nSelectedIndex == 1) {
    IOleClientSite* site = nullptr;
    OleCheck(ole->GetClientSite(&site));
    auto siteRef = TakeRef(site);
    // Every object gets a storage of its own; the reference here is released at the end of the
    // block, after the insertion.
    auto stg = TakeRef(MakeStorage());
    IOleObject* obj = nullptr;
    void** out = reinterpret_cast<void**>(&obj);
    if (d.nSelectedIndex == 0)
      OleCheck(OleCreateFromData(d.lpSrcDataObj, IOleObject::IID, OLERENDER_DRAW, nullptr, site, stg.Get(), out));
    else
      OleCheck(OleCreateLinkFromData(d.lpSrcDataObj, IOleObject::IID, OLERENDER_DRAW, nullptr, site, stg.Get(), out));
    auto objRef = TakeRef(obj);
    CLSID c;
    obj->GetUserClassID(&c);
    InsertOleObject(obj, stg.Get(), site, c, false, icon, d.hMetaPict);
  } else {
    OleCheck(ole->ImportDataObject(d.lpSrcDataObj, e[d.nSelectedIndex].fmtetc.cfFormat, d.hMetaPict));
  }
  SendMessage(GetHandle(), EM_SCROLLCARET, 0, 0);
  return true;
}

bool TVeltCustomRichEdit::InsertObjectDialog() {
  auto ole = GetRichEditOle();
  if (!ole) return false;
  IOleClientSite* site = nullptr;
  OleCheck(ole->GetClientSite(&site));
  auto siteRef = TakeRef(site);
  auto stg = TakeRef(MakeStorage());
  IOleObject* obj = nullptr;
  UnicodeString file;
  char16_t buffer[512] = {};
  OLEUIINSERTOBJECTW d;
  d.dwFlags = IOF_SELECTCREATENEW | IOF_CREATENEWOBJECT | IOF_CREATEFILEOBJECT | IOF_CREATELINKOBJECT |
              IOF_VERIFYSERVERSEXIST;
  d.hWndOwner = GetHandle();
  d.lpszFile = buffer;
  d.cchFile = 512;
  d.lpFileResult = &file;
  d.iid = IOleObject::IID;
  d.oleRender = OLERENDER_DRAW;
  d.lpIOleClientSite = site;
  d.lpIStorage = stg.Get();
  d.ppvObj = reinterpret_cast<void**>(&obj);
  // Frees the icon picture and the object on every way out, including an exception from OleCheck
  // or InsertOleObject. Being declared after the storage and site references, it runs before they
  // are released.
  struct Guard {
    OLEUIINSERTOBJECTW& d;
    IOleObject*& obj;
    ~Guard() {
      DestroyMetaPict(d.hMetaPict);
      if (obj) obj->_Release();
    }
  } guard{d, obj};
  UINT res = OleUIInsertObjectW(&d);
  // In this case the dialog's return value only says that creation failed; the actual cause is in
  // d.sc and is raised from there.
  if (res == OLEUI_IOERR_SCODEHASERROR) OleCheck(d.sc);
  if (res != OLEUI_OK || !obj) return false;
  // On return the flag tells which choice the user left selected. A newly created object is
  // inserted as blank and opened for editing below; one made from a file already has content and
  // is only inserted.
  bool created = (d.dwFlags & IOF_SELECTCREATENEW) != 0;
  InsertOleObject(obj, stg.Get(), site, d.clsid, created, (d.dwFlags & IOF_CHECKDISPLAYASICON) != 0, d.hMetaPict);
  SendMessage(GetHandle(), EM_SCROLLCARET, 0, 0);
  if (created) {
    TRect r = GetClientRect();
    obj->DoVerb(OLEIVERB_SHOW, nullptr, site, 0, GetHandle(), &r);
  }
  return true;
}

bool TVeltCustomRichEdit::ObjectPropertiesDialog() {
  auto ole = GetRichEditOle();
  // The selection must be exactly one object and nothing else; text together with an object does
  // not count.
  if (!ole || GetSelectionType() != TRichSelectionType{stObject}) return false;
  REOBJECTRef r;
  if (FAILED(ole->GetObject(REO_IOB_SELECTION, &r, REO_GETOBJ_POLEOBJ | REO_GETOBJ_POLESITE)) || !r.poleobj)
    return false;
  // An object being edited in place is left alone, since a change of view would have to deactivate
  // it first.
  if (r.dwFlags & REO_INPLACEACTIVE) return false;
  OLEUIOBJECTPROPSW d;
  d.dwFlags = OPF_DISABLECONVERT;
  TInterfaceRef<IOleUIObjInfoW> objInfo(new TOleUIObjInfo(this, r));
  TInterfaceRef<IOleUILinkInfoW> linkInfo;
  // Link information is made only for a link, because its constructor raises an exception for
  // other objects.
  if (r.dwFlags & REO_LINK) {
    d.dwFlags |= OPF_OBJECTISLINK;
    linkInfo = TInterfaceRef<IOleUILinkInfoW>(new TOleUILinkInfo(this, r));
  }
  d.lpObjInfo = objInfo.Get();
  d.lpLinkInfo = linkInfo.Get();
  OLEUIGNRLPROPSW general;
  OLEUIVIEWPROPSW view;
  view.dwFlags = VPF_DISABLESCALE;
  OLEUILINKPROPSW link;
  link.dwFlags = ELF_DISABLECANCELLINK;
  // Kept in a local variable because the sheet holds only a pointer into it until the dialog
  // closes.
  UnicodeString caption = Format(SPropDlgCaption, {GetFullNameStr(r.poleobj)});
  PROPSHEETHEADERW sheet;
  sheet.hwndParent = GetHandle();
  sheet.pszCaption = caption.c_str();
  d.lpPS = &sheet;
  d.lpGP = &general;
  d.lpVP = &view;
  d.lpLP = &link;
  return OleUIObjectPropertiesW(&d) == OLEUI_OK;
}

TPopupMenu* TVeltCustomRichEdit::GetPopupMenu() {
  // The previous verb menu is freed on the next request and not after use, because the caller is
  // still showing the menu returned here.
  delete FVerbMenu;
  FVerbMenu = nullptr;
  TPopupMenu* host = TCustomMemo::GetPopupMenu();
  auto ole = GetRichEditOle();
  if (!FAutoVerbMenu || GetSelectionType() != TRichSelectionType{stObject} || !ole) return host;
  REOBJECTRef r;
  if (FAILED(ole->GetObject(REO_IOB_SELECTION, &r, REO_GETOBJ_POLEOBJ)) || !r.poleobj) return host;
  if (r.dwFlags & REO_INPLACEACTIVE) return host;
  FVerbMenu = new TPopupMenu(nullptr);
  IEnumOLEVERB* e = nullptr;
  if (SUCCEEDED(r.poleobj->EnumVerbs(&e)) && e) {
    auto ref = TakeRef(e);
    OLEVERB v;
    while (e->Next(1, &v, nullptr) == S_OK) {
      // Taken before the test below, so the string is also taken over for the verb that ends the
      // loop.
      UnicodeString name = TakeTaskStr(v.lpszVerbName);
      // The first verb that is negative or not meant for a container's menu ends the list; verbs
      // after it are not shown.
      if (v.lVerb < 0 || !(v.grfAttribs & OLEVERBATTRIB_ONCONTAINERMENU)) break;
      auto* item = new TMenuItem(FVerbMenu);
      item->SetCaption(name);
      // The verb number travels in the tag, where PopupVerbClick reads it back.
      item->SetTag(v.lVerb);
      item->SetDefault(v.lVerb == OLEIVERB_PRIMARY);
      item->OnClick = [this](TObject* Sender) { PopupVerbClick(Sender); };
      FVerbMenu->GetItems()->Add(item);
    }
  }
  UnicodeString full = GetFullNameStr(r.poleobj);
  auto* props = new TMenuItem(FVerbMenu);
  props->SetCaption(Format(SPropDlgCaption, {full}));
  props->OnClick = [this](TObject* Sender) { ObjectPropsClick(Sender); };
  if (host && host->GetItems()->GetCount() > 0) {
    // The host's menu with a separator, the properties item and the verbs.
    auto* sep = new TMenuItem(host);
    sep->SetCaption(u"-");
    host->GetItems()->Add(sep);
    host->GetItems()->Add(props);
    if (FVerbMenu->GetItems()->GetCount() > 0) {
      auto* sub = new TMenuItem(host);
      sub->SetCaption(full);
      while (FVerbMenu->GetItems()->GetCount() > 0) {
        TMenuItem* it = FVerbMenu->GetItems()->GetItem(0);
        FVerbMenu->GetItems()->Remove(it);
        sub->Add(it);
      }
      host->GetItems()->Add(sub);
    }
    return host;
  }
  // Without host items the verb menu itself is shown, with the properties item on top. If the
  // object offers no verbs either, that item is discarded and the host's menu, possibly null, is
  // returned.
  if (FVerbMenu->GetItems()->GetCount() > 0) {
    FVerbMenu->GetItems()->Insert(0, props);
    return FVerbMenu;
  }
  delete props;
  return host;
}

void TVeltCustomRichEdit::PopupVerbClick(TObject* Sender) {
  auto ole = GetRichEditOle();
  if (!ole) return;
  REOBJECTRef r;
  // The object is fetched again at the click instead of being kept from when the menu was built,
  // so no reference is held while the menu is open. The site is requested because DoVerb needs it.
  if (FAILED(ole->GetObject(REO_IOB_SELECTION, &r, REO_GETOBJ_POLEOBJ | REO_GETOBJ_POLESITE)) || !r.poleobj) return;
  if (r.dwFlags & REO_INPLACEACTIVE) return;
  TRect rc = GetClientRect();
  OleCheck(r.poleobj->DoVerb(LONG(static_cast<TMenuItem*>(Sender)->GetTag()), nullptr, r.polesite, 0, GetHandle(), &rc));
}

void TVeltCustomRichEdit::ObjectPropsClick(TObject*) { ObjectPropertiesDialog(); }

}  // namespace velt
