// The print preview driven as a user drives it: buttons, keys, the page and
// zoom boxes, the wheel with its hold-back on the test clock, drags, the
// magnifier, the scale menu, resizing, closing; one report and a composite.

#include <cairo.h>

#include <cmath>
#include <functional>
#include <vector>

#include "PreviewFixture.h"
#include "foundation/Veltconsts.h"
#include "platform/gdi/Gdi.h"
#include "platform/system/SysUtils.h"

using namespace velt;
using namespace velt::testing;
using plat::HeadlessHost;
using plat::UnicodeString;

namespace {

class PreviewTest : public PreviewFixture {};

TEST_F(PreviewTest, OpensOnPageOneWithItsTextsCursorsAndButtons) {
  MakePages(Print, 4);
  TfrmVeltPreview* p = Open(Print);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->GetVisible());
  EXPECT_EQ(p->GetCaption(), SPreviewFormCaption());
  EXPECT_EQ(p->GetFont()->GetCharset(), 134);
  EXPECT_EQ(p->GetBoundsRect(), plat::TRect(0, 0, plat::Screen->GetWidth(), plat::Screen->GetHeight()));
  EXPECT_EQ(p->PageCount, 4);
  EXPECT_EQ(Label(p), u"页 1/4 ");
  EXPECT_EQ(p->GetPageEdit()->GetText(), u"1");
  EXPECT_EQ(p->GetZoomCombo()->GetText(), u"100%");
  EXPECT_EQ(p->btnNext->GetHint(), SNextPageHint());
  EXPECT_EQ(p->PgDown->GetHint(), SNextPageHint());
  EXPECT_EQ(p->btnZoom->GetCaption(), SZoomCaption());
  EXPECT_FALSE(p->btnFirst->GetEnabled());
  EXPECT_FALSE(p->btnPrior->GetEnabled());
  EXPECT_TRUE(p->btnNext->GetEnabled());
  EXPECT_TRUE(p->btnLast->GetEnabled());
  EXPECT_TRUE(p->btnPrint->GetEnabled());
  // The magnifier is on and 100 % is checked: the panel shows "ZoomOut".
  EXPECT_TRUE(p->btnZoomFlag->GetDown());
  EXPECT_EQ(p->GetPaintBox()->GetCursor(), crZoomOut);
  EXPECT_EQ(plat::Screen->GetCursors(crZoomIn), p->ZoomInHandle);
  EXPECT_NE(p->ZoomInHandle, nullptr);
  EXPECT_NE(p->ZoomOutHandle, nullptr);
  // The zoom box sits between the two lines, the page box after btnLast.
  EXPECT_EQ(p->GetZoomCombo()->GetLeft(), p->Line1->GetLeft() + p->Line1->GetWidth() + 4);
  EXPECT_EQ(p->GetZoomCombo()->GetLeft() + p->GetZoomCombo()->GetWidth(), p->Line2->GetLeft() - 2);
  EXPECT_EQ(p->GetPageEdit()->GetLeft(), p->btnLast->GetLeft() + p->btnLast->GetWidth() + 4);
  // DisablePrint leaves the print button off in the next preview.
  Press(p->btnExit);
  HeadlessHost::RunUntilIdle();
  Print->SetDisablePrint(true);
  p = Open(Print);
  EXPECT_FALSE(p->btnPrint->GetEnabled());
}

TEST_F(PreviewTest, ButtonsAndPageBoxNavigateAndStopAtTheEnds) {
  MakePages(Print, 5);
  TfrmVeltPreview* p = Open(Print);
  struct Step {
    const char* what;
    std::function<void()> act;
    int page;
  };
  const Step steps[] = {
      {"next", [&] { Press(p->btnNext); }, 2},
      {"page down button", [&] { Press(p->PgDown); }, 3},
      {"last", [&] { Press(p->btnLast); }, 5},
      {"next at the end", [&] { Press(p->btnNext); }, 5},
      {"page up button", [&] { Press(p->PgUp); }, 4},
      {"prior", [&] { Press(p->btnPrior); }, 3},
      {"first", [&] { Press(p->btnFirst); }, 1},
      {"prior at the start", [&] { Press(p->btnPrior); }, 1},
      {"typed 4 and Enter", [&] { Enter(p->GetPageEdit(), u"4"); }, 4},
      {"typed 9 (past the end)", [&] { Enter(p->GetPageEdit(), u"9"); }, 4},
      {"typed 0", [&] { Enter(p->GetPageEdit(), u"0"); }, 4},
      {"letters are not typed", [&] { Enter(p->GetPageEdit(), u"x2y"); }, 2},
      {"GO with 3", [&] { p->GetPageEdit()->SetText(u"3"), Press(p->btnGo); }, 3},
      {"GO with an empty box", [&] { p->GetPageEdit()->SetText(u""), Press(p->btnGo); }, 3},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(p->GetPaintBox()->GetPageNo(), s.page);
    EXPECT_EQ(Label(p), u"页 " + plat::IntToStr(s.page) + u"/5 ");
    EXPECT_EQ(p->btnFirst->GetEnabled(), s.page != 1);
    EXPECT_EQ(p->btnPrior->GetEnabled(), s.page != 1);
    EXPECT_EQ(p->btnNext->GetEnabled(), s.page != 5);
    EXPECT_EQ(p->btnLast->GetEnabled(), s.page != 5);
  }
  EXPECT_EQ(p->GetPageEdit()->GetText(), u"");
}

