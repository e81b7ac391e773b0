// The modal preview met by hostile handlers: a page event or a cell event
// of the page shown deletes rows or columns, clears or frees the grid,
// releases or closes the form, frees the report, releases or deletes the
// preview, pumps messages, raises, or opens the preview again, while the user turns to page 2 and leaves by Exit. Each
// case asserts what survived: the preview left its loop and went, the form
// went only once the preview had ended, structure edits took effect once,
// after the page, and the other rows keep their texts. Then the print
// started from the preview's own button while its window is closed.
#include <functional>
#include <string>

#include "grid/CellInfo.h"
#include "PreviewFixture.h"
#include "print/PrintSetting.h"

namespace velt::testing {
namespace {

using plat::HeadlessHost;

enum class THostile {
  DeleteCurrentRow,
  DeleteAllRows,
  ShrinkColumns,
  Clear,
  FreeGrid,
  ReleaseForm,
  PostClose,
  FreeReport,
  ReleasePreview,
  DeletePreview,
  PumpMessages,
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
    case THostile::ReleasePreview: return "ReleasePreview";
    case THostile::DeletePreview: return "DeletePreview";
    case THostile::PumpMessages: return "PumpMessages";
    case THostile::Raise: return "Raise";
    case THostile::Reenter: return "Reenter";
  }
  return "?";
}

class PreviewEventTableTest;
using Strike = std::function<void()>;

struct TPreviewEventCase {
  const char* Name;
  std::function<void(PreviewEventTableTest&, Strike)> Hook;
  // The event comes while the window opens (its pagination): a handler
  // that frees what the preview stands on, or raises, ends the opening,
  // and the window never waits for the user.
  bool Opening = false;
};

class PreviewEventTableTest : public PreviewFixture,
                              public ::testing::WithParamInterface<std::tuple<int, THostile>> {
 public:
  using PrintFixture::Print;
  using GridFixture::Grid;
  void SetUp() override {
    PreviewFixture::SetUp();
    FormGone = std::make_shared<bool>(false);
    new TWatch(Form, FormGone);
    MakePages(Print, 3);
    Rows = Grid->GetRows();
    for (int r = 0; r < Rows; ++r) {
      Grid->Cells(r, 0)->SetText(u"a" + plat::IntToStr(r + 1));
      Grid->Cells(r, 1)->SetText(u"b" + plat::IntToStr(r + 1));
    }
    // A row in the middle of page 2.
    const plat::TRect page2 = Print->GetPageList().at(1);
    const TCellArea shown = Print->CalPrintViewRegion(page2.Width(), page2.Height(), page2.Left, page2.Top);
    StrikeRow = (shown.Row1 + shown.Row2) / 2;
    CaptureErrors();
    HeadlessHost::RunUntilIdle();
    FormsBefore = plat::Screen->GetFormCount();
  }
  void TearDown() override {
    HeadlessHost::RunUntilIdle();
    if (*FormGone) Form = nullptr, Grid = nullptr, Print = nullptr;
    PreviewFixture::TearDown();
  }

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
      case THostile::ReleasePreview: PreviewOf(Print)->Release(); break;
      case THostile::DeletePreview: delete PreviewOf(Print); break;
      case THostile::PumpMessages: plat::Application->ProcessMessages(); break;
      case THostile::Raise: throw plat::EInvalidOperation(u"the handler failed");
      case THostile::Reenter:
        // The second preview is left at once by its Exit.
        plat::PushModalAnswer([](plat::TCustomForm* F) { Press(static_cast<TfrmVeltPreview*>(F)->btnExit); });
        Print->ShowReport();
        break;
    }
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
  int Rows = 0, StrikeRow = 0, FormsBefore = 0;
  int Drawing = 0;  // the page the preview draws, 0 between pages
};

// Cell events strike on the strike row while the preview draws page 2
// (the grid's own paint raises the same events).
void MarkPages(PreviewEventTableTest& T) {
  T.Print->OnBeforePrintPage = [&T](plat::TObject*, int Page, int) { T.Drawing = Page; };
  T.Print->OnAfterPrintPage = [&T](plat::TObject*, int, int) { T.Drawing = 0; };
}
bool OnShownRow(PreviewEventTableTest& T, int Row) { return Row == T.StrikeRow && T.Drawing == 2; }

