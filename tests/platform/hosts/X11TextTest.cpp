// Texts painted into a real X window: the window shows, pixel for pixel,
// what the layouts draw into an image for the same texts (Latin, kerned
// pairs, Hebrew with numbers, Arabic, Hangul, marks of another run, a long
// pasted text), whether the texts come from runs shaped without a layout or
// from layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiCairo.h"
#include "platform/windows/Forms.h"
#include "support/X11Screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef KeyPress

using namespace plat;

namespace plat::gdi {
// Declared by hand, so the name and parameter type must match the definition or the test does not
// link.
void SetSimpleTextRuns(bool On);
}

namespace {

std::vector<std::u16string> ScreenTexts() {
  // The phrase has 19 characters, so the loop ends after 1053 rounds with 20007 characters, far
  // more than the window is wide.
  std::u16string pasted;
  while (pasted.size() < 20000) pasted += u"Invoice 10423 paid ";
  return {u"AVTWYL fi Office", u"שלום 12 (x) עולם", u"مرحبا ١٢٣", u"한국어 텍스트", u"b\u0483\u0301d \u05D0\u0301b",
          u"ab\u2028cd", pasted};
}

void DrawTexts(HDC dc) {
  HFONT font = CreateFontW(-15, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(10, 40, 120));
  const std::vector<std::u16string> texts = ScreenTexts();
  // Rows are 24 pixels apart: the seventh text starts at y = 4 + 24 * 6 = 148, still inside the
  // 180-pixel height. The length is passed explicitly, so the call does not depend on a
  // terminator.
  for (std::size_t i = 0; i < texts.size(); ++i)
    ExtTextOutW(dc, 4, 4 + 24 * int(i), 0, nullptr, texts[i].c_str(), UINT(texts[i].size()), nullptr);
  // The old font goes back in first, because GDI does not allow deleting an object that is still
  // selected into a DC.
  SelectObject(dc, old);
  DeleteObject(font);
}

class TextPainter : public TCustomControl {
 public:
  explicit TextPainter(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 240, 180); }
  int painted = 0;

 protected:
  void Paint() override {
    GetCanvas()->GetBrush()->SetColor(clWhite);
    GetCanvas()->FillRect(GetClientRect());
    DrawTexts(GetCanvas()->GetHandle());
    ++painted;
  }
};

class X11TextTest : public test_support::X11ScreenTest {};

}  // namespace

TEST_F(X11TextTest, PaintedTextsAreThoseOfLayoutsOnTheScreen) {
  // The layouts' pixels, drawn into an image.
  HDC image = CreateImageDC(240, 180);
  RECT all(0, 0, 240, 180);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(image, &all, white);
  DeleteObject(white);
  gdi::SetSimpleTextRuns(false);
  DrawTexts(image);
  gdi::SetSimpleTextRuns(true);
  cairo_surface_t* s = GetDCSurface(image);
  // Cairo requires a flush before the surface's memory is read directly, as the loop below does.
  cairo_surface_flush(s);
  int inked = 0;
  for (int runs = 1; runs >= 0; --runs) {
    SCOPED_TRACE(runs ? "runs" : "layouts");
    gdi::SetSimpleTextRuns(runs == 1);
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 240, 180);
    auto* p = new TextPainter(&form);
    p->SetParent(&form);
    form.Show();
    // A paint count above zero says just that Paint ran, so the wait also looks for white at (1,
    // 1) on the screen. The texts start at (4, 4), which leaves that pixel to the background.
    ASSERT_TRUE(RunUntil([&] { return p->painted > 0 && host->ScreenPixel(form.GetHandle(), 1, 1) == 0xFFFFFF; }));
    Display* d = static_cast<Display*>(host->GetDisplay());
    XSync(d, False);
    XImage* shot = XGetImage(d, host->XWindowOf(form.GetHandle()), 0, 0, 240, 180, AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);
    const TPoint at = p->ClientToScreen(TPoint(0, 0));
    const TPoint formAt = form.ClientToScreen(TPoint(0, 0));
    // The shot covers the form's window, while the image starts at the painter's origin; this
    // offset lines the two up.
    const int ox = at.X - formAt.X, oy = at.Y - formAt.Y;
    int differ = 0;
    inked = 0;
    for (int y = 0; y + oy < 180; ++y)
      for (int x = 0; x + ox < 240; ++x) {
        const unsigned long px = XGetPixel(shot, x + ox, y + oy) & 0xFFFFFF;
        // The stride counts bytes, so the row is found first and then indexed as 32-bit pixels.
        // The mask drops the top byte, which carries no colour.
        const std::uint32_t want =
            reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x] &
            0xFFFFFF;
        differ += px != want;
        inked += want != 0xFFFFFF;
      }
    XDestroyImage(shot);
    EXPECT_EQ(differ, 0);
    // Two blank pictures would also agree, so the expected image must hold enough ink.
    EXPECT_GT(inked, 1500);
    form.Hide();
  }
  // The last pass leaves the switch off, and it outlives this test.
  gdi::SetSimpleTextRuns(true);
  DeleteDC(image);
}
