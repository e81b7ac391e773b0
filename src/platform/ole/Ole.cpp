/*
 * Creates, loads, saves and draws embedded and linked objects, and packs the clipboard data that
 * carries them between programs. The creation calls share one path: make the object, give it its
 * site, initialise it on the caller's storage, then trade the creation reference for the interface
 * asked for. Creating from data goes through the storage: the source fills it and OleLoad builds
 * the object from the class recorded there, which is why OleSave records one. Links travel as a
 * "Link Source" stream, written by a data object near the end and read back when a link is created
 * from data. Picture blocks own the metafile inside them, so they are copied and freed by the
 * functions here.
 */
#include "platform/ole/Ole.h"

#include <cstring>

#include "platform/ole/OleEnum.h"
#include "platform/ole/OleServer.h"
#include "platform/windows/WinApi.h"

namespace plat {

namespace {

// Clipboard format numbers that exist only at run time, since the system assigns them by name.
// Registering the same name again gives the same number, which is how separate programs agree on
// it.
struct Formats {
  CLIPFORMAT embedded, linkSource, descriptor;
};
const Formats& Fmt() {
  // A function-local static registers the names once, on first use, even when several threads
  // arrive together.
  static const Formats f{static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"Embedded Object")),
                         static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"Link Source")),
                         static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"Object Descriptor"))};
  return f;
}

// Finishes a creation: the interface asked for, or the object released.
HRESULT Answer(IOleObject* obj, const IID& riid, void** out) {
  HRESULT hr = obj->QueryInterface(riid, out);
  // A successful query has taken its own reference for the caller, so the one from creation must
  // go in either case; after a failed query nothing is handed out.
  obj->_Release();
  return hr;
}

// Gives null for an object that is not built on this program's own server class; callers must test
// for it.
TOleServerObject* ServerOf(IOleObject* obj) { return dynamic_cast<TOleServerObject*>(obj); }

// Creates an object of the class and initialises it on an empty storage. On success the caller
// owns one reference in out; on failure out stays null and the object has been released. The site
// is set before InitNew, so the object already has it while it initialises.
HRESULT NewObject(const CLSID& clsid, IOleClientSite* site, IStorage* stg, IOleObject** out) {
  *out = nullptr;
  IOleObject* obj = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, 1, IOleObject::IID, reinterpret_cast<void**>(&obj));
  if (FAILED(hr)) return hr;
  obj->SetClientSite(site);
  auto ps = Query<IPersistStorage>(obj);
  hr = ps ? ps->InitNew(stg) : E_NOINTERFACE;
  if (FAILED(hr)) {
    obj->_Release();
    return hr;
  }
  *out = obj;
  return S_OK;
}

}  // namespace

CLIPFORMAT CF_EMBEDDEDOBJECT() { return Fmt().embedded; }
CLIPFORMAT CF_LINKSOURCE() { return Fmt().linkSource; }
CLIPFORMAT CF_OBJECTDESCRIPTOR() { return Fmt().descriptor; }

// Frees what a medium holds, by its tymed, and then clears it so that no stale handle is left
// behind. When pUnkForRelease is set, that object is responsible for the contents, and freeing the
// handle here as well would free it twice. A metafile picture needs its own routine because the
// global block contains a second handle.
void ReleaseStgMedium(STGMEDIUM* m) {
  if (!m) return;
  if (m->pUnkForRelease) {
    m->pUnkForRelease->_Release();
  } else {
    switch (m->tymed) {
      case TYMED_HGLOBAL: GlobalFree(m->hGlobal); break;
      case TYMED_MFPICT: FreeMetaFilePict(m->hGlobal); break;
      case TYMED_GDI: DeleteObject(m->hBitmap); break;
      case TYMED_ENHMF: DeleteEnhMetaFile(m->hEnhMetaFile); break;
      case TYMED_ISTREAM: if (m->pstm) m->pstm->_Release(); break;
      case TYMED_ISTORAGE: if (m->pstg) m->pstg->_Release(); break;
      default: break;
    }
  }
  *m = STGMEDIUM{};
}

