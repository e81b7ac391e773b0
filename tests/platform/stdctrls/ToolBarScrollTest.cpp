// Tool bars, scroll bars, scroll boxes and the wheel's way through a form,
// driven by mouse and key input on a headless form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/ScrollBar.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/stdctrls/ToolBar.h"
#include "platform/windows/Forms.h"
#include "platform/windows/Menus.h"

using namespace plat;

namespace {

// Sends mouse, key and wheel input to tool bars, scroll bars and scroll boxes on a shown form and
// checks position, state and event order. Tool buttons have no window of their own, so ClickOn
// aims at the parent in the parent's coordinates. Menus are answered by callbacks queued
// beforehand with PushMenuAnswer. TearDown clears that queue first, since a leftover callback
// could refer to locals of a finished test, and then deletes the form along with the controls it
// owns.
class ToolBarScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 500, 400);
    form->Show();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    ClearMenuAnswers();
    delete form;
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
  }
  // The form owns the button while the bar is its parent, so buttons line up in the order of these
  // calls.
  TToolButton* Button(TToolBar* bar, TToolButtonStyle style, const char16_t* caption = u"") {
    auto* b = new TToolButton(form);
    b->SetStyle(style);
    b->SetCaption(caption);
    b->SetParent(bar);
    return b;
  }
  // A click at the centre of a windowless control, through its parent.
  static void ClickOn(TControl* c, int dx = 0) {
    // A positive dx moves the click right of the centre. Half the width minus 3, for instance,
    // lands about 3 pixels inside the right edge, on a drop-down button's arrow.
    HeadlessHost::Click(c->GetParent(), c->GetLeft() + c->GetWidth() / 2 + dx, c->GetTop() + c->GetHeight() / 2);
  }
  TForm* form = nullptr;
};

TEST_F(ToolBarScrollTest, ToolButtonsLineUpAndClickToggleAndGroup) {
  auto* bar = new TToolBar(form);
  bar->SetParent(form);
  TToolButton* plain = Button(bar, tbsButton);
  TToolButton* sep = Button(bar, tbsSeparator);
  TToolButton* wide = Button(bar, tbsButton, u"GO GO GO GO");
  TToolButton* a = Button(bar, tbsCheck);
  TToolButton* b = Button(bar, tbsCheck);
  TToolButton* lone = Button(bar, tbsCheck);
  sep->SetSeparatorWidth(30);
  // Only a and b form a group; lone stays ungrouped and toggles on its own.
  a->SetGrouped(true);
  b->SetGrouped(true);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(bar->GetBoundsRect(), TRect(0, 0, form->GetClientWidth(), 29));
  EXPECT_EQ(plain->GetBoundsRect(), TRect(0, 2, 23, 24));
  // The separator starts at the plain button's right edge and is as wide as set: 23 + 30 = 53,
  // where the next button begins.
  EXPECT_EQ(sep->GetBoundsRect(), TRect(23, 2, 53, 24));
  EXPECT_EQ(wide->GetLeft(), 53);
  EXPECT_GT(wide->GetWidth(), 40) << "a caption widens its button";
  EXPECT_EQ(a->GetLeft(), wide->GetLeft() + wide->GetWidth());

  int clicks = 0;
  plain->OnClick = [&](TObject*) { ++clicks; };
  sep->OnClick = [&](TObject*) { ADD_FAILURE() << "a separator does not click"; };
  ClickOn(plain);
  ClickOn(sep);
  EXPECT_EQ(clicks, 1);
  // A press that leaves the button before the release does not click.
  HeadlessHost::MouseDown(bar, 10, 10);
  // The press at x = 10 is on the first button, which ends at 23; x = 200 is well outside it.
  HeadlessHost::MouseMove(bar, 200, 10);
  HeadlessHost::MouseUp(bar, 200, 10);
  EXPECT_EQ(clicks, 1);
  plain->SetEnabled(false);
  ClickOn(plain);
  EXPECT_EQ(clicks, 1);

  ClickOn(lone);
  EXPECT_TRUE(lone->GetDown());
  ClickOn(lone);
  EXPECT_FALSE(lone->GetDown()) << "an ungrouped check button toggles";
  ClickOn(a);
  EXPECT_TRUE(a->GetDown());
  ClickOn(b);
  EXPECT_TRUE(b->GetDown());
  EXPECT_FALSE(a->GetDown()) << "grouped buttons let each other up";
  ClickOn(b);
  EXPECT_TRUE(b->GetDown()) << "the last one down of a group stays down";
  b->SetAllowAllUp(true);
  ClickOn(b);
  EXPECT_FALSE(b->GetDown());
  // Setting Down by code follows the group rule too: pressing b releases a, even though b may now
  // be let up.
  a->SetDown(true);
  b->SetDown(true);
  EXPECT_FALSE(a->GetDown());
}

