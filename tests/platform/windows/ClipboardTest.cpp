#include <gtest/gtest.h>

#include <cstring>

#include "platform/windows/Clipbrd.h"

using namespace plat;

namespace {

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
  EXPECT_EQ(RegisterClipboardFormat(u"veltgridformat"), f);
  EXPECT_NE(RegisterClipboardFormat(u"CSV"), f);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 5);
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
  EXPECT_THROW(Clipboard()->GetAsText(), EClipboardException);
  CloseClipboard();
}

}  // namespace
