// The preview on a real X display: a page turned by its button reaches the
// screen as soon as messages are handled, without waiting for an expose.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "grid/CellInfo.h"
#include "grid/RivaZarov.h"
#include "platform/printers/Printers.h"
#include "platform/system/SysUtils.h"
#include "print/VeltPreview.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"
#include "support/X11Screen.h"
#include "support/PdfFilePrinter.h"

namespace velt::testing {
namespace {

class PreviewScreenTest : public test_support::X11ScreenTest {
 protected:
  void SetUp() override {
    X11ScreenTest::SetUp();
    if (IsSkipped()) return;
    test_support::UseOnly(test_support::PdfFileDevice());
  }
  void TearDown() override {
    if (!IsSkipped()) plat::ReloadPrinterDevices("127.0.0.1:1");
    X11ScreenTest::TearDown();
  }
};

TEST_F(PreviewScreenTest, ATurnedPageReachesTheScreen) {
  auto* form = new plat::TForm(nullptr);
  form->SetBounds(0, 0, 400, 300);
  auto* grid = new TVeltGrid(form);
  grid->SetParent(form);
  grid->SetRows(200);
  grid->SetCols(3);
  for (int c = 0; c < 3; ++c) grid->SetColWidth(c, 200);
  // Odd pages' rows are black, even pages' white: found by the page cut below.
  form->Show();
  auto* report = new TVeltPrint(form);
  report->SetVeltGrid(grid);
  report->Init();
  const int pages = report->GetPageCount();
  ASSERT_GE(pages, 3);
  for (int i = 0; i < pages; i += 2) {
    const plat::TRect page = report->GetPageList()[size_t(i)];
    const TCellArea a = report->CalPrintViewRegion(page.Width(), page.Height(), page.Left, page.Top);
    for (int r = a.Row1; r <= a.Row2; ++r)
      for (int c = 0; c < 3; ++c) grid->Cells(r, c)->SetBackColor(plat::clBlack);
  }
  report->SetModalPreview(false);
  report->ShowReport();
  TfrmVeltPreview* p = nullptr;
  for (int i = 0; i < report->GetComponentCount(); ++i)
    if (auto* f = dynamic_cast<TfrmVeltPreview*>(report->GetComponent(i))) p = f;
  ASSERT_NE(p, nullptr);
  TPagePaint* panel = p->GetPaintBox();
  // The screen's pixel at a point of the panel, through the preview's window.
  auto at = [&](int X, int Y) {
    plat::TPoint pt(X, Y);
    plat::ClientToScreen(panel->GetHandle(), &pt);
    plat::TRect w;
    plat::GetWindowRect(p->GetHandle(), &w);
    return host->ScreenPixel(p->GetHandle(), pt.X - w.Left, pt.Y - w.Top);
  };
  ASSERT_TRUE(RunUntil([&] { return at(5, 5) >= 0; }));
  // A point well inside the sheet's printed area.
  const plat::TRect sheet = panel->SheetRect();
  const int x = sheet.Left + sheet.Width() / 3, y = sheet.Top + sheet.Height() / 3;
  auto grey = [&] {
    const long long c = at(x, y);
    return c < 0 ? -1 : int(((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3);
  };
  ASSERT_TRUE(RunUntil([&] { return grey() >= 0 && grey() < 60; })) << "page 1 is dark";
  for (int page = 2; page <= 3; ++page) {
    SCOPED_TRACE(page);
    p->btnNext->Click();
    plat::Application->ProcessMessages();
    usleep(50000);
    plat::Application->ProcessMessages();
    EXPECT_EQ(panel->GetPageNo(), page);
    if (page % 2 == 0) {
      EXPECT_GT(grey(), 200) << "an even page is light on the screen";
    } else {
      EXPECT_LT(grey(), 60) << "an odd page is dark on the screen";
    }
  }
  delete form;
  plat::Application->ProcessMessages();  // the preview the report retired goes
}

// A band handler that lifts the clip and draws red across the sheet's edge
// on odd pages: on the screen, turned pages never leave red on the grey
// beside the sheet, and an odd page shows it in its margin.
TEST_F(PreviewScreenTest, APageDrawnPastItsSheetLeavesTheGreyAlone) {
  auto* form = new plat::TForm(nullptr);
  form->SetBounds(0, 0, 400, 300);
  auto* grid = new TVeltGrid(form);
  grid->SetParent(form);
  grid->SetRows(200);
  grid->SetCols(3);
  for (int c = 0; c < 3; ++c) grid->SetColWidth(c, 200);
  form->Show();
  auto* report = new TVeltPrint(form);
  report->SetVeltGrid(grid);
  report->GetPageHeader()->SetLeftText(u"page [PAGE#]");
  plat::TRect band;
  report->OnDrawTextBand = [&](plat::TObject*, TBandType, plat::TCanvas* Canvas, const plat::UnicodeString& Text,
                               const plat::TRect& R, bool&) {
    if (Text.empty() || (Text.back() != u'1' && Text.back() != u'3')) return;
    band = R;
    plat::SelectClipRgn(Canvas->GetHandle(), nullptr);
    Canvas->GetBrush()->SetColor(plat::clRed);
    Canvas->FillRect(plat::TRect(R.Left - 400, R.Top, R.Left + 5, R.Bottom));
  };
  report->Init();
  ASSERT_GE(report->GetPageCount(), 3);
  report->SetModalPreview(false);
  report->ShowReport();
  TfrmVeltPreview* p = nullptr;
  for (int i = 0; i < report->GetComponentCount(); ++i)
    if (auto* f = dynamic_cast<TfrmVeltPreview*>(report->GetComponent(i))) p = f;
  ASSERT_NE(p, nullptr);
  TPagePaint* panel = p->GetPaintBox();
  auto at = [&](int X, int Y) {
    plat::TPoint pt(X, Y);
    plat::ClientToScreen(panel->GetHandle(), &pt);
    plat::TRect w;
    plat::GetWindowRect(p->GetHandle(), &w);
    return host->ScreenPixel(p->GetHandle(), pt.X - w.Left, pt.Y - w.Top);
  };
  ASSERT_TRUE(RunUntil([&] { return at(5, 5) >= 0; }));
  const plat::TRect sheet = panel->SheetRect();
  ASSERT_GT(sheet.Left, 3);
  for (int page = 2; page <= 3; ++page) {
    SCOPED_TRACE(page);
    p->btnNext->Click();
    plat::Application->ProcessMessages();
    usleep(50000);
    plat::Application->ProcessMessages();
    ASSERT_EQ(panel->GetPageNo(), page);
    const bool odd = page % 2 == 1;
    EXPECT_TRUE(RunUntil([&] {
      const long long margin = at(band.Left - 2, band.Top + 1), grey = at(sheet.Left - 3, band.Top + 1);
      return grey == 0x808080 && (margin == 0xFF0000) == odd;
    })) << "grey " << std::hex << at(sheet.Left - 3, band.Top + 1) << ", margin " << at(band.Left - 2, band.Top + 1);
  }
  delete form;
  plat::Application->ProcessMessages();
}


// The preview restored, shrunk, grown and maximised again on the screen:
// each time the window shows the sheet where the panel's new size puts it,
// the same as after a repaint of everything (read on a grid of points).
TEST_F(PreviewScreenTest, AResizedPreviewShowsTheSheetWhereAWholePaintPutsIt) {
  auto* form = new plat::TForm(nullptr);
  form->SetBounds(0, 0, 400, 300);
  auto* grid = new TVeltGrid(form);
  grid->SetParent(form);
  grid->SetRows(200);
  grid->SetCols(3);
  for (int c = 0; c < 3; ++c) grid->SetColWidth(c, 200);
  for (int r = 0; r < 200; ++r) grid->Cells(r, 0)->SetBackColor(plat::clBlack);
  form->Show();
  auto* report = new TVeltPrint(form);
  report->SetVeltGrid(grid);
  report->SetModalPreview(false);
  report->ShowReport();
  TfrmVeltPreview* p = nullptr;
  for (int i = 0; i < report->GetComponentCount(); ++i)
    if (auto* f = dynamic_cast<TfrmVeltPreview*>(report->GetComponent(i))) p = f;
  ASSERT_NE(p, nullptr);
  TPagePaint* panel = p->GetPaintBox();
  auto at = [&](int X, int Y) {
    plat::TPoint pt(X, Y);
    plat::ClientToScreen(panel->GetHandle(), &pt);
    plat::TRect w;
    plat::GetWindowRect(p->GetHandle(), &w);
    return host->ScreenPixel(p->GetHandle(), pt.X - w.Left, pt.Y - w.Top);
  };
  // The panel's pixels on a grid of points 12 pixels apart.
  auto points = [&] {
    std::vector<long long> v;
    const int w = panel->GetClientWidth(), h = panel->GetClientHeight();
    for (int y = 1; y < h; y += 12)
      for (int x = 1; x < w; x += 12) v.push_back(at(x, y));
    return v;
  };
  ASSERT_TRUE(RunUntil([&] { return at(5, 5) >= 0; }));
  const int sw = p->GetWidth(), sh = p->GetHeight();
  struct Size {
    const char* Name;
    int W, H;
  } const sizes[] = {{"restored", 700, 560}, {"shrunk", 520, 400}, {"grown", 760, 580}, {"maximised", sw, sh}};
  for (int tag : {50, 25}) {
    p->ApplyScaleTag(tag);
    ASSERT_TRUE(RunUntil([&] { return at(panel->SheetRect().Left + 2, panel->SheetRect().Top + 2) == 0xFFFFFF; }));
    for (const Size& z : sizes) {
      SCOPED_TRACE(::testing::Message() << "scale " << tag << ", " << z.Name);
      p->SetBounds(0, 0, z.W, z.H);
      const plat::TRect sheet = panel->SheetRect();
      // The sheet's black edge and the grey beside it, where the new size
      // puts them.
      EXPECT_TRUE(RunUntil([&] {
        return at(sheet.Left, sheet.Top + 5) == 0x000000 && at(sheet.Left - 2, sheet.Top + 5) == 0x808080 &&
               at(sheet.Right + 3, sheet.Top + 5) == 0x808080;
      })) << "edge " << std::hex << at(sheet.Left, sheet.Top + 5);
      const std::vector<long long> resized = points();
      panel->Invalidate();
      for (int i = 0; i < 8; ++i) {
        plat::Application->ProcessMessages();
        host->Present();
        host->WaitForEvents(25);
      }
      EXPECT_TRUE(resized == points()) << "the same as a repaint of everything";
    }
  }
  delete form;
  plat::Application->ProcessMessages();
}

}  // namespace
}  // namespace velt::testing
