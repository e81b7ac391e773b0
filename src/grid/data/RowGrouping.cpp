// Row grouping: the group specification, the sort over all levels, the
// header, footer and grand-total rows placed around the groups, the footer
// sums and the outline that Group leaves collapsed.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/CellTextRoutines.h"
#include "foundation/Veltconsts.h"
#include "grid/GridAxis.h"
#include "grid/GridInternals.h"
#include "grid/InnerPanel.h"
#include "grid/OperationQueue.h"
#include "grid/VeltColumn.h"
#include "grid/data/FormulaLists.h"
#include "grid/data/Outline.h"
#include "grid/data/RowOrder.h"
#include "grid/data/RowWork.h"
#include "grid/edit/EditSession.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::UnicodeString;

namespace {

// One level of a grouping run: its column, direction and footer rows.
struct TGroupCol {
  int Col;
  bool ASC;
  bool ShowFooter;
};

// Splits Text at Sep; an empty text gives one empty part.
std::vector<UnicodeString> SplitAt(const UnicodeString& Text, char16_t Sep) {
  std::vector<UnicodeString> Parts(1);
  for (char16_t C : Text)
    if (C == Sep)
      Parts.emplace_back();
    else
      Parts.back() += C;
  return Parts;
}

// The levels of a specification, outermost first; false for an empty text
// or an item whose column is no integer, lies outside 0 .. Cols - 1 or
// repeats an earlier level.
bool ParseGroupSpec(const UnicodeString& Spec, int Cols, std::vector<TGroupCol>& Levels) {
  Levels.clear();
  if (Spec.empty()) return false;
  for (const UnicodeString& Item : SplitAt(Spec, u';')) {
    std::vector<UnicodeString> Fields = SplitAt(Item, u':');
    int Col = 0;
    if (!plat::TryStrToInt(Fields[0], Col) || Col < 0 || Col >= Cols) return false;
    if (std::any_of(Levels.begin(), Levels.end(), [Col](const TGroupCol& L) { return L.Col == Col; })) return false;
    const bool ASC = Fields.size() < 2 || plat::SameText(Fields[1], u"ASC");
    const bool Footer = Fields.size() < 3 || plat::SameText(Fields[2], u"True");
    Levels.push_back({Col, ASC, Footer});
  }
  return true;
}

// One place of the grouped order: a data item with its block, or a
// grouping row (kind 1 header, 2 footer) of a level; Item is the item the
// row stands before (a header takes its text from it).
struct TSlot {
  int Kind;
  int Level;
  int Item;
};

// The footer sums of one open level while the area is walked upwards.
struct TFooterData {
  bool Open = false;
  int FooterRow = -1;
  std::vector<double> Sum;
  int Count = 0;
};

}  // namespace

// One grouping run over the rows Begin .. End, after the level columns
// have moved to the front.
class TGroupRun {
 public:
  TGroupRun(TCustomVeltGrid& Grid, const std::vector<TGroupCol>& Levels, int GroupLevels, int Begin, int End)
      : G(Grid), FLevels(Levels), FGroupLevels(GroupLevels), FBegin(Begin), FEnd(End), FRangeEnd(End) {}
  // Resets the range's rows and makes the sort items; false when a handler
  // changed the grid meanwhile.
  bool Collect(const std::function<bool()>& Changed);
  // Sorts the items and lays out the grouped order.
  void Plan();
  // Puts every row in its place and makes the grouping rows.
  void Place();
  // False when a handler changed the grid meanwhile.
  bool Footers(const std::function<bool()>& Changed);
  // The collapsed outline, the grand-total row, the rows no longer needed.
  void Finish();
  // Where the row that stood at Row before Place stands after it; -1 for a
  // row outside the range.
  int RowAfterPlace(int Row) const {
    const auto At = std::find(FOrder.begin(), FOrder.end(), Row);
    return At == FOrder.end() ? -1 : FFirst + static_cast<int>(At - FOrder.begin());
  }

