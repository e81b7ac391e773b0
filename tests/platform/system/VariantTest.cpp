/*
 * Pins down which type a Variant takes on construction, how it converts to text and numbers, and
 * how mixed types behave in arithmetic and comparisons. The arithmetic cases check the type tag as
 * well as the text, since 5 reads the same as an Integer or a Double. Unassigned and Null values
 * are kept apart: an unassigned operand acts as zero or empty text, while Null passes through
 * arithmetic and raises when converted directly.
 */
#include <gtest/gtest.h>

#include "platform/system/System.h"

using namespace plat;

namespace {

// Runs f and returns the message of the E it throws, or a marker text if it returns normally, so a
// missing exception shows up as a text mismatch. An exception of another type is not caught here
// and fails the test by leaving it.
template <typename E, typename F>
UnicodeString MessageOf(F f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  }
  return u"<no exception>";
}

}  // namespace

TEST(Variant, TypesOfConstructedValues) {
  EXPECT_EQ(VarType(Variant()), varEmpty);
  EXPECT_EQ(VarType(Null()), varNull);
  EXPECT_EQ(VarType(Variant(1)), varInteger);
  EXPECT_EQ(VarType(Variant(Int64(1))), varInt64);
  EXPECT_EQ(VarType(Variant(1.5)), varDouble);
  EXPECT_EQ(VarType(Variant(true)), varBoolean);
  EXPECT_EQ(VarType(Variant(Currency(2))), varCurrency);
  EXPECT_EQ(VarType(Variant::FromDate(1.0)), varDate);
  EXPECT_EQ(VarType(Variant(u"x")), varString);
  // A 32-bit signed integer cannot hold every unsigned value, so even a small unsigned goes to
  // Int64. UINT64_MAX below does not fit Int64 either and raises.
  EXPECT_EQ(VarType(Variant(7u)), varInt64);
  EXPECT_EQ(Variant(std::size_t(7)).AsInteger(), 7);
  EXPECT_THROW(Variant(UINT64_MAX), EVariantError);
  EXPECT_TRUE(VarIsStr(Variant(u"")));
  EXPECT_TRUE(VarIsNumeric(Variant(Currency(1))));
  EXPECT_FALSE(VarIsNumeric(Variant(true)));
  EXPECT_FALSE(VarIsNumeric(Variant(u"1")));
  EXPECT_TRUE(VarIsEmpty(Unassigned()));
  EXPECT_TRUE(VarIsNull(Null()));
}

TEST(Variant, ToTextFollowsTheConversionRules) {
  // The sum 0.1 + 0.2 is slightly more than 0.3 as a double, so the expected 0.3 shows that the
  // text form rounds away the last digits.
  struct Case {
    Variant v;
    UnicodeString text;
  } cases[] = {
      {Variant(), u""},
      {Null(), u""},
      {Variant(-42), u"-42"},
      {Variant(0.1 + 0.2), u"0.3"},
      {Variant(1e20), u"1E20"},
      {Variant(true), u"True"},
      {Variant(false), u"False"},
      {Variant(Currency(12.5)), u"12.5"},
      {Variant::FromDate(EncodeDate(2009, 5, 21)), u"2009-5-21"},
      {Variant(U("净额")), U("净额")},
  };
  for (const auto& c : cases) EXPECT_EQ(VarToStr(c.v), c.text) << UnicodeToUtf8(c.text);
  // VarToStr gives empty text for Null, but the direct conversion raises.
  EXPECT_THROW(Null().AsString(), EVariantError);
}

TEST(Variant, TextToNumberAndItsFailure) {
  EXPECT_EQ(Variant(u" 2.5 ").AsDouble(), 2.5);
  EXPECT_EQ(Variant(u"2.5").AsInteger(), 2);   // halves to even
  EXPECT_EQ(Variant(u"3.5").AsInteger(), 4);
  // A leading $ marks hexadecimal text, so 10 is read as 16.
  EXPECT_EQ(Variant(u"$10").AsInteger(), 16);
  EXPECT_EQ(Variant().AsDouble(), 0);
  // True counts as -1 in numbers, which is also why True + 1 gives 0 in the arithmetic cases.
  EXPECT_EQ(Variant(true).AsDouble(), -1);
  EXPECT_EQ(Variant(u"12.34").AsCurrency(), Currency(12.34));
  EXPECT_EQ(MessageOf<EVariantError>([] { Variant(u"abc").AsDouble(); }),
            u"Could not convert variant of type (String) into type (Double)");
  EXPECT_EQ(MessageOf<EVariantError>([] { Null().AsDouble(); }),
            u"Could not convert variant of type (Null) into type (Double)");
  // 3e9 is above 2147483647, so it raises rather than wraps.
  EXPECT_EQ(MessageOf<EVariantError>([] { Variant(3e9).AsInteger(); }),
            u"Could not convert variant of type (Double) into type (Integer)");
  EXPECT_TRUE(Variant(u"true").AsBoolean());
  EXPECT_FALSE(Variant(u"0").AsBoolean());
  EXPECT_THROW(Variant(u"maybe").AsBoolean(), EVariantError);
}

