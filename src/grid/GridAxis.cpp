// Axis geometry: binary search over running totals, runs of hidden indexes,
// unit conversion and the row records.

#include "grid/GridAxis.h"
#include "grid/RowRecords.h"

#include "grid/Units.h"

#include <algorithm>

namespace velt {

// Far gives the running far edge of an index and must not decrease. It is also called with First -
// 1, so with First at 0 it has to answer for -1. A span holds its near edge but not its far one:
// with far edges 20, 20, 50 and Origin 0, Pos 20 gives index 2 and skips the empty index 1. Before
// the range or with an empty range the result is -1.
int AxisFindSpan(int Pos, int First, int Last, int Origin, const TAxisEdge& Far) {
  if (First < 0) First = 0;
  if (First > Last) return -1;
  if (Pos < Origin + Far(First - 1)) return -1;
  // Past the end counts as the last index. Answering it here also guarantees the search below that
  // some far edge exceeds Pos.
  if (Pos >= Origin + Far(Last)) return Last;
  // The first index whose far edge lies beyond Pos.
  int Lo = First, Hi = Last;
  while (Lo < Hi) {
    int Mid = Lo + (Hi - Lo) / 2;
    if (Origin + Far(Mid) > Pos)
      Hi = Mid;
    else
      Lo = Mid + 1;
  }
  return Lo;
}

// Unlike AxisFindSpan, an edge that exactly meets Extent ends the search: with far edges 20, 40,
// 60 and Extent 40 the result is 1, since index 2 would start outside the view. An empty range
// gives back First.
int AxisLastInView(int Extent, int First, int Last, int Origin, const TAxisEdge& Far) {
  if (First > Last) return First;
  int Lo = First, Hi = Last;
  // The first index whose far edge reaches Extent; its near edge then lies
  // before Extent unless an earlier index already reached it.
  if (Origin + Far(Last) < Extent) return Last;
  while (Lo < Hi) {
    int Mid = Lo + (Hi - Lo) / 2;
    if (Origin + Far(Mid) >= Extent)
      Hi = Mid;
    else
      Lo = Mid + 1;
  }
  return Lo;
}

// Indexes of no size leave the running total unchanged, so the next one with a size is the first
// whose total exceeds that of Index. With totals 20, 20, 20, 50, Index 0 gives 3. When nothing up
// to Last adds to the total, the result is Last + 1.
int AxisNextShown(int Index, int Last, const TAxisEdge& Far) {
  if (Index >= Last) return Last + 1;
  const int Edge = Far(Index);
  if (Far(Last) <= Edge) return Last + 1;
  int Lo = Index + 1, Hi = Last;
  while (Lo < Hi) {
    int Mid = Lo + (Hi - Lo) / 2;
    if (Far(Mid) > Edge)
      Hi = Mid;
    else
      Lo = Mid + 1;
  }
  return Lo;
}

// Walks back over neighbours that have no size or are not shown and stops at the first that has
// both. Index itself is not tested, so an Index right after a visible neighbour is returned
// unchanged.
int AxisFirstOfRun(int Index, const TAxisSize& Size, const TAxisShown& Shown) {
  int Result = Index;
  for (int I = Index - 1; I >= 0; --I) {
    if (Size(I) != 0 && Shown(I)) break;
    Result = I;
  }
  return Result;
}

// The forward counterpart of AxisFirstOfRun. Count is exclusive, so a run reaching the end gives
// Count - 1.
int AxisLastOfRun(int Index, int Count, const TAxisSize& Size, const TAxisShown& Shown) {
  int Result = Index;
  for (int I = Index + 1; I < Count; ++I) {
    if (Size(I) != 0 && Shown(I)) break;
    Result = I;
  }
  return Result;
}

// Index is kept if it is already visible; otherwise the search goes forward only. An Index of -1
// starts at 0. When nothing is found Index comes back unchanged, so the caller has to test the
// result if it needs a visible one.
int AxisNextVisible(int Index, int Count, const TAxisSize& Size, const TAxisShown& Shown) {
  if (Index >= 0 && Index < Count && Shown(Index) && Size(Index) != 0) return Index;
  for (int I = Index + 1; I < Count; ++I)
    if (Size(I) > 0 && Shown(I)) return I;
  return Index;
}

// Sizes play no part here, unlike in AxisNextVisible. Shown is asked about Index before any range
// test, so it must accept that value.
int AxisPriorVisible(int Index, const TAxisShown& Shown) {
  if (Shown(Index)) return Index;
  for (int I = Index - 1; I >= 0; --I)
    if (Shown(I)) return I;
  return Index;
}

// Tells where Index ends up after a block of Count moves, with the same meaning of To as
// TRowAxis::Move. Backwards, From 5, Count 2, To 2: 5 becomes 2, and 2 becomes 4. Forwards, From
// 2, Count 2, To 6: 2 becomes 5, 3 becomes 6, and 4 becomes 2. Indexes outside the affected
// stretch stay.
int AxisMovedIndex(int From, int Count, int To, int Index) {
  bool InBlock = Index >= From && Index < From + Count;
  if (To <= From) {
    if (InBlock) return To + Index - From;
    if (Index >= To && Index <= From - 1) return Index + Count;
  } else {
    if (InBlock) return To - Count + 1 + Index - From;
    if (Index >= From + Count && Index <= To) return Index - Count;
  }
  return Index;
}

// A unit other than millimetre or inch is taken as pixels, and the number passes through
// unchanged.
double TUnitConverter::ToPhyX(int Pixels) const {
  switch (Unit) {
    case utMillimeter: return velt::PixelToXmm(Pixels);
    case utInch: return velt::PixelToXInch(Pixels);
    default: return Pixels;
  }
}

double TUnitConverter::ToPhyY(int Pixels) const {
  switch (Unit) {
    case utMillimeter: return velt::PixelToYmm(Pixels);
    case utInch: return velt::PixelToYInch(Pixels);
    default: return Pixels;
  }
}

int TUnitConverter::FromPhyX(double Value) const {
  switch (Unit) {
    case utMillimeter: return velt::XmmToPixel(Value);
    case utInch: return velt::XInchToPixel(Value);
    // Pixel values arrive as doubles too, so even this case has to round.
    default: return velt::RoundToInt(Value);
  }
}

int TUnitConverter::FromPhyY(double Value) const {
  switch (Unit) {
    case utMillimeter: return velt::YmmToPixel(Value);
    case utInch: return velt::YInchToPixel(Value);
    default: return velt::RoundToInt(Value);
  }
}

// ---- The row axis: blocks and their indexes ----

TRowAxis::TRowAxis() = default;
// The axis keeps a pointer to Records and later reads and rewrites it through TViewSync, so the
// vector must outlive those calls.
TRowAxis::TRowAxis(std::vector<TRowInfo>& Records) : FView(&Records) { Build(Records); }
TRowAxis::~TRowAxis() = default;

// Syncs may nest. The depth is raised only when there is a view, and the sync that finds it at 0
// is the outer one. That one rebuilds the blocks from the caller's vector, picking up direct
// changes; an inner rebuild would discard edits not yet written back.
TRowAxis::TViewSync::TViewSync(TRowAxis& A) : Axis(A), Outer(A.FView && A.FViewDepth++ == 0) {
  if (Outer) Axis.Build(*Axis.FView);
}

TRowAxis::TViewSync::~TViewSync() {
  // Without a view the constructor left the depth alone, so it must not be lowered here.
  if (!Axis.FView) return;
  --Axis.FViewDepth;
  if (!Outer) return;
  std::vector<TRowInfo>& Out = *Axis.FView;
  // The outer sync writes the whole axis back, so the vector follows the row count after inserts
  // and deletes.
  Out.resize(static_cast<size_t>(Axis.FCount));
  int Total = 0;
  for (int R = 0; R < Axis.FCount; ++R) {
    Out[static_cast<size_t>(R)] = Axis.Get(R);
    // Blocks hold no running totals, so they are made anew here: heights 20, 0, 30 give 20, 20,
    // 50.
    Out[static_cast<size_t>(R)].TotalHeight = Total += Out[static_cast<size_t>(R)].Height;
  }
}

// Without an extra the row is plain: its physical sizes equal its pixel sizes and the record
// fields stay zero. TotalHeight is not filled in; Record and the view sync compute it.
TRowInfo TRowAxis::FromParts(const TSlot& S, const TExtra* E) {
  TRowInfo R{};
  R.Height = S.Height;
  R.CloneHeight = S.Clone;
  R.Visible = S.Visible != 0;
  if (E) {
    R.DBRecNo = E->DBRecNo, R.RowType = E->RowType, R.GroupedCol = E->GroupedCol;
    R.State = E->State, R.Reserved = E->Reserved;
    R.PhyHeight = E->PhyHeight, R.PhyCloneHeight = E->PhyClone;
  } else {
    R.PhyHeight = S.Height;
    R.PhyCloneHeight = S.Clone;
  }
  return R;
}

// True when FromParts can restore the row from its slot alone. TotalHeight is not compared because
// neither part stores it.
bool TRowAxis::Plain(const TRowInfo& R) {
  return R.DBRecNo == 0 && R.RowType == 0 && R.GroupedCol == 0 && R.State == 0 && R.Reserved == 0 &&
         R.PhyHeight == static_cast<double>(R.Height) && R.PhyCloneHeight == static_cast<double>(R.CloneHeight);
}

// Both parts are written whatever the row holds. Callers whose block keeps no extras pass a
// throwaway E, which is right only for a plain row.
void TRowAxis::ToParts(const TRowInfo& R, TSlot& S, TExtra& E) {
  S.Height = R.Height;
  S.Clone = R.CloneHeight;
  S.Visible = R.Visible ? 1 : 0;
  E.DBRecNo = R.DBRecNo, E.RowType = R.RowType, E.GroupedCol = R.GroupedCol;
  E.State = R.State, E.Reserved = R.Reserved;
  E.PhyHeight = R.PhyHeight, E.PhyClone = R.PhyCloneHeight;
}

// Turns a row into its block and the offset within it, and remembers the block, so nearby lookups
// skip the tree. There must be at least one block, and the count tree must match the blocks. With
// three blocks of 4 rows, Row 9 takes the step over two blocks (8 rows) with 1 left, giving block
// 2, Local 1.
int TRowAxis::Locate(int Row, int& Local) const {
  if (FHintBlock >= 0 && Row >= FHintFirst &&
      Row - FHintFirst < static_cast<int>(FBlocks[static_cast<size_t>(FHintBlock)].Slots.size())) {
    Local = Row - FHintFirst;
    return FHintBlock;
  }
  // Descend the count tree: the last block whose first row is at most Row.
  const int N = static_cast<int>(FBlocks.size());
  int Pos = 0, Left = Row;
  int Step = 1;
  while (Step * 2 <= N) Step *= 2;
  for (; Step > 0; Step /= 2) {
    const int Next = Pos + Step;
    if (Next <= N && FCountTree[static_cast<size_t>(Next)] <= Left) {
      Pos = Next;
      Left -= FCountTree[static_cast<size_t>(Next)];
    }
  }
  // Pos blocks lie wholly before Row.
  const int Block = std::min(Pos, N - 1);
  // Row equal to the row count passes all blocks. It is placed one past the last slot of the last
  // block, and the hint still gets that block's true first row.
  if (Block != Pos) Left += static_cast<int>(FBlocks[static_cast<size_t>(Block)].Slots.size());
  FHintBlock = Block;
  FHintFirst = Row - Left;
  Local = Left;
  return Block;
}

// Adds up the sizes of the blocks before Block, dropping the lowest set bit each time: for 6 it
// reads entries 6 and 4, which cover blocks 4 to 5 and 0 to 3.
int TRowAxis::FirstRowOf(int Block) const {
  int Sum = 0;
  for (int I = Block; I > 0; I -= I & -I) Sum += FCountTree[static_cast<size_t>(I)];
  return Sum;
}

// The same walk as FirstRowOf, over heights. Passing the number of blocks gives the height of the
// whole axis.
long long TRowAxis::SumBefore(int Block) const {
  long long Sum = 0;
  for (int I = Block; I > 0; I -= I & -I) Sum += FSumTree[static_cast<size_t>(I)];
  return Sum;
}

// For height changes that leave the number of rows alone, so the count tree needs no update. The
// tree counts from 1: with 8 blocks, a change in block 2 reaches entries 3, 4 and 8.
void TRowAxis::AddToSum(int Block, long long Delta) {
  FBlocks[static_cast<size_t>(Block)].Sum += Delta;
  FBlocks[static_cast<size_t>(Block)].EndsStale = true;
  const int N = static_cast<int>(FBlocks.size());
  for (int I = Block + 1; I <= N; I += I & -I) FSumTree[static_cast<size_t>(I)] += Delta;
}

// Has to follow each change in the number of blocks or slots, because Locate and the sums rely on
// the trees. Block sums must be right beforehand. Blocks may be erased or joined here, so block
// indexes and references held from before are no longer valid.
void TRowAxis::Reindex() {
  // Empty blocks go; a block of under a quarter of the size joins the next
  // one when both fit in twice the size.
  for (size_t I = 0; I < FBlocks.size();) {
    TBlock& B = FBlocks[I];
    if (B.Slots.empty()) {
      FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(I));
      continue;
    }
    if (I + 1 < FBlocks.size() && B.Slots.size() < BlockRows / 4 &&
        B.Slots.size() + FBlocks[I + 1].Slots.size() <= 2 * BlockRows) {
      TBlock& Next = FBlocks[I + 1];
      // A block has extras for all of its rows or for none. If either block has them, the plain
      // one's rows get extras made from their pixel sizes.
      if (!B.Extras.empty() || !Next.Extras.empty()) {
        std::vector<TExtra> Joined;
        Joined.reserve(B.Slots.size() + Next.Slots.size());
        for (size_t K = 0; K < B.Slots.size(); ++K)
          Joined.push_back(B.Extras.empty() ? TExtra{0, 0, 0, 0, 0, static_cast<double>(B.Slots[K].Height),
                                                     static_cast<double>(B.Slots[K].Clone)}
                                            : B.Extras[K]);
        for (size_t K = 0; K < Next.Slots.size(); ++K)
          Joined.push_back(Next.Extras.empty() ? TExtra{0, 0, 0, 0, 0, static_cast<double>(Next.Slots[K].Height),
                                                        static_cast<double>(Next.Slots[K].Clone)}
                                               : Next.Extras[K]);
        B.Extras = std::move(Joined);
      }
      B.Slots.insert(B.Slots.end(), Next.Slots.begin(), Next.Slots.end());
      B.Sum += Next.Sum;
      B.EndsStale = true;
      FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(I + 1));
      continue;
    }
    ++I;
  }
  const size_t N = FBlocks.size();
  FCountTree.assign(N + 1, 0);
  FSumTree.assign(N + 1, 0);
  for (size_t I = 1; I <= N; ++I) {
    FCountTree[I] += static_cast<int>(FBlocks[I - 1].Slots.size());
    FSumTree[I] += FBlocks[I - 1].Sum;
    // Adds the lowest set bit to reach the parent entry, such as 6 to 8. Parents come later in the
    // loop, so each entry is complete when passed up and the build takes linear time.
    const size_t Up = I + (I & (~I + 1));
    if (Up <= N) {
      FCountTree[Up] += FCountTree[I];
      FSumTree[Up] += FSumTree[I];
    }
  }
  // The remembered block may have moved or gone.
  FHintBlock = -1;
}

