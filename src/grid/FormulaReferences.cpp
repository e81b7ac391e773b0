// Formula references across structure edits: after rows or columns are
// inserted or deleted, every formula cell's references name the cells they
// named before.

#include "grid/data/FormulaLists.h"
#include "grid/VeltGrid.h"

namespace velt {

using plat::UnicodeString;

// Rewrites every formula's references after Count rows (Kind 1) or
// columns (2) were inserted at Index, or deleted there (3, 4), as
// TFormulaLists::ResetFormula says; with Clamp the data-aware body band
// that ended before row Index now ends Count rows later (MoveBand there).
void TCustomVeltGrid::ResetFormula(int Index, int Count, int Kind, bool Clamp, bool Recalculate) {
  if (!Clamp) {
    FFormulas->ResetFormula(Index, Count, Kind, Recalculate);
    return;
  }
  FFormulas->MoveBand(FTitleRows, Index, Index + Count);
  if (Recalculate) UpdateFormula(false);
}

}  // namespace velt
