/*
 * Moves OLE objects between the container and streams, files and the clipboard, and holds the
 * start-up state and helpers this needs. InitVeltOleCtnrs has to run first, because the clipboard
 * formats and the screen resolution it stores in one shared record are read by the data object,
 * the paste code and the unit conversions. Saving brings the container's storage up to date, then
 * writes a 12-byte header and the memory block beneath that storage; loading rebuilds block,
 * storage and object in that order. Copying wraps the object in a data object whose formats come
 * from the shared table, and pasting reads the descriptor to choose between content and icon.
 */
#include "controls/OleStream.h"

#include <cstdio>
#include <cstring>

#include "controls/OleContainer.h"
#include "platform/windows/Forms.h"
#include "platform/windows/Ole2.h"

namespace velt {

using namespace plat;

namespace {

// One record for the whole process. The resolution has usable defaults before start-up, while the
// format numbers stay 0 until they are registered.
struct UnitState {
  int initCount = 0;
  int ppiX = 96, ppiY = 96;
  CLIPFORMAT embedded = 0, linkSource = 0, descriptor = 0;
  FORMATETC table[OleFormatCount];
};
UnitState& Unit() {
  static UnitState u;
  return u;
}

}  // namespace

void InitVeltOleCtnrs() {
  UnitState& u = Unit();
  // Only the step from 0 to 1 does the work; later calls just raise the count, and each needs its
  // own FinalizeVeltOleCtnrs.
  if (u.initCount++ != 0) return;
  OleInitialize(nullptr);
  InitCompoundFiles();
  HDC dc = GetDC(nullptr);
  u.ppiX = GetDeviceCaps(dc, LOGPIXELSX);
  u.ppiY = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  // PixelsToHimetric divides by these values, so a device that reports no resolution must not
  // leave a 0 here.
  if (u.ppiX <= 0) u.ppiX = 96;
  if (u.ppiY <= 0) u.ppiY = 96;
  // Windows gives the same number to every program that registers the same name, which is how
  // other OLE applications recognise these formats.
  u.embedded = static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"Embedded Object"));
  u.linkSource = static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"Link Source"));
  u.descriptor = static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"Object Descriptor"));
  // The table lists what TNewDataObject can deliver and has to agree with its GetData, GetDataHere
  // and QueryGetData. The link source format is registered for pasting but is not offered here.
  u.table[0] = FORMATETC{u.embedded, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE};
  u.table[1] = FORMATETC{u.descriptor, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

void FinalizeVeltOleCtnrs() {
  UnitState& u = Unit();
  // The test for 0 comes first so that a surplus call cannot push the count below zero. OLE shuts
  // down only with the last user.
  if (u.initCount == 0 || --u.initCount != 0) return;
  OleUninitialize();
}

CLIPFORMAT OleCFEmbeddedObject() { return Unit().embedded; }
CLIPFORMAT OleCFLinkSource() { return Unit().linkSource; }
CLIPFORMAT OleCFObjectDescriptor() { return Unit().descriptor; }
const FORMATETC* OleFormatTable() { return Unit().table; }

// An inch is 2540 HIMETRIC units. At 96 pixels per inch, 1000 units are 37.8 pixels, which MulDiv
// rounds to 38.
TPoint HimetricToPixels(const TPoint& P) {
  return TPoint(MulDiv(P.X, Unit().ppiX, 2540), MulDiv(P.Y, Unit().ppiY, 2540));
}

// The rounding makes a round trip inexact: at 96 pixels per inch, the 38 pixels that came from
// 1000 units go back to 1005.
TPoint PixelsToHimetric(const TPoint& P) {
  return TPoint(MulDiv(P.X, 2540, Unit().ppiX), MulDiv(P.Y, 2540, Unit().ppiY));
}

std::uintptr_t CenterDialogHook(HWND Wnd, UINT Msg, WPARAM, LPARAM) {
  if (Msg != WM_INITDIALOG) return 0;
  HWND w = Wnd;
  // The hook can be called for a child page inside the dialog; then the parent is the window to
  // move.
  if (GetWindowLong(w, GWL_STYLE) & WS_CHILD) w = GetParent(w);
  TRect r;
  GetWindowRect(w, &r);
  int x = (GetSystemMetrics(SM_CXSCREEN) - r.Width()) / 2;
  // On a 1920 by 1080 screen, a 480 by 330 dialog goes to x = 1440 / 2 = 720 and y = 750 / 3 =
  // 250.
  int y = (GetSystemMetrics(SM_CYSCREEN) - r.Height()) / 3;
  SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 1;
}

void DestroyMetaPict(HGLOBAL MetaPict) { FreeMetaFilePict(MetaPict); }

HGLOBAL ObjectIconMetaPict(IOleObject* OleObject, DWORD Aspect) {
  if (Aspect == DVASPECT_ICON) {
    if (auto data = Query<IDataObject>(OleObject)) {
      FORMATETC fe{CF_METAFILEPICT, nullptr, DVASPECT_ICON, -1, TYMED_MFPICT};
      STGMEDIUM m;
      // The medium is not released here because its picture handle goes to the caller, who frees
      // it with DestroyMetaPict.
      if (SUCCEEDED(data->GetData(&fe, &m)) && m.tymed == TYMED_MFPICT) return m.hGlobal;
    }
  }
  CLSID c;
  OleObject->GetUserClassID(&c);
  // Reached for any aspect but the icon one, and also when the object offers no picture of its
  // own. The last argument asks for the type name as the icon's label.
  return OleGetIconOfClass(c, nullptr, TRUE_);
}

UnicodeString GetFullNameStr(IOleObject* OleObject) {
  // Starts as null so that a call that fails without setting it does not pass on a stray pointer.
  char16_t* s = nullptr;
  OleObject->GetUserType(USERCLASSTYPE_FULL, &s);
  return TakeTaskStr(s);
}

UnicodeString GetShortNameStr(IOleObject* OleObject) {
  char16_t* s = nullptr;
  OleObject->GetUserType(USERCLASSTYPE_SHORT, &s);
  return TakeTaskStr(s);
}

UnicodeString GetDisplayNameStr(IOleLink* OleLink) {
  char16_t* s = nullptr;
  OleLink->GetSourceDisplayName(&s);
  return TakeTaskStr(s);
}

// ---- The data object --------------------------------------------------------------------------
TNewDataObject::TNewDataObject(IOleObject* OleObject) : FOleObject(OleObject) {}

HRESULT TNewDataObject::QueryInterface(const TGUID& iid, void** obj) {
  if (!obj) return E_POINTER;
  if (AnswerInterface<IDataObject>(this, iid, obj)) return S_OK;
  return TInterfacedObject::QueryInterface(iid, obj);
}

// Describes the object for programs that paste it. A link gets its type name wrapped in the
// linked-object text and its source's display name as origin; an embedded object uses the type
// name for both. A standard exception becomes null, which GetData turns into DV_E_FORMATETC.
HGLOBAL TNewDataObject::GetObjectDescriptor() {
  try {
    UnicodeString name = GetFullNameStr(FOleObject.Get());
    UnicodeString source = name;
    if (auto link = Query<IOleLink>(FOleObject)) {
      name = Format(SLinkedObject, {name});
      source = GetDisplayNameStr(link.Get());
    }
    CLSID clsid;
    FOleObject->GetUserClassID(&clsid);
    DWORD status = 0;
    FOleObject->GetMiscStatus(DVASPECT_CONTENT, &status);
    return MakeObjectDescriptor(clsid, DVASPECT_CONTENT, status, name, source);
  } catch (const std::exception&) {
    return nullptr;
  }
}

HRESULT TNewDataObject::GetData(FORMATETC* FormatEtc, STGMEDIUM* Medium) {
  if (!FormatEtc || !Medium) return E_INVALIDARG;
  *Medium = STGMEDIUM{};
  // The requested tymed is a set of bits, so a caller that accepts several media still matches
  // when global memory is among them.
  if (FormatEtc->cfFormat == OleCFObjectDescriptor() && FormatEtc->dwAspect == DVASPECT_CONTENT &&
      (FormatEtc->tymed & TYMED_HGLOBAL)) {
    HGLOBAL h = GetObjectDescriptor();
    if (!h) return DV_E_FORMATETC;
    Medium->tymed = TYMED_HGLOBAL;
    Medium->hGlobal = h;
    return S_OK;
  }
  return DV_E_FORMATETC;
}

HRESULT TNewDataObject::GetDataHere(FORMATETC* FormatEtc, STGMEDIUM* Medium) {
  if (!FormatEtc || !Medium) return E_INVALIDARG;
  // Here the caller supplies the medium, so its tymed names exactly one kind and is compared for
  // equality, unlike the bit test in GetData.
  if (FormatEtc->cfFormat != OleCFEmbeddedObject() || FormatEtc->dwAspect != DVASPECT_CONTENT ||
      Medium->tymed != TYMED_ISTORAGE || !Medium->pstg)
    return DV_E_FORMATETC;
  auto ps = Query<IPersistStorage>(FOleObject);
  if (!ps) return E_NOINTERFACE;
  // FALSE_ says that the target is not the storage the object was loaded from. SaveCompleted with
  // null then ends the save state while the object keeps its own storage; it runs after a failed
  // save too.
  HRESULT hr = OleSave(ps.Get(), Medium->pstg, FALSE_);
  ps->SaveCompleted(nullptr);
  return hr;
}

HRESULT TNewDataObject::QueryGetData(FORMATETC* FormatEtc) {
  if (!FormatEtc) return E_INVALIDARG;
  // Covers both ways of delivery: the embedded object comes through GetDataHere, the descriptor
  // through GetData.
  if (FormatEtc->dwAspect == DVASPECT_CONTENT &&
      ((FormatEtc->cfFormat == OleCFEmbeddedObject() && (FormatEtc->tymed & TYMED_ISTORAGE)) ||
       (FormatEtc->cfFormat == OleCFObjectDescriptor() && (FormatEtc->tymed & TYMED_HGLOBAL))))
    return S_OK;
  return DV_E_FORMATETC;
}

HRESULT TNewDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* Out) {
  // COM expects a null target device here even when the method is not implemented.
  if (Out) Out->ptd = nullptr;
  return E_NOTIMPL;
}

