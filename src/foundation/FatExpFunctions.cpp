// The built-in functions of the expression evaluator.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <unordered_map>

#include "foundation/FatExp.h"
#include "foundation/FatExpInternal.h"
#include "platform/system/RTLConsts.h"
#include "platform/system/SysMath.h"

namespace velt {

using namespace fatexp_detail;
using plat::Variant;

using Args = std::vector<Variant>;

namespace {

// Converted from std::numbers, so Radians and Degrees share the value that PI returns.
constexpr double kPi = std::numbers::pi;
// The literal has no exact double and rounds up to 2^63, one past the largest 64-bit integer, so
// tests against it must be strict.
constexpr double kInt64Limit = 9223372036854775807.0;  // 2^63

// Text that is no number reads as 0 here. The index is not checked: a function may read below its
// minArgs freely and must test a.size() beyond that.
double X(const Args& a, std::size_t i) { return NumberOf(a[i]); }
plat::UnicodeString T(const Args& a, std::size_t i) { return TextOf(a[i]); }

// Both ends are included; NaN fails both comparisons and so counts as outside.
bool Within(double x, double lo, double hi) { return x >= lo && x <= hi; }

// Trunc(x) as a 64-bit integer; false outside its range (and for NaN).
bool TruncInt(double x, std::int64_t& out) {
  // The test is written in the negative so that NaN fails it. As -2^63 is refused too, a result
  // can be negated without overflow.
  if (!(x > -kInt64Limit && x < kInt64Limit)) return false;
  out = static_cast<std::int64_t>(std::trunc(x));
  return true;
}

// Each thread has its own engine, seeded on its first use, so drawing needs no lock.
std::mt19937_64& Random() {
  thread_local std::mt19937_64 engine{std::random_device{}()};
  return engine;
}

// A random integer r with 0 <= r < range (0 for an empty range).
std::int64_t RandomBelow(std::int64_t range) {
  // The distribution includes both of its bounds, hence range - 1; a range of 0 or less would give
  // it an upper bound below the lower one.
  if (range <= 0) return 0;
  return std::uniform_int_distribution<std::int64_t>(0, range - 1)(Random());
}

// n! exactly while it fits 64 bits, else as a double (an error past the
// range of a double).
Variant FactorialValue(std::int64_t n, int step) {
  // A step of 1 gives the factorial, a step of 2 the double factorial: n = 7 with step 2
  // multiplies 7 * 5 * 3 = 105.
  if (n < 2) return IntValue(1);
  std::int64_t exact = 1;
  std::int64_t i = n;
  for (; i >= 2; i -= step) {
    // On overflow the builtin stores the wrapped product, so exact is of no use after the break.
    // With step 1, n = 20 still fits and n = 21 does not.
    if (__builtin_mul_overflow(exact, i, &exact)) break;
  }
  // The loop ran to its end only if i fell below 2; a larger i means it broke off on overflow.
  if (i < 2) return IntValue(exact);
  // Overflowed: go on in floating point from the product so far.
  long double f = 1;
  // The product is built again from n, since the integer one is lost.
  for (std::int64_t j = n; j >= 2; j -= step) {
    f *= static_cast<long double>(j);
    // FloatValue throws on infinity, so this ends the calculation with the overflow error; 170!
    // still passes, 171! does not.
    if (f > std::numeric_limits<double>::max()) return FloatValue(std::numeric_limits<double>::infinity());
  }
  return FloatValue(static_cast<double>(f));
}

// The greatest common divisor of two whole doubles of any size: the
// remainders of Euclid's steps are exact in floating point.
double WholeGcd(double a, double b) {
  // Signs are dropped first. For 12 and 18 the pairs run (12, 18), (18, 12), (12, 6), (6, 0),
  // giving 6; a zero a gives b.
  a = std::fabs(a);
  b = std::fabs(b);
  while (b != 0) {
    const double t = std::fmod(a, b);
    a = b;
    b = t;
  }
  return a;
}

// A whole result: an integer while it fits 64 bits, else a float.
Variant WholeValue(double x) {
  // The strict bounds keep the cast defined.
  if (x > -kInt64Limit && x < kInt64Limit) return IntValue(static_cast<std::int64_t>(x));
  return FloatValue(x);
}

std::uint64_t Gcd(std::uint64_t a, std::uint64_t b) {
  while (b != 0) {
    std::uint64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

void Pi(Args&, Variant& v) { v = FloatValue(kPi); }
void Abs(Args& a, Variant& v) { v = FloatValue(std::fabs(X(a, 0))); }
// A power that is infinite or not a number is raised as an error by FloatValue.
void Power(Args& a, Variant& v) { v = FloatValue(plat::Power(X(a, 0), X(a, 1))); }

// Outside the range v keeps the 0 that CallBuiltinFunction put there; many functions below answer
// arguments outside their domain in this way.
void Ceiling(Args& a, Variant& v) {
  double x = X(a, 0);
  // Whole results within the 32-bit integer range only.
  if (x < 2147483647.0 && x >= -2147483647.0) v = IntValue(static_cast<std::int64_t>(std::ceil(x)));
}

void Floor(Args& a, Variant& v) {
  double x = X(a, 0);
  if (Within(x, -2147483647.0, 2147483647.0)) v = IntValue(static_cast<std::int64_t>(std::floor(x)));
}

void Combin(Args& a, Variant& v) {
  std::int64_t n, k;
  if (!TruncInt(X(a, 0), n) || !TruncInt(X(a, 1), k)) return;
  // There is no way to choose more than n items or a negative number of them, so the result stays
  // 0.
  if (n < 0 || k < 0 || k > n) return;
  // Choosing k items equals leaving out n - k, so the smaller count gives the shorter loop: 8 of
  // 10 is worked out as 2 of 10.
  k = std::min(k, n - k);
  // Also keeps the loop below to at most 2000 steps, however large n is.
  if (k > 2000) {
    // Far past the range of a double unless n is close to k; lgamma tells.
    double l = std::lgamma(static_cast<double>(n) + 1) - std::lgamma(static_cast<double>(k) + 1) -
               std::lgamma(static_cast<double>(n - k) + 1);
    v = FloatValue(std::round(std::exp(l)));
    return;
  }
  // Multiplying before dividing makes each step a binomial coefficient itself, hence whole: for 2
  // of 10, 9 / 1 = 9, then 9 * 10 / 2 = 45.
  long double c = 1;
  for (std::int64_t i = 1; i <= k; ++i) c = c * static_cast<long double>(n - k + i) / static_cast<long double>(i);
  v = FloatValue(static_cast<double>(std::roundl(c)));
}

void GcdFn(Args& a, Variant& v) {
  // 0 is the neutral start, as the divisor of 0 and x is x.
  double g = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double x = X(a, i);
    if (!(x >= 1) || !std::isfinite(x)) return;  // below 1 (or no number): 0
    // Fractions are dropped, so 12.9 and 18 give 6.
    g = WholeGcd(g, std::trunc(x));
  }
  v = WholeValue(g);
}

std::uint64_t Magnitude(std::int64_t n) {
  // The negation is done in unsigned arithmetic, where even the smallest 64-bit integer has a
  // defined magnitude.
  return n < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
}

// The least common multiple where an argument lies beyond 64 bits: whole
// doubles, exact while the result has at most 53 significant bits.
void LargeLcm(Args& a, Variant& v) {
  // The sign is taken from the first argument and put back at the end; the work in between is on
  // magnitudes. LcmFn has already ruled out a first argument that truncates to 0.
  const double first = std::trunc(X(a, 0));
  double m = std::fabs(first);
  for (std::size_t i = 1; i < a.size(); ++i) {
    const double n = std::fabs(std::trunc(X(a, i)));
    if (n == 0) return;
    // The divisor goes into m without remainder, and dividing first keeps the intermediate value
    // no larger than the multiple: 4 and 6 give 4 / 2 * 6 = 12.
    m = m / WholeGcd(m, n) * n;
  }
  v = FloatValue(first < 0 ? -m : m);  // an infinite product raises the overflow error
}

void LcmFn(Args& a, Variant& v) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!std::isfinite(X(a, i))) return;
  if (std::fabs(X(a, 0)) < 1) return;  // no multiple of 0 but 0
  std::int64_t first;
  // One argument beyond 64 bits is enough to send the whole list to LargeLcm, so the scan stops at
  // the first.
  bool large = !TruncInt(X(a, 0), first);
  for (std::size_t i = 1; i < a.size() && !large; ++i) {
    std::int64_t n;
    large = !TruncInt(X(a, i), n);
  }
  if (large) {
    LargeLcm(a, v);
    return;
  }
  // The least common multiple of the whole parts, with the sign of the first.
  // It is kept as a product of factors, each a 64-bit integer, so that it
  // stays exact past 64 bits: a further argument n adds the factor
  // n / gcd(n, product), and gcd(n, f1 * f2 * ...) is found factor by factor
  // as gcd(n, f1) * gcd(n / gcd(n, f1), f2 * ...).
  std::vector<std::uint64_t> factors{Magnitude(first)};
  // The product is kept twice: exact is valid only while fits holds, and product carries the size
  // in floating point beyond that.
  std::uint64_t exact = factors[0];
  bool fits = true;
  long double product = static_cast<long double>(factors[0]);
  for (std::size_t i = 1; i < a.size(); ++i) {
    std::int64_t n;
    if (!TruncInt(X(a, i), n)) return;
    if (n == 0) return;  // a zero argument divides nothing: 0
    std::uint64_t rest = Magnitude(n);
    // For 4, 6, 10 the list starts as 4; 6 leaves 6 / 2 = 3, and 10 leaves 10 / 2 = 5, which
    // shares nothing with 3. The product is 4 * 3 * 5 = 60.
    for (std::size_t f = 0; f < factors.size() && rest > 1; ++f) rest /= Gcd(rest, factors[f]);
    // The argument already divides the product, so it adds no factor.
    if (rest == 1) continue;
    factors.push_back(rest);
    product *= static_cast<long double>(rest);
    if (product > std::numeric_limits<double>::max()) {
      v = FloatValue(std::numeric_limits<double>::infinity());  // raises the overflow error
      return;
    }
    // Once fits is false the multiplication is skipped, as exact may have wrapped.
    if (fits && (__builtin_mul_overflow(exact, rest, &exact) || exact > static_cast<std::uint64_t>(INT64_MAX)))
      fits = false;
  }
  if (fits) {
    // exact is at most INT64_MAX here, so the cast and the negation cannot overflow.
    std::int64_t r = static_cast<std::int64_t>(exact);
    v = IntValue(first < 0 ? -r : r);
  } else {
    v = FloatValue(static_cast<double>(first < 0 ? -product : product));
  }
}

// Rounds toward zero, so -2.7 gives -2. Unlike Trunc, it sets no limit on the size of x.
void IntFn(Args& a, Variant& v) { v = FloatValue(std::trunc(X(a, 0))); }
void Frac(Args& a, Variant& v) {
  double x = X(a, 0);
  // The fraction keeps the sign of x: -2.75 gives -0.75.
  v = FloatValue(x - std::trunc(x));
}

void Fact(Args& a, Variant& v) {
  double x = X(a, 0);
  if (std::isnan(x)) return;  // no number: outside the domain
  // Negative numbers also end here and give 1.
  if (x < 2) {
    v = IntValue(1);
    return;
  }
  if (x > 200) {  // certainly past the range of a double
    v = FloatValue(std::numeric_limits<double>::infinity());
    return;
  }
  // The fraction is dropped, so 5.9 gives 5! = 120. The limit above keeps the cast in range; 171
  // to 200 raise the overflow error inside FactorialValue.
  v = FactorialValue(static_cast<std::int64_t>(x), 1);
}

void FactDouble(Args& a, Variant& v) {
  double x = X(a, 0);
  if (std::isnan(x)) return;
  if (x < 2) {
    v = IntValue(1);
    return;
  }
  // The bound is higher than in Fact because only every second number is multiplied: for 300 the
  // product, about 8.2e307, still fits a double.
  if (x > 400) {
    v = FloatValue(std::numeric_limits<double>::infinity());
    return;
  }
  v = FactorialValue(static_cast<std::int64_t>(x), 2);
}

void Log(Args& a, Variant& v) {
  double x = X(a, 0);
  double base = a.size() > 1 ? X(a, 1) : 10;
  // The logarithm of base 1 is 0 and would be a zero divisor.
  if (x > 0 && base > 0 && base != 1) v = FloatValue(std::log(x) / std::log(base));
}

void Log10(Args& a, Variant& v) {
  double x = X(a, 0);
  if (x > 0) v = FloatValue(std::log10(x));
}

void Mod(Args& a, Variant& v) {
  const double x = std::trunc(X(a, 0)), y = std::trunc(X(a, 1));
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  // Tests the truncated divisor, so 0.5 raises this error as well.
  if (y == 0) throw plat::EZeroDivide(plat::SDivByZero);
  // The remainder of whole doubles is exact, whatever their size; its sign
  // follows x, as the 64-bit remainder's does.
  v = FloatValue(std::fmod(x, y) + 0.0);
}

void Rand(Args& a, Variant& v) {
  std::int64_t n;
  // An argument of 5 gives 0 to 4; zero and negative ones give 0.
  if (TruncInt(X(a, 0), n)) v = IntValue(RandomBelow(n));
}

void RandBetween(Args& a, Variant& v) {
  std::int64_t x, y;
  if (!TruncInt(X(a, 0), x) || !TruncInt(X(a, 1), y)) return;
  // The bounds may come in either order.
  std::int64_t lo = std::min(x, y), hi = std::max(x, y);
  // Must be handled apart: with a span of 0, span - 1 would wrap to the largest unsigned value.
  if (lo == hi) {
    v = IntValue(lo);
    return;
  }
  // The distance can exceed a signed 64-bit integer, so it is taken unsigned, and the sum below is
  // converted back the same way.
  std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
  // The larger bound is not drawn: 1 and 6 give 1 to 5.
  std::uint64_t r = std::uniform_int_distribution<std::uint64_t>(0, span - 1)(Random());
  v = IntValue(static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + r));
}

