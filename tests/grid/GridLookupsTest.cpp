// Cells and columns found by name, formulas counting hidden rows on
// request, and the edges of the scrolling view read and set.

#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "platform/system/SysUtils.h"

using namespace velt;

namespace {
class GridLookupsTest : public velt::testing::GridFixture {};
}  // namespace

TEST_F(GridLookupsTest, CellsAndColumnsAreFoundByTheirNamesInAnyLetterCase) {
  Resize(10, 5);
  Grid->Cells(2, 3)->SetName(u"Total");
  Grid->Columns(1)->SetName(u"Price");
  Grid->Cells(4, 0)->SetName(u"金额");
  struct Case {
    const char16_t* Name;
    TCellInfo* Cell;
    TVeltColumn* Column;
  };
  const Case Cases[] = {{u"Total", Grid->Cells(2, 3), nullptr}, {u"TOTAL", Grid->Cells(2, 3), nullptr},
                        {u"total", Grid->Cells(2, 3), nullptr}, {u"金额", Grid->Cells(4, 0), nullptr},
                        {u"price", nullptr, Grid->Columns(1)},  {u"PRICE", nullptr, Grid->Columns(1)},
                        {u"", nullptr, nullptr},                {u"Tota", nullptr, nullptr}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(plat::UnicodeToUtf8(C.Name));
    EXPECT_EQ(Grid->CellByName(C.Name), C.Cell);
    EXPECT_EQ(Grid->ColumnByName(C.Name), C.Column);
  }
  Grid->Cells(2, 3)->SetName(u"");
  Grid->Columns(1)->SetName(u"Cost");
  EXPECT_EQ(Grid->CellByName(u"Total"), nullptr);
  EXPECT_EQ(Grid->ColumnByName(u"Price"), nullptr);
  EXPECT_EQ(Grid->ColumnByName(u"cost"), Grid->Columns(1));
}

TEST_F(GridLookupsTest, IncludingHiddenDataRecalculatesTheFormulasAtOnce) {
  Resize(10, 5);
  Show();
  Grid->Cells(0, 0)->SetText(u"1");
  Grid->Cells(1, 0)->SetText(u"10");
  Grid->Cells(2, 0)->SetText(u"100");
  Grid->SetRowHeight(1, 0);
  Grid->Cells(0, 2)->SetText(u"=SUM(A1:A3)");
  EXPECT_EQ(Grid->Cells(0, 2)->GetFormulaValue().AsDouble(), 101);
  Grid->SetIncludeHiddenData(true);
  EXPECT_TRUE(Grid->GetIncludeHiddenData());
  EXPECT_EQ(Grid->Cells(0, 2)->GetFormulaValue().AsDouble(), 111);
  Grid->SetIncludeHiddenData(false);
  EXPECT_EQ(Grid->Cells(0, 2)->GetFormulaValue().AsDouble(), 101);
}

TEST_F(GridLookupsTest, TheViewsEdgesFollowScrollingAndSettingThemScrolls) {
  Resize(200, 40);
  Grid->SetBounds(0, 0, 600, 400);
  Show();
  EXPECT_EQ(Grid->GetTopRow(), 0);
  EXPECT_EQ(Grid->GetLeftCol(), 0);
  // In order: each case starts where the one before left the view. A
  // position past the scroll range stops at the range's end (the last row
  // or column then in view); one outside the grid changes nothing.
  struct Case {
    bool Vertical;
    int Index;
    int First;  // the first scrolling row or column afterwards; -1: the last one is Index
  };
  const Case Cases[] = {
      {true, 50, 50},  {true, -1, 50}, {true, 200, 50}, {true, 0, 0},   {true, 199, -1},
      {false, 10, 10}, {false, 40, 10}, {false, 0, 0},  {false, 39, -1}, {false, 7, 7},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE((C.Vertical ? "row " : "column ") + std::to_string(C.Index));
    if (C.Vertical)
      Grid->SetTopRow(C.Index);
    else
      Grid->SetLeftCol(C.Index);
    plat::HeadlessHost::RunUntilIdle();
    const int First = C.Vertical ? Grid->GetTopRow() : Grid->GetLeftCol();
    const int Last = C.Vertical ? Grid->GetBottomRow() : Grid->GetRightCol();
    if (C.First < 0) {
      EXPECT_EQ(Last, C.Index);
      EXPECT_LT(First, C.Index);
      continue;
    }
    EXPECT_EQ(First, C.First);
    EXPECT_GT(Last, First);
    const plat::TRect R = Grid->GetCellRect(C.Vertical ? First : 0, C.Vertical ? 0 : First);
    EXPECT_EQ(C.Vertical ? R.Top : R.Left, C.Vertical ? Grid->GetTopFixSpace() : Grid->GetLeftFixSpace())
        << "the first one sits at the edge of the scrolling area";
  }
}
