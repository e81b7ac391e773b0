#pragma once
// TRowOrder: the order of the grid's rows. It sorts the rows of the sort
// range by one column, groups them by the levels of a group specification
// (header, footer and grand-total rows around the groups), makes the sort
// items of a column for the automatic filter, and rearranges rows with
// their records and cells. It holds the re-entrance flag of a sort or
// grouping run; the grid owns it and forwards its sorting and grouping
// members here. It reaches the grid through the grid's public members and
// TGridInternals.

#include <memory>
#include <vector>

#include "foundation/ObjList.h"
#include "grid/GridTypes.h"
#include "grid/SortData.h"

namespace velt {

class TCustomVeltGrid;
class TCellInfo;

// Owns the sort items of one sort or grouping run and lends them to the
// list the sort reorders.
struct TRowItems {
  std::vector<std::unique_ptr<TSortData>> Owned;
  TObjList List;
  TSortData* Add() {
    Owned.push_back(std::make_unique<TSortData>());
    List.Add(Owned.back().get());
    return Owned.back().get();
  }
};
using TSortItems = TRowItems;
using TGroupItems = TRowItems;

// A key text as a number: through the ANSI code page and the run-time
// text-to-float conversion; an empty text is 0. False for a text that is
// no finite number ("NAN" and "INF" are none).
bool SortKeyNumber(const plat::UnicodeString& Text, double& Value);

class TRowOrder {
 public:
  explicit TRowOrder(TCustomVeltGrid& Grid) : FGrid(Grid) {}
  TRowOrder(const TRowOrder&) = delete;
  TRowOrder& operator=(const TRowOrder&) = delete;

  // ---- Sorting (RowSort.cpp) ----
  // Reorders the rows of the sort range (SortBeginRow .. SortEndRow) by the
  // texts of column ACol: as numbers when every text is a number or empty,
  // else as locale-aware, case-sensitive text; OnSortCompareFunc may
  // overrule each comparison. Rows with equal keys keep their order. Rows
  // move by swapping row records and cell pointers; a merged block in the
  // sort column moves whole with its first row. On a grouped grid the rows
  // are grouped again with ACol as the order inside the innermost groups.
  // An invalid column or a sort already running does nothing; merged blocks
  // of unequal size in the range give a message and no change. Then
  // SortingColIndex and SortingColASC are ACol and ASC and OnSorted fires.
  // A handler that frees the grid or changes its counts ends the sort
  // without rearranging anything.
  void Sort(int ACol, bool ASC);
  // Sorts List[L..R] of TSortData ascending by Compare, equal items by
  // their rows; nothing for a nil list or a bad range. The scans never
  // leave L..R, whatever a handler answers.
  void QuickSort(TObjList* List, int L, int R, const std::vector<bool>& IsNumeric);
  // Positive when Item1 belongs after Item2, negative before, 0 equal: the
  // row kinds first (grouping rows after data rows), then each key.
  int Compare(const TSortData* Item1, const TSortData* Item2, const std::vector<bool>& IsNumeric);
  // Appends one new TSortData per row of the filter range for column ACol
  // (owned by the caller), sorted in the direction ASC; true when the
  // column's texts are all numbers or empty. Nothing for a nil list or a bad
  // column (false). With Needed >= 0, an empty list and no comparison
  // handler, only the first Needed items are made (selected rather than
  // sorted); they are the ones, in the order, the full sort gives.
  bool GetSortData(int ACol, bool ASC, TObjList* List, int Needed = -1);
  // True when the grid is not grouped and no column has an automatic filter.
  bool CanShowHidden() const;
  // Whether a sort or grouping run is going.
  bool Sorting() const { return FSortting; }

  // ---- The order's state ----
  // Whether the rows are grouped; whether they were sorted (in data-aware
  // mode also: the body rows' records are numbered); the direction of the
  // last sort; whether grouping adds a grand-total row; the grouped area,
  // first and last row (0 and -1 when there is none).
  bool Grouped() const { return FGrouped; }
  bool Sorted() const { return FSorted; }
  bool SortASC() const { return FSortASC; }
  bool ShowGroupFooter() const { return FShowGroupFooter; }
  int GroupHeaderRow() const { return FGroupHeaderRow; }
  int GroupFooterRow() const { return FGroupFooterRow; }
  // Whether ARow lies in the grouped area.
  bool InGroupArea(int ARow) const { return ARow >= FGroupHeaderRow && ARow <= FGroupFooterRow; }
  void SetSorted(bool Value) { FSorted = Value; }
  void SetSortASC(bool Value) { FSortASC = Value; }
  void SetGroupRows(int Header, int Footer) {
    FGroupHeaderRow = Header;
    FGroupFooterRow = Footer;
  }
  // The state a grid block holds, taken as it is: nothing is grouped again.
  // The column records do not say which levels have footer rows; the rows
  // do, and a grouped grid's columns take that mark from them.
  void RestoreGrouping(bool Grouped, int Header, int Footer);
  void RestoreShowGroupFooter(bool Value) { FShowGroupFooter = Value; }

