// Number <-> text conversions for floating point and currency values, and
// the FormatFloat picture language.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/RTLConsts.h"
#include "platform/system/FloatText.h"
#include "platform/system/SysUtils.h"

namespace plat {
namespace detail {

namespace {

// Rounds the digit string to n digits, halves up on the magnitude (the
// rounding of the runtime library's decimal conversion). `all` must hold at
// least n + 1 digits.
void RoundDigits(TFloatRec& rec, const std::string& all, int n) {
  // The last kept place lies more than one position above the first digit, so the value is below a
  // tenth of that unit and becomes zero. The reset clears Negative too, which is why the callers
  // save the sign beforehand.
  if (n < 0) {
    rec = TFloatRec{};
    return;
  }
  // The first dropped digit is the leading one: 0.006 at two decimals has Digits "6" and Exponent
  // -2, so n is 0. The 6 rounds up to "1" with Exponent -1, which is 0.01; 0.004 becomes zero.
  if (n == 0) {
    if (all[0] >= '5') {
      rec.Digits = "1";
      rec.Exponent += 1;
    } else {
      rec = TFloatRec{};
    }
    return;
  }
  std::string keep = all.substr(0, static_cast<std::size_t>(n));
  // The carry runs leftwards through nines: "999" followed by a 6 turns into "000" and leaves i at
  // -1.
  if (static_cast<std::size_t>(n) < all.size() && all[static_cast<std::size_t>(n)] >= '5') {
    int i = n - 1;
    while (i >= 0) {
      if (keep[static_cast<std::size_t>(i)] == '9') {
        keep[static_cast<std::size_t>(i)] = '0';
        --i;
      } else {
        ++keep[static_cast<std::size_t>(i)];
        break;
      }
    }
    // Every kept digit was a nine. The new leading 1 replaces one of the zeros, and the raised
    // exponent keeps the scale: 9.996 at two decimals goes from "999" with Exponent 1 to "100"
    // with Exponent 2, which is 10.
    if (i < 0) {
      keep.insert(keep.begin(), '1');
      keep.pop_back();
      rec.Exponent += 1;
    }
  }
  while (!keep.empty() && keep.back() == '0') keep.pop_back();
  rec.Digits = keep;
  // Zero has a single form, with empty Digits, Exponent 0 and no sign, so later steps need to test
  // only Digits.
  if (rec.Digits.empty()) rec = TFloatRec{};
}

}  // namespace

// Prints the magnitude with far more digits than can be asked for, then rounds that decimal
// string. Working from the exact binary value matters: 1.005 is stored slightly below 1.005, so
// two decimals give 1, while 2.5 is exact and gives 3 at zero decimals.
TFloatRec FloatToDecimal(double value, int precision, int decimals) {
  TFloatRec rec;
  if (std::isnan(value)) {
    rec.Special = TFloatRec::kNaN;
    return rec;
  }
  if (std::isinf(value)) {
    rec.Special = value < 0 ? TFloatRec::kNegInf : TFloatRec::kPosInf;
    rec.Negative = value < 0;
    return rec;
  }
  // Negative zero also returns here and loses its sign.
  if (value == 0) return rec;
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  char buf[80];
  // 40 significant digits of the exact binary value.
  std::snprintf(buf, sizeof buf, "%.39e", std::fabs(value));
  // The buffer holds "d.ddd...e+xx": the first digit is taken alone, and buf + 2 skips the point.
  std::string all;
  all.push_back(buf[0]);
  const char* p = buf + 2;
  while (*p >= '0' && *p <= '9') all.push_back(*p++);
  const int x = std::atoi(p + 1);  // after 'e'
  rec.Negative = value < 0;
  // The printed form has one digit before the point, the record has none, hence the extra one:
  // 123.45 prints as 1.2345e+02 and gets Exponent 3.
  rec.Exponent = x + 1;
  long long n = precision;
  // Exponent counts the digits before the point, so adding the decimals gives the digits to keep.
  // With 123.45 and one decimal this is 3 + 1 = 4, if the precision allows it. The sum can be zero
  // or negative for small values, which RoundDigits handles.
  if (decimals < 9999) n = std::min<long long>(n, static_cast<long long>(rec.Exponent) + decimals);
  const bool neg = rec.Negative;
  RoundDigits(rec, all, static_cast<int>(n));
  // A negative value that rounded to nothing must not show a minus sign.
  rec.Negative = neg && !rec.Digits.empty();
  return rec;
}

// Works on the integer behind the currency value, which counts ten-thousandths, so no binary
// fraction takes part in the rounding.
TFloatRec CurrToDecimal(Currency value, int decimals) {
  TFloatRec rec;
  const std::int64_t raw = value.GetRaw();
  if (raw == 0) return rec;
  // The subtraction is done unsigned because the lowest Int64 has no positive counterpart in the
  // signed type.
  const UInt64 mag = raw < 0 ? static_cast<UInt64>(0) - static_cast<UInt64>(raw) : static_cast<UInt64>(raw);
  std::string all = std::to_string(mag);
  rec.Negative = raw < 0;
  // The last four digits of the raw integer are decimals: 123.45 is raw 1234500, seven digits, so
  // Exponent is 3. Raw 5, which is 0.0005, gives -3.
  rec.Exponent = static_cast<int>(all.size()) - 4;
  // The extra zero gives RoundDigits the digit after the last kept one when all four decimals are
  // wanted.
  all.push_back('0');
  if (decimals < 0) decimals = 0;
  // Asking for more than four decimals keeps no more digits than exist; FractionPart pads the text
  // later. Raw 50 (0.005) at two decimals gives n = -2 + 2 = 0 and rounds up to 0.01.
  const int n = std::min<int>(static_cast<int>(all.size()), rec.Exponent + std::min(decimals, 4));
  const bool neg = rec.Negative;
  RoundDigits(rec, all, n);
  rec.Negative = neg && !rec.Digits.empty();
  return rec;
}

namespace {

// Widens byte by byte, so the input must be pure ASCII, as the digit strings here are.
UnicodeString Ascii(const std::string& s) { return UnicodeString(s.begin(), s.end()); }

// Integer digits of a fixed rendering ("0" when there are none).
std::string IntegerPart(const TFloatRec& rec) {
  if (rec.Exponent <= 0 || rec.Digits.empty()) return "0";
  std::string s = rec.Digits.substr(0, std::min<std::size_t>(rec.Digits.size(), static_cast<std::size_t>(rec.Exponent)));
  // Digits carries no trailing zeros, so they are put back up to the point: "12" with Exponent 4
  // becomes "1200".
  s.append(static_cast<std::size_t>(rec.Exponent) - s.size(), '0');
  return s;
}

// Fraction digits, exactly `decimals` long.
std::string FractionPart(const TFloatRec& rec, int decimals) {
  std::string f;
  if (!rec.Digits.empty()) {
    // A negative Exponent stands for zeros between the point and the first digit: "5" with
    // Exponent -2 and four decimals gives "005", padded below to "0050".
    if (rec.Exponent < 0) f.append(static_cast<std::size_t>(-rec.Exponent), '0');
    if (rec.Exponent < static_cast<int>(rec.Digits.size()))
      f += rec.Digits.substr(static_cast<std::size_t>(std::max(rec.Exponent, 0)));
  }
  // Surplus digits are cut, not rounded, so the record must already have been rounded to this
  // number of decimals.
  if (static_cast<int>(f.size()) > decimals) f.resize(static_cast<std::size_t>(decimals));
  f.append(static_cast<std::size_t>(decimals) - f.size(), '0');
  return f;
}

// A separator follows a digit when the number of digits still to come is a nonzero multiple of
// three: in "1234567" after the 1 (six left) and after the 4 (three left). A separator of 0 turns
// grouping off.
UnicodeString WithThousands(const std::string& intPart, WideChar sep) {
  UnicodeString out;
  const std::size_t n = intPart.size();
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(static_cast<char16_t>(intPart[i]));
    const std::size_t left = n - i - 1;
    if (left > 0 && left % 3 == 0 && sep != 0) out.push_back(sep);
  }
  return out;
}

// The minus is always written, the plus on request, and the zero padding counts digits without the
// sign: 5 with a plus and three digits gives "+005".
UnicodeString ExponentText(int e, bool plusSign, int minDigits) {
  UnicodeString s;
  if (e < 0)
    s.push_back(u'-');
  else if (plusSign)
    s.push_back(u'+');
  std::string d = std::to_string(e < 0 ? -e : e);
  if (static_cast<int>(d.size()) < minDigits) d.insert(0, static_cast<std::size_t>(minDigits) - d.size(), '0');
  return s + Ascii(d);
}

UnicodeString GeneralFromRec(const TFloatRec& rec, int precision, int expDigits, const TFormatSettings& fs) {
  if (rec.Digits.empty()) return u"0";
  UnicodeString out;
  if (rec.Negative) out.push_back(u'-');
  // Plain notation is kept while the integer digits fit the precision and the value is at least
  // 0.0001. That value has Exponent -3 and stays plain; 0.00001 has -4 and becomes "1E-5".
  if (rec.Exponent > precision || rec.Exponent < -3) {
    out.push_back(static_cast<char16_t>(rec.Digits[0]));
    if (rec.Digits.size() > 1) {
      out.push_back(fs.DecimalSeparator);
      out += Ascii(rec.Digits.substr(1));
    }
    out.push_back(u'E');
    out += ExponentText(rec.Exponent - 1, false, std::min(std::max(expDigits, 0), 4));
    return out;
  }
  out += Ascii(IntegerPart(rec));
  // The digits left after the integer part: "12345" with Exponent 3 has two, giving 123.45. A
  // result of zero or less means a whole number, and then no separator is written.
  const int fracLen = static_cast<int>(rec.Digits.size()) - rec.Exponent;
  if (fracLen > 0) {
    out.push_back(fs.DecimalSeparator);
    out += Ascii(FractionPart(rec, fracLen));
  }
  return out;
}

// Expects the number without a sign, since the chosen pattern places the minus or the parentheses
// itself. Values outside the listed cases take the default: symbol first for positive amounts, and
// for negative ones symbol, minus, number, which is also pattern 2.
UnicodeString CurrencyPattern(const UnicodeString& number, bool negative, const TFormatSettings& fs) {
  const UnicodeString& c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 1: return number + c;
      case 2: return c + u" " + number;
      case 3: return number + u" " + c;
      default: return c + number;
    }
  }
  switch (fs.NegCurrFormat) {
    case 0: return u"(" + c + number + u")";
    case 1: return u"-" + c + number;
    case 3: return c + number + u"-";
    case 4: return u"(" + number + c + u")";
    case 5: return u"-" + number + c;
    case 6: return number + u"-" + c;
    case 7: return number + c + u"-";
    case 8: return u"-" + number + u" " + c;
    case 9: return u"-" + c + u" " + number;
    case 10: return number + u" " + c + u"-";
    case 11: return c + u" " + number + u"-";
    case 12: return c + u" -" + number;
    case 13: return number + u"- " + c;
    case 14: return u"(" + c + u" " + number + u")";
    case 15: return u"(" + number + u" " + c + u")";
    default: return c + u"-" + number;
  }
}

}  // namespace

