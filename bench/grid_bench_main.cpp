// bench_grid's main: Google Benchmark's own, and then the sheets the files
// still keep are freed before the program ends (KeptSheets.h).

#include <benchmark/benchmark.h>

#include "KeptSheets.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  velt::bench::TKeptSheets::FreeAll();
  benchmark::Shutdown();
  return 0;
}
