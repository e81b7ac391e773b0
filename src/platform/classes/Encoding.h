#pragma once
// The text encodings of string lists and string streams.

namespace plat {

// Default is the system ANSI code page (no byte order mark); UTF8, Unicode
// (UTF-16 little endian) and BigEndianUnicode carry their byte order marks
// in files.
enum class TEncoding { Default, UTF8, Unicode, BigEndianUnicode };

}  // namespace plat