// Cuts a block of more than twice BlockRows into pieces of BlockRows, the last taking the
// remainder: 2 * BlockRows + 1 rows become three pieces, the last with one row. The trees are not
// touched, so the caller must run Reindex next.
void TRowAxis::SplitIfLarge(int Block) {
  TBlock& B = FBlocks[static_cast<size_t>(Block)];
  if (B.Slots.size() <= 2 * BlockRows) return;
  std::vector<TBlock> Parts;
  for (size_t From = 0; From < B.Slots.size(); From += BlockRows) {
    const size_t To = std::min(B.Slots.size(), From + BlockRows);
    TBlock P;
    P.Slots.assign(B.Slots.begin() + static_cast<std::ptrdiff_t>(From), B.Slots.begin() + static_cast<std::ptrdiff_t>(To));
    if (!B.Extras.empty())
      P.Extras.assign(B.Extras.begin() + static_cast<std::ptrdiff_t>(From),
                      B.Extras.begin() + static_cast<std::ptrdiff_t>(To));
    for (const TSlot& S : P.Slots) P.Sum += S.Height;
    Parts.push_back(std::move(P));
  }
  FBlocks.erase(FBlocks.begin() + Block);
  FBlocks.insert(FBlocks.begin() + Block, std::make_move_iterator(Parts.begin()), std::make_move_iterator(Parts.end()));
}

