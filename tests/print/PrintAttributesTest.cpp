/*
 * Checks the answers the print component gives about single cells before they are drawn: digits,
 * colours, frames, grid lines and scaled sizes. An answer is looked up in the record filled by
 * OnGetCellData, then the cell object, then the column. Passing a filled record spares a new call
 * of the event, while passing null makes the question raise the event itself. The tests share the
 * fixture's grid and print component, and change one or the other before asking.
 */
#include "grid/CellInfo.h"
#include "grid/VeltColumn.h"
#include "print/PrintFixture.h"

namespace velt::testing {
namespace {

class PrintAttributesTest : public PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    // Each test gets its own 6 by 6 grid, so rows and columns run from 0 to 5.
    Sheet(6, 6, 20, 50);
  }
  // The number of cell objects in the grid.
  int CellObjects() {
    int n = 0;
    // PeekCell returns null where no cell object exists. Cells would make one, and the count would
    // change what it measures.
    for (int r = 0; r < Grid->GetRows(); ++r)
      for (int c = 0; c < Grid->GetCols(); ++c) n += Grid->PeekCell(r, c) != nullptr;
    return n;
  }
};

TEST_F(PrintAttributesTest, OverrideThenCellThenColumn) {
  Grid->Columns(1)->SetBiasColor(0x112233);
  Grid->Columns(1)->SetDigits(4);
  Grid->Cells(2, 1)->SetDigits(1);
  // Only cell (3, 1) is overridden, and only its back colour, so its bias colour must still come
  // from column 1.
  Grid->OnGetCellData = [](plat::TObject*, int Row, int Col, TCellData* D) {
    if (Row == 3 && Col == 1) D->SetBackColor(0x0000FF);
  };
  EXPECT_EQ(Print->CellDigits(0, 1, nullptr), 4) << "column";
  EXPECT_EQ(Print->CellDigits(2, 1, nullptr), 1) << "cell";
  EXPECT_EQ(Print->CellBackColor(3, 1, nullptr), 0x0000FF) << "override";
  EXPECT_EQ(Print->CellBiasColor(3, 1, nullptr), 0x112233) << "only the overridden attribute changes";
  // Positions without a cell object: no frames, frame width 1, all grid lines.
  EXPECT_FALSE(Print->CellLeftFrame(4, 4, nullptr));
  EXPECT_EQ(Print->CellTopFrameWidth(4, 4, nullptr), 1);
  EXPECT_EQ(Print->CellBottomFrameStyle(4, 4, nullptr), plat::psSolid);
  EXPECT_TRUE(Print->CellTopLine(4, 4, nullptr) && Print->CellLeftLine(4, 4, nullptr) &&
              Print->CellRightLine(4, 4, nullptr) && Print->CellBottomLine(4, 4, nullptr));
  // The one object is (2, 1), made by the Cells call that set its digits.
  EXPECT_EQ(CellObjects(), 1) << "no cell object is made on the way";
}

TEST_F(PrintAttributesTest, ARecordPassedCountsOnlyWithTheEvent) {
  TPrintCellData d;
  d.SetBackColor(0x00FF00);
  d.SetDigits(7);
  EXPECT_EQ(Print->CellDigits(1, 1, &d), Grid->Columns(1)->GetDigits()) << "no OnGetCellData: the record is ignored";
  EXPECT_EQ(Print->GetCellDrawColor(1, 1, &d), 0x00FF00) << "but the draw colour takes it";
  int calls = 0;
  // This handler leaves the record alone, so the 7 asked for next can only come from d.
  Grid->OnGetCellData = [&](plat::TObject*, int, int, TCellData*) { ++calls; };
  EXPECT_EQ(Print->CellDigits(1, 1, &d), 7);
  EXPECT_EQ(calls, 0) << "a filled record is used as it is";
  // The renderer fills one record per cell and passes it to every question.
  TPrintCellData* cell = Print->GetCellData();
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c) {
      // The record is reused for 36 cells, so it is reset first to keep one cell's values out of
      // the next.
      cell->Init();
      Grid->OnGetCellData(Grid, r, c, cell);
      Print->CellHorAlignment(r, c, cell), Print->CellWordWrap(r, c, cell), Print->CellTopLine(r, c, cell);
      Print->CellLeftFrameColor(r, c, cell), Print->CellPrintable(r, c, cell);
    }
  EXPECT_EQ(calls, 36) << "once per cell";
  Print->CellDigits(0, 0, nullptr);
  EXPECT_EQ(calls, 37) << "without a record, once per question";
}