void Max(Args& a, Variant& v) {
  // Starting from the first argument rather than 0 keeps lists of negative numbers right: -5 and
  // -2 give -2.
  double m = X(a, 0);
  for (std::size_t i = 1; i < a.size(); ++i) m = std::max(m, X(a, i));
  v = FloatValue(m);
}

void Min(Args& a, Variant& v) {
  double m = X(a, 0);
  for (std::size_t i = 1; i < a.size(); ++i) m = std::min(m, X(a, i));
  v = FloatValue(m);
}

void Radians(Args& a, Variant& v) { v = FloatValue(X(a, 0) * kPi / 180); }
void Degrees(Args& a, Variant& v) { v = FloatValue(X(a, 0) * 180 / kPi); }
void Tan(Args& a, Variant& v) { v = FloatValue(std::tan(X(a, 0))); }
void Tanh(Args& a, Variant& v) { v = FloatValue(std::tanh(X(a, 0))); }
void Atan(Args& a, Variant& v) { v = FloatValue(std::atan(X(a, 0))); }
void Asinh(Args& a, Variant& v) { v = FloatValue(std::asinh(X(a, 0))); }
void Atan2(Args& a, Variant& v) { v = FloatValue(std::atan2(X(a, 0), X(a, 1))); }

void Atanh(Args& a, Variant& v) {
  double x = X(a, 0);
  if (x > -1 && x < 1) v = FloatValue(std::atanh(x));  // infinite at -1 and 1
}