// Ends holds each row's far edge counted from the start of the block. It is filled on demand, so a
// series of height changes costs one pass at the next read. Whatever changes heights or slots must
// set EndsStale.
void TRowAxis::RefreshEnds(const TBlock& B) const {
  if (!B.EndsStale) return;
  B.Ends.resize(B.Slots.size());
  std::int32_t Sum = 0;
  for (size_t I = 0; I < B.Slots.size(); ++I) B.Ends[I] = Sum += B.Slots[I].Height;
  B.EndsStale = false;
}

// Row must be in range, and TotalHeight is left unfilled; Record handles both.
TRowInfo TRowAxis::Get(int Row) const {
  int Local;
  const TBlock& B = FBlocks[static_cast<size_t>(Locate(Row, Local))];
  return FromParts(B.Slots[static_cast<size_t>(Local)], B.Extras.empty() ? nullptr : &B.Extras[static_cast<size_t>(Local)]);
}

void TRowAxis::Put(int Row, const TRowInfo& Info) {
  int Local;
  const int Index = Locate(Row, Local);
  TBlock& B = FBlocks[static_cast<size_t>(Index)];
  const size_t L = static_cast<size_t>(Local);
  // The first row that is not plain gives the whole block extras. The other rows are seeded with
  // their pixel sizes as physical ones, so they read as before.
  if (B.Extras.empty() && !Plain(Info)) {
    B.Extras.resize(B.Slots.size());
    for (size_t K = 0; K < B.Slots.size(); ++K) {
      B.Extras[K].PhyHeight = B.Slots[K].Height;
      B.Extras[K].PhyClone = B.Slots[K].Clone;
    }
  }
  // Taken before ToParts overwrites the old height.
  const int Delta = Info.Height - B.Slots[L].Height;
  TExtra Spare;
  ToParts(Info, B.Slots[L], B.Extras.empty() ? Spare : B.Extras[L]);
  if (Delta != 0) AddToSum(Index, Delta);
}