UnicodeString FormatRec(const TFloatRec& rec, TFloatFormat format, int precision, int digits, const TFormatSettings& fs) {
  // Must come first: the special values leave Digits empty and would otherwise be written as zero.
  switch (rec.Special) {
    case TFloatRec::kNaN: return u"NAN";
    case TFloatRec::kPosInf: return u"INF";
    case TFloatRec::kNegInf: return u"-INF";
    default: break;
  }
  switch (format) {
    case ffGeneral:
      return GeneralFromRec(rec, precision, digits, fs);
    case ffExponent: {
      UnicodeString out;
      if (rec.Negative) out.push_back(u'-');
      std::string m = rec.Digits;
      // The padding also serves zero, whose Digits is empty: with a precision of at least 1 it
      // guarantees that m[0] below exists.
      if (static_cast<int>(m.size()) < precision) m.append(static_cast<std::size_t>(precision - static_cast<int>(m.size())), '0');
      out.push_back(static_cast<char16_t>(m[0]));
      if (m.size() > 1) {
        out.push_back(fs.DecimalSeparator);
        out += Ascii(m.substr(1));
      }
      out.push_back(u'E');
      // Zero has Exponent 0, and subtracting one would print an exponent of -1, so it is set to 0
      // here.
      out += ExponentText(rec.Digits.empty() ? 0 : rec.Exponent - 1, true, std::min(std::max(digits, 0), 4));
      return out;
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      // More integer digits than the precision covers would be filled with invented zeros, so the
      // general form takes over, without grouping or currency symbol: 1E20 as ffFixed with
      // precision 15 gives "1E20".
      if (rec.Exponent > precision) return GeneralFromRec(rec, precision, 0, fs);
      const std::string ip = IntegerPart(rec);
      UnicodeString number = format == ffFixed ? Ascii(ip) : WithThousands(ip, fs.ThousandSeparator);
      if (digits > 0) {
        number.push_back(fs.DecimalSeparator);
        number += Ascii(FractionPart(rec, digits));
      }
      // The sign goes to the pattern here; adding the minus below as well would write it twice.
      if (format == ffCurrency) return CurrencyPattern(number, rec.Negative, fs);
      return rec.Negative ? u"-" + number : number;
    }
  }
  return u"";
}

