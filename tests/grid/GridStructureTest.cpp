/*
 * Inserts and deletes rows and columns and checks that whatever is tied to a position moves along:
 * cell objects, row heights, running totals, merged areas, frames, the current cell and formula
 * references. The tests start from a 6 x 5 grid whose first two rows hold labels naming their
 * starting place, so a moved cell can be recognised by its text. ExpectPositionsAgree() compares
 * the grid's parallel records with one another, which catches a change made to one and not to the
 * rest. Indexes count from 0, while formulas name the cell at (0, 0) A1.
 */
#include "grid/GridFixture.h"
#include "grid/data/FormulaLists.h"
#include "grid/VeltColumn.h"

using namespace velt;
using velt::testing::GridFixture;

class GridStructureTest : public GridFixture {
 protected:
  // The base SetUp() runs before anything here uses Grid. Rows 2 to 5 get no text, and some tests
  // rely on them having no labels.
  void SetUp() override {
    GridFixture::SetUp();
    Show();
    Resize(6, 5);
    // Each cell of the first two rows knows where it started.
    for (int R = 0; R < 2; ++R)
      for (int C = 0; C < 5; ++C) Grid->Cells(R, C)->SetText(Label(R, C));
  }
  // Row 1, column 3 gives "b3". A column takes a single digit, so the labels work for columns 0 to
  // 9.
  static plat::UnicodeString Label(int R, int C) {
    return plat::UnicodeString(1, static_cast<char16_t>(u'a' + R)) + plat::UnicodeString(1, static_cast<char16_t>(u'0' + C));
  }
  // PeekCell() returns null where a slot holds no cell object. The "-" keeps that case apart from
  // a cell whose text is empty, which is how the tests tell a plain insert from one that copied
  // styles.
  plat::UnicodeString Text(int R, int C) {
    TCellInfo* Cell = Grid->PeekCell(R, C);
    return Cell ? Cell->GetText() : plat::UnicodeString(u"-");
  }
  // Every cell object sits in its own slot.
  void ExpectPositionsAgree() {
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    for (int R = 0; R < Grid->GetRows(); ++R)
      for (int C = 0; C < Grid->GetCols(); ++C)
        if (TCellInfo* Cell = Grid->PeekCell(R, C)) {
          ASSERT_EQ(Cell->GetRow(), R);
          ASSERT_EQ(Cell->GetCol(), C);
        }
    // The totals are checked against the heights in the row records. GetRowHeight() would not do,
    // since it still returns the kept height of a hidden row, which adds nothing to the total.
    int Sum = 0;
    for (int R = 0; R < Grid->GetRows(); ++R) ASSERT_EQ(Grid->GetRowsH(R), Sum += Grid->RowRecords()[static_cast<size_t>(R)].Height);
    Sum = 0;
    for (int C = 0; C < Grid->GetCols(); ++C) ASSERT_EQ(Grid->GetColsW(C), Sum += Grid->Columns(C)->GetWidth());
    // The list has one slot for each position, with or without a cell object, so its length is
    // rows x columns.
    ASSERT_EQ(Grid->GetCellList()->GetCount(), Grid->GetRows() * Grid->GetCols());
  }
};

TEST_F(GridStructureTest, InsertedRowsMoveCellsRecordsAndTheCurrentCell) {
  Grid->SetRowHeight(0, 30);
  Grid->SetFocusCell(1, 2);
  // Rows 1 to 5 move down by three, so "b3" and the current cell both go from row 1 to row 4.
  Grid->InsertRow(1, 3, false);
  EXPECT_EQ(Grid->GetRows(), 9);
  EXPECT_EQ(Text(0, 0), u"a0");
  EXPECT_EQ(Text(4, 3), u"b3");
  EXPECT_EQ(Text(1, 3), u"-") << "no cell objects without a style copy";
  EXPECT_EQ(Grid->GetRowHeight(1), 30) << "the row above gives its height";
  EXPECT_EQ(Grid->ViewState().Row(), 4);
  ExpectPositionsAgree();
  // Index 14 in a sheet of 9 rows is cut back to 8.
  Grid->InsertRow(Grid->GetRows() + 5, 1, false);
  EXPECT_EQ(Text(9, 0), u"-");
  EXPECT_EQ(Grid->GetRows(), 10) << "clamped: before the last row";
  Grid->AppendRow();
  EXPECT_EQ(Grid->GetRows(), 11);
  ExpectPositionsAgree();
  Grid->InsertRow(0, 0, false);
  EXPECT_EQ(Grid->GetRows(), 11) << "a count below 1 does nothing";
}

