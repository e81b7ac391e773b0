// Compound rows open into their sub-rows, filled from the page's source,
// and close again taking their own sub-rows only.
#include "DesignPagesFixture.h"

#include "grid/VeltColumn.h"
#include "platform/graphics/Bitmap.h"

namespace velt::testing {
namespace {

using plat::UnicodeString;

// Opens and closes compound rows with Toggle and checks the inspector's row count, captions and
// shown values. Sub-rows sit directly below their parent, so the tests address them by offset from
// RowIndex. Opening must fill them from the cell, column or grid behind the page without creating
// a cell, and closing must restore the list. The last test needs no rows: it has list pictures
// drawn on a bitmap and reads the pixels back.
class CompoundRowsTest : public DesignPagesFixture {
 protected:
  // Collects up to N captions under the named row. It stops at the end of the list, so a missing
  // sub-row gives a shorter vector and a failed comparison, not a read past the end.
  std::vector<UnicodeString> Below(TInspector* I, const UnicodeString& Name, int N) {
    std::vector<UnicodeString> Out;
    const int K = RowIndex(I, Name);
    for (int J = 1; J <= N && K + J < I->GetCount(); ++J) Out.push_back(I->GetItems()->Get(K + J));
    return Out;
  }
};

TEST_F(CompoundRowsTest, FrameOpensIntoItsFourFlagsAndClosesAgain) {
  // One flag set out of four shows that the sub-rows carry the cell's own values: LeftFrame reads
  // True, TopFrame False.
  Grid->Cells(2, 2)->SetLeftFrame(true);
  Go(2, 2);
  TInspector* I = Ctx.CellInspector;
  const int Count = I->GetCount();
  // The row that follows Frame while it is closed; it must be back in that place after the
  // collapse.
  const UnicodeString After = I->GetItems()->Get(RowIndex(I, u"Frame") + 1);
  Toggle(I, u"Frame");
  EXPECT_EQ(Below(I, u"Frame", 4),
            (std::vector<UnicodeString>{u"    BottomFrame", u"    LeftFrame", u"    RightFrame", u"    TopFrame"}));
  EXPECT_EQ(Shown(I, u"LeftFrame"), u"True");
  EXPECT_EQ(Shown(I, u"TopFrame"), u"False");
  Toggle(I, u"Frame");
  EXPECT_EQ(I->GetCount(), Count);
  EXPECT_EQ(I->GetItems()->Get(RowIndex(I, u"Frame") + 1), After);
}

TEST_F(CompoundRowsTest, EveryCompoundRowOfEveryPageOpensAndCloses) {
  Go(1, 1);
  struct Case {
    TInspector* Page;
    const char16_t* Row;
    // How many rows the parent adds when open.
    int Subs;
  } Cases[] = {{Ctx.CellInspector, u"Frame", 4},        {Ctx.CellInspector, u"FrameColor", 4},
               {Ctx.CellInspector, u"FrameStyle", 4},   {Ctx.CellInspector, u"FrameWidth", 4},
               {Ctx.CellInspector, u"GraphicMargin", 4}, {Ctx.CellInspector, u"Line", 4},
               {Ctx.CellInspector, u"TextMargin", 4},   {Ctx.ColumnInspector, u"GraphicMargin", 4},
               {Ctx.ColumnInspector, u"TextMargin", 4}, {Ctx.ColumnInspector, u"Title", 4},
               {Ctx.GridInspector, u"Margin", 4},       {Ctx.GridInspector, u"PhyMargin", 4},
               {Ctx.GridInspector, u"Options", 32},     {Ctx.GridInspector, u"Space", 4},
               {Ctx.ReportInspector, u"Footer", 5},     {Ctx.ReportInspector, u"PageFooter", 5},
               {Ctx.ReportInspector, u"PageHeader", 8}, {Ctx.ReportInspector, u"PageMargins", 4},
               {Ctx.ReportInspector, u"ReportTitle", 4}, {Ctx.ReportInspector, u"Summary", 5}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(plat::UnicodeToUtf8(C.Row));
    // Counted anew for each case. Options, for example, must add 32 rows and then give back
    // exactly those 32.
    const int Count = C.Page->GetCount();
    Toggle(C.Page, C.Row);
    EXPECT_EQ(C.Page->GetCount(), Count + C.Subs);
    EXPECT_EQ(C.Page->GetProp(RowIndex(C.Page, C.Row))->State, ssOpen);
    Toggle(C.Page, C.Row);
    EXPECT_EQ(C.Page->GetCount(), Count);
    EXPECT_EQ(C.Page->GetProp(RowIndex(C.Page, C.Row))->State, ssClose);
  }
  // Opening the cell page's rows at this empty position read values for it but must not have left
  // a cell behind.
  EXPECT_EQ(Grid->PeekCell(1, 1), nullptr);
}

TEST_F(CompoundRowsTest, ATemporaryCellShowsThePositionsValuesAndLeavesNoCell) {
  // The margin is set on the column because position (3, 4) has no cell of its own; the 9 can only
  // come from there.
  Grid->Columns(4)->SetTextLMargin(9);
  Go(3, 4);
  Toggle(Ctx.CellInspector, u"TextMargin");
  EXPECT_EQ(Shown(Ctx.CellInspector, u"TextLMargin"), u"9");
  EXPECT_EQ(Grid->PeekCell(3, 4), nullptr);
}

TEST_F(CompoundRowsTest, ForeignRowsBelowSurviveACollapse) {
  TInspector* I = Ctx.CellInspector;
  Go(1, 1);
  Toggle(I, u"Frame");
  // Two of its sub-rows went by other means; the rows below are foreign.
  I->RemoveItem(RowIndex(I, u"Frame") + 1);
  // The same index again: after the first removal the next sub-row has moved up into it.
  I->RemoveItem(RowIndex(I, u"Frame") + 1);
  const int Count = I->GetCount();
  // Two of the four sub-rows remain, at offsets 1 and 2, so offset 3 is the first row that is not
  // Frame's.
  const UnicodeString Foreign = I->GetItems()->Get(RowIndex(I, u"Frame") + 3);
  Toggle(I, u"Frame");
  // The collapse takes the two rows that are left, not a fixed four, which would have swallowed
  // two foreign rows.
  EXPECT_EQ(I->GetCount(), Count - 2);
  EXPECT_EQ(I->GetItems()->Get(RowIndex(I, u"Frame") + 1), Foreign);
}

TEST_F(CompoundRowsTest, PhysicalMarginsInInchesShowTheGridsValues) {
  // The unit comes first, so that 0.5 is meant in inches.
  Grid->SetUnitType(utInch);
  Grid->SetPhyLeftMargin(0.5);
  Toggle(Ctx.GridInspector, u"PhyMargin");
  EXPECT_EQ(Shown(Ctx.GridInspector, u"PhyLeftMargin"), u"0.50");
  // The way back: the typed text must reach the grid as a number in the same unit.
  Edit(Ctx.GridInspector, u"PhyLeftMargin", u"0.75");
  EXPECT_DOUBLE_EQ(Grid->GetPhyLeftMargin(), 0.75);
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

TEST_F(CompoundRowsTest, OwnerDrawnListItemsShowTheirPictureOnTheListsBackground) {
  plat::TBitmap Target;
  Target.SetWidth(100);
  Target.SetHeight(30);
  plat::TCanvas* C = Target.GetCanvas();
  // The brush stays yellow after the fill, and the drawing code is expected to take the picture's
  // background from it.
  C->GetBrush()->SetColor(plat::clYellow);
  C->FillRect(plat::TRect(0, 0, 100, 30));
  const plat::TRect Item(0, 0, 100, 30);
  int Width = 0;
  Pages->OnDrawItem(Ctx.CellInspector, C, u"BiasStyle", nullptr, 0, false, Item, Width);  // psSolid
  EXPECT_EQ(Width, 45);
  // A picture 20 high is centred in the item of 30, so it starts at 5. It begins at x = 1, which
  // makes (1, 5) its corner and (21, 15) a point on the line through its middle.
  const int Top = (30 - 20) / 2;
  EXPECT_EQ(C->GetPixel(1, Top), plat::clYellow);        // the picture's background takes the brush
  EXPECT_EQ(C->GetPixel(1 + 20, Top + 10), plat::clBlack);  // the line
  // Wipes the first picture, so the black line cannot be mistaken for part of the second.
  C->FillRect(plat::TRect(0, 0, 100, 30));
  Pages->OnDrawItem(Ctx.CellInspector, C, u"    TopFrameStyle", nullptr, 0, true, Item, Width);
  EXPECT_EQ(C->GetPixel(1, Top), plat::clYellow);
  EXPECT_EQ(C->GetPixel(1 + 20, Top + 10), plat::clWhite);  // focused: inverted
  // Both sizes are passed in and may be overwritten: Cursor raises the height from 16 to 32 and
  // sets a width of 30.
  int H = 16, W = 0;
  TDesignPages::OnGetItemHeight(nullptr, u"Cursor", H, W);
  EXPECT_EQ(W, 30);
  EXPECT_EQ(H, 32);
  // The values are reset because the call above changed them; a row without pictures must leave
  // them as they were.
  H = 16, W = 0;
  TDesignPages::OnGetItemHeight(nullptr, u"Digits", H, W);
  EXPECT_EQ(H, 16);
  EXPECT_EQ(W, 0);
}

}  // namespace
}  // namespace velt::testing
