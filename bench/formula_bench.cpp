// 100,000 formulas: a chain (each cell one more than the cell above), a fan
// (each naming A1) and 10-cell sums, a third each. Measured: a full
// recalculation, a change at the head of the chain, a row inserted above
// all, the top row deleted, every formula cleared in one update block; and
// beside them the same expanded texts computed straight through
// TFatExpression, the floor a recalculation stands on.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "GridBenchForm.h"
#include "foundation/FatExp.h"
#include "platform/system/SysUtils.h"

namespace formula_bench {

namespace {

using plat::IntToStr;
using plat::UnicodeString;

constexpr int Rows = 33334;  // three formula columns: 100,002 formulas

void Fill(velt::TVeltGrid& Grid) {
  Grid.BeginUpdate();
  Grid.Cells(0, 0)->SetText(u"1");
  Grid.Cells(0, 1)->SetText(u"1");
  for (int R = 1; R < Rows + 9; ++R) Grid.Cells(R, 0)->SetText(IntToStr(R % 7));
  for (int R = 1; R < Rows; ++R) Grid.Cells(R, 1)->SetText(u"=B" + IntToStr(R) + u"+1");
  for (int R = 0; R < Rows; ++R) Grid.Cells(R, 2)->SetText(u"=A1*2+" + IntToStr(R));
  for (int R = 0; R < Rows; ++R)
    Grid.Cells(R, 3)->SetText(u"=SUM(A" + IntToStr(R + 1) + u":A" + IntToStr(R + 10) + u")");
  Grid.EndUpdate();
  Grid.RefreshFormula();
}

struct TStage {
  velt::bench::TBenchForm Form{Rows + 10, 4};
  TStage() { Fill(*Form.Grid); }
};

void BM_FullRecalculation(benchmark::State& State) {
  TStage S;
  for (auto _ : State) S.Form.Grid->RefreshFormula();
  State.counters["formulas/s"] =
      benchmark::Counter(static_cast<double>(S.Form.Grid->GetFormulaList()->GetCount()) * State.iterations(),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRecalculation)->Name("formula/BM_FullRecalculation")->Unit(benchmark::kMillisecond);

// The texts the recalculation hands the evaluator, computed alone.
void BM_EvaluatorAlone(benchmark::State& State) {
  std::vector<plat::AnsiString> Texts;
  for (int R = 1; R < Rows; ++R) Texts.push_back(std::to_string(R) + "+1");
  for (int R = 0; R < Rows; ++R) Texts.push_back("1*2+" + std::to_string(R));
  for (int R = 0; R < Rows; ++R) {
    std::string T = "SUM(";
    for (int K = 0; K < 10; ++K) T += std::to_string((R + K) % 7) + (K < 9 ? "," : ")");
    Texts.push_back(T);
  }
  velt::TFatExpression Eval(nullptr);
  for (auto _ : State)
    for (const auto& T : Texts) {
      Eval.SetText(T);
      benchmark::DoNotOptimize(Eval.GetValue());
    }
  State.counters["formulas/s"] =
      benchmark::Counter(static_cast<double>(Texts.size()) * State.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EvaluatorAlone)->Name("formula/BM_EvaluatorAlone")->Unit(benchmark::kMillisecond);

// The chain's head changes: every link once, in order, without recursion.
void BM_ChainHeadChange(benchmark::State& State) {
  TStage S;
  int V = 2;
  for (auto _ : State) S.Form.Grid->Cells(0, 1)->SetText(IntToStr(V++));
}
BENCHMARK(BM_ChainHeadChange)->Name("formula/BM_ChainHeadChange")->Unit(benchmark::kMillisecond);

// A row inserted above all: every reference rewritten and registered again.
void BM_RowInsertedAboveAll(benchmark::State& State) {
  TStage S;
  for (auto _ : State) S.Form.Grid->InsertRow(0, 1, false);
}
BENCHMARK(BM_RowInsertedAboveAll)->Name("formula/BM_RowInsertedAboveAll")->Unit(benchmark::kMillisecond)->Iterations(3);

// The top row deleted: every reference rewritten, the changed formulas and
// their readers evaluated again.
void BM_TopRowDeleted(benchmark::State& State) {
  TStage S;
  for (auto _ : State) S.Form.Grid->DeleteRow(0);
}
BENCHMARK(BM_TopRowDeleted)->Name("formula/BM_TopRowDeleted")->Unit(benchmark::kMillisecond)->Iterations(3);

// Every formula cleared in one update block (as clearing a selection
// does): each leaves the lists once, nothing is evaluated.
void BM_AllFormulasCleared(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    auto* S = new TStage;
    State.ResumeTiming();
    S->Form.Grid->BeginUpdate();
    for (int C = 1; C <= 3; ++C)
      for (int R = (C == 1 ? 1 : 0); R < Rows; ++R) S->Form.Grid->Cells(R, C)->SetText(UnicodeString());
    S->Form.Grid->EndUpdate();
    State.PauseTiming();
    delete S;
    State.ResumeTiming();
  }
}
BENCHMARK(BM_AllFormulasCleared)->Name("formula/BM_AllFormulasCleared")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

}  // namespace formula_bench
