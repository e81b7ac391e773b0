#pragma once
// The in-memory tree behind our storages and streams, and its conversion to
// and from compound-file bytes (over libgsf). Internal to the OLE layer.

#include <memory>
#include <string>
#include <vector>

#include "platform/ole/Storage.h"

namespace plat::ole {

struct StgRoot;

// A stream's bytes: a run of a buffer that other streams or a global memory
// block may share read-only (the bytes of the compound file it was read
// from, or the stream it was copied from). Changing them gives the stream a
// buffer of its own first.
class StgBytes {
 public:
  using Buffer = GlobalBytes;
  std::size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  const std::uint8_t* data() const { return FBuffer ? FBuffer->data() + FOffset : nullptr; }
  // These bytes are `size` bytes of `buffer` from `offset` on.
  void Share(std::shared_ptr<const Buffer> buffer, std::size_t offset, std::size_t size) {
    FBuffer = std::move(buffer);
    FOffset = offset;
    FSize = size;
    FMine = false;
  }
  // Writes cb bytes at pos; a gap before pos reads as zeros. Resize makes
  // the stream n bytes long, the new ones zero. Both may raise
  // std::bad_alloc, and leave every other holder the bytes it had.
  void Write(std::size_t pos, const void* pv, std::size_t cb);
  void Resize(std::size_t n);
  void Reserve(std::size_t n) { Own(n); }

 private:
  Buffer& Own(std::size_t capacity);

  std::shared_ptr<const Buffer> FBuffer;
  std::size_t FOffset = 0, FSize = 0;
  bool FMine = false;  // FBuffer was made here, whole, and may be changed when not shared
};

struct StgNode {
  UnicodeString name;
  bool isStorage = false;
  CLSID clsid;
  DWORD stateBits = 0;
  StgBytes data;                                   // streams
  std::vector<std::shared_ptr<StgNode>> children;  // storages
  std::weak_ptr<StgRoot> root;

  StgNode* Find(const UnicodeString& n) const;
  std::shared_ptr<StgNode> FindShared(const UnicodeString& n) const;
  // A deep copy (detached from any root).
  std::shared_ptr<StgNode> Clone() const;
};

// What a root storage writes itself to.
struct StgRoot {
  TInterfaceRef<ILockBytes> lockBytes;  // or
  UnicodeString fileName;               // a file on disk
  bool writable = false;
  std::uint64_t changes = 0;    // bumped by every write under the root
  std::uint64_t committed = 0;  // `changes` at the last commit
  std::shared_ptr<StgNode> node;
  // The compound-file bytes of the last commit or open, kept while nothing
  // changed since: copying a clean tree reuses them instead of writing again.
  std::shared_ptr<const StgBytes::Buffer> image;

  void Touch() {
    ++changes;
    image.reset();
  }
  HRESULT Commit();
};

// Compound-file bytes of a tree.
HRESULT WriteCompoundFile(const StgNode& root, StgBytes::Buffer& out);
// The tree of compound-file bytes (answers STG_E_INVALIDHEADER or
// STG_E_DOCFILECORRUPT for what is not a sound compound file). When the
// bytes lie in `owner`, streams stored in one run share it instead of
// copying it.
HRESULT ReadCompoundFile(const std::uint8_t* bytes, std::size_t size, std::shared_ptr<StgNode>& out,
                         std::shared_ptr<const StgBytes::Buffer> owner = nullptr);
bool HasCompoundSignature(const std::uint8_t* bytes, std::size_t size);
// True when the bytes are a sound compound file: header, sector tables and
// chains inside the file, no sector in two chains, directory references
// inside the directory and free of cycles, stream sizes the file can hold.
bool CompoundStructureSound(const std::uint8_t* bytes, std::size_t size);

// Our storage object over a node (for CopyTo between our own storages).
HRESULT MakeStorage(std::shared_ptr<StgNode> node, std::shared_ptr<StgRoot> root, DWORD mode, IStorage** out);
std::shared_ptr<StgNode> NodeOf(IStorage* stg);
std::shared_ptr<StgRoot> RootOf(IStorage* stg);

// The whole bytes of a lock-bytes object (our own: without copying).
HRESULT LockBytesContent(ILockBytes* lb, std::vector<std::uint8_t>& copy, const std::uint8_t*& bytes,
                         std::size_t& size);
// Replaces a lock-bytes object's content (our own shares the buffer).
HRESULT SetLockBytesContent(ILockBytes* lb, const std::shared_ptr<const StgBytes::Buffer>& bytes);

}  // namespace plat::ole
