/*
 * Keeps structured storage in memory as a tree of nodes that storage and stream objects edit in
 * place. Opening parses compound file bytes into the tree, and StgRoot::Commit turns it back into
 * bytes for a file or a lock-bytes array. Storages and streams hold their node and one common
 * StgRoot by shared_ptr, so a child outlives the storage that opened it. Edits call
 * StgRoot::Touch, and a root storage that goes away commits if changes and committed differ. Byte
 * arrays and plain streams over global memory handles sit beside the tree, the arrays also serving
 * as its backing store.
 */
#include "platform/ole/Storage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/ole/StorageTree.h"

namespace plat {
namespace ole {

namespace {

// STGM_READ is zero and so has no bit to test; a mode counts as writable when either write flag is
// set.
bool CanWrite(DWORD mode) { return (mode & (STGM_WRITE | STGM_READWRITE)) != 0; }

// Accepts 1 to 31 characters without the four separators. A compound file directory entry holds 32
// UTF-16 units including the terminator, so 31 passes and 32 fails. Control characters, common as
// a first character in OLE stream names, are allowed.
bool ValidName(const char16_t* name) {
  if (!name || !*name) return false;
  size_t n = 0;
  for (const char16_t* p = name; *p; ++p, ++n) {
    if (*p == u'/' || *p == u'\\' || *p == u':' || *p == u'!') return false;
  }
  return n <= 31;
}

// Folds ASCII letters only: "Contents" equals "CONTENTS", while accented letters must match
// exactly. Lookup, creation, deletion and copying share this rule, so two names that differ in
// ASCII case mean one element.
bool SameName(const UnicodeString& a, const UnicodeString& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Callers pass zero or an empty class where an item has no such property; the fields not set here
// stay at their cleared values.
void FillStat(STATSTG* st, DWORD flag, const UnicodeString& name, DWORD type, std::uint64_t size, DWORD mode,
              const CLSID& clsid, DWORD bits) {
  *st = STATSTG{};
  // The name is a task-memory copy that the receiver frees with CoTaskMemFree. STATFLAG_NONAME
  // spares callers that don't want it from having to free it.
  st->pwcsName = (flag & STATFLAG_NONAME) ? nullptr : TaskStrDup(name);
  st->type = type;
  st->cbSize = size;
  st->grfMode = mode;
  st->clsid = clsid;
  st->grfStateBits = bits;
}

// Stream reading and writing over a growable byte vector.
HRESULT ReadBytes(const StgBytes& data, std::uint64_t& pos, void* pv, ULONG cb, ULONG* read) {
  if (!pv && cb) return STG_E_INVALIDPOINTER;
  // The position may lie past the end after a seek. Testing it first keeps the unsigned
  // subtraction from wrapping, and such a read succeeds with 0 bytes. With 10 bytes, position 8
  // and cb 5, n is 2 and the position ends at 10.
  std::uint64_t n = pos < data.size() ? std::min<std::uint64_t>(cb, data.size() - pos) : 0;
  if (n) std::memcpy(pv, data.data() + pos, n);
  pos += n;
  if (read) *read = static_cast<ULONG>(n);
  return S_OK;
}

// The position and the written count advance only after the bytes are stored, so a failed write
// leaves the position where it was.
HRESULT WriteBytes(StgBytes& data, std::uint64_t& pos, const void* pv, ULONG cb, ULONG* written) {
  if (written) *written = 0;
  if (!pv && cb) return STG_E_INVALIDPOINTER;
  // An empty write past the end must not lengthen the stream, so it leaves before the data is
  // touched.
  if (!cb) return S_OK;
  try {
    // A position past the end is allowed here: StgBytes::Write zero-fills the gap. Running out of
    // memory arrives as an exception and must not cross the COM-style interface.
    data.Write(static_cast<std::size_t>(pos), pv, cb);
  } catch (const std::exception&) {
    return STG_E_MEDIUMFULL;
  }
  pos += cb;
  if (written) *written = cb;
  return S_OK;
}

// Computes the new position from a base of 0, the current position or the size; an unknown origin
// gives -1 and is refused. From the end of 100 bytes, a move of -30 gives 70. Positions past the
// end are accepted, since a later write fills the gap.
HRESULT SeekIn(std::uint64_t size, std::uint64_t& pos, std::int64_t move, DWORD origin, std::uint64_t* newPos) {
  std::int64_t base = origin == STREAM_SEEK_SET   ? 0
                      : origin == STREAM_SEEK_CUR ? static_cast<std::int64_t>(pos)
                      : origin == STREAM_SEEK_END ? static_cast<std::int64_t>(size)
                                                  : -1;
  if (base < 0) return STG_E_INVALIDFUNCTION;
  // Checked before pos is assigned, so a move to before the start, such as -11 from position 10,
  // leaves the position as it was.
  if (move < 0 && -move > base) return STG_E_INVALIDFUNCTION;
  pos = static_cast<std::uint64_t>(base + move);
  if (newPos) *newPos = pos;
  return S_OK;
}

// ---- Lock bytes on global memory ----------------------------------------------
// The block's bytes past the array's end are kept zero: a saved block goes
// out whole, so no stale memory may show there.
class TLockBytes : public TInterfacedObject, public ILockBytes {
 public:
  TLockBytes(HGLOBAL h, bool own, std::uint64_t size) : FHandle(h), FOwn(own), FSize(size) {}
  // Without ownership the handle stays with whoever supplied it and outlives this object.
  ~TLockBytes() override {
    if (FOwn && FHandle) GlobalFree(FHandle);
  }
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if (!obj) return E_POINTER;
    if (AnswerInterface<ILockBytes>(this, iid, obj)) return S_OK;
    return TInterfacedObject::QueryInterface(iid, obj);
  }
  HRESULT ReadAt(std::uint64_t off, void* pv, ULONG cb, ULONG* read) override {
    if (read) *read = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    // Reads are bounded by the array's length rather than the block's size, so the spare bytes of
    // a rounded block don't appear as content.
    if (off >= FSize || !cb) return S_OK;
    std::uint64_t n = std::min<std::uint64_t>(cb, FSize - off);
    std::memcpy(pv, GlobalPeek(FHandle) + off, n);
    if (read) *read = static_cast<ULONG>(n);
    return S_OK;
  }
  HRESULT WriteAt(std::uint64_t off, const void* pv, ULONG cb, ULONG* written) override {
    if (written) *written = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    if (!cb) return S_OK;
    if (off + cb > FSize) {
      // Passing off tells Grow where the caller's data begins: it zeroes the gap before that point
      // and leaves the part about to be overwritten.
      HRESULT hr = Grow(off + cb, true, off);
      if (FAILED(hr)) return hr;
    }
    // Locked only after growing, because the reallocation may move the block.
    auto* p = static_cast<std::uint8_t*>(GlobalLock(FHandle));
    if (!p) return STG_E_MEDIUMFULL;
    std::memcpy(p + off, pv, cb);
    GlobalUnlock(FHandle);
    if (written) *written = cb;
    return S_OK;
  }
  HRESULT Flush() override { return S_OK; }
  // With written equal to cb, no byte counts as about to be written, so Grow zeroes the whole
  // extension.
  HRESULT SetSize(std::uint64_t cb) override { return Grow(cb, false, cb); }
  HRESULT Stat(STATSTG* st, DWORD flag) override {
    if (!st) return STG_E_INVALIDPOINTER;
    FillStat(st, flag, u"", STGTY_LOCKBYTES, FSize, 0, CLSID{}, 0);
    return S_OK;
  }

  HGLOBAL Handle() const { return FHandle; }
  std::uint64_t Size() const { return FSize; }
  // Points straight into the block, so the pointer holds only until the block is next resized or
  // replaced.
  const std::uint8_t* Bytes() const { return FSize ? GlobalPeek(FHandle) : nullptr; }
  // The whole array becomes these bytes, shared with the block rather than
  // copied into it (the block exactly as long).
  HRESULT Assign(const std::shared_ptr<const GlobalBytes>& bytes) {
    if (!GlobalShareInto(FHandle, bytes)) {
      // A locked block: copied in.
      if (!GlobalReAlloc(FHandle, bytes->size(), 0)) return STG_E_MEDIUMFULL;
      if (!bytes->empty()) {
        std::memcpy(GlobalLock(FHandle), bytes->data(), bytes->size());
        GlobalUnlock(FHandle);
      }
    }
    // The block now has exactly this length, whichever way the bytes got in, so no spare tail is
    // left to clear.
    FSize = bytes->size();
    return S_OK;
  }

 private:
  // Makes the array cb bytes long. Writes that run past the block grow it
  // in steps; SetSize sets it exactly. The new bytes outside [written, cb)
  // are zeroed; those inside are about to be written.
  HRESULT Grow(std::uint64_t cb, bool rounded, std::uint64_t written) {
    std::uint64_t blockSize = GlobalSize(FHandle);
    std::uint64_t want = cb;
    // Growing by half keeps a run of small appends from reallocating each time. With a block of
    // 100, a write ending at 120 asks for 150, and one ending at 200 asks for 200.
    if (rounded && cb > blockSize) want = std::max<std::uint64_t>(cb, blockSize + blockSize / 2);
    // Rounded growth leaves a large enough block alone, whereas an exact size also shrinks the
    // block. Shrinking it matters: bytes cut off would otherwise survive past the end and break
    // the zero rule.
    if (rounded ? cb > blockSize : want != blockSize) {
      if (!GlobalReAlloc(FHandle, static_cast<std::size_t>(want), GMEM_MOVEABLE)) return STG_E_MEDIUMFULL;
      if (want > blockSize) {
        auto* p = static_cast<std::uint8_t*>(GlobalLock(FHandle));
        if (!p) return STG_E_MEDIUMFULL;
        // Clears from the old block end up to the start of the coming write. If the write starts
        // inside the old block, gapEnd equals blockSize and nothing is cleared. For a block of 100
        // grown to 150 by a write covering 110 to 120, this clears 100 to 110.
        std::uint64_t gapEnd = std::max(blockSize, std::min(written, want));
        std::memset(p + blockSize, 0, gapEnd - blockSize);
        // Clears the spare room after the array's new end, 120 to 150 in that example.
        std::uint64_t tail = std::max(blockSize, cb);
        std::memset(p + tail, 0, want - tail);
        GlobalUnlock(FHandle);
      }
    }
    // Set last, so a failed reallocation keeps the old length. When the block was already large
    // enough, the newly included bytes are zero by the rule above.
    FSize = cb;
    return S_OK;
  }

  HGLOBAL FHandle;
  bool FOwn;
  // The array's length in bytes, kept apart from GlobalSize because a rounded block is longer than
  // its content.
  std::uint64_t FSize;
};

// ---- A stream on global memory -----------------------------------------------------
class THGlobalStream : public TInterfacedObject, public IStream {
 public:
  // A handle passed in brings its content along: the whole block counts as the stream, with the
  // position at its start.
  THGlobalStream(HGLOBAL h, bool own) : FHandle(h), FOwn(own), FSize(GlobalSize(h)) {}
  ~THGlobalStream() override {
    if (FOwn && FHandle) GlobalFree(FHandle);
  }
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if (!obj) return E_POINTER;
    if (AnswerInterface<IStream>(this, iid, obj)) return S_OK;
    return TInterfacedObject::QueryInterface(iid, obj);
  }
  HRESULT Read(void* pv, ULONG cb, ULONG* read) override {
    if (read) *read = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    // At or past the end this gives 0 and the read still succeeds, which is how CopyStream
    // recognises the end.
    std::uint64_t n = FPos < FSize ? std::min<std::uint64_t>(cb, FSize - FPos) : 0;
    if (n) std::memcpy(pv, GlobalPeek(FHandle) + FPos, n);
    FPos += n;
    if (read) *read = static_cast<ULONG>(n);
    return S_OK;
  }
  HRESULT Write(const void* pv, ULONG cb, ULONG* written) override {
    if (written) *written = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    if (!cb) return S_OK;
    if (FPos + cb > FSize) {
      // Reallocates only when the block itself is too small, and then to at least one and a half
      // times the stream's length. At length 100, a write ending at 110 makes the block 150, so
      // later writes up to 150 need no reallocation. GMEM_ZEROINIT makes a gap left by seeking
      // past the end read as zeros.
      if (FPos + cb > GlobalSize(FHandle) &&
          !GlobalReAlloc(FHandle, static_cast<std::size_t>(std::max<std::uint64_t>(FPos + cb, FSize * 3 / 2)),
                         GMEM_ZEROINIT))
        return STG_E_MEDIUMFULL;
      FSize = FPos + cb;
    }
    // The pointer is fetched after the reallocation, which may have moved the block.
    std::memcpy(static_cast<std::uint8_t*>(GlobalLock(FHandle)) + FPos, pv, cb);
    GlobalUnlock(FHandle);
    FPos += cb;
    if (written) *written = cb;
    return S_OK;
  }
  HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* newPos) override {
    return SeekIn(FSize, FPos, move, origin, newPos);
  }
  // Resizes the block exactly and leaves the position alone, even if it now lies past the end.
  HRESULT SetSize(std::uint64_t size) override {
    if (!GlobalReAlloc(FHandle, static_cast<std::size_t>(size), GMEM_ZEROINIT)) return STG_E_MEDIUMFULL;
    FSize = size;
    return S_OK;
  }
  HRESULT CopyTo(IStream* dest, std::uint64_t cb, std::uint64_t* pr, std::uint64_t* pw) override;
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT Stat(STATSTG* st, DWORD flag) override {
    if (!st) return STG_E_INVALIDPOINTER;
    FillStat(st, flag, u"", STGTY_STREAM, FSize, STGM_READWRITE, CLSID{}, 0);
    return S_OK;
  }
  HRESULT Clone(IStream**) override { return E_NOTIMPL; }
  HGLOBAL Handle() const { return FHandle; }

