/*
 * Checks conversion between UTF-16 text and byte strings in a Windows code page, together with the
 * lead-byte test and the byte-limit cut that depend on the same page. The page is a process-wide
 * setting, and the tests count on finding 936 (GBK) at the start. A test that needs another page
 * sets it first, and the fixture puts 936 back afterwards.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/system/AnsiStrings.h"
#include "platform/system/Exceptions.h"

using namespace plat;

namespace {

// Restores the process-wide code page after each test.
class AnsiStringsTest : public ::testing::Test {
 protected:
  // Runs even when an assertion has ended the test early, so the next test finds 936 again.
  void TearDown() override { SetSystemCodePage(936); }
};

}  // namespace

TEST_F(AnsiStringsTest, DefaultsToGbkAndRoundTripsChinese) {
  EXPECT_EQ(GetSystemCodePage(), 936);
  const UnicodeString text = U("提示 abc ￥€");
  const AnsiString a = UnicodeToAnsi(text);
  // The full-width yen takes two bytes, A3 A4, while the euro takes the single byte 80.
  EXPECT_EQ(a, AnsiString("\xCC\xE1\xCA\xBE abc \xA3\xA4\x80"));
  EXPECT_EQ(AnsiToUnicode(a), text);
  EXPECT_EQ(UnicodeToAnsi(U("¥")), "?");  // GBK has only the full-width yen sign
  EXPECT_EQ(AnsiToUnicode("\xCC\xE1\xCA\xBE"), U("提示"));
}

TEST_F(AnsiStringsTest, ConvertsInEachSupportedCodePage) {
  struct Case {
    int cp;
    UnicodeString wide;
    AnsiString ansi;
  } cases[] = {
      {1252, U("café €"), "caf\xE9 \x80"},
      {65001, U("表格"), "\xE8\xA1\xA8\xE6\xA0\xBC"},
      {936, U("合计"), "\xBA\xCF\xBC\xC6"},
  };
  for (const auto& c : cases) {
    SetSystemCodePage(c.cp);
    EXPECT_EQ(UnicodeToAnsi(c.wide), c.ansi) << c.cp;
    EXPECT_EQ(AnsiToUnicode(c.ansi), c.wide) << c.cp;
    // the explicit code page form ignores the process-wide setting
    SetSystemCodePage(936);
    EXPECT_EQ(UnicodeToAnsi(c.wide, c.cp), c.ansi) << c.cp;
  }
}

TEST_F(AnsiStringsTest, UnmappableCharactersBecomeQuestionMarks) {
  SetSystemCodePage(1252);
  EXPECT_EQ(UnicodeToAnsi(U("a表b")), "a?b");
  EXPECT_EQ(UnicodeToAnsi(U("x\xF0\x9F\x98\x80y")), "x?y");  // one '?' for a surrogate pair
  // The literal is split because a hex escape takes in every hex digit after it, and b is one.
  EXPECT_EQ(UnicodeToAnsi(UnicodeString(u"a\xD800") + u"b"), "a?b");  // lone surrogate
  SetSystemCodePage(936);
  EXPECT_EQ(UnicodeToAnsi(UnicodeString(u"\xDC00")), "?");
}

TEST_F(AnsiStringsTest, BadBytesBecomeReplacementCharacters) {
  struct Case {
    AnsiString in;
    UnicodeString out;
  } cases[] = {
      {"\xFF", u"\xFFFD"},
      {"a\xCC", u"a\xFFFD"},          // lead byte at the end
      {"\xCC a", u"\xFFFD a"},          // lead byte followed by an invalid trail
      {"\xCC\xE1\xFF\xCA\xBE", U("提\xEF\xBF\xBD示")},
  };
  // The last row shows recovery: FF is replaced alone and decoding resumes at the next byte, so CA
  // BE still reads as one character.
  for (const auto& c : cases) EXPECT_EQ(AnsiToUnicode(c.in), c.out);
}

TEST_F(AnsiStringsTest, TellsWhichCharactersHaveASingleByte) {
  AnsiChar b = 0;
  EXPECT_TRUE(WideCharToSingleByte(u'A', &b));
  EXPECT_EQ(b, 'A');
  EXPECT_FALSE(WideCharToSingleByte(u'表'));  // two bytes in GBK
  EXPECT_TRUE(WideCharToSingleByte(u'\x20AC', &b));  // the euro is 0x80 in 936
  EXPECT_EQ(static_cast<unsigned char>(b), 0x80);
  SetSystemCodePage(1252);
  EXPECT_TRUE(WideCharToSingleByte(u'\xE9', &b));
  EXPECT_EQ(static_cast<unsigned char>(b), 0xE9);
  EXPECT_FALSE(WideCharToSingleByte(u'表'));
  SetSystemCodePage(65001);
  // UTF-8 needs two bytes, C3 A9, for this character, although its code is below 256.
  EXPECT_FALSE(WideCharToSingleByte(u'\xE9'));
}

TEST_F(AnsiStringsTest, LeadBytesFollowTheCodePage) {
  EXPECT_TRUE(IsLeadByte('\xCC'));
  EXPECT_FALSE(IsLeadByte('a'));
  SetSystemCodePage(1252);
  // In 1252 the same byte is a whole character, as that page has no double-byte characters.
  EXPECT_FALSE(IsLeadByte('\xCC'));
}

TEST_F(AnsiStringsTest, CutsNeverEndInsideADoubleByteCharacter) {
  const std::string gbk = UnicodeToAnsi(u"a中文b");  // a, two double-byte characters, b
  struct Case {
    std::size_t limit, keep;
  };
  // The text has 1 + 2 + 2 + 1 = 6 bytes, so characters end at 1, 3, 5 and 6. Limits 2 and 4 fall
  // inside a pair and drop back by one, and 99 is held to the length.
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 3}, Case{4, 3}, Case{5, 5}, Case{6, 6}, Case{99, 6}})
    EXPECT_EQ(AnsiCutLength(gbk, c.limit), c.keep) << c.limit;
  EXPECT_EQ(AnsiCutLength(std::string("x\xCC"), 2), 2u) << "a lead byte that ends the text counts alone";
  SetSystemCodePage(1252);
  EXPECT_EQ(AnsiCutLength(gbk, 2), 2u);
}

TEST_F(AnsiStringsTest, UnknownCodePageIsRefusedAndLeavesTheSettingAlone) {
  EXPECT_THROW(SetSystemCodePage(12345), EConvertError);
  EXPECT_EQ(GetSystemCodePage(), 936);
  EXPECT_FALSE(IsCodePageSupported(12345));
}

TEST_F(AnsiStringsTest, ConversionsAreSafeFromSeveralThreads) {
  const UnicodeString text = U("单元格合计金额");
  const AnsiString expected = UnicodeToAnsi(text);
  std::vector<std::thread> threads;
  // Each thread counts in its own slot, so no lock is needed, and the counts are read only after
  // the joins.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i)
        if (UnicodeToAnsi(text) != expected || AnsiToUnicode(expected) != text) ++failures[t];
    });
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}
