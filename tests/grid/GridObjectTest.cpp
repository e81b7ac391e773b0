/*
 * Checks the grid as an object: the state its constructor leaves, what a form stream stores and
 * restores, when cell objects come into being, and how it releases or shares resources. Two calls
 * reach a cell: Cells creates it on first use, while PeekCell returns null where none exists, so
 * the tests peek whenever they must not disturb the sheet. Streaming is checked by writing the
 * fixture's grid and reading it into a fresh one, whose 4 x 4 start shows which values were really
 * carried over.
 */
#include "grid/GridFixture.h"
#include "grid/SheetGeometry.h"

#include <memory>
#include <stdexcept>

#include "grid/GridPainter.h"
#include "grid/InnerPanel.h"
#include "grid/VeltColumn.h"
#include "platform/classes/Filer.h"
#include "platform/classes/TypInfo.h"
#include "controls/VeltDialogs.h"
#include "platform/windows/Ole2.h"

using namespace velt;
using velt::testing::GridFixture;

using GridObjectTest = GridFixture;

// The sheet's size follows from the counts: 4 * 60 + 60 for the margins is 300 wide, and 4 * 18 +
// 60 is 132 high. The control itself is larger, 324 by 172.
TEST_F(GridObjectTest, NewGridHasTheConstructorState) {
  EXPECT_EQ(Grid->GetRows(), 4);
  EXPECT_EQ(Grid->GetCols(), 4);
  EXPECT_EQ(Grid->GetWidth(), 324);
  EXPECT_EQ(Grid->GetHeight(), 172);
  EXPECT_EQ(Grid->Geometry().GridWidth, 300);
  EXPECT_EQ(Grid->Geometry().GridHeight, 132);
  EXPECT_EQ(Grid->GetGridType(), gtInvoice);
  // Sixteen slots exist from the start, yet none holds a cell object.
  for (int I = 0; I < 16; ++I) EXPECT_EQ(Grid->PeekCell(I), nullptr);
  EXPECT_EQ(Grid->GetCellList()->GetCount(), 16);
  for (int R = 0; R < 4; ++R) {
    EXPECT_EQ(Grid->GetRowHeight(R), 18);
    EXPECT_EQ(Grid->GetRowsH(R), 18 * (R + 1));
  }
  for (int C = 0; C < 4; ++C) {
    ASSERT_NE(Grid->Columns(C), nullptr);
    EXPECT_EQ(Grid->Columns(C)->GetIndex(), C);
    EXPECT_EQ(Grid->GetColWidth(C), 60);
    EXPECT_EQ(Grid->GetColsW(C), 60 * (C + 1));
    EXPECT_TRUE(Grid->Columns(C)->GetVisible());
  }
  EXPECT_EQ(Grid->Columns(-1), nullptr);
  EXPECT_EQ(Grid->Columns(4), nullptr);
  EXPECT_EQ(Grid->GetFont()->GetName(), u"Tahoma");
  EXPECT_STREQ(Grid->GetVersion(), "7.2");
  // Setting the version has no effect; the getter goes on returning the built-in text.
  Grid->SetVersion("1.0");
  EXPECT_STREQ(Grid->GetVersion(), "7.2");
  EXPECT_EQ(Grid->GetVeltHint()->GetDirection(), hdDownRight);
  EXPECT_EQ(Grid->GetLeftPanel()->GetKind(), 1);
  EXPECT_EQ(Grid->GetTopPanel()->GetKind(), 0);
  EXPECT_NE(Grid->GetClipFormat(), 0);
  EXPECT_NE(Grid->GetCsvFormat(), Grid->GetClipFormat());
  EXPECT_EQ(plat::FormatSettings.ShortDateFormat, u"yyyy-mm-dd");
}

namespace {
// Writes Source to a form stream and reads it into a new grid.
std::unique_ptr<TVeltGrid> RoundTrip(TVeltGrid* Source) {
  // The stream stands at its end after writing and must be rewound before reading. The copy has no
  // owner, so the returned pointer alone frees it.
  plat::TMemoryStream S;
  plat::WriteComponentToStream(&S, Source);
  S.SetPosition(0);
  auto Copy = std::make_unique<TVeltGrid>(nullptr);
  plat::ReadComponentFromStream(&S, Copy.get());
  return Copy;
}
// Finds a property's streaming description by name; its IsStored tells whether a given grid's
// present value would be written.
const plat::TPropInfo* Prop(const char16_t* Name) {
  return plat::FindClassInfo(u"TVeltGrid")->FindProperty(Name);
}
}  // namespace

