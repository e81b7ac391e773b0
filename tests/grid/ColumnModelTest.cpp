/*
 * Checks how a column's settings act on the grid around it: defaults, styles spreading to cells,
 * unique names, widths, headings and title adapters. The tests change a column or its title
 * through setters and read the result back through the column, its cells, the grid or the heading
 * panel. Grid state steers the outcome: a width set before the window is shown is ignored, an open
 * update block or an assigning grid holds back heading repaints, and assigning also changes how a
 * name clash is settled.
 */
#include <stdexcept>

#include "grid/GridFixture.h"
#include "grid/SheetGeometry.h"
#include "grid/InnerPanel.h"
#include "grid/VeltColumn.h"

using namespace velt;
using velt::testing::GridFixture;

using ColumnModelTest = GridFixture;

TEST_F(ColumnModelTest, ANewColumnHasTheBuiltInDefaults) {
  TVeltColumn* C = Grid->Columns(0);
  EXPECT_EQ(C->GetBackColor(), Grid->GetColor());
  EXPECT_TRUE(C->GetThousandSeparators()) << "columns differ from the partial style here";
  EXPECT_TRUE(C->GetDirectInput());
  EXPECT_TRUE(C->GetPrintable());
  EXPECT_EQ(C->GetDigits(), 2);
  EXPECT_EQ(C->GetComboItemHeight(), 13);
  EXPECT_EQ(C->GetTextLMargin(), 3);
  EXPECT_EQ(C->GetTextRMargin(), 4);
  EXPECT_EQ(C->GetGraphicTMargin(), 2);
  EXPECT_EQ(C->GetImageIndex(), -1);
  EXPECT_DOUBLE_EQ(C->GetIncrement(), 1.0);
  EXPECT_EQ(C->GetVerticalTextSpace(), 3);
  EXPECT_EQ(C->GetDropDownCount(), 7);
  EXPECT_EQ(C->GetFormulaType(), ftNone);
  EXPECT_EQ(C->FilterType, ftAll);
  EXPECT_EQ(C->GetOriGroupCol(), -1);
  EXPECT_EQ(C->GetTitle()->GetAlignment(), plat::taCenter);
  EXPECT_EQ(C->GetTitle()->GetColor(), plat::clBtnFace);
  EXPECT_EQ(C->GetTitle()->GetFont()->GetName(), u"Tahoma");
}

TEST_F(ColumnModelTest, AStyleChangeReachesOnlyCellsWithARecord) {
  TCellInfo* Bare = Grid->Cells(0, 1);
  TCellInfo* Styled = Grid->Cells(1, 1);
  // Setting a style on the cell itself gives it a record of its own. Bare is never written to, so
  // its data stays null and it needs no update when the column changes.
  Styled->SetBackColor(plat::clYellow);
  TCellInfo* OtherColumn = Grid->Cells(1, 2);
  OtherColumn->SetBackColor(plat::clYellow);
  Grid->Columns(1)->SetBackColor(plat::clRed);
  EXPECT_EQ(Bare->GetData(), nullptr);
  EXPECT_EQ(Bare->GetBackColor(), plat::clRed) << "read through the column";
  EXPECT_EQ(Styled->GetBackColor(), plat::clRed) << "column-wide formatting overrides";
  EXPECT_EQ(OtherColumn->GetBackColor(), plat::clYellow);
}

