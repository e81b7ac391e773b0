// The grid at a big sheet: N x 50 with N = 100,000 and 1,000,000. Creating
// the empty sheet (time and the process's peak resident size), deleting one
// row, 1,000 rows one by one and a range of 1,000 rows in one call,
// inserting and deleting a column, hiding 1,000 rows in an update block, a
// column's automatic width, painting with and without a filter, structure
// edits among 1,000 merged areas and 1,000 formulas, merging areas, and
// setting the texts of new cells outside and inside an update block. A goal
// that is flat in N shows as equal figures for both sizes. Structure edits
// are timed in steady state: one edit and its undoing run untimed first, so
// no iteration pays for growing the row store once.
//
// The peak resident size is each case's own: the peak starts afresh at the
// case's start (and, creating the sheet, at each iteration's), so cases run
// before it, of this file or of another, do not raise it.

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include "platform/gdi/GdiCairo.h"
#include "BenchMemory.h"
#include "GridBenchForm.h"

#include "grid/RivaZarov.h"
#include "grid/VeltColumn.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace grid_bigsheet_bench {

using namespace velt;

using bench::TBenchForm;

namespace {

constexpr int Cols = 50;

// The process's peak resident size since the last bench_memory::ResetPeak.
double PeakRssMb() { return static_cast<double>(bench_memory::PeakResidentBytes()) / (1024.0 * 1024.0); }

// Cells in one row of every 100 (a sparse ledger: most rows hold no cell
// object), each with a text.
void SprinkleCells(TVeltGrid* Grid) {
  for (int R = 0; R < Grid->GetRows(); R += 100) Grid->Cells(R, R / 100 % Cols)->SetText(u"x");
}

// Texts from OnGetText, as a data-bound sheet shows them: no cell objects.
void TextsFromEvent(TVeltGrid* Grid) {
  Grid->OnGetText = [](plat::TObject*, int Row, int Col, plat::UnicodeString& Text) {
    Text = u"R" + plat::IntToStr(Row + 1) + u"C" + plat::IntToStr(Col + 1);
  };
}

// Distinct numbers of one to eight digits from OnGetText, one per row.
plat::UnicodeString NumberText(int Row) { return plat::IntToStr(static_cast<long long>(Row + 1) * 7919 % 10000019); }

void Frame(TVeltGrid* Grid) {
  Grid->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
}

}  // namespace

