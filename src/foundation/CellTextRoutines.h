#pragma once
// Small text routines of the grid unit that the formula machinery and the
// cell display share: replace-all, case-insensitive search, character-set
// search, number and cell-label tests, splitting, and the formula-text tests.
// Positions are 1-based, 0 meaning "not found", as in the rest of the unit.

#include <string_view>

#include "platform/classes/Strings.h"
#include "platform/system/UString.h"

namespace velt {

// Every occurrence of Old in S, found left to right without overlap and
// case-sensitively, replaced by New. An empty Old changes nothing.
plat::UnicodeString ReplaceStr(const plat::UnicodeString& S, const plat::UnicodeString& Old,
                               const plat::UnicodeString& New);

// A copy of S upper-cased by the Unicode case mapping.
plat::UnicodeString UpperCaseWide(const plat::UnicodeString& S);

// The position of Sub in S at or after From, ignoring letter case; 0 when
// absent (or when Sub is empty).
int PosFromNoCase(const plat::UnicodeString& Sub, const plat::UnicodeString& S, int From);

// A set of single-byte characters, given as the characters it holds.
using TAnsiCharSet = std::string_view;

// The first position at or after From (below 1 counts as 1) whose character
// is one of Chars; 0 when S is empty, From lies beyond S or none matches.
// Characters outside the single-byte range never match.
int FindCharOf(const plat::UnicodeString& S, TAnsiCharSet Chars, int From);
// The last position at or before From (scanning down to 1) whose character
// is one of Chars; 0 likewise. A From beyond S starts at its end.
int FindLastCharOf(const plat::UnicodeString& S, TAnsiCharSet Chars, int From);

// True for a non-empty text of digits, "+", "-" and ".", where a sign may
// only be the first character and never the last, with at most one ".":
// "5." and "." are numbers, "-" and "1-2" are not.
bool IsNumber(const plat::AnsiString& S);

// True when S starts with a letter A-Z or a-z, holds only letters and
// digits and ends with a digit ("A1", "AB12", "A1B2").
bool IsCellLabel(const plat::AnsiString& S);

// Clears List, then adds every piece of S between occurrences of Sep (empty
// pieces included) and the tail after the last Sep when it is not empty. An
// empty S adds nothing; an empty Sep adds S whole.
void ParseString(const plat::UnicodeString& S, const plat::UnicodeString& Sep, plat::TStrings* List);

// True when S has at least two characters, begins with "=" and does not
// begin with "==".
bool IsFormulaText(const plat::UnicodeString& S);

// The display form of a cell text: a text that begins with one or more
// apostrophes directly followed by "=" loses the last apostrophe before the
// "=" (an apostrophe shields a formula; two show one). Anything else is
// returned unchanged.
plat::UnicodeString ConvertCellText(const plat::UnicodeString& S);

}  // namespace velt
