// Row work at 100,000 and at 1,000,000 rows with a cell object in every
// row, to show which costs grow with the sheet: InsertRow and DeleteRow of
// a middle row, a text typed into a middle cell and committed with Enter
// (keys through the headless host), grouping by a column of 100 distinct
// keys, and closing and opening one group of a grouped sheet. The 100,000
// row figure is the peer of the 1,000,000 row one in the same run: an
// operation in proportion to what it changes shows a ratio near 1 (near 10
// for grouping, which touches every row).

#include <benchmark/benchmark.h>

#include "GridBenchForm.h"
#include "grid/RivaZarov.h"
#include "platform/system/SysUtils.h"

namespace grid_row_scale_bench {

namespace {

using velt::bench::TBenchForm;

constexpr int kCols = 5;

// A cell in every row: column 0 holds one of Keys keys (Keys 0: one key per
// GroupRows rows), column 1 a text.
void FillRows(velt::TVeltGrid* Grid, int Keys = 100, int GroupRows = 0) {
  Grid->BeginUpdate();
  for (int R = 0; R < Grid->GetRows(); ++R) {
    Grid->Cells(R, 0)->SetText(plat::IntToStr(Keys > 0 ? R % Keys : R / GroupRows));
    Grid->Cells(R, 1)->SetText(u"t");
  }
  Grid->EndUpdate();
}

// range(0): rows; range(1): 1 insert, 0 delete (the other one untimed).
void BM_MiddleRowEdit(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0));
  const bool Insert = State.range(1) != 0;
  TBenchForm F(Rows, kCols);
  FillRows(F.Grid);
  const int Mid = Rows / 2;
  auto Do = [&] { Insert ? F.Grid->InsertRow(Mid, 1, false) : F.Grid->DeleteRow(Mid); };
  auto Undo = [&] { Insert ? F.Grid->DeleteRow(Mid) : F.Grid->InsertRow(Mid, 1, false); };
  Do();
  Undo();
  for (auto _ : State) {
    Do();
    State.PauseTiming();
    Undo();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_MiddleRowEdit)->Name("grid_row_scale/BM_MiddleRowEdit")
    ->ArgNames({"rows", "insert"})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMicrosecond);

// Typing a text into the middle row's second cell and Enter (the editor
// opens, the text is stored and committed, the current row moves down);
// the current cell goes back untimed.
void BM_TypedCommit(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0));
  TBenchForm F(Rows, kCols);
  FillRows(F.Grid);
  F.Grid->SetFocus();
  plat::HeadlessHost::RunUntilIdle();
  const int Mid = Rows / 2;
  auto Place = [&] {
    F.Grid->SetFocusCell(Mid, 1);
    F.Grid->InternalSetRow(true);
    plat::HeadlessHost::RunUntilIdle();
  };
  bool Odd = false;
  for (auto _ : State) {
    State.PauseTiming();
    Place();
    Odd = !Odd;
    State.ResumeTiming();
    plat::HeadlessHost::TypeText(Odd ? u"typed" : u"again");
    plat::HeadlessHost::KeyPress(plat::VK_RETURN);
    plat::HeadlessHost::RunUntilIdle();
  }
  if (F.Grid->Cells(Mid, 1)->GetText() != (Odd ? u"typed" : u"again")) State.SkipWithError("the text did not land");
}
BENCHMARK(BM_TypedCommit)->Name("grid_row_scale/BM_TypedCommit")->ArgName("rows")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Group by column 0, then ungroup untimed; range(1): rows per group (0:
// 100 groups of keys spread over the sheet).
void BM_GroupRows(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0));
  const int PerGroup = static_cast<int>(State.range(1));
  TBenchForm F(Rows, kCols);
  FillRows(F.Grid, PerGroup > 0 ? 0 : 100, PerGroup);
  for (auto _ : State) {
    F.Grid->Group(u"0", -1, true);
    State.PauseTiming();
    if (F.Grid->GetRows() <= Rows) State.SkipWithError("no grouping rows");
    F.Grid->CancelGroup();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_GroupRows)->Name("grid_row_scale/BM_GroupRows")
    ->ArgNames({"rows", "per_group"})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({100000, 10})
    ->Args({1000000, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Ungrouping (CancelGroup) a sheet grouped by column 0 (grouped again untimed); range(1)
// as for BM_GroupRows.
void BM_Ungroup(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0));
  const int PerGroup = static_cast<int>(State.range(1));
  TBenchForm F(Rows, kCols);
  FillRows(F.Grid, PerGroup > 0 ? 0 : 100, PerGroup);
  for (auto _ : State) {
    State.PauseTiming();
    F.Grid->Group(u"0", -1, true);
    State.ResumeTiming();
    F.Grid->CancelGroup();
  }
  if (F.Grid->GetRows() != Rows) State.SkipWithError("grouping rows left");
}
BENCHMARK(BM_Ungroup)->Name("grid_row_scale/BM_Ungroup")
    ->ArgNames({"rows", "per_group"})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({100000, 10})
    ->Args({1000000, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// A grouped sheet: one group in the middle closed and opened again.
void BM_GroupedCloseOpen(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0));
  TBenchForm F(Rows, kCols);
  FillRows(F.Grid);
  F.Grid->Group(u"0", -1, true);
  // The header row of the group in the middle.
  int Header = -1;
  for (int R = F.Grid->GetRows() / 2; R < F.Grid->GetRows() && Header < 0; ++R) {
    int St = 0, GroupCol = 0;
    if (F.Grid->RowType(R, St, GroupCol) == 1) Header = R;
  }
  if (Header < 0) {
    State.SkipWithError("no header row");
    return;
  }
  for (auto _ : State) {
    F.Grid->CloseNode(Header);
    F.Grid->ExpandNode(Header);
  }
}
BENCHMARK(BM_GroupedCloseOpen)->Name("grid_row_scale/BM_GroupedCloseOpen")->ArgName("rows")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace grid_row_scale_bench
