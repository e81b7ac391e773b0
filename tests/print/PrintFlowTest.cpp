// The print road of one report, through the "PDF" printer: copies and
// collation, page lists with odd and even pages, the progress dialog and its
// Cancel delivered between pages, failures that leave nothing open, the
// hidden window's deferred print, the spool title and where the sheet sits
// on the paper.

#include <gtest/gtest.h>

#include <regex>

#include "PrintFlowFixture.h"
#include "foundation/Veltconsts.h"
#include "platform/hosts/HeadlessHost.h"
#include "print/PrnProgressForm.h"

using namespace velt;
using namespace velt::testing;
using plat::UnicodeString;

namespace {

using Order = std::vector<int>;

class PrintFlowTest : public PrintFlowFixture {
 protected:
  // Nothing of a print is left: no document, no dialog, flags down.
  void ExpectNothingOpen() {
    EXPECT_FALSE(plat::Printer()->GetPrinting());
    EXPECT_FALSE(Print->Printing);
    EXPECT_FALSE(Print->Terminated);
    EXPECT_EQ(frmPrnProgress, nullptr);
    EXPECT_DOUBLE_EQ(Print->ScaleX, 1.0);
  }
  int Forms() const { return plat::Screen->GetFormCount(); }
};

struct CopiesCase {
  bool Collate;
  int Copies;
  const char16_t* Pages;
  TPrintPages Parity;
  Order Expected;
};

TEST_F(PrintFlowTest, CopiesCollationPageListsAndParityPrintInOrder) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  MakePages(Print, 5);
  const CopiesCase cases[] = {
      {true, 1, u"", pgAll, {1, 2, 3, 4, 5}},
      {true, 2, u"1-3", pgAll, {1, 2, 3, 1, 2, 3}},
      {false, 2, u"1-3", pgAll, {1, 1, 2, 2, 3, 3}},
      {true, 1, u"2-3", pgOdd, {3}},
      {false, 2, u"", pgEven, {2, 2, 4, 4}},
      {true, 1, u"", pgOdd, {1, 3, 5}},
      {true, 1, u" 1 , 3 ,4- ", pgAll, {1, 3, 4, 5}},
      {true, 1, u"2,2,5-3,2", pgAll, {2}},      // a page named twice prints once
      {true, 0, u"4", pgAll, {4}},              // copies below 1 print once
      {false, -2, u"1-999999999", pgAll, {1, 2, 3, 4, 5}},
  };
  for (const CopiesCase& c : cases) {
    SCOPED_TRACE(plat::UnicodeToUtf8(c.Pages) + " collate " + std::to_string(c.Collate) + " copies " +
                 std::to_string(c.Copies));
    Docs.clear();
    Print->SetShowProgress(false);
    Print->SetCollate(c.Collate);
    Print->SetCopies(c.Copies);
    Print->SetPageNumbers(c.Pages);
    Print->SetPrintPages(c.Parity);
    Print->PrintReport();
    ASSERT_EQ(Docs.size(), 1u);
    EXPECT_EQ(Order(Docs[0]), c.Expected);
    EXPECT_EQ(Print->GetCopies(), std::max(c.Copies, 1));
    ExpectNothingOpen();
  }
}

TEST_F(PrintFlowTest, TheProgressDialogCountsItsStepsAndGoesAway) {
  MakePages(Print, 5);
  struct LabelCase {
    bool Collate;
    int Copies;
    const char16_t* Pages;
    std::vector<std::string> Labels;  // as each printed page starts
  };
  const LabelCase cases[] = {
      {true, 1, u"", {"1/5", "2/5", "3/5", "4/5", "5/5"}},
      // skipped pages are counted too
      {true, 1, u"2,4", {"2/5", "4/5"}},
      // with collation every copy is a step of its own: the total counts them
      {true, 2, u"1-2", {"1/10", "2/10", "6/10", "7/10"}},
      {false, 2, u"1-2", {"1/5", "1/5", "2/5", "2/5"}},
  };
  const int formsBefore = Forms();
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(plat::UnicodeToUtf8(c.Pages));
    Print->SetShowProgress(true);
    Print->SetCollate(c.Collate);
    Print->SetCopies(c.Copies);
    Print->SetPageNumbers(c.Pages);
    std::vector<std::string> labels;
    TfrmPrnProgress* dialog = nullptr;
    Print->OnBeforePrintPage = [&](plat::TObject*, int, int) {
      dialog = frmPrnProgress;
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(dialog->GetFormState().Contains(plat::fsModal));
      EXPECT_TRUE(Print->Printing);
      EXPECT_DOUBLE_EQ(Print->ScaleX, 600.0 / 96.0);
      const UnicodeString caption = dialog->lblProgress->GetCaption();
      const UnicodeString prefix = SPrintingReport() + u" ";
      ASSERT_EQ(caption.substr(0, prefix.size()), prefix);
      labels.push_back(plat::UnicodeToUtf8(caption.substr(prefix.size())));
    };
    Print->PrintReport();
    EXPECT_EQ(labels, c.Labels);
    ASSERT_NE(dialog, nullptr);
    ExpectNothingOpen();
    plat::HeadlessHost::RunUntilIdle();  // the dialog frees itself
    EXPECT_EQ(Forms(), formsBefore);
  }
}

