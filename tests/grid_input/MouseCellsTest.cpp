// The mouse on the cells, scripted through the headless host and its clock:
// clicks with their cell events, drag selection and panning, Shift+click,
// border drags and double clicks, check boxes, radio items and hyperlinks,
// formula point mode, in-cell buttons, cancel mode in the middle of a press
// and handlers that move the focus or free the form.

#include <string>
#include <vector>

#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "grid/edit/CellPopups.h"
#include "grid/edit/EditSession.h"
#include "grid/edit/InplaceEditor.h"
#include "grid/edit/InplaceMemo.h"
#include "grid/edit/PopupListbox.h"
#include "grid/edit/PopupMonthCalendar.h"
#include "grid/input/GridNavigation.h"
#include "grid/input/GridPointer.h"
#include "grid/input/HintPanel.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/ShellApi.h"
#include "platform/windows/WinApi.h"

using namespace velt;
using plat::TPoint;
using plat::TRect;
using plat::UnicodeString;
using velt::testing::GridFixture;

namespace {

// The tests write cells as "row,col" text and areas as "row,col-row,col", so one string comparison
// covers a whole position and a failure prints readably. Log and the refusal pair are the state
// shared with the handlers that Record installs. A test that wants event order must call Record
// first and clear Log between steps.
class MouseCellsTest : public GridFixture {
 protected:
  // The grid is 600 by 440 inside a 700 by 520 form, which leaves a strip on the right where some
  // tests put an edit box at x = 610. The recorded shell calls are cleared because the hyperlink
  // test counts them from zero. Eight rows by six columns make 7,5 the last cell.
  void SetUp() override {
    GridFixture::SetUp();
    plat::ClearShellExecuteCalls();
    Form->SetBounds(0, 0, 700, 520);
    Grid->SetBounds(0, 0, 600, 440);
    Show();
    Resize(8, 6);
  }
  // Takes the cell's centre at the moment of the call, so it follows earlier scrolling and
  // resizing, and runs the host until idle so that work posted by the click is done before the
  // caller checks anything. Tests that need the state between press and release send MouseDown and
  // MouseUp themselves.
  void Click(int Row, int Col, plat::TShiftState Shift = {}, plat::TMouseButton Button = plat::mbLeft) {
    TPoint P = Centre(Row, Col);
    plat::HeadlessHost::Click(Grid, P.X, P.Y, Button, Shift);
    plat::HeadlessHost::RunUntilIdle();
  }
  // Records the cell events in order.
  void Record() {
    // The handlers append to Log from the moment Record is called, so clicks made before it leave
    // no entries.
    Grid->OnLeaveCell = [this](plat::TObject*, int R, int C) { Log.push_back("leave " + At(R, C)); };
    Grid->OnBeforeEnterCell = [this](plat::TObject*, int R, int C, bool& Can) {
      Log.push_back("before " + At(R, C));
      // The entry is logged before the answer is given, so a refused cell still shows a "before"
      // line but no "after" line. The refusal fields are read at each event, which lets a test
      // change them after Record.
      Can = !(R == RefuseRow && C == RefuseCol);
    };
    Grid->OnAfterEnterCell = [this](plat::TObject*, int R, int C) { Log.push_back("after " + At(R, C)); };
    Grid->OnClick = [this](plat::TObject*) { Log.push_back("click"); };
  }
  static std::string At(int R, int C) { return std::to_string(R) + "," + std::to_string(C); }
  // Hovers at a client point: whether the cursor shown is C.
  bool CursorIs(const TPoint& P, plat::TCursor C) {
    // This really moves the pointer over the grid, so calling it while a button is held would
    // count as a drag move.
    plat::HeadlessHost::MouseMove(Grid, P.X, P.Y);
    return plat::GetCursor() == plat::Screen->GetCursors(C);
  }
  std::string Current() { return At(Grid->ViewState().Row(), Grid->ViewState().Col()); }
  TCellArea Area() { return Grid->GetSelectionArea(); }
  // Tests for "no area" look at Row1 being -1 instead of comparing this text.
  static std::string AreaText(const TCellArea& A) {
    return At(A.Row1, A.Col1) + "-" + At(A.Row2, A.Col2);
  }