HRESULT TNewDataObject::EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Enum) {
  if (!Enum) return E_INVALIDARG;
  *Enum = nullptr;
  if (Direction != DATADIR_GET) return E_NOTIMPL;
  // The enumerator points straight into the static format table, so it stays usable after this
  // data object is gone.
  auto* e = new TNewEnumFormatEtc(OleFormatTable(), 0, OleFormatCount);
  // This count is the caller's reference; the caller ends it with Release.
  e->_AddRef();
  *Enum = e;
  return S_OK;
}

HRESULT TNewDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT TNewDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT TNewDataObject::EnumDAdvise(IEnumSTATDATA** Enum) {
  if (Enum) *Enum = nullptr;
  return OLE_E_ADVISENOTSUPPORTED;
}

// ---- The format enumerator --------------------------------------------------------------------
TNewEnumFormatEtc::TNewEnumFormatEtc(const FORMATETC* FormatList, int Index, int Count)
    : FFormatList(FormatList), FFormatCount(Count), FIndex(Index) {}

HRESULT TNewEnumFormatEtc::QueryInterface(const TGUID& iid, void** obj) {
  if (!obj) return E_POINTER;
  if (AnswerInterface<IEnumFORMATETC>(this, iid, obj)) return S_OK;
  return TInterfacedObject::QueryInterface(iid, obj);
}

