// The Cell page: edits reach the current cell and the block in their
// shapes, refused values change nothing, the page shows what the cell holds.
#include "DesignPagesFixture.h"
#include "designgrid/DocumentBytes.h"

#include "foundation/Veltconsts.h"
#include "grid/VeltColumn.h"

namespace velt::testing {
namespace {

using plat::UnicodeString;

// Each test picks a position with Go or a range with Block, types into a row of the cell inspector
// through Edit, then reads the grid itself. PeekCell gives null where no cell has been made, so a
// null result proves an edit never reached that position, while Cells makes the cell on demand and
// is used for setup.
class CellPageTest : public DesignPagesFixture {
 protected:
  TInspector* Page() { return Ctx.CellInspector; }
};

TEST_F(CellPageTest, StyleEditReachesTheWholeBlockAndNothingElse) {
  Block(2, 1, 4, 2);
  // If the block were not really selected, the checks below would fail for a reason unrelated to
  // the edit.
  ASSERT_EQ(Grid->GetSelectionArea().Row1, 2);
  Edit(Page(), u"BackColor", u"clRed");
  for (int R = 2; R <= 4; ++R)
    for (int C = 1; C <= 2; ++C) {
      ASSERT_NE(Grid->PeekCell(R, C), nullptr) << R << "," << C;
      EXPECT_EQ(Grid->PeekCell(R, C)->GetBackColor(), plat::clRed) << R << "," << C;
    }
  // The neighbours above, below and to the right must not even have been created.
  EXPECT_EQ(Grid->PeekCell(1, 1), nullptr);
  EXPECT_EQ(Grid->PeekCell(5, 1), nullptr);
  EXPECT_EQ(Grid->PeekCell(2, 3), nullptr);
  EXPECT_TRUE(Ctx.Modified);
  // The current cell moves out of the block before colours are sampled from the drawn grid: (3, 2)
  // lies in the block's last column, (3, 3) just outside it.
  Go(8, 7);
  EXPECT_EQ(CellCentreColour(3, 2), plat::clRed);
  EXPECT_NE(CellCentreColour(3, 3), plat::clRed);
}

TEST_F(CellPageTest, CellOnlyRowsLeaveTheBlockAndBlockRowsTagEveryCell) {
  Block(2, 1, 4, 2);
  Edit(Page(), u"Name", u"Total");
  Edit(Page(), u"Tag", u"t1");
  EXPECT_EQ(Grid->PeekCell(2, 1)->GetName(), u"Total");
  for (int R = 2; R <= 4; ++R)
    for (int C = 1; C <= 2; ++C) {
      EXPECT_EQ(Grid->PeekCell(R, C)->GetTag(), u"t1") << R << "," << C;
      // Name stays with (2, 1), the block's first cell, while Tag went to all six.
      if (R != 2 || C != 1) {
        EXPECT_EQ(Grid->PeekCell(R, C)->GetName(), u"") << R << "," << C;
      }
    }
}

TEST_F(CellPageTest, ViewingAPositionCreatesNoCellAndShowsItsColumnDefaults) {
  Grid->Columns(5)->SetBackColor(plat::clYellow);
  Grid->Columns(5)->SetDigits(4);
  Go(6, 5);
  // With no cell at (6, 5), the values shown next can only come from column 5.
  EXPECT_EQ(Grid->PeekCell(6, 5), nullptr);
  EXPECT_EQ(Shown(Page(), u"BackColor"), u"clYellow");
  EXPECT_EQ(Shown(Page(), u"Digits"), u"4");
  // The first edit creates the cell, and 3 differs from the column's 4, so the value read back is
  // the cell's own.
  Edit(Page(), u"Digits", u"3");
  ASSERT_NE(Grid->PeekCell(6, 5), nullptr);
  EXPECT_EQ(Grid->PeekCell(6, 5)->GetDigits(), 3);
}

// Values the property cannot take: the row keeps its old text, the grid and
// the modified flag are untouched, and nothing is asked.
TEST_F(CellPageTest, RefusedValuesChangeNothing) {
  // The two margin texts lie on either side of the accepted range, whose top is 65535.
  struct Case {
    const char16_t* Row;
    const char16_t* Text;
  } Cases[] = {{u"Digits", u"abc"},          {u"Digits", u"99999999999"}, {u"CellType", u"99"},
               {u"HorAlignment", u"5"},      {u"ValueType", u"-1"},       {u"TextLMargin", u"70000"},
               {u"TextLMargin", u"-1"},      {u"BiasStyle", u"7"},        {u"PasswordChar", u"中"},
               {u"FontAngle", u"1.5e20"}};
  // The margin rows sit under TextMargin, which has to be opened before they can be shown or
  // edited.
  Toggle(Page(), u"TextMargin");
  for (const auto& C : Cases) {
    Go(3, 3);
    Ctx.Modified = false;
    const UnicodeString Before = Shown(Page(), C.Row);
    Edit(Page(), C.Row, C.Text);
    SCOPED_TRACE(plat::UnicodeToUtf8(UnicodeString(C.Row) + u" = " + C.Text));
    EXPECT_EQ(Shown(Page(), C.Row), Before);
    // A refusal must come without leaving even an empty cell behind.
    EXPECT_EQ(Grid->PeekCell(3, 3), nullptr);
    EXPECT_FALSE(Ctx.Modified);
  }
  EXPECT_TRUE(Messages.empty());
}

TEST_F(CellPageTest, CursorTakesAnyIntegerAndMarginsTheirWholeRange) {
  Go(1, 1);
  Toggle(Page(), u"TextMargin");
  Edit(Page(), u"Cursor", u"-100");
  Edit(Page(), u"TextLMargin", u"65535");
  EXPECT_EQ(Grid->PeekCell(1, 1)->GetCursor(), -100);
  EXPECT_EQ(Grid->PeekCell(1, 1)->GetTextLMargin(), 65535);
}

TEST_F(CellPageTest, TheRowShowsWhatTheCellHoldsAfterAnEdit) {
  Go(8, 6);
  Edit(Page(), u"Rows", u"50");
  EXPECT_EQ(Shown(Page(), u"Rows"), plat::IntToStr(Grid->PeekCell(8, 6)->GetRows()));
  // A span of 2 from row 8 ends on row 9, the grid's last row, so the 50 typed is not what the
  // page may show.
  EXPECT_EQ(Grid->PeekCell(8, 6)->GetRows(), 2);  // clipped to the grid
  // No particular result is demanded for the negative span, only that page and cell agree.
  Edit(Page(), u"Cols", u"-3");
  EXPECT_EQ(Shown(Page(), u"Cols"), plat::IntToStr(Grid->PeekCell(8, 6)->GetCols()));
  Toggle(Page(), u"FrameWidth");
  Edit(Page(), u"LeftFrameWidth", u"9");
  EXPECT_EQ(Shown(Page(), u"LeftFrameWidth"), plat::IntToStr(Grid->PeekCell(8, 6)->GetLeftFrameWidth()));
}

TEST_F(CellPageTest, PasswordCharacterRules) {
  Block(1, 1, 2, 2);
  // Only the first character of a longer text is kept.
  Edit(Page(), u"PasswordChar", u"xyz");
  for (int R = 1; R <= 2; ++R)
    for (int C = 1; C <= 2; ++C) EXPECT_EQ(Grid->PeekCell(R, C)->GetPasswordChar(), 'x') << R << "," << C;
  EXPECT_EQ(Shown(Page(), u"PasswordChar"), u"x");
  // Leaving and coming back drops the block, which the -1 below confirms. With the block still
  // selected, the empty text could clear all four cells and (2, 2) would lose its 'x'.
  Go(5, 5);
  Go(1, 1);
  ASSERT_EQ(Grid->GetSelectionArea().Row1, -1);
  Edit(Page(), u"PasswordChar", u"");
  EXPECT_EQ(Grid->PeekCell(1, 1)->GetPasswordChar(), 0);
  EXPECT_EQ(Shown(Page(), u"PasswordChar"), u"#0");
  EXPECT_EQ(Grid->PeekCell(2, 2)->GetPasswordChar(), 'x');
}

TEST_F(CellPageTest, AMergedAreaShowsAndEditsItsOwner) {
  Grid->Cells(1, 1)->SetText(u"owner");
  Grid->Cells(1, 1)->SetRows(2);
  Grid->Cells(1, 1)->SetCols(2);
  Go(2, 2);
  EXPECT_EQ(Shown(Page(), u"Text"), u"owner");
  Edit(Page(), u"Text", u"new");
  EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"new");
}

TEST_F(CellPageTest, FontDialogReachesTheBlockAndACancelChangesNothing) {
  Grid->Cells(1, 1)->SetText(u"no font of its own");
  Block(1, 1, 2, 1);
  Ctx.Modified = false;
  const int K = RowIndex(Page(), u"Font");
  ASSERT_GE(K, 0);
  const std::string Before = Bytes(Grid);
  // No FontAnswer has been set yet, so the dialog ends without a choice.
  Page()->GetProp(K)->Editor(nullptr);  // cancelled
  EXPECT_FALSE(Ctx.Modified);
  // PeekFont is used because it can report that the cell has no font of its own.
  EXPECT_EQ(Grid->Cells(1, 1)->PeekFont(), nullptr);
  EXPECT_TRUE(SameDoc(Bytes(Grid), Before));
  FontAnswer = [](plat::TFont* F) { F->SetStyle(plat::TFontStyles{plat::fsBold}); };
  Page()->GetProp(K)->Editor(nullptr);
  EXPECT_TRUE(Ctx.Modified);
  EXPECT_TRUE(Grid->Cells(1, 1)->GetFont()->GetStyle().Contains(plat::fsBold));
  EXPECT_TRUE(Grid->Cells(2, 1)->GetFont()->GetStyle().Contains(plat::fsBold));
  EXPECT_EQ(Grid->PeekCell(3, 1), nullptr);
}

TEST_F(CellPageTest, AGridWithoutCellsRefusesEditsWithAMessage) {
  Resize(0, 0);
  // The page is told by hand that there is no current cell once the grid is empty.
  Pages->AfterSelectCell(-1, -1);
  Edit(Page(), u"Text", u"lost");
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], SNeedSelectACell());
  EXPECT_FALSE(Ctx.Modified);
}