 private:
  void ResetRows();
  void SortByRanks();
  // Clears the merges, texts and pictures of a grouping row.
  void ClearCells(int Row);
  void MakeHeader(int Row, int Level, const UnicodeString& Text);
  void CloseLevels(int Level, std::vector<int>& Open);
  int BlockEnd(int Row) const {
    auto Next = std::upper_bound(FStarts.begin(), FStarts.end(), Row);
    return Next == FStarts.end() ? FRangeEnd + 1 : *Next;
  }

  TCustomVeltGrid& G;
  std::vector<TGroupCol> FLevels;
  // The range's last row: FEnd grows with the rows added, FRangeEnd stays.
  int FGroupLevels, FBegin, FEnd, FRangeEnd;
  TGroupItems FItems;
  std::vector<int> FStarts;                // the rows that start a block, ascending
  std::vector<std::pair<int, int>> FPool;  // grouping rows to reuse: [start, end)
  std::vector<bool> FNumeric;
  std::vector<TSlot> FSlots;
  std::vector<int> FSlotRows;  // the row of each grouping slot after Place
  std::vector<int> FOrder;     // Place's order: FFirst + I holds what row FOrder[I] held
  int FFirst = 0, FGrandRow = -1, FAreaEnd = -1, FSpareRow = 0;
};

void TGroupRun::ResetRows() {
  // Header merges left from an earlier grouping go first.
  std::vector<TCellInfo*> Headers;
  for (int I = 0; I < TGridInternals::MergeIndex(G).GetCount(); ++I) {
    auto* Owner = static_cast<TCellInfo*>(TGridInternals::MergeIndex(G).Get(I));
    const int R = Owner->GetRow();
    if (R >= FBegin && R <= FEnd && Owner->GetCols() > 1 && TGridInternals::RowAxis(G).RowType(R) == 1)
      Headers.push_back(Owner);
  }
  for (TCellInfo* Owner : Headers) {
    ClearCells(Owner->GetRow());
    Owner->SetTextLMargin(3);
  }
  const TUnitConverter Units{G.GetUnitType()};
  for (int R = FBegin; R <= FEnd; ++R) {
    TGridInternals::RowAxis(G).SetGrouping(R, 0, 0);
    if (!TGridInternals::RowAxis(G).Visible(R)) TGridInternals::RowAxis(G).SetVisible(R, true, Units);
  }
}

bool TGroupRun::Collect(const std::function<bool()>& Changed) {
  ResetRows();
  const std::size_t N = FLevels.size();
  FNumeric.assign(N, true);
  for (int R = FBegin; R <= FEnd; ++R) {
    TCellInfo* Key = G.PeekCell(R, FLevels[0].Col);
    if (Key && !Key->GetNeedDraw()) continue;
    FStarts.push_back(R);
    if (TGridInternals::RowAxis(G).RowType(R) != 0) continue;
    TSortData* Item = FItems.Add();
    Item->Row = R;
    Item->Values.resize(N);
    for (std::size_t I = 0; I < N; ++I) {
      TSortValue& V = Item->Values[I];
      V.ASC = FLevels[I].ASC;
      V.Col = FLevels[I].Col;
      TCellInfo* Cell = G.PeekCell(R, V.Col);
      if (Cell && !Cell->GetNeedDraw()) continue;
      V.Text = G.RowOrder().SortKeyText(R, V.Col, Cell);
      if (Changed()) return false;
      if (FNumeric[I] && !SortKeyNumber(V.Text, V.Value)) FNumeric[I] = false;
    }
  }
  for (int R : FStarts)
    if (TGridInternals::RowAxis(G).RowType(R) != 0) FPool.emplace_back(R, BlockEnd(R));
  for (auto& Item : FItems.Owned)
    for (std::size_t I = 0; I < N; ++I)
      if (!FNumeric[I]) Item->Values[I].Value = 0;
  return !FStarts.empty();
}

void TGroupRun::CloseLevels(int Level, std::vector<int>& Open) {
  while (!Open.empty() && Open.back() >= Level) {
    const int L = Open.back();
    Open.pop_back();
    if (FLevels[static_cast<std::size_t>(L)].ShowFooter) FSlots.push_back({2, L, -1});
  }
}

