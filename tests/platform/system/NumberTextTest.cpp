/*
 * Checks conversion between numbers and text: integers in decimal and hex, and doubles in general,
 * fixed, grouped, currency and exponent form. A refused text shows in three ways: the Try
 * functions return false and keep the caller's value, the Def functions return the fallback, and
 * the plain functions raise EConvertError. Separators and currency patterns come from the
 * process-wide FormatSettings unless a settings object is passed, and the fixture resets them
 * after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/system/SysUtils.h"

using namespace plat;

namespace {

class NumberText : public ::testing::Test {
 protected:
  void TearDown() override { ResetFormatSettings(); }
};

std::string U8(const UnicodeString& s) { return UnicodeToUtf8(s); }

}  // namespace

TEST_F(NumberText, IntegersToText) {
  EXPECT_EQ(IntToStr(0), u"0");
  // Written as a subtraction because 2147483648 does not fit an int, so the direct literal would
  // have a wider type.
  EXPECT_EQ(IntToStr(-2147483647 - 1), u"-2147483648");
  EXPECT_EQ(IntToStr(std::numeric_limits<Int64>::min()), u"-9223372036854775808");
  // Read as a signed 32-bit number, this value would print as -294967296.
  EXPECT_EQ(IntToStr(4000000000u), u"4000000000");
  EXPECT_EQ(IntToHex(255, 4), u"00FF");
  // The digit count is only a minimum, so -1 still shows the eight digits of its 32 bits.
  EXPECT_EQ(IntToHex(-1, 2), u"FFFFFFFF");
  EXPECT_EQ(IntToHex(Int64(-1), 2), u"FFFFFFFFFFFFFFFF");
}

TEST_F(NumberText, StrToIntAcceptsDecimalAndHexAndRejectsTheRest) {
  struct Case {
    const char16_t* text;
    int value;
  } good[] = {{u"42", 42},     {u"  -17", -17}, {u"+5 ", 5},          {u"$FF", 255},
              {u"0x1f", 31},   {u"-$10", -16},  {u"2147483647", 2147483647}, {u"$FFFFFFFF", -1}};
  // Hex may fill all 32 bits, so $FFFFFFFF is -1, while decimal 2147483648 is out of range and
  // refused below.
  for (const auto& c : good) EXPECT_EQ(StrToInt(c.text), c.value) << U8(c.text);
  for (const char16_t* bad : {u"", u"abc", u"12a", u"1.5", u"2147483648", u"-", u"$", u"1 2"}) {
    int v = 99;
    EXPECT_FALSE(TryStrToInt(bad, v)) << U8(bad);
    // The 99 set before the call must still be there, so a caller can preload a default.
    EXPECT_EQ(v, 99);
    EXPECT_EQ(StrToIntDef(bad, -3), -3);
  }
  try {
    StrToInt(u"abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'abc' is not a valid integer value");
  }
  EXPECT_EQ(StrToInt64(u"9223372036854775807"), std::numeric_limits<Int64>::max());
  EXPECT_EQ(StrToInt64(u"-9223372036854775808"), std::numeric_limits<Int64>::min());
  // This is one above the largest 64-bit value, so the fallback comes back instead of a wrapped
  // number.
  EXPECT_EQ(StrToInt64Def(u"9223372036854775808", 1), 1);
}

TEST_F(NumberText, FloatToStrUsesTheGeneralForm) {
  struct Case {
    double value;
    const char16_t* text;
  } cases[] = {
      {0, u"0"},
      {-0.0, u"0"},
      {0.1, u"0.1"},
      {0.1 + 0.2, u"0.3"},  // 15 significant digits hide the binary error
      {1.0 / 3, u"0.333333333333333"},
      {-2.5, u"-2.5"},
      {100, u"100"},
      {123456789012345.0, u"123456789012345"},
      {999999999999999.0, u"999999999999999"},
      {1e15, u"1E15"},
      {1e20, u"1E20"},
      {1.5e-5, u"1.5E-5"},
      {0.0001, u"0.0001"},
      {0.00001, u"1E-5"},
      {0.00012345, u"0.00012345"},
      {-1.25e-7, u"-1.25E-7"},
      {1.7976931348623157e308, u"1.79769313486232E308"},
      {0.9999999999999999, u"1"},
      {std::numeric_limits<double>::quiet_NaN(), u"NAN"},
      {std::numeric_limits<double>::infinity(), u"INF"},
      {-std::numeric_limits<double>::infinity(), u"-INF"},
  };
  // Values are rounded to 15 significant digits, so 0.9999999999999999 prints as 1. Plain notation
  // covers 0.0001 up to below 1E15; 0.00001 and 1e15 already switch to an exponent. Negative zero
  // prints without a sign.
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
}

TEST_F(NumberText, ConversionsReadTheDecimalSeparator) {
  FormatSettings.DecimalSeparator = u',';
  FormatSettings.ThousandSeparator = u'.';
  EXPECT_EQ(FloatToStr(2.5), u"2,5");
  EXPECT_EQ(StrToFloat(u"2,5"), 2.5);
  double v;
  // The point is now the thousands separator, and parsing does not accept grouping.
  EXPECT_FALSE(TryStrToFloat(u"2.5", v));
  EXPECT_EQ(Format(u"%n", {1234.5}), u"1.234,50");
  EXPECT_EQ(CurrToStr(Currency(1.25)), u"1,25");
  // an explicit settings object overrides the process-wide one
  EXPECT_EQ(FloatToStr(2.5, TFormatSettings::Invariant()), u"2.5");
}

TEST_F(NumberText, StrToFloatSyntax) {
  struct Case {
    const char16_t* text;
    double value;
  } good[] = {
      {u"0", 0},         {u"1.5", 1.5},    {u" -2.25 ", -2.25}, {u"+3", 3},      {u".5", 0.5},
      {u"5.", 5},        {u"1E3", 1000},   {u"1e-3", 0.001},    {u"1.5E+2", 150}, {u"0.1", 0.1},
      {u"00012", 12},    {u"1E-400", 0},   {u"123456789012345678901234567890", 1.2345678901234568e29},
  };
  // A value too small for a double, such as 1E-400, becomes 0, while one too large, such as 1e400,
  // is refused below.
  for (const auto& c : good) EXPECT_EQ(StrToFloat(c.text), c.value) << U8(c.text);
  for (const char16_t* bad : {u"", u" ", u"abc", u"1,000", u"1.2.3", u"1E", u"E5", u"--1", u"1e400", u"0x10", u"1 2", u"."}) {
    double v = 7;
    EXPECT_FALSE(TryStrToFloat(bad, v)) << U8(bad);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(StrToFloatDef(bad, -1), -1);
  }
  try {
    StrToFloat(u"x1");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'x1' is not a valid floating point value");
  }
}

TEST_F(NumberText, FloatToStrRoundTripsThroughStrToFloat) {
  // These values have at most 15 significant digits, so the text loses nothing. 0.1 + 0.2 would
  // not come back, since it prints as 0.3.
  for (double v : {0.1, 123.456, -98765.4321, 1e-10, 6.02214076e23, 0.5, 1234567.25})
    EXPECT_DOUBLE_EQ(StrToFloat(FloatToStr(v)), v);
}

TEST_F(NumberText, FloatToStrFFormats) {
  EXPECT_EQ(FloatToStrF(1234567.891, ffFixed, 18, 2), u"1234567.89");
  EXPECT_EQ(FloatToStrF(1234567.891, ffNumber, 18, 2), u"1,234,567.89");
  EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 18, 2), U("¥-1,234.50"));
  EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 18, 2), U("¥1,234.50"));
  // For ffExponent the third argument counts significant digits, so 4 gives 1.500, and the last
  // one is the least number of exponent digits instead of decimals.
  EXPECT_EQ(FloatToStrF(1.5, ffExponent, 4, 3), u"1.500E+000");
  EXPECT_EQ(FloatToStrF(-0.00123, ffExponent, 3, 2), u"-1.23E-03");
  // halves round away from zero on exact binary halves
  EXPECT_EQ(FloatToStrF(0.125, ffFixed, 18, 2), u"0.13");
  EXPECT_EQ(FloatToStrF(2.5, ffFixed, 18, 0), u"3");
  EXPECT_EQ(FloatToStrF(-2.5, ffFixed, 18, 0), u"-3");
  // the binary value of 1.005 lies below the half
  EXPECT_EQ(FloatToStrF(1.005, ffFixed, 18, 2), u"1.00");
  // The sign is dropped once rounding leaves only zeros.
  EXPECT_EQ(FloatToStrF(-0.001, ffFixed, 18, 2), u"0.00");
  // Rounding carries into a new digit, so grouping has to be worked out after it: 999.996 becomes
  // 1000.00 and only then needs a separator.
  EXPECT_EQ(FloatToStrF(999.996, ffNumber, 18, 2), u"1,000.00");
}

TEST_F(NumberText, CurrencyPatternsFollowTheSettings) {
  struct Case {
    int fmt;
    const char16_t* text;
  } neg[] = {{0, u"($1.00)"}, {1, u"-$1.00"}, {3, u"$1.00-"}, {5, u"-1.00$"}, {8, u"-1.00 $"}, {12, u"$ -1.00"}, {15, u"(1.00 $)"}};
  FormatSettings.CurrencyString = UnicodeString(1, u'$');
  // The format number decides where the symbol goes and whether a minus or brackets mark the
  // amount. Formats 5 and 8 differ only in the space before the symbol.
  for (const auto& c : neg) {
    FormatSettings.NegCurrFormat = static_cast<BYTE>(c.fmt);
    EXPECT_EQ(Format(u"%m", {-1.0}), c.text) << c.fmt;
  }
  // Positive amounts have their own numbering: 3 puts the symbol last after a space here, while
  // negative format 3 above gives $1.00-.
  FormatSettings.CurrencyFormat = 3;
  EXPECT_EQ(Format(u"%m", {1.0}), u"1.00 $");
}