TEST_F(ToolBarScrollTest, DropDownButtonShowsItsMenuBelowItself) {
  auto* bar = new TToolBar(form);
  bar->SetParent(form);
  Button(bar, tbsButton);
  TToolButton* dd = Button(bar, tbsDropDown);
  auto* menu = new TPopupMenu(form);
  auto* item = new TMenuItem(menu);
  item->SetCaption(u"200%");
  menu->GetItems()->Add(item);
  int chosen = 0, clicks = 0;
  item->OnClick = [&](TObject*) { ++chosen; };
  dd->SetDropdownMenu(menu);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(dd->GetWidth(), 23 + TToolButton::kArrowWidth);
  TPoint where;
  // The answer is queued before the click because it has to run while the menu is open, when the
  // test itself is still waiting for the click to return.
  PushMenuAnswer([&](TPopupMenu* m) {
    where = m->GetPopupPoint();
    HWND popup = m->PopupWindows()[0];
    TRect r = MenuItemRects(popup)[0].second;
    TPoint p;
    p.X = r.Left + 5, p.Y = r.Top + r.Height() / 2;
    // The item's rectangle is in the popup's own coordinates, but injected mouse input is in
    // screen coordinates.
    ClientToScreen(popup, &p);
    InjectMouse(MouseAction::Move, p);
    InjectMouse(MouseAction::Down, p, 1);
    InjectMouse(MouseAction::Up, p, 1);
  });
  ClickOn(dd);  // no OnClick: the whole button opens the menu
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(chosen, 1);
  // The menu opens at the button's bottom left corner, converted from the bar's coordinates to the
  // screen.
  EXPECT_EQ(where, bar->ClientToScreen(TPoint(dd->GetLeft(), dd->GetTop() + dd->GetHeight())));
  // With a click handler, the body clicks and the arrow opens the menu.
  dd->OnClick = [&](TObject*) { ++clicks; };
  ClickOn(dd, -10);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(PendingMenuAnswers(), 0);
  // An empty answer chooses nothing. That it is used up, while the click count stays at 1, shows
  // that the arrow opened the menu without raising OnClick.
  PushMenuAnswer([](TPopupMenu*) {});
  ClickOn(dd, dd->GetWidth() / 2 - 3);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(PendingMenuAnswers(), 0);
  delete menu;
  // The button has to drop its pointer when the menu is freed, or the click below would reach a
  // deleted object.
  EXPECT_EQ(dd->GetDropdownMenu(), nullptr);
  ClickOn(dd, dd->GetWidth() / 2 - 3);  // no menu any more: nothing breaks
}

