/*
 * Drives in-place editing through typed keys, direct grid calls and focus changes, then checks the
 * stored text, the recorded events, and whether and where the editor shows. A typical case
 * prepares cells, picks the current one with Focus, opens the editor by a key or Edit(), and
 * closes it by Enter, Escape, HideEditor or a move of the focus. The fixture's Events list grows
 * for the whole test, so a case that counts events clears it where its count should begin. Layout
 * and focus changes are followed by RunUntilIdle before the editor is checked.
 */
#include "EditFixture.h"

#include "foundation/CellTypes.h"
#include "grid/GridPainter.h"
#include "grid/VeltColumn.h"
#include "grid/edit/EditSession.h"

namespace velt::testing {
namespace {

using plat::UnicodeString;

class EditingFlowTest : public EditFixture {};

TEST_F(EditingFlowTest, TypedDigitsAreStoredAsTheyComeAndEnterCommitsOnceAndMovesDown) {
  Grid->Cells(1, 1)->SetText(u"old");
  Events.clear();
  Focus(1, 1);
  Type(u"1");
  ASSERT_TRUE(Grid->GetEditorMode());
  ASSERT_TRUE(EditorShown());
  // The first character replaces "old" instead of being appended to it; the second then extends
  // the text to "12".
  EXPECT_EQ(Editor()->GetText(), u"1");
  EXPECT_EQ(Text(1, 1), u"1");
  Type(u"2");
  EXPECT_EQ(Editor()->GetText(), u"12");
  EXPECT_EQ(Text(1, 1), u"12");
  EXPECT_GE(Count("Change"), 2);
  // Typing writes the cell's text and reports OnChange, yet OnSetText stays silent until the
  // commit, where it fires once for both digits.
  EXPECT_EQ(Count("SetText"), 0);
  Key(plat::VK_RETURN);
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_FALSE(EditorShown());
  EXPECT_EQ(Text(1, 1), u"12");
  EXPECT_EQ(Count("SetText"), 1);
  EXPECT_EQ(Count("UpdateData"), 1);
  EXPECT_EQ(Count("AfterEdit"), 1);
  // The default Enter direction is down: the current cell goes from (1,1) to (2,1).
  EXPECT_EQ(Grid->ViewState().Row(), 2);
  EXPECT_EQ(Grid->ViewState().Col(), 1);
}

TEST_F(EditingFlowTest, EscapeRestoresTheOpeningTextWithoutAfterEdit) {
  Grid->Cells(0, 0)->SetText(u"keep");
  Focus(0, 0);
  Type(u"xyz");
  // The cell already holds the typed text before any commit, so the cancel has to write "keep"
  // back, not merely close the editor.
  EXPECT_EQ(Text(0, 0), u"xyz");
  Events.clear();
  Key(plat::VK_ESCAPE);
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Text(0, 0), u"keep");
  EXPECT_EQ(Count("AfterEdit"), 0);
  EXPECT_EQ(Count("UpdateData"), 0);
  EXPECT_EQ(Grid->ViewState().Row(), 0);
}

TEST_F(EditingFlowTest, EnterWithoutDirectionOpensThenCloses) {
  // With no direction to move in, Enter toggles the editor on the current cell: the first press
  // opens it with the stored text, the second closes it.
  Grid->SetMoveDirEnter(mdNone);
  Grid->Cells(2, 2)->SetText(u"abc");
  Focus(2, 2);
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(Grid->GetEditorMode());
  EXPECT_EQ(Editor()->GetText(), u"abc");
  Key(plat::VK_RETURN);
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Grid->ViewState().Row(), 2);
  EXPECT_EQ(Text(2, 2), u"abc");
}

TEST_F(EditingFlowTest, ClosingWithoutChangeFiresNoCommitEventsButAFormulaIsEvaluatedAgain) {
  Grid->Cells(0, 0)->SetText(u"5");
  // Labels put the column letter first and count rows from one, so A1 is cell (0,0) and this
  // formula sits in B1.
  Grid->Cells(0, 1)->SetText(u"=A1*2");
  Focus(0, 0);
  Grid->Edit();
  ASSERT_TRUE(Grid->GetEditorMode());
  Events.clear();
  Grid->HideEditor();
  EXPECT_EQ(Count("AfterEdit"), 0);
  Focus(0, 1);
  Grid->Edit();
  Grid->HideEditor();
  EXPECT_EQ(Count("UpdateData"), 1);
  // The count runs on from the clear before the first close, which added no OnAfterEdit, so this
  // one comes from the unchanged formula.
  EXPECT_EQ(Count("AfterEdit"), 1);
}

