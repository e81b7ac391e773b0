// What the cell painters draw: the order of the three style levels, owner
// drawing, hyperlinks, digit columns of amounts, vertical text, two texts
// split by a diagonal, the hint marker, the focus and drag-selection
// repaints, heading faces and the rich-text line spacing.

#include <gtest/gtest.h>

#include <set>

#include "controls/VeltRichEdit.h"
#include "foundation/GridDrawing.h"
#include "grid/GridFixture.h"
#include "grid/GridPainter.h"
#include "grid/PaintSnapshot.h"
#include "grid/VeltColumn.h"
#include "grid/input/GridPointer.h"
#include "platform/graphics/Bitmap.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/richedit/RichEditApi.h"

namespace velt {
namespace {

using plat::TRect;

// Fixture for tests that paint a small grid on the headless host and then read back pixels. A test
// changes cells or hooks events, calls Repaint, and checks colours at places worked out from
// CellRect. Colours are in TColor order, blue in the high byte and red in the low one, so 0x0000FF
// is red and 0xFF0000 is blue.
class CellPaint : public testing::GridFixture {
 protected:
  // The base SetUp must run first because it provides Grid. The bounds leave spare room around 8
  // rows by 5 columns, so cells stay visible when a test widens a column or grouping adds rows.
  void SetUp() override {
    GridFixture::SetUp();
    Resize(8, 5);
    Grid->SetBounds(0, 0, 600, 440);
    Show();
  }
  // Invalidate only marks the grid for painting; running the host until it is idle is what gets
  // the paint done before pixels are read.
  void Repaint() {
    Grid->Invalidate();
    plat::HeadlessHost::RunUntilIdle();
  }
  // How many pixels of R have colour C.
  int Count(const TRect& R, long long C) {
    // One snapshot serves the whole loop, so all pixels compared come from the same picture.
    testing::TSnapshot Snap(Grid);
    int N = 0;
    for (int Y = R.Top; Y < R.Bottom; ++Y)
      for (int X = R.Left; X < R.Right; ++X) N += Snap.At(X, Y) == C;
    return N;
  }
  // Like Count, but with a test in place of an exact colour, for text whose edge pixels may be
  // blends.
  template <class F>
  int Matching(const TRect& R, F&& Test) {
    testing::TSnapshot Snap(Grid);
    int N = 0;
    for (int Y = R.Top; Y < R.Bottom; ++Y)
      for (int X = R.Left; X < R.Right; ++X) N += Test(Snap.At(X, Y)) ? 1 : 0;
    return N;
  }
  // Leaves out the first pixel column and row of the cell. Right and Bottom are exclusive in the
  // counting loops, so the line at R.Bottom is not counted either.
  TRect Inside(int Row, int Col) {
    TRect R = CellRect(Row, Col);
    return TRect(R.Left + 1, R.Top + 1, R.Right, R.Bottom);
  }
};

TEST_F(CellPaint, OverrideBeatsEventBeatsCellAndGroupRowsAreNotAsked) {
  Grid->Cells(1, 1)->SetBackColor(0x00FF00);
  Grid->Cells(1, 2)->SetBackColor(0x00FF00);
  std::set<int> Asked;
  // Answers blue for whatever it is asked about, so a cell that isn't blue was either not asked or
  // overridden.
  Grid->OnDrawCellColor = [&](plat::TObject*, int R, int, TColor& C) {
    Asked.insert(R);
    C = 0xFF0000;
  };
  Grid->OnGetCellData = [](plat::TObject*, int R, int C, TCellData* D) {
    if (R == 1 && C == 2) D->SetBackColor(0x0000FF);
  };
  // Rows 3 on grouped by column 0: row 3 heads the one group, the footer
  // and grand-total rows (9, 10) hold sums of column 4.
  for (int R = 3; R < 8; ++R) Grid->Cells(R, 0)->SetText(u"k");
  Grid->Columns(4)->SetFormulaType(ftSum);
  // Rows 0 to 2 stay outside the grouping. The five rows 3 to 7 move to 4 to 8 below the new
  // header row, which puts the footer at 9 and the grand total at 10.
  Grid->SetSortBeginRow(3);
  Grid->Group(u"0", -1, true);
  ASSERT_EQ(Grid->RowType(3), 1);
  ASSERT_EQ(Grid->RowType(10), 3);
  ASSERT_NE(Grid->PeekCell(10, 4), nullptr);
  // Rows recorded by a paint before or during grouping had other types then, and would be judged
  // by today's types in the last loop.
  Asked.clear();
  Repaint();
  EXPECT_EQ(CellCentreColour(1, 1), 0xFF0000) << "the event beats the cell";
  EXPECT_EQ(CellCentreColour(1, 2), 0x0000FF) << "the override beats the event";
  EXPECT_EQ(CellCentreColour(2, 3), 0xFF0000) << "positions without objects ask the event too";
  EXPECT_EQ(CellCentreColour(3, 3), 0xFFFFFF) << "a group header row is not asked";
  // An empty set would pass this loop, but the blue cells checked above show that the event did
  // run.
  for (int R : Asked) EXPECT_EQ(Grid->RowType(R), 0) << "row " << R << " is no ordinary row but is asked";
}

TEST_F(CellPaint, OwnerDrawingKeepsFramesAndHintButNotText) {
  TCellInfo* C = Grid->Cells(2, 1);
  C->SetText(u"WWWWWW");
  C->SetHint(u"note");
  C->SetBottomFrame(true);
  C->SetBottomFrameWidth(2);
  C->SetBottomFrameColor(0x00FF00);
  { auto O = Grid->GetOptions(); O.Include(vgoShowHintSymbol); Grid->SetOptions(O); }
  TRect Seen;
  Grid->OnDrawCell = [&](plat::TObject*, int R, int Col, plat::TCanvas* Canvas, const TRect& Rect, bool& Handled) {
    if (R != 2 || Col != 1) return;
    Seen = Rect;
    Canvas->GetBrush()->SetColor(0xFFFF00);
    // Fills five pixels too far on each side on purpose, so that missing clipping would show in
    // the neighbouring cells.
    Canvas->FillRect(TRect(Rect.Left - 5, Rect.Top - 5, Rect.Right + 5, Rect.Bottom + 5));
    Handled = true;
  };
  Repaint();
  TRect R = CellRect(2, 1);
  EXPECT_EQ(Seen, TRect(R.Left + 1, R.Top + 1, R.Right, R.Bottom));
  EXPECT_EQ(Count(Inside(2, 1), 0x000000), 0) << "no text";
  EXPECT_EQ(PixelAt(R.Left + 3, R.Bottom), 0x00FF00) << "the frame";
  // This point lies inside the owner's fill, so red here means that the marker is painted after
  // the owner's drawing.
  EXPECT_EQ(PixelAt(R.Right - 2, R.Top + 2), 0x0000FF) << "the hint marker";
  EXPECT_EQ(PixelAt(R.Left - 2, R.Top + 5), 0xFFFFFF) << "the owner's drawing is clipped to the cell";
}

TEST_F(CellPaint, HyperlinksAreBlueWhateverTheOverride) {
  TCellInfo* C = Grid->Cells(1, 1);
  C->SetCellType(ctHyperLink);
  C->SetText(u"WWWWW");
  Grid->OnGetCellData = [](plat::TObject*, int, int, TCellData* D) { D->SetFontColor(0x00FF00); };
  Repaint();
  // Blue must be high while the low 16 bits, green and red, stay under 0x4040. White fails because
  // those bits are 0xFFFF.
  EXPECT_GT(Matching(Inside(1, 1), [](long long P) { return (P & 0xFFFF) < 0x4040 && (P >> 16) > 0xC0; }), 10);
  EXPECT_EQ(Matching(Inside(1, 1), [](long long P) { return ((P >> 8) & 0xFF) > 0xC0 && (P & 0xFF) < 0x40; }), 0);
}

TEST_F(CellPaint, AmountsInDigitColumns) {
  Grid->Columns(1)->SetWidth(150);
  TCellInfo* C = Grid->Cells(1, 1);
  C->SetValueType(vtCurrency);
  C->SetShowCurrencyLine(true);
  C->SetText(u"1234.5");
  TCellInfo* Empty = Grid->Cells(3, 1);
  // Neither a text nor ShowCurrencyLine is set, so the lines must come from the value type and the
  // default setting.
  Empty->SetValueType(vtChineseCurrency);
  Repaint();
  // Lines run the cell's height: the decimal line (red) two columns from
  // the right, a thousands line (green) three columns further left.
  TRect R = CellRect(1, 1);
  int Red = 0, Green = 0, Silver = 0;
  // A single pixel row crosses each vertical line once, so with lines one pixel wide the number of
  // matching pixels is the number of lines.
  for (int X = R.Left + 1; X < R.Right; ++X) {
    long long P = PixelAt(X, R.Top + 2);
    Red += P == 0x0000FF;
    Green += P == 0x008000;
    Silver += P == 0xC0C0C0;
  }
  EXPECT_EQ(Red, 1);
  EXPECT_GE(Green, 1);
  EXPECT_GE(Silver, 3);
  // An empty amount still shows its lines.
  TRect E = CellRect(3, 1);
  int Lines = 0;
  for (int X = E.Left + 1; X < E.Right; ++X) Lines += PixelAt(X, E.Top + 2) != 0xFFFFFF;
  EXPECT_GE(Lines, 3);
}

TEST_F(CellPaint, VerticalTextStacksItsCharacters) {
  TCellInfo* C = Grid->Cells(1, 1);
  C->SetRows(4);
  C->SetText(u"竖排");
  C->SetVerticalText(true);
  C->SetHorAlignment(plat::taCenter);
  Repaint();
  TRect R = CellRect(1, 1);
  // Two characters one under the other: ink in the upper and lower half of
  // a narrow middle column.
  int Mid = (R.Left + R.Right) / 2;
  TRect Column(Mid - 8, R.Top + 1, Mid + 8, R.Bottom);
  int Upper = Count(TRect(Column.Left, Column.Top, Column.Right, (R.Top + R.Bottom) / 2), 0xFFFFFF);
  int Lower = Count(TRect(Column.Left, (R.Top + R.Bottom) / 2, Column.Right, Column.Bottom), 0xFFFFFF);
  int Area = Column.Width() * (R.Height() / 2);
  EXPECT_LT(Upper, Area - 10);
  EXPECT_LT(Lower, Area - 10);
  // The strip runs from R.Left + 2 to Mid - 12 and from R.Top + 2 to R.Bottom - 1, which is
  // R.Height() - 3 rows. A white count equal to its full area means no ink at all.
  EXPECT_EQ(Count(TRect(R.Left + 2, R.Top + 2, Mid - 12, R.Bottom - 1), 0xFFFFFF),
            (Mid - 12 - R.Left - 2) * (R.Height() - 3))
      << "nothing beside the column";
}

// A spacing near the int's limit between stacked characters: each character
// stands in a column of its own, side by side, and the sums stay in range.
TEST_F(CellPaint, AHugeVerticalSpacingPutsEachCharacterInAColumnOfItsOwn) {
  TCellInfo* C = Grid->Cells(1, 1);
  C->SetRows(4);
  C->SetCols(2);
  C->SetText(u"竖排竖");
  C->SetVerticalText(true);
  C->SetHorAlignment(plat::taLeftJustify);
  // Taken after SetRows and SetCols, so that it is measured with the merge in place.
  const TRect R = Inside(1, 1);
  auto InkColumns = [&] {
    // The x positions with ink, counted in runs.
    testing::TSnapshot Snap(Grid);
    int Runs = 0;
    bool In = false;
    // Flattens the cell onto the x axis: a column counts as ink if any pixel in it isn't white,
    // and a run starts where ink follows a blank column. Ink at x 5 to 14 and 20 to 29 gives 2.
    // Characters stacked above each other fall into one run.
    for (int X = R.Left + 1; X < R.Right - 1; ++X) {
      bool Ink = false;
      for (int Y = R.Top + 1; Y < R.Bottom - 1 && !Ink; ++Y) Ink = Snap.At(X, Y) != 0xFFFFFF;
      if (Ink && !In) ++Runs;
      In = Ink;
    }
    return Runs;
  };
  // Adding anything positive to the first value leaves the int's range at once; the second leaves
  // 647 to spare, so a sum may overflow only at a later step.
  for (int Space : {2147483647, 2147483000}) {
    // Going back to 0 in each round shows that the three columns come from the spacing set next,
    // not from the round before.
    C->SetVerticalTextSpace(0);
    Repaint();
    EXPECT_EQ(InkColumns(), 1) << "stacked in one column";
    C->SetVerticalTextSpace(Space);
    Repaint();
    EXPECT_EQ(InkColumns(), 3) << "one column per character at spacing " << Space;
  }
  // The same through an override of the paint.
  C->SetVerticalTextSpace(0);
  // The cell's own spacing is 0 here, so three columns can only come from the value in D.
  Grid->OnGetCellData = [](plat::TObject*, int Row, int Col, TCellData* D) {
    if (Row == 1 && Col == 1) D->SetVerticalTextSpace(2147483647);
  };
  Repaint();
  EXPECT_EQ(InkColumns(), 3);
}

TEST_F(CellPaint, TwoTextsSplitByADiagonal) {
  TCellInfo* C = Grid->Cells(1, 1);
  C->SetRows(2);
  C->SetLeftText(u"L");
  C->SetRightText(u"R");
  C->SetBiasColor(0x0000FF);
  Repaint();
  TRect R = CellRect(1, 1);
  // The diagonal goes from the top-left to the bottom-right.
  EXPECT_EQ(PixelAt(R.Left + 2, R.Top + 2), 0x0000FF);
  EXPECT_EQ(PixelAt(R.Right - 2, R.Bottom - 3), 0x0000FF);
  // The left text sits bottom-left, the right text top-right.
  TRect Half(R.Left + 1, (R.Top + R.Bottom) / 2, (R.Left + R.Right) / 2, R.Bottom);
  // All three channels must be low, which keeps the red diagonal from counting as text.
  auto Dark = [](long long P) { return (P & 0xFF) < 0x60 && ((P >> 8) & 0xFF) < 0x60 && (P >> 16) < 0x60; };
  EXPECT_GT(Matching(Half, Dark), 3);
  // The top-left quarter, pulled in by 10 and 4 pixels to stay clear of letters near the centre.
  // The diagonal crosses it, but Dark rejects red.
  TRect Other(R.Left + 1, R.Top + 1, (R.Left + R.Right) / 2 - 10, (R.Top + R.Bottom) / 2 - 4);
  EXPECT_EQ(Matching(Other, Dark), 0);
}

TEST_F(CellPaint, FocusLookMovesWithTheCurrentCell) {
  Grid->Cells(1, 1);
  Grid->SetFocusCell(1, 1);
  Repaint();
  // The index is row times column count plus column: 6 for (1, 1), and 13 for (2, 3) below.
  EXPECT_EQ(Grid->ViewState().FocusLookIndex(), 1 * 5 + 1);
  // The count keeps growing, so only the difference matters. No Repaint may come between the two
  // readings, as it would add its own cell paints.
  int Before = Grid->Painter().CellPaintCount();
  Grid->SetFocusCell(2, 3);
  EXPECT_EQ(Grid->Painter().CellPaintCount() - Before, 3)
      << "the old and the new focused cell, the old one once more as its look is restored";
  EXPECT_EQ(Grid->ViewState().FocusLookIndex(), 2 * 5 + 3);
  { auto O = Grid->GetOptions(); O.Include(vgoRowSelect); Grid->SetOptions(O); }
  Grid->SetRow(3);
  Grid->DrawFocusRect(Grid->GetCanvas());
  EXPECT_EQ(Grid->ViewState().FocusLookIndex(), -1) << "row selection only clears the old look";
}

TEST_F(CellPaint, DragSelectionRepaintsOnlyWhatChanges) {
  { auto O = Grid->GetOptions(); O.Include(vgoMultiSelect); Grid->SetOptions(O); }
  Grid->Pointer().StartMoveSelection(1, 1);
  Grid->DrawSelection(nullptr, 1, 1);
  // A first drag step from the anchor (1, 1) to (2, 2).
  Grid->DrawSelection(nullptr, 2, 2);
  EXPECT_EQ(Grid->ViewState().SelBegin().Row, 1);
  EXPECT_EQ(Grid->ViewState().SelEnd().Col, 2);
  plat::HeadlessHost::RunUntilIdle();
  // The grid is asked for its selected form of white, so the test doesn't depend on a particular
  // tint.
  long long Tint = Grid->BrushColor(0xFFFFFF, true);
  EXPECT_EQ(CellCentreColour(2, 2), Tint);
  EXPECT_EQ(CellCentreColour(1, 1), Tint);
  // Shrinking back to (1, 2) paints row 2 plain again.
  Grid->DrawSelection(nullptr, 1, 2);
  EXPECT_EQ(CellCentreColour(2, 2), 0xFFFFFF);
  EXPECT_EQ(CellCentreColour(1, 2), Tint);
  // Row and column 99 lie outside the 8 by 5 grid, so the selection must still end at (1, 2).
  Grid->DrawSelection(nullptr, 99, 99);
  EXPECT_EQ(Grid->ViewState().SelEnd().Row, 1) << "outside the grid nothing happens";
}

TEST_F(CellPaint, HeaderFaceSkipsTheFillButDrawsEdgeAndCaption) {
  plat::TBitmap B;
  B.SetWidth(60);
  B.SetHeight(24);
  plat::TCanvas* C = B.GetCanvas();
  // Yellow is none of the colours passed to DrawHeaderFace, so a pixel that is still yellow was
  // not painted.
  C->GetBrush()->SetColor(0x00FFFF);
  C->FillRect(TRect(0, 0, 60, 24));
  // One pixel smaller than the bitmap each way, because the edges are drawn at R.Right and
  // R.Bottom: x = 59 and y = 23 are the bitmap's last column and row.
  TRect R(0, 0, 59, 23);
  DrawHeaderFace(Grid, Grid, C, 0xEEEEEE, false, false, nullptr, 0xEEEEEE, nullptr, nullptr, plat::taCenter, 0,
                 false, u"MM", R, 0x808080);
  EXPECT_EQ(C->GetPixel(2, 2), 0x00FFFF) << "the fill is skipped";
  EXPECT_EQ(C->GetPixel(59, 10), 0x808080) << "the right edge";
  EXPECT_EQ(C->GetPixel(10, 23), 0x808080) << "the bottom edge";
  int Ink = 0;
  // Stops short of column 59 and row 23, so the edge lines can't be taken for caption ink.
  for (int Y = 0; Y < 23; ++Y)
    for (int X = 0; X < 59; ++X) Ink += C->GetPixel(X, Y) != 0x00FFFF;
  EXPECT_GT(Ink, 5) << "the caption";
  DrawHeaderFace(Grid, Grid, C, -1, false, true, nullptr, 0xEEEEEE, nullptr, nullptr, plat::taCenter, 0, false, u"",
                 R, 0x808080);
  EXPECT_EQ(C->GetPixel(2, 2), 0x2D4249) << "the selected fill";
}

TEST_F(CellPaint, RichLineSpacingAndRTFLineSpace) {
  auto* Edit = new TVeltRichEdit(Form);
  Edit->SetParent(Form);
  Edit->SetText(u"one\r\ntwo");
  // Paragraph formatting applies to the selection, so both lines have to be selected for the
  // setting and for reading it back.
  Edit->SelectAll();
  EXPECT_NE(SetRichLineSpacing(Edit->GetHandle(), 400), 0);
  plat::PARAFORMAT2 PF;
  plat::SendMessage(Edit->GetHandle(), plat::EM_GETPARAFORMAT, 0, reinterpret_cast<plat::LPARAM>(&PF));
  // Under rule 3 dyLineSpacing is the distance between lines in twips, so 400 means 20 points.
  EXPECT_EQ(PF.bLineSpacingRule, 3);
  EXPECT_EQ(PF.dyLineSpacing, 400);
  SetRichLineSpacing(Edit->GetHandle(), 0);
  plat::SendMessage(Edit->GetHandle(), plat::EM_GETPARAFORMAT, 0, reinterpret_cast<plat::LPARAM>(&PF));
  // Rule 0 is single spacing, under which dyLineSpacing has no effect.
  EXPECT_EQ(PF.bLineSpacingRule, 0);
  Grid->SetRTFLineSpace(5.0);
  EXPECT_EQ(Grid->GetLineSpace(), 283);  // 5 mm in twips
  // 5 / 25.4 * 1440 is 283.46, cut to 283. Turning 283 straight back gives about 4.99 mm, so the
  // getter has to return the millimetres more exactly than that.
  EXPECT_DOUBLE_EQ(Grid->GetRTFLineSpace(), 5.0);
}

}  // namespace
}  // namespace velt
