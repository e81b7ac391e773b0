#pragma once
// The grid's formula bookkeeping: which cells hold formulas, which formulas
// read each position, and bringing formula values up to date when a cell
// changes, when rows or columns are hidden or shown, inserted or deleted.
//
// A formula is registered under its position with the positions it reads;
// a reverse index gives the formulas that read a position. A change re-
// evaluates exactly the formulas it reaches, each once, after the formulas
// it reads (a topological order found with work lists, so a chain of any
// length costs no stack). A formula not yet evaluated since it was entered
// or since a cycle kept it from a value is "dirty": evaluating a cell first
// brings the dirty formulas it reads up to date. A cycle gives its cells the
// value 0 and raises SCircularReference.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "grid/GridTypes.h"
#include "platform/system/UString.h"

namespace velt {

class TCustomVeltGrid;
class TCellInfo;

class TFormulaLists {
 public:
  explicit TFormulaLists(TCustomVeltGrid& Grid);
  TFormulaLists(const TFormulaLists&) = delete;
  TFormulaLists& operator=(const TFormulaLists&) = delete;

  // The grid's list of formula cells (GetFormulaList): a cell at most once.
  void AddFormulaCell(TCellInfo* Cell);
  void DeleteFormulaCell(TCellInfo* Cell);
  // The positions the formula Text of Cell reads: ranges first (widened to
  // merged areas), then single labels; a name followed by "(" is a
  // function. Nothing for a nil or rich-text cell, a text that is no
  // formula, or a malformed range.
  void GetFormulaCellList(TCellInfo* Cell, const plat::UnicodeString& Text, std::vector<TRowCol>& Refs) const;
  // Registers the formula cell at (Row, Col) with the positions Text reads
  // (again: the old registration goes). Outside the grid nothing happens.
  void AddFormulaCellList(int Row, int Col, const plat::UnicodeString& Text);
  // Drops the registration of the formula at (Row, Col).
  void DeleteFormulaCellList(int Row, int Col);
  // Re-evaluates every formula that reads (Row, Col), directly or through
  // other formulas, each once and after what it reads. Formulas already in
  // the grid's updated list (done in this pass) are left with what they
  // reach. A cycle raises after the rest is done.
  void UpdateFormulaFromCell(int Row, int Col);
  // Every formula once, in dependency order; a formula that fails keeps its
  // registration and the value 0 and is tried again next time.
  void UpdateFormula(bool Force);
  // Rewrites the references of every formula after Count rows (Kind 1) or
  // columns (2) were inserted at Index, or deleted there (3, 4): a single
  // reference to a deleted position becomes #REF!, a range keeps the
  // positions that remain. With Recalculate, the formulas whose references
  // changed, and those reading them, are evaluated again.
  void ResetFormula(int Index, int Count, int Kind, bool Recalculate);
  // The body band between the title rows and the footer rows changed its
  // size: it ended before row OldEnd and now ends before NewEnd. Every
  // reference follows it: title rows stay, body rows stay up to the new
  // last body row, the old last body row becomes the new last one, footer
  // rows move with the footer; the only row of a one-row band becomes the
  // last body row as a range's end or where the reference named the last
  // body row before the band shrank to one row, else the first. Nothing
  // is evaluated.
  void MoveBand(int Title, int OldEnd, int NewEnd);
  // The references of one formula text moved as ResetFormula moves them.
  plat::UnicodeString ShiftReferences(const plat::UnicodeString& Text, int Index, int Count, int Kind) const;
  // The cell model's EvaluateFormula: the dirty formulas the cell reads
  // first, then the cell.
  void EvaluateCell(TCellInfo& Cell);
  // The number of registered formulas that read (Row, Col).
  int DependantCount(int Row, int Col);

 private:
  using TKey = std::uint64_t;
  struct TEntry {
    std::vector<TKey> Refs;  // sorted, each once
    std::uint32_t Gen = 0;
    plat::UnicodeString Text;
    bool Dirty = true;
  };
  struct TEdge {
    TKey Pos;
    std::uint32_t Gen;
  };

  static TKey Key(int Row, int Col) {
    return (static_cast<TKey>(static_cast<std::uint32_t>(Row)) << 32) | static_cast<std::uint32_t>(Col);
  }
  static int RowOf(TKey K) { return static_cast<int>(K >> 32); }
  static int ColOf(TKey K) { return static_cast<int>(K & 0xFFFFFFFFu); }

  void Register(TKey Pos, TCellInfo* Cell, const plat::UnicodeString& Text);
  // Registers every formula of the grid's list afresh (positions moved).
  void ReRegisterAll(const std::vector<TKey>& Changed);
  void Unregister(TKey Pos);
  void Rebuild();
  // The live dependants of Pos (dead edges are dropped on the way).
  const std::vector<TEdge>& Dependants(TKey Pos);
  // The formulas reached from Starts through the reverse index, each once;
  // the starts themselves only when IncludeStarts or when reached again.
  std::vector<TKey> Reach(const std::vector<TKey>& Starts, bool IncludeStarts, bool SkipUpdated);
  // Set in dependency order; what stays out (cycles) goes to Rest.
  std::vector<TKey> Ordered(const std::vector<TKey>& Set, std::vector<TKey>& Rest) const;
  // Evaluates the formulas in order; false when the grid went away or its
  // structure changed under a handler. Cycle members get 0 and stay dirty.
  bool EvaluateInOrder(const std::vector<TKey>& Order, bool MarkUpdated, bool Swallow);
  void ZeroCycle(const std::vector<TKey>& Rest);
  void Propagate(const std::vector<TKey>& Starts, bool IncludeStarts, bool SkipUpdated);
  void SyncWithCells();

  TCustomVeltGrid& G;
  std::unordered_map<TKey, TEntry> FEntries;
  std::unordered_map<TKey, std::vector<TEdge>> FDependants;
  std::unordered_map<TCellInfo*, int> FSlots;
  std::size_t FEdges = 0, FLiveEdges = 0;
  std::uint32_t FGen = 0;
  std::uint64_t FStructure = 0;
  // The references that named the last body row when the band shrank to
  // one row: per formula cell, its text then and the tokens' indexes. A
  // text changed since then names its rows itself. The cells are named by
  // place, footer cells from the band's end (the band's changes make their
  // cell objects anew).
  struct TLastRowRefs {
    plat::UnicodeString Text;
    std::vector<std::size_t> Tokens;
  };
  std::unordered_map<TKey, TLastRowRefs> FLastRowRefs;
};

}  // namespace velt
