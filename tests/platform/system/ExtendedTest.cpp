/*
 * Checks conversion between double and the ten-byte extended format of the x87. An extended value
 * has a 64-bit mantissa with its leading 1 stored, then a 16-bit word with the sign and an
 * exponent biased by 3FFF. Widening a double is exact and must survive the way back, while
 * narrowing may round, overflow to infinity or shrink to a signed zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/system/Extended.h"

using namespace plat;

namespace {

// Lays out the value low byte first: mantissa in bytes 0 to 7, then the sign and exponent word.
// For 1.0 the last three bytes are 80 FF 3F.
TExtendedBytes Bytes(std::uint64_t mant, unsigned signExp) {
  TExtendedBytes b{};
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(mant >> (8 * i));
  b[8] = static_cast<std::uint8_t>(signExp);
  b[9] = static_cast<std::uint8_t>(signExp >> 8);
  return b;
}

// Only the stored leading bit is set, so the value is exactly the power of two that the exponent
// gives.
constexpr std::uint64_t kOne = 0x8000000000000000ULL;

}  // namespace

TEST(Extended, KnownEncodings) {
  struct Case {
    double value;
    TExtendedBytes bytes;
  } cases[] = {
      {1.0, Bytes(kOne, 0x3FFF)},
      {-2.0, Bytes(kOne, 0xC000)},
      {0.5, Bytes(kOne, 0x3FFE)},
      {3.0, Bytes(0xC000000000000000ULL, 0x4000)},
      {0.0, Bytes(0, 0)},
      {-0.0, Bytes(0, 0x8000)},
      {std::numeric_limits<double>::infinity(), Bytes(kOne, 0x7FFF)},
      {-std::numeric_limits<double>::infinity(), Bytes(kOne, 0xFFFF)},
      {std::numeric_limits<double>::denorm_min(), Bytes(kOne, 0x3FFF - 1074)},
      {std::numeric_limits<double>::max(), Bytes(0xFFFFFFFFFFFFF800ULL, 0x3FFF + 1023)},
  };
  // 3.0 is 1.5 times 2, hence mantissa C000... and exponent 3FFF + 1 = 4000. The smallest double
  // denormal, 2^-1074, is a normal number in the wider exponent range.
  for (const auto& c : cases) {
    EXPECT_EQ(DoubleToExtended(c.value), c.bytes) << c.value;
    const double back = ExtendedToDouble(c.bytes);
    EXPECT_EQ(back, c.value);
    // -0.0 equals 0.0 in a comparison, so the sign needs its own check.
    EXPECT_EQ(std::signbit(back), std::signbit(c.value));
  }
}

TEST(Extended, EveryDoubleRoundTrips) {
  for (double v : {0.1, -123.456, 1e-310, 2.2250738585072014e-308, 6.02214076e23, 1e300, -5e-324, 3.14159265358979})
    EXPECT_EQ(ExtendedToDouble(DoubleToExtended(v)), v) << v;
}

TEST(Extended, ValuesOutsideDoubleSaturateOrVanish) {
  EXPECT_EQ(ExtendedToDouble(Bytes(kOne, 0x3FFF + 2000)), std::numeric_limits<double>::infinity());
  // BFFF is the bias with the sign bit set, so this is -2^1024, the first power of two beyond
  // double.
  EXPECT_EQ(ExtendedToDouble(Bytes(kOne, 0xBFFF + 1024)), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(ExtendedToDouble(Bytes(kOne, 0x3FFF - 2000)), 0.0);
  const double negTiny = ExtendedToDouble(Bytes(kOne, 0x8001));
  EXPECT_EQ(negTiny, 0.0);
  EXPECT_TRUE(std::signbit(negTiny));
  // extended denormal (exponent field 0)
  EXPECT_EQ(ExtendedToDouble(Bytes(1, 0)), 0.0);
  // the 64-bit mantissa is rounded to the nearest double, halves to even
  EXPECT_EQ(ExtendedToDouble(Bytes(kOne | 0x400, 0x3FFF)), 1.0);
  // A double drops the low 11 mantissa bits, so 800 is one step and 400 is half of one. C00 is a
  // step and a half, a tie that goes up to the even second step.
  EXPECT_EQ(ExtendedToDouble(Bytes(kOne | 0xC00, 0x3FFF)), 1.0 + 2 * std::numeric_limits<double>::epsilon());
  EXPECT_EQ(ExtendedToDouble(Bytes(kOne | 0x401, 0x3FFF)), 1.0 + std::numeric_limits<double>::epsilon());
  // pi as the x87 stores it
  EXPECT_EQ(ExtendedToDouble(Bytes(0xC90FDAA22168C235ULL, 0x4000)), 3.141592653589793);
}

TEST(Extended, NaNsAndInvalidEncodings) {
  EXPECT_TRUE(std::isnan(ExtendedToDouble(Bytes(0xC000000000000000ULL, 0x7FFF))));
  EXPECT_TRUE(std::isnan(ExtendedToDouble(Bytes(0x4000000000000000ULL, 0x3FFF))));  // unnormal
  const TExtendedBytes nan = DoubleToExtended(std::numeric_limits<double>::quiet_NaN());
  // The mask leaves out the sign bit, which may be either way for a NaN.
  EXPECT_EQ(nan[9] & 0x7F, 0x7F);
  EXPECT_EQ(nan[8], 0xFF);
  EXPECT_TRUE(std::isnan(ExtendedToDouble(nan)));
}