TEST_F(GridStructureTest, AppendedRowsCopyTheLastRow) {
  Grid->SetRowHeight(5, 33);
  Grid->Cells(5, 1)->SetText(u"last");
  Grid->Cells(5, 1)->SetBackColor(plat::clYellow);
  Grid->AppendRow(2, true);
  EXPECT_EQ(Grid->GetRows(), 8);
  EXPECT_EQ(Grid->GetRowHeight(7), 33);
  ASSERT_NE(Grid->PeekCell(7, 1), nullptr);
  EXPECT_EQ(Grid->PeekCell(7, 1)->GetBackColor(), plat::clYellow);
  EXPECT_EQ(Text(7, 1), u"") << "styles, not texts";
  // The copy needs data of its own and must not share that of the cell it was modelled on.
  EXPECT_NE(Grid->PeekCell(7, 1)->GetData(), Grid->PeekCell(5, 1)->GetData());
  ExpectPositionsAgree();
}

TEST_F(GridStructureTest, RowsAppendedAfterAHiddenLastRowAreVisibleAndCanBeHidden) {
  Grid->SetRowHeight(5, 33);
  Grid->SetRowVisible(5, false);
  Grid->AppendRow(2, false);
  ASSERT_EQ(Grid->GetRows(), 8);
  for (int Row : {6, 7}) {
    EXPECT_TRUE(Grid->GetRowVisible(Row)) << Row;
    // The new rows take neither the hidden state of row 5 nor the 33 pixels kept for it.
    EXPECT_EQ(Grid->GetRowHeight(Row), Grid->GetDefaultRowHeight()) << Row;
    EXPECT_GT(Grid->CellRect(Row, 0).Height(), 0) << Row;
  }
  EXPECT_FALSE(Grid->GetRowVisible(5));
  Grid->SetRowVisible(7, false);
  EXPECT_FALSE(Grid->GetRowVisible(7));
  EXPECT_EQ(Grid->CellRect(7, 0).Height(), 0);
  Grid->SetRowVisible(7, true);
  EXPECT_EQ(Grid->GetRowHeight(7), Grid->GetDefaultRowHeight());
  ExpectPositionsAgree();
}

TEST_F(GridStructureTest, InsertedColumnsCopyStylesFromTheOldNeighbour) {
  Grid->Cells(3, 0)->SetBackColor(plat::clYellow);
  // Nothing lies to the left of column 0, so the styles come from the column that stood there
  // before and is now column 2.
  Grid->InsertCol(0, 2);
  EXPECT_EQ(Grid->GetCols(), 7);
  EXPECT_EQ(Text(0, 2), u"a0");
  for (int C : {0, 1}) {
    ASSERT_NE(Grid->PeekCell(3, C), nullptr) << "styled from the old column 0, not a new empty one";
    EXPECT_EQ(Grid->PeekCell(3, C)->GetBackColor(), plat::clYellow);
    EXPECT_EQ(Text(0, C), u"");
  }
  ExpectPositionsAgree();
  Grid->InsertCol(4, 1);
  // "b2" began in column 2, went to 4 with the first insert and to 5 with this one.
  EXPECT_EQ(Text(1, 5), u"b2");
  EXPECT_EQ(Text(1, 4), u"") << "copied from column 3, text left out";
  ExpectPositionsAgree();
}