 private:
  HGLOBAL FHandle;
  bool FOwn;
  std::uint64_t FSize;
  // May exceed FSize after a seek or a shrink; Read then returns nothing and Write extends the
  // stream.
  std::uint64_t FPos = 0;
};

// Copies cb bytes (or fewer at the end) from one stream to another.
HRESULT CopyStream(IStream* src, IStream* dest, std::uint64_t cb, std::uint64_t* pr, std::uint64_t* pw) {
  if (!dest) return STG_E_INVALIDPOINTER;
  std::uint64_t readTotal = 0, writtenTotal = 0;
  // Copies in pieces of 64 KB, so memory use doesn't depend on cb. A cb of 150000 goes over as
  // 65536, 65536 and 18928 bytes.
  std::vector<std::uint8_t> buf(64 * 1024);
  while (readTotal < cb) {
    ULONG want = static_cast<ULONG>(std::min<std::uint64_t>(buf.size(), cb - readTotal)), got = 0, put = 0;
    HRESULT hr = src->Read(buf.data(), want, &got);
    if (FAILED(hr)) return hr;
    // A successful read of 0 bytes is the end of the source. Callers may pass a cb far larger than
    // the stream, and without this the loop would not finish.
    if (!got) break;
    readTotal += got;
    hr = dest->Write(buf.data(), got, &put);
    writtenTotal += put;
    if (FAILED(hr)) return hr;
  }
  // The totals are handed out only when the copy succeeds; after an error the caller's variables
  // are untouched.
  if (pr) *pr = readTotal;
  if (pw) *pw = writtenTotal;
  return S_OK;
}

HRESULT THGlobalStream::CopyTo(IStream* dest, std::uint64_t cb, std::uint64_t* pr, std::uint64_t* pw) {
  return CopyStream(this, dest, cb, pr, pw);
}

// ---- Streams and storages of the tree ---------------------------------------------------
class TStgStream : public TInterfacedObject, public IStream {
 public:
  // Holds the node itself, so the stream keeps working on its bytes even after the element is
  // removed from its storage. Streams opened on the same node share the data, but each has its own
  // position and mode.
  TStgStream(std::shared_ptr<StgNode> node, std::shared_ptr<StgRoot> root, DWORD mode)
      : FNode(std::move(node)), FRoot(std::move(root)), FMode(mode) {}
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if (!obj) return E_POINTER;
    if (AnswerInterface<IStream>(this, iid, obj)) return S_OK;
    return TInterfacedObject::QueryInterface(iid, obj);
  }
  HRESULT Read(void* pv, ULONG cb, ULONG* read) override { return ReadBytes(FNode->data, FPos, pv, cb, read); }
  HRESULT Write(const void* pv, ULONG cb, ULONG* written) override {
    if (written) *written = 0;
    if (!CanWrite(FMode)) return STG_E_ACCESSDENIED;
    // Marked before the write, so even an empty or failed write counts as a change to the root.
    FRoot->Touch();
    return WriteBytes(FNode->data, FPos, pv, cb, written);
  }
  HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* newPos) override {
    return SeekIn(FNode->data.size(), FPos, move, origin, newPos);
  }
  HRESULT SetSize(std::uint64_t size) override {
    if (!CanWrite(FMode)) return STG_E_ACCESSDENIED;
    // The tree is marked as changed only once the resize has succeeded; an allocation failure
    // becomes a storage error code.
    try {
      FNode->data.Resize(static_cast<std::size_t>(size));
    } catch (const std::exception&) {
      return STG_E_MEDIUMFULL;
    }
    FRoot->Touch();
    return S_OK;
  }
  HRESULT CopyTo(IStream* dest, std::uint64_t cb, std::uint64_t* pr, std::uint64_t* pw) override {
    return CopyStream(this, dest, cb, pr, pw);
  }
  // Writes reach the shared node at once, so there is nothing to flush here. They leave memory
  // when the root storage commits.
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT Stat(STATSTG* st, DWORD flag) override {
    if (!st) return STG_E_INVALIDPOINTER;
    FillStat(st, flag, FNode->name, STGTY_STREAM, FNode->data.size(), FMode, CLSID{}, 0);
    return S_OK;
  }
  // The clone starts at the current position and then moves on its own, over the same bytes.
  HRESULT Clone(IStream** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    auto* c = new TStgStream(FNode, FRoot, FMode);
    c->FPos = FPos;
    // New objects start without a reference; this one belongs to the caller. The other creators
    // here follow the same pattern.
    c->_AddRef();
    *out = c;
    return S_OK;
  }

 private:
  std::shared_ptr<StgNode> FNode;
  std::shared_ptr<StgRoot> FRoot;
  DWORD FMode;
  std::uint64_t FPos = 0;
};

