/*
 * Holds one evaluator value in a variant; callers test its kind with the Is functions before
 * fetching it with the matching getter.
 */
#pragma once
// The values of the expression evaluator: numbers (floating point or 64-bit
// integer) or text, and "unassigned".

#include <cstdint>
#include <string>
#include <variant>

#include "platform/system/UString.h"

namespace velt {

class ExpVariant {
 public:
  ExpVariant() = default;
  ExpVariant(double v) : FData(v) {}
  ExpVariant(std::int64_t v) : FData(v) {}
  ExpVariant(int v) : FData(static_cast<std::int64_t>(v)) {}
  ExpVariant(plat::UnicodeString v) : FData(std::move(v)) {}
  ExpVariant(const char16_t* v) : FData(plat::UnicodeString(v)) {}

  bool IsEmpty() const { return FData.index() == 0; }
  bool IsInt() const { return FData.index() == 1; }
  bool IsFloat() const { return FData.index() == 2; }
  bool IsStr() const { return FData.index() == 3; }
  // The getters don't convert: asking for a kind that isn't held throws std::bad_variant_access.
  std::int64_t Int() const { return std::get<1>(FData); }
  double Float() const { return std::get<2>(FData); }
  const plat::UnicodeString& Str() const { return std::get<3>(FData); }

  // Kinds must match too, so integer 1 and floating-point 1.0 compare unequal.
  friend bool operator==(const ExpVariant&, const ExpVariant&) = default;

 private:
  // The Is tests and getters use these positions; reordering the alternatives breaks them.
  std::variant<std::monostate, std::int64_t, double, plat::UnicodeString> FData;
};

}  // namespace velt
