// Row edits on a sheet of 1,000,000 rows: InsertRow and DeleteRow of one
// middle row with no cell objects, with a cell in one row of every 100 and
// with a cell in every row (steady state: each timed edit is undone untimed,
// and one edit with its undoing runs before the timing); the resident-size
// growth of an empty 1,000,000 x 50 sheet. Sorting is measured in
// rows_bench.cpp.
//
// An edit that costs in proportion to what it changes shows equal figures
// for every cell density.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>

#include "GridBenchForm.h"
#include "grid/RivaZarov.h"

namespace grid_row_edits_bench {

namespace {

using velt::bench::TBenchForm;

constexpr int kRows = 1000000;
constexpr int kCols = 50;

// The process's resident size now, in megabytes (the current figure, not the
// peak: it falls again when memory is given back).
double ResidentMb() {
  long Pages = 0, Resident = 0;
  if (FILE* F = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(F, "%ld %ld", &Pages, &Resident) != 2) Resident = 0;
    std::fclose(F);
  }
  return static_cast<double>(Resident) * 4096.0 / (1024.0 * 1024.0);
}

// The growth of the resident size from before the form to the shown empty
// 1,000,000 x 50 sheet; a small form made and freed first pays for the
// host's one-time setup. The heap gives back the pages it holds free before
// the first reading, so memory that an earlier case (of this file or of
// another in the same program) freed and the sheet takes again counts.
void BM_EmptySheetGrowth(benchmark::State& State) {
  delete new TBenchForm(1, 1);
  for (auto _ : State) {
    State.PauseTiming();
    ::malloc_trim(0);
    const double Before = ResidentMb();
    State.ResumeTiming();
    auto* F = new TBenchForm(kRows, kCols);
    State.PauseTiming();
    State.counters["growth_mb"] = ResidentMb() - Before;
    delete F;
    State.ResumeTiming();
  }
}
BENCHMARK(BM_EmptySheetGrowth)->Name("grid_row_edits/BM_EmptySheetGrowth")->Unit(benchmark::kMillisecond)->Iterations(1);

// Cell objects with a text in one row of every Every (0: none).
void FillCells(velt::TVeltGrid* Grid, int Every) {
  if (Every <= 0) return;
  Grid->BeginUpdate();
  for (int R = 0; R < Grid->GetRows(); R += Every) Grid->Cells(R, R % kCols)->SetText(u"x");
  Grid->EndUpdate();
}

// One middle row inserted (timed) and deleted (untimed), or deleted (timed)
// and inserted (untimed); range(0) is the cell spacing (0: no cells).
void RowEdit(benchmark::State& State, bool Insert) {
  TBenchForm F(kRows, kCols);
  FillCells(F.Grid, static_cast<int>(State.range(0)));
  const int Mid = kRows / 2;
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
  State.counters["cells"] = static_cast<double>(F.Grid->GetCellList()->CellCount());
}

void BM_InsertRow(benchmark::State& State) { RowEdit(State, true); }
void BM_DeleteRow(benchmark::State& State) { RowEdit(State, false); }
BENCHMARK(BM_InsertRow)->Name("grid_row_edits/BM_InsertRow")->ArgName("cell_every")->Arg(0)->Arg(100)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeleteRow)->Name("grid_row_edits/BM_DeleteRow")->ArgName("cell_every")->Arg(0)->Arg(100)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace grid_row_edits_bench
