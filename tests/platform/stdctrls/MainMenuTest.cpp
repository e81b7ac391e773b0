// A form's menu bar: short-cuts run their items from any control's keys;
// hidden, disabled or nested-under-hidden items do not answer. The bar as a
// user meets it: drawn above the client area (entries, a disabled one
// greyed, a hidden one without room, a checked one sunken, the open one
// highlighted), opened by a click or Alt with an access key, moved through
// with the arrows, an item run by a click or Enter. A maximised form fills
// the work area and comes back to its bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/Desktop.h"
#include "platform/windows/Menus.h"
#include "platform/graphics/Color.h"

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

  // The rectangle of a shown bar entry in the form's client coordinates
  // (the bar lies above them, at negative y).
  TRect EntryRect(TMenuItem* Item) {
    const TRect c = GetClientAreaInWindow(Form->GetHandle());
    for (auto& [I, R] : Menu->BarItemRects())
      if (I == Item) return TRect(R.Left - c.Left, R.Top - c.Top, R.Right - c.Left, R.Bottom - c.Top);
    ADD_FAILURE() << "no entry on the bar";
    return TRect();
  }
  void ClickEntry(TMenuItem* Item) {
    const TRect R = EntryRect(Item);
    HeadlessHost::Click(Form, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  }
  // Whether some pixel of a client rectangle of the form has the colour.
  bool Shows(const TRect& R, TColor Colour) {
    const long long Want = ColorToRGB(Colour);
    for (int Y = R.Top; Y < R.Bottom; ++Y)
      for (int X = R.Left; X < R.Right; ++X)
        if (HeadlessHost::PixelAt(Form, X, Y) == Want) return true;
    return false;
  }
  // Clicks row Row of the open popup (the innermost).
  void ClickPopupRow(int Row) {
    std::vector<HWND> Popups = Menu->PopupWindows();
    ASSERT_FALSE(Popups.empty());
    auto Rows = MenuItemRects(Popups.back());
    TRect R = Rows.at(static_cast<size_t>(Row)).second;
    TPoint P((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    ClientToScreen(Popups.back(), &P);
    InjectMouse(MouseAction::Move, P);
    InjectMouse(MouseAction::Down, P, 1);
    InjectMouse(MouseAction::Up, P, 1);
    HeadlessHost::RunUntilIdle();
  }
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

TEST_F(MainMenuTest, TheBarStandsAboveTheClientAreaWithItsEntries) {
  EXPECT_EQ(Form->GetClientHeight(), 200 - TMainMenu::BarHeight);
  EXPECT_EQ(Form->GetClientWidth(), 300);
  auto* Help = new TMenuItem(Menu);
  Help->SetCaption(u"帮助(&H)");
  Menu->GetItems()->Add(Help);
  HeadlessHost::RunUntilIdle();
  const TRect F = EntryRect(File), V = EntryRect(View), H = EntryRect(Help);
  EXPECT_EQ(F.Bottom, -1);
  EXPECT_LT(F.Right, V.Left + 1);
  EXPECT_LT(V.Right, H.Left + 1);
  // Enabled entries in the menu's text colour on its face; the client area
  // starts below the bar.
  EXPECT_TRUE(Shows(F, clMenuText));
  EXPECT_EQ(HeadlessHost::PixelAt(Form, 290, -10), ColorToRGB(clMenu));
  EXPECT_NE(HeadlessHost::PixelAt(Form, 290, 1), -1);
  // Disabled: greyed. Hidden: no room, the next one moves up.
  View->SetEnabled(false);
  EXPECT_TRUE(Shows(EntryRect(View), clGrayText));
  EXPECT_FALSE(Shows(EntryRect(View), clMenuText));
  View->SetVisible(false);
  EXPECT_EQ(EntryRect(Help).Left, V.Left);
  EXPECT_EQ(HeadlessHost::PixelAt(Form, H.Right - 2, -10), ColorToRGB(clMenu));
  // Checked: sunken.
  Help->SetChecked(true);
  const TRect HC = EntryRect(Help);
  EXPECT_EQ(HeadlessHost::PixelAt(Form, HC.Left + 3, HC.Top), ColorToRGB(clBtnShadow));
  // Without the menu the client area takes the room back.
  Form->SetMenu(nullptr);
  EXPECT_EQ(Form->GetClientHeight(), 200);
}

TEST_F(MainMenuTest, AClickOpensTheMenuAndAClickOnAnItemRunsIt) {
  ClickEntry(File);
  ASSERT_EQ(Menu->PopupWindows().size(), 1u);
  EXPECT_EQ(Menu->GetOpenIndex(), 0);
  const TRect F = EntryRect(File);
  EXPECT_EQ(HeadlessHost::PixelAt(Form, F.Left + 2, F.Top + 2), ColorToRGB(clHighlight));
  // The menu drops below its entry.
  TRect P;
  GetWindowRect(Menu->PopupWindows()[0], &P);
  TPoint Below(F.Left, F.Bottom);
  ClientToScreen(Form->GetHandle(), &Below);
  EXPECT_EQ(TPoint(P.Left, P.Top), Below);
  ClickPopupRow(0);
  EXPECT_EQ(Log, std::vector<std::u16string>{u"打开(&O)..."});
  EXPECT_TRUE(Menu->PopupWindows().empty());
  EXPECT_EQ(HeadlessHost::PixelAt(Form, F.Left + 2, F.Top + 2), ColorToRGB(clMenu));
  // A second click on the open entry closes it; one on another entry
  // opens that one; a disabled entry opens nothing.
  ClickEntry(View);
  EXPECT_EQ(Menu->GetOpenIndex(), 1);
  ClickEntry(File);
  EXPECT_EQ(Menu->GetOpenIndex(), 0);
  ClickEntry(File);
  EXPECT_EQ(Menu->GetOpenIndex(), -1);
  EXPECT_TRUE(Menu->PopupWindows().empty());
  View->SetEnabled(false);
  ClickEntry(View);
  EXPECT_TRUE(Menu->PopupWindows().empty());
  EXPECT_EQ(Log.size(), 1u);
  EXPECT_EQ(Edit->GetText(), u"");
  EXPECT_EQ(GetFocus(), Edit->GetHandle());
}

TEST_F(MainMenuTest, AltWithAnAccessKeyOpensTheArrowsMoveAndEnterRuns) {
  HeadlessHost::KeyPress('F', TShiftState{ssAlt});
  ASSERT_EQ(Menu->GetOpenIndex(), 0);
  HeadlessHost::KeyPress(VK_RIGHT);  // to the View menu, its first item selected
  EXPECT_EQ(Menu->GetOpenIndex(), 1);
  HeadlessHost::KeyPress(VK_LEFT);
  HeadlessHost::KeyPress(VK_LEFT);  // round to the last entry
  EXPECT_EQ(Menu->GetOpenIndex(), 1);
  HeadlessHost::KeyPress(VK_RETURN);
  EXPECT_EQ(Log, std::vector<std::u16string>{u"属性编辑器(&O)"});
  EXPECT_EQ(Menu->GetOpenIndex(), -1);
  // An access key inside the open menu chooses its item; Escape closes.
  HeadlessHost::KeyPress('F', TShiftState{ssAlt});
  HeadlessHost::KeyPress('O');
  HeadlessHost::KeyPress('V', TShiftState{ssAlt});
  HeadlessHost::KeyPress(VK_ESCAPE);
  EXPECT_TRUE(Menu->PopupWindows().empty());
  EXPECT_EQ(Log, (std::vector<std::u16string>{u"属性编辑器(&O)", u"打开(&O)..."}));
  // Nothing of it reached the edit; an unknown Alt key opens nothing.
  HeadlessHost::KeyPress('Q', TShiftState{ssAlt});
  EXPECT_TRUE(Menu->PopupWindows().empty());
  EXPECT_EQ(Edit->GetText(), u"");
  HeadlessHost::TypeText(u"k");
  EXPECT_EQ(Edit->GetText(), u"k");
}

TEST_F(MainMenuTest, AnItemThatFreesTheFormRunsOnce) {
  auto* Quit = new TMenuItem(Menu);
  Quit->SetCaption(u"退出(&X)");
  auto FormAlive = Form->AliveToken();
  int Runs = 0;
  Quit->OnClick = [this, &Runs](TObject*) {
    ++Runs;
    delete Form;
    Form = nullptr;
  };
  File->Add(Quit);
  HeadlessHost::KeyPress('F', TShiftState{ssAlt});
  HeadlessHost::KeyPress('X');
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Runs, 1);
  EXPECT_FALSE(*FormAlive);
}

}  // namespace
