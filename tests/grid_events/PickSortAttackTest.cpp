// A day picked from the calendar of a date cell, clicked as a user does,
// while the store's OnChange sorts the grid on every call: the day goes into
// the row it was picked for, OnUpdateData reports the cell that now holds
// it, and every other row keeps its cells wherever it went.
#include <string>
#include <vector>

#include "grid/GridFixture.h"
#include "grid/edit/CellPopups.h"
#include "grid/edit/PopupMonthCalendar.h"
#include "platform/system/DateUtils.h"

namespace velt::testing {
namespace {

class PickSortAttackTest : public GridFixture {
 protected:
  static constexpr int Rows = 40;
  void SetUp() override {
    GridFixture::SetUp();
    Grid->SetBounds(0, 0, 500, 400);
    Show();
    Grid->SetRows(Rows), Grid->SetCols(3);
    // Column 0 sorts the rows the other way round.
    for (int R = 0; R < Rows; ++R) {
      Grid->Cells(R, 0)->SetText(plat::IntToStr(1000 + Rows - R));
      Grid->Cells(R, 1)->SetCellType(ctDate);
      Grid->Cells(R, 1)->SetText(u"2026-03-05");
      Grid->Cells(R, 2)->SetText(plat::IntToStr(R));
    }
    Option(vgoEditing, true);
    Option(vgoAlwaysShowButton, true);
    plat::HeadlessHost::RunUntilIdle();
  }
};

TEST_F(PickSortAttackTest, TheDayGoesIntoItsRowAndOnUpdateDataReportsThatCell) {
  const int R = 3;
  const plat::UnicodeString Key = Grid->Cells(R, 0)->GetText(), Third = Grid->Cells(R, 2)->GetText();
  int Calls = 0;
  Grid->OnChange = [&](plat::TObject*, int, int) { Grid->Sort(0, ++Calls % 2 == 1); };
  std::vector<plat::UnicodeString> Reported;
  Grid->OnUpdateData = [&](plat::TObject*, int Row, int Col) {
    Reported.push_back(Grid->Cells(Row, 0)->GetText() + u"/" + Grid->Cells(Row, Col)->GetText());
  };
  const plat::TRect B = Grid->Popups().CellButtonRect(Grid->CellRect(R, 1));
  plat::HeadlessHost::Click(Grid, (B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2);
  TPopupMonthCalendar* Cal = Grid->Popups().Calendar();
  ASSERT_TRUE(Cal && Grid->Popups().CalendarVisible());
  const plat::TRect D = Cal->DayRect(plat::EncodeDate(2026, 3, 17));
  plat::HeadlessHost::Click(Cal, D.Left + 3, D.Top + 3);
  plat::HeadlessHost::RunUntilIdle();
  Grid->OnChange = nullptr, Grid->OnUpdateData = nullptr;
  ASSERT_GT(Calls, 0);
  const plat::UnicodeString Day = plat::DateToStr(plat::EncodeDate(2026, 3, 17));
  EXPECT_EQ(Reported, std::vector<plat::UnicodeString>{Key + u"/" + Day}) << "OnUpdateData reported another cell";
  int Found = 0;
  for (int I = 0; I < Grid->GetRows(); ++I) {
    const plat::UnicodeString K = Grid->Cells(I, 0)->GetText();
    const int From = 1000 + Rows - plat::StrToInt(K);
    EXPECT_EQ(Grid->Cells(I, 2)->GetText(), plat::IntToStr(From)) << "row " << I;
    if (K == Key) {
      ++Found;
      EXPECT_NE(I, R) << "the sort moved no row";
      EXPECT_EQ(Grid->Cells(I, 1)->GetText(), Day);
      EXPECT_EQ(Grid->Cells(I, 2)->GetText(), Third);
    } else {
      EXPECT_EQ(Grid->Cells(I, 1)->GetText(), u"2026-03-05") << "row " << I;
    }
  }
  EXPECT_EQ(Found, 1);
}

}  // namespace
}  // namespace velt::testing