  std::vector<std::string> Log;
  // With -2 nothing is refused: it matches no cell, and it also differs from the -1 that stands
  // for no current cell.
  int RefuseRow = -2, RefuseCol = -2;
};

// ---- Clicks and their events ----

TEST_F(MouseCellsTest, AClickMovesTheCurrentCellWithItsEventsInOrder) {
  // Gives the grid a current cell before recording starts, so the next click has a cell to leave
  // and the log holds that click alone.
  Click(1, 1);
  Record();
  Click(2, 3);
  EXPECT_EQ(Current(), "2,3");
  EXPECT_EQ(Log, (std::vector<std::string>{"leave 1,1", "before 2,3", "after 2,3", "click"}));
  EXPECT_EQ(plat::GetFocus(), Grid->GetHandle());
  EXPECT_EQ(Area().Row1, -1) << "a click leaves no area";
  // After the release the pointer state must be fully back at rest: normal state, no remembered
  // link point, and neither the changing nor the pressed flag left set. A flag left over here
  // would colour the next press.
  EXPECT_EQ(Grid->Pointer().State, gsNormal);
  EXPECT_EQ(Grid->Pointer().LinkDownPoint(), TPoint(-1, -1));
  EXPECT_FALSE(Grid->Navigation().ChangingCell());
  EXPECT_FALSE(Grid->Pointer().MouseDowned());

  // A refusal keeps the old cell; a click on the current cell fires no
  // cell events.
  Log.clear();
  RefuseRow = 4;
  RefuseCol = 0;
  Click(4, 0);
  EXPECT_EQ(Current(), "2,3");
  // The leave event comes before the question whether the new cell may be entered. A handler for
  // it therefore can't take it as proof that the current cell will change: here 2,3 is "left" and
  // remains current.
  EXPECT_EQ(Log, (std::vector<std::string>{"leave 2,3", "before 4,0", "click"}));
  Log.clear();
  Click(2, 3);
  EXPECT_EQ(Log, (std::vector<std::string>{"click"}));
}

TEST_F(MouseCellsTest, OnAScrolledGridAClickOverAFrozenRowPicksThatRow) {
  Grid->SetGridType(gtExcel);
  Resize(200, 4);
  Grid->SetFixRowCount(2);
  // Scrolls by 40 rows of 18 pixels. The assertion below asks merely for a top row past 20, so the
  // test does not depend on the exact row the view settles on.
  Grid->SetPosition(40 * 18, plat::SB_VERT);
  plat::SendMessage(Grid->GetHandle(), plat::WM_VSCROLL, 255, 0);
  ASSERT_GT(Grid->ViewState().LeftTop().Row, 20);
  // Row 1 is frozen and keeps its place while the rest scrolls, so the hit test must not add the
  // scroll offset to it. The second click, one row below the top scrolled row, checks that the
  // offset is still applied outside the band.
  Click(1, 2);
  EXPECT_EQ(Current(), "1,2");
  Click(Grid->ViewState().LeftTop().Row + 1, 2);
  EXPECT_EQ(Current(), At(Grid->ViewState().LeftTop().Row + 1, 2));
}

// The current cell scrolled beneath the frozen band lies under the frozen
// cell painted there: a press on that frozen cell edits it, not the hidden
// current cell.
TEST_F(MouseCellsTest, APressOnAFrozenCellOverTheScrolledCurrentCellEditsTheFrozenCell) {
  // Both cases run on the same grid, so each round sets the frozen counts of both directions, one
  // of them to 0. Rows chooses the direction, and with it the scroll bar, the message and the
  // distances.
  struct Case {
    const char* Name;
    bool Rows;
    int CurRow, CurCol, FrozenRow, FrozenCol;
  } Cases[] = {{"rows", true, 60, 2, 1, 2}, {"columns", false, 2, 30, 2, 0}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    Grid->SetGridType(gtExcel);
    Resize(1, 1);
    Resize(200, 40);
    Grid->SetFixRowCount(K.Rows ? 2 : 0);
    Grid->SetFixColCount(K.Rows ? 0 : 1);
    const int Bar = K.Rows ? plat::SB_VERT : plat::SB_HORZ;
    const int Msg = K.Rows ? plat::WM_VSCROLL : plat::WM_HSCROLL;
    // Into view below (right of) the band, current, then beneath the band.
    Grid->SetPosition(K.Rows ? 50 * 18 : 25 * 60, Bar);
    plat::SendMessage(Grid->GetHandle(), Msg, 255, 0);
    // The current cell has to be chosen while it is visible outside the band, because once it lies
    // beneath the band a click there reaches the frozen cell.
    Click(K.CurRow, K.CurCol);
    ASSERT_EQ(Current(), At(K.CurRow, K.CurCol));
    // At 59 rows of 18 pixels, row 60 starts at 60 * 18 - 59 * 18 = 18, just where frozen row 1 is
    // painted. At 30 columns of 60 pixels, column 30 starts at 0, where frozen column 0 is
    // painted.
    Grid->SetPosition(K.Rows ? 59 * 18 : 30 * 60, Bar);
    plat::SendMessage(Grid->GetHandle(), Msg, 255, 0);
    TPoint P = Centre(K.FrozenRow, K.FrozenCol);
    // This overlap is the precondition of the whole test: without it the click would hit a frozen
    // cell with nothing behind it and prove nothing.
    ASSERT_TRUE(plat::PtInRect(Grid->CellRect(K.CurRow, K.CurCol), P)) << "the current cell lies beneath";

    Click(K.FrozenRow, K.FrozenCol);
    EXPECT_EQ(Current(), At(K.FrozenRow, K.FrozenCol));
    // The typed text shows which cell the editor was opened for. It must arrive in the frozen
    // cell, and the hidden cell must stay empty, so both are read after Return commits it.
    Type(u"x");
    Key(plat::VK_RETURN);
    EXPECT_EQ(Grid->Cells(K.FrozenRow, K.FrozenCol)->GetText(), u"x");
    EXPECT_EQ(Grid->Cells(K.CurRow, K.CurCol)->GetText(), u"");
  }
}

TEST_F(MouseCellsTest, APressOnAMergedBlockSelectsItsOwnerAndRightClicksKeepOrClearTheSelection) {
  // The block covers rows 3 to 4 and columns 2 to 3. The click goes to its far corner 4,3, and the
  // current cell becomes the owner at the top left, 3,2.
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
  // Sixty rows are more than the client area can show, so the drag past the bottom edge has
  // somewhere to scroll to.
  Resize(60, 5);
  ASSERT_TRUE(Grid->GetOptions().Contains(vgoMultiSelect));
  // The untinted colour is sampled before any press, as the reference for the checks at the end.
  const long long Plain = CellCentreColour(20, 4);
  TPoint P = Centre(1, 1);
  plat::HeadlessHost::MouseDown(Grid, P.X, P.Y);
  EXPECT_EQ(Current(), "1,1");
  EXPECT_EQ(Grid->Pointer().State, gsSelecting);
  const int Bottom = Grid->GetClientHeight();
  plat::HeadlessHost::MouseMove(Grid, P.X, Bottom + 10);
  // LastRow starts at -1, so the first tick passes with any area at all; from then on every tick
  // must both scroll further and take in at least one more row than the tick before.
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
  // The release also lies below the client area. The state then goes from gsSelecting to
  // gsSelection, which means that an area stands but no button is extending it.
  plat::HeadlessHost::MouseUp(Grid, P.X, Bottom + 30);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Grid->Pointer().State, gsSelection);
  const TCellArea A = Area();
  EXPECT_GE(A.Row2, 5);
  // The release stops the timer: time passing grows nothing.
  Advance(300);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(AreaText(Area()), AreaText(A));
  // The tint covers exactly the area: inside tinted, around it plain.
  Grid->SetPosition(0, plat::SB_VERT);
  // Back to the top, because the colours are read from the painted cells and rows 0 to 2 have been
  // scrolled out of view by the drag.
  plat::SendMessage(Grid->GetHandle(), plat::WM_VSCROLL, 255, 0);
  plat::HeadlessHost::RunUntilIdle();
  const long long Tint = CellCentreColour(2, 1);
  EXPECT_NE(Tint, Plain);
  EXPECT_EQ(CellCentreColour(A.Row1 + 1, 1), Tint);
  // The cells to the left, to the right and above the area must show the colour taken before the
  // drag.
  EXPECT_EQ(CellCentreColour(2, 0), Plain);
  EXPECT_EQ(CellCentreColour(2, 2), Plain);
  EXPECT_EQ(CellCentreColour(0, 1), Plain);
}

TEST_F(MouseCellsTest, ADragGrowsOverMergedBlocksAndAReleaseOnTheAnchorLeavesNoArea) {
  Grid->MergeCells(2, 2, 3, 3);
  // The pointer goes no further than cell 2,2, so the bare rectangle would be 1,1-2,2. The merged
  // block reaches to 3,3 and pulls the corner out with it.
  TPoint From = Centre(1, 1), Over = Centre(2, 2);
  plat::HeadlessHost::MouseDown(Grid, From.X, From.Y);
  plat::HeadlessHost::MouseMove(Grid, Over.X, Over.Y);
  Advance(60);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(AreaText(Area()), "1,1-3,3") << "the whole block joins";
  // Back on the anchor and released there: no area.
  plat::HeadlessHost::MouseMove(Grid, From.X, From.Y + 4);
  // The time step lets the drag timer see the pointer back in the anchor cell, four pixels below
  // its centre, before the button is released. An area shrunk to its anchor is dropped, so the
  // state ends at gsNormal and not at gsSelection.
  Advance(60);
  plat::HeadlessHost::MouseUp(Grid, From.X, From.Y + 4);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Area().Row1, -1);
  EXPECT_EQ(Grid->Pointer().State, gsNormal);
}

TEST_F(MouseCellsTest, ShiftClickSelectsFromTheCurrentCellRowsFirst) {
  Click(1, 1);
  // The current cell is the anchor of the area and does not move; the clicked cell becomes the
  // opposite corner.
  Click(5, 3, {plat::ssShift});
  EXPECT_EQ(AreaText(Area()), "1,1-5,3");
  EXPECT_EQ(Current(), "1,1");
  // A tall, narrow area: rows and columns are not swapped.
  Click(1, 1);
  // With rows and columns exchanged this would come out as 1,1-1,6, which a square area such as
  // 1,1-3,3 could not reveal.
  Click(6, 1, {plat::ssShift});
  EXPECT_EQ(AreaText(Area()), "1,1-6,1");
  // Without vgoMultiSelect Shift+click is a plain click.
  Option(vgoMultiSelect, false);
  Click(3, 4, {plat::ssShift});
  EXPECT_EQ(Area().Row1, -1);
  EXPECT_EQ(Current(), "3,4");
}

