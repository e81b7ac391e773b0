#pragma once
// Structured storage: byte arrays (ILockBytes) on global memory, and
// compound files as a tree of storages and streams held in memory. A root
// storage is read whole from a compound file when it is opened (libgsf's
// reader) and written whole as one when it is committed (libgsf's writer).
// A root opened for writing in direct mode also writes itself when its last
// reference goes and it changed since its last commit.
//
// Compound files are untrusted input: a wrong signature answers
// STG_E_INVALIDHEADER, a damaged file STG_E_DOCFILECORRUPT; nothing is
// allocated from a size the file claims beyond the bytes it holds.

#include <cstdint>

#include "platform/ole/Com.h"
#include "platform/windows/Clipbrd.h"

namespace plat {

// ---- Access modes (STGM_) -------------------------------------------------
constexpr DWORD STGM_DIRECT = 0x00000000;
constexpr DWORD STGM_READ = 0x00000000;
constexpr DWORD STGM_WRITE = 0x00000001;
constexpr DWORD STGM_READWRITE = 0x00000002;
constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
constexpr DWORD STGM_CREATE = 0x00001000;
constexpr DWORD STGM_TRANSACTED = 0x00010000;
constexpr DWORD STGM_DELETEONRELEASE = 0x04000000;

constexpr DWORD STGC_DEFAULT = 0;
constexpr DWORD STGTY_STORAGE = 1, STGTY_STREAM = 2, STGTY_LOCKBYTES = 3;
constexpr DWORD STATFLAG_DEFAULT = 0, STATFLAG_NONAME = 1;
constexpr DWORD STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2;

struct STATSTG {
  char16_t* pwcsName = nullptr;  // task memory (unless STATFLAG_NONAME)
  DWORD type = 0;
  std::uint64_t cbSize = 0;
  DWORD grfMode = 0;
  CLSID clsid;
  DWORD grfStateBits = 0;
};

// ---- Interfaces -------------------------------------------------------------
// {0000000A-0000-0000-C000-000000000046}
struct ILockBytes : public virtual IInterface {
  static constexpr TGUID IID{0x0000000A, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT ReadAt(std::uint64_t Offset, void* pv, ULONG cb, ULONG* pcbRead) = 0;
  virtual HRESULT WriteAt(std::uint64_t Offset, const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
  virtual HRESULT Flush() = 0;
  virtual HRESULT SetSize(std::uint64_t cb) = 0;
  virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;

 protected:
  ~ILockBytes() = default;
};

// {0000000C-0000-0000-C000-000000000046}
struct IStream : public virtual IInterface {
  static constexpr TGUID IID{0x0000000C, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
  virtual HRESULT Seek(std::int64_t Move, DWORD Origin, std::uint64_t* NewPosition) = 0;
  virtual HRESULT SetSize(std::uint64_t NewSize) = 0;
  virtual HRESULT CopyTo(IStream* Dest, std::uint64_t cb, std::uint64_t* pcbRead, std::uint64_t* pcbWritten) = 0;
  virtual HRESULT Commit(DWORD Flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
  virtual HRESULT Clone(IStream** ppstm) = 0;

 protected:
  ~IStream() = default;
};

// {0000000D-0000-0000-C000-000000000046}
struct IEnumSTATSTG : public virtual IInterface {
  static constexpr TGUID IID{0x0000000D, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumSTATSTG** ppenum) = 0;

 protected:
  ~IEnumSTATSTG() = default;
};

// {0000000B-0000-0000-C000-000000000046}
struct IStorage : public virtual IInterface {
  static constexpr TGUID IID{0x0000000B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT CreateStream(const char16_t* Name, DWORD Mode, DWORD Reserved1, DWORD Reserved2,
                               IStream** ppstm) = 0;
  virtual HRESULT OpenStream(const char16_t* Name, void* Reserved1, DWORD Mode, DWORD Reserved2,
                             IStream** ppstm) = 0;
  virtual HRESULT CreateStorage(const char16_t* Name, DWORD Mode, DWORD Reserved1, DWORD Reserved2,
                                IStorage** ppstg) = 0;
  virtual HRESULT OpenStorage(const char16_t* Name, IStorage* Priority, DWORD Mode, void* Exclude,
                              DWORD Reserved, IStorage** ppstg) = 0;
  // Copies every element (and the class) into Dest, replacing elements of
  // the same names there.
  virtual HRESULT CopyTo(DWORD ciidExclude, const TGUID* rgiidExclude, void* snbExclude, IStorage* Dest) = 0;
  virtual HRESULT Commit(DWORD Flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT EnumElements(DWORD Reserved1, void* Reserved2, DWORD Reserved3, IEnumSTATSTG** ppenum) = 0;
  virtual HRESULT DestroyElement(const char16_t* Name) = 0;
  virtual HRESULT RenameElement(const char16_t* OldName, const char16_t* NewName) = 0;
  virtual HRESULT SetClass(const CLSID& clsid) = 0;
  virtual HRESULT SetStateBits(DWORD StateBits, DWORD Mask) = 0;
  virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;

 protected:
  ~IStorage() = default;
};

// ---- Global memory ---------------------------------------------------------------
// A byte array on a global memory block (a new one when hGlobal is nil);
// with DeleteOnRelease the block is freed with the array. The block grows as
// the array does; its size may exceed the array's.
HRESULT CreateILockBytesOnHGlobal(HGLOBAL hGlobal, BOOL DeleteOnRelease, ILockBytes** pplkbyt);
HRESULT GetHGlobalFromILockBytes(ILockBytes* plkbyt, HGLOBAL* phglobal);
// A stream on a global memory block.
HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL DeleteOnRelease, IStream** ppstm);
HRESULT GetHGlobalFromStream(IStream* pstm, HGLOBAL* phglobal);

// ---- Compound files ------------------------------------------------------------------
HRESULT StgCreateDocfileOnILockBytes(ILockBytes* plkbyt, DWORD Mode, DWORD Reserved, IStorage** ppstgOpen);
HRESULT StgOpenStorageOnILockBytes(ILockBytes* plkbyt, IStorage* Priority, DWORD Mode, void* Exclude,
                                   DWORD Reserved, IStorage** ppstgOpen);
// S_OK when the bytes start with a compound file's signature, else S_FALSE.
HRESULT StgIsStorageILockBytes(ILockBytes* plkbyt);
// Compound files on disk (UTF-16 paths).
HRESULT StgCreateDocfile(const char16_t* Name, DWORD Mode, DWORD Reserved, IStorage** ppstgOpen);
HRESULT StgOpenStorage(const char16_t* Name, IStorage* Priority, DWORD Mode, void* Exclude, DWORD Reserved,
                       IStorage** ppstgOpen);
HRESULT StgIsStorageFile(const char16_t* Name);

HRESULT ReadClassStg(IStorage* pStg, CLSID* pclsid);
HRESULT WriteClassStg(IStorage* pStg, const CLSID& clsid);

// Makes sure the compound-file library is initialised (once per process).
void InitCompoundFiles();

// The largest number of elements and the deepest nesting a compound file we
// read may have.
constexpr int MaxStorageElements = 65536;
constexpr int MaxStorageDepth = 64;

}  // namespace plat