TEST_F(EditingFlowTest, AFormulaCommittedIsEvaluatedAndItsDependantsFollow) {
  Grid->Cells(0, 0)->SetText(u"2");
  Grid->Cells(2, 1)->SetText(u"3");
  // (0,2) is C1, (2,1) is B3 and (3,3) is D4, which makes a chain: C1 feeds D4, and D4 feeds the
  // sum in (4,3).
  Grid->Cells(3, 3)->SetText(u"=C1*10");
  Grid->Cells(4, 3)->SetText(u"=SUM(D4:D4)+1");
  Focus(0, 2);
  Type(u"=A1+");
  // TODO(mouse): a click on B3 in point mode adds its label.
  Type(u"B3");
  Key(plat::VK_RETURN);
  EXPECT_EQ(Text(0, 2), u"=A1+B3");
  // 2 + 3 gives 5, then 5 * 10 gives 50, and 50 + 1 gives 51.
  EXPECT_DOUBLE_EQ(Grid->Cells(0, 2)->GetFormulaValue().AsDouble(), 5.0);
  EXPECT_DOUBLE_EQ(Grid->Cells(3, 3)->GetFormulaValue().AsDouble(), 50.0);
  EXPECT_DOUBLE_EQ(Grid->Cells(4, 3)->GetFormulaValue().AsDouble(), 51.0);
  // A change of B3 reaches the chain through the commit of its editor.
  Focus(2, 1);
  Type(u"4");
  Key(plat::VK_RETURN);
  // "4" replaced the "3" in B3, so the chain becomes 2 + 4 = 6, then 60, then 61.
  EXPECT_DOUBLE_EQ(Grid->Cells(0, 2)->GetFormulaValue().AsDouble(), 6.0);
  EXPECT_DOUBLE_EQ(Grid->Cells(4, 3)->GetFormulaValue().AsDouble(), 61.0);
}

TEST_F(EditingFlowTest, ReadOnlyCellsOpenNoEditorAndTakeNoText) {
  Grid->Cells(1, 0)->SetText(u"fixed");
  Grid->Cells(1, 0)->SetReadOnly(true);
  int Presses = 0;
  Grid->OnKeyPress = [&](plat::TObject*, plat::WideChar&) { ++Presses; };
  Focus(1, 0);
  Type(u"q");
  EXPECT_FALSE(Grid->GetEditorMode());
  // OnKeyPress still sees the key on a read-only cell; only the editor and the text are held back.
  EXPECT_EQ(Presses, 1);
  EXPECT_EQ(Text(1, 0), u"fixed");
  // OnGetReadOnly has the last word, for positions without a cell too.
  Grid->OnGetReadOnly = [](plat::TObject*, int R, int, bool& ReadOnly) { ReadOnly = R == 3; };
  // The handler's answer overrides the cell's own flag, which is still set here.
  EXPECT_FALSE(Grid->GetCellReadOnly(1, 0));
  EXPECT_TRUE(Grid->GetCellReadOnly(3, 2));
  // The handler answers false for row -1, but a position outside the grid is read-only regardless.
  EXPECT_TRUE(Grid->GetCellReadOnly(-1, 2));
  Focus(3, 2);
  Grid->Edit();
  EXPECT_FALSE(Grid->GetEditorMode());
}

TEST_F(EditingFlowTest, TheEditorOpensOnlyOnEditableCellTypes) {
  struct Case {
    TCellType Type;
    bool WithObject;
    bool Opens;
  } Cases[] = {
      {ctEdit, false, true},      {ctHyperLink, false, false}, {ctHyperLink, true, true},
      {ctCheckBox, true, false},  {ctRadioButton, true, false}, {ctCombo, false, true},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(static_cast<int>(K.Type));
    Grid->HideEditor();
    Grid->Columns(1)->SetCellType(K.Type);
    // Index 17 is row 4 times 4 columns plus column 1, the cell (4,1). Dropping it keeps one
    // case's cell type from leaking into the next, so without WithObject the type comes from the
    // column alone.
    Grid->DeleteItem2(4 * 4 + 1);
    if (K.WithObject) Grid->Cells(4, 1)->SetCellType(K.Type);
    Focus(4, 1);
    Grid->Edit();
    EXPECT_EQ(Grid->GetEditorMode(), K.Opens);
  }
}