// Shift+arrows go on from the corner the mouse set, not from a corner the
// keys set before.
TEST_F(MouseCellsTest, ShiftArrowsExtendTheAreaTheMouseMadeFromItsCorner) {
  auto ShiftKey = [](plat::WORD Vk) {
    plat::HeadlessHost::KeyPress(Vk, plat::TShiftState{plat::ssShift});
    plat::HeadlessHost::RunUntilIdle();
  };
  Click(1, 1);
  ShiftKey(plat::VK_DOWN);
  ShiftKey(plat::VK_DOWN);
  EXPECT_EQ(AreaText(Area()), "1,1-3,1");
  // The keys had left their moving corner at 3,1 and the click puts it at 5,3. Shift+Up must then
  // give row 4; starting from the stale corner it would give 1,1-2,1.
  Click(5, 3, {plat::ssShift});
  ShiftKey(plat::VK_UP);
  EXPECT_EQ(AreaText(Area()), "1,1-4,3") << "from the clicked corner";
  ShiftKey(plat::VK_LEFT);
  EXPECT_EQ(AreaText(Area()), "1,1-4,2");
  // A drag from (2, 2) to (4, 4), then Shift+Right and Shift+Up.
  Advance(1000);
  TPoint From = Centre(2, 2), To = Centre(4, 4);
  plat::HeadlessHost::MouseDown(Grid, From.X, From.Y);
  plat::HeadlessHost::MouseMove(Grid, To.X, To.Y);
  Advance(60);
  plat::HeadlessHost::MouseUp(Grid, To.X, To.Y);
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_EQ(AreaText(Area()), "2,2-4,4");
  // The moving corner is the release point 4,4 and the anchor is the press point 2,2. Right takes
  // the corner to 4,5, the last column, and Up takes it to 3,5, while the current cell stays on
  // the anchor.
  ShiftKey(plat::VK_RIGHT);
  EXPECT_EQ(AreaText(Area()), "2,2-4,5");
  ShiftKey(plat::VK_UP);
  EXPECT_EQ(AreaText(Area()), "2,2-3,5");
  EXPECT_EQ(Current(), "2,2");
}

TEST_F(MouseCellsTest, WithoutMultiSelectADragPansTheViewByTheDistanceDragged) {
  Grid->SetGridType(gtExcel);
  Resize(300, 40);
  Option(vgoMultiSelect, false);
  TPoint From = Centre(10, 5);
  plat::HeadlessHost::MouseDown(Grid, From.X, From.Y);
  // Dragging left and up moves the view right and down, so both positions grow: about 70 across
  // and 50 down. Each may be off by one column of 60 or one row of 18 pixels, because the view
  // stops at cell starts.
  plat::HeadlessHost::MouseMove(Grid, From.X - 70, From.Y - 50);
  EXPECT_GE(Grid->Position(plat::SB_VERT), 50 - 18);
  EXPECT_LE(Grid->Position(plat::SB_VERT), 50 + 18) << "snapped to a row start";
  EXPECT_GE(Grid->Position(plat::SB_HORZ), 70 - 60);
  EXPECT_LE(Grid->Position(plat::SB_HORZ), 70 + 60) << "snapped to a column start";
  // The distance counts from the press point and not from the previous move. Returning there must
  // therefore give exactly 0, with no rounding left over from the snapping.
  plat::HeadlessHost::MouseMove(Grid, From.X, From.Y);
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 0) << "back where it began";
  EXPECT_EQ(Grid->Position(plat::SB_HORZ), 0);
  plat::HeadlessHost::MouseUp(Grid, From.X, From.Y);
  EXPECT_EQ(Area().Row1, -1);
}

// ---- Borders ----

TEST_F(MouseCellsTest, ABorderDragOnTheResizeRowOfAnInvoiceGridSizesTheColumnOnRelease) {
  ASSERT_EQ(Grid->GetGridType(), gtInvoice);
  // Makes row 2 the row whose cell borders can be dragged. Tests that leave this alone drag the
  // borders on row 0 instead; here row 0 must show no split cursor and start no sizing.
  Grid->SetMovingOnRow(2);
  Grid->SetColWidth(1, 120);
  Grid->Cells(2, 2)->SetText(u"right");
  const TRect Right = CellRect(2, 2);
  // The border is read after the width was set to 120, since the right edge of column 1 depends on
  // it.
  const int X0 = CellRect(2, 1).Right, Y = Centre(2, 1).Y;
  EXPECT_TRUE(CursorIs(TPoint(X0, Y), plat::crHSplit)) << "hovering the border";
  EXPECT_FALSE(CursorIs(TPoint(X0, Centre(0, 1).Y), plat::crHSplit));
  // A border on another row is only a cell press.
  plat::HeadlessHost::MouseDown(Grid, X0, Centre(0, 1).Y);
  EXPECT_NE(Grid->Pointer().State, gsColSizing);
  plat::HeadlessHost::MouseUp(Grid, X0, Centre(0, 1).Y);
  plat::HeadlessHost::MouseDown(Grid, X0, Y);
  ASSERT_EQ(Grid->Pointer().State, gsColSizing);
  // The same panel pointer is asked again after the release, so the panel has to outlive the drag:
  // it is hidden at the end, not destroyed.
  THintPanel* Panel = Grid->Pointer().HintPanel();
  ASSERT_NE(Panel, nullptr);
  EXPECT_EQ(Panel->GetMsgHint(), u"宽度: 120 像素");
  plat::HeadlessHost::MouseMove(Grid, X0 + 30, Y);
  // The hint says "width: 150 pixels", the old 120 plus the 30 dragged, while the column itself
  // still measures 120. The width is written on release alone, which is what lets a cancelled drag
  // leave it untouched.
  EXPECT_EQ(Panel->GetMsgHint(), u"宽度: 150 像素");
  EXPECT_EQ(Grid->GetColWidth(1), 120) << "a move only moves the line";
  plat::HeadlessHost::MouseUp(Grid, X0 + 30, Y);
  EXPECT_EQ(Grid->Pointer().State, gsNormal);
  EXPECT_EQ(Grid->GetColWidth(1), 150);
  EXPECT_FALSE(Panel->PanelShowing());
  // Right was taken before the drag, so the difference shows that the neighbouring column was laid
  // out again by the full 30 pixels.
  EXPECT_EQ(CellRect(2, 2).Left, Right.Left + 30) << "the cells to the right move";
}

