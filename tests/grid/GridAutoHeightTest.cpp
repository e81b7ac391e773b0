#include <memory>

#include "controls/VeltRichEdit.h"
#include "foundation/GridDrawing.h"
#include "foundation/GridRoutines.h"
#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "platform/classes/Streams.h"
#include "grid/GridRichPool.h"

using namespace velt;
using velt::testing::GridFixture;

class GridAutoHeightTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Show();
    Resize(6, 3);
  }
  // A canvas with the font the grid measures an empty position with.
  plat::TCanvas* Measure() {
    Bmp.SetSize(10, 10);
    Bmp.GetCanvas()->GetFont()->Assign(Grid->GetFont());
    return Bmp.GetCanvas();
  }
  plat::TBitmap Bmp;
  const plat::UnicodeString Long = u"one two three four five six seven eight nine ten eleven twelve";
};

TEST_F(GridAutoHeightTest, NeedsAreNeverBelowTheDefault) {
  EXPECT_EQ(Grid->GetRowAutoHeight(0, 0, u""), 18);
  EXPECT_EQ(Grid->GetRowAutoHeight(0, 0, u"x"), 18);
  EXPECT_EQ(Grid->GetRowAutoHeight(9, 0, Long), 18) << "outside the grid";
  EXPECT_GT(Grid->GetRowAutoHeight(0, 0, Long), 18) << "wrapped at 60 pixels";
  Grid->SetRowVisible(1, false);
  Grid->SetUnitType(utMillimeter);
  Grid->SetRowVisible(2, false);
  EXPECT_EQ(Grid->GetRowAutoHeight(2, 0, Long), 18) << "no room: the default";
}

TEST_F(GridAutoHeightTest, AMergedAreaAsksItsFirstRowForTheRest) {
  Grid->SetRowHeight(2, 20);
  Grid->SetRowHeight(3, 20);
  int Alone = Grid->GetRowAutoHeight(1, 0, Long + u" " + Long + u" " + Long);
  Grid->MergeCells(1, 0, 3, 0);
  EXPECT_EQ(Grid->GetRowAutoHeight(1, 0, Long + u" " + Long + u" " + Long), std::max(Alone - 40, 18));
}

TEST_F(GridAutoHeightTest, VerticalTextStacksItsCharacters) {
  TCellInfo* Cell = Grid->Cells(0, 0);
  Cell->SetVerticalText(true);
  Cell->SetVerticalTextSpace(2);
  plat::TCanvas* C = Measure();
  C->GetFont()->Assign(Cell->GetFont());
  int W = CanvasTextWidth(C, u"("), H = CanvasTextHeight(C, u"("), OX = 0, OY = 0;
  RotateRectBounds(W, H, 270, OX, OY);
  int Want = Cell->GetTextTMargin() + Cell->GetTextBMargin() + CanvasTextHeight(C, u"a") + H +
             CanvasTextHeight(C, u"b") + 2 * 2;
  EXPECT_EQ(Grid->GetRowAutoHeight(0, 0, u"a(b"), std::max(Want, 18));
  EXPECT_EQ(Grid->GetRowAutoHeight(0, 0, u"a(b" + plat::UnicodeString(10, u'x')),
            std::max(Want + 10 * (CanvasTextHeight(C, u"x") + 2), 18));
}

TEST_F(GridAutoHeightTest, RowsFitTheirTallestCellAndHiddenRowsStayHidden) {
  Grid->Columns(1)->SetAutoHeight(true);
  Grid->Cells(2, 0)->SetAutoHeight(true);
  Grid->Cells(2, 0)->SetText(Long + u" " + Long);
  Grid->Cells(2, 1)->SetText(Long);
  EXPECT_EQ(Grid->GetMaxRowAutoHeightIndex(2), 0);
  int Tall = Grid->GetRowAutoHeight(2, 0, Long + u" " + Long);
  // Painting the cells has fitted the row already; start it short again.
  EXPECT_EQ(Grid->GetRowHeight(2), Tall);
  Grid->SetRowHeight(2, 18);
  EXPECT_TRUE(Grid->CalAutoHeight_Col(1));
  EXPECT_EQ(Grid->GetRowHeight(2), Tall) << "not only the column measured";
  EXPECT_EQ(Grid->GetRowsH(5), 5 * 18 + Tall) << "totals follow";
  EXPECT_FALSE(Grid->CalAutoHeight_Row(2)) << "already fitting";
  Grid->SetRowVisible(2, false);
  EXPECT_FALSE(Grid->CalAutoHeight_Row(2));
  Grid->CalAutoHeight();
  EXPECT_FALSE(Grid->GetRowVisible(2)) << "a filtered row is not shown by a height pass";
  Grid->Cells(4, 1)->SetText(Long);
  Grid->CalAutoHeight();
  EXPECT_GT(Grid->GetRowHeight(4), 18);
}

