// Row edits on a sheet of 1,000,000 rows: InsertRow and DeleteRow of one
// middle row with no cell objects, with a cell in one row of every 100 and
// with a cell in every row (steady state: each timed edit is undone untimed,
// and one edit with its undoing runs before the timing); the resident-size
// growth of an empty 1,000,000 x 50 sheet; and Sort of 1,000,000 rows by a
// numeric and by a text key, with the keys from OnGetText (no cell objects)
// and with three cell objects per row holding the keys and two more texts,
// beside std::stable_sort of the same (key, row) pairs in the same run.
//
// An edit that costs in proportion to what it changes shows equal figures
// for every cell density.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "GridBenchForm.h"
#include "StableSortPeer.h"
#include "grid/RivaZarov.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"

namespace {

using plat::UnicodeString;
using velt::bench::TBenchForm;

constexpr int kRows = 1000000;
constexpr int kCols = 50;

// The process's resident size now, in megabytes (the current figure, not the
// peak: it falls again when memory is given back).
double ResidentMb() {
  long Pages = 0, Resident = 0;
  if (FILE* F = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(F, "%ld %ld", &Pages, &Resident) != 2) Resident = 0;
    std::fclose(F);
  }
  return static_cast<double>(Resident) * 4096.0 / (1024.0 * 1024.0);
}

// The growth of the resident size from before the form to the shown empty
// 1,000,000 x 50 sheet; a small form made and freed first pays for the
// host's one-time setup. Memory freed by an earlier case may be reused:
// read the figure from a run of this case alone.
void BM_EmptySheetGrowth(benchmark::State& State) {
  delete new TBenchForm(1, 1);
  for (auto _ : State) {
    const double Before = ResidentMb();
    auto* F = new TBenchForm(kRows, kCols);
    State.PauseTiming();
    State.counters["growth_mb"] = ResidentMb() - Before;
    delete F;
    State.ResumeTiming();
  }
}
BENCHMARK(BM_EmptySheetGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

// Cell objects with a text in one row of every Every (0: none).
void FillCells(velt::TVeltGrid* Grid, int Every) {
  if (Every <= 0) return;
  Grid->BeginUpdate();
  for (int R = 0; R < Grid->GetRows(); R += Every) Grid->Cells(R, R % kCols)->SetText(u"x");
  Grid->EndUpdate();
}

// One middle row inserted (timed) and deleted (untimed), or deleted (timed)
// and inserted (untimed); range(0) is the cell spacing (0: no cells).
void RowEdit(benchmark::State& State, bool Insert) {
  TBenchForm F(kRows, kCols);
  FillCells(F.Grid, static_cast<int>(State.range(0)));
  const int Mid = kRows / 2;
  auto Do = [&] { Insert ? F.Grid->InsertRow(Mid, 1, false) : F.Grid->DeleteRow(Mid); };
  auto Undo = [&] { Insert ? F.Grid->DeleteRow(Mid) : F.Grid->InsertRow(Mid, 1, false); };
  Do();
  Undo();
  for (auto _ : State) {
    Do();
    State.PauseTiming();
    Undo();
    State.ResumeTiming();
  }
  State.counters["cells"] = static_cast<double>(F.Grid->GetCellList()->CellCount());
}

void BM_InsertRow(benchmark::State& State) { RowEdit(State, true); }
void BM_DeleteRow(benchmark::State& State) { RowEdit(State, false); }
BENCHMARK(BM_InsertRow)->ArgName("cell_every")->Arg(0)->Arg(100)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeleteRow)->ArgName("cell_every")->Arg(0)->Arg(100)->Arg(1)->Unit(benchmark::kMicrosecond);

// Key texts of one column, row by row.
const std::vector<UnicodeString>& Keys(bool Numeric) {
  static_assert(kRows == bench::kSortKeyRows);
  return bench::SortKeys(Numeric);
}

// Sort by column 0 of a 1,000,000 x 5 sheet, alternately up and down (the
// rows move every run); range(0): numeric key, range(1): three cell objects
// per row (the key in column 0, texts in columns 1 and 2) rather than texts
// from OnGetText.
void BM_SortRows(benchmark::State& State) {
  const bool Numeric = State.range(0) != 0;
  const bool WithCells = State.range(1) != 0;
  const auto& Texts = Keys(Numeric);
  TBenchForm F(kRows, 5);
  if (WithCells) {
    F.Grid->BeginUpdate();
    for (int R = 0; R < kRows; ++R) {
      F.Grid->Cells(R, 0)->SetText(Texts[static_cast<std::size_t>(R)]);
      F.Grid->Cells(R, 1)->SetText(u"a");
      F.Grid->Cells(R, 2)->SetText(u"b");
    }
    F.Grid->EndUpdate();
  } else {
    F.Grid->OnGetText = [&](plat::TObject*, int R, int C, UnicodeString& T) {
      if (C == 0) T = Texts[static_cast<std::size_t>(R)];
    };
  }
  bool Up = true;
  for (auto _ : State) {
    F.Grid->Sort(0, Up);
    Up = !Up;
  }
  State.counters["cells"] = static_cast<double>(F.Grid->GetCellList()->CellCount());
  State.SetItemsProcessed(State.iterations() * kRows);
}
BENCHMARK(BM_SortRows)
    ->ArgNames({"numeric", "cells"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

// The peer: the same keys (parsed to numbers, or texts compared the same
// way) paired with their rows, sorted stably, alternately up and down.
void BM_StableSortPairs(benchmark::State& State) {
  const bool Numeric = State.range(0) != 0;
  const auto& Texts = Keys(Numeric);
  bool Up = true;
  for (auto _ : State) {
    bench::StableSortKeyPairs(Texts, Numeric, Up);
    Up = !Up;
  }
  State.SetItemsProcessed(State.iterations() * kRows);
}
BENCHMARK(BM_StableSortPairs)->ArgName("numeric")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
