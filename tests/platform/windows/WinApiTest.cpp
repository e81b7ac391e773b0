// The window system core: queue order, timers, painting gates, scroll bars,
// focus, input conversion and the message box service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/Exceptions.h"
#include "platform/windows/WinApi.h"

using namespace plat;

namespace {

// Drives the window system without a display: tests create windows, inject input, move the test
// clock by hand and then compare the messages that arrived. Windows made by the fixture share one
// procedure, which appends each message to the log, offers it to the test's optional handler and
// otherwise passes it to the default handling. Sent messages reach the log at once, while posted
// messages, input, paints and timers need a message loop to be run. Most tests therefore drain the
// queue and clear the log before the step they measure. Later tests also read pixels from the
// window surfaces to check painting and scrolling.
struct Logged {
  HWND h;
  UINT msg;
  WPARAM w;
  LPARAM l;
};

class WinApiTest : public ::testing::Test {
 protected:
  // The window system is global, so windows, timers or queued input of an earlier test must not
  // leak in. With real time off, the clock moves only when a test or a waiting loop moves it.
  void SetUp() override {
    ResetWindowSystem();
    TestClock::SetRealTime(false);
  }
  void TearDown() override {
    // A test's handler may capture its locals; the windows destroyed below
    // still receive messages, so it goes first.
    onMsg = nullptr;
    ResetWindowSystem();
  }

  // A window whose procedure logs everything and falls back to DefWindowProc.
  HWND Make(HWND parent, TRect r, DWORD style = WS_VISIBLE, DWORD ex = 0, UINT cls = 0) {
    // A parent makes the window a child, so its rectangle is then relative to the parent's client
    // area; without one it is in screen coordinates.
    return CreateWindowExW(
        ex, u"Test", u"", style | (parent ? WS_CHILD : 0), r.Left, r.Top, r.Width(), r.Height(), parent,
        [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
          // Logged before any handling, so when a handler causes further messages, the outer one
          // still comes first in the log.
          log.push_back({h, m, w, l});
          if (onMsg) {
            LRESULT res = 0;
            // True from the test's handler means the message is done and res is the answer; false
            // lets the default handling below run as well.
            if (onMsg(h, m, w, l, res)) return res;
          }
          return DefWindowProc(h, m, w, l);
        },
        cls);
  }
  // Gives a window's vertical bar the range 0..max and the page size.
  static void SetVertRange(HWND h, int max, UINT page) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMax = max;
    si.nPage = page;
    SetScrollInfo(h, SB_VERT, &si, TRUE_);
  }
  // Returns copies, so a result kept in a variable survives a later log.clear().
  std::vector<Logged> Of(UINT msg) const {
    std::vector<Logged> r;
    for (auto& e : log)
      if (e.msg == msg) r.push_back(e);
    return r;
  }
  // Empties the queue without ever waiting, unlike GetMessage. It does not call TranslateMessage,
  // so injected key-downs produce no WM_CHAR through this loop.
  void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }

  std::vector<Logged> log;
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> onMsg;
};

TEST_F(WinApiTest, PostedMessageArrivesAfterSentOnes) {
  HWND h = Make(nullptr, TRect(0, 0, 100, 100));
  // Drains what creating the window left behind, such as its first paint, so that the log below
  // holds only the test's own messages.
  Pump();
  log.clear();
  PostMessage(h, WM_USER + 1, 0, 0);
  SendMessage(h, WM_USER + 2, 0, 0);
  SendMessage(h, WM_USER + 3, 0, 0);
  std::vector<UINT> order;
  for (auto& e : log) order.push_back(e.msg);
  // SendMessage calls the procedure directly, so both sent messages are logged before any loop has
  // run.
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 2, WM_USER + 3}));
  Pump();
  order.clear();
  for (auto& e : log) order.push_back(e.msg);
  // The log was not cleared, so the message posted first now stands last.
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 2, WM_USER + 3, WM_USER + 1}));
}

TEST_F(WinApiTest, PostedMessagesKeepTheirOrderAndComeBeforePaintAndTimers) {
  HWND h = Make(nullptr, TRect(0, 0, 50, 50));
  Pump();
  log.clear();
  SetTimer(h, 7, 10);
  // The timer is due before anything else is requested, which shows that the order comes from the
  // kind of message and not from the time it became ready.
  TestClock::Advance(10);
  InvalidateRect(h, nullptr, FALSE_);
  PostMessage(h, WM_USER + 1);
  PostMessage(h, WM_USER + 2);
  Pump();
  std::vector<UINT> order;
  for (auto& e : log) order.push_back(e.msg);
  // An ASSERT, because the lines below index the first four entries.
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0], WM_USER + 1);
  EXPECT_EQ(order[1], WM_USER + 2);
  EXPECT_EQ(order[2], WM_PAINT);
  EXPECT_EQ(order[3], WM_TIMER);
}

TEST_F(WinApiTest, TimerFiresOnlyFromTheLoopAndNotBeforeItsTime) {
  HWND h = Make(nullptr, TRect(0, 0, 50, 50));
  Pump();
  log.clear();
  ASSERT_EQ(SetTimer(h, 1, 60), 1u);
  // One millisecond short of the 60 ms interval: the loop must find nothing.
  TestClock::Advance(59);
  Pump();
  EXPECT_TRUE(Of(WM_TIMER).empty());
  TestClock::Advance(1);
  EXPECT_TRUE(Of(WM_TIMER).empty()) << "a due timer must wait for the loop";
  Pump();
  ASSERT_EQ(Of(WM_TIMER).size(), 1u);
  // wParam of WM_TIMER carries the timer's id.
  EXPECT_EQ(Of(WM_TIMER)[0].w, 1u);
  // Due time passed three times over: still one message, not three.
  TestClock::Advance(180);
  // 180 ms are three intervals of 60, but missed ticks are merged, so the total goes from 1 to 2.
  Pump();
  EXPECT_EQ(Of(WM_TIMER).size(), 2u);
  KillTimer(h, 1);
  TestClock::Advance(1000);
  Pump();
  EXPECT_EQ(Of(WM_TIMER).size(), 2u);
}

TEST_F(WinApiTest, TimersOfADestroyedWindowStop) {
  HWND h = Make(nullptr, TRect(0, 0, 50, 50));
  SetTimer(h, 1, 10);
  DestroyWindow(h);
  TestClock::Advance(100);
  // -1 means that no timer is waiting. Destroying the window must remove its timers, or the loop
  // would address a window that is gone.
  EXPECT_EQ(NextTimerDue(), -1);
  EXPECT_FALSE(HasPendingMessages());
}

TEST_F(WinApiTest, GetMessageWaitsHeadlessByMovingTheTestClockToTheNextTimer) {
  HWND h = Make(nullptr, TRect(0, 0, 50, 50));
  Pump();
  UInt64 t0 = TestClock::Now();
  SetTimer(h, 3, 250);
  MSG m;
  // With the queue empty, the waiting call itself moves the clock by 250 ms to the timer's due
  // time, so the test needs no Advance and no real delay.
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(TestClock::Now() - t0, 250u);
  KillTimer(h, 3);
  // With the timer gone nothing could ever end the wait, so the call throws where it would
  // otherwise block forever.
  EXPECT_THROW(GetMessage(&m, nullptr, 0, 0), EInvalidOperation);
}