void TGroupRun::SortByRanks() {
  const int Count = FItems.List.GetCount();
  const std::size_t Levels = FLevels.size();
  // Each level's distinct texts get ranks in the level's order: by number
  // or locale text in the level's direction, equal keys by their texts.
  std::vector<std::uint32_t> Ranks(static_cast<std::size_t>(Count) * Levels);
  for (std::size_t L = 0; L < Levels; ++L) {
    std::unordered_map<UnicodeString, std::uint32_t> Ids;
    std::vector<const TSortValue*> Distinct;
    for (int I = 0; I < Count; ++I) {
      const TSortValue& V = FItems.Owned[static_cast<std::size_t>(I)]->Values[L];
      auto [It, New] = Ids.try_emplace(V.Text, static_cast<std::uint32_t>(Distinct.size()));
      if (New) Distinct.push_back(&V);
      Ranks[static_cast<std::size_t>(I) * Levels + L] = It->second;
    }
    std::vector<std::uint32_t> Sorted(Distinct.size());
    for (std::uint32_t I = 0; I < Sorted.size(); ++I) Sorted[I] = I;
    const bool Numeric = FNumeric[L], ASC = FLevels[L].ASC;
    std::sort(Sorted.begin(), Sorted.end(), [&](std::uint32_t A, std::uint32_t B) {
      const TSortValue& X = *Distinct[A];
      const TSortValue& Y = *Distinct[B];
      int R = 0;
      if (Numeric)
        R = X.Value > Y.Value ? 1 : X.Value < Y.Value ? -1 : 0;
      else
        R = plat::AnsiCompareStr(X.Text, Y.Text);
      if (!ASC) R = -R;
      return R != 0 ? R < 0 : X.Text < Y.Text;
    });
    std::vector<std::uint32_t> RankOf(Distinct.size());
    for (std::uint32_t I = 0; I < Sorted.size(); ++I) RankOf[Sorted[I]] = I;
    for (int I = 0; I < Count; ++I) {
      std::uint32_t& R = Ranks[static_cast<std::size_t>(I) * Levels + L];
      R = RankOf[R];
    }
  }
  std::vector<int> Order(static_cast<std::size_t>(Count));
  for (int I = 0; I < Count; ++I) Order[static_cast<std::size_t>(I)] = I;
  std::sort(Order.begin(), Order.end(), [&](int A, int B) {
    const std::uint32_t* X = &Ranks[static_cast<std::size_t>(A) * Levels];
    const std::uint32_t* Y = &Ranks[static_cast<std::size_t>(B) * Levels];
    for (std::size_t L = 0; L < Levels; ++L)
      if (X[L] != Y[L]) return X[L] < Y[L];
    return A < B;  // items stand in row order
  });
  void** Items = FItems.List.GetList();
  for (int K = 0; K < Count; ++K)
    Items[K] = FItems.Owned[static_cast<std::size_t>(Order[static_cast<std::size_t>(K)])].get();
}

void TGroupRun::Plan() {
  const int Count = FItems.List.GetCount();
  // A comparison handler judges item by item; without one the levels sort
  // by their texts' ranks, to the same order.
  if (G.OnSortCompareFunc)
    G.RowOrder().SortItems(&FItems.List, 0, Count - 1, FNumeric, true);
  else
    SortByRanks();
  std::vector<int> Open;
  const TSortData* Prev = nullptr;
  for (int K = 0; K < Count; ++K) {
    const auto* Item = static_cast<const TSortData*>(FItems.List.Get(K));
    int Start = Prev ? FGroupLevels : 0;
    for (int L = 0; Prev && L < FGroupLevels; ++L)
      if (Item->Values[static_cast<std::size_t>(L)].Text != Prev->Values[static_cast<std::size_t>(L)].Text) {
        Start = L;
        break;
      }
    if (Start < FGroupLevels) {
      CloseLevels(Start, Open);
      for (int L = Start; L < FGroupLevels; ++L) {
        FSlots.push_back({1, L, K});
        Open.push_back(L);
      }
    }
    FSlots.push_back({0, -1, K});
    Prev = Item;
  }
  CloseLevels(0, Open);
}

