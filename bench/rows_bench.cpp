// Sorting and grouping rows of a large sheet whose texts come from
// OnGetText (no cell objects): Sort of 1,000,000 rows x 5 columns by a
// numeric and by a text key beside std::stable_sort of the same (key, row)
// pairs with the same comparison; Group on two levels, ExpandAllNode,
// CloseAllNode and CancelGroup at 250,000 and 1,000,000 rows.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "GridBenchForm.h"
#include "StableSortPeer.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"

namespace {

using plat::UnicodeString;
using velt::bench::TBenchForm;

constexpr int kSortRows = 1000000;

// Key texts of one column, row by row.
const std::vector<UnicodeString>& Keys(bool Numeric) {
  static_assert(kSortRows == bench::kSortKeyRows);
  return bench::SortKeys(Numeric);
}

void BM_GridSort(benchmark::State& State) {
  const bool Numeric = State.range(0) != 0;
  const auto& Texts = Keys(Numeric);
  TBenchForm F(kSortRows, 5);
  F.Grid->OnGetText = [&](plat::TObject*, int R, int C, UnicodeString& T) {
    if (C == 0) T = Texts[static_cast<std::size_t>(R)];
  };
  bool Up = true;
  for (auto _ : State) {
    F.Grid->Sort(0, Up);  // the keys stay by position: every run sorts them anew
    Up = !Up;
  }
  State.counters["cells"] = static_cast<double>(F.Grid->GetCellList()->CellCount());
  State.SetItemsProcessed(State.iterations() * kSortRows);
}
BENCHMARK(BM_GridSort)->ArgName("numeric")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(4);

// The baseline: the same keys (as numbers, or texts compared the same way)
// paired with their rows, sorted stably.
void BM_StableSortPairs(benchmark::State& State) {
  const bool Numeric = State.range(0) != 0;
  const auto& Texts = Keys(Numeric);
  bool Up = true;
  for (auto _ : State) {
    bench::StableSortKeyPairs(Texts, Numeric, Up);
    Up = !Up;
  }
  State.SetItemsProcessed(State.iterations() * kSortRows);
}
BENCHMARK(BM_StableSortPairs)->ArgName("numeric")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(4);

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
BENCHMARK(BM_Group)->ROWS_ARGS;
BENCHMARK(BM_ExpandAllNode)->ROWS_ARGS;
BENCHMARK(BM_CloseAllNode)->ROWS_ARGS;
BENCHMARK(BM_CancelGroup)->ROWS_ARGS;

}  // namespace
