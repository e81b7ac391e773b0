// Print throughput through the whole print road: PrintReport of 100 pages
// (the page list "1-100" of a 100,000-row sheet) to the PDF printer (600
// dots per inch, A4), under the progress dialog and without it, against the
// same 100 pages drawn by DrawPage into a job opened by hand ("direct"): the
// flow's own cost is the difference. Counters: pages_per_s.

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include "KeptSheets.h"
#include "platform/gdi/GdiCairo.h"
#include "PeerCairo.h"
#include "ReportBenchForm.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "grid/CellInfo.h"
#include "grid/RivaZarov.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/printers/Printers.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace print_flow_bench {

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

// The sheets are freed after the last case that prints them, so that
// neither stays in memory (nor keeps its report) under the benchmarks that
// run after this file's in the same program.
std::unique_ptr<Sheet> sheet;
const velt::bench::TKeptSheets KeptSheet([] { sheet.reset(); });

Sheet& TheSheet() {
  if (!sheet) sheet = std::make_unique<Sheet>();
  return *sheet;
}

void FreeSheet(const benchmark::State&) { sheet.reset(); }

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
BENCHMARK(BM_PrintReport)->Name("print_flow/BM_PrintReport")->ArgName("progress")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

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
BENCHMARK(BM_Direct)->Name("print_flow/BM_Direct")->Unit(benchmark::kMillisecond)->Iterations(3)->Teardown(FreeSheet);

constexpr int kJobRows = 100000, kJobCols = 10, kJobColW = 64, kJobRowH = 20;

struct FullSheet : velt::bench::TReportBenchForm {
  std::filesystem::path Folder;

  FullSheet() {
    HeadlessHost::Use();
    ResetWindowSystem();
    Folder = velt::bench::InstallPdfPrinter("job", 42);
    Build([](TVeltGrid& G) {
      G.SetRows(kJobRows);
      G.SetCols(kJobCols);
      for (int c = 0; c < kJobCols; ++c) G.SetColWidth(c, kJobColW);
      G.SetDefaultRowHeight(kJobRowH);
      for (int r = 0; r < kJobRows; ++r)
        for (int c = 0; c < kJobCols; ++c) G.Cells(r, c)->SetText(IntToStr(r * kJobCols + c));
    });
    Print->SetShowProgress(false);
    Print->SetDocumentName(u"job");
  }
  ~FullSheet() {
    Close();
    ResetWindowSystem();
    SetPrintFolder(u"");
    std::filesystem::remove_all(Folder);
  }
};

// The loop: for each page the rows the report put on it, each cell a frame
// of four hairlines and its text through one Pango layout, at the report's
// place on an A4 page of 600 dots per inch.
void CairoLoop(const std::string& File, TVeltPrint* Print, int Pages) {
  const double scale = 600.0 / 96.0, pt = 72.0 / 600.0;
  cairo_surface_t* s = cairo_pdf_surface_create(File.c_str(), 595, 842);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, pt, pt);
  PangoFontDescription* font = pango_font_description_from_string("Arial 9");
  pango_font_description_set_absolute_size(font, 12 * scale * PANGO_SCALE);
  PangoLayout* l = pango_cairo_create_layout(cr);
  pango_layout_set_font_description(l, font);
  const double ox = 15 * 600 / 25.4, oy = 15 * 600 / 25.4;
  const auto& list = Print->GetPageList();
  for (int p = 0; p < Pages; ++p) {
    const int top = list[size_t(p)].Top / kJobRowH, bottom = list[size_t(p)].Bottom / kJobRowH;
    for (int r = top; r < bottom; ++r)
      for (int c = 0; c < kJobCols; ++c) {
        const double x = ox + c * kJobColW * scale, y = oy + (r - top) * kJobRowH * scale;
        const double w = kJobColW * scale, h = kJobRowH * scale;
        cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
        cairo_rectangle(cr, x, y, scale, h);
        cairo_rectangle(cr, x, y, w, scale);
        cairo_rectangle(cr, x + w, y, scale, h);
        cairo_rectangle(cr, x, y + h, w, scale);
        cairo_fill(cr);
        velt::bench::ShowClippedText(cr, l, std::to_string(r * kJobCols + c), x, y, w, h, 2 * scale, 3 * scale);
      }
    cairo_show_page(cr);
  }
  g_object_unref(l);
  pango_font_description_free(font);
  cairo_destroy(cr);
  cairo_surface_finish(s);
  cairo_surface_destroy(s);
}

std::unique_ptr<FullSheet> fullSheet;
const velt::bench::TKeptSheets KeptFullSheet([] { fullSheet.reset(); });

void FreeFullSheet(const benchmark::State& state) {
  if (state.range(0) == 1000) fullSheet.reset();
}

void BM_JobAgainstCairoLoop(benchmark::State& state) {
  if (!fullSheet) fullSheet = std::make_unique<FullSheet>();
  FullSheet& s = *fullSheet;
  const int pages = int(state.range(0));
  s.Print->SetPageNumbers(u"1-" + IntToStr(pages));
  s.Print->Init();
  if (s.Print->GetPageCount() < pages || s.Print->GetHorzPages() != 1) state.SkipWithError("the sheet is too short");
  const std::string loopFile = (s.Folder / "loop.pdf").string();
  // Wall time, and the process's processor time, which a loaded machine
  // leaves alone.
  double ours = 0, loop = 0, oursCpu = 0, loopCpu = 0;
  auto cpu = [] {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
  };
  auto measure = [&](const std::function<void()>& F, double& Wall, double& Cpu) {
    const auto start = std::chrono::steady_clock::now();
    const double c0 = cpu();
    F();
    Cpu += cpu() - c0;
    Wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    measure([&] { s.Print->PrintReport(); }, ours, oursCpu);
    measure([&] { CairoLoop(loopFile, s.Print, pages); }, loop, loopCpu);
  }
  const double n = double(state.iterations());
  state.counters["ours_ms"] = ours / n * 1000;
  state.counters["loop_ms"] = loop / n * 1000;
  state.counters["ratio"] = ours / loop;
  state.counters["ours_cpu_ms"] = oursCpu / n * 1000;
  state.counters["loop_cpu_ms"] = loopCpu / n * 1000;
  state.counters["cpu_ratio"] = oursCpu / loopCpu;
}
BENCHMARK(BM_JobAgainstCairoLoop)->Name("print_flow/BM_JobAgainstCairoLoop")->Arg(100)->Arg(1000)->Teardown(FreeFullSheet)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

}  // namespace print_flow_bench
