/*
 * Converts between calendar fields, text and TDateTime values. Decoding and formatting start in
 * ToTimeStamp, which turns a value into a day number and milliseconds; DecodeDayNumber then yields
 * year, month and day, and TryEncodeDate does the reverse. DateFormatter walks a format text and
 * calls itself for formats held in the settings, while Scanner reads an input text from left to
 * right, its steps sharing one position. The throwing and defaulting functions wrap the Try
 * functions. Before 1899-12-30 the fraction still counts the time of day forwards, so ToTimeStamp
 * and Combine must keep to the same sign rule.
 */
#include "platform/system/RTLConsts.h"
#include "platform/system/DateUtils.h"

#include <time.h>

#include <cmath>
#include <string>

namespace plat {
namespace {

constexpr int kDateDelta = 693594;  // days from 0001-01-01 (day 1) to 1899-12-30
constexpr std::int64_t kMSecsPerDay = 86400000;
constexpr int kMaxDay = 3652059;    // 9999-12-31

// Row 0 holds common years, row 1 leap years; the column is the month minus 1.
constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

struct TimeStamp {
  bool valid = false;
  int date = 0;  // day number, 1 = 0001-01-01
  int time = 0;  // milliseconds since midnight
};

// Splits a value by truncating towards zero and taking the time from the magnitude. So -1.25 gives
// -108000000 ms, day -1 (1899-12-29) and 21600000 ms, which is 06:00, not 18:00.
TimeStamp ToTimeStamp(TDateTime dt) {
  TimeStamp ts;
  // The negated test also catches NaN, for which every comparison is false. It must come before
  // the cast below, which is undefined for values that do not fit; the exact range is checked on
  // the day number afterwards.
  if (!(std::fabs(dt) < 3.0e6)) return ts;  // NaN and far outside the years 1..9999
  // Rounding comes before the split so that a carry reaches the date: 0.999999999 becomes 86400000
  // ms, which is day 1 at 00:00, not day 0 with an hour of 24.
  const std::int64_t ms = static_cast<std::int64_t>(std::nearbyint(dt * static_cast<double>(kMSecsPerDay)));
  ts.date = static_cast<int>(ms / kMSecsPerDay) + kDateDelta;
  ts.time = static_cast<int>((ms < 0 ? -ms : ms) % kMSecsPerDay);
  ts.valid = ts.date >= 1 && ts.date <= kMaxDay;
  return ts;
}

// Peels off cycles of 400, 100, 4 and 1 years (146097, 36524, 1461 and 365 days) from a zero-based
// day count. Needs n of at least 1; the callers check the valid flag first.
void DecodeDayNumber(int n, int& year, int& month, int& day) {
  int t = n - 1;
  int y = 1 + (t / 146097) * 400;
  t %= 146097;
  int i = t / 36524;
  t %= 36524;
  // The last day of a 400-year cycle divides to a fifth century, because the fourth one is a day
  // longer. It is put back into the fourth: day 146097 gives i = 4 and t = 0, corrected to 3 and
  // 36524, and ends as 0400-12-31.
  if (i == 4) {
    --i;
    t += 36524;
  }
  y += i * 100;
  y += (t / 1461) * 4;
  t %= 1461;
  i = t / 365;
  t %= 365;
  // The same correction for 31 December of a leap year, day 1460 of its four-year cycle, which
  // would otherwise become 1 January of the next year.
  if (i == 4) {
    --i;
    t += 365;
  }
  y += i;
  const auto& md = kMonthDays[IsLeapYear(y) ? 1 : 0];
  int m = 0;
  // Ends within the twelve months because t is below the length of year y.
  while (t >= md[m]) {
    t -= md[m];
    ++m;
  }
  year = y;
  month = m + 1;
  day = t + 1;
}

// Widens each char by itself, so it suits ASCII text only.
UnicodeString Ascii(const std::string& s) { return UnicodeString(s.begin(), s.end()); }

// Pads with zeros on the left up to minDigits: 5 with 2 gives "05". A minimum of 0 means no
// padding, and longer numbers are not cut.
UnicodeString Number(int v, int minDigits) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < minDigits) s.insert(0, static_cast<std::size_t>(minDigits) - s.size(), '0');
  return Ascii(s);
}

