// Controls anchored to cells: automatic anchoring, following the cell
// through scrolling, sizes, hidden rows, structure edits and update blocks,
// moving and sizing with the mouse, fixing, removal and its bookkeeping.

#include <memory>

#include "grid/GridFixture.h"
#include "grid/objects/InnerControl.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "platform/windows/ExtCtrls.h"

using namespace velt;
using velt::testing::GridFixture;

namespace {

// Puts controls on a shown grid and checks, in pixels, that they hold their place relative to a
// cell while the layout, the anchor or the mouse changes. A control gets its anchor either by
// being parented to the grid, as Drop does, or through the InsertUserControl calls. The tests then
// read two things back: the anchor record with its row, column and fixed flag, and the control's
// own bounds. Offset ties the two together, because the distance from the cell's corner stays the
// same while the cell itself moves.
class AnchoredControlsTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Grid->SetBounds(0, 0, 400, 300);
    Resize(40, 8);
    Show();
  }
  // A panel owned by the form, placed on the grid at (X, Y).
  plat::TPanel* Drop(int X, int Y, int W = 40, int H = 30) {
    // The bounds are set before SetParent because parenting to the grid is what anchors the
    // control, and the corner it has at that moment picks the cell. Parented first, the panel
    // would be anchored wherever a new panel happens to lie.
    auto* P = new plat::TPanel(Form);
    P->SetBounds(X, Y, W, H);
    P->SetParent(Grid);
    plat::HeadlessHost::RunUntilIdle();
    return P;
  }
  // The control's corner less its anchor cell's corner.
  plat::TPoint Offset(plat::TWinControl* C, int Row, int Col) {
    // The cell is looked up again on each call, so the result can be compared across layout
    // changes without saving a position. With the cell's left edge at 100 and the control's at 105
    // the horizontal part is 5.
    plat::TRect R = CellRect(Row, Col);
    return plat::TPoint(C->GetLeft() - R.Left, C->GetTop() - R.Top);
  }
  // The grid gives null for an index past the end, so the tests that depend on a count assert it
  // before they dereference this.
  TInnerControl* Anchor(int Index = 0) { return Grid->GetUserControlAnchor(Index); }
  plat::LRESULT HitAt(plat::TWinControl* C, int X, int Y) {
    // WM_NCHITTEST carries screen coordinates, hence the conversion from the control's own. The
    // message goes to the control's window, so the answer shows whether the anchor's border
    // handling is in force there.
    plat::TPoint S = C->ClientToScreen(plat::TPoint(X, Y));
    return plat::SendMessage(C->GetHandle(), plat::WM_NCHITTEST, 0, plat::MAKELPARAM(S.X, S.Y));
  }
};

TEST_F(AnchoredControlsTest, AControlDroppedOnTheGridAnchorsToTheCellUnderItsCorner) {
  plat::TRect Cell = CellRect(2, 1);
  plat::TPanel* P = Drop(Cell.Left + 5, Cell.Top + 3);
  ASSERT_EQ(Grid->GetUserControlCount(), 1);
  EXPECT_EQ(Grid->GetUserControl(0), P);
  EXPECT_EQ(Anchor()->FRow, 2);
  EXPECT_EQ(Anchor()->FCol, 1);
  EXPECT_EQ(Anchor()->X, 5);
  EXPECT_EQ(Anchor()->Y, 3);
  EXPECT_FALSE(Anchor()->FFixPosSize);
  // Over the margin: no cell, and it stays where it was put.
  plat::TPanel* Q = Drop(3, 4);
  ASSERT_EQ(Grid->GetUserControlCount(), 2);
  EXPECT_EQ(Anchor(1)->FRow, -1);
  EXPECT_EQ(Anchor(1)->FCol, -1);
  // A taller row 0 shifts the cells below it, which would drag along a control that had a cell. Q
  // has none, so it keeps the corner 3, 4 and Drop's default size: 3 + 40 = 43 and 4 + 30 = 34.
  Grid->SetRowHeight(0, 50);
  EXPECT_EQ(Q->GetBoundsRect(), plat::TRect(3, 4, 43, 34));
  // A merged cell answers with its owner.
  Grid->MergeCells(5, 2, 6, 3);
  plat::TRect Inside = CellRect(6, 3);
  Drop(Inside.Left + 2, Inside.Top + 2);
  EXPECT_EQ(Anchor(2)->FRow, 5);
  EXPECT_EQ(Anchor(2)->FCol, 2);
  // The offset counts from the owner's top, so the distance between the tops of the two rectangles
  // is added to the 2 pixels of the drop.
  EXPECT_EQ(Anchor(2)->Y, CellRect(6, 3).Top + 2 - CellRect(5, 2).Top);
}

