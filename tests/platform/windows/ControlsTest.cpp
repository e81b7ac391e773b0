// Controls, forms, the application loop and timers, driven headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"
#include "platform/windows/Menus.h"

using namespace plat;

namespace {

// A control that records what reaches it.
class Probe : public TCustomControl {
 public:
  // The tab stop lets a form focus the control when it is shown. Later checks count from this
  // position and size: a client width starts from 100, and a point on the form is 10 more than on
  // the control.
  explicit Probe(TComponent* owner) : TCustomControl(owner) {
    SetBounds(10, 10, 100, 80);
    SetTabStop(true);
  }
  int paints = 0;
  // Entries in order of arrival. Creating and showing the control also write here, so tests clear
  // the log just before the step they check.
  std::vector<std::string> log;
  // Read when the window is created, so a change takes effect on the first handle or after
  // RecreateWnd.
  DWORD extraStyle = 0;
  DWORD extraExStyle = 0;
  TColor fill = clWhite;

  using TWinControl::CreateParams;

 protected:
  // The inherited version fills the styles first, so the extra bits add to them and are not
  // overwritten.
  void CreateParams(TCreateParams& p) override {
    TCustomControl::CreateParams(p);
    p.Style |= extraStyle;
    p.ExStyle |= extraExStyle;
  }
  void Paint() override {
    ++paints;
    GetCanvas()->GetBrush()->SetColor(fill);
    GetCanvas()->FillRect(GetClientRect());
  }
  // The entry is written before the inherited call, which runs the event handler. A handler that
  // clears the key, moves the focus or opens a modal loop therefore cannot alter what is logged.
  void KeyDown(WORD& key, TShiftState shift) override {
    log.push_back("down " + std::to_string(key) + (shift.Contains(ssShift) ? " shift" : ""));
    TCustomControl::KeyDown(key, shift);
  }
  void KeyPress(WideChar& key) override {
    log.push_back("press " + std::to_string(static_cast<int>(key)));
    TCustomControl::KeyPress(key);
  }
  void KeyUp(WORD& key, TShiftState shift) override {
    log.push_back("up " + std::to_string(key));
    TCustomControl::KeyUp(key, shift);
  }
  // The double mark comes from ssDouble in the shift state, which tells the second press of a
  // double click from a separate press.
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    log.push_back("mdown " + std::to_string(x) + "," + std::to_string(y) + (s.Contains(ssDouble) ? " double" : ""));
    TCustomControl::MouseDown(b, s, x, y);
  }
  // Showing() is asked as the message arrives, so the entry gives the state the control has just
  // taken on.
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_SETFOCUS) log.push_back("setfocus");
    if (m.Msg == WM_KILLFOCUS) log.push_back("killfocus");
    if (m.Msg == CM_SHOWINGCHANGED) log.push_back(Showing() ? "showing" : "hidden");
    TCustomControl::Dispatch(m);
  }
};

// Gives each test a fresh headless window system and a form that is still hidden. A test adds its
// controls and shows the form when it needs windows, focus or painting.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Windows, recorded message boxes, the box handler and the terminated flag outlive a single
    // test, so they are reset before the form is made.
    HeadlessHost::Use();
    ResetWindowSystem();
    ClearMessageBoxCalls();
    SetMessageBoxHandler(nullptr);
    Application->ResetTerminated();
    form = new TForm(nullptr);
    form->SetBounds(100, 100, 300, 200);
  }
  // Deleting the form also frees the controls it owns. The loop then drains what is still queued,
  // while the window system those messages belong to exists, and the reset comes last.
  void TearDown() override {
    delete form;
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
  }
  TForm* form = nullptr;
};

TEST_F(ControlsTest, AControlGetsItsHandleOnFirstNeed) {
  auto* p = new Probe(form);
  p->SetParent(form);
  EXPECT_FALSE(p->HandleAllocated());
  EXPECT_FALSE(form->HandleAllocated()) << "a hidden form makes no windows";
  // Asking for the child's handle first creates the window of its parent, because a child window
  // needs one to be created in.
  HWND h = p->GetHandle();
  ASSERT_TRUE(IsWindow(h));
  EXPECT_TRUE(form->HandleAllocated()) << "the parent's window comes first";
  EXPECT_EQ(GetParent(h), form->GetHandle());
  EXPECT_FALSE(IsWindowVisible(h));
  form->Show();
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_TRUE(p->Showing());
  // Recreating keeps the object's state and gives a new window.
  p->SetText(u"文字");
  // A handle kept from before this call is dead afterwards, so code has to ask GetHandle again
  // instead of holding on to h.
  p->RecreateWnd();
  EXPECT_NE(p->GetHandle(), h);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(GetWindowTextW(p->GetHandle()), u"文字");
  EXPECT_TRUE(IsWindowVisible(p->GetHandle()));
}

TEST_F(ControlsTest, FreeingAWindowedChildTakesItOffItsParent) {
  form->Show();
  auto* p = new Probe(form);
  p->SetParent(form);
  auto* q = new Probe(form);
  q->SetParent(form);
  HWND h = p->GetHandle();
  // With the focus on p, the deletion also has to move the focus off a window that is being
  // destroyed.
  p->SetFocus();
  ASSERT_EQ(GetFocus(), h);
  delete p;
  EXPECT_FALSE(IsWindow(h));
  EXPECT_NE(GetFocus(), h);
  // The remaining child moves up to index 0; a stale entry for p would be used at the next paint.
  EXPECT_EQ(form->GetControlCount(), 1);
  EXPECT_EQ(form->GetControl(0), q);
  // The parent stays sound: it repaints and frees the remaining child.
  form->Invalidate();
  HeadlessHost::RunUntilIdle();
}

TEST_F(ControlsTest, AControlWithoutParentCannotMakeAWindow) {
  // No owner and no parent, so there is no window in which its own could be created.
  Probe p(nullptr);
  p.SetName(u"Lonely");
  try {
    p.HandleNeeded();
    FAIL() << "no exception";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), u"Control 'Lonely' has no parent window");
  }
  // Measuring still works without a window.
  p.extraStyle = WS_VSCROLL | WS_BORDER;
  // Worked out from the styles alone: 100 less a one-pixel border on both sides and a 17-pixel
  // scroll bar leaves 81.
  EXPECT_EQ(p.GetClientWidth(), 100 - 2 - 17);
}

TEST_F(ControlsTest, ShowingChangesReachChildren) {
  auto* p = new Probe(form);
  p->SetParent(form);
  form->Show();
  form->Hide();
  // The form is hidden at this point, so the control is not showing either and its own flag
  // changes nothing visible. Showing the form again then leaves it hidden, and neither step adds
  // an entry.
  p->SetVisible(false);
  form->Show();
  std::vector<std::string> showing;
  for (auto& e : p->log)
    if (e == "showing" || e == "hidden") showing.push_back(e);
  // One entry from the first Show and one from Hide; the later steps do not change the effective
  // state.
  EXPECT_EQ(showing, (std::vector<std::string>{"showing", "hidden"}));
  EXPECT_FALSE(p->Showing());
}

