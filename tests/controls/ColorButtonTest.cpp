// The colour button and its palette: placement, the 40 colours by pixel,
// the three palette messages, the default colour and re-choosing.
#include <gtest/gtest.h>

#include "controls/ColorForm.h"
#include "controls/DropDownButton.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/StdCtrls.h"

using namespace plat;
using velt::TColorButton;

namespace {

// Fixture with a colour button on a shown form. The two handlers count colour choices and clicks,
// and the tests read the counters to tell which events an action caused.
class ColorButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    form = new TForm(Application);
    form->SetBounds(100, 80, 300, 200);
    // The form owns the button, so deleting the form in TearDown frees both.
    button = new TColorButton(form);
    button->SetParent(form);
    // Of the 34 pixels, the first 23 are the button part and the rest is the arrow. In the tests x
    // = 5 therefore hits the button part and x = 30 the arrow.
    button->SetBounds(200, 10, 34, 23);
    button->OnSetColor = [this](TObject*) { ++sets; };
    button->OnClick = [this](TObject*) { ++clicks; };
    form->Show();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    ResetWindowSystem();
  }
  // Takes coordinates relative to the button and adds its place on the form, because the mouse
  // input is sent to the form. The queue is run until idle so the effects are complete when the
  // call returns.
  void Press(int x, int y) {
    HeadlessHost::MouseMove(form, button->GetLeft() + x, button->GetTop() + y);
    HeadlessHost::MouseDown(form, button->GetLeft() + x, button->GetTop() + y);
    HeadlessHost::RunUntilIdle();
  }
  void Release(int x, int y) {
    HeadlessHost::MouseMove(form, button->GetLeft() + x, button->GetTop() + y);
    HeadlessHost::MouseUp(form, button->GetLeft() + x, button->GetTop() + y);
    HeadlessHost::RunUntilIdle();
  }
  // Leaves the cursor over the arrow, which the deactivation test depends on. A failed ASSERT here
  // ends this helper but not the test that called it.
  void OpenPalette() {
    Press(30, 10);
    Release(30, 10);
    ASSERT_TRUE(button->GetListVisible());
  }
  HWND Palette() { return button->GetColorForm()->GetHandle(); }
  // The WPARAM carries the window that sends the message, and the palette unless another is given.
  // The value 0 stands for the palette and so can't be sent itself.
  LRESULT SendToButton(UINT msg, LPARAM l, WPARAM w = 0) {
    return SendMessage(button->GetHandle(), msg, w ? w : reinterpret_cast<WPARAM>(Palette()), l);
  }
  TForm* form = nullptr;
  TColorButton* button = nullptr;
  int sets = 0;
  int clicks = 0;
};

TEST_F(ColorButtonTest, ConstructionAndFace) {
  EXPECT_EQ(button->GetSelected(), 0);
  EXPECT_EQ(button->GetDefaultColor(), 0);
  EXPECT_TRUE(button->GetTabStop());
  EXPECT_EQ(button->GetGraphic()->GetWidth(), 15);
  EXPECT_EQ(button->GetGraphic()->GetHeight(), 13);
  button->SetSelected(clRed);
  EXPECT_EQ(sets, 1);
  button->SetSelected(clRed);  // unchanged: nothing
  EXPECT_EQ(sets, 1);
  // Lets the button repaint before its pixels are read.
  HeadlessHost::RunUntilIdle();
  // The colour bar (3, 17) - (20, 20) of the 23-wide button part.
  EXPECT_EQ(HeadlessHost::PixelAt(button, 3, 17), 0x0000FF);
  // The right and bottom bounds are exclusive: (19, 19) still belongs to the bar, while column 20
  // and row 20 already show the button face.
  EXPECT_EQ(HeadlessHost::PixelAt(button, 19, 19), 0x0000FF);
  EXPECT_EQ(HeadlessHost::PixelAt(button, 20, 19), ColorToRGB(clBtnFace));
  EXPECT_EQ(HeadlessHost::PixelAt(button, 10, 20), ColorToRGB(clBtnFace));
}

