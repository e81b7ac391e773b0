/*
 * Pins down two containers: a hash table from names to data pointers, and an array that copies in
 * records of a fixed size. The hash table's tests use made-up pointers and swap in hash functions
 * that collide or leave the table's range, which exposes probing, growth and deletion. Frees are
 * logged in one global vector, so a test that counts them empties it before it builds its list.
 * The record tests follow the sorted flag, which decides whether a search may be binary.
 */
#include "foundation/NameList.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/system/Exceptions.h"

using namespace velt;
using plat::UnicodeString;

namespace {

// Makes distinct pointers that must not be dereferenced. P(0) would be null, which a failed Find
// also yields, so the tests number their data from 1.
void* P(std::uintptr_t n) { return reinterpret_cast<void*>(n * 16); }

UnicodeString Name(const std::string& s) { return UnicodeString(s.begin(), s.end()); }

std::vector<void*> Freed;
void RecordFree(void* Data) { Freed.push_back(Data); }

// Every name lands on slot 0: all entries share one probe run.
int CollideAll(const UnicodeString&, int) { return 0; }
// A careless user hash that returns whatever it likes.
int Garbage(const UnicodeString& Name, int) { return Name.empty() ? -7 : 1000000 + static_cast<int>(Name.size()); }

}  // namespace

// Each code unit shifts the hash by four bits and is added, so "AB" gives 65 x 16 + 66 = 1106. The
// table size then reduces the result: 144632490 mod 10007 = 1319 links the two ABCDEFGHIJ rows.
TEST(NameListTest, HashKeyIsTheElfHash) {
  struct {
    const char16_t* name;
    int size, want;
  } cases[] = {
      {u"", 101, 0},
      {u"A", 1000, 65},
      {u"AB", 100000, 65 * 16 + 66},
      {u"Name123", 100000000, 75727875},
      {u"ABCDEFGHIJ", 1000000000, 144632490},  // the top nibble folds back
      {u"ABCDEFGHIJ", 10007, 1319},
      {u"单元格名称", 10007, 4093},  // UTF-16 code units, not bytes
  };
  for (auto& c : cases)
    EXPECT_EQ(HashKey(c.name, c.size), c.want) << plat::UnicodeToUtf8(c.name);
  EXPECT_NE(HashKey(u"a1", 1000003), HashKey(u"A1", 1000003));
}

