// What the heading panels hand on to the grid's own mouse handling: a press
// on a heading commits the editor, closes the grid's lists and takes the
// focus but selects no cell; the cursor over the bands comes from the grid;
// moves and releases drive the grid's sizing line, panning and events.
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "grid/InnerPanel.h"
#include "grid/edit/CellPopups.h"
#include "grid/edit/InplaceEditor.h"
#include "grid/edit/PopupListbox.h"
#include "grid/input/GridNavigation.h"
#include "grid/input/GridPointer.h"
#include "grid/input/HintPanel.h"

namespace velt::testing {
namespace {

using plat::TPoint;
using plat::TRect;

class PanelHandOffTest : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    Options({vgoEditing}, {vgoShowFilter, vgoSorting});
    Show();
    Grid->SetFocus();
    plat::HeadlessHost::RunUntilIdle();
    Grid->OnMouseDown = [this](plat::TObject*, plat::TMouseButton, plat::TShiftState, int X, int Y) {
      Log("Down", X, Y);
    };
    Grid->OnMouseUp = [this](plat::TObject*, plat::TMouseButton, plat::TShiftState, int X, int Y) {
      Log("Up", X, Y);
    };
    Grid->OnClick = [this](plat::TObject*) { Log("Click", 0, 0); };
    Grid->OnLeaveCell = [this](plat::TObject*, int R, int C) { Log("Leave", R, C); };
    Grid->OnAfterEnterCell = [this](plat::TObject*, int R, int C) { Log("Enter", R, C); };
    Grid->OnAfterEdit = [this](plat::TObject*, int R, int C) { Log("AfterEdit", R, C); };
  }
  void TearDown() override {
    if (Grid && Grid->HandleAllocated()) plat::PostMessage(Grid->GetHandle(), plat::WM_NULL, 0, 0);
    plat::HeadlessHost::RunUntilIdle();
    PanelFixture::TearDown();
  }
  void Options(std::initializer_list<TVeltGridOption> Add, std::initializer_list<TVeltGridOption> Remove = {}) {
    TVeltGridOptions O = Grid->GetOptions();
    for (auto A : Add) O.Include(A);
    for (auto R : Remove) O.Exclude(R);
    Grid->SetOptions(O);
  }
  void Log(const char* What, int A, int B) {
    Events.push_back(std::string(What) + "(" + std::to_string(A) + "," + std::to_string(B) + ")");
  }
  int Count(const std::string& What) const {
    int N = 0;
    for (const auto& E : Events)
      if (E.rfind(What + "(", 0) == 0) ++N;
    return N;
  }
  void Focus(int R, int C) {
    Grid->SetFocusCell(R, C);
    plat::HeadlessHost::RunUntilIdle();
  }
  TPoint HeadingCentre(int Col) {
    TRect R = Top()->TopCellRect(Col);
    return TPoint((R.Left + R.Right) / 2 - 8, R.Height() / 2);
  }
  TPoint RowHeadingCentre(int Row) {
    TRect R = Left()->LeftCellRect(Row);
    return TPoint(R.Width() / 2, (R.Top + R.Bottom) / 2);
  }
  // The grid client point of a panel point.
  std::string GridPoint(TInnerPanel* P, TPoint Pt) {
    return "(" + std::to_string(Pt.X + P->GetLeft()) + "," + std::to_string(Pt.Y + P->GetTop()) + ")";
  }
  plat::TCursor CursorOver(TInnerPanel* P, int X, int Y) {
    plat::HeadlessHost::MouseMove(P, X, Y);
    plat::HCURSOR H = plat::GetCursor();
    for (plat::TCursor C : {plat::crHSplit, plat::crVSplit, plat::crCross, plat::crArrow})
      if (H == plat::Screen->GetCursors(C)) return C;
    return plat::crDefault;
  }
  std::string Current() { return std::to_string(Grid->ViewState().Row()) + "," + std::to_string(Grid->ViewState().Col()); }

  std::vector<std::string> Events;
};