static void BM_CreateEmpty(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0));
  bench_memory::ResetPeak();
  for (auto _ : State) {
    auto* F = new TBenchForm(Rows, Cols);
    State.PauseTiming();
    State.counters["peak_rss_mb"] = PeakRssMb();
    delete F;
    bench_memory::ResetPeak(false);  // the next sheet finds the heap this one left
    State.ResumeTiming();
  }
}
BENCHMARK(BM_CreateEmpty)->Name("grid_bigsheet/BM_CreateEmpty")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// DeleteRow of a middle row; the row comes back untimed.
static void BM_DeleteOneRow(benchmark::State& State) {
  TBenchForm F(static_cast<int>(State.range(0)), Cols);
  SprinkleCells(F.Grid);
  const int Mid = F.Grid->GetRows() / 2;
  F.Grid->DeleteRow(Mid);
  F.Grid->InsertRow(Mid, 1, false);
  for (auto _ : State) {
    F.Grid->DeleteRow(Mid);
    State.PauseTiming();
    F.Grid->InsertRow(Mid, 1, false);
    State.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteOneRow)->Name("grid_bigsheet/BM_DeleteOneRow")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// InsertRow of one row in the middle; deleted again untimed.
static void BM_InsertOneRow(benchmark::State& State) {
  TBenchForm F(static_cast<int>(State.range(0)), Cols);
  SprinkleCells(F.Grid);
  const int Mid = F.Grid->GetRows() / 2;
  F.Grid->InsertRow(Mid, 1, false);
  F.Grid->DeleteRow(Mid);
  for (auto _ : State) {
    F.Grid->InsertRow(Mid, 1, false);
    State.PauseTiming();
    F.Grid->DeleteRow(Mid);
    State.ResumeTiming();
  }
}
BENCHMARK(BM_InsertOneRow)->Name("grid_bigsheet/BM_InsertOneRow")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// 1,000 calls of DeleteRow(0) inside an update block.
static void BM_Delete1000RowsOneByOne(benchmark::State& State) {
  TBenchForm F(static_cast<int>(State.range(0)), Cols);
  SprinkleCells(F.Grid);
  auto DeleteThousand = [&] {
    F.Grid->BeginUpdate();
    for (int I = 0; I < 1000; ++I) F.Grid->DeleteRow(0);
    F.Grid->EndUpdate();
  };
  DeleteThousand();
  F.Grid->InsertRow(0, 1000, false);
  for (auto _ : State) {
    F.Grid->BeginUpdate();
    for (int I = 0; I < 1000; ++I) F.Grid->DeleteRow(0);
    F.Grid->EndUpdate();
    State.PauseTiming();
    F.Grid->InsertRow(0, 1000, false);
    State.ResumeTiming();
  }
}
BENCHMARK(BM_Delete1000RowsOneByOne)->Name("grid_bigsheet/BM_Delete1000RowsOneByOne")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// DeleteRows of 1,000 rows from the middle in one call.
static void BM_DeleteRangeOfRows(benchmark::State& State) {
  TBenchForm F(static_cast<int>(State.range(0)), Cols);
  SprinkleCells(F.Grid);
  const int Mid = F.Grid->GetRows() / 2;
  F.Grid->DeleteRows(Mid, 1000);
  F.Grid->InsertRow(Mid, 1000, false);
  for (auto _ : State) {
    F.Grid->DeleteRows(Mid, 1000);
    State.PauseTiming();
    F.Grid->InsertRow(Mid, 1000, false);
    State.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteRangeOfRows)->Name("grid_bigsheet/BM_DeleteRangeOfRows")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// InsertCol in the middle, then DeleteCol of it (both timed), with the
// process's peak resident size.
static void BM_InsertDeleteCol(benchmark::State& State) {
  bench_memory::ResetPeak();
  TBenchForm F(static_cast<int>(State.range(0)), Cols);
  SprinkleCells(F.Grid);
  F.Grid->InsertCol(Cols / 2, 1);
  F.Grid->DeleteCol(Cols / 2);
  for (auto _ : State) {
    F.Grid->InsertCol(Cols / 2, 1);
    F.Grid->DeleteCol(Cols / 2);
  }
  State.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_InsertDeleteCol)->Name("grid_bigsheet/BM_InsertDeleteCol")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// 1,000 rows spread over the sheet hidden inside one update block; shown
// again untimed.
static void BM_Hide1000Rows(benchmark::State& State) {
  TBenchForm F(static_cast<int>(State.range(0)), Cols);
  const int Step = F.Grid->GetRows() / 1000;
  auto Show = [&](bool Visible) {
    F.Grid->BeginUpdate();
    for (int R = 0; R < F.Grid->GetRows(); R += Step) F.Grid->SetRowVisible(R, Visible);
    F.Grid->EndUpdate();
  };
  Show(false);
  Show(true);
  for (auto _ : State) {
    F.Grid->BeginUpdate();
    for (int R = 0; R < F.Grid->GetRows(); R += Step) F.Grid->SetRowVisible(R, false);
    F.Grid->EndUpdate();
    State.PauseTiming();
    F.Grid->BeginUpdate();
    for (int R = 0; R < F.Grid->GetRows(); R += Step) F.Grid->SetRowVisible(R, true);
    F.Grid->EndUpdate();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_Hide1000Rows)->Name("grid_bigsheet/BM_Hide1000Rows")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// AutoWidth of a column whose texts come from OnGetText.
static void BM_AutoWidth(benchmark::State& State) {
  TBenchForm F(static_cast<int>(State.range(0)), Cols);
  TextsFromEvent(F.Grid);
  for (auto _ : State) F.Grid->Columns(3)->AutoWidth();
  State.counters["width"] = F.Grid->Columns(3)->GetWidth();
}
BENCHMARK(BM_AutoWidth)->Name("grid_bigsheet/BM_AutoWidth")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// AutoWidth of a column of distinct numbers from OnGetText.
static void BM_AutoWidthNumbers(benchmark::State& State) {
  TBenchForm F(static_cast<int>(State.range(0)), Cols);
  F.Grid->OnGetText = [](plat::TObject*, int Row, int, plat::UnicodeString& Text) { Text = NumberText(Row); };
  for (auto _ : State) F.Grid->Columns(3)->AutoWidth();
  State.counters["width"] = F.Grid->Columns(3)->GetWidth();
}
BENCHMARK(BM_AutoWidthNumbers)->Name("grid_bigsheet/BM_AutoWidthNumbers")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The baseline of the automatic widths: the widest of the same numbers
// measured with plain Pango, one reused layout given each text, in the
// grid's font.
static void BM_AutoWidthNumbersPango(benchmark::State& State) {
  const int Rows = static_cast<int>(State.range(0));
  PangoFontMap* Map = pango_cairo_font_map_new();
  PangoContext* Ctx = pango_font_map_create_context(Map);
  cairo_font_options_t* O = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(O, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(Ctx, O);
  cairo_font_options_destroy(O);
  PangoLayout* L = pango_layout_new(Ctx);
  PangoFontDescription* D = pango_font_description_from_string("DejaVu Sans");
  pango_font_description_set_absolute_size(D, 11 * PANGO_SCALE);
  pango_layout_set_font_description(L, D);
  int Widest = 0;
  for (auto _ : State) {
    Widest = 0;
    for (int R = 0; R < Rows; ++R) {
      const std::string Text = plat::UnicodeToUtf8(NumberText(R));
      pango_layout_set_text(L, Text.data(), static_cast<int>(Text.size()));
      int W = 0, H = 0;
      pango_layout_get_pixel_size(L, &W, &H);
      Widest = std::max(Widest, W);
    }
  }
  State.counters["width"] = Widest;
  pango_font_description_free(D);
  g_object_unref(L);
  g_object_unref(Ctx);
  g_object_unref(Map);
}
BENCHMARK(BM_AutoWidthNumbersPango)->Name("grid_bigsheet/BM_AutoWidthNumbersPango")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One repaint of the view: plain, and with a filter that keeps every
// seventh row (the view stays full of rows while most of the sheet is
// hidden); with the same texts every frame (cached) and with new texts
// every frame (the numbers of the texts move on by one row a frame).
static void BM_Paint(benchmark::State& State) {
  TBenchForm F(static_cast<int>(State.range(0)), Cols);
  int Shift = 0;
  const bool NewTexts = State.range(2) != 0;
  F.Grid->OnGetText = [&Shift](plat::TObject*, int Row, int Col, plat::UnicodeString& Text) {
    Text = u"R" + plat::IntToStr(Row + 1 + Shift) + u"C" + plat::IntToStr(Col + 1);
  };
  if (State.range(1)) {
    F.Grid->BeginUpdate();
    for (int R = 0; R < F.Grid->GetRows(); ++R)
      if (R % 7 != 0) F.Grid->SetRowVisible(R, false);
    F.Grid->EndUpdate();
  }
  Frame(F.Grid);
  for (auto _ : State) {
    if (NewTexts) Shift += 1000;
    Frame(F.Grid);
  }
}
BENCHMARK(BM_Paint)->Name("grid_bigsheet/BM_Paint")
    ->ArgsProduct({{100000, 1000000}, {0, 1}, {0, 1}})
    ->ArgNames({"rows", "filtered", "new_texts"})
    ->Unit(benchmark::kMillisecond);

// DeleteRow and InsertRow in a sheet with 1,000 merged 2 x 2 areas and
// 1,000 formulas under automatic recalculation.
static void BM_EditAmongMergesAndFormulas(benchmark::State& State) {
  TBenchForm F(static_cast<int>(State.range(0)), Cols);
  TVeltGrid* G = F.Grid;
  G->BeginUpdate();
  for (int I = 0; I < 1000; ++I) {
    int R = I * 20 + 10;
    G->MergeCells(R, 0, R + 1, 1);
    G->Cells(R, 10)->SetText(u"=K" + plat::IntToStr(R + 3) + u"+1");
    G->Cells(R + 2, 10)->SetText(plat::IntToStr(I));
  }
  G->EndUpdate();
  TVeltGridOptions O = G->GetOptions();
  O.Include(vgoAutoCalFormula);
  G->SetOptions(O);
  for (auto _ : State) {
    G->DeleteRow(5);
    G->InsertRow(5, 1, false);
  }
  State.counters["areas"] = G->GetMergeCells()->GetCount();
}
BENCHMARK(BM_EditAmongMergesAndFormulas)->Name("grid_bigsheet/BM_EditAmongMergesAndFormulas")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Merging N areas of 2 x 2 one after another (outside an update block);
// near-linear when the time per area stays flat from 1,000 to 10,000.
static void BM_MergeAreas(benchmark::State& State) {
  const int Areas = static_cast<int>(State.range(0));
  TBenchForm F(100000, Cols);
  for (auto _ : State) {
    for (int I = 0; I < Areas; ++I) {
      int R = I / 10 * 3, C = I % 10 * 3;
      F.Grid->MergeCells(R, C, R + 1, C + 1);
    }
    State.PauseTiming();
    F.Grid->SetRows(0);
    F.Grid->SetRows(100000);
    State.ResumeTiming();
  }
  State.counters["per_area_us"] =
      benchmark::Counter(static_cast<double>(Areas) * State.iterations(), benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_MergeAreas)->Name("grid_bigsheet/BM_MergeAreas")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Texts of 10,000 new cells (one column, rows 0 to 9,999) set one by one,
// outside an update block and inside one; the cells go again untimed.
static void BM_SetNewCellTexts(benchmark::State& State) {
  TBenchForm F(100000, Cols);
  const bool InUpdate = State.range(0) != 0;
  constexpr int N = 10000;
  for (auto _ : State) {
    if (InUpdate) F.Grid->BeginUpdate();
    for (int R = 0; R < N; ++R) F.Grid->Cells(R, 2)->SetText(plat::IntToStr(R));
    if (InUpdate) F.Grid->EndUpdate();
    State.PauseTiming();
    F.Grid->BeginUpdate();
    F.Grid->DeleteCol(2);
    F.Grid->InsertCol(2, 1);
    F.Grid->EndUpdate();
    State.ResumeTiming();
  }
  State.counters["per_cell_us"] =
      benchmark::Counter(static_cast<double>(N) * State.iterations(), benchmark::Counter::kIsRate |
                                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_SetNewCellTexts)->Name("grid_bigsheet/BM_SetNewCellTexts")->Arg(0)->Arg(1)->ArgName("in_update")->Unit(benchmark::kMillisecond);

}  // namespace grid_bigsheet_bench
