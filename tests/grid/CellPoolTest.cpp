// Cell objects live in the cell pool: cells freed one by one (deleted rows,
// scattered through the pool's blocks) leave every other cell as it was, a
// block whose cells are all freed goes back to the system, and new cells
// reuse the room freed cells left.

#include <string>

#include "grid/CellPool.h"
#include "grid/GridFixture.h"
#include "platform/system/SysUtils.h"

using namespace velt;
using velt::testing::GridFixture;

namespace cell_pool_test {

class CellPoolTest : public GridFixture {
 protected:
  static constexpr int Rows = 30000;  // 60,000 cells: a few of the pool's blocks
  // Texts in columns 0 and 1; column 2 left without cells.
  void Fill() {
    Resize(Rows, 3);
    Grid->BeginUpdate();
    for (int R = 0; R < Rows; ++R) {
      Grid->Cells(R, 0)->SetText(plat::IntToStr(R));
      Grid->Cells(R, 1)->SetText(u"row " + plat::IntToStr(R) + u" of the sheet");
    }
    Grid->EndUpdate();
  }
};

TEST_F(CellPoolTest, CellsFreedOneByOneLeaveTheOthersAndGiveTheirBlocksBack) {
  const std::size_t Before = cell_pool::BlocksHeld();
  Fill();
  const std::size_t Filled = cell_pool::BlocksHeld();
  if (cell_pool::Active()) {
    EXPECT_GE(Filled, Before + 3);
  }

  // Every other row deleted, from the end: cells freed all over the blocks.
  Grid->BeginUpdate();
  for (int R = Rows - 1; R >= 0; R -= 2) Grid->DeleteRow(R);
  Grid->EndUpdate();
  ASSERT_EQ(Grid->GetRows(), Rows / 2);
  for (int R = 0; R < Rows / 2; ++R) {
    const TCellInfo* Cell = Grid->PeekCell(R, 1);
    ASSERT_TRUE(Cell) << R;
    ASSERT_EQ(Grid->PeekCell(R, 0)->GetText(), plat::IntToStr(2 * R)) << R;
    ASSERT_EQ(Grid->Cells(R, 1)->GetText(), u"row " + plat::IntToStr(2 * R) + u" of the sheet") << R;
  }
  // New cells take the room the deleted ones left: no block more.
  for (int R = 0; R < Rows / 2; ++R) Grid->Cells(R, 2)->SetText(u"new");
  if (cell_pool::Active()) {
    EXPECT_LE(cell_pool::BlocksHeld(), Filled);
  }
  for (int R = 0; R < Rows / 2; R += 997) {
    ASSERT_EQ(Grid->PeekCell(R, 0)->GetText(), plat::IntToStr(2 * R)) << R;
    ASSERT_EQ(Grid->PeekCell(R, 2)->GetText(), u"new") << R;
  }

  // Every cell freed: the blocks go back, but for one kept.
  Grid->Clear();
  Grid->SetRows(1);
  if (cell_pool::Active()) {
    EXPECT_LE(cell_pool::BlocksHeld(), Before + 1);
  }
  // And the pool serves a grid filled again.
  Fill();
  EXPECT_EQ(Grid->PeekCell(Rows - 1, 1)->GetText(), u"row " + plat::IntToStr(Rows - 1) + u" of the sheet");
  if (cell_pool::Active()) {
    EXPECT_EQ(cell_pool::BlocksHeld(), Filled);
  }
}

}  // namespace cell_pool_test