// A copy of the rows in order, without running totals; changes to it take effect once passed to
// Build.
std::vector<TRowInfo> TRowAxis::All() const {
  std::vector<TRowInfo> Out;
  Out.reserve(static_cast<size_t>(FCount));
  for (const TBlock& B : FBlocks)
    for (size_t K = 0; K < B.Slots.size(); ++K)
      Out.push_back(FromParts(B.Slots[K], B.Extras.empty() ? nullptr : &B.Extras[K]));
  return Out;
}

// Replaces all blocks with slices of BlockRows rows. A slice gets extras only if one of its rows
// is not plain. Rows is just read; writing back to a view is left to TViewSync.
void TRowAxis::Build(const std::vector<TRowInfo>& Rows) {
  FBlocks.clear();
  for (size_t From = 0; From < Rows.size(); From += BlockRows) {
    const size_t To = std::min(Rows.size(), From + BlockRows);
    TBlock B;
    B.Slots.resize(To - From);
    const bool AllPlain = std::all_of(Rows.begin() + static_cast<std::ptrdiff_t>(From),
                                      Rows.begin() + static_cast<std::ptrdiff_t>(To), Plain);
    if (!AllPlain) B.Extras.resize(To - From);
    TExtra Spare;
    for (size_t K = From; K < To; ++K) {
      ToParts(Rows[K], B.Slots[K - From], AllPlain ? Spare : B.Extras[K - From]);
      B.Sum += Rows[K].Height;
    }
    FBlocks.push_back(std::move(B));
  }
  FCount = static_cast<int>(Rows.size());
  Reindex();
  // A rebuild keeps each position's identity; rows it added get fresh ones.
  if (FTracking && static_cast<int>(FIds.size()) > FCount) FIds.resize(static_cast<size_t>(FCount));
  // With no rows added the count is zero or less, which FreshIds ignores.
  if (FTracking) FreshIds(static_cast<int>(FIds.size()), FCount - static_cast<int>(FIds.size()));
}

// ---- The row axis: reading ----

double TRowAxis::PhyHeight(int Row) const {
  int Local;
  const TBlock& B = FBlocks[static_cast<size_t>(Locate(Row, Local))];
  // A block without extras holds plain rows, whose physical height is their pixel height.
  return B.Extras.empty() ? B.Slots[static_cast<size_t>(Local)].Height : B.Extras[static_cast<size_t>(Local)].PhyHeight;
}

double TRowAxis::PhyCloneHeight(int Row) const {
  int Local;
  const TBlock& B = FBlocks[static_cast<size_t>(Locate(Row, Local))];
  return B.Extras.empty() ? B.Slots[static_cast<size_t>(Local)].Clone : B.Extras[static_cast<size_t>(Local)].PhyClone;
}

// A row out of range gives an empty record instead of failing; TRowField::Read depends on this.
TRowInfo TRowAxis::Record(int Row) const {
  if (Row < 0 || Row >= FCount) return TRowInfo{};
  TRowInfo R = Get(Row);
  R.TotalHeight = Total(Row);
  return R;
}

// The far edge of Row: the blocks before it plus its end within its own block. A negative Row
// gives 0, as a search over edges needs for index -1, and a Row past the end gives the full
// height.
int TRowAxis::Total(int Row) const {
  if (Row < 0 || FCount == 0) return 0;
  if (Row >= FCount) return static_cast<int>(SumBefore(static_cast<int>(FBlocks.size())));
  int Local;
  const int Index = Locate(Row, Local);
  const TBlock& B = FBlocks[static_cast<size_t>(Index)];
  RefreshEnds(B);
  return static_cast<int>(SumBefore(Index) + B.Ends[static_cast<size_t>(Local)]);
}

