// What a user of a data-aware grid over SQLite waits for, at 100,000 and
// 1,000,000 records, beside bare SQLite in the same run:
//   (a) the data set's Open, against a prepare + step loop over the same
//       query (stepping only, and stepping while reading every column);
//   (b) Open, binding the grid and its first paint;
//   (c) 200 scroll moves of 40 rows, each painted, from the top, from the
//       middle and up to the end, against an unbound grid of the same rows
//       and columns showing the same texts.
// The figures to compare are the times of each pair at one size; (b) minus
// the step loop should not grow with the row count.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "GridBenchForm.h"
#include "platform/db/DB.h"
#include "platform/system/SysUtils.h"

namespace data_view_bench {

namespace {

// A table of Records rows, made once per size and run in a temporary file.
class TDatabase {
 public:
  explicit TDatabase(int Records) {
    char Name[] = "/tmp/velt_data_view_bench_XXXXXX";
    int Fd = ::mkstemp(Name);
    if (Fd < 0) throw std::runtime_error("mkstemp");
    ::close(Fd);
    Path = Name;
    sqlite3* Db = nullptr;
    sqlite3_open(Path.c_str(), &Db);
    sqlite3_exec(Db,
                 "CREATE TABLE goods(id INTEGER PRIMARY KEY, name TEXT, qty INT, price REAL, day DATE);"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* S = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO goods(name, qty, price, day) VALUES (?, ?, ?, ?)", -1, &S, nullptr);
    for (int I = 0; I < Records; ++I) {
      std::string N = "item " + std::to_string(I) + " 品名";
      char Day[16];
      std::snprintf(Day, sizeof Day, "2024-%02d-%02d", I % 12 + 1, I % 28 + 1);
      sqlite3_bind_text(S, 1, N.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(S, 2, I % 1000);
      sqlite3_bind_double(S, 3, I * 0.25);
      sqlite3_bind_text(S, 4, Day, -1, SQLITE_TRANSIENT);
      sqlite3_step(S);
      sqlite3_reset(S);
    }
    sqlite3_finalize(S);
    sqlite3_exec(Db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(Db);
  }
  ~TDatabase() { std::remove(Path.c_str()); }
  std::string Path;
};

const std::string& DatabaseOf(int Records) {
  static std::map<int, std::unique_ptr<TDatabase>> Made;
  auto& D = Made[Records];
  if (!D) D = std::make_unique<TDatabase>(Records);
  return D->Path;
}

std::unique_ptr<plat::TSQLiteDataSet> NewDataSet(int Records, plat::TComponent* Owner = nullptr) {
  auto D = std::make_unique<plat::TSQLiteDataSet>(Owner);
  D->SetDatabaseName(plat::Utf8ToUnicode(DatabaseOf(Records)));
  D->SetTableName(u"goods");
  return D;
}

// A data set over the goods table and its source, both owned by the form;
// Bind opens the data set, binds the grid and paints.
struct TBoundSource {
  plat::TSQLiteDataSet* D;
  plat::TDataSource* Source;
};

TBoundSource NewSource(velt::bench::TBenchForm& F, int Records) {
  auto* D = NewDataSet(Records, F.Form).release();
  auto* Source = new plat::TDataSource(F.Form);
  Source->SetDataSet(D);
  return {D, Source};
}

void Bind(velt::bench::TBenchForm& F, const TBoundSource& S) {
  S.D->Open();
  F.Grid->SetDataSource(S.Source);
  plat::HeadlessHost::RunUntilIdle();
}

// The peer: prepare and step over every row; with Read, every column's
// value is fetched in its stored kind too.
void StepLoop(benchmark::State& State, bool Read) {
  const int Records = static_cast<int>(State.range(0));
  sqlite3* Db = nullptr;
  sqlite3_open_v2(DatabaseOf(Records).c_str(), &Db, SQLITE_OPEN_READONLY, nullptr);
  for (auto _ : State) {
    sqlite3_stmt* S = nullptr;
    sqlite3_prepare_v2(Db, "SELECT * FROM goods", -1, &S, nullptr);
    long long Sum = 0;
    while (sqlite3_step(S) == SQLITE_ROW) {
      ++Sum;
      if (!Read) continue;
      for (int C = 0; C < sqlite3_column_count(S); ++C) {
        switch (sqlite3_column_type(S, C)) {
          case SQLITE_INTEGER: Sum += sqlite3_column_int64(S, C); break;
          case SQLITE_FLOAT: Sum += static_cast<long long>(sqlite3_column_double(S, C)); break;
          case SQLITE_TEXT: Sum += sqlite3_column_text(S, C)[0] + sqlite3_column_bytes(S, C); break;
          default: break;
        }
      }
    }
    sqlite3_finalize(S);
    benchmark::DoNotOptimize(Sum);
  }
  sqlite3_close(Db);
}

void BM_BareStepLoop(benchmark::State& State) { StepLoop(State, false); }
void BM_StepLoopReadingEveryColumn(benchmark::State& State) { StepLoop(State, true); }

// (a)
void BM_DataSetOpen(benchmark::State& State) {
  const int Records = static_cast<int>(State.range(0));
  for (auto _ : State) {
    auto D = NewDataSet(Records);
    D->Open();
    benchmark::DoNotOptimize(D->GetRecordCount());
    State.PauseTiming();
    D.reset();
    State.ResumeTiming();
  }
}

// (b): the form and its grid exist; the data set opens, the grid binds and
// paints its first screen.
void BM_OpenBindAndFirstPaint(benchmark::State& State) {
  const int Records = static_cast<int>(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    auto F = std::make_unique<velt::bench::TBenchForm>();
    const TBoundSource S = NewSource(*F, Records);
    State.ResumeTiming();
    Bind(*F, S);
    State.PauseTiming();
    if (F->Grid->GetRows() != Records) State.SkipWithError("the band does not show every record");
    F.reset();
    State.ResumeTiming();
  }
}

// (c): 200 moves of 40 rows down, each painted, from the top (Where 0),
// from the middle (1), or ending at the last record (2).
constexpr int ScrollMoves = 200, ScrollRows = 40, ScrollSpan = ScrollMoves * ScrollRows + 100;
int ScrollStart(int Records, int Where) {
  if (Where == 0) return 0;
  if (Where == 1) return Records / 2;
  return std::max(0, Records - ScrollSpan);
}
void ScrollAndPaint(velt::TVeltGrid& G, int Start) {
  int Top = Start;
  G.SetTopRow(Top);
  plat::HeadlessHost::RunUntilIdle();
  for (int I = 0; I < ScrollMoves; ++I) {
    Top += ScrollRows;
    G.SetTopRow(Top);
    plat::HeadlessHost::RunUntilIdle();
  }
}

void BM_ScrollPaintBound(benchmark::State& State) {
  const int Records = static_cast<int>(State.range(0));
  const int Start = ScrollStart(Records, static_cast<int>(State.range(1)));
  velt::bench::TBenchForm F;
  Bind(F, NewSource(F, Records));
  for (auto _ : State) ScrollAndPaint(*F.Grid, Start);
  State.counters["top_row"] = F.Grid->GetTopRow();
  if (F.Grid->GetTopRow() < Start) State.SkipWithError("the scroll did not move");
}

// The same scroll over a data set just opened: the records shown are read
// on the way (the form, the open and the binding are not timed).
void BM_ScrollPaintBoundFirstPass(benchmark::State& State) {
  const int Records = static_cast<int>(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    auto F = std::make_unique<velt::bench::TBenchForm>();
    Bind(*F, NewSource(*F, Records));
    State.ResumeTiming();
    ScrollAndPaint(*F->Grid, ScrollStart(Records, static_cast<int>(State.range(1))));
    State.PauseTiming();
    F.reset();
    State.ResumeTiming();
  }
}

// The peer paints the same texts in the same column widths: every row the
// scroll shows gets the bound grid's texts (the rows never shown stay empty).
void BM_ScrollPaintUnbound(benchmark::State& State) {
  const int Records = static_cast<int>(State.range(0));
  const int Start = ScrollStart(Records, static_cast<int>(State.range(1)));
  velt::bench::TBenchForm F(Records, 5);
  {
    velt::bench::TBenchForm B;
    Bind(B, NewSource(B, Records));
    const int End = std::min(Records, Start + ScrollSpan);
    for (int C = 0; C < B.Grid->GetCols(); ++C) {
      F.Grid->SetColWidth(C, B.Grid->GetColWidth(C));
      for (int R = Start; R < End; ++R) F.Grid->Cells(R, C)->SetText(B.Grid->GetCellText(R, C));
    }
  }
  plat::HeadlessHost::RunUntilIdle();
  for (auto _ : State) ScrollAndPaint(*F.Grid, Start);
}

}  // namespace

BENCHMARK(BM_BareStepLoop)->Name("data_view/BM_BareStepLoop")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepLoopReadingEveryColumn)->Name("data_view/BM_StepLoopReadingEveryColumn")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetOpen)->Name("data_view/BM_DataSetOpen")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBindAndFirstPaint)->Name("data_view/BM_OpenBindAndFirstPaint")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
// from: 0 the top, 1 the middle, 2 the end.
BENCHMARK(BM_ScrollPaintBound)->Name("data_view/BM_ScrollPaintBound")->ArgsProduct({{100000, 1000000}, {0, 1, 2}})->ArgNames({"records", "from"})
    ->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollPaintBoundFirstPass)->Name("data_view/BM_ScrollPaintBoundFirstPass")->ArgsProduct({{100000, 1000000}, {0, 1, 2}})->ArgNames({"records", "from"})
    ->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScrollPaintUnbound)->Name("data_view/BM_ScrollPaintUnbound")->ArgsProduct({{100000, 1000000}, {0, 1, 2}})->ArgNames({"records", "from"})
    ->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace data_view_bench
