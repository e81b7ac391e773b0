#include <gtest/gtest.h>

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
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUnicode(c.in), c.out);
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
