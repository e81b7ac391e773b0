#pragma once
// Conversions between numbers and text, string helpers, file-name helpers,
// GUIDs and the process-wide format settings that every conversion reads.

#include <array>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "platform/system/Currency.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Types.h"
#include "platform/system/UString.h"

namespace plat {

// ---------------------------------------------------------------------------
// Format settings

struct TFormatSettings {
  WideChar DecimalSeparator = u'.';
  WideChar ThousandSeparator = u',';
  UnicodeString CurrencyString = u"\x00A5";  // the yuan sign
  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  BYTE CurrencyFormat = 0;
  // 0 "($1)" 1 "-$1" 2 "$-1" 3 "$1-" 4 "(1$)" 5 "-1$" 6 "1-$" 7 "1$-"
  // 8 "-1 $" 9 "-$ 1" 10 "1 $-" 11 "$ 1-" 12 "$ -1" 13 "1- $" 14 "($ 1)" 15 "(1 $)"
  BYTE NegCurrFormat = 2;
  BYTE CurrencyDecimals = 2;
  WideChar DateSeparator = u'-';
  WideChar TimeSeparator = u':';
  UnicodeString ShortDateFormat = u"yyyy-M-d";
  UnicodeString LongDateFormat = u"yyyy'\x5E74'M'\x6708'd'\x65E5'";  // yyyy'年'M'月'd'日'
  UnicodeString ShortTimeFormat = u"H:mm";
  UnicodeString LongTimeFormat = u"H:mm:ss";
  UnicodeString TimeAMString = u"\x4E0A\x5348";  // 上午
  UnicodeString TimePMString = u"\x4E0B\x5348";  // 下午
  std::array<UnicodeString, 12> ShortMonthNames;
  std::array<UnicodeString, 12> LongMonthNames;
  std::array<UnicodeString, 7> ShortDayNames;  // Sunday first
  std::array<UnicodeString, 7> LongDayNames;
  WideChar ListSeparator = u',';
  WORD TwoDigitYearCenturyWindow = 50;

  // The settings of a Simplified Chinese system (the process default).
  static TFormatSettings Chinese();
  // Settings independent of any locale: English names, "MM/dd/yyyy".
  static TFormatSettings Invariant();
};

// The process-wide settings. Conversions without an explicit settings
// argument read this object; the grid sets its short date format at start-up.
extern TFormatSettings FormatSettings;
// Restores FormatSettings to the process default (for tests).
void ResetFormatSettings();

// ---------------------------------------------------------------------------
// Integers

UnicodeString IntToStr(Int64 value);
UnicodeString UIntToStr(UInt64 value);
template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, Int64>)
UnicodeString IntToStr(T value) {
  if constexpr (std::is_signed_v<T>)
    return IntToStr(static_cast<Int64>(value));
  else
    return UIntToStr(static_cast<UInt64>(value));
}
// Upper-case hex of at least `digits` digits; a negative int is written as
// its 32-bit pattern, a negative Int64 as its 64-bit pattern.
UnicodeString IntToHex(int value, int digits);
UnicodeString IntToHex(Int64 value, int digits);

// Decimal text with optional sign, blanks around it, or hex with "$", "0x"
// or "0X". EConvertError "'abc' is not a valid integer value" otherwise, and
// for values outside the type.
int StrToInt(const UnicodeString& s);
Int64 StrToInt64(const UnicodeString& s);
int StrToIntDef(const UnicodeString& s, int def);
Int64 StrToInt64Def(const UnicodeString& s, Int64 def);
bool TryStrToInt(const UnicodeString& s, int& value);
bool TryStrToInt64(const UnicodeString& s, Int64& value);

// ---------------------------------------------------------------------------
// Floating point and currency

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// General form with 15 significant digits: "0.1", "1E20", "1.5E-5", "NAN",
// "INF", "-INF".
UnicodeString FloatToStr(double value);
UnicodeString FloatToStr(double value, const TFormatSettings& fs);
UnicodeString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
UnicodeString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs);

// Decimal text: optional blanks, sign, digits with the decimal separator,
// optional exponent "E"/"e" with sign; no thousands separators. EConvertError
// "'x' is not a valid floating point value" otherwise (also for overflow).
double StrToFloat(const UnicodeString& s);
double StrToFloat(const UnicodeString& s, const TFormatSettings& fs);
double StrToFloatDef(const UnicodeString& s, double def);
double StrToFloatDef(const UnicodeString& s, double def, const TFormatSettings& fs);
bool TryStrToFloat(const UnicodeString& s, double& value);
bool TryStrToFloat(const UnicodeString& s, double& value, const TFormatSettings& fs);

