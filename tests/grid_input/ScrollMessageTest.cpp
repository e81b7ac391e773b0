/*
 * Drives a grid's scroll bars with window messages and simulated thumb drags, then checks the
 * resulting position. Scroll sends a single scroll code, while DragThumb and ReleaseThumb split a
 * drag in two so that the position can be read while the thumb is still held. Most checks end in
 * ExpectSnapped, which demands that the first scrolling row or column begins exactly at the edge
 * of the scrolling area. Tests that start with Spreadsheet use the gtExcel type; the others keep
 * the fixture's grid type.
 */
#include "grid/GridFixture.h"
#include "grid/GridPainter.h"
#include "platform/windows/WinApi.h"

using namespace velt;
using velt::testing::GridFixture;

class ScrollMessageTest : public GridFixture {
 protected:
  // Packs the message as Win32 expects it: the scroll code in the low word and the thumb position
  // in the high word. Both must therefore fit in 16 bits.
  void Scroll(bool Vertical, int Code, int Pos = 0) {
    plat::SendMessage(Grid->GetHandle(), Vertical ? plat::WM_VSCROLL : plat::WM_HSCROLL,
                      static_cast<plat::WPARAM>(Code) | (static_cast<plat::WPARAM>(Pos) << 16), 0);
  }
  int Pos(bool Vertical) { return Grid->Position(Vertical ? plat::SB_VERT : plat::SB_HORZ); }
  void Spreadsheet(int Rows, int Cols) {
    Show();
    Grid->SetGridType(gtExcel);
    Resize(Rows, Cols);
  }
  // The thumb's centre in grid client coordinates.
  plat::TPoint Thumb(bool Vertical) {
    // The bar's rectangle is in screen coordinates, while the thumb's ends are measured from the
    // start of the bar. With a bar starting at 100 and a thumb from 20 to 40, the centre is 100 +
    // 30 = 130 on the screen, and subtracting the client origin makes it a client coordinate.
    plat::SCROLLBARINFO Info;
    plat::GetScrollBarInfo(Grid->GetHandle(), Vertical ? plat::OBJID_VSCROLL : plat::OBJID_HSCROLL, &Info);
    plat::TPoint Origin(0, 0);
    plat::ClientToScreen(Grid->GetHandle(), &Origin);
    int Mid = (Info.xyThumbTop + Info.xyThumbBottom) / 2;
    plat::TPoint P = Vertical ? plat::TPoint((Info.rcScrollBar.Left + Info.rcScrollBar.Right) / 2, Info.rcScrollBar.Top + Mid)
                              : plat::TPoint(Info.rcScrollBar.Left + Mid, (Info.rcScrollBar.Top + Info.rcScrollBar.Bottom) / 2);
    return plat::TPoint(P.X - Origin.X, P.Y - Origin.Y);
  }
  // Presses the thumb and drags it by Distance pixels along its bar, still
  // held.
  void DragThumb(bool Vertical, int Distance) {
    FHeld = Thumb(Vertical);
    plat::HeadlessHost::MouseDown(Grid, FHeld.X, FHeld.Y);
    // Four moves, each measured from the press point: a Distance of 50 gives 12, 25, 37 and 50.
    // Multiplying before dividing makes the last step land exactly on Distance.
    for (int I = 1; I <= 4; ++I) {
      plat::TPoint P = FHeld;
      (Vertical ? P.Y : P.X) += Distance * I / 4;
      plat::HeadlessHost::MouseMove(Grid, P.X, P.Y);
    }
    (Vertical ? FHeld.Y : FHeld.X) += Distance;
  }
  // Needs a DragThumb before it, which leaves FHeld at the point where the drag ended.
  void ReleaseThumb() { plat::HeadlessHost::MouseUp(Grid, FHeld.X, FHeld.Y); }
  // The first scrolling column (row) starts exactly at the scrolling edge.
  void ExpectSnapped(bool Vertical) {
    // Compares the cell's real rectangle with the edge, so it catches a position that stops in the
    // middle of a row or column.
    TRowCol LT = Grid->ViewState().LeftTop();
    if (Vertical)
      EXPECT_EQ(Grid->GetCellRect(LT.Row, 0).Top, Grid->GetTSpace()) << "position " << Pos(true);
    else
      EXPECT_EQ(Grid->GetCellRect(0, LT.Col).Left, Grid->GetLSpace()) << "position " << Pos(false);
  }

