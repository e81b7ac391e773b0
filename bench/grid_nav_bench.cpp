// Grid navigation on a sheet of up to 1,000,000 x 50 cells: the hit test of
// a client point with the view at the top, the middle and the end (one
// binary search per axis, so the figures must stay flat), selecting areas
// among 10,000 merged blocks (flat in rows, not quadratic in blocks), and
// finding a text that only the last row holds.

#include <benchmark/benchmark.h>

#include "GridBenchForm.h"

#include "controls/VeltDialogs.h"
#include "grid/RivaZarov.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace grid_nav_bench {

using namespace velt;

namespace {

// The stage of 50 columns, with a scroll to a share of the sheet.
struct TBenchForm : bench::TBenchForm {
  explicit TBenchForm(int Rows) : bench::TBenchForm(Rows, 50) {}
  // Scrolls the view to Percent of the vertical range.
  void ScrollTo(int Percent) {
    int Range = Grid->RealRange(plat::SB_VERT);
    Grid->SetPosition(static_cast<int>(static_cast<long long>(Range) * Percent / 100), plat::SB_VERT);
    plat::SendMessage(Grid->GetHandle(), plat::WM_VSCROLL, 255, 0);
  }
};

}  // namespace

// Hit tests of points spread over the client area; range(0) rows, range(1)
// the view's place in percent of the sheet.
static void BM_HitTest(benchmark::State& State) {
  TBenchForm F(static_cast<int>(State.range(0)));
  F.ScrollTo(static_cast<int>(State.range(1)));
  int I = 0;
  for (auto _ : State) {
    int Row, Col;
    plat::TPoint P(40 + (I * 37) % 700, 40 + (I * 53) % 480);
    benchmark::DoNotOptimize(F.Grid->InternalCellFromPoint(P, Row, Col));
    benchmark::DoNotOptimize(Row + Col);
    ++I;
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_HitTest)->Name("grid_nav/BM_HitTest")
    ->Args({1000, 0})
    ->Args({1000000, 0})
    ->Args({1000000, 50})
    ->Args({1000000, 100})
    ->Unit(benchmark::kNanosecond);

// A border hit test (the sizing cursor) at the same places.
static void BM_BorderHitTest(benchmark::State& State) {
  TBenchForm F(static_cast<int>(State.range(0)));
  F.ScrollTo(static_cast<int>(State.range(1)));
  int I = 0;
  for (auto _ : State) {
    int Col;
    benchmark::DoNotOptimize(F.Grid->ToMoveCol(plat::TPoint(40 + (I * 37) % 700, 45), Col));
    ++I;
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_BorderHitTest)->Name("grid_nav/BM_BorderHitTest")->Args({1000, 0})->Args({1000000, 0})->Args({1000000, 100})->Unit(benchmark::kNanosecond);

// SelectCells among 10,000 merged 2 x 2 blocks spread over the sheet; each
// iteration selects an area that touches range(1) blocks, then clears it.
static void BM_SelectCellsAmongMergedBlocks(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0));
  TBenchForm F(Rows);
  const int Blocks = 10000, Gap = Rows / Blocks;
  F.Grid->BeginUpdate();
  for (int B = 0; B < Blocks; ++B) F.Grid->MergeCells(B * Gap, 1, B * Gap + 1, 2);
  F.Grid->EndUpdate();
  const int Touched = static_cast<int>(State.range(1));
  for (auto _ : State) {
    // From the middle of the first block down to the middle of the last one
    // touched.
    F.Grid->SelectCells(1, 2, (Touched - 1) * Gap + 1, 2);
    F.Grid->ClearSelection();
  }
  State.SetItemsProcessed(State.iterations());
  State.counters["blocks"] = static_cast<double>(F.Grid->GetMergeCells()->GetCount());
}
BENCHMARK(BM_SelectCellsAmongMergedBlocks)->Name("grid_nav/BM_SelectCellsAmongMergedBlocks")
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({1000000, 100})
    ->Args({1000000, 10000})
    ->Unit(benchmark::kMicrosecond);

// Find down from row 0 of a 1,000,000-row sheet for the text of its last
// row.
static void BM_FindDown(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0));
  TBenchForm F(Rows);
  for (int R = 0; R < Rows; R += 1000) F.Grid->Cells(R, 3)->SetText(u"other text");
  F.Grid->Cells(Rows - 1, 3)->SetText(u"The Needle");
  TVeltFindDialog* D = F.Grid->GetFindDialog();
  D->SetFindText("needle");
  D->SetOptions(TFindOptions{frDown});
  for (auto _ : State) {
    State.PauseTiming();
    F.Grid->SetRow(0);
    F.Grid->SetCol(3);
    State.ResumeTiming();
    D->OnFind(D);
  }
  if (F.Grid->ViewState().Row() != Rows - 1) State.SkipWithError("the needle was not found");
  State.SetItemsProcessed(State.iterations() * Rows);
}
BENCHMARK(BM_FindDown)->Name("grid_nav/BM_FindDown")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace grid_nav_bench