// The row whose span holds Pos. With heights 20, 0, 30, Pos 20 gives row 2, since a far edge
// belongs to the next row and the empty row is skipped. Past the end the result is the row count,
// not the last row, so callers must test for it.
int TRowAxis::RowAtHeight(long long Pos) const {
  if (FCount == 0 || Pos < 0) return -1;
  // Descend the sum tree: the blocks wholly at or before Pos.
  const int N = static_cast<int>(FBlocks.size());
  int Pos0 = 0, Rows = 0;
  long long Left = Pos;
  int Step = 1;
  while (Step * 2 <= N) Step *= 2;
  for (; Step > 0; Step /= 2) {
    const int Next = Pos0 + Step;
    if (Next <= N && FSumTree[static_cast<size_t>(Next)] <= Left) {
      Pos0 = Next;
      Left -= FSumTree[static_cast<size_t>(Next)];
      Rows += FCountTree[static_cast<size_t>(Next)];
    }
  }
  if (Pos0 >= N) return FCount;
  const TBlock& B = FBlocks[static_cast<size_t>(Pos0)];
  RefreshEnds(B);
  // Left is now below this block's own sum, counted from the block's start like Ends.
  const auto At = std::upper_bound(B.Ends.begin(), B.Ends.end(), static_cast<std::int32_t>(Left));
  return Rows + static_cast<int>(At - B.Ends.begin());
}

// ---- The row axis: writing ----

void TRowAxis::CalTotals(int From) {
  (void)From;
  // Opening and closing the sync does the work: the view is reread, then written back with new
  // totals for all rows. Without a view nothing happens.
  TViewSync Sync(*this);
}

void TRowAxis::SetRecord(int Row, const TRowInfo& Info) {
  Edit(Row, [&](TRowInfo& R) {
    R = Info;
    // The total is derived from the heights on reading, so one handed in is dropped.
    R.TotalHeight = 0;
  });
}

// Kind 0 takes the grouping off: type 3 turns into 2, other types stay, and DBRecNo is kept. Any
// other Kind becomes the row type and drops DBRecNo. Both ways clear State, and with it the filter
// bit.
void TRowAxis::SetGrouping(int Row, int Kind, int Level) {
  Edit(Row, [&](TRowInfo& R) {
    if (Kind == 0 && R.RowType == 3) R.RowType = 2;
    if (Kind != 0) R.RowType = Kind, R.DBRecNo = 0;
    R.GroupedCol = Kind != 0 ? Level : 0;
    R.State = R.Reserved = 0;
  });
}

void TRowAxis::SetHeight(int Row, int Value) {
  Edit(Row, [&](TRowInfo& R) {
    // A row hidden by the filter keeps its present height; the new size waits in the clone until
    // the row is shown again.
    if (velt::FilterHidden(R)) {
      R.CloneHeight = Value < 0 ? 0 : Value;
      return;
    }
    // A height above 0 shows the row, while 0 leaves Visible as it was. The physical sizes are not
    // touched here; SetPhyClone sets them.
    if (Value > 0) R.Visible = true;
    R.Height = R.CloneHeight = Value < 0 ? 0 : Value;
  });
}

void TRowAxis::SetPhyClone(int Row, double Value) {
  Edit(Row, [&](TRowInfo& R) {
    R.PhyCloneHeight = Value;
    if (!velt::FilterHidden(R)) R.PhyHeight = Value;
  });
}

// Hiding sets the height to 0 and leaves the size in the clone: in pixels, a row of 24 goes to
// height 0, clone 24, and returns at 24. The filter bit is set only when the filter hides the row;
// showing it or hiding it otherwise clears the bit.
void TRowAxis::SetVisible(int Row, bool Value, const TUnitConverter& Units, bool ByFilter) {
  Edit(Row, [&](TRowInfo& R) {
    R.Visible = Value;
    R.State = ByFilter && !Value ? R.State | RowFilteredBit : R.State & ~RowFilteredBit;
    if (Units.Unit == utPixel) {
      R.Height = Value ? R.CloneHeight : 0;
      R.PhyHeight = Value ? R.PhyCloneHeight : 0;
    } else {
      R.PhyHeight = Value ? R.PhyCloneHeight : 0;
      // In a physical unit the pixel sizes follow the physical height, so a hidden row's pixel
      // clone becomes 0 too. Its size then survives only in the physical clone, where KeptSize
      // looks for it.
      R.Height = R.CloneHeight = Units.FromPhyY(R.PhyHeight);
    }
  });
}

// Changes rows that stand at the old default, including hidden ones whose clone does. From 20 to
// 30, a visible row of 20 becomes 30, a hidden row of height 0 and clone 20 keeps height 0 but
// gets clone 30, and a visible row of 25 stays. The result tells whether any row matched.
bool TRowAxis::ReplaceDefaultHeight(int Old, int Value, const TUnitConverter& Units) {
  // Held over the loop, so that a sync opened for a single row neither rereads nor rewrites the
  // whole view.
  TViewSync Sync(*this);
  bool Any = false;
  for (int Row = 0; Row < FCount; ++Row) {
    const TSlot& S = Slot(Row);
    if (S.Height != Old && (S.Visible || S.Clone != Old)) continue;
    Any = true;
    Edit(Row, [&](TRowInfo& R) {
      if (R.Height == Old) {
        R.Height = R.CloneHeight = Value;
        R.PhyHeight = R.PhyCloneHeight = Units.ToPhyY(Value);
      } else {
        R.CloneHeight = Value;
        R.PhyCloneHeight = Units.ToPhyY(Value);
      }
    });
  }
  return Any;
}