// ---- Objects ---------------------------------------------------------------------------
HRESULT OleCreate(const CLSID& clsid, const IID& riid, DWORD, FORMATETC*, IOleClientSite* site, IStorage* stg,
                  void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!stg) return E_INVALIDARG;
  IOleObject* obj = nullptr;
  HRESULT hr = NewObject(clsid, site, stg, &obj);
  if (FAILED(hr)) return hr;
  OleRun(obj);  // a new object starts its server
  return Answer(obj, riid, out);
}

// The class argument is ignored: a file is always wrapped as a CLSID_Package object. Unlike
// OleCreate, this does not run the object; its content comes from InitFromFile.
HRESULT OleCreateFromFile(const CLSID&, const char16_t* fileName, const IID& riid, DWORD, FORMATETC*,
                          IOleClientSite* site, IStorage* stg, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!stg || !fileName) return E_INVALIDARG;
  if (!FileExists(fileName)) return STG_E_FILENOTFOUND;
  IOleObject* obj = nullptr;
  HRESULT hr = NewObject(CLSID_Package, site, stg, &obj);
  if (FAILED(hr)) return hr;
  TOleServerObject* server = ServerOf(obj);
  hr = server ? server->InitFromFile(fileName) : E_NOINTERFACE;
  // Until Answer takes over, the creation reference belongs to this function, so each failure
  // after NewObject must release it.
  if (FAILED(hr)) {
    obj->_Release();
    return hr;
  }
  return Answer(obj, riid, out);
}

HRESULT OleCreateLinkToFile(const char16_t* fileName, const IID& riid, DWORD, FORMATETC*, IOleClientSite* site,
                            IStorage* stg, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!stg || !fileName) return E_INVALIDARG;
  if (!FileExists(fileName)) return MK_E_NOOBJECT;
  IOleObject* obj = nullptr;
  HRESULT hr = NewObject(CLSID_FileLink, site, stg, &obj);
  if (FAILED(hr)) return hr;
  auto link = Query<IOleLink>(obj);
  hr = link ? link->SetSourceDisplayName(fileName) : E_NOINTERFACE;
  // The link is updated only once it has a source name; a failed update fails the whole creation.
  if (SUCCEEDED(hr)) hr = link->Update(nullptr);
  if (FAILED(hr)) {
    obj->_Release();
    return hr;
  }
  return Answer(obj, riid, out);
}

HRESULT OleCreateFromData(IDataObject* src, const IID& riid, DWORD, FORMATETC*, IOleClientSite* site,
                          IStorage* stg, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!src || !stg) return E_INVALIDARG;
  // Only embedded objects offered as a storage are accepted. The test against S_OK also turns away
  // success codes such as S_FALSE, which FAILED would let through.
  FORMATETC fe{CF_EMBEDDEDOBJECT(), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE};
  if (src->QueryGetData(&fe) != S_OK) return DV_E_FORMATETC;
  STGMEDIUM m;
  m.tymed = TYMED_ISTORAGE;
  // The medium only borrows the caller's storage, so it must not go through ReleaseStgMedium,
  // which would drop a reference not taken here.
  m.pstg = stg;
  HRESULT hr = src->GetDataHere(&fe, &m);
  if (FAILED(hr)) return hr;
  // The source has now filled stg, including the class that OleLoad reads to choose the object.
  return OleLoad(stg, riid, site, out);
}

