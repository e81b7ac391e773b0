// Enumerating the installed font families, as a font list fills itself:
// the first enumeration reads fontconfig's list, later ones use the kept one.
#include <benchmark/benchmark.h>

#include "platform/gdi/GdiFonts.h"

using namespace plat;

namespace {

int CountFamilies() {
  int n = 0;
  LOGFONTW all;
  EnumFontFamiliesExW(nullptr, &all, [&](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM) { return ++n, 1; }, 0, 0);
  return n;
}

void BM_EnumFontFamiliesCold(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    GdiReloadFontList();
    n = CountFamilies();
    benchmark::DoNotOptimize(n);
  }
  state.counters["entries"] = n;
}
BENCHMARK(BM_EnumFontFamiliesCold)->Unit(benchmark::kMillisecond);

void BM_EnumFontFamiliesKept(benchmark::State& state) {
  CountFamilies();
  int n = 0;
  for (auto _ : state) {
    n = CountFamilies();
    benchmark::DoNotOptimize(n);
  }
  state.counters["entries"] = n;
}
BENCHMARK(BM_EnumFontFamiliesKept)->Unit(benchmark::kMicrosecond);

}  // namespace