// Walks a snapshot taken by EnumElements, so elements added or removed later don't disturb it. It
// owns the names in the snapshot.
class TEnumStatStg : public TInterfacedObject, public IEnumSTATSTG {
 public:
  explicit TEnumStatStg(std::vector<STATSTG> items) : FItems(std::move(items)) {}
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if (!obj) return E_POINTER;
    if (AnswerInterface<IEnumSTATSTG>(this, iid, obj)) return S_OK;
    return TInterfacedObject::QueryInterface(iid, obj);
  }
  HRESULT Next(ULONG celt, STATSTG* out, ULONG* fetched) override {
    ULONG n = 0;
    while (n < celt && FIndex < FItems.size()) {
      out[n] = FItems[FIndex++];
      // The struct copy carries the snapshot's name pointer, so it is replaced by a fresh
      // duplicate for the caller to free. Otherwise the caller and the destructor would free the
      // same memory. FIndex has already moved on, hence the -1.
      out[n].pwcsName = TaskStrDup(UnicodeString(FItems[FIndex - 1].pwcsName ? FItems[FIndex - 1].pwcsName : u""));
      ++n;
    }
    if (fetched) *fetched = n;
    // S_FALSE tells the caller that the list ran out. With 3 elements, asking for 2 twice gives 2
    // with S_OK, then 1 with S_FALSE.
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG celt) override {
    FIndex = std::min<size_t>(FItems.size(), FIndex + celt);
    return S_OK;
  }
  HRESULT Reset() override {
    FIndex = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumSTATSTG**) override { return E_NOTIMPL; }
  ~TEnumStatStg() override {
    for (auto& s : FItems) CoTaskMemFree(s.pwcsName);
  }

 private:
  std::vector<STATSTG> FItems;
  size_t FIndex = 0;
};

