/*
 * Checks how the current cell of a grid moves: searches for the next cell to enter, direct moves
 * by row and column, the last Tab position, the wheel, and the loss of the window focus. The
 * handlers that Record installs append text to Log, and comparing that text shows which events
 * fired and in what order. The same handlers can refuse a cell, which lets the tests observe a
 * move that is turned down.
 */
#include <string>
#include <vector>

#include "grid/GridFixture.h"
#include "grid/input/GridPointer.h"
#include "platform/windows/WinApi.h"

using namespace velt;
using velt::testing::GridFixture;

// Shows a grid of 6 rows and 5 columns, so positions run from 0,0 to 5,4; the literals in the
// tests depend on that size.
class NavigationTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Grid->SetBounds(0, 0, 600, 440);
    Show();
    Resize(6, 5);
  }
  // Records the cell events in order.
  void Record() {
    Grid->OnLeaveCell = [this](plat::TObject*, int R, int C) { Log.push_back("leave " + At(R, C)); };
    Grid->OnBeforeEnterCell = [this](plat::TObject*, int R, int C, bool& Can) {
      Log.push_back("before " + At(R, C));
      // A cell is refused when it matches RefuseRow and RefuseCol together, or when RefuseAll is
      // set. The request is logged first, so a refused cell still appears as "before".
      Can = !(R == RefuseRow && C == RefuseCol) && !RefuseAll;
    };
    Grid->OnAfterEnterCell = [this](plat::TObject*, int R, int C) { Log.push_back("after " + At(R, C)); };
  }
  static std::string At(int R, int C) { return std::to_string(R) + "," + std::to_string(C); }
  // Row and column are set one after the other, so the move may pass through a cell in between;
  // clearing Log afterwards drops those events.
  void Focus(int R, int C) {
    Grid->SetRow(R);
    Grid->SetCol(C);
    Log.clear();
  }
  std::pair<int, int> Current() { return {Grid->ViewState().Row(), Grid->ViewState().Col()}; }
  // Runs a direction search from (R, C); "" when it finds nothing.
  enum Direction { L, R, U, D };
  // Row and Col are local copies that the Find methods overwrite with the cell they reach, so the
  // answer is read back from them.
  std::string Search(Direction Dir, int Row, int Col) {
    bool Found = false;
    switch (Dir) {
      case L: Found = Grid->FindLeftEnterCell(Row, Col); break;
      case R: Found = Grid->FindRightEnterCell(Row, Col); break;
      case U: Found = Grid->FindTopEnterCell(Row, Col); break;
      case D: Found = Grid->FindBottomEnterCell(Row, Col); break;
    }
    return Found ? At(Row, Col) : "";
  }

  std::vector<std::string> Log;
  // -2 is no cell address, so nothing is refused until a test sets these.
  int RefuseRow = -2, RefuseCol = -2;
  bool RefuseAll = false;
};

// Right from 1,4 leaves the last column and wraps to 2,0; up from 0,3 wraps to the bottom of the
// column before, 5,2. The first and last cells have nowhere to wrap to, and starts outside the
// grid, such as -1,0 or 0,5, find nothing in either mode.
TEST_F(NavigationTest, DirectionSearchesWrapOnlyUnderAutoNextRowCol) {
  Option(vgoAutoNextRowCol, true);
  struct {
    Direction Find;
    int Row, Col;
    const char* Wrapped;
    const char* Plain;
  } Cases[] = {
      {R, 1, 1, "1,2", "1,2"}, {R, 1, 4, "2,0", ""}, {R, 5, 4, "", ""},  {L, 2, 0, "1,4", ""},
      {L, 0, 0, "", ""},       {U, 2, 3, "1,3", "1,3"}, {U, 0, 3, "5,2", ""}, {U, 0, 0, "", ""},
      {D, 5, 1, "0,2", ""},    {D, 5, 4, "", ""},    {R, -1, 0, "", ""},  {D, 0, 5, "", ""},
  };
  for (const auto& K : Cases) EXPECT_EQ(Search(K.Find, K.Row, K.Col), K.Wrapped) << K.Row << "," << K.Col;
  Option(vgoAutoNextRowCol, false);
  for (const auto& K : Cases) EXPECT_EQ(Search(K.Find, K.Row, K.Col), K.Plain) << K.Row << "," << K.Col;
}