TEST_F(WinApiTest, SetRedrawOffSuppressesInvalidationAndPainting) {
  HWND h = Make(nullptr, TRect(0, 0, 80, 60));
  Pump();
  log.clear();
  SendMessage(h, WM_SETREDRAW, FALSE_, 0);
  InvalidateRect(h, nullptr, FALSE_);
  Pump();
  // UpdateWindow paints directly, past the loop, so this route has to respect the lock as well.
  UpdateWindow(h);
  EXPECT_TRUE(Of(WM_PAINT).empty());
  SendMessage(h, WM_SETREDRAW, TRUE_, 0);
  Pump();
  EXPECT_TRUE(Of(WM_PAINT).empty()) << "turning redraw on does not invalidate by itself";
  // A fresh invalidation after the lock proves that painting works again, and that the silence
  // above came from the missing request.
  TRect r(10, 10, 20, 20);
  InvalidateRect(h, &r, FALSE_);
  Pump();
  EXPECT_EQ(Of(WM_PAINT).size(), 1u);
}

TEST_F(WinApiTest, InvalidationAccumulatesClippedToTheClientArea) {
  HWND h = Make(nullptr, TRect(0, 0, 100, 80), WS_VISIBLE);
  Pump();
  // Both rectangles stick out of the 100 x 80 client area: a is cut to (0,0,20,20) and b to
  // (90,70,100,80).
  TRect a(-10, -10, 20, 20), b(90, 70, 200, 200);
  InvalidateRect(h, &a, FALSE_);
  InvalidateRect(h, &b, FALSE_);
  TRect u;
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE_));
  // GetUpdateRect gives the bounding box of the two corners, which here is the whole client area
  // although most of it is valid.
  EXPECT_EQ(u, TRect(0, 0, 100, 80));
  PaintRegion pr = BeginPaintRegion(h);
  // The region itself keeps the two corners apart, so painting need not cover the space between
  // them.
  EXPECT_EQ(pr.rects.size(), 2u);
  EXPECT_FALSE(pr.fErase);
  // BeginPaintRegion hands the region over and validates the window, so nothing is left to report.
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE_));
}

TEST_F(WinApiTest, ClientAreaLosesBorderEdgeAndBars) {
  HWND parent = Make(nullptr, TRect(0, 0, 400, 300));
  HWND h = Make(parent, TRect(10, 10, 210, 110), WS_VISIBLE | WS_BORDER, WS_EX_CLIENTEDGE);
  TRect c;
  GetClientRect(h, &c);
  // The border takes 1 pixel and the client edge 2 on each side, so both dimensions lose 2 * 3 =
  // 6.
  EXPECT_EQ(c, TRect(0, 0, 200 - 6, 100 - 6));
  EXPECT_EQ(GetClientAreaInWindow(h), TRect(3, 3, 197, 97));
  TPoint p(0, 0);
  ClientToScreen(h, &p);
  // The window stands at 10 in a frameless parent at the screen's origin, and its own frame adds
  // 3, which gives 13.
  EXPECT_EQ(p, TPoint(13, 13));
}

TEST_F(WinApiTest, ClientWidthShrinksWhenTheVerticalBarAppears) {
  HWND parent = Make(nullptr, TRect(0, 0, 400, 300));
  HWND h = Make(parent, TRect(0, 0, 200, 100), WS_VISIBLE | WS_VSCROLL);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  si.nMin = 0;
  // A range of 0..0 has nothing to scroll, so the bar is hidden in spite of WS_VSCROLL and takes
  // no width.
  si.nMax = 0;
  SetScrollInfo(h, SB_VERT, &si, TRUE_);
  TRect c;
  GetClientRect(h, &c);
  EXPECT_EQ(c.Width(), 200) << "no range: the bar hides";
  log.clear();
  si.nMax = 500;
  si.nPage = 100;
  SetScrollInfo(h, SB_VERT, &si, TRUE_);
  GetClientRect(h, &c);
  EXPECT_EQ(c.Width(), 200 - GetSystemMetrics(SM_CXVSCROLL));
  // The appearing bar changes the client size, so the window must hear of it exactly once, with
  // the new width 200 - 17 = 183 in the low word.
  ASSERT_EQ(Of(WM_SIZE).size(), 1u);
  EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(Of(WM_SIZE)[0].l)), 183);
  // A page that covers the range hides the bar again.
  si.nPage = 501;
  SetScrollInfo(h, SB_VERT, &si, TRUE_);
  GetClientRect(h, &c);
  EXPECT_EQ(c.Width(), 200);
  // With SIF_DISABLENOSCROLL it stays.
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
  si.nPage = 0;
  si.nMax = 0;
  // The bar was hidden by the previous step, so it is shown first; the empty range set next would
  // hide it without the flag.
  ShowScrollBar(h, SB_VERT, TRUE_);
  SetScrollInfo(h, SB_VERT, &si, TRUE_);
  EXPECT_TRUE(IsScrollBarShown(h, SB_VERT));
}

TEST_F(WinApiTest, ScrollPositionIsClampedToRangeMinusPage) {
  HWND h = Make(nullptr, TRect(0, 0, 100, 100), WS_VISIBLE | WS_VSCROLL);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = 99;
  si.nPage = 10;
  si.nPos = 500;
  // The last position is max - page + 1 = 99 - 10 + 1 = 90, so that the final page ends on the
  // range's end. SetScrollInfo returns the position after clamping.
  EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE_), 90);
  // SetScrollPos returns the position before the call, hence 90 again; the new one, -5, is clamped
  // to 0.
  EXPECT_EQ(SetScrollPos(h, SB_VERT, -5, TRUE_), 90);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
  SCROLLINFO out;
  out.fMask = SIF_ALL;
  GetScrollInfo(h, SB_VERT, &out);
  EXPECT_EQ(out.nMax, 99);
  EXPECT_EQ(out.nPage, 10u);
  EXPECT_EQ(out.nTrackPos, 0);
}