void Cos(Args& a, Variant& v) {
  double x = X(a, 0);
  // Beyond these bounds, as in Sin, the result stays 0.
  if (Within(x, -9e18, 9e18)) v = FloatValue(std::cos(x));
}

void Sin(Args& a, Variant& v) {
  double x = X(a, 0);
  if (Within(x, -9e18, 9e18)) v = FloatValue(std::sin(x));
}

void Exp(Args& a, Variant& v) {
  double x = X(a, 0);
  // From about 709.8 up to the bound the exponential is infinite in a double, so FloatValue raises
  // the overflow error; past the bound the result is 0.
  if (Within(x, -11356, 11356)) v = FloatValue(std::exp(x));
}

void Ln(Args& a, Variant& v) {
  double x = X(a, 0);
  if (x > 0) v = FloatValue(std::log(x));
}

void Round(Args& a, Variant& v) {
  double x = X(a, 0);
  if (Within(x, -1e9, 1e9)) v = FloatValue(RoundHalfAway(x));
}

void Sqrt(Args& a, Variant& v) {
  double x = X(a, 0);
  if (x >= 0) v = FloatValue(std::sqrt(x));
}

void Sqr(Args& a, Variant& v) {
  double x = X(a, 0);
  v = FloatValue(x * x);  // every double lies within the range of the rule
}