// A column that gets narrower, wider, hidden or shown refits the automatic
// heights of its rows, those far out of view too; a filtered row stays
// hidden, and a merged area across the column counts at its first row.
TEST_F(GridAutoHeightTest, ColumnWidthAndVisibilityRefitRowsOutOfViewToo) {
  Resize(2000, 3);
  TCellInfo* Far = Grid->Cells(1500, 1);
  Far->SetAutoHeight(true);
  Far->SetText(Long);
  TCellInfo* Filtered = Grid->Cells(1600, 1);
  Filtered->SetAutoHeight(true);
  Filtered->SetText(Long);
  Grid->SetRowVisible(1600, false);
  Grid->MergeCells(1700, 0, 1701, 1);
  TCellInfo* Merged = Grid->Cells(1700, 0);
  Merged->SetAutoHeight(true);
  Merged->SetText(Long + u" " + Long);
  auto Need = [&](int R, int C, const plat::UnicodeString& T) { return Grid->GetRowAutoHeight(R, C, T); };
  const int Cells = Grid->GetCellList()->CellCount();

  Grid->Columns(1)->SetWidth(30);
  const int Narrow = Need(1500, 1, Long);
  EXPECT_GT(Narrow, 18);
  EXPECT_EQ(Grid->GetRowHeight(1500), Narrow);
  EXPECT_FALSE(Grid->GetRowVisible(1600));
  EXPECT_EQ(Grid->GetRowHeight(1700), Need(1700, 0, Long + u" " + Long));
  EXPECT_EQ(Grid->GetRowsH(1500) - Grid->GetRowsH(1499), Narrow) << "totals follow";
  Grid->Columns(1)->SetWidth(2000);
  EXPECT_EQ(Grid->GetRowHeight(1500), 18) << "wide enough for one line";
  Grid->Columns(1)->SetWidth(30);
  EXPECT_EQ(Grid->GetRowHeight(1500), Narrow);
  Grid->Columns(1)->SetVisible(false);
  EXPECT_EQ(Grid->GetRowHeight(1500), 18) << "a hidden column needs nothing";
  Grid->Columns(1)->SetVisible(true);
  EXPECT_EQ(Grid->GetRowHeight(1500), Narrow);
  EXPECT_FALSE(Grid->GetRowVisible(1600));
  EXPECT_EQ(Grid->GetCellList()->CellCount(), Cells) << "no cell objects made for the passes";
}