TEST_F(PanelHandOffTest, AHeadingPressCommitsTheEditorAndRaisesTheGridsEventsButEntersNoCell) {
  Options({}, {vgoAutoSelectCol, vgoAutoSelectRow});
  Focus(2, 1);
  Type(u"42");
  ASSERT_TRUE(Grid->GetEditorMode());
  Events.clear();
  const TPoint P = HeadingCentre(3);
  plat::HeadlessHost::Click(Top(), P.X, P.Y);
  EXPECT_FALSE(Grid->GetEditorMode()) << "the press commits the open editor";
  EXPECT_EQ(Grid->PeekCell(2, 1)->GetText(), u"42");
  EXPECT_EQ(Count("AfterEdit"), 1);
  EXPECT_EQ(Current(), "2,1") << "a heading is no cell";
  EXPECT_EQ(Count("Leave"), 0);
  EXPECT_EQ(Count("Enter"), 0);
  // The grid's events see the point in its own coordinates, once each.
  const std::string At = GridPoint(Top(), P);
  EXPECT_EQ(Events, (std::vector<std::string>{"AfterEdit(2,1)", "Down" + At, "Click(0,0)", "Up" + At}));
  EXPECT_FALSE(Grid->Pointer().MouseDowned());
  EXPECT_FALSE(Grid->Navigation().ChangingCell());
  // A row heading: the same, and under vgoAlwaysShowEditor it opens no
  // editor on the cell the hit test would clamp the point to.
  Options({vgoAlwaysShowEditor});
  Events.clear();
  const TPoint R = RowHeadingCentre(4);
  plat::HeadlessHost::Click(Left(), R.X, R.Y);
  EXPECT_EQ(Current(), "2,1");
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Count("Down"), 1);
  EXPECT_EQ(Count("Enter"), 0);
}

TEST_F(PanelHandOffTest, AFormulaBeingTypedKeepsItsEditorAndTheBandsPointAtNothing) {
  Options({vgoSorting, vgoColSizing, vgoMultiSelect, vgoAutoSelectCol, vgoAutoSelectRow});
  Grid->Cells(0, 0)->SetText(u"4");
  Texts(3, {u"3", u"1", u"2"});
  Focus(2, 1);
  Type(u"=A1+");
  ASSERT_TRUE(Grid->GetEditorMode());
  Events.clear();
  const TPoint P = HeadingCentre(3);
  plat::HeadlessHost::Click(Top(), P.X, P.Y);
  const TPoint R = RowHeadingCentre(4);
  plat::HeadlessHost::Click(Left(), R.X, R.Y);
  plat::HeadlessHost::Click(Top(), 5, 5);
  const int Edge = Top()->TopCellRect(0).Right - 1, Width = Grid->GetColWidth(0);
  plat::HeadlessHost::Drag(Top(), TPoint(Edge, 8), TPoint(Edge + 20, 8));
  ASSERT_TRUE(Grid->GetEditorMode());
  EXPECT_EQ(Grid->GetEditor()->GetText(), u"=A1+") << "a heading is no cell to point at";
  EXPECT_EQ(Current(), "2,1");
  EXPECT_EQ(Grid->ViewState().SelBegin().Row, -1) << "nothing selected";
  EXPECT_EQ(Grid->GetSortCol(), -1) << "nothing sorted";
  EXPECT_EQ(Grid->GetColWidth(0), Width) << "nothing sized";
  EXPECT_EQ(Count("Down"), 4);
  Type(u"1");
  Key(plat::VK_RETURN);
  EXPECT_EQ(Grid->PeekCell(2, 1)->GetText(), u"=A1+1");
}

