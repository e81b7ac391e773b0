// THookClass: both modes over the routine table, stacked interceptions,
// routines outside the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>

#include "controls/VeltHook.h"
#include "controls/VeltScroll.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/ScrollHooks.h"

using namespace plat;
using velt::THookClass;

namespace {

int gCallsA = 0;
int gCallsB = 0;
THookClass* gHookA = nullptr;
THookClass* gHookB = nullptr;

BOOL ReplacementA(HWND h, int bar, SCROLLINFO* si) {
  ++gCallsA;
  return gHookA->Old<TGetScrollInfo>()(h, bar, si);
}

BOOL ReplacementB(HWND h, int bar, SCROLLINFO* si) {
  ++gCallsB;
  return gHookB->Old<TGetScrollInfo>()(h, bar, si);
}

BOOL Unrelated(HWND, int, SCROLLINFO*) { return FALSE_; }

class HookClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    // Tests before these in the same program may have started the scroll-bar
    // unit, whose interceptions sit on the table for the process: take them
    // off so these tests see the table bare, and put them back after.
    while (velt::ScrollHook(trGetScrollInfo)) {
      velt::FinalizeVeltScroll();
      ++scrollStarts;
    }
    ResetWindowSystem();
    gCallsA = gCallsB = 0;
    wnd = CreateWindowExW(0, u"HookTest", u"", WS_POPUP | WS_VSCROLL, 0, 0, 100, 100, nullptr, nullptr);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_POS;
    si.nMax = 50;
    si.nPos = 7;
    SetScrollInfo(wnd, SB_VERT, &si, FALSE_);
  }
  void TearDown() override {
    ResetWindowSystem();
    ASSERT_EQ(TableEntry(trGetScrollInfo), TableImplementation(trGetScrollInfo));
    for (; scrollStarts > 0; --scrollStarts) velt::InitializeVeltScroll();
  }
  int Pos() {
    SCROLLINFO si;
    si.fMask = SIF_POS;
    GetScrollInfo(wnd, SB_VERT, &si);
    return si.nPos;
  }
  HWND wnd = nullptr;
  int scrollStarts = 0;
};

TEST_F(HookClassTest, JumpModeInstallsAtOnceAndChangesAndRestoresAtAnyTime) {
  {
    THookClass hook(true, &plat::GetScrollInfo, &ReplacementA);
    gHookA = &hook;
    EXPECT_TRUE(hook.GetHooked());
    // The public function stays the stub: its table entry is what changed.
    EXPECT_EQ(TableEntry(trGetScrollInfo), reinterpret_cast<TRoutineEntry>(&ReplacementA));
    EXPECT_EQ(hook.OldFunction, TableImplementation(trGetScrollInfo));
    EXPECT_EQ(Pos(), 7);
    EXPECT_EQ(gCallsA, 1);
    // GetScrollPos and the flat routine reach GetScrollInfo through the table too.
    EXPECT_EQ(GetScrollPos(wnd, SB_VERT), 7);
    EXPECT_EQ(FlatSB_GetScrollPos(wnd, SB_VERT), 7);
    EXPECT_EQ(gCallsA, 3);
    hook.Restore();
    hook.Restore();
    EXPECT_FALSE(hook.GetHooked());
    EXPECT_EQ(Pos(), 7);
    EXPECT_EQ(gCallsA, 3);
    hook.Change();
    hook.Change();
    EXPECT_TRUE(hook.GetHooked());
    EXPECT_EQ(Pos(), 7);
    EXPECT_EQ(gCallsA, 4);
  }
  EXPECT_EQ(Pos(), 7);
  EXPECT_EQ(gCallsA, 4);
}

TEST_F(HookClassTest, ImportModeActsOnlyInConstructorAndDestructor) {
  {
    THookClass hook(false, &plat::GetScrollInfo, &ReplacementA);
    gHookA = &hook;
    EXPECT_TRUE(hook.GetHooked());
    EXPECT_FALSE(hook.AllowChange);
    hook.Restore();  // not allowed now
    EXPECT_TRUE(hook.GetHooked());
    EXPECT_EQ(Pos(), 7);
    EXPECT_EQ(gCallsA, 1);
  }
  EXPECT_EQ(Pos(), 7);
  EXPECT_EQ(gCallsA, 1);
}