TEST_F(ColumnModelTest, EveryPlainStylePropagates) {
  TCellInfo* Cell = Grid->Cells(2, 0);
  // Gives the cell a record, so the values checked below must have been written into it by the
  // column's setters and are not just read through the column.
  Cell->CheckNil();
  TVeltColumn* C = Grid->Columns(0);
  C->SetHorAlignment(plat::taCenter);
  C->SetVerAlignment(vtaBottom);
  C->SetDigits(5);
  C->SetValueType(vtInteger);
  C->SetWordWrap(true);
  C->SetTextBMargin(9);
  C->SetGraphicHorAlign(plat::taRightJustify);
  C->SetValueChecked(u"Y");
  C->SetHint(u"hint");
  C->SetCharCase(ecLowerCase);
  C->SetTag(u"t");
  C->SetReadOnly(true);
  C->SetMask(u"000");
  C->SetMaxLength(8);
  C->SetPasswordChar('*');
  EXPECT_EQ(Cell->GetHorAlignment(), plat::taCenter);
  EXPECT_EQ(Cell->GetVerAlignment(), vtaBottom);
  EXPECT_EQ(Cell->GetDigits(), 5);
  EXPECT_EQ(Cell->GetValueType(), vtInteger);
  EXPECT_TRUE(Cell->GetWordWrap());
  EXPECT_EQ(Cell->GetTextBMargin(), 9);
  EXPECT_EQ(Cell->GetGraphicHorAlign(), plat::taRightJustify);
  EXPECT_EQ(Cell->GetValueChecked(), u"Y");
  EXPECT_EQ(Cell->GetHint(), u"hint");
  EXPECT_EQ(Cell->GetCharCase(), ecLowerCase);
  EXPECT_EQ(Cell->GetTag(), u"t");
  EXPECT_TRUE(Cell->GetReadOnly());
  EXPECT_EQ(Cell->GetMask(), u"000");
  EXPECT_EQ(Cell->GetMaxLength(), 8);
  EXPECT_EQ(Cell->GetPasswordChar(), '*');
  C->SetImageIndex(4);
  EXPECT_EQ(Cell->GetImageIndex(), -1) << "only while the grid has images";
  C->SetCellType(ctSpinEdit);
  EXPECT_EQ(Cell->GetCellType(), ctSpinEdit);
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
}

TEST_F(ColumnModelTest, ItemsAndPicturesReachCellsWithTheirOwn) {
  TCellInfo* WithItems = Grid->Cells(0, 0);
  // The call alone creates the cell's own list, which is why its result is dropped.
  WithItems->GetItems();
  TCellInfo* Without = Grid->Cells(1, 0);
  Grid->Columns(0)->GetItems()->Add(u"x");
  EXPECT_EQ(WithItems->PeekItems()->GetCount(), 1);
  // PeekItems returns null for a cell without a list instead of creating one, so the check does
  // not alter what it looks at.
  EXPECT_EQ(Without->PeekItems(), nullptr);
}

TEST_F(ColumnModelTest, ColumnNamesAreUnique) {
  TVeltColumn* A = Grid->Columns(0);
  TVeltColumn* B = Grid->Columns(1);
  A->SetName(u"Price");
  B->SetName(u"Qty");
  // Names are compared without regard to case, so PRICE clashes with Price. The change is refused
  // with one message box and the column keeps Qty.
  B->SetName(u"PRICE");
  EXPECT_EQ(B->GetName(), u"Qty");
  EXPECT_EQ(A->GetName(), u"Price");
  ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);
  EXPECT_EQ(plat::MessageBoxCalls()[0].text, plat::U("名为 PRICE 的列已经存在"));
  A->SetName(u"");
  B->SetName(u"price");
  EXPECT_EQ(B->GetName(), u"price") << "an emptied name is free";
  // While a document loads, the other column gives the name up.
  Grid->SetAssigning(true);
  // B holds the name as price at this point. With the grid assigning, the column being named wins,
  // B's name is emptied and no further message appears, so the count below stays at 1.
  A->SetName(u"Price");
  Grid->SetAssigning(false);
  EXPECT_EQ(A->GetName(), u"Price");
  EXPECT_EQ(B->GetName(), u"");
  EXPECT_EQ(plat::MessageBoxCalls().size(), 1u);
}

