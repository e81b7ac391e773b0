// Panels, shapes, images and the hint window on a headless form.
#include <gtest/gtest.h>

#include "platform/gdi/GdiCairo.h"
#include "platform/graphics/Bitmap.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/HintWindow.h"

using namespace plat;

namespace {

// The form is white, so a place where no control has painted reads as 0xFFFFFF. Controls are made
// with the form as owner and are freed with it unless a test deletes them first.
class PanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    form->SetColor(clWhite);
    form->Show();
  }
  void TearDown() override {
    delete form;
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
  }
  // ColorToRGB turns system colours such as clBtnFace into real ones. The result keeps COLORREF
  // order, with red in the low byte, which is also the order PixelAt is compared in.
  static long long Rgb(TColor c) {
    COLORREF r = ColorToRGB(c);
    return static_cast<long long>(r);
  }
  TForm* form = nullptr;
};

TEST_F(PanelsTest, PanelBevelsBorderAndChildArea) {
  auto* p = new TPanel(form);
  p->SetParent(form);
  p->SetBounds(10, 10, 100, 60);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(HeadlessHost::PixelAt(p, 0, 0), Rgb(clBtnHighlight));
  EXPECT_EQ(HeadlessHost::PixelAt(p, 99, 59), Rgb(clBtnShadow));
  EXPECT_EQ(HeadlessHost::PixelAt(p, 50, 5), Rgb(clBtnFace));
  p->SetBevelOuter(bvLowered);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(HeadlessHost::PixelAt(p, 0, 0), Rgb(clBtnShadow));
  p->SetBevelInner(bvRaised);
  p->SetBevelWidth(2);
  p->SetBorderWidth(3);
  auto* child = new TPanel(form);
  child->SetParent(p);
  child->SetAlign(alClient);
  // The inset is 2 for the outer bevel, 2 for the inner and 3 for the border, 7 in all, so the
  // child ends at 100 - 7 = 93 and 60 - 7 = 53.
  EXPECT_EQ(child->GetBoundsRect(), TRect(7, 7, 93, 53));
  p->SetBevelOuter(bvNone);
  // Without the outer bevel the inset is 2 + 3 = 5. The child must be realigned by the setter
  // itself, as no idle run comes between.
  EXPECT_EQ(child->GetBoundsRect(), TRect(5, 5, 95, 55));
}

TEST_F(PanelsTest, PanelCaptionIsCentred) {
  auto* p = new TPanel(form);
  p->SetParent(form);
  p->SetBounds(10, 10, 200, 40);
  p->SetBevelOuter(bvNone);
  p->SetCaption(u"WWW");
  p->GetFont()->SetColor(clBlack);
  HeadlessHost::RunUntilIdle();
  int left = -1, right = -1;
  // Columns are scanned from left to right, so the first black pixel sets left and the last one
  // sets right. With the bevel off, black comes from the caption. The middle of the text may be 3
  // pixels away from 100.
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 40; ++y)
      if (HeadlessHost::PixelAt(p, x, y) == 0) {
        if (left < 0) left = x;
        right = x;
      }
  ASSERT_GE(left, 0);
  EXPECT_NEAR((left + right) / 2.0, 100, 3);
}

TEST_F(PanelsTest, ShapeAndImagePaintOnTheirParent) {
  auto* s = new TShape(form);
  s->SetParent(form);
  s->SetBounds(10, 10, 30, 20);
  s->GetBrush()->SetColor(clRed);
  s->GetPen()->SetColor(clBlue);
  auto* img = new TImage(form);
  img->SetParent(form);
  img->SetBounds(100, 10, 40, 40);
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetWidth(10);
  bmp->SetHeight(10);
  bmp->GetCanvas()->GetBrush()->SetColor(clLime);
  bmp->GetCanvas()->FillRect(TRect(0, 0, 10, 10));
  img->GetPicture()->SetGraphic(bmp.get());
  HeadlessHost::RunUntilIdle();
  // The shape's corner shows the blue pen, which in this order is 0xFF0000, and a point 10 pixels
  // inside shows the red brush, 0x0000FF.
  EXPECT_EQ(HeadlessHost::PixelAt(form, 10, 10), 0xFF0000);
  EXPECT_EQ(HeadlessHost::PixelAt(form, 20, 20), 0x0000FF);
  EXPECT_EQ(HeadlessHost::PixelAt(form, 105, 15), 0x00FF00);
  // This is 25 pixels into the image, past the 10 by 10 bitmap, so the form shows through until
  // Stretch spreads the lime over the full 40 by 40.
  EXPECT_EQ(HeadlessHost::PixelAt(form, 125, 35), 0xFFFFFF);
  img->SetStretch(true);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(HeadlessHost::PixelAt(form, 135, 45), 0x00FF00);
  img->SetAutoSize(true);
  EXPECT_EQ(img->GetWidth(), 10);
}

