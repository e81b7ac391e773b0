// The cursor the grid chooses under the pointer, and the cell hints in its
// balloon window.

#include "controls/ZodiHint.h"
#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "grid/input/GridPointer.h"

using namespace velt;
using plat::TPoint;
using plat::TRect;
using velt::testing::GridFixture;

namespace {

class CellHintsTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Grid->SetBounds(0, 0, 600, 400);
    Show();
    Resize(6, 5);
    // No timed hide: a shown balloon stays until it is cancelled.
    SavedPause = plat::Application->GetHintHidePause();
    plat::Application->SetHintHidePause(0);
  }
  void TearDown() override {
    plat::Application->SetHintHidePause(SavedPause);
    GridFixture::TearDown();
  }
  int SavedPause = 0;
  // Moves the pointer to a client point of the grid and says which of the
  // cursors it now shows.
  plat::TCursor CursorAt(int X, int Y) {
    plat::HeadlessHost::MouseMove(Grid, X, Y);
    plat::HCURSOR H = plat::GetCursor();
    for (plat::TCursor C : {plat::crHSplit, plat::crVSplit, plat::crHandPoint, plat::crCross, plat::crIBeam})
      if (H == plat::Screen->GetCursors(C)) return C;
    return plat::crDefault;
  }
  bool HintShowing() {
    TZodiHint* Hint = Grid->GetVeltHint();
    return Hint->HandleAllocated() && plat::IsWindowVisible(Hint->GetHandle());
  }
};

TEST_F(CellHintsTest, BordersShowSplitCursorsAndHyperlinksTheHand) {
  Option(vgoColSizing, true);
  Option(vgoRowSizing, true);
  Grid->Cells(0, 1)->SetCellType(ctHyperLink);
  Grid->Cells(3, 3)->SetCursor(plat::crIBeam);
  TRect R = CellRect(0, 1);
  EXPECT_EQ(CursorAt((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2), plat::crHandPoint);
  EXPECT_EQ(CursorAt(R.Right, (R.Top + R.Bottom) / 2), plat::crHSplit) << "a border wins over a hyperlink";
  TRect R0 = CellRect(1, 0);
  EXPECT_EQ(CursorAt((R0.Left + R0.Right) / 2, R0.Bottom), plat::crVSplit);
  TRect R3 = CellRect(3, 3);
  EXPECT_EQ(CursorAt(R3.Left + 10, R3.Top + 5), plat::crIBeam) << "a cell's own cursor";
  // A hyperlink column shows the hand on positions without cell objects.
  Grid->Columns(4)->SetCellType(ctHyperLink);
  TRect R4 = CellRect(4, 4);
  EXPECT_EQ(CursorAt(R4.Left + 10, R4.Top + 5), plat::crHandPoint);
  EXPECT_EQ(Grid->PeekCell(4, 4), nullptr) << "hovering creates no cell object";
  // OnSetCursor has the last word.
  Grid->OnSetCursor = [](plat::TObject*, int Row, int Col, const TRect&, int, int, plat::TCursor& C) {
    if (Row == 4 && Col == 4) C = plat::crCross;
  };
  EXPECT_EQ(CursorAt(R4.Left + 12, R4.Top + 5), plat::crCross);
  // Without the sizing options a border is just a cell.
  Option(vgoColSizing, false);
  EXPECT_EQ(CursorAt(R.Right - 1, (R.Top + R.Bottom) / 2), plat::crHandPoint);
}

TEST_F(CellHintsTest, WhileSizingTheSplitCursorStays) {
  Grid->Pointer().BeginSizing(true, 1, TPoint(CellRect(0, 1).Right, 10));
  TRect R = CellRect(3, 3);
  Grid->Cells(3, 3)->SetCellType(ctHyperLink);
  EXPECT_EQ(CursorAt(R.Left + 10, R.Top + 5), plat::crHSplit);
  Grid->Pointer().FinishSizing(CellRect(0, 1).Right, 10);
}

TEST_F(CellHintsTest, WithHintSymbolsTheBalloonShowsOnlyOnTheCorner) {
  Option(vgoShowHintSymbol, true);
  Option(vgoQuickShowHint, false);
  Grid->SetShowHint(true);
  Grid->Cells(2, 2)->SetHint(u"单元格提示");
  TRect R = CellRect(2, 2);
  CursorAt((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  EXPECT_FALSE(HintShowing());
  EXPECT_EQ(Grid->Pointer().HintCell().Row, -1);
  CursorAt(R.Right - 3, R.Top + 3);
  EXPECT_TRUE(HintShowing());
  EXPECT_EQ(Grid->Pointer().HintCell().Row, 2);
  EXPECT_EQ(Grid->Pointer().HintCell().Col, 2);
  EXPECT_NE(Grid->GetVeltHint()->GetCaption().find(u"单元格提示"), plat::UnicodeString::npos);
  // Leaving the symbol within the cell cancels it.
  CursorAt(R.Left + 3, R.Bottom - 3);
  EXPECT_FALSE(HintShowing());
  EXPECT_EQ(Grid->Pointer().HintCell().Row, -1);
  // With quick hints the whole cell shows it.
  Option(vgoQuickShowHint, true);
  CursorAt(R.Left + 4, R.Bottom - 4);
  EXPECT_TRUE(HintShowing());
  // Another cell cancels it; a cell without a hint shows none.
  CursorAt(CellRect(4, 0).Left + 5, CellRect(4, 0).Top + 5);
  EXPECT_FALSE(HintShowing());
}

TEST_F(CellHintsTest, OnGetCellDataMayGiveTheHintAndTheCursor) {
  Option(vgoShowHintSymbol, false);
  Grid->OnGetCellData = [](plat::TObject*, int Row, int Col, TCellData* D) {
    if (Row == 1 && Col == 3) {
      D->SetHint(u"来自事件");
      D->SetCursor(plat::crCross);
    }
  };
  TRect R = CellRect(1, 3);
  EXPECT_EQ(CursorAt(R.Left + 8, R.Top + 5), plat::crCross);
  EXPECT_TRUE(HintShowing());
  EXPECT_NE(Grid->GetVeltHint()->GetCaption().find(u"来自事件"), plat::UnicodeString::npos);
  EXPECT_EQ(Grid->PeekCell(1, 3), nullptr);
}

TEST_F(CellHintsTest, TheFrameworkHintNeverShowsOverTheGrid) {
  Grid->SetHint(u"grid hint");
  Grid->SetShowHint(true);
  EXPECT_EQ(Grid->Perform(plat::CM_HINTSHOW, 0, 0), 1);
  // Far outside the cells there is no cell and no hint.
  CursorAt(590, 390);
  EXPECT_FALSE(HintShowing());
}

}  // namespace