namespace {
// "Link Source" streams hold the source's class, then its display name
// (32-bit count of UTF-16 units, then the units).
HRESULT ReadLinkSource(IDataObject* src, UnicodeString& name) {
  FORMATETC fe{CF_LINKSOURCE(), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
  STGMEDIUM m;
  HRESULT hr = src->GetData(&fe, &m);
  if (FAILED(hr)) return hr;
  if (m.tymed != TYMED_ISTREAM || !m.pstm) {
    ReleaseStgMedium(&m);
    return DV_E_FORMATETC;
  }
  // The source may hand over the stream positioned at its end, so reading starts from an explicit
  // rewind.
  m.pstm->Seek(0, STREAM_SEEK_SET, nullptr);
  std::uint8_t head[20];
  ULONG got = 0;
  m.pstm->Read(head, sizeof head, &got);
  // Bad data is the answer until the whole name has been read, so every failed check below falls
  // through to the one release of the medium.
  hr = CLIPBRD_E_BAD_DATA;
  if (got == sizeof head) {
    std::uint32_t n;
    std::memcpy(&n, head + 16, 4);
    STATSTG st;
    m.pstm->Stat(&st, STATFLAG_NONAME);
    // The length is checked against the stream before memory is taken for it. The subtraction
    // cannot wrap, because 20 bytes were just read. A name of 8 units needs 16 bytes after the
    // header, so a stream of 36 bytes passes and one of 35 does not. An empty name or one above
    // 32768 units is refused.
    if (n > 0 && n <= 32768 && n * 2ull <= st.cbSize - 20) {
      name.resize(n);
      m.pstm->Read(name.data(), n * 2, &got);
      if (got == n * 2) hr = S_OK;
    }
  }
  ReleaseStgMedium(&m);
  return hr;
}
}  // namespace

// Uses the display name as a file path; the class stored before it is not used.
// OleCreateLinkToFile checks the storage and answers MK_E_NOOBJECT when no such file exists.
HRESULT OleCreateLinkFromData(IDataObject* src, const IID& riid, DWORD render, FORMATETC* fe,
                              IOleClientSite* site, IStorage* stg, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!src) return E_INVALIDARG;
  UnicodeString name;
  HRESULT hr = ReadLinkSource(src, name);
  if (FAILED(hr)) return hr;
  return OleCreateLinkToFile(name.c_str(), riid, render, fe, site, stg, out);
}

// Rebuilds an object from a storage, which must already carry a class identifier, as OleSave
// writes it. The site is set before Load, so the object can reach it while loading.
HRESULT OleLoad(IStorage* stg, const IID& riid, IOleClientSite* site, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!stg) return E_INVALIDARG;
  CLSID clsid;
  HRESULT hr = ReadClassStg(stg, &clsid);
  if (FAILED(hr)) return hr;
  IOleObject* obj = nullptr;
  hr = CoCreateInstance(clsid, nullptr, 1, IOleObject::IID, reinterpret_cast<void**>(&obj));
  if (FAILED(hr)) return hr;
  obj->SetClientSite(site);
  auto ps = Query<IPersistStorage>(obj);
  hr = ps ? ps->Load(stg) : E_NOINTERFACE;
  if (FAILED(hr)) {
    // Detaches the site first, so that an object someone else still holds does not keep pointing
    // at it.
    obj->SetClientSite(nullptr);
    obj->_Release();
    return hr;
  }
  return Answer(obj, riid, out);
}

HRESULT OleSave(IPersistStorage* ps, IStorage* stg, BOOL sameAsLoad) {
  if (!ps || !stg) return E_INVALIDARG;
  CLSID clsid;
  HRESULT hr = ps->GetClassID(&clsid);
  // The class goes in before the object's own data; without it OleLoad could not tell what to
  // create. A failure at one step skips the rest.
  if (SUCCEEDED(hr)) hr = WriteClassStg(stg, clsid);
  if (SUCCEEDED(hr)) hr = ps->Save(stg, sameAsLoad);
  return hr;
}

HRESULT OleDraw(IUnknown* unk, DWORD aspect, HDC dc, const RECT* bounds) {
  auto view = Query<IViewObject2>(unk);
  if (!view) return E_NOINTERFACE;
  return view->Draw(aspect, -1, nullptr, nullptr, nullptr, dc, bounds, nullptr);
}

// An object without IRunnableObject has nothing to start and counts as success, yet OleIsRunning
// answers false for it.
HRESULT OleRun(IUnknown* unk) {
  auto run = Query<IRunnableObject>(unk);
  return run ? run->Run(nullptr) : S_OK;
}

BOOL OleIsRunning(IOleObject* obj) {
  auto run = Query<IRunnableObject>(obj);
  return run ? run->IsRunning() : FALSE_;
}

