#include "platform/classes/Streams.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/classes/Internal.h"

namespace plat {

namespace {

constexpr Int64 kMemoryDelta = 0x2000;  // memory streams grow in 8 KB blocks
constexpr Int64 kMaxBufSize = 0xF000;   // CopyFrom's buffer
// No memory stream grows beyond 1 TB: such a size only comes from a corrupt
// length or position, and is refused before any allocation is tried.
constexpr Int64 kMaxMemoryStreamSize = Int64{1} << 40;
// Streams of 8 MB and more hold their bytes in a mapping of their own, in
// steps of 2 MB, asked to be backed by large pages: a fresh stream of a
// hundred megabytes then costs a few dozen page faults instead of tens of
// thousands, and grows by moving its mapping, not its bytes.
constexpr Int64 kMappedFrom = Int64{8} << 20;
constexpr Int64 kMappedStep = Int64{2} << 20;

UnicodeString SystemReason(int err) { return Utf8ToUnicode(std::strerror(err)); }

}  // namespace

// ---------------------------------------------------------------- TStream

Int64 TStream::GetSize() {
  Int64 pos = Seek(0, soCurrent);
  Int64 size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(Int64) {}

void TStream::ReadBuffer(void* Buffer, Int64 Count) {
  if (Count == 0) return;
  if (Count < 0) throw EReadError(u"Stream read error");
  auto* p = static_cast<unsigned char*>(Buffer);
  while (Count > 0) {
    int chunk = static_cast<int>(std::min<Int64>(Count, std::numeric_limits<int>::max()));
    int n = Read(p, chunk);
    if (n != chunk) throw EReadError(u"Stream read error");
    p += n;
    Count -= n;
  }
}

void TStream::WriteBuffer(const void* Buffer, Int64 Count) {
  if (Count == 0) return;
  if (Count < 0) throw EWriteError(u"Stream write error");
  auto* p = static_cast<const unsigned char*>(Buffer);
  while (Count > 0) {
    int chunk = static_cast<int>(std::min<Int64>(Count, std::numeric_limits<int>::max()));
    int n = Write(p, chunk);
    if (n != chunk) throw EWriteError(u"Stream write error");
    p += n;
    Count -= n;
  }
}

Int64 TStream::CopyFrom(TStream* Source, Int64 Count) {
  if (Source == nullptr) throw EReadError(u"Stream read error");
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->GetSize();
  }
  if (Count < 0) throw EReadError(u"Stream read error");
  Int64 result = Count;
  std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min(Count, kMaxBufSize)));
  while (Count > 0) {
    Int64 n = std::min<Int64>(Count, static_cast<Int64>(buffer.size()));
    Source->ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    Count -= n;
  }
  return result;
}

// ---------------------------------------------------------- TMemoryStream

