// Several reports printed as one job: page numbers through the chain, one
// document per run of equal papers (compared with the open document's),
// reports with nothing to print, freed reports, Cancel and failures.

#include <gtest/gtest.h>

#include "PrintFlowFixture.h"
#include "foundation/Veltconsts.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/graphics/Bitmap.h"
#include "print/PrnProgressForm.h"

using namespace velt;
using namespace velt::testing;
using plat::UnicodeString;

namespace {

class CompositePrintTest : public PrintFlowFixture {
 protected:
  void SetUp() override {
    PrintFlowFixture::SetUp();
    Chain = new TVeltCompositePrint(Form);
    Chain->SetShowProgress(false);
  }
  // Report N (from 1) of Pages pages on its own grid; report 1 is the
  // fixture's. Page headers read "RN page P".
  TVeltPrint* Report(int N, int Pages, plat::TPrinterOrientation Orientation = plat::poPortrait) {
    TVeltPrint* r = Print;
    if (N > 1) {
      auto* g = new TVeltGrid(Form);
      g->SetParent(Form);
      r = new TVeltPrint(Form);
      r->SetVeltGrid(g);
    }
    r->SetOrientation(Orientation);
    r->SetShowProgress(false);
    MakePages(r, Pages, "R" + std::to_string(N));
    Chain->AddReport(r);
    return r;
  }
  // "RN page P" of every page of a document, as "N.P".
  static std::vector<std::string> Pages(const std::string& File) {
    std::vector<std::string> out;
    for (int i = 1; i <= test_support::PdfPages(File); ++i) {
      const std::string t = PageText(File, i);
      const size_t at = t.find(" page ");
      out.push_back(at == std::string::npos || at == 0 ? "?" : t.substr(at - 1, 1) + "." + std::to_string(std::atoi(t.c_str() + at + 6)));
    }
    return out;
  }
  void ExpectNothingOpen() {
    EXPECT_FALSE(plat::Printer()->GetPrinting());
    EXPECT_EQ(Chain->GetPrintingReport(), nullptr);
    EXPECT_FALSE(Chain->GetTerminated());
    EXPECT_EQ(frmPrnProgress, nullptr);
    for (int i = 0; i < Chain->GetReportCount(); ++i) {
      EXPECT_FALSE(Chain->GetPrint(i)->Printing);
      EXPECT_FALSE(Chain->GetPrint(i)->Terminated);
    }
  }
  TVeltCompositePrint* Chain = nullptr;
};

TEST_F(CompositePrintTest, PagesAreNumberedThroughTheChain) {
  TVeltPrint* r1 = Report(1, 2);
  TVeltPrint* r2 = Report(2, 3);
  TVeltPrint* r3 = Report(3, 1);
  EXPECT_EQ(Chain->GetReportCount(), 3);
  EXPECT_EQ(Chain->GetPageCount(), 6);
  struct {
    int Page;
    TVeltPrint* Report;
    int Local;
  } const cases[] = {{1, r1, 1}, {2, r1, 2}, {3, r2, 1}, {4, r2, 2}, {5, r2, 3}, {6, r3, 1},
                     {7, nullptr, 0}, {0, nullptr, 0}, {-3, nullptr, 0}};
  for (const auto& c : cases) {
    int local = 0;
    EXPECT_EQ(Chain->GetVeltPrints(c.Page, &local), c.Report) << c.Page;
    if (c.Report) {
      EXPECT_EQ(local, c.Local) << c.Page;
    }
  }
  EXPECT_EQ(Chain->GetPrint(-1), nullptr);
  EXPECT_EQ(Chain->GetPrint(3), nullptr);
  EXPECT_EQ(Chain->GetPrint(1), r2);
  // The same report twice stays one entry; nil is ignored.
  Chain->AddReport(r2);
  Chain->AddReport(nullptr);
  EXPECT_EQ(Chain->GetReportCount(), 3);
  // Drawing a page of the chain draws that report's own page at the scale.
  std::vector<std::pair<TVeltPrint*, int>> drawn;
  for (TVeltPrint* r : {r1, r2, r3})
    r->OnBeforePrintPage = [&drawn, r](plat::TObject*, int PageNo, int) { drawn.emplace_back(r, PageNo); };
  plat::TBitmap bmp;
  bmp.SetSize(400, 560);
  Chain->DrawPage(4, bmp.GetCanvas(), plat::TRect(0, 0, 400, 560), 0.5);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0], std::make_pair(r2, 2));
  EXPECT_DOUBLE_EQ(r2->ScaleX, 0.5);
  Chain->DrawPage(9, bmp.GetCanvas(), plat::TRect(0, 0, 400, 560), 0.5);
  EXPECT_EQ(drawn.size(), 1u);
  // A report without a grid contributes no pages.
  TVeltPrint lone(nullptr);
  Chain->ClearReport();
  for (TVeltPrint* r : {r1, &lone, r2, r3}) Chain->AddReport(r);
  EXPECT_EQ(Chain->GetPageCount(), 6);
  int local = 0;
  EXPECT_EQ(Chain->GetVeltPrints(3, &local), r2);
  EXPECT_EQ(local, 1);
  Chain->RemoveReport(&lone);
}

