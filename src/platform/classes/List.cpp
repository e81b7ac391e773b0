/*
 * Keeps untyped pointers in a vector whose size is the capacity, with FCount telling how many
 * leading slots are in use. Adding makes room through Grow and SetCapacity, while Remove, Extract,
 * Pack and a shrinking SetCount go through Delete. The slots are changed before Notify is called,
 * so an override sees the list already updated; nil pointers are not announced.
 */
#include "platform/classes/List.h"

#include <algorithm>

#include "platform/classes/Internal.h"

namespace plat {

namespace {
constexpr const char16_t* SListIndexError = u"List index out of bounds";
constexpr const char16_t* SListCapacityError = u"List capacity out of bounds";
constexpr const char16_t* SListCountError = u"List count out of bounds";
}  // namespace

TList::~TList() {
  // A descendant's Notify is no longer reachable here; the base list only
  // drops its slots.
  FList.clear();
}

void TList::Error(const char16_t* Msg, int Data) { throw EListError(classes_detail::WithValue(Msg, Data)); }

int TList::Add(void* Item) {
  if (FCount == FCapacity) Grow();
  int index = FCount;
  FList[static_cast<std::size_t>(index)] = Item;
  ++FCount;
  if (Item != nullptr) Notify(Item, lnAdded);
  return index;
}

void TList::Insert(int Index, void* Item) {
  if (Index < 0 || Index > FCount) Error(SListIndexError, Index);
  if (FCount == FCapacity) Grow();
  // Shifts from the end backwards because the ranges overlap; Grow has ensured a slot at FCount.
  // With Index equal to FCount nothing moves and the item is appended.
  std::copy_backward(FList.begin() + Index, FList.begin() + FCount, FList.begin() + FCount + 1);
  FList[static_cast<std::size_t>(Index)] = Item;
  ++FCount;
  if (Item != nullptr) Notify(Item, lnAdded);
}

void TList::Delete(int Index) {
  if (Index < 0 || Index >= FCount) Error(SListIndexError, Index);
  void* item = FList[static_cast<std::size_t>(Index)];
  --FCount;
  // FCount is already one lower, so FCount + 1 is the old end: deleting slot 1 of 4 moves slots 2
  // and 3 down, then slot 3 is cleared.
  std::copy(FList.begin() + Index + 1, FList.begin() + FCount + 1, FList.begin() + Index);
  FList[static_cast<std::size_t>(FCount)] = nullptr;
  if (item != nullptr) Notify(item, lnDeleted);
}

int TList::Remove(void* Item) {
  int index = IndexOf(Item);
  if (index >= 0) Delete(index);
  return index;
}

void* TList::Extract(void* Item) {
  int index = IndexOf(Item);
  if (index < 0) return nullptr;
  // Emptying the slot first keeps Delete from reporting lnDeleted, so a descendant hears only
  // lnExtracted.
  FList[static_cast<std::size_t>(index)] = nullptr;
  Delete(index);
  if (Item != nullptr) Notify(Item, lnExtracted);
  return Item;
}

int TList::IndexOf(void* Item) const {
  for (int i = 0; i < FCount; ++i)
    if (FList[static_cast<std::size_t>(i)] == Item) return i;
  return -1;
}

void* TList::Get(int Index) const {
  if (Index < 0 || Index >= FCount) Error(SListIndexError, Index);
  return FList[static_cast<std::size_t>(Index)];
}

void TList::Put(int Index, void* Item) {
  if (Index < 0 || Index >= FCount) Error(SListIndexError, Index);
  void* old = FList[static_cast<std::size_t>(Index)];
  // Storing the same pointer again must not report it deleted, since an owning descendant might
  // free what stays in the list.
  if (old == Item) return;
  FList[static_cast<std::size_t>(Index)] = Item;
  if (old != nullptr) Notify(old, lnDeleted);
  if (Item != nullptr) Notify(Item, lnAdded);
}

void TList::Exchange(int Index1, int Index2) {
  if (Index1 < 0 || Index1 >= FCount) Error(SListIndexError, Index1);
  if (Index2 < 0 || Index2 >= FCount) Error(SListIndexError, Index2);
  std::swap(FList[static_cast<std::size_t>(Index1)], FList[static_cast<std::size_t>(Index2)]);
}

void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (NewIndex < 0 || NewIndex >= FCount) Error(SListIndexError, NewIndex);
  if (CurIndex < 0 || CurIndex >= FCount) Error(SListIndexError, CurIndex);
  void* item = FList[static_cast<std::size_t>(CurIndex)];
  // Move(1, 3) on A B C D copies C and D down and puts B in slot 3: A C D B.
  if (CurIndex < NewIndex)
    std::copy(FList.begin() + CurIndex + 1, FList.begin() + NewIndex + 1, FList.begin() + CurIndex);
  else
    std::copy_backward(FList.begin() + NewIndex, FList.begin() + CurIndex, FList.begin() + CurIndex + 1);
  FList[static_cast<std::size_t>(NewIndex)] = item;
}

TList* TList::Expand() {
  if (FCount == FCapacity) Grow();
  return this;
}

void TList::Pack() {
  // Runs downwards so that a deletion shifts only slots already checked.
  for (int i = FCount - 1; i >= 0; --i)
    if (FList[static_cast<std::size_t>(i)] == nullptr) Delete(i);
}

void TList::Sort(const TListSortCompare& Compare) {
  if (FCount < 2 || !Compare) return;
  classes_detail::QuickSortIndexes(
      0, FCount - 1,
      [&](int i, int j) { return Compare(FList[static_cast<std::size_t>(i)], FList[static_cast<std::size_t>(j)]); },
      [&](int i, int j) { std::swap(FList[static_cast<std::size_t>(i)], FList[static_cast<std::size_t>(j)]); });
}

void TList::Clear() {
  // The count must reach 0 first, as SetCapacity refuses a capacity below it.
  SetCount(0);
  SetCapacity(0);
}

void TList::SetCount(int NewCount) {
  if (NewCount < 0 || NewCount >= MaxListSize) Error(SListCountError, NewCount);
  if (NewCount > FCapacity) SetCapacity(NewCount);
  if (NewCount > FCount) {
    std::fill(FList.begin() + FCount, FList.begin() + NewCount, nullptr);
    FCount = NewCount;
  } else {
    // From the tail, so Delete has nothing to shift.
    for (int i = FCount - 1; i >= NewCount; --i) Delete(i);
  }
}

void TList::SetCapacity(int NewCapacity) {
  if (NewCapacity < FCount || NewCapacity >= MaxListSize) Error(SListCapacityError, NewCapacity);
  if (NewCapacity == FCapacity) return;
  if (NewCapacity == 0) {
    // Swapping with an empty vector gives the buffer back, which clear() would not.
    std::vector<void*>().swap(FList);
  } else {
    FList.resize(static_cast<std::size_t>(NewCapacity), nullptr);
    if (NewCapacity < FCapacity) FList.shrink_to_fit();
  }
  FCapacity = NewCapacity;
}

void TList::Grow() {
  // From empty the capacity runs 4, 8, 12, 28, 44, 60, 76, 95.
  int delta = FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
  SetCapacity(FCapacity + delta);
}

void TList::Notify(void*, TListNotification) {}

}  // namespace plat
