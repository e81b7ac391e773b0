#include <iconv.h>

#include <cerrno>

#include "platform/classes/Internal.h"

namespace plat::classes_detail {

namespace {

// Converts with iconv; input that does not convert is replaced by `bad`, one
// replacement per `unit` input bytes, and conversion goes on behind it.
std::string IconvConvert(const char* to, const char* from, std::string_view data, std::string_view bad, std::size_t unit) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  std::string out(data.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(data.data());
  std::size_t inLeft = data.size();
  std::size_t used = 0;
  while (inLeft > 0) {
    char* op = out.data() + used;
    std::size_t outLeft = out.size() - used;
    std::size_t r = iconv(cd, &in, &inLeft, &op, &outLeft);
    used = static_cast<std::size_t>(op - out.data());
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    if (out.size() - used < bad.size()) out.resize(out.size() * 2 + bad.size());
    out.replace(used, bad.size(), bad);
    used += bad.size();
    std::size_t skip = std::min(unit, inLeft);
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  out.resize(used);
  return out;
}

UnicodeString FromUtf16Bytes(std::string_view bytes, bool littleEndian) {
  UnicodeString s(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto b0 = static_cast<unsigned char>(bytes[2 * i]);
    auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
    s[i] = littleEndian ? static_cast<char16_t>(b0 | (b1 << 8)) : static_cast<char16_t>((b0 << 8) | b1);
  }
  return s;
}

std::string ToUtf16Bytes(const UnicodeString& s, bool littleEndian) {
  std::string out(s.size() * 2, '\0');
  for (std::size_t i = 0; i < s.size(); ++i) {
    char lo = static_cast<char>(s[i] & 0xFF), hi = static_cast<char>(s[i] >> 8);
    out[2 * i] = littleEndian ? lo : hi;
    out[2 * i + 1] = littleEndian ? hi : lo;
  }
  return out;
}

UnicodeString AnsiBytesToText(std::string_view bytes) {
  return FromUtf16Bytes(IconvConvert("UTF-16LE", "CP936", bytes, std::string_view("\xFD\xFF", 2), 1), true);
}

std::string TextToAnsiBytes(const UnicodeString& s) {
  return IconvConvert("CP936", "UTF-16LE", ToUtf16Bytes(s, true), "?", 2);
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

UnicodeString DecodeText(std::string_view bytes, TEncoding e) {
  switch (e) {
    case TEncoding::UTF8: return Utf8ToUnicode(bytes);
    case TEncoding::Unicode: return FromUtf16Bytes(bytes, true);
    case TEncoding::BigEndianUnicode: return FromUtf16Bytes(bytes, false);
    default: return AnsiBytesToText(bytes);
  }
}

std::string EncodeText(const UnicodeString& s, TEncoding e) {
  switch (e) {
    case TEncoding::UTF8: return UnicodeToUtf8(s);
    case TEncoding::Unicode: return ToUtf16Bytes(s, true);
    case TEncoding::BigEndianUnicode: return ToUtf16Bytes(s, false);
    default: return TextToAnsiBytes(s);
  }
}

}  // namespace plat::classes_detail
