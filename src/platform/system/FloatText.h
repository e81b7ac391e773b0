#pragma once
// Internal decimal form of numbers shared by the conversion routines.

#include <string>

#include "platform/system/SysUtils.h"

namespace plat::detail {

// A number as decimal digits: value = 0.Digits x 10^Exponent. Digits carry
// no trailing zeros; an empty Digits is zero.
struct TFloatRec {
  enum SpecialKind { kNone, kNaN, kPosInf, kNegInf };
  int Exponent = 0;
  bool Negative = false;
  std::string Digits;
  SpecialKind Special = kNone;
};

// Rounds |value| to at most `precision` (1..18) significant digits and at most
// `decimals` digits after the point (9999: no limit), halves away from zero.
TFloatRec FloatToDecimal(double value, int precision, int decimals);
TFloatRec CurrToDecimal(Currency value, int decimals);
UnicodeString FormatRec(const TFloatRec& rec, TFloatFormat format, int precision, int digits, const TFormatSettings& fs);

// Parsed decimal text: value = 0.Digits x 10^Exponent (no leading or
// trailing zeros in Digits).
struct TParsedDecimal {
  bool Negative = false;
  std::string Digits;
  long long Exponent = 0;
};
bool ParseDecimal(const UnicodeString& s, WideChar decimalSeparator, TParsedDecimal& out);
bool DecimalToDouble(const TParsedDecimal& d, double& value);
bool DecimalToCurrency(const TParsedDecimal& d, Currency& value);

}  // namespace plat::detail
