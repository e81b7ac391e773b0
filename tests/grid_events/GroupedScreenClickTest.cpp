// A grouped grid in a real X11 window, clicked by screen position: a click
// on a group's header row makes it current and leaves the group shut, a
// click on its node opens the group, and a click on the data row
// then shown makes that row current, so that typing lands in it.
#include <gtest/gtest.h>

#include <string>

#include "grid/RivaZarov.h"
#include "platform/system/AnsiStrings.h"
#include "grid_events/GridScreenTest.h"
#include "support/X11Screen.h"

// Xlib comes last: its macros would clash with names above.
#include <X11/Xlib.h>

namespace velt::testing {
namespace {

class GroupedScreenClickTest : public GridScreenTest {
 protected:
  GroupedScreenClickTest() { Time = 1000; }
  void Click(plat::TCustomForm* Form, TVeltGrid* Grid, plat::TPoint P) {
    SendAt(Form, Grid, MotionNotify, P);
    SendAt(Form, Grid, ButtonPress, P);
    SendAt(Form, Grid, ButtonRelease, P);
  }
  static plat::TPoint Centre(TVeltGrid* Grid, int R, int C) {
    const plat::TRect Cell = Grid->CellRect(R, C);
    return plat::TPoint((Cell.Left + Cell.Right) / 2, (Cell.Top + Cell.Bottom) / 2);
  }
};

TEST_F(GroupedScreenClickTest, ClicksOnShownRowsOfAGroupedGridMakeThemCurrent) {
  auto* Form = new plat::TForm(nullptr);
  Form->SetBounds(40, 40, 420, 320);
  auto* Grid = new TVeltGrid(Form);
  Grid->SetParent(Form);
  Grid->SetBounds(0, 0, 400, 280);
  Grid->SetRows(6), Grid->SetCols(3);
  for (int R = 0; R < 6; ++R)
    for (int C = 0; C < 3; ++C)
      Grid->Cells(R, C)->SetText(plat::Utf8ToUnicode("g" + std::to_string(R) + std::to_string(C)));
  TVeltGridOptions Opts = Grid->GetOptions();
  Opts.Include(vgoEditing);
  Grid->SetOptions(Opts);
  Grid->Group(u"0:ASC:False", -1, true);
  Form->Show();
  Grid->SetFocus();
  ASSERT_TRUE(RunUntil([&] { return host->ScreenPixel(Form->GetHandle(), 5, 5) >= 0; }));
  // The third record's group: its header, then its data row, shut.
  int Row = -1;
  for (int R = 0; R < Grid->GetRows(); ++R)
    if (Grid->RowType(R) == 0 && Grid->Cells(R, 0)->GetText() == u"g20") Row = R;
  ASSERT_GT(Row, 0);
  const int Header = Row - 1;
  ASSERT_FALSE(Grid->GetRowVisible(Row));
  // A click on the header's second cell: the header is current, the group
  // stays shut.
  Click(Form, Grid, Centre(Grid, Header, 1));
  ASSERT_TRUE(RunUntil([&] { return Grid->GetRow() == Header; })) << "row " << Grid->GetRow();
  EXPECT_FALSE(Grid->GetRowVisible(Row));
  // A click on the node opens it.
  const plat::TRect Node = Grid->CellRect(Header, 0);
  const plat::TPoint At(Node.Left + 8, Node.Top + 8);
  Time += 2000;
  Click(Form, Grid, At);
  ASSERT_TRUE(RunUntil([&] { return Grid->GetRowVisible(Row); })) << "the group stayed shut";
  Time += 2000;
  Click(Form, Grid, Centre(Grid, Row, 1));
  ASSERT_TRUE(RunUntil([&] { return Grid->GetRow() == Row && Grid->GetCol() == 1; }))
      << "row " << Grid->GetRow() << ", column " << Grid->GetCol();
  delete Form;
}

}  // namespace
}  // namespace velt::testing