TEST_F(HookClassTest, StackedInterceptionsChainAndComeOffInAnyOrder) {
  auto a = std::make_unique<THookClass>(true, &plat::GetScrollInfo, &ReplacementA);
  gHookA = a.get();
  auto b = std::make_unique<THookClass>(true, &plat::GetScrollInfo, &ReplacementB);
  gHookB = b.get();
  EXPECT_EQ(b->OldFunction, reinterpret_cast<TRoutineEntry>(&ReplacementA));
  EXPECT_EQ(Pos(), 7);
  EXPECT_EQ(gCallsA, 1);
  EXPECT_EQ(gCallsB, 1);
  // The lower one comes off under the upper one: the upper one calls on
  // past it.
  a->Restore();
  EXPECT_FALSE(a->GetHooked());
  EXPECT_EQ(Pos(), 7);
  EXPECT_EQ(gCallsA, 1);
  EXPECT_EQ(gCallsB, 2);
  // Back on, it lies on top now.
  a->Change();
  EXPECT_TRUE(a->GetHooked());
  EXPECT_EQ(TableEntry(trGetScrollInfo), reinterpret_cast<TRoutineEntry>(&ReplacementA));
  EXPECT_EQ(Pos(), 7);
  EXPECT_EQ(gCallsA, 2);
  EXPECT_EQ(gCallsB, 3);
  // A second interception with a replacement already in the chain is refused.
  THookClass twice(true, &plat::GetScrollInfo, &ReplacementB);
  EXPECT_FALSE(twice.GetHooked());
  b.reset();
  EXPECT_EQ(TableEntry(trGetScrollInfo), reinterpret_cast<TRoutineEntry>(&ReplacementA));
  a.reset();
  EXPECT_EQ(TableEntry(trGetScrollInfo), TableImplementation(trGetScrollInfo));
}

// Three interceptions that each count and call on through the table.
std::array<int, 3> gLinkCalls{};
template <int N>
BOOL Link(HWND h, int bar, SCROLLINFO* si) {
  ++gLinkCalls[N];
  return NextTableEntryAs<TGetScrollInfo>(trGetScrollInfo, &Link<N>)(h, bar, si);
}

TEST_F(HookClassTest, EveryRemovalOrderOfThreeInterceptionsKeepsTheRestChained) {
  std::array<int, 3> order{0, 1, 2};
  do {
    std::array<std::unique_ptr<THookClass>, 3> hooks;
    hooks[0] = std::make_unique<THookClass>(true, &plat::GetScrollInfo, &Link<0>);
    hooks[1] = std::make_unique<THookClass>(true, &plat::GetScrollInfo, &Link<1>);
    hooks[2] = std::make_unique<THookClass>(true, &plat::GetScrollInfo, &Link<2>);
    for (std::size_t k = 0; k <= order.size(); ++k) {
      gLinkCalls = {};
      EXPECT_EQ(Pos(), 7);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(gLinkCalls[static_cast<std::size_t>(i)], hooks[static_cast<std::size_t>(i)] ? 1 : 0)
          << "link " << i << " after " << k << " removals";
      if (k < order.size()) hooks[static_cast<std::size_t>(order[k])].reset();
    }
    EXPECT_EQ(TableEntry(trGetScrollInfo), TableImplementation(trGetScrollInfo));
  } while (std::next_permutation(order.begin(), order.end()));
}

// A call in flight in a replacement whose interception is removed (and the
// object freed) meanwhile still reaches the routine.
THookClass* gFreedUnder = nullptr;
BOOL RemovesItself(HWND h, int bar, SCROLLINFO* si) {
  delete gFreedUnder;
  gFreedUnder = nullptr;
  return NextTableEntryAs<TGetScrollInfo>(trGetScrollInfo, &RemovesItself)(h, bar, si);
}

TEST_F(HookClassTest, AReplacementRemovedDuringItsCallCallsOn) {
  THookClass below(true, &plat::GetScrollInfo, &ReplacementA);
  gHookA = &below;
  gFreedUnder = new THookClass(true, &plat::GetScrollInfo, &RemovesItself);
  EXPECT_EQ(Pos(), 7);
  EXPECT_EQ(gCallsA, 1) << "the link that lay below it is still called";
  EXPECT_EQ(TableEntry(trGetScrollInfo), reinterpret_cast<TRoutineEntry>(&ReplacementA));
}

TEST_F(HookClassTest, RoutinesOutsideTheTableAreNotHooked) {
  THookClass none(true, &Unrelated, &ReplacementA);
  EXPECT_FALSE(none.GetHooked());
  EXPECT_EQ(none.Routine, -1);
  none.Change();
  EXPECT_FALSE(none.GetHooked());
  THookClass null(true, static_cast<TGetScrollInfo>(nullptr), &ReplacementA);
  EXPECT_FALSE(null.GetHooked());
  EXPECT_EQ(TableEntry(trGetScrollInfo), TableImplementation(trGetScrollInfo));
  // A routine given by its current entry resolves to its place in the table.
  THookClass byEntry(true, reinterpret_cast<TGetScrollInfo>(TableImplementation(trGetScrollInfo)), &ReplacementA);
  gHookA = &byEntry;
  EXPECT_TRUE(byEntry.GetHooked());
  EXPECT_EQ(byEntry.Routine, trGetScrollInfo);
}

}  // namespace
