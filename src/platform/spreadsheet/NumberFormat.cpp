// Cell texts through number formats (XlsFormatValue).

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/spreadsheet/Workbook.h"
#include "platform/system/SysUtils.h"

namespace plat {

namespace {

// The sections of a format, cut at ";" outside quotes and brackets.
std::vector<UnicodeString> Sections(const UnicodeString& f) {
  std::vector<UnicodeString> out(1);
  bool quote = false;
  int bracket = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    char16_t c = f[i];
    if (c == u'"') quote = !quote;
    else if (!quote && c == u'[') ++bracket;
    else if (!quote && c == u']' && bracket > 0) --bracket;
    else if (!quote && !bracket && c == u'\\' && i + 1 < f.size()) {
      out.back() += c;
      c = f[++i];
    } else if (!quote && !bracket && c == u';') {
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  return out;
}

// Pieces of one section: literals and the run of digit placeholders.
struct Parsed {
  UnicodeString Before, After;
  bool HasNumber = false, Thousands = false, Percent = false, Date = false;
  bool General = false;  // "General" with literals around it
  int IntZeros = 0, Decimals = 0, DecimalZeros = 0;
  int IntSpaces = 0;  // "?" before the point: pad with spaces
  int Scale = 0;      // commas after the last placeholder: thousands each
  std::u16string DecimalMask;  // the placeholders after the point
  std::u16string IntMask;      // the placeholders before it, left to right
  // Literals between placeholders before the point ("000-00-0000"): each
  // goes before the placeholder of its index in IntMask.
  std::vector<std::pair<std::size_t, UnicodeString>> Inserts;
};

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

Parsed Parse(const UnicodeString& s) {
  Parsed p;
  bool afterPoint = false, inNumber = false, numberDone = false;
  auto lit = [&](const UnicodeString& t) { (p.HasNumber || p.General ? p.After : p.Before) += t; };
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (inNumber && !(c == u'0' || c == u'#' || c == u'?' || c == u',' || c == u'.')) {
      inNumber = false;
      numberDone = true;
    }
    // Placeholders after literals that follow the integer digits continue
    // the same number: the literals stand between its digits.
    if (numberDone && !afterPoint && !p.Date && (c == u'0' || c == u'#' || c == u'?')) {
      p.Inserts.emplace_back(p.IntMask.size(), p.After);
      p.After.clear();
      numberDone = false;
    }
    if (c == u'"') {
      size_t j = s.find(u'"', i + 1);
      if (j == UnicodeString::npos) j = s.size();
      lit(s.substr(i + 1, j - i - 1));
      i = j;
    } else if (c == u'[') {
      size_t j = s.find(u']', i);
      if (j == UnicodeString::npos) j = s.size();
      UnicodeString in = s.substr(i + 1, j - i - 1);
      if (!in.empty() && in[0] == u'$') {  // [$symbol-locale]
        auto dash = in.find(u'-', 1);
        lit(in.substr(1, dash == UnicodeString::npos ? UnicodeString::npos : dash - 1));
      } else if (!in.empty() && (Lower(in[0]) == u'h' || Lower(in[0]) == u'm' || Lower(in[0]) == u's')) {
        p.Date = true;
      }
      i = j;
    } else if (c == u'_' && i + 1 < s.size()) {
      lit(u" ");
      ++i;
    } else if ((c == u'\\' || c == u'*') && i + 1 < s.size()) {
      if (c == u'\\') lit(UnicodeString(1, s[i + 1]));
      ++i;
    } else if (!numberDone && (c == u'0' || c == u'#' || c == u'?' || (inNumber && (c == u',' || c == u'.')) ||
                               (c == u'.' && !inNumber))) {
      inNumber = p.HasNumber = true;
      if (c == u'.') {
        afterPoint = true;
      } else if (c == u',') {
        // Between placeholders a thousands separator; after the last one
        // each comma divides by a thousand.
        const bool between = !afterPoint && i + 1 < s.size() &&
                             (s[i + 1] == u'0' || s[i + 1] == u'#' || s[i + 1] == u'?');
        if (between) p.Thousands = true;
        else ++p.Scale;
      } else if (afterPoint) {
        ++p.Decimals;
        if (c == u'0') ++p.DecimalZeros;
        p.DecimalMask += c;
      } else {
        p.IntMask += c;
        if (c == u'0') ++p.IntZeros;
        else if (c == u'?') ++p.IntSpaces;
      }
    } else if (c == u'%') {
      p.Percent = true;
      lit(u"%");
    } else if (!p.HasNumber && !p.General && (c == u'G' || c == u'g') && SameText(s.substr(i, 7), u"General")) {
      p.General = true;
      i += 6;
    } else {
      char16_t l = Lower(c);
      if (l == u'y' || l == u'd' || l == u'h' || l == u's' || l == u'm') p.Date = true;
      lit(UnicodeString(1, c));
    }
  }
  return p;
}

// a (not negative) with Decimals digits after the point, rounded from its
// shortest decimal form, halves away from zero: 2.5 gives 3 and 1.005
// gives 1.01, as spreadsheet programs show them.
std::string FixedDecimal(double a, int Decimals) {
  char buf[400];
  if (a >= 1e21 || Decimals > 30) {
    std::snprintf(buf, sizeof buf, "%.*f", std::min(Decimals, 30), a);
    return buf;
  }
  // The shortest digits that read back as the number, in one step.
  const auto done = std::to_chars(buf, buf + sizeof buf - 1, a, std::chars_format::scientific);
  *done.ptr = 0;
  std::string m = buf;
  const std::size_t e = m.find('e');
  const int exp = std::atoi(m.c_str() + e + 1);
  std::string digits;
  for (std::size_t i = 0; i < e; ++i)
    if (m[i] >= '0' && m[i] <= '9') digits += m[i];
  std::string ip, fp;
  const int intLen = exp + 1;
  if (intLen <= 0) {
    ip = "0";
    fp = std::string(static_cast<std::size_t>(-intLen), '0') + digits;
  } else if (intLen >= static_cast<int>(digits.size())) {
    ip = digits + std::string(static_cast<std::size_t>(intLen) - digits.size(), '0');
  } else {
    ip = digits.substr(0, static_cast<std::size_t>(intLen));
    fp = digits.substr(static_cast<std::size_t>(intLen));
  }
  bool up = false;
  if (static_cast<int>(fp.size()) > Decimals) {
    up = fp[static_cast<std::size_t>(Decimals)] >= '5';
    fp.resize(static_cast<std::size_t>(Decimals));
  }
  fp.resize(static_cast<std::size_t>(Decimals), '0');
  std::string all = ip + fp;
  if (up) {
    int i = static_cast<int>(all.size()) - 1;
    for (; i >= 0 && all[static_cast<std::size_t>(i)] == '9'; --i) all[static_cast<std::size_t>(i)] = '0';
    if (i < 0) all.insert(all.begin(), '1');
    else ++all[static_cast<std::size_t>(i)];
  }
  const std::size_t cut = all.size() - static_cast<std::size_t>(Decimals);
  return Decimals > 0 ? all.substr(0, cut) + "." + all.substr(cut) : all;
}

UnicodeString Digits(double v, const Parsed& p) {
  std::string s = FixedDecimal(v, p.Decimals);
  auto dot = s.find('.');
  std::string ip = dot == std::string::npos ? s : s.substr(0, dot);
  std::string fp = dot == std::string::npos ? "" : s.substr(dot + 1);
  // Trailing zeros go where the placeholder is "#", become spaces where it
  // is "?", and stay where it is "0".
  const std::u16string& mask = p.DecimalMask;
  for (std::size_t i = fp.size(); i-- > 0 && fp[i] == '0';) {
    const char16_t ph = i < mask.size() ? mask[i] : u'#';
    if (ph == u'0') break;
    fp[i] = ph == u'?' ? ' ' : '\0';
  }
  fp.erase(std::remove(fp.begin(), fp.end(), '\0'), fp.end());
  if (ip == "0" && p.IntZeros == 0) ip.clear();
  UnicodeString out;
  if (!p.Inserts.empty()) {
    // The digits fill the placeholders from the right, the literals keep
    // their places between them; digits beyond the placeholders go first.
    const std::size_t n = p.IntMask.size();
    std::vector<UnicodeString> slot(n);
    std::size_t left = ip.size();
    for (std::size_t k = n; k-- > 0;) {
      if (left > 0) slot[k] = char16_t(ip[--left]);
      else if (p.IntMask[k] == u'0') slot[k] = u"0";
      else if (p.IntMask[k] == u'?') slot[k] = u" ";
    }
    if (n > 0 && left > 0) slot[0].insert(0, Utf8ToUnicode(ip.substr(0, left)));
    std::size_t next = 0;
    for (std::size_t k = 0; k < n; ++k) {
      for (; next < p.Inserts.size() && p.Inserts[next].first == k; ++next) out += p.Inserts[next].second;
      out += slot[k];
    }
  } else {
    while (static_cast<int>(ip.size()) < p.IntZeros) ip.insert(ip.begin(), '0');
    for (int i = static_cast<int>(ip.size()); i < p.IntZeros + p.IntSpaces; ++i) out += u' ';
    for (size_t i = 0; i < ip.size(); ++i) {
      if (p.Thousands && i > 0 && (ip.size() - i) % 3 == 0) out += FormatSettings.ThousandSeparator;
      out += char16_t(ip[i]);
    }
  }
  if (!fp.empty() || p.Decimals > 0) {
    if (!fp.empty()) out += FormatSettings.DecimalSeparator;
    for (char c : fp) out += char16_t(c);
  }
  return out;
}

// The digits of a fraction of a second in a date format ("ss.0": one, at
// most three).
int FractionDigits(const UnicodeString& f) {
  int n = 0;
  for (size_t i = 0; i + 1 < f.size(); ++i)
    if (f[i] == u'.' && i > 0 && Lower(f[i - 1]) == u's') {
      for (size_t j = i + 1; j < f.size() && f[j] == u'0' && n < 3; ++j) ++n;
      break;
    }
  return n;
}

// The date of a serial day number of the 1900 system.
void CivilDate(long long days, int& y, int& m, int& d) {
  // Serial 60 is the 29th of February 1900 that never was.
  if (days == 60) {
    y = 1900, m = 2, d = 29;
    return;
  }
  // Civil date from days since 1970-01-01 (H. Hinnant's algorithm).
  long long z = (days > 60 ? days - 25569 : days - 25568) + 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Serial day number (1900 system) as a date text by a date format.
UnicodeString DateText(double serial, const UnicodeString& f) {
  if (serial < 0 || serial > 2958465) return XlsGeneralText(serial);
  long long days = static_cast<long long>(std::floor(serial));
  double frac = serial - static_cast<double>(days);
  // Fractions of a second round the time to their precision; without
  // them, to the second.
  const int fracDigits = FractionDigits(f);
  const long long perSecond = fracDigits == 0 ? 1 : fracDigits == 1 ? 10 : fracDigits == 2 ? 100 : 1000;
  long long units = std::llround(frac * 86400.0 * static_cast<double>(perSecond));
  if (units >= 86400 * perSecond) {
    units -= 86400 * perSecond;
    ++days;
  }
  long long secs = units / perSecond;
  const long long subSecond = units % perSecond;
  const long long elapsedSecs = days * 86400 + secs;
  // Weekday: serial 1 is a Sunday in the 1900 system.
  const int weekday = static_cast<int>(((days - 1) % 7 + 7) % 7);
  int y, m, d;
  CivilDate(days, y, m, d);
  int hh = static_cast<int>(secs / 3600), mi = static_cast<int>(secs / 60 % 60), ss = static_cast<int>(secs % 60);
  static const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
  bool ampm = false;
  for (size_t i = 0; i + 1 < f.size(); ++i)
    if (Lower(f[i]) == u'a' && (f[i + 1] == u'm' || f[i + 1] == u'M' || f[i + 1] == u'/')) ampm = true;
  UnicodeString out;
  bool lastWasHour = false;
  char buf[32];
  for (size_t i = 0; i < f.size();) {
    char16_t c = Lower(f[i]);
    size_t j = i;
    while (j < f.size() && Lower(f[j]) == c) ++j;
    size_t run = j - i;
    auto put = [&](int v, size_t width) {
      std::snprintf(buf, sizeof buf, "%0*d", static_cast<int>(width), v);
      out += Utf8ToUnicode(buf);
    };
    if (c == u'"') {
      size_t e = f.find(u'"', i + 1);
      if (e == UnicodeString::npos) e = f.size();
      out += f.substr(i + 1, e - i - 1);
      i = e + 1;
      continue;
    }
    if (c == u'[') {
      size_t e = f.find(u']', i);
      // Elapsed time: [h], [mm], [ss] count past the day.
      if (e != UnicodeString::npos && e > i + 1) {
        const char16_t unit = Lower(f[i + 1]);
        size_t k = i + 1;
        while (k < e && Lower(f[k]) == unit) ++k;
        if (k == e && (unit == u'h' || unit == u'm' || unit == u's')) {
          const long long total = unit == u'h' ? elapsedSecs / 3600 : unit == u'm' ? elapsedSecs / 60 : elapsedSecs;
          std::snprintf(buf, sizeof buf, "%0*lld", static_cast<int>(e - i - 1), total);
          out += Utf8ToUnicode(buf);
          lastWasHour = unit == u'h';
          i = e + 1;
          continue;
        }
      }
      i = e == UnicodeString::npos ? f.size() : e + 1;
      continue;
    }
    if (c == u'.' && fracDigits > 0 && i > 0 && Lower(f[i - 1]) == u's') {
      std::snprintf(buf, sizeof buf, "%0*lld", fracDigits, subSecond);
      out += FormatSettings.DecimalSeparator;
      out += Utf8ToUnicode(buf);
      i += 1 + static_cast<size_t>(fracDigits);
      while (i < f.size() && f[i] == u'0') ++i;
      continue;
    }
    if (c == u'\\' && i + 1 < f.size()) {
      out += f[i + 1];
      i += 2;
      continue;
    }
    // Padding is a blank as wide as its character; a fill shows nothing here.
    if ((c == u'_' || c == u'*') && i + 1 < f.size()) {
      if (c == u'_') out += u' ';
      i += 2;
      continue;
    }
    if (c == u'y') {
      put(run <= 2 ? y % 100 : y, run <= 2 ? 2 : 4);
    } else if (c == u'd') {
      static const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
      if (run <= 2) put(d, run);
      else out += Utf8ToUnicode(run == 3 ? std::string(kDays[weekday], 3) : std::string(kDays[weekday]));
    } else if (c == u'm') {
      // Minutes after an hour or before seconds.
      size_t k = j;
      while (k < f.size() && !(Lower(f[k]) >= u'a' && Lower(f[k]) <= u'z')) ++k;
      bool minutes = lastWasHour || (k < f.size() && Lower(f[k]) == u's');
      if (minutes) put(mi, run >= 2 ? 2 : 1);
      else if (run <= 2) put(m, run);
      else if (run == 5) out += char16_t(kMonths[m - 1][0]);  // "mmmmm": the month's first letter
      else out += Utf8ToUnicode(run == 3 ? std::string(kMonths[m - 1], 3) : std::string(kMonths[m - 1]));
    } else if (c == u'h') {
      int h = ampm ? (hh % 12 == 0 ? 12 : hh % 12) : hh;
      put(h, run >= 2 ? 2 : 1);
    } else if (c == u's') {
      put(ss, run >= 2 ? 2 : 1);
    } else if (c == u'a' && f.substr(i, 5).size() == 5 && (f.substr(i, 5) == u"AM/PM" || f.substr(i, 5) == u"am/pm")) {
      out += hh < 12 ? u"AM" : u"PM";
      j = i + 5;
    } else {
      out.append(f, i, run);
    }
    if (c == u'h') lastWasHour = true;
    else if (c != u':' && c != u' ' && c != u'm') lastWasHour = false;
    i = j;
  }
  return out;
}


// The place of a character of Chars in s outside quotes, brackets and
// escapes, from From; npos when none.
size_t FindOutside(const UnicodeString& s, const char16_t* Chars, size_t From = 0) {
  for (size_t i = From; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c == u'"') {
      size_t j = s.find(u'"', i + 1);
      if (j == UnicodeString::npos) return UnicodeString::npos;
      i = j;
    } else if (c == u'[') {
      size_t j = s.find(u']', i);
      if (j == UnicodeString::npos) return UnicodeString::npos;
      i = j;
    } else if (c == u'\\' || c == u'_' || c == u'*') {
      ++i;
    } else if (std::char_traits<char16_t>::find(Chars, std::char_traits<char16_t>::length(Chars), c)) {
      return i;
    }
  }
  return UnicodeString::npos;
}

bool IsPlaceholder(char16_t c) { return c == u'0' || c == u'#' || c == u'?'; }

// The exponent mark of a scientific section ("0.00E+00"), npos when none.
size_t ExponentAt(const UnicodeString& s) {
  for (size_t i = FindOutside(s, u"Ee"); i != UnicodeString::npos; i = FindOutside(s, u"Ee", i + 1))
    if (i > 0 && i + 2 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-') && IsPlaceholder(s[i + 2]) &&
        (IsPlaceholder(s[i - 1]) || s[i - 1] == u'.'))
      return i;
  return UnicodeString::npos;
}

// "1.23E+04": the mantissa as the part before the mark shows it, the
// exponent with at least as many digits as placeholders follow the sign.
// Placeholders with a # before the point make an engineering format: the
// exponent is a multiple of their count.
UnicodeString Scientific(double a, const UnicodeString& sec, size_t mark) {
  Parsed p = Parse(sec.substr(0, mark));
  int intPlaces = 0;
  bool hash = false;
  for (size_t i = 0; i < mark && sec[i] != u'.'; ++i)
    if (IsPlaceholder(sec[i])) {
      ++intPlaces;
      hash = hash || sec[i] == u'#';
    }
  size_t j = mark + 2;
  int expDigits = 0;
  while (j < sec.size() && IsPlaceholder(sec[j])) {
    ++expDigits;
    ++j;
  }
  const int step = hash && intPlaces > 1 ? intPlaces : 1;
  const int lead = step > 1 ? 1 : std::max(1, p.IntZeros);
  int e = 0;
  double mant = a;
  if (a > 0) {
    e = static_cast<int>(std::floor(std::log10(a)));
    e = step > 1 ? static_cast<int>(std::floor(e / static_cast<double>(step))) * step : e - (lead - 1);
    mant = a / std::pow(10.0, e);
    // Rounding may carry the mantissa into another digit.
    const double scale = std::pow(10.0, p.Decimals);
    const double limit = std::pow(10.0, step > 1 ? step : lead);
    if (std::round(mant * scale) / scale >= limit) {
      e += step;
      mant = a / std::pow(10.0, e);
    }
  }
  p.IntZeros = std::max(p.IntZeros, step > 1 ? 0 : 1);
  UnicodeString out = p.Before + Digits(mant, p) + sec[mark];
  if (e < 0) out += u'-';
  else if (sec[mark + 1] == u'+') out += u'+';
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*d", std::clamp(expDigits, 1, 9), std::abs(e));
  out += Utf8ToUnicode(buf);
  return out + Parse(sec.substr(j)).Before;
}

// The numerator and denominator nearest to x (0 <= x < 1) with a
// denominator up to MaxDen, or over the fixed denominator when Fixed > 0.
void NearestFraction(double x, long long MaxDen, long long Fixed, long long& Num, long long& Den) {
  if (Fixed > 0) {
    Den = Fixed;
    Num = std::llround(x * static_cast<double>(Fixed));
    return;
  }
  Num = 0;
  Den = 1;
  double best = x;
  for (long long d = 1; d <= MaxDen; ++d) {
    const long long n = std::llround(x * static_cast<double>(d));
    const double err = std::fabs(x - static_cast<double>(n) / static_cast<double>(d));
    if (err < best - 1e-12) {
      best = err;
      Num = n;
      Den = d;
    }
  }
}

// Pads Text with spaces to Width, before it (Left) or after it.
UnicodeString Pad(UnicodeString Text, int Width, bool Left) {
  if (static_cast<int>(Text.size()) < Width)
    Text.insert(Left ? 0 : Text.size(), static_cast<size_t>(Width) - Text.size(), u' ');
  return Text;
}

// "2 3/4", "11/4", "1/2": a fraction section ("# ?/?", "?/??", "# ?/8").
// The numerator is the run of placeholders right before the slash, the
// whole number the run before that; the denominator has as many digits as
// its placeholders, or is the number written there. "?" pads with spaces.
bool Fraction(double a, const UnicodeString& sec, UnicodeString& out) {
  const size_t slash = FindOutside(sec, u"/");
  if (slash == UnicodeString::npos || slash == 0 || !IsPlaceholder(sec[slash - 1])) return false;
  size_t numStart = slash;
  while (numStart > 0 && IsPlaceholder(sec[numStart - 1])) --numStart;
  const int numPlaces = static_cast<int>(slash - numStart);
  // The whole number's placeholders before the numerator.
  size_t wholeEnd = numStart;
  while (wholeEnd > 0 && !IsPlaceholder(sec[wholeEnd - 1]) && sec[wholeEnd - 1] != u'"') --wholeEnd;
  const bool whole = wholeEnd > 0 && IsPlaceholder(sec[wholeEnd - 1]);
  size_t wholeStart = wholeEnd;
  while (whole && wholeStart > 0 && (IsPlaceholder(sec[wholeStart - 1]) || sec[wholeStart - 1] == u',')) --wholeStart;
  size_t d = slash + 1, denEnd = d;
  long long fixed = 0;
  int denPlaces = 0;
  if (d < sec.size() && sec[d] >= u'1' && sec[d] <= u'9') {
    while (denEnd < sec.size() && sec[denEnd] >= u'0' && sec[denEnd] <= u'9' && fixed < 1000000)
      fixed = fixed * 10 + (sec[denEnd++] - u'0');
  } else {
    while (denEnd < sec.size() && IsPlaceholder(sec[denEnd])) ++denEnd;
    denPlaces = static_cast<int>(denEnd - d);
    if (denPlaces == 0) return false;
  }
  const long long maxDen = static_cast<long long>(std::pow(10.0, std::min(denPlaces, 5))) - 1;
  const UnicodeString before = Parse(sec.substr(0, whole ? wholeStart : numStart)).Before;
  const UnicodeString gap = whole ? sec.substr(wholeEnd, numStart - wholeEnd) : UnicodeString();
  const UnicodeString after = Parse(sec.substr(denEnd)).Before;
  double intPart = whole ? std::floor(a) : 0;
  // The whole number in any size (a cast to an integer would overflow).
  auto wholeText = [&] {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", intPart);
    return Utf8ToUnicode(buf);
  };
  // Beyond the digits a double holds exactly no fraction is left to show.
  if (a >= 1e15) {
    intPart = std::floor(a);
    out = before + wholeText() + after;
    return true;
  }
  long long num, den;
  NearestFraction(a - intPart, maxDen, fixed, num, den);
  if (whole && num == den) {
    intPart += 1;
    num = 0;
  }
  if (whole && num == 0) {
    out = before + wholeText() + after;
    return true;
  }
  UnicodeString text = before;
  if (whole && intPart > 0) text += wholeText() + gap;
  text += Pad(Utf8ToUnicode(std::to_string(num)), numPlaces, true) + u"/" +
          Pad(Utf8ToUnicode(std::to_string(den)), denPlaces, false);
  out = text + after;
  return true;
}


// A section's condition ("[<100]", "[>=1E3]"): true when it holds for v,
// or when the section has none (Has is then false).
bool Condition(const UnicodeString& Sec, double v, bool& Has, bool* OnlyNegatives = nullptr) {
  Has = false;
  for (size_t i = 0; i < Sec.size(); ++i) {
    if (Sec[i] == u'"') {
      size_t j = Sec.find(u'"', i + 1);
      if (j == UnicodeString::npos) return true;
      i = j;
      continue;
    }
    if (Sec[i] != u'[') continue;
    size_t e = Sec.find(u']', i);
    if (e == UnicodeString::npos) return true;
    UnicodeString in = Sec.substr(i + 1, e - i - 1);
    i = e;
    if (in.empty() || (in[0] != u'<' && in[0] != u'>' && in[0] != u'=')) continue;
    size_t k = 1;
    if (k < in.size() && (in[k] == u'=' || in[k] == u'>')) ++k;
    const UnicodeString op = in.substr(0, k);
    double x;
    if (!TryStrToFloat(in.substr(k), x, TFormatSettings::Invariant())) continue;
    Has = true;
    if (OnlyNegatives) *OnlyNegatives = (op == u"<" && x <= 0) || (op == u"<=" && x < 0);
    if (op == u"<") return v < x;
    if (op == u"<=") return v <= x;
    if (op == u">") return v > x;
    if (op == u">=") return v >= x;
    if (op == u"=") return v == x;
    if (op == u"<>") return v != x;
    return false;
  }
  return true;
}

// The section of a text: the fourth, or the last when it holds "@".
const UnicodeString* TextSection(const std::vector<UnicodeString>& Secs) {
  if (Secs.size() >= 4) return &Secs[3];
  if (FindOutside(Secs.back(), u"@") != UnicodeString::npos) return &Secs.back();
  return nullptr;
}

// A text through its section: "@" stands for the text, quoted and escaped
// characters for themselves, "_x" for a space.
UnicodeString TextThrough(const UnicodeString& Sec, const UnicodeString& Text) {
  UnicodeString out;
  for (size_t i = 0; i < Sec.size(); ++i) {
    const char16_t c = Sec[i];
    if (c == u'"') {
      size_t j = Sec.find(u'"', i + 1);
      if (j == UnicodeString::npos) j = Sec.size();
      out += Sec.substr(i + 1, j - i - 1);
      i = j;
    } else if (c == u'[') {
      size_t j = Sec.find(u']', i);
      i = j == UnicodeString::npos ? Sec.size() : j;
    } else if (c == u'@') {
      out += Text;
    } else if ((c == u'\\' || c == u'_' || c == u'*') && i + 1 < Sec.size()) {
      if (c == u'\\') out += Sec[i + 1];
      else if (c == u'_') out += u' ';
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

UnicodeString XlsFormatValue(const Variant& Value, const UnicodeString& Format, bool Date1904) {
  if (Value.IsEmpty() || Value.IsNull()) return u"";
  if (Value.VarType() == varBoolean) return Value.AsBoolean() ? u"TRUE" : u"FALSE";
  if (VarIsStr(Value)) {
    if (Format.empty() || Format == u"@" || SameText(Format, u"General")) return Value.AsString();
    const auto secs = Sections(Format);
    const UnicodeString* sec = TextSection(secs);
    return sec ? TextThrough(*sec, Value.AsString()) : Value.AsString();
  }
  double v = Value.AsDouble();
  if (!std::isfinite(v)) return u"#NUM!";
  if (Format.empty() || SameText(Format, u"General") || Format == u"@") return XlsGeneralText(v);
  auto secs = Sections(Format);
  // A text section takes no numbers.
  if (secs.size() >= 4) secs.resize(3);
  while (secs.size() > 1 && FindOutside(secs.back(), u"@") != UnicodeString::npos) secs.pop_back();
  const UnicodeString* sec = &secs[0];
  bool sign = v < 0;
  bool has1 = false, has2 = false;
  const bool holds1 = Condition(secs[0], v, has1);
  const bool holds2 = secs.size() >= 2 ? Condition(secs[1], v, has2) : false;
  if (has1 || has2) {
    // Conditions choose the section: the first whose condition holds, else
    // the next without one; the number shows with its sign unless the
    // section is the one the default rule gives to negatives.
    if (holds1) sec = &secs[0];
    else if (secs.size() >= 2 && (has2 ? holds2 : true)) sec = &secs[1];
    else if (secs.size() >= 3) sec = &secs[2];
    else return XlsGeneralText(v);
    if (!has1 && sec == &secs[1]) sign = false;
    // A section for negatives alone shows them without their sign.
    bool has = false, onlyNegatives = false;
    Condition(*sec, v, has, &onlyNegatives);
    if (has && onlyNegatives) sign = false;
  } else if (v < 0 && secs.size() >= 2) {
    sec = &secs[1];
    sign = false;
  } else if (v == 0 && secs.size() >= 3) {
    sec = &secs[2];
  }
  // An empty section shows nothing ("0;-0;;@" hides zeros, ";;;" all).
  if (sec->empty()) return u"";
  Parsed p = Parse(*sec);
  if (p.Date) return DateText(Date1904 ? v + 1462 : v, *sec);
  if (p.General && !p.HasNumber) return (sign ? u"-" : u"") + p.Before + XlsGeneralText(std::fabs(v)) + p.After;
  if (p.HasNumber && std::fabs(v) < 1e300) {
    const UnicodeString minus = sign ? u"-" : u"";
    if (size_t mark = ExponentAt(*sec); mark != UnicodeString::npos) return minus + Scientific(std::fabs(v), *sec, mark);
    UnicodeString fraction;
    if (Fraction(std::fabs(v), *sec, fraction)) return minus + fraction;
  }
  if (!p.HasNumber) {
    // A section without digits: the literal alone, or General when it
    // holds nothing but codes in brackets.
    UnicodeString lit = p.Before + p.After;
    return lit.empty() ? XlsGeneralText(v) : lit;
  }
  double a = std::fabs(v);
  if (p.Percent) a *= 100;
  for (int k = 0; k < p.Scale && k < 10; ++k) a /= 1000;
  if (a >= 1e300) return XlsGeneralText(v);
  UnicodeString digits = Digits(a, p);
  return (sign ? u"-" : u"") + p.Before + digits + p.After;
}

}  // namespace plat
