// The standard context menu of edits: shown on a right click when the edit
// has no menu of its own, entries enabled by the edit's state, acting
// through the edit's messages.
#include <gtest/gtest.h>

#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/Clipbrd.h"
#include "platform/windows/Forms.h"
#include "platform/windows/Menus.h"

using namespace plat;

namespace {

class EditMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    ResetClipboard();
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 300, 200);
    Edit = new TEdit(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 10, 150, 24);
    Form->Show();
    Edit->SetFocus();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    delete Form;
    ResetWindowSystem();
    ResetClipboard();
  }
  // Right-clicks the edit and clicks entry Row of the menu that opens;
  // false when no menu opened or the entry is disabled (nothing happens).
  void Choose(int Row) {
    HeadlessHost::Click(Edit, 20, 10, mbRight);
    HWND Popup = GetCapture();
    ASSERT_NE(Popup, nullptr);
    TRect R = MenuItemRects(Popup).at(static_cast<std::size_t>(Row)).second;
    TPoint P((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    ClientToScreen(Popup, &P);
    InjectMouse(MouseAction::Move, P);
    InjectMouse(MouseAction::Down, P, 1);
    InjectMouse(MouseAction::Up, P, 1);
    HeadlessHost::RunUntilIdle();
  }
  TForm* Form = nullptr;
  TEdit* Edit = nullptr;
};

TEST_F(EditMenuTest, CutPasteAndSelectAllFromTheMenu) {
  Edit->SetText(u"hello");
  Edit->SetSelStart(1);
  Edit->SetSelLength(3);
  Choose(2);  // 剪切
  EXPECT_EQ(Edit->GetText(), u"ho");
  EXPECT_EQ(Clipboard()->GetAsText(), u"ell");
  Choose(4);  // 粘贴
  EXPECT_EQ(Edit->GetText(), u"hello");
  Choose(7);  // 全选
  EXPECT_EQ(Edit->GetSelLength(), 5);
}

TEST_F(EditMenuTest, AReadOnlyEditOffersNoChange) {
  Edit->SetText(u"fixed");
  Edit->SetReadOnly(true);
  Edit->SetSelStart(0);
  Edit->SetSelLength(2);
  Clipboard()->SetAsText(u"x");
  Choose(2);  // cut: disabled
  Choose(4);  // paste: disabled
  EXPECT_EQ(Edit->GetText(), u"fixed");
  Choose(3);  // copy still works
  EXPECT_EQ(Clipboard()->GetAsText(), u"fi");
}

}  // namespace