TEST_F(PanelsTest, NotebookShowsOnePageAtATime) {
  auto* n = new TNotebook(form);
  n->SetParent(form);
  n->SetBounds(10, 10, 200, 100);
  EXPECT_EQ(n->GetPageIndex(), -1);
  EXPECT_EQ(n->GetActivePage(), u"");
  TPage* a = n->AddPage(u"Integer");
  TPage* b = n->AddPage(u"Decimal");
  HeadlessHost::RunUntilIdle();
  // The first page added becomes the shown one by itself, and adding a second does not change
  // that.
  EXPECT_EQ(n->GetPageIndex(), 0);
  EXPECT_TRUE(a->GetVisible());
  EXPECT_FALSE(b->GetVisible());
  EXPECT_EQ(a->GetBoundsRect(), n->GetClientRect());  // a page fills the notebook
  int changes = 0;
  n->OnPageChanged = [&](TObject*) { ++changes; };
  n->SetActivePage(u"decimal");  // names compare without case
  EXPECT_EQ(n->GetPageIndex(), 1);
  EXPECT_FALSE(a->GetVisible());
  EXPECT_TRUE(b->GetVisible());
  EXPECT_EQ(changes, 1);
  n->SetPageIndex(1);
  EXPECT_EQ(changes, 1);  // no change, no event
  // Bad index or name: EListError, the shown page stays.
  EXPECT_THROW(n->SetPageIndex(2), EListError);
  EXPECT_THROW(n->SetPageIndex(-1), EListError);
  EXPECT_THROW(n->SetActivePage(u"Percent"), EListError);
  EXPECT_EQ(n->GetPageIndex(), 1);
  EXPECT_EQ(n->GetActivePage(), u"Decimal");
  // A page freed on its own leaves the notebook consistent.
  delete b;
  // The freed page was the shown one at index 1, so the notebook has to fall back to index 0 and
  // make that page visible again.
  EXPECT_EQ(n->GetPageCount(), 1);
  EXPECT_EQ(n->GetPageIndex(), 0);
  EXPECT_TRUE(a->GetVisible());
  delete n;  // takes its pages with it
  HeadlessHost::RunUntilIdle();
}

TEST_F(PanelsTest, HintWindowShowsOnTopWithoutActivationAndStaysOnScreen) {
  THintWindow hint(nullptr);
  TRect r = hint.CalcHintRect(300, u"A hint", nullptr);
  EXPECT_GT(r.Width(), 6);
  EXPECT_GT(r.Height(), 2);
  HWND active = GetActiveWindow();
  int sw = GetSystemMetrics(SM_CXSCREEN);
  // The hint is asked to start 10 pixels before the screen's right edge, so a wider one would run
  // off it. It must be shifted left until its right side meets the edge.
  r = TRect(sw - 10, 100, sw - 10 + r.Width(), 100 + r.Height());
  hint.ActivateHint(r, u"A hint");
  HWND h = hint.GetHandle();
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(GetParent(h), nullptr);
  EXPECT_EQ(GetActiveWindow(), active);
  // The front of the top-level list is the window nearest the viewer; the hint gets there while
  // the active window stays the one noted earlier.
  EXPECT_EQ(GetTopLevelWindows().front(), h);
  TRect wr;
  GetWindowRect(h, &wr);
  EXPECT_EQ(wr.Right, sw);
  EXPECT_EQ(hint.GetText(), u"A hint");
  HeadlessHost::RunUntilIdle();
  cairo_surface_t* s = ComposeWindow(h);
  cairo_surface_flush(s);
  auto px = [&](int x, int y) {
    // The stride is in bytes, so it is added to the byte pointer before the cast. The mask drops
    // the top byte, which is not part of the colour.
    auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    return row[x] & 0xFFFFFF;
  };
  COLORREF hl = GetSysColor(COLOR_3DLIGHT);  // a raised outer edge
  // Red and blue change places between COLORREF and the surface's 0xRRGGBB: a value of 0x0000FF
  // would be expected here as 0xFF0000.
  EXPECT_EQ(px(0, 0), ((hl & 0xFF) << 16) | (hl & 0xFF00) | ((hl >> 16) & 0xFF));
  cairo_surface_destroy(s);
  MSG key;
  key.message = WM_KEYDOWN;
  // A key press counts as a message that ends the hint, a mouse move does not.
  EXPECT_TRUE(hint.IsHintMsg(key));
  key.message = WM_MOUSEMOVE;
  EXPECT_FALSE(hint.IsHintMsg(key));
  // The window goes here although the hint object lives on to the end of the test.
  hint.ReleaseHandle();
  EXPECT_FALSE(IsWindow(h));
}

}  // namespace

