/*
 * Sends keys to the grid with no editor open at the start and checks where the current cell, the
 * selection, the scroll position and the cell contents end up. The current cell and the selection
 * are separate: plain arrows move the former, while Shift with arrows stretches the latter from a
 * current cell that stays put. Options decide what many keys do, so the tests add or remove the
 * ones they depend on before pressing. Row and column numbers count from 0, and the expected
 * values rest on the fixture's grid of 6 rows and 4 columns.
 */
#include "EditFixture.h"

#include "foundation/CellTypes.h"
#include "platform/windows/Forms.h"

namespace velt::testing {
namespace {

using plat::TShiftState;
using plat::UnicodeString;

class KeyboardTest : public EditFixture {
 protected:
  void Press(plat::WORD Vk, TShiftState Shift = {}) { plat::HeadlessHost::KeyPress(Vk, Shift); }
  // Gathers both ends of the selection into one area, first corner first. With nothing selected
  // the first row is -1, so a test must not take the result for a real block without looking at
  // that.
  TCellArea Selection() {
    return TCellArea{Grid->ViewState().SelBegin().Row, Grid->ViewState().SelBegin().Col, Grid->ViewState().SelEnd().Row,
                     Grid->ViewState().SelEnd().Col};
  }
};

TEST_F(KeyboardTest, ArrowsMoveAndModifiersOtherThanShiftMoveAlike) {
  // Without this option Left in column 0 stays where it is, which the second Left below relies on.
  Grid->SetOptions(Grid->GetOptions() - TVeltGridOptions{vgoAutoNextRowCol});
  Focus(2, 1);
  Press(plat::VK_DOWN);
  EXPECT_EQ(Grid->ViewState().Row(), 3);
  Press(plat::VK_DOWN, TShiftState{plat::ssCtrl});
  EXPECT_EQ(Grid->ViewState().Row(), 4);
  Press(plat::VK_LEFT, TShiftState{plat::ssCtrl});
  EXPECT_EQ(Grid->ViewState().Col(), 0);
  Press(plat::VK_LEFT);
  EXPECT_EQ(Grid->ViewState().Col(), 0);
  Press(plat::VK_UP);
  EXPECT_EQ(Grid->ViewState().Row(), 3);
  // Shift+Tab moves left without selecting.
  Press(plat::VK_RIGHT);
  Press(plat::VK_TAB, TShiftState{plat::ssShift});
  EXPECT_EQ(Grid->ViewState().Col(), 0);
  EXPECT_EQ(Grid->ViewState().SelBegin().Row, -1);
  // With vgoAutoNextRowCol Left in column 0 goes on at the end of the row
  // above.
  Grid->SetOptions(Grid->GetOptions() + TVeltGridOptions{vgoAutoNextRowCol});
  // From row 3, column 0 this goes to row 2, column 3, the last column.
  Press(plat::VK_LEFT);
  EXPECT_EQ(Grid->ViewState().Row(), 2);
  EXPECT_EQ(Grid->ViewState().Col(), 3);
}

TEST_F(KeyboardTest, AMergedBlockIsLeftWithOnePress) {
  // The block covers columns 1 to 3 of row 1. Right enters it at column 1, and a single Down
  // leaves it for row 2.
  Grid->MergeCells(1, 1, 1, 3);
  Focus(1, 0);
  Press(plat::VK_RIGHT);
  EXPECT_EQ(Grid->ViewState().Col(), 1);
  Press(plat::VK_DOWN);
  EXPECT_EQ(Grid->ViewState().Row(), 2);
}

TEST_F(KeyboardTest, ShiftArrowsExtendOverMergedBlocksAndHiddenRows) {
  Grid->SetOptions(Grid->GetOptions() + TVeltGridOptions{vgoMultiSelect});
  Grid->MergeCells(1, 1, 2, 2);
  Grid->SetRowVisible(3, false);
  Focus(0, 1);
  // The step reaches row 1, where the block begins, and the selection grows until it holds the
  // whole block: down to row 2 and across to column 2.
  Press(plat::VK_DOWN, TShiftState{plat::ssShift});
  TCellArea A = Selection();
  EXPECT_EQ(A.Row1, 0);
  EXPECT_EQ(A.Row2, 2);
  EXPECT_EQ(A.Col2, 2);
  // Row 3 is hidden, so the edge goes from 2 straight to 4.
  Press(plat::VK_DOWN, TShiftState{plat::ssShift});
  EXPECT_EQ(Selection().Row2, 4) << "one press crosses the hidden row";
  Press(plat::VK_UP, TShiftState{plat::ssShift});
  EXPECT_EQ(Selection().Row2, 2) << "and back over it";
  Press(plat::VK_DOWN, TShiftState{plat::ssShift});
  EXPECT_EQ(Grid->ViewState().Row(), 0);  // the current cell stays
  // With vgoAlwaysShowEditor Shift+Right moves instead.
  Grid->SetOptions(Grid->GetOptions() + TVeltGridOptions{vgoAlwaysShowEditor});
  // The current cell goes from column 1 to 2, as a plain Right would take it.
  Press(plat::VK_RIGHT, TShiftState{plat::ssShift});
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Grid->ViewState().Col(), 2);
}

TEST_F(KeyboardTest, ShiftArrowsCrossAHiddenRunOrStopBeforeOneAtTheEdge) {
  Grid->SetOptions(Grid->GetOptions() + TVeltGridOptions{vgoMultiSelect});
  Grid->SetColVisible(1, false);
  Grid->SetColVisible(2, false);
  Grid->SetRowVisible(4, false);
  Grid->SetRowVisible(5, false);
  Focus(2, 0);
  // Columns 1 and 2 are hidden, so the edge goes from 0 to 3 at once.
  Press(plat::VK_RIGHT, TShiftState{plat::ssShift});
  EXPECT_EQ(Selection().Col2, 3) << "both hidden columns in one press";
  Press(plat::VK_DOWN, TShiftState{plat::ssShift});
  EXPECT_EQ(Selection().Row2, 3);
  // Rows 4 and 5 are the last two and both hidden. The edge stays on row 3 and does not move into
  // cells nobody can see.
  Press(plat::VK_DOWN, TShiftState{plat::ssShift});
  EXPECT_EQ(Selection().Row2, 3) << "only hidden rows lie below: nothing to add";
  EXPECT_EQ(Selection().Col2, 3);
}

TEST_F(KeyboardTest, CtrlASelectsEveryCell) {
  Focus(3, 2);
  // The selection covers rows 0 to 5 and columns 0 to 3, wherever the current cell is.
  Press('A', TShiftState{plat::ssCtrl});
  TCellArea A = Selection();
  EXPECT_EQ(A.Row1, 0);
  EXPECT_EQ(A.Col1, 0);
  EXPECT_EQ(A.Row2, 5);
  EXPECT_EQ(A.Col2, 3);
}

TEST_F(KeyboardTest, CtrlCAndCtrlVCarryABlockAsTabbedText) {
  Grid->Cells(0, 0)->SetText(u"a");
  Grid->Cells(0, 1)->SetText(u"b");
  Grid->Cells(1, 0)->SetText(u"c");
  Grid->Cells(1, 1)->SetText(u"=1+1");
  Grid->SetOptions(Grid->GetOptions() + TVeltGridOptions{vgoMultiSelect});
  Focus(0, 0);
  Press(plat::VK_RIGHT, TShiftState{plat::ssShift});
  Press(plat::VK_DOWN, TShiftState{plat::ssShift});
  Press('C', TShiftState{plat::ssCtrl});
  // Tabs part the columns and a line end follows every row, the last included. The formula is
  // copied as written, not as its result 2.
  EXPECT_EQ(plat::Clipboard()->GetAsText(), u"a\tb\r\nc\t=1+1\r\n");
  // The copied block must not stay selected; the paste is meant to start at the focused cell.
  Grid->ClearSelection();
  Grid->Cells(4, 3)->SetReadOnly(true);
  Focus(3, 2);
  // The block lands with its first cell on (3, 2). The read-only cell (4, 3) is passed over and
  // stays empty, while its neighbours are filled.
  Press('V', TShiftState{plat::ssCtrl});
  EXPECT_EQ(Text(3, 2), u"a");
  EXPECT_EQ(Text(3, 3), u"b");
  EXPECT_EQ(Text(4, 2), u"c");
  EXPECT_EQ(Text(4, 3), u"");  // read-only
  // Pasted text past the grid's edge is dropped.
  plat::Clipboard()->SetAsText(u"1\t2\t3\n4\n5\n6\n7");
  Focus(4, 2);
  // From (4, 2) only rows 4 and 5 are left, so 1 and 4 are stored and 5, 6 and 7 fall off the
  // bottom. The 3 would need a column 4. Lines ended by a bare line feed are split as well.
  Press('V', TShiftState{plat::ssCtrl});
  EXPECT_EQ(Text(4, 2), u"1");
  EXPECT_EQ(Text(5, 2), u"4");
}

TEST_F(KeyboardTest, CtrlDeleteAnsweredCancelDeletesNothing) {
  Grid->SetOptions(Grid->GetOptions() + TVeltGridOptions{vgoCanDelete, vgoConfirmDelete});
  Grid->Cells(2, 0)->SetText(u"row2");
  Focus(2, 0);
  // The checks sit in the handler, which runs in the middle of the key press. Its answer decides
  // whether the row goes.
  plat::SetMessageBoxHandler([](const UnicodeString& Text, const UnicodeString& Caption, plat::UINT Flags) {
    EXPECT_EQ(Text, u"确定要删除这行数据？");
    EXPECT_EQ(Caption, u"提示");
    EXPECT_EQ(Flags, 0x41u);
    return plat::IDCANCEL;
  });
  Press(plat::VK_DELETE, TShiftState{plat::ssCtrl});
  EXPECT_EQ(Grid->GetRows(), 6);
  // With OK the same keys remove row 2, the rows below move up, and the count drops from 6 to 5.
  plat::SetMessageBoxHandler([](const UnicodeString&, const UnicodeString&, plat::UINT) { return plat::IDOK; });
  Press(plat::VK_DELETE, TShiftState{plat::ssCtrl});
  EXPECT_EQ(Grid->GetRows(), 5);
  EXPECT_NE(Text(2, 0), u"row2");
}

TEST_F(KeyboardTest, DownInTheLastRowAppendsOnlyUnderCanAppend) {
  // Both options are taken away, so that Down in the last row has neither a new row nor another
  // column to go to.
  Grid->SetOptions(Grid->GetOptions() - TVeltGridOptions{vgoCanAppend, vgoAutoNextRowCol});
  Focus(5, 1);
  Press(plat::VK_DOWN);
  EXPECT_EQ(Grid->GetRows(), 6);
  EXPECT_EQ(Grid->ViewState().Row(), 5);
  Grid->SetOptions(Grid->GetOptions() + TVeltGridOptions{vgoCanAppend});
  // A seventh row is added and becomes the current one in the same press.
  Press(plat::VK_DOWN);
  EXPECT_EQ(Grid->GetRows(), 7);
  EXPECT_EQ(Grid->ViewState().Row(), 6);
}

TEST_F(KeyboardTest, RadioCellsStepWithUpAndDownOnlyWhenWritable) {
  TCellInfo* Cell = Grid->Cells(1, 1);
  Cell->SetCellType(ctRadioButton);
  Cell->GetItems()->SetText(u"x\r\ny\r\nz");
  // -1 means no item is chosen; the first Up then picks item 0.
  Cell->SetItemIndex(-1);
  Focus(1, 1);
  Press(plat::VK_UP);
  EXPECT_EQ(Cell->GetItemIndex(), 0);
  Press(plat::VK_DOWN);
  Press(plat::VK_DOWN);
  // The third Down finds item 2, the last, already chosen: it neither wraps round to 0 nor leaves
  // the cell.
  Press(plat::VK_DOWN);
  EXPECT_EQ(Cell->GetItemIndex(), 2);
  EXPECT_EQ(Grid->ViewState().Row(), 1);
  Cell->SetReadOnly(true);
  // A read-only radio cell still keeps the key to itself: the item stays, and so does the current
  // row.
  Press(plat::VK_UP);
  EXPECT_EQ(Cell->GetItemIndex(), 2);
  EXPECT_EQ(Grid->ViewState().Row(), 1);
}

TEST_F(KeyboardTest, EnterWithoutDirectionTogglesAWritableCheckBoxAndSpaceDoesNot) {
  // With no direction set, Enter has nowhere to move and is free to toggle the box.
  Grid->SetMoveDirEnter(mdNone);
  TCellInfo* Cell = Grid->Cells(0, 2);
  Cell->SetCellType(ctCheckBox);
  Focus(0, 2);
  Press(plat::VK_SPACE);
  EXPECT_FALSE(Cell->GetChecked());
  Press(plat::VK_RETURN);
  EXPECT_TRUE(Cell->GetChecked());
  Cell->SetReadOnly(true);
  Press(plat::VK_RETURN);
  EXPECT_TRUE(Cell->GetChecked());
}

TEST_F(KeyboardTest, ACellsOwnTabTargetTakesTabAndEnter) {
  Grid->Cells(0, 0)->SetTabNextRow(4);
  Grid->Cells(0, 0)->SetTabNextCol(3);
  Focus(0, 0);
  Press(plat::VK_TAB);
  EXPECT_EQ(Grid->ViewState().Row(), 4);
  EXPECT_EQ(Grid->ViewState().Col(), 3);
  Focus(0, 0);
  Press(plat::VK_RETURN);
  EXPECT_EQ(Grid->ViewState().Row(), 4);
  // A target outside the grid is not usable: Tab moves right.
  Grid->Cells(0, 0)->SetTabNextRow(40);
  Focus(0, 0);
  Press(plat::VK_TAB);
  EXPECT_EQ(Grid->ViewState().Row(), 0);
  EXPECT_EQ(Grid->ViewState().Col(), 1);
}

TEST_F(KeyboardTest, HomeAndEndScrollButKeepTheCurrentCell) {
  // 200 rows give End something to scroll; the fixture's few would not show it.
  Resize(200, 4);
  Focus(3, 1);
  Press(plat::VK_END);
  EXPECT_GT(Grid->Position(plat::SB_VERT), 0);
  EXPECT_EQ(Grid->ViewState().Row(), 3);
  Press(plat::VK_HOME);
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 0);
}

TEST_F(KeyboardTest, F2OpensTheEditorAndInsideTheKeyHandlingOpeningIsDeferred) {
  Grid->Cells(1, 2)->SetText(u"f2");
  Focus(1, 2);
  // Starts as true, so the check below also fails if the handler is never called.
  bool SeenWhileKey = true;
  Grid->OnKeyDown = [&](plat::TObject*, plat::WORD&, TShiftState) { SeenWhileKey = Grid->GetEditorMode(); };
  Press(plat::VK_F2);
  EXPECT_FALSE(SeenWhileKey);
  EXPECT_TRUE(Grid->GetEditorMode());
  EXPECT_EQ(Editor()->GetText(), u"f2");
}

}  // namespace
}  // namespace velt::testing