TEST_F(GridStructureTest, InsertsInsideMergedAreasGrowThem) {
  Grid->MergeCells(0, 1, 0, 3);
  ASSERT_EQ(Grid->PeekCell(0, 1)->GetCols(), 3);
  Grid->InsertCol(2, 1);
  TCellInfo* Owner = Grid->PeekCell(0, 1);
  // The area covered columns 1 to 3 and now covers 1 to 4. Its cells other than the owner must not
  // be drawn, the inserted one included.
  EXPECT_EQ(Owner->GetCols(), 4);
  for (int C = 2; C <= 4; ++C) EXPECT_FALSE(Grid->PeekCell(0, C)->GetNeedDraw()) << C;
  // Without a style copy the area takes the new rows in, and keeps its own.
  Grid->MergeCells(2, 0, 4, 0);
  Grid->InsertRow(3, 2, false);
  // Rows 2 to 4 with two rows inserted at 3 become rows 2 to 6. Each covered cell must name row 2
  // as the row of its owner.
  EXPECT_EQ(Grid->PeekCell(2, 0)->GetRows(), 5);
  for (int R = 3; R <= 6; ++R) {
    ASSERT_NE(Grid->PeekCell(R, 0), nullptr) << R;
    EXPECT_EQ(Grid->PeekCell(R, 0)->GetMergeRow(), 2) << R;
  }
  Grid->MergeCells(6, 2, 7, 2);
  // Row 7 is the second row of this area, so the insert falls inside it and two rows become three.
  Grid->InsertRow(7, 1, true);
  ASSERT_NE(Grid->PeekCell(6, 2), nullptr);
  EXPECT_EQ(Grid->PeekCell(6, 2)->GetRows(), 3) << "with a style copy too";
  ExpectPositionsAgree();
}

TEST_F(GridStructureTest, DeletesMoveEverythingBack) {
  Grid->SetRowHeight(2, 40);
  int Before = Grid->GetRowsH(5);
  Grid->DeleteRow(2);
  // With one row of 40 and five of 18 the total was 130. Row 4 is now the last row, and the total
  // up to it is 90.
  EXPECT_EQ(Grid->GetRowsH(4), Before - 40);
  Grid->DeleteRow(0);
  EXPECT_EQ(Text(0, 4), u"b4");
  Grid->DeleteCol(2);
  EXPECT_EQ(Text(0, 2), u"b3");
  EXPECT_EQ(Grid->Columns(2)->GetWidth(), 60);
  ExpectPositionsAgree();
}

