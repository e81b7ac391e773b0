// A flat combo box on a real X display: its dropped list shows on the screen
// below the combo box with the selected row highlighted and a raised edge.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "controls/VeltFlatCombo.h"
#include "platform/gdi/Gdi.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/hosts/X11Host.h"
#include "platform/system/SysUtils.h"
#include "support/X11Screen.h"

using namespace plat;

namespace {

long long Rgb(int sysColor) {
  COLORREF c = GetSysColor(sysColor);
  return static_cast<long long>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

class FlatComboScreenTest : public test_support::X11ScreenTest {
 protected:

};

TEST_F(FlatComboScreenTest, TheDroppedListShowsOnTheScreen) {
  TForm form(nullptr);
  form.SetBounds(40, 40, 300, 200);
  auto* combo = new velt::TVeltFlatComboBox(&form);
  combo->SetParent(&form);
  combo->SetBounds(20, 20, 150, 21);
  for (int i = 0; i < 6; ++i) combo->GetItems()->Add(u"item " + IntToStr(i));
  combo->SetItemIndex(2);
  form.Show();
  ASSERT_TRUE(RunUntil([&] { return host->ScreenPixel(form.GetHandle(), 5, 5) >= 0; }));
  combo->SetDroppedDown(true);
  HWND list = combo->GetFlatListHandle();
  ASSERT_NE(list, nullptr);
  ASSERT_NE(host->XWindowOf(list), 0u);
  int ih = combo->GetItemHeight();
  TRect c = GetClientAreaInWindow(list);
  // The selected row is highlighted, the others are not; the edge is raised.
  ASSERT_TRUE(RunUntil([&] { return host->ScreenPixel(list, c.Left + 100, c.Top + 2 * ih + ih / 2) == Rgb(COLOR_HIGHLIGHT); }));
  EXPECT_EQ(host->ScreenPixel(list, c.Left + 100, c.Top + ih / 2 - ih / 3), Rgb(COLOR_WINDOW));
  EXPECT_EQ(host->ScreenPixel(list, 0, 0), Rgb(COLOR_3DLIGHT));
  TRect lr, cr;
  GetWindowRect(list, &lr);
  GetWindowRect(combo->GetHandle(), &cr);
  EXPECT_EQ(lr.Top, cr.Bottom);
  EXPECT_EQ(lr.Height(), 6 * ih + 4);
  combo->SetDroppedDown(false);
}

}  // namespace
