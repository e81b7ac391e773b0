// A bound grid aligns a column left at its default as its field aligns
// itself (an integer field to the right); a column given an alignment, a
// cell's own alignment and an unbound grid keep theirs. Checked both
// through the grid's answer and in the painted pixels.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "grid/SQLiteGridFixture.h"
#include "grid/VeltColumn.h"

namespace velt::testing {
namespace {

using BoundFieldAlignmentTest = SQLiteGridFixture;

TEST_F(BoundFieldAlignmentTest, AColumnAtItsDefaultTakesItsFieldsAlignment) {
  OpenAndBind();
  constexpr int NameCol = 1, QtyCol = 2;
  ASSERT_EQ(Grid->GetCellText(2, QtyCol), u"3");
  // The left and right ends of what is painted in a cell other than its
  // background (the colour near its top-left corner); -1 when nothing is.
  auto InkSpan = [this](const plat::TRect& R) {
    const long long Back = PixelAt(R.Left + 2, R.Top + 2);
    int First = -1, Last = -1;
    for (int Y = R.Top + 2; Y < R.Bottom - 2; ++Y)
      for (int X = R.Left + 2; X < R.Right - 2; ++X)
        if (plat::HeadlessHost::PixelAt(Grid, X, Y) != Back) {
          if (First < 0 || X < First) First = X;
          if (X > Last) Last = X;
        }
    return std::pair<int, int>(First, Last);
  };
  struct TCase {
    const char* What;
    TAlignment FieldAlign;   // the qty field's
    TAlignment ColumnAlign;  // the qty column's
    TAlignment Expected;
  };
  const std::vector<TCase> Cases = {
      {"an integer field aligns right", plat::taRightJustify, plat::taLeftJustify, plat::taRightJustify},
      {"a field set to centre", plat::taCenter, plat::taLeftJustify, plat::taCenter},
      {"a column given centre keeps it", plat::taRightJustify, plat::taCenter, plat::taCenter},
      {"a column given right over a centred field", plat::taCenter, plat::taRightJustify, plat::taRightJustify},
  };
  EXPECT_EQ(Data->FieldByName(u"qty")->GetAlignment(), plat::taRightJustify) << "a number field's own default";
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    Data->FieldByName(u"qty")->SetAlignment(C.FieldAlign);
    Grid->Columns(QtyCol)->SetHorAlignment(C.ColumnAlign);
    Grid->Invalidate();
    EXPECT_EQ(Grid->GetCellAlignment(2, QtyCol), C.Expected);
    EXPECT_EQ(Grid->GetCellAlignment(0, NameCol), plat::taLeftJustify) << "a text field stays left";
    const plat::TRect R = CellRect(2, QtyCol);
    const auto [First, Last] = InkSpan(R);
    ASSERT_GE(First, 0) << "the number is painted";
    const int Mid = (R.Left + R.Right) / 2;
    switch (C.Expected) {
      case plat::taRightJustify: EXPECT_GT(First, Mid); break;
      case plat::taCenter: EXPECT_TRUE(First < Mid && Last > Mid) << First << ".." << Last; break;
      default: EXPECT_LT(Last, Mid); break;
    }
  }
  // Unbound, the same column shows its own (default) alignment again.
  Data->FieldByName(u"qty")->SetAlignment(plat::taRightJustify);
  Grid->Columns(QtyCol)->SetHorAlignment(plat::taLeftJustify);
  Grid->SetDataSource(nullptr);
  EXPECT_EQ(Grid->GetCellAlignment(2, QtyCol), plat::taLeftJustify);
}

// A bound number cell typed into (the edit leaves a cell object behind)
// still aligns as its field does.
TEST_F(BoundFieldAlignmentTest, ATypedBoundCellKeepsItsFieldsAlignment) {
  OpenAndBind();
  constexpr int QtyCol = 2;
  ASSERT_EQ(Grid->GetCellAlignment(2, QtyCol), plat::taRightJustify);
  ClickCell(2, QtyCol);
  Type(u"42");
  Key(plat::VK_RETURN);
  ClickCell(0, QtyCol);
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_EQ(Grid->GetCellText(2, QtyCol), u"42");
  EXPECT_EQ(Grid->GetCellAlignment(2, QtyCol), plat::taRightJustify);
  EXPECT_EQ(Grid->GetCellAlignment(0, QtyCol), plat::taRightJustify);
}

}  // namespace
}  // namespace velt::testing
