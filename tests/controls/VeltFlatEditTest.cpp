// The flat edit: its border in each state by pixel, its height from the font
// and printing it with WM_PRINT.
#include <gtest/gtest.h>

#include <cairo.h>

#include "controls/VeltFlatEdit.h"
#include "platform/gdi/GdiCairo.h"
#include "platform/hosts/HeadlessHost.h"

using namespace plat;
using velt::TVeltFlatEdit;

namespace {

// Checks the flat edit by pixel in a headless window system: its border at rest, hovered, focused,
// not flat and disabled, then its height and its printed image. The fixture places a 100 by 19
// edit on a shown form and gives the focus to a second edit, so tests begin with the flat look.
// ExpectFlat and ExpectSunken hold the two border patterns and read through At, which drains
// pending work before it composes the window. They use fixed coordinates, so they fit the
// fixture's size alone.
std::uint32_t Rgb(int sysColor) {
  COLORREF c = GetSysColor(sysColor);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

class VeltFlatEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 300, 200);
    form->Show();
    edit = new TVeltFlatEdit(form);
    edit->SetParent(form);
    edit->SetBounds(20, 20, 100, 19);
    other = new TEdit(form);
    other->SetParent(form);
    other->SetBounds(20, 100, 100, 24);
    // Without this the edit under test could hold the focus and start out sunken.
    other->SetFocus();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
  }
  // The edit's whole window as shown.
  std::uint32_t At(int x, int y) {
    HeadlessHost::RunUntilIdle();
    cairo_surface_t* s = ComposeWindow(edit->GetHandle());
    cairo_surface_flush(s);
    // The offset is in bytes, hence the addition before the cast.
    auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    std::uint32_t v = row[x] & 0xFFFFFF;
    cairo_surface_destroy(s);
    return v;
  }
  // Two rings of button face, then one of window colour, sampled at opposite corners: (0, 0) with
  // (99, 18), (1, 1) with (98, 17), and (2, 2) with (97, 16).
  void ExpectFlat() {
    EXPECT_EQ(At(0, 0), Rgb(COLOR_BTNFACE));
    EXPECT_EQ(At(99, 18), Rgb(COLOR_BTNFACE));
    EXPECT_EQ(At(1, 1), Rgb(COLOR_BTNFACE));
    EXPECT_EQ(At(98, 17), Rgb(COLOR_BTNFACE));
    EXPECT_EQ(At(2, 2), Rgb(COLOR_WINDOW));
    EXPECT_EQ(At(97, 16), Rgb(COLOR_WINDOW));
  }
  // The outer ring is dark at the top and left and light at the bottom and right; the second ring
  // goes from button face to the 3D light colour. The third ring matches the flat look, so the
  // text area does not shift between states.
  void ExpectSunken() {
    EXPECT_EQ(At(0, 0), Rgb(COLOR_BTNSHADOW));
    EXPECT_EQ(At(50, 0), Rgb(COLOR_BTNSHADOW));
    EXPECT_EQ(At(0, 10), Rgb(COLOR_BTNSHADOW));
    EXPECT_EQ(At(99, 18), Rgb(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(At(50, 18), Rgb(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(At(1, 1), Rgb(COLOR_BTNFACE));
    EXPECT_EQ(At(1, 10), Rgb(COLOR_BTNFACE));
    EXPECT_EQ(At(50, 1), Rgb(COLOR_BTNFACE));
    EXPECT_EQ(At(98, 10), Rgb(COLOR_3DLIGHT));
    EXPECT_EQ(At(50, 17), Rgb(COLOR_3DLIGHT));
    EXPECT_EQ(At(2, 2), Rgb(COLOR_WINDOW));
    EXPECT_EQ(At(97, 16), Rgb(COLOR_WINDOW));
  }

  TForm* form = nullptr;
  TVeltFlatEdit* edit = nullptr;
  TEdit* other = nullptr;
};

TEST_F(VeltFlatEditTest, RestHoverLeaveAndFocusLooks) {
  TRect c;
  GetClientRect(edit->GetHandle(), &c);
  // The frame takes 3 pixels on each side: 100 - 6 = 94 and 19 - 6 = 13.
  EXPECT_EQ(c, TRect(0, 0, 94, 13));
  EXPECT_EQ(GetClientAreaInWindow(edit->GetHandle()), TRect(3, 3, 97, 16));
  ExpectFlat();
  edit->Perform(CM_MOUSEENTER, 0, 0);
  EXPECT_TRUE(edit->GetMouseInControl());
  ExpectSunken();
  edit->Perform(CM_MOUSELEAVE, 0, 0);
  ExpectFlat();
  edit->SetFocus();
  ExpectSunken();
  edit->Perform(CM_MOUSEENTER, 0, 0);
  edit->Perform(CM_MOUSELEAVE, 0, 0);
  ExpectSunken();  // still focused
  other->SetFocus();
  ExpectFlat();
}

TEST_F(VeltFlatEditTest, TheMouseOverItTurnsItSunken) {
  // Goes through simulated mouse input, where the other tests send the enter and leave messages
  // themselves.
  HeadlessHost::MouseMove(edit, 10, 5);
  HeadlessHost::RunUntilIdle();
  ExpectSunken();
  HeadlessHost::MouseMove(other, 10, 5);
  HeadlessHost::RunUntilIdle();
  ExpectFlat();
}

TEST_F(VeltFlatEditTest, NotFlatIsAlwaysSunken) {
  edit->SetFlat(false);
  ExpectSunken();
  edit->Perform(CM_MOUSEENTER, 0, 0);
  edit->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_TRUE(edit->GetMouseInControl());  // leaving clears it only when flat
  ExpectSunken();
  edit->SetFlat(true);
  // The mouse flag is still set from the time the edit was not flat, so a second leave is needed
  // to clear it before the flat look returns.
  edit->Perform(CM_MOUSELEAVE, 0, 0);
  ExpectFlat();
}

TEST_F(VeltFlatEditTest, DisabledTakesTheButtonFaceColour) {
  edit->SetEnabled(false);
  EXPECT_EQ(edit->GetColor(), clBtnFace);
  ExpectFlat();
  // The edit is empty, so a pixel in its middle shows the background.
  EXPECT_EQ(At(50, 10), Rgb(COLOR_BTNFACE));
  edit->SetEnabled(true);
  EXPECT_EQ(edit->GetColor(), clWindow);
  EXPECT_EQ(At(90, 10), Rgb(COLOR_WINDOW));
}

TEST_F(VeltFlatEditTest, HeightIsTheFontHeightPlusSix) {
  // Measures the text height of the given control's font on a screen DC, or of the fixture's edit
  // when none is given, so the expected heights follow whichever font is installed.
  auto textHeight = [&](TControl* c = nullptr) {
    HDC dc = GetDC(nullptr);
    SelectObject(dc, (c ? c : edit)->GetFont()->GetHandle());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    ReleaseDC(nullptr, dc);
    return static_cast<int>(tm.tmHeight);
  };
  EXPECT_EQ(edit->GetHeight(), 19);  // as constructed
  edit->GetFont()->SetSize(20);
  EXPECT_EQ(edit->GetHeight(), textHeight() + 6);
  // Going back to a smaller size shows that the height shrinks as well as grows.
  edit->GetFont()->SetSize(9);
  EXPECT_EQ(edit->GetHeight(), textHeight() + 6);
  // Has no owner or parent and lives on the stack; calling Loaded by hand is enough to fit the
  // height to the font.
  TVeltFlatEdit loaded(nullptr);
  loaded.Loaded();
  EXPECT_EQ(loaded.GetHeight(), textHeight(&loaded) + 6);
}

TEST_F(VeltFlatEditTest, PrintGivesThePixelsShownOnScreen) {
  edit->SetText(u"Printed text");
  // State 0 prints the flat border and state 1 the sunken one, with the focus in the edit.
  for (int state = 0; state < 2; ++state) {
    if (state == 1) edit->SetFocus();
    HeadlessHost::RunUntilIdle();
    // The system caret is inverted over the screen, never printed.
    if (state == 1) {
      EXPECT_TRUE(HideCaret(edit->GetHandle()));
    }
    cairo_surface_t* screen = ComposeWindow(edit->GetHandle());
    HDC dc = CreateImageDC(100, 19);
    edit->Perform(WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    // Pending drawing has to reach the surface before its bytes are read.
    GdiFlushDC(dc);
    cairo_surface_t* printed = GetDCSurface(dc);
    cairo_surface_flush(screen);
    int differ = 0;
    for (int y = 0; y < 19; ++y)
      for (int x = 0; x < 100; ++x) {
        auto* a = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(screen) + y * cairo_image_surface_get_stride(screen));
        auto* b = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(printed) + y * cairo_image_surface_get_stride(printed));
        // Counts the differing pixels, so a mismatch gives one failure with its extent and not up
        // to 1900 of them.
        if ((a[x] & 0xFFFFFF) != (b[x] & 0xFFFFFF)) ++differ;
      }
    EXPECT_EQ(differ, 0) << "state " << state;
    // The printed surface was obtained from the DC and is not destroyed separately, unlike the
    // composed one; its pixels must not be read past this point.
    DeleteDC(dc);
    cairo_surface_destroy(screen);
  }
  // PRF_CHECKVISIBLE on a hidden edit prints nothing and answers 1.
  edit->SetVisible(false);
  HDC dc = CreateImageDC(100, 19);
  EXPECT_EQ(edit->Perform(WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CHECKVISIBLE | PRF_NONCLIENT), 1);
  // A new image DC starts out white, so a white corner shows that no border was drawn.
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  DeleteDC(dc);
}

}  // namespace
