// Every way the focus moves repaints the cell that loses the focus look;
// the paint handlers raised by that repaint may free the grid, release its
// form, pump messages or throw, and the move that started it must touch
// nothing freed and leave a grid that goes on working.
#include <functional>
#include <stdexcept>
#include <string>

#include "grid/GridFixture.h"
#include "grid/GridPainter.h"
#include "platform/windows/WinApi.h"

using namespace velt;
using velt::testing::GridFixture;

namespace {

class FocusRestorePathsTest : public GridFixture {
 protected:
  void Fresh() {
    if (!Form) {
      Form = new plat::TForm(nullptr);
      Form->SetBounds(0, 0, 640, 480);
    }
    if (!Grid) {
      Grid = new TVeltGrid(Form);
      Grid->SetParent(Form);
    }
    Grid->SetBounds(0, 0, 600, 420);  // every cell shows, no scroll bars
    Show();
    Resize(8, 6);
    Grid->Cells(2, 2)->SetText(u"old");
    Grid->SetFocus();
    ClickCell(2, 2);
    plat::HeadlessHost::RunUntilIdle();
  }
};

struct TMove {
  const char* Name;
  std::function<void()> Go;
  int Row, Col;  // where the focus stands after it; -1: not checked
};

struct TAttack {
  const char* Name;
  enum { Frees, Pumps, Throws } Kind;
  bool EveryCall;
};

TEST_F(FocusRestorePathsTest, EveryMoveSurvivesWhatTheOldCellsRepaintDoes) {
  const TMove Moves[] = {
      {"right arrow", [this] { Key(plat::VK_RIGHT); }, 2, 3},
      {"down arrow", [this] { Key(plat::VK_DOWN); }, 3, 2},
      {"tab", [this] { Key(plat::VK_TAB); }, -1, -1},
      {"enter", [this] { Key(plat::VK_RETURN); }, -1, -1},
      {"click", [this] { ClickCell(4, 4); }, 4, 4},
      {"SetCol", [this] { Grid->SetCol(4); }, 2, 4},
      {"SetRow", [this] { Grid->SetRow(5); }, 5, 2},
      {"SetFocusCell", [this] { Grid->SetFocusCell(5, 5); }, 5, 5},
      {"row height", [this] { Grid->SetRowHeight(2, 40); }, 2, 2},
      {"RefreshCell", [this] { Grid->RefreshCell(2, 2); }, 2, 2},
  };
  const TAttack Attacks[] = {
      {"nothing", TAttack::Pumps, false},
      {"the grid freed", TAttack::Frees, false},
      {"the form released, messages pumped", TAttack::Frees, false},
      {"messages pumped once", TAttack::Pumps, false},
      {"messages pumped on every call", TAttack::Pumps, true},
      {"a throw once", TAttack::Throws, false},
  };
  for (const TMove& Move : Moves)
    for (const TAttack& Attack : Attacks) {
      SCOPED_TRACE(std::string(Move.Name) + ", " + Attack.Name);
      Fresh();
      ASSERT_EQ(Grid->GetRow(), 2);
      ASSERT_EQ(Grid->GetCol(), 2);
      bool Armed = true, Fired = false;
      TVeltGrid* Target = Grid;
      auto Hit = [&, Target] {
        if (!Armed || !Target->Painter().RestoringFocus) return;
        Armed = Attack.EveryCall;
        Fired = true;
        if (std::string(Attack.Name) == "nothing") return;
        switch (Attack.Kind) {
          case TAttack::Frees:
            if (std::string(Attack.Name) == "the grid freed") {
              delete Grid;
            } else {
              Form->Release();
              plat::Application->ProcessMessages();
              Form = nullptr;
            }
            Grid = nullptr;
            break;
          case TAttack::Pumps: plat::Application->ProcessMessages(); break;
          case TAttack::Throws: throw std::runtime_error("handler failed");
        }
      };
      Grid->OnDrawCell = [&, Hit](plat::TObject*, int, int, plat::TCanvas*, const plat::TRect&, bool&) { Hit(); };
      try {
        Move.Go();
        plat::HeadlessHost::RunUntilIdle();
      } catch (const std::runtime_error&) {
        EXPECT_EQ(Attack.Kind, TAttack::Throws);
      }
      if (Fired && Attack.Kind == TAttack::Frees) {
        EXPECT_EQ(Grid, nullptr);
        continue;
      }
      ASSERT_NE(Grid, nullptr);
      Grid->OnDrawCell = nullptr;
      plat::HeadlessHost::RunUntilIdle();
      // The grid goes on: no restoring left running, the current row one of
      // the grid's, the old cell's text kept, and a further move works.
      EXPECT_FALSE(Grid->Painter().RestoringFocus);
      EXPECT_GE(Grid->GetRow(), 0);
      EXPECT_LT(Grid->GetRow(), 8);
      if (Attack.Kind != TAttack::Throws && Move.Row >= 0) {
        EXPECT_EQ(Grid->GetRow(), Move.Row);
        EXPECT_EQ(Grid->GetCol(), Move.Col);
      }
      EXPECT_EQ(Grid->Cells(2, 2)->GetText(), u"old");
      const int Col = Grid->GetCol();  // shown by the move
      Advance(1000);
      ClickCell(6, Col);
      plat::HeadlessHost::RunUntilIdle();
      EXPECT_EQ(Grid->GetRow(), 6);
      EXPECT_EQ(Grid->GetCol(), Col);
    }
}

}  // namespace

namespace {

// A handler of the old cell's repaint that pumps messages lets keys typed
// meanwhile run inside the move: they land in the cell the move went to, in
// the order typed, and the old cell keeps its text.
TEST_F(FocusRestorePathsTest, KeysTypedWhileTheRepaintPumpsLandInTheNewCell) {
  const struct {
    const char* Name;
    plat::WORD Vk;
    int Row, Col;
  } Cases[] = {{"right arrow", plat::VK_RIGHT, 2, 3}, {"down arrow", plat::VK_DOWN, 3, 2}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Fresh();
    Option(vgoEditing, true);
    bool Armed = true;
    TVeltGrid* Target = Grid;
    Grid->OnDrawCell = [&, Target](plat::TObject*, int, int, plat::TCanvas*, const plat::TRect&, bool&) {
      if (!Armed || !Target->Painter().RestoringFocus) return;
      Armed = false;
      Type(u"xyz");  // typed while the handler pumps
    };
    Key(Case.Vk);
    EXPECT_FALSE(Armed) << "the old cell was repainted";
    Grid->OnDrawCell = nullptr;
    Key(plat::VK_RETURN);
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Grid->Cells(Case.Row, Case.Col)->GetText(), u"xyz");
    EXPECT_EQ(Grid->Cells(2, 2)->GetText(), u"old");
    Grid->Cells(Case.Row, Case.Col)->SetText(u"");
  }
}

}  // namespace
