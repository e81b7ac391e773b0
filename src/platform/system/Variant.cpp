/*
 * Implements the conversions, arithmetic and comparison of a Variant, whose type tag decides which
 * stored field holds its value. Arithmetic and comparison settle Null and text pairs first, then
 * turn both operands into a Num and pick the narrowest common form: integer, then Currency, then
 * Double. The As... methods convert one value and raise EVariantError when it has no counterpart
 * in the requested type, and VarAsType builds on them to make a new Variant. Null has to be
 * handled before ToNum, which rejects it.
 */
#include "platform/system/RTLConsts.h"
#include "platform/system/Variant.h"

#include <cmath>

#include "platform/system/Exceptions.h"
#include "platform/system/SysMath.h"
#include "platform/system/SysUtils.h"

namespace plat {
namespace {

// Being noreturn, it can end a switch branch of a function that returns a value.
[[noreturn]] void CastError(TVarType from, TVarType to) {
  throw EVariantError(Format(SVarTypeCastError, {VarTypeAsText(from), VarTypeAsText(to)}));
}

// Boolean counts as an integer here, so VarIsOrdinal accepts it.
bool IsIntegerType(TVarType t) { return t == varSmallint || t == varInteger || t == varInt64 || t == varBoolean; }

// A numeric view of an operand: Boolean True is -1, Empty is 0, a text is
// read as a Double.
struct Num {
  // The kind tells which member is valid: i for both integer kinds, c for Currency, d for Double
  // and Date.
  enum Kind { kInt, kInt64, kCurrency, kDouble, kDate } kind = kInt;
  std::int64_t i = 0;
  double d = 0;
  Currency c;
};

// The target only names the wanted type in the error text; the result is the same for any target.
// Null reaches the default branch and raises.
Num ToNum(const Variant& v, TVarType target) {
  Num n;
  switch (v.VarType()) {
    case varEmpty: n.kind = Num::kInt; n.i = 0; break;
    case varSmallint:
    case varInteger: n.kind = Num::kInt; n.i = v.RawInt(); break;
    case varBoolean: n.kind = Num::kInt; n.i = v.RawInt() ? -1 : 0; break;
    case varInt64: n.kind = Num::kInt64; n.i = v.RawInt(); break;
    case varCurrency: n.kind = Num::kCurrency; n.c = Currency::FromRaw(v.RawInt()); break;
    case varDouble: n.kind = Num::kDouble; n.d = v.RawDouble(); break;
    case varDate: n.kind = Num::kDate; n.d = v.RawDouble(); break;
    case varString: {
      double d;
      if (!TryStrToFloat(v.RawString(), d)) CastError(varString, target);
      n.kind = Num::kDouble;
      n.d = d;
      break;
    }
    default: CastError(v.VarType(), target);
  }
  return n;
}

double NumDouble(const Num& n) {
  switch (n.kind) {
    case Num::kInt:
    case Num::kInt64: return static_cast<double>(n.i);
    case Num::kCurrency: return n.c.ToDouble();
    default: return n.d;
  }
}

// An Int64 operand keeps the result Int64. Otherwise the size decides: 2000000000 + 2000000000 no
// longer fits 32 bits and becomes an Int64.
Variant FromInt64(std::int64_t v, bool wide) {
  if (!wide && v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int>(v));
  return Variant(v);
}

enum Op { kAdd, kSub, kMul, kDiv };

// The order of the tests matters: Null wins over everything, even a division by zero, and text is
// joined before any attempt to read it as a number.
Variant Arith(const Variant& a, const Variant& b, Op op) {
  if (a.IsNull() || b.IsNull()) return Null();
  if (op == kAdd) {
    const bool as = a.VarType() == varString, bs = b.VarType() == varString;
    // Two texts are joined, and Empty beside a text counts as an empty text. A text beside a
    // number is added instead: "2" + 3 gives the Double 5.
    if ((as && bs) || (as && b.IsEmpty()) || (bs && a.IsEmpty())) return Variant(VarToStr(a) + VarToStr(b));
  }
  // Without this case Empty / Empty would go on to the division below and raise as 0 / 0.
  if (a.IsEmpty() && b.IsEmpty()) return op == kDiv ? Variant(0.0) : Variant(0);
  const Num x = ToNum(a, varDouble), y = ToNum(b, varDouble);
  if (op == kDiv) {
    const double dx = NumDouble(x), dy = NumDouble(y);
    // 0 / 0 and NaN / 0 raise EInvalidOp, 5 / 0 raises EZeroDivide. Division otherwise gives a
    // Double, even for two Currency operands.
    if (dy == 0) {
      if (dx == 0 || std::isnan(dx)) throw EInvalidOp(SInvalidOp);
      throw EZeroDivide(SZeroDivide);
    }
    return Variant(dx / dy);
  }
  // Integers stay integers while they fit.
  if ((x.kind == Num::kInt || x.kind == Num::kInt64) && (y.kind == Num::kInt || y.kind == Num::kInt64)) {
    const bool wide = x.kind == Num::kInt64 || y.kind == Num::kInt64;
    std::int64_t r;
    bool overflow;
    switch (op) {
      case kAdd: overflow = __builtin_add_overflow(x.i, y.i, &r); break;
      case kSub: overflow = __builtin_sub_overflow(x.i, y.i, &r); break;
      default: overflow = __builtin_mul_overflow(x.i, y.i, &r); break;
    }
    if (!overflow) return FromInt64(r, wide);
    // The result does not fit 64 bits, so it is worked out again as a Double, which keeps the
    // magnitude but may lose the last digits.
    const double dx = static_cast<double>(x.i), dy = static_cast<double>(y.i);
    return Variant(op == kAdd ? dx + dy : op == kSub ? dx - dy : dx * dy);
  }
  const bool anyDouble = x.kind == Num::kDouble || y.kind == Num::kDouble;
  const bool anyDate = x.kind == Num::kDate || y.kind == Num::kDate;
  const bool anyCurr = x.kind == Num::kCurrency || y.kind == Num::kCurrency;
  // Currency survives only beside Currency or an integer; a Double or Date operand moves the sum
  // into floating point.
  if (anyCurr && !anyDouble && !anyDate) {
    const Currency cx = x.kind == Num::kCurrency ? x.c : Currency(x.i);
    const Currency cy = y.kind == Num::kCurrency ? y.c : Currency(y.i);
    return Variant(op == kAdd ? cx + cy : op == kSub ? cx - cy : cx * cy);
  }
  // A product is a plain Double even when one factor is a date.
  const double dx = NumDouble(x), dy = NumDouble(y);
  const double r = op == kAdd ? dx + dy : op == kSub ? dx - dy : dx * dy;
  // A date moved by a number stays a date; the difference of two dates is a
  // number of days.
  if (anyDate && op != kMul && !(op == kSub && x.kind == Num::kDate && y.kind == Num::kDate)) return Variant::FromDate(r);
  return Variant(r);
}

}  // namespace

UnicodeString VarTypeAsText(TVarType type) {
  switch (type) {
    case varEmpty: return u"Empty";
    case varNull: return u"Null";
    case varSmallint: return u"Smallint";
    case varInteger: return u"Integer";
    case varDouble: return u"Double";
    case varCurrency: return u"Currency";
    case varDate: return u"Date";
    case varBoolean: return u"Boolean";
    case varInt64: return u"Int64";
    case varString: return u"String";
    default: return u"Unknown";
  }
}

void Variant::RangeError() { throw EVariantError(Format(SVarTypeCastError, {u"UInt64", u"Int64"})); }

// A date shares FDouble with a plain Double, so the type tag alone tells them apart.
Variant Variant::FromDate(TDateTime dt) {
  Variant v;
  v.FType = varDate;
  v.FDouble = dt;
  return v;
}

Variant Variant::MakeNull() {
  Variant v;
  v.FType = varNull;
  return v;
}

std::int64_t Variant::AsInt64() const {
  switch (FType) {
    case varEmpty: return 0;
    case varSmallint:
    case varInteger:
    case varInt64: return FInt;
    case varBoolean: return FInt ? -1 : 0;
    case varCurrency: {
      // round the currency amount to a whole number, halves to even
      const std::int64_t q = FInt / Currency::Scale, r = FInt % Currency::Scale;
      const std::int64_t ar = r < 0 ? -r : r;
      // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -3.5 gives -4. The sign comes
      // from FInt because q is 0 for an amount such as -0.7, which must become -1.
      if (ar > Currency::Scale / 2 || (ar == Currency::Scale / 2 && (q % 2) != 0)) return q + (FInt < 0 ? -1 : 1);
      return q;
    }
    case varDouble:
    case varDate:
      // The negated test also catches NaN. The upper bound is exclusive because 2^63 is one more
      // than the largest Int64.
      if (!(FDouble >= -9223372036854775808.0 && FDouble < 9223372036854775808.0)) CastError(FType, varInt64);
      return Round(FDouble);
    case varString: {
      Int64 i;
      // Whole numbers are parsed as integers first, since a Double cannot hold every value above
      // 2^53 exactly. Text such as "2.5" takes the second way and is rounded.
      if (TryStrToInt64(FStr, i)) return i;
      double d;
      if (TryStrToFloat(FStr, d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) return Round(d);
      CastError(varString, varInt64);
    }
    default: CastError(FType, varInt64);
  }
}

int Variant::AsInteger() const {
  std::int64_t v;
  try {
    v = AsInt64();
  } catch (const EVariantError&) {
    // Raised anew so that the message names Integer as the target, not Int64.
    CastError(FType, varInteger);
  }
  if (v < INT32_MIN || v > INT32_MAX) CastError(FType, varInteger);
  return static_cast<int>(v);
}

double Variant::AsDouble() const {
  if (FType == varNull) CastError(varNull, varDouble);
  return NumDouble(ToNum(*this, varDouble));
}

Currency Variant::AsCurrency() const {
  switch (FType) {
    case varCurrency: return Currency::FromRaw(FInt);
    case varString: {
      Currency c;
      if (!TryStrToCurr(FStr, c)) CastError(varString, varCurrency);
      return c;
    }
    case varSmallint:
    case varInteger:
    case varInt64:
      // FInt is a plain whole number here, not the scaled amount of varCurrency, so it is checked
      // against the limits in whole units before scaling.
      if (FInt > Currency::MaxValue().Trunc() || FInt < Currency::MinValue().Trunc()) CastError(FType, varCurrency);
      return Currency(FInt);
    case varBoolean: return Currency(FInt ? -1 : 0);
    case varEmpty: return Currency();
    case varDouble:
    case varDate:
      try {
        return Currency(FDouble);
      } catch (const EMathError&) {
        // A failed conversion surfaces as EVariantError like the other bad casts, not as a math
        // error.
        CastError(FType, varCurrency);
      }
    default: CastError(FType, varCurrency);
  }
}

// Text must parse as a date and is not tried as a number. Other types are read as a count of days,
// so Empty gives 0.
TDateTime Variant::AsDateTime() const {
  if (FType == varString) {
    TDateTime d;
    if (!TryStrToDateTime(FStr, d)) CastError(varString, varDate);
    return d;
  }
  if (FType == varNull) CastError(varNull, varDate);
  return NumDouble(ToNum(*this, varDate));
}

// Currency can be tested on its raw value, as scaling does not change whether it is zero. Text may
// be True or False, with spaces around it, or a number: "0" is false and "2.5" is true.
bool Variant::AsBoolean() const {
  switch (FType) {
    case varEmpty: return false;
    case varBoolean:
    case varSmallint:
    case varInteger:
    case varInt64:
    case varCurrency: return FInt != 0;
    case varDouble:
    case varDate: return FDouble != 0;
    case varString: {
      if (SameText(Trim(FStr), u"True")) return true;
      if (SameText(Trim(FStr), u"False")) return false;
      double d;
      if (TryStrToFloat(FStr, d)) return d != 0;
      CastError(varString, varBoolean);
    }
    default: CastError(FType, varBoolean);
  }
}

// Null raises here; VarToStr is the form that turns it into an empty text.
UnicodeString Variant::AsString() const {
  switch (FType) {
    case varEmpty: return UnicodeString();
    case varString: return FStr;
    case varSmallint:
    case varInteger:
    case varInt64: return IntToStr(FInt);
    case varBoolean: return FInt ? u"True" : u"False";
    case varCurrency: return CurrToStr(Currency::FromRaw(FInt));
    case varDouble: return FloatToStr(FDouble);
    case varDate: return DateTimeToStr(FDouble);
    default: CastError(FType, varString);
  }
}

Variant operator+(const Variant& a, const Variant& b) { return Arith(a, b, kAdd); }
Variant operator-(const Variant& a, const Variant& b) { return Arith(a, b, kSub); }
Variant operator*(const Variant& a, const Variant& b) { return Arith(a, b, kMul); }
Variant operator/(const Variant& a, const Variant& b) { return Arith(a, b, kDiv); }

// Subtracting from zero brings in the widening rules of Arith: negating the Integer -2147483648
// gives an Int64, and the lowest Int64 becomes a Double. A date stays a date.
Variant Variant::operator-() const {
  if (IsNull()) return *this;
  return Arith(Variant(0), *this, kSub);
}

// Null equals Null and sorts below everything else, so comparing with it never raises.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) {
    if (a.IsNull() && b.IsNull()) return vrEqual;
    return a.IsNull() ? vrLessThan : vrGreaterThan;
  }
  const TVarType ta = a.VarType(), tb = b.VarType();
  // Two texts compare as text, so "10" comes before "9", while "10" against the number 9 compares
  // as numbers. Empty equals an empty text. Text that is no number raises when set against a
  // number.
  if ((ta == varString || ta == varEmpty) && (tb == varString || tb == varEmpty)) {
    const int c = CompareStr(VarToStr(a), VarToStr(b));
    return c == 0 ? vrEqual : (c < 0 ? vrLessThan : vrGreaterThan);
  }
  const Num x = ToNum(a, varDouble), y = ToNum(b, varDouble);
  // Integers are compared exactly; as Doubles, 2^53 and 2^53 + 1 would look equal.
  if ((x.kind == Num::kInt || x.kind == Num::kInt64) && (y.kind == Num::kInt || y.kind == Num::kInt64))
    return x.i == y.i ? vrEqual : (x.i < y.i ? vrLessThan : vrGreaterThan);
  if (x.kind == Num::kCurrency && y.kind == Num::kCurrency)
    return x.c == y.c ? vrEqual : (x.c < y.c ? vrLessThan : vrGreaterThan);
  const double dx = NumDouble(x), dy = NumDouble(y);
  if (dx == dy) return vrEqual;
  if (dx < dy) return vrLessThan;
  if (dx > dy) return vrGreaterThan;
  return vrNotEqual;  // NaN
}

