// The "BUTTON" class and the framework's buttons, check boxes, radio
// buttons, group boxes, labels and speed buttons.
#include <gtest/gtest.h>

#include <vector>

#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/Buttons.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/Forms.h"

using namespace plat;

namespace {

// Each test gets a freshly reset window system, the standard classes and one visible form.
// Controls are created with the form as owner, so a test doesn't free them itself.
class ButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    RegisterStandardClasses();
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 400, 300);
    form->Show();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    // Deleting the form first takes its controls and their windows down while the window system
    // still stands. The idle run then handles what that left queued, before the reset.
    delete form;
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
  }
  TForm* form = nullptr;
};

TEST_F(ButtonsTest, SystemButtonsByStyle) {
  std::vector<std::pair<HWND, WORD>> clicks;
  HWND host = CreateWindowExW(0, u"Host", u"", WS_VISIBLE | WS_POPUP, 0, 0, 300, 200, nullptr,
                              [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                // In WM_COMMAND a control passes its own handle in lParam and the
                                // notification code in the high word of wParam, so each entry
                                // tells who reported and what.
                                if (m == WM_COMMAND) clicks.push_back({reinterpret_cast<HWND>(l), HIWORD(w)});
                                return DefWindowProc(h, m, w, l);
                              });
  // The y values passed in are 30 apart and the windows 20 high, so no two of them overlap.
  auto make = [&](DWORD style, int y) {
    return CreateWindowExW(0, u"BUTTON", u"b", WS_CHILD | WS_VISIBLE | style, 10, y, 100, 20, host, nullptr);
  };
  HWND check = make(BS_AUTOCHECKBOX, 10);
  HWND three = make(BS_AUTO3STATE, 40);
  HWND r1 = make(BS_AUTORADIOBUTTON, 70);
  HWND r2 = make(BS_AUTORADIOBUTTON, 100);
  HWND push = make(BS_PUSHBUTTON, 130);
  HWND group = make(BS_GROUPBOX, 160);
  SendMessage(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessage(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  std::vector<LRESULT> states;
  // An automatic three-state box starts unchecked, and each click moves it one state on, so three
  // clicks bring it back to where it began.
  for (int i = 0; i < 3; ++i) {
    SendMessage(three, BM_CLICK, 0, 0);
    states.push_back(SendMessage(three, BM_GETCHECK, 0, 0));
  }
  EXPECT_EQ(states, (std::vector<LRESULT>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}));
  SendMessage(r1, BM_CLICK, 0, 0);
  // Neither radio button has WS_GROUP, so they are in one group and checking r2 has to clear r1.
  SendMessage(r2, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessage(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessage(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
  // A two-state check box takes no third state from BM_SETCHECK.
  SendMessage(check, BM_SETCHECK, BST_INDETERMINATE, 0);
  // The second click left the box unchecked, so finding it checked shows that the indeterminate
  // value is turned into checked and not ignored.
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  // The mouse: pushed while held inside, clicked only when let go inside.
  clicks.clear();
  SendMessage(push, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_TRUE(SendMessage(push, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // The button is 100 wide, so x = 200 lies outside it. Mouse capture is what would bring such a
  // move here, and the message is sent directly in its place.
  SendMessage(push, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 5));
  EXPECT_FALSE(SendMessage(push, BM_GETSTATE, 0, 0) & BST_PUSHED);
  SendMessage(push, WM_LBUTTONUP, 0, MAKELPARAM(200, 5));
  EXPECT_TRUE(clicks.empty());
  SendMessage(push, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessage(push, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  // This has to be an ASSERT, because the next check reads clicks[0] and must not run on an empty
  // vector.
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], std::make_pair(push, BN_CLICKED));
  // The space bar acts as a mouse press does: down pushes, up clicks. The pair adds one
  // notification to the one from the mouse.
  SendMessage(push, WM_KEYDOWN, VK_SPACE, 0);
  SendMessage(push, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(clicks.size(), 2u);
  // A group box lets hits pass through, so that it doesn't take the mouse from what lies within
  // its frame.
  EXPECT_EQ(SendMessage(group, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  EXPECT_EQ(SendMessage(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
}

TEST_F(ButtonsTest, ButtonClicksAndSetsTheModalResult) {
  auto* b = new TButton(form);
  b->SetParent(form);
  b->SetCaption(u"OK");
  b->SetBounds(10, 10, 75, 25);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  HeadlessHost::Click(b, 10, 10);
  EXPECT_EQ(clicks, 1);
  b->SetModalResult(mrOk);
  // This is click number two. It also copies the button's modal result to the form, which the
  // first click could not show as none was set.
  HeadlessHost::Click(b, 10, 10);
  EXPECT_EQ(form->GetModalResult(), mrOk);
  // Cleared so that the values checked later can't be left over from the click above.
  form->SetModalResult(mrNone);
  // Enter reaches the default button, Escape the cancel button.
  auto* cancel = new TButton(form);
  cancel->SetParent(form);
  cancel->SetTop(50);
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  edit->SetTop(100);
  b->SetDefault(true);
  EXPECT_EQ(GetWindowLong(b->GetHandle(), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  // With the focus in the edit, neither button gets the key as its own. Enter and Escape must find
  // their buttons through the form.
  edit->SetFocus();
  HeadlessHost::KeyPress(VK_RETURN);
  // Two mouse clicks and the one made by Enter.
  EXPECT_EQ(clicks, 3);
  HeadlessHost::KeyPress(VK_ESCAPE);
  EXPECT_EQ(form->GetModalResult(), mrCancel);
}

TEST_F(ButtonsTest, CheckBoxesAndRadioButtons) {
  auto* cb = new TCheckBox(form);
  cb->SetParent(form);
  cb->SetBounds(10, 10, 120, 17);
  int clicks = 0;
  cb->OnClick = [&](TObject*) { ++clicks; };
  HeadlessHost::Click(cb, 5, 8);
  EXPECT_TRUE(cb->GetChecked());
  EXPECT_EQ(SendMessage(cb->GetHandle(), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(clicks, 1);
  // With the third state allowed, the cycle runs checked, unchecked, grayed. The box is checked
  // here, so the next two clicks give unchecked and then grayed.
  cb->SetAllowGrayed(true);
  HeadlessHost::Click(cb, 5, 8);
  EXPECT_EQ(cb->GetState(), cbUnchecked);
  HeadlessHost::Click(cb, 5, 8);
  EXPECT_EQ(cb->GetState(), cbGrayed);
  EXPECT_EQ(SendMessage(cb->GetHandle(), BM_GETCHECK, 0, 0), BST_INDETERMINATE);
  cb->SetChecked(true);  // a change by code is a click too
  // Three mouse clicks, plus the change from grayed to checked made by code.
  EXPECT_EQ(clicks, 4);

  auto* r1 = new TRadioButton(form);
  r1->SetParent(form);
  r1->SetBounds(10, 40, 100, 17);
  auto* r2 = new TRadioButton(form);
  r2->SetParent(form);
  r2->SetBounds(10, 60, 100, 17);
  r1->SetChecked(true);
  HeadlessHost::Click(r2, 5, 8);
  EXPECT_TRUE(r2->GetChecked());
  EXPECT_FALSE(r1->GetChecked());
  EXPECT_EQ(SendMessage(r1->GetHandle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // A new window keeps the state.
  r2->SetAlignment(taLeftJustify);
  EXPECT_EQ(SendMessage(r2->GetHandle(), BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(ButtonsTest, GroupBoxHoldsItsChildrenBelowTheCaption) {
  auto* g = new TGroupBox(form);
  g->SetParent(form);
  g->SetBounds(10, 10, 200, 120);
  g->SetCaption(u"Group");
  auto* inner = new TEdit(form);
  inner->SetParent(g);
  inner->SetAlign(alClient);
  // The caption's height depends on the font, so only a lower bound is tested. The other sides
  // have a fixed 2 pixel frame: the bottom is 120 - 2 = 118.
  EXPECT_GT(inner->GetTop(), 5);
  EXPECT_EQ(inner->GetLeft(), 2);
  EXPECT_EQ(inner->GetTop() + inner->GetHeight(), 118);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(HeadlessHost::PixelAt(g, 2, 100) >= 0, true);
}

TEST_F(ButtonsTest, LabelSizesToItsTextAndDrawsIt) {
  auto* l = new TLabel(form);
  l->SetParent(form);
  // Far too small for the caption on purpose, so that the width and height checked below must come
  // from automatic sizing.
  l->SetBounds(100, 10, 10, 10);
  l->SetCaption(u"WWWW");
  int w = l->GetWidth();
  EXPECT_GT(w, 20);
  EXPECT_GT(l->GetHeight(), 8);
  l->SetAlignment(taRightJustify);
  l->SetCaption(u"WW");
  EXPECT_EQ(l->GetLeft() + l->GetWidth(), 100 + w);  // the right edge stays
  l->GetFont()->SetColor(clRed);
  l->SetTransparent(false);
  l->SetColor(clYellow);
  HeadlessHost::RunUntilIdle();
  bool red = false, yellow = false;
  for (int x = 0; x < l->GetWidth(); ++x)
    for (int y = 0; y < l->GetHeight(); ++y) {
      // The label draws on its parent and has no window of its own, so the pixels are read from
      // the form at the label's offset.
      long long p = HeadlessHost::PixelAt(form, l->GetLeft() + x, l->GetTop() + y);
      // Colours are stored with red in the lowest byte: 0x0000FF is red, and 0x00FFFF is red with
      // green, which is yellow.
      if (p == 0x0000FF) red = true;
      if (p == 0x00FFFF) yellow = true;
    }
  EXPECT_TRUE(red);
  EXPECT_TRUE(yellow);
  l->SetAutoSize(false);
  l->SetCaption(u"a much longer caption");
  // With automatic sizing off, the label keeps the width it had for "WW", however long the caption
  // gets.
  EXPECT_LT(l->GetWidth(), 60);
}

TEST_F(ButtonsTest, SpeedButtonsClickStayDownInGroupsAndTrackTheMouse) {
  std::vector<TSpeedButton*> bs;
  for (int i = 0; i < 3; ++i) {
    auto* b = new TSpeedButton(form);
    b->SetParent(form);
    // The left edges are 10, 40 and 70, so clicks on the form at x = 15 and x = 45 hit the first
    // and second button.
    b->SetBounds(10 + 30 * i, 10, 25, 25);
    bs.push_back(b);
  }
  int clicks = 0;
  bs[0]->OnClick = [&](TObject*) { ++clicks; };
  HeadlessHost::Click(form, 15, 15);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(bs[0]->GetDown());  // no group: comes up again
  for (auto* b : bs) b->SetGroupIndex(1);
  HeadlessHost::Click(form, 15, 15);
  EXPECT_TRUE(bs[0]->GetDown());
  HeadlessHost::Click(form, 45, 15);
  EXPECT_TRUE(bs[1]->GetDown());
  EXPECT_FALSE(bs[0]->GetDown());
  HeadlessHost::Click(form, 45, 15);  // the last one down of the group stays
  EXPECT_TRUE(bs[1]->GetDown());
  // Set on the whole group, this lets a click on the one button that is down bring it up again.
  for (auto* b : bs) b->SetAllowAllUp(true);
  HeadlessHost::Click(form, 45, 15);
  EXPECT_FALSE(bs[1]->GetDown());
  // A press outside and release outside is no click.
  clicks = 0;
  HeadlessHost::MouseDown(form, 15, 15);
  EXPECT_EQ(bs[0]->GetState(), bsDown);
  HeadlessHost::MouseMove(form, 200, 200);
  HeadlessHost::MouseUp(form, 200, 200);
  EXPECT_EQ(clicks, 0);
  bs[2]->SetFlat(true);
  // The notice is sent by hand, so the hover state is tested without moving the mouse.
  bs[2]->Perform(CM_MOUSEENTER, 0, 0);
  EXPECT_TRUE(bs[2]->GetMouseInControl());
  bs[2]->SetEnabled(false);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(bs[2]->GetState(), bsDisabled);
}

}  // namespace
