// Row sorting: the sort items of a column, their comparison, the quicksort
// with its insertion-sort finish, and the rearrangement of the rows of the
// sort range by moving row records and cell pointers.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <memory>
#include <vector>

#include "foundation/Veltconsts.h"
#include "foundation/CellTextRoutines.h"
#include "grid/InnerPanel.h"
#include "grid/MergeIndex.h"
#include "grid/VeltColumn.h"
#include "grid/data/FormulaLists.h"
#include "grid/GridAxis.h"
#include "grid/GridInternals.h"
#include "grid/InnerPanel.h"
#include "grid/data/RowOrder.h"
#include "grid/data/RowWork.h"
#include "grid/VeltGrid.h"
#include "platform/db/DataSet.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::UnicodeString;

namespace {

// The indices of the first Needed keys in the order Before gives.
template <typename TKey, typename TBefore>
void SelectKeys(std::vector<TKey>& Keys, int Needed, TBefore Before, std::vector<int>& Order) {
  auto Nth = Keys.begin() + (Needed - 1);
  std::nth_element(Keys.begin(), Nth, Keys.end(), Before);
  std::sort(Keys.begin(), Nth, Before);
  Order.clear();
  Order.reserve(static_cast<std::size_t>(Needed));
  for (auto K = Keys.begin(); K != Nth + 1; ++K) Order.push_back(K->Index);
}

// The indices of the Needed first keys (texts, or numbers when Numeric) in
// the direction ASC, as a full sort by Compare orders them without a
// handler: keys compare equal there only when their numbers or texts are
// equal, so whichever of equal keys lands at a place, its key is the one the
// full sort puts there. False where no order exists to select by (a number
// that is NaN).
bool SelectSortKeys(const std::vector<UnicodeString>& Texts, const std::vector<double>& Values, bool Numeric,
                    bool ASC, int Needed, std::vector<int>& Order) {
  const int Count = static_cast<int>(Texts.size());
  Needed = std::min(Needed, Count);
  Order.clear();
  if (Needed <= 0) return true;
  if (Numeric) {
    struct TKey {
      double Value;
      int Index;
    };
    std::vector<TKey> Keys;
    Keys.reserve(static_cast<std::size_t>(Count));
    for (int I = 0; I < Count; ++I) {
      const double V = Values[static_cast<std::size_t>(I)];
      if (std::isnan(V)) return false;
      Keys.push_back({V, I});
    }
    if (ASC)
      SelectKeys(Keys, Needed, [](const TKey& A, const TKey& B) { return A.Value < B.Value; }, Order);
    else
      SelectKeys(Keys, Needed, [](const TKey& A, const TKey& B) { return A.Value > B.Value; }, Order);
    return true;
  }
  struct TKey {
    const UnicodeString* Text;
    int Index;
  };
  std::vector<TKey> Keys;
  Keys.reserve(static_cast<std::size_t>(Count));
  for (int I = 0; I < Count; ++I) Keys.push_back({&Texts[static_cast<std::size_t>(I)], I});
  if (ASC)
    SelectKeys(Keys, Needed, [](const TKey& A, const TKey& B) { return plat::AnsiCompareStr(*A.Text, *B.Text) < 0; },
               Order);
  else
    SelectKeys(Keys, Needed, [](const TKey& A, const TKey& B) { return plat::AnsiCompareStr(*B.Text, *A.Text) < 0; },
               Order);
  return true;
}

// Sorts compact keys by Less and appends their indexes in that order. Less
// is a total order, so any sort gives the one result: merging compares
// least often (texts), introsort moves least (numbers).
template <typename TKey, typename TLess>
void SortKeysInto(std::vector<int>& Indexes, std::vector<TKey>& Keys, TLess Less, bool FewComparisons) {
  if (FewComparisons)
    std::stable_sort(Keys.begin(), Keys.end(), Less);
  else
    std::sort(Keys.begin(), Keys.end(), Less);
  for (const TKey& K : Keys) Indexes.push_back(K.Index);
}

// The indexes 0 .. Count - 1 ordered by Values (ascending, or descending
// when not ASC), equal values in index order: a stable radix sort of the
// numbers' bits, in the order their values have. The values are finite.
std::vector<int> RadixOrder(const std::vector<double>& Values, bool ASC) {
  const std::size_t Count = Values.size();
  struct TKey {
    std::uint64_t Bits;
    int Index;
  };
  std::vector<TKey> Keys(Count), Spare(Count);
  // One count per byte value of each of the eight bytes, taken in one pass.
  std::vector<std::uint32_t> Counts(8 * 256, 0);
  for (std::size_t I = 0; I < Count; ++I) {
    double V = Values[I];
    if (V == 0) V = 0;  // -0 and 0 are equal
    std::uint64_t B;
    std::memcpy(&B, &V, sizeof B);
    // Negative numbers reverse their order; all of them precede the others.
    B = (B >> 63) ? ~B : B | (std::uint64_t{1} << 63);
    if (!ASC) B = ~B;
    Keys[I] = {B, static_cast<int>(I)};
    for (int Byte = 0; Byte < 8; ++Byte) ++Counts[static_cast<std::size_t>(Byte) * 256 + ((B >> (8 * Byte)) & 0xFF)];
  }
  // Eight passes of a byte, least significant first; a byte that is the
  // same in every key leaves the order as it is.
  for (int Byte = 0; Byte < 8 && Count > 0; ++Byte) {
    std::uint32_t* C = &Counts[static_cast<std::size_t>(Byte) * 256];
    const int Shift = 8 * Byte;
    if (C[(Keys.front().Bits >> Shift) & 0xFF] == Count) continue;
    std::uint32_t Sum = 0;
    for (int D = 0; D < 256; ++D) Sum += std::exchange(C[D], Sum);
    for (const TKey& K : Keys) Spare[C[(K.Bits >> Shift) & 0xFF]++] = K;
    Keys.swap(Spare);
  }
  std::vector<int> Order(Count);
  for (std::size_t I = 0; I < Count; ++I) Order[I] = Keys[I].Index;
  return Order;
}

}  // namespace