TEST_F(ControlsTest, ClientWidthShrinksWhenTheVerticalBarAppears) {
  auto* p = new Probe(form);
  p->extraStyle = WS_VSCROLL;
  p->SetParent(form);
  form->Show();
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  // With nothing to scroll the bar stays away although the style asks for it, so the client keeps
  // the full 100 pixels.
  si.nMax = 0;
  SetScrollInfo(p->GetHandle(), SB_VERT, &si, TRUE_);
  EXPECT_EQ(p->GetClientWidth(), 100);
  int resized = 0;
  // Attached after the first SetScrollInfo, so it counts what the appearing bar causes and nothing
  // earlier.
  p->OnResize = [&](TObject*) { ++resized; };
  si.nMax = 1000;
  si.nPage = 80;
  SetScrollInfo(p->GetHandle(), SB_VERT, &si, TRUE_);
  EXPECT_EQ(p->GetClientWidth(), 100 - GetSystemMetrics(SM_CXVSCROLL));
  // The outer width stays at 100. OnResize therefore follows the client area, not just the
  // control's bounds.
  EXPECT_EQ(p->GetWidth(), 100);
  EXPECT_EQ(resized, 1);
}

TEST_F(ControlsTest, SetRedrawOffSuppressesPainting) {
  auto* p = new Probe(form);
  p->SetParent(form);
  form->Show();
  HeadlessHost::RunUntilIdle();
  // Showing has already painted the control, so the checks compare with this count instead of
  // zero.
  int before = p->paints;
  EXPECT_GE(before, 1);
  p->Perform(WM_SETREDRAW, FALSE_, 0);
  p->Invalidate();
  // Invalidate leaves painting to the loop and Repaint asks for it at once; neither may get
  // through while redraw is off.
  p->Repaint();
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(p->paints, before);
  p->Perform(WM_SETREDRAW, TRUE_, 0);
  p->Invalidate();
  HeadlessHost::RunUntilIdle();
  // The requests refused earlier are not made up for: one Invalidate after redraw returns gives
  // one paint.
  EXPECT_EQ(p->paints, before + 1);
}

TEST_F(ControlsTest, PaintReachesThePixels) {
  auto* p = new Probe(form);
  p->fill = clRed;
  p->SetParent(form);
  form->Show();
  EXPECT_EQ(HeadlessHost::PixelAt(p, 5, 5), 0x0000FF);
  // clBtnFace names a system colour, so it has to be turned into RGB before it can be compared
  // with a pixel.
  EXPECT_EQ(HeadlessHost::PixelAt(form, 5, 5), ColorToRGB(clBtnFace) & 0xFFFFFF);
  p->fill = clBlue;
  p->Invalidate();
  // The loop is not run after Invalidate, so the pending paint has to be done by the time PixelAt
  // reads. Blue sits in the highest of the three bytes, red in the lowest.
  EXPECT_EQ(HeadlessHost::PixelAt(p, 50, 50), 0xFF0000);
}

TEST_F(ControlsTest, ModalLoopEndsWhenModalResultIsSet) {
  TForm dialog(nullptr);
  int shows = 0;
  dialog.OnShow = [&](TObject*) {
    ++shows;
    // Posted, not sent: the message waits in the queue until the modal loop takes it, so
    // ModalResult is set from inside the loop.
    PostMessage(dialog.GetHandle(), WM_USER + 5, 0, 0);
  };
  // The replacement handles one message and passes the others on; without that the dialog would
  // lose its normal window behaviour.
  auto old = dialog.WindowProc;
  dialog.WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_USER + 5) {
      EXPECT_TRUE(dialog.GetFormState().Contains(fsModal));
      dialog.SetModalResult(mrOk);
      return;
    }
    old(m);
  };
  form->Show();
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  EXPECT_EQ(shows, 1);
  EXPECT_FALSE(dialog.GetVisible());
  // The modal loop disables the other forms while it runs and has to undo that on the way out, or
  // the form would refuse input from here on.
  EXPECT_TRUE(IsWindowEnabled(form->GetHandle())) << "other forms are enabled again";
  EXPECT_FALSE(dialog.GetFormState().Contains(fsModal));
  // The dialog outlives `old`: its last messages go to its own procedure.
  dialog.WindowProc = old;
}

TEST_F(ControlsTest, ModalLoopRunsTimersAndRefusesToHangHeadless) {
  TForm dialog(nullptr);
  TTimer timer(&dialog);
  timer.SetInterval(500);
  int ticks = 0;
  timer.OnTimer = [&](TObject*) {
    // The result is set on the third tick, so the loop has to survive two ticks that do not end
    // it.
    if (++ticks == 3) dialog.SetModalResult(mrCancel);
  };
  UInt64 t0 = TestClock::Now();
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_EQ(ticks, 3);
  // Nothing else is queued, so the loop moves the test clock to the timer's next due time: three
  // ticks of 500 make exactly 1500.
  EXPECT_EQ(TestClock::Now() - t0, 1500u);
  timer.SetEnabled(false);
  // With the timer off nothing could end the loop. Headless, that raises an exception instead of
  // waiting for ever, and the dialog must still end up hidden.
  EXPECT_THROW(dialog.ShowModal(), EInvalidOperation);
  EXPECT_FALSE(dialog.GetVisible());
  // A close query that refuses keeps the loop going.
  timer.SetEnabled(true);
  ticks = 0;
  int queries = 0;
  // The first query gives 1 > 1, which refuses the close; the second gives 2 > 1, which allows it.
  dialog.OnCloseQuery = [&](TObject*, bool& can) { can = ++queries > 1; };
  // The timer keeps setting the result, so the tick after the refusal brings the second query.
  timer.OnTimer = [&](TObject*) { dialog.SetModalResult(mrOk); };
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  EXPECT_EQ(queries, 2);
}