TEST_F(PrintFlowTest, TheProgressDialogIsBuiltFromItsResources) {
  MakePages(Print, 1);
  bool seen = false;
  Print->OnBeforePrintPage = [&](plat::TObject*, int, int) {
    TfrmPrnProgress* d = frmPrnProgress;
    ASSERT_NE(d, nullptr);
    seen = true;
    EXPECT_EQ(d->GetOwner(), Print);
    EXPECT_EQ(d->GetCaption(), SPrepareReport());
    EXPECT_EQ(d->btnCancel->GetCaption(), SCancel());
    EXPECT_EQ(d->GetClientWidth(), 278);
    EXPECT_EQ(d->GetClientHeight(), 106);
    EXPECT_EQ(d->GetFormStyle(), plat::fsStayOnTop);
    EXPECT_TRUE(plat::GetWindowLong(d->GetHandle(), plat::GWL_EXSTYLE) & plat::WS_EX_TOPMOST);
    EXPECT_EQ(d->GetFont()->GetName(), u"宋体");
    EXPECT_EQ(d->GetFont()->GetSize(), 9);
    EXPECT_EQ(d->GetFont()->GetCharset(), 134);
    EXPECT_EQ(d->Label2->GetCaption(), u" ");
    EXPECT_EQ(d->btnCancel->GetLeft(), 100);
    EXPECT_EQ(d->btnCancel->GetTop(), 68);
  };
  Print->PrintReport();
  EXPECT_TRUE(seen);
}

// Cancel clicked by a timer on the test clock, which moves on 100 ms each
// time the printer's abort procedure runs (between pages): the print stops
// before the next page and nothing reaches the printer.
TEST_F(PrintFlowTest, CancelBetweenPagesAbortsTheDocument) {
  MakePages(Print, 3);
  for (int copies : {99999, 2}) {
    SCOPED_TRACE(copies);
    Docs.clear();
    Print->SetShowProgress(true);
    Print->SetCopies(copies);
    int drawn = 0;
    Print->OnBeforePrintPage = [&](plat::TObject*, int, int) { ++drawn; };
    plat::TPrinter* printer = plat::Printer();
    std::function<bool()> standard = SavedAbortProc;
    printer->AbortProc = [standard] {
      plat::HeadlessHost::AdvanceTime(100);
      return standard();
    };
    static TfrmPrnProgress* clicked;
    clicked = nullptr;
    const plat::UINT_PTR timer = plat::SetTimer(nullptr, 0, 250, [](plat::HWND, plat::UINT, plat::UINT_PTR id, plat::DWORD) {
      plat::KillTimer(nullptr, id);
      if (!frmPrnProgress) return;
      clicked = frmPrnProgress;
      plat::HeadlessHost::Click(frmPrnProgress->btnCancel, 30, 12);
    });
    Print->PrintReport();
    plat::KillTimer(nullptr, timer);
    printer->AbortProc = SavedAbortProc;
    EXPECT_NE(clicked, nullptr);
    EXPECT_EQ(drawn, 3) << "the third page starts at 300 ms; the click at 250 ms stops the fourth";
    EXPECT_TRUE(Docs.empty()) << "an aborted document reaches no printer";
    EXPECT_TRUE(printer->GetAborted());
    ExpectNothingOpen();
  }
}