bool SortKeyNumber(const UnicodeString& Text, double& Value) {
  Value = 0;
  if (Text.empty()) return true;
  // ASCII text is the same in every ANSI code page: no round trip.
  bool Ascii = std::all_of(Text.begin(), Text.end(), [](char16_t C) { return C < 0x80; });
  if (!plat::TryStrToFloat(Ascii ? Text : plat::AnsiToUnicode(plat::UnicodeToAnsi(Text)), Value) ||
      !std::isfinite(Value)) {
    Value = 0;
    return false;
  }
  return true;
}

bool TRowOrder::CanShowHidden() const {
  if (FGrid.GetGrouped()) return false;
  for (int C = 0; C < FGrid.GetCols(); ++C)
    if (TVeltColumn* Column = FGrid.Columns(C); Column && Column->FilterType != ftAll) return false;
  return true;
}

bool TRowOrder::BodyDataActive() const {
  plat::TDataSet* DataSet = FGrid.GetDataSource() ? FGrid.GetDataSource()->GetDataSet() : nullptr;
  return DataSet && DataSet->GetActive() && DataSet->GetRecordCount() > 0;
}

UnicodeString TRowOrder::SortKeyText(int ARow, int ACol, TCellInfo* Cell) {
  if (Cell) return Cell->GetText();
  if (FGrid.IsBodyDBCell(ARow, ACol)) return FGrid.GetCellText(ARow, ACol);
  UnicodeString Text;
  if (FGrid.OnGetText) FGrid.OnGetText(&FGrid, ARow, ACol, Text);
  return Text;
}