TEST_F(PanelHandOffTest, ADoubleClickOnAHeadingLeavesTheCurrentGroupHeaderAlone) {
  // Row 1 heads a group of rows 2 to 4 grouped by column 0 (row 5 its
  // footer); a double click on it toggles the group, one on a heading does
  // not.
  Options({}, {vgoAutoSelectCol, vgoAutoSelectRow, vgoColSizing});
  Texts(0, {u"", u"k", u"k", u"k"});
  Grid->SetSortBeginRow(1);
  Grid->SetSortEndRow(3);
  Grid->Group(u"0", -1, true);
  Grid->ExpandAllNode();
  ASSERT_EQ(Grid->RowType(1), 1);
  ASSERT_EQ(Grid->RowType(5), 2);
  ASSERT_TRUE(Grid->GetRowVisible(2));
  Focus(1, 0);
  TPoint P = HeadingCentre(3);
  plat::HeadlessHost::DoubleClick(Top(), P.X, P.Y);
  P = RowHeadingCentre(1);
  plat::HeadlessHost::DoubleClick(Left(), P.X, P.Y);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_TRUE(Grid->GetRowVisible(2));
  EXPECT_EQ(Current(), "1,0");
  // The same double click on the header itself closes the group.
  const TRect Header = CellRect(1, 2);
  plat::HeadlessHost::DoubleClick(Grid, (Header.Left + Header.Right) / 2, (Header.Top + Header.Bottom) / 2);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(Grid->GetRowVisible(2));
}

TEST_F(PanelHandOffTest, APressOnTheBandBeyondTheLastHeadingActsOnNoColumnOrRow) {
  Options({vgoSorting, vgoMultiSelect, vgoAutoSelectCol, vgoAutoSelectRow});
  Texts(3, {u"3", u"1", u"2"});
  int Clicked = -1;
  Grid->OnClickColumnTitle = [&](plat::TObject*, int Col) { Clicked = Col; };
  Grid->OnClickRowTitle = [&](plat::TObject*, int Row) { Clicked = Row; };
  const int Beyond = Top()->TopCellRect(Grid->GetCols() - 1).Right + 20;
  ASSERT_LT(Beyond, Top()->GetWidth());
  plat::HeadlessHost::Click(Top(), Beyond, 8);
  EXPECT_EQ(Grid->GetSortCol(), -1);
  EXPECT_EQ(Clicked, -1);
  EXPECT_EQ(Grid->ViewState().SelBegin().Row, -1);
  Resize(3, 4);
  const int Below = Left()->LeftCellRect(Grid->GetRows() - 1).Bottom + 20;
  ASSERT_LT(Below, Left()->GetHeight());
  plat::HeadlessHost::Click(Left(), 10, Below);
  EXPECT_EQ(Clicked, -1);
  EXPECT_EQ(Grid->ViewState().SelBegin().Row, -1);
  // The last heading itself still answers.
  const TRect Last = Left()->LeftCellRect(2);
  plat::HeadlessHost::Click(Left(), 10, (Last.Top + Last.Bottom) / 2);
  EXPECT_EQ(Clicked, 2);
  EXPECT_TRUE(Left()->WholeRowSelected(2));
}

