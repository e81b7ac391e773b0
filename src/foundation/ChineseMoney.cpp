/*
 * Writes a currency amount as Chinese financial numerals. The raw 64-bit value, scaled by 10000,
 * is stripped of its sign, turned into decimal text and spread over sixteen integer places plus up
 * to two decimals. The compact form blanks zeros and units before joining the places, the full
 * form joins them as they stand, and the public functions put the sign word in front.
 */
#include "foundation/ChineseMoney.h"

#include <array>
#include <cstdint>
#include <string>

namespace velt {

namespace {

const plat::UnicodeString kZero = u"零";

// The amount as the currency-to-text conversion writes it: no thousands
// separators, "." as decimal point, at most four decimals without trailing
// zeros. Only the magnitude is written; the caller handles the sign.
std::string MagnitudeText(std::uint64_t magnitude) {
  std::string text = std::to_string(magnitude / 10000);
  unsigned frac = static_cast<unsigned>(magnitude % 10000);
  if (frac != 0) {
    std::string decimals = std::to_string(frac);
    // Restores the leading zeros that to_string drops: a raw 120500 has the fraction 500, padded
    // to "0500" and then trimmed to "05", giving "12.05".
    decimals.insert(0, 4 - decimals.size(), '0');
    while (decimals.back() == '0') decimals.pop_back();
    text += '.';
    text += decimals;
  }
  return text;
}

std::uint64_t Magnitude(std::int64_t v) {
  // Works for the most negative value too.
  return v < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

const char16_t* DigitWord(char c) { return ChineseDigitWords[c - '0']; }

struct Places {
  std::array<plat::UnicodeString, 16> digits;
  std::array<plat::UnicodeString, 16> units;
  std::string decimals;  // at most two characters
};

// Splits the text into the places of the integer part and the first two
// decimals; false when the integer part does not fit the sixteen places.
bool SplitPlaces(const std::string& text, Places& out) {
  std::string::size_type dot = text.find('.');
  std::string integer = text;
  if (dot != std::string::npos) {
    if (dot + 1 > 16) return false;
    integer = text.substr(0, dot);
    out.decimals = text.substr(dot + 1, 2);
  } else if (text.size() > 16) {
    return false;
  }
  for (std::size_t j = 1; j <= integer.size(); ++j) {
    // The last digit goes to place 15, so "12" fills places 14 and 15; unfilled places keep empty
    // strings and add nothing in Join.
    std::size_t k = 16 - j;
    out.digits[k] = DigitWord(integer[integer.size() - j]);
    out.units[k] = ChineseMoneyUnits[k];
  }
  return true;
}

bool IsGroupPlace(int k) { return k == 15 || k == 11 || k == 7 || k == 3; }

plat::UnicodeString Join(const Places& p) {
  plat::UnicodeString r;
  for (int k = 0; k < 16; ++k) r += p.digits[k] + p.units[k];
  return r;
}

plat::UnicodeString CompactWords(std::uint64_t magnitude) {
  if (magnitude == 0) return u"零元";
  Places p;
  if (!SplitPlaces(MagnitudeText(magnitude), p)) return u"Error";

  // Walks up from the ones place. A run of zeros keeps one 零, and only when a non-zero digit
  // stands below it in the same group: 1005 gives 壹仟零伍元整, 1000 gives 壹仟元整. Group places keep their
  // unit even when the digit is zero, so 100000 still reads 壹拾万元整.
  bool sectionEmpty = true;
  bool lowerNonZero = true;
  for (int k = 15; k >= 0; --k) {
    if (IsGroupPlace(k)) sectionEmpty = true;
    if (p.digits[k] != kZero) {
      lowerNonZero = true;
      sectionEmpty = false;
    } else {
      if (!IsGroupPlace(k)) p.units[k].clear();
      if (sectionEmpty || !lowerNonZero) p.digits[k].clear();
      lowerNonZero = false;
    }
  }
  auto allEmpty = [&](int from, int to) {
    for (int k = from; k <= to; ++k)
      if (!p.digits[k].empty()) return false;
    return true;
  };
  // A group left without digits loses its unit too, so 100000000 reads 壹亿元整 with no 万.
  if (allEmpty(8, 11)) p.units[11].clear();
  if (allEmpty(4, 7)) p.units[7].clear();
  if (allEmpty(1, 3)) p.units[3].clear();

  plat::UnicodeString r = Join(p);
  const std::string& d = p.decimals;
  // 1.0012 leaves the decimals "00", which count as none and end with 整.
  if (!d.empty() && std::stoi(d) != 0) {
    r += u".";
    if (d.size() == 1) {
      r += plat::UnicodeString(DigitWord(d[0])) + u"角";
    } else if (d[0] == '0') {
      r += plat::UnicodeString(u"零角") + DigitWord(d[1]) + u"分";
    } else if (d[1] == '0') {
      // Trailing zeros were trimmed before the cut to two places, so this case needs a later
      // decimal: 1.105 arrives as "10" and gives 壹角.
      r += plat::UnicodeString(DigitWord(d[0])) + u"角";
    } else {
      r += plat::UnicodeString(DigitWord(d[0])) + u"角" + DigitWord(d[1]) + u"分";
    }
  } else {
    r += u"整";
  }
  return r;
}

plat::UnicodeString FullWords(std::uint64_t magnitude) {
  if (magnitude == 0) return u"零元";
  Places p;
  if (!SplitPlaces(MagnitudeText(magnitude), p)) return u"Error";
  // No zeros are merged here: 10.5 gives 壹拾零元伍角零分.
  plat::UnicodeString r = Join(p);
  const std::string& d = p.decimals;
  if (d.empty()) {
    r += u"零角零分";
  } else if (d.size() == 1) {
    r += plat::UnicodeString(DigitWord(d[0])) + u"角零分";
  } else {
    r += plat::UnicodeString(DigitWord(d[0])) + u"角" + DigitWord(d[1]) + u"分";
  }
  return r;
}

}  // namespace

plat::UnicodeString ChineseMoney(plat::Currency Amount) {
  const std::int64_t raw = Amount.GetRaw();
  plat::UnicodeString words = CompactWords(Magnitude(raw));
  return raw < 0 ? u"负" + words : words;
}

plat::UnicodeString ChineseFullMoney(plat::Currency Amount) {
  const std::int64_t raw = Amount.GetRaw();
  plat::UnicodeString words = FullWords(Magnitude(raw));
  return raw < 0 ? u"负" + words : words;
}

}  // namespace velt
