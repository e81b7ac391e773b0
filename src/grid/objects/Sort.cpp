// Row sorting: the sort items of a column, their comparison, the quicksort
// with its insertion-sort finish, and the rearrangement of the rows of the
// sort range by swapping row records and cell pointers.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/Veltconsts.h"
#include "grid/VeltGrid.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::UnicodeString;

namespace {

// A key text as a number: the text goes through the ANSI code page and the
// run-time text-to-float conversion; an empty text is 0. False when the text
// is no number.
bool SortNumber(const UnicodeString& Text, double& Value) {
  Value = 0;
  if (Text.empty()) return true;
  // ASCII text is the same in every ANSI code page: no round trip.
  bool Ascii = std::all_of(Text.begin(), Text.end(), [](char16_t C) { return C < 0x80; });
  return plat::TryStrToFloat(Ascii ? Text : plat::AnsiToUnicode(plat::UnicodeToAnsi(Text)), Value);
}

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

// Owns the items of one run and lends them to the list QuickSort reorders.
struct TSortItems {
  std::vector<std::unique_ptr<TSortData>> Owned;
  TObjList List;
  TSortData* Add() {
    Owned.push_back(std::make_unique<TSortData>());
    List.Add(Owned.back().get());
    return Owned.back().get();
  }
};

}  // namespace

void TCustomVeltGrid::SetSortBeginRow(int Value) {
  if (Value == FSortBeginRow) return;
  FSortBeginRow = std::max(0, std::min(Value, FRows - 1));
}

void TCustomVeltGrid::SetSortEndRow(int Value) {
  if (Value == FSortEndRow) return;
  FSortEndRow = Value < 0 ? -1 : std::min(Value, FRows - 1);
}

bool TCustomVeltGrid::CanShowHidden() const {
  if (FGrouped) return false;
  for (int C = 0; C < FCols; ++C)
    if (TVeltColumn* Column = Columns(C); Column && Column->FilterType != ftAll) return false;
  return true;
}

UnicodeString TCustomVeltGrid::SortKeyText(int ARow, int ACol, TCellInfo* Cell) {
  if (Cell) return Cell->GetText();
  // TODO(data services): a bound body cell gives its field's text.
  UnicodeString Text;
  if (OnGetText) OnGetText(this, ARow, ACol, Text);
  return Text;
}

int TCustomVeltGrid::CompareKey(const TSortKeyRef& A, int TypeA, const TSortKeyRef& B, int TypeB, bool Numeric) {
  int R = TypeA - TypeB;
  if (R != 0) return R;
  if (Numeric) {
    R = A.Value > B.Value ? 1 : A.Value < B.Value ? -1 : 0;
    if (!A.ASC) R = -R;
  } else {
    R = A.ASC ? plat::AnsiCompareStr(A.Text, B.Text) : plat::AnsiCompareStr(B.Text, A.Text);
  }
  if (OnSortCompareFunc) {
    // The handler always works in the ascending sense.
    if (!A.ASC) R = -R;
    OnSortCompareFunc(this, A.Col, A.Text, B.Text, R);
    if (!A.ASC) R = -R;
  }
  return R;
}

