// A chain of three reports met by handlers that free a report of the chain,
// its grid, or the chain itself, from the middle report's page events or
// its print's end, with and without the progress dialog. The job is whole
// (the freed report's pages all went out before it went) or aborted with no
// file; the chain and the reports that stand print whole afterwards.

#include <gtest/gtest.h>

#include <functional>

#include "PrintFlowFixture.h"
#include "platform/hosts/HeadlessHost.h"
#include "print/PrnProgressForm.h"

using namespace velt;
using namespace velt::testing;

namespace {

// Prints a chain of three two-page reports while a callback destroys part of it from inside
// PrintReport. SetUp builds the reports and keeps raw pointers to them; the test hangs a lambda on
// one event of the middle report, and that lambda calls Strike, which deletes the target and nulls
// the matching pointers. Those pointers and Struck then steer the checks: a null slot is skipped,
// and the second print must hold just the pages of what is left.
enum class TWhat { FreeTheReport, FreeItsGrid, FreeTheChain };
enum class TWhen { BeforePage2, AfterPage2, PrintFinish };

struct TCompositeCase {
  const char* Name;
  TWhat What;
  TWhen When;
  bool Whole;  // the job went out whole, else aborted
};

// The last row differs from the other PrintFinish rows because report 3 is still to print when the
// middle report finishes, so losing the chain there loses pages 3.1 and 3.2. Each Name becomes
// part of a gtest name and must stay unique and alphanumeric.
const TCompositeCase Cases[] = {
    {"ReportFreedBeforeItsSecondPage", TWhat::FreeTheReport, TWhen::BeforePage2, false},
    {"ReportFreedAfterItsSecondPage", TWhat::FreeTheReport, TWhen::AfterPage2, false},
    {"ReportFreedByItsOwnPrintFinish", TWhat::FreeTheReport, TWhen::PrintFinish, true},
    {"GridFreedAfterItsSecondPage", TWhat::FreeItsGrid, TWhen::AfterPage2, false},
    {"GridFreedByThePrintFinish", TWhat::FreeItsGrid, TWhen::PrintFinish, true},
    {"ChainFreedBeforeAPage", TWhat::FreeTheChain, TWhen::BeforePage2, false},
    {"ChainFreedByAPrintFinish", TWhat::FreeTheChain, TWhen::PrintFinish, false},
};

class CompositeEventTest : public PrintFlowFixture, public ::testing::WithParamInterface<std::tuple<int, bool>> {
 protected:
  void SetUp() override {
    PrintFlowFixture::SetUp();
    Chain = new TVeltCompositePrint(Form);
    Chain->SetShowProgress(std::get<1>(GetParam()));
    for (int n = 1; n <= 3; ++n) {
      TVeltPrint* r = Print;
      if (n > 1) {
        Grids[n - 1] = new TVeltGrid(Form);
        Grids[n - 1]->SetParent(Form);
        r = new TVeltPrint(Form);
        r->SetVeltGrid(Grids[n - 1]);
      } else {
        Grids[0] = Grid;
      }
      r->SetShowProgress(false);
      MakePages(r, 2, "R" + std::to_string(n));
      Chain->AddReport(r);
      Reports[n - 1] = r;
    }
    Middle = Reports[1];
  }
  void Strike(TWhat What) {
    if (Struck) return;
    // Set before the delete, so an event raised by the deletion itself returns at the guard above.
    Struck = true;
    switch (What) {
      case TWhat::FreeTheReport:
        delete Middle;
        // Middle aliases Reports[1], so both are cleared together. What came by value and this is
        // the fixture, so nothing after the delete reads from the freed report.
        Reports[1] = Middle = nullptr;
        break;
      case TWhat::FreeItsGrid:
        delete Grids[1];
        Grids[1] = nullptr;
        break;
      case TWhat::FreeTheChain:
        delete Chain;
        Chain = nullptr;
        break;
    }
  }
  // Every page of a document, as "N.P" from its header "RN page P".
  static std::vector<std::string> Pages(const std::string& File) {
    std::vector<std::string> out;
    for (int i = 1; i <= test_support::PdfPages(File); ++i) {
      const std::string t = PageText(File, i);
      const size_t at = t.find(" page ");
      // "R2 page 1" gives at = 2, so the character before it is "2" and the number starts at index
      // 8, giving "2.1". Just one digit of the report number is read.
      out.push_back(at == std::string::npos || at == 0
                        ? "?"
                        : t.substr(at - 1, 1) + "." + std::to_string(std::atoi(t.c_str() + at + 6)));
    }
    return out;
  }