// The sides that meet where a delete closes the gap agree afterwards: a
// frame on either side shows on both (the side before the seam winning when
// both have one), a line off on either side is off on both.
TEST_F(GridStructureTest, DeletesLeaveBothSidesOfTheSeamAgreeing) {
  struct Side {
    bool Frame, Line;
    int Width;
    TColor Color;
  };
  auto BottomOf = [](TCellInfo* C) {
    return Side{C->GetBottomFrame(), C->GetBottomLine(), C->GetBottomFrameWidth(), C->GetBottomFrameColor()};
  };
  auto TopOf = [](TCellInfo* C) { return Side{C->GetTopFrame(), C->GetTopLine(), C->GetTopFrameWidth(), C->GetTopFrameColor()}; };
  auto RightOf = [](TCellInfo* C) {
    return Side{C->GetRightFrame(), C->GetRightLine(), C->GetRightFrameWidth(), C->GetRightFrameColor()};
  };
  auto LeftOf = [](TCellInfo* C) {
    return Side{C->GetLeftFrame(), C->GetLeftLine(), C->GetLeftFrameWidth(), C->GetLeftFrameColor()};
  };
  auto Expect = [](const Side& A, const Side& B, const Side& Want, const char* What) {
    SCOPED_TRACE(What);
    for (const Side& S : {A, B}) {
      EXPECT_EQ(S.Frame, Want.Frame);
      EXPECT_EQ(S.Line, Want.Line);
      // Width and colour matter only where a frame is expected, so the 1 and 0 in the expectations
      // without a frame are fillers.
      if (Want.Frame) {
        EXPECT_EQ(S.Width, Want.Width);
        EXPECT_EQ(S.Color, Want.Color);
      }
    }
  };
  auto Frame = [](TCellInfo* C, bool Bottom, int Width, TColor Color) {
    if (Bottom) {
      C->SetBottomFrame(true);
      C->SetBottomFrameWidth(Width);
      C->SetBottomFrameColor(Color);
    } else {
      C->SetTopFrame(true);
      C->SetTopFrameWidth(Width);
      C->SetTopFrameColor(Color);
    }
  };
  // Rows: column 1 framed above the deleted row, column 2 framed below it,
  // column 3 framed on both sides, column 4 without its line above.
  Frame(Grid->Cells(1, 1), true, 3, plat::clRed);
  Frame(Grid->Cells(3, 2), false, 3, plat::clRed);
  Frame(Grid->Cells(1, 3), true, 2, plat::clBlue);
  Frame(Grid->Cells(3, 3), false, 3, plat::clGreen);
  Grid->Cells(1, 4)->SetBottomLine(false);
  // Old row 3 becomes row 2, so the seam lies between rows 1 and 2 in the checks below.
  Grid->DeleteRow(2);
  Expect(BottomOf(Grid->Cells(1, 1)), TopOf(Grid->Cells(2, 1)), {true, true, 3, plat::clRed}, "frame above");
  Expect(BottomOf(Grid->Cells(1, 2)), TopOf(Grid->Cells(2, 2)), {true, true, 3, plat::clRed}, "frame below");
  // The blue frame of width 2 replaces the green one of width 3: the side decides, not the width.
  Expect(BottomOf(Grid->Cells(1, 3)), TopOf(Grid->Cells(2, 3)), {true, true, 2, plat::clBlue}, "frames on both");
  Expect(BottomOf(Grid->Cells(1, 4)), TopOf(Grid->Cells(2, 4)), {false, false, 1, 0}, "line off");
  Expect(BottomOf(Grid->Cells(1, 0)), TopOf(Grid->Cells(2, 0)), {false, true, 1, 0}, "nothing there");

  // Columns: framed left of the deleted column in row 3, right of it in row 4.
  Grid->Cells(3, 1)->SetRightFrame(true);
  Grid->Cells(3, 1)->SetRightFrameWidth(3);
  Grid->Cells(3, 1)->SetRightFrameColor(plat::clRed);
  Grid->Cells(4, 3)->SetLeftFrame(true);
  Grid->Cells(4, 3)->SetLeftFrameColor(plat::clRed);
  Grid->DeleteCol(2);
  Expect(RightOf(Grid->Cells(3, 1)), LeftOf(Grid->Cells(3, 2)), {true, true, 3, plat::clRed}, "frame left");
  // No width was set for this frame, so the 1 is the default.
  Expect(RightOf(Grid->Cells(4, 1)), LeftOf(Grid->Cells(4, 2)), {true, true, 1, plat::clRed}, "frame right");
  ExpectPositionsAgree();
}

