#pragma once
// TObjList: a growable array of untyped pointers. The list never owns what it
// holds: no operation frees the objects behind its pointers, so every user
// frees its items itself before it removes or clears them.

#include "platform/classes/Object.h"
#include "platform/system/UString.h"

namespace velt {

// The runtime library's list messages; each takes the offending value.
inline constexpr const char16_t* SListIndexError = u"List index out of bounds (%d)";
inline constexpr const char16_t* SListCapacityError = u"List capacity out of bounds (%d)";
inline constexpr const char16_t* SListCountError = u"List count out of bounds (%d)";

// The largest number of slots a list may hold (exclusive bound 0x8000000).
inline constexpr int MaxListSize = 0x8000000 - 1;

// Returns a negative number, zero or a positive number as Item1 sorts before,
// equal to or after Item2.
using TListSortCompare = int (*)(void* Item1, void* Item2);

class TObjList : public plat::TObject {
 public:
  TObjList() = default;
  ~TObjList() override;
  TObjList(const TObjList&) = delete;
  TObjList& operator=(const TObjList&) = delete;

  int Add(void* Item);
  virtual void Clear();
  void Delete(int Index);
  void Exchange(int Index1, int Index2);
  TObjList* Expand();
  void* Extract(void* Item);
  void* First();
  int IndexOf(void* Item) const;
  void Insert(int Index, void* Item);
  void* Last();
  void Move(int CurIndex, int NewIndex);
  void Pack();
  int Remove(void* Item);
  void Sort(TListSortCompare Compare);

  int GetCount() const { return FCount; }
  void SetCount(int NewCount);
  int GetCapacity() const { return FCapacity; }
  void SetCapacity(int NewCapacity);
  void** GetList() const { return FList; }
  const plat::UnicodeString& GetName() const { return FName; }
  void SetName(const plat::UnicodeString& Value) { FName = Value; }

  void* Get(int Index);
  void Put(int Index, void* Item);
  void* operator[](int Index) { return Get(Index); }

  // Raises EListError with Msg as a format and Data as its one argument.
  // A subclass may report differently; when its Error returns, the failed
  // operation leaves the list unchanged and returns a neutral result.
  virtual void Error(const plat::UnicodeString& Msg, int Data);

 protected:
  virtual void Grow();

 private:
  bool CheckIndex(int Index);
  void QuickSort(int L, int R, TListSortCompare Compare);

  void** FList = nullptr;
  int FCount = 0;
  int FCapacity = 0;
  plat::UnicodeString FName;
};

// Formats a list message: the first "%d" in Msg is replaced by Data.
plat::UnicodeString FormatListMessage(const plat::UnicodeString& Msg, int Data);

}  // namespace velt