// With a NaN operand both == and < are false, so neither may be taken as the opposite of the
// other.
bool operator==(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrEqual; }
bool operator<(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrLessThan; }

bool VarIsStr(const Variant& v) { return v.VarType() == varString; }
bool VarIsOrdinal(const Variant& v) { return IsIntegerType(v.VarType()); }
bool VarIsFloat(const Variant& v) {
  return v.VarType() == varDouble || v.VarType() == varCurrency || v.VarType() == varDate;
}
// Boolean and Date are left out, though VarIsOrdinal and VarIsFloat accept them, and so is text
// made of digits.
bool VarIsNumeric(const Variant& v) {
  const TVarType t = v.VarType();
  return t == varSmallint || t == varInteger || t == varInt64 || t == varDouble || t == varCurrency;
}

UnicodeString VarToStr(const Variant& v) { return v.IsNull() ? UnicodeString() : v.AsString(); }
// Only Null and Empty give the default; an empty text is a value and comes back as it is.
UnicodeString VarToStrDef(const Variant& v, const UnicodeString& def) {
  return v.IsNull() || v.IsEmpty() ? def : v.AsString();
}

// Asking for Empty or Null drops the value. Null converts to no other type, not even String, where
// VarToStr would give an empty text.
Variant VarAsType(const Variant& v, TVarType type) {
  if (v.VarType() == type) return v;
  switch (type) {
    case varEmpty: return Variant();
    case varNull: return Null();
    case varSmallint: {
      if (v.IsNull()) CastError(varNull, type);
      const std::int64_t i = v.AsInt64();
      // The range is tested before the narrowing cast, which would otherwise turn 40000 into
      // -25536.
      if (i < INT16_MIN || i > INT16_MAX) CastError(v.VarType(), varSmallint);
      return Variant(static_cast<std::int16_t>(i));
    }
    case varInteger:
      if (v.IsNull()) CastError(varNull, type);
      return Variant(v.AsInteger());
    case varInt64:
      if (v.IsNull()) CastError(varNull, type);
      return Variant(v.AsInt64());
    case varDouble: return Variant(v.AsDouble());
    case varCurrency:
      if (v.IsNull()) CastError(varNull, type);
      return Variant(v.AsCurrency());
    case varDate: return Variant::FromDate(v.AsDateTime());
    case varBoolean:
      if (v.IsNull()) CastError(varNull, type);
      return Variant(v.AsBoolean());
    case varString: return Variant(v.AsString());
    default: throw EVariantError(SInvalidVarCast);
  }
}

}  // namespace plat
