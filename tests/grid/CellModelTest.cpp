/*
 * Checks how a grid cell answers for its style, text, items, span and neighbours, and when it
 * repaints. A cell without a record reads its style from its column; the first differing style
 * write creates the record, filled from the column. Grid->Cells gives a cell to work on, while
 * PeekCell and the other Peek calls only look, so tests use them where a read must not create
 * anything. Tests of repainting show the grid, note the painter's count and compare it after a
 * change.
 */
#include <memory>

#include "grid/GridFixture.h"
#include "grid/GridPainter.h"
#include "grid/VeltColumn.h"
#include "platform/system/Exceptions.h"

using namespace velt;
using velt::testing::GridFixture;

using CellModelTest = GridFixture;

TEST_F(CellModelTest, ABareCellAnswersFromItsColumn) {
  TVeltColumn* C = Grid->Columns(1);
  C->SetCellType(ctCombo);
  C->SetDigits(4);
  C->SetHorAlignment(plat::taRightJustify);
  C->SetCharCase(ecUpperCase);
  TCellInfo* Cell = Grid->Cells(0, 1);
  EXPECT_EQ(Cell->GetCellType(), ctCombo);
  EXPECT_EQ(Cell->GetDigits(), 4);
  EXPECT_EQ(Cell->GetHorAlignment(), plat::taRightJustify);
  EXPECT_EQ(Cell->GetCharCase(), ecUpperCase);
  EXPECT_EQ(Cell->GetData(), nullptr);
  // Setting what it reads already creates no record.
  Cell->SetThousandSeparators(C->GetThousandSeparators());
  Cell->SetBackColor(C->GetBackColor());
  EXPECT_EQ(Cell->GetData(), nullptr);
  // The first style write fills the record from the column.
  Cell->SetWordWrap(true);
  ASSERT_NE(Cell->GetData(), nullptr);
  // Only the word wrap was written, so the values from here on show what the new record took over
  // from the column.
  EXPECT_EQ(Cell->GetCellType(), ctCombo);
  EXPECT_EQ(Cell->GetDigits(), 4);
  EXPECT_EQ(Cell->GetHorAlignment(), plat::taRightJustify);
  EXPECT_EQ(Cell->GetCharCase(), ecUpperCase) << "the record keeps the column's letter case";
}

TEST_F(CellModelTest, AFreshRecordHoldsTheBareDefaults) {
  TCellInfo* Cell = Grid->Cells(1, 1);
  // Makes the record without writing a style, so the getters below read its starting values.
  Cell->CheckNil();
  EXPECT_EQ(Cell->GetLeftFrameWidth(), 1);
  EXPECT_EQ(Cell->GetBottomFrameWidth(), 1);
  EXPECT_EQ(Cell->GetTopFrameColor(), 0);
  EXPECT_EQ(Cell->GetRows(), 1);
  EXPECT_EQ(Cell->GetCols(), 1);
  EXPECT_EQ(Cell->GetMergeRow(), -1);
  EXPECT_EQ(Cell->GetMergeCol(), -1);
  EXPECT_EQ(Cell->GetItemIndex(), -1);
  EXPECT_EQ(Cell->GetTabNextRow(), -1);
  EXPECT_EQ(Cell->GetTabNextCol(), -1);
  EXPECT_TRUE(Cell->GetNeedDraw());
  EXPECT_TRUE(Cell->GetLeftLine() && Cell->GetTopLine() && Cell->GetRightLine() && Cell->GetBottomLine());
  EXPECT_FALSE(TCellInfo::notDefaultCell(Cell)) << "a fresh record reads as a bare cell";
  EXPECT_TRUE(TCellInfo::notDefaultCell(Grid->Cells(0, 0)) == false);
}

TEST_F(CellModelTest, CheckValuesMakeACheckBoxThatTheFirstWriteKeeps) {
  TVeltColumn* C = Grid->Columns(0);
  C->SetValueChecked(u"Y");
  C->SetValueUnChecked(u"N");
  TCellInfo* Cell = Grid->Cells(0, 0);
  EXPECT_EQ(Cell->GetCellType(), ctCheckBox);
  // The column was given no cell type, only its two check values. This write creates the record,
  // which has to keep the check box type worked out from them.
  Cell->SetBackColor(plat::clYellow);
  EXPECT_EQ(Cell->GetCellType(), ctCheckBox);
}

