// The inspector tool window in front of the designer that owns it: after the
// designer comes forward (opened, a grid cell clicked), a click at a screen
// point on a visible inspector row or tab reaches the inspector, not the
// designer's grid below it, and the keys typed next go to the inspector's
// editor.
#include <gtest/gtest.h>

#include <memory>

#include "designgrid/FileDesigner.h"
#include "designer/InspForm.h"
#include "grid/GridFixture.h"
#include "platform/windows/WinApi.h"

namespace velt::testing {
namespace design_tool_window_in_front {

using plat::HeadlessHost;

class DesignInspectorInFront : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    DesignGridInitialize();
    D = ShowFileDesigner(40, 12);
    plat::HeadlessHost::RunUntilIdle();
    for (int R = 0; R < 40; ++R)
      for (int C = 1; C < 12; ++C) D->VeltGrid1->Cells(R, C)->SetText(u"55706.69");
    Insp = D->GetInspForm();
    ASSERT_NE(Insp, nullptr);
    ASSERT_TRUE(Insp->GetVisible());
    // Where a user may have left it: over the grid's cells.
    Insp->SetBounds(100, 120, 235, 370);
    plat::HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    delete D;
    DesignGridFinalize();
    GridFixture::TearDown();
  }
  static plat::TPoint Screen(plat::TWinControl* C, int X, int Y) {
    plat::TPoint P(X, Y);
    plat::ClientToScreen(C->GetHandle(), &P);
    return P;
  }
  // A screen point's owner among the designer's two windows.
  bool OnInspector(plat::TPoint P) {
    plat::HWND H = plat::WindowFromPoint(P);
    return H && (H == Insp->GetHandle() || plat::IsChild(Insp->GetHandle(), H));
  }

  TfrmDesign* D = nullptr;
  TfrmInspForm* Insp = nullptr;
};

TEST_F(DesignInspectorInFront, ClicksAndKeysOnTheInspectorReachItAfterTheDesignerComesForward) {
  TVeltGrid* G = D->VeltGrid1;
  // A grid cell clicked: the designer is the active window now.
  const plat::TRect Cell = G->CellRect(2, 8);
  HeadlessHost::Click(G, (Cell.Left + Cell.Right) / 2, (Cell.Top + Cell.Bottom) / 2);
  ASSERT_EQ(G->GetRow(), 2);
  ASSERT_EQ(G->GetCol(), 8);

  // The inspector's third row, at its place on the screen, lies over the grid.
  TInspector* Cells = Insp->GetCellInspector();
  ASSERT_GT(Cells->GetCount(), 5);
  const int Y = 3 * Cells->GetRowHeight() + Cells->GetRowHeight() / 2;
  const plat::TPoint RowPoint = Screen(Cells, 10, Y);
  plat::TPoint InGrid = RowPoint;
  plat::ScreenToClient(G->GetHandle(), &InGrid);
  ASSERT_TRUE(plat::PtInRect(G->GetClientRect(), InGrid)) << "the inspector must lie over the grid for this test";
  EXPECT_TRUE(OnInspector(RowPoint));

  HeadlessHost::Click(Cells, 10, Y);
  EXPECT_EQ(Cells->GetItemIndex(), 3);
  EXPECT_EQ(G->GetRow(), 2);
  EXPECT_EQ(G->GetCol(), 8);

  // The keys go to the row's editor; no grid cell takes them.
  HeadlessHost::TypeText(u"abc");
  EXPECT_NE(plat::Pos(u"abc", Cells->GetEditor()->GetText()), 0);
  HeadlessHost::KeyPress(plat::VK_ESCAPE);
  for (int R = 0; R < 40; ++R)
    for (int C = 1; C < 12; ++C) ASSERT_EQ(G->Cells(R, C)->GetText(), u"55706.69") << R << "," << C;

  // The designer comes forward again; a tab on the inspector still takes
  // the click.
  HeadlessHost::Click(G, (Cell.Left + Cell.Right) / 2, (Cell.Top + Cell.Bottom) / 2);
  const plat::TRect Tab = Insp->PageControl1->TabRect(2);
  EXPECT_TRUE(OnInspector(Screen(Insp->PageControl1, Tab.Left + 4, Tab.Top + 4)));
  HeadlessHost::Click(Insp->PageControl1, Tab.Left + 4, Tab.Top + 4);
  EXPECT_EQ(Insp->PageControl1->GetActivePage(), Insp->PageControl1->GetPage(2));
  EXPECT_EQ(G->GetRow(), 2);
  EXPECT_EQ(G->GetCol(), 8);
}

}  // namespace design_tool_window_in_front
}  // namespace velt::testing
