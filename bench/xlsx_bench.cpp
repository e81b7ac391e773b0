// A grid of 100,000 styled cells (texts, numbers with formats, fills,
// alignments, bold fonts, merges) exported to an .xlsx workbook through the
// spreadsheet application's automation members, beside the same cells and
// formats written straight with libxlsxwriter; then that workbook imported
// back into a grid, in cells per second; a million plain cells exported
// beside libxlsxwriter writing them. Workbooks of 100,000 and 1,000,000
// cells imported into a grid beside the reader alone reading them: time,
// and the peak memory each adds, measured in a fresh process that this
// program starts anew (exec'd, not forked from the grown benchmark) for each
// size alone.

#include <benchmark/benchmark.h>

#include <xlsxwriter.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "GridBenchForm.h"
#include "grid/CellInfo.h"
#include "grid/SpreadsheetExchange.h"
#include "platform/spreadsheet/Automation.h"
#include "platform/spreadsheet/XlsxFile.h"
#include "platform/system/SysUtils.h"

namespace {

constexpr int Rows = 5000, Cols = 20;

bool Bold(int R) { return R % 3 == 0; }
bool Filled(int C) { return C % 5 == 0; }
bool Right(int C) { return C % 7 == 0; }
bool Numeric(int C) { return C % 2 == 1; }

velt::bench::TBenchForm& Form() {
  static std::unique_ptr<velt::bench::TBenchForm> F;
  if (F) return *F;
  F = std::make_unique<velt::bench::TBenchForm>(Rows, Cols);
  velt::TVeltGrid* G = F->Grid;
  G->BeginUpdate();
  plat::TFontStyles bold;
  bold.Include(plat::fsBold);
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Cols; ++C) {
      velt::TCellInfo* Cell = G->Cells(R, C);
      if (Numeric(C)) {
        Cell->SetValueType(velt::vtFloat);
        Cell->SetDigits(2);
        Cell->SetText(plat::FloatToStr(R * 1.25 + C));
      } else {
        Cell->SetText(u"item " + plat::IntToStr(R) + u"-" + plat::IntToStr(C));
      }
      if (Filled(C)) Cell->SetBackColor(plat::clYellow);
      if (Right(C)) Cell->SetHorAlignment(plat::taRightJustify);
      if (Bold(R)) Cell->GetFont()->SetStyle(bold);
    }
  G->EndUpdate();
  return *F;
}

std::string File(const char* Name) { return "/tmp/velt_xlsx_bench_" + std::string(Name) + ".xlsx"; }

void BM_ExportGrid(benchmark::State& State) {
  velt::TVeltGrid* G = Form().Grid;
  for (auto _ : State) {
    std::remove(File("grid").c_str());
    if (!G->ExportToExcel(plat::Utf8ToUnicode(File("grid")), nullptr)) State.SkipWithError("export failed");
  }
  State.SetItemsProcessed(State.iterations() * Rows * Cols);
}
BENCHMARK(BM_ExportGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same cells and formats written straight: one format per distinct
// style, made once, as a program using the library would.
void BM_LibxlsxwriterDirect(benchmark::State& State) {
  for (auto _ : State) {
    lxw_workbook* wb = workbook_new(File("direct").c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    std::map<int, lxw_format*> formats;
    auto format = [&](int R, int C) {
      int key = (Bold(R) ? 1 : 0) | (Filled(C) ? 2 : 0) | (Right(C) ? 4 : 0) | (Numeric(C) ? 8 : 0);
      auto& f = formats[key];
      if (f) return f;
      f = workbook_add_format(wb);
      format_set_font_name(f, "Tahoma");
      format_set_font_size(f, 8);
      format_set_num_format(f, Numeric(C) ? "0.00_ " : "@");
      if (Bold(R)) format_set_bold(f);
      if (Filled(C)) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, 0xFFFF00);
      }
      format_set_align(f, Right(C) ? LXW_ALIGN_RIGHT : LXW_ALIGN_LEFT);
      format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
      return f;
    };
    for (int C = 0; C < Cols; ++C) worksheet_set_column(ws, C, C, 7.86, nullptr);
    char buf[64];
    for (int R = 0; R < Rows; ++R) {
      worksheet_set_row(ws, R, 14, nullptr);
      for (int C = 0; C < Cols; ++C) {
        if (Numeric(C)) {
          worksheet_write_number(ws, R, C, R * 1.25 + C, format(R, C));
        } else {
          std::snprintf(buf, sizeof buf, "item %d-%d", R, C);
          worksheet_write_string(ws, R, C, buf, format(R, C));
        }
      }
    }
    workbook_close(wb);
  }
  State.SetItemsProcessed(State.iterations() * Rows * Cols);
}
BENCHMARK(BM_LibxlsxwriterDirect)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- A million plain cells -------------------------------------------------------------