void TRowAxis::ConvertUnits(const TUnitConverter& From, const TUnitConverter& To) {
  TViewSync Sync(*this);
  std::vector<TRowInfo> Rows = All();
  for (TRowInfo& R : Rows) {
    // Must come before the physical fields are overwritten, as a hidden row's size may exist only
    // in the old physical clone.
    int Kept = KeptSize(R.Visible, R.Height, R.CloneHeight, R.PhyCloneHeight, From, &TUnitConverter::FromPhyY);
    R.PhyHeight = To.ToPhyY(R.Height);
    R.PhyCloneHeight = To.ToPhyY(Kept);
    // In pixels a hidden row comes back at its pixel clone.
    if (To.Unit == utPixel && !R.Visible) R.CloneHeight = Kept;
  }
  // Rebuilding also drops the extras of blocks whose rows have all become plain. The row count is
  // unchanged, so identities stay.
  Build(Rows);
}

// ---- The row axis: adding, removing and moving rows ----

TRowInfo TRowAxis::NewRow(int Height, const TUnitConverter& Units) {
  TRowInfo R{};
  R.Height = R.CloneHeight = Height;
  R.PhyHeight = R.PhyCloneHeight = Units.ToPhyY(Height);
  R.Visible = true;
  return R;
}

void TRowAxis::Clear() {
  TViewSync Sync(*this);
  FBlocks.clear();
  FCount = 0;
  Reindex();
  // Tracking stays on and the id counter is not reset, so rows added later do not take the ids of
  // the cleared ones.
  FIds.clear();
}

void TRowAxis::Reset(int Count, int Height, const TUnitConverter& Units) {
  // Spans both steps, so the view is written once, after the new rows are in.
  TViewSync Sync(*this);
  Clear();
  AppendFresh(Count, Height, Units);
}

// Unlike Reset, this keeps the record fields and identities of the rows that remain and renews
// only sizes and visibility. A negative Count is treated as 0.
void TRowAxis::ResetSizes(int Count, int Height, const TUnitConverter& Units) {
  TViewSync Sync(*this);
  std::vector<TRowInfo> Rows = All();
  Rows.resize(static_cast<size_t>(std::max(Count, 0)));
  const TRowInfo Fresh = NewRow(Height, Units);
  for (TRowInfo& R : Rows) {
    R.Height = Fresh.Height, R.CloneHeight = Fresh.CloneHeight;
    R.PhyHeight = Fresh.PhyHeight, R.PhyCloneHeight = Fresh.PhyCloneHeight;
    R.Visible = true;
  }
  Build(Rows);
}

void TRowAxis::AppendFresh(int Count, int Height, const TUnitConverter& Units) {
  Insert(FCount, Count, Height, Units);
}

void TRowAxis::AppendCopies(int Count, int DefaultHeight, const TUnitConverter& Units) {
  if (Count <= 0 || FCount == 0) return;
  TViewSync Sync(*this);
  // Read after the sync has opened, since that may have rebuilt the blocks from the view.
  TRowInfo Copy = Get(FCount - 1);
  Copy.DBRecNo = Copy.RowType = Copy.GroupedCol = Copy.State = Copy.Reserved = 0;
  if (Copy.Height < 2) {
    // Too low to copy: the default height, in the grid's unit as well.
    const TRowInfo Fresh = NewRow(DefaultHeight, Units);
    Copy.Height = Copy.CloneHeight = Fresh.Height;
    Copy.PhyHeight = Copy.PhyCloneHeight = Fresh.PhyHeight;
  }
  const int From = FCount;
  // This only makes room and hands out identities; the loop below overwrites each new row with
  // Copy, so the unit given here does not matter.
  Insert(From, Count, Copy.Height, TUnitConverter{utPixel});
  for (int R = From; R < FCount; ++R) Put(R, Copy);
}

void TRowAxis::Insert(int At, int Count, int Height, const TUnitConverter& Units) {
  if (Count <= 0) return;
  TViewSync Sync(*this);
  // Clamped after the sync opens, because rereading the view can change the row count.
  At = std::clamp(At, 0, FCount);
  const TRowInfo Fresh = NewRow(Height, Units);
  TSlot S;
  TExtra E;
  ToParts(Fresh, S, E);
  const bool FreshPlain = Plain(Fresh);
  if (FBlocks.empty()) FBlocks.emplace_back();
  int Local = 0;
  int Index;
  // Appending avoids Locate: when the axis was empty, the block just added is not in the trees
  // yet.
  if (At == FCount) {
    Index = static_cast<int>(FBlocks.size()) - 1;
    Local = static_cast<int>(FBlocks.back().Slots.size());
  } else {
    Index = Locate(At, Local);
  }
  TBlock& B = FBlocks[static_cast<size_t>(Index)];
  if (!FreshPlain && B.Extras.empty()) {
    B.Extras.resize(B.Slots.size());
    for (size_t K = 0; K < B.Slots.size(); ++K) {
      B.Extras[K].PhyHeight = B.Slots[K].Height;
      B.Extras[K].PhyClone = B.Slots[K].Clone;
    }
  }
  B.Slots.insert(B.Slots.begin() + Local, static_cast<size_t>(Count), S);
  if (!B.Extras.empty()) B.Extras.insert(B.Extras.begin() + Local, static_cast<size_t>(Count), E);
  B.Sum += static_cast<long long>(Height) * Count;
  B.EndsStale = true;
  FCount += Count;
  // From here B may refer to a block that was erased. The split comes first because Reindex builds
  // the trees from the final blocks.
  SplitIfLarge(Index);
  Reindex();
  if (FTracking) FreshIds(At, Count);
}