TEST_F(CellModelTest, NarrowFieldsAndClampedSetters) {
  TCellInfo* Cell = Grid->Cells(0, 0);
  Cell->SetBiasWidth(7);
  // The field keeps the low two bits: 7 is binary 111 and leaves 3, and -1 has all bits set and
  // leaves 3 too. Clamping would have turned -1 into 0.
  EXPECT_EQ(Cell->GetBiasWidth(), 3);
  Cell->SetBiasWidth(-1);
  EXPECT_EQ(Cell->GetBiasWidth(), 3);
  Cell->SetMaxLength(-5);
  EXPECT_EQ(Cell->GetMaxLength(), 0);
  Cell->SetMaxLength(20);
  // Zero has to replace the earlier 20, not be passed over as an empty value.
  Cell->SetMaxLength(0);
  EXPECT_EQ(Cell->GetMaxLength(), 0);
  Cell->SetTextLMargin(65535);
  EXPECT_EQ(Cell->GetTextLMargin(), 65535);
  EXPECT_EQ(Cell->GetTextTMargin(), 2) << "a margin does not spill into its neighbour";
  Cell->SetDigits(300);
  // Only the low byte is kept: 300 - 256 = 44.
  EXPECT_EQ(Cell->GetDigits(), 300 & 0xFF);
}

TEST_F(CellModelTest, OwnObjectsAppearOnFirstRead) {
  TCellInfo* Cell = Grid->Cells(0, 0);
  EXPECT_EQ(Cell->PeekFont(), nullptr);
  plat::TFont* F = Cell->GetFont();
  EXPECT_EQ(F->GetName(), Grid->GetFont()->GetName());
  EXPECT_EQ(Cell->PeekFont(), F);
  // The column gets its item before the cell's first GetItems, since that read is what makes the
  // copy.
  Grid->Columns(0)->GetItems()->Add(u"a");
  EXPECT_EQ(Cell->PeekItems(), nullptr);
  EXPECT_EQ(Cell->GetItems()->GetCount(), 1) << "a copy of the column's items";
}

TEST_F(CellModelTest, ItemsOfAComboResetTheIndexAndRepaint) {
  Show();
  TCellInfo* Combo = Grid->Cells(0, 0);
  Combo->SetCellType(ctCombo);
  Combo->GetItems()->Add(u"a");
  Combo->GetItems()->Add(u"b");
  Combo->GetItems()->Add(u"c");
  // Index 10 is past the three items and is cut to the last one, 2, whose text the cell then
  // shows.
  Combo->SetItemIndex(10);
  EXPECT_EQ(Combo->GetData()->FItemIndex, 2);
  EXPECT_EQ(Combo->GetText(), u"c");
  int Before = Grid->Painter().CellPaintCount();
  Combo->GetItems()->Add(u"d");
  EXPECT_EQ(Combo->GetData()->FItemIndex, -1);
  EXPECT_GT(Grid->Painter().CellPaintCount(), Before);
  TCellInfo* Edit = Grid->Cells(1, 0);
  Edit->GetItems()->Add(u"x");
  // Taken after the first Add, so only the second one is measured, when the cell already has its
  // own items.
  Before = Grid->Painter().CellPaintCount();
  Edit->GetItems()->Add(u"y");
  EXPECT_EQ(Grid->Painter().CellPaintCount(), Before) << "an edit cell's items do not show";
}

TEST_F(CellModelTest, RepaintsWaitForTheUpdateBlock) {
  Show();
  TCellInfo* Cell = Grid->Cells(0, 0);
  int Before = Grid->Painter().CellPaintCount();
  Grid->BeginUpdate();
  Cell->SetBackColor(plat::clRed);
  Cell->SetVerAlignment(vtaTop);
  EXPECT_EQ(Grid->Painter().CellPaintCount(), Before);
  Grid->EndUpdate();
  Cell->SetImageIndex(3);
  // Before still dates from ahead of BeginUpdate, so this also asserts that EndUpdate has painted
  // no cell by this point.
  EXPECT_EQ(Grid->Painter().CellPaintCount(), Before) << "no image list, nothing to show";
  Cell->SetBiasColor(plat::clBlue);
  EXPECT_GT(Grid->Painter().CellPaintCount(), Before);
}

