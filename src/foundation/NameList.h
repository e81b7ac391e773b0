#pragma once
// TRecordList: a growable array of fixed-size records stored by value in one
// block. TNameList: a hash table from names to untyped data pointers, with
// open addressing, linear probing and prime table sizes.

#include <cstdint>
#include <vector>

#include "platform/classes/Object.h"
#include "platform/system/UString.h"

namespace velt {

// Chooses the first slot to probe for Name in a table of Size slots. The
// result should lie in 0..Size-1; a value outside is brought into range.
using THashFunction = int (*)(const plat::UnicodeString& Name, int Size);
// Releases the data pointer of an entry that is deleted or cleared.
using TFreeProc = void (*)(void* Data);
// Compares two records: negative, zero or positive.
using TRecordCompare = int (*)(const void* Item1, const void* Item2);

// The ELF hash of the UTF-16 code units of Name (case-sensitive), modulo Size.
int HashKey(const plat::UnicodeString& Name, int Size);

// The table-size rule: the smallest prime >= N (N odd, or N + 1 when N is
// even), for candidates up to 16,801,801; larger candidates are kept as they
// are.
int NextPrime(int N);

class TRecordList : public plat::TObject {
 public:
  // RecordSize must be at least 1; records are stored with a stride of
  // RecordSize rounded up to a multiple of 4.
  explicit TRecordList(int RecordSize);
  ~TRecordList() override;
  TRecordList(const TRecordList&) = delete;
  TRecordList& operator=(const TRecordList&) = delete;

  // nil outside 0..Count-1.
  void* GetItem(int Index) const;
  void* First() const;
  // nil on an empty list.
  void* Last() const;

  int Add(const void* Rec);
  void Insert(int Index, const void* Rec);
  void Delete(int Index);
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  // Calls Compare(Key, record) on an unsorted list and Compare(record, Key)
  // in the binary search of a sorted one.
  int IndexOf(const void* Key, TRecordCompare Compare) const;
  bool BinarySearch(const void* Key, TRecordCompare Compare, int& Index) const;
  // Only on a sorted list; returns -1 and inserts nothing on an unsorted one.
  int InsertSorted(const void* Rec, TRecordCompare Compare);
  int Remove(const void* Key, TRecordCompare Compare);
  void Clear();
  void Expand();
  // Has no effect: the list is kept in order only through InsertSorted.
  void Sort(TRecordCompare Compare) {}

  int GetCapacity() const { return FCapacity; }
  void SetCapacity(int NewCapacity);
  int GetCount() const { return FCount; }
  void SetCount(int NewCount);
  int GetElementSize() const { return FActElemSize; }
  bool GetIsSorted() const { return FIsSorted; }
  int GetMaxCount() const { return FMaxElemCount; }

 private:
  unsigned char* Slot(int Index) const { return FArray + static_cast<size_t>(Index) * FElementSize; }

  int FActElemSize;
  unsigned char* FArray = nullptr;
  int FCount = 0;
  int FCapacity = 0;
  int FElementSize;
  bool FIsSorted = true;
  int FMaxElemCount;
};

// One slot of a name list's table.
struct THashSlot {
  plat::UnicodeString Name;
  void* Data = nullptr;
  std::uint32_t Check = 0;  // a second hash of Name, compared first
  bool Used = false;
};

class TNameList : public plat::TObject {
 public:
  // The table starts with NextPrime(Size) free slots. A nil HashFunc means
  // HashKey; a nil FreeProc frees nothing.
  TNameList(int Size, THashFunction HashFunc = HashKey, TFreeProc FreeProc = nullptr);
  ~TNameList() override;
  TNameList(const TNameList&) = delete;
  TNameList& operator=(const TNameList&) = delete;

  // The slot index of Name and its slot, or -1 and the free slot where Name
  // would go (nil when the table has no free slot). The slot is for reading
  // only, and valid until the list is next changed: a name or check written
  // through it would lose the entry, or others of its probe run.
  int IndexOf(const plat::UnicodeString& Name, const THashSlot*& Slot) const;
  bool Find(const plat::UnicodeString& Name, void*& Data) const;
  // False, and nothing changes, when Name is already present.
  bool Insert(const plat::UnicodeString& Name, void* Data);
  // Frees the entry's data with the free function; nothing when absent.
  void Delete(const plat::UnicodeString& Name);
  // Frees every entry's data; the table size stays.
  void Clear();
  // Moves the entries into a table of exactly NewSize slots without freeing
  // their data. NewSize must be at least Count and at least 1.
  void AlterSize(int NewSize);
  void Resize();

  int GetCount() const { return FCount; }
  int GetTableSize() const { return static_cast<int>(FHashList.size()); }

 private:
  int Hash(const plat::UnicodeString& Name) const;
  // Installs Table as the slot table (the old table is left in Table).
  void SetTable(std::vector<THashSlot>& Table);
  // Stores an entry known to be absent into the first free slot of its probe
  // run; false when the table has no free slot.
  bool Place(plat::UnicodeString&& Name, void* Data, std::uint32_t Check);
  // The index of Name's slot, or -1 with Free set to the first free slot of
  // its probe run (-1 when the table has none).
  int Probe(const plat::UnicodeString& Name, std::uint32_t Check, int& Free) const;

  int FCount = 0;
  TFreeProc FDispose;
  THashFunction FHashFunc;
  std::vector<THashSlot> FHashList;
  std::uint64_t FSpread = 1;
};

}  // namespace velt
