#include "grid/GridFixture.h"

#include <stdexcept>

using namespace velt;
using velt::testing::GridFixture;

using GridObjectTest = GridFixture;

TEST_F(GridObjectTest, NewGridHasTheConstructorState) {
  EXPECT_EQ(Grid->GetRows(), 4);
  EXPECT_EQ(Grid->GetCols(), 4);
  EXPECT_EQ(Grid->GetWidth(), 324);
  EXPECT_EQ(Grid->GetHeight(), 172);
  EXPECT_EQ(Grid->FGridWidth, 300);
  EXPECT_EQ(Grid->FGridHeight, 132);
  EXPECT_EQ(Grid->GetGridType(), gtInvoice);
  for (int I = 0; I < 16; ++I) EXPECT_EQ(Grid->PeekCell(I), nullptr);
  EXPECT_EQ(Grid->GetCellList()->GetCount(), 16);
  for (int R = 0; R < 4; ++R) {
    EXPECT_EQ(Grid->GetRowHeight(R), 18);
    EXPECT_EQ(Grid->GetRowsH(R), 18 * (R + 1));
  }
  for (int C = 0; C < 4; ++C) {
    ASSERT_NE(Grid->Columns(C), nullptr);
    EXPECT_EQ(Grid->Columns(C)->GetIndex(), C);
    EXPECT_EQ(Grid->GetColWidth(C), 60);
    EXPECT_EQ(Grid->GetColsW(C), 60 * (C + 1));
    EXPECT_TRUE(Grid->Columns(C)->GetVisible());
  }
  EXPECT_EQ(Grid->Columns(-1), nullptr);
  EXPECT_EQ(Grid->Columns(4), nullptr);
  EXPECT_EQ(Grid->GetFont()->GetName(), u"Tahoma");
  EXPECT_STREQ(Grid->GetVersion(), "7.2");
  Grid->SetVersion("1.0");
  EXPECT_STREQ(Grid->GetVersion(), "7.2");
  EXPECT_EQ(Grid->GetVeltHint()->GetDirection(), hdDownRight);
  EXPECT_EQ(Grid->GetLeftPanel()->GetKind(), 1);
  EXPECT_EQ(Grid->GetTopPanel()->GetKind(), 0);
  EXPECT_NE(Grid->GetClipFormat(), 0);
  EXPECT_NE(Grid->GetCsvFormat(), Grid->GetClipFormat());
  EXPECT_EQ(plat::FormatSettings.ShortDateFormat, u"yyyy-mm-dd");
}

TEST_F(GridObjectTest, FormFilesStoreOnlyWhatDiffersFromTheDeclaredDefault) {
  EXPECT_TRUE(Grid->GetOptions() == InitialGridOptions);
  EXPECT_TRUE(Grid->IsOptionsStored()) << "the constructor's set differs from the declared one";
  TVeltGridOptions O = Grid->GetOptions();
  O.Exclude(vgoAutoNextRowCol);
  Grid->SetOptions(O);
  EXPECT_FALSE(Grid->IsOptionsStored());
  EXPECT_EQ(DeclaredGridOptions.Word(0), 0x15FFC1FCu);
  EXPECT_EQ(InitialGridOptions.Word(0), 0x35FFC1FCu);
  EXPECT_TRUE(Grid->IsRowsStored()) << "4 differs from the declared 6";
  Resize(6, 6);
  EXPECT_FALSE(Grid->IsRowsStored());
  EXPECT_FALSE(Grid->IsColsStored());
}

TEST_F(GridObjectTest, CellsAreCreatedOnDemandOnly) {
  EXPECT_EQ(Grid->Cells(-1, 0), nullptr);
  EXPECT_EQ(Grid->Cells(0, 4), nullptr);
  EXPECT_EQ(Grid->Cells(4, 0), nullptr);
  for (int I = 0; I < 16; ++I) EXPECT_EQ(Grid->PeekCell(I), nullptr) << "a rejected position creates nothing";
  TCellInfo* A = Grid->Cells(2, 3);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(Grid->PeekCell(2 * 4 + 3), A);
  EXPECT_EQ(Grid->Cells(2, 3), A) << "one object per position";
  EXPECT_EQ(A->GetRow(), 2);
  EXPECT_EQ(A->GetCol(), 3);
  EXPECT_EQ(A->GetOwner(), Grid);
  EXPECT_EQ(A->GetData(), nullptr);
  // Reading never creates.
  (void)A->GetBackColor();
  (void)A->GetLeftCell();
  (void)Grid->GetCellText(1, 1);
  EXPECT_EQ(A->GetData(), nullptr);
  EXPECT_EQ(Grid->PeekCell(1, 1), nullptr);
  EXPECT_EQ(Grid->GetCellList()->Get(-1), nullptr);
  EXPECT_EQ(Grid->GetCellList()->Get(16), nullptr);
}

TEST_F(GridObjectTest, CountsRebuildTheSheet) {
  Grid->Cells(1, 1)->SetText(u"x");
  Grid->Columns(1)->SetBackColor(plat::clRed);
  Resize(10, 7);
  EXPECT_EQ(Grid->GetCellList()->GetCount(), 70);
  EXPECT_EQ(Grid->PeekCell(1, 1), nullptr);
  EXPECT_EQ(Grid->Columns(1)->GetBackColor(), plat::clWhite) << "new columns";
  EXPECT_EQ(Grid->GetRowsH(9), 180);
  EXPECT_EQ(Grid->GetColsW(6), 420);
  EXPECT_EQ(Grid->GetGridWidth(), 480);
  Grid->SetRows(-1);
  EXPECT_EQ(Grid->GetRows(), 10);
}

TEST_F(GridObjectTest, CellRectanglesFollowTheRunningTotals) {
  plat::TRect R = Grid->GetCellRect(1, 2);
  EXPECT_EQ(R, plat::TRect(10 + 30 + 120, 10 + 30 + 18, 10 + 30 + 180, 10 + 30 + 36));
  EXPECT_EQ(Grid->GetCellRect(1, 2).Right, Grid->GetCellRect(1, 3).Left);
  EXPECT_EQ(Grid->GetCellRect(1, 2).Bottom, Grid->GetCellRect(2, 2).Top);
  EXPECT_EQ(Grid->CellRect(9, 9), plat::TRect());
}

TEST_F(GridObjectTest, DestructionFreesCellsColumnsAndNames) {
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C) Grid->Cells(R, C)->SetText(u"t");
  Grid->Cells(0, 0)->SetName(u"Total");
  Grid->Cells(1, 1)->SetCols(2);
  Grid->Cells(2, 2)->SetText(u"=A1+1");
  Grid->Columns(0)->SetName(u"First");
  Grid->Cells(3, 3)->GetFont()->SetSize(20);
  Show();
  // TearDown deletes the form and with it the grid; the sanitizer build
  // reports anything left behind.
}

TEST_F(GridObjectTest, ShownGridPaintsItsCellsFromTheColumns) {
  Grid->Columns(1)->SetBackColor(0x0000FF);
  Grid->Cells(2, 2)->SetBackColor(0x00FF00);
  Show();
  EXPECT_EQ(CellCentreColour(0, 1), 0x0000FF);
  EXPECT_EQ(CellCentreColour(2, 2), 0x00FF00);
  EXPECT_EQ(CellCentreColour(0, 0), 0xFFFFFF);
}
