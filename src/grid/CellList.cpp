// The cell slots: runs of row keys, a table of keyed rows' places and
// blocks.

#include "grid/CellList.h"

#include <algorithm>

#include "platform/system/Exceptions.h"

namespace velt {

namespace {
// The range First..Last (one past) and the rotation point of a block move
// of Count items from From to To, To being where the block starts (moving
// up) or ends (moving down).
struct TRotation {
  int First, Middle, Last;
};
// Examples: RotationOf(5, 2, 3) gives {3, 5, 7}, so rows 5..6 land on 3..4 and rows 3..4 on 5..6;
// RotationOf(2, 3, 7) gives {2, 5, 8}, so the block ends on row 7. To equal to From yields First
// == Middle, which the callers take as nothing to do.
TRotation RotationOf(int From, int Count, int To) {
  if (To <= From) return TRotation{To, From, From + Count};
  return TRotation{From, From + Count, To + 1};
}
}  // namespace

// ---- Runs and keys ----

size_t TCellList::RunOf(int Row) const {
  // The hint is tested against the run's bounds before use, so a stale one only costs the binary
  // search. With first rows 0, 2048 and 4096, row 3000 makes upper_bound stop at index 2, hence
  // run 1.
  const size_t H = FHint;
  if (H < FFirsts.size() && FFirsts[H] <= Row && (H + 1 == FFirsts.size() || Row < FFirsts[H + 1])) return H;
  auto It = std::upper_bound(FFirsts.begin(), FFirsts.end(), Row);
  FHint = static_cast<size_t>(It - FFirsts.begin()) - 1;
  return FHint;
}

// Takes the key freed last, or else appends a place. Appending may reallocate FPlaces, so a TPlace
// reference taken earlier must not be used after this call.
int TCellList::NewKey(TRun* Run, int Local) {
  int Key;
  if (!FFreeKeys.empty()) {
    Key = FFreeKeys.back();
    FFreeKeys.pop_back();
  } else {
    Key = static_cast<int>(FPlaces.size());
    FPlaces.emplace_back();
  }
  TPlace& P = FPlaces[static_cast<size_t>(Key)];
  P = TPlace{};
  P.Run = Run;
  P.Local = Local;
  // Below four columns SparseMost is 0 and no sparse entry would fit, so the row starts out dense.
  if (SparseMost() < 1) P.Slots = new TCellInfo*[static_cast<size_t>(FCols)]();
  Run->Keys[static_cast<size_t>(Local)] = Key;
  return Key;
}

// The cells are let go while the block listing them still exists. Resetting the place leaves its
// Run nil, the sign of a free key that the walks over FPlaces skip. The run's Keys entry is not
// touched: the caller overwrites, cuts out or discards it.
void TCellList::FreeKey(int Key, int Row) {
  TPlace& P = FPlaces[static_cast<size_t>(Key)];
  if (FCellsFollow) {
    auto Let = [&](int, TCellInfo* Cell) { Release(Cell, Row); };
    VisitPlace(P, Let);
  }
  delete[] P.Slots;
  delete[] P.Entries;
  P = TPlace{};
  // Clearing the flag keeps the key's next row from inheriting the mark. The key stays in
  // FMarkedKeys until MarkedRows sifts it out.
  if (static_cast<size_t>(Key) < FMarked.size()) FMarked[static_cast<size_t>(Key)] = 0;
  FFreeKeys.push_back(Key);
}

void TCellList::MarkKey(int Key) const {
  const auto K = static_cast<size_t>(Key);
  // Growing to the size of FPlaces at once spares a resize for each further key.
  if (K >= FMarked.size()) FMarked.resize(std::max(K + 1, FPlaces.size()), 0);
  if (FMarked[K]) return;
  FMarked[K] = 1;
  FMarkedKeys.push_back(Key);
}

std::vector<int> TCellList::MarkedRows() const {
  // The keys still marked, each once.
  std::sort(FMarkedKeys.begin(), FMarkedKeys.end());
  FMarkedKeys.erase(std::unique(FMarkedKeys.begin(), FMarkedKeys.end()), FMarkedKeys.end());
  // This has to precede RowOfKey below, which reads through the Run of the place, and a freed key
  // has none. The pruned list is kept, so the next call starts from the shorter one.
  FMarkedKeys.erase(std::remove_if(FMarkedKeys.begin(), FMarkedKeys.end(),
                                   [this](int Key) { return !FMarked[static_cast<size_t>(Key)]; }),
                    FMarkedKeys.end());
  std::vector<int> Rows;
  Rows.reserve(FMarkedKeys.size());
  for (int Key : FMarkedKeys) Rows.push_back(RowOfKey(Key));
  // Keys are handed out in order of first use, not by row, so key order says nothing about row
  // order.
  std::sort(Rows.begin(), Rows.end());
  return Rows;
}

// The new block starts all nil, so columns without an entry read as empty. A non-nil Slots is what
// marks a row as dense, and the entry fields are cleared to match.
void TCellList::MakeDense(TPlace& P) const {
  auto* Block = new TCellInfo*[static_cast<size_t>(FCols)]();
  for (int I = 0; I < P.Count; ++I) Block[P.Entries[I].Col] = P.Entries[I].Cell;
  delete[] P.Entries;
  P.Entries = nullptr;
  P.Count = P.Cap = 0;
  P.Slots = Block;
}

// The pointer returned goes stale once the row gains or loses an entry or turns dense, so it is
// for immediate use.
TCellInfo** TCellList::SlotOf(TPlace& P, int Col, bool Make) {
  if (P.Slots) return &P.Slots[Col];
  TEntry* End = P.Entries + P.Count;
  TEntry* E = std::lower_bound(P.Entries, End, Col, [](const TEntry& A, int C) { return A.Col < C; });
  if (E != End && E->Col == Col) return &E->Cell;
  if (!Make) return nullptr;
  // With 40 columns SparseMost is 10: the tenth entry still fits, and the eleventh turns the row
  // dense.
  if (P.Count + 1 > SparseMost()) {
    MakeDense(P);
    return &P.Slots[Col];
  }
  const std::ptrdiff_t Pos = E - P.Entries;
  if (P.Count == P.Cap) {
    // Room grows 2, 4, 8 and is then capped, at 10 for 40 columns. The check above guarantees
    // Count + 1 <= SparseMost, so the new room exceeds Count even when capped.
    const int Cap = std::min(std::max(2, P.Cap * 2), SparseMost());
    auto* Room = new TEntry[static_cast<size_t>(Cap)];
    std::copy(P.Entries, P.Entries + P.Count, Room);
    delete[] P.Entries;
    P.Entries = Room;
    P.Cap = Cap;
  }
  // Source and target overlap with the target higher, so the copy must run from the back.
  std::copy_backward(P.Entries + Pos, P.Entries + P.Count, P.Entries + P.Count + 1);
  P.Entries[Pos] = TEntry{Col, nullptr};
  ++P.Count;
  return &P.Entries[Pos].Cell;
}

// Closes the gap but keeps the room. The row keeps its key even when its last entry goes.
void TCellList::DropEntry(TPlace& P, int Col) {
  TEntry* End = P.Entries + P.Count;
  TEntry* E = std::lower_bound(P.Entries, End, Col, [](const TEntry& A, int C) { return A.Col < C; });
  if (E == End || E->Col != Col) return;
  std::copy(E + 1, End, E);
  --P.Count;
}

void TCellList::DropAll() {
  // Keys are freed first, because RowOfKey needs the runs alive and a dense block is walked by the
  // current FCols.
  for (size_t K = 0; K < FPlaces.size(); ++K)
    if (FPlaces[K].Run) FreeKey(static_cast<int>(K), RowOfKey(static_cast<int>(K)));
  // A list that shrinks gives its memory back.
  std::vector<std::unique_ptr<TRun>>().swap(FRuns);
  std::vector<int>().swap(FFirsts);
  std::vector<TPlace>().swap(FPlaces);
  std::vector<int>().swap(FFreeKeys);
  std::vector<std::uint8_t>().swap(FMarked);
  std::vector<int>().swap(FMarkedKeys);
  FHint = 0;
  FRows = 0;
}

// Needed whenever keys shift within a run or change runs; otherwise RowOfKey would report the old
// row.
void TCellList::Refile(TRun* Run, int Local) {
  for (size_t L = static_cast<size_t>(Local); L < Run->Keys.size(); ++L)
    if (const int Key = Run->Keys[L]; Key >= 0) {
      FPlaces[static_cast<size_t>(Key)].Run = Run;
      FPlaces[static_cast<size_t>(Key)].Local = static_cast<int>(L);
    }
}

// Works upward from run R - 1, whose first row must already be right, and keeps TRun::First and
// FFirsts equal. Sizes 2048 and 2050 give first rows 0, 2048 and 4098.
void TCellList::Recount(size_t R) {
  for (; R < FRuns.size(); ++R) {
    const int First = R == 0 ? 0 : FRuns[R - 1]->First + static_cast<int>(FRuns[R - 1]->Keys.size());
    FRuns[R]->First = FFirsts[R] = First;
  }
}

void TCellList::Balance(size_t R) {
  if (R >= FRuns.size()) return;
  TRun& Run = *FRuns[R];
  const size_t Size = Run.Keys.size();
  if (Size > 2 * static_cast<size_t>(RunRows)) {
    // Overfull: cut into runs of RunRows rows.
    std::vector<std::unique_ptr<TRun>> Pieces;
    // 5000 rows become runs of 2048, 2048 and 904. The last piece takes the remainder, however
    // small, and is not joined here.
    for (size_t From = RunRows; From < Size; From += RunRows) {
      auto Piece = std::make_unique<TRun>();
      const size_t To = std::min(Size, From + RunRows);
      Piece->Keys.assign(Run.Keys.begin() + static_cast<std::ptrdiff_t>(From),
                         Run.Keys.begin() + static_cast<std::ptrdiff_t>(To));
      // The places may point at the piece already: moving the unique_ptr into FRuns does not move
      // the TRun itself.
      Refile(Piece.get(), 0);
      Pieces.push_back(std::move(Piece));
    }
    Run.Keys.resize(RunRows);
    Run.Keys.shrink_to_fit();
    const auto At = static_cast<std::ptrdiff_t>(R + 1);
    // The zeros only hold the positions until Recount fills them in.
    FFirsts.insert(FFirsts.begin() + At, Pieces.size(), 0);
    FRuns.insert(FRuns.begin() + At, std::make_move_iterator(Pieces.begin()), std::make_move_iterator(Pieces.end()));
    Recount(R);
    return;
  }
  if (Size >= RunRows / 4 || FRuns.size() < 2) return;
  // Underfull: the lower of this run and a neighbour takes the upper in.
  const size_t Lower = R + 1 < FRuns.size() ? R : R - 1;
  TRun& Into = *FRuns[Lower];
  const TRun& From = *FRuns[Lower + 1];
  const int Old = static_cast<int>(Into.Keys.size());
  Into.Keys.insert(Into.Keys.end(), From.Keys.begin(), From.Keys.end());
  // Only the keys taken in get new places. This comes before the erase, which destroys the run
  // they still point to.
  Refile(&Into, Old);
  FRuns.erase(FRuns.begin() + static_cast<std::ptrdiff_t>(Lower + 1));
  FFirsts.erase(FFirsts.begin() + static_cast<std::ptrdiff_t>(Lower + 1));
  Recount(Lower);
  FHint = 0;
  // The joined run may be out of bounds again: 300 rows joined to 4096 make 4396, which are cut
  // into 2048, 2048 and 300. The recursion ends because each join leaves one run fewer and a cut
  // returns.
  Balance(Lower);
}

// ---- Slots ----

TCellInfo* TCellList::Extract(int Row, int Col) {
  TCellInfo* Cell = Get(Row, Col);
  if (!Cell) return nullptr;
  // Get has found a cell, so Row is in range and has a key.
  TPlace& P = FPlaces[static_cast<size_t>(KeyOf(Row))];
  if (P.Slots)
    P.Slots[Col] = nullptr;
  else
    DropEntry(P, Col);
  if (FCellsFollow) Release(Cell, Row);
  return Cell;
}

void TCellList::SetSize(int Rows, int Cols) {
  // Must come before FCols changes, as the old dense blocks are walked by the old width.
  DropAll();
  FCols = std::max(Cols, 0);
  FRows = std::max(Rows, 0);
  // 5000 rows give runs starting at 0, 2048 and 4096, the last with 904 rows. No key exists yet,
  // so the size in columns costs nothing here.
  for (int First = 0; First < FRows; First += RunRows) {
    auto Run = std::make_unique<TRun>();
    Run->First = First;
    Run->Keys.assign(static_cast<size_t>(std::min(RunRows, FRows - First)), -1);
    FFirsts.push_back(First);
    FRuns.push_back(std::move(Run));
  }
}

int TCellList::CellCount() const {
  int N = 0;
  for (const TPlace& P : FPlaces) {
    if (!P.Run) continue;
    if (!P.Slots) {
      N += P.Count;
      continue;
    }
    for (int C = 0; C < FCols; ++C) N += P.Slots[C] != nullptr;
  }
  return N;
}

// ---- Rows ----

void TCellList::InsertRows(int At, int Count) {
  if (Count <= 0) return;
  At = std::clamp(At, 0, FRows);
  FRows += Count;
  // The first run may take any number of rows at once; Balance cuts it to size.
  if (FRuns.empty()) {
    FRuns.push_back(std::make_unique<TRun>());
    FFirsts.push_back(0);
    FRuns[0]->Keys.assign(static_cast<size_t>(Count), -1);
    Balance(0);
    return;
  }
  // FRows already includes Count, so FRows - Count is the old row count and the test picks out an
  // append, which goes to the last run.
  const size_t R = At == FRows - Count ? FRuns.size() - 1 : RunOf(At);
  TRun& Run = *FRuns[R];
  const int Local = At - Run.First;
  Run.Keys.insert(Run.Keys.begin() + Local, static_cast<size_t>(Count), -1);
  // Keys before Local keep their places, and run R keeps its first row, so the recount starts one
  // run later.
  Refile(&Run, Local + Count);
  Recount(R + 1);
  Balance(R);
}

void TCellList::DeleteRows(int At, int Count) {
  // A negative start shortens the range: At -2 with Count 5 drops rows 0..2.
  if (At < 0) {
    Count += At;
    At = 0;
  }
  Count = std::min(Count, FRows - At);
  if (Count <= 0) return;
  const size_t R0 = RunOf(At);
  const int End = At + Count;
  // Free the keys of the rows that go, then cut them out of their runs;
  // runs left empty go too.
  size_t R = R0;
  // The First values stay those from before the deletion throughout this loop, so they compare
  // correctly with At and End, and FreeKey gets each cell's old row. R ends one past the last
  // touched run.
  while (R < FRuns.size() && FRuns[R]->First < End) {
    TRun& Run = *FRuns[R];
    const int From = std::max(At - Run.First, 0);
    const int To = std::min(End - Run.First, static_cast<int>(Run.Keys.size()));
    for (int L = From; L < To; ++L)
      if (const int Key = Run.Keys[static_cast<size_t>(L)]; Key >= 0) FreeKey(Key, Run.First + L);
    Run.Keys.erase(Run.Keys.begin() + From, Run.Keys.begin() + To);
    ++R;
  }
  // Both are read before empty runs are erased. If the head run survives, its keys before HeadFrom
  // have not shifted; if it goes, another run may stand at R0 and needs refiling from 0.
  const bool HeadKept = !FRuns[R0]->Keys.empty();
  const int HeadFrom = At - FRuns[R0]->First;
  // Going downward keeps the indices still to be visited valid across the erasures.
  for (size_t I = R; I-- > R0;) {
    if (!FRuns[I]->Keys.empty()) continue;
    FRuns.erase(FRuns.begin() + static_cast<std::ptrdiff_t>(I));
    FFirsts.erase(FFirsts.begin() + static_cast<std::ptrdiff_t>(I));
    --R;
  }
  FRows -= Count;
  // The kept rows of the touched runs moved up in their runs.
  for (size_t I = R0; I < R; ++I) Refile(FRuns[I].get(), I == R0 && HeadKept ? HeadFrom : 0);
  Recount(R0);
  FHint = 0;
  Balance(R0);
  // The run now holding row At may have been cut short too. It is looked up by row because the
  // first Balance may have changed the run indices.
  if (At < FRows) Balance(RunOf(At));
}

void TCellList::MoveRows(int From, int Count, int To) {
  TRotation R = RotationOf(From, Count, To);
  // A range outside the list is ignored without an error.
  if (Count <= 0 || R.First < 0 || R.Last > FRows || R.First >= R.Middle) return;
  std::vector<int> Keys;
  Keys.reserve(static_cast<size_t>(R.Last - R.First));
  for (int Row = R.First; Row < R.Last; ++Row) Keys.push_back(KeyOf(Row));
  // For From 5, Count 2, To 3 the keys of rows 3, 4, 5, 6 become those of 5, 6, 3, 4. Run sizes do
  // not change, so neither Recount nor Balance is needed.
  std::rotate(Keys.begin(), Keys.begin() + (R.Middle - R.First), Keys.end());
  for (int Row = R.First; Row < R.Last; ++Row) {
    const int Key = Keys[static_cast<size_t>(Row - R.First)];
    KeyAt(Row) = Key;
    if (Key < 0) continue;
    TRun* Run = FRuns[RunOf(Row)].get();
    FPlaces[static_cast<size_t>(Key)].Run = Run;
    FPlaces[static_cast<size_t>(Key)].Local = Row - Run->First;
  }
}

void TCellList::ExchangeRows(int Row1, int Row2) {
  if (Row1 < 0 || Row2 < 0 || Row1 >= FRows || Row2 >= FRows) return;
  TRun* Run1 = FRuns[RunOf(Row1)].get();
  TRun* Run2 = FRuns[RunOf(Row2)].get();
  int& Key1 = Run1->Keys[static_cast<size_t>(Row1 - Run1->First)];
  int& Key2 = Run2->Keys[static_cast<size_t>(Row2 - Run2->First)];
  // Key1 and Key2 refer into the runs, so after the swap Key1 is the key now at Row1. Equal rows
  // come out unchanged.
  std::swap(Key1, Key2);
  if (Key1 >= 0) {
    FPlaces[static_cast<size_t>(Key1)].Run = Run1;
    FPlaces[static_cast<size_t>(Key1)].Local = Row1 - Run1->First;
  }
  if (Key2 >= 0) {
    FPlaces[static_cast<size_t>(Key2)].Run = Run2;
    FPlaces[static_cast<size_t>(Key2)].Local = Row2 - Run2->First;
  }
}

void TCellList::PermuteRows(int Begin, const std::vector<int>& Order) {
  const int N = static_cast<int>(Order.size());
  // Compared as FRows - Begin so that no sum can overflow. Both checks throw before anything is
  // written.
  if (Begin < 0 || N > FRows - Begin) throw plat::EArgumentException(u"Rows to rearrange outside the list");
  {
    // N entries, all in range and none repeated, must name each row of the range once.
    std::vector<bool> Seen(Order.size(), false);
    for (int From : Order) {
      if (From < Begin || From - Begin >= N || Seen[static_cast<size_t>(From - Begin)])
        throw plat::EArgumentException(u"Row order is no permutation of its rows");
      Seen[static_cast<size_t>(From - Begin)] = true;
    }
  }
  // Rows without a key hold nothing to move.
  if (N == 0 || FPlaces.size() == FFreeKeys.size()) return;
  // The range's keys in row order, then written back run by run: row
  // Begin+J takes row Order[J]'s key.
  std::vector<int> Old;
  Old.reserve(Order.size());
  const size_t FirstRun = RunOf(Begin);
  for (size_t R = FirstRun; R < FRuns.size() && static_cast<int>(Old.size()) < N; ++R) {
    const TRun& Run = *FRuns[R];
    const int From = std::max(Begin - Run.First, 0);
    // The end is From plus the keys still wanted. For Begin 2000 and N 100 with runs of 2048, the
    // first run gives 48 keys and the second its first 52.
    const int To = std::min(static_cast<int>(Run.Keys.size()), From + N - static_cast<int>(Old.size()));
    Old.insert(Old.end(), Run.Keys.begin() + From, Run.Keys.begin() + To);
  }
  constexpr int Ahead = 8;
  int J = 0;
  for (size_t R = FirstRun; R < FRuns.size() && J < N; ++R) {
    TRun& Run = *FRuns[R];
    for (int L = std::max(Begin - Run.First, 0); L < static_cast<int>(Run.Keys.size()) && J < N; ++L, ++J) {
      // Order may scatter the places over the table, so the one needed eight rows later is
      // requested early, for writing. This affects speed only.
      if (J + Ahead < N)
        if (const int Next = Old[static_cast<size_t>(Order[static_cast<size_t>(J + Ahead)] - Begin)]; Next >= 0)
          __builtin_prefetch(&FPlaces[static_cast<size_t>(Next)], 1);
      // With Begin 10 and Order {12, 10, 11}, row 10 takes the key of row 12, row 11 that of 10
      // and row 12 that of 11.
      const int Key = Old[static_cast<size_t>(Order[static_cast<size_t>(J)] - Begin)];
      Run.Keys[static_cast<size_t>(L)] = Key;
      if (Key < 0) continue;
      FPlaces[static_cast<size_t>(Key)].Run = &Run;
      FPlaces[static_cast<size_t>(Key)].Local = L;
    }
  }
}

// ---- Columns ----

void TCellList::InsertCols(int At, int Count) {
  if (Count <= 0) return;
  At = std::clamp(At, 0, FCols);
  const int New = FCols + Count;
  // Each dense row gets a wider block, a sparse row's later columns move
  // up; rows without stay without.
  for (TPlace& P : FPlaces) {
    if (!P.Run) continue;
    if (!P.Slots) {
      // Adding the same Count to all columns from At on keeps the entries sorted.
      for (int I = 0; I < P.Count; ++I)
        if (P.Entries[I].Col >= At) P.Entries[I].Col += Count;
      continue;
    }
    auto* Wider = new TCellInfo*[static_cast<size_t>(New)]();
    std::copy(P.Slots, P.Slots + At, Wider);
    std::copy(P.Slots + At, P.Slots + FCols, Wider + At + Count);
    delete[] P.Slots;
    P.Slots = Wider;
  }
  // Set last, since the copies above still need the old width.
  FCols = New;
}

void TCellList::DeleteCols(int At, int Count) {
  if (At < 0) {
    Count += At;
    At = 0;
  }
  Count = std::min(Count, FCols - At);
  if (Count <= 0) return;
  // Blocks keep their length; the slots past the new width are never read.
  for (size_t K = 0; K < FPlaces.size(); ++K) {
    TPlace& P = FPlaces[K];
    if (!P.Run) continue;
    if (!P.Slots) {
      // Kept entries are packed in place. Deleting columns 2..4 turns entries at 1, 3 and 6 into 1
      // and 3, the latter being old column 6.
      int Kept = 0;
      for (int I = 0; I < P.Count; ++I) {
        TEntry E = P.Entries[I];
        if (E.Col >= At && E.Col < At + Count) {
          if (FCellsFollow) Release(E.Cell, RowOfKey(static_cast<int>(K)));
          continue;
        }
        if (E.Col >= At + Count) E.Col -= Count;
        P.Entries[Kept++] = E;
      }
      P.Count = Kept;
      continue;
    }
    if (FCellsFollow)
      for (int C = At; C < At + Count; ++C)
        if (P.Slots[C]) Release(P.Slots[C], RowOfKey(static_cast<int>(K)));
    // For 10 columns less 2..4, slots 5..9 slide to 2..6 and slots 7..9 are cleared, so no moved
    // pointer remains twice in the block.
    std::copy(P.Slots + At + Count, P.Slots + FCols, P.Slots + At);
    std::fill(P.Slots + FCols - Count, P.Slots + FCols, nullptr);
  }
  FCols -= Count;
  if (FCols > 0) return;
  // Without columns no row keeps a block.
  for (auto& Run : FRuns) std::fill(Run->Keys.begin(), Run->Keys.end(), -1);
  // The row passed as 0 reaches no cell: the sparse rows have lost all entries and the dense walk
  // covers zero columns.
  for (size_t K = 0; K < FPlaces.size(); ++K)
    if (FPlaces[K].Run) FreeKey(static_cast<int>(K), 0);
}

void TCellList::MoveCols(int From, int Count, int To) {
  TRotation R = RotationOf(From, Count, To);
  if (Count <= 0 || R.First < 0 || R.Last > FCols || R.First >= R.Middle) return;
  for (TPlace& P : FPlaces) {
    if (!P.Run) continue;
    if (P.Slots) {
      std::rotate(P.Slots + R.First, P.Slots + R.Middle, P.Slots + R.Last);
      continue;
    }
    // The moved block goes to the rotation's new places; the order is
    // restored after.
    for (int I = 0; I < P.Count; ++I) {
      int& C = P.Entries[I].Col;
      if (C < R.First || C >= R.Last) continue;
      // For From 1, Count 2, To 5 the rotation is {1, 3, 6}: columns 1..2 go up by 3 to 4..5, and
      // columns 3..5 down by 2 to 1..3, matching std::rotate on dense rows.
      C = C < R.Middle ? C + (R.Last - R.Middle) : C - (R.Middle - R.First);
    }
    // SlotOf, DropEntry and At search the entries by bisection and rely on this order.
    std::sort(P.Entries, P.Entries + P.Count, [](const TEntry& A, const TEntry& B) { return A.Col < B.Col; });
  }
}

}  // namespace velt