TEST_F(AnchoredControlsTest, TheControlFollowsItsCellThroughLayoutChanges) {
  plat::TRect Cell = CellRect(6, 2);
  plat::TPanel* P = Drop(Cell.Left + 4, Cell.Top + 2);
  // Row 6, column 2 is asked for at each step, also after InsertRow and DeleteCol. An anchor
  // therefore stands for a row and column number and does not travel with the content that sat
  // there.
  auto Expect = [&](const char* What) { EXPECT_EQ(Offset(P, 6, 2), plat::TPoint(4, 2)) << What; };
  plat::SendMessage(Grid->GetHandle(), plat::WM_VSCROLL, plat::SB_LINEDOWN, 0);
  // SB_LINEDOWN has the same value as SB_LINERIGHT, so on the horizontal bar this is one step to
  // the right.
  plat::SendMessage(Grid->GetHandle(), plat::WM_HSCROLL, plat::SB_LINEDOWN, 0);
  // Without this check the next expectation would pass even if the grid had not moved, since an
  // unmoved control keeps its offset too.
  ASSERT_LT(CellRect(6, 2).Top, Cell.Top) << "the grid scrolled";
  Expect("scrolled");
  Grid->SetRowHeight(1, 60);
  Expect("a taller row above");
  Grid->SetRowVisible(3, false);
  Expect("a row above hidden");
  Grid->SetColWidth(0, 90);
  Expect("a wider column before");
  Grid->InsertRow(0, 2, false);
  Expect("rows inserted");
  Grid->DeleteCol(0);
  Expect("a column deleted");
  Grid->BeginUpdate();
  // Seven more than the present width is a change whatever width column 0 has after the deletion.
  Grid->SetColWidth(0, Grid->GetColWidth(0) + 7);  // a layout change the block's end puts right
  Grid->EndUpdate();
  Expect("the end of an update block");
  Grid->SetWidth(300);
  Expect("the grid sized");
}

