// Column sizes on wide sheets, at 1,600 and 16,000 columns, each beside its
// peer in the same run: a column costs what a row costs.
//  - every column's width set inside one update block, beside every row's
//    height set the same way on a sheet of as many rows;
//  - every other column hidden and shown again (two blocks), beside the
//    same for rows;
//  - a workbook of one row of N cells imported, beside the same N cells
//    in rows of 20;
//  - a column layout of N widths restored from an INI file, beside reading
//    the same N values from the file alone;
//  - a frame of a sheet of N columns (every cell holding a text, none
//    asking for automatic height), the 1,600-column frame its peer.
// Each case times the whole call the user waits for, its block's end (the
// layout, the scroll range, the repaint's request) included.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "KeptSheets.h"
#include "GridBenchForm.h"
#include "grid/CellInfo.h"
#include "platform/classes/IniFiles.h"
#include "platform/system/SysUtils.h"

namespace grid_wide_columns_bench {

using namespace velt;
using bench::TBenchForm;

namespace {

constexpr int Across = 20;  // the short side of every sheet here

// The sheets kept between cases (freed after the last case of a size).
std::map<std::string, std::unique_ptr<TBenchForm>> Forms;
const velt::bench::TKeptSheets Kept([] { Forms.clear(); });

TVeltGrid* Sheet(const std::string& Key, int Rows, int Cols) {
  auto& F = Forms[Key + std::to_string(Rows) + "x" + std::to_string(Cols)];
  if (!F) F = std::make_unique<TBenchForm>(Rows, Cols);
  return F->Grid;
}

void FreeSheets(const benchmark::State&) { Forms.clear(); }

void BM_ColumnWidths(benchmark::State& State) {
  const int Cols = static_cast<int>(State.range(0));
  TVeltGrid* G = Sheet("widths", Across, Cols);
  int Base = 60;
  for (auto _ : State) {
    G->BeginUpdate();
    for (int C = 0; C < Cols; ++C) G->SetColWidth(C, Base + C % 7);
    G->EndUpdate();
    Base = Base == 60 ? 70 : 60;
  }
  if (G->GetColsW(Cols - 1) != G->GetColsW(Cols - 2) + G->GetColWidth(Cols - 1)) State.SkipWithError("stale totals");
  State.SetItemsProcessed(State.iterations() * Cols);
}

void BM_RowHeights(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0));
  TVeltGrid* G = Sheet("heights", Rows, Across);
  int Base = 20;
  for (auto _ : State) {
    G->BeginUpdate();
    for (int R = 0; R < Rows; ++R) G->SetRowHeight(R, Base + R % 7);
    G->EndUpdate();
    Base = Base == 20 ? 30 : 20;
  }
  State.SetItemsProcessed(State.iterations() * Rows);
}

void BM_HideColumns(benchmark::State& State) {
  const int Cols = static_cast<int>(State.range(0));
  TVeltGrid* G = Sheet("hide", Across, Cols);
  for (auto _ : State) {
    for (bool Show : {false, true}) {
      G->BeginUpdate();
      for (int C = 1; C < Cols; C += 2) G->SetColVisible(C, Show);
      G->EndUpdate();
    }
  }
  State.SetItemsProcessed(State.iterations() * Cols);
}

void BM_HideRows(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0));
  TVeltGrid* G = Sheet("hide", Rows, Across);
  for (auto _ : State) {
    for (bool Show : {false, true}) {
      G->BeginUpdate();
      for (int R = 1; R < Rows; R += 2) G->SetRowVisible(R, Show);
      G->EndUpdate();
    }
  }
  State.SetItemsProcessed(State.iterations() * Rows);
}

// A workbook of Rows x Cols short texts, written once by the grid's export.
std::string Workbook(int Rows, int Cols) {
  const std::string Path = "/tmp/velt_wide_columns_" + std::to_string(Rows) + "x" + std::to_string(Cols) + ".xlsx";
  TBenchForm F(Rows, Cols);
  F.Grid->BeginUpdate();
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Cols; ++C) F.Grid->Cells(R, C)->SetText(u"item " + plat::IntToStr(R * Cols + C));
  F.Grid->EndUpdate();
  if (!F.Grid->ExportToExcel(plat::Utf8ToUnicode(Path), nullptr)) return std::string();
  return Path;
}

