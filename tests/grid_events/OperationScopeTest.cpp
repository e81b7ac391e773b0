// The operation scope on its own: structure edits asked for inside nested
// scopes wait, run once and in the order asked when the outermost ends; an
// exception leaves them for the end of the message; a paint leaves them for
// the end of the message too; a grid freed inside a scope is not touched.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "grid/GridFixture.h"
#include "grid/GridEvents.h"
#include "grid/OperationQueue.h"

namespace velt::testing {
namespace {

class OperationScopeTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(5, 3);
    for (int R = 0; R < 5; ++R) Grid->Cells(R, 0)->SetText(std::u16string(1, static_cast<char16_t>(u'a' + R)));
    Show();
  }
  // Column 0's texts, top down ("-" for a row without text).
  std::string Column0() {
    std::string S;
    for (int R = 0; R < Grid->GetRows(); ++R) {
      TCellInfo* Cell = Grid->PeekCell(R, 0);
      const std::u16string T = Cell ? Cell->GetText() : std::u16string();
      S += T.empty() ? "-" : std::string(T.begin(), T.end());
    }
    return S;
  }
};

struct TScopeCase {
  const char* Name;
  std::function<void(TCustomVeltGrid*)> Edits;  // asked for inside the scopes
  const char* After;                             // column 0 after the outermost end
  int Cols;
  int OwnerSpan = 1;  // columns the cell (0, 0) spans after the end
};

const TScopeCase ScopeCases[] = {
    // Each edit names its rows as they stood when it was asked for: an
    // insert before a row an earlier edit deleted does nothing, a deletion
    // takes the row it named wherever the edits before it moved it.
    {"DeleteThenInsert", [](TCustomVeltGrid* G) { G->DeleteRow(0); G->InsertRow(0, 1, false); }, "bcde", 3},
    {"InsertThenDelete", [](TCustomVeltGrid* G) { G->InsertRow(0, 1, false); G->DeleteRow(1); }, "-acde", 3},
    {"InsertThenDeleteOther", [](TCustomVeltGrid* G) { G->InsertRow(2, 1, false); G->DeleteRow(0); }, "b-cde", 3},
    {"AppendThenRebuild", [](TCustomVeltGrid* G) { G->AppendRow(); G->SetRows(2); }, "--", 3},
    {"RebuildThenAppend", [](TCustomVeltGrid* G) { G->SetRows(2); G->AppendRow(); }, "---", 3},
    {"SortThenDeleteFirst", [](TCustomVeltGrid* G) { G->Sort(0, false); G->DeleteRow(0); }, "edcb", 3},
    {"ClearThenSetColumns", [](TCustomVeltGrid* G) { G->Clear(); G->SetCols(5); }, "", 5},
    {"MergeThenDeleteColumn", [](TCustomVeltGrid* G) { G->MergeCells(0, 0, 0, 2); G->DeleteCol(2); }, "abcde", 2, 2},
    {"MoveRowThenDelete", [](TCustomVeltGrid* G) { G->MoveRow(4, 1, 0); G->DeleteRow(1); }, "eacd", 3},
    {"DeleteSameRowTwice", [](TCustomVeltGrid* G) { G->DeleteRow(1); G->DeleteRow(1); }, "acde", 3},
    // Moves, merges and a slot's deletion name their rows and columns the
    // same way: a move puts its block before (asked backwards) or after
    // (asked forwards) the row it named; one named row gone, nothing.
    {"DeleteThenMoveRow", [](TCustomVeltGrid* G) { G->DeleteRow(0); G->MoveRow(4, 1, 1); }, "ebcd", 3},
    {"DeleteThenMoveTheDeletedRow", [](TCustomVeltGrid* G) { G->DeleteRow(0); G->MoveRow(0, 1, 3); }, "bcde", 3},
    {"InsertThenMoveRowForwards", [](TCustomVeltGrid* G) { G->InsertRow(0, 1, false); G->MoveRow(0, 1, 2); },
     "-bcade", 3},
    {"DeleteThenMoveColumn",
     [](TCustomVeltGrid* G) {
       G->Cells(0, 2)->SetText(u"z");
       G->DeleteCol(0);
       G->MoveCol(2, 1, 1);
     },
     "z----", 2},
    {"DeleteThenMergeTheDeletedRow", [](TCustomVeltGrid* G) { G->DeleteRow(0); G->MergeCells(0, 0, 0, 1); }, "bcde",
     3, 1},
    {"InsertThenMerge", [](TCustomVeltGrid* G) { G->InsertRow(0, 1, false); G->MergeCells(0, 0, 0, 1); }, "-abcde", 3,
     1},
    {"DeleteThenDeleteItem", [](TCustomVeltGrid* G) { G->DeleteRow(0); G->DeleteItem(1 * 3 + 0); }, "-cde", 3},
    // Edits of every kind in one handler, each on rows an edit before or
    // after it moves or removes.
    {"InsertThenDeleteAll", [](TCustomVeltGrid* G) { G->InsertRow(2, 1, false); G->DeleteRows(0, 5); }, "-", 3},
    {"DeleteRowsThenInsertInside", [](TCustomVeltGrid* G) { G->DeleteRows(1, 3); G->InsertRow(2, 1, false); }, "ae",
     3},
    {"MoveBlockThenDeleteInside", [](TCustomVeltGrid* G) { G->MoveRow(0, 2, 4); G->DeleteRow(0); }, "cdeb", 3},
    {"InsertColumnThenDeleteColumn", [](TCustomVeltGrid* G) { G->InsertCol(0, 1); G->DeleteCol(0); }, "-----", 3},
    {"DeleteSortDelete", [](TCustomVeltGrid* G) { G->DeleteRow(0); G->Sort(0, false); G->DeleteRow(4); }, "dcb", 3},
    {"EveryKindInterleaved",
     [](TCustomVeltGrid* G) {
       G->InsertRow(1, 1, false);
       G->MoveRow(4, 1, 0);
       G->DeleteRow(2);
       G->MergeCells(3, 0, 3, 1);
       G->DeleteItem(0 * 3 + 0);
       G->DeleteRow(1);
     },
     "e--d", 3},
};