TEST_F(WinApiTest, ClickingTheDrawnBarSendsScrollCodes) {
  HWND h = Make(nullptr, TRect(0, 0, 200, 200), WS_VISIBLE | WS_VSCROLL);
  // The bar is 17 pixels wide and its arrows 17 high, so x = 190 lies on it and the track runs
  // from 17 to 183. A page of 100 in 1000 makes a thumb of about 17 pixels at the top.
  SetVertRange(h, 999, 100);
  Pump();
  log.clear();
  auto codes = [&] {
    std::vector<int> c;
    for (auto& e : Of(WM_VSCROLL)) c.push_back(LOWORD(e.w));
    return c;
  };
  // Down arrow at the bottom of the bar.
  InjectMouse(MouseAction::Down, TPoint(190, 195), 1);
  // Releasing the button ends the action with SB_ENDSCROLL, whatever part of the bar was pressed.
  InjectMouse(MouseAction::Up, TPoint(190, 195), 1);
  Pump();
  EXPECT_EQ(codes(), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
  log.clear();
  // The track below the thumb pages down.
  InjectMouse(MouseAction::Down, TPoint(190, 150), 1);
  InjectMouse(MouseAction::Up, TPoint(190, 150), 1);
  Pump();
  EXPECT_EQ(codes(), (std::vector<int>{SB_PAGEDOWN, SB_ENDSCROLL}));
  log.clear();
  // Dragging the thumb (at the top of the track) tracks, then sets the position.
  InjectMouse(MouseAction::Down, TPoint(190, 20), 1);
  InjectMouse(MouseAction::Move, TPoint(190, 100), 0);
  InjectMouse(MouseAction::Up, TPoint(190, 100), 1);
  Pump();
  std::vector<int> c = codes();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], SB_THUMBTRACK);
  EXPECT_EQ(c[1], SB_THUMBPOSITION);
  EXPECT_EQ(c[2], SB_ENDSCROLL);
  // The high word carries the position. The thumb moved 80 of roughly 149 free pixels over
  // positions 0..900, which is about 480; the loose bounds leave room for rounding.
  int pos = HIWORD(Of(WM_VSCROLL)[1].w);
  EXPECT_GT(pos, 400);
  EXPECT_LE(pos, 900);
  EXPECT_TRUE(Of(WM_LBUTTONDOWN).empty()) << "bar presses are not client clicks";
}

TEST_F(WinApiTest, FocusMovesWithKillThenSetNamingEachOther) {
  HWND top = Make(nullptr, TRect(0, 0, 300, 300));
  HWND a = Make(top, TRect(0, 0, 10, 10));
  HWND b = Make(top, TRect(20, 0, 30, 10));
  SetFocus(a);
  log.clear();
  // SetFocus returns the window that had the focus before.
  EXPECT_EQ(SetFocus(b), a);
  // Both windows are children of the same top-level window, so no activation messages join the two
  // focus messages.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].h, a);
  EXPECT_EQ(log[0].msg, WM_KILLFOCUS);
  // In WM_KILLFOCUS wParam names the window that gains the focus, in WM_SETFOCUS the one that lost
  // it.
  EXPECT_EQ(reinterpret_cast<HWND>(log[0].w), b);
  EXPECT_EQ(log[1].h, b);
  EXPECT_EQ(log[1].msg, WM_SETFOCUS);
  EXPECT_EQ(reinterpret_cast<HWND>(log[1].w), a);
  EXPECT_EQ(GetFocus(), b);
  // Hiding the focused window hands the focus to its parent.
  ShowWindow(b, SW_HIDE);
  EXPECT_EQ(GetFocus(), top);
  DestroyWindow(top);
  // With the whole tree destroyed there is no parent left to take the focus.
  EXPECT_EQ(GetFocus(), nullptr);
}

// A window disabled while another is modal: its children take no focus,
// so it neither activates nor comes to the front over the modal window.
TEST_F(WinApiTest, AWindowDisabledUnderAModalOneTakesNoFocus) {
  HWND behind = Make(nullptr, TRect(0, 0, 300, 300));
  HWND child = Make(behind, TRect(0, 0, 10, 10));
  HWND modal = Make(nullptr, TRect(50, 50, 250, 250));
  HWND field = Make(modal, TRect(0, 0, 10, 10));
  SetFocus(field);
  EnableWindow(behind, FALSE_);
  // The child itself is enabled; its disabled ancestor is enough for the refusal, which shows as a
  // null return.
  EXPECT_EQ(SetFocus(child), nullptr);
  EXPECT_EQ(GetFocus(), field);
  EXPECT_EQ(GetActiveWindow(), modal);
  EXPECT_EQ(GetTopLevelWindows().front(), modal);
  EnableWindow(behind, TRUE_);
  // The same call succeeds once the parent is enabled, and it now brings activation along with the
  // focus.
  SetFocus(child);
  EXPECT_EQ(GetFocus(), child);
  EXPECT_EQ(GetActiveWindow(), behind);
}

TEST_F(WinApiTest, DoubleClickNeedsClassStyleTimeAndDistance) {
  HWND top = Make(nullptr, TRect(0, 0, 300, 300));
  HWND d = Make(top, TRect(0, 0, 100, 100), WS_VISIBLE, 0, CS_DBLCLKS);
  HWND n = Make(top, TRect(100, 0, 200, 100), WS_VISIBLE, 0, 0);
  Pump();
  struct Case {
    HWND target;
    int dx;
    UInt64 gap;
    UINT second;
  };
  // The limits are inclusive: 500 ms still counts as a double click and 501 does not, 2 pixels
  // still count and 3 do not. The last case fails only for lack of CS_DBLCLKS.
  Case cases[] = {
      {d, 0, 100, WM_LBUTTONDBLCLK}, {d, 2, 500, WM_LBUTTONDBLCLK}, {d, 0, 501, WM_LBUTTONDOWN},
      {d, 3, 100, WM_LBUTTONDOWN},   {n, 0, 100, WM_LBUTTONDOWN},
  };
  for (const Case& c : cases) {
    TestClock::Advance(5000);  // forget the previous click
    log.clear();
    // The two windows lie side by side, so each base point is in the middle of its target and the
    // small dx never leaves it.
    TPoint base = c.target == d ? TPoint(50, 50) : TPoint(150, 50);
    InjectMouse(MouseAction::Down, base, 1);
    InjectMouse(MouseAction::Up, base, 1);
    Pump();
    TestClock::Advance(c.gap);
    InjectMouse(MouseAction::Down, TPoint(base.X + c.dx, base.Y), 1);
    InjectMouse(MouseAction::Up, TPoint(base.X + c.dx, base.Y), 1);
    Pump();
    std::vector<UINT> downs;
    for (auto& e : log)
      if (e.h == c.target && (e.msg == WM_LBUTTONDOWN || e.msg == WM_LBUTTONDBLCLK)) downs.push_back(e.msg);
    // Whatever the case, each press gives one message; the second press merely changes its kind.
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0], WM_LBUTTONDOWN);
    EXPECT_EQ(downs[1], c.second) << "dx " << c.dx << " gap " << c.gap;
  }
}

TEST_F(WinApiTest, MouseGoesToTheChildUnderThePointOrToTheCapture) {
  HWND top = Make(nullptr, TRect(100, 100, 400, 400));
  HWND child = Make(top, TRect(10, 20, 110, 120));
  Pump();
  log.clear();
  InjectMouse(MouseAction::Down, TPoint(100 + 15, 100 + 30), 1);
  Pump();
  auto downs = Of(WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].h, child);
  // The click is at (115,130) on the screen and the child's origin at (100+10, 100+20), which
  // leaves (5,10) in client coordinates.
  EXPECT_EQ(LParamToPoint(downs[0].l), TPoint(5, 10));
  EXPECT_EQ(downs[0].w & MK_LBUTTON, MK_LBUTTON);
  // A held key shows as the high bit of the SHORT, so down reads as negative.
  EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
  SetCapture(child);
  log.clear();
  // The point is far outside the child, but the capture routes the release to it, with coordinates
  // still counted from its origin: 350-110 = 240 and 350-120 = 230.
  InjectMouse(MouseAction::Up, TPoint(350, 350), 1);
  Pump();
  ASSERT_EQ(Of(WM_LBUTTONUP).size(), 1u);
  EXPECT_EQ(Of(WM_LBUTTONUP)[0].h, child);
  EXPECT_EQ(LParamToPoint(Of(WM_LBUTTONUP)[0].l), TPoint(240, 230));
  EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
}