TEST_F(PanelHandOffTest, CancelModeInTheMiddleOfABandPressEndsItWithoutSizingMovingOrSorting) {
  Options({vgoColSizing, vgoShowSizeInfo, vgoSorting}, {vgoMultiSelect});
  Texts(1, {u"3", u"1", u"2"});
  auto Modal = [this] {
    plat::PushMessageBoxAnswer(plat::IDOK);
    Grid->MessageBox(u"modal", u"", plat::MB_OK);
  };
  // A border drag in the band.
  const int Edge = Top()->TopCellRect(1).Right - 1;
  const int Width = Grid->GetColWidth(1);
  plat::HeadlessHost::MouseDown(Top(), Edge, 8);
  plat::HeadlessHost::MouseMove(Top(), Edge + 25, 8);
  ASSERT_EQ(Grid->Pointer().State, gsColSizing);
  Modal();
  EXPECT_EQ(Grid->Pointer().State, gsNormal);
  EXPECT_EQ(Grid->GetColWidth(1), Width) << "the release sent at -1, -1 sets no size";
  EXPECT_FALSE(Grid->Pointer().HintPanel()->PanelShowing());
  plat::HeadlessHost::MouseUp(Top(), Edge + 25, 8);
  EXPECT_EQ(Grid->GetColWidth(1), Width);
  // A heading click: no sort.
  TPoint P = HeadingCentre(1);
  plat::HeadlessHost::MouseDown(Top(), P.X, P.Y);
  Modal();
  plat::HeadlessHost::MouseUp(Top(), P.X, P.Y);
  EXPECT_EQ(Grid->GetSortCol(), -1);
  EXPECT_FALSE(Top()->FDowned);
  // A heading move: nothing moves and the drag image goes.
  Options({vgoColMoving}, {vgoSorting});
  P = HeadingCentre(2);
  plat::HeadlessHost::MouseDown(Top(), P.X, P.Y);
  plat::HeadlessHost::MouseMove(Top(), P.X - 30, P.Y);
  ASSERT_TRUE(Top()->FStarted);
  Modal();
  EXPECT_FALSE(Top()->FStarted);
  EXPECT_FALSE(plat::IsWindowVisible(Top()->GetDragControl()->GetHandle()));
  plat::HeadlessHost::MouseUp(Top(), P.X - 30, P.Y);
  EXPECT_EQ(Grid->PeekCell(0, 1)->GetText(), u"3") << "no column moved";
  EXPECT_EQ(Grid->PeekCell(0, 2), nullptr);
  // Another window taking the capture ends the move the same way.
  plat::HeadlessHost::MouseDown(Top(), P.X, P.Y);
  plat::HeadlessHost::MouseMove(Top(), P.X - 30, P.Y);
  ASSERT_TRUE(Top()->FStarted);
  plat::SetCapture(Form->GetHandle());
  EXPECT_FALSE(Top()->FDowned);
  EXPECT_FALSE(plat::IsWindowVisible(Top()->GetDragControl()->GetHandle()));
  plat::ReleaseCapture();
  plat::HeadlessHost::MouseUp(Top(), P.X - 30, P.Y);
  EXPECT_EQ(Grid->PeekCell(0, 1)->GetText(), u"3");
}

TEST_F(PanelHandOffTest, WholeColumnAndRowSelectionsOutliveTheGridsPressHandling) {
  Options({vgoMultiSelect, vgoAutoSelectCol, vgoAutoSelectRow, vgoAlwaysShowEditor});
  Focus(3, 0);
  Type(u"x");
  ASSERT_TRUE(Grid->GetEditorMode());
  TPoint P = HeadingCentre(2);
  plat::HeadlessHost::Click(Top(), P.X, P.Y, plat::mbLeft, {plat::ssShift});
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Grid->PeekCell(3, 0)->GetText(), u"x") << "committed to its own cell";
  EXPECT_TRUE(Top()->WholeColSelected(0));
  EXPECT_TRUE(Top()->WholeColSelected(2));
  EXPECT_EQ(Grid->ViewState().SelEnd().Row, Grid->GetRows() - 1);
  P = RowHeadingCentre(5);
  plat::HeadlessHost::Click(Left(), P.X, P.Y);
  EXPECT_TRUE(Left()->WholeRowSelected(5));
  EXPECT_FALSE(Grid->GetEditorMode());
  // A drag along the row headings still selects the rows passed.
  plat::HeadlessHost::Drag(Left(), RowHeadingCentre(1), RowHeadingCentre(3));
  EXPECT_EQ(Grid->ViewState().SelBegin().Row, 1);
  EXPECT_EQ(Grid->ViewState().SelEnd().Row, 3);
  EXPECT_EQ(Grid->ViewState().SelEnd().Col, Grid->GetCols() - 1);
}

// A combo cell at (2, 1) of the items one and two, showing two, its button
// always shown.
TCellInfo* ComboOfTwo(TCustomVeltGrid* Grid) {
  TCellInfo* Combo = Grid->Cells(2, 1);
  Combo->SetCellType(ctCombo);
  Combo->SetDirectInput(false);
  for (const char16_t* T : {u"one", u"two"}) Combo->GetItems()->Add(T);
  Combo->SetText(u"two");
  return Combo;
}

