#pragma once
// Formula texts that need the grid: shifting the row references of a
// formula.

#include <functional>
#include <string_view>
#include <vector>

#include "platform/system/UString.h"

namespace velt {

class TCustomVeltGrid;

// The text after the leading "=" of a formula cut at the characters of
// Delimiters: each delimiter is a token of its own, the text between two of
// them one more (empty runs give no token). A quoted text ("..." with ""
// inside for a quote) is one token, its delimiters part of it.
std::vector<plat::UnicodeString> FormulaTokens(const plat::UnicodeString& Text, std::u16string_view Delimiters);

// Whether token I of Tokens names a cell as the evaluator reads it: without
// the blanks around it, a cell label (column letters and a row number) that
// is not a function's name, that is, not followed by "(" (LOG10( and ATAN2(
// are calls, not cells).
bool IsReferenceToken(const std::vector<plat::UnicodeString>& Tokens, size_t I);
// The column and label row (counting from 1) of a reference token, read
// without the blanks around it; -1 for what does not parse.
void ParseReferenceToken(const plat::UnicodeString& Token, int& Col, int& LabelRow);
// Token with the label it holds replaced by Label, the blanks around it kept.
plat::UnicodeString RelabelToken(const plat::UnicodeString& Token, const plat::UnicodeString& Label);

// Rewrites a formula text (IsFormulaText) token by token: the text after "="
// is cut at the characters of Delimiters (each kept as it stands), and every
// token that is a cell reference (IsReferenceToken) goes to Relabel with its
// column and its row as the label writes it (counting from 1); Relabel's
// answer replaces the token. Any other text is returned unchanged.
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
