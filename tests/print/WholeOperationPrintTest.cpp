// Printing and whole operations inside one another. A report printed from
// a grid handler (a commit, a sort, a save, a paint) holds the rows the grid
// held when printing began, or is refused at once with EGridBusy. A grid
// operation asked for from a handler the printer raises (the grid's paint
// of a page: OnDrawCell, OnGetText) runs whole once the print ended, or is
// refused: the printed file holds the rows the grid held when printing
// began, never a mix. Read back through pdftotext.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../support/PdfTools.h"
#include "PrintFixture.h"
#include "grid/CellInfo.h"
#include "grid/GridEvents.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"
#include "support/PdfFilePrinter.h"

namespace velt::testing {
namespace whole_operation_print {

// One digit is enough for every row number, so the names run from row1x to row8x.
constexpr int PrintRows = 8;

// Shared ground for both groups of tests: a small grid of named rows, a printer that writes PDF
// files into a folder of the test's own, and helpers that read the names back from the grid and
// from the file, so the two lists can be compared directly.
class WholeOperationPrintTest : public PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    // The process id keeps test processes running side by side out of each other's folder;
    // whatever an earlier run left under the same name is removed first.
    Folder = std::filesystem::temp_directory_path() / ("velt_whole_print_" + std::to_string(::getpid()));
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    plat::SetPrintFolder(plat::Utf8ToUnicode(Folder.string()));
    Print->SetShowProgress(false);
    test_support::UseOnly(test_support::PdfFileDevice());
    Sheet(PrintRows, 2, 20, 80);
    for (int R = 0; R < PrintRows; ++R) {
      // The closing x marks where a name ends in the extracted text, where neighbouring cells may
      // follow closely; Printed relies on it.
      Grid->Cells(R, 0)->SetText(u"row" + plat::IntToStr(R + 1) + u"x");
      Grid->Cells(R, 1)->SetText(u"v");
    }
    Option(vgoEditing, true);
    Grid->SetFocus();
    // Painting still due is done here, before a test sets its handlers, so a later print is what
    // raises them first.
    plat::HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    plat::TPrinter* P = plat::Printer();
    // A test that failed midway may leave a job open; it is ended before its folder is deleted.
    if (P->GetPrinting()) P->Abort();
    P->SetFileName(u"");
    plat::SetPrintFolder(u"");
    std::filesystem::remove_all(Folder);
    PrintFixture::TearDown();
  }
  static bool Tools() { return test_support::HaveTool("pdftotext"); }
  // Column 0 from top to bottom. A row whose cell does not exist adds nothing, so the list can be
  // shorter than the row count.
  std::vector<std::string> Names() {
    std::vector<std::string> N;
    for (int R = 0; R < Grid->GetRows(); ++R) {
      TCellInfo* Cell = Grid->PeekCell(R, 0);
      if (Cell) N.push_back(plat::UnicodeToUtf8(Cell->GetText()));
    }
    return N;
  }
  // The row names a printed file holds, in the order printed.
  static std::vector<std::string> Printed(const std::string& File) {
    std::vector<std::string> N;
    const std::string Text = test_support::PdfText(File);
    // For text holding "row1x v row2x" the first hit is at 0 and its x at 4, giving "row1x"; the
    // search resumes at 3 and finds the next name. A "row" with no x after it is dropped.
    for (std::size_t At = Text.find("row"); At != std::string::npos; At = Text.find("row", At + 3)) {
      const std::size_t End = Text.find('x', At);
      if (End != std::string::npos) N.push_back(Text.substr(At, End - At + 1));
    }
    return N;
  }
  // Prints the report and returns the path of the file written. The counter gives each print of a
  // test its own document name, whole1, whole2 and so on. EGridBusy passes through to the caller,
  // which counts it as a refusal.
  std::string PrintNow() {
    Print->SetDocumentName(u"whole" + plat::IntToStr(++Prints));
    Print->Init();
    Print->PrintReport();
    return plat::UnicodeToUtf8(plat::Printer()->GetLastFile());
  }

