#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "platform/system/Exceptions.h"
#include "platform/system/UString.h"

using namespace plat;

TEST(UString, RoundTripsChineseAndAstralText) {
  const std::string utf8 = "提示 abc \xF0\x9F\x98\x80";
  UnicodeString w = Utf8ToUnicode(utf8);
  EXPECT_EQ(w[0], u'提');
  EXPECT_EQ(w.size(), 2u + 5u + 2u);  // the emoji is a surrogate pair
  EXPECT_EQ(UnicodeToUtf8(w), utf8);
}

TEST(UString, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string in;
    UnicodeString out;
  } cases[] = {
      {"\xFF", u"\xFFFD"},
      {"a\xE6\x8F", u"a\xFFFD\xFFFD"},   // truncated sequence
      {"\xC0\xAF", u"\xFFFD\xFFFD"},     // overlong encoding
      {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},  // encoded surrogate
      {"\xED\xBF\xBF", u"\xFFFD\xFFFD\xFFFD"},  // the last encoded surrogate
      {"\xE0\x9F\xBF", u"\xFFFD\xFFFD\xFFFD"},  // overlong, three bytes
      {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // past U+10FFFF
      {"\xF5\x80\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // a lead byte no character has
      {"\xF8\x88\x80\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD"},  // five bytes
      {"\x80\xBF" "x", u"\xFFFD\xFFFD" u"x"},  // stray continuation bytes
      {"\xF0\x9F\x98", u"\xFFFD\xFFFD\xFFFD"},  // a pair's character cut at the end
      {"\xE2\x82" "A", u"\xFFFD\xFFFD" u"A"},  // cut by a letter
      {"\xC2\xC3\xA9", u"\xFFFD\x00E9"},  // a lead byte followed by a whole character
      {"\xEF\xBF\xBF", u"\xFFFF"},
      {"\xF0\x90\x80\x80", u"\xD800\xDC00"},
      {std::string("a\0b", 3), UnicodeString(u"a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUnicode(c.in), c.out);
  // A megabyte of them in a row converts to the same characters in a row,
  // whatever the mix of one-, two- and four-unit results.
  std::string Long;
  UnicodeString Expected;
  for (int i = 0; Long.size() < (1u << 20); ++i) {
    const auto& c = cases[static_cast<std::size_t>(i) % std::size(cases)];
    Long += c.in;
    Expected += c.out;
    Long += "ok ";
    Expected += u"ok ";
  }
  EXPECT_EQ(Utf8ToUnicode(Long), Expected);
  EXPECT_EQ(Utf8ToUnicode(std::string(1u << 20, '\xFF')), UnicodeString(1u << 20, u'\xFFFD'));
  EXPECT_EQ(UnicodeToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
}

TEST(Exceptions, CarryTheirMessageInBothForms) {
  try {
    throw EConvertError(U("无效的数据格式"));
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"无效的数据格式");
    EXPECT_STREQ(e.what(), "无效的数据格式");
  }
}

TEST(UString, ByteOffsetsFollowEveryUtf16Unit) {
  std::vector<int> byteOf;
  // "a", "中" (3 bytes), an astral character (a pair, 4 bytes), a lone surrogate.
  const std::u16string s = u"a中\xD83D\xDE00\xDC00";
  EXPECT_EQ(UnicodeToUtf8(s, byteOf), UnicodeToUtf8(s));
  EXPECT_EQ(byteOf, (std::vector<int>{0, 1, 4, 8, 8, 11}));
}
