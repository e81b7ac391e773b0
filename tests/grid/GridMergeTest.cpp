#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "grid/GridFixture.h"
#include "grid/GridInternals.h"
#include "platform/classes/Streams.h"

using namespace velt;
using velt::testing::GridFixture;

class GridMergeTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Show();
    Resize(8, 6);
  }
  // Checks that (Row, Col) owns Rows x Cols and that every other position of
  // the area points back at it.
  void ExpectArea(int Row, int Col, int Rows, int Cols) {
    TCellInfo* Owner = Grid->PeekCell(Row, Col);
    ASSERT_NE(Owner, nullptr) << Row << "," << Col;
    EXPECT_EQ(Owner->GetRows(), Rows) << "owner " << Row << "," << Col;
    EXPECT_EQ(Owner->GetCols(), Cols) << "owner " << Row << "," << Col;
    EXPECT_TRUE(Owner->GetNeedDraw());
    EXPECT_GE(Grid->GetMergeCells()->IndexOf(Owner), 0) << "listed";
    for (int R = Row; R < Row + Rows; ++R)
      for (int C = Col; C < Col + Cols; ++C) {
        if (R == Row && C == Col) continue;
        TCellInfo* Cell = Grid->PeekCell(R, C);
        ASSERT_NE(Cell, nullptr) << R << "," << C;
        EXPECT_FALSE(Cell->GetNeedDraw()) << R << "," << C;
        EXPECT_EQ(Cell->GetMergeRow(), Row) << R << "," << C;
        EXPECT_EQ(Cell->GetMergeCol(), Col) << R << "," << C;
      }
  }
};

TEST_F(GridMergeTest, MergeCellsTakesOnlyProperRectangles) {
  struct {
    int R1, C1, R2, C2;
  } Refused[] = {{2, 1, 2, 1}, {3, 1, 1, 2}, {1, 3, 2, 1}, {-1, 0, 1, 1}, {0, 0, 8, 1}, {0, 0, 1, 6}};
  for (const auto& C : Refused) {
    Grid->MergeCells(C.R1, C.C1, C.R2, C.C2);
    EXPECT_EQ(Grid->GetMergeCells()->GetCount(), 0) << C.R1 << "," << C.C1 << "-" << C.R2 << "," << C.C2;
  }
  Grid->MergeCells(1, 1, 3, 2);
  ExpectArea(1, 1, 3, 2);
  EXPECT_EQ(Grid->GetMergeCells()->GetCount(), 1);
  // The current cell outside a selection moves to the widened selection's
  // corner. No public move leaves it outside: the view state's own setters
  // make the state.
  TGridInternals::View(*Grid).Select(TRowCol{4, 4}, TRowCol{5, 5});
  TGridInternals::View(*Grid).MoveTo(7, 0);
  Grid->MergeSelection();
  ExpectArea(4, 4, 2, 2);
  EXPECT_EQ(Grid->ViewState().Row(), 4);
  EXPECT_EQ(Grid->ViewState().Col(), 4);
}

TEST_F(GridMergeTest, CalMergeCellReappliesAndDropsSingleCells) {
  Grid->MergeCells(0, 0, 1, 1);
  Grid->MergeCells(3, 2, 3, 4);
  Grid->RestoreDraw();
  EXPECT_TRUE(Grid->PeekCell(1, 1)->GetNeedDraw());
  Grid->CalMergeCell();
  ExpectArea(0, 0, 2, 2);
  ExpectArea(3, 2, 1, 3);
  TCellInfo* Owner = Grid->PeekCell(3, 2);
  Owner->EditData()->FCols = 1;  // shrunk behind the list's back
  Grid->CalMergeCell();
  EXPECT_EQ(Grid->GetMergeCells()->IndexOf(Owner), -1);
}