TEST_F(AnchoredControlsTest, InsertAndPlaceByCellAndByPoint) {
  auto* P = new plat::TPanel(Form);
  P->SetBounds(0, 0, 30, 20);
  P->SetParent(Form);
  // The panel still sits on the form here and has no anchor, so the call must parent it to the
  // grid as well as place it. Given a row and column it lands exactly on the cell's corner, and
  // the last argument becomes the fixed flag.
  Grid->InsertUserControl(P, 3, 2, true);
  EXPECT_EQ(P->GetParent(), Grid);
  EXPECT_EQ(Offset(P, 3, 2), plat::TPoint(0, 0));
  EXPECT_TRUE(Anchor()->FFixPosSize);
  // Again: moves it and takes the new flag.
  Grid->InsertUserControl(P, 4, 1, false);
  EXPECT_EQ(Grid->GetUserControlCount(), 1);
  EXPECT_EQ(Offset(P, 4, 1), plat::TPoint(0, 0));
  EXPECT_EQ(Anchor()->FRow, 4);
  EXPECT_FALSE(Anchor()->FFixPosSize);
  // Row 99 lies beyond the grid's 40 rows. The control goes to the grid's origin and keeps an
  // anchor without a cell, so it can be given a real place later, as the next call does.
  Grid->InsertUserControl(P, 99, 1, false);
  EXPECT_EQ(P->GetLeft(), 0);
  EXPECT_EQ(P->GetTop(), 0);
  EXPECT_EQ(Anchor()->FRow, -1);
  plat::TRect Cell = CellRect(1, 3);
  Grid->InsertUserControlByPos(P, Cell.Left + 6, Cell.Top + 1, false);
  EXPECT_EQ(Anchor()->FRow, 1);
  EXPECT_EQ(Anchor()->FCol, 3);
  EXPECT_EQ(Anchor()->X, 6);
  EXPECT_EQ(P->GetWidth(), 30);
  auto* Q = new plat::TPanel(Form);
  Q->SetBounds(0, 0, 10, 10);
  // Q has no parent at all before this call, and being the second control it is found at index 1
  // below.
  Grid->InsertUserControlByPos(Q, Cell.Left + 2, Cell.Top + 3, false);
  EXPECT_EQ(Offset(Q, 1, 3), plat::TPoint(2, 3));
  // Moving by point looks the cell up anew: Q leaves row 1, column 3 for row 7, and its offset is
  // counted from the new cell.
  Grid->SetUserControlPos(Q, CellRect(7, 0).Left + 1, CellRect(7, 0).Top + 1);
  EXPECT_EQ(Grid->GetUserControlAnchor(1)->FRow, 7);
  EXPECT_EQ(Grid->GetUserControlAnchor(1)->X, 1);
}

TEST_F(AnchoredControlsTest, BadIndicesAndUnknownControlsGiveNothing) {
  plat::TPanel* P = Drop(CellRect(1, 1).Left, CellRect(1, 1).Top);
  // Never given a parent, so no anchor is ever made for it.
  auto* Stranger = new plat::TPanel(Form);
  EXPECT_EQ(Grid->GetUserControl(-1), nullptr);
  EXPECT_EQ(Grid->GetUserControl(1), nullptr);
  EXPECT_EQ(Grid->GetUserControlAnchor(1), nullptr);
  EXPECT_EQ(Grid->FindUserControl(Stranger), -1);
  EXPECT_EQ(Grid->FindUserControl(nullptr), -1);
  // These five calls name an index, a control or a null that has no anchor. Each must pass without
  // effect, which the count of 1 and the unset flag of the real control confirm afterwards.
  Grid->FixUserControl(5, true);
  Grid->FixUserControl(Stranger, true);
  Grid->SetUserControlPos(Stranger, 5, 5);
  Grid->RemoveUserControl(Stranger);
  Grid->InsertUserControl(nullptr, 1, 1, false);
  EXPECT_EQ(Grid->GetUserControlCount(), 1);
  EXPECT_FALSE(Anchor()->FFixPosSize);
  // The anchor gave the new control the focus.
  EXPECT_EQ(Grid->ActivedUserControl(), P);
  Grid->SetFocus();
  EXPECT_EQ(Grid->ActivedUserControl(), nullptr);
  // This variant answers with an index, so nothing active is -1; 0 would mean the first control.
  EXPECT_EQ(Grid->ActivedUserControl2(), -1);
  Grid->FixUserControl(P, true);
  EXPECT_TRUE(Anchor()->FFixPosSize);
}

