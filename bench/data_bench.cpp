// A data-aware grid over a 100,000-row SQLite table: every body text read
// through the grid (GetCellText of each body position), against a
// sqlite3_step loop over the same query that reads each value as text and
// converts it to UTF-16, the form the grid hands out. Also measured: opening
// the data set and binding the grid (the band of 100,000 rows), and both
// together with the reading. And going to 1,000 records spread over the
// table by their bookmarks, against SQLite finding the same rows by key
// and reading them.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "GridBenchForm.h"
#include "platform/db/DB.h"
#include "platform/system/SysUtils.h"

namespace data_bench {

namespace {

// The benchmarks share one SQLite file, built at the first call of Database() and removed at exit.
// Grid cases reach it through a TStage, whose Open must run before ReadAll has records to read;
// the peers open it through sqlite3 directly. The reading cases add up UTF-16 lengths and hand the
// sum to DoNotOptimize, so the compiler cannot drop the reads. What stands inside a case's State
// loop is timed, so where a stage or statement is made decides what the figure includes.
constexpr int Records = 100000;

// The table, made once per run in a temporary file.
class TDatabase {
 public:
  TDatabase() {
    // A writable array, because mkstemp puts the chosen name in place of the X's. It also creates
    // the file, and SQLite takes an empty file as a new database.
    char Name[] = "/tmp/velt_data_bench_XXXXXX";
    int Fd = ::mkstemp(Name);
    if (Fd < 0) throw std::runtime_error("mkstemp");
    ::close(Fd);
    Path = Name;
    sqlite3* Db = nullptr;
    sqlite3_open(Path.c_str(), &Db);
    // The BEGIN holds all the inserts in one transaction up to the COMMIT below; without it SQLite
    // would commit every row by itself.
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
      // A stepped statement must be reset before it takes new bindings.
      sqlite3_reset(S);
    }
    sqlite3_finalize(S);
    sqlite3_exec(Db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(Db);
  }
  ~TDatabase() { std::remove(Path.c_str()); }
  std::string Path;
};

TDatabase& Database() {
  static TDatabase D;
  return D;
}

// A shown grid bound to the table (the form frees the data set and source).
struct TStage {
  // Declared first, so the form exists when the constructor passes it as owner to the data set and
  // the source.
  velt::bench::TBenchForm Form;
  plat::TSQLiteDataSet* Data;
  plat::TDataSource* Source;
  TStage() {
    Data = new plat::TSQLiteDataSet(Form.Form);
    Data->SetDatabaseName(plat::Utf8ToUnicode(Database().Path));
    Data->SetTableName(u"goods");
    Source = new plat::TDataSource(Form.Form);
    Source->SetDataSet(Data);
  }
  void Open() {
    Data->Open();
    Form.Grid->SetDataSource(Source);
  }
  std::size_t ReadAll() {
    velt::TVeltGrid& G = *Form.Grid;
    std::size_t Units = 0;
    // Title and footer rows are left out, so only body rows count towards the sum.
    for (int R = G.GetTitleRows(); R < G.GetRows() - G.GetFooterRows(); ++R)
      for (int C = 0; C < G.GetCols(); ++C) Units += G.GetCellText(R, C).size();
    return Units;
  }
};

void BM_SQLiteStepLoop(benchmark::State& State) {
  sqlite3* Db = nullptr;
  sqlite3_open_v2(Database().Path.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr);
  for (auto _ : State) {
    sqlite3_stmt* S = nullptr;
    // Prepared inside the loop: each pass pays for compiling the query as well as for stepping
    // through it.
    sqlite3_prepare_v2(Db, "SELECT * FROM goods", -1, &S, nullptr);
    std::size_t Units = 0;
    while (sqlite3_step(S) == SQLITE_ROW)
      for (int C = 0; C < sqlite3_column_count(S); ++C) {
        const auto* P = reinterpret_cast<const char*>(sqlite3_column_text(S, C));
        // The byte count is asked after sqlite3_column_text, which may convert a number to text
        // first. A NULL value gives a null pointer and adds nothing.
        if (P) Units += plat::Utf8ToUnicode(std::string_view(P, static_cast<std::size_t>(sqlite3_column_bytes(S, C)))).size();
      }
    sqlite3_finalize(S);
    benchmark::DoNotOptimize(Units);
  }
  sqlite3_close(Db);
  State.counters["records/s"] = benchmark::Counter(double(Records) * State.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SQLiteStepLoop)->Name("data/BM_SQLiteStepLoop")->Unit(benchmark::kMillisecond);

constexpr int Visits = 1000;

void BM_GotoBookmark(benchmark::State& State) {
  plat::TSQLiteDataSet Data;
  Data.SetDatabaseName(plat::Utf8ToUnicode(Database().Path));
  Data.SetTableName(u"goods");
  Data.Open();
  std::vector<plat::TBookmark> Marks;
  for (int I = 0; I < Visits; ++I) {
    // Steps of 7919 wrap around the table, so neighbouring visits lie far apart: I = 13 gives
    // 102947 % 100000 + 1 = 2948. As 7919 shares no factor with 100000, the 1,000 record numbers
    // are distinct. The bookmarks are gathered before timing starts.
    Data.SetRecNo(1 + static_cast<int>(static_cast<long long>(I) * 7919 % Records));
    Marks.push_back(Data.GetBookmark());
  }
  for (auto _ : State) {
    std::size_t Units = 0;
    for (const plat::TBookmark& M : Marks) {
      Data.GotoBookmark(M);
      Units += Data.FieldByName(u"name")->GetAsString().size();
    }
    benchmark::DoNotOptimize(Units);
  }
  State.counters["visits/s"] = benchmark::Counter(double(Visits) * State.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GotoBookmark)->Name("data/BM_GotoBookmark")->Unit(benchmark::kMillisecond);

void BM_SQLiteLookupByKey(benchmark::State& State) {
  sqlite3* Db = nullptr;
  sqlite3_open_v2(Database().Path.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* S = nullptr;
  // Prepared once, outside the timing, so the loop measures only binding, finding and reading.
  sqlite3_prepare_v2(Db, "SELECT * FROM goods WHERE id = ?", -1, &S, nullptr);
  for (auto _ : State) {
    std::size_t Units = 0;
    for (int I = 0; I < Visits; ++I) {
      // The same sequence of numbers as BM_GotoBookmark uses, here as ids. Parameters count from 1
      // but result columns from 0, so column 1 below is the name.
      sqlite3_bind_int64(S, 1, 1 + static_cast<long long>(I) * 7919 % Records);
      if (sqlite3_step(S) == SQLITE_ROW) {
        const auto* P = reinterpret_cast<const char*>(sqlite3_column_text(S, 1));
        if (P) Units += plat::Utf8ToUnicode(std::string_view(P, static_cast<std::size_t>(sqlite3_column_bytes(S, 1)))).size();
      }
      sqlite3_reset(S);
    }
    benchmark::DoNotOptimize(Units);
  }
  sqlite3_finalize(S);
  sqlite3_close(Db);
  State.counters["visits/s"] = benchmark::Counter(double(Visits) * State.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SQLiteLookupByKey)->Name("data/BM_SQLiteLookupByKey")->Unit(benchmark::kMillisecond);

void BM_GridReadsEveryBodyText(benchmark::State& State) {
  TStage S;
  S.Open();
  // The rate below assumes Records rows a pass, so another row count ends the case with an error,
  // and the loop then runs no pass.
  if (S.Form.Grid->GetRows() != Records) State.SkipWithError("the band does not show every record");
  for (auto _ : State) benchmark::DoNotOptimize(S.ReadAll());
  State.counters["records/s"] = benchmark::Counter(double(Records) * State.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GridReadsEveryBodyText)->Name("data/BM_GridReadsEveryBodyText")->Unit(benchmark::kMillisecond);

void BM_GridOpensAndBinds(benchmark::State& State) {
  for (auto _ : State) {
    // Made afresh in each pass, so building and showing the form, and freeing it at the end of the
    // pass, are timed too.
    TStage S;
    S.Open();
    benchmark::DoNotOptimize(S.Form.Grid->GetRows());
  }
}
BENCHMARK(BM_GridOpensAndBinds)->Name("data/BM_GridOpensAndBinds")->Unit(benchmark::kMillisecond);

void BM_GridOpensBindsAndReads(benchmark::State& State) {
  for (auto _ : State) {
    TStage S;
    S.Open();
    benchmark::DoNotOptimize(S.ReadAll());
  }
}
BENCHMARK(BM_GridOpensBindsAndReads)->Name("data/BM_GridOpensBindsAndReads")->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace data_bench
