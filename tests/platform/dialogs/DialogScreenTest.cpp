// The common dialogs on a real X display: the colour dialog's swatches and
// spectrum and the file dialog's list show on the screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/dialogs/DialogFrame.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/hosts/X11Host.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"
#include "support/X11Screen.h"

using namespace plat;

namespace {

// A COLORREF keeps red in its low byte, while the screen pixel is read with red on top, so the
// outer bytes swap and green stays: RGB(0, 255, 128) is 0x80FF00 and becomes 0x00FF80.
long long Rgb(COLORREF c) {
  return static_cast<long long>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

class DialogScreenTest : public test_support::X11ScreenTest {
 protected:
  void SetUp() override {
    X11ScreenTest::SetUp();
    ClearDialogAnswers();
  }
  void TearDown() override {
    ClearDialogAnswers();
    X11ScreenTest::TearDown();
  }
  // The screen pixel at a client point of a dialog's child, as 0xRRGGBB.
  long long Pixel(HWND dlg, int id, int x, int y) {
    // Goes through screen coordinates: the child's client point is mapped to the screen, then the
    // dialog window's corner is taken off, because ScreenPixel is asked for an offset within the
    // dialog's own window, frame included.
    HWND child = GetDlgItem(dlg, id);
    TPoint p(x, y);
    ClientToScreen(child, &p);
    TRect w;
    GetWindowRect(dlg, &w);
    return host->ScreenPixel(dlg, p.X - w.Left, p.Y - w.Top);
  }

};

TEST_F(DialogScreenTest, ColourDialogShowsItsSwatchesAndSpectrum) {
  CHOOSECOLORW cc;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  cc.rgbResult = RGB(0, 0, 255);
  bool shown = false, spectrum = false, chosen = false;
  DialogAnswer a;
  // The script runs while ChooseColorW is still on the stack, so capturing the local flags by
  // reference is sound.
  a.Drive = [&](HWND dlg) {
    // Basic swatch 8 is red; the spectrum's top-left corner too.
    shown = RunUntil([&] { return Pixel(dlg, COLOR_BOX1, 13, 22 + 11) == 0xFF0000; });
    spectrum = RunUntil([&] { return Pixel(dlg, COLOR_RAINBOW, 0, 0) == 0xFF0000; });
    // The cells are 26 wide and 22 high: x = 3 * 26 + 13 = 91 and y = 11 are the middle of the
    // fourth cell in the first row.
    SendMessage(GetDlgItem(dlg, COLOR_BOX1), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3 * 26 + 13, 11));
    SendMessage(GetDlgItem(dlg, COLOR_BOX1), WM_LBUTTONUP, 0, MAKELPARAM(3 * 26 + 13, 11));
    chosen = RunUntil([&] { return Pixel(dlg, COLOR_CURRENT, 30, 36) == Rgb(RGB(0, 255, 128)); });
    SendDlgItemMessage(dlg, IDOK, BM_CLICK);
  };
  PushDialogAnswer(a);
  EXPECT_TRUE(ChooseColorW(&cc));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(spectrum);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(cc.rgbResult, RGB(0, 255, 128));
}

// The effects flag makes the sample take its colour from rgbColors, so pure red can only be seen
// there once that value reaches the painting.
TEST_F(DialogScreenTest, FontDialogSampleShowsTheChosenColour) {
  LOGFONTW lf;
  std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  lf.lfHeight = -24;
  CHOOSEFONTW cf;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
  cf.rgbColors = RGB(255, 0, 0);
  bool red = false;
  DialogAnswer a;
  a.Drive = [&](HWND dlg) {
    TRect c;
    GetClientRect(GetDlgItem(dlg, stc5), &c);
    // The whole scan repeats until it succeeds, since painting may come late. It keeps 4 pixels
    // away from the edges and wants exact red, which blended glyph edges do not give.
    red = RunUntil([&] {
      for (int y = 4; y < c.Bottom - 4; ++y)
        for (int x = 4; x < c.Right - 4; ++x)
          if (Pixel(dlg, stc5, x, y) == 0xFF0000) return true;
      return false;
    });
  };
  PushDialogAnswer(a);
  // The script looks at the sample but never presses OK, so the dialog ends as refused.
  EXPECT_FALSE(ChooseFontW(&cf));
  EXPECT_TRUE(red);
}

}  // namespace
