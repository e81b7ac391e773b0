/*
 * Does the checked arithmetic behind Currency on raw integers scaled by 10,000. Products and
 * quotients are formed in 128 bits, rounded once and only then narrowed to 64. FValue is assigned
 * after the checks, so an amount keeps its value when an operation raises.
 */
#include "platform/system/RTLConsts.h"
#include "platform/system/Currency.h"

#include <cmath>

#include "platform/system/Exceptions.h"

namespace plat {
namespace {

using i128 = __int128;

[[noreturn]] void RaiseOverflow() { throw EOverflow(SOverflow); }

std::int64_t Narrow(i128 v) {
  if (v > static_cast<i128>(INT64_MAX) || v < static_cast<i128>(INT64_MIN)) RaiseOverflow();
  return static_cast<std::int64_t>(v);
}

// num / den rounded to the nearest integer, halves to even; den > 0.
i128 DivRoundEven(i128 num, i128 den) {
  i128 q = num / den;
  i128 r = num % den;
  if (r < 0) r = -r;
  const i128 twice = r * 2;
  // The sign comes from num because q may be 0: -7500 / 10000 leaves r = 7500 and rounds to -1.
  // The tie 25000 / 10000 stays at 2, while 35000 / 10000 goes to 4.
  if (twice > den || (twice == den && (q % 2) != 0)) q += (num < 0) ? -1 : 1;
  return q;
}

}  // namespace

std::int64_t Currency::RoundToRaw(long double v) {
  if (std::isnan(v)) throw EInvalidOp(SInvalidOp);
  // The scaling is done in extended precision, as the floating-point unit
  // does, and rounded in the default mode: to nearest, halves to even.
  long double scaled = std::nearbyint(v * static_cast<long double>(Scale));
  // The upper bound is exclusive because 2^63 itself does not fit; infinities fail this test too.
  if (!(scaled >= -9223372036854775808.0L && scaled < 9223372036854775808.0L))
    throw EInvalidOp(SInvalidOp);
  return static_cast<std::int64_t>(scaled);
}

Currency& Currency::operator+=(Currency o) {
  std::int64_t r;
  if (__builtin_add_overflow(FValue, o.FValue, &r)) RaiseOverflow();
  FValue = r;
  return *this;
}

Currency& Currency::operator-=(Currency o) {
  std::int64_t r;
  if (__builtin_sub_overflow(FValue, o.FValue, &r)) RaiseOverflow();
  FValue = r;
  return *this;
}

Currency& Currency::operator*=(Currency o) {
  const i128 p = static_cast<i128>(FValue) * o.FValue;
  FValue = Narrow(DivRoundEven(p, Scale));
  return *this;
}

Currency& Currency::operator/=(Currency o) {
  if (o.FValue == 0) throw EZeroDivide(SZeroDivide);
  // Scaling first keeps four decimals: 1 / 3 becomes 10000 * 10000 / 30000, giving raw 3333.
  i128 num = static_cast<i128>(FValue) * Scale;
  i128 den = o.FValue;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  FValue = Narrow(DivRoundEven(num, den));
  return *this;
}

Currency Currency::operator-() const {
  if (FValue == INT64_MIN) RaiseOverflow();
  return FromRaw(-FValue);
}

}  // namespace plat
