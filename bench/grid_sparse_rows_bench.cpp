// A cell alone in its row against a cell in a full row, on a sheet of 200
// columns: the heap bytes each cell takes (cell object, record, text and
// its share of the row's storage) and the time to create them through the
// public members, at 100,000 and 1,000,000 cells. Lone: one cell in column
// A of each row. Packed: every column of a row filled. Goal: a lone cell
// takes at most three times the bytes of a packed one.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

#include "GridBenchForm.h"
#include "grid/CellInfo.h"

namespace grid_sparse_rows_bench {

using namespace velt;

namespace {

constexpr int Cols = 200;

std::size_t HeapInUse() {
  malloc_trim(0);
  struct mallinfo2 M = mallinfo2();
  return M.uordblks + M.hblkhd;
}

// range(0): cells; range(1): 1 lone cells, 0 packed rows.
void BM_CellBytes(benchmark::State& State) {
  const int Cells = static_cast<int>(State.range(0));
  const bool Lone = State.range(1) != 0;
  const int Rows = Lone ? Cells : Cells / Cols;
  double Bytes = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto F = std::make_unique<bench::TBenchForm>(Rows, Cols);
    const std::size_t Before = HeapInUse();
    State.ResumeTiming();
    TVeltGrid* G = F->Grid;
    G->BeginUpdate();
    if (Lone) {
      for (int R = 0; R < Rows; ++R) G->Cells(R, 0)->SetText(u"item");
    } else {
      for (int R = 0; R < Rows; ++R)
        for (int C = 0; C < Cols; ++C) G->Cells(R, C)->SetText(u"item");
    }
    G->EndUpdate();
    State.PauseTiming();
    Bytes = static_cast<double>(HeapInUse() - Before) / Cells;
    F.reset();
    State.ResumeTiming();
  }
  State.counters["bytes/cell"] = Bytes;
  State.SetItemsProcessed(State.iterations() * Cells);
}

}  // namespace

BENCHMARK(BM_CellBytes)->Name("grid_sparse_rows/BM_CellBytes")
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->ArgNames({"cells", "lone"})
    ->MeasureProcessCPUTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace grid_sparse_rows_bench