char16_t Up(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// An empty text never matches. Without that rule an empty AM or PM string in the settings would
// match at every position.
bool StartsWithNoCase(const UnicodeString& s, std::size_t at, const UnicodeString& what) {
  if (what.empty() || at + what.size() > s.size()) return false;
  for (std::size_t k = 0; k < what.size(); ++k)
    if (AnsiUpperChar(s[at + k]) != AnsiUpperChar(what[k])) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Formatting

class DateFormatter {
 public:
  // Keeps a reference to the settings, which must outlive the formatter. An invalid date leaves
  // the fields at zero, so numbers print as zeros and names are left out. Day 1 was a Monday,
  // hence 1 % 7 + 1 = 2 with Sunday as 1.
  DateFormatter(TDateTime dt, const TFormatSettings& fs) : FFs(fs), FDt(dt) {
    const TimeStamp ts = ToTimeStamp(dt);
    if (ts.valid) {
      DecodeDayNumber(ts.date, FYear, FMonth, FDay);
      FDow = ts.date % 7 + 1;
      FHour = ts.time / 3600000;
      FMin = ts.time / 60000 % 60;
      FSec = ts.time / 1000 % 60;
      FMSec = ts.time % 1000;
    }
  }

  // Appends to FOut, so nested calls continue the same output. Each call has its own lastToken; an
  // hour in an outer format does not turn an inner "m" into minutes.
  void Append(const UnicodeString& fmt, int depth) {
    // Stops the recursion: the caller's format runs at depth 0, and formats from the settings run
    // at depths 1 and 2.
    if (depth > 2) return;  // a date format naming itself
    char16_t lastToken = 0;
    const std::size_t n = fmt.size();
    std::size_t i = 0;
    while (i < n) {
      const char16_t starter = fmt[i];
      char16_t token = Up(starter);
      if (token >= u'A' && token <= u'Z') {
        // Separators and quoted texts do not touch lastToken, so in "hh:mm" the "mm" means
        // minutes. After minutes or seconds it is no longer H, and a further "m" is the month
        // again.
        if (token == u'M' && lastToken == u'H') token = u'N';
        lastToken = token;
      }
      std::size_t count = 1;
      // Extends count over repeats of the same letter in either case; the final step of the loop
      // then skips the whole run.
      auto takeRun = [&]() {
        while (i + count < n && Up(fmt[i + count]) == Up(starter)) ++count;
      };
      switch (token) {
        case u'Y':
          takeRun();
          FOut += count <= 2 ? Number(FYear % 100, 2) : Number(FYear, 4);
          break;
        case u'M':
          takeRun();
          if (count == 1)
            FOut += Number(FMonth, 0);
          else if (count == 2)
            FOut += Number(FMonth, 2);
          else if (FMonth >= 1)
            FOut += count == 3 ? FFs.ShortMonthNames[FMonth - 1] : FFs.LongMonthNames[FMonth - 1];
          break;
        case u'D':
          takeRun();
          switch (count) {
            case 1: FOut += Number(FDay, 0); break;
            case 2: FOut += Number(FDay, 2); break;
            case 3: if (FDow) FOut += FFs.ShortDayNames[FDow - 1]; break;
            case 4: if (FDow) FOut += FFs.LongDayNames[FDow - 1]; break;
            case 5: Append(FFs.ShortDateFormat, depth + 1); break;
            default: Append(FFs.LongDateFormat, depth + 1); break;
          }
          break;
        case u'H': {
          takeRun();
          int h = FHour;
          // The marker comes after the hour, so the rest of the format is searched ahead. With
          // one, hour 0 prints as 12 and 13 as 1.
          if (HasAmPmAfter(fmt, i + count)) {
            h %= 12;
            if (h == 0) h = 12;
          }
          FOut += Number(h, count >= 2 ? 2 : 0);
          break;
        }
        case u'N':
          takeRun();
          FOut += Number(FMin, count >= 2 ? 2 : 0);
          break;
        case u'S':
          takeRun();
          FOut += Number(FSec, count >= 2 ? 2 : 0);
          break;
        case u'Z':
          takeRun();
          FOut += Number(FMSec, count >= 3 ? 3 : 0);
          break;
        case u'T':
          takeRun();
          Append(count == 1 ? FFs.ShortTimeFormat : FFs.LongTimeFormat, depth + 1);
          break;
        case u'C':
          takeRun();
          Append(FFs.ShortDateFormat, depth + 1);
          // Milliseconds are not looked at, so 00:00:00.500 prints as a date alone.
          if (FHour != 0 || FMin != 0 || FSec != 0) {
            FOut.push_back(u' ');
            Append(FFs.LongTimeFormat, depth + 1);
          }
          break;
        case u'A': {
          const bool pm = FHour >= 12;
          if (StartsWithNoCase(fmt, i, u"AM/PM")) {
            // Copies the marker as the format spells it, so "am/pm" gives "pm" and "AM/PM" gives
            // "PM"; the second half starts 3 characters in. Only "ampm" takes the strings from the
            // settings.
            UnicodeString part = fmt.substr(i + (pm ? 3 : 0), 2);
            FOut += part;
            count = 5;
          } else if (StartsWithNoCase(fmt, i, u"A/P")) {
            FOut.push_back(fmt[i + (pm ? 2 : 0)]);
            count = 3;
          } else if (StartsWithNoCase(fmt, i, u"AMPM")) {
            FOut += pm ? FFs.TimePMString : FFs.TimeAMString;
            count = 4;
          } else {
            FOut.push_back(starter);
          }
          break;
        }
        case u'/':
          if (FFs.DateSeparator) FOut.push_back(FFs.DateSeparator);
          break;
        case u':':
          if (FFs.TimeSeparator) FOut.push_back(FFs.TimeSeparator);
          break;
        case u'\'':
        case u'"': {
          std::size_t close = fmt.find(starter, i + 1);
          // An unclosed quote runs to the end of the format. The closing quote is counted only if
          // there is one: "'at'" advances by 4, "'at" by 3.
          if (close == UnicodeString::npos) close = n;
          FOut += fmt.substr(i + 1, close - i - 1);
          count = close - i + (close < n ? 1 : 0);
          break;
        }
        default:
          FOut.push_back(starter);
          break;
      }
      i += count;
    }
  }

  UnicodeString Result() const { return FOut; }

 private:
  // Jumps over quoted texts, so a marker inside a literal does not switch to the 12-hour clock.
  // After an unclosed quote all is literal, hence false.
  static bool HasAmPmAfter(const UnicodeString& fmt, std::size_t from) {
    for (std::size_t j = from; j < fmt.size(); ++j) {
      const char16_t c = fmt[j];
      if (c == u'\'' || c == u'"') {
        const std::size_t close = fmt.find(c, j + 1);
        if (close == UnicodeString::npos) return false;
        j = close;
      } else if (Up(c) == u'A' &&
                 (StartsWithNoCase(fmt, j, u"AM/PM") || StartsWithNoCase(fmt, j, u"A/P") || StartsWithNoCase(fmt, j, u"AMPM"))) {
        return true;
      }
    }
    return false;
  }

  const TFormatSettings& FFs;
  TDateTime FDt;
  int FYear = 0, FMonth = 0, FDay = 0, FDow = 0;
  int FHour = 0, FMin = 0, FSec = 0, FMSec = 0;
  UnicodeString FOut;
};

// ---------------------------------------------------------------------------
// Parsing

class Scanner {
 public:
  Scanner(const UnicodeString& s, const TFormatSettings& fs) : S(s), FFs(fs) {}

  // Skips control characters as well as spaces.
  void Blanks() {
    while (Pos < S.size() && S[Pos] <= u' ') ++Pos;
  }
  bool AtEnd() {
    Blanks();
    return Pos >= S.size();
  }
  // Stops after nine digits so that the value fits an int; a tenth digit stays in the text for the
  // next step. The digit count tells callers "05" from "5".
  bool Number(int& value, int& digits) {
    Blanks();
    value = 0;
    digits = 0;
    while (Pos < S.size() && S[Pos] >= u'0' && S[Pos] <= u'9' && digits < 9) {
      value = value * 10 + (S[Pos] - u'0');
      ++digits;
      ++Pos;
    }
    return digits > 0;
  }
  // A separator of 0 in the settings matches nothing.
  bool Char(char16_t c) {
    Blanks();
    if (c != 0 && Pos < S.size() && S[Pos] == c) {
      ++Pos;
      return true;
    }
    return false;
  }
  bool Text(const UnicodeString& t) {
    Blanks();
    if (StartsWithNoCase(S, Pos, t)) {
      Pos += t.size();
      return true;
    }
    return false;
  }

  // Takes the field order from the first y, m or d outside quotes in ShortDateFormat, with month
  // first if there is none. It leaves the rest of the text unread so that a time may follow.
  bool Date(TDateTime& value) {
    enum { kMDY, kDMY, kYMD } order = kMDY;
    const UnicodeString& f = FFs.ShortDateFormat;
    for (std::size_t i = 0; i < f.size(); ++i) {
      const char16_t c = Up(f[i]);
      if (f[i] == u'\'' || f[i] == u'"') {
        const std::size_t close = f.find(f[i], i + 1);
        if (close == UnicodeString::npos) break;
        i = close;
      } else if (c == u'Y') {
        order = kYMD;
        break;
      } else if (c == u'M') {
        order = kMDY;
        break;
      } else if (c == u'D') {
        order = kDMY;
        break;
      }
    }
    int n1, n2, n3, l1, l2, l3;
    if (!Number(n1, l1) || !Char(FFs.DateSeparator) || !Number(n2, l2)) return false;
    int y, m, d, yl;
    if (Char(FFs.DateSeparator)) {
      if (!Number(n3, l3)) return false;
      switch (order) {
        case kYMD: y = n1; yl = l1; m = n2; d = n3; break;
        case kDMY: d = n1; m = n2; y = n3; yl = l3; break;
        default: m = n1; d = n2; y = n3; yl = l3; break;
      }
      // The number of digits decides, not the value: "0030" stays the year 30. In 2024 with a
      // window of 50, base is 1974, so "80" becomes 1980, while "30" becomes 1930, lies below base
      // and moves to 2030.
      if (yl <= 2) {
        int cy, cm, cd;
        // The qualifier is needed because the member Date hides the clock function here.
        DecodeDate(plat::Date(), cy, cm, cd);
        const int base = cy - FFs.TwoDigitYearCenturyWindow;
        y += base / 100 * 100;
        if (FFs.TwoDigitYearCenturyWindow > 0 && y < base) y += 100;
      }
    } else {
      int cm, cd;
      DecodeDate(plat::Date(), y, cm, cd);
      if (order == kDMY) {
        d = n1;
        m = n2;
      } else {
        m = n1;
        d = n2;
      }
    }
    return TryEncodeDate(y, m, d, value);
  }

  // Only the hour is required: "5" reads as 05:00. A separator, once read, must be followed by a
  // number.
  bool Time(TDateTime& value) {
    int h, mi = 0, s = 0, ms = 0, l;
    if (!Number(h, l)) return false;
    if (Char(FFs.TimeSeparator)) {
      if (!Number(mi, l)) return false;
      if (Char(FFs.TimeSeparator)) {
        if (!Number(s, l)) return false;
        if (Char(FFs.DecimalSeparator)) {
          // a fraction of a second: ".5" is 500 ms
          int frac, fl;
          if (!Number(frac, fl)) return false;
          // Scales the digits to milliseconds, dropping those beyond the third without rounding:
          // ".12345" gives 123, and ".05", with value 5 and two digits, gives 50.
          while (fl > 3) {
            frac /= 10;
            --fl;
          }
          while (fl < 3) {
            frac *= 10;
            ++fl;
          }
          ms = frac;
        }
      }
    }
    int base = -1;
    if (Text(FFs.TimeAMString) || Text(u"AM"))
      base = 0;
    else if (Text(FFs.TimePMString) || Text(u"PM"))
      base = 12;
    if (base >= 0) {
      // With a marker the hour must be 1 to 12. Turning 12 into 0 before adding base makes 12 AM
      // 0, 12 PM 12 and 3 PM 15.
      if (h == 0 || h > 12) return false;
      if (h == 12) h = 0;
      h += base;
    }
    return TryEncodeTime(h, mi, s, ms, value);
  }

  const UnicodeString& S;
  const TFormatSettings& FFs;
  std::size_t Pos = 0;
};

// For dates before day 0 the time is subtracted, matching ToTimeStamp: day -1 at 06:00 is -1.25.
TDateTime Combine(TDateTime date, TDateTime time) { return date >= 0 ? date + time : date - time; }

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

// Leaves the output untouched on failure. The day is first turned into a day of the year, then the
// days of the full years before it are added: 1899-12-30 is day 364 after 693230 days, so 693594
// less kDateDelta is 0.
bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month)) return false;
  const auto& md = kMonthDays[IsLeapYear(year) ? 1 : 0];
  for (int i = 0; i < month - 1; ++i) day += md[i];
  const int y = year - 1;
  date = static_cast<double>(y * 365 + y / 4 - y / 100 + y / 400 + day - kDateDelta);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime d;
  if (!TryEncodeDate(year, month, day, d)) throw EConvertError(SDateEncodeError);
  return d;
}