namespace {

// Whether a block of Capacity bytes is a mapping (see kMappedFrom).
bool Mapped(Int64 Capacity) { return Capacity >= kMappedFrom; }

void ReleaseBlock(unsigned char*& Memory, Int64& Capacity) {
  if (Mapped(Capacity))
    ::munmap(Memory, static_cast<std::size_t>(Capacity));
  else
    std::free(Memory);
  Memory = nullptr;
  Capacity = 0;
}

// An address range of Size bytes (a multiple of kMappedStep) that starts
// on a kMappedStep boundary, held without access for a mapping to take over;
// nil when the system has no room.
void* AlignedRange(std::size_t Size) {
  const std::size_t Step = static_cast<std::size_t>(kMappedStep);
  const std::size_t Span = Size + Step;
  void* P = ::mmap(nullptr, Span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (P == MAP_FAILED) return nullptr;
  const std::uintptr_t From = reinterpret_cast<std::uintptr_t>(P);
  const std::uintptr_t At = (From + Step - 1) & ~static_cast<std::uintptr_t>(Step - 1);
  const std::size_t Head = At - From, Tail = Span - Head - Size;
  if (Head) ::munmap(P, Head);
  if (Tail) ::munmap(reinterpret_cast<void*>(At + Size), Tail);
  return reinterpret_cast<void*>(At);
}

// A mapping's growth keeps its start on a large-page boundary: it grows in
// place when the addresses after it are free, else its pages move (not its
// bytes) to a range so aligned. A mapping at an unaligned address would be
// backed by small pages: each page of the growth faulted and cleared apart.
void* GrowMapping(void* Memory, std::size_t Capacity, std::size_t NewCapacity) {
  void* P = ::mremap(Memory, Capacity, NewCapacity, 0);
  if (P != MAP_FAILED) return P;
  void* Target = AlignedRange(NewCapacity);
  if (!Target) return MAP_FAILED;
  P = ::mremap(Memory, Capacity, NewCapacity, MREMAP_MAYMOVE | MREMAP_FIXED, Target);
  if (P == MAP_FAILED) ::munmap(Target, NewCapacity);
  return P;
}

// Moves the first Size bytes of Memory into a block of NewCapacity bytes: a
// mapping from kMappedFrom on (rounded to kMappedStep, on a kMappedStep
// boundary), else the heap. False when the system refuses the memory; the
// old block then stays.
bool ReallocateBlock(unsigned char*& Memory, Int64& Capacity, Int64 Size, Int64 NewCapacity) {
  const std::size_t Keep = static_cast<std::size_t>(std::min(Size, NewCapacity));
  void* P = nullptr;
  if (Mapped(NewCapacity)) {
    NewCapacity = (NewCapacity + (kMappedStep - 1)) & ~(kMappedStep - 1);
    const std::size_t Bytes = static_cast<std::size_t>(NewCapacity);
    if (Mapped(Capacity)) {
      P = GrowMapping(Memory, static_cast<std::size_t>(Capacity), Bytes);
      if (P == MAP_FAILED) return false;
    } else {
      P = AlignedRange(Bytes);
      if (!P) return false;
      if (::mmap(P, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
        ::munmap(P, Bytes);
        return false;
      }
      ::madvise(P, Bytes, MADV_HUGEPAGE);
      if (Keep) std::memcpy(P, Memory, Keep);
      std::free(Memory);
    }
  } else if (Mapped(Capacity)) {
    P = std::malloc(static_cast<std::size_t>(NewCapacity));
    if (!P) return false;
    if (Keep) std::memcpy(P, Memory, Keep);
    ::munmap(Memory, static_cast<std::size_t>(Capacity));
  } else {
    P = std::realloc(Memory, static_cast<std::size_t>(NewCapacity));
    if (!P) return false;
  }
  Memory = static_cast<unsigned char*>(P);
  Capacity = NewCapacity;
  return true;
}

}  // namespace

TMemoryStream::~TMemoryStream() { ReleaseBlock(FMemory, FCapacity); }

void TMemoryStream::SetCapacity(Int64 NewCapacity) {
  if (NewCapacity < FSize) NewCapacity = FSize;  // the bytes held stay
  if (NewCapacity > 0 && NewCapacity != FSize) {
    if (NewCapacity > kMaxMemoryStreamSize)
      throw EStreamError(u"Out of memory while expanding memory stream");
    NewCapacity = (NewCapacity + (kMemoryDelta - 1)) & ~(kMemoryDelta - 1);
  }
  if (NewCapacity == FCapacity) return;
  if (NewCapacity <= 0) return ReleaseBlock(FMemory, FCapacity);
  if (static_cast<std::uint64_t>(NewCapacity) > std::numeric_limits<std::size_t>::max())
    throw EStreamError(u"Out of memory while expanding memory stream");
  if (!ReallocateBlock(FMemory, FCapacity, FSize, NewCapacity)) throw EStreamError(u"Out of memory while expanding memory stream");
}

void TMemoryStream::Grow(Int64 Needed) {
  // Half again what is held: a stream written piece by piece costs time in
  // proportion to its size, not to its size squared.
  Int64 Wanted = FCapacity + FCapacity / 2;
  SetCapacity(std::max(Needed, std::min(Wanted, kMaxMemoryStreamSize)));
}

void TMemoryStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) throw EStreamError(u"Invalid stream size");
  Int64 oldPosition = FPosition;
  Int64 oldSize = FSize;
  if (NewSize > FCapacity) Grow(NewSize);
  if (NewSize > oldSize) std::memset(FMemory + oldSize, 0, static_cast<std::size_t>(NewSize - oldSize));
  FSize = NewSize;
  if (oldPosition > NewSize) Seek(0, soEnd);
}