const TPreviewEventCase Cases[] = {
    {"BeforePrintPage",
     [](PreviewEventTableTest& T, Strike S) {
       T.Print->OnBeforePrintPage = [S](plat::TObject*, int Page, int) {
         if (Page == 2) S();
       };
     }},
    {"AfterPrintPage",
     [](PreviewEventTableTest& T, Strike S) {
       T.Print->OnAfterPrintPage = [S](plat::TObject*, int Page, int) {
         if (Page == 2) S();
       };
     }},
    {"PrintText",
     [](PreviewEventTableTest& T, Strike S) {
       T.Print->OnPrintText = [S](plat::TObject*, int Page, plat::UnicodeString&) {
         if (Page == 2) S();
       };
     }},
    {"DrawTextBand",
     [](PreviewEventTableTest& T, Strike S) {
       MarkPages(T);
       T.Print->OnDrawTextBand = [S, &T](plat::TObject*, TBandType, plat::TCanvas*, const plat::UnicodeString&,
                                         const plat::TRect&, bool&) {
         if (T.Drawing == 2) S();
       };
     }},
    // A report of two records, each the grid as it stands: the record's
    // event comes as the opening preview lays its pages out.
    {"PrintRecord",
     [](PreviewEventTableTest& T, Strike S) {
       T.Print->OnGetRecordCount = [](plat::TObject*, int& Count) { Count = 2; };
       T.Print->OnPrintRecord = [S](plat::TObject*, int Record) {
         if (Record == 1) S();
       };
     },
     true},
    {"GetCellData",
     [](PreviewEventTableTest& T, Strike S) {
       MarkPages(T);
       T.Grid->OnGetCellData = [S, &T](plat::TObject*, int R, int, TCellData*) {
         if (OnShownRow(T, R)) S();
       };
     }},
    {"GetText",
     [](PreviewEventTableTest& T, Strike S) {
       MarkPages(T);
       T.Grid->OnGetText = [S, &T](plat::TObject*, int R, int, plat::UnicodeString&) {
         if (OnShownRow(T, R)) S();
       };
     }},
};

TEST_P(PreviewEventTableTest, WhatTheModalPreviewLeavesBehindAHostileHandler) {
  const TPreviewEventCase& Case = Cases[std::get<0>(GetParam())];
  const THostile Hostile = std::get<1>(GetParam());
  // The user turns to page 2, then leaves by Exit when the window is still
  // there.
  bool answered = false;
  plat::PushModalAnswer([&answered](plat::TCustomForm* F) {
    answered = true;
    auto* p = static_cast<TfrmVeltPreview*>(F);
    auto alive = p->AliveToken();
    Press(p->btnNext);
    HeadlessHost::RunUntilIdle();
    if (*alive && p->GetModalResult() == plat::mrNone) Press(p->btnExit);
  });
  Case.Hook(*this, [this, Hostile] { Hit(Hostile); });
  Print->SetModalPreview(true);
  try {
    Print->ShowReport();
  } catch (const plat::Exception& E) {
    // Only an opening passes the handler's error on: the window went.
    EXPECT_TRUE(Case.Opening) << plat::UnicodeToUtf8(E.Message());
    Errors.push_back(E.Message());
  }
  HeadlessHost::RunUntilIdle();
  if (!Case.Opening) {
    EXPECT_TRUE(answered);
  }
  plat::ClearModalAnswers();
  ASSERT_TRUE(Struck) << Case.Name << " never raised its event";
  // The preview left its loop and has gone.
  EXPECT_EQ(plat::Screen->GetFormCount(), FormsBefore - (*FormGone ? 1 : 0));
  if (!*FormGone && Print) {
    EXPECT_EQ(PreviewOf(Print), nullptr);
  }
  switch (Hostile) {
    case THostile::DeleteCurrentRow:
      ExpectRows(StrikeRow);
      break;
    case THostile::DeleteAllRows: EXPECT_EQ(Grid->GetRows(), 0); break;
    case THostile::ShrinkColumns:
      EXPECT_EQ(Grid->GetCols(), 1);
      for (int r = 0; r < Rows; ++r) EXPECT_EQ(Grid->Cells(r, 0)->GetText(), u"a" + plat::IntToStr(r + 1));
      break;
    case THostile::Clear: EXPECT_EQ(Grid->PeekCell(0, 0), nullptr); break;
    case THostile::FreeGrid:
      ASSERT_FALSE(*FormGone);
      EXPECT_EQ(Print->GetVeltGrid(), nullptr);
      break;
    case THostile::ReleaseForm:
    case THostile::PostClose: EXPECT_TRUE(*FormGone); break;
    case THostile::FreeReport:
      ASSERT_FALSE(*FormGone);
      ExpectRows(-1);
      break;
    case THostile::Raise:
      EXPECT_EQ(Errors, std::vector<plat::UnicodeString>{u"the handler failed"});
      ExpectRows(-1);
      break;
    case THostile::ReleasePreview:
    case THostile::DeletePreview:
    case THostile::PumpMessages:
    case THostile::Reenter: ExpectRows(-1); break;
  }
  if (Hostile != THostile::Raise) {
    EXPECT_TRUE(Errors.empty()) << plat::UnicodeToUtf8(Errors.front());
  }
  // What stands prints whole afterwards.
  if (*FormGone || !Print || !Print->GetVeltGrid() || Print->GetPageCount() == 0) return;
  Print->OnBeforePrintPage = nullptr, Print->OnAfterPrintPage = nullptr, Print->OnPrintText = nullptr;
  Print->OnDrawTextBand = nullptr, Print->OnPrintRecord = nullptr, Print->OnGetRecordCount = nullptr;
  Grid->OnGetCellData = nullptr, Grid->OnGetText = nullptr;
  const size_t docs = Docs.size();
  Print->SetShowProgress(false);
  Print->PrintReport();
  ASSERT_EQ(Docs.size(), docs + 1);
  if (Tools()) {
    EXPECT_EQ(test_support::PdfPages(Docs.back()), Print->GetPageCount());
  }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, THostile>>& Info) {
  return std::string(Cases[std::get<0>(Info.param)].Name) + "_" + HostileName(std::get<1>(Info.param));
}