// 50,000 rows of 20 cells with texts and numbers and no style of their own:
// the export still sets every member of a cell's look, as for styled ones.
constexpr int PlainRows = 50000;

velt::bench::TBenchForm& PlainForm() {
  static std::unique_ptr<velt::bench::TBenchForm> F;
  if (F) return *F;
  F = std::make_unique<velt::bench::TBenchForm>(PlainRows, Cols);
  velt::TVeltGrid* G = F->Grid;
  G->BeginUpdate();
  for (int R = 0; R < PlainRows; ++R)
    for (int C = 0; C < Cols; ++C)
      G->Cells(R, C)->SetText(Numeric(C) ? plat::FloatToStr(R * 1.25 + C)
                                         : u"item " + plat::IntToStr(R) + u"-" + plat::IntToStr(C));
  G->EndUpdate();
  return *F;
}

void BM_ExportGridPlain(benchmark::State& State) {
  velt::TVeltGrid* G = PlainForm().Grid;
  for (auto _ : State) {
    std::remove(File("plain").c_str());
    if (!G->ExportToExcel(plat::Utf8ToUnicode(File("plain")), nullptr)) State.SkipWithError("export failed");
  }
  State.SetItemsProcessed(State.iterations() * PlainRows * Cols);
}
BENCHMARK(BM_ExportGridPlain)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The same cells written straight: the grid's font and alignment in one
// format for texts and one for numbers, the column widths and row heights.
void BM_LibxlsxwriterPlain(benchmark::State& State) {
  for (auto _ : State) {
    lxw_workbook* wb = workbook_new(File("direct_plain").c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* formats[2];
    for (int n = 0; n < 2; ++n) {
      lxw_format* f = formats[n] = workbook_add_format(wb);
      format_set_font_name(f, "Tahoma");
      format_set_font_size(f, 8);
      format_set_num_format(f, n ? "General" : "@");
      format_set_align(f, LXW_ALIGN_LEFT);
      format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    }
    for (int C = 0; C < Cols; ++C) worksheet_set_column(ws, C, C, 7.86, nullptr);
    char buf[64];
    for (int R = 0; R < PlainRows; ++R) {
      worksheet_set_row(ws, R, 14, nullptr);
      for (int C = 0; C < Cols; ++C) {
        if (Numeric(C)) {
          worksheet_write_number(ws, R, C, R * 1.25 + C, formats[1]);
        } else {
          std::snprintf(buf, sizeof buf, "item %d-%d", R, C);
          worksheet_write_string(ws, R, C, buf, formats[0]);
        }
      }
    }
    workbook_close(wb);
  }
  State.SetItemsProcessed(State.iterations() * PlainRows * Cols);
}
BENCHMARK(BM_LibxlsxwriterPlain)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// One late-bound call of each kind the export makes most: a style
// member set on a cell, a font reached and set, a cell reached.
void BM_LateBoundCalls(benchmark::State& State) {
  plat::OleVariant App = plat::CreateOleObject(u"Excel.Application");
  plat::OleVariant Sheet = App.Get(u"WorkBooks").Get(u"Add").Get(u"Sheets", {1});
  plat::OleVariant Cell = Sheet.Get(u"Cells", {1, 1});
  int I = 0;
  for (auto _ : State) {
    switch (State.range(0)) {
      case 0: Cell.Set(u"HorizontalAlignment", -4131); break;
      case 1: Cell.Get(u"Font").Set(u"Bold", true); break;
      default: benchmark::DoNotOptimize(Sheet.Get(u"Cells", {I % Rows + 1, I / Rows % Cols + 1})); break;
    }
    ++I;
  }
  App.Call(u"Quit");
}
BENCHMARK(BM_LateBoundCalls)->ArgName("kind")->DenseRange(0, 2)->Iterations(200000);

// The workbook model's own save of the exported workbook: what the export
// costs beyond its automation calls.
void BM_SaveWorkbookModel(benchmark::State& State) {
  velt::TVeltGrid* G = Form().Grid;
  std::remove(File("grid").c_str());
  if (!G->ExportToExcel(plat::Utf8ToUnicode(File("grid")), nullptr)) State.SkipWithError("export failed");
  auto Book = plat::LoadXlsx(plat::Utf8ToUnicode(File("grid")));
  // The whole model written, not the file it came from copied back.
  Book->Origin.reset();
  for (auto _ : State) plat::SaveXlsx(*Book, plat::Utf8ToUnicode(File("model")));
  State.SetItemsProcessed(State.iterations() * Rows * Cols);
}
BENCHMARK(BM_SaveWorkbookModel)->Unit(benchmark::kMillisecond)->Iterations(3);

// The model's save of a workbook it read after one cell changed: the
// other parts are copied, the sheet is rewritten.
void BM_SaveWorkbookReadAndEdited(benchmark::State& State) {
  velt::TVeltGrid* G = Form().Grid;
  std::remove(File("grid").c_str());
  if (!G->ExportToExcel(plat::Utf8ToUnicode(File("grid")), nullptr)) State.SkipWithError("export failed");
  auto Book = plat::LoadXlsx(plat::Utf8ToUnicode(File("grid")));
  int I = 0;
  for (auto _ : State) {
    Book->Sheets[0]->At(0, 0).Value = plat::Variant(++I);
    plat::SaveXlsx(*Book, plat::Utf8ToUnicode(File("model")));
  }
  State.SetItemsProcessed(State.iterations() * Rows * Cols);
}
BENCHMARK(BM_SaveWorkbookReadAndEdited)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportGrid(benchmark::State& State) {
  velt::TVeltGrid* G = Form().Grid;
  std::remove(File("grid").c_str());
  if (!G->ExportToExcel(plat::Utf8ToUnicode(File("grid")), nullptr)) State.SkipWithError("export failed");
  static velt::bench::TBenchForm Target;
  for (auto _ : State)
    if (!Target.Grid->ImportFromExcel(plat::Utf8ToUnicode(File("grid")), nullptr)) State.SkipWithError("import failed");
  State.SetItemsProcessed(State.iterations() * Rows * Cols);
}
BENCHMARK(BM_ImportGrid)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- Import against the reader alone -------------------------------------------------

// A workbook of Cells cells in 20 columns, written straight: texts and
// numbers, a few formats.
std::string LargeWorkbook(long long Cells) {
  std::string path = "/tmp/velt_xlsx_bench_large_" + std::to_string(Cells) + ".xlsx";
  if (std::ifstream(path).good()) return path;
  lxw_workbook* wb = workbook_new(path.c_str());
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  lxw_format* bold = workbook_add_format(wb);
  format_set_bold(bold);
  lxw_format* money = workbook_add_format(wb);
  format_set_num_format(money, "#,##0.00");
  char buf[64];
  const int cols = 20;
  for (long long k = 0; k < Cells; ++k) {
    auto r = static_cast<lxw_row_t>(k / cols);
    auto c = static_cast<lxw_col_t>(k % cols);
    if (c % 2) {
      worksheet_write_number(ws, r, c, static_cast<double>(k) * 1.25, c % 4 == 1 ? money : nullptr);
    } else {
      std::snprintf(buf, sizeof buf, "item %lld", k);
      worksheet_write_string(ws, r, c, buf, r % 3 == 0 ? bold : nullptr);
    }
  }
  workbook_close(wb);
  return path;
}

long ProcStatusKB(const char* Field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(Field, 0) == 0) return std::atol(line.c_str() + std::strlen(Field));
  return 0;
}

