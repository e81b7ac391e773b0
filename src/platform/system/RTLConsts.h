/*
 * Holds the wording of the runtime's error messages as UTF-16 constants, ready to be passed to an
 * exception directly or filled in by Format first.
 */
#pragma once
// The runtime library's message texts. Texts with placeholders are Format
// strings.

namespace plat {

// %d accepts only integer arguments; another kind makes Format raise EConvertError in place of the
// intended error.
inline constexpr const char16_t* SListIndexError = u"List index out of bounds (%d)";
inline constexpr const char16_t* SListCapacityError = u"List capacity out of bounds (%d)";
inline constexpr const char16_t* SListCountError = u"List count out of bounds (%d)";
inline constexpr const char16_t* SInvalidInteger = u"'%s' is not a valid integer value";
inline constexpr const char16_t* SInvalidFloat = u"'%s' is not a valid floating point value";
inline constexpr const char16_t* SInvalidDate = u"'%s' is not a valid date";
inline constexpr const char16_t* SInvalidTime = u"'%s' is not a valid time";
inline constexpr const char16_t* SInvalidDateTime = u"'%s' is not a valid date and time";
inline constexpr const char16_t* SDateEncodeError = u"Invalid argument to date encode";
inline constexpr const char16_t* STimeEncodeError = u"Invalid argument to time encode";
// Formatter reports its own errors with this text and the next, passing one string. Each must keep
// exactly one %s, or formatting the message would fail and report itself again without end.
inline constexpr const char16_t* SInvalidFormat = u"Format '%s' invalid or incompatible with argument";
inline constexpr const char16_t* SArgumentMissing = u"No argument for format '%s'";
// Takes two strings, the source type first and the target type second.
inline constexpr const char16_t* SVarTypeCastError = u"Could not convert variant of type (%s) into type (%s)";
inline constexpr const char16_t* SInvalidVarCast = u"Invalid variant type conversion";
inline constexpr const char16_t* SZeroDivide = u"Floating point division by zero";
inline constexpr const char16_t* SInvalidOp = u"Invalid floating point operation";
inline constexpr const char16_t* SOverflow = u"Floating point overflow";
inline constexpr const char16_t* SDivByZero = u"Division by zero";
inline constexpr const char16_t* SIntOverflow = u"Integer overflow";

}  // namespace plat