// Copies as many entries as remain, up to Celt. Asking for 3 at the start of the two-entry table
// yields 2, sets Fetched to 2 and returns S_FALSE; the next call yields 0.
HRESULT TNewEnumFormatEtc::Next(ULONG Celt, FORMATETC* Elt, ULONG* Fetched) {
  ULONG n = 0;
  while (n < Celt && FIndex < FFormatCount) Elt[n++] = FFormatList[FIndex++];
  if (Fetched) *Fetched = n;
  return n == Celt ? S_OK : S_FALSE;
}

HRESULT TNewEnumFormatEtc::Skip(ULONG Celt) {
  // Comparing with what remains avoids adding a large Celt to FIndex, which could overflow. At
  // index 1 of 2, Skip(1) moves to the end with S_OK, while Skip(2) also ends there but returns
  // S_FALSE.
  if (Celt > static_cast<ULONG>(FFormatCount - FIndex)) {
    FIndex = FFormatCount;
    return S_FALSE;
  }
  FIndex += static_cast<int>(Celt);
  return S_OK;
}

HRESULT TNewEnumFormatEtc::Reset() {
  FIndex = 0;
  return S_OK;
}

HRESULT TNewEnumFormatEtc::Clone(IEnumFORMATETC** Enum) {
  if (!Enum) return E_INVALIDARG;
  // The copy starts at the current position, not at the beginning, and the two then advance
  // independently.
  auto* e = new TNewEnumFormatEtc(FFormatList, FIndex, FFormatCount);
  e->_AddRef();
  *Enum = e;
  return S_OK;
}

