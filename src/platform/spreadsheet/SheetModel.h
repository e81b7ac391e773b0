#pragma once
// The models behind a worksheet object of the spreadsheet application, for
// a reader that visits every cell of a sheet: it reads the cells straight
// rather than member by member, and gets the answers a one-cell range
// object gives (SpreadsheetApp.h).

#include <memory>

#include "platform/spreadsheet/Automation.h"
#include "platform/spreadsheet/Workbook.h"

namespace plat {

// The workbook and the sheet of a worksheet object of this application;
// both nil for any other object (another server's sheet, a wrapper). The
// references keep the models alive.
struct TXlsSheetModel {
  std::shared_ptr<const TXlsWorkbook> Book;
  std::shared_ptr<const TXlsSheet> Sheet;
  explicit operator bool() const { return Book && Sheet; }
};
TXlsSheetModel SheetModelOfObject(const OleVariant& Sheet);

// What Width of a column answers: its width in points.
double XlsColumnPoints(const TXlsSheet& Sheet, int Col);
// What the Formula member of the cell at a position answers (Cell nil: no
// cell kept there): "=" and the formula, TRUE or FALSE, the text, or the
// number in the invariant format.
UnicodeString XlsFormulaOf(const TXlsCell* Cell);
// What its Text member answers: the value through its number format.
UnicodeString XlsTextOf(const TXlsWorkbook& Book, const TXlsCell* Cell);
// What Borders(Edge) of the range whose edge starts at (Row, Col) answers
// (Edge 7 left, 8 top, 9 bottom, 10 right): the cell's own line, else the
// line of the neighbour across the edge.
TXlsBorder XlsEdgeBorder(const TXlsWorkbook& Book, const TXlsSheet& Sheet, int Row, int Col, int Edge);

}  // namespace plat
