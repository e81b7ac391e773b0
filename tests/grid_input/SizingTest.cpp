// Sizing rows and columns by their borders: the size texts, the hint panel,
// the dotted line that a move only moves, the release that sets the size,
// and cancel mode in the middle of a drag.

#include "foundation/GridDrawing.h"
#include "grid/GridFixture.h"
#include "grid/GridPainter.h"
#include "grid/input/GridPointer.h"
#include "grid/input/HintPanel.h"

using namespace velt;
using plat::TPoint;
using plat::TRect;
using plat::UnicodeString;
using velt::testing::GridFixture;

namespace {

// Provides a grid of 8 rows and 5 columns and the means to detect the sizing line, which is drawn
// over the cells. A test takes a Column of pixels before the drag and counts the differences
// afterwards; zero means the line has been removed without a trace.
class SizingTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Grid->SetBounds(0, 0, 600, 400);
    Show();
    Resize(8, 5);
    // A fixed starting width, so that the expected texts and sums can be written out: 120 at the
    // press, 150 after 30 pixels.
    Grid->SetColWidth(1, 120);
  }
  // How many pixels of column X (rows Top..Bottom) differ from Before.
  int ChangedInColumn(const std::vector<long long>& Before, int X, int Top, int Bottom) {
    // Before must come from Column with the same Top and Bottom, since entry 0 stands for the
    // pixel at Top.
    int N = 0;
    for (int Y = Top; Y < Bottom; ++Y)
      if (PixelAt(X, Y) != Before[static_cast<size_t>(Y - Top)]) ++N;
    return N;
  }
  std::vector<long long> Column(int X, int Top, int Bottom) {
    std::vector<long long> V;
    for (int Y = Top; Y < Bottom; ++Y) V.push_back(PixelAt(X, Y));
    return V;
  }
  // Together with LineBottom this gives the span in which the line is looked for. Both add the
  // vertical offset, so the span follows the grid's content.
  int LineTop() { return Grid->GetTopMargin() + Grid->GetOffy(); }
  int LineBottom() { return Grid->GetGridHeight() - Grid->GetBottomMargin() + Grid->GetOffy(); }
};

TEST_F(SizingTest, ResizeBandsStoreNegativeValuesAsZero) {
  // The band set through MovingOnRow is read back as ResizeColOnRow, and the one set through
  // MovingOnCol as ResizeRowOnCol.
  Grid->SetMovingOnRow(-5);
  EXPECT_EQ(Grid->GetResizeColOnRow(), 0);
  Grid->SetMovingOnRow(3);
  EXPECT_EQ(Grid->GetResizeColOnRow(), 3);
  Grid->SetMovingOnCol(-1);
  EXPECT_EQ(Grid->GetResizeRowOnCol(), 0);
  Grid->SetMovingOnCol(2);
  EXPECT_EQ(Grid->GetResizeRowOnCol(), 2);
}

// The expected numbers correspond to 96 pixels per inch: 120 / 96 = 1.25 inches, and 1.25 * 25.4 =
// 31.75 millimetres. The metric and inch texts also carry the pixel count.
TEST_F(SizingTest, SizeTextsFollowTheUnit) {
  struct {
    TUnitType Unit;
    const char16_t* Width;
    const char16_t* Height;
  } Cases[] = {
      {utPixel, u"宽度: 120 像素", u"高度: 120 像素"},
      {utMillimeter, u"宽度: 31.75 毫米 (120 像素)", u"高度: 31.75 毫米 (120 像素)"},
      {utInch, u"宽度: 1.25 英寸 (120 像素)", u"高度: 1.25 英寸 (120 像素)"},
  };
  for (const auto& C : Cases) {
    Grid->SetUnitType(C.Unit);
    EXPECT_EQ(Grid->WidthInfo(120), C.Width);
    EXPECT_EQ(Grid->HeightInfo(120), C.Height);
  }
  Grid->SetUnitType(utPixel);
  EXPECT_EQ(Grid->WidthInfo(0), u"宽度: 0 像素");
}

