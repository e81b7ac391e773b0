/*
 * Converts text between UTF-8 and UTF-16 in one forward pass each way, going through a full code
 * point for every character. Both UnicodeToUtf8 overloads share ToUtf8, which fills the offset
 * table only when it is given one.
 */
#include "platform/system/UString.h"

namespace plat {

UnicodeString Utf8ToUnicode(std::string_view s) {
  // At most one UTF-16 unit per byte: the text is written in place and the
  // string cut to what was written.
  UnicodeString out(s.size(), u'\0');
  char16_t* o = out.data();
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      *o++ = c;
      ++i;
      continue;
    }
    char32_t cp;
    std::size_t len;
    if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      len = 4;
    } else {
      *o++ = u'\xFFFD';
      ++i;
      continue;
    }
    // A sequence cut short by the end of the text is replaced byte by byte: a final E2 82 gives
    // two U+FFFD.
    if (i + len > n) {
      *o++ = u'\xFFFD';
      ++i;
      continue;
    }
    bool ok = true;
    for (std::size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin holds the smallest code point each length may carry, so overlong forms fail: C0 80
    // decodes to 0, below 0x80. Only the lead byte is skipped on failure, so a valid character
    // right after a broken one is still read.
    if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      *o++ = u'\xFFFD';
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here; its upper ten bits (0x3D) give D83D and its lower ten (0x200)
      // give DE00.
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(cp);
    }
    i += len;
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

namespace {

std::string ToUtf8(std::u16string_view s, std::vector<int>* byteOf) {
  std::string out;
  out.reserve(s.size());
  if (byteOf) byteOf->assign(s.size() + 1, 0);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (byteOf) (*byteOf)[i] = static_cast<int>(out.size());
    char32_t cp = s[i];
    bool pair = false;
    // The bound on i + 1 comes before the read of the next unit, so a high surrogate at the very
    // end falls through to the replacement below.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      pair = true;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    if (pair) {
      ++i;
      // For the units of "a", U+1F600 and "b" the table reads 0, 1, 5, 5, 6.
      if (byteOf) (*byteOf)[i] = static_cast<int>(out.size());
    }
  }
  if (byteOf) (*byteOf)[s.size()] = static_cast<int>(out.size());
  return out;
}

}  // namespace

std::string UnicodeToUtf8(std::u16string_view s) { return ToUtf8(s, nullptr); }

std::string UnicodeToUtf8(std::u16string_view s, std::vector<int>& byteOf) { return ToUtf8(s, &byteOf); }

}  // namespace plat
