// TNameList insertion and look-up at 1k, 100k and 1M names. The reported
// "per_op" counter is the time of one operation; it should not grow with the
// number of names.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/NameList.h"

using namespace velt;
using plat::UnicodeString;

namespace {

std::vector<UnicodeString> MakeNames(int N, const char* Prefix) {
  std::vector<UnicodeString> Names;
  Names.reserve(N);
  for (int I = 1; I <= N; ++I) {
    std::string S = Prefix + std::to_string(I);
    Names.emplace_back(S.begin(), S.end());
  }
  return Names;
}

void* Data(int I) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(I + 1) * 8); }

// Fills a list that starts at the grid's cell-name size (100) and grows as it
// goes, so the time includes every rehash.
void BM_Insert(benchmark::State& State, const char* Prefix) {
  const int N = static_cast<int>(State.range(0));
  std::vector<UnicodeString> Names = MakeNames(N, Prefix);
  for (auto _ : State) {
    TNameList L(100);
    for (int I = 0; I < N; ++I)
      L.Insert(Names[I], Data(I));
    benchmark::DoNotOptimize(L.GetCount());
  }
  State.counters["per_op"] =
      benchmark::Counter(static_cast<double>(N), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

// Looks up names present in the list, in random order, and as many absent
// names. Hot keeps the queries to 1,024 names, so that the slots they touch
// stay in the processor caches whatever the size of the list: what remains is
// the cost of hashing and probing. Without it the queries range over the
// whole list, and the time includes the memory latency of a large table.
void BM_Find(benchmark::State& State, const char* Prefix, bool Hot) {
  const int N = static_cast<int>(State.range(0));
  std::vector<UnicodeString> Names = MakeNames(N, Prefix);
  TNameList L(100);
  for (int I = 0; I < N; ++I)
    L.Insert(Names[I], Data(I));
  std::vector<UnicodeString> Queries;
  std::mt19937 Rng(42);
  const int Q = Hot ? 1 << 10 : 1 << 16;
  for (int I = 0; I < Q; ++I) {
    if (I % 2 == 0) {
      Queries.push_back(Names[Rng() % N]);
    } else {
      std::string S = std::string(Prefix) + "x" + std::to_string(Rng() % N);
      Queries.emplace_back(S.begin(), S.end());
    }
  }
  std::size_t K = 0;
  for (auto _ : State) {
    void* D;
    bool Found = L.Find(Queries[K], D);
    benchmark::DoNotOptimize(Found);
    benchmark::DoNotOptimize(D);
    K = (K + 1) & (Q - 1);
  }
  State.counters["per_op"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Insert, cells, "A")->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Insert, names, "Name")->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Find, cells, "A", false)->Arg(1000)->Arg(100000)->Arg(1000000);
BENCHMARK_CAPTURE(BM_Find, names, "Name", false)->Arg(1000)->Arg(100000)->Arg(1000000);
BENCHMARK_CAPTURE(BM_Find, cells_hot, "A", true)->Arg(1000)->Arg(100000)->Arg(1000000);
BENCHMARK_CAPTURE(BM_Find, names_hot, "Name", true)->Arg(1000)->Arg(100000)->Arg(1000000);
