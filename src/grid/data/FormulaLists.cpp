// The grid's formula bookkeeping: the list of formula cells, the reverse
// index from a position to the formulas that read it, and the passes that
// bring formula values up to date.

#include "grid/data/FormulaLists.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

#include "foundation/CellTextRoutines.h"
#include "foundation/GridRoutines.h"
#include "foundation/Veltconsts.h"
#include "grid/CellInfo.h"
#include "grid/GridFormulaText.h"
#include "grid/GridInternals.h"
#include "grid/VeltGrid.h"
#include "grid/data/GridEvaluate.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"

namespace velt {

using plat::UnicodeString;

namespace {

constexpr std::u16string_view SingleDelimiters = u"!%&()*+,-/^";
// Structure edits move references beside spaces and comparisons too.
constexpr std::u16string_view ShiftDelimiters = u"!%&()*+,-/:^<>= ;";
const UnicodeString RefErrorText = u"#REF!";

// The key of a cell in the grid's updated and in-progress lists.
UnicodeString UpdatedKey(int Row, int Col) { return plat::IntToStr(Row) + u"-" + plat::IntToStr(Col); }

bool IsFormulaCell(TCellInfo* Cell) {
  return Cell && Cell->GetCellType() != ctRichEdit && IsFormulaText(Cell->GetText());
}

}  // namespace

TFormulaLists::TFormulaLists(TCustomVeltGrid& Grid) : G(Grid) {}

// ---- The list of formula cells.

void TFormulaLists::AddFormulaCell(TCellInfo* Cell) {
  if (!Cell || FSlots.count(Cell)) return;
  FSlots[Cell] = TGridInternals::FormulaList(G)->Add(Cell);
}

void TFormulaLists::DeleteFormulaCell(TCellInfo* Cell) {
  auto It = FSlots.find(Cell);
  if (It == FSlots.end()) return;
  TObjList& List = *TGridInternals::FormulaList(G);
  int Slot = It->second, Last = List.GetCount() - 1;
  FSlots.erase(It);
  if (Slot > Last || List.Get(Slot) != Cell) {
    // The list was changed behind the index: find the cell, index afresh.
    List.Remove(Cell);
    FSlots.clear();
    for (int I = 0; I < List.GetCount(); ++I)
      if (List.Get(I)) FSlots[static_cast<TCellInfo*>(List.Get(I))] = I;
    return;
  }
  if (Slot != Last) {
    auto* Moved = static_cast<TCellInfo*>(List.Get(Last));
    List.GetList()[Slot] = Moved;
    if (Moved) FSlots[Moved] = Slot;
  }
  List.Delete(Last);
}

// ---- References.

void TFormulaLists::GetFormulaCellList(TCellInfo* Cell, const UnicodeString& Text, std::vector<TRowCol>& Refs) const {
  if (!Cell || Cell->GetCellType() == ctRichEdit || !IsFormulaText(Text)) return;
  UnicodeString W = ExpandAboveKeyword(G, Cell->GetRow(), Cell->GetCol(), Text.substr(1));
  std::vector<TRowCol> Found;
  for (std::size_t Colon = FindOutsideQuotes(W, u':'); Colon != UnicodeString::npos;
       Colon = FindOutsideQuotes(W, u':')) {
    TFormulaRange Range;
    if (!FindFormulaRange(G, W, Colon, Range)) return;
    // Positions outside the grid are never read.
    const TCellArea& A = Range.Area;
    for (int R = std::max(A.Row1, 0); R <= std::min(A.Row2, G.GetRows() - 1); ++R)
      for (int C = std::max(A.Col1, 0); C <= std::min(A.Col2, G.GetCols() - 1); ++C) Found.push_back(TRowCol{R, C});
    W.erase(Range.Begin, Range.End - Range.Begin);
  }
  auto Single = [&](std::size_t From, std::size_t To) {
    plat::AnsiString Token = plat::UnicodeToAnsi(plat::Trim(W.substr(From, To - From)));
    if (!IsCellLabel(Token) || FollowedByCall(W, To)) return;
    int Col = -1, Row = -1;
    ParseColRow(Token, Col, Row);
    if (Col >= 0 && Row >= 1) Found.push_back(TRowCol{Row - 1, Col});
  };
  std::size_t Start = 0;
  for (std::size_t I = 0; I < W.size(); ++I) {
    if (W[I] == u'"') {
      // A quoted text names no cell.
      Single(Start, I);
      Start = QuotedTextEnd(W, I);
      I = Start - 1;
      continue;
    }
    if (SingleDelimiters.find(W[I]) == std::u16string_view::npos) continue;
    Single(Start, I);
    Start = I + 1;
  }
  if (Start < W.size()) Single(Start, W.size());
  Refs.insert(Refs.end(), Found.begin(), Found.end());
}

// ---- Registration.

void TFormulaLists::Register(TKey Pos, TCellInfo* Cell, const UnicodeString& Text) {
  std::vector<TRowCol> Refs;
  GetFormulaCellList(Cell, Text, Refs);
  std::vector<TKey> Keys;
  Keys.reserve(Refs.size());
  for (const TRowCol& P : Refs)
    if (!G.ErrorRowCol(P.Row, P.Col)) Keys.push_back(Key(P.Row, P.Col));
  std::sort(Keys.begin(), Keys.end());
  Keys.erase(std::unique(Keys.begin(), Keys.end()), Keys.end());
  TEntry& E = FEntries[Pos];
  FLiveEdges -= E.Refs.size();
  E.Refs = std::move(Keys);
  E.Gen = ++FGen;
  E.Text = Text;
  E.Dirty = true;
  for (TKey K : E.Refs) FDependants[K].push_back(TEdge{Pos, E.Gen});
  FEdges += E.Refs.size();
  FLiveEdges += E.Refs.size();
  if (FEdges > 2 * FLiveEdges + 4096) Rebuild();
}

void TFormulaLists::Unregister(TKey Pos) {
  auto It = FEntries.find(Pos);
  if (It == FEntries.end()) return;
  FLiveEdges -= It->second.Refs.size();
  FEntries.erase(It);
}

void TFormulaLists::Rebuild() {
  FDependants.clear();
  FEdges = FLiveEdges = 0;
  for (const auto& [Pos, E] : FEntries) {
    for (TKey K : E.Refs) FDependants[K].push_back(TEdge{Pos, E.Gen});
    FEdges += E.Refs.size();
  }
  FLiveEdges = FEdges;
}

void TFormulaLists::AddFormulaCellList(int Row, int Col, const UnicodeString& Text) {
  if (G.ErrorRowCol(Row, Col)) return;
  Register(Key(Row, Col), G.PeekCell(Row, Col), Text);
}

void TFormulaLists::DeleteFormulaCellList(int Row, int Col) {
  if (!G.ErrorRowCol(Row, Col)) Unregister(Key(Row, Col));
}

const std::vector<TFormulaLists::TEdge>& TFormulaLists::Dependants(TKey Pos) {
  static const std::vector<TEdge> None;
  auto It = FDependants.find(Pos);
  if (It == FDependants.end()) return None;
  std::vector<TEdge>& List = It->second;
  auto Dead = std::remove_if(List.begin(), List.end(), [&](const TEdge& E) {
    auto Entry = FEntries.find(E.Pos);
    return Entry == FEntries.end() || Entry->second.Gen != E.Gen;
  });
  FEdges -= static_cast<std::size_t>(List.end() - Dead);
  List.erase(Dead, List.end());
  return List;
}

int TFormulaLists::DependantCount(int Row, int Col) {
  return G.ErrorRowCol(Row, Col) ? 0 : static_cast<int>(Dependants(Key(Row, Col)).size());
}

// ---- Ordering.

std::vector<TFormulaLists::TKey> TFormulaLists::Reach(const std::vector<TKey>& Starts, bool IncludeStarts,
                                                      bool SkipUpdated) {
  std::unordered_set<TKey> Seen;
  std::vector<TKey> Out, Stack;
  for (TKey S : Starts) {
    if (IncludeStarts && FEntries.count(S) && Seen.insert(S).second) Out.push_back(S);
    Stack.push_back(S);
  }
  void* Data = nullptr;
  while (!Stack.empty()) {
    TKey P = Stack.back();
    Stack.pop_back();
    for (const TEdge& E : Dependants(P)) {
      if (!Seen.insert(E.Pos).second) continue;
      if (SkipUpdated && TGridInternals::FormulaUpdatedList(G)->Find(UpdatedKey(RowOf(E.Pos), ColOf(E.Pos)), Data)) continue;
      Out.push_back(E.Pos);
      Stack.push_back(E.Pos);
    }
  }
  return Out;
}

std::vector<TFormulaLists::TKey> TFormulaLists::Ordered(const std::vector<TKey>& Set, std::vector<TKey>& Rest) const {
  const int N = static_cast<int>(Set.size());
  std::unordered_map<TKey, int> Index;
  Index.reserve(Set.size());
  for (int I = 0; I < N; ++I) Index.emplace(Set[static_cast<std::size_t>(I)], I);
  // Edges from each formula read to its reader, grouped by the one read.
  std::vector<int> Pending(static_cast<std::size_t>(N), 0), Start(static_cast<std::size_t>(N) + 1, 0);
  std::vector<std::pair<int, int>> Edges;
  for (int I = 0; I < N; ++I) {
    auto E = FEntries.find(Set[static_cast<std::size_t>(I)]);
    if (E == FEntries.end()) continue;
    for (TKey R : E->second.Refs) {
      auto From = Index.find(R);
      if (From == Index.end()) continue;
      Edges.emplace_back(From->second, I);
      ++Pending[static_cast<std::size_t>(I)];
      ++Start[static_cast<std::size_t>(From->second) + 1];
    }
  }
  for (int I = 0; I < N; ++I) Start[static_cast<std::size_t>(I) + 1] += Start[static_cast<std::size_t>(I)];
  std::vector<int> Readers(Edges.size()), Fill(Start.begin(), Start.end() - 1);
  for (const auto& [From, To] : Edges) Readers[static_cast<std::size_t>(Fill[static_cast<std::size_t>(From)]++)] = To;
  std::vector<TKey> Order;
  Order.reserve(Set.size());
  std::vector<int> Ready;
  for (int I = N - 1; I >= 0; --I)
    if (Pending[static_cast<std::size_t>(I)] == 0) Ready.push_back(I);
  while (!Ready.empty()) {
    int I = Ready.back();
    Ready.pop_back();
    Order.push_back(Set[static_cast<std::size_t>(I)]);
    for (int J = Start[static_cast<std::size_t>(I)]; J < Start[static_cast<std::size_t>(I) + 1]; ++J)
      if (--Pending[static_cast<std::size_t>(Readers[static_cast<std::size_t>(J)])] == 0)
        Ready.push_back(Readers[static_cast<std::size_t>(J)]);
  }
  for (int I = 0; I < N; ++I)
    if (Pending[static_cast<std::size_t>(I)] > 0) Rest.push_back(Set[static_cast<std::size_t>(I)]);
  return Order;
}

// ---- Evaluation.

bool TFormulaLists::EvaluateInOrder(const std::vector<TKey>& Order, bool MarkUpdated, bool Swallow) {
  const std::shared_ptr<bool> Alive = TGridInternals::AliveFlag(G);
  const std::uint64_t Structure = FStructure;
  for (TKey K : Order) {
    int Row = RowOf(K), Col = ColOf(K);
    if (G.ErrorRowCol(Row, Col) || !FEntries.count(K)) continue;
    // Re-read by position: a handler run by an earlier evaluation may have
    // changed or freed the cell.
    TCellInfo* Cell = G.PeekCell(Row, Col);
    if (!IsFormulaCell(Cell)) {
      Unregister(K);
      continue;
    }
    bool Done = false;
    try {
      TCellFormula(G, Cell).Run();
      Done = true;
    } catch (...) {
      if (!*Alive) throw;
      if (!Swallow) {
        auto E = FEntries.find(K);
        if (E != FEntries.end()) E->second.Dirty = true;
        throw;
      }
    }
    if (!*Alive || FStructure != Structure) return false;
    auto E = FEntries.find(K);
    if (E != FEntries.end()) E->second.Dirty = !Done;
    if (MarkUpdated) TGridInternals::FormulaUpdatedList(G)->Insert(UpdatedKey(Row, Col), nullptr);
  }
  return true;
}

// The cells left out of an order stand on a cycle or below one. Those from
// which no cycle is reached are peeled off from the far end and evaluated
// after the others are given 0.
void TFormulaLists::ZeroCycle(const std::vector<TKey>& Rest) {
  static const std::vector<TKey> NoRefs;
  auto RefsOf = [&](TKey K) -> const std::vector<TKey>& {
    auto E = FEntries.find(K);
    return E == FEntries.end() ? NoRefs : E->second.Refs;
  };
  std::unordered_map<TKey, int> Readers;
  for (TKey K : Rest) Readers.emplace(K, 0);
  for (TKey K : Rest)
    for (TKey R : RefsOf(K))
      if (auto It = Readers.find(R); It != Readers.end() && R != K) ++It->second;
  std::vector<TKey> Free, Peeled;
  for (const auto& [K, N] : Readers)
    if (N == 0) Free.push_back(K);
  std::unordered_set<TKey> Self;
  for (TKey K : Rest)
    if (std::binary_search(RefsOf(K).begin(), RefsOf(K).end(), K)) Self.insert(K);
  while (!Free.empty()) {
    TKey K = Free.back();
    Free.pop_back();
    if (Self.count(K)) continue;
    Peeled.push_back(K);
    for (TKey R : RefsOf(K))
      if (auto It = Readers.find(R); It != Readers.end() && --It->second == 0) Free.push_back(R);
  }
  std::unordered_set<TKey> Below(Peeled.begin(), Peeled.end());
  for (TKey K : Rest) {
    if (Below.count(K)) continue;
    auto E = FEntries.find(K);
    if (E == FEntries.end()) continue;
    E->second.Dirty = true;
    if (TCellInfo* Cell = G.PeekCell(RowOf(K), ColOf(K))) TCellFormula::SetValue(*Cell, plat::Variant(0));
  }
  std::reverse(Peeled.begin(), Peeled.end());
  EvaluateInOrder(Peeled, true, true);
}

void TFormulaLists::Propagate(const std::vector<TKey>& Starts, bool IncludeStarts, bool SkipUpdated) {
  std::vector<TKey> Rest;
  std::vector<TKey> Order = Ordered(Reach(Starts, IncludeStarts, SkipUpdated), Rest);
  const std::shared_ptr<bool> Alive = TGridInternals::AliveFlag(G);
  if (!EvaluateInOrder(Order, true, true)) return;
  if (Rest.empty()) return;
  ZeroCycle(Rest);
  if (*Alive) throw plat::Exception(SCircularReference());
}

void TFormulaLists::UpdateFormulaFromCell(int Row, int Col) {
  if (G.GetUpdateCount() != 0 || G.ErrorRowCol(Row, Col)) return;
  // A cell no formula reads has nothing to update: the common case of a
  // text typed or set among plain cells costs no key and no walk.
  if (Dependants(Key(Row, Col)).empty()) return;
  const UnicodeString K = UpdatedKey(Row, Col);
  void* Data = nullptr;
  if (TGridInternals::RefFormulaCell(G)->Find(K, Data)) return;
  TGridInternals::RefFormulaCell(G)->Insert(K, nullptr);
  const std::shared_ptr<bool> Alive = TGridInternals::AliveFlag(G);
  TNameList* InProgress = TGridInternals::RefFormulaCell(G);
  struct TRelease {
    const std::shared_ptr<bool>& Alive;
    TNameList* List;
    const UnicodeString& Key;
    ~TRelease() {
      if (*Alive) List->Delete(Key);
    }
  } Release{Alive, InProgress, K};
  Propagate({Key(Row, Col)}, false, true);
}

void TFormulaLists::SyncWithCells() {
  TObjList& List = *TGridInternals::FormulaList(G);
  std::unordered_set<TKey> Held;
  for (int I = List.GetCount() - 1; I >= 0; --I) {
    if (I >= List.GetCount()) continue;
    auto* Cell = static_cast<TCellInfo*>(List.Get(I));
    if (!Cell) {
      List.Delete(I);
      continue;
    }
    TKey Pos = Key(Cell->GetRow(), Cell->GetCol());
    if (!IsFormulaCell(Cell)) {
      DeleteFormulaCell(Cell);
      Unregister(Pos);
      continue;
    }
    UnicodeString Text = Cell->GetText();
    auto E = FEntries.find(Pos);
    if (E == FEntries.end() || E->second.Text != Text) Register(Pos, Cell, Text);
    Held.insert(Pos);
  }
  if (FEntries.size() > Held.size())
    for (auto It = FEntries.begin(); It != FEntries.end();) {
      if (Held.count(It->first)) {
        ++It;
        continue;
      }
      FLiveEdges -= It->second.Refs.size();
      It = FEntries.erase(It);
    }
  FSlots.clear();
  for (int I = 0; I < List.GetCount(); ++I) FSlots[static_cast<TCellInfo*>(List.Get(I))] = I;
}

void TFormulaLists::UpdateFormula(bool Force) {
  if (G.GetUpdateCount() > 0 || !(Force || G.GetOptions().Contains(vgoAutoCalFormula))) return;
  TGridInternals::FormulaUpdatedList(G)->Clear();
  SyncWithCells();
  // In the order the cells became formulas, readers after what they read.
  std::vector<TKey> All;
  All.reserve(FEntries.size());
  for (int I = 0; I < TGridInternals::FormulaList(G)->GetCount(); ++I) {
    auto* Cell = static_cast<TCellInfo*>(TGridInternals::FormulaList(G)->Get(I));
    All.push_back(Key(Cell->GetRow(), Cell->GetCol()));
  }
  std::vector<TKey> Rest;
  std::vector<TKey> Order = Ordered(All, Rest);
  if (!EvaluateInOrder(Order, false, true)) return;
  const std::shared_ptr<bool> Alive = TGridInternals::AliveFlag(G);
  if (!Rest.empty()) ZeroCycle(Rest);
  if (*Alive) TGridInternals::FormulaUpdatedList(G)->Clear();
}

void TFormulaLists::EvaluateCell(TCellInfo& Cell) {
  if (!IsFormulaCell(&Cell)) return;
  const TKey Pos = Key(Cell.GetRow(), Cell.GetCol());
  const UnicodeString Text = Cell.GetText();
  std::vector<TKey> Stack;
  if (auto E = FEntries.find(Pos); E != FEntries.end() && E->second.Text == Text) {
    Stack = E->second.Refs;
  } else {
    std::vector<TRowCol> Refs;
    GetFormulaCellList(&Cell, Text, Refs);
    for (const TRowCol& P : Refs) Stack.push_back(Key(P.Row, P.Col));
  }
  // The dirty formulas the cell reads, through dirty formulas only.
  std::unordered_set<TKey> Seen;
  std::vector<TKey> Dirty;
  bool Cycle = false;
  while (!Stack.empty()) {
    TKey K = Stack.back();
    Stack.pop_back();
    if (K == Pos) {
      Cycle = true;
      continue;
    }
    auto E = FEntries.find(K);
    if (E == FEntries.end() || !E->second.Dirty || !Seen.insert(K).second) continue;
    Dirty.push_back(K);
    Stack.insert(Stack.end(), E->second.Refs.begin(), E->second.Refs.end());
  }
  std::vector<TKey> Rest;
  if (!Cycle) {
    const std::shared_ptr<bool> Alive = TGridInternals::AliveFlag(G);
    // What the cell reads and fails keeps 0 and is tried again later; only
    // the cell's own failure reaches the caller.
    if (!EvaluateInOrder(Ordered(Dirty, Rest), false, true)) return;
    if (!Rest.empty()) ZeroCycle(Rest);
    if (!*Alive) return;
  }
  if (Cycle || !Rest.empty()) {
    TCellFormula::SetValue(Cell, plat::Variant(0));
    throw plat::Exception(SCircularReference());
  }
  const std::shared_ptr<bool> Alive = TGridInternals::AliveFlag(G);
  TCellFormula(G, &Cell).Run();
  if (!*Alive) return;  // a handler of the evaluation freed the grid
  if (auto E = FEntries.find(Pos); E != FEntries.end() && E->second.Text == Text) E->second.Dirty = false;
}

// ---- Structure edits.

namespace {

// The token index of the other end of the range whose end token I is (blank
// tokens between skipped), or Tokens.size() when I stands alone.
std::size_t RangePartner(const std::vector<UnicodeString>& Tokens, const std::vector<TRowCol>& At, std::size_t I) {
  auto Solid = [&](std::size_t J, int Step) {
    while (J < Tokens.size() && plat::Trim(Tokens[J]).empty()) J += static_cast<std::size_t>(Step);
    return J;  // wraps past the front to a huge index
  };
  const std::size_t Before = Solid(I - 1, -1);
  if (Before < Tokens.size() && Tokens[Before] == u":") {
    const std::size_t Other = Solid(Before - 1, -1);
    if (Other < Tokens.size() && At[Other].Col >= 0) return Other;
  }
  const std::size_t After = Solid(I + 1, 1);
  if (After < Tokens.size() && Tokens[After] == u":") {
    const std::size_t Other = Solid(After + 1, 1);
    if (Other < Tokens.size() && At[Other].Col >= 0) return Other;
  }
  return Tokens.size();
}

}  // namespace

UnicodeString TFormulaLists::ShiftReferences(const UnicodeString& Text, int Index, int Count, int Kind) const {
  if (!IsFormulaText(Text) || Count < 1) return Text;
  std::vector<UnicodeString> Tokens = FormulaTokens(Text, ShiftDelimiters);
  const bool Rows = Kind == 1 || Kind == 3, Deleting = Kind >= 3;
  // The column and 0-based row of each reference token; Col -1 for others.
  std::vector<TRowCol> At(Tokens.size());
  for (std::size_t I = 0; I < Tokens.size(); ++I) {
    if (!IsReferenceToken(Tokens, I)) continue;
    int Col = -1, Row = -1;
    ParseReferenceToken(Tokens[I], Col, Row);
    if (Col >= 0 && Row >= 1) At[I] = TRowCol{Row - 1, Col};
  }
  auto Along = [&](const TRowCol& P) { return Rows ? P.Row : P.Col; };
  UnicodeString Result = u"=";
  for (std::size_t I = 0; I < Tokens.size(); ++I) {
    if (At[I].Col < 0) {
      Result += Tokens[I];
      continue;
    }
    int P = Along(At[I]), NewP = P;
    if (!Deleting) {
      if (P >= Index) NewP = P + Count;
    } else if (P >= Index + Count) {
      NewP = P - Count;
    } else if (P >= Index) {
      // A deleted position: a range end moves to the nearest row or column
      // kept inside the range; a reference of its own becomes an error.
      const std::size_t Other = RangePartner(Tokens, At, I);
      int O = Other < Tokens.size() ? Along(At[Other]) : P;
      if (O > P && O >= Index + Count) NewP = Index;          // the low end: the first kept after
      else if (O < P && O < Index) NewP = Index - 1;         // the high end: the last kept before
      else NewP = -1;
    }
    if (NewP < 0) {
      Result += RelabelToken(Tokens[I], RefErrorText);
      continue;
    }
    TRowCol Moved = At[I];
    (Rows ? Moved.Row : Moved.Col) = NewP;
    Result += RelabelToken(Tokens[I], G.GetCellLabel(Moved.Row, Moved.Col));
  }
  return Result;
}

void TFormulaLists::ReRegisterAll(const std::vector<TKey>& Changed) {
  TObjList& List = *TGridInternals::FormulaList(G);
  ++FStructure;
  // Every position may have moved: register the formulas afresh.
  FEntries.clear();
  FDependants.clear();
  FEdges = FLiveEdges = 0;
  FSlots.clear();
  for (int I = 0; I < List.GetCount(); ++I) {
    auto* Cell = static_cast<TCellInfo*>(List.Get(I));
    FSlots[Cell] = I;
    TKey Pos = Key(Cell->GetRow(), Cell->GetCol());
    Register(Pos, Cell, Cell->GetText());
    FEntries[Pos].Dirty = false;
  }
  for (TKey K : Changed) FEntries[K].Dirty = true;
}

void TFormulaLists::MoveBand(int Title, int OldEnd, int NewEnd) {
  if (OldEnd == NewEnd) return;
  // The only row of a one-row band is both the first and the last body
  // row: as a range's end it stays the last, else the first (a range over
  // the body keeps spanning it through a collapse and back).
  // A reference that named the last body row when the band shrank to one
  // row names it again as the band grows back.
  const bool OneRow = OldEnd - Title == 1, ToOneRow = NewEnd - Title == 1;
  auto Map = [&](int Row, bool RangeEnd, bool WasLast) {
    if (Row < Title) return Row;
    if (Row >= OldEnd) return Row + NewEnd - OldEnd;    // the footer moves
    if (OneRow) return RangeEnd || WasLast ? NewEnd - 1 : Title;
    if (Row == OldEnd - 1) return NewEnd - 1;           // the last body row stays the last
    return std::min(Row, NewEnd - 1);                   // beyond the body: its last row
  };
  std::unordered_map<TKey, TLastRowRefs> LastRowRefs;
  // A cell's place that outlasts the band's change: title and body cells by
  // row, footer cells by their row past the band's end (high bit set).
  auto PlaceOf = [&](const TCellInfo* Cell) {
    const int Row = Cell->GetRow();
    return Row >= NewEnd ? Key(static_cast<int>(0x80000000u | static_cast<std::uint32_t>(Row - NewEnd)), Cell->GetCol())
                         : Key(Row, Cell->GetCol());
  };
  // Whether token T ends a range (a colon before it, spaces aside).
  auto EndsRange = [](const std::vector<UnicodeString>& Tokens, std::size_t T) {
    while (T > 0 && Tokens[T - 1] == u" ") --T;
    return T > 0 && Tokens[T - 1] == u":";
  };
  TObjList& List = *TGridInternals::FormulaList(G);
  for (int I = List.GetCount() - 1; I >= 0; --I) {
    auto* Cell = static_cast<TCellInfo*>(List.Get(I));
    if (!Cell) {
      List.Delete(I);
      continue;
    }
    if (!IsFormulaCell(Cell)) continue;
    const UnicodeString Text = Cell->GetText();
    std::vector<UnicodeString> Tokens = FormulaTokens(Text, ShiftDelimiters);
    const TKey Place = PlaceOf(Cell);
    const auto Marked = FLastRowRefs.find(Place);
    const bool HasMarks = Marked != FLastRowRefs.end() && Marked->second.Text == Text;
    std::vector<std::size_t> Last;
    UnicodeString Result = u"=";
    for (std::size_t T = 0; T < Tokens.size(); ++T) {
      int Col = -1, Row = -1;
      if (IsReferenceToken(Tokens, T)) ParseReferenceToken(Tokens[T], Col, Row);
      if (Col < 0 || Row < 1) {
        Result += Tokens[T];
        continue;
      }
      const bool WasLast =
          OneRow && HasMarks &&
          std::find(Marked->second.Tokens.begin(), Marked->second.Tokens.end(), T) != Marked->second.Tokens.end();
      // Shrinking to one row: whether this reference named the last body row.
      if (ToOneRow && Row - 1 >= Title && Row - 1 < OldEnd && (Row - 1 == OldEnd - 1 || WasLast)) Last.push_back(T);
      Result += RelabelToken(Tokens[T], G.GetCellLabel(Map(Row - 1, EndsRange(Tokens, T), WasLast), Col));
    }
    if (Result != Text) TCellFormula::StoreText(*Cell, Result);
    // The tokens keep their places: only the labels were rewritten.
    if (!Last.empty()) LastRowRefs[Place] = TLastRowRefs{Result, std::move(Last)};
  }
  FLastRowRefs = std::move(LastRowRefs);
  ReRegisterAll({});
}

void TFormulaLists::ResetFormula(int Index, int Count, int Kind, bool Recalculate) {
  if (Count < 1 || Kind < 1 || Kind > 4) return;
  TObjList& List = *TGridInternals::FormulaList(G);
  std::vector<TKey> Changed;
  for (int I = List.GetCount() - 1; I >= 0; --I) {
    if (I >= List.GetCount()) continue;
    auto* Cell = static_cast<TCellInfo*>(List.Get(I));
    if (!Cell) {
      List.Delete(I);
      continue;
    }
    UnicodeString Text;
    try {
      Text = Cell->GetText();
    } catch (const plat::Exception&) {
      DeleteFormulaCell(Cell);
      continue;
    }
    if (!IsFormulaCell(Cell)) continue;
    UnicodeString Moved = ShiftReferences(Text, Index, Count, Kind);
    bool Above = PosFromNoCase(u"Above", Text.substr(1), 1) > 0;
    if (Moved != Text) TCellFormula::StoreText(*Cell, Moved);
    // A moved reference may have grown or shrunk a range (a row inserted
    // inside A1:A4 makes it A1:A5): the formula is evaluated again.
    if (Above || Moved != Text) Changed.push_back(Key(Cell->GetRow(), Cell->GetCol()));
  }
  ReRegisterAll(Changed);
  if (!Recalculate || Changed.empty() || G.GetUpdateCount() > 0) return;
  const std::shared_ptr<bool> Alive = TGridInternals::AliveFlag(G);
  TGridInternals::FormulaUpdatedList(G)->Clear();
  try {
    Propagate(Changed, true, false);
  } catch (const plat::Exception&) {
    // A cycle among the moved formulas keeps its cells at 0; the edit stands.
  }
  if (*Alive) TGridInternals::FormulaUpdatedList(G)->Clear();
}

}  // namespace velt