// A width change measures nothing in a column where no position asks for
// automatic height: rows keep the heights they were given. Rows whose own
// cells ask are refitted however their cells came to ask (set on the cell,
// a record made while the column asked, a copy of an asking cell, a
// column's Assign), also after the rows moved.
TEST_F(GridAutoHeightTest, AWidthChangeRefitsOnlyRowsThatAskHoweverTheyCameToAsk) {
  Resize(3000, 5);
  Grid->SetRowHeight(10, 40);
  for (int R = 20; R < 3000; R += 97) Grid->Cells(R, 1)->SetText(Long);
  int Texts = 0;
  Grid->OnGetText = [&](plat::TObject*, int, int, plat::UnicodeString&) { ++Texts; };
  Grid->Columns(1)->SetWidth(30);
  Grid->Columns(1)->SetWidth(31);
  EXPECT_EQ(Texts, 0) << "nothing asks: nothing is measured";
  EXPECT_EQ(Grid->GetRowHeight(10), 40);
  EXPECT_EQ(Grid->GetRowHeight(20), 18) << "a long text that does not ask keeps its row";
  EXPECT_FALSE(Grid->CalAutoHeight_Col(1));
  Grid->OnGetText = nullptr;

  // Each way of coming to ask in a column of its own: set on the cell and
  // copied from it (column 1), a record made while the column asked
  // (column 2), a column's Assign pushing it into the records (column 3).
  TCellInfo* Own = Grid->Cells(100, 1);
  Own->SetAutoHeight(true);
  Own->SetText(Long);
  Grid->Cells(300, 1)->Assign(Own);
  Grid->Columns(2)->SetAutoHeight(true);
  Grid->Cells(200, 2)->SetBackColor(plat::clYellow);  // its record takes the column's auto height
  Grid->Cells(200, 2)->SetText(Long);
  Grid->Columns(2)->SetAutoHeight(false);
  Grid->Cells(400, 3)->SetBackColor(plat::clYellow);
  Grid->Cells(400, 3)->SetText(Long);
  Grid->Columns(4)->SetAutoHeight(true);
  Grid->Columns(3)->Assign(Grid->Columns(4));
  Grid->Columns(3)->SetAutoHeight(false);
  Grid->Columns(4)->SetAutoHeight(false);
  const std::pair<int, int> Asking[] = {{100, 1}, {300, 1}, {200, 2}, {400, 3}};
  for (auto [R, C] : Asking) ASSERT_TRUE(Grid->Cells(R, C)->GetAutoHeight()) << R;
  // The rows that do not ask get their heights again.
  for (int R = 20; R < 3000; R += 97) Grid->SetRowHeight(R, 18);
  Grid->SetRowHeight(10, 40);

  Grid->InsertRow(0, 5, false);
  for (auto [R, C] : Asking) {
    SCOPED_TRACE(R);
    Grid->Columns(C)->SetWidth(2000);
    EXPECT_EQ(Grid->GetRowHeight(R + 5), 18) << "one line";
    Grid->Columns(C)->SetWidth(30);
    const int Narrow = Grid->GetRowAutoHeight(R + 5, C, Long);
    ASSERT_GT(Narrow, 18);
    EXPECT_EQ(Grid->GetRowHeight(R + 5), Narrow);
    EXPECT_EQ(Grid->GetRowsH(R + 5) - Grid->GetRowsH(R + 4), Narrow) << "totals follow";
  }
  EXPECT_EQ(Grid->GetRowHeight(15), 40) << "the given height moved with its row and stayed";
  EXPECT_EQ(Grid->GetRowHeight(25), 18);

  // A cell that stops asking leaves its row alone.
  Grid->Cells(105, 1)->SetAutoHeight(false);
  Grid->SetRowHeight(105, 18);
  Grid->Columns(1)->SetWidth(29);
  EXPECT_EQ(Grid->GetRowHeight(105), 18);
  EXPECT_GT(Grid->GetRowHeight(305), 18);
}

// The refit raises the painting events; a handler that deletes the column
// or clears the grid from one of them waits for the refit to end.
TEST_F(GridAutoHeightTest, AHandlerThatDeletesTheColumnDuringTheRefitWaitsForIt) {
  for (int Hostile = 0; Hostile < 2; ++Hostile) {
    SCOPED_TRACE(Hostile);
    Resize(50, 3);
    for (int R = 0; R < 50; ++R) {
      Grid->Cells(R, 1)->SetAutoHeight(true);
      Grid->Cells(R, 1)->SetText(Long);
    }
    int Calls = 0;
    Grid->OnGetText = [&, Hostile](plat::TObject*, int, int, plat::UnicodeString&) {
      if (++Calls != 3) return;
      if (Hostile == 0)
        Grid->DeleteCol(1);
      else
        Grid->Clear();
    };
    Grid->Columns(1)->SetWidth(Grid->GetColWidth(1) - 10);
    EXPECT_GT(Calls, 3) << "the refit went on";
    plat::HeadlessHost::RunUntilIdle();
    Grid->OnGetText = nullptr;
    EXPECT_EQ(Grid->GetCols(), Hostile == 0 ? 2 : 0);
  }
}

