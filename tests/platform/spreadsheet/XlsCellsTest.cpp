// The cells of a workbook sheet: cells at the sheet's limits, listed
// backwards or twice, erased over whole rows and columns, and what a sheet
// with one far cell costs for the rows that follow it.

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstddef>
#include <tuple>
#include <vector>

#include "platform/spreadsheet/Workbook.h"

#ifdef VELT_SANITIZED
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace plat;

namespace {

std::size_t HeapInUse() {
#ifdef VELT_SANITIZED
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

TXlsCell Num(double v) {
  TXlsCell c;
  c.Value = v;
  return c;
}

double ValueAt(const TXlsCells& Cells, int Row, int Col) {
  const TXlsCell* c = Cells.Find(Row, Col);
  return c ? c->Value.AsDouble() : -1;
}

// All cells, in the order ForEach visits them.
std::vector<std::tuple<int, int, double>> Listed(const TXlsCells& Cells) {
  std::vector<std::tuple<int, int, double>> out;
  Cells.ForEach([&](int r, int c, const TXlsCell& cell) { out.emplace_back(r, c, cell.Value.AsDouble()); });
  return out;
}

}  // namespace

// Cells at the four corners of the sheet, listed backwards, each once more
// with a later value: the last value of each place stays, and the cells are
// visited row after row in column order.
TEST(XlsCells, CornersListedBackwardsAndTwiceKeepTheLastValue) {
  const int R = XlsMaxRows - 1, C = XlsMaxCols - 1;
  TXlsCells cells;
  const std::vector<std::tuple<int, int, double>> put = {
      {R, C, 1}, {R, 0, 2}, {0, C, 3}, {0, 0, 4}, {R, C, 5}, {0, C, 6}, {0, 0, 7}, {R, 0, 8}};
  for (auto [r, c, v] : put) cells.Put(r, c, Num(v));
  EXPECT_EQ(cells.size(), 4u);
  const std::vector<std::tuple<int, int, double>> want = {{0, 0, 7}, {0, C, 6}, {R, 0, 8}, {R, C, 5}};
  EXPECT_EQ(Listed(cells), want);
  EXPECT_THROW(cells.Put(XlsMaxRows, 0, Num(1)), EXlsError);
  EXPECT_THROW(cells.At(0, XlsMaxCols), EXlsError);
  EXPECT_THROW(cells.At(-1, 0), EXlsError);
  EXPECT_EQ(cells.size(), 4u);
}

// A sheet with only its last cell; then the whole last column and the whole
// first row erased around other cells: only the cells of the erased areas go.
TEST(XlsCells, FarCellAloneThenWholeRowAndColumnErased) {
  const int R = XlsMaxRows - 1, C = XlsMaxCols - 1;
  TXlsCells cells;
  cells.At(R, C).Value = 1.0;
  EXPECT_EQ(ValueAt(cells, R, C), 1);
  EXPECT_EQ(cells.Find(0, 0), nullptr);
  EXPECT_EQ(cells.Find(R, C - 1), nullptr);
  for (int r : {0, 1, 1023, 1024, 500000, R}) {
    cells.At(r, 0).Value = 10.0 + r;
    cells.At(r, C).Value = 20.0 + r;
  }
  cells.Erase(TXlsArea{0, C, R, C});   // the whole last column
  cells.Erase(TXlsArea{0, 0, 0, C});   // the whole first row
  for (int r : {1, 1023, 1024, 500000, R}) {
    EXPECT_EQ(ValueAt(cells, r, 0), 10.0 + r) << r;
    EXPECT_EQ(cells.Find(r, C), nullptr) << r;
  }
  EXPECT_EQ(cells.Find(0, 0), nullptr);
  EXPECT_EQ(cells.size(), 5u);
  // Cells added after the erase land where they are put.
  cells.At(0, C).Value = 99.0;
  EXPECT_EQ(ValueAt(cells, 0, C), 99);
  EXPECT_EQ(cells.size(), 6u);
}

// One note far to the right in the first row, then a column of figures
// under A1: each new row sets aside room for every column between A and the
// note (up to 4,096 cells), so a few thousand one-cell rows cost hundreds of
// megabytes, and a hostile file with one cell in column XFD and a million
// rows of one cell asks for hundreds of gigabytes.
TEST(XlsCells, OneFarCellDoesNotMakeEveryLaterRowWide) {
  const int rows = 400;
  TXlsCells cells;
  cells.At(0, 0).Value = 0.0;
  cells.At(0, XlsMaxCols - 1).Value = 1.0;
  const std::size_t before = HeapInUse();
  for (int r = 1; r <= rows; ++r) cells.At(r, 0).Value = static_cast<double>(r);
  const std::size_t grown = HeapInUse() - before;
  // One cell per row: a few hundred bytes a row at most, blocks included.
  EXPECT_LT(grown, std::size_t{rows} * 1024 + 64 * 1024) << grown / rows << " bytes a row";
  EXPECT_EQ(ValueAt(cells, rows, 0), rows);
  EXPECT_EQ(cells.size(), std::size_t{rows} + 2);

  // The same through Put, as the file reader adds cells.
  TXlsCells read;
  read.Put(0, XlsMaxCols - 1, Num(1));
  const std::size_t before2 = HeapInUse();
  for (int r = 1; r <= rows; ++r) read.Put(r, 0, Num(r));
  const std::size_t grown2 = HeapInUse() - before2;
  EXPECT_LT(grown2, std::size_t{rows} * 1024 + 64 * 1024) << grown2 / rows << " bytes a row";
  EXPECT_EQ(ValueAt(read, rows, 0), rows);
}