// One view of a storage node. Several may exist over the same node and see each other's edits at
// once; the mode limits what is done through this one.
class TStorage : public TInterfacedObject, public IStorage {
 public:
  TStorage(std::shared_ptr<StgNode> node, std::shared_ptr<StgRoot> root, DWORD mode)
      : FNode(std::move(node)), FRoot(std::move(root)), FMode(mode) {}
  // Storages below the root skip the save because their node is not the root's. A destructor can't
  // return the result, so callers that need to know whether saving worked should call Commit
  // first.
  ~TStorage() override {
    // A root written to directly saves what changed when its holder lets go.
    if (FNode == FRoot->node && FRoot->writable && FRoot->changes != FRoot->committed) FRoot->Commit();
  }
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if (!obj) return E_POINTER;
    if (AnswerInterface<IStorage>(this, iid, obj)) return S_OK;
    return TInterfacedObject::QueryInterface(iid, obj);
  }

  HRESULT CreateStream(const char16_t* name, DWORD mode, DWORD, DWORD, IStream** out) override {
    return CreateElement(name, mode, false, reinterpret_cast<void**>(out));
  }
  HRESULT OpenStream(const char16_t* name, void*, DWORD mode, DWORD, IStream** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    auto n = FNode->FindShared(name ? name : u"");
    if (!n || n->isStorage) return STG_E_FILENOTFOUND;
    // A child can't be opened with more rights than this storage has; opening it for reading works
    // from either mode.
    if (CanWrite(mode) && !CanWrite(FMode)) return STG_E_ACCESSDENIED;
    auto* s = new TStgStream(n, FRoot, mode);
    s->_AddRef();
    *out = s;
    return S_OK;
  }
  HRESULT CreateStorage(const char16_t* name, DWORD mode, DWORD, DWORD, IStorage** out) override {
    return CreateElement(name, mode, true, reinterpret_cast<void**>(out));
  }
  HRESULT OpenStorage(const char16_t* name, IStorage*, DWORD mode, void*, DWORD, IStorage** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    auto n = FNode->FindShared(name ? name : u"");
    if (!n || !n->isStorage) return STG_E_FILENOTFOUND;
    if (CanWrite(mode) && !CanWrite(FMode)) return STG_E_ACCESSDENIED;
    return MakeStorage(n, FRoot, mode, out);
  }
  HRESULT CopyTo(DWORD, const TGUID*, void*, IStorage* dest) override;
  // Only the root's commit produces bytes. For a storage further down the edits are already in the
  // shared tree, so it reports success and leaves the saving to the root.
  HRESULT Commit(DWORD) override {
    if (FNode != FRoot->node || !CanWrite(FMode)) return S_OK;
    return FRoot->Commit();
  }
  HRESULT Revert() override { return S_OK; }
  HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    std::vector<STATSTG> items;
    // FillStat allocates a name for each element, and ownership of those names passes to the
    // enumerator below.
    for (auto& c : FNode->children) {
      STATSTG st;
      FillStat(&st, STATFLAG_DEFAULT, c->name, c->isStorage ? STGTY_STORAGE : STGTY_STREAM, c->data.size(), 0,
               c->clsid, c->stateBits);
      items.push_back(st);
    }
    auto* e = new TEnumStatStg(std::move(items));
    e->_AddRef();
    *out = e;
    return S_OK;
  }
  HRESULT DestroyElement(const char16_t* name) override {
    if (!CanWrite(FMode)) return STG_E_ACCESSDENIED;
    auto& ch = FNode->children;
    auto it = std::find_if(ch.begin(), ch.end(), [&](auto& c) { return SameName(c->name, name ? name : u""); });
    if (it == ch.end()) return STG_E_FILENOTFOUND;
    // Drops only the parent's reference: streams or storages still open on the element keep their
    // detached node, which no longer takes part in a commit.
    ch.erase(it);
    FRoot->Touch();
    return S_OK;
  }
  HRESULT RenameElement(const char16_t* oldName, const char16_t* newName) override {
    if (!CanWrite(FMode)) return STG_E_ACCESSDENIED;
    if (!ValidName(newName)) return STG_E_INVALIDNAME;
    StgNode* n = FNode->Find(oldName ? oldName : u"");
    if (!n) return STG_E_FILENOTFOUND;
    if (FNode->Find(newName)) return STG_E_FILEALREADYEXISTS;
    n->name = newName;
    FRoot->Touch();
    return S_OK;
  }
  HRESULT SetClass(const CLSID& clsid) override {
    if (!CanWrite(FMode)) return STG_E_ACCESSDENIED;
    // Setting the class it already has is not a change, so it doesn't cause a save.
    if (!(FNode->clsid == clsid)) FRoot->Touch();
    FNode->clsid = clsid;
    return S_OK;
  }
  HRESULT SetStateBits(DWORD bits, DWORD mask) override {
    if (!CanWrite(FMode)) return STG_E_ACCESSDENIED;
    // Replaces only the bits selected by mask. State 0101 with bits 0010 and mask 0011 becomes
    // 0110.
    FNode->stateBits = (FNode->stateBits & ~mask) | (bits & mask);
    FRoot->Touch();
    return S_OK;
  }
  HRESULT Stat(STATSTG* st, DWORD flag) override {
    if (!st) return STG_E_INVALIDPOINTER;
    FillStat(st, flag, FNode->name, STGTY_STORAGE, 0, FMode, FNode->clsid, FNode->stateBits);
    return S_OK;
  }

  // Public so that NodeOf and RootOf can reach the tree behind an interface pointer.
  std::shared_ptr<StgNode> FNode;
  std::shared_ptr<StgRoot> FRoot;

 private:
  // Shared by CreateStream and CreateStorage. The new object's rights come from mode alone, so
  // without a write flag there the element is created but can't be written through the returned
  // object.
  HRESULT CreateElement(const char16_t* name, DWORD mode, bool storage, void** out) {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (!CanWrite(FMode)) return STG_E_ACCESSDENIED;
    if (!ValidName(name)) return STG_E_INVALIDNAME;
    auto& ch = FNode->children;
    auto it = std::find_if(ch.begin(), ch.end(), [&](auto& c) { return SameName(c->name, name); });
    if (it != ch.end()) {
      if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
      // STGM_CREATE replaces the old element whole, with its children if it is a storage, and even
      // if the old one was of the other kind.
      ch.erase(it);
    }
    // Counted after the removal above, so an element can still be replaced in a full storage.
    if (ch.size() >= static_cast<size_t>(MaxStorageElements)) return STG_E_MEDIUMFULL;
    auto n = std::make_shared<StgNode>();
    n->name = name;
    n->isStorage = storage;
    ch.push_back(n);
    FRoot->Touch();
    if (storage) return MakeStorage(n, FRoot, mode, reinterpret_cast<IStorage**>(out));
    // Must be stored as an IStream pointer: out is really the caller's IStream**, and with two
    // base classes the object's own address may differ from that of its IStream part.
    auto* s = new TStgStream(n, FRoot, mode);
    s->_AddRef();
    *out = static_cast<IStream*>(s);
    return S_OK;
  }

  DWORD FMode;
};