void Trunc(Args& a, Variant& v) {
  double x = X(a, 0);
  if (Within(x, -1e9, 1e9)) v = FloatValue(std::trunc(x));
}

void Asin(Args& a, Variant& v) {
  double x = X(a, 0);
  if (Within(x, -1, 1)) v = FloatValue(std::asin(x));
}

void Acos(Args& a, Variant& v) {
  double x = X(a, 0);
  if (Within(x, -1, 1)) v = FloatValue(std::acos(x));
}

void Cosh(Args& a, Variant& v) {
  double x = X(a, 0);
  if (Within(x, -11356, 11356)) v = FloatValue(std::cosh(x));
}

void Sinh(Args& a, Variant& v) {
  double x = X(a, 0);
  if (Within(x, -11356, 11356)) v = FloatValue(std::sinh(x));
}

void Acosh(Args& a, Variant& v) {
  double x = X(a, 0);
  if (x >= 1) v = FloatValue(std::acosh(x));
}

void Sum(Args& a, Variant& v) {
  double s = 0;
  for (std::size_t i = 0; i < a.size(); ++i) s += X(a, i);
  v = FloatValue(s);
}

void Avg(Args& a, Variant& v) {
  double s = 0;
  for (std::size_t i = 0; i < a.size(); ++i) s += X(a, i);
  // The table demands one argument, so the divisor is not 0. Text that is no number still counts:
  // 4 and "x" average 2.
  v = FloatValue(s / static_cast<double>(a.size()));
}