void TGroupRun::Place() {
  FFirst = FStarts.front();
  const bool Grand = G.GetShowGroupFooter();
  const int Need =
      static_cast<int>(std::count_if(FSlots.begin(), FSlots.end(), [](const TSlot& S) { return S.Kind != 0; })) +
      (Grand ? 1 : 0);
  const int Pooled = static_cast<int>(FPool.size());
  if (Need > Pooled) {
    // New grouping rows come in one insertion after the range, formatted
    // as their neighbour.
    const int At = FEnd + 1, Count = Need - Pooled;
    TGridInternals::InsertRowsAt(G, At, Count, true, At == G.GetRows());
    for (int I = 0; I < Count; ++I) FPool.emplace_back(At + I, At + I + 1);
    FEnd += Count;
  }
  std::vector<int>& Order = FOrder;
  Order.reserve(static_cast<std::size_t>(FEnd - FFirst + 1));
  std::size_t NextPool = 0;
  auto TakePool = [&] {
    const int Row = FFirst + static_cast<int>(Order.size());
    for (int R = FPool[NextPool].first; R < FPool[NextPool].second; ++R) Order.push_back(R);
    ++NextPool;
    return Row;
  };
  for (const TSlot& S : FSlots) {
    if (S.Kind != 0) {
      FSlotRows.push_back(TakePool());
      continue;
    }
    const int Row = static_cast<const TSortData*>(FItems.List.Get(S.Item))->Row;
    for (int R = Row, Stop = BlockEnd(Row); R < Stop; ++R) Order.push_back(R);
  }
  if (Grand) FGrandRow = TakePool();

  FSpareRow = FFirst + static_cast<int>(Order.size());
  while (NextPool < FPool.size()) TakePool();
  G.RowOrder().ApplyRowOrder(FFirst, Order);
  std::size_t Next = 0;
  for (const TSlot& S : FSlots) {
    if (S.Kind == 0) continue;
    const int Row = FSlotRows[Next++];
    TGridInternals::RowAxis(G).SetGrouping(Row, S.Kind, S.Level + 1);
    ClearCells(Row);
    if (S.Kind == 1)
      MakeHeader(
          Row, S.Level,
          static_cast<const TSortData*>(FItems.List.Get(S.Item))->Values[static_cast<std::size_t>(S.Level)].Text);
  }
  if (FGrandRow >= 0) {
    TRowInfo Grand = TRowAxis::NewRow(G.GetDefaultRowHeight(), TUnitConverter{G.GetUnitType()});
    Grand.RowType = 3;
    TGridInternals::RowAxis(G).SetRecord(FGrandRow, Grand);
    ClearCells(FGrandRow);
  }
  FAreaEnd = (Grand ? FGrandRow : FSpareRow) - 1;
}

void TGroupRun::ClearCells(int Row) {
  TFormulaLists& Formulas = G.GetFormulaLists();
  for (int C = 0; C < G.GetCols(); ++C) {
    TCellInfo* Cell = G.GetCellList()->Get(Row, C);
    if (!Cell) continue;
    if (Cell->GetCols() > 1) Cell->SetCols(1);
    if (Cell->GetRows() > 1) Cell->SetRows(1);
    if (IsFormulaText(TGridInternals::CellText(Cell))) {
      G.DeleteFormulaCell(Cell);
      Formulas.DeleteFormulaCellList(Row, C);
    }
    Cell->WriteText(UnicodeString(), TCellInfo::twStore);
    if (plat::TPicture* Picture = Cell->PeekGraphic(); Picture && Picture->GetGraphic()) Picture->SetGraphic(nullptr);
  }
}

