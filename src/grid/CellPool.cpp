// The cell objects' pool: 2 MB blocks aligned to their size, each with its
// own free list, so that the block of any object is found from its address.

#include "grid/CellPool.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VELT_CELL_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELT_CELL_POOL_OFF 1
#endif
#endif

namespace velt::cell_pool {

#ifdef VELT_CELL_POOL_OFF

void* Allocate(std::size_t Size) { return ::operator new(Size); }
void Release(void* P, std::size_t) noexcept { ::operator delete(P); }
bool Active() { return false; }
std::size_t BlocksHeld() { return 0; }

#else

namespace {

constexpr std::size_t BlockSize = std::size_t{2} << 20;
// Slots are multiples of this; requests above the largest go to the heap.
constexpr std::size_t Granule = 16;
constexpr std::size_t LargestSlot = 512;
constexpr std::size_t Classes = LargestSlot / Granule;

struct TFree {
  TFree* Next;
};

// The head of a block; its slots follow, from the first granule-aligned
// address after it.
struct TBlock {
  TBlock* Prev = nullptr;  // the class's blocks with a free slot
  TBlock* Next = nullptr;
  TFree* Free = nullptr;   // slots given back
  char* Fresh = nullptr;   // slots never given out: from here to End
  char* End = nullptr;
  std::size_t Live = 0;
  std::size_t Class = 0;
  bool Listed = false;
};

constexpr std::size_t HeadSize = (sizeof(TBlock) + Granule - 1) / Granule * Granule;

struct TClass {
  TBlock* Open = nullptr;  // blocks with a free slot
  TBlock* Spare = nullptr;  // one block with no object, kept
};

std::mutex Lock;
TClass Pools[Classes + 1];
std::size_t Held = 0;

// A fresh block aligned to its size: mapped twice as large, the ends trimmed.
void* MapBlock() {
  void* P = ::mmap(nullptr, 2 * BlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (P == MAP_FAILED) throw std::bad_alloc();
  auto Start = reinterpret_cast<std::uintptr_t>(P);
  auto Aligned = (Start + BlockSize - 1) & ~(BlockSize - 1);
  if (Aligned > Start) ::munmap(P, Aligned - Start);
  const std::uintptr_t Tail = Aligned + BlockSize, End = Start + 2 * BlockSize;
  if (End > Tail) ::munmap(reinterpret_cast<void*>(Tail), End - Tail);
#ifdef MADV_HUGEPAGE
  ::madvise(reinterpret_cast<void*>(Aligned), BlockSize, MADV_HUGEPAGE);
#endif
  ++Held;
  return reinterpret_cast<void*>(Aligned);
}

void Unlist(TClass& C, TBlock* B) {
  if (B->Prev)
    B->Prev->Next = B->Next;
  else
    C.Open = B->Next;
  if (B->Next) B->Next->Prev = B->Prev;
  B->Prev = B->Next = nullptr;
  B->Listed = false;
}

void List(TClass& C, TBlock* B) {
  B->Prev = nullptr;
  B->Next = C.Open;
  if (C.Open) C.Open->Prev = B;
  C.Open = B;
  B->Listed = true;
}

TBlock* NewBlock(std::size_t Class) {
  TClass& C = Pools[Class];
  TBlock* B;
  if (C.Spare) {
    B = C.Spare;
    C.Spare = nullptr;
  } else {
    char* Base = static_cast<char*>(MapBlock());
    B = new (Base) TBlock;
    B->Class = Class;
    B->Fresh = Base + HeadSize;
    const std::size_t Slot = Class * Granule;
    B->End = B->Fresh + (BlockSize - HeadSize) / Slot * Slot;
  }
  List(C, B);
  return B;
}

}  // namespace

void* Allocate(std::size_t Size) {
  if (Size == 0) Size = 1;
  if (Size > LargestSlot) return ::operator new(Size);
  const std::size_t Class = (Size + Granule - 1) / Granule;
  std::lock_guard<std::mutex> Guard(Lock);
  TClass& C = Pools[Class];
  TBlock* B = C.Open ? C.Open : NewBlock(Class);
  void* P;
  if (B->Free) {
    P = B->Free;
    B->Free = B->Free->Next;
  } else {
    P = B->Fresh;
    B->Fresh += Class * Granule;
  }
  ++B->Live;
  if (!B->Free && B->Fresh == B->End) Unlist(C, B);
  return P;
}

void Release(void* P, std::size_t Size) noexcept {
  if (!P) return;
  if (Size == 0) Size = 1;
  if (Size > LargestSlot) return ::operator delete(P);
  auto* B = reinterpret_cast<TBlock*>(reinterpret_cast<std::uintptr_t>(P) & ~(BlockSize - 1));
  std::lock_guard<std::mutex> Guard(Lock);
  TClass& C = Pools[B->Class];
  auto* F = static_cast<TFree*>(P);
  F->Next = B->Free;
  B->Free = F;
  --B->Live;
  if (B->Live == 0) {
    if (B->Listed) Unlist(C, B);
    if (!C.Spare) {
      // Kept whole for the next objects: its slots start over, fresh.
      B->Free = nullptr;
      B->Fresh = reinterpret_cast<char*>(B) + HeadSize;
      C.Spare = B;
    } else {
      ::munmap(B, BlockSize);
      --Held;
    }
    return;
  }
  if (!B->Listed) List(C, B);
}

bool Active() { return true; }

std::size_t BlocksHeld() {
  std::lock_guard<std::mutex> Guard(Lock);
  return Held;
}

#endif

}  // namespace velt::cell_pool