TEST_F(PanelHandOffTest, AHeadingPressClosesTheGridsDroppedListWithoutTakingItsItem) {
  Options({vgoAlwaysShowButton});
  TCellInfo* Combo = ComboOfTwo(Grid);
  Grid->InitPopupList(2, 1);
  Grid->DropDownPopupList();
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(Grid->Popups().ListVisible());
  Grid->Popups().PickList()->SetItemIndex(0);
  const TPoint P = HeadingCentre(3);
  plat::HeadlessHost::Click(Top(), P.X, P.Y);
  EXPECT_FALSE(Grid->Popups().ListVisible());
  EXPECT_EQ(Combo->GetText(), u"two");
}

// The same as a user does it: the list dropped by a click on the cell's
// button, the first item highlighted by the pointer over it, then a press on
// a heading.
TEST_F(PanelHandOffTest, AHeadingPressClosesTheListDroppedByItsButtonWithoutTakingTheItemPointedAt) {
  Options({vgoAlwaysShowButton});
  TCellInfo* Combo = ComboOfTwo(Grid);
  Grid->Cells(3, 1)->SetText(u"below");
  const TRect B = Grid->Popups().CellButtonRect(Grid->CellRect(2, 1));
  plat::HeadlessHost::Click(Grid, B.Left + B.Width() / 2, B.Top + B.Height() / 2);
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(Grid->Popups().ListVisible());
  TPopupEditListbox* L = Grid->Popups().PickList();
  const TRect Item = L->ItemRect(0);
  plat::HeadlessHost::MouseMove(L, Item.Left + 3, Item.Top + 2);
  EXPECT_EQ(L->GetItemIndex(), 0) << "the item under the pointer is highlighted";
  const TPoint P = HeadingCentre(3);
  plat::HeadlessHost::Click(Top(), P.X, P.Y);
  EXPECT_FALSE(Grid->Popups().ListVisible());
  EXPECT_EQ(Combo->GetText(), u"two");
  EXPECT_EQ(Grid->Cells(3, 1)->GetText(), u"below");
}

TEST_F(PanelHandOffTest, TheGridChoosesTheCursorOverTheBandsAndThePanelsOwnShowsElsewhere) {
  Options({vgoColSizing, vgoRowSizing});
  Top()->SetCursor(plat::crCross);
  Left()->SetCursor(plat::crCross);
  const int Edge = Top()->TopCellRect(1).Right - 1;
  EXPECT_EQ(CursorOver(Top(), Edge, 8), plat::crHSplit);
  EXPECT_EQ(CursorOver(Top(), HeadingCentre(1).X, 8), plat::crCross);
  const TRect R = Left()->LeftCellRect(2);
  EXPECT_EQ(CursorOver(Left(), R.Width() / 2, R.Bottom - 1), plat::crVSplit);
  EXPECT_EQ(CursorOver(Left(), R.Width() / 2, (R.Top + R.Bottom) / 2), plat::crCross);
  // Without the sizing options a border is a plain part of the band.
  Options({}, {vgoColSizing});
  EXPECT_EQ(CursorOver(Top(), Edge, 8), plat::crCross);
}

TEST_F(PanelHandOffTest, ASizingDragStartedInTheBandEndsOnTheReleaseOnce) {
  Options({vgoColSizing, vgoShowSizeInfo});
  const int Edge = Top()->TopCellRect(1).Right - 1;
  const int Width = Grid->GetColWidth(1);
  plat::HeadlessHost::MouseDown(Top(), Edge, 8);
  EXPECT_EQ(Count("Down"), 0) << "a border press stays with the panel";
  EXPECT_EQ(Grid->Pointer().State, gsColSizing);
  // Moves over the cells still reach the panel holding the capture; the
  // grid moves its line and the hint follows.
  plat::HeadlessHost::MouseMove(Top(), Edge + 30, 60);
  ASSERT_NE(Grid->Pointer().HintPanel(), nullptr);
  EXPECT_EQ(Grid->GetColWidth(1), Width);
  plat::HeadlessHost::MouseUp(Top(), Edge + 30, 60);
  EXPECT_EQ(Grid->GetColWidth(1), Width + 30);
  EXPECT_EQ(Grid->Pointer().State, gsNormal);
  EXPECT_EQ(Grid->Pointer().FMovingCol, -1);
  EXPECT_FALSE(plat::IsWindowVisible(Grid->Pointer().HintPanel()->GetHandle()));
  EXPECT_EQ(Count("Up"), 1);
  EXPECT_EQ(Count("Click"), 0) << "no press of the grid's own was in progress";
}

