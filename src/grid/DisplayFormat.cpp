/*
 * Converts stored cell text to display text and offers helpers that trim, cut, unseparate and mask
 * text. FormatDisplayText picks a path by value type: money and dates become Chinese words,
 * grouped whole numbers go to GroupedInteger, and decimals and percentages pass through NumberOf
 * and Fixed, with zero trimming and the percent sign last. Numbers too large for the runtime's
 * formats are written out by FullFixed. Nothing is kept between calls, but results depend on the
 * process-wide FormatSettings separators.
 */
#include "grid/DisplayFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/ChineseMoney.h"
#include "platform/system/DateUtils.h"
#include "platform/system/SysUtils.h"

namespace velt {

using plat::UnicodeString;

namespace {

// Number words of the year digits, months and days.
constexpr const char16_t* DateWords[32] = {
    u"\u25CB", u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九", u"十",
    u"十一", u"十二", u"十三", u"十四", u"十五", u"十六", u"十七", u"十八", u"十九", u"二十",
    u"二十一", u"二十二", u"二十三", u"二十四", u"二十五", u"二十六", u"二十七", u"二十八", u"二十九", u"三十",
    u"三十一"};

// Text that does not parse, and a NaN or infinity, counts as 0, so callers can do arithmetic on
// the result without checking it.
double NumberOf(const UnicodeString& Text) {
  double V = 0;
  if (!plat::TryStrToFloat(Text, V) || !std::isfinite(V)) return 0;
  return V;
}

// V with Digits decimals written out in full (no exponent, however large),
// the integer part grouped by three when Separators.
UnicodeString FullFixed(double V, int Digits, bool Separators) {
  // The largest double has 309 integer digits; with a sign, a point and the 18 decimals
  // ClampDigits allows, that is 329 characters, so the buffer is large enough.
  char Buf[400];
  std::snprintf(Buf, sizeof Buf, "%.*f", Digits, V);
  std::string Text(Buf);
  const bool Negative = !Text.empty() && Text[0] == '-';
  if (Negative) Text.erase(0, 1);
  const std::size_t Dot = Text.find('.');
  const std::string Whole = Text.substr(0, Dot), Fraction = Dot == std::string::npos ? "" : Text.substr(Dot + 1);
  UnicodeString Out = Negative ? u"-" : u"";
  const int Len = static_cast<int>(Whole.size());
  for (int I = 0; I < Len; ++I) {
    // A separator goes in wherever the number of digits still to come is a multiple of three:
    // 1234567 gets one at I = 1 and I = 4, giving 1,234,567.
    if (Separators && I > 0 && (Len - I) % 3 == 0) Out += plat::FormatSettings.ThousandSeparator;
    Out += static_cast<char16_t>(Whole[static_cast<std::size_t>(I)]);
  }
  if (!Fraction.empty()) {
    Out += plat::FormatSettings.DecimalSeparator;
    for (char C : Fraction) Out += static_cast<char16_t>(C);
  }
  return Out;
}

// A word's display value: the integer written in Text (an optional sign and
// decimal digits, of any length) taken modulo 65536 as a word takes it
// (-1 is 65535); 0 when Text is no integer (a fraction, an exponent, NaN).
unsigned WordOfText(const UnicodeString& Text) {
  std::size_t I = 0;
  const bool Negative = !Text.empty() && Text[0] == u'-';
  if (!Text.empty() && (Text[0] == u'-' || Text[0] == u'+')) I = 1;
  if (I == Text.size()) return 0;
  unsigned R = 0;
  for (; I < Text.size(); ++I) {
    const char16_t C = Text[I];
    if (C < u'0' || C > u'9') return 0;
    // Reducing at each digit keeps R below 65536, so the product cannot overflow however long the
    // text is. "70000" reaches 7000, then 70000 % 65536 = 4464.
    R = (R * 10 + static_cast<unsigned>(C - u'0')) % 65536;
  }
  // The second modulo matters for "-0": 65536 - 0 would otherwise give 65536, which is outside a
  // word.
  return Negative ? (65536 - R) % 65536 : R;
}

// Past this the runtime's formats turn to an exponent.
constexpr double LargeNumber = 1e15;

// A whole number with the thousands separator between groups of three.
UnicodeString GroupedInteger(double V) {
  // The limit lies just under the largest long long (about 9.22e18), so the cast below stays in
  // range. The cast drops any fraction, so callers pass whole numbers.
  if (std::fabs(V) >= 9.2e18) return FullFixed(std::round(V), 0, true);
  long long N = static_cast<long long>(V);
  unsigned long long M = N < 0 ? 0ull - static_cast<unsigned long long>(N) : static_cast<unsigned long long>(N);
  UnicodeString Digits = plat::UIntToStr(M);
  UnicodeString Out;
  int Len = static_cast<int>(Digits.size());
  for (int I = 0; I < Len; ++I) {
    if (I > 0 && (Len - I) % 3 == 0) Out += plat::FormatSettings.ThousandSeparator;
    Out += Digits[I];
  }
  return N < 0 ? UnicodeString(u"-") + Out : Out;
}

UnicodeString Fixed(double V, int Digits, bool Separators) {
  if (std::fabs(V) >= LargeNumber) return FullFixed(V, Digits, Separators);
  return plat::Format(Separators ? u"%.*n" : u"%.*f", {Digits, V});
}

int ClampDigits(int Digits) { return std::clamp(Digits, 0, 18); }

bool IsFloatType(TValueType T) { return T == vtFloat || T == vtPosFloat || T == vtNegFloat || T == vtCurrency; }

}  // namespace

UnicodeString ChineseDateText(const UnicodeString& Text) {
  plat::TDateTime D;
  if (!plat::TryStrToDate(Text, D)) return Text;
  int Y = 0, M = 0, Day = 0;
  plat::DecodeDate(D, Y, M, Day);
  UnicodeString Out;
  // The year is looked up digit by digit, padded to four, so 2024 becomes 二○二四; month and day
  // index the table as whole numbers, so 12 becomes 十二.
  for (char16_t C : plat::Format(u"%.4d", {Y}))
    if (C >= u'0' && C <= u'9') Out += DateWords[C - u'0'];
  Out += u"年";
  Out += DateWords[std::clamp(M, 0, 31)];
  Out += u"月";
  Out += DateWords[std::clamp(Day, 0, 31)];
  Out += u"日";
  return Out;
}

UnicodeString TrimDecimalZeros(const UnicodeString& Text) {
  auto Dot = Text.find(plat::FormatSettings.DecimalSeparator);
  if (Dot == UnicodeString::npos) return Text;
  // Keep whatever follows the digits (a "%" sign, for instance).
  size_t End = Dot + 1;
  while (End < Text.size() && Text[End] >= u'0' && Text[End] <= u'9') ++End;
  // With a point as separator, "12.500%" has End at the "%" and Last moves back to just after the
  // 5, giving "12.5%". For "3.00" Last reaches the separator, which is then dropped too, giving
  // "3".
  size_t Last = End;
  while (Last > Dot + 1 && Text[Last - 1] == u'0') --Last;
  if (Last == Dot + 1) Last = Dot;
  return Text.substr(0, Last) + Text.substr(End);
}

UnicodeString RemoveThousandSeparators(const UnicodeString& Text) {
  UnicodeString Out;
  Out.reserve(Text.size());
  for (char16_t C : Text)
    if (C != plat::FormatSettings.ThousandSeparator) Out += C;
  return Out;
}

UnicodeString CutDecimals(const UnicodeString& Text, int Digits) {
  auto Dot = Text.find(plat::FormatSettings.DecimalSeparator);
  if (Dot == UnicodeString::npos) return Text;
  if (Digits <= 0) return Text.substr(0, Dot);
  // Everything after the separator is counted, digit or not. "3.149" with Digits 2 has three
  // characters there and is cut to "3.14".
  if (Text.size() - Dot - 1 <= static_cast<size_t>(Digits)) return Text;
  return Text.substr(0, Dot + 1 + static_cast<size_t>(Digits));
}

UnicodeString PasswordText(char PasswordChar, const UnicodeString& Text) {
  if (PasswordChar == 0) return Text;
  // The cast through unsigned char keeps character codes above 127 from being sign-extended.
  return UnicodeString(Text.size(), static_cast<char16_t>(static_cast<unsigned char>(PasswordChar)));
}

UnicodeString FormatDisplayText(const UnicodeString& Text, const TDisplayFormat& F) {
  const TValueType T = F.ValueType;
  if (T == vtChineseCurrency || T == vtString || Text.empty()) return Text;
  switch (T) {
    case vtChineseLongCurr:
    case vtChineseShortCurr: {
      plat::Currency C;
      if (!plat::TryStrToCurr(Text, C)) C = plat::Currency(0);
      return T == vtChineseLongCurr ? ChineseFullMoney(C) : ChineseMoney(C);
    }
    case vtChineseDate:
      return ChineseDateText(Text);
    default:
      break;
  }
  const int Digits = ClampDigits(F.Digits);
  UnicodeString Out;
  if (F.ThousandSeparators) {
    if (T == vtWord) return GroupedInteger(static_cast<double>(WordOfText(Text)));
    // Rounded first because GroupedInteger truncates: "2.5" shows 3, not 2.
    if (T == vtInteger || T == vtNegInt) return GroupedInteger(std::round(NumberOf(Text)));
    if (IsFloatType(T))
      Out = Fixed(NumberOf(Text), Digits, true);
    else if (T == vtPercent) {
      // The original text is returned when the multiplication overflows to infinity.
      if (!std::isfinite(NumberOf(Text) * 100)) return Text;  // beyond a double as a percentage
      // Multiplying by 100 uses up two of the decimals: "0.1256" with Digits 3 becomes 12.56 and
      // shows as 12.6%. Digits below 2 give no decimals.
      Out = Fixed(NumberOf(Text) * 100, std::max(Digits - 2, 0), true);
    }
    else
      return Text;
  } else {
    if (IsFloatType(T))
      Out = Fixed(NumberOf(Text), Digits, false);
    else if (T == vtPercent) {
      if (!std::isfinite(NumberOf(Text) * 100)) return Text;
      Out = Fixed(NumberOf(Text) * 100, std::max(Digits - 2, 0), false);
    }
    else
      return Text;
  }
  // Only decimals and percentages get this far; words and integers have already returned, so their
  // trailing zeros are not at risk.
  if (F.TrimZero) Out = TrimDecimalZeros(Out);
  if (T == vtPercent) Out += u'%';
  return Out;
}

}  // namespace velt
