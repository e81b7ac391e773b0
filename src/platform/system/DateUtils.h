#pragma once
// Dates and times as TDateTime: days since 1899-12-30 00:00 in the whole
// part, the time of day in the fraction. Text conversions read
// FormatSettings (or an explicit settings object).

#include "platform/system/SysUtils.h"

namespace plat {

using TDateTime = double;

constexpr double HoursPerDay = 24;
constexpr double MinsPerDay = 24 * 60;
constexpr double SecsPerDay = 24 * 60 * 60;
constexpr double MSecsPerDay = 24 * 60 * 60 * 1000.0;

bool IsLeapYear(int year);
// 0 for a month outside 1..12.
int DaysInAMonth(int year, int month);

// Years 1..9999. EConvertError "Invalid argument to date encode" /
// "Invalid argument to time encode" for values out of range.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);

// The value is first rounded to the millisecond. Values outside years
// 1..9999 (and NaN) decode as all zeros.
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime dt);

// The local clock.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// "c" short date, then the long time when the time is not midnight.
UnicodeString DateTimeToStr(TDateTime dt);
UnicodeString DateTimeToStr(TDateTime dt, const TFormatSettings& fs);
UnicodeString DateToStr(TDateTime dt);
UnicodeString DateToStr(TDateTime dt, const TFormatSettings& fs);
UnicodeString TimeToStr(TDateTime dt);
UnicodeString TimeToStr(TDateTime dt, const TFormatSettings& fs);

// Specifiers (either case): c d dd ddd dddd ddddd dddddd m mm mmm mmmm
// (minutes after h/hh) yy yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm,
// "/" and ":" as the separators, '...' and "..." literals.
UnicodeString FormatDateTime(const UnicodeString& format, TDateTime dt);
UnicodeString FormatDateTime(const UnicodeString& format, TDateTime dt, const TFormatSettings& fs);

// Dates are numbers separated by DateSeparator in the order of
// ShortDateFormat (year-month-day, month-day-year or day-month-year); two
// numbers give month and day of the current year; a year of one or two
// digits falls into the century window. A time may follow: hours, minutes
// and optional seconds and milliseconds separated by TimeSeparator (and the
// decimal separator), with an optional AM/PM marker.
// EConvertError "'x' is not a valid date" / "... valid date and time" /
// "... valid time" on failure.
bool TryStrToDate(const UnicodeString& s, TDateTime& value);
bool TryStrToDate(const UnicodeString& s, TDateTime& value, const TFormatSettings& fs);
bool TryStrToTime(const UnicodeString& s, TDateTime& value);
bool TryStrToTime(const UnicodeString& s, TDateTime& value, const TFormatSettings& fs);
bool TryStrToDateTime(const UnicodeString& s, TDateTime& value);
bool TryStrToDateTime(const UnicodeString& s, TDateTime& value, const TFormatSettings& fs);
TDateTime StrToDate(const UnicodeString& s);
TDateTime StrToDate(const UnicodeString& s, const TFormatSettings& fs);
TDateTime StrToDateDef(const UnicodeString& s, TDateTime def);
TDateTime StrToTime(const UnicodeString& s);
TDateTime StrToDateTime(const UnicodeString& s);
TDateTime StrToDateTime(const UnicodeString& s, const TFormatSettings& fs);
TDateTime StrToDateTimeDef(const UnicodeString& s, TDateTime def);

}  // namespace plat
