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
#include "grid/OperationQueue.h"
#include "grid/edit/EditSession.h"
#include "grid/MergeIndex.h"
#include "grid/VeltColumn.h"
#include "grid/data/FormulaLists.h"
#include "grid/GridAxis.h"
#include "grid/GridInternals.h"
#include "grid/InnerPanel.h"
#include "grid/data/GridDataBinding.h"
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
// numbers' bits, in the order their values have, moving indexes only. The
// values are finite; they are consumed (each holds its bits afterwards).
std::vector<int> RadixOrder(std::vector<double>& Values, bool ASC) {
  const std::size_t Count = Values.size();
  auto BitsAt = [&Values](std::size_t I) {
    std::uint64_t B;
    std::memcpy(&B, &Values[I], sizeof B);
    return B;
  };
  // One count per byte value of each of the eight bytes, taken in one pass
  // that turns each value into bits whose unsigned order is the wanted one.
  std::vector<std::uint32_t> Counts(8 * 256, 0);
  for (std::size_t I = 0; I < Count; ++I) {
    double V = Values[I];
    if (V == 0) V = 0;  // -0 and 0 are equal
    std::uint64_t B;
    std::memcpy(&B, &V, sizeof B);
    // Negative numbers reverse their order; all of them precede the others.
    B = (B >> 63) ? ~B : B | (std::uint64_t{1} << 63);
    if (!ASC) B = ~B;
    std::memcpy(&Values[I], &B, sizeof B);
    for (int Byte = 0; Byte < 8; ++Byte) ++Counts[static_cast<std::size_t>(Byte) * 256 + ((B >> (8 * Byte)) & 0xFF)];
  }
  std::vector<int> Order(Count), Spare(Count);
  for (std::size_t I = 0; I < Count; ++I) Order[I] = static_cast<int>(I);
  // Eight passes of a byte, least significant first; a byte that is the
  // same in every key leaves the order as it is.
  for (int Byte = 0; Byte < 8 && Count > 0; ++Byte) {
    std::uint32_t* C = &Counts[static_cast<std::size_t>(Byte) * 256];
    const int Shift = 8 * Byte;
    if (C[(BitsAt(0) >> Shift) & 0xFF] == Count) continue;
    std::uint32_t Sum = 0;
    for (int D = 0; D < 256; ++D) Sum += std::exchange(C[D], Sum);
    for (const int I : Order) Spare[C[(BitsAt(static_cast<std::size_t>(I)) >> Shift) & 0xFF]++] = I;
    Order.swap(Spare);
  }
  return Order;
}

// A text that is an integer of at most 15 digits written the one way
// IntToStr writes it ("0", "-12", never "+1", "007" or "-0"): its value, exact
// as a double. Such a key's text is made again from its number when needed.
bool DigitsNumber(const UnicodeString& Text, double& Value) {
  const std::size_t Size = Text.size();
  std::size_t At = Size > 0 && Text[0] == u'-' ? 1 : 0;
  const std::size_t Digits = Size - At;
  if (Digits == 0 || Digits > 15 || (Text[At] == u'0' && (Digits > 1 || At == 1))) return false;
  std::int64_t N = 0;
  for (; At < Size; ++At) {
    const char16_t C = Text[At];
    if (C < u'0' || C > u'9') return false;
    N = N * 10 + (C - u'0');
  }
  Value = static_cast<double>(Text[0] == u'-' ? -N : N);
  return true;
}