int TRowOrder::CompareKey(const TSortKeyRef& A, int TypeA, const TSortKeyRef& B, int TypeB, bool Numeric) {
  int R = TypeA - TypeB;
  if (R != 0) return R;
  if (Numeric) {
    R = A.Value > B.Value ? 1 : A.Value < B.Value ? -1 : 0;
    if (!A.ASC) R = -R;
  } else {
    R = A.ASC ? plat::AnsiCompareStr(A.Text, B.Text) : plat::AnsiCompareStr(B.Text, A.Text);
  }
  if (FGrid.OnSortCompareFunc) {
    // The handler always works in the ascending sense.
    if (!A.ASC) R = -R;
    FGrid.OnSortCompareFunc(&FGrid, A.Col, A.Text, B.Text, R);
    if (!A.ASC) R = -R;
  }
  return R;
}

int TRowOrder::Compare(const TSortData* Item1, const TSortData* Item2, const std::vector<bool>& IsNumeric) {
  int T1 = Item1->RowInfo.RowType, T2 = Item2->RowInfo.RowType;
  if (Item1->Values.empty()) {
    TSortKeyRef A{Item1->Text, Item1->Value, Item1->ASC, Item1->Col};
    TSortKeyRef B{Item2->Text, Item2->Value, Item2->ASC, Item2->Col};
    return CompareKey(A, T1, B, T2, !IsNumeric.empty() && IsNumeric[0]);
  }
  std::size_t N = std::min(Item1->Values.size(), Item2->Values.size());
  for (std::size_t I = 0; I < N; ++I) {
    const TSortValue& V1 = Item1->Values[I];
    const TSortValue& V2 = Item2->Values[I];
    int R = CompareKey({V1.Text, V1.Value, V1.ASC, V1.Col}, T1, {V2.Text, V2.Value, V2.ASC, V2.Col}, T2,
                       I < IsNumeric.size() && IsNumeric[I]);
    if (R != 0) return R;
  }
  return 0;
}

int TRowOrder::CompareItems(const TSortData* Item1, const TSortData* Item2, const std::vector<bool>& IsNumeric,
                            bool ByText) {
  int R = 0;
  if (!ByText || Item1->Values.empty()) {
    R = Compare(Item1, Item2, IsNumeric);
  } else {
    // Groups are runs of equal texts: keys that compare equal but differ in
    // text (1 and 1.0 as numbers) are put apart, level by level.
    const int T1 = Item1->RowInfo.RowType, T2 = Item2->RowInfo.RowType;
    const std::size_t N = std::min(Item1->Values.size(), Item2->Values.size());
    for (std::size_t I = 0; I < N && R == 0; ++I) {
      const TSortValue& V1 = Item1->Values[I];
      const TSortValue& V2 = Item2->Values[I];
      R = CompareKey({V1.Text, V1.Value, V1.ASC, V1.Col}, T1, {V2.Text, V2.Value, V2.ASC, V2.Col}, T2,
                     I < IsNumeric.size() && IsNumeric[I]);
      if (R == 0 && V1.Text != V2.Text) R = V1.Text < V2.Text ? -1 : 1;
    }
  }
  if (R != 0) return R;
  return Item1->Row < Item2->Row ? -1 : Item1->Row > Item2->Row ? 1 : 0;
}

void TRowOrder::QuickSort(TObjList* List, int L, int R, const std::vector<bool>& IsNumeric) {
  SortItems(List, L, R, IsNumeric, false);
}

