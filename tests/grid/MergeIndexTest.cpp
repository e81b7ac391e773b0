/*
 * The merge index is tested as a list of owners that answers which areas touch a given one. Areas
 * stay outside it, in a map it reads through a callback, so a change there has to be announced:
 * Touch for one owner, Moved for many. One test follows list order and membership through fixed
 * steps; the other mixes random edits with queries and compares each answer with a plain scan.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>

#include "grid/MergeIndex.h"

using namespace velt;

namespace {

// Distinct non-null keys, 1 giving address 32; no cell lies behind them, so they must not be
// dereferenced.
TCellInfo* Fake(int N) { return reinterpret_cast<TCellInfo*>(static_cast<std::uintptr_t>(N) * 16 + 16); }

// Areas live in a map the test changes at will, as cells change theirs.
struct Sheet {
  std::map<TCellInfo*, TCellArea> Live;
  // Live.at throws for an owner without an entry, so an area is stored before its owner is added.
  // The captured this ties the index to this very Sheet.
  TMergeIndex Index{[this](TCellInfo* Owner) { return Live.at(Owner); }};
  std::set<TCellInfo*> Touching(const TCellArea& A) {
    std::set<TCellInfo*> Got;
    Index.ForEachTouching(A, [&](TCellInfo* Owner, const TCellArea& Area) {
      EXPECT_TRUE(TMergeIndex::SameArea(Area, Live.at(Owner))) << "the live area is handed out";
      Got.insert(Owner);
    });
    return Got;
  }
  // The plain answer: walks the list and tests every live area, with no use of the lookup.
  std::set<TCellInfo*> Expected(const TCellArea& A) {
    std::set<TCellInfo*> Want;
    for (int I = 0; I < Index.GetCount(); ++I) {
      auto* Owner = static_cast<TCellInfo*>(Index.Get(I));
      if (TMergeIndex::Touches(Live.at(Owner), A)) Want.insert(Owner);
    }
    return Want;
  }
};

}  // namespace

TEST(MergeIndexTest, KeepsTheListOrderAndMembership) {
  Sheet S;
  for (int I = 1; I <= 3; ++I) {
    S.Live[Fake(I)] = TCellArea{I * 10, 0, I * 10 + 1, 1};
    S.Index.Add(Fake(I));
  }
  S.Index.Add(Fake(2));
  EXPECT_EQ(S.Index.GetCount(), 3) << "an owner is listed once";
  EXPECT_EQ(S.Index.IndexOf(Fake(3)), 2);
  S.Index.Remove(Fake(2));
  // Never added, so removing it changes nothing.
  S.Index.Remove(Fake(7));
  EXPECT_EQ(S.Index.GetCount(), 2);
  EXPECT_EQ(S.Index.Get(0), Fake(1));
  EXPECT_EQ(S.Index.Get(1), Fake(3));
  EXPECT_EQ(S.Index.IndexOf(Fake(2)), -1);
  EXPECT_FALSE(S.Index.Contains(Fake(2)));
  // Live still holds rows 20 to 21 for owner 2, so only the index can keep it out.
  EXPECT_TRUE(S.Touching(TCellArea{20, 0, 21, 1}).empty()) << "a removed owner is not handed out";
  S.Index.Delete(0);
  EXPECT_FALSE(S.Index.Contains(Fake(1)));
  S.Index.Clear();
  EXPECT_EQ(S.Index.GetCount(), 0);
  EXPECT_TRUE(S.Touching(TCellArea{0, 0, 100, 100}).empty());
}

TEST(MergeIndexTest, RandomChangesAgreeWithAScanOfTheList) {
  std::mt19937 Rng(2028);
  auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
  auto RandomArea = [&] {
    int R = Pick(0, 3000), C = Pick(0, 40);
    int H = Pick(0, 9) == 0 ? Pick(1, 2000) : Pick(1, 6);  // now and then a tall one
    // Both ends are inclusive: row 5 with height 3 ends at row 7.
    return TCellArea{R, C, R + H - 1, C + Pick(0, 5)};
  };
  Sheet S;
  int Next = 0;
  for (int Step = 0; Step < 3000; ++Step) {
    switch (Pick(0, 5)) {
      case 0:
      case 1: {
        // Next only grows, so a removed owner never comes back.
        TCellInfo* Owner = Fake(++Next);
        S.Live[Owner] = RandomArea();
        S.Index.Add(Owner);
        break;
      }
      case 2:
        if (S.Index.GetCount() > 0) S.Index.Remove(static_cast<TCellInfo*>(S.Index.Get(Pick(0, S.Index.GetCount() - 1))));
        break;
      case 3:
        // The owner's own setter changes its span and refiles it.
        if (S.Index.GetCount() > 0) {
          auto* Owner = static_cast<TCellInfo*>(S.Index.Get(Pick(0, S.Index.GetCount() - 1)));
          // The new area is in place before Touch, which is given only the owner.
          S.Live[Owner] = RandomArea();
          S.Index.Touch(Owner);
        }
        break;
      case 4:
        // A structure edit moves many areas behind the index's back.
        if (Pick(0, 10) == 0) {
          int Shift = Pick(-50, 50);
          // Removed owners shift too, with no effect on the list; rows may turn negative.
          for (auto& [Owner, A] : S.Live) A.Row1 += Shift, A.Row2 += Shift;
          S.Index.Moved();
        }
        break;
      default: {
        TCellArea Q = RandomArea();
        ASSERT_EQ(S.Touching(Q), S.Expected(Q)) << "step " << Step;
        break;
      }
    }
  }
}
