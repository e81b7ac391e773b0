#pragma once
// Formula texts that need the grid: shifting the row references of a
// formula.

#include "platform/system/UString.h"

namespace velt {

class TCustomVeltGrid;

// For a formula text (IsFormulaText): every cell label among its tokens
// (cut at ! % & ( ) * + , - / : ^, each delimiter a token of its own) is
// replaced by the label of the same column and the row moved by Delta (the
// grid's GetCellLabel, so a row moved above the first becomes an empty
// text); a token whose column or row does not parse stays. Any other text
// is returned unchanged.
plat::UnicodeString IncFormulaRow(const TCustomVeltGrid* Grid, const plat::UnicodeString& Text, int Delta);

}  // namespace velt