// ---------------------------------------------------------------------------
// Parsing

bool ParseDecimal(const UnicodeString& s, WideChar decimalSeparator, TParsedDecimal& out) {
  // Clears whatever the caller passed in. On a false return the record may be half filled and must
  // not be used.
  out = TParsedDecimal{};
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n && s[i] <= u' ') ++i;
  if (i < n && (s[i] == u'+' || s[i] == u'-')) {
    out.Negative = s[i] == u'-';
    ++i;
  }
  int digitCount = 0;
  long long pointPos = 0;  // digits before the decimal point, leading zeros excluded
  bool sawPoint = false;
  for (; i < n; ++i) {
    const char16_t c = s[i];
    if (c >= u'0' && c <= u'9') {
      ++digitCount;
      if (out.Digits.empty() && c == u'0') {
        // In "0.0012" the zero before the point is skipped, and the two after it bring pointPos to
        // -2. With Digits "12" that reads 0.12 x 10^-2.
        if (sawPoint) --pointPos;  // a leading zero after the point shifts the scale
        continue;
      }
      // Caps the memory a very long number can take. Later fraction digits are dropped, while
      // later integer digits still move the point.
      if (out.Digits.size() < 800) {
        out.Digits.push_back(static_cast<char>(c));
        if (!sawPoint) ++pointPos;
      } else if (!sawPoint) {
        ++pointPos;  // digits beyond what can matter still count for the scale
      }
    } else if (c == decimalSeparator && !sawPoint) {
      sawPoint = true;
    } else {
      // A second decimal separator, a thousands separator or any other character ends the number
      // here; the check for leftover text at the end then rejects it.
      break;
    }
  }
  // Skipped leading zeros were counted too, so "0" passes while an empty text, a lone sign or a
  // lone separator fails.
  if (digitCount == 0) return false;
  long long exp = 0;
  if (i < n && (s[i] == u'E' || s[i] == u'e')) {
    ++i;
    bool negExp = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
      negExp = s[i] == u'-';
      ++i;
    }
    int expDigits = 0;
    for (; i < n && s[i] >= u'0' && s[i] <= u'9'; ++i) {
      ++expDigits;
      // The exponent stops growing once it has reached a million, so a long run of exponent digits
      // cannot overflow it. The remaining digits are still consumed.
      if (exp < 1000000) exp = exp * 10 + (s[i] - u'0');
    }
    if (expDigits == 0) return false;
    if (negExp) exp = -exp;
  }
  while (i < n && s[i] <= u' ') ++i;
  if (i != n) return false;
  while (!out.Digits.empty() && out.Digits.back() == '0') out.Digits.pop_back();
  // The written exponent shifts the point: "1.5E3" has pointPos 1 and exp 3, so the result is 0.15
  // x 10^4 = 1500. For zero this number means nothing, and the converters test Digits first.
  out.Exponent = pointPos + exp;
  return true;
}

