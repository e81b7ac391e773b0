// Typing into a cell near the end of a large sheet: 100 characters typed
// into the in-place editor of one cell and committed with Enter, on sheets
// of 1,000, 100,000 and 1,000,000 rows. The cost per key must not grow with
// the rows: only the cell (and neighbours across wide frames) repaints.
//
// Reported: microseconds per key (counter "us_per_key").

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "grid/RivaZarov.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace grid_edit_bench {

using namespace plat;
using velt::TVeltGrid;

namespace {

struct Sheet {
  TForm* Form = nullptr;
  TVeltGrid* Grid = nullptr;

  explicit Sheet(int Rows) {
    HeadlessHost::Use();
    ResetWindowSystem();
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 1024, 768);
    Grid = new TVeltGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 1024, 768);
    Grid->BeginUpdate();
    Grid->SetGridType(velt::gtExcel);
    Grid->SetRows(Rows);
    Grid->SetCols(10);
    Grid->EndUpdate();
    Form->Show();
    Grid->SetFocus();
    HeadlessHost::RunUntilIdle();
  }
  ~Sheet() {
    delete Form;
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
  }
  void FocusNearEnd() {
    Grid->SetFocusCell(Grid->GetRows() - 5, 3);
    Grid->InternalSetRow(true);
    Grid->ShowCell(Grid->ViewState().Row(), Grid->ViewState().Col());
    HeadlessHost::RunUntilIdle();
  }
};

void TypeAndCommit(benchmark::State& State) {
  Sheet S(static_cast<int>(State.range(0)));
  const UnicodeString Text(100, u'7');
  double Micros = 0;
  for (auto _ : State) {
    State.PauseTiming();
    S.FocusNearEnd();
    State.ResumeTiming();
    auto T0 = std::chrono::steady_clock::now();
    HeadlessHost::TypeText(Text);
    HeadlessHost::KeyPress(VK_RETURN);
    Micros += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - T0).count();
  }
  State.counters["us_per_key"] = Micros / (static_cast<double>(State.iterations()) * 101);
}

BENCHMARK(TypeAndCommit)->Name("grid_edit/TypeAndCommit")->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

}  // namespace grid_edit_bench