TEST_F(WinApiTest, KeyStateFollowsRetrievedMessages) {
  HWND top = Make(nullptr, TRect(0, 0, 100, 100));
  SetFocus(top);
  Pump();
  InjectKey(VK_SHIFT, true);
  // The asynchronous state changes with the injection, while GetKeyState follows only when the
  // message is taken from the queue.
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "not retrieved yet";
  SHORT seen = 0;
  // Shift is released again before the loop ends, so its state has to be sampled while the 'A'
  // key-down is being handled. Returning false keeps the default handling.
  onMsg = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
    if (m == WM_KEYDOWN && w == 'A') seen = GetKeyState(VK_SHIFT);
    return false;
  };
  InjectKey('A', true);
  InjectChar(u'A');
  InjectKey('A', false);
  InjectKey(VK_SHIFT, false);
  Pump();
  EXPECT_LT(seen, 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  auto chars = Of(WM_CHAR);
  // The one character comes from InjectChar; Pump translates no keys, so the 'A' key-down adds
  // none.
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].w, u'A');
  // Keyboard input goes to the focused window, so without the SetFocus above there would be no
  // such target.
  EXPECT_EQ(chars[0].h, top);
}

TEST_F(WinApiTest, MessageBoxAnswersFromScriptThenHandlerThenDefault) {
  // A scripted answer is used up by one box, so it covers only the first call below.
  PushMessageBoxAnswer(IDNO);
  int handled = 0;
  SetMessageBoxHandler([&](const UnicodeString& text, const UnicodeString& caption, UINT flags) {
    ++handled;
    return text == u"yes?" ? IDYES : IDCANCEL;
  });
  EXPECT_EQ(MessageBoxW(nullptr, u"first", u"提示", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"yes?", u"提示", MB_YESNO), IDYES);
  // The scripted answer kept the first box away from the handler, which therefore ran once.
  EXPECT_EQ(handled, 1);
  SetMessageBoxHandler(nullptr);
  // With neither script nor handler the default button answers; the second of Yes, No, Cancel is
  // No.
  EXPECT_EQ(MessageBoxW(nullptr, u"x", u"c", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"x", u"c", MB_OK | MB_ICONINFORMATION), IDOK);
  // Calls are recorded whichever of the three sources gave the answer.
  ASSERT_EQ(MessageBoxCalls().size(), 4u);
  EXPECT_EQ(MessageBoxCalls()[0].caption, u"提示");
  EXPECT_EQ(MessageBoxCalls()[1].answer, IDYES);
  EXPECT_EQ(MessageBoxCalls()[3].flags, MB_OK | MB_ICONINFORMATION);
}

TEST_F(WinApiTest, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredStrip) {
  HWND h = Make(nullptr, TRect(0, 0, 50, 40));
  Pump();
  // Starts from a fully valid window, so the update region below can only come from the scroll.
  ValidateRect(h, nullptr);
  ScrollWindow(h, 0, -10, nullptr, nullptr);
  TRect u;
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE_));
  // Moving the content up by 10 uncovers the last 10 of 40 rows, 30 to 40.
  EXPECT_EQ(u, TRect(0, 30, 50, 40));
}

TEST_F(WinApiTest, ChildBoundsAndZOrder) {
  HWND top = Make(nullptr, TRect(0, 0, 300, 300));
  HWND a = Make(top, TRect(0, 0, 100, 100));
  HWND b = Make(top, TRect(50, 50, 150, 150));
  // b was created last, so it is in front.
  EXPECT_EQ(WindowFromPoint(TPoint(75, 75)), b);
  // The two flags make the call ignore the zero position and size, so only the stacking order
  // changes.
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint(TPoint(75, 75)), a);
  ShowWindow(a, SW_HIDE);
  // Hit testing skips hidden windows, so the one behind is found again.
  EXPECT_EQ(WindowFromPoint(TPoint(75, 75)), b);
  EXPECT_FALSE(IsWindowVisible(a));
  ShowWindow(top, SW_HIDE);
  // b was never hidden itself; a window counts as visible only if its ancestors are too.
  EXPECT_FALSE(IsWindowVisible(b));
  EnableWindow(top, TRUE_);
  MoveWindow(b, 5, 6, 20, 30, TRUE_);
  TRect r;
  GetWindowRect(b, &r);
  // MoveWindow takes position and size while the rectangle holds edges, so 5 + 20 = 25 and 6 + 30
  // = 36. The frameless parent at the origin makes parent and screen coordinates equal.
  EXPECT_EQ(r, TRect(5, 6, 25, 36));
}

}  // namespace

#include <cairo.h>

#include "platform/gdi/Gdi.h"

namespace {

// Reads one pixel as 0xRRGGBB. Cairo may hold drawing back, so the flush must precede the raw
// access; rows are stride bytes apart, and the mask drops the top byte, which may hold alpha.
// COLORREF has red and blue the other way round, so a brush of 0x0000FF is read here as 0xFF0000.
std::uint32_t PixelAt(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  return *reinterpret_cast<const std::uint32_t*>(d + y * stride + x * 4) & 0xFFFFFF;
}

TEST_F(WinApiTest, PaintDrawsOnlyInsideTheUpdateRegion) {
  HWND parent = Make(nullptr, TRect(0, 0, 100, 100));
  onMsg = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m != WM_PAINT) return false;
    PAINTSTRUCT ps;
    // Besides giving the clipped DC, BeginPaint validates the window; a handler that skipped it
    // would leave the region invalid and WM_PAINT would keep coming.
    HDC dc = BeginPaint(h, &ps);
    HBRUSH red = CreateSolidBrush(0x0000FF);
    TRect all(0, 0, 100, 100);
    FillRect(dc, &all, red);  // paints everything; only the update region shows
    DeleteObject(red);
    EndPaint(h, &ps);
    r = 0;
    return true;
  };
  Pump();  // first paint: the whole window
  cairo_surface_t* s = GetWindowSurface(parent);
  // The window was wholly invalid after creation, so its first paint reaches the middle.
  EXPECT_EQ(PixelAt(s, 50, 50), 0xFF0000u);
  // Paint it white by hand, then invalidate a strip.
  HDC dc = GetDC(parent);
  HBRUSH white = CreateSolidBrush(0xFFFFFF);
  TRect all(0, 0, 100, 100);
  FillRect(dc, &all, white);
  DeleteObject(white);
  ReleaseDC(parent, dc);
  s = GetWindowSurface(parent);
  EXPECT_EQ(PixelAt(s, 50, 50), 0xFFFFFFu);
  // The strip covers x from 10 to 19: the probe at 15 must turn red, while those at 9 and 50 must
  // keep the white although the handler fills everything.
  TRect strip(10, 10, 20, 90);
  InvalidateRect(parent, &strip, FALSE_);
  UpdateWindow(parent);
  EXPECT_EQ(PixelAt(s, 15, 50), 0xFF0000u);
  EXPECT_EQ(PixelAt(s, 50, 50), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(s, 9, 50), 0xFFFFFFu);
  // Composition shows the client pixels inside the frame.
  cairo_surface_t* c = ComposeWindow(parent);
  EXPECT_EQ(PixelAt(c, 15, 50), 0xFF0000u);
  // The composed picture belongs to the caller, who must destroy it; the window's own surface is
  // only borrowed.
  cairo_surface_destroy(c);
}