TEST_F(CompositePrintTest, AnEmptyChainPrintsNothing) {
  EXPECT_EQ(Chain->GetPageCount(), 0);
  EXPECT_EQ(Chain->GetVeltPrints(1), nullptr);
  for (bool progress : {false, true}) {
    Chain->SetShowProgress(progress);
    Chain->PrintReport();
  }
  EXPECT_TRUE(Docs.empty());
  ExpectNothingOpen();
}

// Reports of one paper share a document; a report whose paper differs from
// the open document's starts a document of its own.
TEST_F(CompositePrintTest, DocumentsFollowThePaperOfTheOpenDocument) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  const auto P = plat::poPortrait, L = plat::poLandscape;
  struct Case {
    std::vector<plat::TPrinterOrientation> Papers;
    std::vector<std::vector<std::string>> Documents;
    std::vector<std::string> Sizes;  // of each document's first page
  } const cases[] = {
      {{P, P, P}, {{"1.1", "1.2", "2.1", "2.2", "3.1", "3.2"}}, {"595 x 842"}},
      {{P, P, L}, {{"1.1", "1.2", "2.1", "2.2"}, {"3.1", "3.2"}}, {"595 x 842", "842 x 595"}},
      // the third compares with the open (landscape) document, not the first report
      {{P, L, P}, {{"1.1", "1.2"}, {"2.1", "2.2"}, {"3.1", "3.2"}}, {"595 x 842", "842 x 595", "595 x 842"}},
  };
  for (const Case& c : cases) {
    Chain->ClearReport();
    Docs.clear();
    for (int i = 0; i < 3; ++i) {
      if (i == 0) {
        Print->SetOrientation(c.Papers[0]);
        MakePages(Print, 2, "R1");
        Chain->AddReport(Print);
      } else {
        Report(i + 1, 2, c.Papers[size_t(i)]);
      }
    }
    for (bool progress : {false, true}) {
      SCOPED_TRACE(progress);
      Docs.clear();
      Chain->SetShowProgress(progress);
      Chain->PrintReport();
      ASSERT_EQ(Docs.size(), c.Documents.size());
      for (size_t d = 0; d < Docs.size(); ++d) {
        EXPECT_EQ(Pages(Docs[d]), c.Documents[d]) << d;
        EXPECT_EQ(test_support::PdfPageSize(Docs[d], 1), c.Sizes[d]) << d;
        EXPECT_EQ(test_support::PdfPageSize(Docs[d], test_support::PdfPages(Docs[d])), c.Sizes[d]) << d;
      }
      ExpectNothingOpen();
    }
  }
}

TEST_F(CompositePrintTest, AReportWithNothingToPrintStartsNoPage) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  TVeltPrint* r1 = Report(1, 2);
  TVeltPrint* r2 = Report(2, 3);
  Report(3, 1);
  Report(4, 1, plat::poLandscape)->SetPageNumbers(u"5-3");
  r2->SetPageNumbers(u"9");
  r1->SetCopies(2);
  r1->SetCollate(false);
  for (bool progress : {false, true}) {
    Docs.clear();
    Chain->SetShowProgress(progress);
    Chain->PrintReport();
    ASSERT_EQ(Docs.size(), 1u) << "the landscape report prints nothing: no second document";
    EXPECT_EQ(Pages(Docs[0]), (std::vector<std::string>{"1.1", "1.1", "1.2", "1.2", "3.1"}));
  }
  // Nothing in the whole chain: no document at all.
  r1->SetPageNumbers(u"0");
  Chain->RemoveReport(Chain->GetPrint(2));
  Docs.clear();
  for (bool progress : {false, true}) {
    Chain->SetShowProgress(progress);
    Chain->PrintReport();
  }
  EXPECT_TRUE(Docs.empty());
  ExpectNothingOpen();
}

