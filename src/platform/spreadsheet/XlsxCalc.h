#pragma once
// The results a saved workbook stores with its formulas. The arithmetic
// operators, "&", percent, references and ranges (on any sheet of the
// book), TRUE and FALSE, SUM, AVERAGE, MIN, MAX, COUNT, PRODUCT, SUBTOTAL,
// ABS and ROUND are worked out; a formula beyond these, one that refers to
// itself or one whose result is an error has no result here, and keeps the
// result it was read with, if any. A result given with the formula
// (TXlsCell::Result) is taken as it stands.

#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "platform/spreadsheet/Workbook.h"

namespace plat {

class TXlsCalc {
 public:
  explicit TXlsCalc(const TXlsWorkbook& Book);
  // The result of the formula at (Row, Col); none when the cell holds no
  // formula or its result is not known.
  std::optional<Variant> Result(const TXlsSheet& Sheet, int Row, int Col);

 private:
  class TParser;
  using TKey = std::tuple<const TXlsSheet*, int, int>;
  Variant ValueAt(const TXlsSheet& Sheet, int Row, int Col);
  const TXlsSheet* SheetNamed(const UnicodeString& Name) const;
  const TXlsWorkbook& B;
  std::map<TKey, std::optional<Variant>> FDone;
  std::set<TKey> FBusy;
};

}  // namespace plat