void TRowOrder::SortItems(TObjList* List, int L, int R, const std::vector<bool>& IsNumeric, bool ByText) {
  if (!List || L < 0 || R < 0 || L >= List->GetCount() || R >= List->GetCount() || R < L) return;
  void** Items = List->GetList();
  // A comparison handler may free the grid: the sort then runs out without
  // asking it again (the caller sees the token and drops the result).
  const TEventToken Token = FGrid.EventToken();
  auto Cmp = [&](void* A, void* B) {
    if (!Token.GridAlive()) return 0;
    return CompareItems(static_cast<TSortData*>(A), static_cast<TSortData*>(B), IsNumeric, ByText);
  };
  auto CompareSwap = [&](int I, int J) {
    if (Cmp(Items[I], Items[J]) > 0) std::swap(Items[I], Items[J]);
  };
  const int First = L, Last = R;
  // Partitioning: ranges of 16 items or fewer are left to the insertion
  // pass. The scans stop at the range's ends, so a handler whose answers
  // contradict each other cannot lead them outside the list.
  struct TRange {
    int L, R;
  };
  TRange Stack[32];
  int Top = 0;
  for (;;) {
    while (R - L > 15) {
      int M = L + (R - L) / 2;
      CompareSwap(L, M);
      CompareSwap(L, R);
      CompareSwap(M, R);
      void* Pivot = Items[M];
      int I = L, J = R;
      for (;;) {
        do --J;
        while (J > L && Cmp(Items[J], Pivot) > 0);
        do ++I;
        while (I < R && Cmp(Items[I], Pivot) < 0);
        if (J <= I) break;
        std::swap(Items[I], Items[J]);
      }
      J = std::max(J, L);
      // The smaller part is partitioned next, the larger one waits: the
      // stack holds at most log2(count) ranges. A full stack (only when a
      // handler gives no order) leaves the range to the insertion pass.
      if (J - L > R - J - 1) {
        if (Top < 32) Stack[Top++] = {L, J};
        L = J + 1;
      } else {
        if (Top < 32) Stack[Top++] = {J + 1, R};
        R = J;
      }
    }
    if (Top == 0) break;
    --Top;
    L = Stack[Top].L;
    R = Stack[Top].R;
  }
  // Insertion over the whole range; the scan stops at its first item.
  for (int I = First + 1; I <= Last; ++I) {
    void* Item = Items[I];
    int J = I;
    while (J > First && Cmp(Item, Items[J - 1]) < 0) {
      Items[J] = Items[J - 1];
      --J;
    }
    Items[J] = Item;
  }
}

bool TRowOrder::GetSortData(int ACol, bool ASC, TObjList* List, int Needed) {
  TCustomVeltGrid& G = FGrid;
  if (!List || G.ErrorCol(ACol)) return false;
  const int Rows = G.GetRows();
  const int FilterEnd = G.GetFilterEndRow();
  const int Begin = std::max(G.GetFilterBeginRow(), 0);
  const int End = FilterEnd < 0 ? Rows - 1 : std::min(FilterEnd, Rows - 1);
  const int Count = std::max(End - Begin + 1, 0);
  // The keys of the range's rows, row Begin + I at I; a covered cell keeps
  // the empty text and 0.
  std::vector<UnicodeString> Texts;
  std::vector<double> Values;
  Texts.reserve(static_cast<std::size_t>(Count));
  Values.reserve(static_cast<std::size_t>(Count));
  const TEventToken Token = G.EventToken();
  bool Numeric = true;
  for (int I = 0; I < Count; ++I) {
    const int Row = Begin + I;
    TCellInfo* Cell = G.PeekCell(Row, ACol);
    UnicodeString& Text = Texts.emplace_back();
    double& Value = Values.emplace_back(0.0);
    if (Cell && !Cell->GetNeedDraw()) continue;
    Text = SortKeyText(Row, ACol, Cell);
    if (!Token.GridAlive()) return false;  // OnGetText freed the grid
    if (Numeric) Numeric = SortKeyNumber(Text, Value);
    if (!Numeric) Value = 0;
  }
  auto Add = [&](int I) {
    auto Item = std::make_unique<TSortData>(std::move(Texts[static_cast<std::size_t>(I)]),
                                            Values[static_cast<std::size_t>(I)]);
    Item->ASC = ASC;
    Item->Col = ACol;
    Item->Row = Begin + I;
    List->Add(Item.get());
    Item.release();
  };
  // A handler may call different texts equal, and then which of them lands
  // at a place depends on the sort: only QuickSort answers for it.
  std::vector<int> Order;
  if (Needed >= 0 && List->GetCount() == 0 && !G.OnSortCompareFunc &&
      SelectSortKeys(Texts, Values, Numeric, ASC, Needed, Order)) {
    List->SetCapacity(static_cast<int>(Order.size()));
    for (int I : Order) Add(I);
    return Numeric;
  }
  List->SetCapacity(List->GetCount() + Count);
  for (int I = 0; I < Count; ++I) Add(I);
  QuickSort(List, 0, List->GetCount() - 1, {Numeric});
  return Numeric;
}

