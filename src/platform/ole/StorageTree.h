#pragma once
// The in-memory tree behind our storages and streams, and its conversion to
// and from compound-file bytes (over libgsf). Internal to the OLE layer.

#include <memory>
#include <string>
#include <vector>

#include "platform/ole/Storage.h"

namespace plat::ole {

struct StgRoot;

struct StgNode {
  UnicodeString name;
  bool isStorage = false;
  CLSID clsid;
  DWORD stateBits = 0;
  std::vector<std::uint8_t> data;                  // streams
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
  std::shared_ptr<const std::vector<std::uint8_t>> image;

  void Touch() {
    ++changes;
    image.reset();
  }
  HRESULT Commit();
};

// Compound-file bytes of a tree.
HRESULT WriteCompoundFile(const StgNode& root, std::vector<std::uint8_t>& out);
// The tree of compound-file bytes (answers STG_E_INVALIDHEADER or
// STG_E_DOCFILECORRUPT for what is not a sound compound file).
HRESULT ReadCompoundFile(const std::uint8_t* bytes, std::size_t size, std::shared_ptr<StgNode>& out);
bool HasCompoundSignature(const std::uint8_t* bytes, std::size_t size);

// Our storage object over a node (for CopyTo between our own storages).
HRESULT MakeStorage(std::shared_ptr<StgNode> node, std::shared_ptr<StgRoot> root, DWORD mode, IStorage** out);
std::shared_ptr<StgNode> NodeOf(IStorage* stg);
std::shared_ptr<StgRoot> RootOf(IStorage* stg);

// The whole bytes of a lock-bytes object (our own: without copying).
HRESULT LockBytesContent(ILockBytes* lb, std::vector<std::uint8_t>& copy, const std::uint8_t*& bytes,
                         std::size_t& size);
// Replaces a lock-bytes object's content.
HRESULT SetLockBytesContent(ILockBytes* lb, const std::vector<std::uint8_t>& bytes);

}  // namespace plat::ole