TEST_F(EditingFlowTest, AComboCellWithoutDirectInputOpensButDropsTheCharacter) {
  Grid->Cells(0, 3)->SetCellType(ctCombo);
  Grid->Cells(0, 3)->SetDirectInput(false);
  Grid->Cells(0, 3)->SetText(u"one");
  Focus(0, 3);
  Type(u"z");
  // The key opens the editor, but with direct input off its character reaches neither the editor's
  // text nor the cell.
  EXPECT_TRUE(Grid->GetEditorMode());
  EXPECT_EQ(Text(0, 3), u"one");
}

TEST_F(EditingFlowTest, ChangingTheSortedColumnsTextRemovesTheSortMarkOnlyWhenItDiffers) {
  Grid->Cells(1, 2)->SetText(u"a");
  Grid->SetSortCol(2);
  Focus(1, 2);
  Grid->Edit();
  Grid->HideEditor();
  // An open and close that leaves "a" as it was keeps the mark; the "b" committed next differs and
  // resets the sort column to -1.
  EXPECT_EQ(Grid->GetSortCol(), 2);
  Type(u"b");
  Key(plat::VK_RETURN);
  EXPECT_EQ(Grid->GetSortCol(), -1);
}

TEST_F(EditingFlowTest, LeavingTheGridForAnotherControlCommits) {
  auto* Other = new plat::TEdit(Form);
  Other->SetParent(Form);
  Other->SetBounds(500, 400, 80, 20);
  Focus(0, 0);
  Type(u"7");
  ASSERT_TRUE(Grid->GetEditorMode());
  Events.clear();
  Other->SetFocus();
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Count("AfterEdit"), 1);
  EXPECT_EQ(Text(0, 0), u"7");
}

TEST_F(EditingFlowTest, AWideFrameRepaintsTheNeighbourOnCommitAndAThinOneDoesNot) {
  TCellInfo* Cell = Grid->Cells(2, 1);
  Grid->Cells(2, 2)->SetText(u"n");
  Cell->SetRightFrame(true);
  Cell->SetRightFrameWidth(1);
  // The paint counter is a running total, so each measurement is the difference around a single
  // UpdateRoundCell call.
  int Before = Grid->Painter().CellPaintCount();
  Grid->UpdateRoundCell(Grid->GetCanvas(), 2, 1);
  int Thin = Grid->Painter().CellPaintCount() - Before;
  Cell->SetRightFrameWidth(2);
  Before = Grid->Painter().CellPaintCount();
  Grid->UpdateRoundCell(Grid->GetCanvas(), 2, 1);
  int Wide = Grid->Painter().CellPaintCount() - Before;
  EXPECT_EQ(Thin, 1);
  // At width 2 the frame also costs a repaint of the right neighbour (2,2); at width 1 just the
  // cell itself is painted.
  EXPECT_EQ(Wide, 2);
}

TEST_F(EditingFlowTest, BadPositionsChangeNothing) {
  Grid->SetEditText(9, 9, u"x", false);
  Grid->SetEditText(-1, 0, u"x", false);
  EXPECT_EQ(Grid->CellRect(-1, 0), plat::TRect());
  // Without a current row, neither Edit nor the direct InternalShowEditor has a cell to open on.
  Grid->SetRow(-1);
  Grid->Edit();
  Grid->InternalShowEditor();
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_TRUE(Events.empty());
}

TEST_F(EditingFlowTest, TheEditStyleFollowsTheCellType) {
  struct Case {
    TCellType Type;
    TEditStyle Style;
  } Cases[] = {{ctEdit, esSimple}, {ctCombo, esPickList}, {ctDate, esPickList},
               {ctButton, esEllipsis}, {ctMemo, esSimple}};
  for (const Case& K : Cases) {
    Grid->Cells(1, 1)->SetCellType(K.Type);
    EXPECT_EQ(Grid->GetEditStyle(1, 1), K.Style);
    EXPECT_EQ(Grid->GetSelfEditStyle(1, 1), K.Style);
  }
  // Row 9 lies outside the six rows and falls back to the simple style.
  EXPECT_EQ(Grid->GetEditStyle(9, 1), esSimple);
}

