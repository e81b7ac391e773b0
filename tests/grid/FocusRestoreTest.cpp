// The cell that loses the focus look is repainted at once when the focus
// moves by key; the owner-draw handler that paints it may free the grid,
// release its form or pump messages while that repaint runs.
#include <functional>

#include "grid/GridFixture.h"
#include "grid/GridPainter.h"
#include "platform/windows/WinApi.h"

using namespace velt;
using velt::testing::GridFixture;

namespace {

class FocusRestoreTest : public GridFixture {};

TEST_F(FocusRestoreTest, AHandlerOfTheOldCellsRepaintMayFreeTheGrid) {
  struct TCase {
    const char* Name;
    bool CellObject;  // the old cell has a cell object, else it is an empty position
    std::function<void()> Attack;
    bool Frees;
  };
  const TCase Cases[] = {
      {"the grid freed (cell object)", true, [this] { delete Grid; Grid = nullptr; }, true},
      {"the grid freed (empty position)", false, [this] { delete Grid; Grid = nullptr; }, true},
      {"the form freed", true, [this] { delete Form; Form = nullptr; Grid = nullptr; }, true},
      {"the form released, messages pumped", true,
       [this] {
         Form->Release();
         plat::Application->ProcessMessages();
         Form = nullptr;
         Grid = nullptr;
       },
       true},
      {"messages pumped", false, [] { plat::Application->ProcessMessages(); }, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    if (!Form) {
      Form = new plat::TForm(nullptr);
      Form->SetBounds(0, 0, 640, 480);
    }
    if (!Grid) {
      Grid = new TVeltGrid(Form);
      Grid->SetParent(Form);
    }
    Show();
    Resize(8, 6);
    if (Case.CellObject) Grid->Cells(2, 2)->SetText(u"old");
    Grid->SetFocus();
    ClickCell(2, 2);
    plat::HeadlessHost::RunUntilIdle();
    ASSERT_EQ(Grid->GetRow(), 2);
    ASSERT_EQ(Grid->GetCol(), 2);
    bool Armed = true, DuringRestore = false;
    TVeltGrid* Target = Grid;
    Grid->OnDrawCell = [&](plat::TObject*, int Row, int Col, plat::TCanvas*, const plat::TRect&, bool&) {
      if (!Armed || Row != 2 || Col != 2) return;
      Armed = false;
      DuringRestore = Target->Painter().RestoringFocus;
      Case.Attack();
    };
    Key(plat::VK_RIGHT);
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_FALSE(Armed) << "the old cell was repainted";
    EXPECT_TRUE(DuringRestore) << "by the focus look's restoring repaint";
    if (Case.Frees) {
      EXPECT_EQ(Grid, nullptr);
      continue;
    }
    // The grid went on: the focus stands on the next cell and the old one
    // keeps its place.
    ASSERT_NE(Grid, nullptr);
    Grid->OnDrawCell = nullptr;
    EXPECT_EQ(Grid->GetRow(), 2);
    EXPECT_EQ(Grid->GetCol(), 3);
    EXPECT_FALSE(Grid->Painter().RestoringFocus);
  }
}

}  // namespace
