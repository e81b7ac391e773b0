#pragma once
// The grid test fixture: a form in the headless host holding one grid of
// chosen counts, with helpers for a cell's rectangle, the colour at a point,
// clicks, keys and text at a cell, the test clock, and a PNG of the form
// (written under the build folder) when a test fails.

#include <gtest/gtest.h>

#include <string>

#include "grid/RivaZarov.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace velt::testing {

class GridFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::HeadlessHost::Use();
    plat::ResetWindowSystem();
    plat::ClearMessageBoxCalls();
    plat::SetMessageBoxHandler(nullptr);
    Form = new plat::TForm(nullptr);
    Form->SetBounds(0, 0, 640, 480);
    Grid = new TVeltGrid(Form);
    Grid->SetParent(Form);
  }
  void TearDown() override {
    if (HasFailure() && Form && Form->HandleAllocated()) SavePng();
    delete Form;  // frees the grid it owns
    plat::HeadlessHost::RunUntilIdle();
    plat::ResetWindowSystem();
  }

  // Shows the form and lets the grid paint.
  void Show() {
    Form->Show();
    plat::HeadlessHost::RunUntilIdle();
  }
  // Gives the grid Rows x Cols cells (all cells and column styles reset).
  void Resize(int Rows, int Cols) {
    Grid->SetRows(Rows);
    Grid->SetCols(Cols);
  }
  plat::TRect CellRect(int Row, int Col) { return Grid->CellRect(Row, Col); }
  // The colour (0x00BBGGRR) at a grid client point, -1 outside.
  long long PixelAt(int X, int Y) {
    plat::HeadlessHost::RunUntilIdle();
    return plat::HeadlessHost::PixelAt(Grid, X, Y);
  }
  long long CellCentreColour(int Row, int Col) {
    plat::TRect R = CellRect(Row, Col);
    return PixelAt((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  }
  // The centre of a cell's rectangle, in grid client coordinates.
  plat::TPoint Centre(int Row, int Col) {
    plat::TRect R = CellRect(Row, Col);
    return plat::TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  }
  void ClickCell(int Row, int Col) {
    plat::TPoint P = Centre(Row, Col);
    plat::HeadlessHost::Click(Grid, P.X, P.Y);
  }
  void DoubleClickCell(int Row, int Col) {
    plat::TPoint P = Centre(Row, Col);
    plat::HeadlessHost::DoubleClick(Grid, P.X, P.Y);
  }
  // Sets or clears one grid option.
  void Option(TVeltGridOption O, bool On) {
    TVeltGridOptions Opts = Grid->GetOptions();
    if (On)
      Opts.Include(O);
    else
      Opts.Exclude(O);
    Grid->SetOptions(Opts);
  }
  void Key(plat::WORD Vk) { plat::HeadlessHost::KeyPress(Vk); }
  void Type(const plat::UnicodeString& Text) { plat::HeadlessHost::TypeText(Text); }
  void Advance(unsigned Ms) { plat::HeadlessHost::AdvanceTime(Ms); }
  void SavePng() {
    if (!Grid) return;  // a test freed it
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string Name = std::string(VELT_TEST_OUTPUT_DIR) + "/grid-" + Info->test_suite_name() + "-" + Info->name() + ".png";
    try {
      plat::HeadlessHost::SavePng(Grid, Name);
    } catch (...) {
    }
  }

  plat::TForm* Form = nullptr;
  TVeltGrid* Grid = nullptr;
};

}  // namespace velt::testing