TEST_F(ColorButtonTest, PaletteShowsItsFortyColoursBelowTheButton) {
  OpenPalette();
  velt::TfrmColor* pal = button->GetColorForm();
  TRect r;
  GetWindowRect(Palette(), &r);
  TPoint br = button->ClientToScreen(TPoint(button->GetWidth(), button->GetHeight()));
  // The palette is right-aligned with the button and starts 2 pixels below it.
  EXPECT_EQ(r.Right, br.X);
  EXPECT_EQ(r.Top, br.Y + 2);
  EXPECT_EQ(r.Width(), 160);
  EXPECT_EQ(r.Height(), 135);
  EXPECT_TRUE(IsWindowVisible(Palette()));
  for (int n = 1; n <= 40; ++n) {
    // Eight squares to a row, 18 pixels apart, starting at (8, 36); the added 9 aims at a square's
    // middle. Colour 17 is column 0, row 2, so its point is (17, 81).
    int x = 8 + 18 * ((n - 1) % 8) + 9, y = 36 + 18 * ((n - 1) / 8) + 9;
    EXPECT_EQ(HeadlessHost::PixelAt(pal, x, y), ColorToRGB(velt::PaletteColors[static_cast<size_t>(n - 1)]))
        << "colour " << n;
  }
  // The shadow line at the top.
  EXPECT_EQ(HeadlessHost::PixelAt(pal, 10, 5), ColorToRGB(clBtnShadow));
}

TEST_F(ColorButtonTest, PalettePlacedByTheButtonEvenAtTheScreenEdge) {
  // The form's right edge lies 50 pixels beyond the screen, as it starts 250 before the edge and
  // is 300 wide. The palette must still line up with the button and not be moved elsewhere.
  form->SetBounds(GetSystemMetrics(SM_CXSCREEN) - 250, 80, 300, 200);  // partly off the screen
  HeadlessHost::RunUntilIdle();
  OpenPalette();
  TRect r;
  GetWindowRect(Palette(), &r);
  EXPECT_EQ(r.Right, button->ClientToScreen(TPoint(button->GetWidth(), 0)).X);
}

TEST_F(ColorButtonTest, ChoosingAColourBySquareAndMessage) {
  OpenPalette();
  velt::TfrmColor* pal = button->GetColorForm();
  // Colour 17 (255, 0, 0) by a click on its square.
  HeadlessHost::Click(pal, 8 + 9, 36 + 2 * 18 + 9);
  HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(button->GetListVisible());
  EXPECT_FALSE(IsWindowVisible(Palette()));
  EXPECT_EQ(button->GetSelected(), 0x0000FF);
  EXPECT_EQ(sets, 1);
  EXPECT_EQ(button->GetState(), velt::bsNormal);
  // The same colour again still fires.
  OpenPalette();
  // Choosing in the palette fires OnSetColor even for the colour already selected, unlike
  // SetSelected, which does nothing when the value is unchanged.
  SendToButton(velt::WM_COLORCHOSEN, 0x0000FF);
  EXPECT_EQ(sets, 2);
  EXPECT_EQ(clicks, 0);
}

TEST_F(ColorButtonTest, CancelAndDeactivate) {
  button->SetSelected(clLime);
  // SetSelected has just raised the counter, so it is cleared to count only what the palette
  // messages cause.
  sets = 0;
  OpenPalette();
  SendToButton(velt::WM_COLORCANCEL, 0);
  EXPECT_FALSE(button->GetListVisible());
  EXPECT_EQ(button->GetState(), velt::bsFocus);
  EXPECT_EQ(button->GetSelected(), clLime);
  EXPECT_EQ(sets, 0);

  // Losing the focus with the cursor over the button keeps the palette.
  OpenPalette();
  // Depends on OpenPalette having left the cursor on the button. A deactivation then keeps the
  // list open, so that the button's own press and release can decide about closing it.
  SendToButton(velt::WM_COLORDEACTIVE, 0);
  EXPECT_TRUE(button->GetListVisible());
  EXPECT_EQ(button->GetState(), velt::bsNormal);
  // From another window: nothing closes.
  HeadlessHost::MouseMove(form, 5, 150);
  SendToButton(velt::WM_COLORDEACTIVE, 0, reinterpret_cast<WPARAM>(form->GetHandle()));
  EXPECT_TRUE(button->GetListVisible());
  // From the palette with the cursor away: it closes.
  SendToButton(velt::WM_COLORDEACTIVE, 0);
  EXPECT_FALSE(button->GetListVisible());
  EXPECT_EQ(sets, 0);
}

