/*
 * Checks TList from its growth steps to the notifications it sends. The items are the addresses of
 * four ints, compared as pointers; the sort test alone looks at what its pointers lead to. Errors
 * are checked by their full text, because the number in it tells which argument was refused, and
 * the contents are compared again afterwards to show that a refused call changed nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/List.h"

using namespace plat;

namespace {

int a, b, c, d;
void* const A = &a;
void* const B = &b;
void* const C = &c;
void* const D = &d;

std::vector<void*> Items(const TList& l) {
  std::vector<void*> v;
  for (int i = 0; i < l.GetCount(); ++i) v.push_back(l.Get(i));
  return v;
}

using V = std::vector<void*>;

// Records the notifications a list sends.
class TLoggingList : public TList {
 public:
  std::vector<std::pair<void*, TListNotification>> Log;

 protected:
  void Notify(void* Ptr, TListNotification Action) override { Log.emplace_back(Ptr, Action); }
};

// Here value is the number expected in the message, which need not be an argument: on an empty
// list First reports 0 and Last reports -1. An exception of another type passes through and fails
// the test.
void ExpectIndexError(const std::function<void()>& f, int value) {
  try {
    f();
    ADD_FAILURE() << "no exception";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (" + Utf8ToUnicode(std::to_string(value)) + u")");
  }
}

}  // namespace

TEST(TListTest, CapacityGrowsByTheFrameworkRule) {
  TList l;
  std::vector<int> capacities;
  for (int i = 0; i < 96; ++i) {
    l.Add(nullptr);
    if (capacities.empty() || capacities.back() != l.Capacity()) capacities.push_back(l.Capacity());
  }
  // Steps of 4 up to 12, then of 16 up to 76, then a quarter of the capacity, rounded down: 76 +
  // 19 = 95 and 95 + 23 = 118. The 96th Add is the first that no longer fits into 95, hence the
  // loop's length.
  EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
  l.Clear();
  EXPECT_EQ(l.Capacity(), 0);
  EXPECT_EQ(l.List(), nullptr);
}

TEST(TListTest, InsertDeleteRemoveExtractPack) {
  TList l;
  EXPECT_EQ(l.Add(A), 0);
  l.Add(C);
  l.Insert(1, B);
  l.Insert(3, D);  // at the end
  EXPECT_EQ(Items(l), (V{A, B, C, D}));
  EXPECT_EQ(l.First(), A);
  EXPECT_EQ(l.Last(), D);
  EXPECT_EQ(l.Remove(C), 2);
  EXPECT_EQ(l.Remove(C), -1);
  EXPECT_EQ(l.Extract(B), B);
  EXPECT_EQ(l.Extract(B), nullptr);
  EXPECT_EQ(Items(l), (V{A, D}));
  l.Delete(0);
  EXPECT_EQ(Items(l), (V{D}));

  TList p;
  // The casts give the braced list a single element type; a bare nullptr would not compile beside
  // void*.
  for (void* x : {A, static_cast<void*>(nullptr), B, static_cast<void*>(nullptr)}) p.Add(x);
  p.Pack();
  EXPECT_EQ(Items(p), (V{A, B}));
}

TEST(TListTest, MoveExchangeAndCount) {
  TList l;
  for (void* x : {A, B, C}) l.Add(x);
  l.Move(2, 0);
  EXPECT_EQ(Items(l), (V{C, A, B}));
  // The target index counts after the item is taken out: C leaves A, B and lands at 2, the end.
  l.Move(0, 2);
  EXPECT_EQ(Items(l), (V{A, B, C}));
  l.Move(7, 7);  // equal indexes: nothing, not even a check
  l.Exchange(0, 2);
  EXPECT_EQ(Items(l), (V{C, B, A}));

  TList n;
  n.SetCount(10);
  EXPECT_EQ(n.GetCount(), 10);
  EXPECT_EQ(n.Capacity(), 10);
  EXPECT_EQ(n.Get(9), nullptr);
  // Shrinking the count keeps the capacity, and Expand adds none while there is room, here 2 of
  // 10.
  n.SetCount(2);
  EXPECT_EQ(n.Capacity(), 10);
  EXPECT_EQ(n.Expand(), &n);
  EXPECT_EQ(n.Capacity(), 10);
}

TEST(TListTest, ErrorsNameTheOffendingValueAndLeaveTheListAlone) {
  TList l;
  ExpectIndexError([&] { l.First(); }, 0);
  ExpectIndexError([&] { l.Last(); }, -1);
  for (void* x : {A, B, C}) l.Add(x);
  ExpectIndexError([&] { l.Get(3); }, 3);
  ExpectIndexError([&] { l.Put(-1, D); }, -1);
  ExpectIndexError([&] { l.Insert(4, D); }, 4);
  ExpectIndexError([&] { l.Delete(3); }, 3);
  ExpectIndexError([&] { l.Exchange(5, 0); }, 5);
  // Of the two indexes the message names the bad one: the target here, the source in the next
  // line.
  ExpectIndexError([&] { l.Move(0, 3); }, 3);
  ExpectIndexError([&] { l.Move(-2, 1); }, -2);
  EXPECT_EQ(Items(l), (V{A, B, C}));
  try {
    l.SetCapacity(2);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"List capacity out of bounds (2)");
  }
  try {
    l.SetCount(-1);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"List count out of bounds (-1)");
  }
  EXPECT_THROW(l.SetCapacity(TList::MaxListSize), EListError);
  EXPECT_THROW(l.SetCount(TList::MaxListSize), EListError);
  EXPECT_EQ(Items(l), (V{A, B, C}));
}

TEST(TListTest, SortOrdersByTheComparison) {
  std::vector<int> values = {5, 3, 9, 1, 5, 7, 2, 8, 0, 6};
  TList l;
  for (int& v : values) l.Add(&v);
  // Subtraction is enough for values from 0 to 9; with large values of opposite sign it could
  // overflow.
  l.Sort([](void* x, void* y) { return *static_cast<int*>(x) - *static_cast<int*>(y); });
  for (int i = 1; i < l.GetCount(); ++i)
    EXPECT_LE(*static_cast<int*>(l.Get(i - 1)), *static_cast<int*>(l.Get(i)));
  TList empty;
  empty.Sort([](void*, void*) { return 0; });
}

TEST(TListTest, NotifyHearsAdditionsAndRemovalsOfNonNilPointers) {
  TLoggingList l;
  l.Add(A);
  l.Add(nullptr);
  l.Insert(0, B);
  l.Extract(A);
  l.Put(0, C);
  l.Delete(0);
  using E = std::pair<void*, TListNotification>;
  // Put sends two entries, B deleted and then C added. The null pointer added second leaves no
  // entry.
  EXPECT_EQ(l.Log, (std::vector<E>{{A, lnAdded}, {B, lnAdded}, {A, lnExtracted}, {B, lnDeleted}, {C, lnAdded}, {C, lnDeleted}}));
  l.Log.clear();
  l.Add(D);
  l.Clear();
  EXPECT_EQ(l.Log, (std::vector<E>{{D, lnAdded}, {D, lnDeleted}}));
}