// The result is at least 0 and below 1: 06:00 gives 0.25. Hour 24 and second 60 are refused.
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) return false;
  time = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime t;
  if (!TryEncodeTime(hour, min, sec, msec, t)) throw EConvertError(STimeEncodeError);
  return t;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  return Combine(EncodeDate(year, month, day), EncodeTime(hour, min, sec, msec));
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  const TimeStamp ts = ToTimeStamp(dt);
  if (!ts.valid) {
    year = month = day = 0;
    return;
  }
  DecodeDayNumber(ts.date, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
  const TimeStamp ts = ToTimeStamp(dt);
  if (!ts.valid) {
    hour = min = sec = msec = 0;
    return;
  }
  hour = ts.time / 3600000;
  min = ts.time / 60000 % 60;
  sec = ts.time / 1000 % 60;
  msec = ts.time % 1000;
}

int DayOfWeek(TDateTime dt) {
  const TimeStamp ts = ToTimeStamp(dt);
  return ts.valid ? ts.date % 7 + 1 : 0;
}

// Local time, with the clock's nanoseconds cut down to milliseconds. The seconds are capped at 59
// because tm_sec may be 60 in a leap second, which EncodeDateTime would reject with an exception.
TDateTime Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        std::min(local.tm_sec, 59), static_cast<int>(now.tv_nsec / 1000000));
}