TEST_F(ToolBarScrollTest, ScrollBarStepsByMouseAndKeys) {
  auto* sb = new TScrollBar(form);
  sb->SetParent(form);
  sb->SetKind(sbVertical);
  sb->SetBounds(10, 10, 17, 200);
  sb->SetParams(0, 0, 1000);
  sb->SetSmallChange(10);
  sb->SetLargeChange(200);
  std::vector<int> changes;
  std::vector<TScrollCode> codes;
  sb->OnChange = [&](TObject*) { changes.push_back(sb->GetPosition()); };
  sb->OnScroll = [&](TObject*, TScrollCode c, int&) { codes.push_back(c); };
  HeadlessHost::RunUntilIdle();
  const int arrow = sb->ArrowSize();
  EXPECT_EQ(arrow, 17);
  // The arrows take 17 pixels at each end, so y = 195 is in the lower one, which covers 183 to
  // 200.
  HeadlessHost::Click(sb, 8, 200 - 5);  // lower arrow
  EXPECT_EQ(sb->GetPosition(), 10);
  HeadlessHost::Click(sb, 8, 150);  // track below the thumb
  // A click in the track moves by the large change: 10 + 200 = 210. The upper arrow then takes off
  // 10.
  EXPECT_EQ(sb->GetPosition(), 210);
  HeadlessHost::Click(sb, 8, 5);  // upper arrow
  EXPECT_EQ(sb->GetPosition(), 200);
  EXPECT_EQ(changes, (std::vector<int>{10, 210, 200}));
  EXPECT_EQ(codes, (std::vector<TScrollCode>{scLineDown, scPageDown, scLineUp}));
  // Held down, the arrow repeats after the first delay.
  HeadlessHost::MouseDown(sb, 8, 200 - 5);
  // The press itself steps from 200 to 210. The first wait gets past the initial delay and the
  // second allows a further repeat, so at least 230 is reached.
  HeadlessHost::AdvanceTime(600);
  HeadlessHost::AdvanceTime(60);
  HeadlessHost::MouseUp(sb, 8, 200 - 5);
  EXPECT_GE(sb->GetPosition(), 230);
  const int held = sb->GetPosition();
  HeadlessHost::AdvanceTime(600);
  EXPECT_EQ(sb->GetPosition(), held) << "the release ends the repeat";
  // The thumb follows a drag.
  TRect t = sb->ThumbRect();
  // The thumb is gripped 2 pixels below its top. For a thumb of height H the release is at 183 - H
  // + 2, which puts its top at 183 - H and its bottom against the lower arrow: the maximum.
  HeadlessHost::Drag(sb, TPoint(8, t.Top + 2), TPoint(8, 200 - arrow - (t.Height() - 2)));
  EXPECT_EQ(sb->GetPosition(), 1000);
  // Keys while it has the focus.
  sb->SetFocus();
  HeadlessHost::KeyPress(VK_HOME);
  EXPECT_EQ(sb->GetPosition(), 0);
  HeadlessHost::KeyPress(VK_DOWN);
  HeadlessHost::KeyPress(VK_NEXT);
  // From 0, Down adds the small change of 10 and Page Down the large change of 200.
  EXPECT_EQ(sb->GetPosition(), 210);
  HeadlessHost::KeyPress(VK_LEFT);  // not its direction
  EXPECT_EQ(sb->GetPosition(), 210);
  HeadlessHost::KeyPress(VK_END);
  EXPECT_EQ(sb->GetPosition(), 1000);
  // Disabled, it ignores the mouse and the keys.
  sb->SetEnabled(false);
  HeadlessHost::Click(sb, 8, 5);
  HeadlessHost::KeyPress(VK_HOME);
  EXPECT_EQ(sb->GetPosition(), 1000);
}

TEST_F(ToolBarScrollTest, ScrollBarRangeRules) {
  auto* sb = new TScrollBar(form);
  sb->SetParent(form);
  int changes = 0;
  sb->OnChange = [&](TObject*) { ++changes; };
  sb->SetPosition(500);
  EXPECT_EQ(sb->GetPosition(), 100) << "pulled back into the range";
  sb->SetMax(40);
  EXPECT_EQ(sb->GetPosition(), 40);
  // A maximum below the minimum is refused before anything is stored, so the old range and
  // position stay.
  EXPECT_THROW(sb->SetParams(0, 10, 5), EScrollBarRange);
  EXPECT_EQ(sb->GetMin(), 0);
  EXPECT_EQ(sb->GetMax(), 40);
  sb->SetMax(0);
  EXPECT_EQ(sb->GetPosition(), 0);
  // One event each for the moves to 100, 40 and 0. A position pulled along by SetMax counts as a
  // change; the rejected SetParams does not.
  EXPECT_EQ(changes, 3);
  sb->SetPosition(0);
  EXPECT_EQ(changes, 3) << "no change, no event";
  sb->SetSmallChange(0);
  // A step of zero would leave the arrows without effect, so it is raised to 1.
  EXPECT_EQ(sb->GetSmallChange(), 1);
  // A handler that frees the bar ends the step cleanly.
  sb->SetMax(100);
  // The handler destroys the bar and with it the OnChange that is running, so nothing may touch
  // the bar after the delete, neither here nor in the code that raised the event.
  sb->OnChange = [&](TObject*) { delete sb; };
  HeadlessHost::RunUntilIdle();
  // The bar is horizontal at its default width of 121, so x = 116 hits the right arrow.
  HeadlessHost::Click(sb, 121 - 5, 8);
  EXPECT_EQ(form->GetControlCount(), 0);
}