bool TRowOrder::SortRange(int& Begin, int& End) {
  TCustomVeltGrid& G = FGrid;
  const int Rows = G.GetRows(), Title = G.GetTitleRows(), Footer = G.GetFooterRows();
  Begin = std::max(G.GetSortBeginRow(), 0);
  End = G.GetSortEndRow() < 0 ? Rows - 1 : std::min(G.GetSortEndRow(), Rows - 1);
  if (BodyDataActive()) {
    Begin = std::max(Begin, Title);
    End = std::min(End, Rows - Footer - 1);
    // Until rows have moved once, every body row shows the record of its
    // place; from then on the record numbers travel with the rows.
    if (!G.GetSorted())
      for (int R = Title; R < Rows - Footer; ++R) TGridInternals::RowAxis(G).SetDBRecNo(R, R - Title + 1);
  }
  return Begin <= End;
}

struct TRowOrder::TSortKeys {
  std::vector<double> Values;
  std::vector<int> Starts;
  // The key texts, for a text comparison or a comparison handler: made
  // from Chars (every key's characters, key I ending at Ends[I]) once they
  // are needed.
  std::vector<UnicodeString> Texts;
  std::vector<char16_t> Chars;
  std::vector<std::size_t> Ends;
  bool Numeric = true;
};

template <class TChanged>
bool TRowOrder::GatherKeys(int ACol, int Begin, int End, TSortKeys& Keys, TChanged&& Changed) {
  TCustomVeltGrid& G = FGrid;
  const std::size_t Most = static_cast<std::size_t>(End - Begin + 1);
  Keys.Numeric = true;
  Keys.Values.reserve(Most);
  Keys.Starts.reserve(Most);
  Keys.Ends.reserve(Most);
  Keys.Chars.reserve(Most * 8);
  // A cell's text is its own unless a data set binds it: without one open,
  // the text is read in place. Only handlers open one, and a handler ran
  // when a text came through SortKeyText.
  auto NoDataSets = [&G] { return !G.MasterDataSetActive() && !G.BodyDataSet(); };
  bool Plain = NoDataSets();
  UnicodeString Fetched;
  for (int Row = Begin; Row <= End; ++Row) {
    TCellInfo* Cell = G.PeekCell(Row, ACol);
    if (Cell && !Cell->GetNeedDraw()) continue;
    const UnicodeString* Text = nullptr;
    if (Plain && Cell && Cell->GetFieldName().empty() && Cell->GetCellType() != ctRichEdit) {
      Text = &TGridInternals::CellText(Cell);
    } else {
      Fetched = SortKeyText(Row, ACol, Cell);
      if (Changed()) return false;
      Plain = NoDataSets();
      Text = &Fetched;
    }
    double& Value = Keys.Values.emplace_back(0.0);
    if (Keys.Numeric) Keys.Numeric = SortKeyNumber(*Text, Value);
    Keys.Chars.insert(Keys.Chars.end(), Text->begin(), Text->end());
    Keys.Ends.push_back(Keys.Chars.size());
    Keys.Starts.push_back(Row);
  }
  if (!Keys.Numeric) std::fill(Keys.Values.begin(), Keys.Values.end(), 0.0);
  if (!Keys.Numeric || G.OnSortCompareFunc) {
    Keys.Texts.reserve(Keys.Ends.size());
    std::size_t From = 0;
    for (std::size_t To : Keys.Ends) {
      Keys.Texts.emplace_back(Keys.Chars.data() + From, To - From);
      From = To;
    }
  }
  Keys.Chars = {};
  Keys.Ends = {};
  return true;
}