TEST_F(MouseCellsTest, ADoubleClickOnAColumnBorderFitsTheWidestTextAndOpensNoEditor) {
  Grid->Cells(3, 1)->SetText(u"a text much wider than sixty pixels");
  Grid->Cells(5, 1)->SetText(u"short");
  const int X0 = CellRect(0, 1).Right, Y = Centre(0, 1).Y;
  int DblClicks = 0;
  Grid->OnDblClick = [&](plat::TObject*) { ++DblClicks; };
  // A double click on the border still raises OnDblClick, but it must size the column and not go
  // on to open the editor of the cell beside the border.
  plat::HeadlessHost::DoubleClick(Grid, X0, Y);
  plat::HeadlessHost::RunUntilIdle();
  const int Fitted = Grid->GetColWidth(1);
  EXPECT_GT(Fitted, 100);
  EXPECT_EQ(DblClicks, 1);
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Grid->Pointer().State, gsNormal);
  // The width is set back to 60 first; otherwise the comparison would also hold if AutoWidth did
  // nothing.
  Grid->SetColWidth(1, 60);
  Grid->Columns(1)->AutoWidth();
  EXPECT_EQ(Grid->GetColWidth(1), Fitted) << "the width AutoWidth gives";
  // A double click inside a cell opens the editor as usual (no abort).
  Grid->Cells(4, 2)->SetText(u"x");
  DoubleClickCell(4, 2);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(DblClicks, 2);
  // A double click inside a cell must not be taken for one on a border, so column 2 keeps its 60
  // pixels.
  EXPECT_EQ(Grid->GetColWidth(2), 60);
}

// ---- Check boxes, radio items, hyperlinks ----

TEST_F(MouseCellsTest, ACheckBoxTogglesOncePerClickAndNeverWhenReadOnly) {
  TCellInfo* Box = Grid->Cells(2, 1);
  Box->SetCellType(ctCheckBox);
  int Changes = 0, Updates = 0;
  Grid->OnChange = [&](plat::TObject*, int, int) { ++Changes; };
  Grid->OnUpdateData = [&](plat::TObject*, int, int) { ++Updates; };
  // The first click only makes the cell current. The two after it toggle, so three clicks give two
  // changes and two updates.
  Click(2, 1);
  EXPECT_FALSE(Box->GetChecked()) << "entering the cell does not toggle it";
  Click(2, 1);
  EXPECT_TRUE(Box->GetChecked());
  Click(2, 1);
  EXPECT_FALSE(Box->GetChecked());
  EXPECT_EQ(Changes, 2);
  EXPECT_EQ(Updates, 2);
  Box->SetReadOnly(true);
  Click(2, 1);
  EXPECT_FALSE(Box->GetChecked());
  Box->SetReadOnly(false);
  // Under vgoAlwaysShowEditor the press on a cell that was not current
  // toggles, and its release does not toggle again.
  Option(vgoAlwaysShowEditor, true);
  // Moves the current cell away, so that the next press on the box lands on a cell that is not
  // current. The counter is zeroed afterwards and counts that click alone: 1 means that the press
  // toggled and the release did not.
  Click(5, 5);
  Changes = 0;
  Click(2, 1);
  EXPECT_TRUE(Box->GetChecked());
  EXPECT_EQ(Changes, 1);
  Click(2, 1);
  EXPECT_FALSE(Box->GetChecked()) << "on the current cell the release toggles";
  EXPECT_EQ(Changes, 2);
  // A check box column creates the cell object a click toggles, except
  // when the column is read-only.
  Option(vgoAlwaysShowEditor, false);
  Grid->Columns(3)->SetCellType(ctCheckBox);
  Grid->Columns(4)->SetCellType(ctCheckBox);
  Grid->Columns(4)->SetReadOnly(true);
  Click(1, 3);
  Click(1, 3);
  // PeekCell gives null where no cell object exists, so it can tell whether a click created one.
  // In the check box column the second click does; in the read-only column neither click does.
  ASSERT_NE(Grid->PeekCell(1, 3), nullptr);
  EXPECT_TRUE(Grid->PeekCell(1, 3)->GetChecked());
  Click(1, 4);
  Click(1, 4);
  EXPECT_EQ(Grid->PeekCell(1, 4), nullptr);
}

TEST_F(MouseCellsTest, ARadioCellTakesTheItemUnderThePointer) {
  TCellInfo* Radio = Grid->Cells(3, 1);
  Radio->SetCellType(ctRadioButton);
  for (const char16_t* T : {u"A", u"B", u"C"}) Radio->GetItems()->Add(T);
  // A wide, tall cell gives all three items room to be hit.
  Grid->SetColWidth(1, 200);
  Grid->SetRowHeight(3, 60);
  // The points of the cell over each item.
  const TRect R = CellRect(3, 1);
  // Scans the cell pixel by pixel and keeps the first point that GetRadioButton assigns to each
  // item, so the test does not depend on how the items are laid out. A negative X marks an item
  // not yet found.
  TPoint Over[3] = {TPoint(-1, -1), TPoint(-1, -1), TPoint(-1, -1)};
  for (int Y = R.Top; Y < R.Bottom; ++Y)
    for (int X = R.Left; X < R.Right; ++X) {
      int I = Grid->GetRadioButton(3, 1, TPoint(X, Y));
      if (I >= 0 && I < 3 && Over[I].X < 0) Over[I] = TPoint(X, Y);
    }
  ASSERT_GE(Over[2].X, 0);
  Click(3, 1);
  int Changes = 0;
  // The counter is installed after the click that enters the cell, so it covers only the clicks on
  // the items.
  Grid->OnChange = [&](plat::TObject*, int, int) { ++Changes; };
  plat::HeadlessHost::Click(Grid, Over[2].X, Over[2].Y);
  EXPECT_EQ(Radio->GetItemIndex(), 2);
  plat::HeadlessHost::Click(Grid, Over[2].X, Over[2].Y);
  EXPECT_EQ(Changes, 1) << "the same item again changes nothing";
  plat::HeadlessHost::Click(Grid, Over[0].X, Over[0].Y);
  EXPECT_EQ(Radio->GetItemIndex(), 0);
  Radio->SetReadOnly(true);
  plat::HeadlessHost::Click(Grid, Over[1].X, Over[1].Y);
  EXPECT_EQ(Radio->GetItemIndex(), 0);
}

