// Grid documents of 100,000 and 400,000 cells (texts, numbers, styles,
// merges and a few pictures) saved and loaded, plain and compressed, in MB/s
// of document bytes and cells/s; beside them zlib's own compress2 at level 9
// and uncompress of the same plain document, so that the cost the document
// adds around zlib shows as a ratio.

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "GridBenchForm.h"
#include "platform/classes/Streams.h"
#include "platform/graphics/Graphics.h"
#include "platform/system/SysUtils.h"

namespace {

constexpr int Cols = 20;

// One shown grid per cell count, filled once.
velt::TVeltGrid* Sheet(int Cells) {
  static std::map<int, std::unique_ptr<velt::bench::TBenchForm>> Forms;
  auto& F = Forms[Cells];
  if (F) return F->Grid;
  int Rows = Cells / Cols;
  F = std::make_unique<velt::bench::TBenchForm>(Rows, Cols);
  velt::TVeltGrid* G = F->Grid;
  G->BeginUpdate();
  plat::TBitmap Bmp;
  Bmp.SetWidth(16);
  Bmp.SetHeight(16);
  for (int R = 0; R < Rows; ++R) {
    for (int C = 0; C < Cols; ++C) {
      velt::TCellInfo* Cell = G->Cells(R, C);
      if (C % 2)
        Cell->SetText(plat::FloatToStr(R * 1.25 + C));
      else
        Cell->SetText(u"项目 " + plat::IntToStr(R) + u"-" + plat::IntToStr(C));
      if (C % 5 == 0) Cell->SetBackColor(plat::clYellow);
      if (C % 7 == 0) Cell->SetHorAlignment(plat::taRightJustify);
    }
    if (R % 50 == 0) G->MergeCells(R, 0, R, 2);
    if (R % 1000 == 0) G->Cells(R, 3)->GetGraphic()->Assign(&Bmp);
  }
  G->EndUpdate();
  return G;
}

std::vector<std::uint8_t> Document(velt::TVeltGrid* G, bool Compress) {
  plat::TMemoryStream S;
  G->SaveToStream(&S, Compress, true);
  auto* P = static_cast<const std::uint8_t*>(S.GetMemory());
  return std::vector<std::uint8_t>(P, P + S.GetSize());
}

void Report(benchmark::State& State, std::size_t Bytes, int Cells) {
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Bytes));
  State.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(State.iterations()) * Cells, benchmark::Counter::kIsRate);
}

void BM_Save(benchmark::State& State) {
  int Cells = static_cast<int>(State.range(0));
  bool Compress = State.range(1);
  velt::TVeltGrid* G = Sheet(Cells);
  std::size_t Plain = Document(G, false).size();
  for (auto _ : State) {
    plat::TMemoryStream S;
    G->SaveToStream(&S, Compress, true);
    benchmark::DoNotOptimize(S.GetMemory());
  }
  Report(State, Plain, Cells);
}

void BM_Load(benchmark::State& State) {
  int Cells = static_cast<int>(State.range(0));
  bool Compress = State.range(1);
  std::vector<std::uint8_t> Doc = Document(Sheet(Cells), Compress);
  std::size_t Plain = Document(Sheet(Cells), false).size();
  velt::bench::TBenchForm Target;
  for (auto _ : State) {
    plat::TMemoryStream S;
    S.WriteBuffer(Doc.data(), static_cast<std::int64_t>(Doc.size()));
    Target.Grid->LoadFromStream(&S);
  }
  Report(State, Plain, Cells);
}

// zlib alone on the same plain container.
void BM_ZlibCompress2(benchmark::State& State) {
  int Cells = static_cast<int>(State.range(0));
  std::vector<std::uint8_t> Plain = Document(Sheet(Cells), false);
  std::vector<std::uint8_t> Out(compressBound(Plain.size()));
  for (auto _ : State) {
    uLongf Len = Out.size();
    compress2(Out.data(), &Len, Plain.data(), Plain.size(), 9);
    benchmark::DoNotOptimize(Len);
  }
  Report(State, Plain.size(), Cells);
}

void BM_ZlibUncompress(benchmark::State& State) {
  int Cells = static_cast<int>(State.range(0));
  std::vector<std::uint8_t> Plain = Document(Sheet(Cells), false);
  std::vector<std::uint8_t> Packed(compressBound(Plain.size()));
  uLongf PackedLen = Packed.size();
  compress2(Packed.data(), &PackedLen, Plain.data(), Plain.size(), 9);
  std::vector<std::uint8_t> Out(Plain.size());
  for (auto _ : State) {
    uLongf Len = Out.size();
    uncompress(Out.data(), &Len, Packed.data(), PackedLen);
    benchmark::DoNotOptimize(Len);
  }
  Report(State, Plain.size(), Cells);
}

}  // namespace

BENCHMARK(BM_Save)->ArgsProduct({{100000, 400000}, {0, 1}})->ArgNames({"cells", "compressed"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->ArgsProduct({{100000, 400000}, {0, 1}})->ArgNames({"cells", "compressed"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompress2)->Arg(100000)->Arg(400000)->ArgName("cells")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Arg(100000)->Arg(400000)->ArgName("cells")->Unit(benchmark::kMillisecond);