void TGroupRun::MakeHeader(int Row, int Level, const UnicodeString& Text) {
  const int Col = FLevels[static_cast<std::size_t>(Level)].Col;
  TCellInfo* Cell = G.Cells(Row, Col);
  if (Cell->GetCellType() == ctRichEdit)
    Cell->SetRichText(Text);
  else
    Cell->WriteText(Text, TCellInfo::twStore);
  G.Outline().SetHeaderPicture(Row, false);
  Cell->SetGraphicHorAlign(plat::taLeftJustify);
  Cell->SetTextLMargin(18);
  if (G.GetCols() - Col > 1) Cell->SetCols(G.GetCols() - Col);
}

bool TGroupRun::Footers(const std::function<bool()>& Changed) {
  std::vector<int> Cols;
  for (int C = 0; C < G.GetCols(); ++C)
    if (G.Columns(C)->GetFormulaType() != ftNone) Cols.push_back(C);
  if (Cols.empty()) return true;
  std::vector<TFooterData> Open(static_cast<std::size_t>(FGroupLevels));
  TFooterData Grand;
  Grand.Sum.assign(Cols.size(), 0.0);
  std::vector<double> Values(Cols.size());
  for (int R = FAreaEnd; R >= FFirst; --R) {
    const TRowInfo Info = TGridInternals::RowAxis(G).Fields(R);
    const int L = Info.GroupedCol - 1;
    if (Info.RowType == 2 && L >= 0 && L < FGroupLevels) {
      Open[static_cast<std::size_t>(L)] = {true, R, std::vector<double>(Cols.size(), 0.0), 0};
    } else if (Info.RowType == 0) {
      for (std::size_t J = 0; J < Cols.size(); ++J) {
        const int C = Cols[J];
        const UnicodeString Text = G.RowOrder().SortKeyText(R, C, G.PeekCell(R, C));
        if (Changed()) return false;
        if (!SortKeyNumber(Text, Values[J])) Values[J] = 0;
      }
      auto Add = [&](TFooterData& D) {
        for (std::size_t J = 0; J < Cols.size(); ++J) D.Sum[J] += Values[J];
        ++D.Count;
      };
      Add(Grand);
      for (TFooterData& D : Open)
        if (D.Open) Add(D);
    } else if (Info.RowType == 1 && L >= 0 && L < FGroupLevels && Open[static_cast<std::size_t>(L)].Open) {
      TFooterData& D = Open[static_cast<std::size_t>(L)];
      for (std::size_t J = 0; J < Cols.size(); ++J)
        G.SetFooterFormula(D.FooterRow, Cols[J], R + 1, D.FooterRow - 1, {D.Count, D.Sum[J]});
      D.Open = false;
    }
  }
  if (FGrandRow >= 0)
    for (std::size_t J = 0; J < Cols.size(); ++J)
      G.SetFooterFormula(FGrandRow, Cols[J], FFirst, FAreaEnd, {Grand.Count, Grand.Sum[J]});
  return true;
}

void TGroupRun::Finish() {
  for (int R = FFirst; R <= FAreaEnd; ++R) {
    const TRowInfo Info = TGridInternals::RowAxis(G).Fields(R);
    G.Outline().ShowOutlineRow(R, Info.RowType == 1 && Info.GroupedCol == 1);
  }
  G.RowOrder().SetGroupRows(FFirst, FAreaEnd);
  if (FEnd >= FSpareRow) TGridInternals::DropRows(G, FSpareRow, FEnd - FSpareRow + 1);
  G.CalTotalWH(1, FFirst);
  G.CalMergeCell();
  G.CalHeight(FFirst);
  if (G.GetShowPagesLine()) G.GetPages();
  G.RowOrder().SetSorted(true);
}

void TRowOrder::OpenGroupsOf(int ARow) {
  // The headers over the row, innermost first; they open outermost first.
  const TRowAxis& Axis = FGrid.RowAxis();
  std::vector<int> Headers;
  int Level = Axis.GroupedCol(ARow) > 0 ? Axis.GroupedCol(ARow) : std::numeric_limits<int>::max();
  for (int R = ARow - 1; R >= FGroupHeaderRow && R >= 0 && Level > 1; --R)
    if (Axis.RowType(R) == 1 && Axis.GroupedCol(R) >= 1 && Axis.GroupedCol(R) < Level) {
      Level = Axis.GroupedCol(R);
      Headers.push_back(R);
    }
  for (auto It = Headers.rbegin(); It != Headers.rend(); ++It) FGrid.Outline().ExpandNode(*It);
}