INSTANTIATE_TEST_SUITE_P(
    Events, PreviewEventTableTest,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(Cases))),
                       ::testing::Values(THostile::DeleteCurrentRow, THostile::DeleteAllRows, THostile::ShrinkColumns,
                                         THostile::Clear, THostile::FreeGrid, THostile::ReleaseForm,
                                         THostile::PostClose, THostile::FreeReport, THostile::ReleasePreview,
                                         THostile::DeletePreview, THostile::PumpMessages, THostile::Raise,
                                         THostile::Reenter)),
    CaseName);

// The preview's window closed (Exit) while a print started from its own
// print button runs: the print ends (its job aborted, no file), the window
// goes once the click has ended, and the report stands.
TEST_F(PreviewFixture, ExitWhileItsOwnPrintRunsAbortsThePrintAndClosesThePreview) {
  MakePages(Print, 3);
  Print->SetShowProgress(false);
  TfrmVeltPreview* p = Open(Print);
  ASSERT_NE(p, nullptr);
  auto alive = p->AliveToken();
  const int forms = plat::Screen->GetFormCount();
  int pages = 0;
  Print->OnAfterPrintPage = [&](plat::TObject*, int, int) {
    if (!plat::Printer()->GetPrinting()) return;  // the preview drawing its page
    if (++pages == 1 && *alive) Press(p->btnExit);
  };
  plat::PushModalAnswer([](plat::TCustomForm* F) {
    HeadlessHost::Click(static_cast<TfrmPrintSetting*>(F)->Button1, 4, 4);
  });
  Press(p->btnPrint);
  HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(*alive);
  EXPECT_EQ(plat::Screen->GetFormCount(), forms - 1);
  EXPECT_TRUE(Docs.empty());
  EXPECT_FALSE(plat::Printer()->GetPrinting());
  EXPECT_FALSE(Print->Printing);
  EXPECT_EQ(pages, 1);
  // The report prints whole afterwards.
  Print->OnAfterPrintPage = nullptr;
  Print->PrintReport();
  ASSERT_EQ(Docs.size(), 1u);
  if (Tools()) {
    EXPECT_EQ(Order(Docs[0]), (std::vector<int>{1, 2, 3}));
  }
}

}  // namespace
}  // namespace velt::testing
