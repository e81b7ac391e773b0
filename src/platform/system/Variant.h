#pragma once
// Variant: a value of one of several simple types, converted between them
// with the runtime library's rules. Text is UnicodeString.

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "platform/system/Currency.h"
#include "platform/system/DateUtils.h"
#include "platform/system/UString.h"

namespace plat {

using TVarType = std::uint16_t;
constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varString = 0x0100;

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

class Variant {
 public:
  Variant() = default;  // Empty
  Variant(int v) : FType(varInteger), FInt(v) {}
  Variant(std::int16_t v) : FType(varSmallint), FInt(v) {}
  Variant(std::int64_t v) : FType(varInt64), FInt(v) {}
  Variant(long long v) : FType(varInt64), FInt(static_cast<std::int64_t>(v)) {}
  Variant(double v) : FType(varDouble), FDouble(v) {}
  Variant(bool v) : FType(varBoolean), FInt(v ? 1 : 0) {}
  Variant(Currency v) : FType(varCurrency), FInt(v.GetRaw()) {}
  Variant(const UnicodeString& v) : FType(varString), FStr(v) {}
  Variant(UnicodeString&& v) : FType(varString), FStr(std::move(v)) {}
  Variant(const char16_t* v) : FType(varString), FStr(v ? v : u"") {}
  Variant(const char*) = delete;  // say which encoding: U("...") or AnsiToUnicode
  // Other integer types (unsigned, size_t, ...) are held as Int64; values
  // beyond its range raise EVariantError.
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, int> && !std::same_as<T, std::int16_t> &&
             !std::same_as<T, std::int64_t> && !std::same_as<T, long long> && !std::same_as<T, char> &&
             !std::same_as<T, char16_t> && !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
             !std::same_as<T, char32_t>)
  Variant(T v) : FType(varInt64), FInt(static_cast<std::int64_t>(v)) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t))
      if (v > static_cast<T>(INT64_MAX)) RangeError();
  }

  static Variant FromDate(TDateTime dt);
  static Variant MakeNull();

  TVarType VarType() const { return FType; }
  bool IsEmpty() const { return FType == varEmpty; }
  bool IsNull() const { return FType == varNull; }

  // Conversions with the runtime library's rules; EVariantError when a type
  // cannot convert (Null to a number), EConvertError when a text is not a
  // number. Numbers convert to integers by rounding halves to even.
  int AsInteger() const;
  std::int64_t AsInt64() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  // Empty gives ""; Null raises.
  UnicodeString AsString() const;

  // + joins two texts; otherwise (and for every other operator) a text
  // meeting a number converts to a number. Null with anything gives Null;
  // Empty counts as 0. Integer results widen to Int64 instead of
  // overflowing; "/" always gives Double.
  friend Variant operator+(const Variant& a, const Variant& b);
  friend Variant operator-(const Variant& a, const Variant& b);
  friend Variant operator*(const Variant& a, const Variant& b);
  friend Variant operator/(const Variant& a, const Variant& b);
  Variant operator-() const;
  Variant& operator+=(const Variant& b) { return *this = *this + b; }
  Variant& operator-=(const Variant& b) { return *this = *this - b; }
  Variant& operator*=(const Variant& b) { return *this = *this * b; }
  Variant& operator/=(const Variant& b) { return *this = *this / b; }

  // Two texts compare as texts (ordinal); a text and a number compare as
  // numbers; Null equals only Null and is less than anything else.
  friend bool operator==(const Variant& a, const Variant& b);
  friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }
  friend bool operator<(const Variant& a, const Variant& b);
  friend bool operator>(const Variant& a, const Variant& b) { return b < a; }
  friend bool operator<=(const Variant& a, const Variant& b) { return !(b < a); }
  friend bool operator>=(const Variant& a, const Variant& b) { return !(a < b); }

  // Raw access for code that has checked VarType.
  std::int64_t RawInt() const { return FInt; }
  double RawDouble() const { return FDouble; }
  const UnicodeString& RawString() const { return FStr; }

 private:
  [[noreturn]] static void RangeError();
  TVarType FType = varEmpty;
  std::int64_t FInt = 0;  // integers, Boolean (0/1), Currency (raw)
  double FDouble = 0;     // Double, Date
  UnicodeString FStr;
};

inline Variant Unassigned() { return Variant(); }
inline Variant Null() { return Variant::MakeNull(); }

inline TVarType VarType(const Variant& v) { return v.VarType(); }
inline bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
inline bool VarIsNull(const Variant& v) { return v.IsNull(); }
bool VarIsStr(const Variant& v);
// Integer, floating point and currency types (not Boolean, not Date).
bool VarIsNumeric(const Variant& v);
bool VarIsOrdinal(const Variant& v);
bool VarIsFloat(const Variant& v);
// The text of the value; Null and Empty give "".
UnicodeString VarToStr(const Variant& v);
UnicodeString VarToStrDef(const Variant& v, const UnicodeString& def);
// The value converted to the type; EVariantError for a type that cannot
// hold it.
Variant VarAsType(const Variant& v, TVarType type);
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
// The framework's name of a variant type: "String", "Double", ...
UnicodeString VarTypeAsText(TVarType type);

}  // namespace plat