TEST_F(PrintFlowTest, MalformedOrEmptySelectionsOpenNoDocument) {
  MakePages(Print, 5);
  int finished = 0;
  Print->OnPrintFinish = [&](plat::TObject*) { ++finished; };
  for (bool progress : {false, true}) {
    Print->SetShowProgress(progress);
    for (const char16_t* list : {u"1,,3", u"abc", u"2-x", u"1--3"}) {
      SCOPED_TRACE(plat::UnicodeToUtf8(list));
      Print->SetPageNumbers(list);
      EXPECT_THROW(Print->PrintReport(), plat::EConvertError);
      ExpectNothingOpen();
    }
    // Lists that name no page of the report print nothing, and no blank sheet.
    for (const char16_t* list : {u"5-3", u"6-9", u"0"}) {
      SCOPED_TRACE(plat::UnicodeToUtf8(list));
      Print->SetPageNumbers(list);
      Print->PrintReport();
      ExpectNothingOpen();
    }
    Print->SetPageNumbers(u"1");
    Print->SetPrintPages(pgEven);
    Print->PrintReport();
    Print->SetPrintPages(pgAll);
  }
  EXPECT_TRUE(Docs.empty());
  EXPECT_EQ(finished, 0);
}

TEST_F(PrintFlowTest, ALayoutThatCannotBePaginatedLeavesNothingOpen) {
  MakePages(Print, 3);
  const std::function<void()> layouts[] = {
      [&] {  // title rows higher than a page
        for (int r = 0; r < 3; ++r) Grid->SetRowHeight(r, 500);
        Print->SetTitleRows(3);
      },
      [&] { Print->GetPageMargins()->SetLeft(120), Print->GetPageMargins()->SetRight(120); },  // no printable area
  };
  for (const auto& layout : layouts) {
    layout();
    Print->Init();
    for (bool progress : {false, true}) {
      SCOPED_TRACE(progress);
      Print->SetShowProgress(progress);
      EXPECT_THROW(Print->PrintReport(), plat::Exception);
      ExpectNothingOpen();
    }
    Print->SetTitleRows(0);
  }
  EXPECT_TRUE(Docs.empty());
}

TEST_F(PrintFlowTest, AFailureInsideTheDialogsLoopAbortsClosesAndRaises) {
  MakePages(Print, 4);
  const int formsBefore = Forms();
  Print->SetShowProgress(true);
  Print->OnBeforePrintPage = [](plat::TObject*, int PageNo, int) {
    if (PageNo == 3) throw plat::EInvalidOperation(u"the handler failed");
  };
  try {
    Print->PrintReport();
    ADD_FAILURE() << "no exception";
  } catch (const plat::EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), u"the handler failed");
  }
  ExpectNothingOpen();
  EXPECT_TRUE(Docs.empty());
  EXPECT_TRUE(plat::Printer()->GetAborted());
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Forms(), formsBefore) << "the dialog freed itself";
  // The next print works.
  Print->OnBeforePrintPage = nullptr;
  Print->PrintReport();
  ASSERT_EQ(Docs.size(), 1u);
  EXPECT_EQ(test_support::PdfPages(Docs[0]), Tools() ? 4 : -1);
}

// The application terminating ends the dialog's loop before the print runs:
// the open document is abandoned and nothing stays set.
TEST_F(PrintFlowTest, AnApplicationThatTerminatesLeavesNoDocumentOpen) {
  MakePages(Print, 2);
  Print->SetShowProgress(true);
  int finished = 0;
  Print->OnPrintFinish = [&](plat::TObject*) { ++finished; };
  // Queued before the dialog's own message: the loop sees it first.
  const plat::HWND quitter = plat::AllocateHWnd([](plat::TMessage&) { plat::Application->Terminate(); });
  plat::PostMessage(quitter, plat::WM_USER, 0, 0);
  Print->PrintReport();
  plat::DeallocateHWnd(quitter);
  ExpectNothingOpen();
  plat::HeadlessHost::RunUntilIdle();  // the quit message itself
  plat::Application->ResetTerminated();
  EXPECT_TRUE(Docs.empty());
  EXPECT_EQ(finished, 0) << "the dialog's message, handled after its loop, prints nothing";
  Print->PrintReport();
  EXPECT_EQ(Docs.size(), 1u);
}

TEST_F(PrintFlowTest, NoPrinterNoGridAndABusyPrinter) {
  MakePages(Print, 2);
  // A report without a grid has no page: nothing opens, nothing fails.
  TVeltPrint lone(nullptr);
  lone.SetShowProgress(true);
  lone.PrintReport();
  EXPECT_FALSE(plat::Printer()->GetPrinting());
  EXPECT_EQ(frmPrnProgress, nullptr);
  // Another job running: refused, and that job stays open.
  plat::Printer()->BeginDoc();
  EXPECT_THROW(Print->PrintReport(), plat::EPrinter);
  EXPECT_TRUE(plat::Printer()->GetPrinting());
  plat::Printer()->Abort();
  // No printer installed.
  plat::SetPrinterDevices({});
  for (bool progress : {false, true}) {
    Print->SetShowProgress(progress);
    EXPECT_THROW(Print->PrintReport(), plat::EPrinter);
    ExpectNothingOpen();
  }
  EXPECT_TRUE(Docs.empty());
}