TEST_F(GridStructureTest, TheCurrentCellFollowsDeletes) {
  // A delete before the current cell moves it back by one, and a delete after it leaves it alone.
  // When the current row or column itself goes, the index stays and names the one that moved in,
  // unless it was the last, where it steps back: 4 of 5 columns becomes 3. Deleting index 0 while
  // it is current gives -1.
  struct {
    bool Rows;
    int Cur, Deleted, Want;
  } Cases[] = {
      {false, 0, 0, -1}, {false, 3, 0, 2}, {false, 4, 4, 3}, {false, 3, 2, 2}, {false, 2, 2, 2}, {false, 1, 2, 1},
      {true, 0, 0, -1},  {true, 5, 5, 4},  {true, 4, 2, 3},  {true, 2, 2, 2},
  };
  for (const auto& C : Cases) {
    Resize(6, 5);
    Grid->OnAfterEnterCell = nullptr;
    Grid->SetFocusCell(C.Rows ? C.Cur : 1, C.Rows ? 1 : C.Cur);
    // Neither an index nor the -1 used for no cell, so -2 left in place means that the event did
    // not fire.
    int Entered = -2;
    Grid->OnAfterEnterCell = [&](plat::TObject*, int Row, int Col) { Entered = C.Rows ? Row : Col; };
    if (C.Rows)
      Grid->DeleteRow(C.Deleted);
    else
      Grid->DeleteCol(C.Deleted);
    EXPECT_EQ(C.Rows ? Grid->ViewState().Row() : Grid->ViewState().Col(), C.Want) << (C.Rows ? "row " : "col ") << C.Cur << " delete " << C.Deleted;
    // The event is required only when the index changes to another existing row or column.
    if (C.Want >= 0 && C.Want != C.Cur) {
      EXPECT_EQ(Entered, C.Want);
    }
  }
}

TEST_F(GridStructureTest, ClearingAndTheLastRowOrColumn) {
  Grid->DeleteCol(-7);  // clamped to column 0
  EXPECT_EQ(Text(0, 0), u"a1");
  Resize(1, 3);
  Grid->DeleteRow(0);
  EXPECT_EQ(Grid->GetRows(), 0);
  EXPECT_EQ(Grid->GetCols(), 3) << "deleting the only row clears the rows";
  // There is no row left to take a height from, so both new rows get the default: 2 x 18 = 36.
  Grid->AppendRow(2, false);
  EXPECT_EQ(Grid->GetRows(), 2);
  EXPECT_EQ(Grid->GetRowsH(1), 36);
  Grid->Clear();
  EXPECT_EQ(Grid->GetRows(), 0);
  EXPECT_EQ(Grid->GetCols(), 0);
  EXPECT_EQ(Grid->GetCellList()->GetCount(), 0);
  // Position 3 lies beyond an empty sheet, yet the two columns are still added.
  Grid->InsertCol(3, 2);
  EXPECT_EQ(Grid->GetCols(), 2);
}

TEST_F(GridStructureTest, FormulaReferencesFollowTheCells) {
  Grid->Cells(5, 4)->SetText(u"=A1+B3*C6-SUM(A2:B4)");
  TCellInfo* Formula = Grid->PeekCell(5, 4);
  // Setting a text that begins with "=" has put the cell in the formula list. The pointer stays in
  // use below while the cell itself moves through the sheet.
  ASSERT_GE(Grid->GetFormulaList()->IndexOf(Formula), 0);
  // The rows go in before the one that formulas call 3. B3 and C6 move down by two, A1 stays, and
  // the range A2:B4 stretches to B6 because only its end lies below the insert.
  Grid->InsertRow(2, 2, false);
  EXPECT_EQ(Formula->GetText(), u"=A1+B5*C8-SUM(A2:B6)");
  // The column goes in before B, so references to B and C move one letter on while those to A
  // stay.
  Grid->InsertCol(1, 1);
  EXPECT_EQ(Formula->GetText(), u"=A1+C5*D8-SUM(A2:C6)");
  Grid->DeleteRow(0);
  EXPECT_EQ(Formula->GetText(), u"=#REF!+C4*D7-SUM(A1:C5)") << "A1 named the deleted row";
  // Column A goes. The range began there but is not lost: it keeps A as its start, and its end
  // moves from C to B, whereas a single reference to a deleted cell turns into #REF!.
  Grid->DeleteCol(0);
  EXPECT_EQ(Formula->GetText(), u"=#REF!+B4*C7-SUM(A1:B5)");
  // A text without a leading "=" is not a formula, so the A1 in it is left as it is.
  EXPECT_EQ(Grid->GetFormulaLists().ShiftReferences(u"plain A1", 0, 1, 1), u"plain A1");
}
