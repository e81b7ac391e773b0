// The row test of a column's automatic filter (top ten, custom conditions,
// blanks, non-blanks) and the sort list the top-ten test reads.

#include <algorithm>
#include <climits>

#include "grid/VeltColumn.h"
#include "grid/VeltGrid.h"
#include "grid/panels/AutoFilter.h"
#include "platform/system/SysMath.h"
#include "platform/system/SysUtils.h"

namespace velt {

using plat::UnicodeString;

void TVeltColumn::ClearSortData() {
  if (!FSortDataList) return;
  for (int I = 0; I < FSortDataList->GetCount(); ++I) delete static_cast<TSortData*>(FSortDataList->Get(I));
  FSortDataList->Clear();
}

void TVeltColumn::SetSortData(const std::vector<TSortData>& Items) {
  ClearSortData();
  if (!FSortDataList) FSortDataList = std::make_unique<TObjList>();
  for (const TSortData& Item : Items) FSortDataList->Add(new TSortData(Item));
}

namespace {

// One condition of a custom filter against a row's text.
bool Condition(TFilterCondition C, const UnicodeString& Text, const UnicodeString& Value, bool Numeric) {
  if (Numeric && C >= fcEquals && C <= fcIsLessThanOrEqual) {
    // Texts that are no numbers take defaults that lean towards refusing.
    double T = plat::StrToFloatDef(Text, 0.0);
    double Default = C == fcDoesNotEqual ? 0.0 : (C == fcIsGreaterThan || C == fcIsGreaterThanOrEqual) ? 1.0 : -1.0;
    double V = plat::StrToFloatDef(Value, Default);
    switch (C) {
      case fcEquals: return T == V;
      case fcDoesNotEqual: return T != V;
      case fcIsGreaterThan: return T > V;
      case fcIsGreaterThanOrEqual: return T >= V;
      case fcIsLessThan: return T < V;
      default: return T <= V;
    }
  }
  std::size_t N = Value.size();
  switch (C) {
    case fcNone: return true;
    case fcEquals: return plat::SameText(Text, Value);
    case fcDoesNotEqual: return !plat::SameText(Text, Value);
    case fcIsGreaterThan: return plat::CompareText(Text, Value) > 0;
    case fcIsGreaterThanOrEqual: return plat::CompareText(Text, Value) >= 0;
    case fcIsLessThan: return plat::CompareText(Text, Value) < 0;
    case fcIsLessThanOrEqual: return plat::CompareText(Text, Value) <= 0;
    case fcBeginsWith: return plat::CompareText(Text.substr(0, N), Value) == 0;
    case fcDoesNotBeginWith: return plat::CompareText(Text.substr(0, N), Value) != 0;
    case fcEndsWith: return plat::CompareText(Text.substr(Text.size() - std::min(N, Text.size())), Value) == 0;
    case fcDoesNotEndWith: return plat::CompareText(Text.substr(Text.size() - std::min(N, Text.size())), Value) != 0;
    case fcContains: return Text.find(Value) != UnicodeString::npos;
    case fcDoesNotContain: return Text.find(Value) == UnicodeString::npos;
  }
  return true;
}

}  // namespace

int TVeltColumn::GetTop10Count() const {
  if (Top10Filter.Item) return Top10Filter.Value;
  int First = 0, Last = -1;
  if (FGrid) FGrid->AutoFilter().GetFilterRange(First, Last);
  // A percentage above 100 keeps every row; the count stays an int.
  double N = static_cast<double>(Last - First + 1) * Top10Filter.Value / 100.0;
  return N >= INT_MAX ? INT_MAX : N <= INT_MIN ? INT_MIN : static_cast<int>(plat::Round(N));
}

bool TVeltColumn::Filter(const UnicodeString& Text, bool IsNumber) {
  switch (FilterType) {
    case ftAll: return true;
    case ftBlanks: return Text.empty();
    case ftNonBlanks: return !Text.empty();
    case ftCustom: {
      const TCustomFilter& F = CustomFilter;
      bool C1 = Condition(F.Condition1, Text, F.Value1, F.IsNumber);
      bool C2 = Condition(F.Condition2, Text, F.Value2, F.IsNumber);
      if (F.Condition1 != fcNone && F.Condition2 != fcNone) return F.And2 ? C1 && C2 : C1 || C2;
      if (F.Condition1 != fcNone) return C1;
      if (F.Condition2 != fcNone) return C2;
      return true;
    }
    case ftTop10: break;
  }
  if (!FSortDataList) return true;
  int N = std::min(GetTop10Count(), FSortDataList->GetCount());
  // Nothing selected (a count of 0, an empty list): no row passes.
  if (N <= 0) return false;
  const auto* Threshold = static_cast<const TSortData*>(FSortDataList->Get(N - 1));
  // The row is measured as the sort measured the list: an empty text is 0,
  // texts compare in the locale's order, and the sort's comparison handler
  // has the last word (in the ascending sense, as when sorting).
  int Order;
  if (IsNumber) {
    const double V = Text.empty() ? 0.0 : plat::StrToFloatDef(Text, Top10Filter.MaxTop ? -1.0 : 1.0);
    Order = V > Threshold->Value ? 1 : V < Threshold->Value ? -1 : 0;
  } else {
    Order = plat::AnsiCompareStr(Text, Threshold->Text);
  }
  if (FGrid && FGrid->OnSortCompareFunc) {
    // The handler may free the grid and this column: the threshold's text
    // is held by value and nothing of the column is read after it.
    const UnicodeString ThresholdText = Threshold->Text;
    const bool MaxTop = Top10Filter.MaxTop;
    const TOnCompareFunc Handler = FGrid->OnSortCompareFunc;
    Handler(FGrid, FIndex, Text, ThresholdText, Order);
    return MaxTop ? Order >= 0 : Order <= 0;
  }
  return Top10Filter.MaxTop ? Order >= 0 : Order <= 0;
}

}  // namespace velt
