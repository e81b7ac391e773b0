#pragma once
// The clipboard of the grid: a block of cells goes out as Unicode text
// (TAB between cells, CR LF after every row), as "CSV" (every cell quoted)
// and as "VeltGridFormat" (the cell block and a byte, 1 after a cut); it
// comes back as a block, or as tab-separated text.
//
// A cut clears its cells only when it is pasted, only in the grid that cut,
// and only while the clipboard still holds that cut; pasted anywhere else it
// is a copy. Pasted once, a cut leaves the clipboard empty.

#include <functional>
#include <vector>

#include "grid/GridTypes.h"
#include "platform/db/DataSet.h"
#include "platform/system/UString.h"

namespace velt {

class TCustomVeltGrid;
struct TCellBlock;
struct TCutCells;

// Tab-separated text as lines of fields. Lines end at CR LF, LF or CR and
// fields at TAB. A double quote opens a quoted field only at the start of a
// field and only when a closing quote follows; inside one, TAB and line
// breaks are text and "" is one quote. Any other quote is text (an inch
// mark). A last line without a line break counts when it is not empty, a
// last field after the final TAB when it is not empty.
std::vector<std::vector<plat::UnicodeString>> SplitTabbedText(const plat::UnicodeString& Text);

class TGridClipboard {
 public:
  explicit TGridClipboard(TCustomVeltGrid& Grid) : G(Grid) {}
  void Copy(bool Cut);
  void Paste(bool OnlyText);

 private:
  bool PasteBlock(bool OnlyText);
  void PasteTabbed(const plat::UnicodeString& Text);
  void PasteSingle();
  // Empties the unbound cells of this grid's cut through the text protocol,
  // wherever their rows and columns are now; a cell whose row or column is
  // gone, or whose text changed since the cut, is left. False when a change
  // handler freed the grid.
  bool ClearCutSource(const TCutCells& Cut, const std::function<bool(int, int)>& Lands);
  // A bound cell a paste writes: its place in the block (row by row), the
  // record it showed when the paste began, its field and the text.
  struct TBoundTarget {
    int Index = 0;
    plat::TBookmark Mark;
    plat::UnicodeString Field;
    plat::UnicodeString Text;
  };
  void TargetsOf(const TCellBlock& Block, int Row, int Col, bool SkipHidden, std::vector<int>& Rows,
                 std::vector<int>& Cols);
  std::vector<TBoundTarget> BoundTargets(const TCellBlock& Block, int Row, int Col, bool SkipHidden);
  // Writes each target's record in turn, marking those written; a refused
  // write or a record gone raises and ends the writing.
  void WriteBoundTargets(const std::vector<TBoundTarget>& Targets, std::vector<bool>& Received);
  // A bound source's value pasted onto an unbound cell; false when the
  // position took nothing.
  bool PlacedAsCell(const std::vector<int>& Rows, const std::vector<int>& Cols, int SR, int SC,
                    const plat::UnicodeString& Text);
  TCustomVeltGrid& G;
};

}  // namespace velt