void TMemoryStream::Clear() {
  FSize = 0;
  FPosition = 0;
  SetCapacity(0);
}

int TMemoryStream::Read(void* Buffer, int Count) {
  if (FPosition < 0 || Count <= 0) return 0;
  Int64 available = FSize - FPosition;
  if (available <= 0) return 0;
  int n = static_cast<int>(std::min<Int64>(available, Count));
  std::memcpy(Buffer, FMemory + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

int TMemoryStream::Write(const void* Buffer, int Count) {
  if (FPosition < 0 || Count <= 0) return 0;
  if (FPosition > std::numeric_limits<Int64>::max() - Count) return 0;
  Int64 end = FPosition + Count;
  // Bytes written from this stream's own block (a stream saved into
  // itself) are found again where the block moves when it grows.
  const auto From = reinterpret_cast<std::uintptr_t>(Buffer), Block = reinterpret_cast<std::uintptr_t>(FMemory);
  const bool Own = FMemory && From >= Block && From - Block < static_cast<std::uintptr_t>(FCapacity);
  if (end > FSize) {
    if (end > FCapacity) Grow(end);
    if (Own) Buffer = FMemory + (From - Block);
    // A gap between the old end and the position reads as zeros.
    if (FPosition > FSize) std::memset(FMemory + FSize, 0, static_cast<std::size_t>(FPosition - FSize));
    FSize = end;
  }
  if (Own)
    std::memmove(FMemory + FPosition, Buffer, static_cast<std::size_t>(Count));
  else
    std::memcpy(FMemory + FPosition, Buffer, static_cast<std::size_t>(Count));
  FPosition = end;
  return Count;
}

unsigned char* TMemoryStream::WriteSpace(Int64 Count) {
  if (Count < 0 || FPosition < 0 || FPosition > std::numeric_limits<Int64>::max() - Count)
    throw EWriteError(u"Stream write error");
  Int64 end = FPosition + Count;
  if (end > FSize) {
    if (end > FCapacity) Grow(end);
    if (FPosition > FSize) std::memset(FMemory + FSize, 0, static_cast<std::size_t>(FPosition - FSize));
    FSize = end;
  }
  unsigned char* At = FMemory + FPosition;
  FPosition = end;
  return At;
}

Int64 TMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  Int64 base = 0;
  switch (Origin) {
    case soBeginning: base = 0; break;
    case soCurrent: base = FPosition; break;
    case soEnd: base = FSize; break;
    default: return -1;
  }
  if ((Offset > 0 && base > std::numeric_limits<Int64>::max() - Offset) ||
      (Offset < 0 && base < std::numeric_limits<Int64>::min() - Offset))
    return -1;
  FPosition = base + Offset;
  return FPosition;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  if (Stream == this) {  // loaded from itself: its bytes stay
    FPosition = 0;
    return;
  }
  Stream->SetPosition(0);
  Int64 count = Stream->GetSize();
  if (count < 0) throw EReadError(u"Stream read error");
  SetSize(count);
  if (count != 0) Stream->ReadBuffer(FMemory, count);
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream* Stream) {
  if (FSize != 0) Stream->WriteBuffer(FMemory, FSize);
}

void TMemoryStream::LoadFromFile(const UnicodeString& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file);
}