// A Count beyond the end is cut to the rows that remain, and a Row out of range does nothing. The
// range may cross blocks: with blocks of 4 rows, deleting 7 from row 2 takes 2, 4 and 1. Emptied
// blocks stay until Reindex, so Index remains valid during the loop.
void TRowAxis::Delete(int Row, int Count) {
  if (Row < 0 || Row >= FCount) return;
  Count = std::min(Count, FCount - Row);
  if (Count <= 0) return;
  TViewSync Sync(*this);
  int Local;
  int Index = Locate(Row, Local);
  int Left = Count;
  while (Left > 0) {
    TBlock& B = FBlocks[static_cast<size_t>(Index)];
    const int Take = std::min(Left, static_cast<int>(B.Slots.size()) - Local);
    const auto First = B.Slots.begin() + Local;
    // The heights have to leave the sum before their slots are erased.
    for (auto It = First; It != First + Take; ++It) B.Sum -= It->Height;
    B.Slots.erase(First, First + Take);
    if (!B.Extras.empty()) B.Extras.erase(B.Extras.begin() + Local, B.Extras.begin() + Local + Take);
    B.EndsStale = true;
    Left -= Take;
    Local = 0;
    ++Index;
  }
  FCount -= Count;
  Reindex();
  if (FTracking) FIds.erase(FIds.begin() + Row, FIds.begin() + Row + Count);
}

// Order[I] is the present row, counted on the whole axis, that lands at Begin + I. With Begin 4
// and Order 6, 4, 5, row 6 moves to 4 and rows 4 and 5 move down by one. An Order that is not a
// permutation of the range changes nothing.
void TRowAxis::Permute(int Begin, const std::vector<int>& Order) {
  const int N = static_cast<int>(Order.size());
  if (N == 0 || Begin < 0 || Begin + N > FCount) return;
  // Order must name each row of the range once.
  {
    std::vector<bool> Seen(static_cast<size_t>(N), false);
    for (int I : Order) {
      if (I < Begin || I >= Begin + N || Seen[static_cast<size_t>(I - Begin)]) return;
      Seen[static_cast<size_t>(I - Begin)] = true;
    }
  }
  TViewSync Sync(*this);
  // The blocks the range covers, and the slots of that span in one array.
  int Local;
  const size_t First = static_cast<size_t>(Locate(Begin, Local));
  size_t Last = First;
  // Left counts the rows of the range that lie beyond the first block.
  for (int Left = N + Local - static_cast<int>(FBlocks[First].Slots.size()); Left > 0;)
    Left -= static_cast<int>(FBlocks[++Last].Slots.size());
  bool AnyExtras = false;
  // A row with extras may land in a block that had none, so one such block gives extras to the
  // whole span.
  for (size_t B = First; B <= Last; ++B) AnyExtras = AnyExtras || !FBlocks[B].Extras.empty();
  std::vector<TSlot> Slots;
  std::vector<TExtra> Extras;
  Slots.reserve(static_cast<size_t>(N) + static_cast<size_t>(Local));
  for (size_t B = First; B <= Last; ++B) {
    TBlock& Block = FBlocks[B];
    Slots.insert(Slots.end(), Block.Slots.begin(), Block.Slots.end());
    if (!AnyExtras) continue;
    if (Block.Extras.empty()) {
      // Plain rows read as their pixel sizes in every unit.
      for (const TSlot& S : Block.Slots)
        Extras.push_back(TExtra{0, 0, 0, 0, 0, static_cast<double>(S.Height), static_cast<double>(S.Clone)});
    } else {
      Extras.insert(Extras.end(), Block.Extras.begin(), Block.Extras.end());
    }
  }
  // The span written back: its rows outside the range as they were, the
  // range's rows from their old places in the new order.
  const size_t Offset = static_cast<size_t>(Local);
  const size_t RangeEnd = Offset + static_cast<size_t>(N);
  // Maps a place in the span to the place its new row comes from.
  auto From = [&](size_t I) {
    return I < Offset || I >= RangeEnd ? I : Offset + static_cast<size_t>(Order[I - Offset] - Begin);
  };
  size_t At = 0;
  for (size_t B = First; B <= Last; ++B) {
    TBlock& Block = FBlocks[B];
    const size_t Size = Block.Slots.size();
    if (AnyExtras) Block.Extras.resize(Size);
    // Blocks keep their sizes but not their rows, so each sum is taken afresh.
    Block.Sum = 0;
    for (size_t K = 0; K < Size; ++K) {
      const size_t I = From(At + K);
      Block.Slots[K] = Slots[I];
      if (AnyExtras) Block.Extras[K] = Extras[I];
      Block.Sum += Slots[I].Height;
    }
    Block.EndsStale = true;
    At += Size;
  }
  Reindex();
  if (FTracking) {
    // Copied first, since writing in place would overwrite ids still to be read.
    std::vector<std::uint32_t> Old(FIds.begin() + Begin, FIds.begin() + Begin + N);
    for (int I = 0; I < N; ++I)
      FIds[static_cast<size_t>(Begin + I)] = Old[static_cast<size_t>(Order[static_cast<size_t>(I)] - Begin)];
  }
}

// ---- The row axis: identities ----

void TRowAxis::FreshIds(int At, int Count) {
  if (Count <= 0) return;
  std::vector<std::uint32_t> Fresh(static_cast<size_t>(Count));
  // The counter only moves forward here, so a deleted row's id is not given to the next new row.
  for (std::uint32_t& Id : Fresh) Id = FNextId++;
  FIds.insert(FIds.begin() + std::clamp(At, 0, static_cast<int>(FIds.size())), Fresh.begin(), Fresh.end());
}