TDateTime Date() { return std::trunc(Now()); }

// Reads the clock once, so that the whole part and the fraction belong to the same moment even
// around midnight.
TDateTime Time() {
  const TDateTime n = Now();
  return n - std::trunc(n);
}

UnicodeString FormatDateTime(const UnicodeString& format, TDateTime dt) { return FormatDateTime(format, dt, FormatSettings); }

// An empty format means "c".
UnicodeString FormatDateTime(const UnicodeString& format, TDateTime dt, const TFormatSettings& fs) {
  DateFormatter f(dt, fs);
  f.Append(format.empty() ? UnicodeString(u"c") : format, 0);
  return f.Result();
}

UnicodeString DateTimeToStr(TDateTime dt) { return FormatDateTime(u"c", dt, FormatSettings); }
UnicodeString DateTimeToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime(u"c", dt, fs); }
UnicodeString DateToStr(TDateTime dt) { return FormatDateTime(u"ddddd", dt, FormatSettings); }
UnicodeString DateToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime(u"ddddd", dt, fs); }
UnicodeString TimeToStr(TDateTime dt) { return FormatDateTime(u"tt", dt, FormatSettings); }
UnicodeString TimeToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime(u"tt", dt, fs); }

bool TryStrToDate(const UnicodeString& s, TDateTime& value) { return TryStrToDate(s, value, FormatSettings); }
// Text left after the date makes the conversion fail, and value is written only on success; the
// time and date-time versions do the same.
bool TryStrToDate(const UnicodeString& s, TDateTime& value, const TFormatSettings& fs) {
  Scanner sc(s, fs);
  TDateTime d;
  if (!sc.Date(d) || !sc.AtEnd()) return false;
  value = d;
  return true;
}