UnicodeString DigitsText(double Value) { return plat::IntToStr(static_cast<std::int64_t>(Value)); }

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
  auto Add = [&](int I, TObjList* Into) {
    auto Item = std::make_unique<TSortData>(std::move(Texts[static_cast<std::size_t>(I)]),
                                            Values[static_cast<std::size_t>(I)]);
    Item->ASC = ASC;
    Item->Col = ACol;
    Item->Row = Begin + I;
    Into->Add(Item.get());
    Item.release();
  };
  // A handler may call different texts equal, and then which of them lands
  // at a place depends on the sort: only QuickSort answers for it.
  std::vector<int> Order;
  if (Needed >= 0 && List->GetCount() == 0 && !G.OnSortCompareFunc &&
      SelectSortKeys(Texts, Values, Numeric, ASC, Needed, Order)) {
    List->SetCapacity(static_cast<int>(Order.size()));
    for (int I : Order) Add(I, List);
    return Numeric;
  }
  // The entries are sorted in a list of their own: List may be a column's,
  // freed with the grid by the comparison handler in the middle of the
  // sort. They join List only when the grid is still there.
  TObjList Sorted;
  Sorted.SetCapacity(List->GetCount() + Count);
  for (int I = 0; I < List->GetCount(); ++I) Sorted.Add(List->Get(I));
  for (int I = 0; I < Count; ++I) Add(I, &Sorted);
  const int Held = List->GetCount();
  std::vector<void*> Made(Sorted.GetList() + Held, Sorted.GetList() + Sorted.GetCount());
  QuickSort(&Sorted, 0, Sorted.GetCount() - 1, {Numeric});
  if (!Token.GridAlive()) {
    // The new entries are freed here; List is left as it was (or went
    // with the grid).
    for (void* Item : Made) delete static_cast<TSortData*>(Item);
    return false;
  }
  List->SetCount(0);  // the same entries, sorted
  for (int I = 0; I < Sorted.GetCount(); ++I) List->Add(Sorted.Get(I));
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
  // Where a key's text is when it is not in Owned.
  static constexpr int InPlace = -1;  // the key cell's own text, read again
  static constexpr int Digits = -2;   // the decimal digits of its number
  // Per key its number (0 for every key when not Numeric).
  std::vector<double> Values;
  // The first key's row, and the first row of each key; Starts is empty
  // while every row from First on is a key of its own.
  int First = 0;
  std::vector<int> Starts;
  // Per key where its text is: an index into Owned, InPlace or Digits;
  // empty while every key is Digits.
  std::vector<int> TextOf;
  std::vector<UnicodeString> Owned;
  bool Numeric = true;

  int Count() const { return static_cast<int>(Values.size()); }
  int Row(int I) const { return Starts.empty() ? First + I : Starts[static_cast<std::size_t>(I)]; }
  int Where(int I) const { return TextOf.empty() ? Digits : TextOf[static_cast<std::size_t>(I)]; }
  void Note(std::size_t Key, int At) {
    if (TextOf.empty()) {
      if (At == Digits) return;
      TextOf.reserve(Values.capacity());
      TextOf.assign(Key, Digits);
    }
    TextOf.push_back(At);
  }
};

void TRowOrder::TMovingCells::Note(TCellInfo* Cell, int Row, int Col) {
  if (IsFormulaText(TGridInternals::CellText(Cell))) Formulas.push_back({Cell, Row, Col});
  if (Cell->GetData() || GroupCol[static_cast<std::size_t>(Col)]) Framed.push_back(Cell);
}

