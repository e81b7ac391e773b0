// Pagination of large reports on the PDF printer (600 dots per inch, A4).
//
// Sheet: 100,000 rows x 50 columns with two title rows and one footer row,
// one or two page columns, print zoom 100 or 150 %: the whole cut per
// iteration ("pages", "pages_per_s", "us_per_page"). Then the cells of each
// page window for the first and the last thousand pages ("us_per_page"
// should be the same for both).
// Records: a 10,000-record report of 30 rows per record: the page count, then
// laying out the record of each of the first and the last thousand pages.

#include <benchmark/benchmark.h>

#include <chrono>

#include "ReportBenchForm.h"
#include "grid/RivaZarov.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/printers/Printers.h"
#include "platform/windows/Forms.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace print_bench {

using namespace plat;
using velt::TVeltGrid;
using velt::TVeltPrint;

namespace {

struct Report : velt::bench::TReportBenchForm {
  Report(int Rows, int Cols) {
    HeadlessHost::Use();
    ResetWindowSystem();
    ReloadPrinterDevices("127.0.0.1:1");
    Build([&](TVeltGrid& G) {
      G.SetRows(Rows);
      G.SetCols(Cols);
    });
  }
  ~Report() {
    Close();
    ResetWindowSystem();
  }
};

Report& Sheet() {
  static Report r(100000, 50);
  return r;
}

void SetUpSheet(Report& R, int Zoom, int PageColumns) {
  R.Print->SetTitleRows(2);
  R.Print->SetFooterRows(1);
  R.Print->SetPageColumns(PageColumns);
  R.Print->SetPrintZoom(Zoom);
}

void BM_PaginateSheet(benchmark::State& State) {
  Report& r = Sheet();
  SetUpSheet(r, int(State.range(0)), int(State.range(1)));
  int pages = 0;
  double seconds = 0;
  for (auto _ : State) {
    r.Print->Init();
    auto t0 = std::chrono::steady_clock::now();
    pages = r.Print->GetPageCount();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(pages);
  }
  const double cut = double(r.Print->GetPageList().size());
  State.counters["pages"] = pages;
  State.counters["pages_per_s"] = cut * double(State.iterations()) / seconds;
  State.counters["us_per_page"] = seconds * 1e6 / (cut * double(State.iterations()));
}
BENCHMARK(BM_PaginateSheet)->Name("print/BM_PaginateSheet")->ArgsProduct({{100, 150}, {1, 2}})->Unit(benchmark::kMillisecond);

// The cells of the page windows of the first (0) or last (1) thousand pages.
void BM_SheetPageCells(benchmark::State& State) {
  Report& r = Sheet();
  SetUpSheet(r, 100, 1);
  r.Print->GetPageCount();
  const auto& pages = r.Print->GetPageList();
  const size_t n = std::min<size_t>(1000, pages.size());
  const size_t from = State.range(0) == 0 ? 0 : pages.size() - n;
  for (auto _ : State)
    for (size_t i = from; i < from + n; ++i) {
      const TRect& p = pages[i];
      benchmark::DoNotOptimize(r.Print->CalPrintViewRegion(p.Width(), p.Height(), p.Left, p.Top));
    }
  State.counters["us_per_page"] =
      benchmark::Counter(double(n) * double(State.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SheetPageCells)->Name("print/BM_SheetPageCells")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

Report& Records() {
  static Report r(30, 8);
  static bool once = [] {
    r.Print->OnGetRecordCount = [](TObject*, int& Count) { Count = 10000; };
    r.Print->OnPrintRecord = [](TObject*, int Record) {
      r.Grid->Cells(0, 0)->SetText(u"Record " + IntToStr(Record));
    };
    return true;
  }();
  (void)once;
  return r;
}

void BM_RecordReportPageCount(benchmark::State& State) {
  Report& r = Records();
  int pages = 0;
  double seconds = 0;
  for (auto _ : State) {
    r.Print->Init();
    auto t0 = std::chrono::steady_clock::now();
    pages = r.Print->GetPageCount();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  State.counters["pages"] = pages;
  State.counters["pages_per_s"] = double(pages) * double(State.iterations()) / seconds;
  State.counters["us_per_page"] = seconds * 1e6 / (double(pages) * double(State.iterations()));
}
BENCHMARK(BM_RecordReportPageCount)->Name("print/BM_RecordReportPageCount")->Unit(benchmark::kMillisecond);

// Laying out the record of each of the first (0) or last (1) thousand pages.
void BM_RecordReportInitRecord(benchmark::State& State) {
  Report& r = Records();
  const int count = r.Print->GetPageCount();
  const int n = std::min(1000, count);
  const int from = State.range(0) == 0 ? 1 : count - n + 1;
  for (auto _ : State)
    for (int p = from; p < from + n; ++p) {
      int page = p, pages = 0;
      r.Print->InitRecord(page, pages);
      benchmark::DoNotOptimize(page);
    }
  State.counters["us_per_page"] =
      benchmark::Counter(double(n) * double(State.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecordReportInitRecord)->Name("print/BM_RecordReportInitRecord")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace print_bench