TEST_F(NavigationTest, SearchesPassOverHiddenFixedAndTheirOwnMergedArea) {
  Option(vgoAutoNextRowCol, false);
  Grid->SetColWidth(2, 0);
  EXPECT_EQ(Search(R, 0, 1), "0,3") << "a zero-width column is passed over";
  EXPECT_EQ(Search(L, 0, 3), "0,1");
  Grid->SetColWidth(2, 60);
  // Covers columns 1 to 3 of row 1, owned by 1,1. Going right skips the rest of the area, but
  // coming back from 1,4 lands on the covered 1,3 and not on the owner.
  Grid->MergeCells(1, 1, 1, 3);
  EXPECT_EQ(Search(R, 1, 1), "1,4") << "one step leaves a three-column area";
  EXPECT_EQ(Search(R, 1, 0), "1,1");
  EXPECT_EQ(Search(L, 1, 4), "1,3") << "a covered position may take the focus";
  Grid->Cells(0, 2)->SetFixCell(true);
  EXPECT_EQ(Search(R, 0, 1), "0,3") << "a fixed cell is passed over";
  // Going down from 2,1 meets the covered 3,1 and 4,1, both fixed through their owner 3,0, and so
  // ends on 5,1.
  Grid->MergeCells(3, 0, 4, 1);
  Grid->Cells(3, 0)->SetFixCell(true);
  EXPECT_EQ(Search(D, 2, 1), "5,1") << "the fixed owner fixes its area";
  // Installed this late so that the searches above run without a handler. 0,2 is still fixed,
  // hence the step from 0,1 to 0,4.
  Record();
  RefuseRow = 0;
  RefuseCol = 3;
  EXPECT_EQ(Search(R, 0, 1), "0,4") << "a refused cell is passed over";
}

TEST_F(NavigationTest, TheLastTabPosition) {
  EXPECT_TRUE(Grid->IsLastTabCell(5, 4));
  EXPECT_FALSE(Grid->IsLastTabCell(5, 3));
  EXPECT_FALSE(Grid->IsLastTabCell(4, 4));
  EXPECT_FALSE(Grid->IsLastTabCell(-1, 4));
  EXPECT_FALSE(Grid->IsLastTabCell(6, 4));
  Grid->MergeCells(4, 3, 5, 4);
  EXPECT_TRUE(Grid->IsLastTabCell(4, 3)) << "a bottom-right area counts by its last row";
  EXPECT_TRUE(Grid->IsLastTabCell(5, 3)) << "a covered position stands for its owner";
  Grid->Cells(4, 3)->SetTabNextRow(0);
  Grid->Cells(4, 3)->SetTabNextCol(0);
  EXPECT_FALSE(Grid->IsLastTabCell(4, 3)) << "a cell with its own Tab target";
  // With rows 4 and 5 and columns 3 and 4 hidden, 3,2 is the bottom-right cell still shown and
  // takes over the role of 5,4.
  for (int R : {4, 5}) Grid->SetRowVisible(R, false);
  Grid->SetColVisible(3, false);
  Grid->SetColVisible(4, false);
  EXPECT_TRUE(Grid->IsLastTabCell(3, 2)) << "only hidden rows below and columns right";
  EXPECT_FALSE(Grid->IsLastTabCell(3, 1));
  EXPECT_FALSE(Grid->IsLastTabCell(2, 2));
}

TEST_F(NavigationTest, SettersFireTheEventsInOrderAndMayBeRefused) {
  Record();
  Grid->SetRow(2);
  EXPECT_EQ(Log, std::vector<std::string>{}) << "no column yet: no cell to enter";
  Grid->SetCol(1);
  EXPECT_EQ(Log, (std::vector<std::string>{"before 2,1", "after 2,1"}));
  EXPECT_EQ(Grid->GetRow(), 2);
  EXPECT_EQ(Grid->GetCol(), 1);
  Log.clear();
  Grid->SetRow(4);
  EXPECT_EQ(Log, (std::vector<std::string>{"leave 2,1", "before 4,1", "after 4,1"}));
  Log.clear();
  // Row 4 is already current, 6 and column 5 are one past the end, and -1 is the lowest value with
  // a meaning, so none of these calls may fire an event.
  Grid->SetRow(4);
  Grid->SetRow(6);
  Grid->SetRow(-2);
  Grid->SetRow(-7);
  Grid->SetCol(5);
  Grid->SetCol(-3);
  EXPECT_TRUE(Log.empty()) << "the same row, past the end and below -1 do nothing";
  EXPECT_EQ(Current(), std::make_pair(4, 1));
  RefuseRow = 1;
  RefuseCol = 1;
  Grid->ShowEditor();
  ASSERT_TRUE(Grid->GetEditorMode());
  // Leave fires before the new cell is asked for, so a refused move logs "leave" without a
  // matching "after", and the editor is closed although the position stays.
  Grid->SetRow(1);
  EXPECT_EQ(Log, (std::vector<std::string>{"leave 4,1", "before 1,1"}));
  EXPECT_EQ(Current(), std::make_pair(4, 1)) << "refused";
  EXPECT_FALSE(Grid->GetEditorMode()) << "the editor was closed first";
  Log.clear();
  Grid->SetCol(3);
  EXPECT_EQ(Log, (std::vector<std::string>{"leave 4,1", "before 4,3", "after 4,3"}));
  Grid->SetRow(-1);
  EXPECT_EQ(Current(), std::make_pair(-1, -1)) << "-1 clears the current cell";
  EXPECT_EQ(Grid->GetRow(), -1);
}

