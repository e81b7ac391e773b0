// Typing into a cell near the end of a large sheet: 100 characters typed
// into the in-place editor of one cell and committed with Enter, on sheets
// of 1,000, 100,000 and 1,000,000 rows. The cost per key must not grow with
// the rows: only the cell (and neighbours across wide frames) repaints.
//
// Reported: microseconds per key (counter "us_per_key").
//
// Pasting 10,000 and 100,000 digits into the in-place editor of a number
// cell (two decimals, the caret before the point of "12.5"), each
// character filtered as if typed there, through WM_PASTE to the editor:
// beside it, the same paste into a text cell, which filters nothing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "grid/RivaZarov.h"
#include "grid/edit/InplaceEditor.h"
#include "platform/windows/Clipbrd.h"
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

void PasteInto(benchmark::State& State, velt::TValueType Type) {
  Sheet S(100);
  velt::TCellInfo* Cell = S.Grid->Cells(5, 3);
  Cell->SetValueType(Type);
  Cell->SetDigits(2);
  S.Grid->SetFocusCell(5, 3);
  S.Grid->InternalSetRow(true);
  const UnicodeString Paste(static_cast<std::size_t>(State.range(0)), u'7');
  Clipboard()->SetAsText(Paste);
  for (auto _ : State) {
    State.PauseTiming();
    Cell->SetText(u"12.5");
    S.Grid->Edit();
    HeadlessHost::RunUntilIdle();
    velt::TInplaceEditor* Editor = S.Grid->GetEditor();
    SendMessage(Editor->GetHandle(), EM_SETSEL, 1, 1);
    State.ResumeTiming();
    SendMessage(Editor->GetHandle(), WM_PASTE, 0, 0);
    State.PauseTiming();
    if (Editor->GetText().size() != Paste.size() + 4) State.SkipWithError("the paste did not go in");
    S.Grid->HideEditor();
    HeadlessHost::RunUntilIdle();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

void PasteIntoNumberCell(benchmark::State& State) { PasteInto(State, velt::vtFloat); }
void PasteIntoTextCell(benchmark::State& State) { PasteInto(State, velt::vtString); }

BENCHMARK(TypeAndCommit)->Name("grid_edit/TypeAndCommit")->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PasteIntoNumberCell)->Name("grid_edit/PasteIntoNumberCell")->Arg(10000)->Arg(100000)->ArgName("chars")->Unit(benchmark::kMillisecond);
BENCHMARK(PasteIntoTextCell)->Name("grid_edit/PasteIntoTextCell")->Arg(10000)->Arg(100000)->ArgName("chars")->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace grid_edit_bench
