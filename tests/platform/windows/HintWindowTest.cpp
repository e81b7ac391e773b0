// What hint windows stand on: topmost windows, window regions, windows the
// mouse passes through, cursor pictures, and the application's hints with
// their pauses on the test clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Forms.h"
#include "platform/windows/HintWindow.h"

using namespace plat;

namespace {

// Drives hint windows through the headless host, with simulated mouse, keys and clock, and checks
// the result by window lookups and painted pixels. The fixture shows a form with one Target on it;
// Target logs mouse presses and catches CM_HINTSHOW, so a test can read the text offered and
// answer the request itself. The hint window class, the pauses and the ShowHint switch belong to
// the application, not to a test, so SetUp sets them and TearDown puts the class and switch back.
// Hint tests move the mouse first and then advance the clock, because the pause counts on that
// clock.
class Target : public TCustomControl {
 public:
  explicit Target(TComponent* owner) : TCustomControl(owner) { SetBounds(10, 10, 100, 80); }
  std::vector<std::string> log;
  LRESULT hintShowAnswer = 0;
  UnicodeString hintShown;

 protected:
  void Paint() override {
    // White differs from the form's clBtnFace, so one pixel tells whether the control or the form
    // shows at a point.
    GetCanvas()->GetBrush()->SetColor(clWhite);
    GetCanvas()->FillRect(GetClientRect());
  }
  void MouseDown(TMouseButton, TShiftState, int x, int y) override {
    log.push_back("down " + std::to_string(x) + "," + std::to_string(y));
  }
  // The message stops here and is not passed on, so hintShowAnswer alone decides: 0 lets the hint
  // appear, 1 keeps it away. The text is stored before answering, so a refused hint is recorded
  // too.
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_HINTSHOW) {
      hintShown = reinterpret_cast<THintInfo*>(m.LParam)->HintStr;
      m.Result = hintShowAnswer;
      return;
    }
    TCustomControl::Dispatch(m);
  }
};

// A hint window class of our own, to see which class the application uses.
class OtherHintWindow : public THintWindow {
 public:
  using THintWindow::THintWindow;
};

class HintWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    // ShowHint goes off before the class is set and on after it, because the class is read only at
    // the moment ShowHint turns on.
    Application->SetShowHint(false);
    HintWindowClass = &MakeHintWindow<THintWindow>;
    Application->SetShowHint(true);
    Application->SetHintPause(500);
    Application->SetHintHidePause(2500);
    // The form has no owner, so TearDown must delete it; the target is owned by the form and goes
    // with it.
    form = new TForm(nullptr);
    form->SetBounds(100, 100, 300, 200);
    target = new Target(form);
    target->SetParent(form);
    form->Show();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    // The hint is ended while its control still exists, and the queue is emptied after the form is
    // gone but before the window system is reset.
    Application->CancelHint();
    delete form;
    HeadlessHost::RunUntilIdle();
    Application->SetShowHint(false);
    HintWindowClass = &MakeHintWindow<THintWindow>;
    Application->SetShowHint(true);
    ResetWindowSystem();
  }
  // The hint window is null while ShowHint is off. HandleAllocated is asked before GetHandle, so
  // the check does not call for a handle that has not been made yet.
  bool HintVisible() {
    THintWindow* w = Application->GetHintWindow();
    return w && w->HandleAllocated() && IsWindowVisible(w->GetHandle());
  }
  TForm* form = nullptr;
  Target* target = nullptr;
};

// ---- Topmost windows ----------------------------------------------------------