void Import(benchmark::State& State, int Rows, int Cols) {
  const std::string Path = Workbook(Rows, Cols);
  if (Path.empty()) {
    State.SkipWithError("export failed");
    return;
  }
  TBenchForm Target;
  for (auto _ : State)
    if (!Target.Grid->ImportFromExcel(plat::Utf8ToUnicode(Path), nullptr)) State.SkipWithError("import failed");
  if (Target.Grid->GetRows() != Rows || Target.Grid->GetCols() != Cols) State.SkipWithError("wrong size");
  State.SetItemsProcessed(State.iterations() * Rows * Cols);
  std::remove(Path.c_str());
}

void BM_ImportWideRow(benchmark::State& State) { Import(State, 1, static_cast<int>(State.range(0))); }
void BM_ImportRowsOf20(benchmark::State& State) {
  Import(State, static_cast<int>(State.range(0)) / Across, Across);
}

std::string LayoutFile(int Cols) {
  const std::string Path = "/tmp/velt_wide_columns_layout_" + std::to_string(Cols) + ".ini";
  TBenchForm F(Across, Cols);
  F.Grid->BeginUpdate();
  for (int C = 0; C < Cols; ++C) F.Grid->SetColWidth(C, 40 + C % 50);
  F.Grid->EndUpdate();
  F.Grid->SaveLayout(plat::Utf8ToUnicode(Path), u"Layout", slIniFile);
  return Path;
}

void BM_RestoreLayout(benchmark::State& State) {
  const int Cols = static_cast<int>(State.range(0));
  const std::string Path = LayoutFile(Cols);
  TVeltGrid* G = Sheet("layout", Across, Cols);
  for (auto _ : State) {
    State.PauseTiming();
    G->BeginUpdate();
    for (int C = 0; C < Cols; ++C) G->SetColWidth(C, 64);
    G->EndUpdate();
    State.ResumeTiming();
    G->LoadLayout(plat::Utf8ToUnicode(Path), u"Layout", slIniFile);
  }
  if (G->GetColWidth(Cols - 1) != 40 + (Cols - 1) % 50) State.SkipWithError("layout not restored");
  State.SetItemsProcessed(State.iterations() * Cols);
  std::remove(Path.c_str());
}

// The peer: the same file opened and its N values read and parsed.
void BM_ReadLayoutValues(benchmark::State& State) {
  const int Cols = static_cast<int>(State.range(0));
  const std::string Path = LayoutFile(Cols);
  long long Sum = 0;
  for (auto _ : State) {
    plat::TIniFile Ini(plat::Utf8ToUnicode(Path));
    for (int C = 0; C < Cols; ++C) {
      int V = 0;
      if (plat::TryStrToInt(plat::Trim(Ini.ReadString(u"Layout", u"Col" + plat::IntToStr(C), u"")), V)) Sum += V;
    }
  }
  benchmark::DoNotOptimize(Sum);
  State.SetItemsProcessed(State.iterations() * Cols);
  std::remove(Path.c_str());
}

void BM_WideFrame(benchmark::State& State) {
  const int Cols = static_cast<int>(State.range(0));
  TVeltGrid* G = Sheet("frame", 40, Cols);
  G->BeginUpdate();
  for (int R = 0; R < 40; ++R)
    for (int C = 0; C < Cols; ++C) {
      plat::UnicodeString Text = plat::IntToStr(R);
      Text += u':';
      Text += plat::IntToStr(C);
      G->Cells(R, C)->SetText(Text);
    }
  G->EndUpdate();
  plat::HeadlessHost::RunUntilIdle();
  for (auto _ : State) {
    G->Invalidate();
    plat::HeadlessHost::RunUntilIdle();
  }
}

}  // namespace

#define VELT_WIDE(Fn) BENCHMARK(Fn)->Name("grid_wide_columns/" #Fn)->Arg(1600)->Arg(16000)->ArgName("n")
VELT_WIDE(BM_ColumnWidths)->Unit(benchmark::kMillisecond);
VELT_WIDE(BM_RowHeights)->Unit(benchmark::kMillisecond);
VELT_WIDE(BM_HideColumns)->Unit(benchmark::kMillisecond);
VELT_WIDE(BM_HideRows)->Unit(benchmark::kMillisecond);
VELT_WIDE(BM_ImportWideRow)->Unit(benchmark::kMillisecond);
VELT_WIDE(BM_ImportRowsOf20)->Unit(benchmark::kMillisecond);
VELT_WIDE(BM_RestoreLayout)->Unit(benchmark::kMillisecond);
VELT_WIDE(BM_ReadLayoutValues)->Unit(benchmark::kMillisecond);
VELT_WIDE(BM_WideFrame)->Unit(benchmark::kMillisecond)->Teardown(FreeSheets);
#undef VELT_WIDE

}  // namespace grid_wide_columns_bench
