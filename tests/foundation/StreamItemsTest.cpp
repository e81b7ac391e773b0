/*
 * Checks how texts and fonts are laid out in a stream and read back, how temporary file names are
 * built, and how blocks pass through the clipboard. The tests work in two directions: some save an
 * item and compare its raw bytes, others lay down bytes by hand with Put and load them. The stream
 * position ties the steps together: saving leaves it after the item, so a test rewinds before
 * loading, and the position after a load shows how many bytes were consumed.
 */
#include "foundation/StreamItems.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/system/AnsiStrings.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Clipbrd.h"

using namespace velt;
using plat::TMemoryStream;
using plat::UnicodeString;

namespace {

// Copies from the start of the buffer whatever the position is, so a test can look at the bytes
// without disturbing a later read.
std::vector<std::uint8_t> Bytes(TMemoryStream& S) {
  auto* P = static_cast<std::uint8_t*>(S.Memory());
  return std::vector<std::uint8_t>(P, P + S.GetSize());
}

// Writes at the current position, which is 0 in a fresh stream, then rewinds so that the next load
// starts at the first byte.
void Put(TMemoryStream& S, std::vector<std::uint8_t> B) {
  S.WriteBuffer(B.data(), static_cast<std::int64_t>(B.size()));
  S.SetPosition(0);
}

}  // namespace