TEST_F(MouseCellsTest, AHyperlinkOpensOnlyOnPressAndReleaseOverItWithoutCtrl) {
  // The text holds a blank, a semicolon and a shell expression. It must reach the shell call as a
  // single file name, neither split nor expanded.
  const UnicodeString Link = u"https://example.org/a b;touch x $(y)";
  TCellInfo* Cell = Grid->Cells(2, 2);
  Cell->SetCellType(ctHyperLink);
  Cell->SetText(Link);
  EXPECT_TRUE(CursorIs(Centre(2, 2), plat::crHandPoint)) << "hovering the link";
  // A link opens on the very click that enters its cell, unlike a check box, which needs the cell
  // to be current first.
  Click(2, 2);
  ASSERT_EQ(plat::ShellExecuteCalls().size(), 1u);
  EXPECT_EQ(plat::ShellExecuteCalls()[0].operation, u"open");
  EXPECT_EQ(plat::ShellExecuteCalls()[0].file, Link) << "one name, as written";
  EXPECT_EQ(plat::ShellExecuteCalls()[0].showCmd, plat::SW_SHOWNORMAL);
  Click(2, 2);
  EXPECT_EQ(plat::ShellExecuteCalls().size(), 2u) << "on the current cell too";
  // Ctrl+click opens the editor instead.
  Click(2, 2, {plat::ssCtrl});
  EXPECT_EQ(plat::ShellExecuteCalls().size(), 2u);
  EXPECT_TRUE(Grid->GetEditorMode());
  Click(5, 5);
  // Press on the link, release on another cell: nothing.
  TPoint A = Centre(2, 2), B = Centre(3, 2);
  // The first pair presses on the link and releases on the cell below, the second does the
  // reverse. Neither may open it, because both ends of the click have to be over the link.
  plat::HeadlessHost::MouseDown(Grid, A.X, A.Y);
  plat::HeadlessHost::MouseUp(Grid, B.X, B.Y);
  plat::HeadlessHost::MouseDown(Grid, B.X, B.Y);
  plat::HeadlessHost::MouseUp(Grid, A.X, A.Y);
  EXPECT_EQ(plat::ShellExecuteCalls().size(), 2u);
  // A hyperlink column without cell objects opens what OnGetText gives,
  // creating nothing; an empty text opens nothing.
  Grid->Columns(4)->SetCellType(ctHyperLink);
  // Only row 1 gets a text; for row 6 the handler leaves T alone. The two clicks below therefore
  // add a single call, from 2 to 3.
  Grid->OnGetText = [](plat::TObject*, int R, int, UnicodeString& T) {
    if (R == 1) T = u"mailto:someone@example.org";
  };
  Click(1, 4);
  Click(6, 4);
  ASSERT_EQ(plat::ShellExecuteCalls().size(), 3u);
  EXPECT_EQ(plat::ShellExecuteCalls()[2].file, u"mailto:someone@example.org");
  EXPECT_EQ(Grid->PeekCell(1, 4), nullptr);
}

// ---- Formula point mode ----

TEST_F(MouseCellsTest, WhileAFormulaIsTypedAClickInsertsTheCellsLabel) {
  // In labels these are A1 = 2, B3 = 3 and A7 = A5*10. The formula typed into 4,0, which is A5,
  // ends as A1+B3 = 5, so A7 must recalculate to 50.
  Grid->Cells(0, 0)->SetText(u"2");
  Grid->Cells(2, 1)->SetText(u"3");
  Grid->Cells(6, 0)->SetText(u"=A5*10");
  Click(4, 0);
  Type(u"=SUM(");
  ASSERT_TRUE(Grid->GetEditorMode());
  Click(2, 1);
  EXPECT_TRUE(Grid->GetEditorMode());
  EXPECT_EQ(Grid->GetEditor()->GetText(), u"=SUM(B3");
  EXPECT_EQ(Current(), "4,0") << "the formula cell stays current";
  // Escape drops the unfinished formula, so the second half starts on a cell without text.
  Key(plat::VK_ESCAPE);
  Click(4, 0);
  Type(u"=A1+X");
  Click(2, 1);
  EXPECT_EQ(Grid->GetEditor()->GetText(), u"=A1+B3") << "the X is deleted back to the plus sign";
  EXPECT_EQ(Current(), "4,0");
  // Typing goes on in the editor after the reference.
  Type(u"*2");
  EXPECT_EQ(Grid->GetEditor()->GetText(), u"=A1+B3*2");
  // Two backspaces take away the "*2" again, which shows that the caret stands after the typed
  // text and that the keys still go to the editor after a reference was inserted.
  Key(plat::VK_BACK);
  Key(plat::VK_BACK);
  Key(plat::VK_RETURN);
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Grid->Cells(4, 0)->GetText(), u"=A1+B3");
  EXPECT_DOUBLE_EQ(Grid->Cells(4, 0)->GetFormulaValue().AsDouble(), 5.0);
  EXPECT_DOUBLE_EQ(Grid->Cells(6, 0)->GetFormulaValue().AsDouble(), 50.0) << "its dependants follow";
}

TEST_F(MouseCellsTest, TheMemoEditorTakesReferencesToo) {
  Grid->Cells(5, 0)->SetCellType(ctMemo);
  Click(5, 0);
  Type(u"=C");
  ASSERT_TRUE(Grid->GetEditorMode());
  ASSERT_EQ(Grid->EditSession().EditType(), ectMemo);
  Click(2, 1);
  // The started operand C is replaced back to the equals sign. A memo cell is edited by its own
  // editor, so the text is read from the session's memo and not from GetEditor.
  EXPECT_EQ(Grid->EditSession().MemoEditor()->GetText(), u"=B3");
  EXPECT_EQ(Current(), "5,0");
}

TEST_F(MouseCellsTest, ARichTextCellStartingWithAnEqualsSignGetsNoPointMode) {
  Grid->Cells(4, 0)->SetCellType(ctRichEdit);
  Click(4, 0);
  Type(u"=A");
  ASSERT_TRUE(Grid->GetEditorMode());
  // A leading equals sign is not enough for point mode: the cell's type counts too. The click is
  // then an ordinary one that closes the editor and moves on.
  EXPECT_FALSE(Grid->Pointer().FormulaPointMode());
  Click(2, 1);
  EXPECT_FALSE(Grid->GetEditorMode()) << "the click closes the editor";
  EXPECT_EQ(Current(), "2,1");
}

// ---- In-cell buttons under vgoAlwaysShowButton ----

