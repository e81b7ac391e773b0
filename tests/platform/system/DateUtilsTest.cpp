/*
 * Checks dates held as a floating-point count of days, where day 0 is 1899-12-30 and the fraction
 * is the time of day. The tests go from encoding and decoding to formatting and parsing, then join
 * the last two in a round trip. Patterns, separators and the order of date parts come from the
 * process-wide FormatSettings, which many tests change before they call a conversion. Before day 0
 * the whole part is negative, but the fraction still counts forward from midnight.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/system/DateUtils.h"

using namespace plat;

namespace {

class DateUtilsTest : public ::testing::Test {
 protected:
  // Resetting before the test as well keeps out settings that another test in the process may have
  // left behind.
  void SetUp() override { ResetFormatSettings(); }
  void TearDown() override { ResetFormatSettings(); }
};

}  // namespace

TEST_F(DateUtilsTest, EncodeAndDecodeDates) {
  struct Case {
    int y, m, d;
    double serial;
  } cases[] = {{1899, 12, 30, 0},  {1899, 12, 29, -1},      {1900, 1, 1, 2},   {2000, 2, 29, 36585},
               {2009, 5, 21, 39954}, {1, 1, 1, -693593},  {9999, 12, 31, 2958465}, {1600, 3, 1, -109511}};
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    // For 1899-12-29 the value becomes -1.75: the whole part alone picks the day, so the date
    // stays the 29th. Adding 0.75 to -1 would give -0.25, which belongs to day 0.
    int y, m, d;
    // a time of day is added away from day 0, so that it never moves the date
    DecodeDate(c.serial >= 0 ? c.serial + 0.75 : c.serial - 0.75, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
  TDateTime dt;
  EXPECT_FALSE(TryEncodeDate(2001, 2, 29, dt));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, dt));
  EXPECT_FALSE(TryEncodeDate(2000, 13, 1, dt));
  // 1900 divides by 100 but not by 400, so it has no February 29.
  EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  // Days are numbered from Sunday as 1.
  EXPECT_EQ(DayOfWeek(EncodeDate(2009, 5, 21)), 5);  // a Thursday
}

TEST_F(DateUtilsTest, TimesRoundToTheMillisecondAndNegativeDatesKeepTheirTime) {
  int h, n, s, ms;
  DecodeTime(EncodeTime(13, 45, 30, 250), h, n, s, ms);
  // Packs the four parts into one number so that a single comparison covers them: 13, 45, 30 and
  // 250 become 134530250.
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 134530250);
  // just before midnight rounds into the next day
  int y, m, d;
  DecodeDate(1.0 - 0.0000000001, y, m, d);
  // 1e-10 of a day is about 0.009 ms, so the value rounds up to day 1, which is 1899-12-31.
  EXPECT_EQ(d, 31);
  // -1.25 is 1899-12-29 06:00: the fraction counts forward from the date
  DecodeDate(-1.25, y, m, d);
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(d, 29);
  EXPECT_EQ(h, 6);
  // On a negative date the time is subtracted: -1 - 0.25 = -1.25. Adding it would give -0.75,
  // which reads as 18:00 on day 0.
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  DecodeDate(std::nan(""), y, m, d);
  // A NaN gives year 0 instead of raising an exception.
  EXPECT_EQ(y, 0);
}

TEST_F(DateUtilsTest, FormatDateTimeSpecifiers) {
  FormatSettings = TFormatSettings::Invariant();
  // Day, month, minute and second have one digit, which shows whether a specifier pads: d gives 3
  // and dd gives 03.
  const TDateTime dt = EncodeDateTime(2009, 5, 3, 14, 7, 9, 45);
  struct Case {
    const char16_t* fmt;
    const char16_t* out;
  } cases[] = {
      {u"yyyy-mm-dd", u"2009-05-03"},
      {u"yy/m/d", u"09/5/3"},
      {u"ddd dddd mmm mmmm", u"Sun Sunday May May"},
      {u"hh:nn:ss.zzz", u"14:07:09.045"},
      {u"h:mm", u"14:07"},  // m after h is the minute
      {u"h:mm am/pm", u"2:07 pm"},
      {u"hh A/P", u"02 P"},
      {u"h ampm", u"2 PM"},
      {u"'Day' d \"of\" m", u"Day 3 of 5"},
      {u"c", u"05/03/2009 14:07:09"},
      {u"ddddd", u"05/03/2009"},
      {u"t|tt", u"14:07|14:07:09"},
      {u"YYYY.MM.DD", u"2009.05.03"},
  };
  // An am/pm mark later in the pattern switches the h before it to the 12-hour clock, so 14 prints
  // as 2. The formatter therefore has to know about the mark before it writes the hour.
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.fmt, dt), c.out) << UnicodeToUtf8(c.fmt);
  FormatSettings.DateSeparator = u'.';
  // The separator is put out as plain text, so this h is not taken for an hour specifier.
  FormatSettings.TimeSeparator = u'h';
  EXPECT_EQ(FormatDateTime(u"d/m/yyyy h:nn", dt), u"3.5.2009 14h07");
  EXPECT_EQ(FormatDateTime(u"c", EncodeDate(2009, 5, 3)), u"05.03.2009");  // no time at midnight
  // Hour 0 shows as 12 on the 12-hour clock.
  EXPECT_EQ(FormatDateTime(u"hh am/pm", EncodeTime(0, 30, 0, 0)), u"12 am");
}

TEST_F(DateUtilsTest, ChineseDefaultsAndTheGridsShortDate) {
  const TDateTime dt = EncodeDate(2009, 5, 21);
  EXPECT_EQ(DateToStr(dt), u"2009-5-21");
  EXPECT_EQ(FormatDateTime(u"dddddd", dt), U("2009年5月21日"));
  FormatSettings.ShortDateFormat = u"yyyy-mm-dd";
  EXPECT_EQ(DateToStr(dt), u"2009-05-21");
  EXPECT_EQ(DateTimeToStr(dt + EncodeTime(8, 5, 0, 0)), u"2009-05-21 8:05:00");
  EXPECT_EQ(StrToDate(u"2009-05-21"), dt);
}

TEST_F(DateUtilsTest, ParsingFollowsTheShortDateOrder) {
  struct Case {
    const char16_t* shortFormat;
    WideChar sep;
    const char16_t* text;
    int y, m, d;
  } cases[] = {
      {u"yyyy-mm-dd", u'-', u"2009-05-21", 2009, 5, 21},
      {u"yyyy-mm-dd", u'-', u" 2009 - 5 - 1 ", 2009, 5, 1},
      {u"M/d/yyyy", u'/', u"5/21/2009", 2009, 5, 21},
      {u"dd.MM.yyyy", u'.', u"21.05.2009", 2009, 5, 21},
      {u"dd.MM.yyyy", u'.', u"21.05.09", 2009, 5, 21},
  };
  // The pattern sets the order of the parts, not their width: a single 1 is accepted for dd, and
  // 09 under yyyy is read as 2009.
  for (const auto& c : cases) {
    FormatSettings.ShortDateFormat = c.shortFormat;
    FormatSettings.DateSeparator = c.sep;
    TDateTime v;
    ASSERT_TRUE(TryStrToDate(c.text, v)) << UnicodeToUtf8(c.text);
    EXPECT_EQ(v, EncodeDate(c.y, c.m, c.d)) << UnicodeToUtf8(c.text);
  }
  FormatSettings.ShortDateFormat = u"yyyy-mm-dd";
  FormatSettings.DateSeparator = u'-';
  // two numbers are month and day of this year
  int y, m, d;
  DecodeDate(Date(), y, m, d);
  EXPECT_EQ(StrToDate(u"3-4"), EncodeDate(y, 3, 4));
  for (const char16_t* bad : {u"", u"2009", u"2009-02-30", u"2009/05/21", u"2009-05-21x", u"abc", u"2009-05-"}) {
    // The 7 is a marker, since a refused text must leave the caller's variable unchanged.
    // 2009/05/21 is refused because the separator is now a hyphen.
    TDateTime v = 7;
    EXPECT_FALSE(TryStrToDate(bad, v)) << UnicodeToUtf8(bad);
    EXPECT_EQ(v, 7);
  }
  EXPECT_EQ(StrToDateDef(u"x", 0), 0);
  try {
    StrToDate(u"x");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'x' is not a valid date");
  }
}

TEST_F(DateUtilsTest, ParsingDatesWithTimes) {
  FormatSettings.ShortDateFormat = u"yyyy-mm-dd";
  const TDateTime day = EncodeDate(2009, 5, 21);
  struct Case {
    UnicodeString text;
    TDateTime value;
  } cases[] = {
      {u"2009-05-21 13:45", day + EncodeTime(13, 45, 0, 0)},
      {u"2009-05-21 13:45:30", day + EncodeTime(13, 45, 30, 0)},
      {u"2009-05-21 13:45:30.5", day + EncodeTime(13, 45, 30, 500)},
      {u"2009-05-21 1:05 PM", day + EncodeTime(13, 5, 0, 0)},
      {u"2009-05-21 12:00 am", day},
      {U("2009-05-21 3:00 下午"), day + EncodeTime(15, 0, 0, 0)},
      {u"2009-05-21", day},
      {u"13:45", EncodeTime(13, 45, 0, 0)},
  };
  for (const auto& c : cases) {
    TDateTime v;
    ASSERT_TRUE(TryStrToDateTime(c.text, v)) << UnicodeToUtf8(c.text);
    // Adding a time to a day number can disturb the last bits. The tolerance of 1e-9 day is below
    // 0.1 ms, so a wrong millisecond would still show.
    EXPECT_NEAR(v, c.value, 1e-9) << UnicodeToUtf8(c.text);
  }
  for (const char16_t* bad : {u"2009-05-21 25:00", u"2009-05-21 13:", u"2009-05-21 13 PM", u"13:60", u"2009-05-21 1:00 xx"}) {
    TDateTime v;
    EXPECT_FALSE(TryStrToDateTime(bad, v)) << UnicodeToUtf8(bad);
  }
  EXPECT_EQ(StrToDateTimeDef(u"bad", -1), -1);
  EXPECT_THROW(StrToDateTime(u"bad"), EConvertError);
}

TEST_F(DateUtilsTest, FormattedDatesParseBack) {
  FormatSettings.ShortDateFormat = u"yyyy-mm-dd";
  // One value lies a second before midnight and another a second after it, where a small rounding
  // error could move the date.
  for (TDateTime dt : {EncodeDateTime(2024, 2, 29, 23, 59, 59, 0), EncodeDateTime(1900, 1, 1, 0, 0, 1, 0),
                       EncodeDateTime(2038, 1, 19, 3, 14, 7, 0)})
    EXPECT_NEAR(StrToDateTime(DateTimeToStr(dt)), dt, 1e-9);
}

TEST_F(DateUtilsTest, TheClockSplitsIntoDateAndTime) {
  const TDateTime d = Date(), t = Time(), n = Now();
  EXPECT_EQ(d, std::trunc(d));
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 1.0);
  int y, m, dd;
  DecodeDate(n, y, m, dd);
  EXPECT_GE(y, 2000);
  // If midnight falls between the first two calls, d is the old day and t is near 0, so their sum
  // lies about one day behind n.
  EXPECT_LE(std::fabs(n - (d + t)), 1.0);  // the calls may straddle midnight
}