// A key whose handler shows a modal form: the key's character, queued to
// the control that took the key before the loop began, reaches that
// control from inside the loop although its form is disabled (the
// disabling refuses the user's new input, not what is queued), and the
// control has the focus back once the modal form closed.
TEST_F(ControlsTest, ACharacterQueuedBeforeAModalLoopReachesItsControlInTheLoop) {
  auto* p = new Probe(form);
  p->SetParent(form);
  form->Show();
  p->SetFocus();
  HeadlessHost::RunUntilIdle();
  ASSERT_EQ(GetFocus(), p->GetHandle());
  p->log.clear();
  TForm dialog(nullptr);
  dialog.SetBounds(120, 120, 100, 60);
  bool pressedWhileDisabled = false;
  p->OnKeyPress = [&](TObject*, WideChar& key) {
    // The form is disabled just while the dialog is modal, so this condition tells a character
    // handled inside the loop from one that arrives after it.
    if (key == u'a' && !IsWindowEnabled(form->GetHandle())) pressedWhileDisabled = true;
  };
  p->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
    if (key != 'A') return;
    // The answer has to be in place before ShowModal, which does not return until the dialog
    // closes.
    PushModalAnswer([](TCustomForm* f) { f->SetModalResult(mrOk); });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
  };
  // Typing a small a arrives as key code 'A' in OnKeyDown and as character 97 in OnKeyPress.
  HeadlessHost::TypeText(u"a");
  EXPECT_TRUE(pressedWhileDisabled) << "the character came inside the loop, to the disabled form's control";
  EXPECT_EQ(std::count(p->log.begin(), p->log.end(), "press 97"), 1) << "once";
  EXPECT_EQ(GetFocus(), p->GetHandle());
  EXPECT_TRUE(IsWindowEnabled(form->GetHandle()));
}

