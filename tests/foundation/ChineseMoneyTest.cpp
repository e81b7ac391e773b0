#include "foundation/ChineseMoney.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using plat::U;

namespace {

struct MoneyCase {
  std::int64_t amount10000;
  const char* compact;
  const char* full;
};

class ChineseMoneyTable : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(ChineseMoneyTable, WritesBothForms) {
  const MoneyCase& c = GetParam();
  EXPECT_EQ(plat::UnicodeToUtf8(velt::ChineseMoney(plat::Currency::FromRaw(c.amount10000))), c.compact);
  EXPECT_EQ(plat::UnicodeToUtf8(velt::ChineseFullMoney(plat::Currency::FromRaw(c.amount10000))), c.full);
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, ChineseMoneyTable,
    ::testing::Values(
        MoneyCase{0, "零元", "零元"},
        MoneyCase{1234500, "壹佰贰拾叁元.肆角伍分", "壹佰贰拾叁元肆角伍分"},
        MoneyCase{1234000, "壹佰贰拾叁元.肆角", "壹佰贰拾叁元肆角零分"},
        MoneyCase{10010000, "壹仟零壹元整", "壹仟零佰零拾壹元零角零分"},
        MoneyCase{100500, "壹拾元.零角伍分", "壹拾零元零角伍分"},
        MoneyCase{1000000000, "壹拾万元整", "壹拾零万零仟零佰零拾零元零角零分"},
        MoneyCase{100010000, "壹万零壹元整", "壹万零仟零佰零拾壹元零角零分"},
        MoneyCase{1000100000000, "壹亿零壹万元整", "壹亿零仟零佰零拾壹万零仟零佰零拾零元零角零分"},
        MoneyCase{5000, "元.伍角", "零元伍角零分"},
        MoneyCase{50010, "伍元整", "伍元零角零分"},
        // Third and fourth decimals are dropped, not rounded.
        MoneyCase{12390, "壹元.贰角叁分", "壹元贰角叁分"},
        MoneyCase{12399, "壹元.贰角叁分", "壹元贰角叁分"},
        MoneyCase{12000, "壹元.贰角", "壹元贰角零分"},
        // Zeros inside a group merge into one 零 and lose their units; zeros
        // at the end of a group vanish; a zero ones place keeps 元.
        MoneyCase{100000, "壹拾元整", "壹拾零元零角零分"},
        MoneyCase{1000500, "壹佰元.零角伍分", "壹佰零拾零元零角伍分"},
        MoneyCase{100101000, "壹万零壹拾元.壹角", "壹万零仟零佰壹拾零元壹角零分"},
        MoneyCase{1000000010000, "壹亿零壹元整", "壹亿零仟零佰零拾零万零仟零佰零拾壹元零角零分"},
        MoneyCase{10101010101010100, "壹兆零壹佰零壹亿零壹佰零壹万零壹佰零壹元.零角壹分",
                  "壹兆零仟壹佰零拾壹亿零仟壹佰零拾壹万零仟壹佰零拾壹元零角壹分"},
        MoneyCase{12345678901234500, "壹兆贰仟叁佰肆拾伍亿陆仟柒佰捌拾玖万零壹佰贰拾叁元.肆角伍分",
                  "壹兆贰仟叁佰肆拾伍亿陆仟柒佰捌拾玖万零仟壹佰贰拾叁元肆角伍分"},
        // Amounts below one yuan: no digit before 元 in the compact form.
        MoneyCase{500, "元.零角伍分", "零元零角伍分"},
        MoneyCase{1, "元整", "零元零角零分"},
        // A whole group of zeros drops its group unit; a zero group below 亿.
        MoneyCase{1000000000000, "壹亿元整", "壹亿零仟零佰零拾零万零仟零佰零拾零元零角零分"},
        MoneyCase{10000000000000000, "壹兆元整",
                  "壹兆零仟零佰零拾零亿零仟零佰零拾零万零仟零佰零拾零元零角零分"},
        // Negative amounts carry the sign word in front.
        MoneyCase{-1234500, "负壹佰贰拾叁元.肆角伍分", "负壹佰贰拾叁元肆角伍分"},
        MoneyCase{-5000, "负元.伍角", "负零元伍角零分"}));

TEST(ChineseMoney, LargestAmountWritesFifteenPlaces) {
  // 922337203685477.5807
  EXPECT_EQ(plat::UnicodeToUtf8(velt::ChineseMoney(plat::Currency::MaxValue())),
            "玖佰贰拾贰兆叁仟叁佰柒拾贰亿零叁佰陆拾捌万伍仟肆佰柒拾柒元.伍角捌分");
  EXPECT_EQ(plat::UnicodeToUtf8(velt::ChineseFullMoney(plat::Currency::MaxValue())),
            "玖佰贰拾贰兆叁仟叁佰柒拾贰亿零仟叁佰陆拾捌万伍仟肆佰柒拾柒元伍角捌分");
}

TEST(ChineseMoney, MostNegativeAmountDoesNotOverflow) {
  // -922337203685477.5808
  EXPECT_EQ(plat::UnicodeToUtf8(velt::ChineseMoney(plat::Currency::MinValue())),
            "负玖佰贰拾贰兆叁仟叁佰柒拾贰亿零叁佰陆拾捌万伍仟肆佰柒拾柒元.伍角捌分");
}

TEST(ChineseMoney, TakesCurrencyAmounts) {
  EXPECT_EQ(plat::UnicodeToUtf8(velt::ChineseMoney(plat::Currency(123.45))), "壹佰贰拾叁元.肆角伍分");
  EXPECT_EQ(plat::UnicodeToUtf8(velt::ChineseMoney(plat::Currency(7))), "柒元整");
}

TEST(ChineseDateNumerals, CoverDaysOfTheMonth) {
  EXPECT_EQ(plat::UnicodeString(velt::ChineseDateNumerals[0]), U("○"));
  EXPECT_EQ(plat::UnicodeString(velt::ChineseDateNumerals[10]), U("十"));
  EXPECT_EQ(plat::UnicodeString(velt::ChineseDateNumerals[21]), U("二十一"));
  EXPECT_EQ(plat::UnicodeString(velt::ChineseDateNumerals[31]), U("三十一"));
}

}  // namespace