// ---- The container's stream -----------------------------------------------------------------------
HRESULT TCustomOleContainer::SaveObject() {
  if (!FOleObject) return S_OK;
  auto ps = Query<IPersistStorage>(FOleObject);
  if (!ps) return E_NOINTERFACE;
  // TRUE_ says that the object writes into the storage it already lives in. The changes reach the
  // lock bytes, which SaveToStream reads, only with the Commit below.
  OleCheck(OleSave(ps.Get(), FStorage.Get(), TRUE_));
  ps->SaveCompleted(nullptr);
  OleCheck(FStorage->Commit(STGC_DEFAULT));
  // Cleared last: if a step above throws, the flag stays set and the next save tries again.
  FModSinceSave = false;
  return S_OK;
}

void TCustomOleContainer::SaveToStream(TStream* Stream) {
  CheckObject();
  if (FModSinceSave) SaveObject();
  // Declared outside the branch because the copied block belongs to these lock bytes and is freed
  // with them; it has to last until the stream has been written.
  TInterfaceRef<ILockBytes> copyBytes;
  HGLOBAL block = nullptr;
  if (FCopyOnSave) {
    ILockBytes* lb = nullptr;
    OleCheck(CreateILockBytesOnHGlobal(nullptr, TRUE_, &lb));
    copyBytes = TakeRef(lb);
    IStorage* stg = nullptr;
    OleCheck(StgCreateDocfileOnILockBytes(lb, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, &stg));
    auto stgRef = TakeRef(stg);
    // Copying into a fresh storage leaves behind the unused space that repeated saves build up in
    // a compound file, so the block can come out smaller.
    OleCheck(FStorage->CopyTo(0, nullptr, nullptr, stg));
    OleCheck(stg->Commit(STGC_DEFAULT));
    OleCheck(GetHGlobalFromILockBytes(lb, &block));
  } else {
    OleCheck(GetHGlobalFromILockBytes(FLockBytes.Get(), &block));
  }
  TOleStreamHeader header;
  // The old layout stores left, top, right and bottom, not width and height: a container at 10, 20
  // that is 100 wide and 50 high gives 10, 20, 110, 70. The data size sits at offset 8 in both
  // layouts.
  if (FOldStreamFormat) {
    header.PutWord(0, static_cast<std::int16_t>(GetLeft()));
    header.PutWord(2, static_cast<std::int16_t>(GetTop()));
    header.PutWord(4, static_cast<std::int16_t>(GetLeft() + GetWidth()));
    header.PutWord(6, static_cast<std::int16_t>(GetTop() + GetHeight()));
  } else {
    header.Put(0, OleStreamSignature);
    header.Put(4, static_cast<std::uint32_t>(FDrawAspect));
  }
  std::size_t size = GlobalSize(block);
  header.Put(8, static_cast<std::uint32_t>(size));
  Stream->WriteBuffer(header.Bytes, sizeof header.Bytes);
  // Read only: a block whose bytes a storage shares is not copied first.
  if (size) Stream->WriteBuffer(GlobalPeek(block), static_cast<Int64>(size));
}

void TCustomOleContainer::LoadFromStream(TStream* Stream) {
  // The new object loads completely before it replaces the old one.
  TOleStreamHeader header;
  if (Stream->Read(header.Bytes, sizeof header.Bytes) != static_cast<int>(sizeof header.Bytes))
    throw EOleError(SInvalidStreamFormat);
  // The old format has no signature to test, because bounds occupy those bytes.
  if (!FOldStreamFormat && header.Signature() != OleStreamSignature) throw EOleError(SInvalidStreamFormat);
  std::uint32_t dataSize = header.DataSize();
  Int64 left = Stream->GetSize() - Stream->GetPosition();
  // Checked before allocating, so a damaged size cannot claim a huge block: a header that promises
  // 5000 bytes with 300 left is refused. The 64-bit comparison keeps sizes above 2 GB from turning
  // negative.
  if (static_cast<Int64>(dataSize) > left) throw EOleError(SInvalidStreamFormat);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dataSize);
  if (!block) throw EOleError(SOutOfMemory);
  ILockBytes* lb = nullptr;
  HRESULT hr = CreateILockBytesOnHGlobal(block, TRUE_, &lb);
  if (FAILED(hr)) {
    // TRUE_ hands the block to the lock bytes only if the call succeeds. After a failure it is
    // still owned here and must be freed before OleCheck throws.
    GlobalFree(block);
    OleCheck(hr);
  }
  auto lockBytes = TakeRef(lb);
  if (dataSize) {
    Stream->ReadBuffer(GlobalLock(block), dataSize);
    GlobalUnlock(block);
  }
  IStorage* stg = nullptr;
  OleCheck(StgOpenStorageOnILockBytes(lb, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &stg));
  auto storage = TakeRef(stg);
  IOleObject* obj = nullptr;
  // The container passes itself as the object's client site.
  OleCheck(OleLoad(stg, IOleObject::IID, this, reinterpret_cast<void**>(&obj)));
  auto object = TakeRef(obj);
  DestroyObject();
  // These three belong together: the object lives in the storage, the storage writes into the lock
  // bytes, and SaveToStream reads the block from FLockBytes. Replacing only some of them would
  // save the wrong data.
  FLockBytes = lockBytes;
  FStorage = storage;
  FOleObject = object;
  // The old format's first 8 bytes are bounds, not an aspect: it loads as content.
  FDrawAspect = !FOldStreamFormat && header.DrawAspect() == DVASPECT_ICON ? DVASPECT_ICON : DVASPECT_CONTENT;
  FModSinceSave = false;
  InitObject();
  UpdateView();
}