void Concatenate(Args& a, Variant& v) {
  plat::UnicodeString s;
  for (std::size_t i = 0; i < a.size(); ++i) s += T(a, i);
  v = TextValue(s);
}

void Len(Args& a, Variant& v) { v = IntValue(static_cast<std::int64_t>(T(a, 0).size())); }

// A count or position argument as an int, clamped to the range of a text.
std::int64_t Count(double x) {
  // NaN also takes this branch; callers treat a negative count as nothing and a negative position
  // as 1. The two limits keep the cast below defined.
  if (!(x > -1e15)) return -1;
  if (!(x < 1e15)) return static_cast<std::int64_t>(1e15);
  return static_cast<std::int64_t>(std::trunc(x));
}

void FindIn(Args& a, Variant& v, bool ignoreCase) {
  plat::UnicodeString sub = T(a, 0), text = T(a, 1);
  std::int64_t start = a.size() > 2 ? Count(X(a, 2)) : 1;
  if (start < 1) start = 1;
  // An empty search text gives 0, although find would report a match at the start position.
  if (sub.empty() || text.empty() || start > static_cast<std::int64_t>(text.size())) {
    v = IntValue(0);
    return;
  }
  if (ignoreCase) {
    // Both texts are converted, since find compares exactly.
    sub = UpperText(sub);
    text = UpperText(text);
  }
  // Positions count from 1 and find counts from 0: "na" in "banana" from position 4 is searched
  // from index 3, found at 4 and reported as 5.
  std::size_t p = text.find(sub, static_cast<std::size_t>(start - 1));
  v = IntValue(p == plat::UnicodeString::npos ? 0 : static_cast<std::int64_t>(p) + 1);
}