bool DecimalToDouble(const TParsedDecimal& d, double& value) {
  if (d.Digits.empty()) {
    value = d.Negative ? -0.0 : 0.0;
    return true;
  }
  // The first digit is nonzero, so such a value is at least 10^400, far above the largest double.
  // The matching test below turns values under 10^-400 into a zero that keeps the sign.
  if (d.Exponent > 400) return false;
  if (d.Exponent < -400) {
    value = d.Negative ? -0.0 : 0.0;
    return true;
  }
  // Writes the digits as a whole number with an adjusted exponent: "15" with Exponent 4 becomes
  // "15e2". No decimal point appears, so the caller's separator plays no part.
  std::string text = d.Digits + "e" + std::to_string(d.Exponent - static_cast<long long>(d.Digits.size()));
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars reports overflow and underflow with the same code and leaves v untouched, so the
  // sign of the exponent tells them apart.
  if (r.ec == std::errc::result_out_of_range) {
    if (d.Exponent > 0) return false;
    v = 0;  // underflow: the nearest double is zero
  } else if (r.ec != std::errc()) {
    return false;
  }
  if (std::isinf(v)) return false;
  value = d.Negative ? -v : v;
  return true;
}

// Builds the integer of ten-thousandths straight from the decimal digits, without passing through
// a double. The value is assigned only on success.
bool DecimalToCurrency(const TParsedDecimal& d, Currency& value) {
  if (d.Digits.empty()) {
    value = Currency();
    return true;
  }
  const long long k = d.Exponent + 4;  // digits of the scaled integer
  // Twenty digits with a nonzero first one exceed Int64. The test also bounds the loop below.
  if (k > 19) return false;
  unsigned __int128 whole = 0;
  for (long long j = 0; j < k; ++j) {
    // Places beyond the stored digits are zeros: "12345" with k = 7 gives 1234500. A negative k
    // skips the loop and leaves 0.
    const int digit = j < static_cast<long long>(d.Digits.size()) ? d.Digits[static_cast<std::size_t>(j)] - '0' : 0;
    whole = whole * 10 + static_cast<unsigned>(digit);
  }
  // Rounding by the rest of the digits: halves to even.
  int first = 0;
  bool restNonZero = false;
  if (k >= 0) {
    if (k < static_cast<long long>(d.Digits.size())) {
      first = d.Digits[static_cast<std::size_t>(k)] - '0';
      restNonZero = static_cast<std::size_t>(k) + 1 < d.Digits.size();  // no trailing zeros are kept
    }
  } else {
    // With k negative the value is below a tenth of the smallest currency unit, so it can never
    // round up.
    first = 0;
    restNonZero = true;
  }
  // 0.12345 leaves 1234 and an exact half; 1234 is even and stays. 0.12355 leaves 1235, which is
  // odd and becomes 1236. Any further digit after the 5 makes it more than a half and rounds up.
  if (first > 5 || (first == 5 && (restNonZero || (whole & 1))))
    whole += 1;
  // The negative range reaches one unit further than the positive one. The check follows the
  // rounding, since rounding up can cross the limit.
  const unsigned __int128 limit = d.Negative ? static_cast<unsigned __int128>(INT64_MAX) + 1 : static_cast<unsigned __int128>(INT64_MAX);
  if (whole > limit) return false;
  const std::int64_t raw = d.Negative ? static_cast<std::int64_t>(-static_cast<__int128>(whole)) : static_cast<std::int64_t>(whole);
  value = Currency::FromRaw(raw);
  return true;
}

}  // namespace detail

