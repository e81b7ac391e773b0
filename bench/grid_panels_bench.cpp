// The automatic filter and the heading panels on a 1,000,000-row sheet
// whose texts come from OnGetText (no cell objects exist):
// - DoFilter with a custom filter (begins with "1" or contains "7") and with
//   a top-ten filter (the largest 10 %) over numbers and over words, each
//   followed by showing all again;
// - painting both heading panels with the view at the top, the middle and
//   the end of the sheet (the cost must not grow with the position).

#include <benchmark/benchmark.h>

#include <memory>

#include "KeptSheets.h"
#include "grid/RivaZarov.h"
#include "grid/InnerPanel.h"
#include "grid/VeltColumn.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace grid_panels_bench {

using namespace plat;
using velt::TVeltGrid;

namespace {

constexpr int kRows = 1000000;

struct Sheet {
  TForm* Form = nullptr;
  TVeltGrid* Grid = nullptr;

  Sheet() {
    HeadlessHost::Use();
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 1280, 1024);
    Grid = new TVeltGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 1280, 1024);
    Form->Show();
    HeadlessHost::RunUntilIdle();
    Grid->BeginUpdate();
    Grid->SetGridType(velt::gtExcel);
    Grid->SetRows(kRows);
    Grid->SetCols(4);
    Grid->EndUpdate();
    auto O = Grid->GetOptions();
    O.Include(velt::vgoShowFilter);
    O.Include(velt::vgoSorting);
    Grid->SetOptions(O);
    // Column 0: a number that wanders over the rows; column 1: a word.
    Grid->OnGetText = [](TObject*, int Row, int Col, UnicodeString& Text) {
      unsigned H = static_cast<unsigned>(Row) * 2654435761u;
      Text = Col == 0 ? IntToStr(static_cast<int>(H % 100000)) : u"item" + IntToStr(static_cast<int>(H % 997));
    };
    HeadlessHost::RunUntilIdle();
  }
  ~Sheet() {
    delete Form;
    HeadlessHost::RunUntilIdle();
  }
  void ScrollTo(int Row) {
    Grid->SetPosition(Grid->GetRowsH(Row - 1), SB_VERT);
    SendMessage(Grid->GetHandle(), WM_VSCROLL, 255, 0);
    HeadlessHost::RunUntilIdle();
  }
};

// Made by the first case that asks for it and kept to the end of the run.
std::unique_ptr<Sheet> Kept;
const velt::bench::TKeptSheets FreeKept([] { Kept.reset(); });

Sheet& TheSheet() {
  if (!Kept) Kept = std::make_unique<Sheet>();
  return *Kept;
}

void BM_DoFilterCustom(benchmark::State& State) {
  Sheet& S = TheSheet();
  velt::TVeltColumn* Column = S.Grid->Columns(1);
  for (auto _ : State) {
    Column->SetCustomFilter(velt::fcBeginsWith, u"item1", false, velt::fcContains, u"7", false);
    Column->FilterType = velt::ftCustom;
    S.Grid->DoFilter();
    State.PauseTiming();
    Column->FilterType = velt::ftAll;
    S.Grid->DoFilter();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * kRows);
}
BENCHMARK(BM_DoFilterCustom)->Name("grid_panels/BM_DoFilterCustom")->Unit(benchmark::kMillisecond)->Iterations(3);

// A top-ten filter over column Col, then all rows shown again untimed.
void DoFilterTopTen(benchmark::State& State, int Col) {
  Sheet& S = TheSheet();
  velt::TVeltColumn* Column = S.Grid->Columns(Col);
  for (auto _ : State) {
    Column->SetTop10Filter(true, 10, false);
    Column->FilterType = velt::ftTop10;
    S.Grid->DoFilter();
    State.PauseTiming();
    Column->FilterType = velt::ftAll;
    S.Grid->DoFilter();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * kRows);
}

void BM_DoFilterTopTen(benchmark::State& State) { DoFilterTopTen(State, 0); }
BENCHMARK(BM_DoFilterTopTen)->Name("grid_panels/BM_DoFilterTopTen")->Unit(benchmark::kMillisecond)->Iterations(3);

// The same over the words of column 1: the texts are selected in the
// locale's order.
void BM_DoFilterTopTenText(benchmark::State& State) { DoFilterTopTen(State, 1); }
BENCHMARK(BM_DoFilterTopTenText)->Name("grid_panels/BM_DoFilterTopTenText")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PanelPaint(benchmark::State& State) {
  Sheet& S = TheSheet();
  S.ScrollTo(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    S.Grid->GetTopPanel()->Invalidate();
    S.Grid->GetLeftPanel()->Invalidate();
    HeadlessHost::RunUntilIdle();
  }
}
BENCHMARK(BM_PanelPaint)->Name("grid_panels/BM_PanelPaint")->Arg(0)->Arg(kRows / 2)->Arg(kRows - 60)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace grid_panels_bench