// Currency text: no thousands separators, the decimal separator, no trailing
// zeros, at most four decimals ("123.45", "-0.5", "100").
UnicodeString CurrToStr(Currency value);
UnicodeString CurrToStr(Currency value, const TFormatSettings& fs);
UnicodeString CurrToStrF(Currency value, TFloatFormat format, int digits);
UnicodeString CurrToStrF(Currency value, TFloatFormat format, int digits, const TFormatSettings& fs);
// Same syntax as StrToFloat; the decimal digits are rounded exactly to four
// places, halves to even. Values outside the currency range are invalid.
Currency StrToCurr(const UnicodeString& s);
Currency StrToCurr(const UnicodeString& s, const TFormatSettings& fs);
Currency StrToCurrDef(const UnicodeString& s, Currency def);
bool TryStrToCurr(const UnicodeString& s, Currency& value);
bool TryStrToCurr(const UnicodeString& s, Currency& value, const TFormatSettings& fs);

// The picture language: "0" digit or zero, "#" digit or nothing, "." decimal
// point, "," thousands separators, "E+"/"E-"/"e+"/"e-" scientific, '...' and
// "..." literals, sections "positive;negative;zero". An empty format gives
// FloatToStr.
UnicodeString FormatFloat(const UnicodeString& format, double value);
UnicodeString FormatFloat(const UnicodeString& format, double value, const TFormatSettings& fs);

// ---------------------------------------------------------------------------
// Format

// One argument of Format. Integers, floating point, Currency, text (UTF-16,
// ANSI bytes in the system code page, or a character) and pointers.
class FormatArg {
 public:
  enum Kind { kInt, kInt64, kFloat, kCurrency, kString, kPointer };

  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t> &&
             !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> && !std::same_as<T, char32_t>)
  FormatArg(T v) {
    if constexpr (std::is_signed_v<T> && sizeof(T) <= 4) {
      FKind = kInt;
      FInt = v;
    } else if constexpr (!std::is_signed_v<T> && sizeof(T) <= 4) {
      // A 32-bit unsigned value keeps its magnitude and its 32-bit pattern.
      FKind = kInt;
      FInt = static_cast<Int64>(v);
      FUnsigned32 = true;
    } else {
      FKind = kInt64;
      FInt = static_cast<Int64>(v);
    }
  }
  FormatArg(bool) = delete;
  FormatArg(double v) : FKind(kFloat), FFloat(v) {}
  FormatArg(float v) : FKind(kFloat), FFloat(v) {}
  FormatArg(long double v) : FKind(kFloat), FFloat(static_cast<double>(v)) {}
  FormatArg(Currency v) : FKind(kCurrency), FCurr(v) {}
  FormatArg(const UnicodeString& v) : FKind(kString), FStr(v) {}
  FormatArg(UnicodeString&& v) : FKind(kString), FStr(std::move(v)) {}
  FormatArg(const char16_t* v) : FKind(kString), FStr(v ? v : u"") {}
  FormatArg(char16_t v) : FKind(kString), FStr(1, v) {}
  FormatArg(const AnsiString& v);
  FormatArg(const char* v);
  FormatArg(const void* v) : FKind(kPointer), FPtr(v) {}

  Kind GetKind() const { return FKind; }
  Int64 GetInt() const { return FInt; }
  bool IsUnsigned32() const { return FUnsigned32; }
  double GetFloat() const { return FFloat; }
  Currency GetCurrency() const { return FCurr; }
  const UnicodeString& GetString() const { return FStr; }
  const void* GetPointer() const { return FPtr; }

 private:
  Kind FKind = kInt;
  Int64 FInt = 0;
  bool FUnsigned32 = false;
  double FFloat = 0;
  Currency FCurr;
  UnicodeString FStr;
  const void* FPtr = nullptr;
};

// "%" [index ":"] ["-"] [width] ["." precision] type, with type one of
// d u e f g n m p s x (either case) and index, width and precision either
// digits or "*" (taken from the next argument). "%%" writes "%".
// A bad directive or an argument of the wrong kind raises EConvertError
// "Format '...' invalid or incompatible with argument"; too few arguments
// raise EConvertError "No argument for format '...'".
UnicodeString Format(const UnicodeString& format, std::initializer_list<FormatArg> args);
UnicodeString Format(const UnicodeString& format, std::initializer_list<FormatArg> args, const TFormatSettings& fs);