TEST(Variant, Arithmetic) {
  // Two texts join under +, but text with a number, or text under -, is computed as Double: the
  // text 2 plus 3 is 5. An Integer sum past 32 bits widens to Int64, so 2147483647 + 1 is
  // 2147483648. An unassigned operand leaves the other's type in place. A date plus a number stays
  // a date, while the difference of two dates is a plain Double, 5 - 2 = 3.
  struct Case {
    Variant result;
    TVarType type;
    UnicodeString text;
  } cases[] = {
      {Variant(u"net") + Variant(u"5"), varString, u"net5"},
      {Variant(u"2") + Variant(3), varDouble, u"5"},
      {Variant(3) + Variant(u"2.5"), varDouble, u"5.5"},
      {Variant(2) + Variant(3), varInteger, u"5"},
      {Variant(2147483647) + Variant(1), varInt64, u"2147483648"},
      {Variant(2) * Variant(1.5), varDouble, u"3"},
      {Variant(7) / Variant(2), varDouble, u"3.5"},
      {Variant(Currency(0.1)) + Variant(Currency(0.2)), varCurrency, u"0.3"},
      {Variant(Currency(1.5)) * Variant(3), varCurrency, u"4.5"},
      {Variant() + Variant(4), varInteger, u"4"},
      {Variant() + Variant(u"ab"), varString, u"ab"},
      {Variant(true) + Variant(1), varInteger, u"0"},
      {Variant(u"10") - Variant(u"4"), varDouble, u"6"},
      {-Variant(u"2"), varDouble, u"-2"},
      {Variant::FromDate(1.0) + Variant(1), varDate, VarToStr(Variant::FromDate(2.0))},
      {Variant::FromDate(5.0) - Variant::FromDate(2.0), varDouble, u"3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VarType(c.result), c.type) << UnicodeToUtf8(c.text);
    EXPECT_EQ(VarToStr(c.result), c.text);
  }
  EXPECT_TRUE(VarIsNull(Null() + Variant(1)));
  // Null wins before the text is converted; the same kind of text times 2 raises on the next line.
  EXPECT_TRUE(VarIsNull(Variant(u"a") * Null()));
  EXPECT_THROW(Variant(u"abc") * Variant(2), EVariantError);
  EXPECT_THROW(Variant(1) / Variant(0), EZeroDivide);
  // Zero over zero is an invalid operation, not a division by zero.
  EXPECT_THROW(Variant(0) / Variant(0.0), EInvalidOp);
}

TEST(Variant, Comparisons) {
  EXPECT_TRUE(Variant(u"abc") < Variant(u"abd"));
  EXPECT_TRUE(Variant(u"B") < Variant(u"a"));  // ordinal
  EXPECT_TRUE(Variant(u"10") == Variant(10));   // text against number compares numbers
  EXPECT_TRUE(Variant(u"9") < Variant(10));
  EXPECT_TRUE(Variant(2) == Variant(2.0));
  EXPECT_TRUE(Variant(Int64(1) << 40) > Variant(1));
  EXPECT_TRUE(Null() == Null());
  // Null equals only itself here and sorts below -100, whereas an unassigned value equals both 0
  // and empty text.
  EXPECT_FALSE(Null() == Variant(0));
  EXPECT_TRUE(Null() < Variant(-100));
  EXPECT_TRUE(Variant() == Variant(0));
  EXPECT_TRUE(Variant() == Variant(u""));
  // Comparing with a number needs the text as a number, and x is not one, so this raises instead
  // of giving an order.
  EXPECT_THROW((void)(Variant(u"x") < Variant(1)), EVariantError);
}

TEST(Variant, VarAsType) {
  EXPECT_EQ(VarType(VarAsType(Variant(u"12"), varInteger)), varInteger);
  EXPECT_EQ(VarAsType(Variant(u"12"), varInteger).AsInteger(), 12);
  EXPECT_EQ(VarToStr(VarAsType(Variant(2.5), varString)), u"2.5");
  EXPECT_EQ(VarType(VarAsType(Variant(1), varDouble)), varDouble);
  // 70000 is past the 16-bit limit of 32767, so narrowing raises.
  EXPECT_THROW(VarAsType(Variant(70000), varSmallint), EVariantError);
  EXPECT_THROW(VarAsType(Null(), varString), EVariantError);
  EXPECT_THROW(VarAsType(Null(), varInteger), EVariantError);
  EXPECT_THROW(VarAsType(Variant(1), 0x4000), EVariantError);
}
