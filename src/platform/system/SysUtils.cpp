/*
 * Implements the runtime's helpers for integers, strings, file names and GUIDs, and owns the
 * global format settings. Integer parsing runs through ParseInt64, and its callers differ in how
 * they report failure: a false result, an exception or a default value. Case handling comes in two
 * kinds, one folding only ASCII letters and one, with names starting in Ansi, that uses a UTF-8
 * locale. String positions are one-based at the interface, with 0 for not found, and are shifted
 * to zero-based offsets inside.
 */
#include "platform/system/RTLConsts.h"
#include "platform/system/SysUtils.h"
#include "platform/system/FloatText.h"

#include <locale.h>
#include <sys/stat.h>
#include <wctype.h>

#include <cstdlib>
#include <mutex>
#include <random>

#include "platform/system/AnsiStrings.h"

namespace plat {

// ---------------------------------------------------------------------------
// Format settings

TFormatSettings TFormatSettings::Chinese() {
  // Only the month and day names are set here; separators, patterns and currency keep the defaults
  // of TFormatSettings.
  TFormatSettings fs;
  static const char16_t* const kMonths[12] = {u"一月", u"二月", u"三月", u"四月", u"五月", u"六月",
                                               u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月"};
  static const char16_t* const kShortDays[7] = {u"周日", u"周一", u"周二", u"周三", u"周四", u"周五", u"周六"};
  static const char16_t* const kLongDays[7] = {u"星期日", u"星期一", u"星期二", u"星期三",
                                                u"星期四", u"星期五", u"星期六"};
  // Short and long month names are the same text in Chinese.
  for (int i = 0; i < 12; ++i) fs.ShortMonthNames[i] = fs.LongMonthNames[i] = kMonths[i];
  // Index 0 is Sunday in both day tables.
  for (int i = 0; i < 7; ++i) {
    fs.ShortDayNames[i] = kShortDays[i];
    fs.LongDayNames[i] = kLongDays[i];
  }
  return fs;
}

// Builds English, region-neutral settings. Fields not assigned here keep the defaults of
// TFormatSettings.
TFormatSettings TFormatSettings::Invariant() {
  TFormatSettings fs;
  // U+00A4 is the generic currency sign, tied to no particular currency.
  fs.CurrencyString = u"\x00A4";
  fs.CurrencyFormat = 0;
  fs.NegCurrFormat = 0;
  fs.DateSeparator = u'/';
  fs.ShortDateFormat = u"MM/dd/yyyy";
  fs.LongDateFormat = u"dddd, dd MMMMM yyyy HH:mm:ss";
  fs.ShortTimeFormat = u"HH:mm";
  fs.LongTimeFormat = u"HH:mm:ss";
  fs.TimeAMString = u"AM";
  fs.TimePMString = u"PM";
  static const char16_t* const kShortMonths[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                    u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  static const char16_t* const kLongMonths[12] = {u"January", u"February", u"March",     u"April",
                                                   u"May",     u"June",     u"July",      u"August",
                                                   u"September", u"October", u"November", u"December"};
  static const char16_t* const kShortDays[7] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  static const char16_t* const kLongDays[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                u"Thursday", u"Friday", u"Saturday"};
  for (int i = 0; i < 12; ++i) {
    fs.ShortMonthNames[i] = kShortMonths[i];
    fs.LongMonthNames[i] = kLongMonths[i];
  }
  for (int i = 0; i < 7; ++i) {
    fs.ShortDayNames[i] = kShortDays[i];
    fs.LongDayNames[i] = kLongDays[i];
  }
  return fs;
}

// Format calls without explicit settings read this object when they run, so a change here affects
// later output across the program. It is filled by a call at start-up, so static initialisers in
// other source files must not rely on it.
TFormatSettings FormatSettings = TFormatSettings::Chinese();

// Replaces the whole object, so any change made to single fields is lost.
void ResetFormatSettings() { FormatSettings = TFormatSettings::Chinese(); }

// ---------------------------------------------------------------------------
// Integers

namespace {

// The digit count is only a minimum: 0xABC with 2 digits stays "ABC", with 4 it becomes "0ABC".
// Zero still yields one digit because the loop tests at its end.
UnicodeString HexDigits(UInt64 v, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s;
  do {
    s.insert(s.begin(), kHex[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
  return detail::Ascii(s);
}

// Parses an integer the way the runtime library's Val does: blanks first,
// an optional sign, then decimal digits or hex after "$", "0x" or "0X".
// Trailing blanks are accepted as well.
bool ParseInt64(const UnicodeString& s, Int64 lo, Int64 hi, Int64& out) {
  // Blank here means any unit up to the space, so tabs, line breaks and other control characters
  // are skipped too.
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n && s[i] <= u' ') ++i;
  bool neg = false;
  if (i < n && (s[i] == u'+' || s[i] == u'-')) {
    neg = s[i] == u'-';
    ++i;
  }
  unsigned base = 10;
  // The prefix is looked for after the sign, so "-$10" is read as -16.
  if (i < n && s[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  UInt64 mag = 0;
  // Counts digits, so that a sign or a prefix alone, such as "-" or "0x", can be told from a real
  // zero.
  int count = 0;
  for (; i < n; ++i) {
    unsigned d;
    const char16_t c = s[i];
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      break;
    // Tests before multiplying, as the unsigned product would wrap unnoticed. In decimal,
    // 18446744073709551615 still passes and 18446744073709551616 fails.
    if (mag > (UINT64_MAX - d) / base) return false;
    mag = mag * base + d;
    ++count;
  }
  while (i < n && s[i] <= u' ') ++i;
  // Any character left over, such as the "x" in "12x", makes the whole text invalid.
  if (count == 0 || i != n) return false;
  Int64 v;
  // The upper limit tells which width the caller wants. Hex beyond 32 bits, such as "$1FFFFFFFF",
  // misses this case and is turned down by the final range check.
  if (base == 16 && !neg && hi == INT32_MAX && mag <= UINT32_MAX) {
    // "$FFFFFFFF" is -1 for a 32-bit integer
    v = static_cast<std::int32_t>(static_cast<std::uint32_t>(mag));
  } else if (base == 16 && !neg && hi == INT64_MAX) {
    // Unsigned hex fills all 64 bits in the same way: "$FFFFFFFFFFFFFFFF" is -1.
    v = static_cast<Int64>(mag);
  } else if (neg) {
    // The negative side reaches one further than the positive, so "-9223372036854775808" is
    // accepted while the same digits without a sign are not.
    if (mag > static_cast<UInt64>(INT64_MAX) + 1) return false;
    v = static_cast<Int64>(0 - mag);
  } else {
    if (mag > static_cast<UInt64>(INT64_MAX)) return false;
    v = static_cast<Int64>(mag);
  }
  if (v < lo || v > hi) return false;
  // Written only on success; after a false result the caller's variable keeps its old value.
  out = v;
  return true;
}

// Puts the rejected text, unchanged, into the message; shared by the 32-bit and 64-bit
// conversions.
[[noreturn]] void InvalidInteger(const UnicodeString& s) {
  throw EConvertError(Format(SInvalidInteger, {s}));
}

}  // namespace

UnicodeString IntToStr(Int64 value) { return detail::Ascii(std::to_string(value)); }
UnicodeString UIntToStr(UInt64 value) { return detail::Ascii(std::to_string(value)); }

// Going through 32 bits keeps -1 at "FFFFFFFF"; widening the signed value directly would give
// sixteen digits.
UnicodeString IntToHex(int value, int digits) { return HexDigits(static_cast<std::uint32_t>(value), digits); }
UnicodeString IntToHex(Int64 value, int digits) { return HexDigits(static_cast<UInt64>(value), digits); }

// The limits passed here also switch ParseInt64 to its 32-bit reading of hex, so they must stay
// the exact int limits.
bool TryStrToInt(const UnicodeString& s, int& value) {
  Int64 v;
  if (!ParseInt64(s, INT32_MIN, INT32_MAX, v)) return false;
  value = static_cast<int>(v);
  return true;
}

bool TryStrToInt64(const UnicodeString& s, Int64& value) { return ParseInt64(s, INT64_MIN, INT64_MAX, value); }

int StrToInt(const UnicodeString& s) {
  int v;
  if (!TryStrToInt(s, v)) InvalidInteger(s);
  return v;
}

Int64 StrToInt64(const UnicodeString& s) {
  Int64 v;
  if (!TryStrToInt64(s, v)) InvalidInteger(s);
  return v;
}

// The default covers values out of range as well as malformed text, and a caller cannot tell
// either from a real result equal to the default.
int StrToIntDef(const UnicodeString& s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}

Int64 StrToInt64Def(const UnicodeString& s, Int64 def) {
  Int64 v;
  return TryStrToInt64(s, v) ? v : def;
}

// ---------------------------------------------------------------------------
// FormatArg

FormatArg::FormatArg(const AnsiString& v) : FKind(kString), FStr(AnsiToUnicode(v)) {}
// A null pointer becomes an empty string argument.
FormatArg::FormatArg(const char* v) : FKind(kString), FStr(v ? AnsiToUnicode(AnsiString(v)) : UnicodeString()) {}

// ---------------------------------------------------------------------------
// Strings

namespace {

// Opens the locale on first use and keeps it for the life of the process; initialisation of the
// local static is thread-safe. The result is null if neither name is available, and callers must
// check for that.
locale_t Utf8Locale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!l) l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(nullptr));
    return l;
  }();
  return loc;
}

}  // namespace

WideChar AnsiLowerChar(WideChar c) {
  // ASCII is settled without the locale, so these letters convert even when no UTF-8 locale could
  // be opened.
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<WideChar>(c + 32) : c;
  // Half of a surrogate pair is not a character by itself, so it passes unchanged and pairs stay
  // intact.
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  locale_t loc = Utf8Locale();
  if (!loc) return c;
  const wint_t r = towlower_l(static_cast<wint_t>(c), loc);
  // A mapping outside 16 bits cannot be stored in one unit, so the original is kept.
  return r <= 0xFFFF ? static_cast<WideChar>(r) : c;
}

// Mirror of AnsiLowerChar with the same fallbacks; one unit in gives one unit out, on which
// StringReplace depends.
WideChar AnsiUpperChar(WideChar c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<WideChar>(c - 32) : c;
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  locale_t loc = Utf8Locale();
  if (!loc) return c;
  const wint_t r = towupper_l(static_cast<wint_t>(c), loc);
  return r <= 0xFFFF ? static_cast<WideChar>(r) : c;
}

// Changes only a to z; accented and other letters stay as they are, whatever the locale.
UnicodeString UpperCase(const UnicodeString& s) {
  UnicodeString r = s;
  for (auto& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return r;
}

UnicodeString LowerCase(const UnicodeString& s) {
  UnicodeString r = s;
  for (auto& c : r)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return r;
}

UnicodeString AnsiUpperCase(const UnicodeString& s) {
  UnicodeString r = s;
  for (auto& c : r) c = AnsiUpperChar(c);
  return r;
}

UnicodeString AnsiLowerCase(const UnicodeString& s) {
  UnicodeString r = s;
  for (auto& c : r) c = AnsiLowerChar(c);
  return r;
}

// Orders by UTF-16 unit value, not by any language's rules, and reduces the result to -1, 0 or 1.
int CompareStr(const UnicodeString& a, const UnicodeString& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Folds to upper case, which decides where the characters between "Z" and "a" sort: "_" comes
// after "a" here, but before it in AnsiCompareText, which folds to lower case. If one text begins
// with the other, the shorter comes first.
int CompareText(const UnicodeString& a, const UnicodeString& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The folding never changes length, so unequal sizes settle the answer without a comparison.
bool SameText(const UnicodeString& a, const UnicodeString& b) { return a.size() == b.size() && CompareText(a, b) == 0; }

// Compares unit by unit after AnsiLowerChar, so without a UTF-8 locale only ASCII letters match
// across case.
int AnsiCompareText(const UnicodeString& a, const UnicodeString& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = AnsiLowerChar(a[i]), y = AnsiLowerChar(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool AnsiSameText(const UnicodeString& a, const UnicodeString& b) {
  return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

// The second loop stops at b, so a text of blanks alone gives an empty result.
UnicodeString Trim(const UnicodeString& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return s.substr(b, e - b);
}

// Bytes are compared as unsigned; where char is signed, those from 0x80 up would otherwise count
// as below the space and be trimmed away.
AnsiString Trim(const AnsiString& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

UnicodeString TrimLeft(const UnicodeString& s) {
  std::size_t b = 0;
  while (b < s.size() && s[b] <= u' ') ++b;
  return s.substr(b);
}

UnicodeString TrimRight(const UnicodeString& s) {
  std::size_t e = s.size();
  while (e > 0 && s[e - 1] <= u' ') --e;
  return s.substr(0, e);
}

UnicodeString StringReplace(const UnicodeString& s, const UnicodeString& oldPattern, const UnicodeString& newPattern,
                            TReplaceFlags flags) {
  // An empty pattern would match at the same place forever under rfReplaceAll.
  if (oldPattern.empty()) return s;
  const bool ignoreCase = (flags & rfIgnoreCase) != 0;
  // Matches are searched in upper-cased copies, but the output is cut from s, so untouched text
  // keeps its case. This needs offsets to agree in both, which holds because AnsiUpperCase keeps
  // the length.
  const UnicodeString hay = ignoreCase ? AnsiUpperCase(s) : UnicodeString();
  const UnicodeString pat = ignoreCase ? AnsiUpperCase(oldPattern) : UnicodeString();
  const UnicodeString& h = ignoreCase ? hay : s;
  const UnicodeString& p = ignoreCase ? pat : oldPattern;
  UnicodeString out;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = h.find(p, from);
    if (at == UnicodeString::npos) break;
    out.append(s, from, at - from);
    out += newPattern;
    // Continues behind the match in the source, so inserted text is not searched again: replacing
    // all "aa" by "a" in "aaa" gives "aa".
    from = at + p.size();
    if (!(flags & rfReplaceAll)) break;
  }
  out.append(s, from, UnicodeString::npos);
  return out;
}

int Pos(const UnicodeString& sub, const UnicodeString& s) { return PosEx(sub, s, 1); }

// The offset is one-based and the result counts from the start of s, not from the offset: "b" in
// "abcb" from 3 gives 4. An empty pattern or an offset outside s gives 0.
int PosEx(const UnicodeString& sub, const UnicodeString& s, int offset) {
  if (sub.empty() || offset < 1 || static_cast<std::size_t>(offset) > s.size()) return 0;
  const std::size_t at = s.find(sub, static_cast<std::size_t>(offset - 1));
  return at == UnicodeString::npos ? 0 : static_cast<int>(at) + 1;
}

// Positions count bytes here, not characters, which matters for multi-byte text.
int Pos(const AnsiString& sub, const AnsiString& s) {
  if (sub.empty()) return 0;
  const std::size_t at = s.find(sub);
  return at == AnsiString::npos ? 0 : static_cast<int>(at) + 1;
}

namespace {
template <typename S>
S CopyImpl(const S& s, int index, int count) {
  // A low index is moved to 1 without shortening count: index 0 and count 2 on "abc" give "ab".
  if (index < 1) index = 1;
  if (count <= 0 || static_cast<std::size_t>(index) > s.size()) return S();
  // A count reaching past the end is fine, as substr stops there.
  return s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}
}  // namespace

UnicodeString Copy(const UnicodeString& s, int index, int count) { return CopyImpl(s, index, count); }
AnsiString Copy(const AnsiString& s, int index, int count) { return CopyImpl(s, index, count); }

void Delete(UnicodeString& s, int index, int count) {
  // Unlike Copy, an index below 1 deletes nothing rather than being moved to 1.
  if (index < 1 || count <= 0 || static_cast<std::size_t>(index) > s.size()) return;
  s.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

void Insert(const UnicodeString& sub, UnicodeString& s, int index) {
  if (index < 1) index = 1;
  // An index beyond the end appends, so an insertion takes place for every index.
  if (static_cast<std::size_t>(index) > s.size() + 1) index = static_cast<int>(s.size()) + 1;
  s.insert(static_cast<std::size_t>(index - 1), sub);
}

UnicodeString StringOfChar(WideChar c, int count) { return count > 0 ? UnicodeString(static_cast<std::size_t>(count), c) : UnicodeString(); }

// Inner quotes are doubled, so it's becomes 'it''s' with the outer quotes added.
UnicodeString QuotedStr(const UnicodeString& s) {
  UnicodeString r = u"'";
  for (char16_t c : s) {
    r.push_back(c);
    if (c == u'\'') r.push_back(c);
  }
  r.push_back(u'\'');
  return r;
}

// ---------------------------------------------------------------------------
// Files

UnicodeString IncludeTrailingPathDelimiter(const UnicodeString& s) {
  // The empty string has no delimiter to keep, so it becomes a lone delimiter.
  if (!s.empty() && s.back() == PathDelim) return s;
  return s + PathDelim;
}

UnicodeString ExcludeTrailingPathDelimiter(const UnicodeString& s) {
  // The size test keeps a lone delimiter, the root directory, from turning into an empty path.
  if (s.size() > 1 && s.back() == PathDelim) return s.substr(0, s.size() - 1);
  return s;
}

UnicodeString ExtractFileExt(const UnicodeString& fileName) {
  // Searching for the slash as well keeps a dot in a directory name from counting: "a.b/c" has no
  // extension. The result includes the dot, and ".profile" is all extension.
  const std::size_t dot = fileName.find_last_of(u"./");
  if (dot == UnicodeString::npos || fileName[dot] != u'.') return UnicodeString();
  return fileName.substr(dot);
}

UnicodeString ExtractFileName(const UnicodeString& fileName) {
  const std::size_t d = fileName.rfind(PathDelim);
  return d == UnicodeString::npos ? fileName : fileName.substr(d + 1);
}

// Keeps the delimiter, so this result followed by ExtractFileName gives back the full name.
UnicodeString ExtractFilePath(const UnicodeString& fileName) {
  const std::size_t d = fileName.rfind(PathDelim);
  return d == UnicodeString::npos ? UnicodeString() : fileName.substr(0, d + 1);
}

// The new extension must bring its own dot: "a.txt" with "bak" becomes "abak". An empty one
// removes the old extension.
UnicodeString ChangeFileExt(const UnicodeString& fileName, const UnicodeString& ext) {
  const std::size_t dot = fileName.find_last_of(u"./");
  if (dot == UnicodeString::npos || fileName[dot] != u'.') return fileName + ext;
  return fileName.substr(0, dot) + ext;
}

bool FileExists(const UnicodeString& fileName) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts. Any failure of stat,
  // including a denied directory, reads as not existing.
  return !fileName.empty() && ::stat(UnicodeToUtf8(fileName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const UnicodeString& dirName) {
  struct stat st;
  return !dirName.empty() && ::stat(UnicodeToUtf8(dirName).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

UnicodeString GetTempPath() {
  const char* env = std::getenv("TMPDIR");
  UnicodeString dir;
  if (env && *env) {
    dir = Utf8ToUnicode(env);
    // A TMPDIR that is not an existing directory is dropped in favour of /tmp, which is used
    // without a check.
    if (!DirectoryExists(dir)) dir.clear();
  }
  if (dir.empty()) dir = u"/tmp";
  return IncludeTrailingPathDelimiter(dir);
}

// ---------------------------------------------------------------------------
// GUIDs

TGUID CreateGUID() {
  // The engine is shared by all threads and changes with each draw, so both draws happen under the
  // lock; building the GUID needs only the local values.
  static std::mutex lock;
  static std::random_device device;
  static std::mt19937_64 engine{(static_cast<std::uint64_t>(device()) << 32) ^ device()};
  std::uint64_t a, b;
  {
    std::lock_guard<std::mutex> g(lock);
    a = engine();
    b = engine();
  }
  TGUID g;
  // D1 takes the top 32 bits of a, D2 the next 16 and D3 the lowest 12, leaving room for the
  // version digit.
  g.D1 = static_cast<DWORD>(a >> 32);
  g.D2 = static_cast<WORD>(a >> 16);
  g.D3 = static_cast<WORD>((a & 0x0FFF) | 0x4000);  // version 4
  // Spreads b from its highest byte down: the shift runs 56, 48 and so on to 0.
  for (int i = 0; i < 8; ++i) g.D4[static_cast<std::size_t>(i)] = static_cast<BYTE>(b >> (56 - 8 * i));
  g.D4[0] = static_cast<BYTE>((g.D4[0] & 0x3F) | 0x80);  // variant 1
  return g;
}

UnicodeString GUIDToString(const TGUID& g) {
  UnicodeString s = u"{" + HexDigits(g.D1, 8) + u"-" + HexDigits(g.D2, 4) + u"-" + HexDigits(g.D3, 4) + u"-";
  for (int i = 0; i < 8; ++i) {
    // The dash after two bytes of D4 completes the usual 8-4-4-4-12 grouping. The fixed widths
    // passed to HexDigits keep leading zeros, so the text is 38 characters long with its braces.
    if (i == 2) s.push_back(u'-');
    s += HexDigits(g.D4[static_cast<std::size_t>(i)], 2);
  }
  s.push_back(u'}');
  return s;
}

}  // namespace plat
