/*
 * Checks FormatFloat, which prints a double by a picture made of digit places, literal text and
 * sections for positive, negative and zero values. Rounding to the places of the picture comes
 * before the final choice of section, so a tiny value can print as zero. Separators are read from
 * the process-wide FormatSettings, which the fixture resets after each test.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/system/SysUtils.h"

using namespace plat;

namespace {

class FormatFloatTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetFormatSettings(); }
};

}  // namespace

TEST_F(FormatFloatTest, Pictures) {
  struct Case {
    const char16_t* fmt;
    double value;
    const char16_t* out;
  } cases[] = {
      {u"0", 1234.4, u"1234"},
      {u"0.00", 1234.5, u"1234.50"},
      {u"#.##", 1234.5, u"1234.5"},
      {u"#,##0.00", 1234567.891, u"1,234,567.89"},
      {u"#,##0.00", 0.5, u"0.50"},
      {u"#,##0", -1234567, u"-1,234,567"},
      {u"000000", 123, u"000123"},
      {u"#.###", 0.5, u".5"},
      {u"0.###", 2, u"2"},
      {u".00", 12.5, u"12.50"},
      {u"0.0#", 3.14159, u"3.14"},
      {u"00-00", 1234, u"12-34"},
      {u"0.00E+00", 12345, u"1.23E+04"},
      {u"0.00E-00", 12345, u"1.23E04"},
      {u"0.00e+0", 0.000123, u"1.23e-4"},
      {u"0E+0", 0, u"0E+0"},
      {u"##0.0E+0", 123456, u"123.5E+3"},
      {u"'Total: '0.00", 5, u"Total: 5.00"},
      {u"0.00\" kg\"", 2.5, u"2.50 kg"},
      {u"0%", 42, u"42%"},
      {u"", 0.1, u"0.1"},
  };
  // A 0 forces a digit and a # shows one only if needed, so 0.5 under #.### gives .5. The percent
  // sign is plain text and does not multiply. Three whole places before E keep the exponent a
  // multiple of 3, so 123456 becomes 123.5E+3.
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.fmt, c.value), c.out) << UnicodeToUtf8(c.fmt) << " " << c.value;
}

TEST_F(FormatFloatTest, HalvesRoundAwayFromZero) {
  // 2.5 is exact in binary and so a true half; rounding to even would give 2.
  EXPECT_EQ(FormatFloat(u"0", 2.5), u"3");
  EXPECT_EQ(FormatFloat(u"0", -2.5), u"-3");
  EXPECT_EQ(FormatFloat(u"0.00", 0.125), u"0.13");
  EXPECT_EQ(FormatFloat(u"0", 1234.5), u"1235");
}

TEST_F(FormatFloatTest, Sections) {
  const UnicodeString f = u"#,##0.00;(#,##0.00);'zero'";
  EXPECT_EQ(FormatFloat(f, 1234.5), u"1,234.50");
  // The negative section receives the magnitude, and its brackets take the place of the minus
  // sign.
  EXPECT_EQ(FormatFloat(f, -1234.5), u"(1,234.50)");
  EXPECT_EQ(FormatFloat(f, 0), u"zero");
  EXPECT_EQ(FormatFloat(f, 0.001), u"zero");  // zero after rounding
  EXPECT_EQ(FormatFloat(f, -0.001), u"zero");
  // without a negative section the first one gets a minus sign
  EXPECT_EQ(FormatFloat(u"0.0;;'nil'", -2), u"-2.0");
  EXPECT_EQ(FormatFloat(u"0.0", -0.01), u"0.0");  // no "-0.0"
  // This section has no digit places, so only its text is printed.
  EXPECT_EQ(FormatFloat(u"0.0;'neg'", -5), u"neg");
  // a ";" inside quotes is text
  EXPECT_EQ(FormatFloat(u"0 'a;b'", 1), u"1 a;b");
}

TEST_F(FormatFloatTest, SeparatorsComeFromTheSettings) {
  FormatSettings.DecimalSeparator = u',';
  FormatSettings.ThousandSeparator = u' ';
  // The comma and point in the picture are only markers, and the settings supply the characters
  // that are printed.
  EXPECT_EQ(FormatFloat(u"#,##0.00", 1234567.5), u"1 234 567,50");
}

TEST_F(FormatFloatTest, HugeValuesAndSpecials) {
  // A value this large ignores the picture and takes the general form.
  EXPECT_EQ(FormatFloat(u"0.00", 1e20), u"1E20");
  EXPECT_EQ(FormatFloat(u"0.00", std::numeric_limits<double>::infinity()), u"INF");
  EXPECT_EQ(FormatFloat(u"0.00", std::numeric_limits<double>::quiet_NaN()), u"NAN");
  EXPECT_EQ(FormatFloat(u"0.00'", 1), u"1.00");  // unclosed quote ends the picture
}