// Sizes keep to one limit whichever way they are set, so that every record
// the grid writes loads again.
TEST_F(GridAutoHeightTest, SettersAndAutomaticHeightsKeepToTheRecordLimit) {
  Grid->SetRowHeight(0, 16777258);
  EXPECT_EQ(Grid->GetRowHeight(0), MaxRecordSize);
  Grid->SetColWidth(0, 2000000000);
  EXPECT_EQ(Grid->GetColWidth(0), MaxRecordSize);
  Grid->SetUnitType(utInch);
  Grid->SetPhyRowHeight(1, 1e9);
  EXPECT_EQ(Grid->GetRowHeight(1), MaxRecordSize);
  Grid->SetPhyColWidth(1, 1e7);
  EXPECT_EQ(Grid->GetColWidth(1), MaxRecordSize);
  EXPECT_LE(Grid->GetPhyColWidth(1), MaxRecordSize);
  Grid->SetUnitType(utPixel);
  Grid->SetDefaultRowHeight(50000000);
  EXPECT_EQ(Grid->GetDefaultRowHeight(), MaxRecordSize);
  Grid->SetDefaultRowHeight(18);
  Grid->SetRowHeight(0, 18);

  // A huge spacing handed in at paint time; then vertical text long enough
  // to pass the limit from the cell's own spacing.
  Grid->OnGetCellData = [](plat::TObject*, int R, int C, TCellData* D) {
    if (R == 2 && C == 2) D->SetVerticalTextSpace(16777216);
  };
  for (int R : {2, 3}) {
    TCellInfo* Cell = Grid->Cells(R, 2);
    Cell->SetVerticalText(true);
    Cell->SetVerticalTextSpace(255);
    Cell->SetAutoHeight(true);
    Cell->SetText(R == 2 ? plat::UnicodeString(u"ab") : plat::UnicodeString(5000, u'x'));
  }
  EXPECT_EQ(Grid->GetRowAutoHeight(2, 2, u"ab"), MaxRecordSize);
  Grid->Invalidate();
  PixelAt(1, 1);
  for (int R : {2, 3}) {
    SCOPED_TRACE(R);
    EXPECT_EQ(Grid->GetRowHeight(R), MaxRecordSize);
    plat::TMemoryStream S;
    Grid->Cells(R, 2)->SaveToStream(&S);
    TCellInfo* Target = Grid->Cells(5, 0);
    EXPECT_NO_THROW(Target->LoadFromStream(&S, true));
    EXPECT_EQ(Target->GetText(), Grid->Cells(R, 2)->GetText());
  }
}

TEST_F(GridAutoHeightTest, NothingToMeasure) {
  EXPECT_EQ(Grid->GetMaxRowAutoHeightIndex(0), -1);
  EXPECT_FALSE(Grid->CalAutoHeight_Row(0));
  EXPECT_FALSE(Grid->CalAutoHeight_Col(0));
  EXPECT_FALSE(Grid->CalAutoHeight_Col(7));
}

TEST_F(GridAutoHeightTest, FormulaTexts) {
  struct {
    const char16_t* Text;
    bool Formula;
  } Cases[] = {{u"=A1", true}, {u"=", false}, {u"==A1", false}, {u"A1", false}, {u"", false}, {u" =A1", false}};
  for (const auto& C : Cases) EXPECT_EQ(IsFormulaText(C.Text), C.Formula) << "'" << plat::UnicodeString(C.Text).size();
}

TEST_F(GridAutoHeightTest, RichTextRowsGrowToTheirLinesAndTheirSpacing) {
  TCellInfo* Cell = Grid->Cells(1, 0);
  Cell->SetCellType(ctRichEdit);
  Cell->SetAutoHeight(true);
  Cell->SetRichText(u"one");
  const int One = Grid->GetRowAutoHeight(1, 0, u"");
  EXPECT_GE(One, 18);
  EXPECT_LT(One, 24) << "one line";
  Cell->SetRichText(u"one\r\ntwo\r\nthree\r\nfour");
  const int Four = Grid->GetRowAutoHeight(1, 0, u"");
  EXPECT_GE(Four, One + 3 * 12) << "four lines";
  // The painter spaces the lines with the grid's line spacing: so does the
  // measurement (10 mm is 38 pixels a line).
  Grid->SetRTFLineSpace(10);
  const int Spaced = Grid->GetRowAutoHeight(1, 0, u"");
  EXPECT_GE(Spaced, 4 * 37);
  EXPECT_GT(Spaced, Four + 60);
  Grid->SetRTFLineSpace(0);
  EXPECT_EQ(Grid->GetRowAutoHeight(1, 0, u""), Four);
  // Measuring leaves the pooled edit ready for the next conversion.
  Cell->SetRichText(u"one");
  EXPECT_EQ(Grid->GetRowAutoHeight(1, 0, u""), One) << "no stale lines";
  // Long text wraps at the cell's width: a narrower column needs more.
  Cell->SetRichText(Long);
  const int Wide = Grid->GetRowAutoHeight(1, 0, u"");
  Grid->Columns(0)->SetWidth(30);
  EXPECT_GT(Grid->GetRowAutoHeight(1, 0, u""), Wide);
  // The narrower column refits the row at once, and the measuring edits all
  // go back to the pool.
  EXPECT_EQ(Grid->GetRowHeight(1), Grid->GetRowAutoHeight(1, 0, u""));
  EXPECT_FALSE(Grid->CalAutoHeight_Row(1)) << "already fitting";
  EXPECT_LE(Grid->RichPools().TempList()->GetCount(), 3);
  bool New = true;
  TVeltRichEdit* Edit = Grid->GetRichEdt(Grid->RichPools().TempList(), 3, New);
  EXPECT_FALSE(New);
  EXPECT_EQ(Grid->RichPools().TempList()->IndexOf(Edit), 0) << "the first pooled edit is free again";
  Grid->RichPools().Release(Edit, New);
}

