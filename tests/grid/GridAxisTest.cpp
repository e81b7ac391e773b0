/*
 * Checks the arithmetic that places rows and columns end to end along an axis. The search helpers
 * read no sizes themselves: the tests hand them a callback giving each span's far edge, or its
 * size and visibility, so plain vectors can stand in for a grid. Small hand-worked tables cover
 * the edges, and a seeded random run compares the search with a linear scan. The remaining tests
 * cover index changes after a block move, the running totals kept in row records, and pixel
 * conversions to physical units and back.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "grid/GridAxis.h"
#include "grid/VeltGrid.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/WinApi.h"

using namespace velt;

namespace {

// Sizes 10, 0, 20, 0, 0, 5 -> far edges 10, 10, 30, 30, 30, 35.
struct Axis {
  std::vector<int> Sizes{10, 0, 20, 0, 0, 5};
  // Index -1 gives 0, the near edge of span 0, and an index past the end gives the full 35.
  int Far(int I) const {
    int S = 0;
    for (int K = 0; K <= I && K < static_cast<int>(Sizes.size()); ++K) S += Sizes[static_cast<size_t>(K)];
    return I < 0 ? 0 : S;
  }
};

}  // namespace

// A span covers its near edge but not its far edge, both shifted by the origin. With origin 5,
// span 0 covers 5 to 14, so 14 finds it; with origin -5, span 2 covers 5 to 24, so 15 finds that
// one.
TEST(GridAxisTest, FindSpanSkipsEmptySpansAndClampsToTheLast) {
  Axis A;
  TAxisEdge Far = [&](int I) { return A.Far(I); };
  struct {
    int Pos, First, Last, Origin, Want;
  } Cases[] = {
      {0, 0, 5, 0, 0},    {9, 0, 5, 0, 0},     {10, 0, 5, 0, 2},  // on an edge: the next non-empty span
      {29, 0, 5, 0, 2},   {30, 0, 5, 0, 5},    {34, 0, 5, 0, 5},   {35, 0, 5, 0, 5},  // past the end: the last
      {-1, 0, 5, 0, -1},  {5, 2, 5, 0, -1},   // before the first span's near edge
      {10, 2, 5, 0, 2},   {14, 0, 5, 5, 0},   {15, 0, 5, -5, 2},  // origins shift every span
      {3, 4, 3, 0, -1},   {12, -3, 5, 0, 2},  // empty range; First below 0 counts as 0
  };
  for (const auto& C : Cases)
    EXPECT_EQ(AxisFindSpan(C.Pos, C.First, C.Last, C.Origin, Far), C.Want)
        << "pos " << C.Pos << " in " << C.First << ".." << C.Last << " origin " << C.Origin;
}

// Here a far edge still belongs to its span: extent 10 gives 0, where the position search gives 2
// for 10. With origin 15, span 0 ends at 25, so 26 reaches span 2.
TEST(GridAxisTest, LastInViewIsTheSpanTheExtentCuts) {
  Axis A;
  TAxisEdge Far = [&](int I) { return A.Far(I); };
  EXPECT_EQ(AxisLastInView(5, 0, 5, 0, Far), 0);
  EXPECT_EQ(AxisLastInView(10, 0, 5, 0, Far), 0) << "an extent on a far edge ends with that span";
  EXPECT_EQ(AxisLastInView(11, 0, 5, 0, Far), 2);
  EXPECT_EQ(AxisLastInView(31, 0, 5, 0, Far), 5);
  EXPECT_EQ(AxisLastInView(500, 0, 5, 0, Far), 5) << "nothing cut: the last";
  EXPECT_EQ(AxisLastInView(20, 0, 5, 15, Far), 0);
  EXPECT_EQ(AxisLastInView(26, 0, 5, 15, Far), 2);
}

TEST(GridAxisTest, RandomSearchesAgreeWithALinearScan) {
  std::mt19937 Rng(7);
  for (int Round = 0; Round < 200; ++Round) {
    std::vector<int> Totals;
    int Sum = 0;
    int N = 1 + static_cast<int>(Rng() % 30);
    // Sizes are 0, 7, 14 or 21, so empty spans turn up often.
    for (int I = 0; I < N; ++I) Totals.push_back(Sum += static_cast<int>(Rng() % 4) * 7);
    TAxisEdge Far = [&](int I) { return I < 0 ? 0 : Totals[static_cast<size_t>(I)]; };
    // Runs from -3 to Sum + 6, so positions before the first span and past the last both occur.
    int Pos = static_cast<int>(Rng() % static_cast<unsigned>(Sum + 10)) - 3;
    int First = static_cast<int>(Rng() % static_cast<unsigned>(N));
    int Want = -1;
    if (Pos >= Far(First - 1)) {
      // Stays the answer when the scan matches nothing, which is the clamp to the last span.
      Want = N - 1;
      for (int I = First; I < N; ++I)
        if (Far(I - 1) <= Pos && Pos < Far(I)) {
          Want = I;
          break;
        }
    }
    ASSERT_EQ(AxisFindSpan(Pos, First, N - 1, 0, Far), Want) << "round " << Round;
  }
}

TEST(GridAxisTest, RunsOfHiddenIndexesAndVisibleNeighbours) {
  // Index:    0  1  2  3  4  5  6
  std::vector<int> Size{18, 0, 18, 18, 18, 18, 18};
  std::vector<bool> Shown{true, true, true, false, false, false, true};
  TAxisSize S = [&](int I) { return Size[static_cast<size_t>(I)]; };
  // Indexes outside 0 to 6 count as shown.
  TAxisShown V = [&](int I) { return I < 0 || I >= 7 || Shown[static_cast<size_t>(I)]; };
  EXPECT_EQ(AxisFirstOfRun(6, S, V), 3);
  EXPECT_EQ(AxisFirstOfRun(2, S, V), 1) << "a zero size counts like hidden";
  EXPECT_EQ(AxisFirstOfRun(0, S, V), 0);
  EXPECT_EQ(AxisLastOfRun(2, 7, S, V), 5);
  EXPECT_EQ(AxisLastOfRun(6, 7, S, V), 6);
  EXPECT_EQ(AxisNextVisible(1, 7, S, V), 2);
  EXPECT_EQ(AxisNextVisible(3, 7, S, V), 6) << "a hidden row keeps its size but is not visible";
  EXPECT_EQ(AxisNextVisible(6, 7, S, V), 6);
  EXPECT_EQ(AxisPriorVisible(5, V), 2);
  // With nothing visible, the search gives its starting index back.
  std::vector<bool> None(7, false);
  EXPECT_EQ(AxisPriorVisible(5, [&](int I) { return None[static_cast<size_t>(I)]; }), 5);
}

TEST(GridAxisTest, MovedIndexesFollowTheBlock) {
  // A block of 1 at 2 moved to 5: 2 becomes 5, 3..5 move up one.
  int Want[] = {0, 1, 5, 2, 3, 4, 6};
  for (int I = 0; I < 7; ++I) EXPECT_EQ(AxisMovedIndex(2, 1, 5, I), Want[I]) << I;
  // A block of 2 at 4 moved to 1: 4, 5 become 1, 2; 1..3 move down two.
  int Back[] = {0, 3, 4, 5, 1, 2, 6};
  for (int I = 0; I < 7; ++I) EXPECT_EQ(AxisMovedIndex(4, 2, 1, I), Back[I]) << I;
  // The same move as the first table, but the index is changed in place.
  int Index = 3;
  TCustomVeltGrid::GetToNewCol(2, 1, 5, Index);
  EXPECT_EQ(Index, 2);
}

TEST(GridAxisTest, RowRecordsKeepTheirRunningTotals) {
  std::vector<TRowInfo> Rows;
  TRowAxis A(Rows);
  TUnitConverter Px{utPixel};
  A.AppendFresh(3, 18, Px);
  Rows[1].Height = 0;  // hidden
  Rows[1].Visible = false;
  Rows[2].State = 5;
  Rows[2].Reserved = 9;
  Rows[2].DBRecNo = 4;
  // The heights above were written straight into the records, so the totals must be rebuilt before
  // rows are appended after them.
  A.CalTotals(0);
  A.AppendCopies(2, 18);
  ASSERT_EQ(Rows.size(), 5u);
  EXPECT_EQ(Rows[4].TotalHeight, 18 + 0 + 18 + 18 + 18);
  EXPECT_EQ(Rows[3].State, 0) << "appended rows start clean";
  EXPECT_EQ(Rows[3].Reserved, 0);
  EXPECT_EQ(Rows[3].DBRecNo, 0);
  // Heights become 18, 25, 25, 0, 18, 18, 18 and the last total 122.
  A.Insert(1, 2, 25, Px);
  ASSERT_EQ(Rows.size(), 7u);
  EXPECT_EQ(Rows[1].Height, 25);
  EXPECT_EQ(Rows[2].PhyHeight, 25.0);
  EXPECT_TRUE(Rows[2].Visible);
  EXPECT_EQ(Rows[3].Height, 0) << "the hidden row moved down";
  int Sum = 0;
  for (const TRowInfo& R : Rows) EXPECT_EQ(R.TotalHeight, Sum += R.Height);
  A.Delete(0);
  Sum = 0;
  for (const TRowInfo& R : Rows) EXPECT_EQ(R.TotalHeight, Sum += R.Height);
  A.Delete(99);  // out of range: nothing
  EXPECT_EQ(Rows.size(), 6u);
}

TEST(GridAxisTest, UnitConversionsAtTwoResolutionsDoNotDrift) {
  plat::HeadlessHost::Use();
  for (int Dpi : {96, 120}) {
    plat::SetScreenPixelsPerInch(Dpi);
    TUnitConverter Mm{utMillimeter}, In{utInch};
    EXPECT_EQ(TCustomVeltGrid::XmmToPixel(25.4), Dpi);
    EXPECT_EQ(TCustomVeltGrid::YInchToPixel(2), 2 * Dpi);
    EXPECT_DOUBLE_EQ(TCustomVeltGrid::PixelToXInch(Dpi), 1.0);
    // Each pixel size must survive the trip to physical units and back exactly.
    for (int Px = 0; Px <= 400; ++Px) {
      ASSERT_EQ(Mm.FromPhyY(Mm.ToPhyY(Px)), Px) << "vertical mm at " << Dpi;
      ASSERT_EQ(Mm.FromPhyX(Mm.ToPhyX(Px)), Px) << "horizontal mm at " << Dpi;
      ASSERT_EQ(In.FromPhyY(In.ToPhyY(Px)), Px) << "inches at " << Dpi;
    }
  }
  // The resolution is shared state that outlives the loop, so it goes back to 96.
  plat::SetScreenPixelsPerInch(96);
  // Halves round to even.
  EXPECT_EQ(TCustomVeltGrid::RoundToInt(2.5), 2);
  EXPECT_EQ(TCustomVeltGrid::RoundToInt(3.5), 4);
}
