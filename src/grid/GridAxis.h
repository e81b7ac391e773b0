#pragma once
// Axis geometry of the grid: the pure arithmetic of one axis (rows or
// columns) that the grid's sizes, scrolling, hit testing and structure edits
// share. An axis is seen through its running totals: Far(i) is the far edge
// (bottom or right) of index i counted from the start of the sheet, and
// Far(i - 1) its near edge, so Far(-1) must be 0. Nothing here needs a
// window.

#include <cstdint>
#include <functional>
#include <vector>

#include "grid/GridTypes.h"

namespace velt {

// The running total of an axis: the far edge of index i (0 for i < 0).
using TAxisEdge = std::function<int(int Index)>;
// The size of index i, and whether it is shown.
using TAxisSize = std::function<int(int Index)>;
using TAxisShown = std::function<bool(int Index)>;

// The index among First..Last whose span holds Pos (near <= Pos < far),
// found by binary search over the running totals, Pos measured in the same
// coordinates as Far shifted by Origin (so the span of i is Origin + Far(i -
// 1) .. Origin + Far(i)). Pos exactly on a far edge gives the next index;
// Pos at or past the far edge of Last gives Last. -1 when First > Last or
// Pos lies before the near edge of First.
int AxisFindSpan(int Pos, int First, int Last, int Origin, const TAxisEdge& Far);

// The first index from First on whose span reaches past Extent (near <
// Extent <= far, with spans measured from Origin); Last when no span reaches
// it. First when First > Last.
int AxisLastInView(int Extent, int First, int Last, int Origin, const TAxisEdge& Far);

// The first index after Index, up to Last, whose span has a size (its far
// edge lies beyond that of Index), by binary search over the running
// totals: a run of hidden or zero-size indexes is skipped in one step.
// Last + 1 when none.
int AxisNextShown(int Index, int Last, const TAxisEdge& Far);

// Runs of hidden or zero-size indexes next to Index (Count indexes in all):
// the first (last) index of the run directly before (after) Index, or Index
// itself when its neighbour is shown with a size.
int AxisFirstOfRun(int Index, const TAxisSize& Size, const TAxisShown& Shown);
int AxisLastOfRun(int Index, int Count, const TAxisSize& Size, const TAxisShown& Shown);
// Index itself when shown with a size, else the first following index shown
// with a positive size, else Index.
int AxisNextVisible(int Index, int Count, const TAxisSize& Size, const TAxisShown& Shown);
// Index itself when shown, else the nearest shown index before it, else
// Index.
int AxisPriorVisible(int Index, const TAxisShown& Shown);

// The new index of Index after a block of Count indexes starting at From
// moved to To.
int AxisMovedIndex(int From, int Count, int To, int Index);

// Sizes in the grid's unit of measure. The screen's resolution is read at
// every call (it may change in tests). Millimetres are fractional in both
// directions, so a size converted there and back is the size it was.
struct TUnitConverter {
  TUnitType Unit = utPixel;
  double ToPhyX(int Pixels) const;
  double ToPhyY(int Pixels) const;
  int FromPhyX(double Value) const;
  int FromPhyY(double Value) const;
};

// The size a row or column comes back at when shown (its effective size when
// visible), in pixels, from its fields kept in the unit From; FromPhy is the
// converter's vertical or horizontal direction.
int KeptSize(bool Visible, int Size, int Clone, double PhyClone, const TUnitConverter& From,
             int (TUnitConverter::*FromPhy)(double) const);

// The rows of a grid: every row's size in pixels and in the grid's unit, its
// visibility, its kind and outline state, its data-set record number, the
// running totals of the heights and the zoomed print heights. Nothing else
// writes a row.
//
// Rows are kept in blocks of about two thousand. A row costs 12 bytes (its
// height, its kept height and its visibility) and 4 more for the running
// total inside its block; the rest of a row (kind, state, record number,
// sizes in the unit) is kept per block only once a row of the block differs
// from a plain row (all of it zero, the unit sizes equal to the pixel ones).
// Each block knows its sum of heights, and two Fenwick trees over the blocks
// count their rows and sum their heights: the top of a row, the row at a
// height, a height change, an insert and a delete cost O(block + log n).
//
// The 56-byte TRowInfo is the form a row takes at the boundary: Record
// gives it (with its running total), SetRecord takes it (ignoring the
// total). Constructed over a vector of such records, the axis works on that
// vector: each edit reads the records in and writes them back (for code that
// holds records, not for a grid).
class TRowAxis {
 public:
  TRowAxis();
  explicit TRowAxis(std::vector<TRowInfo>& Records);
  ~TRowAxis();
  TRowAxis(const TRowAxis&) = delete;
  TRowAxis& operator=(const TRowAxis&) = delete;

  int Count() const { return FCount; }