TEST_F(WinApiTest, RedrawOffTakesTheWindowAndItsChildrenOutOfSight) {
  HWND top = Make(nullptr, TRect(0, 0, 200, 200));
  HWND child = Make(top, TRect(10, 10, 60, 60));
  HWND grandchild = Make(child, TRect(5, 5, 20, 20));
  Pump();
  log.clear();
  // Both windows are made invalid before the lock, so the test can see whether that request is
  // held back and also whether it survives.
  InvalidateRect(child, nullptr, FALSE_);
  InvalidateRect(grandchild, nullptr, FALSE_);
  SendMessage(child, WM_SETREDRAW, FALSE_, 0);
  EXPECT_TRUE(IsWindowVisible(top));
  EXPECT_FALSE(IsWindowVisible(child));
  EXPECT_FALSE(IsWindowVisible(grandchild));
  // Neither the locked window nor its children paint, not even what was
  // invalid before the lock.
  InvalidateRect(grandchild, nullptr, FALSE_);
  Pump();
  UpdateWindow(grandchild);
  EXPECT_TRUE(Of(WM_PAINT).empty());
  SendMessage(child, WM_SETREDRAW, TRUE_, 0);
  EXPECT_TRUE(IsWindowVisible(grandchild));
  Pump();
  std::vector<HWND> painted;
  for (auto& e : Of(WM_PAINT)) painted.push_back(e.h);
  // The parent paints before its child, so the child's pixels end up on top.
  EXPECT_EQ(painted, (std::vector<HWND>{child, grandchild}))
      << "what was invalid before the lock paints once redrawing is back";
}

TEST_F(WinApiTest, PositionChangesReachMoveAndSizeThroughTheDefaultHandling) {
  HWND top = Make(nullptr, TRect(0, 0, 300, 300));
  HWND h = Make(top, TRect(10, 10, 100, 80), WS_VISIBLE | WS_BORDER | WS_VSCROLL);
  // A real range keeps the bar visible from the start, so client widths below are the window's
  // width less 2 for the border and 17 for the bar.
  SetVertRange(h, 999, 50);
  // What the window hears, in order, with the moment its handler of
  // WM_WINDOWPOSCHANGED returns from the default handling marked "after".
  std::vector<std::string> heard;
  onMsg = [&](HWND w, UINT m, WPARAM wp, LPARAM lp, LRESULT& res) {
    if (w != h) return false;
    if (m == WM_SIZE) heard.push_back("size " + std::to_string(LOWORD(lp)));
    if (m == WM_MOVE) heard.push_back("move " + std::to_string(LOWORD(lp)));
    if (m == WM_WINDOWPOSCHANGED) {
      heard.push_back("changed");
      // Calls the default handling itself to mark its start and end, then returns true so that the
      // shared procedure does not run it a second time.
      res = DefWindowProc(w, m, wp, lp);
      heard.push_back("after");
      return true;
    }
    return false;
  };
  // The cases build on one another: each starts from the position, size and bar state that the one
  // before it left. Widths follow the frame: 120 - 2 - 17 = 101, 130 - 2 - 17 = 111, and 130 - 2 =
  // 128 once the bar is hidden. The last two cases change nothing about the frame, so they must
  // stay silent.
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> expect;
  } cases[] = {
      {"move", [&] { SetWindowPos(h, nullptr, 20, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER); },
       {"changed", "move 21", "after"}},  // the client origin, inside the border
      {"size", [&] { MoveWindow(h, 20, 10, 120, 80, TRUE_); }, {"changed", "size 101", "after"}},
      {"size and move", [&] { MoveWindow(h, 30, 10, 130, 80, TRUE_); }, {"changed", "move 31", "size 111", "after"}},
      {"bar hidden", [&] {
         SCROLLINFO none;
         none.fMask = SIF_RANGE;
         SetScrollInfo(h, SB_VERT, &none, TRUE_);
       }, {"changed", "size 128", "after"}},
      {"bar range kept", [&] { SetScrollPos(h, SB_VERT, 5, TRUE_); }, {}},
      {"same place", [&] { MoveWindow(h, 30, 10, 130, 80, TRUE_); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    heard.clear();
    c.act();
    EXPECT_EQ(heard, c.expect);
  }
  // A handler that keeps WM_WINDOWPOSCHANGED from the default handling gets
  // no WM_SIZE, as on the real system.
  onMsg = [&](HWND w, UINT m, WPARAM, LPARAM lp, LRESULT&) {
    if (w == h && m == WM_SIZE) heard.push_back("size " + std::to_string(LOWORD(lp)));
    return w == h && m == WM_WINDOWPOSCHANGED;
  };
  heard.clear();
  MoveWindow(h, 30, 10, 140, 80, TRUE_);
  EXPECT_TRUE(heard.empty());
  TRect cr;
  GetClientRect(h, &cr);
  // The bar is still hidden, so only the border is taken off: 140 - 2 = 138.
  EXPECT_EQ(cr.Right, 138) << "the client area changed all the same";
}

TEST_F(WinApiTest, CancelModeEndsCaptureAndBarTracking) {
  HWND h = Make(nullptr, TRect(0, 0, 200, 200), WS_VISIBLE | WS_VSCROLL);
  SetVertRange(h, 999, 100);
  Pump();
  // Disabling a window sends it WM_CANCELMODE first; the default handling
  // releases its capture.
  SetCapture(h);
  log.clear();
  // Must release the capture, or a disabled window would go on receiving the mouse.
  EnableWindow(h, FALSE_);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0].msg, WM_CANCELMODE);
  EXPECT_EQ(Of(WM_ENABLE).size(), 1u);
  EXPECT_EQ(GetCapture(), nullptr);
  EnableWindow(h, TRUE_);
  // A thumb drag that is cancelled sends nothing more and leaves the position.
  InjectMouse(MouseAction::Down, TPoint(190, 20), 1);
  Pump();
  // The press itself may have sent scroll codes; only what follows the cancellation counts.
  log.clear();
  SendMessage(h, WM_CANCELMODE, 0, 0);
  InjectMouse(MouseAction::Move, TPoint(190, 100), 0);
  InjectMouse(MouseAction::Up, TPoint(190, 100), 1);
  Pump();
  EXPECT_TRUE(Of(WM_VSCROLL).empty());
  SCROLLINFO si;
  si.fMask = SIF_POS | SIF_TRACKPOS;
  GetScrollInfo(h, SB_VERT, &si);
  // No handler here sets the position, and the cancelled drag must not set it either; the track
  // position falls back with it.
  EXPECT_EQ(si.nPos, 0);
  EXPECT_EQ(si.nTrackPos, 0);
}

