// Anchored objects: one line step of the vertical scroll bar re-places every
// control anchored to a cell. The cost must grow with the number of
// controls and stay flat as the sheet grows: the figures for 50 to 400
// controls and for 1,000 to 1,000,000 rows show whether it does. The sort of
// one column is measured alongside.

#include <benchmark/benchmark.h>

#include "GridBenchForm.h"

#include <random>

#include "grid/RivaZarov.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace grid_objects_bench {

using namespace velt;

using bench::TBenchForm;

// A scroll step with range(0) rows and range(1) controls anchored to cells
// of the first 200 rows (most of them out of view after a few steps); at the
// bottom of the first screens the view goes back to the top (not timed).
static void BM_ScrollStepWithControls(benchmark::State& State) {
  TBenchForm F;
  const int Rows = static_cast<int>(State.range(0));
  const int Controls = static_cast<int>(State.range(1));
  F.Grid->SetCols(10);
  F.Grid->SetRows(Rows);
  for (int I = 0; I < Controls; ++I) {
    auto* P = new plat::TPanel(F.Form);
    P->SetBounds(0, 0, 30, 12);
    F.Grid->InsertUserControl(P, I % 200, I % 10, false);
  }
  plat::HWND H = F.Grid->GetHandle();
  int Steps = 0;
  for (auto _ : State) {
    plat::SendMessage(H, plat::WM_VSCROLL, plat::SB_LINEDOWN, 0);
    if (++Steps == 100) {
      State.PauseTiming();
      plat::SendMessage(H, plat::WM_VSCROLL, plat::SB_TOP, 0);
      Steps = 0;
      State.ResumeTiming();
    }
  }
  State.SetItemsProcessed(State.iterations() * Controls);
}
BENCHMARK(BM_ScrollStepWithControls)->Name("grid_objects/BM_ScrollStepWithControls")
    ->Args({1000, 50})
    ->Args({1000, 100})
    ->Args({1000, 200})
    ->Args({1000, 400})
    ->Args({1000000, 200})
    ->Unit(benchmark::kMicrosecond);

// Sorting range(0) rows by a column of numbers held in cell objects, back
// and forth between the two directions.
static void BM_SortNumbers(benchmark::State& State) {
  TBenchForm F;
  const int Rows = static_cast<int>(State.range(0));
  F.Grid->SetCols(3);
  F.Grid->SetRows(Rows);
  std::mt19937 Rng(11);
  for (int R = 0; R < Rows; ++R) F.Grid->Cells(R, 1)->SetText(plat::IntToStr(static_cast<int>(Rng() % 1000000)));
  bool Asc = true;
  for (auto _ : State) {
    F.Grid->Sort(1, Asc);
    Asc = !Asc;
  }
  State.SetItemsProcessed(State.iterations() * Rows);
}
BENCHMARK(BM_SortNumbers)->Name("grid_objects/BM_SortNumbers")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace grid_objects_bench
