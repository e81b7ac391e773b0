#pragma once
// Helpers shared by the source files of the expression evaluator.

#include <string>

#include "platform/system/Exceptions.h"
#include "platform/system/UString.h"

namespace velt::fatexp_detail {

// ANSI text of an expression to UTF-16, for messages and text values.
plat::UnicodeString FromAnsi(const plat::AnsiString& s);

// Number of bytes of the character at s[i]: 2 for the lead byte of a
// double-byte character followed by its trail byte, else 1.
std::size_t CharLength(const plat::AnsiString& s, std::size_t i);

[[noreturn]] inline void Fail(const plat::UnicodeString& message) { throw plat::Exception(message); }

inline plat::UnicodeString Num(long long v) { return plat::Utf8ToUnicode(std::to_string(v)); }

}  // namespace velt::fatexp_detail