// A modal form that answers caFree to its close goes on a later turn of the
// loop; a stay-on-top form stays in front of a form shown after it.
TEST_F(ControlsTest, ModalFormClosedWithCaFreeIsReleasedAndStayOnTopStaysInFront) {
  const int forms = Screen->GetFormCount();
  auto* dialog = new TForm(nullptr);
  // The dialog's pointer is useless once it has been freed, so the number of forms on the screen
  // tells whether it has gone.
  auto destroyed = [&] { return Screen->GetFormCount() == forms; };
  dialog->OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
  dialog->SetFormStyle(fsStayOnTop);
  dialog->SetBounds(10, 10, 200, 100);
  // GetHandle creates the window before ShowModal, which lets the message be queued now and
  // handled once the loop runs.
  PostMessage(dialog->GetHandle(), WM_USER, 0, 0);
  // The closure holds the earlier procedure itself, so it lives as long as WindowProc does. A
  // local variable would be gone by the time the dialog is freed on a later turn.
  dialog->WindowProc = [dialog, old = dialog->WindowProc](TMessage& m) {
    if (m.Msg == WM_USER) {
      EXPECT_TRUE(GetWindowLong(dialog->GetHandle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
      dialog->SetModalResult(mrOk);
      return;
    }
    old(m);
  };
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_FALSE(destroyed()) << "freed on a later turn, not inside its own loop";
  HeadlessHost::RunUntilIdle();
  EXPECT_TRUE(destroyed());
  // Style changes on a live window move it in the z-order.
  TForm front(nullptr), later(nullptr);
  front.SetBounds(0, 0, 100, 100), later.SetBounds(0, 0, 100, 100);
  front.Show();
  front.SetFormStyle(fsStayOnTop);
  later.Show();
  // Both forms cover this point and the other was shown last, so the stay-on-top style alone puts
  // front first.
  EXPECT_EQ(WindowFromPoint(TPoint(50, 50)), front.GetHandle());
  front.SetFormStyle(fsNormal);
  // Going back to fsNormal has to take the topmost bit off the live window too.
  EXPECT_FALSE(GetWindowLong(front.GetHandle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(ControlsTest, TimerFiresFromTheLoopOnlyAtItsTime) {
  TTimer timer(nullptr);
  timer.SetInterval(100);
  int ticks = 0;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  TestClock::Advance(99);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(ticks, 0);
  TestClock::Advance(1);
  // The due time has been reached, but moving the clock calls no handler by itself; the tick comes
  // when the loop runs.
  EXPECT_EQ(ticks, 0);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(ticks, 1);
  HeadlessHost::AdvanceTime(350);
  // The first tick came at 100, and the clock now stands at 450. The ticks due at 200, 300 and 400
  // have fired and the one at 500 has not, which makes four.
  EXPECT_EQ(ticks, 4);
  timer.SetEnabled(false);
  HeadlessHost::AdvanceTime(1000);
  EXPECT_EQ(ticks, 4);
}

TEST_F(ControlsTest, FocusMovesWithKillAndSetNamingEachOther) {
  auto* a = new Probe(form);
  a->SetParent(form);
  auto* b = new Probe(form);
  b->SetParent(form);
  // Probes start at the same place, so the second one is moved right, clear of the first, which
  // ends at 110.
  b->SetLeft(150);
  std::vector<std::string> order;
  a->OnExit = [&](TObject*) { order.push_back("exit a"); };
  b->OnEnter = [&](TObject*) { order.push_back("enter b"); };
  form->Show();
  EXPECT_TRUE(a->Focused()) << "the first tab stop gets the focus";
  EXPECT_EQ(form->GetActiveControl(), a);
  HWND got = nullptr, lost = nullptr;
  a->WindowProc = [&, old = a->WindowProc](TMessage& m) {
    // WM_KILLFOCUS carries the window that gains the focus and WM_SETFOCUS the one that loses it,
    // so the two handlers record each other's window.
    if (m.Msg == WM_KILLFOCUS) got = reinterpret_cast<HWND>(m.WParam);
    old(m);
  };
  b->WindowProc = [&, old = b->WindowProc](TMessage& m) {
    if (m.Msg == WM_SETFOCUS) lost = reinterpret_cast<HWND>(m.WParam);
    old(m);
  };
  a->log.clear();
  b->SetFocus();
  EXPECT_EQ(got, b->GetHandle());
  EXPECT_EQ(lost, a->GetHandle());
  EXPECT_EQ(a->log, (std::vector<std::string>{"killfocus"}));
  EXPECT_TRUE(b->Focused());
  EXPECT_EQ(form->GetActiveControl(), b);
  // The exit event of the old control runs before the enter event of the new one.
  EXPECT_EQ(order, (std::vector<std::string>{"exit a", "enter b"}));
  // Tab moves on, Shift+Tab back.
  HeadlessHost::KeyPress(VK_TAB);
  // There are two tab stops, so Tab from the last one wraps round to the first, and Shift+Tab from
  // the first wraps back to the last.
  EXPECT_TRUE(a->Focused());
  HeadlessHost::KeyPress(VK_TAB, {ssShift});
  EXPECT_TRUE(b->Focused());
  // A hidden control cannot take the focus; hiding the focused one moves it.
  b->Hide();
  EXPECT_FALSE(b->CanFocus());
  // Asking for the impossible raises an exception instead of being ignored, and the form stays the
  // active one.
  EXPECT_THROW(form->SetActiveControl(b), EInvalidOperation);
  EXPECT_EQ(Screen->GetActiveForm(), form);
}

TEST_F(ControlsTest, KeysArriveWithShiftStateAndCharacters) {
  auto* p = new Probe(form);
  p->SetParent(form);
  form->Show();
  WORD seenKey = 0;
  p->OnKeyDown = [&](TObject*, WORD& k, TShiftState) { seenKey = k; };
  p->log.clear();
  HeadlessHost::KeyPress('A', {ssShift});
  HeadlessHost::TypeText(u"中");
  std::vector<std::string> keys;
  // Shift is key 16 and logs its own down and up. Those entries are dropped, so the list holds
  // just what the two inputs themselves produce.
  for (auto& s : p->log)
    if (s.rfind("down 16", 0) != 0 && s.rfind("up 16", 0) != 0) keys.push_back(s);
  // With Shift the letter arrives as capital 65. The Chinese character has no key of its own, so
  // it comes as a single press with its code 20013 and no down or up.
  EXPECT_EQ(keys, (std::vector<std::string>{"down 65 shift", "press 65", "up 65", "press 20013"}));
  EXPECT_EQ(seenKey, 'A');
  // A handler that clears the key keeps it from the window.
  p->OnKeyPress = [](TObject*, WideChar& k) { k = 0; };
  HeadlessHost::KeyPress(VK_SPACE);
}

TEST_F(ControlsTest, DoubleClickAndClickEvents) {
  auto* p = new Probe(form);
  p->SetParent(form);
  form->Show();
  int clicks = 0, dbl = 0;
  p->OnClick = [&](TObject*) { ++clicks; };
  p->OnDblClick = [&](TObject*) { ++dbl; };
  p->log.clear();
  HeadlessHost::DoubleClick(p, 20, 30);
  EXPECT_EQ(dbl, 1);
  // A double click is press, release, double press, release: the first pair gives OnClick and the
  // second press gives OnDblClick in place of another click.
  EXPECT_EQ(clicks, 1) << "the first press-release is a click";
  std::vector<std::string> downs;
  for (auto& s : p->log)
    if (s.rfind("mdown", 0) == 0) downs.push_back(s);
  EXPECT_EQ(downs, (std::vector<std::string>{"mdown 20,30", "mdown 20,30 double"}));
  // Too slow for a double click.
  p->log.clear();
  HeadlessHost::Click(p, 20, 30);
  // 600 milliseconds is longer than the double-click time, so the next press counts as a first one
  // again.
  HeadlessHost::AdvanceTime(600);
  HeadlessHost::Click(p, 20, 30);
  EXPECT_EQ(dbl, 1);
  // Without csDoubleClicks a double click is a second press.
  p->ControlStyle().Exclude(csDoubleClicks);
  // Keeps the first press of the next pair from joining the click just made.
  HeadlessHost::AdvanceTime(1000);
  HeadlessHost::DoubleClick(p, 20, 30);
  EXPECT_EQ(dbl, 1);
  // One from the double click, two from the slow clicks, and two from the last pair, whose second
  // press now counts as an ordinary one.
  EXPECT_EQ(clicks, 5);
  // A press or a drag of the helpers after a click at the same point is a
  // press of its own, never the second half of a double click.
  p->ControlStyle().Include(csDoubleClicks);
  HeadlessHost::AdvanceTime(1000);
  HeadlessHost::Click(p, 20, 30);
  HeadlessHost::MouseDown(p, 20, 30);
  HeadlessHost::MouseUp(p, 20, 30);
  HeadlessHost::Click(p, 20, 30);
  HeadlessHost::Drag(p, TPoint(20, 30), TPoint(25, 35));
  EXPECT_EQ(dbl, 1);
}

TEST_F(ControlsTest, MouseCaptureFollowsThePressedControl) {
  auto* p = new Probe(form);
  p->SetParent(form);
  form->Show();
  std::vector<TPoint> moves;
  p->OnMouseMove = [&](TObject*, TShiftState s, int x, int y) {
    // Moves without the left button are left out, so the list holds just the captured drag.
    if (s.Contains(ssLeft)) moves.push_back(TPoint(x, y));
  };
  HeadlessHost::MouseDown(p, 10, 10);
  EXPECT_TRUE(p->GetMouseCapture());
  HeadlessHost::MouseMove(form, 250, 150);  // outside the control: still ours
  // The release happens over the form but still goes to the control holding the capture, and ends
  // that capture.
  HeadlessHost::MouseUp(form, 250, 150);
  EXPECT_FALSE(p->GetMouseCapture());
  ASSERT_FALSE(moves.empty());
  // The position was given on the form, while the handler receives it relative to the control at
  // (10, 10): 240, 140, which lies outside its 100 by 80 area.
  EXPECT_EQ(moves.back(), TPoint(250 - 10, 150 - 10));
}

TEST_F(ControlsTest, MessageBoxAnsweredByATest) {
  // Queued before the box is opened, because the call returns with its answer at once and no user
  // is there to give one.
  PushMessageBoxAnswer(IDYES);
  EXPECT_EQ(Application->MessageBox(u"删除这一行?", u"提示", MB_YESNO | MB_ICONQUESTION), IDYES);
  // The handler chooses by the text of the box, which suits code that asks several questions; this
  // box gets IDNO.
  SetMessageBoxHandler([](const UnicodeString& text, const UnicodeString&, UINT) {
    return text == u"再来" ? IDNO : IDYES;
  });
  EXPECT_EQ(MessageBox(nullptr, u"再来", u"提示", MB_YESNO), IDNO);
  // Both ways of opening a box, through Application and directly, and both ways of answering end
  // up in the same record.
  ASSERT_EQ(MessageBoxCalls().size(), 2u);
  EXPECT_EQ(MessageBoxCalls()[0].text, u"删除这一行?");
  EXPECT_EQ(MessageBoxCalls()[0].answer, IDYES);
}

TEST_F(ControlsTest, ExceptionsInHandlersBecomeMessageBoxes) {
  auto* p = new Probe(form);
  p->SetParent(form);
  form->Show();
  p->OnClick = [](TObject*) { throw EConvertError(u"'x' is not a valid integer value"); };
  HeadlessHost::Click(p, 5, 5);
  ASSERT_EQ(MessageBoxCalls().size(), 1u);
  // The exception's text has no closing full stop; the box adds one.
  EXPECT_EQ(MessageBoxCalls()[0].text, u"'x' is not a valid integer value.");
  // The flags also hold button choices, so the icon bits are masked out before comparing.
  EXPECT_EQ(MessageBoxCalls()[0].flags & MB_ICONMASK, MB_ICONSTOP);
}

TEST_F(ControlsTest, ScreenCursorsAndTheCursorOfAControl) {
  HCURSOR old = Screen->GetCursors(crCross);
  ASSERT_NE(old, nullptr);
  HCURSOR mine = CreateNamedCursor(IDC_CROSS, u"CROSS");
  Screen->SetCursors(crCross, mine);
  EXPECT_EQ(Screen->GetCursors(crCross), mine);
  // A number with no cursor of its own gives the default cursor, not null.
  EXPECT_EQ(Screen->GetCursors(12345), Screen->GetCursors(crDefault));
  auto* p = new Probe(form);
  p->SetParent(form);
  p->SetCursor(crCross);
  form->Show();
  HeadlessHost::MouseMove(p, 5, 5);
  // The control's cursor number is looked up in the screen's table, so the replaced entry shows as
  // soon as the pointer is over the control.
  EXPECT_EQ(GetCursor(), mine);
  HeadlessHost::MouseMove(form, 250, 150);
  EXPECT_EQ(GetCursorShape(GetCursor()), IDC_ARROW);
  Screen->SetCursor(crHourGlass);
  // The screen cursor takes effect at once, without waiting for the mouse to move.
  EXPECT_EQ(GetCursorShape(GetCursor()), IDC_WAIT);
  // Screen is shared between tests, so an hourglass left on would show in the next one.
  Screen->SetCursor(crDefault);
}

TEST_F(ControlsTest, FontAndColourFollowTheParent) {
  auto* p = new Probe(form);
  p->SetParent(form);
  form->GetFont()->SetName(u"Tahoma");
  EXPECT_EQ(p->GetFont()->GetName(), u"Tahoma");
  p->GetFont()->SetSize(14);
  // Changing the control's own font ends the following. The change to Arial therefore stays with
  // the form, and the control keeps the Tahoma it had taken over.
  EXPECT_FALSE(p->GetParentFont());
  form->GetFont()->SetName(u"Arial");
  EXPECT_EQ(p->GetFont()->GetName(), u"Tahoma");
  form->SetColor(clYellow);
  EXPECT_EQ(p->GetColor(), clYellow);
}

TEST_F(ControlsTest, WheelGoesToTheFocusedControl) {
  auto* p = new Probe(form);
  p->SetParent(form);
  form->Show();
  int delta = 0;
  p->OnMouseWheel = [&](TObject*, TShiftState, int d, TPoint, bool& handled) {
    delta += d;
    // Marking the event as handled stops the wheel message from being passed on.
    handled = true;
  };
  HeadlessHost::Wheel(p, 5, 5, -2);
  // Two notches down at 120 units a notch.
  EXPECT_EQ(delta, -240);
}

// A handler may free its control during any mouse event: the rest of the
// message's handling must not touch it. Windowed and graphic controls, each
// button and each event, driven by real mouse input.
TEST_F(ControlsTest, AControlFreedByItsOwnMouseHandlerIsNotTouchedAfterwards) {
  enum Event { Down, Up, ClickEv, Dbl, RightDown, RightUp, MiddleDown, Move, WheelEv };
  struct Case {
    const char* name;
    Event event;
  };
  const Case cases[] = {{"left down", Down},       {"left up", Up},           {"click", ClickEv},
                        {"double click", Dbl},     {"right down", RightDown}, {"right up", RightUp},
                        {"middle down", MiddleDown}, {"move", Move},          {"wheel", WheelEv}};
  form->Show();
  // Nine events on a windowed control and eight on a graphic one, each with a new victim that its
  // own handler frees.
  for (bool windowed : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (windowed ? " windowed" : " graphic"));
      if (!windowed && c.event == WheelEv) continue;  // the wheel goes to windowed controls
      TControl* victim = nullptr;
      if (windowed) {
        auto* p = new Probe(form);
        p->SetParent(form);
        victim = p;
      } else {
        // TShape has no window of its own, so its mouse events come through the form, which must
        // not touch the shape once its handler has run.
        auto* sh = new TShape(form);
        sh->SetBounds(10, 10, 100, 80);
        sh->SetParent(form);
        victim = sh;
      }
      bool freed = false;
      // Taken while the control lives and readable after it has gone, which the deleted pointer is
      // not.
      auto token = victim->AliveToken();
      // A local of the loop body, so it survives the deletion of the handler that is calling it.
      // The flag keeps a second event from deleting the control twice.
      auto release = [&] {
        if (freed) return;
        freed = true;
        delete victim;
      };
      switch (c.event) {
        case Down: victim->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { release(); }; break;
        case Up: victim->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { release(); }; break;
        case ClickEv: victim->OnClick = [&](TObject*) { release(); }; break;
        case Dbl: victim->OnDblClick = [&](TObject*) { release(); }; break;
        case RightDown:
        case MiddleDown:
          victim->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int, int) {
            // Serves the right and the middle button, and ignores a left press so that the case
            // proves what it names.
            if (b != mbLeft) release();
          };
          break;
        case RightUp:
          victim->OnMouseUp = [&](TObject*, TMouseButton b, TShiftState, int, int) {
            if (b == mbRight) release();
          };
          break;
        case Move: victim->OnMouseMove = [&](TObject*, TShiftState, int, int) { release(); }; break;
        case WheelEv:
          victim->OnMouseWheel = [&](TObject*, TShiftState, int, TPoint, bool&) { release(); };
          // The wheel goes to the focused control. The cast holds because graphic controls skipped
          // this case above.
          static_cast<TWinControl*>(victim)->SetFocus();
          break;
      }
      switch (c.event) {
        // Points are given on the form, so the host has to find the victim itself; (30, 30) and
        // (35, 35) lie well inside its 10 to 110 by 10 to 90.
        case Dbl: HeadlessHost::DoubleClick(form, 30, 30); break;
        case RightDown:
        case RightUp: HeadlessHost::Click(form, 30, 30, mbRight); break;
        case MiddleDown: HeadlessHost::Click(form, 30, 30, mbMiddle); break;
        case Move: HeadlessHost::MouseMove(form, 35, 35); break;
        case WheelEv: HeadlessHost::Wheel(form, 30, 30, -1); break;
        default: HeadlessHost::Click(form, 30, 30); break;
      }
      EXPECT_TRUE(freed);
      EXPECT_FALSE(*token);
      EXPECT_EQ(form->GetControlCount(), 0);
      // A press captures the mouse; a capture that outlived its control would swallow the form's
      // next input.
      EXPECT_EQ(GetCapture(), nullptr);
      // The form goes on taking input.
      HeadlessHost::Click(form, 30, 30);
      // Well past the double-click time, so the clicks of one case cannot run into the next.
      HeadlessHost::AdvanceTime(1000);
    }
  }
}

// A control's PopupMenu opens on the right button (at the pointer), on
// Shift+F10 and on the menu key (at its top-left); a graphic control's own
// menu opens over its parent; a child without a menu hands the request to
// its parent's.
TEST_F(ControlsTest, ThePopupMenuOpensOnTheRightButtonShiftF10AndTheMenuKey) {
  auto* p = new Probe(form);
  p->SetParent(form);
  auto* sh = new TShape(form);
  sh->SetBounds(150, 10, 60, 40);
  sh->SetParent(form);
  // Has no menu of its own, for the case where the request moves up to the parent.
  auto* plain = new Probe(form);
  plain->SetBounds(10, 100, 60, 40);
  plain->SetParent(form);
  TPopupMenu menu(nullptr), shapeMenu(nullptr), formMenu(nullptr);
  for (TPopupMenu* m : {&menu, &shapeMenu, &formMenu}) {
    auto* item = new TMenuItem(m);
    item->SetCaption(u"Item");
    m->GetItems()->Add(item);
  }
  p->SetPopupMenu(&menu);
  sh->SetPopupMenu(&shapeMenu);
  form->SetPopupMenu(&formMenu);
  form->Show();
  int popups = 0;
  menu.OnPopup = [&](TObject*) { ++popups; };
  // Closes whatever is open and lets the loop finish, so an open menu found by the next check
  // comes from the next input.
  auto closeAll = [&] {
    for (TPopupMenu* m : {&menu, &shapeMenu, &formMenu}) m->CloseMenu();
    HeadlessHost::RunUntilIdle();
  };
  HeadlessHost::Click(p, 20, 30, mbRight);
  ASSERT_TRUE(menu.IsOpen());
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(menu.GetPopupComponent(), p);
  // The popup point is in screen coordinates, so the click position has to be converted before
  // comparing.
  EXPECT_EQ(menu.GetPopupPoint(), p->ClientToScreen(TPoint(20, 30)));
  closeAll();
  p->SetFocus();
  HeadlessHost::KeyPress(VK_F10, TShiftState{ssShift});
  ASSERT_TRUE(menu.IsOpen()) << "Shift+F10";
  // A key has no pointer position, so the menu opens at the control's top-left corner.
  EXPECT_EQ(menu.GetPopupPoint(), p->ClientToScreen(TPoint(0, 0)));
  closeAll();
  HeadlessHost::KeyPress(VK_APPS);
  EXPECT_TRUE(menu.IsOpen()) << "the menu key";
  closeAll();
  EXPECT_EQ(popups, 3);
  // Clicked through the form, at a point inside the shape's 150 to 210 by 10 to 50.
  HeadlessHost::Click(form, 160, 20, mbRight);
  EXPECT_TRUE(shapeMenu.IsOpen()) << "a graphic control's own menu";
  EXPECT_FALSE(formMenu.IsOpen());
  EXPECT_EQ(shapeMenu.GetPopupComponent(), sh);
  closeAll();
  HeadlessHost::Click(plain, 5, 5, mbRight);
  EXPECT_TRUE(formMenu.IsOpen()) << "a child without a menu hands it to its parent";
  // The popup component is the control whose menu opened, not the child that was clicked.
  EXPECT_EQ(formMenu.GetPopupComponent(), form);
  closeAll();
  // Without AutoPopup nothing opens.
  menu.SetAutoPopup(false);
  // Both are turned off, so neither the control's own menu nor its parent's can answer the click.
  formMenu.SetAutoPopup(false);
  HeadlessHost::Click(p, 20, 30, mbRight);
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_FALSE(formMenu.IsOpen());
  // The menus are locals and go at the end of the test, while the form lives until TearDown, so
  // the controls let go of them here.
  p->SetPopupMenu(nullptr);
  sh->SetPopupMenu(nullptr);
  form->SetPopupMenu(nullptr);
}

// What a control whose handler calls the inherited WM_WINDOWPOSCHANGED
// handling first and then places things by its client size sees.
class PosProbe : public Probe {
 public:
  using Probe::Probe;
  // Each entry packs two readings: the number of WM_SIZE messages so far times 10000, plus the
  // client width. One resize and a width of 133 give 10133.
  std::vector<int> clientWidthAfterInherited;
  int sizes = 0;

 protected:
  void Dispatch(TMessage& m) override {
    // WM_SIZE is counted as it comes in, even when it is nested in the inherited call below for
    // another message. The reading for WM_WINDOWPOSCHANGED is taken after that call, so it shows
    // whether the nested resize had already run.
    if (m.Msg == WM_SIZE) ++sizes;
    Probe::Dispatch(m);
    if (m.Msg == WM_WINDOWPOSCHANGED) clientWidthAfterInherited.push_back(sizes * 10000 + GetClientWidth());
  }
};

TEST_F(ControlsTest, InheritedPositionHandlingHasDoneTheResize) {
  auto* p = new PosProbe(form);
  p->extraStyle = WS_VSCROLL;
  p->SetParent(form);
  form->Show();
  // Creating and showing the window record positions and sizes too, so both counters start over
  // here.
  p->clientWidthAfterInherited.clear();
  p->sizes = 0;
  // Sizing: WM_SIZE runs inside the inherited handling, so the handler sees
  // the new client width with the resize already handled.
  p->SetBounds(10, 10, 150, 80);
  ASSERT_EQ(p->clientWidthAfterInherited.size(), 1u);
  EXPECT_EQ(p->clientWidthAfterInherited[0], 1 * 10000 + 150 - GetSystemMetrics(SM_CXVSCROLL));
  // Moving only: no WM_SIZE.
  p->SetBounds(20, 20, 150, 80);
  ASSERT_EQ(p->clientWidthAfterInherited.size(), 2u);
  // Dividing drops the width and leaves the count, which is still 1 after a plain move.
  EXPECT_EQ(p->clientWidthAfterInherited[1] / 10000, 1);
  EXPECT_EQ(p->GetLeft(), 20);
  // A scroll bar losing its range changes the frame: the same path.
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  si.nMax = 0;
  SetScrollInfo(p->GetHandle(), SB_VERT, &si, TRUE_);
  ASSERT_EQ(p->clientWidthAfterInherited.size(), 3u);
  // The bar has gone, so the client is the full 150 wide, and the frame change brought the second
  // WM_SIZE: 20150.
  EXPECT_EQ(p->clientWidthAfterInherited[2], 2 * 10000 + 150);
}

// The border a windowed control asks for the way a framed, scrolling control
// does: a client edge with new-style controls and Ctl3D, else a plain border.
class FramedProbe : public Probe {
 public:
  using Probe::Probe;
  int ctl3dChanges = 0;

 protected:
  void CreateParams(TCreateParams& p) override {
    Probe::CreateParams(p);
    // The plain border is taken off first, so the choice below leaves one kind of border and never
    // both.
    p.Style &= ~WS_BORDER;
    if (NewStyleControls && GetCtl3D())
      p.ExStyle |= WS_EX_CLIENTEDGE;
    else
      p.Style |= WS_BORDER;
  }
  // The inherited handling comes first. The window is then rebuilt, because CreateParams reads
  // Ctl3D just while a window is being made.
  void Dispatch(TMessage& m) override {
    Probe::Dispatch(m);
    if (m.Msg == CM_CTL3DCHANGED) {
      ++ctl3dChanges;
      RecreateWnd();
    }
  }
};

TEST_F(ControlsTest, Ctl3DFollowsTheParentAndChoosesTheBorder) {
  auto* holder = new Probe(form);
  holder->SetParent(form);
  auto* p = new FramedProbe(form);
  EXPECT_TRUE(p->GetParentCtl3D());
  holder->SetCtl3D(false);
  p->SetParent(holder);  // inserting takes the parent's Ctl3D
  EXPECT_FALSE(p->GetCtl3D());
  EXPECT_TRUE(p->GetParentCtl3D());
  form->Show();
  // A plain border takes one pixel on each side, a client edge two, hence 98 here and 96 after the
  // switch.
  EXPECT_EQ(p->GetClientWidth(), 100 - 2) << "plain border";
  holder->SetCtl3D(true);  // followed, and the window is rebuilt with the new style
  EXPECT_TRUE(p->GetCtl3D());
  // Once when SetParent took over the holder's false, and once when the holder turned true.
  EXPECT_EQ(p->ctl3dChanges, 2);
  EXPECT_EQ(p->GetClientWidth(), 100 - 4) << "client edge";
  EXPECT_NE(GetWindowLong(p->GetHandle(), GWL_EXSTYLE) & static_cast<LONG>(WS_EX_CLIENTEDGE), 0);
  // The flag is global, so it is set back right after the check; until then every rebuilt window
  // sees it.
  NewStyleControls = false;
  p->RecreateWnd();
  EXPECT_EQ(p->GetClientWidth(), 100 - 2);
  NewStyleControls = true;
  // A control's own setting ends the following.
  p->SetCtl3D(false);
  EXPECT_FALSE(p->GetParentCtl3D());
  // The holder goes off and on again and ends at true, while the control stays at its own false.
  holder->SetCtl3D(false);
  holder->SetCtl3D(true);
  EXPECT_FALSE(p->GetCtl3D());
  p->SetParentCtl3D(true);
  // Following again takes the parent's present value at once, without waiting for its next change.
  EXPECT_TRUE(p->GetCtl3D());
  // A value handed along with the notification wins over the parent's.
  p->Perform(CM_PARENTCTL3DCHANGED, 1, 0);
  // The 1 says that the second parameter carries the value, here 0 for false, although the holder
  // itself is at true.
  EXPECT_FALSE(p->GetCtl3D());
  TFont f;
  f.SetName(u"Courier New");
  p->Perform(CM_PARENTFONTCHANGED, 1, reinterpret_cast<LPARAM>(&f));
  EXPECT_EQ(p->GetFont()->GetName(), u"Courier New");
  // Taking a font this way does not count as the control's own choice, so it goes on following its
  // parent.
  EXPECT_TRUE(p->GetParentFont());
}

TEST_F(ControlsTest, AScreenCursorItsMakerDestroyedFallsBackToTheStandardOne) {
  // The system's shared cursor, which no one who borrows it may destroy; the named ones made below
  // belong to their makers.
  HCURSOR stock = LoadCursor(nullptr, IDC_CROSS);
  Screen->SetCursors(crCross, stock);
  ASSERT_EQ(Screen->GetCursors(crCross), stock);
  // Two controls in turn install their own cross cursor in the process-wide
  // slot and destroy it when they go.
  HCURSOR a = CreateNamedCursor(IDC_CROSS, u"CROSS");
  Screen->SetCursors(crCross, a);
  HCURSOR b = CreateNamedCursor(IDC_CROSS, u"CROSS");
  Screen->SetCursors(crCross, b);
  EXPECT_EQ(GetCursorShape(a), 0) << "the screen frees the cursor it replaces";
  EXPECT_EQ(Screen->GetCursors(crCross), b);
  DestroyCursor(a);
  // The slot still holds b when b is destroyed, so the screen is left with a dead handle.
  DestroyCursor(b);
  // The lookup has to notice the dead handle and give a standard cross instead of handing it out.
  HCURSOR now = Screen->GetCursors(crCross);
  EXPECT_NE(now, b);
  EXPECT_EQ(GetCursorShape(now), IDC_CROSS);
  auto* p = new Probe(form);
  p->SetParent(form);
  p->SetCursor(crCross);
  form->Show();
  HeadlessHost::MouseMove(p, 5, 5);
  EXPECT_EQ(GetCursorShape(GetCursor()), IDC_CROSS);
  // Replacing the standard cursor does not destroy it.
  HCURSOR c = CreateNamedCursor(IDC_CROSS, u"CROSS");
  Screen->SetCursors(crCross, c);
  // Unlike the named cursor replaced earlier, the shared one keeps its shape after being replaced.
  EXPECT_EQ(GetCursorShape(stock), IDC_CROSS);
  // The slot is process-wide, so the shared cursor goes back in for the tests that follow.
  Screen->SetCursors(crCross, stock);
  EXPECT_EQ(Screen->GetCursors(crCross), stock);
}

TEST_F(ControlsTest, TheControlCursorAppliesOnlyToItsOwnClientArea) {
  auto* p = new Probe(form);
  p->extraStyle = WS_VSCROLL;
  p->SetParent(form);
  p->SetCursor(crCross);
  form->Show();
  HWND h = p->GetHandle();
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  // Each row gives the hit area, the screen cursor in force, and the expected result and shape. A
  // result of 1 means the control set the cursor itself; 0 leaves it to the default handling,
  // which gives the arrow over a scroll bar even while a screen cursor is set.
  struct Case {
    const char* what;
    SHORT hit;
    TCursor screen;
    LRESULT result;
    int shape;
  } cases[] = {
      {"client", static_cast<SHORT>(HTCLIENT), crDefault, 1, IDC_CROSS},
      {"scroll bar: the default handling's arrow", static_cast<SHORT>(HTVSCROLL), crDefault, 0, IDC_ARROW},
      {"screen cursor over the client", static_cast<SHORT>(HTCLIENT), crSizeAll, 1, IDC_SIZEALL},
      {"screen cursor over the bar", static_cast<SHORT>(HTVSCROLL), crSizeAll, 0, IDC_ARROW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.screen != crDefault) {
      Screen->SetCursor(c.screen);
    }
    // Starts from a shape that no row expects, so a match proves that the message set the cursor.
    SetCursor(wait);
    // The low word holds the hit area and the high word the mouse message, the way WM_SETCURSOR
    // packs them.
    LRESULT r = p->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(c.hit, WM_MOUSEMOVE));
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(GetCursorShape(GetCursor()), c.shape);
    Screen->SetCursor(crDefault);
  }
}

TEST_F(ControlsTest, AKeysCharacterStaysWithTheControlThatTookTheKey) {
  auto* a = new Probe(form);
  a->SetParent(form);
  auto* b = new Probe(form);
  b->SetParent(form);
  b->SetLeft(150);
  form->Show();
  ASSERT_TRUE(a->Focused());
  std::vector<std::string> order;
  a->OnKeyDown = [&](TObject*, WORD&, TShiftState) {
    // Posted during the key-down as a marker: the character has to arrive before it, which shows
    // that it was already ahead in the queue.
    PostMessage(a->GetHandle(), WM_USER + 3, 0, 0);
    // Moves the focus in the middle of the key, between its down and its character.
    b->SetFocus();
  };
  a->WindowProc = [&, old = a->WindowProc](TMessage& m) {
    if (m.Msg == WM_CHAR) order.push_back("char");
    if (m.Msg == WM_USER + 3) order.push_back("posted");
    old(m);
  };
  a->log.clear();
  b->log.clear();
  HeadlessHost::KeyPress('X');
  EXPECT_TRUE(b->Focused());
  EXPECT_EQ(order, (std::vector<std::string>{"char", "posted"}));
  auto has = [](const std::vector<std::string>& log, const std::string& what) {
    return std::find(log.begin(), log.end(), what) != log.end();
  };
  // The key went down without Shift, so the character is a small x, 120, while the key-up below
  // carries the key code 88.
  EXPECT_TRUE(has(a->log, "press 120"));
  EXPECT_FALSE(has(b->log, "press 120")) << "the next control gets no stray character";
  EXPECT_TRUE(has(b->log, "up 88")) << "the key-up goes where the focus now is";
}

// A control that keeps the cancel-mode notices it hears, with their senders.
class CancelProbe : public Probe {
 public:
  using Probe::Probe;
  // The sender travels in the message as a pointer. It is kept for comparing, in order of arrival.
  std::vector<TControl*> cancelSenders;
  int wmCancels = 0;

 protected:
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_CANCELMODE) cancelSenders.push_back(reinterpret_cast<TControl*>(m.LParam));
    // Counted apart from CM_CANCELMODE: this message ends a control's mouse mode, while the other
    // just says that something else was pressed.
    if (m.Msg == WM_CANCELMODE) ++wmCancels;
    Probe::Dispatch(m);
  }
};

