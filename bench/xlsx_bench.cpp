// A grid of 100,000 styled cells (texts, numbers with formats, fills,
// alignments, bold fonts, merges) exported to an .xlsx workbook through the
// spreadsheet application's automation members, beside the same cells and
// formats written straight with libxlsxwriter; then that workbook imported
// back into a grid, in cells per second.

#include <benchmark/benchmark.h>

#include <xlsxwriter.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "GridBenchForm.h"
#include "grid/CellInfo.h"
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
  for (auto _ : State) plat::SaveXlsx(*Book, plat::Utf8ToUnicode(File("model")));
  State.SetItemsProcessed(State.iterations() * Rows * Cols);
}
BENCHMARK(BM_SaveWorkbookModel)->Unit(benchmark::kMillisecond)->Iterations(3);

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

}  // namespace