void TMemoryStream::SaveToFile(const UnicodeString& FileName) {
  TFileStream file(FileName, fmCreate);
  SaveToStream(&file);
}

// ------------------------------------------------------------ TFileStream

TFileStream::TFileStream(const UnicodeString& FileName, WORD Mode) : FFileName(FileName) {
  std::string path = UnicodeToUtf8(FileName);
  if ((Mode & fmCreate) == fmCreate) {
    FHandle = path.empty() ? -1 : ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FHandle < 0)
      throw EFCreateError(u"Cannot create file \"" + FileName + u"\". " + SystemReason(path.empty() ? ENOENT : errno));
  } else {
    int flags = O_CLOEXEC;
    switch (Mode & 3) {
      case fmOpenWrite: flags |= O_WRONLY; break;
      case fmOpenReadWrite: flags |= O_RDWR; break;
      default: flags |= O_RDONLY; break;
    }
    FHandle = path.empty() ? -1 : ::open(path.c_str(), flags);
    int err = path.empty() ? ENOENT : errno;
    if (FHandle >= 0) {
      struct stat st {};
      if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(FHandle);
        FHandle = -1;
        err = EISDIR;
      }
    }
    if (FHandle < 0) throw EFOpenError(u"Cannot open file \"" + FileName + u"\". " + SystemReason(err));
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int TFileStream::Read(void* Buffer, int Count) {
  if (Count <= 0) return 0;
  auto* p = static_cast<unsigned char*>(Buffer);
  int total = 0;
  while (total < Count) {
    ssize_t n = ::read(FHandle, p + total, static_cast<std::size_t>(Count - total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<int>(n);
  }
  return total;
}

int TFileStream::Write(const void* Buffer, int Count) {
  if (Count <= 0) return 0;
  auto* p = static_cast<const unsigned char*>(Buffer);
  int total = 0;
  while (total < Count) {
    ssize_t n = ::write(FHandle, p + total, static_cast<std::size_t>(Count - total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<int>(n);
  }
  return total;
}

Int64 TFileStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  int whence = Origin == soCurrent ? SEEK_CUR : Origin == soEnd ? SEEK_END : SEEK_SET;
  off_t r = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
  return r < 0 ? -1 : static_cast<Int64>(r);
}

void TFileStream::SetSize(Int64 NewSize) {
  if (NewSize < 0 || ::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
    throw EOSError(u"Cannot set the size of file \"" + FFileName + u"\". " + SystemReason(NewSize < 0 ? EINVAL : errno));
  Seek(NewSize, soBeginning);
}

// ---------------------------------------------------------- TStringStream

TStringStream::TStringStream(const UnicodeString& AString, TEncoding Encoding) : FEncoding(Encoding) {
  WriteString(AString);
  SetPosition(0);
}

TStringStream::TStringStream(const AnsiString& Bytes) {
  WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
  SetPosition(0);
}

UnicodeString TStringStream::DataString() const {
  auto* bytes = static_cast<const char*>(Memory());
  return classes_detail::DecodeText(std::string_view(bytes, static_cast<std::size_t>(StoredSize())), FEncoding);
}

UnicodeString TStringStream::ReadString(int Count) {
  Int64 pos = GetPosition();
  Int64 available = GetSize() - pos;
  if (Count <= 0 || pos < 0 || available <= 0) return UnicodeString();
  Int64 n = std::min<Int64>(Count, available);
  UnicodeString s = classes_detail::DecodeText(
      std::string_view(static_cast<const char*>(Memory()) + pos, static_cast<std::size_t>(n)), FEncoding);
  SetPosition(pos + n);
  return s;
}

void TStringStream::WriteString(const UnicodeString& AString) {
  std::string bytes = classes_detail::EncodeText(AString, FEncoding);
  WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

}  // namespace plat