TEST_F(ControlsTest, TheActiveControlHearsCancelModeWithItsSender) {
  auto* grid = new CancelProbe(form);
  grid->SetParent(form);
  // Makes a press capture the mouse, which the drag at the end of the test depends on.
  grid->ControlStyle().Include(csCaptureMouse);
  auto* other = new CancelProbe(form);
  other->SetParent(form);
  other->SetLeft(150);
  form->Show();
  // The first tab stop becomes active when the form is shown, and the notices go to the active
  // control.
  ASSERT_EQ(form->GetActiveControl(), grid);
  HeadlessHost::Click(other, 5, 5);
  ASSERT_FALSE(grid->cancelSenders.empty());
  EXPECT_EQ(grid->cancelSenders.back(), other);
  EXPECT_EQ(grid->wmCancels, 0) << "a notice, not the end of its own mouse mode";
  HeadlessHost::Click(grid, 5, 5);
  EXPECT_EQ(grid->cancelSenders.back(), grid) << "also when it is the sender itself";
  // A message box while the grid drags ends the drag first.
  HeadlessHost::MouseDown(grid, 5, 5);
  ASSERT_TRUE(grid->GetMouseCapture());
  // The box needs the mouse, so the capturing control is told to give it up before the box opens.
  Application->MessageBox(u"x", u"y");
  EXPECT_EQ(grid->wmCancels, 1);
  EXPECT_FALSE(grid->GetMouseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ControlsTest, WheelDeltasAddUpToWholeSteps) {
  auto* p = new Probe(form);
  p->SetParent(form);
  form->Show();
  std::vector<int> steps;
  p->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& handled) {
    steps.push_back(-1);
    handled = true;
  };
  p->OnMouseWheelUp = [&](TObject*, TShiftState, TPoint, bool& handled) {
    steps.push_back(1);
    handled = true;
  };
  // Sent straight to the control, because a part of a notch is needed here and the host's Wheel
  // takes whole ones.
  auto wheel = [&](int delta) { p->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(0, 0)); };
  wheel(-40);
  wheel(-40);
  // Two times 40 makes 80 of the 120 units in a notch, so the amount is kept and no event comes
  // yet.
  EXPECT_TRUE(steps.empty()) << "two thirds of a notch";
  wheel(-40);
  EXPECT_EQ(steps, (std::vector<int>{-1}));
  wheel(-2 * WHEEL_DELTA);
  // A message worth two notches gives two events, not one with a larger amount.
  EXPECT_EQ(steps, (std::vector<int>{-1, -1, -1}));
  steps.clear();
  wheel(60);
  wheel(60);
  wheel(30);
  // 60 and 60 complete one notch up; the last 30 stays below the next.
  EXPECT_EQ(steps, (std::vector<int>{1}));
}

