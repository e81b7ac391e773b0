#pragma once
// Formula texts that need the grid: shifting the row references of a
// formula.

#include <functional>
#include <string_view>

#include "platform/system/UString.h"

namespace velt {

class TCustomVeltGrid;

// Rewrites a formula text (IsFormulaText) token by token: the text after "="
// is cut at the characters of Delimiters (each kept as it stands), and every
// token that is a cell label goes to Relabel with its column and its row as
// the label writes it (counting from 1); Relabel's answer replaces the token.
// Any other text is returned unchanged.
using TRelabel = std::function<plat::UnicodeString(int Col, int LabelRow, const plat::UnicodeString& Token)>;
plat::UnicodeString RewriteFormulaLabels(const plat::UnicodeString& Text, std::u16string_view Delimiters,
                                         const TRelabel& Relabel);

// For a formula text (IsFormulaText): every cell label among its tokens
// (cut at ! % & ( ) * + , - / : ^, each delimiter a token of its own) is
// replaced by the label of the same column and the row moved by Delta (the
// grid's GetCellLabel, so a row moved above the first becomes an empty
// text); a token whose column or row does not parse stays. Any other text
// is returned unchanged.
plat::UnicodeString IncFormulaRow(const TCustomVeltGrid* Grid, const plat::UnicodeString& Text, int Delta);

}  // namespace velt
