#pragma once
// The clipboard, kept in this process: global memory blocks, the clipboard
// functions and the TClipboard object. Text put as CF_UNICODETEXT can be read
// as CF_TEXT (in the ANSI code page 936) and the other way round.

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/graphics/Graphic.h"  // CF_BITMAP, CF_METAFILEPICT, CF_DIB, CF_ENHMETAFILE
#include "platform/system/Exceptions.h"
#include "platform/system/UString.h"
#include "platform/windows/Messages.h"

namespace plat {

// ---- Global memory blocks ----
using HGLOBAL = HANDLE;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
// A block's bytes are left as they come unless GMEM_ZEROINIT asks for
// zeros, as the system does: callers fill what they allocate.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
void* GlobalLock(HGLOBAL h);
BOOL GlobalUnlock(HGLOBAL h);
std::size_t GlobalSize(HGLOBAL h);
HGLOBAL GlobalFree(HGLOBAL h);  // null on success
// Resizes a block, keeping its bytes (the new ones are zero under
// GMEM_ZEROINIT, else unset); the handle stays. Null when the block is
// unknown or the memory cannot be had.
HGLOBAL GlobalReAlloc(HGLOBAL h, std::size_t bytes, UINT flags);

// An allocator whose vectors leave new bytes unset (resize without a fill).
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  DefaultInitAllocator() = default;
  template <class U>
  DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};
using GlobalBytes = std::vector<BYTE, DefaultInitAllocator<BYTE>>;

// Resizing and copying GlobalBytes in one memcpy (the vector's own growth
// would move them through the allocator a byte at a time). ResizeBytes
// keeps the bytes, leaves new ones unset and grows the capacity by half
// again at least; CopyBytes makes a buffer of n bytes with room for
// `capacity`. Both may raise std::bad_alloc.
inline void ResizeBytes(GlobalBytes& b, std::size_t n) {
  if (n > b.capacity()) {
    GlobalBytes bigger;
    bigger.reserve(std::max(n, b.capacity() + b.capacity() / 2));
    bigger.resize(n);
    if (!b.empty()) std::memcpy(bigger.data(), b.data(), b.size());
    b.swap(bigger);
  } else {
    b.resize(n);
  }
}
inline GlobalBytes CopyBytes(const BYTE* p, std::size_t n, std::size_t capacity = 0) {
  GlobalBytes b;
  b.reserve(std::max(n, capacity));
  b.resize(n);
  if (n) std::memcpy(b.data(), p, n);
  return b;
}

// Blocks may share their bytes, read only, with the platform's storage:
// - GlobalShareBytes hands out the block's buffer (null when the block is
//   unknown, empty or locked);
// - GlobalShareInto makes a block's bytes those of a buffer (FALSE when the
//   block is unknown or locked);
// - while a buffer is shared, GlobalLock and GlobalReAlloc first give the
//   block a copy of its own, so shared bytes never change;
// - GlobalPeek reads a block's bytes without that copy (null for an unknown
//   or empty block): a read-only lock, valid until the block next changes.
std::shared_ptr<const GlobalBytes> GlobalShareBytes(HGLOBAL h);
BOOL GlobalShareInto(HGLOBAL h, std::shared_ptr<const GlobalBytes> bytes);
const BYTE* GlobalPeek(HGLOBAL h);

// ---- Clipboard formats ----
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_PALETTE = 9;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_LOCALE = 16;

// The clipboard must be open to change or read it; the one who empties it
// becomes its owner. SetClipboardData takes over the memory block.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
UINT RegisterClipboardFormat(const UnicodeString& name);  // 0xC000 and up; same name, same number
UnicodeString GetClipboardFormatName(UINT format);
UINT EnumClipboardFormats(UINT format);  // 0 starts; 0 ends
int CountClipboardFormats();
HWND GetClipboardOwner();
DWORD GetClipboardSequenceNumber();

PLAT_EXCEPTION(EClipboardException, Exception);

class TClipboard {
 public:
  void Open();   // nests; raises EClipboardException when it cannot open
  void Close();
  void Clear();  // opens, empties, closes
  bool HasFormat(UINT format) const;
  UnicodeString GetAsText();
  void SetAsText(const UnicodeString& value);
  // Hands a memory block to the clipboard under a format (the clipboard is
  // not emptied: call Clear first when replacing the content).
  void SetAsHandle(UINT format, HANDLE value);
  HANDLE GetAsHandle(UINT format);
  // Bytes of a format (whole memory block); empty when absent.
  std::vector<BYTE> GetBuffer(UINT format);
  void SetBuffer(UINT format, const void* data, std::size_t size);
  int GetFormatCount() const { return CountClipboardFormats(); }

 private:
  int FOpenRefCount = 0;
  bool FEmptied = false;
};

TClipboard* Clipboard();

// Empties the clipboard and closes it (tests).
void ResetClipboard();

}  // namespace plat