TEST_F(ControlsTest, SeparateClicksAtOnePointStaySeparate) {
  auto* p = new Probe(form);
  p->SetParent(form);
  form->Show();
  int clicks = 0, dbl = 0;
  p->OnClick = [&](TObject*) { ++clicks; };
  p->OnDblClick = [&](TObject*) { ++dbl; };
  HeadlessHost::Click(p, 20, 30);
  // The clock has not moved and the point is the same, yet a second Click of the host stays a
  // click of its own.
  HeadlessHost::Click(p, 20, 30);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(dbl, 0);
  HeadlessHost::DoubleClick(p, 20, 30);
  EXPECT_EQ(dbl, 1) << "asked for, a double click still comes";
}

TEST_F(ControlsTest, ScreenPixelsPerInchCanBeSetForTests) {
  EXPECT_EQ(Screen->GetPixelsPerInch(), 96);
  SetScreenPixelsPerInch(120);
  // The destructor puts 96 back however the test ends, so an exception cannot leave the setting to
  // later tests.
  struct Restore {
    ~Restore() { SetScreenPixelsPerInch(96); }
  } restore;
  EXPECT_EQ(Screen->GetPixelsPerInch(), 120);
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 120);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 120);
  ReleaseDC(nullptr, dc);
  TFont font;
  // A new font takes the screen's value when it is made, so it is created after the change.
  EXPECT_EQ(font.GetPixelsPerInch(), 120);
  font.SetSize(12);
  // 12 points at 120 pixels per inch are 12 * 120 / 72 = 20 pixels, negative because the height
  // counts the characters without the leading. At 96 it would be -16.
  EXPECT_EQ(font.GetHeight(), -20);
  EXPECT_EQ(font.GetSize(), 12);
  SetScreenPixelsPerInch(0);
  EXPECT_EQ(Screen->GetPixelsPerInch(), 96) << "no value gives the default";
}

}  // namespace