// Tracking starts with the first valid request; until then inserts, deletes and moves skip the id
// list. The result 0 stands for no row, and RowOfIdentity treats it so.
std::uint32_t TRowAxis::Identity(int Row) {
  if (Row < 0 || Row >= FCount) return 0;
  if (!FTracking) {
    FTracking = true;
    FIds.clear();
    FreshIds(0, FCount);
  }
  return FIds[static_cast<size_t>(Row)];
}

// Searches the ids in row order, so the cost grows with the number of rows. An unknown or deleted
// id gives -1.
int TRowAxis::RowOfIdentity(std::uint32_t Id) const {
  if (Id == 0 || !FTracking) return -1;
  const auto It = std::find(FIds.begin(), FIds.end(), Id);
  return It == FIds.end() ? -1 : static_cast<int>(It - FIds.begin());
}

void TRowAxis::Move(int From, int Count, int To) {
  // The rotation of a row move: backwards the block lands at To, forwards it
  // ends at To.
  const int Lo = From > To ? To : From;
  const int Hi = From > To ? From + Count - 1 : To;
  const int Middle = From > To ? From : From + Count;
  // A forward move whose To lies within the block itself is refused here and leaves the rows
  // alone.
  if (Count <= 0 || Lo < 0 || Hi >= FCount || Lo >= Middle || Middle > Hi) return;
  std::vector<int> Order(static_cast<size_t>(Hi - Lo + 1));
  for (int R = Lo; R <= Hi; ++R) Order[static_cast<size_t>(R - Lo)] = R;
  // From 2, Count 2, To 6 gives the order 4, 5, 6, 2, 3; From 5, Count 2, To 2 gives 5, 6, 2, 3,
  // 4. AxisMovedIndex gives the matching new indexes.
  std::rotate(Order.begin(), Order.begin() + (Middle - Lo), Order.end());
  Permute(Lo, Order);
}

// Fills FPrint with scaled copies and leaves the axis as it is. Totals add up the rounded heights,
// so printed edges meet without gaps: at 50 percent, heights 20, 1, 0 become 10, 1, 0 with totals
// 10, 11, 11. Physical sizes are not scaled.
void TRowAxis::MakePrintRecords(int Percent) const {
  auto Zoom = [Percent](int Size) {
    const int Z = velt::RoundToInt(static_cast<double>(Size) * Percent / 100.0);
    // A row with a size keeps at least one pixel, so a small Percent cannot make it vanish.
    return Size > 0 ? std::max(Z, 1) : Z;
  };
  FPrint = All();
  int Total = 0;
  for (TRowInfo& R : FPrint) {
    R.Height = Zoom(R.Height);
    R.CloneHeight = Zoom(R.CloneHeight);
    R.TotalHeight = Total += R.Height;
  }
}

// ---- Rows seen as records of fields ----

double TRowField::Read() const {
  // The whole record is put together for one field, so a loop over many fields of a row is cheaper
  // with a single Record call. A row out of range reads as zero.
  const TRowInfo R = FAxis->Record(FRow);
  switch (FWhich) {
    case fHeight: return R.Height;
    case fTotalHeight: return R.TotalHeight;
    case fCloneHeight: return R.CloneHeight;
    case fDBRecNo: return R.DBRecNo;
    case fRowType: return R.RowType;
    case fGroupedCol: return R.GroupedCol;
    case fState: return R.State;
    case fReserved: return R.Reserved;
    case fVisible: return R.Visible ? 1 : 0;
    case fPhyHeight: return R.PhyHeight;
    case fPhyCloneHeight: return R.PhyCloneHeight;
  }
  return 0;
}

// Reads the record, changes one field and stores it whole through SetRecord. The fields are set
// raw: writing the height does not touch the clone or visibility, as SetHeight would. The total
// height is derived, so a write to it is ignored.
void TRowField::Write(double Value) const {
  if (FRow < 0 || FRow >= FAxis->Count() || FWhich == fTotalHeight) return;
  TRowInfo R = FAxis->Record(FRow);
  // Whole-number fields drop the fraction: 20.9 is stored as 20.
  const int I = static_cast<int>(Value);
  switch (FWhich) {
    case fHeight: R.Height = I; break;
    case fTotalHeight: break;
    case fCloneHeight: R.CloneHeight = I; break;
    case fDBRecNo: R.DBRecNo = I; break;
    case fRowType: R.RowType = I; break;
    case fGroupedCol: R.GroupedCol = I; break;
    case fState: R.State = I; break;
    case fReserved: R.Reserved = I; break;
    case fVisible: R.Visible = Value != 0; break;
    case fPhyHeight: R.PhyHeight = Value; break;
    case fPhyCloneHeight: R.PhyCloneHeight = Value; break;
  }
  FAxis->SetRecord(FRow, R);
}

// Gives a copy, so later changes to the row do not show in it.
TRowFields::operator TRowInfo() const { return FAxis->Record(FRow); }

std::size_t TRowRecords::size() const { return static_cast<std::size_t>(FAxis->Count()); }

// Finds the size a row or column has, or will return to when shown. The conversion is passed in so
// that the same rule can serve either direction; ConvertUnits passes FromPhyY. For a hidden row in
// millimetres with clone 0 and physical clone 5, the result is 5 mm in pixels.
int KeptSize(bool Visible, int Size, int Clone, double PhyClone, const TUnitConverter& From,
             int (TUnitConverter::*FromPhy)(double) const) {
  if (Visible) return Size;
  // A hidden line keeps its size in the pixel clone, or, in a physical unit,
  // in the physical clone alone.
  return From.Unit == utPixel || Clone > 0 ? Clone : (From.*FromPhy)(PhyClone);
}

}  // namespace velt
