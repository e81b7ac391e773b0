#pragma once
// The system ANSI code page and conversions between UTF-16 text and ANSI
// byte strings. The code page is process-wide and settable (936, GBK, by
// default); conversions never throw on bad input.

#include <cstddef>
#include <string_view>

#include "platform/system/UString.h"

namespace plat {

// Code pages known to the conversions: 936 (GBK), 1252 (Western), 65001
// (UTF-8), 950 (Big5), 932 (Shift-JIS), 949 (Korean), 1250, 1251, 1253 to
// 1258, 874 and 437. Setting an unknown code page raises EConvertError.
void SetSystemCodePage(int codePage);
int GetSystemCodePage();
bool IsCodePageSupported(int codePage);

// UTF-16 -> ANSI in the system code page. A character without a form in the
// code page becomes '?'; a lone surrogate becomes '?' too.
AnsiString UnicodeToAnsi(const UnicodeString& s);
AnsiString UnicodeToAnsi(const UnicodeString& s, int codePage);

// ANSI -> UTF-16. A byte sequence that is not valid in the code page becomes
// U+FFFD (one per bad byte), and conversion continues after it.
UnicodeString AnsiToUnicode(const AnsiString& s);
UnicodeString AnsiToUnicode(const AnsiString& s, int codePage);

// True when the character is written as exactly one byte in the system code
// page (ASCII always is; a Chinese character in 936 is not); `out` receives
// the byte when given.
bool WideCharToSingleByte(WideChar c, AnsiChar* out = nullptr);
bool WideCharToSingleByte(WideChar c, int codePage, AnsiChar* out);

// The character's code in a code page: its byte, or lead byte x 256 + trail
// byte for a double-byte character; -1 when the page has no form for it.
// UTF-8 (65001) gives codes for ASCII only.
int CharCodeInPage(WideChar c, int codePage);

// True when the byte starts a two-byte character in the system code page
// (always false in single-byte code pages and in UTF-8).
bool IsLeadByte(AnsiChar c);

// The length of the longest start of `s` of at most `limit` bytes that does
// not end inside a double-byte character (where text is cut to fit a buffer).
std::size_t AnsiCutLength(std::string_view s, std::size_t limit);

}  // namespace plat
