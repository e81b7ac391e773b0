// The designer's bulk commands against their floors in the same run:
// - the format dialog's OK over a block of N cells (one setting changed)
//   against the same setting written by a loop over the cells;
// - deleting a block of N/10 of N rows by the delete-row command against
//   the grid's own range delete and a std::vector erase of as many strings;
// - fitting an N-row invoice grid to the printable page (every row too
//   tall) against a loop summing N heights.
// Each runs at N and 10 N: time per cell or row should stay flat.

#include <benchmark/benchmark.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "ScratchSettings.h"
#include "designer/DesignGrid.h"
#include "designer/EntityStyleForm.h"
#include "grid/CellInfo.h"
#include "grid/VeltGrid.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/system/SysUtils.h"
#include "print/VeltPrint.h"

namespace designer_commands_bench {

namespace {

using namespace velt;
using plat::HeadlessHost;

struct Designer {
  Designer() {
    HeadlessHost::Use();
    plat::ResetWindowSystem();
    D = std::make_unique<TfrmDesign>(nullptr);
    D->Show();
    HeadlessHost::RunUntilIdle();
  }
  ~Designer() {
    D.reset();
    HeadlessHost::RunUntilIdle();
    plat::ResetWindowSystem();
  }
  void Select(int Row1, int Col1, int Row2, int Col2) {
    TVeltGrid* G = D->VeltGrid1;
    TVeltGridOptions O = G->GetOptions();
    O.Include(vgoMultiSelect);
    G->SetOptions(O);
    G->SetRow(Row1);
    G->SetCol(Col1);
    G->SelectCells(Row1, Col1, Row2, Col2);
  }
  std::unique_ptr<TfrmDesign> D;
};

void PerItem(benchmark::State& State, long long Items) {
  State.counters["ns_per_item"] =
      benchmark::Counter(static_cast<double>(Items), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_FormatDialogOk(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0)) / 10;
  Designer S;
  TVeltGrid* G = S.D->VeltGrid1;
  G->SetRows(Rows);
  G->SetCols(10);
  S.Select(0, 0, Rows - 1, 9);
  bool On = true;
  for (auto _ : State) {
    State.PauseTiming();
    TfrmEntityStyle Dialog(nullptr);
    Dialog.SetCell(0, 0, G);
    Dialog.chkReadOnly->SetChecked(On);
    State.ResumeTiming();
    Dialog.btnOKClick(Dialog.btnOK);
    On = !On;
  }
  PerItem(State, State.range(0));
}
BENCHMARK(BM_FormatDialogOk)->Name("designer_commands/BM_FormatDialogOk")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FloorWriteOneSetting(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0)) / 10;
  Designer S;
  TVeltGrid* G = S.D->VeltGrid1;
  G->SetRows(Rows);
  G->SetCols(10);
  bool On = true;
  for (auto _ : State) {
    for (int R = 0; R < Rows; ++R)
      for (int C = 0; C < 10; ++C) G->Cells(R, C)->SetReadOnly(On);
    On = !On;
  }
  PerItem(State, State.range(0));
}
BENCHMARK(BM_FloorWriteOneSetting)->Name("designer_commands/BM_FloorWriteOneSetting")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Rows x 4 with a text in every seventh row, as the delete cases start.
void FillEverySeventhRow(TVeltGrid* G, int Rows) {
  G->SetRows(Rows);
  G->SetCols(4);
  for (int R = 0; R < Rows; R += 7) G->Cells(R, 1)->SetText(plat::IntToStr(R));
}

void BM_DeleteRowsCommand(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0));
  Designer S;
  TVeltGrid* G = S.D->VeltGrid1;
  for (auto _ : State) {
    State.PauseTiming();
    FillEverySeventhRow(G, Rows);
    S.Select(Rows / 3, 0, Rows / 3 + Rows / 10 - 1, 3);
    State.ResumeTiming();
    S.D->btnDelRowClick(nullptr);
  }
  PerItem(State, State.range(0));
}
BENCHMARK(BM_DeleteRowsCommand)->Name("designer_commands/BM_DeleteRowsCommand")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeleteRowsDirect(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0));
  Designer S;
  TVeltGrid* G = S.D->VeltGrid1;
  for (auto _ : State) {
    State.PauseTiming();
    FillEverySeventhRow(G, Rows);
    State.ResumeTiming();
    G->DeleteRows(Rows / 3, Rows / 10);
  }
  PerItem(State, State.range(0));
}
BENCHMARK(BM_DeleteRowsDirect)->Name("designer_commands/BM_DeleteRowsDirect")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeleteRowsVectorPeer(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    std::vector<std::string> V(std::size_t(Rows) * 4);
    for (int R = 0; R < Rows; R += 7) V[std::size_t(R) * 4 + 1] = std::to_string(R);
    State.ResumeTiming();
    V.erase(V.begin() + (Rows / 3) * 4, V.begin() + (Rows / 3 + Rows / 10) * 4);
    benchmark::DoNotOptimize(V.data());
  }
  PerItem(State, State.range(0));
}
BENCHMARK(BM_DeleteRowsVectorPeer)->Name("designer_commands/BM_DeleteRowsVectorPeer")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FitInvoiceGrid(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0));
  Designer S;
  TVeltGrid* G = S.D->VeltGrid1;
  G->SetGridType(gtInvoice);
  for (auto _ : State) {
    State.PauseTiming();
    G->SetRows(Rows);
    G->SetCols(6);
    for (int R = 0; R < Rows; ++R) G->SetRowHeight(R, 20);
    State.ResumeTiming();
    S.D->menGetSizeFromPrinterClick(nullptr);
  }
  PerItem(State, State.range(0));
}
BENCHMARK(BM_FitInvoiceGrid)->Name("designer_commands/BM_FitInvoiceGrid")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FitFloorSumHeights(benchmark::State& State) {
  std::vector<int> Heights(std::size_t(State.range(0)), 20);
  for (auto _ : State) benchmark::DoNotOptimize(std::accumulate(Heights.begin(), Heights.end(), 0LL));
  PerItem(State, State.range(0));
}
BENCHMARK(BM_FitFloorSumHeights)->Name("designer_commands/BM_FitFloorSumHeights")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

}  // namespace designer_commands_bench
