#pragma once
// Amounts written in the uppercase Chinese numerals of financial documents,
// and the numerals of Chinese dates.

#include "platform/system/Currency.h"
#include "platform/system/UString.h"

namespace velt {

// Digit words 0-9.
inline constexpr const char16_t* ChineseDigitWords[10] = {
    u"零", u"壹", u"贰", u"叁", u"肆", u"伍", u"陆", u"柒", u"捌", u"玖"};

// Place units; index 15 is the ones place, index 0 the highest. Places 15,
// 11, 7 and 3 carry the group units 元, 万, 亿 and 兆.
inline constexpr const char16_t* ChineseMoneyUnits[16] = {
    u"仟", u"佰", u"拾", u"兆", u"仟", u"佰", u"拾", u"亿",
    u"仟", u"佰", u"拾", u"万", u"仟", u"佰", u"拾", u"元"};

// Date numerals 0-31: a year is written digit by digit with entries 0-9, a
// month and a day each with one entry.
inline constexpr const char16_t* ChineseDateNumerals[32] = {
    u"○",     u"一",     u"二",     u"三",     u"四",     u"五",     u"六",     u"七",
    u"八",     u"九",     u"十",     u"十一",   u"十二",   u"十三",   u"十四",   u"十五",
    u"十六",   u"十七",   u"十八",   u"十九",   u"二十",   u"二十一", u"二十二", u"二十三",
    u"二十四", u"二十五", u"二十六", u"二十七", u"二十八", u"二十九", u"三十",   u"三十一"};

// The compact form: zero places merged as spoken, a whole amount ends with
// 整, tenths and hundredths as 角 and 分 after a ".". Decimals past the
// second are dropped without rounding. A negative amount is written as 负
// followed by the words of its absolute value.
plat::UnicodeString ChineseMoney(plat::Currency Amount);
// The full form: every place with its unit, zeros included, and always the
// tenths and hundredths.
plat::UnicodeString ChineseFullMoney(plat::Currency Amount);

}  // namespace velt
