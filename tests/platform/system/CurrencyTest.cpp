/*
 * Checks a money type that holds an amount as a 64-bit count of ten-thousandths, so 1.5 is stored
 * as 15000. Rounding depends on the path: doubles, products and parsed text send exact halves to
 * the even neighbour, while printing with fewer decimals sends them away from zero. Results
 * outside the 64-bit range raise an exception instead of wrapping.
 */
#include <gtest/gtest.h>

#include "platform/system/Currency.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"

using namespace plat;

TEST(Currency, FromDoubleRoundsHalvesToEvenAtTheFourthDecimal) {
  struct Case {
    double in;
    std::int64_t raw;
  } cases[] = {
      // 0.03125 and 0.09375 are exact binary halves at the fourth decimal
      {1.5, 15000},          {0.03125, 312},    {0.09375, 938},    {-0.03125, -312},
      {123.45, 1234500},     {0.1 + 0.2, 3000}, {2.00004999, 20000},
      {-922337203685477.0, -9223372036854770000},
  };
  // 0.03125 is 312.5 units and goes to the even 312, while 0.09375 is 937.5 units and goes to 938.
  for (const auto& c : cases) EXPECT_EQ(Currency(c.in).GetRaw(), c.raw) << c.in;
}

TEST(Currency, OutOfRangeAndNanAreRefused) {
  // This would need 1e19 units, and a signed 64-bit integer ends near 9.22e18.
  EXPECT_THROW(Currency(1e15), EInvalidOp);
  EXPECT_THROW(Currency(-1e300), EInvalidOp);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN compares false with every number, so a plain too-large or too-small test does not catch
  // it.
  EXPECT_THROW(Currency{nan}, EInvalidOp);
}

TEST(Currency, ArithmeticIsExactAndRoundsProductsToEven) {
  const Currency a(0.1), b(0.2);
  EXPECT_EQ(a + b, Currency(0.3));
  EXPECT_EQ(Currency(10) - Currency(0.0001), Currency::FromRaw(99999));
  // 0.0005 * 0.5 = 0.00025 -> 0.0002 (even); 0.0015 * 0.5 = 0.00075 -> 0.0008
  EXPECT_EQ(Currency::FromRaw(5) * Currency(0.5), Currency::FromRaw(2));
  EXPECT_EQ(Currency::FromRaw(15) * Currency(0.5), Currency::FromRaw(8));
  EXPECT_EQ(Currency(1) / Currency(3), Currency::FromRaw(3333));
  // The quotient is -6666.67 units and rounds to the nearest, where truncation would give -6666.
  EXPECT_EQ(Currency(-2) / Currency(3), Currency::FromRaw(-6667));
  EXPECT_EQ(Currency(7) * 3, Currency(21));
  EXPECT_LT(Currency(-1), Currency(0.0001));
  EXPECT_EQ(-Currency(2.5), Currency(-2.5));
  EXPECT_DOUBLE_EQ(Currency(123.4567).ToDouble(), 123.4567);
}

TEST(Currency, OverflowAndDivisionByZeroRaise) {
  EXPECT_THROW(Currency::MaxValue() + Currency::FromRaw(1), EOverflow);
  EXPECT_THROW(Currency::MinValue() - Currency::FromRaw(1), EOverflow);
  // The minimum lies one unit further from zero than the maximum, so it has no positive
  // counterpart.
  EXPECT_THROW(-Currency::MinValue(), EOverflow);
  EXPECT_THROW(Currency(1000000000) * Currency(1000000000), EOverflow);
  EXPECT_THROW(Currency(1) / Currency(0), EZeroDivide);
}

TEST(Currency, TextRoundTrip) {
  struct Case {
    Currency value;
    const char16_t* text;
  } cases[] = {
      {Currency(0), u"0"},
      {Currency(123.45), u"123.45"},
      {Currency(-0.5), u"-0.5"},
      {Currency(100), u"100"},
      {Currency::FromRaw(1), u"0.0001"},
      {Currency::MaxValue(), u"922337203685477.5807"},
      {Currency::MinValue(), u"-922337203685477.5808"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CurrToStr(c.value), c.text);
    // The upper limit has 19 significant digits, more than a double can hold, so parsing cannot
    // pass through one.
    EXPECT_EQ(StrToCurr(c.text), c.value) << UnicodeToUtf8(c.text);
  }
}

TEST(Currency, StrToCurrRoundsExactlyAndRejectsBadText) {
  struct Case {
    const char16_t* text;
    std::int64_t raw;
  } cases[] = {
      {u"0.00005", 0},      {u"0.00015", 2},        {u"0.000050001", 1}, {u" -1.23456 ", -12346},
      {u"1E3", 10000000},   {u"12.5e-2", 1250},    {u"+.5", 5000},      {u"0.00000000000000000001", 0},
  };
  // 0.00015 is 1.5 units and goes to the even 2. 0.000050001 lies just above half a unit and gives
  // 1.
  for (const auto& c : cases) EXPECT_EQ(StrToCurr(c.text).GetRaw(), c.raw) << UnicodeToUtf8(c.text);
  for (const char16_t* bad : {u"", u"abc", u"1,000", u"922337203685477.5808", u"1E20", u"."}) {
    Currency v;
    EXPECT_FALSE(TryStrToCurr(bad, v)) << UnicodeToUtf8(bad);
  }
  EXPECT_EQ(StrToCurrDef(u"x", Currency(7)), Currency(7));
  try {
    StrToCurr(u"1..2");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'1..2' is not a valid floating point value");
  }
}

TEST(Currency, FormattedWithDecimalsRoundsHalfAway) {
  EXPECT_EQ(CurrToStrF(Currency(1234.565), ffNumber, 2), u"1,234.57");
  // Nothing is left after rounding, so the minus sign goes too.
  EXPECT_EQ(CurrToStrF(Currency(-0.004), ffFixed, 2), u"0.00");
  EXPECT_EQ(CurrToStrF(Currency(-12), ffCurrency, 2), U("¥-12.00"));
}
