/*
 * Holds one column of a series' numbers and answers range, sum and search queries by scanning them
 * afresh on each call; element access with a bad index raises EListError.
 */
#include <algorithm>
#include <cmath>

#include "platform/charts/Series.h"
#include "platform/system/RTLConsts.h"
#include "platform/system/SysUtils.h"

namespace plat {

namespace {

[[noreturn]] void ListIndexError(int Index) { throw EListError(Format(SListIndexError, {Index})); }

}  // namespace

TChartValueList::TChartValueList(TChartSeries* AOwner, const UnicodeString& AName) : FOwner(AOwner), FName(AName) {}

double TChartValueList::Value(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FValues[static_cast<size_t>(Index)];
}

void TChartValueList::SetValue(int Index, double Value) {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  FValues[static_cast<size_t>(Index)] = Value;
}

double TChartValueList::MaxValue() const {
  if (FValues.empty()) return 0.0;
  return *std::max_element(FValues.begin(), FValues.end());
}

double TChartValueList::MinValue() const {
  if (FValues.empty()) return 0.0;
  return *std::min_element(FValues.begin(), FValues.end());
}

double TChartValueList::Total() const {
  double t = 0.0;
  for (double v : FValues) t += v;
  return t;
}

// Compares exactly, so a value that differs only in its last bit gives -1; among duplicates the
// first index wins.
int TChartValueList::Locate(double Value) const {
  const auto it = std::find(FValues.begin(), FValues.end(), Value);
  return it == FValues.end() ? -1 : static_cast<int>(it - FValues.begin());
}

// Goes through the owning series, which removes the point from its other lists, colours and labels
// too, so the columns keep equal lengths.
void TChartValueList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  FOwner->Delete(Index);
}

}  // namespace plat
