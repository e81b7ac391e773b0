// The object inspector: scrolling by lines and pages to the end and back,
// and moving the selection row by row (by call and by the Down key in the
// editor, as a user does), at 500 and 5,000 rows, each step painted;
// counters give the time and the rows painted per step. As in the
// designer, a row is selected throughout, so every scroll step also moves
// the editor and its buttons. The peer is the platform's list box scrolled
// line by line over as many items in the same run. Filling the four
// catalogues, and N rows inside one update block (linear in N).

#include <benchmark/benchmark.h>

#include <memory>

#include "ScratchSettings.h"
#include "designer/Inspector.h"
#include "designer/PropertyCatalogues.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"

namespace designer_bench {

namespace {

using namespace velt;
using plat::HeadlessHost;

struct Stage {
  Stage() {
    HeadlessHost::Use();
    plat::ResetWindowSystem();
    Form = new plat::TForm(nullptr);
    Form->SetBounds(0, 0, 320, 460);
  }
  ~Stage() {
    delete Form;
    HeadlessHost::RunUntilIdle();
    plat::ResetWindowSystem();
  }
  plat::TForm* Form;
};

TInspector* MakeInspector(plat::TForm* Form, int Rows) {
  auto* I = new TInspector(Form);
  I->SetParent(Form);
  I->SetBounds(0, 0, 300, 400);
  I->BeginUpdate();
  for (int K = 0; K < Rows; ++K)
    I->AddProperty(u"Row" + plat::IntToStr(K), plat::Variant(K), TDataTypes{dtInteger}, nullptr, std::nullopt, nullptr,
                   plat::Variant(0), ssOpen, u"");
  I->SetItemIndex(0);  // the editor stands over the first row, as in the designer
  I->EndUpdate();
  Form->Show();
  HeadlessHost::RunUntilIdle();
  return I;
}

void Report(benchmark::State& State, long long Steps, long long Painted, int InView) {
  State.counters["steps"] = static_cast<double>(Steps);
  State.counters["rows_painted_per_step"] = Steps ? static_cast<double>(Painted) / static_cast<double>(Steps) : 0;
  State.counters["rows_in_view"] = InView;
  State.counters["time_per_step"] =
      benchmark::Counter(static_cast<double>(Steps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_InspectorScrollLines(benchmark::State& State) {
  Stage S;
  TInspector* I = MakeInspector(S.Form, static_cast<int>(State.range(0)));
  const int InView = (I->GetClientHeight() + 15) / 16;
  long long Steps = 0, Painted = 0;
  for (auto _ : State) {
    const long long Before = I->GetRowsPainted();
    Steps = 0;
    while (I->GetScrollPosition() < I->GetScrollRange()) {
      I->ScrollMessage(plat::SB_LINEDOWN, 0);
      HeadlessHost::RunUntilIdle();
      ++Steps;
    }
    while (I->GetScrollPosition() > 0) {
      I->ScrollMessage(plat::SB_LINEUP, 0);
      HeadlessHost::RunUntilIdle();
      ++Steps;
    }
    Painted = I->GetRowsPainted() - Before;
  }
  Report(State, Steps, Painted, InView);
}
BENCHMARK(BM_InspectorScrollLines)->Name("designer/BM_InspectorScrollLines")->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_InspectorScrollPages(benchmark::State& State) {
  Stage S;
  TInspector* I = MakeInspector(S.Form, static_cast<int>(State.range(0)));
  const int InView = (I->GetClientHeight() + 15) / 16;
  long long Steps = 0, Painted = 0;
  for (auto _ : State) {
    const long long Before = I->GetRowsPainted();
    Steps = 0;
    while (I->GetScrollPosition() < I->GetScrollRange()) {
      I->ScrollMessage(plat::SB_PAGEDOWN, 0);
      HeadlessHost::RunUntilIdle();
      ++Steps;
    }
    while (I->GetScrollPosition() > 0) {
      I->ScrollMessage(plat::SB_PAGEUP, 0);
      HeadlessHost::RunUntilIdle();
      ++Steps;
    }
    Painted = I->GetRowsPainted() - Before;
  }
  Report(State, Steps, Painted, InView);
}
BENCHMARK(BM_InspectorScrollPages)->Name("designer/BM_InspectorScrollPages")->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_InspectorSelectRowByRow(benchmark::State& State) {
  Stage S;
  TInspector* I = MakeInspector(S.Form, static_cast<int>(State.range(0)));
  const int InView = (I->GetClientHeight() + 15) / 16;
  const int Rows = std::min(I->GetCount(), 500);  // the same walk at both sizes
  long long Steps = 0, Painted = 0;
  for (auto _ : State) {
    I->SetItemIndex(0);
    HeadlessHost::RunUntilIdle();
    const long long Before = I->GetRowsPainted();
    Steps = 0;
    for (int K = 1; K < Rows; ++K) {
      I->SetItemIndex(K);
      HeadlessHost::RunUntilIdle();
      ++Steps;
    }
    Painted = I->GetRowsPainted() - Before;
  }
  Report(State, Steps, Painted, InView);
}
BENCHMARK(BM_InspectorSelectRowByRow)->Name("designer/BM_InspectorSelectRowByRow")->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The user's way: the Down key in the editor, 499 rows down and back up,
// each key handled and painted.
void BM_InspectorDownKeyRowByRow(benchmark::State& State) {
  Stage S;
  TInspector* I = MakeInspector(S.Form, static_cast<int>(State.range(0)));
  const int InView = (I->GetClientHeight() + 15) / 16;
  const int Rows = std::min(I->GetCount(), 500);
  I->GetEditor()->SetFocus();
  HeadlessHost::RunUntilIdle();
  long long Steps = 0, Painted = 0;
  for (auto _ : State) {
    const long long Before = I->GetRowsPainted();
    Steps = 0;
    for (int K = 1; K < Rows; ++K, ++Steps) {
      HeadlessHost::KeyPress(plat::VK_DOWN);
      HeadlessHost::RunUntilIdle();
    }
    for (int K = 1; K < Rows; ++K, ++Steps) {
      HeadlessHost::KeyPress(plat::VK_UP);
      HeadlessHost::RunUntilIdle();
    }
    Painted = I->GetRowsPainted() - Before;
  }
  if (I->GetItemIndex() != 0) State.SkipWithError("the keys did not reach the inspector's editor");
  Report(State, Steps, Painted, InView);
}
BENCHMARK(BM_InspectorDownKeyRowByRow)->Name("designer/BM_InspectorDownKeyRowByRow")->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The peer: a list box of as many items scrolled line by line to the end
// and back, each step painted.
void BM_PeerListBoxScrollLines(benchmark::State& State) {
  Stage S;
  auto* L = new plat::TListBox(S.Form);
  L->SetParent(S.Form);
  L->SetBounds(0, 0, 300, 400);
  L->SetItemHeight(16);
  L->GetItems()->BeginUpdate();
  for (int K = 0; K < State.range(0); ++K) L->GetItems()->Add(u"Row" + plat::IntToStr(K) + u"    " + plat::IntToStr(K));
  L->GetItems()->EndUpdate();
  S.Form->Show();
  HeadlessHost::RunUntilIdle();
  const int Last = static_cast<int>(State.range(0)) - L->GetClientHeight() / 16;
  long long Steps = 0;
  for (auto _ : State) {
    Steps = 0;
    for (int T = 1; T <= Last; ++T, ++Steps) {
      L->Perform(plat::WM_VSCROLL, plat::SB_LINEDOWN, 0);
      HeadlessHost::RunUntilIdle();
    }
    for (int T = Last - 1; T >= 0; --T, ++Steps) {
      L->Perform(plat::WM_VSCROLL, plat::SB_LINEUP, 0);
      HeadlessHost::RunUntilIdle();
    }
  }
  State.counters["steps"] = static_cast<double>(Steps);
  State.counters["time_per_step"] =
      benchmark::Counter(static_cast<double>(Steps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PeerListBoxScrollLines)->Name("designer/BM_PeerListBoxScrollLines")->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_FillFourCatalogues(benchmark::State& State) {
  Stage S;
  TInspectorLists Lists;
  TPageHandlers Handlers;
  std::unique_ptr<TInspector> Pages[4];
  for (auto& P : Pages) {
    P = std::make_unique<TInspector>(nullptr);
    P->SetParent(S.Form);
  }
  for (auto _ : State) {
    FillCellPage(Pages[0].get(), Handlers, Lists, plat::clWhite);
    FillColumnPage(Pages[1].get(), Handlers, Lists, plat::clWhite);
    FillGridPage(Pages[2].get(), Handlers, Lists);
    FillReportPage(Pages[3].get(), Handlers, Lists);
  }
  State.counters["rows"] = Pages[0]->GetCount() + Pages[1]->GetCount() + Pages[2]->GetCount() + Pages[3]->GetCount();
}
BENCHMARK(BM_FillFourCatalogues)->Name("designer/BM_FillFourCatalogues")->Unit(benchmark::kMicrosecond);

// N rows inside one update block: linear in N.
void BM_FillRowsInUpdate(benchmark::State& State) {
  Stage S;
  TInspector I(nullptr);
  I.SetParent(S.Form);
  for (auto _ : State) {
    I.BeginUpdate();
    I.ClearProperties();
    for (int K = 0; K < State.range(0); ++K)
      I.AddProperty(u"Row" + plat::IntToStr(K), plat::Variant(K), TDataTypes{dtInteger}, nullptr, std::nullopt, nullptr,
                    plat::Variant(0), ssOpen, u"");
    I.EndUpdate();
  }
  State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_FillRowsInUpdate)->Name("designer/BM_FillRowsInUpdate")->Arg(1000)->Arg(4000)->Arg(16000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace designer_bench