  std::filesystem::path Folder;
  int Prints = 0;
};

// ---- A print asked for from a grid handler ----

enum class TWhere { AfterEdit, Sorted, SaveProgress, DrawCell };

// The names are indexed by the enum's value, so their order must follow TWhere.
std::string WhereName(const ::testing::TestParamInfo<TWhere>& I) {
  static const char* const N[] = {"AfterEdit", "Sorted", "SaveProgress", "DrawCell"};
  return N[static_cast<int>(I.param)];
}

class PrintFromGridHandlerTest : public WholeOperationPrintTest, public ::testing::WithParamInterface<TWhere> {};

TEST_P(PrintFromGridHandlerTest, ThePrintHoldsTheRowsOfItsStartOrIsRefused) {
  if (!Tools()) GTEST_SKIP() << "pdftotext is not installed";
  bool Done = false, Refused = false;
  std::string File;
  std::vector<std::string> Want;
  auto Run = [&] {
    if (Done) return;
    // Set before printing, because the print paints cells too and would enter this handler again
    // through OnDrawCell.
    Done = true;
    // Taken inside the handler, so after a sort it holds the rows in the order they have at that
    // moment.
    Want = Names();
    try {
      File = PrintNow();
    } catch (const EGridBusy&) {
      Refused = true;
    }
  };
  const std::string Saved = (Folder / "saved.vgd").string();
  switch (GetParam()) {
    case TWhere::AfterEdit:
      Grid->OnAfterEdit = [&](plat::TObject*, int, int) { Run(); };
      // The edit is made in column 1, which leaves the names in column 0 as they were.
      ClickCell(2, 1);
      Advance(1000);
      Type(u"typed");
      Key(plat::VK_RETURN);
      break;
    case TWhere::Sorted:
      Grid->OnSorted = [&](plat::TObject*, int) { Run(); };
      Grid->Sort(0, false);
      break;
    case TWhere::SaveProgress:
      Grid->OnSaveProgress = [&](plat::TObject*, int, int) { Run(); };
      Grid->SaveToFile(plat::Utf8ToUnicode(Saved), true);
      break;
    case TWhere::DrawCell:
      Grid->OnDrawCell = [&](plat::TObject*, int, int, plat::TCanvas*, const plat::TRect&, bool&) { Run(); };
      // This only asks for a paint; the handler strikes when the message loop runs below.
      Grid->Invalidate();
      break;
  }
  plat::HeadlessHost::RunUntilIdle();
  // The handlers capture locals of this test by reference, while the grid lives on until TearDown.
  Grid->OnAfterEdit = nullptr;
  Grid->OnSorted = nullptr;
  Grid->OnSaveProgress = nullptr;
  Grid->OnDrawCell = nullptr;
  ASSERT_TRUE(Done);
  // A refusal is an accepted outcome and leaves no file to compare.
  if (Refused) return;
  ASSERT_FALSE(File.empty());
  EXPECT_EQ(Printed(File), Want);
  EXPECT_EQ(Names(), Want) << "nothing of the grid changed";
}

INSTANTIATE_TEST_SUITE_P(WholeOperations, PrintFromGridHandlerTest,
                         ::testing::Values(TWhere::AfterEdit, TWhere::Sorted, TWhere::SaveProgress, TWhere::DrawCell),
                         WhereName);

// ---- A grid operation asked for from a handler the printer raises ----

enum class TGridOp { Clear, Load, DeleteRows, Sort };

// Load with true becomes "Load_FromGetText", with false "Load_FromDrawCell". The array must follow
// the order of TGridOp.
std::string OpName(const ::testing::TestParamInfo<std::tuple<TGridOp, bool>>& I) {
  static const char* const N[] = {"Clear", "Load", "DeleteRows", "Sort"};
  return std::string(N[static_cast<int>(std::get<0>(I.param))]) +
         (std::get<1>(I.param) ? "_FromGetText" : "_FromDrawCell");
}

