#include "platform/system/Extended.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace plat {

double ExtendedToDouble(const std::uint8_t* b) {
  std::uint64_t mant = 0;
  for (int i = 7; i >= 0; --i) mant = (mant << 8) | b[i];
  const unsigned se = static_cast<unsigned>(b[8]) | (static_cast<unsigned>(b[9]) << 8);
  const bool neg = (se & 0x8000) != 0;
  const int exp = static_cast<int>(se & 0x7FFF);
  const double sign = neg ? -1.0 : 1.0;
  constexpr std::uint64_t kIntBit = 0x8000000000000000ULL;
  if (exp == 0x7FFF) {
    if ((mant & ~kIntBit) == 0) return sign * std::numeric_limits<double>::infinity();
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (mant == 0) return neg ? -0.0 : 0.0;
  if (exp != 0 && (mant & kIntBit) == 0) return std::numeric_limits<double>::quiet_NaN();  // unnormal
  // value = mant * 2^(e - 16383 - 63), with denormals using e = 1.
  const int e = (exp == 0 ? 1 : exp) - 16383 - 63;
  if (e > 2000) return sign * std::numeric_limits<double>::infinity();
  if (e < -2000) return neg ? -0.0 : 0.0;
  if constexpr (std::numeric_limits<long double>::digits >= 64) {
    // exact in long double, then one correctly rounded step to double
    return static_cast<double>(std::ldexp(static_cast<long double>(mant), e)) * sign;
  } else {
    // uint64 -> double rounds correctly; scaling is exact unless the result
    // is a double denormal, where a second rounding can differ by one ulp.
    return sign * std::ldexp(static_cast<double>(mant), e);
  }
}

void DoubleToExtended(double value, std::uint8_t* b) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool neg = (bits >> 63) != 0;
  const int dexp = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t frac = bits & 0x000FFFFFFFFFFFFFULL;
  std::uint64_t mant;
  unsigned exp;
  if (dexp == 0x7FF) {
    exp = 0x7FFF;
    // infinity: integer bit only; NaN: keep the payload and make it quiet
    mant = 0x8000000000000000ULL | (frac << 11);
    if (frac != 0) mant |= 0x4000000000000000ULL;
  } else if (dexp == 0) {
    if (frac == 0) {
      exp = 0;
      mant = 0;
    } else {
      // a double denormal is a normal extended value
      int e = -1022;
      while ((frac & 0x0010000000000000ULL) == 0) {
        frac <<= 1;
        --e;
      }
      exp = static_cast<unsigned>(e + 16383);
      mant = frac << 11;
    }
  } else {
    exp = static_cast<unsigned>(dexp - 1023 + 16383);
    mant = 0x8000000000000000ULL | (frac << 11);
  }
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(mant >> (8 * i));
  const unsigned se = exp | (neg ? 0x8000u : 0u);
  b[8] = static_cast<std::uint8_t>(se & 0xFF);
  b[9] = static_cast<std::uint8_t>(se >> 8);
}

}  // namespace plat