// A page turned repaints the sheet alone when it stays where it was: what
// the window shows is then the same as a repaint of everything, the grey
// around the sheet and the tool bar's other buttons are left as they are.
// A turn that moves the sheet (scrolled, or another scale) repaints all.
TEST_F(PreviewTest, ATurnedPageRepaintsItsSheetAloneAndShowsWhatAWholePaintShows) {
  MakePages(Print, 4);
  TfrmVeltPreview* p = Open(Print);
  TPagePaint* panel = p->GetPaintBox();
  // The window's pixels, painted as they stand.
  auto shot = [&] {
    HeadlessHost::RunUntilIdle();
    cairo_surface_t* s = HeadlessHost::Capture(p);
    cairo_surface_flush(s);
    const int h = cairo_image_surface_get_height(s), stride = cairo_image_surface_get_stride(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    std::vector<unsigned char> px(d, d + size_t(h) * size_t(stride));
    cairo_surface_destroy(s);
    return px;
  };
  // A mark of one pixel straight on a window's surface, seen until repainted.
  auto mark = [](plat::TWinControl* Control, int X, int Y) {
    plat::HDC dc = plat::GetDC(Control->GetHandle());
    plat::SetPixel(dc, X, Y, plat::RGB(255, 0, 255));
    plat::ReleaseDC(Control->GetHandle(), dc);
  };
  constexpr long long magenta = 0xFF00FF;
  struct Case {
    int Scale;
    int Scrolled;  // the vertical bar's position before the turn
    bool SheetAlone;
  };
  for (const Case& c : {Case{50, 0, true}, Case{100, 0, true}, Case{100, 40, false}, Case{200, 0, true}}) {
    SCOPED_TRACE(::testing::Message() << "scale " << c.Scale << ", scrolled " << c.Scrolled);
    p->ApplyScaleTag(c.Scale);
    auto toPageOne = [&] {
      Press(p->btnFirst);
      HeadlessHost::RunUntilIdle();
      if (c.Scrolled) p->VScrollBar->SetPosition(c.Scrolled);
      HeadlessHost::RunUntilIdle();
    };
    toPageOne();
    mark(panel, 1, 1);  // grey, outside the sheet
    const int bx = p->btnExit->GetLeft() + 1, by = p->btnExit->GetTop() + 1;
    mark(p->ToolBar1, bx, by);
    Press(p->btnNext);
    HeadlessHost::RunUntilIdle();
    ASSERT_EQ(panel->GetPageNo(), 2);
    EXPECT_EQ(HeadlessHost::PixelAt(panel, 1, 1) == magenta, c.SheetAlone) << "the grey around the sheet";
    EXPECT_EQ(HeadlessHost::PixelAt(p->ToolBar1, bx, by), magenta) << "a button the turn does not change";
    const plat::TRect sheet = panel->SheetRect();
    EXPECT_EQ(HeadlessHost::PixelAt(panel, sheet.Left, sheet.Top + 5), 0x000000);
    EXPECT_EQ(HeadlessHost::PixelAt(panel, sheet.Left + 2, sheet.Top + 2), 0xFFFFFF);
    // Without marks: the turn shows what a repaint of everything shows.
    p->Invalidate(), panel->Invalidate(), p->ToolBar1->Invalidate();
    toPageOne();
    Press(p->btnNext);
    const std::vector<unsigned char> turned = shot();
    p->Invalidate(), panel->Invalidate(), p->ToolBar1->Invalidate();
    const std::vector<unsigned char> whole = shot();
    EXPECT_TRUE(turned == whole);
  }
}

// A band handler that lifts the canvas's clip and draws past its page, on
// some pages only, at every scale and scrolled: a turned page shows what a
// repaint of everything shows, and the page never reaches the grey.
TEST_F(PreviewTest, ATurnedPageEqualsAWholePaintWhenAHandlerLiftsTheClip) {
  MakePages(Print, 4);
  // The header reads "Report page N": pages 1 and 3 overflow.
  plat::TRect band;
  Print->OnDrawTextBand = [&](plat::TObject*, TBandType, plat::TCanvas* Canvas, const plat::UnicodeString& Text,
                              const plat::TRect& R, bool&) {
    if (Text.empty() || (Text.back() != u'1' && Text.back() != u'3')) return;
    band = R;
    plat::SelectClipRgn(Canvas->GetHandle(), nullptr);
    Canvas->GetBrush()->SetColor(plat::clRed);
    Canvas->FillRect(plat::TRect(R.Left - 400, R.Top - 400, R.Left + 5, R.Bottom));
  };
  TfrmVeltPreview* p = Open(Print);
  TPagePaint* panel = p->GetPaintBox();
  auto shot = [&] {
    HeadlessHost::RunUntilIdle();
    cairo_surface_t* s = HeadlessHost::Capture(p);
    cairo_surface_flush(s);
    const int h = cairo_image_surface_get_height(s), stride = cairo_image_surface_get_stride(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    std::vector<unsigned char> px(d, d + size_t(h) * size_t(stride));
    cairo_surface_destroy(s);
    return px;
  };
  for (int scale : {25, 50, 100}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    p->ApplyScaleTag(scale);
    Press(p->btnFirst);
    HeadlessHost::RunUntilIdle();
    for (int page = 2; page <= 4; ++page) {
      SCOPED_TRACE(::testing::Message() << "page " << page);
      Press(p->btnNext);
      const std::vector<unsigned char> turned = shot();
      ASSERT_EQ(panel->GetPageNo(), page);
      p->Invalidate(), panel->Invalidate();
      const std::vector<unsigned char> whole = shot();
      EXPECT_TRUE(turned == whole);
      const plat::TRect sheet = panel->SheetRect();
      if (page % 2) {
        EXPECT_EQ(HeadlessHost::PixelAt(panel, band.Left - 2, band.Top + 1), 0x0000FF) << "drawn in the margin";
      }
      EXPECT_EQ(HeadlessHost::PixelAt(panel, sheet.Left - 3, band.Top + 1), 0x808080) << "the grey beside the sheet";
    }
  }
}

// A band handler of page 2 that, while page 2 is drawn, turns the page
// again (refused while a page is laid out), zooms or scrolls the preview: it
// ends on the page its label names, and shows what a repaint of everything
// shows.
TEST_F(PreviewTest, APreviewChangedFromInsideAPaintShowsWhatAWholePaintShows) {
  MakePages(Print, 4);
  TfrmVeltPreview* p = nullptr;
  std::function<void()> strike;
  Print->OnDrawTextBand = [&](plat::TObject*, TBandType, plat::TCanvas*, const plat::UnicodeString& Text,
                              const plat::TRect&, bool&) {
    if (!strike || Text.empty() || Text.back() != u'2') return;
    auto s = std::move(strike);
    strike = nullptr;
    s();
  };
  p = Open(Print);
  TPagePaint* panel = p->GetPaintBox();
  auto shot = [&] {
    HeadlessHost::RunUntilIdle();
    cairo_surface_t* s = HeadlessHost::Capture(p);
    cairo_surface_flush(s);
    const int h = cairo_image_surface_get_height(s), stride = cairo_image_surface_get_stride(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    std::vector<unsigned char> px(d, d + size_t(h) * size_t(stride));
    cairo_surface_destroy(s);
    return px;
  };
  struct Case {
    const char* Name;
    std::function<void()> Strike;
  } const cases[] = {
      {"next", [&] { Press(p->btnNext); }},
      {"zoom 200", [&] { p->ApplyScaleTag(200); }},
      {"zoom 25", [&] { p->ApplyScaleTag(25); }},
      {"scrolled", [&] { p->VScrollBar->SetPosition(40); }},
      {"scrolled across", [&] { p->HScrollBar->SetPosition(30); }},
  };
  for (int scale : {50, 100}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "scale " << scale << ", " << c.Name);
      p->ApplyScaleTag(scale);
      Press(p->btnFirst);
      HeadlessHost::RunUntilIdle();
      strike = c.Strike;
      Press(p->btnNext);
      const std::vector<unsigned char> turned = shot();
      EXPECT_FALSE(strike);
      EXPECT_EQ(Label(p), u"页 " + plat::IntToStr(panel->GetPageNo()) + u"/4 ");
      p->Invalidate(), panel->Invalidate();
      const std::vector<unsigned char> whole = shot();
      EXPECT_TRUE(turned == whole);
    }
  }
}

// The sheet: centred when narrower than the panel by more than 20 pixels,
// else 10 pixels in with the scroll bar's maximum as the excess plus 20.
TEST_F(PreviewTest, SheetPlaceAndScrollBarMaximaFollowTheScale) {
  MakePages(Print, 2);
  TfrmVeltPreview* p = Open(Print);
  TPagePaint* panel = p->GetPaintBox();
  const int w = panel->GetClientWidth(), h = panel->GetClientHeight();
  // A4 at 600 dpi, shown at the screen's 96.
  EXPECT_EQ(panel->GetViewWidth(), 794);
  EXPECT_EQ(panel->GetViewHeight(), 1123);
  struct Case {
    int tag;
    int viewW, viewH;
  };
  for (const Case& c : {Case{100, 794, 1123}, Case{50, 397, 562}, Case{200, 1588, 2246}, Case{10, 79, 112}}) {
    SCOPED_TRACE(c.tag);
    p->ApplyScaleTag(c.tag);
    EXPECT_DOUBLE_EQ(p->Scale, c.tag / 100.0);
    EXPECT_EQ(panel->GetViewWidth(), c.viewW);
    EXPECT_EQ(panel->GetViewHeight(), c.viewH);
    const plat::TRect sheet = panel->SheetRect();
    EXPECT_EQ(sheet.Left, w - 20 <= c.viewW ? 10 : (w - 20 - c.viewW) / 2 + 10);
    EXPECT_EQ(sheet.Top, h - 20 <= c.viewH ? 10 : (h - 20 - c.viewH) / 2 + 10);
    EXPECT_EQ(p->HScrollBar->GetMax(), std::max(0, c.viewW + 20 - w));
    EXPECT_EQ(p->VScrollBar->GetMax(), std::max(0, c.viewH + 20 - h));
    EXPECT_EQ(p->HScrollBar->GetEnabled(), p->HScrollBar->GetMax() != 0);
    EXPECT_EQ(p->VScrollBar->GetEnabled(), p->VScrollBar->GetMax() != 0);
    // The painted panel: grey around the sheet, its black edge, white inside.
    if (sheet.Left > 0) { EXPECT_EQ(HeadlessHost::PixelAt(panel, sheet.Left - 1, sheet.Top + 5), 0x808080); }
    EXPECT_EQ(HeadlessHost::PixelAt(panel, sheet.Left, sheet.Top + 5), 0x000000);
    EXPECT_EQ(HeadlessHost::PixelAt(panel, sheet.Left + 2, sheet.Top + 2), 0xFFFFFF);
  }
}

TEST_F(PreviewTest, PageWidthAndWholePageFitThePanel) {
  MakePages(Print, 1);
  TfrmVeltPreview* p = Open(Print);
  TPagePaint* panel = p->GetPaintBox();
  // A panel exactly 20 pixels wider than the page: "页宽" is scale 1.0.
  p->SetBounds(0, 0, p->GetWidth() - panel->GetClientWidth() + 794 + 20, p->GetHeight());
  HeadlessHost::RunUntilIdle();
  ASSERT_EQ(panel->GetClientWidth(), 814);
  p->ApplyScaleTag(1);
  EXPECT_DOUBLE_EQ(p->Scale, 1.0);
  EXPECT_EQ(p->HScrollBar->GetMax(), 0);
  p->ApplyScaleTag(2);
  EXPECT_DOUBLE_EQ(p->Scale, (panel->GetClientHeight() - 20) / 1123.0);
  EXPECT_EQ(p->VScrollBar->GetMax(), 0);
  EXPECT_FALSE(p->VScrollBar->GetEnabled());
  // While "全页" is checked, resizing fits the page again.
  p->SetBounds(0, 0, 500, 400);
  HeadlessHost::RunUntilIdle();
  EXPECT_DOUBLE_EQ(p->Scale, (panel->GetClientHeight() - 20) / 1123.0);
  // At 100 % resizing only recomputes the maxima, pulling positions back.
  p->ApplyScaleTag(100);
  p->VScrollBar->SetPosition(p->VScrollBar->GetMax());
  p->SetBounds(0, 0, 500, 900);
  HeadlessHost::RunUntilIdle();
  EXPECT_DOUBLE_EQ(p->Scale, 1.0);
  EXPECT_EQ(p->VScrollBar->GetMax(), 1123 + 20 - panel->GetClientHeight());
  EXPECT_EQ(p->VScrollBar->GetPosition(), p->VScrollBar->GetMax());
  EXPECT_EQ(panel->GetOffy(), p->VScrollBar->GetPosition());
  // The side controls follow the size.
  EXPECT_EQ(p->PgDown->GetTop(), p->pnlRight->GetHeight() - 16);
  EXPECT_EQ(p->PgUp->GetTop(), p->PgDown->GetTop() - 16);
  EXPECT_EQ(p->VScrollBar->GetHeight(), p->PgUp->GetTop() - 1);
  EXPECT_EQ(p->HScrollBar->GetLeft() + p->HScrollBar->GetWidth(), p->pnlBottom->GetWidth() - p->VScrollBar->GetWidth());
  // A panel too small for the margin still gives a positive scale.
  p->SetBounds(0, 0, 60, 60);
  p->ApplyScaleTag(1);
  EXPECT_GT(p->Scale, 0.0);
}

// The window restored, shrunk, grown and maximised again, at fixed scales
// and fitted ones, scrolled or not: the sheet follows the panel's new size
// at once, and the window shows what a repaint of everything shows.
TEST_F(PreviewTest, AResizedWindowShowsWhatAWholePaintShows) {
  MakePages(Print, 3);
  TfrmVeltPreview* p = Open(Print);
  TPagePaint* panel = p->GetPaintBox();
  auto shot = [&] {
    HeadlessHost::RunUntilIdle();
    cairo_surface_t* s = HeadlessHost::Capture(p);
    cairo_surface_flush(s);
    const int h = cairo_image_surface_get_height(s), stride = cairo_image_surface_get_stride(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    std::vector<unsigned char> px(d, d + size_t(h) * size_t(stride));
    cairo_surface_destroy(s);
    return px;
  };
  const int sw = plat::Screen->GetWidth(), sh = plat::Screen->GetHeight();
  struct Size {
    const char* Name;
    int W, H;
  } const sizes[] = {{"restored", 1000, 900}, {"shrunk", 700, 500},   {"grown", 1100, 950},
                     {"narrow", 420, 950},   {"maximised", sw, sh}, {"restored again", 1000, 900}};
  for (int tag : {100, 50, 25, 200, 1, 2}) {
    for (int scrolled : {0, 30}) {
      p->SetBounds(0, 0, sw, sh);
      p->ApplyScaleTag(tag);
      HeadlessHost::RunUntilIdle();
      for (const Size& z : sizes) {
        SCOPED_TRACE(::testing::Message() << "scale tag " << tag << ", scrolled " << scrolled << ", " << z.Name);
        if (scrolled) {
          p->VScrollBar->SetPosition(std::min(scrolled, p->VScrollBar->GetMax()));
          p->HScrollBar->SetPosition(std::min(scrolled, p->HScrollBar->GetMax()));
          HeadlessHost::RunUntilIdle();
        }
        p->SetBounds(0, 0, z.W, z.H);
        const std::vector<unsigned char> resized = shot();
        EXPECT_EQ(panel->GetOffy(), p->VScrollBar->GetPosition());
        EXPECT_EQ(panel->GetOffx(), p->HScrollBar->GetPosition());
        p->Invalidate(), panel->Invalidate();
        const std::vector<unsigned char> whole = shot();
        ASSERT_EQ(resized.size(), whole.size());
        size_t differ = 0;
        for (size_t i = 0; i < whole.size(); ++i) differ += resized[i] != whole[i];
        EXPECT_EQ(differ, 0u);
        // The sheet stands where the panel's size puts it.
        const plat::TRect sheet = panel->SheetRect();
        if (sheet.Left > 0) {
          EXPECT_EQ(HeadlessHost::PixelAt(panel, sheet.Left - 1, std::max(sheet.Top, 0) + 5), 0x808080);
        }
        if (sheet.Left >= 0) {
          EXPECT_EQ(HeadlessHost::PixelAt(panel, sheet.Left, std::max(sheet.Top, 0) + 5), 0x000000);
        }
      }
    }
  }
}

// Sizes no window should take but a user's code may give it: nothing, one
// pixel, and far beyond the screen, with the scale changed while the window
// is that size. Nothing fails, the scale stays positive, and once the window
// has a usable size again it shows what a repaint of everything shows.
TEST_F(PreviewTest, ExtremeSizesAndScaleChangesOnTheWayKeepTheSheetWhole) {
  MakePages(Print, 2);
  TfrmVeltPreview* p = Open(Print);
  TPagePaint* panel = p->GetPaintBox();
  auto shot = [&] {
    HeadlessHost::RunUntilIdle();
    cairo_surface_t* s = HeadlessHost::Capture(p);
    cairo_surface_flush(s);
    const int h = cairo_image_surface_get_height(s), stride = cairo_image_surface_get_stride(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    std::vector<unsigned char> px(d, d + size_t(h) * size_t(stride));
    cairo_surface_destroy(s);
    return px;
  };
  const int sizes[][2] = {{0, 0}, {1, 1}, {4000, 3000}, {1, 900}, {900, 1}, {0, 0}};
  for (int tag : {100, 1, 2, 25}) {
    for (const auto& z : sizes) {
      SCOPED_TRACE(::testing::Message() << "scale tag " << tag << ", " << z[0] << " x " << z[1]);
      p->SetBounds(0, 0, z[0], z[1]);
      HeadlessHost::RunUntilIdle();
      p->ApplyScaleTag(tag);
      HeadlessHost::RunUntilIdle();
      EXPECT_GT(p->Scale, 0.0);
      p->btnNext->Click();
      HeadlessHost::RunUntilIdle();
    }
    p->SetBounds(0, 0, 1000, 900);
    const std::vector<unsigned char> resized = shot();
    p->Invalidate(), panel->Invalidate();
    const std::vector<unsigned char> whole = shot();
    ASSERT_EQ(resized.size(), whole.size());
    size_t differ = 0;
    for (size_t i = 0; i < whole.size(); ++i) differ += resized[i] != whole[i];
    EXPECT_EQ(differ, 0u) << "scale tag " << tag;
  }
}

TEST_F(PreviewTest, ScaleMenuChosenFromThePanelsPopup) {
  MakePages(Print, 1);
  TfrmVeltPreview* p = Open(Print);
  TPagePaint* panel = p->GetPaintBox();
  plat::PushMenuAnswer([&](plat::TPopupMenu* m) {
    ASSERT_EQ(m, p->ScaleMenu);
    plat::HWND popup = m->PopupWindows()[0];
    plat::TRect r = plat::MenuItemRects(popup)[0].second;  // "200%"
    plat::TPoint pt(r.Left + 5, r.Top + r.Height() / 2);
    plat::ClientToScreen(popup, &pt);
    plat::InjectMouse(plat::MouseAction::Move, pt);
    plat::InjectMouse(plat::MouseAction::Down, pt, 1);
    plat::InjectMouse(plat::MouseAction::Up, pt, 1);
  });
  HeadlessHost::Click(panel, 50, 50, plat::mbRight);
  HeadlessHost::RunUntilIdle();
  EXPECT_DOUBLE_EQ(p->Scale, 2.0);
  EXPECT_TRUE(p->ScaleMenu->GetItems()->GetItem(0)->GetChecked());
  EXPECT_FALSE(p->ScaleMenu->GetItems()->GetItem(2)->GetChecked());
  EXPECT_EQ(panel->GetViewWidth(), 1588);
}

TEST_F(PreviewTest, MagnifierTogglesWholePageAndHundredPercent) {
  MakePages(Print, 1);
  TfrmVeltPreview* p = Open(Print);
  TPagePaint* panel = p->GetPaintBox();
  HeadlessHost::Click(panel, 100, 100);
  EXPECT_EQ(panel->GetCursor(), crZoomIn);
  EXPECT_TRUE(p->ScaleMenu->GetItems()->GetItem(6)->GetChecked());  // "全页"
  EXPECT_DOUBLE_EQ(p->Scale, (panel->GetClientHeight() - 20) / 1123.0);
  HeadlessHost::Click(panel, 100, 100);
  EXPECT_EQ(panel->GetCursor(), crZoomOut);
  EXPECT_DOUBLE_EQ(p->Scale, 1.0);
  // Off: the default cursor, and a left press drags instead.
  Press(p->btnZoomFlag);
  EXPECT_FALSE(p->btnZoomFlag->GetDown());
  EXPECT_EQ(panel->GetCursor(), plat::crDefault);
  HeadlessHost::Click(panel, 100, 100);
  EXPECT_DOUBLE_EQ(p->Scale, 1.0);
  // On again with 50 % checked: "ZoomIn".
  p->ApplyScaleTag(50);
  Press(p->btnZoomFlag);
  EXPECT_EQ(panel->GetCursor(), crZoomIn);
}

TEST_F(PreviewTest, KeysAndDragsMoveTheSheet) {
  MakePages(Print, 1);
  TfrmVeltPreview* p = Open(Print);
  TPagePaint* panel = p->GetPaintBox();
  p->ApplyScaleTag(200);
  Press(p->btnZoomFlag);  // magnifier off: the left button drags
  panel->SetFocus();
  const int vmax = p->VScrollBar->GetMax(), hmax = p->HScrollBar->GetMax();
  ASSERT_GT(vmax, 200);
  ASSERT_GT(hmax, 60);
  struct Key {
    plat::WORD vk;
    int v, h;
  };
  const Key keys[] = {{plat::VK_NEXT, 160, 0}, {plat::VK_DOWN, 190, 0},  {plat::VK_UP, 160, 0},
                      {plat::VK_PRIOR, 0, 0},  {plat::VK_PRIOR, 0, 0},   {plat::VK_RIGHT, 0, 30},
                      {plat::VK_LEFT, 0, 0},   {plat::VK_END, vmax, 0}, {plat::VK_HOME, 0, 0}};
  for (const Key& k : keys) {
    SCOPED_TRACE(k.vk);
    HeadlessHost::KeyPress(k.vk);
    EXPECT_EQ(p->VScrollBar->GetPosition(), k.v);
    EXPECT_EQ(p->HScrollBar->GetPosition(), k.h);
    EXPECT_EQ(panel->GetOffy(), k.v);
    EXPECT_EQ(panel->GetOffx(), k.h);
  }
  const plat::TRect before = panel->SheetRect();
  HeadlessHost::Drag(panel, plat::TPoint(200, 300), plat::TPoint(150, 240));
  EXPECT_EQ(p->HScrollBar->GetPosition(), 50);
  EXPECT_EQ(p->VScrollBar->GetPosition(), 60);
  EXPECT_EQ(panel->SheetRect().Left, before.Left - 50);
  EXPECT_EQ(panel->SheetRect().Top, before.Top - 60);
  EXPECT_FALSE(panel->GetDragging());
  // A drag past the ends stops at them; the painted sheet moved with it.
  HeadlessHost::Drag(panel, plat::TPoint(10, 10), plat::TPoint(700, 700));
  EXPECT_EQ(p->HScrollBar->GetPosition(), 0);
  EXPECT_EQ(p->VScrollBar->GetPosition(), 0);
  EXPECT_EQ(HeadlessHost::PixelAt(panel, 5, 20), 0x808080);
  EXPECT_EQ(HeadlessHost::PixelAt(panel, 10, 20), 0x000000);
}

// At the bottom of a page one wheel step turns to the next page; steps
// within 300 ms do not scroll it; the timer ends the hold-back.
TEST_F(PreviewTest, WheelScrollsTurnsPagesAndHoldsBack) {
  MakePages(Print, 3);
  TfrmVeltPreview* p = Open(Print);
  TPagePaint* panel = p->GetPaintBox();
  const int vmax = p->VScrollBar->GetMax();
  ASSERT_GT(vmax, 60);
  Wheel(p, -1);
  EXPECT_EQ(p->VScrollBar->GetPosition(), 30);
  Wheel(p, 1);
  EXPECT_EQ(p->VScrollBar->GetPosition(), 0);
  Wheel(p, 1);  // at the top of page 1: no previous page
  EXPECT_EQ(panel->GetPageNo(), 1);
  p->VScrollBar->SetPosition(vmax);
  Wheel(p, -1);
  EXPECT_EQ(panel->GetPageNo(), 2);
  EXPECT_EQ(p->VScrollBar->GetPosition(), 0);
  EXPECT_TRUE(p->GetWheeled());
  HeadlessHost::AdvanceTime(100);
  Wheel(p, -1);
  Wheel(p, -1);
  EXPECT_EQ(p->VScrollBar->GetPosition(), 0) << "held back";
  HeadlessHost::AdvanceTime(250);
  EXPECT_FALSE(p->GetWheeled());
  Wheel(p, -1);
  EXPECT_EQ(p->VScrollBar->GetPosition(), 30);
  Wheel(p, 1);
  Wheel(p, 1);
  EXPECT_EQ(panel->GetPageNo(), 1) << "wheel up at the top shows the previous page";
  // Over the tool bar the wheel does nothing.
  HeadlessHost::Wheel(p->ToolBar1, 5, 5, -1);
  EXPECT_EQ(p->VScrollBar->GetPosition(), 0);
  EXPECT_EQ(panel->GetPageNo(), 1);
  // On the last page's bottom the wheel stops.
  Press(p->btnLast);
  p->VScrollBar->SetPosition(vmax);
  Wheel(p, -1);
  EXPECT_EQ(panel->GetPageNo(), 3);
  EXPECT_EQ(p->VScrollBar->GetPosition(), vmax);
}

// The zoom box: Enter and a pick from its list set the report's print zoom
// (paginating again) or put the current one back.
TEST_F(PreviewTest, ZoomBoxTextsAndPicks) {
  MakePages(Print, 3);
  TfrmVeltPreview* p = Open(Print);
  std::vector<UnicodeString>& errors = CaptureErrors();
  struct Case {
    const char16_t* typed;
    const char16_t* shown;
    int zoom;
    bool error;
  };
  const Case cases[] = {
      {u"75", u"75%", 75, false},    {u"0", u"75%", 75, false},      {u"0%", u"75%", 75, false},
      {u"abc%", u"abc%", 75, true},  {u"5000", u"75%", 75, false},   {u"5000%", u"75%", 75, false},
      {u"abc", u"75%", 75, false},   {u"150%", u"150%", 150, false}, {u"100%", u"100%", 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::UnicodeToUtf8(c.typed));
    errors.clear();
    Press(p->btnNext);
    Enter(p->GetZoomCombo(), c.typed);
    EXPECT_EQ(Print->GetPrintZoom(), c.zoom);
    EXPECT_EQ(p->GetZoomCombo()->GetText(), c.shown);
    EXPECT_EQ(errors.size(), c.error ? 1u : 0u);
    EXPECT_EQ(p->PageCount, Print->GetPageCount());
  }
  // A changed zoom shows page 1; the same zoom again changes nothing.
  Press(p->btnNext);
  Enter(p->GetZoomCombo(), u"100");
  EXPECT_EQ(p->GetPaintBox()->GetPageNo(), 2);
  Enter(p->GetZoomCombo(), u"50");
  EXPECT_EQ(p->GetPaintBox()->GetPageNo(), 1);
  EXPECT_LT(p->PageCount, 3);
  EXPECT_TRUE(p->GetPaintBox()->Focused());
  // A pick from the list by the keys: typing selected no entry, so Down
  // picks the first, "500%"; the next Down "200%".
  p->GetZoomCombo()->SetFocus();
  HeadlessHost::KeyPress(plat::VK_DOWN);
  EXPECT_EQ(p->GetZoomCombo()->GetText(), u"500%");
  EXPECT_EQ(Print->GetPrintZoom(), 500);
  p->GetZoomCombo()->SetFocus();
  HeadlessHost::KeyPress(plat::VK_DOWN);
  EXPECT_EQ(Print->GetPrintZoom(), 200);
  EXPECT_EQ(p->PageCount, Print->GetPageCount());
}

TEST_F(PreviewTest, ClosingGivesTheZoomBackAndReportsTheEnd) {
  MakePages(Print, 3);
  Print->SetPrintZoom(90);
  int finished = 0;
  Print->OnPrintFinish = [&](plat::TObject* s) {
    EXPECT_EQ(s, Print);
    ++finished;
  };
  TfrmVeltPreview* p = Open(Print);
  EXPECT_EQ(p->GetZoomCombo()->GetText(), u"90%");
  Enter(p->GetZoomCombo(), u"60");
  EXPECT_EQ(Print->GetPrintZoom(), 60);
  auto token = p->AliveToken();
  const plat::HCURSOR zoomIn = p->ZoomInHandle;
  Press(p->btnExit);
  HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(*token);
  EXPECT_NE(plat::Screen->GetCursors(crZoomIn), zoomIn) << "the window's cursors go with it";
  EXPECT_EQ(PreviewOf(Print), nullptr);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(Print->GetPrintZoom(), 90);
  // A modal preview closes the same way, freed after its loop.
  plat::PushModalAnswer([&](plat::TCustomForm* f) { static_cast<TfrmVeltPreview*>(f)->Close(); });
  Print->SetModalPreview(true);
  Print->ShowReport();
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(PreviewOf(Print), nullptr);
  EXPECT_EQ(finished, 2);
  // Freeing the report frees its open preview without calling back into it.
  Open(Print);
  delete Print;
  Print = nullptr;
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(finished, 2);
}

// Closing a modeless preview ends the preview, not the report: afterwards
// the report lays out all its pages again, prints them all, and a new
// preview shows them all; a composite the same.
TEST_F(PreviewTest, AfterClosingTheReportLaysOutAndPrintsEveryPage) {
  MakePages(Print, 3);
  Press(Open(Print)->btnExit);
  HeadlessHost::RunUntilIdle();
  ASSERT_EQ(PreviewOf(Print), nullptr);
  Print->Init();  // a new layout
  EXPECT_EQ(Print->GetPageCount(), 3);
  Print->PrintReport();
  ASSERT_EQ(Docs.size(), 1u);
  EXPECT_EQ(Order(Docs[0]), (std::vector<int>{1, 2, 3}));
  TfrmVeltPreview* again = Open(Print);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->PageCount, 3);
  Press(again->btnExit);
  HeadlessHost::RunUntilIdle();
  auto* g = new TVeltGrid(Form);
  g->SetParent(Form);
  auto* second = new TVeltPrint(Form);
  second->SetVeltGrid(g);
  MakePages(second, 2, "Second");
  auto* chain = new TVeltCompositePrint(Form);
  chain->AddReport(Print);
  chain->AddReport(second);
  chain->SetModalPreview(false);
  chain->ShowReport();
  HeadlessHost::RunUntilIdle();
  ASSERT_NE(PreviewOf(chain), nullptr);
  Press(PreviewOf(chain)->btnExit);
  HeadlessHost::RunUntilIdle();
  ASSERT_EQ(PreviewOf(chain), nullptr);
  chain->PrintReport();
  ASSERT_EQ(Docs.size(), 2u);
  EXPECT_EQ(Order(Docs[1]), (std::vector<int>{1, 2, 3, 0, 0}));
  EXPECT_EQ(Order(Docs[1], "Second"), (std::vector<int>{0, 0, 0, 1, 2}));
  Print->Init();
  EXPECT_EQ(Print->GetPageCount(), 3);
}

TEST_F(PreviewTest, CompositePagesRunThroughItsReports) {
  auto* chain = new TVeltCompositePrint(Form);
  MakePages(Print, 2, "R1");
  auto* g = new TVeltGrid(Form);
  g->SetParent(Form);
  auto* second = new TVeltPrint(Form);
  second->SetVeltGrid(g);
  MakePages(second, 3, "R2");
  chain->AddReport(Print);
  chain->AddReport(second);
  std::vector<plat::TObject*> finished;
  Print->OnPrintFinish = second->OnPrintFinish = [&](plat::TObject* s) { finished.push_back(s); };
  chain->SetModalPreview(false);
  chain->ShowReport();
  HeadlessHost::RunUntilIdle();
  TfrmVeltPreview* p = PreviewOf(chain);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetCompositeReport(), chain);
  EXPECT_EQ(p->GetReport(), nullptr);
  EXPECT_EQ(p->PageCount, 5);
  EXPECT_EQ(Label(p), u"页 1/5 ");
  int local = 0;
  EXPECT_EQ(p->GetPrint(4, &local), second);
  EXPECT_EQ(local, 2);
  EXPECT_EQ(p->GetPrint(2, &local), Print);
  EXPECT_EQ(local, 2);
  EXPECT_EQ(p->GetPrint(6), nullptr);
  Enter(p->GetPageEdit(), u"3");
  EXPECT_EQ(Label(p), u"页 3/5 ");
  // One zoom for every report; the page count follows.
  Enter(p->GetZoomCombo(), u"80");
  EXPECT_EQ(Print->GetPrintZoom(), 80);
  EXPECT_EQ(second->GetPrintZoom(), 80);
  EXPECT_EQ(p->GetPaintBox()->GetPageNo(), 1);
  EXPECT_EQ(p->PageCount, Print->GetPageCount() + second->GetPageCount());
  EXPECT_LT(p->PageCount, 5);
  Press(p->btnExit);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(finished, (std::vector<plat::TObject*>{Print, second}));
  EXPECT_EQ(Print->GetPrintZoom(), 100);
  EXPECT_EQ(second->GetPrintZoom(), 100);
}

// A layout that cannot be paginated: the preview does not open; a print
// zoom it cannot be paginated at is refused with the error, the report
// keeping its zoom and the preview its pages.
TEST_F(PreviewTest, LayoutErrorsLeaveNoWindowAndNoChange) {
  MakePages(Print, 3);
  for (int r = 0; r < 2; ++r) Grid->SetRowHeight(r, 400);
  Print->SetTitleRows(2);
  Print->Init();
  ASSERT_GT(Print->GetPageCount(), 0);
  std::vector<UnicodeString>& errors = CaptureErrors();
  TfrmVeltPreview* p = Open(Print);
  ASSERT_NE(p, nullptr);
  const int pages = p->PageCount;
  Press(p->btnNext);
  Enter(p->GetZoomCombo(), u"300");
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(Print->GetPrintZoom(), 100);
  EXPECT_EQ(p->GetZoomCombo()->GetText(), u"100%");
  EXPECT_EQ(p->PageCount, pages);
  Press(p->btnNext);
  EXPECT_EQ(p->GetPaintBox()->GetPageNo(), 3);
  Press(p->btnExit);
  HeadlessHost::RunUntilIdle();
  Print->SetPrintZoom(300);
  Print->SetModalPreview(false);
  EXPECT_THROW(Print->ShowReport(), plat::Exception);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(PreviewOf(Print), nullptr);
}

// A report without a grid and an empty composite have no pages: the
// preview opens, shows none and every button does nothing.
TEST_F(PreviewTest, NothingToShow) {
  auto* lone = new TVeltPrint(Form);
  auto* chain = new TVeltCompositePrint(Form);
  for (plat::TComponent* owner : std::initializer_list<plat::TComponent*>{lone, chain}) {
    SCOPED_TRACE(owner == lone ? "report without a grid" : "empty composite");
    if (owner == lone) {
      lone->SetModalPreview(false);
      lone->ShowReport();
    } else {
      chain->SetModalPreview(false);
      chain->ShowReport();
    }
    HeadlessHost::RunUntilIdle();
    TfrmVeltPreview* p = PreviewOf(owner);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->PageCount, 0);
    EXPECT_EQ(Label(p), u"");
    const size_t docs = Docs.size();
    for (plat::TControl* b : std::initializer_list<plat::TControl*>{p->btnNext, p->btnLast, p->btnPrior, p->btnFirst,
                                                                     p->PgDown, p->btnPrint, p->btnPageSetup})
      Press(b);
    Enter(p->GetPageEdit(), u"1");
    Enter(p->GetZoomCombo(), u"50");
    Wheel(p, -1);
    p->ApplyScaleTag(1);
    EXPECT_EQ(Docs.size(), docs);
    EXPECT_EQ(p->GetPaintBox()->GetPageNo(), 1);
    Press(p->btnExit);
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(PreviewOf(owner), nullptr);
  }
}