TEST_F(ColorButtonTest, EscapeInThePaletteCancels) {
  OpenPalette();
  // The key goes to the focused window, so the palette needs the focus first.
  button->GetColorForm()->SetFocus();
  HeadlessHost::KeyPress(VK_ESCAPE);
  HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(button->GetListVisible());
}

TEST_F(ColorButtonTest, DefaultColourShowsAndIsChosenAsRgb) {
  struct Case {
    TColor defaultColor;
    // One plain colour and one system colour. The system colour must be shown and selected as its
    // RGB value, not as the symbolic constant, which is why ColorToRGB gives the expectation.
    COLORREF expected;
  } cases[] = {{clRed, 0x0000FF}, {clBtnFace, ColorToRGB(clBtnFace)}};
  for (const Case& c : cases) {
    button->SetDefaultColor(c.defaultColor);
    OpenPalette();
    velt::TfrmColor* pal = button->GetColorForm();
    // The default button's interior (glyph at (11, 13), 139 x 18).
    EXPECT_EQ(HeadlessHost::PixelAt(pal, 8 + 3 + 20, 11 + 2 + 9), static_cast<long long>(c.expected));
    // The point (78, 22) lies on the default button above the squares.
    HeadlessHost::Click(pal, 8 + 70, 11 + 11);
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(static_cast<COLORREF>(button->GetSelected()), c.expected);
    EXPECT_FALSE(button->GetListVisible());
  }
}

TEST_F(ColorButtonTest, ButtonPartClickAppliesTheColourAgain) {
  // A click on the button part fires both OnClick and OnSetColor, although the selected colour
  // hasn't changed.
  Press(5, 5);
  Release(5, 5);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(sets, 1);
  // Pressed on the arrow, released on the button part: neither.
  Press(30, 5);
  ASSERT_TRUE(button->GetListVisible());
  SendToButton(velt::WM_COLORCANCEL, 0);
  // The press began on the arrow, so letting go over the button part doesn't count as a click.
  Release(5, 5);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(sets, 1);
}

TEST_F(ColorButtonTest, SecondPressOnTheButtonClosesThePalette) {
  OpenPalette();
  // The second press leaves the list open, and the release that follows closes it. Checking
  // between the two pins down that order.
  Press(30, 5);
  EXPECT_TRUE(button->GetListVisible());
  Release(30, 5);
  EXPECT_FALSE(button->GetListVisible());
}