TEST_F(PrintFlowTest, AsyncPrintReportPrintsOnceOnALaterTurn) {
  MakePages(Print, 2);
  int printed = 0;
  Print->OnPrintReport = [&](plat::TObject*) { ++printed; };
  for (bool progress : {false, true}) {
    SCOPED_TRACE(progress);
    Docs.clear(), printed = 0;
    Print->SetShowProgress(progress);
    Print->AsyncPrintReport();
    EXPECT_EQ(printed, 0);
    EXPECT_TRUE(Docs.empty());
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_EQ(printed, 1);
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_EQ(printed, 1);
    ASSERT_EQ(Docs.size(), 1u);
  }
  // Two requests, the second delivered by the first print's own loop: two
  // prints, one after the other.
  Docs.clear(), printed = 0;
  Print->AsyncPrintReport();
  Print->AsyncPrintReport();
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(printed, 2);
  EXPECT_EQ(Docs.size(), 2u);
  // Other messages to the window do nothing; a request to a printer freed
  // before the loop turns is dropped.
  plat::SendMessage(Print->GetHandle(), CM_PRINTREPORT + 7, 0, 0);
  plat::SendMessage(Print->GetHandle(), plat::WM_USER, 0, 0);
  auto* otherGrid = new TVeltGrid(Form);
  otherGrid->SetParent(Form);
  auto* other = new TVeltPrint(Form);
  other->SetVeltGrid(otherGrid);
  MakePages(other, 1);
  other->AsyncPrintReport();
  delete other;
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(printed, 2);
  EXPECT_EQ(Docs.size(), 2u);
}

TEST_F(PrintFlowTest, AFailedAsyncPrintIsReportedByTheApplication) {
  MakePages(Print, 2);
  Print->SetPageNumbers(u"abc");
  std::vector<std::string> errors;
  plat::Application->OnException = [&](plat::TObject*, const std::exception_ptr& E) {
    try {
      std::rethrow_exception(E);
    } catch (const plat::Exception& e) {
      errors.push_back(plat::UnicodeToUtf8(e.Message()));
    }
  };
  Print->AsyncPrintReport();
  plat::HeadlessHost::RunUntilIdle();
  plat::Application->OnException = nullptr;
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(Docs.empty());
  EXPECT_FALSE(plat::Printer()->GetPrinting());
}

TEST_F(PrintFlowTest, TheSpoolTitleIsTheDocumentNameOrAGuid) {
  MakePages(Print, 1);
  Print->SetShowProgress(false);
  Print->PrintReport();
  Print->SetDocumentName(u"月报");
  Print->PrintReport();
  ASSERT_EQ(Titles.size(), 2u);
  EXPECT_TRUE(std::regex_match(plat::UnicodeToUtf8(Titles[0]),
                               std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})")))
      << plat::UnicodeToUtf8(Titles[0]);
  EXPECT_EQ(Titles[1], u"月报");
}

// The margins measure from the paper's edge on a printer whose printable
// area starts 5 mm in: the grid block's corner lies 15 mm from the paper's
// corner, where the preview puts it, and its right edge is not cut.
TEST_F(PrintFlowTest, TheSheetSitsOnThePaperWhereThePreviewShowsIt) {
  if (!Tools() || !test_support::HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
  Print->SetHorzAutoCenter(false);
  Print->SetShowProgress(false);
  // Columns about as wide as the printable width between 15 mm margins.
  const int width = XmmToScreenPixel(210 - 30) - 2;
  Grid->SetRows(3), Grid->SetCols(2);
  Grid->SetColWidth(0, width / 2), Grid->SetColWidth(1, width - width / 2);
  for (int r = 0; r < 3; ++r) Grid->SetRowHeight(r, 40);
  Print->PrintReport();
  ASSERT_EQ(Docs.size(), 1u);
  const test_support::GrayPage g = test_support::PdfGray(Docs[0], 96);
  ASSERT_GT(g.Width, 0);
  int left = g.Width, right = -1, top = g.Height;
  for (int y = 0; y < g.Height; ++y)
    for (int x = 0; x < g.Width; ++x)
      if (g.At(x, y) < 240) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y);
  const double mm15 = 15 / 25.4 * 96;
  EXPECT_NEAR(left, mm15, 1.5);
  EXPECT_NEAR(top, mm15, 1.5);
  EXPECT_NEAR(right, mm15 + width, 2) << "the right edge of the block prints";
}

}  // namespace
