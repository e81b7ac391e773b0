// Formula evaluation of one cell: the formula lists bring the formulas it
// reads up to date, then evaluate it.

#include "grid/CellInfo.h"
#include "grid/VeltGrid.h"
#include "grid/data/FormulaLists.h"

namespace velt {

void TCellInfo::EvaluateFormula() { FOwner->FFormulas->EvaluateCell(*this); }

}  // namespace velt
