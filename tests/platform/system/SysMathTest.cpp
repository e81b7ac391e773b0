/*
 * Checks rounding, truncation, powers and logarithms, and that input without a finite or
 * representable result raises an exception instead of returning NaN or infinity.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/system/Exceptions.h"
#include "platform/system/SysMath.h"

using namespace plat;

TEST(SysMath, RoundTakesHalvesToEven) {
  // 1e15 + 0.5 is exact in a double, so it is a true half and goes down to the even neighbour.
  struct Case {
    double in;
    std::int64_t out;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
               {2.4999999, 2}, {2.5000001, 3}, {-7.6, -8}, {1e15 + 0.5, 1000000000000000}};
  for (const auto& c : cases) EXPECT_EQ(Round(c.in), c.out) << c.in;
  EXPECT_THROW(Round(std::numeric_limits<double>::quiet_NaN()), EInvalidOp);
  // 1e19 is above the largest signed 64-bit integer, about 9.22e18.
  EXPECT_THROW(Round(1e19), EInvalidOp);
}

TEST(SysMath, TruncIntFrac) {
  EXPECT_EQ(Trunc(-2.7), -2);
  EXPECT_EQ(Trunc(2.7), 2);
  EXPECT_EQ(Int(-2.7), -2.0);
  EXPECT_DOUBLE_EQ(Frac(-2.75), -0.75);
  EXPECT_THROW(Trunc(std::numeric_limits<double>::infinity()), EInvalidOp);
}

TEST(SysMath, PowersAndLogarithms) {
  EXPECT_EQ(Power(2, 10), 1024);
  EXPECT_EQ(Power(-2, 3), -8);
  EXPECT_EQ(Power(5, 0), 1);
  EXPECT_DOUBLE_EQ(Power(9, 0.5), 3);
  EXPECT_EQ(IntPower(2, -2), 0.25);
  // A negative base with a fractional exponent has no real result, while 0 to the power -1 divides
  // by zero; the two raise different exceptions.
  EXPECT_THROW(Power(-8, 1.0 / 3), EInvalidOp);
  EXPECT_THROW(Power(0, -1), EZeroDivide);
  EXPECT_DOUBLE_EQ(Log10(1000), 3);
  EXPECT_DOUBLE_EQ(Ln(1), 0);
  EXPECT_THROW(Ln(-1), EInvalidOp);
  EXPECT_THROW(Log10(0), EZeroDivide);
  EXPECT_EQ(Sign(-0.1), -1);
  EXPECT_EQ(Sign(0.0), 0);
  EXPECT_EQ(Sign(std::int64_t(5)), 1);
}