bool TryStrToTime(const UnicodeString& s, TDateTime& value) { return TryStrToTime(s, value, FormatSettings); }
bool TryStrToTime(const UnicodeString& s, TDateTime& value, const TFormatSettings& fs) {
  Scanner sc(s, fs);
  TDateTime t;
  if (!sc.Time(t) || !sc.AtEnd()) return false;
  value = t;
  return true;
}

bool TryStrToDateTime(const UnicodeString& s, TDateTime& value) { return TryStrToDateTime(s, value, FormatSettings); }
// Tries a date first, alone (midnight) or followed by a time. If that fails, the whole text is
// read again as a time by a new Scanner, which gives a value on day 0, 1899-12-30.
bool TryStrToDateTime(const UnicodeString& s, TDateTime& value, const TFormatSettings& fs) {
  {
    Scanner sc(s, fs);
    TDateTime d;
    if (sc.Date(d)) {
      if (sc.AtEnd()) {
        value = d;
        return true;
      }
      TDateTime t;
      if (sc.Time(t) && sc.AtEnd()) {
        value = Combine(d, t);
        return true;
      }
    }
  }
  return TryStrToTime(s, value, fs);
}

TDateTime StrToDate(const UnicodeString& s) { return StrToDate(s, FormatSettings); }
TDateTime StrToDate(const UnicodeString& s, const TFormatSettings& fs) {
  TDateTime v;
  if (!TryStrToDate(s, v, fs)) throw EConvertError(Format(SInvalidDate, {s}));
  return v;
}

// Any failure to parse gives def instead of an exception.
TDateTime StrToDateDef(const UnicodeString& s, TDateTime def) {
  TDateTime v;
  return TryStrToDate(s, v) ? v : def;
}

TDateTime StrToTime(const UnicodeString& s) {
  TDateTime v;
  if (!TryStrToTime(s, v)) throw EConvertError(Format(SInvalidTime, {s}));
  return v;
}

TDateTime StrToDateTime(const UnicodeString& s) { return StrToDateTime(s, FormatSettings); }
TDateTime StrToDateTime(const UnicodeString& s, const TFormatSettings& fs) {
  TDateTime v;
  if (!TryStrToDateTime(s, v, fs)) throw EConvertError(Format(SInvalidDateTime, {s}));
  return v;
}

TDateTime StrToDateTimeDef(const UnicodeString& s, TDateTime def) {
  TDateTime v;
  return TryStrToDateTime(s, v) ? v : def;
}

}  // namespace plat