  // ---- Reading a row (Row within 0..Count-1) ----
  int Height(int Row) const { return Slot(Row).Height; }
  int CloneHeight(int Row) const { return Slot(Row).Clone; }
  bool Visible(int Row) const { return Slot(Row).Visible != 0; }
  // The height the row shows at, or comes back at when shown.
  int KeptHeight(int Row) const {
    const TSlot& S = Slot(Row);
    return S.Visible ? S.Height : S.Clone;
  }
  double PhyHeight(int Row) const;
  double PhyCloneHeight(int Row) const;
  int RowType(int Row) const { return Extra(Row, &TExtra::RowType); }
  int GroupedCol(int Row) const { return Extra(Row, &TExtra::GroupedCol); }
  int State(int Row) const { return Extra(Row, &TExtra::State); }
  int Reserved(int Row) const { return Extra(Row, &TExtra::Reserved); }
  int DBRecNo(int Row) const { return Extra(Row, &TExtra::DBRecNo); }
  // Hidden by the automatic filter (a new height is kept for its return).
  bool FilterHidden(int Row) const { return !Visible(Row) && (State(Row) & RowFilteredBit) != 0; }
  // The whole row, its running total included.
  TRowInfo Record(int Row) const;
  // The whole row but its running total (left 0).
  TRowInfo Fields(int Row) const { return Row < 0 || Row >= FCount ? TRowInfo{} : Get(Row); }

  // ---- Running totals ----
  // The far edge of Row: the sum of the heights of rows 0..Row (0 below 0,
  // the whole height past the last row).
  int Total(int Row) const;
  // The row whose span holds Pos (Total(R - 1) <= Pos < Total(R)); Count()
  // past the whole height, -1 before 0 or without rows.
  int RowAtHeight(long long Pos) const;
  // The totals are always up to date: kept for the callers that sum after
  // an edit (over records, it writes their totals).
  void CalTotals(int From);

  // ---- Writing a row ----
  // The whole row (its running total ignored).
  void SetRecord(int Row, const TRowInfo& Info);
  void SetRowType(int Row, int Value) { Edit(Row, [&](TRowInfo& R) { R.RowType = Value; }); }
  void SetGroupedCol(int Row, int Value) { Edit(Row, [&](TRowInfo& R) { R.GroupedCol = Value; }); }
  void SetState(int Row, int Value) { Edit(Row, [&](TRowInfo& R) { R.State = Value; }); }
  void SetReserved(int Row, int Value) { Edit(Row, [&](TRowInfo& R) { R.Reserved = Value; }); }
  void SetDBRecNo(int Row, int Value) { Edit(Row, [&](TRowInfo& R) { R.DBRecNo = Value; }); }
  // A grouping row of Kind (1 header, 2 footer, 3 grand total) at Level
  // (the grouped column + 1), collapsed, without record; with Kind 0, the
  // row's level, state and mark are cleared (its kind stays, but a grand
  // total becomes a footer).
  void SetGrouping(int Row, int Kind, int Level);
  // Row's height in pixels (Height and CloneHeight; below 0 counts as 0); a
  // positive height shows the row. A row the filter hid keeps the height
  // for its return.
  void SetHeight(int Row, int Value);
  // Row's kept physical height (in the grid's unit), also its shown one
  // unless the filter hid the row; the pixel sizes are the caller's.
  void SetPhyClone(int Row, double Value);
  // Shows or hides Row: hidden, its effective sizes (pixels and unit) are
  // 0 and the kept ones stay (in a unit other than pixels the pixel sizes
  // follow the kept physical one, and a hidden row's pixel clone is 0).
  // Hidden ByFilter, the row carries the filter's mark (a new height then
  // waits for the filter to show it); else the mark is cleared.
  void SetVisible(int Row, bool Value, const TUnitConverter& Units, bool ByFilter = false);
  // Every row of height Old (and every hidden row kept at Old) takes Value.
  // True when any row changed.
  bool ReplaceDefaultHeight(int Old, int Value, const TUnitConverter& Units);
  // The physical sizes of every row converted from the pixel ones.
  void ConvertUnits(const TUnitConverter& From, const TUnitConverter& To);

  // ---- Adding, removing and moving rows ----
  // A fresh row record of Height pixels, shown.
  static TRowInfo NewRow(int Height, const TUnitConverter& Units);
  // No rows.
  void Clear();
  // Exactly Count fresh rows of Height.
  void Reset(int Count, int Height, const TUnitConverter& Units);
  // Count rows, each of Height and shown; the other fields of the rows
  // that stay are kept.
  void ResetSizes(int Count, int Height, const TUnitConverter& Units);
  // Count records of Height after the last one.
  void AppendFresh(int Count, int Height, const TUnitConverter& Units);
  // Count copies of the last record (group fields cleared, a height below 2
  // replaced by DefaultHeight in Units) after it.
  void AppendCopies(int Count, int DefaultHeight, const TUnitConverter& Units = TUnitConverter{utPixel});
  // Count fresh rows of Height before row At; the rows from At on move
  // down.
  void Insert(int At, int Count, int Height, const TUnitConverter& Units);
  // Removes Count rows from Row on (clamped).
  void Delete(int Row, int Count = 1);
  // The rows Begin .. Begin + Order.size() - 1 take the rows Order names
  // (a permutation of that range), in that order.
  void Permute(int Begin, const std::vector<int>& Order);
  // Moves the block of Count rows starting at From: backwards (To < From)
  // it starts at To, forwards it ends at To.
  void Move(int From, int Count, int To);

