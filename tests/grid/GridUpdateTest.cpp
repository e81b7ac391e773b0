/*
 * Update blocks on the grid nest by a count, and these tests pin what it governs: the locked
 * state, the deferred geometry work and painting. An inner EndUpdate leaves the grid locked; the
 * one that brings the count to zero unlocks it and raises DeferredRuns by one. Passing a rectangle
 * to the last one narrows the repaint.
 */
#include <stdexcept>

#include "grid/GridFixture.h"
#include "grid/SheetGeometry.h"
#include "grid/VeltColumn.h"

using namespace velt;
using velt::testing::GridFixture;

using GridUpdateTest = GridFixture;

TEST_F(GridUpdateTest, NestedBlocksDoTheDeferredWorkOnce) {
  Show();
  int Runs = Grid->Geometry().DeferredRuns();
  EXPECT_FALSE(Grid->GetLocking());
  Grid->BeginUpdate();
  Grid->BeginUpdate();
  EXPECT_TRUE(Grid->GetLocking());
  Grid->EndUpdate();
  EXPECT_TRUE(Grid->GetLocking());
  EXPECT_EQ(Grid->Geometry().DeferredRuns(), Runs);
  Grid->EndUpdate();
  EXPECT_FALSE(Grid->GetLocking());
  EXPECT_EQ(Grid->Geometry().DeferredRuns(), Runs + 1);
}

TEST_F(GridUpdateTest, UnbalancedEndsLeaveTheCountAtZero) {
  int Runs = Grid->Geometry().DeferredRuns();
  Grid->EndUpdate();
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
  EXPECT_EQ(Grid->Geometry().DeferredRuns(), Runs + 1) << "the work is still done";
  // The overload with a rectangle, here an empty one, must not push the count below zero either.
  for (int I = 0; I < 3; ++I) Grid->EndUpdate(plat::TRect());
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
  Grid->BeginUpdate();
  Grid->BeginUpdate();
  // Drops both open levels in one call, with no matching ends.
  Grid->ResetUpdate();
  EXPECT_FALSE(Grid->GetLocking());
}

TEST_F(GridUpdateTest, AnExceptionInsideAModelBlockLeavesTheCountRight) {
  Grid->OnChange = [](plat::TObject*, int, int) { throw std::runtime_error("handler"); };
  TCellInfo* Src = Grid->Cells(0, 0);
  // The throwing handler is already installed, so the source is filled under the assigning flag; a
  // throw from these setters would end the test before Assign.
  Grid->SetAssigning(true);
  Src->SetText(u"x");
  Src->SetBackColor(plat::clRed);
  Grid->SetAssigning(false);
  TCellInfo* Dst = Grid->Cells(1, 1);
  EXPECT_THROW(Dst->Assign(Src), std::runtime_error);
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
}

TEST_F(GridUpdateTest, ALockedGridPaintsNothingUntilTheEnd) {
  Show();
  EXPECT_EQ(CellCentreColour(0, 0), 0xFFFFFF);
  Grid->BeginUpdate();
  Grid->Columns(0)->SetBackColor(0x0000FF);
  Grid->Invalidate();
  EXPECT_EQ(CellCentreColour(0, 0), 0xFFFFFF) << "paint messages are answered empty";
  Grid->EndUpdate();
  EXPECT_EQ(CellCentreColour(0, 0), 0x0000FF);
}

TEST_F(GridUpdateTest, EndUpdateWithARectangleRepaintsIt) {
  Show();
  Grid->BeginUpdate();
  Grid->Columns(0)->SetBackColor(0x0000FF);
  // Changed but left out of the rectangle, so its old white shows what was not repainted.
  Grid->Columns(3)->SetBackColor(0x0000FF);
  Grid->EndUpdate(CellRect(0, 0));
  EXPECT_EQ(CellCentreColour(0, 0), 0x0000FF);
  EXPECT_EQ(CellCentreColour(0, 3), 0xFFFFFF) << "outside the rectangle";
}