std::vector<int> TRowOrder::SortedStarts(TSortKeys& Keys, int ACol, bool ASC) {
  const int Count = static_cast<int>(Keys.Starts.size());
  std::vector<int> Rows;
  Rows.reserve(static_cast<std::size_t>(Count));
  TRowAxis& Axis = TGridInternals::RowAxis(FGrid);
  if (FGrid.OnSortCompareFunc) {
    // The handler judges each comparison: the sort items go through
    // QuickSort.
    TSortItems Items;
    for (int I = 0; I < Count; ++I) {
      TSortData* Item = Items.Add();
      Item->Text = std::move(Keys.Texts[static_cast<std::size_t>(I)]);
      Item->Value = Keys.Values[static_cast<std::size_t>(I)];
      Item->ASC = ASC;
      Item->Col = ACol;
      Item->Row = Keys.Starts[static_cast<std::size_t>(I)];
      Item->RowInfo.RowType = Axis.RowType(Item->Row);
    }
    SortItems(&Items.List, 0, Count - 1, {Keys.Numeric}, false);
    for (int K = 0; K < Count; ++K) {
      const int Row = static_cast<TSortData*>(Items.List.Get(K))->Row;
      auto At = std::lower_bound(Keys.Starts.begin(), Keys.Starts.end(), Row);
      Rows.push_back(static_cast<int>(At - Keys.Starts.begin()));
    }
    return Rows;
  }
  // Without a handler the order is Compare's with ties by row, a total
  // order: compact records sort to the same result as the items would.
  // Rows of other kinds (grouping rows) follow the data rows.
  auto Kind = [&](int I) {
    return Axis.RowType(Keys.Starts[static_cast<std::size_t>(I)]);
  };
  const int FirstKind = Kind(0);
  if (Keys.Numeric &&
      std::all_of(Keys.Starts.begin(), Keys.Starts.end(), [&](int Row) { return Axis.RowType(Row) == FirstKind; }))
    return RadixOrder(Keys.Values, ASC);
  if (Keys.Numeric) {
    struct TKey {
      int Type, Index;
      double Value;
    };
    std::vector<TKey> Order;
    Order.reserve(static_cast<std::size_t>(Count));
    for (int I = 0; I < Count; ++I) Order.push_back({Kind(I), I, Keys.Values[static_cast<std::size_t>(I)]});
    SortKeysInto(Rows, Order, [ASC](const TKey& A, const TKey& B) {
      if (A.Type != B.Type) return A.Type < B.Type;
      if (A.Value != B.Value) return ASC ? A.Value < B.Value : A.Value > B.Value;
      return A.Index < B.Index;
    }, false);
  } else {
    struct TKey {
      int Type, Index;
      const UnicodeString* Text;
    };
    std::vector<TKey> Order;
    Order.reserve(static_cast<std::size_t>(Count));
    for (int I = 0; I < Count; ++I) Order.push_back({Kind(I), I, &Keys.Texts[static_cast<std::size_t>(I)]});
    SortKeysInto(Rows, Order, [ASC](const TKey& A, const TKey& B) {
      if (A.Type != B.Type) return A.Type < B.Type;
      if (int R = ASC ? plat::AnsiCompareStr(*A.Text, *B.Text) : plat::AnsiCompareStr(*B.Text, *A.Text)) return R < 0;
      return A.Index < B.Index;
    }, true);
  }
  return Rows;
}

