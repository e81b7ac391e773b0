// Print throughput through the whole print road: PrintReport of 100 pages
// (the page list "1-100" of a 100,000-row sheet) to the PDF printer (600
// dots per inch, A4), under the progress dialog and without it, against the
// same 100 pages drawn by DrawPage into a job opened by hand ("direct"): the
// flow's own cost is the difference. Counters: pages_per_s.

#include <benchmark/benchmark.h>

#include "ReportBenchForm.h"

#include <filesystem>
#include <unistd.h>

#include "grid/CellInfo.h"
#include "grid/RivaZarov.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/printers/Printers.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"
#include "print/VeltPrint.h"

using namespace plat;
using velt::TVeltGrid;
using velt::TVeltPrint;

namespace {

constexpr int kRows = 100000, kCols = 12, kPages = 100;

struct Sheet : velt::bench::TReportBenchForm {
  std::filesystem::path Folder;

  Sheet() {
    HeadlessHost::Use();
    ResetWindowSystem();
    Folder = velt::bench::InstallPdfPrinter("flow", 50);
    Build([](TVeltGrid& G) {
      G.SetRows(kRows);
      G.SetCols(kCols);
      for (int c = 0; c < kCols; ++c) G.SetColWidth(c, 56);
      G.SetDefaultRowHeight(22);
      for (int r = 0; r < kRows; r += 3) G.Cells(r, r % kCols)->SetText(IntToStr(r));
    });
    Print->GetPageHeader()->SetRightText(u"[PAGE#] / [TOTALPAGES]");
    Print->SetPageNumbers(u"1-" + IntToStr(kPages));
    Print->SetDocumentName(u"flow");
  }
  ~Sheet() {
    Close();
    ResetWindowSystem();
    SetPrintFolder(u"");
    std::filesystem::remove_all(Folder);
  }
};

Sheet& TheSheet() {
  static Sheet s;
  return s;
}

void Rates(benchmark::State& state) {
  state.counters["pages_per_s"] = benchmark::Counter(double(kPages) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_PrintReport(benchmark::State& state) {
  Sheet& s = TheSheet();
  s.Print->SetShowProgress(state.range(0) == 1);
  for (auto _ : state) {
    s.Print->PrintReport();
    HeadlessHost::RunUntilIdle();  // the dialog frees itself
  }
  if (Printer()->GetPageNumber() != 0 || s.Print->GetPageCount() < kPages) state.SkipWithError("not printed");
  state.counters["report_pages"] = s.Print->GetPageCount();
  Rates(state);
}
BENCHMARK(BM_PrintReport)->ArgName("progress")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same pages drawn into a job opened by hand.
void BM_Direct(benchmark::State& state) {
  Sheet& s = TheSheet();
  for (auto _ : state) {
    TPrinter* p = Printer();
    p->SetTitle(u"direct");
    p->BeginDoc();
    s.Print->Printing = true;
    for (int i = 1; i <= kPages; ++i) s.Print->PrintPage(i, i > 1);
    s.Print->Printing = false;
    p->EndDoc();
  }
  Rates(state);
}
BENCHMARK(BM_Direct)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