TEST_F(SizingTest, TheHintPanelFitsItsTextAndStaysWhereItShowed) {
  auto* Panel = new THintPanel(Form);
  Panel->SetParent(Form);
  EXPECT_FALSE(Panel->GetVisible());
  EXPECT_EQ(Panel->GetFont()->GetName(), u"Tahoma");
  Panel->SetHintPanelText(u"宽度: 120 像素");
  plat::TCanvas* C = Panel->GetCanvas();
  // The text must be measured in the panel's own font, or the expected size would not match. The
  // panel adds 20 pixels to the width and 4 to the height.
  C->GetFont()->Assign(Panel->GetFont());
  EXPECT_EQ(Panel->GetWidth(), CanvasTextWidth(C, u"宽度: 120 像素") + 20);
  EXPECT_EQ(Panel->GetHeight(), CanvasTextHeight(C, u"宽度: 120 像素") + 4);
  Panel->ShowHintPanelAt(TPoint(50, 60), u"宽度: 120 像素");
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_TRUE(Panel->PanelShowing());
  EXPECT_EQ(Panel->GetLeft(), 50);
  EXPECT_EQ(Panel->GetTop(), 60);
  Panel->ShowHintPanelAt(TPoint(200, 10), u"宽度: 120 像素");
  // While the panel is visible a new call replaces its text but ignores the position.
  Panel->ShowHintPanelAt(TPoint(200, 10), u"宽度: 121 像素");
  EXPECT_EQ(Panel->GetLeft(), 50) << "a visible panel is not moved";
  EXPECT_EQ(Panel->GetMsgHint(), u"宽度: 121 像素");
  // Its look: the info colour inside, grey top-left, black bottom-right.
  plat::HeadlessHost::RunUntilIdle();
  // PixelAt takes grid coordinates, so the panel's corner goes through the screen to reach them.
  // The samples are taken at the middle of each edge, away from the corners where grey and black
  // meet.
  TPoint O = Grid->ScreenToClient(Panel->ClientToScreen(TPoint(0, 0)));
  const int W = Panel->GetWidth(), H = Panel->GetHeight();
  EXPECT_EQ(PixelAt(O.X, O.Y + H / 2), 0xC8D0D4);
  EXPECT_EQ(PixelAt(O.X + W / 2, O.Y), 0xC8D0D4);
  EXPECT_EQ(PixelAt(O.X + W - 1, O.Y + H / 2), 0);
  EXPECT_EQ(PixelAt(O.X + W / 2, O.Y + H - 1), 0);
  EXPECT_EQ(PixelAt(O.X + 3, O.Y + H / 2), plat::ColorToRGB(plat::clInfoBk));
  Panel->HideHintPanel();
  EXPECT_FALSE(Panel->PanelShowing());
}

TEST_F(SizingTest, ADragMovesOnlyTheLineAndTheHintAndTheReleaseSetsTheWidth) {
  Option(vgoShowSizeInfo, true);
  Grid->Cells(0, 2)->SetText(u"right");
  // Lets the new text be painted first, so that the pixels recorded below are final.
  plat::HeadlessHost::RunUntilIdle();
  const TRect Before2 = CellRect(0, 2);
  const int X0 = CellRect(0, 1).Right, X1 = X0 + 30;
  const int Top = LineTop(), Bottom = LineBottom();
  auto Clean0 = Column(X0, Top, Bottom), Clean1 = Column(X1, Top, Bottom);

  Grid->Pointer().BeginSizing(true, 1, TPoint(X0, 20));
  EXPECT_EQ(Grid->Pointer().State, gsColSizing);
  EXPECT_EQ(Grid->Pointer().FMovingCol, 1);
  // The line is dotted, so part of the column keeps its colour; a third of the pixels is enough to
  // prove it is there.
  EXPECT_GT(ChangedInColumn(Clean0, X0, Top, Bottom), (Bottom - Top) / 3) << "the dotted line";
  THintPanel* Panel = Grid->Pointer().HintPanel();
  ASSERT_NE(Panel, nullptr);
  EXPECT_TRUE(Grid->Pointer().OwnerHintPanel());
  EXPECT_EQ(Panel->GetParent(), Form);
  EXPECT_TRUE(Panel->PanelShowing());
  EXPECT_EQ(Panel->GetMsgHint(), u"宽度: 120 像素");
  TPoint OnForm = Form->ScreenToClient(Grid->ClientToScreen(TPoint(X0, 20)));
  EXPECT_EQ(Panel->GetLeft(), OnForm.X);
  // The panel belongs to the form, so the press point is converted to form coordinates before its
  // height and a gap of 10 pixels are taken off.
  EXPECT_EQ(Panel->GetTop(), OnForm.Y - Panel->GetHeight() - 10) << "raised above the press point";

  const int Paints = Grid->Painter().CellPaintCount();
  // The drag from X0 to X1 adds 30 pixels to the starting 120. The hint shows 150 at once, while
  // the column keeps its width and no cell is repainted.
  Grid->Pointer().TrackSizing(X1, 25);
  plat::TRect Update;
  EXPECT_FALSE(plat::GetUpdateRect(Grid->GetHandle(), &Update, false)) << "a move invalidates nothing";
  EXPECT_EQ(ChangedInColumn(Clean0, X0, Top, Bottom), 0) << "the old line is gone";
  EXPECT_GT(ChangedInColumn(Clean1, X1, Top, Bottom), (Bottom - Top) / 3);
  EXPECT_EQ(Panel->GetMsgHint(), u"宽度: 150 像素");
  EXPECT_EQ(Grid->GetColWidth(1), 120) << "only the release sets the size";
  EXPECT_EQ(Grid->Painter().CellPaintCount(), Paints);

  Grid->Pointer().FinishSizing(X1, 25);
  EXPECT_EQ(Grid->Pointer().State, gsNormal);
  EXPECT_EQ(Grid->GetColWidth(1), 150);
  EXPECT_FALSE(Panel->PanelShowing());
  EXPECT_EQ(CellRect(0, 2).Left, Before2.Left + 30) << "the cells to the right move";
  EXPECT_EQ(Grid->Pointer().FMovingCol, -1);
}