TEST_F(NavigationTest, SetRowClearsTheSelection) {
  Focus(1, 1);
  Grid->SelectCells(1, 1, 3, 3);
  Grid->SetRow(5);
  EXPECT_EQ(Grid->GetSelectionArea().Row1, -1);
  EXPECT_EQ(Grid->Pointer().State, gsNormal);
}

TEST_F(NavigationTest, SetFocusCellAndSelectNext) {
  Focus(0, 0);
  Record();
  Grid->SetFocusCell(3, 2);
  EXPECT_EQ(Log, (std::vector<std::string>{"leave 0,0", "before 3,2", "after 3,2"}));
  EXPECT_EQ(Grid->GetRow(), 3);
  EXPECT_EQ(Grid->GetCol(), 2);
  Log.clear();
  Grid->SetFocusCell(9, 9);
  EXPECT_TRUE(Log.empty());
  Grid->SelectNext();
  EXPECT_EQ(Log, (std::vector<std::string>{"before 3,3", "leave 3,2", "before 3,3", "after 3,3"}))
      << "the search asks the candidate, then the move asks again";
  Option(vgoAutoNextRowCol, true);
  Grid->SetFocusCell(3, 4);
  Grid->SelectNext();
  EXPECT_EQ(Current(), std::make_pair(4, 0)) << "wrapped to the next row";
  Log.clear();
  // The search finds no cell that accepts, so no move begins; that is why not even "leave" is
  // logged, unlike a refused SetRow.
  RefuseAll = true;
  Grid->SelectNext();
  EXPECT_EQ(Current(), std::make_pair(4, 0));
  for (const auto& E : Log) EXPECT_EQ(E.rfind("before", 0), 0u) << "neither leave nor after: " << E;
  RefuseAll = false;
  Grid->SetFocusCell(5, 4);
  Log.clear();
  Grid->SelectNext();
  EXPECT_EQ(Current(), std::make_pair(5, 4)) << "the last cell stays";
  EXPECT_TRUE(Log.empty());
}

TEST_F(NavigationTest, AMoveOntoAHiddenRowSlidesToTheNextShownOne) {
  // The area covers rows 2 and 3, so hiding row 2 still leaves its lower half in view.
  Grid->MergeCells(2, 0, 3, 1);
  Grid->SetRowVisible(2, false);
  Focus(0, 0);
  Grid->SetRow(2);
  EXPECT_EQ(Current(), std::make_pair(2, 0)) << "the area still shows below: its owner keeps the focus";
  Focus(0, 3);
  Grid->SetRow(2);
  EXPECT_EQ(Current(), std::make_pair(2, 3)) << "a plain cell of a hidden row cannot take the focus: no slide";
}

TEST_F(NavigationTest, TheWheelScrollsRowsOrColumnsUnlessTheEditorIsOpen) {
  // Large enough to overflow the window both ways, so each scroll bar has somewhere to go.
  Resize(200, 40);
  Grid->SetFocus();
  plat::TRect Client = Grid->GetClientRect();
  plat::HeadlessHost::Wheel(Grid, Client.Right / 2, Client.Bottom / 2, -1);
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 18) << "one row down";
  EXPECT_EQ(Grid->Position(plat::SB_HORZ), 0);
  plat::HeadlessHost::Wheel(Grid, Client.Right / 2, Client.Bottom / 2, 1);
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 0);
  // Over the horizontal scroll bar (below the client area).
  plat::HeadlessHost::Wheel(Grid, Client.Right / 2, Client.Bottom + 5, -1);
  EXPECT_EQ(Grid->Position(plat::SB_HORZ), 60) << "one column right";
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 0);
  Focus(0, 1);
  Grid->ShowEditor();
  ASSERT_TRUE(Grid->GetEditorMode());
  plat::HeadlessHost::Wheel(Grid, Client.Right / 2, Client.Bottom / 2, -1);
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 0) << "the open editor keeps the wheel";
  Grid->HideEditor();
  ASSERT_FALSE(Grid->GetEditorMode());
  bool Asked = false;
  // Setting Handled stops the grid's own scrolling; Asked proves that the handler ran, since an
  // unchanged position alone would not.
  Grid->OnMouseWheelDown = [&](plat::TObject*, plat::TShiftState, plat::TPoint, bool& Handled) {
    Asked = true;
    Handled = true;
  };
  plat::HeadlessHost::Wheel(Grid, Client.Right / 2, Client.Bottom / 2, -1);
  EXPECT_TRUE(Asked);
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 0) << "handled by the application";
}

TEST_F(NavigationTest, LosingTheFocusCommitsTheEditor) {
  Focus(1, 1);
  Grid->SetFocus();
  Grid->ShowEditor();
  ASSERT_TRUE(Grid->GetEditorMode());
  // A second grid on the same form gives the window focus somewhere else to go.
  TVeltGrid Other(Form);
  Other.SetParent(Form);
  Other.SetFocus();
  EXPECT_FALSE(Grid->GetEditorMode());
  Grid->SetFocus();
  EXPECT_EQ(plat::GetFocus(), Grid->GetHandle());
}