void TRowOrder::SetGroupedFalse() {
  FGrouped = false;
  for (int C = 0; C < FGrid.GetCols(); ++C)
    if (TVeltColumn* Column = FGrid.Columns(C)) {
      Column->FColGrouped = false;
      Column->FOriGroupCol = -1;
    }
}

void TRowOrder::RestoreGrouping(bool Grouped, int Header, int Footer) {
  FGrouped = Grouped;
  SetGroupRows(Header, Footer);
  if (!Grouped) return;
  // A level has footers when a footer row of that level is there; the
  // grouped columns are the levels in column order.
  const int Cols = FGrid.GetCols();
  std::vector<bool> HasFooter(static_cast<std::size_t>(std::max(Cols, 0)));
  const TRowAxis& Axis = FGrid.RowAxis();
  for (int R = 0; R < Axis.Count(); ++R) {
    const int Level = Axis.GroupedCol(R);
    if (Axis.RowType(R) == 2 && Level >= 1 && Level <= Cols) HasFooter[static_cast<std::size_t>(Level - 1)] = true;
  }
  std::size_t Level = 0;
  for (int C = 0; C < Cols; ++C)
    if (TVeltColumn* Column = FGrid.Columns(C); Column && Column->FColGrouped)
      Column->FGroupHasFooter = HasFooter[Level++];
}

UnicodeString TRowOrder::GroupSpec(int ACol, bool ASC) const {
  UnicodeString Spec;
  for (int C = 0; C < FGrid.GetCols(); ++C) {
    TVeltColumn* Column = FGrid.Columns(C);
    if (!Column || !Column->FColGrouped) break;
    const bool Up = C == ACol ? ASC : Column->FGroupedASC;
    if (!Spec.empty()) Spec += u";";
    Spec += plat::IntToStr(C) + (Up ? u":ASC:" : u":DESC:") + (Column->FGroupHasFooter ? u"True" : u"False");
  }
  return Spec;
}

void TRowOrder::SetShowGroupFooter(bool Value) {
  if (Value == FShowGroupFooter) return;
  FShowGroupFooter = Value;
  ReGroup();
}

void TRowOrder::ReGroup() {
  if (!FGrid.GetGrouped()) return;
  UnicodeString Spec = GroupSpec(-1, true);
  if (!Spec.empty()) Group(Spec, FGrid.GetSortCol(), FSortASC);
}

