// The ways of leaving an open editor that commit it and then move on: a
// click on the vertical or horizontal scroll bar, PageDown, Down at the last
// row, and the program's SetRow and SetCol. (The wheel, Ctrl+Home and Tab leave a typed-into editor open.) The commit's
// handler (OnAfterEdit, OnSetText) strikes on every call: deletes
// the grid, releases its form, or sorts it. The move ends where the grid
// went (never a crash under the sanitizers); a sorted grid holds the typed
// text in the row it was typed into, once, and every other row as it was.
#include <memory>
#include <string>

#include "grid/GridEvents.h"
#include "grid/GridFixture.h"
#include "support/HostileAction.h"

namespace velt::testing {
namespace commit_on_move_attack {

enum class TMove { VScrollBar, HScrollBar, Wheel, PageDown, CtrlHome, TabAtLast, DownAtLast, SetRow, SetCol };
enum class TAct { DeleteGrid, ReleaseForm, Sort };
enum class TWhere { AfterEdit, SetText };

const char* MoveName(TMove M) {
  static const char* const N[] = {"VScrollBar", "HScrollBar", "Wheel", "PageDown", "CtrlHome", "TabAtLast", "DownAtLast", "SetRow", "SetCol"};
  return N[static_cast<int>(M)];
}
const char* ActName(TAct A) {
  static const char* const N[] = {"DeleteGrid", "ReleaseForm", "Sort"};
  return N[static_cast<int>(A)];
}
const char* WhereName(TWhere W) {
  static const char* const N[] = {"AfterEdit", "SetText"};
  return N[static_cast<int>(W)];
}

class CommitOnMoveAttackTest : public GridFixture,
                               public ::testing::WithParamInterface<std::tuple<TMove, TAct, TWhere>> {
 protected:
  static constexpr int Rows = 60, Cols = 12;
  void SetUp() override {
    GridFixture::SetUp();
    Grid->SetBounds(0, 0, 400, 300);
    Show();
    Grid->SetRows(Rows), Grid->SetCols(Cols);
    // Column 0 sorts the rows the other way round: row r holds key Rows - r.
    for (int R = 0; R < Rows; ++R)
      for (int C = 0; C < Cols; ++C)
        Grid->Cells(R, C)->SetText(C == 0 ? plat::IntToStr(1000 + Rows - R) : plat::IntToStr(R * Cols + C));
    Option(vgoEditing, true);
    plat::HeadlessHost::RunUntilIdle();
    FormGone = std::make_shared<bool>(false);
    new TWatch(Form, FormGone);
  }
  void TearDown() override {
    if (EndWhereGone(*FormGone, Form, Grid)) return;
    GridFixture::TearDown();
  }
  void Strike() {
    ++Calls;
    switch (std::get<1>(GetParam())) {
      case TAct::DeleteGrid:
        DeleteOutright(Grid);
        break;
      case TAct::ReleaseForm:
        if (!*FormGone) Form->Release();
        break;
      case TAct::Sort:
        if (Grid) Grid->Sort(0, Calls % 2 == 1);
        break;
    }
  }
  void ScreenClick(plat::TPoint P) {
    plat::InjectMouse(plat::MouseAction::Down, P, 1);
    plat::InjectMouse(plat::MouseAction::Up, P, 1);
  }
  void Move(TMove M) {
    plat::TRect W;
    plat::GetWindowRect(Grid->GetHandle(), &W);
    switch (M) {
      case TMove::VScrollBar: ScreenClick(plat::TPoint(W.Right - 8, W.Bottom - 40)); break;
      case TMove::HScrollBar: ScreenClick(plat::TPoint(W.Right - 60, W.Bottom - 8)); break;
      case TMove::Wheel: plat::HeadlessHost::Wheel(Grid, 100, 100, -3); break;
      case TMove::PageDown: Key(plat::VK_NEXT); break;
      case TMove::CtrlHome: plat::HeadlessHost::KeyPress(plat::VK_HOME, plat::TShiftState{plat::ssCtrl}); break;
      case TMove::TabAtLast:
      case TMove::DownAtLast: Key(M == TMove::TabAtLast ? plat::VK_TAB : plat::VK_DOWN); break;
      // The program moves the current cell.
      case TMove::SetRow: Grid->SetRow(0); break;
      case TMove::SetCol: Grid->SetCol(0); break;
    }
  }
  std::shared_ptr<bool> FormGone;
  int Calls = 0;
};

TEST_P(CommitOnMoveAttackTest, TheMoveEndsWhereTheGridWentAndTheTypedTextStaysInItsRow) {
  const auto [Move_, Act, Where] = GetParam();
  // The cell typed into: the last one for Tab and Down, one in view else.
  const bool AtLast = Move_ == TMove::TabAtLast || Move_ == TMove::DownAtLast;
  const int R = AtLast ? Rows - 1 : 3, C = AtLast ? Cols - 1 : 2;
  Grid->SetRow(R), Grid->SetCol(C);
  plat::HeadlessHost::RunUntilIdle();
  const plat::UnicodeString Key0 = Grid->Cells(R, 0)->GetText();
  std::vector<std::vector<plat::UnicodeString>> Was(Rows);
  for (int I = 0; I < Rows; ++I)
    for (int J = 0; J < Cols; ++J) Was[I].push_back(Grid->Cells(I, J)->GetText());
  Type(u"typed");
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(Grid->GetEditorMode());
  switch (Where) {
    case TWhere::AfterEdit: Grid->OnAfterEdit = [this](plat::TObject*, int, int) { Strike(); }; break;
    case TWhere::SetText:
      Grid->OnSetText = [this](plat::TObject*, int, int, plat::UnicodeString&) { Strike(); };
      break;
  }
  Move(Move_);
  if (!*FormGone) plat::HeadlessHost::RunUntilIdle();
  if (*FormGone) Grid = nullptr;
  EXPECT_GT(Calls, 0) << "the commit's handler never ran";
  if (!Grid) return;
  Grid->OnAfterEdit = nullptr, Grid->OnSetText = nullptr, Grid->OnChange = nullptr;
  if (Grid->GetEditorMode()) Grid->HideEditor();
  // The typed text sits once, in the row whose key is the row typed into;
  // every other cell keeps its text wherever its row went.
  int Found = 0;
  for (int I = 0; I < Grid->GetRows(); ++I) {
    const plat::UnicodeString K = Grid->Cells(I, 0)->GetText();
    if (K.empty() && Move_ == TMove::DownAtLast) continue;  // the row Down appended
    int From = -1;
    for (int J = 0; J < Rows; ++J)
      if (Was[J][0] == K) From = J;
    ASSERT_GE(From, 0) << "row " << I << " holds an unknown key";
    for (int J = 1; J < Cols; ++J) {
      const plat::UnicodeString T = Grid->Cells(I, J)->GetText();
      if (T == u"typed") {
        ++Found;
        EXPECT_EQ(K, Key0) << "the text went to another row";
        EXPECT_EQ(J, C);
      } else {
        EXPECT_EQ(T, Was[From][J]) << "row " << I << " col " << J;
      }
    }
  }
  EXPECT_EQ(Found, 1);
  EXPECT_EQ(Grid->GetRows(), Rows + (Move_ == TMove::DownAtLast && Grid->GetRows() > Rows ? 1 : 0));
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<TMove, TAct, TWhere>>& I) {
  return std::string(MoveName(std::get<0>(I.param))) + "_" + ActName(std::get<1>(I.param)) + "_" +
         WhereName(std::get<2>(I.param));
}

INSTANTIATE_TEST_SUITE_P(EveryCall, CommitOnMoveAttackTest,
                         ::testing::Combine(::testing::Values(TMove::VScrollBar, TMove::HScrollBar, TMove::PageDown,
                                                              TMove::DownAtLast, TMove::SetRow, TMove::SetCol),
                                            ::testing::Values(TAct::DeleteGrid, TAct::ReleaseForm, TAct::Sort),
                                            ::testing::Values(TWhere::AfterEdit, TWhere::SetText)),
                         CaseName);

}  // namespace commit_on_move_attack
}  // namespace velt::testing
