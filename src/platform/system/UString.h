#pragma once
// Text types. UnicodeString is UTF-16 in memory; AnsiString holds bytes in the
// system ANSI code page (see AnsiStrings.h); std::string elsewhere is UTF-8.

#include <string>
#include <string_view>
#include <vector>

namespace plat {

using UnicodeString = std::u16string;
using WideString = std::u16string;
using AnsiString = std::string;
using WideChar = char16_t;
using AnsiChar = char;

// UTF-8 <-> UTF-16. Invalid input never throws: bad UTF-8 bytes become
// U+FFFD, lone surrogates are written as U+FFFD in UTF-8.
UnicodeString Utf8ToUnicode(std::string_view s);
std::string UnicodeToUtf8(std::u16string_view s);
// The same, also giving for each UTF-16 index the byte offset of its
// character (the second unit of a surrogate pair: the offset just after the
// pair's character); byteOf gets s.size() + 1 entries, the last the length.
std::string UnicodeToUtf8(std::u16string_view s, std::vector<int>& byteOf);

// Shorthand for literals and tests: U("abc") is the UTF-16 form of UTF-8 text.
inline UnicodeString U(std::string_view utf8) { return Utf8ToUnicode(utf8); }

}  // namespace plat