// ---------------------------------------------------------------------------
// Strings

// ASCII letters only.
UnicodeString UpperCase(const UnicodeString& s);
UnicodeString LowerCase(const UnicodeString& s);
// Every letter with a simple Unicode case mapping.
UnicodeString AnsiUpperCase(const UnicodeString& s);
UnicodeString AnsiLowerCase(const UnicodeString& s);
WideChar AnsiUpperChar(WideChar c);
WideChar AnsiLowerChar(WideChar c);

// Ordinal comparisons; <0, 0, >0.
int CompareStr(const UnicodeString& a, const UnicodeString& b);
// ASCII letters compared without case.
int CompareText(const UnicodeString& a, const UnicodeString& b);
bool SameText(const UnicodeString& a, const UnicodeString& b);
// All letters compared without case (UTF-16 code units after simple lower
// casing, so punctuation between the upper- and lower-case ASCII letters sorts
// before letters). String lists ignore case by this rule too.
int AnsiCompareText(const UnicodeString& a, const UnicodeString& b);
bool AnsiSameText(const UnicodeString& a, const UnicodeString& b);
// The locale's text order, with case (Collation.cpp): symbols, digits,
// letters without regard to case, then ideographs (in a double-byte system
// code page by their code there: GBK for 936); ties go to the lower-case
// form ("a" < "A" < "b"), then to the ordinary width, then to the code
// units, so only identical texts are equal.
int AnsiCompareStr(const UnicodeString& a, const UnicodeString& b);

// Remove characters up to and including the blank (control characters too).
UnicodeString Trim(const UnicodeString& s);
UnicodeString TrimLeft(const UnicodeString& s);
UnicodeString TrimRight(const UnicodeString& s);
AnsiString Trim(const AnsiString& s);

using TReplaceFlags = unsigned;
constexpr TReplaceFlags rfReplaceAll = 1;
constexpr TReplaceFlags rfIgnoreCase = 2;
UnicodeString StringReplace(const UnicodeString& s, const UnicodeString& oldPattern, const UnicodeString& newPattern,
                            TReplaceFlags flags);

// 1-based position of sub in s, 0 when absent or when sub is empty.
int Pos(const UnicodeString& sub, const UnicodeString& s);
// The same, searching from the 1-based offset on.
int PosEx(const UnicodeString& sub, const UnicodeString& s, int offset = 1);
int Pos(const AnsiString& sub, const AnsiString& s);
// count characters from the 1-based index; an index below 1 counts as 1, and
// the range is clamped to the string.
UnicodeString Copy(const UnicodeString& s, int index, int count);
AnsiString Copy(const AnsiString& s, int index, int count);
// Deletes count characters from the 1-based index (clamped).
void Delete(UnicodeString& s, int index, int count);
// Inserts sub before the 1-based index (clamped to 1..length + 1).
void Insert(const UnicodeString& sub, UnicodeString& s, int index);
UnicodeString StringOfChar(WideChar c, int count);
UnicodeString QuotedStr(const UnicodeString& s);

// ---------------------------------------------------------------------------
// Files

constexpr WideChar PathDelim = u'/';
UnicodeString IncludeTrailingPathDelimiter(const UnicodeString& s);
UnicodeString ExcludeTrailingPathDelimiter(const UnicodeString& s);
// The extension with its dot, from the last "." after the last delimiter.
UnicodeString ExtractFileExt(const UnicodeString& fileName);
UnicodeString ExtractFileName(const UnicodeString& fileName);
// The folder part including the trailing delimiter.
UnicodeString ExtractFilePath(const UnicodeString& fileName);
UnicodeString ChangeFileExt(const UnicodeString& fileName, const UnicodeString& ext);
// A regular file (not a folder) exists under the name.
bool FileExists(const UnicodeString& fileName);
bool DirectoryExists(const UnicodeString& dirName);
// The folder for temporary files: $TMPDIR when it names a folder, else /tmp;
// always with a trailing "/".
UnicodeString GetTempPath();

// ---------------------------------------------------------------------------
// GUIDs

struct TGUID {
  DWORD D1 = 0;
  WORD D2 = 0;
  WORD D3 = 0;
  std::array<BYTE, 8> D4{};
  friend bool operator==(const TGUID&, const TGUID&) = default;
};
// A random (version 4) GUID.
TGUID CreateGUID();
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex.
UnicodeString GUIDToString(const TGUID& g);

}  // namespace plat
