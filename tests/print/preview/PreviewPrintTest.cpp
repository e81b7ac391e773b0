// The preview shows exactly the pages that print: for one report and for a
// composite, at every screen scale, after print-zoom changes, page setup and
// printing, the preview's page count is the printed PDF's and each painted
// page matches the same PDF page rasterised at the sheet's size. The print
// and page-setup buttons go through the print dialog and the system's
// page-setup dialog answered by script.

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "PageCompare.h"
#include "PreviewFixture.h"
#include "platform/dialogs/CommDlg.h"
#include "platform/printers/WinSpool.h"
#include "print/PrintSetting.h"
#include "support/Sanitized.h"

using namespace velt;
using namespace velt::testing;
using plat::HeadlessHost;
using plat::TRect;
using plat::UnicodeString;

namespace {

class PreviewPrintTest : public PreviewFixture {
 protected:
  void SetUp() override {
    PreviewFixture::SetUp();
    if (!Tools() || !test_support::HaveTool("pdftoppm")) GTEST_SKIP() << "poppler tools missing";
  }
  void TearDown() override {
    plat::ClearModalAnswers();
    plat::ClearDialogAnswers();
    PreviewFixture::TearDown();
  }
  // Pages that differ from each other in their blocks: a dark cell in
  // rows chosen by a pattern that does not repeat from page to page.
  static void Pattern(TVeltPrint* Report, int Pages, const std::string& Name) {
    MakePages(Report, Pages, Name);
    TCustomVeltGrid* g = Report->GetVeltGrid();
    for (int r = 0; r < g->GetRows(); ++r)
      if ((r * r + 3 * r) % 7 < 3) g->Cells(r, 1)->SetBackColor(plat::clBlack);
    Report->Init();
  }
  // Prints through the print button, the dialog answered with OK after
  // Choose; returns the new document, empty when none came.
  std::string PrintThroughButton(TfrmVeltPreview* P, std::function<void(TfrmPrintSetting&)> Choose = nullptr) {
    const size_t before = Docs.size();
    plat::PushModalAnswer([Choose](plat::TCustomForm* F) {
      auto* d = dynamic_cast<TfrmPrintSetting*>(F);
      ASSERT_NE(d, nullptr);
      if (Choose) Choose(*d);
      HeadlessHost::Click(d->Button1, 4, 4);
    });
    Press(P->btnPrint);
    HeadlessHost::RunUntilIdle();
    return Docs.size() > before ? Docs.back() : std::string();
  }
  // Every page of the preview against the same page of File.
  void ExpectPagesMatch(TfrmVeltPreview* P, const std::string& File) {
    ASSERT_EQ(test_support::PdfPages(File), P->PageCount);
    TPagePaint* panel = P->GetPaintBox();
    const int cell = std::max(4, int(std::lround(12 * P->Scale)));
    for (int page = 1; page <= P->PageCount; ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      Enter(P->GetPageEdit(), plat::IntToStr(page));
      ASSERT_EQ(panel->GetPageNo(), page);
      const TRect sheet = panel->SheetRect();
      const Gray shown = Painted(panel);
      const Gray printed = PdfPage(File, page, sheet.Width(), sheet.Height());
      ASSERT_FALSE(printed.Pixels.empty());
      const Match same = Compare(shown, sheet, printed, cell);
      EXPECT_LT(same.Mismatch, 0.03);
      if (P->Scale >= 0.5) { EXPECT_GT(same.Ink, 0.0001) << "the page has something on it"; }
      // The comparison tells pages apart.
      if (P->PageCount > 1 && P->Scale >= 0.5) {
        const int other = page == 1 ? 2 : page - 1;
        const Match wrong = Compare(shown, sheet, PdfPage(File, other, sheet.Width(), sheet.Height()), cell);
        EXPECT_GT(wrong.Mismatch, same.Mismatch + 0.02);
      }
    }
  }
};

TEST_F(PreviewPrintTest, EveryScaleShowsThePrintedPages) {
  Print->SetShowProgress(false);
  Pattern(Print, 3, "Report");
  plat::GdiSetDisplayInfo(1800, 2400, 96);  // room for the whole sheet at 200 %
  TfrmVeltPreview* p = Open(Print);
  const std::string first = PrintThroughButton(p);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(Order(first), (std::vector<int>{1, 2, 3}));
  // Under the sanitizer the extreme scales and one fitted one: each scale
  // costs it seconds of page comparison and the others reach no other code.
  std::vector<int> tags = {100, 10, 50, 150, 200, 1, 2};
  std::vector<const char16_t*> zooms = {u"60", u"140"};
  if (test_support::Sanitized) {
    tags = {10, 200, 1};
    zooms = {u"60"};
  }
  for (int tag : tags) {
    SCOPED_TRACE("scale tag " + std::to_string(tag));
    p->ApplyScaleTag(tag);
    ExpectPagesMatch(p, first);
  }
  // Another print zoom paginates anew: the next print follows the preview.
  p->ApplyScaleTag(100);
  for (const char16_t* zoom : zooms) {
    SCOPED_TRACE(plat::UnicodeToUtf8(zoom));
    Enter(p->GetZoomCombo(), zoom);
    const std::string doc = PrintThroughButton(p);
    ASSERT_FALSE(doc.empty());
    ExpectPagesMatch(p, doc);
  }
}

TEST_F(PreviewPrintTest, PageSetupChangesPaperMarginsAndWhatPrints) {
  Print->SetShowProgress(false);
  Pattern(Print, 2, "Report");
  TfrmVeltPreview* p = Open(Print);
  const int before = p->PageCount;
  plat::DialogAnswer a;
  a.Kind = plat::DialogKind::PageSetup;
  a.Paper = plat::DMPAPER_A5;
  a.Orientation = plat::DMORIENT_LANDSCAPE;
  a.Margins = plat::RECT(1000, 2000, 3000, 1500);
  plat::PushDialogAnswer(a);
  Press(p->btnPageSetup);
  EXPECT_EQ(Print->GetPageSize(), plat::DMPAPER_A5);
  EXPECT_EQ(Print->GetOrientation(), plat::poLandscape);
  EXPECT_EQ(Print->GetPageMargins()->GetLeft(), 10);
  EXPECT_EQ(Print->GetPageMargins()->GetTop(), 20);
  EXPECT_EQ(Print->GetPageMargins()->GetRight(), 30);
  EXPECT_EQ(Print->GetPageMargins()->GetBottom(), 15);
  EXPECT_GT(p->PageCount, before);
  EXPECT_EQ(p->GetPaintBox()->GetPageNo(), 1);
  // A5 landscape at the screen's resolution.
  EXPECT_EQ(p->GetPaintBox()->GetViewWidth(), 794);
  EXPECT_EQ(p->GetPaintBox()->GetViewHeight(), 559);
  const std::string doc = PrintThroughButton(p);
  ASSERT_FALSE(doc.empty());
  EXPECT_EQ(test_support::PdfPageSize(doc, 1), "595 x 420");
  ExpectPagesMatch(p, doc);
  // Cancelled, page setup changes nothing.
  plat::DialogAnswer cancel;
  cancel.Kind = plat::DialogKind::PageSetup;
  cancel.Ok = false;
  cancel.Margins = plat::RECT(500, 500, 500, 500);
  plat::PushDialogAnswer(cancel);
  Press(p->btnPageSetup);
  EXPECT_EQ(Print->GetPageMargins()->GetLeft(), 10);
  EXPECT_EQ(Print->GetPageSize(), plat::DMPAPER_A5);
}

TEST_F(PreviewPrintTest, PrintDialogChoicesGoIntoTheReport) {
  Print->SetShowProgress(false);
  Pattern(Print, 4, "Report");
  TfrmVeltPreview* p = Open(Print);
  Enter(p->GetPageEdit(), u"3");
  // "当前页" prints the page shown.
  std::string doc = PrintThroughButton(p, [](TfrmPrintSetting& d) { HeadlessHost::Click(d.RB2, 4, 4); });
  EXPECT_EQ(Order(doc), std::vector<int>{3});
  EXPECT_EQ(p->GetPaintBox()->GetPageNo(), 3);
  // A page list and two uncollated copies.
  doc = PrintThroughButton(p, [](TfrmPrintSetting& d) {
    HeadlessHost::Click(d.RB3, 4, 4);
    d.E2->SetText(u"2,4");
    d.UpDown1->SetPosition(2);
    if (d.CollateCB->GetChecked()) HeadlessHost::Click(d.CollateCB, 4, 4);
  });
  EXPECT_EQ(Order(doc), (std::vector<int>{2, 2, 4, 4}));
  EXPECT_EQ(Print->GetCopies(), 2);
  EXPECT_EQ(Print->GetPageNumbers(), u"2,4");
  // Cancelled: nothing prints and the report keeps its choices.
  const size_t docs = Docs.size();
  plat::PushModalAnswer([](plat::TCustomForm* F) {
    HeadlessHost::Click(static_cast<TfrmPrintSetting*>(F)->Button2, 4, 4);
  });
  Press(p->btnPrint);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Docs.size(), docs);
  EXPECT_EQ(Print->GetCopies(), 2);
  // After printing, the preview still draws at its own scale.
  EXPECT_DOUBLE_EQ(Print->ScaleX, p->Scale);
  EXPECT_DOUBLE_EQ(Print->ScaleY, p->Scale);
}