TEST_F(WinApiTest, ScrollWindowMovesChildrenOnlyWhenTheWholeAreaScrolls) {
  struct Case {
    bool wholeArea;
    // The child starts at 10, so scrolling by -10 takes it to 0 if it moves along.
    int childTop;
  } cases[] = {{true, 0}, {false, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wholeArea ? "whole client" : "part of it");
    HWND h = Make(nullptr, TRect(0, 0, 100, 100));
    HWND child = Make(h, TRect(10, 10, 30, 30));
    // The part reaches down to 50 and so contains the child's 10..30 completely; the child stays
    // because a rectangle was given, not because it lies outside.
    TRect part(0, 0, 100, 50);
    ScrollWindow(h, 0, -10, c.wholeArea ? nullptr : &part, nullptr);
    TRect r, pr;
    GetWindowRect(child, &r);
    GetWindowRect(h, &pr);
    EXPECT_EQ(r.Top - pr.Top, c.childTop);
    DestroyWindow(h);
  }
}

// ---- The queue: characters of keys, filtered input ----

TEST_F(WinApiTest, KeyCharactersGoToTheKeyDownsWindowAheadOfWhatItsHandlerPosts) {
  HWND top = Make(nullptr, TRect(0, 0, 300, 300));
  HWND a = Make(top, TRect(0, 0, 10, 10));
  HWND b = Make(top, TRect(20, 0, 30, 10));
  SetFocus(a);
  onMsg = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (h == a && m == WM_KEYDOWN) {
      // Posted while the key-down is handled. The character was queued earlier, by
      // TranslateMessage, and so must still come first.
      PostMessage(a, WM_USER + 7, 0, 0);
      SetFocus(b);  // the editor moves on; the key's character stays with a
    }
    return false;
  };
  log.clear();
  InjectKey('A', true, u"a");
  InjectKey('A', false);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    // Must run before the dispatch: it queues the character for the window of the key-down, before
    // the handler can move the focus to b.
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  std::vector<std::pair<HWND, UINT>> seen;
  for (auto& e : log)
    if (e.msg == WM_CHAR || e.msg == WM_USER + 7) seen.emplace_back(e.h, e.msg);
  EXPECT_EQ(seen, (std::vector<std::pair<HWND, UINT>>{{a, WM_CHAR}, {a, WM_USER + 7}}));
  ASSERT_EQ(Of(WM_CHAR).size(), 1u);
  EXPECT_EQ(Of(WM_CHAR)[0].w, static_cast<WPARAM>(u'a'));
  // Without TranslateMessage a key types nothing.
  log.clear();
  onMsg = nullptr;
  InjectKey('B', true, u"b");
  // Pump only dispatches, so the text given with the key is never turned into a character.
  Pump();
  EXPECT_TRUE(Of(WM_CHAR).empty());
}

TEST_F(WinApiTest, InputOutsideAFilterStaysQueuedInOrder) {
  HWND top = Make(nullptr, TRect(0, 0, 200, 200));
  HWND other = Make(nullptr, TRect(300, 0, 400, 100));
  SetFocus(top);
  Pump();
  // The mouse move is queued between the two key events, so a filter for mouse messages has to
  // reach past the first key without losing it.
  InjectKey(VK_RETURN, true);
  InjectMouse(MouseAction::Move, TPoint(50, 50));
  InjectKey(VK_RETURN, false);
  MSG m;
  // Peeking without removal reports only what the filter takes.
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE));
  // A peek with PM_NOREMOVE leaves the message in place, which is why the removing call below can
  // find the same move again.
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_MOUSEMOVE);
  EXPECT_EQ(m.hwnd, top);
  EXPECT_FALSE(PeekMessage(&m, other, 0, 0, PM_NOREMOVE)) << "no input is for the other window";
  // Taking the mouse message leaves both keys queued.
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
  EXPECT_EQ(m.message, WM_MOUSEMOVE);
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
  std::vector<UINT> rest;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) rest.push_back(m.message);
  // The skipped keys come out in the order they were injected, with the mouse message gone from
  // between them.
  EXPECT_EQ(rest, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
  // A key-down taken under a filter that its key-up misses: the up waits.
  InjectKey(VK_SPACE, true);
  InjectKey(VK_SPACE, false);
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  // The filter is a single message number, so the queued key-up is passed over and not thrown
  // away.
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_KEYUP);
  EXPECT_EQ(m.wParam, static_cast<WPARAM>(VK_SPACE));
}

// ---- Focus ----

TEST_F(WinApiTest, FocusTakenBackInKillFocusWinsWithoutASecondKill) {
  HWND top = Make(nullptr, TRect(0, 0, 300, 300));
  HWND a = Make(top, TRect(0, 0, 10, 10));
  HWND b = Make(top, TRect(20, 0, 30, 10));
  HWND c = Make(top, TRect(40, 0, 50, 10));
  SetFocus(a);
  HWND focusInKill = nullptr;
  onMsg = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (h == a && m == WM_KILLFOCUS) {
      // The focus has already changed when the old window is told, so GetFocus names b here.
      focusInKill = GetFocus();
      // This nested change finishes inside the outer SetFocus(b), which must then notice that b
      // has lost its place and send it no WM_SETFOCUS.
      SetFocus(c);
    }
    return false;
  };
  log.clear();
  SetFocus(b);
  EXPECT_EQ(focusInKill, b);
  EXPECT_EQ(GetFocus(), c);
  std::vector<std::pair<HWND, UINT>> seen;
  for (auto& e : log)
    if (e.msg == WM_KILLFOCUS || e.msg == WM_SETFOCUS) seen.emplace_back(e.h, e.msg);
  EXPECT_EQ(seen, (std::vector<std::pair<HWND, UINT>>{{a, WM_KILLFOCUS}, {c, WM_SETFOCUS}}))
      << "b never had the focus it would lose";
}

TEST_F(WinApiTest, DestroyingTheFocusedChildHandsTheFocusToItsParent) {
  HWND top = Make(nullptr, TRect(0, 0, 300, 300));
  HWND panel = Make(top, TRect(0, 0, 200, 200));
  HWND a = Make(panel, TRect(0, 0, 10, 10));
  SetFocus(a);
  HWND focusInKill = nullptr;
  onMsg = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (h == a && m == WM_KILLFOCUS) focusInKill = GetFocus();
    return false;
  };
  log.clear();
  DestroyWindow(a);
  // The focus goes to the direct parent, panel, and not to the top-level window.
  EXPECT_EQ(GetFocus(), panel);
  EXPECT_EQ(focusInKill, panel);
  auto sets = Of(WM_SETFOCUS);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].h, panel);
  // The destroyed child is still named as the loser, but its handle can only be compared by now.
  EXPECT_EQ(reinterpret_cast<HWND>(sets[0].w), a);
}