TEST_F(CellPageTest, ARowWithoutHandlerOnlyMarksTheDesignChanged) {
  Go(1, 1);
  const int K = RowIndex(Page(), u"Text");
  // The row's name is overwritten so that the edit finds no handler for it.
  Page()->GetItems()->Put(K, u"  NoSuchRow  ");
  Ctx.Modified = false;
  // SetItemValue takes no row, so the row has to be made current first.
  Page()->SetItemIndex(K);
  Page()->SetItemValue(u"x");
  EXPECT_TRUE(Ctx.Modified);
  EXPECT_EQ(Grid->PeekCell(1, 1), nullptr);
}

TEST_F(CellPageTest, UpdatingBlocksEveryEdit) {
  Go(1, 1);
  // While this flag is set, an edit neither creates a cell nor marks the design changed.
  Ctx.Updating = true;
  Edit(Page(), u"Text", u"x");
  Ctx.Updating = false;
  EXPECT_EQ(Grid->PeekCell(1, 1), nullptr);
  EXPECT_FALSE(Ctx.Modified);
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// The font dialog confirmed with the font it showed, over a merged area
// whose owner has a font of its own: the dialog shows the owner's font
// wherever in the area the current cell stands, and the document stays
// byte for byte (the owner keeps its font, covered cells gain none).
TEST_F(CellPageTest, TheFontDialogConfirmedUnchangedOverAMergedAreaKeepsTheDocument) {
  const struct {
    const char* Name;
    int Row, Col;
  } Cases[] = {{"at the owner", 1, 1}, {"at a covered cell", 2, 2}, {"at a covered cell of the owner's row", 1, 2}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Cases after the first need a fresh grid without the earlier merge and font. The calls stay
    // balanced: three cases make two extra pairs here, and the framework's own SetUp and TearDown
    // enclose them.
    if (&C != Cases) TearDown(), SetUp();
    Grid->Cells(1, 1)->SetText(u"owner");
    Grid->Cells(1, 1)->GetFont()->SetStyle(plat::TFontStyles{plat::fsBold});
    Grid->Cells(1, 1)->GetFont()->SetSize(15);
    Grid->MergeCells(1, 1, 2, 2);
    Go(C.Row, C.Col);
    Ctx.Modified = false;
    const int K = RowIndex(Page(), u"Font");
    ASSERT_GE(K, 0);
    // Taken after the merge and the move, so any difference found later comes from the dialog
    // alone.
    const std::string Before = Bytes(Grid);
    bool WasBold = false;
    int ShownSize = 0;
    // The answer only reads the font it is given, which stands for confirming it unchanged.
    FontAnswer = [&](plat::TFont* F) {
      WasBold = F->GetStyle().Contains(plat::fsBold);
      ShownSize = F->GetSize();
    };
    Page()->GetProp(K)->Editor(nullptr);
    EXPECT_TRUE(WasBold);
    EXPECT_EQ(ShownSize, 15);
    EXPECT_TRUE(Grid->Cells(1, 1)->GetFont()->GetStyle().Contains(plat::fsBold));
    EXPECT_TRUE(SameDoc(Bytes(Grid), Before));
  }
}

}  // namespace
}  // namespace velt::testing