// Merges src into dest: class and state bits are overwritten, same-named elements are replaced
// whole, and other elements of dest stay. Copying B and C into a storage with A and B leaves A
// with the source's B and C.
void CopyNodeInto(const StgNode& src, StgNode& dest) {
  dest.clsid = src.clsid;
  dest.stateBits = src.stateBits;
  for (auto& c : src.children) {
    auto it = std::find_if(dest.children.begin(), dest.children.end(),
                           [&](auto& d) { return SameName(d->name, c->name); });
    if (it != dest.children.end()) dest.children.erase(it);
    dest.children.push_back(c->Clone());
  }
}

HRESULT TStorage::CopyTo(DWORD, const TGUID*, void*, IStorage* dest) {
  // The copy works on nodes directly, so a destination of another implementation is refused.
  auto* d = dynamic_cast<TStorage*>(dest);
  if (!d) return STG_E_INVALIDPARAMETER;
  if (!CanWrite(d->FMode)) return STG_E_ACCESSDENIED;
  // Must be worked out before the copy, which fills the destination. It holds when both ends are
  // roots, the source has its saved bytes at hand and the destination has no elements.
  bool wholeClean = FNode == FRoot->node && FRoot->image && d->FNode == d->FRoot->node &&
                    d->FNode->children.empty();
  try {
    CopyNodeInto(*FNode, *d->FNode);
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  // Comes before the image is attached, so the change is counted first and the image then
  // describes the tree as it stands after the copy.
  d->FRoot->Touch();
  // A clean root copied whole into an empty one has the same bytes.
  if (wholeClean) d->FRoot->image = FRoot->image;
  return S_OK;
}

}  // namespace

