#pragma once
// Arithmetic helpers of the runtime library. Round rounds halves to even,
// as the floating-point unit does.

#include <cmath>
#include <cstdint>

namespace plat {

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// Raises EInvalidOp for NaN, infinities and values outside Int64.
std::int64_t Round(double x);
// Towards zero; the same range check.
std::int64_t Trunc(double x);
// Whole and fractional parts, towards zero, as floating point.
double Int(double x);
double Frac(double x);

// base ** exponent. A negative base needs a whole exponent (EInvalidOp
// otherwise); 0 ** negative raises EZeroDivide.
double Power(double base, double exponent);
double IntPower(double base, int exponent);
// Natural and decimal logarithms; EInvalidOp below 0, EZeroDivide at 0.
double Ln(double x);
double Log10(double x);

// -1, 0 or 1.
int Sign(double x);
int Sign(std::int64_t x);

inline int Max(int a, int b) { return a > b ? a : b; }
inline int Min(int a, int b) { return a < b ? a : b; }
inline std::int64_t Max(std::int64_t a, std::int64_t b) { return a > b ? a : b; }
inline std::int64_t Min(std::int64_t a, std::int64_t b) { return a < b ? a : b; }
inline double Max(double a, double b) { return a > b ? a : b; }
inline double Min(double a, double b) { return a < b ? a : b; }

inline bool IsNan(double x) { return std::isnan(x); }
inline bool IsInfinite(double x) { return std::isinf(x); }

}  // namespace plat