using namespace detail;

// ---------------------------------------------------------------------------
// Public conversions

UnicodeString FloatToStr(double value) { return FloatToStr(value, FormatSettings); }
// Fifteen digits hide the binary representation error, so the sum of 0.1 and 0.2 prints as "0.3".
// Reading the text back may therefore give a slightly different double.
UnicodeString FloatToStr(double value, const TFormatSettings& fs) { return FloatToStrF(value, ffGeneral, 15, 0, fs); }

UnicodeString FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  return FloatToStrF(value, format, precision, digits, FormatSettings);
}

UnicodeString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs) {
  precision = std::min(std::max(precision, 1), 18);
  // In these two formats `digits` is the minimum width of the exponent, not a number of decimals,
  // so it must not limit the rounding.
  if (format == ffGeneral || format == ffExponent) return FormatRec(FloatToDecimal(value, precision, 9999), format, precision, digits, fs);
  digits = std::min(std::max(digits, 0), 18);
  return FormatRec(FloatToDecimal(value, precision, digits), format, precision, digits, fs);
}

UnicodeString CurrToStr(Currency value) { return CurrToStr(value, FormatSettings); }
UnicodeString CurrToStr(Currency value, const TFormatSettings& fs) { return CurrToStrF(value, ffGeneral, 0, fs); }

UnicodeString CurrToStrF(Currency value, TFloatFormat format, int digits) {
  return CurrToStrF(value, format, digits, FormatSettings);
}

