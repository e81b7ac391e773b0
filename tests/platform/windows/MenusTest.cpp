// Popup menus driven by the mouse and the keyboard, headless.
#include <memory>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Desktop.h"
#include "platform/windows/Menus.h"
#include "support/MenuRowText.h"

using namespace plat;

namespace {

class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    form = new TForm(Application);
    form->SetBounds(50, 50, 300, 200);
    form->Show();
    HeadlessHost::RunUntilIdle();
    menu = new TPopupMenu(form);
    menu->OnPopup = [this](TObject*) { log.push_back("popup"); };
    for (const char* caption : {"&Open", "-", "&Save", "Disabled", "More"}) {
      auto* item = new TMenuItem(menu);
      item->SetCaption(U(caption));
      item->OnClick = [this, caption](TObject*) { log.push_back(std::string("click ") + caption); };
      menu->GetItems()->Add(item);
    }
    menu->GetItems()->GetItem(3)->SetEnabled(false);
    sub = new TMenuItem(menu);
    sub->SetCaption(u"Inner");
    sub->OnClick = [this](TObject*) { log.push_back("click Inner"); };
    menu->GetItems()->GetItem(4)->Add(sub);
  }
  void TearDown() override {
    delete form;
    ResetWindowSystem();
  }
  std::string Log() {
    std::string s;
    for (auto& l : log) s += (s.empty() ? "" : ",") + l;
    log.clear();
    return s;
  }
  // The centre of an item of an open popup, in screen coordinates.
  TPoint ItemCentre(HWND popup, int row) {
    auto rows = MenuItemRects(popup);
    TRect r = rows.at(static_cast<size_t>(row)).second;
    TPoint p((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    ClientToScreen(popup, &p);
    return p;
  }
  void MoveTo(TPoint screen) {
    InjectMouse(MouseAction::Move, screen);
    HeadlessHost::RunUntilIdle();
  }
  void ClickAt(TPoint screen) {
    InjectMouse(MouseAction::Move, screen);
    InjectMouse(MouseAction::Down, screen, 1);
    InjectMouse(MouseAction::Up, screen, 1);
    HeadlessHost::RunUntilIdle();
  }
  TForm* form = nullptr;
  TPopupMenu* menu = nullptr;
  TMenuItem* sub = nullptr;
  std::vector<std::string> log;
};

TEST_F(MenusTest, ItemTree) {
  TMenuItem* root = menu->GetItems();
  EXPECT_EQ(root->GetCount(), 5);
  EXPECT_TRUE(root->GetItem(1)->IsLine());
  EXPECT_EQ(sub->GetParentItem(), root->GetItem(4));
  EXPECT_EQ(sub->GetMenuIndex(), 0);
  EXPECT_THROW(root->GetItem(5), EMenuError);
  EXPECT_THROW(sub->Add(root->GetItem(4)), EMenuError);  // its own ancestor
  TMenuItem loose(nullptr);
  EXPECT_THROW(root->Insert(9, &loose), EMenuError);
  EXPECT_EQ(loose.GetParentItem(), nullptr);
  EXPECT_EQ(root->FindByKey(u's'), root->GetItem(2));
  EXPECT_EQ(root->FindByKey(u'O'), root->GetItem(0));
  EXPECT_EQ(root->FindByKey(u'x'), nullptr);
  // Moving an item takes it out of its former parent.
  root->Add(sub);
  EXPECT_EQ(root->GetItem(4)->GetCount(), 0);
  EXPECT_EQ(root->GetCount(), 6);
  root->Delete(5);
  EXPECT_EQ(root->GetCount(), 5);
}

TEST_F(MenusTest, PopupShowsOnTopWithoutTakingTheFocus) {
  HWND focus = GetFocus();
  HWND active = GetActiveWindow();
  menu->Popup(120, 90);
  EXPECT_EQ(Log(), "popup");
  ASSERT_TRUE(menu->IsOpen());
  HWND p = menu->PopupWindows().at(0);
  TRect r;
  GetWindowRect(p, &r);
  EXPECT_EQ(r.TopLeft(), TPoint(120, 90));
  EXPECT_TRUE(IsWindowVisible(p));
  EXPECT_TRUE(GetWindowLong(p, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(GetWindowLong(p, GWL_STYLE) & WS_POPUP);
  EXPECT_EQ(GetFocus(), focus);
  EXPECT_EQ(GetActiveWindow(), active);
  EXPECT_EQ(menu->GetPopupPoint(), TPoint(120, 90));
  // Four items and a separator: 4 * 20 + 8 and the frame.
  EXPECT_EQ(r.Height(), 4 * 20 + 8 + 6);
}

TEST_F(MenusTest, MouseChoosesEnabledItemsOnly) {
  menu->Popup(100, 100);
  HWND p = menu->PopupWindows().at(0);
  ClickAt(ItemCentre(p, 1));  // separator
  ClickAt(ItemCentre(p, 3));  // disabled
  EXPECT_TRUE(menu->IsOpen());
  EXPECT_EQ(Log(), "popup");
  ClickAt(ItemCentre(p, 2));
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_EQ(Log(), "click &Save");
}

TEST_F(MenusTest, SubMenuOpensBesideItsItem) {
  menu->Popup(100, 100);
  HWND p = menu->PopupWindows().at(0);
  MoveTo(ItemCentre(p, 4));
  ASSERT_EQ(menu->PopupWindows().size(), 2u);
  TRect outer, inner;
  GetWindowRect(p, &outer);
  GetWindowRect(menu->PopupWindows()[1], &inner);
  EXPECT_EQ(inner.Left, outer.Right);
  // Moving back over another item closes it.
  MoveTo(ItemCentre(p, 0));
  EXPECT_EQ(menu->PopupWindows().size(), 1u);
  MoveTo(ItemCentre(p, 4));
  ClickAt(ItemCentre(menu->PopupWindows()[1], 0));
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_EQ(Log(), "popup,click Inner");
}

TEST_F(MenusTest, KeyboardMovesSkippingSeparatorsAndChooses) {
  menu->Popup(100, 100);
  log.clear();
  HeadlessHost::KeyPress(VK_DOWN);
  HeadlessHost::KeyPress(VK_DOWN);  // over the separator to Save
  HeadlessHost::KeyPress(VK_RETURN);
  HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_EQ(Log(), "click &Save");

  menu->Popup(100, 100);
  HeadlessHost::KeyPress(VK_UP);     // wraps to the last item
  HeadlessHost::KeyPress(VK_RIGHT);  // opens its sub-menu, first item selected
  ASSERT_EQ(menu->PopupWindows().size(), 2u);
  HeadlessHost::KeyPress(VK_ESCAPE);  // closes only the sub-menu
  EXPECT_EQ(menu->PopupWindows().size(), 1u);
  HeadlessHost::KeyPress('O');  // the key of "&Open"
  HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_EQ(Log(), "popup,click &Open");
}

TEST_F(MenusTest, ClickOutsideClosesWithoutChoosing) {
  menu->Popup(100, 100);
  ClickAt(TPoint(5, 5));
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_EQ(Log(), "popup");
}

TEST_F(MenusTest, FlipsAtTheWorkAreaEdges) {
  TRect work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  menu->Popup(work.Right - 5, work.Bottom - 5);
  TRect r;
  GetWindowRect(menu->PopupWindows().at(0), &r);
  EXPECT_EQ(r.Right, work.Right - 5);
  EXPECT_EQ(r.Bottom, work.Bottom - 5);
  menu->CloseMenu();
  EXPECT_FALSE(menu->IsOpen());
}

TEST_F(MenusTest, HandlerThatFreesTheMenu) {
  menu->GetItems()->GetItem(0)->OnClick = [this](TObject*) {
    // The handler's own storage goes with the menu: take what it needs first.
    TPopupMenu* doomed = menu;
    menu = nullptr;
    delete doomed;
  };
  menu->Popup(100, 100);
  ClickAt(ItemCentre(menu->PopupWindows().at(0), 0));
  EXPECT_EQ(menu, nullptr);
}

TEST_F(MenusTest, NothingToShow) {
  TPopupMenu empty(nullptr);
  int pops = 0;
  empty.OnPopup = [&](TObject*) { ++pops; };
  empty.Popup(10, 10);
  EXPECT_EQ(pops, 1);
  EXPECT_FALSE(empty.IsOpen());
}

TEST(MenuShortCutText, NamesModifiersThenTheKey) {
  const struct {
    TShortCut Key;
    const char16_t* Text;
  } Cases[] = {
      {scCtrl + 'O', u"Ctrl+O"},
      {scCtrl + 'S', u"Ctrl+S"},
      {VK_F11, u"F11"},
      {scShift + VK_DELETE, u"Shift+Del"},
      {scShift + scCtrl + VK_NEXT, u"Shift+Ctrl+PgDn"},
      {scAlt + '1', u"Alt+1"},
      {scCtrl + VK_RETURN, u"Ctrl+Enter"},
      {scCtrl + VK_OEM_PLUS, u"Ctrl+="},
      {0, u""},
      {scCtrl, u""},           // a modifier without a key
      {scCtrl + 0xE8, u""},    // a key without a name
  };
  for (const auto& C : Cases) EXPECT_EQ(ShortCutToText(C.Key), C.Text) << std::hex << C.Key;
}

// A popup shows each item's short-cut right-aligned beside its caption, in
// the item's colour, and makes room for the longest caption and short-cut.
TEST_F(MenusTest, ShortCutsShowRightAlignedBesideTheCaptions) {
  TMenuItem* root = menu->GetItems();
  root->GetItem(0)->SetShortCut(scCtrl + 'O');
  root->GetItem(2)->SetShortCut(scCtrl + 'S');
  root->GetItem(3)->SetShortCut(VK_F11);  // disabled: greyed with its caption
  auto* longer = new TMenuItem(menu);
  longer->SetCaption(u"A caption much longer than the others");
  longer->SetShortCut(scShift + scCtrl + VK_NEXT);
  root->Insert(3, longer);
  menu->Popup(60, 60);
  HWND p = menu->PopupWindows().at(0);
  int open = 0, save = 0, shown = 0, grey = 0;
  EXPECT_TRUE(menutest::RowEndsWith(p, root->GetItem(0), u"Ctrl+O", &open));
  EXPECT_TRUE(menutest::RowEndsWith(p, root->GetItem(2), u"Ctrl+S", &save));
  EXPECT_TRUE(menutest::RowEndsWith(p, longer, u"Shift+Ctrl+PgDn", &shown));
  EXPECT_TRUE(menutest::RowEndsWith(p, root->GetItem(4), u"F11", &grey, clGrayText));
  EXPECT_FALSE(menutest::RowEndsWith(p, root->GetItem(0), u"Ctrl+S"));
  // One right edge for every short-cut, left of the sub-menu arrows' column.
  EXPECT_EQ(open, save);
  EXPECT_EQ(open, shown);
  EXPECT_EQ(open, grey);
  const menutest::Ink more = menutest::RowInk(p, root->GetItem(5));
  EXPECT_GT(more.LastColumn(), open);  // the arrow of "More"
  EXPECT_LT(open, more.Width - 8);
  // An item without a short-cut shows nothing where they stand.
  for (int X = open - 20; X < open; ++X)
    for (int Y = 0; Y < more.Height; ++Y) EXPECT_FALSE(more.At(X, Y)) << X << "," << Y;
  menu->CloseMenu();
}

// A caption wider than the screen: the popup stays inside the work area and
// still shows the short-cuts at the row's end; keys still choose the item.
TEST_F(MenusTest, ACaptionWiderThanTheScreenKeepsThePopupAndItsShortCutsOnScreen) {
  TRect work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  TMenuItem* root = menu->GetItems();
  root->GetItem(0)->SetShortCut(scCtrl + 'O');
  auto* wide = new TMenuItem(menu);
  wide->SetCaption(UnicodeString(std::size_t(work.Width() / 4), u'W'));
  wide->SetShortCut(scShift + scCtrl + scAlt + VK_F12);
  wide->OnClick = [this](TObject*) { log.push_back("click wide"); };
  root->Insert(1, wide);
  menu->Popup(work.Left + 40, work.Top + 40);
  HWND p = menu->PopupWindows().at(0);
  TRect r;
  GetWindowRect(p, &r);
  EXPECT_GE(r.Left, work.Left);
  EXPECT_LE(r.Right, work.Right);
  EXPECT_TRUE(menutest::RowEndsWith(p, wide, u"Shift+Ctrl+Alt+F12"));
  EXPECT_TRUE(menutest::RowEndsWith(p, root->GetItem(0), u"Ctrl+O"));
  // Down twice from the first row reaches the wide item; Enter chooses it.
  HeadlessHost::KeyPress(VK_DOWN);
  HeadlessHost::KeyPress(VK_DOWN);
  HeadlessHost::KeyPress(VK_RETURN);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Log(), "popup,click wide");
}

// Accelerator tables hold a copy of their entries, answer a key with the
// shift keys it needs only, and refuse handles that are no live table.
TEST(AcceleratorTables, EntriesAreCopiedFoundAndGoneAfterDestroy) {
  ACCEL In[3] = {{FVIRTKEY | FCONTROL, 'O', 11}, {FVIRTKEY | FSHIFT | FCONTROL, 'O', 12}, {FVIRTKEY, VK_F5, 13}};
  HACCEL T = CreateAcceleratorTableW(In, 3);
  ASSERT_NE(T, nullptr);
  In[0].cmd = 99;  // the table has its own copy
  ACCEL Out[2];
  EXPECT_EQ(CopyAcceleratorTableW(T, nullptr, 0), 3);
  EXPECT_EQ(CopyAcceleratorTableW(T, Out, 2), 2) << "no more than asked";
  EXPECT_EQ(Out[0].cmd, 11);
  struct Case {
    WORD Key;
    TShiftState Shift;
    WORD Cmd;
  } Cases[] = {{'O', {ssCtrl}, 11}, {'O', {ssCtrl, ssShift}, 12}, {'O', {}, 0}, {'O', {ssCtrl, ssAlt}, 0},
               {VK_F5, {}, 13}, {VK_F5, {ssShift}, 0}};
  for (const Case& C : Cases) EXPECT_EQ(FindAccelerator(T, C.Key, C.Shift), C.Cmd) << C.Key;
  EXPECT_TRUE(DestroyAcceleratorTable(T));
  EXPECT_FALSE(DestroyAcceleratorTable(T)) << "already gone";
  EXPECT_EQ(CopyAcceleratorTableW(T, Out, 2), 0);
  EXPECT_EQ(FindAccelerator(T, 'O', {ssCtrl}), 0);
  EXPECT_EQ(CreateAcceleratorTableW(In, 0), nullptr);
  EXPECT_EQ(CreateAcceleratorTableW(nullptr, 3), nullptr);
}

// A command number runs its item only while the item and its parents are
// enabled and shown; every live item has its own number.
TEST(MenuCommands, DispatchRunsOnlyReachableItems) {
  TMainMenu Menu(nullptr);
  auto* File = new TMenuItem(&Menu);
  Menu.GetItems()->Add(File);
  auto* Open = new TMenuItem(&Menu);
  File->Add(Open);
  int Clicks = 0;
  Open->OnClick = [&](TObject*) { ++Clicks; };
  EXPECT_NE(Open->GetCommand(), File->GetCommand());
  EXPECT_EQ(Menu.FindItem(Open->GetCommand()), Open);
  EXPECT_TRUE(Menu.DispatchCommand(Open->GetCommand()));
  File->SetEnabled(false);
  EXPECT_FALSE(Menu.DispatchCommand(Open->GetCommand())) << "under a disabled entry";
  File->SetEnabled(true);
  Open->SetVisible(false);
  EXPECT_FALSE(Menu.DispatchCommand(Open->GetCommand()));
  EXPECT_FALSE(Menu.DispatchCommand(0));
  EXPECT_EQ(Clicks, 1);
  const WORD Gone = Open->GetCommand();
  delete Open;
  EXPECT_EQ(Menu.FindItem(Gone), nullptr);
}

}  // namespace