TEST_F(AnchoredControlsTest, TheUserMovesByTheBodyWithCtrlAndSizesByTheBorder) {
  plat::TRect Cell = CellRect(2, 1);
  plat::TPanel* P = Drop(Cell.Left + 2, Cell.Top + 2, 50, 40);
  EXPECT_EQ(HitAt(P, 25, 20), plat::HTCLIENT);
  // The panel is 50 by 40 with a 5-pixel sizing border. A point 2 pixels in hits the left side,
  // while 47, 38 is within 5 pixels of both the right and the bottom edge and so hits the corner.
  EXPECT_EQ(HitAt(P, 2, 20), plat::HTLEFT);
  EXPECT_EQ(HitAt(P, 47, 38), plat::HTBOTTOMRIGHT);
  // Ctrl held: the body drags the control onto another cell.
  plat::TRect Target = CellRect(5, 3);
  plat::TPoint From(P->GetLeft() + 20, P->GetTop() + 15);
  // The press takes the panel 20, 15 from its corner, and that grip is kept during the drag.
  // Adding the same 20 and 15 to the target cell's corner leaves 3 and 1, the offset expected of
  // the new anchor.
  plat::TPoint To(Target.Left + 20 + 3, Target.Top + 15 + 1);
  plat::HeadlessHost::MouseDown(Grid, From.X, From.Y, plat::mbLeft, {plat::ssCtrl});
  // A stop halfway makes the drag arrive in two moves, so the final place must come out right over
  // several steps.
  plat::HeadlessHost::MouseMove(Grid, (From.X + To.X) / 2, (From.Y + To.Y) / 2);
  plat::HeadlessHost::MouseMove(Grid, To.X, To.Y);
  plat::HeadlessHost::MouseUp(Grid, To.X, To.Y, plat::mbLeft, {plat::ssCtrl});
  EXPECT_EQ(Anchor()->FRow, 5);
  EXPECT_EQ(Anchor()->FCol, 3);
  EXPECT_EQ(Anchor()->X, 3);
  EXPECT_EQ(Anchor()->Y, 1);
  EXPECT_EQ(P->GetWidth(), 50);
  // The 5-pixel right border sizes it; the anchor stays.
  plat::TPoint Edge(P->GetLeft() + 48, P->GetTop() + 20);
  // The point 48 of 50 lies in the right border, so 30 pixels of travel widen the panel from 50 to
  // 80. The left edge does not move, which is why row and offset stay.
  plat::HeadlessHost::Drag(Grid, Edge, plat::TPoint(Edge.X + 30, Edge.Y));
  EXPECT_EQ(P->GetWidth(), 80);
  EXPECT_EQ(Anchor()->FRow, 5);
  EXPECT_EQ(Anchor()->X, 3);
  // Scrolling keeps the new anchor.
  plat::SendMessage(Grid->GetHandle(), plat::WM_VSCROLL, plat::SB_LINEDOWN, 0);
  EXPECT_EQ(Offset(P, 5, 3), plat::TPoint(3, 1));
}

TEST_F(AnchoredControlsTest, AFixedControlCanNeitherBeMovedNorSized) {
  plat::TRect Cell = CellRect(2, 1);
  plat::TPanel* P = Drop(Cell.Left, Cell.Top, 50, 40);
  // Automatic anchoring leaves a control unfixed, so the flag has to be set by hand before the two
  // gestures of the previous test are tried again.
  Grid->FixUserControl(P, true);
  plat::TRect Before = P->GetBoundsRect();
  plat::TPoint Edge(P->GetLeft() + 48, P->GetTop() + 20);
  plat::HeadlessHost::Drag(Grid, Edge, plat::TPoint(Edge.X + 30, Edge.Y));
  // The point is taken from the panel's present corner, so the press would still land on its body
  // if the border drag had moved it.
  plat::TPoint Body(P->GetLeft() + 20, P->GetTop() + 20);
  plat::HeadlessHost::MouseDown(Grid, Body.X, Body.Y, plat::mbLeft, {plat::ssCtrl});
  plat::HeadlessHost::MouseMove(Grid, Body.X + 60, Body.Y + 40);
  plat::HeadlessHost::MouseUp(Grid, Body.X + 60, Body.Y + 40, plat::mbLeft, {plat::ssCtrl});
  EXPECT_EQ(P->GetBoundsRect(), Before);
  EXPECT_EQ(Anchor()->FRow, 2);
}

