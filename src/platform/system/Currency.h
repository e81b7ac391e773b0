#pragma once
// Currency: a 64-bit integer scaled by 10,000 (four decimal places), exact
// for sums and differences. Conversions from floating point round halves to
// even at the fourth decimal; products and quotients do the same.

#include <compare>
#include <concepts>
#include <cstdint>

namespace plat {

class Currency {
 public:
  static constexpr std::int64_t Scale = 10000;

  constexpr Currency() = default;
  // Whole amounts convert implicitly and exactly.
  template <std::integral T>
  constexpr Currency(T whole) : FValue(static_cast<std::int64_t>(whole) * Scale) {}
  // From floating point: rounded to four decimals, halves to even. Values
  // outside the range (about +-922,337,203,685,477.5807) and NaN raise
  // EInvalidOp.
  explicit Currency(double v) : FValue(RoundToRaw(static_cast<long double>(v))) {}
  explicit Currency(long double v) : FValue(RoundToRaw(v)) {}

  static constexpr Currency FromRaw(std::int64_t raw) {
    Currency c;
    c.FValue = raw;
    return c;
  }
  static Currency FromDouble(double v) { return Currency(v); }

  constexpr std::int64_t GetRaw() const { return FValue; }
  double ToDouble() const { return static_cast<double>(static_cast<long double>(FValue) / Scale); }
  explicit operator double() const { return ToDouble(); }

  // Whole part, towards zero.
  constexpr std::int64_t Trunc() const { return FValue / Scale; }
  // Fraction in units of 1/10,000, with the sign of the amount.
  constexpr std::int64_t FracRaw() const { return FValue % Scale; }

  static constexpr Currency MaxValue() { return FromRaw(INT64_MAX); }
  static constexpr Currency MinValue() { return FromRaw(INT64_MIN); }

  // Sums and differences outside the range raise EOverflow.
  Currency& operator+=(Currency o);
  Currency& operator-=(Currency o);
  Currency& operator*=(Currency o);
  Currency& operator/=(Currency o);  // EZeroDivide for a zero divisor

  friend Currency operator+(Currency a, Currency b) { return a += b; }
  friend Currency operator-(Currency a, Currency b) { return a -= b; }
  friend Currency operator*(Currency a, Currency b) { return a *= b; }
  friend Currency operator/(Currency a, Currency b) { return a /= b; }
  Currency operator-() const;
  Currency operator+() const { return *this; }

  friend constexpr bool operator==(Currency a, Currency b) = default;
  friend constexpr std::strong_ordering operator<=>(Currency a, Currency b) { return a.FValue <=> b.FValue; }

  static std::int64_t RoundToRaw(long double v);

 private:
  std::int64_t FValue = 0;
};

}  // namespace plat
