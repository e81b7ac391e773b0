// The Cell Designer's round trip: DesignCells opened and confirmed with OK
// on grids of 25,000, 50,000 and 100,000 rows x 20 columns with cells in
// every other row (the copy in and the write back, each through an
// uncompressed document in a temporary file). The peer, in the same run,
// saves the same grid's document uncompressed and loads it into another
// grid twice, which is the work of the round trip without the window.
// Also: a Cell-page edit over a block of N rows x 10 columns (one update
// block), and one move of the current cell with both pages reloaded.

#include <benchmark/benchmark.h>

#include <memory>

#include "ScratchSettings.h"
#include "DesignerPeer.h"
#include "designer/DesignGrid.h"
#include "designer/DesignPages.h"
#include "designer/InspForm.h"
#include "grid/VeltGrid.h"
#include "platform/classes/Streams.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/hosts/ScriptedSession.h"
#include "platform/windows/Forms.h"
#include "print/VeltPrint.h"

namespace designer_roundtrip_bench {

namespace {

using namespace velt;
using plat::HeadlessHost;

struct Stage {
  explicit Stage(int Rows, int Cols = 20) {
    HeadlessHost::Use();
    plat::ResetWindowSystem();
    Form = new plat::TForm(nullptr);
    Form->SetBounds(0, 0, 640, 480);
    Grid = new TVeltGrid(Form);
    Grid->SetParent(Form);
    Grid->SetRows(Rows);
    Grid->SetCols(Cols);
    Grid->BeginUpdate();
    for (int R = 0; R < Rows; R += 2)
      for (int C = 0; C < Cols; ++C) Grid->Cells(R, C)->SetText(plat::IntToStr(R * Cols + C));
    Grid->EndUpdate();
    Form->Show();
    HeadlessHost::RunUntilIdle();
  }
  ~Stage() {
    delete Form;
    HeadlessHost::RunUntilIdle();
    plat::ResetWindowSystem();
  }
  plat::TForm* Form;
  TVeltGrid* Grid;
};

void BM_DesignCellsOpenAndOk(benchmark::State& State) {
  Stage S(int(State.range(0)));
  DesignGridInitialize();
  for (auto _ : State) {
    plat::TScriptedSession Session;
    Session.Answer([](plat::TCustomForm* F) {
      auto* D = dynamic_cast<TfrmDesign*>(F);
      if (!D && F) D = dynamic_cast<TfrmDesign*>(F->GetOwner());
      if (D) D->btnOKClick(nullptr);
    });
    benchmark::DoNotOptimize(S.Grid->DesignCells(true, u""));
  }
  DesignGridFinalize();
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_DesignCellsOpenAndOk)->Name("designer_roundtrip/BM_DesignCellsOpenAndOk")->Arg(1000)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The peer: the same document saved and loaded directly, twice.
void BM_PeerSaveLoadTwice(benchmark::State& State) {
  Stage S(int(State.range(0)));
  auto* Other = new TVeltGrid(S.Form);
  Other->SetParent(S.Form);
  for (auto _ : State) {
    SaveAndLoadTwice(S.Grid, Other);
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_PeerSaveLoadTwice)->Name("designer_roundtrip/BM_PeerSaveLoadTwice")->Arg(1000)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

struct PageStage : Stage {
  explicit PageStage(int Rows, int Cols) : Stage(Rows, Cols) {
    Print = new TVeltPrint(Form);
    Print->SetVeltGrid(Grid);
    Insp = new TfrmInspForm(Form, nullptr);
    Ctx.Grid = Grid;
    Ctx.Print = Print;
    Ctx.CellInspector = Insp->GetCellInspector();
    Ctx.ColumnInspector = Insp->GetColumnInspector();
    Ctx.GridInspector = Insp->GetGridInspector();
    Ctx.ReportInspector = Insp->GetReportInspector();
    Ctx.Lists = &Lists;
    Pages = std::make_unique<TDesignPages>(Ctx);
    Pages->FillPages();
  }
  ~PageStage() { Pages.reset(); }
  TVeltPrint* Print;
  TfrmInspForm* Insp;
  TInspectorLists Lists;
  TDesignContext Ctx;
  std::unique_ptr<TDesignPages> Pages;
};

// A BackColor edit over rows 0..N-1 x 10 columns.
void BM_CellPageBlockEdit(benchmark::State& State) {
  const int Rows = int(State.range(0));
  PageStage S(Rows, 10);
  TVeltGridOptions Options = S.Grid->GetOptions();
  Options.Include(vgoMultiSelect);
  S.Grid->SetOptions(Options);
  S.Grid->SetRow(0);
  S.Grid->SetCol(0);
  S.Grid->SelectCells(0, 0, Rows - 1, 9);
  TInspector* I = S.Ctx.CellInspector;
  int K = 0;
  while (K < I->GetCount() && I->GetItems()->Get(K) != u"BackColor") ++K;
  int Colour = 0;
  for (auto _ : State) {
    I->SetPropValue(K, plat::Variant(++Colour & 0xFFFFFF));
    S.Pages->Cell.OnModify(K);
  }
  State.SetItemsProcessed(State.iterations() * Rows * 10);
}
BENCHMARK(BM_CellPageBlockEdit)->Name("designer_roundtrip/BM_CellPageBlockEdit")->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One move of the current cell: the Cell and Column pages reloaded.
void BM_MoveCurrentCell(benchmark::State& State) {
  PageStage S(1000, 20);
  int Step = 0;
  for (auto _ : State) {
    const int Row = (++Step) % 1000, Col = Step % 20;
    S.Grid->SetRow(Row);
    S.Grid->SetCol(Col);
    S.Pages->AfterSelectCell(Row, Col);
  }
}
BENCHMARK(BM_MoveCurrentCell)->Name("designer_roundtrip/BM_MoveCurrentCell")->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace designer_roundtrip_bench