TEST_F(AnchoredControlsTest, APressOnTheControlTakesTheCurrentCellAway) {
  // A current cell is needed first; otherwise the -1 at the end would prove nothing.
  ClickCell(1, 1);
  ASSERT_EQ(Grid->GetRow(), 1);
  auto* E = new plat::TEdit(Form);
  E->SetBounds(CellRect(4, 2).Left, CellRect(4, 2).Top, 60, 20);
  E->SetParent(Grid);
  ASSERT_EQ(Grid->GetUserControlCount(), 1);
  // The point 10, 8 in a 60 by 20 edit is outside the 5-pixel border, so this is a press on the
  // body and not the start of sizing.
  plat::HeadlessHost::Click(E, 10, 8);
  EXPECT_EQ(Grid->GetRow(), -1);
}

TEST_F(AnchoredControlsTest, RemovingAFocusedControlGivesTheGridTheFocus) {
  auto* E = new plat::TEdit(Form);
  E->SetBounds(CellRect(1, 1).Left, CellRect(1, 1).Top, 60, 20);
  E->SetParent(Grid);
  // The focus change is allowed to settle and then asserted, because the hand-over to the grid is
  // expected of a control that really has the focus.
  E->SetFocus();
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(E->Focused());
  EXPECT_EQ(Grid->ActivedUserControl(), E);
  EXPECT_EQ(Grid->ActivedUserControl2(), 0);
  // Removal ends the anchoring and nothing else: the focus passes to the grid while the edit stays
  // its child.
  Grid->RemoveUserControl(E);
  EXPECT_TRUE(Grid->Focused());
  EXPECT_EQ(Grid->GetUserControlCount(), 0);
  EXPECT_EQ(E->GetParent(), Grid);  // the control itself stays
  // Without its anchor the control answers its own hit test again.
  EXPECT_EQ(HitAt(E, 2, 10), plat::HTCLIENT);
}

TEST_F(AnchoredControlsTest, AControlThatLeavesTheGridGetsItsWindowProcedureBack) {
  plat::TPanel* P = Drop(CellRect(1, 1).Left, CellRect(1, 1).Top, 50, 40);
  // Shows that the anchor's border handling is active, so that HTCLIENT at the same point after
  // the move to the form means it has been taken off.
  ASSERT_EQ(HitAt(P, 2, 20), plat::HTLEFT);
  P->SetParent(Form);
  EXPECT_EQ(Grid->GetUserControlCount(), 0);
  EXPECT_EQ(HitAt(P, 2, 20), plat::HTCLIENT);
  // Freed while anchored: the anchor goes with it.
  plat::TPanel* Q = Drop(CellRect(2, 1).Left, CellRect(2, 1).Top);
  ASSERT_EQ(Grid->GetUserControlCount(), 1);
  delete Q;
  EXPECT_EQ(Grid->GetUserControlCount(), 0);
  Grid->SetRowHeight(0, 40);  // re-placing touches nothing freed
}

TEST_F(AnchoredControlsTest, AHandlerThatRemovesItsControlDuringAPressIsSafe) {
  plat::TPanel* P = Drop(CellRect(1, 1).Left, CellRect(1, 1).Top, 50, 40);
  // The anchor is removed while it is still passing on the press that called this handler. The
  // panel itself survives, so it can be anchored again for the second round.
  P->OnMouseDown = [&](plat::TObject*, plat::TMouseButton, plat::TShiftState, int, int) {
    Grid->RemoveUserControl(P);
  };
  plat::HeadlessHost::Click(P, 20, 20);
  EXPECT_EQ(Grid->GetUserControlCount(), 0);
  P->OnMouseDown = [&](plat::TObject*, plat::TMouseButton, plat::TShiftState, int, int) { delete P; };
  Grid->InsertUserControl(P, 1, 1, false);
  // This click goes to the grid by coordinates and not to P, because P is deleted during the press
  // and must not be used by the caller afterwards.
  plat::HeadlessHost::Click(Grid, CellRect(1, 1).Left + 20, CellRect(1, 1).Top + 20);
  EXPECT_EQ(Grid->GetUserControlCount(), 0);
}