  TVeltCompositePrint* Chain = nullptr;
  TVeltPrint* Reports[3] = {};
  TVeltGrid* Grids[3] = {};
  TVeltPrint* Middle = nullptr;
  bool Struck = false;
};

TEST_P(CompositeEventTest, TheJobIsWholeOrAbortedAndWhatStandsPrintsAgain) {
  const TCompositeCase& c = Cases[std::get<0>(GetParam())];
  auto strike = [this, &c] { Strike(c.What); };
  switch (c.When) {
    case TWhen::BeforePage2:
      Middle->OnBeforePrintPage = [strike](plat::TObject*, int Page, int) {
        if (Page == 2) strike();
      };
      break;
    case TWhen::AfterPage2:
      Middle->OnAfterPrintPage = [strike](plat::TObject*, int Page, int) {
        if (Page == 2) strike();
      };
      break;
    case TWhen::PrintFinish: Middle->OnPrintFinish = [strike](plat::TObject*) { strike(); }; break;
  }
  // In the rows that free the chain this copy dangles once PrintReport returns; later code must go
  // through the member, which Strike nulls.
  TVeltCompositePrint* chain = Chain;
  EXPECT_NO_THROW(chain->PrintReport());
  plat::HeadlessHost::RunUntilIdle();
  // Without this, a handler that did not fire would leave an ordinary print to be judged as a
  // struck one.
  ASSERT_TRUE(Struck);
  EXPECT_FALSE(plat::Printer()->GetPrinting());
  EXPECT_EQ(frmPrnProgress, nullptr);
  if (c.Whole) {
    ASSERT_EQ(Docs.size(), 1u);
    if (Tools()) {
      EXPECT_EQ(Pages(Docs[0]), (std::vector<std::string>{"1.1", "1.2", "2.1", "2.2", "3.1", "3.2"}));
    }
  } else {
    EXPECT_TRUE(Docs.empty());
    for (const std::string& f : FolderFiles()) ADD_FAILURE() << "left behind: " << f;
  }
  for (TVeltPrint* r : Reports) {
    if (!r) continue;
    EXPECT_FALSE(r->Printing);
    EXPECT_FALSE(r->Terminated);
  }
  // What stands prints whole again.
  if (Middle) {
    Middle->OnBeforePrintPage = nullptr, Middle->OnAfterPrintPage = nullptr, Middle->OnPrintFinish = nullptr;
  }
  Docs.clear();
  if (!Chain) {
    Reports[0]->PrintReport();
    ASSERT_EQ(Docs.size(), 1u);
    if (Tools()) {
      EXPECT_EQ(Pages(Docs[0]), (std::vector<std::string>{"1.1", "1.2"}));
    }
    return;
  }
  Chain->PrintReport();
  ASSERT_EQ(Docs.size(), 1u);
  if (Tools()) {
    std::vector<std::string> want{"1.1", "1.2"};
    // The middle report needs both itself and its grid to have pages; with either gone the second
    // job is 1.1, 1.2, 3.1, 3.2.
    if (Middle && Grids[1]) want.insert(want.end(), {"2.1", "2.2"});
    want.insert(want.end(), {"3.1", "3.2"});
    EXPECT_EQ(Pages(Docs[0]), want);
  }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, bool>>& Info) {
  return std::string(Cases[std::get<0>(Info.param)].Name) + (std::get<1>(Info.param) ? "_Dialog" : "");
}

// Seven rows, each with and without the dialog, make 14 tests.
INSTANTIATE_TEST_SUITE_P(Chains, CompositeEventTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(Cases))),
                                            ::testing::Bool()),
                         CaseName);

}  // namespace
