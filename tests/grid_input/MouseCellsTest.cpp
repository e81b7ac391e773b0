// The mouse on the cells, scripted through the headless host and its clock:
// clicks with their cell events, drag selection and panning, Shift+click,
// border drags and double clicks, check boxes, radio items and hyperlinks,
// formula point mode, in-cell buttons, cancel mode in the middle of a press
// and handlers that move the focus or free the form.

#include <string>
#include <vector>

#include "grid/GridFixture.h"
#include "grid/edit/InplaceEditor.h"
#include "grid/input/HintPanel.h"
#include "platform/windows/ShellApi.h"
#include "platform/windows/WinApi.h"

using namespace velt;
using plat::TPoint;
using plat::TRect;
using plat::UnicodeString;
using velt::testing::GridFixture;

namespace {

class MouseCellsTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    plat::ClearShellExecuteCalls();
    Form->SetBounds(0, 0, 700, 520);
    Grid->SetBounds(0, 0, 600, 440);
    Show();
    Resize(8, 6);
  }
  void Option(TVeltGridOption O, bool On) {
    TVeltGridOptions Opts = Grid->GetOptions();
    if (On)
      Opts.Include(O);
    else
      Opts.Exclude(O);
    Grid->SetOptions(Opts);
  }
  TPoint Centre(int Row, int Col) {
    TRect R = CellRect(Row, Col);
    return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  }
  void Click(int Row, int Col, plat::TShiftState Shift = {}, plat::TMouseButton Button = plat::mbLeft) {
    TPoint P = Centre(Row, Col);
    plat::HeadlessHost::Click(Grid, P.X, P.Y, Button, Shift);
    plat::HeadlessHost::RunUntilIdle();
  }
  // Records the cell events in order.
  void Record() {
    Grid->OnLeaveCell = [this](plat::TObject*, int R, int C) { Log.push_back("leave " + At(R, C)); };
    Grid->OnBeforeEnterCell = [this](plat::TObject*, int R, int C, bool& Can) {
      Log.push_back("before " + At(R, C));
      Can = !(R == RefuseRow && C == RefuseCol);
    };
    Grid->OnAfterEnterCell = [this](plat::TObject*, int R, int C) { Log.push_back("after " + At(R, C)); };
    Grid->OnClick = [this](plat::TObject*) { Log.push_back("click"); };
  }
  static std::string At(int R, int C) { return std::to_string(R) + "," + std::to_string(C); }
  std::string Current() { return At(Grid->FRow, Grid->FCol); }
  TCellArea Area() { return Grid->GetSelectionArea(); }
  static std::string AreaText(const TCellArea& A) {
    return At(A.Row1, A.Col1) + "-" + At(A.Row2, A.Col2);
  }

  std::vector<std::string> Log;
  int RefuseRow = -2, RefuseCol = -2;
};

// ---- Clicks and their events ----

TEST_F(MouseCellsTest, AClickMovesTheCurrentCellWithItsEventsInOrder) {
  Click(1, 1);
  Record();
  Click(2, 3);
  EXPECT_EQ(Current(), "2,3");
  EXPECT_EQ(Log, (std::vector<std::string>{"leave 1,1", "before 2,3", "after 2,3", "click"}));
  EXPECT_EQ(plat::GetFocus(), Grid->GetHandle());
  EXPECT_EQ(Area().Row1, -1) << "a click leaves no area";
  EXPECT_EQ(Grid->GetState(), gsNormal);
  EXPECT_EQ(Grid->GetLinkDownPoint(), TPoint(-1, -1));
  EXPECT_FALSE(Grid->GetChangingCell());
  EXPECT_FALSE(Grid->GetMouseDowned());

  // A refusal keeps the old cell; a click on the current cell fires no
  // cell events.
  Log.clear();
  RefuseRow = 4;
  RefuseCol = 0;
  Click(4, 0);
  EXPECT_EQ(Current(), "2,3");
  EXPECT_EQ(Log, (std::vector<std::string>{"leave 2,3", "before 4,0", "click"}));
  Log.clear();
  Click(2, 3);
  EXPECT_EQ(Log, (std::vector<std::string>{"click"}));
}

TEST_F(MouseCellsTest, OnAScrolledGridAClickOverAFrozenRowPicksThatRow) {
  Grid->SetGridType(gtExcel);
  Resize(200, 4);
  Grid->SetFixRowCount(2);
  Grid->SetPosition(40 * 18, plat::SB_VERT);
  plat::SendMessage(Grid->GetHandle(), plat::WM_VSCROLL, 255, 0);
  ASSERT_GT(Grid->GetLeftTop().Row, 20);
  Click(1, 2);
  EXPECT_EQ(Current(), "1,2");
  Click(Grid->GetLeftTop().Row + 1, 2);
  EXPECT_EQ(Current(), At(Grid->GetLeftTop().Row + 1, 2));
}

TEST_F(MouseCellsTest, APressOnAMergedBlockSelectsItsOwnerAndRightClicksKeepOrClearTheSelection) {
  Grid->MergeCells(3, 2, 4, 3);
  Click(4, 3);
  EXPECT_EQ(Current(), "3,2");
  Grid->SelectCells(1, 1, 2, 2);
  ASSERT_EQ(AreaText(Area()), "1,1-2,2");
  Click(2, 1, {}, plat::mbRight);
  EXPECT_EQ(AreaText(Area()), "1,1-2,2") << "a right click inside keeps the area";
  Click(6, 5, {}, plat::mbRight);
  EXPECT_EQ(Area().Row1, -1) << "a right click outside clears it";
}

