/*
 * Checks how a cell's frame and line settings spread to the cells around it and what they cause to
 * be repainted. An edge is shared by two cells, so a setter on one side also writes the opposite
 * side of the neighbour, creating that cell only when the value differs from the default. The
 * tests look at neighbours through PeekCell, which creates nothing, so a null result means that
 * the setter left the position alone. Later tests cover the repaint marks, the Ctl3D preset and
 * the lines hidden in grouped columns.
 */
#include "grid/GridFixture.h"
#include "grid/GridPainter.h"
#include "grid/VeltColumn.h"
#include "grid/data/RowOrder.h"

using namespace velt;
using velt::testing::GridFixture;

class CellFramesTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(6, 6);
  }
};

TEST_F(CellFramesTest, AFrameReachesTheNeighboursOppositeSide) {
  Grid->Cells(2, 3)->SetLeftFrame(true);
  TCellInfo* Left = Grid->PeekCell(2, 2);
  ASSERT_NE(Left, nullptr) << "the neighbour is created for a non-default value";
  EXPECT_TRUE(Left->GetRightFrame());
  EXPECT_FALSE(Left->GetLeftFrame());
  // False is already the default for a frame, so there is nothing to record at (4, 2).
  Grid->Cells(4, 3)->SetLeftFrame(false);
  EXPECT_EQ(Grid->PeekCell(4, 2), nullptr) << "a default value creates no neighbour";
  // An existing neighbour takes the default value too.
  Grid->Cells(2, 3)->SetLeftFrame(false);
  EXPECT_FALSE(Left->GetRightFrame());
}

TEST_F(CellFramesTest, EverySideAndKindPropagates) {
  // DRow and DCol lead from the cell to the neighbour that shares the edge, for example -1, 0 for
  // the row above. The line cases set false because lines are on by default, and only a value
  // other than the default creates the neighbour.
  struct Case {
    const char* Name;
    void (*Set)(TCellInfo*);
    int DRow, DCol;
    bool (*Check)(TCellInfo*);
  } Cases[] = {
      {"top line", [](TCellInfo* C) { C->SetTopLine(false); }, -1, 0, [](TCellInfo* N) { return !N->GetBottomLine(); }},
      {"right line", [](TCellInfo* C) { C->SetRightLine(false); }, 0, 1, [](TCellInfo* N) { return !N->GetLeftLine(); }},
      {"bottom frame", [](TCellInfo* C) { C->SetBottomFrame(true); }, 1, 0, [](TCellInfo* N) { return N->GetTopFrame(); }},
      {"left width", [](TCellInfo* C) { C->SetLeftFrameWidth(2); }, 0, -1,
       [](TCellInfo* N) { return N->GetRightFrameWidth() == 2; }},
      {"top colour", [](TCellInfo* C) { C->SetTopFrameColor(plat::clRed); }, -1, 0,
       [](TCellInfo* N) { return N->GetBottomFrameColor() == plat::clRed; }},
      {"right style", [](TCellInfo* C) { C->SetRightFrameStyle(plat::psDot); }, 0, 1,
       [](TCellInfo* N) { return N->GetLeftFrameStyle() == plat::psDot; }},
  };
  for (const auto& C : Cases) {
    // Shrinking to one cell and growing again discards the cells of the previous case, so that a
    // neighbour found below was created by this one.
    Resize(1, 1);
    Resize(6, 6);
    C.Set(Grid->Cells(2, 2));
    TCellInfo* N = Grid->PeekCell(2 + C.DRow, 2 + C.DCol);
    ASSERT_NE(N, nullptr) << C.Name;
    EXPECT_TRUE(C.Check(N)) << C.Name;
  }
}

TEST_F(CellFramesTest, WidthsAreClampedAndTheArgumentDecidesTheNeighbour) {
  TCellInfo* Cell = Grid->Cells(1, 1);
  // The stored width is limited to 1 to 3, but the decision to create the neighbour uses the raw
  // argument: 0 is stored as 1, the default, and the neighbour is created all the same.
  Cell->SetLeftFrameWidth(0);
  EXPECT_EQ(Cell->GetLeftFrameWidth(), 1);
  EXPECT_NE(Grid->PeekCell(1, 0), nullptr) << "created for the argument 0, which is not 1";
  Cell->SetLeftFrameWidth(9);
  EXPECT_EQ(Cell->GetLeftFrameWidth(), 3);
  EXPECT_EQ(Grid->PeekCell(1, 0)->GetRightFrameWidth(), 3);
}

TEST_F(CellFramesTest, AMergedSideCoversTheWholeSpan) {
  TCellInfo* Cell = Grid->Cells(1, 1);
  // The cell now spans columns 1 to 3. The width must reach each covered position as well as each
  // cell below the span, while column 4 of the next row stays untouched.
  Cell->SetCols(3);
  Cell->SetBottomFrameWidth(2);
  for (int C = 1; C <= 3; ++C) {
    ASSERT_NE(Grid->PeekCell(1, C), nullptr);
    EXPECT_EQ(Grid->PeekCell(1, C)->GetBottomFrameWidth(), 2) << C;
    ASSERT_NE(Grid->PeekCell(2, C), nullptr);
    EXPECT_EQ(Grid->PeekCell(2, C)->GetTopFrameWidth(), 2) << C;
  }
  EXPECT_EQ(Grid->PeekCell(2, 4), nullptr);
}