TEST_F(PreviewTest, WithoutAPrinterPrintAndPageSetupOnlySaySo) {
  MakePages(Print, 2);
  TfrmVeltPreview* p = Open(Print);
  plat::SetPrinterDevices({});
  plat::ClearMessageBoxCalls();
  Press(p->btnPrint);
  Press(p->btnPageSetup);
  ASSERT_EQ(plat::MessageBoxCalls().size(), 2u);
  for (const plat::MessageBoxCall& c : plat::MessageBoxCalls()) {
    EXPECT_EQ(c.text, SNoPrinter());
    EXPECT_EQ(c.caption, SErrorCaption());
    EXPECT_EQ(c.flags & plat::MB_ICONINFORMATION, plat::MB_ICONINFORMATION);
  }
  EXPECT_TRUE(Docs.empty());
  // Pages still show, on the fallback paper.
  Press(p->btnNext);
  EXPECT_EQ(p->GetPaintBox()->GetPageNo(), 2);
}

// A page handler that lays the report out anew while the preview draws
// (here: half the print zoom, from six pages to three): the label and the
// buttons follow the report's new count, and a page that no longer exists
// gives way to the last one.
TEST_F(PreviewTest, APageHandlerThatRepaginatesUpdatesTheCountShown) {
  MakePages(Print, 6);
  bool halved = false;
  Print->OnBeforePrintPage = [&](plat::TObject*, int PageNo, int) {
    if (PageNo == 5 && !halved) halved = true, Print->SetPrintZoom(50);
  };
  TfrmVeltPreview* p = Open(Print);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 4; ++i) Press(p->btnNext);
  HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(halved);
  const int count = Print->GetPageCount();
  ASSERT_LT(count, 5);
  EXPECT_EQ(p->PageCount, count);
  EXPECT_EQ(p->GetPaintBox()->GetPageNo(), count);
  EXPECT_EQ(Label(p), u"页 " + plat::IntToStr(count) + u"/" + plat::IntToStr(count) + u" ");
  EXPECT_FALSE(p->btnNext->GetEnabled());
  EXPECT_FALSE(p->btnLast->GetEnabled());
  Print->OnBeforePrintPage = nullptr;
}

}  // namespace