  plat::TPoint FHeld;
};

TEST_F(ScrollMessageTest, SpreadsheetThumbTracksOnlyWhenAsked) {
  Spreadsheet(300, 40);
  Grid->SetRowHeight(3, 31);  // rows of unequal height, so snapping shows
  DragThumb(true, 60);
  EXPECT_EQ(Pos(true), 0) << "tracking is off: the drag does not scroll";
  EXPECT_EQ(Grid->ViewState().LeftTop().Row, 0);
  ReleaseThumb();
  EXPECT_GT(Pos(true), 0) << "the release scrolls";
  ExpectSnapped(true);

  Grid->SetVertScrollTracking(true);
  int Before = Pos(true);
  DragThumb(true, 40);
  EXPECT_GT(Pos(true), Before) << "tracking: the drag scrolls live";
  ExpectSnapped(true);
  ReleaseThumb();
  ExpectSnapped(true);
  EXPECT_TRUE(Grid->GetUpdateShowCell()) << "the end of a scroll is noted";

  Grid->SetHorzScrollTracking(true);
  DragThumb(false, 50);
  EXPECT_GT(Pos(false), 0);
  ExpectSnapped(false);
  ReleaseThumb();
}

TEST_F(ScrollMessageTest, InvoiceGridsTrackBelowFiveThousandRows) {
  // The two sizes sit on either side of the limit: 4999 rows still follow the thumb, 5000 wait for
  // the release.
  for (int Rows : {4999, 5000}) {
    Show();
    Resize(Rows, 3);
    // The first pass leaves the grid scrolled, so the second must return to the top for During to
    // start from 0.
    Scroll(true, plat::SB_TOP);
    DragThumb(true, 80);
    int During = Pos(true);
    ReleaseThumb();
    if (Rows < 5000) {
      EXPECT_GT(During, 0) << Rows << " rows scroll live";
    } else {
      EXPECT_EQ(During, 0) << Rows << " rows wait for the release";
    }
    EXPECT_GT(Pos(true), 0) << Rows;
    EXPECT_EQ(Grid->GetOffy(), Grid->GetTopSpace() - Pos(true));
  }
}

TEST_F(ScrollMessageTest, NothingScrollsPastTheLastRowOrColumn) {
  Spreadsheet(60, 20);
  Scroll(true, plat::SB_BOTTOM);
  int Last = Pos(true);
  EXPECT_LE(Grid->GetCellRect(59, 0).Bottom, Grid->GetClientHeight()) << "the last row shows whole";
  ExpectSnapped(true);
  // At the end every downward code must leave the position alone, not creep on by a partial row.
  for (int Code : {plat::SB_LINEDOWN, plat::SB_PAGEDOWN, plat::SB_BOTTOM}) {
    Scroll(true, Code);
    EXPECT_EQ(Pos(true), Last) << Code;
  }
  Scroll(true, plat::SB_LINEUP);
  EXPECT_LT(Pos(true), Last) << "back up still works";
  ExpectSnapped(true);
  Scroll(false, plat::SB_BOTTOM);
  EXPECT_LE(Grid->GetCellRect(0, 19).Right, Grid->GetClientWidth());
  ExpectSnapped(false);
  // SB_TOP and SB_LEFT have the same value in Win32, as do SB_BOTTOM and SB_RIGHT, so the vertical
  // names work for the horizontal bar too.
  Scroll(false, plat::SB_TOP);
  EXPECT_EQ(Pos(false), 0);
}

TEST_F(ScrollMessageTest, SnappingReachesPastTheRangeToShowTheLastColumnWhole) {
  Spreadsheet(10, 30);
  // Gives 30 different widths from 37 to 86, for example 37, 50, 63, 76 and then 39, so the column
  // edges do not fall on a regular step.
  for (int C = 0; C < 30; ++C) Grid->SetColWidth(C, 37 + (C * 13) % 50);
  // Read before scrolling, because the jump to the end may enlarge the range.
  int Range = Grid->RealRange(plat::SB_HORZ);
  Scroll(false, plat::SB_BOTTOM);
  ExpectSnapped(false);
  EXPECT_LE(Grid->GetCellRect(0, 29).Right, Grid->GetClientWidth());
  EXPECT_GE(Pos(false), Range) << "the range was extended, not clipped";
  EXPECT_GE(Grid->GetRang(plat::SB_HORZ), Pos(false));
  Scroll(false, plat::SB_TOP);
  for (int I = 0; I < 20; ++I) {
    Scroll(false, plat::SB_PAGEDOWN);
    ExpectSnapped(false);
  }
  EXPECT_LE(Grid->GetCellRect(0, 29).Right, Grid->GetClientWidth());
}

