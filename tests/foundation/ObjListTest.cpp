/*
 * Checks a growable array of untyped pointers that it does not own: growth, index errors, moves,
 * packing and sorting. The items are made-up pointers or addresses of the tests' own ints, and the
 * whole contents are often compared as a vector, so a shifted or lost neighbour shows as well. Bad
 * arguments go through the list's virtual Error, which raises EListError by default. A subclass
 * that merely records the message shows that the refused calls still leave the items alone when
 * nothing is raised.
 */
#include "foundation/ObjList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "platform/system/Exceptions.h"

using namespace velt;
using plat::EListError;
using plat::UnicodeString;

namespace {

// Distinct fake pointers; the list never dereferences what it holds.
void* P(std::uintptr_t n) { return reinterpret_cast<void*>(n * 16); }

std::vector<void*> Items(TObjList& L) {
  std::vector<void*> v;
  for (int i = 0; i < L.GetCount(); ++i)
    v.push_back(L.Get(i));
  return v;
}

// Returns the message of an EListError, or "no error", so that a call which fails to raise shows
// up as a text mismatch. Other exceptions pass through.
template <class F>
std::string ListErrorText(F f) {
  try {
    f();
  } catch (const EListError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(ObjListTest, GrowthFollowsTheCapacityRule) {
  TObjList L;
  EXPECT_EQ(L.GetList(), nullptr);
  std::vector<int> capacities;
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(L.Add(P(i + 1)), i);
    if (capacities.empty() || capacities.back() != L.GetCapacity())
      capacities.push_back(L.GetCapacity());
  }
  // The steps are 4 while the array is small, then 16, then a quarter of the capacity rounded
  // down: 76 + 19 = 95, 95 + 23 = 118.
  EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
  EXPECT_EQ(L.GetCount(), 100);
  EXPECT_EQ(L.Get(99), P(100));
}

TEST(ObjListTest, IndexErrorsCarryTheOffendingValueAndLeaveTheListAlone) {
  TObjList L;
  L.Add(P(1));
  L.Add(P(2));
  struct Case {
    const char* what;
    std::function<void()> op;
    const char* message;
  } cases[] = {
      {"Get -1", [&] { L.Get(-1); }, "List index out of bounds (-1)"},
      {"Get count", [&] { L.Get(2); }, "List index out of bounds (2)"},
      {"Put", [&] { L.Put(5, P(9)); }, "List index out of bounds (5)"},
      {"Delete", [&] { L.Delete(2); }, "List index out of bounds (2)"},
      {"Insert past end", [&] { L.Insert(3, P(9)); }, "List index out of bounds (3)"},
      {"Insert negative", [&] { L.Insert(-1, P(9)); }, "List index out of bounds (-1)"},
      {"Exchange tests first index first", [&] { L.Exchange(7, 8); }, "List index out of bounds (7)"},
      {"Exchange second", [&] { L.Exchange(0, 8); }, "List index out of bounds (8)"},
      {"Move tests new index first", [&] { L.Move(7, 8); }, "List index out of bounds (8)"},
      {"Move current", [&] { L.Move(7, 1); }, "List index out of bounds (7)"},
      {"SetCapacity below count", [&] { L.SetCapacity(1); }, "List capacity out of bounds (1)"},
      {"SetCapacity too large", [&] { L.SetCapacity(0x8000000); },
       "List capacity out of bounds (134217728)"},
      {"SetCount negative", [&] { L.SetCount(-1); }, "List count out of bounds (-1)"},
      {"SetCount too large", [&] { L.SetCount(0x8000000); }, "List count out of bounds (134217728)"},
  };
  // All cases share one list, which works because a refused call leaves items and capacity as they
  // were.
  for (auto& c : cases) {
    EXPECT_EQ(ListErrorText(c.op), c.message) << c.what;
    EXPECT_EQ(Items(L), (std::vector<void*>{P(1), P(2)})) << c.what;
    EXPECT_EQ(L.GetCapacity(), 4) << c.what;
  }
  TObjList Empty;
  EXPECT_EQ(ListErrorText([&] { Empty.First(); }), "List index out of bounds (0)");
  // Last asks for index count - 1, hence the -1 on an empty list.
  EXPECT_EQ(ListErrorText([&] { Empty.Last(); }), "List index out of bounds (-1)");
}

TEST(ObjListTest, InsertDeleteMoveExchange) {
  TObjList L;
  L.Insert(0, P(2));
  L.Insert(0, P(1));
  L.Insert(L.GetCount(), P(3));  // the end is allowed
  EXPECT_EQ(Items(L), (std::vector<void*>{P(1), P(2), P(3)}));
  EXPECT_EQ(L.First(), P(1));
  EXPECT_EQ(L.Last(), P(3));

  // The second argument is the item's index after the move: P(3) goes to the front and the two
  // before it shift up by one.
  L.Move(2, 0);
  EXPECT_EQ(Items(L), (std::vector<void*>{P(3), P(1), P(2)}));
  L.Move(0, 2);
  EXPECT_EQ(Items(L), (std::vector<void*>{P(1), P(2), P(3)}));
  L.Move(5, 5);  // equal indices do nothing, even out of range
  L.Exchange(0, 2);
  EXPECT_EQ(Items(L), (std::vector<void*>{P(3), P(2), P(1)}));
  L.Delete(1);
  EXPECT_EQ(Items(L), (std::vector<void*>{P(3), P(1)}));
  L.Put(1, P(7));
  EXPECT_EQ(L[1], P(7));
}

TEST(ObjListTest, RemoveExtractPack) {
  TObjList L;
  for (void* p : std::vector<void*>{P(1), nullptr, P(2), nullptr, P(1)})
    L.Add(p);
  EXPECT_EQ(L.Remove(P(9)), -1);
  EXPECT_EQ(L.Extract(P(9)), nullptr);
  EXPECT_EQ(L.GetCount(), 5);
  EXPECT_EQ(L.Remove(P(1)), 0);  // the first occurrence only
  EXPECT_EQ(Items(L), (std::vector<void*>{nullptr, P(2), nullptr, P(1)}));
  EXPECT_EQ(L.Extract(P(2)), P(2));
  EXPECT_EQ(Items(L), (std::vector<void*>{nullptr, nullptr, P(1)}));
  L.Add(P(4));
  L.Add(nullptr);
  // The list holds two nils, P(1), P(4) and a nil; packing closes the gaps and keeps the order of
  // the rest.
  L.Pack();
  EXPECT_EQ(Items(L), (std::vector<void*>{P(1), P(4)}));
}

TEST(ObjListTest, CountAndCapacity) {
  TObjList L;
  L.SetCount(10);
  EXPECT_EQ(L.GetCapacity(), 10);
  EXPECT_EQ(Items(L), std::vector<void*>(10, nullptr));
  L.Put(9, P(1));
  // Shrinking the count keeps the capacity, so slot 9, which held P(1), still has memory behind
  // it; growing back has to clear it.
  L.SetCount(2);
  EXPECT_EQ(L.GetCapacity(), 10);
  L.SetCount(10);  // regrown slots are nil again, not the dropped tail
  EXPECT_EQ(L.Get(9), nullptr);
  // Count and capacity are both 10, so Expand has to add room: 10 + 16 = 26.
  EXPECT_EQ(L.Expand(), &L);
  EXPECT_EQ(L.GetCapacity(), 26);
  L.SetCapacity(10);
  EXPECT_EQ(L.GetCapacity(), 10);
  L.Clear();
  EXPECT_EQ(L.GetCount(), 0);
  EXPECT_EQ(L.GetCapacity(), 0);
  EXPECT_EQ(L.GetList(), nullptr);
}

TEST(ObjListTest, NeverFreesItsItems) {
  // Owned objects stay alive after the list goes away (checked under ASan:
  // a list that freed them would make the deletes below double frees).
  std::vector<int*> owned;
  {
    TObjList L;
    for (int i = 0; i < 10; ++i) {
      owned.push_back(new int(i));
      L.Add(owned.back());
    }
    L.Delete(0);
    L.SetCount(3);
  }
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(*owned[i], i);
    delete owned[i];
  }
}

namespace {
// The items are pointers to int. Comparing instead of subtracting avoids overflow for values far
// apart.
int CompareInts(void* a, void* b) {
  int x = *static_cast<int*>(a), y = *static_cast<int*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}
// These answers contradict themselves, even for an item compared with itself. A sort that trusts
// the pivot to stop its scans would run past the ends of the array with them.
int AlwaysLess(void*, void*) { return -1; }
int AlwaysGreater(void*, void*) { return 1; }
std::mt19937 Rng(12345);
int RandomAnswer(void*, void*) { return static_cast<int>(Rng() % 3) - 1; }
}  // namespace

TEST(ObjListTest, SortOrdersByTheCompareFunction) {
  for (int n : {0, 1, 2, 3, 10, 1000}) {
    std::vector<int> values(n);
    std::mt19937 rng(n);
    for (int& v : values)
      v = static_cast<int>(rng() % 50);  // many equal keys
    TObjList L;
    // The list holds addresses into values, so the vector must not be resized while the list is in
    // use.
    for (int& v : values)
      L.Add(&v);
    L.Sort(CompareInts);
    std::vector<int> got;
    for (void* p : Items(L))
      got.push_back(*static_cast<int*>(p));
    std::vector<int> want = values;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << n;
  }
}

TEST(ObjListTest, SortIsHoareQuickSortWithTheMiddlePivot) {
  // Equal keys are not kept in order; the exact permutation follows from the
  // partition scheme. [1a 0b 1c 0d], pivot slot 1 (0): slots 0 and 3 swap,
  // giving [0d 0b 1c 1a]; the right part [1c 1a] (pivot 1c) swaps its ends.
  int v[] = {1, 0, 1, 0};
  TObjList L;
  for (int& x : v)
    L.Add(&x);
  L.Sort(CompareInts);
  // Addresses are compared, not values, as the two equal 1s could not be told apart otherwise.
  EXPECT_EQ(Items(L), (std::vector<void*>{&v[3], &v[1], &v[0], &v[2]}));
}

TEST(ObjListTest, SortSurvivesAnInconsistentCompareFunction) {
  std::vector<int> values(500);
  for (auto cmp : {AlwaysLess, AlwaysGreater, RandomAnswer}) {
    TObjList L;
    for (int& v : values)
      L.Add(&v);
    L.Sort(cmp);
    ASSERT_EQ(L.GetCount(), 500);
    std::vector<void*> got = Items(L);
    std::sort(got.begin(), got.end());
    // The vector is contiguous, so its sorted addresses are exactly &values[0] to &values[499].
    for (int i = 0; i < 500; ++i)
      EXPECT_EQ(got[i], &values[i]);  // a permutation: nothing lost or doubled
  }
}

namespace {
// Error returns here, so the call that reported it runs on. It must then yield null or do nothing,
// and not use the bad index.
class TQuietList : public TObjList {
 public:
  int Errors = 0;
  UnicodeString LastMessage;
  void Error(const UnicodeString& Msg, int Data) override {
    ++Errors;
    LastMessage = FormatListMessage(Msg, Data);
  }
};
}  // namespace

TEST(ObjListTest, AnOverriddenErrorReportsInsteadOfRaising) {
  TQuietList L;
  L.Add(P(1));
  EXPECT_EQ(L.Get(3), nullptr);
  L.Delete(-2);
  L.SetCount(-5);
  EXPECT_EQ(L.Errors, 3);
  EXPECT_EQ(L.LastMessage, u"List count out of bounds (-5)");
  EXPECT_EQ(Items(L), (std::vector<void*>{P(1)}));
}

TEST(ObjListTest, NameIsAFreeLabel) {
  TObjList L;
  L.SetName(u"页列表");
  EXPECT_EQ(L.GetName(), u"页列表");
}