void Find(Args& a, Variant& v) { FindIn(a, v, false); }
void Search(Args& a, Variant& v) { FindIn(a, v, true); }

void Left(Args& a, Variant& v) {
  plat::UnicodeString s = T(a, 0);
  std::int64_t n = Count(X(a, 1));
  // substr cuts a count that runs past the end.
  v = TextValue(n <= 0 ? plat::UnicodeString() : s.substr(0, static_cast<std::size_t>(n)));
}

void Right(Args& a, Variant& v) {
  plat::UnicodeString s = T(a, 0);
  std::int64_t n = Count(X(a, 1));
  if (n <= 0) {
    v = TextValue(u"");
  } else if (n >= static_cast<std::int64_t>(s.size())) {
    v = TextValue(s);
  } else {
    v = TextValue(s.substr(s.size() - static_cast<std::size_t>(n)));
  }
}

void Mid(Args& a, Variant& v) {
  plat::UnicodeString s = T(a, 0);
  std::int64_t start = Count(X(a, 1)), n = Count(X(a, 2));
  // Raising the start leaves n as it is: "abcd" from 0 for 2 characters gives "ab".
  if (start < 1) start = 1;
  if (n <= 0 || start > static_cast<std::int64_t>(s.size())) {
    v = TextValue(u"");
    return;
  }
  v = TextValue(s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n)));
}

void Lower(Args& a, Variant& v) { v = TextValue(LowerText(T(a, 0))); }
void Upper(Args& a, Variant& v) { v = TextValue(UpperText(T(a, 0))); }
void Trim(Args& a, Variant& v) { v = TextValue(TrimText(T(a, 0))); }

void Text(Args& a, Variant& v) { v = TextValue(FloatText(ToDouble(a[0]))); }
void IntToStrFn(Args& a, Variant& v) { v = TextValue(Num(ToInt64(a[0]))); }

void Value(Args& a, Variant& v) {
  double x;
  // x is set only on success; unreadable text leaves the result 0.
  if (TryTextToNumber(T(a, 0), x)) v = FloatValue(x);
}

void StrToIntFn(Args& a, Variant& v) {
  std::int64_t n;
  if (TryTextToInt64(T(a, 0), n)) v = IntValue(n);
}

// fn finds its result preset to integer 0 and may leave it so; minArgs is the number of arguments
// it can read unchecked.
struct Builtin {
  std::size_t minArgs;
  void (*fn)(Args&, Variant&);
};