void TRowOrder::Sort(int ACol, bool ASC) {
  TCustomVeltGrid& G = FGrid;
  // Asked for by a handler of a sort or grouping run: nothing, as ever.
  if (FSortting) return;
  if (G.DeferInOperation([&G, ACol, ASC] { G.Sort(ACol, ASC); })) return;
  if (G.GetGrouped()) {
    UnicodeString Spec = GroupSpec(ACol, ASC);
    if (!Spec.empty()) {
      Group(Spec, ACol, ASC);
      return;
    }
  }
  if (G.ErrorCol(ACol) || FSortting) return;
  TRowsBusy Busy(G, FSortting);
  if (G.FindErrorMerge()) {
    G.MessageBox(SNeedIdentMergeCell(), SErrorCaption(), plat::MB_ICONWARNING);
    return;
  }
  G.HideEditor();
  int Begin, End;
  if (!Busy.Alive() || !SortRange(Begin, End)) return;
  // Handlers (OnGetText, OnSortCompareFunc) run below: what they change of
  // the grid's counts ends the sort before anything moves.
  const int Rows = G.GetRows(), Cols = G.GetCols();
  auto Changed = [&] { return !Busy.Alive() || G.GetRows() != Rows || G.GetCols() != Cols; };
  // Starts[I]: the row of the I-th key in row order; a key's block runs to
  // the next key's row (a merged block in the key column moves whole).
  TSortKeys Keys;
  if (!GatherKeys(ACol, Begin, End, Keys, Changed) || Keys.Starts.empty()) return;
  const std::vector<int> Sorted = SortedStarts(Keys, ACol, ASC);
  if (Changed()) return;
  const std::vector<int>& Starts = Keys.Starts;
  const std::size_t Count = Starts.size();
  std::vector<int> Order;
  Order.reserve(static_cast<std::size_t>(End - Starts.front() + 1));
  if (static_cast<int>(Count) == End - Starts.front() + 1) {
    // Every row is a key of its own.
    for (int I : Sorted) Order.push_back(Starts.front() + I);
  } else {
    for (int I : Sorted) {
      const std::size_t K = static_cast<std::size_t>(I);
      const int Stop = K + 1 < Count ? Starts[K + 1] : End + 1;
      for (int R = Starts[K]; R < Stop; ++R) Order.push_back(R);
    }
  }
  Busy.BeginUpdate();
  ApplyRowOrder(Starts.front(), Order);
  G.CalTotalWH(1, Begin);
  G.CalMergeCell();
  G.CalViewRegion();
  FollowCurrentRecord();
  if (G.GetShowPagesLine()) G.GetPages();
  TGridInternals::SetSorted(G, true);
  Busy.EndUpdate();
  if (!Busy.Alive()) return;
  G.SetSortCol(ACol);
  TGridInternals::SortASC(G) = ASC;
  if (TInnerPanel* Top = G.GetTopPanel()) Top->Invalidate();
  if (G.OnSorted) G.OnSorted(&G, ACol);
}

void TRowOrder::FollowCurrentRecord() {
  TCustomVeltGrid& G = FGrid;
  if (!BodyDataActive() || G.ErrorRow(G.GetRow())) return;
  const int RecNo = TGridInternals::RowAxis(G).DBRecNo(G.GetRow());
  plat::TDataSet* DataSet = G.GetDataSource()->GetDataSet();
  // The grid moves the data set itself: the row must not follow the move
  // back through the band's old order.
  if (RecNo >= 1 && RecNo <= DataSet->GetRecordCount() && DataSet->GetRecNo() != RecNo) G.SetActiveRecNo(RecNo);
}

