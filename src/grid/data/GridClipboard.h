#pragma once
// The clipboard of the grid: a block of cells goes out as Unicode text
// (TAB between cells, CR LF after every row), as "CSV" (every cell quoted)
// and as "VeltGridFormat" (the cell block and a byte, 1 after a cut); it
// comes back as a block, or as tab-separated text.
//
// A cut clears its cells only when it is pasted, only in the grid that cut,
// and only while the clipboard still holds that cut; pasted anywhere else it
// is a copy. Pasted once, a cut leaves the clipboard empty.

#include <vector>

#include "grid/GridTypes.h"
#include "platform/system/UString.h"

namespace velt {

class TCustomVeltGrid;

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
  // Empties the source of this grid's cut through the text protocol;
  // false when a change handler freed the grid.
  bool ClearCutSource(const TCellArea& Source);
  TCustomVeltGrid& G;
};

}  // namespace velt