TEST_F(GridMergeTest, DeletingColumnsSplitsTheAreasTheyCross) {
  // (0,1) spans columns 1..4; deleting column 2 leaves 1..3.
  Grid->MergeCells(0, 1, 1, 4);
  Grid->DeleteCol(2);
  ExpectArea(0, 1, 2, 3);
  // (3,1) spans 1..3; deleting column 1 hands the area to what was (3,2).
  Grid->MergeCells(3, 1, 3, 3);
  Grid->PeekCell(3, 2)->SetText(u"second");
  Grid->DeleteCol(1);
  ExpectArea(3, 1, 1, 2);
  EXPECT_EQ(Grid->PeekCell(3, 1)->GetText(), u"second");
  EXPECT_EQ(Grid->PeekCell(3, 1)->GetCol(), 1);
}

TEST_F(GridMergeTest, DeletingRowsSplitsVerticalAreas) {
  Grid->MergeCells(1, 2, 4, 3);
  Grid->DeleteRow(2);
  ExpectArea(1, 2, 3, 2);
  Grid->DeleteRow(1);
  ExpectArea(1, 2, 2, 2);
  EXPECT_EQ(Grid->GetRowsH(Grid->GetRows() - 1), Grid->GetRows() * 18);
}

TEST_F(GridMergeTest, BlocksAboutToMoveBreakTheirAreasUp) {
  Grid->MergeCells(2, 0, 2, 4);  // columns 0..4
  Grid->ResetColOfMergeCell(3, 1);
  // The last column of the area (4) becomes a stand-alone cell.
  TCellInfo* Cell = Grid->PeekCell(2, 4);
  EXPECT_TRUE(Cell->GetNeedDraw());
  EXPECT_EQ(Cell->GetMergeCol(), -1);
  EXPECT_FALSE(Grid->PeekCell(2, 3)->GetNeedDraw() == true && Grid->PeekCell(2, 3)->GetMergeCol() == -1);
}

TEST_F(GridMergeTest, CrossFlagsFollowFrozenBandsOnSpreadsheetGrids) {
  Grid->MergeCells(0, 0, 2, 0);
  Grid->SetFixRowCount(1);
  Grid->UpdateCrossFlag();
  EXPECT_FALSE(Grid->GetCrossFixRow()) << "an invoice grid has no frozen band";
  Grid->SetGridType(gtExcel);
  EXPECT_TRUE(Grid->GetCrossFixRow());
  EXPECT_FALSE(Grid->GetCrossFixCol());
  Grid->SetFixColCount(1);
  EXPECT_FALSE(Grid->GetCrossFixCol()) << "the area stays in column 0";
  Grid->MergeCells(5, 2, 5, 3);
  EXPECT_TRUE(Grid->GetCrossFixCol()) << "ends right of the frozen columns";
}

TEST_F(GridMergeTest, SortRangesThatWouldBreakAreas) {
  Grid->SetSortBeginRow(2);
  Grid->SetSortEndRow(5);
  EXPECT_FALSE(Grid->FindErrorMerge());
  for (int R = 2; R <= 5; ++R) Grid->MergeCells(R, 3, R, 4);
  EXPECT_FALSE(Grid->FindErrorMerge()) << "the same two-column area on every row";
  Grid->MergeCells(7, 3, 7, 4);
  EXPECT_FALSE(Grid->FindErrorMerge()) << "outside the range";
  Grid->MergeCells(1, 0, 3, 0);
  EXPECT_TRUE(Grid->FindErrorMerge()) << "a vertical area cut by the range's top";
  Resize(8, 6);
  Grid->SetSortBeginRow(2);
  Grid->SetSortEndRow(5);
  Grid->MergeCells(4, 1, 4, 2);
  EXPECT_TRUE(Grid->FindErrorMerge()) << "a horizontal area on one row only";
}