TEST_F(AnchoredControlsTest, TheGridsOwnPartsAreNotAnchored) {
  Grid->SetGridType(gtExcel);
  ASSERT_NE(Grid->GetTopPanel(), nullptr);
  EXPECT_EQ(Grid->GetUserControlCount(), 0);
  // The editors, their pick list and calendar, and the rich edits that paint
  // and measure rich text are the grid's own.
  Grid->Cells(1, 1)->SetCellType(ctMemo);
  Grid->Cells(1, 2)->SetCellType(ctRichEdit);
  Grid->Cells(1, 2)->SetText(u"rich");
  Grid->Cells(1, 3)->SetCellType(ctCombo);
  Grid->Cells(1, 3)->GetItems()->SetText(u"a\nb");
  Grid->Cells(1, 4)->SetCellType(ctDate);
  Grid->Cells(1, 5)->SetCellType(ctSpinEdit);
  Grid->Cells(1, 6)->SetAutoHeight(true);
  // One pass per column from 0 to 5: F2 starts editing, F4 drops the combo's list in column 3 and
  // the calendar in column 4, and Escape with the idle run finishes the column before the next
  // begins. A helper control wrongly taken for a user control would raise the count checked below.
  for (int C = 0; C <= 5; ++C) {
    ClickCell(1, C);
    Key(plat::VK_F2);
    if (C == 3 || C == 4) Key(plat::VK_F4);
    Key(plat::VK_ESCAPE);
    plat::HeadlessHost::RunUntilIdle();
  }
  Grid->GetRowAutoHeight(1, 2, u"rich");
  EXPECT_EQ(Grid->GetUserControlCount(), 0);
  // Any other control the grid owns is anchored like the host's.
  auto* Own = new plat::TPanel(Grid);
  // Here the grid is both owner and parent, as it may be for its helpers, so ownership alone must
  // not keep a control from being anchored.
  Own->SetBounds(CellRect(3, 2).Left + 4, CellRect(3, 2).Top + 1, 30, 10);
  Own->SetParent(Grid);
  ASSERT_EQ(Grid->GetUserControlCount(), 1);
  EXPECT_EQ(Grid->GetUserControl(0), Own);
  EXPECT_EQ(Anchor()->FRow, 3);
  EXPECT_EQ(Anchor()->FCol, 2);
  Grid->SetRowHeight(0, 60);
  EXPECT_EQ(Offset(Own, 3, 2), plat::TPoint(4, 1)) << "it follows its cell";
  // Empties the list, so that Anchor() with its default index 0 means the panel dropped next.
  Grid->ClearUserControl();
  // A control dropped on a spreadsheet grid's heading band has no cell.
  plat::TPanel* P = Drop(CellRect(0, 0).Left + 2, 2);
  EXPECT_EQ(Anchor()->FRow, -1);
  EXPECT_EQ(P->GetTop(), 2);
  Grid->ClearUserControl();
  EXPECT_EQ(Grid->GetUserControlCount(), 0);
}

TEST_F(AnchoredControlsTest, FreeingTheGridLeavesItsAnchoredControlsSound) {
  auto* Other = new plat::TPanel(Form);
  Other->SetParent(Form);
  auto* P = new plat::TPanel(Form);
  P->SetBounds(CellRect(1, 1).Left, CellRect(1, 1).Top, 20, 20);
  P->SetParent(Grid);
  ASSERT_EQ(Grid->GetUserControlCount(), 1);
  // Moving to another parent drops the first anchor, so the insertion that follows has to make a
  // new one and parent the panel back.
  P->SetParent(Other);
  Grid->InsertUserControl(P, 1, 1, false);  // parented back by the anchor
  // The panel belongs to the form but is a child of the grid at this moment, so the grid goes
  // while the anchor is still in place.
  delete Grid;
  // Grid is shared with the fixture and would otherwise point at a freed object from here on.
  Grid = nullptr;
  plat::HeadlessHost::RunUntilIdle();
  Other->SetBounds(0, 0, 100, 100);
}

}  // namespace

