#include "foundation/NameList.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <numeric>

#include "foundation/ObjList.h"
#include "platform/system/Exceptions.h"

using namespace plat;

namespace velt {

namespace {

// The 565 primes from 2 to 4,099.
const int Primes[565] = {
    2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43,
    47, 53, 59, 61, 67, 71, 73, 79, 83, 89, 97, 101, 103, 107,
    109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167, 173, 179, 181,
    191, 193, 197, 199, 211, 223, 227, 229, 233, 239, 241, 251, 257, 263,
    269, 271, 277, 281, 283, 293, 307, 311, 313, 317, 331, 337, 347, 349,
    353, 359, 367, 373, 379, 383, 389, 397, 401, 409, 419, 421, 431, 433,
    439, 443, 449, 457, 461, 463, 467, 479, 487, 491, 499, 503, 509, 521,
    523, 541, 547, 557, 563, 569, 571, 577, 587, 593, 599, 601, 607, 613,
    617, 619, 631, 641, 643, 647, 653, 659, 661, 673, 677, 683, 691, 701,
    709, 719, 727, 733, 739, 743, 751, 757, 761, 769, 773, 787, 797, 809,
    811, 821, 823, 827, 829, 839, 853, 857, 859, 863, 877, 881, 883, 887,
    907, 911, 919, 929, 937, 941, 947, 953, 967, 971, 977, 983, 991, 997,
    1009, 1013, 1019, 1021, 1031, 1033, 1039, 1049, 1051, 1061, 1063, 1069, 1087, 1091,
    1093, 1097, 1103, 1109, 1117, 1123, 1129, 1151, 1153, 1163, 1171, 1181, 1187, 1193,
    1201, 1213, 1217, 1223, 1229, 1231, 1237, 1249, 1259, 1277, 1279, 1283, 1289, 1291,
    1297, 1301, 1303, 1307, 1319, 1321, 1327, 1361, 1367, 1373, 1381, 1399, 1409, 1423,
    1427, 1429, 1433, 1439, 1447, 1451, 1453, 1459, 1471, 1481, 1483, 1487, 1489, 1493,
    1499, 1511, 1523, 1531, 1543, 1549, 1553, 1559, 1567, 1571, 1579, 1583, 1597, 1601,
    1607, 1609, 1613, 1619, 1621, 1627, 1637, 1657, 1663, 1667, 1669, 1693, 1697, 1699,
    1709, 1721, 1723, 1733, 1741, 1747, 1753, 1759, 1777, 1783, 1787, 1789, 1801, 1811,
    1823, 1831, 1847, 1861, 1867, 1871, 1873, 1877, 1879, 1889, 1901, 1907, 1913, 1931,
    1933, 1949, 1951, 1973, 1979, 1987, 1993, 1997, 1999, 2003, 2011, 2017, 2027, 2029,
    2039, 2053, 2063, 2069, 2081, 2083, 2087, 2089, 2099, 2111, 2113, 2129, 2131, 2137,
    2141, 2143, 2153, 2161, 2179, 2203, 2207, 2213, 2221, 2237, 2239, 2243, 2251, 2267,
    2269, 2273, 2281, 2287, 2293, 2297, 2309, 2311, 2333, 2339, 2341, 2347, 2351, 2357,
    2371, 2377, 2381, 2383, 2389, 2393, 2399, 2411, 2417, 2423, 2437, 2441, 2447, 2459,
    2467, 2473, 2477, 2503, 2521, 2531, 2539, 2543, 2549, 2551, 2557, 2579, 2591, 2593,
    2609, 2617, 2621, 2633, 2647, 2657, 2659, 2663, 2671, 2677, 2683, 2687, 2689, 2693,
    2699, 2707, 2711, 2713, 2719, 2729, 2731, 2741, 2749, 2753, 2767, 2777, 2789, 2791,
    2797, 2801, 2803, 2819, 2833, 2837, 2843, 2851, 2857, 2861, 2879, 2887, 2897, 2903,
    2909, 2917, 2927, 2939, 2953, 2957, 2963, 2969, 2971, 2999, 3001, 3011, 3019, 3023,
    3037, 3041, 3049, 3061, 3067, 3079, 3083, 3089, 3109, 3119, 3121, 3137, 3163, 3167,
    3169, 3181, 3187, 3191, 3203, 3209, 3217, 3221, 3229, 3251, 3253, 3257, 3259, 3271,
    3299, 3301, 3307, 3313, 3319, 3323, 3329, 3331, 3343, 3347, 3359, 3361, 3371, 3373,
    3389, 3391, 3407, 3413, 3433, 3449, 3457, 3461, 3463, 3467, 3469, 3491, 3499, 3511,
    3517, 3527, 3529, 3533, 3539, 3541, 3547, 3557, 3559, 3571, 3581, 3583, 3593, 3607,
    3613, 3617, 3623, 3631, 3637, 3643, 3659, 3671, 3673, 3677, 3691, 3697, 3701, 3709,
    3719, 3727, 3733, 3739, 3761, 3767, 3769, 3779, 3793, 3797, 3803, 3821, 3823, 3833,
    3847, 3851, 3853, 3863, 3877, 3881, 3889, 3907, 3911, 3917, 3919, 3923, 3929, 3931,
    3943, 3947, 3967, 3989, 4001, 4003, 4007, 4013, 4019, 4021, 4027, 4049, 4051, 4057,
    4073, 4079, 4091, 4093, 4099,
};

constexpr int LargestTablePrime = 4099;
constexpr int TrialDivisionLimit = 16801801;  // 4,099 squared

}  // namespace

int HashKey(const UnicodeString& Name, int Size) {
  std::uint32_t H = 0;
  for (char16_t C : Name) {
    H = (H << 4) + C;
    std::uint32_t G = H & 0xF0000000u;
    if (G != 0) {
      H ^= G >> 24;
      H &= ~G;
    }
  }
  if (Size <= 0)
    return 0;
  return static_cast<int>(H % static_cast<std::uint32_t>(Size));
}

int NextPrime(int N) {
  if (N == 2)
    return 2;
  if (N % 2 == 0)
    ++N;
  if (N <= LargestTablePrime)
    return *std::lower_bound(std::begin(Primes), std::end(Primes), N);
  if (N > TrialDivisionLimit)
    return N;
  for (;;) {
    int Root = static_cast<int>(std::lround(std::sqrt(static_cast<double>(N))));
    bool Composite = false;
    for (int I = 1; I < 565 && Primes[I] <= Root; ++I)
      if (N % Primes[I] == 0) {
        Composite = true;
        break;
      }
    if (!Composite)
      return N;
    N += 2;
  }
}

// ---------------------------------------------------------------- TRecordList

TRecordList::TRecordList(int RecordSize) : FActElemSize(RecordSize) {
  if (RecordSize < 1)
    throw EListError(u"Record size must be positive");
  FElementSize = (RecordSize + 3) & ~3;
  FMaxElemCount = 2147483647 / FElementSize;
}

TRecordList::~TRecordList() { std::free(FArray); }

void* TRecordList::GetItem(int Index) const {
  if (Index < 0 || Index >= FCount)
    return nullptr;
  return Slot(Index);
}

void* TRecordList::First() const { return FArray; }

void* TRecordList::Last() const { return FCount > 0 ? Slot(FCount - 1) : nullptr; }

int TRecordList::Add(const void* Rec) {
  int Result = FCount;
  Insert(FCount, Rec);
  return Result;
}

void TRecordList::Insert(int Index, const void* Rec) {
  if (Rec == nullptr || Index < 0 || Index > FCount)
    return;
  if (FCount == FCapacity) {
    Expand();
    if (FCount == FCapacity)
      throw EListError(FormatListMessage(SListCapacityError, FCapacity + 1));
  }
  if (Index < FCount)
    std::memmove(Slot(Index + 1), Slot(Index), static_cast<size_t>(FCount - Index) * FElementSize);
  std::memset(Slot(Index), 0, FElementSize);
  std::memcpy(Slot(Index), Rec, FActElemSize);
  ++FCount;
  FIsSorted = FCount == 1;
}

void TRecordList::Delete(int Index) {
  if (Index < 0 || Index >= FCount)
    return;
  --FCount;
  if (Index < FCount)
    std::memmove(Slot(Index), Slot(Index + 1), static_cast<size_t>(FCount - Index) * FElementSize);
  if (FCount < 2)
    FIsSorted = true;
}

void TRecordList::Exchange(int Index1, int Index2) {
  if (Index1 < 0 || Index1 >= FCount || Index2 < 0 || Index2 >= FCount)
    return;
  if (Index1 != Index2) {
    unsigned char* A = Slot(Index1);
    unsigned char* B = Slot(Index2);
    for (int I = 0; I < FElementSize; ++I)
      std::swap(A[I], B[I]);
  }
  FIsSorted = false;
}

void TRecordList::Move(int CurIndex, int NewIndex) {
  if (CurIndex < 0 || CurIndex >= FCount || NewIndex < 0 || NewIndex >= FCount || CurIndex == NewIndex)
    return;
  std::unique_ptr<unsigned char[]> Copy(new unsigned char[FElementSize]);
  std::memcpy(Copy.get(), Slot(CurIndex), FElementSize);
  Delete(CurIndex);
  Insert(NewIndex, Copy.get());
  FIsSorted = false;
}

int TRecordList::IndexOf(const void* Key, TRecordCompare Compare) const {
  if (Compare == nullptr)
    return -1;
  if (FIsSorted) {
    int Index;
    return BinarySearch(Key, Compare, Index) ? Index : -1;
  }
  for (int I = 0; I < FCount; ++I)
    if (Compare(Key, Slot(I)) == 0)
      return I;
  return -1;
}

bool TRecordList::BinarySearch(const void* Key, TRecordCompare Compare, int& Index) const {
  int Lo = 0;
  int Hi = FCount - 1;
  while (Lo <= Hi) {
    int Mid = Lo + (Hi - Lo) / 2;
    int C = Compare(Slot(Mid), Key);
    if (C < 0) {
      Lo = Mid + 1;
    } else if (C > 0) {
      Hi = Mid - 1;
    } else {
      Index = Mid;
      return true;
    }
  }
  Index = Lo;
  return false;
}

int TRecordList::InsertSorted(const void* Rec, TRecordCompare Compare) {
  if (!FIsSorted || Rec == nullptr || Compare == nullptr)
    return -1;
  int Index;
  if (BinarySearch(Rec, Compare, Index))
    return Index;
  Insert(Index, Rec);
  FIsSorted = true;
  return Index;
}

int TRecordList::Remove(const void* Key, TRecordCompare Compare) {
  int Result = IndexOf(Key, Compare);
  if (Result >= 0)
    Delete(Result);
  return Result;
}

void TRecordList::Clear() {
  SetCount(0);
  FIsSorted = true;
}

void TRecordList::Expand() {
  if (FCapacity >= FMaxElemCount)
    return;
  long long NewCapacity;
  if (FCapacity == 0)
    NewCapacity = 4;
  else if (FCapacity >= 64)
    NewCapacity = static_cast<long long>(FCapacity) + FCapacity / 4;
  else
    NewCapacity = FCapacity + 16;
  SetCapacity(static_cast<int>(std::min<long long>(NewCapacity, FMaxElemCount)));
}

void TRecordList::SetCapacity(int NewCapacity) {
  if (NewCapacity == FCapacity || NewCapacity > FMaxElemCount || NewCapacity < 0)
    return;
  if (NewCapacity == 0) {
    std::free(FArray);
    FArray = nullptr;
  } else {
    void* P = std::realloc(FArray, static_cast<size_t>(NewCapacity) * FElementSize);
    if (P == nullptr)
      throw std::bad_alloc();
    FArray = static_cast<unsigned char*>(P);
  }
  FCapacity = NewCapacity;
  if (FCount > FCapacity)
    FCount = FCapacity;
}

void TRecordList::SetCount(int NewCount) {
  if (NewCount == FCount || NewCount < 0)
    return;
  if (NewCount > FCapacity) {
    SetCapacity(NewCount);
    if (NewCount > FCapacity)
      return;  // beyond the largest capacity
  }
  if (NewCount > FCount) {
    std::memset(Slot(FCount), 0, static_cast<size_t>(NewCount - FCount) * FElementSize);
    FIsSorted = false;
  }
  FCount = NewCount;
}

// ------------------------------------------------------------------ TNameList

TNameList::TNameList(int Size, THashFunction HashFunc, TFreeProc FreeProc)
    : FDispose(FreeProc), FHashFunc(HashFunc ? HashFunc : HashKey) {
  std::vector<THashSlot> Table(NextPrime(Size));
  SetTable(Table);
}

TNameList::~TNameList() {
  try {
    Clear();
  } catch (...) {
    // A free function that raises must not take the program down here.
  }
}

// The first slot to probe. The hash function's result is brought into the
// table and then spread by a fixed permutation of the slots (multiplication
// by a constant prime to the table size). The hash of typical names (cell
// labels, numbered names) gives runs of neighbouring values; placed as they
// are, such runs merge into long probe chains under linear probing, and the
// cost of a look-up would grow with the number of names. Names with the same
// hash still share their first slot.
int TNameList::Hash(const UnicodeString& Name) const {
  int Size = GetTableSize();
  int I = FHashFunc(Name, Size);
  if (I < 0 || I >= Size) {
    I %= Size;
    if (I < 0)
      I += Size;
  }
  return static_cast<int>(static_cast<std::uint64_t>(I) * FSpread % static_cast<std::uint64_t>(Size));
}

void TNameList::SetTable(std::vector<THashSlot>& Table) {
  FHashList.swap(Table);
  std::uint64_t Size = FHashList.size();
  FSpread = 0x9E3779B97F4A7C15ull % Size;
  if (FSpread == 0 || std::gcd(FSpread, Size) != 1)
    FSpread = 1;
}

namespace {
// A second, independent hash of the name kept in each slot: a probe compares
// it before it compares the names themselves.
std::uint32_t NameCheck(const UnicodeString& Name) {
  std::uint32_t H = 2166136261u;
  for (char16_t C : Name) {
    H ^= C;
    H *= 16777619u;
  }
  return H;
}
}  // namespace

int TNameList::Probe(const UnicodeString& Name, std::uint32_t Check, int& Free) const {
  int Size = GetTableSize();
  int Start = Hash(Name);
  int I = Start;
  Free = -1;
  do {
    const THashSlot& S = FHashList[I];
    if (!S.Used) {
      Free = I;
      return -1;
    }
    if (S.Check == Check && S.Name == Name)
      return I;
    if (++I == Size)
      I = 0;
  } while (I != Start);
  return -1;
}

int TNameList::IndexOf(const UnicodeString& Name, const THashSlot*& Slot) const {
  int Free;
  int I = Probe(Name, NameCheck(Name), Free);
  Slot = I >= 0 ? &FHashList[I] : Free >= 0 ? &FHashList[Free] : nullptr;
  return I;
}

bool TNameList::Find(const UnicodeString& Name, void*& Data) const {
  const THashSlot* Slot;
  if (IndexOf(Name, Slot) >= 0) {
    Data = Slot->Data;
    return true;
  }
  Data = nullptr;
  return false;
}

bool TNameList::Insert(const UnicodeString& Name, void* Data) {
  std::uint32_t Check = NameCheck(Name);
  int Free;
  if (Probe(Name, Check, Free) >= 0)
    return false;
  if (Free < 0) {
    // A table left full by AlterSize grows instead of refusing the name.
    Resize();
    Probe(Name, Check, Free);
  }
  THashSlot* Slot = &FHashList[Free];
  Slot->Name = Name;
  Slot->Data = Data;
  Slot->Check = Check;
  Slot->Used = true;
  ++FCount;
  if (static_cast<long long>(FCount) * 3 > static_cast<long long>(GetTableSize()) * 2)
    Resize();
  return true;
}

bool TNameList::Place(UnicodeString&& Name, void* Data, std::uint32_t Check) {
  int Free;
  Probe(Name, Check, Free);
  if (Free < 0)
    return false;
  THashSlot* Slot = &FHashList[Free];
  Slot->Name = std::move(Name);
  Slot->Data = Data;
  Slot->Check = Check;
  Slot->Used = true;
  ++FCount;
  return true;
}

void TNameList::Delete(const UnicodeString& Name) {
  int Free;
  int I = Probe(Name, NameCheck(Name), Free);
  if (I < 0)
    return;
  THashSlot* Slot = &FHashList[I];
  void* Data = Slot->Data;
  Slot->Name.clear();
  Slot->Data = nullptr;
  Slot->Used = false;
  --FCount;
  // No deletion markers: the rest of the probe run is placed again, so that
  // every entry stays reachable from its hash slot over used slots only.
  int Size = GetTableSize();
  int J = I;
  for (int Step = 1; Step < Size; ++Step) {
    if (++J == Size)
      J = 0;
    THashSlot& S = FHashList[J];
    if (!S.Used)
      break;
    UnicodeString MovedName = std::move(S.Name);
    void* MovedData = S.Data;
    std::uint32_t MovedCheck = S.Check;
    S.Name.clear();
    S.Data = nullptr;
    S.Used = false;
    --FCount;
    Place(std::move(MovedName), MovedData, MovedCheck);  // a slot is free: the one just emptied
  }
  if (FDispose)
    FDispose(Data);
}

void TNameList::Clear() {
  if (FCount == 0)
    return;
  // Emptied in place: the table keeps its slots. The data is freed once the
  // list is empty and consistent; a free function that raises does not stop
  // the others from running.
  std::vector<void*> Data;
  if (FDispose)
    Data.reserve(static_cast<size_t>(FCount));
  for (THashSlot& S : FHashList)
    if (S.Used) {
      if (FDispose)
        Data.push_back(S.Data);
      S.Name = plat::UnicodeString();
      S.Data = nullptr;
      S.Check = 0;
      S.Used = false;
    }
  FCount = 0;
  std::exception_ptr First;
  for (void* D : Data) {
    try {
      FDispose(D);
    } catch (...) {
      if (!First)
        First = std::current_exception();
    }
  }
  if (First)
    std::rethrow_exception(First);
}

void TNameList::AlterSize(int NewSize) {
  if (NewSize < 1 || NewSize < FCount)
    throw EListError(FormatListMessage(SListCapacityError, NewSize));
  std::vector<THashSlot> Old(static_cast<size_t>(NewSize));
  SetTable(Old);
  FCount = 0;
  for (THashSlot& S : Old)
    if (S.Used)
      Place(std::move(S.Name), S.Data, S.Check);
}

void TNameList::Resize() {
  long long Wanted = static_cast<long long>(GetTableSize()) * 2 + 1;
  if (Wanted > 2147483647)
    throw EListError(FormatListMessage(SListCapacityError, GetTableSize()));
  AlterSize(NextPrime(static_cast<int>(Wanted)));
}

}  // namespace velt