  // ---- Identities (for edits queued until an operation ends) ----
  // A number that stays with Row through inserts, deletes, moves, sorts and
  // groupings, and is never given to another row of this axis. Rows carry
  // one only from the first call on, until ForgetIdentities: an axis no
  // queued edit names pays nothing for it.
  std::uint32_t Identity(int Row);
  // The row that now carries Id; -1 when it has gone (or Id is 0).
  int RowOfIdentity(std::uint32_t Id) const;
  // Rows stop carrying identities (the ones given are never given again),
  // unless someone holds them: a cut waiting on the clipboard names its rows
  // until it is pasted or replaced.
  void ForgetIdentities() {
    if (FHolds == 0) FIds.clear(), FIds.shrink_to_fit(), FTracking = false;
  }
  void HoldIdentities() { ++FHolds; }
  void ReleaseIdentities() {
    if (FHolds > 0) --FHolds;
  }

  // ---- Print heights ----
  // The rows at Percent of their heights (a row that shows keeps at least
  // one pixel), with their running totals, made by MakePrintRecords.
  void MakePrintRecords(int Percent) const;
  const std::vector<TRowInfo>& PrintRecords() const { return FPrint; }

 private:
  // What every row has.
  struct TSlot {
    std::int32_t Height = 0;
    std::int32_t Clone = 0;
    std::uint8_t Visible = 0;
    std::uint8_t Pad[3] = {};
  };
  // What only some rows have: a block keeps these for all its rows once one
  // of them differs from Plain().
  struct TExtra {
    std::int32_t DBRecNo = 0, RowType = 0, GroupedCol = 0, State = 0, Reserved = 0;
    double PhyHeight = 0, PhyClone = 0;
  };
  struct TBlock {
    std::vector<TSlot> Slots;
    std::vector<TExtra> Extras;           // empty, or one per slot
    mutable std::vector<std::int32_t> Ends;  // running totals inside the block
    mutable bool EndsStale = true;
    long long Sum = 0;
  };
  static constexpr int BlockRows = 2048;

  // The block holding Row and the row's place in it.
  int Locate(int Row, int& Local) const;
  const TSlot& Slot(int Row) const {
    int Local;
    const TBlock& B = FBlocks[static_cast<size_t>(Locate(Row, Local))];
    return B.Slots[static_cast<size_t>(Local)];
  }
  int Extra(int Row, std::int32_t TExtra::* Field) const {
    int Local;
    const TBlock& B = FBlocks[static_cast<size_t>(Locate(Row, Local))];
    return B.Extras.empty() ? 0 : B.Extras[static_cast<size_t>(Local)].*Field;
  }
  TRowInfo Get(int Row) const;
  void Put(int Row, const TRowInfo& Info);
  template <class F>
  void Edit(int Row, F&& Change) {
    if (Row < 0 || Row >= FCount) return;
    TViewSync Sync(*this);
    TRowInfo R = Get(Row);
    Change(R);
    Put(Row, R);
  }
  static TRowInfo FromParts(const TSlot& S, const TExtra* E);
  static bool Plain(const TRowInfo& R);
  static void ToParts(const TRowInfo& R, TSlot& S, TExtra& E);
  // Every row of the blocks, in order, and the blocks made again of Rows.
  std::vector<TRowInfo> All() const;
  void Build(const std::vector<TRowInfo>& Rows);
  // The Fenwick trees over the blocks made again (after blocks came or
  // went), and a block's height sum changed by Delta.
  void Reindex();
  void AddToSum(int Block, long long Delta);
  long long SumBefore(int Block) const;
  int FirstRowOf(int Block) const;
  // Splits a block grown past twice the block size.
  void SplitIfLarge(int Block);
  void RefreshEnds(const TBlock& B) const;

  // The vector an axis over records works on: read in before an edit and
  // written back after it.
  struct TViewSync {
    explicit TViewSync(TRowAxis& A);
    ~TViewSync();
    TRowAxis& Axis;
    bool Outer;
  };
  std::vector<TRowInfo>* FView = nullptr;
  int FViewDepth = 0;

  std::vector<TBlock> FBlocks;
  std::vector<int> FCountTree;         // Fenwick: rows per block
  std::vector<long long> FSumTree;     // Fenwick: heights per block
  int FCount = 0;
  // The block last found and its first row (-1: none).
  mutable int FHintBlock = -1;
  mutable int FHintFirst = 0;
  mutable std::vector<TRowInfo> FPrint;
  // Identities, one per row in row order while FTracking.
  std::vector<std::uint32_t> FIds;
  bool FTracking = false;
  int FHolds = 0;
  std::uint32_t FNextId = 1;
  void FreshIds(int At, int Count);
};

}  // namespace velt