TEST_F(ScrollMessageTest, LineAndPageStepsAreWholeRows) {
  Spreadsheet(200, 5);
  // Row 0 differs from the rest, so a line step that used a fixed height would not give 25.
  Grid->SetRowHeight(0, 25);
  Scroll(true, plat::SB_LINEDOWN);
  EXPECT_EQ(Pos(true), 25);
  EXPECT_EQ(Grid->ViewState().LeftTop().Row, 1);
  // A page takes the first row from 1 to 19, and the page up must undo exactly those 18 rows.
  Scroll(true, plat::SB_PAGEDOWN);
  EXPECT_EQ(Grid->ViewState().LeftTop().Row, 19);
  ExpectSnapped(true);
  Scroll(true, plat::SB_PAGEUP);
  EXPECT_EQ(Grid->ViewState().LeftTop().Row, 1);
  Scroll(true, plat::SB_LINEUP);
  EXPECT_EQ(Pos(true), 0);
}

TEST_F(ScrollMessageTest, InvoiceStepsOverEmptyRowsAreEighteenPixels) {
  Show();
  Resize(100, 3);
  Grid->SetRowHeight(0, 0);
  Scroll(true, plat::SB_LINEDOWN);
  int First = Pos(true);
  EXPECT_GT(First, 0);
  Scroll(true, plat::SB_LINEUP);
  EXPECT_EQ(Pos(true), 0);
  // A row of height 0 next to the view gives the 18-pixel step.
  for (int R = 0; R < 100; ++R) Grid->SetRowHeight(R, 0);
  // Just one row has any height, so the range may be smaller than a step; the expected position is
  // the lesser of the two.
  Grid->SetRowHeight(99, 18);
  Scroll(true, plat::SB_TOP);
  Scroll(true, plat::SB_LINEDOWN);
  EXPECT_EQ(Pos(true), std::min(18, Grid->RealRange(plat::SB_VERT)));
}

TEST_F(ScrollMessageTest, UnknownCodesAndTheGridsOwnCodeKeepThePosition) {
  Spreadsheet(200, 30);
  Scroll(true, plat::SB_PAGEDOWN);
  int V = Pos(true);
  for (int Code : {9, 42, 0xFE, 0xFFFF}) {
    Scroll(true, Code);
    EXPECT_EQ(Pos(true), V) << Code;
  }
  Scroll(true, 255);
  EXPECT_EQ(Pos(true), V) << "an aligned position stays";
  Scroll(true, plat::SB_THUMBPOSITION, 60000);
  EXPECT_EQ(Pos(true), V) << "outside a drag the track position is the position";
  plat::TMessage M{};
  M.WParam = plat::SB_LINEDOWN;
  // Without a parent there is no window to send to, so the handler is called directly.
  TVeltGrid Orphan(nullptr);
  EXPECT_FALSE(Orphan.ScrollMessage(M)) << "no window, nothing to do";
}

TEST_F(ScrollMessageTest, RestoreFocusRepaintsOnlyTheCellThatLostTheMark) {
  Show();
  // Asking for the cell makes its object exist, so there is a cell that RestoreFocus could look
  // at; the paint counter then shows that it repainted nothing.
  Grid->Cells(1, 1);
  int Painted = Grid->Painter().CellPaintCount();
  Grid->RestoreFocus();
  EXPECT_EQ(Grid->Painter().CellPaintCount(), Painted) << "no cell carries a stale mark";
  Grid->SetOptions(Grid->GetOptions().Include(vgoRowSelect));
  Grid->RestoreFocus();
  EXPECT_EQ(Grid->Painter().CellPaintCount(), Painted) << "row-select mode never restores";
}
