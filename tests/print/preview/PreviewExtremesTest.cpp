// The preview and the print at the edges users reach: pages turned faster
// than they paint, a paper that leaves no printable area, a paper of three
// metres at every screen scale, and a print of two thousand million copies
// cancelled on its fifth page.

#include "PreviewFixture.h"
#include "foundation/FatExp.h"
#include "grid/CellInfo.h"
#include "platform/system/SysUtils.h"

using namespace velt;
using namespace velt::testing;
using plat::HeadlessHost;

namespace {

class PreviewExtremesTest : public PreviewFixture {
 protected:
  void CustomPaper(int WidthMM, int HeightMM) {
    Print->SetPageSize(plat::DMPAPER_USER);
    Print->SetPageWidth(WidthMM);
    Print->SetPageHeight(HeightMM);
  }
};

// Fifty presses of "next" and thirty wheel notches back, before any of them
// has been painted: the preview stops at the ends, and the label, the page
// box and the panel agree.
TEST_F(PreviewExtremesTest, PagesTurnedFasterThanTheyPaint) {
  MakePages(Print, 30);
  TfrmVeltPreview* p = Open(Print);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 50; ++i) Press(p->btnNext);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(p->GetPaintBox()->GetPageNo(), 30);
  EXPECT_EQ(Label(p), u"页 30/30 ");
  for (int i = 0; i < 10; ++i) Wheel(p, 3);
  HeadlessHost::RunUntilIdle();
  const int page = p->GetPaintBox()->GetPageNo();
  EXPECT_LT(page, 30);
  EXPECT_GE(page, 1);
  EXPECT_EQ(Label(p), u"页 " + plat::IntToStr(page) + u"/30 ");
  EXPECT_EQ(p->GetPageEdit()->GetText(), plat::IntToStr(page));
}

// A paper inside the device's edge: the preview raises and nothing of it
// stays on the screen.
TEST_F(PreviewExtremesTest, APaperWithoutPrintableAreaShowsNoPreview) {
  MakePages(Print, 2);
  CustomPaper(8, 8);
  EXPECT_THROW(Open(Print), plat::Exception);
  HeadlessHost::RunUntilIdle();
  TfrmVeltPreview* p = PreviewOf(Print);
  EXPECT_TRUE(p == nullptr || !p->GetVisible()) << "a preview of nothing stays on the screen";
}

// A paper of three metres square at 200 %, 100 % and 10 %, then fitted to
// the panel's width and to its height: the sheet has its size and its edge
// is painted.
TEST_F(PreviewExtremesTest, AThreeMetrePaperAtEveryScale) {
  MakePages(Print, 2);
  CustomPaper(3000, 3000);
  TfrmVeltPreview* p = Open(Print);
  ASSERT_NE(p, nullptr);
  TPagePaint* panel = p->GetPaintBox();
  const double page = velt::RoundHalfAway(3000 / 25.4 * 600) / 6.25;  // screen pixels at 100 %
  struct Case {
    int Tag;
    double Scale;
  } cases[] = {{200, 2.0}, {100, 1.0}, {10, 0.1},
               {1, (panel->GetClientWidth() - 20) / page}, {2, (panel->GetClientHeight() - 20) / page}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Tag);
    p->ApplyScaleTag(c.Tag);
    HeadlessHost::RunUntilIdle();
    EXPECT_NEAR(panel->GetViewWidth(), page * c.Scale, 1.5);
    const plat::TRect sheet = panel->SheetRect();
    EXPECT_EQ(HeadlessHost::PixelAt(panel, sheet.Left, sheet.Top + std::min(5, sheet.Height() / 2)), 0x000000);
  }
  EXPECT_EQ(p->PageCount, Print->GetPageCount());
}

// Two thousand million copies, cancelled on the fifth page: nothing prints,
// the printer is free.
TEST_F(PreviewExtremesTest, CountlessCopiesCancelled) {
  MakePages(Print, 2);
  Print->SetShowProgress(true);
  Print->SetCopies(2147483647);
  int asked = 0;
  plat::TPrinter* printer = plat::Printer();
  printer->AbortProc = [&] { return ++asked < 5; };
  try {
    Print->PrintReport();
  } catch (const plat::Exception&) {
  }
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(asked, 5);
  EXPECT_FALSE(printer->GetPrinting());
  EXPECT_TRUE(Docs.empty());
  EXPECT_TRUE(FolderFiles().empty());
}

}  // namespace