template <class TChanged>
bool TRowOrder::GatherKeys(int ACol, int Begin, int End, TSortKeys& Keys, TMovingCells& Moving,
                           TChanged&& Changed) {
  TCustomVeltGrid& G = FGrid;
  TCellList& List = *G.GetCellList();
  const int Cols = G.GetCols();
  Moving.GroupCol.assign(static_cast<std::size_t>(Cols), 0);
  for (int C = 0; C < Cols; ++C)
    if (TVeltColumn* Column = G.Columns(C))
      Moving.GroupCol[static_cast<std::size_t>(C)] = Column->FColGrouped;
  Moving.Complete = true;
  Keys.Values.reserve(static_cast<std::size_t>(End - Begin + 1));
  // A cell's text is its own unless a data set binds it: without one open,
  // the text is read in place, and a cell without a record of its own has
  // its column's type. Only handlers open one, and a handler ran when a
  // text came through SortKeyText.
  auto NoDataSets = [&G] { return !G.MasterDataSetActive() && !G.DataBinding().BodyDataSet(); };
  bool Plain = NoDataSets();
  int ColumnRich = -1;  // not yet asked
  auto RichColumn = [&] {
    if (ColumnRich < 0) ColumnRich = G.GetDefaultCellType(Begin, ACol) == ctRichEdit;
    return ColumnRich != 0;
  };
  // The keys read in place since the last handler ran: a handler may change
  // a cell, so before one runs they keep copies of their texts.
  std::size_t Unkept = 0;
  auto KeepTexts = [&](std::size_t Upto) {
    for (std::size_t K = Unkept; K < Upto && !Keys.TextOf.empty(); ++K) {
      if (Keys.TextOf[K] != TSortKeys::InPlace) continue;
      Keys.TextOf[K] = static_cast<int>(Keys.Owned.size());
      Keys.Owned.push_back(TGridInternals::CellText(List.Get(Keys.Row(static_cast<int>(K)), ACol)));
    }
    Unkept = Upto;
  };
  auto Parse = [&Keys](const UnicodeString& Text, double& Value) {
    if (!Keys.Numeric) return false;
    if (DigitsNumber(Text, Value)) return true;
    Keys.Numeric = SortKeyNumber(Text, Value);
    return false;
  };
  UnicodeString Fetched;
  constexpr int Ahead = 16;
  for (int Row = Begin; Row <= End; ++Row) {
    // The cells of scattered blocks come into the cache some rows ahead:
    // all of a row's while they are noted, else the key's.
    const int FirstCol = Moving.Complete ? 0 : ACol, LastCol = Moving.Complete ? Cols - 1 : ACol;
    List.Prefetch(Row + Ahead, FirstCol, LastCol, 0);
    List.Prefetch(Row + Ahead / 2, FirstCol, LastCol, 1);
    List.Prefetch(Row + Ahead / 4, FirstCol, LastCol, 2);
    TCellInfo* Cell = List.Get(Row, ACol);
    // Rows from the first key's on move.
    if (Moving.Complete && (Keys.Count() > 0 || !Cell || Cell->GetNeedDraw()))
      List.ForEachInRow(Row, [&](int C, TCellInfo* Held) { Moving.Note(Held, Row, C); });
    if (Cell && !Cell->GetNeedDraw()) {
      // Covered: the row belongs to the key above (rows before the first
      // key stay where they are).
      if (Keys.Starts.empty())
        for (int I = 0; I < Keys.Count(); ++I) Keys.Starts.push_back(Keys.First + I);
      continue;
    }
    if (Keys.Count() == 0) Keys.First = Row;
    if (!Keys.Starts.empty()) Keys.Starts.push_back(Row);
    const std::size_t K = Keys.Values.size();
    double& Value = Keys.Values.emplace_back(0.0);
    if (Plain && Cell &&
        (Cell->GetData() ? Cell->GetFieldName().empty() && Cell->GetCellType() != ctRichEdit : !RichColumn())) {
      Keys.Note(K, Parse(TGridInternals::CellText(Cell), Value) ? TSortKeys::Digits : TSortKeys::InPlace);
      continue;
    }
    KeepTexts(K);
    // The handler may change any cell: the cells are found again later.
    if (Moving.Complete) Moving = {};
    Fetched = SortKeyText(Row, ACol, Cell);
    if (Changed()) return false;
    Plain = NoDataSets();
    ColumnRich = -1;
    Unkept = K + 1;
    if (Parse(Fetched, Value)) {
      Keys.Note(K, TSortKeys::Digits);
    } else {
      Keys.Note(K, static_cast<int>(Keys.Owned.size()));
      Keys.Owned.push_back(std::move(Fetched));
    }
  }
  return true;
}

template <class TTake>
void TRowOrder::TakeTexts(TSortKeys& Keys, int ACol, TTake&& Take) {
  TCellList& List = *FGrid.GetCellList();
  for (int I = 0; I < Keys.Count(); ++I) {
    const int At = Keys.Where(I);
    if (At >= 0)
      Take(I, std::move(Keys.Owned[static_cast<std::size_t>(At)]));
    else if (At == TSortKeys::InPlace)
      Take(I, UnicodeString(TGridInternals::CellText(List.Get(Keys.Row(I), ACol))));
    else
      Take(I, DigitsText(Keys.Values[static_cast<std::size_t>(I)]));
  }
  Keys.Owned = {};
  if (!Keys.Numeric) std::fill(Keys.Values.begin(), Keys.Values.end(), 0.0);
}