class CellButtonMouseTest : public MouseCellsTest {
 protected:
  // The base set-up has to run first, because the option is set on the grid it prepares.
  void SetUp() override {
    MouseCellsTest::SetUp();
    Option(vgoAlwaysShowButton, true);
  }
  // The middle of the button in the grid's client coordinates. It is computed from the cell's
  // present rectangle, so it must be taken again for another cell or after a layout change.
  TPoint OnButton(int Row, int Col) {
    TRect B = Grid->Popups().CellButtonRect(CellRect(Row, Col));
    return TPoint((B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2);
  }
};

TEST_F(CellButtonMouseTest, AHeldDropDownOpensItsListOnlyWhenReleasedOverTheButton) {
  TCellInfo* Combo = Grid->Cells(2, 1);
  Combo->SetCellType(ctCombo);
  for (const char16_t* T : {u"one", u"two", u"three"}) Combo->GetItems()->Add(T);
  int ButtonClicks = 0;
  Grid->OnButtonClick = [&](plat::TObject*, int, int) { ++ButtonClicks; };
  const TPoint B = OnButton(2, 1);
  plat::HeadlessHost::MouseDown(Grid, B.X, B.Y);
  EXPECT_TRUE(Grid->Popups().Pressed());
  EXPECT_EQ(Grid->Popups().PressRow(), 2);
  // Forty pixels further down lies outside the button, so the press ends without opening anything.
  // The full click after it does open the list.
  plat::HeadlessHost::MouseUp(Grid, B.X, B.Y + 40);
  EXPECT_FALSE(Grid->Popups().Pressed());
  EXPECT_FALSE(Grid->Popups().ListVisible()) << "released outside the button";
  plat::HeadlessHost::Click(Grid, B.X, B.Y);
  EXPECT_TRUE(Grid->Popups().ListVisible());
  EXPECT_EQ(ButtonClicks, 0) << "a cell with items drops its list only";
  EXPECT_EQ(Current(), "-1,-1") << "the button press selects no cell";
  // The next press on the grid closes the list without taking an item.
  Click(5, 5);
  EXPECT_FALSE(Grid->Popups().ListVisible());
  EXPECT_EQ(Combo->GetText(), u"");
}

TEST_F(CellButtonMouseTest, TheEllipsisFiresOnButtonClickAndReadOnlyCellsDoNot) {
  TCellInfo* Button = Grid->Cells(3, 2);
  Button->SetCellType(ctButton);
  std::vector<std::string> Clicks;
  Grid->OnButtonClick = [&](plat::TObject*, int R, int C) { Clicks.push_back(At(R, C)); };
  const TPoint B = OnButton(3, 2);
  plat::HeadlessHost::Click(Grid, B.X, B.Y);
  EXPECT_EQ(Clicks, (std::vector<std::string>{"3,2"}));
  Button->SetReadOnly(true);
  // The click at the same point must leave the count at 1 now that the cell is read-only.
  plat::HeadlessHost::Click(Grid, B.X, B.Y);
  EXPECT_EQ(Clicks.size(), 1u);
}

TEST_F(CellButtonMouseTest, AHeldSpinButtonStepsAt0100And200MsAndStopsOnReleaseAndOnCancelMode) {
  TCellInfo* Spin = Grid->Cells(2, 1);
  Spin->SetCellType(ctSpinEdit);
  // With a step of 2 the text goes from 5 to 7 on the press itself, to 9 after 100 ms and to 11
  // after 200 ms.
  Spin->SetIncrement(2);
  Spin->SetText(u"5");
  const TRect S = Grid->Popups().CellSpinButtonRect(CellRect(2, 1));
  // Two pixels below the top of the spin rectangle lies its upper button, the one that counts up.
  const TPoint Up((S.Left + S.Right) / 2, S.Top + 2);
  plat::HeadlessHost::MouseDown(Grid, Up.X, Up.Y);
  EXPECT_EQ(Spin->GetText(), u"7");
  Advance(100);
  EXPECT_EQ(Spin->GetText(), u"9");
  Advance(100);
  EXPECT_EQ(Spin->GetText(), u"11");
  plat::HeadlessHost::MouseUp(Grid, Up.X, Up.Y);
  // Three more steps would fit into 300 ms and give 17, so an unchanged 11 proves that the repeat
  // has stopped.
  Advance(300);
  EXPECT_EQ(Spin->GetText(), u"11");
  EXPECT_FALSE(Grid->Popups().Pressed());
  // Cancel mode (a modal window) in the middle of the press stops it too.
  plat::HeadlessHost::MouseDown(Grid, Up.X, Up.Y);
  EXPECT_EQ(Spin->GetText(), u"13");
  // The answer is queued before the box is shown, so the modal call can return without a user.
  plat::PushMessageBoxAnswer(plat::IDOK);
  Grid->MessageBox(u"modal", u"", plat::MB_OK);
  EXPECT_FALSE(Grid->Popups().Pressed());
  EXPECT_FALSE(Grid->Navigation().ChangingCell());
  Advance(300);
  EXPECT_EQ(Spin->GetText(), u"13");
  // The real release arrives after the press was already cancelled, and must not step the value
  // again.
  plat::HeadlessHost::MouseUp(Grid, Up.X, Up.Y);
  EXPECT_EQ(Spin->GetText(), u"13");
}

TEST_F(CellButtonMouseTest, ADateButtonOpensTheCalendarBelowTheCellOrAboveNearTheScreensBottom) {
  TCellInfo* Day = Grid->Cells(2, 1);
  Day->SetCellType(ctDate);
  Day->SetText(u"2026-02-14");
  TPoint B = OnButton(2, 1);
  plat::HeadlessHost::Click(Grid, B.X, B.Y);
  ASSERT_TRUE(Grid->Popups().CalendarVisible());
  TPopupMonthCalendar* Cal = Grid->Popups().Calendar();
  EXPECT_EQ(Cal->GetDate(), plat::EncodeDate(2026, 2, 14));
  TRect W;
  plat::GetWindowRect(Cal->GetHandle(), &W);
  const TRect R = CellRect(2, 1);
  // The calendar's upper left corner meets the lower left corner of the cell, compared in screen
  // coordinates because the calendar is a window of its own.
  EXPECT_EQ(TPoint(W.Left, W.Top), Grid->ClientToScreen(TPoint(R.Left, R.Bottom)));
  EXPECT_EQ(plat::GetFocus(), Grid->GetHandle());
  // The next press closes it.
  Click(5, 5);
  EXPECT_FALSE(Grid->Popups().CalendarVisible());
  EXPECT_FALSE(plat::IsWindowVisible(Cal->GetHandle()));
  // Near the screen's bottom it opens above the cell.
  const int ScreenH = plat::GetSystemMetrics(plat::SM_CYSCREEN);
  // Offset is the distance from the form's top to the lower edge of row 7. Setting the top to
  // ScreenH - Offset - 50 leaves 50 pixels of screen below the cell, too few for the calendar, so
  // it must open upwards and end at the cell's top edge.
  const int Offset = Grid->ClientToScreen(TPoint(0, CellRect(7, 1).Bottom)).Y - Form->GetTop();
  Form->SetTop(ScreenH - Offset - 50);
  plat::HeadlessHost::RunUntilIdle();
  Day = Grid->Cells(7, 1);
  Day->SetCellType(ctDate);
  B = OnButton(7, 1);
  plat::HeadlessHost::Click(Grid, B.X, B.Y);
  ASSERT_TRUE(Grid->Popups().CalendarVisible());
  // The pointer from the first opening is used again, so both cells share one calendar object.
  plat::GetWindowRect(Cal->GetHandle(), &W);
  const TRect R7 = CellRect(7, 1);
  EXPECT_EQ(W.Bottom, Grid->ClientToScreen(TPoint(R7.Left, R7.Top)).Y);
}

// ---- Cancel mode and re-entrant handlers ----

TEST_F(MouseCellsTest, CancelModeDuringABorderDragRemovesTheLineAndSetsNoSize) {
  const int X0 = CellRect(0, 1).Right, Y = Centre(0, 1).Y;
  plat::HeadlessHost::MouseDown(Grid, X0, Y);
  ASSERT_EQ(Grid->Pointer().State, gsColSizing);
  plat::HeadlessHost::MouseMove(Grid, X0 + 25, Y);
  ASSERT_EQ(plat::GetCapture(), Grid->GetHandle());
  // Samples a pixel on the sizing line while the line is drawn; after the cancel the same pixel
  // must differ.
  const long long WithLine = PixelAt(X0 + 25, CellRect(3, 2).Top + 3);
  plat::PushMessageBoxAnswer(plat::IDOK);
  Grid->MessageBox(u"modal", u"", plat::MB_OK);
  EXPECT_EQ(Grid->Pointer().State, gsNormal);
  EXPECT_EQ(Grid->GetColWidth(1), 60) << "the release the framework sends at -1, -1 sets nothing";
  EXPECT_FALSE(Grid->Pointer().HintPanel()->PanelShowing());
  EXPECT_NE(PixelAt(X0 + 25, CellRect(3, 2).Top + 3), WithLine) << "the line is gone";
  // The user's own release comes after the cancel. If it were still taken as the end of the drag,
  // the column would become 60 + 25 = 85.
  plat::HeadlessHost::MouseUp(Grid, X0 + 25, Y);
  EXPECT_EQ(Grid->GetColWidth(1), 60);
}

TEST_F(MouseCellsTest, AnOnClickThatShowsAModalInTheMiddleOfAPressEndsIt) {
  // Under vgoAlwaysShowEditor the press itself raises Click.
  Option(vgoAlwaysShowEditor, true);
  Resize(60, 5);
  int Boxes = 0;
  Grid->OnClick = [&](plat::TObject*) {
    ++Boxes;
    plat::PushMessageBoxAnswer(plat::IDOK);
    Grid->MessageBox(u"modal", u"", plat::MB_OK);
  };
  TPoint P = Centre(1, 1);
  plat::HeadlessHost::MouseDown(Grid, P.X, P.Y);
  // The modal box runs inside the press, so when MouseDown returns the press has already been
  // cancelled. The code after the Click event must notice this and not start a selection.
  EXPECT_GE(Boxes, 1);
  EXPECT_EQ(Current(), "1,1");
  EXPECT_FALSE(Grid->Navigation().ChangingCell());
  EXPECT_FALSE(Grid->Pointer().MouseDowned());
  EXPECT_NE(Grid->Pointer().State, gsSelecting);
  // No drag timer runs: time passing with the pointer past the bottom
  // edge neither scrolls nor selects.
  plat::HeadlessHost::MouseMove(Grid, P.X, Grid->GetClientHeight() + 20);
  Advance(300);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 0);
  EXPECT_EQ(Area().Row1, -1);
  const int Before = Boxes;
  plat::HeadlessHost::MouseUp(Grid, P.X, Grid->GetClientHeight() + 20);
  EXPECT_EQ(Boxes, Before) << "the interrupted press raises no click on release";
}

