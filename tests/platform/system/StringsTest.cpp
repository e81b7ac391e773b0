/*
 * Checks the text, file-name, temp-folder and GUID helpers, mostly against literal results. The
 * cases are largely independent, but the position test edits one string step by step, so each
 * later expectation rests on the edits before it. The file tests touch the real file system, and
 * one changes TMPDIR for the whole process and puts it back at the end. UnicodeToUtf8 turns UTF-16
 * text into bytes for failure messages and for the C file calls.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/system/SysUtils.h"

using namespace plat;

TEST(Strings, CaseConversion) {
  EXPECT_EQ(UpperCase(U("abc été 表")), U("ABC éTé 表"));  // ASCII only
  EXPECT_EQ(LowerCase(u"ABC"), u"abc");
  EXPECT_EQ(AnsiUpperCase(U("abc été ω")), U("ABC ÉTÉ Ω"));
  EXPECT_EQ(AnsiLowerCase(U("ÀÉ Д")), U("àé д"));
}

TEST(Strings, Comparisons) {
  EXPECT_EQ(CompareText(u"abc", u"ABC"), 0);
  EXPECT_LT(CompareText(u"abc", u"ABD"), 0);
  EXPECT_GT(CompareText(u"abcd", u"ABC"), 0);
  EXPECT_TRUE(SameText(u"Total", u"TOTAL"));
  EXPECT_FALSE(SameText(U("é"), U("É")));  // CompareText folds ASCII only
  EXPECT_TRUE(AnsiSameText(U("é"), U("É")));
  // The sharp s does not compare equal to SS, although full Unicode upper-casing would turn one
  // into the other.
  EXPECT_EQ(AnsiCompareText(U("Straße"), U("STRASSE")) != 0, true);
  // Ignoring case puts a before B, while the ordinal CompareStr below puts B (0x42) before a
  // (0x61).
  EXPECT_LT(AnsiCompareText(u"a", u"B"), 0);
  EXPECT_LT(CompareStr(u"B", u"a"), 0);
}

TEST(Strings, TrimRemovesBlanksAndControlCharacters) {
  EXPECT_EQ(Trim(u" \t\r\n x y \x01"), u"x y");
  EXPECT_EQ(TrimLeft(u"  x "), u"x ");
  EXPECT_EQ(TrimRight(u"  x \n"), u"  x");
  EXPECT_EQ(Trim(u"   "), u"");
  EXPECT_EQ(Trim(U("\u3000x")), U("\u3000x"));  // the ideographic space is not a blank
  EXPECT_EQ(Trim(AnsiString(" ab ")), "ab");
}

TEST(Strings, StringReplace) {
  // The search goes on after each match and never looks at inserted text: aaa with aa to b gives
  // ba, and xx with x to xx ends at xxxx. Without rfReplaceAll only the first match changes, and
  // an empty search text changes nothing.
  struct Case {
    const char16_t* s;
    const char16_t* from;
    const char16_t* to;
    TReplaceFlags flags;
    const char16_t* out;
  } cases[] = {
      {u"a,b,c", u",", u"", 0, u"ab,c"},
      {u"a,b,c", u",", u"", rfReplaceAll, u"abc"},
      {u"Abc abc", u"ABC", u"x", rfReplaceAll | rfIgnoreCase, u"x x"},
      {u"Abc abc", u"ABC", u"x", rfReplaceAll, u"Abc abc"},
      {u"aaa", u"aa", u"b", rfReplaceAll, u"ba"},
      {u"aaa", u"", u"b", rfReplaceAll, u"aaa"},
      {u"xx", u"x", u"xx", rfReplaceAll, u"xxxx"},
  };
  for (const auto& c : cases) EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.out) << UnicodeToUtf8(c.s);
}

TEST(Strings, PositionsAndCopiesAreOneBasedAndClamped) {
  EXPECT_EQ(Pos(u"b", u"abcb"), 2);
  EXPECT_EQ(Pos(u"z", u"abc"), 0);
  EXPECT_EQ(Pos(u"", u"abc"), 0);
  // The search starts at index 3, but the result still counts from the start of the text, so the b
  // at 2 is passed over and 4 comes back. A start past the end or below 1 finds nothing.
  EXPECT_EQ(PosEx(u"b", u"abcb", 3), 4);
  EXPECT_EQ(PosEx(u"b", u"abcb", 9), 0);
  EXPECT_EQ(PosEx(u"b", u"abcb", 0), 0);
  EXPECT_EQ(Pos(AnsiString("c"), AnsiString("abc")), 3);
  // A start below 1 moves to 1 and keeps its full count, so -5 with 1 gives a. A count reaching
  // past the end is cut, and a start past the end or a count of zero or less gives empty text.
  struct Case {
    int index, count;
    const char16_t* out;
  } cases[] = {{1, 2, u"ab"}, {2, 100, u"bcd"}, {0, 2, u"ab"}, {-5, 1, u"a"}, {5, 1, u""}, {2, 0, u""}, {2, -1, u""}};
  for (const auto& c : cases) EXPECT_EQ(Copy(u"abcd", c.index, c.count), c.out) << c.index << "," << c.count;
  UnicodeString s = u"abcdef";
  Delete(s, 2, 2);
  EXPECT_EQ(s, u"adef");
  Delete(s, 10, 2);
  EXPECT_EQ(s, u"adef");
  Insert(u"XY", s, 2);
  EXPECT_EQ(s, u"aXYdef");
  // An index past the end appends, whereas Delete past the end left the text alone.
  Insert(u"!", s, 100);
  EXPECT_EQ(s, u"aXYdef!");
  EXPECT_EQ(StringOfChar(u'*', 3), u"***");
  EXPECT_EQ(QuotedStr(u"it's"), u"'it''s'");
}

TEST(Files, NameParts) {
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/tmp"), u"/tmp/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/tmp/"), u"/tmp/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"/tmp/"), u"/tmp");
  // The dot in the folder b.c must not count as the start of an extension.
  EXPECT_EQ(ExtractFileExt(u"/a/b.c/report.vld"), u".vld");
  EXPECT_EQ(ExtractFileExt(u"/a/b.c/report"), u"");
  EXPECT_EQ(ExtractFileName(u"/a/b/report.vld"), u"report.vld");
  EXPECT_EQ(ExtractFileName(u"report.vld"), u"report.vld");
  EXPECT_EQ(ExtractFilePath(u"/a/b/report.vld"), u"/a/b/");
  EXPECT_EQ(ChangeFileExt(u"/a/b.c/report.vld", u".xls"), u"/a/b.c/report.xls");
  EXPECT_EQ(ChangeFileExt(u"/a/b.c/report", u".xls"), u"/a/b.c/report.xls");
  EXPECT_EQ(ChangeFileExt(u"x.tar.gz", u""), u"x.tar");
}

TEST(Files, ExistenceAndTheTempFolder) {
  const UnicodeString temp = GetTempPath();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), u'/');
  EXPECT_TRUE(DirectoryExists(temp));
  EXPECT_FALSE(FileExists(temp));  // a folder is not a file
  // The fresh GUID keeps the name from meeting an existing file, and the non-ASCII character makes
  // the check depend on FileExists using the same UTF-8 path as fopen.
  const UnicodeString name = temp + GUIDToString(CreateGUID()) + U("表.tmp");
  EXPECT_FALSE(FileExists(name));
  std::FILE* f = std::fopen(UnicodeToUtf8(name).c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(FileExists(name));
  std::remove(UnicodeToUtf8(name).c_str());
  EXPECT_FALSE(FileExists(u""));
}

TEST(Files, TempFolderFollowsTmpdir) {
  const char* old = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", "/", 1);
  EXPECT_EQ(GetTempPath(), u"/");
  // A TMPDIR that names no existing folder falls back to /tmp/.
  setenv("TMPDIR", "/no/such/folder/here", 1);
  EXPECT_EQ(GetTempPath(), u"/tmp/");
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

TEST(Guid, BracedUpperCaseFormAndUniqueness) {
  TGUID g;
  g.D1 = 0x01234567;
  g.D2 = 0x89AB;
  g.D3 = 0xCDEF;
  g.D4 = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(GUIDToString(g), u"{01234567-89AB-CDEF-0123-456789ABCDEF}");
  std::set<UnicodeString> seen;
  for (int i = 0; i < 1000; ++i) {
    const TGUID n = CreateGUID();
    EXPECT_EQ(n.D3 >> 12, 4);               // version 4
    EXPECT_EQ(n.D4[0] & 0xC0, 0x80);        // variant 1
    // The second member is false when the text was already in the set, so a repeated GUID fails
    // here.
    EXPECT_TRUE(seen.insert(GUIDToString(n)).second);
  }
  // 32 hex digits, 4 hyphens and 2 braces make 38.
  EXPECT_EQ(seen.begin()->size(), 38u);
}