// What one step costs in a fresh process: this program run anew with
// "--step KIND CELLS [BUDGET]" does the one step and prints its CPU time
// and its highest resident size less its size just before the step.
struct TStepCost {
  double CpuMs = -1, PeakMB = -1;
  bool Ok = false;
};

TStepCost StepInFreshProcess(const char* Kind, long long Cells, long long Budget = 0) {
  std::fflush(nullptr);
  const std::string cmd = "/proc/" + std::to_string(getpid()) + "/exe --step " + Kind + " " + std::to_string(Cells) +
                          " " + std::to_string(Budget);
  FILE* pipe = popen(cmd.c_str(), "r");
  TStepCost cost;
  if (!pipe) return cost;
  char line[256];
  int ok = 0;
  while (std::fgets(line, sizeof line, pipe))
    if (std::sscanf(line, "cpu_ms=%lf peak_MB=%lf ok=%d", &cost.CpuMs, &cost.PeakMB, &ok) == 3) break;
  cost.Ok = ok != 0;
  pclose(pipe);
  return cost;
}

// The cheaper of a few fresh runs of a step: the machine is shared.
TStepCost BestOf(int Runs, const char* Kind, long long Cells, long long Budget = 0) {
  TStepCost best;
  for (int i = 0; i < Runs; ++i) {
    TStepCost c = StepInFreshProcess(Kind, Cells, Budget);
    if (best.CpuMs < 0 || (c.CpuMs >= 0 && c.CpuMs < best.CpuMs)) best.CpuMs = c.CpuMs, best.Ok = c.Ok;
    if (best.PeakMB < 0 || (c.PeakMB >= 0 && c.PeakMB < best.PeakMB)) best.PeakMB = c.PeakMB;
  }
  return best;
}

double CpuMsNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The step of a fresh process: read the workbook alone, or import it into
// a grid made before the start is taken (with Budget: that cell budget).
int RunStep(const char* Kind, long long Cells, long long Budget) {
  const std::string path = LargeWorkbook(Cells);
  const bool import = std::strcmp(Kind, "import") == 0;
  std::unique_ptr<velt::bench::TBenchForm> form;
  if (import) form = std::make_unique<velt::bench::TBenchForm>();
  if (Budget > 0) velt::SpreadsheetImportCellBudget() = Budget;
  const long start = ProcStatusKB("VmRSS:");
  const double cpu = CpuMsNow();
  bool ok = true;
  if (std::strcmp(Kind, "grid") == 0) {
    // The same cells made through the grid's own members: what the grid
    // holds for them, whatever reads them.
    form = std::make_unique<velt::bench::TBenchForm>(static_cast<int>(Cells / 20), 20);
    velt::TVeltGrid* G = form->Grid;
    G->BeginUpdate();
    for (long long k = 0; k < Cells; ++k) {
      const int r = static_cast<int>(k / 20), c = static_cast<int>(k % 20);
      G->Cells(r, c)->SetText(c % 2 ? plat::FloatToStr(static_cast<double>(k) * 1.25)
                                    : u"item " + plat::IntToStr(static_cast<int>(k)));
    }
    G->EndUpdate();
  } else if (import) {
    ok = form->Grid->ImportFromExcel(plat::Utf8ToUnicode(path), nullptr);
  } else {
    try {
      plat::LoadXlsx(plat::Utf8ToUnicode(path));
    } catch (const std::exception&) {
      ok = false;
    }
  }
  const double spent = CpuMsNow() - cpu;
  const long peak = ProcStatusKB("VmHWM:");
  // What stays once the step is done (the grid, or nothing), beside the peak.
  const long after = ProcStatusKB("VmRSS:");
  std::printf("cpu_ms=%f peak_MB=%f ok=%d after_MB=%f heap_MB=%f\n", spent, (peak - start) / 1024.0, ok ? 1 : 0,
              (after - start) / 1024.0, static_cast<double>(mallinfo2().uordblks) / (1 << 20));
  return 0;
}

