// Every event a print raises (the page events, the band text and its
// drawing, the cell events of a page, the print's end and the report's), each met by a hostile handler (one
// that deletes rows or columns, clears or frees the grid, releases or closes
// the form, frees the report, raises, or prints again), through
// PrintReport on the "PDF" printer, with and without the progress dialog.
// Each case asserts what survived: the printed document is whole (every
// page, every row as the grid held it when the print began) or the job was
// aborted and no file claims to be whole; structure edits asked for during
// the print took effect once, afterwards, and the other rows keep their
// texts.
#include <cctype>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "PrintFlowFixture.h"
#include "grid/CellInfo.h"
#include "platform/windows/ExtCtrls.h"
#include "print/PrnProgressForm.h"

namespace velt::testing {
namespace {

enum class THostile {
  DeleteCurrentRow,
  DeleteAllRows,
  ShrinkColumns,
  Clear,
  FreeGrid,
  ReleaseForm,
  PostClose,
  FreeReport,
  Raise,
  Reenter
};

const char* HostileName(THostile H) {
  switch (H) {
    case THostile::DeleteCurrentRow: return "DeleteCurrentRow";
    case THostile::DeleteAllRows: return "DeleteAllRows";
    case THostile::ShrinkColumns: return "ShrinkColumns";
    case THostile::Clear: return "Clear";
    case THostile::FreeGrid: return "FreeGrid";
    case THostile::ReleaseForm: return "ReleaseForm";
    case THostile::PostClose: return "PostClose";
    case THostile::FreeReport: return "FreeReport";
    case THostile::Raise: return "Raise";
    case THostile::Reenter: return "Reenter";
  }
  return "?";
}

class PrintEventTableTest;
using Strike = std::function<void()>;

// One row of the table: the event that gets the hostile handler. Per-page
// events strike on page 2, cell events on a cell of page 2.
struct TPrintEventCase {
  const char* Name;
  std::function<void(PrintEventTableTest&, Strike)> Hook;
  bool AfterLastPage;  // raised once every page went out
};

constexpr int kPages = 3;

class PrintEventTableTest : public PrintFlowFixture,
                            public ::testing::WithParamInterface<std::tuple<int, THostile, bool>> {
 public:
  using PrintFixture::Print;
  using GridFixture::Form;
  using GridFixture::Grid;
  void SetUp() override {
    PrintFlowFixture::SetUp();
    FormGone = std::make_shared<bool>(false);
    new TWatch(Form, FormGone);
    MakePages(Print, kPages);
    Rows = Grid->GetRows();
    for (int r = 0; r < Rows; ++r) {
      Grid->Cells(r, 0)->SetText(u"a" + plat::IntToStr(r + 1));
      Grid->Cells(r, 1)->SetText(u"b" + plat::IntToStr(r + 1));
    }
    // A row in the middle of page 2.
    const plat::TRect page2 = Print->GetPageList().at(1);
    const TCellArea shown = Print->CalPrintViewRegion(page2.Width(), page2.Height(), page2.Left, page2.Top);
    StrikeRow = (shown.Row1 + shown.Row2) / 2;
    Print->SetShowProgress(std::get<2>(GetParam()));
    plat::HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    plat::HeadlessHost::RunUntilIdle();
    if (*FormGone) Form = nullptr, Grid = nullptr, Print = nullptr;
    PrintFlowFixture::TearDown();
  }

  // The hostile action, once, whatever event calls it.
  void Hit(THostile H) {
    if (Struck) return;
    Struck = true;
    switch (H) {
      case THostile::DeleteCurrentRow: Grid->DeleteRow(StrikeRow); break;
      case THostile::DeleteAllRows: Grid->DeleteRows(0, Grid->GetRows()); break;
      case THostile::ShrinkColumns: Grid->DeleteCol(Grid->GetCols() - 1); break;
      case THostile::Clear: Grid->Clear(); break;
      case THostile::FreeGrid: {
        TVeltGrid* g = Grid;
        Grid = nullptr;
        delete g;
        break;
      }
      case THostile::ReleaseForm: Form->Release(); break;
      case THostile::PostClose:
        Form->OnClose = [](plat::TObject*, plat::TCloseAction& A) { A = plat::caFree; };
        plat::PostMessage(Form->GetHandle(), plat::WM_CLOSE, 0, 0);
        break;
      case THostile::FreeReport: {
        TVeltPrint* p = Print;
        Print = nullptr;
        delete p;
        break;
      }
      case THostile::Raise: throw plat::EInvalidOperation(u"the handler failed");
      case THostile::Reenter: Print->PrintReport(); break;
    }
  }

  // Whether Word stands in Text, not followed by another digit.
  static bool HasWord(const std::string& Text, const std::string& Word) {
    for (size_t at = Text.find(Word); at != std::string::npos; at = Text.find(Word, at + 1)) {
      const size_t end = at + Word.size();
      if (end == Text.size() || !std::isdigit(static_cast<unsigned char>(Text[end]))) return true;
    }
    return false;
  }
  // The text of the whole document.
  static std::string Text(const std::string& File) {
    return test_support::RunCapture("pdftotext '" + File + "' - 2>/dev/null");
  }
  // The print is whole: one document of every page, every row's texts as the
  // grid held them when the print began.
  void ExpectWhole() {
    ASSERT_EQ(Docs.size(), 1u) << "no whole document";
    if (!Tools()) return;
    EXPECT_EQ(Order(Docs[0]), (std::vector<int>{1, 2, 3}));
    const std::string text = Text(Docs[0]);
    for (int r = 1; r <= Rows; ++r) {
      EXPECT_TRUE(HasWord(text, "a" + std::to_string(r))) << "a" << r;
      EXPECT_TRUE(HasWord(text, "b" + std::to_string(r))) << "b" << r;
    }
  }
  // The job was aborted: nothing arrived and no file is left.
  void ExpectAborted() {
    EXPECT_TRUE(Docs.empty());
    for (const std::string& f : FolderFiles()) ADD_FAILURE() << "left behind: " << f;
  }
  // The grid holds rows 1..Rows less Deleted, in order, each with its texts.
  void ExpectRows(int Deleted) {
    ASSERT_NE(Grid, nullptr);
    std::vector<std::string> want, got;
    for (int r = 1; r <= Rows; ++r)
      if (r - 1 != Deleted) want.push_back("a" + std::to_string(r) + "|b" + std::to_string(r));
    for (int r = 0; r < Grid->GetRows(); ++r) {
      TCellInfo* a = Grid->PeekCell(r, 0);
      TCellInfo* b = Grid->PeekCell(r, 1);
      got.push_back(plat::UnicodeToUtf8((a ? a->GetText() : u"") + u"|" + (b ? b->GetText() : u"")));
    }
    EXPECT_EQ(got, want);
  }

  struct TWatch : plat::TComponent {
    std::shared_ptr<bool> Gone;
    TWatch(plat::TComponent* Owner, std::shared_ptr<bool> G) : plat::TComponent(Owner), Gone(std::move(G)) {}
    ~TWatch() override { *Gone = true; }
  };
  std::shared_ptr<bool> FormGone;
  bool Struck = false;
  int Rows = 0, StrikeRow = 0;
};

// A cell event strikes on a cell of the strike row while the printer prints
// (the grid's own screen paint raises the same events).
bool OnPrintedRow(PrintEventTableTest& T, int Row) { return plat::Printer()->GetPrinting() && Row == T.StrikeRow; }

const TPrintEventCase Cases[] = {
    {"BeforePrintPage",
     [](PrintEventTableTest& T, Strike S) {
       T.Print->OnBeforePrintPage = [S](plat::TObject*, int Page, int) {
         if (Page == 2) S();
       };
     },
     false},
    {"AfterPrintPage",
     [](PrintEventTableTest& T, Strike S) {
       T.Print->OnAfterPrintPage = [S](plat::TObject*, int Page, int) {
         if (Page == 2) S();
       };
     },
     false},
    {"PrintText",
     [](PrintEventTableTest& T, Strike S) {
       T.Print->OnPrintText = [S](plat::TObject*, int Page, plat::UnicodeString&) {
         if (Page == 2) S();
       };
     },
     false},
    // The band texts of page 2 (its header and footer), as they are drawn.
    {"DrawTextBand",
     [](PrintEventTableTest& T, Strike S) {
       auto page = std::make_shared<int>(0);
       T.Print->OnBeforePrintPage = [page](plat::TObject*, int Page, int) { *page = Page; };
       T.Print->OnDrawTextBand = [S, page](plat::TObject*, TBandType, plat::TCanvas*, const plat::UnicodeString&,
                                          const plat::TRect&, bool&) {
         if (*page == 2) S();
       };
     },
     false},
    {"PrintCell",
     [](PrintEventTableTest& T, Strike S) {
       T.Print->OnPrintCell = [S, &T](plat::TObject*, const plat::TRect& Area) {
         if (Area.Top <= T.StrikeRow && T.StrikeRow <= Area.Bottom) S();
       };
     },
     false},
    // A control anchored to the strike row, offered to the handler as each
    // page prints.
    {"PrintUserControl",
     [](PrintEventTableTest& T, Strike S) {
       auto* panel = new plat::TPanel(T.Form);
       panel->SetParent(T.Grid);
       panel->SetBounds(0, 0, 30, 12);
       T.Grid->InsertUserControl(panel, T.StrikeRow, 1, false);
       T.Print->OnPrintUserControl = [S](plat::TObject*, plat::TWinControl*, bool&) {
         if (plat::Printer()->GetPrinting()) S();
       };
     },
     false},
    {"GetCellData",
     [](PrintEventTableTest& T, Strike S) {
       T.Grid->OnGetCellData = [S, &T](plat::TObject*, int R, int, TCellData*) {
         if (OnPrintedRow(T, R)) S();
       };
     },
     false},
    {"DrawCellColor",
     [](PrintEventTableTest& T, Strike S) {
       T.Grid->OnDrawCellColor = [S, &T](plat::TObject*, int R, int, plat::TColor&) {
         if (OnPrintedRow(T, R)) S();
       };
     },
     false},
    {"DrawCell",
     [](PrintEventTableTest& T, Strike S) {
       T.Grid->OnDrawCell = [S, &T](plat::TObject*, int R, int, plat::TCanvas*, const plat::TRect&, bool&) {
         if (OnPrintedRow(T, R)) S();
       };
     },
     false},
    {"GetText",
     [](PrintEventTableTest& T, Strike S) {
       T.Grid->OnGetText = [S, &T](plat::TObject*, int R, int, plat::UnicodeString&) {
         if (OnPrintedRow(T, R)) S();
       };
     },
     false},
    {"PrintFinish",
     [](PrintEventTableTest& T, Strike S) { T.Print->OnPrintFinish = [S](plat::TObject*) { S(); }; }, true},
    {"PrintReport",
     [](PrintEventTableTest& T, Strike S) { T.Print->OnPrintReport = [S](plat::TObject*) { S(); }; }, true},
};

TEST_P(PrintEventTableTest, WhatAPrintLeavesBehindAHostileHandler) {
  const TPrintEventCase& Case = Cases[std::get<0>(GetParam())];
  const THostile Hostile = std::get<1>(GetParam());
  Case.Hook(*this, [this, Hostile] { Hit(Hostile); });
  std::string raised;
  try {
    Print->PrintReport();
  } catch (const plat::Exception& e) {
    raised = plat::UnicodeToUtf8(e.Message());
  }
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(Struck) << Case.Name << " never raised its event";
  EXPECT_FALSE(plat::Printer()->GetPrinting());
  EXPECT_EQ(frmPrnProgress, nullptr);
  switch (Hostile) {
    case THostile::DeleteCurrentRow:
    case THostile::DeleteAllRows:
    case THostile::ShrinkColumns:
    case THostile::Clear: {
      // The grid's rows and columns stayed for the print; the edit came
      // after it, once.
      EXPECT_EQ(raised, "");
      ExpectWhole();
      ASSERT_FALSE(*FormGone);
      if (Hostile == THostile::DeleteCurrentRow) {
        ExpectRows(StrikeRow);
      }
      if (Hostile == THostile::DeleteAllRows) {
        EXPECT_EQ(Grid->GetRows(), 0);
      }
      if (Hostile == THostile::ShrinkColumns) {
        EXPECT_EQ(Grid->GetCols(), 1);
        EXPECT_EQ(Grid->GetRows(), Rows);
        for (int r = 0; r < Rows; ++r) EXPECT_EQ(Grid->Cells(r, 0)->GetText(), u"a" + plat::IntToStr(r + 1));
      }
      if (Hostile == THostile::Clear) {
        EXPECT_EQ(Grid->PeekCell(0, 0), nullptr);
      }
      EXPECT_FALSE(Print->Printing);
      break;
    }
    case THostile::FreeGrid:
      EXPECT_EQ(raised, "");
      if (Case.AfterLastPage)
        ExpectWhole();
      else
        ExpectAborted();
      ASSERT_FALSE(*FormGone);
      EXPECT_EQ(Print->GetVeltGrid(), nullptr);
      EXPECT_FALSE(Print->Printing);
      break;
    case THostile::ReleaseForm:
    case THostile::PostClose:
      // The form went once the print had ended, whole.
      EXPECT_EQ(raised, "");
      ExpectWhole();
      EXPECT_TRUE(*FormGone);
      break;
    case THostile::FreeReport:
      EXPECT_EQ(raised, "");
      if (Case.AfterLastPage)
        ExpectWhole();
      else
        ExpectAborted();
      ASSERT_FALSE(*FormGone);
      ExpectRows(-1);
      break;
    case THostile::Raise:
    case THostile::Reenter: {
      EXPECT_EQ(raised, Hostile == THostile::Raise ? "the handler failed" : "Printing in progress");
      ExpectAborted();
      ExpectRows(-1);
      // The report prints again, whole.
      Print->OnBeforePrintPage = nullptr, Print->OnAfterPrintPage = nullptr, Print->OnPrintText = nullptr;
      Print->OnPrintCell = nullptr, Print->OnPrintFinish = nullptr;
      Print->OnDrawTextBand = nullptr, Print->OnPrintReport = nullptr, Print->OnPrintUserControl = nullptr;
      Grid->OnGetCellData = nullptr, Grid->OnDrawCellColor = nullptr, Grid->OnDrawCell = nullptr;
      Grid->OnGetText = nullptr;
      Print->PrintReport();
      ExpectWhole();
      break;
    }
  }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, THostile, bool>>& Info) {
  return std::string(Cases[std::get<0>(Info.param)].Name) + "_" + HostileName(std::get<1>(Info.param)) +
         (std::get<2>(Info.param) ? "_Dialog" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Events, PrintEventTableTest,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(Cases))),
                       ::testing::Values(THostile::DeleteCurrentRow, THostile::DeleteAllRows, THostile::ShrinkColumns,
                                         THostile::Clear, THostile::FreeGrid, THostile::ReleaseForm,
                                         THostile::PostClose, THostile::FreeReport, THostile::Raise,
                                         THostile::Reenter),
                       ::testing::Bool()),
    CaseName);

}  // namespace
}  // namespace velt::testing