void TRowOrder::ApplyRowOrder(int Begin, const std::vector<int>& Order) {
  TCustomVeltGrid& G = FGrid;
  const int N = static_cast<int>(Order.size());
  const int Cols = G.GetCols();
  if (N == 0 || Begin < 0 || Begin + N > G.GetRows()) return;
  TGridInternals::RowAxis(G).Permute(Begin, Order);
  TCellList& List = *G.GetCellList();
  bool AnyCells = false;
  for (int R = Begin; R < Begin + N && !AnyCells; ++R) AnyCells = List.RowHasBlock(R);
  if (!AnyCells) return;
  TFormulaLists& Formulas = G.GetFormulaLists();
  auto ForCells = [&](auto&& Visit) {
    for (int R = Begin; R < Begin + N; ++R) {
      if (!List.RowHasBlock(R)) continue;
      for (int C = 0; C < Cols; ++C)
        if (TCellInfo* Cell = List.Get(R, C)) Visit(R, C, Cell);
    }
  };
  // Formulas are registered by position: they leave their old places here
  // and are registered at their new ones once the cells have moved. A cell
  // whose frame sides may differ from the plain ones (it has its own
  // record, or stands in a group column) has them re-derived at its new
  // place; a plain cell has nothing to re-derive.
  std::vector<char> GroupCol(static_cast<std::size_t>(Cols), 0);
  for (int C = 0; C < Cols; ++C)
    if (TVeltColumn* Column = G.Columns(C)) GroupCol[static_cast<std::size_t>(C)] = TGridInternals::ColGrouped(Column);
  std::vector<TCellInfo*> FormulaCells, FramedCells;
  ForCells([&](int R, int C, TCellInfo* Cell) {
    if (IsFormulaText(TGridInternals::CellText(Cell))) {
      FormulaCells.push_back(Cell);
      Formulas.DeleteFormulaCellList(R, C);
    }
    if (Cell->GetData() || GroupCol[static_cast<std::size_t>(C)]) FramedCells.push_back(Cell);
  });
  // In data-aware mode a bound column shows the record of its row's record
  // number, which moves with the row record: its cells stay, unless a row
  // has no record number.
  std::vector<int> Unbound;
  bool KeepBound = false;
  if (BodyDataActive()) {
    for (int C = 0; C < Cols; ++C) {
      TVeltColumn* Column = G.Columns(C);
      if (Column && !Column->GetFieldName().empty() && Column->GetField())
        KeepBound = true;
      else
        Unbound.push_back(C);
    }
    for (int R = Begin; KeepBound && R < Begin + N; ++R)
      if (TGridInternals::RowAxis(G).DBRecNo(R) < 1) KeepBound = false;
  }
  if (!KeepBound) {
    // Whole rows move: their keys by the permutation's cycles, the cells
    // following without a write.
    List.PermuteRows(Begin, Order);
  } else {
    // The unbound columns' cells by the permutation's cycles: one exchange
    // per row that moves.
    auto Swap = [&](int A, int B) {
      for (int C : Unbound) {
        TCellInfo* X = List.Extract(A, C);
        TCellInfo* Y = List.Extract(B, C);
        if (Y) List.Put(A * Cols + C, Y);
        if (X) List.Put(B * Cols + C, X);
      }
    };
    std::vector<char> Done(static_cast<std::size_t>(N), 0);
    for (int I = 0; I < N; ++I) {
      if (Done[static_cast<std::size_t>(I)]) continue;
      for (int J = I;;) {
        Done[static_cast<std::size_t>(J)] = 1;
        const int K = Order[static_cast<std::size_t>(J)] - Begin;
        if (K == I || K < 0 || K >= N) break;
        Swap(Begin + J, Begin + K);
        J = K;
      }
    }
  }
  TGridInternals::MergeIndex(G).Moved();
  // Every cell answers its new row through its row's key; frames (which look
  // at their neighbours) and formulas follow in the order of the new places.
  // Each cell's place is read once: sorting by places read in every
  // comparison costs a walk to the row's run per read.
  struct TPlaced {
    int Row, Col;
    TCellInfo* Cell;
  };
  auto InPlaceOrder = [](const std::vector<TCellInfo*>& Cells) {
    std::vector<TPlaced> Placed;
    Placed.reserve(Cells.size());
    for (TCellInfo* Cell : Cells) Placed.push_back({Cell->GetRow(), Cell->GetCol(), Cell});
    std::sort(Placed.begin(), Placed.end(),
              [](const TPlaced& A, const TPlaced& B) { return A.Row != B.Row ? A.Row < B.Row : A.Col < B.Col; });
    return Placed;
  };
  for (const TPlaced& P : InPlaceOrder(FramedCells)) G.ResetCellFrame(P.Cell);
  for (const TPlaced& P : InPlaceOrder(FormulaCells))
    Formulas.AddFormulaCellList(P.Cell->GetRow(), P.Cell->GetCol(), TGridInternals::CellText(P.Cell));
}

}  // namespace velt