// The list of merge owners is the grid's index: every public path that
// merges, splits, moves or frees areas keeps it equal to the cells whose
// span is larger than one position, and the list a caller gets is a copy
// whose changes reach nothing of the grid.
TEST_F(GridMergeTest, TheOwnerListFollowsEveryPublicPath) {
  Resize(30, 8);
  // The cells whose span is larger than one position, and every cell.
  auto Cells = [&](bool SpannedOnly) {
    std::set<TCellInfo*> Got;
    for (int R = 0; R < Grid->GetRows(); ++R)
      for (int C = 0; C < Grid->GetCols(); ++C)
        if (TCellInfo* Cell = Grid->PeekCell(R, C); Cell && (!SpannedOnly || Cell->GetRows() > 1 || Cell->GetCols() > 1))
          Got.insert(Cell);
    return Got;
  };
  // Every spanning cell is listed; a listed owner is a live cell of the
  // grid (one that a merge shrank to a single position may wait there
  // until the areas are applied again).
  auto Agree = [&](const std::set<TCellInfo*>& List) {
    const std::set<TCellInfo*> Spanning = Cells(true), All = Cells(false);
    return std::includes(List.begin(), List.end(), Spanning.begin(), Spanning.end()) &&
           std::includes(All.begin(), All.end(), List.begin(), List.end());
  };
  auto Listed = [&] {
    std::set<TCellInfo*> Got;
    TObjList* List = Grid->GetMergeCells();
    for (int I = 0; I < List->GetCount(); ++I) Got.insert(static_cast<TCellInfo*>(List->Get(I)));
    EXPECT_EQ(static_cast<int>(Got.size()), List->GetCount()) << "an owner is listed once";
    return Got;
  };
  std::mt19937 Rng(44);
  auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
  for (int Step = 0; Step < 120; ++Step) {
    const int Rows = Grid->GetRows(), Cols = Grid->GetCols();
    std::string What;
    switch (Pick(0, 7)) {
      case 0:
      case 1: {
        const int R = Pick(0, Rows - 1), C = Pick(0, Cols - 1);
        What = "merge";
        Grid->MergeCells(R, C, std::min(Rows - 1, R + Pick(0, 3)), std::min(Cols - 1, C + Pick(0, 2)));
        break;
      }
      case 2:
        What = "insert row";
        Grid->InsertRow(Pick(0, Rows - 1), Pick(1, 2), Pick(0, 1) == 1);
        break;
      case 3:
        What = "delete rows";
        if (Rows > 6) Grid->DeleteRows(Pick(0, Rows - 1), Pick(1, 3));
        break;
      case 4:
        What = "insert col";
        if (Cols < 14) Grid->InsertCol(Pick(0, Cols - 1), 1);
        break;
      case 5:
        What = "delete col";
        if (Cols > 4) Grid->DeleteCol(Pick(0, Cols - 1));
        break;
      case 6: {
        What = "free a cell";
        const int R = Pick(0, Rows - 1), C = Pick(0, Cols - 1);
        if (TCellInfo* Cell = Grid->PeekCell(R, C); Cell && Cell->GetNeedDraw()) Grid->DeleteItem(R * Cols + C);
        break;
      }
      default: {
        What = "document round trip";
        plat::TMemoryStream Doc;
        Grid->SaveToStream(&Doc, false, true);
        Doc.SetPosition(0);
        Grid->LoadFromStream(&Doc);
        break;
      }
    }
    ASSERT_TRUE(Agree(Listed())) << "step " << Step << ": " << What;
  }
  // Changing the handed-out list changes nothing of the grid's.
  Grid->MergeCells(0, 0, 1, 1);
  const std::set<TCellInfo*> Before = Listed();
  TObjList* Copy = Grid->GetMergeCells();
  Copy->Clear();
  Copy->Add(Grid->Cells(5, 5));
  EXPECT_EQ(Listed(), Before);
  TCellInfo* Freed = Grid->PeekCell(0, 0);
  Grid->DeleteItem(0);
  EXPECT_EQ(Listed().count(Freed), 0u) << "a freed owner leaves the list";
  EXPECT_TRUE(Agree(Listed()));
  Grid->CalMergeCell();
  EXPECT_EQ(Listed(), Cells(true)) << "applied again, the list holds the spanning cells alone";
}