// Copy on write: returns a buffer that may be changed, first copying the bytes if they are a run
// within someone else's buffer or if another holder shares it. Pointers obtained from data()
// earlier may be stale afterwards.
StgBytes::Buffer& StgBytes::Own(std::size_t capacity) {
  if (!FMine || FBuffer.use_count() > 1) {
    FBuffer = std::make_shared<Buffer>(CopyBytes(data(), FSize, capacity));
    FOffset = 0;
    FMine = true;
  }
  // A whole buffer made here and held by no one else: ours to change.
  return const_cast<Buffer&>(*FBuffer);
}

void StgBytes::Write(std::size_t pos, const void* pv, std::size_t cb) {
  if (!cb) return;
  // Keeps pos + cb from wrapping round to a small size, which would put the copy outside the
  // buffer.
  if (pos > SIZE_MAX - cb) throw std::bad_alloc();
  // Not below the current size, so overwriting the middle keeps the tail. With 10 bytes, writing 5
  // at position 15 gives an end of 20: bytes 10 to 15 become zero and the new ones follow.
  std::size_t end = std::max(FSize, pos + cb);
  Buffer& b = Own(end);
  std::size_t old = b.size();
  ResizeBytes(b, end);
  if (pos > old) std::memset(b.data() + old, 0, pos - old);  // the gap
  std::memcpy(b.data() + pos, pv, cb);
  FSize = b.size();
}

void StgBytes::Resize(std::size_t n) {
  if (n == FSize) return;
  // Shortening bytes that are shared needs no copy: the view just gets narrower, and other holders
  // still see the full buffer.
  if (n < FSize && (!FMine || FBuffer.use_count() > 1)) {
    FSize = n;  // a shorter run of the same buffer
    // The buffer may now be longer than the data. Clearing this makes the next Own copy the
    // visible part, so that b.size() matches FSize again.
    FMine = false;
    return;
  }
  Buffer& b = Own(n);
  std::size_t old = b.size();
  ResizeBytes(b, n);
  // Growth reads as zeros; ResizeBytes is not relied on to clear the new bytes.
  if (n > old) std::memset(b.data() + old, 0, n - old);
  FSize = n;
}

// The pointer is borrowed and holds only while the element stays among the children. Code that
// keeps the node uses FindShared.
StgNode* StgNode::Find(const UnicodeString& n) const {
  for (auto& c : children)
    if (SameName(c->name, n)) return c.get();
  return nullptr;
}

std::shared_ptr<StgNode> StgNode::FindShared(const UnicodeString& n) const {
  for (auto& c : children)
    if (SameName(c->name, n)) return c;
  return nullptr;
}

// Copies the nodes below this one recursively, so later edits to either tree don't show in the
// other. Stream buffers can stay shared until one side writes, when Own makes its copy.
std::shared_ptr<StgNode> StgNode::Clone() const {
  auto n = std::make_shared<StgNode>();
  n->name = name;
  n->isStorage = isStorage;
  n->clsid = clsid;
  n->stateBits = stateBits;
  n->data = data;
  for (auto& c : children) n->children.push_back(c->Clone());
  return n;
}

// Writes the whole compound file each time. The bytes are complete in memory before the
// destination is touched, so a failure to build them leaves the old file or array as it was.
HRESULT StgRoot::Commit() {
  if (!writable) return STG_E_ACCESSDENIED;
  std::shared_ptr<const StgBytes::Buffer> bytes = image;
  // An image that is present already matches the tree, so building the bytes again is skipped.
  if (!bytes) {
    auto fresh = std::make_shared<StgBytes::Buffer>();
    HRESULT hr = WriteCompoundFile(*node, *fresh);
    if (FAILED(hr)) return hr;
    bytes = std::move(fresh);
  }
  if (lockBytes) {
    HRESULT hr = SetLockBytesContent(lockBytes.Get(), bytes);
    if (FAILED(hr)) return hr;
  } else {
    std::ofstream f(UnicodeToUtf8(fileName), std::ios::binary | std::ios::trunc);
    if (!f) return STG_E_ACCESSDENIED;
    f.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    if (!f) return STG_E_WRITEFAULT;
  }
  // Recorded only after the write succeeded. After a failure the root still counts as changed, and
  // the destructor of its storage tries again.
  committed = changes;
  image = std::move(bytes);
  return S_OK;
}