void TRowOrder::Group(const UnicodeString& Spec, int SortCol, bool SortASC) {
  TCustomVeltGrid& G = FGrid;
  // Asked for by a handler of a sort or grouping run: nothing, as ever.
  if (FSortting) return;
  if (G.Queue().Defer([&G, Spec, SortCol, SortASC] { G.Group(Spec, SortCol, SortASC); })) return;
  // A run in progress (a handler grouping again) changes nothing at all.
  if (FSortting || G.GetRows() <= 1) return;
  const int AllRows = G.GetRows(), Cols = G.GetCols();
  int Begin = std::max(G.GetSortBeginRow(), 0);
  int End = G.GetSortEndRow() < 0 ? AllRows - 1 : std::min(G.GetSortEndRow(), AllRows - 1);
  if (BodyDataActive()) {
    Begin = std::max(Begin, G.GetTitleRows());
    End = std::min(End, AllRows - G.GetFooterRows() - 1);
  }
  if (End <= Begin || Spec.empty()) return;
  if (G.FindErrorMerge()) {
    G.MessageBox(SNeedIdentMergeCell(), SErrorCaption(), plat::MB_ICONWARNING);
    return;
  }
  std::vector<TGroupCol> Levels;
  if (!ParseGroupSpec(Spec, Cols, Levels)) return;
  // As a sort does: an open editor is committed, and the current cell then
  // goes with its row (and column) into its group, which opens to show it,
  // so that what is typed next goes on in the cell typed into.
  const bool Editing = G.EditSession().CurrentFollowsItsRow();
  const std::uint32_t CurrentCol = Editing ? G.Queue().ColIdentity(G.ViewState().Col()) : 0;
  TRowsBusy Busy(G, FSortting);
  const int GroupLevels = static_cast<int>(Levels.size());
  SetGroupedFalse();
  for (const TGroupCol& L : Levels) G.Columns(L.Col)->FOriGroupCol = L.Col;
  const bool HasSortLevel = !G.ErrorCol(SortCol) && std::none_of(Levels.begin(), Levels.end(),
                                                                 [&](const TGroupCol& L) { return L.Col == SortCol; });
  if (HasSortLevel) G.Columns(SortCol)->FOriGroupCol = SortCol;
  // The level columns move to the front, in level order.
  for (int I = 0; I < GroupLevels; ++I) {
    int From = I;
    while (From < Cols && G.Columns(From)->FOriGroupCol != Levels[static_cast<std::size_t>(I)].Col)
      ++From;
    if (From < Cols && From != I) TGridInternals::MoveRowsOrCols(G, false, From, 1, I);
    Levels[static_cast<std::size_t>(I)].Col = I;
    G.Columns(I)->FColGrouped = true;
  }
  int SortColNow = SortCol;
  if (HasSortLevel) {
    for (int C = 0; C < Cols; ++C)
      if (G.Columns(C)->FOriGroupCol == SortCol) SortColNow = C;
    Levels.push_back({SortColNow, SortASC, false});
  }
  Busy.BeginUpdate();
  G.HideEditor();
  if (Busy.Alive() && G.ResetFilter()) G.DoFilter();
  // What handlers (OnGetText) change of the grid's counts ends the run.
  int Rows = G.GetRows();
  auto Changed = [&] { return !Busy.Alive() || G.GetRows() != Rows || G.GetCols() != Cols; };
  if (Changed() || !SortRange(Begin, End) || End <= Begin) return;
  TGroupRun Run(G, Levels, GroupLevels, Begin, End);
  if (!Run.Collect(Changed)) return;
  Run.Plan();
  if (Changed()) return;
  const int CurrentRow = G.ViewState().Row();
  Run.Place();
  const int FollowRow = Editing ? Run.RowAfterPlace(CurrentRow) : -1;
  if (FollowRow >= 0 && G.Queue().ColOfIdentity(CurrentCol) >= 0) {
    TGridInternals::View(G).MoveTo(FollowRow, G.Queue().ColOfIdentity(CurrentCol));
    TGridInternals::View(G).FocusCurrent(G.GetCols());
  }
  Rows = G.GetRows();
  if (!Run.Footers(Changed)) return;
  Run.Finish();
  // The grid is grouped from here on, also for the repaint that ends the
  // update block.
  SetGroupedFalse();
  for (int I = 0; I < GroupLevels; ++I) {
    TVeltColumn* Column = G.Columns(I);
    Column->FColGrouped = true;
    Column->FGroupedASC = Levels[static_cast<std::size_t>(I)].ASC;
    Column->FGroupHasFooter = Levels[static_cast<std::size_t>(I)].ShowFooter;
  }
  FGrouped = true;
  if (FollowRow >= 0 && G.ViewState().Row() == FollowRow) OpenGroupsOf(FollowRow);
  G.SetSortCol(SortColNow);
  FSortASC = SortASC;
  // The data set follows the record the current row shows now; the band
  // counts as grouped by then, so the move keeps its grouping rows.
  FollowCurrentRecord();
  if (!Busy.Alive()) return;
  Busy.EndUpdate();
  if (!Busy.Alive()) return;
  if (TInnerPanel* Top = G.GetTopPanel()) Top->Invalidate();
  if (G.OnSorted) G.Queue().RaiseAfter([&G] {
    if (G.OnSorted) G.OnSorted(&G, G.GetSortCol());
  });
}

}  // namespace velt