HRESULT OleSetContainedObject(IUnknown* unk, BOOL) { return unk ? S_OK : E_INVALIDARG; }

// ---- Descriptors ---------------------------------------------------------------------------------
bool ReadObjectDescriptor(HGLOBAL h, OBJECTDESCRIPTOR& d, UnicodeString* fullName, UnicodeString* source) {
  std::size_t size = GlobalSize(h);
  if (!h || size < OBJECTDESCRIPTOR_SIZE) return false;
  const auto* p = static_cast<const std::uint8_t*>(GlobalLock(h));
  auto u32 = [&](std::size_t off) {
    std::uint32_t v;
    std::memcpy(&v, p + off, 4);
    return v;
  };
  d.cbSize = u32(0);
  std::memcpy(&d.clsid.D1, p + 4, 4);
  std::memcpy(&d.clsid.D2, p + 8, 2);
  std::memcpy(&d.clsid.D3, p + 10, 2);
  std::memcpy(d.clsid.D4.data(), p + 12, 8);
  d.dwDrawAspect = u32(20);
  d.sizel = SIZEL{static_cast<LONG>(u32(24)), static_cast<LONG>(u32(28))};
  d.pointl = POINT(static_cast<int>(u32(32)), static_cast<int>(u32(36)));
  d.dwStatus = u32(40);
  d.dwFullUserTypeName = u32(44);
  d.dwSrcOfCopy = u32(48);
  // A text is read only inside the block and only up to its terminator.
  auto text = [&](DWORD off, UnicodeString* out) {
    // Offset zero means the text is absent: that is valid, and the caller's string is left as it
    // was.
    if (!off) return true;
    // A text must start after the fixed part and leave a whole number of UTF-16 units before
    // cbSize.
    if (off < OBJECTDESCRIPTOR_SIZE || off >= d.cbSize || (d.cbSize - off) % 2) return false;
    std::size_t units = (d.cbSize - off) / 2;
    const auto* t = reinterpret_cast<const char16_t*>(p + off);
    std::size_t n = 0;
    while (n < units && t[n]) ++n;
    if (n == units) return false;
    if (out) out->assign(t, n);
    return true;
  };
  // The order matters: the text reader trusts cbSize as its limit, so cbSize is first checked
  // against the real block. The block may be larger than cbSize, since the allocator can round up.
  bool ok = d.cbSize >= OBJECTDESCRIPTOR_SIZE && d.cbSize <= size && text(d.dwFullUserTypeName, fullName) &&
            text(d.dwSrcOfCopy, source);
  GlobalUnlock(h);
  return ok;
}

// Builds the block that ReadObjectDescriptor takes apart: fixed part, full name, source, each text
// with a terminator. The caller owns the result, which is null when memory runs out.
HGLOBAL MakeObjectDescriptor(const CLSID& clsid, DWORD aspect, DWORD status, const UnicodeString& fullName,
                             const UnicodeString& source) {
  std::size_t l1 = fullName.size() + 1, l2 = source.size() + 1;
  std::size_t total = OBJECTDESCRIPTOR_SIZE + 2 * (l1 + l2);
  // Zero-filled memory supplies both terminators and leaves the size and point fields, which are
  // not written below, at zero.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total);
  if (!h) return nullptr;
  auto* p = static_cast<std::uint8_t*>(GlobalLock(h));
  auto put = [&](std::size_t off, std::uint32_t v) { std::memcpy(p + off, &v, 4); };
  put(0, static_cast<std::uint32_t>(total));
  std::memcpy(p + 4, &clsid.D1, 4);
  std::memcpy(p + 8, &clsid.D2, 2);
  std::memcpy(p + 10, &clsid.D3, 2);
  std::memcpy(p + 12, clsid.D4.data(), 8);
  put(20, aspect);
  put(40, status);
  put(44, OBJECTDESCRIPTOR_SIZE);
  // The source follows the name and its terminator: for a name of 3 units l1 is 4, so the source
  // starts 8 bytes after the fixed part.
  put(48, static_cast<std::uint32_t>(OBJECTDESCRIPTOR_SIZE + 2 * l1));
  std::memcpy(p + OBJECTDESCRIPTOR_SIZE, fullName.data(), fullName.size() * 2);
  std::memcpy(p + OBJECTDESCRIPTOR_SIZE + 2 * l1, source.data(), source.size() * 2);
  GlobalUnlock(h);
  return h;
}

