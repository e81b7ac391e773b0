/*
 * Checks that named cursors load as separate handles which the caller destroys, and that OLE
 * initialization is a count to be paired call by call.
 */
#include <gtest/gtest.h>

#include "platform/graphics/Resources.h"
#include "platform/windows/Ole2.h"
#include "platform/windows/ResourceCursors.h"
#include "platform/windows/WinApi.h"

using namespace plat;

TEST(ResourceCursorsTest, CrossCursorLoadsAsItsOwnHandle) {
  HCURSOR a = LoadCursor(HInstance, u"CROSS");
  // Differs from the first name only in case, so the lookup must ignore case yet still give a new
  // handle.
  HCURSOR b = LoadCursor(HInstance, u"Cross");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(GetCursorShape(a), IDC_CROSS);
  EXPECT_TRUE(DestroyCursor(a));
  EXPECT_TRUE(DestroyCursor(b));
  EXPECT_EQ(LoadCursor(HInstance, u"NoSuchCursor"), nullptr);
  // The numbered standard cursors are unchanged.
  EXPECT_EQ(GetCursorShape(LoadCursor(nullptr, IDC_ARROW)), IDC_ARROW);
}

TEST(OleTest, InitializePairsAsACounter) {
  ASSERT_EQ(OleInitCount(), 0);
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  // S_FALSE counts too, so two uninitializes are due.
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  EXPECT_EQ(OleInitCount(), 2);
  OleUninitialize();
  OleUninitialize();
  OleUninitialize();  // surplus: ignored
  EXPECT_EQ(OleInitCount(), 0);
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  OleUninitialize();
}