void TCustomOleContainer::SaveToFile(const UnicodeString& FileName) {
  TFileStream f(FileName, fmCreate);
  SaveToStream(&f);
}

void TCustomOleContainer::LoadFromFile(const UnicodeString& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f);
}

void TCustomOleContainer::SaveAsDocument(const UnicodeString& FileName) {
  CheckObject();
  if (FModSinceSave) SaveObject();
  auto ps = Query<IPersistStorage>(FOleObject);
  if (!ps) OleCheck(E_NOINTERFACE);
  IStorage* stg = nullptr;
  OleCheck(StgCreateDocfile(FileName.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, &stg));
  auto storage = TakeRef(stg);
  // The document is a foreign storage, so FALSE_ is passed and the object keeps working in its own
  // one afterwards.
  HRESULT hr = OleSave(ps.Get(), stg, FALSE_);
  if (SUCCEEDED(hr)) hr = stg->Commit(STGC_DEFAULT);
  ps->SaveCompleted(nullptr);
  if (FAILED(hr)) {
    // The storage holds the file open exclusively, so it has to let go before the file can be
    // removed. stg must not be used after this.
    storage.Reset();
    std::remove(UnicodeToUtf8(FileName).c_str());  // an object that cannot save leaves nothing
    OleCheck(hr);
  }
}

// ---- Clipboard ----------------------------------------------------------------------------------------
void TCustomOleContainer::Copy() {
  Close();
  auto* data = new TNewDataObject(FOleObject.Get());
  // Takes a reference before the clipboard call, so the data object is released even if OleCheck
  // throws; the clipboard holds a reference of its own.
  TInterfaceRef<IDataObject> ref(data);
  OleCheck(OleSetClipboard(data));
}

bool TCustomOleContainer::GetCanPaste() {
  IDataObject* d = nullptr;
  if (FAILED(OleGetClipboard(&d)) || !d) return false;
  auto ref = TakeRef(d);
  // Compared with S_OK because the queries say no with S_FALSE, which is also a success code and
  // would pass a SUCCEEDED test.
  return OleQueryCreateFromData(d) == S_OK || OleQueryLinkFromData(d) == S_OK;
}

void TCustomOleContainer::Paste() {
  if (!GetCanPaste()) return;
  IDataObject* d = nullptr;
  OleCheck(OleGetClipboard(&d));
  auto data = TakeRef(d);
  TCreateInfo info;
  info.CreateType = ctFromData;
  info.DataObject = data;
  FORMATETC fe{OleCFObjectDescriptor(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m;
  // The descriptor is optional: without one the data is pasted as content.
  if (SUCCEEDED(data->GetData(&fe, &m))) {
    OBJECTDESCRIPTOR desc;
    bool ok = m.tymed == TYMED_HGLOBAL && ReadObjectDescriptor(m.hGlobal, desc);
    // Released before the check, which may throw.
    ReleaseStgMedium(&m);
    if (!ok) OleCheck(CLIPBRD_E_BAD_DATA);  // a descriptor that lies about itself
    if (desc.dwDrawAspect == DVASPECT_ICON) {
      FORMATETC ife{CF_METAFILEPICT, nullptr, DVASPECT_ICON, -1, TYMED_MFPICT};
      STGMEDIUM im;
      if (SUCCEEDED(data->GetData(&ife, &im)) && im.tymed == TYMED_MFPICT) {
        info.ShowAsIcon = true;
        // The picture is only lent to info and im is not released, so the DestroyMetaPict calls
        // below are what free it, on success and on failure.
        info.IconMetaPict = im.hGlobal;
      }
    }
  }
  try {
    CreateObjectFromInfo(info);
  } catch (...) {
    DestroyMetaPict(info.IconMetaPict);
    throw;
  }
  DestroyMetaPict(info.IconMetaPict);
}

}  // namespace velt