namespace {
bool IsPrime(long long n) {
  if (n < 2) return false;
  for (long long d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}
}  // namespace

// Numbers below 2 give 2, and a prime such as 4099 is its own answer. For 203 the odd numbers 203,
// 205, 207 and 209 are all composite (209 is 11 x 19), which leaves 211.
TEST(NameListTest, NextPrimeFollowsTheTableSizeRule) {
  struct {
    int n, want;
  } cases[] = {{-5, 2},         {0, 2},         {1, 2},          {2, 2},
               {3, 3},          {4, 5},         {100, 101},      {203, 211},
               {1000, 1009},    {2019, 2027},   {4096, 4099},    {4099, 4099},
               {4100, 4111},    {10000, 10007}, {30000, 30011},  {16801802, 16801803},
               {2147483646, 2147483647}};
  for (auto& c : cases)
    EXPECT_EQ(NextPrime(c.n), c.want) << c.n;
  // Up to 4,099 squared the result is the smallest prime not below the
  // (odd) candidate.
  for (int n : {4101, 9999, 65536, 1000000, 1500000, 4099 * 4099 - 2}) {
    int p = NextPrime(n);
    EXPECT_TRUE(IsPrime(p)) << n;
    for (int q = n | 1; q < p; q += 2)
      EXPECT_FALSE(IsPrime(q)) << q;
  }
}

TEST(NameListTest, InsertFindAndGrowth) {
  // The requested 100 is raised to the prime 101. The table grows once count x 3 exceeds size x 2:
  // 67 names give 201 against 202 and still fit, and the 68th goes over.
  TNameList L(100);
  EXPECT_EQ(L.GetTableSize(), 101);
  for (int i = 1; i <= 67; ++i)
    ASSERT_TRUE(L.Insert(Name("A" + std::to_string(i)), P(i)));
  EXPECT_EQ(L.GetTableSize(), 101);
  ASSERT_TRUE(L.Insert(u"A68", P(68)));  // 68 x 3 > 202
  EXPECT_EQ(L.GetTableSize(), 211);
  EXPECT_EQ(L.GetCount(), 68);
  for (int i = 1; i <= 68; ++i) {
    void* d;
    ASSERT_TRUE(L.Find(Name("A" + std::to_string(i)), d));
    EXPECT_EQ(d, P(i));
  }
  // d starts non-null to prove that a failed Find resets it.
  void* d = P(1);
  EXPECT_FALSE(L.Find(u"a1", d));  // case counts
  EXPECT_EQ(d, nullptr);

  const THashSlot* Slot = nullptr;
  // On a miss the index is -1 but the slot pointer is still set, so a caller has to test the index
  // and not the pointer.
  int I = L.IndexOf(u"A5", Slot);
  ASSERT_GE(I, 0);
  EXPECT_EQ(Slot->Data, P(5));
  EXPECT_EQ(Slot->Name, u"A5");
  EXPECT_EQ(L.IndexOf(u"nope", Slot), -1);
  ASSERT_NE(Slot, nullptr);
  EXPECT_FALSE(Slot->Used);  // where the name would go
}

TEST(NameListTest, CellLikeNamesSpreadOverTheTable) {
  // The hashes of the names A1..J1000 come in runs of neighbouring values;
  // the table spreads them over its slots, so no long run of used slots
  // forms and a look-up stays a few probes.
  TNameList L(16);
  std::vector<plat::UnicodeString> names;
  for (char col = 'A'; col <= 'J'; ++col)
    for (int row = 1; row <= 1000; ++row) names.push_back(Name(std::string(1, col) + std::to_string(row)));
  for (std::size_t i = 0; i < names.size(); ++i) ASSERT_TRUE(L.Insert(names[i], P(int(i) + 1)));
  std::vector<bool> used(static_cast<std::size_t>(L.GetTableSize()));
  for (const auto& n : names) {
    const THashSlot* slot = nullptr;
    int i = L.IndexOf(n, slot);
    ASSERT_GE(i, 0);
    used[static_cast<std::size_t>(i)] = true;
  }
  int longest = 0, run = 0;
  for (bool u : used) {
    run = u ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LT(longest, 40) << "table of " << L.GetTableSize() << ", longest run " << longest;
}

TEST(NameListTest, DuplicateNameIsRefusedAndKeepsTheFirstData) {
  Freed.clear();
  TNameList L(10, HashKey, RecordFree);
  EXPECT_TRUE(L.Insert(u"Total", P(1)));
  // The refused pointer P(2) is not freed, as the empty log below shows, so it stays with the
  // caller.
  EXPECT_FALSE(L.Insert(u"Total", P(2)));
  EXPECT_TRUE(L.Insert(u"total", P(3)));
  void* d;
  ASSERT_TRUE(L.Find(u"Total", d));
  EXPECT_EQ(d, P(1));
  EXPECT_EQ(L.GetCount(), 2);
  EXPECT_TRUE(Freed.empty());
}

// A look-up stops at a free slot, so a deletion that merely emptied its slot would cut off the
// entries behind it. CollideAll puts all 30 names in one run; 0, 13 and 29 take out its first, a
// middle and its last entry, and 5 then removes one from the repaired run.
TEST(NameListTest, DeleteKeepsEveryOtherEntryOfTheProbeRunReachable) {
  for (THashFunction hash : {CollideAll, HashKey}) {
    Freed.clear();
    TNameList L(50, hash, RecordFree);
    for (int i = 0; i < 30; ++i)
      L.Insert(Name("N" + std::to_string(i)), P(i + 1));
    L.Delete(u"absent");
    EXPECT_TRUE(Freed.empty());
    EXPECT_EQ(L.GetCount(), 30);
    for (int i : {0, 13, 29, 5}) {
      L.Delete(Name("N" + std::to_string(i)));
      EXPECT_EQ(Freed.back(), P(i + 1));
    }
    EXPECT_EQ(Freed.size(), 4u);
    EXPECT_EQ(L.GetCount(), 26);
    for (int i = 0; i < 30; ++i) {
      void* d;
      bool deleted = i == 0 || i == 13 || i == 29 || i == 5;
      EXPECT_EQ(L.Find(Name("N" + std::to_string(i)), d), !deleted) << i;
      if (!deleted) {
        EXPECT_EQ(d, P(i + 1));
      }
    }
  }
}

TEST(NameListTest, RandomOperationsAgreeWithAMap) {
  // Wrapping probe runs, deletion repairs and growth together.
  std::mt19937 rng(7);
  for (THashFunction hash : {HashKey, CollideAll, Garbage}) {
    TNameList L(5, hash);
    std::map<UnicodeString, void*> ref;
    for (int step = 0; step < 3000; ++step) {
      UnicodeString n = Name("k" + std::to_string(rng() % 200));
      if (rng() % 3 == 0) {
        L.Delete(n);
        ref.erase(n);
      } else {
        void* d = P(step + 1);
        EXPECT_EQ(L.Insert(n, d), ref.emplace(n, d).second);
      }
      ASSERT_EQ(L.GetCount(), static_cast<int>(ref.size()));
      ASSERT_LE(L.GetCount() * 3, L.GetTableSize() * 2);
    }
    for (int k = 0; k < 200; ++k) {
      UnicodeString n = Name("k" + std::to_string(k));
      void* d;
      bool found = L.Find(n, d);
      auto it = ref.find(n);
      ASSERT_EQ(found, it != ref.end()) << k;
      if (found) {
        EXPECT_EQ(d, it->second);
      }
    }
  }
}

TEST(NameListTest, OutOfRangeHashResultsAreBroughtIntoTheTable) {
  // Garbage gives -7 for the empty name and 1000003 for "abc", both outside a table this small, so
  // the list has to reduce the result before it indexes with it.
  TNameList L(3, Garbage);
  EXPECT_TRUE(L.Insert(u"", P(1)));
  EXPECT_TRUE(L.Insert(u"abc", P(2)));
  void* d;
  EXPECT_TRUE(L.Find(u"", d));
  EXPECT_EQ(d, P(1));
  EXPECT_TRUE(L.Find(u"abc", d));
  EXPECT_EQ(d, P(2));
}

TEST(NameListTest, ClearFreesEachEntryOnceAndKeepsTheTableSize) {
  Freed.clear();
  {
    TNameList L(100, nullptr, RecordFree);  // nil hash function: HashKey
    for (int i = 1; i <= 80; ++i)
      L.Insert(Name("Name" + std::to_string(i)), P(i));
    // Taken after 80 inserts, when 80 x 3 = 240 has pushed the table past 101 slots: Clear keeps
    // the grown size, not the initial one.
    int size = L.GetTableSize();
    L.Clear();
    EXPECT_EQ(L.GetCount(), 0);
    EXPECT_EQ(L.GetTableSize(), size);
    EXPECT_EQ(Freed.size(), 80u);
    void* d;
    EXPECT_FALSE(L.Find(u"Name1", d));
    L.Insert(u"again", P(99));
  }
  // The destructor frees what is left.
  EXPECT_EQ(Freed.size(), 81u);
  EXPECT_EQ(Freed.back(), P(99));
}

// Clearing empties the table where it is: every probe run is free again
// (names that shared one run come back and are found), a free function that
// looks at the list sees it empty, and clearing again frees nothing twice.
TEST(NameListTest, ClearEmptiesEveryProbeRunInPlace) {
  // A lambda without captures can still reach static variables, which is how the free function
  // sees the list that is calling it.
  static TNameList* Seen = nullptr;
  static std::vector<int> CountsSeen;
  Freed.clear();
  CountsSeen.clear();
  TNameList L(50, CollideAll, [](void* Data) {
    Freed.push_back(Data);
    void* D;
    // An emptied list contributes 0. A stale a1 would add 1000, which tells it apart from a wrong
    // count.
    CountsSeen.push_back(Seen->GetCount() + (Seen->Find(u"a1", D) ? 1000 : 0));
  });
  Seen = &L;
  for (int Round = 0; Round < 3; ++Round) {
    for (int i = 1; i <= 40; ++i)
      ASSERT_TRUE(L.Insert(Name((Round % 2 ? "b" : "a") + std::to_string(i)), P(i)));
    L.Clear();
    L.Clear();
  }
  EXPECT_EQ(Freed.size(), 120u);
  EXPECT_EQ(CountsSeen, std::vector<int>(120, 0));
  const int Size = L.GetTableSize();
  for (int i = 1; i <= Size; ++i)  // the whole table, in one run
    ASSERT_TRUE(L.Insert(Name("c" + std::to_string(i)), P(i))) << i;
  void* D;
  for (int i = 1; i <= Size; ++i) {
    ASSERT_TRUE(L.Find(Name("c" + std::to_string(i)), D));
    EXPECT_EQ(D, P(i));
  }
  EXPECT_FALSE(L.Find(u"a1", D));
  // The list must be empty before Seen is reset: the destructor frees what remains, and the free
  // function would then go through a null Seen.
  L.Clear();
  Seen = nullptr;
}

TEST(NameListTest, AlterSizeMovesEntriesWithoutFreeingThem) {
  Freed.clear();
  TNameList L(10, HashKey, RecordFree);
  for (int i = 1; i <= 5; ++i)
    L.Insert(Name("c" + std::to_string(i)), P(i));
  // Five entries in five slots go beyond the two-thirds rule, which Insert keeps and AlterSize
  // does not.
  L.AlterSize(5);  // exactly full
  EXPECT_EQ(L.GetTableSize(), 5);
  EXPECT_EQ(L.GetCount(), 5);
  EXPECT_TRUE(Freed.empty());
  void* d;
  // With no free slot to stop at, the search has to end after one trip round the table.
  EXPECT_FALSE(L.Find(u"missing", d));  // a full table still answers
  EXPECT_TRUE(L.Insert(u"c6", P(6)));   // and grows instead of refusing
  EXPECT_GT(L.GetTableSize(), 6);
  for (int i = 1; i <= 6; ++i)
    EXPECT_TRUE(L.Find(Name("c" + std::to_string(i)), d)) << i;
  EXPECT_THROW(L.AlterSize(3), plat::EListError);  // would drop entries
  EXPECT_THROW(L.AlterSize(0), plat::EListError);
  EXPECT_EQ(L.GetCount(), 6);
}

namespace {
struct Rec9 {
  char bytes[9];
};
// The first byte alone decides, so the searches can pass a one-letter string as the key. Bytes are
// read as unsigned, and their difference lies between -255 and 255.
int CompareFirstByte(const void* a, const void* b) {
  return static_cast<const unsigned char*>(a)[0] - static_cast<const unsigned char*>(b)[0];
}
Rec9 R(char c) {
  Rec9 r;
  std::memset(r.bytes, c, sizeof r.bytes);
  return r;
}
char At(TRecordList& L, int i) { return static_cast<char*>(L.GetItem(i))[0]; }
}  // namespace

TEST(RecordListTest, StrideAndCopySize) {
  TRecordList L(9);
  EXPECT_EQ(L.GetElementSize(), 9);
  EXPECT_EQ(L.GetMaxCount(), 2147483647 / 12);
  Rec9 a = R('a'), b = R('b');
  L.Add(&a);
  L.Add(&b);
  auto* base = static_cast<char*>(L.First());
  EXPECT_EQ(static_cast<char*>(L.GetItem(1)) - base, 12);
  EXPECT_EQ(std::memcmp(L.GetItem(1), &b, 9), 0);
  EXPECT_EQ(L.Last(), L.GetItem(1));
  EXPECT_EQ(L.GetItem(2), nullptr);
  EXPECT_EQ(L.GetItem(-1), nullptr);
  EXPECT_THROW(TRecordList(0), plat::EListError);
}

TEST(RecordListTest, SortedFlagAndBinarySearch) {
  TRecordList L(9);
  EXPECT_TRUE(L.GetIsSorted());
  // The odd start value proves that a failed search still writes idx, to the place where the key
  // would be inserted.
  int idx = -5;
  EXPECT_FALSE(L.BinarySearch("x", CompareFirstByte, idx));
  EXPECT_EQ(idx, 0);
  EXPECT_EQ(L.Last(), nullptr);

  for (char c : std::string("mdxa")) {
    Rec9 r = R(c);
    EXPECT_GE(L.InsertSorted(&r, CompareFirstByte), 0);
  }
  Rec9 dup = R('d');
  EXPECT_EQ(L.InsertSorted(&dup, CompareFirstByte), 1);
  EXPECT_EQ(L.GetCount(), 4);
  EXPECT_TRUE(L.GetIsSorted());
  std::string order;
  for (int i = 0; i < L.GetCount(); ++i)
    order += At(L, i);
  EXPECT_EQ(order, "admx");
  EXPECT_FALSE(L.BinarySearch("z", CompareFirstByte, idx));
  EXPECT_EQ(idx, 4);
  EXPECT_EQ(L.IndexOf("m", CompareFirstByte), 2);
  EXPECT_EQ(L.Remove("d", CompareFirstByte), 1);
  EXPECT_EQ(L.Remove("q", CompareFirstByte), -1);

  // The list is a, m, x at this point; the swap makes it m, a, x and clears the flag, so
  // InsertSorted declines and IndexOf can no longer search by halves.
  L.Exchange(0, 1);
  EXPECT_FALSE(L.GetIsSorted());
  EXPECT_EQ(L.InsertSorted(&dup, CompareFirstByte), -1);  // refused on an unsorted list
  EXPECT_EQ(L.GetCount(), 3);
  EXPECT_EQ(L.IndexOf("a", CompareFirstByte), 1);  // linear search
  L.Delete(0);
  L.Delete(0);
  EXPECT_TRUE(L.GetIsSorted());
}

TEST(RecordListTest, InsertMoveDeleteAndCapacity) {
  TRecordList L(4);
  Rec9 a = R('a'), b = R('b'), c = R('c');
  L.Insert(0, &a);
  EXPECT_TRUE(L.GetIsSorted());
  L.Insert(0, &b);
  EXPECT_FALSE(L.GetIsSorted());  // a second record clears the flag
  L.Insert(2, &c);
  L.Insert(5, &c);       // out of range: ignored
  L.Insert(0, nullptr);  // nil record: ignored
  EXPECT_EQ(L.GetCount(), 3);
  // The list is b, a, c; taking b out and putting it back at index 2 gives a, c, b.
  L.Move(0, 2);
  EXPECT_EQ(std::string({At(L, 0), At(L, 1), At(L, 2)}), "acb");
  L.Move(0, 7);  // ignored
  L.Delete(9);   // ignored
  EXPECT_EQ(L.GetCount(), 3);

  std::vector<int> caps;
  TRecordList G(4);
  for (int i = 0; i < 200; ++i) {
    G.Add(&a);
    if (caps.empty() || caps.back() != G.GetCapacity())
      caps.push_back(G.GetCapacity());
  }
  // After the first 4 the capacity rises by 16, and from 68 on by a quarter rounded down: 68 + 17
  // = 85, 85 + 21 = 106.
  EXPECT_EQ(caps, (std::vector<int>{4, 20, 36, 52, 68, 85, 106, 132, 165, 206}));

  G.SetCount(210);  // new records are zero-filled
  EXPECT_EQ(At(G, 209), 0);
  EXPECT_FALSE(G.GetIsSorted());
  G.SetCapacity(10);  // the count follows a smaller capacity
  EXPECT_EQ(G.GetCount(), 10);
  G.Clear();
  EXPECT_EQ(G.GetCount(), 0);
  EXPECT_EQ(G.GetCapacity(), 10);
  EXPECT_TRUE(G.GetIsSorted());
}
