/*
 * Keeps movable memory blocks and a clipboard inside the process, both in function-level static
 * tables. Callers fill a block through GlobalAlloc and GlobalLock, then SetClipboardData hands it
 * to the clipboard, which frees it when the format is replaced or the clipboard is emptied.
 * Setting, reading and emptying data need an open clipboard, and a request for one of the two text
 * formats can be answered by converting the other. TClipboard wraps these calls and counts nested
 * opens. Nothing here takes a lock, so calls have to come one at a time.
 */
#include "platform/windows/Clipbrd.h"

#include <iconv.h>

#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <unordered_map>

namespace plat {
namespace {

// The bytes sit behind a shared_ptr so that GlobalShareBytes can hand them out without copying.
// Reading goes through Bytes(); writing goes through Own(), which first copies a buffer that
// others still hold.
struct Block {
  std::shared_ptr<GlobalBytes> buffer = std::make_shared<GlobalBytes>();
  int locks = 0;
  const GlobalBytes& Bytes() const { return *buffer; }
  // The buffer, the block's own again when it was handed out.
  GlobalBytes& Own() {
    if (buffer.use_count() > 1) buffer = std::make_shared<GlobalBytes>(CopyBytes(buffer->data(), buffer->size()));
    return *buffer;
  }
};

std::unordered_map<HGLOBAL, std::unique_ptr<Block>>& Blocks() {
  static std::unordered_map<HGLOBAL, std::unique_ptr<Block>> b;
  return b;
}

Block* FindBlock(HGLOBAL h) {
  auto& b = Blocks();
  auto it = b.find(h);
  return it == b.end() ? nullptr : it->second.get();
}

// A handle in data belongs to the clipboard. data and order list the same formats and have to
// change together: lookups and counting use data, enumeration uses order.
struct ClipState {
  bool open = false;
  HWND openedBy = nullptr;
  HWND owner = nullptr;
  std::map<UINT, HGLOBAL> data;  // ordered by the time of setting: kept in `order`
  std::vector<UINT> order;
  std::map<UnicodeString, UINT> names;
  DWORD sequence = 1;
};

ClipState& Clip() {
  static ClipState c;
  return c;
}

std::string Convert(const char* from, const char* to, const char* in, std::size_t len) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  std::string out;
  // Four output bytes per input byte leave ample room. The two CP936 bytes "ab" get a buffer of
  // 16, 4 are written, and the final resize cuts it to 16 - 12 = 4.
  out.resize(len * 4 + 8);
  char* inp = const_cast<char*>(in);
  std::size_t inLeft = len;
  char* outp = out.data();
  std::size_t outLeft = out.size();
  while (inLeft > 0) {
    std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    if (r == static_cast<std::size_t>(-1)) {
      if (errno == EILSEQ || errno == EINVAL) {
        // Unmappable: write '?' and skip one unit of input.
        std::size_t unit = std::strcmp(from, "UTF-16LE") == 0 ? 2 : 1;
        if (outLeft < 2) break;
        if (std::strcmp(to, "UTF-16LE") == 0) {
          *outp++ = '?';
          *outp++ = 0;
          outLeft -= 2;
        } else {
          *outp++ = '?';
          --outLeft;
        }
        // A lone last byte of UTF-16 is shorter than a unit, so the skip is capped to keep inLeft
        // from wrapping below zero.
        unit = std::min(unit, inLeft);
        inp += unit;
        inLeft -= unit;
      } else {
        break;
      }
    }
  }
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

HGLOBAL MakeBlock(const void* data, std::size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  if (size) std::memcpy(GlobalLock(h), data, size);
  GlobalUnlock(h);
  return h;
}

// CF_TEXT from CF_UNICODETEXT and the other way round, made when asked for.
HGLOBAL Synthesize(UINT format) {
  ClipState& c = Clip();
  if (format == CF_TEXT) {
    auto it = c.data.find(CF_UNICODETEXT);
    if (it == c.data.end()) return nullptr;
    Block* b = FindBlock(it->second);
    if (!b) return nullptr;
    std::size_t units = b->Bytes().size() / 2;
    const char16_t* p = reinterpret_cast<const char16_t*>(b->Bytes().data());
    std::size_t n = 0;
    while (n < units && p[n]) ++n;
    std::string a = Convert("UTF-16LE", "CP936", reinterpret_cast<const char*>(p), n * 2);
    a.push_back('\0');
    return MakeBlock(a.data(), a.size());
  }
  if (format == CF_UNICODETEXT) {
    auto it = c.data.find(CF_TEXT);
    if (it == c.data.end()) return nullptr;
    Block* b = FindBlock(it->second);
    if (!b) return nullptr;
    std::size_t n = 0;
    while (n < b->Bytes().size() && b->Bytes()[n]) ++n;
    std::string u = Convert("CP936", "UTF-16LE", reinterpret_cast<const char*>(b->Bytes().data()), n);
    u.push_back('\0');
    u.push_back('\0');
    return MakeBlock(u.data(), u.size());
  }
  return nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
  static std::uintptr_t next = 1;
  auto b = std::make_unique<Block>();
  try {
    b->buffer->resize(bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;  // out of memory, as the system answers
  } catch (const std::length_error&) {
    return nullptr;
  }
  if ((flags & GMEM_ZEROINIT) && bytes) std::memset(b->buffer->data(), 0, bytes);
  // Handles are numbers, not addresses: counter values 1 and 2 give 0x18 and 0x28. They are not
  // reused after GlobalFree, so a stale handle is simply not found and cannot reach a newer block.
  HGLOBAL h = reinterpret_cast<HGLOBAL>((next++) << 4 | 0x8);
  Blocks().emplace(h, std::move(b));
  return h;
}

void* GlobalLock(HGLOBAL h) {
  Block* b = FindBlock(h);
  if (!b) return nullptr;
  GlobalBytes* bytes = nullptr;
  try {
    bytes = &b->Own();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  ++b->locks;
  // An empty block has no bytes to point at, so the address of its record is returned to tell
  // success from failure. Callers must not use it as data.
  return bytes->empty() ? static_cast<void*>(b) : bytes->data();
}

BOOL GlobalUnlock(HGLOBAL h) {
  Block* b = FindBlock(h);
  if (!b || b->locks == 0) return FALSE_;
  --b->locks;
  // FALSE also means that the last lock was released, so by itself it is no sign of failure.
  return b->locks > 0 ? TRUE_ : FALSE_;
}

std::size_t GlobalSize(HGLOBAL h) {
  Block* b = FindBlock(h);
  return b ? b->Bytes().size() : 0;
}

HGLOBAL GlobalReAlloc(HGLOBAL h, std::size_t bytes, UINT flags) {
  Block* b = FindBlock(h);
  if (!b) return nullptr;
  try {
    if (b->buffer.use_count() > 1) {
      // Handed out: a new buffer of its own, with the bytes that stay.
      b->buffer = std::make_shared<GlobalBytes>(
          CopyBytes(b->buffer->data(), std::min(bytes, b->buffer->size()), bytes));
    }
    std::size_t old = b->buffer->size();
    ResizeBytes(*b->buffer, bytes);
    if ((flags & GMEM_ZEROINIT) && bytes > old) std::memset(b->buffer->data() + old, 0, bytes - old);
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
  // The handle stays, but the bytes may have moved, so pointers from earlier GlobalLock calls have
  // to be fetched again.
  return h;
}

std::shared_ptr<const GlobalBytes> GlobalShareBytes(HGLOBAL h) {
  Block* b = FindBlock(h);
  // A locked block is refused: its holder could write through the pointer without passing Own(),
  // and the change would reach whoever shares the buffer.
  if (!b || b->locks > 0 || b->Bytes().empty()) return nullptr;
  return b->buffer;
}

BOOL GlobalShareInto(HGLOBAL h, std::shared_ptr<const GlobalBytes> bytes) {
  Block* b = FindBlock(h);
  if (!b || b->locks > 0 || !bytes) return FALSE_;
  // Held read-only: Own() copies it before any change while others hold it.
  b->buffer = std::const_pointer_cast<GlobalBytes>(std::move(bytes));
  return TRUE_;
}

const BYTE* GlobalPeek(HGLOBAL h) {
  Block* b = FindBlock(h);
  return b && !b->Bytes().empty() ? b->Bytes().data() : nullptr;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  auto& b = Blocks();
  auto it = b.find(h);
  if (it == b.end()) return h;
  b.erase(it);
  return nullptr;
}

BOOL OpenClipboard(HWND owner) {
  ClipState& c = Clip();
  if (c.open) return FALSE_;
  c.open = true;
  c.openedBy = owner;
  return TRUE_;
}

BOOL CloseClipboard() {
  ClipState& c = Clip();
  if (!c.open) return FALSE_;
  c.open = false;
  c.openedBy = nullptr;
  return TRUE_;
}

BOOL EmptyClipboard() {
  ClipState& c = Clip();
  if (!c.open) return FALSE_;
  for (auto& [f, h] : c.data) GlobalFree(h);
  c.data.clear();
  c.order.clear();
  c.owner = c.openedBy;
  ++c.sequence;
  return TRUE_;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  ClipState& c = Clip();
  if (!c.open || format == 0 || !FindBlock(data)) return nullptr;
  auto it = c.data.find(format);
  if (it != c.data.end()) {
    // Setting the handle already stored must not free it, or the format would name a dead block.
    if (it->second != data) GlobalFree(it->second);
    it->second = data;
  } else {
    c.data.emplace(format, data);
    c.order.push_back(format);
  }
  ++c.sequence;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  ClipState& c = Clip();
  if (!c.open) return nullptr;
  auto it = c.data.find(format);
  if (it != c.data.end()) return it->second;
  HGLOBAL s = Synthesize(format);
  if (s) {
    // The converted block is stored so that the clipboard owns it and EmptyClipboard frees it.
    // From then on it is counted and enumerated too; the sequence number stays, as the content is
    // the same.
    c.data.emplace(format, s);
    c.order.push_back(format);
  }
  return s;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  ClipState& c = Clip();
  if (c.data.count(format)) return TRUE_;
  if (format == CF_TEXT && c.data.count(CF_UNICODETEXT)) return TRUE_;
  if (format == CF_UNICODETEXT && c.data.count(CF_TEXT)) return TRUE_;
  return FALSE_;
}

UINT RegisterClipboardFormat(const UnicodeString& name) {
  if (name.empty()) return 0;
  ClipState& c = Clip();
  // ASCII letter case is ignored, so "HTML Format" and "html format" share one id.
  for (auto& [n, id] : c.names) {
    if (n.size() == name.size() &&
        std::equal(n.begin(), n.end(), name.begin(), [](char16_t a, char16_t b) {
          auto low = [](char16_t x) { return (x >= u'A' && x <= u'Z') ? char16_t(x + 32) : x; };
          return low(a) == low(b);
        }))
      return id;
  }
  // The first name gets 0xC000, the second 0xC001. Ids stay unique because names are not removed,
  // not even by ResetClipboard.
  UINT id = 0xC000 + static_cast<UINT>(c.names.size());
  c.names.emplace(name, id);
  return id;
}

UnicodeString GetClipboardFormatName(UINT format) {
  for (auto& [n, id] : Clip().names)
    if (id == format) return n;
  return UnicodeString();
}

UINT EnumClipboardFormats(UINT format) {
  ClipState& c = Clip();
  // Enumeration starts with 0 and passes back each result; a returned 0 means the end or a format
  // that is not listed.
  if (format == 0) return c.order.empty() ? 0 : c.order.front();
  for (std::size_t i = 0; i + 1 < c.order.size(); ++i)
    if (c.order[i] == format) return c.order[i + 1];
  return 0;
}

int CountClipboardFormats() { return static_cast<int>(Clip().data.size()); }
HWND GetClipboardOwner() { return Clip().owner; }
DWORD GetClipboardSequenceNumber() { return Clip().sequence; }

void ResetClipboard() {
  ClipState& c = Clip();
  // EmptyClipboard refuses a closed clipboard, so it is marked open first. It also sets the owner,
  // which is why that is cleared last.
  c.open = true;
  EmptyClipboard();
  c.open = false;
  c.owner = nullptr;
}

// ---- TClipboard ----

void TClipboard::Open() {
  if (FOpenRefCount == 0) {
    if (!OpenClipboard(nullptr)) throw EClipboardException(u"Cannot open clipboard");
    FEmptied = false;
  }
  // Counted only after a successful open, so an exception leaves the count at 0.
  ++FOpenRefCount;
}

void TClipboard::Close() {
  if (FOpenRefCount == 0) return;
  if (--FOpenRefCount == 0) CloseClipboard();
}

void TClipboard::Clear() {
  Open();
  EmptyClipboard();
  FEmptied = true;
  Close();
}

bool TClipboard::HasFormat(UINT format) const { return IsClipboardFormatAvailable(format) != FALSE_; }

UnicodeString TClipboard::GetAsText() {
  Open();
  UnicodeString r;
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  if (h) {
    const char16_t* p = static_cast<const char16_t*>(GlobalLock(h));
    std::size_t units = GlobalSize(h) / 2;
    std::size_t n = 0;
    while (n < units && p[n]) ++n;
    r.assign(p, n);
    GlobalUnlock(h);
  }
  Close();
  return r;
}

void TClipboard::SetAsText(const UnicodeString& value) {
  Open();
  EmptyClipboard();
  std::size_t bytes = (value.size() + 1) * sizeof(char16_t);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes);
  std::memcpy(GlobalLock(h), value.c_str(), bytes);
  GlobalUnlock(h);
  SetClipboardData(CF_UNICODETEXT, h);
  Close();
}

void TClipboard::SetAsHandle(UINT format, HANDLE value) {
  Open();
  // Other formats stay, unlike in SetAsText. Once stored, the block is the clipboard's and the
  // caller must not free it.
  SetClipboardData(format, value);
  Close();
}

HANDLE TClipboard::GetAsHandle(UINT format) {
  Open();
  HANDLE h = GetClipboardData(format);
  Close();
  // The handle still belongs to the clipboard and is good only until its format is replaced or the
  // clipboard is emptied.
  return h;
}

std::vector<BYTE> TClipboard::GetBuffer(UINT format) {
  Open();
  std::vector<BYTE> out;
  if (HANDLE h = GetClipboardData(format)) {
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
    // For an empty block both ends are the same address, so the pointer from GlobalLock is not
    // read.
    out.assign(p, p + GlobalSize(h));
    GlobalUnlock(h);
  }
  Close();
  return out;
}

void TClipboard::SetBuffer(UINT format, const void* data, std::size_t size) {
  Open();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  if (size) std::memcpy(GlobalLock(h), data, size);
  GlobalUnlock(h);
  SetClipboardData(format, h);
  Close();
}

TClipboard* Clipboard() {
  static TClipboard c;
  return &c;
}

}  // namespace plat