// A handler that deletes the colour button, or releases its form, during
// the button's own press, release or the palette's choice: the message ends
// there without touching the button or its palette, and the form with its
// other control stands (or goes, once released).
TEST_F(ColorButtonTest, AHandlerThatDeletesTheButtonOrItsFormEndsTheMessage) {
  enum class Where { InitData, DropMouseDown, MouseDownOnArrow, MouseDownOnButton, SetColorFromPalette,
                     SetColorOnClick, ReleaseFormOnSecondPress, ReleaseFormOnChoice };
  const Where all[] = {Where::InitData,          Where::DropMouseDown,       Where::MouseDownOnArrow,
                       Where::MouseDownOnButton, Where::SetColorFromPalette, Where::SetColorOnClick,
                       Where::ReleaseFormOnSecondPress, Where::ReleaseFormOnChoice};
  for (Where w : all) {
    SCOPED_TRACE(static_cast<int>(w));
    // A second control on the same form, which must survive with its text when only the button is
    // deleted.
    auto* other = new TEdit(form);
    other->SetParent(form);
    other->SetBounds(10, 10, 60, 21);
    other->SetText(u"kept");
    bool formGone = false;
    // Owned by the form, so it is destroyed along with it and sets the flag. That tells whether
    // the form is gone without touching a pointer that may no longer be valid.
    struct TWatch : TComponent {
      bool* Gone;
      TWatch(TComponent* O, bool* G) : TComponent(O), Gone(G) {}
      ~TWatch() override { *Gone = true; }
    };
    new TWatch(form, &formGone);
    auto Delete = [this] {
      // The member is cleared before the delete, and the local holds the pointer meanwhile. A null
      // `button` afterwards also shows that the handler really ran.
      TColorButton* gone = button;
      button = nullptr;
      delete gone;
    };
    const bool releases = w == Where::ReleaseFormOnSecondPress || w == Where::ReleaseFormOnChoice;
    auto Strike = [this, Delete, releases] {
      if (releases)
        form->Release();
      else
        Delete();
    };
    // Read in advance because the handler may delete the button between press and release. The
    // fixture's Press and Release ask the button for its position and can't be used here.
    const int left = button->GetLeft(), top = button->GetTop();
    auto press = [&](int x) {
      HeadlessHost::MouseMove(form, left + x, top + 5);
      HeadlessHost::MouseDown(form, left + x, top + 5);
      HeadlessHost::RunUntilIdle();
    };
    auto release = [&](int x) {
      // The form may have been destroyed during the press, and then there is no window left to
      // send the release to.
      if (formGone) return;
      HeadlessHost::MouseUp(form, left + x, top + 5);
      HeadlessHost::RunUntilIdle();
    };
    switch (w) {
      case Where::InitData:
        button->OnInitData = [Strike](TObject*) { Strike(); };
        press(30), release(30);
        break;
      case Where::DropMouseDown:
        button->OnDropMouseDown = [Strike](TObject*, TMouseButton, TShiftState, int, int) { Strike(); };
        press(30), release(30);
        break;
      case Where::MouseDownOnArrow:
      case Where::MouseDownOnButton: {
        const int x = w == Where::MouseDownOnArrow ? 30 : 5;
        button->OnMouseDown = [Strike](TObject*, TMouseButton, TShiftState, int, int) { Strike(); };
        press(x), release(x);
        break;
      }
      case Where::SetColorFromPalette:
      case Where::ReleaseFormOnChoice: {
        // The palette is opened before the handler is set, so the handler can strike only at the
        // choice itself.
        press(30), release(30);
        ASSERT_TRUE(button->GetListVisible());
        button->OnSetColor = [Strike](TObject*) { Strike(); };
        HeadlessHost::Click(button->GetColorForm(), 8 + 9, 36 + 2 * 18 + 9);
        HeadlessHost::RunUntilIdle();
        break;
      }
      case Where::SetColorOnClick:
        button->OnSetColor = [Strike](TObject*) { Strike(); };
        press(5), release(5);
        break;
      case Where::ReleaseFormOnSecondPress:
        // A first full click opens the palette undisturbed. The handler set after it then releases
        // the form during the second press, while the list is open.
        press(30), release(30);
        ASSERT_TRUE(button->GetListVisible());
        button->OnDropMouseDown = [Strike](TObject*, TMouseButton, TShiftState, int, int) { Strike(); };
        press(30), release(30);
        break;
    }
    HeadlessHost::RunUntilIdle();
    if (releases) {
      EXPECT_TRUE(formGone);
      // The form has already freed itself and the button, so both pointers are cleared and the
      // delete below does nothing.
      form = nullptr, button = nullptr;
    } else {
      EXPECT_FALSE(formGone);
      EXPECT_EQ(button, nullptr);
      // The edit must be the only control left, so the deleted button has also been taken off its
      // parent.
      ASSERT_EQ(form->GetControlCount(), 1);
      EXPECT_EQ(form->GetControl(0), other);
      EXPECT_EQ(other->GetText(), u"kept");
      delete other;
    }
    // The next round gets a fresh form and button.
    delete form;
    // The new button gets no counting handlers, since each round sets the one handler it needs and
    // the counters aren't checked in this test.
    form = new TForm(Application);
    form->SetBounds(100, 80, 300, 200);
    button = new TColorButton(form);
    button->SetParent(form);
    button->SetBounds(200, 10, 34, 23);
    form->Show();
    HeadlessHost::RunUntilIdle();
  }
}

}  // namespace