// ---- Scrolling ----

namespace {

// Client rows painted in a colour of their own (row y: blue y).
void PaintRows(HWND h, int height) {
  HDC dc = GetDC(h);
  for (int y = 0; y < height; ++y) {
    // The blue part of a COLORREF is bits 16 to 23, so the row number goes there. It stays unique
    // for up to 256 rows, which is enough to tell where a moved row came from.
    HBRUSH br = CreateSolidBrush(static_cast<COLORREF>(y) << 16);
    TRect r(0, y, 100, y + 1);
    FillRect(dc, &r, br);
    DeleteObject(br);
  }
  ReleaseDC(h, dc);
}

// Blue is the lowest byte of the pixel value, so the mask gives back the number of the row
// originally painted there.
std::uint32_t RowAt(HWND h, int x, int y) { return PixelAt(GetWindowSurface(h), x, y) & 0xFF; }

// The update region as rectangles (the window is validated).
std::vector<TRect> UpdateRects(HWND h) {
  // Taking the region also validates the window, so the next call reports only what has been added
  // since.
  PaintRegion pr = BeginPaintRegion(h);
  EndPaintRegion(h);
  return pr.rects;
}

}  // namespace

TEST_F(WinApiTest, ScrollWindowStaysInsideTheScrollAndClipRectangles) {
  HWND h = Make(nullptr, TRect(0, 0, 100, 100));
  // Without this the first paint would still be pending and the update region below would be the
  // whole window.
  Pump();
  PaintRows(h, 100);
  // Rows 0..19 are frozen: only 20..99 scroll up by 10.
  TRect area(0, 20, 100, 100);
  TRect pending(0, 50, 100, 60), frozenPending(0, 0, 100, 10);
  InvalidateRect(h, &pending, FALSE_);
  InvalidateRect(h, &frozenPending, FALSE_);
  ScrollWindow(h, 0, -10, &area, nullptr);
  EXPECT_EQ(RowAt(h, 5, 15), 15u) << "a frozen row keeps its pixels";
  EXPECT_EQ(RowAt(h, 5, 19), 19u);
  // Content moves up by 10 within the area, so row 20 now shows old row 30, and row 89 shows old
  // row 99.
  EXPECT_EQ(RowAt(h, 5, 20), 30u);
  EXPECT_EQ(RowAt(h, 5, 89), 99u);
  // The pending 50..60 travels with its pixels to 40..50, the one at 0..10 lies in the frozen rows
  // and stays, and 90..100 is what the move uncovered.
  EXPECT_EQ(UpdateRects(h), (std::vector<TRect>{TRect(0, 0, 100, 10), TRect(0, 40, 100, 50), TRect(0, 90, 100, 100)}))
      << "the pending part inside moves, the frozen one stays, the uncovered strip is added";
  // Downwards with a clip: nothing below the clip changes.
  PaintRows(h, 100);
  // Area and clip overlap in rows 20..60, and only those may change: row 35 shows old row 25, and
  // row 60 is the first one left alone.
  TRect clip(0, 0, 100, 60);
  ScrollWindow(h, 0, 10, &area, &clip);
  EXPECT_EQ(RowAt(h, 5, 19), 19u);
  EXPECT_EQ(RowAt(h, 5, 35), 25u);
  EXPECT_EQ(RowAt(h, 5, 59), 49u);
  EXPECT_EQ(RowAt(h, 5, 60), 60u);
  EXPECT_EQ(RowAt(h, 5, 99), 99u);
  // The uncovered strip is at the top of the area this time, because the content moved down.
  EXPECT_EQ(UpdateRects(h), (std::vector<TRect>{TRect(0, 20, 100, 30)}));
}

TEST_F(WinApiTest, ScrollWindowExHandsBackTheUncoveredPart) {
  HWND h = Make(nullptr, TRect(0, 0, 100, 100));
  HWND inside = Make(h, TRect(10, 60, 30, 80));
  HWND outside = Make(h, TRect(10, 0, 30, 10));
  Pump();
  TRect area(0, 20, 100, 100), uncovered;
  // The call fills a region that must exist already, so an empty one is made here; it stays the
  // caller's to delete.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(ScrollWindowEx(h, -5, -10, &area, nullptr, rgn, &uncovered, SW_SCROLLCHILDREN), COMPLEXREGION);
  // Moving left by 5 and up by 10 uncovers x 95..100 and y 90..100 of the area. Together they form
  // an L, hence COMPLEXREGION, and the bounding box of that L is the whole area.
  EXPECT_EQ(uncovered, TRect(0, 20, 100, 100)) << "the right and bottom strips";
  EXPECT_TRUE(PtInRegion(rgn, 97, 50));
  EXPECT_TRUE(PtInRegion(rgn, 50, 95));
  EXPECT_FALSE(PtInRegion(rgn, 50, 50));
  TRect notPainted;
  EXPECT_FALSE(GetUpdateRect(h, &notPainted, FALSE_)) << "without SW_INVALIDATE nothing is invalidated";
  TRect r, pr;
  GetWindowRect(h, &pr);
  GetWindowRect(inside, &r);
  // The child inside the area follows the scroll: 10 - 5 = 5 and 60 - 10 = 50. The other one ends
  // above row 20, outside the area, and keeps its place.
  EXPECT_EQ(TPoint(r.Left - pr.Left, r.Top - pr.Top), TPoint(5, 50));
  GetWindowRect(outside, &r);
  EXPECT_EQ(TPoint(r.Left - pr.Left, r.Top - pr.Top), TPoint(10, 0));
  // A scroll by nothing uncovers nothing, which is reported as an empty region even with
  // SW_INVALIDATE.
  EXPECT_EQ(ScrollWindowEx(h, 0, 0, nullptr, nullptr, rgn, nullptr, SW_INVALIDATE), NULLREGION);
  DeleteObject(rgn);
}

// ---- Scroll bars and the cursor over them ----

TEST_F(WinApiTest, DisableNoScrollShowsAHiddenBarDisabled) {
  // Created without WS_VSCROLL, so the bar that appears below is due to SIF_DISABLENOSCROLL alone.
  HWND h = Make(nullptr, TRect(100, 100, 300, 300));
  ASSERT_FALSE(IsScrollBarShown(h, SB_VERT));
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
  si.nMin = 0;
  si.nMax = 10;
  si.nPage = 50;  // everything fits
  SetScrollInfo(h, SB_VERT, &si, TRUE_);
  EXPECT_TRUE(IsScrollBarShown(h, SB_VERT));
  TRect c;
  GetClientRect(h, &c);
  EXPECT_EQ(c.Width(), 200 - GetSystemMetrics(SM_CXVSCROLL));
  SCROLLBARINFO info;
  ASSERT_TRUE(GetScrollBarInfo(h, OBJID_VSCROLL, &info));
  // Entry 0 of rgstate describes the bar as a whole and entry 3 its thumb.
  EXPECT_EQ(info.rgstate[0], STATE_SYSTEM_UNAVAILABLE);
  EXPECT_EQ(info.rgstate[3], STATE_SYSTEM_INVISIBLE) << "no thumb on a disabled bar";
  // Needed again: enabled.
  si.fMask = SIF_PAGE | SIF_DISABLENOSCROLL;
  si.nPage = 5;
  SetScrollInfo(h, SB_VERT, &si, TRUE_);
  ASSERT_TRUE(GetScrollBarInfo(h, OBJID_VSCROLL, &info));
  EXPECT_EQ(info.rgstate[0], 0u);
}