class GridOperationWhilePrintingTest : public WholeOperationPrintTest,
                                       public ::testing::WithParamInterface<std::tuple<TGridOp, bool>> {};

TEST_P(GridOperationWhilePrintingTest, ThePrintHoldsTheRowsOfItsStart) {
  if (!Tools()) GTEST_SKIP() << "pdftotext is not installed";
  const TGridOp Op = std::get<0>(GetParam());
  const bool FromGetText = std::get<1>(GetParam());
  // The document a load reads: the same rows in the reverse order.
  const std::string Document = (Folder / "reversed.vgd").string();
  const std::vector<std::string> Before = Names();
  // Row 0 receives row8x and row 7 receives row1x. After the save the names are put back, so the
  // print starts from Before and a load is recognised by the reversed order.
  for (int R = 0; R < PrintRows; ++R) Grid->Cells(R, 0)->SetText(plat::Utf8ToUnicode(Before[PrintRows - 1 - R]));
  Grid->SaveToFile(plat::Utf8ToUnicode(Document), true);
  for (int R = 0; R < PrintRows; ++R) Grid->Cells(R, 0)->SetText(plat::Utf8ToUnicode(Before[R]));
  bool Done = false, Refused = false;
  auto Run = [&] {
    if (Done) return;
    // The handler is raised for many cells, but the operation must run once: a second DeleteRows
    // would take three more rows.
    Done = true;
    try {
      switch (Op) {
        case TGridOp::Clear: Grid->Clear(); break;
        case TGridOp::Load: Grid->LoadFromFile(plat::Utf8ToUnicode(Document)); break;
        case TGridOp::DeleteRows: Grid->DeleteRows(0, 3); break;
        case TGridOp::Sort: Grid->Sort(0, false); break;
      }
    } catch (const EGridBusy&) {
      // Caught within the handler, so a refusal does not break off the print that raised it.
      Refused = true;
    }
  };
  if (FromGetText)
    Grid->OnGetText = [&](plat::TObject*, int, int, plat::UnicodeString&) { Run(); };
  else
    Grid->OnDrawCell = [&](plat::TObject*, int, int, plat::TCanvas*, const plat::TRect&, bool&) { Run(); };
  // Only the printer's paint raises the handler: the screen is painted.
  const std::string File = PrintNow();
  Grid->OnGetText = nullptr;
  Grid->OnDrawCell = nullptr;
  // An operation put off until after the print gets its chance to run before the grid is checked.
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(Done) << "the printer raised no handler";
  EXPECT_EQ(Printed(File), Before) << "the printed rows are the grid's as printing began";
  if (Refused) {
    // A refused operation must leave no trace, not even part of its work.
    EXPECT_EQ(Names(), Before);
    return;
  }
  switch (Op) {
    case TGridOp::Clear:
      // Cells that no longer exist are skipped by Names, so an empty list satisfies this as well
      // as empty texts do.
      for (const std::string& N : Names()) EXPECT_EQ(N, "");
      break;
    case TGridOp::Load:
      EXPECT_EQ(Names(), std::vector<std::string>(Before.rbegin(), Before.rend()));
      break;
    case TGridOp::DeleteRows:
      // With the first three rows gone, row4x to row8x remain, in their old order.
      EXPECT_EQ(Names(), std::vector<std::string>(Before.begin() + 3, Before.end()));
      break;
    case TGridOp::Sort:
      // Sorting may move rows but not lose any, so the count of 8 is what is held here.
      EXPECT_EQ(Names().size(), Before.size());
      break;
  }
}

// Four operations, each from both handlers, make eight cases.
INSTANTIATE_TEST_SUITE_P(WholeOperations, GridOperationWhilePrintingTest,
                         ::testing::Combine(::testing::Values(TGridOp::Clear, TGridOp::Load, TGridOp::DeleteRows,
                                                              TGridOp::Sort),
                                            ::testing::Bool()),
                         OpName);

}  // namespace whole_operation_print
}  // namespace velt::testing