UnicodeString CurrToStrF(Currency value, TFloatFormat format, int digits, const TFormatSettings& fs) {
  // Four decimals keep the value whole, and precision 19 exceeds the integer digits a currency can
  // have. With 0.0001 as the smallest step, this form never switches to an exponent.
  if (format == ffGeneral) return FormatRec(CurrToDecimal(value, 4), ffGeneral, 19, digits, fs);
  if (format == ffExponent) return FloatToStrF(value.ToDouble(), ffExponent, 15, digits, fs);
  digits = std::min(std::max(digits, 0), 18);
  // The clamp allows up to 18 decimals, of which the currency supplies four; FormatRec fills the
  // others with zeros.
  TFloatRec rec = CurrToDecimal(value, digits);
  return FormatRec(rec, format, 19, digits, fs);
}

namespace {
[[noreturn]] void InvalidFloat(const UnicodeString& s) {
  throw EConvertError(Format(SInvalidFloat, {s}));
}
}  // namespace

bool TryStrToFloat(const UnicodeString& s, double& value) { return TryStrToFloat(s, value, FormatSettings); }
bool TryStrToFloat(const UnicodeString& s, double& value, const TFormatSettings& fs) {
  TParsedDecimal d;
  double v;
  // The conversion goes into a local, so the caller's variable keeps its old value when the text
  // is malformed or out of range.
  if (!ParseDecimal(s, fs.DecimalSeparator, d) || !DecimalToDouble(d, v)) return false;
  value = v;
  return true;
}

double StrToFloat(const UnicodeString& s) { return StrToFloat(s, FormatSettings); }
double StrToFloat(const UnicodeString& s, const TFormatSettings& fs) {
  double v;
  if (!TryStrToFloat(s, v, fs)) InvalidFloat(s);
  return v;
}

double StrToFloatDef(const UnicodeString& s, double def) { return StrToFloatDef(s, def, FormatSettings); }
double StrToFloatDef(const UnicodeString& s, double def, const TFormatSettings& fs) {
  double v;
  return TryStrToFloat(s, v, fs) ? v : def;
}

bool TryStrToCurr(const UnicodeString& s, Currency& value) { return TryStrToCurr(s, value, FormatSettings); }
bool TryStrToCurr(const UnicodeString& s, Currency& value, const TFormatSettings& fs) {
  TParsedDecimal d;
  Currency c;
  if (!ParseDecimal(s, fs.DecimalSeparator, d) || !DecimalToCurrency(d, c)) return false;
  value = c;
  return true;
}

Currency StrToCurr(const UnicodeString& s) { return StrToCurr(s, FormatSettings); }
Currency StrToCurr(const UnicodeString& s, const TFormatSettings& fs) {
  Currency c;
  if (!TryStrToCurr(s, c, fs)) InvalidFloat(s);
  return c;
}

// Has no settings parameter, so it reads the decimal separator from the process-wide
// FormatSettings.
Currency StrToCurrDef(const UnicodeString& s, Currency def) {
  Currency c;
  return TryStrToCurr(s, c) ? c : def;
}

// ---------------------------------------------------------------------------
// FormatFloat