TEST_F(WinApiTest, ScrollBarInfoGivesThePlaceOnTheScreenAndTheThumb) {
  HWND h = Make(nullptr, TRect(100, 100, 300, 300), WS_VISIBLE | WS_VSCROLL);
  // A page of 50 in the 100 positions 0..99 makes the thumb exactly half of the track.
  SetVertRange(h, 99, 50);
  SCROLLBARINFO info;
  ASSERT_TRUE(GetScrollBarInfo(h, OBJID_VSCROLL, &info));
  int bar = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(info.rcScrollBar, TRect(300 - bar, 100, 300, 300));
  EXPECT_EQ(info.dxyLineButton, bar);
  EXPECT_EQ(info.xyThumbTop, bar);
  int track = 200 - 2 * bar;
  // With a 17-pixel bar the track is 200 - 34 = 166 long, so the thumb ends at 17 + 83 = 100.
  // Thumb positions count from the top of the bar, unlike rcScrollBar, which is in screen
  // coordinates.
  EXPECT_EQ(info.xyThumbBottom, bar + track / 2);
  // 50 is the last position, 99 - 50 + 1, so the thumb must touch the lower arrow.
  SetScrollPos(h, SB_VERT, 50, TRUE_);
  ASSERT_TRUE(GetScrollBarInfo(h, OBJID_VSCROLL, &info));
  EXPECT_EQ(info.xyThumbBottom, 200 - bar);
  // A window without that bar still gets an answer, marked invisible; only an object that is no
  // scroll bar makes the call fail.
  ASSERT_TRUE(GetScrollBarInfo(h, OBJID_HSCROLL, &info));
  EXPECT_EQ(info.rgstate[0], STATE_SYSTEM_INVISIBLE);
  EXPECT_FALSE(GetScrollBarInfo(h, OBJID_CLIENT, &info));
}

TEST_F(WinApiTest, DefaultCursorIsTheArrowOverBordersAndBars) {
  HWND top = Make(nullptr, TRect(0, 0, 300, 300));
  HWND child = Make(top, TRect(10, 10, 110, 110), WS_VISIBLE | WS_BORDER | WS_VSCROLL);
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  for (LRESULT ht : {HTCLIENT, HTBORDER, HTVSCROLL}) {
    SCOPED_TRACE(ht);
    // Set anew for each hit code, so the arrow found below can only come from the message just
    // sent.
    SetCursor(wait);
    // wParam names the window under the cursor, the low word of lParam the part that was hit and
    // the high word the mouse message behind it.
    SendMessage(child, WM_SETCURSOR, reinterpret_cast<WPARAM>(child), MAKELPARAM(static_cast<int>(ht), WM_MOUSEMOVE));
    EXPECT_EQ(GetCursorShape(GetCursor()), IDC_ARROW);
  }
  // The parent, asked first about its child's parts, leaves them alone.
  SetCursor(wait);
  SendMessage(top, WM_SETCURSOR, reinterpret_cast<WPARAM>(child), MAKELPARAM(HTBORDER, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursorShape(GetCursor()), IDC_WAIT);
}

TEST_F(WinApiTest, APaintDCIsClippedToTheUpdateRegionAsItsSystemRegion) {
  HWND h = Make(nullptr, TRect(0, 0, 100, 100));
  Pump();
  struct Seen {
    TRect box, boxAfterClip, boxRestored, logicalBox;
    // The starting values are ones the checks would reject: GetClipRgn returns -1, 0 or 1 but
    // never -2, so a handler that did not run cannot pass unnoticed.
    int clipRgn = -2, clipRgnAfter = -2, complexity = 0;
    bool inside = false, outside = true;
  } seen;
  onMsg = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m != WM_PAINT) return false;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    seen.complexity = GetClipBox(dc, &seen.box);
    seen.clipRgn = GetClipRgn(dc, probe);
    TRect in(15, 15, 16, 16), out(50, 50, 60, 60);
    seen.inside = RectVisible(dc, &in) != 0;
    seen.outside = RectVisible(dc, &out) != 0;
    int saved = SaveDC(dc);
    // Narrows the strip's 10..20 to 10..15. The program now has a clip region of its own, which is
    // why GetClipRgn changes from 0 to 1.
    IntersectClipRect(dc, 0, 0, 15, 100);
    GetClipBox(dc, &seen.boxAfterClip);
    seen.clipRgnAfter = GetClipRgn(dc, probe);
    // Takes back the program's clip only; the limit set by BeginPaint must remain, or the program
    // could draw outside the update region.
    RestoreDC(dc, saved);
    GetClipBox(dc, &seen.boxRestored);
    // Device x = 0 now has the logical coordinate 10, so the strip's 10..20 reads as 20..30 in the
    // clip box, while y is unchanged.
    SetWindowOrgEx(dc, 10, 0, nullptr);
    GetClipBox(dc, &seen.logicalBox);
    DeleteObject(probe);
    EndPaint(w, &ps);
    r = 0;
    return true;
  };
  TRect strip(10, 10, 20, 90), corner(80, 80, 90, 90);
  InvalidateRect(h, &strip, FALSE_);
  UpdateWindow(h);
  EXPECT_EQ(seen.box, strip);
  EXPECT_EQ(seen.complexity, SIMPLEREGION);
  EXPECT_EQ(seen.clipRgn, 0) << "the program chose no clip region";
  EXPECT_TRUE(seen.inside);
  EXPECT_FALSE(seen.outside);
  EXPECT_EQ(seen.boxAfterClip, TRect(10, 10, 15, 90));
  EXPECT_EQ(seen.clipRgnAfter, 1);
  EXPECT_EQ(seen.boxRestored, strip) << "RestoreDC keeps the system region";
  EXPECT_EQ(seen.logicalBox, TRect(20, 10, 30, 90));
  InvalidateRect(h, &strip, FALSE_);
  InvalidateRect(h, &corner, FALSE_);
  UpdateWindow(h);
  // The clip box surrounds both rectangles and so also covers the gap between them.
  EXPECT_EQ(seen.box, TRect(10, 10, 90, 90));
  EXPECT_EQ(seen.complexity, COMPLEXREGION);
  // The probe at 50..60 lies within that box but in neither rectangle, so RectVisible has to test
  // the region itself and not its bounds.
  EXPECT_FALSE(seen.outside);
}

}  // namespace
