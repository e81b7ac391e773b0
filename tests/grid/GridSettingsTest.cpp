/*
 * Checks that a changed grid setting reaches the values that depend on it: layout spaces, row and
 * column sizes, blended colours, print sizes, page lines, scroll bar skins and the pools of rich
 * edits. The tests set a property and read the results back at once, and some of them compare
 * painted pixels. Expected numbers come from default rows of 18 and columns of 60 pixels, and from
 * a blend of 40 percent source and 60 percent focus colour. The page and format hooks are static
 * members of the grid class, so a test that sets one also clears it.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "controls/VeltRichEdit.h"
#include "controls/WScroll.h"
#include "grid/GridFixture.h"
#include "grid/GridPainter.h"
#include "grid/GridSkins.h"
#include "grid/InnerPanel.h"
#include "grid/SheetGeometry.h"
#include "grid/VeltColumn.h"
#include "platform/windows/WinApi.h"
#include "grid/GridRichPool.h"

using namespace velt;
using velt::testing::GridFixture;

using GridSettingsTest = GridFixture;

namespace {

// The pixels are not filled here, so a test that depends on them writes or paints them first. The
// caller owns the bitmap and passes the grid a raw pointer.
std::unique_ptr<plat::TBitmap> Bitmap24(int W, int H) {
  auto Bmp = std::make_unique<plat::TBitmap>();
  Bmp->SetPixelFormat(plat::pf24bit);
  Bmp->SetSize(W, H);
  return Bmp;
}

}  // namespace

TEST_F(GridSettingsTest, AlphaBlendTintsEveryPixelTowardsTheFocusColour) {
  // The focus colour's bytes as the grid keeps them (default clHighlight).
  plat::TColor Focus = plat::ColorToRGB(plat::clHighlight);
  // A TColor keeps red in its low byte, then green, then blue.
  int FR = Focus & 0xFF, FG = (Focus >> 8) & 0xFF, FB = (Focus >> 16) & 0xFF;
  auto Bmp = Bitmap24(3, 2);  // odd width: rows are padded
  const plat::BYTE Source[2][9] = {{0, 0, 0, 255, 255, 255, 10, 100, 200}, {1, 2, 3, 250, 128, 7, 99, 0, 255}};
  // Nine bytes of pixels are padded to twelve in a row, so each row is reached through ScanLine()
  // and the padding is left out of the comparison.
  for (int Y = 0; Y < 2; ++Y) std::copy(Source[Y], Source[Y] + 9, Bmp->ScanLine(Y));
  Grid->AlphaBlendColor(Bmp.get());
  for (int Y = 0; Y < 2; ++Y) {
    const plat::BYTE* Line = Bmp->ScanLine(Y);
    for (int X = 0; X < 3; ++X) {
      // A 24-bit bitmap stores blue first, the reverse of the order in a TColor.
      const int Focus3[3] = {FB, FG, FR};
      for (int C = 0; C < 3; ++C) {
        // A source byte of 255 over a focus byte of 0 gives 102, and 0 over 255 gives 153.
        // nearbyint rounds to the nearest whole number, so a grid that cut off the fraction would
        // differ by one on some bytes.
        int Want = static_cast<int>(std::nearbyint(Source[Y][X * 3 + C] * 0.4 + Focus3[C] * 0.6));
        EXPECT_EQ(Line[X * 3 + C], Want) << "pixel " << X << "," << Y << " channel " << C;
      }
    }
  }
  // Nothing to do, and no harm, for nil, empty or non-24-bit bitmaps.
  Grid->AlphaBlendColor(nullptr);
  auto Empty = Bitmap24(0, 0);
  Grid->AlphaBlendColor(Empty.get());
  auto Bmp32 = std::make_unique<plat::TBitmap>();
  Bmp32->SetPixelFormat(plat::pf32bit);
  Bmp32->SetSize(1, 1);
  plat::BYTE Before = Bmp32->ScanLine(0)[0];
  Grid->AlphaBlendColor(Bmp32.get());
  EXPECT_EQ(Bmp32->ScanLine(0)[0], Before);
}

TEST_F(GridSettingsTest, GridTypeSwitchesTheLayoutRules) {
  Show();
  Resize(60, 20);
  // Scrolls away from the top first, so that the position of 0 checked below comes from the type
  // change.
  plat::SendMessage(Grid->GetHandle(), plat::WM_VSCROLL, plat::SB_PAGEDOWN, 0);
  Grid->SetGridType(gtExcel);
  EXPECT_EQ(Grid->GetBackColor(), plat::clWhite);
  EXPECT_EQ(Grid->GetLeftMargin(), 0);
  EXPECT_EQ(Grid->GetPhyBottomMargin(), 0.0);
  EXPECT_EQ(Grid->GetLeftSpace(), Grid->GetTitleWidth());
  EXPECT_EQ(Grid->GetTopSpace(), Grid->GetTitleHeight());
  EXPECT_EQ(Grid->GetRightSpace(), 0);
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 0);
  // A spreadsheet has no margins, so the first cell starts right after the headings, 40 wide and
  // 20 high.
  EXPECT_EQ(Grid->GetCellRect(0, 0).TopLeft(), plat::TPoint(40, 20));
  EXPECT_GT(Grid->GetLeftPanel()->GetWidth(), 0);
  Grid->SetGridType(gtExcel);  // the same type: nothing
  Grid->SetGridType(gtInvoice);
  EXPECT_EQ(Grid->GetBackColor(), plat::clAppWorkSpace);
  EXPECT_EQ(Grid->GetRightMargin(), 30);
  EXPECT_EQ(Grid->GetPhyLeftMargin(), 30.0);
  EXPECT_EQ(Grid->GetBottomSpace(), 10);
  EXPECT_EQ(Grid->GetLeftPanel()->GetWidth(), 0);
  // On an invoice grid the 10-pixel offset plus the 30-pixel margin give 40 on both axes.
  EXPECT_EQ(Grid->GetCellRect(0, 0).TopLeft(), plat::TPoint(40, 40));
}

TEST_F(GridSettingsTest, OptionsApplyWhatChanged) {
  Show();
  Grid->SetGridType(gtExcel);
  // The options are passed as a whole set, so the test changes a copy and hands it back. Later
  // calls reuse the same copy, with the earlier changes still in it.
  TVeltGridOptions O = Grid->GetOptions();
  O.Exclude(vgoShowExcelTitle);
  Grid->SetOptions(O);
  EXPECT_EQ(Grid->GetTitleWidth(), 0);
  EXPECT_EQ(Grid->GetTitleHeight(), 0);
  EXPECT_EQ(Grid->GetCellRect(0, 0).TopLeft(), plat::TPoint(0, 0));
  O.Include(vgoShowExcelTitle);
  Grid->SetOptions(O);
  EXPECT_EQ(Grid->GetTitleWidth(), 40);
  EXPECT_EQ(Grid->GetTitleHeight(), 20);
  Grid->SetGridType(gtInvoice);
  // Read after the switch to the invoice type, so that the 3 pixels gained below come from the
  // shadow alone.
  int Width = Grid->GetGridWidth();
  O.Include(vgoShadow);
  Grid->SetOptions(O);
  EXPECT_EQ(Grid->GetGridWidth(), Width + 3);
}

TEST_F(GridSettingsTest, DefaultSizesReachTheRowsAndColumnsOfTheOldDefault) {
  Show();
  Resize(3, 3);
  Grid->SetColWidth(1, 100);
  // A width of 0 is refused and the default stays at 60.
  Grid->SetDefaultColWidth(0);
  EXPECT_EQ(Grid->GetDefaultColWidth(), 60);
  Grid->SetDefaultColWidth(80);
  EXPECT_EQ(Grid->GetColWidth(0), 80);
  EXPECT_EQ(Grid->GetColWidth(1), 100);
  // A running total up to column 2: 80 + 100 + 80. Column 1 had a width of its own, so the new
  // default passed it by.
  EXPECT_EQ(Grid->GetColsW(2), 260);
  Grid->SetRowVisible(2, false);
  Grid->SetDefaultRowHeight(25);
  EXPECT_EQ(Grid->GetRowHeight(0), 25);
  EXPECT_EQ(Grid->GetRowHeight(2), 25) << "a hidden row's kept height";
  // The hidden row adds nothing to the total, 25 + 25 + 0, although its kept height did follow the
  // new default.
  EXPECT_EQ(Grid->GetRowsH(2), 50);
}

TEST_F(GridSettingsTest, FocusTintAndBlendedColours) {
  Show();
  Grid->SetFocusColor(static_cast<TColor>(0xFF0000));  // blue: bytes (0, 0, 255)
  // White over blue: red and green become 255 x 0.4 = 102, or 0x66, and blue stays 102 + 153 =
  // 255. Blue is the high byte of a TColor, hence 0xFF6666.
  EXPECT_EQ(Grid->GetTransColor(plat::clWhite), static_cast<TColor>(0xFF6666));
  // A system colour is mixed as the colour it stands for.
  Grid->SetFocusColor(plat::clHighlight);
  // A system colour is an index, not a set of colour bytes, so it has to be translated before its
  // red byte can be taken out.
  plat::TColor Rgb = plat::ColorToRGB(plat::clHighlight);
  int Want = static_cast<int>(std::nearbyint(255 * 0.4 + (Rgb & 0xFF) * 0.6));
  EXPECT_EQ(Grid->GetTransColor(plat::clWhite) & 0xFF, Want);
  // The background picture and its tinted copy.
  auto Picture = std::make_unique<plat::TPicture>();
  auto Source = Bitmap24(4, 3);
  Source->GetCanvas()->GetBrush()->SetColor(plat::clWhite);
  Source->GetCanvas()->FillRect(plat::TRect(0, 0, 4, 3));
  Picture->SetGraphic(Source.get());
  Grid->SetBackGround(Picture.get());
  EXPECT_EQ(Grid->Painter().BackBmp()->GetWidth(), 4);
  EXPECT_EQ(Grid->Painter().BackFocusBmp()->GetHeight(), 3);
  EXPECT_EQ(static_cast<int>(Grid->Painter().BackFocusBmp()->PixelColor(1, 1) & 0xFF), Want);
  Grid->SetFocusColor(static_cast<TColor>(0xFF0000));
  // The value is that of white mixed once with blue, so the tinted copy is made again from the
  // picture and not from the earlier tint.
  EXPECT_EQ(Grid->Painter().BackFocusBmp()->PixelColor(1, 1) & 0xFFFFFF, 0xFF6666u) << "re-tinted";
}

// The cell painters take their rich edits from the drawing pool, never from
// the conversion pool: with the drawing pool's one edit lent, painting a
// rich-text cell adds a second drawing edit and leaves the other pool alone.
TEST_F(GridSettingsTest, RichTextCellsPaintThroughTheDrawingPool) {
  Show();
  Resize(3, 2);
  TCellInfo* Cell = Grid->Cells(1, 1);
  Cell->SetCellType(ctRichEdit);
  Cell->SetRichText(u"rich");
  bool New = true;
  // New comes back false when the edit belongs to the pool. The same value goes to Release() at
  // the end, where it decides between freeing the edit and taking it back.
  TVeltRichEdit* Held = Grid->GetRichEdt(Grid->RichPools().DrawList(), 5, New);
  ASSERT_FALSE(New);
  const int Temp = Grid->RichPools().TempList()->GetCount();
  Grid->Invalidate();
  CellCentreColour(1, 1);  // paints
  EXPECT_EQ(Grid->RichPools().DrawList()->GetCount(), 2);
  EXPECT_EQ(Grid->RichPools().TempList()->GetCount(), Temp);
  Grid->RichPools().Release(Held, New);
}

TEST_F(GridSettingsTest, PrintZoomAndPageLines) {
  Show();
  Resize(3, 2);
  Grid->SetZoom(150);
  // At 150 percent a row of 18 becomes 27, and the three rows 81. TotalWidth is a running total,
  // so for column 1 it covers two columns: 2 x 60 x 1.5 = 180. The heading of 20 becomes 30.
  EXPECT_EQ(Grid->Geometry().PrintRowHeights()[0].Height, 27);
  EXPECT_EQ(Grid->Geometry().PrintColWidths()[1].TotalWidth, 180);
  EXPECT_EQ(Grid->GetPrintTitleHeight(), 30);
  EXPECT_EQ(Grid->GetInnerPrintHeight(), 81);
  Grid->SetZoom(100);
  EXPECT_EQ(Grid->GetInnerPrintHeight(), 54);
  // The largest zoom accepted in this test is 1000. A refused value must throw before anything is
  // changed, so both the zoom and the print height still belong to 100 percent.
  for (int Bad : {0, -100, 1001, 2147483647}) {
    EXPECT_THROW(Grid->SetZoom(Bad), plat::ERangeError) << Bad;
    EXPECT_EQ(Grid->GetPrintZoom(), 100);
    EXPECT_EQ(Grid->GetInnerPrintHeight(), 54);
  }
  Grid->SetPrintZoom(1000);
  EXPECT_EQ(Grid->Geometry().PrintRowHeights()[0].Height, 180);
  Grid->SetZoom(100);

  Grid->GetPages();
  EXPECT_TRUE(Grid->GetPagesList().empty()) << "no printer hook: no pages";
  // Turning the page lines on is what asks the hook for the pages, so the hook has to be set
  // before that call and can be cleared right after it.
  TCustomVeltGrid::PagesRectHook = [](TCustomVeltGrid*, std::vector<plat::TRect>& Pages) {
    Pages.push_back(plat::TRect(0, 0, 60, 30));
  };
  Grid->SetShowPagesLine(true);
  TCustomVeltGrid::PagesRectHook = nullptr;
  ASSERT_EQ(Grid->GetPagesList().size(), 1u);
  auto Canvas = Bitmap24(200, 120);
  Canvas->GetCanvas()->GetBrush()->SetColor(plat::clWhite);
  Canvas->GetCanvas()->FillRect(plat::TRect(0, 0, 200, 120));
  Grid->DrawPagesLine(Canvas->GetCanvas());
  // Shifted by the offset and margin (40, 40): the left edge at x = 40.
  EXPECT_EQ(Canvas->PixelColor(40, 55) & 0xFFFFFF, 0xFF0000u);
  // The page of 60 x 30 is drawn from (40, 40) to (100, 70). This point lies inside it and stays
  // white, while (70, 70) lies on its lower edge.
  EXPECT_EQ(Canvas->PixelColor(70, 55) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(Canvas->PixelColor(70, 70) & 0xFFFFFF, 0xFF0000u) << "the bottom edge";
}

TEST_F(GridSettingsTest, FormatDialogHooks) {
  std::vector<int> Calls;
  TCustomVeltGrid::FormatDialogHook = [&](TCustomVeltGrid*, int Row, int Col, TVeltColumn* Column) {
    // Cells are recorded as row x 10 + column and columns as 100 + index, so the two kinds of call
    // can be told apart: 12 is cell (1, 2) and 103 is column 3. Cell (9, 9) would add 99, which
    // must not appear.
    Calls.push_back(Column ? 100 + Column->GetIndex() : Row * 10 + Col);
  };
  Grid->CellSetting(1, 2);
  Grid->CellSetting(9, 9);
  Grid->ColumnSetting(Grid->Columns(3));
  // The hook refers to the local Calls, so it must be gone before the test returns. The call after
  // this line shows that having no hook is allowed.
  TCustomVeltGrid::FormatDialogHook = nullptr;
  Grid->CellSetting(1, 2);
  EXPECT_EQ(Calls, (std::vector<int>{12, 103}));
}

TEST_F(GridSettingsTest, ScrollSkinsAttachOnlyWithBothPictures) {
  Show();
  auto Strip = Bitmap24(16, 16);
  auto Picture = std::make_unique<plat::TPicture>();
  Picture->SetGraphic(Strip.get());
  Grid->SetScroll16Bitmap(Picture.get());
  EXPECT_FALSE(Grid->Skins()->WScroll()->IsAttached(Grid->GetHandle()));
  Grid->SetScroll18Bitmap(Picture.get());
  EXPECT_TRUE(Grid->Skins()->WScroll()->IsAttached(Grid->GetHandle()));
  ASSERT_TRUE(Grid->Skins()->WScroll()->FBitmap18);
  EXPECT_EQ(Grid->Skins()->WScroll()->FBitmap18->GetWidth(), 16);
  auto Empty = std::make_unique<plat::TPicture>();
  // A picture without a graphic counts as none, so emptying one of the two is enough to detach the
  // bars.
  Grid->SetScroll16Bitmap(Empty.get());
  EXPECT_FALSE(Grid->Skins()->WScroll()->IsAttached(Grid->GetHandle()));
}

TEST_F(GridSettingsTest, RichEditPoolsLendFreeEditsAndOverflowOutsideThePool) {
  Show();
  struct Case {
    TObjList* List;
    int Max;
  };
  for (Case C : {Case{Grid->RichPools().TempList(), 3}, Case{Grid->RichPools().DrawList(), 5}}) {
    SCOPED_TRACE(C.Max);
    ASSERT_EQ(C.List->GetCount(), 1) << "each pool starts with one free edit";
    std::vector<TVeltRichEdit*> Lent;
    for (int I = 0; I < C.Max; ++I) {
      bool New = true;
      Lent.push_back(Grid->GetRichEdt(C.List, C.Max, New));
      EXPECT_FALSE(New);
      // The first request takes the free edit, so the count stays at 1. Later requests add one
      // edit each until the pool holds C.Max.
      EXPECT_EQ(C.List->GetCount(), I + 1);
    }
    std::sort(Lent.begin(), Lent.end());
    EXPECT_EQ(std::unique(Lent.begin(), Lent.end()), Lent.end()) << "no edit is lent twice";
    bool New = false;
    TVeltRichEdit* Extra = Grid->GetRichEdt(C.List, C.Max, New);
    EXPECT_TRUE(New) << "a full pool lends a new edit outside it";
    EXPECT_EQ(C.List->GetCount(), C.Max);
    EXPECT_EQ(C.List->IndexOf(Extra), -1);
    EXPECT_EQ(Extra->GetOwner(), Grid);
    EXPECT_EQ(Extra->GetParent(), Grid);
    EXPECT_LT(Extra->GetTop(), 0) << "off-screen";
    Grid->RichPools().Release(Extra, New);  // freed
    // A released edit is lent again, word wrap off.
    TVeltRichEdit* Back = Lent[1];
    Back->SetWordWrap(true);
    // All the other edits are still lent and the pool is full, so the next request can only return
    // this one. Word wrap was switched on above to show that lending resets it.
    Grid->RichPools().Release(Back, false);
    TVeltRichEdit* Again = Grid->GetRichEdt(C.List, C.Max, New);
    EXPECT_EQ(Again, Back);
    EXPECT_FALSE(New);
    EXPECT_FALSE(Again->GetWordWrap());
    for (TVeltRichEdit* E : Lent) Grid->RichPools().Release(E, false);
  }
  // Clearing frees the pool, lent or not; the next request starts it anew.
  bool New = false;
  TVeltRichEdit* Held = Grid->GetRichEdt(Grid->RichPools().TempList(), 3, New);
  (void)Held;
  // Held points to a freed edit after this call, so it must not be released.
  Grid->ClearRichList(Grid->RichPools().TempList());
  EXPECT_EQ(Grid->RichPools().TempList()->GetCount(), 0);
  TVeltRichEdit* Fresh = Grid->GetRichEdt(Grid->RichPools().TempList(), 3, New);
  EXPECT_FALSE(New);
  EXPECT_EQ(Grid->RichPools().TempList()->GetCount(), 1);
  Grid->RichPools().Release(Fresh, New);
  EXPECT_EQ(Grid->GetRichEdit(), nullptr) << "no rich-text editor is open";
}