HRESULT MakeStorage(std::shared_ptr<StgNode> node, std::shared_ptr<StgRoot> root, DWORD mode, IStorage** out) {
  auto* s = new TStorage(std::move(node), std::move(root), mode);
  s->_AddRef();
  *out = s;
  return S_OK;
}

// Gives null for a null pointer or for a storage of another implementation, so callers must check
// the result.
std::shared_ptr<StgNode> NodeOf(IStorage* stg) {
  auto* s = dynamic_cast<TStorage*>(stg);
  return s ? s->FNode : nullptr;
}

std::shared_ptr<StgRoot> RootOf(IStorage* stg) {
  auto* s = dynamic_cast<TStorage*>(stg);
  return s ? s->FRoot : nullptr;
}

// For our own arrays, bytes points into the block and copy stays empty; for others the content is
// read into copy. Either way bytes is valid only while its source lives unchanged. An empty array
// of ours gives null with size 0.
HRESULT LockBytesContent(ILockBytes* lb, std::vector<std::uint8_t>& copy, const std::uint8_t*& bytes,
                         std::size_t& size) {
  if (!lb) return STG_E_INVALIDPOINTER;
  if (auto* ours = dynamic_cast<TLockBytes*>(lb)) {
    bytes = ours->Bytes();
    size = static_cast<std::size_t>(ours->Size());
    return S_OK;
  }
  STATSTG st;
  HRESULT hr = lb->Stat(&st, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  try {
    copy.resize(static_cast<std::size_t>(st.cbSize));
  } catch (const std::exception&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  ULONG got = 0;
  hr = lb->ReadAt(0, copy.data(), static_cast<ULONG>(copy.size()), &got);
  if (FAILED(hr)) return hr;
  // A short read trims the result to what really arrived.
  copy.resize(got);
  bytes = copy.data();
  size = copy.size();
  return S_OK;
}

HRESULT SetLockBytesContent(ILockBytes* lb, const std::shared_ptr<const StgBytes::Buffer>& bytes) {
  if (auto* ours = dynamic_cast<TLockBytes*>(lb)) return ours->Assign(bytes);
  // Sized first, so shorter content leaves no old bytes behind its end.
  HRESULT hr = lb->SetSize(bytes->size());
  if (FAILED(hr)) return hr;
  ULONG put = 0;
  return lb->WriteAt(0, bytes->data(), static_cast<ULONG>(bytes->size()), &put);
}

}  // namespace ole

using namespace ole;

// Without a handle it starts from a new empty block; with one, the whole block becomes the array's
// content. If deleteOnRelease is zero the caller must free the block, getting a new one's handle
// through GetHGlobalFromILockBytes.
HRESULT CreateILockBytesOnHGlobal(HGLOBAL h, BOOL deleteOnRelease, ILockBytes** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  std::uint64_t size = 0;
  if (!h) {
    h = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!h) return E_OUTOFMEMORY;
  } else {
    size = GlobalSize(h);
  }
  auto* lb = new TLockBytes(h, deleteOnRelease != 0, size);
  lb->_AddRef();
  *out = lb;
  return S_OK;
}

// Hands out the handle without giving up ownership. The block may be longer than the array after
// rounded growth, with zeros in the spare part.
HRESULT GetHGlobalFromILockBytes(ILockBytes* lb, HGLOBAL* out) {
  if (!out) return E_INVALIDARG;
  auto* ours = dynamic_cast<TLockBytes*>(lb);
  *out = ours ? ours->Handle() : nullptr;
  return ours ? S_OK : E_INVALIDARG;
}

HRESULT CreateStreamOnHGlobal(HGLOBAL h, BOOL deleteOnRelease, IStream** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!h && !(h = GlobalAlloc(GMEM_MOVEABLE, 0))) return E_OUTOFMEMORY;
  auto* s = new THGlobalStream(h, deleteOnRelease != 0);
  s->_AddRef();
  *out = s;
  return S_OK;
}

// Works only for streams made by CreateStreamOnHGlobal; others give a null handle and
// E_INVALIDARG. The stream keeps its ownership of the block.
HRESULT GetHGlobalFromStream(IStream* stm, HGLOBAL* out) {
  if (!out) return E_INVALIDARG;
  auto* ours = dynamic_cast<THGlobalStream*>(stm);
  *out = ours ? ours->Handle() : nullptr;
  return ours ? S_OK : E_INVALIDARG;
}

namespace {
// Finishes both creating and opening: a root without a node is a new document and gets an empty
// tree, while OpenRootBytes has already set the node it parsed.
HRESULT NewRoot(std::shared_ptr<StgRoot> root, DWORD mode, IStorage** out) {
  root->writable = CanWrite(mode);
  if (!root->node) {
    root->node = std::make_shared<StgNode>();
    // The compound file format uses this name for the root's directory entry.
    root->node->name = u"Root Entry";
    root->node->isStorage = true;
    root->Touch();  // a new compound file is written even when left empty
  }
  return MakeStorage(root->node, root, mode, out);
}

// The owner keeps the bytes alive for streams that share them. Without one, the bytes may lie in a
// vector local to the caller, so the tree must not go on pointing into them. The root gets its
// node only after parsing succeeds.
HRESULT OpenRootBytes(std::shared_ptr<StgRoot> root, const std::uint8_t* bytes, std::size_t size, DWORD mode,
                      IStorage** out, std::shared_ptr<const StgBytes::Buffer> owner = nullptr) {
  std::shared_ptr<StgNode> node;
  HRESULT hr = ReadCompoundFile(bytes, size, node, std::move(owner));
  if (FAILED(hr)) return hr;
  root->node = node;
  return NewRoot(std::move(root), mode, out);
}
}  // namespace

