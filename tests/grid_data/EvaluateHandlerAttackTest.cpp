// An OnEvaluate handler that frees the form, or deletes the row of the cell
// being written, during the recalculation of a structure edit, a height or
// visibility change, an option or a cell setter: the operation ends without
// touching what was freed, and the rows that stay keep their texts.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "grid/GridFixture.h"

using namespace velt;

namespace {

class EvaluateHandlerAttackTest : public velt::testing::GridFixture {
 protected:
  void SetUp() override {
    Armed = false;
    GridFixture::SetUp();
    Grid->SetBounds(0, 0, 600, 400);
    Resize(8, 4);
    Show();
    for (int R = 0; R < 8; ++R) Grid->Cells(R, 0)->SetText(u"row " + plat::IntToStr(R));
    Grid->Cells(0, 3)->SetText(u"9");
    Grid->Cells(0, 3)->SetBackColor(plat::clRed);  // a style record of its own: Assign copies it whole
    // Formulas that read rows 2 and 3 and the cell written (3, 1).
    Grid->Cells(6, 2)->SetText(u"=TICK(A3)+B4");
    Grid->Cells(7, 2)->SetText(u"=TICK(A4)+SUM(B1:B5)");
    Grid->OnEvaluate = [this](plat::TObject*, const plat::UnicodeString&, const std::vector<plat::Variant>&, int,
                              plat::Variant& Value, bool& Done) {
      Value = plat::Variant(1);
      Done = true;
      if (!Armed) return;
      Armed = false;
      ++Struck;
      // This closure lives in the grid: nothing of it is read once the
      // grid is gone.
      EvaluateHandlerAttackTest* const Self = this;
      if (Self->FreeForm) {
        plat::TForm* const Doomed = Self->Form;
        Self->Form = nullptr;
        Self->Grid = nullptr;
        delete Doomed;
      } else {
        Self->Grid->DeleteRows(3, 1);
      }
    };
  }
  void TearDown() override {
    if (!Form) {
      plat::HeadlessHost::RunUntilIdle();
      plat::ResetWindowSystem();
      return;
    }
    GridFixture::TearDown();
  }
  bool Armed = false, FreeForm = false;
  int Struck = 0;
};

}  // namespace

TEST_F(EvaluateHandlerAttackTest, FreeingTheFormOrDeletingTheWrittenRowEndsTheOperation) {
  struct TCase {
    const char* What;
    bool AutoCal;  // vgoAutoCalFormula on before the action
    std::function<void(EvaluateHandlerAttackTest&)> Do;
  };
  using T = EvaluateHandlerAttackTest;
  const std::vector<TCase> Cases = {
      {"InsertRow", true, [this](T&) { Grid->InsertRow(1, 1, false); }},
      {"InsertCol", true, [this](T&) { Grid->InsertCol(0, 1); }},
      {"Insert key", true,
       [this](T&) {
         ClickCell(1, 0);
         Key(plat::VK_INSERT);
       }},
      {"DeleteRows", true, [this](T&) { Grid->DeleteRows(0, 1); }},
      {"DeleteCol", true, [this](T&) { Grid->DeleteCol(3); }},
      {"SetRowVisible(false)", false, [this](T&) { Grid->SetRowVisible(2, false); }},
      {"SetRowHeight 0", false, [this](T&) { Grid->SetRowHeight(2, 0); }},
      {"SetPhyRowHeight 0", false, [this](T&) { Grid->SetPhyRowHeight(2, 0); }},
      {"Options += vgoAutoCalFormula", false,
       [this](T&) {
         TVeltGridOptions O = Grid->GetOptions();
         O.Include(vgoAutoCalFormula);
         Grid->SetOptions(O);
       }},
      {"AppendRow(2, true)", true, [this](T&) { Grid->AppendRow(2, true); }},
      {"AppendCol(2, true)", true, [this](T&) { Grid->AppendCol(2, true); }},
      {"SetAsInteger", true, [this](T&) { Grid->Cells(3, 1)->SetAsInteger(5); }},
      {"SetAsFloat", true, [this](T&) { Grid->Cells(3, 1)->SetAsFloat(2.5); }},
      {"SetAsCurrency", true, [this](T&) { Grid->Cells(3, 1)->SetAsCurrency(plat::Currency(3)); }},
      {"Assign", true,
       [this](T&) { Grid->Cells(3, 1)->Assign(Grid->Cells(0, 3)); }},
      {"Rows span", true, [this](T&) { Grid->Cells(3, 1)->SetRows(2); }},
      {"Cols span", true, [this](T&) { Grid->Cells(3, 1)->SetCols(2); }},
      {"MergeCells", true, [this](T&) { Grid->MergeCells(3, 1, 4, 2); }},
  };
  for (const TCase& C : Cases)
    for (bool Free : {false, true}) {
      SCOPED_TRACE(std::string(C.What) + (Free ? ", the form freed" : ", the written row deleted"));
      TearDown();
      SetUp();
      Option(vgoAutoCalFormula, C.AutoCal);
      Grid->Cells(3, 1)->SetText(u"1");
      FreeForm = Free;
      Armed = true;
      Struck = 0;
      C.Do(*this);
      plat::HeadlessHost::RunUntilIdle();
      if (Free) {
        if (Struck) {
          EXPECT_EQ(Form, nullptr);
        }
        continue;
      }
      ASSERT_NE(Grid, nullptr);
      // Every row that stands holds its own texts, each once.
      std::vector<std::string> Seen;
      for (int R = 0; R < Grid->GetRows(); ++R)
        for (int Col = 0; Col < Grid->GetCols(); ++Col)
          if (TCellInfo* Cell = Grid->PeekCell(R, Col); Cell && Cell->GetText().rfind(u"row ", 0) == 0)
            Seen.push_back(plat::UnicodeToUtf8(Cell->GetText()));
      std::sort(Seen.begin(), Seen.end());
      EXPECT_TRUE(std::adjacent_find(Seen.begin(), Seen.end()) == Seen.end());
      EXPECT_GE(Seen.size(), 6u);
      Grid->Repaint();
    }
}
