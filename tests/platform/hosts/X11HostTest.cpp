// The X11 host on a real X server. Without DISPLAY the test starts its own
// Xvfb server (as xvfb-run would); without either it is skipped.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <cstdint>
#include <cstdlib>
#include <atomic>
#include <string>
#include <thread>

#include "platform/hosts/HeadlessHost.h"
#include "platform/hosts/X11Host.h"
#include "platform/windows/Forms.h"
#include "platform/windows/Desktop.h"
#include "platform/windows/Menus.h"
#include "support/Xvfb.h"

// Xlib comes last: its event-type macros would clash with method names.
#include <X11/Xlib.h>
#include <X11/keysym.h>
constexpr int kXKeyPress = KeyPress;
#undef KeyPress

using namespace plat;

namespace {

class Painter : public TCustomControl {
 public:
  explicit Painter(TComponent* owner) : TCustomControl(owner) { SetBounds(20, 20, 120, 80); }
  UnicodeString typed;
  int clicks = 0;

 protected:
  void Paint() override {
    GetCanvas()->GetBrush()->SetColor(clRed);
    GetCanvas()->FillRect(GetClientRect());
  }
  void KeyPress(WideChar& key) override { typed += key; }
  void MouseDown(TMouseButton, TShiftState, int, int) override { ++clicks; }
};

class X11HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* env = std::getenv("DISPLAY");
    // Connect once and keep the connection: a server started by xvfb-run
    // resets when its last client leaves, so probing first could race it.
    if (env && *env) host = Connect(env);
    if (!host && server.Start()) host = Connect(server.Display.c_str());
    if (!host) GTEST_SKIP() << "no X display: DISPLAY is not set and no Xvfb server could be started";
    ResetWindowSystem();
    host->Install();
  }
  static std::unique_ptr<X11Host> Connect(const char* name) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      try {
        return std::make_unique<X11Host>(name);
      } catch (const EOSError&) {
        usleep(50000);  // the server may be resetting
      }
    }
    return nullptr;
  }
  void TearDown() override {
    if (host) host->Uninstall();
    host.reset();
    HeadlessHost::Use();
    ResetWindowSystem();
  }
  // Runs the loop until `done` holds or a generous number of rounds passed.
  template <class F>
  bool RunUntil(F done) {
    for (int i = 0; i < 400; ++i) {
      Application->ProcessMessages();
      host->Present();
      if (done()) return true;
      host->WaitForEvents(25);
    }
    return done();
  }
  void Send(TCustomForm* form, XEvent ev) {
    Display* d = static_cast<Display*>(host->GetDisplay());
    ev.xany.display = d;
    ev.xany.window = host->XWindowOf(form->GetHandle());
    XSendEvent(d, ev.xany.window, True, NoEventMask, &ev);
    XFlush(d);
  }

  test_support::OwnXvfb server;
  std::unique_ptr<X11Host> host;
};

TEST_F(X11HostTest, AFormPaintsIntoARealWindowAndTakesInput) {
  TForm form(nullptr);
  form.SetBounds(10, 10, 200, 150);
  form.SetText(u"测试");
  auto* p = new Painter(&form);
  p->SetParent(&form);
  p->SetTabStop(true);
  form.Show();
  HWND h = form.GetHandle();
  ASSERT_NE(host->XWindowOf(h), 0u);
  // The screenshot shows the control's red and the form's face around it.
  ASSERT_TRUE(RunUntil([&] { return host->ScreenPixel(h, 60, 50) == 0xFF0000; }));
  COLORREF face = ColorToRGB(clBtnFace);
  long long expectFace = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
  EXPECT_EQ(host->ScreenPixel(h, 5, 5), expectFace);

  // A key press with its text.
  XEvent key{};
  key.xkey.type = kXKeyPress;
  key.xkey.keycode = XKeysymToKeycode(static_cast<Display*>(host->GetDisplay()), XK_a);
  key.xkey.same_screen = True;
  Send(&form, key);
  EXPECT_TRUE(RunUntil([&] { return p->typed == u"a"; }));

  // A button press lands on the control.
  XEvent press{};
  press.xbutton.type = ButtonPress;
  press.xbutton.button = 1;
  press.xbutton.x = 50;
  press.xbutton.y = 40;
  press.xbutton.same_screen = True;
  Send(&form, press);
  press.xbutton.type = ButtonRelease;
  Send(&form, press);
  EXPECT_TRUE(RunUntil([&] { return p->clicks == 1; }));

  // The window manager's close request closes the form.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.format = 32;
  close.xclient.message_type = XInternAtom(static_cast<Display*>(host->GetDisplay()), "WM_PROTOCOLS", False);
  close.xclient.data.l[0] =
      static_cast<long>(XInternAtom(static_cast<Display*>(host->GetDisplay()), "WM_DELETE_WINDOW", False));
  Send(&form, close);
  EXPECT_TRUE(RunUntil([&] { return !form.GetVisible(); }));
}

