// A plain document save into memory, at 40,000 and 400,000 cells (texts,
// numbers, styles), three ways in the same run: into a new TMemoryStream,
// as a user writes it; into a new stream first sized for the document
// (SetCapacity with the document's size, inside the timing: the peer the
// new stream is held to, within 1.5 times); and into one stream kept
// between runs, whose pages are already in place (the floor: the writing
// alone). Each case saves once before its timing starts.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "KeptSheets.h"
#include "GridBenchForm.h"
#include "grid/CellInfo.h"
#include "platform/classes/Streams.h"
#include "platform/system/SysUtils.h"

namespace grid_save_stream_bench {

using namespace velt;

namespace {

constexpr int Cols = 20;

std::map<int, std::unique_ptr<bench::TBenchForm>> Forms;
std::map<int, plat::Int64> Sizes;
const velt::bench::TKeptSheets Kept([] {
  Forms.clear();
  Sizes.clear();
});

void FreeSheets(const benchmark::State& State) {
  if (State.range(0) != 400000) return;
  Forms.clear();
  Sizes.clear();
}

TVeltGrid* Sheet(int Cells) {
  auto& F = Forms[Cells];
  if (F) return F->Grid;
  const int Rows = Cells / Cols;
  F = std::make_unique<bench::TBenchForm>(Rows, Cols);
  TVeltGrid* G = F->Grid;
  G->BeginUpdate();
  for (int R = 0; R < Rows; ++R) {
    for (int C = 0; C < Cols; ++C) {
      TCellInfo* Cell = G->Cells(R, C);
      if (C % 2)
        Cell->SetText(plat::FloatToStr(R * 1.25 + C));
      else
        Cell->SetText(u"项目 " + plat::IntToStr(R) + u"-" + plat::IntToStr(C));
      if (C % 5 == 0) Cell->SetBackColor(plat::clYellow);
      if (C % 7 == 0) Cell->SetHorAlignment(plat::taRightJustify);
    }
    if (R % 50 == 0) G->MergeCells(R, 0, R, 2);
  }
  G->EndUpdate();
  return G;
}

plat::Int64 DocumentSize(int Cells) {
  plat::Int64& Size = Sizes[Cells];
  if (Size > 0) return Size;
  plat::TMemoryStream S;
  Sheet(Cells)->SaveToStream(&S, false, true);
  return Size = S.GetSize();
}

void Report(benchmark::State& State, int Cells) {
  State.SetBytesProcessed(State.iterations() * DocumentSize(Cells));
  State.counters["doc_MB"] = static_cast<double>(DocumentSize(Cells)) / 1e6;
}

void BM_SaveNewStream(benchmark::State& State) {
  const int Cells = static_cast<int>(State.range(0));
  TVeltGrid* G = Sheet(Cells);
  DocumentSize(Cells);  // the first save, untimed, as in the other cases
  for (auto _ : State) {
    plat::TMemoryStream S;
    G->SaveToStream(&S, false, true);
    benchmark::DoNotOptimize(S.GetMemory());
  }
  Report(State, Cells);
}

void BM_SavePresized(benchmark::State& State) {
  const int Cells = static_cast<int>(State.range(0));
  TVeltGrid* G = Sheet(Cells);
  const plat::Int64 Size = DocumentSize(Cells);
  for (auto _ : State) {
    plat::TMemoryStream S;
    S.SetCapacity(Size);
    G->SaveToStream(&S, false, true);
    benchmark::DoNotOptimize(S.GetMemory());
  }
  Report(State, Cells);
}

void BM_SaveKeptStream(benchmark::State& State) {
  const int Cells = static_cast<int>(State.range(0));
  TVeltGrid* G = Sheet(Cells);
  plat::TMemoryStream S;
  S.SetCapacity(DocumentSize(Cells));
  G->SaveToStream(&S, false, true);  // its pages in place before the timing
  for (auto _ : State) {
    S.SetSize(0);
    S.SetPosition(0);
    G->SaveToStream(&S, false, true);
    benchmark::DoNotOptimize(S.GetMemory());
  }
  Report(State, Cells);
}

}  // namespace

BENCHMARK(BM_SaveNewStream)->Name("grid_save_stream/BM_SaveNewStream")->Arg(40000)->Arg(400000)->ArgName("cells")->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePresized)->Name("grid_save_stream/BM_SavePresized")->Arg(40000)->Arg(400000)->ArgName("cells")->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveKeptStream)->Name("grid_save_stream/BM_SaveKeptStream")->Arg(40000)->Arg(400000)->ArgName("cells")->Teardown(FreeSheets)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace grid_save_stream_bench