TEST_F(MouseCellsTest, LosingTheCaptureInTheMiddleOfADragSelectionEndsIt) {
  Resize(60, 5);
  TPoint P = Centre(1, 1);
  plat::HeadlessHost::MouseDown(Grid, P.X, P.Y);
  ASSERT_EQ(Grid->Pointer().State, gsSelecting);
  plat::TEdit* Other = new plat::TEdit(Form);
  Other->SetParent(Form);
  Other->SetBounds(610, 10, 80, 24);
  // Gives the capture to another window while the grid is in a drag. The grid must end the
  // selection at once, without waiting for a release that may go elsewhere.
  plat::SetCapture(Other->GetHandle());
  EXPECT_FALSE(Grid->Navigation().ChangingCell());
  EXPECT_NE(Grid->Pointer().State, gsSelecting);
  // Frees the capture again so that the following moves are not held by the edit box; they must
  // neither scroll nor select.
  plat::ReleaseCapture();
  plat::HeadlessHost::MouseMove(Grid, P.X, Grid->GetClientHeight() + 20);
  Advance(300);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 0);
  plat::HeadlessHost::MouseUp(Grid, P.X, P.Y);
}

TEST_F(MouseCellsTest, EnterHandlersThatMoveTheFocusOrFreeTheFormEndThePressSafely) {
  plat::TEdit* Other = new plat::TEdit(Form);
  Other->SetParent(Form);
  Other->SetBounds(610, 10, 80, 24);
  // The handler moves the focus in the middle of the press. The cell change still completes, but
  // the grid must not take the focus back afterwards.
  Grid->OnBeforeEnterCell = [&](plat::TObject*, int, int, bool&) { Other->SetFocus(); };
  Click(2, 2);
  EXPECT_EQ(Current(), "2,2");
  EXPECT_EQ(plat::GetFocus(), Other->GetHandle());
  EXPECT_FALSE(Grid->Navigation().ChangingCell());
  Grid->OnBeforeEnterCell = nullptr;
  // Rebuilds the grid's window while the press is still being handled, so a handle kept from
  // before the event would be stale.
  Grid->OnAfterEnterCell = [&](plat::TObject*, int, int) { Grid->RecreateWnd(); };
  Click(3, 3);
  EXPECT_EQ(Current(), "3,3");
  // The handle is saved beforehand, because the form can no longer be asked once it is gone.
  const plat::HWND FormWnd = Form->GetHandle();
  Grid->OnAfterEnterCell = [&](plat::TObject*, int, int) { Form->Release(); };
  Click(4, 4);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(plat::IsWindow(FormWnd));
  Form = nullptr;  // freed by its release
  // The grid went with its form, so both pointers are cleared to keep later code from using freed
  // objects.
  Grid = nullptr;
}

// ---- Popups keep the focus where it was ----