TEST_F(PreviewPrintTest, CompositeShowsAndPrintsTheChain) {
  auto* chain = new TVeltCompositePrint(Form);
  chain->SetShowProgress(false);
  Pattern(Print, 2, "R1");
  auto* g = new TVeltGrid(Form);
  g->SetParent(Form);
  auto* second = new TVeltPrint(Form);
  second->SetVeltGrid(g);
  Pattern(second, 2, "R2");
  chain->AddReport(Print);
  chain->AddReport(second);
  chain->SetModalPreview(false);
  chain->ShowReport();
  HeadlessHost::RunUntilIdle();
  TfrmVeltPreview* p = PreviewOf(chain);
  ASSERT_NE(p, nullptr);
  const std::string all = PrintThroughButton(p);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(Docs.size(), 1u) << "same paper: one document";
  EXPECT_EQ(Order(all, "R1"), (std::vector<int>{1, 2, 0, 0}));
  EXPECT_EQ(Order(all, "R2"), (std::vector<int>{0, 0, 1, 2}));
  for (int tag : {100, 50, 2}) {
    SCOPED_TRACE("scale tag " + std::to_string(tag));
    p->ApplyScaleTag(tag);
    ExpectPagesMatch(p, all);
  }
  // "当前页" on page 3 of the chain prints page 1 of the second report,
  // and nothing of the first.
  p->ApplyScaleTag(100);
  Enter(p->GetPageEdit(), u"3");
  const std::string current = PrintThroughButton(p, [](TfrmPrintSetting& d) { HeadlessHost::Click(d.RB2, 4, 4); });
  ASSERT_FALSE(current.empty());
  EXPECT_EQ(Docs.size(), 2u);
  EXPECT_EQ(Order(current, "R2"), std::vector<int>{1});
  EXPECT_EQ(Order(current, "R1"), std::vector<int>{0});
  EXPECT_EQ(second->GetPageNumbers(), u"1");
  EXPECT_EQ(Print->GetPageNumbers(), u"");
}

}  // namespace
