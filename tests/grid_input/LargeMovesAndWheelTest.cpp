// Moves of ten thousand rows and the wheel over a million rows: the cells
// and the formulas' references land where a model says, the wheel steps
// the same lines as over a small sheet, and a handler that frees the grid
// in the middle of either ends it without a touch.

#include <memory>
#include <string>
#include <vector>

#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "platform/system/SysUtils.h"

namespace velt::testing {
namespace {

plat::UnicodeString Label(int R) { return plat::Utf8ToUnicode("r" + std::to_string(R)); }

class LargeMovesAndWheelTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Grid->SetGridType(gtExcel);
    Grid->SetBounds(0, 0, 600, 400);
    Show();
    Grid->SetFocus();
    plat::HeadlessHost::RunUntilIdle();
  }
  // Rows x 3: a label in column A, its number in B, and every 500th row a
  // formula in C on the B of the row 250 below.
  void Fill(int Rows) {
    Grid->BeginUpdate();
    Resize(Rows, 3);
    for (int R = 0; R < Rows; ++R) {
      Grid->Cells(R, 0)->SetText(Label(R));
      Grid->Cells(R, 1)->SetText(plat::IntToStr(R));
    }
    for (int R = 0; R + 250 < Rows; R += 500)
      Grid->Cells(R, 2)->SetText(plat::Utf8ToUnicode("=B" + std::to_string(R + 251) + "*2"));
    Grid->EndUpdate();
  }
  int Wheel(int Notches) {
    for (int I = 0; I < Notches && Grid; ++I) plat::HeadlessHost::Wheel(Grid, 200, 150, -1);
    plat::HeadlessHost::RunUntilIdle();
    return Grid ? Grid->GetTopRow() : -1;
  }
};

TEST_F(LargeMovesAndWheelTest, TenThousandRowsMoveWithTheirFormulas) {
  constexpr int Rows = 20000;
  Fill(Rows);
  std::vector<int> Order(Rows);
  for (int R = 0; R < Rows; ++R) Order[static_cast<size_t>(R)] = R;
  // Ten thousand rows from the top to the end, then back into the middle.
  struct TMove {
    int From, Count, To;
  };
  for (const TMove M : {TMove{0, 10000, Rows - 1}, TMove{10000, 10000, 5000}}) {
    ASSERT_TRUE(Grid->MoveRow(M.From, M.Count, M.To));
    std::vector<int> Block(Order.begin() + M.From, Order.begin() + M.From + M.Count);
    Order.erase(Order.begin() + M.From, Order.begin() + M.From + M.Count);
    const int At = M.From > M.To ? M.To : M.To - M.Count + 1;
    Order.insert(Order.begin() + At, Block.begin(), Block.end());
    std::vector<int> Now(Rows);
    for (int R = 0; R < Rows; ++R) Now[static_cast<size_t>(Order[static_cast<size_t>(R)])] = R;
    for (int R = 0; R < Rows; ++R) {
      const int Was = Order[static_cast<size_t>(R)];
      ASSERT_EQ(Grid->Cells(R, 0)->GetText(), Label(Was)) << "row " << R;
      ASSERT_EQ(Grid->Cells(R, 1)->GetText(), plat::IntToStr(Was)) << "row " << R;
      // The formula still reads the B of its old row 250 below.
      if (Was % 500 == 0 && Was + 250 < Rows) {
        ASSERT_EQ(Grid->Cells(R, 2)->GetText(),
                  plat::Utf8ToUnicode("=B" + std::to_string(Now[static_cast<size_t>(Was + 250)] + 1) + "*2"))
            << "row " << R;
      }
    }
  }
}

TEST_F(LargeMovesAndWheelTest, AHandlerFreeingTheGridAfterAMoveOfTenThousandRowsEndsIt) {
  Fill(12000);
  Grid->OnRowMoved = [this](plat::TObject*, int) {
    delete Grid;
    Grid = nullptr;
  };
  Grid->MoveRow(0, 10000, 11999);
  EXPECT_EQ(Grid, nullptr);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Form->GetControlCount(), 0);
}

TEST_F(LargeMovesAndWheelTest, TheWheelStepsTheSameLinesOverAMillionRows) {
  Resize(40, 3);
  const int Small = Wheel(3);
  ASSERT_GT(Small, 0);
  Grid->SetTopRow(0);
  Resize(1000000, 3);
  Grid->Cells(999999, 0)->SetText(u"last");
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Wheel(3), Small);
  EXPECT_EQ(Grid->Cells(999999, 0)->GetText(), u"last");
  // Scrolled a program's way to the far end, the wheel goes on from there.
  Grid->SetTopRow(999000);
  plat::HeadlessHost::RunUntilIdle();
  const int Far = Grid->GetTopRow();
  EXPECT_GE(Far, 998000);
  EXPECT_EQ(Wheel(3), Far + Small);
}

TEST_F(LargeMovesAndWheelTest, AHandlerFreeingTheGridOnTheWheelOverAMillionRowsEndsIt) {
  Resize(1000000, 3);
  plat::HeadlessHost::RunUntilIdle();
  int Calls = 0;
  Grid->OnLeftTopChange = [this, &Calls](plat::TObject*) {
    ++Calls;
    delete Grid;
    Grid = nullptr;
  };
  Wheel(3);
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Grid, nullptr);
  EXPECT_EQ(Form->GetControlCount(), 0);
}

}  // namespace
}  // namespace velt::testing