TEST_F(MouseCellsTest, AClickOnThePickListOrTheCalendarKeepsTheFocusAndFreeingTheFormIsSafe) {
  Option(vgoAlwaysShowButton, true);
  TCellInfo* Combo = Grid->Cells(2, 1);
  Combo->SetCellType(ctCombo);
  for (const char16_t* T : {u"one", u"two", u"three"}) Combo->GetItems()->Add(T);
  TRect B = Grid->Popups().CellButtonRect(CellRect(2, 1));
  plat::HeadlessHost::Click(Grid, (B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2);
  ASSERT_TRUE(Grid->Popups().ListVisible());
  // Focus and active window are noted with the list already open, then compared after the press
  // and after the release, since either could activate the popup.
  const plat::HWND Focus = plat::GetFocus(), Active = plat::GetActiveWindow();
  ASSERT_EQ(Focus, Grid->GetHandle());
  TPopupEditListbox* List = Grid->Popups().PickList();
  // This point lies in the first item, hence the text "one".
  plat::HeadlessHost::MouseDown(List, 5, 3);
  EXPECT_EQ(plat::GetFocus(), Focus);
  EXPECT_EQ(plat::GetActiveWindow(), Active);
  plat::HeadlessHost::MouseUp(List, 5, 3);
  EXPECT_EQ(Combo->GetText(), u"one");
  EXPECT_EQ(plat::GetFocus(), Focus);

  TCellInfo* Day = Grid->Cells(4, 1);
  Day->SetCellType(ctDate);
  Day->SetText(u"2026-02-14");
  B = Grid->Popups().CellButtonRect(CellRect(4, 1));
  plat::HeadlessHost::Click(Grid, (B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2);
  TPopupMonthCalendar* Cal = Grid->Popups().Calendar();
  ASSERT_TRUE(Grid->Popups().CalendarVisible());
  TRect D = Cal->DayRect(plat::EncodeDate(2026, 2, 3));
  plat::HeadlessHost::MouseDown(Cal, D.Left + 3, D.Top + 3);
  EXPECT_EQ(plat::GetFocus(), Focus);
  EXPECT_EQ(plat::GetActiveWindow(), Active);
  plat::HeadlessHost::MouseUp(Cal, D.Left + 3, D.Top + 3);
  EXPECT_EQ(Day->GetText(), u"2026-02-03");
  EXPECT_EQ(plat::GetFocus(), Focus);
  // The form and its popups go; nothing is rebuilt afterwards.
  plat::HWND CalWnd = Cal->GetHandle(), ListWnd = List->GetHandle();
  delete Form;
  Form = nullptr;
  Grid = nullptr;
  // Lets posted work run with the form gone, so that anything still aimed at the old windows would
  // show up here.
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(plat::IsWindow(CalWnd));
  EXPECT_FALSE(plat::IsWindow(ListWnd));
}

TEST_F(MouseCellsTest, AClickOnTheCurrentCellOpensTheEditorUnlessTheColumnIsReadOnly) {
  // The first click makes the cell current and the second opens its editor.
  Click(2, 2);
  Click(2, 2);
  EXPECT_TRUE(Grid->GetEditorMode());
  EXPECT_EQ(Grid->PeekCell(2, 2), Grid->Cells(2, 2)) << "the editor's cell object";
  Click(4, 4);
  EXPECT_FALSE(Grid->GetEditorMode());
  // A read-only column stays closed, even when OnGetReadOnly answers false.
  Grid->Columns(3)->SetReadOnly(true);
  Grid->OnGetReadOnly = [](plat::TObject*, int, int, bool& ReadOnly) { ReadOnly = false; };
  Click(2, 3);
  Click(2, 3);
  EXPECT_FALSE(Grid->GetEditorMode());
  // Both clicks must also leave the column without a cell object at this place, so a refused edit
  // has no side effect on the data.
  EXPECT_EQ(Grid->PeekCell(2, 3), nullptr);
  // A read-only cell object is repainted with its focus frame, no editor.
  Grid->OnGetReadOnly = nullptr;
  Grid->Cells(2, 4)->SetText(u"locked");
  Grid->Cells(2, 4)->SetReadOnly(true);
  Click(2, 4);
  Click(2, 4);
  EXPECT_FALSE(Grid->GetEditorMode());
}

// ---- Group headers ----

TEST_F(MouseCellsTest, TheExpandGlyphOfTheCurrentGroupHeaderAndADoubleClickToggleItsGroup) {
  // Grouped by column 1: row 0 heads the three "A" rows, collapsed.
  for (int R = 0; R < Grid->GetRows(); ++R) Grid->Cells(R, 1)->SetText(R < 3 ? u"A" : u"B");
  // The grouping adds a header at row 0, so the "A" rows now stand at 1 to 3; that is why row 3
  // has type 0 and why rows 1 and 3 are used to see whether the group is open.
  Grid->Group(u"1", -1, true);
  ASSERT_TRUE(Grid->GetGrouped());
  ASSERT_EQ(Grid->RowType(0), 1);
  ASSERT_EQ(Grid->RowType(3), 0);
  ASSERT_FALSE(Grid->GetRowVisible(1));
  // GroupedCol counts from one, the grid's columns from zero.
  const int Col = Grid->RowRecords()[0].GroupedCol - 1;
  const TRect Head = CellRect(0, Col);
  const TPoint Glyph(Head.Left + 8, Head.Top + 8), Elsewhere(Head.Right - 5, Head.Top + 8);
  // A click on the header's glyph expands its group.
  plat::HeadlessHost::Click(Grid, Glyph.X, Glyph.Y);
  ASSERT_EQ(Current(), "0," + std::to_string(Col));
  Advance(1000);  // no double click
  EXPECT_TRUE(Grid->GetRowVisible(1));
  EXPECT_TRUE(Grid->GetRowVisible(3));
  // The lowest bit of State is 1 for an expanded group and 0 for a collapsed one.
  EXPECT_EQ(Grid->RowRecords()[0].State & 1, 1);
  // Elsewhere in the cell a click does nothing; a press on the glyph
  // released elsewhere neither.
  plat::HeadlessHost::Click(Grid, Elsewhere.X, Elsewhere.Y);
  Advance(1000);
  plat::HeadlessHost::MouseDown(Grid, Glyph.X, Glyph.Y);
  plat::HeadlessHost::MouseUp(Grid, Elsewhere.X, Elsewhere.Y);
  Advance(1000);
  EXPECT_TRUE(Grid->GetRowVisible(1));
  plat::HeadlessHost::Click(Grid, Glyph.X, Glyph.Y);
  Advance(1000);
  EXPECT_FALSE(Grid->GetRowVisible(1));
  EXPECT_EQ(Grid->RowRecords()[0].State & 1, 0);
  // A double click anywhere in the header cell toggles it.
  plat::HeadlessHost::DoubleClick(Grid, Elsewhere.X, Elsewhere.Y);
  // The group was collapsed just before, so a visible row 2 means one toggle. Had both clicks of
  // the pair toggled it, the row would be hidden again.
  EXPECT_TRUE(Grid->GetRowVisible(2));
}

// ---- Bad input ----

TEST_F(MouseCellsTest, PointsFarOutsideAndGridsWithoutCellsNeverFail) {
  // A press on the margins is kept inside the cell area: the nearest cell.
  const TPoint Margins[] = {TPoint(1, 1), TPoint(Grid->GetClientWidth() - 2, Grid->GetClientHeight() - 2)};
  // The two points lie near opposite corners of the client area, so they fall to the first and the
  // last cell of the 8 by 6 grid.
  const char* Expected[] = {"0,0", "7,5"};
  for (int I = 0; I < 2; ++I) {
    plat::HeadlessHost::Click(Grid, Margins[I].X, Margins[I].Y);
    EXPECT_EQ(Current(), Expected[I]);
  }
  // With the capture, moves and releases far outside.
  const TPoint Far[] = {TPoint(-30000, -30000), TPoint(30000, 30000), TPoint(-1, 200), TPoint(5, 30000)};
  for (const TPoint& P : Far) {
    plat::HeadlessHost::MouseDown(Grid, 40, 40);
    plat::HeadlessHost::MouseMove(Grid, P.X, P.Y);
    Advance(60);
    plat::HeadlessHost::MouseUp(Grid, P.X, P.Y);
    // However far the pointer went, the current cell must still be one that exists, and the press
    // must be over.
    EXPECT_FALSE(Grid->ErrorRowCol(Grid->ViewState().Row(), Grid->ViewState().Col())) << P.X << "," << P.Y;
    EXPECT_FALSE(Grid->Navigation().ChangingCell());
  }
  struct {
    int Rows, Cols;
  } Sizes[] = {{0, 0}, {0, 4}, {4, 0}};
  for (const auto& S : Sizes) {
    Grid->SetRows(S.Rows);
    Grid->SetCols(S.Cols);
    int Downs = 0;
    Grid->OnMouseDown = [&](plat::TObject*, plat::TMouseButton, plat::TShiftState, int, int) { ++Downs; };
    for (const TPoint& P : Margins) {
      plat::HeadlessHost::Click(Grid, P.X, P.Y);
      plat::HeadlessHost::DoubleClick(Grid, 40, 40);
      plat::HeadlessHost::Click(Grid, 40, 40, plat::mbRight, {plat::ssShift});
    }
    plat::HeadlessHost::RunUntilIdle();
    // Without rows or without columns there is no cell to make current, so the row stays at -1.
    EXPECT_EQ(Grid->ViewState().Row(), -1) << S.Rows << " x " << S.Cols;
    EXPECT_GT(Downs, 0) << "a press outside every cell still reaches OnMouseDown";
    // The handler refers to Downs, which lives for one round of the loop, so it must be removed
    // before the round ends.
    Grid->OnMouseDown = nullptr;
    // Back to 8 by 6, so that each empty size is reached from a filled grid.
    Grid->SetRows(8);
    Grid->SetCols(6);
  }
}

}  // namespace
