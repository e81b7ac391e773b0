// Column widths on a tall sheet: 50 width changes inside one update block,
// the way a layout restore or a user's resize drag sets them. A width change
// refits automatic row heights only in rows that ask for them, so with no
// automatic height the cost must not follow the row count; with a few cells
// asking, it follows the rows that hold cells (one test each) plus the
// asking rows' measurements (ten rows here, whatever the sheet's size). The
// 10,000-row case is the base of the ratio.

#include <benchmark/benchmark.h>

#include "GridBenchForm.h"

#include "grid/CellInfo.h"
#include "grid/RivaZarov.h"
#include "grid/VeltColumn.h"

namespace grid_column_width_bench {

using namespace velt;
using bench::TBenchForm;

namespace {

// Rows x 10 columns with a word in columns 0 and 2 of every row; with
// Asking, ten rows spread over the sheet have a cell in column 1 that asks
// for automatic height.
void Fill(TVeltGrid* G, int Rows, bool Asking) {
  static const char16_t* Words[] = {u"invoice", u"delivery", u"Zürich", u"balance", u"quarterly report"};
  for (int R = 0; R < Rows; ++R) {
    G->Cells(R, 0)->SetText(Words[R % 5]);
    G->Cells(R, 2)->SetText(Words[(R + 2) % 5]);
    if (Asking && R % (Rows / 10) == 0) {
      TCellInfo* C = G->Cells(R, 1);
      C->SetAutoHeight(true);
      C->SetText(u"a text long enough to wrap in a narrow column");
    }
  }
}

void BM_FiftyWidths(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0));
  const bool Asking = State.range(1) != 0;
  TBenchForm F(Rows, 10);
  Fill(F.Grid, Rows, Asking);
  TVeltColumn* Col = F.Grid->Columns(1);
  int Base = 60;
  for (auto _ : State) {
    F.Grid->BeginUpdate();
    for (int I = 0; I < 50; ++I) Col->SetWidth(Base + (I % 2 ? 40 : 0));
    F.Grid->EndUpdate();
    Base = Base == 60 ? 61 : 60;
  }
  State.counters["rows"] = Rows;
}

}  // namespace

BENCHMARK(BM_FiftyWidths)->Name("grid_column_width/BM_FiftyWidths")
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->ArgNames({"rows", "asking"})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace grid_column_width_bench
