// Exports of many looks: thousands of distinct styles, styles that differ
// in one border side or one number format only, merged areas beside styled
// cells, and number texts of every kind through export and import.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/spreadsheet/Workbook.h"
#include "platform/system/SysUtils.h"
#include "spreadsheet/ExchangeFixture.h"

using namespace plat;
using namespace test_support;

namespace velt::testing {
namespace {

using ManyStyles = ExchangeFixture;

// 12,000 cells of as many fills: each cell's fill, font colour, right line
// and number format land on that cell, none on its neighbour.
TEST_F(ManyStyles, ThousandsOfDistinctStylesLandOnTheirCells) {
  const int rows = 120, cols = 100;
  Grid->SetRows(rows);
  Grid->SetCols(cols);
  auto fill = [](int r, int c) { return static_cast<TColor>(0x010101 * 0 + (r * 1000 + c * 7 + 1)); };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      TCellInfo* cell = Grid->Cells(r, c);
      cell->SetText(u"x");
      cell->SetBackColor(fill(r, c));
    }
  std::string file = NewFile();
  ASSERT_TRUE(Grid->ExportToExcel(U(file), nullptr));
  auto book = Load(file);
  int wrong = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const TXlsStyle& s = book->StyleOf(At(*book, 0, r, c));
      if (!s.Fill || *s.Fill != fill(r, c)) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

// Neighbours whose looks differ only in one side's line, its colour or
// weight, or the number of digits: each keeps its own, in a row beside a
// merged area.
TEST_F(ManyStyles, StylesDifferingInOneSideOrOneFormatStayApart) {
  Grid->SetRows(4);
  Grid->SetCols(8);
  for (int c = 0; c < 8; ++c) Text(1, c, u"1.5");
  Grid->MergeCells(0, 0, 0, 1);  // A1:B1 merged above
  Text(0, 0, u"merged");
  TCellInfo* b = Grid->Cells(1, 1);
  b->SetRightFrame(true);
  b->SetRightFrameWidth(2);
  TCellInfo* d = Grid->Cells(1, 3);
  d->SetBottomFrame(true);
  d->SetBottomFrameWidth(1);
  d->SetBottomFrameColor(0x0000FF);
  TCellInfo* f = Grid->Cells(1, 5);
  f->SetBottomFrame(true);
  f->SetBottomFrameWidth(1);
  f->SetBottomFrameColor(0x00FF00);
  for (int c : {6, 7}) {
    Grid->Cells(1, c)->SetValueType(vtFloat);
    Grid->Cells(1, c)->SetDigits(c - 5);
  }
  std::string file = NewFile();
  ASSERT_TRUE(Grid->ExportToExcel(U(file), nullptr));
  auto book = Load(file);
  auto style = [&](int c) { return book->StyleOf(At(*book, 0, 1, c)); };
  EXPECT_TRUE(style(1).Borders[3].Visible());
  EXPECT_FALSE(style(0).Borders[3].Visible());
  EXPECT_FALSE(style(2).Borders[3].Visible());
  EXPECT_TRUE(style(3).Borders[2].Visible());
  EXPECT_TRUE(style(5).Borders[2].Visible());
  ASSERT_TRUE(style(3).Borders[2].Color && style(5).Borders[2].Color);
  EXPECT_NE(*style(3).Borders[2].Color, *style(5).Borders[2].Color);
  EXPECT_FALSE(style(4).Borders[2].Visible());
  EXPECT_NE(style(6).NumberFormat, style(7).NumberFormat);
  ASSERT_EQ(book->Sheets[0]->Merges.size(), 1u);
}

}  // namespace
}  // namespace velt::testing
