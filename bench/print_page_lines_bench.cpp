// Page lines on a sheet of few, very large cells: ShowPagesLine on an 8 x 5
// grid whose default row height and column width are set large, the way a
// user zooms a layout up. The number of page lines grows with the sheet's
// pixel area; the cost per page line must stay flat. Timed: switching the
// lines on (the pagination) and one paint of the grid with them shown,
// against the same pagination alone in the same run. The sizes are chosen
// so that each step has about ten times the pages of the one before.

#include <benchmark/benchmark.h>

#include "ReportBenchForm.h"
#include "grid/RivaZarov.h"
#include "platform/hosts/HeadlessHost.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace print_page_lines_bench {

using namespace velt;

namespace {

struct TStage : bench::TReportBenchForm {
  explicit TStage(int Size) {
    plat::HeadlessHost::Use();
    bench::InstallPdfPrinter("page_lines");
    Build([&](TVeltGrid& G) {
      G.SetRows(8);
      G.SetCols(5);
      G.SetDefaultRowHeight(Size);
      G.SetDefaultColWidth(Size);
    });
  }
  ~TStage() { Close(); }
};

// Switching the page lines on and painting the grid with them.
void BM_ShowPagesLine(benchmark::State& State) {
  TStage S(static_cast<int>(State.range(0)));
  std::size_t Pages = 0;
  for (auto _ : State) {
    S.Grid->SetShowPagesLine(true);
    S.Grid->Repaint();
    plat::HeadlessHost::RunUntilIdle();
    State.PauseTiming();
    std::vector<plat::TRect> List;
    S.Print->GetPagesRect(List);
    Pages = List.size();
    S.Grid->SetShowPagesLine(false);
    State.ResumeTiming();
  }
  State.counters["pages"] = static_cast<double>(Pages);
  // Time per page line (the inverse of a rate of pages).
  State.counters["s/page"] = benchmark::Counter(static_cast<double>(Pages) * static_cast<double>(State.iterations()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The peer: the pagination the page lines show, alone.
void BM_PaginationAlone(benchmark::State& State) {
  TStage S(static_cast<int>(State.range(0)));
  std::size_t Pages = 0;
  for (auto _ : State) {
    std::vector<plat::TRect> List;
    S.Print->GetPagesRect(List);
    Pages = List.size();
  }
  State.counters["pages"] = static_cast<double>(Pages);
}

}  // namespace

BENCHMARK(BM_ShowPagesLine)->Name("print_page_lines/BM_ShowPagesLine")->Arg(7500)->Arg(23700)->ArgName("size")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaginationAlone)->Name("print_page_lines/BM_PaginationAlone")->Arg(7500)->Arg(23700)->ArgName("size")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace print_page_lines_bench