// A paint fits the rows it shows to the cells that ask, wherever their
// columns stand in a wide sheet: a column that asks (found again after
// columns are inserted and deleted before it, after a column comes to ask
// by Assign or by a document load), a cell that asks on its own in a
// column that does not; a column that stops asking stops growing its rows.
TEST_F(GridAutoHeightTest, APaintFitsShownRowsToWhatAsksAcrossAWideSheet) {
  Grid->SetBounds(0, 0, 600, 440);  // every row in view, however tall
  Resize(8, 3000);
  auto Paint = [&] {
    Grid->Invalidate();
    plat::HeadlessHost::RunUntilIdle();
  };
  auto Fits = [&](int Row, int Col) {
    const int Need = Grid->GetRowAutoHeight(Row, Col, Long);
    EXPECT_GT(Need, 18) << Row << "," << Col;
    EXPECT_EQ(Grid->GetRowHeight(Row), Need) << Row << "," << Col;
  };
  Grid->Columns(2500)->SetWidth(30);
  Grid->Cells(1, 2500)->SetText(Long);
  Grid->Columns(2500)->SetAutoHeight(true);
  Paint();
  Fits(1, 2500);

  Grid->InsertCol(0, 5);
  Grid->SetRowHeight(1, 18);
  Grid->Cells(2, 2505)->SetText(Long);
  Paint();
  Fits(1, 2505);
  Fits(2, 2505);
  Grid->DeleteCol(0);
  Grid->SetRowHeight(1, 18);
  Grid->SetRowHeight(2, 18);
  Paint();
  Fits(1, 2504);
  Fits(2, 2504);

  Grid->Columns(2504)->SetAutoHeight(false);
  for (int R = 0; R < 8; ++R) Grid->SetRowHeight(R, 18);
  Paint();
  EXPECT_EQ(Grid->GetRowHeight(1), 18) << "nothing asks any more";

  // A column comes to ask by taking another's settings.
  Grid->Columns(2800)->SetAutoHeight(true);
  Grid->Columns(40)->Assign(Grid->Columns(2800));
  Grid->Columns(2800)->SetAutoHeight(false);
  Grid->Columns(40)->SetWidth(30);
  Grid->Cells(3, 40)->SetText(Long);
  Grid->SetRowHeight(3, 18);
  Paint();
  Fits(3, 40);

  // A cell asking on its own, far out of view, in a column that does not.
  Grid->Columns(40)->SetAutoHeight(false);
  Grid->Columns(2990)->SetWidth(30);
  TCellInfo* Own = Grid->Cells(4, 2990);
  Own->SetText(Long);
  Own->SetAutoHeight(true);
  Grid->SetRowHeight(4, 18);
  Paint();
  Fits(4, 2990);

  // A column that asks in a loaded document.
  plat::TMemoryStream S;
  Grid->Columns(1700)->SetAutoHeight(true);
  Grid->Columns(1700)->SetWidth(30);
  Grid->Cells(5, 1700)->SetText(Long);
  Grid->SaveToStream(&S, false, true);
  S.SetPosition(0);
  auto* Target = new TVeltGrid(Form);
  Target->SetParent(Form);
  Target->SetBounds(0, 0, 400, 300);
  Target->LoadFromStream(&S);
  for (int R = 0; R < 8; ++R) Target->SetRowHeight(R, 18);
  Target->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Target->GetRowHeight(5), Target->GetRowAutoHeight(5, 1700, Long));
  EXPECT_GT(Target->GetRowHeight(5), 18);
  EXPECT_EQ(Target->GetRowHeight(4), Target->GetRowAutoHeight(4, 2990, Long)) << "the cell's own, loaded";
  EXPECT_EQ(Target->GetRowHeight(6), 18);
}