// A paint box paints only through its handler, on every paint, inside its
// own bounds.
TEST_F(PanelsTest, PaintBoxPaintsThroughItsHandler) {
  auto* box = new TPaintBox(form);
  box->SetParent(form);
  box->SetBounds(20, 30, 40, 20);
  int paints = 0;
  box->OnPaint = [&](TObject* sender) {
    ++paints;
    TCanvas* c = static_cast<TPaintBox*>(sender)->GetCanvas();
    c->GetBrush()->SetColor(clRed);
    // Canvas coordinates start at the box's corner and the fill reaches far beyond it on all
    // sides, so correct edges below depend on clipping.
    c->FillRect(TRect(-50, -50, 500, 500));  // clipped to the box
  };
  HeadlessHost::RunUntilIdle();
  EXPECT_GE(paints, 1);
  EXPECT_EQ(HeadlessHost::PixelAt(form, 20, 30), 0x0000FF);
  // The box covers x 20 to 59 and y 30 to 49, so this is its last pixel, with the form's white one
  // column further on.
  EXPECT_EQ(HeadlessHost::PixelAt(form, 59, 49), 0x0000FF);
  EXPECT_EQ(HeadlessHost::PixelAt(form, 60, 49), 0xFFFFFF);
  EXPECT_EQ(HeadlessHost::PixelAt(form, 19, 30), 0xFFFFFF);
  // The number of paints so far is not fixed, so the check after Invalidate is for growth and not
  // for an exact count.
  const int before = paints;
  box->Invalidate();
  HeadlessHost::RunUntilIdle();
  EXPECT_GT(paints, before);
  // Freed inside nothing: the form paints on without it.
  delete box;
  form->Invalidate();
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(HeadlessHost::PixelAt(form, 30, 35), 0xFFFFFF);
}

// The printing pictures load by name at their sizes, their surround in the
// key colour, and an image holding one with that colour transparent shows
// the form through it.
TEST_F(PanelsTest, PrinterPicturesDrawWithTheirKeyColourTransparent) {
  struct Case {
    const char16_t* Name;
    int Width, Height;
    COLORREF Key;
  } cases[] = {{u"PrinterIcon", 18, 16, 0x008080},
               {u"CollatePicture", 74, 53, 0xC0C0C0},
               {u"NonCollatePicture", 92, 40, 0xC0C0C0}};
  for (const Case& c : cases) {
    TBitmap bmp;
    bmp.LoadFromResourceName(HInstance, c.Name);
    EXPECT_EQ(bmp.GetWidth(), c.Width) << UnicodeToUtf8(c.Name);
    EXPECT_EQ(bmp.GetHeight(), c.Height) << UnicodeToUtf8(c.Name);
    // The bottom right pixel stands for the surround, which must have the exact key colour for
    // transparency to work on it.
    EXPECT_EQ(bmp.PixelColor(c.Width - 1, c.Height - 1), c.Key) << UnicodeToUtf8(c.Name);
    int black = 0, white = 0;
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x) {
        // Each comparison adds 0 or 1. Wanting more than 20 black and 20 white pixels rules out a
        // picture that loaded at the right size but is blank or one flat colour.
        black += bmp.PixelColor(x, y) == 0;
        white += bmp.PixelColor(x, y) == 0xFFFFFF;
      }
    EXPECT_GT(black, 20) << UnicodeToUtf8(c.Name);
    EXPECT_GT(white, 20) << UnicodeToUtf8(c.Name);
  }
  auto* img = new TImage(form);
  img->SetParent(form);
  img->SetBounds(200, 100, 18, 16);
  TBitmap icon;
  icon.LoadFromResourceName(HInstance, u"PrinterIcon");
  icon.SetTransparentColor(TColor(0x008080));
  img->GetPicture()->SetGraphic(&icon);
  img->SetTransparent(true);
  HeadlessHost::RunUntilIdle();
  // Form pixel 200, 100 is the icon's own 0, 0, which has the key colour, so the white form must
  // show there. Once Transparent is off, the same pixel shows 0x008080.
  EXPECT_EQ(HeadlessHost::PixelAt(form, 200, 100), 0xFFFFFF) << "olive left out";
  EXPECT_EQ(HeadlessHost::PixelAt(form, 205, 101), 0x000000) << "the printer's outline";
  img->SetTransparent(false);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(HeadlessHost::PixelAt(form, 200, 100), 0x008080);
}
