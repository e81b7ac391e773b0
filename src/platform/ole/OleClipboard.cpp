// The OLE clipboard over the process clipboard.

#include <cstring>

#include "platform/ole/Ole.h"
#include "platform/ole/OleEnum.h"

namespace plat {

namespace {

// Puts a data object on the process clipboard and gets one back. OleSetClipboard renders the
// object's memory and storage formats into global blocks at once, then keeps the object and the
// clipboard's sequence number in the one OleClip that Kept returns. OleGetClipboard hands that
// object out while the number still matches, and otherwise a TClipboardData, which reads the
// blocks back as copies. Storage formats are held as compound-file bytes, written by RenderStorage
// and opened again by TClipboardData::GetDataHere.
struct OleClip {
  TInterfaceRef<IDataObject> object;
  DWORD sequence = 0;
};
OleClip& Kept() {
  static OleClip c;
  return c;
}

// GlobalSize can be larger than the size first asked for, so the copy may run past the real
// content. Null means out of memory.
HGLOBAL CopyBlock(HGLOBAL h) {
  std::size_t n = GlobalSize(h);
  HGLOBAL c = GlobalAlloc(GMEM_MOVEABLE, n);
  if (!c) return nullptr;
  if (n) {
    std::memcpy(GlobalLock(c), GlobalLock(h), n);
    GlobalUnlock(h);
  }
  GlobalUnlock(c);
  return c;
}

// An object's storage format rendered as compound-file bytes in a block.
HGLOBAL RenderStorage(IDataObject* obj, FORMATETC fe) {
  ILockBytes* lb = nullptr;
  if (FAILED(CreateILockBytesOnHGlobal(nullptr, TRUE_, &lb))) return nullptr;
  auto lbRef = TakeRef(lb);
  IStorage* stg = nullptr;
  if (FAILED(StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg)))
    return nullptr;
  auto stgRef = TakeRef(stg);
  STGMEDIUM m;
  m.tymed = TYMED_ISTORAGE;
  m.pstg = stg;
  fe.tymed = TYMED_ISTORAGE;
  // The commit writes the compound file through to lb, so it has to come before the block is
  // fetched.
  if (FAILED(obj->GetDataHere(&fe, &m)) || FAILED(stg->Commit(STGC_DEFAULT))) return nullptr;
  HGLOBAL h = nullptr;
  GetHGlobalFromILockBytes(lb, &h);
  // lb was created with TRUE_ and frees its block when it is released on return, so the bytes are
  // copied out first.
  return h ? CopyBlock(h) : nullptr;
}

// The clipboard's blocks as a data object: global-memory formats as they
// are, "Embedded Object" as a storage opened from its compound-file block.
class TClipboardData : public TInterfacedObject, public IDataObject {
 public:
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if (!obj) return E_POINTER;
    if (AnswerInterface<IDataObject>(this, iid, obj)) return S_OK;
    return TInterfacedObject::QueryInterface(iid, obj);
  }
  HRESULT GetData(FORMATETC* fe, STGMEDIUM* m) override {
    if (!fe || !m) return E_INVALIDARG;
    *m = STGMEDIUM{};
    // "Embedded Object" is refused here because its block holds a compound file, which GetDataHere
    // opens into the caller's storage instead.
    if (fe->cfFormat == CF_EMBEDDEDOBJECT() || !(fe->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    if (!OpenClipboard(nullptr)) return CLIPBRD_E_CANT_OPEN;
    HGLOBAL h = GetClipboardData(fe->cfFormat);
    // The handle belongs to the clipboard, so it is copied before CloseClipboard; the caller gets
    // a block of its own to free.
    HGLOBAL c = h ? CopyBlock(h) : nullptr;
    CloseClipboard();
    if (!c) return DV_E_FORMATETC;
    m->tymed = TYMED_HGLOBAL;
    m->hGlobal = c;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC* fe, STGMEDIUM* m) override {
    if (!fe || !m || fe->cfFormat != CF_EMBEDDEDOBJECT() || m->tymed != TYMED_ISTORAGE || !m->pstg)
      return DV_E_FORMATETC;
    if (!OpenClipboard(nullptr)) return CLIPBRD_E_CANT_OPEN;
    HGLOBAL h = GetClipboardData(fe->cfFormat);
    HGLOBAL c = h ? CopyBlock(h) : nullptr;
    CloseClipboard();
    if (!c) return DV_E_FORMATETC;
    ILockBytes* lb = nullptr;
    HRESULT hr = CreateILockBytesOnHGlobal(c, TRUE_, &lb);
    if (FAILED(hr)) {
      // Without lock bytes the copy is still ours to free; once they exist, releasing lb frees it.
      GlobalFree(c);
      return hr;
    }
    auto lbRef = TakeRef(lb);
    IStorage* src = nullptr;
    hr = StgOpenStorageOnILockBytes(lb, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &src);
    if (FAILED(hr)) return CLIPBRD_E_BAD_DATA;
    auto srcRef = TakeRef(src);
    hr = src->CopyTo(0, nullptr, nullptr, m->pstg);
    if (SUCCEEDED(hr)) hr = m->pstg->Commit(STGC_DEFAULT);
    return hr;
  }
  HRESULT QueryGetData(FORMATETC* fe) override {
    if (!fe) return E_INVALIDARG;
    DWORD want = fe->cfFormat == CF_EMBEDDEDOBJECT() ? TYMED_ISTORAGE : TYMED_HGLOBAL;
    if (!(fe->tymed & want)) return DV_E_FORMATETC;
    return IsClipboardFormatAvailable(fe->cfFormat) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD dir, IEnumFORMATETC** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (dir != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> list;
    // If the clipboard cannot be opened, the list stays empty and the caller still gets an
    // enumerator.
    if (OpenClipboard(nullptr)) {
      for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f))
        list.push_back({static_cast<CLIPFORMAT>(f), nullptr, DVASPECT_CONTENT, -1,
                        f == CF_EMBEDDEDOBJECT() ? TYMED_ISTORAGE : TYMED_HGLOBAL});
      CloseClipboard();
    }
    *out = ole::NewFormatEnumerator(std::move(list));
    return S_OK;
  }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

}  // namespace

HRESULT OleSetClipboard(IDataObject* obj) {
  if (!OpenClipboard(nullptr)) return CLIPBRD_E_CANT_OPEN;
  EmptyClipboard();
  Kept().object.Reset();
  if (obj) {
    IEnumFORMATETC* e = nullptr;
    if (SUCCEEDED(obj->EnumFormatEtc(DATADIR_GET, &e)) && e) {
      auto eRef = TakeRef(e);
      FORMATETC fe;
      while (e->Next(1, &fe, nullptr) == S_OK) {
        HGLOBAL h = nullptr;
        if (fe.tymed & TYMED_HGLOBAL) {
          FORMATETC want = fe;
          want.tymed = TYMED_HGLOBAL;
          STGMEDIUM m;
          // With pUnkForRelease null the block is ours and can be passed on to the clipboard,
          // which owns it after SetClipboardData. Any other medium is released and its format gets
          // no block.
          if (SUCCEEDED(obj->GetData(&want, &m)) && m.tymed == TYMED_HGLOBAL && !m.pUnkForRelease)
            h = m.hGlobal;
          else
            ReleaseStgMedium(&m);
        } else if (fe.tymed & TYMED_ISTORAGE) {
          h = RenderStorage(obj, fe);
        }
        if (h) SetClipboardData(fe.cfFormat, h);
      }
    }
    Kept().object = TInterfaceRef<IDataObject>(obj);
  }
  CloseClipboard();
  // Emptying and filling the clipboard change the sequence number, so it is read last; an earlier
  // value would make OleGetClipboard discard the object.
  Kept().sequence = GetClipboardSequenceNumber();
  return S_OK;
}

HRESULT OleGetClipboard(IDataObject** out) {
  if (!out) return E_INVALIDARG;
  OleClip& k = Kept();
  if (k.object && k.sequence == GetClipboardSequenceNumber()) {
    *out = k.object.Get();
    (*out)->_AddRef();
    return S_OK;
  }
  k.object.Reset();
  auto* d = new TClipboardData();
  d->_AddRef();
  *out = d;
  return S_OK;
}

HRESULT OleFlushClipboard() {
  // OleSetClipboard has already rendered the blocks, so dropping the object is enough: the next
  // OleGetClipboard answers from them.
  Kept().object.Reset();
  return S_OK;
}

HRESULT OleQueryCreateFromData(IDataObject* obj) {
  if (!obj) return E_INVALIDARG;
  FORMATETC fe{CF_EMBEDDEDOBJECT(), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE};
  return obj->QueryGetData(&fe) == S_OK ? S_OK : S_FALSE;
}

HRESULT OleQueryLinkFromData(IDataObject* obj) {
  if (!obj) return E_INVALIDARG;
  FORMATETC fe{CF_LINKSOURCE(), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
  return obj->QueryGetData(&fe) == S_OK ? S_OK : S_FALSE;
}

}  // namespace plat