TEST_F(PanelHandOffTest, WithoutMultiSelectADragAlongTheHeadingsPansTheView) {
  Resize(12, 30);
  Options({}, {vgoMultiSelect, vgoColMoving});
  ASSERT_EQ(Grid->ViewState().LeftTop().Col, 0);
  const std::string Before = Current();
  const TPoint From = HeadingCentre(4);
  plat::HeadlessHost::Drag(Top(), From, TPoint(From.X - 200, From.Y));
  EXPECT_GT(Grid->ViewState().LeftTop().Col, 0);
  EXPECT_EQ(Current(), Before) << "panning enters no cell";
}

TEST_F(PanelHandOffTest, PressesThePanelKeepsCommitTheEditorFirst) {
  // A filter that hides the edited row, the corner and a border: none of
  // them leaves the editor open over a cell that moved or vanished.
  Options({vgoShowFilter, vgoColSizing, vgoMultiSelect, vgoAutoSelectCol, vgoAutoSelectRow});
  Texts(1, {u"", u"", u"", u"", u""});
  Focus(2, 1);
  Type(u"zz");
  ASSERT_TRUE(Grid->GetEditorMode());
  Events.clear();
  ChooseFilter(1, ftBlanks);
  EXPECT_FALSE(Grid->GetRowVisible(2)) << "the edited row is filtered out";
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_FALSE(Grid->GetEditor()->Visible());
  EXPECT_EQ(Grid->PeekCell(2, 1)->GetText(), u"zz");
  EXPECT_EQ(Count("AfterEdit"), 1);
  ChooseFilter(1, ftAll);
  Focus(3, 2);
  Type(u"c");
  plat::HeadlessHost::Click(Top(), 5, 5);
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Grid->PeekCell(3, 2)->GetText(), u"c");
  EXPECT_EQ(Grid->ViewState().SelEnd().Row, Grid->GetRows() - 1) << "the corner still selects all";
  Focus(4, 0);
  Type(u"b");
  const int Edge = Top()->TopCellRect(0).Right - 1;
  plat::HeadlessHost::Drag(Top(), TPoint(Edge, 8), TPoint(Edge + 20, 8));
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Grid->PeekCell(4, 0)->GetText(), u"b");
}

TEST_F(PanelHandOffTest, HandlersThatRebuildTheWindowOrReleaseTheFormDuringAHeadingClickEndItSafely) {
  Options({vgoSorting});
  Texts(0, {u"3", u"1", u"2"});
  Grid->OnSorted = [this](plat::TObject*, int) { Grid->RecreateWnd(); };
  TPoint P = HeadingCentre(0);
  plat::HeadlessHost::Click(Top(), P.X, P.Y);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Grid->GetSortCol(), 0);
  EXPECT_TRUE(Grid->HandleAllocated());
  EXPECT_EQ(Count("Up"), 1);
  EXPECT_FALSE(Grid->Pointer().MouseDowned());
  // The grid's own mouse-down event releases the form in the middle of the
  // hand-off; the release frees it once the press is over.
  Grid->OnSorted = nullptr;
  Grid->OnMouseDown = [this](plat::TObject*, plat::TMouseButton, plat::TShiftState, int, int) { Form->Release(); };
  const plat::HWND FormWnd = Form->GetHandle();
  P = HeadingCentre(1);
  plat::HeadlessHost::Click(Top(), P.X, P.Y);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(plat::IsWindow(FormWnd));
  Form = nullptr;  // freed by its release
  Grid = nullptr;
}

}  // namespace
}  // namespace velt::testing