TEST_F(ToolBarScrollTest, ScrollBoxScrollsChildrenThatReachPastIt) {
  auto* box = new TScrollBox(form);
  box->SetParent(form);
  box->SetBounds(0, 0, 200, 150);
  auto* child = new TEdit(form);
  child->SetParent(box);
  child->SetBounds(10, 400, 100, 20);
  HeadlessHost::RunUntilIdle();
  // The child ends at y = 420, past the box's 150, but at x = 110 it stays within the 200 width,
  // so only the vertical bar appears.
  EXPECT_TRUE(IsScrollBarShown(box->GetHandle(), SB_VERT));
  EXPECT_FALSE(IsScrollBarShown(box->GetHandle(), SB_HORZ));
  box->Perform(WM_VSCROLL, SB_BOTTOM, 0);
  // Scrolling moves the child's own Top. At the bottom its lower edge meets the client area's
  // lower edge, and at the top it is back at 400.
  EXPECT_EQ(child->GetTop() + child->GetHeight(), box->GetClientHeight());
  box->Perform(WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(child->GetTop(), 400);
  box->ScrollInView(child);
  EXPECT_EQ(child->GetTop() + child->GetHeight(), box->GetClientHeight());
  box->SetAutoScroll(false);
  // Turning automatic scrolling off also undoes the scroll offset, so the child returns to its
  // unscrolled place.
  EXPECT_EQ(child->GetTop(), 400);
  EXPECT_FALSE(IsScrollBarShown(box->GetHandle(), SB_VERT));
  // An aligned child fills the box and never scrolls it.
  child->SetAlign(alClient);
  box->SetAutoScroll(true);
  EXPECT_EQ(child->GetBoundsRect(), box->GetClientRect());
  EXPECT_FALSE(IsScrollBarShown(box->GetHandle(), SB_VERT));
}

// The form sees the wheel first; what it leaves goes to the focused control
// and climbs to its parents, the form not being asked twice.
TEST_F(ToolBarScrollTest, WheelIsOfferedToTheFormFirst) {
  auto* box = new TScrollBox(form);
  box->SetParent(form);
  box->SetBounds(0, 0, 200, 150);
  auto* edit = new TEdit(form);
  edit->SetParent(box);
  edit->SetBounds(5, 5, 100, 20);
  HeadlessHost::RunUntilIdle();
  edit->SetFocus();
  std::vector<std::string> order;
  // The form's handler captures this by reference, so changing it later makes the same handler
  // pass the wheel on.
  bool formHandles = true;
  form->OnMouseWheel = [&](TObject* s, TShiftState, int, TPoint, bool& handled) {
    EXPECT_EQ(s, form);
    order.push_back("form");
    handled = formHandles;
  };
  // This handler and the box's leave the handled flag alone, so the wheel keeps climbing from the
  // edit to its parent.
  edit->OnMouseWheel = [&](TObject*, TShiftState, int, TPoint, bool&) { order.push_back("edit"); };
  box->OnMouseWheel = [&](TObject*, TShiftState, int, TPoint, bool&) { order.push_back("box"); };
  HeadlessHost::Wheel(edit, 5, 5, -1);
  EXPECT_EQ(order, (std::vector<std::string>{"form"}));
  order.clear();
  formHandles = false;
  HeadlessHost::Wheel(edit, 5, 5, -1);
  EXPECT_EQ(order, (std::vector<std::string>{"form", "edit", "box"}));
  // A form handler that frees the focused control ends the message there.
  order.clear();
  form->OnMouseWheel = [&](TObject*, TShiftState, int, TPoint, bool&) {
    order.push_back("form");
    delete edit;
  };
  // The edit has the focus and would be next in line. As the form's handler has just freed it, the
  // message must stop there, reaching neither the edit nor the box.
  HeadlessHost::Wheel(form, 5, 5, -1);
  EXPECT_EQ(order, (std::vector<std::string>{"form"}));
}

}  // namespace
