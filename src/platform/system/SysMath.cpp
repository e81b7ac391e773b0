/*
 * Implements the rounding, power and logarithm helpers, turning invalid input into exceptions
 * where the C math functions would return NaN or infinity. Round and Trunc share the range check
 * in ToInt64, and Power hands whole exponents to IntPower.
 */
#include "platform/system/RTLConsts.h"
#include "platform/system/SysMath.h"


#include "platform/system/Exceptions.h"

namespace plat {
namespace {

[[noreturn]] void InvalidOp() { throw EInvalidOp(SInvalidOp); }

std::int64_t ToInt64(double r) {
  // The upper bound is exclusive because 2^63 itself does not fit, while -2^63 does.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) InvalidOp();
  return static_cast<std::int64_t>(r);
}

}  // namespace

std::int64_t Round(double x) {
  // Half-to-even explicitly, whatever rounding mode is current.
  if (std::isnan(x) || std::isinf(x)) InvalidOp();
  double f = std::floor(x);
  const double diff = x - f;
  // For -2.5, f is -3 and diff 0.5; -3 is odd, so the result is -2.
  if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0)) f += 1;
  return ToInt64(f);
}

std::int64_t Trunc(double x) {
  if (std::isnan(x) || std::isinf(x)) InvalidOp();
  return ToInt64(std::trunc(x));
}

double Int(double x) { return std::trunc(x); }

double Frac(double x) { return x - std::trunc(x); }

double IntPower(double base, int exponent) {
  if (exponent == 0) return 1;
  if (base == 0 && exponent < 0) throw EZeroDivide(SZeroDivide);
  // Widened before negating, since the lowest int has no positive counterpart in int.
  long long e = exponent < 0 ? -static_cast<long long>(exponent) : exponent;
  double result = 1;
  double b = base;
  while (e > 0) {
    // Squaring per exponent bit: for 5, binary 101, result takes b^1 and b^4.
    if (e & 1) result *= b;
    b *= b;
    e >>= 1;
  }
  return exponent < 0 ? 1 / result : result;
}

double Power(double base, double exponent) {
  if (exponent == 0) return 1;
  if (base == 0) {
    if (exponent > 0) return 0;
    throw EZeroDivide(SZeroDivide);
  }
  if (std::trunc(exponent) == exponent && std::fabs(exponent) <= 2147483647.0)
    return IntPower(base, static_cast<int>(exponent));
  if (base < 0) InvalidOp();
  return std::pow(base, exponent);
}

double Ln(double x) {
  if (x < 0 || std::isnan(x)) InvalidOp();
  if (x == 0) throw EZeroDivide(SZeroDivide);
  return std::log(x);
}

double Log10(double x) {
  if (x < 0 || std::isnan(x)) InvalidOp();
  if (x == 0) throw EZeroDivide(SZeroDivide);
  return std::log10(x);
}

int Sign(double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }
int Sign(std::int64_t x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

}  // namespace plat
