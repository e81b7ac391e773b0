/*
 * Checks Format, which fills percent directives from a list of typed arguments. A directive can
 * carry an argument index, a minus for left alignment, a width and a precision, and a star takes
 * the width or precision from the list ahead of the value. An argument whose type does not suit
 * its directive raises EConvertError, as does a missing one.
 */
#include <gtest/gtest.h>

#include "platform/system/SysUtils.h"

using namespace plat;

namespace {

class FormatTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetFormatSettings(); }
};

}  // namespace

TEST_F(FormatTest, DirectivesUsedByTheGrid) {
  struct Case {
    UnicodeString result;
    UnicodeString expected;
  } cases[] = {
      {Format(u"%n", {1234567.891}), u"1,234,567.89"},
      {Format(u"%n", {1234.999}), u"1,235.00"},
      {Format(u"%n", {-0.5}), u"-0.50"},
      {Format(u"%.*n", {3, 1234.5}), u"1,234.500"},
      {Format(u"%.*n", {0, 1234.5}), u"1,235"},
      {Format(u"%.*f", {2, 25.6}), u"25.60"},
      {Format(u"%.*f", {0, 0.5}), u"1"},
      {Format(u"%.4d", {2009}), u"2009"},
      {Format(u"%.4d", {9}), u"0009"},
      {Format(u"%.4d", {-9}), u"-0009"},
      {Format(u"%.2f", {3.14159}), u"3.14"},
      {Format(u"%f", {1.0}), u"1.00"},
      {Format(u"%.6x", {255}), u"0000FF"},
      {Format(u"%d-%d", {3, 12}), u"3-12"},
      {Format(U("页 %d/%d "), {1, 5}), U("页 1/5 ")},
      {Format(U("名为 %s 的列已经存在"), {UnicodeString(u"Col1")}), U("名为 Col1 的列已经存在")},
      {Format(u"%s%.2f %s (%d %s)", {u"W: ", 21.0, u"cm", 794, u"px"}), u"W: 21.00 cm (794 px)"},
  };
  // The texts were already built while the table was filled, so an exception there ends the test
  // before this loop. Precision on d is a least number of digits without the sign, so -9 under
  // %.4d gives -0009.
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << UnicodeToUtf8(c.expected);
}

TEST_F(FormatTest, WidthIndexAndJustification) {
  EXPECT_EQ(Format(u"[%5d]", {42}), u"[   42]");
  EXPECT_EQ(Format(u"[%-5d]", {42}), u"[42   ]");
  EXPECT_EQ(Format(u"[%*d]", {4, 7}), u"[   7]");
  EXPECT_EQ(Format(u"[%-*s]", {3, u"a"}), u"[a  ]");
  // On a string the precision is a greatest length.
  EXPECT_EQ(Format(u"[%.2s]", {u"abc"}), u"[ab]");
  // An index also moves the position for later directives: after %0:s the plain %s takes the next
  // argument, b.
  EXPECT_EQ(Format(u"%1:s %0:s %s", {u"a", u"b"}), u"b a b");
  EXPECT_EQ(Format(u"100%%", {}), u"100%");
  EXPECT_EQ(Format(u"%u", {-1}), u"4294967295");
  // The width of the argument decides the digits: 64 bits give sixteen, while a plain int -1 gives
  // eight.
  EXPECT_EQ(Format(u"%x", {Int64(-1)}), u"FFFFFFFFFFFFFFFF");
  EXPECT_EQ(Format(u"%X", {-1}), u"FFFFFFFF");
  EXPECT_EQ(Format(u"%s", {AnsiString("abc")}), u"abc");
  EXPECT_EQ(Format(u"%s", {u'z'}), u"z");
}

TEST_F(FormatTest, FloatingDirectives) {
  EXPECT_EQ(Format(u"%e", {1.5}), u"1.50000000000000E+000");
  // Precision counts significant digits here, so 3 leaves two decimals.
  EXPECT_EQ(Format(u"%.3e", {-12345.0}), u"-1.23E+004");
  EXPECT_EQ(Format(u"%g", {1e20}), u"1E20");
  EXPECT_EQ(Format(u"%g", {0.5}), u"0.5");
  EXPECT_EQ(Format(u"%.3g", {3.14159}), u"3.14");
  EXPECT_EQ(Format(u"%m", {1234.5}), U("¥1,234.50"));
  EXPECT_EQ(Format(u"%.0m", {-3.0}), U("¥-3"));
  EXPECT_EQ(Format(u"%n", {Currency(0.125)}), u"0.13");
  // The nearest double is 922337203685477.625, so the cents come out right only if the Currency is
  // formatted without passing through double.
  EXPECT_EQ(Format(u"%f", {Currency::MaxValue()}), u"922337203685477.58");
}

TEST_F(FormatTest, MismatchesRaiseConvertErrors) {
  struct Case {
    const char16_t* fmt;
    std::initializer_list<FormatArg> args;
  };
  // Integers and floats do not stand in for each other: %d refuses 1.5 and %f refuses 1. A star
  // needs an integer argument, and a directive must end in a known letter.
  const Case invalid[] = {
      {u"%d", {1.5}},  {u"%f", {1}},       {u"%s", {1}},  {u"%x", {u"a"}}, {u"%k", {1}},
      {u"abc%", {}},   {u"%*d", {u"w", 1}}, {u"%p", {1}},  {u"%.2", {1}},
  };
  for (const auto& c : invalid) {
    try {
      Format(c.fmt, c.args);
      // Records the failure and goes on to the next row, where FAIL would leave the test.
      ADD_FAILURE() << UnicodeToUtf8(c.fmt);
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), u"Format '" + UnicodeString(c.fmt) + u"' invalid or incompatible with argument");
    }
  }
  try {
    Format(u"%d %d", {1});
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"No argument for format '%d %d'");
  }
  EXPECT_THROW(Format(u"%5:d", {1}), EConvertError);
}
