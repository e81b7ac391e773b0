/*
 * Converts spin cell text to a number and back, through Int64 for the integer types and double for
 * the rest.
 */
#include "grid/edit/SpinValue.h"

#include <cmath>
#include <limits>

#include "platform/system/SysUtils.h"

namespace velt {

namespace {
bool IntegerType(TValueType T) { return T == vtWord || T == vtInteger || T == vtNegInt; }
}  // namespace

long double SpinTextValue(const plat::UnicodeString& Text, TValueType Type) {
  plat::UnicodeString T = plat::Trim(Text);
  if (IntegerType(Type)) {
    plat::Int64 V = 0;
    // A fraction such as "2.5" fails to parse here and gives 0, not 2.
    return plat::TryStrToInt64(T, V) ? static_cast<long double>(V) : 0;
  }
  double V = 0;
  return plat::TryStrToFloat(T, V) && std::isfinite(V) ? V : 0;
}

plat::UnicodeString SpinValueText(long double Value, TValueType Type) {
  if (!IntegerType(Type)) return plat::FloatToStr(static_cast<double>(Value));
  using Lim = std::numeric_limits<plat::Int64>;
  long double R = std::nearbyint(Value);
  // The negated test also sends NaN to the minimum; >= catches 2^63, which max() may round up to
  // and the cast could not hold.
  plat::Int64 I = !(R > static_cast<long double>(Lim::min())) ? Lim::min()
                  : R >= static_cast<long double>(Lim::max()) ? Lim::max()
                                                              : static_cast<plat::Int64>(R);
  return plat::IntToStr(I);
}

}  // namespace velt