TEST_F(GridObjectTest, FormFilesStoreOnlyWhatDiffersFromTheDeclaredDefault) {
  EXPECT_TRUE(Grid->GetOptions() == InitialGridOptions);
  // The two words differ in one bit, 0x20000000, which is vgoAutoNextRowCol. Excluding that option
  // below therefore makes the set equal to the declared default.
  EXPECT_EQ(DeclaredGridOptions.Word(0), 0x15FFC1FCu);
  EXPECT_EQ(InitialGridOptions.Word(0), 0x35FFC1FCu);
  ASSERT_NE(Prop(u"Options"), nullptr);
  EXPECT_TRUE(Prop(u"Options")->IsStored(Grid)) << "the constructor's set differs from the declared one";
  EXPECT_TRUE(RoundTrip(Grid)->GetOptions() == InitialGridOptions);
  // Without vgoAutoNextRowCol the set equals the declared default: the
  // property is not written; the grid's document ("GridCells") still brings
  // the set back as it was.
  TVeltGridOptions O = Grid->GetOptions();
  O.Exclude(vgoAutoNextRowCol);
  Grid->SetOptions(O);
  EXPECT_FALSE(Prop(u"Options")->IsStored(Grid));
  EXPECT_FALSE(RoundTrip(Grid)->GetOptions().Contains(vgoAutoNextRowCol));
  // Rows and Cols: 4 is written; 6, the declared default, is not, and the
  // document brings the 6 back.
  EXPECT_TRUE(Prop(u"Rows")->IsStored(Grid));
  // 5 differs from the declared 6, so it is written as a property.
  Grid->SetRows(5);
  EXPECT_EQ(RoundTrip(Grid)->GetRows(), 5);
  Resize(6, 6);
  EXPECT_FALSE(Prop(u"Rows")->IsStored(Grid));
  EXPECT_FALSE(Prop(u"Cols")->IsStored(Grid));
  // A fresh grid has 4 rows and 4 columns and neither property is stored here, so the 6 can come
  // from the document alone.
  auto Copy = RoundTrip(Grid);
  EXPECT_EQ(Copy->GetRows(), 6);
  EXPECT_EQ(Copy->GetCols(), 6);
}

TEST_F(GridObjectTest, CellsAreCreatedOnDemandOnly) {
  EXPECT_EQ(Grid->Cells(-1, 0), nullptr);
  EXPECT_EQ(Grid->Cells(0, 4), nullptr);
  EXPECT_EQ(Grid->Cells(4, 0), nullptr);
  for (int I = 0; I < 16; ++I) EXPECT_EQ(Grid->PeekCell(I), nullptr) << "a rejected position creates nothing";
  TCellInfo* A = Grid->Cells(2, 3);
  ASSERT_NE(A, nullptr);
  // A position's slot is row * column count + column, here 2 * 4 + 3 = 11.
  EXPECT_EQ(Grid->PeekCell(2 * 4 + 3), A);
  EXPECT_EQ(Grid->Cells(2, 3), A) << "one object per position";
  EXPECT_EQ(A->GetRow(), 2);
  EXPECT_EQ(A->GetCol(), 3);
  EXPECT_EQ(A->GetOwner(), Grid);
  EXPECT_EQ(A->GetData(), nullptr);
  // Reading never creates.
  (void)A->GetBackColor();
  (void)A->GetLeftCell();
  (void)Grid->GetCellText(1, 1);
  // A new cell carries no data block, and reading its colour or its neighbour must not add one;
  // nor may asking for the text at (1,1) create a cell there.
  EXPECT_EQ(A->GetData(), nullptr);
  EXPECT_EQ(Grid->PeekCell(1, 1), nullptr);
  EXPECT_EQ(Grid->GetCellList()->Get(-1), nullptr);
  // Valid slots are 0 to 15; an index on either side gives null.
  EXPECT_EQ(Grid->GetCellList()->Get(16), nullptr);
}

TEST_F(GridObjectTest, CountsRebuildTheSheet) {
  Grid->Cells(1, 1)->SetText(u"x");
  Grid->Columns(1)->SetBackColor(plat::clRed);
  Resize(10, 7);
  // 10 * 7 slots. The counts take effect although the form has not been shown, which row heights
  // would need.
  EXPECT_EQ(Grid->GetCellList()->GetCount(), 70);
  EXPECT_EQ(Grid->PeekCell(1, 1), nullptr);
  EXPECT_EQ(Grid->Columns(1)->GetBackColor(), plat::clWhite) << "new columns";
  EXPECT_EQ(Grid->GetRowsH(9), 180);
  EXPECT_EQ(Grid->GetColsW(6), 420);
  // Seven columns of 60 make 420, and the two margins of 30 bring it to 480.
  EXPECT_EQ(Grid->GetGridWidth(), 480);
  Grid->SetRows(-1);
  EXPECT_EQ(Grid->GetRows(), 10);
}

