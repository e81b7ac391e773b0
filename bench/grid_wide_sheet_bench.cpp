// Wide sheets: a plain save and load of 20 rows x 1,600 and x 16,000 columns,
// every cell holding a short text. The cost must follow the cell count
// (ten times the columns, at most eleven times the time). In the same run,
// the peer: copying the same document's bytes into a fresh stream.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "KeptSheets.h"
#include "GridBenchForm.h"
#include "grid/CellInfo.h"
#include "platform/classes/Streams.h"
#include "platform/system/SysUtils.h"

namespace grid_wide_sheet_bench {

using namespace velt;

namespace {

constexpr int Rows = 20;

// One shown sheet per width, filled once, and its documents; freed after
// the last case that reads them.
std::map<int, std::unique_ptr<bench::TBenchForm>> Forms;
std::map<int, std::vector<std::uint8_t>> Docs;
const velt::bench::TKeptSheets Kept([] {
  Docs.clear();
  Forms.clear();
});

void FreeSheets(const benchmark::State& State) {
  if (State.range(0) != 16000) return;
  Docs.clear();
  Forms.clear();
}

TVeltGrid* Sheet(int Cols) {
  auto& F = Forms[Cols];
  if (F) return F->Grid;
  F = std::make_unique<bench::TBenchForm>(Rows, Cols);
  TVeltGrid* G = F->Grid;
  G->BeginUpdate();
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Cols; ++C) G->Cells(R, C)->SetText(u"item " + plat::IntToStr(C));
  G->EndUpdate();
  return G;
}

const std::vector<std::uint8_t>& Document(int Cols) {
  auto& D = Docs[Cols];
  if (!D.empty()) return D;
  plat::TMemoryStream S;
  Sheet(Cols)->SaveToStream(&S, false, true);
  auto* P = static_cast<const std::uint8_t*>(S.GetMemory());
  D.assign(P, P + S.GetSize());
  return D;
}

void BM_WideSave(benchmark::State& State) {
  const int Cols = static_cast<int>(State.range(0));
  TVeltGrid* G = Sheet(Cols);
  for (auto _ : State) {
    plat::TMemoryStream S;
    G->SaveToStream(&S, false, true);
    benchmark::DoNotOptimize(S.GetMemory());
  }
  State.counters["cells"] = Rows * Cols;
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Document(Cols).size()));
}

void BM_WideLoad(benchmark::State& State) {
  const int Cols = static_cast<int>(State.range(0));
  const auto& Doc = Document(Cols);
  plat::TMemoryStream S;
  S.WriteBuffer(Doc.data(), static_cast<plat::Int64>(Doc.size()));
  bench::TBenchForm Target;
  for (auto _ : State) {
    S.SetPosition(0);
    Target.Grid->LoadFromStream(&S);
  }
  if (Target.Grid->GetCols() != Cols || Target.Grid->GetRows() != Rows) State.SkipWithError("the document did not load");
  State.counters["cells"] = Rows * Cols;
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Doc.size()));
}

// The peer: the document's bytes written into a fresh stream.
void BM_WideBytes(benchmark::State& State) {
  const auto& Doc = Document(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    plat::TMemoryStream S;
    S.WriteBuffer(Doc.data(), static_cast<plat::Int64>(Doc.size()));
    benchmark::DoNotOptimize(S.GetMemory());
  }
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Doc.size()));
}

}  // namespace

BENCHMARK(BM_WideSave)->Name("grid_wide_sheet/BM_WideSave")->Arg(1600)->Arg(16000)->ArgName("cols")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideLoad)->Name("grid_wide_sheet/BM_WideLoad")->Arg(1600)->Arg(16000)->ArgName("cols")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideBytes)->Name("grid_wide_sheet/BM_WideBytes")->Arg(1600)->Arg(16000)->ArgName("cols")->Teardown(FreeSheets)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace grid_wide_sheet_bench
