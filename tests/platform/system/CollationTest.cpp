// The locale's text order (AnsiCompareStr) and the character codes of a
// code page it orders ideographs by.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"

using namespace plat;

namespace {

class CollationTest : public ::testing::Test {
 protected:
  void TearDown() override { SetSystemCodePage(936); }
  static std::vector<UnicodeString> Sorted(std::vector<UnicodeString> v) {
    std::sort(v.begin(), v.end(), [](const UnicodeString& a, const UnicodeString& b) { return AnsiCompareStr(a, b) < 0; });
    return v;
  }
};

TEST_F(CollationTest, CharacterCodesOfACodePage) {
  struct Case {
    WideChar c;
    int cp;
    int code;
  } cases[] = {
      {u'A', 936, 0x41},     {u'中', 936, 0xD6D0}, {u'啊', 936, 0xB0A1}, {u'€', 936, 0x80},
      {u'中', 1252, -1},     {u'€', 1252, 0x80},   {u'é', 1252, 0xE9},   {u'中', 65001, -1},
      {u'中', 950, 0xA4A4},  {0xD800, 936, -1},
  };
  for (const Case& k : cases) EXPECT_EQ(CharCodeInPage(k.c, k.cp), k.code) << int(k.c) << " in " << k.cp;
}

// Each text sorts before the next one; each pair is checked both ways.
TEST_F(CollationTest, SymbolsDigitsLettersAndCaseTiers) {
  const std::vector<UnicodeString> order = {
      u"",     u" ",   u"!",    u"-1",  u"0",   u"10",  u"2",    u"9",    u"a",    u"A",
      u"Ａ",   u"ab",  u"aB",   u"Ab",  u"AB",  u"abc", u"ABD",  u"b",    u"B",    u"e",
      u"é",    u"É",   u"éa",   u"eb",  u"z",   u"Z",   u"ω",    u"Ω",    U("啊"), U("阿"), U("中")};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(AnsiCompareStr(order[i], order[i]), 0);
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      EXPECT_LT(AnsiCompareStr(order[i], order[j]), 0) << i << " before " << j;
      EXPECT_GT(AnsiCompareStr(order[j], order[i]), 0) << j << " after " << i;
    }
  }
  // A full-width letter weighs as its ASCII letter: below the next letter.
  EXPECT_LT(AnsiCompareStr(u"Ａz", u"b"), 0);
  EXPECT_LT(AnsiCompareStr(u"１", u"2"), 0);
}

// Accented Latin letters sort beside their base letters, in every code
// page: each row is in order.
TEST_F(CollationTest, AccentedLettersSortBesideTheirBaseLetters) {
  const std::vector<std::vector<UnicodeString>> rows = {
      {u"apple", u"Ärger", u"eclair", u"éclair", u"Émile", u"Öl", u"Ozean", u"zebra"},
      {u"cote", u"coté", u"côte", u"Côte", u"côté", u"cotes"},
      {u"e", u"é", u"è", u"ê", u"ë", u"f"},
      {u"Muller", u"Müller", u"Mullerova", u"Myers"},
      {u"Łódź", u"Lodzia", u"Lublin"},
      {u"ae", u"æ", u"Æ", u"aeb", u"af"},
      {u"Strasse", u"Straße", u"Strassen", u"Strasz"},
      {u"oeuf", u"œuf", u"ŒUF", u"oeuvre", u"ofen", u"ozean"},
      {u"Sierra", u"Sime", u"Šime", u"Simon", u"szabo"},
  };
  for (int page : {936, 1252}) {
    SetSystemCodePage(page);
    for (const auto& row : rows) {
      for (std::size_t i = 0; i + 1 < row.size(); ++i)
        for (std::size_t j = i + 1; j < row.size(); ++j) {
          EXPECT_LT(AnsiCompareStr(row[i], row[j]), 0) << UnicodeToUtf8(row[i]) << " before "
                                                      << UnicodeToUtf8(row[j]) << " in " << page;
          EXPECT_GT(AnsiCompareStr(row[j], row[i]), 0);
        }
      std::vector<UnicodeString> shuffled(row.rbegin(), row.rend());
      EXPECT_EQ(Sorted(shuffled), row);
    }
  }
}

TEST_F(CollationTest, IdeographsFollowTheirCodeInADoubleBytePage) {
  // Li, Wang, Zhang, Zhao, Zhong: alphabetical by reading in GBK, by code
  // point (Zhong, Zhang, Li, Wang, Zhao) elsewhere.
  const std::vector<UnicodeString> names = {U("中"), U("赵"), U("王"), U("李"), U("张")};
  EXPECT_EQ(Sorted(names), (std::vector<UnicodeString>{U("李"), U("王"), U("张"), U("赵"), U("中")}));
  SetSystemCodePage(1252);
  EXPECT_EQ(Sorted(names), (std::vector<UnicodeString>{U("中"), U("张"), U("李"), U("王"), U("赵")}));
  // Latin letters still come before ideographs, symbols before both.
  EXPECT_EQ(Sorted({U("中"), u"z", u"#"}), (std::vector<UnicodeString>{u"#", u"z", U("中")}));
}

// Sorting needs a strict order: only identical texts are equal, and the
// order is the same whichever way a pair is asked.
TEST_F(CollationTest, OnlyIdenticalTextsAreEqual) {
  std::vector<UnicodeString> texts;
  const WideChar pool[] = {u'a', u'A', u'Ａ', u'ａ', u'1', u'１', u'-', u'é', u'É', u'中', u'李', 0x212A, u'k',
                           u'K', u'e', u'ß', u's', u'æ', u'Æ', u'ſ'};
  for (WideChar x : pool)
    for (WideChar y : pool) texts.push_back(UnicodeString{x, y});
  for (const UnicodeString& a : texts)
    for (const UnicodeString& b : texts) {
      const int ab = AnsiCompareStr(a, b), ba = AnsiCompareStr(b, a);
      EXPECT_EQ(ab == 0, a == b);
      EXPECT_EQ(ab < 0, ba > 0);
    }
  // Sorted order is transitive: every later text compares greater.
  std::vector<UnicodeString> s = Sorted(texts);
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    for (std::size_t j = i + 1; j < s.size(); ++j) ASSERT_LT(AnsiCompareStr(s[i], s[j]), 0) << i << " " << j;
}

}  // namespace