TEST_F(GridObjectTest, CellRectanglesFollowTheRunningTotals) {
  plat::TRect R = Grid->GetCellRect(1, 2);
  // Left is space 10 + margin 30 + two columns of 60 = 160, and top is 10 + 30 + one row of 18 =
  // 58. Right and bottom add the cell's own 60 and 18.
  EXPECT_EQ(R, plat::TRect(10 + 30 + 120, 10 + 30 + 18, 10 + 30 + 180, 10 + 30 + 36));
  EXPECT_EQ(Grid->GetCellRect(1, 2).Right, Grid->GetCellRect(1, 3).Left);
  EXPECT_EQ(Grid->GetCellRect(1, 2).Bottom, Grid->GetCellRect(2, 2).Top);
  // A position outside the sheet gives an empty rectangle.
  EXPECT_EQ(Grid->CellRect(9, 9), plat::TRect());
}

TEST_F(GridObjectTest, DestructionFreesCellsColumnsAndNames) {
  // Fills the grid with the different things a cell or column can hold, such as text, a name, a
  // span, a formula and a font, so that the destructor has each of them to free.
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C) Grid->Cells(R, C)->SetText(u"t");
  Grid->Cells(0, 0)->SetName(u"Total");
  Grid->Cells(1, 1)->SetCols(2);
  Grid->Cells(2, 2)->SetText(u"=A1+1");
  Grid->Columns(0)->SetName(u"First");
  Grid->Cells(3, 3)->GetFont()->SetSize(20);
  Show();
  // TearDown deletes the form and with it the grid; the sanitizer build
  // reports anything left behind.
}

TEST_F(GridObjectTest, ShownGridPaintsItsCellsFromTheColumns) {
  // Colours are 0x00BBGGRR, so this is red and the next one green. No cell object exists at (0,1),
  // so its red must come from the column, while (2,2) paints its own colour.
  Grid->Columns(1)->SetBackColor(0x0000FF);
  Grid->Cells(2, 2)->SetBackColor(0x00FF00);
  Show();
  EXPECT_EQ(CellCentreColour(0, 1), 0x0000FF);
  EXPECT_EQ(CellCentreColour(2, 2), 0x00FF00);
  EXPECT_EQ(CellCentreColour(0, 0), 0xFFFFFF);
}

TEST_F(GridObjectTest, OwnedResourcesAndProcessWideState) {
  EXPECT_FALSE(Grid->Painter().DownArrowBmp()->GetEmpty());
  EXPECT_FALSE(Grid->Painter().SortDownBmp()->GetEmpty());
  EXPECT_FALSE(Grid->Painter().SortUpBmp()->GetEmpty());
  ASSERT_NE(Grid->Painter().CursorHandle(), nullptr);
  EXPECT_EQ(plat::Screen->GetCursors(plat::crCross), Grid->Painter().CursorHandle()) << "the last grid made installs it";
  EXPECT_NE(Grid->GetFindDialog(), nullptr);
  EXPECT_EQ(Grid->GetFindDialog()->GetOwner(), Grid);
  // Taken while the fixture's grid is alive, so the count already includes that grid's own start.
  int Ole = plat::OleInitCount();
  {
    // The inner block ends this grid's life early. Its cursor had replaced the first grid's in the
    // slot the whole process shares, so the destructor must not leave its own freed handle there.
    TVeltGrid Second(nullptr);
    EXPECT_EQ(plat::OleInitCount(), Ole + 1) << "OLE starts once per grid";
    EXPECT_EQ(plat::Screen->GetCursors(plat::crCross), Second.Painter().CursorHandle());
  }
  EXPECT_EQ(plat::OleInitCount(), Ole);
  EXPECT_NE(plat::Screen->GetCursors(plat::crCross), nullptr) << "never a dead handle";
}

TEST_F(GridObjectTest, AFreedImageListIsDropped) {
  // The list has no owner and is deleted while the grid still refers to it; the grid must clear
  // its pointer then, or later painting would use freed memory.
  auto* Images = new plat::TImageList(nullptr);
  Grid->SetImages(Images);
  EXPECT_EQ(Grid->GetImages(), Images);
  delete Images;
  EXPECT_EQ(Grid->GetImages(), nullptr);
}