// ---- Pictures --------------------------------------------------------------------------------------
HGLOBAL MakeMetaFilePict(HENHMETAFILE hmf, LONG xExt, LONG yExt) {
  if (!hmf) return nullptr;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
  if (!h) {
    DeleteEnhMetaFile(hmf);
    return nullptr;
  }
  auto* mp = static_cast<METAFILEPICT*>(GlobalLock(h));
  *mp = METAFILEPICT{MM_ANISOTROPIC, xExt, yExt, hmf};
  GlobalUnlock(h);
  return h;
}

namespace {
// Copies the structure out so the block need not stay locked. The handle in mp still belongs to
// the block.
bool ReadPict(HGLOBAL h, METAFILEPICT& mp) {
  if (!h || GlobalSize(h) < sizeof(METAFILEPICT)) return false;
  std::memcpy(&mp, GlobalLock(h), sizeof mp);
  GlobalUnlock(h);
  return mp.hMF != nullptr;
}
}  // namespace

HGLOBAL CopyMetaFilePict(HGLOBAL h) {
  METAFILEPICT mp;
  if (!ReadPict(h, mp)) return nullptr;
  // The metafile itself is duplicated, because two blocks sharing one handle would both delete it
  // in FreeMetaFilePict.
  HENHMETAFILE copy = CopyEnhMetaFileW(mp.hMF, nullptr);
  return copy ? MakeMetaFilePict(copy, mp.xExt, mp.yExt) : nullptr;
}

bool DrawMetaFilePict(HDC dc, HGLOBAL h, const RECT& r) {
  METAFILEPICT mp;
  if (!ReadPict(h, mp)) return false;
  // The picture is stretched to the rectangle; the extents stored in the block play no part.
  return PlayEnhMetaFile(dc, mp.hMF, &r) != 0;
}

void FreeMetaFilePict(HGLOBAL h) {
  if (!h) return;
  METAFILEPICT mp;
  // The metafile goes before the block that names it. A block that holds no readable picture is
  // still freed.
  if (ReadPict(h, mp)) DeleteEnhMetaFile(mp.hMF);
  GlobalFree(h);
}