TEST_F(PrintAttributesTest, GridLinesInsideAMergedAreaAreNotPrinted) {
  Grid->MergeCells(1, 1, 2, 3);  // 2 rows x 3 columns
  // (2, 3) is the area's bottom right corner. Its right line lies on the outer edge, where the
  // cell's own setting still counts.
  Grid->Cells(2, 3)->SetRightLine(false);
  struct Case {
    int Row, Col;
    bool Top, Left, Right, Bottom;
  } cases[] = {
      {1, 2, true, false, false, false},  // middle column, first row
      {1, 1, true, true, false, false},   // the owner
      {2, 3, false, false, false, true},  // last row, last column: its own right line is off
      {2, 2, false, false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Print->CellTopLine(c.Row, c.Col, nullptr), c.Top) << c.Row << "," << c.Col;
    EXPECT_EQ(Print->CellLeftLine(c.Row, c.Col, nullptr), c.Left) << c.Row << "," << c.Col;
    EXPECT_EQ(Print->CellRightLine(c.Row, c.Col, nullptr), c.Right) << c.Row << "," << c.Col;
    EXPECT_EQ(Print->CellBottomLine(c.Row, c.Col, nullptr), c.Bottom) << c.Row << "," << c.Col;
  }
}

TEST_F(PrintAttributesTest, DrawColourZoomAndDelta) {
  Grid->Cells(0, 0)->SetBackColor(0x445566);
  Grid->OnDrawCellColor = [](plat::TObject*, int, int, TColor& C) { C = 0x010203; };
  EXPECT_EQ(Print->GetCellDrawColor(0, 0, nullptr), 0x010203);
  EXPECT_EQ(Print->GetCellDrawColor(1, 1, nullptr), Grid->GetCanvas()->GetBrush()->GetColor());
  Print->SetPrintZoom(150);
  // 7 x 150 / 100 is 10.5, and the half is not rounded up.
  EXPECT_EQ(Print->ZoomValue(7), 10);
  Print->SetPrintZoom(100);
  EXPECT_EQ(Print->ZoomValue(7), 7);
  // A width never falls below one pixel here, while 2.5 below goes up to 3.
  EXPECT_EQ(TVeltPrint::Delta(0.4), 1);
  EXPECT_EQ(TVeltPrint::Delta(1.0), 1);
  EXPECT_EQ(TVeltPrint::Delta(2.5), 3);
  EXPECT_THROW(Print->SetPrintZoom(0), plat::ERangeError);
  EXPECT_THROW(Print->SetPrintZoom(1001), plat::ERangeError);
  // The rejected values 0 and 1001 leave the earlier zoom in place.
  EXPECT_EQ(Print->GetPrintZoom(), 100);
}

TEST_F(PrintAttributesTest, AHandlerThatFreesTheGridIsReportedNotFollowed) {
  // The handler frees the grid that holds it: nothing of the handler is
  // touched after the delete.
  Grid->OnGetCellData = [fixture = this](plat::TObject*, int, int, TCellData*) {
    TVeltGrid* grid = fixture->Grid;
    // The fixture's pointer is cleared before the delete, so it never points at a freed grid.
    fixture->Grid = nullptr;
    delete grid;
  };
  EXPECT_THROW(Print->CellDigits(0, 0, nullptr), plat::EInvalidOperation);
  EXPECT_EQ(Print->GetVeltGrid(), nullptr);
}

}  // namespace
}  // namespace velt::testing