std::vector<int> TRowOrder::SortedStarts(TSortKeys& Keys, int ACol, bool ASC) {
  const int Count = Keys.Count();
  TRowAxis& Axis = TGridInternals::RowAxis(FGrid);
  if (FGrid.OnSortCompareFunc) {
    // The handler judges each comparison: the sort items go through
    // QuickSort.
    TSortItems Items;
    TakeTexts(Keys, ACol, [&](int I, UnicodeString&& Text) {
      TSortData* Item = Items.Add();
      Item->Text = std::move(Text);
      Item->ASC = ASC;
      Item->Col = ACol;
      Item->Row = Keys.Row(I);
      Item->RowInfo.RowType = Axis.RowType(Item->Row);
    });
    for (int I = 0; I < Count; ++I)
      static_cast<TSortData*>(Items.List.Get(I))->Value = Keys.Values[static_cast<std::size_t>(I)];
    SortItems(&Items.List, 0, Count - 1, {Keys.Numeric}, false);
    std::vector<int> Rows;
    Rows.reserve(static_cast<std::size_t>(Count));
    for (int K = 0; K < Count; ++K) {
      const int Row = static_cast<TSortData*>(Items.List.Get(K))->Row;
      if (Keys.Starts.empty()) {
        Rows.push_back(Row - Keys.First);
      } else {
        auto At = std::lower_bound(Keys.Starts.begin(), Keys.Starts.end(), Row);
        Rows.push_back(static_cast<int>(At - Keys.Starts.begin()));
      }
    }
    return Rows;
  }
  // Without a handler the order is Compare's with ties by row, a total
  // order: compact records sort to the same result as the items would.
  // Rows of other kinds (grouping rows) follow the data rows.
  auto Kind = [&](int I) { return Axis.RowType(Keys.Row(I)); };
  const int FirstKind = Kind(0);
  bool OneKind = true;
  for (int I = 1; I < Count && OneKind; ++I) OneKind = Kind(I) == FirstKind;
  if (Keys.Numeric && OneKind) return RadixOrder(Keys.Values, ASC);
  std::vector<int> Rows;
  Rows.reserve(static_cast<std::size_t>(Count));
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
    // The texts travel with their keys: a comparison reads no other memory.
    struct TKey {
      UnicodeString Text;
      int Type, Index;
    };
    std::vector<TKey> Order;
    Order.reserve(static_cast<std::size_t>(Count));
    TakeTexts(Keys, ACol, [&](int I, UnicodeString&& Text) {
      Order.push_back({std::move(Text), OneKind ? FirstKind : Kind(I), I});
    });
    SortKeysInto(Rows, Order, [ASC](const TKey& A, const TKey& B) {
      if (A.Type != B.Type) return A.Type < B.Type;
      if (int R = ASC ? plat::AnsiCompareStr(A.Text, B.Text) : plat::AnsiCompareStr(B.Text, A.Text)) return R < 0;
      return A.Index < B.Index;
    }, true);
  }
  return Rows;
}