TEST_F(X11HostTest, LosingTheKeyboardDeactivatesAndEndsADrag) {
  TForm form(nullptr);
  form.SetBounds(10, 10, 200, 150);
  auto* p = new Painter(&form);
  p->SetParent(&form);
  form.Show();
  HWND h = form.GetHandle();
  ASSERT_TRUE(RunUntil([&] { return host->ScreenPixel(h, 60, 50) == 0xFF0000; }));
  ASSERT_EQ(GetActiveWindow(), h);
  SetCapture(p->GetHandle());
  int cancels = 0;
  p->WindowProc = [&, old = p->WindowProc](TMessage& m) {
    if (m.Msg == WM_CANCELMODE) ++cancels;
    old(m);
  };
  // A grab by the window manager is no loss.
  XEvent out{};
  out.xfocus.type = FocusOut;
  out.xfocus.mode = NotifyGrab;
  out.xfocus.detail = NotifyNonlinear;
  Send(&form, out);
  int rounds = 0;
  RunUntil([&] { return ++rounds > 8; });
  EXPECT_EQ(GetCapture(), p->GetHandle());
  out.xfocus.mode = NotifyNormal;
  Send(&form, out);
  EXPECT_TRUE(RunUntil([&] { return GetActiveWindow() == nullptr; }));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(form.GetActive());
}

TEST_F(X11HostTest, PopupMenusAreOverrideRedirectAndNeverFocused) {
  TForm form(nullptr);
  form.SetBounds(10, 10, 200, 150);
  form.Show();
  ASSERT_TRUE(RunUntil([&] { return host->ScreenPixel(form.GetHandle(), 5, 5) >= 0; }));
  HWND active = GetActiveWindow();
  TPopupMenu menu(&form);
  auto* item = new TMenuItem(&menu);
  item->SetCaption(u"Item");
  menu.GetItems()->Add(item);
  // With a host, Popup runs the menu's loop: the checks run inside it, from
  // a posted message, and close the menu at the end.
  bool overrideRedirect = false, painted = false;
  HWND helper = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_USER) return;
    HWND p = menu.PopupWindows().at(0);
    Display* d = static_cast<Display*>(host->GetDisplay());
    XWindowAttributes attrs;
    overrideRedirect = XGetWindowAttributes(d, host->XWindowOf(p), &attrs) && attrs.override_redirect;
    COLORREF menuColor = ColorToRGB(clMenu);
    long long expect = ((menuColor & 0xFF) << 16) | (menuColor & 0xFF00) | ((menuColor >> 16) & 0xFF);
    painted = RunUntil([&] { return host->ScreenPixel(p, 6, 12) == expect; });
    menu.CloseMenu();
  });
  PostMessage(helper, WM_USER, 0, 0);
  menu.Popup(40, 40);
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_TRUE(overrideRedirect);
  EXPECT_TRUE(painted);
  EXPECT_EQ(GetActiveWindow(), active);
  DeallocateHWnd(helper);
}

