#pragma once
// The display-text formatter: turns a cell's stored text into the text the
// grid shows, by value type, digits, thousands separators and trimmed zeros,
// and back again for editing. No window and no grid: the grid resolves the
// attributes (application override, cell, column) and hands them over.
//
// Numbers use the process-wide format settings (FormatSettings): their
// decimal separator and thousands separator both in and out.

#include "foundation/CellTypes.h"
#include "platform/system/UString.h"

namespace velt {

struct TDisplayFormat {
  TValueType ValueType = vtString;
  bool ThousandSeparators = false;
  // Decimals of the number types; values outside 0..18 are taken as the
  // nearest end of that range.
  int Digits = 2;
  // Trailing zeros after the decimal separator are removed (and the
  // separator when nothing remains after it).
  bool TrimZero = false;
};

// The display form of Text:
//  - vtChineseLongCurr and vtChineseShortCurr: the amount in Chinese words
//    (long and short forms), 0 when Text is not a number;
//  - vtChineseDate: the date in Chinese number words ("二○○九年五月二十一日");
//    a text that is not a date is shown as it is;
//  - with thousands separators: vtWord and vtInteger/vtNegInt show the whole
//    number (rounded halves away from zero) with separators; the float
//    types and vtCurrency show Digits decimals; vtPercent shows the value
//    times 100 with Digits - 2 decimals and "%";
//  - without: the float types, vtCurrency and vtPercent show fixed decimals
//    without separators; every other type is unchanged.
// A number type whose text is not a number shows 0. vtChineseCurrency and
// vtString texts, and empty texts, are unchanged.
plat::UnicodeString FormatDisplayText(const plat::UnicodeString& Text, const TDisplayFormat& Format);

// The date of Text (short date format) in Chinese number words; Text itself
// when it is not a date.
plat::UnicodeString ChineseDateText(const plat::UnicodeString& Text);

// Removes trailing zeros after the decimal separator (and the separator
// itself when no digit remains); a text without separator is unchanged.
plat::UnicodeString TrimDecimalZeros(const plat::UnicodeString& Text);

// Removes every thousands separator of the format settings.
plat::UnicodeString RemoveThousandSeparators(const plat::UnicodeString& Text);

// Cuts a number text after Digits decimals (no rounding); with Digits 0 or
// less the decimal separator goes too. Texts with no more decimals than
// that are unchanged.
plat::UnicodeString CutDecimals(const plat::UnicodeString& Text, int Digits);

// Text with every character replaced by PasswordChar (unchanged for #0).
plat::UnicodeString PasswordText(char PasswordChar, const plat::UnicodeString& Text);

}  // namespace velt
