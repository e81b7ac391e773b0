#include "foundation/ObjList.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/system/Exceptions.h"

using namespace plat;

namespace velt {

UnicodeString FormatListMessage(const UnicodeString& Msg, int Data) {
  UnicodeString Result = Msg;
  std::string Digits = std::to_string(Data);
  UnicodeString Number(Digits.begin(), Digits.end());
  auto P = Result.find(u"%d");
  if (P != UnicodeString::npos)
    Result.replace(P, 2, Number);
  return Result;
}

TObjList::~TObjList() {
  std::free(FList);
  FList = nullptr;
}

void TObjList::Error(const UnicodeString& Msg, int Data) {
  throw EListError(FormatListMessage(Msg, Data));
}

bool TObjList::CheckIndex(int Index) {
  if (Index < 0 || Index >= FCount) {
    Error(SListIndexError, Index);
    return false;
  }
  return true;
}

int TObjList::Add(void* Item) {
  if (FCount == FCapacity) {
    Grow();
    if (FCount == FCapacity)
      return -1;  // an overriding Error swallowed a capacity failure
  }
  int Result = FCount;
  FList[Result] = Item;
  ++FCount;
  return Result;
}

void TObjList::Clear() {
  SetCount(0);
  SetCapacity(0);
}

void TObjList::Delete(int Index) {
  if (!CheckIndex(Index))
    return;
  --FCount;
  if (Index < FCount)
    std::memmove(FList + Index, FList + Index + 1, sizeof(void*) * (FCount - Index));
}

void TObjList::Exchange(int Index1, int Index2) {
  if (!CheckIndex(Index1) || !CheckIndex(Index2))
    return;
  void* Item = FList[Index1];
  FList[Index1] = FList[Index2];
  FList[Index2] = Item;
}

TObjList* TObjList::Expand() {
  if (FCount == FCapacity)
    Grow();
  return this;
}

void* TObjList::Extract(void* Item) {
  int I = IndexOf(Item);
  if (I < 0)
    return nullptr;
  FList[I] = nullptr;
  Delete(I);
  return Item;
}

void* TObjList::First() { return Get(0); }

void* TObjList::Last() { return Get(FCount - 1); }

void* TObjList::Get(int Index) {
  if (!CheckIndex(Index))
    return nullptr;
  return FList[Index];
}

void TObjList::Put(int Index, void* Item) {
  if (!CheckIndex(Index))
    return;
  FList[Index] = Item;
}

void TObjList::Grow() {
  int Delta;
  if (FCapacity > 64)
    Delta = FCapacity / 4;
  else if (FCapacity > 8)
    Delta = 16;
  else
    Delta = 4;
  long long Wanted = static_cast<long long>(FCapacity) + Delta;
  if (Wanted > MaxListSize) {
    // Grow as far as the limit allows, then fail at the limit itself.
    Wanted = FCapacity < MaxListSize ? MaxListSize : static_cast<long long>(MaxListSize) + 1;
  }
  SetCapacity(static_cast<int>(Wanted));
}

int TObjList::IndexOf(void* Item) const {
  for (int I = 0; I < FCount; ++I)
    if (FList[I] == Item)
      return I;
  return -1;
}

void TObjList::Insert(int Index, void* Item) {
  if (Index < 0 || Index > FCount) {
    Error(SListIndexError, Index);
    return;
  }
  if (FCount == FCapacity) {
    Grow();
    if (FCount == FCapacity)
      return;
  }
  if (Index < FCount)
    std::memmove(FList + Index + 1, FList + Index, sizeof(void*) * (FCount - Index));
  FList[Index] = Item;
  ++FCount;
}

void TObjList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex)
    return;
  if (NewIndex < 0 || NewIndex >= FCount) {
    Error(SListIndexError, NewIndex);
    return;
  }
  if (!CheckIndex(CurIndex))
    return;
  // Both indices are valid and the count does not change, so the item can be
  // shifted in place; this is what Delete followed by Insert would give.
  void* Item = FList[CurIndex];
  if (CurIndex < NewIndex)
    std::memmove(FList + CurIndex, FList + CurIndex + 1, sizeof(void*) * (NewIndex - CurIndex));
  else
    std::memmove(FList + NewIndex + 1, FList + NewIndex, sizeof(void*) * (CurIndex - NewIndex));
  FList[NewIndex] = Item;
}

void TObjList::Pack() {
  for (int I = FCount - 1; I >= 0; --I)
    if (FList[I] == nullptr)
      Delete(I);
}

int TObjList::Remove(void* Item) {
  int Result = IndexOf(Item);
  if (Result >= 0)
    Delete(Result);
  return Result;
}

void TObjList::SetCapacity(int NewCapacity) {
  if (NewCapacity < FCount || NewCapacity > MaxListSize) {
    Error(SListCapacityError, NewCapacity);
    return;
  }
  if (NewCapacity == FCapacity)
    return;
  if (NewCapacity == 0) {
    std::free(FList);
    FList = nullptr;
  } else {
    void* P = std::realloc(FList, sizeof(void*) * static_cast<size_t>(NewCapacity));
    if (!P)
      throw std::bad_alloc();
    FList = static_cast<void**>(P);
  }
  FCapacity = NewCapacity;
}

void TObjList::SetCount(int NewCount) {
  if (NewCount < 0 || NewCount > MaxListSize) {
    Error(SListCountError, NewCount);
    return;
  }
  if (NewCount > FCapacity) {
    SetCapacity(NewCount);
    if (NewCount > FCapacity)
      return;
  }
  if (NewCount > FCount)
    std::memset(FList + FCount, 0, sizeof(void*) * (NewCount - FCount));
  FCount = NewCount;
}

void TObjList::Sort(TListSortCompare Compare) {
  if (FList != nullptr && FCount > 0 && Compare != nullptr)
    QuickSort(0, FCount - 1, Compare);
}

// Hoare partition around the middle slot's value. The scans stop at the ends
// of the range, so a compare function that contradicts itself can neither
// read outside the list nor recurse for ever; for a consistent one the
// result is the same as without the stops. The smaller part is sorted by
// recursion and the larger one by the loop, which bounds the stack depth.
void TObjList::QuickSort(int L, int R, TListSortCompare Compare) {
  while (L < R) {
    int I = L;
    int J = R;
    void* P = FList[(L + R) >> 1];
    do {
      while (I < R && Compare(FList[I], P) < 0)
        ++I;
      while (J > L && Compare(FList[J], P) > 0)
        --J;
      if (I <= J) {
        if (I != J) {
          void* T = FList[I];
          FList[I] = FList[J];
          FList[J] = T;
        }
        ++I;
        --J;
      }
    } while (I <= J);
    // Now L..J and I..R remain, both smaller than L..R.
    if (J - L < R - I) {
      if (L < J)
        QuickSort(L, J, Compare);
      L = I;
    } else {
      if (I < R)
        QuickSort(I, R, Compare);
      R = J;
    }
  }
}

}  // namespace velt