// Built once, on the first call. Names are matched exactly, so they must arrive in upper case;
// some functions stand under two names, such as MID and COPY.
const std::unordered_map<std::string, Builtin>& Table() {
  static const std::unordered_map<std::string, Builtin> table = {
      {"PI", {0, Pi}},           {"ABS", {1, Abs}},
      {"POWER", {2, Power}},     {"CEILING", {1, Ceiling}},
      {"COMBIN", {2, Combin}},   {"GCD", {1, GcdFn}},
      {"LCM", {1, LcmFn}},       {"INT", {1, IntFn}},
      {"FRAC", {1, Frac}},       {"FACT", {1, Fact}},
      {"FACTDOUBLE", {1, FactDouble}}, {"LOG", {1, Log}},
      {"LOG10", {1, Log10}},     {"MOD", {2, Mod}},
      {"RAND", {1, Rand}},       {"RANDBETWEEN", {2, RandBetween}},
      {"MAX", {1, Max}},         {"MIN", {1, Min}},
      {"RADIANS", {1, Radians}}, {"DEGREES", {1, Degrees}},
      {"FLOOR", {1, Floor}},     {"TAN", {1, Tan}},
      {"TANH", {1, Tanh}},       {"ATAN", {1, Atan}},
      {"ASINH", {1, Asinh}},     {"ATAN2", {2, Atan2}},
      {"ATANH", {1, Atanh}},     {"COS", {1, Cos}},
      {"SIN", {1, Sin}},         {"EXP", {1, Exp}},
      {"LN", {1, Ln}},           {"ROUND", {1, Round}},
      {"SQRT", {1, Sqrt}},       {"SQR", {1, Sqr}},
      {"TRUNC", {1, Trunc}},     {"ASIN", {1, Asin}},
      {"ACOS", {1, Acos}},       {"COSH", {1, Cosh}},
      {"SINH", {1, Sinh}},       {"ACOSH", {1, Acosh}},
      {"SUM", {1, Sum}},         {"AVG", {1, Avg}},
      {"CONCATENATE", {1, Concatenate}}, {"LEN", {1, Len}},
      {"LENGTH", {1, Len}},      {"POS", {2, Find}},
      {"FIND", {2, Find}},       {"SEARCH", {2, Search}},
      {"LEFT", {2, Left}},       {"LOWER", {1, Lower}},
      {"UPPER", {1, Upper}},     {"MID", {3, Mid}},
      {"COPY", {3, Mid}},        {"RIGHT", {2, Right}},
      {"TEXT", {1, Text}},       {"FLOATTOSTR", {1, Text}},
      {"INTTOSTR", {1, IntToStrFn}}, {"TRIM", {1, Trim}},
      {"VALUE", {1, Value}},     {"STRTOFLOAT", {1, Value}},
      {"STRTOINT", {1, StrToIntFn}},
  };
  return table;
}

}  // namespace

// False means an unknown name or too few arguments, with Value untouched; surplus arguments are
// accepted. Errors thrown by a function pass through to the caller.
bool CallBuiltinFunction(const plat::AnsiString& Name, std::vector<Variant>& Args, Variant& Value) {
  const auto& table = Table();
  auto it = table.find(Name);
  if (it == table.end()) return false;
  // Every built-in but PI needs at least one argument.
  if (it->second.minArgs > 0 && Args.size() < it->second.minArgs) return false;
  if (it->second.minArgs == 0 && Name != "PI" && Args.empty()) return false;
  // Must come before the call, as functions return early and rely on this 0.
  Value = IntValue(0);
  it->second.fn(Args, Value);
  return true;
}

double RoundHalfAway(double x) {
  // First to four decimals as a currency amount, halves to even.
  long double scaled = static_cast<long double>(x) * 10000;
  // The negated test also stops NaN and infinity before the integer conversion.
  if (!(std::fabs(scaled) < 9223372036854775807.0L)) throw plat::EInvalidOp(plat::SInvalidOp);
  std::int64_t raw = std::llrint(scaled);
  // Needed where the fourth decimal carries into the whole part: 2.99999 becomes 30000 and gives
  // 3, while the steps below would start from trunc(x) = 2.
  if (raw % 10000 == 0) return static_cast<double>(raw / 10000);
  std::int64_t mag = raw < 0 ? -raw : raw;
  // Only the first decimal of the rounded amount decides: 2.49996 becomes 25000, whose digit 5
  // rounds up to 3.
  int firstDecimal = static_cast<int>((mag % 10000) / 1000);
  double t = std::trunc(std::fabs(x));
  double r = firstDecimal >= 5 ? t + 1 : t;
  // The rounding was done on the magnitude, so -2.5 gives -3.
  return x < 0 ? -r : r;
}

}  // namespace velt
