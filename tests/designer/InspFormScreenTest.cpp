// The inspector tool window on a real X display: it stays with the window
// that owns it, its rows show, and the drop-down list floats as a window of
// its own below the edited value with the current choice highlighted. A
// choice made there reaches the row.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "designer/InspForm.h"
#include "designer/popuplb.h"
#include "platform/classes/Registry.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/WinApi.h"
#include "support/X11Screen.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velt::testing {
namespace {

using plat::UnicodeString;
using plat::Variant;

long long Rgb(plat::TColor Color) {
  const plat::COLORREF C = plat::ColorToRGB(Color);
  return static_cast<long long>(((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF));
}

class InspFormScreen : public test_support::X11ScreenTest {
 protected:
  void SetUp() override {
    test_support::X11ScreenTest::SetUp();
    if (IsSkipped()) return;
    char Template[] = "/tmp/velt-inspscreen-XXXXXX";
    Folder = mkdtemp(Template);
    plat::SetRegistryFolder(plat::Utf8ToUnicode(Folder));
    plat::SetRegistryWritable(plat::HKEY_LOCAL_MACHINE, true);
  }
  void TearDown() override {
    if (!Folder.empty()) {
      plat::SetRegistryFolder(UnicodeString());
      std::system(("rm -rf " + Folder).c_str());
    }
    test_support::X11ScreenTest::TearDown();
  }
  std::string Folder;
};

TEST_F(InspFormScreen, TheWindowStaysWithItsOwnerAndItsListFloatsBelowTheValue) {
  plat::TForm Owner(nullptr);
  Owner.SetBounds(20, 20, 400, 300);
  Owner.Show();
  ASSERT_TRUE(RunUntil([&] { return host->ScreenPixel(Owner.GetHandle(), 5, 5) >= 0; }));
  TfrmInspForm Window(nullptr, Owner.GetHandle());
  TInspector* Insp = Window.GetCellInspector();
  Insp->AddProperty(u"Width", Variant(60), TDataTypes{dtInteger}, nullptr, std::nullopt, nullptr, Variant(60), ssOpen,
                    u"");
  Insp->AddProperty(u"Visible", Variant(true), TDataTypes{dtBoolean}, nullptr, std::nullopt, nullptr, Variant(true),
                    ssOpen, u"");
  Insp->SetItemIndex(1);
  Window.Show();
  const plat::HWND H = Window.GetHandle();
  ASSERT_TRUE(RunUntil([&] { return host->XWindowOf(H) != 0 && host->ScreenPixel(H, 5, 5) >= 0; }));
  auto* D = static_cast<Display*>(host->GetDisplay());
  ::Window For = 0;
  ASSERT_TRUE(XGetTransientForHint(D, host->XWindowOf(H), &For));
  EXPECT_EQ(For, host->XWindowOf(Owner.GetHandle()));

  // The selected row's editor shows the value; the list opens below it as
  // a top-level window of its own.
  ASSERT_EQ(Insp->GetEditor()->GetText(), u"True");
  Insp->ComboBtnClick();
  TPopupListBox* List = Insp->GetPopupList();
  ASSERT_TRUE(List->GetVisible());
  const plat::HWND L = List->GetHandle();
  ASSERT_TRUE(RunUntil([&] { return host->XWindowOf(L) != 0; }));
  plat::TRect ListRect, EditRect;
  plat::GetWindowRect(L, &ListRect);
  plat::GetWindowRect(Insp->GetEditor()->GetHandle(), &EditRect);
  EXPECT_EQ(ListRect.Top, EditRect.Bottom);
  // "True", the current value, is highlighted; "False" above it is not.
  const int Ih = List->GetItemHeight();
  const plat::TRect C = plat::GetClientAreaInWindow(L);
  EXPECT_TRUE(RunUntil([&] { return host->ScreenPixel(L, C.Left + 40, C.Top + Ih + Ih / 2) == Rgb(plat::clHighlight); }));
  EXPECT_EQ(host->ScreenPixel(L, C.Left + 40, C.Top + 1), Rgb(plat::clWhite));

  // Picking "False" commits it to the row and closes the list.
  int Modified = -1;
  Insp->OnModify = [&](int Item) { Modified = Item; };
  List->SetItemIndex(0);
  List->Click();
  EXPECT_FALSE(List->GetVisible());
  EXPECT_EQ(Modified, 1);
  EXPECT_EQ(Insp->GetItemValue(1), u"False");
  EXPECT_FALSE(Insp->GetPropValue(1).AsBoolean());
}

}  // namespace
}  // namespace velt::testing