TEST_F(CompositePrintTest, AFreedReportDropsOutOfTheChain) {
  Report(1, 2);
  TVeltPrint* r2 = Report(2, 3);
  TVeltPrint* r3 = Report(3, 1);
  delete r2;
  EXPECT_EQ(Chain->GetReportCount(), 2);
  EXPECT_EQ(Chain->GetPrint(1), r3);
  EXPECT_EQ(Chain->GetPageCount(), 3);
  Chain->PrintReport();
  ASSERT_EQ(Docs.size(), 1u);
  if (Tools()) {
    EXPECT_EQ(Pages(Docs[0]), (std::vector<std::string>{"1.1", "1.2", "3.1"}));
  }
  // Removed reports are forgotten both ways: freeing one later is harmless.
  Chain->RemoveReport(r3);
  delete r3;
  EXPECT_EQ(Chain->GetReportCount(), 1);
  // A report freed by a handler while the chain prints is skipped.
  TVeltPrint* r4 = Report(4, 1);
  TVeltPrint* r5 = Report(5, 1);
  Print->OnPrintReport = [&](plat::TObject*) { delete r4; };
  Docs.clear();
  Chain->PrintReport();
  ASSERT_EQ(Docs.size(), 1u);
  if (Tools()) {
    EXPECT_EQ(Pages(Docs[0]), (std::vector<std::string>{"1.1", "1.2", "5.1"}));
  }
  EXPECT_EQ(Chain->GetReportCount(), 2);
  (void)r5;
  // The chain freed before its reports.
  delete Chain;
  Chain = nullptr;
}

TEST_F(CompositePrintTest, ProgressCountsEveryReportsStepsAndCancelAbortsTheDocument) {
  TVeltPrint* r1 = Report(1, 2);
  TVeltPrint* r2 = Report(2, 3);
  r2->SetCopies(2);  // collated: 6 steps
  Chain->SetShowProgress(true);
  std::vector<std::string> labels;
  auto record = [&](plat::TObject*, int, int) {
    ASSERT_NE(frmPrnProgress, nullptr);
    EXPECT_EQ(frmPrnProgress->GetOwner(), Chain);
    const UnicodeString prefix = SPrintingReport() + u" ";
    labels.push_back(plat::UnicodeToUtf8(frmPrnProgress->lblProgress->GetCaption().substr(prefix.size())));
  };
  r1->OnBeforePrintPage = record;
  r2->OnBeforePrintPage = record;
  Chain->PrintReport();
  EXPECT_EQ(labels, (std::vector<std::string>{"1/8", "2/8", "3/8", "4/8", "5/8", "6/8", "7/8", "8/8"}));
  ASSERT_EQ(Docs.size(), 1u);
  ExpectNothingOpen();
  // Cancel on the third page (of the second report): no document reaches
  // the printer and the rest of the chain is not printed.
  Docs.clear(), labels.clear();
  r2->OnBeforePrintPage = [&](plat::TObject* S, int P, int C) {
    record(S, P, C);
    if (labels.size() == 3) plat::HeadlessHost::Click(frmPrnProgress->btnCancel, 30, 12);
  };
  Chain->PrintReport();
  EXPECT_EQ(labels.size(), 3u);
  EXPECT_TRUE(Docs.empty());
  ExpectNothingOpen();
}

TEST_F(CompositePrintTest, FailuresAbortCloseAndRaise) {
  TVeltPrint* r1 = Report(1, 1);
  TVeltPrint* r2 = Report(2, 2, plat::poLandscape);
  const int forms = plat::Screen->GetFormCount();
  for (bool progress : {false, true}) {
    SCOPED_TRACE(progress);
    Chain->SetShowProgress(progress);
    // A handler fails in the second document.
    r2->OnBeforePrintPage = [](plat::TObject*, int PageNo, int) {
      if (PageNo == 2) throw plat::EInvalidOperation(u"failed");
    };
    Docs.clear();
    EXPECT_THROW(Chain->PrintReport(), plat::EInvalidOperation);
    EXPECT_EQ(Docs.size(), 1u) << "the first document was complete";
    ExpectNothingOpen();
    r2->OnBeforePrintPage = nullptr;
    // A malformed page list.
    r2->SetPageNumbers(u"1,,2");
    Docs.clear();
    EXPECT_THROW(Chain->PrintReport(), plat::EConvertError);
    EXPECT_TRUE(Docs.empty()) << "every list is read before the first document opens";
    ExpectNothingOpen();
    r2->SetPageNumbers(u"");
    // No printer.
    plat::SetPrinterDevices({});
    EXPECT_THROW(Chain->PrintReport(), plat::EPrinter);
    ExpectNothingOpen();
    UsePdfPrinter();
  }
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(plat::Screen->GetFormCount(), forms);
  (void)r1;
}

TEST_F(CompositePrintTest, TheHiddenWindowPrintsOnALaterTurn) {
  Report(1, 1);
  Report(2, 1);
  plat::PostMessage(Chain->GetHandle(), CM_PRINTREPORT, 0, 0);
  plat::PostMessage(Chain->GetHandle(), CM_PRINTREPORT + 5, 0, 0);
  EXPECT_TRUE(Docs.empty());
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Docs.size(), 1u);
}

}  // namespace