TEST_F(SizingTest, RowsSizeTheSameWayAndDragsBelowZeroStopAtZero) {
  Option(vgoShowSizeInfo, true);
  const int H = Grid->GetRowHeight(2);
  const int Y0 = CellRect(2, 0).Bottom;
  Grid->Pointer().BeginSizing(false, 2, TPoint(40, Y0));
  EXPECT_EQ(Grid->Pointer().State, gsRowSizing);
  EXPECT_EQ(Grid->Pointer().HintPanel()->GetMsgHint(), Grid->HeightInfo(H));
  Grid->Pointer().TrackSizing(40, Y0 + 7);
  EXPECT_EQ(Grid->Pointer().HintPanel()->GetMsgHint(), Grid->HeightInfo(H + 7));
  // Dragging 50 pixels above the row's top edge would give a height of -50; both the hint and the
  // release use 0 instead.
  Grid->Pointer().TrackSizing(40, Y0 - H - 50);
  EXPECT_EQ(Grid->Pointer().HintPanel()->GetMsgHint(), Grid->HeightInfo(0));
  Grid->Pointer().FinishSizing(40, Y0 - H - 50);
  EXPECT_EQ(Grid->GetRowHeight(2), 0);
}

TEST_F(SizingTest, WithoutSizeInfoOnlyTheLineShowsUnlessDesigning) {
  Option(vgoShowSizeInfo, false);
  const int X0 = CellRect(0, 1).Right;
  auto Clean = Column(X0, LineTop(), LineBottom());
  Grid->Pointer().BeginSizing(true, 1, TPoint(X0, 20));
  EXPECT_EQ(Grid->Pointer().HintPanel(), nullptr);
  EXPECT_GT(ChangedInColumn(Clean, X0, LineTop(), LineBottom()), 0);
  // Released where it was pressed, so the width stays the same and the column of pixels must match
  // the first one exactly.
  Grid->Pointer().FinishSizing(X0, 20);
  EXPECT_EQ(ChangedInColumn(Clean, X0, LineTop(), LineBottom()), 0);
  // In design mode the panel appears even though the option is still off.
  Grid->SetDesigning(true);
  Grid->Pointer().BeginSizing(true, 1, TPoint(X0, 20));
  ASSERT_NE(Grid->Pointer().HintPanel(), nullptr);
  EXPECT_TRUE(Grid->Pointer().HintPanel()->PanelShowing());
  Grid->Pointer().FinishSizing(X0, 20);
}

TEST_F(SizingTest, CancelModeEndsTheDragWithoutChangingTheSize) {
  Option(vgoShowSizeInfo, true);
  const int X0 = CellRect(0, 1).Right;
  auto Clean = Column(X0 + 10, LineTop(), LineBottom());
  Grid->Pointer().BeginSizing(true, 1, TPoint(X0, 20));
  Grid->Pointer().TrackSizing(X0 + 10, 20);
  // Windows sends this message to make a window give up a drag, for instance when a dialog opens.
  // The drag has to end here as it does on release, but without setting the size.
  plat::SendMessage(Grid->GetHandle(), plat::WM_CANCELMODE, 0, 0);
  EXPECT_EQ(Grid->Pointer().State, gsNormal);
  EXPECT_EQ(ChangedInColumn(Clean, X0 + 10, LineTop(), LineBottom()), 0) << "the line is erased";
  EXPECT_FALSE(Grid->Pointer().HintPanel()->PanelShowing());
  EXPECT_EQ(Grid->GetColWidth(1), 120);
  Grid->Pointer().FinishSizing(X0 + 10, 20);  // a late release does nothing
  EXPECT_EQ(Grid->GetColWidth(1), 120);
}

TEST_F(SizingTest, BadIndicesStartNoDrag) {
  // Columns run from 0 to 4 and rows from 0 to 7, so 5 and, further down, 8 are the first indices
  // past the end.
  for (int Index : {-1, 5, 1000}) {
    Grid->Pointer().BeginSizing(true, Index, TPoint(10, 10));
    EXPECT_EQ(Grid->Pointer().State, gsNormal);
  }
  Grid->Pointer().BeginSizing(false, 8, TPoint(10, 10));
  EXPECT_EQ(Grid->Pointer().State, gsNormal);
  // With no drag begun, moving and releasing must have no effect on the widths.
  Grid->Pointer().TrackSizing(30, 30);
  Grid->Pointer().FinishSizing(30, 30);
  EXPECT_EQ(Grid->GetColWidth(1), 120);
}

}  // namespace
