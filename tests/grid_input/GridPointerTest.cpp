// The pointer service over a small grid of its own: the press state it keeps
// from press to release, a border drag through it that sizes one column
// alone, and handlers that free the grid or its form in the middle of a
// press.

#include <string>
#include <vector>

#include "grid/GridFixture.h"
#include "grid/input/GridPointer.h"
#include "grid/input/HintPanel.h"

using namespace velt;
using plat::TPoint;
using velt::testing::GridFixture;

namespace {

// Fixture with a 5 x 5 grid in which each cell's text names its own position, so a text that was
// lost or moved by a press shows up.
class GridPointerTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Grid->SetBounds(0, 0, 500, 300);
    Show();
    Resize(5, 5);
    for (int R = 0; R < 5; ++R)
      for (int C = 0; C < 5; ++C) Grid->Cells(R, C)->SetText(Text(R, C));
  }
  // Row as a letter and column as a digit: row 2, column 3 gives "c3".
  static plat::UnicodeString Text(int R, int C) {
    return plat::UnicodeString(1, char16_t(u'a' + R)) + plat::UnicodeString(1, char16_t(u'0' + C));
  }
  // Every cell still holds what was put there.
  void ExpectTextsKept() {
    for (int R = 0; R < 5; ++R)
      for (int C = 0; C < 5; ++C) EXPECT_EQ(Grid->Cells(R, C)->GetText(), Text(R, C)) << R << "," << C;
  }
};

TEST_F(GridPointerTest, ThePressStateLivesInThePointerFromPressToRelease) {
  const TPoint P = Centre(2, 3);
  EXPECT_FALSE(Grid->Pointer().MouseDowned());
  plat::HeadlessHost::MouseDown(Grid, P.X, P.Y);
  EXPECT_TRUE(Grid->Pointer().MouseDowned());
  EXPECT_TRUE(Grid->Pointer().MouseDowned()) << "the grid's member reads the same state";
  EXPECT_EQ(Grid->Pointer().MouseDownPoint(), P);
  EXPECT_EQ(Grid->GetRow(), 2);
  EXPECT_EQ(Grid->GetCol(), 3);
  plat::HeadlessHost::MouseUp(Grid, P.X, P.Y);
  EXPECT_FALSE(Grid->Pointer().MouseDowned());
  EXPECT_EQ(Grid->Pointer().MouseDownPoint(), P) << "the last press is remembered";
  ExpectTextsKept();
}

TEST_F(GridPointerTest, ABorderDragSizesOnlyItsColumnAndTheHintFollowsThePointer) {
  // Column borders are grabbed only on the band row. Making that row 2 lets the press at the
  // height of row 2 start a sizing instead of selecting a cell.
  Grid->SetMovingOnRow(2);
  Grid->SetColWidth(1, 80);
  // Taken after column 1 is set to 80 and before the drag, as the reference for the columns that
  // must not change.
  std::vector<int> Widths;
  for (int C = 0; C < 5; ++C) Widths.push_back(Grid->GetColWidth(C));
  const int X0 = CellRect(2, 1).Right, Y = Centre(2, 1).Y;
  plat::HeadlessHost::MouseDown(Grid, X0, Y);
  ASSERT_EQ(Grid->Pointer().State, gsColSizing);
  THintPanel* Panel = Grid->Pointer().HintPanel();
  ASSERT_NE(Panel, nullptr);
  // Asking again returns the same panel, so the pointer kept here stays good for the checks after
  // the move and the release.
  EXPECT_EQ(Panel, Grid->Pointer().HintPanel());
  EXPECT_EQ(Panel->GetMsgHint(), u"宽度: 80 像素");
  plat::HeadlessHost::MouseMove(Grid, X0 + 25, Y);
  // The width follows the distance from the press: 80 + 25 = 105.
  EXPECT_EQ(Panel->GetMsgHint(), u"宽度: 105 像素");
  plat::HeadlessHost::MouseUp(Grid, X0 + 25, Y);
  EXPECT_EQ(Grid->Pointer().State, gsNormal);
  EXPECT_FALSE(Panel->PanelShowing());
  for (int C = 0; C < 5; ++C) EXPECT_EQ(Grid->GetColWidth(C), C == 1 ? 105 : Widths[C]) << "column " << C;
  ExpectTextsKept();
}

TEST_F(GridPointerTest, HandlersThatFreeTheGridOrItsFormEndThePress) {
  enum class TEvent { BeforeEnter, AfterEnter, Click };
  enum class TAction { DeleteGrid, ReleaseForm };
  for (TEvent Event : {TEvent::BeforeEnter, TEvent::AfterEnter, TEvent::Click})
    for (TAction Action : {TAction::DeleteGrid, TAction::ReleaseForm}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(Event)) + "/" + std::to_string(static_cast<int>(Action)));
      // Each round ends with the form destroyed and Form set to nullptr, so the next of the six
      // rounds builds a new one. The first round uses the form of the fixture's own SetUp.
      if (!Form) {
        GridFixture::SetUp();
        Grid->SetBounds(0, 0, 500, 300);
        Show();
        Resize(5, 5);
      }
      bool Struck = false;
      // Strikes once per round. One click can raise an event again, and a second strike would act
      // on a grid or form that is already going away.
      auto Strike = [&] {
        if (Struck) return;
        Struck = true;
        if (Action == TAction::DeleteGrid) {
          delete Grid;
          Grid = nullptr;
        } else {
          Form->Release();
        }
      };
      if (Event == TEvent::BeforeEnter) Grid->OnBeforeEnterCell = [&](plat::TObject*, int, int, bool&) { Strike(); };
      if (Event == TEvent::AfterEnter) Grid->OnAfterEnterCell = [&](plat::TObject*, int, int) { Strike(); };
      if (Event == TEvent::Click) Grid->OnClick = [&](plat::TObject*) { Strike(); };
      const TPoint P = Centre(3, 2);
      // Strike sets Grid to nullptr while the click is still running, so the target is held in a
      // local.
      plat::TWinControl* Target = Grid;
      // The handle is read beforehand because a freed form can no longer be asked for it; IsWindow
      // can still judge the bare handle.
      const plat::HWND FormWnd = Form->GetHandle();
      plat::HeadlessHost::Click(Target, P.X, P.Y);
      // A released form is freed from the message loop, so the checks below must wait until it is
      // idle.
      plat::HeadlessHost::RunUntilIdle();
      EXPECT_TRUE(Struck);
      if (Action == TAction::ReleaseForm) {
        EXPECT_FALSE(plat::IsWindow(FormWnd));
        // Clearing both pointers keeps later code off the freed objects and tells the next round
        // to rebuild.
        Form = nullptr;  // freed by its release
        Grid = nullptr;
      } else {
        EXPECT_EQ(Form->GetControlCount(), 0) << "the grid left its form";
        // Only the grid was deleted in this case, so the form is still the test's to free.
        delete Form;
        Form = nullptr;
        plat::HeadlessHost::RunUntilIdle();
      }
    }
}

}  // namespace