HGLOBAL OleGetIconOfClass(const CLSID& clsid, const char16_t* label, BOOL useType) {
  const OleClassInfo* info = OleFindClass(clsid);
  if (!info) return nullptr;
  // A given label wins, and an empty one means no text at all; the class's short name is used only
  // when label is null and useType is set.
  UnicodeString text = label ? UnicodeString(label) : useType ? info->ShortName : UnicodeString();
  // 32 x 32 icon over a label line, 72 x 52 pixels in all.
  const int w = 72, h = 52;
  int ppi = GetScreenPixelsPerInch();
  // Metafile frames are measured in hundredths of a millimetre, 2540 to the inch. At 96 pixels per
  // inch, 72 x 52 pixels become 1905 x 1376.
  RECT frame(0, 0, MulDiv(w, 2540, ppi), MulDiv(h, 2540, ppi));
  HDC screen = GetDC(nullptr);
  HDC dc = CreateEnhMetaFileW(screen, nullptr, &frame, nullptr);
  ReleaseDC(nullptr, screen);
  if (!dc) return nullptr;
  // Centres the icon across the width: 20 to 52 of 72 pixels.
  RECT icon((w - 32) / 2, 0, (w - 32) / 2 + 32, 32);
  if (info->DrawIcon) info->DrawIcon(dc, icon);
  if (!text.empty()) {
    RECT tr(0, 34, w, h);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  // Closing the device context yields the metafile, which the new block then owns; the frame's
  // size doubles as the extents.
  return MakeMetaFilePict(CloseEnhMetaFile(dc), frame.Right, frame.Bottom);
}

// ---- Monikers ----------------------------------------------------------------------------------
namespace {
// Carries a path and gives it back as its display name; it does not check that the file exists.
class TFileMoniker : public TInterfacedObject, public IMoniker {
 public:
  explicit TFileMoniker(UnicodeString path) : FPath(std::move(path)) {}
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if (!obj) return E_POINTER;
    if (AnswerInterface<IMoniker>(this, iid, obj)) return S_OK;
    return TInterfacedObject::QueryInterface(iid, obj);
  }
  HRESULT GetDisplayName(void*, IMoniker*, char16_t** out) override {
    if (!out) return E_POINTER;
    *out = TaskStrDup(FPath);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT IsSystemMoniker(DWORD* kind) override {
    if (kind) *kind = MKSYS_FILEMONIKER;
    return S_OK;
  }

 private:
  UnicodeString FPath;
};

// Data object offering a single format, the "Link Source" stream that ReadLinkSource reads back.
class TLinkSourceData : public TInterfacedObject, public IDataObject {
 public:
  explicit TLinkSourceData(UnicodeString name) : FName(std::move(name)) {}
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if (!obj) return E_POINTER;
    if (AnswerInterface<IDataObject>(this, iid, obj)) return S_OK;
    return TInterfacedObject::QueryInterface(iid, obj);
  }
  // Each call builds a fresh stream, which frees its memory with its last reference.
  // pUnkForRelease stays null, so the receiver's ReleaseStgMedium releases the stream itself.
  HRESULT GetData(FORMATETC* fe, STGMEDIUM* m) override {
    if (!fe || !m) return E_INVALIDARG;
    *m = STGMEDIUM{};
    if (QueryGetData(fe) != S_OK) return DV_E_FORMATETC;
    IStream* s = nullptr;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE_, &s);
    if (FAILED(hr)) return hr;
    // The class is left as zeros, but its 16 bytes must be there: the reader expects the count at
    // offset 16 and the name at 20.
    std::uint8_t clsid[16] = {};
    std::uint32_t n = static_cast<std::uint32_t>(FName.size());
    s->Write(clsid, 16, nullptr);
    s->Write(&n, 4, nullptr);
    s->Write(FName.data(), n * 2, nullptr);
    s->Seek(0, STREAM_SEEK_SET, nullptr);
    m->tymed = TYMED_ISTREAM;
    m->pstm = s;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT QueryGetData(FORMATETC* fe) override {
    // Matches on format and medium only; tymed is a set of flags, so a caller accepting several
    // media still matches if a stream is among them.
    return fe && fe->cfFormat == CF_LINKSOURCE() && (fe->tymed & TYMED_ISTREAM) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  // Formats are listed for reading only, in keeping with SetData, which accepts nothing.
  HRESULT EnumFormatEtc(DWORD dir, IEnumFORMATETC** out) override {
    if (!out) return E_POINTER;
    *out = dir == DATADIR_GET ? ole::NewFormatEnumerator({{CF_LINKSOURCE(), nullptr, DVASPECT_CONTENT, -1,
                                                           TYMED_ISTREAM}})
                              : nullptr;
    return *out ? S_OK : E_NOTIMPL;
  }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  UnicodeString FName;
};
}  // namespace

HRESULT CreateFileMoniker(const char16_t* path, IMoniker** out) {
  if (!out || !path) return E_INVALIDARG;
  auto* m = new TFileMoniker(path);
  // This is the reference the caller receives and must release.
  m->_AddRef();
  *out = m;
  return S_OK;
}

// The file is not looked for here; a missing one shows up when OleCreateLinkFromData uses the
// name.
HRESULT CreateFileLinkSource(const UnicodeString& fileName, IDataObject** out) {
  if (!out) return E_INVALIDARG;
  auto* d = new TLinkSourceData(fileName);
  d->_AddRef();
  *out = d;
  return S_OK;
}

}  // namespace plat
