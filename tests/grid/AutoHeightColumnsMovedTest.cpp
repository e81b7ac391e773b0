// The columns that ask for automatic height, found again after they move
// between paints: moved by the program or the mouse's block, deleted,
// inserted before, reordered several times, the count cut and grown, and a
// column's setting changed from a measuring handler while a paint runs.

#include <functional>
#include <vector>

#include "grid/CellInfo.h"
#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"

using namespace velt;
using velt::testing::GridFixture;

namespace auto_height_columns_moved {
const plat::UnicodeString Long =
    u"a long text that wraps over several lines in a narrow column and asks for a tall row";
}  // namespace auto_height_columns_moved

using auto_height_columns_moved::Long;

class AutoHeightColumnsMovedTest : public GridFixture {
 protected:
  void Paint() {
    Grid->Invalidate();
    plat::HeadlessHost::RunUntilIdle();
  }
  void Flatten() {
    for (int R = 0; R < Grid->GetRows(); ++R) Grid->SetRowHeight(R, 18);
  }
  // Row's height is what Col's text needs.
  ::testing::AssertionResult Fits(int Row, int Col) {
    const int Need = Grid->GetRowAutoHeight(Row, Col, Long);
    if (Need <= 18) return ::testing::AssertionFailure() << "the text needs no tall row";
    if (Grid->GetRowHeight(Row) != Need)
      return ::testing::AssertionFailure() << "row " << Row << " is " << Grid->GetRowHeight(Row) << ", needs " << Need;
    return ::testing::AssertionSuccess();
  }
};

TEST_F(AutoHeightColumnsMovedTest, TheAskingColumnIsFoundWhereverItMoved) {
  Grid->SetBounds(0, 0, 600, 440);
  Resize(8, 400);
  Show();
  // Column 300 asks; its text is the long one in every row.
  Grid->Columns(300)->SetWidth(30);
  Grid->Columns(300)->SetAutoHeight(true);
  for (int R = 1; R < 8; ++R) Grid->Cells(R, 300)->SetText(Long);
  Paint();
  ASSERT_TRUE(Fits(1, 300));
  int At = 300;
  struct TStep {
    const char* Name;
    std::function<int(TVeltGrid&, int)> Move;  // the column's new place
  };
  const std::vector<TStep> Steps = {
      {"moved left by the program", [](TVeltGrid& G, int C) { G.MoveCol(C, 1, 10); return 10; }},
      {"moved right with its neighbours", [](TVeltGrid& G, int C) { G.MoveCol(C - 2, 3, 200); return 200; }},
      {"columns deleted before it", [](TVeltGrid& G, int C) {
         G.DeleteCol(0);
         G.DeleteCol(0);
         return C - 2;
       }},
      {"columns inserted before it", [](TVeltGrid& G, int C) { G.InsertCol(5, 7); return C + 7; }},
      {"columns appended", [](TVeltGrid& G, int C) { G.AppendCol(20, false); return C; }},
      {"moved to the end", [](TVeltGrid& G, int C) { G.MoveCol(C, 1, G.GetCols() - 1); return G.GetCols() - 1; }},
  };
  for (const TStep& S : Steps) {
    SCOPED_TRACE(S.Name);
    At = S.Move(*Grid, At);
    ASSERT_TRUE(Grid->Columns(At)->GetAutoHeight()) << "the column went elsewhere";
    Flatten();
    Paint();
    for (int R = 1; R < 8; ++R) EXPECT_TRUE(Fits(R, At)) << R;
    // The column that now stands where it stood before does not ask.
    EXPECT_EQ(Grid->GetRowHeight(0), 18);
  }
  // Deleted: nothing asks, the rows keep the height given them.
  Grid->DeleteCol(At);
  Flatten();
  Paint();
  for (int R = 0; R < 8; ++R) EXPECT_EQ(Grid->GetRowHeight(R), 18) << R;
}

// A handler of the measurement turns automatic height on in another column
// and off in its own while a paint measures: the paint ends, and the next
// one fits the rows to the column that asks then.
TEST_F(AutoHeightColumnsMovedTest, AMeasuringHandlerThatChangesWhichColumnsAsk) {
  Grid->SetBounds(0, 0, 600, 440);
  Resize(8, 60);
  Show();
  for (int C : {3, 40}) {
    Grid->Columns(C)->SetWidth(30);
    for (int R = 1; R < 8; ++R) Grid->Cells(R, C)->SetText(Long);
  }
  Grid->Columns(3)->SetAutoHeight(true);
  int Calls = 0;
  Grid->OnGetText = [&](plat::TObject*, int, int ACol, plat::UnicodeString&) {
    if (ACol == 3 && Calls++ == 0) {
      Grid->Columns(40)->SetAutoHeight(true);
      Grid->Columns(3)->SetAutoHeight(false);
      Grid->DeleteCol(10);  // waits for the paint's end, or runs: either way column 40 becomes 39
    }
  };
  Paint();
  Grid->OnGetText = nullptr;
  EXPECT_GE(Calls, 1);
  const int Asking = Grid->Columns(39)->GetAutoHeight() ? 39 : 40;
  ASSERT_TRUE(Grid->Columns(Asking)->GetAutoHeight());
  Flatten();
  Paint();
  for (int R = 1; R < 8; ++R) EXPECT_TRUE(Fits(R, Asking)) << R;
}
