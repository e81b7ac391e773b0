#pragma once
// The records that sorting, grouping and the automatic filter sort: one key
// (TSortValue) and one item standing for a row (TSortData).

#include <functional>
#include <utility>
#include <vector>

#include "grid/GridTypes.h"
#include "platform/system/UString.h"

namespace velt {

// One sort key of a row: its text, its number (when the key compares as
// numbers), the direction and the column it comes from.
struct TSortValue {
  plat::UnicodeString Text;
  double Value = 0;
  bool ASC = true;
  int Col = -1;
};

// A key as the comparison reads it: a view of a TSortValue or of the single
// key of a TSortData, so that comparing copies no text.
struct TSortKeyRef {
  const plat::UnicodeString& Text;
  double Value;
  bool ASC;
  int Col;
};

// One sort item: a row with its single key (Text, Value, ASC, Col) or, when
// Values is not empty, one key per grouping level. RowInfo is a copy of the
// row's record; only its RowType takes part in comparing, so grouping rows
// sort after data rows in either direction.
struct TSortData {
  TSortData() = default;
  // An item of a key's text and number only (a filter's sort list).
  TSortData(plat::UnicodeString AText, double AValue) : Text(std::move(AText)), Value(AValue) {}
  plat::UnicodeString Text;
  double Value = 0;
  bool ASC = true;
  int Col = -1;
  int Row = -1;
  TRowInfo RowInfo{};
  std::vector<TSortValue> Values;
};

// What grouping hands to a footer cell: the count of the data rows of its
// group and the sum of their numbers in the cell's column.
struct TFooterFormulaData {
  int Count = 0;
  double Sum = 0;
};

// Lets the application overrule one comparison of two key texts of column
// Col: Result is negative, 0 or positive in the ascending sense.
using TOnCompareFunc = std::function<void(plat::TObject* Sender, int Col, const plat::UnicodeString& Data1,
                                          const plat::UnicodeString& Data2, int& Result)>;

}  // namespace velt
