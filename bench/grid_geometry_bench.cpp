// Grid geometry: setting the dimensions of a large sheet, inserting rows into
// it and scrolling across it. A scroll step finds the rows in view by binary
// search over the running totals, so its cost must stay flat as the sheet
// grows; the figures for 1,000 to 1,000,000 rows show whether it does.

#include <benchmark/benchmark.h>

#include "GridBenchForm.h"

#include "grid/RivaZarov.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace grid_geometry_bench {

using namespace velt;

using bench::TBenchForm;

// Rebuilding a sheet of N rows x 50 columns (no cell objects are created).
static void BM_SetDimensions(benchmark::State& State) {
  TBenchForm F;
  const int Rows = static_cast<int>(State.range(0));
  F.Grid->SetCols(50);
  bool Odd = false;
  for (auto _ : State) {
    F.Grid->SetRows(Rows + (Odd ? 1 : 0));
    Odd = !Odd;
  }
  State.SetItemsProcessed(State.iterations() * Rows * 50);
}
BENCHMARK(BM_SetDimensions)->Name("grid_geometry/BM_SetDimensions")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Inserting 1,000 rows in the middle of a 100,000 x 50 sheet.
static void BM_InsertRows(benchmark::State& State) {
  TBenchForm F;
  F.Grid->SetCols(50);
  F.Grid->SetRows(100000);
  for (auto _ : State) {
    F.Grid->InsertRow(50000, 1000, false);
    State.PauseTiming();
    if (F.Grid->GetRows() > 120000) {
      F.Grid->SetRows(0);
      F.Grid->SetRows(100000);
    }
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * 1000);
}
BENCHMARK(BM_InsertRows)->Name("grid_geometry/BM_InsertRows")->Unit(benchmark::kMillisecond);

// One line step of the vertical scroll bar in a sheet of N rows; at the
// bottom the view goes back to the top (not timed).
static void BM_ScrollStep(benchmark::State& State) {
  TBenchForm F;
  F.Grid->SetGridType(static_cast<TGridType>(State.range(1)));
  F.Grid->SetCols(20);
  F.Grid->SetRows(static_cast<int>(State.range(0)));
  F.Grid->SetFixRowCount(1);
  plat::HWND H = F.Grid->GetHandle();
  long long Moved = 0;
  for (auto _ : State) {
    int Before = F.Grid->Position(plat::SB_VERT);
    plat::SendMessage(H, plat::WM_VSCROLL, plat::SB_LINEDOWN, 0);
    if (F.Grid->Position(plat::SB_VERT) != Before) {
      ++Moved;
    } else {
      State.PauseTiming();
      plat::SendMessage(H, plat::WM_VSCROLL, plat::SB_TOP, 0);
      State.ResumeTiming();
    }
  }
  State.SetItemsProcessed(State.iterations());
  // The share of steps that moved the view (the rest hit the bottom).
  State.counters["moved"] = static_cast<double>(Moved) / static_cast<double>(State.iterations());
  State.counters["top_row"] = F.Grid->ViewState().LeftTop().Row;
}
BENCHMARK(BM_ScrollStep)->Name("grid_geometry/BM_ScrollStep")
    ->Args({1000, gtInvoice})
    ->Args({100000, gtInvoice})
    ->Args({1000000, gtInvoice})
    ->Args({1000, gtExcel})
    ->Args({100000, gtExcel})
    ->Args({1000000, gtExcel})
    ->Unit(benchmark::kMicrosecond);

// Scrolling a cell far down into view (ShowCell) and back.
static void BM_ShowCell(benchmark::State& State) {
  TBenchForm F;
  F.Grid->SetGridType(gtExcel);
  F.Grid->SetCols(20);
  const int Rows = static_cast<int>(State.range(0));
  F.Grid->SetRows(Rows);
  int Row = 0;
  for (auto _ : State) {
    F.Grid->ShowCell(Row, 5);
    Row = (Row + Rows / 7 + 1) % Rows;
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_ShowCell)->Name("grid_geometry/BM_ShowCell")->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace grid_geometry_bench