// A menu whose caption is wider than the screen stays on the screen in X11
// too, its short-cut drawn inside the window's right end.
TEST_F(X11HostTest, AMenuWiderThanTheScreenStaysOnTheScreen) {
  TForm form(nullptr);
  form.SetBounds(10, 10, 200, 150);
  form.Show();
  ASSERT_TRUE(RunUntil([&] { return host->ScreenPixel(form.GetHandle(), 5, 5) >= 0; }));
  TRect work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  TPopupMenu menu(&form);
  auto* item = new TMenuItem(&menu);
  item->SetCaption(UnicodeString(std::size_t(work.Width() / 3), u'W'));
  item->SetShortCut(scShift + scCtrl + scAlt + VK_F12);
  menu.GetItems()->Add(item);
  int left = -1, right = -1, inkAt = -1;
  HWND helper = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_USER) return;
    HWND p = menu.PopupWindows().at(0);
    RunUntil([&] { return host->ScreenPixel(p, 6, 12) >= 0; });
    Display* d = static_cast<Display*>(host->GetDisplay());
    XWindowAttributes attrs;
    ::Window child;
    if (XGetWindowAttributes(d, host->XWindowOf(p), &attrs) &&
        XTranslateCoordinates(d, host->XWindowOf(p), attrs.root, 0, 0, &left, &right, &child))
      right = left + attrs.width;
    // The short-cut's ink: the rightmost text pixel of the row, left of the
    // arrow column.
    const TRect row = MenuItemRects(p).at(0).second;
    COLORREF menuColor = ColorToRGB(clMenu);
    long long back = ((menuColor & 0xFF) << 16) | (menuColor & 0xFF00) | ((menuColor >> 16) & 0xFF);
    for (int x = row.Right - 1; x > row.Right - 80 && inkAt < 0; --x)
      for (int y = row.Top + 2; y < row.Bottom - 2; ++y)
        if (host->ScreenPixel(p, x, y) != back) {
          inkAt = x;
          break;
        }
    menu.CloseMenu();
  });
  PostMessage(helper, WM_USER, 0, 0);
  menu.Popup(40, 40);
  DeallocateHWnd(helper);
  EXPECT_GE(left, work.Left);
  EXPECT_LE(right, work.Right);
  EXPECT_GT(inkAt, 0);
}


// A window wider than a pixel store can be (32767): the screen shows the
// part of it a screen can show, with its controls' pixels, and goes on
// showing them once the window is narrowed again.
TEST_F(X11HostTest, AWindowWiderThanAPixelStoreShowsItsPixels) {
  const WNDPROC bare = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_ERASEBKGND) return 1;
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    return DefWindowProc(h, m, w, l);
  };
  HWND top = CreateWindowExW(0, u"X11WideTop", u"", WS_POPUP, 0, 0, 40000, 120, nullptr, bare);
  HWND child = CreateWindowExW(0, u"X11WideChild", u"", WS_CHILD | WS_VISIBLE, 100, 60, 60, 40, top, bare);
  HDC dc = GetDC(child);
  HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  TRect r(0, 0, 20, 20);
  FillRect(dc, &r, green);
  DeleteObject(green);
  ReleaseDC(child, dc);
  ShowWindow(top, SW_SHOWNA);
  EXPECT_TRUE(RunUntil([&] { return host->ScreenPixel(top, 110, 70) == 0x00A000; }));
  SetWindowPos(top, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
  // The X window takes its new size in the loop's rounds: read the point
  // below the old height once it is there.
  EXPECT_TRUE(RunUntil([&] { return host->ScreenPixel(top, 250, 150) == 0xFFFFFF; }));
  EXPECT_EQ(host->ScreenPixel(top, 110, 70), 0x00A000);
}