  // ---- Grouping (RowGrouping.cpp) ----
  // Groups the sort range by the levels of Spec ("col[:ASC|DESC[:True|
  // False]];..."): sorts the rows by the level columns (and SortCol inside
  // the innermost groups, when valid and no level), moves the level columns
  // to the front, puts a header row before every group and, per level with
  // footers, a footer row after it with the columns' footer formulas, adds a
  // grand-total row when ShowGroupFooter is set, and leaves only the level-1
  // headers visible. Nothing happens for a malformed, out-of-range or
  // repeated column, an empty Spec, fewer than two rows in the range, or a
  // sort or grouping already running; unequal merged blocks give a message.
  // While the current cell
  // follows its row (TEditSession::CurrentFollowsItsRow) it goes with its
  // row and column, and the groups around it open.
  void Group(const plat::UnicodeString& Spec, int SortCol, bool SortASC);
  // The grid not grouped; every column no longer a group column, untagged.
  void SetGroupedFalse();
  // Stores a changed value and groups again.
  void SetShowGroupFooter(bool Value);
  // Groups again by the group columns at the front (nothing when not
  // grouped).
  void ReGroup();

  // ---- What sorting, grouping and the outline share ----
  // The key text of a row: the cell's own text, a bound body cell's field
  // text, else OnGetText's.
  plat::UnicodeString SortKeyText(int ARow, int ACol, TCellInfo* Cell);
  // Sorts by Compare, then (ByText) by the key texts of numeric levels that
  // tie, then by the starting rows: a total order for sorts that move rows.
  void SortItems(TObjList* List, int L, int R, const std::vector<bool>& IsNumeric, bool ByText);
  // The sort range with a data-aware body narrowed to its rows; false when
  // it holds no row. Numbers the body rows' records before the first sort.
  bool SortRange(int& Begin, int& End);
  // True when the body data set is active with records.
  bool BodyDataActive() const;
  // Puts the rows so that Begin + I holds what row Order[I] held (Order is
  // a permutation of Begin .. Begin + size - 1), moving row records and cell
  // pointers; cells are renumbered, their frames re-derived, formula cells
  // registered at their new places.
  void ApplyRowOrder(int Begin, const std::vector<int>& Order) { ApplyRowOrder(Begin, Order, nullptr); }
  // In data-aware mode the data set moves to the record of the current row.
  void FollowCurrentRecord();

  // The column the rows were last sorted by (-1: none), and the rows a
  // sort reorders (SortBeginRow .. SortEndRow, -1 for the last row), as the
  // grid's setters clamp them and documents store them.
  int SortCol = -1;
  int SortBeginRow = 0, SortEndRow = -1;

 private:
  // The cells of the rows about to move that need more than the move:
  // formula cells with their places before it (formulas are registered by
  // place), and cells whose frame sides may differ from the plain ones (a
  // record of their own, or a group column), derived again at their new
  // places.
  struct TMovingCells {
    struct TFormula {
      TCellInfo* Cell;
      int Row, Col;
    };
    std::vector<TFormula> Formulas;
    std::vector<TCellInfo*> Framed;
    std::vector<char> GroupCol;  // per column
    // Found on the walk over the keys, no handler having run since.
    bool Complete = false;
    void Note(TCellInfo* Cell, int Row, int Col);
  };
  // ApplyRowOrder with the moving cells already found (Found complete), or
  // found here.
  void ApplyRowOrder(int Begin, const std::vector<int>& Order, TMovingCells* Found);
  // The keys of one sort: per key its number, its first row where rows
  // are covered, and its text only where it cannot be read again.
  struct TSortKeys;
  int CompareKey(const TSortKeyRef& A, int TypeA, const TSortKeyRef& B, int TypeB, bool Numeric);
  int CompareItems(const TSortData* Item1, const TSortData* Item2, const std::vector<bool>& IsNumeric, bool ByText);
  // The indexes of Keys' starts in sorted order (Keys' texts and numbers
  // may be consumed).
  std::vector<int> SortedStarts(TSortKeys& Keys, int ACol, bool ASC);
  // Hands each key's text, in key order, to Take(Index, Text); Keys' own
  // texts are consumed, and the numbers set to 0 when the keys are no
  // numbers.
  template <class TTake>
  void TakeTexts(TSortKeys& Keys, int ACol, TTake&& Take);
  // Gathers the keys of column ACol over Begin .. End; false when a handler
  // changed the grid (Changed answers that). The cells of the rows that
  // move are noted in Moving on the way, until a handler runs.
  template <class TChanged>
  bool GatherKeys(int ACol, int Begin, int End, TSortKeys& Keys, TMovingCells& Moving, TChanged&& Changed);
  // Opens the groups a row of the grouped area lies in, outermost first.
  void OpenGroupsOf(int ARow);
  // The group text that the group columns at the front give; ACol (when one
  // of them) takes the direction ASC.
  plat::UnicodeString GroupSpec(int ACol, bool ASC) const;

  TCustomVeltGrid& FGrid;
  bool FSortting = false;
  bool FGrouped = false;
  bool FSorted = false;
  bool FSortASC = true;
  bool FShowGroupFooter = true;
  int FGroupHeaderRow = 0;
  int FGroupFooterRow = -1;
};

}  // namespace velt