TEST_F(ColumnModelTest, WidthAndVisibility) {
  std::vector<int> Widths, Shows;
  Grid->OnColWidthChanged = [&](plat::TObject*, int I) { Widths.push_back(I); };
  Grid->OnColVisibleChanged = [&](plat::TObject*, int I) { Shows.push_back(I); };
  TVeltColumn* C = Grid->Columns(1);
  C->SetWidth(80);
  EXPECT_EQ(C->GetWidth(), 60) << "no window yet: ignored";
  Show();
  C->SetWidth(80);
  EXPECT_EQ(C->GetWidth(), 80);
  EXPECT_DOUBLE_EQ(C->GetPhyWidth(), 80);
  // GetColsW(3) sums columns 0 to 3 inclusive: 60 + 80 + 60 + 60 = 260. Once column 1 is hidden it
  // counts as 0, so GetColsW(1) falls to the 60 of column 0.
  EXPECT_EQ(Grid->GetColsW(3), 60 + 80 + 60 + 60);
  EXPECT_EQ(Grid->Geometry().GridWidth, 260 + 60);
  C->SetVisible(false);
  EXPECT_EQ(C->GetWidth(), 0);
  EXPECT_EQ(Grid->GetColsW(1), 60);
  EXPECT_EQ(Grid->GetColWidth(1), 80) << "the kept width";
  // A negative width is stored as 0 even while the column is hidden. It replaces the kept 80, so
  // showing the column again does not bring that width back.
  C->SetWidth(-5);
  EXPECT_EQ(C->GetWidth(), 0);
  EXPECT_FALSE(C->GetVisible());
  C->SetVisible(true);
  EXPECT_EQ(C->GetWidth(), 0) << "a negative width kept 0";
  C->SetWidth(50);
  EXPECT_TRUE(C->GetVisible());
  // The whole sequence raises three width events and two visibility events, each with index 1. A
  // setter that notified once more or once less would show up here.
  EXPECT_EQ(Widths, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(Shows, (std::vector<int>{1, 1}));
}

TEST_F(ColumnModelTest, AssignCopiesStyleButNotTheName) {
  Show();
  TVeltColumn* Src = Grid->Columns(0);
  Src->SetBackColor(plat::clRed);
  Src->SetName(u"Src");
  Src->GetTitle()->SetCaption(u"Heading");
  Src->GetItems()->Add(u"a");
  TCellInfo* Cell = Grid->Cells(1, 2);
  // With a record in place, the cell turns red only if Assign also passes the copied style on to
  // the cells of the target column.
  Cell->CheckNil();
  TVeltColumn* Dst = Grid->Columns(2);
  Dst->Assign(Src);
  EXPECT_EQ(Dst->GetBackColor(), plat::clRed);
  // Copying the name as well would give two columns of one grid the same name.
  EXPECT_EQ(Dst->GetName(), u"");
  EXPECT_EQ(Dst->GetIndex(), 2);
  EXPECT_EQ(Dst->GetTitle()->GetCaption(), u"Heading");
  EXPECT_EQ(Dst->GetItems()->GetCount(), 1);
  EXPECT_EQ(Cell->GetBackColor(), plat::clRed);
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
}

TEST_F(ColumnModelTest, TitlesRepaintTheHeadingPanelOnAChange) {
  TVeltColumnTitle* T = Grid->Columns(0)->GetTitle();
  TInnerPanel* Panel = Grid->GetTopPanel();
  int Before = Panel->GetInvalidateCount();
  T->SetCaption(u"A");
  // The second call sets the same caption, so the two calls together cost one repaint.
  T->SetCaption(u"A");
  EXPECT_EQ(Panel->GetInvalidateCount(), Before + 1);
  Grid->BeginUpdate();
  T->SetColor(plat::clRed);
  T->SetAlignment(plat::taLeftJustify);
  EXPECT_EQ(Panel->GetInvalidateCount(), Before + 1) << "not inside an update block";
  // Closing the block does not make up for the skipped heading repaints: the count is still Before
  // + 1 at the next check.
  Grid->EndUpdate();
  Grid->SetAssigning(true);
  T->GetFont()->SetSize(30);
  Grid->SetAssigning(false);
  EXPECT_EQ(Panel->GetInvalidateCount(), Before + 1) << "not while assigning";
  // The size is already 30 from the assigning phase, so it takes a different value to count as a
  // change and repaint.
  T->GetFont()->SetSize(31);
  EXPECT_EQ(Panel->GetInvalidateCount(), Before + 2);
  // Titles read back as the grid's column titles.
  EXPECT_EQ(Grid->GetColumnTitles()->GetCount(), 4);
  // One caption was enough for a list with an entry for each of the four columns; clearing it
  // leaves no caption, and the list becomes empty.
  T->SetCaption(u"");
  EXPECT_EQ(Grid->GetColumnTitles()->GetCount(), 0) << "all captions empty: an empty list";
}

TEST_F(ColumnModelTest, CustomAndTopTenFilterSettings) {
  TVeltColumn* C = Grid->Columns(0);
  C->SetCustomFilter(fcEquals, u"a", false, fcContains, u"b", true);
  // The short form resets the second condition to fcNone but leaves And2 and Value2 from the call
  // before, so false and b are still there.
  C->SetCustomFilter(fcBeginsWith, u"x", false);
  EXPECT_EQ(C->CustomFilter.Condition1, fcBeginsWith);
  EXPECT_EQ(C->CustomFilter.Condition2, fcNone);
  EXPECT_FALSE(C->CustomFilter.And2) << "kept";
  EXPECT_EQ(C->CustomFilter.Value2, u"b") << "kept";
  C->SetTop10Filter(false, 25, false);
  EXPECT_FALSE(C->Top10Filter.MaxTop);
  EXPECT_EQ(C->Top10Filter.Value, 25);
  EXPECT_EQ(C->FilterType, ftAll) << "setting the filter filters nothing";
}

// The grid's title colour and font reach every title, overwriting what a
// title set on its own; a title's own setting holds until the grid's next
// change; a column made later starts from the grid's values.
TEST_F(ColumnModelTest, TheGridsTitleColourAndFontReachEveryTitleUntilATitleSetsItsOwn) {
  Resize(3, 3);
  Show();
  Grid->SetGridType(gtExcel);  // headings shown
  auto title = [&](int C) { return Grid->Columns(C)->GetTitle(); };
  // Reads the colour painted in a heading. Pending paints must run first, or the pixel would be
  // stale. The cell's horizontal centre is in grid coordinates, so the panel's left edge is
  // subtracted; 3 is the distance from the panel's top.
  auto shown = [&](int C) {
    TInnerPanel* Panel = Grid->GetTopPanel();
    plat::TRect R = CellRect(0, C);
    plat::HeadlessHost::RunUntilIdle();
    return plat::HeadlessHost::PixelAt(Panel, (R.Left + R.Right) / 2 - Panel->GetLeft(), 3);
  };
  title(1)->SetColor(plat::clYellow);
  EXPECT_EQ(shown(1), plat::clYellow);
  Grid->SetTitleColor(plat::clAqua);
  for (int C = 0; C < 3; ++C) {
    EXPECT_EQ(title(C)->GetColor(), plat::clAqua) << C;
    EXPECT_EQ(shown(C), plat::clAqua) << C;
  }
  title(2)->SetColor(plat::clLime);
  title(2)->GetFont()->SetName(u"DejaVu Sans Mono");
  title(2)->GetFont()->SetSize(20);
  Grid->SetTitleColor(plat::clAqua);
  EXPECT_EQ(title(2)->GetColor(), plat::clLime) << "an unchanged grid colour writes nothing";
  EXPECT_EQ(title(2)->GetFont()->GetSize(), 20) << "the title colour leaves the fonts alone";
  // Changing just the size and then the style replaces the whole title font: title 2 also loses
  // the font name it had set for itself.
  Grid->GetFont()->SetSize(14);
  Grid->GetFont()->SetStyle({plat::fsBold});
  for (int C = 0; C < 3; ++C) {
    SCOPED_TRACE(C);
    EXPECT_EQ(title(C)->GetFont()->GetSize(), 14);
    EXPECT_EQ(title(C)->GetFont()->GetName(), Grid->GetFont()->GetName());
    EXPECT_EQ(title(C)->GetFont()->GetStyle(), plat::TFontStyles{plat::fsBold});
  }
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
  Grid->SetCols(4);
  EXPECT_EQ(title(3)->GetColor(), plat::clAqua);
  EXPECT_EQ(title(3)->GetFont()->GetSize(), 14);
}

TEST_F(ColumnModelTest, TitleAdaptersAreDetachedAndAttached) {
  struct Probe : plat::TInterfacedObject, IColumnTitleAdapter {
    TVeltColumnTitle* Title = nullptr;
    int Detached = 0;
    void AttachColumnTitle(TVeltColumnTitle* T) override { Title = T; }
    void DetachColumnTitle() override { ++Detached; }
  };
  auto* A = new Probe;
  auto* B = new Probe;
  // These references keep both probes alive after a title lets go of them, so their counters can
  // still be read.
  IColumnTitleAdapterRef KeepA(A), KeepB(B);
  Resize(2, 2);
  TVeltColumnTitle* T = Grid->Columns(1)->GetTitle();
  T->SetColumnTitleAdapter(A);
  EXPECT_EQ(A->Title, T);
  T->SetColumnTitleAdapter(B);
  EXPECT_EQ(A->Detached, 1);
  EXPECT_EQ(B->Title, T);
  T->SetColumnTitleAdapter(nullptr);
  EXPECT_EQ(B->Detached, 1);
  T->SetColumnTitleAdapter(A);
  EXPECT_EQ(A->GetRefCount(), 2) << "the title holds a counted reference";
  Grid->SetCols(1);  // frees the column and its title
  // A was detached once when B replaced it and a second time when its column was freed. The count
  // of 1 is KeepA's reference, so the title has released its own.
  EXPECT_EQ(A->Detached, 2);
  EXPECT_EQ(A->GetRefCount(), 1);
}