namespace {

// What a section asks for, gathered before any output because the digits must be rounded and
// padded first. For "#,##0.00" it holds intPh 4, firstZeroInt 3, fracPh 2, lastZeroFrac 2 and
// thousands set.
struct PictureInfo {
  int intPh = 0;
  int fracPh = 0;
  int firstZeroInt = -1;
  int lastZeroFrac = 0;  // index + 1 of the last "0" after the point
  bool thousands = false;
  bool scientific = false;
  int placeholders() const { return intPh + fracPh; }
};

// An E without a sign directly after it is ordinary text.
bool IsSciMarker(const UnicodeString& sec, std::size_t i) {
  return (sec[i] == u'E' || sec[i] == u'e') && i + 1 < sec.size() && (sec[i + 1] == u'+' || sec[i + 1] == u'-');
}

// Skips quoted text and stops at an exponent marker just as RenderSection does. The two scans must
// agree, or the digits prepared from these counts would not match the placeholders met while
// writing.
PictureInfo AnalysePicture(const UnicodeString& sec) {
  PictureInfo p;
  bool point = false;
  for (std::size_t i = 0; i < sec.size(); ++i) {
    const char16_t c = sec[i];
    if (c == u'"' || c == u'\'') {
      const std::size_t close = sec.find(c, i + 1);
      if (close == UnicodeString::npos) break;
      i = close;
    } else if (c == u'0' || c == u'#') {
      if (!point) {
        if (c == u'0' && p.firstZeroInt < 0) p.firstZeroInt = p.intPh;
        ++p.intPh;
      } else {
        ++p.fracPh;
        if (c == u'0') p.lastZeroFrac = p.fracPh;
      }
    } else if (c == u'.') {
      point = true;
    } else if (c == u',') {
      p.thousands = true;
    } else if (IsSciMarker(sec, i)) {
      p.scientific = true;
      break;  // the placeholders after the marker are the exponent's
    }
  }
  return p;
}

// Renders one section for a non-negative value. `zero` tells whether the
// value rounded to zero under this section's picture.
UnicodeString RenderSection(const UnicodeString& sec, double value, const TFormatSettings& fs, bool& zero, bool& fallback) {
  const PictureInfo p = AnalysePicture(sec);
  std::string I, F;
  int expValue = 0;
  zero = false;
  fallback = false;
  if (!p.scientific) {
    const TFloatRec rec = FloatToDecimal(value, 18, p.fracPh);
    // Such a value has more integer digits than the 18 that were rounded, so the caller writes it
    // with FloatToStr instead.
    if (rec.Exponent > 18) {
      fallback = true;
      return u"";
    }
    zero = rec.Digits.empty();
    // Below 1 the integer text stays empty, so "#.##" writes 0.5 as ".5"; a "0" placeholder brings
    // the zero back through minInt.
    if (rec.Exponent > 0 && !rec.Digits.empty()) I = IntegerPart(rec);
    // The first "0" makes itself and every later integer placeholder mandatory: "0##" has three,
    // so 7 becomes "007".
    const int minInt = p.firstZeroInt >= 0 ? p.intPh - p.firstZeroInt : 0;
    if (static_cast<int>(I.size()) < minInt) I.insert(0, static_cast<std::size_t>(minInt) - I.size(), '0');
    F = FractionPart(rec, p.fracPh);
    while (static_cast<int>(F.size()) > p.lastZeroFrac && F.back() == '0') F.pop_back();
  } else {
    const int prec = std::max(p.placeholders(), 1);
    const TFloatRec rec = FloatToDecimal(value, prec, 9999);
    zero = rec.Digits.empty();
    // The integer placeholders take the leading digits and the exponent makes up the rest: 12345
    // under "0.00E+00" keeps "123", has Exponent 5 and one integer placeholder, and gives
    // 1.23E+04.
    expValue = zero ? 0 : rec.Exponent - p.intPh;
    std::string all = rec.Digits;
    if (static_cast<int>(all.size()) < prec) all.append(static_cast<std::size_t>(prec) - all.size(), '0');
    I = all.substr(0, static_cast<std::size_t>(p.intPh));
    F = all.substr(static_cast<std::size_t>(p.intPh), static_cast<std::size_t>(p.fracPh));
    while (static_cast<int>(F.size()) > p.lastZeroFrac && F.back() == '0') F.pop_back();
  }

  UnicodeString out;
  bool intDone = false;
  int intIndex = 0;
  int fracIndex = 0;
  bool point = false;
  // Positive when the value has more integer digits than the picture has places, negative when it
  // has fewer.
  const int extra = static_cast<int>(I.size()) - p.intPh;
  auto putIntChar = [&](std::size_t j) {
    out.push_back(static_cast<char16_t>(I[j]));
    const std::size_t left = I.size() - j - 1;
    if (p.thousands && !p.scientific && left > 0 && left % 3 == 0) out.push_back(fs.ThousandSeparator);
  };
  auto flushInt = [&]() {
    // Integer digits that no placeholder took (a picture without integer
    // placeholders still shows the whole part of the value).
    if (intDone) return;
    intDone = true;
    if (p.intPh == 0)
      for (std::size_t j = 0; j < I.size(); ++j) putIntChar(j);
  };
  for (std::size_t i = 0; i < sec.size(); ++i) {
    const char16_t c = sec[i];
    if (c == u'"' || c == u'\'') {
      const std::size_t close = sec.find(c, i + 1);
      if (close == UnicodeString::npos) {
        out += sec.substr(i + 1);
        break;
      }
      out += sec.substr(i + 1, close - i - 1);
      i = close;
    } else if ((c == u'0' || c == u'#') && !point) {
      const int j = intIndex + extra;
      // The first placeholder also writes all surplus digits: 1234 under "#0" has extra 2, so "#"
      // writes 123 and "0" writes 4. With too few digits j is negative and the leading
      // placeholders write nothing.
      if (intIndex == 0 && extra > 0) {
        for (int k = 0; k <= extra; ++k) putIntChar(static_cast<std::size_t>(k));
      } else if (j >= 0) {
        putIntChar(static_cast<std::size_t>(j));
      }
      ++intIndex;
      if (intIndex == p.intPh) intDone = true;
    } else if (c == u'0' || c == u'#') {
      if (fracIndex < static_cast<int>(F.size())) out.push_back(static_cast<char16_t>(F[static_cast<std::size_t>(fracIndex)]));
      ++fracIndex;
    } else if (c == u'.') {
      // Whole digits must come before the separator even when no placeholder asked for them: 12.5
      // under ".00" gives "12.50".
      flushInt();
      // If the optional fraction digits have all been dropped, the separator goes too: 5 under
      // "0.##" is "5".
      if (!point && !F.empty()) out.push_back(fs.DecimalSeparator);
      point = true;
    } else if (c == u',') {
      // thousands separators are placed with the digits
    } else if (p.scientific && IsSciMarker(sec, i)) {
      flushInt();
      out.push_back(c);
      const bool plus = sec[i + 1] == u'+';
      i += 2;
      int minDigits = 0;
      while (i < sec.size() && (sec[i] == u'0' || sec[i] == u'#')) {
        if (sec[i] == u'0') ++minDigits;
        ++i;
      }
      // The loop below advances before its first test, so this step back keeps the character after
      // the exponent from being skipped.
      --i;
      out += ExponentText(expValue, plus, minDigits);
      // Everything after the exponent is literal text.
      for (++i; i < sec.size(); ++i) {
        const char16_t t = sec[i];
        if (t == u'"' || t == u'\'') {
          const std::size_t close = sec.find(t, i + 1);
          if (close == UnicodeString::npos) {
            out += sec.substr(i + 1);
            break;
          }
          out += sec.substr(i + 1, close - i - 1);
          i = close;
        } else {
          out.push_back(t);
        }
      }
      break;
    } else {
      out.push_back(c);
    }
  }
  if (p.placeholders() > 0) flushInt();
  return out;
}

// Quoted text is copied together with its quotes, since RenderSection has to recognise it again; a
// semicolon inside it does not split.
std::vector<UnicodeString> SplitSections(const UnicodeString& format) {
  std::vector<UnicodeString> sections(1);
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char16_t c = format[i];
    if (c == u'"' || c == u'\'') {
      std::size_t close = format.find(c, i + 1);
      // An unclosed quote takes the rest of the format, semicolons included.
      if (close == UnicodeString::npos) close = format.size() - 1;
      sections.back() += format.substr(i, close - i + 1);
      i = close;
    } else if (c == u';') {
      // A third semicolon ends the format, and what follows it is ignored.
      if (sections.size() == 3) break;
      sections.emplace_back();
    } else {
      sections.back().push_back(c);
    }
  }
  return sections;
}

}  // namespace