int TCustomVeltGrid::Compare(const TSortData* Item1, const TSortData* Item2, const std::vector<bool>& IsNumeric) {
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

void TCustomVeltGrid::QuickSort(TObjList* List, int L, int R, const std::vector<bool>& IsNumeric) {
  if (!List || L < 0 || R < 0 || L >= List->GetCount() || R >= List->GetCount() || R < L) return;
  void** Items = List->GetList();
  auto Less = [&](int I, int J) {
    return Compare(static_cast<TSortData*>(Items[I]), static_cast<TSortData*>(Items[J]), IsNumeric) < 0;
  };
  auto CompareSwap = [&](int I, int J) {
    if (Compare(static_cast<TSortData*>(Items[I]), static_cast<TSortData*>(Items[J]), IsNumeric) > 0)
      std::swap(Items[I], Items[J]);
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
      int M = (L + R) / 2;
      CompareSwap(L, M);
      CompareSwap(L, R);
      CompareSwap(M, R);
      void* Pivot = Items[M];
      auto Cmp = [&](int I) { return Compare(static_cast<TSortData*>(Items[I]), static_cast<TSortData*>(Pivot), IsNumeric); };
      int I = L, J = R;
      for (;;) {
        do --J;
        while (J > L && Cmp(J) > 0);
        do ++I;
        while (I < R && Cmp(I) < 0);
        if (J <= I) break;
        std::swap(Items[I], Items[J]);
        // The pivot may have moved with the swap; keep comparing with it.
      }
      J = std::max(J, L);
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
  // Insertion: the smallest of the first sixteen items is the sentinel.
  int Min = First;
  for (int I = First + 1; I <= std::min(First + 15, Last); ++I)
    if (Less(I, Min)) Min = I;
  std::swap(Items[First], Items[Min]);
  for (int I = First + 2; I <= Last; ++I) {
    void* Item = Items[I];
    int J = I;
    while (J > First + 1 &&
           Compare(static_cast<TSortData*>(Item), static_cast<TSortData*>(Items[J - 1]), IsNumeric) < 0) {
      Items[J] = Items[J - 1];
      --J;
    }
    if (J == First + 1 &&
        Compare(static_cast<TSortData*>(Item), static_cast<TSortData*>(Items[First]), IsNumeric) < 0) {
      // Only a contradicting handler gets here: the sentinel was not the
      // smallest after all.
      Items[J] = Items[First];
      J = First;
    }
    Items[J] = Item;
  }
}

bool TCustomVeltGrid::GetSortData(int ACol, bool ASC, TObjList* List) { return GetSortData(ACol, ASC, List, -1); }

bool TCustomVeltGrid::GetSortData(int ACol, bool ASC, TObjList* List, int Needed) {
  if (!List || ErrorCol(ACol)) return false;
  const int Begin = std::max(FFilterBeginRow, 0);
  const int End = FFilterEndRow < 0 ? FRows - 1 : std::min(FFilterEndRow, FRows - 1);
  const int Count = std::max(End - Begin + 1, 0);
  // The keys of the range's rows, row Begin + I at I; a covered cell keeps
  // the empty text and 0.
  std::vector<UnicodeString> Texts;
  std::vector<double> Values;
  Texts.reserve(static_cast<std::size_t>(Count));
  Values.reserve(static_cast<std::size_t>(Count));
  bool Numeric = true;
  for (int I = 0; I < Count; ++I) {
    const int Row = Begin + I;
    TCellInfo* Cell = PeekCell(Row, ACol);
    UnicodeString& Text = Texts.emplace_back();
    double& Value = Values.emplace_back(0.0);
    if (Cell && !Cell->GetNeedDraw()) continue;
    Text = SortKeyText(Row, ACol, Cell);
    if (Numeric) Numeric = SortNumber(Text, Value);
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
  if (Needed >= 0 && List->GetCount() == 0 && !OnSortCompareFunc &&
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

void TCustomVeltGrid::Sort(int ACol, bool ASC) {
  if (FGrouped) {
    // TODO(grouping): a grouped grid regroups with ACol in the direction ASC.
  }
  if (ErrorCol(ACol) || FSortting) return;
  FSortting = true;
  plat::TCursor SavedCursor = plat::Screen ? plat::Screen->GetCursor() : plat::crDefault;
  if (plat::Screen) plat::Screen->SetCursor(plat::crAppStart);
  struct TRestore {
    TCustomVeltGrid* Grid;
    plat::TCursor Cursor;
    ~TRestore() {
      Grid->FSortting = false;
      if (plat::Screen) plat::Screen->SetCursor(Cursor);
    }
  } Restore{this, SavedCursor};
  if (FindErrorMerge()) {
    MessageBox(SNeedIdentMergeCell(), SErrorCaption(), plat::MB_ICONWARNING);
    return;
  }
  HideEditor();
  int Begin = std::max(FSortBeginRow, 0);
  int End = FSortEndRow < 0 ? FRows - 1 : std::min(FSortEndRow, FRows - 1);
  // TODO(data services): with an active body data set the range keeps to the
  // body rows, which get their record numbers before the first sort.
  if (Begin > End) return;
  TSortItems Items;
  bool Numeric = true;
  for (int Row = Begin; Row <= End; ++Row) {
    TCellInfo* Cell = PeekCell(Row, ACol);
    if (Cell && !Cell->GetNeedDraw()) continue;
    TSortData* Item = Items.Add();
    Item->Text = SortKeyText(Row, ACol, Cell);
    Item->ASC = ASC;
    Item->Col = ACol;
    Item->Row = Row;
    Item->RowInfo = FRowHeights[static_cast<std::size_t>(Row)];
    if (Numeric) Numeric = SortNumber(Item->Text, Item->Value);
  }
  if (!Numeric)
    for (auto& Item : Items.Owned) Item->Value = 0;
  TCellInfo* First = PeekCell(Begin, ACol);
  int Height = First ? std::max(First->GetRows(), 1) : 1;
  QuickSort(&Items.List, 0, Items.List.GetCount() - 1, {Numeric});
  BeginUpdate();
  try {
    ArrangeSortedRows(Items.List, Begin, Height);
    CalTotalWH(1, Begin);
    CalMergeCell();
    CalViewRegion();
    // TODO(data services): the data set follows the current row's record.
    if (FShowPagesLine) GetPages();
    FSorted = true;
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  FSortCol = ACol;
  FSortASC = ASC;
  // TODO(heading panels): the column panel repaints the headings whose sort
  // mark changes.
  if (FTopPanel) FTopPanel->Invalidate();
  if (OnSorted) OnSorted(this, ACol);
}

void TCustomVeltGrid::ArrangeSortedRows(TObjList& List, int Begin, int Height) {
  // CurrRow[y]: where starting row y lies now; SavedRow[x]: the starting
  // row whose content position x holds now.
  std::vector<int> CurrRow(static_cast<std::size_t>(FRows)), SavedRow(static_cast<std::size_t>(FRows));
  for (int I = 0; I < FRows; ++I) CurrRow[static_cast<std::size_t>(I)] = SavedRow[static_cast<std::size_t>(I)] = I;
  for (int K = 0; K < List.GetCount(); ++K) {
    int Target = Begin + K * Height;
    if (Target >= FRows) break;
    int Start = static_cast<TSortData*>(List.Get(K))->Row;
    int Source = CurrRow[static_cast<std::size_t>(Start)];
    if (Source == Target) continue;
    SwapRows(Source, Target);
    int Displaced = SavedRow[static_cast<std::size_t>(Target)];
    SavedRow[static_cast<std::size_t>(Target)] = Start;
    SavedRow[static_cast<std::size_t>(Source)] = Displaced;
    CurrRow[static_cast<std::size_t>(Start)] = Target;
    CurrRow[static_cast<std::size_t>(Displaced)] = Source;
  }
}

void TCustomVeltGrid::SwapRows(int Row1, int Row2) {
  FMergeCells->Moved();
  std::swap(FRowHeights[static_cast<std::size_t>(Row1)], FRowHeights[static_cast<std::size_t>(Row2)]);
  // TODO(data services): with body records only the unbound columns swap.
  for (int C = 0; C < FCols; ++C) {
    int I1 = Row1 * FCols + C, I2 = Row2 * FCols + C;
    TCellInfo* A = FCellList->Get(I1);
    TCellInfo* B = FCellList->Get(I2);
    if (!A && !B) continue;
    FCellList->Put(I1, B);
    FCellList->Put(I2, A);
    if (B) B->SetRow(Row1);
    if (A) A->SetRow(Row2);
  }
  for (int C = 0; C < FCols; ++C) {
    if (TCellInfo* A = FCellList->Get(Row1 * FCols + C)) ResetCellFrame(A);
    if (TCellInfo* B = FCellList->Get(Row2 * FCols + C)) ResetCellFrame(B);
  }
}

}  // namespace velt