TEST_F(CellFramesTest, ReducingAThickFrameRepaintsTheNeighboursOnce) {
  Show();
  TCellInfo* Cell = Grid->Cells(2, 2);
  Cell->SetLeftFrame(true);
  Cell->SetLeftFrameWidth(3);
  // The painter's count keeps running, so each step is measured as a difference from a value taken
  // just before it.
  int Before = Grid->Painter().CellPaintCount();
  // Removing a frame of width 3 also affects pixels outside the cell, so the cells around it are
  // painted with it. The count is read without running the message loop, so the painting must
  // happen inside the setter.
  Cell->SetLeftFrame(false);
  EXPECT_FALSE(Cell->GetLeftLineR()) << "the flag is cleared by the repaint";
  int Painted = Grid->Painter().CellPaintCount() - Before;
  // The cell, two diagonal neighbours on the left... all four diagonals and
  // the left neighbour: 1 + 4 + 1.
  EXPECT_EQ(Painted, 6);
  Before = Grid->Painter().CellPaintCount();
  Cell->SetTopFrame(true);
  EXPECT_EQ(Grid->Painter().CellPaintCount() - Before, 1) << "nothing was reduced: the cell alone";
}

TEST_F(CellFramesTest, RepaintMarksOfWidthChanges) {
  // The two sides have different thresholds: the left is marked when it drops from 2 to 1 but not
  // from 3 to 2, the right when it leaves 3 but not from 2 to 1. The unmarked cases also show that
  // raising the width to From leaves no mark.
  struct {
    bool Left;
    int From, To;
    bool Marked;
  } Cases[] = {{true, 2, 1, true}, {true, 3, 2, false}, {false, 2, 1, false}, {false, 3, 2, true},
               {false, 3, 1, true}};
  for (const auto& C : Cases) {
    Resize(1, 1);
    Resize(6, 6);
    TCellInfo* Cell = Grid->Cells(2, 2);
    Grid->BeginUpdate();  // keep the marks: no repaint clears them
    if (C.Left) {
      Cell->SetLeftFrameWidth(C.From);
      Cell->SetLeftFrameWidth(C.To);
      EXPECT_EQ(Cell->GetLeftLineR(), C.Marked) << C.From << "->" << C.To;
    } else {
      Cell->SetRightFrameWidth(C.From);
      Cell->SetRightFrameWidth(C.To);
      EXPECT_EQ(Cell->GetRightLineR(), C.Marked) << C.From << "->" << C.To;
    }
    // Closes the block before the next case resizes the grid and starts with fresh cells.
    Grid->EndUpdate();
  }
}

TEST_F(CellFramesTest, Ctl3DPreset) {
  TCellInfo* Cell = Grid->Cells(2, 2);
  // One call sets all four frames, their colours and widths and the background: white at the left
  // and top and grey at the right and bottom give a raised look.
  Cell->SetCtl3D(true);
  EXPECT_TRUE(Cell->GetLeftFrame() && Cell->GetTopFrame() && Cell->GetRightFrame() && Cell->GetBottomFrame());
  EXPECT_EQ(Cell->GetLeftFrameColor(), plat::clWhite);
  EXPECT_EQ(Cell->GetTopFrameColor(), plat::clWhite);
  EXPECT_EQ(Cell->GetRightFrameColor(), plat::clGray);
  EXPECT_EQ(Cell->GetBottomFrameColor(), plat::clGray);
  EXPECT_EQ(Cell->GetLeftFrameWidth(), 1);
  EXPECT_EQ(Cell->GetBottomFrameWidth(), 1);
  EXPECT_EQ(Cell->GetBackColor(), plat::clBtnFace);
  // However the preset groups its changes, it must leave no update block open, or the grid would
  // stay locked.
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
  // Switching it off does not bring back earlier settings: the background becomes white.
  Cell->SetCtl3D(false);
  EXPECT_FALSE(Cell->GetLeftFrame());
  EXPECT_EQ(Cell->GetBackColor(), plat::clWhite);
}

TEST_F(CellFramesTest, GroupedColumnsHideInnerLines) {
  // Departments and teams grouped in two levels:
  //  0 H A | 1 H x | 2 A x 2 | 3 A x 3 | 4 F | 5 H y | 6 A y 1 | 7 F | 8 F
  //  9 H B | 10 H x | 11 B x 5 | 12 B x 4 | 13 F | 14 F | 15 grand total
  const char16_t* Rows[][3] = {{u"B", u"x", u"5"}, {u"A", u"y", u"1"}, {u"A", u"x", u"2"}, {u"B", u"x", u"4"},
                               {u"A", u"x", u"3"}};
  Resize(5, 3);
  for (int R = 0; R < 5; ++R)
    for (int C = 0; C < 3; ++C) Grid->Cells(R, C)->SetText(Rows[R][C]);
  // Columns 0 and 1 become the two levels. The five data rows gain five headers, five footers and
  // a grand total, 16 rows in all, numbered 0 to 15.
  Grid->Group(u"0;1", -1, true);
  // The last group footer is row 14. The checks below use fixed row numbers, so they make sense
  // only if the layout is as listed above.
  ASSERT_EQ(Grid->RowOrder().GroupFooterRow(), 14);
  EXPECT_FALSE(Grid->Cells(2, 1)->GetTopLine()) << "a data row in a group column";
  EXPECT_FALSE(Grid->Cells(2, 1)->GetBottomLine());
  // Row 4 closes the group "x" of the second level, which belongs to column 1, so column 0 lies
  // before it and loses its line.
  EXPECT_FALSE(Grid->Cells(4, 0)->GetTopLine()) << "a footer row, column before its level's";
  // Row 15 is the grand total, past the last group footer, and keeps its line even in a group
  // column.
  EXPECT_TRUE(Grid->Cells(15, 0)->GetTopLine()) << "outside the grouped area";
  EXPECT_TRUE(Grid->Cells(2, 2)->GetTopLine()) << "a column that is not grouped";
}
