/*
 * Converts text between UTF-16 strings and the bytes of the four encodings, and supplies the byte
 * order mark for each. The two UTF-16 forms are assembled here byte by byte, while UTF-8 and ANSI
 * go to the system string functions.
 */
#include "platform/classes/Internal.h"
#include "platform/system/AnsiStrings.h"

namespace plat::classes_detail {

namespace {

UnicodeString FromUtf16Bytes(std::string_view bytes, bool littleEndian) {
  // An odd last byte is dropped: 5 bytes give 2 characters.
  UnicodeString s(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Going through unsigned char keeps bytes from 0x80 up from turning negative and spoiling the
    // combined value.
    auto b0 = static_cast<unsigned char>(bytes[2 * i]);
    auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
    s[i] = littleEndian ? static_cast<char16_t>(b0 | (b1 << 8)) : static_cast<char16_t>((b0 << 8) | b1);
  }
  return s;
}

std::string ToUtf16Bytes(const UnicodeString& s, bool littleEndian) {
  std::string out(s.size() * 2, '\0');
  for (std::size_t i = 0; i < s.size(); ++i) {
    // For 0x20AC lo is 0xAC and hi is 0x20, so little endian stores AC 20.
    char lo = static_cast<char>(s[i] & 0xFF), hi = static_cast<char>(s[i] >> 8);
    out[2 * i] = littleEndian ? lo : hi;
    out[2 * i + 1] = littleEndian ? hi : lo;
  }
  return out;
}

}  // namespace

std::string EncodingPreamble(TEncoding e) {
  switch (e) {
    case TEncoding::UTF8: return "\xEF\xBB\xBF";
    case TEncoding::Unicode: return "\xFF\xFE";
    case TEncoding::BigEndianUnicode: return "\xFE\xFF";
    default: return std::string();
  }
}

// No byte order mark is removed here; one left in UTF-16 bytes comes out as the character U+FEFF.
UnicodeString DecodeText(std::string_view bytes, TEncoding e) {
  switch (e) {
    case TEncoding::UTF8: return Utf8ToUnicode(bytes);
    case TEncoding::Unicode: return FromUtf16Bytes(bytes, true);
    case TEncoding::BigEndianUnicode: return FromUtf16Bytes(bytes, false);
    default: return AnsiToUnicode(AnsiString(bytes));
  }
}

std::string EncodeText(const UnicodeString& s, TEncoding e) {
  switch (e) {
    case TEncoding::UTF8: return UnicodeToUtf8(s);
    case TEncoding::Unicode: return ToUtf16Bytes(s, true);
    case TEncoding::BigEndianUnicode: return ToUtf16Bytes(s, false);
    default: return UnicodeToAnsi(s);
  }
}

}  // namespace plat::classes_detail