// ---- Drag selection, Shift+click and panning ----

TEST_F(MouseCellsTest, ADragPastTheBottomEdgeScrollsEvery60MsAndTheTintCoversExactlyTheArea) {
  Resize(60, 5);
  ASSERT_TRUE(Grid->GetOptions().Contains(vgoMultiSelect));
  const long long Plain = CellCentreColour(20, 4);
  TPoint P = Centre(1, 1);
  plat::HeadlessHost::MouseDown(Grid, P.X, P.Y);
  EXPECT_EQ(Current(), "1,1");
  EXPECT_EQ(Grid->GetState(), gsSelecting);
  const int Bottom = Grid->GetClientHeight();
  plat::HeadlessHost::MouseMove(Grid, P.X, Bottom + 10);
  int LastV = Grid->Position(plat::SB_VERT), LastRow = -1;
  for (int Tick = 0; Tick < 4; ++Tick) {
    Advance(60);
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_GT(Grid->Position(plat::SB_VERT), LastV) << "tick " << Tick;
    EXPECT_GT(Area().Row2, LastRow) << "tick " << Tick;
    LastV = Grid->Position(plat::SB_VERT);
    LastRow = Area().Row2;
    // The pointer moves on a little, so that the grid does not see it rest.
    plat::HeadlessHost::MouseMove(Grid, P.X, Bottom + 14 + 4 * Tick);
  }
  EXPECT_EQ(Area().Row1, 1);
  EXPECT_EQ(Area().Col1, 1);
  EXPECT_EQ(Area().Col2, 1);
  plat::HeadlessHost::MouseUp(Grid, P.X, Bottom + 30);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Grid->GetState(), gsSelection);
  const TCellArea A = Area();
  EXPECT_GE(A.Row2, 5);
  // The release stops the timer: time passing grows nothing.
  Advance(300);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(AreaText(Area()), AreaText(A));
  // The tint covers exactly the area: inside tinted, around it plain.
  Grid->SetPosition(0, plat::SB_VERT);
  plat::SendMessage(Grid->GetHandle(), plat::WM_VSCROLL, 255, 0);
  plat::HeadlessHost::RunUntilIdle();
  const long long Tint = CellCentreColour(2, 1);
  EXPECT_NE(Tint, Plain);
  EXPECT_EQ(CellCentreColour(A.Row1 + 1, 1), Tint);
  EXPECT_EQ(CellCentreColour(2, 0), Plain);
  EXPECT_EQ(CellCentreColour(2, 2), Plain);
  EXPECT_EQ(CellCentreColour(0, 1), Plain);
}

TEST_F(MouseCellsTest, ADragGrowsOverMergedBlocksAndAReleaseOnTheAnchorLeavesNoArea) {
  Grid->MergeCells(2, 2, 3, 3);
  TPoint From = Centre(1, 1), Over = Centre(2, 2);
  plat::HeadlessHost::MouseDown(Grid, From.X, From.Y);
  plat::HeadlessHost::MouseMove(Grid, Over.X, Over.Y);
  Advance(60);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(AreaText(Area()), "1,1-3,3") << "the whole block joins";
  // Back on the anchor and released there: no area.
  plat::HeadlessHost::MouseMove(Grid, From.X, From.Y + 4);
  Advance(60);
  plat::HeadlessHost::MouseUp(Grid, From.X, From.Y + 4);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Area().Row1, -1);
  EXPECT_EQ(Grid->GetState(), gsNormal);
}

TEST_F(MouseCellsTest, ShiftClickSelectsFromTheCurrentCellRowsFirst) {
  Click(1, 1);
  Click(5, 3, {plat::ssShift});
  EXPECT_EQ(AreaText(Area()), "1,1-5,3");
  EXPECT_EQ(Current(), "1,1");
  // A tall, narrow area: rows and columns are not swapped.
  Click(1, 1);
  Click(6, 1, {plat::ssShift});
  EXPECT_EQ(AreaText(Area()), "1,1-6,1");
  // Without vgoMultiSelect Shift+click is a plain click.
  Option(vgoMultiSelect, false);
  Click(3, 4, {plat::ssShift});
  EXPECT_EQ(Area().Row1, -1);
  EXPECT_EQ(Current(), "3,4");
}

TEST_F(MouseCellsTest, WithoutMultiSelectADragPansTheViewByTheDistanceDragged) {
  Grid->SetGridType(gtExcel);
  Resize(300, 40);
  Option(vgoMultiSelect, false);
  TPoint From = Centre(10, 5);
  plat::HeadlessHost::MouseDown(Grid, From.X, From.Y);
  plat::HeadlessHost::MouseMove(Grid, From.X - 70, From.Y - 50);
  EXPECT_GE(Grid->Position(plat::SB_VERT), 50 - 18);
  EXPECT_LE(Grid->Position(plat::SB_VERT), 50 + 18) << "snapped to a row start";
  EXPECT_GE(Grid->Position(plat::SB_HORZ), 70 - 60);
  EXPECT_LE(Grid->Position(plat::SB_HORZ), 70 + 60) << "snapped to a column start";
  plat::HeadlessHost::MouseMove(Grid, From.X, From.Y);
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 0) << "back where it began";
  EXPECT_EQ(Grid->Position(plat::SB_HORZ), 0);
  plat::HeadlessHost::MouseUp(Grid, From.X, From.Y);
  EXPECT_EQ(Area().Row1, -1);
}

}  // namespace