double PeakAddedMB(const char* Kind, long long Cells) { return StepInFreshProcess(Kind, Cells).PeakMB; }

void BM_ReadWorkbookAlone(benchmark::State& State) {
  std::string path = LargeWorkbook(State.range(0));
  for (auto _ : State) benchmark::DoNotOptimize(plat::LoadXlsx(plat::Utf8ToUnicode(path)));
  State.counters["peak_MB"] = PeakAddedMB("read", State.range(0));
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_ReadWorkbookAlone)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportWorkbook(benchmark::State& State) {
  std::string path = LargeWorkbook(State.range(0));
  static velt::bench::TBenchForm Target;
  for (auto _ : State)
    if (!Target.Grid->ImportFromExcel(plat::Utf8ToUnicode(path), nullptr)) State.SkipWithError("import failed");
  State.counters["peak_MB"] = PeakAddedMB("import", State.range(0));
  // Cells of equal style share one record: the distinct records the
  // imported grid holds.
  std::set<const velt::TCellRec*> records;
  for (int r = 0; r < Target.Grid->GetRows(); ++r)
    for (int c = 0; c < Target.Grid->GetCols(); ++c)
      if (velt::TCellInfo* cell = Target.Grid->PeekCell(r, c)) records.insert(cell->GetData());
  State.counters["records"] = static_cast<double>(records.size());
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_ImportWorkbook)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Import against the reader, each alone in a fresh process: CPU time and
// the peak memory each adds, and the import's share of the reader's.
void BM_ImportAgainstReaderFresh(benchmark::State& State) {
  TStepCost read, import;
  for (auto _ : State) {
    read = BestOf(3, "read", State.range(0));
    import = BestOf(3, "import", State.range(0));
  }
  if (!read.Ok || !import.Ok) State.SkipWithError("a step failed");
  State.counters["read_ms"] = read.CpuMs;
  State.counters["import_ms"] = import.CpuMs;
  State.counters["time_x"] = import.CpuMs / read.CpuMs;
  State.counters["read_MB"] = read.PeakMB;
  State.counters["import_MB"] = import.PeakMB;
  State.counters["peak_x"] = import.PeakMB / read.PeakMB;
}
BENCHMARK(BM_ImportAgainstReaderFresh)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// An import whose cell budget (20,000) a sheet of 800,000 cells passes,
// beside importing 20,000 cells under the same budget: each in a fresh
// process, CPU time and peak.
void BM_RefuseOverBudget(benchmark::State& State) {
  constexpr long long kBudget = 20000;
  TStepCost refuse, fits;
  for (auto _ : State) {
    refuse = BestOf(3, "import", State.range(0), kBudget);
    fits = BestOf(3, "import", kBudget, kBudget);
  }
  if (refuse.Ok || !fits.Ok) State.SkipWithError("the refusal was not refused or the fitting import failed");
  State.counters["refuse_ms"] = refuse.CpuMs;
  State.counters["fits_ms"] = fits.CpuMs;
  State.counters["time_x"] = refuse.CpuMs / fits.CpuMs;
  State.counters["refuse_MB"] = refuse.PeakMB;
  State.counters["fits_MB"] = fits.PeakMB;
  State.counters["peak_x"] = refuse.PeakMB / fits.PeakMB;
}
BENCHMARK(BM_RefuseOverBudget)->Arg(800000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// The benchmarks, or with "--step KIND CELLS BUDGET" one measured step alone.
int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--step") == 0)
    return RunStep(argv[2], std::atoll(argv[3]), std::atoll(argv[4]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