// Children share their top-level window's pixels on the screen too: a DC of
// a covered child kept across its move draws where the child shows now,
// never at the old place nor over the sibling in front of it.
TEST_F(X11HostTest, AChildDCKeptAcrossAMoveDrawsWhereTheChildShows) {
  const WNDPROC solid = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_ERASEBKGND) return 1;
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      HBRUSH b = CreateSolidBrush(COLORREF(reinterpret_cast<std::uintptr_t>(GetProp(h, u"Colour"))));
      FillRect(dc, &ps.rcPaint, b);
      DeleteObject(b);
      EndPaint(h, &ps);
      return 0;
    }
    return DefWindowProc(h, m, w, l);
  };
  const auto make = [&](HWND parent, int x, int y, int cx, int cy, COLORREF colour) {
    HWND h = CreateWindowExW(0, u"X11SharedStore", u"", parent ? WS_CHILD | WS_VISIBLE : WS_POPUP, x, y, cx, cy,
                             parent, solid);
    SetProp(h, u"Colour", reinterpret_cast<HANDLE>(std::uintptr_t(colour)));
    return h;
  };
  HWND top = make(nullptr, 0, 0, 300, 200, RGB(0, 0, 200));
  HWND back = make(top, 20, 20, 100, 80, RGB(200, 0, 0));
  make(top, 70, 50, 100, 80, RGB(200, 200, 0));  // in front of `back`
  ShowWindow(top, SW_SHOWNA);
  ASSERT_TRUE(RunUntil([&] { return host->ScreenPixel(top, 30, 30) == 0xC80000; }));
  HDC dc = GetDC(back);
  SetWindowPos(back, nullptr, 180, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(RunUntil([&] { return host->ScreenPixel(top, 30, 30) == 0x0000C8; }));
  HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  TRect all(0, 0, 100, 80);
  FillRect(dc, &all, green);
  DeleteObject(green);
  ReleaseDC(back, dc);
  EXPECT_TRUE(RunUntil([&] { return host->ScreenPixel(top, 200, 120) == 0x00A000; }));
  EXPECT_EQ(host->ScreenPixel(top, 30, 30), 0x0000C8);   // where it was: the top-level's
  EXPECT_EQ(host->ScreenPixel(top, 100, 80), 0xC8C800);  // the sibling in front
}

// Closes each top-level window named `caption` from a connection of its own
// (as a window manager would) until stopped: the message box runs its own
// loop, so the test cannot answer it from its thread.
class BoxCloser {
 public:
  BoxCloser(const char* display, std::string caption) : FCaption(std::move(caption)) {
    // A window listed may be gone by the time its name is asked for: the
    // closer's own connection lets such errors pass, every other one goes
    // to the handler there was.
    sBefore = XSetErrorHandler([](Display* d, XErrorEvent* e) -> int {
      if (d == sOwn.load()) return 0;
      return sBefore ? sBefore(d, e) : 0;
    });
    FThread = std::thread([this, name = std::string(display)] { Run(name); });
  }
  ~BoxCloser() {
    FStop = true;
    FThread.join();
    XSetErrorHandler(sBefore);
  }
  int closed() const { return FClosed; }

 private:
  void Run(const std::string& name) {
    Display* d = XOpenDisplay(name.c_str());
    if (!d) return;
    sOwn = d;
    Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
    while (!FStop) {
      ::Window root = 0, parent = 0, *children = nullptr;
      unsigned int n = 0;
      if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n; ++i) {
          char* title = nullptr;
          if (XFetchName(d, children[i], &title) && title) {
            if (FCaption == title) {
              XEvent close{};
              close.xclient.type = ClientMessage;
              close.xclient.window = children[i];
              close.xclient.format = 32;
              close.xclient.message_type = protocols;
              close.xclient.data.l[0] = static_cast<long>(del);
              XSendEvent(d, children[i], False, NoEventMask, &close);
              XFlush(d);
              ++FClosed;
            }
            XFree(title);
          }
        }
        if (children) XFree(children);
      }
      usleep(20000);
    }
    XCloseDisplay(d);
    sOwn = nullptr;
  }
  static inline std::atomic<Display*> sOwn{nullptr};
  static inline XErrorHandler sBefore = nullptr;
  std::string FCaption;
  std::atomic<bool> FStop{false};
  std::atomic<int> FClosed{0};
  std::thread FThread;
};

// The box lays its text out with Pango like every other text: a letter
// carrying tens of thousands of marks would make the shaper abort the
// process while the box measures or paints it.
TEST_F(X11HostTest, TheMessageBoxShowsALetterUnderTensOfThousandsOfMarks) {
  const std::u16string runs[] = {u"\u0628" + std::u16string(70000, u'\u064E'),  // beh under fathas
                                 u"\u05E9" + std::u16string(70000, u'\u05B8') + u" 12"};  // Hebrew points
  Display* d = static_cast<Display*>(host->GetDisplay());
  for (const std::u16string& run : runs) {
    BoxCloser closer(DisplayString(d), "hostile-box");
    EXPECT_EQ(MessageBoxW(nullptr, u"Order " + run + u" paid", u"hostile-box", MB_OK), IDOK);
    EXPECT_GE(closer.closed(), 1);
  }
}

}  // namespace