void TRowOrder::Sort(int ACol, bool ASC) {
  TCustomVeltGrid& G = FGrid;
  // Asked for by a handler of a sort or grouping run: nothing, as ever.
  if (FSortting) return;
  if (G.Queue().Defer([&G, ACol, ASC] { G.Sort(ACol, ASC); })) return;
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
  // An open editor is committed; the current cell then follows its row, so
  // that what is typed next goes on in the row typed into.
  const bool Editing = G.EditSession().CurrentFollowsItsRow();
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
  TMovingCells Moving;
  if (!GatherKeys(ACol, Begin, End, Keys, Moving, Changed) || Keys.Count() == 0) return;
  if (G.OnSortCompareFunc) Moving = {};  // it may change any cell
  std::vector<int> Order = SortedStarts(Keys, ACol, ASC);
  if (Changed()) return;
  const int First = Keys.Row(0);
  if (Keys.Starts.empty()) {
    // Every row is a key of its own.
    for (int& I : Order) I += First;
  } else {
    const std::vector<int> Sorted = std::move(Order);
    const std::vector<int>& Starts = Keys.Starts;
    const std::size_t Count = Starts.size();
    Order.clear();
    Order.reserve(static_cast<std::size_t>(End - First + 1));
    for (int I : Sorted) {
      const std::size_t K = static_cast<std::size_t>(I);
      const int Stop = K + 1 < Count ? Starts[K + 1] : End + 1;
      for (int R = Starts[K]; R < Stop; ++R) Order.push_back(R);
    }
  }
  Busy.BeginUpdate();
  ApplyRowOrder(First, Order, &Moving);
  if (Editing && G.ViewState().Row() >= First && G.ViewState().Col() >= 0) {
    const auto At = std::find(Order.begin(), Order.end(), G.ViewState().Row());
    if (At != Order.end()) {
      TGridInternals::View(G).MoveToRow(First + static_cast<int>(At - Order.begin()));
      TGridInternals::View(G).FocusCurrent(G.GetCols());
    }
  }
  G.CalTotalWH(1, Begin);
  G.CalMergeCell();
  G.CalViewRegion();
  FollowCurrentRecord();
  if (G.GetShowPagesLine()) G.GetPages();
  FSorted = true;
  Busy.EndUpdate();
  if (!Busy.Alive()) return;
  G.SetSortCol(ACol);
  FSortASC = ASC;
  if (TInnerPanel* Top = G.GetTopPanel()) Top->Invalidate();
  if (G.OnSorted) G.Queue().RaiseAfter([&G, ACol] {
    if (G.OnSorted) G.OnSorted(&G, ACol);
  });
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

void TRowOrder::ApplyRowOrder(int Begin, const std::vector<int>& Order, TMovingCells* Found) {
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
  TMovingCells Here;
  TMovingCells& Moving = Found && Found->Complete ? *Found : Here;
  if (&Moving == &Here) {
    // One walk over the range's cells; the blocks and cells of rows ahead
    // are fetched into the cache meanwhile.
    Here.GroupCol.assign(static_cast<std::size_t>(Cols), 0);
    for (int C = 0; C < Cols; ++C)
      if (TVeltColumn* Column = G.Columns(C))
        Here.GroupCol[static_cast<std::size_t>(C)] = Column->FColGrouped;
    constexpr int Ahead = 16;
    for (int R = Begin; R < Begin + N; ++R) {
      if (R + Ahead < Begin + N) List.Prefetch(R + Ahead, 0, Cols - 1, 0);
      if (R + Ahead / 2 < Begin + N) List.Prefetch(R + Ahead / 2, 0, Cols - 1, 1);
      if (R + Ahead / 4 < Begin + N) List.Prefetch(R + Ahead / 4, 0, Cols - 1, 2);
      List.ForEachInRow(R, [&](int C, TCellInfo* Held) { Here.Note(Held, R, C); });
    }
  }
  // Formulas leave their old places here and are registered at their new
  // ones once the cells have moved.
  for (const TMovingCells::TFormula& F : Moving.Formulas) Formulas.DeleteFormulaCellList(F.Row, F.Col);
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
  for (const TPlaced& P : InPlaceOrder(Moving.Framed)) G.ResetCellFrame(P.Cell);
  std::vector<TCellInfo*> FormulaCells;
  FormulaCells.reserve(Moving.Formulas.size());
  for (const TMovingCells::TFormula& F : Moving.Formulas) FormulaCells.push_back(F.Cell);
  for (const TPlaced& P : InPlaceOrder(FormulaCells))
    Formulas.AddFormulaCellList(P.Cell->GetRow(), P.Cell->GetCol(), TGridInternals::CellText(P.Cell));
}

}  // namespace velt
