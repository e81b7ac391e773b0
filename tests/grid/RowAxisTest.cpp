// The row axis: its blocks against plain records through inserts, deletes,
// record writes, permutations and moves across block edges; and the kept
// sizes of rows hidden and shown again through SetRowVisible, the automatic
// filter and the outline, in pixels, millimetres and inches.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "grid/GridAxis.h"
#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "platform/system/SysUtils.h"

using namespace velt;

namespace {

// A random record: mostly plain (sizes only), sometimes with a kind, a
// record number and sizes in a unit.
TRowInfo RandomRecord(std::mt19937& Rng) {
  TRowInfo R{};
  R.Height = static_cast<int>(Rng() % 40);
  R.CloneHeight = R.Height ? R.Height : static_cast<int>(Rng() % 40);
  R.Visible = R.Height > 0;
  R.PhyHeight = R.Height;
  R.PhyCloneHeight = R.CloneHeight;
  if (Rng() % 4 == 0) {
    R.RowType = static_cast<int>(Rng() % 4);
    R.GroupedCol = static_cast<int>(Rng() % 3);
    R.State = static_cast<int>(Rng() % 4);
    R.Reserved = static_cast<int>(Rng() % 3);
    R.DBRecNo = static_cast<int>(Rng() % 1000);
    R.PhyHeight = R.Height * 0.2645;
    R.PhyCloneHeight = R.CloneHeight * 0.2645;
  }
  return R;
}

void ExpectSame(const TRowAxis& A, const std::vector<TRowInfo>& Model, const char* Step) {
  ASSERT_EQ(A.Count(), static_cast<int>(Model.size())) << Step;
  int Total = 0;
  for (int R = 0; R < A.Count(); ++R) {
    const TRowInfo& M = Model[static_cast<size_t>(R)];
    Total += M.Height;
    const TRowInfo Got = A.Record(R);
    ASSERT_EQ(Got.Height, M.Height) << Step << " row " << R;
    ASSERT_EQ(Got.CloneHeight, M.CloneHeight) << Step << " row " << R;
    ASSERT_EQ(Got.Visible, M.Visible) << Step << " row " << R;
    ASSERT_EQ(Got.RowType, M.RowType) << Step << " row " << R;
    ASSERT_EQ(Got.GroupedCol, M.GroupedCol) << Step << " row " << R;
    ASSERT_EQ(Got.State, M.State) << Step << " row " << R;
    ASSERT_EQ(Got.Reserved, M.Reserved) << Step << " row " << R;
    ASSERT_EQ(Got.DBRecNo, M.DBRecNo) << Step << " row " << R;
    ASSERT_EQ(Got.PhyHeight, M.PhyHeight) << Step << " row " << R;
    ASSERT_EQ(Got.PhyCloneHeight, M.PhyCloneHeight) << Step << " row " << R;
    ASSERT_EQ(Got.TotalHeight, Total) << Step << " row " << R;
    ASSERT_EQ(A.Total(R), Total) << Step << " row " << R;
    // The row at a height: the first pixel of a row with a height is its own.
    if (M.Height > 0) {
      ASSERT_EQ(A.RowAtHeight(Total - M.Height), R) << Step << " row " << R;
    }
  }
  EXPECT_EQ(A.Total(A.Count()), Total) << Step;
  EXPECT_EQ(A.RowAtHeight(Total), A.Count()) << Step << ": past the end";
}

// Inserts, deletes, record writes, permutations and moves of every size,
// from one row to several blocks, at block edges and inside blocks: the
// axis reads what a plain vector of records holds after the same steps.
TEST(RowAxisTest, BlocksKeepWhatPlainRecordsKeepThroughEveryEdit) {
  std::mt19937 Rng(5);
  const TUnitConverter Px{utPixel};
  TRowAxis A;
  std::vector<TRowInfo> Model;
  A.Reset(5000, 18, Px);
  Model.assign(5000, TRowAxis::NewRow(18, Px));
  ExpectSame(A, Model, "reset");
  const int Steps = 120;
  for (int Step = 0; Step < Steps; ++Step) {
    const int N = static_cast<int>(Model.size());
    const int At = N ? static_cast<int>(Rng() % static_cast<unsigned>(N)) : 0;
    // Sizes from one row to more than two blocks.
    const int Count = 1 + static_cast<int>(Rng() % (Rng() % 3 == 0 ? 5000u : 40u));
    switch (Rng() % 6) {
      case 0: {
        const int H = static_cast<int>(Rng() % 30);
        A.Insert(At, Count, H, Px);
        Model.insert(Model.begin() + At, static_cast<size_t>(Count), TRowAxis::NewRow(H, Px));
        break;
      }
      case 1: {
        A.Delete(At, Count);
        const int Gone = std::min(Count, N - At);
        if (N) Model.erase(Model.begin() + At, Model.begin() + At + Gone);
        break;
      }
      case 2:
        for (int K = 0; K < Count && N; ++K) {
          const int R = static_cast<int>(Rng() % static_cast<unsigned>(N));
          TRowInfo Rec = RandomRecord(Rng);
          A.SetRecord(R, Rec);
          Model[static_cast<size_t>(R)] = Rec;
        }
        break;
      case 3: {
        const int Len = std::min(Count, N - At);
        std::vector<int> Order(static_cast<size_t>(std::max(Len, 0)));
        std::iota(Order.begin(), Order.end(), At);
        std::shuffle(Order.begin(), Order.end(), Rng);
        A.Permute(At, Order);
        std::vector<TRowInfo> Moved;
        for (int I : Order) Moved.push_back(Model[static_cast<size_t>(I)]);
        std::copy(Moved.begin(), Moved.end(), Model.begin() + At);
        break;
      }
      case 4: {
        // A block of Len rows at From moved back to To or on to end at To.
        const int Len = std::min(Count, 50);
        if (N < Len + 1) break;
        const int From = static_cast<int>(Rng() % static_cast<unsigned>(N - Len + 1));
        const int To = static_cast<int>(Rng() % static_cast<unsigned>(N));
        A.Move(From, Len, To);
        if (To < From)
          std::rotate(Model.begin() + To, Model.begin() + From, Model.begin() + From + Len);
        else if (To >= From + Len)
          std::rotate(Model.begin() + From, Model.begin() + From + Len, Model.begin() + To + 1);
        break;
      }
      default: {
        const int Old = N ? Model[static_cast<size_t>(At)].Height : 18;
        A.AppendCopies(Count, 18);
        if (N) {
          TRowInfo Copy = Model.back();
          Copy.DBRecNo = Copy.RowType = Copy.GroupedCol = Copy.State = Copy.Reserved = 0;
          if (Copy.Height < 2) Copy.Height = Copy.CloneHeight = 18;
          Model.insert(Model.end(), static_cast<size_t>(Count), Copy);
        }
        (void)Old;
        break;
      }
    }
    if (Step % 10 == 9 || Step == Steps - 1) ExpectSame(A, Model, ("step " + std::to_string(Step)).c_str());
    if (::testing::Test::HasFatalFailure()) return;
  }
  A.Delete(0, A.Count());
  EXPECT_EQ(A.Count(), 0);
  EXPECT_EQ(A.Total(5), 0);
  EXPECT_EQ(A.RowAtHeight(0), -1);
}

// How a row is hidden and shown again.
enum class THide { Program, Filter, Outline };

struct TVisibilityCase {
  TUnitType Unit;
  THide Path;
};

class RowVisibilityTest : public velt::testing::GridFixture,
                          public ::testing::WithParamInterface<TVisibilityCase> {};

// Row 3 of a sheet of 8 carries a height of its own; rows 2 and 3 are
// hidden and shown again by one path. While hidden they add nothing to the
// totals and keep their sizes in pixels and in the unit; shown again, every
// row has the sizes and the totals it had before.
TEST_P(RowVisibilityTest, HiddenRowsKeepTheirSizesInEveryUnit) {
  const TVisibilityCase Case = GetParam();
  Show();
  Resize(8, 3);
  Grid->SetUnitType(Case.Unit);
  Grid->SetPhyRowHeight(3, Case.Unit == utPixel ? 31 : Case.Unit == utMillimeter ? 9.5 : 0.4);
  // Column 0 groups rows 2 and 3 apart; column 1 is blank in them; column
  // 2 names each row.
  for (int R = 0; R < 8; ++R) {
    Grid->Cells(R, 0)->SetText(R == 2 || R == 3 ? u"b" : u"a");
    Grid->Cells(R, 1)->SetText(R == 2 || R == 3 ? u"" : u"x");
    Grid->Cells(R, 2)->SetText(plat::IntToStr(R));
  }
  struct TSizes {
    int Height, Kept;
    double Phy;
  };
  std::vector<TSizes> Before;
  for (int R = 0; R < 8; ++R)
    Before.push_back({Grid->GetRowInfo(R).Height, Grid->GetRowHeight(R), Grid->GetPhyRowHeight(R)});
  ASSERT_GT(Before[3].Height, Before[0].Height);
  const int Whole = Grid->GetRowsH(7);

  // Rows 2 and 3 of the sheet; under the outline they sit after their
  // group's header rows.
  std::vector<int> Hidden{2, 3};
  switch (Case.Path) {
    case THide::Program:
      Grid->SetRowVisible(2, false);
      Grid->SetRowVisible(3, false);
      break;
    case THide::Filter:
      Grid->Columns(1)->FilterType = ftNonBlanks;
      Grid->DoFilter();
      break;
    case THide::Outline: {
      Grid->Group(u"0", -1, true);
      Hidden.clear();
      for (int R = 0; R < Grid->GetRows(); ++R)
        if (Grid->RowType(R) == 0 && Grid->PeekCell(R, 0) && Grid->PeekCell(R, 0)->GetText() == u"b")
          Hidden.push_back(R);
      ASSERT_EQ(Hidden.size(), 2u);
      Grid->CloseNode(Hidden[0] - 1);
      break;
    }
  }
  int Sum = 0;
  for (int R = 0; R < Grid->GetRows(); ++R) {
    Sum += Grid->GetRowInfo(R).Height;
    ASSERT_EQ(Grid->GetRowsH(R), Sum) << "row " << R;
  }
  for (size_t I = 0; I < 2; ++I) {
    const int R = Hidden[I];
    const TSizes& Was = Before[2 + I];
    EXPECT_FALSE(Grid->GetRowVisible(R)) << R;
    EXPECT_EQ(Grid->GetRowInfo(R).Height, 0) << R;
    EXPECT_EQ(Grid->GetRowInfo(R).PhyHeight, 0) << "the shown size in the unit of " << R;
    // In a unit other than pixels the kept size is the unit's alone.
    EXPECT_EQ(Grid->GetRowHeight(R), Case.Unit == utPixel ? Was.Kept : 0) << "the kept height of " << R;
    EXPECT_DOUBLE_EQ(Grid->GetPhyRowHeight(R), Was.Phy) << "the kept size in the unit of " << R;
  }

  switch (Case.Path) {
    case THide::Program:
      Grid->SetRowVisible(3, true);
      Grid->SetRowVisible(2, true);
      break;
    case THide::Filter:
      EXPECT_TRUE(Grid->ResetFilter());
      Grid->DoFilter();
      break;
    case THide::Outline:
      Grid->ExpandNode(Hidden[0] - 1);
      Grid->CancelGroup();
      Hidden = {2, 3};
      break;
  }
  // The outline leaves the rows in their groups' order: each row is found
  // by its name.
  ASSERT_EQ(Grid->GetRows(), 8);
  for (int R = 0; R < 8; ++R) {
    const TSizes& Was = Before[static_cast<size_t>(plat::StrToInt(Grid->Cells(R, 2)->GetText()))];
    EXPECT_TRUE(Grid->GetRowVisible(R)) << R;
    EXPECT_EQ(Grid->GetRowInfo(R).Height, Was.Height) << "row " << R;
    EXPECT_EQ(Grid->GetRowHeight(R), Was.Kept) << "row " << R;
    EXPECT_DOUBLE_EQ(Grid->GetPhyRowHeight(R), Was.Phy) << "row " << R;
  }
  EXPECT_EQ(Grid->GetRowsH(7), Whole);
}

INSTANTIATE_TEST_SUITE_P(
    UnitsAndPaths, RowVisibilityTest,
    ::testing::Values(TVisibilityCase{utPixel, THide::Program}, TVisibilityCase{utMillimeter, THide::Program},
                      TVisibilityCase{utInch, THide::Program}, TVisibilityCase{utPixel, THide::Filter},
                      TVisibilityCase{utMillimeter, THide::Filter}, TVisibilityCase{utInch, THide::Filter},
                      TVisibilityCase{utPixel, THide::Outline}, TVisibilityCase{utMillimeter, THide::Outline},
                      TVisibilityCase{utInch, THide::Outline}));

}  // namespace