TEST_F(CellModelTest, Neighbours) {
  // Neighbours are flat indexes, row * columns + column, with 4 columns here. The cell is 1 * 4 +
  // 1 = 5, so the one above is 1 and the one below 9; -1 means there is none.
  TCellInfo* Cell = Grid->Cells(1, 1);
  EXPECT_EQ(Cell->LeftCell(), 4 + 0);
  EXPECT_EQ(Cell->RightCell(), 4 + 2);
  EXPECT_EQ(Cell->TopCell(), 1);
  EXPECT_EQ(Cell->BottomCell(), 9);
  EXPECT_EQ(Grid->Cells(0, 0)->LeftCell(), -1);
  EXPECT_EQ(Grid->Cells(0, 0)->TopCell(), -1);
  EXPECT_EQ(Cell->GetLeftCell(), nullptr) << "never creates";
  EXPECT_EQ(Cell->RightCellByIndex(7), -1) << "row 1, column 3 has no right neighbour";
  Resize(3, 8);
  TCellInfo* Wide = Grid->Cells(0, 2);
  Wide->SetCols(3);
  // The span covers columns 2 to 4, so its right neighbour is column 5. The span set next covers
  // columns 5 to 7 and ends at the last of 8 columns, so it has none.
  EXPECT_EQ(Wide->RightCell(), 5);
  TCellInfo* Edge = Grid->Cells(1, 5);
  Edge->SetCols(3);
  EXPECT_EQ(Edge->RightCell(), -1);
}

TEST_F(CellModelTest, AdaptersAreDetachedAndAttached) {
  struct Probe : plat::TInterfacedObject, ICellAdapter {
    TCellInfo* Cell = nullptr;
    int Detached = 0;
    void AttachCell(TCellInfo* C) override { Cell = C; }
    void DetachCell() override { ++Detached; }
  };
  auto* A = new Probe;
  auto* B = new Probe;
  // These references keep both probes alive after the cell drops them, so their counters can still
  // be read. They also explain the count of 2 below: KeepA and the cell.
  ICellAdapterRef KeepA(A), KeepB(B);
  TCellInfo* Cell = Grid->Cells(0, 0);
  Cell->SetCellAdapter(A);
  EXPECT_EQ(A->Cell, Cell);
  Cell->SetCellAdapter(B);
  EXPECT_EQ(A->Detached, 1);
  EXPECT_EQ(B->Cell, Cell);
  Cell->SetCellAdapter(nullptr);
  EXPECT_EQ(B->Detached, 1);
  Cell->SetCellAdapter(A);
  EXPECT_EQ(A->GetRefCount(), 2) << "the cell holds a counted reference";
  // Row 0 still exists afterwards, yet its cell is gone, so Cell must not be used from here on.
  // The first detach of A came from its replacement by B, the second comes from this.
  Grid->SetRows(1);  // frees the cell
  EXPECT_EQ(A->Detached, 2);
  EXPECT_EQ(A->GetRefCount(), 1);
}

TEST_F(CellModelTest, AssignOfABareCellCopiesContentOnly) {
  TCellInfo* Src = Grid->Cells(0, 0);
  Src->SetText(u"hello");
  Src->GetItems()->Add(u"i");
  TCellInfo* Dst = Grid->Cells(1, 1);
  Dst->Assign(Src);
  // Text and items are not part of the style record, so copying them must not create one.
  EXPECT_EQ(Dst->GetData(), nullptr);
  EXPECT_EQ(Dst->GetText(), u"hello");
  ASSERT_NE(Dst->PeekItems(), nullptr);
  EXPECT_EQ(Dst->PeekItems()->GetCount(), 1);
}

TEST_F(CellModelTest, AssignCopiesStyleButNotIdentity) {
  TCellInfo* Src = Grid->Cells(0, 0);
  Src->SetBackColor(plat::clRed);
  Src->SetWordWrap(true);
  Src->SetName(u"Src");
  Src->SetBottomFrame(true);
  plat::TObject Marker;
  TCellInfo* Dst = Grid->Cells(2, 2);
  Dst->SetName(u"Dst");
  Dst->SetObj(&Marker);
  struct Probe : plat::TInterfacedObject, ICellAdapter {
    void AttachCell(TCellInfo*) override {}
    void DetachCell() override {}
  };
  ICellAdapterRef Adapter(new Probe);
  Dst->SetCellAdapter(Adapter);
  Dst->Assign(Src);
  EXPECT_EQ(Dst->GetBackColor(), plat::clRed);
  EXPECT_TRUE(Dst->GetWordWrap());
  EXPECT_TRUE(Dst->GetBottomFrame());
  // Row 2's bottom edge is also row 3's top edge, so assigning the frame has to create the cell
  // below and set its top frame.
  ASSERT_NE(Grid->PeekCell(3, 2), nullptr) << "the frame reached the neighbour below";
  EXPECT_TRUE(Grid->PeekCell(3, 2)->GetTopFrame());
  EXPECT_EQ(Dst->GetName(), u"Dst");
  EXPECT_EQ(Dst->GetObj(), &Marker);
  EXPECT_EQ(Dst->GetCellAdapter(), Adapter);
  // Update blocks opened during Assign must all be closed again, or later repaints would keep
  // waiting.
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
}

