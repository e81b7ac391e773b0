// The servers registered at OLE start-up: the note object (and its document
// variant), the package holding a file, and links to files.

#include <cstring>
#include <fstream>

#include "platform/ole/OleServer.h"

namespace plat {

const CLSID CLSID_VeltNote{0x7A1C0001, 0x5E1D, 0x4C11, {0x9B, 0x10, 0x56, 0x45, 0x4C, 0x54, 0x4E, 0x01}};
const CLSID CLSID_VeltDocNote{0x7A1C0002, 0x5E1D, 0x4C11, {0x9B, 0x10, 0x56, 0x45, 0x4C, 0x54, 0x4E, 0x02}};
const CLSID CLSID_Package{0x0003000C, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const CLSID CLSID_FileLink{0x7A1C0003, 0x5E1D, 0x4C11, {0x9B, 0x10, 0x56, 0x45, 0x4C, 0x54, 0x4E, 0x03}};

namespace ole {

namespace {

// ---- Reading and writing a stream's whole content ----------------------------------------
HRESULT ReadWhole(IStorage* stg, const char16_t* name, std::vector<std::uint8_t>& out) {
  // Reads the named stream in one go. The vector is sized from what Stat reports, so one Read
  // fills it.
  IStream* s = nullptr;
  HRESULT hr = stg->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
  if (FAILED(hr)) return hr;
  // The reference is held until the function ends, whichever return is taken.
  auto ref = TakeRef(s);
  STATSTG st;
  hr = s->Stat(&st, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  // Checked before the vector is sized; the limit also lets the size fit the ULONG count that Read
  // takes.
  if (st.cbSize > 0x7FFFFFFF) return STG_E_DOCFILECORRUPT;
  out.resize(static_cast<std::size_t>(st.cbSize));
  ULONG got = 0;
  hr = s->Read(out.data(), static_cast<ULONG>(out.size()), &got);
  if (FAILED(hr)) return hr;
  // A short read is a failure: out already has its full length, so the missing tail would pass for
  // real zero bytes.
  return got == out.size() ? S_OK : STG_E_READFAULT;
}

HRESULT WriteWhole(IStorage* stg, const char16_t* name, const std::vector<std::uint8_t>& bytes) {
  IStream* s = nullptr;
  // STGM_CREATE lets a later save replace the stream of an earlier one.
  HRESULT hr = stg->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s);
  if (FAILED(hr)) return hr;
  auto ref = TakeRef(s);
  return s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
}

// A bounded reader over a byte vector.
struct Reader {
  // Only a reference: the vector must outlive the reader. pos never passes b.size(), so the
  // subtractions below cannot wrap.
  const std::vector<std::uint8_t>& b;
  std::size_t pos = 0;
  // Once false it stays false, and every later read gives zero or an empty value. A caller can
  // therefore read all its fields in a row and test ok once at the end.
  bool ok = true;
  // Reads a little-endian number of at most 8 bytes: 34 12 00 00 gives 0x1234. A number that does
  // not fit in the rest fails without moving pos.
  std::uint64_t U(int bytes) {
    if (!ok || b.size() - pos < static_cast<std::size_t>(bytes)) {
      ok = false;
      return 0;
    }
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(b[pos + i]) << (8 * i);
    pos += bytes;
    return v;
  }
  UnicodeString Text() {
    std::uint64_t n = U(4);
    // n counts UTF-16 units, so it is held against half the bytes left before anything is
    // allocated: with 10 bytes left, 5 passes and 6 fails.
    if (!ok || n > (b.size() - pos) / 2) {
      ok = false;
      return {};
    }
    UnicodeString s(static_cast<std::size_t>(n), u'\0');
    std::memcpy(s.data(), b.data() + pos, n * 2);
    pos += n * 2;
    return s;
  }
  std::vector<std::uint8_t> Bytes() {
    std::uint64_t n = U(8);
    // Compared with the bytes left rather than as pos + n, which could wrap for a huge 64-bit
    // count.
    if (!ok || n > b.size() - pos) {
      ok = false;
      return {};
    }
    std::vector<std::uint8_t> r(b.begin() + pos, b.begin() + pos + n);
    pos += n;
    return r;
  }
};

// The inverse of Reader::U, low byte first: 0x1234 in 4 bytes becomes 34 12 00 00. Bits above the
// given width are dropped.
void PutU(std::vector<std::uint8_t>& o, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) o.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Four bytes of length in UTF-16 units, not bytes, then the units as they lie in memory;
// Reader::Text expects the same.
void PutText(std::vector<std::uint8_t>& o, const UnicodeString& s) {
  PutU(o, s.size(), 4);
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  o.insert(o.end(), p, p + s.size() * 2);
}
// The length takes eight bytes here, against four for text, to match Reader::Bytes.
void PutBytes(std::vector<std::uint8_t>& o, const std::vector<std::uint8_t>& b) {
  PutU(o, b.size(), 8);
  o.insert(o.end(), b.begin(), b.end());
}

// A template because the package reads into GlobalBytes and the link into a vector.
template <class Bytes>
bool ReadFileBytes(const UnicodeString& name, Bytes& out) {
  // Opening at the end makes tellg answer the file's size; the position goes back to the start
  // before reading.
  std::ifstream f(UnicodeToUtf8(name), std::ios::binary | std::ios::ate);
  if (!f) return false;
  std::streamoff size = f.tellg();
  if (size < 0) return false;
  f.seekg(0);
  out.resize(static_cast<std::size_t>(size));
  f.read(reinterpret_cast<char*>(out.data()), size);
  // True only when the whole file arrived. An empty file counts as read, with zero bytes wanted
  // and zero got.
  return static_cast<std::streamoff>(f.gcount()) == size;
}

UnicodeString BaseName(const UnicodeString& path) {
  // Either kind of slash separates: "docs\old/a.txt" gives "a.txt". A path that ends in a slash
  // gives an empty name.
  auto p = path.find_last_of(u"/\\");
  return p == UnicodeString::npos ? path : path.substr(p + 1);
}

// A framed box with text, the look of every test server.
void DrawBox(HDC dc, const RECT& r, COLORREF fill, const UnicodeString& text) {
  HBRUSH b = CreateSolidBrush(fill);
  FillRect(dc, &r, b);
  DeleteObject(b);
  HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
  FrameRect(dc, &r, frame);
  DeleteObject(frame);
  RECT tr(r.Left + 3, r.Top + 2, r.Right - 3, r.Bottom - 2);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  // DT_NOPREFIX draws an ampersand in the text as it is instead of underlining the next character.
  if (!text.empty()) DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_WORDBREAK | DT_NOPREFIX);
}

// ---- The note ---------------------------------------------------------------------------------
class TNoteObject : public TOleServerObject {
 public:
  // One class serves both note ids; the flag picks the id and is also passed on to the base.
  explicit TNoteObject(bool document) : TOleServerObject(document ? CLSID_VeltDocNote : CLSID_VeltNote, document) {
    ToolSpace = BORDERWIDTHS(0, 16, 0, 0);
  }
  HRESULT GetIDsOfNames(const UnicodeString& name, DISPID* id) override {
    if (!id) return E_POINTER;
    if (name == u"Text" || name == u"text") {
      *id = 1;
      return S_OK;
    }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID id, WORD flags, const Variant* arg, Variant* result) override {
    if (id != 1) return DISP_E_MEMBERNOTFOUND;
    // Only the property-put flag writes; any other call with this id reads the text.
    if (flags & DISPATCH_PROPERTYPUT) {
      if (!arg) return E_INVALIDARG;
      // The text is replaced before Changed() is called, so whatever that call sets off sees the
      // new value.
      FText = arg->AsString();
      Changed();
      return S_OK;
    }
    if (result) *result = Variant(FText);
    return S_OK;
  }

 protected:
  HRESULT LoadContent(IStorage* stg) override {
    std::vector<std::uint8_t> b;
    HRESULT hr = ReadWhole(stg, u"Contents", b);
    if (FAILED(hr)) return hr;
    // The stream has no length field: its size alone gives the length, and an odd last byte is
    // dropped, so 7 bytes give 3 characters.
    FText.assign(b.size() / 2, u'\0');
    if (!FText.empty()) std::memcpy(FText.data(), b.data(), FText.size() * 2);
    return S_OK;
  }
  HRESULT SaveContent(IStorage* stg) override {
    // Raw UTF-16 units with no count in front, as LoadContent expects.
    const auto* p = reinterpret_cast<const std::uint8_t*>(FText.data());
    return WriteWhole(stg, u"Contents", std::vector<std::uint8_t>(p, p + FText.size() * 2));
  }
  void DrawContent(HDC dc, const RECT& r) override { DrawBox(dc, r, RGB(255, 255, 192), FText); }
  HRESULT DoOtherVerb(LONG verb) override {
    // The numbers here are the verb ids listed in NoteVerbs and must change together with them.
    if (verb == 1) return OpenInWindow();
    if (verb == 2) return S_OK;  // "Print": nothing to do here
    if (verb == 3) {
      FText.clear();
      Changed();
      return S_OK;
    }
    // This is a success code, so a caller that tests only FAILED does not notice the unknown verb.
    return OLEOBJ_S_INVALIDVERB;
  }
  bool TextContent(UnicodeString& t) const override {
    t = FText;
    return true;
  }

 private:
  UnicodeString FText;
};

// ---- The package ------------------------------------------------------------------------------
class TPackageObject : public TOleServerObject {
 public:
  TPackageObject() : TOleServerObject(CLSID_Package) {}
  HRESULT InitFromFile(const UnicodeString& fileName) override {
    // The file's bytes are copied into the object, so later changes to the file do not reach the
    // package. FName keeps the full path; only drawing shortens it.
    if (!ReadFileBytes(fileName, FBytes)) return STG_E_FILENOTFOUND;
    FName = fileName;
    Changed();
    return S_OK;
  }

 protected:
  HRESULT LoadContent(IStorage* stg) override {
    // The head (name and content size) is read first; the content then goes
    // straight into its own buffer, with no copy of the whole stream.
    IStream* s = nullptr;
    HRESULT hr = stg->OpenStream(u"Package", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
    if (FAILED(hr)) return hr;
    auto ref = TakeRef(s);
    STATSTG st;
    hr = s->Stat(&st, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    if (st.cbSize > 0x7FFFFFFF) return STG_E_DOCFILECORRUPT;
    // Bytes of the stream not yet read; each size found in the stream is checked against it.
    std::uint64_t left = st.cbSize;
    // Reads exactly n bytes or fails. A zero n succeeds without a Read, which covers an empty name
    // or empty content. The cast loses nothing, since n is at most left, itself below 2 GB.
    auto take = [&](void* to, std::uint64_t n) {
      if (n > left) return false;
      ULONG got = 0;
      if (n && (FAILED(s->Read(to, static_cast<ULONG>(n), &got)) || got != n)) return false;
      left -= n;
      return true;
    };
    std::uint8_t word[8];
    if (!take(word, 4)) return STG_E_DOCFILECORRUPT;
    std::uint64_t chars = 0;
    for (int i = 0; i < 4; ++i) chars |= static_cast<std::uint64_t>(word[i]) << (8 * i);
    // Tested before the name is allocated: a 40-byte stream has 36 bytes left here, so at most 18
    // characters pass.
    if (chars > left / 2) return STG_E_DOCFILECORRUPT;
    UnicodeString name(static_cast<std::size_t>(chars), u'\0');
    if (!take(name.data(), chars * 2) || !take(word, 8)) return STG_E_DOCFILECORRUPT;
    std::uint64_t n = 0;
    for (int i = 0; i < 8; ++i) n |= static_cast<std::uint64_t>(word[i]) << (8 * i);
    // The content must fill the rest exactly; extra bytes are refused as well as missing ones. A
    // 5-character name with 100 bytes of content needs a stream of 4 + 10 + 8 + 100 = 122 bytes.
    if (n != left) return STG_E_DOCFILECORRUPT;
    GlobalBytes b;  // filled whole by the read: no zero fill first
    b.resize(static_cast<std::size_t>(n));
    if (!take(b.data(), n)) return STG_E_DOCFILECORRUPT;
    // The members change only after every read has succeeded, so a failed load leaves the old name
    // and content.
    FName = std::move(name);
    FBytes = std::move(b);
    return S_OK;
  }
  HRESULT SaveContent(IStorage* stg) override {
    // The head is built apart; the content is written from its own buffer.
    std::vector<std::uint8_t> head;
    // Same layout as LoadContent reads: character count, name, 8-byte content size, content.
    PutText(head, FName);
    PutU(head, FBytes.size(), 8);
    IStream* s = nullptr;
    HRESULT hr = stg->CreateStream(u"Package", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s);
    if (FAILED(hr)) return hr;
    auto ref = TakeRef(s);
    hr = s->Write(head.data(), static_cast<ULONG>(head.size()), nullptr);
    // The second write continues where the head ended. Empty content leaves the head alone in the
    // stream, which loads again as a size of zero.
    if (SUCCEEDED(hr) && !FBytes.empty()) hr = s->Write(FBytes.data(), static_cast<ULONG>(FBytes.size()), nullptr);
    return hr;
  }
  void DrawContent(HDC dc, const RECT& r) override { DrawBox(dc, r, RGB(255, 255, 255), BaseName(FName)); }
  SIZEL NaturalExtent() const override { return SIZEL{1905, 1376}; }

 private:
  UnicodeString FName;
  GlobalBytes FBytes;
};

// ---- Links to files ---------------------------------------------------------------------------
class TFileLinkObject : public TOleServerObject, public IOleLink {
 public:
  TFileLinkObject() : TOleServerObject(CLSID_FileLink) {}
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    // IOleLink is answered here because this class adds it; every other interface, and a null obj,
    // goes to the base.
    if (obj && AnswerInterface<IOleLink>(this, iid, obj)) return S_OK;
    return TOleServerObject::QueryInterface(iid, obj);
  }
  // Declared again because the Update(void*) overload below would otherwise hide the base's name.
  // Both forms run the same base update.
  HRESULT Update() override { return TOleServerObject::Update(); }
  HRESULT SetUpdateOptions(DWORD opt) override {
    if (opt != OLEUPDATE_ALWAYS && opt != OLEUPDATE_ONCALL) return E_INVALIDARG;
    FOptions = opt;
    // The option is part of the saved stream, so changing it marks the object as changed.
    FDirty = true;
    return S_OK;
  }
  HRESULT GetUpdateOptions(DWORD* opt) override {
    if (!opt) return E_POINTER;
    *opt = FOptions;
    return S_OK;
  }
  HRESULT SetSourceMoniker(IMoniker* mk, const CLSID&) override {
    if (!mk) return E_INVALIDARG;
    char16_t* name = nullptr;
    HRESULT hr = mk->GetDisplayName(nullptr, nullptr, &name);
    if (FAILED(hr)) return hr;
    // The temporary that owns the name lives to the end of this statement, and the callee copies
    // the text into FSource before that.
    return SetSourceDisplayName(TakeTaskStr(name).c_str());
  }
  HRESULT GetSourceMoniker(IMoniker** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (FSource.empty()) return MK_E_NOOBJECT;
    return CreateFileMoniker(FSource.c_str(), out);
  }
  HRESULT SetSourceDisplayName(const char16_t* name) override {
    if (!name || !*name) return MK_E_SYNTAX;
    // Only the path changes here; FBytes keeps the previous source's content until UpdateContent
    // reads the new file.
    FSource = name;
    FDirty = true;
    return S_OK;
  }
  HRESULT GetSourceDisplayName(char16_t** out) override {
    if (!out) return E_POINTER;
    *out = TaskStrDup(FSource);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  // No connection is kept: binding only checks that the file exists, so UnbindSource has nothing
  // to undo.
  HRESULT BindToSource(DWORD, void*) override { return FileExists(FSource) ? S_OK : OLE_E_CANT_BINDTOSOURCE; }
  HRESULT BindIfRunning() override { return S_OK; }
  HRESULT GetBoundSource(IInterface** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT UnbindSource() override { return S_OK; }
  HRESULT Update(void*) override { return TOleServerObject::Update(); }

 protected:
  HRESULT UpdateContent() override {
    // Read into a local first, so that a missing or unreadable file leaves the last content in
    // place.
    std::vector<std::uint8_t> b;
    if (!ReadFileBytes(FSource, b)) return OLE_E_CANT_BINDTOSOURCE;
    FBytes = std::move(b);
    return S_OK;
  }
  HRESULT LoadContent(IStorage* stg) override {
    std::vector<std::uint8_t> b;
    HRESULT hr = ReadWhole(stg, u"Link", b);
    if (FAILED(hr)) return hr;
    // The fields must be read in the order SaveContent writes them: options, source, bytes. One
    // test of ok then covers all three.
    Reader r{b};
    DWORD opt = static_cast<DWORD>(r.U(4));
    UnicodeString src = r.Text();
    auto bytes = r.Bytes();
    if (!r.ok) return STG_E_DOCFILECORRUPT;
    // Any stored value other than OLEUPDATE_ONCALL is taken as OLEUPDATE_ALWAYS, so FOptions holds
    // one of the two values SetUpdateOptions accepts.
    FOptions = opt == OLEUPDATE_ONCALL ? OLEUPDATE_ONCALL : OLEUPDATE_ALWAYS;
    FSource = std::move(src);
    FBytes = std::move(bytes);
    return S_OK;
  }
  HRESULT SaveContent(IStorage* stg) override {
    std::vector<std::uint8_t> o;
    PutU(o, FOptions, 4);
    PutText(o, FSource);
    PutBytes(o, FBytes);
    return WriteWhole(stg, u"Link", o);
  }
  void DrawContent(HDC dc, const RECT& r) override {
    UnicodeString head = BaseName(FSource) + u"\r\n";
    // Counts the leading printable ASCII bytes, 200 at most, for a preview under the file name.
    // The first other byte ends it, so "Hello", a line break and "World" shows only "Hello".
    std::size_t n = 0;
    while (n < FBytes.size() && n < 200 && FBytes[n] >= 0x20 && FBytes[n] < 0x7F) ++n;
    DrawBox(dc, r, RGB(224, 240, 255), head + UnicodeString(FBytes.begin(), FBytes.begin() + n));
  }
  bool TextContent(UnicodeString& t) const override {
    // Each byte becomes one character of the same value; no text encoding is decoded.
    t = UnicodeString(FBytes.begin(), FBytes.end());
    return true;
  }

 private:
  UnicodeString FSource;
  DWORD FOptions = OLEUPDATE_ALWAYS;
  std::vector<std::uint8_t> FBytes;
};

void DrawNoteIcon(HDC dc, const RECT& r) { DrawBox(dc, r, RGB(255, 255, 128), u"N"); }
void DrawPackageIcon(HDC dc, const RECT& r) { DrawBox(dc, r, RGB(192, 192, 192), u"P"); }
void DrawLinkIcon(HDC dc, const RECT& r) { DrawBox(dc, r, RGB(128, 192, 255), u"L"); }

// The ids must match the cases in TNoteObject::DoOtherVerb. Print has no container-menu attribute,
// unlike the others.
std::vector<OleClassVerb> NoteVerbs() {
  return {{0, u"&Edit", MF_STRING, OLEVERBATTRIB_ONCONTAINERMENU},
          {1, u"&Open", MF_STRING, OLEVERBATTRIB_ONCONTAINERMENU},
          {2, u"&Print", MF_STRING, 0},
          {3, u"&Clear", MF_STRING, OLEVERBATTRIB_ONCONTAINERMENU}};
}

template <class T, class... A>
std::function<IOleObject*()> Factory(A... args) {
  // The arguments are captured by value, so the function can be kept and called again long after
  // Factory returned; each call makes a new object.
  return [=] {
    IOleObject* o = new T(args...);
    // The caller receives the object with this reference and has to release it.
    o->_AddRef();
    return o;
  };
}

OleClassInfo Class(const CLSID& id, const char16_t* progId, const char16_t* full, const char16_t* shortName,
                   std::vector<OleClassVerb> verbs, void (*icon)(HDC, const RECT&),
                   std::function<IOleObject*()> create) {
  // Fields not set here keep their defaults; TestServerClasses adjusts some of them afterwards.
  OleClassInfo c;
  c.Clsid = id;
  c.ProgID = progId;
  c.FullName = full;
  c.ShortName = shortName;
  c.AppName = u"Velt OLE test servers";
  c.Verbs = std::move(verbs);
  c.DrawIcon = icon;
  c.Create = std::move(create);
  return c;
}

}  // namespace

std::vector<OleClassInfo> TestServerClasses() {
  std::vector<OleClassInfo> list;
  list.push_back(Class(CLSID_VeltNote, u"VeltOle.Note", u"Velt Note", u"Note", NoteVerbs(), DrawNoteIcon,
                       Factory<TNoteObject>(false)));
  // list.back() means the class just added, so each such adjustment must stay directly after its
  // own push_back.
  list.back().MiscStatus = OLEMISC_RECOMPOSEONRESIZE;
  list.push_back(Class(CLSID_VeltDocNote, u"VeltOle.DocNote", u"Velt Note Document", u"Note Document",
                       NoteVerbs(), DrawNoteIcon, Factory<TNoteObject>(true)));
  list.push_back(Class(CLSID_Package, u"Package", u"Package", u"Package",
                       {{0, u"&Activate Contents", MF_STRING, OLEVERBATTRIB_ONCONTAINERMENU}}, DrawPackageIcon,
                       Factory<TPackageObject>()));
  list.back().Insertable = false;
  list.push_back(Class(CLSID_FileLink, u"VeltOle.FileLink", u"Linked File", u"File", 
                       {{0, u"&Open", MF_STRING, OLEVERBATTRIB_ONCONTAINERMENU}}, DrawLinkIcon,
                       Factory<TFileLinkObject>()));
  list.back().Insertable = false;
  list.back().MiscStatus = OLEMISC_ISLINKOBJECT;
  return list;
}

}  // namespace ole
}  // namespace plat