// The grid drawn onto a foreign canvas, a bitmap or a metafile, carries its
// anchored controls where their cells land in the drawn window, and none
// that lie outside it.
TEST_F(AnchoredControlsTest, DrawingTheGridElsewhereDrawsItsAnchoredControls) {
  plat::TRect Cell = CellRect(2, 1);
  plat::TPanel* P = Drop(Cell.Left + 5, Cell.Top + 3, 40, 30);
  P->SetColor(plat::TColor(0x00FFFF));  // yellow
  // Without a bevel the whole 40 by 30 face has one colour, so counting yellow pixels measures the
  // panel.
  P->SetBevelOuter(plat::bvNone);
  ASSERT_EQ(Grid->GetUserControlCount(), 1);
  // Where the panel lies in the grid block, whose origin is the corner of
  // row 0, column 0.
  const int PX = Grid->GetColsW(0) + 5, PY = Grid->GetRowsH(1) + 3;
  struct Case {
    bool Metafile;
    int X, Y;      // the window's corner in the block
    // False for the last case alone: its window begins at PX + 60, 20 pixels beyond the panel's
    // right edge at PX + 40.
    bool Shows;
  } Cases[] = {{false, 0, 0, true}, {false, 30, 20, true}, {true, 0, 0, true}, {true, 30, 20, true},
               {false, PX + 60, 0, false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::Message() << "metafile " << C.Metafile << " at " << C.X << "," << C.Y);
    plat::TBitmap B;
    B.SetPixelFormat(plat::pf24bit);
    B.SetSize(300, 200);
    B.GetCanvas()->GetBrush()->SetColor(plat::clWhite);
    B.GetCanvas()->FillRect(plat::TRect(0, 0, 300, 200));
    if (C.Metafile) {
      plat::TMetafile M;
      M.SetWidth(300);
      M.SetHeight(200);
      {
        // The inner block destroys the recording canvas before M is played. As in the VCL, a
        // metafile receives what was drawn when its canvas goes away.
        plat::TMetafileCanvas Rec(&M, nullptr);
        Grid->DrawPrn(&Rec, 300, 200, C.X, C.Y, false);
      }
      // Played at its recorded size of 300 by 200, so the metafile cases can be checked pixel for
      // pixel like the bitmap ones.
      B.GetCanvas()->StretchDraw(plat::TRect(0, 0, 300, 200), &M);
    } else {
      Grid->DrawPrn(B.GetCanvas(), 300, 200, C.X, C.Y, false);
    }
    int Yellow = 0;
    // Starts inside out, so the first yellow pixel sets all four sides: a hit at 35, 43 gives 35,
    // 43, 36, 44. Right and bottom are exclusive, hence the + 1.
    plat::TRect Ink(300, 200, 0, 0);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x)
        if (B.GetCanvas()->GetPixel(x, y) == plat::TColor(0x00FFFF)) {
          ++Yellow;
          Ink = plat::TRect(std::min(Ink.Left, x), std::min(Ink.Top, y), std::max(Ink.Right, x + 1), std::max(Ink.Bottom, y + 1));
        }
    if (!C.Shows) {
      EXPECT_EQ(Yellow, 0);
      continue;
    }
    EXPECT_EQ(B.GetCanvas()->GetPixel(PX - C.X + 20, PY - C.Y + 15), plat::TColor(0x00FFFF));
    // Three pixels left of the panel must show something else; a canvas flooded with yellow would
    // pass the check before this one.
    EXPECT_NE(B.GetCanvas()->GetPixel(PX - C.X - 3, PY - C.Y + 15), plat::TColor(0x00FFFF));
    EXPECT_EQ(Ink, plat::TRect(PX - C.X, PY - C.Y, PX - C.X + 40, PY - C.Y + 30)) << "the panel's place and size";
    // The area is 1200 and the tolerance 70, about one row and one column of pixels, while the
    // outline above must match exactly.
    EXPECT_NEAR(Yellow, 40 * 30, 40 + 30) << "the panel's size";
  }
  // The cells are still drawn beneath.
  EXPECT_EQ(Grid->GetUserControlCount(), 1);
}