TEST(StreamItemsTest, TextItemBytes) {
  TMemoryStream S;
  SaveTextToStream(&S, u"");
  EXPECT_EQ(Bytes(S), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  TMemoryStream T;
  SaveTextToStream(&T, u"abc");
  // The count is in bytes, not characters: three UTF-16 units give 6, little-endian in four bytes.
  // The units follow low byte first, with no terminator.
  EXPECT_EQ(Bytes(T), (std::vector<std::uint8_t>{6, 0, 0, 0, 0x61, 0, 0x62, 0, 0x63, 0}));
}

TEST(StreamItemsTest, TextItemRoundTripsAnyUtf16) {
  // The explicit length 6 keeps the embedded zero: two surrogates, a space, x, the zero and y.
  // Without it the text would end at the zero. The 70000 units need a count of 140000, which does
  // not fit in 16 bits.
  const UnicodeString Texts[] = {u"", u"a", plat::U("单元格 ü"), UnicodeString(u"\xD83D\xDE00 x\0y", 6),
                                 UnicodeString(70000, u'z')};
  TMemoryStream S;
  for (const auto& T : Texts) SaveTextToStream(&S, T);
  S.SetPosition(0);
  // The items lie back to back with no separator, so a load that took a byte too many or too few
  // would spoil the texts after it.
  for (const auto& T : Texts) EXPECT_EQ(LoadTextFromStream(&S), T);
  EXPECT_EQ(S.GetPosition(), S.GetSize());
}

TEST(StreamItemsTest, TextItemCountsThatAreNotWholeTexts) {
  {  // negative or zero count: empty, only the count consumed
    TMemoryStream S;
    // The count reads as -1. The two bytes after it would make an "a" and must stay unread.
    Put(S, {0xFF, 0xFF, 0xFF, 0xFF, 0x61, 0});
    EXPECT_EQ(LoadTextFromStream(&S), u"");
    EXPECT_EQ(S.GetPosition(), 4);
  }
  {  // odd count leaves its last byte unread
    TMemoryStream S;
    // A count of 3 holds one whole unit: two bytes are read after the four of the count, giving
    // position 6, and 0x62 remains.
    Put(S, {3, 0, 0, 0, 0x61, 0, 0x62});
    EXPECT_EQ(LoadTextFromStream(&S), u"a");
    EXPECT_EQ(S.GetPosition(), 6);
  }
}

TEST(StreamItemsTest, LyingOrTruncatedCountsRaiseTheReadError) {
  const std::vector<std::vector<std::uint8_t>> Cases = {
      {8, 0, 0, 0, 0x61, 0},            // promises 4 units, holds 1
      {0xFF, 0xFF, 0xFF, 0x7F},          // promises 2 GB
      {2, 0},                            // the count itself is cut
  };
  for (const auto& C : Cases) {
    TMemoryStream S;
    Put(S, C);
    EXPECT_THROW(LoadTextFromStream(&S), plat::EReadError);
    // A second stream is needed because the failed load may have moved the first. Version 8 sends
    // the same bytes through the ANSI reading, where the count is in single bytes; 8 promised
    // against 2 present still falls short.
    TMemoryStream A;
    Put(A, C);
    EXPECT_THROW(LoadTextFromStream2(&A, 8), plat::EReadError);
  }
}

TEST(StreamItemsTest, OldVersionsReadAnsiBytes) {
  TMemoryStream S;
  // Here 3 means three one-byte characters, so reading ends at 4 + 3 = 7. The 0xEE behind them
  // shows up an overrun.
  Put(S, {3, 0, 0, 0, 0x61, 0x62, 0x63, 0xEE});
  EXPECT_EQ(LoadTextFromStream2(&S, 8), u"abc");
  EXPECT_EQ(S.GetPosition(), 7);
  // Chinese in code page 936 (two bytes a character).
  TMemoryStream C;
  plat::AnsiString Gbk = plat::UnicodeToAnsi(plat::U("表格"));
  // The count is the length after conversion to ANSI, 4 for these two characters, and not the
  // number of characters.
  C.WriteValue<std::int32_t>(static_cast<std::int32_t>(Gbk.size()));
  C.WriteBuffer(Gbk.data(), static_cast<std::int64_t>(Gbk.size()));
  C.SetPosition(0);
  EXPECT_EQ(LoadTextFromStream2(&C, 1), plat::U("表格"));
  // From version 9 on the count is in UTF-16 bytes.
  TMemoryStream U9;
  // SaveTextToStream writes the form that version 9 reads, so no version is passed when saving.
  SaveTextToStream(&U9, plat::U("表格"));
  U9.SetPosition(0);
  EXPECT_EQ(LoadTextFromStream2(&U9, 9), plat::U("表格"));
}

TEST(StreamItemsTest, FontItemRoundTripsAndBytes) {
  plat::TFont F;
  F.SetName(plat::U("宋体"));
  F.SetSize(11);
  F.SetCharset(134);
  F.SetColor(0x123456);
  F.SetStyle({plat::fsBold, plat::fsStrikeOut});
  TMemoryStream S;
  SaveFontToStream(&F, &S);
  auto B = Bytes(S);
  // The parts in order: name count, name bytes, size, charset, colour, and one byte for each of
  // four style flags, 21 in all. The charset therefore sits at 4 + 4 + 4 = 12.
  ASSERT_EQ(B.size(), 4u + 4 + 4 + 1 + 4 + 4);
  EXPECT_EQ(B[0], 4);  // two characters of two bytes in code page 936
  EXPECT_EQ(B[12], 134);
  // Bold is the first flag and strike-out the last.
  EXPECT_EQ((std::vector<std::uint8_t>(B.end() - 4, B.end())), (std::vector<std::uint8_t>{1, 0, 0, 1}));
  S.SetPosition(0);
  plat::TFont G;
  LoadFontFromStream(&G, &S);
  EXPECT_EQ(G.GetName(), F.GetName());
  EXPECT_EQ(G.GetSize(), 11);
  EXPECT_EQ(G.GetCharset(), 134);
  EXPECT_EQ(G.GetColor(), 0x123456);
  EXPECT_TRUE(G.GetStyle() == (plat::TFontStyles{plat::fsBold, plat::fsStrikeOut}));
}

TEST(StreamItemsTest, FontItemWithoutNameKeepsTheName) {
  TMemoryStream S;
  // A name count of 0, then size 9, charset 1, colour 0xFF and the flags 0, 1, 0, 0, where the
  // second flag is italic.
  Put(S, {0, 0, 0, 0, 9, 0, 0, 0, 1, 0xFF, 0, 0, 0, 0, 1, 0, 0});
  plat::TFont F;
  F.SetName(u"Tahoma");
  // Bold is set beforehand to show that loading replaces the style instead of adding to it; the
  // expected result is italic alone.
  F.SetStyle({plat::fsBold});
  LoadFontFromStream(&F, &S);
  EXPECT_EQ(F.GetName(), u"Tahoma");
  EXPECT_EQ(F.GetSize(), 9);
  EXPECT_EQ(F.GetCharset(), 1);
  EXPECT_EQ(F.GetColor(), 0xFF);
  EXPECT_TRUE(F.GetStyle() == (plat::TFontStyles{plat::fsItalic}));
}

TEST(StreamItemsTest, TruncatedFontItemRaisesAndLeavesTheFont) {
  const std::vector<std::vector<std::uint8_t>> Cases = {
      {0x10, 0, 0, 0, 'A'},                       // name longer than the stream
      {0, 0, 0, 0, 9, 0, 0, 0, 1, 0xFF, 0, 0},    // cut inside the colour
      {0, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0, 1}, // cut inside the style flags
  };
  for (const auto& C : Cases) {
    TMemoryStream S;
    Put(S, C);
    plat::TFont F;
    // The name and size differ from what the cases hold. In the last two the size 9 can be read
    // before the data run out, so a loader that set properties as it went would leave 9 here
    // instead of 8.
    F.SetName(u"Tahoma");
    F.SetSize(8);
    EXPECT_THROW(LoadFontFromStream(&F, &S), plat::EReadError);
    EXPECT_EQ(F.GetName(), u"Tahoma");
    EXPECT_EQ(F.GetSize(), 8);
  }
}

TEST(StreamItemsTest, TempFileNameHasGuidAndExtension) {
  UnicodeString A = GetTempFile(u"ignored", u".bmp");
  UnicodeString B = GetTempFile(u"", u".bmp");
  EXPECT_NE(A, B);
  UnicodeString Dir = plat::IncludeTrailingPathDelimiter(plat::GetTempPath());
  // This check must stop the test on failure, since the lines below cut the name at the length of
  // the directory and index into the rest.
  ASSERT_EQ(A.substr(0, Dir.size()), Dir);
  UnicodeString Rest = A.substr(Dir.size());
  // A GUID in braces takes 38 characters and ".bmp" takes 4.
  ASSERT_EQ(Rest.size(), 38u + 4);
  EXPECT_EQ(Rest[0], u'{');
  EXPECT_EQ(Rest[37], u'}');
  EXPECT_EQ(Rest.substr(38), u".bmp");
  EXPECT_EQ(Rest.find(u"ignored"), UnicodeString::npos);
  // The name is merely made up; no file is created for it.
  EXPECT_FALSE(plat::FileExists(A));
}

TEST(StreamItemsTest, ClipboardBlocksRoundTripExactly) {
  // The clipboard outlives a single test, so it is reset both before and after.
  plat::ResetClipboard();
  plat::WORD Format = static_cast<plat::WORD>(plat::RegisterClipboardFormat(u"VeltGridFormat"));
  TMemoryStream Out;
  Put(Out, {1, 2, 3, 4, 5});
  // The position is moved off the start to show that copying takes the whole stream: all five
  // bytes are expected back, not just 4 and 5.
  Out.SetPosition(3);
  plat::Clipboard()->Clear();
  CopyToClipbrd(&Out, Format);
  TMemoryStream In;
  Put(In, {9});
  // Loading inserts at the current position. Starting after the 9, the five bytes land behind it
  // and the position ends at 1 + 5 = 6.
  In.SetPosition(1);
  LoadFromClipBoard(&In, Format);
  EXPECT_EQ(Bytes(In), (std::vector<std::uint8_t>{9, 1, 2, 3, 4, 5}));
  EXPECT_EQ(In.GetPosition(), 6);
  // An absent format leaves the stream alone.
  TMemoryStream None;
  LoadFromClipBoard(&None, static_cast<plat::WORD>(plat::RegisterClipboardFormat(u"Nothing here")));
  EXPECT_EQ(None.GetSize(), 0);
  plat::ResetClipboard();
}