TEST_F(HintWindowTest, ATopmostWindowStaysInFrontAndShowsWithoutTakingTheActivation) {
  HWND main = form->GetHandle();
  ASSERT_EQ(GetActiveWindow(), main);
  HWND pop = CreateWindowExW(0, u"Pop", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr);
  SetWindowPos(pop, HWND_TOPMOST, 10, 10, 50, 50, SWP_NOACTIVATE);
  ShowWindow(pop, SW_SHOWNOACTIVATE);
  EXPECT_EQ(GetActiveWindow(), main) << "shown without activation";
  EXPECT_TRUE(GetWindowLong(pop, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Another window activated or made later still lies behind it.
  HWND later = CreateWindowExW(0, u"Later", u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr);
  SetActiveWindow(main);
  SetWindowPos(later, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetTopLevelWindows().front(), pop);
  // The point (20, 20) lies in both popups, 10 to 60 and 0 to 50, so only their order in depth
  // decides which is found.
  EXPECT_EQ(WindowFromPoint(TPoint(20, 20)), pop);
  // No longer topmost: an ordinary window again.
  SetWindowPos(pop, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The same raise that failed to pass the topmost window above now succeeds.
  SetWindowPos(later, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetTopLevelWindows().front(), later);
  DestroyWindow(pop);
  DestroyWindow(later);
}

// ---- Window regions -------------------------------------------------------------

TEST_F(HintWindowTest, TheWindowRegionDecidesWhatShowsAndWhatTakesTheMouse) {
  // The control's window keeps only a disc: its corners show the form, and
  // clicks there reach the form.
  HWND h = target->GetHandle();
  // After success the window owns the region, so it is not deleted here. The ellipse has its
  // centre at (50, 40) and radii 50 and 40: for (1, 1) the sum is about 0.96 + 0.95, above 1 and
  // so outside.
  ASSERT_EQ(SetWindowRgn(h, CreateEllipticRgn(0, 0, 100, 80), TRUE_), 1);
  EXPECT_TRUE(HasWindowRegion(h));
  // The form has to paint the uncovered corners before pixels are read.
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(HeadlessHost::PixelAt(target, 50, 40), 0xFFFFFF);
  EXPECT_EQ(HeadlessHost::PixelAt(target, 1, 1), static_cast<long long>(ColorToRGB(clBtnFace)));
  TPoint corner = target->ClientToScreen(TPoint(1, 1)), middle = target->ClientToScreen(TPoint(50, 40));
  EXPECT_EQ(WindowFromPoint(corner), form->GetHandle());
  EXPECT_EQ(WindowFromPoint(middle), h);
  HeadlessHost::Click(target, 1, 1);
  HeadlessHost::Click(target, 50, 40);
  EXPECT_EQ(target->log, std::vector<std::string>{"down 50,40"});

  // GetWindowRgn gives a copy; null gives the whole window back.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn fills a region that must already exist, hence the empty rectangle made first. It
  // stays the caller's, so the test deletes it.
  EXPECT_EQ(GetWindowRgn(h, copy), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(copy, 50, 40));
  EXPECT_FALSE(PtInRegion(copy, 1, 1));
  SetWindowRgn(h, nullptr, TRUE_);
  // ERROR_REGION here means that the window has no region, which is the expected state after
  // passing null.
  EXPECT_EQ(GetWindowRgn(h, copy), ERROR_REGION);
  EXPECT_EQ(WindowFromPoint(corner), h);
  EXPECT_EQ(HeadlessHost::PixelAt(target, 1, 1), 0xFFFFFF);
  DeleteObject(copy);
  // An empty region hides the whole window.
  SetWindowRgn(h, CreateRectRgn(0, 0, 0, 0), TRUE_);
  EXPECT_EQ(WindowFromPoint(middle), form->GetHandle());
  EXPECT_EQ(SetWindowRgn(nullptr, nullptr, TRUE_), 0);
}

TEST_F(HintWindowTest, TheMousePassesThroughAHintWindowToTheControlBeneath) {
  THintWindow hint(nullptr);
  TPoint p = target->ClientToScreen(TPoint(30, 30));
  hint.ActivateHint(TRect(p.X - 10, p.Y - 10, p.X + 60, p.Y + 20), u"hint");
  ASSERT_TRUE(IsWindowVisible(hint.GetHandle()));
  EXPECT_EQ(GetActiveWindow(), form->GetHandle());
  // The lookup still names the hint window, so passing through is a matter of where the click is
  // delivered: the target logs it in its own coordinates.
  EXPECT_EQ(WindowFromPoint(p), hint.GetHandle());
  HeadlessHost::Click(target, 30, 30);
  EXPECT_EQ(target->log, std::vector<std::string>{"down 30,30"});
  EXPECT_EQ(GetActiveWindow(), form->GetHandle());
}

// ---- Cursor pictures ------------------------------------------------------------

// Bit (x, y) of a 1-bit bitmap, top row first.
struct MonoBits {
  int width = 0, height = 0, stride = 0;
  std::vector<BYTE> bits;
  explicit MonoBits(HBITMAP bm) {
    BITMAP info;
    GetObject(bm, sizeof(info), &info);
    width = info.bmWidth;
    height = info.bmHeight;
    // BITMAPINFO has room for one colour, but GetDIBits writes two for a 1-bit picture; this
    // struct provides the space.
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colors[2];
    } bmi{};
    bmi.h.biSize = sizeof(BITMAPINFOHEADER);
    bmi.h.biWidth = width;
    // A negative height asks for rows from the top down, which Bit relies on.
    bmi.h.biHeight = -height;
    bmi.h.biPlanes = 1;
    bmi.h.biBitCount = 1;
    // Rows are padded to whole 32-bit units: a width of 32 takes 4 bytes, 33 takes 8.
    stride = ((width + 31) / 32) * 4;
    bits.resize(static_cast<std::size_t>(stride) * height);
    HDC dc = CreateCompatibleDC(nullptr);
    GetDIBits(dc, bm, 0, height, bits.data(), reinterpret_cast<BITMAPINFO*>(&bmi), DIB_RGB_COLORS);
    DeleteDC(dc);
  }
  // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted right by 5.
  int Bit(int x, int y) const { return (bits[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1; }
  // Searches rows from to - 1 up to from, so the first match is the lowest on screen; -1 means no
  // such bit.
  int LowestRowWith(int value, int from, int to) const {
    for (int y = to - 1; y >= from; --y)
      for (int x = 0; x < width; ++x)
        if (Bit(x, y) == value) return y;
    return -1;
  }
};

TEST_F(HintWindowTest, StandardCursorsAreMonochromeMasksWithTheirHotSpots) {
  struct Case {
    int shape;
    DWORD hotX, hotY;
  } cases[] = {{IDC_ARROW, 0, 0}, {IDC_IBEAM, 16, 16}, {IDC_CROSS, 15, 15}, {IDC_SIZEWE, 16, 16},
               {IDC_SIZENS, 16, 16}, {IDC_HAND, 7, 0}, {IDC_WAIT, 16, 16}, {IDC_NO, 16, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(LoadCursor(nullptr, c.shape), &info));
    EXPECT_EQ(info.xHotspot, c.hotX);
    EXPECT_EQ(info.yHotspot, c.hotY);
    // Without a colour bitmap the mask holds two pictures, the AND half in rows 0 to 31 and the
    // XOR half in rows 32 to 63.
    EXPECT_EQ(info.hbmColor, nullptr);
    MonoBits mask(info.hbmMask);
    ASSERT_EQ(mask.width, 32);
    ASSERT_EQ(mask.height, 64);
    // Where the AND half keeps the screen (1) the XOR half leaves it too;
    // the hot spot lies on the picture's bounding box.
    int lowest = mask.LowestRowWith(0, 0, 32);
    // An AND half without any opaque pixel would give -1 and fail here, even for a hot spot in row
    // 0.
    EXPECT_GE(lowest, static_cast<int>(c.hotY));
    // GetIconInfo makes new bitmaps for each call, and the caller must free them.
    DeleteObject(info.hbmMask);
  }
  // The arrow: opaque down to row 20, white inside its black outline.
  ICONINFO arrow;
  GetIconInfo(LoadCursor(nullptr, IDC_ARROW), &arrow);
  MonoBits m(arrow.hbmMask);
  EXPECT_EQ(m.LowestRowWith(0, 0, 32), 20);
  EXPECT_EQ(m.Bit(0, 0), 0) << "the tip is opaque";
  EXPECT_EQ(m.Bit(0, 32), 0) << "and black";
  // Row 3 of the XOR half is row 35 of the mask. AND 0 with XOR 1 gives white, AND 0 with XOR 0
  // black.
  EXPECT_EQ(m.Bit(1, 32 + 3), 1) << "the inside is white";
  EXPECT_EQ(m.Bit(20, 5), 1) << "outside, the screen shows";
  DeleteObject(arrow.hbmMask);

  ICONINFO none;
  EXPECT_FALSE(GetIconInfo(nullptr, &none));
}

TEST_F(HintWindowTest, ACursorFromANamedResourceHasAColourPictureAndAMaskOfItsSize) {
  HCURSOR cross = CreateNamedCursor(IDC_CROSS, u"CROSS");
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(cross, &info));
  ASSERT_NE(info.hbmColor, nullptr);
  MonoBits mask(info.hbmMask);
  EXPECT_EQ(mask.height, mask.width) << "not doubled: the colour picture holds the look";
  EXPECT_EQ(info.xHotspot, 15u);
  EXPECT_EQ(mask.Bit(15, 10), 0) << "opaque on the upright";
  EXPECT_EQ(mask.Bit(15, 15), 1) << "the centre is left open";
  EXPECT_EQ(mask.Bit(0, 0), 1);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  // This cursor was created by the test, so it is destroyed, unlike the shared ones from
  // LoadCursor.
  DestroyCursor(cross);
}

// ---- The application's hints ---------------------------------------------------

TEST_F(HintWindowTest, AHintShowsAfterThePauseAndHidesAfterTheHidePause) {
  target->SetHint(u"Target hint");
  target->SetShowHint(true);
  HeadlessHost::MouseMove(target, 40, 30);
  // Running until idle handles messages without letting the pause elapse, so no hint may show yet.
  HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(HintVisible());
  // 499 and then 1 make exactly the 500 of the pause; 2499 and 1 below do the same for the hide
  // pause.
  HeadlessHost::AdvanceTime(499);
  EXPECT_FALSE(HintVisible());
  HeadlessHost::AdvanceTime(1);
  ASSERT_TRUE(HintVisible());
  THintWindow* w = Application->GetHintWindow();
  EXPECT_EQ(w->GetText(), u"Target hint");
  EXPECT_EQ(target->hintShown, u"Target hint");
  // Below the cursor, never activated.
  TPoint cursor = target->ClientToScreen(TPoint(40, 30));
  TRect r;
  GetWindowRect(w->GetHandle(), &r);
  EXPECT_EQ(r.Left, cursor.X);
  EXPECT_GT(r.Top, cursor.Y);
  EXPECT_EQ(GetActiveWindow(), form->GetHandle());
  EXPECT_TRUE(GetWindowLong(w->GetHandle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  HeadlessHost::AdvanceTime(2499);
  EXPECT_TRUE(HintVisible());
  HeadlessHost::AdvanceTime(1);
  EXPECT_FALSE(HintVisible());
  EXPECT_EQ(Application->GetHintControl(), nullptr);
}

TEST_F(HintWindowTest, KeysClicksAndCancelHintEndAHint) {
  target->SetHint(u"Target hint");
  target->SetShowHint(true);
  auto show = [&] {
    HeadlessHost::MouseMove(target, 40, 30);
    HeadlessHost::AdvanceTime(500);
    return HintVisible();
  };
  ASSERT_TRUE(show());
  HeadlessHost::KeyPress('A');
  HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(HintVisible());
  // The mouse is already at (40, 30) from the last show, so it moves away first and the move
  // inside show is a real change of position.
  HeadlessHost::MouseMove(target, 41, 30);
  ASSERT_TRUE(show());
  HeadlessHost::Click(target, 41, 30);
  EXPECT_FALSE(HintVisible());
  EXPECT_EQ(target->log.back(), "down 41,30") << "the click still reaches the control";
  HeadlessHost::MouseMove(target, 42, 30);
  ASSERT_TRUE(show());
  Application->CancelHint();
  EXPECT_FALSE(HintVisible());
}

TEST_F(HintWindowTest, AControlThatAnswersHintShowKeepsTheHintAway) {
  target->SetHint(u"Target hint");
  target->SetShowHint(true);
  target->hintShowAnswer = 1;
  HeadlessHost::MouseMove(target, 40, 30);
  HeadlessHost::AdvanceTime(500);
  EXPECT_EQ(target->hintShown, u"Target hint") << "asked";
  EXPECT_FALSE(HintVisible());
  // A control without ShowHint gets no hint either, nor does the form.
  target->hintShowAnswer = 0;
  target->SetShowHint(false);
  // Emptied so that an empty string afterwards proves the control was not even asked, though twice
  // the pause goes by.
  target->hintShown.clear();
  HeadlessHost::MouseMove(target, 45, 30);
  HeadlessHost::AdvanceTime(1000);
  EXPECT_TRUE(target->hintShown.empty());
  EXPECT_FALSE(HintVisible());
}

TEST_F(HintWindowTest, TogglingShowHintMakesAHintWindowOfTheCurrentClass) {
  // The window exists as soon as ShowHint is on, before any hint has been shown.
  THintWindow* first = Application->GetHintWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetOwner(), Application);
  HintWindowClass = &MakeHintWindow<OtherHintWindow>;
  EXPECT_EQ(Application->GetHintWindow(), first) << "the class counts when ShowHint turns on";
  Application->SetShowHint(false);
  EXPECT_EQ(Application->GetHintWindow(), nullptr);
  Application->SetShowHint(true);
  // OtherHintWindow adds no behaviour, so only its dynamic type shows which class was used.
  EXPECT_NE(dynamic_cast<OtherHintWindow*>(Application->GetHintWindow()), nullptr);
  // A hint shows through the new window.
  target->SetHint(u"Again");
  target->SetShowHint(true);
  HeadlessHost::MouseMove(target, 40, 30);
  HeadlessHost::AdvanceTime(500);
  EXPECT_TRUE(HintVisible());
}

TEST_F(HintWindowTest, FreeingTheControlWhoseHintShowsForgetsIt) {
  target->SetHint(u"Target hint");
  target->SetShowHint(true);
  HeadlessHost::MouseMove(target, 40, 30);
  HeadlessHost::AdvanceTime(500);
  ASSERT_EQ(Application->GetHintControl(), target);
  // The form would otherwise delete the target in TearDown; freeing it early must also take it off
  // the form.
  delete target;
  target = nullptr;
  EXPECT_EQ(Application->GetHintControl(), nullptr);
  // 3000 is beyond the hide pause of 2500, so a timer still holding the freed control would come
  // due here.
  HeadlessHost::AdvanceTime(3000);  // the hide pause finds nothing to touch
  HeadlessHost::RunUntilIdle();
}

}  // namespace
