// A form's menu bar: short-cuts run their items from any control's keys;
// hidden, disabled or nested-under-hidden items do not answer. A maximised
// form fills the work area and comes back to its bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/Desktop.h"
#include "platform/windows/Menus.h"

using namespace plat;

namespace {

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    Form = new TForm(Application);
    Form->SetBounds(50, 40, 300, 200);
    Menu = new TMainMenu(Form);
    auto Item = [this](TMenuItem* Parent, const char16_t* Caption, TShortCut Key) {
      auto* I = new TMenuItem(Menu);
      I->SetCaption(Caption);
      I->SetShortCut(Key);
      I->OnClick = [this, Caption](TObject*) { Log.push_back(Caption); };
      (Parent ? Parent : Menu->GetItems())->Add(I);
      return I;
    };
    File = Item(nullptr, u"文件(&F)", 0);
    Open = Item(File, u"打开(&O)...", scCtrl + 'O');
    View = Item(nullptr, u"查看(&V)", 0);
    Inspector = Item(View, u"属性编辑器(&O)", VK_F11);
    Form->SetMenu(Menu);
    Edit = new TEdit(Form);
    Edit->SetParent(Form);
    Form->Show();
    Edit->SetFocus();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    delete Form;
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
  }
  TForm* Form = nullptr;
  TMainMenu* Menu = nullptr;
  TMenuItem *File = nullptr, *Open = nullptr, *View = nullptr, *Inspector = nullptr;
  TEdit* Edit = nullptr;
  std::vector<std::u16string> Log;
};

TEST_F(MainMenuTest, ShortCutsRunTheirItemsAndNotTheControlsKey) {
  HeadlessHost::KeyPress('O', TShiftState{ssCtrl});
  HeadlessHost::KeyPress(VK_F11);
  HeadlessHost::TypeText(u"x");
  EXPECT_EQ(Log, (std::vector<std::u16string>{u"打开(&O)...", u"属性编辑器(&O)"}));
  EXPECT_EQ(Edit->GetText(), u"x");
  // Plain O is typed, not a short-cut.
  HeadlessHost::KeyPress('O');
  EXPECT_EQ(Log.size(), 2u);
}

TEST_F(MainMenuTest, HiddenOrDisabledItemsAndTheirChildrenDoNotAnswer) {
  Open->SetEnabled(false);
  View->SetVisible(false);
  HeadlessHost::KeyPress('O', TShiftState{ssCtrl});
  HeadlessHost::KeyPress(VK_F11);
  EXPECT_TRUE(Log.empty());
  EXPECT_EQ(Menu->FindShortCut(scCtrl + 'O'), nullptr);
  Open->SetEnabled(true);
  EXPECT_EQ(Menu->FindShortCut(ShortCut('O', TShiftState{ssCtrl})), Open);
  EXPECT_EQ(Menu->FindShortCut(0), nullptr);
}

TEST_F(MainMenuTest, AMaximisedFormFillsTheWorkAreaAndComesBack) {
  TRect Work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &Work, 0);
  Form->SetWindowState(wsMaximized);
  EXPECT_EQ(Form->GetLeft(), Work.Left);
  EXPECT_EQ(Form->GetTop(), Work.Top);
  EXPECT_EQ(Form->GetWidth(), Work.Right - Work.Left);
  EXPECT_EQ(Form->GetHeight(), Work.Bottom - Work.Top);
  Form->SetWindowState(wsNormal);
  EXPECT_EQ(Form->GetLeft(), 50);
  EXPECT_EQ(Form->GetTop(), 40);
  EXPECT_EQ(Form->GetWidth(), 300);
  EXPECT_EQ(Form->GetHeight(), 200);
}

}  // namespace
