// Sorting and grouping the rows of a large sheet.
//
// Sort: the whole Sort call a user waits for, on a sheet of 100,000 and
// 1,000,000 rows x 5 columns, by a numeric and by a text key, with the keys
// from OnGetText (no cell objects) or with three cell objects per row (the
// key in column 0, texts in columns 1 and 2). Each timed Sort starts from the
// keys in their random order: the keys from OnGetText stay by position, and
// the key cells are written again (untimed) before each run. The peer,
// std::stable_sort of the same keys paired with their rows (numbers parsed
// from the texts, texts compared the way the grid compares them), runs in
// the same program.
//
// The outline: Group on two levels, ExpandAllNode, CloseAllNode and
// CancelGroup at 250,000 and 1,000,000 rows (texts from OnGetText).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "GridBenchForm.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"

namespace rows_bench {

namespace {

using plat::UnicodeString;
using velt::bench::TBenchForm;

// Key texts of one column, row by row: Rows numbers below Rows / 2 (so that
// equal keys occur), or the same numbers as words with a shared prefix, so
// that comparing two of them reads several characters.
// Made once per size and kind; freed after the last sort case, so that they
// do not stay in memory under the benchmarks that run after this file's.
std::map<std::pair<int, bool>, std::vector<UnicodeString>> Made;

void FreeSortKeys(const benchmark::State& State) {
  if (State.range(0) == 1000000 && State.range(1) == 0) Made.clear();
}

const std::vector<UnicodeString>& SortKeys(int Rows, bool Numeric) {
  std::vector<UnicodeString>& Out = Made[{Rows, Numeric}];
  if (Out.empty()) {
    std::mt19937 Rng(17);
    Out.reserve(static_cast<std::size_t>(Rows));
    for (int R = 0; R < Rows; ++R) {
      const int K = static_cast<int>(Rng() % static_cast<unsigned>(Rows / 2));
      Out.push_back(Numeric ? plat::IntToStr(K) : UnicodeString(u"item-") + plat::IntToStr(K));
    }
  }
  return Out;
}

// range(0): rows; range(1): numeric key; range(2): three cell objects per
// row rather than texts from OnGetText; range(3): 1 times only the first
// Sort of a sheet just filled (each run on a new sheet, built untimed), 0
// only later ones (the first is made untimed before the loop). The first
// costs more: it meets the cells and keys cold.
void BM_GridSort(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0));
  const bool Numeric = State.range(1) != 0;
  const bool WithCells = State.range(2) != 0;
  const bool First = State.range(3) != 0;
  const auto& Texts = SortKeys(Rows, Numeric);
  std::unique_ptr<TBenchForm> F;
  auto FillKeys = [&] {
    velt::TVeltGrid& G = *F->Grid;
    G.BeginUpdate();
    for (int R = 0; R < Rows; ++R) G.Cells(R, 0)->SetText(Texts[static_cast<std::size_t>(R)]);
    G.EndUpdate();
  };
  auto Build = [&] {
    F.reset();
    F = std::make_unique<TBenchForm>(Rows, 5);
    velt::TVeltGrid& G = *F->Grid;
    if (WithCells) {
      FillKeys();
      G.BeginUpdate();
      for (int R = 0; R < Rows; ++R) {
        G.Cells(R, 1)->SetText(u"a");
        G.Cells(R, 2)->SetText(u"b");
      }
      G.EndUpdate();
    } else {
      G.OnGetText = [&Texts](plat::TObject*, int R, int C, UnicodeString& T) {
        if (C == 0) T = Texts[static_cast<std::size_t>(R)];
      };
    }
  };
  Build();
  bool Up = true;
  if (!First) {
    F->Grid->Sort(0, Up);
    Up = !Up;
  }
  for (auto _ : State) {
    State.PauseTiming();
    if (First)
      Build();
    else if (WithCells)
      FillKeys();
    State.ResumeTiming();
    F->Grid->Sort(0, Up);
    if (!First) Up = !Up;
  }
  State.counters["cells"] = static_cast<double>(F->Grid->GetCellList()->CellCount());
  State.SetItemsProcessed(State.iterations() * Rows);
}

