#include "platform/system/AnsiStrings.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/system/Exceptions.h"

namespace plat {
namespace {

struct CodePageName {
  int codePage;
  const char* iconvName;
};

constexpr CodePageName kCodePages[] = {
    {936, "CP936"},   {950, "BIG5"},    {932, "CP932"},   {949, "CP949"},   {1250, "CP1250"},
    {1251, "CP1251"}, {1252, "CP1252"}, {1253, "CP1253"}, {1254, "CP1254"}, {1255, "CP1255"},
    {1256, "CP1256"}, {1257, "CP1257"}, {1258, "CP1258"}, {874, "CP874"},   {437, "CP437"},
    {65001, "UTF-8"},
};

const char* IconvName(int codePage) {
  for (const auto& c : kCodePages)
    if (c.codePage == codePage) return c.iconvName;
  return nullptr;
}

std::atomic<int> gCodePage{936};

// One pair of iconv handles per code page, opened on first use and kept for
// the life of the process. An iconv handle carries conversion state, so every
// use of a handle happens under the converter's mutex.
struct Converter {
  std::mutex lock;
  iconv_t toAnsi = reinterpret_cast<iconv_t>(-1);
  iconv_t toWide = reinterpret_cast<iconv_t>(-1);
  // Single-byte form of each UTF-16 unit: -2 not yet known, -1 none, else the byte.
  std::vector<short> singleByte;
  // The code of each UTF-16 unit in the page (see CharCodeInPage), built
  // whole on first use and read without the lock afterwards.
  std::once_flag codesOnce;
  std::vector<std::int32_t> codes;
};

std::mutex gConvertersLock;

Converter& ConverterFor(int codePage) {
  static std::map<int, std::unique_ptr<Converter>>* converters = new std::map<int, std::unique_ptr<Converter>>();
  std::lock_guard<std::mutex> g(gConvertersLock);
  auto& slot = (*converters)[codePage];
  if (!slot) {
    const char* name = IconvName(codePage);
    if (!name) throw EConvertError(u"Code page " + Utf8ToUnicode(std::to_string(codePage)) + u" is not supported");
    auto c = std::make_unique<Converter>();
    c->toAnsi = iconv_open(name, "UTF-16LE");
    c->toWide = iconv_open("UTF-16LE", name);
    if (c->toAnsi == reinterpret_cast<iconv_t>(-1) || c->toWide == reinterpret_cast<iconv_t>(-1))
      throw EConvertError(u"Code page " + Utf8ToUnicode(std::to_string(codePage)) + u" is not available");
    slot = std::move(c);
  }
  return *slot;
}

bool IsAscii(const UnicodeString& s) {
  for (char16_t c : s)
    if (c >= 0x80) return false;
  return true;
}

bool IsAscii(const AnsiString& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Converts UTF-16 units with iconv; each unit (or pair) that cannot be
// converted becomes '?'. Caller holds the converter's lock.
AnsiString ToAnsiLocked(iconv_t cd, const char16_t* src, std::size_t n) {
  std::string le;
  le.resize(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    le[2 * i] = static_cast<char>(src[i] & 0xFF);
    le[2 * i + 1] = static_cast<char>(src[i] >> 8);
  }
  AnsiString out;
  std::vector<char> buf(n * 4 + 16);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = le.data();
  std::size_t inLeft = le.size();
  while (inLeft > 0) {
    char* o = buf.data();
    std::size_t oLeft = buf.size();
    std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buf.data(), static_cast<std::size_t>(o - buf.data()));
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: one '?' for the unit iconv stopped at, or for the
    // whole surrogate pair when it starts a well-formed one.
    out.push_back('?');
    char16_t u = static_cast<char16_t>(static_cast<unsigned char>(in[0]) | (static_cast<unsigned char>(in[1]) << 8));
    std::size_t skip = 2;
    if (u >= 0xD800 && u <= 0xDBFF && inLeft >= 4) {
      char16_t u2 = static_cast<char16_t>(static_cast<unsigned char>(in[2]) | (static_cast<unsigned char>(in[3]) << 8));
      if (u2 >= 0xDC00 && u2 <= 0xDFFF) skip = 4;
    }
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush any shift state (none for the supported pages, but harmless).
  char* o = buf.data();
  std::size_t oLeft = buf.size();
  iconv(cd, nullptr, nullptr, &o, &oLeft);
  out.append(buf.data(), static_cast<std::size_t>(o - buf.data()));
  return out;
}

UnicodeString ToWideLocked(iconv_t cd, const AnsiString& s) {
  UnicodeString out;
  out.reserve(s.size());
  std::vector<char> buf(s.size() * 4 + 16);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(s.data());
  std::size_t inLeft = s.size();
  auto flush = [&](char* o) {
    for (char* p = buf.data(); p + 1 < o; p += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8)));
  };
  while (inLeft > 0) {
    char* o = buf.data();
    std::size_t oLeft = buf.size();
    std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    flush(o);
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    out.push_back(u'\xFFFD');
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

}  // namespace

bool IsCodePageSupported(int codePage) { return IconvName(codePage) != nullptr; }

void SetSystemCodePage(int codePage) {
  if (codePage != 65001) ConverterFor(codePage);  // raises for an unknown page
  gCodePage.store(codePage);
}

int GetSystemCodePage() { return gCodePage.load(); }

AnsiString UnicodeToAnsi(const UnicodeString& s) { return UnicodeToAnsi(s, GetSystemCodePage()); }

AnsiString UnicodeToAnsi(const UnicodeString& s, int codePage) {
  if (IsAscii(s)) return AnsiString(s.begin(), s.end());
  if (codePage == 65001) return UnicodeToUtf8(s);
  Converter& c = ConverterFor(codePage);
  std::lock_guard<std::mutex> g(c.lock);
  return ToAnsiLocked(c.toAnsi, s.data(), s.size());
}

UnicodeString AnsiToUnicode(const AnsiString& s) { return AnsiToUnicode(s, GetSystemCodePage()); }

UnicodeString AnsiToUnicode(const AnsiString& s, int codePage) {
  if (IsAscii(s)) {
    UnicodeString out;
    out.reserve(s.size());
    for (char ch : s) out.push_back(static_cast<char16_t>(ch));
    return out;
  }
  if (codePage == 65001) return Utf8ToUnicode(s);
  Converter& c = ConverterFor(codePage);
  std::lock_guard<std::mutex> g(c.lock);
  return ToWideLocked(c.toWide, s);
}

// Converts one UTF-16 unit into buf (8 bytes) without the '?' substitution:
// the number of bytes when the converter accepts it whole, else -1. The
// caller holds the converter's lock.
static int ConvertWhole(Converter& c, WideChar ch, char* buf) {
  char le[2] = {static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8)};
  char* in = le;
  std::size_t inLeft = 2;
  char* o = buf;
  std::size_t oLeft = 8;
  iconv(c.toAnsi, nullptr, nullptr, nullptr, nullptr);
  const std::size_t r = iconv(c.toAnsi, &in, &inLeft, &o, &oLeft);
  iconv(c.toAnsi, nullptr, nullptr, nullptr, nullptr);
  return r == static_cast<std::size_t>(-1) ? -1 : static_cast<int>(o - buf);
}

bool WideCharToSingleByte(WideChar ch, AnsiChar* out) { return WideCharToSingleByte(ch, GetSystemCodePage(), out); }

bool WideCharToSingleByte(WideChar ch, int codePage, AnsiChar* out) {
  if (ch < 0x80) {
    if (out) *out = static_cast<AnsiChar>(ch);
    return true;
  }
  if (codePage == 65001 || (ch >= 0xD800 && ch <= 0xDFFF)) return false;
  Converter& c = ConverterFor(codePage);
  std::lock_guard<std::mutex> g(c.lock);
  if (c.singleByte.empty()) c.singleByte.assign(0x10000, -2);
  short& known = c.singleByte[ch];
  if (known == -2) {
    // Convert without the '?' substitution: the character maps to one byte
    // only when iconv accepts it whole and writes exactly one byte.
    char buf[8];
    known = ConvertWhole(c, ch, buf) == 1 ? static_cast<short>(static_cast<unsigned char>(buf[0])) : -1;
  }
  if (known < 0) return false;
  if (out) *out = static_cast<AnsiChar>(known);
  return true;
}

int CharCodeInPage(WideChar ch, int codePage) {
  if (ch < 0x80) return ch;
  if (codePage == 65001 || (ch >= 0xD800 && ch <= 0xDFFF)) return -1;
  Converter& c = ConverterFor(codePage);
  std::call_once(c.codesOnce, [&c] {
    std::vector<std::int32_t> codes(0x10000, -1);
    std::lock_guard<std::mutex> g(c.lock);
    for (unsigned u = 0x80; u < 0x10000; ++u) {
      if (u >= 0xD800 && u <= 0xDFFF) continue;
      // One or two bytes, accepted whole.
      char buf[8];
      const int n = ConvertWhole(c, static_cast<WideChar>(u), buf);
      const auto b0 = static_cast<unsigned char>(buf[0]);
      if (n == 1) codes[u] = b0;
      else if (n == 2) codes[u] = static_cast<std::int32_t>(b0 << 8 | static_cast<unsigned char>(buf[1]));
    }
    c.codes = std::move(codes);
  });
  return c.codes[ch];
}

std::size_t AnsiCutLength(std::string_view s, std::size_t limit) {
  std::size_t keep = 0;
  while (keep < s.size()) {
    std::size_t step = IsLeadByte(s[keep]) && keep + 1 < s.size() ? 2 : 1;
    if (keep + step > limit) break;
    keep += step;
  }
  return keep;
}

bool IsLeadByte(AnsiChar ch) {
  const unsigned b = static_cast<unsigned char>(ch);
  switch (GetSystemCodePage()) {
    case 936:
    case 949:
    case 950:
      return b >= 0x81 && b <= 0xFE;
    case 932:
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    default:
      return false;
  }
}

}  // namespace plat
