// Stored results and sheet indexes of workbook exports.
//
// StaleResults: a workbook read from a file whose sheet "Sum" holds N
// formulas on sheet "Target", saved again with Target changed, so that
// every one of the N stored results is dropped (and, beside it, N formulas
// that reach nothing changed, whose results stay); against it, the same
// sheet of N formulas written once into a new workbook. Whole path: read,
// edit, save to a file.
//
// SheetIndex: a grid of one cell exported into a new workbook at sheet
// index 999 (the last one the reader takes back: a thousand sheets made)
// and 1,000 (refused before anything is made).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "GridBenchForm.h"
#include "grid/CellInfo.h"
#include "platform/spreadsheet/XlsxFile.h"
#include "platform/system/SysUtils.h"

namespace {

std::string File(const std::string& Name) { return "/tmp/velt_xlsx_results_bench_" + Name + ".xlsx"; }

// Sum!A(i) = Target!A(i % 100 + 1) * 2 (Reach) or = B(i) * 2 (its own
// column: no reach); Target!A1:A100 numbers.
std::unique_ptr<plat::TXlsWorkbook> Book(int Formulas, bool Reach) {
  auto book = std::make_unique<plat::TXlsWorkbook>(0);
  auto sum = std::make_shared<plat::TXlsSheet>(u"Sum");
  auto target = std::make_shared<plat::TXlsSheet>(u"Target");
  for (int r = 0; r < 100; ++r) target->At(r, 0).Value = plat::Variant(double(r + 1));
  for (int i = 0; i < Formulas; ++i) {
    sum->At(i, 1).Value = plat::Variant(double(i));
    sum->At(i, 0).Formula = Reach ? u"Target!A" + plat::IntToStr(i % 100 + 1) + u"*2" : u"B" + plat::IntToStr(i + 1) + u"*2";
  }
  book->Sheets = {sum, target};
  return book;
}

void BM_DropStaleResults(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0));
  const bool reach = State.range(1) != 0;
  const std::string from = File("stale_from"), to = File("stale_to");
  plat::SaveXlsx(*Book(n, reach), plat::Utf8ToUnicode(from));
  for (auto _ : State) {
    auto book = plat::LoadXlsx(plat::Utf8ToUnicode(from));
    book->Sheets[1]->At(0, 0).Value = plat::Variant(1000.0);
    plat::SaveXlsx(*book, plat::Utf8ToUnicode(to));
  }
  State.SetItemsProcessed(State.iterations() * n);
  std::remove(from.c_str());
  std::remove(to.c_str());
}
BENCHMARK(BM_DropStaleResults)
    ->ArgNames({"formulas", "reach"})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The peer: the sheet of N formulas written once, into a new workbook.
void BM_WriteSheetOnce(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0));
  auto book = Book(n, true);
  const std::string to = File("once");
  for (auto _ : State) plat::SaveXlsx(*book, plat::Utf8ToUnicode(to));
  State.SetItemsProcessed(State.iterations() * n);
  std::remove(to.c_str());
}
BENCHMARK(BM_WriteSheetOnce)->ArgName("formulas")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportIntoSheetIndex(benchmark::State& State) {
  static velt::bench::TBenchForm form(1, 1);
  form.Grid->Cells(0, 0)->SetText(u"7");
  const int index = static_cast<int>(State.range(0));
  const std::string to = File("index");
  bool answered = false;
  for (auto _ : State) {
    std::remove(to.c_str());
    answered = form.Grid->ExportToExcel(plat::Utf8ToUnicode(to), u"", nullptr, false, nullptr, false, index, u"");
  }
  if (answered != (index < 1000)) State.SkipWithError("the export answered otherwise than expected");
  State.counters["answered"] = answered ? 1 : 0;
  std::remove(to.c_str());
}
BENCHMARK(BM_ExportIntoSheetIndex)->ArgName("index")->Arg(999)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
