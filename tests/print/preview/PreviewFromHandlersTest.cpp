// The modal preview opened from a handler of the grid's own operation: a
// commit (OnAfterEdit), typing (OnChange), a sort (OnSorted), a paint
// (OnDrawCell, OnGetText), and from the printer's OnPrintRecord of another
// report on the same grid while it prints. The user turns the pages and
// prints from the preview, then leaves it. The grid keeps every row, the
// typed text stays where it was typed, and the print from the preview holds
// the grid's rows.
#include <string>
#include <vector>

#include "grid/CellInfo.h"
#include "grid/GridEvents.h"
#include "PreviewFixture.h"
#include "print/PrintSetting.h"

namespace velt::testing {
namespace preview_from_handlers {

constexpr int Rows0 = 40;

enum class TWhere { AfterEdit, Change, Sorted, DrawCell, GetText, PrintRecord };

const char* WhereName(TWhere W) {
  static const char* const N[] = {"AfterEdit", "Change", "Sorted", "DrawCell", "GetText", "PrintRecord"};
  return N[static_cast<int>(W)];
}

class PreviewFromHandlersTest : public PreviewFixture, public ::testing::WithParamInterface<TWhere> {
 protected:
  void SetUp() override {
    PreviewFixture::SetUp();
    Print->SetShowProgress(false);
    Sheet(Rows0, 2, 60, 80);
    for (int R = 0; R < Rows0; ++R) {
      Grid->Cells(R, 0)->SetText(u"row" + plat::IntToStr(R + 1) + u"x");
      Grid->Cells(R, 1)->SetText(u"v");
    }
    Option(vgoEditing, true);
    Grid->SetBounds(0, 0, 600, 440);
    Grid->SetFocus();
    plat::HeadlessHost::RunUntilIdle();
  }
  std::vector<std::string> Names() {
    std::vector<std::string> N;
    for (int R = 0; R < Grid->GetRows(); ++R) {
      TCellInfo* Cell = Grid->PeekCell(R, 0);
      N.push_back(Cell ? plat::UnicodeToUtf8(Cell->GetText()) : std::string());
    }
    return N;
  }
  // The modal preview, once: the next page, a print, Exit.
  void Preview() {
    if (Done) return;
    Done = true;
    Want = Names();
    plat::PushModalAnswer([this](plat::TCustomForm* F) {
      auto* P = static_cast<TfrmVeltPreview*>(F);
      auto Alive = P->AliveToken();
      Pages = P->PageCount;
      Press(P->btnNext);
      plat::HeadlessHost::RunUntilIdle();
      if (*Alive) {
        plat::PushModalAnswer([](plat::TCustomForm* D) {
          if (auto* S = dynamic_cast<TfrmPrintSetting*>(D)) plat::HeadlessHost::Click(S->Button1, 4, 4);
        });
        Press(P->btnPrint);
      }
      plat::HeadlessHost::RunUntilIdle();
      if (*Alive && P->GetModalResult() == plat::mrNone) Press(P->btnExit);
    });
    Print->SetModalPreview(true);
    try {
      Print->ShowReport();
    } catch (const EGridBusy&) {
      Refused = true;
    }
  }
  bool Done = false, Refused = false;
  int Pages = 0;
  std::vector<std::string> Want;
};

TEST_P(PreviewFromHandlersTest, TheGridKeepsItsRowsAndThePrintHoldsThem) {
  TVeltPrint* Other = nullptr;
  bool Typed = false;
  switch (GetParam()) {
    case TWhere::AfterEdit:
      Grid->OnAfterEdit = [this](plat::TObject*, int, int) { Preview(); };
      Typed = true;
      break;
    case TWhere::Change:
      Grid->OnChange = [this](plat::TObject*, int, int) { Preview(); };
      Typed = true;
      break;
    case TWhere::Sorted:
      Grid->OnSorted = [this](plat::TObject*, int) { Preview(); };
      Grid->Sort(0, false);
      break;
    case TWhere::DrawCell:
      Grid->OnDrawCell = [this](plat::TObject*, int, int, plat::TCanvas*, const plat::TRect&, bool&) { Preview(); };
      Grid->Invalidate();
      break;
    case TWhere::GetText:
      Grid->OnGetText = [this](plat::TObject*, int, int, plat::UnicodeString&) { Preview(); };
      Grid->Invalidate();
      break;
    case TWhere::PrintRecord:
      Other = new TVeltPrint(Form);
      Other->SetVeltGrid(Grid);
      Other->SetShowProgress(false);
      Other->OnGetRecordCount = [](plat::TObject*, int& Count) { Count = 2; };
      Other->OnPrintRecord = [this](plat::TObject*, int Record) {
        if (Record == 1) Preview();
      };
      Other->Init();
      Other->PrintReport();
      break;
  }
  if (Typed) {
    ClickCell(2, 1);
    Advance(1000);
    // The first key opens the preview; the rest is typed once it closed (a
    // key typed while a modal window is up goes to that window).
    Type(u"t");
    Type(u"yped");
    Key(plat::VK_RETURN);
  }
  plat::HeadlessHost::RunUntilIdle();
  plat::ClearModalAnswers();
  Grid->OnAfterEdit = nullptr;
  Grid->OnChange = nullptr;
  Grid->OnSorted = nullptr;
  Grid->OnDrawCell = nullptr;
  Grid->OnGetText = nullptr;
  ASSERT_TRUE(Done) << "the handler never ran";
  EXPECT_EQ(PreviewOf(Print), nullptr) << "the preview left its loop and has gone";
  EXPECT_EQ(Names(), Want) << "the grid keeps its rows";
  if (Typed) {
    EXPECT_EQ(Grid->Cells(2, 1)->GetText(), u"typed");
  }
  if (Refused) return;
  EXPECT_GT(Pages, 1);
  // The print from the preview, then the other report's, if any.
  ASSERT_GE(Docs.size(), 1u);
  if (Tools()) {
    const std::string Text = test_support::PdfText(Docs.front());
    for (const std::string& N : Want) EXPECT_NE(Text.find(N), std::string::npos) << N;
  }
  // What stands prints whole afterwards.
  const size_t Before = Docs.size();
  Print->PrintReport();
  EXPECT_EQ(Docs.size(), Before + 1);
  (void)Other;
}

INSTANTIATE_TEST_SUITE_P(WholeOperations, PreviewFromHandlersTest,
                         ::testing::Values(TWhere::AfterEdit, TWhere::Change, TWhere::Sorted, TWhere::DrawCell,
                                           TWhere::GetText, TWhere::PrintRecord),
                         [](const ::testing::TestParamInfo<TWhere>& I) { return std::string(WhereName(I.param)); });

}  // namespace preview_from_handlers
}  // namespace velt::testing
