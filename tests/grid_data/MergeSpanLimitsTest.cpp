// Merge spans and block counts near the integer limit: the public calls
// and a damaged cell block claiming a span of 2147483647 are clamped to the
// grid or refused, never wrapped around.

#include <climits>
#include <cstring>
#include <vector>

#include "grid/GridFixture.h"
#include "platform/classes/Streams.h"

using namespace velt;

namespace {

// Runs on a shown grid of 20 rows and 10 columns, so the largest span a cell at (R, C) can have is
// 20 - R rows by 10 - C columns.
class MergeSpanLimitsTest : public velt::testing::GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(20, 10);
    Show();
  }
  // Every position of the area is covered by its owner at (R, C).
  void ExpectArea(int R, int C, int Rows, int Cols) {
    // The spans are read from the owner alone. The other positions must hold a cell with NeedDraw
    // off, so the loop skips the owner itself.
    TCellInfo* Owner = Grid->PeekCell(R, C);
    ASSERT_NE(Owner, nullptr);
    EXPECT_EQ(Owner->GetRows(), Rows);
    EXPECT_EQ(Owner->GetCols(), Cols);
    for (int Row = R; Row < R + Rows; ++Row)
      for (int Col = C; Col < C + Cols; ++Col) {
        if (Row == R && Col == C) continue;
        TCellInfo* Cell = Grid->PeekCell(Row, Col);
        ASSERT_NE(Cell, nullptr) << Row << "," << Col;
        EXPECT_FALSE(Cell->GetNeedDraw()) << Row << "," << Col;
      }
  }
};

}  // namespace

TEST_F(MergeSpanLimitsTest, PublicCallsWithCountsNearTheLimitAreClampedOrRefused) {
  Grid->Cells(2, 3)->SetCols(INT_MAX);
  Grid->Cells(2, 3)->SetRows(INT_MAX);
  // From row 2 and column 3 the grid has 20 - 2 = 18 rows and 10 - 3 = 7 columns left.
  ExpectArea(2, 3, 18, 7);
  // These are the smallest counts whose sum with the position leaves int: 2 + (INT_MAX - 1) and 3
  // + (INT_MAX - 2) are both INT_MAX + 1.
  Grid->Cells(2, 3)->SetRows(INT_MAX - 1);
  Grid->Cells(2, 3)->SetCols(INT_MAX - 2);
  ExpectArea(2, 3, 18, 7);
  Grid->Cells(15, 9)->SetText(u"kept");
  plat::TMemoryStream S;
  // One byte goes in first, so the size check below notices a stream that was emptied as well as
  // one that was added to.
  S.WriteBuffer("x", 1);
  Grid->SaveCellsToStream(1, 1, INT_MAX, 1, &S);
  Grid->SaveCellsToStream(1, 1, 1, INT_MAX, &S);
  Grid->SaveCellsToStream(19, 9, INT_MAX, INT_MAX, &S);
  EXPECT_EQ(S.GetSize(), 1) << "an area past the grid leaves the stream untouched";
  Grid->CopyStructure(15, 9, INT_MAX, 1, 0, 0, true);
  Grid->CopyStructure(0, 0, INT_MAX, INT_MAX, 15, 9, true);
  Grid->CopyStructure(0, 0, 1, INT_MAX, 15, 9, true);
  // Both corners are checked because the copies ran in both directions between (15, 9) and (0, 0).
  EXPECT_EQ(Grid->Cells(15, 9)->GetText(), u"kept");
  EXPECT_EQ(Grid->GetCellText(0, 0), u"");
}

TEST_F(MergeSpanLimitsTest, ADamagedBlockClaimingAHugeSpanIsClampedToTheGrid) {
  Grid->MergeCells(0, 0, 6, 4);
  Grid->Cells(0, 0)->SetText(u"owner");
  plat::TMemoryStream S;
  Grid->SaveCellsToStream(0, 0, 1, 1, &S);
  std::vector<std::uint8_t> Bytes(static_cast<std::size_t>(S.GetSize()));
  std::memcpy(Bytes.data(), S.GetMemory(), Bytes.size());
  // The owner's record holds its spans, rows then columns: 7 and 5.
  const std::uint8_t Spans[8] = {7, 0, 0, 0, 5, 0, 0, 0};
  std::size_t Found = 0, At = 0;
  for (std::size_t I = 21; I + 8 <= Bytes.size(); ++I)
    if (std::memcmp(Bytes.data() + I, Spans, 8) == 0) {
      ++Found;
      At = I;
    }
  // The spans are found by their byte pattern, so a second match would leave it unclear which
  // bytes to overwrite.
  ASSERT_EQ(Found, 1u);
  for (int K = 0; K < 2; ++K) {
    const std::uint8_t Max[4] = {0xFF, 0xFF, 0xFF, 0x7F};
    std::memcpy(Bytes.data() + At + 4 * K, Max, 4);
  }
  // The expected areas are 17 by 8, a single cell in the last corner, and the whole 20 by 10 grid.
  for (const auto& [R, C] : std::vector<std::pair<int, int>>{{3, 2}, {19, 9}, {0, 0}}) {
    SCOPED_TRACE(std::to_string(R) + "," + std::to_string(C));
    // Each pass starts from an emptied grid, so a merge left by the previous target cannot satisfy
    // the checks.
    Grid->Clear();
    Resize(20, 10);
    plat::TMemoryStream Damaged;
    Damaged.WriteBuffer(Bytes.data(), static_cast<plat::Int64>(Bytes.size()));
    Damaged.SetPosition(0);
    Grid->LoadCellsFromStream(&Damaged, R, C, false, false);
    EXPECT_EQ(Grid->Cells(R, C)->GetText(), u"owner");
    ExpectArea(R, C, 20 - R, 10 - C);
    Grid->Repaint();
  }
}