TEST_F(CellModelTest, GetRectOfACoveredPositionIsTheOwners) {
  TCellInfo* Owner = Grid->Cells(1, 1);
  Owner->SetCols(2);
  Owner->SetRows(2);
  TCellInfo* Covered = Grid->PeekCell(2, 2);
  // The 2 x 2 span covers (1, 1) to (2, 2), and setting it creates the covered cells, which point
  // back to the owner through their merge row and column.
  ASSERT_NE(Covered, nullptr);
  EXPECT_FALSE(Covered->GetNeedDraw());
  EXPECT_EQ(Covered->GetMergeRow(), 1);
  EXPECT_EQ(Covered->GetMergeCol(), 1);
  plat::TRect R = Owner->GetRect();
  EXPECT_EQ(R.Left, Grid->GetCellRect(1, 1).Left);
  EXPECT_EQ(R.Bottom, Grid->GetCellRect(2, 2).Bottom);
  EXPECT_EQ(Covered->GetRect(), R);
  EXPECT_EQ(Grid->GetMergeCells()->GetCount(), 1);
  // Once both spans are back to 1 the merge entry goes, but the covered cell stays and is drawn
  // again.
  Owner->SetCols(1);
  Owner->SetRows(1);
  EXPECT_TRUE(Covered->GetNeedDraw());
  EXPECT_EQ(Grid->GetMergeCells()->GetCount(), 0);
}

TEST_F(CellModelTest, SpansAreClippedAndWidenedOverOtherSpans) {
  Grid->Cells(0, 2)->SetCols(5);
  EXPECT_EQ(Grid->Cells(0, 2)->GetCols(), 2) << "column 2 of 4 holds at most 2";
  Grid->Cells(2, 1)->SetCols(2);  // covers (2, 2)
  TCellInfo* Covered = Grid->Cells(2, 2);
  Covered->SetCols(2);  // spans (2,2)-(2,3); widened to the owner at (2,1)
  TCellInfo* Owner = Grid->PeekCell(2, 1);
  // The owner at column 1 now reaches column 3, which makes 3 columns, and the covered cell gets
  // no merge entry of its own.
  EXPECT_EQ(Owner->GetCols(), 3);
  EXPECT_FALSE(Grid->PeekCell(2, 3)->GetNeedDraw());
  EXPECT_EQ(Grid->GetMergeCells()->IndexOf(Covered), -1);
}

TEST_F(CellModelTest, ReadingTheSheetCreatesNothingOnAPlainGrid) {
  Resize(200, 50);
  Show();
  int Cells = 0;
  // Looks at all 200 * 50 = 10000 slots through PeekCell, so the counting itself adds no cells.
  for (int I = 0; I < Grid->GetCellList()->GetCount(); ++I) Cells += Grid->PeekCell(I) != nullptr;
  EXPECT_EQ(Cells, 0) << "painting and reading leave empty slots empty";
}

// The alignment a position shows: its own cell's, else its column's, and a
// plain answer outside the grid. Empty cells paint with it.
TEST_F(CellModelTest, CellAlignmentIsTheCellsElseTheColumns) {
  Grid->Columns(1)->SetHorAlignment(plat::taCenter);
  Grid->Cells(0, 1)->SetHorAlignment(plat::taRightJustify);
  Grid->Cells(0, 1)->SetText(u"x");
  struct Case {
    int Row, Col;
    plat::TAlignment Want;
  } Cases[] = {{0, 1, plat::taRightJustify}, {1, 1, plat::taCenter}, {1, 0, plat::taLeftJustify},
               {-1, 1, plat::taLeftJustify}, {0, 99, plat::taLeftJustify}, {99999, 0, plat::taLeftJustify}};
  for (const Case& C : Cases) EXPECT_EQ(Grid->GetCellAlignment(C.Row, C.Col), C.Want) << C.Row << "," << C.Col;
  // The loop has already asked for the alignment at (1, 1), so a cell created by that question
  // would show here.
  EXPECT_EQ(Grid->PeekCell(1, 1), nullptr) << "asking creates no cell";
}
