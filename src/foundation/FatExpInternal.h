#pragma once
// Helpers shared by the source files of the expression evaluator.

#include <cstdint>
#include <string>

#include "platform/system/Exceptions.h"
#include "platform/system/UString.h"
#include "platform/system/Variant.h"

namespace velt::fatexp_detail {

// ANSI text of an expression to UTF-16, for messages and text values, and
// back.
plat::UnicodeString FromAnsi(const plat::AnsiString& s);
plat::AnsiString ToAnsi(const plat::UnicodeString& s);

// Number of bytes of the character at s[i]: 2 for the lead byte of a
// double-byte character followed by its trail byte, else 1.
std::size_t CharLength(const plat::AnsiString& s, std::size_t i);

[[noreturn]] inline void Fail(const plat::UnicodeString& message) { throw plat::Exception(message); }

plat::UnicodeString Num(long long v);

// Text helpers.
plat::UnicodeString UpperText(const plat::UnicodeString& s);
plat::UnicodeString LowerText(const plat::UnicodeString& s);
plat::UnicodeString TrimText(const plat::UnicodeString& s);
// A number in the general format: 15 significant digits, "." as decimal
// point, an exponent "E" for large and small magnitudes.
plat::UnicodeString FloatText(double v);
bool TryTextToInt64(const plat::UnicodeString& s, std::int64_t& value);
// The runtime library's conversion of a value to a number and an integer;
// raises for a text that is not a number.
double ToDouble(const plat::Variant& v);
std::int64_t ToInt64(const plat::Variant& v);

// Values: numbers (floating point or integer) or text.
bool IsText(const plat::Variant& v);
// True for an integer value, which goes to out.
bool IntegerOf(const plat::Variant& v, std::int64_t& out);
// A number as a number; a text read as a number, 0 when it is none.
double NumberOf(const plat::Variant& v);
// A text as it is; a number in the general format.
plat::UnicodeString TextOf(const plat::Variant& v);
// A text read as a number (blanks around it allowed).
bool TryTextToNumber(const plat::UnicodeString& s, double& value);

plat::Variant TextValue(const plat::UnicodeString& s);
plat::Variant IntValue(std::int64_t v);
// A floating-point result; an infinite result raises the runtime library's
// overflow error and a result that is not a number its invalid-operation
// error, so that neither ever becomes a value.
plat::Variant FloatValue(double v);
double CheckFloat(double v);

// Stack use. Nesting is limited in every text, but user-defined functions
// nest texts in texts; so the outermost parse or calculation on a thread
// marks where the stack stood, and the recursive steps check that they have
// not used more than a fixed budget since.
inline constexpr std::size_t StackBudget = 1024 * 1024;

class TStackScope {
 public:
  TStackScope();
  ~TStackScope();
  TStackScope(const TStackScope&) = delete;
  TStackScope& operator=(const TStackScope&) = delete;

 private:
  bool FOutermost;
};

// Raises "<stage> error: expression nested too deeply." when the budget is
// used up; stage is "Compile" or "Calculate".
void CheckStack(const char16_t* stage);

}  // namespace velt::fatexp_detail