// The peer: the keys paired with their rows and sorted stably, alternately up
// and down as the grid is; range as BM_GridSort's first two.
void BM_StableSortPairs(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0));
  const bool Numeric = State.range(1) != 0;
  const auto& Texts = SortKeys(Rows, Numeric);
  bool Up = true;
  for (auto _ : State) {
    if (Numeric) {
      std::vector<std::pair<double, int>> Pairs;
      Pairs.reserve(Texts.size());
      for (std::size_t R = 0; R < Texts.size(); ++R)
        Pairs.emplace_back(plat::StrToFloat(Texts[R]), static_cast<int>(R));
      if (Up)
        std::stable_sort(Pairs.begin(), Pairs.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
      else
        std::stable_sort(Pairs.begin(), Pairs.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
      benchmark::DoNotOptimize(Pairs.data());
    } else {
      std::vector<std::pair<UnicodeString, int>> Pairs;
      Pairs.reserve(Texts.size());
      for (std::size_t R = 0; R < Texts.size(); ++R) Pairs.emplace_back(Texts[R], static_cast<int>(R));
      if (Up)
        std::stable_sort(Pairs.begin(), Pairs.end(),
                         [](const auto& A, const auto& B) { return plat::AnsiCompareStr(A.first, B.first) < 0; });
      else
        std::stable_sort(Pairs.begin(), Pairs.end(),
                         [](const auto& A, const auto& B) { return plat::AnsiCompareStr(B.first, A.first) < 0; });
      benchmark::DoNotOptimize(Pairs.data());
    }
    Up = !Up;
  }
  State.SetItemsProcessed(State.iterations() * Rows);
}

BENCHMARK(BM_GridSort)->Name("rows/BM_GridSort")
    ->ArgNames({"rows", "numeric", "cells", "first"})
    ->ArgsProduct({{100000, 1000000}, {1, 0}, {0, 1}, {1, 0}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_StableSortPairs)->Name("rows/BM_StableSortPairs")
    ->ArgNames({"rows", "numeric"})
    ->ArgsProduct({{100000, 1000000}, {1, 0}})
    ->Teardown(FreeSortKeys)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A sheet of Rows x 5 whose first two columns hold 40 and 25 distinct
// numbers: two levels give 40 x 25 inner groups.
struct TGroupSheet {
  TBenchForm F;
  explicit TGroupSheet(int Rows) : F(Rows, 5) {
    F.Grid->OnGetText = [](plat::TObject*, int R, int C, UnicodeString& T) {
      if (C < 3) T = plat::IntToStr(C == 0 ? (R * 7) % 40 : C == 1 ? (R * 3) % 25 : R % 1000);
    };
  }
  void Group() { F.Grid->Group(u"0;1", -1, true); }
};

void BM_Group(benchmark::State& State) {
  TGroupSheet S(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    S.Group();
    State.PauseTiming();
    S.F.Grid->CancelGroup();
    State.ResumeTiming();
  }
  State.SetComplexityN(State.range(0));
}

void BM_ExpandAllNode(benchmark::State& State) {
  TGroupSheet S(static_cast<int>(State.range(0)));
  S.Group();
  for (auto _ : State) {
    S.F.Grid->ExpandAllNode();
    State.PauseTiming();
    S.F.Grid->CloseAllNode();
    State.ResumeTiming();
  }
  State.SetComplexityN(State.range(0));
}

void BM_CloseAllNode(benchmark::State& State) {
  TGroupSheet S(static_cast<int>(State.range(0)));
  S.Group();
  for (auto _ : State) {
    State.PauseTiming();
    S.F.Grid->ExpandAllNode();
    State.ResumeTiming();
    S.F.Grid->CloseAllNode();
  }
  State.SetComplexityN(State.range(0));
}

void BM_CancelGroup(benchmark::State& State) {
  TGroupSheet S(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    State.PauseTiming();
    S.Group();
    State.ResumeTiming();
    S.F.Grid->CancelGroup();
  }
  State.SetComplexityN(State.range(0));
}

#define ROWS_ARGS Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3)->Complexity(benchmark::oN)
BENCHMARK(BM_Group)->Name("rows/BM_Group")->ROWS_ARGS;
BENCHMARK(BM_ExpandAllNode)->Name("rows/BM_ExpandAllNode")->ROWS_ARGS;
BENCHMARK(BM_CloseAllNode)->Name("rows/BM_CloseAllNode")->ROWS_ARGS;
BENCHMARK(BM_CancelGroup)->Name("rows/BM_CancelGroup")->ROWS_ARGS;

}  // namespace

}  // namespace rows_bench