// Nothing reaches the array yet; the first commit, or the release of a writable root, fills it.
HRESULT StgCreateDocfileOnILockBytes(ILockBytes* lb, DWORD mode, DWORD, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (!lb) return STG_E_INVALIDPOINTER;
  InitCompoundFiles();
  auto root = std::make_shared<StgRoot>();
  root->lockBytes = TInterfaceRef<ILockBytes>(lb);
  return NewRoot(root, mode, out);
}

HRESULT StgOpenStorageOnILockBytes(ILockBytes* lb, IStorage*, DWORD mode, void*, DWORD, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (!lb) return STG_E_INVALIDPOINTER;
  InitCompoundFiles();
  auto root = std::make_shared<StgRoot>();
  root->lockBytes = TInterfaceRef<ILockBytes>(lb);
  // Our own array's block is shared with the tree rather than copied into it.
  if (auto* ours = dynamic_cast<TLockBytes*>(lb)) {
    // The block must cover the array for sharing to work. The array's own length is passed on,
    // because the block can have spare bytes at its end.
    if (auto shared = GlobalShareBytes(ours->Handle()); shared && shared->size() >= ours->Size())
      return OpenRootBytes(root, shared->data(), static_cast<std::size_t>(ours->Size()), mode, out, shared);
  }
  std::vector<std::uint8_t> copy;
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  HRESULT hr = LockBytesContent(lb, copy, bytes, size);
  if (FAILED(hr)) return hr;
  return OpenRootBytes(root, bytes, size, mode, out);
}

HRESULT StgIsStorageILockBytes(ILockBytes* lb) {
  std::vector<std::uint8_t> copy;
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  // A null or unreadable array is reported as not being a storage rather than as an error.
  if (FAILED(LockBytesContent(lb, copy, bytes, size))) return S_FALSE;
  return HasCompoundSignature(bytes, size) ? S_OK : S_FALSE;
}

namespace {
HRESULT ReadFile(const char16_t* name, StgBytes::Buffer& bytes) {
  std::string path = UnicodeToUtf8(name);
  std::ifstream f(path, std::ios::binary);
  if (!f) return STG_E_FILENOTFOUND;
  try {
    std::error_code ec;
    // Pipes and devices have no dependable size, so they are read until they end.
    if (!std::filesystem::is_regular_file(path, ec)) {
      bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
      return S_OK;
    }
    // A file's size as it stands: read in one piece, no zero fill.
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return STG_E_READFAULT;
    bytes.resize(static_cast<std::size_t>(size));
    // An empty file skips the read and gives an empty buffer; a file that shrank in the meantime
    // ends in a read error.
    if (size && !f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
      return STG_E_READFAULT;
  } catch (const std::exception&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  return S_OK;
}
}  // namespace

HRESULT StgCreateDocfile(const char16_t* name, DWORD mode, DWORD, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (!name || !*name) return STG_E_INVALIDNAME;
  InitCompoundFiles();
  auto root = std::make_shared<StgRoot>();
  root->fileName = name;
  IStorage* stg = nullptr;
  // Write access is added whatever the caller asked for, because the commit below refuses a root
  // that isn't writable.
  HRESULT hr = NewRoot(root, mode | STGM_READWRITE, &stg);
  if (FAILED(hr)) return hr;
  hr = root->Commit();  // the file exists from now on
  if (FAILED(hr)) {
    // Gives back the one reference from NewRoot; out is still null, so the caller has nothing to
    // release.
    stg->_Release();
    return hr;
  }
  *out = stg;
  return S_OK;
}

HRESULT StgOpenStorage(const char16_t* name, IStorage*, DWORD mode, void*, DWORD, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  InitCompoundFiles();
  // The file's bytes are read once and shared with the tree.
  auto bytes = std::make_shared<StgBytes::Buffer>();
  // The file is closed again once read, and Commit later reopens it by name.
  HRESULT hr = ReadFile(name, *bytes);
  if (FAILED(hr)) return hr;
  auto root = std::make_shared<StgRoot>();
  root->fileName = name;
  return OpenRootBytes(root, bytes->data(), bytes->size(), mode, out, bytes);
}

HRESULT StgIsStorageFile(const char16_t* name) {
  std::ifstream f(UnicodeToUtf8(name), std::ios::binary);
  if (!f) return STG_E_FILENOTFOUND;
  std::uint8_t head[8] = {};
  f.read(reinterpret_cast<char*>(head), sizeof head);  // only the signature is needed
  // Passes the count really read, so the zeros padding a file shorter than 8 bytes aren't taken
  // for its content.
  return HasCompoundSignature(head, static_cast<std::size_t>(f.gcount())) ? S_OK : S_FALSE;
}

HRESULT ReadClassStg(IStorage* stg, CLSID* clsid) {
  if (!stg || !clsid) return E_INVALIDARG;
  STATSTG st;
  // Asks for no name, so there is no string to free. The caller's clsid is set only on success.
  HRESULT hr = stg->Stat(&st, STATFLAG_NONAME);
  if (SUCCEEDED(hr)) *clsid = st.clsid;
  return hr;
}

HRESULT WriteClassStg(IStorage* stg, const CLSID& clsid) {
  if (!stg) return E_INVALIDARG;
  return stg->SetClass(clsid);
}

}  // namespace plat
