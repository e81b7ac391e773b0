// Radio items in groups, automatic and manual access keys and separators,
// and popup menus answered from inside their loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Menus.h"

using namespace plat;

namespace {

// Builds a popup menu item by item and checks its radio groups, keys, lines and painted rows. A
// Popup call with no answer queued returns with the menu open, so the test reads its windows and
// closes it; with an answer queued, the answer runs before Popup returns and the menu is closed
// afterwards. Clicks arrive later from the message queue, as tags in clicked. Queued answers
// outlive a test, so they are cleared at both ends.
class MenuGroupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    ClearMenuAnswers();
    form = new TForm(Application);
    form->SetBounds(50, 50, 300, 200);
    form->Show();
    HeadlessHost::RunUntilIdle();
    menu = new TPopupMenu(form);
  }
  void TearDown() override {
    ClearMenuAnswers();
    // The menu belongs to the form and its items to the menu, so this frees them all, including
    // when a test has already deleted the menu.
    delete form;
    ResetWindowSystem();
  }
  TMenuItem* Add(const char16_t* caption, int tag = 0) {
    auto* item = new TMenuItem(menu);
    item->SetCaption(caption);
    item->SetTag(tag);
    item->OnClick = [this](TObject* s) { clicked.push_back(static_cast<int>(static_cast<TMenuItem*>(s)->GetTag())); };
    menu->GetItems()->Add(item);
    return item;
  }
  // Row positions are relative to the popup, while injected mouse input takes screen coordinates.
  // A row that does not exist throws from at.
  TPoint ItemCentre(HWND popup, int row) {
    TRect r = MenuItemRects(popup).at(static_cast<size_t>(row)).second;
    TPoint p((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    ClientToScreen(popup, &p);
    return p;
  }
  TForm* form = nullptr;
  TPopupMenu* menu = nullptr;
  std::vector<int> clicked;
};

TEST_F(MenuGroupsTest, CheckingARadioItemClearsItsGroupOnly) {
  TMenuItem* a = Add(u"a");
  TMenuItem* b = Add(u"b");
  TMenuItem* c = Add(u"c");
  TMenuItem* plain = Add(u"plain");
  for (TMenuItem* i : {a, b, c}) {
    i->SetRadioItem(true);
    i->SetGroupIndex(1);
  }
  // The groups are now a and b in 1, c alone in 2. Checking b therefore clears a and leaves c.
  c->SetGroupIndex(2);
  plain->SetChecked(true);
  a->SetChecked(true);
  c->SetChecked(true);
  b->SetChecked(true);
  EXPECT_FALSE(a->GetChecked());
  EXPECT_TRUE(b->GetChecked());
  EXPECT_TRUE(c->GetChecked()) << "another group";
  EXPECT_TRUE(plain->GetChecked()) << "not a radio item";
  // Joining the group with a check clears the others.
  c->SetGroupIndex(1);
  // c was already checked when it joined, so it keeps its check and b gives way.
  EXPECT_FALSE(b->GetChecked());
  EXPECT_TRUE(c->GetChecked());
}

TEST_F(MenuGroupsTest, AutomaticKeysAndLinesUnlessManual) {
  TMenuItem* lead = Add(u"-");
  TMenuItem* open = Add(u"Open");
  TMenuItem* other = Add(u"Other");
  TMenuItem* twice = Add(u"-");
  TMenuItem* again = Add(u"-");
  TMenuItem* marked = Add(u"(&Z) Zoom");
  TMenuItem* chinese = Add(u"(全部)");
  TMenuItem* tail = Add(u"-");
  EXPECT_EQ(open->GetKey(), u'o');
  // Open has taken o, so Other falls to its second letter, t.
  EXPECT_EQ(other->GetKey(), u't') << "the first letter no earlier item uses";
  EXPECT_EQ(marked->GetKey(), u'z');
  EXPECT_EQ(chinese->GetKey(), 0);
  EXPECT_EQ(menu->GetItems()->FindByKey(u'T'), other);
  // A line shows only between visible items: the first and last are dropped, and of two in a row
  // only the first stays.
  EXPECT_FALSE(lead->GetShown());
  EXPECT_TRUE(twice->GetShown());
  EXPECT_FALSE(again->GetShown());
  EXPECT_FALSE(tail->GetShown());
  // Switching to manual acts on existing items at once: derived keys vanish, and only the key
  // marked with & remains.
  menu->SetAutoHotkeys(maManual);
  menu->SetAutoLineReduction(maManual);
  EXPECT_EQ(open->GetKey(), 0);
  EXPECT_EQ(marked->GetKey(), u'z');
  EXPECT_EQ(menu->GetItems()->FindByKey(u'o'), nullptr);
  for (TMenuItem* line : {lead, twice, again, tail}) EXPECT_TRUE(line->GetShown());
  menu->Popup(60, 60);
  ASSERT_TRUE(menu->IsOpen());
  // All eight items get a row, the four lines included.
  EXPECT_EQ(MenuItemRects(menu->PopupWindows()[0]).size(), 8u);
  menu->CloseMenu();
}

TEST_F(MenuGroupsTest, AnAnswerRunsInsideTheLoopAndTheClickFollows) {
  // Each tag equals its row, so choosing row 3 must deliver tag 3.
  for (int tag = 0; tag < 5; ++tag) Add(u"item", tag)->SetRadioItem(true);
  bool inside = false;
  PushMenuAnswer([&](TPopupMenu* m) {
    inside = true;
    ASSERT_EQ(m, menu);
    ASSERT_TRUE(m->IsOpen());
    TPoint p = ItemCentre(m->PopupWindows()[0], 3);
    InjectMouse(MouseAction::Move, p);
    InjectMouse(MouseAction::Down, p, 1);
    InjectMouse(MouseAction::Up, p, 1);
  });
  menu->Popup(80, 90);
  EXPECT_TRUE(inside);
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_EQ(menu->GetPopupPoint(), TPoint(80, 90));
  EXPECT_TRUE(clicked.empty()) << "the choice is delivered after the loop, as a command";
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(clicked, std::vector<int>{3});
  // An answer that chooses nothing closes the menu without a click.
  PushMenuAnswer([](TPopupMenu*) {});
  menu->Popup(80, 90);
  HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_EQ(clicked.size(), 1u);
  // An answer may free the menu.
  PushMenuAnswer([&](TPopupMenu* m) { delete m; });
  menu->Popup(80, 90);
  // The answer has already deleted the menu, so the pointer is dropped before the queue runs.
  menu = nullptr;
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(PendingMenuAnswers(), 0);
}

TEST_F(MenuGroupsTest, ACheckedRadioItemShowsADot) {
  TMenuItem* a = Add(u"a");
  a->SetRadioItem(true);
  a->SetChecked(true);
  menu->Popup(60, 60);
  HWND popup = menu->PopupWindows()[0];
  // The popup must be painted before its pixels are counted.
  HeadlessHost::RunUntilIdle();
  TRect r = MenuItemRects(popup)[0].second;
  int dark = 0;
  // Only the leftmost 20 columns of the row are counted, where the dot stands.
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Left + 20; ++x)
      if (HeadlessHost::PixelAt(static_cast<TWinControl*>(FindControl(popup)), x, y) == ColorToRGB(clMenuText)) ++dark;
  EXPECT_GE(dark, 16);
  menu->CloseMenu();
}

}  // namespace