TEST_F(EditingFlowTest, GetEditTextRunsTheTwoEventsAroundTheSeparatorRemoval) {
  Grid->OnGetText = [](plat::TObject*, int, int, UnicodeString& T) { T += u"+g"; };
  Grid->OnEditText = [](plat::TObject*, int, int, UnicodeString& T) { T += u"+e"; };
  // Each handler appends its own mark, so the result proves the order: OnGetText first, OnEditText
  // on its output.
  EXPECT_EQ(Grid->GetEditText(Grid->Cells(0, 0), u"t"), u"t+g+e");
}

// Sizes, merges and the end of an update block move the cell under an open
// editor: the next paint takes the editor, plain or memo, along.
TEST_F(EditingFlowTest, UnderAlwaysShowEditorTheEditorReopensAfterStructureEdits) {
  Grid->SetOptions(Grid->GetOptions() + TVeltGridOptions{vgoAlwaysShowEditor});
  Focus(2, 1);
  Grid->ShowEditor();
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(EditorShown());
  struct Case {
    const char* What;
    void (*Edit)(TCustomVeltGrid*);
  } Cases[] = {
      {"insert row", [](TCustomVeltGrid* G) { G->InsertRow(0, 1, false); }},
      {"delete row", [](TCustomVeltGrid* G) { G->DeleteRow(0); }},
      {"append row", [](TCustomVeltGrid* G) { G->AppendRow(2, false); }},
      {"insert column", [](TCustomVeltGrid* G) { G->InsertCol(0, 1); }},
      {"delete column", [](TCustomVeltGrid* G) { G->DeleteCol(0); }},
      {"append column", [](TCustomVeltGrid* G) { G->AppendCol(1, false); }},
  };
  // The edits pile up on one grid and may shift the current cell, so its position is read again
  // from ViewState after each.
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    C.Edit(Grid);
    plat::HeadlessHost::RunUntilIdle();
    ASSERT_TRUE(Grid->GetEditorMode());
    EXPECT_TRUE(EditorShown());
    // CellEditRect takes the column before the row, the reverse of Cells.
    EXPECT_EQ(Grid->EditSession().Active()->GetBoundsRect(),
              Grid->CellEditRect(Grid->ViewState().Col(), Grid->ViewState().Row()));
  }
  // A read-only current cell gets none.
  Grid->Cells(Grid->ViewState().Row(), Grid->ViewState().Col())->SetReadOnly(true);
  // Removing the last row is one more structure edit, the kind that reopened the editor above; the
  // read-only flag now prevents it.
  Grid->DeleteRow(Grid->GetRows() - 1);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(Grid->GetEditorMode());
}

TEST_F(EditingFlowTest, AnOpenEditorFollowsItsCellWhenTheLayoutMovesIt) {
  // The "height" case types into this cell, so the memo editor is covered as well as the plain
  // one.
  Grid->Cells(2, 3)->SetCellType(ctMemo);
  struct Case {
    int Row, Col;
    const char* Move;
  };
  for (const Case& K : {Case{1, 2, "width"}, Case{2, 3, "height"}, Case{1, 2, "update block"}}) {
    SCOPED_TRACE(K.Move);
    Focus(K.Row, K.Col);
    Type(u"x");
    // The pointer is kept across the layout change, so the checks below require this very control
    // to have moved with its cell.
    plat::TWinControl* E = Grid->EditSession().Active();
    ASSERT_TRUE(Grid->GetEditorMode());
    ASSERT_NE(E, nullptr);
    const std::string Move = K.Move;
    if (Move == "width") {
      // Each change is made before the edited cell: a wider column 0 or 1 pushes column 2 right, a
      // taller row 0 pushes row 2 down.
      Grid->SetColWidth(0, Grid->GetColWidth(0) + 30);
    } else if (Move == "height") {
      Grid->SetRowHeight(0, Grid->GetRowHeight(0) + 20);
    } else {
      Grid->BeginUpdate();
      Grid->SetColWidth(1, Grid->GetColWidth(1) + 25);
      Grid->EndUpdate();
    }
    plat::HeadlessHost::RunUntilIdle();
    ASSERT_TRUE(Grid->GetEditorMode());
    EXPECT_EQ(E->GetBoundsRect(), Grid->CellEditRect(K.Col, K.Row));
    EXPECT_TRUE(plat::IsWindowVisible(E->GetHandle()));
    // Escape puts the opening text back, and HideEditor makes sure the next case starts without an
    // open editor.
    Key(plat::VK_ESCAPE);
    Grid->HideEditor();
  }
}

}  // namespace
}  // namespace velt::testing