UnicodeString FormatFloat(const UnicodeString& format, double value) { return FormatFloat(format, value, FormatSettings); }

UnicodeString FormatFloat(const UnicodeString& format, double value, const TFormatSettings& fs) {
  if (format.empty() || std::isnan(value) || std::isinf(value)) return FloatToStr(value, fs);
  const std::vector<UnicodeString> sections = SplitSections(format);
  const bool negative = value < 0;
  const double mag = std::fabs(value);
  bool zero = false;
  bool fallback = false;
  UnicodeString text;
  // An empty second section, as in "0.0;;zero", counts as absent, and the first one is used with a
  // minus.
  const bool hasNegSection = negative && sections.size() > 1 && !sections[1].empty();
  const UnicodeString& sec = hasNegSection ? sections[1] : sections[0];
  text = RenderSection(sec, mag, fs, zero, fallback);
  if (fallback) return FloatToStr(value, fs);
  // Can be decided only after rendering, because the picture sets the rounding: -0.001 under
  // "0.00;(0.00);none" rounds to zero and takes the third section.
  if ((value == 0 || zero) && sections.size() > 2 && !sections[2].empty()) {
    text = RenderSection(sections[2], 0.0, fs, zero, fallback);
    return text;
  }
  // A negative section has to supply its own sign or parentheses. A value that rounded to zero
  // gets no minus, so -0.001 under "0.00" is "0.00".
  if (negative && !hasNegSection && !zero) text.insert(text.begin(), u'-');
  return text;
}

}  // namespace plat
