#pragma once
// TList: a growable array of untyped pointers. The list never owns what it
// holds; descendants that do (or that want to hear of additions and
// removals) override Notify.
//
// Index errors raise EListError "List index out of bounds (%d)"; a capacity
// below the count or from 0x8000000 up raises "List capacity out of bounds
// (%d)", a negative or too large count "List count out of bounds (%d)". The
// list is unchanged when an error is raised.

#include <functional>
#include <vector>

#include "platform/classes/Object.h"

namespace plat {

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

// Negative, 0 or positive as Item1 sorts before, with or after Item2.
using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

class TList : public TObject {
 public:
  static constexpr int MaxListSize = 0x8000000;

  TList() = default;
  ~TList() override;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;

  int Add(void* Item);
  void Insert(int Index, void* Item);
  void Delete(int Index);
  // Deletes the first slot holding Item; returns its index, or -1.
  int Remove(void* Item);
  // Takes Item out of the list (lnExtracted); returns it, or nil when absent.
  void* Extract(void* Item);
  int IndexOf(void* Item) const;

  void* Get(int Index) const;
  void* Items(int Index) const { return Get(Index); }
  void Put(int Index, void* Item);
  void* First() const { return Get(0); }
  void* Last() const { return Get(FCount - 1); }

  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  TList* Expand();
  // Deletes every nil slot, keeping the order of the others.
  void Pack();
  // Quick sort (not stable); nothing for an empty list.
  void Sort(const TListSortCompare& Compare);
  // Empties the list and releases the slot array.
  virtual void Clear();

  int GetCount() const { return FCount; }
  // A larger count adds nil slots; a smaller one deletes the tail.
  void SetCount(int NewCount);
  int GetCapacity() const { return FCapacity; }
  int Capacity() const { return FCapacity; }
  void SetCapacity(int NewCapacity);
  // The slot array (nil while the capacity is 0).
  void* const* List() const { return FCapacity == 0 ? nullptr : FList.data(); }

 protected:
  // Grows the capacity: by a quarter above 64 slots, by 16 above 8, else by 4.
  virtual void Grow();
  // Told of every non-nil pointer added to, deleted from or extracted from
  // the list.
  virtual void Notify(void* Ptr, TListNotification Action);
  [[noreturn]] static void Error(const char16_t* Msg, int Data);

 private:
  std::vector<void*> FList;  // FCapacity slots
  int FCount = 0;
  int FCapacity = 0;
};

}  // namespace plat