class ScopeOrderTest : public OperationScopeTest, public ::testing::WithParamInterface<TScopeCase> {};

TEST_P(ScopeOrderTest, EditsWaitForTheOutermostScopeAndRunInOrder) {
  const TScopeCase& Case = GetParam();
  {
    TOperationScope Outer(*Grid);
    {
      TOperationScope Inner(*Grid);
      Case.Edits(Grid);
      EXPECT_TRUE(Grid->Queue().InOperation());
    }
    // The inner scope's end runs nothing: the outer one still holds the rows.
    EXPECT_EQ(Column0(), "abcde");
    EXPECT_EQ(Grid->GetCols(), 3);
  }
  EXPECT_FALSE(Grid->Queue().InOperation());
  EXPECT_EQ(Column0(), Case.After);
  EXPECT_EQ(Grid->GetCols(), Case.Cols);
  if (Grid->GetRows() > 0) {
    EXPECT_EQ(Grid->Cells(0, 0)->GetCols(), Case.OwnerSpan);
  }
  if (std::string(Case.Name) == "InsertThenMerge") {
    // The merge went to the row it named, now the second.
    EXPECT_EQ(Grid->Cells(1, 0)->GetCols(), 2);
  }
  // Nothing runs a second time at the end of the message.
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Column0(), Case.After);
  EXPECT_EQ(Grid->GetCols(), Case.Cols);
}

INSTANTIATE_TEST_SUITE_P(Edits, ScopeOrderTest, ::testing::ValuesIn(ScopeCases),
                         [](const ::testing::TestParamInfo<TScopeCase>& I) { return std::string(I.param.Name); });

TEST_F(OperationScopeTest, AQueuedSortRunsOnceAndItsHandlersEditsRunAfterIt) {
  int Sorted = 0;
  Grid->OnSorted = [&](plat::TObject*, int) {
    ++Sorted;
    // An after-event: it runs once its sort is done, and its deletion at
    // once.
    Grid->DeleteRow(0);
  };
  {
    TOperationScope Outer(*Grid);
    TOperationScope Inner(*Grid);
    Grid->Sort(0, false);
    Grid->Sort(0, true);
  }
  EXPECT_EQ(Sorted, 2);
  // Descending, its handler deleting e; ascending, its handler deleting a.
  EXPECT_EQ(Column0(), "bcd");
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Sorted, 2);
}

TEST_F(OperationScopeTest, AnExceptionLeavesTheQueueForTheEndOfTheMessage) {
  try {
    TOperationScope Outer(*Grid);
    Grid->DeleteRow(0);
    {
      TOperationScope Inner(*Grid);
      Grid->DeleteRow(1);
      throw std::runtime_error("handler failed");
    }
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(Grid->Queue().InOperation());
  EXPECT_EQ(Column0(), "abcde");
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Column0(), "cde");
}

TEST_F(OperationScopeTest, AQueuedEditThatRaisesStopsTheRunAndTheRestWaits) {
  bool Raised = false;
  try {
    TOperationScope Scope(*Grid);
    Grid->DeleteRow(4);
    Grid->SetRows(1 << 30);  // past the cell store's limit: raises
    Grid->DeleteRow(0);
  } catch (const std::exception&) {
    Raised = true;
  }
  EXPECT_TRUE(Raised);
  EXPECT_EQ(Column0(), "abcd");
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Column0(), "bcd");
}

TEST_F(OperationScopeTest, APaintLeavesTheQueueForTheEndOfTheMessage) {
  {
    TPaintScope Paint(*Grid);
    Grid->DeleteRow(0);
  }
  EXPECT_EQ(Column0(), "abcde");
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Column0(), "bcde");
  // An operation around a paint decides: its end runs the queue.
  {
    TOperationScope Outer(*Grid);
    TPaintScope Paint(*Grid);
    Grid->DeleteRow(0);
  }
  EXPECT_EQ(Column0(), "cde");
}

TEST_F(OperationScopeTest, AGridFreedInsideTheScopeIsNotTouched) {
  int Runs = 0;
  {
    TOperationScope Scope(*Grid);
    Grid->DeleteRow(0);
    Grid->OnSorted = [&](plat::TObject*, int) { ++Runs; };
    Grid->Sort(0, true);
    delete Grid;
    Grid = nullptr;
  }
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Runs, 0);
  EXPECT_EQ(Form->GetControlCount(), 0);
}

}  // namespace
}  // namespace velt::testing
