/*
 * Checks the clipboard and the global memory blocks it holds. Data is written into a block under a
 * lock and handed to the open clipboard, which then owns the block and frees it when emptied. Text
 * stored in one form can be read in the other, converted between UTF-16 and GBK. The last test
 * covers the blocks alone: readers may share a block's buffer, and a change to the block gives it
 * a buffer of its own.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/windows/Clipbrd.h"

using namespace plat;

namespace {

// The clipboard is one shared object, so it is reset on both sides of each test to keep contents
// from carrying over.
class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetClipboard(); }
  void TearDown() override { ResetClipboard(); }
};

TEST_F(ClipboardTest, UnicodeTextRoundTripsAndReadsAsAnsi) {
  Clipboard()->SetAsText(u"合计\t12");
  EXPECT_EQ(Clipboard()->GetAsText(), u"合计\t12");
  EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_TEXT);
  ASSERT_NE(h, nullptr);
  const char* a = static_cast<const char*>(GlobalLock(h));
  EXPECT_STREQ(a, "\xBA\xCF\xBC\xC6\t12");  // GBK bytes of 合计
  GlobalUnlock(h);
  CloseClipboard();
}

TEST_F(ClipboardTest, AnsiTextReadsAsUnicode) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The literal is split because A is a hex digit and would otherwise be read as part of the last
  // escape.
  const char text[] = "\xD6\xD0\xCE\xC4" "A";  // 中文A
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
  std::memcpy(GlobalLock(h), text, sizeof text);
  GlobalUnlock(h);
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
  EXPECT_EQ(Clipboard()->GetAsText(), u"中文A");
}

TEST_F(ClipboardTest, RegisteredFormatsKeepBlocksWholeAndNeedAnOpenClipboard) {
  UINT f = RegisterClipboardFormat(u"VeltGridFormat");
  EXPECT_GE(f, 0xC000u);
  // Format names match without regard to case, so the same id comes back.
  EXPECT_EQ(RegisterClipboardFormat(u"veltgridformat"), f);
  EXPECT_NE(RegisterClipboardFormat(u"CSV"), f);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 5);
  // A refused block still belongs to the caller, which is why h can be filled and offered again
  // below.
  EXPECT_EQ(SetClipboardData(f, h), nullptr) << "closed clipboard refuses data";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr)) << "already open";
  std::memcpy(GlobalLock(h), "abcde", 5);
  GlobalUnlock(h);
  EXPECT_EQ(SetClipboardData(f, h), h);
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(f));
  std::vector<BYTE> b = Clipboard()->GetBuffer(f);
  EXPECT_EQ(std::string(b.begin(), b.end()), "abcde");
  Clipboard()->Clear();
  EXPECT_FALSE(IsClipboardFormatAvailable(f));
  EXPECT_EQ(GlobalSize(h), 0u) << "emptying frees the blocks";
}

TEST_F(ClipboardTest, OpenFailureRaises) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  // GetAsText opens the clipboard itself and fails while this test holds it open.
  EXPECT_THROW(Clipboard()->GetAsText(), EClipboardException);
  CloseClipboard();
}

TEST(GlobalMemory, SharedBytesNeverChangeAndZeroInitZeroes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(GlobalPeek(h), nullptr);
  for (std::size_t i = 0; i < 64; ++i) ASSERT_EQ(GlobalPeek(h)[i], 0) << i;
  std::memset(GlobalLock(h), 'a', 64);
  // A lock gives out a writable pointer, through which shared bytes could change.
  EXPECT_EQ(GlobalShareBytes(h), nullptr) << "a locked block is not handed out";
  GlobalUnlock(h);

  auto shared = GlobalShareBytes(h);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(GlobalPeek(h), shared->data()) << "reading does not copy";
  // Writing through a lock, or resizing, leaves the shared bytes alone.
  std::memset(GlobalLock(h), 'b', 64);
  GlobalUnlock(h);
  EXPECT_EQ(std::string(shared->begin(), shared->end()), std::string(64, 'a'));
  EXPECT_EQ(GlobalPeek(h)[0], 'b');
  auto again = GlobalShareBytes(h);
  ASSERT_TRUE(GlobalReAlloc(h, 100, GMEM_ZEROINIT));
  EXPECT_EQ(std::string(again->begin(), again->end()), std::string(64, 'b'));
  // 66 bytes cover the 64 old ones and the first two added by growing to 100.
  EXPECT_EQ(std::string(GlobalPeek(h), GlobalPeek(h) + 66), std::string(64, 'b') + std::string(2, '\0'))
      << "the block keeps its bytes, and GMEM_ZEROINIT zeroes the new ones";

  // A block made to share a buffer reads it, and copies it before a change.
  ASSERT_TRUE(GlobalShareInto(h, shared));
  // The block takes the size of the shared buffer, 64, in place of its own 100.
  EXPECT_EQ(GlobalSize(h), 64u);
  EXPECT_EQ(GlobalPeek(h), shared->data());
  static_cast<char*>(GlobalLock(h))[0] = 'c';
  GlobalUnlock(h);
  EXPECT_EQ((*shared)[0], 'a');
  EXPECT_EQ(GlobalPeek(h)[0], 'c');
  EXPECT_FALSE(GlobalShareInto(nullptr, shared));
  EXPECT_EQ(GlobalShareBytes(nullptr), nullptr);
  EXPECT_EQ(GlobalPeek(nullptr), nullptr);
  EXPECT_EQ(GlobalFree(h), nullptr);
  // The shared pointer keeps the buffer alive after GlobalFree.
  EXPECT_EQ(std::string(shared->begin(), shared->end()), std::string(64, 'a')) << "outlives the block";
}

}  // namespace
